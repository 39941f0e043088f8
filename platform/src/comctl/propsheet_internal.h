// What the sheet code tells the rest of the platform about a sheet window (the common property sheet
// UI and automation use it).
#pragma once
#include "win/user.h"

namespace sheets {
HWND CurrentPage(HWND sheet);
int PageCount(HWND sheet);  // -1 for a window that is no sheet
bool IsSheet(HWND h);
}  // namespace sheets
