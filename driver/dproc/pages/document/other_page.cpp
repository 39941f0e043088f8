// The Other page: the spreadsheet and presentation job controls, the e-mail notification with its
// address, rectangle output, two-colour gradation and the blank-page check, and the button of the
// Version popup. The spreadsheet job control lives in the page work area and is written to the
// user's registry key on apply; the rest are members of OEMDEV.
#include "constraints/constraint_engine.h"
#include "sheet_session.h"
#include "pages/document/other_page.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "devoption.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"
#include "settings/host_items.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/mytab_state.h"
#include "framework/preview/function_view.h"
#include "framework/preview/preview_pane.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "pages/document/version_page.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "ids/page_frame_ids.h"
#include "ids/mytab_ids.h"
#include "ids/sheet_ids.h"
#include "texts/message_ids.h"

namespace {

// Identifies this page in its calls for hints, settings refresh, preview drawing and setting
// changes, so those calls and the kPage entry must agree on it.
constexpr WORD kHook = 187;
constexpr int kOptionsGroup = IDC_SHEET_DLG_COLOR_SETTING;  // the group box of the option rows
// kPage hands the address of this handle to the page frame, and the handlers below pass the handle
// on when they run constraints, draw the function view or build a ChangeRoad.
HWND g_toolTip = nullptr;
std::vector<PageItem> g_ratios;

// Pairs of control and help number, closed by {0, 0}. A check box and its icon carry the same
// number so that both lead to the same topic; a new option row therefore needs an entry for each
// of its controls.
const HelpPair kHelp[] = {{IDC_PAGE_FRAME_PREVIEW_FRAME, DWORD(-1)},
                          {IDC_PAGE_FRAME_PREVIEW, DWORD(-1)},
                          {IDC_PAGE_FRAME_FUNCTION_VIEW, DWORD(-1)},
                          {IDC_MYTAB_PRESET_ROW_LINE, DWORD(-1)},
                          {IDC_MYTAB_GUIDE_DIVIDER, DWORD(-1)},
                          {IDC_SHEET_CHK_BLANK_RATIO_OP, DWORD(-1)},
                          {IDC_MYTAB_PREVIEW_DIVIDER, DWORD(-1)},
                          {IDC_SHEET_HINT_LAMP, DWORD(-1)},
                          {IDC_SHEET_HINT_TEXT, DWORD(-1)},
                          {IDC_PAGE_FRAME_EASY_SET, 9570},
                          {IDC_PAGE_FRAME_EASY_SET_LIST, 9570},
                          {IDC_PAGE_FRAME_SAVE_EASY_SET, 9580},
                          {IDC_PAGE_FRAME_EDIT_EASY_SET, 9590},
                          {IDC_SHEET_DRIVER_VERSION, 9230},
                          {IDC_SHEET_EXCEL_JOB_CTRL, 9210},
                          {IDC_SHEET_EXCEL_JOB_CTRL_ICON, 9210},
                          {IDC_SHEET_OVERLAY_FOR_PPT, 9220},
                          {IDC_SHEET_OVERLAY_FOR_PPT_ICON, 9220},
                          {IDC_SHEET_EMAIL_NOTIFY_ICON, 13060},
                          {IDC_SHEET_EMAIL_NOTIFY, 13060},
                          {IDC_SHEET_EMAIL_NOTIFY_EDIT, 1330},
                          {IDC_SHEET_RECT_OUT_MODE, 9240},
                          {IDC_SHEET_RECT_OUT_MODE_ICON, 9240},
                          {IDC_SHEET_TWO_COLOUR_GRADATION, 9250},
                          {IDC_SHEET_TWO_COLOUR_GRADATION_ICON, 9250},
                          {IDC_SHEET_CHK_BLANK_RATIO, 1331},
                          {IDC_SHEET_CHK_BLANK_RATIO_ICON, 1331},
                          {IDC_PAGE_FRAME_PRINTER_INFO_BT, 9520},
                          {IDC_SHEET_DEFAULT, 9510},
                          {IDC_PAGE_FRAME_VIEW_PRINTER, 11000},
                          {0, 0}};
// Controls handed to DisableWithoutPermission by Init and again by each SetOtherPageState call;
// the zero ends the list. The Version button is left out on purpose of this list, since it opens a
// popup and changes no setting on this page.
const int kSettingsControls[] = {IDC_PAGE_FRAME_PREVIEW,
                                 IDC_PAGE_FRAME_FUNCTION_VIEW,
                                 IDC_PAGE_FRAME_VIEW_PRINTER,
                                 IDC_PAGE_FRAME_EASY_SET,
                                 IDC_PAGE_FRAME_EASY_SET_LIST,
                                 IDC_PAGE_FRAME_SAVE_EASY_SET,
                                 IDC_PAGE_FRAME_EDIT_EASY_SET,
                                 IDC_SHEET_EXCEL_JOB_CTRL,
                                 IDC_SHEET_OVERLAY_FOR_PPT,
                                 IDC_SHEET_EMAIL_NOTIFY,
                                 IDC_SHEET_EMAIL_NOTIFY_EDIT,
                                 IDC_SHEET_RECT_OUT_MODE,
                                 IDC_SHEET_TWO_COLOUR_GRADATION,
                                 IDC_SHEET_CHK_BLANK_RATIO,
                                 IDC_SHEET_CHK_BLANK_RATIO_OP,
                                 IDC_SHEET_DEFAULT,
                                 0};
// Zero-terminated list of the check boxes that InitDocPage receives; the rows' icons, the address
// box and the ratio list are not part of it.
const int kFitButtons[] = {IDC_SHEET_EXCEL_JOB_CTRL,
                           IDC_SHEET_OVERLAY_FOR_PPT,
                           IDC_SHEET_EMAIL_NOTIFY,
                           IDC_SHEET_RECT_OUT_MODE,
                           IDC_SHEET_TWO_COLOUR_GRADATION,
                           IDC_SHEET_CHK_BLANK_RATIO,
                           0};

const ModelData* Model() { return ProcModel(); }
OEMDEV* Settings(SheetPage* param) { return GetDocSettings(param); }

// A missing DEVOPTION counts as EMF spooling switched off.
bool EmfSpooling(SheetPage* param) {
    const DEVOPTION* d = GetDevOption(param);
    return d && d->nEMFSpool != 0;
}

// Rebuilds the ratio items from scratch, so repeated activation does not pile up duplicates. Each
// item's code is the percentage itself, which is what nChkBlankRatio stores and what SelectByCode
// looks for.
void LoadRatios() {
    g_ratios.clear();
    static const struct {
        const char* key;
        LONG value;
    } kList[] = {{"ChkBlankRatio_75", 75}, {"ChkBlankRatio_50", 50}};
    const DispStringEntry* table = FindDispTable("Property_Other");
    for (const auto& r : kList) {
        PageItem p{};
        p.code = r.value;
        if (const WCHAR* text = DispTableText(table, r.key)) CopyWide(p.text, text, 64);
        // Without a text in the display table the label is made from the number: 75 gives "75 %",
        // the doubled percent sign printing as one.
        if (!p.text[0]) wsprintfW(p.text, u"%d %%", static_cast<int>(r.value));
        g_ratios.push_back(p);
    }
}

// Taking the array by reference keeps its length in the type, so sizeof covers all 129 characters
// and not just a pointer. The whole buffer is copied, including whatever follows the terminator,
// so callers clear or fill it completely first.
void CopyAddress(OEMDEV* o, const WCHAR (&address)[129]) { std::memcpy(o->szEmailAddress, address, sizeof address); }

void ShowAddress(HWND page, const OEMDEV* o) {
    if (!HasControl(page, IDC_SHEET_EMAIL_NOTIFY_EDIT)) return;
    // The stored field is copied and closed at index 128 before display, because a full field
    // might hold no terminator of its own.
    WCHAR address[129];
    std::memcpy(address, o->szEmailAddress, sizeof address);
    address[128] = 0;
    SetDlgItemTextW(page, IDC_SHEET_EMAIL_NOTIFY_EDIT, address);
}

void ReadAddress(HWND page, OEMDEV* o) {
    WCHAR address[129] = {};
    GetDlgItemTextW(page, IDC_SHEET_EMAIL_NOTIFY_EDIT, address, 129);
    CopyAddress(o, address);
}

void ShowChecks(HWND page, SheetPage* param) {
    const OEMDEV* o = Settings(param);
    if (!o) return;
    SetCheck(page, IDC_SHEET_OVERLAY_FOR_PPT, o->bPPTRmvWhiteBkg != 0);
    SetCheck(page, IDC_SHEET_RECT_OUT_MODE, o->bRectOutMode);
    SetCheck(page, IDC_SHEET_TWO_COLOUR_GRADATION, o->b2ColorGradation);
    SetCheck(page, IDC_SHEET_CHK_BLANK_RATIO, o->bChkBlankRatio);
    SelectByCode(page, IDC_SHEET_CHK_BLANK_RATIO_OP, o->nChkBlankRatio);
}

// Copies the four plain check boxes into the settings. A box that is not on the page leaves its
// member as it was, so the stored value survives on a page without it. The ratio is not read here;
// OnRatio does that. The result is false only when there are no settings.
bool ReadChecks(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    if (!o) return false;
    if (HasControl(page, IDC_SHEET_OVERLAY_FOR_PPT))
        o->bPPTRmvWhiteBkg = IsChecked(page, IDC_SHEET_OVERLAY_FOR_PPT) ? 1 : 0;
    if (HasControl(page, IDC_SHEET_RECT_OUT_MODE)) o->bRectOutMode = IsChecked(page, IDC_SHEET_RECT_OUT_MODE) ? 1 : 0;
    if (HasControl(page, IDC_SHEET_TWO_COLOUR_GRADATION))
        o->b2ColorGradation = IsChecked(page, IDC_SHEET_TWO_COLOUR_GRADATION) ? 1 : 0;
    if (HasControl(page, IDC_SHEET_CHK_BLANK_RATIO))
        o->bChkBlankRatio = IsChecked(page, IDC_SHEET_CHK_BLANK_RATIO) ? 1 : 0;
    return true;
}

// Decides whether the blank-page check can be offered. EMF spooling rules it out on every system.
// Before Vista nothing else matters; from Vista on, bWmk rules it out too, and so do per-page
// entries, but those count only while bUsePerPageSet is on.
bool BlankCheckPossible(SheetPage* param) {
    const OEMDEV* o = Settings(param);
    if (!o || EmfSpooling(param)) return false;
    if (!IsVistaOrLater()) return true;
    if (o->bWmk) return false;
    if (!o->CoverMFP.bUsePerPageSet) return true;
    const BYTE* area = GetSessionWorkArea(param);
    (void)area;
    return !HasPerPageEntries(param);
}

// Bundles what RunChange needs to know about the control that changed. The preset flag stays true
// except for the e-mail check box, which OnDefaults likewise keeps apart from the changes that
// call MarkEasySetChanged.
ChangeRoad Road(HWND page, SheetPage* param, WORD control, bool preset = true) {
    ChangeRoad r{page, param, g_toolTip, control, kHook};
    r.preset = preset;
    return r;
}

INT_PTR OnCheck(HWND page, SheetPage* param, int id) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    // All four members are listed whichever box was clicked, because ReadChecks rewrites all four.
    // A member added to ReadChecks has to be added here as well.
    RunChange(Road(page, param, static_cast<WORD>(id)),
              {OEM_MEMBER(o, bPPTRmvWhiteBkg), OEM_MEMBER(o, bRectOutMode), OEM_MEMBER(o, b2ColorGradation),
               OEM_MEMBER(o, bChkBlankRatio)},
              ReadChecks, ShowChecks);
    SetOtherPageState(page, param);
    RefreshPreviewPane(page);
    return 1;
}

INT_PTR OnRatio(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    // The first function stores the chosen ratio and returns false when the list has no selection,
    // leaving the setting alone. The second puts the list back in step with the setting. Both use
    // Settings(s) without a test because the null case has already returned above.
    RunChange(
        Road(page, param, IDC_SHEET_CHK_BLANK_RATIO_OP), {OEM_MEMBER(o, nChkBlankRatio)},
        [](HWND p, SheetPage* s) {
            const PageItem* item = SelectedItem(p, IDC_SHEET_CHK_BLANK_RATIO_OP);
            if (item) Settings(s)->nChkBlankRatio = static_cast<BYTE>(item->code);
            return item != nullptr;
        },
        [](HWND p, SheetPage* s) { SelectByCode(p, IDC_SHEET_CHK_BLANK_RATIO_OP, Settings(s)->nChkBlankRatio); });
    SetOtherPageState(page, param);
    return 1;
}

INT_PTR OnEmailNotify(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    RunChange(
        Road(page, param, IDC_SHEET_EMAIL_NOTIFY, false), {OEM_MEMBER(o, bEmailNotify)},
        [](HWND p, SheetPage* s) {
            GetEmailNotifyCheck(p, Settings(s));
            return true;
        },
        [](HWND p, SheetPage* s) { ShowEmailNotifyCheck(p, Settings(s)); });
    SetOtherPageState(page, param);
    RefreshPreviewPane(page);
    return 1;
}

// The spreadsheet job control is not an OEMDEV member, so it bypasses RunChange and is set
// directly in the session work area. It reaches the registry only when Apply runs.
INT_PTR OnExcel(HWND page, SheetPage* param) {
    BYTE* area = GetSessionWorkArea(param);
    if (!area) return 1;
    const LONG old = GetSheetExcelJobCtrl(area);
    SetSheetExcelJobCtrl(area, IsChecked(page, IDC_SHEET_EXCEL_JOB_CTRL) ? 1 : 0);
    // The value is read back after the store and compared with the old one, so a click that ends
    // on the same value does not mark the sheet as changed.
    if (GetSheetExcelJobCtrl(area) != old) NotifySheetChanged(page, param);
    SetOtherPageState(page, param);
    RefreshPreviewPane(page);
    return 1;
}

INT_PTR OnAddress(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    WCHAR address[129] = {};
    GetDlgItemTextW(page, IDC_SHEET_EMAIL_NOTIFY_EDIT, address, 129);
    // The edit box limits characters, while this limit counts bytes in the ANSI code page, so
    // double-byte text can pass the first and still be too long here. Only then is the box
    // rewritten.
    if (FitAddressBytes(address)) {
        DWORD start = 0, end = 0;
        // The selection is saved before the text is replaced and restored afterwards, because
        // setting the text moves the caret and would disturb someone typing in the middle of the
        // address.
        SendDlgItemMessageW(page, IDC_SHEET_EMAIL_NOTIFY_EDIT, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                            reinterpret_cast<LPARAM>(&end));
        if (address[0]) SetDlgItemTextW(page, IDC_SHEET_EMAIL_NOTIFY_EDIT, address);
        SendDlgItemMessageW(page, IDC_SHEET_EMAIL_NOTIFY_EDIT, EM_SETSEL, start, end);
        NotifySheetChanged(page, param);
    }
    CopyAddress(o, address);
    return 1;
}

// Finds the default for the spreadsheet job control. A printer data value wins if the read
// succeeds and yields exactly four bytes; otherwise the model's default applies, and with no model
// the answer is 0. Any nonzero value is reduced to 1.
LONG ExcelDefault(HANDLE printer) {
    DWORD type = 0, value = 0, needed = 0;
    WCHAR name[] = u"DefaultExcelJobCtrl";
    if (GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed) ==
            ERROR_SUCCESS &&
        needed == sizeof value)
        return value ? 1 : 0;
    const ModelData* m = Model();
    return m && m->ExcelJobCtrlDefault ? 1 : 0;
}

// Restores the defaults of this page only. Two flags track the outcome: "first" is set by the
// members handled through take, "any" by every change. Both lead to the constraint run and the
// change notice, but only "first" calls MarkEasySetChanged, so resetting the e-mail fields or the
// spreadsheet job control alone does not.
INT_PTR OnDefaults(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    const OEMDEV* d = GetDefaultSettings(Model(), param);
    if (!o || !d) return 1;
    FocusDlgItem(page, IDC_SHEET_DEFAULT);
    bool first = false, any = false;
    const auto* def = reinterpret_cast<const BYTE*>(d);
    // Copies one member from the defaults at the same offset, but only if its control is on the
    // page and the bytes differ. The member and the offset must name the same field, as the size
    // comes from the member alone.
    auto take = [&](Member m, size_t offset, int id) {
        if (!HasControl(page, id) || std::memcmp(m.at, def + offset, m.size) == 0) return;
        std::memcpy(m.at, def + offset, m.size);
        first = true;
    };
    take(OEM_MEMBER(o, bPPTRmvWhiteBkg), offsetof(OEMDEV, bPPTRmvWhiteBkg), IDC_SHEET_OVERLAY_FOR_PPT);
    take(OEM_MEMBER(o, bRectOutMode), offsetof(OEMDEV, bRectOutMode), IDC_SHEET_RECT_OUT_MODE);
    take(OEM_MEMBER(o, b2ColorGradation), offsetof(OEMDEV, b2ColorGradation), IDC_SHEET_TWO_COLOUR_GRADATION);
    take(OEM_MEMBER(o, bChkBlankRatio), offsetof(OEMDEV, bChkBlankRatio), IDC_SHEET_CHK_BLANK_RATIO);
    take(OEM_MEMBER(o, nChkBlankRatio), offsetof(OEMDEV, nChkBlankRatio), IDC_SHEET_CHK_BLANK_RATIO_OP);
    any = first;
    if (IsHostExplorer() && HasControl(page, IDC_SHEET_EXCEL_JOB_CTRL))
        if (BYTE* area = GetSessionWorkArea(param)) {
            const LONG value = ExcelDefault(GetSessionPrinter(param));
            if (GetSheetExcelJobCtrl(area) != value) SetSheetExcelJobCtrl(area, value), any = true;
        }
    if (HasControl(page, IDC_SHEET_EMAIL_NOTIFY) && o->bEmailNotify != d->bEmailNotify) {
        o->bEmailNotify = d->bEmailNotify;
        any = true;
    }
    if (HasControl(page, IDC_SHEET_EMAIL_NOTIFY_EDIT)) {
        // The comparison uses the text in the box and ignores case, so an address differing from
        // the default only in capitals is kept. The default is closed at index 128 before it is
        // compared or copied.
        WCHAR shown[129] = {}, wanted[129];
        GetDlgItemTextW(page, IDC_SHEET_EMAIL_NOTIFY_EDIT, shown, 129);
        std::memcpy(wanted, d->szEmailAddress, sizeof wanted);
        wanted[128] = 0;
        if (lstrcmpiW(shown, wanted) != 0) {
            CopyAddress(o, wanted);
            any = true;
        }
    }
    // The controls are refreshed whether or not anything changed, and after all members are set,
    // so that the page shows the stored values.
    ShowChecks(page, param);
    ShowEmailNotifyCheck(page, o);
    ShowAddress(page, o);
    if (BYTE* area = GetSessionWorkArea(param))
        SetCheck(page, IDC_SHEET_EXCEL_JOB_CTRL, GetSheetExcelJobCtrl(area) == 1);
    if (any) {
        PageConstraints(page, g_toolTip, 0);
        ShowHintText(page, param, kHook, TRUE);
        NotifySheetChanged(page, param);
        if (MyTabState* s = FindMyTabState(param)) s->dwChangeBits = MYTAB_CHANGED;
        if (first) MarkEasySetChanged(page, param);
    }
    SetOtherPageState(page, param);
    RefreshPreviewPane(page);
    return 1;
}

// Routes control notifications and returns 0 for those the page does not handle. The list and the
// edit box are tested first because their notifications are not BN_CLICKED and would be dropped by
// the check that follows.
INT_PTR Command(HWND page, SheetPage* param, WPARAM wp) {
    const WORD code = HIWORD(wp), id = LOWORD(wp);
    if (code == CBN_SELENDOK && id == IDC_SHEET_CHK_BLANK_RATIO_OP) return OnRatio(page, param);
    if (code == EN_UPDATE && id == IDC_SHEET_EMAIL_NOTIFY_EDIT) return OnAddress(page, param);
    if (code != BN_CLICKED) return 0;
    switch (id) {
        case IDC_SHEET_OVERLAY_FOR_PPT:
        case IDC_SHEET_RECT_OUT_MODE:
        case IDC_SHEET_TWO_COLOUR_GRADATION:
        case IDC_SHEET_CHK_BLANK_RATIO: return OnCheck(page, param, id);
        case IDC_SHEET_EMAIL_NOTIFY: return OnEmailNotify(page, param);
        case IDC_SHEET_EXCEL_JOB_CTRL: return OnExcel(page, param);
        case IDC_SHEET_DRIVER_VERSION:
            // Popup preview mode is on just while the Version dialog runs; DrawItem reads it and
            // passes a different flag to the preview pane meanwhile. It must be switched off
            // before the refresh below, or the pane would be redrawn in popup mode.
            SetPopupPreviewMode(param, TRUE);
            MyDialogBox(ProcDialogResourceModule(), page, IDD_VERSION, VersionDlgProc, reinterpret_cast<LPARAM>(param));
            SetPopupPreviewMode(param, FALSE);
            SetOtherPageState(page, param);
            RefreshPreviewPane(page);
            return 1;
        case IDC_PAGE_FRAME_SAVE_EASY_SET:
        case IDC_PAGE_FRAME_EDIT_EASY_SET: SetOtherPageState(page, param); return 1;
        case IDC_SHEET_DEFAULT: return OnDefaults(page, param);
        default: return 0;
    }
}

// Declared ahead because kPage stores its address while Init itself passes kPage to InitDocPage.
INT_PTR Init(HWND page, SheetPage* param);

// Brings the page up to date each time it is shown, since other pages may have changed the shared
// settings. The ratio list has to be filled before ShowChecks, which selects an entry in it, and
// SetOtherPageState comes last because it reads the check boxes to decide what to enable.
INT_PTR SetActive(HWND page, SheetPage* param) {
    FocusSheetTabs(page);
    if (IsMyTabEnabled(page)) {
        RefreshPageSettingsState(page, param, kHook, 1, 0, NORMALISE_HOST_ITEMS);
    } else {
        PageConstraints(page, g_toolTip, 0);
        ShowHintText(page, param, kHook, TRUE);
        bool changed = ResetSessionLayout(param) != FALSE;
        // The call stands to the left of the || so that the duplex reset runs even when the layout
        // reset already reported a change.
        changed = ResetSessionDuplex(param) != FALSE || changed;
        if (changed) {
            // PSM_CHANGED tells the property sheet that this page has unsaved changes.
            SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
            MarkEasySetChanged(page, param);
        }
    }
    LoadRatios();
    FillCombo(page, IDC_SHEET_CHK_BLANK_RATIO_OP, g_ratios);
    ShowChecks(page, param);
    EnableIfVisible(page, IDC_SHEET_EXCEL_JOB_CTRL, HasChangePermission(param) && IsHostExplorer());
    if (BYTE* area = GetSessionWorkArea(param))
        SetCheck(page, IDC_SHEET_EXCEL_JOB_CTRL, GetSheetExcelJobCtrl(area) == 1);
    if (const OEMDEV* o = Settings(param)) {
        ShowEmailNotifyCheck(page, o);
        ShowAddress(page, o);
    }
    SetOtherPageState(page, param);
    return 0;
}

// Stores the e-mail fields and returns TRUE to keep the user on the page if they do not fit
// together. A ticked box with no address is refused, and so is a malformed address even with the
// box clear; a clear box with an empty address passes.
BOOL KillActive(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    if (!o || !HasControl(page, IDC_SHEET_EMAIL_NOTIFY)) return FALSE;
    GetEmailNotifyCheck(page, o);
    ReadAddress(page, o);
    WCHAR address[129];
    std::memcpy(address, o->szEmailAddress, sizeof address);
    address[128] = 0;
    bool refused = false;
    if (o->bEmailNotify && !address[0]) {
        MsgBoxById(page, MSG_SETTING_ERROR, MSG_INFORMATION_MISSING, MSG_EMAIL_ADDRESS_MISSING, MB_ICONWARNING | MB_OK,
                   0, 0);
        refused = true;
    } else if (address[0] && !IsValidEmailAddress(address)) {
        MsgBoxById(page, MSG_SETTING_ERROR, MSG_EMAIL_ADDRESS_INVALID, 0, MB_ICONWARNING | MB_OK, 0, 0);
        refused = true;
    }
    if (refused) FocusDlgItem(page, IDC_SHEET_EMAIL_NOTIFY_EDIT);
    return refused ? TRUE : FALSE;
}

// Only the spreadsheet job control is written here, from the value that OnExcel or OnDefaults left
// in the work area.
void Apply(HWND, SheetPage* param) {
    if (const BYTE* area = GetSessionWorkArea(param))
        WriteExcelJobCtrl(GetSessionPrinter(param), static_cast<DWORD>(GetSheetExcelJobCtrl(area)));
}

// Paints the owner-drawn controls and returns 0 for an id it does not know. An icon added to an
// option row needs its own case here.
INT_PTR DrawItem(HWND page, SheetPage* param, const DRAWITEMSTRUCT* item) {
    if (!item) return 0;
    switch (item->CtlID) {
        case IDC_PAGE_FRAME_PREVIEW:
            DrawPreviewPane(kHook, page, item->hDC, &item->rcItem, param, IsPopupPreviewMode(param) ? 0x10000 : 0);
            return 1;
        case IDC_PAGE_FRAME_FUNCTION_VIEW: DrawFunctionView(item->hDC, &item->rcItem, page, g_toolTip); return 1;
        case IDC_SHEET_HINT_LAMP: DrawBitmapItem(item); return 1;
        case IDC_SHEET_CHK_BLANK_RATIO_OP: DrawPageItem(item); return 1;
        case IDC_SHEET_OVERLAY_FOR_PPT_ICON:
        case IDC_SHEET_EXCEL_JOB_CTRL_ICON:
        case IDC_SHEET_EMAIL_NOTIFY_ICON:
        case IDC_SHEET_RECT_OUT_MODE_ICON:
        case IDC_SHEET_TWO_COLOUR_GRADATION_ICON:
        case IDC_SHEET_CHK_BLANK_RATIO_ICON:
            ReqDrawStopInfoIcon(page, static_cast<int>(item->CtlID), item, StopIconSlots());
            return 1;
        default: return 0;
    }
}

UINT ItemHeight(UINT id) { return id == IDC_SHEET_CHK_BLANK_RATIO_OP ? 16 : 0; }

// The members are filled by position, so their order must follow the declaration of DocPage. The
// page number 206 is the same one that Init passes to CaptureMyTabPageControls.
const DocPage kPage = {206,  kHook,   1,         9200,       kHelp, true,     true,       true,    &g_toolTip,
                       Init, Command, SetActive, KillActive, Apply, DrawItem, ItemHeight, nullptr, nullptr};

// Moves the window up by dy dialog pixels, keeping its size.
void MoveUp(HWND page, int id, int dy) {
    HWND c = GetDlgItem(page, id);
    if (!c) return;
    RECT r;
    GetWindowRect(c, &r);
    // GetWindowRect answers in screen coordinates while MoveWindow expects those of the parent's
    // client area, so both corners of the rectangle are converted.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    MoveWindow(c, r.left, r.top - dy, r.right - r.left, r.bottom - r.top, TRUE);
}

// Gives the top edge in the page's client coordinates, or 0 if the control does not exist.
int TopOf(HWND page, int id) {
    HWND c = GetDlgItem(page, id);
    if (!c) return 0;
    RECT r;
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    return r.top;
}

bool Shown(HWND page, int id) {
    HWND c = GetDlgItem(page, id);
    // The control's own style bit is tested because IsWindowVisible also depends on the parents,
    // and the dialog is normally not yet on screen while it is being initialised.
    return c && (GetWindowLongPtrW(c, GWL_STYLE) & WS_VISIBLE);
}

// Packs the shown option rows together. With rows at 100, 130, 160 and 190 and the second one
// hidden, the third moves up 30 to 130 and the fourth 30 to 160, leaving bottom at 190. The table
// must list the rows from top to bottom.
void CloseRowGaps(HWND page) {
    struct Row {
        int lead;
        std::initializer_list<int> ids;
    };
    const Row rows[] = {
        {IDC_SHEET_EMAIL_NOTIFY, {IDC_SHEET_EMAIL_NOTIFY, IDC_SHEET_EMAIL_NOTIFY_ICON, IDC_SHEET_EMAIL_NOTIFY_EDIT}},
        {IDC_SHEET_RECT_OUT_MODE, {IDC_SHEET_RECT_OUT_MODE, IDC_SHEET_RECT_OUT_MODE_ICON}},
        {IDC_SHEET_TWO_COLOUR_GRADATION, {IDC_SHEET_TWO_COLOUR_GRADATION, IDC_SHEET_TWO_COLOUR_GRADATION_ICON}},
        {IDC_SHEET_CHK_BLANK_RATIO,
         {IDC_SHEET_CHK_BLANK_RATIO, IDC_SHEET_CHK_BLANK_RATIO_ICON, IDC_SHEET_CHK_BLANK_RATIO_OP}}};
    // Start and spacing come from the first two rows, hidden or not, since a hidden window keeps
    // its position. They must be measured before anything moves: had the second row already moved
    // into the first one's place, the step would be 0.
    int slot = TopOf(page, IDC_SHEET_EMAIL_NOTIFY);
    int step = TopOf(page, IDC_SHEET_RECT_OUT_MODE) - slot;
    int bottom = slot;
    for (const Row& row : rows) {
        if (!HasControl(page, row.lead) || !Shown(page, row.lead)) continue;
        const int dy = TopOf(page, row.lead) - slot;
        for (int id : row.ids) MoveUp(page, id, dy);
        slot += step;
        bottom = slot;
    }
    if (HWND group = GetDlgItem(page, kOptionsGroup)) {
        RECT r;
        GetWindowRect(group, &r);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
        // Half a step is left as margin below the last row. With a step of 30, a group top of 90
        // and bottom at 190, the height is 190 - 90 + 15 = 115. The group is only ever shrunk, and
        // the Version button rises by the height saved, 30 if the group was 145 high.
        const int height = bottom - r.top + step / 2;
        if (height < r.bottom - r.top) MoveWindow(group, r.left, r.top, r.right - r.left, height, TRUE);
        const int shift = (r.bottom - r.top) - height;
        if (shift > 0) MoveUp(page, IDC_SHEET_DRIVER_VERSION, shift);
    }
}

// Prepares the controls once per dialog. Rows are hidden first, because CloseRowGaps judges them
// by visibility, and the My Tab capture comes last, when visibility and positions are settled.
INT_PTR Init(HWND page, SheetPage* param) {
    InitDocPage(kPage, page, param, "Property_Other", kFitButtons, false);
    const bool inMyTab = IsPageInMyTab(param) != FALSE;
    if (!inMyTab) ShowHintText(page, param, kHook, TRUE);
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    // Matches BlankCheckPossible, which refuses the check under EMF spooling; a flag left set
    // would stay active behind a disabled box.
    if (o && EmfSpooling(param)) o->bChkBlankRatio = 0;
    DisableWithoutPermission(page, param, kSettingsControls);
    for (int id : {IDC_SHEET_EXCEL_JOB_CTRL, IDC_SHEET_EXCEL_JOB_CTRL_ICON, IDC_SHEET_OVERLAY_FOR_PPT,
                   IDC_SHEET_OVERLAY_FOR_PPT_ICON, IDC_SHEET_RECT_OUT_MODE, IDC_SHEET_RECT_OUT_MODE_ICON,
                   IDC_SHEET_TWO_COLOUR_GRADATION, IDC_SHEET_TWO_COLOUR_GRADATION_ICON, IDC_SHEET_CHK_BLANK_RATIO,
                   IDC_SHEET_CHK_BLANK_RATIO_OP, IDC_SHEET_CHK_BLANK_RATIO_ICON})
        if (!IsMyTabItemAvailable(id, param))
            if (HWND c = GetDlgItem(page, id)) ShowWindow(c, SW_HIDE);
    if (HWND c = GetDlgItem(page, 3001)) ShowWindow(c, m && m->EntryPaperName ? SW_SHOW : SW_HIDE);
    // The e-mail row needs both the model's support and the item's availability. Unlike the rows
    // above, which are only ever hidden here, its controls are explicitly shown or hidden.
    const bool email = m && m->EmailNotify;
    for (int id : {IDC_SHEET_EMAIL_NOTIFY, IDC_SHEET_EMAIL_NOTIFY_EDIT, IDC_SHEET_EMAIL_NOTIFY_ICON})
        if (HWND c = GetDlgItem(page, id)) ShowWindow(c, email && IsMyTabItemAvailable(id, param) ? SW_SHOW : SW_HIDE);
    // Rows the model lacks leave no gap: each shown row takes the place of the first row above it
    // that is hidden, and the group ends below the last shown row.
    if (!inMyTab) CloseRowGaps(page);
    if (email && o) {
        ShowEmailNotifyCheck(page, o);
        // 128 characters leave room for the terminator in the 129-character field.
        SendDlgItemMessageW(page, IDC_SHEET_EMAIL_NOTIFY_EDIT, EM_LIMITTEXT, 128, 0);
        ShowAddress(page, o);
    }
    if (!inMyTab) StoreStopIconRect(page, StopIconSlots());
    CaptureMyTabPageControls(page, param, 206);
    return 0;
}

}  // namespace

void ShowEmailNotifyCheck(HWND page, const OEMDEV* o) {
    if (o) SetCheck(page, IDC_SHEET_EMAIL_NOTIFY, o->bEmailNotify != 0);
}

// A page without the check box leaves bEmailNotify unchanged.
void GetEmailNotifyCheck(HWND page, OEMDEV* o) {
    if (o && HasControl(page, IDC_SHEET_EMAIL_NOTIFY))
        o->bEmailNotify = IsChecked(page, IDC_SHEET_EMAIL_NOTIFY) ? 1 : 0;
}

// Shortens the address to 128 bytes in the ANSI code page and returns TRUE only if it had to. A
// failed conversion or an address that fits returns FALSE with the buffer untouched. The count n
// includes the terminator, hence n - 1.
BOOL FitAddressBytes(WCHAR (&address)[129]) {
    CHAR bytes[260] = {};
    const int n = WideCharToMultiByte(CP_ACP, 0, address, -1, bytes, sizeof bytes, nullptr, nullptr);
    if (n <= 0 || n - 1 <= 128) return FALSE;
    int keep = 128;
    // Index 127 is the last byte kept. If it is a lead byte, its partner lies beyond the cut, so
    // it goes too: one single-byte letter followed by 100 double-byte characters ends as the
    // letter and 63 characters, 127 bytes.
    if (IsDBCSLeadByte(static_cast<BYTE>(bytes[127]))) keep = 127;
    bytes[keep] = 0;
    // The whole array is cleared because CopyAddress copies all 129 characters, and the old tail
    // would otherwise end up in the settings.
    std::memset(address, 0, sizeof address);
    MultiByteToWideChar(CP_ACP, 0, bytes, -1, address, 129);
    return TRUE;
}

// A plain shape check: exactly one @ with something on both sides, and no double-byte characters.
// "a@b" passes with the @ at 1 and length 3; "@b", "a@" and "a@b@c" fail. Null or empty text
// counts as valid, so KillActive tests for a missing address separately.
BOOL IsValidEmailAddress(const WCHAR* address) {
    if (!address || !address[0]) return TRUE;
    CHAR bytes[130] = {};
    BOOL lost = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, 0, address, -1, bytes, sizeof bytes, nullptr, &lost);
    if (n <= 0) return TRUE;
    const int length = n - 1;
    int at = -1, count = 0;
    for (int i = 0; i < length; ++i) {
        if (IsDBCSLeadByte(static_cast<BYTE>(bytes[i]))) return FALSE;
        if (bytes[i] == '@') at = i, ++count;
    }
    return count == 1 && at > 0 && at < length - 1;
}

// Tells whether the process that loaded the driver is Explorer, by comparing the file name after
// the last slash or backslash without regard to case.
BOOL IsHostExplorer() {
    WCHAR path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // When the path does not fit, GetModuleFileNameW returns the buffer size it was given; such a
    // cut path is rejected because its file name cannot be relied on.
    if (n == 0 || n >= MAX_PATH) return FALSE;
    const WCHAR* base = path;
    for (const WCHAR* c = path; *c; ++c)
        if (*c == u'\\' || *c == u'/') base = c + 1;
    return SameWideNoCase(base, u"explorer.exe");
}

void SetOtherPageState(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    const OEMDEV* o = Settings(param);
    UpdateDeviceLinkButton(page, param);
    if (m && m->EmailNotify)
        EnableIfVisible(page, IDC_SHEET_EMAIL_NOTIFY_EDIT, IsChecked(page, IDC_SHEET_EMAIL_NOTIFY));
    if (m && m->ChkBlankRatio && o) {
        // The icon is shown just when the blank-page check is impossible. The ratio list needs
        // more than the check being possible: its box must also be ticked.
        const bool possible = BlankCheckPossible(param);
        if (HWND icon = GetDlgItem(page, IDC_SHEET_CHK_BLANK_RATIO_ICON))
            ShowWindow(icon, possible ? SW_HIDE : SW_SHOW);
        if (possible) {
            EnableIfVisible(page, IDC_SHEET_CHK_BLANK_RATIO, TRUE);
            EnableIfVisible(page, IDC_SHEET_CHK_BLANK_RATIO_OP, IsChecked(page, IDC_SHEET_CHK_BLANK_RATIO));
        } else {
            for (int id : {IDC_SHEET_CHK_BLANK_RATIO, IDC_SHEET_CHK_BLANK_RATIO_OP})
                if (HWND c = GetDlgItem(page, id)) EnableWindow(c, FALSE);
        }
    }
    // This runs after the enabling above so that a missing permission overrides it; the other
    // order would open controls to a user who may not change them.
    DisableWithoutPermission(page, param, kSettingsControls);
    for (int id : {IDC_SHEET_EXCEL_JOB_CTRL, IDC_SHEET_OVERLAY_FOR_PPT})
        if (HWND c = GetDlgItem(page, id)) EnableWindow(c, FALSE);
}

// Exported dialog procedure of the page. It passes every message to RunDocPage together with
// kPage, whose callbacks hold the page's own behaviour.
DRVEXPORT INT_PTR WINAPI Prc_DocOtherProc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    return RunDocPage(kPage, page, message, wp, lp);
}
