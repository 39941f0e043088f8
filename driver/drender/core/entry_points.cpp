// The library's process entry, its two exports, the table of graphics entry points, the check every
// entry point makes of its device record, and the document and banding entry points that drive the
// job and page control.
#include <cstring>

#include "model_lookups.h"
#include "module_folder.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "rdr_sections.h"
#include "win/errors.h"
#include "win/modules.h"
#include "win/winddi.h"

// ---- the device record check ----

BOOL Rdr_CheckPdev(const RDR_PDEV* pdev) {
    // The record starts and ends its identity with the same signature and also carries its own
    // size, so a wrong pointer or a record of another layout fails at least one of the three
    // tests. DrvDisablePDEV zeroes both signatures before it frees the record. Null is tested
    // first because the other tests read through the pointer.
    return pdev && pdev->wSignature == RDR_PDEV_SIGNATURE && pdev->dwSize == RDR_PDEV_SIZE &&
           pdev->wSignature2 == RDR_PDEV_SIGNATURE;
}

RDR_PDEV* Rdr_PdevOfSurface(const void* surface) {
    // GDI hands back in dhpdev the value that DrvEnablePDEV returned, which is the record's own
    // address. A null surface, a null dhpdev and a record that fails the check all come back as
    // null.
    const SURFOBJ* pso = static_cast<const SURFOBJ*>(surface);
    if (!pso) return nullptr;
    RDR_PDEV* pdev = reinterpret_cast<RDR_PDEV*>(pso->dhpdev);
    return Rdr_CheckPdev(pdev) ? pdev : nullptr;
}

namespace {

// Every document and banding entry point below goes through here first, so a bad surface always
// ends in FALSE with the same last error and no change to a record.
RDR_PDEV* Checked(SURFOBJ* pso) {
    RDR_PDEV* pdev = Rdr_PdevOfSurface(pso);
    if (!pdev) SetLastError(ERROR_INVALID_PARAMETER);
    return pdev;
}

void SetBandOrigin(RDR_PDEV* pdev, DWORD band) {
    // Each band record is 48 bytes, so band 2 starts at byte 96. Its first two LONGs are the left
    // and top that Rdr_BandLayout stored; the table must have been laid out before this is called.
    const LONG* record = reinterpret_cast<const LONG*>(pdev->abBandTable + band * 48);
    pdev->ptlBandOrg.x = record[0];
    pdev->ptlBandOrg.y = record[1];
}

void BeginJobAndPage(RDR_PDEV* pdev) {
    // Only the first page of a document opens the job. DrvStartPage has already counted the page,
    // so the first one is seen here as 1, not 0. The begun bit is what later makes DrvEndDoc call
    // Rdr_EndJob.
    if (pdev->nDocPages == 1) {
        Rdr_BeginJob(pdev);
        pdev->fJobState |= RDR_JOB_BEGUN;
    }
    Rdr_BeginPage(pdev);
    pdev->fJobState |= RDR_JOB_PAGE_OPEN;
}

// Closes the page, moves the state from open to sent and pushes the buffered output to the
// spooler. The open bit has to go, because DrvResetPDEV ends a page once more for as long as it
// finds that bit set.
void SendPage(RDR_PDEV* pdev) {
    Rdr_EndPage(pdev);
    pdev->fJobState = (pdev->fJobState & ~RDR_JOB_PAGE_OPEN) | RDR_JOB_PAGE_SENT;
    Rdr_SpoolFlush(pdev);
}

// Module state: the library holds one reference on the model data from attach to detach.
bool g_attached = false;

}  // namespace

// Returning FALSE on attach makes the load of the library fail. Windows then still sends a detach,
// and g_attached keeps that detach from releasing a reference that was never taken. Thread
// notifications fall to the default and are accepted.
BOOL Rdr_DllEntry(HMODULE module, DWORD reason) {
    switch (reason) {
        case DLL_PROCESS_ATTACH: {
            WCHAR folder[MAX_PATH];
            if (!ModuleFolder(module, folder) || !Rdr_LoadModelDataFrom(folder)) return FALSE;
            g_attached = true;
            return TRUE;
        }
        case DLL_PROCESS_DETACH:
            if (g_attached) Rdr_ReleaseModelData();
            g_attached = false;
            return TRUE;
        default: return TRUE;
    }
}

DRVEXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    return Rdr_DllEntry(reinterpret_cast<HMODULE>(instance), reason);
}

// ---- the document and banding entry points ----

VOID APIENTRY DrvDisableDriver() {}

// A null name keeps the name the record already has, and a job id of 0 keeps the earlier dwJobId.
// dwStartDocJobId takes the given id in either case, so the two fields can differ afterwards.
BOOL APIENTRY DrvStartDoc(SURFOBJ* pso, LPWSTR docName, DWORD jobId) {
    RDR_PDEV* pdev = Checked(pso);
    if (!pdev) return FALSE;
    if (docName) {
        Rdr_TakeDocumentName(pdev->szDocName, MAX_PATH, docName, MAX_PATH);
    }
    if (jobId != 0) pdev->dwJobId = jobId;
    pdev->dwStartDocJobId = jobId;
    return TRUE;
}

BOOL APIENTRY DrvStartPage(SURFOBJ* pso) {
    RDR_PDEV* pdev = Checked(pso);
    if (!pdev) return FALSE;
    // The three counters have different lives: DrvEndDoc clears nDocPages and nJobPages but leaves
    // nEnabledPages running. They must be raised before BeginJobAndPage, which looks for nDocPages
    // equal to 1.
    ++pdev->nDocPages;
    ++pdev->nJobPages;
    ++pdev->nEnabledPages;
    Rdr_JobStateEvent(pdev, pdev->pdmWork, RDR_EVENT_START_PAGE);
    // On a banding surface the job and page are opened by the first DrvNextBand instead. Opening
    // them here as well would begin the page twice.
    if (pdev->bBanding) return TRUE;
    BeginJobAndPage(pdev);
    pdev->iBand = 0;
    SetBandOrigin(pdev, 0);
    return TRUE;
}

BOOL APIENTRY DrvSendPage(SURFOBJ* pso) {
    RDR_PDEV* pdev = Checked(pso);
    if (!pdev) return FALSE;
    // In banding mode DrvNextBand has already sent the page after its last band, so only the
    // unbanded page is sent here.
    if (!pdev->bBanding) SendPage(pdev);
    Rdr_PageCoverageRatio(pdev, pso);
    return TRUE;
}

// Ends the job if one was begun, flushes, and only then judges success. An abort marks the output
// as stopped before Rdr_EndJob runs, and it is not reported as a failure. A document without pages
// never set the begun bit, so it skips Rdr_EndJob and counts as complete.
BOOL APIENTRY DrvEndDoc(SURFOBJ* pso, FLONG flags) {
    RDR_PDEV* pdev = Checked(pso);
    if (!pdev) return FALSE;
    const bool aborted = flags == ED_ABORTDOC;
    if (aborted) pdev->fJobState |= RDR_JOB_OUTPUT_STOPPED;
    pdev->dwJobId = 0;
    pdev->bStreamOpen = 0;
    BOOL complete = TRUE;
    if (pdev->fJobState & RDR_JOB_BEGUN) {
        complete = Rdr_EndJob(pdev);
        pdev->fJobState &= ~RDR_JOB_BEGUN;
    }
    Rdr_SpoolFlush(pdev);
    // A job whose output failed, or a held job that could not be stored or replayed, is incomplete: the
    // document ends with an error rather than as a silently cut stream.
    const bool failed = !aborted && (!complete || (pdev->fJobState & RDR_JOB_OUTPUT_STOPPED));
    // The reset comes after the outcome was worked out, because that reads fJobState. With
    // nDocPages back at 0, the next document's first page opens a new job.
    pdev->nDocPages = 0;
    pdev->nJobPages = 0;
    pdev->fJobState = 0;
    pdev->nLogicalPage = 0;
    pdev->bPageOpen = 0;
    Rdr_JobStateEvent(pdev, pdev->pdmWork, RDR_EVENT_END_DOC);
    if (failed) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}

// Rewinds to band 0 and reports its origin. DrvNextBand relies on this rewind, since it leaves
// iBand at the last band when a page is finished.
BOOL APIENTRY DrvStartBanding(SURFOBJ* pso, POINTL* origin) {
    RDR_PDEV* pdev = Checked(pso);
    if (!pdev) return FALSE;
    pdev->iBand = 0;
    SetBandOrigin(pdev, 0);
    if (origin) *origin = pdev->ptlBandOrg;
    return TRUE;
}

// Called after a band has been drawn, to move to the next one. With three bands, the first call
// opens the job and page and moves to band 1, the second moves to band 2, and the third finds 2 +
// 1 >= 3, sends the page and returns the origin (-1, -1), which tells GDI that no band is left.
// With a single band, one call both opens and sends the page.
BOOL APIENTRY DrvNextBand(SURFOBJ* pso, POINTL* origin) {
    RDR_PDEV* pdev = Checked(pso);
    if (!pdev) return FALSE;
    if (pdev->iBand == 0) BeginJobAndPage(pdev);
    if (pdev->iBand + 1 >= pdev->nBands) {
        SendPage(pdev);
        if (origin) *origin = POINTL{-1, -1};
        return TRUE;
    }
    ++pdev->iBand;
    SetBandOrigin(pdev, pdev->iBand);
    if (origin) *origin = pdev->ptlBandOrg;
    return TRUE;
}

// ---- entry points of other files ----

// Text (text/text_out.cpp) and the font entry points (text/device_fonts.cpp).
BOOL APIENTRY DrvTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX);
PIFIMETRICS APIENTRY DrvQueryFont(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*);
PVOID APIENTRY DrvQueryFontTree(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*);
LONG APIENTRY DrvQueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG);
VOID APIENTRY DrvDestroyFont(FONTOBJ*);
LONG APIENTRY DrvQueryTrueTypeOutline(DHPDEV, FONTOBJ*, HGLYPH, BOOL, GLYPHDATA*, ULONG, TTPOLYGONHEADER*);
ULONG APIENTRY DrvGetGlyphMode(DHPDEV, FONTOBJ*);
ULONG APIENTRY DrvEscape(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);  // escapes.cpp

// Drawing entry points (draw/).
BOOL APIENTRY DrvBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*,
                        ROP4);
BOOL APIENTRY DrvStretchBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                            RECTL*, POINTL*, ULONG);
BOOL APIENTRY DrvCopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
BOOL APIENTRY DrvGradientFill(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID, ULONG, RECTL*, POINTL*, ULONG);
BOOL APIENTRY DrvStretchBltROP(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                               RECTL*, POINTL*, ULONG, BRUSHOBJ*, DWORD);
BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);
BOOL APIENTRY DrvPaint(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX);
BOOL APIENTRY DrvFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*,
                                   MIX, FLONG);
BOOL APIENTRY DrvLineTo(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG, RECTL*, MIX);
BOOL APIENTRY DrvStrokePath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);

// Entry points of the device record (their own file).
DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR, HANDLE);
VOID APIENTRY DrvCompletePDEV(DHPDEV, HDEV);
BOOL APIENTRY DrvResetPDEV(DHPDEV, DHPDEV);
VOID APIENTRY DrvDisablePDEV(DHPDEV);
HSURF APIENTRY DrvEnableSurface(DHPDEV);
VOID APIENTRY DrvDisableSurface(DHPDEV);

// ---- the table ----

namespace {

// The cast drops the signature, so the compiler cannot notice a function paired with the wrong
// index. GDI calls through the index's own signature, so each pair in the table has to be matched
// by hand.
template <typename F>
PFN Fn(F f) {
    return reinterpret_cast<PFN>(f);
}

const DRVFN kFunctions[] = {
    {INDEX_DrvDisableDriver, Fn(DrvDisableDriver)},
    {INDEX_DrvEnablePDEV, Fn(DrvEnablePDEV)},
    {INDEX_DrvResetPDEV, Fn(DrvResetPDEV)},
    {INDEX_DrvCompletePDEV, Fn(DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, Fn(DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, Fn(DrvEnableSurface)},
    {INDEX_DrvDisableSurface, Fn(DrvDisableSurface)},
    {INDEX_DrvBitBlt, Fn(DrvBitBlt)},
    {INDEX_DrvStretchBlt, Fn(DrvStretchBlt)},
    {INDEX_DrvCopyBits, Fn(DrvCopyBits)},
    {INDEX_DrvGradientFill, Fn(DrvGradientFill)},
    {INDEX_DrvStretchBltROP, Fn(DrvStretchBltROP)},
    {INDEX_DrvTextOut, Fn(DrvTextOut)},
    {INDEX_DrvGetGlyphMode, Fn(DrvGetGlyphMode)},
    {INDEX_DrvRealizeBrush, Fn(DrvRealizeBrush)},
    {INDEX_DrvPaint, Fn(DrvPaint)},
    {INDEX_DrvFillPath, Fn(DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, Fn(DrvStrokeAndFillPath)},
    {INDEX_DrvLineTo, Fn(DrvLineTo)},
    {INDEX_DrvStrokePath, Fn(DrvStrokePath)},
    {INDEX_DrvStartDoc, Fn(DrvStartDoc)},
    {INDEX_DrvStartPage, Fn(DrvStartPage)},
    {INDEX_DrvSendPage, Fn(DrvSendPage)},
    {INDEX_DrvEndDoc, Fn(DrvEndDoc)},
    {INDEX_DrvStartBanding, Fn(DrvStartBanding)},
    {INDEX_DrvNextBand, Fn(DrvNextBand)},
    {INDEX_DrvQueryFont, Fn(DrvQueryFont)},
    {INDEX_DrvQueryFontTree, Fn(DrvQueryFontTree)},
    {INDEX_DrvQueryFontData, Fn(DrvQueryFontData)},
    {INDEX_DrvDestroyFont, Fn(DrvDestroyFont)},
    {INDEX_DrvQueryTrueTypeOutline, Fn(DrvQueryTrueTypeOutline)},
    {INDEX_DrvEscape, Fn(DrvEscape)},
};
constexpr ULONG kFunctionCount = sizeof kFunctions / sizeof kFunctions[0];
// Adding or removing a row must be matched by a change here, which catches a row lost by accident.
static_assert(kFunctionCount == 32);
// A row is a 4-byte index and a pointer, padded to 16 bytes with 8-byte pointers and 8 bytes with
// 4-byte ones. The caller's table is filled by a plain memory copy, so the layout has to agree.
static_assert(sizeof(DRVFN) == RDR_BUILD(16, 8));

}  // namespace

// Meant to be called twice: a null table asks for the number of rows, then a table with room for
// them is filled. A count below 32 copies nothing and returns 0, so a caller never gets a partial
// table; a larger count is accepted and the surplus rows are left untouched.
DRVEXPORT ULONG WINAPI QueryFunctionTblPtr(DRVFN* table, ULONG count) {
    if (!table) return kFunctionCount;
    if (count < kFunctionCount) {
        SetLastError(ERROR_BAD_DRIVER_LEVEL);
        return 0;
    }
    std::memcpy(table, kFunctions, sizeof kFunctions);
    return kFunctionCount;
}

DRVEXPORT ULONG WINAPI SetChildInfo() { return 0; }
