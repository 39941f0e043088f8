// Sections and separate sheets of the tab-paper escapes, the "TABPROC" stream at the end of a tab page
// and the "TABPROCPOST" sheet after the job.
#include <cstring>

#include "pclxl_writer.h"
#include "rdr_helpers.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "rdr_sections.h"
#include "row_coding.h"
#include "win/memory.h"

namespace {

constexpr DWORD kWorkBuffer = 64 * 1024;

PageSettings* CurrentPage(RDR_PDEV* pdev) {
    return reinterpret_cast<PageSettings*>(pdev->abCurPageRecord + offsetof(PageSegment, Settings));
}

WORD SheetCopies(RDR_PDEV* pdev) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    return dm->bCollate ? 1 : dm->nCopies;
}

// Output from here on goes to a fresh memory store; the old store and bHoldJob wait in the record.
// Nothing is captured without memory, inside another capture, or while a captured separate sheet still
// waits for its page: the drawing then goes where the page's goes.
void StartCapture(RDR_PDEV* pdev) {
    if (pdev->bCapturing || pdev->pSavedPageStore) return;
    const DWORD id = pdev->dwStartDocJobId ? pdev->dwStartDocJobId : pdev->dwJobId;
    PageStore* capture = Rdr_StoreCreate(id, RDR_STORE_MEMORY);
    if (!capture) return;
    pdev->bSavedHoldJob = pdev->bHoldJob;
    pdev->pSavedPageStore = pdev->pPageStore;
    pdev->bHoldJob = 1;
    pdev->pPageStore = capture;
    pdev->bCapturing = 1;
}

// Back to the output of before; the captured store, or null when nothing was captured.
PageStore* EndCapture(RDR_PDEV* pdev) {
    if (!pdev->bCapturing) return nullptr;
    PageStore* capture = pdev->pPageStore;
    pdev->pPageStore = pdev->pSavedPageStore;
    pdev->pSavedPageStore = nullptr;
    pdev->bHoldJob = pdev->bSavedHoldJob;
    pdev->bSavedHoldJob = 0;
    pdev->bCapturing = 0;
    return capture;
}

// The page of a sheet drawn between the job's own pages: begun from the working settings.
void BeginOwnSheet(RDR_PDEV* pdev) {
    pdev->bTabSheet = 1;
    Rdr_BeginPageFromSettings(pdev);
    Rdr_ResetTransformState(pdev);
}

void EndOwnSheet(RDR_PDEV* pdev) {
    XL_EndPage(pdev, SheetCopies(pdev));
    Rdr_ResetPageState(pdev);
    pdev->bTabSheet = 0;
}

}  // namespace

void Rdr_ResetTransformState(RDR_PDEV* pdev) {
    Rdr_PageEndReset(pdev);
    pdev->bDrawCalled = 0;
}

BOOL Rdr_BeginPageFromSettings(RDR_PDEV* pdev) {
    PageSettings page;
    std::memset(&page, 0, sizeof page);
    Rdr_TakePageSettings(pdev, &page);
    return XL_BeginPage(pdev, &page);
}

void Rdr_OpenSection(RDR_PDEV* pdev) {
    Rdr_RemoveSoftFonts(pdev);
    const BYTE pushGs = 0x61;
    Rdr_WriteBytes(pdev, &pushGs, 1);
    Rdr_ResetPageState(pdev);
    StartCapture(pdev);
}

void Rdr_CloseSection(RDR_PDEV* pdev, LPCSTR name) {
    Rdr_RemoveSoftFonts(pdev);
    PageStore* capture = EndCapture(pdev);
    BYTE* buffer = capture ? static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, kWorkBuffer)) : nullptr;
    if (buffer) {
        HeldPageRecord segment;
        std::memset(&segment, 0, sizeof segment);
        Rdr_SegmentInit(&segment, 0, capture, CurrentPage(pdev));
        Rdr_DefineOverlayStream(pdev, &segment, name, buffer);
    }
    XL_PopGS(pdev);
    Rdr_ResetPageState(pdev);
    if (buffer) GlobalFree(buffer);
    if (capture) Rdr_StoreFree(capture);
}

void Rdr_RunTabProc(RDR_PDEV* pdev) {
    if (!pdev->bTabPage || !pdev->bTabProcReady) return;
    Rdr_RemoveSoftFonts(pdev);
    XL_ExecStream(pdev, "TABPROC");
    XL_RemoveStream(pdev, "TABPROC");
    pdev->bTabPage = 0;
    pdev->bTabProcReady = 0;
}

void Rdr_PrintTabProcPost(RDR_PDEV* pdev) {
    if (!pdev->bTabProcPost) return;
    OEMDEV* dm = Rdr_OemDev(pdev);
    const XlEncoderState& xs = pdev->xl;
    const DWORD sides = pdev->nSideCount;
    const BYTE orientation = dm->nOrientation, duplex = dm->nDuplex;
    const SHORT source = dm->nDefaultSource, media = dm->nMediaType;
    const WORD copies = dm->nCopies;
    // The sheet takes the values of the job's last sheet where the encoder kept them.
    if (xs.wOrientationKept) dm->nOrientation = xs.bySheetOrientation;
    if (xs.nSheetSource) dm->nDefaultSource = xs.nSheetSource;
    if (xs.nSheetMediaType) dm->nMediaType = xs.nSheetMediaType;
    if (xs.nSheetCopies) dm->nCopies = xs.nSheetCopies;
    if (xs.nSheetDuplex) dm->nDuplex = xs.nSheetDuplex;
    BeginOwnSheet(pdev);
    Rdr_RemoveSoftFonts(pdev);
    XL_ExecStream(pdev, "TABPROCPOST");
    XL_RemoveStream(pdev, "TABPROCPOST");
    EndOwnSheet(pdev);
    pdev->nSideCount = sides;
    dm->nOrientation = orientation;
    dm->nDuplex = duplex;
    dm->nDefaultSource = source;
    dm->nMediaType = media;
    dm->nCopies = copies;
    pdev->bTabProcPost = 0;
}

void Rdr_BeginSeparateSheet(RDR_PDEV* pdev) {
    pdev->nSavedSideCount = pdev->nSideCount;
    if (pdev->bSeparateSheet) {
        Rdr_RemoveSoftFonts(pdev);
        Rdr_ResetPageState(pdev);
        StartCapture(pdev);
        return;
    }
    BeginOwnSheet(pdev);
}

void Rdr_EndSeparateSheet(RDR_PDEV* pdev) {
    if (pdev->bSeparateSheet) {
        Rdr_RemoveSoftFonts(pdev);
        pdev->pSavedPageStore = EndCapture(pdev);
        return;
    }
    EndOwnSheet(pdev);
    pdev->nSideCount = pdev->nSavedSideCount;
}

void Rdr_FlushSeparateSheet(RDR_PDEV* pdev) {
    if (!pdev->bSeparateSheet) return;
    pdev->bSeparateSheet = 0;
    if (pdev->bCapturing) return;
    PageStore* capture = pdev->pSavedPageStore;
    pdev->pSavedPageStore = nullptr;
    if (!capture) return;
    BYTE* buffer = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, kWorkBuffer));
    if (buffer) {
        HeldPageRecord segment;
        std::memset(&segment, 0, sizeof segment);
        Rdr_SegmentInit(&segment, 0, capture, CurrentPage(pdev));
        Rdr_BeginSeparateSheet(pdev);
        if (segment.dwLength)
            Rdr_CopySegmentOut(pdev, &segment, buffer, kWorkBuffer, pdev->bHoldJob ? pdev->pPageStore : nullptr);
        Rdr_EndSeparateSheet(pdev);
        GlobalFree(buffer);
    }
    Rdr_StoreFree(capture);
}
