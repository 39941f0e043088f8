// The option rows behind the combo items of the Layout, Finish and Cover pages: every row begins
// with the 48-byte head of the model's option records (size, name, value, constraint mark, icon) and
// its UTF-16 display text follows at byte 48. The item data of a combo item is its row.
#pragma once
#include "win/types.h"
#include "win/user.h"

struct OptionItem;

// The row's display text (at byte 48) and its constraint mark (non-zero: restricted).
const WCHAR* RowText(const OptionItem* row);
LONG& RowMark(OptionItem* row);
LONG RowMark(const OptionItem* row);
// The next row of a list (rows step by their own size), null after the last.
const OptionItem* NextRow(const OptionItem* row);

// Empties the combo and adds the rows of the list the filter keeps (all without one), each with
// its text and its row as item data; `height` (when not 0) is the selection field's and every
// item's height. Selects nothing.
void FillRowCombo(HWND page, int id, const OptionItem* list,
                  bool (*keep)(const OptionItem* row, const void* ctx) = nullptr, const void* ctx = nullptr,
                  UINT height = 0);
// Adds one row at the end.
void AddRowItem(HWND page, int id, const OptionItem* row, UINT height = 0);
// Selects the first item whose row has the value; nothing selected (false) when none has.
bool SelectRowByValue(HWND page, int id, LONG value);
// The row of the selected item, null without a selection.
const OptionItem* SelectedRow(HWND page, int id);
// Number of items of the combo (0 when absent).
LONG RowCount(HWND page, int id);

// Paints an item of a row combo: background, the row's warning icon when marked, text, focus.
void DrawRowItem(const DRAWITEMSTRUCT* item);
// The focus rectangle of an owner-drawn item, as every row list draws it.
void DrawRowFocus(const DRAWITEMSTRUCT* item);
