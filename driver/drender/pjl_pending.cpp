// Default forms of the per-page services, replaced by the per-page code's own definitions.
#include "pjl_pending.h"

__attribute__((weak)) void Pjl_BuildChapterText(const void*, DWORD, const WCHAR*, char* out, DWORD capacity) {
  if (out != nullptr && capacity > 0) out[0] = 0;
}

// Without the per-page code there is no current item: the placeholder fails.
__attribute__((weak)) BOOL Pjl_PpsParam(RDR_PDEV*, BOOL, BOOL, int, BYTE*, DWORD) { return FALSE; }
__attribute__((weak)) BOOL Pjl_PpsParam2(RDR_PDEV*, BOOL, BOOL, int, BYTE*, DWORD) { return FALSE; }
__attribute__((weak)) BOOL Pjl_PpsMediaPrePrinted(RDR_PDEV*, BOOL, BOOL, int, BYTE*, DWORD) { return FALSE; }
__attribute__((weak)) BOOL Pjl_PpsInsertPage(RDR_PDEV*, BOOL, BOOL, int, BYTE*, DWORD) { return FALSE; }
