// Simple pattern (198), opened by the Stamp/Composition page; it keeps the sheet's saved copy for
// Cancel.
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

using namespace stampkit;

// ==== Simple pattern (198) =================================================================

namespace {

using popupkit::Model;

// Runs a small modal dialog in which a string and a background pattern are picked from two combo
// boxes. WM_INITDIALOG attaches the state, saves the session, fills both lists and selects the
// rows that match the settings. An accepted choice then goes through PatternChange straight into
// the live settings, so OK merely reads both boxes once more, while Cancel has to restore the
// saved session to undo what was already written. Start-up, a change and Default each end with
// PatternLock, which can only disable controls.
const HelpPair kPatternHelp[] = {{IDC_PROTECT_OVERLAY_POPUPS_CPE_STRING, 4731},
                                 {IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_LIST, 4731},
                                 {IDC_PROTECT_OVERLAY_POPUPS_CPDE_PATTERN, 4920},
                                 {IDC_PROTECT_OVERLAY_POPUPS_CPDE_PATTERN_LIST, 4920},
                                 {IDC_PROTECT_OVERLAY_POPUPS_DEFAULT, 9510},
                                 {IDC_PROTECT_OVERLAY_POPUPS_SEPARATOR, static_cast<DWORD>(-1)},
                                 {0, 0}};

// One instance per open window: Adopt attaches it on WM_INITDIALOG, StateOf finds it again from
// the window handle and Release lets it go on WM_DESTROY.
struct PatternState {
    SheetPage* session = nullptr;
};

// Nothing here switches a control back on, so this has to run after any step that might enable one
// of them.
void PatternLock(HWND dlg, SheetPage* session) {
    if (!HasChangePermission(session))
        Disable(dlg, {IDC_PROTECT_OVERLAY_POPUPS_CPE_STRING, IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_LIST,
                      IDC_PROTECT_OVERLAY_POPUPS_CPDE_PATTERN, IDC_PROTECT_OVERLAY_POPUPS_CPDE_PATTERN_LIST,
                      IDC_PROTECT_OVERLAY_POPUPS_DEFAULT});
}

void PatternSelect(HWND dlg, SheetPage* session) {
    SetCopyProtectTypeCombo(dlg, session);
    SetCopyProtectPatternCombo(dlg, session);
}

// A new string or pattern: stored, checked, put back when refused.
void PatternChange(HWND dlg, SheetPage* session, int id) {
    OEMDEV* o = GetDocSettings(session);
    if (!o) return;
    const ChangeRoad road = PopupRoad(dlg, session, nullptr, static_cast<WORD>(id));
    // Choosing a string writes the type together with either the fixed or the record value, so all
    // three members are named for that change; a pattern touches nBackPattern alone. Keep each
    // list equal to what its getter writes.
    if (id == IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_LIST)
        RunChange(
            road, {OEM_MEMBER(o, nFixedStamp), OEM_MEMBER(o, nRecordStamp), OEM_MEMBER(o, nStampType)},
            [](HWND d, SheetPage* s) {
                GetCopyProtectTypeCombo(d, s);
                return true;
            },
            [](HWND d, SheetPage* s) { SetCopyProtectTypeCombo(d, s); });
    else
        RunChange(
            road, {OEM_MEMBER(o, nBackPattern)},
            [](HWND d, SheetPage* s) {
                GetCopyProtectPatternCombo(d, s);
                return true;
            },
            [](HWND d, SheetPage* s) { SetCopyProtectPatternCombo(d, s); });
    PatternLock(dlg, session);
}

// Copies just the four members this dialog edits, so other settings keep their values. If either
// settings pointer is null nothing is copied, yet the boxes, constraints, hint and lock are still
// refreshed.
void PatternDefault(HWND dlg, SheetPage* session) {
    FocusDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEFAULT);
    OEMDEV* o = GetDocSettings(session);
    const OEMDEV* d = GetDefaultSettings(Model(), session);
    if (o && d) {
        o->nStampType = d->nStampType;
        o->nFixedStamp = d->nFixedStamp;
        o->nRecordStamp = d->nRecordStamp;
        o->nBackPattern = d->nBackPattern;
    }
    PatternSelect(dlg, session);
    DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
    ShowHintText(dlg, session, 198, FALSE);
    PatternLock(dlg, session);
}

}  // namespace

INT_PTR CALLBACK CopyProtectPatternDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(198, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    auto* s = StateOf<PatternState>(dlg);
    switch (message) {
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kPatternHelp) ? TRUE : FALSE;
        case WM_INITDIALOG:
            s = Adopt<PatternState>(dlg, lp);
            ApplyTexts(dlg, FindDispTable("Dlg_CopyProtectEdit", 2));
            StoreStopIconRect(dlg, StopIconSlots());
            CreateStopIconToolTips(dlg);
            // Taken before the constraint pass and before any choice, so Cancel returns to the
            // settings as they were when the dialog opened.
            TakeSessionCopy(s->session);
            InitCopyProtectTypeCombo(dlg, s->session);
            InitCopyProtectPatternCombo(dlg, s->session);
            DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
            ShowHintText(dlg, s->session, 198, FALSE);
            // Selecting comes after the constraint pass, so the boxes show the settings as that
            // pass left them.
            PatternSelect(dlg, s->session);
            PatternLock(dlg, s->session);
            return TRUE;
        case WM_COMMAND:
            if (!s) return FALSE;
            switch (wp) {
                // CBN_SELENDOK arrives when the user accepts a row, so moving through an open list
                // does not run the constraints for the rows passed on the way.
                case MAKEWPARAM(IDC_PROTECT_OVERLAY_POPUPS_CPDE_STRING_LIST, CBN_SELENDOK):
                case MAKEWPARAM(IDC_PROTECT_OVERLAY_POPUPS_CPDE_PATTERN_LIST, CBN_SELENDOK):
                    PatternChange(dlg, s->session, LOWORD(wp));
                    return TRUE;
                case MAKEWPARAM(IDOK, BN_CLICKED):
                    // The getters change nothing when a box has no selection, so OK then keeps the
                    // earlier value.
                    GetCopyProtectTypeCombo(dlg, s->session);
                    GetCopyProtectPatternCombo(dlg, s->session);
                    EndDialog(dlg, IDOK);
                    return TRUE;
                case MAKEWPARAM(IDCANCEL, BN_CLICKED):
                    RestoreSessionCopy(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case MAKEWPARAM(IDC_PROTECT_OVERLAY_POPUPS_DEFAULT, BN_CLICKED):
                    PatternDefault(dlg, s->session);
                    return TRUE;
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, 4700); return TRUE;
            }
            return FALSE;
        case WM_DESTROY: Release<PatternState>(dlg); return FALSE;
    }
    return FALSE;
}
