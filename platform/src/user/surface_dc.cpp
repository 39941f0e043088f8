// Window DCs are the screen GDI's surface DCs over the pictures of the top-level windows. The screen
// GDI is bound weakly, so a build without it still runs (with no pixels drawn).
#include "raster.h"
#include "screen_gdi.h"

namespace plat::gdi {
HDC CreateSurfaceDc(std::shared_ptr<raster::Surface> surface, POINT origin, const RECT& clip) __attribute__((weak));
}  // namespace plat::gdi

namespace user {

HDC SurfaceDC(std::shared_ptr<plat::raster::Surface> surface, POINT origin, const RECT& clip) {
    if (!plat::gdi::CreateSurfaceDc) return nullptr;
    return plat::gdi::CreateSurfaceDc(std::move(surface), origin, clip);
}

}  // namespace user
