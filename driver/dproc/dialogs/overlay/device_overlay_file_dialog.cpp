// The device overlay file table (3141). It changes no setting: it hands a number back and stores the
// user's order of the numbers.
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
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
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

// ==== The device overlay file table (3141) ===================================================

namespace devovl {
namespace {

// Both the caption and the table answer with the same help number. The {0, 0} pair closes the
// list.
const HelpPair kFileHelp[] = {{IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_DEV_FILE_LIST, 13490},
                              {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_DEV_FILE_VIEW, 13490},
                              {0, 0}};

// One column of the table: the key under which DialogText finds its title, its width and
// alignment, and the record field whose text fills its cells. The number is no record field, so
// its column carries kFields, and FillFileRows starts at column 1 so that this value never reaches
// RecordText.
struct FileColumn {
    const char* key;
    int width;
    int format;
    Field field;  // kFields for the number column
};
// The position in this array is the column index used for filling, sorting and header images. The
// number has to stay first, because GetRowOverlayNo reads column 0 and the sort breaks ties on it.
const FileColumn kFileColumns[] = {
    {"DevOvlDevListNO", 35, LVCFMT_CENTER, kFields},  {"DevOvlDevListName", 100, LVCFMT_LEFT, kName},
    {"DevOvlDevListPaper", 100, LVCFMT_LEFT, kPaper}, {"DevOvlDevListOrientation", 100, LVCFMT_LEFT, kOrientation},
    {"DevOvlDevListColor", 80, LVCFMT_LEFT, kColor},  {"DevOvlDevListResolution", 80, LVCFMT_LEFT, kResolution},
    {"DevOvlDevListDate", 100, LVCFMT_LEFT, kDate}};
// Has to match the number of entries in kFileColumns, which the loops over the columns index up to
// this bound.
constexpr int kColumns = 7;

// One file table at a time: its sort state, the row each number was loaded in and the list's own
// procedure.
struct FileState {
    SheetPage* session = nullptr;
    // Null while no table is open. The notify and destroy handlers compare it with their own
    // window before they touch this state.
    HWND dlg = nullptr;
    int sortColumn = 0;
    int sortState = 0;  // 0 unsorted, 1 ascending, 2 descending
    // Element n - 1 holds the row in which number n was loaded. If number 7 was loaded into row 0,
    // element 6 is 0, and the unsorted state uses that to put the row back on top.
    std::vector<LONG> rowOfNo;
    // Owned here and destroyed in WM_DESTROY; the header only borrows it.
    HIMAGELIST images = nullptr;
    HWND tip = nullptr;
    WNDPROC listProc = nullptr;
};
FileState g_file;

HWND FileList() {
    return g_file.dlg ? GetDlgItem(g_file.dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_DEV_FILE_VIEW) : nullptr;
}

// Reads one cell into a fixed buffer. The buffer is cleared first, so a read that delivers nothing
// yields an empty text, and a longer cell is cut to 127 characters.
void CellText(HWND list, int row, int column, WCHAR (&text)[128]) {
    std::memset(text, 0, sizeof text);
    LVITEMW li{};
    li.iSubItem = column;
    li.pszText = text;
    li.cchTextMax = 128;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&li));
    text[127] = 0;
}

// The list view passes the lParam values of two items, and they are used here as row indexes. That
// is why the rows are loaded with their own index and RenumberRows runs after each sort.
int CALLBACK CompareDevOverlayRows(LPARAM a, LPARAM b, LPARAM context) {
    HWND list = reinterpret_cast<HWND>(context);
    // The unsorted state is itself a sort, back to the rows recorded when the table was filled.
    // Two different listed numbers have different loaded rows, so no tie has to be reported.
    if (g_file.sortState == 0) {
        const LONG na = GetRowOverlayNo(list, static_cast<int>(a)), nb = GetRowOverlayNo(list, static_cast<int>(b));
        const auto load = [](LONG n) {
            // Loaded rows run from 0 to 99, so a number outside the range gets 100 and sorts
            // behind them.
            return n >= 1 && n <= kNumbers ? g_file.rowOfNo[static_cast<size_t>(n - 1)] : kNumbers;
        };
        return load(na) > load(nb) ? 1 : -1;
    }
    WCHAR ta[128], tb[128];
    CellText(list, static_cast<int>(a), g_file.sortColumn, ta);
    CellText(list, static_cast<int>(b), g_file.sortColumn, tb);
    const int result = CompareDevOverlayTexts(ta, tb);
    // Only the comparison of the clicked column is reversed for descending order. Rows with equal
    // texts fall through to the number column and stay in ascending order: with the same paper, 3
    // comes before 12 in both directions.
    if (result) return g_file.sortState == 2 ? -result : result;
    CellText(list, static_cast<int>(a), 0, ta);
    CellText(list, static_cast<int>(b), 0, tb);
    return CompareDevOverlayTexts(ta, tb);
}

// Puts an image of the header's image list beside a column title, or takes it away when `image` is
// negative.
void SetTitleImage(HWND list, int column, int image) {
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    if (!header) return;
    HDITEMW hi{};
    // The present format is read first, so that only the image bits change and the title keeps its
    // alignment.
    hi.mask = HDI_FORMAT;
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

// Sets each item's lParam to its present row again. An item moved from row 6 to row 0 still
// carries 6 after the sort, and the next comparison would read the wrong row for it.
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

// Repeated clicks on one column step through ascending, descending and loaded order (1, 2, 0),
// while a click on another column starts at ascending. The selection moves with its row, so the
// selected row is scrolled back into view at the end.
void SortByColumn(HWND list, int column) {
    if (column < 0 || column >= kColumns) return;
    // The old column loses its arrow before sortColumn is overwritten, since afterwards nothing
    // records which title carried it.
    SetTitleImage(list, g_file.sortColumn, -1);
    if (column == g_file.sortColumn) {
        g_file.sortState = (g_file.sortState + 1) % 3;
    } else {
        g_file.sortColumn = column;
        g_file.sortState = 1;
    }
    if (g_file.sortState) SetTitleImage(list, column, g_file.sortState == 1 ? 0 : 1);
    SendMessageW(list, LVM_SORTITEMS, reinterpret_cast<WPARAM>(list), reinterpret_cast<LPARAM>(CompareDevOverlayRows));
    RenumberRows(list);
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
        // The order of the two icons fixes their image numbers: SortByColumn uses 0 for ascending
        // and 1 for descending.
        for (WORD icon :
             {WORD(IDC_PER_PAGE_COMPACT_PER_PAGE_LIST_NAME_LIST), WORD(IDC_LAYOUT_POPUPS3_MEDIA_COLOR_LIST)})
            if (HICON h = res ? LoadIconW(res, MAKEINTRESOURCEW(icon)) : nullptr) {
                ImageList_AddIcon(g_file.images, h);
                DestroyIcon(h);
            }
        SendMessageW(header, HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(g_file.images));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
}

// Loads the numbers in the given order and selects the row of g_chosenNo, which the opening dialog
// set beforehand. `order` must hold numbers from 1 to 100 only, because n - 1 indexes rowOfNo
// directly.
void FillFileRows(HWND list, const LONG (&order)[100]) {
    const DevOverlayEntry* table = SheetDevOverlayTable(g_file.session);
    int chosenRow = -1;
    for (int row = 0; row < kNumbers; ++row) {
        const LONG n = order[row];
        WCHAR number[16] = {};
        // The padding to four places makes the text comparison agree with the numeric one: "   9"
        // sorts before "  10" because a space is lower than the digit 1.
        wsprintfW(number, u"%4d", static_cast<int>(n));
        InsertRow(list, row, number, row);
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
    // For the last column this width setting also takes up the space left in the list.
    SendMessageW(list, LVM_SETCOLUMNWIDTH, kColumns - 1, LVSCW_AUTOSIZE_USEHEADER);
}

// Prepares the state before the list is touched: the subclass procedure reads g_file, and rowOfNo
// must have its hundred elements before FillFileRows writes to them.
void FileStart(HWND dlg, SheetPage* session) {
    g_file = {};
    g_file.session = session;
    g_file.dlg = dlg;
    g_file.rowOfNo.assign(kNumbers, 0);
    ApplyTexts(dlg, FindDispTable("Dlg_DevOvlDevFile"));
    CreateStopIconToolTips(dlg);
    g_file.tip = CreateToolTipWnd(dlg);
    HWND list = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_DEV_FILE_VIEW);
    if (list) {
        g_file.listProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DevOvlFileListProc)));
        BuildFileColumns(dlg, list);
        LONG order[100];
        ReadOrder(session, order);
        FillFileRows(list, order);
    }
    DoConstraintsCore(FALSE, dlg, g_file.tip, 0, -1, nullptr, 0);
    if (!HasChangePermission(session))
        Disable(dlg,
                {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_DEV_FILE_LIST, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_DEV_FILE_VIEW});
}

// Takes the rows as they now stand, so a sort the user left in place becomes the stored order. It
// returns true in each case; an incomplete reading skips only the storing, and the dialog still
// closes.
bool FileOk(HWND dlg) {
    HWND list = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_DEV_FILE_VIEW);
    if (!list) return true;
    LONG order[100];
    DefaultOrder(order);
    const int n = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    bool complete = n == kNumbers;
    // One slot more than there are numbers, so that a number from 1 to 100 is its own index.
    bool seen[101] = {};
    for (int row = 0; row < n && row < kNumbers; ++row) {
        const LONG number = GetRowOverlayNo(list, row);
        // A number out of range or met twice spoils the whole order, which is then not written.
        if (number < 1 || number > kNumbers || seen[number])
            complete = false;
        else
            seen[number] = true, order[row] = number;
        // With no row selected, g_chosenNo keeps the number the opener put there.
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
    // An item number of -1 means that there is no row to draw, only the focus to show.
    if (item->itemID == static_cast<UINT>(-1)) {
        DrawItemFocus(item);
        return;
    }
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    RECT client{};
    GetClientRect(list, &client);
    // The fill runs to the right edge of the client area and not just to the end of the last
    // column, which is why DevOvlFileListProc widens the area to repaint.
    RECT row = {item->rcItem.left + 1, item->rcItem.top, client.right - 1, item->rcItem.bottom};
    // A list without a text background colour falls back to the window colour, and a selected row
    // overrides both.
    COLORREF back = static_cast<COLORREF>(SendMessageW(list, LVM_GETTEXTBKCOLOR, 0, 0));
    if (back == CLR_NONE) back = GetSysColor(COLOR_WINDOW);
    if (selected) back = GetSysColor(COLOR_HIGHLIGHT);
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(item->hDC, &row, brush);
    DeleteObject(brush);
    SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawRowTexts(item, kColumns);
    if (focus) DrawFocusRect(item->hDC, &row);
}

}  // namespace
}  // namespace devovl

// Characters other than digits are skipped, so the padded "  42" gives 4 and then 42. A text
// without digits gives 0, which callers treat as out of range. The limit on n keeps the result at
// 999999999 or less, within a LONG.
LONG GetRowOverlayNo(HWND list, int row) {
    WCHAR text[128];
    CellText(list, row, 0, text);
    LONG n = 0;
    for (const WCHAR* c = text; *c; ++c)
        if (*c >= u'0' && *c <= u'9' && n < 100000000) n = n * 10 + (*c - u'0');
    return n;
}

// A text that is the beginning of another sorts first, because its terminating zero is the lower
// unit: "A4" against "A4R" gives -1. Case and language play no part.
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
            // This has to happen before the message is passed on, because the list's own painting
            // takes the update area and marks it as done.
            InvalidateRect(list, &dirty, FALSE);
        }
    }
    return g_file.listProc ? CallWindowProcW(g_file.listProc, list, message, wp, lp)
                           : DefWindowProcW(list, message, wp, lp);
}

// The hook sees each message first and can answer it in place of the dialog. Of the rest, the
// dialog handles its owner-drawn table, header clicks, its buttons and the release of g_file.
INT_PTR CALLBACK DevOverlayFileDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(3141, dlg, message, wp, lp, &hooked)) return hooked;
    switch (message) {
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kFileHelp) ? TRUE : FALSE;
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            // For a fixed-height owner-drawn list this message arrives before WM_INITDIALOG, so
            // the answer may not depend on g_file.
            if (!m || m->CtlID != IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_DEV_FILE_VIEW) return FALSE;
            m->itemHeight = 16;
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item || item->CtlID != IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_DEV_FILE_VIEW) return FALSE;
            DrawFileRow(item);
            return TRUE;
        }
        case WM_INITDIALOG:
            SetWindowLongPtrW(dlg, DWLP_USER, lp);
            FileStart(dlg, PageOf(lp));
            return TRUE;
        case WM_NOTIFY: {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
            if (hdr && hdr->idFrom == IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_DEV_FILE_VIEW &&
                hdr->code == static_cast<UINT>(LVN_COLUMNCLICK) && g_file.dlg == dlg) {
                SortByColumn(hdr->hwndFrom, reinterpret_cast<const NMLISTVIEW*>(lp)->iSubItem);
                return TRUE;
            }
            return FALSE;
        }
        case WM_COMMAND:
            // The whole wParam is compared, so both the control and the notification code must
            // match. BN_CLICKED is 0, so Enter and Escape, which arrive as plain IDOK and
            // IDCANCEL, land here too.
            switch (wp) {
                case MAKEWPARAM(IDOK, BN_CLICKED):
                    if (FileOk(dlg)) EndDialog(dlg, IDOK);
                    return TRUE;
                case MAKEWPARAM(IDCANCEL, BN_CLICKED): EndDialog(dlg, IDCANCEL); return TRUE;
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, 13480); return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            if (g_file.dlg == dlg) {
                // The list outlives this message, so it gets its own procedure back before g_file
                // is cleared and listProc is lost.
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
