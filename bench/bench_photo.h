// The photograph the image benchmarks print: an A4 page at 600 dpi of smooth colour waves with a little
// grain (so that every compression has work), as 24-bit rows of blue, green, red bytes padded to 4 bytes.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench_photo {

constexpr int32_t kWidth = 4960, kHeight = 7016;
constexpr int32_t kPitch = (kWidth * 24 + 31) / 32 * 4;

inline std::vector<uint8_t> Rows() {
    std::vector<uint8_t> bits(static_cast<size_t>(kPitch) * kHeight);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* row = bits.data() + static_cast<size_t>(y) * kPitch;
        for (int32_t x = 0; x < kWidth; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int grain = static_cast<int>((seed >> 16) & 7) - 4;
            const double fx = x / 300.0, fy = y / 400.0;
            row[3 * x] = static_cast<uint8_t>(std::clamp(128 + 100 * std::sin(fx) + grain, 0.0, 255.0));
            row[3 * x + 1] = static_cast<uint8_t>(std::clamp(128 + 100 * std::cos(fy) + grain, 0.0, 255.0));
            row[3 * x + 2] = static_cast<uint8_t>(std::clamp(128 + 90 * std::sin(fx + fy) + grain, 0.0, 255.0));
        }
    }
    return bits;
}

}  // namespace bench_photo
