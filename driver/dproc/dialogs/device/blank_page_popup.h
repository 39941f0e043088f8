// The blank-page question at the end of a held job and its export.
#pragma once
#include "print_popup_blocks.h"
#include "win/types.h"

INT_PTR CALLBACK ChkBlankRatioDlgProc(HWND, UINT, WPARAM, LPARAM);
// 6 print, 7 do not.
DRVEXPORT LONG WINAPI Popup_ChkBlankRatioDlg(BlankPagePopupBlock* block);
