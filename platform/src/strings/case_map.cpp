/*
 * Maps single UTF-16 units between upper and lower case by fixed ranges and offsets, with no
 * regard to locale. CharUpperW and CharLowerW apply the mapping either to one character packed
 * into the pointer argument or in place to a terminated string. Because one unit gives one unit, a
 * string keeps its length and needs no new buffer. Surrogates fall in none of the ranges, so
 * characters outside the basic plane stay as they are.
 */
#include "case_map.h"

#include "win/strings.h"

namespace plat {
namespace {

bool In(unsigned c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; }

// Blocks where upper and lower case alternate, the upper case on the even unit.
bool EvenUpperBlock(unsigned c) {
    // The gaps are deliberate: 0x130 and 0x131, 0x138, 0x149 and 0x178 do not pair with their
    // neighbour, and flipping the lowest bit would give an unrelated letter.
    return In(c, 0x100, 0x12F) || In(c, 0x132, 0x137) || In(c, 0x14A, 0x177) || In(c, 0x460, 0x481) ||
           In(c, 0x48A, 0x4BF) || In(c, 0x4D0, 0x52F);
}
// ... and on the odd unit.
bool OddUpperBlock(unsigned c) { return In(c, 0x139, 0x148) || In(c, 0x179, 0x17E) || In(c, 0x4C1, 0x4CE); }

}  // namespace

char16_t UpperUnit(char16_t ch) {
    unsigned c = ch;
    if (c < 0x80) return In(c, 'a', 'z') ? static_cast<char16_t>(c - 0x20) : ch;
    if (c < 0x100) {
        // 0xF7 is the division sign in the middle of the letters; its counterpart 0xD7, the
        // multiplication sign, is left out in LowerUnit.
        if (In(c, 0xE0, 0xFE) && c != 0xF7) return static_cast<char16_t>(c - 0x20);
        return c == 0xFF ? u'\x178' : ch;
    }
    // Clearing the lowest bit turns 0x101 into 0x100 and leaves 0x100 alone. In the odd blocks
    // 0x13A becomes 0x139.
    if (EvenUpperBlock(c)) return static_cast<char16_t>(c & ~1u);
    if (OddUpperBlock(c)) return static_cast<char16_t>(c & 1u ? c : c - 1);
    if (c == 0x3AC) return u'\x386';
    if (In(c, 0x3AD, 0x3AF)) return static_cast<char16_t>(c - 0x25);
    if (In(c, 0x3B1, 0x3C1) || In(c, 0x3C3, 0x3CB)) return static_cast<char16_t>(c - 0x20);
    // The final sigma shares its capital with the ordinary one. LowerUnit turns 0x3A3 into 0x3C3,
    // so going up and back down does not restore 0x3C2.
    if (c == 0x3C2) return u'\x3A3';
    if (c == 0x3CC) return u'\x38C';
    if (In(c, 0x3CD, 0x3CE)) return static_cast<char16_t>(c - 0x3F);
    if (In(c, 0x430, 0x44F)) return static_cast<char16_t>(c - 0x20);
    if (In(c, 0x450, 0x45F)) return static_cast<char16_t>(c - 0x50);
    // This pair lies 15 units apart, around the alternating block 0x4C1 to 0x4CE, so it needs its
    // own line.
    if (c == 0x4CF) return u'\x4C0';
    if (In(c, 0x2170, 0x217F)) return static_cast<char16_t>(c - 0x10);
    if (In(c, 0x24D0, 0x24E9)) return static_cast<char16_t>(c - 0x1A);
    if (In(c, 0xFF41, 0xFF5A)) return static_cast<char16_t>(c - 0x20);
    return ch;
}

char16_t LowerUnit(char16_t ch) {
    unsigned c = ch;
    if (c < 0x80) return In(c, 'A', 'Z') ? static_cast<char16_t>(c + 0x20) : ch;
    if (c < 0x100) return In(c, 0xC0, 0xDE) && c != 0xD7 ? static_cast<char16_t>(c + 0x20) : ch;
    if (c == 0x178) return u'\xFF';
    // The reverse of UpperUnit: setting the lowest bit turns 0x100 into 0x101 and leaves 0x101
    // alone.
    if (EvenUpperBlock(c)) return static_cast<char16_t>(c | 1u);
    if (OddUpperBlock(c)) return static_cast<char16_t>(c & 1u ? c + 1 : c);
    if (c == 0x386) return u'\x3AC';
    if (In(c, 0x388, 0x38A)) return static_cast<char16_t>(c + 0x25);
    if (c == 0x38C) return u'\x3CC';
    if (In(c, 0x38E, 0x38F)) return static_cast<char16_t>(c + 0x3F);
    if (In(c, 0x391, 0x3A1) || In(c, 0x3A3, 0x3AB)) return static_cast<char16_t>(c + 0x20);
    if (In(c, 0x410, 0x42F)) return static_cast<char16_t>(c + 0x20);
    if (In(c, 0x400, 0x40F)) return static_cast<char16_t>(c + 0x50);
    if (c == 0x4C0) return u'\x4CF';
    if (In(c, 0x2160, 0x216F)) return static_cast<char16_t>(c + 0x10);
    if (In(c, 0x24B6, 0x24CF)) return static_cast<char16_t>(c + 0x1A);
    if (In(c, 0xFF21, 0xFF3A)) return static_cast<char16_t>(c + 0x20);
    return ch;
}

}  // namespace plat

namespace {
char16_t SingleChar(LPWSTR p) { return static_cast<char16_t>(reinterpret_cast<ULONG_PTR>(p) & 0xFFFF); }
}  // namespace

// An argument whose bits above the low 16 are zero is a character, not an address, and the result
// comes back in the same form. Null thus counts as character 0 and gives null. Any other argument
// must point to writable, terminated text.
WINPLAT_API LPWSTR WINAPI CharUpperW(LPWSTR lpsz) {
    if (IS_INTRESOURCE(lpsz))
        return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(plat::UpperUnit(SingleChar(lpsz))));
    for (WCHAR* p = lpsz; *p; ++p) *p = plat::UpperUnit(*p);
    return lpsz;
}

WINPLAT_API LPWSTR WINAPI CharLowerW(LPWSTR lpsz) {
    if (IS_INTRESOURCE(lpsz))
        return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(plat::LowerUnit(SingleChar(lpsz))));
    for (WCHAR* p = lpsz; *p; ++p) *p = plat::LowerUnit(*p);
    return lpsz;
}
