/*
 * Turns bytes into hex and back, builds one fixed set of DES and AES key rows, and runs the
 * openssl command as an independent reference. The tables are made on first use and then shared as
 * a constant, so a test that needs other rows changes a copy. An openssl run first checks that the
 * command exists, then passes its input and output through files in a new temporary directory,
 * which it clears away afterwards.
 */
#include "cipher_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace ct {

Bytes FromHex(const std::string& hex) {
    Bytes out;
    // Takes two digits at a time and drops an odd last one: "abc" gives the single byte 0xab. A
    // pair such as "zz" makes std::stoul throw.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const uint8_t* data, size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < size; ++i) {
        s += kDigits[data[i] >> 4];
        s += kDigits[data[i] & 15];
    }
    return s;
}

namespace {

// The hex text must give at least 8 bytes, since the copy takes that many whatever its length; the
// AES row below needs 20 in the same way.
DesKeyRow Des(LONG keyId, LONG modelId, const char* hex) {
    DesKeyRow row{keyId, modelId, {}};
    Bytes k = FromHex(hex);
    std::memcpy(row.key, k.data(), 8);
    return row;
}

AesKeyRow Aes(LONG keyId, LONG modelId, const char* hex) {
    AesKeyRow row{keyId, modelId, {}};
    Bytes k = FromHex(hex);
    std::memcpy(row.material, k.data(), 20);
    return row;
}

CipherKeyTables Make() {
    CipherKeyTables t;
    std::memset(&t, 0, sizeof t);
    // The order is part of the fixture, and tests name rows by index. Row 7/9 stands behind 3/0,
    // cut off from the other rows of key id 7, and the row with key id -1 must stay last as the
    // terminating one.
    const DesKeyRow des[] = {Des(1, 0, "1fc056c17a6918f9"), Des(1, 5, "0a556373e4333dd4"),
                             Des(7, 0, "a1b2c3d4e5f60718"), Des(7, 2, "9e8d7c6b5a493827"),
                             Des(3, 0, "3c4d5e6f708192a3"), Des(7, 9, "7f6e5d4c3b2a1908"),
                             Des(-1, 0, "c0ffee1234567890")};
    const AesKeyRow aes[] = {
        Aes(1, 0, "00112233445566778899aabbccddeeff01234567"), Aes(1, 5, "f0e1d2c3b4a5968778695a4b3c2d1e0f76543210"),
        Aes(7, 0, "13579bdf02468ace13579bdf02468ace13579bdf"), Aes(7, 2, "2468ace013579bdf2468ace013579bdf2468ace0"),
        Aes(3, 0, "0f1e2d3c4b5a69788796a5b4c3d2e1f000ff00ff"), Aes(7, 9, "5a5a5a5aa5a5a5a55a5a5a5aa5a5a5a55a5a5a5a"),
        Aes(-1, 0, "deadbeefcafebabe0123456789abcdeffedcba98")};
    // The count includes the terminating row, so it is 7 here.
    t.desRowCount = sizeof des / sizeof des[0];
    std::memcpy(t.desRows, des, sizeof des);
    t.aesRowCount = sizeof aes / sizeof aes[0];
    std::memcpy(t.aesRows, aes, sizeof aes);
    std::strcpy(t.defaultKeyText, "31415926535897932384");
    return t;
}

bool ReadFile(const std::string& path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

const CipherKeyTables& FixtureTables() {
    // Every call returns the same object, so tests can compare the addresses of rows and not just
    // their contents.
    static const CipherKeyTables tables = Make();
    return tables;
}

bool HaveOpenssl() {
    // The shell is started once per process; later calls reuse the answer.
    static const bool have = std::system("openssl version >/dev/null 2>&1") == 0;
    return have;
}

bool RunOpenssl(const std::string& args, const Bytes& input, Bytes& output) {
    if (!HaveOpenssl()) return false;
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char dir[] = "/tmp/zeltor-openssl-XXXXXX";
    if (mkdtemp(dir) == nullptr) return false;
    std::string in = std::string(dir) + "/in", out = std::string(dir) + "/out";
    {
        // The inner scope closes the stream, which flushes the input before openssl reads it.
        std::ofstream f(in, std::ios::binary);
        f.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    }
    std::string cmd = "openssl " + args + " -out " + out + " < " + in + " 2>/dev/null";
    bool ok = std::system(cmd.c_str()) == 0 && ReadFile(out, output);
    // Cleanup runs after a failed command too. rmdir removes only an empty directory, so both
    // files go first.
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(dir);
    return ok;
}

}  // namespace ct
