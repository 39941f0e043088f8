// The request of GetFormFileName, which ZELTOR_U exports and the user-interface core calls by name when
// a job is captured as an overlay form: the record and the entry's type, declared once for both sides.
#pragma once
#include <cstddef>
#include <cstdint>

#include "win/types.h"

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

// The form file dialog run for the request; nonzero when the user chose a file.
DRVEXPORT LONG WINAPI GetFormFileName(FormFileRequest* request);
using GetFormFileName_fn = decltype(GetFormFileName);
