// EngTextOut: a text run drawn by the engine onto a bitmap surface, for a driver that declines it. The
// extra and opaque rectangles are filled with their solid colours, then each glyph's bitmap is set in the
// foreground colour, all within the clip's bounds.
#include <algorithm>
#include <cstring>

#include "win/engine.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/winddi.h"

namespace {

// Draws a run in software, straight into the bitmap's scan lines. EngTextOut checks the surface,
// settles the depth and the clip once in a Target, and then sends all its pixels through Put,
// which clips and encodes one at a time. Rectangles go down before glyphs, so the text ends up on
// top. Positions come from the string object and bitmaps from the font object; a glyph without a
// bitmap is skipped and the run goes on.
struct Target {
    SURFOBJ* so;
    RECTL clip;
    int bpp;
    void Put(LONG x, LONG y, ULONG color) const {
        if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return;
        // lDelta is signed: on a bottom-up surface it is negative and pvScan0 is the top row, so
        // the same sum serves both directions.
        BYTE* row = static_cast<BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
        switch (bpp) {
            case 1: {
                // The leftmost pixel is the high bit: x = 10 gives byte 1 and mask 0x80 >> 2 =
                // 0x20.
                const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
                if (color & 1)
                    row[x / 8] |= bit;
                else
                    row[x / 8] &= static_cast<BYTE>(~bit);
                return;
            }
            case 8: row[x] = static_cast<BYTE>(color); return;
            case 24: {
                BYTE* p = row + 3 * x;
                p[0] = static_cast<BYTE>(color), p[1] = static_cast<BYTE>(color >> 8),
                p[2] = static_cast<BYTE>(color >> 16);
                return;
            }
            case 32: std::memcpy(row + 4 * x, &color, 4); return;
        }
    }
    void Fill(const RECTL& r, ULONG color) const {
        for (LONG y = std::max(r.top, clip.top); y < std::min(r.bottom, clip.bottom); ++y)
            for (LONG x = std::max(r.left, clip.left); x < std::min(r.right, clip.right); ++x) Put(x, y, color);
    }
};

}  // namespace

WINPLAT_API BOOL APIENTRY EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                     RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                     MIX mix) {
    (void)pptlOrg;
    (void)mix;
    if (!pso || !pstro || !pfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int bpp = 0;
    // Other formats leave bpp at 0, which the next check refuses.
    switch (pso->iBitmapFormat) {
        case BMF_1BPP: bpp = 1; break;
        case BMF_8BPP: bpp = 8; break;
        case BMF_24BPP: bpp = 24; break;
        case BMF_32BPP: bpp = 32; break;
    }
    if (pso->iType != STYPE_BITMAP || !pso->pvScan0 || !bpp) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    Target t{pso, {0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy}, bpp};
    // The clip starts as the whole surface and only shrinks, so bounds reaching past the bitmap do
    // not widen it.
    if (pco && pco->iDComplexity != DC_TRIVIAL) {
        t.clip.left = std::max(t.clip.left, pco->rclBounds.left);
        t.clip.top = std::max(t.clip.top, pco->rclBounds.top);
        t.clip.right = std::min(t.clip.right, pco->rclBounds.right);
        t.clip.bottom = std::min(t.clip.bottom, pco->rclBounds.bottom);
    }
    // 0xFFFFFFFF marks a brush without a solid colour: the foreground falls back to 0, an opaque
    // rectangle stays unpainted.
    const ULONG fore = pboFore && pboFore->iSolidColor != 0xFFFFFFFFu ? pboFore->iSolidColor : 0;
    if (prclOpaque && pboOpaque && pboOpaque->iSolidColor != 0xFFFFFFFFu) t.Fill(*prclOpaque, pboOpaque->iSolidColor);
    // An all-zero rectangle ends the list.
    if (prclExtra)
        for (RECTL* r = prclExtra; r->left || r->top || r->right || r->bottom; ++r) t.Fill(*r, fore);
    GLYPHPOS* pos = pstro->pgp;
    ULONG count = pstro->cGlyphs;
    // Without a ready array, one enumeration call is enough: STROBJ_bEnum gives all glyphs in one
    // batch.
    if (!pos) {
        STROBJ_vEnumStart(pstro);
        STROBJ_bEnum(pstro, &count, &pos);
    }
    for (ULONG i = 0; i < count && pos; ++i) {
        HGLYPH hg = pos[i].hg;
        GLYPHDATA* gd = nullptr;
        if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)) != 1 || !gd || !gd->gdf.pgb)
            continue;
        const GLYPHBITS* gb = gd->gdf.pgb;
        // Rows fill whole bytes: 9 pixels take (9 + 7) / 8 = 2.
        const LONG row = (gb->sizlBitmap.cx + 7) / 8;
        for (LONG y = 0; y < gb->sizlBitmap.cy; ++y)
            for (LONG x = 0; x < gb->sizlBitmap.cx; ++x)
                if (gb->aj[y * row + x / 8] & (0x80 >> (x & 7)))
                    t.Put(pos[i].ptl.x + gb->ptlOrigin.x + x, pos[i].ptl.y + gb->ptlOrigin.y + y, fore);
    }
    return TRUE;
}
