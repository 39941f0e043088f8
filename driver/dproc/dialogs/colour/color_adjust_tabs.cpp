// The tabbed Color Adjustment popup (228) of the models of colour-adjustment kind 3: the screens
// for images and for text and graphics, and on two pages the colour configuration (230) and the
// tone curve (231) chosen among the printer's own resources. It rebuilds the printer-resident cache
// when it opens and asks the device again on its button.
#include <cstring>

#include "dialogs/colour/color_dialogs.h"
#include "device/resident_cache.h"
#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "framework/change_road.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "framework/popup_kit.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/modules.h"
#include "win/user.h"
#include "ids/color_adjust_ids.h"

namespace {

constexpr WORD kDialog = 228, kPage1 = 230, kPage2 = 231;
// kRefill goes out with SendMessageW, so a page has rebuilt its list before the sender carries on.
constexpr UINT kRefill = 33770, kEnterPage = 33769;
constexpr int kAcquire = IDC_COLOR_ADJUST_COL_ADJ_REFRESH_OPTION, kScreenGroup = IDC_COLOR_ADJUST_COL_ADJ_SCR,
              kImageLabel = IDC_COLOR_ADJUST_COL_ADJ_SCR_IMAGE, kImageList = IDC_COLOR_ADJUST_COL_ADJ_SCR_IMAGE_LIST,
              kTextLabel = IDC_COLOR_ADJUST_COL_ADJ_SCR_TEXT_GRAPH,
              kTextList = IDC_COLOR_ADJUST_COL_ADJ_SCR_TEXT_GRAPH_LIST, kTab = IDC_COLOR_ADJUST_COL_ADJ_TABS,
              kPageArea = IDC_COLOR_ADJUST_COL_ADJ_TAB_AREA, kDefault = IDC_COLOR_ADJUST_DEFAULT, kHelp = 9;
constexpr int kConfLabel = IDC_COLOR_ADJUST_COL_ADJ_COL_CONF, kConfList = IDC_COLOR_ADJUST_COL_ADJ_COL_CONF_LIST,
              kDetail = IDC_COLOR_ADJUST_COL_ADJ_COL_CONF_DETAIL, kToneLabel = IDC_COLOR_ADJUST_COL_ADJ_TONE_CRV,
              kToneList = IDC_COLOR_ADJUST_COL_ADJ_TONE_CRV_LIST, kRestore = IDC_COLOR_ADJUST_COL_ADJ_DEV_STATUS_COPY;

// One instance at a time: the pages and the three tool-tip windows.
struct TabState {
    // Index 0 is the colour configuration page and index 1 the tone curve page. OpenPage fills a
    // slot and WM_DESTROY clears it, so users of the array test for null before they send
    // anything.
    HWND pages[2] = {};
    HWND tip = nullptr;
    HWND pageTips[2] = {};
} g_tabs;

// The help lookup gets just a pointer to the table and no length, so the pair of zeros has to stay
// last. A label and its list share one topic number.
const HelpPair kDialogHelp[] = {{IDC_COLOR_ADJUST_COL_ADJ_REFRESH_OPTION, 6159},
                                {IDC_COLOR_ADJUST_COL_ADJ_SCR_IMAGE, 6271},
                                {IDC_COLOR_ADJUST_COL_ADJ_SCR_IMAGE_LIST, 6271},
                                {IDC_COLOR_ADJUST_COL_ADJ_SCR_TEXT_GRAPH, 6272},
                                {IDC_COLOR_ADJUST_COL_ADJ_SCR_TEXT_GRAPH_LIST, 6272},
                                {IDC_COLOR_ADJUST_DEFAULT, 9510},
                                {0, 0}};
const HelpPair kPage1Help[] = {{IDC_COLOR_ADJUST_COL_ADJ_COL_CONF_ICON, 6202},
                               {IDC_COLOR_ADJUST_COL_ADJ_COL_CONF, 6202},
                               {IDC_COLOR_ADJUST_COL_ADJ_COL_CONF_LIST, 6202},
                               {IDC_COLOR_ADJUST_COL_ADJ_COL_CONF_DETAIL, 6173},
                               {0, 0}};
const HelpPair kPage2Help[] = {{IDC_COLOR_ADJUST_COL_ADJ_TONE_CRV_ICON, 6990},
                               {IDC_COLOR_ADJUST_COL_ADJ_TONE_CRV, 6990},
                               {IDC_COLOR_ADJUST_COL_ADJ_TONE_CRV_LIST, 6990},
                               {IDC_COLOR_ADJUST_COL_ADJ_DEV_STATUS_COPY, 6174},
                               {0, 0}};

const DispStringEntry* Table() { return FindDispTable("Dlg_ColorAdjust", 8); }
// The templates come from the library the dialog was made from.
HMODULE Templates(HWND w) {
    // A window without an instance handle falls back to the module that ProcDialogResourceModule
    // names.
    auto* m = reinterpret_cast<HMODULE>(GetWindowLongPtrW(w, GWLP_HINSTANCE));
    return m ? m : ProcDialogResourceModule();
}

void EnableIds(HWND w, std::initializer_list<int> ids, BOOL on) {
    for (int id : ids) EnableWindow(GetDlgItem(w, id), on);
}

// This rule disables and never enables. It therefore runs as a last step, after the lists are
// filled, and leaves the Default button as it is.
void PermissionRule(HWND dlg) {
    if (HasChangePermission(PageOf(dlg))) return;
    EnableIds(dlg, {kAcquire, kScreenGroup, kImageLabel, kImageList, kTextLabel, kTextList, kTab}, FALSE);
}

// Each row carries a pointer to its OptionItem as item data; DrawColorListItem paints from it and
// OnScreenChoice reads the value back through it. The walk ends at a null list or at the first
// item with an empty szName. If no item has the value, chosen stays -1 and CB_SETCURSEL leaves the
// list without a selection.
void FillScreenList(HWND dlg, int id, const OptionItem* list, SHORT value) {
    HWND c = GetDlgItem(dlg, id);
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    LRESULT chosen = -1;
    for (const OptionItem* o = list; o && o->szName[0]; o = NextOptionItem(o)) {
        const LRESULT at = SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(o->szText));
        SendMessageW(c, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(o));
        // The cast through BYTE widens without a sign, so a stored 0x80 compares as 128 and not as
        // a negative number. OnScreenChoice widens the same way, which lets a value written there
        // be found again here. With duplicate values the first row wins.
        if (chosen < 0 && static_cast<SHORT>(static_cast<BYTE>(o->nValue)) == value) chosen = at;
    }
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

void FillScreens(HWND dlg) {
    const ModelData* m = ProcModel();
    const OEMDEV* o = GetDocSettings(PageOf(dlg));
    if (!m || !o) return;
    FillScreenList(dlg, kImageList, m->pColAdj_ScrImage, o->nColAdj_ScrImage);
    FillScreenList(dlg, kTextList, m->pColAdj_ScrTextGraph, o->nColAdj_ScrTextGraph);
}

// ---- the pages ----

int PageList(int page) { return page ? kToneList : kConfList; }
// The result points into the document settings themselves, so a write through it changes the
// document at once.
OemIndexedName* PageChoice(OEMDEV* o, int page) { return page ? &o->ColAdj_ToneCrvInfo : &o->ColAdj_ColConfInfo; }

// The rows point straight at entries of the resident cache. They are good only while those entries
// stand, which is why a new fetch has to be followed by a refill of both pages.
void FillPageList(HWND page, int which) {
    SheetPage* session = PageOf(page);
    OEMDEV* o = GetDocSettings(session);
    ResidentList* l = ResidentListOf(GetPrinterResidentCache(session), which ? 2 : 1);
    HWND c = GetDlgItem(page, PageList(which));
    // The list is emptied before the null test, so without settings or a resident list the page
    // shows an empty list and not stale rows with old pointers.
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    if (!o || !l) return;
    const SHORT index = PageChoice(o, which)->nIndex;
    LRESULT chosen = -1;
    const LONG n = ResidentEntryCount(l);
    for (LONG i = 0; i < n; ++i) {
        const ResidentListEntry* e = &l->Entries[i];
        const LRESULT at = SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e->szName));
        SendMessageW(c, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(e));
        // The selection is matched by the entry's nId and not by its row. With ids 5, 9 and 103
        // and a stored index of 9, an unsorted list selects row 1; an index that is not in the
        // list selects nothing.
        if (chosen < 0 && e->nId == index) chosen = at;
    }
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

void PageRule(HWND page, int which) {
    SheetPage* session = PageOf(page);
    const OEMDEV* o = GetDocSettings(session);
    if (!which) {
        // The button's own visibility: the page (and the dialog) are still hidden while they open, which
        // would keep Detail... disabled for a document that opens on the manual configuration.
        HWND detail = GetDlgItem(page, kDetail);
        const bool shown = detail && (GetWindowLongW(detail, GWL_STYLE) & WS_VISIBLE);
        // Detail... is enabled for index 103 and disabled for any other index, or when there are
        // no settings. Call this rule again after anything that can change the index.
        if (detail) EnableWindow(detail, shown && o && o->ColAdj_ColConfInfo.nIndex == 103);
    }
    // The permission test comes after the button rule so that it has the last word: without
    // permission, Detail... ends up disabled even at index 103.
    if (HasChangePermission(session)) return;
    if (which)
        EnableIds(page, {kToneLabel, kToneList, kRestore}, FALSE);
    else
        EnableIds(page, {kConfLabel, kConfList, kDetail}, FALSE);
}

// Runs inside CreateDialogParamW, so the page's slot in g_tabs is filled before CreatePages gets
// the handle back. The session pointer goes into DWLP_USER first, ahead of the PageOf call below.
void OpenPage(HWND page, LPARAM lp, int which) {
    SetWindowLongPtrW(page, DWLP_USER, lp);
    g_tabs.pages[which] = page;
    SheetPage* session = PageOf(page);
    ApplyCmnItemDispStrings(page, FindDispTable("Property_0"));
    ReplaceDlgDispString(page, Table());
    CreateStopIconToolTips(page);
    g_tabs.pageTips[which] = CreateToolTipWnd(page);
    StoreStopIconRect(page, StopIconSlots());
    DoConstraintsCore(FALSE, page, g_tabs.pageTips[which], 0, -1, nullptr, 0);
    ShowHintText(page, session, which ? kPage2 : kPage1, TRUE);
    // This takes the snapshot again that Open took earlier. By now ValidateResidentSelections and
    // the constraint pass have run, so Cancel goes back to the settings as they stand here and
    // keeps what those steps altered.
    if (OEMDEV* saved = GetSavedDocSettings(session))
        if (const OEMDEV* o = GetDocSettings(session)) std::memcpy(saved, o, sizeof(OEMDEV));
    FillPageList(page, which);
    PageRule(page, which);
}

void OnPageChoice(HWND page, int which) {
    SheetPage* session = PageOf(page);
    OEMDEV* o = GetDocSettings(session);
    if (!o) return;
    HWND c = GetDlgItem(page, PageList(which));
    OemIndexedName* choice = PageChoice(o, which);
    const LRESULT at = SendMessageW(c, CB_GETCURSEL, 0, 0);
    // With no row selected CB_GETCURSEL gives -1, and data becomes CB_ERR without asking for item
    // data. The change below then still runs but stores nothing.
    const LRESULT data = at >= 0 ? SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(at), 0) : CB_ERR;
    // The member list names the memory the change may write, the first lambda writes it, and the
    // second refills the list from the settings. The list thus shows what the settings hold
    // afterwards, even if that is not the row the user picked.
    RunChange(
        PopupRoad(page, session, g_tabs.pageTips[which], static_cast<WORD>(PageList(which))),
        {Member{choice, sizeof *choice}},
        [&](HWND, SheetPage*) {
            if (data != CB_ERR && data) StoreResidentChoice(choice, reinterpret_cast<const ResidentListEntry*>(data));
            return true;
        },
        [which](HWND p, SheetPage*) { FillPageList(p, which); });
    PageRule(page, which);
}

// Preview mode is on just for the length of the modal call and is switched off whatever the
// answer. Only OK reports a change and works out the Detail... button again.
void OnDetail(HWND page) {
    SheetPage* session = PageOf(page);
    SetPopupPreviewMode(session, TRUE);
    const LONG answer = MyDialogBox(Templates(page), page, IDD_COLOR_MANAGEMENT_DETAILS, ColorConfDetailDlgProc,
                                    reinterpret_cast<LPARAM>(session));
    SetPopupPreviewMode(session, FALSE);
    if (answer == IDOK) {
        NotifySheetChanged(page, session);
        MarkEasySetChanged(page, session);
        PageRule(page, 0);
    }
}

void OnRestoreToneCurve(HWND page) {
    SheetPage* session = PageOf(page);
    OEMDEV* o = GetDocSettings(session);
    PrinterResidentCache* c = GetPrinterResidentCache(session);
    if (!o || !c) return;
    // With a valid cache the printer's default curve is looked up by name. If that name is already
    // chosen, or no entry carries it, the setting stays unchanged. Without a valid cache there is
    // no name to look for, and the index alone is set to the built-in curve.
    if (c->valid) {
        WCHAR wanted[RESIDENT_NAME_CHARS];
        std::memcpy(wanted, c->ToneCurvesDefaultFileName, sizeof wanted);
        // The last character is forced to zero, so the name comparisons below end inside the
        // buffer even if the printer's name fills it.
        wanted[RESIDENT_NAME_CHARS - 1] = 0;
        OemIndexedName choice;
        std::memcpy(&choice, &o->ColAdj_ToneCrvInfo, sizeof choice);
        if (!SameResidentName(choice.szName, wanted))
            if (const ResidentListEntry* e = FindResidentEntryByName(&c->ToneCurves, wanted)) {
                // The entry is copied before its name is replaced, so the cache keeps its own text
                // while the settings receive the default name with the rest of the entry's data.
                ResidentListEntry named = *e;
                std::memcpy(named.szName, wanted, sizeof wanted);
                StoreResidentChoice(&o->ColAdj_ToneCrvInfo, &named);
            }
    } else {
        o->ColAdj_ToneCrvInfo.nIndex = RESIDENT_ID_BUILT_IN;
    }
    FillPageList(page, 1);
    PageRule(page, 1);
}

}  // namespace

// Rows of both kinds are read by byte offset: a DWORD at 40, the icon number at 44, and the text
// at 48 for a model option or 50 for a resident entry. Any change to the layout of OptionItem or
// ResidentListEntry must be carried over here. The first two go through memcpy, so they need no
// alignment.
void DrawColorListItem(const DRAWITEMSTRUCT* item, bool entry) {
    if (!item || !item->hDC) return;
    // An empty combo box is drawn with item id -1, and a row may be drawn before its item data is
    // set. Neither has a record to read, so such calls get the focus drawing alone.
    const bool has =
        item->itemID != static_cast<UINT>(-1) && item->itemData && item->itemData != static_cast<ULONG_PTR>(CB_ERR);
    if (has && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        const auto* b = reinterpret_cast<const BYTE*>(item->itemData);
        DWORD mark = 0;
        WORD icon = 0;
        std::memcpy(&mark, b + 40, sizeof mark);
        std::memcpy(&icon, b + 44, sizeof icon);
        const WCHAR* text = reinterpret_cast<const WCHAR*>(b + (entry ? 50 : 48));
        DrawItemBackground(item);
        // A zero DWORD at offset 40 means that no icon number is passed on; the text is drawn
        // either way.
        DrawIconTextItem(item, mark ? icon : static_cast<WORD>(0), text);
    }
    const bool focused = (item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem;
    // The test is for equality: a pure ODA_FOCUS action draws the focus whatever the state, while
    // ODA_FOCUS combined with ODA_SELECT repaints the row above and then depends on the focused
    // test.
    if (!has || item->itemAction == ODA_FOCUS || focused) DrawItemFocus(item);
}

namespace {

// Handles what the dialog and its pages share. When handled comes back true the caller returns the
// result at once, even if it is FALSE, as with a help request that AnswerHelpMessage did not
// answer.
INT_PTR CommonMessage(HWND w, UINT message, WPARAM wp, LPARAM lp, const HelpPair* help, bool* handled) {
    *handled = true;
    switch (message) {
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            // Windows sends this for fixed-height owner-drawn combo boxes before WM_INITDIALOG, so
            // the answer must not rely on the session or on g_tabs.
            if (m) m->itemHeight = 16;
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return TRUE;
            switch (item->CtlID) {
                case IDC_COLOR_ADJUST_HINT_LAMP:
                case IDC_COLOR_ADJUST_COL_CONF_HINT_LAMP:
                case IDC_COLOR_ADJUST_TONE_CRV_HINT_LAMP: DrawBitmapItem(item); break;
                case IDC_COLOR_ADJUST_COL_ADJ_SCR_IMAGE_ICON:
                case IDC_COLOR_ADJUST_COL_ADJ_SCR_TEXT_GRAPH_ICON:
                case IDC_COLOR_ADJUST_COL_ADJ_COL_CONF_ICON:
                case IDC_COLOR_ADJUST_COL_ADJ_TONE_CRV_ICON:
                    ReqDrawStopInfoIcon(w, static_cast<int>(item->CtlID), item, StopIconSlots());
                    break;
                case kImageList:
                case kTextList: DrawColorListItem(item, false); break;
                case kConfList:
                case kToneList: DrawColorListItem(item, true); break;
                default: break;
            }
            return TRUE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, help) ? TRUE : FALSE;
        default: *handled = false; return FALSE;
    }
}

// The order matters: the hook may take the message away from everything below, the combo behaviour
// then sees each message that is left, and the shared messages come before the page's own.
INT_PTR PageProc(HWND page, UINT message, WPARAM wp, LPARAM lp, int which) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(which ? kPage2 : kPage1, page, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(page, message, wp, lp);
    bool handled = false;
    const INT_PTR r = CommonMessage(page, message, wp, lp, which ? kPage2Help : kPage1Help, &handled);
    if (handled) return r;
    switch (message) {
        // FALSE keeps the dialog manager from moving the focus into a page while the outer dialog
        // is still opening.
        case WM_INITDIALOG: OpenPage(page, lp, which); return FALSE;
        case kRefill:
            FillPageList(page, which);
            DoConstraintsCore(FALSE, page, g_tabs.pageTips[which], 0, -1, nullptr, 0);
            PageRule(page, which);
            InvalidateRect(page, nullptr, TRUE);
            // A dialog procedure hands back a message result through DWLP_MSGRESULT together with
            // TRUE, so SendMessageW returns 1 for this message.
            SetWindowLongPtrW(page, DWLP_MSGRESULT, 1);
            return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wp);
            if (HIWORD(wp) == CBN_SELENDOK && id == PageList(which))
                OnPageChoice(page, which);
            else if (HIWORD(wp) == BN_CLICKED && id == kDetail && !which)
                OnDetail(page);
            else if (HIWORD(wp) == BN_CLICKED && id == kRestore && which)
                OnRestoreToneCurve(page);
            else
                return FALSE;
            return TRUE;
        }
        // Once the slot is empty, ShowPage, RefillPages and the button forwarding skip the page
        // and do not use a dead handle.
        case WM_DESTROY: g_tabs.pages[which] = nullptr; return FALSE;
        default: return FALSE;
    }
}

// ---- the dialog ----

void ShowPage(int which, bool show) {
    HWND p = g_tabs.pages[which];
    if (!p) return;
    ShowWindow(p, show ? SW_SHOW : SW_HIDE);
    EnableWindow(p, show);
    // The page and the tab control are siblings over the same area, so the shown page is raised to
    // the top; position and size stay as CreatePages set them.
    if (show) SetWindowPos(p, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

typedef HRESULT(WINAPI* PFN_EnableThemeDialogTexture)(HWND, DWORD);

void CreatePages(HWND dlg) {
    SheetPage* session = PageOf(dlg);
    // The theme library is loaded at run time, so the pages also open where the library or the
    // function is missing. It is released at the end, after the last call through the pointer.
    HMODULE theme = LoadLibraryW(u"uxtheme.dll");
    auto enableTheme =
        theme ? reinterpret_cast<PFN_EnableThemeDialogTexture>(GetProcAddress(theme, "EnableThemeDialogTexture"))
              : nullptr;
    RECT area = {};
    GetWindowRect(GetDlgItem(dlg, kPageArea), &area);
    POINT tl = {area.left, area.top};
    // The placeholder's rectangle is in screen coordinates, but a child window is placed in its
    // parent's client area. With the client area starting at (300, 200), a corner at (310, 240)
    // becomes (10, 40); width and height need no conversion.
    ScreenToClient(dlg, &tl);
    HWND tab = GetDlgItem(dlg, kTab);
    const DispStringEntry* table = Table();
    static const char* const kTitles[2] = {"ColAdj_ColSettingTab1", "ColAdj_ColSettingTab2"};
    for (int i = 0; i < 2; ++i) {
        HWND page = CreateDialogParamW(Templates(dlg), MAKEINTRESOURCEW(i ? kPage2 : kPage1), dlg,
                                       i ? ColAdjTab2Proc : ColAdjTab1Proc, reinterpret_cast<LPARAM>(session));
        if (page) {
            SetWindowPos(page, HWND_TOP, tl.x, tl.y, area.right - area.left, area.bottom - area.top, SWP_NOREDRAW);
            if (enableTheme) enableTheme(page, 6);
        }
        WCHAR title[DISP_STRING_CHARS + 1] = {};
        FindDispStringByKey(table, kTitles[i], title, DISP_STRING_CHARS + 1);
        TCITEMW item = {};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = title;
        item.lParam = reinterpret_cast<LPARAM>(page);
        // The tab is inserted even when its page could not be created, so tab index and page index
        // stay equal, as WM_NOTIFY relies on.
        SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    const OEMDEV* o = GetDocSettings(session);
    // Colour mode 1 opens on the tone curve page; any other mode, or missing settings, opens on
    // the colour configuration.
    const int start = o && o->nColorMode == 1 ? 1 : 0;
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so the first page has to be shown and the other hidden
    // by hand.
    SendMessageW(tab, TCM_SETCURSEL, static_cast<WPARAM>(start), 0);
    ShowPage(start, true);
    ShowPage(1 - start, false);
    if (g_tabs.pages[start]) SendMessageW(g_tabs.pages[start], kEnterPage, 0, 0);
    if (theme) FreeLibrary(theme);
}

void Open(HWND dlg, LPARAM lp) {
    SetWindowLongPtrW(dlg, DWLP_USER, lp);
    SheetPage* session = PageOf(dlg);
    g_tabs = TabState{};
    ClearPrinterResidentCache(session);
    const DEVOPTION* d = GetDevOption(session);
    bool fetched = false;
    // The printer is asked only if automatic acquisition is on. When it is off, or the fetch
    // fails, the profiles saved earlier are loaded into the cleared cache instead.
    if (d && d->nAutoAcquisition != 0 && FetchPrinterResidentProfiles(dlg, session, 0)) {
        SavePrinterResidentProfiles(session);
        fetched = true;
    }
    if (!fetched) LoadPrinterResidentProfiles(session);
    ApplyCmnItemDispStrings(dlg, FindDispTable("Property_0"));
    ReplaceDlgDispString(dlg, Table());
    g_tabs.tip = popupkit::StartTips(dlg);
    DoConstraintsCore(FALSE, dlg, g_tabs.tip, 0, -1, nullptr, 0);
    ShowHintText(dlg, session, kDialog, TRUE);
    if (OEMDEV* saved = GetSavedDocSettings(session))
        if (const OEMDEV* o = GetDocSettings(session)) std::memcpy(saved, o, sizeof(OEMDEV));
    // Both calls must come before CreatePages, because the pages fill their lists from the cache
    // and the settings while they are being created.
    CompleteResidentLists(session);
    ValidateResidentSelections(session);
    CreatePages(dlg);
    FillScreens(dlg);
    PermissionRule(dlg);
    FocusDlgItem(dlg, kAcquire);
}

void OnScreenChoice(HWND dlg, int id) {
    OEMDEV* o = GetDocSettings(PageOf(dlg));
    if (!o) return;
    const bool image = id == kImageList;
    HWND c = GetDlgItem(dlg, id);
    const LRESULT at = SendMessageW(c, CB_GETCURSEL, 0, 0);
    const LRESULT data = at >= 0 ? SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(at), 0) : CB_ERR;
    RunChange(
        PopupRoad(dlg, PageOf(dlg), g_tabs.tip, static_cast<WORD>(id)),
        {image ? OEM_MEMBER(o, nColAdj_ScrImage) : OEM_MEMBER(o, nColAdj_ScrTextGraph)},
        [&](HWND, SheetPage*) {
            if (data != CB_ERR && data) {
                const SHORT v = static_cast<BYTE>(reinterpret_cast<const OptionItem*>(data)->nValue);
                if (image)
                    o->nColAdj_ScrImage = v;
                else
                    o->nColAdj_ScrTextGraph = v;
            }
            return true;
        },
        [](HWND d, SheetPage*) { FillScreens(d); });
    PermissionRule(dlg);
}

void RefillPages() {
    for (HWND p : g_tabs.pages)
        if (p) SendMessageW(p, kRefill, 0, 0);
}

// A failed fetch returns before anything is saved or refilled. After a successful one the profiles
// are saved first, before the lists are completed and the selections checked, in the same order as
// in Open.
void OnAcquire(HWND dlg) {
    SheetPage* session = PageOf(dlg);
    if (!FetchPrinterResidentProfiles(dlg, session, 1)) return;
    SavePrinterResidentProfiles(session);
    CompleteResidentLists(session);
    ValidateResidentSelections(session);
    RefillPages();
    FillScreens(dlg);
    PermissionRule(dlg);
}

void OnDefault(HWND dlg) {
    SheetPage* session = PageOf(dlg);
    FocusDlgItem(dlg, kDefault);
    OEMDEV* o = GetDocSettings(session);
    const OEMDEV* d = GetDefaultSettings(ProcModel(), session);
    if (o && d) {
        bool changed = false;
        if (o->nColAdj_ScrImage != d->nColAdj_ScrImage) o->nColAdj_ScrImage = d->nColAdj_ScrImage, changed = true;
        if (o->nColAdj_ScrTextGraph != d->nColAdj_ScrTextGraph)
            o->nColAdj_ScrTextGraph = d->nColAdj_ScrTextGraph, changed = true;
        // The index decides whether a resident choice differs, and then the whole record is copied
        // so that index and name stay together. For example, index 103 against a default of 5
        // replaces both.
        if (o->ColAdj_ColConfInfo.nIndex != d->ColAdj_ColConfInfo.nIndex)
            std::memcpy(&o->ColAdj_ColConfInfo, &d->ColAdj_ColConfInfo, sizeof(OemIndexedName)), changed = true;
        if (o->ColAdj_ToneCrvInfo.nIndex != d->ColAdj_ToneCrvInfo.nIndex)
            std::memcpy(&o->ColAdj_ToneCrvInfo, &d->ColAdj_ToneCrvInfo, sizeof(OemIndexedName)), changed = true;
        FillScreens(dlg);
        // The dialog's constraints and hint are worked out again only if one of the four settings
        // moved. The pages are refilled at the end in either case and run their own constraint
        // pass there.
        if (changed) {
            DoConstraintsCore(FALSE, dlg, g_tabs.tip, 0, -1, nullptr, 0);
            ShowHintText(dlg, session, kDialog, TRUE);
        }
    }
    InvalidateRect(dlg, nullptr, TRUE);
    PermissionRule(dlg);
    RefillPages();
}

}  // namespace

INT_PTR CALLBACK ColAdjTab1Proc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    return PageProc(page, message, wp, lp, 0);
}
INT_PTR CALLBACK ColAdjTab2Proc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    return PageProc(page, message, wp, lp, 1);
}

INT_PTR CALLBACK ColorAdjustTabDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(kDialog, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    bool handled = false;
    const INT_PTR r = CommonMessage(dlg, message, wp, lp, kDialogHelp, &handled);
    if (handled) return r;
    switch (message) {
        // FALSE because Open has already set the focus; TRUE would let the dialog manager move it
        // to its own first control.
        case WM_INITDIALOG: Open(dlg, lp); return FALSE;
        case WM_NOTIFY: {
            const auto* n = reinterpret_cast<const NMHDR*>(lp);
            if (!n || n->idFrom != static_cast<UINT_PTR>(kTab)) return FALSE;
            const int current = static_cast<int>(SendDlgItemMessageW(dlg, kTab, TCM_GETCURSEL, 0, 0));
            if (n->code == TCN_SELCHANGING) {
                // During TCN_SELCHANGING the control still reports the old tab, so this hides the
                // page being left. The FALSE in DWLP_MSGRESULT lets the switch go ahead; TRUE
                // would block it.
                if (current >= 0 && current < 2) ShowPage(current, false);
                SetWindowLongPtrW(dlg, DWLP_MSGRESULT, FALSE);
                return TRUE;
            }
            if (n->code == TCN_SELCHANGE && current >= 0 && current < 2) {
                if (HWND p = g_tabs.pages[current]) SendMessageW(p, kEnterPage, 0, 0);
                ShowPage(current, true);
                // The focus stays on the tab control, so the arrow keys can go on to the next tab.
                SetFocus(GetDlgItem(dlg, kTab));
                return TRUE;
            }
            return FALSE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wp);
            if (HIWORD(wp) == CBN_SELENDOK && (id == kImageList || id == kTextList)) {
                OnScreenChoice(dlg, id);
                return TRUE;
            }
            switch (id) {
                // These two buttons belong to the pages, so a command that reaches the dialog is
                // passed on as a click: kDetail to page 0 and kRestore to page 1. Without that
                // page the command is swallowed.
                case kDetail:
                case kRestore:
                    if (HWND p = g_tabs.pages[id == kDetail ? 0 : 1])
                        SendMessageW(p, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                                     reinterpret_cast<LPARAM>(GetDlgItem(p, id)));
                    return TRUE;
                case kAcquire:
                    if (HIWORD(wp) == BN_CLICKED) OnAcquire(dlg);
                    return TRUE;
                case kDefault: OnDefault(dlg); return TRUE;
                // Nothing is copied on OK, since each control has already written its choice into
                // the document settings.
                case IDOK: EndDialog(dlg, IDOK); return TRUE;
                case IDCANCEL:
                    // The whole settings block is put back, which undoes choices on both pages as
                    // well as Default. Profiles fetched and saved by OnAcquire lie outside this
                    // block and remain.
                    if (OEMDEV* o = GetDocSettings(PageOf(dlg)))
                        if (const OEMDEV* saved = GetSavedDocSettings(PageOf(dlg)))
                            std::memcpy(o, saved, sizeof(OEMDEV));
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case kHelp: ShowDriverHelp(dlg, HELP_CONTEXT, 6153); return TRUE;
                default: return FALSE;
            }
        }
        default: return FALSE;
    }
}
