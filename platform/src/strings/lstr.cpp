// The lstr* family: lengths, copies and the locale-style comparisons.
#include <climits>

#include "case_map.h"
#include "win/codepage.h"
#include "win/strings.h"

namespace {

// Counts units up to the terminator and caps the result at INT_MAX, so a longer string can't wrap
// to a negative int. Null counts as length 0.
template <typename Ch>
int Length(const Ch* s) {
    if (!s) return 0;
    size_t n = 0;
    while (s[n]) ++n;
    return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

// The loop tests each unit after storing it, so the terminator is copied too. Nothing bounds the
// write: dst must have room for all of src plus the terminator.
template <typename Ch>
Ch* Copy(Ch* dst, const Ch* src) {
    if (!dst || !src) return nullptr;
    Ch* d = dst;
    while ((*d++ = *src++) != 0) {}
    return dst;
}

// max counts the terminator as well: "hello" with max 4 stores "hel" and a 0.
template <typename Ch>
Ch* CopyN(Ch* dst, const Ch* src, int max) {
    if (!dst) return nullptr;
    // There is no room even for a terminator, so dst stays untouched.
    if (max <= 0) return dst;
    int i = 0;
    // A null src leaves i at 0, which makes dst an empty string.
    if (src)
        for (; i < max - 1 && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
    return dst;
}

// Copies src over dst's terminator, so dst must already be terminated and have room for both
// texts.
template <typename Ch>
Ch* Concat(Ch* dst, const Ch* src) {
    if (!dst || !src) return nullptr;
    Ch* d = dst;
    while (*d) ++d;
    Copy(d, src);
    return dst;
}

// Reads UTF-16 units one by one; 0 at the end.
struct WideReader {
    const WCHAR* p;
    // p stays on the terminator, so further calls keep returning 0.
    char16_t Next() { return *p ? *p++ : 0; }
};

// Reads a text of the ANSI code page character by character as UTF-16.
struct AnsiReader {
    const char* p;
    UINT cp;
    char16_t Next() {
        if (!*p) return 0;
        // A lead byte right before the terminator is read alone; taking two bytes there would
        // carry p past the end.
        int len = (IsDBCSLeadByteEx(cp, static_cast<BYTE>(*p)) && p[1]) ? 2 : 1;
        WCHAR w[2] = {u'?', 0};
        if (MultiByteToWideChar(cp, 0, p, len, w, 2) < 1) w[0] = u'?';
        p += len;
        return w[0];
    }
};

// Sort key of a character without its case: symbols and punctuation, then digits, then the
// Latin letters, then everything else in code order.
unsigned Primary(char16_t c) {
    // Going up and then down gives both cases one form: 'A' and 'a' end as 'a'.
    char16_t f = plat::LowerUnit(plat::UpperUnit(c));
    unsigned group;
    if (f >= u'a' && f <= u'z')
        group = 2;
    else if (f >= u'0' && f <= u'9')
        group = 1;
    else if (f < 0x80)
        group = 0;
    else
        group = 3;
    // The group sits above the 16 code bits and decides first: '_' is 0x0005F, '9' is 0x10039, 'a'
    // is 0x20061.
    return group << 16 | f;
}

// The first difference in Primary decides, and a text that ends first sorts first. Case is a
// tie-break for texts otherwise equal: "A" sorts after "a" but before "ab".
template <typename A, typename B>
int Compare(A a, B b, bool ignoreCase) {
    int caseOrder = 0;  // first difference of case alone: lower case sorts first
    for (;;) {
        char16_t ca = a.Next(), cb = b.Next();
        if (ca == 0 || cb == 0) {
            if (ca == cb) return caseOrder;
            return ca == 0 ? -1 : 1;
        }
        unsigned ka = Primary(ca), kb = Primary(cb);
        if (ka != kb) return ka < kb ? -1 : 1;
        if (!ignoreCase && caseOrder == 0 && ca != cb) {
            // 0 marks a unit that lowering leaves unchanged, 1 an upper-case one. If both flags
            // agree, the code order decides.
            int ta = plat::LowerUnit(ca) == ca ? 0 : 1, tb = plat::LowerUnit(cb) == cb ? 0 : 1;
            caseOrder = ta != tb ? (ta < tb ? -1 : 1) : (ca < cb ? -1 : 1);
        }
    }
}

// For callers that found at least one null: null sorts before any string, even an empty one.
int NullOrder(const void* a, const void* b) {
    if (!a && !b) return 0;
    return !a ? -1 : 1;
}

}  // namespace

WINPLAT_API int WINAPI lstrlenW(LPCWSTR lpString) { return Length(lpString); }
WINPLAT_API int WINAPI lstrlenA(LPCSTR lpString) { return Length(lpString); }
WINPLAT_API LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2) { return Copy(lpString1, lpString2); }
WINPLAT_API LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2) { return Copy(lpString1, lpString2); }
WINPLAT_API LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2) { return Concat(lpString1, lpString2); }
WINPLAT_API LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2) { return Concat(lpString1, lpString2); }
WINPLAT_API LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength) {
    return CopyN(lpString1, lpString2, iMaxLength);
}
WINPLAT_API LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
    return CopyN(lpString1, lpString2, iMaxLength);
}

WINPLAT_API int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) {
    if (!lpString1 || !lpString2) return NullOrder(lpString1, lpString2);
    return Compare(WideReader{lpString1}, WideReader{lpString2}, false);
}
WINPLAT_API int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) {
    if (!lpString1 || !lpString2) return NullOrder(lpString1, lpString2);
    return Compare(WideReader{lpString1}, WideReader{lpString2}, true);
}
WINPLAT_API int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) {
    if (!lpString1 || !lpString2) return NullOrder(lpString1, lpString2);
    // Read once, so both texts are decoded with the same code page.
    UINT cp = GetACP();
    return Compare(AnsiReader{lpString1, cp}, AnsiReader{lpString2, cp}, false);
}
WINPLAT_API int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
    if (!lpString1 || !lpString2) return NullOrder(lpString1, lpString2);
    UINT cp = GetACP();
    return Compare(AnsiReader{lpString1, cp}, AnsiReader{lpString2, cp}, true);
}
