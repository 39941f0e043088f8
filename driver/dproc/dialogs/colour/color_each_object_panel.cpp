// Panel 162 of the colour adjust dialog: the figures' colour matching and screen, each the same
// as text or photos or their own.
#include <cstring>

#include "dialogs/colour/color_dialogs.h"
#include "dialogs/colour/color_panel_kit.h"
#include "dialogs/colour/color_tone.h"
#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/session_accessors.h"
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

using namespace colpanel;

namespace colpanel {
namespace {

// Runs the panel that edits the two signed bytes of ColorAdjustMFP.EachEtc in the session's
// document settings, one for each combo. WM_INITDIALOG keeps the page and the window handle and
// runs a constraints pass; the texts and choices come in with kRefresh. A picked item goes to
// OnComboChange together with the byte EachField points at, kStore copies both combos into the
// settings again, and the default button takes the whole group from the defaults. The handle stays
// in g_frame.panels[P162] until WM_DESTROY.
const HelpPair kEachHelp[] = {{IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MATCH_BALANCE, 6290},
                              {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MATCH_BALANCE_LIST, 6290},
                              {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SCREEN_SMOOTH, 6300},
                              {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SCREEN_SMOOTH_LIST, 6300},
                              {IDC_COLOR_ADJUST_OBJECTS_DEFAULT, 9510},
                              {0, 0}};

// Runs on every kRefresh, so it may fill the same window repeatedly. Without settings both combos
// are filled with -1 in place of a stored value.
void InitColorEachPanel(HWND panel, SheetPage* session) {
    ApplyTexts(panel, 7);
    ShowHintText(panel, session, 162, TRUE);
    const OEMDEV* o = GetDocSettings(session);
    FillCombo(panel, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MATCH_BALANCE_LIST, g_matchBalance,
              o ? o->ColorAdjustMFP.EachEtc.nMatchBalance : -1);
    FillCombo(panel, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SCREEN_SMOOTH_LIST, g_screenSmooth,
              o ? o->ColorAdjustMFP.EachEtc.nScreenSmooth : -1);
    // This only disables: with the permission the controls keep the state they have.
    // EnableColorMatchPanel uses the same list of controls, so a new control belongs in both.
    if (!HasChangePermission(session))
        EnableIds(panel,
                  {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MATCH_BALANCE, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MATCH_BALANCE_LIST,
                   IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SCREEN_SMOOTH, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SCREEN_SMOOTH_LIST,
                   kDefault},
                  FALSE);
}

// Returns a pointer into the live settings, so a write through it changes them directly; null when
// the session has no settings. Any id other than the match balance list gives the screen field, so
// pass one of the two list ids.
int8_t* EachField(SheetPage* session, int id) {
    OEMDEV* o = GetDocSettings(session);
    if (!o) return nullptr;
    return id == IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MATCH_BALANCE_LIST ? &o->ColorAdjustMFP.EachEtc.nMatchBalance
                                                                     : &o->ColorAdjustMFP.EachEtc.nScreenSmooth;
}

void OnEachDefault(HWND panel) {
    SheetPage* session = PageOf(panel);
    FocusDlgItem(panel, kDefault);
    OEMDEV* o = GetDocSettings(session);
    const OEMDEV* d = GetDefaultSettings(ProcModel(), session);
    bool changed = false;
    if (o && d && o->ColorAdjustMFP.nMatchSettings == 1) {
        const LONG listed = ListedObject(GetParent(panel));
        // Net effect: an object index of 2 or more. With -1 (nothing chosen), 0 or 1 nothing is
        // copied and changed stays false, yet AfterDefault still runs.
        if (listed >= 0 && listed != 0 && listed != 1) {
            OemColorAdjustEtc def = d->ColorAdjustMFP.EachEtc;
            changed = CopyFrom(&o->ColorAdjustMFP.EachEtc, &def);
        }
    }
    AfterDefault(panel, session, changed, 162, true);
}

}  // namespace
}  // namespace colpanel

// Serves panel 162, the one ColorMatchPanelProc runs. The state argument is ignored, and a null
// panel is accepted because the window exists only between WM_INITDIALOG and WM_DESTROY.
void EnableColorMatchPanel(HWND panel, SheetPage* session, LONG) {
    if (panel && !HasChangePermission(session))
        EnableIds(panel,
                  {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MATCH_BALANCE, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MATCH_BALANCE_LIST,
                   IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SCREEN_SMOOTH, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SCREEN_SMOOTH_LIST,
                   kDefault},
                  FALSE);
}

INT_PTR CALLBACK ColorMatchPanelProc(HWND panel, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(panel, DWLP_USER, lp);
            g_frame.panels[P162] = panel;
            DoConstraintsCore(FALSE, panel, nullptr, 0, -1, nullptr, 0);
            return FALSE;
        case WM_MEASUREITEM:
            // Owner-drawn combos of fixed item height ask this before WM_INITDIALOG, so the answer
            // must not depend on the page.
            if (auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp)) m->itemHeight = 16;
            return TRUE;
        case WM_DRAWITEM: DrawComboItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lp)); return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wp);
            if (HIWORD(wp) == CBN_SELENDOK && (id == IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MATCH_BALANCE_LIST ||
                                               id == IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SCREEN_SMOOTH_LIST)) {
                int8_t* f = EachField(PageOf(panel), id);
                OnComboChange(panel, id, f, 162, g_frame.panels[P162] ? g_frame.panels[P162] : panel);
                // Refilled from the settings and not from the pick, so the combo shows whatever
                // value the field holds after OnComboChange.
                if (f)
                    FillCombo(
                        panel, id,
                        id == IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MATCH_BALANCE_LIST ? g_matchBalance : g_screenSmooth,
                        *f);
                return TRUE;
            }
            if (id == kDefault && HIWORD(wp) == BN_CLICKED) {
                OnEachDefault(panel);
                return TRUE;
            }
            return FALSE;
        }
        case kStore:
            for (int id : {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MATCH_BALANCE_LIST,
                           IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SCREEN_SMOOTH_LIST}) {
                LONG v = 0;
                // A combo that yields no value leaves its field as it was. The LONG is narrowed to
                // a signed byte, so item values must lie within -128 to 127.
                if (int8_t* f = EachField(PageOf(panel), id); f && ComboValue(panel, id, &v))
                    *f = static_cast<int8_t>(v);
            }
            // A dialog procedure's return value only says the message was handled; the sender's
            // answer travels in DWLP_MSGRESULT. Storing here has no check that could refuse, so it
            // is 1 each time.
            SetWindowLongPtrW(panel, DWLP_MSGRESULT, 1);
            return TRUE;
        case kRefresh:
            InitColorEachPanel(panel, PageOf(panel));
            SetWindowLongPtrW(panel, DWLP_MSGRESULT, 1);
            return TRUE;
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kEachHelp) ? TRUE : FALSE;
        // Clears the slot so that the frame keeps no handle of a destroyed window.
        case WM_DESTROY: g_frame.panels[P162] = nullptr; return FALSE;
        default: return FALSE;
    }
}
