// Steps the Layout and Finish pages take alike: drawing the owner-drawn frame items every document
// page has, and taking the default paper type that its popup chose.
#pragma once
#include "win/types.h"
#include "win/user.h"

struct SheetPage;

// Draws the preview pane (1235), the function view (1123) or the logo (1015) of a page with the hook
// id; false for any other item.
bool DrawFrameItem(int hook, HWND page, SheetPage* param, HWND toolTip, const DRAWITEMSTRUCT* item);

// Runs the default paper popup; when it ends with OK, the document's paper type follows the chosen
// tray's (unless the model sets paper types in detail or the source is automatic) and the sheet is
// marked changed. True when it ended with OK.
bool TakeDefaultPaperType(HWND page, SheetPage* param);
