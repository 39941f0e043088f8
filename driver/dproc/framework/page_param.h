// The page parameter as it crosses the Windows boundary: one conversion from a dialog's LPARAM or its
// DWLP_USER to the typed page record, for every page and popup of the library.
#pragma once
#include "sheet_session.h"
#include "win/types.h"
#include "win/user.h"

// A page or popup parameter as a dialog gets it (WM_INITDIALOG's lParam). A popup's own context
// arrives the same way; the popup kit tells it apart.
inline SheetPage* PageOf(LPARAM lParam) { return reinterpret_cast<SheetPage*>(lParam); }
// The parameter a page or popup keeps in its DWLP_USER (null before its WM_INITDIALOG).
inline SheetPage* PageOf(HWND dialog) { return dialog ? PageOf(GetWindowLongPtrW(dialog, DWLP_USER)) : nullptr; }
