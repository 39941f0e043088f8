// Drawing on a printer DC: a shape or fill in device coordinates becomes the engine objects (a 28.4 path,
// the clip, brushes realized through the core, line attributes, the transform, the mix) and goes to the
// core's hooked entry point; where the core declines, the engine's own service takes the call.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "../engine/draw_engine.h"
#include "display_objects.h"
#include "draw_objects.h"
#include "printer_dc.h"

namespace plat::gdi {
namespace {

// The colours of a pattern's indexes: its table, the DC's palette for DIB_PAL_COLORS, or the DC's text
// and back colours for a one-bit bitmap brush.
std::vector<ULONG> PatternColors(const DcObject& dc, const BrushObject& b) {
    const DibImage& d = *b.pattern;
    std::vector<ULONG> out;
    if (b.monoPattern) return {dc.state.textColor, dc.state.bkColor};
    if (!d.paletteIndexes.empty()) {
        auto pal = dc.state.palette.as<LogPaletteObject>();
        for (WORD i : d.paletteIndexes) {
            const PALETTEENTRY e = pal && i < pal->entries.size() ? pal->entries[i] : PALETTEENTRY{0, 0, 0, 0};
            out.push_back(RGB(e.peRed, e.peGreen, e.peBlue));
        }
        return out;
    }
    for (const RGBQUAD& q : d.colors) out.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
    return out;
}

}  // namespace

// A brush object for the core; false for a null brush (nothing to paint).
bool MakeBrush(const DcObject& dc, const std::shared_ptr<SelectableObject>& object, EngineBrush& out) {
    auto b = std::dynamic_pointer_cast<BrushObject>(object);
    if (!b || b->style == BS_NULL) return false;
    out.target = dc.rec.pso;
    out.realize = dc.core->Get<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush);
    switch (b->style) {
        case BS_HATCHED:
            if (out.SetHatch(b->hatch, b->color, dc.state.bkColor)) return true;
            break;
        case BS_PATTERN:
        case BS_DIBPATTERNPT:
            if (b->pattern &&
                out.SetPattern(BitmapFormatOf(b->pattern->bitCount), b->pattern->width, b->pattern->height,
                               b->pattern->bits.data(), b->pattern->stride, b->uniq)) {
                out.bo.iSolidColor = 0xFFFFFFFFu;
                if (b->pattern->bitCount <= 8)
                    out.xlate.SetTable(PatternColors(dc, *b));
                else if (b->pattern->bitCount == 24)
                    out.xlate.SetDirect(PAL_BGR);
                else
                    out.xlate.SetDirect(PAL_BITFIELDS, b->pattern->masks[0], b->pattern->masks[1],
                                        b->pattern->masks[2]);
                return true;
            }
            break;
        default: break;
    }
    // A solid brush, or a pattern that could not be made: its colour.
    out.bo.iSolidColor = b->color & 0xFFFFFFu;
    out.solid = out.bo.iSolidColor;
    return true;
}

namespace {

// Line attributes of a pen, with the brush its lines are painted with; false for a null pen.
bool MakeLine(const DcObject& dc, const PenObject& pen, const Matrix& toDevice, EngineLine& line, EngineBrush& brush) {
    if (pen.Null()) return false;
    const DWORD style = pen.style & PS_STYLE_MASK;
    const double scale = std::sqrt(std::fabs(toDevice.m11 * toDevice.m22 - toDevice.m12 * toDevice.m21));
    // A pen of CreatePen that comes out at most a pixel wide is cosmetic, as GDI draws it.
    const bool geometric = pen.Geometric() && pen.width * scale > 1.0;
    LINEATTRS& la = line.la;
    la = LINEATTRS{};
    la.eMiterLimit = dc.state.miterLimit;
    if (geometric) {
        la.fl = LA_GEOMETRIC;
        la.elWidth.e = static_cast<FLOATL>(pen.width);
        const DWORD cap = pen.style & PS_ENDCAP_MASK, join = pen.style & PS_JOIN_MASK;
        la.iEndCap = cap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE : cap == PS_ENDCAP_FLAT ? ENDCAP_BUTT : ENDCAP_ROUND;
        la.iJoin = join == PS_JOIN_BEVEL ? JOIN_BEVEL : join == PS_JOIN_MITER ? JOIN_MITER : JOIN_ROUND;
    } else {
        la.fl = style == PS_ALTERNATE ? LA_ALTERNATE : 0;
        la.elWidth.l = 1;
        la.iEndCap = ENDCAP_ROUND;
        la.iJoin = JOIN_ROUND;
    }
    // Dash and gap lengths: of the pen's width for geometric pens, in style steps for cosmetic ones.
    static const std::vector<double> kDash{3, 1}, kDot{1, 1}, kDashDot{3, 1, 1, 1}, kDashDotDot{3, 1, 1, 1, 1, 1};
    const std::vector<double>* pattern = nullptr;
    switch (style) {
        case PS_DASH: pattern = &kDash; break;
        case PS_DOT: pattern = &kDot; break;
        case PS_DASHDOT: pattern = &kDashDot; break;
        case PS_DASHDOTDOT: pattern = &kDashDotDot; break;
        default: break;
    }
    line.style.clear();
    if (style == PS_USERSTYLE) {
        for (DWORD v : pen.userStyle) {
            FLOAT_LONG e;
            if (geometric)
                e.e = static_cast<FLOATL>(v);
            else
                e.l = static_cast<LONG>(v);
            line.style.push_back(e);
        }
    } else if (pattern) {
        for (double v : *pattern) {
            FLOAT_LONG e;
            if (geometric)
                e.e = static_cast<FLOATL>(v * pen.width);
            else
                e.l = static_cast<LONG>(v * 2);
            line.style.push_back(e);
        }
    }
    if (!line.style.empty()) la.fl |= LA_STYLED;
    line.Bind();
    brush.target = dc.rec.pso;
    brush.realize = dc.core->Get<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush);
    if (pen.brushStyle == BS_HATCHED && brush.SetHatch(static_cast<ULONG>(pen.hatch), pen.color, dc.state.bkColor))
        return true;
    brush.bo.iSolidColor = pen.color & 0xFFFFFFu;
    brush.solid = brush.bo.iSolidColor;
    return true;
}

MIX MixOf(const DcState& s) {
    const ULONG fore = static_cast<ULONG>(s.rop2);
    const ULONG back = s.bkMode == TRANSPARENT ? static_cast<ULONG>(R2_NOP) : fore;
    return fore | (back << 8);
}

// Ready to draw: a page is open and the surface is the record's.
bool Drawable(const DcObject& dc) {
    if (!dc.pageOpen || !dc.rec.pso || !dc.rec.surface) {
        SetLastError(ERROR_INVALID_PRINTER_STATE);
        return false;
    }
    return true;
}

RECTL SurfaceRect(const DcObject& dc) { return RECTL{0, 0, dc.rec.surface->size.cx, dc.rec.surface->size.cy}; }

}  // namespace

bool DcObject::DrawShape(const DevicePath& shape, bool fill, bool stroke) {
    if (!Drawable(*this)) return false;
    EnginePath path;
    FillEnginePath(shape, path);
    if (path.points.empty()) return true;
    EngineClip clip;
    if (!MakeClip(clip, state.clip.get(), SurfaceRect(*this))) return true;  // nothing of the page is visible
    CLIPOBJ* pco = &clip.co;

    EngineBrush fillBrush;
    fill = fill && MakeBrush(*this, state.brush.object(), fillBrush);
    EngineBrush penBrush;
    EngineLine line;
    const Matrix toDevice = WorldToDevice(state);
    auto pen = state.pen.as<PenObject>();
    stroke = stroke && pen && MakeLine(*this, *pen, toDevice, line, penBrush);
    if (!fill && !stroke) return true;

    EngineXform xform;
    xform.m = toDevice;
    xform.m.dx = xform.m.dy = 0;  // widths and dashes only
    const MIX mix = MixOf(state);
    const FLONG fillMode = state.polyFillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
    POINTL brushOrg{state.brushOrg.x, state.brushOrg.y};
    SURFOBJ* pso = rec.pso;
    const FLONG hooks = rec.surface->hooks;
    SetLastError(ERROR_SUCCESS);

    if (fill && stroke) {
        if (hooks & HOOK_STROKEANDFILLPATH) {
            auto f = core->Get<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath);
            if (f && f(pso, &path.po, pco, &xform.xo, &penBrush.bo, &line.la, &fillBrush.bo, &brushOrg, mix, fillMode))
                return true;
        }
        return EngStrokeAndFillPath(pso, &path.po, pco, &xform.xo, &penBrush.bo, &line.la, &fillBrush.bo, &brushOrg,
                                    mix, fillMode) != FALSE;
    }
    if (fill) {
        if (hooks & HOOK_FILLPATH) {
            auto f = core->Get<PFN_DrvFillPath>(INDEX_DrvFillPath);
            if (f && f(pso, &path.po, pco, &fillBrush.bo, &brushOrg, mix, fillMode)) return true;
        }
        return EngFillPath(pso, &path.po, pco, &fillBrush.bo, &brushOrg, mix, fillMode) != FALSE;
    }
    // A single cosmetic solid segment is a line for DrvLineTo.
    const bool segment = path.points.size() == 2 && path.types[0] == kPtMoveTo && path.types[1] == kPtLineTo &&
                         !(line.la.fl & (LA_GEOMETRIC | LA_STYLED)) && penBrush.bo.iSolidColor != 0xFFFFFFFFu;
    if (segment) {
        const LONG x1 = path.points[0].x >> 4, y1 = path.points[0].y >> 4;
        const LONG x2 = path.points[1].x >> 4, y2 = path.points[1].y >> 4;
        RECTL bounds{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1};
        if (hooks & HOOK_LINETO) {
            auto f = core->Get<PFN_DrvLineTo>(INDEX_DrvLineTo);
            if (f && f(pso, pco, &penBrush.bo, x1, y1, x2, y2, &bounds, mix)) return true;
        }
    }
    if (hooks & HOOK_STROKEPATH) {
        auto f = core->Get<PFN_DrvStrokePath>(INDEX_DrvStrokePath);
        PATHOBJ_vEnumStart(&path.po);
        if (f && f(pso, &path.po, pco, &xform.xo, &penBrush.bo, &brushOrg, &line.la, mix)) return true;
    }
    return EngStrokePath(pso, &path.po, pco, &xform.xo, &penBrush.bo, &brushOrg, &line.la, mix) != FALSE;
}

bool DcObject::PaintArea(const Region& area, const std::shared_ptr<SelectableObject>& brushObject, int rop2) {
    if (!Drawable(*this)) return false;
    const Region visible = Region::Combine(area, Region::FromRect(SurfaceRect(*this)), RGN_AND);
    EngineClip clip;
    if (!MakeAreaClip(clip, visible)) return true;
    EngineBrush brush;
    // Mixes that read no brush paint even with a null brush.
    const bool needsBrush = rop2 != R2_BLACK && rop2 != R2_WHITE && rop2 != R2_NOT && rop2 != R2_NOP;
    if (!MakeBrush(*this, brushObject ? brushObject : state.brush.object(), brush)) {
        if (needsBrush) return true;
        brush.bo.iSolidColor = 0;
    }
    POINTL brushOrg{state.brushOrg.x, state.brushOrg.y};
    const MIX mix = static_cast<MIX>(rop2) | (static_cast<MIX>(rop2) << 8);
    SetLastError(ERROR_SUCCESS);
    if (rec.surface->hooks & HOOK_PAINT) {
        auto f = core->Get<PFN_DrvPaint>(INDEX_DrvPaint);
        if (f && f(rec.pso, &clip.co, &brush.bo, &brushOrg, mix)) return true;
    }
    return EngPaint(rec.pso, &clip.co, &brush.bo, &brushOrg, mix) != FALSE;
}

}  // namespace plat::gdi
