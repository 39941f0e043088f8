// The font and placement of the watermark sample, taken from a watermark record, and the sample
// picture drawn from it.
#include <cmath>
#include <cstring>

#include "oemdev.h"
#include "framework/page_neighbours.h"
#include "dialogs/watermark/watermark_sample.h"
#include "framework/preview/sheet_geometry.h"
#include "model_data.h"
#include "proc_state.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/memory.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/watermark_setting_ids.h"

#pragma pack(push, 1)
// Laid over a caller's plain byte buffer. The functions below copy it in and out with memcpy, so
// the buffer needs no alignment but must hold the whole record. SetupTextFont fills the text,
// font, colour and placement; DrawWatermarkSample reads the paper sizes and writes rcPage.
struct TextSampleRecord {
    LONG rcPaper[4];       // 0.1 mm
    LONG rcPaperInch[4];   // 1/100 inch
    LONG rcPaperPoint[4];  // points
    WCHAR szText[64];
    LOGFONTW font;
    LONG crColor;
    LONG x;
    LONG y;
    LONG frame;
    LONG rcPage[4];
};
#pragma pack(pop)
// The rectangles take 48 bytes and the text 128, which puts the font at 176; its 92 bytes put the
// colour at 268, and 32 more bytes end the record at 300. A changed field breaks the build here
// instead of shifting the data.
static_assert(sizeof(TextSampleRecord) == 300 && offsetof(TextSampleRecord, font) == 176 &&
              offsetof(TextSampleRecord, crColor) == 268);

namespace {

// Output precision of a LOGFONTW: TrueType faces only.
constexpr BYTE kTrueTypeOnly = 7;

// Carries the wanted name into the font enumeration and the first match out of it. `face` is only
// borrowed and must outlive the enumeration.
struct FaceMatch {
    const WCHAR* face;
    bool found;
    LOGFONTW font;
};

// Returning 1 asks for the next font and 0 ends the enumeration, so the first exact match is kept.
// Upper and lower case count as different.
int CALLBACK FirstSameFace(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM param) {
    auto* m = reinterpret_cast<FaceMatch*>(param);
    for (int i = 0; i < LF_FACESIZE; ++i) {
        if (lf->lfFaceName[i] != m->face[i]) return 1;
        // Both names end here, so whatever follows the terminator is not compared.
        if (!lf->lfFaceName[i]) break;
    }
    m->font = *lf;
    m->found = true;
    return 0;
}

}  // namespace

void SetFontStyle(BYTE* sample, SHORT style) {
    if (!sample) return;
    LOGFONTW font;
    std::memcpy(&font, sample + offsetof(TextSampleRecord, font), sizeof font);
    switch (style) {
        // Weight 400 is normal and 700 is bold; styles 2 and 4 add italics. Any other style leaves
        // the font in the sample untouched.
        case 1: font.lfWeight = 400, font.lfItalic = 0; break;
        case 2: font.lfWeight = 400, font.lfItalic = 1; break;
        case 3: font.lfWeight = 700, font.lfItalic = 0; break;
        case 4: font.lfWeight = 700, font.lfItalic = 1; break;
        default: return;
    }
    std::memcpy(sample + offsetof(TextSampleRecord, font), &font, sizeof font);
}

void SetupTextFont(BYTE* sample, const WatermarkRecord* watermark) {
    if (!sample || !watermark) return;
    const WatermarkRecord w = *watermark;
    TextSampleRecord r;
    std::memcpy(&r, sample, sizeof r);
    const BYTE* record = reinterpret_cast<const BYTE*>(&w);
    BYTE* text = reinterpret_cast<BYTE*>(&r) + offsetof(TextSampleRecord, szText);
    std::memset(text, 0, 64 * sizeof(WCHAR));
    // At most 63 characters are taken into the cleared 64, so the last one stays zero and ends
    // even a text that had to be cut.
    std::memcpy(text, record + offsetof(WatermarkRecord, szWmkStr), 63 * sizeof(WCHAR));
    WCHAR face[LF_FACESIZE] = {};
    std::memcpy(face, record + offsetof(WatermarkRecord, szFontName), sizeof face);
    face[LF_FACESIZE - 1] = 0;
    LOGFONTW font{};
    if (HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr)) {
        FaceMatch match{face, false, {}};
        LOGFONTW want{};
        // The request names no face and accepts every character set, so the enumeration runs over
        // the installed faces and FirstSameFace does the choosing.
        want.lfCharSet = DEFAULT_CHARSET;
        EnumFontFamiliesExW(dc, &want, FirstSameFace, reinterpret_cast<LPARAM>(&match), 0);
        if (match.found) {
            font = match.font;
        } else if (HGDIOBJ gui = GetStockObject(DEFAULT_GUI_FONT)) {
            // An unknown face borrows the remaining attributes of the dialog font. Its name is
            // still overwritten below, which leaves the final choice of a substitute to the font
            // mapper.
            GetObjectW(gui, sizeof font, &font);
        }
        DeleteDC(dc);
    }
    font.lfOutPrecision = kTrueTypeOnly;
    std::memcpy(font.lfFaceName, face, sizeof face);
    static const WCHAR kCourier[] = u"Courier";
    // The terminator is part of the comparison, so "Courier New" does not match. Courier itself is
    // a bitmap face, which does not fit the TrueType-only precision set above, so its TrueType
    // relative is used.
    if (std::memcmp(face, kCourier, sizeof kCourier) == 0) {
        static const WCHAR kCourierNew[] = u"Courier New";
        std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
        std::memcpy(font.lfFaceName, kCourierNew, sizeof kCourierNew);
    }
    r.font = font;
    // SetFontStyle edits the buffer and not `r`, so the record is written out before the call and
    // read back after it. Without the second read the final copy would undo the style.
    std::memcpy(sample, &r, sizeof r);
    SetFontStyle(sample, w.nStyle);
    std::memcpy(&r, sample, sizeof r);
    font = r.font;
    // The height stays positive here and DrawWatermarkSample turns its sign. The escapement counts
    // tenths of a degree, so an angle of 45 becomes 450.
    font.lfHeight = w.wSize;
    font.lfWidth = 0;
    font.lfEscapement = w.nAngle * 10;
    r.font = font;
    r.crColor = w.crColor;
    r.x = w.ptWmkPos.x;
    r.y = w.ptWmkPos.y;
    r.frame = w.wFrame;
    std::memcpy(sample, &r, sizeof r);
}

// ---- The sample picture ---------------------------------------------------------------------------

namespace {

constexpr int kSampleControl = IDC_WATERMARK_SETTING_WM_SAMPLE;

// 1,000,000 times the cosine and sine of k - 180 degrees, truncated toward zero.
struct TurnTables {
    LONG cosine[360];
    LONG sine[360];
    TurnTables() {
        const double rad = 3.14159265358979323846 / 180.0;
        for (int k = 0; k < 360; ++k) {
            cosine[k] = static_cast<LONG>(std::trunc(1000000.0 * std::cos((k - 180) * rad)));
            sine[k] = static_cast<LONG>(std::trunc(1000000.0 * std::sin((k - 180) * rad)));
        }
    }
};
// Built on the first call and kept, so later angles cost only a lookup.
const TurnTables& Turns() {
    static const TurnTables t;
    return t;
}

// The table value of a whole angle, scaled to 10,000.
LONG CosOf(LONG a) { return Turns().cosine[((a + 180) % 360 + 360) % 360] / 100; }
// The remainder of a negative number is negative in C++, so 360 is added before the second
// remainder. For -270: -90, then 270, which is the entry for 90 degrees and gives 10000.
LONG SinOf(LONG a) { return Turns().sine[((a + 180) % 360 + 360) % 360] / 100; }
// Multiplied before dividing to keep the digits: 100 with 7071 (45 degrees) gives 70, cut toward
// zero. The product stays within 32 bits for values up to about 214,000.
LONG Scaled(LONG v, LONG t) { return v * t / 10000; }

// (x, y) turned by the angle: counter-clockwise on a screen whose y axis points down.
POINT Turned(LONG x, LONG y, LONG a) {
    // For example, (100, 0) turned by 90 degrees has c = 0 and s = 10000 and becomes (0, -100),
    // straight above the centre.
    const LONG c = CosOf(a), s = SinOf(a);
    return POINT{Scaled(x, c) + Scaled(y, s), Scaled(y, c) - Scaled(x, s)};
}

// Sizes in the units of the mapped page. `s` is the measure the frame's padding is taken from: the
// font size, or 0.43 of it for repeated marks.
struct Placement {
    LONG angle, width, height, frame, s;
};

// One text centred on (cx, cy), turned by the angle, with its frame.
void DrawOneText(HDC dc, const WCHAR* text, int length, LONG cx, LONG cy, const Placement& p) {
    const LONG c = CosOf(p.angle), s = SinOf(p.angle);
    const LONG h2 = p.height / 2, w2 = p.width / 2;
    // TextOutW starts at the text's top left corner and turns about it, so that corner is found by
    // turning (-w2, -h2) round the centre. At angle 0, a text of 100 by 20 centred on (300, 400)
    // starts at (250, 390).
    const LONG x = cx + (Scaled(-h2, s) - Scaled(w2, c)), y = cy + (Scaled(-h2, c) + Scaled(w2, s));
    TextOutW(dc, x, y, text, length);
    if (p.frame == 2) {
        const LONG a1 = static_cast<LONG>(0.65 * (p.width + p.s / 4)),
                   b1 = static_cast<LONG>(0.65 * (p.height + p.s / 6));
        // The half width is not allowed below the half height, so a very short text gets a circle
        // and not an upright ellipse. The ring is drawn as points because GDI's own ellipse cannot
        // be tilted; degree 360 repeats degree 0 and closes it.
        const LONG rx = a1 > b1 ? a1 : b1, ry = b1;
        POINT ring[361];
        for (int d = 0; d <= 360; ++d) {
            const POINT t = Turned(Scaled(rx, CosOf(d)), Scaled(ry, SinOf(d)), p.angle);
            ring[d] = POINT{cx + t.x, cy + t.y};
        }
        Polyline(dc, ring, 361);
    } else if (p.frame == 3) {
        const LONG a1 = static_cast<LONG>(0.65 * (p.width + p.s / 4)),
                   b1 = static_cast<LONG>(0.65 * (p.height + p.s / 4));
        const LONG hw = a1 > b1 ? a1 : b1, hh = b1;
        // Polyline does not close a figure by itself, so the first corner is given again as the
        // fifth.
        const LONG corners[5][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}, {-hw, -hh}};
        POINT box[5];
        for (int i = 0; i < 5; ++i) {
            const POINT t = Turned(corners[i][0], corners[i][1], p.angle);
            box[i] = POINT{cx + t.x, cy + t.y};
        }
        Polyline(dc, box, 5);
    }
}

// Brings a negative remainder into 0 to m - 1: -30 with 100 gives 70. `m` must be above zero.
LONG PositiveMod(LONG v, LONG m) { return ((v % m) + m) % m; }

// The repeated watermark: a grid through the paper's centre, moved by x percent of the horizontal
// pitch to the right and y percent of the vertical pitch upward.
void DrawTiles(HDC dc, const WCHAR* text, int length, LONG W, LONG H, LONG xPercent, LONG yPercent, Placement p) {
    const LONG f = p.s;
    LONG hw = p.width / 2, hh = p.height / 2;
    if (p.frame == 2 || p.frame == 3) {
        hw = static_cast<LONG>(0.65 * (p.width + f / 2));
        hh = static_cast<LONG>(0.65 * (p.height + f / 2));
    }
    if (hh > hw) hw = hh;
    // Two neighbouring corners of the turned half box are enough, as the other two mirror them.
    // The larger doubled distance is the space one mark needs across and down.
    const POINT d1 = Turned(hw, hh, p.angle), d2 = Turned(hw, -hh, p.angle);
    auto span = [](LONG v) { return 2 * (v < 0 ? -v : v); };
    // The extra 20 separates the marks and also keeps both pitches above zero, without which the
    // loops below would not end. An upright half box of 50 by 10 gives pitches of 120 and 40.
    const LONG P = (span(d1.x) > span(d2.x) ? span(d1.x) : span(d2.x)) + 20;
    const LONG Q = (span(d1.y) > span(d2.y) ? span(d1.y) : span(d2.y)) + 20;
    // With H = 842, Q = 40 and no shift, 461 leaves 21, and one step back starts at -19. The rows
    // then run -19, 21 and on to 421, the paper's middle. Starting at or above the edge also draws
    // marks that are partly cut off.
    LONG row = PositiveMod(H / 2 + Q - yPercent * Q / 100, Q);
    if (row > 0) row -= Q;
    LONG first = PositiveMod(W / 2 + xPercent * P / 100 + P, P);
    if (first > 0) first -= P;
    // A row or column is drawn as long as its near edge lies on the paper, even when its centre is
    // already outside.
    for (LONG cy = row; cy - Q / 2 < H; cy += Q)
        for (LONG cx = first; cx - P / 2 < W; cx += P) DrawOneText(dc, text, length, cx, cy, p);
}

// Four corner marks of 12 pixels, 5 in from the sides and 8 from the top and bottom.
void DrawOverlayMarks(HDC dc, const RECT& page, COLORREF colour) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    // The right and bottom of a RECT lie one pixel outside the page, hence the extra 1. The last
    // two numbers of each corner below point its arms inward.
    const LONG left = page.left + 5, right = page.right - 1 - 5, top = page.top + 8, bottom = page.bottom - 1 - 8;
    const LONG corners[4][4] = {{left, top, 1, 1}, {right, top, -1, 1}, {left, bottom, 1, -1}, {right, bottom, -1, -1}};
    for (const auto& c : corners) {
        MoveToEx(dc, c[0], c[1], nullptr);
        LineTo(dc, c[0] + 12 * c[2], c[1]);
        MoveToEx(dc, c[0], c[1], nullptr);
        LineTo(dc, c[0], c[1] + 12 * c[3]);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

bool OverlayInUse(const ModelData* m, const OEMDEV* o) {
    if (!m || !o) return false;
    // Overlay_DlgType decides which setting answers: types 0 and 1 use the bOverlay flag, type 2
    // looks only at the switch, and any other type means no overlay.
    if (m->Overlay_DlgType == 0 || m->Overlay_DlgType == 1) return o->bOverlay != 0;
    if (m->Overlay_DlgType == 2) return o->nOverlay_Switch_op == 2 || o->nOverlay_Switch_op == 3;
    return false;
}

}  // namespace

namespace {

// On a display of 256 colours the sample brings its own palette: the system's entries, white, the
// watermark colour and its light tint, so that neither is shown as the nearest system colour.
void CopyToDisplay(HDC target, HDC picture, LONG cw, LONG ch, COLORREF colour) {
    if (GetDeviceCaps(target, BITSPIXEL) != 8) {
        BitBlt(target, 0, 0, cw, ch, picture, 0, 0, SRCCOPY);
        return;
    }
    // LOGPALETTE already contains one entry, so 255 more make the 256.
    const size_t bytes = sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY);
    auto* pal = static_cast<LOGPALETTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
    if (!pal) return;
    pal->palVersion = 0x300;
    pal->palNumEntries = 256;
    GetSystemPaletteEntries(target, 0, 253, pal->palPalEntry);
    const BYTE r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    pal->palPalEntry[253] = {255, 255, 255, 0};
    pal->palPalEntry[254] = {r, g, b, 0};
    // The same lightening as for a transparent watermark in the sample: 0 becomes 125 and 255
    // becomes 252.
    pal->palPalEntry[255] = {static_cast<BYTE>(r / 2 + 125), static_cast<BYTE>(g / 2 + 125),
                             static_cast<BYTE>(b / 2 + 125), 0};
    HPALETTE palette = CreatePalette(pal);
    HeapFree(GetProcessHeap(), 0, pal);
    if (!palette) return;
    HPALETTE old = SelectPalette(target, palette, TRUE);
    RealizePalette(target);
    const int mode = SetStretchBltMode(target, COLORONCOLOR);
    StretchBlt(target, 0, 0, cw, ch, picture, 0, 0, cw, ch, SRCCOPY);
    SetStretchBltMode(target, mode);
    // The old palette has to be selected again before the new one is deleted, since a palette
    // still selected in a device context must not be deleted.
    if (old) SelectPalette(target, old, TRUE);
    RealizePalette(target);
    DeleteObject(palette);
}

}  // namespace

// Text, font, frame and position come from the sample buffer, but colour, size, angle and flags
// from the settings, so SetupTextFont must have run on the same record first. All drawing goes to
// an off-screen bitmap, which is copied to the control in one step.
void DrawWatermarkSample(BYTE* sample, HWND dialog, const OEMDEV* settings) {
    HWND control = dialog ? GetDlgItem(dialog, kSampleControl) : nullptr;
    if (!sample || !control || !settings) return;
    TextSampleRecord r;
    std::memcpy(&r, sample, sizeof r);
    const WatermarkRecord w = settings->WmkInfo;
    const ModelData* m = ProcModel();
    RECT client{};
    GetClientRect(control, &client);
    const LONG cw = client.right - client.left, ch = client.bottom - client.top;
    const LONG paperW = r.rcPaper[2], paperH = r.rcPaper[3];
    const LONG W = r.rcPaperPoint[2], H = r.rcPaperPoint[3];
    if (cw <= 0 || ch <= 0) return;
    HDC target = GetDC(control);
    if (!target) return;
    HDC dc = CreateCompatibleDC(target);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = cw;
    // A negative height makes the bitmap's rows run from the top down.
    info.bmiHeader.biHeight = -ch;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP picture = dc ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!picture) {
        if (dc) DeleteDC(dc);
        ReleaseDC(control, target);
        return;
    }
    HGDIOBJ oldPicture = SelectObject(dc, picture);
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    FillRect(dc, &client, white);
    DrawPreviewFrame(dc, &client);
    // A paper of no size shows the frame alone.
    if (paperW > 0 && paperH > 0 && W > 0 && H > 0) {
        LONG pw, ph;
        // The longer side takes eight tenths of the control and the other follows the paper's
        // shape. For paper of 2100 by 2970 in a control 200 high, the page is 160 high and 113
        // wide. The 64-bit product keeps large paper sizes from overflowing.
        if (paperW < paperH) {
            ph = ch * 8 / 10;
            pw = static_cast<LONG>(static_cast<long long>(ph) * paperW / paperH);
        } else {
            pw = cw * 8 / 10;
            ph = static_cast<LONG>(static_cast<long long>(pw) * paperH / paperW);
        }
        const RECT page{(cw - pw) / 2, (ch - ph) / 2, (cw - pw) / 2 + pw, (ch - ph) / 2 + ph};
        std::memcpy(r.rcPage, &page, sizeof page);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        HGDIOBJ oldBrush = SelectObject(dc, white);
        Rectangle(dc, page.left, page.top, page.right, page.bottom);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);

        LONG red = w.crColor & 0xFF, green = (w.crColor >> 8) & 0xFF, blue = (w.crColor >> 16) & 0xFF;
        // Lightening comes before the grey step, so a transparent colour is made grey from its
        // tint.
        if (w.bBkGrnd) red = red / 2 + 125, green = green / 2 + 125, blue = blue / 2 + 125;
        const bool grey = !m || m->WatermarkColor != 1 || settings->nColorMode == 1;
        // The weights add up to 100, so white stays 255, while pure red becomes 76. Grey is also
        // used when no model data is at hand.
        if (grey) red = green = blue = (30 * red + 59 * green + 11 * blue) / 100;
        const COLORREF colour = RGB(red, green, blue);
        if (OverlayInUse(m, settings)) DrawOverlayMarks(dc, page, grey ? RGB(0x80, 0x80, 0x80) : RGB(0, 0, 0));

        const int saved = SaveDC(dc);
        // From here to RestoreDC the page is measured in points, W by H, whatever its size in
        // pixels, so font size, pen width and positions need no scaling of their own. The extents
        // take effect only in a mapping mode such as this one, so the mode is set first.
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, W, H, nullptr);
        SetViewportExtEx(dc, pw, ph, nullptr);
        SetViewportOrgEx(dc, page.left, page.top, nullptr);
        IntersectClipRect(dc, 10, 10, W - 10, H - 10);
        LOGFONTW lf = r.font;
        // A negative height asks for the size of the characters themselves, without the internal
        // leading that a positive one includes.
        lf.lfHeight = -lf.lfHeight;
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
        WCHAR text[64] = {};
        std::memcpy(text, r.szText, sizeof text);
        text[63] = 0;
        const int length = lstrlenW(text);
        SIZE extent{};
        TEXTMETRICW tm{};
        // Must follow the selection of the font, because both measurements describe the font
        // currently in the device context.
        GetTextExtentPoint32W(dc, text, length, &extent);
        GetTextMetricsW(dc, &tm);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, colour);
        // At size 48 the ellipse gets a line of 4 points and the rectangle one of 3. Small sizes
        // divide down to 0, which GDI draws one pixel wide.
        HPEN pen = CreatePen(PS_SOLID, w.wSize / (r.frame == 2 ? 12 : 16), colour);
        HGDIOBJ oldPen2 = pen ? SelectObject(dc, pen) : nullptr;
        HGDIOBJ oldBrush2 = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Placement p{w.nAngle, extent.cx, tm.tmHeight, r.frame,
                    w.bMultiStamp ? static_cast<LONG>(0.43 * w.wSize) : w.wSize};
        if (w.bMultiStamp) {
            DrawTiles(dc, text, length, W, H, r.x, r.y, p);
        } else {
            // At 100 percent the centre lies on the paper's edge. With W = 595 and x = 50, cx is
            // 297 + 148 = 445; a positive y is subtracted because the page's y axis points down.
            const LONG cx = W / 2 + (W / 2) * r.x / 100, cy = H / 2 - (H / 2) * r.y / 100;
            DrawOneText(dc, text, length, cx, cy, p);
        }
        SelectObject(dc, oldBrush2);
        if (oldPen2) SelectObject(dc, oldPen2);
        if (pen) DeleteObject(pen);
        if (oldFont) SelectObject(dc, oldFont);
        if (font) DeleteObject(font);
        // Brings back pixel units and removes the clipping. The copy below reads this device
        // context in its own units, so without this it would take the wrong area.
        RestoreDC(dc, saved);
    }
    CopyToDisplay(target, dc, cw, ch, w.crColor);
    SelectObject(dc, oldPicture);
    DeleteObject(picture);
    DeleteDC(dc);
    ReleaseDC(control, target);
    // The page's place is kept with the sample.
    std::memcpy(sample + offsetof(TextSampleRecord, rcPage), r.rcPage, sizeof r.rcPage);
}
