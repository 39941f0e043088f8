// The Initialize page and its popups.
#pragma once
#include "win/types.h"

// An access number is valid when empty, or four digits with a value from 2 to 9999.
BOOL IsValidAccessNumber(const CHAR* code);
INT_PTR CALLBACK AttestationDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK DepartmentDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK EmailSettingDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp);
DRVEXPORT INT_PTR WINAPI Prc_DocInitializeProc(HWND page, UINT message, WPARAM wp, LPARAM lp);
