// The Index Paper Setting popup (templates 140 and 209) of the Per Page Setting dialog: the tab paper
// size, the number of tabs and the four spacings of the working list's tab sets. Every change goes
// into the set at once; Cancel puts both sets back from the work area's backup.
#include <cstring>

#include "base/disp_strings.h"
#include "base/locale_paper.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/work_area.h"
#include "framework/popup_kit.h"
#include "model_data.h"
#include "oemdev.h"
#include "framework/option_rows.h"
#include "pages/document/page_frame.h"
#include "stores/per_page_entry.h"
#include "dialogs/perpage/perpage_dialog.h"
#include "dialogs/perpage/perpage_handover.h"
#include "device/papers/papers.h"
#include "proc_state.h"
#include "framework/text_rules.h"
#include "texts/message_compose.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/memory.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/perpage_popups_ids.h"
#include "texts/message_ids.h"

using namespace layout2;

namespace {

// Edits the two tab sets of the working list through one dialog. g_set says which set the controls
// show; Set and Put read and write that set as a whole record, and the handlers change it field by
// field. The largest gap follows from the stored paper and tab count, so a change of either must
// be stored before the limits and then the gap box are refreshed. OK checks the four numbers and
// may bring the output sizes of entries into line, while Cancel copies both saved sets back.
// OnTabPopupSpin also serves the size edit of the caption popup.
constexpr WORD kDialog = 140;
constexpr int kPaper = IDC_PERPAGE_POPUPS_TAB_PAPER_PAPER_SIZE_LIST,
              kTabs = IDC_PERPAGE_POPUPS_TAB_PAPER_NUMOF_TAB_LIST, kTypes = IDC_PERPAGE_POPUPS_TAB_PAPER_TYPE_LIST,
              kSummary = IDC_PERPAGE_POPUPS_TAB_PAPER_PREVIEW;
constexpr int kAbove = IDC_PERPAGE_POPUPS_TAB_PAPER_SPACE_ABOVE_EDIT,
              kBelow = IDC_PERPAGE_POPUPS_TAB_PAPER_SPACE_BELOW_EDIT, kGap = IDC_PERPAGE_POPUPS_TAB_PAPER_GAP_EDIT,
              kTextPos = IDC_PERPAGE_POPUPS_TAB_PAPER_TEXT_POSITION_EDIT;
// The summary's label and tab texts: four labels and five tabs of 32 characters, the count between.

LONG g_set = 0;
// Texts of the preview, allocated by Open and released by FreeSummary. It is null outside that
// span and after a failed allocation, so its users test it first.
IndexPaperSummaryTexts* g_summary = nullptr;
HWND g_tip = nullptr;

// One spacing: its edit, its up-down, the label that shows the allowed range, and the member of
// the set that holds the number.
struct NumberBox {
    int edit, spin, range;
    // A pointer to member lets the same functions serve the four spacings: t.*b.field picks the
    // right one.
    LONG TabPaper::*field;
    // True when the number may be negative. It chooses the limits in Limits and is passed to
    // FilterEdit.
    bool sign;
    LONG message;  // the OK check's range message
};
// The order matters: OnPaper, OnTabs and UpdateTabGapControls reach the gap as kBoxes[2], so a box
// inserted before it would make them work on the wrong spacing.
const NumberBox kBoxes[4] = {
    {kAbove, IDC_PERPAGE_POPUPS_TAB_PAPER_SPACE_ABOVE_SPIN, IDC_PERPAGE_POPUPS_TAB_PAPER_SP_ABOVE_RANGE,
     &TabPaper::nSpaceAbove, false, 60},
    {kBelow, IDC_PERPAGE_POPUPS_TAB_PAPER_SPACE_BELOW_SPIN, IDC_PERPAGE_POPUPS_TAB_PAPER_SP_BELOW_RANGE,
     &TabPaper::nSpaceBelow, false, 61},
    {kGap, IDC_PERPAGE_POPUPS_TAB_PAPER_GAP_SPIN, IDC_PERPAGE_POPUPS_TAB_PAPER_GAP_RANGE, &TabPaper::nGap, false, 62},
    {kTextPos, IDC_PERPAGE_POPUPS_TAB_PAPER_TEXT_POSITION_SPIN, IDC_PERPAGE_POPUPS_TAB_PAPER_TEXT_POS_RANGE,
     &TabPaper::nTextPosition, true, 63}};

// The list that chooses the set is locked along with the settings, so without the change
// permission the popup stays on the first set. OK, Cancel and help are not listed and remain
// usable.
const int kLocked[] = {IDC_PERPAGE_POPUPS_TAB_PAPER_TYPE_LIST,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_LIST_NAME,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_PAPER,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_PAPER_SIZE,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_PAPER_SIZE_LIST,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_NUMOF_TAB,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_NUMOF_TAB_LIST,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_POSITION_ADJ,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_SPACE_ABOVE,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_SPACE_ABOVE_EDIT,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_SPACE_ABOVE_SPIN,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_SP_ABOVE_RANGE,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_SPACE_BELOW,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_SPACE_BELOW_EDIT,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_SPACE_BELOW_SPIN,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_SP_BELOW_RANGE,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_GAP,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_GAP_EDIT,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_GAP_SPIN,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_GAP_RANGE,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_TEXT_POSITION,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_TEXT_POSITION_EDIT,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_TEXT_POSITION_SPIN,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_TEXT_POS_RANGE,
                       IDC_PERPAGE_POPUPS_DEFAULT,
                       0};
// Label, edit, up-down and range text of one spacing share a number, so the help is the same
// wherever the user points.
const HelpPair kHelp[] = {{IDC_PERPAGE_POPUPS_TAB_PAPER_TYPE, 3799},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_TYPE_LIST, 3799},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_SETTINGS, 3800},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_LIST_NAME, 3800},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_PREVIEW, DWORD(-1)},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_PAPER, 3820},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_PAPER_SIZE, 3830},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_PAPER_SIZE_LIST, 3830},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_NUMOF_TAB, 3840},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_NUMOF_TAB_LIST, 3840},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_POSITION_ADJ, 3850},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_SPACE_ABOVE, 3860},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_SPACE_ABOVE_EDIT, 3860},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_SPACE_ABOVE_SPIN, 3860},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_SP_ABOVE_RANGE, 3860},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_SPACE_BELOW, 3870},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_SPACE_BELOW_EDIT, 3870},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_SPACE_BELOW_SPIN, 3870},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_SP_BELOW_RANGE, 3870},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_GAP, 3880},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_GAP_EDIT, 3880},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_GAP_SPIN, 3880},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_GAP_RANGE, 3880},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_TEXT_POSITION, 3890},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_TEXT_POSITION_EDIT, 3890},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_TEXT_POSITION_SPIN, 3890},
                          {IDC_PERPAGE_POPUPS_TAB_PAPER_TEXT_POS_RANGE, 3890},
                          {IDC_PERPAGE_POPUPS_HINT_LAMP, DWORD(-1)},
                          {IDC_PERPAGE_POPUPS_SEPARATOR, DWORD(-1)},
                          {IDC_PERPAGE_POPUPS_DEFAULT, 9510},
                          {0, 0}};

// The list box for choosing a set is filled only when the setting is exactly 2; a missing model
// counts as a single set.
bool TwoSets() {
    const ModelData* m = Model();
    return m && m->PPS_TabPaperSetting == 2;
}

PerPageList* List(HWND dlg) { return HandOverList(PageOf(dlg)); }
// Hands out a copy, so a change takes effect only when Put is called with it. Both go by g_set,
// which must be switched before another set is read or written.
TabPaper Set(HWND dlg) { return ReadTabSet(List(dlg), g_set); }
void Put(HWND dlg, const TabPaper& t) { WriteTabSet(List(dlg), g_set, t); }

// These rows come from the model and not from a built-in list. Without a model there are none, and
// PaperRecord finds nothing.
const OptionItem* PaperRows() {
    const ModelData* m = Model();
    return m ? reinterpret_cast<const OptionItem*>(m->pTabPaperPaperSize) : nullptr;
}
// A paper row begins like an OptionItem and carries dimensions and tab offset as well, so the row
// found by its value can be read as a TabPaperSizeRecord. Null means that the paper is not
// offered.
const TabPaperSizeRecord* PaperRecord(LONG code) {
    for (const OptionItem* row = PaperRows(); row; row = NextRow(row))
        if (row->nValue == code) return reinterpret_cast<const TabPaperSizeRecord*>(row);
    return nullptr;
}
// The default from ProcTabPaperDefault wins over the built-in one. The result is a copy, which
// callers may change freely.
TabPaper DefaultSet() {
    const TabPaper* d = ProcTabPaperDefault();
    return d ? *d : kBuiltInTabPaper;
}

// The largest gap between tabs (mm) for the paper and the tab count.
LONG GetMaxTabGap(LONG paper, LONG tabs) {
    // From 10 tabs on, one more tab costs 1 mm: 10 tabs give 19 and 15 give 14. At 9 tabs the
    // formula would give just the flat 20 used below.
    if (paper == 1 && tabs >= 10 && tabs <= 15) return 29 - tabs;
    // Other papers start one tab later: 11 tabs give 19 and 15 give 15, while 10 tabs still have
    // 20.
    if (paper != 1 && tabs >= 11 && tabs <= 15) return 30 - tabs;
    return 20;
}
// Reads the stored set and not the combos, so a new paper or tab count must be Put before this
// limit follows it.
LONG MaxGap(HWND dlg) {
    const TabPaper t = Set(dlg);
    return GetMaxTabGap(t.nPaperSize, t.nNumberOfTab);
}
// The spaces above and below run from 0 to 50, the text position from -10 to 10 and the gap from 0
// to MaxGap. The last one moves with the set, so limits are asked for anew and not kept.
void Limits(HWND dlg, const NumberBox& b, LONG* lo, LONG* hi) {
    *lo = b.sign ? -10 : 0;
    *hi = b.edit == kGap ? MaxGap(dlg) : (b.sign ? 10 : 50);
}

// The texts are rebuilt before the preview is invalidated, since WM_DRAWITEM draws from them.
// While g_summary is null, as in the first part of Open, only the redraw is requested.
void Summary(HWND dlg) {
    if (g_summary) BuildIndexPaperSummaryTexts(g_summary, PageOf(dlg));
    InvalidateRect(GetDlgItem(dlg, kSummary), nullptr, TRUE);
}

// Selects the stored paper, but may also change the set: a paper that the combo does not list is
// replaced by the default one.
void SelectPaper(HWND dlg) {
    TabPaper t = Set(dlg);
    if (SelectRowByValue(dlg, kPaper, t.nPaperSize)) return;
    const TabPaper d = DefaultSet();
    // Paper code, dimensions and tab offset belong together and are taken over as a group; the tab
    // count and the spacings keep their values.
    t.nPaperSize = d.nPaperSize;
    t.sizPaper = d.sizPaper;
    t.ofsHorzTab = d.ofsHorzTab;
    Put(dlg, t);
    // If the default paper is not listed either, the combo is left without a selection while the
    // set keeps the default.
    if (!SelectRowByValue(dlg, kPaper, t.nPaperSize)) SendDlgItemMessageW(dlg, kPaper, CB_SETCURSEL, WPARAM(-1), 0);
}

// Unlike SelectPaper this leaves the set alone: a count without a row just clears the selection.
void SelectCount(HWND dlg) {
    if (!SelectRowByValue(dlg, kTabs, Set(dlg).nNumberOfTab))
        SendDlgItemMessageW(dlg, kTabs, CB_SETCURSEL, WPARAM(-1), 0);
}

// wnsprintfW returns the number of characters written, so 20 gives 2, and a minus sign would count
// as one more.
LONG DigitCount(LONG v) {
    WCHAR text[16] = {};
    return wnsprintfW(text, 16, u"%ld", static_cast<long>(v));
}

// Renews text lengths, range labels and up-down ranges together. It has to be called after a new
// paper or tab count is stored, as the gap's range depends on both.
void SetIndexPaperLimits(HWND dlg) {
    const LONG gap = MaxGap(dlg);
    // Two characters are enough for the largest value, 50.
    LimitEdit(dlg, kAbove, 2);
    LimitEdit(dlg, kBelow, 2);
    // The digits of the gap are counted because its limit is calculated; at least one character
    // stays allowed should the count come out lower.
    LimitEdit(dlg, kGap, DigitCount(gap) > 1 ? DigitCount(gap) : 1);
    // Three characters are needed for -10.
    LimitEdit(dlg, kTextPos, 3);
    for (const NumberBox& b : kBoxes) {
        LONG lo = 0, hi = 0;
        Limits(dlg, b, &lo, &hi);
        WCHAR text[32] = {};
        // Gives for example "mm [0...50]" or, for the text position, "mm [-10...10]".
        wnsprintfW(text, 32, u"mm [%d...%d]", static_cast<int>(lo), static_cast<int>(hi));
        SetDlgItemTextW(dlg, b.range, text);
        SetSpinRange(dlg, b.spin, lo, hi);
    }
}

void ShowNumber(HWND dlg, const NumberBox& b) {
    LONG v = Set(dlg).*b.field, lo = 0, hi = 0;
    Limits(dlg, b, &lo, &hi);
    // Only the gap is pulled into its range, as its maximum shrinks when tabs are added: a stored
    // 20 shows as 14 for paper 1 with 15 tabs. The other limits are fixed, and a value outside
    // them is shown as it is and left for OnOK to report.
    if (b.edit == kGap) v = v < lo ? lo : (v > hi ? hi : v);
    // TRUE keeps the sign of a negative text position. The new text raises EN_CHANGE, so
    // OnNumberChanged stores a gap that was pulled in.
    SetDlgItemInt(dlg, b.edit, static_cast<UINT>(v), TRUE);
    SetSpinPos(dlg, b.spin, v);
}
void ShowNumbers(HWND dlg) {
    for (const NumberBox& b : kBoxes) ShowNumber(dlg, b);
}

// The number of the edit stored in the set when it lies in the box's range.
void StoreNumber(HWND dlg, const NumberBox& b) {
    WCHAR text[16] = {};
    EditText(dlg, b.edit, text, 16);
    // An empty edit is a moment in the typing and no number, so the set keeps its value.
    if (!text[0]) return;
    BOOL ok = FALSE;
    const LONG v = static_cast<INT>(GetDlgItemInt(dlg, b.edit, &ok, TRUE));
    LONG lo = 0, hi = 0;
    Limits(dlg, b, &lo, &hi);
    // A lone minus sign does not parse, and 60 as the space above exceeds 50; in both cases the
    // set keeps its last good number.
    if (!ok || v < lo || v > hi) return;
    TabPaper t = Set(dlg);
    t.*b.field = v;
    Put(dlg, t);
}

// With one tab there is no gap to set, so its controls are disabled and it becomes 0 in edit,
// up-down and set. The combo's selection decides, so it must be up to date before the call.
void UpdateTabGapControls(HWND dlg) {
    const OptionItem* row = SelectedRow(dlg, kTabs);
    const bool single = row && row->nValue == 1;
    if (single) {
        for (int id : {IDC_PERPAGE_POPUPS_TAB_PAPER_GAP, kGap, IDC_PERPAGE_POPUPS_TAB_PAPER_GAP_RANGE,
                       IDC_PERPAGE_POPUPS_TAB_PAPER_GAP_SPIN})
            EnableWindow(GetDlgItem(dlg, id), FALSE);
        SetDlgItemInt(dlg, kGap, 0, TRUE);
        SetSpinPos(dlg, IDC_PERPAGE_POPUPS_TAB_PAPER_GAP_SPIN, 0);
        // Writes the 0 into the set directly, so that it does not depend on the edit's
        // notification.
        TabPaper t = Set(dlg);
        t.nGap = 0;
        Put(dlg, t);
        return;
    }
    for (int id : {IDC_PERPAGE_POPUPS_TAB_PAPER_GAP, kGap, IDC_PERPAGE_POPUPS_TAB_PAPER_GAP_RANGE,
                   IDC_PERPAGE_POPUPS_TAB_PAPER_GAP_SPIN})
        EnableId(dlg, id, TRUE);
    // Showing the gap pulls it into the current limit, and storing it then makes the set agree
    // with the edit.
    ShowNumber(dlg, kBoxes[2]);
    StoreNumber(dlg, kBoxes[2]);
}

// Names the list in the popup when there is only one set and thus no list box to choose from.
void ShowListName(HWND dlg) {
    const DispStringEntry* table = FindDispTable("Dlg_TabPaperSettings");
    const WCHAR* label = DispTableText(table, "TabPaperListName");
    WCHAR name[INTER_SHEET_NAME_CHARS] = {}, text[80] = {};
    std::memcpy(name, List(dlg)->szName, 16 * sizeof(WCHAR));
    wnsprintfW(text, 80, u"%s  %s", label ? label : u"", name);
    SetDlgItemTextW(dlg, IDC_PERPAGE_POPUPS_TAB_PAPER_LIST_NAME, text);
}

void ShowSetChoice(HWND dlg) {
    const LRESULT count = SendDlgItemMessageW(dlg, kTypes, LB_GETCOUNT, 0, 0);
    // Falls back to the first set when the list has no line for the index, an empty list included.
    if (g_set >= count) g_set = 0;
    // LB_SETCURSEL sends no LBN_SELCHANGE, so this does not run OnSetChoice.
    SendDlgItemMessageW(dlg, kTypes, LB_SETCURSEL, static_cast<WPARAM>(g_set), 0);
}

// The order is needed: SelectPaper may change the stored paper, the limits are worked out from the
// stored paper and count, and the numbers are shown against those limits.
void ShowAll(HWND dlg) {
    SelectPaper(dlg);
    SelectCount(dlg);
    SetIndexPaperLimits(dlg);
    ShowNumbers(dlg);
}

void Open(HWND dlg) {
    // The variable outlives the popup, so it is set back before anything reads or writes through
    // it.
    g_set = 0;
    ApplyTexts(dlg, "Dlg_TabPaperSettings");
    FrameworkWorkArea* w = FrameworkArea(PageOf(dlg));
    // Leaves before the preview texts are allocated or the backup is taken, so there is nothing to
    // release or put back.
    if (!w || !List(dlg)) {
        EndDialog(dlg, IDCANCEL);
        return;
    }
    g_tip = StartTips(dlg);
    FillRowCombo(dlg, kPaper, PaperRows(), nullptr, nullptr, 16);
    FillRowCombo(dlg, kTabs, reinterpret_cast<const OptionItem*>(FindBuiltInList("TabPaperNumofTab")), nullptr, nullptr,
                 16);
    SelectPaper(dlg);
    SelectCount(dlg);
    if (TwoSets()) {
        const OptionItem* types = reinterpret_cast<const OptionItem*>(FindBuiltInList("TabIndexType"));
        // The row's pointer goes along as item data, so OnSetChoice gets the set number from the
        // row and not from the line's position. The index that LB_ADDSTRING returns is used,
        // because a sorted list box may put the line elsewhere.
        for (const OptionItem* row = types; row; row = NextRow(row)) {
            const LRESULT at =
                SendDlgItemMessageW(dlg, kTypes, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(RowText(row)));
            SendDlgItemMessageW(dlg, kTypes, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(row));
        }
        ShowSetChoice(dlg);
    }
    // Cleared before ShowNumbers writes the edits, so that these first changes are not taken for
    // spin steps.
    w->dwFlags = w->dwFlags & ~static_cast<DWORD>(FRAMEWORK_FLAG_SPIN_EDIT);
    for (const NumberBox& b : kBoxes) {
        // Ties the up-down to its edit explicitly, as OnTabPopupSpin asks the up-down for its
        // buddy to learn where the number goes.
        SendDlgItemMessageW(dlg, b.spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dlg, b.edit)), 0);
        SetSpinBase10(dlg, b.spin);
    }
    SetIndexPaperLimits(dlg);
    ShowNumbers(dlg);
    if (!TwoSets()) ShowListName(dlg);
    // LPTR zeroes the block. When the allocation fails, the popup goes on without preview texts.
    g_summary = static_cast<IndexPaperSummaryTexts*>(LocalAlloc(LPTR, sizeof(IndexPaperSummaryTexts)));
    if (!HasChangePermission(PageOf(dlg))) EnableIds(dlg, kLocked, FALSE);
    // Both sets are saved whichever is shown, since OnDefault writes both. This comes before
    // UpdateTabGapControls, which can set the gap to 0, so Cancel undoes that as well; a paper
    // replaced by SelectPaper is already part of the copy.
    std::memcpy(w->TabSetBackup[0], List(dlg)->TabPaper1, TAB_PAPER_SET_SIZE);
    std::memcpy(w->TabSetBackup[1], List(dlg)->TabPaper2, TAB_PAPER_SET_SIZE);
    UpdateTabGapControls(dlg);
    Summary(dlg);
    ShowHintText(dlg, PageOf(dlg), kDialog, TRUE);
}

// May be called repeatedly: OnOK and OnCancel release the texts first, and WM_DESTROY then finds a
// null pointer.
void FreeSummary() {
    if (g_summary) LocalFree(g_summary);
    g_summary = nullptr;
}

// StoreNumber decides whether the number reaches the set; the preview is rebuilt from the set
// either way.
void OnNumberChanged(HWND dlg, const NumberBox& b) {
    WCHAR text[16] = {};
    FilterEdit(dlg, b.edit, text, 16, b.sign, false);
    if (!text[0]) return;
    // After a spin step the position is right already; only typed text still has to be carried
    // over to the up-down.
    if (!TakeSpinMarker(dlg)) {
        BOOL ok = FALSE;
        const LONG v = static_cast<INT>(GetDlgItemInt(dlg, b.edit, &ok, TRUE));
        if (ok) SetSpinPos(dlg, b.spin, v);
    }
    StoreNumber(dlg, b);
    Summary(dlg);
}

void OnPaper(HWND dlg) {
    const OptionItem* row = SelectedRow(dlg, kPaper);
    if (!row) return;
    const auto* rec = reinterpret_cast<const TabPaperSizeRecord*>(row);
    TabPaper t = Set(dlg);
    // Dimensions and offset are stored together with the code, so that the set does not describe
    // two papers at once.
    t.nPaperSize = rec->nValue;
    t.sizPaper = {rec->nWidth, rec->nLength};
    t.ofsHorzTab = rec->nTabOffset;
    Put(dlg, t);
    // After a refusal the combo is selected again from what the set then holds.
    if (Refused(Constrain(dlg, g_tip, kPaper))) SelectPaper(dlg);
    ShowHintText(dlg, PageOf(dlg), kDialog, TRUE);
    // The largest gap depends on the paper: with 15 tabs, changing to paper 1 lowers it from 15 to
    // 14. The limits are therefore renewed before the gap is shown again.
    SetIndexPaperLimits(dlg);
    ShowNumber(dlg, kBoxes[2]);
    Summary(dlg);
}

void OnTabs(HWND dlg) {
    const OptionItem* row = SelectedRow(dlg, kTabs);
    if (!row) return;
    TabPaper t = Set(dlg);
    t.nNumberOfTab = row->nValue;
    Put(dlg, t);
    if (Refused(Constrain(dlg, g_tip, kTabs))) SelectCount(dlg);
    ShowHintText(dlg, PageOf(dlg), kDialog, TRUE);
    // Going from 9 to 12 tabs on paper 1 lowers the largest gap from 20 to 17, so range and gap
    // box must follow the new count.
    SetIndexPaperLimits(dlg);
    ShowNumber(dlg, kBoxes[2]);
    // Reads the combo, so it has to come after SelectCount has put the selection back on a
    // refusal.
    UpdateTabGapControls(dlg);
    Summary(dlg);
}

void OnSetChoice(HWND dlg) {
    const LRESULT at = SendDlgItemMessageW(dlg, kTypes, LB_GETCURSEL, 0, 0);
    const auto* row = at < 0 ? nullptr
                             : reinterpret_cast<const OptionItem*>(
                                   SendDlgItemMessageW(dlg, kTypes, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    // LB_GETITEMDATA reports an error as -1, which must not be followed as a pointer. Choosing the
    // set already shown reloads nothing, and only 0 and 1 are accepted as set numbers.
    if (row && row != reinterpret_cast<const OptionItem*>(LB_ERR) && row->nValue != g_set &&
        (row->nValue == 0 || row->nValue == 1)) {
        // Has to change before ShowAll, which reads and writes through Set and Put.
        g_set = row->nValue;
        ShowAll(dlg);
    }
    UpdateTabGapControls(dlg);
    Summary(dlg);
}

void OnDefault(HWND dlg) {
    FocusDlgItem(dlg, IDC_PERPAGE_POPUPS_DEFAULT);
    const TabPaper d = DefaultSet();
    // The default is taken only when the model offers its paper, and then goes into both sets, not
    // just the one shown.
    if (PaperRecord(d.nPaperSize)) {
        WriteTabSet(List(dlg), 0, d);
        WriteTabSet(List(dlg), 1, d);
    }
    // Runs before the controls are refreshed, so that they show the sets as the constraints leave
    // them.
    Constrain(dlg, g_tip, 0);
    if (TwoSets())
        ShowSetChoice(dlg);
    else
        ShowListName(dlg);
    ShowAll(dlg);
    UpdateTabGapControls(dlg);
    Summary(dlg);
}

// The question's text: the change table's lead text and one line per set whose paper the output
// size of its entries does not suit (at most `chars` characters with the terminator).
void BuildTabOutputSizeQuestion(HWND dlg, LONG bits, WCHAR* caption, WCHAR* text, DWORD chars) {
    caption[0] = text[0] = 0;
    GetPoolText(POOL_CHG_MESSAGE, 0, caption, MESSAGE_POOL_CHARS);
    // Asks for the smaller of the two lengths, so that neither the pool's limit nor the caller's
    // buffer is exceeded.
    GetPoolText(POOL_CHG_MESSAGE, 1, text, chars < MESSAGE_POOL_CHARS ? chars : MESSAGE_POOL_CHARS);
    WCHAR format[MESSAGE_POOL_CHARS] = {};
    GetPoolText(POOL_CHG_MESSAGE, 181, format, MESSAGE_POOL_CHARS);
    for (LONG set = 0; set < 2; ++set) {
        // Set 0 has the bit value 1 and set 1 the bit value 2, just as TabOutputSizeConflicts
        // builds them.
        if (!(bits & (1 << set))) continue;
        WCHAR type[64] = {}, paper[64] = {}, line[MESSAGE_POOL_CHARS] = {};
        BuiltInItemText("TabIndexType", set ? "TabIndexTypeTAB2" : "TabIndexTypeTAB1", type, 64);
        // A paper that the model does not offer leaves the name empty; a long name is cut to 47
        // characters and the terminator.
        if (const TabPaperSizeRecord* rec = PaperRecord(ReadTabSet(List(dlg), set).nPaperSize))
            lstrcpynW(paper, rec->szText, 48);
        const FormatArg args[2] = {{true, 0, type}, {true, 0, paper}};
        FormatChecked(line, MESSAGE_POOL_CHARS, format, args, 2);
        if (!line[0]) continue;
        // Reckons with two more characters besides the text and the line, and stops before the
        // buffer is full: with 1024 characters and a text of 900, a line of up to 121 still goes
        // in.
        if (lstrlenW(text) + 2 + lstrlenW(line) >= static_cast<int>(chars)) break;
        AppendMessagePart(text, chars, line, kMessageListLine);
    }
    EndMessageText(text);
}

// The output paper size that tab paper of the code needs; 0 when any suits.
SHORT NeededOutput(LONG paper) { return paper == 9 ? 500 : paper == 1 ? 499 : 0; }

// Bit 1 (set 1) and bit 2 (set 2) for a set used by an entry whose output size does not suit its paper.
LONG TabOutputSizeConflicts(PerPageList* list) {
    const ModelData* m = Model();
    ISPerPage* entries = PerPageEntries(list);
    // Without a model, an output size setting or entries there is no conflict, so OK closes
    // without a question.
    if (!m || !m->PPS_OutPaperSize || !entries) return 0;
    LONG bits = 0;
    for (DWORD i = 0; i < list->dwCount; ++i) {
        // The values 1 and 2 name the sets counted from one and serve as their bit values too; an
        // entry with another value uses neither set.
        const LONG use = entries[i].fgUseTabPaper;
        if (use != 1 && use != 2) continue;
        const SHORT needed = NeededOutput(ReadTabSet(list, use - 1).nPaperSize);
        // For example, an entry using set 2 on paper 9 needs 500; with another output size it adds
        // the bit value 2.
        if (needed && entries[i].nOutPaperSize != needed) bits |= use;
    }
    return bits;
}

void OnOK(HWND dlg) {
    // Judges the text in the edits and not the stored numbers, since StoreNumber skips bad input
    // silently. The first bad box gets the message and the focus. A gap disabled for a single tab
    // shows 0, which passes.
    for (const NumberBox& b : kBoxes) {
        LONG lo = 0, hi = 0;
        Limits(dlg, b, &lo, &hi);
        WCHAR text[16] = {};
        EditText(dlg, b.edit, text, 16);
        BOOL ok = FALSE;
        const LONG v = static_cast<INT>(GetDlgItemInt(dlg, b.edit, &ok, TRUE));
        if (text[0] && ok && v >= lo && v <= hi) continue;
        MsgBoxById(dlg, MSG_SETTING_ERROR, MSG_OUT_OF_RANGE, b.message, MB_OK | MB_ICONWARNING, lo, hi);
        FocusDlgItem(dlg, b.edit);
        return;
    }
    PerPageList* list = List(dlg);
    const LONG bits = TabOutputSizeConflicts(list);
    if (bits) {
        WCHAR caption[MESSAGE_POOL_CHARS] = {}, text[1024] = {};
        BuildTabOutputSizeQuestion(dlg, bits, caption, text, 1024);
        // Any answer but Yes leads back to the popup with the entries untouched.
        if (MessageBoxW(dlg, text, caption, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        ISPerPage* entries = PerPageEntries(list);
        // The entries are changed only here, right before closing, because the backup covers the
        // tab sets but not the entries. A needed size of 0 means that any suits, so such an entry
        // keeps its own.
        for (DWORD i = 0; entries && i < list->dwCount; ++i) {
            const LONG use = entries[i].fgUseTabPaper;
            if (use != 1 && use != 2) continue;
            if (const SHORT out = NeededOutput(ReadTabSet(list, use - 1).nPaperSize)) entries[i].nOutPaperSize = out;
        }
    }
    FreeSummary();
    EndDialog(dlg, IDOK);
}

// Puts both sets back byte for byte, since the handlers wrote into them at once. Without a list or
// a work area the popup just closes.
void OnCancel(HWND dlg) {
    if (FrameworkWorkArea* w = FrameworkArea(PageOf(dlg)); w && List(dlg)) {
        std::memcpy(List(dlg)->TabPaper1, w->TabSetBackup[0], TAB_PAPER_SET_SIZE);
        std::memcpy(List(dlg)->TabPaper2, w->TabSetBackup[1], TAB_PAPER_SET_SIZE);
    }
    FreeSummary();
    EndDialog(dlg, IDCANCEL);
}

// Opens topic 3795, except in clip-test mode, where the button checks the popup's labels, range
// texts, combos and buttons instead.
void OnHelp(HWND dlg) {
    if (!IsClipTestMode(dlg, GetSessionPrinter(PageOf(dlg)))) {
        ShowHelpTopic(dlg, 3795);
        return;
    }
    const WCHAR* title = u"Tab Paper Settings Dialog";
    ClipTest_Trace(title, TRUE);
    for (int id : {IDC_PERPAGE_POPUPS_TAB_PAPER_LIST_NAME, IDC_PERPAGE_POPUPS_TAB_PAPER_PAPER})
        ClipTest_CheckItem(dlg, id, 5, 0);
    ClipTest_CheckItem(dlg, IDC_PERPAGE_POPUPS_TAB_PAPER_PAPER_SIZE, 2, 0);
    ClipTest_CheckComboItems(dlg, kPaper, u"TabPaperPaperSize Combo", 20, 0);
    ClipTest_CheckItem(dlg, IDC_PERPAGE_POPUPS_TAB_PAPER_NUMOF_TAB, 2, 0);
    ClipTest_CheckComboItems(dlg, kTabs, u"TabPaperNumofTab Combo", 20, 0);
    ClipTest_CheckItem(dlg, IDC_PERPAGE_POPUPS_TAB_PAPER_POSITION_ADJ, 5, 0);
    for (int id : {IDC_PERPAGE_POPUPS_TAB_PAPER_SPACE_ABOVE, IDC_PERPAGE_POPUPS_TAB_PAPER_SP_ABOVE_RANGE,
                   IDC_PERPAGE_POPUPS_TAB_PAPER_SPACE_BELOW, IDC_PERPAGE_POPUPS_TAB_PAPER_SP_BELOW_RANGE,
                   IDC_PERPAGE_POPUPS_TAB_PAPER_GAP, IDC_PERPAGE_POPUPS_TAB_PAPER_GAP_RANGE,
                   IDC_PERPAGE_POPUPS_TAB_PAPER_TEXT_POSITION, IDC_PERPAGE_POPUPS_TAB_PAPER_TEXT_POS_RANGE})
        ClipTest_CheckItem(dlg, id, 2, 0);
    for (int id : {IDOK, IDCANCEL, IDC_PERPAGE_POPUPS_DEFAULT, 9}) ClipTest_CheckItem(dlg, id, 1, 0);
    ClipTest_Trace(title, FALSE);
}

// Finds a spacing by its up-down or by its edit. Null tells the message handler that the control
// belongs to none of them.
const NumberBox* BoxOf(int id, bool spin) {
    for (const NumberBox& b : kBoxes)
        if ((spin ? b.spin : b.edit) == id) return &b;
    return nullptr;
}

}  // namespace

// Index of the set shown, counted from 0. Open resets it but closing does not, so afterwards it
// still names the set shown last.
LONG IndexPaperEditedSet() { return g_set; }

// The up-down's step written into its buddy; the position moves with it so that the next step goes on
// from there.
LONG OnTabPopupSpin(HWND dlg, SheetPage* session, const NMUPDOWN* ud) {
    if (!ud) return 1;
    const int spin = static_cast<int>(ud->hdr.idFrom);
    HWND buddy = reinterpret_cast<HWND>(SendDlgItemMessageW(dlg, spin, UDM_GETBUDDY, 0, 0));
    LONG lo = 0, hi = 0;
    GetSpinRange(dlg, spin, &lo, &hi);
    // The step is added and then held in the range: position 19 and a step of 5 give 24, which
    // becomes 20 in a range of 0 to 20.
    LONG v = ud->iPos + ud->iDelta;
    v = v < lo ? lo : (v > hi ? hi : v);
    SetSpinPos(dlg, spin, v);
    // Must be set before SetWindowTextW below, which raises EN_CHANGE at once; the handler then
    // asks TakeSpinMarker whether a spin step caused the change.
    if (FrameworkWorkArea* w = FrameworkArea(session)) w->dwFlags = w->dwFlags | FRAMEWORK_FLAG_SPIN_EDIT;
    WCHAR text[16] = {};
    wnsprintfW(text, 16, u"%ld", static_cast<long>(v));
    if (buddy) SetWindowTextW(buddy, text);
    // A non-zero answer refuses the up-down's own move. The position was set above and would
    // otherwise move a second time.
    return 1;
}

namespace {
const PopupShell kShell = {kDialog, true, Open, TRUE, kHelp};
}  // namespace

INT_PTR CALLBACK IndexPaperDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR answer = 0;
    if (OfferShell(dlg, message, wp, lp, kShell, &answer)) return answer;
    switch (message) {
        case WM_MEASUREITEM:
            // The height equals the 16 that Open passes to FillRowCombo for both combos, and the
            // two have to stay alike.
            if (auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp); m && (m->CtlID == kPaper || m->CtlID == kTabs)) {
                m->itemHeight = 16;
                return TRUE;
            }
            return FALSE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            // Without a list nothing is drawn, as the controls have no set to show.
            if (!item || !List(dlg)) return FALSE;
            if (item->CtlID == kPaper || item->CtlID == kTabs)
                DrawRowItem(item);
            else if (item->CtlID == kSummary && g_summary)
                DrawIndexPaperSummary(item->hDC, &item->rcItem, g_summary);
            else if (item->CtlID == ID_HINT_LAMP)
                DrawBitmapItem(item);
            else
                ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
            return TRUE;
        }
        case WM_NOTIFY: {
            const auto* h = reinterpret_cast<const NMHDR*>(lp);
            // Takes only step requests, and only from the up-downs of kBoxes; other notifications
            // are left unanswered.
            if (!h || h->code != static_cast<UINT>(UDN_DELTAPOS) || !BoxOf(static_cast<int>(h->idFrom), true))
                return FALSE;
            SetWindowLongPtrW(dlg, DWLP_MSGRESULT,
                              OnTabPopupSpin(dlg, PageOf(dlg), reinterpret_cast<const NMUPDOWN*>(lp)));
            return TRUE;
        }
        case WM_COMMAND: {
            // OnPaper, OnTabs and the number edits use the list unchecked, so a command that
            // arrives without one is dropped here.
            if (!List(dlg)) return FALSE;
            const int id = LOWORD(wp), code = HIWORD(wp);
            // The number edits are matched through the table before the switch. Their other
            // notices count as handled but do nothing.
            if (const NumberBox* b = BoxOf(id, false)) {
                if (code == EN_CHANGE) OnNumberChanged(dlg, *b);
                return TRUE;
            }
            switch (id) {
                case IDOK: OnOK(dlg); return TRUE;
                case IDCANCEL: OnCancel(dlg); return TRUE;
                case 9: OnHelp(dlg); return TRUE;
                case IDC_PERPAGE_POPUPS_DEFAULT: OnDefault(dlg); return TRUE;
                case kPaper:
                    // Reacts to a confirmed choice only, so a combo that is opened and left with
                    // Esc does not touch the set.
                    if (code == CBN_SELENDOK) OnPaper(dlg);
                    return TRUE;
                case kTabs:
                    if (code == CBN_SELENDOK) OnTabs(dlg);
                    return TRUE;
                case kTypes:
                    if (code == LBN_SELCHANGE) OnSetChoice(dlg);
                    return TRUE;
                default: return FALSE;
            }
        }
        case WM_DESTROY:
            // Covers a window destroyed without OK or Cancel; after either of them the pointer is
            // null and nothing happens.
            FreeSummary();
            g_tip = nullptr;
            return FALSE;
        default: return FALSE;
    }
}
