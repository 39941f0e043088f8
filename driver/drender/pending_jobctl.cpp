// Default forms of the imposition, page-helper, tab-text and separate-sheet services that the job
// control calls. They are weak, so the files of those areas replace them by defining the same names;
// until then every page is printed as a plain page and the tab-paper features print nothing.
#include <cstring>

#include "pclxl_writer.h"
#include "rdr_helpers.h"
#include "rdr_job.h"

#define RDR_WEAK __attribute__((weak))

// Every logical page as a plain page of the open sheet.
RDR_WEAK BOOL Rdr_PlaceLogicalPage(RDR_PDEV* pdev, DevModeWork*, DWORD index) {
  pdev->bPageOpen = 1;
  Rdr_BeginUnimposedPage(pdev, index);
  return TRUE;
}

// No cell frames.
RDR_WEAK BOOL Rdr_DrawNupFrame(RDR_PDEV*, DevModeWork*, DWORD) { return TRUE; }

// The page-level members that need a new sheet, without the output-paper lookup and the binding groups.
RDR_WEAK BOOL Rdr_PageSetupDiffers(RDR_PDEV* earlier, RDR_PDEV* later) {
  const OEMDEV* a = Rdr_OemDev(earlier);
  const OEMDEV* b = Rdr_OemDev(later);
  return a->nPaperSize != b->nPaperSize || a->sizPaper.cx != b->sizPaper.cx || a->sizPaper.cy != b->sizPaper.cy ||
         a->nOutPaperSize != b->nOutPaperSize || (a->nMediaType != b->nMediaType && b->nMediaType != 256) ||
         a->nDefaultSource != b->nDefaultSource || a->nDuplex != b->nDuplex;
}

// The N-up kinds only.
RDR_WEAK BOOL Rdr_SheetLayoutDiffers(RDR_PDEV* earlier, RDR_PDEV* later) {
  return Rdr_LayoutKind(Rdr_OemDev(earlier)) != Rdr_LayoutKind(Rdr_OemDev(later));
}

// One side; the rest of the sheet for one-sided printing and for a page whose setup starts a new sheet.
RDR_WEAK void Rdr_AdvanceSideCount(RDR_PDEV* pdev) {
  const bool odd = (pdev->nSideCount & 1) != 0;
  if (pdev->xl.nSheetDuplex == 1) pdev->nSideCount += odd ? 3 : 2;
  else if (pdev->bSetupChanged) pdev->nSideCount += odd ? 1 : 2;
  else pdev->nSideCount += 1;
}

// The page's own orientation, both ways.
RDR_WEAK BYTE Rdr_ImposedOrientation(RDR_PDEV* pdev) { return Rdr_OemDev(pdev)->nOrientation; }
RDR_WEAK BYTE Rdr_DocumentOrientation(RDR_PDEV* pdev) { return Rdr_OemDev(pdev)->nOrientation; }

// GDI's page at its printable offset, without binding or image shifts.
RDR_WEAK BOOL Rdr_SetPlainPageOrigin(RDR_PDEV* pdev, DWORD) {
  const PageGeometry* gdi = Rdr_Geometry(pdev, 2);
  pdev->xl.ptPageOriginX = static_cast<SHORT>(gdi->nLeftPx);
  pdev->xl.ptPageOriginY = static_cast<SHORT>(gdi->nTopPx);
  return TRUE;
}

// The origin of a plain page, its zoom (GDI's page fills the sheet when scaled to fit) and the page clip.
RDR_WEAK void Rdr_BeginUnimposedPage(RDR_PDEV* pdev, DWORD index) {
  const OEMDEV* dm = Rdr_OemDev(pdev);
  Rdr_SetPlainPageOrigin(pdev, index);
  XL_SetPageOrigin(pdev);
  const LONG scale = !dm->bScaleAuto && dm->nScale > 0 ? dm->nScale * 10000 : 1000000;
  XL_SetPageScale(pdev, scale, scale);
  if (dm->nBindingMode == 1) {
    const LONG binding = Rdr_BindingScale(pdev);
    XL_SetPageScale(pdev, binding, binding);
  }
  if (!(dm->bNup && dm->nNup >= 7 && dm->nNup <= 9)) {
    pdev->xl.dwPageClip = 0;
    XL_SetClipToPage(pdev);
  }
}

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
RDR_WEAK void Rdr_DrawTabTexts(RDR_PDEV*, BOOL, const PageSettings*, WORD, int, DWORD) {}
RDR_WEAK BOOL Rdr_MarkTabText(RDR_PDEV*, int, DWORD) { return FALSE; }
