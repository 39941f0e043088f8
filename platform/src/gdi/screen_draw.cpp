// Drawing on screen DCs: blits with every ROP3, stretches, transparent blits, lines and shapes, and the
// window-drawing helpers (FillRect, FrameRect, InvertRect, DrawFocusRect, DrawEdge, DrawFrameControl).
#include <algorithm>
#include <cmath>

#include "draw_objects.h"
#include "printer_bitmaps.h"
#include "screen_dc.h"

namespace raster = plat::raster;
using namespace plat::gdi;

namespace {

// Sets the last error and hands back `value`, so a failing path fits in one return statement.
// Callers name T (BOOL or int) so the result has the exported call's own type.
template <class T>
T Fail(DWORD code, T value) {
    SetLastError(code);
    return value;
}

// A logical rectangle as device pixels, ordered.
raster::Rect DeviceRect(const Canvas& c, double l, double t, double r, double b) {
    // Only two opposite corners are mapped. A mapping whose y axis points up, or a rectangle given
    // backwards, swaps them, so the min and max below put left before right and top before bottom.
    const DPoint a = c.toDevice.Apply({l, t}), z = c.toDevice.Apply({r, b});
    // The bound of 2^26 leaves room for later sums and for 28.4 coordinates: 2^26 * 16 is 2^30,
    // which still fits a signed 32-bit integer.
    const auto round = [](double v) { return static_cast<int32_t>(std::clamp(std::lround(v), -(1l << 26), 1l << 26)); };
    return {round(std::min(a.x, z.x)), round(std::min(a.y, z.y)), round(std::max(a.x, z.x)), round(std::max(a.y, z.y))};
}

// Device rectangle to pixel rectangle.
raster::Rect ToPixels(const Canvas& c, const raster::Rect& r) {
    return {r.left + c.origin.x, r.top + c.origin.y, r.right + c.origin.x, r.bottom + c.origin.y};
}

// The common path of the solid and patterned rectangles here: it takes device pixels, adds the
// surface origin and lets Blit clip. A DC with nothing to draw on is quietly skipped, so callers
// still report success.
void FillPixels(Canvas& c, const raster::Rect& device, const raster::Brush& brush, uint8_t rop) {
    if (!c.pixels.Valid()) return;
    raster::BlitArgs args;
    args.brush = &brush;
    args.rop = rop;
    raster::Blit(c.pixels, ToPixels(c, device), args, c.clip);
}

// A negative extent runs from its start point back, including it: x = 3, width -4 covers pixels 0 to 3.
void Backwards(raster::Rect& r) {
    // For x = 3, width -4 the caller passes left 3, right -1; this makes them 4 and 0, which
    // ordered is the half-open span 0 to 4. The rectangle stays reversed on purpose, since the
    // blits read mirroring from that. A zero extent is left alone.
    if (r.right < r.left) {
        ++r.left;
        ++r.right;
    }
    if (r.bottom < r.top) {
        ++r.top;
        ++r.bottom;
    }
}

// A blit's source as OpenSource leaves it. `dc` shares ownership of the source DC for as long as
// its pixels are in use, and `rect` already includes `origin`, so it must not be added again.
struct Source {
    std::shared_ptr<ScreenDc> dc;
    raster::Surface pixels;
    POINT origin{};
    raster::Rect rect;  // pixels, may run backwards
};

// The source of a blit: its DC's pixels and the logical rectangle in them.
bool OpenSource(HDC hdc, const Canvas& c, int x, int y, int w, int h, Source& s) {
    if (!SourcePixels(hdc, c, s.dc, s.pixels, s.origin)) return false;
    // The source rectangle goes through the source DC's own mapping, not the destination's. Equal
    // logical extents can therefore give different pixel sizes on the two sides.
    const Matrix m = WorldToDevice(s.dc->state);
    // The sums are made in double so that a large x plus w cannot overflow an int.
    const DPoint a = m.Apply({double(x), double(y)}), z = m.Apply({double(x) + w, double(y) + h});
    s.rect = {static_cast<int32_t>(std::lround(a.x)) + s.origin.x, static_cast<int32_t>(std::lround(a.y)) + s.origin.y,
              static_cast<int32_t>(std::lround(z.x)) + s.origin.x, static_cast<int32_t>(std::lround(z.y)) + s.origin.y};
    Backwards(s.rect);
    return true;
}

// Monochrome sources take the destination's text (0) and background (1) colours; colour sources going
// to monochrome turn the source DC's background colour into 1.
raster::Xlate XlateFor(const Canvas& c, const Source& s) {
    // The text and background colours are converted to destination pixels first, while the
    // source's background stays a COLORREF cut to its 24 colour bits, so flags in the top byte
    // cannot spoil the match.
    return raster::Xlate::Between(s.pixels, c.pixels, c.Color(c.state().textColor), c.Color(c.state().bkColor),
                                  s.dc->state.bkColor & 0xFFFFFF);
}

// BLACKONWHITE and unknown mode values both end in the default case.
raster::StretchMode ModeOf(int mode) {
    switch (mode) {
        case WHITEONBLACK: return raster::StretchMode::WhiteOnBlack;
        case COLORONCOLOR: return raster::StretchMode::ColorOnColor;
        case HALFTONE: return raster::StretchMode::Halftone;
        default: return raster::StretchMode::BlackOnWhite;
    }
}

// Shared by BitBlt, StretchBlt and ScreenPatBlt. It opens the destination, maps its rectangle, and
// finishes early when the ROP needs no source; otherwise it opens the source and chooses between a
// plain copy and a stretch. With `stretch` false, wSrc and hSrc are ignored.
BOOL StretchOrBlit(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                   int hSrc, DWORD rop, bool stretch) {
    Canvas c;
    if (!OpenCanvas(hdcDest, c)) return FALSE;
    // The ROP3 index sits in bits 16 to 23: SRCCOPY, 0x00CC0020, gives 0xCC. Flag bits above it
    // are dropped.
    const uint8_t code = static_cast<uint8_t>((rop >> 16) & 0xFF);
    raster::Brush brush;
    raster::BlitArgs args;
    args.rop = code;
    // The brush is looked up only when the ROP uses it, so a plain SRCCOPY cannot fail because of
    // the selected brush.
    if (raster::RopReadsPattern(code)) {
        if (!c.Brush(nullptr, brush)) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
        args.brush = &brush;
    }
    const DPoint a = c.toDevice.Apply({double(xDest), double(yDest)});
    const DPoint z = c.toDevice.Apply({double(xDest) + wDest, double(yDest) + hDest});
    raster::Rect dst{
        static_cast<int32_t>(std::lround(a.x)) + c.origin.x, static_cast<int32_t>(std::lround(a.y)) + c.origin.y,
        static_cast<int32_t>(std::lround(z.x)) + c.origin.x, static_cast<int32_t>(std::lround(z.y)) + c.origin.y};
    Backwards(dst);
    // Nothing to draw on counts as success. As this comes before the source is opened, a bad
    // source handle goes unreported in that case.
    if (!c.pixels.Valid()) return TRUE;
    // ROPs such as PATCOPY or DSTINVERT end here without touching hdcSrc, which may then be null;
    // ScreenPatBlt depends on that. Direction has no meaning without a source, so the rectangle is
    // simply ordered.
    if (!raster::RopReadsSource(code)) {
        const raster::Rect ordered{std::min(dst.left, dst.right), std::min(dst.top, dst.bottom),
                                   std::max(dst.left, dst.right), std::max(dst.top, dst.bottom)};
        return raster::Blit(c.pixels, ordered, args, c.clip) ? TRUE : Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    }
    Source s;
    // A BitBlt measures its source with the destination's logical extents. If the two mappings
    // differ, the pixel sizes differ too and the call goes on to the stretch below.
    if (!OpenSource(hdcSrc, c, xSrc, ySrc, stretch ? wSrc : wDest, stretch ? hSrc : hDest, s))
        return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    const raster::Xlate xlate = XlateFor(c, s);
    args.src = &s.pixels;
    args.xlate = &xlate;
    const bool sameSize = std::abs(dst.right - dst.left) == std::abs(s.rect.right - s.rect.left) &&
                          std::abs(dst.bottom - dst.top) == std::abs(s.rect.bottom - s.rect.top);
    // Two reversals on the same axis cancel out. BitBlt with width -4 from x = 10 to x = 3, at one
    // pixel a unit, gives 11 to 7 and 4 to 0: both run backwards, so this is a plain copy of
    // pixels 7 to 10 onto 0 to 3.
    const bool mirrored = (dst.right < dst.left) != (s.rect.right < s.rect.left) ||
                          (dst.bottom < dst.top) != (s.rect.bottom < s.rect.top);
    const raster::Rect d{std::min(dst.left, dst.right), std::min(dst.top, dst.bottom), std::max(dst.left, dst.right),
                         std::max(dst.top, dst.bottom)};
    if (sameSize && !mirrored) {
        // `d` is ordered, so the source start must be its lower corner too, or a doubly reversed
        // copy would read from the wrong end.
        args.srcOrigin = {std::min(s.rect.left, s.rect.right), std::min(s.rect.top, s.rect.bottom)};
        if (!raster::Blit(c.pixels, d, args, c.clip)) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
        ShowInDisplayPalette(c, d);
        return TRUE;
    }
    // Stretch is given the unordered `dst` and `s.rect`, as their directions carry the mirroring.
    // Only the palette step takes the ordered `d`.
    const bool stretched = raster::Stretch(c.pixels, dst, s.rect, ModeOf(c.state().stretchBltMode), args, c.clip);
    if (stretched) ShowInDisplayPalette(c, d);
    return stretched ? TRUE : Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
}

// A device rectangle's outline of one pixel, as four fills.
void Frame(Canvas& c, const raster::Rect& r, const raster::Brush& brush, uint8_t rop) {
    if (r.Empty()) return;
    FillPixels(c, {r.left, r.top, r.right, r.top + 1}, brush, rop);
    // The four strips never overlap: the sides leave out the corner rows, and a frame one pixel
    // high or wide skips its second strip. DrawFocusRect needs this, because a pixel XORed twice
    // in one call would vanish. A 5 by 3 frame touches 5 + 5 + 1 + 1 = 12 pixels.
    if (r.Height() > 1) FillPixels(c, {r.left, r.bottom - 1, r.right, r.bottom}, brush, rop);
    FillPixels(c, {r.left, r.top + 1, r.left + 1, r.bottom - 1}, brush, rop);
    if (r.Width() > 1) FillPixels(c, {r.right - 1, r.top + 1, r.right, r.bottom - 1}, brush, rop);
}

// Whether the selected pen draws, and how wide it is in device pixels (PS_INSIDEFRAME pens keep inside).
bool PenInside(const Canvas& c, double& inset) {
    // The inset is half the pen's width, scaled by the device length of one logical x unit: width
    // 4 at two pixels a unit gives 4 * 2 / 2 = 4 pixels. Other pen styles, and inside-frame pens
    // of width 1 or less, get 0 and are centred on the edge.
    auto pen = c.state().pen.as<PenObject>();
    inset = 0;
    if (!pen || pen->Null()) return false;
    if ((pen->style & PS_STYLE_MASK) == PS_INSIDEFRAME && pen->width > 1)
        inset = pen->width * std::hypot(c.toDevice.m11, c.toDevice.m12) / 2;
    return true;
}

// The corners go round once and the first is not repeated; the stroke closes the figure.
std::vector<DPoint> Box(double l, double t, double r, double b) { return {{l, t}, {r, t}, {r, b}, {l, b}}; }

// The flattened figure of a device path built of lines and quarter ellipses.
void AppendBezier(std::vector<DPoint>& out, DPoint p0, DPoint p1, DPoint p2, DPoint p3) {
    // FlattenBezier works in 28.4 integers, so points are multiplied by 16 going in and divided
    // coming out, which snaps them to a sixteenth of a pixel. Callers have p0 in `out` already.
    std::vector<raster::PointFix> flat;
    const auto fix = [](DPoint p) {
        return raster::PointFix{static_cast<int32_t>(std::lround(p.x * 16)),
                                static_cast<int32_t>(std::lround(p.y * 16))};
    };
    raster::FlattenBezier(fix(p0), fix(p1), fix(p2), fix(p3), flat);
    for (const auto& p : flat) out.push_back({p.x / 16.0, p.y / 16.0});
}

std::vector<DPoint> EllipseFigure(double l, double t, double r, double b) {
    // Four cubic curves that share their end points need 1 + 4 * 3 = 13 points, which is why the
    // loop below steps by 3 and reads four points each time.
    raster::PointFix e[13];
    raster::EllipseBeziers(l, t, r, b, e);
    std::vector<DPoint> out{{e[0].x / 16.0, e[0].y / 16.0}};
    const auto d = [&](int i) { return DPoint{e[i].x / 16.0, e[i].y / 16.0}; };
    for (int i = 0; i < 12; i += 3) AppendBezier(out, d(i), d(i + 1), d(i + 2), d(i + 3));
    out.pop_back();  // the end is the start
    return out;
}

std::vector<DPoint> RoundRectFigure(double l, double t, double r, double b, double rx, double ry) {
    // The control points lie this fraction of the radius from the ends of each arc, the usual way
    // to approximate a quarter ellipse with one cubic. With rx = 10 the first one is about 5.52
    // pixels to the right of r - rx.
    const double k = 0.5522847498;
    std::vector<DPoint> out{{l + rx, t}, {r - rx, t}};
    AppendBezier(out, {r - rx, t}, {r - rx + k * rx, t}, {r, t + ry - k * ry}, {r, t + ry});
    out.push_back({r, b - ry});
    AppendBezier(out, {r, b - ry}, {r, b - ry + k * ry}, {r - rx + k * rx, b}, {r - rx, b});
    out.push_back({l + rx, b});
    AppendBezier(out, {l + rx, b}, {l + rx - k * rx, b}, {l, b - ry + k * ry}, {l, b - ry});
    out.push_back({l, t + ry});
    AppendBezier(out, {l, t + ry}, {l, t + ry - k * ry}, {l + rx - k * rx, t}, {l + rx, t});
    // The last arc ends at (l + rx, t), which is already the first point, so the duplicate is
    // dropped before the figure is closed.
    out.pop_back();
    return out;
}

// Shapes in a bounding rectangle: GDI leaves out the right and bottom edges, so the figure runs through
// (left, top) .. (right - 1, bottom - 1) in device pixels; without a pen the fill is that big.
template <class MakeFigure>
BOOL BoxShape(HDC hdc, int left, int top, int right, int bottom, MakeFigure make) {
    Canvas c;
    if (!OpenCanvas(hdc, c)) return FALSE;
    const raster::Rect d = DeviceRect(c, left, top, right, bottom);
    // A shape that maps to less than a pixel either way draws nothing and still succeeds.
    if (d.Width() < 1 || d.Height() < 1) return TRUE;
    double inset;
    const bool pen = PenInside(c, inset);
    // The inset moves all four sides inwards: device 10 to 20 with an inset of 3 runs from 13 to
    // 16, and half the pen's width brings the outline back out to 10 and 19.
    const double l = d.left + inset, t = d.top + inset, r = d.right - 1 - inset, b = d.bottom - 1 - inset;
    // The fill comes first so that the outline lies on top of it. Both are built from the same
    // four bounds and so share one edge.
    FillFigures(c, {make(c, l, t, r, b)});
    if (pen) StrokeFigures(c, {make(c, l, t, r, b)}, true);
    return TRUE;
}

// Points keep their fractions instead of being rounded to whole pixels. `cpt` must not be
// negative, because it is cast to size_t; ScreenPolyline and ScreenPolygon reject counts below 2
// before they get here.
std::vector<DPoint> DevicePoints(const Canvas& c, const POINT* apt, int cpt) {
    std::vector<DPoint> out;
    out.reserve(static_cast<size_t>(cpt));
    for (int i = 0; i < cpt; ++i) out.push_back(c.toDevice.Apply({double(apt[i].x), double(apt[i].y)}));
    return out;
}

}  // namespace

WINPLAT_API BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    // The source extents repeat cx and cy, and the final false marks the call as one that does not
    // stretch. Printer DCs have to be split off first, as the canvas path is for screen DCs only.
    if (IsPrinterDc(hdc)) return PrinterStretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop, false);
    return StretchOrBlit(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop, false);
}

WINPLAT_API BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                                   int ySrc, int wSrc, int hSrc, DWORD rop) {
    if (IsPrinterDc(hdcDest))
        return PrinterStretchBlt(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop, true);
    return StretchOrBlit(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop, true);
}

BOOL plat::gdi::ScreenPatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    // StretchOrBlit is called with a null source below, so a ROP that reads one, such as SRCCOPY,
    // has to be refused here.
    if (raster::RopReadsSource(static_cast<uint8_t>((rop >> 16) & 0xFF)))
        return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    return StretchOrBlit(hdc, x, y, w, h, nullptr, 0, 0, w, h, rop, false);
}

WINPLAT_API BOOL WINAPI TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                                       int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent) {
    if (IsPrinterDc(hdcDest))
        return PrinterTransparentBlt(hdcDest, xoriginDest, yoriginDest, wDest, hDest, hdcSrc, xoriginSrc, yoriginSrc,
                                     wSrc, hSrc, crTransparent);
    // Negative extents are refused here rather than mirrored as in StretchBlt. Printer DCs have
    // already left by this point, so the check covers screen DCs only.
    if (wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    Canvas c;
    if (!OpenCanvas(hdcDest, c)) return FALSE;
    Source s;
    if (!OpenSource(hdcSrc, c, xoriginSrc, yoriginSrc, wSrc, hSrc, s)) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    if (!c.pixels.Valid()) return TRUE;
    // DeviceRect orders the destination, so it runs forwards under a flipped mapping too. The
    // source rectangle keeps whatever direction its own mapping gave it.
    const raster::Rect dst =
        ToPixels(c, DeviceRect(c, xoriginDest, yoriginDest, double(xoriginDest) + wDest, double(yoriginDest) + hDest));
    const raster::Xlate xlate = XlateFor(c, s);
    return raster::TransparentBlit(c.pixels, dst, s.pixels, s.rect, crTransparent & 0xFFFFFF, &xlate, c.clip)
               ? TRUE
               : Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
}

BOOL plat::gdi::ScreenLineTo(HDC hdc, int x, int y) {
    Canvas c;
    if (!OpenCanvas(hdc, c)) return FALSE;
    // The current position is kept in logical units and mapped at each call, so a change of
    // mapping between two calls also moves the start of the next line.
    const POINT from = c.state().position;
    const POINT pts[2] = {from, {x, y}};
    StrokeFigures(c, {DevicePoints(c, pts, 2)}, false);
    // Moved while the canvas still holds the DC's lock, so that the next ScreenLineTo carries on
    // from this end point.
    c.state().position = {x, y};
    return TRUE;
}

BOOL plat::gdi::ScreenPolyline(HDC hdc, const POINT* apt, int cpt) {
    // Checked before the DC is opened, so a bad array wins over a bad handle. The current position
    // is neither used nor moved by a polyline.
    if (!apt || cpt < 2) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    Canvas c;
    if (!OpenCanvas(hdc, c)) return FALSE;
    StrokeFigures(c, {DevicePoints(c, apt, cpt)}, false);
    return TRUE;
}

BOOL plat::gdi::ScreenPolygon(HDC hdc, const POINT* apt, int cpt) {
    if (!apt || cpt < 2) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    Canvas c;
    if (!OpenCanvas(hdc, c)) return FALSE;
    // Mapped once and used for both steps, so the outline follows exactly the edge that was
    // filled. The caller need not repeat the first point.
    const auto figure = DevicePoints(c, apt, cpt);
    FillFigures(c, {figure});
    StrokeFigures(c, {figure}, true);
    return TRUE;
}

BOOL plat::gdi::ScreenRectangle(HDC hdc, int left, int top, int right, int bottom) {
    return BoxShape(hdc, left, top, right, bottom,
                    [](const Canvas&, double l, double t, double r, double b) { return Box(l, t, r, b); });
}

BOOL plat::gdi::ScreenEllipse(HDC hdc, int left, int top, int right, int bottom) {
    return BoxShape(hdc, left, top, right, bottom,
                    [](const Canvas&, double l, double t, double r, double b) { return EllipseFigure(l, t, r, b); });
}

BOOL plat::gdi::ScreenRoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    return BoxShape(hdc, left, top, right, bottom,
                    [width, height](const Canvas& c, double l, double t, double r, double b) {
                        // `width` is the full corner ellipse in logical units: it is scaled,
                        // limited to the figure's side and halved into a radius. A width of 20 at
                        // one pixel a unit in a figure 12 pixels wide gives 12 / 2 = 6, so the
                        // arcs meet but never cross. The absolute value copes with flipped axes.
                        const double rx = std::min(std::fabs(width * c.toDevice.m11), r - l) / 2;
                        const double ry = std::min(std::fabs(height * c.toDevice.m22), b - t) / 2;
                        return RoundRectFigure(l, t, r, b, rx, ry);
                    });
}

int plat::gdi::ScreenFillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    // A null brush has to stop here, because Canvas::Brush takes null to mean the selected brush.
    if (!lprc || !hbr) return Fail<int>(ERROR_INVALID_PARAMETER, 0);
    Canvas c;
    if (!OpenCanvas(hDC, c)) return 0;
    raster::Brush brush;
    if (!c.Brush(hbr, brush)) return Fail<int>(ERROR_INVALID_HANDLE, 0);
    FillPixels(c, DeviceRect(c, lprc->left, lprc->top, lprc->right, lprc->bottom), brush, 0xF0);
    return 1;
}

WINPLAT_API int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    if (!lprc || !hbr) return Fail<int>(ERROR_INVALID_PARAMETER, 0);
    Canvas c;
    if (!OpenCanvas(hDC, c)) return 0;
    raster::Brush brush;
    if (!c.Brush(hbr, brush)) return Fail<int>(ERROR_INVALID_HANDLE, 0);
    // The frame is one device pixel thick whatever the mapping, since it is built after the
    // rectangle has become pixels. 0xF0 is PATCOPY, so the brush replaces what was there.
    Frame(c, DeviceRect(c, lprc->left, lprc->top, lprc->right, lprc->bottom), brush, 0xF0);
    return 1;
}

WINPLAT_API BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc) {
    if (!lprc) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    Canvas c;
    if (!OpenCanvas(hDC, c)) return FALSE;
    // 0x55 is DSTINVERT, which reads neither brush nor source, so the default brush is only a
    // placeholder. A second call on the same rectangle restores it.
    FillPixels(c, DeviceRect(c, lprc->left, lprc->top, lprc->right, lprc->bottom), raster::Brush(), 0x55);
    return TRUE;
}

WINPLAT_API BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc) {
    if (!lprc) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    Canvas c;
    if (!OpenCanvas(hDC, c)) return FALSE;
    // Every other pixel of the frame, inverted: drawing it twice takes it away.
    raster::Brush dots;
    // A 2 by 2 white tile whose mask keeps only (0, 0) and (1, 1), giving a checkerboard; the
    // pixels between stay untouched. With 0x5A, PATINVERT, white flips the bits of each pixel it
    // meets.
    dots.kind = raster::Brush::Kind::Pattern;
    dots.pattern = raster::Surface::Create(2, 2, 32);
    dots.opaque = {1, 0, 0, 1};
    dots.pattern.Fill(0xFFFFFFFFu);
    Frame(c, DeviceRect(c, lprc->left, lprc->top, lprc->right, lprc->bottom), dots, 0x5A);
    return TRUE;
}

namespace {

// One line of an edge: top and left sides in `light`, bottom and right in `dark`.
void EdgeRing(Canvas& c, raster::Rect& r, UINT flags, COLORREF light, COLORREF dark) {
    // Draws one ring and then shrinks `r` on the sides drawn, so the next ring fits inside: 0, 0,
    // 10, 10 with BF_RECT becomes 1, 1, 9, 9. Bottom and right are painted last, so the dark
    // colour takes the two corners it shares with the light one.
    const raster::Brush lb = raster::SolidBrush(c.Color(light)), db = raster::SolidBrush(c.Color(dark));
    if (flags & BF_TOP) FillPixels(c, {r.left, r.top, r.right, r.top + 1}, lb, 0xF0);
    if (flags & BF_LEFT) FillPixels(c, {r.left, r.top, r.left + 1, r.bottom}, lb, 0xF0);
    if (flags & BF_BOTTOM) FillPixels(c, {r.left, r.bottom - 1, r.right, r.bottom}, db, 0xF0);
    if (flags & BF_RIGHT) FillPixels(c, {r.right - 1, r.top, r.right, r.bottom}, db, 0xF0);
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_BOTTOM) --r.bottom;
    if (flags & BF_RIGHT) --r.right;
}

// Indices in the COLOR_* numbering that ScreenSystemColor takes.
constexpr int kColorWindow = 5, kColorWindowFrame = 6, kColorBtnFace = 15, kColorBtnShadow = 16, kColorGrayText = 17,
              kColorBtnText = 18, kColorBtnHighlight = 20, kColorDkShadow = 21, kColorLight = 22;

void DrawEdgeOn(Canvas& c, raster::Rect& r, UINT edge, UINT flags) {
    const auto sys = [](int i) { return ScreenSystemColor(i); };
    // Flat and mono edges use one colour for all sides of a ring, and BF_MONO wins when both flags
    // are set.
    if (flags & (BF_MONO | BF_FLAT)) {
        const COLORREF outer = (flags & BF_MONO) ? sys(kColorWindowFrame) : sys(kColorBtnShadow);
        if (edge & BDR_OUTER) EdgeRing(c, r, flags, outer, outer);
        if (edge & BDR_INNER) {
            const COLORREF inner = (flags & BF_MONO) ? sys(kColorWindow) : sys(kColorBtnFace);
            EdgeRing(c, r, flags, inner, inner);
        }
    } else {
        // The outer ring must come before the inner one, as each shrinks `r`. EDGE_RAISED draws
        // two rings and leaves `r` two pixels smaller on each side. If raised and sunken bits are
        // both given, raised wins.
        if (edge & BDR_RAISEDOUTER)
            EdgeRing(c, r, flags, sys(kColorLight), sys(kColorDkShadow));
        else if (edge & BDR_SUNKENOUTER)
            EdgeRing(c, r, flags, sys(kColorBtnShadow), sys(kColorBtnHighlight));
        if (edge & BDR_RAISEDINNER)
            EdgeRing(c, r, flags, sys(kColorBtnHighlight), sys(kColorBtnShadow));
        else if (edge & BDR_SUNKENINNER)
            EdgeRing(c, r, flags, sys(kColorDkShadow), sys(kColorLight));
    }
    // Fills what the rings left over, so it has to follow them. `r` stays as it is, which lets
    // DrawEdge report the interior.
    if ((flags & BF_MIDDLE) && !r.Empty())
        FillPixels(c, r, raster::SolidBrush(c.Color(sys((flags & BF_MONO) ? kColorWindow : kColorBtnFace))), 0xF0);
}

// Fills a polygon given in device pixels with a colour.
void FillPolygon(Canvas& c, std::vector<DPoint> pts, COLORREF color) {
    // DeviceFix turns device points into 28.4 surface coordinates, so callers must not add the
    // origin. The points form a single contour, with `n` as its length; winding fill makes their
    // direction irrelevant.
    std::vector<raster::PointFix> fix;
    for (const DPoint& p : pts) fix.push_back(c.DeviceFix(p));
    const int n = static_cast<int>(fix.size());
    raster::FillSpans(c.pixels,
                      raster::ScanPolygons(fix, std::span<const int>(&n, 1), raster::FillMode::Winding, c.box),
                      raster::SolidBrush(c.Color(color)), 0xF0, c.clip);
}

void Arrow(Canvas& c, const raster::Rect& r, UINT which, COLORREF color) {
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    // `s` is half the base of the triangle and also its height. In a 16 by 16 rectangle at 0, 0 it
    // is 4, and the up arrow has its base from (4, 10) to (12, 10) and its tip at (8, 6).
    const double s = std::max(2.0, std::min(r.Width(), r.Height()) / 4.0);
    switch (which) {
        case DFCS_SCROLLUP:
            FillPolygon(c, {{cx - s, cy + s / 2}, {cx + s, cy + s / 2}, {cx, cy - s / 2}}, color);
            break;
        case DFCS_SCROLLLEFT:
            FillPolygon(c, {{cx + s / 2, cy - s}, {cx + s / 2, cy + s}, {cx - s / 2, cy}}, color);
            break;
        case DFCS_SCROLLRIGHT:
            FillPolygon(c, {{cx - s / 2, cy - s}, {cx - s / 2, cy + s}, {cx + s / 2, cy}}, color);
            break;
        default: FillPolygon(c, {{cx - s, cy - s / 2}, {cx + s, cy - s / 2}, {cx, cy + s / 2}}, color); break;
    }
}

}  // namespace

WINPLAT_API BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags) {
    if (!qrc) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    Canvas c;
    if (!OpenCanvas(hdc, c)) return FALSE;
    raster::Rect r = DeviceRect(c, qrc->left, qrc->top, qrc->right, qrc->bottom);
    // DrawEdgeOn shrinks `r` in place, so the starting rectangle is kept to work out how far each
    // side moved. At one pixel a unit, 0, 0, 100, 20 with EDGE_RAISED, BF_RECT and BF_ADJUST comes
    // back as 2, 2, 98, 18.
    const raster::Rect before = r;
    DrawEdgeOn(c, r, edge, grfFlags);
    if (grfFlags & BF_ADJUST)
        *qrc = {qrc->left + (r.left - before.left), qrc->top + (r.top - before.top),
                qrc->right + (r.right - before.right), qrc->bottom + (r.bottom - before.bottom)};
    return TRUE;
}

WINPLAT_API BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState) {
    if (!lprc) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    Canvas c;
    if (!OpenCanvas(hdc, c)) return FALSE;
    raster::Rect r = DeviceRect(c, lprc->left, lprc->top, lprc->right, lprc->bottom);
    // Comes before the type is looked at, so an empty rectangle succeeds even with an unknown
    // uType.
    if (r.Empty()) return TRUE;
    const bool pushed = uState & DFCS_PUSHED, checked = uState & DFCS_CHECKED, inactive = uState & DFCS_INACTIVE;
    const COLORREF ink = ScreenSystemColor(inactive ? kColorGrayText : kColorBtnText);
    // The low byte selects the control; the pushed, checked, inactive and flat flags lie above it.
    const UINT kind = uState & 0xFF;
    if (uType == DFC_BUTTON && (kind & DFCS_BUTTONPUSH)) {
        DrawEdgeOn(c, r, pushed || checked ? EDGE_SUNKEN : EDGE_RAISED,
                   BF_RECT | BF_MIDDLE | ((uState & DFCS_FLAT) ? BF_FLAT : 0));
        return TRUE;
    }
    if (uType == DFC_BUTTON) {
        // A 13-pixel box (or circle) at the left, centred up and down.
        const int size = std::min({13, r.Width(), r.Height()});
        raster::Rect box{r.left, r.top + (r.Height() - size) / 2, r.left + size,
                         r.top + (r.Height() - size) / 2 + size};
        const COLORREF face = ScreenSystemColor(pushed || inactive ? kColorBtnFace : kColorWindow);
        // The mask looks at the radio and three-state bits together, so a three-state button goes
        // on to the square box below.
        if ((kind & 0x0C) == DFCS_BUTTONRADIO) {
            const auto circle = [&](double inset, COLORREF col) {
                FillPolygon(c, EllipseFigure(box.left + inset, box.top + inset, box.right - inset, box.bottom - inset),
                            col);
            };
            // Each disc is painted over the one before and is a pixel smaller all round, which
            // leaves two rings around the face; the order cannot change. The dot's inset of size /
            // 2 - 2 makes it 4 pixels across at any size: 13 - 2 * 4.5 = 4.
            circle(0, ScreenSystemColor(kColorBtnShadow));
            circle(1, ScreenSystemColor(kColorDkShadow));
            circle(2, face);
            if (checked) circle(size / 2.0 - 2, ink);
            return TRUE;
        }
        // Shrinks `box` by two pixels on each side, so the face and the tick below use the
        // interior: a 13-pixel box leaves 9, and the tick's points are fractions of that 9.
        DrawEdgeOn(c, box, EDGE_SUNKEN, BF_RECT);
        FillPixels(c, box, raster::SolidBrush(c.Color(face)), 0xF0);
        if (checked || (kind & DFCS_BUTTON3STATE && checked)) {
            // The tick: down to the lower third, then up to the right, three pixels thick.
            const COLORREF tick = (kind & DFCS_BUTTON3STATE) ? ScreenSystemColor(kColorBtnShadow) : ink;
            const double x = box.left, y = box.top, w = box.Width();
            FillPolygon(c,
                        {{x + w * 0.2, y + w * 0.45},
                         {x + w * 0.4, y + w * 0.65},
                         {x + w * 0.8, y + w * 0.25},
                         {x + w * 0.8, y + w * 0.45},
                         {x + w * 0.4, y + w * 0.85},
                         {x + w * 0.2, y + w * 0.65}},
                        tick);
        }
        return TRUE;
    }
    if (uType == DFC_SCROLL || uType == DFC_CAPTION) {
        DrawEdgeOn(c, r, pushed ? EDGE_SUNKEN : EDGE_RAISED,
                   BF_RECT | BF_MIDDLE | ((uState & DFCS_FLAT) ? BF_FLAT : 0));
        if (uType == DFC_SCROLL) {
            // `r` is already the area inside the edge, so the arrow is centred and sized within
            // the face. A combo box button shows the down arrow.
            Arrow(c, r, kind == DFCS_SCROLLCOMBOBOX ? DFCS_SCROLLDOWN : kind, ink);
        } else if (kind == DFCS_CAPTIONHELP) {  // a bold question mark, drawn as text once the DC is let go
            // The text calls below take the HDC and need its state themselves; the mutex is not
            // recursive, so keeping it locked here could hang the thread. The canvas must not be
            // drawn on after this.
            c.lock.unlock();
            LOGFONTW lf{};
            // A negative height asks for character height: an inner height of 16 gives 12, and 8
            // is the least.
            lf.lfHeight = -std::max(8, r.Height() * 3 / 4);
            lf.lfWeight = FW_BOLD;
            const char16_t face[] = u"Tahoma";
            std::copy(face, face + sizeof face / sizeof face[0], lf.lfFaceName);
            HFONT font = CreateFontIndirectW(&lf);
            HGDIOBJ old = font ? SelectObject(hdc, font) : nullptr;
            const int mode = SetBkMode(hdc, TRANSPARENT);
            const COLORREF color = SetTextColor(hdc, ink);
            // DrawTextW expects logical units, so it gets the caller's rectangle and not `r`,
            // which is in device pixels.
            RECT box = *lprc;
            DrawTextW(hdc, u"?", 1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
            SetTextColor(hdc, color);
            SetBkMode(hdc, mode);
            // The old font goes back before the new one is deleted, so the DC is never left
            // holding a deleted font. If the font could not be made, the mark is drawn in the font
            // already selected.
            if (old) SelectObject(hdc, old);
            if (font) DeleteObject(font);
        } else {  // the close cross
            // Strokes about two pixels wide (t is their half-width along an axis).
            const double x0 = r.left + r.Width() * 0.25, x1 = r.left + r.Width() * 0.75;
            // The cross spans the middle half of the face: 4 to 12 in a width of 16.
            const double y0 = r.top + r.Height() * 0.25, y1 = r.top + r.Height() * 0.75, t = 1.2;
            // One bar from upper left to lower right, then its mirror image. Both are solid fills
            // of one colour, so painting the crossing twice changes nothing.
            FillPolygon(c, {{x0, y0 + t}, {x0 + t, y0}, {x1, y1 - t}, {x1 - t, y1}}, ink);
            FillPolygon(c, {{x1 - t, y0}, {x1, y0 + t}, {x0 + t, y1}, {x0, y1 - t}}, ink);
        }
        return TRUE;
    }
    if (uType == DFC_MENU) {
        if (checked || kind == 0) {
            // The tick is scaled to the shorter side and starts at the rectangle's top left. No
            // background is painted, so what was there stays visible around it.
            const double x = r.left, y = r.top, w = std::min(r.Width(), r.Height());
            FillPolygon(c,
                        {{x + w * 0.2, y + w * 0.45},
                         {x + w * 0.4, y + w * 0.65},
                         {x + w * 0.8, y + w * 0.25},
                         {x + w * 0.8, y + w * 0.45},
                         {x + w * 0.4, y + w * 0.85},
                         {x + w * 0.2, y + w * 0.65}},
                        ink);
        }
        return TRUE;
    }
    // Reached only by types not handled above, once the DC has been opened and the rectangle found
    // not to be empty.
    return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
}
