// The My Tab page (template 800): the common left-hand area of every document page, with the body
// replaced by the child window that holds the chosen controls, its scroll bar, and the editor's
// button. Its notifications reach the owning pages through the child.
#include "per_page_records.h"
#include <cstring>

#include "constraints/constraint_work_area.h"
#include "devoption.h"
#include "base/disp_strings.h"
#include "base/inter_sheet_lists.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/popups.h"
#include "framework/preview/function_view.h"
#include "framework/preview/preview_pane.h"
#include "framework/work_area.h"
#include "oemdev.h"
#include "pages/document/mytab/mytab.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "sheet_session.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/prsht.h"
#include "win/resources.h"
#include "ids/mytab_ids.h"

namespace {

constexpr WORD kPage = 800, kHook = 100;
constexpr int kScroll = IDC_MYTAB_MT_SETTING_SCROLL, kPlaceholder = IDC_MYTAB_MT_SETTING_AREA,
              kEdit = IDC_MYTAB_MT_SETTING, kDefault = IDC_MYTAB_DEFAULT;
// The height that fits without scrolling, in dialog units; SetMyTabScrollRange turns it into
// pixels through the child's own font.
constexpr LONG kVisibleUnits = 256;
// Init fills this in later, which is why kDescriptor holds its address and not its value.
HWND g_toolTip = nullptr;

// Related ids share one topic, such as IDC_MYTAB_EASY_SET and its list with 9570, so that help is
// the same for both. The 0 pair closes the table.
const HelpPair kHelp[] = {{IDC_MYTAB_PREVIEW_FRAME, static_cast<DWORD>(-1)},
                          {IDC_MYTAB_PREVIEW, static_cast<DWORD>(-1)},
                          {IDC_MYTAB_FUNCTION_VIEW, static_cast<DWORD>(-1)},
                          {IDC_MYTAB_EASY_SET, 9570},
                          {IDC_MYTAB_EASY_SET_LIST, 9570},
                          {IDC_MYTAB_SAVE_EASY_SET, 9580},
                          {IDC_MYTAB_EDIT_EASY_SET, 9590},
                          {IDC_MYTAB_PRESET_ROW_LINE, static_cast<DWORD>(-1)},
                          {IDC_MYTAB_MT_SETTING, 201},
                          {IDC_MYTAB_MT_CONTROL_LIST, 211},
                          {IDC_MYTAB_MT_CONTROL_LIST_LIST, 211},
                          {IDC_MYTAB_MT_CONTROL_TABS, static_cast<DWORD>(-1)},
                          {IDC_MYTAB_MT_ADD_LEFT, 212},
                          {IDC_MYTAB_MT_ADD_RIGHT, 213},
                          {IDC_MYTAB_MT_COLUMN_TABS, static_cast<DWORD>(-1)},
                          {IDC_MYTAB_MT_LEFT_LIST, 214},
                          {IDC_MYTAB_MT_LEFT_LIST_LIST, 214},
                          {IDC_MYTAB_MT_ADD_RIGHT_ICON, 214},
                          {IDC_MYTAB_MT_RIGHT_LIST, 215},
                          {IDC_MYTAB_MT_RIGHT_LIST_LIST, 215},
                          {IDC_MYTAB_MT_LEFT_LIST_ICON, 215},
                          {IDC_MYTAB_MT_UP, 216},
                          {IDC_MYTAB_MT_DOWN, 217},
                          {IDC_MYTAB_MT_MOVE, 218},
                          {IDC_MYTAB_MT_DELETE, 219},
                          {IDC_MYTAB_PREVIEW_DIVIDER, static_cast<DWORD>(-1)},
                          {IDC_MYTAB_DEFAULT, 9510},
                          {IDC_MYTAB_VIEW_PRINTER, 11000},
                          {IDC_MYTAB_DEFAULT_MEDIA_TYPE, 9800},
                          {IDC_MYTAB_PRINTER_INFO_BT, 9520},
                          {IDC_MYTAB_ENTRY_NAME_SELECT, 9810},
                          {0, 0}};
// Closed by 0. Init and Activate both hand this list to DisableWithoutPermission; the scroll bar
// is not part of it.
const int kWithoutPermission[] = {IDC_MYTAB_PREVIEW,
                                  IDC_MYTAB_FUNCTION_VIEW,
                                  IDC_MYTAB_VIEW_PRINTER,
                                  IDC_MYTAB_EASY_SET,
                                  IDC_MYTAB_EASY_SET_LIST,
                                  IDC_MYTAB_SAVE_EASY_SET,
                                  IDC_MYTAB_EDIT_EASY_SET,
                                  kEdit,
                                  kDefault,
                                  0};

MyTabState* State(HWND page) { return FindMyTabState(PageOf(page)); }

// A handle left over from a destroyed window counts as no child, so callers need to test the
// result for null and nothing more.
HWND ChildOf(HWND page) {
    const MyTabState* s = State(page);
    return s && s->hChild && IsWindow(s->hChild) ? s->hChild : nullptr;
}

// Calls the child's dialog procedure directly instead of sending the message. The result is
// therefore what the procedure itself returns, not the DWLP_MSGRESULT value that a sent message
// would bring back. Without a child the answer is 0, which Notify reads as not handled.
LRESULT ToChild(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    HWND child = ChildOf(page);
    return child ? Prc_DocMyTabChildProc(child, message, wp, lp) : 0;
}

// The printer flags are read before the state is asked whether editing is allowed. The
// administrator override can show the button but does not hide it.
void ShowEditButton(HWND page, SheetPage* param) {
    MyTabState* s = FindMyTabState(param);
    ReadMyTabPrinterFlags(param);
    bool show = MyTabEditAllowed(s);
    if (IsMyTabAdminOverride(param)) show = true;
    ShowDlgItem(page, kEdit, show);
}

INT_PTR Init(HWND page, SheetPage* param) {
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(param));
    // With TRUE this returns no block, so there is nothing to free. It refreshes the guide setting
    // in the session's options from the user's stored opt-out, before the child is created below.
    LoadSessionMyTab(param, TRUE);
    ApplyCmnItemDispStrings(page, FindDispTable("Property_0"));
    ReplaceDlgDispString(page, FindDispTable("Property_MT1"));
    // Clearing the owner-draw bits turns the edit button into a plain push button. It is then
    // painted from the NM_CUSTOMDRAW notice in Notify; with the bits left in place, DrawItem
    // paints it from WM_DRAWITEM.
    if (GetOSVersionKind() > 1)
        if (HWND edit = GetDlgItem(page, kEdit))
            SetWindowLongPtrW(edit, GWL_STYLE,
                              GetWindowLongPtrW(edit, GWL_STYLE) & ~static_cast<LONG_PTR>(BS_OWNERDRAW));
    CreateStopIconToolTips(page);
    g_toolTip = CreateToolTipWnd(page);
    RebuildMyTabControls(page, param, FALSE, TRUE);
    DisableWithoutPermission(page, param, kWithoutPermission);
    ShowEditButton(page, param);
    return 0;
}

// Runs when the page becomes active and again after the default paper dialog, so its steps must
// bear being repeated.
void Activate(HWND page, SheetPage* param) {
    RefreshPageSettingsState(page, param, kPage, 1, 0, NORMALISE_ALL);
    if (MyTabState* s = FindMyTabState(param)) {
        // The tag marks My Tab as the active page until Notify clears it on an accepted
        // PSN_KILLACTIVE.
        s->dwTag = MYTAB_TAG;
        s->bPopupOpen = 0;
        // A rebuild flag still set at this point is a request to make the controls again;
        // RebuildMyTabControls clears it when it is done.
        if (s->dwFlags & MYTAB_FLAG_REBUILD) RebuildMyTabControls(page, param, TRUE, FALSE);
    }
    FocusSheetTabs(page);
    UpdateDeviceLinkButton(page, param);
    DisableWithoutPermission(page, param, kWithoutPermission);
}

void Apply(HWND page, SheetPage* param) {
    NotifyHostChanged(param, 6);
    if (const BYTE* area = GetSessionWorkArea(param)) {
        DWORD excel = 0;
        // The value sits at a byte offset in the work area, so it is copied out and not read
        // through a DWORD pointer.
        std::memcpy(&excel, area + PAGE_CONTEXT_EXCEL_JOB_CTRL, 4);
        WriteExcelJobCtrl(GetSessionPrinter(param), excel);
    }
    HWND child = ChildOf(page);
    HWND optOut = child ? GetDlgItem(child, IDC_MYTAB_MT_NO_MORE_INFO) : nullptr;
    // The opt-out counts if its box exists, is enabled and has the visible style. The style bit is
    // tested instead of IsWindowVisible because the latter also turns false when a parent window
    // is hidden.
    if (optOut && IsWindowEnabled(optOut) && (GetWindowLongPtrW(optOut, GWL_STYLE) & WS_VISIBLE)) {
        const DWORD checked = IsDlgButtonChecked(child, IDC_MYTAB_MT_NO_MORE_INFO) == BST_CHECKED ? 1 : 0;
        // Stored as 1 for checked and 0 for unchecked in the information value, which
        // LoadSessionMyTab later reads back as the guide setting.
        WriteMyTabRegValue(GetSessionPrinter(param), &checked, 4, 1);
    }
}

// Help and apply are finished here and do not reach the child. The other notices go on to the
// child's procedure, and its result decides what the property sheet is told.
INT_PTR Notify(HWND page, SheetPage* param, NMHDR* hdr) {
    if (!hdr || !param) return 0;
    switch (hdr->code) {
        case PSN_HELP:
            if (!ClipTestOnHelp(page, GetSessionPrinter(param))) ShowDriverHelp(page, HELP_CONTEXT, 200);
            return 0;
        case PSN_APPLY: Apply(page, param); return 0;
        // The page is brought up to date first and the notice is forwarded afterwards, so a
        // rebuild asked for in Activate has finished before the child hears of the activation.
        case PSN_SETACTIVE: Activate(page, param); break;
        default: break;
    }
    const LRESULT result = ToChild(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(hdr));
    if (hdr->code == static_cast<UINT>(PSN_KILLACTIVE)) {
        MyTabState* s = FindMyTabState(param);
        // In a property sheet the value 1 for PSN_KILLACTIVE keeps the page active.
        if (result) SetWindowLongPtrW(page, DWLP_MSGRESULT, 1);
        // The answer is read back from the window and not taken from the child's result alone,
        // because a refusal may already have been stored there. A refused change leaves the tag in
        // place, and so does a pass with MYTAB_FLAG_VALIDATE set.
        const bool refused = GetWindowLongPtrW(page, DWLP_MSGRESULT) == 1;
        if (s && !refused && !(s->dwFlags & MYTAB_FLAG_VALIDATE)) {
            s->dwTag = 0;
            s->bPopupOpen = 0;
        }
    }
    // The button is painted here if the child returned 0 for the notice. The whole button is drawn
    // in the prepaint stage, and CDRF_SKIPDEFAULT keeps the system from painting over it;
    // returning 1 makes the stored result count.
    if (!result && hdr->code == static_cast<UINT>(NM_CUSTOMDRAW) && hdr->idFrom == static_cast<UINT_PTR>(kEdit)) {
        auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(hdr);
        if (draw->dwDrawStage == CDDS_PREPAINT) {
            DrawMyTabButton(draw, draw->rc.left + 5, 927);
            SetWindowLongPtrW(page, DWLP_MSGRESULT, CDRF_SKIPDEFAULT);
            return 1;
        }
    }
    return result;
}

INT_PTR Command(HWND page, SheetPage* param, WPARAM wp) {
    switch (LOWORD(wp)) {
        case kEdit:
            if (HIWORD(wp) != BN_CLICKED) return 0;
            // A result of 1 from the edit dialog leads to a rebuild; after any other result the
            // controls stay as they are.
            if (MyDialogBox(ProcDialogResourceModule(), page, IDD_MY_TAB_SETUP, MyTabEditDlgProc,
                            reinterpret_cast<LPARAM>(param)) == 1)
                RebuildMyTabControls(page, param, TRUE, FALSE);
            return 1;
        // The child gets wp unchanged, including the notification code, but no control handle.
        case kDefault: return ToChild(page, WM_COMMAND, wp, 0);
        case IDC_MYTAB_DEFAULT_MEDIA_TYPE: {
            if (HIWORD(wp) != BN_CLICKED) return 0;
            FrameworkWorkArea* w = FrameworkArea(param);
            const OEMDEV* o = GetDocSettings(param);
            // Noted before the dialog opens, so the flag tells which source was set before the
            // user could change it.
            if (w && o) w->bMyTabAutoSource = o->nDefaultSource == 7;
            if (Popup_DefaultPaperDlg(page, param) == 1) {
                // PSM_CHANGED tells the property sheet that this page has unsaved changes, which
                // enables its Apply button.
                SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
                MarkEasySetChanged(page, param);
                RebuildMyTabControls(page, param, TRUE, FALSE);
            }
            // Done after a cancelled dialog too, to bring back the tag and the state of the page's
            // controls.
            Activate(page, param);
            return 1;
        }
        default: return 0;
    }
}

INT_PTR DrawItem(HWND page, SheetPage* param, const DRAWITEMSTRUCT* item) {
    if (!item) return 0;
    switch (item->CtlID) {
        // Reached while the button still has its owner-draw style; see the style change in Init.
        case kEdit: DrawIconButton(page, kEdit, item, 920); return 1;
        case IDC_MYTAB_FUNCTION_VIEW: DrawFunctionView(item->hDC, &item->rcItem, page, g_toolTip); return 1;
        case IDC_MYTAB_PREVIEW:
            DrawPreviewPane(kHook, page, item->hDC, &item->rcItem, param, IsPopupPreviewMode(param) ? 0x10000 : 0);
            return 1;
        default: return 0;
    }
}

// The entries are positional and must follow the member order of DocPage. Prc_DocMyTabProc handles
// WM_NOTIFY itself and calls Notify directly, so Notify does not appear here.
const DocPage kDescriptor = {kPage, kHook,   1,       200,     kHelp,   true,     true,    true,    &g_toolTip,
                             Init,  Command, nullptr, nullptr, nullptr, DrawItem, nullptr, nullptr, nullptr};

}  // namespace

// The way back from the state to its page window, found as the parent of the child; null while
// there is no child.
HWND MyTabPageOf(const MyTabState* state) { return state && state->hChild ? GetParent(state->hChild) : nullptr; }

// Sets the bar from nContentHeight, which is in dialog units, while the results in the state are
// pixels. The bar goes to position 0 but nScrollPos is not touched, so the child has to be
// scrolled to the top beforehand, as the rebuild does.
void SetMyTabScrollRange(HWND page, MyTabState* s) {
    HWND bar = GetDlgItem(page, kScroll);
    if (!s || !bar) return;
    // Content that fits hides the bar, and the zeroed sizes make ScrollMyTabChild clamp any
    // position to 0.
    if (s->nContentHeight <= kVisibleUnits || !s->hChild) {
        ShowWindow(bar, SW_HIDE);
        s->nScrollMax = s->nPageSize = s->nPageStep = 0;
        return;
    }
    RECT r = {0, 0, 0, kVisibleUnits};
    MapDialogRect(s->hChild, &r);
    s->nPageSize = r.bottom;
    // Two extra dialog units leave a small margin below the last control.
    r = {0, 0, 0, s->nContentHeight + 2};
    MapDialogRect(s->hChild, &r);
    s->nScrollMax = r.bottom;
    // One page step is four fifths of the visible height, so that some content stays in view, but
    // no more than the whole way. At 2 pixels per unit the visible part is 512 pixels. Content of
    // 900 units gives a maximum of 1804 and a step of 512 - 102 = 410; content of 400 units gives
    // 804 and a step of 292.
    const LONG a = s->nScrollMax - s->nPageSize, b = s->nPageSize - s->nPageSize / 5;
    s->nPageStep = a < b ? a : b;
    SCROLLINFO si;
    std::memset(&si, 0, sizeof si);
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = s->nScrollMax;
    si.nPage = static_cast<UINT>(s->nPageSize);
    si.nPos = 0;
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    ShowWindow(bar, SW_SHOW);
}

// Callers may pass positions out of range, since they are clamped here. With a maximum of 804 and
// a page of 512 the last position is 292, so a request for 804 ends there.
void ScrollMyTabChild(HWND, HWND bar, MyTabState* s, LONG position) {
    if (!s || !s->hChild) return;
    LONG top = s->nScrollMax - s->nPageSize;
    if (top < 0) top = 0;
    if (position > top) position = top;
    if (position < 0) position = 0;
    // Without a change nothing is moved or repainted.
    if (position == s->nScrollPos) return;
    // The distance is old minus new: going from 0 to 20 gives -20, which moves the content up.
    // SW_SCROLLCHILDREN takes the control windows along.
    ScrollWindowEx(s->hChild, 0, s->nScrollPos - position, nullptr, nullptr, nullptr, nullptr,
                   SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    if (bar) {
        SCROLLINFO si;
        std::memset(&si, 0, sizeof si);
        si.cbSize = sizeof si;
        si.fMask = SIF_POS;
        si.nPos = position;
        SetScrollInfo(bar, SB_CTL, &si, TRUE);
    }
    s->nScrollPos = position;
    UpdateWindow(s->hChild);
}

// Does one of three jobs. With rebuild it remakes the controls inside the existing child, with
// create it makes the child window, and with neither it destroys the child. If both are set,
// rebuild wins.
void RebuildMyTabControls(HWND page, SheetPage* session, BOOL rebuild, BOOL create) {
    MyTabState* s = FindMyTabState(session ? session : PageOf(page));
    if (rebuild) {
        if (!s || !s->hChild) return;
        // Set before the teardown so that FreeMyTabState keeps the item table and the layout; it
        // must not be cleared until the controls are back.
        s->dwFlags |= MYTAB_FLAG_REBUILD;
        HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        // Back to the top first: new controls are then placed in an unscrolled child, and
        // nScrollPos agrees with a bar that starts at 0.
        ScrollMyTabChild(page, GetDlgItem(page, kScroll), s, 0);
        SheetPage* param = session ? session : PageOf(page);
        // The pages' destroy steps free the sheet's per-page lists: copies keep them over the rebuild.
        ConstraintWorkArea* w = WorkAreaFields(GetSessionWorkArea(param));
        PerPageList* kept[PER_PAGE_LISTS] = {};
        for (int i = 0; w && i < PER_PAGE_LISTS; ++i)
            if (w->PerPage.pLists[i]) kept[i] = CopyInterSheetList(w->PerPage.pLists[i]);
        // These are ordinary sent messages, so the child window itself stays alive. Its destroy
        // handling runs, and then its initialisation runs again on the same handle.
        SendMessageW(s->hChild, WM_DESTROY, 0, 0);
        SendMessageW(s->hChild, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(param));
        for (int i = 0; w && i < PER_PAGE_LISTS; ++i) {
            if (!kept[i]) continue;
            // A list made during the initialisation is freed and the copy takes its place, which
            // passes ownership of the copy to the work area. Where no copy was kept, the new list
            // stays.
            if (w->PerPage.pLists[i]) FreeInterSheetList(w->PerPage.pLists[i]);
            w->PerPage.pLists[i] = kept[i];
        }
        // The page is already active and gets no new notice from the property sheet, so the child
        // is sent one for its new controls.
        NMHDR hdr = {nullptr, 0, static_cast<UINT>(PSN_SETACTIVE)};
        SendMessageW(s->hChild, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
        SetCursor(old);
        s->dwFlags &= ~static_cast<DWORD>(MYTAB_FLAG_REBUILD);
        return;
    }
    if (create) {
        // Here session is passed on as it is, with no fall-back to the page as in the rebuild.
        HMODULE templates = ProcDialogResourceModule();
        HWND child = templates ? CreateDialogParamW(templates, MAKEINTRESOURCEW(IDD_MY_TAB_GUIDE), page,
                                                    Prc_DocMyTabChildProc, reinterpret_cast<LPARAM>(session))
                               : nullptr;
        if (!child) return;
        RECT r = {};
        if (HWND place = GetDlgItem(page, kPlaceholder)) {
            // GetWindowRect answers in screen coordinates, while a child window is placed in its
            // parent's client coordinates; the 2 converts both corners of the rectangle.
            GetWindowRect(place, &r);
            MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
        }
        SetWindowPos(child, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOREDRAW);
        // The state is looked up again because s was read before the child had run its
        // WM_INITDIALOG. hChild must be set before the scroll range is worked out, since
        // SetMyTabScrollRange hides the bar when there is no child.
        if (MyTabState* now = FindMyTabState(session)) now->hChild = child;
        ShowWindow(child, SW_SHOW);
        if (MyTabState* now = FindMyTabState(session)) SetMyTabScrollRange(page, now);
        return;
    }
    if (s && s->hChild && IsWindow(s->hChild)) DestroyWindow(s->hChild);
}

DRVEXPORT INT_PTR WINAPI Prc_DocMyTabProc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    SheetPage* param = PageOf(page);
    switch (message) {
        case WM_DESTROY:
            // The child goes first: its pages still find the sheet's state through this page.
            RebuildMyTabControls(page, param, FALSE, FALSE);
            return RunDocPage(kDescriptor, page, message, wp, lp);
        case WM_NOTIFY: {
            // The frame's own notice handling is replaced by the page's: it forwards to the child.
            auto* hdr = reinterpret_cast<NMHDR*>(lp);
            // The preset and preview handlers see the notice before Notify does, and their results
            // are not used.
            EasySetPageProc(page, message, wp, lp);
            PreviewPaneCommonProc(kHook, page, message, wp, lp);
            return Notify(page, param, hdr);
        }
        case WM_VSCROLL: {
            MyTabState* s = State(page);
            HWND bar = reinterpret_cast<HWND>(lp);
            // The handle is null for a window's own scroll bar, so this also tells the control
            // apart from that.
            if (!s || !bar || GetDlgCtrlID(bar) != kScroll) return 0;
            LONG to = s->nScrollPos;
            switch (LOWORD(wp)) {
                case SB_LINEUP: to -= 20; break;
                case SB_LINEDOWN: to += 20; break;
                case SB_PAGEUP: to -= s->nPageStep; break;
                case SB_PAGEDOWN: to += s->nPageStep; break;
                // The position follows the thumb while it is dragged, so the end of the drag needs
                // no case of its own.
                case SB_THUMBTRACK: to = static_cast<SHORT>(HIWORD(wp)); break;
                case SB_TOP: to = 0; break;
                // Beyond the last valid position on purpose; ScrollMyTabChild brings it back to
                // the maximum less one page.
                case SB_BOTTOM: to = s->nScrollMax; break;
                default: return 0;
            }
            ScrollMyTabChild(page, bar, s, to);
            return 0;
        }
        case WM_MOUSEWHEEL: {
            MyTabState* s = State(page);
            HWND bar = GetDlgItem(page, kScroll);
            // The wheel acts while the bar has the focus. One notch of 120 moves 30 pixels, and
            // turning towards the user gives a negative delta, which scrolls down.
            if (s && bar && GetFocus() == bar)
                ScrollMyTabChild(page, bar, s, s->nScrollPos - static_cast<SHORT>(HIWORD(wp)) / 4);
            return 0;
        }
        case WM_CONTEXTMENU:
            if (MyTabState* s = State(page); s && (s->dwFlags & MYTAB_FLAG_CHILD_MENU)) {
                // The flag works once: it swallows one menu message and is cleared, so the next
                // one goes to the frame.
                s->dwFlags &= ~static_cast<DWORD>(MYTAB_FLAG_CHILD_MENU);
                return 0;
            }
            return RunDocPage(kDescriptor, page, message, wp, lp);
        case WM_REARM_COMBO_TIPS:
            if (MyTabState* s = State(page); s && s->nPages > 0 && s->hChild) {
                // The tips subclass the real controls: the pages' procedures go back while they do.
                SwapMyTabControlProcs(s);
                SetMyTabComboListTips(s->hChild, param);
                // The second call undoes the exchange made by the first, so the two must stay a
                // pair with no return between them.
                SwapMyTabControlProcs(s);
            }
            return 0;
        default: return RunDocPage(kDescriptor, page, message, wp, lp);
    }
}
