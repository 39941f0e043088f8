// The device's own overlays. The device overlay dialog edits the twelve DevOvlInfo fields of the
// sheet's settings and keeps the sheet's saved copy for its Cancel; the file table changes no setting,
// it hands a number back and stores the user's order of the numbers.
#include "dialogs/overlay/device_overlay_dialogs.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "constraints/constraint_engine.h"
#include "device/devcom_area.h"
#include "dialogs/device/popup_layout.h"
#include "device/qrvx_client.h"
#include "dproc_exports.h"
#include "dproc_internal.h"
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

namespace {

// Runs two dialogs that share g_chosenNo and the stored order of overlay numbers. The first writes
// most choices straight into the sheet's settings, lets the constraint engine refuse them, and
// reads its controls again at OK; Cancel puts back the copy taken at opening. Its file buttons
// open the second dialog, a sortable table whose OK leaves the selected number in g_chosenNo and
// writes the row order to the registry. The first dialog then refills its number combos in that
// order. Each dialog keeps its state in one global, filled at WM_INITDIALOG and cleared at
// WM_DESTROY.
constexpr LONG kNumbers = DEV_OVERLAY_ENTRIES;
constexpr LONG kDensityLow = 20, kDensityHigh = 100;

// The number handed to the file table and, after its OK, the number chosen there.
LONG g_chosenNo = 0;

// The six texts of a number's display record, copied out of the packed record.
enum Field { kName, kPaper, kOrientation, kColor, kResolution, kDate, kFields };
// Number 1 is table[0]. A missing table or a number outside 1 to kNumbers gives an empty text, so
// callers can draw or store the result without a check. The field must be below kFields, because
// it indexes the offset table.
void RecordText(const DevOverlayEntry* table, LONG number, Field f, WCHAR (&out)[48]) {
    std::memset(out, 0, sizeof out);
    if (!table || number < 1 || number > kNumbers) return;
    static const size_t at[kFields] = {offsetof(DevOverlayEntry, szName),        offsetof(DevOverlayEntry, szPaper),
                                       offsetof(DevOverlayEntry, szOrientation), offsetof(DevOverlayEntry, szColor),
                                       offsetof(DevOverlayEntry, szResolution),  offsetof(DevOverlayEntry, szInfo)};
    std::memcpy(out, reinterpret_cast<const BYTE*>(&table[number - 1]) + at[f], sizeof out);
    // A text that fills all 48 characters in the record has no room for an end mark, so the last
    // character is given up for it.
    out[47] = 0;
}

// Falls back to an empty text, so the column and row helpers are not handed a null pointer for a
// missing key.
const WCHAR* DialogText(const char* table, const char* key) {
    const WCHAR* t = DispTableText(FindDispTable(table), key);
    return t ? t : u"";
}

// Slot 0 gets number 1, slot 1 number 2 and so on. The loop runs to kNumbers, which therefore must
// not exceed the 100 slots of the array.
void DefaultOrder(LONG (&order)[100]) {
    for (LONG i = 0; i < kNumbers; ++i) order[i] = i + 1;
}

// Both names are needed to open the user key. The chain stops at the first failure, and then the
// buffers may be unfilled, so they must not be used after false.
bool StoreNamesOf(const void* session, WCHAR (&printer)[MAX_PATH], WCHAR (&driver)[MAX_PATH]) {
    HANDLE h = GetSessionPrinter(session);
    return h && GetPrinterName(h, printer, MAX_PATH) && GetDriverName(h, driver);
}

}  // namespace

// On false the caller's array is untouched, whatever step failed. ReadOrder uses the result to
// decide whether to fill in the default order instead.
bool ReadDevOverlayOrder(const void* session, LONG (&order)[100]) {
    WCHAR printer[MAX_PATH], driver[MAX_PATH];
    if (!StoreNamesOf(session, printer, driver)) return false;
    HKEY key = OpenUserKey(printer, driver, u"DevOvlDevFile", false);
    if (!key) return false;
    BYTE bytes[DEV_OVERLAY_ORDER_BYTES] = {};
    DWORD type = 0, size = sizeof bytes;
    const LONG rc = RegQueryValueExW(key, u"Order", nullptr, &type, bytes, &size);
    RegCloseKey(key);
    // The value must have exactly the expected type and length; a shorter one would leave zeros in
    // the tail of the buffer.
    if (rc != ERROR_SUCCESS || type != REG_BINARY || size != sizeof bytes) return false;
    // A value that does not name every number once is taken as absent: the slots stay in range.
    LONG read[100] = {};
    bool seen[101] = {};
    for (LONG i = 0; i < kNumbers; ++i) {
        std::memcpy(&read[i], bytes + 4 * i, 4);
        // The range test has to come before seen[] is indexed. An order beginning 3, 1, 3 is given
        // up at its third slot. When kNumbers values pass, all in range and none repeated, each
        // number occurs exactly once.
        if (read[i] < 1 || read[i] > kNumbers || seen[read[i]]) return false;
        seen[read[i]] = true;
    }
    std::memcpy(order, read, sizeof read);
    return true;
}

// Stores the slots as they come, four bytes each, without checking them. FileOk calls it only with
// a complete order; anything else would be turned down by the next read.
bool WriteDevOverlayOrder(const void* session, const LONG (&order)[100]) {
    WCHAR printer[MAX_PATH], driver[MAX_PATH];
    if (!StoreNamesOf(session, printer, driver)) return false;
    HKEY key = OpenUserKey(printer, driver, u"DevOvlDevFile", true);
    if (!key) return false;
    BYTE bytes[DEV_OVERLAY_ORDER_BYTES] = {};
    for (LONG i = 0; i < kNumbers; ++i) std::memcpy(bytes + 4 * i, &order[i], 4);
    const LONG rc = RegSetValueExW(key, u"Order", 0, REG_BINARY, bytes, sizeof bytes);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

namespace {

// Gives the stored order or 1 to kNumbers, so each number is present once either way. FillFileRows
// relies on that when it uses the numbers as indexes.
void ReadOrder(const void* session, LONG (&order)[100]) {
    if (!ReadDevOverlayOrder(session, order)) DefaultOrder(order);
}

// The owner-drawn rows of both tables: texts clipped to their cells, 1 pixel (first column) or 3
// pixels in from the cell's left edge and 2 below the row's top.
void DrawRowTexts(const DRAWITEMSTRUCT* item, int columns) {
    HWND list = item->hwndItem;
    // The old background mode is put back at the end, because the device context belongs to the
    // control that asked for the drawing.
    const int mode = SetBkMode(item->hDC, TRANSPARENT);
    int left = item->rcItem.left;
    for (int c = 0; c < columns; ++c) {
        const int width = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
        WCHAR text[128] = {};
        LVITEMW li{};
        li.iSubItem = c;
        li.pszText = text;
        li.cchTextMax = 128;
        SendMessageW(list, LVM_GETITEMTEXTW, item->itemID, reinterpret_cast<LPARAM>(&li));
        // With columns 35 and 100 wide, the second cell starts at 35: its text begins at 38 and is
        // cut with an ellipsis at 135.
        RECT cell = {left + (c == 0 ? 1 : 3), item->rcItem.top + 2, left + width, item->rcItem.bottom};
        DrawTextW(item->hDC, text, -1, &cell, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        left += width;
    }
    SetBkMode(item->hDC, mode);
}

// Returns the new column's index, or -1 when the list refuses it. The cast only satisfies the
// structure's non-const pointer; inserting does not write to the title.
int InsertColumn(HWND list, int at, const WCHAR* title, int width, int format) {
    LVCOLUMNW col{};
    col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    col.fmt = format;
    col.cx = width;
    col.pszText = const_cast<WCHAR*>(title);
    col.iSubItem = at;
    return static_cast<int>(SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&col)));
}

// Works only on a row that already exists, since it sets text and inserts nothing. The message
// takes the row from wParam, so the item structure carries just the column and the text.
void SetCell(HWND list, int row, int column, const WCHAR* text) {
    LVITEMW li{};
    li.iSubItem = column;
    li.pszText = const_cast<WCHAR*>(text);
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&li));
}

// The param is kept as the row's lParam. In the file table it is what the list hands to
// CompareDevOverlayRows, so it has to be the row index there.
int InsertRow(HWND list, int row, const WCHAR* text, LPARAM param) {
    LVITEMW li{};
    li.mask = LVIF_TEXT | LVIF_PARAM;
    li.iItem = row;
    li.pszText = const_cast<WCHAR*>(text);
    li.lParam = param;
    return static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&li)));
}

}  // namespace

// ==== The device overlay dialog (3108) =======================================================

namespace {

constexpr WORD kDialog = 3108;
const HelpPair kInfoHelp[] = {
    {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVERLAY_INFO_LIST, 13310}, {IDC_PROTECT_OVERLAY_POPUPS_CONTROL_3110, 13310}, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_GET_DEV_INFO, 13320}, {IDC_PROTECT_OVERLAY_POPUPS_FRONT, 13330}, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_PRINT, 13330}, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME, 13340}, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME_LIST, 13340},
    {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_DEV, 13350}, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_COLOR, 13360}, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_COLOR_LIST, 13360}, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY, 13370}, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_EDIT, 13370}, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_SPIN, 13370}, {IDC_PROTECT_OVERLAY_POPUPS_N20_100, 13370},
    {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_PLACEMENT, 13380}, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_PLACEMENT_LIST, 13380}, {IDC_PROTECT_OVERLAY_POPUPS_BACK, 13400}, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_PRINT, 13400}, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME, 13410}, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST, 13410}, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_DEV, 13420},
    {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR, 13430}, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR_LIST, 13430}, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY, 13440}, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_EDIT, 13440}, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_SPIN, 13440}, {IDC_PROTECT_OVERLAY_POPUPS_N20_100_3135, 13440}, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_PLACEMENT, 13450},
    {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_PLACEMENT_LIST, 13450}, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SAME_SURFACE, 13460}, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_PAGES, 13470}, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_PAGES_LIST, 13470}, {IDC_PROTECT_OVERLAY_POPUPS_DEFAULT, 9510},  {0, 0}};

// The session doubles as the open flag: while it is null, DevOverlayInfoDlgProc ignores
// WM_COMMAND.
struct InfoState {
    const void* session = nullptr;
    HWND tip = nullptr;
};
InfoState g_info;             // one device overlay dialog at a time
// The details list's own window procedure while DevOvlInfoListProc stands in for it; null
// otherwise.
WNDPROC g_infoListProc = nullptr;

// Null when the session has no settings. The result points into the live settings, so a write
// through it takes effect at once and only the saved copy can undo it.
OemDevOverlayInfo* Info(const void* session) {
    OEMDEV* o = GetDocSettings(session);
    return o ? &o->DevOvlInfo : nullptr;
}

// Copies number, colour, density and placement together. The back's print switch lies outside this
// structure and keeps its value.
void CopyFrontToBack(OemDevOverlayInfo* i) { i->DevOvlBack = i->DevOvlSurface; }

// The byte a check box or combo box of the dialog edits.
BYTE* FieldOf(OemDevOverlayInfo* i, int id) {
    switch (id) {
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_PRINT: return &i->bDevOvlSurfacePrint;
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME_LIST: return &i->DevOvlSurface.nDevOvlNo;
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_COLOR_LIST: return &i->DevOvlSurface.nDevOvlColor;
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_PLACEMENT_LIST: return &i->DevOvlSurface.nDevOvlPlacement;
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_PRINT: return &i->bDevOvlBackPrint;
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST: return &i->DevOvlBack.nDevOvlNo;
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR_LIST: return &i->DevOvlBack.nDevOvlColor;
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_PLACEMENT_LIST: return &i->DevOvlBack.nDevOvlPlacement;
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SAME_SURFACE: return &i->bDevOvlSameSurface;
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_PAGES_LIST: return &i->nDevOvlPages;
    }
    // Reached for ids that edit no byte here, the two density edits among them. InfoChange and
    // InfoShow use the result unchecked, so they must pass only ids from the cases above.
    return nullptr;
}

// The two number combos are left out, since FillDevOverlayNoCombo fills them in the user's order.
// Code that asks whether an id is a combo has to name those two as well, as the dialog procedure
// does.
const char* ListOfCombo(int id) {
    switch (id) {
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_COLOR_LIST: return "DevOvlSurfaceSelColor";
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_PLACEMENT_LIST: return "DevOvlSurfaceSelPlacement";
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR_LIST: return "DevOvlBackSelColor";
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_PLACEMENT_LIST: return "DevOvlBackSelPlacement";
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_PAGES_LIST: return "DevOvlPages";
    }
    return nullptr;
}

bool IsCheck(int id) { return id == IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_PRINT || id == IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_PRINT || id == IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SAME_SURFACE; }

// The option item of an overlay number in the front (occurrence 1) or back (2) number list.
const OptionItem* NumberItem(LONG number, bool back) {
    // The list reports its own record size, which is used as the step. A record smaller than
    // OptionItem cannot be read as one, so such a list counts as absent.
    DWORD size = 0, capacity = 0;
    const BYTE* list = FindBuiltInList("DevOvlSurfaceSelName", back ? 2 : 1, &size, &capacity);
    if (!list || size < sizeof(OptionItem)) return nullptr;
    for (DWORD i = 0; i < capacity; ++i) {
        const auto* r = reinterpret_cast<const OptionItem*>(list + static_cast<size_t>(i) * size);
        // An empty name ends the list before its capacity is reached.
        if (!r->szName[0]) break;
        if (r->nValue == number) return r;
    }
    return nullptr;
}

}  // namespace

// Rebuilds the combo in the user's order, leaving out numbers that have no option item. A position
// is therefore not a number: with order 5, 2, 9 and no item for 2, number 9 stands at position 1.
// The reset drops the selection, so callers must select again afterwards.
void FillDevOverlayNoCombo(HWND dlg, const void* session, bool back) {
    HWND c = GetDlgItem(dlg, back ? 3128 : 3116);
    if (!c) return;
    SendMessageW(c, WM_SETREDRAW, FALSE, 0);
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    LONG order[100];
    ReadOrder(session, order);
    for (LONG n : order) {
        const OptionItem* r = NumberItem(n, back);
        if (!r) continue;
        const LRESULT at = SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r->szText));
        // The item data is a pointer to the option record, which DrawNumberItem reads back.
        // Negative results are the combo's error codes, and no data is attached for them.
        if (at >= 0) SendMessageW(c, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(r));
    }
    SendMessageW(c, WM_SETREDRAW, TRUE, 0);
}

// The list is turned on its side: rows are fields and columns are sides. The colour of the back
// overlay, field 3 on side 1, goes to row 3, column 2. The rows must already exist.
void ShowDevOverlayDetails(HWND dlg, const void* session) {
    const OemDevOverlayInfo* i = Info(session);
    HWND list = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CONTROL_3110);
    const DevOverlayEntry* table = SheetDevOverlayTable(session);
    if (!i || !list) return;
    const LONG numbers[2] = {i->DevOvlSurface.nDevOvlNo, i->DevOvlBack.nDevOvlNo};
    for (int side = 0; side < 2; ++side) {
        // A side whose number is out of range is passed over and its cells keep their text. A
        // missing table is different: RecordText then returns empty texts and the cells are
        // blanked.
        if (numbers[side] < 1 || numbers[side] > kNumbers) continue;
        for (int f = 0; f < kFields; ++f) {
            WCHAR text[48];
            RecordText(table, numbers[side], static_cast<Field>(f), text);
            SetCell(list, f, side + 1, text);
        }
    }
}

namespace {

// The control enabled while the condition holds, the constraint engine leaves it free and it shows;
// its labels follow it.
bool Follow(HWND dlg, int id, bool on, std::initializer_list<int> labels, int restrictedAs = 0) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) return false;
    bool enabled = false;
    // Reads the control's own style bit rather than asking whether it is visible on screen. That
    // answer would be no while the dialog itself is still hidden, and InfoStart calls this during
    // WM_INITDIALOG.
    if (GetWindowLongPtrW(c, GWL_STYLE) & WS_VISIBLE)
        enabled = EnableByConstraint(dlg, kDialog, restrictedAs ? restrictedAs : id, ConstraintFeatureTable, on) != 0;
    EnableWindow(c, enabled);
    // Labels get the final result, so they also go grey when the constraint engine, not the
    // condition, disabled the control.
    for (int label : labels) EnableIfVisible(dlg, label, enabled);
    return enabled;
}

}  // namespace

// Takes the print and same-as-front switches from the check boxes but the placements from the
// settings. A changed placement must therefore be stored before this is called.
void UpdateDevOverlayControls(HWND dlg, const void* session) {
    const OemDevOverlayInfo* i = Info(session);
    if (!i) return;
    const bool front = IsChecked(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_PRINT) != 0, back = IsChecked(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_PRINT) != 0;
    // The back's own controls are usable only while the back prints and does not repeat the front.
    // The same-surface box needs just the first condition, or it could not be unticked again.
    const bool back2 = back && !IsChecked(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SAME_SURFACE);
    Follow(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME_LIST, front, {3115});
    Follow(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_DEV, front, {});
    Follow(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_COLOR_LIST, front, {3118});
    Follow(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_PLACEMENT_LIST, front, {3124});
    // Comes down to the front printing with a placement other than 2. With placement 2 the density
    // edit, its spin and both labels go grey; the back follows the same rule below.
    const bool frontDensity = !(front && i->DevOvlSurface.nDevOvlPlacement == 2) && front;
    Follow(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_EDIT, frontDensity, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_SPIN, IDC_PROTECT_OVERLAY_POPUPS_N20_100});
    Follow(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SAME_SURFACE, back, {});
    Follow(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST, back2, {3127});
    Follow(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_DEV, back2, {});
    Follow(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR_LIST, back2, {3130});
    Follow(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_PLACEMENT_LIST, back2, {3136});
    const bool backDensity = !(back2 && i->DevOvlBack.nDevOvlPlacement == 2) && back2;
    Follow(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_EDIT, backDensity, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_SPIN, IDC_PROTECT_OVERLAY_POPUPS_N20_100_3135});
    Follow(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_PAGES_LIST, front || back, {3139});
    // Comes after the Follow calls, which could otherwise enable the controls again.
    if (!HasChangePermission(session)) {
        Disable(dlg, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVERLAY_INFO_LIST, IDC_PROTECT_OVERLAY_POPUPS_CONTROL_3110, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_GET_DEV_INFO, IDC_PROTECT_OVERLAY_POPUPS_DEFAULT});
        // Walks the ids as numbers, so every control from the first to the last must stay inside
        // this range when ids are changed.
        for (int id = IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_PRINT; id <= IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_PAGES_LIST; ++id) Disable(dlg, {id});
    }
    // Also has to be last: for a mono driver the colour choices stay off whatever the print
    // switches say.
    if (IsMonoDriver(GetSessionPrinter(session), nullptr)) Disable(dlg, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_COLOR, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_COLOR_LIST, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR_LIST});
}

namespace {

// Sets spin and edit together, so the next spin step starts from the number shown.
void ShowDensity(HWND dlg, int edit, int spin, LONG value) {
    if (HWND s = GetDlgItem(dlg, spin)) SendMessageW(s, UDM_SETPOS32, 0, value);
    SetNumber(dlg, edit, value);
}

// Densities, check boxes and selections from the settings (steps 6 of opening).
void InfoShow(HWND dlg, const void* session) {
    const OemDevOverlayInfo* i = Info(session);
    if (!i) return;
    // The combos must be filled before this runs, because the selections at the end look for
    // existing items. InfoStart keeps to that order.
    ShowDevOverlayDetails(dlg, session);
    ShowDensity(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_EDIT, 3122, i->DevOvlSurface.nDevOvlDensity);
    ShowDensity(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_EDIT, 3134, i->DevOvlBack.nDevOvlDensity);
    SetCheck(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_PRINT, i->bDevOvlSurfacePrint != 0);
    SetCheck(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_PRINT, i->bDevOvlBackPrint != 0);
    SetCheck(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SAME_SURFACE, i->bDevOvlSameSurface != 0);
    // The cast drops const only to share FieldOf; the bytes are just read. Each id listed here has
    // a case there, so the pointer is not null.
    for (int id : {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME_LIST, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_COLOR_LIST, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_PLACEMENT_LIST, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR_LIST, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_PLACEMENT_LIST, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_PAGES_LIST}) Select(dlg, id, *FieldOf(const_cast<OemDevOverlayInfo*>(i), id));
}

void BuildDetailsList(HWND dlg) {
    HWND list = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CONTROL_3110);
    if (!list) return;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    if (HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0)))
        SetWindowLongPtrW(header, GWL_STYLE, GetWindowLongPtrW(header, GWL_STYLE) & ~static_cast<LONG_PTR>(HDS_BUTTONS));
    RECT r{};
    GetClientRect(list, &r);
    // Three equal columns with 3 pixels held back: a client width of 303 gives 100 each. Any
    // remainder of the division stays to the right of the last column.
    const int width = (r.right - r.left - 3) / 3;
    InsertColumn(list, 0, u"", width, LVCFMT_CENTER);
    InsertColumn(list, 1, DialogText("Dlg_DevOverlayInfo", "DevOvlSurface"), width, LVCFMT_CENTER);
    InsertColumn(list, 2, DialogText("Dlg_DevOverlayInfo", "DevOvlBack"), width, LVCFMT_CENTER);
    const char* rows[kFields] = {"DevOvlName", "DevOvlPaper", "DevOvlOrientation", "DevOvlColor", "DevOvlResolution", "DevOvlDate"};
    // The row labels stand in the order of the Field values, so the row index is also the field
    // index. ShowDevOverlayDetails depends on this.
    for (int f = 0; f < kFields; ++f) InsertRow(list, f, DialogText("Dlg_DevOverlayInfo", rows[f]), f);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
}

// The details list's background: the title column in the button face, each side's column in the
// window colour while that side prints.
}  // namespace

// Handles only the erasing and passes the rest to the list's own procedure. The print state comes
// from the parent's check boxes, so a tick counts before the settings are asked.
LRESULT CALLBACK DevOvlInfoListProc(HWND list, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_ERASEBKGND && wp) {
        HDC dc = reinterpret_cast<HDC>(wp);
        HWND dlg = GetParent(list);
        RECT client{};
        GetClientRect(list, &client);
        int top = client.top;
        if (HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0))) {
            RECT hr{};
            GetWindowRect(header, &hr);
            // The header covers the top of the client area, so the fill starts below it.
            top += hr.bottom - hr.top;
        }
        const bool on[3] = {false, IsChecked(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_PRINT) != 0, IsChecked(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_PRINT) != 0};
        int left = client.left;
        for (int c = 0; c < 3; ++c) {
            const int width = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
            // The last column is stretched to the client edge, which also covers the strip left
            // over from the width division.
            RECT cell = {left, top, c == 2 ? client.right : left + width, client.bottom};
            FillRect(dc, &cell, GetSysColorBrush(on[c] ? COLOR_WINDOW : COLOR_BTNFACE));
            left += width;
        }
        // Tells Windows the background is done; passing the message on would paint over the column
        // colours.
        return TRUE;
    }
    // The default procedure covers the time when no original procedure is held, as before
    // InfoStart has kept it.
    return g_infoListProc ? CallWindowProcW(g_infoListProc, list, message, wp, lp) : DefWindowProcW(list, message, wp, lp);
}

namespace {

// Draws a number by the name in the device's table and falls back to the option's own text when
// that name is empty. Names are looked up at drawing time, so new device data needs a repaint and
// no refill.
void DrawNumberItem(const void* session, const DRAWITEMSTRUCT* item) {
    DrawItemBackground(item);
    const OptionItem* r = item->itemID != static_cast<UINT>(-1) && item->itemData &&
                                  item->itemData != static_cast<ULONG_PTR>(CB_ERR)
                              ? reinterpret_cast<const OptionItem*>(item->itemData)
                              : nullptr;
    if (r) {
        WCHAR name[48];
        RecordText(SheetDevOverlayTable(session), r->nValue, kName, name);
        // No icon is passed when nValueHigh is zero. Otherwise it is the record's wMarker, with
        // 32515 standing in for a zero marker.
        DrawIconTextItem(item, r->nValueHigh ? (r->wMarker ? r->wMarker : WORD(32515)) : WORD(0), name[0] ? name : r->szText);
    }
    if (!r || item->itemAction == ODA_FOCUS || ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem))
        DrawItemFocus(item);
}

void InfoDraw(HWND dlg, const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    switch (item->CtlID) {
        case IDC_PROTECT_OVERLAY_POPUPS_CONTROL_3110:
            // The id is -1 when the list has focus but no item to draw; there is no row to read
            // texts from, so only the focus is handled.
            if (item->itemID == static_cast<UINT>(-1)) {
                DrawItemFocus(item);
                return;
            }
            SetTextColor(item->hDC, GetSysColor(COLOR_WINDOWTEXT));
            DrawRowTexts(item, 3);
            return;
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME_LIST:
        case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST: DrawNumberItem(g_info.session, item); return;
        case IDC_PROTECT_OVERLAY_POPUPS_PICTURE_3259:
        case IDC_PROTECT_OVERLAY_POPUPS_PICTURE_3260: ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots()); return;
        default: DrawOption(item); return;
    }
}

// The dialog's parent is the page and the page's parent is the sheet. PSM_CHANGED goes to the
// sheet and names the page, which enables the Apply button.
void MarkSheetChanged(HWND dlg) {
    HWND page = GetParent(dlg);
    if (HWND sheet = page ? GetParent(page) : nullptr) SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

// Puts a stored value back on screen, whichever kind of control holds it. InfoChange needs this
// after a refusal, when the control already shows the rejected choice.
void ShowControl(HWND dlg, int id, BYTE value) {
    if (IsCheck(id)) SetCheck(dlg, id, value != 0);
    else Select(dlg, id, value);
}

// A check box clicked or a combo choice confirmed.
void InfoChange(HWND dlg, const void* session, int id) {
    OemDevOverlayInfo* i = Info(session);
    if (!i) return;
    BYTE* field = FieldOf(i, id);
    // Kept for two uses: to undo a refused change and to tell further down whether anything
    // changed at all.
    const BYTE kept = *field;
    if (IsCheck(id)) {
        *field = IsChecked(dlg, id) ? 1 : 0;
    } else {
        const OptionItem* r = Selected(dlg, id);
        // With nothing selected the function leaves before the setting, hints or enabling are
        // touched.
        if (!r) return;
        *field = static_cast<BYTE>(r->nValue & 0xFF);
    }
    // The new value is stored before the constraint check and taken back if refused. The control
    // then has to be reset too, or screen and settings would differ.
    if (Refused(Constraints(dlg, g_info.tip, static_cast<WORD>(id)))) {
        *field = kept;
        ShowControl(dlg, id, kept);
    }
    ShowHintText(dlg, session, kDialog, FALSE);
    HWND page = GetParent(dlg);
    // Read after the store, so when the same-surface box itself was clicked this is already its
    // new state.
    const bool same = i->bDevOvlSameSurface != 0;
    // A refused change or a choice of the value already set ends here: nothing is copied and the
    // sheet is not marked as changed.
    if (*field != kept) switch (id) {
            case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_PRINT:
            case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_PRINT: MarkSheetChanged(dlg); break;
            case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SAME_SURFACE:
                // Only ticking the box copies. Unticking leaves the back with the values it last
                // received, as a starting point for its own settings.
                if (same) {
                    CopyFrontToBack(i);
                    ShowDevOverlayDetails(dlg, session);
                    Select(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST, i->DevOvlBack.nDevOvlNo);
                    Select(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR_LIST, i->DevOvlBack.nDevOvlColor);
                    ShowDensity(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_EDIT, 3134, i->DevOvlBack.nDevOvlDensity);
                    Select(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_PLACEMENT_LIST, i->DevOvlBack.nDevOvlPlacement);
                    // Runs after the copy, because the back's new values have not been through the
                    // constraints yet.
                    Constraints(dlg, g_info.tip, 3138);
                }
                MarkSheetChanged(dlg);
                break;
            case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME_LIST:
                // The whole front is copied, but only the back's number is selected again here;
                // the other front combos do likewise for their own field.
                if (same) CopyFrontToBack(i), Select(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST, i->DevOvlBack.nDevOvlNo);
                MarkEasySetChanged(page, session);
                ShowDevOverlayDetails(dlg, session);
                break;
            case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_COLOR_LIST:
                if (same) CopyFrontToBack(i), Select(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR_LIST, i->DevOvlBack.nDevOvlColor);
                MarkEasySetChanged(page, session);
                break;
            case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_PLACEMENT_LIST:
                if (same) {
                    CopyFrontToBack(i);
                    Select(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_PLACEMENT_LIST, i->DevOvlBack.nDevOvlPlacement);
                    Constraints(dlg, g_info.tip, 3125);
                }
                MarkEasySetChanged(page, session);
                break;
            case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST:
                MarkEasySetChanged(page, session);
                ShowDevOverlayDetails(dlg, session);
                break;
            default: MarkEasySetChanged(page, session); break;
        }
    // Also runs after a refusal, since the constraint call may have changed which controls are
    // free.
    UpdateDevOverlayControls(dlg, session);
}

// Stores the front density as it is typed, ignoring numbers that are not yet in range: typing 100
// passes through 1 and 10 and stores only at the last digit. The back edit's own number is taken
// later by TakeDensity at OK.
void DensityEdited(HWND dlg, const void* session, int id) {
    OemDevOverlayInfo* i = Info(session);
    LONG value = 0;
    const bool number = ReadDigits(dlg, id, &value);
    if (i && id == IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_EDIT && number && value >= kDensityLow && value <= kDensityHigh) {
        i->DevOvlSurface.nDevOvlDensity = static_cast<BYTE>(value);
        if (i->bDevOvlSameSurface) {
            CopyFrontToBack(i);
            // This fills only the back edit, and a change there does not enter the storing branch,
            // so the copy cannot set itself off again.
            ShowDensity(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_EDIT, 3134, i->DevOvlBack.nDevOvlDensity);
        }
    }
    UpdateDevOverlayControls(dlg, session);
}

void DensityLeft(HWND dlg, const void* session, int id) {
    // A result of 100 sends the focus back to the edit. No tooltip window is passed, unlike in the
    // other constraint calls of this dialog.
    if (Constraints(dlg, nullptr, static_cast<WORD>(id)) == 100) FocusDlgItem(dlg, id);
    else ShowHintText(dlg, session, kDialog, FALSE);
}

// The density of one side at OK: stored when 20 to 100; otherwise refused while that side prints and
// clamped silently while it does not.
bool TakeDensity(HWND dlg, int id, bool printing, BYTE* density) {
    LONG value = -1;
    // An unreadable edit becomes -1, which lies below the range and so takes the same path as a
    // number that is out of range.
    if (!ReadNumber(dlg, id, &value)) value = -1;
    if (value >= kDensityLow && value <= kDensityHigh) {
        *density = static_cast<BYTE>(value);
        return true;
    }
    // A typed 15 is refused while the side prints. While it does not, the typed number is dropped
    // and the stored one is clamped: a stored 15 becomes 20, 150 becomes 100 and 60 stays.
    if (printing) {
        WCHAR own[4] = {};
        GetMessageStr(96, own, 4);
        // The message is shown only when text 96 exists. The focus moves and OK is refused in both
        // cases.
        if (own[0]) MsgBoxById(dlg, 1, 2, 96, MB_OK | MB_ICONWARNING, kDensityLow, kDensityHigh);
        FocusDlgItem(dlg, id);
        return false;
    }
    *density = static_cast<BYTE>(*density < kDensityLow ? kDensityLow : *density > kDensityHigh ? kDensityHigh : *density);
    return true;
}

// With no selection it moves the focus to that combo and leaves the field alone, so the user lands
// on the first choice still to be made.
bool TakeSelection(HWND dlg, int id, BYTE* field) {
    const OptionItem* r = Selected(dlg, id);
    if (!r) return FocusDlgItem(dlg, id), false;
    *field = static_cast<BYTE>(r->nValue & 0xFF);
    return true;
}

// Reads the controls into the settings and returns false to keep the dialog open. Fields taken
// before a failing one stay stored, which is harmless to Cancel because it restores the copy from
// opening. Without settings there is nothing to store and the dialog may close.
bool InfoOk(HWND dlg, const void* session) {
    OemDevOverlayInfo* i = Info(session);
    if (!i) return true;
    if (i->bDevOvlSameSurface) CopyFrontToBack(i);
    const bool front = IsChecked(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_PRINT) != 0, back = IsChecked(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_PRINT) != 0;
    // At least one side has to print; this is tested before any control is read into the settings.
    if (!front && !back) {
        MsgBoxById(dlg, 7, 296, 0, MB_OK | MB_ICONWARNING, 0, 0);
        return false;
    }
    i->bDevOvlSurfacePrint = front ? 1 : 0;
    if (!TakeSelection(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME_LIST, &i->DevOvlSurface.nDevOvlNo) || !TakeSelection(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_COLOR_LIST, &i->DevOvlSurface.nDevOvlColor) ||
        !TakeDensity(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_EDIT, front, &i->DevOvlSurface.nDevOvlDensity) ||
        !TakeSelection(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_PLACEMENT_LIST, &i->DevOvlSurface.nDevOvlPlacement))
        return false;
    // The back is read even when it does not print. Its density check then clamps instead of
    // refusing, so a greyed edit cannot block OK.
    i->bDevOvlBackPrint = back ? 1 : 0;
    if (!TakeSelection(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST, &i->DevOvlBack.nDevOvlNo) || !TakeSelection(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR_LIST, &i->DevOvlBack.nDevOvlColor) ||
        !TakeDensity(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_EDIT, back, &i->DevOvlBack.nDevOvlDensity) ||
        !TakeSelection(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_PLACEMENT_LIST, &i->DevOvlBack.nDevOvlPlacement))
        return false;
    i->bDevOvlSameSurface = IsChecked(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SAME_SURFACE) ? 1 : 0;
    return TakeSelection(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_PAGES_LIST, &i->nDevOvlPages);
}

void InfoDefault(HWND dlg, const void* session) {
    OEMDEV* o = GetDocSettings(session);
    const OEMDEV* d = GetDefaultSettings(ProcModel(), session);
    if (o && d) {
        // Replaces the whole overlay block, print switches and pages included. If either settings
        // pointer is missing, the current values are just shown again.
        o->DevOvlInfo = d->DevOvlInfo;
        if (o->DevOvlInfo.bDevOvlSameSurface) CopyFrontToBack(&o->DevOvlInfo);
    }
    InfoShow(dlg, session);
    // Unlike InfoChange, which checks one control, this runs the constraints for the dialog as a
    // whole, because many values changed at once.
    DoConstraintsCore(FALSE, dlg, g_info.tip, 0, -1, nullptr, 0);
    ShowHintText(dlg, session, kDialog, FALSE);
    UpdateDevOverlayControls(dlg, session);
}

// False as well when the session has no such area, which makes ChooseFromFiles ask for the data.
bool OverlaysFetched(const void* session) {
    const DevcomArea* a = DevcomAreaOf(GetSessionWorkArea(session));
    return a && a->bOverlayValid;
}

void GetDeviceInformation(HWND dlg, const void* session) {
    UpdateDeviceAddress(dlg, session);
    // Details and combo names are refreshed only after a successful fetch; the old texts stay on
    // screen otherwise. The combos need no refill because their names are looked up while drawing.
    if (RefreshDevOverlayInfo(dlg, session, 1)) {
        ShowDevOverlayDetails(dlg, session);
        for (int id : {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME_LIST, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST})
            if (HWND c = GetDlgItem(dlg, id)) InvalidateRect(c, nullptr, TRUE);
    }
    UpdateDevOverlayControls(dlg, session);
}

// Passes the side's current number in through g_chosenNo and reads the answer from the same
// variable. The session goes along as the dialog parameter, and Cancel leaves the settings as they
// were.
void ChooseFromFiles(HWND dlg, const void* session, bool back) {
    OemDevOverlayInfo* i = Info(session);
    if (!i) return;
    g_chosenNo = back ? i->DevOvlBack.nDevOvlNo : i->DevOvlSurface.nDevOvlNo;
    if (!OverlaysFetched(session)) {
        // The wait cursor lives only in this block, so it is gone before the table opens.
        WaitCursor wait;
        RefreshDevOverlayInfo(dlg, session, 0);
    }
    if (MyDialogBox(ProcDialogResourceModule(), dlg, 3141, DevOverlayFileDlgProc, reinterpret_cast<LPARAM>(session)) ==
        IDOK) {
        // A number outside 1 to kNumbers becomes 1, so the byte stored is always a valid overlay
        // number.
        const BYTE chosen = static_cast<BYTE>(g_chosenNo >= 1 && g_chosenNo <= kNumbers ? g_chosenNo : 1);
        if (back) i->DevOvlBack.nDevOvlNo = chosen;
        else i->DevOvlSurface.nDevOvlNo = chosen;
        if (!back && i->bDevOvlSameSurface) CopyFrontToBack(i);
        // OK in the table may have stored a new order, so both combos are rebuilt, not just the
        // one for this side. Rebuilding clears the selections, which is why both are set again.
        FillDevOverlayNoCombo(dlg, session, false);
        FillDevOverlayNoCombo(dlg, session, true);
        Select(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME_LIST, i->DevOvlSurface.nDevOvlNo);
        Select(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST, i->DevOvlBack.nDevOvlNo);
        ShowDevOverlayDetails(dlg, session);
        MarkEasySetChanged(GetParent(dlg), session);
    }
    UpdateDevOverlayControls(dlg, session);
}

void InfoStart(HWND dlg, const void* session) {
    // Comes first, because the drawing and command handlers take the session from here while the
    // steps below send messages to the dialog.
    g_info = {session, nullptr};
    if (HWND list = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CONTROL_3110))
        g_infoListProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DevOvlInfoListProc)));
    // The copy for Cancel is taken before the controls are filled, since filling them can set off
    // handlers that write to the settings.
    TakeSessionCopy(session);
    ApplyTexts(dlg, FindDispTable("Dlg_DevOverlayInfo"));
    StoreStopIconRect(dlg, StopIconSlots());
    CreateStopIconToolTips(dlg);
    g_info.tip = CreateToolTipWnd(dlg);
    for (auto [edit, spin] : {std::pair{IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_EDIT, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_SPIN}, std::pair{IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_EDIT, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_SPIN}}) {
        // Three characters are enough for the upper limit of 100.
        if (HWND e = GetDlgItem(dlg, edit)) SendMessageW(e, EM_SETLIMITTEXT, 3, 0);
        if (HWND s = GetDlgItem(dlg, spin)) {
            if (SendMessageW(s, UDM_GETBASE, 0, 0) != 10) SendMessageW(s, UDM_SETBASE, 10, 0);
            SendMessageW(s, UDM_SETRANGE32, kDensityLow, kDensityHigh);
        }
    }
    BuildDetailsList(dlg);
    FillDevOverlayNoCombo(dlg, session, false);
    for (int id : {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_COLOR_LIST, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_PLACEMENT_LIST}) Fill(dlg, id, ListRows(ListOfCombo(id)));
    FillDevOverlayNoCombo(dlg, session, true);
    for (int id : {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_COLOR_LIST, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_PLACEMENT_LIST, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_PAGES_LIST}) Fill(dlg, id, ListRows(ListOfCombo(id)));
    // Follows the column building and combo filling, as it needs existing rows and items. The
    // constraints and the enabling then work on the values shown.
    InfoShow(dlg, session);
    DoConstraintsCore(FALSE, dlg, g_info.tip, 0, -1, nullptr, 0);
    UpdateDevOverlayControls(dlg, session);
    // With version 0 the button that fetches device information is hidden altogether rather than
    // greyed.
    if (GetDeviceApiVersion(GetDevOption(session)) == 0) ShowDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_GET_DEV_INFO, FALSE);
}

}  // namespace

INT_PTR CALLBACK DevOverlayInfoDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    // The hook is asked first, and a message it answers does not get any further.
    if (OfferPopupToHook(kDialog, dlg, message, wp, lp, &hooked)) return hooked;
    const void* session = g_info.session;
    switch (message) {
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kInfoHelp) ? TRUE : FALSE;
        // Owner-drawn combos ask for their height before WM_INITDIALOG, when no session is held
        // yet, so this case must do without one.
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (!m) return FALSE;
            m->itemHeight = 16;
            return TRUE;
        }
        case WM_DRAWITEM: InfoDraw(dlg, reinterpret_cast<const DRAWITEMSTRUCT*>(lp)); return TRUE;
        case WM_INITDIALOG:
            SetWindowLongPtrW(dlg, DWLP_USER, lp);
            InfoStart(dlg, reinterpret_cast<const void*>(lp));
            return TRUE;
        case WM_COMMAND: {
            // Notifications sent before InfoStart or after WM_DESTROY find no session and are
            // dropped.
            if (!session) return FALSE;
            const int id = LOWORD(wp), code = HIWORD(wp);
            const bool combo = id == IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_NAME_LIST || id == IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_NAME_LIST || ListOfCombo(id) != nullptr;
            // Combos react to CBN_SELENDOK, the confirmed choice, so moving through an open list
            // and cancelling it changes nothing.
            if ((IsCheck(id) && code == BN_CLICKED) || (combo && code == CBN_SELENDOK)) {
                InfoChange(dlg, session, id);
                return TRUE;
            }
            if ((id == IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_EDIT || id == IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_EDIT) && code == EN_CHANGE) {
                DensityEdited(dlg, session, id);
                return TRUE;
            }
            if ((id == IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_EDIT || id == IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_EDIT) && code == EN_KILLFOCUS) {
                DensityLeft(dlg, session, id);
                return TRUE;
            }
            // The buttons below must not react to other notification codes that arrive with the
            // same id.
            if (code != BN_CLICKED) return FALSE;
            switch (id) {
                case IDOK:
                    if (InfoOk(dlg, session)) EndDialog(dlg, IDOK);
                    return TRUE;
                case IDCANCEL:
                    // Needed because changes were written to the live settings while the dialog
                    // was open.
                    RestoreSessionCopy(session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case IDC_PROTECT_OVERLAY_POPUPS_DEFAULT: InfoDefault(dlg, session); return TRUE;
                case 9: ShowDriverHelp(dlg, HELP_CONTEXT, 13300); return TRUE;
                case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_GET_DEV_INFO: GetDeviceInformation(dlg, session); return TRUE;
                case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_DEV: ChooseFromFiles(dlg, session, false); return TRUE;
                case IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_DEV: ChooseFromFiles(dlg, session, true); return TRUE;
            }
            return FALSE;
        }
        case WM_DESTROY:
            // The child list still exists when the parent gets WM_DESTROY. It gets its own
            // procedure back before the pointer is cleared, as DevOvlInfoListProc could not
            // forward its later messages otherwise.
            if (HWND list = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CONTROL_3110); list && g_infoListProc)
                SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_infoListProc));
            g_infoListProc = nullptr;
            if (g_info.tip) DestroyWindow(g_info.tip);
            g_info = {};
            return FALSE;
    }
    return FALSE;
}

// ==== The device overlay file table (3141) ===================================================

namespace {

const HelpPair kFileHelp[] = {{IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_DEV_FILE_LIST, 13490}, {IDC_PROTECT_OVERLAY_POPUPS_CONTROL_3143, 13490}, {0, 0}};

// One table column: text key, starting width, alignment and the record field that fills it.
struct FileColumn {
    const char* key;
    int width;
    int format;
    Field field;  // kFields for the number column
};
const FileColumn kFileColumns[] = {{"DevOvlDevListNO", 35, LVCFMT_CENTER, kFields},
                                   {"DevOvlDevListName", 100, LVCFMT_LEFT, kName},
                                   {"DevOvlDevListPaper", 100, LVCFMT_LEFT, kPaper},
                                   {"DevOvlDevListOrientation", 100, LVCFMT_LEFT, kOrientation},
                                   {"DevOvlDevListColor", 80, LVCFMT_LEFT, kColor},
                                   {"DevOvlDevListResolution", 80, LVCFMT_LEFT, kResolution},
                                   {"DevOvlDevListDate", 100, LVCFMT_LEFT, kDate}};
// Must match the number of entries in kFileColumns, since the loops index that table up to this
// count.
constexpr int kColumns = 7;

// One file table at a time: its sort state, the row each number was loaded in and the list's own
// procedure.
struct FileState {
    const void* session = nullptr;
    HWND dlg = nullptr;
    int sortColumn = 0;
    int sortState = 0;  // 0 unsorted, 1 ascending, 2 descending
    // Indexed by number minus 1: with order 5, 2, ... entry 4 holds row 0 and entry 1 holds row 1.
    // The unsorted state uses it to find the way back to the loaded order.
    std::vector<LONG> rowOfNo;
    HIMAGELIST images = nullptr;
    HWND tip = nullptr;
    WNDPROC listProc = nullptr;
};
FileState g_file;

// Null when no file table is open, so WM_DESTROY has to call it before g_file is cleared.
HWND FileList() { return g_file.dlg ? GetDlgItem(g_file.dlg, 3143) : nullptr; }

// The buffer is cleared first, so a cell that cannot be read comes back empty.
void CellText(HWND list, int row, int column, WCHAR (&text)[128]) {
    std::memset(text, 0, sizeof text);
    LVITEMW li{};
    li.iSubItem = column;
    li.pszText = text;
    li.cchTextMax = 128;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&li));
    text[127] = 0;
}

int CALLBACK CompareDevOverlayRows(LPARAM a, LPARAM b, LPARAM context) {
    HWND list = reinterpret_cast<HWND>(context);
    // Unsorted means the order the rows were loaded in, not ascending numbers. A number that
    // cannot be read right gets kNumbers, one past the last row, and so goes to the end.
    if (g_file.sortState == 0) {
        const LONG na = GetRowOverlayNo(list, static_cast<int>(a)), nb = GetRowOverlayNo(list, static_cast<int>(b));
        const auto load = [](LONG n) { return n >= 1 && n <= kNumbers ? g_file.rowOfNo[static_cast<size_t>(n - 1)] : kNumbers; };
        return load(na) > load(nb) ? 1 : -1;
    }
    WCHAR ta[128], tb[128];
    CellText(list, static_cast<int>(a), g_file.sortColumn, ta);
    CellText(list, static_cast<int>(b), g_file.sortColumn, tb);
    const int result = CompareDevOverlayTexts(ta, tb);
    // Only the chosen column is turned round for descending. Rows with equal texts fall through to
    // the number column and stay ascending in both directions.
    if (result) return g_file.sortState == 2 ? -result : result;
    CellText(list, static_cast<int>(a), 0, ta);
    CellText(list, static_cast<int>(b), 0, tb);
    return CompareDevOverlayTexts(ta, tb);
}

void SetTitleImage(HWND list, int column, int image) {
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    if (!header) return;
    HDITEMW hi{};
    hi.mask = HDI_FORMAT;
    // The present format is fetched first so that setting or clearing the image bits keeps the
    // title's alignment and text flags.
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&hi));
    hi.mask = HDI_FORMAT | HDI_IMAGE;
    if (image < 0) {
        hi.fmt &= ~(HDF_IMAGE | HDF_BITMAP_ON_RIGHT);
        hi.iImage = 0;
    } else {
        hi.fmt |= HDF_IMAGE | HDF_BITMAP_ON_RIGHT;
        hi.iImage = image;
    }
    SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&hi));
}

// Sets each row's lParam to its current position. The comparison takes the lParams as row indexes,
// so this must follow every sort or the next one would read the wrong rows.
void RenumberRows(HWND list) {
    const int n = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        LVITEMW li{};
        li.mask = LVIF_PARAM;
        li.iItem = i;
        li.lParam = i;
        SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&li));
    }
}

void SortByColumn(HWND list, int column) {
    if (column < 0 || column >= kColumns) return;
    // The mark is taken off the old column before sortColumn changes; afterwards that column would
    // no longer be known.
    SetTitleImage(list, g_file.sortColumn, -1);
    if (column == g_file.sortColumn) {
        // Clicks on one column go from ascending (1) to descending (2), then to the loaded order
        // (0) and round again. A different column starts at ascending.
        g_file.sortState = (g_file.sortState + 1) % 3;
    } else {
        g_file.sortColumn = column;
        g_file.sortState = 1;
    }
    if (g_file.sortState) SetTitleImage(list, column, g_file.sortState == 1 ? 0 : 1);
    SendMessageW(list, LVM_SORTITEMS, reinterpret_cast<WPARAM>(list), reinterpret_cast<LPARAM>(CompareDevOverlayRows));
    RenumberRows(list);
    // The selection moves with its row, so the list is scrolled until the selected row is in view
    // again.
    const LRESULT first = SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
    if (first >= 0) SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(first), FALSE);
}

void BuildFileColumns(HWND dlg, HWND list) {
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    for (int c = 0; c < kColumns; ++c)
        InsertColumn(list, c, DialogText("Dlg_DevOvlDevFile", kFileColumns[c].key), kFileColumns[c].width,
                     kFileColumns[c].format);
    if (HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0))) {
        if (g_file.images) ImageList_Destroy(g_file.images);
        g_file.images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 0);
        HMODULE res = ProcImageResourceModule();
        // The order of the two icons matters: SortByColumn uses image 0 for ascending and image 1
        // for descending.
        for (WORD icon : {WORD(IDC_PER_PAGE_COMPACT_PER_PAGE_LIST_NAME_LIST), WORD(IDC_LAYOUT_POPUPS3_MEDIA_COLOR_LIST)})
            if (HICON h = res ? LoadIconW(res, MAKEINTRESOURCEW(icon)) : nullptr) {
                ImageList_AddIcon(g_file.images, h);
                DestroyIcon(h);
            }
        SendMessageW(header, HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(g_file.images));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
}

// Fills one row per number, notes where each was loaded and selects the row of g_chosenNo. Each
// entry of the order must lie in 1 to kNumbers, because it indexes rowOfNo, which FileStart has to
// size beforehand.
void FillFileRows(HWND list, const LONG (&order)[100]) {
    const DevOverlayEntry* table = SheetDevOverlayTable(g_file.session);
    int chosenRow = -1;
    for (int row = 0; row < kNumbers; ++row) {
        const LONG n = order[row];
        WCHAR number[16] = {};
        // Padding to four places lets the plain text comparison sort by value: "   9" comes before
        // "  10" because a space is less than the digit 1.
        wsprintfW(number, u"%4d", static_cast<int>(n));
        InsertRow(list, row, number, row);
        // Starts at 1, since column 0 holds the number and its field, kFields, is no valid field
        // for RecordText.
        for (int c = 1; c < kColumns; ++c) {
            WCHAR text[48];
            RecordText(table, n, kFileColumns[c].field, text);
            SetCell(list, row, c, text);
        }
        g_file.rowOfNo[static_cast<size_t>(n - 1)] = row;
        if (n == g_chosenNo) chosenRow = row;
    }
    if (chosenRow >= 0) {
        LVITEMW li{};
        li.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        li.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(chosenRow), reinterpret_cast<LPARAM>(&li));
        SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(chosenRow), FALSE);
    }
    // For the last column this setting widens it to fill the rest of the list.
    SendMessageW(list, LVM_SETCOLUMNWIDTH, kColumns - 1, LVSCW_AUTOSIZE_USEHEADER);
}

void FileStart(HWND dlg, const void* session) {
    // Clears what an earlier table left behind. The vector is sized just below, before
    // FillFileRows writes into it.
    g_file = {};
    g_file.session = session;
    g_file.dlg = dlg;
    g_file.rowOfNo.assign(kNumbers, 0);
    ApplyTexts(dlg, FindDispTable("Dlg_DevOvlDevFile"));
    CreateStopIconToolTips(dlg);
    g_file.tip = CreateToolTipWnd(dlg);
    HWND list = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CONTROL_3143);
    if (list) {
        g_file.listProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DevOvlFileListProc)));
        BuildFileColumns(dlg, list);
        LONG order[100];
        ReadOrder(session, order);
        FillFileRows(list, order);
    }
    DoConstraintsCore(FALSE, dlg, g_file.tip, 0, -1, nullptr, 0);
    // Without change permission the table can be seen but neither sorted nor selected in.
    if (!HasChangePermission(session)) Disable(dlg, {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_DEV_FILE_LIST, IDC_PROTECT_OVERLAY_POPUPS_CONTROL_3143});
}

// Reads the rows from top to bottom as the new order, so a sort the user left in place is what
// gets stored. It does not refuse OK: an incomplete reading just leaves the stored order as it
// was.
bool FileOk(HWND dlg) {
    HWND list = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CONTROL_3143);
    if (!list) return true;
    LONG order[100];
    DefaultOrder(order);
    const int n = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    bool complete = n == kNumbers;
    bool seen[101] = {};
    for (int row = 0; row < n && row < kNumbers; ++row) {
        const LONG number = GetRowOverlayNo(list, row);
        // The range is tested before seen[] is indexed. One bad or repeated number is enough to
        // keep the order from being written.
        if (number < 1 || number > kNumbers || seen[number]) complete = false;
        else seen[number] = true, order[row] = number;
        // With no row selected, g_chosenNo keeps the number the table was opened with.
        if (SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) & LVIS_SELECTED)
            g_chosenNo = number;
    }
    if (complete) WriteDevOverlayOrder(g_file.session, order);
    return true;
}

void DrawFileRow(const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    HWND list = item->hwndItem;
    const bool focus = (item->itemState & ODS_FOCUS) && GetFocus() == list;
    if (item->itemID == static_cast<UINT>(-1)) {
        DrawItemFocus(item);
        return;
    }
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    RECT client{};
    GetClientRect(list, &client);
    // The fill runs to the client edge and not just to the end of the row's rectangle, with one
    // pixel left free on each side.
    RECT row = {item->rcItem.left + 1, item->rcItem.top, client.right - 1, item->rcItem.bottom};
    COLORREF back = static_cast<COLORREF>(SendMessageW(list, LVM_GETTEXTBKCOLOR, 0, 0));
    // CLR_NONE means the list has no text background of its own and is no colour to paint with, so
    // the window colour is used.
    if (back == CLR_NONE) back = GetSysColor(COLOR_WINDOW);
    if (selected) back = GetSysColor(COLOR_HIGHLIGHT);
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(item->hDC, &row, brush);
    DeleteObject(brush);
    SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawRowTexts(item, kColumns);
    // Drawn last, or the fill and the texts would cover the focus frame.
    if (focus) DrawFocusRect(item->hDC, &row);
}

}  // namespace

// Collects the digits of the first column and skips the padding: "  12" gives 12. An empty cell
// gives 0, which the callers turn away as below 1.
LONG GetRowOverlayNo(HWND list, int row) {
    WCHAR text[128];
    CellText(list, row, 0, text);
    LONG n = 0;
    // The limit stops the number from overflowing: the largest value still extended is 99999999,
    // which gives at most 999999999 and fits a LONG.
    for (const WCHAR* c = text; *c; ++c)
        if (*c >= u'0' && *c <= u'9' && n < 100000000) n = n * 10 + (*c - u'0');
    return n;
}

// Compares character codes without regard to language or case rules. A text that is the beginning
// of another comes first, because its end mark is the lower value: "A4" before "A4R".
int CompareDevOverlayTexts(const WCHAR* a, const WCHAR* b) {
    for (;; ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
        if (!*a) return 0;
    }
}

LRESULT CALLBACK DevOvlFileListProc(HWND list, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_PAINT) {
        // Whole rows are repainted, so a row's fill never stops where the last cell did.
        RECT dirty{}, client{};
        if (GetUpdateRect(list, &dirty, FALSE)) {
            GetClientRect(list, &client);
            dirty.left = client.left;
            dirty.right = client.right;
            // The area is widened before the list's own procedure handles WM_PAINT, so the same
            // paint already covers the full rows. The background is not marked for erasing.
            InvalidateRect(list, &dirty, FALSE);
        }
    }
    return g_file.listProc ? CallWindowProcW(g_file.listProc, list, message, wp, lp) : DefWindowProcW(list, message, wp, lp);
}

INT_PTR CALLBACK DevOverlayFileDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(3141, dlg, message, wp, lp, &hooked)) return hooked;
    switch (message) {
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kFileHelp) ? TRUE : FALSE;
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (!m || m->CtlID != IDC_PROTECT_OVERLAY_POPUPS_CONTROL_3143) return FALSE;
            m->itemHeight = 16;
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item || item->CtlID != IDC_PROTECT_OVERLAY_POPUPS_CONTROL_3143) return FALSE;
            DrawFileRow(item);
            return TRUE;
        }
        case WM_INITDIALOG:
            SetWindowLongPtrW(dlg, DWLP_USER, lp);
            FileStart(dlg, reinterpret_cast<const void*>(lp));
            return TRUE;
        case WM_NOTIFY: {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
            // The check on g_file.dlg makes sure the sort state belongs to this dialog before it
            // is used.
            if (hdr && hdr->idFrom == IDC_PROTECT_OVERLAY_POPUPS_CONTROL_3143 && hdr->code == static_cast<UINT>(LVN_COLUMNCLICK) && g_file.dlg == dlg) {
                SortByColumn(hdr->hwndFrom, reinterpret_cast<const NMLISTVIEW*>(lp)->iSubItem);
                return TRUE;
            }
            return FALSE;
        }
        case WM_COMMAND:
            // The whole wParam is compared, so the id and the BN_CLICKED code must both match.
            switch (wp) {
                case MAKEWPARAM(IDOK, BN_CLICKED):
                    if (FileOk(dlg)) EndDialog(dlg, IDOK);
                    return TRUE;
                // Neither the order nor g_chosenNo is written on this way out.
                case MAKEWPARAM(IDCANCEL, BN_CLICKED): EndDialog(dlg, IDCANCEL); return TRUE;
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, 13480); return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            // The order counts here: the list gets its procedure back, then images and tooltip are
            // destroyed, and the state is cleared last because the steps before read their handles
            // from it.
            if (g_file.dlg == dlg) {
                if (HWND list = FileList(); list && g_file.listProc)
                    SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_file.listProc));
                if (g_file.images) ImageList_Destroy(g_file.images);
                if (g_file.tip) DestroyWindow(g_file.tip);
                g_file = {};
            }
            return FALSE;
    }
    return FALSE;
}
