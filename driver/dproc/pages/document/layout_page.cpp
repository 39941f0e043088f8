// The Layout page: pages per sheet and posters, consolidation, rotation, blank pages, chapters,
// one- or two-sided printing and booklets, the binding edge, adhesive binding, the binding margin
// and the image shifts. Every control edits the sheet's OEMDEV in place; the duplex choice is also
// written into the working DEVMODE's dmDuplex.
#include "pages/document/layout_page.h"

#include <cstring>
#include <vector>

#include "constraints/constraint_engine.h"
#include "dproc_exports.h"
#include "base/nup_option_list.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "base/settings_normalizers.h"
#include "base/sheet_layout_rules.h"
#include "base/text_compare.h"
#include "settings/host_items.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/mytab_state.h"
#include "framework/popups.h"
#include "framework/preview/paper_view.h"
#include "framework/preview/preview_pane.h"
#include "framework/preview/preview_pane_state.h"
#include "framework/preview/sheet_geometry.h"
#include "framework/preview/function_view.h"
#include "framework/work_area.h"
#include "constraints/constraint_work_area.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/doc_page_parts.h"
#include "pages/document/finish_page.h"
#include "constraints/finishing_positions.h"
#include "pages/document/layout_lists.h"
#include "framework/option_rows.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "settings_records.h"
#include "startup/standins.h"
#include "win/compstui.h"
#include "win/resources.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "win/codepage.h"
#include "win/memory.h"
#include "ids/page_frame_ids.h"
#include "ids/basics_ids.h"
#include "ids/layout_ids.h"
#include "ids/mytab_ids.h"
#include "ids/image_shift_mfp_ids.h"
#include "ids/layout_popups_ids.h"
#include "ids/layout_popups2_ids.h"
#include "texts/message_ids.h"

namespace {

// Runs the Layout page through the callbacks listed in kPage. Command sends a control event to its
// handler; most handlers give RunChange the members at stake with a read and a show callback, then
// normalise dependent settings, rebuild the lists that rest on them and call Refresh. SetActive
// works the other way, normalising the settings before it fills lists and sets controls.
// KillActive reads the controls once more, can refuse to leave, and derives the N-up, booklet and
// poster output fields. Everything shares the OEMDEV returned by GetDocSettings and the tool-tip
// window in g_toolTip, so the order of normalising, filling and selecting matters.
constexpr WORD kHook = 101;
constexpr WORD kTemplate = 201;
constexpr WORD kFinishHint = 110;

// kPage holds the address of this variable, and the constraint passes below use the window it
// names.
HWND g_toolTip = nullptr;
// Tells the second image shift popup that a booklet or adhesive binding is on.
LONG g_imageShiftBooklet = 0;

// Pairs of control and help topic, ended by a zero pair. DWORD(-1) is the WinHelp mark for a
// control without a topic.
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
                          {IDC_LAYOUT_NUP_ICON, 2010},
                          {IDC_LAYOUT_COMBINATION, 2010},
                          {IDC_LAYOUT_COMBINATION_LIST, 2010},
                          {IDC_LAYOUT_NUP, 2025},
                          {IDC_LAYOUT_NUP_LIST, 2020},
                          {IDC_LAYOUT_SET_NUP_STYLE, 2030},
                          {IDC_LAYOUT_SET_NUP_STYLE_ICON, 2030},
                          {IDC_LAYOUT_ROTATE180, 2040},
                          {IDC_LAYOUT_SAVE_BLANK_PAPER, 2050},
                          {IDC_LAYOUT_SAVE_BLANK_PAPER_ICON, 2050},
                          {IDC_LAYOUT_CHAPTER_ICON, 2500},
                          {IDC_LAYOUT_CHAPTER, 2500},
                          {IDC_LAYOUT_CHAPTER_TEXT_EDIT, 2500},
                          {IDC_LAYOUT_CHAPTER_TEXT, 2500},
                          {IDC_LAYOUT_DOUBLE_SIDES, 2060},
                          {IDC_LAYOUT_DOUBLE_SIDES_ICON, 2060},
                          {IDC_LAYOUT_DOUBLE_SIDES_LIST, 2060},
                          {IDC_LAYOUT_ADHESIVE_BIND, 2555},
                          {IDC_LAYOUT_DRIVER_BOOKLET, 2510},
                          {IDC_LAYOUT_BINDING_EDGE, 2520},
                          {IDC_LAYOUT_BINDING_EDGE_LIST, 2520},
                          {IDC_LAYOUT_BINDING_EDGE_ICON, 2520},
                          {IDC_LAYOUT_BINDING_SHIFT, 2530},
                          {IDC_LAYOUT_BINDING_SHIFT_ICON, 2530},
                          {IDC_LAYOUT_SET_BINDING_SHIFT, 2532},
                          {IDC_LAYOUT_IMAGE_SHIFT_ICON, 2540},
                          {IDC_LAYOUT_IMAGE_SHIFT, 2540},
                          {IDC_LAYOUT_SET_IMAGE_SHIFT, 2542},
                          {IDC_LAYOUT_PRINT_POSITION_SETTING, 2550},
                          {IDC_LAYOUT_TAB_IMAGE_SHIFT, 12350},
                          {IDC_LAYOUT_SET_TAB_IMAGE_SHIFT, 12360},
                          {IDC_PAGE_FRAME_PRINTER_INFO_BT, 9520},
                          {IDC_MYTAB_ENTRY_NAME_SELECT, 9810},
                          {IDC_PAGE_FRAME_VIEW_PRINTER, 11000},
                          {IDC_PAGE_FRAME_DEFAULT, 9510},
                          {IDC_LAYOUT_DEFAULT_MEDIA_TYPE, 9800},
                          {0, 0}};

// Goes to DisableWithoutPermission from Init and at the end of UpdateLayoutControls. A new control
// belongs before the closing 0.
const int kSettingsControls[] = {IDC_PAGE_FRAME_PREVIEW,
                                 IDC_PAGE_FRAME_FUNCTION_VIEW,
                                 IDC_PAGE_FRAME_VIEW_PRINTER,
                                 IDC_PAGE_FRAME_EASY_SET,
                                 IDC_PAGE_FRAME_EASY_SET_LIST,
                                 IDC_PAGE_FRAME_SAVE_EASY_SET,
                                 IDC_PAGE_FRAME_EDIT_EASY_SET,
                                 IDC_LAYOUT_NUP,
                                 IDC_LAYOUT_NUP_LIST,
                                 IDC_LAYOUT_DOUBLE_SIDES,
                                 IDC_LAYOUT_DOUBLE_SIDES_LIST,
                                 IDC_LAYOUT_ADHESIVE_BIND,
                                 IDC_LAYOUT_BINDING_EDGE,
                                 IDC_LAYOUT_BINDING_EDGE_LIST,
                                 IDC_LAYOUT_BINDING_SHIFT,
                                 IDC_LAYOUT_ROTATE180,
                                 IDC_LAYOUT_SAVE_BLANK_PAPER,
                                 IDC_LAYOUT_IMAGE_SHIFT,
                                 IDC_LAYOUT_PRINT_POSITION_SETTING,
                                 IDC_LAYOUT_CHAPTER,
                                 IDC_LAYOUT_CHAPTER_TEXT,
                                 IDC_LAYOUT_CHAPTER_TEXT_EDIT,
                                 IDC_LAYOUT_TAB_IMAGE_SHIFT,
                                 IDC_PAGE_FRAME_DEFAULT,
                                 0};
// Init walks this up to the 0 and shows or hides each control. An id listed here also needs a case
// in IsLayoutItemAvailable, or the model has no say in it.
const int kModelHidden[] = {IDC_LAYOUT_SAVE_BLANK_PAPER,
                            IDC_LAYOUT_SAVE_BLANK_PAPER_ICON,
                            IDC_LAYOUT_COMBINATION_ICON,
                            IDC_LAYOUT_COMBINATION,
                            IDC_LAYOUT_COMBINATION_LIST,
                            IDC_LAYOUT_CHAPTER,
                            IDC_LAYOUT_CHAPTER_TEXT_EDIT,
                            IDC_LAYOUT_CHAPTER_TEXT,
                            IDC_LAYOUT_CHAPTER_ICON,
                            IDC_LAYOUT_ADHESIVE_BIND,
                            IDC_LAYOUT_ADHESIVE_BIND_ICON,
                            IDC_LAYOUT_DRIVER_BOOKLET,
                            IDC_LAYOUT_BINDING_SHIFT,
                            IDC_LAYOUT_SET_BINDING_SHIFT,
                            IDC_LAYOUT_BINDING_SHIFT_ICON,
                            IDC_LAYOUT_IMAGE_SHIFT,
                            IDC_LAYOUT_SET_IMAGE_SHIFT,
                            IDC_LAYOUT_IMAGE_SHIFT_ICON,
                            IDC_LAYOUT_PRINT_POSITION_SETTING,
                            IDC_LAYOUT_TAB_IMAGE_SHIFT,
                            IDC_LAYOUT_SET_TAB_IMAGE_SHIFT,
                            IDC_LAYOUT_ROTATE180,
                            0};

const ModelData* Model() { return ProcModel(); }
OEMDEV* Settings(SheetPage* param) { return GetDocSettings(param); }
// Null when the session has no page data, so code that writes through the result tests it first.
DEVMODEW* WorkingDevMode(SheetPage* param) {
    DriverDevMode* d = GetSessionPageData(param);
    return d ? &d->dmPublic : nullptr;
}

// Values 3 and 4 are booklets. The model's BookletPrint decides whether the driver makes them;
// without it they are left to the device and this is false.
bool DriverBooklet(const OEMDEV* o) {
    const ModelData* m = Model();
    return (o->nDuplex == 3 || o->nDuplex == 4) && m && m->BookletPrint;
}

// My Tab forwards a synthetic activation while it re-synchronises its clones.
bool MyTabResync(SheetPage* param) {
    const MyTabState* s = FindMyTabState(param);
    return s && (s->dwFlags & MYTAB_FLAG_RESYNC);
}

// The controls go first because UpdateLayoutControls may switch the binding shift off, and the
// preview should be drawn from the settings after that.
void Refresh(HWND page, SheetPage* param) {
    UpdateLayoutControls(page, param);
    RefreshPreviewPane(page);
}

// ---- Setters ----------------------------------------------------------------------------------------

void SetNupCombo(HWND page, SheetPage* param) { SelectRowByValue(page, IDC_LAYOUT_NUP_LIST, Settings(param)->nNup); }
void SetCombinationCombo(HWND page, SheetPage* param) {
    SelectRowByValue(page, IDC_LAYOUT_COMBINATION_LIST, Settings(param)->nLayoutMode);
}
void SetDuplexCombo(HWND page, SheetPage* param) {
    SelectRowByValue(page, IDC_LAYOUT_DOUBLE_SIDES_LIST, Settings(param)->nDuplex);
}

void SetBindingEdgeCombo(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    HWND c = GetDlgItem(page, IDC_LAYOUT_BINDING_EDGE_LIST);
    // Nothing more to do when the page has no such list or the stored edge was found in it.
    if (!c || SelectRowByValue(page, IDC_LAYOUT_BINDING_EDGE_LIST, o->nBinding)) return;
    // A value the list does not offer gives way to the row selected before, or the first one.
    const LRESULT n = SendMessageW(c, CB_GETCOUNT, 0, 0);
    if (n <= 0) return;
    static LRESULT s_before = 0;
    const LRESULT at = s_before >= 0 && s_before < n ? s_before : 0;
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    // The fallback row's value goes back into the settings, so this setter can change nBinding.
    // Without that the list would show one edge while the settings held another.
    if (const OptionItem* row = SelectedRow(page, IDC_LAYOUT_BINDING_EDGE_LIST))
        o->nBinding = static_cast<BYTE>(row->nValue);
}

// Serves as the show callback of OnPlainCheck and also puts the boxes back when OnFinishingCheck
// undoes a click. It writes to the controls only.
void SetChecks(HWND page, SheetPage* param) {
    const OEMDEV* o = Settings(param);
    SetCheck(page, IDC_LAYOUT_NUP, o->bNup);
    SetCheck(page, IDC_LAYOUT_COMBINATION, o->bLayout);
    SetCheck(page, IDC_LAYOUT_ADHESIVE_BIND, o->bMusenToji);
    SetCheck(page, IDC_LAYOUT_BINDING_SHIFT, o->bBinding);
    SetCheck(page, IDC_LAYOUT_ROTATE180, o->bRotate180);
    SetCheck(page, IDC_LAYOUT_SAVE_BLANK_PAPER, o->bStopBlankPaper);
    SetCheck(page, IDC_LAYOUT_IMAGE_SHIFT, o->bImgShift);
    SetCheck(page, IDC_LAYOUT_CHAPTER, o->bChapterMode);
    SetCheck(page, IDC_LAYOUT_TAB_IMAGE_SHIFT, o->bTABImageShift);
}

void SetChapterPagesText(HWND page, SheetPage* param) {
    if (!HasControl(page, IDC_LAYOUT_CHAPTER_TEXT_EDIT)) return;
    WCHAR text[513] = {};
    CopyWide(text, Settings(param)->szChapterPage, 513);
    SetDlgItemTextW(page, IDC_LAYOUT_CHAPTER_TEXT_EDIT, text);
}

// ---- Getters ----------------------------------------------------------------------------------------

void AutoZoom(SheetPage* param) {
    OEMDEV* o = Settings(param);
    // A zoom chosen by hand is left alone, and a result of 0 or less keeps the old scale. Handlers
    // that reach this through RunChange list nScale among their members, since it can change along
    // with the control.
    if (!o->bScaleAuto) return;
    const LONG zoom = GetAutoZoomPercent(Model(), WorkingDevMode(param), o);
    if (zoom > 0) o->nScale = static_cast<SHORT>(zoom);
}

// The host's pages-per-sheet item follows the N-up choice (one page per sheet when off or a poster);
// on Windows NT 4.0 also the host's item 464.
void ReportNupToHost(HWND page, SheetPage* param, bool poster) {
    const OEMDEV* o = Settings(param);
    const OptionItem* row = SelectedRow(page, IDC_LAYOUT_NUP_LIST);
    // No selected row or a poster gives 0, which the next line turns into the normal one-page
    // item, as it does when N-up is off.
    const WORD host = row && !poster ? NupHostId(row->nValue) : 0;
    const WORD id = o->bNup && host ? host : IDS_CPSUI_NUP_NORMAL;
    SelectHostItemParam(param, DMPUB_NUP, MAKEINTRESOURCEW(id));
    // With N-up on, values 1 to 5 are passed as they are; a poster value such as 8 is passed as 0.
    if (GetOSVersionKind() == 0) SetHostItem464Sel(param, o->bNup && o->nNup >= 1 && o->nNup <= 5 ? o->nNup : 0);
}

// A page without the check box keeps the stored value. KillActive uses this form, which does not
// report to the host.
bool GetNupCheck(HWND page, SheetPage* param) {
    if (HasControl(page, IDC_LAYOUT_NUP)) Settings(param)->bNup = IsChecked(page, IDC_LAYOUT_NUP) ? 1 : 0;
    return true;
}

// The check box clicked: the host hears it.
bool GetNupCheckReported(HWND page, SheetPage* param) {
    GetNupCheck(page, param);
    // The report reads bNup from the settings, so it has to come after the check box has been
    // read.
    if (HasControl(page, IDC_LAYOUT_NUP)) ReportNupToHost(page, param, false);
    return true;
}

bool GetNupCombo(HWND page, SheetPage* param) {
    if (!HasControl(page, IDC_LAYOUT_NUP_LIST)) return true;
    const OptionItem* row = SelectedRow(page, IDC_LAYOUT_NUP_LIST);
    // False means a list without a selection; KillActive then moves the focus there and stays on
    // the page.
    if (!row) return false;
    OEMDEV* o = Settings(param);
    o->nNup = static_cast<BYTE>(row->nValue);
    // Rows 7, 8 and 9 give 2, 3 and 4 poster pages; other rows give 1, which the next line reads
    // as "not a poster".
    o->byPosterPages = row->nValue >= 7 && row->nValue <= 9 ? static_cast<BYTE>(row->nValue - 5) : 1;
    ReportNupToHost(page, param, o->byPosterPages != 1);
    return true;
}

bool GetCombinationCheck(HWND page, SheetPage* param) {
    if (HasControl(page, IDC_LAYOUT_COMBINATION))
        Settings(param)->bLayout = IsChecked(page, IDC_LAYOUT_COMBINATION) ? 1 : 0;
    // The zoom is worked out from the settings, so bLayout must be stored first.
    AutoZoom(param);
    return true;
}

bool GetCombinationCombo(HWND page, SheetPage* param) {
    if (!HasControl(page, IDC_LAYOUT_COMBINATION_LIST)) return true;
    const OptionItem* row = SelectedRow(page, IDC_LAYOUT_COMBINATION_LIST);
    if (!row) return false;
    Settings(param)->nLayoutMode = static_cast<BYTE>(row->nValue);
    return true;
}

}  // namespace

// The duplex kind of the working DEVMODE that goes with nDuplex: booklets the device makes, and
// adhesive binding, bind on the long edge; two-sided pages bind on the long edge when the binding
// edge runs along the sheet.
SHORT DuplexKindOf(const ModelData* m, const OEMDEV* o) {
    // One-sided wins even with adhesive binding on, because it is tested first. A value outside 1
    // to 4 without adhesive binding gives 0, which tells GetDuplexCombo to leave dmDuplex alone. A
    // booklet the driver makes passes the second test and is decided by the binding edge, like
    // ordinary two-sided pages.
    if (o->nDuplex == 1) return DMDUP_SIMPLEX;
    if (((o->nDuplex == 3 || o->nDuplex == 4) && !(m && m->BookletPrint)) || (o->bMusenToji && m && m->AdhesiveBind))
        return DMDUP_VERTICAL;
    if (o->nDuplex >= 2 && o->nDuplex <= 4)
        return BindingEdgeSuitsSheet(m, o->nOrientation, o) ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
    return 0;
}

// The host's duplex item is chosen by its text, one text of the image library per duplex kind.
std::u16string DuplexHostText(HMODULE images, SHORT kind) {
    const UINT id = kind == DMDUP_SIMPLEX ? 9015 : kind == DMDUP_VERTICAL ? 9016 : kind == DMDUP_HORIZONTAL ? 9017 : 0;
    WCHAR text[64] = {};
    // An unknown kind, a missing library or a failed load leaves the text empty.
    if (id && images && LoadStringW(images, id, text, 64) <= 0) text[0] = 0;
    return text;
}

namespace {

bool GetDuplexCombo(HWND page, SheetPage* param) {
    if (!HasControl(page, IDC_LAYOUT_DOUBLE_SIDES_LIST)) return true;
    const OptionItem* row = SelectedRow(page, IDC_LAYOUT_DOUBLE_SIDES_LIST);
    if (!row) return false;
    OEMDEV* o = Settings(param);
    o->nDuplex = static_cast<BYTE>(row->nValue);
    // In an Excel process with the sheet's job control on, only nDuplex changes; the working
    // DEVMODE and the host's item stay as they were.
    if (!(IsExcelProcess() && GetSheetExcelJobCtrl(GetSessionWorkArea(param)))) {
        const SHORT kind = DuplexKindOf(Model(), o);
        DEVMODEW* dm = WorkingDevMode(param);
        if (kind && dm) {
            dm->dmDuplex = kind;
            // dmFields states which DEVMODE members count, so a new dmDuplex without this bit
            // could be ignored.
            dm->dmFields |= DM_DUPLEX;
        }
        SelectHostItemParam(param, 7, DuplexHostText(GetImgResInst(), kind).c_str());
    }
    // Comes after nDuplex is stored, since the automatic zoom is computed from those settings.
    AutoZoom(param);
    return true;
}

bool GetBindingEdgeCombo(HWND page, SheetPage* param) {
    if (!HasControl(page, IDC_LAYOUT_BINDING_EDGE_LIST)) return true;
    OEMDEV* o = Settings(param);
    const OptionItem* row = SelectedRow(page, IDC_LAYOUT_BINDING_EDGE_LIST);
    // A booklet may have no selected edge, so leaving the page is not blocked. For the other
    // duplex values a missing selection counts as a failure.
    if (!row) return o->nDuplex == 3 || o->nDuplex == 4;
    o->nBinding = static_cast<BYTE>(row->nValue);
    return true;
}

// Reads five boxes in one go, so OnPlainCheck can use one callback and one member list whichever
// of them was clicked. A box the page lacks keeps its stored value.
bool GetPlainChecks(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    if (HasControl(page, IDC_LAYOUT_BINDING_SHIFT)) o->bBinding = IsChecked(page, IDC_LAYOUT_BINDING_SHIFT) ? 1 : 0;
    if (HasControl(page, IDC_LAYOUT_ROTATE180)) o->bRotate180 = IsChecked(page, IDC_LAYOUT_ROTATE180) ? 1 : 0;
    if (HasControl(page, IDC_LAYOUT_SAVE_BLANK_PAPER))
        o->bStopBlankPaper = IsChecked(page, IDC_LAYOUT_SAVE_BLANK_PAPER) ? 1 : 0;
    if (HasControl(page, IDC_LAYOUT_CHAPTER)) o->bChapterMode = IsChecked(page, IDC_LAYOUT_CHAPTER) ? 1 : 0;
    if (HasControl(page, IDC_LAYOUT_IMAGE_SHIFT)) o->bImgShift = IsChecked(page, IDC_LAYOUT_IMAGE_SHIFT) ? 1 : 0;
    return true;
}

// ---- The change road --------------------------------------------------------------------------------

// One control change on the framework's road; true when a member changed.
bool Change(HWND page, SheetPage* param, WORD control, std::initializer_list<Member> members,
            std::initializer_list<HeldValue> held, bool (*read)(HWND, SheetPage*), void (*show)(HWND, SheetPage*),
            bool secondPass, HWND toolTip = nullptr, WORD hint = kHook) {
    // The page's own tool-tip window is used unless the caller names another. Only the changed
    // flag of the result is passed on, so callers cannot tell a refused change from one that
    // altered nothing.
    ChangeRoad road{page, param, toolTip ? toolTip : g_toolTip, control, hint};
    road.secondPass = secondPass;
    return RunChange(road, members, read, show, held).changed;
}

// The order is needed: the table depends on the settings, and selecting an edge the new table
// lacks would overwrite nBinding with a fallback row. Normalising comes first so that the stored
// edge has settled before the list is built.
void NormalizeBindingList(HWND page, SheetPage* param) {
    NormalizeSessionBinding(Model(), param);
    InitBindingEdgeCombo(page, param);
    SetBindingEdgeCombo(page, param);
}

// The rows shown depend on the sheet kind and on layout mode 7, so the mode is normalised before
// the list is filtered and the selection made.
void RebuildCombination(HWND page, SheetPage* param) {
    NormalizeSheetKindSetting(Model(), Settings(param));
    InitCombinationCombo(page, param);
    SetCombinationCombo(page, param);
}

// HeldPaper receives bNup as it was before the click, because the arguments are evaluated before
// the read callback runs. After a change, the binding edges, the page layout and the consolidation
// rows are brought into line with the new N-up state.
INT_PTR OnNupClick(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    if (Change(
            page, param, IDC_LAYOUT_NUP, {OEM_MEMBER(o, bNup)}, {HeldPaper(HELD_NUP_ON, o->bNup)}, GetNupCheckReported,
            [](HWND p, SheetPage* s) { SetCheck(p, IDC_LAYOUT_NUP, Settings(s)->bNup); }, false)) {
        NormalizeBindingList(page, param);
        NormalizePageLayout(o);
        RebuildCombination(page, param);
    }
    // Runs without a change too, so the controls and preview match the settings whichever way the
    // pass ended.
    Refresh(page, param);
    return 1;
}

// The read callback also normalises the page layout, which is why nPageLayout is among the members
// and the held values.
INT_PTR OnNupComboChange(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    const bool changed = Change(
        page, param, IDC_LAYOUT_NUP_LIST,
        {OEM_MEMBER(o, nNup), OEM_MEMBER(o, byPosterPages), OEM_MEMBER(o, nPageLayout)},
        {HeldPaper(HELD_NUP, o->nNup), HeldPaper(HELD_PAGE_LAYOUT, o->nPageLayout)},
        [](HWND p, SheetPage* s) {
            // Without a selected row nothing has been stored, so the page layout is not normalised
            // either.
            if (!GetNupCombo(p, s)) return false;
            NormalizePageLayout(Settings(s));
            return true;
        },
        SetNupCombo, false);
    if (changed) {
        // The binding is settled before the page layout and the consolidation list, which are
        // worked out from the settings it may alter.
        NormalizeSessionBinding(Model(), param);
        NormalizePageLayout(o);
        RebuildCombination(page, param);
    }
    // Unlike the check box handler, this rebuilds the edge list even when nothing changed.
    // OnStyleSetting also comes through here after its popup.
    NormalizeBindingList(page, param);
    Refresh(page, param);
    return 1;
}

// nScale is a member because GetCombinationCheck can recalculate the automatic zoom. Staple and
// punch positions follow once the layout mode has been normalised.
INT_PTR OnCombinationClick(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    if (Change(
            page, param, IDC_LAYOUT_COMBINATION, {OEM_MEMBER(o, bLayout), OEM_MEMBER(o, nScale)},
            {HeldPaper(HELD_LAYOUT_ON, o->bLayout)}, GetCombinationCheck,
            [](HWND p, SheetPage* s) { SetCheck(p, IDC_LAYOUT_COMBINATION, Settings(s)->bLayout); }, true)) {
        RebuildCombination(page, param);
        NormalizeStaplePosition(Model(), o);
        NormalizePunchPosition(Model(), o);
    }
    Refresh(page, param);
    return 1;
}

INT_PTR OnCombinationComboChange(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    Change(page, param, IDC_LAYOUT_COMBINATION_LIST, {OEM_MEMBER(o, nLayoutMode)},
           {HeldPaper(HELD_LAYOUT_MODE, o->nLayoutMode)}, GetCombinationCombo, SetCombinationCombo, false);
    Refresh(page, param);
    return 1;
}

// With a booklet the driver makes and both covers printed by the driver, the back cover comes
// from the front cover's tray.
void CoverTrayRule(SheetPage* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    // The tray is copied only when all the conditions hold; otherwise the back cover keeps its own
    // tray. OnDuplexComboChange applies this after the change pass, so it sees the final duplex
    // value.
    if ((o->nDuplex == 3 || o->nDuplex == 4) && m && m->BookletPrint && m->FCoverPrint && m->BCoverPrint &&
        o->bFrontCover)
        o->nBackCoverTray = o->nFrontCoverTray;
}

INT_PTR OnDuplexComboChange(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    DEVMODEW* dm = WorkingDevMode(param);
    // Gives the member list valid addresses when there is no working DEVMODE. GetDuplexCombo tests
    // for that DEVMODE itself, so it does not write to this one.
    static DEVMODEW s_none;
    DEVMODEW* keep = dm ? dm : &s_none;
    // GetDuplexCombo may write four things: nDuplex, the automatic zoom, dmDuplex and dmFields.
    // Each has its entry here, so the change pass covers the DEVMODE along with the settings.
    if (Change(page, param, IDC_LAYOUT_DOUBLE_SIDES_LIST,
               {OEM_MEMBER(o, nDuplex), OEM_MEMBER(o, nScale), Member{&keep->dmDuplex, sizeof keep->dmDuplex},
                Member{&keep->dmFields, sizeof keep->dmFields}},
               {HeldPaper(HELD_DUPLEX, o->nDuplex)}, GetDuplexCombo, SetDuplexCombo, true)) {
        // The duplex value affects the edge, the page layout and the sheet kind, so each is
        // normalised in turn and the consolidation list, which rests on them, comes last.
        NormalizeBindingList(page, param);
        NormalizePageLayout(o);
        NormalizeEdgeByOrientation(o);
        RebuildCombination(page, param);
    }
    CoverTrayRule(param);
    Refresh(page, param);
    return 1;
}

INT_PTR OnBindingEdgeComboChange(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    // Staple and punch positions are tied to the bound edge, so they are normalised only when the
    // edge really changed.
    if (Change(page, param, IDC_LAYOUT_BINDING_EDGE_LIST, {OEM_MEMBER(o, nBinding)},
               {HeldPaper(HELD_BINDING, o->nBinding)}, GetBindingEdgeCombo, SetBindingEdgeCombo, false)) {
        NormalizeStaplePosition(Model(), o);
        NormalizePunchPosition(Model(), o);
    }
    Refresh(page, param);
    return 1;
}

// Whichever box was clicked, the five settings are read together and shown together. They name no
// held paper values, and no other list has to be rebuilt afterwards.
INT_PTR OnPlainCheck(HWND page, SheetPage* param, WORD id) {
    OEMDEV* o = Settings(param);
    Change(page, param, id,
           {OEM_MEMBER(o, bBinding), OEM_MEMBER(o, bRotate180), OEM_MEMBER(o, bStopBlankPaper),
            OEM_MEMBER(o, bChapterMode), OEM_MEMBER(o, bImgShift)},
           {}, GetPlainChecks, SetChecks, false);
    Refresh(page, param);
    return 1;
}

// Adhesive binding and the tab image shift are finishing settings: their pass runs with the
// Finish page's tool-tip window and its hint group, and the staple and punch marks follow.
INT_PTR OnFinishingCheck(HWND page, SheetPage* param, WORD id) {
    OEMDEV* o = Settings(param);
    const bool adhesive = id == IDC_LAYOUT_ADHESIVE_BIND;
    ModelData* m = const_cast<ModelData*>(Model());
    std::vector<Member> members;
    // This handler does not use RunChange, so it keeps the old values itself to be able to undo
    // the click. The scale is included because adhesive binding can move the automatic zoom.
    const BYTE oldAdhesive = o->bMusenToji, oldShift = o->bTABImageShift;
    const SHORT oldScale = o->nScale;
    if (adhesive) {
        o->bMusenToji = IsChecked(page, IDC_LAYOUT_ADHESIVE_BIND) ? 1 : 0;
        AutoZoom(param);
    } else {
        o->bTABImageShift = IsChecked(page, IDC_LAYOUT_TAB_IMAGE_SHIFT) ? 1 : 0;
    }
    // The Finish page may not have a tool-tip window yet; the page's own one is used then.
    HWND tip = FinishPageToolTip();
    const LONG answer = PageConstraints(page, tip ? tip : g_toolTip, id);
    // These two answers take the click back: the three saved fields return and the boxes are
    // redrawn from them.
    if (answer == 100 || answer == 101) {
        o->bMusenToji = oldAdhesive, o->bTABImageShift = oldShift, o->nScale = oldScale;
        SetChecks(page, param);
    }
    MarkFinishingPositionsOf(m, o);
    // A second pass with no particular control follows the new position marks, for adhesive
    // binding only.
    if (adhesive) PageConstraints(page, tip ? tip : g_toolTip, 0);
    ShowHintText(page, param, kFinishHint, TRUE);
    // Compares with the saved values, so a click that was taken back does not mark the page as
    // changed.
    if (o->bMusenToji != oldAdhesive || o->bTABImageShift != oldShift) MarkChanged(page, param, true);
    Refresh(page, param);
    return 1;
}

// ---- Chapter pages ----------------------------------------------------------------------------------

INT_PTR OnChapterPagesEdit(HWND page, SheetPage* param) {
    WCHAR text[513] = {};
    GetDlgItemTextW(page, IDC_LAYOUT_CHAPTER_TEXT_EDIT, text, 513);
    // The job header carries the text in the system code page: at most 511 bytes of it.
    CHAR ansi[1100] = {};
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, sizeof ansi, nullptr, nullptr);
    // The count includes the terminating zero because the length was given as -1. Up to 512
    // therefore means at most 511 bytes of text, which fits.
    if (bytes > 512) {
        int cut = 511;
        // Cut before a lead byte whose trail byte would fall off.
        int i = 0;
        while (i < cut) i += IsDBCSLeadByte(static_cast<BYTE>(ansi[i])) ? 2 : 1;
        // The loop steps by whole characters. With a lead byte at 510 it jumps to 512, so the cut
        // moves back to 510 and the half character is dropped; otherwise it stops at exactly 511.
        if (i > cut) cut = i - 2;
        ansi[cut] = 0;
        WCHAR back[513] = {};
        MultiByteToWideChar(CP_ACP, 0, ansi, -1, back, 513);
        if (back[0]) {
            // Replacing the text resets the caret, so the selection is read first and set again
            // afterwards. If the replacement raises EN_UPDATE once more, the nested call finds a
            // text that fits and does not cut again.
            DWORD start = 0, end = 0;
            SendDlgItemMessageW(page, IDC_LAYOUT_CHAPTER_TEXT_EDIT, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                                reinterpret_cast<LPARAM>(&end));
            SetDlgItemTextW(page, IDC_LAYOUT_CHAPTER_TEXT_EDIT, back);
            SendDlgItemMessageW(page, IDC_LAYOUT_CHAPTER_TEXT_EDIT, EM_SETSEL, start, end);
        }
        CopyWide(text, back, 513);
    }
    const OEMDEV* o = Settings(param);
    // The byte comparison is a quick first test; a difference after the terminator is no real
    // change, so the strings decide. The page is only marked as changed here, since KillActive
    // stores the text once it has been checked.
    if (std::memcmp(text, o->szChapterPage, sizeof o->szChapterPage) != 0) {
        WCHAR stored[513] = {};
        CopyWide(stored, o->szChapterPage, 513);
        if (lstrcmpW(stored, text) != 0) MarkChanged(page, param, true);
    }
    return 1;
}

// Only 31 to 99 from the model are accepted: 50 stays 50, while 20 and 120 both give 30.
LONG ChapterMaxCount() {
    const ModelData* m = Model();
    return m && m->ChapterMaxCnt >= 31 && m->ChapterMaxCnt <= 99 ? m->ChapterMaxCnt : 30;
}

// A model without a positive limit gets 9999.
LONG ChapterMaxPage() {
    const ModelData* m = Model();
    return m && m->Chapter_Max > 0 ? m->Chapter_Max : 9999;
}

// A message with a place for the pages or the number gets them; others are shown as they are.
void ChapterMessage(HWND page, LONG number, const WCHAR* pages, LONG value) {
    if (pages)
        MsgBoxByIdEx(page, MSG_SETTING_ERROR, number, 0, MB_ICONWARNING | MB_OK, pages, nullptr);
    else
        MsgBoxById(page, MSG_SETTING_ERROR, number, 0, MB_ICONWARNING | MB_OK, value, 0);
}

}  // namespace

// FALSE keeps the user on the page, as KillActive then puts the focus on the edit box. With
// chapters off, or without the edit box, the text is not examined and the answer is TRUE.
BOOL CheckChapterPages(HWND page, SheetPage* param) {
    const OEMDEV* o = Settings(param);
    if (!HasControl(page, IDC_LAYOUT_CHAPTER_TEXT_EDIT) || !o->bChapterMode) return TRUE;
    WCHAR text[PAGE_RANGE_TEXT_CHARS + 1] = {};
    GetDlgItemTextW(page, IDC_LAYOUT_CHAPTER_TEXT_EDIT, text, PAGE_RANGE_TEXT_CHARS);
    if (!text[0]) {
        MsgBoxById(page, MSG_SETTING_ERROR, MSG_INFORMATION_MISSING, MSG_CHAPTER_PAGES_MISSING, MB_ICONWARNING | MB_OK,
                   0, 0);
        return FALSE;
    }
    // The limits outlast this call, so they are set for this one parse and put back to 9999
    // straight after it, before the result is handled.
    SetPageRangeLimits(ChapterMaxPage(), ChapterMaxCount());
    WCHAR* conflict = nullptr;
    const LONG result = NormalizePageRangeText(text, &conflict);
    SetPageRangeLimits(9999, 9999);
    BOOL ok = TRUE;
    switch (result) {
        // The parser has rewritten the text in place. Putting it back in the box matters because
        // KillActive reads the box again to store it.
        case 0: SetDlgItemTextW(page, IDC_LAYOUT_CHAPTER_TEXT_EDIT, text); break;
        // The empty text keeps the argument non-null, which is what makes ChapterMessage choose
        // the form that shows pages.
        case PAGE_RANGE_CONFLICT: ChapterMessage(page, 230, conflict ? conflict : u"", 0), ok = FALSE; break;
        case PAGE_RANGE_ABOVE_MAXIMUM: ChapterMessage(page, 235, nullptr, ChapterMaxPage()), ok = FALSE; break;
        case PAGE_RANGE_ZERO:
        case PAGE_RANGE_EMPTY_NUMBER:
        case PAGE_RANGE_BAD_CHAR:
        case PAGE_RANGE_EMPTY_ELEMENT:
        case PAGE_RANGE_SECOND_DASH: ChapterMessage(page, 232, nullptr, 0), ok = FALSE; break;
        case PAGE_RANGE_TOO_MANY: ChapterMessage(page, 234, nullptr, ChapterMaxCount()), ok = FALSE; break;
        default: break;
    }
    // The message above may still use this text, so it is released only now. The parser hands it
    // over and the caller has to free it.
    if (conflict) LocalFree(conflict);
    return ok;
}

// Sets the enabled state from the settings, but it is not a pure display step: a driver-made
// booklet also clears bBinding. Call it after the settings have been normalised.
void UpdateLayoutControls(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!o) return;
    EnableIfVisible(page, IDC_LAYOUT_SET_NUP_STYLE, o->bNup != 0);
    EnableIfVisible(page, IDC_LAYOUT_NUP_LIST, o->bNup != 0);
    const bool booklet = DriverBooklet(o);
    if (booklet) {
        // The model is known to be present here, as DriverBooklet is false without one. A booklet
        // made by the driver excludes the binding shift, so the setting is cleared along with its
        // box.
        if (m->BindingShift && o->bBinding) {
            o->bBinding = 0;
            SetCheck(page, IDC_LAYOUT_BINDING_SHIFT, FALSE);
        }
        for (int id : {IDC_LAYOUT_BINDING_SHIFT, IDC_LAYOUT_BINDING_EDGE_LIST, IDC_LAYOUT_SET_BINDING_SHIFT,
                       IDC_LAYOUT_BINDING_EDGE})
            if (HWND c = GetDlgItem(page, id)) EnableWindow(c, FALSE);
        EnableIfVisible(page, IDC_LAYOUT_DRIVER_BOOKLET, TRUE);
    } else {
        EnableIfVisible(page, IDC_LAYOUT_BINDING_SHIFT, TRUE);
        // These are enabled broadly here; the binding shift button is narrowed again below by its
        // own check box.
        for (int id : {IDC_LAYOUT_BINDING_EDGE_LIST, IDC_LAYOUT_SET_BINDING_SHIFT, IDC_LAYOUT_BINDING_EDGE})
            EnableIfVisible(page, id, TRUE);
        if (HWND c = GetDlgItem(page, IDC_LAYOUT_DRIVER_BOOKLET)) EnableWindow(c, FALSE);
    }
    EnableIfVisible(page, IDC_LAYOUT_COMBINATION_LIST, o->bLayout != 0);
    // Must follow the branches above, which enable the button without looking at bBinding.
    EnableIfVisible(page, IDC_LAYOUT_SET_BINDING_SHIFT, o->bBinding && !booklet);
    EnableIfVisible(page, IDC_LAYOUT_SET_IMAGE_SHIFT, o->bImgShift != 0);
    EnableIfVisible(page, IDC_LAYOUT_CHAPTER_TEXT_EDIT, o->bChapterMode != 0);
    EnableIfVisible(page, IDC_LAYOUT_CHAPTER_TEXT, o->bChapterMode != 0);
    EnableIfVisible(page, IDC_LAYOUT_SET_TAB_IMAGE_SHIFT, o->bTABImageShift != 0);
    UpdateDeviceLinkButton(page, param);
    EnablePaperTypeControls(page, param);
    // Comes last so that the enabling above cannot give back a control the user has no permission
    // to change.
    DisableWithoutPermission(page, param, kSettingsControls);
}

// Lets the second image shift popup ask for the state that OnImageShiftSetting records just before
// opening it.
LONG ImageShiftBookletFlag() { return g_imageShiftBooklet; }

BOOL IsLayoutItemAvailable(int id, SheetPage* param) {
    const ModelData* m = Model();
    // Without model data nothing is hidden.
    if (!m) return TRUE;
    switch (id) {
        case IDC_LAYOUT_COMBINATION:
        case IDC_LAYOUT_COMBINATION_LIST:
        case IDC_LAYOUT_COMBINATION_ICON: return m->Engine2in1 != 0;
        case IDC_LAYOUT_ROTATE180: return m->Rotate180 != 0;
        case IDC_LAYOUT_SAVE_BLANK_PAPER:
        // Needs a document sheet as well as the model's support.
        case IDC_LAYOUT_SAVE_BLANK_PAPER_ICON: return IsDocumentSheet(param) && m->SaveBlankPaper;
        case IDC_LAYOUT_CHAPTER:
        case IDC_LAYOUT_CHAPTER_TEXT_EDIT:
        case IDC_LAYOUT_CHAPTER_TEXT:
        case IDC_LAYOUT_CHAPTER_ICON: return m->Chapter != 0;
        case IDC_LAYOUT_ADHESIVE_BIND:
        case IDC_LAYOUT_ADHESIVE_BIND_ICON: return m->AdhesiveBind != 0;
        case IDC_LAYOUT_DRIVER_BOOKLET: return m->BookletPrint != 0;
        case IDC_LAYOUT_BINDING_SHIFT:
        case IDC_LAYOUT_SET_BINDING_SHIFT:
        case IDC_LAYOUT_BINDING_SHIFT_ICON: return m->BindingShift != 0;
        case IDC_LAYOUT_IMAGE_SHIFT:
        case IDC_LAYOUT_SET_IMAGE_SHIFT:
        case IDC_LAYOUT_IMAGE_SHIFT_ICON: return m->ImageShift != 0;
        case IDC_LAYOUT_TAB_IMAGE_SHIFT:
        case IDC_LAYOUT_SET_TAB_IMAGE_SHIFT:
        case IDC_LAYOUT_TAB_IMAGE_SHIFT_ICON: return m->TABImageShift != 0;
        case IDC_LAYOUT_PRINT_POSITION_SETTING:
        case IDC_LAYOUT_PRINT_POSITION_SETTING_ICON: return m->PrintPosition != 0;
        case IDC_LAYOUT_DEFAULT_MEDIA_TYPE: return m->DefMediaType_DocPaper2 != 0;
        default: return TRUE;
    }
}

namespace {

// ---- Activation, leaving, Default -------------------------------------------------------------------

LONG EditLimit() {
    LONG digits = 0;
    for (LONG v = ChapterMaxPage(); v > 0; v /= 10) ++digits;
    // Room for c + 1 numbers of full width and c separators. With page limit 9999 and count 30
    // this is 4 * 31 + 30 = 154 characters.
    const LONG c = ChapterMaxCount();
    return digits * (c + 1) + c;
}

void PrintPositionRule(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    // Models without this dependency leave the button as it is.
    if (!m || !m->PrintPositionDepend) return;
    const OEMDEV* o = Settings(param);
    const ConstraintWorkArea* w = WorkAreaFields(GetSessionWorkArea(param));
    // Without a work area the rule runs on the settings alone, with empty custom paper lists.
    const ConstraintSheet sheet =
        w ? ConstraintSheet{o, w->InCustom, w->nInCustomCount, w->OutCustom, w->nOutCustomCount}
          : ConstraintSheet{o, nullptr, 0, nullptr, 0};
    EnableIfVisible(page, IDC_LAYOUT_PRINT_POSITION_SETTING, !IsOutputPaperLargerRule(&sheet));
}

void RearmTips(HWND page, SheetPage* param) {
    // No tip is added when the frame refuses to start a set.
    if (!BeginComboListTips(param, page, 3)) return;
    AddComboListTip(param, page, IDC_LAYOUT_DOUBLE_SIDES_LIST);
}

// Settings are settled first, then the lists are filled, then the controls are set and enabled.
// Selecting before filling would find no rows. It also serves as a full reload after the style
// popup and the default paper button.
INT_PTR SetActive(HWND page, SheetPage* param) {
    FocusSheetTabs(page);
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (IsMyTabEnabled(page)) {
        // On My Tab one shared routine does the normalising, with the finishing settings left out;
        // the other branch does the page's own steps.
        RefreshPageSettingsState(page, param, kHook, 1, 0, NORMALISE_ALL_BUT_FINISHING);
    } else {
        PageConstraints(page, g_toolTip, 0);
        // Each step works on what the previous one left, and the constraint pass runs before and
        // after them because normalising can create combinations the first pass has not seen.
        NoteNormalised(page, param, ResetSessionLayout(param));
        NoteNormalised(page, param, ResetSessionDuplex(param));
        NoteNormalised(page, param, NormalizeSessionBinding(m, param));
        NoteNormalised(page, param, NormalizePageLayout(o));
        NoteNormalised(page, param, NormalizeEdgeByOrientation(o));
        NoteNormalised(page, param, NormalizeSheetKindSetting(m, o));
        PageConstraints(page, g_toolTip, 0);
        ShowHintText(page, param, kHook, TRUE);
    }
    const bool resync = MyTabResync(param);
    // During a My Tab resync three lists, the chapter text and the tips are left alone. The
    // consolidation list is still rebuilt, because its rows depend on the sheet kind.
    if (!resync) {
        InitNupCombo(page, param);
        InitDuplexCombo(page, param);
        InitBindingEdgeCombo(page, param);
    }
    InitCombinationCombo(page, param);
    // The limit bounds what the user can type and follows the model's page and count limits.
    SendDlgItemMessageW(page, IDC_LAYOUT_CHAPTER_TEXT_EDIT, EM_LIMITTEXT, static_cast<WPARAM>(EditLimit()), 0);
    SetChecks(page, param);
    SetNupCombo(page, param);
    SetCombinationCombo(page, param);
    SetDuplexCombo(page, param);
    SetBindingEdgeCombo(page, param);
    // Skipping this in a resync keeps chapter pages that were typed but not yet stored.
    if (!resync) SetChapterPagesText(page, param);
    PrintPositionRule(page, param);
    UpdateLayoutControls(page, param);
    if (resync) return 0;
    if (IsPageInMyTab(param))
        SetMyTabComboListTips(page, param);
    else
        RearmTips(page, param);
    return 0;
}

// TRUE refuses to leave the page. The first reader that fails decides where the focus goes, and
// the reads after it are skipped, though values read before it stay stored.
BOOL KillActive(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    int focus = 0;
    GetNupCheck(page, param);
    if (!GetNupCombo(page, param)) focus = IDC_LAYOUT_NUP_LIST;
    if (!focus) GetCombinationCheck(page, param);
    if (!focus && !GetCombinationCombo(page, param)) focus = IDC_LAYOUT_COMBINATION_LIST;
    if (!focus && !GetDuplexCombo(page, param)) focus = IDC_LAYOUT_DOUBLE_SIDES_LIST;
    if (!focus && !GetBindingEdgeCombo(page, param)) focus = IDC_LAYOUT_BINDING_EDGE_LIST;
    if (!focus) GetPlainChecks(page, param);
    // The chapter text is checked last, since it may show a message, and the user should not see
    // that while another control already blocks leaving.
    if (!focus && !CheckChapterPages(page, param)) focus = IDC_LAYOUT_CHAPTER_TEXT_EDIT;
    if (focus) {
        FocusDlgItem(page, focus);
        return TRUE;
    }
    // Read again after the check, because a valid range was put back into the box in normal form.
    // With chapters off the text is stored as typed.
    if (HasControl(page, IDC_LAYOUT_CHAPTER_TEXT_EDIT)) {
        WCHAR text[513] = {};
        GetDlgItemTextW(page, IDC_LAYOUT_CHAPTER_TEXT_EDIT, text, 513);
        CopyWide(o->szChapterPage, text, 512);
    }
    // These output fields are derived afresh on each leave: first the neutral values, then
    // whatever N-up, a booklet or a poster calls for.
    o->bNupBorder = 0, o->byNupPages = 1, o->byBookletOrder = 1, o->bPosterBorder = 0;
    const bool poster = o->bNup && o->nNup >= 7 && o->nNup <= 9;
    // An ordinary N-up layout takes the user's border choice; value 0 and posters do not.
    if (o->bNup && o->nNup != 0 && !poster) o->bNupBorder = o->bNupBorder_ui ? 1 : 0;
    if (GetOSVersionKind() >= 1) {
        // Overrides the N-up border set above with the booklet's own choice.
        if (DriverBooklet(o)) {
            o->byNupPages = 0;
            o->byBookletOrder = o->nBookletOrder;
            o->bNupBorder = o->bBookletBorder ? 1 : 0;
        }
        // Tested after the booklet, so a poster's margin line has the last word on bNupBorder: 2
        // when on, 0 when off.
        if (poster) {
            o->bPosterBorder = o->nPosterMarginLine ? 1 : 0;
            o->bNupBorder = o->nPosterMarginLine ? 2 : 0;
        }
    }
    ClearControlTips(FrameworkArea(param), page);
    return FALSE;
}

// Takes over the default of each setting that has a control here, plus a few without one. Only
// fields that really differ are copied, and the constraint pass runs once at the end, so
// half-restored combinations are not judged.
INT_PTR Default(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    const OEMDEV* d = GetDefaultSettings(m, param);
    if (!o || !d) return 1;
    // Takes the focus away from an edit box or list before its content is replaced.
    FocusDlgItem(page, IDC_PAGE_FRAME_DEFAULT);
    bool changed = false;
    const auto* def = reinterpret_cast<const BYTE*>(d);
    // Copies a field from the default settings and tells whether it differed. The offset locates
    // the same field in the other struct, so member and offset must name one field, which TAKE
    // ensures.
    auto take = [&](Member member, size_t offset) {
        if (std::memcmp(member.at, def + offset, member.size) == 0) return false;
        std::memcpy(member.at, def + offset, member.size);
        changed = true;
        return true;
    };
#define TAKE(field) take(OEM_MEMBER(o, field), offsetof(OEMDEV, field))
    // With equal check states only the list value can differ. With unequal ones the box, the list
    // value and the pages value are taken together.
    if (o->bNup == d->bNup) {
        if (o->nNup != d->nNup && HasControl(page, IDC_LAYOUT_NUP_LIST)) {
            TAKE(nNup);
            TAKE(byNupPages);
            SetNupCombo(page, param);
        }
    } else if (HasControl(page, IDC_LAYOUT_NUP)) {
        TAKE(bNup);
        SetCheck(page, IDC_LAYOUT_NUP, o->bNup);
        TAKE(nNup);
        TAKE(byNupPages);
        SetNupCombo(page, param);
    }
    if (HasControl(page, IDC_LAYOUT_COMBINATION) && TAKE(bLayout)) SetCheck(page, IDC_LAYOUT_COMBINATION, o->bLayout);
    if (TAKE(nLayoutMode)) {
        // Normalised in both branches, because the N-up values taken above can affect the sheet
        // kind even when the mode itself did not change.
        NormalizeSheetKindSetting(m, o);
        if (HasControl(page, IDC_LAYOUT_COMBINATION_LIST)) {
            InitCombinationCombo(page, param);
            SetCombinationCombo(page, param);
        }
    } else {
        NormalizeSheetKindSetting(m, o);
    }
    // The output paper size is restored only when this window also holds the Basics page's list
    // for it.
    const bool outPaper = HasControl(page, IDC_BASICS_OUT_PAPER_SIZE_LIST);
    if (HasControl(page, IDC_LAYOUT_DOUBLE_SIDES_LIST) && TAKE(nDuplex)) SetDuplexCombo(page, param);
    if (HasControl(page, IDC_LAYOUT_ADHESIVE_BIND) && TAKE(bMusenToji))
        SetCheck(page, IDC_LAYOUT_ADHESIVE_BIND, o->bMusenToji);
    if (HasControl(page, IDC_LAYOUT_BINDING_SHIFT)) TAKE(bBinding);
    if (outPaper) TAKE(nOutPaperSize);
    const bool edge = TAKE(nBinding);
    // Waits until N-up, duplex and paper have been restored, since the edge has to suit them. It
    // runs even if the edge was already the default.
    NormalizeBinding(m, o);
    if (edge && HasControl(page, IDC_LAYOUT_BINDING_EDGE_LIST)) {
        InitBindingEdgeCombo(page, param);
        SetBindingEdgeCombo(page, param);
    }
    if (HasControl(page, IDC_LAYOUT_ROTATE180)) TAKE(bRotate180);
    if (HasControl(page, IDC_LAYOUT_SAVE_BLANK_PAPER)) TAKE(bStopBlankPaper);
    if (HasControl(page, IDC_LAYOUT_IMAGE_SHIFT)) TAKE(bImgShift);
    // The two units are taken without asking for a control.
    TAKE(byBindingUnit);
    TAKE(byImageShiftUnit);
    if (HasControl(page, IDC_LAYOUT_CHAPTER)) TAKE(bChapterMode);
    if (HasControl(page, IDC_LAYOUT_CHAPTER_TEXT_EDIT)) {
        // Compares with the text on screen, because typing is not stored until the page is left.
        // That is also why the page counts as changed when only the box differed.
        WCHAR shown[513] = {}, wanted[513] = {};
        GetDlgItemTextW(page, IDC_LAYOUT_CHAPTER_TEXT_EDIT, shown, 513);
        CopyWide(wanted, d->szChapterPage, 513);
        if (lstrcmpW(shown, wanted) != 0) {
            TAKE(szChapterPage);
            SetDlgItemTextW(page, IDC_LAYOUT_CHAPTER_TEXT_EDIT, wanted);
            changed = true;
        }
    }
    if (HasControl(page, IDC_LAYOUT_TAB_IMAGE_SHIFT)) TAKE(bTABImageShift);
    if (GetOSVersionKind() >= 1 && HasControl(page, IDC_LAYOUT_NUP_LIST)) {
        TAKE(byNupPages);
        SetNupCombo(page, param);
        // Set directly without counting as a change; KillActive derives both fields again.
        o->byBookletOrder = 1;
        o->bNupBorder = 0;
        TAKE(bPosterBorder);
    }
#undef TAKE
    // Several boxes above were restored in the settings only; this one call shows them.
    SetChecks(page, param);
    if (changed) {
        // Done before the constraint pass so that it judges fitting positions, and again after it
        // because the pass may alter the settings the positions rest on.
        NormalizeStaplePosition(m, o);
        NormalizePunchPosition(m, o);
        PageConstraints(page, g_toolTip, 0);
        NormalizeStaplePosition(m, o);
        NormalizePunchPosition(m, o);
        ShowHintText(page, param, kHook, TRUE);
        MarkChanged(page, param, true);
        if (MyTabState* s = FindMyTabState(param)) s->dwChangeBits |= MYTAB_CHANGED;
    }
    Refresh(page, param);
    return 1;
}

// ---- Popups -----------------------------------------------------------------------------------------

LONG Popup(HWND page, SheetPage* param, WORD id, DLGPROC proc, bool preview) {
    // The preview mode is on only while the modal dialog runs and is switched off whatever the
    // answer.
    if (preview) SetPopupPreviewMode(param, TRUE);
    const LONG answer = MyDialogBox(ProcDialogResourceModule(), page, id, proc, reinterpret_cast<LPARAM>(param));
    if (preview) SetPopupPreviewMode(param, FALSE);
    return answer;
}

void AfterPopup(HWND page, SheetPage* param, LONG answer) {
    // Only answer 1 counts as a change, but the controls and the preview are refreshed for the
    // others too.
    if (answer == 1) MarkChanged(page, param, true);
    UpdateLayoutControls(page, param);
    RefreshPreviewPane(page);
}

INT_PTR OnStyleSetting(HWND page, SheetPage* param) {
    const LONG answer = Popup(page, param, IDD_STYLE_SETTING, StyleSettingDlgProc, true);
    if (!IsPageInMyTab(param)) CreateStopIconToolTips(page);
    if (answer == 1) {
        // The popup can alter several settings, so the whole page is reloaded. The N-up row must
        // be selected before OnNupComboChange, which reads the list and would otherwise write an
        // old value over the popup's.
        SetActive(page, param);
        SetNupCombo(page, param);
        OnNupComboChange(page, param);
        NormalizeBindingList(page, param);
        MarkChanged(page, param, true);
    } else {
        // Without an accepted answer the list is set back to the stored value and the constraints
        // run once more.
        SetNupCombo(page, param);
        PageConstraints(page, g_toolTip, 0);
    }
    Refresh(page, param);
    return 1;
}

// The model's type chooses the popup: 1 the plain one, 2 the one that knows about booklets. Other
// types open nothing, though the click still counts as handled.
INT_PTR OnImageShiftSetting(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    const LONG type = m ? m->ImageShiftType : 0;
    if (type == 1) {
        AfterPopup(page, param, Popup(page, param, IDD_IMAGE_SHIFT, ImageShiftDlgProc, true));
    } else if (type == 2) {
        const OEMDEV* o = Settings(param);
        // Must be set before the dialog opens, since the popup gets it through
        // ImageShiftBookletFlag.
        g_imageShiftBooklet = o->nDuplex == 3 || o->nDuplex == 4 || o->bMusenToji == 1 ? 1 : 0;
        AfterPopup(page, param, Popup(page, param, IDD_IMAGE_SHIFT_POD, ImageShiftPodDlgProc, true));
    }
    return 1;
}

INT_PTR OnDefaultPaper(HWND page, SheetPage* param) {
    // Nothing was taken over, so the page needs no reload.
    if (!TakeDefaultPaperType(page, param)) return 1;
    SetActive(page, param);
    UpdateLayoutControls(page, param);
    return 1;
}

INT_PTR Command(HWND page, SheetPage* param, WPARAM wp) {
    const WORD code = HIWORD(wp), id = LOWORD(wp);
    // The handlers below use the settings without testing them, so this check guards them.
    if (!Settings(param)) return 0;
    // Windows sends this when the user confirms a choice, so browsing a list and cancelling starts
    // no change pass.
    if (code == CBN_SELENDOK) {
        switch (id) {
            case IDC_LAYOUT_NUP_LIST: return OnNupComboChange(page, param);
            case IDC_LAYOUT_COMBINATION_LIST: return OnCombinationComboChange(page, param);
            case IDC_LAYOUT_BINDING_EDGE_LIST: return OnBindingEdgeComboChange(page, param);
            case IDC_LAYOUT_DOUBLE_SIDES_LIST: return OnDuplexComboChange(page, param);
            default: return 0;
        }
    }
    // The list's item tip goes away together with the dropped list.
    if (code == CBN_CLOSEUP && id == IDC_LAYOUT_DOUBLE_SIDES_LIST) {
        DestroyComboTip(param);
        return 1;
    }
    // The edit box is dealt with before the click test; of its notifications only EN_UPDATE, sent
    // before the new text is drawn, is used.
    if (id == IDC_LAYOUT_CHAPTER_TEXT_EDIT) return code == EN_UPDATE ? OnChapterPagesEdit(page, param) : 0;
    if (code != BN_CLICKED) return 0;
    switch (id) {
        case IDC_PAGE_FRAME_DEFAULT: return Default(page, param);
        case IDC_PAGE_FRAME_SAVE_EASY_SET:
        // Here these buttons only need the control states brought up to date.
        case IDC_PAGE_FRAME_EDIT_EASY_SET: UpdateLayoutControls(page, param); return 1;
        case IDC_LAYOUT_SET_NUP_STYLE: return OnStyleSetting(page, param);
        case IDC_LAYOUT_DRIVER_BOOKLET:
            AfterPopup(page, param, Popup(page, param, IDD_BOOKLET_SETTING, BookletSettingDlgProc, true));
            return 1;
        case IDC_LAYOUT_PRINT_POSITION_SETTING:
            AfterPopup(page, param, Popup(page, param, IDD_PRINT_POSITION, PrintPositionDlgProc, true));
            return 1;
        case IDC_LAYOUT_SET_BINDING_SHIFT:
            AfterPopup(page, param, Popup(page, param, IDD_BINDING_MARGIN_SETTING, BindingMarginDlgProc, true));
            return 1;
        case IDC_LAYOUT_SET_IMAGE_SHIFT: return OnImageShiftSetting(page, param);
        case IDC_LAYOUT_SET_TAB_IMAGE_SHIFT:
            // The one popup on this page that opens without the preview mode.
            AfterPopup(page, param, Popup(page, param, IDD_TAB_IMAGE_SHIFT, TabImageShiftDlgProc, false));
            return 1;
        case IDC_LAYOUT_DEFAULT_MEDIA_TYPE: return OnDefaultPaper(page, param);
        case IDC_LAYOUT_NUP: return OnNupClick(page, param);
        case IDC_LAYOUT_COMBINATION: return OnCombinationClick(page, param);
        case IDC_LAYOUT_ADHESIVE_BIND:
        case IDC_LAYOUT_TAB_IMAGE_SHIFT: return OnFinishingCheck(page, param, id);
        case IDC_LAYOUT_BINDING_SHIFT:
        case IDC_LAYOUT_ROTATE180:
        case IDC_LAYOUT_SAVE_BLANK_PAPER:
        case IDC_LAYOUT_IMAGE_SHIFT:
        case IDC_LAYOUT_CHAPTER: return OnPlainCheck(page, param, id);
        default: return 0;
    }
}

INT_PTR DrawItem(HWND page, SheetPage* param, const DRAWITEMSTRUCT* item) {
    if (!item) return 0;
    // The shared frame gets the first chance, so the cases below cover only the page's own
    // controls.
    if (DrawFrameItem(kHook, page, param, g_toolTip, item)) return 1;
    // The painters accept null settings and fall back to a default picture.
    const OEMDEV* o = param ? Settings(param) : nullptr;
    const ModelData* m = Model();
    switch (item->CtlID) {
        case IDC_LAYOUT_NUP_LIST: DrawNupItem(item, o); return 1;
        case IDC_LAYOUT_COMBINATION_LIST: DrawCombinationItem(item, m, o); return 1;
        case IDC_LAYOUT_BINDING_EDGE_LIST: DrawBindingEdgeItem(item, m, o); return 1;
        case IDC_LAYOUT_DOUBLE_SIDES_LIST: DrawDuplexItem(item, m, o); return 1;
        case IDC_LAYOUT_NUP_ICON:
        case IDC_LAYOUT_DOUBLE_SIDES_ICON:
        case IDC_LAYOUT_SET_NUP_STYLE_ICON:
        case IDC_LAYOUT_ADHESIVE_BIND_ICON:
        case IDC_LAYOUT_COMBINATION_ICON:
        case IDC_LAYOUT_CHAPTER_ICON:
        case IDC_LAYOUT_IMAGE_SHIFT_ICON:
        case IDC_LAYOUT_BINDING_EDGE_ICON:
        case IDC_LAYOUT_BINDING_SHIFT_ICON:
        case IDC_LAYOUT_SAVE_BLANK_PAPER_ICON:
        case IDC_LAYOUT_PRINT_POSITION_SETTING_ICON:
        case IDC_LAYOUT_TAB_IMAGE_SHIFT_ICON:
            ReqDrawStopInfoIcon(page, static_cast<int>(item->CtlID), item, StopIconSlots());
            return 1;
        default: return 0;
    }
}

// The height must agree with the 32 x 32 picture cells and the height given when the lists are
// filled; 0 means the control is not one of these lists.
UINT ItemHeight(UINT id) {
    switch (id) {
        case IDC_LAYOUT_NUP_LIST:
        case IDC_LAYOUT_COMBINATION_LIST:
        case IDC_LAYOUT_BINDING_EDGE_LIST:
        case IDC_LAYOUT_DOUBLE_SIDES_LIST: return 32;
        default: return 0;
    }
}

// Declared ahead because kPage refers to Init and Init passes kPage on.
INT_PTR Init(HWND page, SheetPage* param);

// The entries are matched by position, so a callback added or moved must keep the order of
// DocPage's members.
const DocPage kPage = {kTemplate, kHook,   2,         2000,       kHelp,   true,     true,       true,    &g_toolTip,
                       Init,      Command, SetActive, KillActive, nullptr, DrawItem, ItemHeight, nullptr, RearmTips};

INT_PTR Init(HWND page, SheetPage* param) {
    InitDocPage(kPage, page, param, "Property_2", nullptr, true);
    ShowHintText(page, param, kHook, TRUE);
    for (const int* id = kModelHidden; *id; ++id) {
        // A control appears only if both My Tab and the model allow it.
        const bool shown = IsMyTabItemAvailable(*id, param) && IsLayoutItemAvailable(*id, param);
        ShowDlgItem(page, *id, shown);
        // This icon is not in the list, so it follows its button here.
        if (*id == IDC_LAYOUT_PRINT_POSITION_SETTING) ShowDlgItem(page, IDC_LAYOUT_PRINT_POSITION_SETTING_ICON, shown);
    }
    // Only hides: when the model has the button, its visibility is left as the frame set it.
    if (!IsLayoutItemAvailable(IDC_LAYOUT_DEFAULT_MEDIA_TYPE, param))
        ShowDlgItem(page, IDC_LAYOUT_DEFAULT_MEDIA_TYPE, FALSE);
    // The tab image shift icon is not in the list above, so this is where it gets hidden for
    // models without the feature.
    for (int id : {IDC_LAYOUT_TAB_IMAGE_SHIFT_ICON, IDC_LAYOUT_SAVE_BLANK_PAPER_ICON})
        if (!IsLayoutItemAvailable(id, param)) ShowDlgItem(page, id, FALSE);
    DisableWithoutPermission(page, param, kSettingsControls);
    ResetComboTipState(param);
    return 0;
}

}  // namespace

DRVEXPORT INT_PTR WINAPI Prc_DocPaper2Proc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    // The custom-paper step runs before the preview step (the frame's order for this page); the
    // page's window outlives nothing: WM_DESTROY answers TRUE.
    const INT_PTR result = RunDocPage(kPage, page, message, wp, lp);
    // The common handler has already run for WM_DESTROY; only its answer is replaced.
    return message == WM_DESTROY ? TRUE : result;
}
