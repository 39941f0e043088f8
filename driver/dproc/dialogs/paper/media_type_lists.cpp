// The lists and combo boxes of the tray-media dialogs: the device's media type list (1844) with what
// each tray reported, the per-tray list (1848) of the document's media, and the media combo boxes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/page_param.h"
#include "list_columns.h"
#include "constraints/constraint_engine.h"
#include "constraints/constraint_work_area.h"
#include "devoption.h"
#include "dproc_exports.h"
#include "base/device_custom_paper_table.h"
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "framework/change_road.h"
#include "framework/framework.h"
#include "framework/popups.h"
#include "framework/work_area.h"
#include "media_lists.h"
#include "model_data.h"
#include "dialogs/paper/media_dialogs.h"
#include "device/papers/papers.h"
#include "proc_state.h"
#include "texts/list_headings.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/strings.h"

namespace {

// Fills, draws and reads the two tray lists and the media combo boxes of a media dialog. Acquired
// device rows go into DEVOPTION, are stamped with tray keys while list 1844 fills, and can then be
// matched by key to the document's PTInfoEach rows, which list 1848 shows. The combo boxes keep
// pointers to the model's records as item data, and a choice reaches the document through
// RunChange. Column maps, image lists and previous window procedures are shared in g_lists, so the
// Init functions must run before rows are filled or drawn, and UnsubclassMediaList releases what a
// list used.
constexpr LONG kTrayRowsMax = OEMDEV_PTINFO_COUNT;
constexpr WORD kPortraitIcon = 473, kLandscapeIcon = 474;

// The order is shared: kColumnKeys, the two column maps in ListState and the percent table of
// InitTrayMediaList are all indexed by these values. A new kind has to go into each of them at the
// same position.
enum Column {
    kColTray,
    kColProfile,
    kColSize,
    kColOrient,
    kColEntryName,
    kColType,
    kColWeight,
    kColColor,
    kColHole,
    kColumns
};
// One key per Column value, in the same order. The key serves both to look up the heading text and
// to ask IsMediaTypeListColumnShown.
const char* const kColumnKeys[kColumns] = {"MediaTypeList_Tray",   "MediaTypeList_PaperPrf", "MediaTypeList_Size",
                                           "MediaTypeList_Orient", "MediaTypeList_EPN",      "MediaTypeList_Type",
                                           "MediaTypeList_Weight", "MediaTypeList_Color",    "MediaTypeList_Hole"};

// The library's state of the open media dialog (one is open at a time: they are modal).
struct ListState {
    // Translates a Column kind into the list view's own column number. Hidden kinds take no
    // number, so with neither profile nor entry name shown, Tray, Size, Orient and Type become 0,
    // 1, 2 and 3.
    LONG deviceColumnOf[kColumns];  // column of each kind in list 1844, -1 when not shown
    LONG deviceColumns;
    LONG trayColumnOf[kColumns];  // ... in list 1848
    LONG trayColumns;
    HIMAGELIST deviceImages;
    HIMAGELIST trayImages;
    // Slot 0 belongs to list 1844 and slot 1 to list 1848. A non-null slot also means that the
    // list is subclassed at present.
    WNDPROC previous[2];  // of 1844 and 1848
    LONG (*unitOf)(SheetPage*, LONG);
};
// Starts zeroed, which maps each kind to column 0 and not to -1. Until the matching Init function
// has built a map, cell writes through it would all land in the first column.
ListState g_lists = {};
MediaSelectionState g_selection = {};

const ModelData* Model() { return ProcModel(); }

// Steps by the size the record itself states, so lists whose records are longer than Row can still
// be walked. A stated size of 0 falls back to sizeof(Row), which keeps the walk from standing
// still.
template <class Row>
const Row* NextRow(const Row* r) {
    return reinterpret_cast<const Row*>(reinterpret_cast<const BYTE*>(r) + (r->dwSize ? r->dwSize : sizeof(Row)));
}

// The text of the item of a model list that has the value; empty when none.
template <class Row>
void RowText(const Row* list, LONG value, WCHAR* buffer, DWORD chars) {
    // Cleared first, since callers take an empty string as "value not found" and then try another
    // source for the text.
    buffer[0] = 0;
    // The list has no count: a record with an empty name ends it, and a null list gives no text.
    for (const Row* r = list; r && r->szName[0]; r = NextRow(r))
        if (r->nValue == value) {
            // The limit is the smaller of the caller's buffer and the record's own text field,
            // terminator included, so a longer text is cut short.
            lstrcpynW(buffer, r->szText, static_cast<int>(std::min<DWORD>(chars, sizeof r->szText / sizeof(WCHAR))));
            return;
        }
}

// The text of a built-in list item of that value (the unknown rows of the media type list).
void BuiltInText(LPCSTR listName, LONG value, WCHAR* buffer, DWORD chars) {
    buffer[0] = 0;
    DWORD size = 0, capacity = 0;
    const BYTE* list = FindBuiltInList(listName, 1, &size, &capacity);
    // Records are stepped by the size the lookup reports, not by sizeof(OptionItem). A reported
    // size too small to hold an OptionItem skips the list altogether, and an empty name ends it
    // before the capacity is reached.
    for (DWORD i = 0; list && size >= sizeof(OptionItem) && i < capacity; ++i) {
        const auto* item = reinterpret_cast<const OptionItem*>(list + static_cast<size_t>(i) * size);
        if (!item->szName[0]) break;
        if (item->nValue == value) {
            lstrcpynW(buffer, item->szText, static_cast<int>(std::min<DWORD>(chars, 48)));
            return;
        }
    }
}

void HeadingOf(LONG column, WCHAR* buffer, DWORD chars) {
    const WCHAR* text = ListHeading("Dlg_PaperSourceTraySetting", kColumnKeys[column]);
    // A heading that is not found becomes an empty string, so the column is still inserted and the
    // numbering of the columns after it does not change.
    lstrcpynW(buffer, text ? text : u"", static_cast<int>(chars));
}

// Without HDS_BUTTONS the headings no longer act as push buttons, so a click on one has no effect.
void RemoveHeaderButtons(HWND list) {
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    if (header) SetWindowLongW(header, GWL_STYLE, GetWindowLongW(header, GWL_STYLE) & ~HDS_BUTTONS);
}

void ClearColumns(HWND list) {
    // Deletes column 0 again and again, as the others move down by one each time; the message
    // returns 0 once no column is left.
    while (SendMessageW(list, LVM_DELETECOLUMN, 0, 0)) {}
}

void InsertColumn(HWND list, LONG at, const WCHAR* text, int width) {
    LVCOLUMNW col = {};
    col.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.fmt = LVCFMT_LEFT;
    col.cx = width;
    col.pszText = const_cast<WCHAR*>(text);
    col.iSubItem = at;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&col));
}

void SetCell(HWND list, LONG row, LONG column, const WCHAR* text) {
    // Ignoring a negative column lets RefreshTrayMediaRow pass map entries straight in, without
    // testing whether the kind is shown.
    if (column < 0) return;
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = const_cast<WCHAR*>(text);
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// The order of adding fixes the image numbers the drawing code uses. With orientation they are 0
// portrait, 1 landscape and 2 warning; without it the warning is image 0.
HIMAGELIST WarningImages(bool orientation) {
    HIMAGELIST images = ImageList_Create(16, 16, ILC_MASK, 3, 0);
    if (!images) return nullptr;
    if (orientation) {
        HMODULE library = GetImgResInst();
        for (WORD icon : {kPortraitIcon, kLandscapeIcon}) {
            HICON h = library ? static_cast<HICON>(LoadImageW(library, MAKEINTRESOURCEW(icon), IMAGE_ICON, 16, 16, 0))
                              : nullptr;
            if (!h) h = LoadIconW(nullptr, IDI_APPLICATION);
            ImageList_AddIcon(images, h);
        }
    }
    ImageList_AddIcon(images, LoadIconW(nullptr, IDI_WARNING));
    return images;
}

// Gives null for a missing DEVOPTION or an index outside TrayInfo, so a caller can pass a row's
// lParam unchecked.
const DevOptionTrayInfo* DeviceRow(SheetPage* session, LONG k) {
    const DEVOPTION* d = GetDevOption(session);
    return d && k >= 0 && k < DEVOPTION_TRAY_COUNT ? &d->TrayInfo[k] : nullptr;
}

bool TrayWarned(const InTrayItem* t) { return t && t->nValueHigh != 0; }

// The device custom paper whose tray numbers hold the tray (from 1); empty when none.
void DeviceCustomPaperName(LONG tray, WCHAR* buffer, DWORD chars) {
    buffer[0] = 0;
    const CustomPaperData* table = CustomPaperTable();
    if (!table) return;
    for (const CustomPaperDataEntry& e : table->Entries) {
        if (!e.szName[0]) continue;
        for (DWORD form : e.dwForms)
            if (form == static_cast<DWORD>(tray)) {
                // The copied name may fill its field without a terminator; the zeroed, larger
                // array supplies one before the conversion reads up to it.
                CHAR name[53] = {};
                std::memcpy(name, e.szName, sizeof e.szName);
                const int n =
                    MultiByteToWideChar(CP_ACP, 0, name, -1, buffer, static_cast<int>(std::min<DWORD>(chars, 25)));
                // The conversion returns 0 when the name does not fit, and what it left in the
                // buffer is dropped. The Size column then falls back to the model's own paper size
                // text.
                if (n <= 0) buffer[0] = 0;
                buffer[std::min<DWORD>(chars, 25) - 1] = 0;
                return;
            }
    }
}

LONG DialogType() {
    const ModelData* m = Model();
    return m ? m->Dlg_MediaType : 0;
}

}  // namespace

// ---- trays ----

std::vector<const InTrayItem*> ListedTrays() {
    std::vector<const InTrayItem*> out;
    const ModelData* m = Model();
    const LONG autoCode = AutoTrayCode();
    // The limit counts the trays taken, not the records read, so the automatic tray uses up no
    // place. The cap keeps each position a valid PTInfoEach index.
    for (const InTrayItem* t = m ? m->pInTray : nullptr;
         t && t->szName[0] && static_cast<LONG>(out.size()) < kTrayRowsMax; t = NextRow(t))
        if (t->nValue != autoCode) out.push_back(t);
    return out;
}

LONG AutoTrayCode() { return IN_TRAY_AUTO; }

// Converts a tray code into the position shared by ListedTrays, PTInfoEach and the rows of list
// 1848.
LONG ListedTrayOf(LONG code) {
    const auto trays = ListedTrays();
    for (size_t i = 0; i < trays.size(); ++i)
        if (trays[i]->nValue == code) return static_cast<LONG>(i);
    return -1;
}

// ---- which columns ----

BOOL IsMediaTypeListColumnShown(LPCSTR key) {
    // Decides in three steps: kinds that are never shown, kinds the model has no media property
    // for, and then the dialog type. A key that passes the first two is shown for types 1 and 4,
    // even if it names no column of the list.
    const ModelData* m = Model();
    if (!m || !key) return FALSE;
    auto is = [key](const char* k) { return lstrcmpiA(key, k) == 0; };
    // These four are refused here for every model, yet list 1844 can still have the size,
    // orientation and profile columns, because InitMediaTypeListColumns makes its own choice.
    if (is("MediaTypeList_Size") || is("MediaTypeList_Orient") || is("MediaTypeList_EPN") ||
        is("MediaTypeList_PaperPrf"))
        return FALSE;
    if ((is("MediaTypeList_Weight") && !m->MediaWeight) || (is("MediaTypeList_Color") && !m->MediaColor) ||
        (is("MediaTypeList_Hole") && !m->MediaPrePunched))
        return FALSE;
    if (is("MediaType_WeightUnitDoc") && !m->MediaType_WeightUnit) return FALSE;
    // Type 2 drops the weight, and type 3 drops weight, colour and hole, which leaves the paper
    // type. For example, MediaTypeList_Color on a model with MediaColor set is shown for type 2
    // and hidden for type 3.
    switch (DialogType()) {
        case 1:
        case 4: return TRUE;
        case 2: return !is("MediaTypeList_Weight");
        case 3: return !is("MediaTypeList_Weight") && !is("MediaTypeList_Color") && !is("MediaTypeList_Hole");
        default: return FALSE;
    }
}

// ---- the device's media type list 1844 ----

void InitMediaTypeListImages(HWND dlg) {
    HWND list = GetDlgItem(dlg, kMediaDeviceList);
    if (!list) return;
    // Created once and kept for later calls; UnsubclassMediaList destroys it and resets the
    // handle, so the next dialog builds a new one.
    if (!g_lists.deviceImages) g_lists.deviceImages = WarningImages(true);
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(g_lists.deviceImages));
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
}

// Rebuilds the columns of list 1844 and the map that FillMediaTypeList and DeviceImage rely on.
// The rows are deleted on the way, so a fill has to follow.
void InitMediaTypeListColumns(HWND dlg) {
    HWND list = GetDlgItem(dlg, kMediaDeviceList);
    const ModelData* m = Model();
    if (!list || !m) return;
    InitMediaTypeListImages(dlg);
    RemoveHeaderButtons(list);
    ClearColumns(list);
    const LONG type = DialogType();
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const int margin = header ? static_cast<int>(SendMessageW(header, HDM_GETBITMAPMARGIN, 0, 0)) : 0;
    g_lists.deviceColumns = 0;
    for (LONG c = 0; c < kColumns; ++c) {
        // Set before the test, so that a kind skipped below is marked hidden even if an earlier
        // dialog had shown it.
        g_lists.deviceColumnOf[c] = -1;
        // Tray, Size, Orient and Type have no condition and always get a column; the entry name
        // never gets one. Weight, colour and hole need the model's property as well as a suitable
        // dialog type.
        if ((c == kColProfile && !m->MediaPaperProfile) || c == kColEntryName ||
            (c == kColWeight && (type == 2 || type == 3 || !m->MediaWeight)) ||
            (c == kColColor && (type == 3 || !m->MediaColor)) || (c == kColHole && (type == 3 || !m->MediaPrePunched)))
            continue;
        WCHAR heading[DISP_STRING_CHARS] = {};
        HeadingOf(c, heading, DISP_STRING_CHARS);
        // Room for the heading, the header's margin on both sides and 36 pixels more. A heading of
        // 50 pixels with a margin of 6 gives 50 + 12 + 36 = 98. FillMediaTypeList fits the widths
        // again once the texts are there.
        const int width =
            static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(heading))) +
            2 * margin + 36;
        InsertColumn(list, g_lists.deviceColumns, heading, width);
        g_lists.deviceColumnOf[c] = g_lists.deviceColumns++;
    }
    InitMediaTypeListImages(dlg);
}

// Rebuilds the rows from DEVOPTION while keeping the scroll position, and returns the column count
// that the owner drawing needs. It returns 0 without touching the list when the control, the
// DEVOPTION or the model is missing.
LONG FillMediaTypeList(HWND dlg, SheetPage* session, int control, LONG unit) {
    HWND list = GetDlgItem(dlg, control);
    DEVOPTION* d = GetDevOption(session);
    const ModelData* m = Model();
    if (!list || !d || !m) return 0;
    // Remembers the last visible row before the rows are deleted: with top row 2 and 5 rows per
    // page it is 2 + 5 - 1 = 6.
    const LONG top = static_cast<LONG>(SendMessageW(list, LVM_GETTOPINDEX, 0, 0));
    const LONG visible = static_cast<LONG>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
    const LONG last = top + (visible > 0 ? visible - 1 : 0);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    const auto trays = ListedTrays();
    const LONG type = DialogType();
    for (size_t k = 0; k < trays.size() && k < DEVOPTION_TRAY_COUNT; ++k) {
        const InTrayItem* t = trays[k];
        DevOptionTrayInfo& row = d->TrayInfo[k];
        // Position k ties the listed tray to its device record, and the record is given that
        // tray's key and code. CopyDeviceStatusToTrays later finds records by this key. The
        // stamping has to come after CopyAcquiredTrayRows, which overwrites the whole array, keys
        // included.
        std::memcpy(row.szKey, t->szName, sizeof row.szKey);
        row.nValue = t->nValue;
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(k);
        item.pszText = const_cast<WCHAR*>(t->szText);
        // The drawing code goes back from a row to its tray and device record through this value
        // and not through the row number.
        item.lParam = static_cast<LPARAM>(k);
        const LONG at = static_cast<LONG>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        if (at < 0) continue;
        const DevOptionTrayInfo r = row;  // by value: the record is packed
        WCHAR text[160] = {};
        if (g_lists.deviceColumnOf[kColProfile] >= 0) {
            WCHAR value[129] = {};
            // An index of -2 shows the media type's text in place of a profile name. The six
            // spaces indent it, as they do the fallback text below, next to names that begin with
            // a number.
            if (r.nEntryNameIndex == -2) {
                RowText(m->pMediaType, r.nPaperType, value, 128);
                lstrcpyW(text, u"      ");
                lstrcatW(text, value);
            } else if (r.nEntryNameIndex >= 1 && r.nEntryNameIndex <= PAPER_PROFILE_DEVICE_MAX) {
                char number[8];
                // Index 7 gives "007-", and the entry name is appended to it. The loop below
                // copies no terminator; it need not, because text is zeroed anew for each row.
                std::snprintf(number, sizeof number, "%03d-", static_cast<int>(r.nEntryNameIndex));
                for (int i = 0; number[i]; ++i) text[i] = static_cast<WCHAR>(number[i]);
                std::memcpy(value, r.szEntryName, sizeof r.szEntryName);
                value[128] = 0;
                lstrcatW(text, value);
            } else {
                BuiltInText("MediaTypeList_PaperPrf", 0, value, 48);
                lstrcpyW(text, u"      ");
                lstrcatW(text, value);
            }
            SetCell(list, at, g_lists.deviceColumnOf[kColProfile], text);
        }
        if (g_lists.deviceColumnOf[kColSize] >= 0) {
            text[0] = 0;
            // Three sources in order, each tried when the one before left the text empty: the
            // device's custom paper for this tray, the model's paper sizes, the built-in list.
            // Custom papers number the trays from 1, so k = 0 asks for tray 1.
            if (!d->bNoPaperName[k]) DeviceCustomPaperName(static_cast<LONG>(k) + 1, text, 25);
            if (!text[0]) RowText(m->pPaperSize, r.nPaperSize, text, 48);
            if (!text[0]) BuiltInText("MediaTypeList_Size", r.nPaperSize, text, 48);
            SetCell(list, at, g_lists.deviceColumnOf[kColSize], text);
        }
        if (g_lists.deviceColumnOf[kColOrient] >= 0) {
            // Directions other than 1 and 2 are all looked up as -1, so they share one text.
            BuiltInText("MediaTypeList_Orient", r.nPaperDir == 1 || r.nPaperDir == 2 ? r.nPaperDir : -1, text, 48);
            SetCell(list, at, g_lists.deviceColumnOf[kColOrient], text);
        }
        if (g_lists.deviceColumnOf[kColType] >= 0) {
            RowText(m->pMediaType, r.nPaperType, text, 48);
            // A type the model does not list gets the built-in text of value -1, the same value
            // CopyDeviceStatusToTrays treats as nothing to copy.
            if (!text[0]) BuiltInText("MediaTypeList_Type", -1, text, 48);
            SetCell(list, at, g_lists.deviceColumnOf[kColType], text);
        }
        if (g_lists.deviceColumnOf[kColWeight] >= 0 && type != 2 && type != 3) {
            // With Dlg_DefaultMediaType 1 all rows use the unit passed in; otherwise each row uses
            // the unit held in its own byTrayFlag, so rows of one list can differ in unit.
            const LONG rowUnit = m->Dlg_DefaultMediaType == 1 ? unit : r.byTrayFlag;
            MediaWeightText(r.nPaperWeight, rowUnit, text, 48);
            if (!text[0]) BuiltInText("MediaTypeList_Weight", -1, text, 48);
            SetCell(list, at, g_lists.deviceColumnOf[kColWeight], text);
        }
        if (g_lists.deviceColumnOf[kColColor] >= 0) {
            RowText(m->pMediaColor, r.nPaperColor, text, 48);
            if (!text[0]) BuiltInText("MediaTypeList_Color", -1, text, 48);
            SetCell(list, at, g_lists.deviceColumnOf[kColColor], text);
        }
        if (g_lists.deviceColumnOf[kColHole] >= 0) {
            RowText(m->pMediaPrePunched, r.nPaperPrePunched, text, 48);
            // Unlike type, weight and colour, the hole value marks "not known" with 255 and not
            // -1; CopyDeviceStatusToTrays tests for the same number.
            if (!text[0]) BuiltInText("MediaTypeList_Hole", 255, text, 48);
            SetCell(list, at, g_lists.deviceColumnOf[kColHole], text);
        }
    }
    // Columns as wide as their texts: column 0 and the orientation draw a picture before theirs.
    const LONG orient = g_lists.deviceColumnOf[kColOrient];
    // Each bit stands for a column that draws a picture. With the orientation in column 2 the mask
    // is 1 | 4 = 5; with it hidden the mask is 1.
    FitListColumnsToTexts(list, 1u | (orient >= 0 ? 1u << orient : 0u));
    const LONG rows = static_cast<LONG>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    const bool hScroll = (GetWindowLongW(list, GWL_STYLE) & WS_HSCROLL) != 0;
    // Scrolls back to the remembered row, limited to the rows that exist now. With 11 rows and a
    // last visible row of 6 this gives 6, or 5 when a horizontal scroll bar is present. An empty
    // list gives -1 and is not scrolled.
    const LONG back = std::min(rows - 1, hScroll ? last - 1 : last);
    if (back >= 0) SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(back), FALSE);
    g_lists.deviceColumns = static_cast<LONG>(std::count_if(
        std::begin(g_lists.deviceColumnOf), std::end(g_lists.deviceColumnOf), [](LONG c) { return c >= 0; }));
    return g_lists.deviceColumns;
}

namespace {

// One owner-drawn report row: background, each cell's text (after its picture), the focus.
void DrawReportRow(HWND dlg, const DRAWITEMSTRUCT* item, LONG columns, bool highlight,
                   int (*imageOf)(HWND dlg, HWND list, LONG row, LONG column), HIMAGELIST images) {
    HWND list = item->hwndItem;
    // An item number of -1 means there is no row to draw, as in an empty list, so just the focus
    // is handled.
    if (item->itemID == static_cast<UINT>(-1)) {
        DrawItemFocus(item);
        return;
    }
    const bool disabled = !IsWindowEnabled(list);
    // The device list passes highlight as false, so its rows never look selected; in the tray list
    // the selected row shows which tray is being edited.
    const bool selected = highlight && (item->itemState & ODS_SELECTED) != 0;
    COLORREF background;
    if (disabled)
        background = GetSysColor(COLOR_BTNFACE);
    else if (selected)
        background = GetSysColor(COLOR_HIGHLIGHT);
    else {
        const COLORREF own = static_cast<COLORREF>(SendMessageW(list, LVM_GETTEXTBKCOLOR, 0, 0));
        // A text background with its high byte set, such as CLR_NONE, is no real colour, so the
        // window colour is used in its place.
        background = (own & 0xFF000000u) ? GetSysColor(COLOR_WINDOW) : own;
    }
    HBRUSH fill = CreateSolidBrush(background);
    RECT bounds = {};
    // LVM_GETITEMRECT reads from the left member which rectangle is wanted, so it must be set
    // before the message is sent.
    bounds.left = LVIR_BOUNDS;
    SendMessageW(list, LVM_GETITEMRECT, item->itemID, reinterpret_cast<LPARAM>(&bounds));
    RECT client = {};
    GetClientRect(list, &client);
    // Reaches to the right edge of the client area and not just to the last column, so no old
    // pixels stay beside the columns.
    RECT row = {bounds.left + 1, bounds.top, client.right - 1, bounds.bottom};
    FillRect(item->hDC, &row, fill);
    const int quarter = LOWORD(GetDialogBaseUnits()) / 4;
    const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(item->hDC, GetSysColor(disabled   ? COLOR_GRAYTEXT
                                                                   : selected ? COLOR_HIGHLIGHTTEXT
                                                                              : COLOR_WINDOWTEXT));
    // Starts at the row's own left edge, which becomes negative when the list is scrolled
    // sideways, so the cells move along with the header.
    int left = bounds.left;
    for (LONG c = 0; c < columns; ++c) {
        const int width = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
        RECT cell = {left, bounds.top, left + width, bounds.bottom};
        FillRect(item->hDC, &cell, fill);
        WCHAR text[261] = {};
        LVITEMW t = {};
        t.iSubItem = c;
        t.pszText = text;
        t.cchTextMax = 260;
        SendMessageW(list, LVM_GETITEMTEXTW, item->itemID, reinterpret_cast<LPARAM>(&t));
        int x = cell.left + quarter;
        const int image = imageOf(dlg, list, static_cast<LONG>(item->itemID), c);
        // Both -1 and a real image shift the text by 16 pixels, which keeps texts aligned in rows
        // with and without a picture. With a cell at 100 and a quarter unit of 2, the text starts
        // at 118, or at 102 for -2.
        if (image >= -1) x = cell.left + 16 + quarter;
        if (image >= 0 && images) ImageList_Draw(images, image, item->hDC, cell.left, cell.top, ILD_TRANSPARENT);
        SIZE extent = {};
        GetTextExtentPoint32W(item->hDC, text, lstrlenW(text), &extent);
        // Centres the text in the row: a height of 17 and a text height of 13 leave 4 pixels, 2 of
        // them above.
        const int y = cell.top + ((cell.bottom - cell.top) - extent.cy) / 2;
        ExtTextOutW(item->hDC, x, y, ETO_CLIPPED, &cell, text, static_cast<UINT>(lstrlenW(text)), nullptr);
        left += width;
    }
    // The device context belongs to the list, so its text colour and background mode are put back
    // before returning.
    SetTextColor(item->hDC, oldColour);
    SetBkMode(item->hDC, oldMode);
    DeleteObject(fill);
    if ((item->itemState & ODS_FOCUS) && GetFocus() == list) {
        RECT focus = {row.left, row.top + 1, row.right, row.bottom - 1};
        DrawFocusRect(item->hDC, &focus);
    }
}

// Finds the tray through the row's lParam, the position in ListedTrays that was stored when the
// row was inserted. A position outside the list gives null, which TrayWarned takes as no warning.
const InTrayItem* RowTray(HWND list, LONG row) {
    LVITEMW lv = {};
    lv.mask = LVIF_PARAM;
    lv.iItem = static_cast<int>(row);
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv));
    const auto trays = ListedTrays();
    return lv.lParam >= 0 && static_cast<size_t>(lv.lParam) < trays.size() ? trays[static_cast<size_t>(lv.lParam)]
                                                                           : nullptr;
}

// -2: no picture room; -1: room without a picture; else the image.
int DeviceImage(HWND dlg, HWND list, LONG row, LONG column) {
    if (column == 0) return TrayWarned(RowTray(list, row)) ? 2 : -1;
    // A hidden orientation is -1 in the map and can equal no drawn column, so no separate test for
    // it is needed.
    if (column == g_lists.deviceColumnOf[kColOrient]) {
        LVITEMW lv = {};
        lv.mask = LVIF_PARAM;
        lv.iItem = static_cast<int>(row);
        SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv));
        const DevOptionTrayInfo* r = DeviceRow(PageOf(dlg), static_cast<LONG>(lv.lParam));
        if (!r) return -1;
        const SHORT dir = r->nPaperDir;
        return dir == 1 ? 0 : 1;
    }
    return -2;
}

int TrayImage(HWND, HWND list, LONG row, LONG column) {
    if (column != 0) return -2;
    // Image 0 is the warning here, since the tray list's images are made without the two
    // orientation pictures.
    return TrayWarned(RowTray(list, row)) ? 0 : -1;
}

}  // namespace

void DrawMediaTypeListItem(HWND dlg, const DRAWITEMSTRUCT* item, LONG columns) {
    if (item) DrawReportRow(dlg, item, columns, false, DeviceImage, g_lists.deviceImages);
}

// ---- the per-tray list 1848 ----

void InitTrayMediaList(HWND dlg, SheetPage* session, LONG (*unitOf)(SheetPage*, LONG), bool withHole) {
    HWND list = GetDlgItem(dlg, kMediaTrayList);
    if (!list) return;
    g_lists.unitOf = unitOf;
    // Redrawing is off while columns and rows are rebuilt, which avoids flicker; the last line
    // must switch it on again or the list would stay unpainted.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    RemoveHeaderButtons(list);
    ClearColumns(list);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    RECT r = {};
    GetClientRect(list, &r);
    const LONG width = r.right - r.left;
    // Shares of the list's width: Tray (20 pixels more), the hidden columns, Type, Weight, Colour, Hole.
    const int percent[kColumns] = {20, 0, 0, 0, 0, 25, 20, 15, 10};
    g_lists.trayColumns = 0;
    for (LONG c = 0; c < kColumns; ++c) {
        g_lists.trayColumnOf[c] = -1;
        // The tray column is kept whatever the model says, because it names the row. The hole
        // column needs both the model's property and the caller's consent.
        if ((c != kColTray && !IsMediaTypeListColumnShown(kColumnKeys[c])) || (c == kColHole && !withHole)) continue;
        WCHAR heading[DISP_STRING_CHARS] = {};
        HeadingOf(c, heading, DISP_STRING_CHARS);
        InsertColumn(list, g_lists.trayColumns, heading,
                     static_cast<int>(width * percent[c] / 100 + (c == kColTray ? 20 : 0)));
        g_lists.trayColumnOf[c] = g_lists.trayColumns++;
    }
    if (!g_lists.trayImages) g_lists.trayImages = WarningImages(false);
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(g_lists.trayImages));
    const auto trays = ListedTrays();
    for (size_t n = 0; n < trays.size(); ++n) {
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(n);
        item.pszText = const_cast<WCHAR*>(trays[n]->szText);
        item.lParam = static_cast<LPARAM>(n);
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        // The map must be complete by now, as the cells are written through it. Position n is the
        // list row and the PTInfoEach index alike; without a unitOf function the unit is 0.
        RefreshTrayMediaRow(dlg, session, static_cast<LONG>(n), unitOf ? unitOf(session, static_cast<LONG>(n)) : 0);
    }
    FitListColumnsToTexts(list, 1u);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
}

// Shows the document's current media of one tray in its row. To be called after a change to
// PTInfoEach[row], since the list holds its own copy of the texts.
void RefreshTrayMediaRow(HWND dlg, SheetPage* session, LONG row, LONG unit) {
    HWND list = GetDlgItem(dlg, kMediaTrayList);
    const OEMDEV* o = GetDocSettings(session);
    const ModelData* m = Model();
    if (!list || !o || !m || row < 0 || row >= OEMDEV_PTINFO_COUNT) return;
    const OemPaperTypeInfo t = o->PTInfoEach[row];  // by value: the record is packed
    WCHAR text[64] = {};
    RowText(m->pMediaType, t.nPaperType2, text, 48);
    // A value without a text in the model leaves the cell as it was and does not clear it.
    if (text[0]) SetCell(list, row, g_lists.trayColumnOf[kColType], text);
    MediaWeightText(t.nPaperWeight, unit, text, 48);
    if (text[0]) SetCell(list, row, g_lists.trayColumnOf[kColWeight], text);
    RowText(m->pMediaColor, t.nPaperColor, text, 48);
    if (text[0]) SetCell(list, row, g_lists.trayColumnOf[kColColor], text);
    RowText(m->pMediaPrePunched, t.nPaperPrePunched, text, 48);
    if (text[0]) SetCell(list, row, g_lists.trayColumnOf[kColHole], text);
    InvalidateRect(list, nullptr, FALSE);
}

void DrawTrayMediaRow(HWND dlg, const DRAWITEMSTRUCT* item) {
    if (item) DrawReportRow(dlg, item, g_lists.trayColumns, true, TrayImage, g_lists.trayImages);
}

void SelectTrayMediaRow(HWND dlg, LONG row) {
    HWND list = GetDlgItem(dlg, kMediaTrayList);
    if (!list || row < 0) return;
    LVITEMW lv = {};
    // LVM_SETITEMSTATE changes just the bits named in stateMask; selection and focus are set
    // together so that keyboard movement starts from this row.
    lv.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    lv.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&lv));
    SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

LONG SelectedTrayMediaRow(HWND dlg) {
    HWND list = GetDlgItem(dlg, kMediaTrayList);
    // The search starts before the first row, and -1 comes back when no row is selected or the
    // list does not exist.
    return list ? static_cast<LONG>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)) : -1;
}

// ---- the media combo boxes ----

void MediaWeightText(LONG value, LONG unit, WCHAR* buffer, DWORD chars) {
    buffer[0] = 0;
    const ModelData* m = Model();
    for (const MediaWeightRecord* r = m ? m->pMediaWeight : nullptr; r && r->szName[0]; r = NextRow(r)) {
        if (r->nValue != value) continue;
        // A unit outside the known range, or one without its own text for this weight, falls back
        // to the record's plain text. The buffer stays empty only when the value is not in the
        // list or has no text at all.
        const WCHAR* text =
            unit >= 0 && unit < WEIGHT_UNIT_COUNT ? GetIndexedTextEntry(m, r, static_cast<BYTE>(unit)) : nullptr;
        if (!text || !text[0]) text = r->szText;
        lstrcpynW(buffer, text, static_cast<int>(std::min<DWORD>(chars, 48)));
        return;
    }
}

namespace {

template <class Row>
void FillCombo(HWND dlg, int id, const Row* list) {
    HWND combo = GetDlgItem(dlg, id);
    if (!combo) return;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const Row* r = list; r && r->szName[0]; r = NextRow(r)) {
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r->szText));
        // The item data is the model's own record, not a copy, so the model data must stay loaded
        // while the combo box is in use. The index returned by CB_ADDSTRING is used because a
        // sorted combo box may place the item elsewhere.
        if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(r));
    }
}

}  // namespace

void FillWeightCombo(HWND dlg, LONG unit) {
    HWND combo = GetDlgItem(dlg, kMediaWeightCombo);
    const ModelData* m = Model();
    if (!combo || !m) return;
    // Emptying the box also drops its selection, so after refilling for another unit the weight
    // has to be selected again.
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const MediaWeightRecord* r = m->pMediaWeight; r && r->szName[0]; r = NextRow(r)) {
        WCHAR text[64] = {};
        MediaWeightText(r->nValue, unit, text, 48);
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(r));
    }
}

// Fills whichever of the five combo boxes the dialog has; the helpers pass over a control that
// does not exist. Nothing is selected yet, which is left to SelectMediaCombos.
void FillMediaCombos(HWND dlg, LONG unit) {
    const ModelData* m = Model();
    if (!m) return;
    FillCombo(dlg, kMediaTypeCombo, m->pMediaType);
    FillWeightCombo(dlg, unit);
    FillCombo(dlg, kMediaColorCombo, m->pMediaColor);
    FillCombo(dlg, kMediaHoleCombo, m->pMediaPrePunched);
    FillCombo(dlg, kMediaUnitCombo, m->pMediaType_WeightUnitDoc);
}

BOOL SelectComboByValue(HWND dlg, int id, LONG value) {
    HWND combo = GetDlgItem(dlg, id);
    if (!combo) return FALSE;
    const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        // Each record is read as an OptionItem, whatever list it came from, so the record types
        // must agree with it in the place of nValue. CB_ERR has to be ruled out before the pointer
        // is followed.
        const auto* row =
            reinterpret_cast<const OptionItem*>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        if (row && row != reinterpret_cast<const OptionItem*>(CB_ERR) && row->nValue == value) {
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return TRUE;
        }
    }
    // A value that is not in the list leaves the box without a selection, so it does not go on
    // showing the former choice.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return FALSE;
}

// Leaves *value untouched when it returns FALSE, so a caller must test the result or set a default
// first.
BOOL ComboValue(HWND dlg, int id, LONG* value) {
    HWND combo = GetDlgItem(dlg, id);
    const LRESULT at = combo ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
    if (at < 0) return FALSE;
    const auto* row =
        reinterpret_cast<const OptionItem*>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    if (!row || row == reinterpret_cast<const OptionItem*>(CB_ERR)) return FALSE;
    *value = row->nValue;
    return TRUE;
}

void SelectMediaCombos(HWND dlg, const OemPaperTypeInfo& row) {
    // Covers the four media values but not the weight unit; ChangeMediaValue selects that box
    // itself.
    const OemPaperTypeInfo r = row;
    SelectComboByValue(dlg, kMediaTypeCombo, r.nPaperType2);
    SelectComboByValue(dlg, kMediaWeightCombo, r.nPaperWeight);
    SelectComboByValue(dlg, kMediaColorCombo, r.nPaperColor);
    SelectComboByValue(dlg, kMediaHoleCombo, r.nPaperPrePunched);
}

BOOL DrawMediaCombo(const DRAWITEMSTRUCT* item, LONG unit) {
    if (!item) return FALSE;
    const int id = static_cast<int>(item->CtlID);
    if (id != kMediaTypeCombo && id != kMediaWeightCombo && id != kMediaColorCombo && id != kMediaHoleCombo &&
        id != kMediaUnitCombo)
        return FALSE;
    DrawItemBackground(item);
    // With no selection the item number is -1 and its data is not a record, so only background and
    // focus are drawn.
    if (item->itemID != static_cast<UINT>(-1)) {
        const auto* row = reinterpret_cast<const OptionItem*>(item->itemData);
        WCHAR text[64] = {};
        // The weight is worked out again for the unit given and not taken from the stored string,
        // so the drawing follows the unit passed in; the other boxes use their stored text.
        if (row && id == kMediaWeightCombo)
            MediaWeightText(row->nValue, unit, text, 48);
        else if (row)
            SendMessageW(item->hwndItem, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
        DrawIconTextItem(item, row && row->nValueHigh ? 32515 : 0, text);
    }
    DrawItemFocus(item);
    return TRUE;
}

BOOL MeasureMediaCombo(LPARAM lp) {
    auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
    if (!m) return FALSE;
    const int id = static_cast<int>(m->CtlID);
    // The same five ids are tested in DrawMediaCombo and ChangeMediaValue; a further media combo
    // box has to be added in all three.
    if (id != kMediaTypeCombo && id != kMediaWeightCombo && id != kMediaColorCombo && id != kMediaHoleCombo &&
        id != kMediaUnitCombo)
        return FALSE;
    m->itemHeight = 16;
    return TRUE;
}

OemPaperTypeInfo* DocumentTrayRow(SheetPage* session, LONG row) {
    OEMDEV* o = GetDocSettings(session);
    return o && row >= 0 && row < OEMDEV_PTINFO_COUNT ? &o->PTInfoEach[row] : nullptr;
}

// Reads the choice first, then lets RunChange apply and check it. False means that the value did
// not stay, which also covers a missing document or row, an id that is no media combo box and a
// box without a selection.
bool ChangeMediaValue(HWND dlg, SheetPage* session, int id, OemPaperTypeInfo* row, bool documentType) {
    OEMDEV* o = GetDocSettings(session);
    LONG value = 0;
    if (!o || !row || !ComboValue(dlg, id, &value)) return false;
    if (id != kMediaTypeCombo && id != kMediaWeightCombo && id != kMediaColorCombo && id != kMediaHoleCombo &&
        id != kMediaUnitCombo)
        return false;
    const ChangeOutcome out = RunChange(
        PopupRoad(dlg, session, nullptr, static_cast<WORD>(id)), {Member{row, sizeof *row}, OEM_MEMBER(o, nMediaType)},
        [&](HWND, SheetPage*) {
            switch (id) {
                case kMediaTypeCombo:
                    row->nPaperType2 = static_cast<SHORT>(value);
                    // The page decides through documentType whether a paper type also becomes the
                    // document's own; the other values touch nothing but the row.
                    if (documentType) o->nMediaType = static_cast<SHORT>(value);
                    break;
                case kMediaWeightCombo: row->nPaperWeight = static_cast<SHORT>(value); break;
                case kMediaColorCombo: row->nPaperColor = static_cast<SHORT>(value); break;
                case kMediaHoleCombo: row->nPaperPrePunched = static_cast<BYTE>(value); break;
                default: row->nPaperWeightUnit = static_cast<SHORT>(value); break;
            }
            return true;
        },
        [row](HWND d, SheetPage*) {
            // Reads the row afresh instead of using the rejected value, so the boxes show what the
            // row holds at that moment.
            SelectMediaCombos(d, *row);
            SelectComboByValue(d, kMediaUnitCombo, row->nPaperWeightUnit);
        });
    return !out.refused;
}

// ---- device status ----

void CopyAcquiredTrayRows(SheetPage* session) {
    MediaWorkArea* w = GetSessionMediaArea(session);
    DEVOPTION* d = GetDevOption(session);
    if (!w || !d || !w->bAcquired) return;
    // Replaces the complete array, keys included, so FillMediaTypeList must run afterwards to
    // stamp the keys again. Without an acquisition the rows already in DEVOPTION are kept.
    std::memcpy(d->TrayInfo, w->TrayRows, sizeof d->TrayInfo);
}

// Matches by key in two steps, listed tray to device record and device record to document row, so
// the order of the two arrays does not matter. Values in columns not shown stay as the document
// has them.
void CopyDeviceStatusToTrays(SheetPage* session, BOOL withUnit) {
    OEMDEV* o = GetDocSettings(session);
    const DEVOPTION* d = GetDevOption(session);
    if (!o || !d) return;
    const bool type = IsMediaTypeListColumnShown("MediaTypeList_Type") != 0;
    const bool weight = IsMediaTypeListColumnShown("MediaTypeList_Weight") != 0;
    const bool color = IsMediaTypeListColumnShown("MediaTypeList_Color") != 0;
    const bool hole = IsMediaTypeListColumnShown("MediaTypeList_Hole") != 0;
    for (const InTrayItem* t : ListedTrays()) {
        for (const DevOptionTrayInfo& dr : d->TrayInfo) {
            // The keys are copied into arrays one byte longer, so that a key using all 32 bytes is
            // still terminated for the comparison.
            CHAR deviceKey[33] = {}, key[33] = {};
            std::memcpy(deviceKey, dr.szKey, 32);
            std::memcpy(key, t->szName, 32);
            if (!deviceKey[0] || lstrcmpiA(deviceKey, key) != 0) continue;
            const DevOptionTrayInfo r = dr;
            for (OemPaperTypeInfo& p : o->PTInfoEach) {
                CHAR own[33] = {};
                std::memcpy(own, p.szKey, 32);
                // The first row without a key ends the document's list, so rows behind a gap are
                // not looked at.
                if (!own[0]) break;
                if (lstrcmpiA(own, deviceKey) != 0) continue;
                if (type && r.nPaperType != -1) p.nPaperType2 = r.nPaperType;
                // Values the device did not report are skipped one by one. A record with type 5
                // and weight -1 sets the type but leaves both the weight and its unit alone, as
                // the unit is taken only along with a weight.
                if (weight && r.nPaperWeight != -1) {
                    p.nPaperWeight = r.nPaperWeight;
                    if (withUnit) p.nPaperWeightUnit = r.byTrayFlag;
                }
                if (color && r.nPaperColor != -1) p.nPaperColor = r.nPaperColor;
                if (hole && r.nPaperPrePunched != 255) p.nPaperPrePunched = r.nPaperPrePunched;
                break;
            }
        }
    }
}

// ---- the engine's view ----

void SetTrayMediaMode(SheetPage* session, LONG mode) {
    g_selection.nActivePage = mode;
    // The mode is kept twice: in g_selection for the dialogs, and in the session's constraint work
    // area when there is one. Setting it through this function keeps the two the same.
    if (ConstraintWorkArea* w = WorkAreaFields(GetSessionWorkArea(session))) w->nMediaDialogMode = mode;
}

// Returns the single shared object by reference, so a dialog can write the reference values
// directly. They stay until they are overwritten and are not reset when a dialog closes.
MediaSelectionState& MediaSelection() { return g_selection; }

// ---- the list subclass ----

LRESULT CALLBACK MediaListSubclassProc(HWND list, UINT message, WPARAM wp, LPARAM lp) {
    const int slot = GetDlgCtrlID(list) == kMediaDeviceList ? 0 : 1;
    WNDPROC previous = g_lists.previous[slot];
    // The invalidation comes before the list's own procedure handles WM_PAINT, so its update
    // region already spans the whole client area. Later it would only ask for another paint.
    if (message == WM_PAINT) {
        RECT client = {};
        GetClientRect(list, &client);
        InvalidateRect(list, &client, FALSE);
    }
    return previous ? CallWindowProcW(previous, list, message, wp, lp) : DefWindowProcW(list, message, wp, lp);
}

void SubclassMediaList(HWND dlg, int id) {
    HWND list = GetDlgItem(dlg, id);
    const int slot = id == kMediaDeviceList ? 0 : 1;
    // A second call must do nothing: it would store this procedure as its own predecessor, and
    // each message would then call itself without end.
    if (!list || g_lists.previous[slot]) return;
    g_lists.previous[slot] = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MediaListSubclassProc)));
}

// Undoes SubclassMediaList and frees the image list that the Init function made. The slot and the
// handle are cleared even when the control no longer exists, so the next dialog starts afresh.
void UnsubclassMediaList(HWND dlg, int id) {
    HWND list = GetDlgItem(dlg, id);
    const int slot = id == kMediaDeviceList ? 0 : 1;
    if (list && g_lists.previous[slot])
        SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_lists.previous[slot]));
    g_lists.previous[slot] = nullptr;
    HIMAGELIST& images = id == kMediaDeviceList ? g_lists.deviceImages : g_lists.trayImages;
    if (images) {
        // Taken from the list before it is destroyed, so the control is not left with a dead
        // handle that it might draw with or destroy once more.
        if (list) SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
        ImageList_Destroy(images);
        images = nullptr;
    }
}

// ---- The steps the media dialogs and their pages share ----

bool OfferMediaPopup(WORD hook, HWND dlg, UINT message, WPARAM wp, LPARAM lp, INT_PTR* result) {
    // A message taken by the hook ends here with its answer in result. Otherwise the combo
    // behaviour runs and false is returned, so the dialog procedure goes on with its own handling.
    if (OfferPopupToHook(hook, dlg, message, wp, lp, result)) return true;
    ComboBehaviourProc(dlg, message, wp, lp);
    return false;
}

LONG DocumentWeightUnit(SheetPage* session) {
    const OEMDEV* o = GetDocSettings(session);
    return o ? o->byMediaWeightUnit : 0;
}

// Label and combo box share one fate, decided by the column key. Controls are disabled here but
// never enabled, so one that was disabled earlier stays that way.
void ShowMediaControls(HWND dlg, std::span<const MediaControl> controls, bool locked,
                       std::initializer_list<int> lockedIds) {
    for (const MediaControl& c : controls) {
        const bool shown = IsMediaTypeListColumnShown(c.column) != 0;
        for (int id : {c.label, c.combo}) {
            ShowDlgItem(dlg, id, shown);
            if (shown && locked) EnableWindow(GetDlgItem(dlg, id), FALSE);
        }
    }
    // Independent of locked: without permission the listed ids are disabled whether or not they
    // belong to a control of the span.
    if (!HasChangePermission(PageOf(dlg)))
        for (int id : lockedIds) EnableWindow(GetDlgItem(dlg, id), FALSE);
}

// Chooses the drawing by control id. Ids other than the two lists go to DrawMediaCombo, whose
// FALSE tells the dialog that the item is not one of the media controls.
BOOL DrawMediaDialogItem(HWND dlg, const DRAWITEMSTRUCT* item, LONG deviceColumns, LONG unit) {
    if (!item) return FALSE;
    if (item->CtlID == kMediaDeviceList)
        DrawMediaTypeListItem(dlg, item, deviceColumns);
    else if (item->CtlID == kMediaTrayList)
        DrawTrayMediaRow(dlg, item);
    else
        return DrawMediaCombo(item, unit);
    return TRUE;
}

// Copies the whole settings structure back, so changes made while the dialog was open are dropped
// together, not just the media. The dialog closes even when there are no settings or no saved copy
// to return to.
void CancelMediaDialog(HWND dlg, SheetPage* session, INT_PTR result) {
    if (OEMDEV* o = GetDocSettings(session))
        if (const OEMDEV* saved = GetSavedDocSettings(session)) *o = *saved;
    EndDialog(dlg, result);
}

LONG ShowDeviceMediaList(HWND dlg, SheetPage* session) {
    // The order matters: the acquired rows come first because the fill reads and stamps them, and
    // the columns come before the fill because it writes through their map. The caller keeps the
    // count for DrawMediaDialogItem.
    CopyAcquiredTrayRows(session);
    InitMediaTypeListColumns(dlg);
    return FillMediaTypeList(dlg, session, kMediaDeviceList, DocumentWeightUnit(session));
}
