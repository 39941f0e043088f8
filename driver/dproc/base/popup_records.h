// A popup's own record checked, and the page parameter of a dialog.
// Defined in settings/user_lists.cpp.
#pragma once
#include "win/types.h"

struct SheetPage;

const void* CheckPPOPRecord(const void* p);
SheetPage* GetPageContext(HWND hDlg);
