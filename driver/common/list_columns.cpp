/*
 * Measures the heading and every cell of each column through messages to the list view, then sets
 * the column to the widest result plus padding. TextOf fetches a text and TextWidth has the
 * control measure it, so the list must be filled before the call.
 */
#include "list_columns.h"

#include "win/commctrl.h"
#include "win/user.h"

namespace {
// Room on both sides of a text, as the header and the owner-drawn rows leave it.
constexpr int kPadding = 14;
constexpr int kPicture = 16;

int TextWidth(HWND list, const WCHAR* text) {
    return static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text)));
}

// The heading's text for row -1, else the cell's.
void TextOf(HWND list, int row, int column, WCHAR (&text)[261]) {
    text[0] = 0;
    if (row < 0) {
        LVCOLUMNW heading = {};
        // The buffer is one unit larger than the size given to the control.
        heading.mask = LVCF_TEXT;
        heading.pszText = text;
        heading.cchTextMax = 260;
        SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&heading));
        return;
    }
    LVITEMW cell = {};
    cell.iSubItem = column;
    cell.pszText = text;
    cell.cchTextMax = 260;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
}

}  // namespace

int FitListColumnsToTexts(HWND list, DWORD pictureColumns) {
    HWND header = list ? reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0)) : nullptr;
    // No list or no header gives 0 and changes nothing.
    if (!header) return 0;
    const int columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    const int margin = static_cast<int>(SendMessageW(header, HDM_GETBITMAPMARGIN, 0, 0));
    int total = 0;
    for (int c = 0; c < columns; ++c) {
        WCHAR text[261];
        TextOf(list, -1, c, text);
        // The heading starts as the widest, so a list without rows is still sized by its headings.
        int widest = TextWidth(list, text) + 2 * margin;
        for (int r = 0; r < rows; ++r) {
            TextOf(list, r, c, text);
            // Bit c belongs to column c: 5 adds the picture's width in columns 0 and 2.
            const int width = TextWidth(list, text) + ((pictureColumns >> c) & 1 ? kPicture : 0);
            if (width > widest) widest = width;
        }
        widest += kPadding;
        SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(c), widest);
        total += widest;
    }
    return total;
}
