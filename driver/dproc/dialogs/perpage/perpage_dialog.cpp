// The Per Page Setting dialog (2297): the ten per-page lists of the user, edited on working copies.
// A combo chooses the list, an owner-drawn list view shows its entries between two rows that stand
// for the document's own settings, and the "Add / Edit" group (perpage_editor.cpp) edits the
// selected entry. OK hands the working copies to the sheet; Cancel puts the lists, the settings
// record and the constraint state back as they were at the start.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "constraints/constraint_engine.h"
#include "constraints/constraint_work_area.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/devmode_merge.h"
#include "base/disp_strings.h"
#include "base/feature_work_banks.h"
#include "base/inter_sheet_lists.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/text_rules.h"
#include "framework/work_area.h"
#include "framework/popup_kit.h"
#include "model_data.h"
#include "oemdev.h"
#include "framework/option_rows.h"
#include "pages/document/page_frame.h"
#include "device/papers/papers.h"
#include "dialogs/perpage/perpage_dialog_parts.h"
#include "dialogs/perpage/perpage_internal.h"
#include "dialogs/presets/preset_controls.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "texts/list_headings.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/memory.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/basics_ids.h"
#include "ids/copy_protect_dialogs_ids.h"
#include "ids/device_configure_ids.h"
#include "ids/page_frame_ids.h"
#include "ids/per_page_setting_ids.h"
#include "ids/perpage_popups_ids.h"

using namespace perpage;

namespace perpage {

// The settings record as the dialog found it, for Cancel.
std::unique_ptr<OEMDEV> g_savedSettings;

// The built-in table is walked with NextRow up to the row whose szName is empty. FindBuiltInList's
// result may be null, so each loop over it tests the pointer first.
const OptionItem* ListOptions() { return reinterpret_cast<const OptionItem*>(FindBuiltInList("PerPageSetting")); }

// Looks a list up by its number, which counts from 1, not by its place in the table. Null comes
// back when the table is absent or no row has that number, and callers must test for it. The const
// is cast away because UpdateListMark writes the mark of the returned row.
OptionItem* ListOption(LONG number) {
    for (const OptionItem* o = ListOptions(); o && o->szName[0]; o = NextRow(o))
        if (o->nValue == number) return const_cast<OptionItem*>(o);
    return nullptr;
}

void Focus(HWND dlg, int id) {
    if (HWND c = GetDlgItem(dlg, id)) SetFocus(c);
}

void ResetWorkEntry() { MakeFreshPerPageEntry(&PerPageEdit()->WorkEntry); }

// The page text of an entry as a terminated string.
void PageText(const ISPerPage& e, WCHAR (&text)[34]) {
    // The terminator comes from this clearing, not from the copy: szPageNumber must stay shorter
    // than the 34 characters of the buffer, so that at least one zero remains behind the copied
    // text.
    std::memset(text, 0, sizeof text);
    std::memcpy(text, e.szPageNumber, sizeof e.szPageNumber);
}

}  // namespace perpage

namespace {

constexpr int kNameEdit = IDC_PER_PAGE_SETTING_PER_PAGE_LIST_NAME_EDIT, kUp = IDC_PER_PAGE_SETTING_PER_PAGE_LIST_UP,
              kDown = IDC_PER_PAGE_SETTING_PER_PAGE_LIST_DOWN, kAdd = IDC_PER_PAGE_SETTING_PER_PAGE_LIST_ADD,
              kDelete = IDC_PER_PAGE_SETTING_PER_PAGE_LIST_DELETE,
              kIndexPaper = IDC_PER_PAGE_SETTING_PER_PAGE_TAB_PAPER_SETTING,
              kPunch = IDC_PER_PAGE_SETTING_PER_PAGE_PUNCH_SETTING,
              kStaple = IDC_PER_PAGE_SETTING_PER_PAGE_STAPLE_SETTING,
              kCaptionDetail = IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION_DETAIL,
              kAllDelete = IDC_PER_PAGE_SETTING_PER_PAGE_LIST_ALL_DEL, kHelp = 9;
constexpr int kStopIcons[] = {IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION_ICON,
                              IDC_PER_PAGE_SETTING_PER_PAGE_PUNCH_SETTING_ICON,
                              IDC_PER_PAGE_SETTING_PER_PAGE_STAPLE_SETTING_ICON, IDC_PER_PAGE_SETTING_CHANGE_ICON};
// The editor controls are switched as one group. The list ends with 0, at which enableAll in
// SetEnableStates stops, so a new id must go before it.
constexpr int kEditorIds[] = {IDC_PER_PAGE_SETTING_PER_PAGE_NUMBER,
                              IDC_PER_PAGE_SETTING_PER_PAGE_NUMBER_EDIT,
                              IDC_PER_PAGE_SETTING_PER_PAGE_NUM_EXP,
                              IDC_PER_PAGE_SETTING_PER_PAGE_NUM_EXP_LIST,
                              IDC_PER_PAGE_SETTING_CHANGE,
                              IDC_PER_PAGE_SETTING_CHANGE_LIST,
                              IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION,
                              IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION_LIST,
                              IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION,
                              IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION_EDIT,
                              IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION_DETAIL,
                              0};
constexpr int kInsertIds[] = {IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE, IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_EDIT,
                              IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_SPIN, IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_RANGE, 0};
// These controls are switched off when the session has no change permission. OK, Cancel and Help
// are absent on purpose of use: the dialog can still be read and closed.
constexpr int kLockedIds[] = {IDC_PER_PAGE_SETTING_LIST,
                              IDC_PER_PAGE_SETTING_PER_PAGE_LIST_NAME,
                              IDC_PER_PAGE_SETTING_PER_PAGE_LIST_NAME_LIST,
                              IDC_PER_PAGE_SETTING_PER_PAGE_LIST_NAME_EDIT,
                              IDC_PER_PAGE_SETTING_PER_PAGE_LIST_ADD,
                              IDC_PER_PAGE_SETTING_PER_PAGE_LIST_DELETE,
                              IDC_PER_PAGE_SETTING_PER_PAGE_LIST_ALL_DEL,
                              IDC_PER_PAGE_SETTING_PER_PAGE_PUNCH_SETTING,
                              IDC_PER_PAGE_SETTING_PER_PAGE_STAPLE_SETTING,
                              IDC_PER_PAGE_SETTING_PER_PAGE_TAB_PAPER_SETTING,
                              IDC_PER_PAGE_SETTING_PER_PAGE_ADD_EDIT,
                              IDC_PER_PAGE_SETTING_PER_PAGE_NUMBER,
                              IDC_PER_PAGE_SETTING_PER_PAGE_NUMBER_EDIT,
                              IDC_PER_PAGE_SETTING_PER_PAGE_NUM_EXP,
                              IDC_PER_PAGE_SETTING_CHANGE,
                              IDC_PER_PAGE_SETTING_CHANGE_LIST,
                              IDC_PER_PAGE_SETTING_PER_PAGE_LIST_UP,
                              IDC_PER_PAGE_SETTING_PER_PAGE_LIST_DOWN,
                              IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION,
                              IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION_EDIT,
                              IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION,
                              IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION_LIST,
                              IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE,
                              IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_EDIT,
                              IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_SPIN,
                              IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_RANGE,
                              0};

// Serves two readers: the help messages look a control's topic up here, and OnHelp walks it as a
// list of controls to measure, skipping those with topic -1. The pair {0, 0} ends both the table
// and that walk.
const HelpPair kHelpMap[] = {{IDC_PER_PAGE_SETTING_LIST, 3210},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_LIST_NAME, 3220},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_LIST_NAME_LIST, 3220},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_LIST_NAME_EDIT, 3230},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_LIST_NAME_VIEW, 3210},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_LIST_UP, 3240},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_LIST_DOWN, 3250},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_LIST_ADD, 3255},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_LIST_DELETE, 3260},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_TAB_PAPER_SETTING, 3270},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_PUNCH_SETTING, 3280},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_STAPLE_SETTING, 3290},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_ADD_EDIT, 3300},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_NUMBER, 3310},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_NUMBER_EDIT, 3310},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_NUM_EXP, 3310},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_NUM_EXP_LIST, 3300},
                             {IDC_PER_PAGE_SETTING_CHANGE, 3320},
                             {IDC_PER_PAGE_SETTING_CHANGE_LIST, 3320},
                             {IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE, 3360},
                             {IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_EDIT, 3360},
                             {IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_SPIN, 3360},
                             {IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_RANGE, 3360},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION, 3330},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION_LIST, 3330},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION, 3340},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION_EDIT, 3340},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION_DETAIL, 3350},
                             {IDC_PER_PAGE_SETTING_PREVIEW, DWORD(-1)},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION_ICON, DWORD(-1)},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_PUNCH_SETTING_ICON, DWORD(-1)},
                             {IDC_PER_PAGE_SETTING_PER_PAGE_STAPLE_SETTING_ICON, DWORD(-1)},
                             {IDC_PER_PAGE_SETTING_CHANGE_ICON, DWORD(-1)},
                             {IDC_PER_PAGE_SETTING_HINT_LAMP, DWORD(-1)},
                             {IDC_PER_PAGE_SETTING_HINT_TEXT, DWORD(-1)},
                             {IDC_PER_PAGE_SETTING_SEPARATOR, DWORD(-1)},
                             {0, 0}};

// The dialog selects or replaces rows itself: their notifications change nothing.
bool g_selecting = false;

// ---- The list combo -------------------------------------------------------------------------------

void FillListCombo(HWND dlg) {
    // Builds the rows from the option table and stores each OptionItem as item data. Drawing reads
    // the item data and not the added string, so the pointer is what ties a row to its list.
    HWND c = GetDlgItem(dlg, kListCombo);
    if (!c) return;
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    const PerPageEditState* s = PerPageEdit();
    for (const OptionItem* o = ListOptions(); o && o->szName[0]; o = NextRow(o)) {
        const LONG n = o->nValue;
        WCHAR name[INTER_SHEET_NAME_CHARS + 1] = {};
        // List numbers start at 1 and the array at 0: number 3 reads pWorkLists[2]. A number out
        // of range or a list without a working copy leaves the name empty.
        if (n >= 1 && n <= PER_PAGE_LIST_COUNT && s->pWorkLists[n - 1])
            std::memcpy(name, s->pWorkLists[n - 1]->szName, sizeof s->pWorkLists[n - 1]->szName);
        const LRESULT at = SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        // A negative result means that the combo could not add the row, so there is no row to
        // attach the pointer to.
        if (at >= 0) SendMessageW(c, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(o));
    }
    const OEMDEV* o = Settings(dlg);
    // The selected row is taken from the settings record and not from nCurList. Without a record
    // the combo is left with nothing selected.
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    if (o) SelectRowByValue(dlg, kListCombo, o->CoverMFP.nPerPageList);
}

void DrawListComboItem(const DRAWITEMSTRUCT* item) {
    DrawItemBackground(item);
    // The combo may ask for drawing with no item, shown by itemID -1, or with item data that is
    // missing or an error value. Then only the background and the focus are drawn and the pointer
    // is not followed.
    if (item->itemID != static_cast<UINT>(-1) && item->itemData && item->itemData != static_cast<ULONG_PTR>(CB_ERR)) {
        const auto* o = reinterpret_cast<const OptionItem*>(item->itemData);
        const LONG n = o->nValue;
        const PerPageEditState* s = PerPageEdit();
        WCHAR name[INTER_SHEET_NAME_CHARS + 1] = {};
        // The name is read from the working copy at drawing time, so a repaint shows the name as
        // it stands then. An unnamed list falls back to the text of its option row.
        if (n >= 1 && n <= PER_PAGE_LIST_COUNT && s->pWorkLists[n - 1])
            std::memcpy(name, s->pWorkLists[n - 1]->szName, sizeof s->pWorkLists[n - 1]->szName);
        DrawIconTextItem(item, RowMark(o) ? static_cast<WORD>(32516) : static_cast<WORD>(0),
                         name[0] ? name : RowText(o));
    }
    DrawRowFocus(item);
}

// The "PerPageSetting" mark of the current list follows its entries' conflicts.
void UpdateListMark() {
    // Works in one direction only: it clears the mark once no entry of the current list is in
    // conflict. While one conflict remains the mark keeps the value it has; this function does not
    // set it. nCurList counts from 0, hence the + 1 for the lookup.
    PerPageList* l = CurList();
    OptionItem* o = ListOption(PerPageEdit()->nCurList + 1);
    if (!o) return;
    bool conflict = false;
    for (LONG i = 0; i < EntryCount(l); ++i)
        if (EntryAt(i)->fgConflict) conflict = true;
    if (!conflict) RowMark(o) = 0;
}

// ---- Tab stop of the setting list -----------------------------------------------------------------

void SetSettingListTabStop(HWND dlg) {
    HWND box = GetDlgItem(dlg, kSettingList);
    if (!box) return;
    HDC dc = GetDC(box);
    // The names must be measured with the list box's own font, since a fresh device context
    // carries another one. The former font is selected back before the context is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(box, WM_GETFONT, 0, 0)));
    LONG widest = 0;
    for (const PerPageSettingRow& r : PerPageSettings()) {
        SIZE size{};
        GetTextExtentPoint32W(dc, r.szName, lstrlenW(r.szName), &size);
        if (size.cx > widest) widest = size.cx;
    }
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    LONG base = LOWORD(GetDialogBaseUnits());
    if (!base) base = 1;
    // Tab stops are given in dialog units, a quarter of the base width each, plus 10 units of gap.
    // With a widest name of 120 pixels and a base of 8 this gives 120 * 4 / 8 + 10 = 70 units. The
    // base was raised to 1 above if it was 0, to keep the division valid.
    INT stop = static_cast<INT>(widest * 4 / base + 10);
    SendMessageW(box, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
}

// ---- Start and end --------------------------------------------------------------------------------

void HideUnoffered(HWND dlg) {
    // Hides the controls of features that the model lacks; without model data all of them stay.
    // OnInit calls this before SetEnableStates, which switches controls through EnableIfVisible.
    const ModelData* m = Model();
    if (!m) return;
    if (!m->PPS_TabPaper)
        for (int id : {IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION, IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION_EDIT,
                       IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION_DETAIL})
            ShowDlgItem(dlg, id, FALSE);
    if (!m->PPS_TabPosition)
        for (int id : {IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION, IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION_LIST})
            ShowDlgItem(dlg, id, FALSE);
    if (!TabSetCount()) ShowDlgItem(dlg, kIndexPaper, FALSE);
    if (!m->PPS_PunchSetting) ShowDlgItem(dlg, kPunch, FALSE);
    if (!m->PPS_StapleSetting) ShowDlgItem(dlg, kStaple, FALSE);
    if (!m->PPS_InsertPage)
        for (int id : {IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE, IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_EDIT,
                       IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_SPIN, IDC_PER_PAGE_SETTING_PPS_INSERT_PAGE_RANGE})
            ShowDlgItem(dlg, id, FALSE);
}

// Sets the dialog up in a fixed order: state and working copies first, then the view and the
// editor that read them, then the engine run, and the snapshots for Cancel at the end. FALSE as
// the result keeps the system from setting the default focus.
BOOL OnInit(HWND dlg, LPARAM lp) {
    PerPageEditState* s = PerPageEdit();
    // The state is shared by all functions here and is not tied to a window, so it starts from
    // zero for each opening. Null list pointers and cleared flags below depend on this.
    std::memset(s, 0, sizeof *s);
    SetWindowLongPtrW(dlg, DWLP_USER, lp);
    SheetPage* session = PageOf(dlg);
    const ModelData* m = Model();
    OEMDEV* o = Settings(dlg);
    // The lambda only turns the raw bytes back into an entry for InsertPerPageListItem. The
    // registration is withdrawn in OnDestroy, so it lasts no longer than the dialog.
    SetPerPageListRowInserter([](HWND view, LONG row, BYTE* entry) {
        InsertPerPageListItem(view, row, reinterpret_cast<ISPerPage*>(entry));
    });
    if (m && m->PPS_OutPaperSize) BuildPerPageOutputSizeList(dlg, session);
    layout2::ApplyTexts(dlg, "Dlg_PerPageSetting");
    SetSettingListTabStop(dlg);
    // The list view is subclassed, and its former procedure is kept in g_viewProc until OnDestroy
    // puts it back.
    g_viewProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(View(dlg), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PerPageListViewProc)));
    LimitTextBox(dlg, session, kPageEdit, m && m->PPS_TabPaper ? 14 : 20);
    LimitTextBox(dlg, session, kCaptionEdit, 300);

    ConstraintWorkArea* w = Engine(dlg);
    for (int i = 0; i < PER_PAGE_LIST_COUNT; ++i) {
        // Each list is copied twice: one copy is edited, the other is kept for Cancel. Only the
        // edited one goes through PrepareWorkEntries, so the Cancel copy stays as the sheet had
        // it. A list that the sheet lacks is skipped and its two pointers remain null.
        const PerPageList* sheet = w ? w->PerPage.pLists[i] : nullptr;
        if (!sheet) continue;
        s->pWorkLists[i] = CopyInterSheetList(sheet);
        s->pCancelLists[i] = CopyInterSheetList(sheet);
        PrepareWorkEntries(dlg, s->pWorkLists[i]);
    }
    const LONG list = o ? o->CoverMFP.nPerPageList : 1;
    // Turns the number of the record, counted from 1, into an index counted from 0: 3 becomes 2. A
    // number outside the valid range, such as 0, selects the first list, and so does a missing
    // record.
    s->nCurList = list >= 1 && list <= PER_PAGE_LIST_COUNT ? list - 1 : 0;

    // The entries are numbered before the view is filled from them. SelectRow is silent, so no
    // notification loads row 0: the work entry and nCurRow have to be set by hand here.
    NumberTabEntries(dlg, FALSE);
    FillPerPageListView(dlg, session, TRUE);
    ResetWorkEntry();
    s->nCurRow = 0;
    SelectRow(dlg, 0);
    FillListCombo(dlg);

    SendDlgItemMessageW(dlg, kSettingList, LB_SETCURSEL, 0, 0);
    FillPerPageSettingList(dlg, true);
    FillPerPageValueCombo(dlg);
    SelectPerPageValue(dlg);
    FillTabPositionCombo(dlg);
    SelectTabPosition(dlg);
    CreateStopIconToolTips(dlg);
    StoreStopIconRect(dlg, StopIconSlots());

    // The marks of these rows are cleared before the first engine run, so that marks left from
    // earlier use do not show in this dialog.
    if (const OptionItem* staples = SettingList(3))
        for (const OptionItem* r = staples; r && r->szName[0]; r = NextRow(r)) RowMark(const_cast<OptionItem*>(r)) = 0;
    RunEngine(dlg, 0);
    ApplyPerPageDialogMarks(dlg);

    ShowHintText(dlg, session, kDialog, FALSE);
    // One pair of limits feeds three places that must agree: the range text, the number of digits
    // the edit accepts and the range of the spin control. With 1 and 999, three digits are enough.
    LONG lower = 1, upper = 999;
    GetInsertLimits(&lower, &upper);
    FormatDlgItemRange(dlg, kInsertRange, static_cast<DWORD>(lower), static_cast<DWORD>(upper));
    SendDlgItemMessageW(dlg, kInsertEdit, EM_LIMITTEXT, static_cast<WPARAM>(GetMaxDigitCount(lower, upper)), 0);
    SendDlgItemMessageW(dlg, kInsertSpin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dlg, kInsertEdit)), 0);
    if (SendDlgItemMessageW(dlg, kInsertSpin, UDM_GETBASE, 0, 0) != 10)
        SendDlgItemMessageW(dlg, kInsertSpin, UDM_SETBASE, 10, 0);
    SendDlgItemMessageW(dlg, kInsertSpin, UDM_SETRANGE32, static_cast<WPARAM>(lower), upper);
    ShowInsertPageRange(dlg);
    ShowInsertPageNum(dlg);

    HideUnoffered(dlg);
    SetEnableStates(dlg);

    // The snapshots are taken after the engine's opening run, so whatever that run changed is
    // already part of them. The nothrow form turns a failed allocation into a null pointer instead
    // of an exception inside a window procedure.
    if (o) {
        g_savedSettings.reset(new (std::nothrow) OEMDEV);
        if (g_savedSettings) std::memcpy(g_savedSettings.get(), o, sizeof *o);
    }
    // The engine's table is kept as one raw block. It comes from malloc and must therefore be
    // released with free, as OnDestroy does; the copy is skipped if the allocation failed.
    s->pSavedEngineEntries = static_cast<BYTE*>(std::malloc(EngineTableBytes()));
    if (FeatureWorkEntry* banks = FeatureWorkBanks(); banks && s->pSavedEngineEntries)
        std::memcpy(s->pSavedEngineEntries, banks, EngineTableBytes());
    // The mark of list n goes into slot n - 1. A number without an option row leaves the 0 from
    // the initial clearing.
    for (int n = 1; n <= PER_PAGE_LIST_COUNT; ++n)
        if (const OptionItem* opt = ListOption(n)) s->nSavedListMarks[n - 1] = static_cast<DWORD>(RowMark(opt));
    return FALSE;
}

void OnDestroy(HWND dlg) {
    PerPageEditState* s = PerPageEdit();
    // The engine's pointers to the working lists and to the edited entry are cleared before
    // FreeCopies. In the other order the engine would be left pointing into freed memory.
    if (ConstraintWorkArea* w = Engine(dlg)) {
        for (PerPageList*& l : w->PerPage.pDialogLists) l = nullptr;
        w->PerPage.pEditedEntry = nullptr;
        w->PerPage.nEditedIndex = 0;
    }
    // The framework's work area is packed: its pointers are written as bytes.
    if (FrameworkWorkArea* f = FrameworkArea(PageOf(dlg)))
        std::memset(f->pPerPageWorkLists, 0, sizeof f->pPerPageWorkLists);
    FreeCopies();
    // The child windows still exist while the dialog handles WM_DESTROY, so the list view gets its
    // own procedure back here for the messages still to come.
    if (g_viewProc) SetWindowLongPtrW(View(dlg), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_viewProc));
    g_viewProc = nullptr;
    if (g_images) ImageList_Destroy(g_images);
    g_images = nullptr;
    std::free(s->pSavedEngineEntries);
    s->pSavedEngineEntries = nullptr;
    g_savedSettings.reset();
    FreePerPageOutputSizeList();
    SetPerPageListRowInserter(nullptr);
    // Has to stay last: the steps above still read their pointers from this state. Clearing it
    // also leaves no freed pointer behind for the next opening.
    std::memset(s, 0, sizeof *s);
}

// ---- Selection in the list view -------------------------------------------------------------------

LRESULT OnItemChanging(HWND dlg, const NMLISTVIEW* nm) {
    // Returns 1 to refuse the change and 0 to allow it. Only a row that becomes newly selected and
    // differs from nCurRow is judged; deselection and focus changes pass.
    PerPageEditState* s = PerPageEdit();
    if (!(nm->uChanged & LVIF_STATE) || !(nm->uNewState & LVIS_SELECTED) || (nm->uOldState & LVIS_SELECTED)) return 0;
    if (nm->iItem == s->nCurRow) return 0;
    // Second half of a refusal that was not made by key. If row 2 holds an invalid entry and row 4
    // is clicked, the first notification is refused and sets this flag; the next attempt to select
    // another row is refused without a new check, and row 2 is selected again.
    if (s->bVetoPending) {
        s->bVetoPending = FALSE;
        SelectRow(dlg, s->nCurRow);
        return 1;
    }
    // The row may be left freely when it is one of the document's rows, while an entry is being
    // added, or when the entry passes its check.
    if (!IsEntryRow(dlg, s->nCurRow) || s->bAdding || CheckPerPageEntry(dlg)) return 0;
    Focus(dlg, kPageEdit);
    if (s->bKeyDown) {
        // After a key press the old row is selected again at once and no flag is left for a later
        // notification. SelectRow is silent, so this call does not lead back into the check.
        SelectRow(dlg, s->nCurRow);
        s->bKeyDown = FALSE;
    } else {
        s->bVetoPending = TRUE;
    }
    return 1;
}

void OnItemChanged(HWND dlg, const NMLISTVIEW* nm) {
    PerPageEditState* s = PerPageEdit();
    // Here nCurRow still names the row being left, which is how a repeated notice for the current
    // row is told from a real change.
    if (!(nm->uChanged & LVIF_STATE) || !(nm->uNewState & LVIS_SELECTED) || nm->iItem == s->nCurRow) return;
    const LONG row = nm->iItem;
    if (IsEntryRow(dlg, row)) {
        LoadRowIntoEditor(dlg, row);
        FillPerPageSettingList(dlg, true);
        // The engine run can itself lead to selection changes. bInSelChange keeps such a nested
        // change from starting another run; it still loads its row and refreshes the editor.
        if (!s->bInSelChange && !s->bAdding) {
            s->bInSelChange = TRUE;
            const LONG answer = RunEngine(dlg, kListView);
            // Row 0 belongs to the document, so the entry of a row is found one place lower: row 3
            // shows entry 2.
            ISPerPage* e = EntryAt(row - 1);
            if (answer == 103 && e) {
                // The engine's corrected copy went into WorkEntry: the row takes it.
                std::memcpy(e, &s->WorkEntry, sizeof *e);
                FillListCombo(dlg);
                ReinsertRow(dlg, row);
                SelectRow(dlg, row);
                WCHAR text[34];
                PageText(*e, text);
                SetPageEditText(dlg, text);
                FillPerPageSettingList(dlg, true);
                InvalidateRect(View(dlg), nullptr, FALSE);
                UpdateListMark();
                // The entry is no longer the one the engine judged, so it is run again on the
                // corrected values. The answer of this second run is not used, which keeps the
                // correction from repeating.
                RunEngine(dlg, kListView);
            } else if (answer == 104) {
                // For this answer the editor is emptied and put on its first setting. Setting the
                // text makes the edit control send change notifications at once; bBusy is up
                // meanwhile to mark them as the dialog's own.
                s->bBusy = TRUE;
                SetDlgItemTextW(dlg, kPageEdit, u"");
                SendDlgItemMessageW(dlg, kSettingList, LB_SETCURSEL, 0, 0);
                FillPerPageSettingList(dlg, true);
                s->bBusy = FALSE;
            }
            s->bInSelChange = FALSE;
        }
        RefreshEditor(dlg);
    } else {
        // A document row has no entry to check, so no engine run takes place. The value combo and
        // the insert page fields are refilled, and the caption is emptied under bBusy.
        LoadRowIntoEditor(dlg, row);
        FillPerPageSettingList(dlg, true);
        FillPerPageValueCombo(dlg);
        SelectPerPageValue(dlg);
        s->bBusy = TRUE;
        SetDlgItemTextW(dlg, kCaptionEdit, u"");
        s->bBusy = FALSE;
        ShowInsertPageRange(dlg);
        ShowInsertPageNum(dlg);
    }
    // Both kinds of row end here, because the buttons and the preview depend on the row and on the
    // work entry that were just loaded.
    SetEnableStates(dlg);
    RefreshPreview(dlg);
}

// Help, or in the clip-test mode the measurement of the dialog's texts.
void OnHelp(HWND dlg) {
    if (!IsClipTestMode(dlg, GetSessionPrinter(PageOf(dlg)))) {
        layout2::ShowHelpTopic(dlg, 3201);
        return;
    }
    const WCHAR* title = u"Per Page Settings - Edit List Dialog";
    ClipTest_Trace(title, TRUE);
    // The texts are measured through the help table, so a control with no topic is not measured.
    // The contents of the list and the combos are checked separately below.
    for (const HelpPair* h = kHelpMap; h->control; ++h)
        if (h->topic != DWORD(-1)) ClipTest_CheckItem(dlg, static_cast<int>(h->control), 0, 0);
    ClipTest_CheckListItems(dlg, kSettingList, u"PerPageAddEdit List", 0, 0);
    ClipTest_CheckComboItems(dlg, kListCombo, u"PerPageListName Combo", 0, 0);
    ClipTest_CheckComboItems(dlg, kValueCombo, u"PerPageSettingChange Combo", 0, 0);
    ClipTest_CheckComboItems(dlg, kTabCombo, u"PerPageTabPosition Combo", 0, 0);
    ClipTest_Trace(title, FALSE);
}

INT_PTR OnCommand(HWND dlg, int id, int code) {
    PerPageEditState* s = PerPageEdit();
    switch (id) {
        case IDOK: OnOk(dlg); return TRUE;
        case IDCANCEL: OnCancel(dlg); return TRUE;
        case kHelp: OnHelp(dlg); return TRUE;
        case kListCombo:
            // CBN_SELENDOK arrives when a choice is confirmed. Moving through the open list and
            // leaving it with Escape therefore does not change the list.
            if (code == CBN_SELENDOK) OnListChanged(dlg);
            return TRUE;
        case kAdd:
            if (code == BN_CLICKED) OnAdd(dlg);
            return TRUE;
        case kDelete:
            if (code == BN_CLICKED) OnDelete(dlg);
            return TRUE;
        case kUp:
            if (code == BN_CLICKED) OnMove(dlg, true);
            return TRUE;
        case kDown:
            if (code == BN_CLICKED) OnMove(dlg, false);
            return TRUE;
        case kNameEdit:
            if (code != BN_CLICKED) return TRUE;
            // The combo is rebuilt after OK because its rows were filled with the names as they
            // were before the edit.
            if (OpenPopup(dlg, IDD_PER_PAGE_LIST_NAME, ListNameEditDlgProc) == IDOK) FillListCombo(dlg);
            RefreshPreview(dlg);
            return TRUE;
        case kCaptionDetail:
            if (code != BN_CLICKED) return TRUE;
            // After OK the caption is copied from the row's entry into WorkEntry. The preview and
            // SetEnableStates read WorkEntry and would otherwise go on with the old caption.
            if (OpenPopup(dlg, IDD_TAB_TEXT_DETAILS, CaptionDetailDlgProc) == IDOK) {
                if (ISPerPage* e = CurrentRowEntry(dlg))
                    std::memcpy(&s->WorkEntry.TabText, &e->TabText, sizeof e->TabText);
            }
            RefreshPreview(dlg);
            return TRUE;
        case kPunch:
            if (code != BN_CLICKED) return TRUE;
            OpenPopup(dlg, IDD_PER_PAGE_HOLE_PUNCH, PunchSettingDlgProc);
            // The popup's answer is not looked at: this follow-up runs after Cancel as well as
            // after OK.
            AfterFinishingPopup(dlg);
            return TRUE;
        case kStaple:
            if (code != BN_CLICKED) return TRUE;
            OpenPopup(dlg, IDD_PER_PAGE_STAPLE, StapleSettingDlgProc);
            AfterFinishingPopup(dlg);
            return TRUE;
        case kIndexPaper:
            if (code == BN_CLICKED) OnIndexPaper(dlg);
            return TRUE;
        // Whatever is not handled above belongs to the "Add / Edit" group, and its answer tells
        // whether the message was taken.
        default: return EditorCommand(dlg, id, code) ? TRUE : FALSE;
    }
}

INT_PTR OnDrawItem(HWND dlg, const DRAWITEMSTRUCT* item) {
    if (!item) return FALSE;
    const int id = static_cast<int>(item->CtlID);
    for (int icon : kStopIcons)
        if (icon == id) {
            ReqDrawStopInfoIcon(dlg, icon, item, StopIconSlots());
            return TRUE;
        }
    switch (id) {
        case kListView: DrawRow(dlg, item); return TRUE;
        case kListCombo: DrawListComboItem(item); return TRUE;
        case kSummary: {
            const PerPageEditState* s = PerPageEdit();
            // The tab picture needs a real entry that uses tab paper. A view with only two rows
            // holds just the document's own settings and so gets the sheet picture, whatever
            // WorkEntry contains.
            const bool tab = ViewRows(dlg) > 2 && s->WorkEntry.fgUseTabPaper && IsEntryRow(dlg, s->nCurRow);
            if (tab)
                DrawPerPageTabPreview(dlg, item->hDC, &item->rcItem, PageOf(dlg));
            else
                DrawPerPageSheetPreview(dlg, item->hDC, &item->rcItem, PageOf(dlg));
            return TRUE;
        }
        case IDC_PER_PAGE_SETTING_HINT_LAMP: DrawBitmapItem(item); return TRUE;
        default: return DrawEditorItem(dlg, item) ? TRUE : FALSE;
    }
}

}  // namespace

// ---- Shared with the editor, the pictures and the engine ------------------------------------------

namespace perpage {

void SetEnableStates(HWND dlg) {
    // Works out the states anew from the row, the work entry and the model. Later steps override
    // earlier ones, so their order is part of the rule.
    PerPageEditState* s = PerPageEdit();
    const ModelData* m = Model();
    SheetPage* session = PageOf(dlg);
    PerPageList* l = CurList();
    auto enable = [&](int id, BOOL on) {
        HWND c = GetDlgItem(dlg, id);
        if (!c) return;
        // A disabled control must not keep the focus, or the keyboard would stop working in the
        // dialog. The move to the list view is posted, so it happens after the states are set; the
        // message before it releases a button that is still drawn as pressed.
        if (!on && GetFocus() == c) {
            SendMessageW(c, BM_SETSTATE, FALSE, 0);
            PostMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(View(dlg)), TRUE);
        }
        EnableIfVisible(dlg, id, on);
    };
    auto enableAll = [&](const int* ids, BOOL on) {
        for (; *ids; ++ids) enable(*ids, on);
    };
    enable(kAdd, EntryCount(l) < EntryLimit());
    const LONG row = s->nCurRow;
    if (!IsEntryRow(dlg, row)) {
        for (int id : {kUp, kDown, kDelete}) enable(id, FALSE);
        enable(kIndexPaper, TRUE);
        enableAll(kEditorIds, FALSE);
        enableAll(kInsertIds, FALSE);
    } else {
        const ISPerPage& w = s->WorkEntry;
        enable(kUp, row > 1);
        // The last row is the document's, so the last entry is at ViewRows - 2. With 5 rows the
        // entries are rows 1 to 3: row 1 cannot move up and row 3 cannot move down.
        enable(kDown, row < ViewRows(dlg) - 2);
        enable(kDelete, TRUE);
        // A conflict alone leaves the editor usable; the group is locked only if the conflict was
        // also declined.
        enableAll(kEditorIds, !(w.fgConflict && w.fgConflictDeclined));
        const BOOL tab = w.fgUseTabPaper != 0;
        // These four are also in the group above, so this test has to come after it. In the other
        // order the group would enable them for entries without tab paper.
        for (int id : {IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION, IDC_PER_PAGE_SETTING_PER_PAGE_CAPTION_EDIT,
                       IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION, IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION_LIST})
            enable(id, tab);
        enable(kIndexPaper, TRUE);
        WCHAR caption[2] = {};
        std::memcpy(caption, w.TabText.szText, sizeof(WCHAR));
        // The details are offered only when the caption has a first character, that is, when it is
        // not empty.
        enable(kCaptionDetail, caption[0] != 0);
        enableAll(kInsertIds, IsPostInserterEntry(w));
        const OEMDEV* o = Settings(dlg);
        // -1 is a third state beside TRUE and FALSE: the current kind has no rule of its own, and
        // the value controls keep what the group gave them.
        BOOL value = -1;
        switch (s->nCurKind) {
            case 12:
                // Kind 12 is locked only if the model has output sizes, its EntryPaperType is 2,
                // and the entry has an output size or source 1001 or 1002. With such a model,
                // output size 0 and source 1001 lock it, while output size 0 and source 5 leave it
                // open.
                value = !(m && m->PPS_OutPaperSize && m->EntryPaperType == 2 &&
                          (w.nOutPaperSize || w.nPaperSource == 1001 || w.nPaperSource == 1002));
                break;
            // On a model with output sizes, kind 14 can be changed only once an output size is
            // set; on other models it stays open.
            case 14: value = !(m && m->PPS_OutPaperSize) || w.nOutPaperSize != 0; break;
            case 15: value = !(o && CheckPerPageStapleRule(o)); break;
            default: break;
        }
        if (value != -1) {
            enable(IDC_PER_PAGE_SETTING_CHANGE, value);
            enable(kValueCombo, value);
        }
    }
    ShowDlgItem(dlg, kAllDelete, FALSE);
    // Comes last because it only switches off and must win over every state set above.
    if (!HasChangePermission(session)) enableAll(kLockedIds, FALSE);
}

void RefreshPreview(HWND dlg) {
    // Only asks for a repaint; the picture is drawn later, when OnDrawItem is called for this
    // control. FALSE leaves the background unerased, which avoids flicker.
    if (HWND c = GetDlgItem(dlg, kSummary)) InvalidateRect(c, nullptr, FALSE);
}

void SelectRow(HWND dlg, LONG row) {
    HWND view = View(dlg);
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    // Selects the row in the view only: with the flag up, the notifications load no editor and do
    // not move nCurRow, which is left to the caller. The former value is put back instead of
    // false, so a call made while the flag is already up does not lower it too early.
    const bool busy = g_selecting;
    g_selecting = true;
    SendMessageW(view, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    g_selecting = busy;
}

void ReinsertRow(HWND dlg, LONG row) {
    ISPerPage* e = IsEntryRow(dlg, row) ? EntryAt(row - 1) : nullptr;
    if (!e) return;
    HWND view = View(dlg);
    const bool busy = g_selecting;
    g_selecting = true;  // the notifications of the replaced row change nothing
    // The new row goes in first and pushes the old one down, and then the old one is deleted. For
    // row 2 the old row moves to 3 and is removed there. The selection is lost with the old row,
    // hence the SelectRow at the end.
    InsertPerPageListItem(view, row, e);
    SendMessageW(view, LVM_DELETEITEM, static_cast<WPARAM>(row + 1), 0);
    g_selecting = busy;
    SelectRow(dlg, row);
}

void Renumber(HWND dlg) {
    // Numbers the entries from 1 in the order the view shows them, leaving out the first and last
    // rows. A view of 5 rows gives 1, 2 and 3; with fewer than 3 rows there is no entry to number.
    if (ViewRows(dlg) < 3) return;
    for (LONG row = 1; row < ViewRows(dlg) - 1; ++row) {
        auto* e = reinterpret_cast<ISPerPage*>(GetPerPageRowEntry(View(dlg), row));
        if (e) e->nIndex = row;
    }
}

}  // namespace perpage

INT_PTR CALLBACK PerPageSettingDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    // The hook comes before everything else and can take any message, even the one that starts the
    // dialog. What it leaves goes through ComboBehaviourProc, whose result is not used, and then
    // to the handlers below.
    if (layout2::OfferToHook(kDialog, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    switch (message) {
        case WM_INITDIALOG: return OnInit(dlg, lp);
        case WM_COMMAND: return OnCommand(dlg, LOWORD(wp), HIWORD(wp));
        case WM_NOTIFY: {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
            if (!hdr) return FALSE;
            if (hdr->idFrom == kListView && hdr->code == LVN_ITEMCHANGING) {
                // A dialog procedure hands the answer to a notification back through
                // DWLP_MSGRESULT; the return value only says that it was handled. Here 1 stops the
                // selection change, and the dialog's own selections are always let through with 0.
                SetWindowLongPtrW(dlg, DWLP_MSGRESULT,
                                  g_selecting ? 0 : OnItemChanging(dlg, reinterpret_cast<const NMLISTVIEW*>(lp)));
                return TRUE;
            }
            if (hdr->idFrom == kListView && hdr->code == LVN_ITEMCHANGED) {
                if (!g_selecting) OnItemChanged(dlg, reinterpret_cast<const NMLISTVIEW*>(lp));
                return TRUE;
            }
            // Notifications from other controls are offered to the editor's spin handling; the
            // rest stay unhandled.
            if (EditorSpin(dlg, hdr)) return TRUE;
            return FALSE;
        }
        case WM_DRAWITEM: {
            const INT_PTR done = OnDrawItem(dlg, reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
            if (done) SetWindowLongPtrW(dlg, DWLP_MSGRESULT, TRUE);
            return done;
        }
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (!mi) return FALSE;
            // Owner-drawn controls can ask for their height while they are being created, before
            // WM_INITDIALOG. Only constants may be used here, since the dialog's state is not set
            // up yet.
            if (mi->CtlID == kListCombo || mi->CtlID == kValueCombo || mi->CtlID == kTabCombo) {
                mi->itemHeight = 16;
                SetWindowLongPtrW(dlg, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            if (mi->CtlID == kListView) {
                mi->itemHeight = 18;
                SetWindowLongPtrW(dlg, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            return FALSE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHelpMap) ? TRUE : FALSE;
        case WM_USER + 256:
            // Scrolls the current row into view. FALSE means that a partly visible row is not
            // enough and is scrolled in completely.
            SendMessageW(View(dlg), LVM_ENSUREVISIBLE, static_cast<WPARAM>(PerPageEdit()->nCurRow), FALSE);
            return TRUE;
        // Closing the window counts as Cancel, so the edits are undone and not just dropped.
        case WM_CLOSE: OnCancel(dlg); return TRUE;
        case WM_DESTROY: OnDestroy(dlg); return FALSE;
        default: return FALSE;
    }
}
