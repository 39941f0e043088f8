// The Stamp/Composition page's services that its neighbours call.
#pragma once
#include "win/types.h"

// The page's state refresher: enables and disables the controls from the settings.
void UpdateOverlayControls(HWND page, const void* param);
// Creating on the shared folder falls back to creating for the user when the folder cannot be used.
void CheckSharedOverlayCreateMode(const void* param);
// The page kind's tool-tip window.
HWND StampToolTip();
DRVEXPORT INT_PTR WINAPI Prc_DocWOProc(HWND page, UINT message, WPARAM wp, LPARAM lp);
