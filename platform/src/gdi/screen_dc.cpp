// Memory DCs and surface DCs: their records, creation and deletion, device capabilities, and the
// drawing call's view of them (target pixels, clip, mapping, pen and brush as pixels).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <atomic>
#include <vector>

#include "draw_objects.h"
#include "screen_dc.h"

namespace raster = plat::raster;

namespace plat::gdi {
namespace {

// The one-pixel monochrome bitmap a new memory DC starts with.
HGDIOBJ DefaultBitmap() {
    // A function-local static is initialised once even when threads race for it, so all memory DCs
    // start with the same bitmap object.
    static HGDIOBJ handle = [] {
        auto b = std::make_shared<BitmapObject>();
        b->width = b->height = 1;
        // One pixel at 1 bpp still takes a 2-byte row, the padding NewBitmap uses for bitmaps that
        // are not DIBs.
        b->widthBytes = 2;
        b->bitsPixel = 1;
        b->bits.assign(2, 0);
        b->stock = true;
        return HandleOf<HGDIOBJ>(AddObject(b));
    }();
    return handle;
}

// A DC whose target is the bitmap selected into it. Its origin is 0,0, so device coordinates are
// the bitmap's own pixel coordinates, and its area is the whole bitmap.
struct MemoryDc : ScreenDc {
    static constexpr ObjKind kKind = ObjKind::MemoryDc;
    ObjKind kind() const override { return kKind; }
    bool AcceptsBitmap() const override { return true; }
    bool Target(raster::Surface& pixels, POINT& origin, RECT& area) const override {
        auto bitmap = state.bitmap.as<BitmapObject>();
        if (!bitmap || !BitmapPixels(*bitmap, pixels)) return false;
        origin = {0, 0};
        area = {0, 0, bitmap->width, bitmap->height};
        return true;
    }
};

// A DC over part of a shared surface. Adding at to a device coordinate gives the surface
// coordinate, and clip bounds what may be drawn. The shared pointer keeps the surface alive as
// long as the DC.
struct SurfaceDc : ScreenDc {
    static constexpr ObjKind kKind = ObjKind::WindowDc;
    ObjKind kind() const override { return kKind; }
    std::shared_ptr<raster::Surface> surface;
    POINT at{};
    RECT clip{};  // surface coordinates
    bool Target(raster::Surface& pixels, POINT& origin, RECT& area) const override {
        if (!surface || !surface->Valid()) return false;
        pixels = *surface;
        origin = at;
        // The area is reported in device coordinates: a clip from 50 to 150 with at.x = 50 becomes
        // 0 to 100. OpenCanvas adds the origin back.
        area = {clip.left - at.x, clip.top - at.y, clip.right - at.x, clip.bottom - at.y};
        return true;
    }
};

// System colours for brushes given as COLOR_* + 1, when the window manager has none to offer.
extern "C" __attribute__((weak)) DWORD GetSysColor(int nIndex);
COLORREF SystemColor(int index) {
    // A weak function that nothing defines has a null address, so this test tells whether there is
    // one to call.
    if (&GetSysColor) return GetSysColor(index);
    static const COLORREF table[] = {
        RGB(200, 200, 200), RGB(0, 84, 227),    RGB(122, 150, 223), RGB(128, 128, 128), RGB(240, 240, 240),
        RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
        RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
        RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
        RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225)};
    // Brush can ask for indexes up to 30, while the table ends at 24; whatever lies outside it is
    // black.
    return index >= 0 && index < static_cast<int>(sizeof(table) / sizeof(table[0])) ? table[index] : 0;
}

}  // namespace

DeviceGeometry ScreenDc::Geometry() const {
    raster::Surface pixels;
    POINT origin;
    RECT area;
    DeviceGeometry g;
    g.dpiX = g.dpiY = dpi;
    // Without a target the geometry keeps its default size. With one, both sides are at least 1,
    // even for an empty area.
    if (Target(pixels, origin, area)) {
        g.width = std::max<LONG>(1, area.right - area.left);
        g.height = std::max<LONG>(1, area.bottom - area.top);
    }
    return g;
}

// Describes the bitmap's pixels as a surface over the same memory, so drawing on it changes the
// bitmap although b is const. The view is good only while the bitmap lives and its bits are not
// reallocated.
bool BitmapPixels(const BitmapObject& b, raster::Surface& out) {
    if (b.bits.empty() || b.width <= 0 || b.height <= 0) return false;
    BYTE* data = const_cast<BYTE*>(b.bits.data());
    const ptrdiff_t stride = b.widthBytes;
    // All rows must lie inside bits before a view is made, because the view has only a pointer and
    // a stride.
    if (static_cast<size_t>(stride) * static_cast<size_t>(b.height) > b.bits.size()) return false;
    // For a bottom-up bitmap of 3 rows with 8 bytes each, the view starts at byte 16 and steps by
    // -8, so that row 0 is the top row in both layouts.
    out = b.bottomUp ? raster::Surface::View(data + stride * (b.height - 1), b.width, b.height, b.bitsPixel, -stride)
                     : raster::Surface::View(data, b.width, b.height, b.bitsPixel, stride);
    if (!out.Valid()) return false;
    out.palette.clear();
    for (const RGBQUAD& q : b.colors) out.palette.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
    if (b.bitsPixel == 16 || b.bitsPixel == 32) {
        out.redMask = b.masks[0];
        out.greenMask = b.masks[1];
        out.blueMask = b.masks[2];
    }
    return true;
}

HDC CreateSurfaceDc(std::shared_ptr<raster::Surface> surface, POINT origin, const RECT& clip) {
    if (!surface || !surface->Valid() || surface->bpp() != 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto dc = std::make_shared<SurfaceDc>();
    dc->surface = std::move(surface);
    dc->at = origin;
    // The clip is given in surface coordinates and cut to the surface here, so the DC never
    // reports an area beyond it. A clip wholly outside leaves nothing to draw on, but the DC is
    // still created.
    const raster::Rect c = raster::Intersect({clip.left, clip.top, clip.right, clip.bottom}, dc->surface->Bounds());
    dc->clip = {c.left, c.top, c.right, c.bottom};
    return HandleOf<HDC>(AddObject(dc));
}

bool SaveSurfacePng(const raster::Surface& surface, const std::string& path, std::string* error) {
    return raster::WritePng(surface, path, error);
}

// The kind check is what makes the static cast valid: MemoryDc and WindowDc are the kinds of the
// two records derived from ScreenDc. Any other object gives null.
std::shared_ptr<ScreenDc> ScreenDcOf(HDC hdc) {
    auto object = GetAnyObject(hdc);
    if (!object || (object->kind() != ObjKind::MemoryDc && object->kind() != ObjKind::WindowDc)) return nullptr;
    return std::static_pointer_cast<ScreenDc>(object);
}

bool DeleteScreenDc(HDC hdc) {
    std::shared_ptr<GdiObject> object;  // released after the lock: its selections go with it
    {
        // An open Canvas holds this mutex, so a DC can't leave the handle table in the middle of a
        // drawing call.
        std::lock_guard<std::mutex> lock(SelectionMutex());
        object = RemoveObject(hdc, ObjKind::MemoryDc);
        if (!object) object = RemoveObject(hdc, ObjKind::WindowDc);
    }
    return object != nullptr;
}

// False means only that the handle is no screen DC. An index without a case of its own succeeds
// with the value 0.
bool ScreenDeviceCaps(HDC hdc, int index, int& value) {
    auto dc = ScreenDcOf(hdc);
    if (!dc) return false;
    const DeviceGeometry g = dc->Geometry();
    switch (index) {
        case TECHNOLOGY: value = 1; break;  // DT_RASDISPLAY
        case HORZRES: value = g.width; break;
        case VERTRES: value = g.height; break;
        // Pixels to millimetres: 1920 pixels at 96 dpi are 1920 * 25.4 / 96 = 508.
        case HORZSIZE: value = static_cast<int>(std::lround(g.width * 25.4 / g.dpiX)); break;
        case VERTSIZE: value = static_cast<int>(std::lround(g.height * 25.4 / g.dpiY)); break;
        // A memory DC reports 32 even with a monochrome bitmap selected; only window DCs follow
        // the display setting.
        case BITSPIXEL: value = dc->kind() == ObjKind::WindowDc ? DisplayBitsPerPixel() : 32; break;
        case SIZEPALETTE: value = dc->kind() == ObjKind::WindowDc && DisplayBitsPerPixel() == 8 ? 256 : 0; break;
        case PLANES: value = 1; break;
        case LOGPIXELSX: value = g.dpiX; break;
        case LOGPIXELSY: value = g.dpiY; break;
        case ASPECTX:
        case ASPECTY: value = 36; break;
        // The diagonal that goes with 36 by 36: the square root of 2592 is about 50.9.
        case ASPECTXY: value = 51; break;
        default: value = 0; break;
    }
    return true;
}

// Opens a Canvas of its own and so takes the selection mutex. Code that already has a Canvas open
// must call CanvasFont instead, or it would lock the mutex twice.
std::shared_ptr<const font::Font> ScreenFont(HDC hdc, double* scaleX, double* scaleY) {
    Canvas c;
    if (!OpenCanvas(hdc, c)) return nullptr;
    double sx, sy;
    auto f = CanvasFont(c, sx, sy);
    if (scaleX) *scaleX = sx;
    if (scaleY) *scaleY = sy;
    return f;
}

// Gives the font for the selected LOGFONTW at the canvas's scale. The DC keeps the last one
// realized and reuses it while the font description and both scales are unchanged; the canvas lock
// guards that cache.
std::shared_ptr<const font::Font> CanvasFont(Canvas& c, double& sx, double& sy) {
    ScreenDc& dc = *c.dc;
    auto f = c.state().font.as<FontObject>();
    LOGFONTW lf{};
    if (f) lf = f->lf;
    if (!f || f->stock) {
        lf.lfHeight = -16;  // the stock font has no file: its stand-in face at the same size
        lf.lfFaceName[0] = 0;
    }
    // The scales are the lengths of the transformed unit vectors, so rotation doesn't disturb
    // them: m11 = 0 and m12 = 2, a quarter turn at double size, gives 2.
    sx = std::hypot(c.toDevice.m11, c.toDevice.m12);
    sy = std::hypot(c.toDevice.m21, c.toDevice.m22);
    // The comparison covers every byte of the LOGFONTW, including what follows the end of the face
    // name. A difference there costs only another Realize.
    if (!dc.realized || dc.realizedScaleX != sx || dc.realizedScaleY != sy ||
        std::memcmp(&dc.realizedFor, &lf, sizeof lf) != 0) {
        dc.realized = font::Font::Realize(lf, sx, sy);
        dc.realizedFor = lf;
        dc.realizedScaleX = sx;
        dc.realizedScaleY = sy;
    }
    return dc.realized;
}

// ---- The drawing call ----

bool OpenCanvas(HDC hdc, Canvas& c) {
    c.dc = ScreenDcOf(hdc);
    if (!c.dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // The lock moves into the canvas and lasts as long as it does, which keeps selections and
    // pixels steady for the whole drawing call. While a canvas is open, its thread must not call
    // anything that locks SelectionMutex.
    c.lock = std::unique_lock<std::mutex>(SelectionMutex());
    RECT area;
    // A DC without pixels still opens, with an empty clip and box, so callers must check pixels or
    // box before they draw.
    if (!c.dc->Target(c.pixels, c.origin, area)) {
        c.pixels = raster::Surface();
        c.clip = raster::Clip(raster::Rect{});
        c.box = {};
        c.toDevice = WorldToDevice(c.dc->state);
        return true;  // nothing to draw on: every call draws nothing
    }
    // From here on the clip is in surface coordinates: the DC's area is moved by the origin and
    // cut to the pixels that exist.
    const raster::Rect limit = raster::Intersect(
        {area.left + c.origin.x, area.top + c.origin.y, area.right + c.origin.x, area.bottom + c.origin.y},
        c.pixels.Bounds());
    // The clip region is kept in device coordinates, so each rectangle is moved by the origin too:
    // with origin.x = 50, columns 0 to 10 become 50 to 60.
    if (const auto& region = c.dc->state.clip) {
        std::vector<raster::Rect> rects;
        for (const RECTL& r : region->Rects()) {
            const raster::Rect part = raster::Intersect(
                {r.left + c.origin.x, r.top + c.origin.y, r.right + c.origin.x, r.bottom + c.origin.y}, limit);
            if (!part.Empty()) rects.push_back(part);
        }
        // A region with nothing left inside the limit must give an empty clip; it is not the same
        // as having no region, which allows the whole limit.
        c.clip = rects.empty() ? raster::Clip(raster::Rect{}) : raster::Clip(std::span<const raster::Rect>(rects));
    } else {
        c.clip = raster::Clip(limit);
    }
    // The box bounds the clip. The scan converters get it so as not to produce spans far outside.
    c.box = c.clip.Box(limit);
    c.toDevice = WorldToDevice(c.dc->state);
    return true;
}

// Device coordinates to surface coordinates in 28.4 fixed point: 2.5 with origin 0 becomes 40. The
// clamp at 2^30, or 67108864 pixels, keeps the cast to 32 bits from overflowing.
raster::PointFix Canvas::DeviceFix(DPoint d) const {
    const auto fix = [](double v) {
        return static_cast<int32_t>(std::clamp(std::lround(v * 16), -(1l << 30), 1l << 30));
    };
    return {fix(d.x + origin.x), fix(d.y + origin.y)};
}

raster::PointFix Canvas::Fix(double x, double y) const { return DeviceFix(toDevice.Apply({x, y})); }

raster::Pixel Canvas::Color(COLORREF c) const {
    // PALETTEINDEX values name an entry of the selected palette.
    if ((c >> 24) == 0x01) {
        // 0x01000005 means entry 5 of the palette: the low 16 bits are the index, and one past the
        // end gives black.
        if (auto pal = state().palette.as<LogPaletteObject>()) {
            const size_t i = c & 0xFFFF;
            if (i < pal->entries.size())
                c = RGB(pal->entries[i].peRed, pal->entries[i].peGreen, pal->entries[i].peBlue);
            else
                c = 0;
        }
    }
    // The top byte is masked off, so any other flag in it is ignored and the low three bytes count
    // as the colour.
    return pixels.Valid() ? pixels.FromRgb(c & 0xFFFFFF) : 0;
}

// Turns the DC's two-operand mix mode into the three-operand code FillSpans takes, so that pens
// and brushes share one way of painting.
uint8_t Canvas::FillRop() const { return raster::Rop3FromRop2(state().rop2); }

// Works out how the selected pen draws. False means there is nothing to stroke. If cosmetic comes
// back true, the line is one pixel wide and dashes holds its pattern; if false, geometric
// describes the outline to fill and dashes stays empty.
bool Canvas::Pen(bool& cosmetic, raster::Pixel& color, raster::StrokeStyle& geometric,
                 raster::LineStyle& dashes) const {
    auto pen = state().pen.as<PenObject>();
    if (!pen || pen->Null()) return false;
    color = Color(pen->color);
    const DWORD style = pen->style & PS_STYLE_MASK;
    // Only the horizontal scale counts for the width: a pen of width 3 under a scale of 2 is 6
    // pixels wide, even if the vertical scale differs.
    const double scale = std::hypot(toDevice.m11, toDevice.m12);
    const double width = pen->width * scale;
    // A geometric pen that shrinks to a pixel or less is drawn as a cosmetic line: width 1 at
    // scale 0.5 would otherwise make an outline half a pixel wide.
    cosmetic = !pen->Geometric() || width <= 1.0;
    dashes = raster::LineStyle();
    if (cosmetic) {
        // Each length is capped at 2^20, so a large DWORD can't turn negative when it becomes an
        // int.
        if (style == PS_USERSTYLE)
            for (DWORD d : pen->userStyle) dashes.dashes.push_back(static_cast<int>(std::min<DWORD>(d, 1 << 20)));
        else if (style == PS_ALTERNATE)
            dashes.dashes = {1, 1};
        else if (pen->width <= 1)
            dashes.dashes = raster::CosmeticDashes(static_cast<int>(style));
        // A standard dash style applies only to a pen whose own width is at most 1. One of width 3
        // that shrank to 0.75 pixels is drawn solid.
        return true;
    }
    geometric = raster::StrokeStyle();
    geometric.width = width;
    // Pens from CreatePen are drawn round and solid when wider than a pixel; ExtCreatePen's keep their own.
    if (pen->extended) {
        const DWORD cap = pen->style & PS_ENDCAP_MASK, join = pen->style & PS_JOIN_MASK;
        geometric.cap = cap == PS_ENDCAP_SQUARE ? raster::Cap::Square
                        : cap == PS_ENDCAP_FLAT ? raster::Cap::Flat
                                                : raster::Cap::Round;
        geometric.join = join == PS_JOIN_BEVEL   ? raster::Join::Bevel
                         : join == PS_JOIN_MITER ? raster::Join::Miter
                                                 : raster::Join::Round;
        const double w = std::max(width, 1.0);
        // Standard patterns grow with the pen: at a width of 4, PS_DASH is 12 pixels on and 4 off.
        // User lengths are multiplied by the transform's scale alone, not by the pen width.
        switch (style) {
            case PS_DASH: geometric.dashes = {3 * w, w}; break;
            case PS_DOT: geometric.dashes = {w, w}; break;
            case PS_DASHDOT: geometric.dashes = {3 * w, w, w, w}; break;
            case PS_DASHDOTDOT: geometric.dashes = {3 * w, w, w, w, w, w}; break;
            case PS_USERSTYLE:
                for (DWORD d : pen->userStyle) geometric.dashes.push_back(d * scale);
                break;
            default: break;
        }
    }
    geometric.miterLimit = state().miterLimit;
    return true;
}

// Resolves a brush: null means the selected one, 1 to 31 a system colour, anything else a handle.
// It returns false when there is no brush object; a style or pattern it can't draw gives true with
// the Null kind, so callers must check both.
bool Canvas::Brush(HBRUSH h, raster::Brush& out) const {
    std::shared_ptr<BrushObject> b;
    const auto value = reinterpret_cast<uintptr_t>(h);
    if (!h) {
        b = state().brush.as<BrushObject>();
    } else if (value > 0 && value <= 31) {  // COLOR_* + 1
        out = raster::SolidBrush(Color(SystemColor(static_cast<int>(value) - 1)));
        return true;
    } else {
        b = GetAs<BrushObject>(h);
    }
    if (!b) return false;
    // The brush origin is moved into surface coordinates, so a hatch or pattern stays aligned with
    // the DC wherever the DC sits on the surface.
    const raster::Point org{state().brushOrg.x + origin.x, state().brushOrg.y + origin.y};
    switch (b->style) {
        case BS_SOLID: out = raster::SolidBrush(Color(b->color)); return true;
        case BS_HATCHED:
            out = raster::HatchBrush(static_cast<int>(b->hatch), Color(b->color), Color(state().bkColor),
                                     state().bkMode == TRANSPARENT);
            out.origin = org;
            return true;
        case BS_PATTERN:
        case BS_DIBPATTERN:
        case BS_DIBPATTERNPT: {
            // Leaving the switch by break leads to the Null brush at the end.
            if (!b->pattern || b->pattern->width <= 0 || b->pattern->height <= 0) break;
            const DibImage& dib = *b->pattern;
            // The pattern is redrawn as a 32 bpp surface each time it is asked for, because its
            // colours can depend on the DC's current text and background colours.
            out.kind = raster::Brush::Kind::Pattern;
            out.pattern = raster::Surface::Create(dib.width, dib.height, 32);
            if (!out.pattern.Valid()) break;
            for (LONG y = 0; y < dib.height; ++y)
                for (LONG x = 0; x < dib.width; ++x) {
                    // Bits run from the left: x = 10 is in byte 1 at shift 7 - 2 = 5.
                    COLORREF c;
                    if (b->monoPattern)  // 0 bits take the text colour, 1 bits the background colour
                        c = (dib.Row(y)[x >> 3] >> (7 - (x & 7))) & 1 ? state().bkColor : state().textColor;
                    else
                        c = dib.Pixel(x, y);
                    out.pattern.Set(x, y, Color(c));
                }
            out.origin = org;
            return true;
        }
        default: break;
    }
    out = raster::Brush();
    out.kind = raster::Brush::Kind::Null;
    return true;
}

// Fills the figures with the selected brush. They are scanned together, not one by one, so a
// square inside another leaves a hole in alternate mode.
void FillFigures(Canvas& c, const std::vector<std::vector<DPoint>>& figures) {
    if (!c.pixels.Valid() || c.box.Empty()) return;
    raster::Brush brush;
    if (!c.Brush(nullptr, brush) || brush.kind == raster::Brush::Kind::Null) return;
    std::vector<raster::PointFix> pts;
    std::vector<int> counts;
    for (const auto& f : figures) {
        // Fewer than three points enclose no area. A skipped figure adds neither points nor a
        // count, as counts must add up to the points in pts.
        if (f.size() < 3) continue;
        for (const DPoint& p : f) pts.push_back(c.DeviceFix(p));
        counts.push_back(static_cast<int>(f.size()));
    }
    const auto mode = c.state().polyFillMode == WINDING ? raster::FillMode::Winding : raster::FillMode::Alternate;
    raster::FillSpans(c.pixels, raster::ScanPolygons(pts, counts, mode, c.box), brush, c.FillRop(), c.clip);
}

// Draws the figures' lines with the selected pen, along one of two ways: cosmetic lines are
// scanned directly into spans, while wide ones become polygons that are filled.
void StrokeFigures(Canvas& c, const std::vector<std::vector<DPoint>>& figures, bool closed) {
    if (!c.pixels.Valid() || c.box.Empty()) return;
    bool cosmetic;
    raster::Pixel color;
    raster::StrokeStyle stroke;
    raster::LineStyle dashes;
    if (!c.Pen(cosmetic, color, stroke, dashes)) return;
    const raster::Brush pen = raster::SolidBrush(color);
    const uint8_t rop = c.FillRop();
    if (cosmetic) {
        for (const auto& f : figures) {
            std::vector<raster::PointFix> pts;
            for (const DPoint& p : f) pts.push_back(c.DeviceFix(p));
            std::vector<raster::Span> spans;
            if (!dashes.dashes.empty() && c.state().bkMode == OPAQUE) {
                // The gaps of a styled line take the background colour.
                raster::LineStyle gaps;
                // The gap pattern is the dash pattern turned by one entry: dashes of 6 on and 2
                // off become 2 on and 6 off. Moving the position back by 6 puts it at the start of
                // the off stretch (-6 is 2 modulo 8), so the background fills just what the pen
                // leaves out.
                gaps.dashes.assign(dashes.dashes.begin() + 1, dashes.dashes.end());
                gaps.dashes.push_back(dashes.dashes.front());
                gaps.position = dashes.position - dashes.dashes.front();
                raster::ScanCosmeticLine(pts, closed, gaps, c.box, spans);
                raster::FillSpans(c.pixels, spans, raster::SolidBrush(c.Color(c.state().bkColor)), rop, c.clip);
                // Emptied so that the pen pass doesn't paint over the gap pixels as well.
                spans.clear();
            }
            raster::ScanCosmeticLine(pts, closed, dashes, c.box, spans);
            raster::FillSpans(c.pixels, spans, pen, rop, c.clip);
        }
        return;
    }
    std::vector<raster::Figure> shapes;
    for (const auto& f : figures) {
        raster::Figure shape;
        for (const DPoint& p : f) shape.points.push_back(c.DeviceFix(p));
        shape.closed = closed;
        shapes.push_back(std::move(shape));
    }
    std::vector<raster::PointFix> pts;
    std::vector<int> counts;
    // The outlines of all figures go into one winding fill, so pixels where strokes overlap are
    // painted once. With an XOR mix a second pass would undo the first.
    raster::StrokeToPolygons(shapes, stroke, pts, counts);
    raster::FillSpans(c.pixels, raster::ScanPolygons(pts, counts, raster::FillMode::Winding, c.box), pen, rop, c.clip);
}

bool SourcePixels(HDC hdc, const Canvas& held, std::shared_ptr<ScreenDc>& dc, raster::Surface& pixels, POINT& origin) {
    (void)held;  // the lock it holds covers this DC's state too
    // Handing the DC back to the caller keeps its record alive while pixels is read. OpenCanvas
    // can't be used for a source, since it would lock the mutex that held already has.
    dc = ScreenDcOf(hdc);
    if (!dc) return false;
    RECT area;
    return dc->Target(pixels, origin, area);
}

COLORREF ScreenSystemColor(int index) { return SystemColor(index); }

}  // namespace plat::gdi

using namespace plat::gdi;

WINPLAT_API HDC WINAPI CreateCompatibleDC(HDC hdc) {
    // A null handle is accepted; any other has to name an existing object, though not necessarily
    // a screen DC.
    if (hdc && !GetAnyObject(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto dc = std::make_shared<MemoryDc>();
    const HGDIOBJ bitmap = DefaultBitmap();
    // Until another bitmap is selected, the new DC is one monochrome pixel, and
    // CreateCompatibleBitmap on it gives monochrome bitmaps.
    dc->state.bitmap = Selection(bitmap, std::static_pointer_cast<SelectableObject>(GetAnyObject(bitmap)));
    // Only the resolution is taken over from the given DC; its selections and clip are not.
    if (auto screen = ScreenDcOf(hdc)) dc->dpi = screen->dpi;
    return HandleOf<HDC>(AddObject(dc));
}

namespace {
// Atomic because it is set and read without the selection mutex.
std::atomic<int> g_displayBits{32};
// The static colours of a palette display: ten at the start, ten at the end.
constexpr uint32_t kStaticColours[20] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
                                         0xC0C0C0, 0xC0DCC0, 0xA6CAF0, 0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000,
                                         0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
}  // namespace

int plat::gdi::DisplayBitsPerPixel() { return g_displayBits.load(); }

// Gives an entry of a 256-colour palette of which only the two ends are set: index 246 reads
// kStaticColours[10] and 255 reads [19]. Indexes 10 to 245, and those out of range, are black.
PALETTEENTRY plat::gdi::SystemPaletteEntry(int index) {
    uint32_t rgb = 0;
    if (index >= 0 && index < 10) rgb = kStaticColours[index];
    if (index >= 246 && index < 256) rgb = kStaticColours[index - 236];
    return PALETTEENTRY{static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb), 0};
}

// Reduces pixels already drawn in 32 bpp to the colours an 8 bpp display could show. It acts on
// window DCs only and needs an open canvas, whose lock covers the palette and the pixels.
void plat::gdi::ShowInDisplayPalette(Canvas& c, const raster::Rect& area) {
    if (DisplayBitsPerPixel() != 8 || !c.dc || c.dc->kind() != ObjKind::WindowDc || !c.pixels.Valid()) return;
    std::vector<PALETTEENTRY> palette;
    // The palette selected into the DC decides; if there is none, or it is empty, the system
    // entries stand in.
    if (auto pal = c.state().palette.as<LogPaletteObject>()) palette = pal->entries;
    if (palette.empty())
        for (int i = 0; i < 256; ++i) palette.push_back(SystemPaletteEntry(i));
    const raster::Rect r = raster::Intersect(area, c.box);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const raster::Pixel p = c.pixels.Get(x, y);
            const int red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
            long best = -1;
            raster::Pixel chosen = p;
            for (const PALETTEENTRY& e : palette) {
                // Squared distance in RGB, at most 3 * 255 * 255 = 195075.
                const long d = (red - e.peRed) * (red - e.peRed) + (green - e.peGreen) * (green - e.peGreen) +
                               (blue - e.peBlue) * (blue - e.peBlue);
                // Only a strictly smaller distance replaces the choice, so the first of several
                // equally near entries wins. A pixel that already has a palette colour is at
                // distance 0 and keeps it.
                if (best >= 0 && d >= best) continue;
                best = d;
                chosen = (raster::Pixel(e.peRed) << 16) | (raster::Pixel(e.peGreen) << 8) | e.peBlue;
            }
            c.pixels.Set(x, y, chosen);
        }
}

// Just two modes exist: 8 stays 8, and every other value is stored as 32.
WINPLAT_API void WINAPI PlatSetDisplayBitsPerPixel(int bits) { g_displayBits.store(bits == 8 ? 8 : 32); }

WINPLAT_API UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, PALETTEENTRY* pPalEntries) {
    if (!hdc || DisplayBitsPerPixel() != 8) return 0;
    UINT n = 0;
    // Stops at the end of the palette: from entry 250, a request for 10 copies 6.
    for (; pPalEntries && n < cEntries && iStart + n < 256; ++n)
        pPalEntries[n] = SystemPaletteEntry(static_cast<int>(iStart + n));
    // Without a buffer the answer is the size of the whole palette, whatever range was asked for.
    return pPalEntries ? n : 256;
}
