// The colour popups of the Quality page and the pages and detail dialog they open.
#pragma once
#include "win/types.h"

INT_PTR CALLBACK ColorAdjustDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ColorAdjustTabDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ColAdjTab1Proc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ColAdjTab2Proc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ColorConfDetailDlgProc(HWND, UINT, WPARAM, LPARAM);
// Fills the list view of the device's colour-management defaults.
struct SheetSession;
void ColorConfDetailFill(const void* session, HWND list);
