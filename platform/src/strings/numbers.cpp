// MulDiv and the C runtime's wide decimal readers.
#include <climits>
#include <cstdint>

#include "win/strings.h"

// Multiplies in 64 bits and rounds halves away from zero: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7
// gives -4. A zero divisor or a quotient outside int returns -1.
WINPLAT_API int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator) {
    if (nDenominator == 0) return -1;
    int64_t product = static_cast<int64_t>(nNumber) * nNumerator;
    int64_t divisor = nDenominator;
    // Moves the sign into the product, so the rounding below need look at that sign alone.
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    int64_t half = divisor / 2;
    int64_t q = product >= 0 ? (product + half) / divisor : (product - half) / divisor;
    if (q > INT_MAX || q < INT_MIN) return -1;
    return static_cast<int>(q);
}

namespace {

// Skips white space, takes one optional sign and stops at the first non-digit; without digits the
// result is 0.
int64_t ReadDecimal(const WCHAR* s, int64_t lo, int64_t hi) {
    if (!s) return 0;
    while (*s == u' ' || (*s >= u'\t' && *s <= u'\r')) ++s;
    bool negative = false;
    if (*s == u'-' || *s == u'+') negative = *s++ == u'-';
    int64_t v = 0;
    for (; *s >= u'0' && *s <= u'9'; ++s) {
        v = v * 10 + (*s - u'0');
        // The cap is hi + 1, not hi, so that "-2147483648" can still reach lo.
        if (v > hi + 1) v = hi + 1;  // saturate; keeps the product in range
    }
    v = negative ? -v : v;
    return v < lo ? lo : v > hi ? hi : v;
}

}  // namespace

WINPLAT_API int _wtoi(const WCHAR* str) { return static_cast<int>(ReadDecimal(str, INT_MIN, INT_MAX)); }
WINPLAT_API LONG _wtol(const WCHAR* str) { return static_cast<LONG>(ReadDecimal(str, INT32_MIN, INT32_MAX)); }
