// The Basics page's services that its neighbours call.
#pragma once
#include "win/types.h"

struct SheetPage;
struct DispStringEntry;

// The state refresher: shows, enables and disables the controls that depend on others.
void UpdateBasicsControls(HWND page, SheetPage* param);
// Static 1126: the "CopiesRange" text of the table (default "[%d...%d]") with the limits.
void FormatCopiesRange(HWND page, const DispStringEntry* table, LONG min, LONG max);
// After a constraint pass of a host-built context: copies above 1 without collation switch
// transparency interleave off (and the page shows it); nothing on a sheet of the user-interface core.
void ResetCopiesDependent(HWND page, SheetPage* param);
// Re-arms the combo-list tips of 1138, 3339 and 3014.
void RearmBasicsTips(HWND page, SheetPage* param);
DRVEXPORT INT_PTR WINAPI Prc_DocPaper1Proc(HWND page, UINT message, WPARAM wp, LPARAM lp);
