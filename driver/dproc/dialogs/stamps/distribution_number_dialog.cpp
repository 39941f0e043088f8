// Distribution number (183), opened from the tab pages of the larger copy-protect dialogs; it keeps a
// copy of its own, so its Cancel undoes only itself.
#include "dialogs/stamps/copy_protect_sub_dialogs.h"

#include <cstring>

#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/text_rules.h"
#include "pages/document/page_frame.h"
#include "framework/popup_kit.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "framework/font_names.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/strings.h"
#include "ids/copy_protect_dialogs_ids.h"
#include "ids/protect_overlay_popups_ids.h"
#include "texts/message_ids.h"

using namespace stampkit;

// ==== Distribution number (183) ============================================================

namespace {

using popupkit::Model;

// The upper limit is the largest eight-digit number, in step with the 8 characters the edit box
// accepts.
constexpr LONG kFirstNumber = 1, kLastNumber = 99999999;
const HelpPair kShareNumberHelp[] = {{IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER, 5950},
                                     {IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_EDIT, 5950},
                                     {IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_SPIN, 5950},
                                     {IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_RANGE, 5950},
                                     {IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER8_DIGIT_FIX, 5960},
                                     {IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_REQUIRE_DIGIT, 5970},
                                     {IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_PREVIEW, 5980},
                                     {IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_PREVIEW_EDIT, 5980},
                                     {IDC_PROTECT_OVERLAY_POPUPS_SEPARATOR, static_cast<DWORD>(-1)},
                                     {IDC_PROTECT_OVERLAY_POPUPS_DEFAULT, 9510},
                                     {0, 0}};

// Lives from Adopt in WM_INITDIALOG to Release in WM_DESTROY. The copy is what Cancel writes back,
// as the controls change the session's settings directly.
struct ShareState {
    SheetPage* session = nullptr;
    HWND tip = nullptr;
    OwnCopy copy;
};

// Formats the stored number and not the text in the box, so unusable input leaves the last good
// number in the preview: if 12 is stored and the box is emptied, the fixed form still shows
// 00000012.
void SharePreview(HWND dlg, const OEMDEV* o) {
    WCHAR text[16] = {};
    FormatDistributionNumber(o->dwStartNumber, o->bDigit, text);
    SetText(dlg, IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_PREVIEW_EDIT, text);
}

void ShareShow(HWND dlg, const OEMDEV* o) {
    if (HWND spin = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_SPIN))
        SendMessageW(spin, UDM_SETPOS32, 0, o->dwStartNumber);
    // Written after the spin position, so the box ends up with this text even if the spin control
    // also updates it.
    SetNumber(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_EDIT, o->dwStartNumber);
    SetCheck(dlg, IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER8_DIGIT_FIX, o->bDigit == 0);
    SetCheck(dlg, IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_REQUIRE_DIGIT, o->bDigit != 0);
    SharePreview(dlg, o);
}

// The order counts: the copy is taken before ShareShow, because text set in the box can raise
// EN_CHANGE, which writes to the settings, and the spin range is set before the position.
void ShareStart(HWND dlg, ShareState* s) {
    ApplyTexts(dlg, FindDispTable("Dlg_DistributionNumEdit"));
    CreateStopIconToolTips(dlg);
    s->tip = CreateToolTipWnd(dlg);
    s->copy.Take(s->session);
    if (HWND e = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_EDIT))
        SendMessageW(e, EM_SETLIMITTEXT, 8, 0);
    if (HWND spin = GetDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_SPIN)) {
        if (SendMessageW(spin, UDM_GETBASE, 0, 0) != 10) SendMessageW(spin, UDM_SETBASE, 10, 0);
        // The 32-bit message is needed because 99999999 does not fit the 16-bit range of the older
        // one. Setting it before ShareShow matters too: a position outside the current range is
        // cut to the nearest limit.
        SendMessageW(spin, UDM_SETRANGE32, kFirstNumber, kLastNumber);
    }
    FillRangeText(dlg, IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_RANGE, kFirstNumber, kLastNumber);
    if (const OEMDEV* o = GetDocSettings(s->session)) ShareShow(dlg, o);
    // Without the permission everything that edits is disabled, while OK, Cancel and help are not
    // in the list.
    if (!HasChangePermission(s->session))
        Disable(dlg,
                {IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_EDIT,
                 IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_SPIN, IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_RANGE,
                 IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER8_DIGIT_FIX,
                 IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_REQUIRE_DIGIT, IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_PREVIEW,
                 IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_PREVIEW_EDIT, IDC_PROTECT_OVERLAY_POPUPS_DEFAULT});
}

// The limits the message names: the model's range of the start number, else the fixed ones.
void ShareLimits(LONG* low, LONG* high) {
    // Both limits fall back together if the range is unknown or reversed: 10 to 5 becomes 1 to
    // 99999999. They only supply the numbers in the message; the test on OK uses the constants.
    if (!GetSettingRange("CPE_StartNumber", low, high) || *low > *high) *low = kFirstNumber, *high = kLastNumber;
}

}  // namespace

INT_PTR CALLBACK ShareNumberDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(183, dlg, message, wp, lp, &hooked)) return hooked;
    auto* s = StateOf<ShareState>(dlg);
    // Settings are looked up anew for each message and are null until the state exists, which the
    // command branch checks.
    OEMDEV* o = s ? GetDocSettings(s->session) : nullptr;
    switch (message) {
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kShareNumberHelp) ? TRUE : FALSE;
        case WM_INITDIALOG:
            s = Adopt<ShareState>(dlg, lp);
            ShareStart(dlg, s);
            return TRUE;
        case WM_COMMAND:
            if (!s || !o) return FALSE;
            switch (wp) {
                // Follows the typing. Only digits from 1 to 99999999 are stored; an empty box or 0
                // leaves the stored number as it was, and the preview shows that one.
                case MAKEWPARAM(IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_EDIT, EN_CHANGE): {
                    LONG value = 0;
                    if (ReadDigits(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_EDIT, &value) &&
                        value >= kFirstNumber && value <= kLastNumber)
                        o->dwStartNumber = value;
                    SharePreview(dlg, o);
                    return TRUE;
                }
                case MAKEWPARAM(IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER8_DIGIT_FIX, BN_CLICKED):
                case MAKEWPARAM(IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER_REQUIRE_DIGIT, BN_CLICKED):
                    // Both radio buttons come here and the state is read from the eight-digit one:
                    // checked stores 0, otherwise 1.
                    o->bDigit = IsChecked(dlg, IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER8_DIGIT_FIX) ? 0 : 1;
                    SharePreview(dlg, o);
                    return TRUE;
                case MAKEWPARAM(IDOK, BN_CLICKED): {
                    LONG value = 0;
                    // Checked again because the box may hold text that EN_CHANGE did not store.
                    // With 0 in the box, OK would otherwise close and quietly keep the earlier
                    // number.
                    if (!ReadNumber(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_EDIT, &value) ||
                        value < kFirstNumber || value > kLastNumber) {
                        LONG low = 0, high = 0;
                        ShareLimits(&low, &high);
                        MsgBoxById(dlg, MSG_SETTING_ERROR, MSG_OUT_OF_RANGE, MSG_DISTRIBUTION_NUMBER_RANGE,
                                   MB_OK | MB_ICONWARNING, low, high);
                        FocusDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_EDIT);
                        return TRUE;
                    }
                    o->dwStartNumber = value;
                    o->bDigit = IsChecked(dlg, IDC_PROTECT_OVERLAY_POPUPS_START_NUMBER8_DIGIT_FIX) ? 0 : 1;
                    EndDialog(dlg, IDOK);
                    return TRUE;
                }
                case MAKEWPARAM(IDCANCEL, BN_CLICKED):
                    // Needed because typing, the radio buttons and Default have already written to
                    // the settings.
                    s->copy.Restore(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case MAKEWPARAM(IDC_PROTECT_OVERLAY_POPUPS_DEFAULT, BN_CLICKED): {
                    FocusDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEFAULT);
                    // Takes over just the two members this popup edits. ShareShow runs even
                    // without default settings and then puts the stored number back in the box.
                    if (const OEMDEV* d = GetDefaultSettings(Model(), s->session)) {
                        o->dwStartNumber = d->dwStartNumber;
                        o->bDigit = d->bDigit;
                    }
                    ShareShow(dlg, o);
                    return TRUE;
                }
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, 5940); return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            // The tooltip handle is kept in the state, so the window is destroyed before the state
            // is released.
            if (s && s->tip) DestroyWindow(s->tip);
            Release<ShareState>(dlg);
            return FALSE;
    }
    return FALSE;
}
