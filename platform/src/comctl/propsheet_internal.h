// What the sheet code tells the rest of the platform about a sheet window (the common property sheet
// UI and automation use it).
#pragma once
#include "win/user.h"

namespace sheets {
HWND CurrentPage(HWND sheet);
int PageCount(HWND sheet);  // -1 for a window that is no sheet
bool IsSheet(HWND h);
}  // namespace sheets

struct _PSP;
namespace sheets {
// Whether the handle is a page made by CreatePropertySheetPageW and not yet freed.
bool IsPage(_PSP* page);
}  // namespace sheets
