// Case-blind comparisons and the bounded wide copy of texts.
// Defined in settings/sheet_rules.cpp.
#pragma once
#include "win/types.h"

// A character as the case-blind comparisons compare it: ASCII letters folded.
inline int FoldAsciiChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? u + 32 : u;
}
// Case-blind (ASCII) equality over the whole of both texts. Inline: the start-up's table builds try many
// names against one, and most differ at the first character.
inline bool SameTextNoCase(const char* a, const char* b) {
    if (!a || !b) return a == b;
    for (;; ++a, ++b) {
        if (FoldAsciiChar(*a) != FoldAsciiChar(*b)) return false;
        if (!*a) return true;
    }
}
bool StartsWithNoCase(const char* text, const char* prefix);
bool SameWideNoCase(const WCHAR* a, const WCHAR* b);
// Copies at most cch - 1 units and a NUL; the rest of dst up to cch is zeroed.
void CopyWide(WCHAR* dst, const WCHAR* src, size_t cch);
