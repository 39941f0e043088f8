// The paper view compositor: decision tables from the settings record to pictures and places.
#include "settings_records.h"
#include "framework/preview/paper_view.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/custom_paper_limits.h"
#include "base/paper_sizes.h"
#include "base/session_accessors.h"
#include "framework/preview/finishing_marks.h"
#include "framework/preview/function_icons.h"
#include "framework/preview/page_badges.h"
#include "framework/preview/picture_blits.h"
#include "framework/preview/preview_pane_state.h"
#include "framework/preview/sheet_geometry.h"
#include "framework/framework.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "sheet_session.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/kernel.h"
#include "win/strings.h"

namespace {

// ---- what the settings say ----
bool Booklet(const OEMDEV* s) { return s->nDuplex == 3 || s->nDuplex == 4; }
// Codes 7 to 9 are the three poster rows of kPosterSheets, which ChoosePreviewSheet indexes with
// nNup - 7, so widening this range means extending that table too.
bool Poster(const OEMDEV* s) { return s->bNup && s->nNup >= 7 && s->nNup <= 9; }
// The N-up code; posters count as none.
LONG Nup(const OEMDEV* s) { return s->bNup && !Poster(s) ? s->nNup : 0; }
// Codes 1 and 3 are the two-page and six-page grids, which have unequal rows and columns. Their
// pages fit better on a sheet turned against the orientation setting, so ChoosePreviewSheet
// inverts its choice for them.
bool Rotates(const OEMDEV* s) { return Nup(s) == 1 || Nup(s) == 3; }
bool LayoutOn(const OEMDEV* s, int mode) { return s->bLayout && s->nLayoutMode == mode; }
// A booklet or a layout of modes 0 to 5 turns the sheet.
bool SheetFlips(const OEMDEV* s) { return Booklet(s) || (s->bLayout && s->nLayoutMode <= 5); }
// The layout puts two pages side by side on the sheet drawn (frame kind 2 without a booklet).
bool LayoutSpreads(const OEMDEV* s, BOOL landscape) {
    // Modes 0 and 1 spread on either sheet; 2 and 3 need a landscape sheet, 4 and 5 a portrait
    // one. The same split decides the picture in PreviewImageId and the halves in
    // DrawWatermarkMarks, so the three must agree.
    if (!s->bLayout) return false;
    const BYTE m = s->nLayoutMode;
    return m == 0 || m == 1 || (landscape && (m == 2 || m == 3)) || (!landscape && (m == 4 || m == 5));
}
// An all-zero rectangle counts as empty, which is how DrawPreviewSheet and DrawPageFrame tell
// later layers that there is nothing to draw on.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
LONG Abs(LONG v) { return v < 0 ? -v : v; }

// A plain picture centred on a point.
void Centred(HDC hdc, LONG cx, LONG cy, LONG id, DWORD rop) {
    // An id of 0 or a picture whose size can't be read draws nothing.
    int w = 0, h = 0;
    if (id && GetPictureSize(id, &w, &h)) DrawPictureRop(hdc, cx - w / 2, cy - h / 2, id, rop);
}

// ---- text helpers ----
void Append(WCHAR* out, int capacity, const WCHAR* text) {
    // Finds the present end of the text first, so out must already be terminated and capacity must
    // be at least 1. Text that doesn't fit is cut at capacity - 1 characters, and a null text
    // appends nothing.
    int n = 0;
    while (n < capacity - 1 && out[n]) ++n;
    for (int i = 0; text && text[i] && n < capacity - 1; ++i) out[n++] = text[i];
    out[n] = 0;
}
void AppendAscii(WCHAR* out, int capacity, const char* text) {
    WCHAR w[64] = {};
    // Widens at most 63 characters; the zeroed buffer supplies the terminator. This suits ASCII,
    // as each char is simply cast.
    for (int i = 0; text[i] && i < 63; ++i) w[i] = static_cast<WCHAR>(text[i]);
    Append(out, capacity, w);
}
int Length(const WCHAR* s) {
    int n = 0;
    while (s[n]) ++n;
    return n;
}
SIZE Extent(HDC hdc, const WCHAR* s, int n) {
    // Stays 0 by 0 for an empty string, so callers can centre or subtract without a special case.
    SIZE size = {0, 0};
    if (n > 0) GetTextExtentPoint32W(hdc, s, n, &size);
    return size;
}

// ---- trigonometric tables: the angle taken about half a degree larger, rounded ----
struct TrigTables {
    short cosine[3601];
    short sine[3601];
};
const TrigTables& Trig() {
    static const std::unique_ptr<TrigTables> t = [] {
        auto r = std::make_unique<TrigTables>();
        for (int a = 0; a <= 3600; ++a) {
            // The 0.45 degree offset means the table isn't exact at the right angles: entry 0
            // holds cosine 999 and sine 8, and entry 900 holds cosine -8 and sine 999. The factor
            // 999 keeps the values within a short.
            const double rad = (a / 10.0 + 0.45) * 3.14159265358979323846 / 180.0;
            r->cosine[a] = static_cast<short>(std::lround(999.0 * std::cos(rad)));
            r->sine[a] = static_cast<short>(std::lround(999.0 * std::sin(rad)));
        }
        return r;
    }();
    return *t;
}
int Angle(int tenths) {
    // The remainder keeps the sign of its operand in C++, so -450 stays -450 here and the next
    // line turns it into 3150. A full turn, 3600, becomes 0.
    tenths %= 3600;
    return tenths < 0 ? tenths + 3600 : tenths;
}

// ---- the content pictures: normal, enlarged, reduced; rows 0 and 1 by set and N-up code ----
constexpr LONG kContent01[2][6][2][3] = {
    {{{219, 247, 231}, {217, 246, 230}},
     {{221, 249, 237}, {220, 248, 236}},
     {{223, 251, 239}, {222, 250, 238}},
     {{225, 253, 241}, {224, 252, 240}},
     {{227, 255, 243}, {226, 254, 242}},
     {{229, 258, 245}, {228, 256, 244}}},
    {{{259, 283, 271}, {260, 284, 272}},
     {{261, 285, 273}, {262, 286, 274}},
     {{263, 287, 275}, {264, 288, 276}},
     {{265, 289, 277}, {266, 290, 278}},
     {{267, 291, 279}, {268, 292, 280}},
     {{269, 293, 281}, {270, 294, 282}}},
};

// Divider by N-up code 1 to 5, frame kind 1 to 3, landscape or portrait.
constexpr LONG kDividers[5][3][2] = {
    {{297, 298}, {334, 337}, {11291, 11292}}, {{299, 300}, {339, 340}, {11293, 11294}},
    {{301, 302}, {341, 342}, {11295, 11296}}, {{303, 304}, {343, 344}, {11297, 11298}},
    {{305, 306}, {345, 346}, {11299, 11300}},
};

// Poster sheets by nNup 7 to 9: {not portrait, portrait} x {no margin line, margin line}: image, mask.
constexpr LONG kPosterSheets[3][2][2][2] = {
    {{{9977, 9976}, {530, 529}}, {{9983, 9982}, {536, 535}}},
    {{{9979, 9978}, {532, 531}}, {{9985, 9984}, {538, 537}}},
    {{{9981, 9980}, {534, 533}}, {{9987, 9986}, {540, 539}}},
};

// Returns the picture id; DrawPageNumberBadges takes id + 1 as its mask. The numbers listed are
// those the corner tables in DrawPageNumbers can produce, so a new table entry such as 8 needs a
// picture here or its cell stays blank.
LONG BadgeOf(LONG page) {
    switch (page) {
        case 1: return 307;
        case 2: return 309;
        case 3: return 311;
        case 4: return 313;
        case 5: return 315;
        case 6: return 317;
        case 7: return 319;
        case 9: return 321;
        case 13: return 323;
        case 16: return 325;
        default: return 0;
    }
}

// Page numbers of the four corner cells by nPageLayout 4 to 7; none otherwise.
bool Corners(LONG order, const LONG (&table)[4][4], LONG out[4]) {
    // On false, out is left unwritten, so callers must not draw from it. Order 5, for example,
    // copies row 1 of the table.
    if (order < 4 || order > 7) return false;
    std::memcpy(out, table[order - 4], sizeof table[0]);
    return true;
}

// ---- the placeholder watermark ----
struct Region {
    RECT r;
    // Reverses the direction of the watermark's position offset in WatermarkText; the text itself
    // isn't reflected.
    bool mirrored;
};

void WatermarkText(HDC hdc, const RECT& cell, const OEMDEV* s, bool mirrored, int angle) {
    static const WCHAR kStars[] = u"********";
    const SIZE ext = Extent(hdc, kStars, 8);
    const LONG hx = ext.cx / 2, hy = ext.cy / 2;
    // ExtTextOutW places the text by its top left corner and turns it about that point, so the
    // corner is worked back from the cell centre. With text 80 by 16 at angle 0, hx is 40, hy is
    // 8, the cosine 999 and the sine 8, which puts x 40 left of the centre and y 7 above it.
    const LONG c = PreviewCos(angle), sn = PreviewSin(angle);
    LONG x = (cell.left + cell.right) / 2 + (-sn * hy - c * hx) / 1000;
    LONG y = (cell.top + cell.bottom) / 2 + (sn * hx - c * hy) / 1000;
    const LONG px = s->WmkInfo.ptWmkPos.x, py = s->WmkInfo.ptWmkPos.y;
    const LONG sign = mirrored ? -1 : 1;
    const LONG dx = (cell.right - cell.left) / 3, dy = (cell.bottom - cell.top) / 3;
    // Positions from -33 to 33, and those beyond 100 either way, keep the text centred. The two
    // outer bands move it by a third of the cell: in a cell 90 wide, a position of 50 moves it 30
    // right, or 30 left when mirrored.
    if (px >= -100 && px <= -34)
        x -= sign * dx;
    else if (px >= 34 && px <= 100)
        x += sign * dx;
    if (py >= -100 && py <= -34)
        y -= sign * dy;
    else if (py >= 34 && py <= 100)
        y += sign * dy;
    // Clipping to the cell keeps long or turned text from running into the neighbouring page.
    ExtTextOutW(hdc, x, y, ETO_CLIPPED, &cell, kStars, 8, nullptr);
}

// ---- paper labels ----
bool SizedPaper(LONG code) { return code == PAPER_CODE_USER || IsCustomOrFormCode(code); }

// The size part of a label: " (WxHmm)" or " (WxH")".
void AppendSize(const ModelData* m, WCHAR* line, int capacity, LONG code, BYTE unit, LONG wMm, LONG lMm, LONG wIn,
                LONG lIn, LONG wUm, LONG lUm) {
    WCHAR a[64], b[64];
    // Unit 0 means millimetres, and the sizes come in tenths, so 2100 stands for 210 mm. The inch
    // arguments aren't read on this path.
    if (!unit) {
        FormatDecimalFraction(wMm, 10, a, 64);
        FormatDecimalFraction(lMm, 10, b, 64);
        AppendAscii(line, capacity, " (");
        Append(line, capacity, a);
        AppendAscii(line, capacity, "x");
        Append(line, capacity, b);
        AppendAscii(line, capacity, "mm)");
        return;
    }
    // FigureType 1 shows inches to three decimals, otherwise to two; scale serves both the
    // conversion and the formatting below.
    const bool thousandths = m && m->FigureType == 1;
    const LONG scale = thousandths ? 1000 : 100;
    LONG w = wIn, l = lIn;
    // The user-defined code keeps the inch values handed in, already at the display scale, so they
    // aren't rounded a second time. Other codes are converted from millimetres.
    if (code != PAPER_CODE_USER) {
        LONG minW = 0, minL = 0, maxW = 0, maxL = 0;
        GetPaperSizeLimits(m, &minW, &minL, &maxW, &maxL);
        const bool registered = code >= PAPER_CODE_CUSTOM_FIRST && code <= PAPER_CODE_CUSTOM_LAST;
        // An inch is 254 tenths of a millimetre, and adding 127 rounds to nearest: 2100 at scale
        // 100 gives 210127 / 254 = 827, or 8.27 inches. A registered size equal to a limit is
        // rounded inwards, so the label never shows a size outside the range: 3000 as the minimum
        // gives 1182 instead of 1181, and 1480 as the maximum gives 582 instead of 583.
        auto convert = [&](LONG v, LONG minimum, LONG maximum, LONG own) -> LONG {
            if (thousandths && registered && own)
                return static_cast<LONG>((static_cast<LONGLONG>(own) * 10 + 127) / 254);
            LONG add = 127;
            if (registered && v == minimum)
                add = 253;
            else if (registered && v == maximum)
                add = 0;
            return static_cast<LONG>((static_cast<LONGLONG>(v) * scale + add) / 254);
        };
        w = convert(wMm, minW, maxW, wUm);
        l = convert(lMm, minL, maxL, lUm);
    }
    FormatDecimalFraction(w, scale, a, 64);
    FormatDecimalFraction(l, scale, b, 64);
    AppendAscii(line, capacity, " (");
    Append(line, capacity, a);
    AppendAscii(line, capacity, "x");
    Append(line, capacity, b);
    AppendAscii(line, capacity, "\")");
}

// The text is shortened only when wider than the box less 2 pixels on each side. The length passed
// on is that of the string really shown, which may be the fitted copy.
void DrawLabelLine(HDC hdc, const RECT& inner, LONG x, LONG y, const WCHAR* text) {
    WCHAR fitted[300];
    const int n = Length(text);
    const SIZE ext = Extent(hdc, text, n);
    const int available = (inner.right - inner.left) - 2 * 2;
    const WCHAR* shown = text;
    if (ext.cx > available) {
        FitTextWithEllipsis(hdc, text, n, ext.cx, available, fitted, 300);
        shown = fitted;
    }
    ExtTextOutW(hdc, x, y, ETO_CLIPPED, &inner, shown, static_cast<UINT>(Length(shown)), nullptr);
}

// The label of one side: its name and, for custom papers, its size.
// givenSize: the size given stands even for the user-defined code (a paper profile's size).
void PaperLine(const ModelData* m, const OEMDEV* s, LONG code, bool outputSide, bool fromOutputList, LONG wMm, LONG lMm,
               bool sizeKnown, bool givenSize, WCHAR* line, int capacity) {
    line[0] = 0;
    BYTE unit = 0;
    // For the output list, mode 3 is tried first; mode 1 follows if that fails or leaves the name
    // empty. Both write to the same buffer, so the later result stands.
    if (fromOutputList) {
        if (!GetPaperDisplayName(m, s, nullptr, code, line, capacity, 3, &unit) || !line[0])
            GetPaperDisplayName(m, s, nullptr, code, line, capacity, 1, &unit);
    } else {
        GetPaperDisplayName(m, s, nullptr, code, line, capacity, 1, &unit);
    }
    if (!SizedPaper(code)) return;
    // The user-defined paper has its own unit and its own stored sizes in millimetres and inches
    // for each side. The size arguments are ignored here, and the stored inches reach AppendSize
    // unconverted.
    if (code == PAPER_CODE_USER && !givenSize) {
        unit = outputSide ? s->byUnitOutUserDefPaper : s->byUnitInUserDefPaper;
        const OemSize16 mm = outputSide ? s->sizOutUserDefPaperMM : s->sizInUserDefPaperMM;
        const OemSize32 in = outputSide ? s->sizOutUserDefPaperIN : s->sizInUserDefPaperIN;
        AppendSize(m, line, capacity, code, unit, mm.cx, mm.cy, in.cx, in.cy, 0, 0);
        return;
    }
    if (givenSize) unit = 0;  // a profile's size is in millimetres whatever list named the paper
    // Passing zeros for the inches is sound because AppendSize derives them from millimetres for
    // other codes, and a user-defined code gets here only with givenSize, which has just forced
    // the unit to millimetres.
    if (sizeKnown) AppendSize(m, line, capacity, code, unit, wMm, lMm, 0, 0, 0, 0);
}

}  // namespace

// Takes tenths of a degree, negative or beyond a full turn as well, and returns the cosine times
// 999. WatermarkText divides by 1000 after multiplying.
int PreviewCos(int tenths) { return Trig().cosine[Angle(tenths)]; }
int PreviewSin(int tenths) { return Trig().sine[Angle(tenths)]; }

// Works out the scale at which the document's printable area fits the output paper's. Linked
// output, an unreadable size or an area that its margins use up all give 100, so PreviewImageId
// can compare the result without a failure check.
LONG GetAutoZoomPercent(const ModelData* m, const DEVMODEW* dm, const OEMDEV* s) {
    if (!m || !s || s->nOutPaperSize == PAPER_CODE_OUT_LINKED) return 100;
    const LONG out = ResolveOutputPaperCode(m, s->nPaperSize, s->nOutPaperSize, s->InTrayPPFValue.nPPFIndex,
                                            s->InTrayPPFValue.nPPFPaper);
    LONG dw = 0, dl = 0, ow = 0, ol = 0, dmg[4] = {}, omg[4] = {};
    if (!GetPaperSizeAndArea(m, dm, s, s->nPaperSize, FALSE, &dw, &dl, dmg) ||
        !GetPaperSizeAndArea(m, dm, s, out, TRUE, &ow, &ol, omg))
        return 100;
    // The margins run left, top, right, bottom, so items 0 and 2 come off the width and items 1
    // and 3 off the length.
    dw -= dmg[0] + dmg[2], dl -= dmg[1] + dmg[3], ow -= omg[0] + omg[2], ol -= omg[1] + omg[3];
    if (dw <= 0 || dl <= 0 || ow <= 0 || ol <= 0) return 100;
    // The smaller ratio wins so that both directions fit. A 2000 by 2800 area going to 1400 by
    // 2100 gives 70 and 75, so the result is 70.
    const LONG a = MulDiv(ow, 100, dw), b = MulDiv(ol, 100, dl);
    return a < b ? a : b;
}

// The order of the tests matters: a booklet wins over a poster, and a poster over a layout. An
// image of 0 means no sheet can be shown, and DrawPreviewSheet then leaves the page rectangle
// empty.
PreviewSheetChoice ChoosePreviewSheet(const OEMDEV* s) {
    PreviewSheetChoice c = {0, 0, 4, 4, FALSE};
    if (!s) return c;
    const BYTE o = s->nOrientation;
    const bool rotates = Rotates(s);
    bool landscape;
    if (Booklet(s)) {
        // The booklet is shown opened out, so orientation 1 gives a landscape sheet; a two-page or
        // six-page grid turns it back to portrait.
        if (o == 1)
            landscape = !rotates;
        else if (o == 2)
            landscape = rotates;
        else
            return c;
    } else if (Poster(s)) {
        // The poster code picks the row, then orientation, then the margin line. Code 8 in
        // orientation 1 without a margin line gives image 9985 and mask 9984; here the mask comes
        // before the image, unlike the other sheets.
        const LONG(&pair)[2] = kPosterSheets[s->nNup - 7][o == 1][s->nPosterMarginLine ? 1 : 0];
        c.image = pair[0], c.mask = pair[1], c.landscape = o != 1;
        return c;
    } else if (!SheetFlips(s)) {
        if (o == 1)
            landscape = rotates;
        else if (o == 2)
            landscape = !rotates;
        else
            return c;
    } else {
        // Turned layouts accept any orientation value: those other than 1 are treated alike. The
        // other branches return no sheet, or pick the not-portrait poster, for unknown values.
        landscape = o == 1 ? !rotates : rotates;
    }
    c.landscape = landscape;
    if (!Booklet(s) && s->bMusenToji) {
        // The binding value picks both the picture and how much of its right and bottom edges lies
        // outside the page. A value in none of the lists leaves the image 0, so no sheet is drawn.
        const BYTE b = s->nBinding;
        if (landscape) {
            if (b <= 7 || b == 11 || (b >= 14 && b <= 17)) c.image = 9968, c.shadowX = 30, c.shadowY = 0;
        } else if (b == 1 || b == 3 || b == 5 || b == 7 || b == 16) {
            c.image = 9974, c.shadowX = 10, c.shadowY = 30;
        } else if (b == 0 || b == 2 || b == 4 || b == 6 || b == 10 || b == 14 || b == 15 || b == 17) {
            c.image = 9972, c.shadowX = 0, c.shadowY = 30;
        }
        c.mask = c.image ? c.image + 1 : 0;
        return c;
    }
    c.image = landscape ? 215 : 213;
    c.mask = c.image + 1;
    return c;
}

void DrawPreviewBackground(HDC hdc, LPCRECT inner, const OEMDEV* s) {
    if (!hdc || !inner || !s) return;
    TilePicture(hdc, inner, 204);
    if (s->nColorMode != 2) return;
    static const LONG kBadges[6] = {9956, 9964, 9960, 9962, 9966, 9958};
    // The first test guards the six-entry badge table. The second drops the badge when the
    // settings give no sheet to go with it.
    if (s->nSelectTwoColors > 5 || !ChoosePreviewSheet(s).image) return;
    // Covers orientation 1 where the sheet stays upright, either with no layout and no turning
    // grid, or with a turned layout that the grid turns back. It has to follow the rules in
    // ChoosePreviewSheet.
    const bool staysPortrait = s->nOrientation == 1 && !Booklet(s) &&
                               ((!s->bLayout && !Rotates(s)) || (s->bLayout && s->nLayoutMode <= 5 && Rotates(s)));
    const LONG shift = staysPortrait ? 0 : 4;
    const LONG h = inner->bottom - inner->top;
    const LONG id = kBadges[s->nSelectTwoColors];
    // The badge is centred in the area below the top 27 pixels, the same band DrawPreviewSheet
    // leaves out. With an inner height of 227 it lands 127 pixels down, or 129 with the shift.
    DrawPicturePair(hdc, 15, inner->top + (h - 27 + shift) / 2 + 27, id, id + 1);
}

// A null hdc only measures: the rectangles and the direction are filled in without drawing. All
// outputs are cleared first, so a failure leaves page empty, which callers test instead of the
// return value.
BOOL DrawPreviewSheet(HDC hdc, LPCRECT inner, const OEMDEV* s, RECT* page, BOOL* landscape, RECT* sheet) {
    RECT none = {0, 0, 0, 0};
    if (page) *page = none;
    if (sheet) *sheet = none;
    if (landscape) *landscape = FALSE;
    if (!inner || !s) return FALSE;
    const PreviewSheetChoice c = ChoosePreviewSheet(s);
    if (landscape) *landscape = c.landscape;
    int w = 0, h = 0;
    if (!c.image || !GetPictureSize(c.image, &w, &h)) return FALSE;
    const LONG iw = inner->right - inner->left, ih = inner->bottom - inner->top;
    // Adding the shadow before halving centres the paper itself, not the picture with its shadow.
    // With a box 200 wide, a picture 104 wide and a shadow of 4, x is 50 and the paper spans 50 to
    // 150.
    const LONG x = inner->left + (iw + c.shadowX - w) / 2, y = inner->top + (ih - 27 + c.shadowY - h) / 2 + 27;
    if (hdc && !DrawPicturePair(hdc, x, y, c.image, c.mask)) return FALSE;
    const RECT r = {x, y, x + w, y + h};
    if (sheet) *sheet = r;
    // The page excludes the shadow and is what the marks are placed on; sheet keeps the whole
    // picture.
    if (page) *page = RECT{r.left, r.top, r.right - c.shadowX, r.bottom - c.shadowY};
    return TRUE;
}

LONG PreviewImageId(const ModelData* m, SheetPage* session, const OEMDEV* s, BOOL landscape) {
    if (!s) return 0;
    const bool colour =
        m && m->ColorDevice && (s->nColorMode == 0 || s->nColorMode == 2 || s->nColorMode == 3 || s->nColorMode == 4);
    const LONG n = Nup(s);
    if (n < 0 || n > 5) return 0;
    // k is the frame variant: 0 and 1 plain, 2 to 7 spreads, 8 and 9 mode 7. Staying at -1, as for
    // mode 2 on a portrait sheet, falls back to the plain picture, and a booklet overrides
    // whatever the layout chose.
    LONG k = -1;
    if (s->bLayout) {
        switch (s->nLayoutMode) {
            case 0:
            case 1: k = landscape ? 2 : 3; break;
            case 2: k = landscape ? 4 : -1; break;
            case 3: k = landscape ? 5 : -1; break;
            case 4: k = landscape ? -1 : 6; break;
            case 5: k = landscape ? -1 : 7; break;
            case 7: k = landscape ? 8 : 9; break;
            default: break;
        }
    }
    if (Booklet(s)) k = landscape ? 2 : 3;
    if (k < 0) k = landscape ? 0 : 1;
    LONG column = 0;
    const OEMDEV* defaults = session ? GetDefaultSettings(m, session) : nullptr;
    // The picture compares the set scale with the automatic zoom, not with 100. If the zoom is 70,
    // a scale of 70 shows the normal picture, 60 the reduced one and 100 the enlarged one.
    // Automatic scaling in these settings always shows the normal one.
    if ((!m || !m->PrintPosition || !m->PrintPositionDepend || (defaults && defaults->bScaleAuto)) && !s->bScaleAuto) {
        const DriverDevMode* dm = session ? GetSessionPageData(session) : nullptr;
        const LONG zoom = GetAutoZoomPercent(m, dm ? &dm->dmPublic : nullptr, s);
        if (s->nScale < zoom)
            column = 2;
        else if (s->nScale > zoom)
            column = 1;
    }
    const int set = colour ? 0 : 1;
    if (k <= 1) return kContent01[set][n][k][column];
    // Each N-up code takes 18 ids, six variants of three columns. In colour, code 2 with variant 4
    // and column 1 is 551 + 36 + 6 + 1 = 594. The six codes use 108 ids, so the second set starts
    // at 659.
    if (k <= 7) return (colour ? 551 : 659) + 18 * n + 3 * (k - 2) + column;
    return (colour ? 11217 : 11253) + 6 * n + 3 * (k - 8) + column;
}

void DrawPreviewImage(const ModelData* m, HDC hdc, LPCRECT page, SheetPage* session, const OEMDEV* s, BOOL landscape) {
    if (!hdc || !page || !s || Empty(*page)) return;
    const LONG id = PreviewImageId(m, session, s, landscape);
    // A poster sheet may carry margin lines, so its content is combined with AND: white parts of
    // the picture leave the sheet visible, where a plain copy would cover it.
    if (id)
        Centred(hdc, (page->left + page->right) / 2, (page->top + page->bottom) / 2, id, Poster(s) ? SRCAND : SRCCOPY);
}

void DrawPageFrame(const ModelData* m, HDC hdc, LPCRECT page, const OEMDEV* s, BOOL landscape, RECT* frame) {
    if (frame) *frame = RECT{0, 0, 0, 0};
    if (!page || !s) return;
    int kind;
    LONG id;
    // Mode 7 is tested before the booklet, and the kind also selects the divider column below.
    if (LayoutOn(s, 7))
        kind = 3, id = landscape ? 11289 : 11290;
    else if (Booklet(s) || LayoutSpreads(s, landscape))
        kind = 2, id = landscape ? 348 : 350;
    else
        kind = 1, id = landscape ? 295 : 296;
    const LONG cx = (page->left + page->right) / 2, cy = (page->top + page->bottom) / 2;
    int w = 0, h = 0;
    // Without a readable picture the frame stays empty, and DrawPageNumbers and DrawWatermarkMarks
    // then skip themselves.
    if (!GetPictureSize(id, &w, &h)) return;
    const RECT r = {cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
    if (frame) *frame = r;
    // The frame is already reported at this point, so a caller can ask for the rectangle alone
    // with a null hdc.
    if (!hdc || Empty(*page)) return;
    const LONG n = Nup(s);
    if ((n >= 1 && n <= 5 && s->bNupBorder_ui && s->bPageBorder == 1) ||
        (Booklet(s) && m && m->BookletPrint && s->bBookletBorder))
        DrawPictureAnd(hdc, r.left, r.top, id);
    if (!s->bNupBorder_ui || n < 1 || n > 5) return;
    const LONG divider = kDividers[n - 1][kind - 1][landscape ? 0 : 1];
    // The plain two-page divider starts on the centre line instead of being centred across it: its
    // left edge lies at cx on a landscape page, its top edge at cy on a portrait one.
    if (n == 1 && kind == 1) {
        int dw = 0, dh = 0;
        if (!GetPictureSize(divider, &dw, &dh)) return;
        if (landscape)
            DrawPictureAnd(hdc, cx, cy - dh / 2, divider);
        else
            DrawPictureAnd(hdc, cx - dw / 2, cy, divider);
        return;
    }
    Centred(hdc, cx, cy, divider, SRCAND);
}

// The second half takes the odd pixel, so the halves meet without a gap: a width of 101 splits
// into 50 and 51.
int SplitPages2Up(LPCRECT f, BOOL landscape, RECT c[2]) {
    const LONG W = f->right - f->left, H = f->bottom - f->top;
    if (landscape) {
        c[0] = RECT{f->left, f->top, f->left + W / 2, f->bottom};
        c[1] = RECT{f->left + W / 2, f->top, f->right, f->bottom};
    } else {
        c[0] = RECT{f->left, f->top, f->right, f->top + H / 2};
        c[1] = RECT{f->left, f->top + H / 2, f->right, f->bottom};
    }
    return 2;
}

namespace {
// The four corner cells of a grid cut at the given inner edges.
int CornerCells(LPCRECT f, LONG firstX, LONG lastX, LONG firstY, LONG lastY, RECT c[4]) {
    // The order is top left, top right, bottom left, bottom right, and the page tables in
    // DrawPageNumbers rely on it. The cuts are offsets from the frame's own corner.
    c[0] = RECT{f->left, f->top, f->left + firstX, f->top + firstY};
    c[1] = RECT{f->left + lastX, f->top, f->right, f->top + firstY};
    c[2] = RECT{f->left, f->top + lastY, f->left + firstX, f->bottom};
    c[3] = RECT{f->left + lastX, f->top + lastY, f->right, f->bottom};
    return 4;
}
LONG W(LPCRECT f) { return f->right - f->left; }
LONG H(LPCRECT f) { return f->bottom - f->top; }
}  // namespace

int SplitPages4Up(LPCRECT f, RECT c[4]) { return CornerCells(f, W(f) / 2, W(f) / 2, H(f) / 2, H(f) / 2, c); }
int SplitPages6Up(LPCRECT f, BOOL landscape, RECT c[4]) {
    // Landscape has three columns by two rows and portrait two by three; the middle cells are left
    // out because just the corners get badges.
    if (landscape) return CornerCells(f, W(f) / 3, 2 * W(f) / 3, H(f) / 2, H(f) / 2, c);
    return CornerCells(f, W(f) / 2, W(f) / 2, H(f) / 3, 2 * H(f) / 3, c);
}
int SplitPages9Up(LPCRECT f, RECT c[4]) { return CornerCells(f, W(f) / 3, 2 * W(f) / 3, H(f) / 3, 2 * H(f) / 3, c); }
// With a width of 200 the cuts are 50 and 150, so the corner cells span 0 to 50 and 150 to 200.
int SplitPages16Up(LPCRECT f, RECT c[4]) { return CornerCells(f, W(f) / 4, 3 * W(f) / 4, H(f) / 4, 3 * H(f) / 4, c); }

void DrawPageNumberBadges(HDC hdc, int count, const RECT* cells, const LONG* pages) {
    for (int i = 0; hdc && cells && pages && i < count; ++i) {
        const LONG id = BadgeOf(pages[i]);
        int w = 0, h = 0;
        if (!id || !GetPictureSize(id, &w, &h)) continue;
        const RECT& r = cells[i];
        // Centred across the cell, with its lower edge one pixel above the cell's bottom. Pages
        // without a picture were skipped above and leave their cell blank.
        DrawPicturePair(hdc, r.left + (Abs(r.right - r.left) - w) / 2, r.bottom - h - 1, id, id + 1);
    }
}

void DrawPageNumbers(HDC hdc, LPCRECT frame, const OEMDEV* s, BOOL landscape) {
    if (!hdc || !frame || !s || Empty(*frame)) return;
    // A special layer that returns 0 has drawn nothing, so control falls through to the plain
    // numbering by N-up code below.
    if (Booklet(s)) {
        if (DrawBookletBadges(hdc, frame, s, landscape)) return;
    } else if (LayoutOn(s, 7)) {
        if (DrawMode7Badges(hdc, frame, s, landscape)) return;
    } else if (LayoutSpreads(s, landscape)) {
        if (DrawLayoutBadges(hdc, frame, s, landscape)) return;
    }
    const LONG order = s->nPageLayout;
    RECT cells[4];
    LONG pages[4];
    switch (Nup(s)) {
        case 0: {
            const LONG one = 1;
            DrawPageNumberBadges(hdc, 1, frame, &one);
            return;
        }
        case 1: {
            SplitPages2Up(frame, landscape, cells);
            // Order 1 puts the second page first on a landscape sheet alone, where the cells lie
            // side by side; order 3 swaps them in both directions.
            const bool reversed = landscape ? (order == 1 || order == 3) : order == 3;
            pages[0] = reversed ? 2 : 1, pages[1] = reversed ? 1 : 2;
            DrawPageNumberBadges(hdc, 2, cells, pages);
            return;
        }
        case 2: {
            // Rows are orders 4 to 7: across then down, down then across, and the same two from
            // the right. Order 5 gives 1, 3, 2, 4 because page 2 lies below page 1.
            static const LONG t[4][4] = {{1, 2, 3, 4}, {1, 3, 2, 4}, {2, 1, 4, 3}, {3, 1, 4, 2}};
            if (Corners(order, t, pages)) DrawPageNumberBadges(hdc, SplitPages4Up(frame, cells), cells, pages);
            return;
        }
        case 3: {
            // Only corner pages are listed. Portrait order 4 fills the rows 1 2, 3 4 and 5 6, so
            // its corners are 1, 2, 5 and 6; landscape has rows of three and needs its own table.
            static const LONG p[4][4] = {{1, 2, 5, 6}, {1, 4, 3, 6}, {2, 1, 6, 5}, {4, 1, 6, 3}};
            static const LONG l[4][4] = {{1, 3, 4, 6}, {1, 5, 2, 6}, {3, 1, 6, 4}, {5, 1, 6, 2}};
            if (Corners(order, landscape ? l : p, pages))
                DrawPageNumberBadges(hdc, SplitPages6Up(frame, landscape, cells), cells, pages);
            return;
        }
        case 4: {
            static const LONG t[4][4] = {{1, 3, 7, 9}, {1, 7, 3, 9}, {3, 1, 9, 7}, {7, 1, 9, 3}};
            if (Corners(order, t, pages)) DrawPageNumberBadges(hdc, SplitPages9Up(frame, cells), cells, pages);
            return;
        }
        case 5: {
            static const LONG t[4][4] = {{1, 4, 13, 16}, {1, 13, 4, 16}, {4, 1, 16, 13}, {13, 1, 16, 4}};
            if (Corners(order, t, pages)) DrawPageNumberBadges(hdc, SplitPages16Up(frame, cells), cells, pages);
            return;
        }
        default: return;
    }
}

void DrawWatermarkMarks(const ModelData* m, HDC hdc, LPCRECT frame, const OEMDEV* s, BOOL landscape, BOOL coreSession) {
    if (!hdc || !frame || !s || !s->bWmk || Empty(*frame)) return;
    // On models with booklet printing, the booklet watermark is shown just for sessions that
    // CoreSession accepts.
    if (m && m->BookletPrint && Booklet(s) && !coreSession) return;
    const RECT& f = *frame;
    const LONG mx = f.left + W(frame) / 2, my = f.top + H(frame) / 2;
    Region regions[4];
    int count = 1;
    regions[0] = {f, false};
    const RECT left = {f.left, f.top, mx, f.bottom}, right = {mx, f.top, f.right, f.bottom};
    const RECT top = {f.left, f.top, f.right, my}, bottom = {f.left, my, f.right, f.bottom};
    if (s->bLayout) {
        const BYTE mode = s->nLayoutMode;
        if (mode == 7) {
            regions[0] = {{f.left, f.top, mx, my}, false};
            regions[1] = {{mx, f.top, f.right, my}, false};
            regions[2] = {{f.left, my, mx, f.bottom}, false};
            regions[3] = {{mx, my, f.right, f.bottom}, false};
            count = 4;
        } else if (!landscape && (mode == 0 || mode == 1 || mode == 4 || mode == 5)) {
            // The mirrored half is the top in mode 4 and the bottom in mode 5, so a watermark set
            // towards one corner moves towards the opposite one there.
            regions[0] = {top, mode == 4}, regions[1] = {bottom, mode == 5}, count = 2;
        } else if (landscape && mode <= 3) {
            regions[0] = {left, mode == 2}, regions[1] = {right, mode == 3}, count = 2;
        }
    } else if (Booklet(s)) {
        if (landscape)
            regions[0] = {left, false}, regions[1] = {right, false};
        else
            regions[0] = {top, false}, regions[1] = {bottom, false};
        count = 2;
    }
    // Cutting a landscape frame into two side-by-side halves makes each half tall, and a portrait
    // frame gives wide halves, so the test is reversed once there are several regions.
    const bool wide = count > 1 ? !landscape : landscape != FALSE;
    const int which = count == 1 ? 0 : count == 2 ? 1 : 2;
    // Points by N-up code, for one, two and four regions.
    static const int kPoints[6][3] = {{10, 6, 3}, {6, 4, 2}, {4, 3, 1}, {4, 2, 1}, {3, 1, 1}, {2, 1, 1}};
    // The second index is the region's shape, so six pages make two columns by three rows when
    // tall and three by two when wide. kRows must multiply with this table to the page count of
    // the code.
    static const int kCols[6][2] = {{1, 1}, {1, 2}, {2, 2}, {2, 3}, {3, 3}, {4, 4}};  // tall, wide
    static const int kRows[6][2] = {{1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {4, 4}};
    const LONG n = Nup(s);
    if (n < 0 || n > 5) return;
    const int cols = kCols[n][wide], rows = kRows[n][wide], points = kPoints[n][which];
    // The font wants tenths of a degree: -45 becomes -450 and then 3150. One correction is enough
    // for angles within a full turn either way.
    LONG angle = static_cast<LONG>(s->WmkInfo.nAngle) * 10;
    if (angle < 0)
        angle += 3600;
    else if (angle > 3600)
        angle -= 3600;
    LOGFONTW lf;
    std::memset(&lf, 0, sizeof lf);
    // A negative height asks for the character height without internal leading. Ten points at 96
    // dots per inch give -13.
    lf.lfHeight = -MulDiv(points, GetDeviceCaps(hdc, LOGPIXELSY), 72);
    lf.lfWeight = 400;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfEscapement = lf.lfOrientation = angle;
    static const WCHAR kFace[] = u"Times New Roman";
    std::memcpy(lf.lfFaceName, kFace, sizeof kFace);
    HFONT font = CreateFontIndirectW(&lf);
    if (!font) return;
    LONG colour = s->WmkInfo.crColor;
    BYTE r = static_cast<BYTE>(colour), g = static_cast<BYTE>(colour >> 8), b = static_cast<BYTE>(colour >> 16);
    if (s->WmkInfo.bBkGrnd) {
        // Halving and adding 125 lightens the colour for a background watermark and can't overflow
        // a byte: 0 becomes 125 and 255 becomes 252.
        r = static_cast<BYTE>(r * 5 / 10 + 125), g = static_cast<BYTE>(g * 5 / 10 + 125);
        b = static_cast<BYTE>(b * 5 / 10 + 125);
    }
    // The colour survives only if the model has WatermarkColor 1 and the colour mode isn't 1.
    // Otherwise it becomes a weighted grey, so pure red turns into 76.
    if (!(m && m->WatermarkColor == 1 && s->nColorMode != 1))
        r = g = b = static_cast<BYTE>((30 * r + 59 * g + 11 * b) / 100);
    // RestoreDC later puts the old font back, which has to happen before DeleteObject because a
    // font still selected into a device context must not be deleted.
    const int saved = SaveDC(hdc);
    SelectObject(hdc, font);
    SetTextColor(hdc, RGB(r, g, b));
    SetBkMode(hdc, TRANSPARENT);
    SetTextAlign(hdc, TA_LEFT | TA_TOP);
    for (int i = 0; i < count; ++i) {
        const RECT& g0 = regions[i].r;
        const LONG rw = g0.right - g0.left, rh = g0.bottom - g0.top;
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < cols; ++col) {
                // Each edge is computed from the full width, so neighbouring cells share it and
                // rounding doesn't build up: three columns in 100 pixels cut at 33 and 67.
                const RECT cell = {g0.left + MulDiv(rw, col, cols), g0.top + MulDiv(rh, row, rows),
                                   g0.left + MulDiv(rw, col + 1, cols), g0.top + MulDiv(rh, row + 1, rows)};
                WatermarkText(hdc, cell, s, regions[i].mirrored, static_cast<int>(angle));
            }
    }
    RestoreDC(hdc, saved);
    DeleteObject(font);
}

void FitTextWithEllipsis(HDC hdc, const WCHAR* text, int length, int textWidth, int available, WCHAR* out,
                         int capacity) {
    if (!out || capacity <= 0) return;
    out[0] = 0;
    // Four characters are the least that can hold the three dots and the terminator; with less
    // room the result stays empty.
    if (!text || length <= 0 || capacity < 4) return;
    static const WCHAR kDots[] = u"...";
    const int dots = Extent(hdc, kDots, 3).cx;
    // The average width of a hundred characters gives a first guess, which saves measuring from
    // the full length down. Text 300 wide with 40 characters gives 750; with 200 available and
    // dots 12 wide, 25 characters are kept.
    const int perHundred = textWidth > 0 ? textWidth * 100 / length : 0;
    int keep = perHundred > 0 ? (available - dots) * 100 / perHundred : 0;
    if (keep > length) keep = length;
    if (keep > capacity - 4) keep = capacity - 4;
    if (keep < 0) keep = 0;
    // Wide letters can make the guess too long, so characters are dropped one at a time until the
    // measured text and the dots fit. It never grows the guess, so narrow text may end earlier
    // than it could.
    for (int tries = keep; keep > 0 && tries > 0; --tries) {
        if (Extent(hdc, text, keep).cx <= available - dots) break;
        --keep;
    }
    for (int i = 0; i < keep; ++i) out[i] = text[i];
    for (int i = 0; i < 3; ++i) out[keep + i] = kDots[i];
    out[keep + 3] = 0;
}

void BuildPaperLabelLines(const ModelData* m, const OEMDEV* s, WCHAR* line1, WCHAR* line2, int capacity) {
    if (!line1 || !line2 || capacity <= 0) return;
    line1[0] = line2[0] = 0;
    if (!s) return;
    // The document side.
    LONG size[2] = {0, 0}, image[4], second[2];
    const LONG docCode = s->nPaperSize;
    const bool docKnown = GetPaperSizeByCode(m, s, nullptr, docCode, FALSE, size, image, second) != FALSE;
    PaperLine(m, s, docCode, false, false, size[0], size[1], docKnown, false, line1, capacity);
    // The output side.
    const LONG outSetting = s->nOutPaperSize;
    const bool profile = s->InTrayPPFValue.nPPFIndex != 0;
    if (outSetting == PAPER_CODE_OUT_SAME || outSetting == PAPER_CODE_OUT_SAME_NOZOOM ||
        (outSetting == PAPER_CODE_OUT_PROFILE && !profile)) {
        // Copies the full capacity, so both buffers must be at least that long. The output has the
        // document's paper, and a profile setting without a chosen profile counts as the same.
        std::memcpy(line2, line1, static_cast<size_t>(capacity) * sizeof(WCHAR));
    } else {
        LONG code = outSetting, w = 0, l = 0;
        bool known = false, profileSize = false;
        // A linked output paper has no code of its own: the code is resolved for the name, and the
        // size is asked for separately.
        if (outSetting == PAPER_CODE_OUT_LINKED) {
            code = ResolveOutputPaperCode(m, s->nPaperSize, outSetting, s->InTrayPPFValue.nPPFIndex,
                                          s->InTrayPPFValue.nPPFPaper);
            known = GetOutputPaperSize(m, s, &w, &l) != FALSE;
        } else if (outSetting == PAPER_CODE_OUT_PROFILE) {
            code = s->InTrayPPFValue.nPPFPaper;
            // The profile size is in thousandths of a millimetre and is rounded to tenths: 210000
            // becomes 2100. Marking it as a given size makes PaperLine use it even for the
            // user-defined code.
            w = (s->InTrayPPFValue.szPPFPaperSize.cx + 50) / 100, l = (s->InTrayPPFValue.szPPFPaperSize.cy + 50) / 100;
            known = profileSize = true;
        } else {
            known = GetPaperSizeByCode(m, s, nullptr, code, TRUE, size, image, second) != FALSE;
            w = size[0], l = size[1];
        }
        PaperLine(m, s, code, true, true, w, l, known, profileSize, line2, capacity);
    }
}

void DrawPaperLabels(const ModelData* m, HDC hdc, LPCRECT inner, const OEMDEV* s, HFONT font) {
    if (!hdc || !inner || !s) return;
    const int saved = SaveDC(hdc);
    if (font) SelectObject(hdc, font);
    SetTextColor(hdc, RGB(255, 255, 255));
    SetBkMode(hdc, TRANSPARENT);
    SetTextAlign(hdc, TA_LEFT | TA_TOP);
    WCHAR line1[300], line2[300];
    BuildPaperLabelLines(m, s, line1, line2, 300);
    TEXTMETRICW tm;
    std::memset(&tm, 0, sizeof tm);
    GetTextMetricsW(hdc, &tm);
    // Measured after the font is selected, since the line height places the arrow and the second
    // line.
    const LONG cy = tm.tmHeight, cx = Extent(hdc, u"X", 1).cx;
    const LONG x = inner->left + 2, y1 = inner->top + 2;
    DrawLabelLine(hdc, *inner, x, y1, line1);
    // The arrow from the document paper down to the output paper.
    const LONG ay = y1 + cy, ax = x + cx / 4, d = cy / 4;
    // The arrow fills the middle half of a square one line high. With a line height of 16, d is 4
    // and the triangle is 8 pixels wide and high.
    const RECT sq = {ax + d, ay + d, ax + cy - d, ay + cy - d};
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
    HBRUSH brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    if (pen && brush) {
        SelectObject(hdc, pen);
        SelectObject(hdc, brush);
        const POINT tri[3] = {{sq.left, sq.top}, {sq.right, sq.top}, {(sq.left + sq.right) / 2, sq.bottom}};
        Polygon(hdc, tri, 3);
    }
    DrawLabelLine(hdc, *inner, x, ay + cy, line2);
    WCHAR copies[16] = {};
    AppendAscii(copies, 16, "x");
    char digits[12];
    std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(s->nCopies));
    AppendAscii(copies, 16, digits);
    const SIZE ce = Extent(hdc, copies, Length(copies));
    // Measuring first lets the copy count end 2 pixels from the right and bottom edges however
    // many digits it has.
    ExtTextOutW(hdc, inner->right - 2 - ce.cx, inner->bottom - 2 - ce.cy, ETO_CLIPPED, inner, copies,
                static_cast<UINT>(Length(copies)), nullptr);
    // Takes the pen and the caller's font out of the device context, so the pen can be deleted
    // here and the font by DrawPaperView. The white brush is a stock object and isn't deleted.
    RestoreDC(hdc, saved);
    if (pen) DeleteObject(pen);
}

namespace {

// The finishing layers over the page: punch holes, staples and ring binding on a copy (the punch
// layer may substitute the model's punch count).
void DrawFinishing(const ModelData* m, HDC hdc, const RECT& page, OEMDEV* work, BOOL landscape) {
    // work has to be a private copy because the punch layer may change it; running it first lets
    // the later layers see the changed record.
    DrawPunchMarks(m, hdc, &page, work, landscape);
    DrawStapleMarks(m, hdc, &page, work, landscape);
    DrawRingBindingMarks(m, hdc, &page, work, landscape);
}

bool CoreSession(SheetPage* session) {
    // A null session or one without a SheetSession counts as not core; only the low byte of the
    // kind is compared.
    const SheetSession* s = session ? SessionOf(session) : nullptr;
    return s && (s->dwKind & 0xFF) == 0;
}

}  // namespace

// Draws everything into a memory bitmap and copies it over in one step, which avoids flicker. The
// layers read a private copy of either the snapshot or the document settings.
void DrawPaperView(HDC hdc, LPCRECT item, SheetPage* session, BOOL snapshot) {
    if (!hdc || !item) return;
    OEMDEV* live = snapshot ? GetPreviewSnapshot(session) : GetDocSettings(session);
    if (!live) return;
    const ModelData* m = ProcModel();
    // The layers draw from a working copy: held values and the punch substitution never reach the record.
    auto work = std::make_unique<OEMDEV>();
    std::memcpy(work.get(), live, sizeof(OEMDEV));
    ApplyPaperViewHeldValues(PreviewState(session), work.get());
    OEMDEV* s = work.get();
    const LONG cw = item->right - item->left, ch = item->bottom - item->top;
    HDC mem = CreateCompatibleDC(hdc);
    if (!mem) return;
    // Made compatible with hdc, as a new memory context holds a monochrome bitmap and would give
    // one without colours. The size is kept at 1 or more for an empty item.
    HBITMAP bitmap = CreateCompatibleBitmap(hdc, cw > 0 ? cw : 1, ch > 0 ? ch : 1);
    if (!bitmap) {
        DeleteDC(mem);
        return;
    }
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    // Shifts the origin so the layers can draw in the item's own coordinates while the bitmap
    // starts at 0, 0.
    SetViewportOrgEx(mem, -item->left, -item->top, nullptr);
    const RECT inner = {item->left + 2, item->top + 2, item->right - 2, item->bottom - 2};
    DrawPreviewBackground(mem, &inner, s);
    SetStretchBltMode(mem, COLORONCOLOR);
    RECT page, sheet, frame;
    BOOL landscape = FALSE;
    DrawPreviewSheet(mem, &inner, s, &page, &landscape, &sheet);
    // With no sheet, the page layers are skipped, but the labels and the outer frame are still
    // drawn.
    if (!Empty(page)) {
        // The order counts: the content picture is normally copied opaquely and would cover marks
        // drawn before it, and DrawPageFrame supplies the frame that the page numbers and
        // watermark need.
        DrawPreviewImage(m, mem, &page, session, s, landscape);
        DrawPageFrame(m, mem, &page, s, landscape, &frame);
        DrawPageNumbers(mem, &frame, s, landscape);
        DrawWatermarkMarks(m, mem, &frame, s, landscape, CoreSession(session));
        DrawBookletSpineMark(m, mem, &inner, s, &sheet, landscape);
        DrawBindingMarginMark(m, mem, &page, s, landscape);
        DrawFinishing(m, mem, page, s, landscape);
        DrawDuplexMark(m, mem, &page, s, landscape);
        DrawBookletFinishingMark(m, mem, &sheet, s, landscape);
    }
    LOGFONTW lf;
    std::memset(&lf, 0, sizeof lf);
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfWeight = 700;
    // Nine points in bold, scaled by the vertical resolution of the target, so the labels match
    // the screen they end up on.
    lf.lfHeight = -MulDiv(9, GetDeviceCaps(hdc, LOGPIXELSY), 72);
    HFONT font = CreateFontIndirectW(&lf);
    DrawPaperLabels(m, mem, &inner, s, font);
    if (font) DeleteObject(font);
    DrawPreviewFrame(mem, item);
    // The copy below reads the bitmap from 0, 0, so the shifted origin has to be undone first.
    SetViewportOrgEx(mem, 0, 0, nullptr);
    BitBlt(hdc, item->left, item->top, cw, ch, mem, 0, 0, SRCCOPY);
    // The bitmap must leave the memory context before it is deleted.
    SelectObject(mem, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(mem);
}

// Draws straight onto the given context without background, labels, page numbers or held values.
// Without full, it stops at the sheet and the finishing marks.
void DrawPaperViewLayers(const OEMDEV* settings, HDC hdc, LPCRECT item, SheetPage* session, BOOL full) {
    if (!settings || !hdc || !item) return;
    const ModelData* m = ProcModel();
    auto work = std::make_unique<OEMDEV>();
    // The copy lets the punch layer change its record while the caller's settings stay const.
    std::memcpy(work.get(), settings, sizeof(OEMDEV));
    OEMDEV* s = work.get();
    SetStretchBltMode(hdc, COLORONCOLOR);
    const RECT inner = {item->left + 2, item->top + 2, item->right - 2, item->bottom - 2};
    RECT page, sheet, frame = *item;
    BOOL landscape = FALSE;
    DrawPreviewSheet(hdc, &inner, s, &page, &landscape, &sheet);
    if (!Empty(page)) {
        if (full) {
            DrawPreviewImage(m, hdc, &page, session, s, landscape);
            DrawPageFrame(m, hdc, &page, s, landscape, &frame);
            DrawBindingMarginMark(m, hdc, &page, s, landscape);
        }
        // Drawn in both forms, after the content so that the marks stay on top of it, and before
        // the watermark and duplex mark.
        DrawFinishing(m, hdc, page, s, landscape);
        if (full) {
            DrawWatermarkMarks(m, hdc, &frame, s, landscape, CoreSession(session));
            DrawDuplexMark(m, hdc, &page, s, landscape);
        }
    }
    if (full) DrawPreviewFrame(hdc, item);
}
