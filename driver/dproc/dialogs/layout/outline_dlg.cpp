// The outline popup (227): the printer's smoothing, thinning, edge type and automatic trapping of
// text and graphics, and the area they apply to. A switch the model does not offer is hidden.
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "dialogs/layout/shift_and_binding_popups.h"
#include "framework/page_param.h"
#include "framework/popup_kit.h"
#include "model_data.h"
#include "oemdev.h"
#include "framework/option_rows.h"
#include "pages/document/page_frame.h"
#include "win/user.h"
#include "ids/layout_popups2_ids.h"

using namespace layout2;

namespace {

// Lets the user switch the outline functions on and off and choose the area they work on. The
// table kSwitches drives most of the code: Open hides what the model lacks, and ShowSettings, OnOK
// and OnDefault walk through the same entries. Clicks go into the settings through ChangeValue at
// once, and OK reads the controls once more before closing. After a handled command
// UpdateOutlineAreaControl decides from the stored switches whether the area list can be used.
constexpr WORD kDialog = 227;
constexpr int kArea = IDC_LAYOUT_POPUPS2_OUTLINE_AREA_LIST, kAreaLabel = IDC_LAYOUT_POPUPS2_OUTLINE_AREA;
// The icon next to a switch has the id named after the entry before it, so the icon beside the
// smoothing box is OUTLINE_SELECT_ICON. The topics here and the pairs in kSwitches both follow
// that shift and have to be changed together.
const HelpPair kHelp[] = {{IDC_LAYOUT_POPUPS2_OUTLINE_SELECT, 6341},
                          {IDC_LAYOUT_POPUPS2_SMOOTHING, 6084},
                          {IDC_LAYOUT_POPUPS2_OUTLINE_SELECT_ICON, 6084},
                          {IDC_LAYOUT_POPUPS2_THINNING, 6085},
                          {IDC_LAYOUT_POPUPS2_SMOOTHING_ICON, 6085},
                          {IDC_LAYOUT_POPUPS2_EDGE_TYPE, 6086},
                          {IDC_LAYOUT_POPUPS2_THINNING_ICON, 6086},
                          {IDC_LAYOUT_POPUPS2_AUTO_TRAPPING, 6087},
                          {IDC_LAYOUT_POPUPS2_EDGE_TYPE_ICON, 6087},
                          {IDC_LAYOUT_POPUPS2_AUTO_TRAPPING_ICON, 6345},
                          {IDC_LAYOUT_POPUPS2_OUTLINE_AREA, 6345},
                          {IDC_LAYOUT_POPUPS2_OUTLINE_AREA_LIST, 6345},
                          {IDC_LAYOUT_POPUPS2_DEFAULT, 9510},
                          {IDC_LAYOUT_POPUPS2_SEPARATOR, DWORD(-1)},
                          {0, 0}};

// Set by Open, used by the change handlers and cleared on WM_DESTROY.
HWND g_tip = nullptr;

// The packed records are read and written by value, field by field.
enum SwitchField { kSmoothing, kThinning, kEdgeType, kAutoTrapping };
// A check box, the icon that is hidden along with it, and the settings field behind it. A further
// switch also needs its case in GetSwitch, SetSwitch, Offered, OnSwitch and
// UpdateOutlineAreaControl.
struct Switch {
    int box;
    int icon;
    SwitchField field;
};
const Switch kSwitches[] = {{IDC_LAYOUT_POPUPS2_SMOOTHING, IDC_LAYOUT_POPUPS2_OUTLINE_SELECT_ICON, kSmoothing},
                            {IDC_LAYOUT_POPUPS2_THINNING, IDC_LAYOUT_POPUPS2_SMOOTHING_ICON, kThinning},
                            {IDC_LAYOUT_POPUPS2_EDGE_TYPE, IDC_LAYOUT_POPUPS2_THINNING_ICON, kEdgeType},
                            {IDC_LAYOUT_POPUPS2_AUTO_TRAPPING, IDC_LAYOUT_POPUPS2_EDGE_TYPE_ICON, kAutoTrapping}};

// Reads the field that f names; a value outside the enumeration reads as 0.
BYTE GetSwitch(const OEMDEV* o, SwitchField f) {
    switch (f) {
        case kSmoothing: return o->bSmoothing;
        case kThinning: return o->bThinning;
        case kEdgeType: return o->bEdgeType;
        case kAutoTrapping: return o->bAutoTrapping;
    }
    return 0;
}
void SetSwitch(OEMDEV* o, SwitchField f, BYTE v) {
    switch (f) {
        case kSmoothing: o->bSmoothing = v; break;
        case kThinning: o->bThinning = v; break;
        case kEdgeType: o->bEdgeType = v; break;
        case kAutoTrapping: o->bAutoTrapping = v; break;
    }
}

// Tells whether the model has this function. Without model data nothing is offered, so Open hides
// all four switches.
bool Offered(const Switch& s) {
    const ModelData* m = Model();
    if (!m) return false;
    switch (s.field) {
        case kSmoothing: return m->Smoothing != 0;
        case kThinning: return m->Thinning != 0;
        case kEdgeType: return m->EdgeType != 0;
        case kAutoTrapping: return m->AutoTrapping != 0;
    }
    return false;
}

const OptionItem* AreaList() {
    const ModelData* m = Model();
    return m ? m->pOutlineArea : nullptr;
}

// Shows the stored values. Hidden boxes are skipped. The old list selection is dropped before the
// row for nOutlineArea is looked up.
void ShowSettings(HWND dlg) {
    OEMDEV* o = Settings(dlg);
    for (const Switch& s : kSwitches)
        if (Offered(s)) Check(dlg, s.box, GetSwitch(o, s.field) != 0);
    SendDlgItemMessageW(dlg, kArea, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SelectRowByValue(dlg, kArea, o->nOutlineArea);
}

void Open(HWND dlg) {
    ApplyTexts(dlg, "Dlg_Outline");
    g_tip = StartTips(dlg);
    Constrain(dlg, g_tip, 0);
    // Taken after Constrain, so the copy holds the settings as that call leaves them.
    SaveCopy(dlg);
    for (const Switch& s : kSwitches)
        if (!Offered(s)) {
            ShowDlgItem(dlg, s.box, FALSE);
            ShowDlgItem(dlg, s.icon, FALSE);
        }
    // The list must be filled before ShowSettings, which selects a row by its value.
    if (const OptionItem* list = AreaList()) FillRowCombo(dlg, kArea, list, nullptr, nullptr, 16);
    ShowSettings(dlg);
    UpdateOutlineAreaControl(dlg, PageOf(dlg));
}

// Stores the clicked box as 1 or 0 and shows it again from the stored field. The callback may hold
// s by reference because the entries of kSwitches live as long as the program.
void OnSwitch(HWND dlg, const Switch& s) {
    OEMDEV* o = Settings(dlg);
    // The last arm takes whatever is not named above it, so a new field without an arm of its own
    // would be written to bAutoTrapping.
    const Member field = s.field == kSmoothing  ? OEM_MEMBER(o, bSmoothing)
                         : s.field == kThinning ? OEM_MEMBER(o, bThinning)
                         : s.field == kEdgeType ? OEM_MEMBER(o, bEdgeType)
                                                : OEM_MEMBER(o, bAutoTrapping);
    ChangeValue(PopupRoad(dlg, PageOf(dlg), g_tip, static_cast<WORD>(s.box)), field, Checked(dlg, s.box) ? 1 : 0,
                [&s, field](HWND d, SheetPage*) { Check(d, s.box, ReadMember(field) != 0); });
}

void OnArea(HWND dlg) {
    OEMDEV* o = Settings(dlg);
    const OptionItem* row = SelectedRow(dlg, kArea);
    if (!row) return;
    // The low byte of the row value is what gets stored: 0x0102 would become 2. OnOK uses the same
    // mask, so both ways give the same number.
    ChangeValue(PopupRoad(dlg, PageOf(dlg), g_tip, kArea), OEM_MEMBER(o, nOutlineArea), row->nValue & 0xFF,
                [o](HWND d, SheetPage*) {
                    SendDlgItemMessageW(d, kArea, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
                    SelectRowByValue(d, kArea, o->nOutlineArea);
                });
}

// Reads the controls into the settings and closes. A switch that is not offered keeps its stored
// value, because its hidden box says nothing about it.
void OnOK(HWND dlg) {
    OEMDEV* o = Settings(dlg);
    for (const Switch& s : kSwitches)
        if (Offered(s)) SetSwitch(o, s.field, Checked(dlg, s.box) ? 1 : 0);
    const OptionItem* row = SelectedRow(dlg, kArea);
    // Without a selected area the popup stays open with the focus on the list. The switches have
    // been written by then.
    if (!row) {
        FocusDlgItem(dlg, kArea);
        return;
    }
    o->nOutlineArea = static_cast<SHORT>(row->nValue & 0xFF);
    EndDialog(dlg, IDOK);
}

// Copies all four switches, the hidden ones included, and the area. The dialog procedure updates
// the area list afterwards.
void OnDefault(HWND dlg) {
    OEMDEV* o = Settings(dlg);
    if (const OEMDEV* d = GetDefaultSettings(Model(), PageOf(dlg))) {
        for (const Switch& s : kSwitches) SetSwitch(o, s.field, GetSwitch(d, s.field));
        o->nOutlineArea = d->nOutlineArea;
    }
    ShowSettings(dlg);
    Constrain(dlg, g_tip, 0);
}

}  // namespace

// The area list and its label can be used while at least one stored switch is exactly 1. It reads
// the settings and not the check boxes, so it has to run after a change has been stored, and
// hidden switches count too.
void UpdateOutlineAreaControl(HWND dlg, SheetPage* session) {
    const OEMDEV* o = GetDocSettings(session);
    if (!o) return;
    const bool any = o->bSmoothing == 1 || o->bThinning == 1 || o->bEdgeType == 1 || o->bAutoTrapping == 1;
    EnableId(dlg, kArea, any);
    EnableId(dlg, kAreaLabel, any);
}

namespace {
// No default button is given here, so the dialog procedure handles it in its own switch.
const ButtonRow kButtons = {OnOK, 6340, nullptr, 0, nullptr};
const PopupShell kShell = {kDialog, true, Open, TRUE, kHelp};
}  // namespace

// Messages the shell does not answer are handled here: owner drawing, commands and the clearing of
// g_tip.
INT_PTR CALLBACK OutLineDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR answer = 0;
    if (OfferShell(dlg, message, wp, lp, kShell, &answer)) return answer;
    switch (message) {
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return FALSE;
            // The area list draws its rows itself; other owner-drawn items are passed on as icons
            // by their control id.
            if (item->CtlID == kArea)
                DrawRowItem(item);
            else
                ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
            return TRUE;
        }
        case WM_COMMAND: {
            if (!Settings(dlg)) return FALSE;
            const int id = LOWORD(wp);
            if (OnButtonRow(dlg, id, kButtons)) return TRUE;
            switch (id) {
                case IDC_LAYOUT_POPUPS2_DEFAULT: OnDefault(dlg); break;
                case kArea:
                    // Sent when the user accepts a row, so merely moving through the open list
                    // changes nothing.
                    if (HIWORD(wp) != CBN_SELENDOK) return FALSE;
                    OnArea(dlg);
                    break;
                default: {
                    const Switch* hit = nullptr;
                    // The check boxes have no cases of their own; the id is looked up in
                    // kSwitches.
                    for (const Switch& s : kSwitches)
                        if (s.box == id) hit = &s;
                    if (!hit || HIWORD(wp) != BN_CLICKED) return FALSE;
                    OnSwitch(dlg, *hit);
                    break;
                }
            }
            UpdateOutlineAreaControl(dlg, PageOf(dlg));
            return TRUE;
        }
        case WM_DESTROY: g_tip = nullptr; return FALSE;
        default: return FALSE;
    }
}
