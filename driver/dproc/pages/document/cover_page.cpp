// The Cover Page: front and back covers (mode, tray, entry paper or paper profile), transparency
// interleaving, the inserter's front and back covers with the page they follow, and the per-page
// setting list with the popup that edits the lists. Every control edits the sheet's OEMDEV in place.
#include "per_page_records.h"
#include "pages/document/cover_page.h"

#include <cstring>
#include <initializer_list>
#include <string_view>

#include "constraints/constraint_engine.h"
#include "constraints/constraint_work_area.h"
#include "dproc_exports.h"
#include "base/devmode_merge.h"
#include "base/disp_strings.h"
#include "base/inter_sheet_lists.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "settings/host_items.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/mytab_state.h"
#include "framework/popups.h"
#include "framework/preview/preview_pane.h"
#include "framework/preview/preview_pane_state.h"
#include "framework/work_area.h"
#include "model_data.h"
#include "oemdev.h"
#include "device/papers/papers.h"
#include "pages/document/doc_page_parts.h"
#include "constraints/finishing_positions.h"
#include "pages/document/mytab/mytab.h"
#include "framework/option_rows.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "proc_state.h"
#include "sheet_session.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/prsht.h"
#include "ids/cover_ids.h"
#include "ids/mytab_ids.h"
#include "ids/page_frame_ids.h"
#include "ids/paper_dialogs_ids.h"
#include "ids/per_page_setting_ids.h"

// The entry-paper and paper-profile services of the covers (device/papers/).
BOOL GetEntryNameForFrontCover(HWND dlg, SheetPage* session);
BOOL GetEntryNameForBackCover(HWND dlg, SheetPage* session);
void InitProfileComboFrontCover(HWND dlg, SheetPage* session);
void InitProfileComboBackCover(HWND dlg, SheetPage* session);

namespace {

// This number identifies the page to the shared frame code. It goes into kPage, each change road,
// the hint text calls, the settings refresh of My Tab and the drawing of frame items, so all of
// them must get the same value.
constexpr WORD kHook = 2288;
// The dialog template number serves twice: kPage carries it for the frame, and DocCoverPageInit
// names the captured My Tab controls by it.
constexpr WORD kTemplate = 203;
// Icon drawn in front of a per-page list whose row carries a mark; DrawPerPageListItem passes 0
// for the others.
constexpr WORD kInfoIcon = 32516;

// There is one tooltip window for the module, not one for each sheet. kPage hands its address to
// the frame, while the code here just reads it and passes it on to the constraint passes.
HWND g_toolTip = nullptr;

// One inserter cover: its check box, tray combo, count edit with up-down and range label, the
// members it edits and the model's range of its count.
struct InsertCount {
    // Dialog ids of one cover's controls. A dialog may lack some of them, so most users of the
    // edit and the up-down ask HasControl first.
    int check, tray, label, edit, spin, range;
    // Name under which LoadRange asks for the range of the count.
    const char* rangeKey;
    // Slots that go with the old value of the check box and of the tray into Change, which passes
    // them to ChangeValue as held printer values.
    PrinterViewHeldSlot heldOn, heldTray;
    // Both ends belong to the range. They start as 1 and 999 and stay so until LoadRange finds a
    // usable range of the model.
    LONG low, high;
};
// The address of this object tells the front cover from the back: CountMember and OnInsertCover
// compare against &g_front. Pass it by reference, because a copy would be taken for the back cover
// and its value would land in the back cover's members. It is not const, since LoadRange writes
// the range into it.
InsertCount g_front = {IDC_COVER_PI_FRONT_COVER,
                       IDC_COVER_PI_FRONT_COVER_LIST,
                       IDC_COVER_PIF_INSERT_PAGE,
                       IDC_COVER_PIF_INSERT_PAGE_EDIT,
                       IDC_COVER_PIF_INSERT_PAGE_SPIN,
                       IDC_COVER_PIF_RANGE,
                       "PIFInsertPage",
                       HELD_FRONT_COVER_ON,
                       HELD_FRONT_COVER_TRAY,
                       1,
                       999};
// Anything that is not g_front is handled as this cover, so a third InsertCount would need a
// change in CountMember and OnInsertCover.
InsertCount g_back = {IDC_COVER_PI_BACK_COVER,
                      IDC_COVER_PI_BACK_COVER_LIST,
                      IDC_COVER_PIB_INSERT_PAGE,
                      IDC_COVER_PIB_INSERT_PAGE_EDIT,
                      IDC_COVER_PIB_INSERT_PAGE_SPIN,
                      IDC_COVER_PIB_RANGE,
                      "PIBInsertPage",
                      HELD_BACK_COVER_ON,
                      HELD_BACK_COVER_TRAY,
                      1,
                      999};

// Pairs of control id and help topic, closed by a pair of zeros that has to stay last. The
// controls of one row share a topic, so the icon, box and list of the front cover all lead to
// 3010. A control added to a row needs its own pair here.
const HelpPair kHelp[] = {{IDC_PAGE_FRAME_PREVIEW_FRAME, DWORD(-1)},
                          {IDC_PAGE_FRAME_PREVIEW, DWORD(-1)},
                          {IDC_PAGE_FRAME_FUNCTION_VIEW, DWORD(-1)},
                          {IDC_MYTAB_PRESET_ROW_LINE, DWORD(-1)},
                          {IDC_MYTAB_GUIDE_DIVIDER, DWORD(-1)},
                          {IDC_MYTAB_PREVIEW_DIVIDER, DWORD(-1)},
                          {IDC_PAGE_FRAME_HINT_LAMP, DWORD(-1)},
                          {IDC_PAGE_FRAME_HINT_TEXT, DWORD(-1)},
                          {IDC_PAGE_FRAME_EASY_SET, 9570},
                          {IDC_PAGE_FRAME_EASY_SET_LIST, 9570},
                          {IDC_PAGE_FRAME_SAVE_EASY_SET, 9580},
                          {IDC_PAGE_FRAME_EDIT_EASY_SET, 9590},
                          {IDC_COVER_FRONT_COVER_ICON, 3010},
                          {IDC_COVER_FRONT_COVER, 3010},
                          {IDC_COVER_FRONT_COVER_LIST, 3010},
                          {IDC_COVER_F_COVER_TRAY_ICON, 3020},
                          {IDC_COVER_F_COVER_TRAY, 3020},
                          {IDC_COVER_F_COVER_TRAY_LIST, 3020},
                          {IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_ICON, 3025},
                          {IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY, 3025},
                          {IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST, 3025},
                          {IDC_COVER_F_COVER_PAPER_PROFILE, 40016},
                          {IDC_COVER_F_COVER_PAPER_PROFILE_LIST, 40016},
                          {IDC_COVER_F_COVER_PAPER_PROFILE_ICON, 40016},
                          {IDC_COVER_BACK_COVER_ICON, 3030},
                          {IDC_COVER_BACK_COVER, 3030},
                          {IDC_COVER_BACK_COVER_LIST, 3030},
                          {IDC_COVER_B_COVER_TRAY_ICON, 3040},
                          {IDC_COVER_B_COVER_TRAY, 3040},
                          {IDC_COVER_B_COVER_TRAY_LIST, 3040},
                          {IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_ICON, 3045},
                          {IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY, 3045},
                          {IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST, 3045},
                          {IDC_COVER_B_COVER_PAPER_PROFILE, 40017},
                          {IDC_COVER_B_COVER_PAPER_PROFILE_LIST, 40017},
                          {IDC_COVER_B_COVER_PAPER_PROFILE_ICON, 40017},
                          {IDC_COVER_OHP_INTERLEAVE_ICON, 3070},
                          {IDC_COVER_OHP_INTERLEAVE, 3070},
                          {IDC_COVER_OHP_INTERLEAVE_LIST, 3070},
                          {IDC_COVER_OHP_INT_TRAY_ICON, 3080},
                          {IDC_COVER_OHP_INT_TRAY, 3080},
                          {IDC_COVER_OHP_INT_TRAY_LIST, 3080},
                          {IDC_COVER_PER_PAGE_SETTING_ICON, 3100},
                          {IDC_COVER_PER_PAGE_SETTING, 3100},
                          {IDC_COVER_PER_PAGE_SETTING_LIST, 3100},
                          {IDC_COVER_PER_PAGE_EDIT, 3110},
                          {IDC_COVER_PI_FRONT_COVER, 3120},
                          {IDC_COVER_PI_FRONT_COVER_LIST, 3120},
                          {IDC_COVER_PIF_INSERT_PAGE, 3140},
                          {IDC_COVER_PIF_INSERT_PAGE_EDIT, 3140},
                          {IDC_COVER_PIF_INSERT_PAGE_SPIN, 3140},
                          {IDC_COVER_PIF_RANGE, 3140},
                          {IDC_COVER_PI_BACK_COVER, 3130},
                          {IDC_COVER_PI_BACK_COVER_LIST, 3130},
                          {IDC_COVER_PIB_INSERT_PAGE, 3150},
                          {IDC_COVER_PIB_INSERT_PAGE_EDIT, 3150},
                          {IDC_COVER_PIB_INSERT_PAGE_SPIN, 3150},
                          {IDC_COVER_PIB_RANGE, 3150},
                          {IDC_PAGE_FRAME_PRINTER_INFO_BT, 9520},
                          {IDC_COVER_ENTRY_NAME_SELECT, 9810},
                          {IDC_PAGE_FRAME_VIEW_PRINTER, 11000},
                          {IDC_PAGE_FRAME_DEFAULT, 9510},
                          {IDC_COVER_DEFAULT_MEDIA_TYPE, 9800},
                          {0, 0}};

// DisableWithoutPermission receives this array without a count, so the closing 0 marks its end and
// new ids belong before it.
const int kSettingsControls[] = {IDC_PAGE_FRAME_PREVIEW,
                                 IDC_PAGE_FRAME_FUNCTION_VIEW,
                                 IDC_PAGE_FRAME_VIEW_PRINTER,
                                 IDC_PAGE_FRAME_EASY_SET,
                                 IDC_PAGE_FRAME_EASY_SET_LIST,
                                 IDC_PAGE_FRAME_SAVE_EASY_SET,
                                 IDC_PAGE_FRAME_EDIT_EASY_SET,
                                 IDC_COVER_FRONT_COVER,
                                 IDC_COVER_FRONT_COVER_LIST,
                                 IDC_COVER_F_COVER_TRAY,
                                 IDC_COVER_F_COVER_TRAY_LIST,
                                 IDC_COVER_BACK_COVER,
                                 IDC_COVER_BACK_COVER_LIST,
                                 IDC_COVER_B_COVER_TRAY,
                                 IDC_COVER_B_COVER_TRAY_LIST,
                                 IDC_COVER_PER_PAGE_SETTING,
                                 IDC_COVER_PER_PAGE_SETTING_LIST,
                                 IDC_COVER_OHP_INTERLEAVE,
                                 IDC_COVER_OHP_INTERLEAVE_LIST,
                                 IDC_COVER_OHP_INT_TRAY,
                                 IDC_COVER_OHP_INT_TRAY_LIST,
                                 IDC_PAGE_FRAME_DEFAULT,
                                 0};
// DrawItem walks this list before it looks at the combos. The loop takes the size from the array
// itself, so unlike kSettingsControls it has no closing 0, and one should not be added.
const int kStopIcons[] = {IDC_COVER_F_COVER_TRAY_ICON,
                          IDC_COVER_BACK_COVER_ICON,
                          IDC_COVER_B_COVER_TRAY_ICON,
                          IDC_COVER_OHP_INTERLEAVE_ICON,
                          IDC_COVER_OHP_INT_TRAY_ICON,
                          IDC_COVER_FRONT_COVER_ICON,
                          IDC_COVER_PER_PAGE_SETTING_ICON,
                          IDC_COVER_PI_FRONT_COVER_ICON,
                          IDC_COVER_PI_BACK_COVER_ICON,
                          IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_ICON,
                          IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_ICON,
                          IDC_COVER_F_COVER_PAPER_PROFILE_ICON,
                          IDC_COVER_B_COVER_PAPER_PROFILE_ICON};

// The callers test this for null before they read a model flag.
const ModelData* Model() { return ProcModel(); }
// This points at the sheet's live settings, not at a copy, so a write through it takes effect at
// once. Handlers reached from DocCoverPageCommand rely on the null test made there.
OEMDEV* Settings(SheetPage* param) { return GetDocSettings(param); }
ConstraintWorkArea* Engine(SheetPage* param) { return WorkAreaFields(GetSessionWorkArea(param)); }

// Without a My Tab state the answer is false, which makes Activate do its full work.
bool MyTabResync(SheetPage* param) {
    const MyTabState* s = FindMyTabState(param);
    return s && (s->dwFlags & MYTAB_FLAG_RESYNC);
}

// A sheet of the user-interface core (context kind 0) lists every cover mode and keeps OHP
// interleaving whatever the copies.
bool CoreSheet(SheetPage* param) {
    // A page without a session counts as a core sheet. Just the low byte of dwKind decides, so a
    // value of 0x100 is still kind 0, while 0x101 is not.
    const SheetSession* s = SessionOf(param);
    return !s || (s->dwKind & 0xFF) == 0;
}

// The flag lives in the sheet's work area and outlasts the call that sets it. Activate and
// DocCoverPageDefault raise it around their constraint passes and must lower it again on every way
// out; otherwise later passes for single changes would run with it still set.
void SetRecheck(SheetPage* param, bool on) {
    if (ConstraintWorkArea* w = Engine(param)) w->bPerPageCheck = on ? 1 : 0;
}

const OptionItem* Rows(const void* list) { return static_cast<const OptionItem*>(list); }
const OptionItem* BuiltIn(const char* name) { return Rows(FindBuiltInList(name)); }

// ---- Lists ------------------------------------------------------------------------------------------

bool KeepWithoutPrintedModes(const OptionItem* row, const void*) { return row->nValue != 2 && row->nValue != 3; }

// When the model's cover print flag is set the rows come from the built-in list, otherwise from
// the model's own list. Outside a core sheet the filter drops the rows with the values 2 and 3. A
// setting that holds one of these then has no row to select.
void FillCoverModeCombo(HWND page, SheetPage* param, bool front) {
    const ModelData* m = Model();
    if (!m) return;
    const bool driver = front ? m->FCoverPrint != 0 : m->BCoverPrint != 0;
    const OptionItem* rows =
        driver ? BuiltIn(front ? "FrontCover" : "BackCover") : Rows(front ? m->pFCover : m->pBCover);
    // The 32 is the row height and has to agree with what ItemHeight answers for these combos.
    FillRowCombo(page, front ? IDC_COVER_FRONT_COVER_LIST : IDC_COVER_BACK_COVER_LIST, rows,
                 CoreSheet(param) ? nullptr : KeepWithoutPrintedModes, nullptr, 32);
}

// The model has a separate row list for each tray combo. The last branch takes any id not tested
// before it, so a new tray combo must get its own test or it will show the trays of the inserter's
// back cover.
void FillTrayCombo(HWND page, int id) {
    const ModelData* m = Model();
    if (!m) return;
    const OptionItem* rows = id == IDC_COVER_F_COVER_TRAY_LIST     ? m->pFCoverTray
                             : id == IDC_COVER_B_COVER_TRAY_LIST   ? m->pBCoverTray
                             : id == IDC_COVER_OHP_INT_TRAY_LIST   ? m->pOHPIntTray
                             : id == IDC_COVER_PI_FRONT_COVER_LIST ? m->pPIFrontCover
                                                                   : m->pPIBackCover;
    FillRowCombo(page, id, rows, nullptr, nullptr, 16);
}

// Filling this combo can also change the settings, as the end of the function shows. It therefore
// has to run before ShowSettings, which is the order Activate keeps.
void FillOhpModeCombo(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    if (!m) return;
    FillRowCombo(page, IDC_COVER_OHP_INTERLEAVE_LIST, reinterpret_cast<const OptionItem*>(m->pOHP_Interleave), nullptr,
                 nullptr, 32);
    if (CoreSheet(param)) return;
    // The list may still be disabled from an earlier activation, so it is enabled first and the
    // copies are judged afresh.
    EnableIfVisible(page, IDC_COVER_OHP_INTERLEAVE_LIST, TRUE);
    OEMDEV* o = Settings(param);
    // With two or more uncollated copies interleaving is switched off in the settings themselves.
    // For example, nCopies 2 with bCollate 0 clears bOHP and greys the list, while nCopies 1, or 2
    // with collation, leaves both alone.
    if (o && o->nCopies >= 2 && !o->bCollate) {
        o->bOHP = 0;
        if (HWND c = GetDlgItem(page, IDC_COVER_OHP_INTERLEAVE_LIST)) EnableWindow(c, FALSE);
    }
}

// The stored name of per-page list n (1 to 10) when it is loaded and named, else null.
const WCHAR* ListName(SheetPage* param, LONG n) {
    ConstraintWorkArea* w = Engine(param);
    // The setting counts the lists from 1 and the array from 0, so list 3 is pLists[2]. Values
    // outside 1 to PER_PAGE_LISTS are turned away before they can index the array.
    if (!w || n < 1 || n > PER_PAGE_LISTS) return nullptr;
    const PerPageList* l = w->PerPage.pLists[n - 1];
    if (!l) return nullptr;
    // The buffer is shared by all calls, so a result holds just until the next call and must be
    // used or copied at once. It is one character longer than the stored name, because that name
    // may fill its field without a closing zero.
    static WCHAR name[INTER_SHEET_NAME_CHARS + 1];
    std::memcpy(name, l->szName, sizeof l->szName);
    name[INTER_SHEET_NAME_CHARS] = 0;
    // An empty name is reported as null, so the callers fall back on the built-in text of the row.
    return name[0] ? name : nullptr;
}

// The combo is emptied first, which also drops its selection. Callers have to select the row again
// afterwards, through ShowSettings or SelectRowByValue.
void FillPerPageListCombo(HWND page, SheetPage* param) {
    HWND c = GetDlgItem(page, IDC_COVER_PER_PAGE_SETTING_LIST);
    if (!c) return;
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    // The row with an empty name ends the built-in list. A null list gives an empty combo.
    for (const OptionItem* row = BuiltIn("PerPageSetting"); row && row->szName[0]; row = NextRow(row)) {
        const WCHAR* name = ListName(param, row->nValue);
        const LRESULT at = SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name ? name : RowText(row)));
        // The row pointer is kept as item data because the text may be a name chosen by the user.
        // The handlers can then read the row's value whatever text is shown. The index is the one
        // the combo returned, and a negative answer means the string was not added.
        if (at >= 0) SendMessageW(c, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(row));
    }
}

// Every combo by the model's flags; `modesAndTrays` leaves out the cover modes and the cover trays
// (My Tab's re-synchronisation pass keeps what they show).
void FillCombos(HWND page, SheetPage* param, bool modesAndTrays) {
    const ModelData* m = Model();
    if (!m) return;
    // During a re-synchronisation of My Tab the caller passes false here, and these four combos
    // keep both their rows and their selection.
    if (modesAndTrays) {
        FillCoverModeCombo(page, param, true);
        FillCoverModeCombo(page, param, false);
        FillTrayCombo(page, IDC_COVER_F_COVER_TRAY_LIST);
        FillTrayCombo(page, IDC_COVER_B_COVER_TRAY_LIST);
    }
    // The lists below this point are refilled on each call, so their selections are gone until
    // ShowSettings runs.
    InitEntryPaperNameCombo(page, param, IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST);
    InitEntryPaperNameCombo(page, param, IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST);
    if (m->OHP_Interleave) {
        FillOhpModeCombo(page, param);
        FillTrayCombo(page, IDC_COVER_OHP_INT_TRAY_LIST);
    }
    if (m->PerPageSetting) FillPerPageListCombo(page, param);
    if (m->PICover) {
        FillTrayCombo(page, IDC_COVER_PI_FRONT_COVER_LIST);
        FillTrayCombo(page, IDC_COVER_PI_BACK_COVER_LIST);
    }
    if (m->FCover_PaperProfile) InitProfileComboFrontCover(page, param);
    if (m->BCover_PaperProfile) InitProfileComboBackCover(page, param);
}

// ---- Showing the settings ---------------------------------------------------------------------------

void ShowCount(HWND page, const InsertCount& c, SHORT value) {
    // The cast keeps the sign and TRUE asks for a signed number, so a stored -1 appears as -1 and
    // not as 4294967295. Setting the text of a single-line edit also sends EN_CHANGE, which comes
    // back to DocCoverPageCommand like a typed number.
    if (HasControl(page, c.edit)) SetDlgItemInt(page, c.edit, static_cast<UINT>(value), TRUE);
    if (HasControl(page, c.spin)) SendDlgItemMessageW(page, c.spin, UDM_SETPOS32, 0, value);
}

// The list tips of the two cover-mode combos.
void RearmTips(HWND page, SheetPage* param) {
    // The 2 is the number of combos in the loop below and has to change with it. When the call
    // answers false, no tips are added.
    if (!BeginComboListTips(param, page, 2)) return;
    for (int id : {IDC_COVER_FRONT_COVER_LIST, IDC_COVER_BACK_COVER_LIST}) AddComboListTip(param, page, id);
}

// My Tab arms the tips of its own combos, so the page's two tips are set just when the page stands
// alone.
void ComboTips(HWND page, SheetPage* param) {
    if (IsPageInMyTab(param))
        SetMyTabComboListTips(page, param);
    else
        RearmTips(page, param);
}

// Copies the settings to the controls and leaves greying to DocCoverPageControlState. That
// function reads the check boxes, so it must come after this one. Change also hands this function
// to ChangeValue, so it has to show the whole page and not just the control that was touched.
void ShowSettings(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    const OEMDEV* o = Settings(param);
    if (!m || !o) return;
    SetCheck(page, IDC_COVER_FRONT_COVER, o->bFrontCover);
    SelectRowByValue(page, IDC_COVER_FRONT_COVER_LIST, o->nFrontCoverMode);
    SelectRowByValue(page, IDC_COVER_F_COVER_TRAY_LIST, o->nFrontCoverTray);
    SetCheck(page, IDC_COVER_BACK_COVER, o->bBackCover);
    SelectRowByValue(page, IDC_COVER_BACK_COVER_LIST, o->nBackCoverMode);
    SelectRowByValue(page, IDC_COVER_B_COVER_TRAY_LIST, o->nBackCoverTray);
    if (m->OHP_Interleave) {
        SetCheck(page, IDC_COVER_OHP_INTERLEAVE, o->bOHP);
        SelectRowByValue(page, IDC_COVER_OHP_INTERLEAVE_LIST, o->nOHPMode);
        SelectRowByValue(page, IDC_COVER_OHP_INT_TRAY_LIST, o->nOHPTray);
    }
    // Works on a copy, because ShowCount can set off EN_CHANGE handling that writes to the live
    // member. The values shown further down are thus the ones that were stored when the function
    // began.
    const OemCoverMfp mfp = o->CoverMFP;
    if (m->PerPageSetting) {
        SetCheck(page, IDC_COVER_PER_PAGE_SETTING, mfp.bUsePerPageSet);
        SelectRowByValue(page, IDC_COVER_PER_PAGE_SETTING_LIST, mfp.nPerPageList);
    }
    if (m->PICover) {
        SetCheck(page, IDC_COVER_PI_FRONT_COVER, mfp.bPIFCover);
        SetCheck(page, IDC_COVER_PI_BACK_COVER, mfp.bPIBCover);
        SelectRowByValue(page, IDC_COVER_PI_FRONT_COVER_LIST, mfp.nPIFCoverTray);
        SelectRowByValue(page, IDC_COVER_PI_BACK_COVER_LIST, mfp.nPIBCoverTray);
        ShowCount(page, g_front, mfp.nPIFCoverNum);
        ShowCount(page, g_back, mfp.nPIBCoverNum);
    }
    // The entry papers are selected by their stored record and not by a row value, so both combos
    // must have been filled before.
    SelectComboByEntryId(page, IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST, o->TrayEntryNameSetInfo.FCTaryEntryName);
    SelectComboByEntryId(page, IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST, o->TrayEntryNameSetInfo.BCTaryEntryName);
    if (m->FCover_PaperProfile) SetProfileRefCombo(page, IDC_COVER_F_COVER_PAPER_PROFILE_LIST, &o->FCoverPPFValue);
    if (m->BCover_PaperProfile) SetProfileRefCombo(page, IDC_COVER_B_COVER_PAPER_PROFILE_LIST, &o->BCoverPPFValue);
}

// Runs the stop check for both entry paper combos. OnRowCombo does the same for a single cover
// when its tray changes.
void CheckStops(HWND page, SheetPage* param) {
    CheckStopEntryPapers(page, param, IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST);
    CheckStopEntryPapers(page, param, IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST);
}

// The change roads call this through their refresh member. The controls are brought up to date
// before the preview is redrawn.
void Refresh(HWND page, SheetPage* param) {
    DocCoverPageControlState(page, param);
    RefreshPreviewPane(page);
}

// ---- Arrangement ------------------------------------------------------------------------------------

void HideUnlessAvailable(HWND page, SheetPage* param, std::initializer_list<int> ids) {
    // This can hide a control but does not show one again, so it suits the one-time arrangement at
    // start and not a later change of state.
    for (int id : ids)
        if (!IsMyTabItemAvailable(id, param)) ShowDlgItem(page, id, FALSE);
}

void Hide(HWND page, std::initializer_list<int> ids) {
    for (int id : ids) ShowDlgItem(page, id, FALSE);
}

// Top edge of a control in the page's client coordinates, the ones SetWindowPos expects for a
// child window. The rectangle is converted as two points. A control that does not exist gives 0,
// so callers check for it first.
LONG ClientTop(HWND page, int id) {
    HWND c = GetDlgItem(page, id);
    if (!c) return 0;
    RECT r;
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    return r.top;
}

// Fits the dialog to the model once, from DocCoverPageInit. Greying by the current settings is a
// separate matter for DocCoverPageControlState.
void ArrangeCoverPageControls(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    if (!m) return;
    // A model without interleaving, or one with a choice of modes, keeps the layout of the
    // template and loses just the controls that are unavailable. The other branch is for models
    // that interleave but offer no mode.
    if (!m->OHP_Interleave || m->OHP_Interleave_op) {
        HideUnlessAvailable(page, param,
                            {IDC_COVER_OHP_INTERLEAVE_ICON, IDC_COVER_OHP_INTERLEAVE, IDC_COVER_OHP_INTERLEAVE_LIST,
                             IDC_COVER_OHP_INT_TRAY_ICON, IDC_COVER_OHP_INT_TRAY, IDC_COVER_OHP_INT_TRAY_LIST});
    } else {
        // Without a mode choice the tray row takes the mode combo's place.
        if (!IsPageInMyTab(param) && HasControl(page, IDC_COVER_OHP_INTERLEAVE_LIST)) {
            // The tray row moves up by the smallest distance between one of its controls and the
            // mode combo. With the combo at 100 and the tray controls at 124, 126 and 122 the
            // shift is 22, and they end at 102, 104 and 100.
            const LONG top = ClientTop(page, IDC_COVER_OHP_INTERLEAVE_LIST);
            LONG shift = 0;
            bool first = true;
            for (int id : {IDC_COVER_OHP_INT_TRAY_ICON, IDC_COVER_OHP_INT_TRAY, IDC_COVER_OHP_INT_TRAY_LIST}) {
                if (!HasControl(page, id)) continue;
                const LONG d = ClientTop(page, id) - top;
                // The first control found sets the shift outright. Compared with the starting 0,
                // positive distances would all lose and the row would not move.
                if (first || d < shift) shift = d;
                first = false;
            }
            // All three controls move by the same amount, which keeps their offsets to each other.
            // Left edge and size stay as they are.
            for (int id : {IDC_COVER_OHP_INT_TRAY_ICON, IDC_COVER_OHP_INT_TRAY, IDC_COVER_OHP_INT_TRAY_LIST}) {
                HWND c = GetDlgItem(page, id);
                if (!c) continue;
                RECT r;
                GetWindowRect(c, &r);
                MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
                // The two zeros are ignored because of SWP_NOSIZE. SWP_NOREDRAW leaves the
                // painting to a later redraw of the page.
                SetWindowPos(c, nullptr, r.left, r.top - shift, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
            }
        }
        Hide(page, {IDC_COVER_OHP_INTERLEAVE_LIST});
    }
    HideUnlessAvailable(page, param,
                        {IDC_COVER_PER_PAGE_SETTING_ICON, IDC_COVER_PER_PAGE_SETTING, IDC_COVER_PER_PAGE_SETTING_LIST,
                         IDC_COVER_PER_PAGE_EDIT, IDC_COVER_PI_FRONT_COVER, IDC_COVER_PI_FRONT_COVER_LIST,
                         IDC_COVER_PI_FRONT_COVER_ICON, IDC_COVER_PI_BACK_COVER, IDC_COVER_PI_BACK_COVER_LIST,
                         IDC_COVER_PI_BACK_COVER_ICON, IDC_COVER_PIF_INSERT_PAGE, IDC_COVER_PIF_INSERT_PAGE_EDIT,
                         IDC_COVER_PIF_INSERT_PAGE_SPIN, IDC_COVER_PIF_RANGE, IDC_COVER_PIB_INSERT_PAGE,
                         IDC_COVER_PIB_INSERT_PAGE_EDIT, IDC_COVER_PIB_INSERT_PAGE_SPIN, IDC_COVER_PIB_RANGE});
    if (!m->EntryPaperName)
        Hide(page, {IDC_COVER_ENTRY_NAME_SELECT, IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY,
                    IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST, IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY,
                    IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST});
    if (!m->DefMediaType_Cover) Hide(page, {IDC_COVER_DEFAULT_MEDIA_TYPE});
    // Entry papers and paper profiles exclude each other. Type 1 keeps the entry paper combos and
    // hides the profiles. Any other type hides the entry papers and keeps those profile controls
    // that are available.
    if (m->EntryPaperType == 1) {
        Hide(page, {IDC_COVER_F_COVER_PAPER_PROFILE, IDC_COVER_F_COVER_PAPER_PROFILE_LIST,
                    IDC_COVER_F_COVER_PAPER_PROFILE_ICON, IDC_COVER_B_COVER_PAPER_PROFILE,
                    IDC_COVER_B_COVER_PAPER_PROFILE_LIST, IDC_COVER_B_COVER_PAPER_PROFILE_ICON});
    } else {
        Hide(page, {IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_ICON, IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY,
                    IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST, IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_ICON,
                    IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY, IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST});
        HideUnlessAvailable(page, param,
                            {IDC_COVER_F_COVER_PAPER_PROFILE, IDC_COVER_F_COVER_PAPER_PROFILE_LIST,
                             IDC_COVER_F_COVER_PAPER_PROFILE_ICON, IDC_COVER_B_COVER_PAPER_PROFILE,
                             IDC_COVER_B_COVER_PAPER_PROFILE_LIST, IDC_COVER_B_COVER_PAPER_PROFILE_ICON});
    }
}

// ---- Change handlers --------------------------------------------------------------------------------

void MarkPositions(HWND page, SheetPage* param) { MarkFinishingPositions(page, param); }

// Collects what a change needs on its way through the constraints: the control that caused it, the
// marking of finishing positions after a pass and the refresh of the page. Callers may adjust the
// result before use, as OnEntryName and OnProfile do with the hint.
ChangeRoad Road(HWND page, SheetPage* param, WORD control) {
    ChangeRoad road{page, param, g_toolTip, control, kHook};
    road.afterPass = MarkPositions;
    road.refresh = Refresh;
    return road;
}

// Runs the constraints outside a change road, so the finishing positions have to be marked here by
// hand. The callers pass 0 as control because no single control stands behind these passes.
LONG Pass(HWND page, SheetPage* param, WORD control) {
    const LONG answer = PageConstraints(page, g_toolTip, control);
    MarkFinishingPositions(page, param);
    return answer;
}

// A check box or combo's 8- or 16-bit member on the road; true when it changed.
bool Change(HWND page, SheetPage* param, WORD control, Member member, LONG value, bool held = false,
            PrinterViewHeldSlot slot = PRINTER_VIEW_HELD_SLOTS) {
    const ChangeRoad road = Road(page, param, control);
    if (!held) return ChangeValue(road, member, value, ShowSettings).changed;
    // The old value is read while the arguments are built, before ChangeValue can store the new
    // one. The slot says which held value it belongs to; without held the slot is not used.
    return ChangeValue(road, member, value, ShowSettings, {HeldPrinter(slot, ReadMember(member))}).changed;
}

// Built afresh for each use, so it carries the range that LoadRange stored and not the starting
// one. Do not keep the result across a call to LoadRange.
TypedCount Typed(const InsertCount& c) { return {c.edit, c.spin, c.low, c.high, 54}; }

LONG CountNow(HWND page, const InsertCount& c) { return TypedNumber(page, Typed(c)); }

bool InRange(const InsertCount& c, LONG n) { return CountInRange(Typed(c), n); }

// Chooses the member by the address of the cover, which is why both helpers and handlers pass
// InsertCount by reference.
Member CountMember(OEMDEV* o, const InsertCount& c) {
    return &c == &g_front ? OEM_MEMBER(o, CoverMFP.nPIFCoverNum) : OEM_MEMBER(o, CoverMFP.nPIBCoverNum);
}

// Stores the check box first and looks at the count afterwards. Both parts need the live settings,
// because the constraint pass behind Change may already have altered other members.
INT_PTR OnInsertCover(HWND page, SheetPage* param, const InsertCount& c) {
    OEMDEV* o = Settings(param);
    const Member on = &c == &g_front ? OEM_MEMBER(o, CoverMFP.bPIFCover) : OEM_MEMBER(o, CoverMFP.bPIBCover);
    Change(page, param, static_cast<WORD>(c.check), on, IsChecked(page, c.check) ? 1 : 0, true, c.heldOn);
    // The tray combo draws its own items, so it is told to repaint after the box has changed.
    if (HWND tray = GetDlgItem(page, c.tray)) InvalidateRect(tray, nullptr, TRUE);
    // A count left out of range while the cover is off takes the default again.
    if (!IsChecked(page, c.check) && HasControl(page, c.edit) && !InRange(c, CountNow(page, c))) {
        // With the range 1 to 999 and a 0 in the edit, clearing the box puts the default count
        // back. DocCoverPageValidate does not test the box itself, so a bad number should not
        // linger in an edit that is greyed out.
        if (const OEMDEV* d = GetDefaultSettings(Model(), param)) TakeDefault(CountMember(o, c), o, d);
        // The number is read back from the settings, so the edit shows what is stored even if
        // there were no defaults to take.
        ShowCount(page, c, static_cast<SHORT>(ReadMember(CountMember(o, c))));
        // The default was written past Change, so the constraint pass, the hint, the changed mark
        // and the refresh are all done here by hand.
        Pass(page, param, 0);
        ShowHintText(page, param, kHook, TRUE);
        MarkChanged(page, param, true);
        Refresh(page, param);
    }
    return 1;
}

// Serves the four boxes that have no held value and need no check of a count. The inserter boxes
// go through OnInsertCover instead.
INT_PTR OnCheck(HWND page, SheetPage* param, WORD id) {
    OEMDEV* o = Settings(param);
    const BYTE value = IsChecked(page, id) ? 1 : 0;
    bool changed = false;
    switch (id) {
        case IDC_COVER_FRONT_COVER: changed = Change(page, param, id, OEM_MEMBER(o, bFrontCover), value); break;
        case IDC_COVER_BACK_COVER: changed = Change(page, param, id, OEM_MEMBER(o, bBackCover), value); break;
        case IDC_COVER_OHP_INTERLEAVE: changed = Change(page, param, id, OEM_MEMBER(o, bOHP), value); break;
        case IDC_COVER_PER_PAGE_SETTING:
            changed = Change(page, param, id, OEM_MEMBER(o, CoverMFP.bUsePerPageSet), value);
            // Switching the per-page setting can bring a change of the front cover with it through
            // the constraints, so that box is shown again from the settings.
            if (changed) SetCheck(page, IDC_COVER_FRONT_COVER, o->bFrontCover);
            break;
        default: return 0;
    }
    (void)changed;
    return 1;
}

// Shared handler of the combos whose rows carry a plain value. Without a selected row nothing is
// stored, yet the message counts as handled.
INT_PTR OnRowCombo(HWND page, SheetPage* param, WORD id, Member member, bool held = false,
                   PrinterViewHeldSlot slot = PRINTER_VIEW_HELD_SLOTS) {
    const OptionItem* row = SelectedRow(page, id);
    if (!row) return 1;
    const bool changed = Change(page, param, id, member, row->nValue, held, slot);
    OEMDEV* o = Settings(param);
    if (id == IDC_COVER_F_COVER_TRAY_LIST || id == IDC_COVER_B_COVER_TRAY_LIST)
        CheckStopEntryPapers(page, param,
                             id == IDC_COVER_F_COVER_TRAY_LIST ? IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST
                                                               : IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST);
    // Both covers of a booklet come from one tray.
    if (id == IDC_COVER_F_COVER_TRAY_LIST && changed && (o->nDuplex == 3 || o->nDuplex == 4)) {
        // The copy runs from front to back just after a real change of the front tray. With
        // nDuplex 3, choosing front tray 5 also makes the back tray 5; with nDuplex 1 the back
        // tray stays. A choice in the back tray combo is not copied to the front.
        o->nBackCoverTray = o->nFrontCoverTray;
        SelectRowByValue(page, IDC_COVER_B_COVER_TRAY_LIST, o->nBackCoverTray);
        // The back tray was written directly and not through Change, so the page has to be
        // refreshed once more for it.
        Refresh(page, param);
    }
    return 1;
}

// The choice lives in two places that must agree: nPerPageList counts from 1 and the work area's
// nCurrentList from 0. Choosing list 3 stores 3 in the settings and 2 in the work area.
INT_PTR OnPerPageList(HWND page, SheetPage* param) {
    const OptionItem* row = SelectedRow(page, IDC_COVER_PER_PAGE_SETTING_LIST);
    if (!row) return 1;
    OEMDEV* o = Settings(param);
    ConstraintWorkArea* w = Engine(param);
    RunChange(
        Road(page, param, IDC_COVER_PER_PAGE_SETTING_LIST), {OEM_MEMBER(o, CoverMFP.nPerPageList)},
        [&](HWND, SheetPage*) {
            o->CoverMFP.nPerPageList = static_cast<decltype(o->CoverMFP.nPerPageList)>(row->nValue);
            if (w) w->PerPage.nCurrentList = row->nValue - 1;
            return true;
        },
        [&](HWND p, SheetPage* s) {
            // The work area's index is not among the members handed to RunChange, so it is derived
            // again from the setting. Left out, the two could point at different lists.
            if (w) w->PerPage.nCurrentList = o->CoverMFP.nPerPageList - 1;
            ShowSettings(p, s);
        });
    return 1;
}

// The entry paper is a whole record, so RunChange gets the complete record as the member and not a
// single field. The second function selects the combo row from the record again.
INT_PTR OnEntryName(HWND page, SheetPage* param, bool front) {
    OEMDEV* o = Settings(param);
    OemTrayEntryName* record =
        front ? o->TrayEntryNameSetInfo.FCTaryEntryName : o->TrayEntryNameSetInfo.BCTaryEntryName;
    const int id = front ? IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST : IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST;
    ChangeRoad road = Road(page, param, static_cast<WORD>(id));
    road.hint = false;
    bool stored = false;
    RunChange(
        road, {Member{record, sizeof *record}},
        [front, &stored](HWND p, SheetPage* s) {
            // The page-level service reads the combo and fills the record. Its answer is kept in
            // stored, which also decides the handler's own result: 1 when a paper was taken, 0
            // when not.
            stored = (front ? GetEntryNameForFrontCover(p, s) : GetEntryNameForBackCover(p, s)) != FALSE;
            return stored;
        },
        [record, id](HWND p, SheetPage*) { SelectComboByEntryId(p, id, record); });
    return stored ? 1 : 0;
}

// Follows the same way as OnEntryName, but for the reference to a paper profile. The combo helper
// both reads and writes the record that is passed to it.
INT_PTR OnProfile(HWND page, SheetPage* param, bool front) {
    OEMDEV* o = Settings(param);
    OemPaperProfile* ref = front ? &o->FCoverPPFValue : &o->BCoverPPFValue;
    const int id = front ? IDC_COVER_F_COVER_PAPER_PROFILE_LIST : IDC_COVER_B_COVER_PAPER_PROFILE_LIST;
    ChangeRoad road = Road(page, param, static_cast<WORD>(id));
    road.hint = false;
    bool stored = false;
    RunChange(
        road, {Member{ref, sizeof *ref}},
        [ref, id, &stored](HWND p, SheetPage*) {
            stored = GetProfileRefCombo(p, id, ref) != FALSE;
            return stored;
        },
        [ref, id](HWND p, SheetPage*) { SetProfileRefCombo(p, id, ref); });
    return stored ? 1 : 0;
}

INT_PTR Activate(HWND page, SheetPage* param);

// The session travels as the dialog's creation parameter, so the popup edits the same sheet as the
// page.
LONG Popup(HWND page, SheetPage* param, WORD id, DLGPROC proc) {
    return MyDialogBox(ProcDialogResourceModule(), page, id, proc, reinterpret_cast<LPARAM>(param));
}

// Refilling an entry paper combo loses its selection, so each one is selected again from the
// stored record after it has been filled.
void ReselectEntryPapers(HWND page, SheetPage* param) {
    const OEMDEV* o = Settings(param);
    CheckStops(page, param);
    InitEntryPaperNameCombo(page, param, IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST);
    InitEntryPaperNameCombo(page, param, IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST);
    SelectComboByEntryId(page, IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST, o->TrayEntryNameSetInfo.FCTaryEntryName);
    SelectComboByEntryId(page, IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST, o->TrayEntryNameSetInfo.BCTaryEntryName);
}

INT_PTR EditPerPageLists(HWND page, SheetPage* param) {
    // The popup starts on the first list whatever was edited last.
    if (ConstraintWorkArea* w = Engine(param)) w->PerPage.nEditedIndex = 0;
    // The popup's preview mode is switched on before the dialog and off right after it. Keep the
    // two calls paired, with no way out between them.
    SetPopupPreviewMode(param, TRUE);
    const LONG result = Popup(page, param, IDD_PER_PAGE_SETTINGS, PerPageSettingDlgProc);
    SetPopupPreviewMode(param, FALSE);
    // The entry papers are reloaded even when the popup was not confirmed.
    ReselectEntryPapers(page, param);
    if (result == 1) {
        const OEMDEV* o = Settings(param);
        // The popup can rename lists, and the combo holds the names as text, so it is filled
        // again. Filling drops the selection, which the next line restores.
        FillPerPageListCombo(page, param);
        SelectRowByValue(page, IDC_COVER_PER_PAGE_SETTING_LIST, o->CoverMFP.nPerPageList);
        SetCheck(page, IDC_COVER_FRONT_COVER, o->bFrontCover);
        SetCheck(page, IDC_COVER_PI_FRONT_COVER, o->CoverMFP.bPIFCover);
        MarkChanged(page, param, true);
        // The constraint pass comes before the greying, so the control state is judged on settings
        // that have been through the constraints.
        Pass(page, param, 0);
        DocCoverPageControlState(page, param);
    }
    RefreshPreviewPane(page);
    return 1;
}

INT_PTR OnEntryNameSelect(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    if (m && m->EntryPaperType == 1) {
        // Both covers' present choices are read from the combos first, so the records are up to
        // date when the popup opens.
        GetEntryNameForFrontCover(page, param);
        GetEntryNameForBackCover(page, param);
        // The answer 2 means the popup changed nothing the page has to take over, so refilling the
        // combos is enough. Any other answer runs the full activation again.
        if (Popup(page, param, IDD_REGISTERED_PAPERS, EntryNameSelectDlgProc) == 2)
            ReselectEntryPapers(page, param);
        else
            Activate(page, param);
    } else {
        // With paper profiles the answer is not looked at, and the page is activated again in
        // either case.
        Popup(page, param, IDD_REGISTERED_PAPERS, PaperProfileSelectDlgProc);
        Activate(page, param);
    }
    return 1;
}

// Activation fills and shows the page again after the paper type was taken, and the controls are
// then greyed by the boxes now shown.
INT_PTR OnDefaultPaper(HWND page, SheetPage* param) {
    TakeDefaultPaperType(page, param);
    Activate(page, param);
    DocCoverPageControlState(page, param);
    return 1;
}

// Resets the members this page can show and leaves the rest of the sheet alone. Settings are
// replaced first, then shown, and the constraints run last and just when something really changed.
INT_PTR DocCoverPageDefault(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    const OEMDEV* d = GetDefaultSettings(Model(), param);
    if (!o || !d) return 1;
    // The focus moves before any value is replaced, so a count edit that had it sends EN_KILLFOCUS
    // first and cannot act on the new values afterwards.
    FocusDlgItem(page, IDC_PAGE_FRAME_DEFAULT);
    bool changed = false;
    // A member is reset just when its control exists on the page, so a setting the user cannot see
    // here is left as it is. TakeDefault is not called at all in that case.
    auto take = [&](int control, Member member) {
        if (HasControl(page, control) && TakeDefault(member, o, d)) changed = true;
    };
    take(IDC_COVER_FRONT_COVER, OEM_MEMBER(o, bFrontCover));
    take(IDC_COVER_FRONT_COVER_LIST, OEM_MEMBER(o, nFrontCoverMode));
    take(IDC_COVER_F_COVER_TRAY_LIST, OEM_MEMBER(o, nFrontCoverTray));
    take(IDC_COVER_BACK_COVER, OEM_MEMBER(o, bBackCover));
    take(IDC_COVER_BACK_COVER_LIST, OEM_MEMBER(o, nBackCoverMode));
    take(IDC_COVER_B_COVER_TRAY_LIST, OEM_MEMBER(o, nBackCoverTray));
    // Unlike the members around them, the two entry paper records are cleared without asking for
    // their controls. They have no counterpart in the defaults and simply become empty.
    if (ClearEntryNameRecord(o->TrayEntryNameSetInfo.FCTaryEntryName)) changed = true;
    if (ClearEntryNameRecord(o->TrayEntryNameSetInfo.BCTaryEntryName)) changed = true;
    if (HasControl(page, IDC_COVER_F_COVER_PAPER_PROFILE_LIST) && ClearPaperProfileRef(&o->FCoverPPFValue))
        changed = true;
    if (HasControl(page, IDC_COVER_B_COVER_PAPER_PROFILE_LIST) && ClearPaperProfileRef(&o->BCoverPPFValue))
        changed = true;
    take(IDC_COVER_OHP_INTERLEAVE, OEM_MEMBER(o, bOHP));
    take(IDC_COVER_OHP_INTERLEAVE_LIST, OEM_MEMBER(o, nOHPMode));
    take(IDC_COVER_OHP_INT_TRAY_LIST, OEM_MEMBER(o, nOHPTray));
    take(IDC_COVER_PER_PAGE_SETTING, OEM_MEMBER(o, CoverMFP.bUsePerPageSet));
    take(IDC_COVER_PER_PAGE_SETTING_LIST, OEM_MEMBER(o, CoverMFP.nPerPageList));
    take(IDC_COVER_PI_FRONT_COVER, OEM_MEMBER(o, CoverMFP.bPIFCover));
    take(IDC_COVER_PI_FRONT_COVER_LIST, OEM_MEMBER(o, CoverMFP.nPIFCoverTray));
    take(IDC_COVER_PI_BACK_COVER, OEM_MEMBER(o, CoverMFP.bPIBCover));
    take(IDC_COVER_PI_BACK_COVER_LIST, OEM_MEMBER(o, CoverMFP.nPIBCoverTray));
    take(IDC_COVER_PIF_INSERT_PAGE_EDIT, OEM_MEMBER(o, CoverMFP.nPIFCoverNum));
    take(IDC_COVER_PIB_INSERT_PAGE_EDIT, OEM_MEMBER(o, CoverMFP.nPIBCoverNum));
    ShowSettings(page, param);
    if (changed) {
        // The recheck flag covers this one pass and is lowered straight after it.
        SetRecheck(param, true);
        Pass(page, param, 0);
        SetRecheck(param, false);
        CheckStops(page, param);
        ShowHintText(page, param, kHook, TRUE);
        MarkChanged(page, param, true);
        // My Tab keeps its own note of changes, which is set besides the page's changed mark.
        // Without a My Tab state there is nothing to note.
        if (MyTabState* s = FindMyTabState(param)) s->dwChangeBits |= MYTAB_CHANGED;
    }
    Refresh(page, param);
    return 1;
}

// Routes by notification code first and by control id second. The result is 0 for messages that
// are not handled here, and the settings are checked once for all handlers below.
INT_PTR DocCoverPageCommand(HWND page, SheetPage* param, WPARAM wp) {
    const WORD code = HIWORD(wp), id = LOWORD(wp);
    OEMDEV* o = Settings(param);
    if (!o) return 0;
    // This code comes when the user settles on a row. Selecting a row from the program does not
    // send it, so ShowSettings cannot start these handlers again.
    if (code == CBN_SELENDOK) {
        switch (id) {
            case IDC_COVER_FRONT_COVER_LIST: return OnRowCombo(page, param, id, OEM_MEMBER(o, nFrontCoverMode));
            case IDC_COVER_F_COVER_TRAY_LIST: return OnRowCombo(page, param, id, OEM_MEMBER(o, nFrontCoverTray));
            case IDC_COVER_BACK_COVER_LIST: return OnRowCombo(page, param, id, OEM_MEMBER(o, nBackCoverMode));
            case IDC_COVER_B_COVER_TRAY_LIST: return OnRowCombo(page, param, id, OEM_MEMBER(o, nBackCoverTray));
            case IDC_COVER_OHP_INTERLEAVE_LIST: return OnRowCombo(page, param, id, OEM_MEMBER(o, nOHPMode));
            case IDC_COVER_OHP_INT_TRAY_LIST: return OnRowCombo(page, param, id, OEM_MEMBER(o, nOHPTray));
            case IDC_COVER_PI_FRONT_COVER_LIST:
                return OnRowCombo(page, param, id, OEM_MEMBER(o, CoverMFP.nPIFCoverTray), true, g_front.heldTray);
            case IDC_COVER_PI_BACK_COVER_LIST:
                return OnRowCombo(page, param, id, OEM_MEMBER(o, CoverMFP.nPIBCoverTray), true, g_back.heldTray);
            case IDC_COVER_PER_PAGE_SETTING_LIST: return OnPerPageList(page, param);
            case IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST: return OnEntryName(page, param, true);
            case IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST: return OnEntryName(page, param, false);
            case IDC_COVER_F_COVER_PAPER_PROFILE_LIST: return OnProfile(page, param, true);
            case IDC_COVER_B_COVER_PAPER_PROFILE_LIST: return OnProfile(page, param, false);
            default: return 0;
        }
    }
    // The list tips belong to the open drop-down list, so they go when one of the two cover mode
    // lists closes.
    if (code == CBN_CLOSEUP && (id == IDC_COVER_FRONT_COVER_LIST || id == IDC_COVER_BACK_COVER_LIST)) {
        DestroyComboTip(param);
        return 1;
    }
    // Each keystroke goes to CountTyped with the member of its cover, and leaving the edit goes to
    // CountLeft. Other notifications of the edits are answered with 0.
    for (const InsertCount* c : {&g_front, &g_back})
        if (id == c->edit)
            return code == EN_CHANGE
                       ? (CountTyped(Road(page, param, id), Typed(*c), CountMember(Settings(param), *c)), 1)
                   : code == EN_KILLFOCUS ? (CountLeft(Road(page, param, id), Typed(*c)), 1)
                                          : 0;
    if (code != BN_CLICKED) return 0;
    switch (id) {
        case IDC_COVER_FRONT_COVER:
        case IDC_COVER_BACK_COVER:
        case IDC_COVER_OHP_INTERLEAVE:
        case IDC_COVER_PER_PAGE_SETTING: return OnCheck(page, param, id);
        case IDC_COVER_PI_FRONT_COVER: return OnInsertCover(page, param, g_front);
        case IDC_COVER_PI_BACK_COVER: return OnInsertCover(page, param, g_back);
        case IDC_COVER_PER_PAGE_EDIT: return EditPerPageLists(page, param);
        case IDC_COVER_ENTRY_NAME_SELECT: return OnEntryNameSelect(page, param);
        case IDC_COVER_DEFAULT_MEDIA_TYPE: return OnDefaultPaper(page, param);
        case IDC_PAGE_FRAME_DEFAULT: return DocCoverPageDefault(page, param);
        case IDC_PAGE_FRAME_SAVE_EASY_SET:
        // Saving or editing an easy set changes nothing here beyond the state of the controls.
        case IDC_PAGE_FRAME_EDIT_EASY_SET: DocCoverPageControlState(page, param); return 1;
        default: return 0;
    }
}

// ---- Activation and leaving -------------------------------------------------------------------------

INT_PTR Activate(HWND page, SheetPage* param) {
    // The recheck flag stays up for the whole activation. Both returns below lower it, and a new
    // way out must do so too.
    SetRecheck(param, true);
    FocusSheetTabs(page);
    // With My Tab the settings are normalised before the lists are filled, so one constraint pass
    // after showing them is enough. Without it the passes surround the filling.
    if (IsMyTabEnabled(page)) {
        RefreshPageSettingsState(page, param, kHook, 1, 1, NORMALISE_HOST_ITEMS);
        FillCombos(page, param, !MyTabResync(param));
        ShowSettings(page, param);
        Pass(page, param, 0);
        CheckStops(page, param);
        ShowHintText(page, param, kHook, TRUE);
        DocCoverPageControlState(page, param);
        // A re-synchronisation ends here without arming the combo tips again.
        if (MyTabResync(param)) {
            SetRecheck(param, false);
            return 0;
        }
    } else {
        // The first pass settles the settings before the lists are filled and shown.
        PageConstraints(page, g_toolTip, 0);
        CheckStops(page, param);
        ShowHintText(page, param, kHook, TRUE);
        FillCombos(page, param, true);
        ShowSettings(page, param);
        // The layout and the duplex setting are normalised one after the other, and each result is
        // reported. Since either may change a setting, a second constraint pass follows.
        NoteNormalised(page, param, ResetSessionLayout(param));
        NoteNormalised(page, param, ResetSessionDuplex(param));
        PageConstraints(page, g_toolTip, 0);
        ShowHintText(page, param, kHook, TRUE);
        DocCoverPageControlState(page, param);
    }
    ComboTips(page, param);
    SetRecheck(param, false);
    return 0;
}

// TRUE means that a count is not acceptable and FALSE that the page may be left. This matches the
// property sheet's question whether a page wants to keep the focus.
BOOL DocCoverPageValidate(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    int bad = 0;
    for (const InsertCount* c : {&g_front, &g_back}) {
        // The first bad count ends the search, so with two bad ones the focus goes to the front
        // cover's edit.
        if (bad || !HasControl(page, c->edit)) continue;
        if (!CountAcceptable(page, Typed(*c))) bad = c->edit;
    }
    if (!bad) {
        // Both counts are written just after both have passed. If the back count is bad, this
        // function does not store the front count either.
        for (const InsertCount* c : {&g_front, &g_back})
            if (HasControl(page, c->edit)) {
                WriteMember(CountMember(o, *c), CountNow(page, *c));
            }
    } else {
        FocusDlgItem(page, bad);
    }
    // The control tips are cleared whichever way the check went.
    if (param) ClearControlTips(FrameworkArea(param), page);
    return bad ? TRUE : FALSE;
}

// The cover mode's cell of the picture strip.
int CoverModeCell(LONG value) {
    // The cells do not follow the order of the modes. Modes 1 and 4 share cell 1, modes 5 and 6
    // share cell 2, mode 2 takes cell 3 and mode 3 cell 4. Unknown values fall back to cell 0.
    switch (value) {
        case 1:
        case 4: return 1;
        case 2: return 3;
        case 3: return 4;
        case 5:
        case 6: return 2;
        default: return 0;
    }
}

// Gives the row that was stored as item data when the combo was filled. An item id of -1 comes
// when an empty combo is drawn, and then there is no row, so the callers draw just background and
// focus.
const OptionItem* ItemRow(const DRAWITEMSTRUCT* item) {
    if (item->itemID == static_cast<UINT>(-1) || item->itemData == static_cast<ULONG_PTR>(CB_ERR)) return nullptr;
    return reinterpret_cast<const OptionItem*>(item->itemData);
}

void DrawPerPageListItem(HWND page, SheetPage* param, const DRAWITEMSTRUCT* item) {
    DrawItemBackground(item);
    if (const OptionItem* row = ItemRow(item)) {
        WCHAR text[64] = {};
        SendMessageW(item->hwndItem, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
        const WCHAR* shown = text;
        // Looks for the item's text among the built-in rows. A match means the combo still holds
        // the standard text, and the list's present name is drawn instead if it has one. Text that
        // is already a custom name finds no match and is drawn as it stands.
        for (const OptionItem* r = BuiltIn("PerPageSetting"); r && r->szName[0]; r = NextRow(r))
            if (std::u16string_view(RowText(r)) == std::u16string_view(text)) {
                if (const WCHAR* name = ListName(param, r->nValue)) shown = name;
                break;
            }
        DrawIconTextItem(item, RowMark(row) ? kInfoIcon : static_cast<WORD>(0), shown);
    }
    DrawRowFocus(item);
    (void)page;
}

// Frame items are tried first, then the stop icons, then the page's own combos. A result of 0
// tells the caller that the item was not drawn here.
INT_PTR DrawItem(HWND page, SheetPage* param, const DRAWITEMSTRUCT* item) {
    if (!item) return 0;
    if (DrawFrameItem(kHook, page, param, g_toolTip, item)) return 1;
    const UINT id = item->CtlID;
    for (int icon : kStopIcons)
        if (static_cast<UINT>(icon) == id) {
            ReqDrawStopInfoIcon(page, icon, item, StopIconSlots());
            return 1;
        }
    switch (id) {
        case IDC_COVER_F_COVER_TRAY_LIST:
        case IDC_COVER_B_COVER_TRAY_LIST:
        case IDC_COVER_OHP_INT_TRAY_LIST:
        case IDC_COVER_PI_FRONT_COVER_LIST:
        case IDC_COVER_PI_BACK_COVER_LIST: DrawRowItem(item); return 1;
        case IDC_COVER_FRONT_COVER_LIST:
        case IDC_COVER_BACK_COVER_LIST:
        case IDC_COVER_OHP_INTERLEAVE_LIST: {
            DrawItemBackground(item);
            if (const OptionItem* row = ItemRow(item)) {
                if (id == IDC_COVER_OHP_INTERLEAVE_LIST) {
                    // Values other than 1 and 2 use cell 0.
                    DrawListItemText(item, 183, 184, row->nValue == 1 ? 1 : row->nValue == 2 ? 2 : 0, RowText(row));
                } else {
                    const bool marked = RowMark(row) != 0;
                    // Front and back covers use different pictures but the same cells, which is
                    // why CoverModeCell does not ask for the side. The last two picture ids are
                    // given just for rows that carry a mark.
                    DrawBitmapListItem(item, id == IDC_COVER_FRONT_COVER_LIST ? 178 : 181,
                                       id == IDC_COVER_FRONT_COVER_LIST ? 180 : 182, CoverModeCell(row->nValue),
                                       marked ? 779 : 0, marked ? 780 : 0, RowText(row));
                }
            }
            DrawRowFocus(item);
            return 1;
        }
        case IDC_COVER_PER_PAGE_SETTING_LIST: DrawPerPageListItem(page, param, item); return 1;
        case IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST:
        case IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST:
        case IDC_COVER_F_COVER_PAPER_PROFILE_LIST:
        case IDC_COVER_B_COVER_PAPER_PROFILE_LIST: DrawPaperProfileItem(item); return 1;
        default: return 0;
    }
}

// The heights must match those passed to FillRowCombo: 16 for rows of text and 32 for the three
// combos with pictures. A new combo needs an entry here, since other ids get 0.
UINT ItemHeight(UINT id) {
    switch (id) {
        case IDC_COVER_PER_PAGE_SETTING_LIST:
        case IDC_COVER_F_COVER_TRAY_LIST:
        case IDC_COVER_B_COVER_TRAY_LIST:
        case IDC_COVER_OHP_INT_TRAY_LIST:
        case IDC_COVER_PI_FRONT_COVER_LIST:
        case IDC_COVER_PI_BACK_COVER_LIST:
        case IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST:
        case IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST:
        case IDC_COVER_F_COVER_PAPER_PROFILE_LIST:
        case IDC_COVER_B_COVER_PAPER_PROFILE_LIST: return 16;
        case IDC_COVER_FRONT_COVER_LIST:
        case IDC_COVER_BACK_COVER_LIST:
        case IDC_COVER_OHP_INTERLEAVE_LIST: return 32;
        default: return 0;
    }
}

// A range is taken over just when the lookup succeeds and its ends are in order. Otherwise the
// present values stay, which are 1 and 999 at first. The result is kept in the module's globals
// and thus outlives the page.
void LoadRange(InsertCount& c) {
    LONG low = 0, high = 0;
    if (GetSettingRange(c.rangeKey, &low, &high) && low <= high) c.low = low, c.high = high;
}

// Passes one range to the label, the edit and the up-down, so LoadRange has to run before it.
void SetUpCount(HWND page, const InsertCount& c) {
    FormatDlgItemRange(page, c.range, static_cast<DWORD>(c.low), static_cast<DWORD>(c.high));
    // The edit accepts as many characters as the longest number in the range needs, which still
    // allows numbers outside the range; those are caught by InRange and DocCoverPageValidate.
    SendDlgItemMessageW(page, c.edit, EM_LIMITTEXT, static_cast<WPARAM>(GetMaxDigitCount(c.low, c.high)), 0);
    // The up-down is switched to decimal just when it uses another base.
    if (SendDlgItemMessageW(page, c.spin, UDM_GETBASE, 0, 0) != 10)
        SendDlgItemMessageW(page, c.spin, UDM_SETBASE, 10, 0);
    SendDlgItemMessageW(page, c.spin, UDM_SETRANGE32, static_cast<WPARAM>(c.low), c.high);
}

// Declared ahead because kPage needs its address while its body in turn uses kPage.
INT_PTR DocCoverPageInit(HWND page, SheetPage* param);

// The per-page lists of the sheet go with the page.
void Destroy(HWND, SheetPage* param) {
    // A page that is destroyed without a session or work area has no lists to free.
    ConstraintWorkArea* w = param ? Engine(param) : nullptr;
    if (!w) return;
    for (PerPageList*& l : w->PerPage.pLists)
        if (l) {
            FreeInterSheetList(l);
            // The pointer is cleared along with the list, so ListName finds null and not freed
            // memory if the work area lives on.
            l = nullptr;
        }
}

// Description of the page for RunDocPage, which reaches the static functions above through it. The
// values are given by position, so their order must follow the members of DocPage, and the nullptr
// entries hold the places of handlers this page does without.
const DocPage kPage = {kTemplate,
                       kHook,
                       3,
                       3002,
                       kHelp,
                       true,
                       true,
                       true,
                       &g_toolTip,
                       DocCoverPageInit,
                       DocCoverPageCommand,
                       Activate,
                       DocCoverPageValidate,
                       nullptr,
                       DrawItem,
                       ItemHeight,
                       Destroy,
                       RearmTips,
                       nullptr,
                       true};

// Prepares the dialog but does not show any settings; the combos are filled by Activate. The
// frame's own set-up comes first.
INT_PTR DocCoverPageInit(HWND page, SheetPage* param) {
    InitDocPage(kPage, page, param, "Property_3", nullptr, false);
    ShowHintText(page, param, kHook, TRUE);
    // Both ranges are loaded before SetUpCount passes them to the controls.
    LoadRange(g_front);
    LoadRange(g_back);
    SetUpCount(page, g_front);
    SetUpCount(page, g_back);
    ArrangeCoverPageControls(page, param);
    // My Tab captures the controls after they have been arranged, so it records the final
    // positions and what is hidden.
    CaptureMyTabPageControls(page, param, kTemplate);
    ResetComboTipState(param);
    return 0;
}

}  // namespace

// Greys the controls by what the check boxes show and not by the settings, so the boxes must be up
// to date. The settings pointer is tested just to make sure there is a sheet.
void DocCoverPageControlState(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    const OEMDEV* o = Settings(param);
    if (!m || !o) return;
    const BOOL front = IsChecked(page, IDC_COVER_FRONT_COVER);
    for (int id : {IDC_COVER_FRONT_COVER_LIST, IDC_COVER_F_COVER_TRAY, IDC_COVER_F_COVER_TRAY_LIST})
        EnableIfVisible(page, id, front);
    for (int id : {IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY, IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST,
                   IDC_COVER_F_COVER_PAPER_PROFILE, IDC_COVER_F_COVER_PAPER_PROFILE_LIST})
        EnableIfVisible(page, id, front);
    HWND backBox = GetDlgItem(page, IDC_COVER_BACK_COVER);
    // A back cover box that is itself disabled counts as off even when it is ticked. Its list,
    // tray and paper controls are then greyed as well.
    const BOOL back = backBox && IsWindowEnabled(backBox) && IsChecked(page, IDC_COVER_BACK_COVER);
    for (int id : {IDC_COVER_BACK_COVER_LIST, IDC_COVER_B_COVER_TRAY, IDC_COVER_B_COVER_TRAY_LIST,
                   IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY, IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST,
                   IDC_COVER_B_COVER_PAPER_PROFILE, IDC_COVER_B_COVER_PAPER_PROFILE_LIST})
        EnableIfVisible(page, id, back);
    const BOOL ohp = IsChecked(page, IDC_COVER_OHP_INTERLEAVE);
    // Whether the interleaving box itself can be used depends on a value outside the page, and
    // just for models with the OHPPrint flag.
    if (m->OHPPrint) EnableIfVisible(page, IDC_COVER_OHP_INTERLEAVE, OhpInterleaveEnabled != 0);
    // Models without a mode choice have this list hidden, so it is left alone for them.
    if (m->OHP_Interleave_op) EnableIfVisible(page, IDC_COVER_OHP_INTERLEAVE_LIST, ohp);
    EnableIfVisible(page, IDC_COVER_OHP_INT_TRAY, ohp);
    EnableIfVisible(page, IDC_COVER_OHP_INT_TRAY_LIST, ohp);
    // A connection to a printer of an older system that spools EMF cannot take per-page settings.
    const DEVOPTION* d = GetDevOption(param);
    // All of these conditions must hold before the box is disabled. The function does not enable
    // it again, and the list and the edit button below still follow the tick and not the disabled
    // state.
    if (m->EMFSpool && !IsVistaOrLater() && IsPrinterConnection(GetSessionPrinter(param)) && CoreSheet(param) && d &&
        d->nEMFSpool)
        if (HWND c = GetDlgItem(page, IDC_COVER_PER_PAGE_SETTING)) EnableWindow(c, FALSE);
    const BOOL perPage = IsChecked(page, IDC_COVER_PER_PAGE_SETTING);
    EnableIfVisible(page, IDC_COVER_PER_PAGE_SETTING_LIST, perPage);
    EnableIfVisible(page, IDC_COVER_PER_PAGE_EDIT, perPage);
    const BOOL piFront = IsChecked(page, IDC_COVER_PI_FRONT_COVER), piBack = IsChecked(page, IDC_COVER_PI_BACK_COVER);
    for (int id : {IDC_COVER_PI_FRONT_COVER_LIST, IDC_COVER_PIF_INSERT_PAGE, IDC_COVER_PIF_INSERT_PAGE_EDIT,
                   IDC_COVER_PIF_INSERT_PAGE_SPIN, IDC_COVER_PIF_RANGE})
        EnableIfVisible(page, id, piFront);
    for (int id : {IDC_COVER_PI_BACK_COVER_LIST, IDC_COVER_PIB_INSERT_PAGE, IDC_COVER_PIB_INSERT_PAGE_EDIT,
                   IDC_COVER_PIB_INSERT_PAGE_SPIN, IDC_COVER_PIB_RANGE})
        EnableIfVisible(page, id, piBack);
    UpdateDeviceLinkButton(page, param);
    EnablePaperTypeControls(page, param);
    EnableIfVisible(page, IDC_COVER_ENTRY_NAME_SELECT, TRUE);
    // This comes last, because the calls above enable controls by the check boxes and would undo
    // the greying for a user without permission.
    DisableWithoutPermission(page, param, kSettingsControls);
}

// The entry point for the dialog's messages. Apart from the up-downs and the answer to WM_DESTROY,
// everything is left to RunDocPage and the handlers in kPage.
DRVEXPORT INT_PTR WINAPI Prc_DocCoverPageProc_T3(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    // The up-downs of the insert pages step within their ranges before the edits hear of it.
    if (message == WM_NOTIFY && lp && reinterpret_cast<const NMHDR*>(lp)->code == UDN_DELTAPOS) {
        // The frame sees the notification first, but its answer is dropped and 1 is returned in
        // its place.
        RunDocPage(kPage, page, message, wp, lp);
        const auto* step = reinterpret_cast<const NMUPDOWN*>(lp);
        // The notification carries the present position and the intended step, for example 5 and
        // 1. CountStepped gets both together with the range of the cover whose up-down sent it;
        // for any other up-down nothing happens.
        for (const InsertCount* c : {&g_front, &g_back})
            if (step->hdr.idFrom == static_cast<UINT_PTR>(c->spin))
                CountStepped(page, Typed(*c), step->iPos, step->iDelta);
        return 1;
    }
    const INT_PTR result = RunDocPage(kPage, page, message, wp, lp);
    // Destruction is reported as handled whatever the frame answered.
    return message == WM_DESTROY ? TRUE : result;
}
