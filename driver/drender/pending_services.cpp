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

#include "command_file.h"

RDR_WEAK void Pjl_LoadEncryptionIds(RDR_PDEV*, ZpdFile*) {}

// ---- services of the job control whose own files come later ----
// Each is weak; the job settings merge, the held-job replay, the page coverage and the soft-font
// download replace them by defining the same names.
#include <memory>

#include "devoption.h"
#include "oemdev.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "win/spooler.h"

// The compiled defaults with the application's orientation and copies; the printer's stored settings
// are not read here.
RDR_WEAK BOOL Rdr_MergeDevMode(DevModeWork* out, const DEVMODEW* app, HANDLE, LPCWSTR, DWORD) {
  if (!out) return FALSE;
  std::memset(out, 0, sizeof *out);
  DriverDevMode& dm = out->DevMode;
  dm.dmPublic.dmSpecVersion = 0x0401;
  dm.dmPublic.dmSize = sizeof(DEVMODEW);
  dm.dmPublic.dmDriverExtra = static_cast<WORD>(sizeof(DriverDevMode) - sizeof(DEVMODEW));
  FillCompiledOemDevDefaults(&dm.OEMDev);
  FillCompiledDevOptionDefaults(&out->DevModeExt.DevOption);
  FillCompiledHalftoneHeader(&out->DevModeExt.HTInfo);
  if (app && app->dmSize >= offsetof(DEVMODEW, dmCopies) + sizeof app->dmCopies) {
    if ((app->dmFields & DM_ORIENTATION) && (app->dmOrientation == 1 || app->dmOrientation == 2))
      dm.OEMDev.nOrientation = static_cast<BYTE>(app->dmOrientation);
    if ((app->dmFields & DM_COPIES) && app->dmCopies > 0) dm.OEMDev.nCopies = static_cast<WORD>(app->dmCopies);
  }
  OEMDevStoreChecksum(&dm.OEMDev);
  return TRUE;
}

RDR_WEAK BOOL Rdr_ReadPrinterDevMode(HANDLE hPrinter, void*, void* buffer, DWORD size, DWORD item) {
  if (!buffer || size == 0) return FALSE;
  std::memset(buffer, 0, size);
  if (item != 14) return FALSE;
  DWORD need = 0;
  GetPrinterW(hPrinter, 2, nullptr, 0, &need);
  if (need < sizeof(PRINTER_INFO_2W)) return FALSE;
  std::unique_ptr<BYTE[]> info(new (std::nothrow) BYTE[need]);
  if (!info || !GetPrinterW(hPrinter, 2, info.get(), need, &need)) return FALSE;
  const LPCWSTR name = reinterpret_cast<const PRINTER_INFO_2W*>(info.get())->pPrinterName;
  if (!name) return FALSE;
  WCHAR* out = static_cast<WCHAR*>(buffer);
  const DWORD room = size / sizeof(WCHAR);
  for (DWORD i = 0; i + 1 < room && name[i]; ++i) out[i] = name[i];
  return TRUE;
}

// The key under the current user's own hive; the token-based choice of the user's key comes with
// the per-user settings.
RDR_WEAK LONG Rdr_OpenUserRegistryKey(void*, int mode, LPCWSTR path, HKEY* key) {
  if (!path || !key) return ERROR_INVALID_PARAMETER;
  *key = nullptr;
  if (mode == 1)
    return RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                           key, nullptr);
  return RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ | KEY_WRITE, key);
}

// The replay is not built yet: a held job cannot be put out, and says so.
RDR_WEAK BOOL Rdr_ReplayHeldJob(RDR_PDEV*) { return FALSE; }

RDR_WEAK void Rdr_PageCoverageRatio(RDR_PDEV*, void*) {}

RDR_WEAK void Rdr_RemoveSoftFonts(RDR_PDEV*) {}
