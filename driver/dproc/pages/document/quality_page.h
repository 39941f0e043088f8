// The Quality page's services that its neighbours call.
#pragma once
#include "win/types.h"

struct SheetPage;

// The group box of the smoothing and thinning controls, hidden with them when the outline popup
// takes them over.
constexpr int kLineGroup = 2347;

// The page's state refresher (My Tab calls it for the page's clones).
void UpdateQualityControls(HWND page, SheetPage* param);
DRVEXPORT INT_PTR WINAPI Prc_DocQualityMonoProc(HWND page, UINT message, WPARAM wp, LPARAM lp);
