// The User Setting popups (132, 3356 from the sheet; 199 and 3362 at print time) and their exports.
#pragma once
#include "print_popup_blocks.h"
#include "win/types.h"

struct OEMDEV;
struct DEVOPTION;

// The secure print data that the print-time popup asks for are missing: the model asks for them at
// print time, the printer does not always show the popup, secure print applies, and the ID (or, in
// ID-and-password mode, the password) is empty.
BOOL IsSecurePrintIncomplete(HANDLE printer, const DEVOPTION* pDevOption, const OEMDEV* pOemDev);

INT_PTR CALLBACK UserSettingDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK UserSettingBoxDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK UserSettingSecurityDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK FileNameSettingDlgProc(HWND, UINT, WPARAM, LPARAM);

extern "C" {
// 1 OK, 2 Cancel.
DRVEXPORT LONG WINAPI Popup_UserSettingDlgT2(UserSettingPopupBlock* block);
DRVEXPORT LONG WINAPI Popup_UserSettingSecurityDlg(UserSettingPopupBlock* block);
// The settings carry the document's name in their job file name.
DRVEXPORT LONG WINAPI Popup_FileNameSettingDlg(FileNamePopupBlock* block);
}
