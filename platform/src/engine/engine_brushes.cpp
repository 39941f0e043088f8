// Brush objects and their realization by the driver, colour translations, transforms, and their builders
// for tests.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "draw_engine.h"
#include "win/gdi.h"
#include "win/plat_engine.h"

namespace plat::gdi {
namespace {

// Serves the brush, colour translation and transform calls, each of which finds the engine record
// behind a public object through its Of function and works on that record. The PlatCreate builders
// allocate a record and hand out the public part inside it, which the matching PlatDelete call
// frees. A brush is realized on first demand: BRUSHOBJ_pvGetRbrush runs the realize callback, the
// callback can take memory from BRUSHOBJ_pvAllocRbrush on the same brush, and the result stays
// with the brush. A translation works in one of two states, an index table or direct colour with
// masks, and srcMode decides which one Xlate reads.
constexpr BYTE kHatchRows[6][8] = {{0xFF, 0, 0, 0, 0, 0, 0, 0},                        // HS_HORIZONTAL
                                   {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},   // HS_VERTICAL
                                   {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},   // HS_FDIAGONAL
                                   {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},   // HS_BDIAGONAL
                                   {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},   // HS_CROSS
                                   {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}};  // HS_DIAGCROSS

// A realized brush larger than this is refused.
constexpr ULONG kMaxRbrush = 64u << 20;

// Scales one masked channel to 0..255, where m is the channel's largest value and adding m / 2
// rounds to nearest. With mask 0xF800 and pixel 0x8000, shift is 11, m is 31 and the value 16
// becomes (4080 + 15) / 31 = 132.
BYTE Channel(ULONG pixel, FLONG mask) {
    // Without a set bit the loop below would find no end, and m would be a zero divisor.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const ULONG m = mask >> shift;
    return static_cast<BYTE>((((pixel >> shift) & m) * 255 + m / 2) / m);
}

}  // namespace

const BYTE* HatchRows(ULONG style) { return kHatchRows[style < 6 ? style : 0]; }

// Takes the table over before pulXlate is set, because that pointer refers to the vector's own
// storage. Anything that changes the table has to pass through here or SetDirect, or pulXlate goes
// stale.
void EngineXlate::SetTable(std::vector<ULONG> entries) {
    table = std::move(entries);
    srcMode = PAL_INDEXED;
    xo.flXlate = XO_TABLE;
    xo.iSrcType = PAL_INDEXED;
    xo.iDstType = PAL_RGB;
    xo.cEntries = static_cast<ULONG>(table.size());
    xo.pulXlate = table.empty() ? nullptr : table.data();
}

// Clears the table and pulXlate together so that no old index entries remain visible. The masks
// matter only for PAL_BITFIELDS; Xlate ignores them in the other modes.
void EngineXlate::SetDirect(ULONG mode, FLONG red, FLONG green, FLONG blue) {
    table.clear();
    srcMode = mode;
    masks[0] = red;
    masks[1] = green;
    masks[2] = blue;
    xo.flXlate = mode == PAL_RGB ? XO_TRIVIAL : 0;
    xo.iSrcType = static_cast<USHORT>(mode);
    xo.iDstType = PAL_RGB;
    xo.cEntries = 0;
    xo.pulXlate = nullptr;
}

// Results are COLORREFs with red in the low byte. An index past the end of the table gives 0, and
// PAL_BGR swaps the outer bytes, so 0x112233 becomes 0x332211.
ULONG EngineXlate::Xlate(ULONG color) const {
    switch (srcMode) {
        case PAL_INDEXED: return color < table.size() ? table[color] : 0;
        case PAL_BGR:  // 0x00RRGGBB, as a 24- or 32-bit pixel reads
            return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
        case PAL_BITFIELDS: return RGB(Channel(color, masks[0]), Channel(color, masks[1]), Channel(color, masks[2]));
        default: return color & 0xFFFFFFu;
    }
}

// The lock goes before the surface it belongs to. The two are tested separately because SetPattern
// can fail after creating the bitmap but before locking it.
EngineBrush::~EngineBrush() {
    UnregisterRecord(&bo);
    if (pattern) EngUnlockSurface(pattern);
    if (patternHandle) EngDeleteSurface(patternHandle);
}

// Copies the rows into a bitmap the brush owns, so the caller's pixels are not needed afterwards.
// Expects a brush that has no pattern yet, as the handle is simply overwritten. On failure,
// whatever was created stays in the members for the destructor to release.
bool EngineBrush::SetPattern(ULONG format, LONG width, LONG height, const BYTE* rows, LONG stride, ULONG iUniq) {
    HBITMAP h = EngCreateBitmap(SIZEL{width, height}, 0, format, BMF_TOPDOWN, nullptr);
    if (!h) return false;
    patternHandle = reinterpret_cast<HSURF>(h);
    pattern = EngLockSurface(patternHandle);
    if (!pattern) return false;
    const size_t copy = static_cast<size_t>(std::min(stride, pattern->lDelta));
    for (LONG y = 0; y < height; ++y)
        std::memcpy(static_cast<BYTE*>(pattern->pvScan0) + static_cast<ptrdiff_t>(y) * pattern->lDelta,
                    rows + static_cast<ptrdiff_t>(y) * stride, copy);
    // Replaces the bitmap's own number with the caller's, so brushes made from the same pattern
    // carry the same one.
    pattern->iUniq = iUniq;
    return true;
}

bool EngineBrush::SetHatch(ULONG style, COLORREF fore, COLORREF back) {
    if (style > HS_DIAGCROSS) return false;
    hatch = style;
    hatchFore = fore;
    hatchBack = back;
    // All ones marks a brush that has no single colour, and the fill code tests for exactly this
    // value.
    bo.iSolidColor = 0xFFFFFFFFu;
    // The rows are 1 bit per pixel: a clear bit looks up entry 0, the background, and a set bit
    // entry 1, the foreground.
    xlate.SetTable({back, fore});
    return SetPattern(BMF_1BPP, 8, 8, kHatchRows[style], 1, 0xFF00u + style);
}

}  // namespace plat::gdi

using namespace plat::gdi;

// Gives the driver zeroed memory that the brush owns. A second call frees the earlier block, so
// pointers into it end there.
WINPLAT_API PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
    EngineBrush* b = EngineBrush::Of(pbo);
    if (!b || cj == 0 || cj > kMaxRbrush) return Invalid<PVOID>(nullptr);
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[cj]());
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    b->rbrush = std::move(block);
    b->bo.pvRbrush = b->rbrush.get();
    return b->bo.pvRbrush;
}

WINPLAT_API PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
    EngineBrush* b = EngineBrush::Of(pbo);
    if (!b) return Invalid<PVOID>(nullptr);
    // A failed realization is not repeated: once tried is set, the stored pointer is returned,
    // null or not.
    if (b->bo.pvRbrush || b->tried || !b->realize) return b->bo.pvRbrush;
    // Set before the callback, so that a nested call for the same brush returns at the test above
    // instead of recursing.
    b->tried = true;
    if (!b->realize(&b->bo, b->target, b->pattern, nullptr, &b->xlate.xo, b->hatch)) {
        // The callback may have allocated a block before it failed; pointer and block are dropped
        // together.
        b->bo.pvRbrush = nullptr;
        b->rbrush.reset();
    }
    return b->bo.pvRbrush;
}

WINPLAT_API ULONG APIENTRY BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) {
    EngineBrush* b = EngineBrush::Of(pbo);
    if (!b) return Invalid<ULONG>(0xFFFFFFFFu);
    return b->bo.iSolidColor;
}

WINPLAT_API ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
    // No translation object means that colours pass through unchanged.
    if (!pxlo) return iColor;
    EngineXlate* x = EngineXlate::Of(pxlo);
    return x ? x->Xlate(iColor) : Invalid<ULONG>(0xFFFFFFFFu);
}

WINPLAT_API ULONG* APIENTRY XLATEOBJ_piVector(XLATEOBJ* pxlo) {
    EngineXlate* x = EngineXlate::Of(pxlo);
    if (!x) return Invalid<ULONG*>(nullptr);
    return x->table.empty() ? nullptr : x->table.data();
}

WINPLAT_API ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
    EngineXlate* x = EngineXlate::Of(pxlo);
    if (!x || (iPal != XO_SRCPALETTE && iPal != XO_DESTPALETTE)) return Invalid<ULONG>(0);
    // The destination is direct RGB: it has no entries. The source's entries are the colours its indexes give.
    if (iPal == XO_DESTPALETTE) return 0;
    const ULONG n = static_cast<ULONG>(x->table.size());
    // Without a buffer the call only reports how many entries there are; with one it returns the
    // number copied, at most cPal.
    if (!pPal) return n;
    const ULONG copy = std::min(n, cPal);
    for (ULONG i = 0; i < copy; ++i) pPal[i] = x->table[i];
    return copy;
}

WINPLAT_API ULONG APIENTRY XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
    EngineXform* x = EngineXform::Of(pxo);
    if (!x) return Invalid<ULONG>(DDI_ERROR);
    const Matrix& m = x->m;
    if (pxform)
        *pxform = XFORML{static_cast<FLOATL>(m.m11), static_cast<FLOATL>(m.m12), static_cast<FLOATL>(m.m21),
                         static_cast<FLOATL>(m.m22), static_cast<FLOATL>(m.dx),  static_cast<FLOATL>(m.dy)};
    // Tested from the most general kind down, since a later kind says nothing of the earlier
    // parts: a scale of 2 with an offset of 5 is GX_SCALE, not GX_OFFSET.
    if (m.m12 != 0 || m.m21 != 0) return GX_GENERAL;
    if (m.m11 != 1 || m.m22 != 1) return GX_SCALE;
    return m.dx != 0 || m.dy != 0 ? GX_OFFSET : GX_IDENTITY;
}

WINPLAT_API ULONG APIENTRY XFORMOBJ_iGetFloatObjXform(XFORMOBJ* pxo, FLOATOBJ_XFORM* pfxo) {
    XFORML x;
    const ULONG kind = XFORMOBJ_iGetXform(pxo, &x);
    // On DDI_ERROR x was never filled in, so it must not be copied out.
    if (kind == DDI_ERROR || !pfxo) return kind;
#if WINDDI_64
    *pfxo = FLOATOBJ_XFORM{x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy};
#else
    // Here a FLOATOBJ is a pair of integers, so the float's bits are stored in the first and the
    // second is cleared.
    auto put = [](FLOATOBJ& o, FLOATL v) {
        std::memcpy(&o.ul1, &v, sizeof v);
        o.ul2 = 0;
    };
    put(pfxo->eM11, x.eM11);
    put(pfxo->eM12, x.eM12);
    put(pfxo->eM21, x.eM21);
    put(pfxo->eM22, x.eM22);
    put(pfxo->eDx, x.eDx);
    put(pfxo->eDy, x.eDy);
#endif
    return kind;
}

// Only XF_INV_FXTOL reads 28.4 fixed point and only XF_LTOFX writes it; the rest use whole units.
// Each point is read completely before its result is written, so input and output may be the same
// array.
WINPLAT_API BOOL APIENTRY XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
    EngineXform* x = EngineXform::Of(pxo);
    if (!x || (cPoints && (!pvIn || !pvOut)) || iMode > XF_INV_FXTOL) return Invalid(FALSE);
    Matrix m = x->m;
    const bool inverse = iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL;
    // A matrix without an inverse fails the call before any output is written.
    if (inverse && !x->m.Invert(m)) return Invalid(FALSE);
    // Clamped first because converting a value outside the LONG range is not defined. An
    // XF_INV_FXTOL input of 24 is 1.5, which rounds to 2 under an identity matrix.
    auto round = [](double v) { return static_cast<LONG>(std::lround(std::clamp(v, -2147483648.0, 2147483647.0))); };
    for (ULONG i = 0; i < cPoints; ++i) {
        DPoint in;
        if (iMode == XF_INV_FXTOL) {
            const POINTFIX p = static_cast<const POINTFIX*>(pvIn)[i];
            in = {p.x / 16.0, p.y / 16.0};
        } else {
            const POINTL p = static_cast<const POINTL*>(pvIn)[i];
            in = {double(p.x), double(p.y)};
        }
        const DPoint out = m.Apply(in);
        if (iMode == XF_LTOFX)
            static_cast<POINTFIX*>(pvOut)[i] = POINTFIX{ToFix(out.x), ToFix(out.y)};
        else
            static_cast<POINTL*>(pvOut)[i] = POINTL{round(out.x), round(out.y)};
    }
    return TRUE;
}

WINPLAT_API XLATEOBJ* APIENTRY PlatCreateXlate(ULONG srcMode, const ULONG* table, ULONG count, FLONG red, FLONG green,
                                               FLONG blue) {
    auto* x = new EngineXlate;
    switch (srcMode) {
        case PAL_INDEXED:
            // The limit covers every 16-bit index. An empty table is accepted even with a null
            // pointer.
            if (count > 65536 || (count && !table)) {
                delete x;
                return Invalid<XLATEOBJ*>(nullptr);
            }
            x->SetTable(std::vector<ULONG>(table, table + count));
            break;
        case PAL_RGB:
        case PAL_BGR:
        case PAL_BITFIELDS: x->SetDirect(srcMode, red, green, blue); break;
        default: delete x; return Invalid<XLATEOBJ*>(nullptr);
    }
    return &x->xo;
}

WINPLAT_API VOID APIENTRY PlatDeleteXlate(XLATEOBJ* pxlo) { delete EngineXlate::Of(pxlo); }

WINPLAT_API BRUSHOBJ* APIENTRY PlatCreateBrush(const PLATBRUSHDESC* d) {
    if (!d || d->kind > PLATBRUSH_PATTERN) return Invalid<BRUSHOBJ*>(nullptr);
    auto* b = new EngineBrush;
    b->target = d->target;
    b->realize = d->realize;
    bool ok = true;
    switch (d->kind) {
        case PLATBRUSH_SOLID:
            // Keeping 24 bits means a solid colour can never equal the all-ones mark of a brush
            // without one.
            b->bo.iSolidColor = d->color & 0xFFFFFFu;
            b->solid = b->bo.iSolidColor;
            break;
        case PLATBRUSH_HATCH: ok = b->SetHatch(d->hatch, d->color & 0xFFFFFFu, d->background & 0xFFFFFFu); break;
        default: {
            auto surface = SurfaceOf(d->pattern);
            ok = surface && surface->scan0;
            if (ok) {
                b->bo.iSolidColor = 0xFFFFFFFFu;
                ok = b->SetPattern(d->pattern->iBitmapFormat, surface->size.cx, surface->size.cy, surface->scan0,
                                   surface->delta, d->pattern->iUniq);
            }
            if (ok) {
                // The translation is copied into the brush's own, so the caller may delete the one
                // it passed in. SetTable also makes pulXlate point at the brush's table and not at
                // the source's.
                if (EngineXlate* x = EngineXlate::Of(d->xlate)) {
                    if (x->srcMode == PAL_INDEXED)
                        b->xlate.SetTable(x->table);
                    else
                        b->xlate.SetDirect(x->srcMode, x->masks[0], x->masks[1], x->masks[2]);
                }
            }
            break;
        }
    }
    if (!ok) {
        // The destructor also releases a pattern that was only partly set up.
        delete b;
        return Invalid<BRUSHOBJ*>(nullptr);
    }
    return &b->bo;
}

WINPLAT_API VOID APIENTRY PlatDeleteBrush(BRUSHOBJ* pbo) { delete EngineBrush::Of(pbo); }

WINPLAT_API XFORMOBJ* APIENTRY PlatCreateXform(const XFORML* matrix) {
    auto* x = new EngineXform;
    if (matrix) x->m = Matrix{matrix->eM11, matrix->eM12, matrix->eM21, matrix->eM22, matrix->eDx, matrix->eDy};
    return &x->xo;
}

WINPLAT_API VOID APIENTRY PlatDeleteXform(XFORMOBJ* pxo) { delete EngineXform::Of(pxo); }
