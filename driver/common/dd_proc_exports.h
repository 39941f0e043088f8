// The exports of the device-dependent library (ZELTOR_D) that the user-interface procedure library
// binds by name: declared once here, with the function type each is bound as, so that the definition
// and every caller agree on it. The device records they fill are in device_query_records.h and
// device_list_records.h.
#pragma once
#include "win/types.h"

// The hook ZELTOR_U offers every message of its pages and dialogs to (dialogId: the page's or dialog's
// number); *handled set when the hook took the message, the answer then the message's result.
DRVEXPORT LONG WINAPI DDProc_DlgProc(LONG dialogId, HWND window, LONG message, WPARAM wParam, LPARAM lParam,
                                     LONG* handled);
using DDProc_DlgProc_fn = decltype(DDProc_DlgProc);

// The maker's logo of a page (kind: which one) drawn into the page's client rectangle.
DRVEXPORT BOOL WINAPI DrawLogoImage(HDC dc, HWND dialog, const RECT* client, WORD kind);
using DrawLogoImage_fn = decltype(DrawLogoImage);
// The logo of the version tab drawn at (x, y).
DRVEXPORT BOOL WINAPI DrawLogoVersionTab(HDC dc, HWND dialog, LONG x, LONG y);
using DrawLogoVersionTab_fn = decltype(DrawLogoVersionTab);
