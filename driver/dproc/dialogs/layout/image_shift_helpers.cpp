// Length helpers of the image-shift dialogs.
#include "dialogs/layout/image_shift_helpers.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Converts shift lengths between 0.1 mm and 0.001 inch and builds the range label. Both value
// conversions work on the size in 64 bits through this quotient, where adding half the divisor
// rounds to nearest, and Signed puts the sign back so that negatives round like positives: 100
// (10.0 mm) gives 100127 / 254 = 394. Range conversion truncates instead, so a limit is not
// rounded outward.
LONG RoundedQuotient(long long magnitude, long long factor, long long half, long long divisor) {
    return static_cast<LONG>((magnitude * factor + half) / divisor);
}

LONG Signed(LONG value, LONG magnitude) { return value < 0 ? -magnitude : magnitude; }

// A limit with its decimals; a negative limit keeps its sign also when its whole part is 0.
std::string Limit(LONG v, LONG scale, int places) {
    char b[48];
    // Widened before the absolute value, so that the most negative LONG has one too; -5 at scale
    // 10 prints as "-0.5".
    const long long m = std::llabs(static_cast<long long>(v));
    std::snprintf(b, sizeof b, "%s%lld.%0*lld", v < 0 ? "-" : "", m / scale, places, m % scale);
    return b;
}

}  // namespace

BOOL MmToInch1000(LONG value, LONG* out) {
    const long long m = std::llabs(static_cast<long long>(value));
    if (out) *out = Signed(value, RoundedQuotient(m, 1000, 127, 254));
    return TRUE;
}

BOOL InchToMm10(LONG value, LONG* out) {
    const long long m = std::llabs(static_cast<long long>(value));
    if (out) *out = Signed(value, RoundedQuotient(m, 254, 500, 1000));
    return TRUE;
}

void ConvertRangeMmToInch(LONG lower, LONG upper, LONG* outLower, LONG* outUpper) {
    LONG lo = 0, hi = 0;
    if (std::llabs(static_cast<long long>(lower)) == std::llabs(static_cast<long long>(upper))) {
        // Truncating the common size keeps both ends equal: -2500 to 2500 becomes -9842 to 9842.
        const LONG m = static_cast<LONG>(std::llabs(static_cast<long long>(lower)) * 1000 / 254);
        lo = -m;
        hi = m;
    } else {
        // Truncated toward zero, which rounds a lower limit of 0 or more up and an upper limit down.
        lo = static_cast<LONG>((static_cast<long long>(lower) * 1000 + 253) / 254);
        // Lower 10 gives 10253 / 254 = 40 and upper 2500 gives 9842, both inside the range.
        hi = static_cast<LONG>(static_cast<long long>(upper) * 1000 / 254);
    }
    if (outLower) *outLower = lo;
    if (outUpper) *outUpper = hi;
}

void FormatShiftRangeText(LONG unit, LONG lower, LONG upper, WCHAR* out) {
    if (!out) return;
    // Cleared before the 0 to 0 test, so that range leaves an empty label.
    out[0] = 0;
    if (lower == 0 && upper == 0) return;
    const bool inch = unit != 0;
    const LONG scale = inch ? 1000 : 10;
    const int places = inch ? 3 : 1;
    const std::string text =
        std::string(inch ? "inch[" : "mm[") + Limit(lower, scale, places) + "..." + Limit(upper, scale, places) + "]";
    size_t n = 0;
    // Stops one short of the buffer size to leave room for the terminator.
    for (; n < text.size() && n + 1 < SHIFT_RANGE_TEXT_CHARS; ++n) out[n] = static_cast<WCHAR>(text[n]);
    out[n] = 0;
}
