/*
 * Compares a drawn picture with a stored PNG, allowing small colour differences and a few stray
 * pixels. Raw pixels are first wrapped as a surface and then take the same path as a drawn one.
 * Each failure message names the file or the sizes concerned.
 */
#include "stored_picture.h"

#include <cstdlib>

namespace zt {

bool UpdatingPictures() {
    const char* update = std::getenv("ZELTOR_UPDATE_PICTURES");
    return update && std::string(update) == "1";
}

::testing::AssertionResult LooksAsStored(const plat::raster::Surface& shown, const std::string& path) {
    plat::raster::Surface reference;
    std::string error;
    if (!plat::raster::ReadPng(path, reference, &error)) return ::testing::AssertionFailure() << path << ": " << error;
    const int w = shown.width(), h = shown.height();
    // Sizes must match before the loops read both surfaces at the same coordinates.
    if (reference.width() != w || reference.height() != h)
        return ::testing::AssertionFailure() << path << " is " << reference.width() << " x " << reference.height()
                                             << ", the picture drawn " << w << " x " << h;
    // The operands are unsigned, so the smaller is taken from the larger to avoid wrapping.
    const auto off = [](uint32_t u, uint32_t v) { return u > v ? u - v : v - u; };
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            using namespace plat::raster;
            const Rgb a = shown.ToRgb(shown.Get(x, y)), b = reference.ToRgb(reference.Get(x, y));
            // A channel may be off by 40; at 41 the pixel counts, once however many channels
            // differ.
            if (off(RedOf(a), RedOf(b)) > 40 || off(GreenOf(a), GreenOf(b)) > 40 || off(BlueOf(a), BlueOf(b)) > 40)
                ++differing;
        }
    // One percent, rounded down: 200 x 150 allows 300 differing pixels, and a picture under 100
    // pixels allows none.
    if (differing > w * h / 100)
        return ::testing::AssertionFailure() << differing << " of " << w * h << " pixels differ from " << path;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult LooksAsStored(const std::vector<uint32_t>& pixels, int width, int height,
                                         const std::string& path) {
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return ::testing::AssertionFailure() << "no picture of " << width << " x " << height << " to compare";
    // A 32-bit surface reads its pixels as 0x00RRGGBB, as captures hold them; it only reads them here.
    const plat::raster::Surface shown = plat::raster::Surface::View(const_cast<uint32_t*>(pixels.data()), width, height,
                                                                    32, static_cast<ptrdiff_t>(width) * 4);
    return LooksAsStored(shown, path);
}

}  // namespace zt
