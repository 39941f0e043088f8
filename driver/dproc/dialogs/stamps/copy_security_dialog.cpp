// Copy security 215 of the Stamp/Composition page with its print-item (213) and detail (214) pages.
// It edits the sheet's OEMDEV in place as the user works; Cancel puts back the copy the dialog took
// when it opened, including what its sub-dialogs changed.
#include <cstring>

#include "constraints/constraint_engine.h"
#include "device/bidi_exports.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/preview/preview_pane.h"
#include "framework/text_rules.h"
#include "framework/work_area.h"
#include "model_data.h"
#include "dialogs/stamps/copy_protect_controls.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "dialogs/stamps/stamp_dialogs.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/modules.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/copy_protect_dialogs_ids.h"
#include "dialogs/stamps/copy_protect_frames.h"
#include "ids/protect_overlay_popups_ids.h"

using namespace cpdlg;

namespace cpdlg {
namespace {

// ==== Copy security 215 ====================================================================

typedef HRESULT(WINAPI* PFN_EnableThemeDialogTexture)(HWND, DWORD);

constexpr int kTab215 = IDC_COPY_PROTECT_DIALOGS_CSE_TABS;
// The shared print-item helpers work from these ids, so this table ties page 213 to them: the
// first group goes to PrintItemCheck as items, the second to OnItemButton as buttons. The
// initialisers are positional, so an id moved to another place silently takes another role. The
// five ids of the first group must also match the five BN_CLICKED cases in CopyProtectTypeTabProc.
const PrintItemPage kPage213 = {
    {IDC_COPY_PROTECT_DIALOGS_CSE_STRING, IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME,
     IDC_COPY_PROTECT_DIALOGS_CSE_SERIAL_NUMBER, IDC_COPY_PROTECT_DIALOGS_CSE_DISTRIBUTION_NUMBER,
     IDC_COPY_PROTECT_DIALOGS_CSE_JOB_NUMBER},
    {IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME_EDIT, IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME_FORMAT_EDIT,
     IDC_COPY_PROTECT_DIALOGS_CSE_DISTRIBUTION_NUM_EDIT, IDC_COPY_PROTECT_DIALOGS_CSE_START_NUMBER_EDIT},
    IDC_COPY_PROTECT_DIALOGS_CSE_STRING_LIST,
    IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME_FORMAT,
    IDC_COPY_PROTECT_DIALOGS_CSE_START_NUMBER};
// Each help table pairs a control id with a help context. It is handed to AnswerHelpMessage
// without a count, so the {0, 0} pair has to stay last and new rows go above it.
const HelpPair kHelp215[] = {{IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP, 4702},
                             {IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST, 4702},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD, 4705},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT, 4705},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_RANGE, 4705},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_ICON, 4705},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_TABS, static_cast<DWORD>(-1)},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_TAB_AREA, static_cast<DWORD>(-1)},
                             {IDC_COPY_PROTECT_DIALOGS_SEPARATOR, static_cast<DWORD>(-1)},
                             {0, 0}};
const HelpPair kHelp213[] = {{IDC_COPY_PROTECT_DIALOGS_CSE_STRING, 4731},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_STRING_LIST, 4731},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME, 4741},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME_FORMAT, 4751},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME_FORMAT_EDIT, 4751},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME_EDIT, 4761},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_SERIAL_NUMBER, 4771},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_DISTRIBUTION_NUMBER, 4781},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_DISTRIBUTION_NUMBER_ICON, 4791},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_START_NUMBER, 4791},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_START_NUMBER_EDIT, 4791},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_DISTRIBUTION_NUM_EDIT, 4801},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_JOB_NUMBER, 4811},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_REFRESH_OPTION, 4851},
                             {IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT, 9510},
                             {0, 0}};
const HelpPair kHelp214[] = {{IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_SIZE, 4831},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_SIZE_LIST, 4831},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_ANGLE_ICON, 4841},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_ANGLE, 4841},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_ANGLE_LIST, 4841},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_ICON, 4931},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR, 4931},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_LIST, 4931},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_SETTING, 4943},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_CP_PLACEMENT, 4911},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_CP_PLACEMENT_LIST, 4911},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN_ICON, 4921},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN, 4921},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN_LIST, 4921},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT_ICON, 4901},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT, 4901},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT_LIST, 4901},
                             {IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT, 9510},
                             {0, 0}};

// State of the open 215 frame, kept per process and not per window, so the code counts on one such
// dialog at a time. CreatePages215 fills the page handles in tab order, and WM_DESTROY gives up
// the pages and the tooltip.
struct Frame215 {
    HWND tip = nullptr;
    HWND pages[2] = {};
} g_215;
// Tooltips of the two pages. Each page sets its own from StartPage in WM_INITDIALOG, passes it to
// its show and change steps and drops it in WM_DESTROY.
HWND g_tip213 = nullptr, g_tip214 = nullptr;

// WM_CONTEXTMENU carries the handle of the window that was clicked, so the listed ids are turned
// into handles and compared with it. A right click on the bare dialog brings the dialog's own
// handle, matches no control and gets no help popup.
bool IsContextMenuControl215(HWND dlg, WPARAM wp) {
    for (int id : {1, 2, 9, IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_ICON, IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP,
                   IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_ICON,
                   IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT,
                   IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_RANGE})
        if (GetDlgItem(dlg, id) == reinterpret_cast<HWND>(wp)) return true;
    return false;
}

// The copy-protect kind that decides which controls are usable: 2 opens the password in Enable215,
// 4 closes pattern and effect in Enable214. Missing settings read as 0, which is neither.
BYTE Op(SheetPage* s) {
    const OEMDEV* o = GetDocSettings(s);
    return o ? o->nCSE_CopyProtectOp : 0;
}

// Runs after every change of kind. With kind 2 the password label, box and range text follow true,
// with another kind false.
void Enable215(HWND dlg, SheetPage* s) {
    const bool password = Op(s) == 2;
    Follow(dlg,
           {IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT,
            IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_RANGE},
           password);
    // The icon is left out of the kind rule and of the lock below, so it gets TRUE for each kind.
    EnableIfVisible(dlg, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_ICON, TRUE);
    // The permission lock comes last because it has to win over the kind: in the other order,
    // Follow with kind 2 could open the password box again for a user who may not change settings.
    if (!HasChangePermission(s))
        Lock(dlg, {IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP, IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST,
                   IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT,
                   IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_RANGE});
}

// Each row's item data is a pointer to its OptionItem, so the stored value is compared and not the
// row index or text. A missing combo counts as empty and gives false.
bool ComboHasValue(HWND dlg, int id, LONG value) {
    HWND c = GetDlgItem(dlg, id);
    const LRESULT n = c ? SendMessageW(c, CB_GETCOUNT, 0, 0) : 0;
    for (LRESULT i = 0; i < n; ++i) {
        const LRESULT data = SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        // CB_ERR is -1 and not null, so both have to be ruled out before the data is used as a
        // pointer.
        if (data != CB_ERR && data && reinterpret_cast<const OptionItem*>(data)->nValue == value) return true;
    }
    return false;
}

// Creates both pages as children laid over the tab area and shows the first. The row index is at
// once the tab index and the index in g_215.pages, so the order of rows fixes all three. A page
// that fails to be created is kept as null and skipped when sizing and showing.
void CreatePages215(HWND dlg, SheetPage* s) {
    struct Row {
        const char* key;
        WORD id;
        DLGPROC proc;
    } const rows[] = {{"CSE_Type", IDD_COPY_SECURITY_TYPE_PANE, CopyProtectTypeTabProc},
                      {"CSE_Detail", IDD_COPY_SECURITY_DETAIL_PANE, CopyProtectDetailTabProc}};
    // The theme function is looked up at run time, so without the library or the export
    // enableTheme stays null and the pages only lose the themed background. The library is freed
    // at the end, after the last call through the pointer.
    HMODULE theme = LoadLibraryW(u"uxtheme.dll");
    auto enableTheme = theme ? reinterpret_cast<PFN_EnableThemeDialogTexture>(
                                   reinterpret_cast<void*>(GetProcAddress(theme, "EnableThemeDialogTexture")))
                             : nullptr;
    RECT frame = {};
    if (HWND f = GetDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CSE_TAB_AREA)) {
        GetWindowRect(f, &frame);
        // GetWindowRect gives screen coordinates, while a child page is placed in the client
        // coordinates of its parent. Mapping two points converts both corners: with the client
        // origin at (300, 200), a frame corner at (310, 240) becomes (10, 40).
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&frame), 2);
    }
    HWND tab = GetDlgItem(dlg, kTab215);
    for (int i = 0; i < 2; ++i) {
        HWND page = CreateDialogParamW(ProcDialogResourceModule(), MAKEINTRESOURCEW(rows[i].id), dlg, rows[i].proc,
                                       reinterpret_cast<LPARAM>(s));
        g_215.pages[i] = page;
        if (page) {
            SetWindowPos(page, HWND_TOP, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, 0);
            if (enableTheme) enableTheme(page, 6);
        }
        WCHAR title[DISP_STRING_CHARS + 1];
        TableText("Dlg_CopyProtect2Edit", rows[i].key, 0, title);
        InsertTab(tab, i, title, page);
    }
    // TCM_SETCURSEL sends no selection notification to the dialog, so the first page has to be
    // shown and told by hand below.
    if (tab) SendMessageW(tab, TCM_SETCURSEL, 0, 0);
    if (HWND first = g_215.pages[0]) {
        ShowWindowEnabled(first, TRUE);
        // Only the Z order changes here; the flags keep the position and size set in the loop.
        SetWindowPos(first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        // A last parameter of 0 asks the page to refill its lists as well as select from the
        // settings; 1 would only select.
        SendMessageW(first, TAB_PAGE_SHOW, 0, 0);
    }
    if (g_215.pages[1]) ShowWindowEnabled(g_215.pages[1], FALSE);
    if (theme) FreeLibrary(theme);
}

// The order counts: Keep stores the session that PageOf then returns, the settings are copied
// before anything can edit them, the kind combo is filled before it is searched for the password
// kind, and the pages are created before the final enabling pass.
void Init215(HWND dlg, LPARAM lp) {
    Keep(dlg, lp);
    SheetPage* s = PageOf(dlg);
    OEMDEV* o = Oem(dlg);
    FetchIfAutoAcquiring(dlg, s);
    // This is the copy that Cancel puts back. It has to be taken before CreatePages215, because
    // the start of page 213 already passes the settings to DefaultPrintItem for writing, and a
    // later copy would keep those edits after Cancel.
    if (OEMDEV* saved = GetSavedDocSettings(s); saved && o) *saved = *o;
    StoreStopIconRect(dlg, StopIconSlots());
    CreateStopIconToolTips(dlg);
    g_215.tip = CreateToolTipWnd(dlg);
    ApplyTexts(dlg, "Dlg_CopyProtect2Edit");
    InitCopyGuardCombo(dlg, s, IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST);
    SetCopyGuardCombo(dlg, s, IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST);
    // The password controls only make sense if the filled combo offers kind 2. If it does, the box
    // is limited to 8 characters, the same limit that EN_UPDATE and OK use; otherwise the whole
    // group is hidden.
    if (ComboHasValue(dlg, IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST, 2))
        LimitTextBox(dlg, s, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT, 8);
    else
        Hide(dlg, {IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_ICON, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD,
                   IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_RANGE});
    WholePass(dlg, g_215.tip);
    if (o) {
        WCHAR password[73] = {};
        DecodeCopyProtectPassword(GetSessionPrinter(s), o->byCopyProtectPassword, o->nCopyProtectPasswordLen, 73,
                                  password);
        SetDlgItemTextW(dlg, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT, password);
        // Clears the plain password from the stack. The writes go through volatile because a
        // compiler may drop ordinary writes to a local that is not read again.
        for (volatile WCHAR& c : password) c = 0;
    }
    CreatePages215(dlg, s);
    Enable215(dlg, s);
    const FrameworkWorkArea* w = Area(s);
    // A caller that asked for the password through SetCopyProtectPasswordRequest gets the cursor
    // in the password box, others in the kind combo. The focus holds because the dialog procedure
    // answers WM_INITDIALOG with FALSE.
    FocusDlgItem(dlg, w && w->bPasswordRequest ? IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT
                                               : IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST);
}

// RunChange receives the one member this combo writes, a step that stores the selection and a step
// that selects from the settings. What hangs on the kind is updated afterwards from the settings,
// not from the combo, so it follows whatever value RunChange left there.
void OnKind215(HWND dlg, SheetPage* s) {
    OEMDEV* o = GetDocSettings(s);
    if (!o) return;
    RunChange(
        PopupRoad(dlg, s, g_215.tip, IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST, 215),
        {OEM_MEMBER(o, nCSE_CopyProtectOp)},
        [](HWND d, SheetPage* session) {
            GetCopyGuardCombo(d, session, IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST);
            return true;
        },
        [](HWND d, SheetPage* session) {
            SetCopyGuardCombo(d, session, IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST);
        });
    Enable215(dlg, s);
    RefreshPreviewPane(dlg);
    // The visible page depends on the kind too. The 1 makes it select and enable again without
    // refilling: after choosing kind 4 with the detail page open, Show214 runs with refill false
    // and Enable214 turns pattern and effect off.
    if (HWND page = CurrentPage(dlg, kTab215)) SendMessageW(page, TAB_PAGE_SHOW, 0, 1);
}

// The other settings are already in the OEMDEV when OK is pressed, so only the password is left to
// store. Each failed step returns before EndDialog, which keeps the dialog open for the user to
// correct the entry.
void Ok215(HWND dlg, SheetPage* s) {
    // The visible page has the first word: page 213 refuses when PrintItemCheck fails, page 214
    // has nothing to refuse.
    if (PageStays(CurrentPage(dlg, kTab215), TAB_PAGE_MAY_LEAVE)) return;
    OEMDEV* o = GetDocSettings(s);
    // The text is checked only for kind 2, the one kind for which the box is usable.
    if (o && o->nCSE_CopyProtectOp == 2 &&
        !ValidateTextBox(dlg, s, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT, FALSE, 0, 0, 8)) {
        FocusDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT);
        return;
    }
    WCHAR text[73] = {};
    GetDlgItemTextW(dlg, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT, text, 73);
    const bool stored = EncodeCopyProtectPassword(GetSessionPrinter(s), text, o);
    // Wiped before the result is looked at, so the failure path and the success path both leave no
    // plain password in the buffer.
    for (volatile WCHAR& c : text) c = 0;
    if (!stored) {
        ShowWarningBox(dlg, 1, 908);
        FocusDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT);
        return;
    }
    EndDialog(dlg, IDOK);
}

// ---- page 213: print items ----

void Enable213(HWND dlg, SheetPage* s) {
    // Used by the page's own steps and also passed to PrintItemCheck as a callback, so its
    // signature has to stay as that helper expects.
    const OEMDEV* o = GetDocSettings(s);
    if (!o) return;
    FollowPrintItems(dlg, o, kPage213);
    // Applied after FollowPrintItems so that a checked item cannot open its controls again. The
    // two buttons for date/time and distribution number are not in the list; the distribution
    // number popup tests the permission itself and disables its own controls.
    if (!HasChangePermission(s))
        Lock(dlg, {IDC_COPY_PROTECT_DIALOGS_CSE_STRING, IDC_COPY_PROTECT_DIALOGS_CSE_STRING_LIST,
                   IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME, IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME_FORMAT,
                   IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME_FORMAT_EDIT, IDC_COPY_PROTECT_DIALOGS_CSE_SERIAL_NUMBER,
                   IDC_COPY_PROTECT_DIALOGS_CSE_DISTRIBUTION_NUMBER, IDC_COPY_PROTECT_DIALOGS_CSE_START_NUMBER,
                   IDC_COPY_PROTECT_DIALOGS_CSE_START_NUMBER_EDIT, IDC_COPY_PROTECT_DIALOGS_CSE_JOB_NUMBER,
                   IDC_COPY_PROTECT_DIALOGS_CSE_REFRESH_OPTION, IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT});
}

// Brings the page in line with the settings: values first, then the enabling that depends on them.
// refill is needed when the choices may have changed, as at the start or after a refresh from the
// device; a change of kind or the defaults only alter values, so the string list is kept.
void Show213(HWND dlg, SheetPage* s, bool refill) {
    const OEMDEV* o = GetDocSettings(s);
    if (!o) return;
    WholePass(dlg, g_tip213);
    if (refill) cpkit::FillCombo(dlg, IDC_COPY_PROTECT_DIALOGS_CSE_STRING_LIST);
    ShowPrintItems(dlg, s, kPage213);
    Enable213(dlg, s);
}

// Copies the defaults only when both the settings and the default settings are there, then shows
// the page in either case. The string list keeps its rows, since defaults change the selection and
// not the choices.
void Default213(HWND dlg, SheetPage* s) {
    FocusDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT);
    OEMDEV* o = GetDocSettings(s);
    const OEMDEV* d = GetDefaultSettings(Model(), s);
    if (o && d) DefaultPrintItems(o, d);
    Show213(dlg, s, false);
}

// ---- page 214: details ----

void Enable214(HWND dlg, SheetPage* s) {
    const bool repeatable = Op(s) == 4;
    Follow(dlg, {IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN, IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN_LIST}, !repeatable);
    // The effect list needs a second condition: if only the kind were asked, moving from 4 to
    // another kind would enable a list that the constraint table restricts.
    Follow(dlg, {IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT, IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT_LIST},
           !repeatable &&
               !IsControlRestricted(214, IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT_LIST, ConstraintFeatureTable()));
    if (!HasChangePermission(s))
        Lock(dlg, {IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_ANGLE, IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_ANGLE_LIST,
                   IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_SIZE, IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_SIZE_LIST,
                   IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR, IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_LIST,
                   IDC_COPY_PROTECT_DIALOGS_CSE_CP_PLACEMENT, IDC_COPY_PROTECT_DIALOGS_CSE_CP_PLACEMENT_LIST,
                   IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN, IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN_LIST,
                   IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT, IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT_LIST,
                   IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT});
    // The colour lock for Mono is separate from the permission lock, so it also applies to a user
    // who may change settings.
    if (Mono(s)) Lock(dlg, {IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR, IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_LIST});
}

// Fills before selecting, because a selection needs its row in the list, and enables last. Without
// refill the rows stay and only the selections are read again from the settings.
void Show214(HWND dlg, SheetPage* s, bool refill) {
    WholePass(dlg, g_tip214);
    if (refill)
        FillAll(dlg, {IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_ANGLE_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_SIZE_LIST,
                      IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_PLACEMENT_LIST,
                      IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT_LIST});
    SelectAll(dlg, s,
              {IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_ANGLE_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_SIZE_LIST,
               IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_PLACEMENT_LIST,
               IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT_LIST});
    Enable214(dlg, s);
}

// Resets the six members behind this page's lists and nothing else: the kind and the password of
// the frame and the print items of page 213 keep their values. If the default settings are
// missing, the lists are still selected again from the current ones.
void Default214(HWND dlg, SheetPage* s) {
    FocusDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT);
    OEMDEV* o = GetDocSettings(s);
    const OEMDEV* d = GetDefaultSettings(Model(), s);
    if (o && d) {
        o->nPatternSize = d->nPatternSize;
        o->nAngle = d->nAngle;
        o->nPattern = d->nPattern;
        o->nBackPattern = d->nBackPattern;
        o->nCPE_CP_Placement = d->nCPE_CP_Placement;
        o->nCPE_CP_Color = d->nCPE_CP_Color;
    }
    SelectAll(dlg, s,
              {IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_ANGLE_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_SIZE_LIST,
               IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_PLACEMENT_LIST,
               IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT_LIST});
    WholePass(dlg, g_tip214);
    Enable214(dlg, s);
}

}  // namespace
}  // namespace cpdlg

// Has to be called before the dialog opens, since Init215 reads the flag once to place the focus.
// Init215 does not clear it, so a caller that sets it also has to switch it off. Without a work
// area the call does nothing.
void SetCopyProtectPasswordRequest(SheetPage* session, LONG on) {
    if (FrameworkWorkArea* w = FrameworkArea(session)) w->bPasswordRequest = on;
}

// The hook is offered each message first and its answer ends the handling. The session is null
// until WM_INITDIALOG has stored it, so the command branch gives up without one.
INT_PTR CALLBACK CopyProtectDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (Offered(215, dlg, message, wp, lp, &hooked)) return hooked;
    SheetPage* s = PageOf(dlg);
    switch (message) {
        case WM_INITDIALOG: Init215(dlg, lp); return FALSE;
        case WM_HELP: return AnswerHelpMessage(message, wp, lp, kHelp215) ? TRUE : FALSE;
        case WM_CONTEXTMENU:
            if (!IsContextMenuControl215(dlg, wp)) return FALSE;
            return AnswerHelpMessage(message, wp, lp, kHelp215) ? TRUE : FALSE;
        // Windows can ask for the height of an owner-drawn combo while the dialog is still being
        // created, before WM_INITDIALOG, so this branch must not rely on the session.
        case WM_MEASUREITEM:
            if (auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
                mi && mi->CtlID == IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST) {
                mi->itemHeight = 32;
                return TRUE;
            }
            return FALSE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return FALSE;
            // The kind combo has its own drawing; any other owner-drawn control is treated as a
            // stop icon and looked up by its id.
            if (item->CtlID == IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST)
                DrawCopyGuardItem(dlg, item);
            else
                ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
            return TRUE;
        }
        // Passes the message that lets a page object to being left, the same question Ok215 asks
        // before closing.
        case WM_NOTIFY: return OnTabNotify(dlg, kTab215, reinterpret_cast<const NMHDR*>(lp), TAB_PAGE_MAY_LEAVE, true);
        case WM_COMMAND:
            if (!s) return FALSE;
            // Id and notification code are compared together. BN_CLICKED is 0, so Enter and Esc,
            // which the dialog manager sends as IDOK and IDCANCEL with code 0, reach the same
            // cases as the buttons.
            switch (wp) {
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST, CBN_SELENDOK):
                    OnKind215(dlg, s);
                    return TRUE;
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT, EN_UPDATE):
                    CheckTextBoxChars(dlg, s, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT, 8);
                    return TRUE;
                case MAKEWPARAM(IDOK, BN_CLICKED): Ok215(dlg, s); return TRUE;
                case MAKEWPARAM(IDCANCEL, BN_CLICKED): CancelFrame(dlg, s); return TRUE;
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, 4701); return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            DestroyPages(g_215.pages);
            DropTip(g_215.tip);
            return FALSE;
    }
    return FALSE;
}

INT_PTR CALLBACK CopyProtectTypeTabProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (Offered(213, dlg, message, wp, lp, &hooked)) return hooked;
    SheetPage* s = PageOf(dlg);
    // Drawing and measuring are answered before the switch and without the session, as a measure
    // request may come before WM_INITDIALOG.
    if (DrawOrMeasure(dlg, message, lp)) return TRUE;
    switch (message) {
        case WM_INITDIALOG: {
            g_tip213 = StartPage(dlg, lp, "Dlg_CopyProtect2Edit");
            // The session was read above before StartPage had run with the page's parameter, so it
            // is read again here; the old value must not be used for the steps below.
            s = PageOf(dlg);
            // Runs before Show213 so that the page shows the settings as this call leaves them.
            if (OEMDEV* o = GetDocSettings(s)) DefaultPrintItem(o, false);
            SetLastUnchecked(s, -1);
            Show213(dlg, s, true);
            ShowHintText(dlg, s, 213, FALSE);
            if (NoReflect(s)) ShowDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CSE_REFRESH_OPTION, FALSE);
            return FALSE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHelp213) ? TRUE : FALSE;
        case TAB_PAGE_SHOW: Show213(dlg, s, lp != 1); return TRUE;
        // 0 lets the page go and 1 keeps it. If PrintItemCheck fails, the answer is 1 and Ok215
        // returns with the dialog still open. The answer travels through Answer; the TRUE only
        // says that the message was handled.
        case TAB_PAGE_MAY_LEAVE: Answer(dlg, PrintItemCheck(dlg, s, kPage213.items, Enable213) ? 0 : 1); return TRUE;
        case WM_COMMAND:
            if (!s) return FALSE;
            switch (wp) {
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CSE_STRING, BN_CLICKED):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME, BN_CLICKED):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CSE_SERIAL_NUMBER, BN_CLICKED):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CSE_DISTRIBUTION_NUMBER, BN_CLICKED):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CSE_JOB_NUMBER, BN_CLICKED):
                    // The check is processed first, since Enable213 reads the settings to decide
                    // which item controls are usable.
                    OnPrintItemCheck(dlg, s, g_tip213, LOWORD(wp));
                    Enable213(dlg, s);
                    return TRUE;
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CSE_STRING_LIST, CBN_SELENDOK):
                    cpkit::ChangeControl(dlg, s, g_tip213, IDC_COPY_PROTECT_DIALOGS_CSE_STRING_LIST);
                    return TRUE;
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME_EDIT, BN_CLICKED):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CSE_DISTRIBUTION_NUM_EDIT, BN_CLICKED):
                    return OnItemButton(dlg, s, LOWORD(wp), kPage213.buttons);
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CSE_REFRESH_OPTION, BN_CLICKED):
                    // Only a result of 1 leads to a refill; with any other result the list and its
                    // selection stay as they are.
                    if (RefreshDeviceFileLists(dlg, s, 1) == 1) Show213(dlg, s, true);
                    return TRUE;
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT, BN_CLICKED):
                    Default213(dlg, s);
                    return TRUE;
            }
            return FALSE;
        case WM_DESTROY: DropTip(g_tip213); return FALSE;
    }
    return FALSE;
}

INT_PTR CALLBACK CopyProtectDetailTabProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (Offered(214, dlg, message, wp, lp, &hooked)) return hooked;
    SheetPage* s = PageOf(dlg);
    if (DrawOrMeasure(dlg, message, lp)) return TRUE;
    switch (message) {
        case WM_INITDIALOG:
            g_tip214 = StartPage(dlg, lp, "Dlg_CopyProtect2Edit");
            s = PageOf(dlg);
            Show214(dlg, s, true);
            ShowHintText(dlg, s, 214, FALSE);
            // Label and list are hidden, but the list keeps taking part: Show214 fills and selects
            // it, and the colour popup's OK selects it again.
            Hide(dlg, {IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR, IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_LIST});
            return FALSE;
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHelp214) ? TRUE : FALSE;
        case TAB_PAGE_SHOW: Show214(dlg, s, lp != 1); return TRUE;
        // No combination of details is refused here, so this page can be left at any time.
        case TAB_PAGE_MAY_LEAVE: Answer(dlg, 0); return TRUE;
        case WM_COMMAND:
            if (!s) return FALSE;
            // The six lists share one path: the id tells ChangeControl which one changed, and the
            // enabling pass follows. A list added to this page has to be entered here as well as
            // in Show214 and Default214.
            if (HIWORD(wp) == CBN_SELENDOK) {
                const int id = LOWORD(wp);
                if (IsOneOf(
                        id,
                        {IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_ANGLE_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_SIZE_LIST,
                         IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_PLACEMENT_LIST,
                         IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT_LIST})) {
                    cpkit::ChangeControl(dlg, s, g_tip214, id);
                    Enable214(dlg, s);
                    return TRUE;
                }
                return FALSE;
            }
            switch (wp) {
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_SETTING, BN_CLICKED):
                    // After OK the colour may differ from the selected row, so the list is
                    // selected again; after Cancel it is left alone.
                    if (Popup(dlg, s, IDD_COPY_SECURITY_COLOR, CopyColorAdjustDlgProc) == IDOK)
                        cpkit::SelectCombo(dlg, s, IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_LIST);
                    return TRUE;
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT, BN_CLICKED):
                    Default214(dlg, s);
                    return TRUE;
            }
            return FALSE;
        case WM_DESTROY: DropTip(g_tip214); return FALSE;
    }
    return FALSE;
}
