// Text on printer DCs: a run of ExtTextOutW becomes a font object (the selected font realized at the
// device's resolution and mapping), a string object of glyph positions in device pixels, the clip, the
// foreground and opaque brushes and the mix, and goes to the core's DrvTextOut; where the core declines
// it, to the engine's EngTextOut. Underlines, strike-outs and the background of rotated runs are filled
// as paths, as GDI hands them on. Inside a path bracket the glyph outlines join the path instead.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>

#include "../engine/draw_engine.h"
#include "display_objects.h"
#include "draw_objects.h"
#include "printer_dc.h"

namespace plat::gdi {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Realizations a DC keeps; the oldest goes when another is needed.
constexpr size_t kFontsKept = 32;

// A font identity that changes with every realization, never 0 (the driver keys its downloads by it).
ULONG NextFontUniq() {
    static std::atomic<ULONG> next{0};
    ULONG v;
    do v = ++next;
    while (v == 0);
    return v;
}

struct Realized {
    FONTOBJ* fo = nullptr;
    std::shared_ptr<const font::Font> font;  // a TrueType face (null for a device font)
    LOGFONTW lf{};                           // the device form it was realized from
    double stretch = 1;                      // the width's scale over the height's (an anisotropic mapping)
    ULONG age = 0;
    // A device font of the driver: its DrvQueryFont number (0 for TrueType), metrics and glyph set.
    ULONG iFace = 0;
    const IFIMETRICS* ifi = nullptr;
    const FD_GLYPHSET* glyphSet = nullptr;
    std::map<HGLYPH, double> advances;  // asked of the driver once a glyph
    // Device pixels: the em's scale of a notional unit, ascent, descent, and the lines' places and sizes
    // (below the baseline).
    double scale = 0, ascent = 0, descent = 0;
    double underPos = 0, underSize = 1, strikePos = 0, strikeSize = 1;
    LONG escapement = 0;  // tenths of a degree on the page
};

}  // namespace

// A device font the driver offers: its number and metrics (the driver's, valid while its record is).
struct DeviceFace {
    ULONG iFace;
    const IFIMETRICS* ifi;
};

struct PrinterFonts {
    std::vector<Realized> kept;
    ULONG clock = 0;
    bool listed = false;
    std::vector<DeviceFace> device;
};

void ReleasePrinterFonts(DcObject& dc) {
    if (!dc.fonts) return;
    auto destroy = dc.core ? dc.core->Get<PFN_DrvDestroyFont>(INDEX_DrvDestroyFont) : nullptr;
    for (Realized& r : dc.fonts->kept) {
        if (destroy) destroy(r.fo);
        PlatDeleteFontObject(r.fo);
    }
    dc.fonts.reset();
}

namespace {

// The font selected into the DC as the device sees it: sizes in device pixels, the escapement turned
// by the world transform's own rotation. The stock font is the device's default font. `stretch` is the
// mapping's width scale over its height scale, for a font of no width of its own.
LOGFONTW DeviceLogFont(const DcObject& dc, const Matrix& toDevice, double& stretch) {
    LOGFONTW lf{};
    auto font = dc.state.font.as<FontObject>();
    const double sx = std::hypot(toDevice.m11, toDevice.m12), sy = std::hypot(toDevice.m21, toDevice.m22);
    stretch = 1;
    if (font && !font->stock) {
        lf = font->lf;
        auto scale = [](LONG v, double s) {
            if (v == 0) return 0L;
            const LONG r = static_cast<LONG>(std::clamp(std::lround(v * s), -(1l << 20), 1l << 20));
            return r != 0 ? r : (v < 0 ? -1L : 1L);
        };
        lf.lfHeight = scale(lf.lfHeight, sy);
        lf.lfWidth = scale(std::labs(lf.lfWidth), sx);
        if (lf.lfWidth == 0 && sx > 0 && sy > 0) stretch = sx / sy;
    } else {
        lf = dc.rec.device->devInfo.lfDefaultFont;
        if (lf.lfHeight == 0) lf.lfHeight = -std::max<LONG>(1, dc.Geometry().dpiY / 6);  // 12 points
    }
    if (lf.lfHeight == 0) lf.lfHeight = -std::max<LONG>(1, dc.Geometry().dpiY / 6);
    // The world's rotation as the page sees it (device y runs down).
    const double turn = std::atan2(-toDevice.m12, toDevice.m11) * 1800.0 / kPi;
    LONG esc = static_cast<LONG>(std::lround(lf.lfEscapement + turn)) % 3600;
    if (esc < 0) esc += 3600;
    lf.lfEscapement = lf.lfOrientation = esc;
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return lf;
}

// Family names compare without regard to case (ASCII letters; device font names are ASCII).
bool SameFamily(const WCHAR* a, const WCHAR* b, size_t limit) {
    for (size_t i = 0; i < limit; ++i) {
        WCHAR x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z') x = static_cast<WCHAR>(x - 32);
        if (y >= u'a' && y <= u'z') y = static_cast<WCHAR>(y - 32);
        if (x != y) return false;
        if (!x) return true;
    }
    return true;
}

// The driver's device fonts, asked once: DEVINFO's count, or DrvQueryFont's own when it is -1.
const std::vector<DeviceFace>& DeviceFaces(DcObject& dc, PrinterFonts& kept) {
    if (kept.listed) return kept.device;
    kept.listed = true;
    auto query = dc.core->Get<PFN_DrvQueryFont>(INDEX_DrvQueryFont);
    if (!query || !dc.rec.device) return kept.device;
    const DHPDEV dhpdev = dc.rec.device->dhpdev;
    ULONG count = dc.rec.device->devInfo.cFonts;
    ULONG_PTR id = 0;
    if (count == 0xFFFFFFFFu) count = static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(query(dhpdev, 0, 0, &id)));
    count = std::min<ULONG>(count, 4096);  // a driver's figure, not trusted past reason
    for (ULONG i = 1; i <= count; ++i)
        if (const IFIMETRICS* ifi = query(dhpdev, 0, i, &id);
            ifi && ifi->cjThis >= sizeof(IFIMETRICS) && ifi->dpwszFamilyName > 0 &&
            static_cast<ULONG>(ifi->dpwszFamilyName) + 2 <= ifi->cjThis)
            kept.device.push_back({i, ifi});
    return kept.device;
}

// The device font a logical font names (its family, the nearest slant and weight); null for none.
const DeviceFace* ChooseDeviceFont(const std::vector<DeviceFace>& faces, const LOGFONTW& lf) {
    if (!lf.lfFaceName[0]) return nullptr;
    const WCHAR* want = lf.lfFaceName[0] == u'@' ? lf.lfFaceName + 1 : lf.lfFaceName;
    const long weight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    const DeviceFace* best = nullptr;
    long bestScore = 0;
    for (const DeviceFace& f : faces) {
        const WCHAR* family =
            reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(f.ifi) + f.ifi->dpwszFamilyName);
        const size_t room = (f.ifi->cjThis - static_cast<ULONG>(f.ifi->dpwszFamilyName)) / 2;
        if (!SameFamily(family, want, std::min<size_t>(room, LF_FACESIZE))) continue;
        const bool italic = (f.ifi->fsSelection & FM_SEL_ITALIC) != 0;
        const long score =
            (italic == (lf.lfItalic != 0) ? 0 : 10000) + std::labs(static_cast<long>(f.ifi->usWinWeight) - weight);
        if (!best || score < bestScore) best = &f, bestScore = score;
    }
    return best;
}

// The glyph handle of a character in a device font's set; the default character's when it has none.
HGLYPH DeviceGlyph(const Realized& r, uint32_t ch) {
    auto find = [&](uint32_t c, HGLYPH& out) {
        if (!r.glyphSet || c > 0xFFFF) return false;
        for (ULONG i = 0; i < r.glyphSet->cRuns; ++i) {
            const WCRUN& run = r.glyphSet->awcrun[i];
            if (c >= run.wcLow && c < static_cast<uint32_t>(run.wcLow) + run.cGlyphs) {
                out = run.phg ? run.phg[c - run.wcLow] : c;
                return true;
            }
        }
        return false;
    };
    HGLYPH g = 0;
    if (find(ch, g) || find(r.ifi->wcDefaultChar, g)) return g;
    return 0;
}

HGLYPH GlyphOf(const Realized& r, uint32_t ch) { return r.font ? r.font->GlyphIndex(ch) : DeviceGlyph(r, ch); }

// A glyph's advance in device pixels: the TrueType face's, or what the driver gives for its font.
double AdvanceOf(DcObject& dc, Realized& r, HGLYPH g) {
    if (r.font) return r.font->Advance(g);
    auto known = r.advances.find(g);
    if (known != r.advances.end()) return known->second;
    double adv = r.ifi->fwdAveCharWidth * r.scale * r.stretch;
    auto data = dc.core->Get<PFN_DrvQueryFontData>(INDEX_DrvQueryFontData);
    GLYPHDATA gd{};
    if (data && data(dc.rec.device->dhpdev, r.fo, QFD_GLYPHANDBITMAP, g, &gd, nullptr, 0) != -1 && gd.fxD > 0)
        adv = gd.fxD / 16.0;
    r.advances[g] = adv;
    return adv;
}

XFORML TurnedScale(double ex, double ey, LONG escapement) {
    const double a = escapement * kPi / 1800.0;
    return XFORML{static_cast<FLOATL>(ex * std::cos(a)),
                  static_cast<FLOATL>(-ex * std::sin(a)),
                  static_cast<FLOATL>(ey * std::sin(a)),
                  static_cast<FLOATL>(ey * std::cos(a)),
                  0,
                  0};
}

// A realization of a device font for the description: its em from the height asked for.
bool RealizeDevice(DcObject& dc, const DeviceFace& face, Realized& r) {
    const IFIMETRICS& m = *face.ifi;
    const double upem = std::max<double>(1, m.fwdUnitsPerEm);
    const double cell = std::max<double>(1, m.fwdWinAscender + m.fwdWinDescender);
    const double h = r.lf.lfHeight;
    const double em = h < 0 ? -h : h * upem / cell;
    r.iFace = face.iFace;
    r.ifi = face.ifi;
    auto tree = dc.core->Get<PFN_DrvQueryFontTree>(INDEX_DrvQueryFontTree);
    ULONG_PTR id = 0;
    r.glyphSet =
        tree ? static_cast<const FD_GLYPHSET*>(tree(dc.rec.device->dhpdev, 0, face.iFace, QFT_GLYPHSET, &id)) : nullptr;
    r.scale = em / upem;
    r.escapement = r.lf.lfEscapement;
    r.ascent = m.fwdWinAscender * r.scale;
    r.descent = m.fwdWinDescender * r.scale;
    r.underPos = -m.fwdUnderscorePosition * r.scale;
    r.underSize = std::max(1.0, std::round(m.fwdUnderscoreSize * r.scale));
    r.strikePos = -m.fwdStrikeoutPosition * r.scale;
    r.strikeSize = std::max(1.0, std::round(m.fwdStrikeoutSize * r.scale));
    const XFORML xf = TurnedScale(r.scale * r.stretch, r.scale, r.escapement);
    r.fo = PlatCreateFontObject(&r.lf, face.ifi, face.iFace, NextFontUniq(), &xf);
    return r.fo != nullptr;
}

bool RealizeTrueType(Realized& r) {
    r.font = font::Font::Realize(r.lf, r.stretch, 1.0);
    if (!r.font) return false;
    // The font object's notional units to device pixels: the em on each axis, turned by the escapement
    // (the baseline counter-clockwise on the page).
    const font::Face& f = r.font->face();
    const double upem = std::max<double>(1, f.unitsPerEm);
    r.scale = r.font->emHeight() / upem;
    r.escapement = r.font->escapement();
    r.ascent = r.font->metrics().tmAscent;
    r.descent = r.font->metrics().tmDescent;
    r.underPos = std::round(-f.underlinePos * r.scale);
    r.underSize = std::max(1.0, std::round(std::max<LONG>(f.underlineSize, 1) * r.scale));
    r.strikePos = std::round(-f.strikeoutPos * r.scale);
    r.strikeSize = std::max(1.0, std::round(std::max<LONG>(f.strikeoutSize, 1) * r.scale));
    const XFORML xf = TurnedScale(r.font->emWidth() / upem, r.scale, r.escapement);
    r.fo = PlatCreateFontObject(&r.lf, nullptr, 0, NextFontUniq(), &xf);
    return r.fo != nullptr;
}

// The DC's realization of a device font description, made once and kept: a device font of the driver
// when it offers one of the face's name, as GDI's mapper prefers them, else the TrueType face.
Realized* Realize(DcObject& dc, const LOGFONTW& lf, double stretch) {
    if (!dc.fonts) dc.fonts = std::make_shared<PrinterFonts>();
    PrinterFonts& kept = *dc.fonts;
    for (Realized& r : kept.kept)
        if (r.stretch == stretch && std::memcmp(&r.lf, &lf, sizeof lf) == 0) {
            r.age = ++kept.clock;
            return &r;
        }
    Realized r;
    r.lf = lf;
    r.stretch = stretch;
    const DeviceFace* device = ChooseDeviceFont(DeviceFaces(dc, kept), lf);
    if (!(device ? RealizeDevice(dc, *device, r) : RealizeTrueType(r))) {
        if (r.fo) PlatDeleteFontObject(r.fo);
        return nullptr;
    }
    r.age = ++kept.clock;
    if (kept.kept.size() >= kFontsKept) {
        auto oldest = std::min_element(kept.kept.begin(), kept.kept.end(),
                                       [](const Realized& a, const Realized& b) { return a.age < b.age; });
        if (auto destroy = dc.core->Get<PFN_DrvDestroyFont>(INDEX_DrvDestroyFont)) destroy(oldest->fo);
        PlatDeleteFontObject(oldest->fo);
        kept.kept.erase(oldest);
    }
    kept.kept.push_back(std::move(r));
    return &kept.kept.back();
}

// The code page of a run in the font's character set, as the string object reports it.
DWORD CodePageOf(BYTE charset) {
    switch (charset) {
        case ANSI_CHARSET:
        case DEFAULT_CHARSET: return 1252;
        case SYMBOL_CHARSET: return 42;
        case SHIFTJIS_CHARSET: return 932;
        default: return 0;
    }
}

RECTL BoundsOf(std::initializer_list<DPoint> pts) {
    double l = 1e18, t = 1e18, r = -1e18, b = -1e18;
    for (const DPoint& p : pts) {
        l = std::min(l, p.x), t = std::min(t, p.y), r = std::max(r, p.x), b = std::max(b, p.y);
    }
    auto c = [](double v) { return static_cast<LONG>(std::clamp(std::lround(v), -(1l << 26), 1l << 26)); };
    return RECTL{c(l), c(t), c(r), c(b)};
}

// The device rectangle of a logical one (its corners' bounds).
RECTL DeviceRect(const Matrix& m, const RECT& r) {
    return BoundsOf({m.Apply({double(r.left), double(r.top)}), m.Apply({double(r.right), double(r.top)}),
                     m.Apply({double(r.left), double(r.bottom)}), m.Apply({double(r.right), double(r.bottom)})});
}

// A run laid out on the device: one glyph for each 16-bit unit of the string.
struct Layout {
    std::vector<WCHAR> codes;
    std::vector<HGLYPH> glyphs;
    std::vector<DPoint> origins;  // baseline origins, device pixels
    DPoint start, end;            // the run's first origin and the pen after its last glyph
    DPoint along, down;           // unit vectors: the baseline and the font's downward side
    double width = 0;             // along the baseline
};

bool IsBreak(WCHAR c) { return c == u' '; }

Layout LayOut(DcObject& dc, Realized& font, const Matrix& toDevice, DPoint ref, UINT options, const WCHAR* s, UINT n,
              const INT* lpDx) {
    Layout lay;
    const double a = font.escapement * kPi / 1800.0;
    lay.along = {std::cos(a), -std::sin(a)};
    lay.down = {std::sin(a), std::cos(a)};
    // The logical axes on the device, turned by the escapement (lpDx runs along the baseline).
    const double esc =
        font.lf.lfEscapement * kPi / 1800.0 - std::atan2(-toDevice.m12, toDevice.m11);  // escapement of the font alone
    auto turn = [&](double x, double y) {
        return DPoint{x * std::cos(esc) + y * std::sin(esc), -x * std::sin(esc) + y * std::cos(esc)};
    };
    const DPoint ax = turn(toDevice.m11, toDevice.m12), ay = turn(toDevice.m21, toDevice.m22);
    const double scaleAlong = std::hypot(ax.x, ax.y);
    const DcState& st = dc.state;
    const double extra = lpDx ? 0.0 : st.textCharExtra * scaleAlong;
    // SetTextJustification's extra space, shared out over the break characters it was counted for.
    const double breakExtra = (!lpDx && st.breakCount > 0) ? st.breakExtra * scaleAlong / st.breakCount : 0.0;

    // One glyph a character: a surrogate pair is one glyph, its string unit the pair's first, its advance
    // both units' advances.
    std::vector<DPoint> steps;
    auto dxAt = [&](UINT i) {
        const double dx = (options & ETO_PDY) ? lpDx[2 * i] : lpDx[i];
        const double dy = (options & ETO_PDY) ? lpDx[2 * i + 1] : 0.0;
        return DPoint{dx * ax.x + dy * ay.x, dx * ax.y + dy * ay.y};
    };
    for (UINT i = 0; i < n; ++i) {
        const WCHAR c = s[i];
        const bool pair = !(options & ETO_GLYPH_INDEX) && c >= 0xD800 && c <= 0xDBFF && i + 1 < n &&
                          s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
        HGLYPH g;
        if (options & ETO_GLYPH_INDEX)
            g = c;
        else if (pair)
            g = GlyphOf(font, 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) +
                                  (static_cast<uint32_t>(s[i + 1]) - 0xDC00));
        else
            g = GlyphOf(font, c);
        lay.codes.push_back(c);
        lay.glyphs.push_back(g);
        DPoint step{0, 0};
        if (lpDx) {
            step = dxAt(i);
            if (pair) {
                const DPoint second = dxAt(i + 1);
                step = {step.x + second.x, step.y + second.y};
            }
        } else {
            const double adv = AdvanceOf(dc, font, g) + extra + (IsBreak(c) ? breakExtra : 0.0);
            step = {adv * lay.along.x, adv * lay.along.y};
        }
        steps.push_back(step);
        if (pair) ++i;
    }
    DPoint total{0, 0};
    for (const DPoint& d : steps) total = {total.x + d.x, total.y + d.y};
    lay.width = total.x * lay.along.x + total.y * lay.along.y;

    // The alignment moves the first origin from the reference point.
    const UINT align = st.textAlign;
    double shiftAlong = 0, shiftDown = 0;
    if ((align & TA_CENTER) == TA_CENTER)
        shiftAlong = -lay.width / 2;
    else if (align & TA_RIGHT)
        shiftAlong = -lay.width;
    if ((align & TA_BASELINE) == TA_BASELINE)
        shiftDown = 0;
    else if (align & TA_BOTTOM)
        shiftDown = -font.descent;
    else
        shiftDown = font.ascent;
    DPoint p{ref.x + lay.along.x * shiftAlong + lay.down.x * shiftDown,
             ref.y + lay.along.y * shiftAlong + lay.down.y * shiftDown};
    lay.start = p;
    for (size_t i = 0; i < steps.size(); ++i) {
        lay.origins.push_back(p);
        p = {p.x + steps[i].x, p.y + steps[i].y};
    }
    lay.end = p;
    return lay;
}

// Where the run's text ends on the current position (TA_UPDATECP), back in logical units.
void MoveCurrentPosition(DcObject& dc, const Matrix& toDevice, DPoint ref, const Layout& lay) {
    const UINT align = dc.state.textAlign;
    double move = lay.width;
    if ((align & TA_CENTER) == TA_CENTER)
        move = 0;
    else if (align & TA_RIGHT)
        move = -lay.width;
    Matrix inverse;
    if (!toDevice.Invert(inverse)) return;
    const DPoint end = inverse.Apply({ref.x + lay.along.x * move, ref.y + lay.along.y * move});
    dc.state.position = {static_cast<LONG>(std::lround(end.x)), static_cast<LONG>(std::lround(end.y))};
}

// The four corners of a band along the run: from `from` below the baseline (negative above) for
// `height` pixels downwards, over the run's width.
std::vector<DPoint> Band(const Layout& lay, double from, double height) {
    const DPoint a{lay.start.x + lay.down.x * from, lay.start.y + lay.down.y * from};
    const DPoint b{a.x + lay.along.x * lay.width, a.y + lay.along.y * lay.width};
    const DPoint c{b.x + lay.down.x * height, b.y + lay.down.y * height};
    const DPoint d{a.x + lay.down.x * height, a.y + lay.down.y * height};
    return {a, b, c, d};
}

void AddPolygon(DevicePath& path, const std::vector<DPoint>& pts) {
    path.MoveTo(pts[0]);
    for (size_t i = 1; i < pts.size(); ++i) path.LineTo(pts[i]);
    path.Close();
}

// Underline and strike-out bands of the run (device pixels below the baseline, height).
std::vector<std::pair<double, double>> Lines(const Realized& font) {
    std::vector<std::pair<double, double>> out;
    if (font.lf.lfUnderline) out.push_back({font.underPos, font.underSize});
    if (font.lf.lfStrikeOut) out.push_back({font.strikePos, font.strikeSize});
    return out;
}

// Fills a device path with a solid colour through the core (DrvFillPath, else EngFillPath).
bool FillSolid(DcObject& dc, const DevicePath& shape, CLIPOBJ* pco, COLORREF color) {
    EnginePath path;
    FillEnginePath(shape, path);
    if (path.points.empty()) return true;
    EngineBrush brush;
    brush.target = dc.rec.pso;
    brush.bo.iSolidColor = color & 0xFFFFFFu;
    brush.solid = brush.bo.iSolidColor;
    POINTL org{0, 0};
    const MIX mix = R2_COPYPEN | (R2_COPYPEN << 8);
    SetLastError(ERROR_SUCCESS);
    if (dc.rec.surface->hooks & HOOK_FILLPATH) {
        auto f = dc.core->Get<PFN_DrvFillPath>(INDEX_DrvFillPath);
        if (f && f(dc.rec.pso, &path.po, pco, &brush.bo, &org, mix, FP_WINDINGMODE)) return true;
    }
    return EngFillPath(dc.rec.pso, &path.po, pco, &brush.bo, &org, mix, FP_WINDINGMODE) != FALSE;
}

bool Axial(const Layout& lay) { return std::fabs(lay.along.y) < 1e-9 && lay.along.x > 0; }

}  // namespace

BOOL PrinterTextOut(DcObject& dc, int x, int y, UINT options, const RECT* lprc, const WCHAR* s, UINT n,
                    const INT* lpDx) {
    if ((n && !s) || n > 0x7FFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool inPath = dc.pathState == DcBase::PathState::Open;
    if (!inPath && (!dc.pageOpen || !dc.rec.pso || !dc.rec.surface)) {
        SetLastError(ERROR_INVALID_PRINTER_STATE);
        return FALSE;
    }
    const Matrix toDevice = WorldToDevice(dc.state);
    const bool updateCp = (dc.state.textAlign & TA_UPDATECP) != 0;
    const DPoint ref = toDevice.Apply(updateCp ? DPoint{double(dc.state.position.x), double(dc.state.position.y)}
                                               : DPoint{double(x), double(y)});
    double stretch = 1;
    const Matrix textMatrix = TextToDevice(dc.state, toDevice);
    const LOGFONTW lf = DeviceLogFont(dc, textMatrix, stretch);
    Realized* rf = Realize(dc, lf, stretch);
    if (!rf) {
        SetLastError(ERROR_NOT_FOUND);
        return FALSE;
    }
    const Layout lay = LayOut(dc, *rf, textMatrix, ref, options, s, n, lpDx);
    if (updateCp) MoveCurrentPosition(dc, toDevice, ref, lay);

    if (inPath) {
        // A device font has no outlines here: the TrueType face of the same description gives them.
        std::shared_ptr<const font::Font> outlines = rf->font ? rf->font : font::Font::Realize(lf, stretch, 1.0);
        if (outlines)
            for (size_t i = 0; i < lay.glyphs.size(); ++i) {
                const HGLYPH g =
                    rf->font || (options & ETO_GLYPH_INDEX) ? lay.glyphs[i] : outlines->GlyphIndex(lay.codes[i]);
                AddGlyphOutline(*outlines, g, lay.origins[i], dc.path);
            }
        for (const auto& [from, height] : Lines(*rf)) AddPolygon(dc.path, Band(lay, from, height));
        return TRUE;
    }

    const RECTL surface{0, 0, dc.rec.surface->size.cx, dc.rec.surface->size.cy};
    const bool haveRect = lprc && (options & (ETO_OPAQUE | ETO_CLIPPED));
    const RECTL box = haveRect ? DeviceRect(toDevice, *lprc) : RECTL{};
    const bool boxEmpty = !haveRect || lprc->right == lprc->left || lprc->bottom == lprc->top;
    // The caller's rectangle on the device: a turned world makes it a quadrilateral.
    const bool boxLevel = (toDevice.m12 == 0 && toDevice.m21 == 0) || (toDevice.m11 == 0 && toDevice.m22 == 0);
    std::vector<DPoint> corners;
    if (haveRect)
        corners = {toDevice.Apply({double(lprc->left), double(lprc->top)}),
                   toDevice.Apply({double(lprc->right), double(lprc->top)}),
                   toDevice.Apply({double(lprc->right), double(lprc->bottom)}),
                   toDevice.Apply({double(lprc->left), double(lprc->bottom)})};
    // The clip: the DC's, cut to the rectangle with ETO_CLIPPED.
    Region cut;
    const Region* clipRegion = dc.state.clip.get();
    if (haveRect && (options & ETO_CLIPPED)) {
        cut = boxEmpty ? Region() : boxLevel ? Region::FromRect(box) : Region::FromPolygons({corners}, WINDING);
        if (clipRegion) cut = Region::Combine(*clipRegion, cut, RGN_AND);
        clipRegion = &cut;
        if (cut.empty()) return TRUE;
    }
    EngineClip clip;
    if (!MakeClip(clip, clipRegion, surface)) return TRUE;  // nothing of it is visible

    // The opaque rectangle: the caller's with ETO_OPAQUE, else the text's own box in the opaque mode.
    RECTL opaque{};
    RECTL* prclOpaque = nullptr;
    const double ascent = rf->ascent, descent = rf->descent;
    std::vector<DPoint> back = Band(lay, -ascent, ascent + descent);
    bool fillBack = false;
    if (haveRect && (options & ETO_OPAQUE)) {
        if (!boxEmpty && boxLevel) {
            opaque = box;
            prclOpaque = &opaque;
        } else if (!boxEmpty) {
            back = corners;
            fillBack = true;
        }
    } else if (dc.state.bkMode == OPAQUE && n > 0) {
        if (Axial(lay)) {
            opaque = BoundsOf({back[0], back[1], back[2], back[3]});
            prclOpaque = &opaque;
        } else {
            fillBack = true;  // a turned box is no rectangle: filled as a path first
        }
    }
    if (fillBack) {
        DevicePath p;
        AddPolygon(p, back);
        if (!FillSolid(dc, p, &clip.co, dc.state.bkColor)) return FALSE;
    }

    // Underlines and strike-outs: extra rectangles when the run is level, else filled paths.
    std::vector<RECTL> extra;
    std::vector<std::vector<DPoint>> turnedLines;
    if (n > 0)
        for (const auto& [from, height] : Lines(*rf)) {
            const std::vector<DPoint> band = Band(lay, from, height);
            if (Axial(lay))
                extra.push_back(BoundsOf({band[0], band[1], band[2], band[3]}));
            else
                turnedLines.push_back(band);
        }
    if (!extra.empty()) extra.push_back(RECTL{0, 0, 0, 0});

    EngineBrush fore, opaqueBrush;
    fore.target = opaqueBrush.target = dc.rec.pso;
    fore.bo.iSolidColor = fore.solid = dc.state.textColor & 0xFFFFFFu;
    opaqueBrush.bo.iSolidColor = opaqueBrush.solid = dc.state.bkColor & 0xFFFFFFu;
    POINTL org{dc.state.brushOrg.x, dc.state.brushOrg.y};
    const MIX mix = R2_COPYPEN | (R2_COPYPEN << 8);
    // A device surface whose driver takes no text gets the run as GDI hands it on then: its rectangles
    // and glyph outlines filled as paths.
    auto asPaths = [&]() {
        auto rect = [](const RECTL& r) {
            return std::vector<DPoint>{{double(r.left), double(r.top)},
                                       {double(r.right), double(r.top)},
                                       {double(r.right), double(r.bottom)},
                                       {double(r.left), double(r.bottom)}};
        };
        DevicePath background, ink;
        if (prclOpaque) AddPolygon(background, rect(*prclOpaque));
        for (size_t i = 0; i + 1 < extra.size(); ++i) AddPolygon(ink, rect(extra[i]));
        std::shared_ptr<const font::Font> outlines = rf->font ? rf->font : font::Font::Realize(lf, stretch, 1.0);
        if (outlines)
            for (size_t i = 0; i < lay.glyphs.size(); ++i) {
                const HGLYPH g =
                    rf->font || (options & ETO_GLYPH_INDEX) ? lay.glyphs[i] : outlines->GlyphIndex(lay.codes[i]);
                AddGlyphOutline(*outlines, g, lay.origins[i], ink);
            }
        return (background.empty() || FillSolid(dc, background, &clip.co, dc.state.bkColor)) &&
               (ink.empty() || FillSolid(dc, ink, &clip.co, dc.state.textColor));
    };
    auto textOut = [&](STROBJ* so) {
        SetLastError(ERROR_SUCCESS);
        RECTL* prclExtra = extra.empty() ? nullptr : extra.data();
        if (!(dc.rec.surface->hooks & HOOK_TEXTOUT) && dc.rec.pso->iType != STYPE_BITMAP) return asPaths();
        if (dc.rec.surface->hooks & HOOK_TEXTOUT) {
            auto f = dc.core->Get<PFN_DrvTextOut>(INDEX_DrvTextOut);
            if (f && f(dc.rec.pso, so, rf->fo, &clip.co, prclExtra, prclOpaque, &fore.bo, &opaqueBrush.bo, &org, mix))
                return true;
        }
        return EngTextOut(dc.rec.pso, so, rf->fo, &clip.co, prclExtra, prclOpaque, &fore.bo, &opaqueBrush.bo, &org,
                          mix) != FALSE;
    };

    bool ok = true;
    if (n > 0) {
        const ULONG count = static_cast<ULONG>(lay.glyphs.size());
        std::vector<GLYPHPOS> pos(count);
        for (ULONG i = 0; i < count; ++i) {
            pos[i].hg = lay.glyphs[i];
            pos[i].pgdf = nullptr;
            pos[i].ptl = {static_cast<LONG>(std::lround(lay.origins[i].x)),
                          static_cast<LONG>(std::lround(lay.origins[i].y))};
        }
        FLONG accel = 0;
        if (!lpDx && dc.state.textCharExtra == 0 && dc.state.breakCount == 0) accel |= SO_FLAG_DEFAULT_PLACEMENT;
        if (Axial(lay)) accel |= SO_HORIZONTAL;
        if (options & ETO_GLYPH_INDEX) accel |= SO_GLYPHINDEX_TEXTOUT;
        STROBJ* so = PlatCreateStringObject(lay.codes.data(), count, pos.data(), accel, CodePageOf(lf.lfCharSet));
        if (!so) return FALSE;
        so->rclBkGround = BoundsOf({back[0], back[1], back[2], back[3]});
        ok = textOut(so);
        PlatDeleteStringObject(so);
    } else if (prclOpaque) {
        // No characters: only the opaque rectangle, as a paint of the background colour.
        DevicePath p;
        AddPolygon(p, {{double(opaque.left), double(opaque.top)},
                       {double(opaque.right), double(opaque.top)},
                       {double(opaque.right), double(opaque.bottom)},
                       {double(opaque.left), double(opaque.bottom)}});
        ok = FillSolid(dc, p, &clip.co, dc.state.bkColor);
    }
    for (const auto& band : turnedLines) {
        DevicePath p;
        AddPolygon(p, band);
        ok = FillSolid(dc, p, &clip.co, dc.state.textColor) && ok;
    }
    return ok ? TRUE : FALSE;
}

bool MeasurePrinterFont(DcObject& dc, const std::u32string& chars, TextMeasures& out) {
    if (!dc.core || !dc.rec.device) return false;
    const Matrix toDevice = WorldToDevice(dc.state);
    double stretch = 1;
    const LOGFONTW lf = DeviceLogFont(dc, TextToDevice(dc.state, toDevice), stretch);
    Realized* rf = Realize(dc, lf, stretch);
    if (!rf) return false;
    out.scaleX = std::hypot(toDevice.m11, toDevice.m12);
    out.scaleY = std::hypot(toDevice.m21, toDevice.m22);
    out.font = rf->font;
    out.advances.clear();
    for (char32_t ch : chars) out.advances.push_back(AdvanceOf(dc, *rf, GlyphOf(*rf, ch)));
    if (rf->font) {
        out.tm = rf->font->metrics();
        out.family = rf->font->face().family;
        return true;
    }
    // A device font: its metrics scaled as its runs are placed.
    const IFIMETRICS& m = *rf->ifi;
    auto px = [](double v) { return static_cast<LONG>(std::lround(v)); };
    const double across = rf->scale, along = rf->scale * rf->stretch;
    TEXTMETRICW& tm = out.tm;
    tm = TEXTMETRICW{};
    tm.tmAscent = px(rf->ascent);
    tm.tmDescent = px(rf->descent);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - px(m.fwdUnitsPerEm * across));
    tm.tmExternalLeading = std::max<LONG>(0, px(m.fwdMacLineGap * across));
    tm.tmAveCharWidth = px(m.fwdAveCharWidth * along);
    tm.tmMaxCharWidth = px(m.fwdMaxCharInc * along);
    tm.tmWeight = m.usWinWeight;
    tm.tmItalic = (m.fsSelection & FM_SEL_ITALIC) ? 255 : 0;
    tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    tm.tmFirstChar = m.wcFirstChar;
    tm.tmLastChar = m.wcLastChar;
    tm.tmDefaultChar = m.wcDefaultChar;
    tm.tmBreakChar = m.wcBreakChar;
    tm.tmPitchAndFamily = static_cast<BYTE>((m.jWinPitchAndFamily & 0xF0) | TMPF_DEVICE | TMPF_VECTOR |
                                            ((m.jWinPitchAndFamily & 3) == FIXED_PITCH ? 0 : TMPF_FIXED_PITCH));
    tm.tmCharSet = m.jWinCharSet;
    tm.tmDigitizedAspectX = dc.Geometry().dpiX;
    tm.tmDigitizedAspectY = dc.Geometry().dpiY;
    const WCHAR* family = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(rf->ifi) + m.dpwszFamilyName);
    const size_t room = std::min<size_t>((m.cjThis - static_cast<ULONG>(m.dpwszFamilyName)) / 2, LF_FACESIZE);
    out.family.clear();
    for (size_t i = 0; i < room && family[i]; ++i) out.family.push_back(family[i]);
    return true;
}

bool TextOnNonScreenDc(HDC hdc, int x, int y, UINT options, const RECT* lprc, const WCHAR* s, UINT n, const INT* lpDx,
                       BOOL& result) {
    auto dc = GetAs<DcObject>(hdc);
    if (!dc) return false;
    std::lock_guard<std::mutex> lock(SelectionMutex());
    result = PrinterTextOut(*dc, x, y, options, lprc, s, n, lpDx);
    return true;
}

}  // namespace plat::gdi

using namespace plat::gdi;

// Each string through ExtTextOutW: on any DC.
WINPLAT_API BOOL WINAPI PolyTextOutW(HDC hdc, const POLYTEXTW* ppt, int nstrings) {
    if (nstrings < 0 || (nstrings > 0 && !ppt)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (int i = 0; i < nstrings; ++i) {
        const POLYTEXTW& t = ppt[i];
        if (!ExtTextOutW(hdc, t.x, t.y, t.uiFlags, &t.rcl, t.lpstr, t.n, t.pdx)) return FALSE;
    }
    return TRUE;
}
