// Copy protect 2124 of the Stamp/Composition page with its print-item (2126) and method (2145, or the
// reduced 192) pages. It edits the sheet's OEMDEV in place as the user works; Cancel puts back the
// copy the dialog took when it opened, including what its sub-dialogs changed.
#include <cstring>

#include "constraints/constraint_engine.h"
#include "device/bidi_exports.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/preview/preview_pane.h"
#include "framework/text_rules.h"
#include "framework/work_area.h"
#include "model_data.h"
#include "dialogs/stamps/copy_protect_controls.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "dialogs/stamps/stamp_dialogs.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/modules.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/copy_protect_dialogs_ids.h"
#include "dialogs/stamps/copy_protect_frames.h"
#include "ids/protect_overlay_popups_ids.h"

using namespace cpdlg;

namespace cpdlg {
namespace {

// ==== Copy protect 2124 ====================================================================

constexpr int kTab2124 = IDC_COPY_PROTECT_DIALOGS_CPE_TABS;
// The page's controls as FollowPrintItems, ShowPrintItems, PrintItemCheck and OnItemButton receive
// them. The text size and angle lists are not part of it, so the functions of this page fill,
// select and store those two themselves.
const PrintItemPage kPage2126 = {
    {IDC_COPY_PROTECT_DIALOGS_CPE_STRING, IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME,
     IDC_COPY_PROTECT_DIALOGS_CPE_SERIAL_NUMBER, IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUMBER,
     IDC_COPY_PROTECT_DIALOGS_CPE_JOB_NUMBER},
    {IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME_EDIT, IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME_FORMAT_EDIT,
     IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUM_EDIT, IDC_COPY_PROTECT_DIALOGS_CPE_START_NUMBER_EDIT},
    IDC_COPY_PROTECT_DIALOGS_CPE_STRING_LIST,
    IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME_FORMAT,
    IDC_COPY_PROTECT_DIALOGS_CPE_START_NUMBER};
// Control id and help number in pairs, closed by the zero pair, which has to stay last. A label,
// its list and its edit button share one number where they belong to one topic, as 4750 does for
// the date format.
const HelpPair kHelp2126[] = {{IDC_COPY_PROTECT_DIALOGS_CPE_TYPE, 4720},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_STRING, 4730},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_STRING_LIST, 4730},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME, 4740},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME_FORMAT, 4750},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME_FORMAT_EDIT, 4750},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME_EDIT, 4760},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_SERIAL_NUMBER, 4770},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUMBER, 4780},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_START_NUMBER, 4790},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_START_NUMBER_EDIT, 4790},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUM_EDIT, 4800},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_JOB_NUMBER, 4810},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SETTING, 4820},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SIZE, 4830},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SIZE_LIST, 4830},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE, 4840},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE_LIST, 4840},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT, 9510},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_REFRESH_OPTION, 4850},
                              {0, 0}};
// Serves both method templates. The picture has -1 in place of a help number, the Win32 help
// convention for a control without a topic.
const HelpPair kHelp2145[] = {{IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT_PICTURE, static_cast<DWORD>(-1)},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT, 4870},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_STAMP, 4880},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT_SETTING, 4890},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_CP_EFFECT, 4900},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_CP_EFFECT_LIST, 4900},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT, 4910},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT_LIST, 4910},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_CP_PATTERN, 4920},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_CP_PATTERN_LIST, 4920},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR, 4930},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST, 4930},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_CP_DENSITY_SETTING, 4940},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_STAMP_SETTING, 4950},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT, 4960},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT_LIST, 4960},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR, 4970},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR_LIST, 4970},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_SS_DENSITY_SETTING, 4980},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT, 9510},
                              {IDC_COPY_PROTECT_DIALOGS_CPE_REFRESH_OPTION, 4850},
                              {0, 0}};

// State of the open frame: pages[0] is the print-item page, pages[1] the method page, in tab
// order, and second is the template the method page is made from. There is one instance for the
// module, so the code counts on one such dialog being open at a time.
struct Frame2124 {
    HWND pages[2] = {};
    WORD second = IDD_COPY_PROTECT_METHOD_PANE;
} g_2124;
// One tooltip window for each page, made in the page's WM_INITDIALOG and dropped in its
// WM_DESTROY. The constraint passes and ChangeControl get it as an argument, so it has to exist
// before the first of them runs.
HWND g_tip2126 = nullptr, g_tip2145 = nullptr;

// The method page's template id while the reduced variant is open.
void SwitchReducedPage(bool on) {
    // CreatePages2124 builds the method page from this id and CopyProtectMethodTabProc passes it
    // to Offered, so it must be set before the pages are made.
    g_2124.second = on ? IDD_COPY_PROTECT_REDUCED_METHOD_PANE : IDD_COPY_PROTECT_METHOD_PANE;
    // The tab title is looked up by template id, so the table's row for the method page has to
    // carry the id in use. The walk ends at a missing table or at the first entry whose id is 0.
    // The edit stays in the table after the dialog closes, which is why WM_DESTROY calls this
    // again with false.
    for (DispStringEntry* e = FindDispTable("Dlg_CopyProtectEdit"); e && e->nIds[0] != 0; ++e)
        if (lstrcmpA(e->szKey, "CPE_CompositeMethod") == 0)
            e->nIds[0] = on ? IDD_COPY_PROTECT_REDUCED_METHOD_PANE : IDD_COPY_PROTECT_METHOD_PANE;
}

// Makes both pages as hidden children of the dialog, adds a tab for each and brings up the first.
// On false, a page made before the failure is already in g_2124.pages, where the frame's
// WM_DESTROY finds it.
bool CreatePages2124(HWND dlg, SheetPage* s) {
    // The row index is both the tab index and the index into g_2124.pages, so the order here
    // decides which page opens first.
    const struct {
        WORD id;
        DLGPROC proc;
    } rows[] = {{IDD_COPY_PROTECT_ITEM_PANE, CopyProtectItemTabProc}, {g_2124.second, CopyProtectMethodTabProc}};
    HWND tab = GetDlgItem(dlg, kTab2124);
    RECT area = {};
    if (tab) {
        GetWindowRect(tab, &area);
        // With FALSE the message turns the tab control's window rectangle into its display area.
        // The result is in screen coordinates, while a child page is placed in the dialog's client
        // coordinates, hence the mapping of both corner points.
        SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&area), 2);
    }
    for (int i = 0; i < 2; ++i) {
        WCHAR title[DISP_STRING_CHARS + 1];
        TableText("Dlg_CopyProtectEdit", nullptr, rows[i].id, title);
        HWND page = CreateDialogParamW(ProcDialogResourceModule(), MAKEINTRESOURCEW(rows[i].id), dlg, rows[i].proc,
                                       reinterpret_cast<LPARAM>(s));
        if (!page) return false;
        // Kept before anything else is done with the page, so that teardown can reach it.
        g_2124.pages[i] = page;
        InsertTab(tab, i, title, page);
        RECT own = {};
        GetWindowRect(page, &own);
        const int width = own.right - own.left;
        // Centres the page across the display area: with the area from 10 to 410 and a page 380
        // wide, x is 10 + (400 - 380) / 2 = 20.
        const int x = area.left + ((area.right - area.left) - width) / 2;
        // The adjusted rectangle already starts below the tab row.
        SetWindowPos(page, HWND_TOP, x, area.top, 0, 0, SWP_NOSIZE);
        ShowWindowEnabled(page, FALSE);
    }
    // TCM_SETCURSEL sends no selection notification, so OnTabNotify does not run for this change
    // and the first page has to be loaded and shown by hand below.
    if (tab) SendMessageW(tab, TCM_SETCURSEL, 0, 0);
    // Sent while the page is still hidden, so its controls are loaded from the settings before the
    // user sees them.
    SendMessageW(g_2124.pages[0], TAB_PAGE_SHOW, 0, 0);
    ShowWindowEnabled(g_2124.pages[0], TRUE);
    SetWindowPos(g_2124.pages[0], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return true;
}

// The order matters: the session pointer is kept first because PageOf reads it back, the template
// is chosen before the pages are made from it, and the copy for Cancel is taken last.
void Init2124(HWND dlg, LPARAM lp) {
    Keep(dlg, lp);
    SheetPage* s = PageOf(dlg);
    // Comes before the pages exist, so their lists are filled after any fetch it does.
    FetchIfAutoAcquiring(dlg, s);
    // DlgType 2 opens the reduced method template, any other type the full one. The call is made
    // in both cases, so nothing carries over from an earlier opening.
    SwitchReducedPage(DlgType() == 2);
    ApplyTexts(dlg, "Dlg_CopyProtectEdit");
    StoreStopIconRect(dlg, StopIconSlots());
    if (!CreatePages2124(dlg, s)) {
        // Without both pages the dialog cannot work: it ends at once and reports no OK.
        EndDialog(dlg, IDCANCEL);
        return;
    }
    // Posted, not sent, so the focus moves to the tab control after the dialog manager has
    // finished its own start-up. TRUE says that wParam holds a window handle.
    PostMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, kTab2124)), TRUE);
    const OEMDEV* o = GetDocSettings(s);
    // CreateDialogParamW runs each page's WM_INITDIALOG before it returns, so this copy already
    // includes what DefaultPrintItem set there. Cancel goes back to that state, not to the one
    // before the pages were made.
    if (OEMDEV* saved = GetSavedDocSettings(s); saved && o) *saved = *o;
}

// ---- page 2126: print items ----

void Enable2126(HWND dlg, SheetPage* s) {
    const OEMDEV* o = GetDocSettings(s);
    if (!o) return;
    // Sets the state of the rows from the settings first; the hiding and locking below come after
    // it so that they have the last word.
    FollowPrintItems(dlg, o, kPage2126);
    // The reduced variant offers neither the distribution number nor the job number.
    // CloseReducedRows takes out the gap these rows leave.
    if (DlgType() == 2)
        Hide(dlg,
             {IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUMBER_ICON, IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUMBER,
              IDC_COPY_PROTECT_DIALOGS_CPE_START_NUMBER, IDC_COPY_PROTECT_DIALOGS_CPE_START_NUMBER_EDIT,
              IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUM_EDIT, IDC_COPY_PROTECT_DIALOGS_CPE_JOB_NUMBER});
    // Without the permission the choices are locked whatever the settings say. The two buttons
    // that open the date and distribution sub-dialogs are not in the list and keep the state they
    // had from FollowPrintItems.
    if (!HasChangePermission(s))
        Lock(dlg, {IDC_COPY_PROTECT_DIALOGS_CPE_TYPE, IDC_COPY_PROTECT_DIALOGS_CPE_STRING,
                   IDC_COPY_PROTECT_DIALOGS_CPE_STRING_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME,
                   IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME_FORMAT, IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME_FORMAT_EDIT,
                   IDC_COPY_PROTECT_DIALOGS_CPE_SERIAL_NUMBER, IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUMBER,
                   IDC_COPY_PROTECT_DIALOGS_CPE_START_NUMBER, IDC_COPY_PROTECT_DIALOGS_CPE_START_NUMBER_EDIT,
                   IDC_COPY_PROTECT_DIALOGS_CPE_JOB_NUMBER, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SETTING,
                   IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SIZE, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SIZE_LIST,
                   IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE_LIST,
                   IDC_COPY_PROTECT_DIALOGS_CPE_REFRESH_OPTION, IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT});
}

// The reduced variant hides the distribution and job rows: the print-item group closes over them and
// the text group moves up.
void CloseReducedRows(HWND dlg) {
    HWND group = GetDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_TYPE);
    // The distance is measured between the serial and the job row, so both controls and the group
    // must exist; otherwise the layout stays as the template has it.
    if (DlgType() != 2 || !group || !GetDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_SERIAL_NUMBER) ||
        !GetDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_JOB_NUMBER))
        return;
    // The height to take out, from the top of the serial row to the top of the job row. With the
    // serial row at 120 and the job row at 160, dy is 40. The function subtracts it from the
    // present layout, so a second call on the same window would shrink and shift it again;
    // WM_INITDIALOG calls it once.
    const int dy = ControlTop(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_JOB_NUMBER) -
                   ControlTop(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_SERIAL_NUMBER);
    RECT r = {};
    GetWindowRect(group, &r);
    // Only the height changes: the top edge stays and the bottom edge comes up by dy.
    SetWindowPos(group, nullptr, 0, 0, r.right - r.left, r.bottom - r.top - dy, SWP_NOMOVE | SWP_NOZORDER);
    // Each control of the text group moves by the same dy, so the spacing inside the group and its
    // distance to the group above are kept. The angle row moves along although this page hides it.
    for (int id : {IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SETTING, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SIZE,
                   IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SIZE_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE,
                   IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE_LIST})
        MoveControlUp(dlg, id, dy);
}

// Loads the whole page from the settings. The lists are refilled each time because a device
// refresh can change the string names, and they must be filled before a selection can be set in
// them.
void Show2126(HWND dlg, SheetPage* s) {
    const OEMDEV* o = GetDocSettings(s);
    if (!o) return;
    FillAll(dlg, {IDC_COPY_PROTECT_DIALOGS_CPE_STRING_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SIZE_LIST,
                  IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE_LIST});
    // The string list reaches this call through kPage2126, so the SelectAll below names only the
    // two text lists.
    ShowPrintItems(dlg, s, kPage2126);
    SelectAll(dlg, s, {IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SIZE_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE_LIST});
    Enable2126(dlg, s);
}

// Stores the page into the settings when the user changes tabs or presses OK. False means that the
// page has to stay, and in that case none of the stores below has run.
bool Leave2126(HWND dlg, SheetPage* s) {
    if (!PrintItemCheck(dlg, s, kPage2126.items, Enable2126)) return false;
    if (OEMDEV* o = GetDocSettings(s)) {
        // A template without the box (the driver's single page) keeps the setting.
        auto box = [&](int id, BYTE was) -> BYTE { return HasControl(dlg, id) ? (IsChecked(dlg, id) ? 1 : 0) : was; };
        o->bStamp = box(IDC_COPY_PROTECT_DIALOGS_CPE_STRING, o->bStamp);
        o->bTimeDate = box(IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME, o->bTimeDate);
        o->bSerialNo = box(IDC_COPY_PROTECT_DIALOGS_CPE_SERIAL_NUMBER, o->bSerialNo);
        o->bDistributionNumber = box(IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUMBER, o->bDistributionNumber);
        o->bJobNumber = box(IDC_COPY_PROTECT_DIALOGS_CPE_JOB_NUMBER, o->bJobNumber);
    }
    // The results are not needed: a list without a selection returns 0 and leaves its setting as
    // it was. The angle list is hidden but still holds the selection made by Show2126, so storing
    // it writes that value back.
    for (int id : {IDC_COPY_PROTECT_DIALOGS_CPE_STRING_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SIZE_LIST,
                   IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE_LIST})
        cpkit::StoreCombo(dlg, s, id);
    return true;
}

// Puts back this page's settings only; the fields of the method page are left to Default2145. When
// the settings or the defaults are not available nothing is copied, but the page is still loaded
// again from what is there.
void Default2126(HWND dlg, SheetPage* s) {
    FocusDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT);
    OEMDEV* o = GetDocSettings(s);
    const OEMDEV* d = GetDefaultSettings(Model(), s);
    if (o && d) {
        // The call covers the print items this page has in common with others; the assignments
        // after it add the string, the text size and angle and nStampType.
        DefaultPrintItems(o, d);
        o->nStampType = d->nStampType;
        o->nRecordStamp = d->nRecordStamp;
        o->nPatternSize = d->nPatternSize;
        o->nAngle = d->nAngle;
    }
    Show2126(dlg, s);
    WholePass(dlg, g_tip2126);
    // Show2126 has already ended with this call. It is repeated so that the enabled state is
    // worked out from the settings as they stand after WholePass.
    Enable2126(dlg, s);
}

// ---- page 2145 or 192: composite method ----

void Enable2145(HWND dlg, SheetPage* s) {
    const OEMDEV* o = GetDocSettings(s);
    if (!o) return;
    // 1 selects copy protection and any other value counts as stamp, the same reading as in
    // Set2145 and DrawMethodPicture. The two groups below get opposite states, so exactly one of
    // them is open.
    const bool protect = o->bCompositeMethod == 1;
    Follow(dlg,
           {IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT_SETTING, IDC_COPY_PROTECT_DIALOGS_CPE_CP_EFFECT,
            IDC_COPY_PROTECT_DIALOGS_CPE_CP_EFFECT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT,
            IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PATTERN,
            IDC_COPY_PROTECT_DIALOGS_CPE_CP_PATTERN_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR,
            IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_DENSITY_SETTING},
           protect);
    Follow(dlg,
           {IDC_COPY_PROTECT_DIALOGS_CPE_STAMP_SETTING, IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT,
            IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR,
            IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_SS_DENSITY_SETTING},
           !protect);
    // Comes after both Follow calls, which would otherwise open the controls again. The two
    // density buttons are not listed and keep the state given by the method.
    if (!HasChangePermission(s))
        Lock(dlg, {IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT, IDC_COPY_PROTECT_DIALOGS_CPE_STAMP,
                   IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT_SETTING, IDC_COPY_PROTECT_DIALOGS_CPE_CP_EFFECT,
                   IDC_COPY_PROTECT_DIALOGS_CPE_CP_EFFECT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT,
                   IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PATTERN,
                   IDC_COPY_PROTECT_DIALOGS_CPE_CP_PATTERN_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR,
                   IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_STAMP_SETTING,
                   IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT, IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT_LIST,
                   IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR, IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR_LIST,
                   IDC_COPY_PROTECT_DIALOGS_CPE_REFRESH_OPTION, IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT});
    // Monochrome leaves no colour to choose, so both colour rows are locked even for a user who
    // may change the rest.
    if (Mono(s))
        Lock(dlg, {IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR, IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST,
                   IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR, IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR_LIST});
}

// Brings radios and lists in line with the settings. The lists must have been filled before, since
// this function only selects; both WM_INITDIALOG and TAB_PAGE_SHOW call FillAll first.
void Set2145(HWND dlg, SheetPage* s) {
    const OEMDEV* o = GetDocSettings(s);
    if (!o) return;
    SetCheck(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT, o->bCompositeMethod == 1);
    // The exact opposite of the line above, so one of the two radios is checked for any stored
    // value.
    SetCheck(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_STAMP, o->bCompositeMethod != 1);
    SelectAll(dlg, s,
              {IDC_COPY_PROTECT_DIALOGS_CPE_CP_EFFECT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT_LIST,
               IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST});
    // The pattern list and the stamp lists take part only in dialog type 1. Leave2145 splits the
    // lists in the same way, and the two must agree: a list that was not selected here must not be
    // stored there.
    if (DlgType() == 1)
        SelectAll(dlg, s,
                  {IDC_COPY_PROTECT_DIALOGS_CPE_CP_PATTERN_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT_LIST,
                   IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR_LIST});
}

void Leave2145(HWND dlg, SheetPage* s) {
    OEMDEV* o = GetDocSettings(s);
    // Only the full page decides the method. In the other variants the stored value stays, because
    // an absent radio would read as unchecked and turn it into 0. One radio is enough, as the
    // other is its opposite.
    if (o && DlgType() == 1 && HasControl(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT))
        o->bCompositeMethod = IsChecked(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT) ? 1 : 0;
    // The placement and colour lists are hidden on this page but still carry the selection from
    // Set2145, so storing them keeps their settings.
    for (int id : {IDC_COPY_PROTECT_DIALOGS_CPE_CP_EFFECT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT_LIST,
                   IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST})
        cpkit::StoreCombo(dlg, s, id);
    if (DlgType() == 1)
        for (int id : {IDC_COPY_PROTECT_DIALOGS_CPE_CP_PATTERN_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT_LIST,
                       IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR_LIST})
            cpkit::StoreCombo(dlg, s, id);
}

// Resets the method page's fields, including the densities and the contrast that are edited in the
// colour sub-dialogs and have no control on this page. The print-item fields stay untouched.
void Default2145(HWND dlg, SheetPage* s) {
    FocusDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT);
    OEMDEV* o = GetDocSettings(s);
    const OEMDEV* d = GetDefaultSettings(Model(), s);
    if (o && d) {
        o->bCompositeMethod = d->bCompositeMethod;
        o->nPattern = d->nPattern;
        o->nBackPattern = d->nBackPattern;
        o->nCPE_CP_Placement = d->nCPE_CP_Placement;
        o->nCPE_CP_Color = d->nCPE_CP_Color;
        o->nCPE_SS_Placement = d->nCPE_SS_Placement;
        o->nCPE_SS_Color = d->nCPE_SS_Color;
        o->nCPE_CP_Density = d->nCPE_CP_Density;
        o->nCPE_CP_Contrast = d->nCPE_CP_Contrast;
        o->nCPE_SS_Density = d->nCPE_SS_Density;
    }
    Set2145(dlg, s);
    WholePass(dlg, g_tip2145);
    // The picture is drawn from bCompositeMethod, and Set2145 does not repaint it, so a method
    // changed by the reset would otherwise leave the old picture standing.
    if (DlgType() == 1)
        if (HWND picture = GetDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT_PICTURE))
            InvalidateRect(picture, nullptr, TRUE);
    Enable2145(dlg, s);
}

// Chooses the picture pair by the method now in the settings: 11110 and 11111 for method 1, 11108
// and 11109 for any other. Without settings or a device context nothing is drawn.
void DrawMethodPicture(HWND dlg, const DRAWITEMSTRUCT* item) {
    const OEMDEV* o = Oem(dlg);
    if (!o || !item->hDC) return;
    const bool protect = o->bCompositeMethod == 1;
    DrawPagePicture(item, protect ? 11110 : 11108, protect ? 11111 : 11109);
}

// The copy-protect colours of the driver's own dialog: magenta and cyan are refused in monochrome.
void MarkDriverColours(HWND dlg, const DRAWITEMSTRUCT* item) {
    const ModelData* m = Model();
    const OEMDEV* o = Oem(dlg);
    // Applies to the copy-protect colour list of models whose CopyProtect is 256; other
    // owner-drawn items pass through unchanged.
    if (!m || m->CopyProtect != 256 || !o || item->CtlID != IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST) return;
    // Windows sends item -1 when an owner-drawn combo box has nothing to show. Item data of 0 or
    // CB_ERR is no option pointer either, and it is dereferenced just below.
    if (item->itemID == static_cast<UINT>(-1) || !item->itemData || item->itemData == static_cast<ULONG_PTR>(CB_ERR))
        return;
    // The item data points at the option entry itself, so the mark is written into the entry and
    // not into a copy for this one drawing.
    auto* option = reinterpret_cast<OptionItem*>(item->itemData);
    const LONG v = option->nValue;
    // Worked out anew for each drawing, so a mark also goes away again. Value 6 with colour mode 1
    // gives 1; value 5 in that mode gives 0, and so does value 6 in any other mode.
    option->nValueHigh = (o->nColorMode == 1 && (v == 6 || v == 7)) ? 1 : 0;
}

}  // namespace
}  // namespace cpdlg

// The frame around the two pages. It stores no setting itself: leaving a tab or pressing OK sends
// the current page TAB_PAGE_LEAVE_STORE, and the page writes its controls into the settings or
// refuses.
INT_PTR CALLBACK CopyProtectEditDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    // Offered sees each message first. When it takes one, its result is the answer and nothing
    // below runs.
    if (Offered(2124, dlg, message, wp, lp, &hooked)) return hooked;
    SheetPage* s = PageOf(dlg);
    switch (message) {
        case WM_INITDIALOG: Init2124(dlg, lp); return FALSE;
        case WM_HELP: ShowDriverHelp(dlg, HELP_CONTEXT, 4700); return TRUE;
        case WM_CONTEXTMENU:
            // 1 and 2 are IDOK and IDCANCEL, 9 is the button that opens the same help topic under
            // WM_COMMAND. For this message wp holds the window that was clicked, so it is compared
            // with the handles.
            for (int id : {1, 2, 9})
                if (GetDlgItem(dlg, id) == reinterpret_cast<HWND>(wp)) return ShowDriverHelp(dlg, HELP_CONTEXT, 4700);
            return FALSE;
        case WM_NOTIFY:
            return OnTabNotify(dlg, kTab2124, reinterpret_cast<const NMHDR*>(lp), TAB_PAGE_LEAVE_STORE, false);
        case WM_COMMAND: {
            if (!s) return FALSE;
            const int id = LOWORD(wp);
            switch (id) {
                case IDOK:
                    // Asking the current page is enough: the other one was stored when the user
                    // left its tab, or was never brought up. If the page refuses, the dialog stays
                    // open.
                    if (!PageStays(CurrentPage(dlg, kTab2124), TAB_PAGE_LEAVE_STORE)) EndDialog(dlg, IDOK);
                    return TRUE;
                case IDCANCEL: CancelFrame(dlg, s); return TRUE;
                case 9: ShowDriverHelp(dlg, HELP_CONTEXT, 4700); return TRUE;
                // These ids belong to controls on the pages. A command for one of them that
                // arrives at the frame goes on to the current page with wp unchanged, because the
                // pages compare id and notification code together, and with the page's own control
                // as lParam.
                case IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT:
                case IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME_EDIT:
                case IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUM_EDIT:
                case IDC_COPY_PROTECT_DIALOGS_CPE_CP_DENSITY_SETTING:
                case IDC_COPY_PROTECT_DIALOGS_CPE_SS_DENSITY_SETTING:
                    if (HWND page = CurrentPage(dlg, kTab2124))
                        SendMessageW(page, WM_COMMAND, wp, reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
                    return TRUE;
            }
            return FALSE;
        }
        case WM_DESTROY:
            // The text table outlives the dialog, so its method row gets the ordinary template id
            // back here. EndDialog leads here as well when the pages could not be made.
            if (g_2124.second == IDD_COPY_PROTECT_REDUCED_METHOD_PANE) SwitchReducedPage(false);
            DestroyPages(g_2124.pages);
            return FALSE;
    }
    return FALSE;
}

// The print-item page. A click or a list choice changes the settings at once, and Enable2126 then
// runs because the choice may open or close other rows or may have been refused.
INT_PTR CALLBACK CopyProtectItemTabProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (Offered(2126, dlg, message, wp, lp, &hooked)) return hooked;
    SheetPage* s = PageOf(dlg);
    // Stands before the switch and works without the session pointer, since Windows can ask for
    // owner-drawn item sizes before WM_INITDIALOG has kept one.
    if (DrawOrMeasure(dlg, message, lp)) return TRUE;
    switch (message) {
        case WM_INITDIALOG: {
            Keep(dlg, lp);
            // The value read at the top dates from before Keep stored the pointer, so it has to be
            // read again.
            s = PageOf(dlg);
            ApplyTexts(dlg, Model() && Model()->CopyProtect == 256 ? "Dlg_CopyProtectDrvEdit" : "Dlg_CopyProtectEdit");
            // Comes before the first Show2126, so the controls are loaded from the settings it
            // leaves.
            if (OEMDEV* o = GetDocSettings(s)) DefaultPrintItem(o, true);
            SetLastUnchecked(s, -1);
            g_tip2126 = popupkit::StartTips(dlg);
            WholePass(dlg, g_tip2126);
            Show2126(dlg, s);
            if (NoReflect(s)) ShowDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_REFRESH_OPTION, FALSE);
            // The angle row is only hidden. Its list is still filled, selected and stored with the
            // others, which keeps the angle setting alive.
            Hide(dlg, {IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE, IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE_LIST});
            CloseReducedRows(dlg);
            return FALSE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHelp2126) ? TRUE : FALSE;
        // Loads the page again whenever its tab comes up, so it reflects what was changed on the
        // other page in the meantime.
        case TAB_PAGE_SHOW:
            WholePass(dlg, g_tip2126);
            Show2126(dlg, s);
            return TRUE;
        // The verdict travels through Answer: 0 lets the page go, 1 holds it. The returned TRUE
        // says only that the message was handled.
        case TAB_PAGE_LEAVE_STORE: Answer(dlg, Leave2126(dlg, s) ? 0 : 1); return TRUE;
        case WM_COMMAND:
            if (!s) return FALSE;
            // The whole wp is compared, id and notification code together, so other notifications
            // of the same controls fall through to FALSE.
            switch (wp) {
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_STRING, BN_CLICKED):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME, BN_CLICKED):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_SERIAL_NUMBER, BN_CLICKED):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUMBER, BN_CLICKED):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_JOB_NUMBER, BN_CLICKED):
                    OnPrintItemCheck(dlg, s, g_tip2126, LOWORD(wp));
                    Enable2126(dlg, s);
                    return TRUE;
                // CBN_SELENDOK comes when the user accepts a choice. CBN_SELCHANGE would also come
                // while moving through the open list, and would run the constraint check for
                // entries that are only passed over.
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_STRING_LIST, CBN_SELENDOK):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_SIZE_LIST, CBN_SELENDOK):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_TEXT_ANGLE_LIST, CBN_SELENDOK):
                    cpkit::ChangeControl(dlg, s, g_tip2126, LOWORD(wp));
                    Enable2126(dlg, s);
                    return TRUE;
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_DATE_TIME_EDIT, BN_CLICKED):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUM_EDIT, BN_CLICKED):
                    return OnItemButton(dlg, s, LOWORD(wp), kPage2126.buttons);
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_REFRESH_OPTION, BN_CLICKED):
                    // The 1 makes the fetch report its own failures, so nothing is left to do here
                    // when the device did not answer. After an answer the string names may differ
                    // and the list has to be filled again.
                    if (RefreshDeviceFileLists(dlg, s, 1) == 1) {
                        WholePass(dlg, g_tip2126);
                        Show2126(dlg, s);
                    }
                    return TRUE;
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT, BN_CLICKED):
                    Default2126(dlg, s);
                    return TRUE;
            }
            return FALSE;
        case WM_DESTROY: DropTip(g_tip2126); return FALSE;
    }
    return FALSE;
}

// The method page, for both the full and the reduced template. Controls that one template lacks
// are told apart by DlgType or HasControl in the functions above.
INT_PTR CALLBACK CopyProtectMethodTabProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    // The id comes from the frame's state and not from a constant, because this procedure serves
    // two templates.
    if (Offered(g_2124.second, dlg, message, wp, lp, &hooked)) return hooked;
    SheetPage* s = PageOf(dlg);
    if (message == WM_DRAWITEM && lp) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        // The picture is no list item, so it is drawn here and never reaches DrawOrMeasure.
        if (item->CtlID == IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT_PICTURE) {
            DrawMethodPicture(dlg, item);
            return TRUE;
        }
        // Has to run before DrawOrMeasure, so that the option already carries its mark when the
        // item is drawn.
        MarkDriverColours(dlg, item);
    }
    if (DrawOrMeasure(dlg, message, lp)) return TRUE;
    switch (message) {
        case WM_INITDIALOG:
            Keep(dlg, lp);
            s = PageOf(dlg);
            ApplyTexts(dlg, Model() && Model()->CopyProtect == 256 ? "Dlg_CopyProtectDrvEdit" : "Dlg_CopyProtectEdit");
            StoreStopIconRect(dlg, StopIconSlots());
            g_tip2145 = CreateToolTipWnd(dlg);
            // Selections can only be set in filled lists, so this comes before Set2145. All six
            // lists are named here, whichever template is open.
            FillAll(dlg, {IDC_COPY_PROTECT_DIALOGS_CPE_CP_EFFECT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT_LIST,
                          IDC_COPY_PROTECT_DIALOGS_CPE_CP_PATTERN_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST,
                          IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR_LIST});
            Set2145(dlg, s);
            Enable2145(dlg, s);
            // These rows are hidden after Enable2145 has set their state. Their lists keep their
            // contents and selections, and Leave2145 still reads them.
            Hide(dlg, {IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR, IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST,
                       IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR, IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR_LIST,
                       IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT_LIST,
                       IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT, IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT_LIST});
            if (NoReflect(s)) ShowDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_REFRESH_OPTION, FALSE);
            return FALSE;
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHelp2145) ? TRUE : FALSE;
        case TAB_PAGE_SHOW:
            WholePass(dlg, g_tip2145);
            FillAll(dlg, {IDC_COPY_PROTECT_DIALOGS_CPE_CP_EFFECT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT_LIST,
                          IDC_COPY_PROTECT_DIALOGS_CPE_CP_PATTERN_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST,
                          IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR_LIST});
            Set2145(dlg, s);
            Enable2145(dlg, s);
            return TRUE;
        case TAB_PAGE_LEAVE_STORE:
            Leave2145(dlg, s);
            // This page has nothing to refuse, so leaving it is always allowed.
            Answer(dlg, 0);
            return TRUE;
        case WM_COMMAND: {
            if (!s) return FALSE;
            const int id = LOWORD(wp);
            if (HIWORD(wp) == CBN_SELENDOK &&
                IsOneOf(id,
                        {IDC_COPY_PROTECT_DIALOGS_CPE_CP_EFFECT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_PLACEMENT_LIST,
                         IDC_COPY_PROTECT_DIALOGS_CPE_CP_PATTERN_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST,
                         IDC_COPY_PROTECT_DIALOGS_CPE_SS_PLACEMENT_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR_LIST})) {
                // A refused change has the old value back in the settings when this returns, so
                // Enable2145 reads the value that really holds.
                cpkit::ChangeControl(dlg, s, g_tip2145, id);
                Enable2145(dlg, s);
                return TRUE;
            }
            switch (wp) {
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT, BN_CLICKED):
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_STAMP, BN_CLICKED):
                    // Both radios take the same road. The picture and the two groups depend on the
                    // method, so both are brought up to date afterwards.
                    cpkit::ChangeControl(dlg, s, g_tip2145, id);
                    if (HWND picture = GetDlgItem(dlg, IDC_COPY_PROTECT_DIALOGS_CPE_COPY_PROTECT_PICTURE))
                        InvalidateRect(picture, nullptr, TRUE);
                    Enable2145(dlg, s);
                    return TRUE;
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_CP_DENSITY_SETTING, BN_CLICKED):
                    // The sub-dialog can change the colour setting behind this page's list, so
                    // after OK the list is selected again from the settings. The stamp button
                    // below does the same for its own list.
                    if (Popup(dlg, s, IDD_COPY_PROTECTION_COLOR, CopyProtectColorDlgProc) == IDOK)
                        cpkit::SelectCombo(dlg, s, IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST);
                    return TRUE;
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_SS_DENSITY_SETTING, BN_CLICKED):
                    if (Popup(dlg, s, IDD_STAMP_COLOR, StampColorDlgProc) == IDOK)
                        cpkit::SelectCombo(dlg, s, IDC_COPY_PROTECT_DIALOGS_CPE_SS_COLOR_LIST);
                    return TRUE;
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_REFRESH_OPTION, BN_CLICKED):
                    // The page sends itself the message for coming up, which runs the constraint
                    // pass, refills the lists with the new names and selects again, all in the
                    // order used for a tab change.
                    if (RefreshDeviceFileLists(dlg, s, 1) == 1) SendMessageW(dlg, TAB_PAGE_SHOW, 0, 0);
                    return TRUE;
                case MAKEWPARAM(IDC_COPY_PROTECT_DIALOGS_CPE_PRINTITEM_DEFAULT, BN_CLICKED):
                    Default2145(dlg, s);
                    return TRUE;
            }
            return FALSE;
        }
        case WM_DESTROY: DropTip(g_tip2145); return FALSE;
    }
    return FALSE;
}
