// fontgen: builds the device-font resources of the font library from free fonts whose metrics match the
// printer's resident fonts, and the glyph set of the double-byte fonts from code page 932.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fontgen {

enum class Style { Regular, Bold, Italic, BoldItalic };

struct Member {
    std::string xlName;  // 16 characters, padded with blanks
    std::string file;    // font file name, found under the font folders
};

struct Group {
    std::string name;     // face name (8-bit) and family name (UTF-16)
    uint8_t charset = 0;  // 0 ANSI, 2 symbol, 128 Shift-JIS
    bool fixedPitch = false;
    uint8_t family = 0;        // FF_ROMAN 0x10, FF_SWISS 0x20, FF_MODERN 0x30, FF_SCRIPT 0x40, FF_DECORATIVE 0x50
    bool printerBold = false;  // the bold members are the regular design made bold by the printer
    bool printerItalic = false;
    Member members[4];
    int line = 0;
};

// Reads the font list; false with "file:line: message" in error.
bool ReadFontList(const std::string& path, std::vector<Group>& groups, std::string& error);

// The two records of one member (resource ids 4n-3+style): type 258 and type 259.
struct MemberRecords {
    std::vector<uint8_t> info;     // type 258
    std::vector<uint8_t> metrics;  // type 259
};
bool BuildMember(const Group& g, Style style, const std::vector<std::string>& fontDirs, MemberRecords& out,
                 std::string& error);

// The glyph set of code page 932 in this build's FD_GLYPHSET layout, with its counts.
bool BuildGlyphSet(std::vector<uint8_t>& out, uint32_t& glyphs, uint32_t& runs, std::string& error);

// The complement of the glyph set: the ranges of code units the double-byte fonts do not print, in
// ascending order, the last ending at 0xFFFF.
bool BuildRepertoire(std::vector<std::pair<uint16_t, uint16_t>>& excluded, std::string& error);

}  // namespace fontgen
