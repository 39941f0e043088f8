// The engine's own path and area drawing on bitmap surfaces (EngStrokePath, EngFillPath,
// EngStrokeAndFillPath, EngLineTo, EngPaint), through the pixel library.
#include <cmath>
#include <vector>

#include "../raster/raster.h"
#include "draw_engine.h"

using namespace plat::gdi;
namespace raster = plat::raster;

namespace {

// Draws paths, lines and clip areas on bitmap surfaces by turning engine objects into their pixel
// library counterparts and filling spans. An entry point first opens the surface, then converts
// the brush, which needs the target's pixel format, and then reads the path's figures if it has
// one. These steps are chained so that the first failure sets the last error and ends the call
// before any pixel changes. The geometry then becomes spans limited to the surface, and FillSpans
// paints them with the brush, the raster operation and the clip.
template <class R>
R Fail(DWORD code, R value) {
    SetLastError(code);
    return value;
}

// What a drawing call writes to: px views the surface's own memory, so painting it changes the
// surface directly. The clip keeps its default state unless Open finds a clip that is not trivial.
struct Target {
    raster::Surface px;
    raster::Clip clip;
};

// The surface's pixels and the clip's rectangles; false (with the error) when there is nothing to draw on.
bool Open(SURFOBJ* pso, CLIPOBJ* pco, Target& t) {
    auto s = SurfaceOf(pso);
    if (!s) return Fail(ERROR_INVALID_PARAMETER, false);
    if (!s->scan0) return Fail(ERROR_NOT_SUPPORTED, false);
    t.px = raster::Surface::View(s->scan0, s->size.cx, s->size.cy, static_cast<int>(s->bitsPerPixel), s->delta);
    if (!t.px.Valid()) return Fail(ERROR_NOT_SUPPORTED, false);
    // With no clip or a trivial one, only the surface's bounds limit the drawing.
    if (pco && pco->iDComplexity != DC_TRIVIAL) {
        std::vector<raster::Rect> rects;
        EngineClip* c = EngineClip::Of(pco);
        if (c && !c->rects().empty()) {
            for (const RECTL& r : c->rects()) rects.push_back({r.left, r.top, r.right, r.bottom});
        } else {
            // A clip without a rectangle list still confines the drawing to its bounds.
            rects.push_back({pco->rclBounds.left, pco->rclBounds.top, pco->rclBounds.right, pco->rclBounds.bottom});
        }
        t.clip = raster::Clip(rects);
    }
    return true;
}

// The brush as the pixel library paints it: its solid colour, its hatch or its pattern's colours.
bool BrushFor(const Target& t, BRUSHOBJ* pbo, MIX mix, raster::Brush& out) {
    if (!pbo) return Fail(ERROR_INVALID_PARAMETER, false);
    EngineBrush* b = EngineBrush::Of(pbo);
    // A brush that has no engine record can only be painted by its iSolidColor, even when that is
    // all ones, which the mask turns into white.
    if (pbo->iSolidColor != 0xFFFFFFFFu || !b) {
        out = raster::SolidBrush(t.px.FromRgb(pbo->iSolidColor & 0xFFFFFFu));
        return true;
    }
    // The background mix is the second byte: 0x0B0D draws with 13 and leaves the gaps alone, as
    // 0x0B is 11.
    const bool transparent = ((mix >> 8) & 0xFF) == 11;  // R2_NOP behind the lines
    // Has to come before the pattern test, because a hatch brush also carries its rows as a
    // pattern. Painting it that way would fill the gaps and lose the transparent background.
    if (b->hatch <= 5) {
        out = raster::HatchBrush(static_cast<int>(b->hatch), t.px.FromRgb(b->hatchFore), t.px.FromRgb(b->hatchBack),
                                 transparent);
        return true;
    }
    if (!b->pattern) return Fail(ERROR_INVALID_PARAMETER, false);
    auto ps = SurfaceOf(b->pattern);
    if (!ps || !ps->scan0) return Fail(ERROR_INVALID_PARAMETER, false);
    const raster::Surface src =
        raster::Surface::View(ps->scan0, ps->size.cx, ps->size.cy, static_cast<int>(ps->bitsPerPixel), ps->delta);
    out = raster::Brush();
    out.kind = raster::Brush::Kind::Pattern;
    // The pattern is rebuilt in the target's pixel depth. Each source pixel goes through the
    // brush's translation to RGB and from there to the target's own pixel value.
    out.pattern = raster::Surface::Create(src.width(), src.height(), t.px.bpp());
    if (!out.pattern.Valid()) return Fail(ERROR_NOT_ENOUGH_MEMORY, false);
    // The values stored below come from the target's FromRgb, so the pattern needs the same
    // palette for them to mean the same colours.
    out.pattern.palette = t.px.palette;
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) out.pattern.Set(x, y, t.px.FromRgb(b->xlate.Xlate(src.Get(x, y))));
    return true;
}

// The path's figures with Béziers flattened.
bool Figures(PATHOBJ* ppo, std::vector<raster::Figure>& out) {
    EnginePath* p = EnginePath::Of(ppo);
    if (!p) return Fail(ERROR_INVALID_PARAMETER, false);
    for (size_t i = 0; i < p->points.size(); ++i) {
        const BYTE kind = p->types[i] & ~kPtClose;
        const raster::PointFix pt{p->points[i].x, p->points[i].y};
        // The first point opens a figure whatever its kind, so the branches below can rely on
        // out.back().
        if (kind == kPtMoveTo || out.empty()) {
            out.push_back({{pt}, false});
        } else if (kind == kPtBezierTo && i + 2 < p->points.size()) {
            // A curve uses three points: two controls and an end. If fewer remain, the point is
            // taken as the end of a line.
            const raster::PointFix c2{p->points[i + 1].x, p->points[i + 1].y},
                e{p->points[i + 2].x, p->points[i + 2].y};
            raster::FlattenBezier(out.back().points.back(), pt, c2, e, out.back().points);
            // Moves to the curve's end point, so that the close flag is read there. For a move at
            // 0 and a curve at 1 to 3, i goes from 1 to 3 and types[3] decides.
            i += 2;
        } else {
            out.back().points.push_back(pt);
        }
        if (p->types[i] & kPtClose) out.back().closed = true;
    }
    return true;
}

// The foreground operation is the low byte of the mix. Values outside 1 to 16 become 13,
// R2_COPYPEN, so a mix of 0 paints the brush plainly.
uint8_t RopOf(MIX mix) {
    const int r2 = static_cast<int>(mix & 0xFF);
    return raster::Rop3FromRop2(r2 >= 1 && r2 <= 16 ? r2 : 13);
}

// All figures are scanned together, so that one inside another can cut a hole according to the
// fill mode. A mode other than FP_WINDINGMODE counts as alternate.
void Fill(Target& t, const std::vector<raster::Figure>& figures, FLONG mode, const raster::Brush& brush, MIX mix) {
    std::vector<raster::PointFix> pts;
    std::vector<int> counts;
    for (const auto& f : figures) {
        // A lone point encloses nothing; skipping it before both lists grow keeps counts in step
        // with pts.
        if (f.points.size() < 2) continue;
        pts.insert(pts.end(), f.points.begin(), f.points.end());
        counts.push_back(static_cast<int>(f.points.size()));
    }
    const auto spans = raster::ScanPolygons(
        pts, counts, mode == FP_WINDINGMODE ? raster::FillMode::Winding : raster::FillMode::Alternate, t.px.Bounds());
    raster::FillSpans(t.px, spans, brush, RopOf(mix), t.clip);
}

// Reduces the transform to one factor, the square root of the area scale, which rotation does not
// change. Scales of 2 and 8 give 4; without a transform the factor is 1.
double ScaleOf(XFORMOBJ* pxo) {
    EngineXform* x = EngineXform::Of(pxo);
    if (!x) return 1.0;
    return std::sqrt(std::fabs(x->m.m11 * x->m.m22 - x->m.m12 * x->m.m21));
}

// The figures are used as device coordinates and are not transformed here; pxo only scales the
// width and dashes of geometric lines. Those read the float member of the line attributes, while
// cosmetic lines read the integer one.
bool Stroke(Target& t, const std::vector<raster::Figure>& figures, XFORMOBJ* pxo, const LINEATTRS* la,
            const raster::Brush& brush, MIX mix) {
    if (!la) return Fail(ERROR_INVALID_PARAMETER, false);
    std::vector<raster::Span> spans;
    if (la->fl & LA_GEOMETRIC) {
        const double scale = ScaleOf(pxo);
        raster::StrokeStyle style;
        // At least one pixel wide, so that thin lines do not vanish: a width of 0.2 at scale 2
        // gives 0.4 and is drawn as 1.
        style.width = std::max(1.0, double(la->elWidth.e) * scale);
        style.cap = la->iEndCap == ENDCAP_SQUARE ? raster::Cap::Square
                    : la->iEndCap == ENDCAP_BUTT ? raster::Cap::Flat
                                                 : raster::Cap::Round;
        style.join = la->iJoin == JOIN_BEVEL   ? raster::Join::Bevel
                     : la->iJoin == JOIN_MITER ? raster::Join::Miter
                                               : raster::Join::Round;
        // A limit below 1 cannot hold for a miter, so 10 is used in its place.
        style.miterLimit = la->eMiterLimit >= 1 ? la->eMiterLimit : 10;
        // A null pstyle leaves dashes empty, and at most 64 entries are read.
        for (ULONG i = 0; la->pstyle && i < la->cstyle && i < 64; ++i)
            style.dashes.push_back(std::max(0.0, double(la->pstyle[i].e) * scale));
        std::vector<raster::PointFix> pts;
        std::vector<int> counts;
        raster::StrokeToPolygons(figures, style, pts, counts);
        // The outline polygons of a stroke may overlap, and winding keeps the overlaps filled
        // where alternate would punch holes.
        spans = raster::ScanPolygons(pts, counts, raster::FillMode::Winding, t.px.Bounds());
    } else {
        raster::LineStyle style;
        // Each dash or gap advances by at least one unit, so a zero entry still makes progress.
        for (ULONG i = 0; la->pstyle && i < la->cstyle && i < 64; ++i)
            style.dashes.push_back(std::max<LONG>(1, la->pstyle[i].l));
        for (const auto& f : figures) raster::ScanCosmeticLine(f.points, f.closed, style, t.px.Bounds(), spans);
    }
    raster::FillSpans(t.px, spans, brush, RopOf(mix), t.clip);
    return true;
}

}  // namespace

WINPLAT_API BOOL APIENTRY EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX mix,
                                      FLONG flOptions) {
    Target t;
    raster::Brush brush;
    std::vector<raster::Figure> figures;
    if (!Open(pso, pco, t) || !BrushFor(t, pbo, mix, brush) || !Figures(ppo, figures)) return FALSE;
    Fill(t, figures, flOptions, brush, mix);
    return TRUE;
}

WINPLAT_API BOOL APIENTRY EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL*,
                                        LINEATTRS* plineattrs, MIX mix) {
    Target t;
    raster::Brush brush;
    std::vector<raster::Figure> figures;
    if (!Open(pso, pco, t) || !BrushFor(t, pbo, mix, brush) || !Figures(ppo, figures)) return FALSE;
    return Stroke(t, figures, pxo, plineattrs, brush, mix) ? TRUE : FALSE;
}

WINPLAT_API BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                               BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL*,
                                               MIX mixFill, FLONG flOptions) {
    Target t;
    raster::Brush fill, pen;
    std::vector<raster::Figure> figures;
    // Both brushes are converted before the fill starts, so an unusable pen brush leaves the
    // surface untouched.
    if (!Open(pso, pco, t) || !BrushFor(t, pboFill, mixFill, fill) || !BrushFor(t, pboStroke, mixFill, pen) ||
        !Figures(ppo, figures))
        return FALSE;
    // The fill goes first so that the stroke lies on top of its edge.
    Fill(t, figures, flOptions, fill, mixFill);
    return Stroke(t, figures, pxo, plineattrs, pen, mixFill) ? TRUE : FALSE;
}

WINPLAT_API BOOL APIENTRY EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                                    RECTL*, MIX mix) {
    Target t;
    raster::Brush brush;
    if (!Open(pso, pco, t) || !BrushFor(t, pbo, mix, brush)) return FALSE;
    // Whole pixels become 28.4 fixed point, as the scan routine expects: x = 3 is passed as 48.
    const std::vector<raster::PointFix> pts{{x1 * 16, y1 * 16}, {x2 * 16, y2 * 16}};
    raster::LineStyle style;
    std::vector<raster::Span> spans;
    raster::ScanCosmeticLine(pts, false, style, t.px.Bounds(), spans);
    raster::FillSpans(t.px, spans, brush, RopOf(mix), t.clip);
    return TRUE;
}

WINPLAT_API BOOL APIENTRY EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX mix) {
    Target t;
    raster::Brush brush;
    // The clip is required here because it is the area to paint. Open gets none, since the clip's
    // rectangles become the spans below. Only a null clip needs an error set; the helpers have set
    // their own.
    if (!pco || !Open(pso, nullptr, t) || !BrushFor(t, pbo, mix, brush))
        return pco ? FALSE : Fail(ERROR_INVALID_PARAMETER, FALSE);
    std::vector<RECTL> rects;
    EngineClip* c = EngineClip::Of(pco);
    if (c && !c->rects().empty())
        rects = c->rects();
    else
        rects.push_back(pco->rclBounds);
    std::vector<raster::Span> spans;
    const raster::Rect bounds = t.px.Bounds();
    for (const RECTL& r : rects) {
        // These spans do not come from a scan routine that limits them, so each rectangle is cut
        // to the surface here.
        const raster::Rect cut = raster::Intersect(raster::Rect{r.left, r.top, r.right, r.bottom}, bounds);
        for (int y = cut.top; y < cut.bottom; ++y) spans.push_back({y, cut.left, cut.right});
    }
    // An empty clip is enough, as the spans already cover just the clip's area.
    raster::FillSpans(t.px, spans, brush, RopOf(mix), raster::Clip());
    return TRUE;
}
