// The engine's objects behind HSURF, HPALETTE and HDEV, shared by the engine services and the printer DC.
// Not part of the Windows surface.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "../gdi/gdi_objects.h"
#include "win/winddi.h"

namespace plat::gdi {

// A bitmap or a device-managed surface. `so` is the record handed to drivers; the engine's own work uses
// the private geometry below, which no driver can change.
struct SurfaceObject : GdiObject, std::enable_shared_from_this<SurfaceObject> {
    static constexpr ObjKind kKind = ObjKind::Surface;
    ObjKind kind() const override { return kKind; }
    SurfaceObject();
    ~SurfaceObject() override;
    SurfaceObject(const SurfaceObject&) = delete;
    SurfaceObject& operator=(const SurfaceObject&) = delete;

    SURFOBJ so{};
    std::unique_ptr<BYTE[]> owned;  // pixels the engine allocated
    BYTE* scan0 = nullptr;          // null for a device surface
    LONG delta = 0;
    ULONG bytesPerPixel = 0;  // 0 for a 1-bit bitmap
    ULONG bitsPerPixel = 0;
    SIZEL size{};
    FLONG hooks = 0;       // drawing calls the driver takes over (EngAssociateSurface)
    bool banding = false;  // EngMarkBandingSurface
};

struct PaletteObject : GdiObject {
    static constexpr ObjKind kKind = ObjKind::Palette;
    ObjKind kind() const override { return kKind; }
    ULONG mode = 0;
    std::vector<ULONG> colors;           // PAL_INDEXED
    FLONG red = 0, green = 0, blue = 0;  // PAL_BITFIELDS
};

// GDI's side of one enabled device record: what HDEV names.
struct DeviceObject : GdiObject {
    static constexpr ObjKind kKind = ObjKind::Device;
    ObjKind kind() const override { return kKind; }
    DHPDEV dhpdev = nullptr;
    GDIINFO gdiInfo{};
    DEVINFO devInfo{};
    HSURF patterns[HS_DDI_MAX]{};
    std::string devMode;  // the DEVMODE the record was enabled with (empty for none); kept for its life
};

// The surface whose record this is, when the engine handed it out and the surface still exists.
std::shared_ptr<SurfaceObject> SurfaceOf(const SURFOBJ* pso);

}  // namespace plat::gdi
