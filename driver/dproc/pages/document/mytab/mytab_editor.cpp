// The My Tab editor (template 820): the candidate groups of each page in a list, the two columns of
// My Tab in two more, and buttons that move groups between them. OK stores the arrangement.
#include <cstring>
#include <string>

#include "base/disp_strings.h"
#include "framework/framework.h"
#include "framework/page_param.h"
#include "model_data.h"
#include "pages/document/mytab/mytab.h"
#include "pages/document/page_frame.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/memory.h"
#include "win/resources.h"
#include "win/strings.h"
#include "ids/basics_ids.h"
#include "ids/mytab_ids.h"
#include "ids/stamp_ids.h"

namespace {

// The three list boxes and the page tabs, by control id. MoveEditorItem takes the list ids as
// source and target and treats kItems differently: a group added from it stays there, and one
// moved to it is simply taken out of its column.
constexpr int kItems = IDC_MYTAB_MT_CONTROL_LIST_LIST, kLeft = IDC_MYTAB_MT_LEFT_LIST_LIST,
              kRight = IDC_MYTAB_MT_RIGHT_LIST_LIST, kPages = IDC_MYTAB_MT_CONTROL_TABS;

// Both signs of a doubled "&&" are dropped as well, and a null text gives an empty string. The
// rows are drawn with DT_NOPREFIX, so an ampersand left in would show.
std::u16string WithoutAmpersands(const WCHAR* text) {
    std::u16string s;
    for (; text && *text; ++text)
        if (*text != u'&') s += *text;
    return s;
}

// The first text of the pages' tables, in table order, whose first control is the id.
std::u16string EntryText(LONG id) {
    // A page without a table is skipped; a table ends at the entry whose first control id is 0.
    for (int row = 0; row < MYTAB_PAGE_ROWS; ++row)
        if (const DispStringEntry* e = MyTabPageTexts(row))
            for (; e->nIds[0]; ++e)
                if (e->nIds[0] == id) {
                    std::u16string t = WithoutAmpersands(e->szText);
                    // An entry whose text is empty does not end the search, so a later entry for
                    // the same id can still supply the name.
                    if (!t.empty()) return t;
                }
    return {};
}

// An empty result means the group has no name to show, and the callers then leave it out of their
// lists.
std::u16string ItemText(LONG id) {
    std::u16string text = EntryText(id);
    if (text.empty()) return text;
    if (id == IDC_BASICS_ZOOM) {
        const ModelData* m = ProcModel();
        WCHAR shown[128] = {};
        // The zoom entry's text is itself a format that takes the smallest and largest zoom.
        // Without a model, or when formatting fails, the unformatted text stays.
        if (m && wnsprintfW(shown, 128, text.c_str(), m->Zoom_Min, m->Zoom_Max) > 0) text = shown;
    }
    auto join = [&](LONG other) {
        const std::u16string more = EntryText(other);
        if (!more.empty()) text += u", " + more;
    };
    if (id == IDC_STAMP_DATE_TIME) join(IDC_STAMP_PAGE_NUMBER);
    // The order of the joins is the order on screen: stamp, date and time, page number, with
    // commas between. A part without text adds no comma.
    if (id == IDC_STAMP_NUMBERING_STAMP) join(IDC_STAMP_DATE_TIME), join(IDC_STAMP_PAGE_NUMBER);
    return text;
}

LRESULT Send(HWND dlg, int id, UINT message, WPARAM wp = 0, LPARAM lp = 0) {
    return SendDlgItemMessageW(dlg, id, message, wp, lp);
}

// Groups are compared by the id kept as item data, not by their text, so two groups with the same
// caption stay distinct. A failed count is negative and gives false.
bool InList(HWND dlg, int list, LONG id) {
    const LRESULT n = Send(dlg, list, LB_GETCOUNT);
    for (LRESULT i = 0; i < n; ++i)
        if (Send(dlg, list, LB_GETITEMDATA, static_cast<WPARAM>(i)) == id) return true;
    return false;
}

// LB_ADDSTRING may place the string anywhere in a sorted list, so the id is attached at the
// position it returns. A negative result means nothing was added.
LRESULT Append(HWND dlg, int list, const std::u16string& text, LONG id) {
    const LRESULT at = Send(dlg, list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (at >= 0) Send(dlg, list, LB_SETITEMDATA, static_cast<WPARAM>(at), id);
    return at;
}

const LONG* SessionItems(SheetPage* session) {
    const MyTabState* s = FindMyTabState(session);
    return s ? s->pItemTable : nullptr;
}

void FillItemList(HWND dlg, const LONG* items) {
    // The list is emptied before the null check, so a session without an item table shows no rows
    // left from before.
    Send(dlg, kItems, LB_RESETCONTENT);
    if (!items) return;
    const LRESULT tab = SendDlgItemMessageW(dlg, kPages, TCM_GETCURSEL, 0, 0);
    WalkMyTabItems(items, [&](LONG page, LONG, LONG key, LONG id) {
        // Just the entry whose id equals its group key is listed, which gives one row per group
        // rather than one per control. The walk's page number is compared directly with the tab
        // index.
        if (id == key && page == tab) {
            const std::u16string text = ItemText(id);
            if (!text.empty()) Append(dlg, kItems, text, id);
        }
        return true;
    });
}

// With first set, the tabs are built and the candidates listed too. The Default button passes
// false, because a second run of that part would insert the tabs again.
void FillLists(HWND dlg, const MyTabState* s, SheetPage* session, bool first) {
    if (!s || !s->pLayout) return;
    Send(dlg, kLeft, LB_RESETCONTENT);
    Send(dlg, kRight, LB_RESETCONTENT);
    int list = kLeft;
    for (const LONG* p = s->pLayout; *p; ++p) {
        // The layout is one array: left groups, -1, right groups, 0. For example 5, 7, -1, 9, 0
        // puts 5 and 7 in the left list and 9 in the right.
        if (*p == -1) {
            list = kRight;
            continue;
        }
        const std::u16string text = ItemText(*p);
        if (!text.empty()) Append(dlg, list, text, *p);
    }
    if (!first) return;
    if (HWND tab = GetDlgItem(dlg, IDC_MYTAB_MT_COLUMN_TABS)) {
        // A tab control does not destroy its image list, so this one lives until WM_DESTROY asks
        // the tab for it and frees it.
        HIMAGELIST images = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR32, 1, 0);
        if (images) {
            if (HICON icon = static_cast<HICON>(
                    LoadImageW(ProcDialogResourceModule(), MAKEINTRESOURCEW(920), IMAGE_ICON, 16, 16, 0)))
                ImageList_AddIcon(images, icon);
            SendMessageW(tab, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
        }
        // TCITEMW wants a writable pointer, so the caption is held in a local string that outlives
        // the insert message.
        std::u16string caption = WithoutAmpersands(DispTableText(FindDispTable("Property_MT1"), "Prop_MyTab1"));
        TCITEMW item;
        std::memset(&item, 0, sizeof item);
        item.mask = TCIF_TEXT | TCIF_IMAGE;
        item.pszText = caption.data();
        item.iImage = 0;
        SendMessageW(tab, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    const LONG* items = s->pItemTable;
    LONG index = 0;
    // The item table is a run of pages, each a page id followed by its entries and closed by -2,
    // with 0 at the very end. The flag is true at the first value and after each -2, so A, 5, 6,
    // -2, B, 7, -2, 0 makes two tabs.
    bool atPage = true;
    for (const LONG* p = items; p && *p; ++p) {
        if (atPage) {
            const int row = FindMyTabPageIndex(*p);
            const DispStringEntry* t = MyTabPageTexts(row);
            // A page without texts still gets a tab, with an empty title, because FillItemList
            // relies on tab indexes keeping step with the page numbers.
            std::u16string title = t ? WithoutAmpersands(t[0].szText) : std::u16string();
            TCITEMW item;
            std::memset(&item, 0, sizeof item);
            item.mask = TCIF_TEXT;
            item.pszText = title.data();
            SendDlgItemMessageW(dlg, kPages, TCM_INSERTITEMW, static_cast<WPARAM>(index++),
                                reinterpret_cast<LPARAM>(&item));
            atPage = false;
        }
        if (*p == -2) atPage = true;
    }
    (void)session;
    // This has to follow the tab inserts, since FillItemList asks the tab control which page is
    // selected.
    FillItemList(dlg, items);
}

// Does one of four things by its arguments: copies a candidate into a column, removes a group from
// a column, carries it to the other column, or shifts it by delta within one. Without a selection
// in source it does nothing, which lets the button handlers call it for both columns in turn.
void MoveEditorItem(HWND dlg, int source, int target, LONG delta) {
    const LRESULT at = Send(dlg, source, LB_GETCURSEL);
    if (at < 0) return;
    const LRESULT count = Send(dlg, source, LB_GETCOUNT);
    // Stops a shift past either end: in a list of 3, row 2 with delta 1 would be 3 and is refused,
    // as is row 0 with delta -1.
    if (source == target && (at + delta < 0 || at + delta >= count)) return;
    // Id and text are read before anything is deleted, because the deletion below takes both with
    // the row.
    const LONG id = static_cast<LONG>(Send(dlg, source, LB_GETITEMDATA, static_cast<WPARAM>(at)));
    WCHAR text[260] = {};
    // The length excludes the terminating zero, so at most 259 characters are fetched into the 260
    // available.
    if (Send(dlg, source, LB_GETTEXTLEN, static_cast<WPARAM>(at)) < 260)
        Send(dlg, source, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    if (source == kItems) {
        // The selection steps down even when the group turns out to be placed already, so repeated
        // clicks on an add button walk through the candidates.
        if (at + 1 < count) Send(dlg, kItems, LB_SETCURSEL, static_cast<WPARAM>(at + 1));
        // A group may stand in the two columns just once in total, so one found in either is not
        // added again.
        if (id <= 0 || InList(dlg, kLeft, id) || InList(dlg, kRight, id)) return;
        const LRESULT added = Append(dlg, target, text, id);
        Send(dlg, target, LB_SETCURSEL, static_cast<WPARAM>(added));
        // LB_SETCURSEL sends no LBN_SELCHANGE, so the notification is sent by hand; its handler
        // then clears the selection in the other column.
        SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(target, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(dlg, target)));
    } else {
        Send(dlg, source, LB_DELETESTRING, static_cast<WPARAM>(at));
        if (target == kItems) {
            const LRESULT left = Send(dlg, source, LB_GETCOUNT);
            // Keeps a row selected for the next click. Deleting row 0 of 3 selects the row that
            // moved up to 0; deleting row 2 of 3 selects row 1.
            if (left > 0) Send(dlg, source, LB_SETCURSEL, static_cast<WPARAM>(at < left ? at : left - 1));
        } else if (target != source) {
            const LRESULT added = Append(dlg, target, text, id);
            Send(dlg, target, LB_SETCURSEL, static_cast<WPARAM>(added));
        } else {
            // The row is already gone, so at + delta fits both directions. With A, B, C and B
            // selected, delta 1 inserts at 2 and gives A, C, B; delta -1 inserts at 0 and gives B,
            // A, C. LB_INSERTSTRING is used because it does not sort.
            const LRESULT to =
                Send(dlg, source, LB_INSERTSTRING, static_cast<WPARAM>(at + delta), reinterpret_cast<LPARAM>(text));
            Send(dlg, source, LB_SETITEMDATA, static_cast<WPARAM>(to), id);
            Send(dlg, source, LB_SETCURSEL, static_cast<WPARAM>(to));
        }
    }
    // The candidate rows carry an icon for the column they are in, so they must be repainted after
    // a move.
    InvalidateRect(GetDlgItem(dlg, kItems), nullptr, TRUE);
}

// Rebuilds the session's layout array from the two list boxes and then stores it. Groups that are
// not in a list box are not written.
void SaveEditorLayout(HWND dlg, SheetPage* session) {
    MyTabState* s = FindMyTabState(session);
    if (!s || !s->pLayout) return;
    const LONG capacity = MyTabLayoutCapacity(s);
    LONG n = 0;
    for (int list : {kLeft, kRight}) {
        const LRESULT count = Send(dlg, list, LB_GETCOUNT);
        // Two places stay free for the divider and the terminating zero. With capacity 10, a full
        // left list stops at 8 groups, -1 goes to index 8 and 0 to index 9.
        for (LRESULT i = 0; i < count && n < capacity - 2; ++i)
            s->pLayout[n++] = static_cast<LONG>(Send(dlg, list, LB_GETITEMDATA, static_cast<WPARAM>(i)));
        // The divider is written even when the left list is empty; otherwise the right groups
        // would be read back as left ones.
        if (list == kLeft) s->pLayout[n++] = -1;
    }
    s->pLayout[n] = 0;
    SaveMyTabLayout(session);
}

void DrawItemRow(HWND dlg, const DRAWITEMSTRUCT* d) {
    // An item id of -1 is what an empty list box sends to have its focus drawn; there is no row to
    // paint.
    if (!d || d->itemID == static_cast<UINT>(-1)) return;
    const bool selected = (d->itemState & ODS_SELECTED) != 0;
    FillRect(d->hDC, &d->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetBkMode(d->hDC, TRANSPARENT);
    SetTextColor(d->hDC, GetSysColor(selected                        ? COLOR_HIGHLIGHTTEXT
                                     : (d->itemState & ODS_DISABLED) ? COLOR_GRAYTEXT
                                                                     : COLOR_WINDOWTEXT));
    const LONG id = static_cast<LONG>(d->itemData);
    const LONG unit = LOWORD(GetDialogBaseUnits());
    // Membership is looked up at each paint rather than stored with the row, so the icon follows
    // the columns as long as the list is invalidated after a change.
    const WORD icon = InList(dlg, kLeft, id) ? 925 : InList(dlg, kRight, id) ? 926 : 0;
    if (icon)
        if (HICON h = static_cast<HICON>(
                LoadImageW(ProcDialogResourceModule(), MAKEINTRESOURCEW(icon), IMAGE_ICON, 16, 16, 0)))
            DrawIconEx(d->hDC, d->rcItem.left + unit / 2, (d->rcItem.top + d->rcItem.bottom - 16) / 2 + 2, h, 16, 16, 0,
                       nullptr, DI_NORMAL);
    WCHAR text[260] = {};
    if (SendMessageW(d->hwndItem, LB_GETTEXTLEN, d->itemID, 0) < 260)
        SendMessageW(d->hwndItem, LB_GETTEXT, d->itemID, reinterpret_cast<LPARAM>(text));
    RECT r = d->rcItem;
    // Leaves room for the icon. With a base unit of 8 the icon covers pixels 4 to 20 and the text
    // starts at 24.
    r.left += (unit & ~1) + 16;
    DrawTextW(d->hDC, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // DrawFocusRect inverts pixels, so it has to come after the background and text are finished.
    if (d->itemState & ODS_FOCUS) DrawFocusRect(d->hDC, &d->rcItem);
}

}  // namespace

// Paints an owner-drawn push button: frame, optional icon, caption, focus. An icon of 0 leaves the
// whole width to the caption; other control types are ignored.
void DrawIconButton(HWND dlg, int id, const DRAWITEMSTRUCT* item, WORD icon) {
    if (!item || item->CtlType != ODT_BUTTON) return;
    RECT frame = item->rcItem;
    DrawFrameControl(item->hDC, &frame, DFC_BUTTON,
                     DFCS_BUTTONPUSH | ((item->itemState & ODS_SELECTED) ? DFCS_PUSHED : 0));
    RECT text = {item->rcItem.left + 3, item->rcItem.top + 3, item->rcItem.right - 2, item->rcItem.bottom - 2};
    if (icon > 0)
        if (HICON h = static_cast<HICON>(
                LoadImageW(ProcDialogResourceModule(), MAKEINTRESOURCEW(icon), IMAGE_ICON, 16, 16, 0))) {
            DrawIconEx(item->hDC, text.left, text.top + (item->rcItem.bottom - item->rcItem.top - 21) / 2, h, 16, 16, 0,
                       nullptr, DI_NORMAL);
            // The caption is centred in what remains to the right of the icon, and in the full
            // width if the icon did not load.
            text.left += 16;
        }
    WCHAR caption[261] = {};
    GetDlgItemTextW(dlg, id, caption, 261);
    SetBkMode(item->hDC, TRANSPARENT);
    DrawTextW(item->hDC, caption, -1, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    if (item->itemState & ODS_FOCUS) {
        RECT focus = item->rcItem;
        InflateRect(&focus, -3, -3);
        DrawFocusRect(item->hDC, &focus);
    }
}

// The custom-draw counterpart of DrawIconButton: caption and focus come from the window that sent
// the notification. The caller gives x, while the vertical position is worked out from the icon's
// height.
void DrawMyTabButton(const NMCUSTOMDRAW* draw, LONG x, WORD icon) {
    if (!draw) return;
    // The small picture of the icon: the button is one text line high.
    HICON h = static_cast<HICON>(LoadImageW(ProcDialogResourceModule(), MAKEINTRESOURCEW(icon), IMAGE_ICON, 16, 16, 0));
    const RECT& r = draw->rc;
    if (h) {
        ICONINFO info;
        BITMAP bm = {};
        LONG height = -1;
        if (GetIconInfo(h, &info)) {
            if (GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm)) height = bm.bmHeight;
            // GetIconInfo hands over copies of both bitmaps, and the caller must delete them or
            // each paint would leak GDI objects.
            if (info.hbmColor) DeleteObject(info.hbmColor);
            if (info.hbmMask) DeleteObject(info.hbmMask);
        }
        // Centres the icon: in a rectangle from 0 to 20 a height of 16 gives y = 2. A height of -1
        // means it could not be measured, and y is then -1.
        const LONG y = height < 0 ? -1 : r.top + (r.bottom - r.top - height) / 2;
        DrawIconEx(draw->hdc, x, y, h, 0, 0, 0, nullptr, DI_NORMAL);
    }
    WCHAR caption[261] = {};
    GetWindowTextW(draw->hdr.hwndFrom, caption, 261);
    RECT text = {r.left + 19, r.top + 3, r.right - 2, r.bottom - 2};
    SetBkMode(draw->hdc, TRANSPARENT);
    DrawTextW(draw->hdc, caption, -1, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    if (GetFocus() == draw->hdr.hwndFrom) {
        RECT focus = r;
        InflateRect(&focus, -3, -3);
        DrawFocusRect(draw->hdc, &focus);
    }
}

INT_PTR CALLBACK MyTabEditDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    SheetPage* session = PageOf(dlg);
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(dlg, DWLP_USER, lp);
            // The lookup at the top ran before lp was put into DWLP_USER, so the session is taken
            // again from lp itself.
            session = PageOf(lp);
            ApplyCmnItemDispStrings(dlg, FindDispTable("Property_0"));
            ReplaceDlgDispString(dlg, FindDispTable("Dlg_MyTab_Setting"));
            FillLists(dlg, FindMyTabState(session), session, true);
            return TRUE;
        case WM_MEASUREITEM:
            // The system can send this while the list box is being created, before WM_INITDIALOG,
            // so nothing here may depend on the session.
            if (auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp); m && m->CtlID == static_cast<UINT>(kItems)) {
                m->itemHeight = 13;
                SetWindowLongPtrW(dlg, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            return FALSE;
        case WM_DRAWITEM: {
            const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!d) return FALSE;
            if (d->CtlID == static_cast<UINT>(kItems))
                DrawItemRow(dlg, d);
            else if (d->CtlID == IDC_MYTAB_MT_UP)
                DrawIconButton(dlg, IDC_MYTAB_MT_UP, d, 921);
            else if (d->CtlID == IDC_MYTAB_MT_MOVE)
                DrawIconButton(dlg, IDC_MYTAB_MT_MOVE, d, 923);
            else if (d->CtlID == IDC_MYTAB_MT_ADD_LEFT || d->CtlID == IDC_MYTAB_MT_ADD_RIGHT ||
                     d->CtlID == IDC_MYTAB_MT_DOWN)
                DrawIconButton(dlg, static_cast<int>(d->CtlID), d, 922);
            else
                return FALSE;
            return TRUE;
        }
        case WM_NOTIFY: {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
            if (hdr && hdr->idFrom == static_cast<UINT_PTR>(kPages) && hdr->code == static_cast<UINT>(TCN_SELCHANGE))
                FillItemList(dlg, SessionItems(session));
            return FALSE;
        }
        case WM_COMMAND:
            // Buttons act on their clicks only (an owner-drawn button also reports its focus).
            if (LOWORD(wp) != kLeft && LOWORD(wp) != kRight && HIWORD(wp) != BN_CLICKED) return FALSE;
            switch (LOWORD(wp)) {
                case IDC_MYTAB_MT_ADD_LEFT: MoveEditorItem(dlg, kItems, kLeft, 0); return TRUE;
                case IDC_MYTAB_MT_ADD_RIGHT: MoveEditorItem(dlg, kItems, kRight, 0); return TRUE;
                case IDC_MYTAB_MT_DELETE:
                    // The columns keep at most one selection between them, so both are tried and
                    // the one without a selection ignores the call. Up and Down work the same way.
                    MoveEditorItem(dlg, kLeft, kItems, 0);
                    MoveEditorItem(dlg, kRight, kItems, 0);
                    return TRUE;
                case IDC_MYTAB_MT_UP:
                    MoveEditorItem(dlg, kLeft, kLeft, -1);
                    MoveEditorItem(dlg, kRight, kRight, -1);
                    return TRUE;
                case IDC_MYTAB_MT_DOWN:
                    MoveEditorItem(dlg, kLeft, kLeft, 1);
                    MoveEditorItem(dlg, kRight, kRight, 1);
                    return TRUE;
                case IDC_MYTAB_MT_MOVE: {
                    const LRESULT before = Send(dlg, kRight, LB_GETCOUNT);
                    MoveEditorItem(dlg, kLeft, kRight, 0);
                    int target = kRight;
                    // An unchanged count shows that the left column had no selection, and only
                    // then is the move tried from right to left. Doing both regardless would carry
                    // the group straight back.
                    if (Send(dlg, kRight, LB_GETCOUNT) == before) {
                        MoveEditorItem(dlg, kRight, kLeft, 0);
                        target = kLeft;
                    }
                    // Focus on the receiving list raises LBN_SETFOCUS, whose handler clears any
                    // selection in the other column.
                    SetFocus(GetDlgItem(dlg, target));
                    return TRUE;
                }
                case kLeft:
                case kRight: {
                    const int other = LOWORD(wp) == kLeft ? kRight : kLeft;
                    // A column entered without a selection selects its caret row, so the buttons
                    // have something to act on.
                    if (HIWORD(wp) == LBN_SETFOCUS && Send(dlg, LOWORD(wp), LB_GETCURSEL) < 0)
                        Send(dlg, LOWORD(wp), LB_SETCURSEL,
                             static_cast<WPARAM>(Send(dlg, LOWORD(wp), LB_GETCARETINDEX)));
                    // Keeps the selection in one column at a time. Clearing it by message raises
                    // no LBN_SELCHANGE, so the two lists do not call each other in a loop.
                    if (HIWORD(wp) == LBN_SETFOCUS || HIWORD(wp) == LBN_SELCHANGE)
                        Send(dlg, other, LB_SETCURSEL, static_cast<WPARAM>(-1));
                    return TRUE;
                }
                case IDC_MYTAB_DEFAULT: {
                    // The data file's arrangement in a state of its own; nothing is stored until OK.
                    MyTabState scratch = {};
                    InitMyTabState(session, &scratch);
                    LoadMyTabDefaultLayout(session, &scratch);
                    FillLists(dlg, &scratch, session, false);
                    // The list boxes hold their own ids by now, so the scratch state can be
                    // released. The session's own layout is untouched.
                    FreeMyTabState(&scratch);
                    return TRUE;
                }
                case 9: ShowDriverHelp(dlg, HELP_CONTEXT, 210); return TRUE;
                case IDOK:
                    // The lists are read while the dialog still exists. The result is 1 for OK and
                    // 2 for Cancel.
                    SaveEditorLayout(dlg, session);
                    EndDialog(dlg, 1);
                    return TRUE;
                case IDCANCEL: EndDialog(dlg, 2); return TRUE;
                default: return FALSE;
            }
        case WM_CTLCOLORSTATIC:
            SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
            // The null brush leaves the dialog's background visible behind the labels.
            return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
        case WM_DESTROY:
            // A parent receives WM_DESTROY before its children are destroyed, so the tab can still
            // be asked for its images.
            if (HWND tab = GetDlgItem(dlg, IDC_MYTAB_MT_COLUMN_TABS))
                if (auto images = reinterpret_cast<HIMAGELIST>(SendMessageW(tab, TCM_GETIMAGELIST, 0, 0)))
                    ImageList_Destroy(images);
            return FALSE;
        default: return FALSE;
    }
}
