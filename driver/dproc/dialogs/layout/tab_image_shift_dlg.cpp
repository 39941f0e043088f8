// The TAB image shift popup (2322): the shift width used for tab paper, in 0.1 mm, typed in mm with
// one decimal. The Layout page keeps the on/off switch.
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "dialogs/layout/shift_and_binding_popups.h"
#include "framework/page_param.h"
#include "framework/popup_kit.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "win/commctrl.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/layout_popups2_ids.h"

using namespace layout2;

namespace {

// Runs a small popup that edits one number in the sheet's settings. The shell calls Open to fill
// and, without change permission, lock the controls; typing then goes through OnEdit into Store,
// which is the one place where typed text reaches the settings. OK repeats Store and closes only
// when it succeeds. The spin control and the default button work on the same edit box, and the
// limits are asked for anew through TabRange each time.
constexpr WORD kDialog = 2322;
constexpr int kEdit = IDC_LAYOUT_POPUPS2_TAB_IMAGE_SHIFT_VALUE_EDIT,
              kSpin = IDC_LAYOUT_POPUPS2_TAB_IMAGE_SHIFT_VALUE_SPIN, kRange = IDC_LAYOUT_POPUPS2_TAB_IMAGE_SHIFT_RANGE;
const int kShown[] = {IDC_LAYOUT_POPUPS2_TAB_IMAGE_SHIFT_VALUE, IDC_LAYOUT_POPUPS2_TAB_IMAGE_SHIFT_VALUE_EDIT,
                      IDC_LAYOUT_POPUPS2_TAB_IMAGE_SHIFT_VALUE_SPIN, IDC_LAYOUT_POPUPS2_TAB_IMAGE_SHIFT_RANGE, 0};
// Both id lists end with 0. This one shares the edit and spin with kShown and adds the default
// button, so it has to be applied after kShown.
const int kLocked[] = {IDC_LAYOUT_POPUPS2_TAB_IMAGE_SHIFT_VALUE_EDIT, IDC_LAYOUT_POPUPS2_TAB_IMAGE_SHIFT_VALUE_SPIN,
                       IDC_LAYOUT_POPUPS2_DEFAULT, 0};
const HelpPair kHelp[] = {{IDC_LAYOUT_POPUPS2_TAB_IMAGE_SHIFT_VALUE, 12440},
                          {IDC_LAYOUT_POPUPS2_TAB_IMAGE_SHIFT_VALUE_EDIT, 12440},
                          {IDC_LAYOUT_POPUPS2_TAB_IMAGE_SHIFT_VALUE_SPIN, 12440},
                          {IDC_LAYOUT_POPUPS2_TAB_IMAGE_SHIFT_RANGE, 12440},
                          {IDC_LAYOUT_POPUPS2_SEPARATOR, DWORD(-1)},
                          {IDC_LAYOUT_POPUPS2_DEFAULT, 9510},
                          {0, 0}};

HWND g_tip = nullptr;

// 10.0 to 15.0 mm without the model's record.
TenthsRange TabRange() { return ModelTenthsRange("TABImageShift", 100, 150); }

void ShowRange(HWND dlg) { SetupTenthsRange(dlg, kEdit, kSpin, kRange, TabRange()); }

void ShowValue(HWND dlg) { ShowTenths(dlg, kEdit, kSpin, Settings(dlg)->nTABWidth_mm); }

// The typed width when it is in range; nothing is stored otherwise.
bool Store(HWND dlg) {
    WCHAR text[64] = {};
    EditText(dlg, kEdit, text, 64);
    if (!text[0]) return false;
    // Hundredths cut down to the tenths the setting holds: "12.5" gives 1250, then 125, which lies
    // within 100 to 150.
    const LONG v = ParseHundredths(text) / 10;
    const TenthsRange r = TabRange();
    if (v < r.lo || v > r.hi) return false;
    Settings(dlg)->nTABWidth_mm = static_cast<SHORT>(v);
    return true;
}

void OnEdit(HWND dlg) {
    EditIntoSpin(dlg, kEdit, kSpin, true, false);
    // The result is ignored on purpose of typing: a half-typed "1" is out of range and leaves the
    // last good width stored.
    Store(dlg);
}

void OnSpin(HWND dlg, const NMUPDOWN* ud) { SpinIntoEdit(dlg, ud, kSpin, kEdit, 1); }

void Open(HWND dlg) {
    SheetPage* s = PageOf(dlg);
    ApplyTexts(dlg, "Dlg_TABImageShift");
    g_tip = StartTips(dlg);
    Constrain(dlg, g_tip, 0);
    ShowRange(dlg);
    ShowValue(dlg);
    EnableIds(dlg, kShown, TRUE);
    SaveCopy(dlg);
    // Must follow the EnableIds call above, which would otherwise switch the edit and spin back on
    // for a user without change permission.
    if (!HasChangePermission(s)) EnableIds(dlg, kLocked, FALSE);
}

void OnOK(HWND dlg) {
    if (Store(dlg)) {
        EndDialog(dlg, IDOK);
        return;
    }
    const TenthsRange r = TabRange();
    // The message takes whole millimetres, so 100 and 150 tenths become 10 and 15.
    const LONG limits[2] = {r.lo / 10, r.hi / 10};
    RangeMessage(dlg, 55, limits, 2);
    FocusDlgItem(dlg, kEdit);
}

void OnDefault(HWND dlg) {
    SheetPage* s = PageOf(dlg);
    FocusDlgItem(dlg, IDC_LAYOUT_POPUPS2_DEFAULT);
    // Without default settings the current width stays, and the steps below merely show it again.
    if (const OEMDEV* d = GetDefaultSettings(Model(), s)) Settings(dlg)->nTABWidth_mm = d->nTABWidth_mm;
    ShowRange(dlg);
    ShowValue(dlg);
    Constrain(dlg, g_tip, 0);
    ShowHintText(dlg, s, 2308, TRUE);
    EnableIds(dlg, kShown, TRUE);
    if (!HasChangePermission(s)) EnableIds(dlg, kLocked, FALSE);
}

const ButtonRow kButtons = {OnOK, 12430, nullptr, IDC_LAYOUT_POPUPS2_DEFAULT, OnDefault};
const PopupShell kShell = {kDialog, false, Open, TRUE, kHelp};
}  // namespace

INT_PTR CALLBACK TabImageShiftDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR answer = 0;
    // The shell sees each message first; what it answers never reaches the switch.
    if (OfferShell(dlg, message, wp, lp, kShell, &answer)) return answer;
    switch (message) {
        case WM_NOTIFY: {
            const auto* h = reinterpret_cast<const NMHDR*>(lp);
            if (!h || h->code != static_cast<UINT>(UDN_DELTAPOS) || h->idFrom != kSpin || !Settings(dlg)) return FALSE;
            OnSpin(dlg, reinterpret_cast<const NMUPDOWN*>(lp));
            return TRUE;
        }
        case WM_COMMAND: {
            if (!Settings(dlg)) return FALSE;
            if (OnButtonRow(dlg, LOWORD(wp), kButtons)) return TRUE;
            if (LOWORD(wp) != kEdit) return FALSE;
            // Other notifications from the edit box are answered without action.
            if (HIWORD(wp) == EN_UPDATE) OnEdit(dlg);
            return TRUE;
        }
        case WM_DESTROY: g_tip = nullptr; return FALSE;
        default: return FALSE;
    }
}
