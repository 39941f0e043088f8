// Panel 148 of the colour adjust dialog: the cyan, magenta, yellow and black balance sliders.
#include <cstring>

#include "dialogs/colour/color_dialogs.h"
#include "dialogs/colour/color_panel_kit.h"
#include "dialogs/colour/color_tone.h"
#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "dproc_internal.h"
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

const SliderRow kBalanceRows[4] = {
    {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CYAN, IDC_COLOR_ADJUST_OBJECTS_CONTROL_1755, IDC_COLOR_ADJUST_OBJECTS_N9_EDIT_1756, IDC_COLOR_ADJUST_OBJECTS_N9_SPIN_1757, IDC_COLOR_ADJUST_OBJECTS_N9_1774, IDC_COLOR_ADJUST_OBJECTS_N9_1775, 0, IDC_COLOR_ADJUST_OBJECTS_BUTTON_1778, 457, 0, 85},
    {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MAGENTA, IDC_COLOR_ADJUST_OBJECTS_CONTROL_1760, IDC_COLOR_ADJUST_OBJECTS_N9_EDIT_1761, IDC_COLOR_ADJUST_OBJECTS_N9_SPIN_1762, IDC_COLOR_ADJUST_OBJECTS_N9_1764, IDC_COLOR_ADJUST_OBJECTS_N9_1765, 0, IDC_COLOR_ADJUST_OBJECTS_BUTTON_1593, 459, 0, 84},
    {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_YELLOW, IDC_COLOR_ADJUST_OBJECTS_CONTROL_1767, IDC_COLOR_ADJUST_OBJECTS_N9_EDIT_1771, IDC_COLOR_ADJUST_OBJECTS_N9_SPIN_1772, IDC_COLOR_ADJUST_OBJECTS_N9_1768, IDC_COLOR_ADJUST_OBJECTS_N9_1770, 0, IDC_COLOR_ADJUST_OBJECTS_BUTTON_1596, 461, 0, 83},
    {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BLACK, IDC_COLOR_ADJUST_OBJECTS_CONTROL_1483, IDC_COLOR_ADJUST_OBJECTS_N9_EDIT_1487, IDC_COLOR_ADJUST_OBJECTS_N9_SPIN_1488, IDC_COLOR_ADJUST_OBJECTS_N9_1484, IDC_COLOR_ADJUST_OBJECTS_N9_1485, 0, IDC_COLOR_ADJUST_OBJECTS_BUTTON_1598, 455, 0, 86},
};

const HelpPair kBalanceHelp[] = {{IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CYAN, 6220}, {IDC_COLOR_ADJUST_OBJECTS_CONTROL_1755, 6220}, {IDC_COLOR_ADJUST_OBJECTS_N9_EDIT_1756, 6220}, {IDC_COLOR_ADJUST_OBJECTS_N9_SPIN_1757, 6220}, {IDC_COLOR_ADJUST_OBJECTS_N9_1774, 6220}, {IDC_COLOR_ADJUST_OBJECTS_N9_1775, 6220},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_MAGENTA, 6230}, {IDC_COLOR_ADJUST_OBJECTS_CONTROL_1760, 6230}, {IDC_COLOR_ADJUST_OBJECTS_N9_EDIT_1761, 6230}, {IDC_COLOR_ADJUST_OBJECTS_N9_SPIN_1762, 6230}, {IDC_COLOR_ADJUST_OBJECTS_N9_1764, 6230}, {IDC_COLOR_ADJUST_OBJECTS_N9_1765, 6230},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_YELLOW, 6240}, {IDC_COLOR_ADJUST_OBJECTS_CONTROL_1767, 6240}, {IDC_COLOR_ADJUST_OBJECTS_N9_EDIT_1771, 6240}, {IDC_COLOR_ADJUST_OBJECTS_N9_SPIN_1772, 6240}, {IDC_COLOR_ADJUST_OBJECTS_N9_1768, 6240}, {IDC_COLOR_ADJUST_OBJECTS_N9_1770, 6240},
                                 {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BLACK, 6250}, {IDC_COLOR_ADJUST_OBJECTS_CONTROL_1483, 6250}, {IDC_COLOR_ADJUST_OBJECTS_N9_EDIT_1487, 6250}, {IDC_COLOR_ADJUST_OBJECTS_N9_SPIN_1488, 6250}, {IDC_COLOR_ADJUST_OBJECTS_N9_1484, 6250}, {IDC_COLOR_ADJUST_OBJECTS_N9_1485, 6250},
                                 {IDC_COLOR_ADJUST_OBJECTS_DEFAULT, 9510}, {0, 0}};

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

void EnableBalancePanel(HWND panel, SheetPage* session, LONG state) {
    ShowWindow(GetDlgItem(panel, IDC_COLOR_ADJUST_OBJECTS_BUTTON_2226), state == kShown ? SW_SHOW : SW_HIDE);
    if (HasChangePermission(session)) return;
    for (const SliderRow& r : kBalanceRows)
        EnableIds(panel, {r.label, r.slider, r.edit, r.spin, r.low, r.high, r.button}, FALSE);
    EnableWindow(GetDlgItem(panel, kDefault), FALSE);
}

}  // namespace colpanel

INT_PTR CALLBACK ColorBalancePanelProc(HWND panel, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_INITDIALOG: CommonInit(panel, lp, P148); return FALSE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return TRUE;
            for (const SliderRow& r : kBalanceRows)
                if (static_cast<int>(item->CtlID) == r.button) DrawColorBar(item, r.picture);
            if (item->CtlID == IDC_COLOR_ADJUST_OBJECTS_BUTTON_2226) ReqDrawStopInfoIcon(panel, IDC_COLOR_ADJUST_OBJECTS_BUTTON_2226, item, StopIconSlots());
            return TRUE;
        }
        case WM_HSCROLL:
            OnSlider(panel, kBalanceRows, 4, true, reinterpret_cast<HWND>(lp));
            return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wp);
            if (HIWORD(wp) == EN_CHANGE) {
                const int i = RowOf(kBalanceRows, 4, id, false);
                if (i >= 0 && PageOf(panel)) StoreRow(panel, kBalanceRows[i], RowField(EditedGroup(PageOf(panel)), true, i), true);
                return TRUE;
            }
            if (id == kDefault && HIWORD(wp) == BN_CLICKED) {
                DefaultGroup(panel, &Edited::balance, 148);
                return TRUE;
            }
            return FALSE;
        }
        case kStore: {
            const bool ok = CheckRows(panel, kBalanceRows, 4, true);
            SetWindowLongPtrW(panel, DWLP_MSGRESULT, ok ? 1 : 0);
            return ok ? TRUE : FALSE;
        }
        case kRefresh:
            if (IsCore(PageOf(panel))) {
                ApplyTexts(panel, 5);
                ShowHintText(panel, PageOf(panel), 148, TRUE);
                InitColorBalancePanel(panel, PageOf(panel));
            }
            SetWindowLongPtrW(panel, DWLP_MSGRESULT, 1);
            return TRUE;
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kBalanceHelp) ? TRUE : FALSE;
        case WM_DESTROY: g_frame.panels[P148] = nullptr; return FALSE;
        default: return FALSE;
    }
}
