/*
 * Copies and measures text that may lack a terminator, and filters it in place by moving the kept
 * characters down over the dropped ones. Null text counts as empty throughout, and the lengths
 * returned leave the terminator out.
 */
#include "pjl_text.h"

#include <cstring>

DWORD Pjl_CopyWideField(WCHAR* dst, DWORD dstCount, const void* field, DWORD fieldChars) {
    if (dst == nullptr || dstCount == 0) return 0;
    DWORD n = 0;
    if (field != nullptr) {
        const BYTE* src = static_cast<const BYTE*>(field);
        while (n < fieldChars && n + 1 < dstCount) {
            WCHAR ch;
            std::memcpy(&ch, src + 2 * n, sizeof ch);  // the field may stand at an odd offset
            if (ch == 0) break;
            dst[n++] = ch;
        }
    }
    dst[n] = 0;
    return n;
}

DWORD Pjl_WideLength(const WCHAR* text, DWORD max) {
    if (text == nullptr) return 0;
    DWORD n = 0;
    while (n < max && text[n] != 0) ++n;
    return n;
}

DWORD Pjl_TextLength(const void* text, DWORD max) {
    if (text == nullptr) return 0;
    const void* end = std::memchr(text, 0, max);
    return end ? static_cast<DWORD>(static_cast<const BYTE*>(end) - static_cast<const BYTE*>(text)) : max;
}

DWORD Pjl_StripUnsafeWide(WCHAR* text, DWORD count) {
    if (text == nullptr) return 0;
    DWORD out = 0;
    for (DWORD i = 0; i < count && text[i] != 0; ++i)
        if (!Pjl_IsUnsafeChar(text[i])) text[out++] = text[i];
    // Clears the stale tail up to the old terminator: a"b" shortens to ab, and the leftover b and
    // quote become zeros.
    for (DWORD i = out; i < count && text[i] != 0; ++i) text[i] = 0;
    if (out < count) text[out] = 0;
    return out;
}

DWORD Pjl_StripUnsafeBytes(BYTE* text, DWORD length) {
    if (text == nullptr) return 0;
    DWORD out = 0;
    for (DWORD i = 0; i < length; ++i) {
        BYTE b = text[i];
        // Zero bytes count as control characters here, so text behind an inner zero moves up
        // instead of being cut off.
        if (b < 0x20 || b == '"' || b == 0x7F) continue;
        text[out++] = b;
    }
    std::memset(text + out, 0, length - out);
    return out;
}
