// Engine palettes: a device's default palette and the palettes of bitmaps.
#include "engine_objects.h"
#include "win/engine.h"

using namespace plat::gdi;

namespace {
// Makes and deletes the palettes behind HPALETTE handles. EngCreatePalette keeps just what the
// mode needs, a colour table or three masks, and registers the object; EngDeletePalette removes it
// by handle and kind.
constexpr ULONG kMaxColors = 65536;
}

WINPLAT_API HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                               FLONG flBlue) {
    auto pal = std::make_shared<PaletteObject>();
    pal->mode = iMode;
    switch (iMode) {
        case PAL_INDEXED:
            if (cColors == 0 || cColors > kMaxColors) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            // Without a colour array the palette still gets its cColors entries, all zero.
            pal->colors.assign(cColors, 0);
            if (pulColors) pal->colors.assign(pulColors, pulColors + cColors);
            break;
        case PAL_BITFIELDS:
            pal->red = flRed;
            pal->green = flGreen;
            pal->blue = flBlue;
            break;
        // These modes need neither table nor masks, so the colour arguments are ignored.
        case PAL_RGB:
        case PAL_BGR:
        case PAL_CMYK: break;
        default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
    return HandleOf<HPALETTE>(AddObject(pal));
}

WINPLAT_API BOOL APIENTRY EngDeletePalette(HPALETTE hpal) {
    if (RemoveObject(hpal, ObjKind::Palette)) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
