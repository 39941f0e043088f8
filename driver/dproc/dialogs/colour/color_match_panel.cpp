// Panel 147 of the colour adjust dialog: the colour matching type and the brightness, contrast and
// saturation sliders with their recoloured previews.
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

// Edits one colour matching group, the one EditedGroup picks for the session: its type through a
// combo and its three figures through slider rows. This table drives the rows, and a row's index
// also selects its field in RowField, so the order brightness, contrast, saturation must hold
// everywhere. kRefresh fills the controls, EN_CHANGE stores a typed figure, and a new type goes
// through RunChange in OnTypeChange. kStore checks the rows before it writes the type and answers
// 0 if they fail.
const SliderRow kMatchRows[3] = {
    {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BRIGHTNESS, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BRIGHTNESS_SLIDER,
     IDC_COLOR_ADJUST_OBJECTS_N9_EDIT, IDC_COLOR_ADJUST_OBJECTS_N9_SPIN, IDC_COLOR_ADJUST_OBJECTS_N9,
     IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BRIGHTNESS_SCALE_MAX, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BRIGHTNESS_ICON,
     IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BRIGHTNESS_PICTURE, 485, 486, 80},
    {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CONTRAST, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CONTRAST_SLIDER,
     IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CONTRAST_EDIT, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CONTRAST_SPIN,
     IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CONTRAST_SCALE_MIN, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CONTRAST_SCALE_MAX,
     IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CONTRAST_ICON, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CONTRAST_PICTURE, 489, 490, 81},
    {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SATURATION, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SATURATION_SLIDER,
     IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SATURATION_EDIT, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SATURATION_SPIN,
     IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SATURATION_SCALE_MIN, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SATURATION_SCALE_MAX,
     IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SATURATION_ICON, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SATURATION_PICTURE, 487, 488,
     82},
};

// The six label, slider, edit, spin and scale controls of a row share one topic. The icon and
// picture controls have no entry, so a new control of a row needs its own line here.
const HelpPair kMatchHelp[] = {{IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_COLOR_MATCH_TYPE, 6180},
                               {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_COLOR_MATCH_TYPE_LIST, 6180},
                               {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BRIGHTNESS, 6190},
                               {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BRIGHTNESS_SLIDER, 6190},
                               {IDC_COLOR_ADJUST_OBJECTS_N9_EDIT, 6190},
                               {IDC_COLOR_ADJUST_OBJECTS_N9_SPIN, 6190},
                               {IDC_COLOR_ADJUST_OBJECTS_N9, 6190},
                               {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BRIGHTNESS_SCALE_MAX, 6190},
                               {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CONTRAST, 6310},
                               {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CONTRAST_SLIDER, 6310},
                               {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CONTRAST_EDIT, 6310},
                               {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CONTRAST_SPIN, 6310},
                               {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CONTRAST_SCALE_MIN, 6310},
                               {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CONTRAST_SCALE_MAX, 6310},
                               {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SATURATION, 6320},
                               {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SATURATION_SLIDER, 6320},
                               {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SATURATION_EDIT, 6320},
                               {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SATURATION_SPIN, 6320},
                               {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SATURATION_SCALE_MIN, 6320},
                               {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SATURATION_SCALE_MAX, 6320},
                               {IDC_COLOR_ADJUST_OBJECTS_DEFAULT, 9510},
                               {0, 0}};

// Each row is set up before any value is shown in it. A session without an edited group gets -1
// for the type, and the last argument of FillCombo is then false.
void InitColorAdjustPanel(HWND panel, SheetPage* session) {
    for (const SliderRow& r : kMatchRows) SetUpRow(panel, r);
    const Edited e = EditedGroup(session);
    FillCombo(panel, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_COLOR_MATCH_TYPE_LIST, g_types, e.match ? e.match->nType : -1,
              e.match != nullptr);
    for (int i = 0; i < 3; ++i) ShowRowValue(panel, kMatchRows[i], RowField(e, false, i));
}

// Takes a newly picked type into the edited group. The figures must pass CheckRows first; then
// RunChange gets one step that writes the type and one that shows it. Without settings or a group
// only the panels are updated.
void OnTypeChange(HWND panel) {
    SheetPage* session = PageOf(panel);
    OEMDEV* o = GetDocSettings(session);
    const Edited e = EditedGroup(session);
    if (!o || !e.match) {
        UpdateColorPanels(GetParent(panel), session);
        return;
    }
    // Kept across CheckRows so that a refused change puts back both the field and the combo,
    // whatever the check has done in between.
    const BYTE before = e.match->nType;
    if (!CheckRows(panel, kMatchRows, 3, false)) {
        e.match->nType = before;
        FillCombo(panel, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_COLOR_MATCH_TYPE_LIST, g_types, before);
        return;
    }
    // The rules know the type only as the all-objects field: it holds the type for the pass alone.
    const BYTE all = o->ColorAdjustMFP.MatchAll.nType;
    // With the value 1 the edited type is mirrored into MatchAll for the pass. If MatchAll.nType
    // is 0 and the user picks an item of value 2, both hold 2 during the pass, and afterPass sets
    // MatchAll back to 0.
    const bool each = o->ColorAdjustMFP.nMatchSettings == 1;
    ChangeRoad road =
        PopupRoad(panel, session, nullptr, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_COLOR_MATCH_TYPE_LIST, 147, TRUE);
    // The old type is captured by value, and it had to be read before RunChange, since the write
    // step below overwrites MatchAll.nType.
    if (each) road.afterPass = [o, all](HWND, SheetPage*) { o->ColorAdjustMFP.MatchAll.nType = all; };
    BYTE* type = &e.match->nType;
    // The member handed over is the single byte at type, which both steps below share through the
    // captured pointer.
    const ChangeOutcome out = RunChange(
        road, {Member{type, 1}},
        [o, type, each](HWND p, SheetPage*) {
            // If the combo yields no value the type stays as it is, but it is still mirrored and
            // the step still reports true.
            LONG v = 0;
            if (ComboValue(p, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_COLOR_MATCH_TYPE_LIST, &v)) *type = static_cast<BYTE>(v);
            if (each) o->ColorAdjustMFP.MatchAll.nType = *type;
            return true;
        },
        [type](HWND p, SheetPage*) {
            // Reads the field when it is called, so the combo follows the stored type and not the
            // user's pick.
            FillCombo(p, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_COLOR_MATCH_TYPE_LIST, g_types, *type);
        });
    // Changed is called only for a real change, while the panels are updated either way.
    if (out.changed) Changed(panel, session);
    UpdateColorPanels(GetParent(panel), session);
}

}  // namespace
}  // namespace colpanel

// Shows or hides the rows' stop controls and disables the inputs of a session without change
// permission. It never enables anything, and a null panel is ignored.
void EnableColorAdjustPanel(HWND panel, SheetPage* session, LONG state) {
    if (!panel) return;
    const bool core = IsCore(session);
    // Done before the permission test, so the stop controls follow the state for read-only
    // sessions too. They show only when the state is kShown and IsCore holds.
    for (const SliderRow& r : kMatchRows)
        ShowWindow(GetDlgItem(panel, r.stop), state == kShown && core ? SW_SHOW : SW_HIDE);
    if (HasChangePermission(session)) return;
    EnableIds(panel,
              {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_COLOR_MATCH_TYPE,
               IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_COLOR_MATCH_TYPE_LIST, kDefault},
              FALSE);
    for (const SliderRow& r : kMatchRows) EnableIds(panel, {r.label, r.slider, r.edit, r.spin, r.low, r.high}, FALSE);
}

INT_PTR CALLBACK ColorAdjustPanelProc(HWND panel, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_INITDIALOG:
            CommonInit(panel, lp, P147);
            // Without IsCore the three rows disappear entirely, preview and stop control included,
            // while the type combo and the default button are left alone. PageOf is asked after
            // CommonInit has been given lp.
            if (!IsCore(PageOf(panel)))
                for (const SliderRow& r : kMatchRows)
                    ShowIds(panel, {r.label, r.slider, r.edit, r.spin, r.low, r.high, r.stop, r.button}, FALSE);
            return FALSE;
        case WM_MEASUREITEM:
            if (auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp)) m->itemHeight = 16;
            return TRUE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return TRUE;
            if (item->CtlID == IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_COLOR_MATCH_TYPE_LIST) {
                DrawComboItem(item);
                return TRUE;
            }
            for (int i = 0; i < 3; ++i) {
                const SliderRow& r = kMatchRows[i];
                if (static_cast<int>(item->CtlID) == r.button) {
                    // Each preview shows its own figure alone, with 0 for the other two: a
                    // contrast of 5 is drawn as 0, 5, 0. Without a field nothing is drawn.
                    if (const int8_t* f = RowField(EditedGroup(PageOf(panel)), false, i))
                        DrawColorPreview(item, r.picture, r.mask, i == 0 ? *f : 0, i == 1 ? *f : 0, i == 2 ? *f : 0);
                } else if (static_cast<int>(item->CtlID) == r.stop) {
                    ReqDrawStopInfoIcon(panel, r.stop, item, StopIconSlots());
                }
            }
            // The type's icon belongs to no slider row, so the loop above cannot find it.
            if (item->CtlID == IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_COLOR_MATCH_TYPE_ICON)
                ReqDrawStopInfoIcon(panel, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_COLOR_MATCH_TYPE_ICON, item,
                                    StopIconSlots());
            return TRUE;
        }
        // For a slider the system passes the control's window in lp, which tells OnSlider which
        // row moved.
        case WM_HSCROLL: OnSlider(panel, kMatchRows, 3, false, reinterpret_cast<HWND>(lp)); return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wp);
            if (HIWORD(wp) == EN_CHANGE) {
                // RowOf gives a negative index for an id outside the rows. The page is tested as
                // well because edit controls can send EN_CHANGE while the dialog is still being
                // set up.
                const int i = RowOf(kMatchRows, 3, id, false);
                if (i >= 0 && PageOf(panel))
                    StoreRow(panel, kMatchRows[i], RowField(EditedGroup(PageOf(panel)), false, i), true);
                return TRUE;
            }
            if (HIWORD(wp) == CBN_SELENDOK && id == IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_COLOR_MATCH_TYPE_LIST)
                OnTypeChange(panel);
            else if (id == kDefault && HIWORD(wp) == BN_CLICKED)
                DefaultGroup(panel, &Edited::match, 147);
            else
                return FALSE;
            return TRUE;
        }
        // The type is written only after the rows pass, so a refused store leaves it untouched and
        // answers 0, which the sender can tell from the 1 of a completed store.
        case kStore: {
            const bool ok = CheckRows(panel, kMatchRows, 3, false);
            if (ok) {
                const Edited e = EditedGroup(PageOf(panel));
                LONG v = 0;
                // The type is an unsigned byte, unlike the signed figures of the rows, so item
                // values must lie within 0 to 255.
                if (e.match && ComboValue(panel, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_COLOR_MATCH_TYPE_LIST, &v))
                    e.match->nType = static_cast<BYTE>(v);
            }
            SetWindowLongPtrW(panel, DWLP_MSGRESULT, ok ? 1 : 0);
            return ok ? TRUE : FALSE;
        }
        case kRefresh:
            ApplyTexts(panel, 3);
            ShowHintText(panel, PageOf(panel), 147, TRUE);
            InitColorAdjustPanel(panel, PageOf(panel));
            SetWindowLongPtrW(panel, DWLP_MSGRESULT, 1);
            return TRUE;
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kMatchHelp) ? TRUE : FALSE;
        // Empties the slot that belongs to this panel, so no later update reaches a destroyed
        // window through it.
        case WM_DESTROY: g_frame.panels[P147] = nullptr; return FALSE;
        default: return FALSE;
    }
}
