// The cell texts and row tables the settings viewer's tabs share: a tab is a table of row formatters
// (label key, indent, optional check-box field, up to two value cells, the condition that inserts the
// row) run against one settings record.
#pragma once
#include <cstddef>

#include "dialogs/presets/preset_viewer.h"
#include "settings/text/oemdev_keys.h"
#include "win/commctrl.h"
#include "win/user.h"

struct SheetPage;
struct ModelData;

namespace preset_view {

constexpr DWORD kCell = 260;  // characters of a cell buffer, NUL included

void CopyCell(WCHAR* out, const WCHAR* text, size_t limit = kCell - 1);
void AsciiCell(WCHAR* out, const char* text);

// ---- the settings record by its [OEMDEV] keys ----
const OemDevKey* FindKey(const char* key);
const BYTE* FieldAt(const OEMDEV* o, const OemDevKey* k, LONG index);
// A text field (8-bit ones through the ANSI code page), at most 259 characters; limit cuts further.
void FieldText(const OEMDEV* o, const char* key, WCHAR* out, LONG index = 0, size_t limit = kCell - 1);

// ---- value texts ----
void Number(WCHAR* out, LONG v);
// A scaled integer with `decimals` decimals; `cut` finer digits dropped first without rounding.
void Fixed(WCHAR* out, LONG v, int decimals, int cut = 0);
// The text of the first row whose value equals v of a list of rows (name at 4, value at 36, text at
// 48) that ends at an empty name or a zero size word.
void RowText(const BYTE* rows, size_t size, size_t textChars, size_t capacity, LONG v, WCHAR* out);

template <class T>
void ModelText(WCHAR* out, const T* rows, LONG v) {
    RowText(reinterpret_cast<const BYTE*>(rows), sizeof(T), sizeof(T::szText) / sizeof(WCHAR), 4096, v, out);
}

void TableText(WCHAR* out, const char* table, LONG v);
void LabelText(WCHAR* out, const char* key);
// A length shown with up to `decimals` decimals, trailing zeros (and a bare point) dropped.
void Trimmed(LONG v, LONG divisor, WCHAR* out);
void AppendSize(WCHAR* out, const WCHAR* name, const WCHAR* w, const WCHAR* l, bool inch);

// ---- the row tables ----
struct ViewCtx {
    SheetPage* param;
    const SettingsWork* w;
    const OEMDEV* o;
    const ModelData* m;
};

LONG F(const ViewCtx& c, const char* key, LONG index = 0);
void T(const ViewCtx& c, const char* key, WCHAR* out);

using Cond = bool (*)(const ViewCtx&);
using Check = int (*)(const ViewCtx&);
using Cell = void (*)(const ViewCtx&, WCHAR*);
using Pick = const char* (*)(const ViewCtx&);

struct ViewRow {
    const char* key;
    BYTE indent;
    Check check;  // null: no picture
    Cell v1;
    Cell v2;
    Cond shown;  // null: always
    Pick pick;   // the label key chosen by the settings, in place of key
};

#define CTX [[maybe_unused]] const ViewCtx& c
#define WHEN(e) [](CTX) -> bool { return (e); }
#define CHECK(k) [](CTX) -> int { return F(c, k) != 0; }
#define CHECKIF(e) [](CTX) -> int { return (e) ? 1 : 0; }
#define CELL(e) [](CTX, [[maybe_unused]] WCHAR* out) { e; }
#define LIST(p, k) CELL(if (c.m) ModelText(out, c.m->p, F(c, k)))
#define TABLE(t, k) CELL(TableText(out, t, F(c, k)))
#define NUM(k) CELL(Number(out, F(c, k)))
#define TENTHS(k) CELL(Fixed(out, F(c, k), 1))
#define TEXT(k) CELL(T(c, k, out))
#define LABEL(e, a, b) CELL(LabelText(out, (e) ? a : b))
#define PICK(e) [](CTX) -> const char* { return (e); }

// An input tray's entry paper name, and a paper profile's name (`none` of `noneList` when unset).
void EntryName(const ViewCtx& c, const char* tray, WCHAR* out);
void ProfileName(const ViewCtx& c, const char* prefix, const char* noneList, const char* none, WCHAR* out);

LONG Run(HWND list, const ViewCtx& c, const ViewRow* rows, size_t n, LONG index);
template <size_t N>
LONG Run(HWND list, const ViewCtx& c, const ViewRow (&rows)[N], LONG index) {
    return Run(list, c, rows, N, index);
}

void SetCell(HWND list, LONG row, int column, const WCHAR* text);
LONG InsertItem(HWND list, const WCHAR* label, int image, LPARAM param, int indent, LONG index);
// A row with a label text of its own (the list rows) and its two values; the next index.
LONG TextRow(HWND list, const WCHAR* label, int indent, const WCHAR* v1, const WCHAR* v2, LONG index);

// One tab's fill: the list emptied with redrawing off, the rows, the column sizing and, on the list
// tabs, the separators.
template <class Rows>
void Fill(SheetPage* param, HWND list, const SettingsWork* work, bool separators, Rows rows);

struct Redraw {
    HWND list;
    explicit Redraw(HWND l) : list(l) {
        SendMessageW(list, WM_SETREDRAW, FALSE, 0);
        SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    }
    ~Redraw() { SendMessageW(list, WM_SETREDRAW, TRUE, 0); }
};

bool Ready(HWND list, const SettingsWork* work);
ViewCtx Ctx(SheetPage* param, const SettingsWork* work);

template <class Rows>
void Fill(SheetPage* param, HWND list, const SettingsWork* work, bool separators, Rows rows) {
    if (!Ready(list, work)) return;
    const ViewCtx c = Ctx(param, work);
    Redraw redraw(list);
    rows(c);
    AutoSizePresetViewColumns(list);
    if (separators) FillPresetViewSeparators(list);
}

}  // namespace preset_view
