// The Media Type Setting dialogs (see media_type.h): one procedure over the four variants, the tray
// list with its owner-drawn rows, the combo boxes of the selected tray and the weight-unit tips.
#include "media_type.h"

#include <cstring>
#include <initializer_list>

#include "dd_module.h"
#include "list_columns.h"
#include "device_lists_ui.h"
#include "doc_defaults.h"
#include "devoption.h"
#include "dialog_hook.h"
#include "framework/work_area.h"
#include "media_lists.h"
#include "model_data.h"
#include "owner_draw.h"
#include "page_context.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/kernel.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "ids/media_type_ids.h"

namespace {

// Short names for the control ids, plus the hint numbers given to RunDialogHints: kHint when the
// dialog opens or is activated again, kChangeHint after an edit.
enum {
    kList = IDC_MEDIA_TYPE_INFO_VIEW,
    kSize = IDC_MEDIA_TYPE_SIZE_LIST,
    kOrient = IDC_MEDIA_TYPE_ORIENTATION_LIST,
    kType = IDC_MEDIA_TYPE_PAPER_LIST,
    kWeight = IDC_MEDIA_TYPE_WEIGHT_LIST,
    kColor = IDC_MEDIA_TYPE_COLOR_LIST,
    kHole = IDC_MEDIA_TYPE_HOLE_LIST,
    kUnit = IDC_MEDIA_TYPE_WEIGHT_UNIT_DEV_LIST,
    kUnitText = IDC_MEDIA_TYPE_WEIGHT_UNIT_DEV_TEXT,
    kHint = 155,
    kChangeHint = 156,
    kHelpTopic = 7300
};
// The column kinds in the order of the headings from DdMediaColumns. SetUpColumns uses a kind as
// an index into both the headings and columnOf, so the order here, the heading table and the array
// size of nine have to change together.
enum Column { kColTray, kColProfile, kColSize, kColOrient, kColEntryName, kColType, kColWeight, kColColor, kColHole };

// What sets one template apart from the others. The shared code asks these fields instead of the
// template id; number is one more than the entry's index in kVariants, which
// OpenMediaTypeSettingDlg relies on.
struct MediaVariant {
    WORD templateId;
    LONG number;     // the model's "Dlg_MediaType"
    bool weight;     // 1086 and the weight column
    bool colorHole;  // 1091, 1094 and their columns
    bool unit;       // 3257
    bool trayUnit;   // 3257 edits the selected tray's unit (else the device's)
    bool tips;       // extended UI and the tips of 3257
    WNDPROC subclass;
};

// Declared ahead because the subclass procedures below forward to it and kVariants needs their
// addresses, while its body uses g_media, which is defined after both.
LRESULT ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace

LRESULT CALLBACK MediaListSubclassProc155(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ListProc(w, m, wp, lp); }
LRESULT CALLBACK MediaListSubclassProc165(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ListProc(w, m, wp, lp); }
LRESULT CALLBACK MediaListSubclassProc166(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ListProc(w, m, wp, lp); }
LRESULT CALLBACK MediaListSubclassProc3301(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ListProc(w, m, wp, lp); }

namespace {

// Ordered by number, in step with kProcs in OpenMediaTypeSettingDlg and with the fixed indices in
// the four dialog procedures at the end. A variant moved here alone would run with another
// template's settings.
const MediaVariant kVariants[] = {
    {155, 1, true, true, true, false, true, MediaListSubclassProc155},
    {165, 2, false, true, false, false, false, MediaListSubclassProc165},
    {166, 3, false, false, false, false, false, MediaListSubclassProc166},
    {3301, 4, true, true, true, true, true, MediaListSubclassProc3301},
};

// The open dialog's own state; one device-dependent dialog is open at a time.
struct MediaState {
    // Set at the start of Init and dereferenced without a null test by most helpers, so they may
    // run only after that.
    const MediaVariant* variant;
    // The list's own window procedure, replaced in Init and put back at WM_DESTROY.
    WNDPROC listProc;
    int columnCount;
    int columnOf[9];  // list column of each kind, -1 when not shown
    HIMAGELIST images;
    // The rows as they were when the dialog opened. Edits go straight into the session's
    // DEVOPTION, so Cancel depends on this copy and the three fields after it.
    DevOptionTrayInfo savedRows[DEVOPTION_TRAY_COUNT];
    SHORT savedSizeChosen[DEVOPTION_TRAY_COUNT];
    BYTE savedDeviceUnit;
    bool deviceUnitSaved;
    HWND droppedCombo, tip;
    // The combo index seen by the last timer tick; -1 makes the first tick with a selection count
    // as a change.
    LRESULT lastTipIndex;
};
MediaState g_media{};

const void* PageOf(HWND dialog) { return reinterpret_cast<const void*>(GetWindowLongPtrW(dialog, DWLP_USER)); }
// The rows of the session whose page context hangs on the dialog. The result is tested for null by
// the callers before use.
DEVOPTION* RowsOf(HWND dialog) { return GetDevOption(PageOf(dialog)); }

bool Enabled(LONG feature) { return feature != 0; }
const ModelData* Model() { return DdModel(); }
// This and the next three tests, like FeatureProfile, answer false without a model, so the
// optional controls and columns then stay off.
bool FeatureWeight() { return Model() && Enabled(Model()->MediaWeight); }
bool FeatureColor() { return Model() && Enabled(Model()->MediaColor); }
bool FeatureHole() { return Model() && Enabled(Model()->MediaPrePunched); }
bool FeatureUnit() { return Model() && Enabled(Model()->MediaType_WeightUnit); }
bool FeatureProfile() { return Model() && Enabled(Model()->MediaPaperProfile); }
// True when one device-wide unit applies to the weights of every tray; otherwise each tray's
// byTrayFlag holds its own unit.
bool DeviceUnitShown() { return Model() && Model()->Dlg_DefaultMediaType == 1; }

// The value of the automatic tray, which FillMediaList leaves out of the list. The tray table ends
// at an empty name; when it has no such entry, or there is no model, 7 is used.
LONG AutoTrayCode() {
    const ModelData* m = Model();
    for (const InTrayItem* t = m ? m->pInTray : nullptr; t && t->szName[0]; ++t)
        if (std::strncmp(t->szName, "InTrayAuto", 32) == 0) return t->nValue;
    return 7;
}

// The TrayInfo index of the selected list item, or -1 when nothing is selected or the list is
// missing. The index comes from the item's lParam, where FillMediaList put it, and is
// range-checked because callers index TrayInfo with it directly.
int SelectedRow(HWND dialog) {
    HWND list = GetDlgItem(dialog, kList);
    if (!list) return -1;
    const LRESULT item = SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
    if (item < 0) return -1;
    LVITEMW lv{};
    lv.mask = LVIF_PARAM;
    lv.iItem = static_cast<int>(item);
    if (!SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv))) return -1;
    return lv.lParam >= 0 && lv.lParam < DEVOPTION_TRAY_COUNT ? static_cast<int>(lv.lParam) : -1;
}

// The weight unit the weights of a row are shown in (row -1: the selected row).
int WeightUnitOf(HWND dialog, int row) {
    const DEVOPTION* d = RowsOf(dialog);
    if (!d) return 0;
    if (DeviceUnitShown()) return d->byWeightUnitDev;
    if (row < 0) row = SelectedRow(dialog);
    return row >= 0 ? d->TrayInfo[row].byTrayFlag : 0;
}

// Looks an option up by value in a table that ends at an empty name. A null table and an unlisted
// value both give null, which the list cells show as empty text.
const OptionItem* FindItem(const OptionItem* list, LONG value) {
    for (const OptionItem* o = list; o && o->szName[0]; ++o)
        if (o->nValue == value) return o;
    return nullptr;
}

// The unknown weight has no figure to convert, so WeightText shows its plain text whatever the
// unit. The comparison stops at 32 characters, the length at which names are also cut elsewhere
// here.
bool IsUnknownWeight(const OptionItem* item) {
    return std::strncmp(item->szName, "MediaTypeList_Weight_Unknown", 32) == 0;
}
LPCWSTR WeightText(const OptionItem* item, int unit) {
    return IsUnknownWeight(item) ? item->szText : GetWeightItemText(item, unit);
}

// ---- the list ----

void SetCell(HWND list, int item, int column, LPCWSTR text) {
    // A kind that is not shown has column -1 in columnOf, so callers can pass any kind without
    // testing it first.
    if (column < 0) return;
    LVITEMW lv{};
    lv.iSubItem = column;
    lv.pszText = const_cast<LPWSTR>(text ? text : u"");
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
}

// Inserts the columns that the variant and the model both allow and records where each kind landed
// in columnOf. It must run before FillMediaList, which places its texts through columnOf. Example:
// variant 3 without profiles gets tray 0, size 1, orientation 2 and type 3, and every other kind
// is -1.
void SetUpColumns(HWND dialog) {
    HWND list = GetDlgItem(dialog, kList);
    if (!list) return;
    const MediaVariant& v = *g_media.variant;
    // Drawing is off while the columns go in and comes back on at the end, so every way out after
    // this line has to pass the matching WM_SETREDRAW.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    if (HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0)))
        SetWindowLongPtrW(header, GWL_STYLE,
                          GetWindowLongPtrW(header, GWL_STYLE) & ~static_cast<LONG_PTR>(HDS_BUTTONS));
    const MediaTypeListColumn* headings = DdMediaColumns();
    bool keep[9];
    for (int k = 0; k < 9; ++k) keep[k] = true;
    keep[kColProfile] = FeatureProfile();
    // The entry name has no column of its own; FillMediaList shows it after the number in the
    // profile column.
    keep[kColEntryName] = false;
    keep[kColWeight] = v.number != 2 && v.number != 3 && FeatureWeight();
    keep[kColColor] = v.number != 3 && FeatureColor();
    keep[kColHole] = v.number != 3 && FeatureHole();
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const LRESULT margin = header ? SendMessageW(header, HDM_GETBITMAPMARGIN, 0, 0) : 0;
    RECT client{};
    GetClientRect(list, &client);
    int used = 0, n = 0, last = -1;
    for (int k = 0; k < 9; ++k) {
        g_media.columnOf[k] = -1;
        if (!keep[k]) continue;
        WCHAR text[48] = {};
        lstrcpynW(text, headings[k].szText, 48);
        int width = static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text)) +
                                     2 * margin + 20);
        // The last column takes the rest of the client width. With 400 pixels and 330 used, the
        // rest is 70: variant 3 gets exactly 70, while in the others a heading that needs 90 keeps
        // its 90. Where the hole column is not kept, no column is stretched here and
        // FitListToTexts hands out the spare room.
        const bool lastColumn = (v.number == 3 && k == kColType) || (v.number != 3 && k == kColHole);
        if (lastColumn) {
            const int rest = client.right - used;
            width = v.number == 3 ? rest : (width > rest ? width : rest);
        }
        LVCOLUMNW col{};
        col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        col.fmt = LVCFMT_LEFT;
        col.cx = width;
        col.pszText = text;
        // n is both the insert position and the subitem number, which is why columnOf can serve
        // for cell texts as well as for column widths.
        col.iSubItem = n;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(&col));
        g_media.columnOf[k] = n++;
        used += width;
        last = k;
    }
    (void)last;
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
}

// Rebuilds the list from the session's rows, and also writes each tray's name and value into its
// row. Deleting the items loses the selection, so a caller that needs it must select again
// afterwards. Without rows, model or option lists the list stays empty.
void FillMediaList(HWND dialog) {
    HWND list = GetDlgItem(dialog, kList);
    DEVOPTION* d = RowsOf(dialog);
    const ModelData* m = Model();
    const MediaTypeLists* lists = DdMediaLists();
    if (!list) return;
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    if (!d || !m || !lists) return;
    const LONG automatic = AutoTrayCode();
    int row = 0;
    for (const InTrayItem* t = m->pInTray; t && t->szName[0] && row < DEVOPTION_TRAY_COUNT; ++t) {
        // Skipping the automatic tray does not advance row, so rows are numbered without a gap:
        // for the trays A, automatic, B, A is row 0 and B is row 1. The loop also ends when
        // TrayInfo is full.
        if (t->nValue == automatic) continue;
        DevOptionTrayInfo& r = d->TrayInfo[row];
        std::memset(r.szKey, 0, sizeof r.szKey);
        std::memcpy(r.szKey, t->szName, sizeof r.szKey);
        r.nValue = t->nValue;
        WCHAR name[56] = {};
        lstrcpynW(name, t->szText, 56);
        LVITEMW lv{};
        lv.mask = LVIF_TEXT | LVIF_PARAM;
        lv.iItem = row;
        lv.pszText = name;
        // The row number travels with the item; SelectedRow and DrawRow get back to TrayInfo
        // through it.
        lv.lParam = row;
        const int item = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&lv)));
        WCHAR text[300] = {};
        if (g_media.columnOf[kColProfile] >= 0) {
            const SHORT number = r.nEntryNameIndex;
            // Three cases: -2 shows the paper type's name, 1 to 500 show a numbered profile, and
            // anything else shows the unknown-profile text. Number 7 with the name Thick gives
            // "007-Thick"; the other two cases have six spaces in place of the number.
            if (number == -2) {
                const OptionItem* type = FindItem(lists->pTypes, r.nPaperType);
                wsprintfW(text, u"      %s", type ? type->szText : u"");
            } else if (number >= 1 && number <= 500) {
                WCHAR profile[129] = {};
                // The buffer starts zeroed and is longer than the text expected from the field, so
                // the copy ends in a null even if the field itself carries none.
                std::memcpy(profile, r.szEntryName, sizeof r.szEntryName);
                wsprintfW(text, u"%03d-%s", static_cast<int>(number), profile);
            } else {
                wsprintfW(text, u"      %s", DdUnknownPaperProfile()[0].szText);
            }
            SetCell(list, item, g_media.columnOf[kColProfile], text);
        }
        auto cell = [&](int column, const OptionItem* options, LONG value) {
            const OptionItem* o = FindItem(options, value);
            SetCell(list, item, g_media.columnOf[column], o ? o->szText : u"");
        };
        cell(kColSize, lists->pSizes, r.nPaperSize);
        cell(kColOrient, lists->pOrientations, r.nPaperDir);
        cell(kColType, lists->pTypes, r.nPaperType);
        if (g_media.columnOf[kColWeight] >= 0) {
            const OptionItem* o = FindItem(lists->pWeights, r.nPaperWeight);
            // The unit is asked for with this row and not the selected one, because with per-tray
            // units neighbouring rows can show their weights in different units.
            SetCell(list, item, g_media.columnOf[kColWeight], o ? WeightText(o, WeightUnitOf(dialog, row)) : u"");
        }
        cell(kColColor, lists->pColors, r.nPaperColor);
        cell(kColHole, lists->pHoles, r.nPaperPrePunched);
        ++row;
    }
    int columns = 0;
    // DrawRow walks columns 0 to columnCount - 1, so the count must equal the number of columns
    // SetUpColumns inserted.
    for (int c : g_media.columnOf)
        if (c >= 0) ++columns;
    g_media.columnCount = columns;
}

// The columns as wide as their texts; a list that cannot show them all grows, and the dialog with it,
// so that the last column stays in sight.
void FitListToTexts(HWND dialog) {
    HWND list = GetDlgItem(dialog, kList);
    if (!list) return;
    const int orient = g_media.columnOf[kColOrient];
    // The bit marks the orientation column, whose text DrawRow moves 16 pixels to the right to
    // make room for an image; without that column the mask is 0.
    const int total = FitListColumnsToTexts(list, orient >= 0 ? 1u << orient : 0u);
    RECT client{};
    GetClientRect(list, &client);
    // Positive when the columns need more than the client width. With a total of 300 in a client
    // of 320 it is -20, and subtracting it below makes the last column 20 wider.
    const int grow = total - (client.right - client.left);
    if (grow <= 0) {
        // Room to spare goes to the last column.
        const int last = g_media.columnCount - 1;
        if (last >= 0)
            SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(last),
                         SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(last), 0) - grow);
        return;
    }
    auto widen = [grow](HWND w) {
        RECT r{};
        if (!w || !GetWindowRect(w, &r)) return;
        SetWindowPos(w, nullptr, 0, 0, r.right - r.left + grow, r.bottom - r.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    // What spans the dialog (the group, the list, the rule above the buttons) grows; the buttons at its
    // right edge move along.
    RECT inside{};
    // The old client width is read before anything grows, because the tests in the loop compare
    // each child with it. That is also why the dialog itself is widened last. SWP_NOZORDER keeps
    // the sibling order that the walk follows.
    GetClientRect(dialog, &inside);
    for (HWND w = GetWindow(dialog, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        RECT r{};
        if (!GetWindowRect(w, &r)) continue;
        POINT corner[2] = {{r.left, r.top}, {r.right, r.bottom}};
        ScreenToClient(dialog, &corner[0]);
        ScreenToClient(dialog, &corner[1]);
        // A child spans when it starts in the left quarter and ends beyond three quarters. In a
        // dialog 400 wide, one from 10 to 390 is widened, while a label from 10 to 120 stays as it
        // is.
        const bool spans = corner[0].x < inside.right / 4 && corner[1].x > inside.right * 3 / 4;
        const int id = GetDlgCtrlID(w);
        if (spans)
            widen(w);
        else if (id == IDOK || id == IDCANCEL || id == 9)
            SetWindowPos(w, nullptr, corner[0].x + grow, corner[0].y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    widen(dialog);
}

// Selecting an item makes the list send LVN_ITEMCHANGED, on which Proc reloads the combo boxes. A
// negative item, meaning nothing was selected before, is ignored.
void SelectListRow(HWND dialog, int item, bool ensureVisible) {
    HWND list = GetDlgItem(dialog, kList);
    if (!list || item < 0) return;
    LVITEMW lv{};
    lv.stateMask = LVIS_SELECTED;
    lv.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
    if (ensureVisible) SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), FALSE);
}

// Draws one list row in full: background, then each column's text, then the focus frame. The cell
// texts come from the list, but the orientation image is chosen from the session's row.
void DrawRow(HWND dialog, const DRAWITEMSTRUCT* item) {
    HWND list = item->hwndItem;
    // An item number of -1 means an empty list, where there is only a focus to show.
    if (item->itemID == static_cast<UINT>(-1)) {
        DrawItemFocus(item);
        return;
    }
    const bool disabled = !IsWindowEnabled(list);
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    HBRUSH brush;
    COLORREF background;
    if (disabled) {
        background = GetSysColor(COLOR_BTNFACE);
        brush = GetSysColorBrush(COLOR_BTNFACE);
    } else if (selected) {
        background = GetSysColor(COLOR_HIGHLIGHT);
        brush = GetSysColorBrush(COLOR_HIGHLIGHT);
    } else {
        const COLORREF own = static_cast<COLORREF>(SendMessageW(list, LVM_GETTEXTBKCOLOR, 0, 0));
        // The list can answer with a special value such as CLR_NONE, whose high byte is set and
        // which is no real colour; the window colour replaces it.
        background = (own & 0xFF000000u) ? GetSysColor(COLOR_WINDOW) : own;
        brush = nullptr;
    }
    // Only a brush created here may be deleted at the end. The system colour brushes belong to
    // Windows, so own stays null for them.
    HBRUSH own = brush ? nullptr : CreateSolidBrush(background);
    HBRUSH fill = brush ? brush : own;
    RECT bounds{};
    // LVM_GETITEMRECT reads the wanted part from the left field and then overwrites the structure
    // with the rectangle.
    bounds.left = LVIR_BOUNDS;
    SendMessageW(list, LVM_GETITEMRECT, item->itemID, reinterpret_cast<LPARAM>(&bounds));
    RECT client{};
    GetClientRect(list, &client);
    RECT row{bounds.left + 1, bounds.top, client.right - 1, bounds.bottom};
    FillRect(item->hDC, &row, fill);
    // A quarter of the average character width of the system font serves as the left margin, for
    // example 2 pixels when that width is 8.
    const int quarter = LOWORD(GetDialogBaseUnits()) / 4;
    LVITEMW lv{};
    lv.mask = LVIF_PARAM;
    lv.iItem = static_cast<int>(item->itemID);
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv));
    const DEVOPTION* d = RowsOf(dialog);
    const int trayRow = lv.lParam >= 0 && lv.lParam < DEVOPTION_TRAY_COUNT ? static_cast<int>(lv.lParam) : -1;
    const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(item->hDC, GetSysColor(disabled   ? COLOR_GRAYTEXT
                                                                   : selected ? COLOR_HIGHLIGHTTEXT
                                                                              : COLOR_WINDOWTEXT));
    // The item's own left edge, not 0, so the cells follow the list when it is scrolled sideways.
    int left = bounds.left;
    for (int c = 0; c < g_media.columnCount; ++c) {
        const int width = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
        RECT cell{left, bounds.top, left + width, bounds.bottom};
        FillRect(item->hDC, &cell, fill);
        WCHAR text[261] = {};
        LVITEMW t{};
        t.iSubItem = c;
        t.pszText = text;
        t.cchTextMax = 260;
        SendMessageW(list, LVM_GETITEMTEXTW, item->itemID, reinterpret_cast<LPARAM>(&t));
        int x = cell.left + quarter;
        if (c == g_media.columnOf[kColOrient] && g_media.images && d && trayRow >= 0) {
            // Image 0 stands for direction 1 and image 1 for any other value, matching the order
            // in which Init adds the two icons.
            ImageList_Draw(g_media.images, d->TrayInfo[trayRow].nPaperDir == 1 ? 0 : 1, item->hDC, cell.left, cell.top,
                           ILD_TRANSPARENT);
            x += 16;
        }
        SIZE extent{};
        GetTextExtentPoint32W(item->hDC, text, lstrlenW(text), &extent);
        // Centres the text in the row: a text 13 high in a row of 16 starts 1 pixel down.
        const int y = cell.top + ((cell.bottom - cell.top) - extent.cy) / 2;
        ExtTextOutW(item->hDC, x, y, ETO_CLIPPED, &cell, text, static_cast<UINT>(lstrlenW(text)), nullptr);
        left += width;
    }
    SetTextColor(item->hDC, oldColour);
    SetBkMode(item->hDC, oldMode);
    if (own) DeleteObject(own);
    if ((item->itemState & ODS_FOCUS) && GetFocus() == list) {
        RECT focus{row.left, row.top + 1, row.right, row.bottom - 1};
        DrawFocusRect(item->hDC, &focus);
    }
}

// ---- the combo boxes ----

struct Field {
    WORD combo;
    OptionItem* MediaTypeLists::*list;  // null: the weight units
};
const Field kFields[] = {{kSize, &MediaTypeLists::pSizes},
                         {kOrient, &MediaTypeLists::pOrientations},
                         {kType, &MediaTypeLists::pTypes},
                         {kWeight, &MediaTypeLists::pWeights},
                         {kColor, &MediaTypeLists::pColors},
                         {kHole, &MediaTypeLists::pHoles},
                         {kUnit, nullptr}};

// Whether the variant's template has this combo box. Ids not named here count as present, so an id
// from outside kFields must be ruled out first, as IsChangeCombo does.
bool HasCombo(const MediaVariant& v, WORD id) {
    switch (id) {
        case kWeight: return v.weight;
        case kColor:
        case kHole: return v.colorHole;
        case kUnit: return v.unit;
        default: return true;
    }
}

// The row field a combo box edits (the device unit for 3257 of dialog 155).
LONG ReadRowField(const DEVOPTION* d, int row, WORD id, const MediaVariant& v) {
    const DevOptionTrayInfo& r = d->TrayInfo[row];
    switch (id) {
        case kSize: return r.nPaperSize;
        case kOrient: return r.nPaperDir;
        case kType: return r.nPaperType;
        case kWeight: return r.nPaperWeight;
        case kColor: return r.nPaperColor;
        case kHole: return r.nPaperPrePunched;
        default: return v.trayUnit ? r.byTrayFlag : d->byWeightUnitDev;
    }
}
// The counterpart of ReadRowField; the two have to map each id to the same field, since Change
// reads a value with one and puts it back with the other. Values are narrowed to the field's
// width.
void WriteRowField(DEVOPTION* d, int row, WORD id, const MediaVariant& v, LONG value) {
    DevOptionTrayInfo& r = d->TrayInfo[row];
    switch (id) {
        case kSize: r.nPaperSize = static_cast<SHORT>(value); break;
        case kOrient: r.nPaperDir = static_cast<SHORT>(value); break;
        case kType: r.nPaperType = static_cast<SHORT>(value); break;
        case kWeight: r.nPaperWeight = static_cast<SHORT>(value); break;
        case kColor: r.nPaperColor = static_cast<SHORT>(value); break;
        case kHole: r.nPaperPrePunched = static_cast<BYTE>(value); break;
        default:
            if (v.trayUnit)
                r.byTrayFlag = static_cast<BYTE>(value);
            else
                d->byWeightUnitDev = static_cast<BYTE>(value);
            break;
    }
}

// The option behind a combo item, as attached by FillCombos. An index of -1, as CB_GETCURSEL gives
// without a selection, makes the message answer CB_ERR and so ends in null.
const OptionItem* ComboItem(HWND combo, LRESULT index) {
    const LRESULT data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    return data == CB_ERR || data == 0 ? nullptr : reinterpret_cast<const OptionItem*>(data);
}

// Shows the row's value in a combo box by searching for the item whose option has that value.
// CB_SETCURSEL sends no CBN notification to the dialog, so this does not lead back into Change.
void SelectFromRow(HWND dialog, WORD id) {
    HWND combo = GetDlgItem(dialog, id);
    const DEVOPTION* d = RowsOf(dialog);
    const int row = SelectedRow(dialog);
    if (!combo || !d) return;
    const bool deviceUnit = id == kUnit && !g_media.variant->trayUnit;
    // The device unit belongs to no tray and can be shown without a selected row; the others keep
    // what they show until a row is selected.
    if (row < 0 && !deviceUnit) return;
    const LONG value = deviceUnit ? d->byWeightUnitDev : ReadRowField(d, row, id, *g_media.variant);
    const int n = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    int at = -1;
    for (int i = 0; i < n && at < 0; ++i)
        if (const OptionItem* o = ComboItem(combo, i))
            if (o->nValue == value) at = i;
    // A value that no item has leaves at at -1, which clears the combo box instead of showing a
    // wrong choice.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

void SelectAll(HWND dialog) {
    for (const Field& f : kFields)
        if (HasCombo(*g_media.variant, f.combo) && (f.combo != kUnit || FeatureUnit())) SelectFromRow(dialog, f.combo);
}

// Writes the chosen option's value into the selected row. False means that nothing was written,
// and Change then stops before running the constraints.
bool StoreToRow(HWND dialog, WORD id) {
    HWND combo = GetDlgItem(dialog, id);
    DEVOPTION* d = RowsOf(dialog);
    const int row = SelectedRow(dialog);
    if (!combo || !d || row < 0) return false;
    const OptionItem* o = ComboItem(combo, SendMessageW(combo, CB_GETCURSEL, 0, 0));
    if (!o) return false;
    WriteRowField(d, row, id, *g_media.variant, o->nValue);
    // Choosing a size also sets this per-row mark, so undoing a size change means restoring both,
    // as Change and RestoreRows do.
    if (id == kSize) d->bNoPaperName[row] = 1;
    return true;
}

// Fills the combo boxes that the variant has from the option tables. The items hold pointers into
// those tables, which must therefore stay in place as long as the dialog is open.
void FillCombos(HWND dialog) {
    const MediaTypeLists* lists = DdMediaLists();
    const ModelData* m = Model();
    const int unit = WeightUnitOf(dialog, -1);
    for (const Field& f : kFields) {
        HWND combo = GetDlgItem(dialog, f.combo);
        if (!combo || !HasCombo(*g_media.variant, f.combo)) continue;
        SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        const OptionItem* items =
            f.list ? (lists ? lists->*f.list : nullptr) : (FeatureUnit() && m ? m->pMediaType_WeightUnitDev : nullptr);
        for (const OptionItem* o = items; o && o->szName[0]; ++o) {
            LPCWSTR text = f.combo == kWeight ? WeightText(o, unit) : o->szText;
            // The index returned by CB_ADDSTRING is used for the item data, so text and option
            // stay paired even if the combo box sorts its items.
            const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(o));
        }
    }
}

void DrawCombo(HWND dialog, const DRAWITEMSTRUCT* item) {
    if (item->itemID == static_cast<UINT>(-1)) {
        DrawItemFocus(item);
        return;
    }
    // A change of focus alone does not repaint the item; it only draws the focus frame.
    if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        DrawItemBackground(item);
        if (const OptionItem* o = reinterpret_cast<const OptionItem*>(item->itemData)) {
            WCHAR text[48] = {};
            // The weight text is worked out at drawing time for the selected row's unit. A new
            // unit or another row therefore needs a repaint, not a refill of the combo box.
            lstrcpynW(text, item->CtlID == kWeight ? WeightText(o, WeightUnitOf(dialog, -1)) : o->szText, 48);
            DrawIconTextItem(item, o->nValueHigh ? o->wMarker : 0, text);
        }
    }
    if ((item->itemAction & ODA_FOCUS) || ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem))
        DrawItemFocus(item);
}

// The meaning of the device weight unit in static 3258.
void ShowUnitMeaning(HWND dialog) {
    const DEVOPTION* d = RowsOf(dialog);
    const ModelData* m = Model();
    if (!d || !m || !FeatureUnit()) return;
    for (const OptionItem* o = m->pMediaType_WeightUnitDev; o && o->szName[0]; ++o)
        if (o->nValue == d->byWeightUnitDev) {
            CHAR name[33] = {};
            // The name is copied into a buffer one byte longer and zeroed, so it is terminated
            // even when all 32 bytes are used.
            std::memcpy(name, o->szName, 32);
            const int unit = WeightUnitNumber(name);
            if (unit >= 0) SetDlgItemTextW(dialog, kUnitText, DdWeightUnitText(unit));
            return;
        }
}

// ---- locking ----

void ShowAndEnable(HWND dialog, int id, bool on) {
    if (HWND item = GetDlgItem(dialog, id)) {
        ShowWindow(item, on ? SW_SHOW : SW_HIDE);
        EnableWindow(item, on);
    }
}
void Disable(HWND dialog, std::initializer_list<int> ids) {
    for (int id : ids)
        if (HWND item = GetDlgItem(dialog, id)) EnableWindow(item, FALSE);
}

// Reads the bAcquired flag out of the session's work area, at the offset of the framework part
// plus those of its two nested members. The byte copy puts no demand on the field's alignment.
// Without a work area the answer is false.
bool DeviceAcquired(const void* page) {
    BYTE* area = GetSessionWorkArea(page);
    if (!area) return false;
    const auto* w = reinterpret_cast<const FrameworkWorkArea*>(area + FRAMEWORK_WORK_AREA_OFFSET);
    LONG acquired;
    std::memcpy(
        &acquired,
        reinterpret_cast<const BYTE*>(w) + offsetof(FrameworkWorkArea, Media) + offsetof(MediaWorkArea, bAcquired),
        sizeof acquired);
    return acquired != 0;
}

// Without the change permission the list and the editing combo boxes are disabled. It does nothing
// but disable, so it is called after each constraint pass and hint update to have the last word on
// these controls.
void LockNoPermission(HWND dialog) {
    if (HasChangePermission(PageOf(dialog))) return;
    const MediaVariant& v = *g_media.variant;
    Disable(dialog, {kList, kSize, kOrient, kType});
    if (v.weight) Disable(dialog, {kWeight});
    if (v.colorHole) Disable(dialog, {kColor, kHole});
    if (v.unit) Disable(dialog, {kUnit});
}

// Hides what the model lacks, then disables the tray controls when automatic acquisition is on and
// the device's data has been acquired. The list itself stays usable in that case, so the trays can
// still be looked through.
void LockFeatures(HWND dialog) {
    const MediaVariant& v = *g_media.variant;
    if (v.weight && !FeatureWeight())
        for (int id : {IDC_MEDIA_TYPE_WEIGHT, IDC_MEDIA_TYPE_WEIGHT_LIST}) ShowAndEnable(dialog, id, false);
    if (v.colorHole && !FeatureColor())
        for (int id : {IDC_MEDIA_TYPE_COLOR, IDC_MEDIA_TYPE_COLOR_LIST}) ShowAndEnable(dialog, id, false);
    if (v.colorHole && !FeatureHole())
        for (int id : {IDC_MEDIA_TYPE_HOLE, IDC_MEDIA_TYPE_HOLE_LIST}) ShowAndEnable(dialog, id, false);
    if (v.unit && !FeatureUnit())
        for (int id : {IDC_MEDIA_TYPE_LINE_ABOVE_WEIGHT_UNIT_DEV, IDC_MEDIA_TYPE_WEIGHT_UNIT_DEV,
                       IDC_MEDIA_TYPE_WEIGHT_UNIT_DEV_LIST, IDC_MEDIA_TYPE_WEIGHT_UNIT_DEV_TEXT})
            ShowAndEnable(dialog, id, false);
    const DEVOPTION* d = RowsOf(dialog);
    if ((v.number == 1 || v.number == 4) && d && d->nAutoAcquisition && DeviceAcquired(PageOf(dialog))) {
        Disable(dialog, {IDC_MEDIA_TYPE_SIZE, IDC_MEDIA_TYPE_SIZE_LIST, IDC_MEDIA_TYPE_ORIENTATION,
                         IDC_MEDIA_TYPE_ORIENTATION_LIST, IDC_MEDIA_TYPE_PAPER, IDC_MEDIA_TYPE_PAPER_LIST,
                         IDC_MEDIA_TYPE_WEIGHT, IDC_MEDIA_TYPE_WEIGHT_LIST, IDC_MEDIA_TYPE_COLOR,
                         IDC_MEDIA_TYPE_COLOR_LIST, IDC_MEDIA_TYPE_HOLE, IDC_MEDIA_TYPE_HOLE_LIST});
        // In variant 4 the unit belongs to the tray, so it is locked with the other tray values;
        // in variant 1 it is the device's and stays open.
        if (v.number == 4)
            Disable(dialog,
                    {IDC_MEDIA_TYPE_MEDIA_WEIGHT, IDC_MEDIA_TYPE_WEIGHT_UNIT_DEV, IDC_MEDIA_TYPE_WEIGHT_UNIT_DEV_LIST});
    }
    LockNoPermission(dialog);
}

// ---- the tips of the weight-unit combo box ----

void DestroyTip() {
    if (g_media.tip) DestroyWindow(g_media.tip);
    g_media.tip = nullptr;
}

}  // namespace

// Runs every 100 ms while a combo box is dropped and keeps a tracking tool tip beside the
// highlighted unit. It takes the tip down when there is nothing to explain. A tick that arrives
// after the list has closed finds droppedCombo null and returns.
void CALLBACK ComboTipTimerProc(HWND dialog, UINT, UINT_PTR, DWORD) {
    HWND combo = g_media.droppedCombo;
    if (!combo) return;
    const LRESULT sel = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    const bool changed = sel != g_media.lastTipIndex;
    g_media.lastTipIndex = sel;
    if (sel < 0) return DestroyTip();
    const LRESULT top = SendMessageW(combo, CB_GETTOPINDEX, 0, 0);
    WCHAR text[300] = {};
    const OptionItem* o = GetDlgCtrlID(combo) == kUnit ? ComboItem(combo, sel) : nullptr;
    // Only the unit combo box has texts to explain, and only when the trays have their own units;
    // ShowUnitMeaning covers the device unit with a static text. An item scrolled off above the
    // list's top gets no tip.
    if (o && sel >= top && FeatureUnit() && !DeviceUnitShown()) {
        CHAR name[33] = {};
        std::memcpy(name, o->szName, 32);
        const int unit = WeightUnitNumber(name);
        if (unit >= 0) lstrcpynW(text, DdWeightUnitText(unit), 300);
    }
    if (!text[0]) return DestroyTip();
    // "\n" in a text is a line break.
    WCHAR shown[300] = {};
    // Each pair of backslash and n becomes a space and a real line feed. Stopping at 297 leaves
    // room for both characters and the final null: a pair begun at 296 fills 296 and 297, and 298
    // is still zero.
    for (int i = 0, j = 0; text[i] && j < 297; ++i) {
        if (text[i] == u'\\' && text[i + 1] == u'n') {
            shown[j++] = u' ';
            shown[j++] = u'\n';
            ++i;
        } else {
            shown[j++] = text[i];
        }
    }
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    RECT box{};
    GetWindowRect(combo, &box);
    int x = box.right, y = box.bottom;
    if (GetComboBoxInfo(combo, &info) && info.hwndList) {
        RECT list{};
        GetWindowRect(info.hwndList, &list);
        x = list.right;
        y = list.top;
    }
    // Moves down from the list's top edge by the items above the selected one. With top 2,
    // selection 5 and items 16 high, y grows by 48.
    for (LRESULT i = top; i < sel; ++i)
        y += static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(i), 0));
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = dialog;
    tool.lpszText = shown;
    if (!g_media.tip) {
        g_media.tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0, dialog,
                                      nullptr, nullptr, nullptr);
        if (!g_media.tip) return;
        // A maximum width makes the tool tip honour line feeds; without one it shows a single
        // line.
        SendMessageW(g_media.tip, TTM_SETMAXTIPWIDTH, 0, 1024);
        SendMessageW(g_media.tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    } else if (changed) {
        // The tip is taken down before its text changes and shown again below, so the new text
        // appears together with its new size. An unchanged selection skips this and only repeats
        // the position.
        SendMessageW(g_media.tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
        SendMessageW(g_media.tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    SendMessageW(g_media.tip, TTM_TRACKPOSITION, 0, MAKELPARAM(x, y));
    SendMessageW(g_media.tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

namespace {

// ---- the procedure ----

void SaveRows(HWND dialog) {
    const DEVOPTION* d = RowsOf(dialog);
    if (!d) return;
    std::memcpy(g_media.savedRows, d->TrayInfo, sizeof g_media.savedRows);
    std::memcpy(g_media.savedSizeChosen, d->bNoPaperName, sizeof g_media.savedSizeChosen);
    g_media.savedDeviceUnit = d->byWeightUnitDev;
    // Only variant 1 edits the device unit, and only when the model offers units; in other cases
    // RestoreRows must leave it alone.
    g_media.deviceUnitSaved = g_media.variant->number == 1 && FeatureUnit();
}

// Cancel: puts back, for every tray, the fields this variant can edit. All rows are restored,
// because the user may have edited several trays one after another. Weight belongs to variants 1
// and 4, colour and holes to all but 3, and the tray's unit to 4.
void RestoreRows(HWND dialog) {
    DEVOPTION* d = RowsOf(dialog);
    if (!d) return;
    const MediaVariant& v = *g_media.variant;
    for (int i = 0; i < DEVOPTION_TRAY_COUNT; ++i) {
        DevOptionTrayInfo& r = d->TrayInfo[i];
        const DevOptionTrayInfo& s = g_media.savedRows[i];
        r.nPaperSize = s.nPaperSize;
        r.nPaperDir = s.nPaperDir;
        r.nPaperType = s.nPaperType;
        if (v.number == 1 || v.number == 4) r.nPaperWeight = s.nPaperWeight;
        if (v.number != 3) {
            r.nPaperColor = s.nPaperColor;
            r.nPaperPrePunched = s.nPaperPrePunched;
        }
        if (v.number == 4) r.byTrayFlag = s.byTrayFlag;
    }
    std::memcpy(d->bNoPaperName, g_media.savedSizeChosen, sizeof g_media.savedSizeChosen);
    if (g_media.deviceUnitSaved) d->byWeightUnitDev = g_media.savedDeviceUnit;
}

void FitWeightLabel(HWND dialog) {
    HWND label = GetDlgItem(dialog, IDC_MEDIA_TYPE_WEIGHT);
    if (!label) return;
    WCHAR text[128] = {};
    GetWindowTextW(label, text, 128);
    HDC dc = GetDC(label);
    SIZE extent{};
    if (dc) {
        GetTextExtentPoint32W(dc, text, lstrlenW(text), &extent);
        ReleaseDC(label, dc);
    }
    RECT r{};
    GetWindowRect(label, &r);
    POINT corner{r.left, r.top};
    ScreenToClient(dialog, &corner);
    MoveWindow(label, corner.x, corner.y, extent.cx - 20, extent.cy, TRUE);
}

// The low two style bits hold the combo box type. With the extended interface the down arrow opens
// the list instead of changing the selection, so a value is not stored before the list has been
// seen.
BOOL CALLBACK ExtendedUi(HWND child, LPARAM) {
    WCHAR cls[32] = {};
    GetClassNameW(child, cls, 32);
    const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE) & 3;
    if (lstrcmpiW(cls, u"COMBOBOX") == 0 && style != 0) SendMessageW(child, CB_SETEXTENDEDUI, TRUE, 0);
    return TRUE;
}

// Sets the dialog up in an order that matters: state and page context first, then the services,
// the copy for Cancel, the list, the combo boxes and finally the locks. lParam is the page context
// that OpenMediaTypeSettingDlg handed to MyDialogBox.
void Init(HWND dialog, const MediaVariant& v, LPARAM lParam) {
    g_media = MediaState{};
    // Must come first: the list can send LVN_ITEMCHANGED in the middle of Init, and SelectAll then
    // reads the variant.
    g_media.variant = &v;
    g_media.lastTipIndex = -1;
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    const void* page = PageOf(dialog);
    if (HWND list = GetDlgItem(dialog, kList))
        g_media.listProc =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(v.subclass)));
    BindDialogServices(dialog, page, DdDispTable(kDlgPaperSourceTray), kHint);
    if (auto images = UiProc<GetImgResInst_fn>(UI_GetImgResInst)) {
        HMODULE library = images();
        if (HWND list = GetDlgItem(dialog, kList); list && library) {
            // The dialog owns this image list and destroys it at WM_DESTROY. The icons go in as
            // image 0 and 1, the numbers that DrawRow uses.
            g_media.images = ImageList_Create(16, 16, ILC_MASK, 2, 0);
            for (int icon : {473, 474})
                if (HICON h = static_cast<HICON>(LoadImageW(library, MAKEINTRESOURCEW(icon), IMAGE_ICON, 16, 16, 0)))
                    ImageList_AddIcon(g_media.images, h);
            SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(g_media.images));
            SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
        }
    }
    SaveRows(dialog);
    if (v.number == 4) FitWeightLabel(dialog);
    if (v.tips) EnumChildWindows(dialog, ExtendedUi, 0);
    SetUpColumns(dialog);
    FillMediaList(dialog);
    FitListToTexts(dialog);
    // A row is selected before the combo boxes are filled, because with per-tray units FillCombos
    // takes the unit of the weight texts from the selected tray. The notification sent here finds
    // the combo boxes still empty, hence the SelectAll after filling.
    SelectListRow(dialog, 0, false);
    FillCombos(dialog);
    SelectAll(dialog);
    if (v.number == 1) ShowUnitMeaning(dialog);
    // Locking comes last, so the constraint pass in BindDialogServices cannot undo it.
    LockFeatures(dialog);
}

// One edit from start to end: store the chosen value, let the constraint engine judge it, take it
// back if refused, then rebuild the list. The engine works on the session's data, so the value has
// to be in the row before it is asked.
void Change(HWND dialog, WORD id) {
    DEVOPTION* d = RowsOf(dialog);
    const int row = SelectedRow(dialog);
    if (!d || row < 0) return;
    const MediaVariant& v = *g_media.variant;
    const LONG kept = ReadRowField(d, row, id, v);
    const SHORT keptChosen = d->bNoPaperName[row];
    if (!StoreToRow(dialog, id)) return;
    // On refusal the old value and the size mark return to the row, and the combo box shows the
    // row again. The steps below run in both cases, so the list always matches the rows.
    if (RefusedChange(RunDialogConstraints(dialog, id))) {
        WriteRowField(d, row, id, v, kept);
        d->bNoPaperName[row] = keptChosen;
        SelectFromRow(dialog, id);
    }
    RunDialogHints(dialog, PageOf(dialog), kChangeHint);
    if (id == kUnit && v.number == 1) ShowUnitMeaning(dialog);
    LockNoPermission(dialog);
    HWND list = GetDlgItem(dialog, kList);
    // The position is kept because FillMediaList clears the list. Selecting it again reloads all
    // combo boxes, which also picks up fields that the constraint pass changed.
    const LRESULT item = list ? SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) : -1;
    FillMediaList(dialog);
    SelectListRow(dialog, static_cast<int>(item), true);
    // The unit may have changed, and the weight combo box draws its texts in the current unit.
    if (HWND weight = GetDlgItem(dialog, kWeight)) InvalidateRect(weight, nullptr, TRUE);
}

const DWORD kHelp[][2] = {{IDC_MEDIA_TYPE_INFO, 7310},
                          {IDC_MEDIA_TYPE_INFO_VIEW, 7320},
                          {IDC_MEDIA_TYPE_SIZE, 7330},
                          {IDC_MEDIA_TYPE_SIZE_LIST, 7330},
                          {IDC_MEDIA_TYPE_ORIENTATION, 7340},
                          {IDC_MEDIA_TYPE_ORIENTATION_LIST, 7340},
                          {IDC_MEDIA_TYPE_PAPER, 7350},
                          {IDC_MEDIA_TYPE_PAPER_LIST, 7350},
                          {IDC_MEDIA_TYPE_WEIGHT, 7360},
                          {IDC_MEDIA_TYPE_WEIGHT_LIST, 7360},
                          {IDC_MEDIA_TYPE_COLOR, 7370},
                          {IDC_MEDIA_TYPE_COLOR_LIST, 7370},
                          {IDC_MEDIA_TYPE_HOLE, 7380},
                          {IDC_MEDIA_TYPE_HOLE_LIST, 7380},
                          {IDC_MEDIA_TYPE_WEIGHT_UNIT_DEV, 7390},
                          {IDC_MEDIA_TYPE_WEIGHT_UNIT_DEV_LIST, 7390},
                          {IDC_MEDIA_TYPE_WEIGHT_UNIT_DEV_TEXT, 7390}};

// Builds the pairs of control id and help topic for the controls this template has, ended by a
// zero pair. The table is static so that it outlives the call. Its size fits exactly: 17 pairs and
// the end make 36 values, so a new row in kHelp needs a larger table.
const DWORD* HelpTable(HWND dialog) {
    static DWORD table[2 * 18];
    int n = 0;
    for (const auto& row : kHelp)
        if (GetDlgItem(dialog, static_cast<int>(row[0]))) {
            table[n++] = row[0];
            table[n++] = row[1];
        }
    table[n++] = 0;
    table[n] = 0;
    return table;
}

// Before Windows NT 5 the pointer is moved onto the item the keys selected while the list is dropped.
void FollowSelectionWithPointer(HWND combo) {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!combo || !GetVersionExW(&version)) return;
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 5) return;
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (!SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) || !GetComboBoxInfo(combo, &info) || !info.hwndList) return;
    RECT list{};
    GetWindowRect(info.hwndList, &list);
    POINT at{};
    GetCursorPos(&at);
    // The pointer is moved only if it already lies over the dropped list; someone working from the
    // keyboard alone keeps it where it is.
    if (!PtInRect(&list, at)) return;
    const LRESULT sel = SendMessageW(combo, CB_GETCURSEL, 0, 0), top = SendMessageW(combo, CB_GETTOPINDEX, 0, 0);
    const int height = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    if (sel < top || height <= 0) return;
    // A quarter of an item below the top edge of the selected one. With the list at 200, top 2,
    // selection 5 and height 16 that is 200 + 48 + 4 = 252.
    SetCursorPos(at.x, list.top + static_cast<int>(sel - top) * height + height / 4);
}

// Accepts only ids listed in kFields, and of those only the ones the variant has; this keeps other
// controls' notifications away from Change.
bool IsChangeCombo(const MediaVariant& v, WORD id) {
    for (const Field& f : kFields)
        if (f.combo == id) return HasCombo(v, id);
    return false;
}

INT_PTR Proc(const MediaVariant& v, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: Init(dialog, v, lParam); return TRUE;
        // This message can arrive before WM_INITDIALOG, so it uses nothing from g_media. The
        // height of 16 matches the orientation images.
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (m) m->itemHeight = 16;
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (!item) return FALSE;
            if (item->CtlID == kList)
                DrawRow(dialog, item);
            else
                DrawCombo(dialog, item);
            return TRUE;
        }
        case WM_NOTIFY: {
            const auto* n = reinterpret_cast<const NMHDR*>(lParam);
            // Sent when a row gains the selection and also when one loses it; with no row selected
            // the tray combo boxes simply keep their contents.
            if (n && n->idFrom == kList && n->code == LVN_ITEMCHANGED) SelectAll(dialog);
            return FALSE;
        }
        case WM_ACTIVATE:
            // The page context is zero until Init stores it, so an activation before that is
            // passed over. Otherwise the constraints are run again and the combo boxes reloaded,
            // in case the session changed while another window was active.
            if (LOWORD(wParam) != WA_INACTIVE && PageOf(dialog)) {
                RunDialogConstraints(dialog, 0);
                RunDialogHints(dialog, PageOf(dialog), kHint);
                for (WORD id : {kSize, kOrient, kType, kWeight, kColor, kHole})
                    if (HasCombo(v, id)) SelectFromRow(dialog, id);
                LockNoPermission(dialog);
            }
            return FALSE;
        case WM_COMMAND: {
            const WORD id = LOWORD(wParam), code = HIWORD(wParam);
            // There is nothing to store here, since each edit is already in the session's rows.
            // The result 1 makes OpenMediaTypeSettingDlg mark the page as changed.
            if (id == IDOK && code == BN_CLICKED) return EndDialog(dialog, 1), TRUE;
            if (id == IDCANCEL && code == BN_CLICKED) {
                RestoreRows(dialog);
                return EndDialog(dialog, 2), TRUE;
            }
            if (id == 9 && code == BN_CLICKED) return ShowDriverHelp(dialog, HELP_CONTEXT, kHelpTopic), TRUE;
            if (!IsChangeCombo(v, id)) return FALSE;
            // Sent when the user settles on an item, unlike CBN_SELCHANGE, which also comes while
            // the arrow keys move through the list. Each choice therefore runs the constraints
            // once.
            if (code == CBN_SELENDOK)
                Change(dialog, id);
            else if (v.tips && code == CBN_DROPDOWN) {
                g_media.droppedCombo = reinterpret_cast<HWND>(lParam);
                g_media.lastTipIndex = -1;
                // The combo box's id doubles as the timer id, which is how CBN_CLOSEUP stops the
                // right timer.
                SetTimer(dialog, id, 100, ComboTipTimerProc);
            } else if (v.tips && code == CBN_SELCHANGE) {
                FollowSelectionWithPointer(reinterpret_cast<HWND>(lParam));
            } else if (v.tips && code == CBN_CLOSEUP) {
                g_media.droppedCombo = nullptr;
                DestroyTip();
                KillTimer(dialog, id);
            }
            return TRUE;
        }
        case WM_HELP:
            if (const auto* info = reinterpret_cast<const HELPINFO*>(lParam))
                ShowDriverHelp(static_cast<HWND>(info->hItemHandle), HELP_WM_HELP,
                               reinterpret_cast<ULONG_PTR>(HelpTable(dialog)));
            return TRUE;
        case WM_CONTEXTMENU:
            ShowDriverHelp(reinterpret_cast<HWND>(wParam), HELP_CONTEXTMENU,
                           reinterpret_cast<ULONG_PTR>(HelpTable(dialog)));
            return TRUE;
        case WM_DESTROY:
            DestroyTip();
            if (HWND list = GetDlgItem(dialog, kList)) {
                // The list is detached from the images first, because a list view may destroy the
                // image list it holds when it goes away, and the dialog destroys it itself just
                // below. The list still exists here, since a parent gets WM_DESTROY before its
                // children.
                if (g_media.images) SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
                if (g_media.listProc)
                    SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_media.listProc));
            }
            if (g_media.images) ImageList_Destroy(g_media.images);
            g_media.images = nullptr;
            g_media.listProc = nullptr;
            UnbindDialogServices();
            return FALSE;
        default: return FALSE;
    }
}

// Owner drawing repaints whole rows: the paint band is widened to the client's width first.
LRESULT ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps{};
        if (BeginPaint(list, &ps)) {
            RECT client{};
            GetClientRect(list, &client);
            RECT band{client.left, ps.rcPaint.top, client.right, ps.rcPaint.bottom};
            EndPaint(list, &ps);
            InvalidateRect(list, &band, FALSE);
        }
    }
    return g_media.listProc ? CallWindowProcW(g_media.listProc, list, message, wParam, lParam)
                            : DefWindowProcW(list, message, wParam, lParam);
}

}  // namespace

INT_PTR CALLBACK MediaTypeDlgProc155(HWND d, UINT m, WPARAM w, LPARAM l) { return Proc(kVariants[0], d, m, w, l); }
INT_PTR CALLBACK MediaTypeDlgProc165(HWND d, UINT m, WPARAM w, LPARAM l) { return Proc(kVariants[1], d, m, w, l); }
INT_PTR CALLBACK MediaTypeDlgProc166(HWND d, UINT m, WPARAM w, LPARAM l) { return Proc(kVariants[2], d, m, w, l); }
INT_PTR CALLBACK MediaTypeDlgProc3301(HWND d, UINT m, WPARAM w, LPARAM l) { return Proc(kVariants[3], d, m, w, l); }

// Opens the variant the model asks for, or variant 1 without a model, through ZELTOR_U's
// MyDialogBox. It returns 0 in every case, so DDProc_DlgProc passes on 0 for the click that led
// here.
LONG OpenMediaTypeSettingDlg(HWND page, const void* pageContext) {
    WCHAR path[MAX_PATH] = {};
    if (!BuildUiProcDllPath(path)) return 0;
    // This reference is separate from the one BindUiProcServices takes. The dialog gives that one
    // back at WM_DESTROY, while MyDialogBox is still running in the module, so this one must be
    // held until the call has returned.
    HMODULE ui = LoadLibraryW(path);
    if (!ui) return 0;
    auto dialogBox = reinterpret_cast<MyDialogBox_fn*>(GetProcAddress(ui, "MyDialogBox"));
    const ModelData* m = DdModel();
    const LONG number = m ? m->Dlg_MediaType : 1;
    static const DLGPROC kProcs[] = {MediaTypeDlgProc155, MediaTypeDlgProc165, MediaTypeDlgProc166,
                                     MediaTypeDlgProc3301};
    // The model's number is checked before it indexes the two tables; any other number opens
    // nothing.
    if (dialogBox && number >= 1 && number <= 4) {
        const LONG result = dialogBox(DdDialogLibrary(), page, kVariants[number - 1].templateId, kProcs[number - 1],
                                      reinterpret_cast<LPARAM>(pageContext));
        // Tells the property sheet, the page's parent, that the page has unsaved changes. Cancel
        // ends with 2 and leaves the sheet as it was.
        if (result == 1) SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    }
    FreeLibrary(ui);
    return 0;
}
