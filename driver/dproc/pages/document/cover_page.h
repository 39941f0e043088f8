// The Cover Page's services that its neighbours call.
#pragma once
#include "win/types.h"

struct SheetPage;

// The state refresher: enables and disables the controls that depend on others.
void DocCoverPageControlState(HWND page, SheetPage* param);
DRVEXPORT INT_PTR WINAPI Prc_DocCoverPageProc_T3(HWND page, UINT message, WPARAM wp, LPARAM lp);
