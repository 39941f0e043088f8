// Owner-draw helpers of the library's combo boxes and lists.
#pragma once
#include "win/types.h"

struct DRAWITEMSTRUCT;

void DrawItemBackground(const DRAWITEMSTRUCT* item);
void DrawItemFocus(const DRAWITEMSTRUCT* item);
// A system icon (0: none) at the left edge, square, as high as the item; then the text 1 pixel below the
// top, 20 pixels in (4 for the edit part of a combo box without an icon).
void DrawIconTextItem(const DRAWITEMSTRUCT* item, WORD icon, LPCWSTR text);
