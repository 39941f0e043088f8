// The Other page's services that its neighbours call.
#pragma once
#include "win/types.h"

struct SheetPage;
struct OEMDEV;

// Check box 1218 from and into the e-mail notification flag (also used by the Initialize page).
void ShowEmailNotifyCheck(HWND page, const OEMDEV* o);
void GetEmailNotifyCheck(HWND page, OEMDEV* o);
// An empty address, or one that cannot be converted, passes; otherwise exactly one at-sign that is
// neither first nor last, and no double-byte character.
BOOL IsValidEmailAddress(const WCHAR* address);
// The address cut to 128 ANSI bytes (127 when the 128th is a lead byte); TRUE when it was cut.
BOOL FitAddressBytes(WCHAR (&address)[129]);
// The sheet runs inside the desktop shell process.
BOOL IsHostExplorer();
// The state refresher of the page.
void SetOtherPageState(HWND page, SheetPage* param);
DRVEXPORT INT_PTR WINAPI Prc_DocOtherProc(HWND page, UINT message, WPARAM wp, LPARAM lp);
