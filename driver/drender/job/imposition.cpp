// Page imposition: the cells of an N-up or booklet sheet, the placement of each logical page in its cell
// with the page transforms, the cell frames, the binding and image shifts, the output-sheet geometry
// and the rules that decide when a change of settings needs a new sheet.
#include <cstring>
#include <memory>
#include <new>

#include "model_lookups.h"
#include "pclxl_writer.h"
#include "rdr_helpers.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "setting_kinds.h"

namespace {

// Placement orders by nPageLayout 5, 6, 7 and any other value.
constexpr BYTE kOrder4[4][4] = {{0, 2, 1, 3}, {1, 0, 3, 2}, {1, 3, 0, 2}, {0, 1, 2, 3}};
// The index is the page's position on the sheet and the value is the cell it goes to, cells being
// numbered row by row. On this grid of 2 columns, layout 5 sends position 1 to cell 2, the second
// row of the first column, so pages run down before they run across.
constexpr BYTE kOrder6Tall[4][6] = {{0, 2, 4, 1, 3, 5}, {1, 0, 3, 2, 5, 4}, {1, 3, 5, 0, 2, 4}, {0, 1, 2, 3, 4, 5}};
// The same orders for 3 columns and 2 rows, where the cell below cell 0 is cell 3. That is why the
// numbers differ from the tall table and the two can't be exchanged.
constexpr BYTE kOrder6Wide[4][6] = {{0, 3, 1, 4, 2, 5}, {2, 1, 0, 5, 4, 3}, {2, 5, 1, 4, 0, 3}, {0, 1, 2, 3, 4, 5}};
constexpr BYTE kOrder9[4][9] = {
    {0, 3, 6, 1, 4, 7, 2, 5, 8}, {2, 1, 0, 5, 4, 3, 8, 7, 6}, {2, 5, 8, 1, 4, 7, 0, 3, 6}, {0, 1, 2, 3, 4, 5, 6, 7, 8}};
constexpr BYTE kOrder16[4][16] = {{0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15},
                                  {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12},
                                  {3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13, 0, 4, 8, 12},
                                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};

// The result indexes the first dimension of the order tables. Layouts other than 5, 6 and 7 get
// column 3, the plain row-by-row order.
int OrderColumn(BYTE layout) { return layout == 5 ? 0 : layout == 6 ? 1 : layout == 7 ? 2 : 3; }

OEMDEV* Settings(RDR_PDEV* pdev, DevModeWork* work) { return work ? &work->DevMode.OEMDev : Rdr_OemDev(pdev); }

// The orientation of the imposed sheet once fixed, else the page's.
BYTE SheetOrientation(RDR_PDEV* pdev, const OEMDEV* dm) {
    // Values other than 1 and 2 mean that the sheet's orientation is not fixed yet. Once it is
    // fixed, a page of the other orientation is turned to fit the sheet instead of changing the
    // grid.
    const BYTE o = pdev->xl.bySheetOrientation;
    return o == 1 || o == 2 ? o : dm->nOrientation;
}

void SheetGrid(RDR_PDEV* pdev, const OEMDEV* dm, LONG* columns, LONG* rows) {
    const RdrLayoutRow* row = Rdr_ImpositionLayout(pdev);
    // A layout row holds two grids, one for a portrait sheet and one for the other orientation, so
    // the grid must follow the sheet and not the page being placed.
    const bool portrait = SheetOrientation(pdev, dm) == 1;
    *columns = portrait ? row->nColumnsPortrait : row->nColumns;
    *rows = portrait ? row->nRowsPortrait : row->nRows;
}

// Kinds that turn each logical page by 90 degrees on the sheet.
bool RotatedKind(RDR_PDEV* pdev) {
    // This reads the device's own settings, even where the caller works on a DevModeWork of its
    // own.
    const BYTE kind = Rdr_LayoutKind(Rdr_OemDev(pdev));
    return Rdr_IsBookletByDriver(pdev) || kind == 1 || kind == 3;
}

// Page indexes run on across sheets and wrap here: index 5 with 4 pages a sheet is position 1. The
// test for zero pages avoids a division by zero.
DWORD Position(DWORD index, DWORD pages) { return pages ? index % pages : 0; }

// The cell that receives the position; a damaged order falls back to the position itself.
DWORD CellOf(const RDR_PDEV* pdev, DWORD position) {
    // A position beyond 15 and a stored entry beyond 15 both end up as cell 0, so the result stays
    // within the 16 cells that Rdr_ComputeNupCells can fill.
    const DWORD cell = position < 16 ? pdev->imp.PlacementOrder[position] : 0;
    return cell < 16 ? cell : 0;
}

// Saturates where a bare cast would wrap: 40000 becomes 32767, not -25536.
SHORT Clamp16(LONG v) { return static_cast<SHORT>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

// PCL XL takes a new origin in the current page coordinates, so successive calls add up and are
// affected by scales and rotations already set.
BOOL SetOrigin(RDR_PDEV* pdev, LONG x, LONG y) {
    pdev->xl.ptPageOriginX = Clamp16(x);
    pdev->xl.ptPageOriginY = Clamp16(y);
    return XL_SetPageOrigin(pdev);
}

// Binding edges that keep a sheet: {1, 3}, {4, 6}, {5, 7}, {0, 2}; from 8 up each only with itself.
int BindingGroup(BYTE edge) {
    // The numbers serve for comparison alone. Adding 100 keeps ungrouped edges clear of groups 1
    // to 4: edge 8 becomes 108 and equals nothing but another 8.
    switch (edge) {
        case 1:
        case 3: return 1;
        case 4:
        case 6: return 2;
        case 5:
        case 7: return 3;
        case 0:
        case 2: return 4;
        default: return 100 + edge;
    }
}

// Layouts 1 and 3 belong together because a two-page sheet fills its second cell first for both; 0
// and 2 both start with the first cell.
int PageLayoutGroup(BYTE layout) {
    if (layout == 1 || layout == 3) return 1;
    if (layout == 0 || layout == 2) return 2;
    return 100 + layout;
}

int BookletOrderGroup(BYTE order) {
    if (order == 1 || order == 3) return 1;
    if (order == 2 || order == 4) return 2;
    return 100 + order;
}

// A comparison key for the sheet of paper. The paper member stays 0 for a paper the model knows,
// so two documents of different paper sizes still match when they print on the same output paper.
struct OutputPaper {
    bool known;
    LONG code, width, length, paper;
};

OutputPaper OutputPaperOf(const OEMDEV* dm) {
    OutputPaper out{};
    CHAR name[32], text[128];
    RdrOutputPaperSize size;
    LONG code = 0;
    if (Rdr_GetOutputPaperEntry(dm, name, &code, &size, text)) {
        out = {true, code, size.nWidth, size.nLength, 0};
    } else {
        // A paper the model does not know: compared by what the settings say.
        out = {false, dm->nOutPaperSize, dm->sizPaper.cx, dm->sizPaper.cy, dm->nPaperSize};
    }
    return out;
}

}  // namespace

// ---- output sheet ----

void Rdr_SheetGeometry(PageGeometry* out, const DevModeWork* work, BYTE orientation) {
    // Cleared before the null test, so a caller without settings gets a geometry of zeros.
    std::memset(out, 0, sizeof *out);
    if (!work) return;
    // The paper fields are overwritten below, so the work is done on a copy and the caller's
    // settings stay as they are.
    std::unique_ptr<DevModeWork> copy(new (std::nothrow) DevModeWork);
    BYTE scratch[16];
    if (!copy) {
        // Without memory the sheet is taken as the document's own paper.
        Rdr_PageGeometry(out, scratch, work, orientation);
        return;
    }
    std::memcpy(copy.get(), work, sizeof *work);
    OEMDEV& dm = copy->DevMode.OEMDev;
    const LONG paper = dm.nPaperSize;
    // The replacement needs both failures: the document's paper is not a user paper and is not
    // found in the paper table. A default code of -1 means there is none, and the output size is
    // then left alone.
    if (dm.nOutPaperSize == 357 && !Rdr_IsUserPaperCode(paper) && Rdr_FindPaperByCode(paper) < 0) {
        const LONG fallback = Rdr_GetDefaultPaperCode();
        if (fallback != -1) dm.nOutPaperSize = static_cast<SHORT>(fallback);
    }
    CHAR name[32], text[128];
    RdrOutputPaperSize size;
    LONG code = 0;
    // When the lookup fails, the copy keeps the document's own paper and margins, and the geometry
    // is computed from those.
    if (Rdr_GetOutputPaperEntry(&dm, name, &code, &size, text)) {
        RdrFinishedPaper booklet;
        // A booklet paper with a nonzero code replaces the code only; the size and the image area
        // still come from the output paper entry.
        const LONG row = Rdr_GetBookletPaperSize(&dm, &booklet) && booklet.nCode ? booklet.nCode : code;
        dm.nPaperSize = static_cast<SHORT>(row);
        dm.sizPaper.cx = static_cast<SHORT>(size.nWidth);
        dm.sizPaper.cy = static_cast<SHORT>(size.nLength);
        // The output paper's own image area; Rdr_PageGeometry drops it under the full-bleed rule.
        dm.rcMargin.left = static_cast<SHORT>(size.anImageArea[0]);
        dm.rcMargin.top = static_cast<SHORT>(size.anImageArea[1]);
        dm.rcMargin.right = static_cast<SHORT>(size.anImageArea[2]);
        dm.rcMargin.bottom = static_cast<SHORT>(size.anImageArea[3]);
    }
    Rdr_PageGeometry(out, scratch, copy.get(), orientation);
}

// ---- cells ----

BOOL Rdr_ComputeNupCells(RDR_PDEV* pdev, DevModeWork* work) {
    // Leaves the cell sizes, margins and origins in pdev->imp and the page scale in nCellScaleX
    // and nCellScaleY. Page placement and the frame both read them, so this has to run before
    // either.
    if (!work) work = pdev->pdmWork;
    const OEMDEV* dm = Settings(pdev, work);
    RdrImposition& imp = pdev->imp;
    const BYTE o = SheetOrientation(pdev, dm);
    LONG columns, rows;
    SheetGrid(pdev, dm, &columns, &rows);
    PageGeometry s, p;
    BYTE scratch[16];
    // Two geometries in the same orientation: s is the output sheet that is divided into cells, p
    // the logical page's paper that is fitted into one.
    Rdr_SheetGeometry(&s, work, o);
    Rdr_PageGeometry(&p, scratch, work, o);

    // Both margins of an axis take the larger of the two.
    const LONG mx = s.nLeftPx > s.nPaperWidthPx - s.nPrintableWidthPx - s.nLeftPx
                        ? s.nLeftPx
                        : s.nPaperWidthPx - s.nPrintableWidthPx - s.nLeftPx;
    // The bottom margin is what the top margin and the printable height leave over. With a paper
    // height of 7000, 6800 printable and 80 at the top, the bottom has 120; 120 is then taken off
    // twice and 6760 is shared among the rows.
    const LONG my = s.nTopPx > s.nPaperHeightPx - s.nPrintableHeightPx - s.nTopPx
                        ? s.nTopPx
                        : s.nPaperHeightPx - s.nPrintableHeightPx - s.nTopPx;
    imp.nCellWidth = (s.nPaperWidthPx - 2 * mx) / columns;
    imp.nCellHeight = (s.nPaperHeightPx - 2 * my) / rows;

    // On a turned page the paper's height lies across the cell, so width and height change places
    // both in the fit and in the image size.
    const bool rotated = RotatedKind(pdev);
    const int64_t across = rotated ? p.nPaperHeightPx : p.nPaperWidthPx;
    const int64_t down = rotated ? p.nPaperWidthPx : p.nPaperHeightPx;
    // 1000000 stands for full size, and it remains the scale when the page geometry has no extent.
    int64_t scale = 1000000;
    if (across > 0 && down > 0) {
        // Dividing before the last factor cuts the scale to steps of a hundredth of a percent. A
        // cell 2400 wide for a page 4960 wide gives 24000000 / 4960 = 4838, hence 483800. The
        // 64-bit type keeps the product from overflowing.
        const int64_t sx = int64_t{imp.nCellWidth} * 10000 / across * 100;
        const int64_t sy = int64_t{imp.nCellHeight} * 10000 / down * 100;
        // The smaller scale fits the page in both directions and keeps its proportions.
        scale = sx < sy ? sx : sy;
    }
    const int64_t imageAcross = rotated ? p.nPrintableHeightPx : p.nPrintableWidthPx;
    const int64_t imageDown = rotated ? p.nPrintableWidthPx : p.nPrintableHeightPx;
    // Dividing by 100 first recovers the exact step found above: an image width of 4800 at 483800
    // gives 4800 * 4838 / 10000 = 2322.
    imp.nCellImageW = static_cast<LONG>(imageAcross * (scale / 100) / 10000);
    imp.nCellImageH = static_cast<LONG>(imageDown * (scale / 100) / 10000);
    pdev->nCellScaleX = pdev->nCellScaleY = static_cast<LONG>(scale);
    // Half of the spare room goes on either side, which centres the image: (2400 - 2322) / 2 = 39.
    imp.nCellMarginX = (imp.nCellWidth - imp.nCellImageW) / 2;
    imp.nCellMarginY = (imp.nCellHeight - imp.nCellImageH) / 2;

    const LONG pages = Rdr_ImpositionLayout(pdev)->nPages;
    for (LONG i = 0; i < pages && i < 16; ++i) {
        // Cells are numbered row by row, as the order tables expect: with 3 columns, cell 4 is in
        // column 1 of row 1.
        imp.CellOrigin[i][0] = s.nLeftPx + imp.nCellWidth * (i % columns);
        imp.CellOrigin[i][1] = s.nTopPx + imp.nCellHeight * ((i / columns) % rows);
    }
    return TRUE;
}

// ---- placing a logical page ----

BOOL Rdr_PlaceLogicalPage(RDR_PDEV* pdev, DevModeWork* work, DWORD index) {
    if (!work) work = pdev->pdmWork;
    const OEMDEV* dm = Settings(pdev, work);
    RdrImposition& imp = pdev->imp;
    const BYTE column = static_cast<BYTE>(OrderColumn(dm->nPageLayout));
    const BYTE* order = nullptr;
    DWORD count = 0;
    static const BYTE kLeftFirst[2] = {0, 1}, kRightFirst[2] = {1, 0};
    const BYTE* twoUp = dm->nPageLayout == 1 || dm->nPageLayout == 3 ? kRightFirst : kLeftFirst;
    // A booklet made by the driver is tested first and takes two pages a sheet whatever the layout
    // kind says.
    if (Rdr_IsBookletByDriver(pdev)) {
        order = twoUp, count = 2;
    } else {
        switch (Rdr_LayoutKind(dm)) {
            case 1: order = twoUp, count = 2; break;
            case 2: order = kOrder4[column], count = 4; break;
            // The order follows the grid the sheet orientation gives: 2 columns and 3 rows on a portrait sheet.
            case 3:
                order = SheetOrientation(pdev, dm) == 1 ? kOrder6Tall[column] : kOrder6Wide[column], count = 6;
                break;
            case 4: order = kOrder9[column], count = 9; break;
            case 5: order = kOrder16[column], count = 16; break;
            default: return TRUE;  // kinds 0 and 6: the driver does not move the page
        }
    }
    // Both the cells and the order must be in place before the page begins, because
    // Rdr_BeginLogicalPage looks up its cell in them.
    Rdr_ComputeNupCells(pdev, work);
    std::memset(imp.PlacementOrder, 0, sizeof imp.PlacementOrder);
    std::memcpy(imp.PlacementOrder, order, count);
    return Rdr_BeginLogicalPage(pdev, work, index);
}

BOOL Rdr_BeginLogicalPage(RDR_PDEV* pdev, DevModeWork* work, DWORD index) {
    if (!work) work = pdev->pdmWork;
    const OEMDEV* dm = Settings(pdev, work);
    const DWORD pages = static_cast<DWORD>(Rdr_ImpositionLayout(pdev)->nPages);
    // Later pages of a sheet first drop the transforms of the page before; without the reset,
    // origins, scales and rotations would pile up from cell to cell.
    if (Position(index, pages) != 0) {
        XL_SetPageDefaultCTM(pdev);
        XL_SetPageScale(pdev, 1000000, 1000000);
    } else {
        // The first page of a sheet records the state the whole sheet goes by. Later pages compare
        // their half turn with it and take the binding edge from it, so it is stored before the
        // origin is set.
        pdev->bPageOpen = 1;
        pdev->imp.nSheetOrientation = dm->nOrientation;
        pdev->imp.bSheetRotate180 = dm->bRotate180;
        pdev->imp.nSheetBinding = dm->nBinding;
    }
    // The origin comes before the scales because its offsets are in unscaled sheet pixels. The
    // scales that follow multiply: cell fit, then the user's zoom, then the binding reduction.
    Rdr_SetLogicalPageOrigin(pdev, index);
    XL_SetPageScale(pdev, pdev->nCellScaleX, pdev->nCellScaleX);
    if (!dm->bScaleAuto) {
        const LONG zoom = Rdr_ZoomScale(dm->nScale, Rdr_FitToPaperPercent(pdev));
        XL_SetPageScale(pdev, zoom, zoom);
    }
    if (dm->nBindingMode == 1) {
        const LONG binding = Rdr_BindingScale(pdev);
        XL_SetPageScale(pdev, binding, binding);
    }
    pdev->xl.dwPageClip = 0;
    XL_SetClipToPage(pdev);
    return TRUE;
}

void Rdr_SetLogicalPageOrigin(RDR_PDEV* pdev, DWORD index) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    const RdrImposition& imp = pdev->imp;
    const DWORD pages = static_cast<DWORD>(Rdr_ImpositionLayout(pdev)->nPages);
    const DWORD k = CellOf(pdev, Position(index, pages));
    // The binding scale as a whole percentage: 950000 becomes 95. Its 64-bit type carries over
    // into the products below.
    const int64_t g = Rdr_BindingScale(pdev) / 10000;
    const LONG x0 = imp.CellOrigin[0][0], y0 = imp.CellOrigin[0][1];
    // The binding reduction pulls the whole arrangement toward the first cell.
    LONG x = static_cast<LONG>((imp.CellOrigin[k][0] + imp.nCellMarginX - x0) * g / 100 + x0);
    // With the first cell at 100, this cell at 3500, a margin of 40 and 95 percent: (3500 + 40 -
    // 100) * 95 / 100 + 100 = 3368. The corner of the first cell is the fixed point.
    LONG y = static_cast<LONG>((imp.CellOrigin[k][1] + imp.nCellMarginY - y0) * g / 100 + y0);
    LONG bx = 0, by = 0, sx = 0, sy = 0;
    // The shifts are added after the reduction, so they are not shrunk by it.
    Rdr_PageShift(pdev, index, &bx, &by, &sx, &sy);
    SetOrigin(pdev, x + bx + sx, y + by + sy);

    LONG w = static_cast<LONG>(g * imp.nCellImageW / 100), h = static_cast<LONG>(g * imp.nCellImageH / 100);
    // The page is turned about its origin, so the origin first moves to the corner from which the
    // turned page covers the same area again. Rotating without that move would throw the page out
    // of its cell.
    if (dm->nOrientation != SheetOrientation(pdev, dm)) {
        const bool portrait = dm->nOrientation == 1;
        // Rotated kinds turn a portrait page clockwise; upright kinds the other way.
        const bool quarter = RotatedKind(pdev) ? portrait : !portrait;
        if (quarter)
            SetOrigin(pdev, 0, h);
        else
            SetOrigin(pdev, w, 0);
        XL_SetPageRotation(pdev, quarter ? 90 : -90);
        // After a quarter turn the page's axes have changed places, and the half turn below needs
        // the extents along the new axes.
        std::swap(w, h);
    }
    // The half turn is relative: it applies when this page's flag differs from that of the sheet's
    // first page. Moving the origin to the opposite corner keeps the page in place.
    if (Rdr_ModelValue(RDR_MODEL_ROTATE180) == 1 && imp.bSheetRotate180 != dm->bRotate180) {
        SetOrigin(pdev, w, h);
        XL_SetPageRotation(pdev, 180);
    }
}

// ---- cell frame ----

BOOL Rdr_DrawNupFrame(RDR_PDEV* pdev, DevModeWork* work, DWORD index) {
    if (!work) work = pdev->pdmWork;
    const OEMDEV* dm = Settings(pdev, work);
    const RdrImposition& imp = pdev->imp;
    // The index is one ahead of the page whose cell gets the frame: 5 on a sheet of four means
    // page 4, at position 0. An index of 0 is treated like 1.
    const DWORD page = index ? index - 1 : 0;
    // The page's own transforms must not act on the frame. In the chain below each call stands
    // before "&& ok", so it still runs after an earlier failure and the failure is kept.
    BOOL ok = XL_SetPageDefaultCTM(pdev);
    LONG bx = 0, by = 0, sx = 0, sy = 0;
    Rdr_PageShift(pdev, page, &bx, &by, &sx, &sy);
    const LONG x0 = imp.CellOrigin[0][0], y0 = imp.CellOrigin[0][1];
    // The origin goes to the first cell's corner and the binding scale follows, so cell
    // coordinates relative to that corner land where the placed pages do.
    ok = SetOrigin(pdev, x0 + bx + sx, y0 + by + sy) && ok;
    const LONG binding = Rdr_BindingScale(pdev);
    ok = XL_SetPageScale(pdev, binding, binding) && ok;
    ok = XL_SetColorSpace(pdev, dm->nColorMode == ColorMode_Grayscale ? 1 : 2, nullptr, 0) && ok;
    // The frame must not fill the cell and cover the page. The brush cache is updated together
    // with the stream, as a stale cache would misstate which brush is selected.
    if (pdev->xl.Brush.byKind != XL_BRUSH_NULL) {
        const BYTE nullBrush[] = {XL_TAG_UBYTE, 0, XL_TAG_ATTR_UBYTE, 0x04, XL_OP_SET_BRUSH_SOURCE};
        Rdr_SetBrushCache(pdev, XL_BRUSH_NULL, nullptr, 0);
        pdev->xl.Brush.bWhite = 0;
        ok = Rdr_WriteBytes(pdev, nullBrush, sizeof nullBrush) && ok;
    }
    ok = XL_SetRasterOps(pdev, 240) && ok;
    pdev->xl.dwPageClip = 0;
    ok = XL_SetClipToPage(pdev) && ok;
    ok = XL_SetFillMode(pdev, 1) && ok;
    ok = XL_SetLineDash(pdev, nullptr, -1) && ok;
    ok = XL_SetPenWidth(pdev, 2) && ok;
    static const BYTE kBlack[3] = {0, 0, 0};
    ok = XL_SetPenSource(pdev, kBlack, FALSE) && ok;

    const DWORD pages = static_cast<DWORD>(Rdr_ImpositionLayout(pdev)->nPages);
    const DWORD k = pages ? CellOf(pdev, page % pages) : CellOf(pdev, 0);
    const LONG left = imp.CellOrigin[k][0] - x0, top = imp.CellOrigin[k][1] - y0;
    const LONG right = left + imp.nCellWidth, bottom = top + imp.nCellHeight;
    // Any border setting other than 2 frames the whole cell.
    if (dm->bPageBorder != 2) {
        const XlBox box = {Clamp16(left), Clamp16(top), Clamp16(right), Clamp16(bottom)};
        return XL_Rectangle(pdev, &box) && ok;
    }
    // Only the edges between cells.
    LONG columns, rows;
    SheetGrid(pdev, dm, &columns, &rows);
    // Cell 4 of a grid with 3 columns and 2 rows is column 1, row 1: it gets its left, right and
    // top edges but no bottom edge, which would lie on the outside of the sheet.
    const LONG column = static_cast<LONG>(k) % columns, row = (static_cast<LONG>(k) / columns) % rows;
    struct Edge {
        bool draw;
        LONG x1, y1, x2, y2;
    } edges[] = {
        {column > 0, left, top, left, bottom},
        {column < columns - 1, right, top, right, bottom},
        {row > 0, left, top, right, top},
        {row < rows - 1, left, bottom, right, bottom},
    };
    bool any = false;
    for (const Edge& e : edges) {
        if (!e.draw) continue;
        // A fresh path, so that nothing left of the page content is painted with the frame.
        if (!any) ok = XL_NewPath(pdev) && ok;
        any = true;
        const XlPoint to = {Clamp16(e.x2), Clamp16(e.y2)};
        ok = XL_SetCursor(pdev, e.x1, e.y1) && ok;
        ok = XL_LinePath(pdev, 1, &to) && ok;
    }
    // All edges are painted as one path. A grid with a single cell has no inner edge, so no path
    // is begun or painted.
    if (any) ok = XL_PaintPath(pdev) && ok;
    return ok;
}

// ---- binding and image shift ----

BOOL Rdr_BindingShift(RDR_PDEV* pdev, DevModeWork* work, LONG* x, LONG* y) {
    OEMDEV* dm = Settings(pdev, work);
    LONG ox = 0, oy = 0;
    if (dm->bBinding) {
        if (dm->nBindingMode == 1) {
            Rdr_BindingCentring(pdev, &ox, &oy);
        } else {
            // On an imposed sheet the binding belongs to the sheet, so the edge recorded by its
            // first page and the sheet's orientation replace the current page's values.
            const bool imposed = Rdr_NeedsImposition(pdev) != 0;
            BYTE edge = imposed ? pdev->imp.nSheetBinding : dm->nBinding;
            const BYTE o = imposed ? SheetOrientation(pdev, dm) : dm->nOrientation;
            // Automatic binding has to become a real edge first, since the mapping and the switch
            // below work on edges.
            if (edge == BindingPosition_AutoBinding)
                edge = static_cast<BYTE>(Rdr_ResolveAutoBinding(Rdr_Model(), Rdr_ResolveOutputPaperCode(dm), o, dm));
            edge = Rdr_MapBindingEdge(o, dm->bLandscape270 == 0, edge);
            const bool back = (pdev->nSideCount & 1) != 0;
            const LONG value = back ? dm->nBindingDown : dm->nBindingUp;
            // Millimetres to pixels, rounded up: 10 mm at 600 dpi gives (60000 + 253) / 254 = 237.
            // The 64-bit product avoids overflow.
            const LONG wx = static_cast<LONG>((int64_t{dm->nResoH} * value * 10 + 253) / 254);
            const LONG wy = static_cast<LONG>((int64_t{dm->nResoV} * value * 10 + 253) / 254);
            const LONG sign = back ? -1 : 1;
            // The image moves away from the bound edge, to the right for a left edge for instance,
            // and the opposite way on the back. An edge not listed gives no shift.
            switch (edge) {
                case BindingPosition_LongEdgeLeft:
                case BindingPosition_ShortEdgeLeft:
                case BindingPosition_LeftBinding: ox = sign * wx; break;
                case BindingPosition_LongEdgeRight:
                case BindingPosition_ShortEdgeRight:
                case BindingPosition_RightBinding: ox = -sign * wx; break;
                case BindingPosition_LongEdgeTop:
                case BindingPosition_ShortEdgeTop:
                case BindingPosition_TopBinding: oy = sign * wy; break;
                case BindingPosition_LongEdgeBottom:
                case BindingPosition_ShortEdgeBottom: oy = -sign * wy; break;
                default: break;
            }
        }
    }
    // Either result may be left out by passing null; zeros are stored when no shift applies.
    if (x) *x = ox;
    if (y) *y = oy;
    return TRUE;
}

BOOL Rdr_ImageShift(RDR_PDEV* pdev, DevModeWork* work, LONG* x, LONG* y) {
    const OEMDEV* dm = Settings(pdev, work);
    LONG ox = 0, oy = 0;
    if (dm->bImgShift && Rdr_ModelFlag(1)) {
        const bool back = (pdev->nSideCount & 1) != 0;
        const LONG nx = back ? dm->ImgShiftBackSide.nX : dm->ImgShiftFronSide.nX;
        const LONG ny = back ? dm->ImgShiftBackSide.nY : dm->ImgShiftFronSide.nY;
        const BYTE h = back ? dm->ImgShiftBackSide.byHShift : dm->ImgShiftFronSide.byHShift;
        const BYTE v = back ? dm->ImgShiftBackSide.byVShift : dm->ImgShiftFronSide.byVShift;
        // These values are in tenths of a millimetre, unlike the binding values: 100 at 600 dpi
        // gives 237 pixels. The sign is applied after rounding, so opposite directions move by the
        // same amount.
        ox = (dm->nResoH * nx + 253) / 254;
        oy = (dm->nResoV * ny + 253) / 254;
        if (h == 0) ox = -ox;
        if (v == 0) oy = -oy;
    }
    if (x) *x = ox;
    if (y) *y = oy;
    return TRUE;
}

// ---- when a new sheet is needed ----

BOOL Rdr_PageSetupDiffers(RDR_PDEV* earlier, RDR_PDEV* later) {
    const OEMDEV* a = Rdr_OemDev(earlier);
    const OEMDEV* b = Rdr_OemDev(later);
    const OutputPaper pa = OutputPaperOf(a), pb = OutputPaperOf(b);
    if (pa.known != pb.known || pa.code != pb.code || pa.width != pb.width || pa.length != pb.length ||
        pa.paper != pb.paper)
        return TRUE;
    // The comparison depends on the order of the arguments: a later media type of 256 accepts
    // whatever is loaded, while going from 256 to another type counts as a change.
    if (a->nMediaType != b->nMediaType && b->nMediaType != 256) return TRUE;
    if (a->nDefaultSource != b->nDefaultSource || a->nDuplex != b->nDuplex) return TRUE;
    return BindingGroup(a->nBinding) != BindingGroup(b->nBinding);
}

BOOL Rdr_SheetLayoutDiffers(RDR_PDEV* earlier, RDR_PDEV* later) {
    const OEMDEV* a = Rdr_OemDev(earlier);
    const OEMDEV* b = Rdr_OemDev(later);
    // With N-up off the kind counts as 0, so a leftover nNup value does not force a new sheet.
    const int kindA = a->bNup ? a->nNup : 0, kindB = b->bNup ? b->nNup : 0;
    return kindA != kindB || PageLayoutGroup(a->nPageLayout) != PageLayoutGroup(b->nPageLayout) ||
           BookletOrderGroup(a->nBookletOrder) != BookletOrderGroup(b->nBookletOrder);
}
