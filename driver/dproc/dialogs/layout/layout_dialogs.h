// The popups of the paper and layout settings that the document pages and the per-page editor open.
#pragma once
#include "win/types.h"

struct ISPerPage;

// The per-page entry that the next User Defined Paper dialog 3312 edits (the opener sets it first).
void SetUserPaperEntry(ISPerPage* entry);
INT_PTR CALLBACK CustomSizeDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK UserPaperDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK StyleSettingDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK BookletSettingDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK BindingMarginDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK PrintPositionDlgProc(HWND, UINT, WPARAM, LPARAM);
