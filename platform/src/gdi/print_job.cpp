// The document and page calls of a printer DC: each opens or closes the spooler's side of the job and
// the rendering core's, with the configuration library's document events around them.
#include <cstddef>
#include <string>

#include "../font/font_engine.h"
#include "printer_dc.h"
#include "win/spooler.h"

namespace plat::gdi {
namespace {

// A banded page that never reports its last band is given up after this many bands.
constexpr int kMaxBands = 4096;

bool RunBands(DcObject& dc) {
    auto start = dc.core->Get<PFN_DrvStartBanding>(INDEX_DrvStartBanding);
    auto next = dc.core->Get<PFN_DrvNextBand>(INDEX_DrvNextBand);
    if (!start || !next) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return false;
    }
    POINTL origin{};
    if (!start(dc.rec.pso, &origin)) return false;
    for (int band = 0; band < kMaxBands; ++band) {
        if (!next(dc.rec.pso, &origin)) return false;
        if (origin.x == -1 && origin.y == -1) return true;
    }
    SetLastError(ERROR_GEN_FAILURE);
    return false;
}

// Ends the open page: DOCUMENTEVENT_ENDPAGE, the bands of a banded surface, DrvSendPage, EndPagePrinter.
// Every step runs; the first failure is kept.
void SendOpenPage(DcObject& dc, Outcome& outcome) {
    DocEvent(dc, dc.self, DOCUMENTEVENT_ENDPAGE, 0, nullptr);
    SetLastError(ERROR_SUCCESS);
    if (dc.rec.surface->banding && !RunBands(dc)) outcome.Fail(ERROR_GEN_FAILURE);
    SetLastError(ERROR_SUCCESS);
    if (!dc.core->Get<PFN_DrvSendPage>(INDEX_DrvSendPage)(dc.rec.pso)) outcome.Fail(ERROR_GEN_FAILURE);
    dc.pageOpen = false;
    if (!EndPagePrinter(dc.hPrinter)) outcome.Fail(ERROR_GEN_FAILURE);
}

// The DC for a document call: a printer DC not already inside one of these calls.
std::shared_ptr<DcObject> JobDc(HDC hdc) {
    auto dc = PrinterDcOf(hdc);
    if (dc && dc->busy) {
        SetLastError(ERROR_BUSY);
        return nullptr;
    }
    return dc;
}

int Refuse(DWORD code) {
    SetLastError(code);
    return SP_ERROR;
}

}  // namespace

void AbortOpenDocument(DcObject& dc) {
    DocEvent(dc, dc.self, DOCUMENTEVENT_ABORTDOC, 0, nullptr);
    dc.core->Get<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(dc.rec.pso, ED_ABORTDOC);
    AbortPrinter(dc.hPrinter);
    dc.docOpen = false;
    dc.jobFaces.reset();
    dc.pageOpen = false;
    dc.jobId = 0;
}

}  // namespace plat::gdi

using namespace plat::gdi;

WINPLAT_API int WINAPI StartDocW(HDC hdc, const DOCINFOW* lpdi) {
    auto dc = JobDc(hdc);
    if (!dc) return SP_ERROR;
    BusyGuard guard(*dc);
    if (!lpdi || lpdi->cbSize < static_cast<int>(offsetof(DOCINFOW, lpszDatatype)))
        return Refuse(ERROR_INVALID_PARAMETER);
    if (dc->docOpen) return Refuse(ERROR_INVALID_PRINTER_STATE);
    const DOCINFOW* info = lpdi;
    if (DocEvent(*dc, hdc, DOCUMENTEVENT_STARTDOCPRE, sizeof info, &info) == DOCUMENTEVENT_FAILURE)
        return Refuse(ERROR_CANCELLED);

    const bool named = lpdi->lpszDocName != nullptr;
    std::u16string name = named ? std::u16string(lpdi->lpszDocName) : std::u16string();
    LPCWSTR datatype = lpdi->cbSize >= static_cast<int>(offsetof(DOCINFOW, fwType)) ? lpdi->lpszDatatype : nullptr;
    DOC_INFO_1W spool{named ? name.data() : nullptr, const_cast<LPWSTR>(lpdi->lpszOutput),
                      const_cast<LPWSTR>(datatype)};
    const DWORD job = StartDocPrinterW(dc->hPrinter, 1, reinterpret_cast<LPBYTE>(&spool));
    if (!job) return SP_ERROR;
    SetLastError(ERROR_SUCCESS);
    if (!dc->core->Get<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(dc->rec.pso, named ? name.data() : nullptr, job)) {
        Outcome failed;
        failed.Fail(ERROR_GEN_FAILURE);
        AbortPrinter(dc->hPrinter);
        failed.Finish();
        return SP_ERROR;
    }
    dc->docOpen = true;
    dc->jobFaces = std::make_shared<plat::font::FacesHold>();
    dc->jobId = job;
    DWORD jobId = job;
    DocEvent(*dc, hdc, DOCUMENTEVENT_STARTDOCPOST, sizeof jobId, &jobId);
    SetLastError(ERROR_SUCCESS);
    return static_cast<int>(job);
}

WINPLAT_API int WINAPI StartPage(HDC hdc) {
    auto dc = JobDc(hdc);
    if (!dc) return SP_ERROR;
    BusyGuard guard(*dc);
    if (!dc->docOpen || dc->pageOpen) return Refuse(ERROR_INVALID_PRINTER_STATE);
    DocEvent(*dc, hdc, DOCUMENTEVENT_STARTPAGE, 0, nullptr);
    if (!StartPagePrinter(dc->hPrinter)) return SP_ERROR;
    SetLastError(ERROR_SUCCESS);
    if (!dc->core->Get<PFN_DrvStartPage>(INDEX_DrvStartPage)(dc->rec.pso)) {
        Outcome failed;
        failed.Fail(ERROR_GEN_FAILURE);
        EndPagePrinter(dc->hPrinter);
        failed.Finish();
        return SP_ERROR;
    }
    dc->pageOpen = true;
    return 1;
}

WINPLAT_API int WINAPI EndPage(HDC hdc) {
    auto dc = JobDc(hdc);
    if (!dc) return SP_ERROR;
    BusyGuard guard(*dc);
    if (!dc->pageOpen) return Refuse(ERROR_INVALID_PRINTER_STATE);
    Outcome outcome;
    SendOpenPage(*dc, outcome);
    return outcome.Finish() ? 1 : SP_ERROR;
}

WINPLAT_API int WINAPI EndDoc(HDC hdc) {
    auto dc = JobDc(hdc);
    if (!dc) return SP_ERROR;
    BusyGuard guard(*dc);
    if (!dc->docOpen) return Refuse(ERROR_INVALID_PRINTER_STATE);
    Outcome outcome;
    if (dc->pageOpen) SendOpenPage(*dc, outcome);  // the page's marks are not dropped
    DocEvent(*dc, hdc, DOCUMENTEVENT_ENDDOCPRE, 0, nullptr);
    SetLastError(ERROR_SUCCESS);
    const bool ended = dc->core->Get<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(dc->rec.pso, 0) != FALSE;
    if (!ended) outcome.Fail(ERROR_GEN_FAILURE);
    dc->docOpen = false;
    dc->jobFaces.reset();
    dc->jobId = 0;
    // A job the core could not end is incomplete: it is dropped rather than printed.
    if (!ended) {
        AbortPrinter(dc->hPrinter);
    } else {
        SetLastError(ERROR_SUCCESS);
        if (!EndDocPrinter(dc->hPrinter)) outcome.Fail(ERROR_WRITE_FAULT);
    }
    DocEvent(*dc, hdc, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr);
    return outcome.Finish() ? 1 : SP_ERROR;
}

WINPLAT_API int WINAPI AbortDoc(HDC hdc) {
    auto dc = JobDc(hdc);
    if (!dc) return SP_ERROR;
    BusyGuard guard(*dc);
    if (!dc->docOpen) return Refuse(ERROR_INVALID_PRINTER_STATE);
    AbortOpenDocument(*dc);
    return 1;
}
