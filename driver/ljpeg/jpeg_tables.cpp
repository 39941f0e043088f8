/*
 * Scales a base quantisation table to a quality and derives from each divisor the rounded-up 2^20
 * reciprocal and the rounding bias, half of 8 x value.
 */
#include "jpeg_tables.h"

namespace jpeg {

void BuildQuantTable(const BYTE base[64], int quality, QuantTable* out) {
    // Quality must not be 0. Quality 50 keeps the base values; at 75 the scale is 50, so 16
    // becomes 8.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    for (int i = 0; i < 64; ++i) {
        int v = (scale * base[i] + 50) / 100;
        if (v < 1) v = 1;
        if (v > 255) v = 255;
        out->value[i] = static_cast<BYTE>(v);
        out->reciprocal[i] = ((1u << 20) + v - 1) / v;
        out->bias[i] = static_cast<WORD>(4 * v);
    }
}

}  // namespace jpeg
