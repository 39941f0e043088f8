// The Finish page: staple with position and width, saddle stitch, punch, fold, center erase, trim,
// divided output with its sheet count, output tray and order, paper arrangement, tab-paper
// ejection, stacking, tandem printing, ring and perfect binding. Every control edits the sheet's
// OEMDEV in place; after every constraint pass the staple and punch positions that do not suit the
// binding position are marked.
#include "sheet_session.h"
#include "pages/document/finish_page.h"

#include <cstring>
#include <vector>

#include "constraints/constraint_engine.h"
#include "dproc_exports.h"
#include "base/devmode_merge.h"
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "base/settings_normalizers.h"
#include "settings/host_items.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/mytab_state.h"
#include "framework/popups.h"
#include "framework/preview/function_view.h"
#include "framework/preview/preview_pane.h"
#include "framework/preview/preview_pane_state.h"
#include "framework/preview/sheet_geometry.h"
#include "framework/work_area.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/doc_page_parts.h"
#include "constraints/finishing_positions.h"
#include "framework/option_rows.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "startup/standins.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/prsht.h"
#include "ids/page_frame_ids.h"
#include "ids/finish_ids.h"
#include "ids/mytab_ids.h"
#include "ids/perpage_popups_ids.h"
#include "ids/perfect_binding_ids.h"
#include "ids/layout_popups2_ids.h"
#include "ids/paper_dialogs_ids.h"

namespace {

// Drives one page of the document property sheet, where controls write into the OEMDEV that
// Settings returns. The page procedure passes messages to RunDocPage with kPage, which names the
// handlers here; Command then finds the control in kChecks or kComboMembers and sends its new
// value through a ChangeRoad, or handles buttons and the count itself. SetActive rebuilds lists
// and shows the settings, and KillActive reads the controls back before the page is left. The
// tooltip window and the count range are file-level state, so Init must load the range before the
// count controls are set up.
constexpr WORD kHook = 110;
constexpr WORD kTemplate = 202;

// Nothing here assigns this handle by name: its address goes into kPage. It may be null or refer
// to a destroyed window, which is why FinishPageToolTip tests it before handing it out.
HWND g_toolTip = nullptr;
bool g_validating = false;  // the leave-page check runs: range messages appear only then
// The sheet count and the model's "DivideFinish" range when it has one; message 50 names the range.
TypedCount g_count = {IDC_FINISH_DIVIDE_FINISH_EDIT, IDC_FINISH_DIVIDE_FINISH_SPIN, 1, 9999, 50};

void LoadDivideRange() {
    LONG low = 0, high = 0;
    // The range goes back to 1 to 9999 first, so limits from an earlier load cannot linger when
    // the lookup fails. A reported 2 to 500 replaces it, while a reversed 500 to 2 is ignored and
    // 1 to 9999 stays.
    g_count.low = 1, g_count.high = 9999;
    if (GetSettingRange("DivideFinish", &low, &high) && low <= high) g_count.low = low, g_count.high = high;
}

// Pairs of control id and help number, ended by a pair of zeros. A label and the list or edit box
// beside it carry the same number, so both lead to the same help; DWORD(-1) marks controls that
// have none.
const HelpPair kHelp[] = {{IDC_PAGE_FRAME_PREVIEW_FRAME, DWORD(-1)},
                          {IDC_PAGE_FRAME_PREVIEW, DWORD(-1)},
                          {IDC_PAGE_FRAME_FUNCTION_VIEW, DWORD(-1)},
                          {IDC_PERPAGE_POPUPS_SEPARATOR, DWORD(-1)},
                          {IDC_MYTAB_GUIDE_DIVIDER, DWORD(-1)},
                          {IDC_MYTAB_PREVIEW_DIVIDER, DWORD(-1)},
                          {IDC_PAGE_FRAME_HINT_LAMP, DWORD(-1)},
                          {IDC_PAGE_FRAME_HINT_TEXT, DWORD(-1)},
                          {IDC_PAGE_FRAME_EASY_SET, 9570},
                          {IDC_PAGE_FRAME_EASY_SET_LIST, 9570},
                          {IDC_PAGE_FRAME_SAVE_EASY_SET, 9580},
                          {IDC_PAGE_FRAME_EDIT_EASY_SET, 9590},
                          {IDC_FINISH_STAPLE, 12190},
                          {IDC_FINISH_STAPLE_LIST, 12190},
                          {IDC_FINISH_STAPLE_WIDTH, 12191},
                          {IDC_FINISH_STAPLE_WIDTH_LIST, 12191},
                          {IDC_FINISH_HOLE_PUNCH, 12200},
                          {IDC_FINISH_HOLE_PUNCH_LIST, 12200},
                          {IDC_FINISH_CENTER_STAPLE, 12210},
                          {IDC_FINISH_CENTER_ERASE, 12215},
                          {IDC_FINISH_FOLDING, 12220},
                          {IDC_FINISH_FOLDING_LIST, 12220},
                          {IDC_FINISH_TRIM, 12240},
                          {IDC_FINISH_DIVIDE_OUTPUT, 12250},
                          {IDC_FINISH_DIVIDE_FINISH, 12260},
                          {IDC_FINISH_DIVIDE_FINISH_EDIT, 12260},
                          {IDC_FINISH_DIVIDE_FINISH_SPIN, 12260},
                          {IDC_FINISH_DIVIDE_FINISH_RANGE, 12270},
                          {IDC_FINISH_OUTPUT_TRAY, 12280},
                          {IDC_FINISH_OUTPUT_TRAY_LIST, 12280},
                          {IDC_FINISH_OUTPUT_ORDER, 12290},
                          {IDC_FINISH_OUTPUT_ORDER_LIST, 12290},
                          {IDC_FINISH_PILE_MODE, 12300},
                          {IDC_FINISH_TANDEM, 12310},
                          {IDC_FINISH_RING_BINDING, 12500},
                          {IDC_FINISH_SET_RING_BINDING, 12510},
                          {IDC_FINISH_PERFECT_BINDING, 12330},
                          {IDC_FINISH_SET_PERFECT_BINDING, 12340},
                          {IDC_PAGE_FRAME_PRINTER_INFO_BT, 9520},
                          {IDC_FINISH_ENTRY_NAME_SELECT, 9810},
                          {IDC_PAGE_FRAME_VIEW_PRINTER, 11000},
                          {IDC_FINISH_PAPER_ARRANGEMENT, 12320},
                          {IDC_FINISH_PAPER_ARRANGEMENT_LIST, 12320},
                          {IDC_PAGE_FRAME_DEFAULT, 9510},
                          {IDC_FINISH_DEFAULT_MEDIA_TYPE, 9800},
                          {IDC_FINISH_TAB_PAPER_EJECTION, 12450},
                          {0, 0}};

// Handed to DisableWithoutPermission by Init and again at the end of DocFinishingControlState. The
// closing 0 ends the list, so new ids go before it.
const int kSettingsControls[] = {IDC_PAGE_FRAME_PREVIEW,
                                 IDC_PAGE_FRAME_FUNCTION_VIEW,
                                 IDC_PAGE_FRAME_VIEW_PRINTER,
                                 IDC_PAGE_FRAME_EASY_SET,
                                 IDC_PAGE_FRAME_EASY_SET_LIST,
                                 IDC_PAGE_FRAME_SAVE_EASY_SET,
                                 IDC_PAGE_FRAME_EDIT_EASY_SET,
                                 IDC_FINISH_STAPLE,
                                 IDC_FINISH_STAPLE_LIST,
                                 IDC_FINISH_STAPLE_WIDTH,
                                 IDC_FINISH_STAPLE_WIDTH_LIST,
                                 IDC_FINISH_HOLE_PUNCH,
                                 IDC_FINISH_HOLE_PUNCH_LIST,
                                 IDC_FINISH_CENTER_STAPLE,
                                 IDC_FINISH_CENTER_ERASE,
                                 IDC_FINISH_FOLDING,
                                 IDC_FINISH_FOLDING_LIST,
                                 IDC_FINISH_TRIM,
                                 IDC_FINISH_DIVIDE_OUTPUT,
                                 IDC_FINISH_DIVIDE_FINISH,
                                 IDC_FINISH_DIVIDE_FINISH_EDIT,
                                 IDC_FINISH_DIVIDE_FINISH_RANGE,
                                 IDC_FINISH_OUTPUT_TRAY,
                                 IDC_FINISH_OUTPUT_TRAY_LIST,
                                 IDC_FINISH_OUTPUT_ORDER,
                                 IDC_FINISH_OUTPUT_ORDER_LIST,
                                 IDC_FINISH_PILE_MODE,
                                 IDC_FINISH_TANDEM,
                                 IDC_FINISH_RING_BINDING,
                                 IDC_FINISH_PERFECT_BINDING,
                                 IDC_FINISH_PAPER_ARRANGEMENT,
                                 IDC_FINISH_PAPER_ARRANGEMENT_LIST,
                                 IDC_FINISH_TAB_PAPER_EJECTION,
                                 IDC_PAGE_FRAME_DEFAULT,
                                 0};
// Every control the model may leave out, with its stop icon.
const int kModelControls[] = {IDC_FINISH_STAPLE,
                              IDC_FINISH_STAPLE_ICON,
                              IDC_FINISH_STAPLE_LIST,
                              IDC_FINISH_STAPLE_WIDTH,
                              IDC_FINISH_STAPLE_WIDTH_LIST,
                              IDC_FINISH_STAPLE_WIDTH_ICON,
                              IDC_FINISH_CENTER_STAPLE,
                              IDC_FINISH_CENTER_STAPLE_ICON,
                              IDC_FINISH_HOLE_PUNCH,
                              IDC_FINISH_HOLE_PUNCH_ICON,
                              IDC_FINISH_HOLE_PUNCH_LIST,
                              IDC_FINISH_FOLDING,
                              IDC_FINISH_FOLDING_ICON,
                              IDC_FINISH_FOLDING_LIST,
                              IDC_FINISH_CENTER_ERASE,
                              IDC_FINISH_CENTER_ERASE_ICON,
                              IDC_FINISH_TRIM,
                              IDC_FINISH_TRIM_ICON,
                              IDC_FINISH_DIVIDE_OUTPUT,
                              IDC_FINISH_DIVIDE_OUTPUT_ICON,
                              IDC_FINISH_DIVIDE_FINISH,
                              IDC_FINISH_DIVIDE_FINISH_EDIT,
                              IDC_FINISH_DIVIDE_FINISH_SPIN,
                              IDC_FINISH_DIVIDE_FINISH_RANGE,
                              IDC_FINISH_OUTPUT_TRAY,
                              IDC_FINISH_OUTPUT_TRAY_LIST,
                              IDC_FINISH_OUTPUT_TRAY_ICON,
                              IDC_FINISH_OUTPUT_ORDER,
                              IDC_FINISH_OUTPUT_ORDER_LIST,
                              IDC_FINISH_OUTPUT_ORDER_ICON,
                              IDC_FINISH_PAPER_ARRANGEMENT,
                              IDC_FINISH_PAPER_ARRANGEMENT_LIST,
                              IDC_FINISH_PAPER_ARRANGEMENT_ICON,
                              IDC_FINISH_TAB_PAPER_EJECTION,
                              IDC_FINISH_TAB_PAPER_EJECTION_ICON,
                              IDC_FINISH_PILE_MODE,
                              IDC_FINISH_PILE_MODE_ICON,
                              IDC_FINISH_TANDEM,
                              IDC_FINISH_TANDEM_ICON,
                              IDC_FINISH_RING_BINDING,
                              IDC_FINISH_RING_BINDING_ICON,
                              IDC_FINISH_SET_RING_BINDING,
                              IDC_FINISH_PERFECT_BINDING,
                              IDC_FINISH_PERFECT_BINDING_ICON,
                              IDC_FINISH_SET_PERFECT_BINDING,
                              0};
const int kFitButtons[] = {IDC_FINISH_TAB_PAPER_EJECTION, 0};

const ModelData* Model() { return ProcModel(); }
OEMDEV* Settings(SheetPage* param) { return GetDocSettings(param); }

// A page without a My Tab state counts as not resyncing. FillCombos then fills the fold list as
// usual, and SetActive goes on to set the tips.
bool MyTabResync(SheetPage* param) {
    const MyTabState* s = FindMyTabState(param);
    return s && (s->dwFlags & MYTAB_FLAG_RESYNC);
}

// Gives MarkFinishingPositions the shape that ChangeRoad::afterPass takes. Code that calls
// PageConstraints directly calls this afterwards, because the marks must reflect the settings as
// the pass left them.
void Mark(HWND page, SheetPage* param) { MarkFinishingPositions(page, param); }

// ---- Lists ------------------------------------------------------------------------------------------

struct ComboList {
    int id;
    // Picks the model's row table for this list. It is a function and not a pointer because the
    // model is known only at run time; the lambdas capture nothing, so they convert to plain
    // function pointers.
    const OptionItem* (*rows)(const ModelData&);
    // Row height handed to FillRowCombo. ItemHeight answers with the same figures, 32 for the fold
    // list with its pictures and 16 for the others, so a change here needs the same change there.
    UINT height;
};
// The model's tables are reinterpreted as OptionItem rows, so each table behind these pointers
// must have OptionItem's layout. The drawing code and SelectedRow read the rows in that form.
const ComboList kCombos[] = {
    {IDC_FINISH_STAPLE_LIST, [](const ModelData& m) { return reinterpret_cast<const OptionItem*>(m.pStaple); }, 16},
    {IDC_FINISH_HOLE_PUNCH_LIST, [](const ModelData& m) { return reinterpret_cast<const OptionItem*>(m.pHolePunch); },
     16},
    {IDC_FINISH_FOLDING_LIST, [](const ModelData& m) { return reinterpret_cast<const OptionItem*>(m.pFolding); }, 32},
    {IDC_FINISH_OUTPUT_TRAY_LIST, [](const ModelData& m) { return reinterpret_cast<const OptionItem*>(m.pOutputTray); },
     16},
    {IDC_FINISH_OUTPUT_ORDER_LIST,
     [](const ModelData& m) { return reinterpret_cast<const OptionItem*>(m.pOutputOrder); }, 16},
    {IDC_FINISH_PAPER_ARRANGEMENT_LIST,
     [](const ModelData& m) { return reinterpret_cast<const OptionItem*>(m.pPaperArrangement); }, 16},
    {IDC_FINISH_STAPLE_WIDTH_LIST,
     [](const ModelData& m) { return reinterpret_cast<const OptionItem*>(m.pStapleWidth); }, 16},
};

// Fills the lists from the model's tables and selects nothing; SetActive calls ShowSettings
// afterwards to pick the rows. Without a model the lists are left as they are.
void FillCombos(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    if (!m) return;
    for (const ComboList& c : kCombos) {
        // During a My Tab resync the fold list keeps the rows it already has.
        if (c.id == IDC_FINISH_FOLDING_LIST && MyTabResync(param)) continue;
        // The paper arrangement and staple width lists are filled only when the model has the
        // feature. ShowSettings tests the same two flags before selecting a row in them, so the
        // conditions must stay in step.
        if (c.id == IDC_FINISH_PAPER_ARRANGEMENT_LIST && !m->PaperArrangement) continue;
        if (c.id == IDC_FINISH_STAPLE_WIDTH_LIST && !m->StapleWidth) continue;
        FillRowCombo(page, c.id, c.rows(*m), nullptr, nullptr, c.height);
    }
}

// ---- Showing the settings ---------------------------------------------------------------------------

void ShowCount(HWND page, SheetPage* param) {
    // The settings are used without a null test, so callers must have them. Command makes sure of
    // that by returning early when there are none.
    const OEMDEV* o = Settings(param);
    // Setting the text makes the edit box send EN_CHANGE, which comes back through Command to
    // CountTyped. The number is therefore stored in the settings before it is shown, as ResetCount
    // does. TRUE shows it as a signed value.
    if (HasControl(page, IDC_FINISH_DIVIDE_FINISH_EDIT))
        SetDlgItemInt(page, IDC_FINISH_DIVIDE_FINISH_EDIT, static_cast<UINT>(o->nPageLoopNum), TRUE);
    if (HasControl(page, IDC_FINISH_DIVIDE_FINISH_SPIN))
        SendDlgItemMessageW(page, IDC_FINISH_DIVIDE_FINISH_SPIN, UDM_SETPOS32, 0, o->nPageLoopNum);
}

// Copies the settings into the controls, the opposite direction to KillActive. It is also handed
// to ChangeValue as the callback that brings the controls back in line with the settings. The
// lists must have been filled before, since a row is found by its value.
void ShowSettings(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    const OEMDEV* o = Settings(param);
    SetCheck(page, IDC_FINISH_STAPLE, o->bStaple);
    SelectRowByValue(page, IDC_FINISH_STAPLE_LIST, o->nStapleMode);
    SetCheck(page, IDC_FINISH_HOLE_PUNCH, o->bPunch);
    SelectRowByValue(page, IDC_FINISH_HOLE_PUNCH_LIST, o->nPunchNum);
    SetCheck(page, IDC_FINISH_CENTER_STAPLE, o->bCenterStapleFold);
    SetCheck(page, IDC_FINISH_CENTER_ERASE, o->bCenterErase);
    SetCheck(page, IDC_FINISH_FOLDING, o->bFolding);
    SelectRowByValue(page, IDC_FINISH_FOLDING_LIST, o->nFoldingMode);
    SetCheck(page, IDC_FINISH_TRIM, o->bTrim);
    SetCheck(page, IDC_FINISH_DIVIDE_OUTPUT, o->bPageLoop);
    ShowCount(page, param);
    SelectRowByValue(page, IDC_FINISH_OUTPUT_TRAY_LIST, o->nOutBin);
    SelectRowByValue(page, IDC_FINISH_OUTPUT_ORDER_LIST, o->nOutputMode);
    SetCheck(page, IDC_FINISH_PILE_MODE, o->bPileMode);
    SetCheck(page, IDC_FINISH_TANDEM, o->bTandem);
    SetCheck(page, IDC_FINISH_RING_BINDING, o->bRingBinding != 0);
    SetCheck(page, IDC_FINISH_PERFECT_BINDING, o->bPerfectBinding != 0);
    if (m && m->PaperArrangement) SelectRowByValue(page, IDC_FINISH_PAPER_ARRANGEMENT_LIST, o->bPaperArrangement);
    if (m && m->StapleWidth) SelectRowByValue(page, IDC_FINISH_STAPLE_WIDTH_LIST, o->nStapleWidth);
    SetCheck(page, IDC_FINISH_TAB_PAPER_EJECTION, o->nTabPaperEjection);
}

void RearmTips(HWND page, SheetPage* param) {
    // When BeginComboListTips declines, no list is registered. The three lists below are the ones
    // whose CBN_CLOSEUP destroys the tip in Command, so a list added here needs adding there too.
    if (!BeginComboListTips(param, page, 3)) return;
    for (int id : {IDC_FINISH_FOLDING_LIST, IDC_FINISH_OUTPUT_TRAY_LIST, IDC_FINISH_OUTPUT_ORDER_LIST})
        AddComboListTip(param, page, id);
}

// ---- Readers ----------------------------------------------------------------------------------------

// The members edited through check boxes, by control.
struct CheckMember {
    int id;
    // Byte offset of the member inside OEMDEV. Storing an offset and not a pointer lets one
    // constant table serve whichever settings block the page is showing.
    size_t offset;
    PrinterViewHeldSlot printerHeld;
    PaperViewHeldSlot paperHeld;
    // Says whether a preview slot goes along with the change. When it is true, paper picks which
    // of the two slot fields counts: paperHeld if true, printerHeld if false. The field not picked
    // is filled with the PRINTER_VIEW_HELD_SLOTS or PAPER_VIEW_HELD_SLOTS enumerator.
    bool held;
    bool paper;
};
// Expands to the first two initializers of a row, the control id and the member's offset, so a row
// cannot pair a field name with a hand-written offset.
#define CHECK_MEMBER(id, field) id, offsetof(OEMDEV, field)
const CheckMember kChecks[] = {
    {CHECK_MEMBER(IDC_FINISH_STAPLE, bStaple), PRINTER_VIEW_HELD_SLOTS, HELD_STAPLE_ON, true, true},
    {CHECK_MEMBER(IDC_FINISH_HOLE_PUNCH, bPunch), PRINTER_VIEW_HELD_SLOTS, HELD_PUNCH_ON, true, true},
    {CHECK_MEMBER(IDC_FINISH_CENTER_STAPLE, bCenterStapleFold), HELD_CENTER_STAPLE_FOLD, PAPER_VIEW_HELD_SLOTS, true,
     false},
    {CHECK_MEMBER(IDC_FINISH_CENTER_ERASE, bCenterErase), PRINTER_VIEW_HELD_SLOTS, PAPER_VIEW_HELD_SLOTS, false, false},
    {CHECK_MEMBER(IDC_FINISH_FOLDING, bFolding), HELD_FOLDING_ON, PAPER_VIEW_HELD_SLOTS, true, false},
    {CHECK_MEMBER(IDC_FINISH_TRIM, bTrim), PRINTER_VIEW_HELD_SLOTS, PAPER_VIEW_HELD_SLOTS, false, false},
    {CHECK_MEMBER(IDC_FINISH_DIVIDE_OUTPUT, bPageLoop), PRINTER_VIEW_HELD_SLOTS, PAPER_VIEW_HELD_SLOTS, false, false},
    {CHECK_MEMBER(IDC_FINISH_PILE_MODE, bPileMode), PRINTER_VIEW_HELD_SLOTS, PAPER_VIEW_HELD_SLOTS, false, false},
    {CHECK_MEMBER(IDC_FINISH_TANDEM, bTandem), PRINTER_VIEW_HELD_SLOTS, PAPER_VIEW_HELD_SLOTS, false, false},
    {CHECK_MEMBER(IDC_FINISH_TAB_PAPER_EJECTION, nTabPaperEjection), PRINTER_VIEW_HELD_SLOTS, PAPER_VIEW_HELD_SLOTS,
     false, false},
    {CHECK_MEMBER(IDC_FINISH_RING_BINDING, bRingBinding), HELD_RING_BINDING, PAPER_VIEW_HELD_SLOTS, true, false},
    {CHECK_MEMBER(IDC_FINISH_PERFECT_BINDING, bPerfectBinding), HELD_PERFECT_BINDING, PAPER_VIEW_HELD_SLOTS, true,
     false},
};

struct ComboMember {
    int id;
    size_t offset;
    // Width of the member in bytes. The list values go to members of differing types, and reading
    // or writing with the wrong width would touch the neighbouring member or miss part of this
    // one.
    size_t size;
    PrinterViewHeldSlot printerHeld;
    PaperViewHeldSlot paperHeld;
    bool held;
    bool paper;
};
// The null pointer is never followed: sizeof only looks at the type of the field, so offset and
// width both come from the same field name.
#define COMBO_MEMBER(id, field) id, offsetof(OEMDEV, field), sizeof(static_cast<OEMDEV*>(nullptr)->field)
const ComboMember kComboMembers[] = {
    {COMBO_MEMBER(IDC_FINISH_STAPLE_LIST, nStapleMode), PRINTER_VIEW_HELD_SLOTS, HELD_STAPLE_MODE, true, true},
    {COMBO_MEMBER(IDC_FINISH_HOLE_PUNCH_LIST, nPunchNum), PRINTER_VIEW_HELD_SLOTS, HELD_PUNCH_NUM, true, true},
    {COMBO_MEMBER(IDC_FINISH_FOLDING_LIST, nFoldingMode), HELD_FOLDING_MODE, PAPER_VIEW_HELD_SLOTS, true, false},
    {COMBO_MEMBER(IDC_FINISH_OUTPUT_TRAY_LIST, nOutBin), HELD_OUT_BIN, PAPER_VIEW_HELD_SLOTS, true, false},
    {COMBO_MEMBER(IDC_FINISH_OUTPUT_ORDER_LIST, nOutputMode), PRINTER_VIEW_HELD_SLOTS, PAPER_VIEW_HELD_SLOTS, false,
     false},
    {COMBO_MEMBER(IDC_FINISH_PAPER_ARRANGEMENT_LIST, bPaperArrangement), PRINTER_VIEW_HELD_SLOTS, PAPER_VIEW_HELD_SLOTS,
     false, false},
    {COMBO_MEMBER(IDC_FINISH_STAPLE_WIDTH_LIST, nStapleWidth), PRINTER_VIEW_HELD_SLOTS, PAPER_VIEW_HELD_SLOTS, false,
     false},
};

BYTE* At(OEMDEV* o, size_t offset) { return reinterpret_cast<BYTE*>(o) + offset; }

// A combo reader: false when the combo exists without a selection.
bool ReadCombo(HWND page, SheetPage* param, const ComboMember& c) {
    // A control the page does not have cannot be wrong, so its member keeps its value and the
    // check passes. A list without a selected row fails before anything is written, which
    // KillActive takes as a reason to stay on the page.
    if (!HasControl(page, c.id)) return true;
    const OptionItem* row = SelectedRow(page, c.id);
    if (!row) return false;
    WriteMember({At(Settings(param), c.offset), c.size}, row->nValue);
    return true;
}

// The count reset to the default settings' value, then a refresh pass.
void ResetCount(HWND page, SheetPage* param) {
    // Without default settings the count keeps its value and is merely shown again. The constraint
    // pass, marks, hint and changed flag follow in either case, in that order, so that the hint
    // describes the settings after the pass.
    OEMDEV* o = Settings(param);
    const OEMDEV* d = GetDefaultSettings(Model(), param);
    if (d) o->nPageLoopNum = d->nPageLoopNum;
    ShowCount(page, param);
    PageConstraints(page, g_toolTip, 0);
    Mark(page, param);
    ShowHintText(page, param, kHook, TRUE);
    MarkChanged(page, param, true);
}

// Prefers the number in the edit box to the stored one, because the text may hold an entry that
// has not been accepted into the settings. With limits 1 to 9999, a typed 0 is reported as out of
// range even if the settings still hold 5. Only a page without the edit box falls back on the
// stored count.
bool CountOutOfRange(HWND page, SheetPage* param) {
    const LONG n =
        HasControl(page, IDC_FINISH_DIVIDE_FINISH_EDIT) ? TypedNumber(page, g_count) : Settings(param)->nPageLoopNum;
    return !CountInRange(g_count, n);
}

// Control states come before the preview is redrawn. Road passes this function on as the refresh
// step, and the popup handlers and Default call it as their last step.
void Refresh(HWND page, SheetPage* param) {
    DocFinishingControlState(page, param);
    RefreshPreviewPane(page);
}

// ---- Change handlers --------------------------------------------------------------------------------

ChangeRoad Road(HWND page, SheetPage* param, WORD control) {
    // Bundles what the shared change functions need about this page, with the page's own marking
    // and refreshing steps attached as callbacks. A fresh one is built for each change, because it
    // carries the id of the control that caused it.
    ChangeRoad road{page, param, g_toolTip, control, kHook};
    road.afterPass = Mark;
    road.refresh = Refresh;
    return road;
}

// A check box's or list's member on the road, with its preview slot where it has one.
template <typename Row>
ChangeOutcome Change(HWND page, SheetPage* param, const Row& c, size_t size, LONG value) {
    const Member member{At(Settings(param), c.offset), size};
    // The old value is read before ChangeValue can overwrite the member, since the preview slot
    // has to hold the value from before the change.
    const LONG old = ReadMember(member);
    const HeldValue held = c.paper ? HeldPaper(c.paperHeld, old) : HeldPrinter(c.printerHeld, old);
    const ChangeRoad road = Road(page, param, static_cast<WORD>(c.id));
    // Rows without a slot take the call with no held value, and what was built for them above is
    // dropped. ChangeValue does the writing in both cases, so callers must not store the new value
    // themselves first.
    if (!c.held) return ChangeValue(road, member, value, ShowSettings);
    return ChangeValue(road, member, value, ShowSettings, {held});
}

INT_PTR OnCheck(HWND page, SheetPage* param, const CheckMember& c) {
    OEMDEV* o = Settings(param);
    const LONG value = IsChecked(page, c.id) ? 1 : 0;
    // Switching divided output off with an unusable number in the count box would leave that
    // number behind in a disabled control. The flag is cleared first, so that the constraint pass
    // inside ResetCount already sees division as off. The normal change below still runs
    // afterwards.
    if (c.id == IDC_FINISH_DIVIDE_OUTPUT && value == 0 && CountOutOfRange(page, param)) {
        o->bPageLoop = 0;
        ResetCount(page, param);
    }
    // Check box members are read and written as one byte, whatever the table row. A member added
    // to kChecks must suit that width, because unlike the lists there is no size in the row.
    const ChangeOutcome out = Change(page, param, c, 1, value);
    // Looks at the settings after the change, not at the check box, because a constraint may have
    // altered them. The count is reset only if the change was accepted and both stapling and
    // divided output are now off. Refresh is called again here because ResetCount does not update
    // the control states or the preview.
    if (c.id == IDC_FINISH_STAPLE && !out.refused && !o->bStaple && !o->bPageLoop && CountOutOfRange(page, param)) {
        ResetCount(page, param);
        Refresh(page, param);
    }
    return 1;
}

INT_PTR OnCombo(HWND page, SheetPage* param, const ComboMember& c) {
    const OptionItem* row = SelectedRow(page, c.id);
    // A notification without a selected row is treated as handled and changes nothing.
    if (!row) return 1;
    Change(page, param, c, c.size, row->nValue);
    return 1;
}

// Declared early because the popup handlers below rerun the whole activation to bring the page up
// to date after a dialog has edited the settings.
INT_PTR SetActive(HWND page, SheetPage* param);

// The sheet page travels as the dialog's init parameter, and the result is the dialog's end code.
// The callers compare it with the standard codes 1 for OK and 2 for Cancel.
LONG Popup(HWND page, SheetPage* param, WORD id, DLGPROC proc) {
    return MyDialogBox(ProcDialogResourceModule(), page, id, proc, reinterpret_cast<LPARAM>(param));
}

INT_PTR OnBindingPopup(HWND page, SheetPage* param, WORD id, DLGPROC proc) {
    // After OK the popup's edits may affect any control, so the page is marked changed and fully
    // reactivated, which includes constraints and marks. After any other result one constraint
    // pass and the marks are enough. The control states and preview are refreshed on both paths.
    if (Popup(page, param, id, proc) == 1) {
        MarkChanged(page, param, true);
        SetActive(page, param);
    } else {
        PageConstraints(page, g_toolTip, 0);
        Mark(page, param);
    }
    Refresh(page, param);
    return 1;
}

INT_PTR OnDefaultPaper(HWND page, SheetPage* param) {
    // Control states are updated here only when a paper type was taken, but the page is
    // reactivated whichever way the popup ended.
    if (TakeDefaultPaperType(page, param)) DocFinishingControlState(page, param);
    SetActive(page, param);
    return 1;
}

INT_PTR OnEntryNameSelect(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    // The model chooses which procedure runs on the same dialog template. With type 1 a Cancel
    // skips all updating, and any other result also refills the paper name list. With another
    // type, or without a model, the page is reactivated after Cancel as well.
    if (m && m->EntryPaperType == 1) {
        if (Popup(page, param, IDD_REGISTERED_PAPERS, EntryNameSelectDlgProc) != 2) {
            SetActive(page, param);
            InitEntryPaperNameCombo(page, param, IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_LIST);
        }
    } else {
        Popup(page, param, IDD_REGISTERED_PAPERS, PaperProfileSelectDlgProc);
        SetActive(page, param);
    }
    return 1;
}

// Restores default values for the members whose controls are on this page, leaving the rest of
// OEMDEV alone. A plain copy of the whole structure would also reset what other pages edit.
INT_PTR Default(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    const OEMDEV* d = GetDefaultSettings(m, param);
    if (!o || !d) return 1;
    // Moving the focus comes first: if the count box still has it, the box sends EN_KILLFOCUS and
    // CountLeft runs before the members are compared with the defaults.
    FocusDlgItem(page, IDC_PAGE_FRAME_DEFAULT);
    bool changed = false;
    const auto* def = reinterpret_cast<const BYTE*>(d);
    // Returns true only when bytes were really copied, so a caller can tell whether follow-up work
    // is needed. A missing control or an already equal member returns false and leaves the changed
    // flag untouched. For example, a count of 5 with a default of 1 is copied and sets the flag; a
    // count of 1 is not.
    auto take = [&](int control, size_t offset, size_t size) {
        if (!HasControl(page, control) || std::memcmp(At(o, offset), def + offset, size) == 0) return false;
        std::memcpy(At(o, offset), def + offset, size);
        changed = true;
        return true;
    };
#define TAKE(control, field) take(control, offsetof(OEMDEV, field), sizeof(o->field))
    TAKE(IDC_FINISH_STAPLE, bStaple);
    // A newly taken staple mode needs its position normalised before it is shown. If nothing was
    // taken but the list shows another row than the settings hold, that also counts as a change:
    // with mode 1 in both settings and defaults and row 2 selected, ShowSettings below moves the
    // row and the constraints run again. The punch list follows the same pattern.
    if (TAKE(IDC_FINISH_STAPLE_LIST, nStapleMode))
        NormalizeStaplePosition(m, o);
    else if (HasControl(page, IDC_FINISH_STAPLE_LIST) && SelectedRow(page, IDC_FINISH_STAPLE_LIST) &&
             SelectedRow(page, IDC_FINISH_STAPLE_LIST)->nValue != o->nStapleMode)
        changed = true;
    TAKE(IDC_FINISH_HOLE_PUNCH, bPunch);
    if (TAKE(IDC_FINISH_HOLE_PUNCH_LIST, nPunchNum))
        NormalizePunchPosition(m, o);
    else if (HasControl(page, IDC_FINISH_HOLE_PUNCH_LIST) && SelectedRow(page, IDC_FINISH_HOLE_PUNCH_LIST) &&
             SelectedRow(page, IDC_FINISH_HOLE_PUNCH_LIST)->nValue != o->nPunchNum)
        changed = true;
    TAKE(IDC_FINISH_CENTER_STAPLE, bCenterStapleFold);
    TAKE(IDC_FINISH_CENTER_ERASE, bCenterErase);
    TAKE(IDC_FINISH_FOLDING, bFolding);
    TAKE(IDC_FINISH_FOLDING_LIST, nFoldingMode);
    TAKE(IDC_FINISH_TRIM, bTrim);
    TAKE(IDC_FINISH_DIVIDE_OUTPUT, bPageLoop);
    // The count is tied to the spin control, not to the edit box, so it is the presence of the
    // spin that decides whether it is restored.
    TAKE(IDC_FINISH_DIVIDE_FINISH_SPIN, nPageLoopNum);
    TAKE(IDC_FINISH_OUTPUT_TRAY_LIST, nOutBin);
    TAKE(IDC_FINISH_OUTPUT_ORDER_LIST, nOutputMode);
    TAKE(IDC_FINISH_PILE_MODE, bPileMode);
    TAKE(IDC_FINISH_TANDEM, bTandem);
    TAKE(IDC_FINISH_RING_BINDING, bRingBinding);
    TAKE(IDC_FINISH_STAPLE_WIDTH_LIST, nStapleWidth);
    TAKE(IDC_FINISH_PERFECT_BINDING, bPerfectBinding);
    TAKE(IDC_FINISH_PAPER_ARRANGEMENT_LIST, bPaperArrangement);
    TAKE(IDC_FINISH_TAB_PAPER_EJECTION, nTabPaperEjection);
#undef TAKE
    // The controls are set even when no member differed, since a list can be out of step with the
    // settings. This has to come after the comparisons with the selected rows above, which it
    // would otherwise make meaningless.
    ShowSettings(page, param);
    if (changed) {
        PageConstraints(page, g_toolTip, 0);
        Mark(page, param);
        ShowHintText(page, param, kHook, TRUE);
        MarkChanged(page, param, true);
        // A page shown in My Tab also records the change in that tab's own state, in addition to
        // the sheet's changed mark.
        if (MyTabState* s = FindMyTabState(param)) s->dwChangeBits |= MYTAB_CHANGED;
    }
    Refresh(page, param);
    return 1;
}

// Sorts by notification code before control id, because the tables hold ids of different control
// kinds. A result of 1 means handled and 0 means not handled here; without settings nothing is
// handled, which spares the handlers below a null test.
INT_PTR Command(HWND page, SheetPage* param, WPARAM wp) {
    const WORD code = HIWORD(wp), id = LOWORD(wp);
    if (!Settings(param)) return 0;
    // Lists react to CBN_SELENDOK, so a choice that the user abandons does not reach the settings.
    if (code == CBN_SELENDOK) {
        for (const ComboMember& c : kComboMembers)
            if (c.id == id) return OnCombo(page, param, c);
        return 0;
    }
    if (code == CBN_CLOSEUP &&
        (id == IDC_FINISH_FOLDING_LIST || id == IDC_FINISH_OUTPUT_ORDER_LIST || id == IDC_FINISH_OUTPUT_TRAY_LIST)) {
        DestroyComboTip(param);
        return 1;
    }
    // The edit box comes before the BN_CLICKED filter, as its codes would be rejected there. Each
    // keystroke goes to CountTyped together with the member to store into, and losing the focus
    // goes to CountLeft, which gets the range but no member.
    if (id == IDC_FINISH_DIVIDE_FINISH_EDIT) {
        const ChangeRoad road = Road(page, param, id);
        if (code == EN_CHANGE)
            CountTyped(road, g_count, OEM_MEMBER(Settings(param), nPageLoopNum));
        else if (code == EN_KILLFOCUS)
            CountLeft(road, g_count);
        else
            return 0;
        return 1;
    }
    if (code != BN_CLICKED) return 0;
    // The check boxes are tried first through their table; the switch below is left with the push
    // buttons. A new check box therefore needs a row in kChecks and no case here.
    for (const CheckMember& c : kChecks)
        if (c.id == id) return OnCheck(page, param, c);
    switch (id) {
        case IDC_PAGE_FRAME_DEFAULT: return Default(page, param);
        case IDC_PAGE_FRAME_SAVE_EASY_SET:
        case IDC_PAGE_FRAME_EDIT_EASY_SET: DocFinishingControlState(page, param); return 1;
        case IDC_FINISH_SET_RING_BINDING: return OnBindingPopup(page, param, IDD_RING_BINDING, RingBindingDlgProc);
        case IDC_FINISH_SET_PERFECT_BINDING:
            return OnBindingPopup(page, param, IDD_PERFECT_BINDING, PerfectBindingDlgProc);
        case IDC_FINISH_DEFAULT_MEDIA_TYPE: return OnDefaultPaper(page, param);
        case IDC_FINISH_ENTRY_NAME_SELECT: return OnEntryNameSelect(page, param);
        default: return 0;
    }
}

// ---- Activation and leaving -------------------------------------------------------------------------

INT_PTR SetActive(HWND page, SheetPage* param) {
    FocusSheetTabs(page);
    // The const is cast away for ClearFinishingMarks, which is handed a writable model.
    ModelData* m = const_cast<ModelData*>(Model());
    OEMDEV* o = Settings(param);
    if (IsMyTabEnabled(page)) {
        RefreshPageSettingsState(page, param, kHook, 0, 1, NORMALISE_HOST_ITEMS | NORMALISE_STAPLE | NORMALISE_PUNCH);
    } else {
        // Old marks are cleared before anything is recalculated, so that positions which have
        // become suitable do not stay marked.
        ClearFinishingMarks(m);
        PageConstraints(page, g_toolTip, 0);
        NoteNormalised(page, param, ResetSessionLayout(param));
        NoteNormalised(page, param, ResetSessionDuplex(param));
        // A moved staple or punch position leaves the preset only when the preset says so.
        const bool preset = PresetMarksFinishingChanges(param) != FALSE;
        NoteNormalised(page, param, NormalizeStaplePosition(m, o), preset);
        NoteNormalised(page, param, NormalizePunchPosition(m, o), preset);
        // The resets and normalisers above may have altered settings after the first pass, so the
        // constraints run a second time. Marks and hint come last and so describe the final state.
        PageConstraints(page, g_toolTip, 0);
        Mark(page, param);
        ShowHintText(page, param, kHook, TRUE);
    }
    FillCombos(page, param);
    ShowSettings(page, param);
    DocFinishingControlState(page, param);
    // A resync ends here and leaves the list tips as they are. Otherwise a page inside My Tab gets
    // that tab's tips and a page standing alone gets its own, never both.
    if (MyTabResync(param)) return 0;
    if (IsPageInMyTab(param))
        SetMyTabComboListTips(page, param);
    else
        RearmTips(page, param);
    return 0;
}

// Reads the controls back and returns TRUE if one of them is unacceptable, FALSE if the page may
// be left. Only the first bad control is remembered and given the focus.
BOOL KillActive(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    g_validating = true;
    int bad = 0;
    for (int id : {IDC_FINISH_STAPLE_LIST, IDC_FINISH_HOLE_PUNCH_LIST, IDC_FINISH_OUTPUT_TRAY_LIST,
                   IDC_FINISH_OUTPUT_ORDER_LIST, IDC_FINISH_FOLDING_LIST, IDC_FINISH_STAPLE_WIDTH_LIST}) {
        if (id == IDC_FINISH_STAPLE_WIDTH_LIST && !(m && m->StapleWidth)) continue;
        // The test of bad comes before ReadCombo, so reading stops at the first failure. Lists
        // read before it have already been written to the settings: if the output tray has no
        // selection, staple and punch modes are stored but the fold mode is not.
        for (const ComboMember& c : kComboMembers)
            if (c.id == id && !bad && !ReadCombo(page, param, c)) bad = id;
    }
    if (!bad && HasControl(page, IDC_FINISH_DIVIDE_FINISH_EDIT)) {
        // The typed number is tested before the cast to SHORT, so the member receives only an
        // accepted count. The default upper limit of 9999 fits that type.
        if (!CountAcceptable(page, g_count))
            bad = IDC_FINISH_DIVIDE_FINISH_EDIT;
        else
            Settings(param)->nPageLoopNum = static_cast<SHORT>(TypedNumber(page, g_count));
    }
    // These check boxes are stored only when every list and the count passed. A control missing
    // from the page leaves its member alone, where reading it as unchecked would clear the
    // setting.
    if (!bad) {
        OEMDEV* o = Settings(param);
        if (HasControl(page, IDC_FINISH_RING_BINDING))
            o->bRingBinding = IsChecked(page, IDC_FINISH_RING_BINDING) ? 1 : 0;
        if (HasControl(page, IDC_FINISH_PERFECT_BINDING))
            o->bPerfectBinding = IsChecked(page, IDC_FINISH_PERFECT_BINDING) ? 1 : 0;
        if (HasControl(page, IDC_FINISH_TAB_PAPER_EJECTION))
            o->nTabPaperEjection = IsChecked(page, IDC_FINISH_TAB_PAPER_EJECTION) ? 1 : 0;
    }
    if (bad) FocusDlgItem(page, bad);
    // Tips are cleared whether or not the page may be left.
    ClearControlTips(FrameworkArea(param), page);
    g_validating = false;
    return bad ? TRUE : FALSE;
}

// The fold list's picture by fold value.
void FoldPicture(LONG value, WORD* image, WORD* mask) {
    struct Pic {
        LONG value;
        WORD image, mask;
    };
    static constexpr Pic kPics[] = {
        {1, 1002, 1003}, {2, 1002, 1003}, {17, 1002, 1003}, {3, 988, 979},  {4, 990, 991},   {5, 992, 993},
        {6, 994, 995},   {7, 1004, 1005}, {8, 1006, 999},   {9, 980, 981},  {10, 982, 983},  {11, 984, 985},
        {12, 986, 987},  {13, 998, 989},  {14, 1000, 1001}, {15, 996, 997}, {16, 1141, 1142}};
    *image = 178, *mask = 180;
    for (const Pic& p : kPics)
        if (p.value == value) *image = p.image, *mask = p.mask;
}

INT_PTR DrawItem(HWND page, SheetPage* param, const DRAWITEMSTRUCT* item) {
    if (!item) return 0;
    // The shared frame items are offered first; only what DrawFrameItem does not know reaches the
    // page's own lists and icons.
    if (DrawFrameItem(kHook, page, param, g_toolTip, item)) return 1;
    switch (item->CtlID) {
        case IDC_FINISH_STAPLE_LIST:
        case IDC_FINISH_HOLE_PUNCH_LIST:
        case IDC_FINISH_OUTPUT_ORDER_LIST:
        case IDC_FINISH_OUTPUT_TRAY_LIST:
        case IDC_FINISH_PAPER_ARRANGEMENT_LIST:
        case IDC_FINISH_STAPLE_WIDTH_LIST: DrawRowItem(item); return 1;
        case IDC_FINISH_FOLDING_LIST: {
            DrawItemBackground(item);
            const auto* row = reinterpret_cast<const OptionItem*>(item->itemData);
            // An owner-drawn list with nothing selected asks for item -1, and its data may be
            // CB_ERR. Neither may be followed as a row pointer, so only the background and the
            // focus are drawn then.
            if (row && item->itemID != static_cast<UINT>(-1) && item->itemData != static_cast<ULONG_PTR>(CB_ERR)) {
                WORD image, mask;
                FoldPicture(row->nValue, &image, &mask);
                DrawListItemText(item, image, mask, 0, RowText(row));
            }
            DrawRowFocus(item);
            return 1;
        }
        default:
            // The first test relies on the icon ids from staple to tandem being consecutive in the
            // id header. Icons numbered outside that span are named one by one, and a new one has
            // to be added here to be drawn.
            if ((item->CtlID >= IDC_FINISH_STAPLE_ICON && item->CtlID <= IDC_FINISH_TANDEM_ICON) ||
                item->CtlID == IDC_FINISH_PERFECT_BINDING_ICON || item->CtlID == IDC_FINISH_TAB_PAPER_EJECTION_ICON ||
                item->CtlID == IDC_FINISH_RING_BINDING_ICON || item->CtlID == IDC_FINISH_STAPLE_WIDTH_ICON) {
                ReqDrawStopInfoIcon(page, static_cast<int>(item->CtlID), item, StopIconSlots());
                return 1;
            }
            return 0;
    }
}

// Must agree with the heights in kCombos. A result of 0 means the control is not one of this
// page's lists.
UINT ItemHeight(UINT id) {
    switch (id) {
        case IDC_FINISH_STAPLE_LIST:
        case IDC_FINISH_HOLE_PUNCH_LIST:
        case IDC_FINISH_OUTPUT_ORDER_LIST:
        case IDC_FINISH_OUTPUT_TRAY_LIST:
        case IDC_FINISH_PAPER_ARRANGEMENT_LIST:
        case IDC_FINISH_STAPLE_WIDTH_LIST: return 16;
        case IDC_FINISH_FOLDING_LIST: return 32;
        default: return 0;
    }
}

// Declared ahead because kPage holds its address while its body passes kPage to InitDocPage.
INT_PTR Init(HWND page, SheetPage* param);

// The initializers are positional, so they must follow the member order of DocPage. A null pointer
// stands where this page supplies no handler.
const DocPage kPage = {kTemplate, kHook,   2,         12001,      kHelp,   true,     true,       true,    &g_toolTip,
                       Init,      Command, SetActive, KillActive, nullptr, DrawItem, ItemHeight, nullptr, RearmTips};

INT_PTR Init(HWND page, SheetPage* param) {
    InitDocPage(kPage, page, param, "Property_12", kFitButtons, true);
    // The range must be loaded before the text limit, the spin range and the range label, all of
    // which are taken from it.
    LoadDivideRange();
    ShowHintText(page, param, kHook, TRUE);
    // Limits typing to as many digits as the range needs, four for 1 to 9999. A number such as
    // 9999 in a range up to 5000 can still be typed, which is why the value is checked separately.
    SendDlgItemMessageW(page, IDC_FINISH_DIVIDE_FINISH_EDIT, EM_LIMITTEXT,
                        static_cast<WPARAM>(GetMaxDigitCount(g_count.low, g_count.high)), 0);
    SendDlgItemMessageW(page, IDC_FINISH_DIVIDE_FINISH_SPIN, UDM_SETBUDDY,
                        reinterpret_cast<WPARAM>(GetDlgItem(page, IDC_FINISH_DIVIDE_FINISH_EDIT)), 0);
    if (SendDlgItemMessageW(page, IDC_FINISH_DIVIDE_FINISH_SPIN, UDM_GETBASE, 0, 0) != 10)
        SendDlgItemMessageW(page, IDC_FINISH_DIVIDE_FINISH_SPIN, UDM_SETBASE, 10, 0);
    // The 32-bit message carries the two limits in separate parameters, low first, so neither has
    // to fit into 16 bits.
    SendDlgItemMessageW(page, IDC_FINISH_DIVIDE_FINISH_SPIN, UDM_SETRANGE32, static_cast<WPARAM>(g_count.low),
                        g_count.high);
    FormatDlgItemRange(page, IDC_FINISH_DIVIDE_FINISH_RANGE, static_cast<DWORD>(g_count.low),
                       static_cast<DWORD>(g_count.high));
    // A control stays visible only if both My Tab and the model allow it. IsFinishItemAvailable
    // answers TRUE for ids it does not know, so a new optional control needs a case there as well
    // as an entry in the list.
    for (const int* id = kModelControls; *id; ++id)
        ShowDlgItem(page, *id, IsMyTabItemAvailable(*id, param) && IsFinishItemAvailable(*id, param));
    const ModelData* m = Model();
    // These two buttons are outside the list above and follow their own conditions. The default
    // paper button depends on one model flag, while the name button needs both registered paper
    // names and perfect binding. Without a model both are hidden, although the listed controls are
    // then treated as available.
    if (!m || !m->DefMediaType_Finish) ShowDlgItem(page, IDC_FINISH_DEFAULT_MEDIA_TYPE, FALSE);
    if (!m || !m->EntryPaperName || !m->PerfectBinding) ShowDlgItem(page, IDC_FINISH_ENTRY_NAME_SELECT, FALSE);
    DisableWithoutPermission(page, param, kSettingsControls);
    ResetComboTipState(param);
    return 0;
}

}  // namespace

// Callers get null both before the tooltip exists and after its window has been destroyed, so they
// need to test for null alone.
HWND FinishPageToolTip() { return g_toolTip && IsWindow(g_toolTip) ? g_toolTip : nullptr; }

// Answers for a whole group at once: label, list, icon and popup button share one case, so none of
// them stays behind when the model lacks the feature. Without a model, and for ids not named here,
// the answer is TRUE.
BOOL IsFinishItemAvailable(int id, SheetPage* param) {
    (void)param;
    const ModelData* m = Model();
    if (!m) return TRUE;
    switch (id) {
        case IDC_FINISH_STAPLE:
        case IDC_FINISH_STAPLE_ICON:
        case IDC_FINISH_STAPLE_LIST: return m->Staple != 0;
        case IDC_FINISH_STAPLE_WIDTH:
        case IDC_FINISH_STAPLE_WIDTH_LIST:
        case IDC_FINISH_STAPLE_WIDTH_ICON: return m->StapleWidth != 0;
        case IDC_FINISH_CENTER_STAPLE:
        case IDC_FINISH_CENTER_STAPLE_ICON: return m->CenterStaple != 0;
        case IDC_FINISH_HOLE_PUNCH:
        case IDC_FINISH_HOLE_PUNCH_ICON:
        case IDC_FINISH_HOLE_PUNCH_LIST: return m->HolePunch != 0;
        case IDC_FINISH_FOLDING:
        case IDC_FINISH_FOLDING_ICON:
        case IDC_FINISH_FOLDING_LIST: return m->Folding != 0;
        case IDC_FINISH_CENTER_ERASE:
        case IDC_FINISH_CENTER_ERASE_ICON: return m->CenterErase != 0;
        case IDC_FINISH_TRIM:
        case IDC_FINISH_TRIM_ICON: return m->Trim != 0;
        case IDC_FINISH_DIVIDE_OUTPUT:
        case IDC_FINISH_DIVIDE_OUTPUT_ICON:
        case IDC_FINISH_DIVIDE_FINISH:
        case IDC_FINISH_DIVIDE_FINISH_EDIT:
        case IDC_FINISH_DIVIDE_FINISH_SPIN:
        case IDC_FINISH_DIVIDE_FINISH_RANGE: return m->DivideOutput != 0;
        case IDC_FINISH_OUTPUT_TRAY:
        case IDC_FINISH_OUTPUT_TRAY_LIST:
        case IDC_FINISH_OUTPUT_TRAY_ICON: return m->OutputTray != 0;
        case IDC_FINISH_OUTPUT_ORDER:
        case IDC_FINISH_OUTPUT_ORDER_LIST:
        case IDC_FINISH_OUTPUT_ORDER_ICON: return m->OutputOrder != 0;
        case IDC_FINISH_PAPER_ARRANGEMENT:
        case IDC_FINISH_PAPER_ARRANGEMENT_LIST:
        case IDC_FINISH_PAPER_ARRANGEMENT_ICON: return m->PaperArrangement != 0;
        case IDC_FINISH_TAB_PAPER_EJECTION:
        case IDC_FINISH_TAB_PAPER_EJECTION_ICON: return m->TabPaperEjection != 0;
        case IDC_FINISH_PILE_MODE:
        case IDC_FINISH_PILE_MODE_ICON: return m->PileMode != 0;
        case IDC_FINISH_TANDEM:
        case IDC_FINISH_TANDEM_ICON: return m->Tandem != 0;
        case IDC_FINISH_RING_BINDING:
        case IDC_FINISH_RING_BINDING_ICON:
        case IDC_FINISH_SET_RING_BINDING: return m->RingBinding != 0;
        case IDC_FINISH_PERFECT_BINDING:
        case IDC_FINISH_PERFECT_BINDING_ICON:
        case IDC_FINISH_SET_PERFECT_BINDING: return m->PerfectBinding != 0;
        default: return TRUE;
    }
}

// Sets control states from the settings and not from the check boxes, so the settings must be up
// to date before the call. The steps go from enabling to disabling, because a later step overrides
// an earlier one. Without settings nothing is touched.
void DocFinishingControlState(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!o) return;
    EnableIfVisible(page, IDC_FINISH_STAPLE_LIST, o->bStaple != 0);
    EnableIfVisible(page, IDC_FINISH_HOLE_PUNCH_LIST, o->bPunch != 0);
    EnableIfVisible(page, IDC_FINISH_FOLDING_LIST, o->bFolding != 0);
    for (int id : {IDC_FINISH_DIVIDE_FINISH, IDC_FINISH_DIVIDE_FINISH_EDIT, IDC_FINISH_DIVIDE_FINISH_SPIN,
                   IDC_FINISH_DIVIDE_FINISH_RANGE})
        EnableIfVisible(page, id, o->bPageLoop != 0);
    EnableIfVisible(page, IDC_FINISH_SET_RING_BINDING, o->bRingBinding != 0);
    EnableIfVisible(page, IDC_FINISH_SET_PERFECT_BINDING, o->bPerfectBinding != 0);
    UpdateDeviceLinkButton(page, param);
    EnablePaperTypeControls(page, param);
    EnableIfVisible(page, IDC_FINISH_ENTRY_NAME_SELECT, TRUE);
    // For models with this flag, the binding rule can block stapling and punching separately. A
    // nonzero staple result greys the center staple box and a nonzero punch result greys the hole
    // punch box; zero leaves the box as it is. The lookups allow for a control that is not on the
    // page.
    if (m && m->FeedDirection) {
        LONG staple = 0, punch = 0;
        LookupBindingRule(o, &staple, &punch);
        if (staple)
            if (HWND c = GetDlgItem(page, IDC_FINISH_CENTER_STAPLE)) EnableWindow(c, FALSE);
        if (punch)
            if (HWND c = GetDlgItem(page, IDC_FINISH_HOLE_PUNCH)) EnableWindow(c, FALSE);
    }
    // Comes last so that a missing permission wins over everything enabled above.
    DisableWithoutPermission(page, param, kSettingsControls);
}

DRVEXPORT INT_PTR WINAPI Prc_DocFinishingProc_T2(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    // The up-down of the sheet count steps within its range before the edit hears of it.
    if (message == WM_NOTIFY && lp && reinterpret_cast<const NMHDR*>(lp)->code == UDN_DELTAPOS) {
        // The frame sees the notification first, but its result is dropped. CountStepped then gets
        // the current position and the requested step, for example 5 and 1 for a move to 6. Step
        // notifications from another spin control skip that call and still return 1.
        RunDocPage(kPage, page, message, wp, lp);
        const auto* step = reinterpret_cast<const NMUPDOWN*>(lp);
        if (step->hdr.idFrom == IDC_FINISH_DIVIDE_FINISH_SPIN) CountStepped(page, g_count, step->iPos, step->iDelta);
        return 1;
    }
    const INT_PTR result = RunDocPage(kPage, page, message, wp, lp);
    // WM_DESTROY answers TRUE whatever the frame returned, though the frame has already processed
    // the message by then.
    return message == WM_DESTROY ? TRUE : result;
}
