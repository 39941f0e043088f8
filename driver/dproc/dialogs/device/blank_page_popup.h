// The blank-page question at the end of a held job and its export.
#pragma once
#include "win/types.h"

INT_PTR CALLBACK ChkBlankRatioDlgProc(HWND, UINT, WPARAM, LPARAM);
// block: {OEMDEV, pointer to the printer handle, the text of the blank pages}; 6 print, 7 do not.
DRVEXPORT LONG WINAPI Popup_ChkBlankRatioDlg(void** block);
