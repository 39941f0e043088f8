// The Authentication / Department Setting popup (2171), the Authentication Server Setting popup (2178)
// and the print-time export of the first.
#pragma once
#include "print_popup_blocks.h"
#include "win/types.h"

struct DEVOPTION;

// The device's user authentication: 1 the device itself, 2 an external server, 3 the middle server
// (when the model has it), 0 none.
LONG GetUserAuthKind(const DEVOPTION* pDevOption);

INT_PTR CALLBACK UserAuthenticDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK AuthServerDlgProc(HWND, UINT, WPARAM, LPARAM);

// block: {OEMDEV, DEVOPTION, pointer to the printer handle or null, QrvxComBlock or null}; 1 OK, 2
// Cancel, 5 when its work area cannot be had.
DRVEXPORT LONG WINAPI Popup_UserAuthenticDlg(AuthPopupBlock* block);
