// Lookup tables of the 8-bit code pages, built once from the host's iconv at first use.
#pragma once
#include <cstdint>
#include <vector>

#include "win/types.h"

namespace plat {

struct CodePageTable {
    static constexpr char16_t kNoChar = 0xFFFF;  // byte with no character
    static constexpr uint16_t kNoCode = 0xFFFF;  // character with no code (0xFF is never a trail byte)

    UINT codePage = 0;
    bool dbcs = false;
    bool lead[256] = {};
    char16_t single[256] = {};
    std::vector<char16_t> pairs;  // dbcs: lead * 256 + trail -> character, 0 when unassigned
    std::vector<uint16_t> codes;  // character -> byte, or lead * 256 + trail for a pair
    char16_t wideDefault = u'?';  // what an invalid byte sequence becomes
    uint16_t defaultCode = '?';   // what a character the page lacks becomes

    char16_t Pair(BYTE leadByte, BYTE trail) const { return pairs[leadByte * 256u + trail]; }
};

// 1252, 932 or 437; null for any other page or when the host cannot provide the page.
const CodePageTable* GetCodePageTable(UINT codePage);

}  // namespace plat
