// The device's own overlays: the device overlay dialog (3108), which chooses the overlay of each
// side, and its file table (3141), which lists all hundred numbers with what the device reports and
// keeps the user's order of them.
#pragma once
#include "win/types.h"
#include "win/user.h"

struct SheetPage;

INT_PTR CALLBACK DevOverlayInfoDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK DevOverlayFileDlgProc(HWND, UINT, WPARAM, LPARAM);

#define DEV_OVERLAY_ORDER_BYTES 400

// The overlay number combo of the front (3116) or back (3128): the hundred numbers in the user's order.
void FillDevOverlayNoCombo(HWND dlg, SheetPage* session, bool back);
// The details list 3110: what the device reports about the two chosen numbers.
void ShowDevOverlayDetails(HWND dlg, SheetPage* session);
// Each control of the dialog enabled by its switches, the constraint engine and the locks.
void UpdateDevOverlayControls(HWND dlg, SheetPage* session);
// The subclass procedures of the details list and of the file table.
LRESULT CALLBACK DevOvlInfoListProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK DevOvlFileListProc(HWND, UINT, WPARAM, LPARAM);

// The user's order of the overlay numbers for the sheet's printer ("Order" under "DevOvlDevFile"):
// true with the hundred numbers in `order`; false, `order` untouched, when the value is missing or is
// not each number 1 to 100 once.
bool ReadDevOverlayOrder(SheetPage* session, LONG (&order)[100]);
bool WriteDevOverlayOrder(SheetPage* session, const LONG (&order)[100]);
// The overlay number of a row of the file table: the digits of its first column read in order.
LONG GetRowOverlayNo(HWND list, int row);
// The order of two texts of the file table, by UTF-16 code units: -1, 0 or 1.
int CompareDevOverlayTexts(const WCHAR* a, const WCHAR* b);
