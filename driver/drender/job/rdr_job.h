// The job and page control of the rendering core and the services around it: the record check, the
// device record's lifecycle helpers, job-state events, page geometry, begin and end of job and page,
// what a held job keeps (page settings, segments) and the services of other areas of the rendering
// core that the job control calls.
#pragma once
#include <cstdarg>

#include "rdr_pdev.h"
#include "win/registry.h"

struct GDIINFO;
struct DEVINFO;
struct CLIPOBJ;
struct STROBJ;

// ---- the record check ----
// TRUE only for a record with both signatures and the record size of this build.
BOOL Rdr_CheckPdev(const RDR_PDEV* pdev);
// The same through a surface's dhpdev.
RDR_PDEV* Rdr_PdevOfSurface(const void* pso);

// ---- device record (enable, reset, disable) ----
BOOL Rdr_SetupPdevPaper(RDR_PDEV* pdev, DevModeWork* work);
BOOL Rdr_InitPdev(RDR_PDEV* pdev, DevModeWork* work, HANDLE hPrinter, HANDLE hdev, LPCWSTR printerName,
                  LPCWSTR logAddress);
void Rdr_FillGdiInfo(void* buffer, DWORD size, RDR_PDEV* pdev);
void Rdr_FillDevInfo(void* buffer, DWORD size, RDR_PDEV* pdev);
BOOL Rdr_CreateBandSurface(RDR_PDEV* pdev);
void Rdr_FreeSurface(RDR_PDEV* pdev);
BOOL Rdr_AllocOutputBlock(RDR_PDEV* pdev);
void Rdr_BandLayout(RDR_PDEV* pdev, DWORD bands, SIZEL* surface, DWORD* rowSize);
// "Software\<vendor>\<driver>\<printer>": the per-user key of the printer.
BOOL Rdr_UserRegistryPath(HANDLE hPrinter, LPCWSTR vendor, WCHAR (&path)[520]);
// The output method, box file name and box number from the per-user key (created with empty values
// when missing).
void Rdr_RefreshUserValues(RDR_PDEV* pdev);

// The model's full-bleed margins (pixels, left, top, right, bottom) at resolution r.
void Rdr_BleedMargins(const DevModeWork* work, LONG (&margins)[4], LONG r);
// Whether the full-bleed rule applies to the settings.
BOOL Rdr_FullBleedApplies(const OEMDEV* settings);
// Index of the model paper-table row with that paper code (the table ends at a row with code 0), or -1.
LONG Rdr_FindPaperByCode(LONG code);
// 1 when the job uses the per-page list of the settings and an item of it names a user media.
BOOL Rdr_JobUsesPerPageMedia(RDR_PDEV* pdev);
// 1 when the printer's key under the machine's print settings is not found.
BOOL Rdr_IsPrinterKeyMissing(HANDLE hPrinter);

// ---- job-state events, geometry ----
#define RDR_EVENT_ENABLE_PDEV 1
#define RDR_EVENT_DISABLE_PDEV 2
#define RDR_EVENT_END_DOC 3
#define RDR_EVENT_START_PAGE 4
#define RDR_EVENT_ENABLE_SURFACE 5
#define RDR_EVENT_DISABLE_SURFACE 6
BOOL Rdr_JobStateEvent(RDR_PDEV* pdev, DevModeWork* work, int event);

// PageGeometry: ten values, all in the orientation of the page.
struct PageGeometry {
    LONG nPaperWidth;  // 0.1 mm
    LONG nPaperHeight;
    LONG nPrintableWidth;  // 0.1 mm
    LONG nPrintableHeight;
    LONG nPaperWidthPx;
    LONG nPaperHeightPx;
    LONG nPrintableWidthPx;
    LONG nPrintableHeightPx;
    LONG nLeftPx;
    LONG nTopPx;
};
static_assert(sizeof(PageGeometry) == 40);
inline PageGeometry* Rdr_Geometry(RDR_PDEV* pdev, int n) {
    return reinterpret_cast<PageGeometry*>(pdev->adwPageGeometry[n]);
}
void Rdr_PageGeometry(PageGeometry* out, BYTE (&scratch)[16], const DevModeWork* work, BYTE orientation);

// vsnprintf into a buffer of size bytes (always terminated); the formatted length, or -1.
int Rdr_FormatAnsi(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// ---- job and page control ----
BOOL Rdr_BeginJob(RDR_PDEV* pdev);
BOOL Rdr_BeginPage(RDR_PDEV* pdev);
BOOL Rdr_EndPage(RDR_PDEV* pdev);
// FALSE when a held job could not be stored or replayed: the job's stream is incomplete.
BOOL Rdr_EndJob(RDR_PDEV* pdev);
void Rdr_ResetPageState(RDR_PDEV* pdev);
// Logical pages on one side of the layout an imposed job uses (1 without imposition, 0 for a kind
// without a layout).
DWORD Rdr_PagesPerSide(RDR_PDEV* pdev);
// Every cached graphics value unknown, so that the next setter writes it (page reset, PopGS).
void Rdr_ForgetGraphicsState(RDR_PDEV* pdev);
void Rdr_TransferJobState(RDR_PDEV* oldPdev, RDR_PDEV* newPdev);

// ---- held pages and user streams ----
void Rdr_TakePageSettings(RDR_PDEV* pdev, PageSettings* out);
BOOL Rdr_StoreJobSegment(RDR_PDEV* pdev, DWORD type);
BOOL Rdr_StorePage(RDR_PDEV* pdev);
BOOL Rdr_AppendToLastPage(RDR_PDEV* pdev);
// Defines the record's bytes as the user stream of that name ("O<form>", "P<page>"); buffer is 64 KB of
// scratch. 0 when a read or write fails (the stream is then left unfinished).
BOOL Rdr_DefineOverlayStream(RDR_PDEV* pdev, const HeldPageRecord* record, LPCSTR name, BYTE* buffer);
// Places overlay form n ("O<n>") on the page.
void Rdr_ExecOverlayStream(RDR_PDEV* pdev, LONG form);
// The overlay form the current sheet gets, or -1 for none; Rdr_SelectSheetOverlay places it.
LONG Rdr_SheetOverlayForm(RDR_PDEV* pdev);
void Rdr_SelectSheetOverlay(RDR_PDEV* pdev);
BOOL Rdr_CopySegmentOut(RDR_PDEV* pdev, const HeldPageRecord* record, BYTE* buffer, DWORD size, PageStore* target);

// Whether the job is captured as an overlay form, and whether an overlay is printed on it.
BOOL Rdr_IsOverlayCapture(const OEMDEV* dm);
BOOL Rdr_IsOverlayPrinted(const OEMDEV* dm);

// ---- services of other areas of the rendering core ----
// Opens or creates a path under the printing user's registry key; 0 or a Win32 error.
LONG Rdr_OpenUserRegistryKey(DWORD reserved, BOOL create, LPCWSTR subKey, HKEY* key);
// The working settings of a job: the printer's stored settings merged with the application's.
BOOL Rdr_MergeDevMode(DevModeWork* out, const DEVMODEW* app, HANDLE hPrinter, LPCWSTR printerName, DWORD flags);
// One item of the printer's PRINTER_INFO_2 (14 the printer name) into a zero-filled buffer.
BOOL Rdr_ReadPrinterDevMode(HANDLE hPrinter, void* unused, void* buffer, DWORD size, DWORD item);
// The replay of a held job in its final order (1 when the whole job went out).
BOOL Rdr_ReplayHeldJob(RDR_PDEV* pdev);
// Its steps: runs of pages F to E - 1, a run of plain, N-up or poster pages, a booklet section, its
// sides from records in side order, the booklet cover sheet, and the booklet order of records in
// groups of four (0 when memory runs out).
BOOL Rdr_ReplayPageGroups(RDR_PDEV* pdev, BYTE* buffer, WORD copies, DWORD n, DWORD F, DWORD E);
BOOL Rdr_ReplayPageRun(RDR_PDEV* pdev, BYTE* buffer, WORD copies, DWORD first, DWORD end);
BOOL Rdr_ReplayBookletSection(RDR_PDEV* pdev, BYTE* buffer, WORD copies, DWORD first, DWORD end);
BOOL Rdr_ReplayBookletRun(RDR_PDEV* pdev, BYTE* buffer, WORD copies, const HeldPageRecord* records, DWORD count);
BOOL Rdr_ReplayBookletCovers(RDR_PDEV* pdev, BYTE* buffer, WORD copies, DWORD n, LONG backMode, DWORD F, DWORD E,
                             PageSettings* settingsOut);
BOOL Rdr_OrderBookletQuads(HeldPageRecord* records, DWORD count, LONG bindingEdge, LONG order);
// Registered overlay form index + 1 loaded into the store (reset first); 0 when it cannot be loaded
//
BOOL Rdr_LoadOverlayFile(RDR_PDEV* pdev, PageStore* store, LONG index);
// ---- page coverage and drawn areas (page_coverage.cpp) ----
// 1 when the page's drawn areas are recorded for the blank-ratio check.
BOOL Rdr_CoverageRecording(RDR_PDEV* pdev);
// Appends the rectangle to the page's drawn areas; 0 when recording is off, no rectangle is given or
// memory is short (the list then keeps what it had).
BOOL Rdr_RecordDrawnArea(RDR_PDEV* pdev, const RECTL* rect);
// Records the clip bounds cut to the text's background (either alone when only one is given) for a
// text that has visible characters and paints; 1 when a rectangle was recorded.
BOOL Rdr_RecordTextArea(RDR_PDEV* pdev, BOOL bWide, BOOL bForce, BOOL bFullWidth, const void* text, DWORD count,
                        const CLIPOBJ* pco, const STROBJ* pstro);
// Frees the drawn-area list.
void Rdr_ClearDrawnAreas(RDR_PDEV* pdev);
// Page coverage of the page just sent (the record, else the one of the surface) into the last page
// segment; empties the drawn-area list. 1 when there was nothing to measure or the bitmap was freed.
BOOL Rdr_PageCoverageRatio(RDR_PDEV* pdev, void* pso);

// ---- overlay form files (overlay_forms.cpp) ----
#define RDR_FORM_HEADER_MAX 224  // a version-2 FormFileHeader; version 1 is 96 bytes
// Reads until n bytes have come or a read gives none; 0 when a read fails.
BOOL Rdr_ReadFully(HANDLE file, void* buffer, DWORD n, DWORD* count);
// The driver name of the printer of that name (at most 259 characters); 0 when the spooler has none.
BOOL Rdr_GetDriverNameOfPrinter(LPCWSTR printerName, WCHAR (&driver)[MAX_PATH]);
// "Software\<vendor>\<driver>\<printer>" of the printer of that name.
BOOL Rdr_UserKeyPath(LPCWSTR printerName, WCHAR (&path)[520]);
// The path of registered form n (1-based, value "Form<n>"); 0 when it is missing or not a plain path
// of a file on a drive.
BOOL Rdr_ReadFormPath(HANDLE hPrinter, DWORD jobId, LPCWSTR printerName, DWORD n, WCHAR (&path)[MAX_PATH]);
// The whole header of a form file into header (RDR_FORM_HEADER_MAX bytes, zero after a version-1
// header); 1 when it is valid and complete.
BOOL Rdr_ReadFormHeader(LPCWSTR path, BYTE* header);
// The body after headerSize bytes into the store from offset 0.
BOOL Rdr_LoadFormBody(LPCWSTR path, DWORD headerSize, PageStore* store);
// The segment's bytes to the file at its position; the handle is closed in every case.
BOOL Rdr_CopyStoreToFile(const PageSegment* segment, HANDLE file);
// The captured job (the segment) as the body of the form file hFormFile, which it consumes; the file is
// replaced whole, so a failed capture leaves it as it was. 0 when output is discarded or there is none.
BOOL Rdr_WriteOverlayFile(RDR_PDEV* pdev, const PageSegment* segment);
// RemoveFont for every downloaded soft font (rdr_soft_fonts.h).
void Rdr_RemoveSoftFonts(RDR_PDEV* pdev);

// ---- imposition, page helpers, tab texts and separate sheets ----
// Places logical page index of an imposed job in its cell.
BOOL Rdr_PlaceLogicalPage(RDR_PDEV* pdev, DevModeWork* work, DWORD index);
// The frame of the cell of logical page index, drawn after its content.
BOOL Rdr_DrawNupFrame(RDR_PDEV* pdev, DevModeWork* work, DWORD index);
// 1 when the later record's page setup or sheet layout needs a new sheet.
BOOL Rdr_PageSetupDiffers(RDR_PDEV* earlier, RDR_PDEV* later);
BOOL Rdr_SheetLayoutDiffers(RDR_PDEV* earlier, RDR_PDEV* later);
// The side counter after a stored page that ends a side.
void Rdr_AdvanceSideCount(RDR_PDEV* pdev);
// The sheet orientation of an imposed job (1 or 2), and the document's orientation back from it.
BYTE Rdr_ImposedOrientation(RDR_PDEV* pdev);
BYTE Rdr_DocumentOrientation(RDR_PDEV* pdev);
// ptPageOrigin of a page that is not imposed.
BOOL Rdr_SetPlainPageOrigin(RDR_PDEV* pdev, DWORD index);
// Origin, scale and clip of a page that is not imposed.
void Rdr_BeginUnimposedPage(RDR_PDEV* pdev, DWORD index);
// A begun PCL XL page for a snapshot of the working settings.
BOOL Rdr_BeginPageFromSettings(RDR_PDEV* pdev);
// The captured separate sheet, the "TABPROC" stream and the "TABPROCPOST" sheet of the tab-paper escapes.
void Rdr_FlushSeparateSheet(RDR_PDEV* pdev);
void Rdr_RunTabProc(RDR_PDEV* pdev);
void Rdr_PrintTabProcPost(RDR_PDEV* pdev);
// The tab texts of the per-page list for that sheet and kind: on pages of their own, or on the open page.
void Rdr_DrawTabTexts(RDR_PDEV* pdev, BOOL ownPage, const PageSettings* page, WORD copies, int kind, DWORD sheet);
// Marks bTabPage when the per-page list has a tab text of that kind for the sheet; 1 when found.
BOOL Rdr_MarkTabText(RDR_PDEV* pdev, int kind, DWORD sheet);

// ---- imposition cells and sheet rules (imposition.cpp) ----
// A row of the imposition layout table: pages per side, the sheet orientation for a portrait and a
// landscape document, columns and rows when the sheet orientation byte is not 1, and when it is 1.
struct RdrLayoutRow {
    LONG nPages;
    LONG nPortraitSheet;
    LONG nLandscapeSheet;
    LONG nColumns;
    LONG nRows;
    LONG nColumnsPortrait;
    LONG nRowsPortrait;
};
static_assert(sizeof(RdrLayoutRow) == 28);
BOOL Rdr_ComputeNupCells(RDR_PDEV* pdev, DevModeWork* work);
BOOL Rdr_BeginLogicalPage(RDR_PDEV* pdev, DevModeWork* work, DWORD index);
void Rdr_SetLogicalPageOrigin(RDR_PDEV* pdev, DWORD index);
BOOL Rdr_BindingShift(RDR_PDEV* pdev, DevModeWork* work, LONG* x, LONG* y);
BOOL Rdr_ImageShift(RDR_PDEV* pdev, DevModeWork* work, LONG* x, LONG* y);
// The geometry of the output sheet for the settings turned to that orientation.
void Rdr_SheetGeometry(PageGeometry* out, const DevModeWork* work, BYTE orientation);

// ---- page frames, posters and page helpers (sheet_sides.cpp) ----
const RdrLayoutRow* Rdr_ImpositionLayout(RDR_PDEV* pdev);
BOOL Rdr_PageShift(RDR_PDEV* pdev, DWORD index, LONG* bindingX, LONG* bindingY, LONG* shiftX, LONG* shiftY);
// size: width, height; margins: left, top, right, bottom; all 0.1 mm.
BOOL Rdr_PaperDimensions(RDR_PDEV* pdev, LONG code, LONG (&size)[2], LONG (&margins)[4]);
LONG Rdr_FitToPaperPercent(RDR_PDEV* pdev);
LONG Rdr_FitPrintableScale(RDR_PDEV* pdev, LONG* x, LONG* y);
BOOL Rdr_BindingCentring(RDR_PDEV* pdev, LONG* x, LONG* y);
void Rdr_BookletCentring(RDR_PDEV* pdev, LONG* x, LONG* y);
void Rdr_PlainPageFrame(RDR_PDEV* pdev, LONG* x, LONG* y, LONG* width, LONG* height);
BOOL Rdr_ExecPosterTile(RDR_PDEV* pdev, DWORD page, LPCSTR stream, LONG tiles, LONG frameWidth, LONG frameHeight,
                        LONG column, LONG row);
BOOL Rdr_DrawPosterCutLine(RDR_PDEV* pdev, LONG x, LONG y, LONG width, LONG height);
BOOL Rdr_PageFeedMatches(BOOL skip, BYTE orientation, const PageSettings* page);
BYTE Rdr_MapBindingEdge(BYTE orientation, BOOL notFlag, BYTE edge);
// nScale percent over the fit percent as a page scale in millionths (100 % when the fit is unknown).
LONG Rdr_ZoomScale(LONG percent, LONG fit);
