// A row of a list view as a test reads it: every column's text, '|' between them (characters beyond
// ASCII shown as '?').
#pragma once
#include <string>

#include "win/commctrl.h"
#include "win/user.h"

namespace zt {

inline std::string ListViewRow(HWND list, int row, int columns = 8) {
    std::string out;
    for (int column = 0; column < columns; ++column) {
        WCHAR text[128] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 128;
        if (SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)) <= 0 &&
            column)
            break;
        if (column) out += '|';
        for (const WCHAR* c = text; *c; ++c) out += *c < 128 ? static_cast<char>(*c) : '?';
    }
    return out;
}

}  // namespace zt
