// What a person at the screen could not reach or read because of where the controls lie: a list, list
// view, combo list or tab row whose content overflows with no scroll bar or arrows to reach the rest, a
// control that lies outside its dialog and one that lies on top of another.
#pragma once
#include <string>
#include <vector>

#include "win/user.h"

namespace zui {

// The scroll bars or arrows the control shows now (" scroll vertical", " scroll horizontal", a tab
// row's " scroll arrows", a combo box's list " list scroll vertical"), or "".
std::string ShownScrolling(HWND control);

// One line per fault found on the open page or popup (with the pages and child dialogs it holds).
std::vector<std::string> LayoutFaults(HWND window);

}  // namespace zui
