// The engine's raster services on bitmap surfaces: EngBitBlt, EngCopyBits, EngStretchBlt,
// EngStretchBltROP and EngGradientFill, with the clip, brush and colour translation objects of the call.
// Device colours are the engine's: 0x00BBGGRR values at 24 and 32 bits a pixel (the bytes red, green,
// blue), indexes below.
#include <algorithm>
#include <vector>

#include "../raster/raster.h"
#include "draw_engine.h"
#include "engine_objects.h"
#include "win/engine.h"

using namespace plat::gdi;
namespace raster = plat::raster;

namespace {

// Turns drawing calls on SURFOBJ records into blits, stretches and gradients of the raster
// library. EngBitBlt, EngStretchBltROP and EngGradientFill have Prepare fill a Call with views,
// clip, translation and brush, then add their own geometry and pass the raster result to Done.
// EngCopyBits and EngStretchBlt forward to the first two with a plain copy code. Prepare returns
// its error code, and the entry points report it through Fail.
template <class T>
T Fail(DWORD code, T value) {
    SetLastError(code);
    return value;
}

// Pixels of an engine bitmap. Device surfaces have none.
struct View {
    // Keeps the surface alive as long as the view, so pixels the engine allocated are not freed in
    // the middle of a call.
    std::shared_ptr<SurfaceObject> holder;
    raster::Surface pixels;
};

int DepthOf(const SurfaceObject& s) {
    switch (s.so.iBitmapFormat) {
        case BMF_1BPP: return 1;
        case BMF_4BPP: return 4;
        case BMF_8BPP: return 8;
        case BMF_16BPP: return 16;
        case BMF_24BPP: return 24;
        case BMF_32BPP: return 32;
        default: return 0;
    }
}

// Fails for an unknown record and for a device surface, whose scan0 is null. Rows are reached
// through the signed delta, so bottom-up bitmaps work as they are.
bool ViewOf(SURFOBJ* pso, View& out) {
    out.holder = SurfaceOf(pso);
    if (!out.holder || !out.holder->scan0) return false;
    const SurfaceObject& s = *out.holder;
    out.pixels = raster::Surface::View(s.scan0, s.size.cx, s.size.cy, DepthOf(s), s.delta);
    if (!out.pixels.Valid()) return false;
    if (out.pixels.bpp() >= 24) {  // 0x00BBGGRR
        // Red sits in the low byte here, so 0x0000FF is full red. The masks are set explicitly
        // because FromRgb and the averaging stretch depend on the channel order.
        out.pixels.redMask = 0x0000FF;
        out.pixels.greenMask = 0x00FF00;
        out.pixels.blueMask = 0xFF0000;
    }
    return true;
}

// The clip's rectangles; false for a clip object the engine did not make.
bool ClipOf(CLIPOBJ* pco, raster::Clip& out) {
    if (!pco || pco->iDComplexity == DC_TRIVIAL) {
        out = raster::Clip();
        return true;
    }
    // Needs only the public bounds, so a rectangular clip works whoever made the object. Only the
    // complex case below depends on the engine's own rectangle list.
    if (pco->iDComplexity == DC_RECT) {
        const RECTL& r = pco->rclBounds;
        out = raster::Clip(raster::Rect{r.left, r.top, r.right, r.bottom});
        return true;
    }
    EngineClip* clip = EngineClip::Of(pco);
    if (!clip) return false;
    std::vector<raster::Rect> rects;
    rects.reserve(clip->rects().size());
    for (const RECTL& r : clip->rects()) rects.push_back({r.left, r.top, r.right, r.bottom});
    out = raster::Clip(std::span<const raster::Rect>(rects));
    return true;
}

raster::Xlate XlateOf(XLATEOBJ* pxlo, int srcDepth) {
    if (!pxlo) return raster::Xlate();
    EngineXlate* x = EngineXlate::Of(pxlo);
    // An object the engine did not make is asked pixel by pixel. The lambda keeps the bare
    // pointer, so the translation must not outlive the drawing call.
    if (!x) return raster::Xlate::Function([pxlo](raster::Pixel v) { return XLATEOBJ_iXlate(pxlo, v); });
    if (x->xo.flXlate & XO_TRIVIAL) return raster::Xlate();
    // Shallow sources have few values, so each is translated once up front: a 4-bit source needs a
    // table of 16, an 8-bit one 256. Deeper sources are translated per pixel instead.
    if (srcDepth > 0 && srcDepth <= 8) {
        std::vector<raster::Pixel> table(1u << srcDepth);
        for (size_t i = 0; i < table.size(); ++i) table[i] = x->Xlate(static_cast<ULONG>(i));
        return raster::Xlate::Table(std::move(table));
    }
    return raster::Xlate::Function([x](raster::Pixel v) { return x->Xlate(v); });
}

// The brush's pixels on the target; false for a brush that cannot be read.
bool BrushOf(BRUSHOBJ* pbo, const POINTL* origin, const raster::Surface& dst, raster::Brush& out) {
    if (!pbo) return false;
    EngineBrush* b = EngineBrush::Of(pbo);
    // Tested before the engine brush is required, so a foreign brush with a solid colour still
    // works. iSolidColor is already a device colour and is used unconverted; 0xFFFFFFFF means the
    // brush has none.
    if (pbo->iSolidColor != 0xFFFFFFFFu) {
        out = raster::SolidBrush(pbo->iSolidColor);
        return true;
    }
    if (!b) return false;
    if (b->null) {
        out.kind = raster::Brush::Kind::Null;
        return true;
    }
    if (b->pattern) {  // patterns and hatches: the pattern's pixels through the brush's colours
        View pattern;
        if (!ViewOf(b->pattern, pattern)) return false;
        const raster::Surface& p = pattern.pixels;
        out.kind = raster::Brush::Kind::Pattern;
        // Holds finished target values, whatever the target's depth: each pattern pixel goes
        // through the brush's translation to RGB and then through dst.FromRgb. For an 8-bit target
        // the 32-bit cells therefore contain indexes.
        out.pattern = raster::Surface::Create(p.width(), p.height(), 32);
        if (!out.pattern.Valid()) return false;
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x) out.pattern.Set(x, y, dst.FromRgb(b->xlate.Xlate(p.Get(x, y))));
    } else {
        // Unlike iSolidColor, this colour is RGB and has to be converted for the target.
        out = raster::SolidBrush(dst.FromRgb(b->solid));
    }
    if (origin) out.origin = {origin->x, origin->y};
    return true;
}

// Puts the edges of a mirrored rectangle in order: left 10 and right 4 become 4 and 10.
raster::Rect Ordered(const RECTL& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

raster::StretchMode ModeOf(ULONG iMode) {
    switch (iMode) {
        case BLACKONWHITE: return raster::StretchMode::BlackOnWhite;
        case WHITEONBLACK: return raster::StretchMode::WhiteOnBlack;
        case HALFTONE: return raster::StretchMode::Halftone;
        default: return raster::StretchMode::ColorOnColor;
    }
}

// Everything the blits share: target, source, mask, clip, translation and brush of one call.
struct Call {
    // Prepare stores the addresses of these members in args, so a Call must stay where it is,
    // uncopied, until the raster call returns.
    View target, source, mask;
    raster::Clip clip;
    raster::Xlate xlate;
    raster::Brush brush;
    raster::BlitArgs args;
};

// Reads the call's objects; the error to report, or 0.
DWORD Prepare(Call& c, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, BRUSHOBJ* pbo,
              const POINTL* pptlBrush, ULONG rop4) {
    if (!psoTrg) return ERROR_INVALID_PARAMETER;
    // A known surface without readable pixels is reported as not supported; an unknown record is
    // an invalid parameter.
    if (!ViewOf(psoTrg, c.target)) return SurfaceOf(psoTrg) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER;
    // The low byte applies where the mask is 1, the next byte where it is 0. 0xAACC copies the
    // source under the mask and keeps the target elsewhere; with equal bytes, as in 0xCCCC, no
    // mask is needed.
    const uint8_t fore = static_cast<uint8_t>(rop4 & 0xFF), back = static_cast<uint8_t>((rop4 >> 8) & 0xFF);
    const bool masked = fore != back;
    if (masked && !psoMask) return ERROR_INVALID_PARAMETER;
    c.args.rop = fore;
    c.args.backRop = back;
    const bool readsSource = raster::RopReadsSource(fore) || raster::RopReadsSource(back);
    const bool readsPattern = raster::RopReadsPattern(fore) || raster::RopReadsPattern(back);
    // The source is looked at only when one of the two codes reads it, so a pattern fill may pass
    // a null or unreadable source. The table in XlateOf needs the source depth, hence the view
    // comes first.
    if (readsSource) {
        if (!ViewOf(psoSrc, c.source)) return ERROR_INVALID_PARAMETER;
        c.xlate = XlateOf(pxlo, c.source.pixels.bpp());
        c.args.src = &c.source.pixels;
        c.args.xlate = &c.xlate;
    }
    if (masked) {
        // The mask selects between two codes per pixel, so it has to be a 1-bit bitmap.
        if (!ViewOf(psoMask, c.mask) || c.mask.pixels.bpp() != 1) return ERROR_INVALID_PARAMETER;
        c.args.mask = &c.mask.pixels;
    }
    if (readsPattern) {
        // Relies on the target view made above, because the brush is converted to the target's
        // colours.
        if (!BrushOf(pbo, pptlBrush, c.target.pixels, c.brush)) return ERROR_INVALID_PARAMETER;
        c.args.brush = &c.brush;
    }
    if (!ClipOf(pco, c.clip)) return ERROR_INVALID_PARAMETER;
    return 0;
}

// Counts up iUniq only after a successful draw, so anyone who keeps a copy of the bits under that
// number can tell they changed.
BOOL Done(SurfaceObject& s, bool ok) {
    if (!ok) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    ++s.so.iUniq;
    return TRUE;
}

}  // namespace

WINPLAT_API BOOL APIENTRY EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                    RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                                    ULONG rop4) {
    Call c;
    if (!prclTrg) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    if (const DWORD e = Prepare(c, psoTrg, psoSrc, psoMask, pco, pxlo, pbo, pptlBrush, rop4))
        return Fail<BOOL>(e, FALSE);
    // A target turned inside out covers nothing (blits get well-ordered rectangles).
    const raster::Rect target{prclTrg->left, prclTrg->top, prclTrg->right, prclTrg->bottom};
    // Set only when the raster code reads the source, so a missing source point is an error just
    // in that case.
    if (c.args.src) {
        if (!pptlSrc) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
        c.args.srcOrigin = {pptlSrc->x, pptlSrc->y};
    }
    // Without a mask point the mask is read from its top left corner.
    if (c.args.mask) c.args.maskOrigin = pptlMask ? raster::Point{pptlMask->x, pptlMask->y} : raster::Point{0, 0};
    return Done(*c.target.holder, raster::Blit(c.target.pixels, target, c.args, c.clip));
}

WINPLAT_API BOOL APIENTRY EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                      POINTL* pptlSrc) {
    // 0xCCCC copies the source in both bytes, which is why mask and brush can be null.
    return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr, 0xCCCC);
}

WINPLAT_API BOOL APIENTRY EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                           XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                           RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
    if (!prclDest || !prclSrc || iMode < BLACKONWHITE || iMode > HALFTONE)
        return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    Call c;
    // The mask, when given, picks the source (1) or leaves the destination (0) unless rop4 says otherwise.
    ULONG rop = rop4 & 0xFFFF;
    // With a mask but equal bytes, the second byte becomes 0xAA, which keeps the destination:
    // 0xCCCC turns into 0xAACC. Without this Prepare would see no difference between the bytes and
    // ignore the mask.
    if (psoMask && ((rop >> 8) & 0xFF) == (rop & 0xFF)) rop = (rop & 0xFF) | 0xAA00;
    if (const DWORD e = Prepare(c, psoDest, psoSrc, psoMask, pco, pxlo, pbo, nullptr, rop)) return Fail<BOOL>(e, FALSE);
    // The default differs from EngBitBlt: the mask starts at the source rectangle's corner, so
    // that mask and source line up.
    if (c.args.mask)
        c.args.maskOrigin =
            pptlMask ? raster::Point{pptlMask->x, pptlMask->y} : raster::Point{prclSrc->left, prclSrc->top};
    const raster::Rect dst{prclDest->left, prclDest->top, prclDest->right, prclDest->bottom};
    const raster::Rect src{prclSrc->left, prclSrc->top, prclSrc->right, prclSrc->bottom};
    raster::StretchMode mode = ModeOf(iMode);
    // With no source there is nothing to scale, so a plain blit does the work. The rectangle is
    // ordered first, since a mirrored one would cover nothing in a blit.
    if (!c.args.src) return Done(*c.target.holder, raster::Blit(c.target.pixels, Ordered(*prclDest), c.args, c.clip));
    if (mode == raster::StretchMode::Halftone) {
        // Averaging needs colours: bring the source into the target's format first (indexed targets have no
        // colours to average, and get the nearest pixel).
        if (c.target.pixels.bpp() <= 8) {
            mode = raster::StretchMode::ColorOnColor;
        } else {
            const raster::Surface& s = c.source.pixels;
            raster::Surface copy = raster::Surface::Create(s.width(), s.height(), c.target.pixels.bpp());
            if (!copy.Valid()) return Fail<BOOL>(ERROR_NOT_ENOUGH_MEMORY, FALSE);
            // The copy takes the target's channel layout, because its pixels are stored as already
            // translated target colours.
            copy.redMask = c.target.pixels.redMask;
            copy.greenMask = c.target.pixels.greenMask;
            copy.blueMask = c.target.pixels.blueMask;
            for (int y = 0; y < s.height(); ++y)
                for (int x = 0; x < s.width(); ++x) copy.Set(x, y, c.xlate(s.Get(x, y)));
            raster::BlitArgs args = c.args;
            args.src = &copy;
            // The copy is already in target colours; leaving the translation in place would apply
            // it twice.
            args.xlate = nullptr;
            return Done(*c.target.holder, raster::Stretch(c.target.pixels, dst, src, mode, args, c.clip));
        }
    }
    return Done(*c.target.holder, raster::Stretch(c.target.pixels, dst, src, mode, c.args, c.clip));
}

WINPLAT_API BOOL APIENTRY EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                        XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                        RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
    // The same copy code serves with and without a mask, since EngStretchBltROP adds the
    // keep-destination byte when a mask is given.
    return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode,
                            nullptr, 0xCCCC);
}

WINPLAT_API BOOL APIENTRY EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                                          ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents,
                                          POINTL* pptlDitherOrg, ULONG ulMode) {
    Call c;
    if (!pVertex || !pMesh || !nVertex || ulMode > GRADIENT_FILL_TRIANGLE)
        return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    // 0xAAAA reads neither source nor brush and needs no mask, so Prepare only opens the target
    // and the clip.
    if (const DWORD e = Prepare(c, psoDest, nullptr, nullptr, pco, nullptr, nullptr, nullptr, 0xAAAA))
        return Fail<BOOL>(e, FALSE);
    // Colours are drawn on a 32-bit picture of the extents, then translated onto the target.
    raster::Rect area = c.clip.Box(c.target.pixels.Bounds());
    if (prclExtents) area = raster::Intersect(area, Ordered(*prclExtents));
    // Nothing visible counts as success. It returns before the mesh indexes are checked and leaves
    // iUniq as it was.
    if (area.Empty()) return TRUE;
    raster::Surface colours = raster::Surface::Create(area.Width(), area.Height(), 32);
    raster::Surface cover = raster::Surface::Create(area.Width(), area.Height(), 1);
    if (!colours.Valid() || !cover.Valid()) return Fail<BOOL>(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    // Moves a vertex into the working pictures, whose origin is the corner of the area: with
    // area.left 100, x 130 becomes 30.
    const auto shifted = [&](ULONG i) {
        raster::Vertex v;
        v.x = pVertex[i].x - area.left;
        v.y = pVertex[i].y - area.top;
        v.red = pVertex[i].Red;
        v.green = pVertex[i].Green;
        v.blue = pVertex[i].Blue;
        v.alpha = pVertex[i].Alpha;
        return v;
    };
    // The cover records which pixels the meshes paint, so that the rest of the target is left alone.
    raster::Surface white = raster::Surface::Create(area.Width(), area.Height(), 32);
    for (ULONG m = 0; m < nMesh; ++m) {
        ULONG index[3];
        int n;
        if (ulMode == GRADIENT_FILL_TRIANGLE) {
            const auto* t = static_cast<const GRADIENT_TRIANGLE*>(pMesh) + m;
            index[0] = t->Vertex1;
            index[1] = t->Vertex2;
            index[2] = t->Vertex3;
            n = 3;
        } else {
            const auto* r = static_cast<const GRADIENT_RECT*>(pMesh) + m;
            index[0] = r->UpperLeft;
            index[1] = r->LowerRight;
            n = 2;
        }
        // Indexes are checked before a vertex is read. Drawing so far has gone to the working
        // pictures, so a bad mesh fails the call with the target untouched, even after good ones.
        for (int i = 0; i < n; ++i)
            if (index[i] >= nVertex) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
        // Cleared for each mesh, while cover gathers the pixels of all of them.
        white.Fill(0);
        if (n == 3) {
            raster::GradientTriangle(colours, shifted(index[0]), shifted(index[1]), shifted(index[2]));
            raster::Vertex a = shifted(index[0]), b = shifted(index[1]), d = shifted(index[2]);
            // Paints the same shape in one bright colour, so each pixel it covers is non-zero even
            // where the real gradient is black.
            a.red = a.green = a.blue = b.red = b.green = b.blue = d.red = d.green = d.blue = 0xFF00;
            raster::GradientTriangle(white, a, b, d);
        } else {
            raster::GradientRect(colours, shifted(index[0]), shifted(index[1]), ulMode == GRADIENT_FILL_RECT_V);
            raster::Vertex a = shifted(index[0]), b = shifted(index[1]);
            a.red = a.green = a.blue = b.red = b.green = b.blue = 0xFF00;
            // Both corners have the same colour, so the direction of this gradient does not
            // matter.
            raster::GradientRect(white, a, b, false);
        }
        for (int y = 0; y < area.Height(); ++y)
            for (int x = 0; x < area.Width(); ++x)
                if (white.Get(x, y)) cover.Set(x, y, 1);
    }
    // Colours (0x00RRGGBB here) to the target's pixels.
    raster::Xlate toDevice = raster::Xlate::Function([pxlo, &c](raster::Pixel v) {
        // Swaps red and blue into COLORREF order: 0x00FF8000 becomes 0x000080FF.
        const COLORREF rgb = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
        return pxlo ? XLATEOBJ_iXlate(pxlo, rgb) : c.target.pixels.FromRgb(rgb);
    });
    raster::BlitArgs args;
    args.src = &colours;
    args.srcOrigin = {0, 0};
    args.xlate = &toDevice;
    args.mask = &cover;
    // Copies the colours where the cover is 1; the second code, 0xAA, keeps the target where it is
    // 0.
    args.rop = 0xCC;
    args.backRop = 0xAA;
    // The area was only the box of the clip, so the clip is applied again here to spare the gaps
    // of a complex region.
    return Done(*c.target.holder, raster::Blit(c.target.pixels, area, args, c.clip));
}
