// The cell texts and the row runner the settings viewer's tabs share.
#include "dialogs/presets/preset_view_cells.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/framework.h"
#include "framework/preview/sheet_geometry.h"
#include "framework/text_rules.h"
#include "settings/text/oemdev_keys.h"
#include "texts/key_items.h"
#include "model_data.h"
#include "device/papers/papers.h"
#include "proc_state.h"
#include "stores/form_files.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/commctrl.h"
#include "win/strings.h"
#include "win/user.h"
#include "zpd_reader.h"

namespace preset_view {

// Takes null as an empty text. It writes up to limit characters and a terminator, so out needs
// room for limit + 1.
void CopyCell(WCHAR* out, const WCHAR* text, size_t limit) {
    size_t n = 0;
    while (text && text[n] && n < limit) ++n;
    if (n) std::memcpy(out, text, n * sizeof(WCHAR));
    out[n] = 0;
}

void AsciiCell(WCHAR* out, const char* text) {
    size_t n = 0;
    while (text[n] && n + 1 < kCell) {
        // Going through unsigned char keeps bytes above 127 from being sign-extended into values
        // such as 0xFFE9.
        out[n] = static_cast<WCHAR>(static_cast<unsigned char>(text[n]));
        ++n;
    }
    out[n] = 0;
}

// ---- the settings record by its [OEMDEV] keys ----
const OemDevKey* FindKey(const char* key) {
    DWORD count = 0;
    const OemDevKey* keys = OemDevKeys(&count);
    // Keys are compared exactly, case included, so an indexed key must be given with its
    // placeholder as the table has it. A null key finds nothing.
    for (DWORD i = 0; key && i < count; ++i)
        if (std::strcmp(keys[i].key, key) == 0) return &keys[i];
    return nullptr;
}

const BYTE* FieldAt(const OEMDEV* o, const OemDevKey* k, LONG index) {
    // Refusing a null key here lets callers pass the result of FindKey straight on.
    if (!o || !k || index < 0 || index >= k->count) return nullptr;
    const size_t at = k->offset + static_cast<size_t>(index) * k->stride;
    // The field's full width has to fit in the record, not just its first byte.
    if (at + OemDevKeyWidth(*k) > sizeof(OEMDEV)) return nullptr;
    return reinterpret_cast<const BYTE*>(o) + at;
}

// A text field (8-bit ones through the ANSI code page), at most 259 characters; limit cuts further.
void FieldText(const OEMDEV* o, const char* key, WCHAR* out, LONG index, size_t limit) {
    // An unknown key, an index out of range or a field that isn't text leaves this empty string.
    out[0] = 0;
    const OemDevKey* k = FindKey(key);
    const BYTE* p = FieldAt(o, k, index);
    if (!p) return;
    if (k->type == T_WTEXT) {
        // The extra zero element ends a field that is filled to its capacity and has no
        // terminator.
        std::vector<WCHAR> text(static_cast<size_t>(k->capacity) + 1, 0);
        std::memcpy(text.data(), p, static_cast<size_t>(k->capacity) * sizeof(WCHAR));
        CopyCell(out, text.data(), limit);
    } else if (k->type == T_ATEXT) {
        std::vector<char> text(static_cast<size_t>(k->capacity) + 1, 0);
        std::memcpy(text.data(), p, k->capacity);
        std::vector<WCHAR> wide(static_cast<size_t>(k->capacity) + 1, 0);
        MultiByteToWideChar(CP_ACP, 0, text.data(), -1, wide.data(), static_cast<int>(wide.size()));
        CopyCell(out, wide.data(), limit);
    }
}

// ---- value texts ----
void Number(WCHAR* out, LONG v) {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(v));
    AsciiCell(out, text);
}

// A scaled integer with `decimals` decimals; `cut` finer digits dropped first without rounding.
void Fixed(WCHAR* out, LONG v, int decimals, int cut) {
    // Widened before the sign changes, because the smallest LONG has no positive counterpart in 32
    // bits.
    long long m = v < 0 ? -static_cast<long long>(v) : v;
    for (int i = 0; i < cut; ++i) m /= 10;
    long long scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    char text[40];
    // The sign is written apart because the whole part may be 0: -5 with one decimal gives -0.5.
    // The fraction is padded with zeros, so 1005 with three decimals gives 1.005 and not 1.5.
    std::snprintf(text, sizeof text, "%s%lld.%0*lld", v < 0 ? "-" : "", m / scale, decimals, m % scale);
    AsciiCell(out, text);
}

// The text of the first row whose value equals v of a list of rows (each led by an option item's head,
// its text after it) that ends at an empty name or a zero size word.
void RowText(const BYTE* rows, size_t size, size_t textChars, size_t capacity, LONG v, WCHAR* out) {
    out[0] = 0;
    for (size_t i = 0; rows && i < capacity; ++i) {
        const BYTE* r = rows + i * size;
        DWORD dwSize;
        std::memcpy(&dwSize, r, 4);
        // The end row is tested before the value, so what it holds as a value can't match.
        if (!dwSize || !r[4]) return;
        LONG value;
        std::memcpy(&value, r + offsetof(OptionItem, nValue), sizeof value);
        if (value != v) continue;
        WCHAR text[80] = {};
        // At most 79 of the 80 zeroed characters are filled, so the text ends even if the row's
        // own text has no terminator.
        std::memcpy(text, r + offsetof(OptionItem, szText), (textChars < 79 ? textChars : 79) * sizeof(WCHAR));
        CopyCell(out, text);
        return;
    }
}

void TableText(WCHAR* out, const char* table, LONG v) {
    DWORD size = 0, capacity = 0;
    const BYTE* rows = FindBuiltInList(table, 1, &size, &capacity);
    RowText(rows, size, 48, capacity, v, out);
    // Texts from lists with 146-byte rows are cut to 47 characters. The write happens even for a
    // shorter text, so out needs at least 48 characters.
    if (size == 146) out[47] = 0;
}

void LabelText(WCHAR* out, const char* key) { GetShowSettingLabel(key, out); }

// A length shown with up to `decimals` decimals, trailing zeros (and a bare point) dropped.
void Trimmed(LONG v, LONG divisor, WCHAR* out) {
    WCHAR text[64] = {};
    FormatDecimalFraction(v, divisor, text, 64);
    CopyCell(out, text);
}

// Gives, for example, A4 (210x297mm), or the inch mark in place of mm. Only one unit stands at the
// end, for both sides.
void AppendSize(WCHAR* out, const WCHAR* name, const WCHAR* w, const WCHAR* l, bool inch) {
    WCHAR unit[4] = {};
    if (inch)
        MultiByteToWideChar(CP_ACP, 0, "\"", -1, unit, 4);
    else
        AsciiCell(unit, "mm");
    std::u16string text = name;
    text += u" (";
    text += w;
    text += u"x";
    text += l;
    text += unit;
    text += u")";
    CopyCell(out, text.c_str());
}

LONG F(const ViewCtx& c, const char* key, LONG index) { return PresetViewField(c.o, key, index); }
void T(const ViewCtx& c, const char* key, WCHAR* out) { FieldText(c.o, key, out); }

// The row must already be in the list, since this message fills a cell of an existing item.
void SetCell(HWND list, LONG row, int column, const WCHAR* text) {
    LVITEMW item = {};
    item.iSubItem = column;
    // LVITEMW also serves for reading text, so its pointer isn't const. The control doesn't write
    // through it here.
    item.pszText = const_cast<WCHAR*>(text);
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Returns the index the list gave the item, or -1 if the insertion failed.
LONG InsertItem(HWND list, const WCHAR* label, int image, LPARAM param, int indent, LONG index) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_INDENT;
    item.iItem = index;
    item.pszText = const_cast<WCHAR*>(label);
    item.iImage = image;
    item.lParam = param;
    item.iIndent = indent;
    return static_cast<LONG>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

// A row with a label text of its own (the list rows) and its two values; the next index.
LONG TextRow(HWND list, const WCHAR* label, int indent, const WCHAR* v1, const WCHAR* v2, LONG index) {
    const LONG at = InsertItem(list, label, 0, 0, indent, index);
    // A failed insertion returns the index unchanged, so the next row takes the place and no gap
    // appears.
    if (at < 0) return index;
    if (v1 && v1[0]) SetCell(list, at, 1, v1);
    if (v2 && v2[0]) SetCell(list, at, 2, v2);
    return index + 1;
}

// Lists the rows of a table whose condition holds, starting at index, and returns the index after
// the last one for the next table.
LONG Run(HWND list, const ViewCtx& c, const ViewRow* rows, size_t n, LONG index) {
    for (size_t i = 0; i < n; ++i) {
        const ViewRow& r = rows[i];
        // A hidden row uses up no index, and its tick box and cells aren't evaluated.
        if (r.shown && !r.shown(c)) continue;
        // -1 means no tick box, 0 an empty one and anything above 0 a ticked one.
        const int check = r.check ? r.check(c) : -1;
        InsertPresetViewRow(list, r.pick ? r.pick(c) : r.key, r.indent, check >= 0, check > 0, index);
        for (int col = 1; col <= 2; ++col) {
            const Cell cell = col == 1 ? r.v1 : r.v2;
            if (!cell) continue;
            // Fresh and zeroed for each cell, because a cell function may return without writing.
            // An empty result sets no text.
            WCHAR text[kCell] = {};
            cell(c, text);
            if (text[0]) SetCell(list, index, col, text);
        }
        ++index;
    }
    return index;
}

// Must hold before Ctx is called, which reads through work unchecked. The model isn't tested here,
// hence the checks of c.m in the rows.
bool Ready(HWND list, const SettingsWork* work) { return list && work && work->pOemDev; }
ViewCtx Ctx(SheetPage* param, const SettingsWork* work) { return {param, work, work->pOemDev, ProcModel()}; }

void EntryName(const ViewCtx& c, const char* tray, WCHAR* out) {
    char index[128], name[128];
    // The bracketed nIndex is part of the key text itself and isn't replaced by a number.
    std::snprintf(index, sizeof index, "TrayEntryNameSetInfo.%s[nIndex].nEntryNameIndex", tray);
    std::snprintf(name, sizeof name, "TrayEntryNameSetInfo.%s[nIndex].szValueEntryName", tray);
    // A nonzero index shows the stored name, and zero shows the built-in text for no entry.
    if (F(c, index))
        T(c, name, out);
    else
        BuiltInItemText("SelectEntryPaperName", "EntryNameNoSet", out, kCell);
}

// Same scheme as EntryName, but the caller also names the list and item for an unset profile. The
// prefix InTrayPPFValue reads InTrayPPFValue.nPPFIndex first and the name after it.
void ProfileName(const ViewCtx& c, const char* prefix, const char* noneList, const char* none, WCHAR* out) {
    char index[96], name[96];
    std::snprintf(index, sizeof index, "%s.nPPFIndex", prefix);
    std::snprintf(name, sizeof name, "%s.szPPFName", prefix);
    if (F(c, index))
        T(c, name, out);
    else
        BuiltInItemText(noneList, none, out, kCell);
}

}  // namespace preset_view
