// The Secure Print Setting (3490) and User Authentication Settings (3467) dialogs of the Setting page.
#pragma once
#include "win/types.h"

INT_PTR CALLBACK SecurePrintSettingDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK UserAuthSettingDlgProc(HWND, UINT, WPARAM, LPARAM);
