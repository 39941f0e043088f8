// Lines, curves, shapes, fills and paths on any DC: each call becomes a path in device coordinates
// (curves as Béziers, as GDI builds them) that goes into the path being recorded or to the DC kind's
// DrawShape; rectangle fills go to PaintArea.
#include <algorithm>
#include <cmath>
#include <vector>

#include "dc_state.h"
#include "printer_bitmaps.h"
#include "screen_dc.h"
#include "draw_objects.h"

using namespace plat::gdi;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Control-point distance of a quarter circle of radius 1.
constexpr double kQuarter = 0.55228474983079339840;

// Points of one call, mapped to the device as they come.
struct Builder {
    // Must be set before the first point is added, because each point is mapped on entry and is
    // not revisited. It stays the identity when the caller already works in device coordinates.
    Matrix m;
    DevicePath path;
    DPoint D(double x, double y) const { return m.Apply({x, y}); }
    void MoveTo(double x, double y) { path.MoveTo(D(x, y)); }
    void LineTo(double x, double y) { path.LineTo(D(x, y)); }
    void BezierTo(double x1, double y1, double x2, double y2, double x3, double y3) {
        path.BezierTo(D(x1, y1), D(x2, y2), D(x3, y3));
    }
    void Close() { path.Close(); }
};

// Appends src to the recorded path; a call that goes on from the current position (continues) joins
// the open figure instead of starting one.
void Append(DevicePath& dst, const DevicePath& src, bool continues) {
    // Skipping the leading MoveTo makes src go on from the last recorded point. After a closed
    // figure, or in an empty path, the MoveTo is kept, because a line needs a start point of its
    // own.
    size_t from = 0;
    if (continues && !dst.types.empty() && !(dst.types.back() & kPtClose) && !src.types.empty() &&
        src.types[0] == kPtMoveTo)
        from = 1;
    for (size_t i = from; i < src.points.size(); ++i) {
        dst.points.push_back(src.points[i]);
        dst.types.push_back(src.types[i]);
    }
}

// Finishes a call: into the open path, or drawn (closed shapes are filled too).
BOOL Emit(DcBase& dc, const DevicePath& path, bool closedShape, bool continues) {
    // While a path is open nothing is drawn, so recording works even on a DC kind whose DrawShape
    // would fail.
    if (dc.pathState == DcBase::PathState::Open) {
        Append(dc.path, path, continues);
        return TRUE;
    }
    if (path.empty()) return TRUE;
    return dc.DrawShape(path, closedShape, true) ? TRUE : FALSE;
}

// Looks up the DC and runs f under SelectionMutex, giving FALSE for a bad handle. The lock is not
// recursive: f must not call another entry point of this kind, which is why PaintRgn lets go of it
// before it calls FillRgn.
template <class F>
BOOL WithDc(HDC hdc, F f) {
    auto dc = DcOf(hdc);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lock(SelectionMutex());
    return f(*dc);
}

// The box of a shape. In the compatible mode GDI maps the box first and leaves out its right and bottom
// edges (one device pixel); the shape is then built on the device. In the advanced mode it is built in
// world space and mapped point by point.
struct Box {
    double l, t, r, b;
};
// Returns the box with ordered edges and sets out.m to the map that its coordinates still need.
// Callers must therefore call it before they add points to the builder.
Box ShapeBox(DcBase& dc, int left, int top, int right, int bottom, Builder& out) {
    const Matrix m = WorldToDevice(dc.state);
    if (dc.state.graphicsMode == GM_ADVANCED) {
        out.m = m;
        return {double(std::min(left, right)), double(std::min(top, bottom)), double(std::max(left, right)),
                double(std::max(top, bottom))};
    }
    const DPoint a = m.Apply({double(left), double(top)}), c = m.Apply({double(right), double(bottom)});
    Box b{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
    // A box mapped to 0..10 becomes 0..9. One narrower than a pixel is left alone, since taking 1
    // away would turn it inside out.
    if (b.r - b.l >= 1) b.r -= 1;
    if (b.b - b.t >= 1) b.b -= 1;
    // The box is already on the device, so the builder must not map it a second time.
    out.m = Matrix();
    return b;
}

// Four Béziers, one for each quarter, with the control points kQuarter of a radius away from the
// points where the curve touches the box. A box of 0..100 by 0..100 gives radii of 50 and control
// distances of about 27.6.
void EllipseFigure(Builder& p, const Box& b) {
    const double cx = (b.l + b.r) / 2, cy = (b.t + b.b) / 2, rx = (b.r - b.l) / 2, ry = (b.b - b.t) / 2;
    const double kx = rx * kQuarter, ky = ry * kQuarter;
    // From the rightmost point anticlockwise on the screen, as GDI does.
    p.MoveTo(b.r, cy);
    p.BezierTo(b.r, cy - ky, cx + kx, b.t, cx, b.t);
    p.BezierTo(cx - kx, b.t, b.l, cy - ky, b.l, cy);
    p.BezierTo(b.l, cy + ky, cx - kx, b.b, cx, b.b);
    p.BezierTo(cx + kx, b.b, b.r, cy + ky, b.r, cy);
    p.Close();
}

// The elliptic arc of the box from angle a0 through the sweep (radians, anticlockwise on the screen
// when positive), as Béziers of at most a quarter turn each; the first point is lined or moved to.
void ArcCurves(Builder& p, const Box& b, double a0, double sweep, bool moveFirst) {
    const double cx = (b.l + b.r) / 2, cy = (b.t + b.b) / 2, rx = (b.r - b.l) / 2, ry = (b.b - b.t) / 2;
    // Device y grows downwards, so the sine is subtracted to make positive angles run
    // anticlockwise on the screen.
    auto at = [&](double a) { return DPoint{cx + rx * std::cos(a), cy - ry * std::sin(a)}; };
    const DPoint start = at(a0);
    if (moveFirst)
        p.MoveTo(start.x, start.y);
    else
        p.LineTo(start.x, start.y);
    // The small deduction absorbs rounding: a full turn divided by a quarter turn may come out a
    // hair above 4, and ceil would then make 5 segments. The lower bound of 1 keeps the division
    // below valid for a zero sweep.
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
    // The usual Bézier length for an arc of this step; for a quarter turn 4/3·tan(π/8) is about
    // 0.5523, the same as kQuarter. A negative step makes k negative, so the control points also
    // turn the right way for clockwise arcs.
    const double step = sweep / n, k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < n; ++i) {
        const double s = a0 + i * step, e = s + step;
        const DPoint ps = at(s), pe = at(e);
        // d/da of (cx + rx cos a, cy - ry sin a).
        const DPoint ds{-rx * std::sin(s), -ry * std::cos(s)}, de{-rx * std::sin(e), -ry * std::cos(e)};
        p.BezierTo(ps.x + k * ds.x, ps.y + k * ds.y, pe.x - k * de.x, pe.y - k * de.y, pe.x, pe.y);
    }
}

// Angle of a radial point on the box's ellipse, and the sweep from start to end in the DC's direction.
void ArcAngles(const Box& b, DPoint start, DPoint end, int direction, double& a0, double& sweep) {
    const double cx = (b.l + b.r) / 2, cy = (b.t + b.b) / 2;
    // The floor keeps a flat box from dividing by zero.
    const double rx = std::max((b.r - b.l) / 2, 1e-9), ry = std::max((b.b - b.t) / 2, 1e-9);
    // Dividing by the radii turns the ellipse into a unit circle first, so a radial point gives
    // the curve's parameter and not its plain geometric angle. The points may lie anywhere on
    // their ray; only the direction counts.
    a0 = std::atan2(-(start.y - cy) / ry, (start.x - cx) / rx);
    double a1 = std::atan2(-(end.y - cy) / ry, (end.x - cx) / rx);
    // The end is moved by whole turns until it lies strictly past the start in the drawing
    // direction. From 0 to π/2 the sweep is π/2 anticlockwise and -3π/2 clockwise; equal angles
    // give a full ellipse, not an empty arc.
    if (direction == AD_COUNTERCLOCKWISE) {
        while (a1 <= a0) a1 += 2 * kPi;
    } else {
        while (a1 >= a0) a1 -= 2 * kPi;
    }
    sweep = a1 - a0;
}

enum class ArcKind { Arc, ArcTo, Pie, Chord };

// Shared body of the four arc calls. They differ in how the curve is entered (a move, or a line
// from the current position or the centre), in whether the figure is closed and filled, and in
// whether the current position moves.
BOOL ArcShape(HDC hdc, ArcKind kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return WithDc(hdc, [&](DcBase& dc) -> BOOL {
        Builder p;
        const Box box = ShapeBox(dc, l, t, r, b, p);
        // The radial points in the box's space.
        Matrix toBox;
        // The radial points must be in the same space as the box: world space in the advanced
        // mode, device space otherwise.
        if (dc.state.graphicsMode == GM_ADVANCED) {
            toBox = Matrix();
        } else {
            toBox = WorldToDevice(dc.state);
        }
        const DPoint s = toBox.Apply({double(xs), double(ys)}), e = toBox.Apply({double(xe), double(ye)});
        double a0, sweep;
        ArcAngles(box, s, e, dc.state.arcDirection, a0, sweep);
        const double cx = (box.l + box.r) / 2, cy = (box.t + box.b) / 2;
        const bool continues = kind == ArcKind::ArcTo;
        if (continues) {
            // This point is already mapped, so it goes straight to the path; the builder's own
            // MoveTo would apply p.m again in the advanced mode.
            const DPoint from =
                WorldToDevice(dc.state).Apply({double(dc.state.position.x), double(dc.state.position.y)});
            p.path.MoveTo(from);
        }
        // The centre comes first, so that ArcCurves lines from it to the arc's start and Close
        // adds the second radius.
        if (kind == ArcKind::Pie) p.MoveTo(cx, cy);
        ArcCurves(p, box, a0, sweep, kind == ArcKind::Arc || kind == ArcKind::Chord);
        if (kind == ArcKind::Pie || kind == ArcKind::Chord) p.Close();
        if (continues) {
            // The current position becomes the arc's end, in logical units.
            Matrix inv;
            // The path holds device points, so the end is mapped back. If the map has no inverse,
            // the current position stays where it was.
            const DPoint end = p.path.points.back();
            if (WorldToDevice(dc.state).Invert(inv)) {
                const DPoint lp = inv.Apply(end);
                dc.state.position = POINT{static_cast<LONG>(std::lround(lp.x)), static_cast<LONG>(std::lround(lp.y))};
            }
        }
        return Emit(dc, p.path, kind == ArcKind::Pie || kind == ArcKind::Chord, continues);
    });
}

bool CheckPoints(const POINT* pts, int count, int minimum) { return pts && count >= minimum; }

// Polylines, polygons and Béziers from a point list; `to` calls go on from the current position.
enum class PolyKind { Line, LineTo, Gon, Bezier, BezierTo };

// Trusts its callers to have checked pts and count: at least one point, and for curves a count
// that fills whole triples, since the loop reads pts[i + 2].
BOOL PolyShape(HDC hdc, PolyKind kind, const POINT* pts, int count) {
    return WithDc(hdc, [&](DcBase& dc) -> BOOL {
        Builder p;
        p.m = WorldToDevice(dc.state);
        const bool to = kind == PolyKind::LineTo || kind == PolyKind::BezierTo;
        // The To kinds use every point as a target, while the others spend pts[0] on the start. So
        // PolyBezier with 7 points and PolyBezierTo with 6 both give two curves.
        size_t i = 0;
        if (to) {
            p.MoveTo(dc.state.position.x, dc.state.position.y);
        } else {
            p.MoveTo(pts[0].x, pts[0].y);
            i = 1;
        }
        const bool curves = kind == PolyKind::Bezier || kind == PolyKind::BezierTo;
        for (; i < static_cast<size_t>(count); i += curves ? 3 : 1) {
            if (curves)
                p.BezierTo(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x, pts[i + 2].y);
            else
                p.LineTo(pts[i].x, pts[i].y);
        }
        if (kind == PolyKind::Gon) p.Close();
        // Kept in logical units as the caller gave it, and set before Emit, so it moves even when
        // the drawing fails.
        if (to) dc.state.position = pts[count - 1];
        return Emit(dc, p.path, kind == PolyKind::Gon, to);
    });
}

// Several figures at once (PolyPolygon, PolyPolyline); counts are checked against the points' total.
BOOL PolyPolyShape(HDC hdc, const POINT* pts, const DWORD* counts, DWORD figures, bool closed) {
    if (!pts || !counts || figures == 0) return Invalid(FALSE);
    // Summed in 64 bits, so large counts cannot wrap round and pass the limit below.
    unsigned long long total = 0;
    for (DWORD i = 0; i < figures; ++i) {
        if (counts[i] < 2) return Invalid(FALSE);
        total += counts[i];
    }
    if (total > 0x7FFFFFFF) return Invalid(FALSE);
    return WithDc(hdc, [&](DcBase& dc) -> BOOL {
        Builder p;
        p.m = WorldToDevice(dc.state);
        // Index of the current figure's first point in the shared list: with counts 3 and 4 the
        // second figure starts at pts[3] and ends at pts[6].
        size_t at = 0;
        for (DWORD f = 0; f < figures; ++f) {
            p.MoveTo(pts[at].x, pts[at].y);
            for (DWORD i = 1; i < counts[f]; ++i) p.LineTo(pts[at + i].x, pts[at + i].y);
            if (closed) p.Close();
            at += counts[f];
        }
        return Emit(dc, p.path, closed, false);
    });
}

// The ROP3 of a raster operation that reads no source, as the binary mix that does the same; 0 for one
// that reads the source.
int MixOfRop3(DWORD rop) {
    // The order matters: the R2 codes run from 1 to 16, and an entry's index plus one is its code.
    // PATCOPY carries 0xF0, found at index 12, and gives 13, which is R2_COPYPEN.
    static constexpr BYTE kRop3[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                       0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
    // Only bits 16 to 23 select the operation; the cast drops any flags in the top byte.
    const BYTE rop3 = static_cast<BYTE>(rop >> 16);
    for (int i = 0; i < 16; ++i)
        if (kRop3[i] == rop3) return i + 1;
    return 0;
}

// A logical rectangle as the device area it covers, cut to the clip and the surface.
Region DeviceArea(DcBase& dc, LONG l, LONG t, LONG r, LONG b) {
    const Matrix m = WorldToDevice(dc.state);
    Region area;
    // With no rotation or shear two corners describe the result; otherwise all four are mapped and
    // the area is their quadrilateral.
    if (m.m12 == 0 && m.m21 == 0) {
        const DPoint a = m.Apply({double(l), double(t)}), c = m.Apply({double(r), double(b)});
        auto round = [](double v) {
            return static_cast<LONG>(std::lround(std::clamp(v, -double(kRegionLimit), double(kRegionLimit))));
        };
        area = Region::FromRect(RECTL{round(a.x), round(a.y), round(c.x), round(c.y)});
    } else {
        area = Region::FromPolygons({{m.Apply({double(l), double(t)}), m.Apply({double(r), double(t)}),
                                      m.Apply({double(r), double(b)}), m.Apply({double(l), double(b)})}},
                                    ALTERNATE);
    }
    const DeviceGeometry g = dc.Geometry();
    // The surface cut applies even without a clip. An empty result is normal for a rectangle that
    // is off the surface, and callers treat it as success with nothing to paint.
    area = Region::Combine(area, Region::FromRect(RECTL{0, 0, g.width, g.height}), RGN_AND);
    if (dc.state.clip) area = Region::Combine(area, *dc.state.clip, RGN_AND);
    return area;
}

std::shared_ptr<SelectableObject> BrushOf(HBRUSH h) {
    auto b = GetAs<BrushObject>(h);
    if (!b) SetLastError(ERROR_INVALID_HANDLE);
    return b;
}

}  // namespace

// Fallback for a DC kind without drawing of its own; Emit and DrawPath pass the failure on as
// FALSE.
bool plat::gdi::DcBase::DrawShape(const DevicePath&, bool, bool) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
}

bool plat::gdi::DcBase::PaintArea(const Region&, const std::shared_ptr<SelectableObject>&, int) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
}

// A screen DC has its own implementation and is handed over before anything else; the path code
// here serves the other kinds. The shape and fill calls that have a Screen counterpart do the
// same.
WINPLAT_API BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    if (plat::gdi::ScreenDcOf(hdc)) return plat::gdi::ScreenLineTo(hdc, x, y);
    const POINT pt{x, y};
    return PolyShape(hdc, PolyKind::LineTo, &pt, 1);
}

WINPLAT_API BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt) {
    if (plat::gdi::ScreenDcOf(hdc)) return plat::gdi::ScreenPolyline(hdc, apt, cpt);
    if (!CheckPoints(apt, cpt, 2)) return Invalid(FALSE);
    return PolyShape(hdc, PolyKind::Line, apt, cpt);
}

WINPLAT_API BOOL WINAPI PolylineTo(HDC hdc, const POINT* apt, DWORD cpt) {
    // The upper limit keeps the cast to int below from turning negative.
    if (!apt || cpt == 0 || cpt > 0x7FFFFFFF) return Invalid(FALSE);
    return PolyShape(hdc, PolyKind::LineTo, apt, static_cast<int>(cpt));
}

WINPLAT_API BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) {
    if (plat::gdi::ScreenDcOf(hdc)) return plat::gdi::ScreenPolygon(hdc, apt, cpt);
    if (!CheckPoints(apt, cpt, 2)) return Invalid(FALSE);
    return PolyShape(hdc, PolyKind::Gon, apt, cpt);
}

WINPLAT_API BOOL WINAPI PolyBezier(HDC hdc, const POINT* apt, DWORD cpt) {
    // One start point plus three for each curve, so 4, 7 and 10 are valid counts while 5 and 6 are
    // not.
    if (!apt || cpt < 4 || cpt % 3 != 1 || cpt > 0x7FFFFFFF) return Invalid(FALSE);
    return PolyShape(hdc, PolyKind::Bezier, apt, static_cast<int>(cpt));
}

WINPLAT_API BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* apt, DWORD cpt) {
    // The current position is the start, so the points come in plain triples: 3, 6, 9.
    if (!apt || cpt == 0 || cpt % 3 != 0 || cpt > 0x7FFFFFFF) return Invalid(FALSE);
    return PolyShape(hdc, PolyKind::BezierTo, apt, static_cast<int>(cpt));
}

WINPLAT_API BOOL WINAPI PolyPolyline(HDC hdc, const POINT* apt, const DWORD* asz, DWORD csz) {
    return PolyPolyShape(hdc, apt, asz, csz, false);
}

WINPLAT_API BOOL WINAPI PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz) {
    if (!asz || csz <= 0) return Invalid(FALSE);
    std::vector<DWORD> counts(static_cast<size_t>(csz));
    for (int i = 0; i < csz; ++i) {
        // Rejected before the cast, which would make a huge unsigned count out of a negative one.
        if (asz[i] < 0) return Invalid(FALSE);
        counts[static_cast<size_t>(i)] = static_cast<DWORD>(asz[i]);
    }
    return PolyPolyShape(hdc, apt, counts.data(), static_cast<DWORD>(csz), true);
}

WINPLAT_API BOOL WINAPI PolyDraw(HDC hdc, const POINT* apt, const BYTE* aj, int cpt) {
    if (!apt || !aj || cpt <= 0) return Invalid(FALSE);
    // The whole type list is checked before the DC is touched, so a bad entry leaves the current
    // position and any open path unchanged. A curve needs three PT_BEZIERTO entries in a row, and
    // the bounds test comes first so that the look-ahead stays inside the array.
    for (int i = 0; i < cpt; ++i) {
        const BYTE k = aj[i] & ~PT_CLOSEFIGURE;
        if (k != PT_MOVETO && k != PT_LINETO && k != PT_BEZIERTO) return Invalid(FALSE);
        if (k == PT_BEZIERTO && (i + 2 >= cpt || (aj[i + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO ||
                                 (aj[i + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO))
            return Invalid(FALSE);
        if (k == PT_BEZIERTO) i += 2;
    }
    return WithDc(hdc, [&](DcBase& dc) -> BOOL {
        Builder p;
        p.m = WorldToDevice(dc.state);
        // Gives a leading line or curve its start point. Emit is told that the call continues, so
        // an open figure is joined without this extra move.
        p.MoveTo(dc.state.position.x, dc.state.position.y);
        for (int i = 0; i < cpt; ++i) {
            const BYTE k = aj[i] & ~PT_CLOSEFIGURE;
            if (k == PT_MOVETO) {
                p.MoveTo(apt[i].x, apt[i].y);
            } else if (k == PT_LINETO) {
                p.LineTo(apt[i].x, apt[i].y);
            } else {
                p.BezierTo(apt[i].x, apt[i].y, apt[i + 1].x, apt[i + 1].y, apt[i + 2].x, apt[i + 2].y);
                // Steps to the curve's last point, so the close flag tested below is the one on
                // that point.
                i += 2;
            }
            if (aj[i] & PT_CLOSEFIGURE) p.Close();
        }
        // Takes the last point given, even if its figure was closed.
        dc.state.position = apt[cpt - 1];
        return Emit(dc, p.path, false, true);
    });
}

WINPLAT_API BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    if (plat::gdi::ScreenDcOf(hdc)) return plat::gdi::ScreenRectangle(hdc, left, top, right, bottom);
    return WithDc(hdc, [&](DcBase& dc) -> BOOL {
        Builder p;
        const Box b = ShapeBox(dc, left, top, right, bottom, p);
        p.MoveTo(b.l, b.t);
        p.LineTo(b.r, b.t);
        p.LineTo(b.r, b.b);
        p.LineTo(b.l, b.b);
        p.Close();
        return Emit(dc, p.path, true, false);
    });
}

WINPLAT_API BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    if (plat::gdi::ScreenDcOf(hdc)) return plat::gdi::ScreenRoundRect(hdc, left, top, right, bottom, width, height);
    return WithDc(hdc, [&](DcBase& dc) -> BOOL {
        Builder p;
        const Box b = ShapeBox(dc, left, top, right, bottom, p);
        // The corner ellipse's size is logical: in the compatible mode it is scaled like the box.
        double rx = std::fabs(double(width)) / 2, ry = std::fabs(double(height)) / 2;
        if (dc.state.graphicsMode != GM_ADVANCED) {
            const Matrix m = WorldToDevice(dc.state);
            rx *= std::fabs(m.m11);
            ry *= std::fabs(m.m22);
        }
        // A corner takes at most half of each side: with a box 10 wide and a width of 20, rx falls
        // from 10 to 5 and the straight top and bottom edges shrink to nothing.
        rx = std::min(rx, (b.r - b.l) / 2);
        ry = std::min(ry, (b.b - b.t) / 2);
        const double kx = rx * kQuarter, ky = ry * kQuarter;
        // Runs anticlockwise on the screen from just below the top right corner; Close supplies
        // the right side.
        p.MoveTo(b.r, b.t + ry);
        p.BezierTo(b.r, b.t + ry - ky, b.r - rx + kx, b.t, b.r - rx, b.t);
        p.LineTo(b.l + rx, b.t);
        p.BezierTo(b.l + rx - kx, b.t, b.l, b.t + ry - ky, b.l, b.t + ry);
        p.LineTo(b.l, b.b - ry);
        p.BezierTo(b.l, b.b - ry + ky, b.l + rx - kx, b.b, b.l + rx, b.b);
        p.LineTo(b.r - rx, b.b);
        p.BezierTo(b.r - rx + kx, b.b, b.r, b.b - ry + ky, b.r, b.b - ry);
        p.Close();
        return Emit(dc, p.path, true, false);
    });
}

WINPLAT_API BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    if (plat::gdi::ScreenDcOf(hdc)) return plat::gdi::ScreenEllipse(hdc, left, top, right, bottom);
    return WithDc(hdc, [&](DcBase& dc) -> BOOL {
        Builder p;
        // ShapeBox runs before the body of EllipseFigure, so p.m is already set when the first
        // point is added.
        EllipseFigure(p, ShapeBox(dc, left, top, right, bottom, p));
        return Emit(dc, p.path, true, false);
    });
}

WINPLAT_API BOOL WINAPI Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return ArcShape(hdc, ArcKind::Arc, l, t, r, b, xs, ys, xe, ye);
}
WINPLAT_API BOOL WINAPI ArcTo(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return ArcShape(hdc, ArcKind::ArcTo, l, t, r, b, xs, ys, xe, ye);
}
WINPLAT_API BOOL WINAPI Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return ArcShape(hdc, ArcKind::Pie, l, t, r, b, xs, ys, xe, ye);
}
WINPLAT_API BOOL WINAPI Chord(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return ArcShape(hdc, ArcKind::Chord, l, t, r, b, xs, ys, xe, ye);
}

WINPLAT_API int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    if (plat::gdi::ScreenDcOf(hDC)) return plat::gdi::ScreenFillRect(hDC, lprc, hbr);
    if (!lprc || !hbr) return Invalid(0);
    auto brush = BrushOf(hbr);
    if (!brush) return 0;
    return WithDc(hDC, [&](DcBase& dc) -> BOOL {
        const Region area = DeviceArea(dc, lprc->left, lprc->top, lprc->right, lprc->bottom);
        // An empty area counts as success without calling PaintArea.
        return area.empty() || dc.PaintArea(area, brush, R2_COPYPEN);
    });
}

WINPLAT_API BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    if (plat::gdi::ScreenDcOf(hdc)) return plat::gdi::ScreenPatBlt(hdc, x, y, w, h, rop);
    const int mix = MixOfRop3(rop);
    if (!mix) return Invalid(FALSE);  // a raster operation that reads a source
    // The printer code is asked before the general path; when it returns true it has dealt with
    // the call, and done holds the result.
    if (BOOL done = FALSE; plat::gdi::PrinterPatBlt(hdc, x, y, w, h, rop, done)) return done;
    return WithDc(hdc, [&](DcBase& dc) -> BOOL {
        const Region area = DeviceArea(dc, x, y, x + w, y + h);
        return area.empty() || dc.PaintArea(area, nullptr, mix);
    });
}

// The region is taken as device coordinates, so no map is applied; it is only cut to the surface
// and the clip.
WINPLAT_API BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
    auto rgn = RegionOf(hrgn);
    auto brush = BrushOf(hbr);
    if (!rgn || !brush) return FALSE;
    return WithDc(hdc, [&](DcBase& dc) -> BOOL {
        const DeviceGeometry g = dc.Geometry();
        Region area = Region::Combine(rgn->rgn, Region::FromRect(RECTL{0, 0, g.width, g.height}), RGN_AND);
        if (dc.state.clip) area = Region::Combine(area, *dc.state.clip, RGN_AND);
        return area.empty() || dc.PaintArea(area, brush, R2_COPYPEN);
    });
}

WINPLAT_API BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn) {
    auto dc = DcOf(hdc);
    if (!dc) return FALSE;
    // The brush handle is read under the lock, but the block ends before FillRgn, which takes the
    // same lock and would otherwise deadlock.
    HBRUSH brush;
    {
        std::lock_guard<std::mutex> lock(SelectionMutex());
        brush = static_cast<HBRUSH>(dc->state.brush.handle());
    }
    return FillRgn(hdc, hrgn, brush);
}

// ---- Paths ----

WINPLAT_API BOOL WINAPI BeginPath(HDC hdc) {
    return WithDc(hdc, [](DcBase& dc) -> BOOL {
        // Any earlier path, open or finished, is dropped. The state goes from None to Open here
        // and to Closed in EndPath; drawing, clipping and region calls accept only Closed and
        // bring it back to None.
        dc.path = DevicePath();
        dc.pathState = DcBase::PathState::Open;
        // The figure starts at the current position.
        dc.path.MoveTo(WorldToDevice(dc.state).Apply({double(dc.state.position.x), double(dc.state.position.y)}));
        return TRUE;
    });
}

WINPLAT_API BOOL WINAPI EndPath(HDC hdc) {
    return WithDc(hdc, [](DcBase& dc) -> BOOL {
        if (dc.pathState != DcBase::PathState::Open) return Invalid(FALSE);
        dc.pathState = DcBase::PathState::Closed;
        return TRUE;
    });
}

WINPLAT_API BOOL WINAPI AbortPath(HDC hdc) {
    return WithDc(hdc, [](DcBase& dc) -> BOOL {
        dc.path = DevicePath();
        dc.pathState = DcBase::PathState::None;
        return TRUE;
    });
}

WINPLAT_API BOOL WINAPI CloseFigure(HDC hdc) {
    return WithDc(hdc, [](DcBase& dc) -> BOOL {
        if (dc.pathState != DcBase::PathState::Open) return Invalid(FALSE);
        // The next call that continues from the current position finds the close mark on the last
        // point, and Append then starts a new figure for it.
        dc.path.Close();
        return TRUE;
    });
}

namespace {

// Takes the finished path for a drawing call (which uses it up); false when there is none.
bool TakePath(DcBase& dc, DevicePath& out) {
    if (dc.pathState != DcBase::PathState::Closed) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return false;
    }
    out = std::move(dc.path);
    // A moved-from object has no dependable content, so the DC gets a fresh empty path.
    dc.path = DevicePath();
    dc.pathState = DcBase::PathState::None;
    return true;
}

BOOL DrawPath(HDC hdc, bool fill, bool stroke) {
    return WithDc(hdc, [&](DcBase& dc) -> BOOL {
        DevicePath path;
        // The path is used up from here on, even if drawing it fails.
        if (!TakePath(dc, path)) return FALSE;
        if (fill) {
            // A fill closes every figure.
            for (size_t i = 0; i < path.types.size(); ++i)
                if (i + 1 == path.types.size() || path.types[i + 1] == kPtMoveTo)
                    if (path.types[i] != kPtMoveTo) path.types[i] |= kPtClose;
        }
        // FillPath, StrokePath and StrokeAndFillPath differ only in these two flags; a path with
        // no points succeeds without drawing.
        return path.empty() || dc.DrawShape(path, fill, stroke);
    });
}

}  // namespace

WINPLAT_API BOOL WINAPI FillPath(HDC hdc) { return DrawPath(hdc, true, false); }
WINPLAT_API BOOL WINAPI StrokePath(HDC hdc) { return DrawPath(hdc, false, true); }
WINPLAT_API BOOL WINAPI StrokeAndFillPath(HDC hdc) { return DrawPath(hdc, true, true); }

WINPLAT_API BOOL WINAPI FlattenPath(HDC hdc) {
    return WithDc(hdc, [](DcBase& dc) -> BOOL {
        if (dc.pathState != DcBase::PathState::Closed) return Invalid(FALSE);
        DevicePath flat;
        size_t figure = 0;
        // Holds point lists only, without close marks. The loop walks the original path beside it
        // and takes the next list at each MoveTo, so both must stay in the same order.
        const auto figures = dc.path.Flattened();
        for (size_t i = 0; i < dc.path.points.size(); ++i) {
            if ((dc.path.types[i] & ~kPtClose) != kPtMoveTo) continue;
            if (figure >= figures.size()) break;
            const auto& pts = figures[figure++];
            flat.MoveTo(pts[0]);
            for (size_t k = 1; k < pts.size(); ++k) flat.LineTo(pts[k]);
            // The figure's last point tells whether it was closed.
            size_t last = i + 1;
            while (last < dc.path.points.size() && (dc.path.types[last] & ~kPtClose) != kPtMoveTo) ++last;
            // The close mark is carried over from the original last point; without it a closed
            // figure would lose its closing side when stroked.
            if (dc.path.types[last - 1] & kPtClose) flat.Close();
        }
        // The state stays Closed, so the flattened path can still be drawn, turned into a clip or
        // flattened again.
        dc.path = std::move(flat);
        return TRUE;
    });
}

WINPLAT_API BOOL WINAPI SelectClipPath(HDC hdc, int mode) {
    // Checked before TakePath, so a bad mode does not cost the caller the recorded path.
    if (mode < RGN_AND || mode > RGN_COPY) return Invalid(FALSE);
    return WithDc(hdc, [&](DcBase& dc) -> BOOL {
        DevicePath path;
        if (!TakePath(dc, path)) return FALSE;
        const auto figures = path.Flattened();
        Region rgn = Region::FromPolygons(figures, dc.state.polyFillMode);
        if (dc.state.polyFillMode == ALTERNATE) {
            // Keeps the exact figures beside the region in fixed point with 4 fraction bits: 10.5
            // is stored as 168. The clamp to a million keeps the scaled value at 16 million, well
            // inside 32 bits.
            auto outline = std::make_shared<std::vector<std::vector<POINTFIX>>>();
            for (const auto& f : figures) {
                // A single point encloses nothing, so it gets no outline.
                if (f.size() < 2) continue;
                outline->emplace_back();
                for (const DPoint& q : f)
                    outline->back().push_back(POINTFIX{static_cast<FIX>(std::lround(std::clamp(q.x, -1e6, 1e6) * 16)),
                                                       static_cast<FIX>(std::lround(std::clamp(q.y, -1e6, 1e6) * 16))});
            }
            rgn.outline = outline;
        }
        const DeviceGeometry g = dc.Geometry();
        const Region current = dc.state.clip ? *dc.state.clip : Region::FromRect(RECTL{0, 0, g.width, g.height});
        // RGN_COPY takes the region together with its outline. The other modes combine it with the
        // current clip, or with the whole surface when there is none.
        Region next = mode == RGN_COPY ? rgn : Region::Combine(current, rgn, mode);
        // Cut to a clip that holds all of it, the path's own outline still describes it.
        if (mode == RGN_AND && !dc.state.clip) next.outline = rgn.outline;
        dc.state.clip = std::make_shared<const Region>(std::move(next));
        dc.state.clipUniq = NextClipUniq();
        return TRUE;
    });
}

WINPLAT_API HRGN WINAPI PathToRegion(HDC hdc) {
    auto dc = DcOf(hdc);
    if (!dc) return nullptr;
    Region rgn;
    {
        // The lock covers only taking the path and reading the fill mode; the new region object is
        // created and registered after it is released.
        std::lock_guard<std::mutex> lock(SelectionMutex());
        DevicePath path;
        if (!TakePath(*dc, path)) return nullptr;
        rgn = Region::FromPolygons(path.Flattened(), dc->state.polyFillMode);
    }
    auto object = std::make_shared<RegionObject>();
    object->rgn = std::move(rgn);
    return HandleOf<HRGN>(AddObject(object));
}
