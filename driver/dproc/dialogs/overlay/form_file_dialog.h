// The form file dialog: a save dialog for the file the next job is captured into, with the form's
// name, or an open dialog that imports an existing form file.
#pragma once
#include "win/types.h"
#include "win/user.h"

// The request of GetFormFileName. The user-interface core fills the same layout (its own record of
// this shape); both are built by one compiler, so their layouts agree.
struct FormFileRequest {
    DWORD dwMode;  // 0 create (save dialog), otherwise import (open dialog)
    LPCWSTR pVendor;
    LPCWSTR pPrinterName;
    LPCWSTR pDriverName;
    HWND hwndOwner;
    WCHAR szPath[MAX_PATH];
    WCHAR szFormName[64];
    DWORD bShared;
    WCHAR szSharedFolder[MAX_PATH];
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(FormFileRequest) == 1192 && offsetof(FormFileRequest, szPath) == 20 &&
              offsetof(FormFileRequest, szFormName) == 540 && offsetof(FormFileRequest, bShared) == 668 &&
              offsetof(FormFileRequest, szSharedFolder) == 672);
#else
static_assert(offsetof(FormFileRequest, szPath) == 40 && offsetof(FormFileRequest, szFormName) == 560 &&
              offsetof(FormFileRequest, bShared) == 688 && offsetof(FormFileRequest, szSharedFolder) == 692);
#endif

DRVEXPORT LONG WINAPI GetFormFileName(FormFileRequest* request);
UINT_PTR CALLBACK FormFileDlgHookProc(HWND hook, UINT message, WPARAM wp, LPARAM lp);
