// Pictures of windows written as PNG files through the pixel library.
#include "raster.h"
#include "user_internal.h"

namespace user {

bool WritePicture(const std::vector<uint32_t>& pixels, int width, int height, const std::string& path,
                  std::string* error) {
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
        if (error) *error = "empty picture";
        return false;
    }
    std::vector<uint32_t> copy = pixels;
    const plat::raster::Surface view =
        plat::raster::Surface::View(copy.data(), width, height, 32, static_cast<ptrdiff_t>(width) * 4);
    return plat::raster::WritePng(view, path, error);
}

}  // namespace user
