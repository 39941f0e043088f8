// The device overlay numbers' display records, the user's order of them and the table rows both
// device overlay dialogs draw.
#include "dialogs/overlay/device_overlay_dialogs.h"
#include "dialogs/overlay/device_overlay_rows.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "constraints/constraint_engine.h"
#include "device/devcom_area.h"
#include "dialogs/device/popup_layout.h"
#include "device/qrvx_client.h"
#include "dproc_exports.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "framework/popup_kit.h"
#include "pages/document/stamp_lists.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "stores/watermark_store.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/prsht.h"
#include "win/registry.h"
#include "win/strings.h"
#include "ids/layout_popups3_ids.h"
#include "ids/per_page_compact_ids.h"
#include "ids/protect_overlay_popups_ids.h"

using namespace stampkit;
using namespace devovl;

namespace devovl {

// The number handed to the file table and, after its OK, the number chosen there.
LONG g_chosenNo = 0;

// The output is cleared first, so a null table or a number outside 1 to kNumbers yields an empty
// string. Numbers count from 1 while the table counts from 0: number 3 reads table[2].
void RecordText(const DevOverlayEntry* table, LONG number, Field f, WCHAR (&out)[48]) {
    std::memset(out, 0, sizeof out);
    if (!table || number < 1 || number > kNumbers) return;
    // Indexed directly by f without a range check, so the offsets must stay in the same order as
    // the Field enumerators. The copy below takes 48 characters whichever field is chosen, so a
    // field added here needs at least that size.
    static const size_t at[kFields] = {offsetof(DevOverlayEntry, szName),        offsetof(DevOverlayEntry, szPaper),
                                       offsetof(DevOverlayEntry, szOrientation), offsetof(DevOverlayEntry, szColor),
                                       offsetof(DevOverlayEntry, szResolution),  offsetof(DevOverlayEntry, szInfo)};
    std::memcpy(out, reinterpret_cast<const BYTE*>(&table[number - 1]) + at[f], sizeof out);
    // Ends the text even when the record's field fills all 48 characters without a terminator.
    out[47] = 0;
}

// A missing text comes back as an empty string, so callers never have to test for null.
const WCHAR* DialogText(const char* table, const char* key) {
    const WCHAR* t = DispTableText(FindDispTable(table), key);
    return t ? t : u"";
}

// Slot i holds number i + 1, so the numbers appear in ascending order starting with 1.
void DefaultOrder(LONG (&order)[100]) {
    for (LONG i = 0; i < kNumbers; ++i) order[i] = i + 1;
}

// Stops at the first step that fails, so both buffers can be relied on only when this returns
// true.
bool StoreNamesOf(SheetPage* session, WCHAR (&printer)[MAX_PATH], WCHAR (&driver)[MAX_PATH]) {
    HANDLE h = GetSessionPrinter(session);
    return h && GetPrinterName(h, printer, MAX_PATH) && GetDriverName(h, driver);
}

}  // namespace devovl

// The caller's array is written only after the whole stored value has passed its checks; on false
// it is unchanged.
bool ReadDevOverlayOrder(SheetPage* session, LONG (&order)[100]) {
    WCHAR printer[MAX_PATH], driver[MAX_PATH];
    if (!StoreNamesOf(session, printer, driver)) return false;
    HKEY key = OpenUserKey(printer, driver, u"DevOvlDevFile", false);
    if (!key) return false;
    BYTE bytes[DEV_OVERLAY_ORDER_BYTES] = {};
    DWORD type = 0, size = sizeof bytes;
    const LONG rc = RegQueryValueExW(key, u"Order", nullptr, &type, bytes, &size);
    RegCloseKey(key);
    // The size is compared as well because a shorter binary value also reads successfully, with
    // size lowered to the bytes present.
    if (rc != ERROR_SUCCESS || type != REG_BINARY || size != sizeof bytes) return false;
    // A value that does not name every number once is taken as absent: the slots stay in range.
    LONG read[100] = {};
    // Indexed by the number itself, hence 101 entries with index 0 unused. The range test runs
    // before the lookup, which keeps the index in bounds. If the first two slots both hold 5, the
    // second finds seen[5] set and the value is refused.
    bool seen[101] = {};
    for (LONG i = 0; i < kNumbers; ++i) {
        std::memcpy(&read[i], bytes + 4 * i, 4);
        if (read[i] < 1 || read[i] > kNumbers || seen[read[i]]) return false;
        seen[read[i]] = true;
    }
    std::memcpy(order, read, sizeof read);
    return true;
}

// The order is stored as given, without checking it. It must name every number once, or
// ReadDevOverlayOrder will refuse it and ReadOrder will fall back to the default.
bool WriteDevOverlayOrder(SheetPage* session, const LONG (&order)[100]) {
    WCHAR printer[MAX_PATH], driver[MAX_PATH];
    if (!StoreNamesOf(session, printer, driver)) return false;
    HKEY key = OpenUserKey(printer, driver, u"DevOvlDevFile", true);
    if (!key) return false;
    BYTE bytes[DEV_OVERLAY_ORDER_BYTES] = {};
    // Same layout as the reader expects: four bytes per slot, so slot 2 occupies bytes 8 to 11.
    for (LONG i = 0; i < kNumbers; ++i) std::memcpy(bytes + 4 * i, &order[i], 4);
    const LONG rc = RegSetValueExW(key, u"Order", 0, REG_BINARY, bytes, sizeof bytes);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

namespace devovl {

// Always leaves a usable order, whether the names, the key or the value could not be read.
void ReadOrder(SheetPage* session, LONG (&order)[100]) {
    if (!ReadDevOverlayOrder(session, order)) DefaultOrder(order);
}

// The owner-drawn rows of both tables: texts clipped to their cells, 1 pixel (first column) or 3
// pixels in from the cell's left edge and 2 below the row's top.
void DrawRowTexts(const DRAWITEMSTRUCT* item, int columns) {
    HWND list = item->hwndItem;
    // Transparent mode keeps the text from painting over the row's background; the previous mode
    // is put back at the end because the device context belongs to the list.
    const int mode = SetBkMode(item->hDC, TRANSPARENT);
    int left = item->rcItem.left;
    for (int c = 0; c < columns; ++c) {
        // Widths are asked for on each draw, so the cells follow columns that have been resized.
        const int width = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
        WCHAR text[128] = {};
        LVITEMW li{};
        li.iSubItem = c;
        li.pszText = text;
        li.cchTextMax = 128;
        SendMessageW(list, LVM_GETITEMTEXTW, item->itemID, reinterpret_cast<LPARAM>(&li));
        // With the row starting at 0 and widths of 50 and 80, the first text runs from 1 to 50 and
        // the second from 53 to 130.
        RECT cell = {left + (c == 0 ? 1 : 3), item->rcItem.top + 2, left + width, item->rcItem.bottom};
        // DT_NOPREFIX shows an ampersand as typed, and DT_END_ELLIPSIS marks text too long for its
        // cell.
        DrawTextW(item->hDC, text, -1, &cell, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        left += width;
    }
    SetBkMode(item->hDC, mode);
}

// Returns the new column's index, or -1 on failure. The subitem number equals the position asked
// for, which is the column number SetCell takes.
int InsertColumn(HWND list, int at, const WCHAR* title, int width, int format) {
    LVCOLUMNW col{};
    col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    col.fmt = format;
    col.cx = width;
    col.pszText = const_cast<WCHAR*>(title);
    col.iSubItem = at;
    return static_cast<int>(
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&col)));
}

// The row must already exist, since this message changes an item's text but cannot add an item;
// call InsertRow first.
void SetCell(HWND list, int row, int column, const WCHAR* text) {
    LVITEMW li{};
    li.iSubItem = column;
    li.pszText = const_cast<WCHAR*>(text);
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&li));
}

// The text goes into column 0 and param stays attached to the row. Use the returned index for
// later SetCell calls, as the list may place the row elsewhere than asked, for example when row
// lies past the end; -1 means failure.
int InsertRow(HWND list, int row, const WCHAR* text, LPARAM param) {
    LVITEMW li{};
    li.mask = LVIF_TEXT | LVIF_PARAM;
    li.iItem = row;
    li.pszText = const_cast<WCHAR*>(text);
    li.lParam = param;
    return static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&li)));
}

}  // namespace devovl
