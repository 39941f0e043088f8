// The Color Setting dialogs: fourteen handlers over one frame, run inside a host's dialog procedure
// that offers them every message through DDProc_DlgProc. Each edits the OEMDEV of its page's session
// in place, keeps a copy for Cancel and runs the constraint engine after every change.
#pragma once
#include "win/types.h"

typedef LONG(WINAPI* ColorSettingHandler)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, LONG* handled);

LONG WINAPI ColorSettingDlg122(HWND, UINT, WPARAM, LPARAM, LONG*);
LONG WINAPI ColorSettingDlg123A(HWND, UINT, WPARAM, LPARAM, LONG*);
LONG WINAPI ColorSettingDlg123B(HWND, UINT, WPARAM, LPARAM, LONG*);
LONG WINAPI ColorSettingDlg124(HWND, UINT, WPARAM, LPARAM, LONG*);
LONG WINAPI ColorSettingDlg125(HWND, UINT, WPARAM, LPARAM, LONG*);
LONG WINAPI ColorSettingDlg128(HWND, UINT, WPARAM, LPARAM, LONG*);
LONG WINAPI ColorSettingDlg2505(HWND, UINT, WPARAM, LPARAM, LONG*);
LONG WINAPI ColorSettingDlg2506(HWND, UINT, WPARAM, LPARAM, LONG*);
LONG WINAPI ColorSettingDlg2507(HWND, UINT, WPARAM, LPARAM, LONG*);
LONG WINAPI ColorSettingDlg2508(HWND, UINT, WPARAM, LPARAM, LONG*);
LONG WINAPI ColorSettingDlg2529(HWND, UINT, WPARAM, LPARAM, LONG*);
LONG WINAPI ColorSettingDlg2530(HWND, UINT, WPARAM, LPARAM, LONG*);
LONG WINAPI ColorSettingDlg2589(HWND, UINT, WPARAM, LPARAM, LONG*);
LONG WINAPI ColorSettingDlg2590(HWND, UINT, WPARAM, LPARAM, LONG*);

// The handler of a template id (123 by the model's colour-setting dialog type), null for others.
ColorSettingHandler ColorSettingHandlerFor(LONG templateId);

// The private reload message of the dialogs that take it.
#define WM_COLOR_SETTING_RELOAD 1124
