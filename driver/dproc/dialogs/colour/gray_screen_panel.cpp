// Panel 149 of the colour adjust dialog: gray compensation (pure black), screen and smoothing.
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

// Runs three combo boxes whose values live in the others group that EditedGroup returns. A refresh
// message fills them through InitGrayScreenPanel, a selection goes through OnComboChange and is
// then refilled from the settings, and a store message copies the combo values back. kGrayCombos
// and OthersField share one index, 0 to 2, which ties a control to its option rows and its
// settings byte. InitGrayScreenPanel leaves the smoothing row hidden, so EnableGrayScreenPanel has
// to run after it for that row to appear.
const HelpPair kGrayHelp[] = {{IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_PURE_BLACK, 6260},
                              {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_PURE_BLACK_LIST, 6260},
                              {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SCREEN, 6270},
                              {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SCREEN_LIST, 6270},
                              {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING, 6280},
                              {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_LIST, 6280},
                              {IDC_COLOR_ADJUST_OBJECTS_DEFAULT, 9510},
                              {0, 0}};

struct ComboField {
    int id;
    const OptionRows* rows;
};
// The order must stay pure black, screen, smoothing, since OthersField lays out its pointers the
// same way. Swapping two rows here alone would write one setting's value into another.
const ComboField kGrayCombos[3] = {{IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_PURE_BLACK_LIST, &g_pureBlack},
                                   {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SCREEN_LIST, &g_screens},
                                   {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_LIST, &g_smoothing}};

// Gives a pointer into the group itself, so a write through it changes the setting directly. It is
// null when the group is absent, and i has to be 0 to 2; i = 1 gives nScreen.
int8_t* OthersField(const Edited& e, int i) {
    if (!e.others) return nullptr;
    int8_t* f[3] = {&e.others->nPureBlack, &e.others->nScreen, &e.others->nSmoothing};
    return f[i];
}

void InitGrayScreenPanel(HWND panel, SheetPage* session) {
    ApplyTexts(panel, 6);
    ShowHintText(panel, session, 149, TRUE);
    const Edited e = EditedGroup(session);
    for (int i = 0; i < 3; ++i) {
        const int8_t* f = OthersField(e, i);
        // Without a group there is no byte to read, so -1 goes in as the value and the last
        // argument turns false.
        FillCombo(panel, kGrayCombos[i].id, *kGrayCombos[i].rows, f ? *f : -1, f != nullptr);
    }
    ShowIds(panel,
            {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_LIST,
             IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_ICON},
            FALSE);
    EnableIds(panel,
              {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_LIST,
               IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_ICON},
              FALSE);
}

// Index 0 counts as no feature here. The table pointer and the upper bound are tested before the
// entry is read, so a missing table or an index at or past the count gives false.
bool SmoothingRestricted() {
    const LONG i = ConstraintIndices().ColAdj_Smoothing;
    return ConstraintFeatureTable() && i > 0 && i < ConstraintFeatureCount() && ConstraintFeatureTable()[i].bMarked;
}

}  // namespace
}  // namespace colpanel

void EnableGrayScreenPanel(HWND panel, SheetPage* session, LONG state) {
    if (!panel) return;
    const OEMDEV* o = GetDocSettings(session);
    const ModelData* m = ProcModel();
    if (state == kShown && o) {
        ShowWindow(GetDlgItem(panel, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_ICON), SW_SHOW);
        const LONG scope = static_cast<int8_t>(o->ColorAdjustMFP.nMatchSettings);
        const LONG object = o->ColorAdjustMFP.nMatchType;
        // One of three reasons is enough to show the row. With scope 1, object 2, a model value of
        // 0 and Type2() false, the last one applies; object 0 under the same conditions hides the
        // row.
        const bool row = (m && m->ColAdj_Smoothing == 1) || scope == 0 || (!Type2() && object != 0 && object != 1);
        ShowIds(panel,
                {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_LIST,
                 IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_ICON},
                row);
        EnableIds(panel,
                  {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_LIST,
                   IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_ICON},
                  row);
        // In scope 1 the listed object counts too: object 0 turns the label and list off even when
        // smoothing is unrestricted. A negative result leaves the state just set from row as it
        // is.
        if (scope == 1) {
            const LONG listed = ListedObject(GetParent(panel));
            if (listed >= 0) {
                const BOOL on = !SmoothingRestricted() && listed != 0;
                EnableIfShown(GetDlgItem(panel, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING), on);
                EnableIfShown(GetDlgItem(panel, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_LIST), on);
            }
        } else {
            const BOOL on = !SmoothingRestricted();
            EnableIfShown(GetDlgItem(panel, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING), on);
            EnableIfShown(GetDlgItem(panel, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_LIST), on);
        }
    } else {
        ShowWindow(GetDlgItem(panel, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_ICON), SW_HIDE);
    }
    // This has to stay last, otherwise the smoothing controls could be turned back on for a user
    // without change permission.
    if (!HasChangePermission(session))
        EnableIds(
            panel,
            {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_PURE_BLACK, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_PURE_BLACK_LIST,
             IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SCREEN, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SCREEN_LIST,
             IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_LIST, kDefault},
            FALSE);
}

INT_PTR CALLBACK GrayScreenPanelProc(HWND panel, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_INITDIALOG: CommonInit(panel, lp, P149); return FALSE;
        case WM_MEASUREITEM:
            if (auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp)) m->itemHeight = 16;
            return TRUE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return TRUE;
            // The icon controls are picked out first, since whatever else arrives here is drawn as
            // a combo row.
            if (item->CtlID == IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_ICON ||
                item->CtlID == IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_PURE_BLACK_ICON)
                ReqDrawStopInfoIcon(panel, static_cast<int>(item->CtlID), item, StopIconSlots());
            else
                DrawComboItem(item);
            return TRUE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wp);
            if (HIWORD(wp) == CBN_SELENDOK) {
                for (int i = 0; i < 3; ++i)
                    if (kGrayCombos[i].id == id) {
                        // f is taken before OnComboChange and read again after it, so the settings
                        // block must stay in place meanwhile. The refill shows what the byte holds
                        // after the change rather than what the user picked.
                        int8_t* f = OthersField(EditedGroup(PageOf(panel)), i);
                        OnComboChange(panel, id, f, 149, panel);
                        if (f) FillCombo(panel, id, *kGrayCombos[i].rows, *f);
                    }
                return TRUE;
            }
            if (id == kDefault && HIWORD(wp) == BN_CLICKED) {
                DefaultGroup(panel, &Edited::others, 149);
                return TRUE;
            }
            return FALSE;
        }
        case kStore: {
            const Edited e = EditedGroup(PageOf(panel));
            for (int i = 0; i < 3; ++i) {
                LONG v = 0;
                // A combo that yields no value leaves its byte untouched.
                if (int8_t* f = OthersField(e, i); f && ComboValue(panel, kGrayCombos[i].id, &v))
                    *f = static_cast<int8_t>(v);
            }
            // The return value of a dialog procedure only says that the message was handled; the 1
            // meant for the sender has to go through DWLP_MSGRESULT.
            SetWindowLongPtrW(panel, DWLP_MSGRESULT, 1);
            return TRUE;
        }
        case kRefresh:
            InitGrayScreenPanel(panel, PageOf(panel));
            SetWindowLongPtrW(panel, DWLP_MSGRESULT, 1);
            return TRUE;
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kGrayHelp) ? TRUE : FALSE;
        // Clears the slot so that the frame keeps no handle to a destroyed window.
        case WM_DESTROY: g_frame.panels[P149] = nullptr; return FALSE;
        default: return FALSE;
    }
}
