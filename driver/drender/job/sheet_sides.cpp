// Where and how large one page image lands on the device page: the origin and scale of a page that is
// not imposed, the fit of the document paper to the output paper, the binding reduction and centring,
// the binding and image shifts of a page, the layout row and sheet orientation of imposition, the
// poster tiles and their cut lines, the side counter and the binding-edge mapping.
#include <cstring>
#include <memory>
#include <new>

#include "model_data.h"
#include "model_lookups.h"
#include "pclxl_writer.h"
#include "rdr_helpers.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "setting_kinds.h"
#include "zeltor_assert.h"

namespace {

// The rows of the imposition layout table: N-up kinds 0 to 6, then the booklet.
constexpr RdrLayoutRow kLayouts[8] = {
    {1, 1, 2, 1, 1, 1, 1}, {2, 2, 1, 2, 1, 1, 2},  {4, 1, 2, 2, 2, 2, 2}, {6, 2, 1, 3, 2, 2, 3},
    {9, 1, 2, 3, 3, 3, 3}, {16, 1, 2, 4, 4, 4, 4}, {2, 2, 1, 2, 1, 1, 2}, {2, 2, 1, 2, 1, 1, 2},
};
// An N-up kind without a row: no pages per side, so every page is the first of its side.
constexpr RdrLayoutRow kNoLayout = {0, 1, 2, 1, 1, 1, 1};

// Both poster routines write this operator first and end with XL_PopGS, so that their origin,
// scale, pen and brush do not carry over into what is printed next.
constexpr BYTE kPcOpPushGS = 0x61;
constexpr BYTE kAttrNullBrush = 0x04;

// An odd counter is a back side, an even one a front. Rdr_AdvanceSideCount has to keep that
// parity, since the binding rules pick nBindingDown or nBindingUp by it.
bool BackSide(const RDR_PDEV* pdev) { return (pdev->nSideCount & 1) != 0; }

// The orientation of the imposed sheet once fixed, else the page's.
BYTE SheetOrientation(RDR_PDEV* pdev) {
    // A value other than 1 or 2 counts as not fixed yet. Rdr_EndJob puts the field back to 0, so
    // the next job starts from the page's own orientation.
    const BYTE o = pdev->xl.bySheetOrientation;
    return o == 1 || o == 2 ? o : Rdr_OemDev(pdev)->nOrientation;
}

// The binding edge and orientation the binding rules use: the sheet's in an imposed job, else the
// page's; the automatic edge resolved for the output paper, then mapped.
BYTE BindingEdge(RDR_PDEV* pdev, BYTE* orientationOut) {
    OEMDEV* dm = Rdr_OemDev(pdev);
    const bool imposed = Rdr_NeedsImposition(pdev) != 0;
    BYTE edge = imposed ? pdev->imp.nSheetBinding : dm->nBinding;
    const BYTE o = imposed ? SheetOrientation(pdev) : dm->nOrientation;
    // The automatic value has to become a concrete edge before the mapping, because
    // Rdr_MapBindingEdge and the switches of the callers work on edge numbers.
    if (edge == BindingPosition_AutoBinding)
        edge = static_cast<BYTE>(Rdr_ResolveAutoBinding(Rdr_Model(), Rdr_ResolveOutputPaperCode(dm), o, dm));
    if (orientationOut) *orientationOut = o;
    // The landscape flag is handed over inverted: the mapping gets TRUE when bLandscape270 is 0.
    return Rdr_MapBindingEdge(o, dm->bLandscape270 == 0, edge);
}

// One millimetre is 10/254 inch, and the added 253 rounds a started dot up. At 600 dpi, 10 mm give
// (60000 + 253) / 254 = 237 dots, where the exact value is 236.2. The product is taken in 64 bits
// so that it cannot overflow.
LONG BindingDots(LONG resolution, LONG millimetres) {
    return static_cast<LONG>((int64_t{resolution} * millimetres * 10 + 253) / 254);
}

LONG Min(LONG a, LONG b) { return a < b ? a : b; }
LONG Max(LONG a, LONG b) { return a > b ? a : b; }

BOOL WriteByte(RDR_PDEV* pdev, BYTE b) { return Rdr_WriteBytes(pdev, &b, 1); }

// A null brush, unless the brush in force is already null.
BOOL NullBrush(RDR_PDEV* pdev) {
    if (pdev->xl.Brush.byKind == XL_BRUSH_NULL) return TRUE;
    const BYTE bytes[] = {XL_TAG_UBYTE, 0, XL_TAG_ATTR_UBYTE, kAttrNullBrush, XL_OP_SET_BRUSH_SOURCE};
    // The cache must record each brush that is sent. If it fell behind, a later call would take
    // the wrong brush for the one in force and skip its own bytes.
    Rdr_SetBrushCache(pdev, XL_BRUSH_NULL, nullptr, 0);
    pdev->xl.Brush.bWhite = 0;
    return Rdr_WriteBytes(pdev, bytes, sizeof bytes);
}

// A white brush (grey 255 in grey printing, else RGB white), unless it is the brush in force.
BOOL WhiteBrush(RDR_PDEV* pdev, bool grey) {
    static const BYTE kWhite[3] = {255, 255, 255};
    if (grey) {
        // Just the first byte of kWhite is compared and cached for a grey brush; the RGB case
        // below uses all three.
        if (Rdr_BrushCacheMatches(pdev, XL_BRUSH_GRAY, kWhite, 1)) return TRUE;
        const BYTE bytes[] = {XL_TAG_UBYTE, 255, XL_TAG_ATTR_UBYTE, XL_ATTR_GRAY_LEVEL, XL_OP_SET_BRUSH_SOURCE};
        Rdr_SetBrushCache(pdev, XL_BRUSH_GRAY, kWhite, 1);
        pdev->xl.Brush.bWhite = 1;
        return Rdr_WriteBytes(pdev, bytes, sizeof bytes);
    }
    if (Rdr_BrushCacheMatches(pdev, XL_BRUSH_RGB, kWhite, 3)) return TRUE;
    // The bytes 3, 0 are the array length 3 as a little-endian 16-bit number; the three colour
    // bytes follow.
    const BYTE bytes[] = {XL_TAG_UBYTE_ARRAY, XL_TAG_UINT16,         3, 0, 255, 255, 255, XL_TAG_ATTR_UBYTE,
                          XL_ATTR_RGB_COLOR,  XL_OP_SET_BRUSH_SOURCE};
    Rdr_SetBrushCache(pdev, XL_BRUSH_RGB, kWhite, 3);
    pdev->xl.Brush.bWhite = 1;
    return Rdr_WriteBytes(pdev, bytes, sizeof bytes);
}

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would turn it into -25536
// and throw the image to the other side. Callers with 64-bit values narrow them to LONG first.
SHORT Clamp16(LONG v) { return static_cast<SHORT>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

}  // namespace

// ---- layout row and orientations ----

const RdrLayoutRow* Rdr_ImpositionLayout(RDR_PDEV* pdev) {
    // The booklet is tested first because it overrides the N-up kind. Its row holds the same
    // numbers as the one for kind 1, two pages per side.
    if (Rdr_IsBookletByDriver(pdev)) return &kLayouts[7];
    const BYTE kind = Rdr_LayoutKind(Rdr_OemDev(pdev));
    // The bound keeps the index inside the table. A kind from 7 up gets kNoLayout, whose page
    // count of 0 makes Rdr_PageShift treat each page as the first of its side.
    return kind < 7 ? &kLayouts[kind] : &kNoLayout;
}

// Without imposition the page's orientation stands. With it the layout row decides, and an
// orientation other than 1 takes the landscape entry.
BYTE Rdr_ImposedOrientation(RDR_PDEV* pdev) {
    const BYTE o = Rdr_OemDev(pdev)->nOrientation;
    if (!Rdr_NeedsImposition(pdev)) return o;
    const RdrLayoutRow* row = Rdr_ImpositionLayout(pdev);
    return static_cast<BYTE>(o == 1 ? row->nPortraitSheet : row->nLandscapeSheet);
}

// Exchanges 1 and 2 for kinds 1 and 3 and for the driver's booklet; other kinds and other
// orientation values pass unchanged. Rdr_FitPrintableScale feeds the result through the layout row
// to get the sheet.
BYTE Rdr_DocumentOrientation(RDR_PDEV* pdev) {
    const BYTE o = Rdr_OemDev(pdev)->nOrientation;
    const BYTE kind = Rdr_LayoutKind(Rdr_OemDev(pdev));
    if (kind == 1 || kind == 3 || Rdr_IsBookletByDriver(pdev)) return o == 1 ? 2 : (o == 2 ? 1 : o);
    return o;
}

// Scales are in millionths, so 1000000 is full size, which is also the answer for a fit that is
// zero or negative. The first division cuts to a whole percent: zoom 50 with fit 141 gives 5000 /
// 141 = 35, hence 350000. The result is held within the range of LONG.
LONG Rdr_ZoomScale(LONG percent, LONG fit) {
    if (fit <= 0) return 1000000;
    const int64_t scale = int64_t{percent} * 100 / fit * 10000;
    return static_cast<LONG>(scale > 0x7FFFFFFF ? 0x7FFFFFFF : (scale < -0x7FFFFFFF ? -0x7FFFFFFF : scale));
}

// ---- side counter ----

void Rdr_AdvanceSideCount(RDR_PDEV* pdev) {
    // The new count can be odd only after the last branch, so a one-sided page and a page with a
    // changed setup count as fronts. From 4 the three branches lead to 6, 6 and 5; from 5 they
    // lead to 8, 6 and 6.
    const bool odd = BackSide(pdev);
    // A one-sided page takes a whole sheet; a page whose setup changed starts a new one.
    if (pdev->xl.nSheetDuplex == 1)
        pdev->nSideCount += odd ? 3 : 2;
    else if (pdev->bSetupChanged)
        pdev->nSideCount += odd ? 1 : 2;
    else
        pdev->nSideCount += 1;
}

// ---- page shift ----

BOOL Rdr_PageShift(RDR_PDEV* pdev, DWORD index, LONG* bindingX, LONG* bindingY, LONG* shiftX, LONG* shiftY) {
    // FALSE is returned only when the saved copy cannot be allocated, and the four outputs are
    // then left untouched. Callers therefore set their variables to 0 beforehand, which amounts to
    // no shift.
    LONG bx = 0, by = 0, sx = 0, sy = 0;
    OEMDEV* dm = Rdr_OemDev(pdev);
    // A count of 0 stands for a page that is not imposed. It also has to be tested before the
    // modulo below, which would otherwise divide by zero.
    const DWORD pages = Rdr_NeedsImposition(pdev) ? static_cast<DWORD>(Rdr_ImpositionLayout(pdev)->nPages) : 0;
    RdrImposition& imp = pdev->imp;
    if (pages != 0 && index % pages != 0) {
        // A later cell is shifted as the first cell of its side was.
        std::unique_ptr<OEMDEV> saved(new (std::nothrow) OEMDEV);
        if (!saved) return FALSE;
        // The shift routines are not given these values as arguments, so the side's values are
        // lent to the live settings for the two calls. The whole record is copied back afterwards;
        // an early return in between would leave the page with the settings of another one.
        std::memcpy(saved.get(), dm, sizeof *dm);
        dm->nBinding = imp.nSheetBinding;
        dm->bBinding = imp.bSheetBinding;
        dm->nBindingUp = imp.nSheetBindingUp;
        dm->nBindingDown = imp.nSheetBindingDown;
        dm->bImgShift = imp.bSheetImgShift;
        dm->nBindingMode = imp.nSheetBindingMode;
        Rdr_BindingShift(pdev, pdev->pdmWork, &bx, &by);
        Rdr_ImageShift(pdev, pdev->pdmWork, &sx, &sy);
        std::memcpy(dm, saved.get(), sizeof *dm);
    } else {
        // The first cell of a side leaves its six binding and shift values for the later cells.
        // With 4 pages a side, index 4 stores them and 5 to 7 borrow them, so pages must come in
        // order: index 5 before 4 would still get the values of the previous side.
        if (pages != 0) {
            imp.nSheetBinding = dm->nBinding;
            imp.bSheetBinding = dm->bBinding;
            imp.nSheetBindingUp = dm->nBindingUp;
            imp.nSheetBindingDown = dm->nBindingDown;
            imp.bSheetImgShift = dm->bImgShift;
            imp.nSheetBindingMode = dm->nBindingMode;
        }
        Rdr_BindingShift(pdev, pdev->pdmWork, &bx, &by);
        Rdr_ImageShift(pdev, pdev->pdmWork, &sx, &sy);
    }
    if (bindingX) *bindingX = bx;
    if (bindingY) *bindingY = by;
    if (shiftX) *shiftX = sx;
    if (shiftY) *shiftY = sy;
    return TRUE;
}

// ---- papers and fits ----

BOOL Rdr_PaperDimensions(RDR_PDEV* pdev, LONG code, LONG (&size)[2], LONG (&margins)[4]) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    // Cleared before the lookup, so that an unknown paper code leaves zeros along with the FALSE
    // result.
    std::memset(size, 0, sizeof size);
    std::memset(margins, 0, sizeof margins);
    // Code 256 takes its size from the user-defined paper; codes 512 to 541 and those with bit
    // 0x1000 take it from the server paper. None of them reads the paper table, so they succeed
    // even with a size of zero, which callers have to check.
    if ((code & 0x1000) || (code >= 512 && code <= 541) || code == 256) {
        const OemSize16& s = code == 256 ? dm->sizInUserDefPaperMM : dm->sizServerPaper;
        size[0] = s.cx;
        size[1] = s.cy;
        const LONG r = dm->nResoH;
        if (r > 0) {
            LONG bleed[4];
            Rdr_BleedMargins(pdev->pdmWork, bleed, r);
            // Turns dots into tenths of a millimetre and rounds up, so that a margin does not come
            // out too small: 100 dots at 600 dpi give 254000 / 600 = 423, then (423 + 9) / 10 =
            // 43. Without a positive resolution the margins stay 0.
            for (int i = 0; i < 4; ++i) margins[i] = (bleed[i] * 2540 / r + 9) / 10;
        }
        return TRUE;
    }
    const RdrPaperEntry* entry = Rdr_FindPaperEntry(code);
    if (!entry) return FALSE;
    size[0] = entry->nWidth;
    size[1] = entry->nLength;
    for (int i = 0; i < 4; ++i) margins[i] = entry->anImageArea[i];
    return TRUE;
}

// The smaller of the two ratios of printable output to printable document, as a rounded percent.
// From 2100 x 2970 to 1480 x 2100 without margins, the width gives 704 and the length 707 per
// thousand, so 70 and 71 percent, and 70 is returned. When nothing has to be fitted or a paper is
// unknown, the answer is 100.
LONG Rdr_FitToPaperPercent(RDR_PDEV* pdev) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    if (Rdr_IsOutputSameAsOriginal(dm) || !Rdr_NeedsImposition(pdev)) return 100;
    LONG docSize[2], docMargins[4];
    if (!Rdr_PaperDimensions(pdev, dm->nPaperSize, docSize, docMargins)) return 100;
    LONG outWidth = 0, outLength = 0, outArea[4] = {};
    if (!Rdr_GetOutputPaperSize(dm, &outWidth, &outLength, outArea)) return 100;
    const int64_t docW = docSize[0] - docMargins[0] - docMargins[2];
    const int64_t docH = docSize[1] - docMargins[1] - docMargins[3];
    // Margins that use up the whole paper would make the divisors below zero or negative.
    if (docW <= 0 || docH <= 0) return 100;
    const int64_t px = (int64_t{outWidth} - outArea[0] - outArea[2]) * 1000 / docW;
    const int64_t py = (int64_t{outLength} - outArea[1] - outArea[3]) * 1000 / docH;
    auto percent = [](int64_t per1000) {
        const int64_t p = (per1000 + 5) / 10;
        return static_cast<LONG>(p > 0x7FFFFFFF ? 0x7FFFFFFF : (p < -0x7FFFFFFF ? -0x7FFFFFFF : p));
    };
    // The result can be zero or negative when the output margins exceed the output paper.
    // Rdr_ZoomScale and Rdr_ExecPosterTile both test for that before dividing by it.
    return Min(percent(px), percent(py));
}

namespace {

// min(a x 10000 / b x 100, c x 10000 / d x 100), 100 % when a divisor is not positive.
LONG MinRatio(LONG a, LONG b, LONG c, LONG d) {
    if (b <= 0 || d <= 0) return 1000000;
    // Dividing before the last factor cuts the ratio to a hundredth of a percent: 4800 over 4960
    // gives 9677, then 967700.
    const int64_t x = int64_t{a} * 10000 / b * 100;
    const int64_t y = int64_t{c} * 10000 / d * 100;
    return static_cast<LONG>(x < y ? x : y);
}

}  // namespace

// One factor serves both axes, so the page keeps its proportions; the smaller ratio is taken so
// that neither side runs out of the sheet's printable area. Both pointers may be null, as the
// value is also returned.
LONG Rdr_FitPrintableScale(RDR_PDEV* pdev, LONG* x, LONG* y) {
    const BYTE doc = Rdr_DocumentOrientation(pdev);
    BYTE sheet = doc;
    if (Rdr_NeedsImposition(pdev)) {
        const RdrLayoutRow* row = Rdr_ImpositionLayout(pdev);
        sheet = static_cast<BYTE>(doc == 1 ? row->nPortraitSheet : row->nLandscapeSheet);
    }
    PageGeometry s;
    Rdr_SheetGeometry(&s, pdev->pdmWork, sheet);
    const PageGeometry* g = Rdr_Geometry(pdev, 2);
    const LONG scale = MinRatio(s.nPrintableWidthPx, g->nPrintableWidthPx, s.nPrintableHeightPx, g->nPrintableHeightPx);
    if (x) *x = scale;
    if (y) *y = scale;
    return scale;
}

// Shrinks the page just enough to free the binding strip, and only in binding mode 1 with binding
// on; otherwise it gives full size. Rdr_BindingCentring relies on the same edge and side to place
// the reduced page.
LONG Rdr_BindingScale(RDR_PDEV* pdev) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    if (!dm->bBinding || dm->nBindingMode != 1) return 1000000;
    BYTE o = 1;
    const BYTE edge = BindingEdge(pdev, &o);
    // Millimetres become tenths here, the unit of the printable sizes they are subtracted from.
    // The strip is taken from the height for the first group of edges and from the width for the
    // second.
    const LONG w = (BackSide(pdev) ? dm->nBindingDown : dm->nBindingUp) * 10;
    LONG wx = 0, wy = 0;
    switch (edge) {
        case 2:
        case 3:
        case 6:
        case 7:
        case 17: wy = w; break;
        case 0:
        case 1:
        case 4:
        case 5:
        case 15:
        case 16: wx = w; break;
        default: break;  // 8 to 14 and from 18 up reduce nothing
    }
    PageGeometry s;
    Rdr_SheetGeometry(&s, pdev->pdmWork, o);
    const int64_t pw = s.nPrintableWidth, ph = s.nPrintableHeight;
    if (pw <= 0 || ph <= 0) return 1000000;
    // Half the divisor is added to round to the nearest millionth. A strip of 100 on a printable
    // width of 2000 gives 950000; the untouched axis gives 1000000, and the smaller value wins.
    const int64_t h = ((pw - wx) * 1000000 + pw / 2) / pw;
    const int64_t v = ((ph - wy) * 1000000 + ph / 2) / ph;
    const int64_t scale = h < v ? h : v;
    return static_cast<LONG>(scale < -0x7FFFFFFF ? -0x7FFFFFFF : scale);
}

BOOL Rdr_BindingCentring(RDR_PDEV* pdev, LONG* x, LONG* y) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    BYTE o = 1;
    const BYTE edge = BindingEdge(pdev, &o);
    // The scale is cut to a whole percent here, so 950000 becomes 95.
    const int64_t g = Rdr_BindingScale(pdev) / 10000;
    PageGeometry s;
    Rdr_SheetGeometry(&s, pdev->pdmWork, o);
    // Half of what the reduction frees: 4800 dots at 95 percent leave 240, so the offset is 120.
    // Without a reduction both offsets are 0.
    const LONG cx = static_cast<LONG>((s.nPrintableWidthPx - s.nPrintableWidthPx * g / 100) / 2);
    const LONG cy = static_cast<LONG>((s.nPrintableHeightPx - s.nPrintableHeightPx * g / 100) / 2);
    const bool back = BackSide(pdev);
    const LONG value = back ? dm->nBindingDown : dm->nBindingUp;
    // On a landscape sheet the width runs along the portrait height, so the two resolutions change
    // places. This matters as soon as nResoH and nResoV differ.
    const LONG rx = o == 2 ? dm->nResoV : dm->nResoH, ry = o == 2 ? dm->nResoH : dm->nResoV;
    const LONG mx = BindingDots(rx, value), my = BindingDots(ry, value);
    LONG ox = 0, oy = 0;
    // Across the binding edge the image moves by the full strip on one side of the sheet and stays
    // at 0 on the other; the paired edges 0 and 1, or 2 and 3, do this on opposite sides. Along
    // the edge it is centred. Edges without a case keep both offsets at 0.
    switch (edge) {
        case 0:
        case 4:
        case 15:
            ox = back ? 0 : mx;
            oy = cy;
            break;
        case 1:
        case 5:
        case 16:
            ox = back ? mx : 0;
            oy = cy;
            break;
        case 2:
        case 6:
        case 17:
            ox = cx;
            oy = back ? 0 : my;
            break;
        case 3:
        case 7:
            ox = cx;
            oy = back ? my : 0;
            break;
        default: break;
    }
    if (x) *x = ox;
    if (y) *y = oy;
    return TRUE;
}

void Rdr_BookletCentring(RDR_PDEV* pdev, LONG* x, LONG* y) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    const BYTE o = SheetOrientation(pdev);
    PageGeometry s, p;
    BYTE scratch[16];
    Rdr_SheetGeometry(&s, pdev->pdmWork, o);
    Rdr_PageGeometry(&p, scratch, pdev->pdmWork, o);
    const RdrLayoutRow* row = Rdr_ImpositionLayout(pdev);
    const LONG columns = o == 1 ? row->nColumnsPortrait : row->nColumns;
    const LONG rows = o == 1 ? row->nRowsPortrait : row->nRows;
    // The size of a cell's image at the page zoom is also left in pdev->imp, so the call has an
    // effect beyond its two outputs.
    pdev->imp.nCellImageW = static_cast<LONG>(int64_t{dm->nScale} * p.nPrintableWidthPx / 100);
    pdev->imp.nCellImageH = static_cast<LONG>(int64_t{dm->nScale} * p.nPrintableHeightPx / 100);
    // The larger of the two opposite margins is used on both sides, which keeps the cells
    // symmetrical on the paper. With paper 4960, printable width 4760 and left margin 80, the
    // right one is 120 and mx becomes 120.
    const LONG mx = Max(s.nPaperWidthPx - s.nPrintableWidthPx - s.nLeftPx, s.nLeftPx);
    const LONG my = Max(s.nPaperHeightPx - s.nPrintableHeightPx - s.nTopPx, s.nTopPx);
    // Centres the image in the first cell. With mx 120 and two columns a cell is (4960 - 240) / 2
    // = 2360 wide; an image of 2000 then starts at 120 + 180 = 300. An image wider than its cell
    // gets a negative half and overhangs equally on both sides.
    if (x) *x = mx + ((s.nPaperWidthPx - 2 * mx) / columns - pdev->imp.nCellImageW) / 2;
    if (y) *y = my + ((s.nPaperHeightPx - 2 * my) / rows - pdev->imp.nCellImageH) / 2;
}

// ---- plain pages ----

void Rdr_PlainPageFrame(RDR_PDEV* pdev, LONG* x, LONG* y, LONG* width, LONG* height) {
    const PageGeometry* g = Rdr_Geometry(pdev, 2);
    // An imposed page keeps the frame of its own geometry, without scaling or centring.
    if (Rdr_NeedsImposition(pdev)) {
        if (x) *x = g->nLeftPx;
        if (y) *y = g->nTopPx;
        if (width) *width = g->nPrintableWidthPx;
        if (height) *height = g->nPrintableHeightPx;
        return;
    }
    PageGeometry s;
    Rdr_SheetGeometry(&s, pdev->pdmWork, Rdr_OemDev(pdev)->nOrientation);
    // k is in hundredths of a percent, 10000 being full size, which is why the lines below divide
    // by 10000.
    const int64_t k =
        MinRatio(s.nPrintableWidthPx, g->nPrintableWidthPx, s.nPrintableHeightPx, g->nPrintableHeightPx) / 100;
    const LONG w = static_cast<LONG>(k * g->nPrintableWidthPx / 10000);
    const LONG h = static_cast<LONG>(k * g->nPrintableHeightPx / 10000);
    const LONG mx = static_cast<LONG>(Max(s.nPaperWidthPx - s.nPrintableWidthPx - s.nLeftPx, s.nLeftPx) * k / 10000);
    const LONG my = static_cast<LONG>(Max(s.nPaperHeightPx - s.nPrintableHeightPx - s.nTopPx, s.nTopPx) * k / 10000);
    // The margin cancels out, so the image ends up in the middle of the paper: with paper 4960 and
    // w 4600, x is 180 whatever mx is.
    if (x) *x = mx + (s.nPaperWidthPx - 2 * mx - w) / 2;
    if (y) *y = my + (s.nPaperHeightPx - 2 * my - h) / 2;
    if (width) *width = w;
    if (height) *height = h;
}

BOOL Rdr_SetPlainPageOrigin(RDR_PDEV* pdev, DWORD index) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    const PageGeometry* g = Rdr_Geometry(pdev, 2);
    // While keep is true, the origin stays at the corner of the page's own printable area.
    // Otherwise the page is centred by Rdr_PlainPageFrame.
    bool keep = Rdr_IsOutputSameAsOriginal(dm) || dm->bLayout || Rdr_NeedsImposition(pdev);
    if (!keep) {
        LONG w = 0, l = 0, area[4] = {};
        // An output paper that is not known keeps GDI's own frame.
        keep = true;
        if (Rdr_GetOutputPaperSize(dm, &w, &l, area)) {
            // The geometry is already turned for a landscape page, so the output size has to be
            // turned too before the two are compared.
            if (dm->nOrientation == 2) std::swap(w, l);
            keep = w == g->nPaperWidth && l == g->nPaperHeight;
        }
    }
    LONG x = g->nLeftPx, y = g->nTopPx;
    if (!keep) Rdr_PlainPageFrame(pdev, &x, &y, nullptr, nullptr);
    LONG bx = 0, by = 0, sx = 0, sy = 0;
    Rdr_PageShift(pdev, index, &bx, &by, &sx, &sy);
    // Only the fields are set here; the caller still has to send them with XL_SetPageOrigin.
    pdev->xl.ptPageOriginX = Clamp16(x + bx + sx);
    pdev->xl.ptPageOriginY = Clamp16(y + by + sy);
    return TRUE;
}

void Rdr_BeginUnimposedPage(RDR_PDEV* pdev, DWORD index) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    Rdr_SetPlainPageOrigin(pdev, index);
    const bool deviceBooklet = Rdr_IsBookletKind(dm->nDuplex) && !Rdr_ModelFlag(0);
    // The centred origin replaces the one just computed, including its binding and image shifts.
    // Automatic scaling is left out because Rdr_BookletCentring works with the zoom in nScale.
    if (Rdr_ModelValue(RDR_MODEL_BOOKLET_CENTERING) == 1 && !dm->bScaleAuto && (deviceBooklet || dm->bMusenToji == 1)) {
        LONG x = 0, y = 0;
        Rdr_BookletCentring(pdev, &x, &y);
        pdev->xl.ptPageOriginX = Clamp16(x);
        pdev->xl.ptPageOriginY = Clamp16(y);
    }
    // The origin goes out before any scale and is therefore in unscaled dots. Rdr_ExecPosterTile
    // scales first and has to divide its offsets by the scale instead.
    XL_SetPageOrigin(pdev);
    LONG scale;
    if (dm->bScaleAuto) {
        scale = Rdr_FitPrintableScale(pdev, nullptr, nullptr);
    } else {
        scale = Rdr_ZoomScale(dm->nScale, Rdr_FitToPaperPercent(pdev));
    }
    XL_SetPageScale(pdev, scale, scale);
    // The binding reduction is sent as a scale of its own after the page scale. It is 1000000, no
    // change, when binding is off.
    if (dm->nBindingMode == 1) {
        const LONG binding = Rdr_BindingScale(pdev);
        XL_SetPageScale(pdev, binding, binding);
    }
    // A poster gets its clip from Rdr_ExecPosterTile, after the page has been run at its enlarged
    // scale.
    if (!Rdr_IsPoster(dm)) {
        pdev->xl.dwPageClip = 0;
        XL_SetClipToPage(pdev);
    }
}

// ---- posters ----

BOOL Rdr_ExecPosterTile(RDR_PDEV* pdev, DWORD page, LPCSTR stream, LONG tiles, LONG frameWidth, LONG frameHeight,
                        LONG column, LONG row) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    // Posters have a few tiles a side; more would not fit the page scale.
    ZELTOR_ASSERT(stream != nullptr && tiles > 0 && tiles <= 100);
    // Bad arguments are turned away before the graphics state is pushed, so nothing has to be
    // popped.
    if (!stream || tiles <= 0 || tiles > 100) return FALSE;
    // From here on a failure only clears ok. Each call stands to the left of the && so that it
    // still runs, and the closing XL_PopGS is reached in every case.
    BOOL ok = WriteByte(pdev, kPcOpPushGS);
    LONG bx = 0, by = 0, ix = 0, iy = 0;
    Rdr_PageShift(pdev, page, &bx, &by, &ix, &iy);
    ok = XL_SetPageScale(pdev, tiles * 1000000, tiles * 1000000) && ok;
    int64_t tx, ty, shx, shy;
    if (dm->bScaleAuto) {
        LONG sx = 0, sy = 0;
        Rdr_FitPrintableScale(pdev, &sx, &sy);
        // The factors are in hundredths of a percent. With 2 tiles at full size gx is 20000, so a
        // frame of 4800 dots covers 4800 * 10000 / 20000 = 2400 units of the enlarged page. A
        // factor that is not positive falls back to full size, which also keeps the divisions
        // valid.
        int64_t gx = int64_t{tiles} * (sx / 100), gy = int64_t{tiles} * (sy / 100);
        if (gx <= 0) gx = int64_t{tiles} * 10000;
        if (gy <= 0) gy = int64_t{tiles} * 10000;
        tx = int64_t{frameWidth} * 10000 / gx;
        ty = int64_t{frameHeight} * 10000 / gy;
        shx = int64_t{bx + ix} * 10000 / gx;
        shy = int64_t{by + iy} * 10000 / gx;
    } else {
        const LONG fit = Rdr_FitToPaperPercent(pdev);
        // The same sum in whole percents: 2 tiles at zoom 100 and fit 100 give 200, and a frame of
        // 4800 again covers 2400 units.
        int64_t g = int64_t{tiles} * (fit > 0 ? dm->nScale * 100 / fit : 100);
        if (g <= 0) g = int64_t{tiles} * 100;
        tx = int64_t{frameWidth} * 100 / g;
        ty = int64_t{frameHeight} * 100 / g;
        shx = int64_t{bx + ix} * 100 / g;
        shy = int64_t{by + iy} * 100 / g;
    }
    // Pulls the wanted tile onto the sheet. Columns and rows count from 0: column 0 leaves the
    // page where it is, column 1 with tx 2400 moves it by -2400.
    pdev->xl.ptPageOriginX = Clamp16(static_cast<LONG>(-column * tx));
    pdev->xl.ptPageOriginY = Clamp16(static_cast<LONG>(-row * ty));
    ok = XL_SetPageOrigin(pdev) && ok;
    ok = XL_ExecStream(pdev, stream) && ok;
    // The page's stream leaves its own pen, brush and colour space in force: every setting below is sent.
    Rdr_ForgetGraphicsState(pdev);

    // Everything of the enlarged page outside the tile is painted white, with no outline in the page's
    // last pen.
    pdev->xl.dwPageClip = 0;
    ok = XL_SetClipToPage(pdev) && ok;
    const bool grey = dm->nColorMode == ColorMode_Grayscale;
    ok = XL_SetColorSpace(pdev, grey ? 1 : 2, nullptr, 0) && ok;
    ok = WhiteBrush(pdev, grey) && ok;
    ok = XL_SetRasterOps(pdev, 240) && ok;
    // Mode 1 is the even-odd rule of PCL XL. The path holds the whole page and the tile inside it;
    // a point in the tile lies in both rectangles and stays unpainted. Under mode 0 the tile would
    // be whitened as well.
    ok = XL_SetFillMode(pdev, 1) && ok;
    ok = XL_SetPenSource(pdev, nullptr, TRUE) && ok;
    ok = XL_NewPath(pdev) && ok;
    const XlBox all = {0, 0, Clamp16(static_cast<LONG>(tiles * tx - 1)), Clamp16(static_cast<LONG>(tiles * ty - 1))};
    ok = XL_RectanglePath(pdev, &all) && ok;
    // The window is moved against the shifts. For column 1 with tx 2400 and shx 50 it runs from
    // 2350 to 4749, the last unit being included.
    const int64_t left = column * tx - shx, top = row * ty - shy;
    const XlBox tile = {Clamp16(static_cast<LONG>(left)), Clamp16(static_cast<LONG>(top)),
                        Clamp16(static_cast<LONG>(left + tx - 1)), Clamp16(static_cast<LONG>(top + ty - 1))};
    ok = XL_RectanglePath(pdev, &tile) && ok;
    ok = XL_PaintPath(pdev) && ok;
    ok = XL_PopGS(pdev) && ok;
    return ok;
}

BOOL Rdr_DrawPosterCutLine(RDR_PDEV* pdev, LONG x, LONG y, LONG width, LONG height) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    // Tested before anything is written; a poster without cut lines counts as success.
    if (!dm->nPosterMarginLine) return TRUE;
    static const BYTE kBlack[3] = {0, 0, 0};
    BOOL ok = WriteByte(pdev, kPcOpPushGS);
    // Drops the scale in force, so that the position and size handed in are plain device dots.
    ok = XL_SetPageDefaultCTM(pdev) && ok;
    pdev->xl.ptPageOriginX = Clamp16(x);
    pdev->xl.ptPageOriginY = Clamp16(y);
    ok = XL_SetPageOrigin(pdev) && ok;
    ok = XL_SetColorSpace(pdev, dm->nColorMode == ColorMode_Grayscale ? 1 : 2, nullptr, 0) && ok;
    ok = XL_SetFillMode(pdev, 0) && ok;
    ok = XL_SetPenSource(pdev, kBlack, FALSE) && ok;
    ok = XL_SetPenStyle(pdev, 2, nullptr, 0) && ok;
    // With no brush only the outline is drawn and the tile beneath it stays visible.
    ok = NullBrush(pdev) && ok;
    const XlBox box = {0, 0, Clamp16(width - 1), Clamp16(height - 1)};
    ok = XL_Rectangle(pdev, &box) && ok;
    ok = XL_PopGS(pdev) && ok;
    return ok;
}

// ---- feed direction, binding edges ----

BOOL Rdr_PageFeedMatches(BOOL skip, BYTE orientation, const PageSettings* page) {
    if (skip || !page) return FALSE;
    std::unique_ptr<OEMDEV> scratch(new (std::nothrow) OEMDEV);
    if (!scratch) return FALSE;
    // The page's settings are applied to a zeroed scratch record, so the answer depends on them
    // alone and the live settings are not touched. A failed allocation answers FALSE, like a feed
    // that does not match.
    std::memset(scratch.get(), 0, sizeof *scratch);
    Rdr_ApplyPageSettings(scratch.get(), page);
    return Rdr_FeedMatchesOrientation(Rdr_Model(), orientation, scratch.get()) ? 1 : 0;
}

// Portrait turns edges 2 to 5 into 0, 1, 6 and 7, and landscape does the reverse; for the same
// flag each table undoes the other, so they must be changed together. In landscape with the flag
// set, edge 0 becomes 2. A result is not mapped again by its own orientation. Other edges, other
// orientations and models without BindingEdge pass the edge through.
BYTE Rdr_MapBindingEdge(BYTE orientation, BOOL notFlag, BYTE edge) {
    const ModelData* model = Rdr_Model();
    if (!model || !model->BindingEdge) return edge;
    const bool f = notFlag != 0;
    if (orientation == 1) {
        switch (edge) {
            case 2: return f ? 0 : 1;
            case 3: return f ? 1 : 0;
            case 4: return f ? 7 : 6;
            case 5: return f ? 6 : 7;
            default: return edge;
        }
    }
    if (orientation == 2) {
        switch (edge) {
            case 0: return f ? 2 : 3;
            case 1: return f ? 3 : 2;
            case 6: return f ? 5 : 4;
            case 7: return f ? 4 : 5;
            default: return edge;
        }
    }
    return edge;
}
