// Playing metafiles onto a DC: the picture frame mapped onto the caller's rectangle, the records' own
// mapping and transforms after it, their objects in a handle table freed at the end, and every field
// read from a record checked against the record's size first.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "../gdi/dc_state.h"
#include "../gdi/draw_objects.h"
#include "emf.h"

using namespace plat::emf;
using plat::gdi::DcBase;
using plat::gdi::DcOf;
using plat::gdi::DPoint;
using plat::gdi::Matrix;
using plat::gdi::Region;
using plat::gdi::SelectionMutex;

namespace {

// The fields of one record, each read only when it lies inside the record.
class Rec {
public:
    Rec(const BYTE* p, size_t n) : p_(p), n_(n) {}
    DWORD type() const { return Get<DWORD>(0); }
    size_t size() const { return n_; }
    template <class T>
    bool At(size_t off, T& v) const {
        if (off > n_ || n_ - off < sizeof(T)) return false;
        std::memcpy(&v, p_ + off, sizeof(T));
        return true;
    }
    template <class T>
    T Get(size_t off) const {
        T v{};
        At(off, v);
        return v;
    }
    // count elements of elem bytes at off, inside the record.
    const BYTE* Array(size_t off, size_t count, size_t elem) const {
        if (off > n_ || (count && (n_ - off) / elem < count)) return nullptr;
        return p_ + off;
    }
    const BYTE* data() const { return p_; }

private:
    const BYTE* p_;
    size_t n_;
};

struct Player {
    HDC hdc = nullptr;
    HGDIOBJ* table = nullptr;
    UINT handles = 0;
    int baseDepth = 0;  // SaveDC depth of the play itself: records never restore past it
    int depth = 0;
    bool damaged = false;
    UINT played = 0;
};

bool Bad(Player& pl) {
    pl.damaged = true;
    return false;
}

// Points of the 32-bit (POINTL) or 16-bit (POINTS) forms.
bool ReadPoints(const Rec& r, size_t off, DWORD count, bool small, std::vector<POINT>& out) {
    const size_t elem = small ? 4 : 8;
    const BYTE* a = r.Array(off, count, elem);
    if (!a) return false;
    out.resize(count);
    for (DWORD i = 0; i < count; ++i) {
        if (small) {
            SHORT xy[2];
            std::memcpy(xy, a + 4 * i, 4);
            out[i] = POINT{xy[0], xy[1]};
        } else {
            std::memcpy(&out[i], a + 8 * i, 8);
        }
    }
    return true;
}

HGDIOBJ StockOrTable(const Player& pl, DWORD ih) {
    if (ih & 0x80000000u) return GetStockObject(static_cast<int>(ih & 0x7FFFFFFFu));
    return ih > 0 && ih < pl.handles ? pl.table[ih] : nullptr;
}

// Deletes a table object; when the DC holds it, the default object of its kind goes in first.
void Forget(Player& pl, DWORD ih) {
    if (ih == 0 || ih >= pl.handles || !pl.table[ih]) return;
    HGDIOBJ h = pl.table[ih];
    const DWORD kind = GetObjectType(h);
    if (kind == OBJ_PEN || kind == OBJ_EXTPEN) {
        if (GetCurrentObject(pl.hdc, OBJ_PEN) == h) SelectObject(pl.hdc, GetStockObject(BLACK_PEN));
    } else if (kind == OBJ_BRUSH) {
        if (GetCurrentObject(pl.hdc, OBJ_BRUSH) == h) SelectObject(pl.hdc, GetStockObject(WHITE_BRUSH));
    } else if (kind == OBJ_FONT) {
        if (GetCurrentObject(pl.hdc, OBJ_FONT) == h) SelectObject(pl.hdc, GetStockObject(SYSTEM_FONT));
    }
    // A saved state may still hold it: it is then left to go with the play's end.
    if (DeleteObject(h)) pl.table[ih] = nullptr;
}

bool Store(Player& pl, DWORD ih, HGDIOBJ h) {
    if (ih == 0 || ih >= pl.handles) {
        if (h) DeleteObject(h);
        return Bad(pl);
    }
    Forget(pl, ih);
    if (pl.table[ih]) DeleteObject(pl.table[ih]);
    pl.table[ih] = h;
    return h != nullptr || Bad(pl);
}

// A region of the reference device (RGNDATA) on the target device.
bool RegionData(const Player& pl, const Rec& r, size_t off, DWORD cb, HRGN& out) {
    if (!r.Array(off, cb, 1) || cb < 32) return false;
    DWORD headerSize = 0, count = 0;
    r.At(off, headerSize);
    r.At(off + 8, count);
    if (headerSize < 32 || headerSize > cb || (cb - headerSize) / 16 < count) return false;
    auto dc = DcOf(pl.hdc);
    if (!dc) return false;
    Matrix m;
    {
        std::lock_guard<std::mutex> lock(SelectionMutex());
        m = dc->state.outer;
    }
    Region all;
    for (DWORD i = 0; i < count; ++i) {
        RECTL rc;
        r.At(off + headerSize + 16 * i, rc);
        const DPoint a = m.Apply({double(rc.left), double(rc.top)}), b = m.Apply({double(rc.right), double(rc.bottom)});
        Region piece;
        if (m.m12 == 0 && m.m21 == 0) {
            auto round = [](double v) {
                return static_cast<LONG>(
                    std::lround(std::clamp(v, -double(plat::gdi::kRegionLimit), double(plat::gdi::kRegionLimit))));
            };
            piece = Region::FromRect(RECTL{round(a.x), round(a.y), round(b.x), round(b.y)});
        } else {
            piece = Region::FromPolygons(
                {{a, m.Apply({double(rc.right), double(rc.top)}), b, m.Apply({double(rc.left), double(rc.bottom)})}},
                ALTERNATE);
        }
        all = Region::Combine(all, piece, RGN_OR);
    }
    auto object = std::make_shared<plat::gdi::RegionObject>();
    object->rgn = std::move(all);
    out = plat::gdi::HandleOf<HRGN>(plat::gdi::AddObject(object));
    return true;
}

// A DIB of a record: header at offBmi (cbBmi bytes), bits at offBits (cbBits), both inside the record.
bool RecordDib(const Rec& r, DWORD offBmi, DWORD cbBmi, DWORD offBits, DWORD cbBits, UINT usage,
               plat::gdi::DibImage& out) {
    if (!r.Array(offBmi, cbBmi, 1) || !r.Array(offBits, cbBits, 1)) return false;
    std::string why;
    return plat::gdi::ReadDib(reinterpret_cast<const BITMAPINFO*>(r.data() + offBmi), cbBmi, r.data() + offBits, cbBits,
                              usage, out, why);
}

HBRUSH DibBrush(plat::gdi::DibImage dib, UINT usage, bool mono) {
    auto b = std::make_shared<plat::gdi::BrushObject>();
    b->style = mono ? BS_PATTERN : BS_DIBPATTERNPT;
    b->monoPattern = mono;
    b->usage = usage;
    b->pattern = std::make_shared<plat::gdi::DibImage>(std::move(dib));
    return plat::gdi::HandleOf<HBRUSH>(plat::gdi::AddObject(b));
}

// SETPIXELV: one device pixel of the colour at the logical point, as SetPixelV sets it (the brush,
// pen and mapping of the record's DC are left as they were).
bool SetDevicePixel(HDC hdc, LONG x, LONG y, COLORREF color) {
    auto dc = DcOf(hdc);
    if (!dc) return false;
    DPoint at;
    {
        std::lock_guard<std::mutex> lock(SelectionMutex());
        at = plat::gdi::WorldToDevice(dc->state).Apply({double(x), double(y)});
    }
    const int saved = SaveDC(hdc);
    if (!saved) return false;
    {
        std::lock_guard<std::mutex> lock(SelectionMutex());
        plat::gdi::DcState& s = dc->state;
        s.outer = Matrix();
        s.world = Matrix();
        s.mapMode = MM_TEXT;
        s.windowOrg = s.viewportOrg = POINT{0, 0};
        s.windowExt = s.viewportExt = SIZE{1, 1};
    }
    HBRUSH brush = CreateSolidBrush(color & 0xFFFFFF);
    HGDIOBJ old = SelectObject(hdc, brush);
    const BOOL ok = PatBlt(hdc, static_cast<int>(std::floor(at.x)), static_cast<int>(std::floor(at.y)), 1, 1, PATCOPY);
    SelectObject(hdc, old);
    DeleteObject(brush);
    RestoreDC(hdc, saved);
    return ok != FALSE;
}

// Plays one record; false when it is damaged (or what it asks cannot be done).
bool Play(Player& pl, const Rec& r) {
    const DWORD t = r.type();
    const HDC dc = pl.hdc;
    std::vector<POINT> pts;
    auto dword = [&](size_t off, DWORD& v) { return r.At(off, v); };
    DWORD a = 0, b = 0;
    LONG x = 0, y = 0;
    switch (t) {
        case EMR_HEADER:
        case EMR_EOF:
        case EMR_GDICOMMENT:  // EMF+ and other comments
        case 28:              // SETMETARGN
        case 16:              // SETMAPPERFLAGS
        case 23:              // SETCOLORADJUSTMENT
        case 98:              // SETICMMODE
        case 115:             // SETLAYOUT
        case 52:              // REALIZEPALETTE
            return true;
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 85:
        case 86:
        case 87:
        case 88:
        case 89: {
            const bool small = t >= 85;
            if (!dword(24, a) || !ReadPoints(r, 28, a, small, pts)) return Bad(pl);
            const DWORD kind = small ? t - 83 : t;  // 2 POLYBEZIER ... 6 POLYLINETO
            if (pts.empty()) return true;
            switch (kind) {
                case 2: return PolyBezier(dc, pts.data(), a) || Bad(pl);
                case 3: return Polygon(dc, pts.data(), static_cast<int>(a)) || Bad(pl);
                case 4: return Polyline(dc, pts.data(), static_cast<int>(a)) || Bad(pl);
                case 5: return PolyBezierTo(dc, pts.data(), a) || Bad(pl);
                default: return PolylineTo(dc, pts.data(), a) || Bad(pl);
            }
        }
        case 7:
        case 8:
        case 90:
        case 91: {
            const bool small = t >= 90;
            DWORD polys = 0, total = 0;
            if (!dword(24, polys) || !dword(28, total)) return Bad(pl);
            const BYTE* counts = r.Array(32, polys, 4);
            if (!counts || polys == 0) return Bad(pl);
            std::vector<DWORD> c(polys);
            std::memcpy(c.data(), counts, 4ull * polys);
            unsigned long long sum = 0;
            for (DWORD v : c) sum += v;
            if (sum != total || !ReadPoints(r, 32 + 4ull * polys, total, small, pts)) return Bad(pl);
            const bool polygon = t == 8 || t == 91;
            if (polygon) {
                std::vector<INT> ic(c.begin(), c.end());
                return PolyPolygon(dc, pts.data(), ic.data(), static_cast<int>(polys)) || Bad(pl);
            }
            return PolyPolyline(dc, pts.data(), c.data(), polys) || Bad(pl);
        }
        case 56:
        case 92: {
            const bool small = t == 92;
            if (!dword(24, a) || !ReadPoints(r, 28, a, small, pts)) return Bad(pl);
            const BYTE* types = r.Array(28 + (small ? 4ull : 8ull) * a, a, 1);
            if (!types) return Bad(pl);
            return a == 0 || PolyDraw(dc, pts.data(), types, static_cast<int>(a)) || Bad(pl);
        }
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 27:
        case 54:
        case 26: {
            if (!r.At(8, x) || !r.At(12, y)) return Bad(pl);
            switch (t) {
                case 9: return SetWindowExtEx(dc, x, y, nullptr) || Bad(pl);
                case 10: return SetWindowOrgEx(dc, x, y, nullptr) || Bad(pl);
                case 11: return SetViewportExtEx(dc, x, y, nullptr) || Bad(pl);
                case 12: return SetViewportOrgEx(dc, x, y, nullptr) || Bad(pl);
                case 13: return SetBrushOrgEx(dc, x, y, nullptr) || Bad(pl);
                case 27: return MoveToEx(dc, x, y, nullptr) || Bad(pl);
                case 54: return LineTo(dc, x, y) || Bad(pl);
                default: return OffsetClipRgn(dc, x, y) != ERROR || Bad(pl);
            }
        }
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
        case 22:
        case 24:
        case 25:
        case 57: {
            if (!dword(8, a)) return Bad(pl);
            switch (t) {
                case 17: return SetMapMode(dc, static_cast<int>(a)) || Bad(pl);
                case 18: return SetBkMode(dc, static_cast<int>(a)) || Bad(pl);
                case 19: return SetPolyFillMode(dc, static_cast<int>(a)) || Bad(pl);
                case 20: return SetROP2(dc, static_cast<int>(a)) || Bad(pl);
                case 21: return SetStretchBltMode(dc, static_cast<int>(a)) || Bad(pl);
                case 22: SetTextAlign(dc, a); return true;
                case 24: SetTextColor(dc, a); return true;
                case 25: SetBkColor(dc, a); return true;
                default: return SetArcDirection(dc, static_cast<int>(a)) || Bad(pl);
            }
        }
        case 29:
        case 30: {
            RECTL rc;
            if (!r.At(8, rc)) return Bad(pl);
            const int k = t == 30 ? IntersectClipRect(dc, rc.left, rc.top, rc.right, rc.bottom)
                                  : ExcludeClipRect(dc, rc.left, rc.top, rc.right, rc.bottom);
            return k != ERROR || Bad(pl);
        }
        case 31:
        case 32: {
            LONG v[4];
            if (!r.At(8, v)) return Bad(pl);
            return (t == 31 ? ScaleViewportExtEx(dc, v[0], v[1], v[2], v[3], nullptr)
                            : ScaleWindowExtEx(dc, v[0], v[1], v[2], v[3], nullptr)) ||
                   Bad(pl);
        }
        case 33:
            if (!SaveDC(dc)) return Bad(pl);
            ++pl.depth;
            return true;
        case 34: {
            LONG rel = 0;
            if (!r.At(8, rel)) return Bad(pl);
            // A record played alone restores as it says.
            if (pl.baseDepth == 0) return RestoreDC(dc, rel) || Bad(pl);
            // Relative to the records' own saves, never past the play's.
            const int level = rel < 0 ? pl.depth + rel + 1 : rel;
            if (level < 1 || level > pl.depth) return Bad(pl);
            if (!RestoreDC(dc, pl.baseDepth + level)) return Bad(pl);
            pl.depth = level - 1;
            return true;
        }
        case 35:
        case 36: {
            XFORM xf;
            if (!r.At(8, xf)) return Bad(pl);
            if (t == 35) {
                SetGraphicsMode(dc, GM_ADVANCED);
                return SetWorldTransform(dc, &xf) || Bad(pl);
            }
            if (!dword(32, a)) return Bad(pl);
            SetGraphicsMode(dc, GM_ADVANCED);
            // Metafiles write 4 for "set" (MWT_SET), which the others do not know.
            if (a == 4) return SetWorldTransform(dc, &xf) || Bad(pl);
            return ModifyWorldTransform(dc, &xf, a) || Bad(pl);
        }
        case 37: {
            if (!dword(8, a)) return Bad(pl);
            HGDIOBJ h = StockOrTable(pl, a);
            if (!h) return Bad(pl);
            return SelectObject(dc, h) != nullptr || Bad(pl);
        }
        case 38: {
            LOGPEN lp{};
            LONG raw[4];
            if (!dword(8, a) || !r.At(12, raw)) return Bad(pl);
            lp.lopnStyle = static_cast<UINT>(raw[0]);
            lp.lopnWidth = POINT{raw[1], raw[2]};
            lp.lopnColor = static_cast<COLORREF>(raw[3]);
            // Cap and join bits of old writers are not CreatePen's: keep the style only.
            return Store(pl, a,
                         CreatePen(static_cast<int>(lp.lopnStyle & PS_STYLE_MASK), lp.lopnWidth.x, lp.lopnColor));
        }
        case 95: {
            DWORD f[6];
            if (!dword(8, a) || !r.At(12, f)) return Bad(pl);
            // EXTLOGPEN32 at 28: style, width, brush style, colour, hatch, entries, then the entries.
            DWORD style = 0, width = 0, brushStyle = 0, color = 0, hatch = 0, entries = 0;
            if (!r.At(28, style) || !r.At(32, width) || !r.At(36, brushStyle) || !r.At(40, color) || !r.At(44, hatch) ||
                !r.At(48, entries))
                return Bad(pl);
            const BYTE* styleArray = r.Array(52, entries, 4);
            if (!styleArray || entries > 16) return Bad(pl);
            std::vector<DWORD> dashes(entries);
            if (entries) std::memcpy(dashes.data(), styleArray, 4ull * entries);
            LOGBRUSH lb{brushStyle, color, hatch};
            if (brushStyle == BS_PATTERN || brushStyle == BS_DIBPATTERNPT || brushStyle == BS_DIBPATTERN)
                lb.lbStyle = BS_SOLID;
            HPEN pen = ExtCreatePen(style, width, &lb, (style & PS_STYLE_MASK) == PS_USERSTYLE ? entries : 0,
                                    (style & PS_STYLE_MASK) == PS_USERSTYLE ? dashes.data() : nullptr);
            // A pen the checks refuse is drawn as a plain one of its colour and width, as GDI would.
            if (!pen)
                pen = CreatePen(
                    (style & PS_STYLE_MASK) <= PS_INSIDEFRAME ? static_cast<int>(style & PS_STYLE_MASK) : PS_SOLID,
                    static_cast<int>(std::min<DWORD>(width, 0x7FFFFFFF)), color);
            return Store(pl, a, pen);
        }
        case 39: {
            DWORD f[3];
            if (!dword(8, a) || !r.At(12, f)) return Bad(pl);
            LOGBRUSH lb{f[0], f[1], f[2]};
            if (lb.lbStyle != BS_SOLID && lb.lbStyle != BS_NULL && lb.lbStyle != BS_HATCHED) lb.lbStyle = BS_SOLID;
            return Store(pl, a, CreateBrushIndirect(&lb));
        }
        case 93:
        case 94: {
            DWORD f[5];
            if (!dword(8, a) || !r.At(12, f)) return Bad(pl);
            plat::gdi::DibImage dib;
            const UINT usage = t == 93 ? DIB_RGB_COLORS : f[0];
            if (!RecordDib(r, f[1], f[2], f[3], f[4], usage, dib)) {
                Store(pl, a, nullptr);
                return Bad(pl);
            }
            const bool mono = t == 93 && dib.bitCount == 1;
            return Store(pl, a, DibBrush(std::move(dib), usage, mono));
        }
        case 40:
            if (!dword(8, a)) return Bad(pl);
            Forget(pl, a);
            return true;
        case 42:
        case 43:
        case 44:
        case 45:
        case 46:
        case 47:
        case 55: {
            RECTL rc;
            if (!r.At(8, rc)) return Bad(pl);
            if (t == 42) return Ellipse(dc, rc.left, rc.top, rc.right, rc.bottom) || Bad(pl);
            if (t == 43) return Rectangle(dc, rc.left, rc.top, rc.right, rc.bottom) || Bad(pl);
            LONG v[4];
            if (!r.At(24, v)) return Bad(pl);
            switch (t) {
                case 44: return RoundRect(dc, rc.left, rc.top, rc.right, rc.bottom, v[0], v[1]) || Bad(pl);
                case 45: return Arc(dc, rc.left, rc.top, rc.right, rc.bottom, v[0], v[1], v[2], v[3]) || Bad(pl);
                case 46: return Chord(dc, rc.left, rc.top, rc.right, rc.bottom, v[0], v[1], v[2], v[3]) || Bad(pl);
                case 47: return Pie(dc, rc.left, rc.top, rc.right, rc.bottom, v[0], v[1], v[2], v[3]) || Bad(pl);
                default: return ArcTo(dc, rc.left, rc.top, rc.right, rc.bottom, v[0], v[1], v[2], v[3]) || Bad(pl);
            }
        }
        case 58: {
            if (!dword(8, a)) return Bad(pl);
            // Written as a float by some and as a whole number by others.
            FLOAT f;
            std::memcpy(&f, &a, 4);
            const FLOAT limit = a >= 1 && a <= 1000 ? static_cast<FLOAT>(a) : f;
            SetMiterLimit(dc, std::isfinite(limit) && limit >= 1 ? limit : 10.0f, nullptr);
            return true;
        }
        case 59: return BeginPath(dc) || Bad(pl);
        case 60: return EndPath(dc) || Bad(pl);
        case 61: return CloseFigure(dc) || Bad(pl);
        case 62: return FillPath(dc) || Bad(pl);
        case 63: return StrokeAndFillPath(dc) || Bad(pl);
        case 64: return StrokePath(dc) || Bad(pl);
        case 65: return FlattenPath(dc) || Bad(pl);
        case 67:
            if (!dword(8, a)) return Bad(pl);
            return SelectClipPath(dc, static_cast<int>(a)) || Bad(pl);
        case 68: return AbortPath(dc) || Bad(pl);
        case 71:
        case 74: {
            // FILLRGN: bounds, size, brush, data; PAINTRGN: bounds, size, data.
            if (!dword(24, a)) return Bad(pl);
            HRGN rgn = nullptr;
            const size_t off = t == 71 ? 32 : 28;
            if (!RegionData(pl, r, off, a, rgn)) return Bad(pl);
            // The region is in target device units: fill it as it is.
            bool ok;
            if (t == 71) {
                if (!dword(28, b)) {
                    DeleteObject(rgn);
                    return Bad(pl);
                }
                HGDIOBJ brush = StockOrTable(pl, b);
                ok = brush && FillRgn(dc, rgn, static_cast<HBRUSH>(brush));
            } else {
                ok = PaintRgn(dc, rgn);
            }
            DeleteObject(rgn);
            return ok || Bad(pl);
        }
        case 75: {
            DWORD cb = 0, mode = 0;
            if (!dword(8, cb) || !dword(12, mode)) return Bad(pl);
            if (cb == 0) return mode == RGN_COPY ? (SelectClipRgn(dc, nullptr), true) : Bad(pl);
            HRGN rgn = nullptr;
            if (!RegionData(pl, r, 16, cb, rgn)) return Bad(pl);
            const int kind = ExtSelectClipRgn(dc, rgn, static_cast<int>(mode));
            DeleteObject(rgn);
            return kind != ERROR || Bad(pl);
        }
        case 48: {  // SELECTPALETTE: the palette goes with the DC's state; nothing is drawn from it
            return true;
        }
        case 49:
        case 50:
        case 51: return true;
        case 15: {  // SETPIXELV
            LONG p[2];
            DWORD color = 0;
            if (!r.At(8, p) || !r.At(16, color)) return Bad(pl);
            return SetDevicePixel(dc, p[0], p[1], color) || Bad(pl);
        }
        default: {
            DWORD fontIndex = 0;
            HGDIOBJ font = nullptr;
            const int text = PlayTextRecord(dc, r.data(), r.size(), fontIndex, font);
            if (font) return Store(pl, fontIndex, font);
            if (text >= 0) return text == 1 || Bad(pl);
            bool known = false;
            const bool ok = PlayBitmapRecord(dc, r.data(), r.size(), known);
            if (known) return ok || Bad(pl);
        }
            // A record this platform cannot play is left out, as GDI leaves out what it cannot play;
            // the play then reports it.
            SetLastError(ERROR_NOT_SUPPORTED);
            return false;
    }
}

// Applications paint a gradient inside a shape as three steps: the gradient's bands XORed onto the
// page, the shape filled black over them, the same bands XORed again (outside the shape the two XORs
// cancel; inside, black XOR band is the band). That relies on both passes covering exactly the same
// pixels and on bands that meet never sharing one; a printer's rasteriser does not promise either, and
// seams or stripes are left where bands meet. Such a group is played as what it draws: the first pass
// left out, the shape, then the second pass copied inside the shape.
namespace xor_group {

constexpr DWORD kSaveDc = 33, kRestoreDc = 34, kSetRop2 = 20;

// Records that draw through the binary mix (lines, shapes, paths); the pass left out skips them.
bool Draws(DWORD t) {
    return (t >= 2 && t <= 8) || (t >= 42 && t <= 47) || (t >= 54 && t <= 56) || (t >= 59 && t <= 66) ||
           (t >= 85 && t <= 92);
}

// What a pass may hold: drawing through the mix and the state and objects it uses. Text, bitmaps and
// gradient records paint with their own operations, which the XOR pairs do not cancel.
bool Allowed(DWORD t) {
    return Draws(t) || t == kSaveDc || t == kRestoreDc || t == kSetRop2 || t == 13 || t == 19 || t == 27 || t == 29 ||
           t == 30 || (t >= 37 && t <= 40) || t == EMR_GDICOMMENT;
}

struct Group {
    size_t end = 0;                   // the first record after the group
    size_t maskFrom = 0, maskTo = 0;  // the shape's records (after its SETROP2 to copy, before the next SETROP2)
    size_t second = 0;                // the SETROP2 that starts the second pass
    size_t shape = 0;                 // the record that fills the shape
    size_t scanned = 0;               // how far the search looked
};

class Records {
public:
    Records(const MetaFileObject& mf) : mf_(mf) {}
    size_t count() const { return mf_.records.size(); }
    Rec at(size_t i) const {
        const size_t off = mf_.records[i];
        DWORD size;
        std::memcpy(&size, mf_.bytes.data() + off + 4, 4);
        return Rec(mf_.bytes.data() + off, size);
    }
    bool SetsRop(size_t i, DWORD& rop) const {
        const Rec r = at(i);
        return r.type() == kSetRop2 && r.At(8, rop);
    }

private:
    const MetaFileObject& mf_;
};

// The records of a pass that draw or make what is drawn: its saves, restores and mixes aside.
std::vector<size_t> Content(const Records& recs, size_t from, size_t to) {
    std::vector<size_t> out;
    for (size_t i = from; i < to; ++i) {
        const Rec r = recs.at(i);
        const DWORD t = r.type();
        // Which stock object a pass selects before deleting its own, and when it deletes, are its own
        // bookkeeping: the objects it makes and the shapes drawn with them are what it draws.
        if (t == kSaveDc || t == kRestoreDc || t == kSetRop2 || t == 40) continue;
        if (t == 37 && (r.Get<DWORD>(8) & 0x80000000u)) continue;
        out.push_back(i);
    }
    return out;
}

bool SameRecords(const Records& recs, const std::vector<size_t>& a, const std::vector<size_t>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const Rec x = recs.at(a[i]), y = recs.at(b[i]);
        if (x.size() != y.size() || std::memcmp(x.data(), y.data(), x.size()) != 0) return false;
    }
    return true;
}

// The shape's records: objects, and one shape filled with a solid black brush made there, outlined by
// no pen or a thin black one.
bool BlackShape(const Records& recs, size_t from, size_t to, size_t& shape) {
    std::vector<std::pair<DWORD, bool>> made;  // table index, black brush / null pen
    bool blackBrush = false, thinPen = false, found = false;
    auto madeAs = [&](DWORD ih) {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (it->first == ih) return it->second ? 1 : 0;
        return -1;
    };
    for (size_t i = from; i < to; ++i) {
        const Rec r = recs.at(i);
        const DWORD t = r.type();
        DWORD ih = 0;
        if (t == 39) {  // CREATEBRUSHINDIRECT
            DWORD f[3];
            if (!r.At(8, ih) || !r.At(12, f)) return false;
            made.emplace_back(ih, f[0] == BS_SOLID && (f[1] & 0xFFFFFF) == 0);
        } else if (t == 38) {  // CREATEPEN
            // No pen, or a thin black one (its outline is as black as the shape).
            DWORD style = 0, color = 0;
            LONG width = 0;
            if (!r.At(8, ih) || !r.At(12, style) || !r.At(16, width) || !r.At(24, color)) return false;
            const DWORD kind = style & PS_STYLE_MASK;
            made.emplace_back(ih | 0x40000000u,
                              kind == PS_NULL || (kind == PS_SOLID && width <= 1 && (color & 0xFFFFFF) == 0));
        } else if (t == 37) {  // SELECTOBJECT: a stock object or one made here
            if (!r.At(8, ih)) return false;
            if (ih & 0x80000000u) {
                const DWORD stock = ih & 0x7FFFFFFFu;
                if (stock == BLACK_BRUSH || stock <= NULL_BRUSH)
                    blackBrush = stock == BLACK_BRUSH;
                else if (stock >= WHITE_PEN && stock <= NULL_PEN)
                    thinPen = stock == NULL_PEN || stock == BLACK_PEN;
            } else if (const int brush = madeAs(ih); brush >= 0) {
                blackBrush = brush == 1;
            } else if (const int pen = madeAs(ih | 0x40000000u); pen >= 0) {
                thinPen = pen == 1;
            } else {
                return false;  // an object of before the shape: not known here
            }
        } else if (t == 40 || t == EMR_GDICOMMENT) {
        } else if (t == 3 || t == 8 || t == 86 || t == 91 || t == 42 || t == 43 || t == 44) {
            if (found || !blackBrush || !thinPen) return false;
            found = true;
            shape = i;
        } else {
            return false;
        }
    }
    return found;
}

// A group starting at the SETROP2 to XOR at `i`.
bool Find(const Records& recs, size_t i, Group& g) {
    DWORD rop = 0;
    if (!recs.SetsRop(i, rop) || rop != R2_XORPEN) return false;
    // The next SETROP2 from `from` (past those to XOR when skipXor); the end of the records counts as one
    // back to copying where endOk.
    auto nextRop = [&](size_t from, bool skipXor, bool endOk, size_t& at, DWORD& value) {
        for (at = from; at < recs.count(); ++at) {
            const DWORD t = recs.at(at).type();
            if (t == EMR_EOF) {
                value = R2_COPYPEN;
                return endOk;
            }
            if (!Allowed(t)) return false;
            if (recs.SetsRop(at, value) && (!skipXor || value != R2_XORPEN)) return true;
        }
        return false;
    };
    size_t copyAt = 0, secondAt = 0, end = 0;
    DWORD v = 0;
    const bool found = nextRop(i + 1, true, false, copyAt, v);
    // Later SETROP2s to XOR before this point start no group of their own (a play stays linear).
    g.scanned = copyAt;
    if (!found || v != R2_COPYPEN) return false;
    if (!nextRop(copyAt + 1, false, false, secondAt, v) || v != R2_XORPEN) return false;
    if (!nextRop(secondAt + 1, true, true, end, v)) return false;
    const std::vector<size_t> first = Content(recs, i + 1, copyAt), second = Content(recs, secondAt + 1, end);
    bool draws = false;
    for (size_t k : first) draws = draws || Draws(recs.at(k).type());
    if (!draws || !SameRecords(recs, first, second)) return false;
    if (!BlackShape(recs, copyAt + 1, secondAt, g.shape)) return false;
    g.maskFrom = copyAt + 1;
    g.maskTo = secondAt;
    g.second = secondAt;
    g.end = end;
    return true;
}

// A group being played: where it is, the shape's pixels and the clip cut to them (kept while the
// records' own clip stays the same).
struct Playing {
    Group g;
    bool active = false;
    Region mask;
    std::shared_ptr<const Region> clipped;
    ULONG clippedFor = 0, clippedUniq = 0;
};

bool PlayInside(Player& pl, const Rec& r, Playing& p) {
    auto dc = DcOf(pl.hdc);
    if (!dc) return Bad(pl);
    std::shared_ptr<const Region> old;
    ULONG oldUniq = 0;
    {
        std::lock_guard<std::mutex> lock(SelectionMutex());
        plat::gdi::DcState& s = dc->state;
        old = s.clip;
        oldUniq = s.clipUniq;
        if (!p.clipped || p.clippedFor != oldUniq) {
            p.clipped = std::make_shared<const Region>(old ? Region::Combine(*old, p.mask, RGN_AND) : p.mask);
            p.clippedFor = oldUniq;
            p.clippedUniq = plat::gdi::NextClipUniq();
        }
        s.clip = p.clipped;
        s.clipUniq = p.clippedUniq;
    }
    if (GetROP2(pl.hdc) == R2_XORPEN) SetROP2(pl.hdc, R2_COPYPEN);
    const bool ok = Play(pl, r);
    std::lock_guard<std::mutex> lock(SelectionMutex());
    dc->state.clip = old;
    dc->state.clipUniq = oldUniq;
    return ok;
}

// One record `i` of the group.
bool PlayGrouped(Player& pl, const Rec& r, size_t i, Playing& p) {
    const DWORD t = r.type();
    if (i < p.g.maskFrom) return Draws(t) || Play(pl, r);  // the first pass: its state and objects only
    if (i < p.g.second) {
        if (i == p.g.shape) {
            // The shape's pixels, as its fill covers them.
            HRGN h = nullptr;
            if (BeginPath(pl.hdc) && Play(pl, r) && EndPath(pl.hdc)) h = PathToRegion(pl.hdc);
            auto rgn = h ? plat::gdi::RegionOf(h) : nullptr;
            p.mask = rgn ? rgn->rgn : Region();
            if (h) DeleteObject(h);
        }
        return Play(pl, r);
    }
    if (t == kSetRop2) return SetROP2(pl.hdc, R2_COPYPEN) || Bad(pl);
    return Draws(t) ? PlayInside(pl, r, p) : Play(pl, r);
}

}  // namespace xor_group

// The map from the metafile's reference device onto the logical rectangle.
Matrix FrameMap(const ENHMETAHEADER& h, const RECT& to) {
    double l, t, r, b;  // the frame in reference device units
    if (h.szlDevice.cx > 0 && h.szlDevice.cy > 0 && h.szlMillimeters.cx > 0 && h.szlMillimeters.cy > 0 &&
        h.rclFrame.right > h.rclFrame.left && h.rclFrame.bottom > h.rclFrame.top) {
        // Micrometres are the finer figure when the header has them and they agree with the millimetres
        // (some programs write a content extent there instead of the reference device's size).
        auto agrees = [](LONG micrometres, LONG millimetres) {
            return std::labs(micrometres - millimetres * 1000L) <= 1000;
        };
        const bool micro = h.nSize >= 108 && h.szlMicrometers.cx > 0 && h.szlMicrometers.cy > 0 &&
                           agrees(h.szlMicrometers.cx, h.szlMillimeters.cx) &&
                           agrees(h.szlMicrometers.cy, h.szlMillimeters.cy);
        const double px =
            micro ? h.szlDevice.cx / (h.szlMicrometers.cx / 10.0) : h.szlDevice.cx / (h.szlMillimeters.cx * 100.0);
        const double py =
            micro ? h.szlDevice.cy / (h.szlMicrometers.cy / 10.0) : h.szlDevice.cy / (h.szlMillimeters.cy * 100.0);
        // The frame's edges are the file's own: an edge at the end of the range still maps, in doubles.
        l = h.rclFrame.left * px;
        t = h.rclFrame.top * py;
        r = (static_cast<double>(h.rclFrame.right) + 1) * px;
        b = (static_cast<double>(h.rclFrame.bottom) + 1) * py;
    } else {
        l = h.rclBounds.left;
        t = h.rclBounds.top;
        r = h.rclBounds.right + 1.0;
        b = h.rclBounds.bottom + 1.0;
    }
    Matrix m;
    if (r <= l || b <= t) return m;
    m.m11 = (static_cast<double>(to.right) - to.left) / (r - l);
    m.m22 = (static_cast<double>(to.bottom) - to.top) / (b - t);
    m.dx = to.left - l * m.m11;
    m.dy = to.top - t * m.m22;
    return m;
}

// Starts a play: the DC's state saved, the records' mapping put after the frame map.
bool Begin(Player& pl, HDC hdc, const MetaFileObject& mf, const RECT& rect) {
    auto dc = DcOf(hdc);
    if (!dc) return false;
    pl.hdc = hdc;
    pl.baseDepth = SaveDC(hdc);
    if (!pl.baseDepth) return false;
    std::lock_guard<std::mutex> lock(SelectionMutex());
    plat::gdi::DcState& s = dc->state;
    const Matrix outer = FrameMap(mf.header, rect).Then(plat::gdi::WorldToDevice(s));
    // The records start from a fresh state, drawn through the frame map.
    plat::gdi::DcState fresh;
    fresh.outer = outer;
    auto stock = [](int index) {
        HGDIOBJ h = GetStockObject(index);
        return plat::gdi::Selection(h,
                                    std::dynamic_pointer_cast<plat::gdi::SelectableObject>(plat::gdi::GetAnyObject(h)));
    };
    fresh.pen = stock(BLACK_PEN);
    fresh.brush = stock(WHITE_BRUSH);
    // Records set their world transforms without a mode of their own: the play is in the advanced mode.
    fresh.graphicsMode = GM_ADVANCED;
    fresh.font = s.font;
    fresh.bitmap = s.bitmap;
    fresh.palette = s.palette;
    fresh.clip = s.clip;
    fresh.clipUniq = s.clipUniq;
    s = fresh;
    dc->path = plat::gdi::DevicePath();
    dc->pathState = DcBase::PathState::None;
    return true;
}

// No path is being made on the DC (a group makes one of its own).
bool PathClosed(HDC hdc) {
    auto dc = DcOf(hdc);
    if (!dc) return false;
    std::lock_guard<std::mutex> lock(SelectionMutex());
    return dc->pathState == DcBase::PathState::None;
}

void End(Player& pl) {
    RestoreDC(pl.hdc, pl.baseDepth);
    for (UINT i = 1; i < pl.handles; ++i)
        if (pl.table[i]) DeleteObject(pl.table[i]);
}

BOOL Run(HDC hdc, HENHMETAFILE hmf, ENHMFENUMPROC proc, LPVOID param, const RECT* rect) {
    auto mf = plat::gdi::GetAs<MetaFileObject>(hmf);
    if (!mf) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!rect && !proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool drawing = hdc != nullptr;
    Player pl;
    std::vector<HGDIOBJ> table(std::max<size_t>(1, mf->header.nHandles), nullptr);
    pl.table = table.data();
    pl.handles = static_cast<UINT>(table.size());
    if (drawing && !Begin(pl, hdc, *mf, rect ? *rect : RECT{0, 0, 0, 0})) return FALSE;
    bool stopped = false;
    std::vector<std::pair<DWORD, DWORD>> left;
    const xor_group::Records recs(*mf);
    xor_group::Playing group;
    size_t searchFrom = 0;
    for (size_t index = 0; index < mf->records.size(); ++index) {
        const size_t off = mf->records[index];
        const auto* rec = reinterpret_cast<const ENHMETARECORD*>(mf->bytes.data() + off);
        if (proc) {
            if (!proc(hdc, reinterpret_cast<HANDLETABLE*>(pl.table), rec, static_cast<int>(pl.handles),
                      reinterpret_cast<LPARAM>(param))) {
                stopped = true;
                break;
            }
            continue;
        }
        DWORD size;
        std::memcpy(&size, mf->bytes.data() + off + 4, 4);
        const Rec r(mf->bytes.data() + off, size);
        if (drawing && !group.active && index >= searchFrom && r.type() == xor_group::kSetRop2 && PathClosed(hdc)) {
            group = xor_group::Playing();
            group.active = xor_group::Find(recs, index, group.g);
            searchFrom = std::max(index + 1, group.g.scanned);
        }
        SetLastError(ERROR_SUCCESS);
        const bool played = group.active ? xor_group::PlayGrouped(pl, r, index, group) : Play(pl, r);
        if (group.active && index + 1 >= group.g.end) group = xor_group::Playing();
        if (played) {
            ++pl.played;
            continue;
        }
        // The rest of the page plays; each record left out is noted with its cause.
        const DWORD why = GetLastError();
        left.emplace_back(r.type(), why ? why : ERROR_INVALID_DATA);
    }
    if (!proc) {
        mf->played = pl.played;
        mf->skipped = static_cast<UINT>(left.size());
        mf->leftOut = left;
    }
    if (drawing) End(pl);
    if (stopped) return FALSE;
    if (!left.empty()) {
        SetLastError(pl.damaged ? ERROR_INVALID_DATA : left.front().second);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

WINPLAT_API BOOL WINAPI PlayEnhMetaFile(HDC hdc, HENHMETAFILE hmf, const RECT* lprect) {
    if (!DcOf(hdc)) return FALSE;
    return Run(hdc, hmf, nullptr, nullptr, lprect);
}

WINPLAT_API BOOL WINAPI EnumEnhMetaFile(HDC hdc, HENHMETAFILE hmf, ENHMFENUMPROC proc, LPVOID param,
                                        const RECT* lpRect) {
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hdc && !lpRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Run(hdc, hmf, proc, param, lpRect);
}

// One record from an enumeration: its size is checked against itself, its objects go in the caller's table.
WINPLAT_API BOOL WINAPI PlayEnhMetaFileRecord(HDC hdc, HANDLETABLE* pht, const ENHMETARECORD* pmr, UINT cht) {
    if (!pmr || !pht || cht == 0 || pmr->nSize < 8 || pmr->nSize % 4) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!DcOf(hdc)) return FALSE;
    Player pl;
    pl.hdc = hdc;
    pl.table = pht->objectHandle;
    pl.handles = cht;
    // Inside an enumeration the play's own save is the last one made before the records'.
    pl.baseDepth = 0;
    SetLastError(ERROR_SUCCESS);
    if (!Play(pl, Rec(reinterpret_cast<const BYTE*>(pmr), pmr->nSize)) || pl.damaged) {
        if (pl.damaged || GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    return TRUE;
}
