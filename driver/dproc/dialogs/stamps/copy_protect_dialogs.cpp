// The copy-protect dialogs of the Stamp/Composition page: copy security 215 with its print-item (213)
// and detail (214) pages, and copy protect 2124 with its print-item (2126) and method (2145, or the
// reduced 192) pages. Both edit the sheet's OEMDEV in place as the user works; Cancel puts back the
// copy the dialog took when it opened, including what its sub-dialogs changed.
#include <cstring>

#include "constraints/constraint_engine.h"
#include "device/bidi_exports.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "dproc_internal.h"
#include "framework/framework.h"
#include "framework/hints.h"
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

namespace {

#define TAB_PAGE_LEAVE_STORE 33768
#define TAB_PAGE_SHOW 33769
#define TAB_PAGE_MAY_LEAVE 33770

using popupkit::Model;
LONG DlgType() {
    const ModelData* m = Model();
    return m ? m->CopyProtect_DlgType : 1;
}

const void* SessionOf(HWND dlg) { return reinterpret_cast<const void*>(GetWindowLongPtrW(dlg, DWLP_USER)); }
OEMDEV* Oem(HWND dlg) { return GetDocSettings(SessionOf(dlg)); }
void Keep(HWND dlg, LPARAM lp) { SetWindowLongPtrW(dlg, DWLP_USER, lp); }

void ApplyTexts(HWND dlg, const char* table) {
    ReplaceDlgDispStringCmnItem(dlg, FindDispTable("Property_0"));
    if (const DispStringEntry* own = FindDispTable(table)) ReplaceDlgDispString(dlg, own);
}

void Lock(HWND dlg, std::initializer_list<int> ids) {
    for (int id : ids)
        if (HWND c = GetDlgItem(dlg, id)) EnableWindow(c, FALSE);
}
void Hide(HWND dlg, std::initializer_list<int> ids) {
    for (int id : ids) ShowDlgItem(dlg, id, FALSE);
}
void Follow(HWND dlg, std::initializer_list<int> ids, bool on) {
    for (int id : ids) EnableIfVisible(dlg, id, on);
}
bool Mono(const void* session) { return IsMonoDriver(GetSessionPrinter(session), nullptr) != FALSE; }
bool NoReflect(const void* session) { return GetDeviceApiVersion(GetDevOption(session)) == 0.0; }
LONG WholePass(HWND dlg, HWND tip) { return DoConstraintsCore(FALSE, dlg, tip, 0, -1, nullptr, 0); }

void FillAll(HWND dlg, std::initializer_list<int> ids) {
    for (int id : ids) cpkit::FillCombo(dlg, id);
}
void SelectAll(HWND dlg, const void* s, std::initializer_list<int> ids) {
    for (int id : ids) cpkit::SelectCombo(dlg, s, id);
}

FrameworkWorkArea* Area(const void* s) { return FrameworkArea(s); }
LONG LastUnchecked(const void* s) { return Area(s) ? Area(s)->nLastUncheckedItem : -1; }
void SetLastUnchecked(const void* s, LONG id) {
    if (FrameworkWorkArea* w = Area(s)) w->nLastUncheckedItem = id;
}

// The date and time items of the format text, as the date/time dialog shows them.
void Unbracketed(const WCHAR* text, WCHAR* out, int capacity) {
    out[0] = 0;
    const int n = lstrlenW(text);
    if (n < 2) return;
    const int keep = n - 2 < capacity - 1 ? n - 2 : capacity - 1;
    std::memcpy(out, text + 1, static_cast<size_t>(keep) * sizeof(WCHAR));
    out[keep] = 0;
}

void SetFormatText(HWND dlg, int id, const OEMDEV* o) {
    const OptionItem* date = nullptr;
    const OptionItem* time = nullptr;
    for (const OptionItem* r : stampkit::ListRows("DateFormat"))
        if (!date && r->nValue == static_cast<LONG>(o->CP_DateTime.wDateFormat)) date = r;
    for (const OptionItem* r : stampkit::ListRows("TimeFormat"))
        if (!time && r->nValue == static_cast<LONG>(o->CP_DateTime.wTimeFormat)) time = r;
    if (!date || (o->CP_DateTime.bTimeFormat && !time)) return;
    WCHAR text[130] = {};
    Unbracketed(date->szText, text, 64);
    if (o->CP_DateTime.bTimeFormat) {
        WCHAR part[64] = {};
        Unbracketed(time->szText, part, 64);
        const int n = lstrlenW(text);
        text[n] = u' ';
        lstrcpynW(text + n + 1, part, 64);
    }
    SetDlgItemTextW(dlg, id, text);
}

void SetStartNumberText(HWND dlg, int id, const OEMDEV* o) {
    WCHAR text[24] = {};
    wsprintfW(text, o->bDigit ? u"%d" : u"%08d", static_cast<int>(o->dwStartNumber));
    SetDlgItemTextW(dlg, id, text);
}

LONG Popup(HWND owner, const void* s, WORD id, DLGPROC proc) {
    return MyDialogBox(ProcDialogResourceModule(), owner, id, proc, reinterpret_cast<LPARAM>(s));
}

// The print items of either page: {check box, setting}; at least one must stay checked.
struct PrintItems {
    int stamp, time, serial, distribution, job;
};
const PrintItems kItems213 = {IDC_COPY_PROTECT_DIALOGS_CSE_STRING, IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME, IDC_COPY_PROTECT_DIALOGS_CSE_SERIAL_NUMBER, IDC_COPY_PROTECT_DIALOGS_CSE_DISTRIBUTION_NUMBER, IDC_COPY_PROTECT_DIALOGS_CSE_JOB_NUMBER};
const PrintItems kItems2126 = {IDC_COPY_PROTECT_DIALOGS_CPE_STRING, IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME, IDC_COPY_PROTECT_DIALOGS_CPE_SERIAL_NUMBER, IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUMBER, IDC_COPY_PROTECT_DIALOGS_CPE_JOB_NUMBER};

void DefaultPrintItem(OEMDEV* o, bool kind) {
    if (o->bStamp || o->bTimeDate || o->bSerialNo || o->bDistributionNumber || o->bJobNumber) return;
    o->bStamp = 1;
    if (kind) o->nStampType = 0;
    o->nFixedStamp = 1;
}

// None checked: the warning, the box unchecked last checked again (its setting too) and false.
bool PrintItemCheck(HWND dlg, const void* s, const PrintItems& p, void (*enable)(HWND, const void*)) {
    for (int id : {p.stamp, p.time, p.serial, p.distribution, p.job})
        if (IsChecked(dlg, id)) return true;
    if (!ShowWarningBox(dlg, 7, 260)) return true;
    OEMDEV* o = GetDocSettings(s);
    const LONG last = LastUnchecked(s);
    const int id = last == -1 ? p.stamp : static_cast<int>(last);
    FocusDlgItem(dlg, id);
    SetCheck(dlg, id, TRUE);
    if (o) {
        if (id == p.stamp) o->bStamp = 1;
        else if (id == p.time) o->bTimeDate = 1;
        else if (id == p.serial) o->bSerialNo = 1;
        else if (id == p.distribution) o->bDistributionNumber = 1;
        else if (id == p.job) o->bJobNumber = 1;
    }
    enable(dlg, s);
    return false;
}

void OnPrintItemCheck(HWND dlg, const void* s, HWND tip, int id) {
    cpkit::ChangeControl(dlg, s, tip, id);
    SetLastUnchecked(s, IsChecked(dlg, id) ? -1 : id);
}

void Answer(HWND dlg, LONG_PTR value) { SetWindowLongPtrW(dlg, DWLP_MSGRESULT, value); }

// Combo boxes' owner-draw and heights, shared by the pages.
bool DrawOrMeasure(HWND dlg, UINT message, LPARAM lp) {
    if (message == WM_MEASUREITEM) {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        const UINT h = mi ? cpkit::ItemHeight(static_cast<int>(mi->CtlID)) : 0;
        if (!h) return false;
        mi->itemHeight = h;
        return true;
    }
    if (message == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        if (!item) return false;
        if (item->CtlType == ODT_BUTTON) {
            ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
            return true;
        }
        return cpkit::DrawItem(dlg, SessionOf(dlg), item);
    }
    return false;
}

// What every copy-protect procedure does first: the device-dependent hook, then the shared combo
// behaviour; true when the hook took the message (*result holds its answer).
bool Offered(WORD hook, HWND dlg, UINT message, WPARAM wp, LPARAM lp, INT_PTR* result) {
    if (OfferPopupToHook(hook, dlg, message, wp, lp, result)) return true;
    ComboBehaviourProc(dlg, message, wp, lp);
    return false;
}

void DropTip(HWND& tip) {
    if (tip) DestroyWindow(tip);
    tip = nullptr;
}

// The two sub-dialog buttons of a print-item page and the texts they refresh.
struct ItemButtons {
    int dateButton, formatText, numberButton, numberText;
};
const ItemButtons kButtons213 = {IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME_EDIT, IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME_FORMAT_EDIT, IDC_COPY_PROTECT_DIALOGS_CSE_DISTRIBUTION_NUM_EDIT, IDC_COPY_PROTECT_DIALOGS_CSE_START_NUMBER_EDIT};
const ItemButtons kButtons2126 = {IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME_EDIT, IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME_FORMAT_EDIT, IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUM_EDIT, IDC_COPY_PROTECT_DIALOGS_CPE_START_NUMBER_EDIT};

// The date/time (on the copy-protect date) or distribution-number dialog; false for another button.
bool OnItemButton(HWND dlg, const void* s, int id, const ItemButtons& b) {
    if (id == b.dateButton) {
        SetDateTimeTarget(s, 1);
        if (Popup(dlg, s, 2083, DateTimeDlgProc) == IDOK)
            if (const OEMDEV* o = GetDocSettings(s)) SetFormatText(dlg, b.formatText, o);
        return true;
    }
    if (id == b.numberButton) {
        if (Popup(dlg, s, 183, ShareNumberDlgProc) == IDOK)
            if (const OEMDEV* o = GetDocSettings(s)) SetStartNumberText(dlg, b.numberText, o);
        return true;
    }
    return false;
}

bool IsOneOf(int id, std::initializer_list<int> ids) {
    for (int i : ids)
        if (i == id) return true;
    return false;
}

typedef HRESULT(WINAPI* PFN_EnableThemeDialogTexture)(HWND, DWORD);

// The page shown in a tab control, from the selected tab's parameter.
HWND CurrentPage(HWND dlg, int tab) {
    HWND t = GetDlgItem(dlg, tab);
    const LRESULT at = t ? SendMessageW(t, TCM_GETCURSEL, 0, 0) : -1;
    if (at < 0) return nullptr;
    TCITEMW item = {};
    item.mask = TCIF_PARAM;
    SendMessageW(t, TCM_GETITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
    HWND page = reinterpret_cast<HWND>(item.lParam);
    return IsWindow(page) ? page : nullptr;
}

// The page asked whether it may be left (with the leave message of its dialog); true: it stays.
bool PageStays(HWND page, UINT leave) {
    if (!page) return false;
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
    SendMessageW(page, leave, 0, 0);
    return GetWindowLongPtrW(page, DWLP_MSGRESULT) != 0;
}

// Tab switching of both frames: leaving asks the page, entering refreshes and shows the new one.
bool OnTabNotify(HWND dlg, int tab, const NMHDR* h, UINT leave, bool focusTab) {
    if (!h || static_cast<int>(h->idFrom) != tab) return false;
    if (h->code == static_cast<UINT>(TCN_SELCHANGING)) {
        HWND page = CurrentPage(dlg, tab);
        const bool stays = PageStays(page, leave);
        if (!stays && page) ShowWindowEnabled(page, FALSE);
        Answer(dlg, stays ? 1 : 0);
        return true;
    }
    if (h->code == static_cast<UINT>(TCN_SELCHANGE)) {
        if (HWND page = CurrentPage(dlg, tab)) {
            SendMessageW(page, TAB_PAGE_SHOW, 0, 0);
            ShowWindowEnabled(page, TRUE);
            SetWindowPos(page, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
        if (focusTab) SetFocus(GetDlgItem(dlg, tab));
        Answer(dlg, 0);
        return true;
    }
    return false;
}

// The text of the display-table entry with that key, or whose first control is that id.
void TableText(const char* table, const char* key, LONG firstId, WCHAR (&out)[DISP_STRING_CHARS + 1]) {
    out[0] = 0;
    for (const DispStringEntry* e = FindDispTable(table); e && e->nIds[0] != 0; ++e)
        if ((key && lstrcmpA(e->szKey, key) == 0) || (!key && e->nIds[0] == firstId)) {
            lstrcpynW(out, e->szText, DISP_STRING_CHARS + 1);
            return;
        }
}

void InsertTab(HWND tab, int at, WCHAR* title, HWND page) {
    TCITEMW item = {};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = title;
    item.lParam = reinterpret_cast<LPARAM>(page);
    if (tab) SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
}

// ==== Copy security 215 ====================================================================

constexpr int kTab215 = 3177;
const HelpPair kHelp215[] = {{IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP, 4702}, {IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST, 4702}, {IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD, 4705}, {IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT, 4705}, {IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_RANGE, 4705}, {IDC_COPY_PROTECT_DIALOGS_BUTTON_3179, 4705},
                             {IDC_COPY_PROTECT_DIALOGS_CONTROL_3177, static_cast<DWORD>(-1)}, {IDC_COPY_PROTECT_DIALOGS_LABEL_3178, static_cast<DWORD>(-1)},
                             {IDC_COPY_PROTECT_DIALOGS_PICTURE_1069, static_cast<DWORD>(-1)}, {0, 0}};
const HelpPair kHelp213[] = {{IDC_COPY_PROTECT_DIALOGS_CSE_STRING, 4731}, {IDC_COPY_PROTECT_DIALOGS_CSE_STRING_LIST, 4731}, {IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME, 4741}, {IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME_FORMAT, 4751}, {IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME_FORMAT_EDIT, 4751}, {IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME_EDIT, 4761},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_SERIAL_NUMBER, 4771}, {IDC_COPY_PROTECT_DIALOGS_CSE_DISTRIBUTION_NUMBER, 4781}, {IDC_COPY_PROTECT_DIALOGS_BUTTON_3187, 4791}, {IDC_COPY_PROTECT_DIALOGS_CSE_START_NUMBER, 4791}, {IDC_COPY_PROTECT_DIALOGS_CSE_START_NUMBER_EDIT, 4791}, {IDC_COPY_PROTECT_DIALOGS_CSE_DISTRIBUTION_NUM_EDIT, 4801},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_JOB_NUMBER, 4811}, {IDC_COPY_PROTECT_DIALOGS_CSE_REFRESH_OPTION, 4851}, {IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT, 9510}, {0, 0}};
const HelpPair kHelp214[] = {{IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_SIZE, 4831}, {IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_SIZE_LIST, 4831}, {IDC_COPY_PROTECT_DIALOGS_BUTTON_3261, 4841}, {IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_ANGLE, 4841}, {IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_ANGLE_LIST, 4841}, {IDC_COPY_PROTECT_DIALOGS_BUTTON_3198, 4931},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR, 4931}, {IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_LIST, 4931}, {IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_SETTING, 4943}, {IDC_COPY_PROTECT_DIALOGS_CSE_CP_PLACEMENT, 4911}, {IDC_COPY_PROTECT_DIALOGS_CSE_CP_PLACEMENT_LIST, 4911}, {IDC_COPY_PROTECT_DIALOGS_BUTTON_3205, 4921},
                             {IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN, 4921}, {IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN_LIST, 4921}, {IDC_COPY_PROTECT_DIALOGS_BUTTON_3208, 4901}, {IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT, 4901}, {IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT_LIST, 4901}, {IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT, 9510},
                             {0, 0}};

struct Frame215 {
    HWND tip = nullptr;
    HWND pages[2] = {};
} g_215;
HWND g_tip213 = nullptr, g_tip214 = nullptr;

bool IsContextMenuControl215(HWND dlg, WPARAM wp) {
    for (int id : {1, 2, 9, IDC_COPY_PROTECT_DIALOGS_BUTTON_3176, IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP, IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST, IDC_COPY_PROTECT_DIALOGS_BUTTON_3179, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_RANGE})
        if (GetDlgItem(dlg, id) == reinterpret_cast<HWND>(wp)) return true;
    return false;
}

BYTE Op(const void* s) {
    const OEMDEV* o = GetDocSettings(s);
    return o ? o->nCSE_CopyProtectOp : 0;
}

void Enable215(HWND dlg, const void* s) {
    const bool password = Op(s) == 2;
    Follow(dlg, {IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_RANGE}, password);
    EnableIfVisible(dlg, IDC_COPY_PROTECT_DIALOGS_BUTTON_3179, TRUE);
    if (!HasChangePermission(s)) Lock(dlg, {IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP, IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_RANGE});
}

bool ComboHasValue(HWND dlg, int id, LONG value) {
    HWND c = GetDlgItem(dlg, id);
    const LRESULT n = c ? SendMessageW(c, CB_GETCOUNT, 0, 0) : 0;
    for (LRESULT i = 0; i < n; ++i) {
        const LRESULT data = SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (data != CB_ERR && data && reinterpret_cast<const OptionItem*>(data)->nValue == value) return true;
    }
    return false;
}

void CreatePages215(HWND dlg, const void* s) {
    struct Row {
        const char* key;
        WORD id;
        DLGPROC proc;
    } const rows[] = {{"CSE_Type", 213, CopyProtectTypeTabProc}, {"CSE_Detail", 214, CopyProtectDetailTabProc}};
    HMODULE theme = LoadLibraryW(u"uxtheme.dll");
    auto enableTheme = theme ? reinterpret_cast<PFN_EnableThemeDialogTexture>(
                                   reinterpret_cast<void*>(GetProcAddress(theme, "EnableThemeDialogTexture")))
                             : nullptr;
    RECT frame = {};
    if (HWND f = GetDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_LABEL_3178)) {
        GetWindowRect(f, &frame);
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
    if (tab) SendMessageW(tab, TCM_SETCURSEL, 0, 0);
    if (HWND first = g_215.pages[0]) {
        ShowWindowEnabled(first, TRUE);
        SetWindowPos(first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SendMessageW(first, TAB_PAGE_SHOW, 0, 0);
    }
    if (g_215.pages[1]) ShowWindowEnabled(g_215.pages[1], FALSE);
    if (theme) FreeLibrary(theme);
}

void Init215(HWND dlg, LPARAM lp) {
    Keep(dlg, lp);
    const void* s = SessionOf(dlg);
    OEMDEV* o = Oem(dlg);
    const DEVOPTION* d = GetDevOption(s);
    if (d && d->nAutoAcquisition) {
        HCURSOR was = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        RefreshDeviceFileLists(dlg, s, 0);
        SetCursor(was);
    }
    if (OEMDEV* saved = GetSavedDocSettings(s); saved && o) *saved = *o;
    StoreStopIconRect(dlg, StopIconSlots());
    CreateStopIconToolTips(dlg);
    g_215.tip = CreateToolTipWnd(dlg);
    ApplyTexts(dlg, "Dlg_CopyProtect2Edit");
    InitCopyGuardCombo(dlg, s, IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST);
    SetCopyGuardCombo(dlg, s, IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST);
    if (ComboHasValue(dlg, IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST, 2)) LimitTextBox(dlg, s, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT, 8);
    else Hide(dlg, {IDC_COPY_PROTECT_DIALOGS_BUTTON_3179, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_RANGE});
    WholePass(dlg, g_215.tip);
    if (o) {
        WCHAR password[73] = {};
        DecodeCopyProtectPassword(GetSessionPrinter(s), o->byCopyProtectPassword, o->nCopyProtectPasswordLen, 73, password);
        SetDlgItemTextW(dlg, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT, password);
        for (volatile WCHAR& c : password) c = 0;
    }
    CreatePages215(dlg, s);
    Enable215(dlg, s);
    const FrameworkWorkArea* w = Area(s);
    FocusDlgItem(dlg, w && w->bPasswordRequest ? 3174 : 3175);
}

void OnKind215(HWND dlg, const void* s) {
    OEMDEV* o = GetDocSettings(s);
    if (!o) return;
    const BYTE was = o->nCSE_CopyProtectOp;
    GetCopyGuardCombo(dlg, s, IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST);
    const LONG answer = DoConstraintsCore(FALSE, dlg, g_215.tip, 3175, -1, nullptr, 0);
    if (answer == 100 || answer == 101) {
        o->nCSE_CopyProtectOp = was;
        SetCopyGuardCombo(dlg, s, IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST);
    }
    ShowHintText(dlg, s, 215, FALSE);
    Enable215(dlg, s);
    RefreshPreviewPane(dlg);
    if (HWND page = CurrentPage(dlg, kTab215)) SendMessageW(page, TAB_PAGE_SHOW, 0, 1);
}

void Ok215(HWND dlg, const void* s) {
    if (PageStays(CurrentPage(dlg, kTab215), TAB_PAGE_MAY_LEAVE)) return;
    OEMDEV* o = GetDocSettings(s);
    if (o && o->nCSE_CopyProtectOp == 2 && !ValidateTextBox(dlg, s, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT, FALSE, 0, 0, 8)) {
        FocusDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT);
        return;
    }
    WCHAR text[73] = {};
    GetDlgItemTextW(dlg, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT, text, 73);
    const bool stored = EncodeCopyProtectPassword(GetSessionPrinter(s), text, o);
    for (volatile WCHAR& c : text) c = 0;
    if (!stored) {
        ShowWarningBox(dlg, 1, 908);
        FocusDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT);
        return;
    }
    EndDialog(dlg, IDOK);
}

// ---- page 213: print items ----

void Enable213(HWND dlg, const void* s) {
    const OEMDEV* o = GetDocSettings(s);
    if (!o) return;
    EnableIfVisible(dlg, IDC_COPY_PROTECT_DIALOGS_CSE_STRING_LIST, o->bStamp != 0);
    Follow(dlg, {IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME_FORMAT_EDIT, IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME_FORMAT, IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME_EDIT}, o->bTimeDate != 0);
    Follow(dlg, {IDC_COPY_PROTECT_DIALOGS_CSE_START_NUMBER_EDIT, IDC_COPY_PROTECT_DIALOGS_CSE_START_NUMBER, IDC_COPY_PROTECT_DIALOGS_CSE_DISTRIBUTION_NUM_EDIT}, o->bDistributionNumber != 0);
    if (!HasChangePermission(s))
        Lock(dlg, {IDC_COPY_PROTECT_DIALOGS_CSE_STRING, IDC_COPY_PROTECT_DIALOGS_CSE_STRING_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME, IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME_FORMAT, IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME_FORMAT_EDIT, IDC_COPY_PROTECT_DIALOGS_CSE_SERIAL_NUMBER, IDC_COPY_PROTECT_DIALOGS_CSE_DISTRIBUTION_NUMBER, IDC_COPY_PROTECT_DIALOGS_CSE_START_NUMBER, IDC_COPY_PROTECT_DIALOGS_CSE_START_NUMBER_EDIT, IDC_COPY_PROTECT_DIALOGS_CSE_JOB_NUMBER, IDC_COPY_PROTECT_DIALOGS_CSE_REFRESH_OPTION, IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT});
}

void Show213(HWND dlg, const void* s, bool refill) {
    const OEMDEV* o = GetDocSettings(s);
    if (!o) return;
    WholePass(dlg, g_tip213);
    if (refill) cpkit::FillCombo(dlg, IDC_COPY_PROTECT_DIALOGS_CSE_STRING_LIST);
    SetCheck(dlg, IDC_COPY_PROTECT_DIALOGS_CSE_STRING, o->bStamp != 0);
    cpkit::SelectCombo(dlg, s, IDC_COPY_PROTECT_DIALOGS_CSE_STRING_LIST);
    SetCheck(dlg, IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME, o->bTimeDate != 0);
    SetFormatText(dlg, IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME_FORMAT_EDIT, o);
    SetCheck(dlg, IDC_COPY_PROTECT_DIALOGS_CSE_SERIAL_NUMBER, o->bSerialNo != 0);
    SetCheck(dlg, IDC_COPY_PROTECT_DIALOGS_CSE_DISTRIBUTION_NUMBER, o->bDistributionNumber != 0);
    SetStartNumberText(dlg, IDC_COPY_PROTECT_DIALOGS_CSE_START_NUMBER_EDIT, o);
    SetCheck(dlg, IDC_COPY_PROTECT_DIALOGS_CSE_JOB_NUMBER, o->bJobNumber != 0);
    Enable213(dlg, s);
}

void Default213(HWND dlg, const void* s) {
    FocusDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT);
    OEMDEV* o = GetDocSettings(s);
    const OEMDEV* d = GetDefaultSettings(Model(), s);
    if (o && d) {
        o->bStamp = d->bStamp;
        o->nFixedStamp = d->nFixedStamp;
        o->bTimeDate = d->bTimeDate;
        o->CP_DateTime = d->CP_DateTime;
        o->bSerialNo = d->bSerialNo;
        o->bDistributionNumber = d->bDistributionNumber;
        o->dwStartNumber = d->dwStartNumber;
        o->bDigit = d->bDigit;
        o->bJobNumber = d->bJobNumber;
    }
    Show213(dlg, s, false);
}

// ---- page 214: details ----

void Enable214(HWND dlg, const void* s) {
    const bool repeatable = Op(s) == 4;
    Follow(dlg, {IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN, IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN_LIST}, !repeatable);
    Follow(dlg, {IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT, IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT_LIST}, !repeatable && !IsControlRestricted(214, 3210, ConstraintFeatureTable));
    if (!HasChangePermission(s))
        Lock(dlg, {IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_ANGLE, IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_ANGLE_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_SIZE, IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_SIZE_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR, IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_PLACEMENT, IDC_COPY_PROTECT_DIALOGS_CSE_CP_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN, IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT, IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT});
    if (Mono(s)) Lock(dlg, {IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR, IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_LIST});
}

void Show214(HWND dlg, const void* s, bool refill) {
    WholePass(dlg, g_tip214);
    if (refill) FillAll(dlg, {IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_ANGLE_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_SIZE_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT_LIST});
    SelectAll(dlg, s, {IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_ANGLE_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_SIZE_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT_LIST});
    Enable214(dlg, s);
}

void Default214(HWND dlg, const void* s) {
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
    SelectAll(dlg, s, {IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_ANGLE_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_SIZE_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT_LIST});
    WholePass(dlg, g_tip214);
    Enable214(dlg, s);
}

// The start of a page: session, stop icons, texts, tool tips; the page's tool-tip window back.
HWND StartPage(HWND dlg, LPARAM lp, const char* table) {
    Keep(dlg, lp);
    StoreStopIconRect(dlg, StopIconSlots());
    ApplyTexts(dlg, table);
    CreateStopIconToolTips(dlg);
    return CreateToolTipWnd(dlg);
}

// ==== Copy protect 2124 ====================================================================

constexpr int kTab2124 = 2125;
const HelpPair kHelp2126[] = {{IDC_COPY_PROTECT_DIALOGS_CPE_TYPE, 4720}, {IDC_COPY_PROTECT_DIALOGS_CPE_STRING, 4730}, {IDC_COPY_PROTECT_DIALOGS_CPE_STRING_LIST, 4730}, {IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME, 4740}, {IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME_FORMAT, 4750}, {IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME_FORMAT_EDIT, 4750},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME_EDIT, 4760}, {IDC_COPY_PROTECT_DIALOGS_CPE_SERIAL_NUMBER, 4770}, {IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUMBER, 4780}, {IDC_COPY_PROTECT_DIALOGS_CPE_START_NUMBER, 4790}, {IDC_COPY_PROTECT_DIALOGS_CPE_START_NUMBER_EDIT, 4790}, {IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUM_EDIT, 4800},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_JOB_NUMBER, 4810}, {IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SETTING, 4820}, {IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SIZE, 4830}, {IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SIZE_LIST, 4830}, {IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE, 4840}, {IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE_LIST, 4840},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT, 9510}, {IDC_COPY_PROTECT_DIALOGS_CPE_REFRESH_OPTION, 4850}, {0, 0}};
const HelpPair kHelp2145[] = {{IDC_COPY_PROTECT_DIALOGS_BUTTON_2146, static_cast<DWORD>(-1)}, {IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT, 4870}, {IDC_COPY_PROTECT_DIALOGS_CPE_STAMP, 4880}, {IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT_SETTING, 4890}, {IDC_COPY_PROTECT_DIALOGS_CPE_CP_EFFECT, 4900},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_CP_EFFECT_LIST, 4900}, {IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT, 4910}, {IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT_LIST, 4910}, {IDC_COPY_PROTECT_DIALOGS_CPE_CP_PATTERN, 4920}, {IDC_COPY_PROTECT_DIALOGS_CPE_CP_PATTERN_LIST, 4920}, {IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR, 4930},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST, 4930}, {IDC_COPY_PROTECT_DIALOGS_CPE_CP_DENSITY_SETTING, 4940}, {IDC_COPY_PROTECT_DIALOGS_CPE_STAMP_SETTING, 4950}, {IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT, 4960}, {IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT_LIST, 4960}, {IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR, 4970},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR_LIST, 4970}, {IDC_COPY_PROTECT_DIALOGS_CPE_SS_DENSITY_SETTING, 4980}, {IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT, 9510}, {IDC_COPY_PROTECT_DIALOGS_CPE_REFRESH_OPTION, 4850}, {0, 0}};

struct Frame2124 {
    HWND pages[2] = {};
    WORD second = 2145;
} g_2124;
HWND g_tip2126 = nullptr, g_tip2145 = nullptr;

// The method page's template id while the reduced variant is open.
void SwitchReducedPage(bool on) {
    g_2124.second = on ? 192 : 2145;
    for (DispStringEntry* e = FindDispTable("Dlg_CopyProtectEdit"); e && e->nIds[0] != 0; ++e)
        if (lstrcmpA(e->szKey, "CPE_CompositeMethod") == 0) e->nIds[0] = on ? 192 : 2145;
}

bool CreatePages2124(HWND dlg, const void* s) {
    const struct {
        WORD id;
        DLGPROC proc;
    } rows[] = {{2126, CopyProtectItemTabProc}, {g_2124.second, CopyProtectMethodTabProc}};
    HWND tab = GetDlgItem(dlg, kTab2124);
    RECT area = {};
    if (tab) {
        GetWindowRect(tab, &area);
        SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&area), 2);
    }
    for (int i = 0; i < 2; ++i) {
        WCHAR title[DISP_STRING_CHARS + 1];
        TableText("Dlg_CopyProtectEdit", nullptr, rows[i].id, title);
        HWND page = CreateDialogParamW(ProcDialogResourceModule(), MAKEINTRESOURCEW(rows[i].id), dlg, rows[i].proc,
                                       reinterpret_cast<LPARAM>(s));
        if (!page) return false;
        g_2124.pages[i] = page;
        InsertTab(tab, i, title, page);
        RECT own = {};
        GetWindowRect(page, &own);
        const int width = own.right - own.left;
        const int x = area.left + ((area.right - area.left) - width) / 2;
        // The adjusted rectangle already starts below the tab row.
        SetWindowPos(page, HWND_TOP, x, area.top, 0, 0, SWP_NOSIZE);
        ShowWindowEnabled(page, FALSE);
    }
    if (tab) SendMessageW(tab, TCM_SETCURSEL, 0, 0);
    SendMessageW(g_2124.pages[0], TAB_PAGE_SHOW, 0, 0);
    ShowWindowEnabled(g_2124.pages[0], TRUE);
    SetWindowPos(g_2124.pages[0], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return true;
}

void Init2124(HWND dlg, LPARAM lp) {
    Keep(dlg, lp);
    const void* s = SessionOf(dlg);
    const DEVOPTION* d = GetDevOption(s);
    if (d && d->nAutoAcquisition) {
        HCURSOR was = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        RefreshDeviceFileLists(dlg, s, 0);
        SetCursor(was);
    }
    SwitchReducedPage(DlgType() == 2);
    ApplyTexts(dlg, "Dlg_CopyProtectEdit");
    StoreStopIconRect(dlg, StopIconSlots());
    if (!CreatePages2124(dlg, s)) {
        // Without both pages the dialog cannot work: it ends at once and reports no OK.
        EndDialog(dlg, IDCANCEL);
        return;
    }
    PostMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, kTab2124)), TRUE);
    const OEMDEV* o = GetDocSettings(s);
    if (OEMDEV* saved = GetSavedDocSettings(s); saved && o) *saved = *o;
}

// ---- page 2126: print items ----

void Enable2126(HWND dlg, const void* s) {
    const OEMDEV* o = GetDocSettings(s);
    if (!o) return;
    EnableIfVisible(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_STRING_LIST, o->bStamp != 0);
    Follow(dlg, {IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME_FORMAT_EDIT, IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME_FORMAT, IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME_EDIT}, o->bTimeDate != 0);
    Follow(dlg, {IDC_COPY_PROTECT_DIALOGS_CPE_START_NUMBER_EDIT, IDC_COPY_PROTECT_DIALOGS_CPE_START_NUMBER, IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUM_EDIT}, o->bDistributionNumber != 0);
    if (DlgType() == 2) Hide(dlg, {IDC_COPY_PROTECT_DIALOGS_BUTTON_2230, IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUMBER, IDC_COPY_PROTECT_DIALOGS_CPE_START_NUMBER, IDC_COPY_PROTECT_DIALOGS_CPE_START_NUMBER_EDIT, IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUM_EDIT, IDC_COPY_PROTECT_DIALOGS_CPE_JOB_NUMBER});
    if (!HasChangePermission(s))
        Lock(dlg, {IDC_COPY_PROTECT_DIALOGS_CPE_TYPE, IDC_COPY_PROTECT_DIALOGS_CPE_STRING, IDC_COPY_PROTECT_DIALOGS_CPE_STRING_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME, IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME_FORMAT, IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME_FORMAT_EDIT, IDC_COPY_PROTECT_DIALOGS_CPE_SERIAL_NUMBER, IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUMBER, IDC_COPY_PROTECT_DIALOGS_CPE_START_NUMBER, IDC_COPY_PROTECT_DIALOGS_CPE_START_NUMBER_EDIT, IDC_COPY_PROTECT_DIALOGS_CPE_JOB_NUMBER, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SETTING, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SIZE, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SIZE_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_REFRESH_OPTION, IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT});
}

// The reduced variant hides the distribution and job rows: the print-item group closes over them and
// the text group moves up.
void CloseReducedRows(HWND dlg) {
    HWND group = GetDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_TYPE);
    if (DlgType() != 2 || !group || !GetDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_SERIAL_NUMBER) || !GetDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_JOB_NUMBER)) return;
    const int dy = ControlTop(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_JOB_NUMBER) - ControlTop(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_SERIAL_NUMBER);
    RECT r = {};
    GetWindowRect(group, &r);
    SetWindowPos(group, nullptr, 0, 0, r.right - r.left, r.bottom - r.top - dy, SWP_NOMOVE | SWP_NOZORDER);
    for (int id : {IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SETTING, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SIZE, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SIZE_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE_LIST}) MoveControlUp(dlg, id, dy);
}

void Show2126(HWND dlg, const void* s) {
    const OEMDEV* o = GetDocSettings(s);
    if (!o) return;
    FillAll(dlg, {IDC_COPY_PROTECT_DIALOGS_CPE_STRING_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SIZE_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE_LIST});
    SetCheck(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_STRING, o->bStamp != 0);
    cpkit::SelectCombo(dlg, s, IDC_COPY_PROTECT_DIALOGS_CPE_STRING_LIST);
    SetCheck(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME, o->bTimeDate != 0);
    SetFormatText(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME_FORMAT_EDIT, o);
    SetCheck(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_SERIAL_NUMBER, o->bSerialNo != 0);
    SetCheck(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUMBER, o->bDistributionNumber != 0);
    SetStartNumberText(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_START_NUMBER_EDIT, o);
    SetCheck(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_JOB_NUMBER, o->bJobNumber != 0);
    SelectAll(dlg, s, {IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SIZE_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE_LIST});
    Enable2126(dlg, s);
}

bool Leave2126(HWND dlg, const void* s) {
    if (!PrintItemCheck(dlg, s, kItems2126, Enable2126)) return false;
    if (OEMDEV* o = GetDocSettings(s)) {
        // A template without the box (the driver's single page) keeps the setting.
        auto box = [&](int id, BYTE was) -> BYTE { return HasControl(dlg, id) ? (IsChecked(dlg, id) ? 1 : 0) : was; };
        o->bStamp = box(2128, o->bStamp);
        o->bTimeDate = box(2130, o->bTimeDate);
        o->bSerialNo = box(2134, o->bSerialNo);
        o->bDistributionNumber = box(2135, o->bDistributionNumber);
        o->bJobNumber = box(2139, o->bJobNumber);
    }
    for (int id : {IDC_COPY_PROTECT_DIALOGS_CPE_STRING_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SIZE_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE_LIST}) cpkit::StoreCombo(dlg, s, id);
    return true;
}

void Default2126(HWND dlg, const void* s) {
    FocusDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT);
    OEMDEV* o = GetDocSettings(s);
    const OEMDEV* d = GetDefaultSettings(Model(), s);
    if (o && d) {
        o->bStamp = d->bStamp;
        o->nStampType = d->nStampType;
        o->nFixedStamp = d->nFixedStamp;
        o->nRecordStamp = d->nRecordStamp;
        o->bTimeDate = d->bTimeDate;
        o->CP_DateTime = d->CP_DateTime;
        o->bSerialNo = d->bSerialNo;
        o->bDistributionNumber = d->bDistributionNumber;
        o->dwStartNumber = d->dwStartNumber;
        o->bDigit = d->bDigit;
        o->bJobNumber = d->bJobNumber;
        o->nPatternSize = d->nPatternSize;
        o->nAngle = d->nAngle;
    }
    Show2126(dlg, s);
    WholePass(dlg, g_tip2126);
    Enable2126(dlg, s);
}

// ---- page 2145 or 192: composite method ----

void Enable2145(HWND dlg, const void* s) {
    const OEMDEV* o = GetDocSettings(s);
    if (!o) return;
    const bool protect = o->bCompositeMethod == 1;
    Follow(dlg, {IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT_SETTING, IDC_COPY_PROTECT_DIALOGS_CPE_CP_EFFECT, IDC_COPY_PROTECT_DIALOGS_CPE_CP_EFFECT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PATTERN, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PATTERN_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR, IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_DENSITY_SETTING}, protect);
    Follow(dlg, {IDC_COPY_PROTECT_DIALOGS_CPE_STAMP_SETTING, IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT, IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR, IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_SS_DENSITY_SETTING}, !protect);
    if (!HasChangePermission(s))
        Lock(dlg, {IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT, IDC_COPY_PROTECT_DIALOGS_CPE_STAMP, IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT_SETTING, IDC_COPY_PROTECT_DIALOGS_CPE_CP_EFFECT, IDC_COPY_PROTECT_DIALOGS_CPE_CP_EFFECT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PATTERN, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PATTERN_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR, IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_STAMP_SETTING, IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT, IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR, IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_REFRESH_OPTION, IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT});
    if (Mono(s)) Lock(dlg, {IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR, IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR, IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR_LIST});
}

void Set2145(HWND dlg, const void* s) {
    const OEMDEV* o = GetDocSettings(s);
    if (!o) return;
    SetCheck(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT, o->bCompositeMethod == 1);
    SetCheck(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_STAMP, o->bCompositeMethod != 1);
    SelectAll(dlg, s, {IDC_COPY_PROTECT_DIALOGS_CPE_CP_EFFECT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST});
    if (DlgType() == 1) SelectAll(dlg, s, {IDC_COPY_PROTECT_DIALOGS_CPE_CP_PATTERN_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR_LIST});
}

void Leave2145(HWND dlg, const void* s) {
    OEMDEV* o = GetDocSettings(s);
    if (o && DlgType() == 1 && HasControl(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT)) o->bCompositeMethod = IsChecked(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT) ? 1 : 0;
    for (int id : {IDC_COPY_PROTECT_DIALOGS_CPE_CP_EFFECT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST}) cpkit::StoreCombo(dlg, s, id);
    if (DlgType() == 1)
        for (int id : {IDC_COPY_PROTECT_DIALOGS_CPE_CP_PATTERN_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR_LIST}) cpkit::StoreCombo(dlg, s, id);
}

void Default2145(HWND dlg, const void* s) {
    FocusDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT);
    OEMDEV* o = GetDocSettings(s);
    const OEMDEV* d = GetDefaultSettings(Model(), s);
    if (o && d) {
        o->bCompositeMethod = d->bCompositeMethod;
        o->nPattern = d->nPattern;
        o->nBackPattern = d->nBackPattern;
        o->nCPE_CP_Placement = d->nCPE_CP_Placement;
        o->nCPE_CP_Color = d->nCPE_CP_Color;
        o->nCPE_SS_Placement = d->nCPE_SS_Placement;
        o->nCPE_SS_Color = d->nCPE_SS_Color;
        o->nCPE_CP_Density = d->nCPE_CP_Density;
        o->nCPE_CP_Contrast = d->nCPE_CP_Contrast;
        o->nCPE_SS_Density = d->nCPE_SS_Density;
    }
    Set2145(dlg, s);
    WholePass(dlg, g_tip2145);
    if (DlgType() == 1)
        if (HWND picture = GetDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_BUTTON_2146)) InvalidateRect(picture, nullptr, TRUE);
    Enable2145(dlg, s);
}

void DrawMethodPicture(HWND dlg, const DRAWITEMSTRUCT* item) {
    const OEMDEV* o = Oem(dlg);
    if (!o || !item->hDC) return;
    const bool protect = o->bCompositeMethod == 1;
    DrawPagePicture(item, protect ? 11110 : 11108, protect ? 11111 : 11109);
}

// The copy-protect colours of the driver's own dialog: magenta and cyan are refused in monochrome.
void MarkDriverColours(HWND dlg, const DRAWITEMSTRUCT* item) {
    const ModelData* m = Model();
    const OEMDEV* o = Oem(dlg);
    if (!m || m->CopyProtect != 256 || !o || item->CtlID != IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST) return;
    if (item->itemID == static_cast<UINT>(-1) || !item->itemData || item->itemData == static_cast<ULONG_PTR>(CB_ERR)) return;
    auto* option = reinterpret_cast<OptionItem*>(item->itemData);
    const LONG v = option->nValue;
    option->nValueHigh = (o->nColorMode == 1 && (v == 6 || v == 7)) ? 1 : 0;
}

}  // namespace

void SetCopyProtectPasswordRequest(const void* session, LONG on) {
    if (FrameworkWorkArea* w = FrameworkArea(session)) w->bPasswordRequest = on;
}

INT_PTR CALLBACK CopyProtectDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (Offered(215, dlg, message, wp, lp, &hooked)) return hooked;
    const void* s = SessionOf(dlg);
    switch (message) {
        case WM_INITDIALOG: Init215(dlg, lp); return FALSE;
        case WM_HELP: return AnswerHelpMessage(message, wp, lp, kHelp215) ? TRUE : FALSE;
        case WM_CONTEXTMENU:
            if (!IsContextMenuControl215(dlg, wp)) return FALSE;
            return AnswerHelpMessage(message, wp, lp, kHelp215) ? TRUE : FALSE;
        case WM_MEASUREITEM:
            if (auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp); mi && mi->CtlID == IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST) {
                mi->itemHeight = 32;
                return TRUE;
            }
            return FALSE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return FALSE;
            if (item->CtlID == IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST) DrawCopyGuardItem(dlg, item);
            else ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
            return TRUE;
        }
        case WM_NOTIFY: return OnTabNotify(dlg, kTab215, reinterpret_cast<const NMHDR*>(lp), TAB_PAGE_MAY_LEAVE, true);
        case WM_COMMAND:
            if (!s) return FALSE;
            switch (wp) {
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_LIST, CBN_SELENDOK): OnKind215(dlg, s); return TRUE;
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT, EN_UPDATE): CheckTextBoxChars(dlg, s, IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_EDIT, 8); return TRUE;
                case MAKEWPARAM(IDOK, BN_CLICKED): Ok215(dlg, s); return TRUE;
                case MAKEWPARAM(IDCANCEL, BN_CLICKED):
                    if (OEMDEV* o = GetDocSettings(s))
                        if (const OEMDEV* saved = GetSavedDocSettings(s)) *o = *saved;
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, 4701); return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            for (HWND& p : g_215.pages) {
                if (p && IsWindow(p)) DestroyWindow(p);
                p = nullptr;
            }
            DropTip(g_215.tip);
            return FALSE;
    }
    return FALSE;
}

INT_PTR CALLBACK CopyProtectTypeTabProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (Offered(213, dlg, message, wp, lp, &hooked)) return hooked;
    const void* s = SessionOf(dlg);
    if (DrawOrMeasure(dlg, message, lp)) return TRUE;
    switch (message) {
        case WM_INITDIALOG: {
            g_tip213 = StartPage(dlg, lp, "Dlg_CopyProtect2Edit");
            s = SessionOf(dlg);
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
        case TAB_PAGE_MAY_LEAVE: Answer(dlg, PrintItemCheck(dlg, s, kItems213, Enable213) ? 0 : 1); return TRUE;
        case WM_COMMAND:
            if (!s) return FALSE;
            switch (wp) {
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CSE_STRING, BN_CLICKED):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME, BN_CLICKED):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CSE_SERIAL_NUMBER, BN_CLICKED):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CSE_DISTRIBUTION_NUMBER, BN_CLICKED):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CSE_JOB_NUMBER, BN_CLICKED):
                    OnPrintItemCheck(dlg, s, g_tip213, LOWORD(wp));
                    Enable213(dlg, s);
                    return TRUE;
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CSE_STRING_LIST, CBN_SELENDOK): cpkit::ChangeControl(dlg, s, g_tip213, 3181); return TRUE;
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CSE_DATE_TIME_EDIT, BN_CLICKED):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CSE_DISTRIBUTION_NUM_EDIT, BN_CLICKED): return OnItemButton(dlg, s, LOWORD(wp), kButtons213);
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CSE_REFRESH_OPTION, BN_CLICKED):
                    if (RefreshDeviceFileLists(dlg, s, 1) == 1) Show213(dlg, s, true);
                    return TRUE;
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT, BN_CLICKED): Default213(dlg, s); return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            DropTip(g_tip213);
            return FALSE;
    }
    return FALSE;
}

INT_PTR CALLBACK CopyProtectDetailTabProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (Offered(214, dlg, message, wp, lp, &hooked)) return hooked;
    const void* s = SessionOf(dlg);
    if (DrawOrMeasure(dlg, message, lp)) return TRUE;
    switch (message) {
        case WM_INITDIALOG:
            g_tip214 = StartPage(dlg, lp, "Dlg_CopyProtect2Edit");
            s = SessionOf(dlg);
            Show214(dlg, s, true);
            ShowHintText(dlg, s, 214, FALSE);
            Hide(dlg, {IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR, IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_LIST});
            return FALSE;
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHelp214) ? TRUE : FALSE;
        case TAB_PAGE_SHOW: Show214(dlg, s, lp != 1); return TRUE;
        case TAB_PAGE_MAY_LEAVE: Answer(dlg, 0); return TRUE;
        case WM_COMMAND:
            if (!s) return FALSE;
            if (HIWORD(wp) == CBN_SELENDOK) {
                const int id = LOWORD(wp);
                if (IsOneOf(id, {IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_ANGLE_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_SIZE_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN_LIST, IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT_LIST})) {
                    cpkit::ChangeControl(dlg, s, g_tip214, id);
                    Enable214(dlg, s);
                    return TRUE;
                }
                return FALSE;
            }
            switch (wp) {
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_SETTING, BN_CLICKED):
                    if (Popup(dlg, s, 216, CopyColorAdjustDlgProc) == IDOK) cpkit::SelectCombo(dlg, s, IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_LIST);
                    return TRUE;
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT, BN_CLICKED): Default214(dlg, s); return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            DropTip(g_tip214);
            return FALSE;
    }
    return FALSE;
}

INT_PTR CALLBACK CopyProtectEditDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (Offered(2124, dlg, message, wp, lp, &hooked)) return hooked;
    const void* s = SessionOf(dlg);
    switch (message) {
        case WM_INITDIALOG: Init2124(dlg, lp); return FALSE;
        case WM_HELP: ShowDriverHelp(dlg, HELP_CONTEXT, 4700); return TRUE;
        case WM_CONTEXTMENU:
            for (int id : {1, 2, 9})
                if (GetDlgItem(dlg, id) == reinterpret_cast<HWND>(wp)) return ShowDriverHelp(dlg, HELP_CONTEXT, 4700);
            return FALSE;
        case WM_NOTIFY: return OnTabNotify(dlg, kTab2124, reinterpret_cast<const NMHDR*>(lp), TAB_PAGE_LEAVE_STORE, false);
        case WM_COMMAND: {
            if (!s) return FALSE;
            const int id = LOWORD(wp);
            switch (id) {
                case IDOK:
                    if (!PageStays(CurrentPage(dlg, kTab2124), TAB_PAGE_LEAVE_STORE)) EndDialog(dlg, IDOK);
                    return TRUE;
                case IDCANCEL:
                    if (OEMDEV* o = GetDocSettings(s))
                        if (const OEMDEV* saved = GetSavedDocSettings(s)) *o = *saved;
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case 9: ShowDriverHelp(dlg, HELP_CONTEXT, 4700); return TRUE;
                case IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT: case IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME_EDIT: case IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUM_EDIT: case IDC_COPY_PROTECT_DIALOGS_CPE_CP_DENSITY_SETTING: case IDC_COPY_PROTECT_DIALOGS_CPE_SS_DENSITY_SETTING:
                    if (HWND page = CurrentPage(dlg, kTab2124))
                        SendMessageW(page, WM_COMMAND, wp, reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
                    return TRUE;
            }
            return FALSE;
        }
        case WM_DESTROY:
            if (g_2124.second == 192) SwitchReducedPage(false);
            for (HWND& p : g_2124.pages) {
                if (p && IsWindow(p)) DestroyWindow(p);
                p = nullptr;
            }
            return FALSE;
    }
    return FALSE;
}

INT_PTR CALLBACK CopyProtectItemTabProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (Offered(2126, dlg, message, wp, lp, &hooked)) return hooked;
    const void* s = SessionOf(dlg);
    if (DrawOrMeasure(dlg, message, lp)) return TRUE;
    switch (message) {
        case WM_INITDIALOG: {
            Keep(dlg, lp);
            s = SessionOf(dlg);
            ApplyTexts(dlg, Model() && Model()->CopyProtect == 256 ? "Dlg_CopyProtectDrvEdit" : "Dlg_CopyProtectEdit");
            if (OEMDEV* o = GetDocSettings(s)) DefaultPrintItem(o, true);
            SetLastUnchecked(s, -1);
            CreateStopIconToolTips(dlg);
            g_tip2126 = CreateToolTipWnd(dlg);
            StoreStopIconRect(dlg, StopIconSlots());
            WholePass(dlg, g_tip2126);
            Show2126(dlg, s);
            if (NoReflect(s)) ShowDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_REFRESH_OPTION, FALSE);
            Hide(dlg, {IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE_LIST});
            CloseReducedRows(dlg);
            return FALSE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHelp2126) ? TRUE : FALSE;
        case TAB_PAGE_SHOW:
            WholePass(dlg, g_tip2126);
            Show2126(dlg, s);
            return TRUE;
        case TAB_PAGE_LEAVE_STORE: Answer(dlg, Leave2126(dlg, s) ? 0 : 1); return TRUE;
        case WM_COMMAND:
            if (!s) return FALSE;
            switch (wp) {
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_STRING, BN_CLICKED):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME, BN_CLICKED):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_SERIAL_NUMBER, BN_CLICKED):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUMBER, BN_CLICKED):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_JOB_NUMBER, BN_CLICKED):
                    OnPrintItemCheck(dlg, s, g_tip2126, LOWORD(wp));
                    Enable2126(dlg, s);
                    return TRUE;
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_STRING_LIST, CBN_SELENDOK):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SIZE_LIST, CBN_SELENDOK):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE_LIST, CBN_SELENDOK):
                    cpkit::ChangeControl(dlg, s, g_tip2126, LOWORD(wp));
                    Enable2126(dlg, s);
                    return TRUE;
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME_EDIT, BN_CLICKED):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUM_EDIT, BN_CLICKED): return OnItemButton(dlg, s, LOWORD(wp), kButtons2126);
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_REFRESH_OPTION, BN_CLICKED):
                    if (RefreshDeviceFileLists(dlg, s, 1) == 1) {
                        WholePass(dlg, g_tip2126);
                        Show2126(dlg, s);
                    }
                    return TRUE;
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT, BN_CLICKED): Default2126(dlg, s); return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            DropTip(g_tip2126);
            return FALSE;
    }
    return FALSE;
}

INT_PTR CALLBACK CopyProtectMethodTabProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (Offered(g_2124.second, dlg, message, wp, lp, &hooked)) return hooked;
    const void* s = SessionOf(dlg);
    if (message == WM_DRAWITEM && lp) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        if (item->CtlID == IDC_COPY_PROTECT_DIALOGS_BUTTON_2146) {
            DrawMethodPicture(dlg, item);
            return TRUE;
        }
        MarkDriverColours(dlg, item);
    }
    if (DrawOrMeasure(dlg, message, lp)) return TRUE;
    switch (message) {
        case WM_INITDIALOG:
            Keep(dlg, lp);
            s = SessionOf(dlg);
            ApplyTexts(dlg, Model() && Model()->CopyProtect == 256 ? "Dlg_CopyProtectDrvEdit" : "Dlg_CopyProtectEdit");
            StoreStopIconRect(dlg, StopIconSlots());
            g_tip2145 = CreateToolTipWnd(dlg);
            FillAll(dlg, {IDC_COPY_PROTECT_DIALOGS_CPE_CP_EFFECT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PATTERN_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR_LIST});
            Set2145(dlg, s);
            Enable2145(dlg, s);
            Hide(dlg, {IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR, IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR, IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT, IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT_LIST});
            if (NoReflect(s)) ShowDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_REFRESH_OPTION, FALSE);
            return FALSE;
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHelp2145) ? TRUE : FALSE;
        case TAB_PAGE_SHOW:
            WholePass(dlg, g_tip2145);
            FillAll(dlg, {IDC_COPY_PROTECT_DIALOGS_CPE_CP_EFFECT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PATTERN_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR_LIST});
            Set2145(dlg, s);
            Enable2145(dlg, s);
            return TRUE;
        case TAB_PAGE_LEAVE_STORE:
            Leave2145(dlg, s);
            Answer(dlg, 0);
            return TRUE;
        case WM_COMMAND: {
            if (!s) return FALSE;
            const int id = LOWORD(wp);
            if (HIWORD(wp) == CBN_SELENDOK && IsOneOf(id, {IDC_COPY_PROTECT_DIALOGS_CPE_CP_EFFECT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PATTERN_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR_LIST})) {
                cpkit::ChangeControl(dlg, s, g_tip2145, id);
                Enable2145(dlg, s);
                return TRUE;
            }
            switch (wp) {
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT, BN_CLICKED):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_STAMP, BN_CLICKED):
                    cpkit::ChangeControl(dlg, s, g_tip2145, id);
                    if (HWND picture = GetDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_BUTTON_2146)) InvalidateRect(picture, nullptr, TRUE);
                    Enable2145(dlg, s);
                    return TRUE;
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_CP_DENSITY_SETTING, BN_CLICKED):
                    if (Popup(dlg, s, 2090, CopyProtectColorDlgProc) == IDOK) cpkit::SelectCombo(dlg, s, IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST);
                    return TRUE;
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_SS_DENSITY_SETTING, BN_CLICKED):
                    if (Popup(dlg, s, 2103, StampColorDlgProc) == IDOK) cpkit::SelectCombo(dlg, s, IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR_LIST);
                    return TRUE;
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_REFRESH_OPTION, BN_CLICKED):
                    if (RefreshDeviceFileLists(dlg, s, 1) == 1) SendMessageW(dlg, TAB_PAGE_SHOW, 0, 0);
                    return TRUE;
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT, BN_CLICKED): Default2145(dlg, s); return TRUE;
            }
            return FALSE;
        }
        case WM_DESTROY:
            DropTip(g_tip2145);
            return FALSE;
    }
    return FALSE;
}
