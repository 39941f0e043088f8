// Default forms of the job-control services the encoder calls (page parameters, binding test, paper
// geometry, reduction and binding scales, the copy-protect page hook). They are weak, so the files of
// the job control and of the copy-protect pattern replace them by defining the same names.
#include <cstring>

#include "rdr_helpers.h"

#define RDR_WEAK __attribute__((weak))

RDR_WEAK void Rdr_FillPageParams(RDR_PDEV* pdev, XlPageParams* page) {
  const OEMDEV* dm = Rdr_OemDev(pdev);
  std::memset(page, 0, sizeof *page);
  page->nPaperSize = dm->nPaperSize;
  page->sizPaper = dm->sizPaper;
  page->nOutPaperSize = dm->nOutPaperSize;
  page->sizOutPaper = dm->sizOutPaper;
  page->nMediaType = dm->nMediaType;
  page->nDefaultSource = dm->nDefaultSource;
  page->nOrientation = dm->nOrientation;
  page->nScale = dm->nScale;
  page->bNup = dm->bNup;
  page->nNup = dm->nNup;
  page->nDuplex = dm->nDuplex;
  page->bRotate180 = dm->bRotate180;
  page->byTabPageMark = 0xFF;
}

RDR_WEAK BOOL Rdr_BindingTest(BOOL, BYTE, const XlPageParams*) { return FALSE; }

RDR_WEAK void Rdr_PagePaperGeometry(RdrPaperGeometry* out, const OEMDEV*, BYTE) {
  if (out) std::memset(out, 0, sizeof *out);
}

RDR_WEAK LONG Rdr_ReductionPercent(RDR_PDEV*) { return 100; }

RDR_WEAK LONG Rdr_BindingScale(RDR_PDEV*) { return 1000000; }

RDR_WEAK BOOL Rdr_CopyProtectPageHook(RDR_PDEV*, int) { return FALSE; }

// ---- services of the job control whose own files come later ----
// Each is weak; the held-job replay and the page coverage replace them by defining the same names.
#include "rdr_job.h"

// The replay is not built yet: a held job cannot be put out, and says so.
RDR_WEAK BOOL Rdr_ReplayHeldJob(RDR_PDEV*) { return FALSE; }

RDR_WEAK void Rdr_PageCoverageRatio(RDR_PDEV*, void*) {}
