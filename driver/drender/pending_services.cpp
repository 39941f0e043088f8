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


// ---- services of the job control whose own files come later ----
// Each is weak; the held-job replay and the page coverage replace them by defining the same names.
#include "rdr_job.h"
