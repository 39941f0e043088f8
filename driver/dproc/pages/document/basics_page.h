// The Basics page's services that its neighbours call.
#pragma once
#include "win/types.h"

struct DispStringEntry;

// The state refresher: shows, enables and disables the controls that depend on others.
void UpdateBasicsControls(HWND page, const void* param);
// Static 1126: the "CopiesRange" text of the table (default "[%d...%d]") with the limits.
void FormatCopiesRange(HWND page, const DispStringEntry* table, LONG min, LONG max);
// Re-arms the combo-list tips of 1138, 3339 and 3014.
void RearmBasicsTips(HWND page, const void* param);
DRVEXPORT INT_PTR WINAPI Prc_DocPaper1Proc(HWND page, UINT message, WPARAM wp, LPARAM lp);
