// Fixture key tables and helpers shared by the cipher tests. The values are test values only; the
// driver's own tables live in its data files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cipher_keys.h"

namespace ct {

using Bytes = std::vector<uint8_t>;

Bytes FromHex(const std::string& hex);
std::string ToHex(const uint8_t* data, size_t size);
inline std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }

// Rows (key id, model id): DES 1/0, 1/5, 7/0, 7/2, 3/0, 7/9 (apart from the other 7s), fallback;
// AES the same ids. Default key text "31415926535897932384".
const CipherKeyTables& FixtureTables();

// openssl as an independent oracle: runs "openssl <args> -out <file>" with input on stdin.
// Returns false when openssl is missing or fails.
bool HaveOpenssl();
bool RunOpenssl(const std::string& args, const Bytes& input, Bytes& output);

}  // namespace ct
