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
    LONG nPaperWidth;                // 0.1 mm
    LONG nPaperHeight;
    LONG nPrintableWidth;            // 0.1 mm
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

// ---- services of other areas of the rendering core (weak defaults in pending_services.cpp) ----
// Opens (mode 0) or creates (mode 1) a path under the user's own registry key; 0 or a Win32 error.
LONG Rdr_OpenUserRegistryKey(void* unused, int mode, LPCWSTR path, HKEY* key);
// The working settings of a job: the printer's stored settings merged with the application's.
BOOL Rdr_MergeDevMode(DevModeWork* out, const DEVMODEW* app, HANDLE hPrinter, LPCWSTR printerName, DWORD flags);
// One item of the printer's PRINTER_INFO_2 (14 the printer name) into a zero-filled buffer.
BOOL Rdr_ReadPrinterDevMode(HANDLE hPrinter, void* unused, void* buffer, DWORD size, DWORD item);
// The replay of a held job in its final order (1 when the whole job went out).
BOOL Rdr_ReplayHeldJob(RDR_PDEV* pdev);
// Page coverage of the page just sent (into the current page record).
void Rdr_PageCoverageRatio(RDR_PDEV* pdev, void* pso);
void Rdr_RemoveSoftFonts(RDR_PDEV* pdev);
