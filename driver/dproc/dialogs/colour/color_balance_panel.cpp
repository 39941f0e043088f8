// Panel 148 of the colour adjust dialog: the cyan, magenta, yellow and black balance sliders.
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

// Runs a panel of four slider rows, each joining a slider, an edit field and a spin control for
// one balance value of the colour group being edited. The panel procedure is the entry point: a
// refresh fills the rows from the session, and slider or edit changes go to the shared row helpers
// together with this table. The position of a row is also the index handed to RowField, so
// reordering the rows would tie controls to another value: row 0 is cyan, 1 magenta, 2 yellow and
// 3 black.
const SliderRow kBalanceRows[4] = {
    {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CYAN, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CYAN_SLIDER,
     IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CYAN_EDIT, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CYAN_SPIN,
     IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CYAN_SCALE_MIN, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CYAN_SCALE_MAX, 0,
     IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CYAN_PICTURE, 457, 0, 85},
    {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MAGENTA, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MAGENTA_SLIDER,
     IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MAGENTA_EDIT, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MAGENTA_SPIN,
     IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MAGENTA_SCALE_MIN, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MAGENTA_SCALE_MAX, 0,
     IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MAGENTA_PICTURE, 459, 0, 84},
    {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_YELLOW, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_YELLOW_SLIDER,
     IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_YELLOW_EDIT, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_YELLOW_SPIN,
     IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_YELLOW_SCALE_MIN, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_YELLOW_SCALE_MAX, 0,
     IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_YELLOW_PICTURE, 461, 0, 83},
    {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BLACK, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BLACK_SLIDER,
     IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BLACK_EDIT, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BLACK_SPIN,
     IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BLACK_SCALE_MIN, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BLACK_SCALE_MAX, 0,
     IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BLACK_PICTURE, 455, 0, 86},
};

// Maps a control to its help topic; the controls of one row share a topic, so help is the same
// wherever in the row it is asked for. The zero pair ends the table and has to stay last.
const HelpPair kBalanceHelp[] = {{IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CYAN, 6220},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CYAN_SLIDER, 6220},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CYAN_EDIT, 6220},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CYAN_SPIN, 6220},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CYAN_SCALE_MIN, 6220},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CYAN_SCALE_MAX, 6220},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MAGENTA, 6230},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MAGENTA_SLIDER, 6230},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MAGENTA_EDIT, 6230},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MAGENTA_SPIN, 6230},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MAGENTA_SCALE_MIN, 6230},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MAGENTA_SCALE_MAX, 6230},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_YELLOW, 6240},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_YELLOW_SLIDER, 6240},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_YELLOW_EDIT, 6240},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_YELLOW_SPIN, 6240},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_YELLOW_SCALE_MIN, 6240},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_YELLOW_SCALE_MAX, 6240},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BLACK, 6250},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BLACK_SLIDER, 6250},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BLACK_EDIT, 6250},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BLACK_SPIN, 6250},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BLACK_SCALE_MIN, 6250},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BLACK_SCALE_MAX, 6250},
                                 {IDC_COLOR_ADJUST_OBJECTS_DEFAULT, 9510},
                                 {0, 0}};

// Sets up each row's controls before showing its value, using the same index for the table and for
// RowField. It runs on kRefresh, not on WM_INITDIALOG.
void InitColorBalancePanel(HWND panel, SheetPage* session) {
    const Edited e = EditedGroup(session);
    for (int i = 0; i < 4; ++i) {
        SetUpRow(panel, kBalanceRows[i]);
        ShowRowValue(panel, kBalanceRows[i], RowField(e, true, i));
    }
}

}  // namespace
}  // namespace colpanel

namespace colpanel {

// The state decides only whether the icon is visible. Enabling depends on the change permission
// alone, and this function only ever disables, so a control that is already grey stays grey when
// permission exists.
void EnableBalancePanel(HWND panel, SheetPage* session, LONG state) {
    ShowWindow(GetDlgItem(panel, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CMYK_ICON), state == kShown ? SW_SHOW : SW_HIDE);
    if (HasChangePermission(session)) return;
    for (const SliderRow& r : kBalanceRows)
        EnableIds(panel, {r.label, r.slider, r.edit, r.spin, r.low, r.high, r.button}, FALSE);
    EnableWindow(GetDlgItem(panel, kDefault), FALSE);
}

}  // namespace colpanel

// Handles the panel's messages. The two custom requests, kStore and kRefresh, leave their answer
// in DWLP_MSGRESULT, which the dialog manager passes to the sender only when the procedure returns
// TRUE.
INT_PTR CALLBACK ColorBalancePanelProc(HWND panel, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_INITDIALOG: CommonInit(panel, lp, P148); return FALSE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return TRUE;
            // The colour bar is matched by the row's button id and drawn with that row's picture;
            // an id found in no row draws nothing here.
            for (const SliderRow& r : kBalanceRows)
                if (static_cast<int>(item->CtlID) == r.button) DrawColorBar(item, r.picture);
            if (item->CtlID == IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CMYK_ICON)
                ReqDrawStopInfoIcon(panel, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CMYK_ICON, item, StopIconSlots());
            return TRUE;
        }
        // For a trackbar, lParam of WM_HSCROLL is the handle of the control, which is how OnSlider
        // can tell the four sliders apart.
        case WM_HSCROLL: OnSlider(panel, kBalanceRows, 4, true, reinterpret_cast<HWND>(lp)); return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wp);
            if (HIWORD(wp) == EN_CHANGE) {
                // EN_CHANGE is also sent when code sets the text of an edit field, possibly before
                // the panel has its session, so both the row and the page are checked before
                // anything is stored.
                const int i = RowOf(kBalanceRows, 4, id, false);
                if (i >= 0 && PageOf(panel))
                    StoreRow(panel, kBalanceRows[i], RowField(EditedGroup(PageOf(panel)), true, i), true);
                return TRUE;
            }
            if (id == kDefault && HIWORD(wp) == BN_CLICKED) {
                // The member pointer selects the balance group as the one to reset.
                DefaultGroup(panel, &Edited::balance, 148);
                return TRUE;
            }
            return FALSE;
        }
        // A failed row check answers 0 and returns FALSE, a passed one answers 1 and returns TRUE.
        case kStore: {
            const bool ok = CheckRows(panel, kBalanceRows, 4, true);
            SetWindowLongPtrW(panel, DWLP_MSGRESULT, ok ? 1 : 0);
            return ok ? TRUE : FALSE;
        }
        case kRefresh:
            // The controls are rebuilt only when IsCore accepts the page, with texts and hint
            // first and the row values last. The answer is 1 in either case.
            if (IsCore(PageOf(panel))) {
                ApplyTexts(panel, 5);
                ShowHintText(panel, PageOf(panel), 148, TRUE);
                InitColorBalancePanel(panel, PageOf(panel));
            }
            SetWindowLongPtrW(panel, DWLP_MSGRESULT, 1);
            return TRUE;
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kBalanceHelp) ? TRUE : FALSE;
        // Clears the frame's slot for this panel so that no handle of a destroyed window stays
        // behind.
        case WM_DESTROY: g_frame.panels[P148] = nullptr; return FALSE;
        default: return FALSE;
    }
}
