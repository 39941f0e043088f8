// The screen drawing the controls paint with (the platform's screen GDI) and the surface DC of a window.
#pragma once
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/user.h"

#include <memory>

namespace plat::raster {
class Surface;
}

namespace user {
// A DC whose device point (0, 0) lies at `origin` of the 32-bit surface and that never draws outside
// `clip` (surface coordinates); NULL when the build has no screen GDI. Deleted with DeleteDC.
HDC SurfaceDC(std::shared_ptr<plat::raster::Surface> surface, POINT origin, const RECT& clip);
}  // namespace user
