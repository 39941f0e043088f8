// Default forms of the imposition, page-helper, tab-text and separate-sheet services that the job
// control calls. They are weak, so the files of those areas replace them by defining the same names;
// until then every page is printed as a plain page and the tab-paper features print nothing.
#include <cstring>

#include "pclxl_writer.h"
#include "rdr_helpers.h"
#include "rdr_job.h"

#define RDR_WEAK __attribute__((weak))

// BeginPage for a snapshot of the working settings.
RDR_WEAK BOOL Rdr_BeginPageFromSettings(RDR_PDEV* pdev) {
  PageSettings page;
  std::memset(&page, 0, sizeof page);
  Rdr_TakePageSettings(pdev, &page);
  return XL_BeginPage(pdev, &page);
}

// No separate sheets, tab streams or tab texts are captured yet: nothing to print.
RDR_WEAK void Rdr_FlushSeparateSheet(RDR_PDEV*) {}
RDR_WEAK void Rdr_RunTabProc(RDR_PDEV*) {}
RDR_WEAK void Rdr_PrintTabProcPost(RDR_PDEV*) {}
