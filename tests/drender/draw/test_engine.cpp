// The engine's object services over the test objects of draw_fixture.h.
#include <dlfcn.h>

#include <cstring>

#include "draw_fixture.h"

using zt::TestBrush;
using zt::TestClip;
using zt::TestPath;

extern "C" {
VOID APIENTRY PATHOBJ_vEnumStart(PATHOBJ* ppo) { static_cast<TestPath*>(ppo)->next = 0; }
// Hands out one record a call. The result says whether more follow, so the last record arrives
// together with FALSE: with two records the calls return TRUE, then FALSE with data. The caller
// has to use ppd before it tests the result.
BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
    TestPath* p = static_cast<TestPath*>(ppo);
    *ppd = PATHDATA{};
    if (p->next >= p->records.size()) return FALSE;
    TestPath::Record& r = p->records[p->next++];
    ppd->flags = r.flags;
    ppd->count = static_cast<ULONG>(r.points.size());
    // Lends the record's own storage, so the points must stay unchanged while the caller reads
    // them.
    ppd->pptfx = r.points.empty() ? nullptr : r.points.data();
    return p->next < p->records.size();
}
VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* b) {
    TestPath* p = static_cast<TestPath*>(ppo);
    bool first = true;
    *b = RECTFX{};
    for (const TestPath::Record& r : p->records)
        for (const POINTFIX& f : r.points) {
            // The first point must replace the zeros, or a path lying wholly at positive
            // coordinates would keep 0 as its left and top.
            if (first || f.x < b->xLeft) b->xLeft = f.x;
            if (first || f.y < b->yTop) b->yTop = f.y;
            if (first || f.x > b->xRight) b->xRight = f.x;
            if (first || f.y > b->yBottom) b->yBottom = f.y;
            first = false;
        }
}
PATHOBJ* APIENTRY CLIPOBJ_ppoGetPath(CLIPOBJ* pco) { return static_cast<TestClip*>(pco)->path; }
VOID APIENTRY EngDeletePath(PATHOBJ* ppo) {
    if (ppo) static_cast<TestPath*>(ppo)->deleted = true;
}
PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
    TestBrush* b = static_cast<TestBrush*>(pbo);
    // Rounds up to whole elements, 9 bytes giving 2, and clears them. A second call may move the
    // block.
    b->memory.assign((cj + 7) / 8, 0);
    return b->memory.data();
}
PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
    TestBrush* b = static_cast<TestBrush*>(pbo);
    // Once pvRbrush is set, calls return it without realising the brush again.
    if (!b->pvRbrush && !DrvRealizeBrush(pbo, b->target, b->pattern, nullptr, b->xlate, b->hatch)) return nullptr;
    return b->pvRbrush;
}
ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
    // An index past the table falls through to the flag kinds below.
    if (pxlo && pxlo->pulXlate && iColor < pxlo->cEntries) return pxlo->pulXlate[iColor];
    // Test kinds: 0x80000000 exchanges red and blue, 0x40000000 inverts the colour.
    if (pxlo && (pxlo->flXlate & 0x80000000u))
        return (iColor & 0x0000FF00u) | ((iColor & 0xFF) << 16) | ((iColor >> 16) & 0xFF);
    if (pxlo && (pxlo->flXlate & 0x40000000u)) return ~iColor & 0xFFFFFFu;
    return iColor;
}
}

namespace zt {
RasterCall g_lastRaster;
}

// Raster services that paint their whole target grey: enough to see what the driver sends afterwards.
namespace {
BOOL PaintGrey(SURFOBJ* d, CLIPOBJ* pco) {
    // Noted before the surface is tested, so a refused call is recorded too. Without a clip,
    // bounds keeps its previous value.
    zt::g_lastRaster.clip = pco;
    if (pco) zt::g_lastRaster.bounds = pco->rclBounds;
    if (!d || !d->pvScan0) return FALSE;
    // The row step keeps the sign of lDelta, but memset needs a positive length: at -16, row 2
    // starts 32 bytes before pvScan0 and 16 bytes are filled.
    const LONG pitch = d->lDelta < 0 ? -d->lDelta : d->lDelta;
    for (LONG y = 0; y < d->sizlBitmap.cy; ++y)
        std::memset(static_cast<BYTE*>(d->pvScan0) + static_cast<ptrdiff_t>(y) * d->lDelta, 0x80,
                    static_cast<size_t>(pitch));
    return TRUE;
}
}  // namespace

extern "C" {
BOOL APIENTRY EngGradientFill(SURFOBJ* d, CLIPOBJ* pco, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID, ULONG, RECTL*, POINTL*,
                              ULONG) {
    return PaintGrey(d, pco);
}
// Masked stretches paint grey; the others go on to the platform's own, which its EngStretchBlt would
// otherwise reach here too.
BOOL APIENTRY EngStretchBltROP(SURFOBJ* d, SURFOBJ* s, SURFOBJ* m, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                               POINTL* ht, RECTL* rd, RECTL* rs, POINTL* pm, ULONG mode, BRUSHOBJ* pbo, DWORD rop4) {
    if (m) return PaintGrey(d, pco);
    using Fn = BOOL(APIENTRY*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                               RECTL*, POINTL*, ULONG, BRUSHOBJ*, DWORD);
    // RTLD_NEXT skips this definition and finds the next one in the library search order; looking
    // up the plain name could return this function again and recurse.
    static const Fn platform = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "EngStretchBltROP"));
    return platform ? platform(d, s, m, pco, pxlo, pca, ht, rd, rs, pm, mode, pbo, rop4) : FALSE;
}
}
