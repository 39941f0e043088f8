// Imposition predicates and small services shared by the job control, the drawing code, the font
// download and the encoder; and the services of the job control that the encoder calls.
#pragma once
#include "rdr_pdev.h"

// ---- imposition predicates ----
// The N-up kind of the settings: 0 without N-up imposition (N-up kinds 7 to 9 are posters and count as 0).
BYTE Rdr_LayoutKind(const OEMDEV* settings);
BOOL Rdr_IsBookletByDriver(RDR_PDEV* pdev);
BOOL Rdr_NeedsImposition(RDR_PDEV* pdev);
BOOL Rdr_IsFrontCoverByDriver(RDR_PDEV* pdev);
BOOL Rdr_IsBackCoverByDriver(RDR_PDEV* pdev);

// ---- TrueType data of the soft-font download ----
// With a device context and no image: GetFontData of the context's font (GDI_ERROR when it has none).
// With an image of imageSize bytes (and no device context): a table's length by tag, and its bytes
// (offset and bias as given) when a buffer is given; tag 0 copies length bytes at offset. Nothing is read
// outside the image: a table or a piece that does not lie inside it gives 0.
DWORD Rdr_FontTableData(HDC hdc, const BYTE* image, DWORD imageSize, DWORD tag, DWORD offset, void* buffer,
                        DWORD length, DWORD bias);
DWORD Rdr_FontTablesSize(const BYTE* image, DWORD imageSize);

// ---- text ----
int Rdr_WideToCodePage(LPCWSTR text, int count, LPSTR buffer, int bufferBytes, int codePage);

// ---- settings ----
BOOL Rdr_TakeOutputMethod(BYTE* target, const BYTE* source, HANDLE hPrinter);

// ---- other services ----
BOOL Rdr_IsReadablePointer(const void* address);
DWORD Rdr_SheetCount(RDR_PDEV* pdev);
BOOL Rdr_DefineWatermarkHatch(RDR_PDEV* pdev);

// ---- services of the job control (page and job control, copy protection, tab texts) ----
struct RdrPaperGeometry {
    LONG paperWidth;  // paper-table units (0.1 mm)
    LONG paperLength;
    LONG printableWidth;
    LONG printableLength;
    LONG paperWidthPx;
    LONG paperLengthPx;
    LONG printableRightPx;
    LONG printableBottomPx;
    LONG marginLeftPx;
    LONG marginTopPx;
};
// The page's settings from the working settings (held pages use their saved settings).
void Rdr_FillPageParams(RDR_PDEV* pdev, XlPageParams* page);
// Non-zero when the model binds on the tested edge for the page with that orientation; 0 for a booklet.
BOOL Rdr_BindingTest(BOOL bBooklet, BYTE orientation, const XlPageParams* page);
void Rdr_PagePaperGeometry(RdrPaperGeometry* out, const OEMDEV* settings, BYTE orientation);
LONG Rdr_ReductionPercent(RDR_PDEV* pdev);
LONG Rdr_BindingScale(RDR_PDEV* pdev);
// The copy-protect pattern at page start (phase 1) and page end (phase 0); 1 when it tiled the page.
BOOL Rdr_CopyProtectPageHook(RDR_PDEV* pdev, int phase);
