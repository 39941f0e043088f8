// The colour adjust dialog (146) that edits colour matching for all objects at once or for text,
// photos and figures apart, and the frame around its panels: matching with recoloured previews (147,
// color_match_panel.cpp), colour balance (148, color_balance_panel.cpp), gray compensation, screen
// and smoothing (149, gray_screen_panel.cpp) and the figure choices (162, color_each_object_panel.cpp).
// The panels keep only the session; which group they read and write follows the scope and object in
// the settings.
#include <cstring>

#include "dialogs/colour/color_dialogs.h"
#include "dialogs/colour/color_panel_kit.h"
#include "dialogs/colour/color_tone.h"
#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "proc_state.h"
#include "sheet_session.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/color_adjust_objects_ids.h"
#include "texts/message_ids.h"

using namespace colpanel;

// Runs a frame dialog whose child panels lie in one shared rectangle, with one chosen at a time by
// tab, model traits, scope and object. Opening creates the panels hidden, then refreshes them and
// shows the fitting one; g_frame holds the dialog, the panels and the current tab. Panels read and
// write the settings group that the current scope and object select, so each change of these first
// stores the panels, then updates the settings, then refreshes. OK closes only if every panel
// stores, and Cancel restores the copy taken at opening.
void ShowColorMatchScopeRadio(HWND dialog, SheetPage* session) {
    // A scope other than 0 or 1 leaves both buttons as they are.
    const LONG scope = Scope(session);
    if (scope == 0)
        CheckDlgButton(dialog, kAll, BST_CHECKED), CheckDlgButton(dialog, kEach, BST_UNCHECKED);
    else if (scope == 1)
        CheckDlgButton(dialog, kAll, BST_UNCHECKED), CheckDlgButton(dialog, kEach, BST_CHECKED);
}

void SelectColorMatchObjectItem(HWND dialog, SheetPage* session) {
    const OEMDEV* o = GetDocSettings(session);
    HWND list = GetDlgItem(dialog, kObjects);
    if (!o || !list) return;
    // If no row matches, -1 goes to LB_SETCURSEL, which clears the selection instead of leaving a
    // stale one.
    LRESULT chosen = -1;
    for (int i = 0; g_objects.rows[i].szName[0]; ++i) {
        // The value is read through the row's item data, not from g_objects.rows[i], so the match
        // holds whatever order the list shows its rows in.
        const LRESULT data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (data == LB_ERR || !data) continue;
        if (reinterpret_cast<const OptionItem*>(data)->nValue == o->ColorAdjustMFP.nMatchType) {
            chosen = i;
            break;
        }
    }
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

// False in a single case: neither Icc nor Type2, with scope 1 and object 2. UpdateColorPanels then
// hides the tabs and shows panel 162 in their place. Without settings the tabs stay.
BOOL IsColorPanelTabShown(SheetPage* session) {
    const OEMDEV* o = GetDocSettings(session);
    if (!o) return TRUE;
    return !(!Icc() && !Type2() && o->ColorAdjustMFP.nMatchSettings == 1 && o->ColorAdjustMFP.nMatchType == 2);
}

namespace colpanel {
namespace {

// Maps a tab number to a panel; the tests run from strongest to weakest, so IsCore decides before
// Icc is asked. With Icc, no Type2, scope 1 and object 2, tab 0 gives P189 and tab 1 gives P162;
// for another object the same tabs give P147 and P189.
int ChoosePanel(SheetPage* session, LONG t) {
    if (IsCore(session)) return t == 1 ? P148 : t == 2 ? P149 : P147;
    if (!Icc()) return t == 1 ? P149 : P147;
    if (Type2()) return t == 1 ? P189 : t == 2 ? P149 : P147;
    const OEMDEV* o = GetDocSettings(session);
    if (o && o->ColorAdjustMFP.nMatchSettings == 1 && o->ColorAdjustMFP.nMatchType == 2) return t == 1 ? P162 : P189;
    return t == 1 ? P189 : t == 2 ? P149 : P147;
}

// Passes the state on to the panel's own enable function, since each panel decides for itself
// which of its controls the state affects.
void EnablePanel(int index, HWND window, SheetPage* session, LONG state) {
    HWND p = g_frame.panels[index];
    switch (index) {
        case P147: EnableColorAdjustPanel(p, session, state); break;
        case P148: EnableBalancePanel(p, session, state); break;
        case P149: EnableGrayScreenPanel(p, session, state); break;
        case P162: EnableColorMatchPanel(p, session, state); break;
        case P189: EnableProfilePanel(p, session, state); break;
        default: break;
    }
    (void)window;
}

}  // namespace
}  // namespace colpanel

// Brings the whole frame in line with the settings and the current tab. It can be called again at
// any time, as it derives everything anew, and it does nothing once the dialog is gone.
void UpdateColorPanels(HWND window, SheetPage* session) {
    HWND dialog = g_frame.dialog;
    if (!dialog) return;
    const LONG scope = Scope(session);
    EnableIfShown(GetDlgItem(dialog, kObjects), scope == 1);
    const ModelData* m = ProcModel();
    HWND manage = GetDlgItem(dialog, kManage), download = GetDlgItem(dialog, kDownload);
    if (Icc()) {
        ShowWindow(manage, SW_SHOW), EnableWindow(manage, TRUE);
        // The download button stays visible but greyed when the manager is not installed.
        ShowWindow(download, SW_SHOW), EnableWindow(download, IsInstalledDLManager() ? TRUE : FALSE);
    } else {
        ShowWindow(manage, SW_HIDE), EnableWindow(manage, FALSE);
        ShowWindow(download, SW_HIDE), EnableWindow(download, FALSE);
    }
    // The model's flags come after the Icc branch so that they can hide what it has just shown.
    // Without model data both buttons are hidden.
    if (!m || !m->ColAdj_MngProf) ShowWindow(manage, SW_HIDE);
    if (!m || !m->ColAdj_DLMgr) ShowWindow(download, SW_HIDE);
    const LONG state = IsColorPanelTabShown(session) ? kShown : kHidden;
    ShowWindow(GetDlgItem(dialog, kTab), state == kShown ? SW_SHOW : SW_HIDE);
    const int chosen = ChoosePanel(session, g_frame.tab);
    // The other panels are disabled as well as hidden, which keeps the keyboard out of them. P162
    // is left out when Icc is off, because the last block of this function handles it.
    for (int i = 0; i < kPanels; ++i)
        if (i != chosen && g_frame.panels[i] && !(i == P162 && !Icc())) {
            ShowWindow(g_frame.panels[i], SW_HIDE);
            EnableWindow(g_frame.panels[i], FALSE);
        }
    if (HWND p = g_frame.panels[chosen]) {
        ShowWindow(p, state == kShown ? SW_SHOW : SW_HIDE);
        EnableWindow(p, state == kShown);
        // The panels cover the same area, so the shown one is raised to the top without moving or
        // resizing it.
        if (state == kShown) SetWindowPos(p, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // Called in the hidden state too, so the panel's own controls follow.
        EnablePanel(chosen, window, session, state);
    }
    HWND blank = GetDlgItem(dialog, kBlank);
    ShowWindow(blank, state == kHidden ? SW_SHOW : SW_HIDE);
    EnableWindow(blank, FALSE);
    // Without Icc, ChoosePanel never returns P162, so its visibility is settled here: it appears
    // exactly when the tabs are hidden. For scope 1 and object 2 without Type2, the chosen panel
    // goes, the blank area shows and P162 is raised over it.
    if (!Icc() && g_frame.panels[P162]) {
        HWND p = g_frame.panels[P162];
        const bool show = state == kHidden;
        ShowWindow(p, show ? SW_SHOW : SW_HIDE);
        EnableWindow(p, show);
        if (show) SetWindowPos(p, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        EnableColorMatchPanel(p, session, show ? kShown : kHidden);
    }
}

namespace colpanel {
namespace {

const HelpPair kFrameHelp[] = {
    {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_ALL_OBJECT, 6160},       {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_EACH_OBJECT, 6170},
    {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_EACH_OBJECT_LIST, 6170}, {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MANAGE_PROFILE, 6171},
    {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_PROFILE_DOWNLOAD, 6172}, {0, 0}};

// A null answer means the index has no panel; OpenFrame then creates neither a window nor a tab
// for it.
DLGPROC PanelProc(int index) {
    switch (index) {
        case P147: return ColorAdjustPanelProc;
        case P148: return ColorBalancePanelProc;
        case P149: return GrayScreenPanelProc;
        case P162: return ColorMatchPanelProc;
        case P189: return ProfilePanelProc;
        default: return nullptr;
    }
}

// Takes the panel templates from the module the frame itself was created with, and falls back to
// the driver's resource module when the window has none.
HMODULE Templates(HWND w) {
    auto* m = reinterpret_cast<HMODULE>(GetWindowLongPtrW(w, GWLP_HINSTANCE));
    return m ? m : ProcDialogResourceModule();
}

// Reaches hidden panels too, so a later tab change needs no refresh of its own.
void RefreshPanels() {
    for (HWND p : g_frame.panels)
        if (p) SendMessageW(p, kRefresh, 0, 0);
}

void FillObjects(HWND dlg) {
    HWND list = GetDlgItem(dlg, kObjects);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // The loop variable must stay a reference: its address is kept as item data and read later by
    // SelectColorMatchObjectItem, so a copy would leave dangling pointers. The first empty name
    // ends the rows.
    for (const OptionItem& o : g_objects.rows) {
        if (!o.szName[0]) break;
        const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(o.szText));
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&o));
    }
}

void OpenFrame(HWND dlg, LPARAM lp) {
    SetWindowLongPtrW(dlg, DWLP_USER, lp);
    SheetPage* session = PageOf(dlg);
    // Cleared before the panels are created, so no handle or tab number from an earlier opening
    // survives. There is one such state, hence one frame at a time.
    g_frame = FrameState{};
    g_frame.dialog = dlg;
    // The copy Cancel returns to, taken before any panel exists that could write to the settings.
    if (OEMDEV* saved = GetSavedDocSettings(session))
        if (const OEMDEV* o = GetDocSettings(session)) std::memcpy(saved, o, sizeof(OEMDEV));
    ApplyCmnItemDispStrings(dlg, FindDispTable("Property_0"));
    const DispStringEntry* table = Table(2);
    ReplaceDlgDispString(dlg, table);
    FillObjects(dlg);
    RECT area = {};
    GetWindowRect(GetDlgItem(dlg, kArea), &area);
    POINT tl = {area.left, area.top};
    // Only the corner is converted to client coordinates; width and height are the same in both
    // systems.
    ScreenToClient(dlg, &tl);
    for (int i = 0; i < kPanels; ++i) {
        DLGPROC proc = PanelProc(i);
        if (!proc) continue;
        // Each panel gets the same lp as the frame and so works on the same session. The handle
        // returned here serves for placing only; g_frame.panels is not filled by this loop.
        HWND p = CreateDialogParamW(Templates(dlg), MAKEINTRESOURCEW(kPanelIds[i]), dlg, proc, lp);
        if (p) {
            SetWindowPos(p, HWND_TOP, tl.x, tl.y, area.right - area.left, area.bottom - area.top, SWP_NOREDRAW);
            ShowWindow(p, SW_HIDE);
        }
    }
    // The tabs name the panels the choice maps tabs 0, 1 and 2 to.
    HWND tab = GetDlgItem(dlg, kTab);
    for (int t = 0; t < 3; ++t) {
        const int index = ChoosePanel(session, t);
        if (!PanelProc(index)) continue;
        // Both title arrays are indexed by panel, not by tab, so their order has to follow the
        // panel constants.
        static const char* const kTitles[kPanels] = {"ColAdj_ColMatching", "ColAdj_IccProf", "ColAdj_ColBalance",
                                                     "ColAdj_ColOther", "ColAdj_ColEach"};
        WCHAR title[DISP_STRING_CHARS + 1] = {};
        static const char16_t* const kOwnTitles[kPanels] = {u"Color Matching", u"ICC Profiles", u"Color Balance",
                                                            u"Other Settings", u"Figures"};
        // The built-in title is used when the key is not found and also when its text is empty, so
        // no tab is left without a name.
        if (!FindDispStringByKey(table, kTitles[index], title, DISP_STRING_CHARS + 1) || !title[0])
            CopyWide(title, kOwnTitles[index], DISP_STRING_CHARS + 1);
        TCITEMW item = {};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = title;
        // The tab carries its own number, because a skipped one shifts the positions: without tab
        // 1, tab 2 would sit at position 1 but still hold 2.
        item.lParam = t;
        SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0)),
                     reinterpret_cast<LPARAM>(&item));
    }
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so the panels are brought up by the explicit
    // UpdateColorPanels call below.
    SendMessageW(tab, TCM_SETCURSEL, 0, 0);
    ShowColorMatchScopeRadio(dlg, session);
    SelectColorMatchObjectItem(dlg, session);
    RefreshPanels();
    UpdateColorPanels(dlg, session);
    // Follows UpdateColorPanels because that call sets the object list's enabled state itself and
    // would override this.
    if (!HasChangePermission(session)) EnableIds(dlg, {kAll, kEach, kObjects}, FALSE);
}

// Stores every panel; false when one refuses its values.
bool StorePanels() {
    // Stops at the first refusal; panels earlier in the order have already stored their values by
    // then.
    for (HWND p : g_frame.panels)
        if (p && !SendMessageW(p, kStore, 0, 0)) return false;
    return true;
}

void OnScopeOrObject(HWND dlg) {
    SheetPage* session = PageOf(dlg);
    OEMDEV* o = GetDocSettings(session);
    if (!o) return;
    // Must happen while the settings still name the old scope and object, or the panels would
    // write the old group's values into the new one. On a refusal the settings are unchanged, so
    // the radio buttons and the list are set back from them.
    if (!StorePanels()) {
        ShowColorMatchScopeRadio(dlg, session);
        SelectColorMatchObjectItem(dlg, session);
        return;
    }
    const BYTE scope = o->ColorAdjustMFP.nMatchSettings, object = o->ColorAdjustMFP.nMatchType;
    if (IsDlgButtonChecked(dlg, kAll) == BST_CHECKED)
        o->ColorAdjustMFP.nMatchSettings = 0;
    else if (IsDlgButtonChecked(dlg, kEach) == BST_CHECKED)
        o->ColorAdjustMFP.nMatchSettings = 1;
    const LONG listed = ListedObject(dlg);
    // A negative result leaves the object as it was.
    if (listed >= 0) o->ColorAdjustMFP.nMatchType = static_cast<BYTE>(listed);
    RefreshPanels();
    UpdateColorPanels(dlg, session);
    // A click on the button already chosen still stores and refreshes, but does not count as a
    // change.
    if (scope != o->ColorAdjustMFP.nMatchSettings || object != o->ColorAdjustMFP.nMatchType)
        MarkEasySetChanged(dlg, session);
}

// Nothing is stored here: a hidden panel keeps its controls' contents, and they are collected at
// OK or at a change of scope.
void OnTabChange(HWND dlg) {
    const LRESULT at = SendDlgItemMessageW(dlg, kTab, TCM_GETCURSEL, 0, 0);
    if (at < 0) return;
    TCITEMW item = {};
    item.mask = TCIF_PARAM;
    SendDlgItemMessageW(dlg, kTab, TCM_GETITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
    g_frame.tab = static_cast<LONG>(item.lParam);
    UpdateColorPanels(dlg, PageOf(dlg));
}

// The profiles the printer holds fetched again; the panels list them (what was chosen is kept).
void OnManageProfiles(HWND dlg) {
    SheetPage* session = PageOf(dlg);
    // Stored first because the refresh below reloads the panels from the settings and would drop
    // edits not yet stored. If the fetch fails, the panels stay as they are.
    if (!StorePanels()) return;
    if (!FetchResidentColorProfiles(dlg, session)) {
        MsgBoxById(dlg, MSG_WARNING, MSG_DEVICE_INFO_NOT_ACQUIRED, 0, MB_OK | MB_ICONWARNING, 0, 0);
        return;
    }
    RefreshPanels();
    UpdateColorPanels(dlg, session);
}

}  // namespace
}  // namespace colpanel

// Turns the template id into the panel's index for CommonInit; an id that is not in kPanelIds does
// nothing.
void RegisterColorPanel(HWND panel, LPARAM lp, WORD templateId) {
    for (int i = 0; i < kPanels; ++i)
        if (kPanelIds[i] == templateId) CommonInit(panel, lp, i);
}

// Clears the slot so that the loops over g_frame.panels, which skip null, send nothing to a window
// that is gone.
void ForgetColorPanel(WORD templateId) {
    for (int i = 0; i < kPanels; ++i)
        if (kPanelIds[i] == templateId) g_frame.panels[i] = nullptr;
}

LONG ColorListedObject(HWND dialog) { return ListedObject(dialog); }

INT_PTR CALLBACK ColorAdjustObjectsDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_INITDIALOG: OpenFrame(dlg, lp); return TRUE;
        case WM_NOTIFY: {
            const auto* h = reinterpret_cast<const NMHDR*>(lp);
            if (h && h->idFrom == static_cast<UINT_PTR>(kTab) && h->code == TCN_SELCHANGE) OnTabChange(dlg);
            return TRUE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wp);
            const int code = HIWORD(wp);
            if ((id == kAll || id == kEach) && code == BN_CLICKED)
                OnScopeOrObject(dlg);
            else if (id == kObjects && code == LBN_SELCHANGE)
                OnScopeOrObject(dlg);
            else if (id == kDownload && code == BN_CLICKED)
                RunDLManager();
            else if (id == kManage && code == BN_CLICKED)
                OnManageProfiles(dlg);
            else if (id == IDOK) {
                // If a panel refuses its values, the dialog stays open.
                if (StorePanels()) EndDialog(dlg, IDOK);
            } else if (id == IDCANCEL) {
                // The whole block is copied back, because earlier scope or object changes have
                // already stored panel values in the live settings.
                if (OEMDEV* o = GetDocSettings(PageOf(dlg)))
                    if (const OEMDEV* saved = GetSavedDocSettings(PageOf(dlg))) std::memcpy(o, saved, sizeof(OEMDEV));
                EndDialog(dlg, IDCANCEL);
            } else if (id == kHelp)
                ShowDriverHelp(dlg, HELP_CONTEXT, 6160);
            else
                return FALSE;
            return TRUE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kFrameHelp) ? TRUE : FALSE;
        // The parent gets WM_DESTROY before its children do, so clearing the handle here makes any
        // UpdateColorPanels call during their teardown return at once.
        case WM_DESTROY: g_frame.dialog = nullptr; return FALSE;
        default: return FALSE;
    }
}
