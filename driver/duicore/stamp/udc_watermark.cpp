// The watermark of a document drawn at the end of each page with ordinary GDI calls on the job's DC,
// which pass them to the rendering core like the application's drawing: one stamp or stamps over the
// whole page, the text turned by its angle, optionally outlined for a simulated bold and framed.
// Geometry is integer arithmetic on fixed cosine and sine tables.
#include <cmath>
#include <cstring>

#include "settings_records.h"
#include "udc_events.h"
#include "udc_job_dc.h"
#include "udc_stamp.h"
#include "win/strings.h"

namespace {

// cos and sin of -180 ... 179 degrees (and -180, -179 again) times 1,000,000, cut toward zero.
struct TrigTables {
    LONG cosine[362];
    LONG sine[362];
    TrigTables() {
        const double pi = 3.14159265358979323846;
        auto cut = [](double v) {
            // Exact values (0.5, 1, ...) must not lose a unit to the rounding of the library's result.
            const double nearest = std::round(v);
            return static_cast<LONG>(std::fabs(v - nearest) < 1e-4 ? nearest : std::trunc(v));
        };
        // Entry i holds i - 180 degrees: entry 210 is 30 degrees with sine 500000, a value the
        // library may return slightly too small, which plain cutting would turn into 499999.
        for (int i = 0; i < 362; ++i) {
            const int degrees = (i % 360) - 180;
            cosine[i] = cut(std::cos(degrees * pi / 180.0) * 1e6);
            sine[i] = cut(std::sin(degrees * pi / 180.0) * 1e6);
        }
    }
};

// The tables are built on the first call and live until the program ends, so the reference stays
// valid.
const TrigTables& Trig() {
    static const TrigTables tables;
    return tables;
}

// The C++ remainder keeps the sign of the angle, so both corrections are needed: 270 becomes -90
// and gives index 90, while -270 becomes 90 and gives index 270. The result lies within 0 to 359.
int TableIndex(LONG degrees) {
    LONG t = degrees % 360;
    if (t < -180) t += 360;
    if (t >= 180) t -= 360;
    return static_cast<int>(t + 180);
}

LONG Trunc(double v) { return static_cast<LONG>(std::trunc(v)); }

// Passed through the enumeration's LPARAM: the first three members are the question, the last two
// the answer. The face is borrowed and must outlive the enumeration.
struct FindFontQuery {
    LPCWSTR face;
    BOOL italic;
    BOOL checkItalic;
    BOOL found;
    LOGFONTW font;
};

// Returning 1 continues the enumeration and 0 ends it at the first match. GDI's own name match
// ignores case and may report other faces, so the name is compared again here.
int CALLBACK FindFontProc(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM param) {
    auto* query = reinterpret_cast<FindFontQuery*>(param);
    if (!(type & TRUETYPE_FONTTYPE)) return 1;
    if (lstrcmpW(lf->lfFaceName, query->face) != 0) return 1;
    if (query->checkItalic && (lf->lfItalic != 0) != (query->italic != 0)) return 1;
    query->font = *lf;
    query->found = TRUE;
    return 0;
}

// Everything one stamp needs.
struct Stamp {
    // The font, text colour, transparent background and baseline alignment must already be set in
    // this DC; the drawing functions rely on them.
    HDC hdc;
    TEXTMETRICW tm;
    LONG width;  // of the whole text
    BOOL simulatedBold;
    COLORREF colour;
    BOOL background;
    // Points into the caller's buffer and is not owned.
    const WCHAR* text;
    int length;
    LONG angle;
    // 2 draws an ellipse and 3 a rectangle; other values draw no frame.
    LONG frame;
    // Width of the frame's line in device pixels.
    LONG pen;
};

// A failed output is tried up to ten times with a pause of 50 ms after each, so a lasting failure
// holds up the caller for about half a second. The point is the left end of the baseline.
BOOL WriteText(const Stamp& s, POINT at) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (UduJob().ExtTextOutW(s.hdc, at.x, at.y, 0, nullptr, s.text, static_cast<UINT>(s.length), nullptr))
            return TRUE;
        UduJob().Sleep(50);
    }
    return FALSE;
}

// Draws an open line, so callers must repeat the first point at the end to close the frame. The
// pen is taken out of the DC before it is deleted.
BOOL FramePolyline(const Stamp& s, const POINT* points, int count) {
    const UduJobServices& gdi = UduJob();
    HPEN pen = gdi.CreatePen(PS_SOLID, static_cast<int>(s.pen), s.colour);
    if (!pen) return FALSE;
    HGDIOBJ old = gdi.SelectObject(s.hdc, pen);
    const BOOL ok = gdi.Polyline(s.hdc, points, count);
    gdi.SelectObject(s.hdc, old);
    gdi.DeleteObject(pen);
    return ok;
}

// The half axes are three quarters of the text's width and height, but the horizontal one is no
// smaller than the vertical: text 40 wide and 100 high gets 75 by 75, a circle. Degree 360 repeats
// degree 0 and closes the curve. The products are 64-bit because a radius times 10000 soon exceeds
// 32 bits.
BOOL DrawEllipseFrame(const Stamp& s, POINT centre) {
    const LONG rx = Trunc(s.width * 0.75), ry = Trunc(s.tm.tmHeight * 0.75);
    const LONG r = rx > ry ? rx : ry;
    POINT points[361];
    for (int u = 0; u <= 360; ++u) {
        const POINT p{centre.x + static_cast<LONG>(static_cast<LONGLONG>(r) * UduCosFactor(u) / 10000),
                      centre.y + static_cast<LONG>(static_cast<LONGLONG>(ry) * UduSinFactor(u) / 10000)};
        points[u] = UduRotatePoint(p, centre, s.angle);
    }
    return FramePolyline(s, points, 361);
}

// Uses the same half sizes as the ellipse, so the unturned frame is 1.5 times the text: 800 by 100
// gives 1200 by 150.
BOOL DrawRectFrame(const Stamp& s, POINT centre) {
    const LONG a = Trunc(s.width * 0.75), h = Trunc(s.tm.tmHeight * 0.75);
    const LONG w = a > h ? a : h;
    const POINT corners[5] = {{-w, h}, {w, h}, {w, -h}, {-w, -h}, {-w, h}};
    POINT points[5];
    for (int i = 0; i < 5; ++i)
        points[i] = UduRotatePoint({centre.x + corners[i].x, centre.y + corners[i].y}, centre, s.angle);
    return FramePolyline(s, points, 5);
}

}  // namespace

// Dividing by 100 drops the last two digits of the table value: the cosine of 45 degrees goes from
// 707106 to 7071. Users must divide their products by 10000.
LONG UduCosFactor(LONG degrees) { return Trig().cosine[TableIndex(degrees)] / 100; }
LONG UduSinFactor(LONG degrees) { return Trig().sine[TableIndex(degrees)] / 100; }

// The signs suit a y axis that points down: a point 100 to the right of the centre turned by 90
// degrees ends up 100 above it, at y - 100.
POINT UduRotatePoint(POINT p, POINT c, LONG degrees) {
    const LONGLONG cs = UduCosFactor(degrees), sn = UduSinFactor(degrees);
    const LONGLONG dx = p.x - c.x, dy = p.y - c.y;
    return POINT{static_cast<LONG>(c.x + (cs * dx + sn * dy) / 10000),
                 static_cast<LONG>(c.y + (cs * dy - sn * dx) / 10000)};
}

// On success the height is still that of the enumerated font, and width and weight are 0, so the
// caller must set the height and any weight it wants. On failure out is left untouched.
BOOL UduFindFont(HDC hdc, HMODULE, LPCWSTR face, BOOL italic, LOGFONTW* out) {
    if (!face || !face[0] || !out) return FALSE;
    FindFontQuery query{};
    query.face = face;
    query.italic = italic;
    LOGFONTW want{};
    // DEFAULT_CHARSET makes the enumeration cover the face in all its character sets.
    want.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(want.lfFaceName, face, 32);
    // The first pass insists on a design that is italic or upright as asked; the second takes the
    // face in either form. Setting lfItalic afterwards lets GDI slant an upright face.
    for (BOOL checkItalic : {TRUE, FALSE}) {
        query.checkItalic = checkItalic;
        UduJob().EnumFontFamiliesExW(hdc, &want, FindFontProc, reinterpret_cast<LPARAM>(&query), 0);
        if (query.found) break;
    }
    if (!query.found) return FALSE;
    *out = query.font;
    out->lfItalic = italic ? 1 : 0;
    out->lfWidth = 0;
    out->lfWeight = 0;
    return TRUE;
}

// A centre from a stored percent far past the page (-100 to 100 is the page) is held far outside it,
// where the stamp's own sizes still add up without overflow.
static LONG StampCentre(long long v) {
    constexpr long long kFar = 1LL << 28;
    return static_cast<LONG>(v > kFar ? kFar : v < -kFar ? -kFar : v);
}

// Draws one stamp whose text box is centred on the point, then its frame. The baseline starts half
// the width to the left and height / 2 - descent below: for text 800 wide, 100 high with descent
// 20 at (1000, 1000) that is (600, 1030). Turned by 90 degrees it becomes (1030, 1400), from where
// the font's own angle carries the text upwards.
static BOOL UduDrawStampAt(const Stamp& s, POINT centre, LONG style) {
    const UduJobServices& gdi = UduJob();
    const POINT start{centre.x - s.width / 2, centre.y + s.tm.tmHeight / 2 - s.tm.tmDescent};
    const POINT at = UduRotatePoint(start, centre, s.angle);
    BOOL ok;
    if (s.simulatedBold && (style == 3 || style == 4)) {
        // Between BeginPath and EndPath the text is recorded as outlines instead of being drawn.
        // The background mode must be transparent, because in opaque mode GDI records the text's
        // box as well.
        ok = gdi.BeginPath(s.hdc) && WriteText(s, at) && gdi.EndPath(s.hdc);
        if (ok) {
            LOGBRUSH lb{BS_SOLID, s.colour, 0};
            // The outline is 2 percent of the height above the baseline: 500 high with descent 100
            // gives 8 pixels.
            const DWORD width = static_cast<DWORD>((s.tm.tmHeight - s.tm.tmDescent) * 2 / 100);
            HPEN pen = gdi.ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_JOIN_MITER, width, &lb, 0, nullptr);
            // With background set the letters are white inside a coloured outline, otherwise
            // filled in the text colour. The stock brush is kept out of own so that only a brush
            // created here is deleted.
            HBRUSH own = s.background ? nullptr : gdi.CreateSolidBrush(s.colour);
            HGDIOBJ brush = s.background ? gdi.GetStockObject(WHITE_BRUSH) : own;
            ok = pen && brush;
            if (ok) {
                HGDIOBJ oldPen = gdi.SelectObject(s.hdc, pen);
                HGDIOBJ oldBrush = gdi.SelectObject(s.hdc, brush);
                // Winding mode keeps parts of a glyph that overlap in the same direction filled;
                // alternate mode would leave holes there.
                const int oldFill = gdi.SetPolyFillMode(s.hdc, WINDING);
                const int oldRop = gdi.SetROP2(s.hdc, R2_COPYPEN);
                ok = gdi.StrokeAndFillPath(s.hdc);
                if (oldRop) gdi.SetROP2(s.hdc, oldRop);
                if (oldFill) gdi.SetPolyFillMode(s.hdc, oldFill);
                gdi.SelectObject(s.hdc, oldBrush);
                gdi.SelectObject(s.hdc, oldPen);
            }
            if (pen) gdi.DeleteObject(pen);
            if (own) gdi.DeleteObject(own);
        }
    } else {
        ok = WriteText(s, at);
    }
    // No frame is drawn around text that could not be output.
    if (!ok) return FALSE;
    if (s.frame == 2) return DrawEllipseFrame(s, centre);
    if (s.frame == 3) return DrawRectFrame(s, centre);
    return TRUE;
}

// Repeats the stamp at a fixed pitch, the bounding box of the turned stamp plus a gap. The
// percents shift the grid by parts of one pitch, not of the page.
static BOOL UduDrawStampTiled(const Stamp& s, LONG dpiX, LONG dpiY, LONG xPercent, LONG yPercent, LONG a, LONG b,
                              LONG style) {
    LONG hw, hh;
    if (s.frame == 2 || s.frame == 3) {
        // The 0.75 matches the half sizes used by the frame functions, and half the pen is counted
        // in so that the line itself fits.
        hw = Trunc((s.width + s.pen / 2) * 0.75);
        hh = Trunc((s.tm.tmHeight + s.pen / 2) * 0.75);
    } else {
        hw = s.width / 2;
        hh = s.tm.tmHeight / 2;
    }
    // The frames are at least as wide as they are high, so the box has to follow the same rule.
    if (hh > hw) hw = hh;
    const POINT origin{0, 0};
    const POINT c1 = UduRotatePoint({-hw, hh}, origin, s.angle), c2 = UduRotatePoint({hw, hh}, origin, s.angle);
    const POINT c3 = UduRotatePoint({hw, -hh}, origin, s.angle), c4 = UduRotatePoint({-hw, -hh}, origin, s.angle);
    auto larger = [](LONG p, LONG q) { return p > q ? p : q; };
    // The differences between opposite corners give the width and height of the upright box around
    // the turned stamp.
    LONG lx = larger(std::labs(c3.x - c1.x), std::labs(c4.x - c2.x));
    LONG ly = larger(std::labs(c3.y - c1.y), std::labs(c4.y - c2.y));
    // About a sixth of an inch on each side: at 600 dpi this adds 2 * 100 = 200 pixels.
    ly += 2 * Trunc(dpiY * 0.167 + 0.5);
    // A pitch of zero would divide by zero below and keep the loop from advancing.
    if (ly <= 0) return FALSE;
    // In 64 bits: a stored percent may be anything; the remainder is within one pitch again.
    LONG y0 =
        static_cast<LONG>((static_cast<long long>(b / 2) + ly - static_cast<long long>(yPercent) * ly / 100) % ly);
    // Starts at or before the page edge while keeping the grid through the page centre: with b
    // 7000, ly 300 and 0 percent the remainder is 200, so rows begin at -100 and one of them falls
    // on 3500.
    if (y0 > 0) y0 -= ly;
    if (y0 - ly / 2 >= b) return TRUE;
    lx += 2 * Trunc(dpiX * 0.167 + 0.5);
    if (lx <= 0) return FALSE;
    LONG x0 =
        static_cast<LONG>((static_cast<long long>(lx) + static_cast<long long>(xPercent) * lx / 100 + a / 2) % lx);
    if (x0 > 0) x0 -= lx;
    // Runs until a cell begins beyond the page, so stamps cut by the far edges are drawn too. The
    // first failure ends the whole pattern.
    for (LONG y = y0; y - ly / 2 < b; y += ly)
        for (LONG x = x0; x - lx / 2 < a; x += lx)
            if (!UduDrawStampAt(s, {x, y}, style)) return FALSE;
    return TRUE;
}

// Draws in device pixels on a page a wide and b high. Everything it changes in the DC is undone on
// each way out, and without a saved state it does not begin.
BOOL UduDrawCaptionText(HDC hdc, HMODULE module, const OEMDEV* oem, LONG a, LONG b) {
    const UduJobServices& gdi = UduJob();
    if (!oem) return FALSE;
    const int saved = gdi.SaveDC(hdc);
    if (!saved) return FALSE;
    if (gdi.GetGraphicsMode(hdc) == GM_ADVANCED) {
        const XFORM identity{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
        gdi.SetWorldTransform(hdc, &identity);
    }
    gdi.SetMapMode(hdc, MM_TEXT);

    const WatermarkRecord& wm = oem->WmkInfo;
    const LONG style = wm.nStyle;
    WCHAR face[33] = {};
    std::memcpy(face, wm.szFontName, sizeof wm.szFontName);
    // A face name holds at most 31 characters and its zero, whatever the record contains.
    face[31] = 0;
    WCHAR text[130] = {};
    std::memcpy(text, wm.szWmkStr, sizeof wm.szWmkStr);
    text[129] = 0;
    const int length = lstrlenW(text);

    LOGFONTW lf;
    // There is no substitute face here: without a TrueType font of this name no watermark is drawn
    // and the result is FALSE.
    if (!UduFindFont(hdc, module, face, style == 2 || style == 4, &lf)) {
        gdi.RestoreDC(hdc, saved);
        return FALSE;
    }
    // Points become pixels at the vertical resolution: 72 points at 600 dpi give -600. Angles are
    // stored in degrees, while GDI wants tenths.
    lf.lfHeight = -MulDiv(wm.wSize, oem->nResoV, 72);
    lf.lfEscapement = lf.lfOrientation = wm.nAngle * 10;

    BOOL simulatedBold = FALSE;
    HFONT font = nullptr;
    HGDIOBJ oldFont = nullptr;
    if (style == 3 || style == 4) {
        // A face without a bold design of its own has the same font box at both weights.
        RECT own{}, bold{};
        BOOL measured = FALSE;
        if (HFONT f = gdi.CreateFontIndirectW(&lf)) {
            HGDIOBJ old = gdi.SelectObject(hdc, f);
            measured = gdi.GetFontBox(hdc, &own);
            gdi.SelectObject(hdc, old);
            gdi.DeleteObject(f);
        }
        lf.lfWeight = 700;
        if (measured) {
            measured = FALSE;
            if (HFONT f = gdi.CreateFontIndirectW(&lf)) {
                HGDIOBJ old = gdi.SelectObject(hdc, f);
                measured = gdi.GetFontBox(hdc, &bold);
                gdi.SelectObject(hdc, old);
                gdi.DeleteObject(f);
            }
        }
        // Three outcomes: if a measurement failed, the text is drawn at normal weight; if the
        // boxes are equal, at normal weight with an outline; if they differ, the real bold at 700
        // stays.
        if (!measured) {
            lf.lfWeight = 400;
        } else if (std::memcmp(&own, &bold, sizeof own) == 0) {
            lf.lfWeight = 400;
            simulatedBold = TRUE;
        }
    }
    font = gdi.CreateFontIndirectW(&lf);
    if (font) oldFont = gdi.SelectObject(hdc, font);
    if (!font || !oldFont) {
        if (font) gdi.DeleteObject(font);
        gdi.RestoreDC(hdc, saved);
        return FALSE;
    }

    // The high byte of a COLORREF selects how the colour is interpreted, so only the three colour
    // bytes are kept.
    COLORREF colour = static_cast<COLORREF>(wm.crColor) & 0xFFFFFFu;
    if (oem->nColorMode == 1) {
        // Red is the lowest byte. Pure red gives 30 * 255 / 100 = 76, and the multiplication
        // repeats that value in all three bytes as 0x4C4C4C.
        const DWORD g = (30 * (colour & 0xFF) + 59 * ((colour >> 8) & 0xFF) + 11 * ((colour >> 16) & 0xFF)) / 100;
        colour = g * 0x010101u;
    }
    const COLORREF oldColour = gdi.SetTextColor(hdc, colour);
    const int oldBk = gdi.SetBkMode(hdc, TRANSPARENT);
    const UINT oldAlign = gdi.GetTextAlign(hdc);
    // Clearing the centre and right bits leaves left alignment, so the text begins at the baseline
    // point computed for each stamp.
    gdi.SetTextAlign(hdc, (oldAlign & ~static_cast<UINT>(TA_CENTER | TA_RIGHT)) | TA_BASELINE);

    Stamp s{};
    s.hdc = hdc;
    SIZE extent{};
    // Needs the final font in the DC. The extent is measured along the line of text, so the angle
    // does not affect it.
    BOOL ok = gdi.GetTextMetricsW(hdc, &s.tm) && gdi.GetTextExtentPoint32W(hdc, text, length, &extent);
    if (ok) {
        s.width = extent.cx;
        s.simulatedBold = simulatedBold;
        s.colour = colour;
        s.background = wm.bBkGrnd;
        s.text = text;
        s.length = length;
        s.angle = wm.nAngle;
        s.frame = wm.wFrame;
        // The frame line grows with the font size: 48 points at 600 dpi give 48 pixels.
        s.pen = Trunc(oem->nResoH * 0.00167 * wm.wSize + 0.5);
        if (wm.bMultiStamp) {
            ok = UduDrawStampTiled(s, oem->nResoH, oem->nResoV, wm.ptWmkPos.x, wm.ptWmkPos.y, a, b, style);
        } else {
            // 0 percent is the centre and 100 the edge. With a = 4900, 50 gives x = 2450 + 1225 =
            // 3675; y is subtracted, so a positive percent moves the stamp up.
            const LONG x = StampCentre(a / 2 + static_cast<long long>(wm.ptWmkPos.x) * (a / 2) / 100);
            const LONG y = StampCentre(b / 2 - static_cast<long long>(wm.ptWmkPos.y) * (b / 2) / 100);
            ok = UduDrawStampAt(s, {x, y}, style);
        }
        if (ok) {
            gdi.SetTextColor(hdc, oldColour);
            gdi.ExtTextOutW(hdc, 0, 0, 0, nullptr, u" ", 1, nullptr);
        }
    }
    gdi.SetTextAlign(hdc, oldAlign);
    gdi.SetBkMode(hdc, oldBk);
    gdi.SetTextColor(hdc, oldColour);
    // The earlier font goes back into the DC first, since the font must not be selected when it is
    // deleted.
    gdi.SelectObject(hdc, oldFont);
    gdi.DeleteObject(font);
    gdi.RestoreDC(hdc, saved);
    return ok;
}
