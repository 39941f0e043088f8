// Text conversions of the data-file compiler: UTF-8 input, code page 1252 and UTF-16 output.
// Self-contained so the compiler needs nothing of the platform layer.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zpdc {

// Decodes the UTF-8 sequence at text[pos] and moves pos past it; false for a malformed,
// overlong or surrogate sequence.
bool DecodeUtf8(std::string_view text, size_t& pos, char32_t& cp);

void AppendUtf8(std::string& out, char32_t cp);

// The code page 1252 byte of cp; false when the page has no such character (NUL included).
bool ToCp1252(char32_t cp, uint8_t& byte);

// The character of a code page 1252 byte; U+FFFD for the five bytes the page leaves unassigned.
char32_t FromCp1252(uint8_t byte);

}  // namespace zpdc
