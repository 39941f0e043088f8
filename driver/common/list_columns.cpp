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
}  // namespace

int FitListColumnsToTexts(HWND list, DWORD pictureColumns) {
  HWND header = list ? reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0)) : nullptr;
  if (!header) return 0;
  const int columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  const int margin = static_cast<int>(SendMessageW(header, HDM_GETBITMAPMARGIN, 0, 0));
  int total = 0;
  for (int c = 0; c < columns; ++c) {
    WCHAR text[261] = {};
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT;
    column.pszText = text;
    column.cchTextMax = 260;
    SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    int widest = TextWidth(list, text) + 2 * margin;
    for (int r = 0; r < rows; ++r) {
      WCHAR cell[261] = {};
      LVITEMW item = {};
      item.iSubItem = c;
      item.pszText = cell;
      item.cchTextMax = 260;
      SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&item));
      const int width = TextWidth(list, cell) + ((pictureColumns >> c) & 1 ? kPicture : 0);
      if (width > widest) widest = width;
    }
    widest += kPadding;
    SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(c), widest);
    total += widest;
  }
  return total;
}
