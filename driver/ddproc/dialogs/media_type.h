// The Media Type Setting dialogs (templates 155, 165, 166, 3301, chosen by the model): the trays of
// the device in a list view and, below it, the paper of the selected tray. They edit the tray rows of
// the session's DEVOPTION in place and put the saved fields back on Cancel.
#pragma once
#include "win/types.h"

// Runs the model's variant over the Configure page; sends PSM_CHANGED to the sheet after OK. Returns 0.
LONG OpenMediaTypeSettingDlg(HWND page, const void* pageContext);

INT_PTR CALLBACK MediaTypeDlgProc155(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK MediaTypeDlgProc165(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK MediaTypeDlgProc166(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK MediaTypeDlgProc3301(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK MediaListSubclassProc155(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK MediaListSubclassProc165(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK MediaListSubclassProc166(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK MediaListSubclassProc3301(HWND, UINT, WPARAM, LPARAM);
void CALLBACK ComboTipTimerProc(HWND dialog, UINT message, UINT_PTR id, DWORD time);
