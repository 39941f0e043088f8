// The Finish page's services that its neighbours call.
#pragma once
#include "win/types.h"

struct SheetPage;

// The Finish page's tool-tip window while it is a window (the Layout page's finishing checks run
// their pass with it); null before the Finish page is created in this process.
HWND FinishPageToolTip();
// Whether the model shows the Finish control at all (the model-data key of each control).
BOOL IsFinishItemAvailable(int id, SheetPage* param);
// The state refresher: enables and disables the controls that depend on others.
void DocFinishingControlState(HWND page, SheetPage* param);
DRVEXPORT INT_PTR WINAPI Prc_DocFinishingProc_T2(HWND page, UINT message, WPARAM wp, LPARAM lp);
