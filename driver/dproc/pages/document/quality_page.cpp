// The Quality page: colour mode, resolution, halftone pattern, image compression, toner save, draft,
// smoothing, thinning, print black, colour separation and glossy mode, with the colour adjustment,
// outline and font popups. Every control edits the sheet's OEMDEV in place; the lists are rebuilt from
// the model at every activation.
#include "pages/document/quality_page.h"

#include <cstring>

#include "constraints/constraint_engine.h"
#include "dproc_exports.h"
#include "base/session_accessors.h"
#include "settings/host_items.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/popups.h"
#include "framework/preview/function_view.h"
#include "framework/preview/preview_pane.h"
#include "framework/preview/sheet_geometry.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "pages/document/stamp_lists.h"
#include "framework/mytab_state.h"
#include "texts/ui_texts.h"
#include <vector>
#include "proc_state.h"
#include "settings_records.h"
#include "sheet_session.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "win/compstui.h"
#include "win/commctrl.h"
#include "win/prsht.h"
#include "ids/mytab_ids.h"
#include "ids/overlay_forms_ids.h"
#include "ids/page_frame_ids.h"
#include "ids/quality_ids.h"
#include "ids/layout_popups2_ids.h"

namespace {

// Runs one property page as a set of callbacks in kPage, which RunDocPage calls as messages
// arrive. Two tables, kLists and kChecks, tie a control to one byte of the settings, so
// SetControl, GetControl and OnChange can serve lists and check boxes alike. Activation first lets
// the constraints settle, then fills the lists, shows the stored values and works out what is
// enabled; that order matters, because a value can only be selected in a filled list. A change
// goes from the control into the settings and through RunChange, while leaving the page reads the
// controls back once more.
constexpr WORD kHook = 196;
// Hint shown by OnChange for the colour mode, colour separation and glossy mode; other changes
// show kHook, which serves as both hook id and hint number.
constexpr WORD kColorHint = 105;
constexpr WORD kTemplate = 205;
// With this default source OnDefaultPaper leaves the media type alone, since it is not looked up
// as a tray.
constexpr LONG kAutoSource = 7;

// Shared by the whole page: kPage carries its address, and activation, changes, defaults and the
// function view pass its current value on. It is therefore one window for the page kind, not one
// for each sheet.
HWND g_toolTip = nullptr;
std::vector<WORD> g_fittedSizes;  // the watermark size that fits at each resolution row

// Rows that belong to one option repeat its number, so the caption, icon and list lead to the same
// topic: the three resolution controls all carry 6050. The pair of zeros ends the table and has to
// stay last.
const HelpPair kHelp[] = {{IDC_PAGE_FRAME_PREVIEW_FRAME, DWORD(-1)},
                          {1236, DWORD(-1)},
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
                          {1292, 6010},
                          {1060, 6010},
                          {1061, 6010},
                          {IDC_QUALITY_SELECT_COLOR, 6500},
                          {IDC_QUALITY_SELECT_COLOR_LIST, 6500},
                          {IDC_QUALITY_SELECT_COLOR_ICON, 6500},
                          {1834, 6510},
                          {1835, 6510},
                          {IDC_QUALITY_COLOR_ADJUSTMENT, 6020},
                          {IDC_QUALITY_COLOR_ADJUSTMENT_ICON, 6020},
                          {1117, 6030},
                          {1019, 6030},
                          {1028, 6030},
                          {IDC_OVERLAY_FORMS_FILE_CONTROLS_MARK, 6040},
                          {1007, 6040},
                          {IDC_QUALITY_OUTLINE, 6130},
                          {IDC_QUALITY_OUTLINE_ICON, 6130},
                          {IDC_QUALITY_RESOLUTION, 6050},
                          {IDC_QUALITY_RESOLUTION_ICON, 6050},
                          {IDC_QUALITY_RESOLUTION_LIST, 6050},
                          {IDC_QUALITY_DNST_TONER_SAVE_ICON, 6082},
                          {IDC_QUALITY_DNST_TONER_SAVE, 6082},
                          {2257, 6061},
                          {2256, 6061},
                          {2259, 6062},
                          {2258, 6062},
                          {IDC_QUALITY_COLOR_SEPARATION_ICON, 6070},
                          {IDC_QUALITY_COLOR_SEPARATION, 6070},
                          {IDC_QUALITY_IMAGE_COMPRESSION, 6080},
                          {IDC_QUALITY_IMAGE_COMPRESSION_LIST, 6080},
                          {IDC_QUALITY_IMAGE_COMPRESSION_ICON, 6080},
                          {IDC_QUALITY_FONT_SETTING, 6090},
                          {1129, 6100},
                          {IDC_QUALITY_PATTERN, 6110},
                          {IDC_QUALITY_PATTERN_LIST, 6110},
                          {IDC_QUALITY_GLOSSY_MODE_ICON, 6120},
                          {IDC_QUALITY_GLOSSY_MODE, 6120},
                          {IDC_QUALITY_SMOOTHING_ICON, 6084},
                          {IDC_QUALITY_SMOOTHING, 6084},
                          {IDC_QUALITY_SMOOTHING_LIST, 6084},
                          {IDC_QUALITY_PRINT_WITH_BLACK_ICON, 6081},
                          {IDC_QUALITY_PRINT_WITH_BLACK, 6081},
                          {IDC_QUALITY_PRINT_WITH_BLACK_LIST, 6081},
                          {IDC_QUALITY_DNST_DRAFT_PRINT_ICON, 6083},
                          {IDC_QUALITY_DNST_DRAFT_PRINT, 6083},
                          {IDC_QUALITY_THINNING_ICON, 6085},
                          {IDC_QUALITY_THINNING, 6085},
                          {IDC_QUALITY_THINNING_LIST, 6085},
                          {IDC_QUALITY_THINNING_AREA, 6085},
                          {IDC_QUALITY_THINNING_AREA_LIST, 6085},
                          {IDC_PAGE_FRAME_PRINTER_INFO_BT, 9520},
                          {IDC_PAGE_FRAME_VIEW_PRINTER, 11000},
                          {IDC_PAGE_FRAME_DEFAULT, 9510},
                          {IDC_QUALITY_DEFAULT_MEDIA_TYPE, 9800},
                          {0, 0}};

// Ended by 0, so a new control goes before it. UpdateQualityControlsImpl applies this list as its
// last step.
const int kNoPermission[] = {1236,
                             IDC_PAGE_FRAME_FUNCTION_VIEW,
                             IDC_PAGE_FRAME_VIEW_PRINTER,
                             IDC_PAGE_FRAME_EASY_SET,
                             IDC_PAGE_FRAME_EASY_SET_LIST,
                             IDC_PAGE_FRAME_SAVE_EASY_SET,
                             IDC_PAGE_FRAME_EDIT_EASY_SET,
                             IDC_QUALITY_SELECT_COLOR,
                             IDC_QUALITY_SELECT_COLOR_LIST,
                             IDC_QUALITY_COLOR_SEPARATION,
                             IDC_QUALITY_GLOSSY_MODE,
                             IDC_QUALITY_SMOOTHING,
                             IDC_QUALITY_SMOOTHING_LIST,
                             IDC_QUALITY_DNST_TONER_SAVE,
                             IDC_QUALITY_DNST_DRAFT_PRINT,
                             IDC_QUALITY_RESOLUTION,
                             IDC_QUALITY_RESOLUTION_LIST,
                             IDC_QUALITY_PATTERN,
                             IDC_QUALITY_PATTERN_LIST,
                             IDC_QUALITY_IMAGE_COMPRESSION,
                             IDC_QUALITY_IMAGE_COMPRESSION_LIST,
                             IDC_QUALITY_THINNING,
                             IDC_QUALITY_THINNING_LIST,
                             IDC_QUALITY_PRINT_WITH_BLACK,
                             IDC_QUALITY_PRINT_WITH_BLACK_LIST,
                             IDC_PAGE_FRAME_DEFAULT,
                             IDC_QUALITY_THINNING_AREA,
                             IDC_QUALITY_THINNING_AREA_LIST,
                             0};
// Hidden and disabled at initialisation when My Tab's availability rule says no, in this order.
const int kAvailability[] = {IDC_QUALITY_COLOR_ADJUSTMENT,
                             IDC_QUALITY_COLOR_ADJUSTMENT_ICON,
                             IDC_QUALITY_DNST_TONER_SAVE,
                             IDC_QUALITY_DNST_TONER_SAVE_ICON,
                             IDC_QUALITY_DNST_DRAFT_PRINT,
                             IDC_QUALITY_DNST_DRAFT_PRINT_ICON,
                             IDC_QUALITY_SMOOTHING,
                             IDC_QUALITY_SMOOTHING_ICON,
                             IDC_QUALITY_SMOOTHING_LIST,
                             IDC_QUALITY_RESOLUTION_LIST,
                             IDC_QUALITY_THINNING,
                             IDC_QUALITY_THINNING_ICON,
                             IDC_QUALITY_THINNING_LIST,
                             IDC_QUALITY_PATTERN,
                             IDC_QUALITY_PATTERN_LIST,
                             IDC_QUALITY_IMAGE_COMPRESSION,
                             IDC_QUALITY_IMAGE_COMPRESSION_LIST,
                             IDC_QUALITY_IMAGE_COMPRESSION_ICON,
                             IDC_QUALITY_PRINT_WITH_BLACK,
                             IDC_QUALITY_PRINT_WITH_BLACK_LIST,
                             IDC_QUALITY_FONT_SETTING,
                             0};
// The smoothing and thinning controls that the outline popup takes over (with their group box).
const int kLineControls[] = {IDC_QUALITY_SMOOTHING,
                             IDC_QUALITY_SMOOTHING_ICON,
                             IDC_QUALITY_SMOOTHING_LIST,
                             IDC_QUALITY_THINNING,
                             IDC_QUALITY_THINNING_ICON,
                             IDC_QUALITY_THINNING_LIST,
                             IDC_QUALITY_THINNING_AREA_LIST,
                             IDC_QUALITY_THINNING_AREA,
                             kLineGroup,
                             0};

// Null when no model is loaded; the functions below test for that before they read a field.
const ModelData* Model() { return ProcModel(); }
OEMDEV* Settings(SheetPage* param) { return GetDocSettings(param); }

// True without a session, or when the low byte of dwKind is 0. A dwKind of 0x0100 still counts as
// a core sheet, 0x0101 does not. The pattern and image compression exist on core sheets only, and
// resolution changes are copied to the host's records on the others.
bool CoreSheet(SheetPage* param) {
    const SheetSession* s = SessionOf(param);
    return !s || (s->dwKind & 0xFF) == 0;
}
// Outside a core sheet SelectColorUI must be exactly 1. A value of 2 thus shows the colour mode on
// a core sheet and hides it elsewhere, because ModelOffers only adds the test for nonzero.
bool ColorModeShown(SheetPage* param) {
    const ModelData* m = Model();
    return m && (CoreSheet(param) || m->SelectColorUI == 1);
}
// ---- The page's rows ---------------------------------------------------------------------------------

// The head every option row of the model and of the fixed tables starts with; the display text
// follows at byte 48 and the value is at byte 36.
#pragma pack(push, 1)
struct RowHead {
    // The packed fields add up to 48 bytes: 4 for the size and 32 for the name put nValue at 36,
    // then 4, 4, 2 and 2 follow. Any new field would shift the text that RowText finds right
    // behind the head.
    DWORD dwSize;
    CHAR szName[32];
    // The value stored in the settings byte when the row is chosen, and the key by which SelectRow
    // finds the row again.
    LONG nValue;
    LONG nValueHigh;  // set: the constraint engine restricts the row
    WORD wIcon;       // the system icon drawn for a restricted row
    WORD wReserved;
};
#pragma pack(pop)
// Table bytes are cast straight to this type, so a layout change would misread every row without
// an error at run time; this stops the build instead.
static_assert(sizeof(RowHead) == 48 && offsetof(RowHead, nValue) == 36);
using Rows = std::vector<const RowHead*>;
// The display text follows the head.
const WCHAR* RowText(const RowHead* r) { return reinterpret_cast<const WCHAR*>(r + 1); }

// Steps through the table by whole records until one has an empty name; a null list gives no rows.
// The size must be that of the full record, not of RowHead. The result points into the table,
// which has to outlive both the vector and any combo box filled from it.
Rows ListRows(const void* list, size_t size) {
    Rows out;
    for (const BYTE* at = static_cast<const BYTE*>(list); at && reinterpret_cast<const RowHead*>(at)->szName[0];
         at += size)
        out.push_back(reinterpret_cast<const RowHead*>(at));
    return out;
}
// A fixed table: the rows of the loaded list in the order of the values given.
Rows FixedRows(LPCSTR name, std::initializer_list<LONG> order) {
    DWORD size = 0;
    const Rows all = ListRows(FindBuiltInList(name, 1, &size), size ? size : sizeof(OptionItem));
    Rows out;
    // The outer loop runs over the wanted values, so they set the display order. A value without a
    // row is left out, and of several rows with one value the first is taken: {2, 0, 1} over a
    // list holding only 0, 1 and 2 shows row 2 first.
    for (LONG value : order)
        for (const RowHead* r : all)
            if (r->nValue == value) {
                out.push_back(r);
                break;
            }
    return out;
}

// Declared early because ModelOffers counts the resolutions before the row functions are defined.
Rows ResolutionRows();

// Whether the model offers the control on this page, by the table of the page's controls; My Tab's
// availability rule is asked as well.
bool ModelOffers(int id, SheetPage* param) {
    const ModelData* m = Model();
    // Without a model nothing is offered, not even the controls that the default case would let
    // through.
    if (!m) return false;
    // A model with the outline popup offers no smoothing or thinning controls of its own; the
    // popup holds them.
    const bool lines = !m->Outline;
    switch (id) {
        case IDC_QUALITY_SELECT_COLOR:
        case IDC_QUALITY_SELECT_COLOR_LIST:
        case IDC_QUALITY_SELECT_COLOR_ICON: return m->SelectColorUI != 0 && ColorModeShown(param);
        case IDC_QUALITY_PRINT_WITH_BLACK_ICON:
        case IDC_QUALITY_PRINT_WITH_BLACK:
        case IDC_QUALITY_PRINT_WITH_BLACK_LIST: return m->PrintWithBlack != 0;
        case IDC_QUALITY_COLOR_ADJUSTMENT:
        case IDC_QUALITY_COLOR_ADJUSTMENT_ICON: return m->Dlg_ColorAdjust != 0;
        case IDC_QUALITY_SMOOTHING_ICON:
        case IDC_QUALITY_SMOOTHING: return m->Smoothing && lines;
        // The list needs the check box's feature as well as its own options, so a model may offer
        // smoothing as a plain on and off switch.
        case IDC_QUALITY_SMOOTHING_LIST: return m->Smoothing && m->Smoothing_op && lines;
        case IDC_QUALITY_THINNING_ICON:
        case IDC_QUALITY_THINNING: return m->Thinning && lines;
        case IDC_QUALITY_THINNING_LIST: return m->Thinning && m->Thinning_op && lines;
        case IDC_QUALITY_THINNING_AREA_LIST:
        case IDC_QUALITY_THINNING_AREA: return m->ThinningArea && lines;
        case IDC_QUALITY_OUTLINE:
        case IDC_QUALITY_OUTLINE_ICON: return m->Outline != 0;
        case IDC_QUALITY_RESOLUTION_LIST:
        case IDC_QUALITY_RESOLUTION:
        // One resolution leaves nothing to choose, so caption, icon and list appear from two rows
        // upwards.
        case IDC_QUALITY_RESOLUTION_ICON: return ResolutionRows().size() > 1;
        case IDC_QUALITY_PATTERN:
        case IDC_QUALITY_PATTERN_LIST: return CoreSheet(param) && m->Pattern;
        case IDC_QUALITY_IMAGE_COMPRESSION:
        case IDC_QUALITY_IMAGE_COMPRESSION_LIST:
        case IDC_QUALITY_IMAGE_COMPRESSION_ICON: return CoreSheet(param) && m->ImageCompression;
        case IDC_QUALITY_DNST_TONER_SAVE:
        case IDC_QUALITY_DNST_TONER_SAVE_ICON: return m->Dnst_TonerSave != 0;
        case IDC_QUALITY_DNST_DRAFT_PRINT_ICON:
        case IDC_QUALITY_DNST_DRAFT_PRINT: return m->Dnst_DraftPrint != 0;
        case IDC_QUALITY_COLOR_SEPARATION_ICON:
        case IDC_QUALITY_COLOR_SEPARATION: return m->ColorSeparation != 0;
        case IDC_QUALITY_GLOSSY_MODE:
        case IDC_QUALITY_GLOSSY_MODE_ICON: return m->GlossyMode != 0;
        // Controls outside the table depend on My Tab's rule alone.
        default: return true;
    }
}
// The model is asked first; My Tab's rule is consulted only for a control that the model offers.
bool Available(int id, SheetPage* param) { return ModelOffers(id, param) && IsMyTabItemAvailable(id, param); }
// Decides who owns smoothing and thinning. When true, Init hides the line controls, and KillActive
// and OnDefaults leave their check boxes alone.
bool OutlineAvailable(SheetPage* param) { return Available(IDC_QUALITY_OUTLINE, param); }

void Hide(HWND page, int id) { ShowDlgItem(page, id, FALSE); }
void ShowByAvailability(HWND page, SheetPage* param, int id) { ShowDlgItem(page, id, Available(id, param)); }

Rows ColorRows() { return ListRows(Model() ? Model()->pSelectColor : nullptr, sizeof(OptionItem)); }
Rows SmoothingRows() { return ListRows(Model() ? Model()->pSmoothing_op : nullptr, sizeof(OptionItem)); }
Rows ThinningRows() { return ListRows(Model() ? Model()->pThinning_op : nullptr, sizeof(OptionItem)); }
Rows AreaRows() { return ListRows(Model() ? Model()->pThinningArea : nullptr, sizeof(OptionItem)); }
// Resolution records are longer than OptionItem rows, so the list needs its own step size.
// GetControl relies on this origin when it casts a selected row back to ResolutionRecord.
Rows ResolutionRows() { return ListRows(Model() ? Model()->pResolution : nullptr, sizeof(ResolutionRecord)); }
Rows PatternRows() { return FixedRows("Pattern", {0, 1}); }
Rows CompressionRows() { return FixedRows("ImageCompression", {3, 4}); }
// Value 2 is listed first, ahead of 0 and 1, so the position in the list is not the stored value.
Rows PrintBlackRows() { return FixedRows("PrintWithBlack_op", {2, 0, 1}); }

// Leaves the list without a selection, so SetControl has to follow. Each item keeps a pointer to
// its row rather than a copy.
void FillRows(HWND page, int id, const Rows& rows) {
    HWND c = GetDlgItem(page, id);
    if (!c) return;
    // Emptying first lets every activation replace the rows instead of appending them a second
    // time.
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        // An insert at a given index is not sorted by the combo box, so the item data set next
        // lands on the same row.
        SendMessageW(c, CB_INSERTSTRING, i, reinterpret_cast<LPARAM>(RowText(rows[i])));
        SendMessageW(c, CB_SETITEMDATA, i, reinterpret_cast<LPARAM>(rows[i]));
    }
}
// Turns both failures into null: a negative index, as CB_GETCURSEL returns without a selection,
// and CB_ERR for the item data.
const RowHead* RowOfItem(HWND c, LRESULT at) {
    const LRESULT data = at < 0 ? CB_ERR : SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    return data == CB_ERR ? nullptr : reinterpret_cast<const RowHead*>(data);
}
// Selects by value, not by position. With rows of values 3 and 4, a value of 4 selects index 1,
// while 0 finds nothing and leaves -1.
void SelectRow(HWND page, int id, LONG value) {
    HWND c = GetDlgItem(page, id);
    if (!c) return;
    const LRESULT n = SendMessageW(c, CB_GETCOUNT, 0, 0);
    LRESULT chosen = -1;
    for (LRESULT i = 0; i < n && chosen < 0; ++i)
        if (const RowHead* r = RowOfItem(c, i); r && r->nValue == value) chosen = i;
    // An index of -1 clears the selection, so a value the list does not hold shows as blank
    // instead of as a wrong row. Setting the selection from code sends no CBN_SELENDOK, hence
    // OnChange is not entered again.
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}
// Null both for a control absent from the window and for a list without a selection.
const RowHead* SelectedRow(HWND page, int id) {
    HWND c = GetDlgItem(page, id);
    return c ? RowOfItem(c, SendMessageW(c, CB_GETCURSEL, 0, 0)) : nullptr;
}
// Draws an item of the page's lists from the row pointer in its item data, so it suits only combo
// boxes filled by FillRows.
void DrawRow(const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    const auto* r = reinterpret_cast<const RowHead*>(item->itemData);
    // An item number of -1 means the combo box has no item to draw, and then the item data must
    // not be followed as a pointer.
    const bool entry = item->itemID != static_cast<UINT>(-1) && r && item->itemData != static_cast<ULONG_PTR>(CB_ERR);
    if (entry && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DrawItemBackground(item);
        // The row's icon appears only while nValueHigh marks it as restricted; an icon of 0 stands
        // for none.
        DrawIconTextItem(item, r->nValueHigh ? r->wIcon : static_cast<WORD>(0), RowText(r));
    }
    const bool focused = (item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem;
    // Comes after the background, which would otherwise paint over the focus mark. The mark is
    // also drawn without an entry, so an empty list can still show that it has the focus.
    if (!entry || item->itemAction == ODA_FOCUS || focused) DrawItemFocus(item);
}

// A member of OEMDEV that a list or check box edits, with the rows of its list.
struct Setting {
    WORD control;
    // Place of a single byte within OEMDEV; values are read, written and kept for a refusal one
    // byte at a time.
    size_t offset;
    // Null marks a check box. SetControl, GetControl and OnChange tell the two kinds apart by this
    // alone.
    Rows (*rows)();
};
// Reaches exactly one byte, so a list row's value has to lie between 0 and 255 to come back
// unchanged.
BYTE& Byte(OEMDEV* o, size_t offset) { return reinterpret_cast<BYTE*>(o)[offset]; }

// A new list needs an entry here and also its case in Command, DrawItem and ItemHeight, which name
// the same eight lists.
const Setting kLists[] = {
    {IDC_QUALITY_SELECT_COLOR_LIST, offsetof(OEMDEV, nColorMode), ColorRows},
    {IDC_QUALITY_SMOOTHING_LIST, offsetof(OEMDEV, nSmoothing), SmoothingRows},
    {IDC_QUALITY_THINNING_LIST, offsetof(OEMDEV, nThinning), ThinningRows},
    {IDC_QUALITY_THINNING_AREA_LIST, offsetof(OEMDEV, nThinningArea), AreaRows},
    {IDC_QUALITY_PATTERN_LIST, offsetof(OEMDEV, nColorPattern), PatternRows},
    {IDC_QUALITY_IMAGE_COMPRESSION_LIST, offsetof(OEMDEV, nCompressMode), CompressionRows},
    {IDC_QUALITY_PRINT_WITH_BLACK_LIST, offsetof(OEMDEV, nPrintBlack), PrintBlackRows},
    {IDC_QUALITY_RESOLUTION_LIST, offsetof(OEMDEV, byResolution), ResolutionRows},
};
const Setting kChecks[] = {
    {IDC_QUALITY_DNST_TONER_SAVE, offsetof(OEMDEV, bTonerSave), nullptr},
    {IDC_QUALITY_DNST_DRAFT_PRINT, offsetof(OEMDEV, bDraftPrint), nullptr},
    {IDC_QUALITY_SMOOTHING, offsetof(OEMDEV, bSmoothing), nullptr},
    {IDC_QUALITY_THINNING, offsetof(OEMDEV, bThinning), nullptr},
    {IDC_QUALITY_PRINT_WITH_BLACK, offsetof(OEMDEV, bPrintBlack), nullptr},
    {IDC_QUALITY_COLOR_SEPARATION, offsetof(OEMDEV, bColorSeparation), nullptr},
    {IDC_QUALITY_GLOSSY_MODE, offsetof(OEMDEV, bGlossyMode), nullptr},
};

// Null for a control in neither table; callers then do nothing, so an unlisted control does no
// harm to the settings.
const Setting* FindSetting(WORD control) {
    for (const Setting& s : kLists)
        if (s.control == control) return &s;
    for (const Setting& s : kChecks)
        if (s.control == control) return &s;
    return nullptr;
}

// Fills only; check boxes and unlisted controls have no row function and are passed over.
void InitList(HWND page, WORD control) {
    if (const Setting* s = FindSetting(control); s && s->rows) FillRows(page, control, s->rows());
}

// Carries the stored value to the control, the opposite way to GetControl. A list must already
// hold its rows, or the value finds no match and the selection is cleared.
void SetControl(HWND page, SheetPage* param, WORD control) {
    OEMDEV* o = Settings(param);
    const Setting* s = FindSetting(control);
    if (!o || !s || !HasControl(page, control)) return;
    if (s->rows)
        SelectRow(page, control, Byte(o, s->offset));
    else
        SetCheck(page, control, Byte(o, s->offset) != 0);
}

// The control into its member: 0 when a list has no selection (the member stays).
bool GetControl(HWND page, SheetPage* param, WORD control) {
    OEMDEV* o = Settings(param);
    const Setting* s = FindSetting(control);
    // A control that is absent counts as read, with its member untouched. Only a list without a
    // selection reports failure.
    if (!o || !s || !HasControl(page, control)) return true;
    if (!s->rows) {
        Byte(o, s->offset) = IsChecked(page, control) ? 1 : 0;
        return true;
    }
    const RowHead* row = SelectedRow(page, control);
    if (!row) return false;
    Byte(o, s->offset) = static_cast<BYTE>(row->nValue);
    // The resolution is stored as a number plus the figures it stands for, and these must move
    // together or the settings would name one resolution and hold the numbers of another.
    if (control == IDC_QUALITY_RESOLUTION_LIST) {
        const auto* r = reinterpret_cast<const ResolutionRecord*>(row);
        o->nResoH = r->nResoH;
        o->nResoV = r->nResoV;
        o->nBitsPixel = r->nBitsPixel;
        // On sheets other than core ones the choice is also written to the public device mode and
        // to the host's print quality item, so that both agree with the page.
        if (!CoreSheet(param)) {
            if (DriverDevMode* d = GetSessionPageData(param)) {
                d->dmPublic.dmPrintQuality = r->nResoH;
                d->dmPublic.dmYResolution = r->nResoV;
            }
            // Uses the byte stored above, so it has to come after that assignment.
            SetHostItemSel(param, DMPUB_PRINTQUALITY, o->byResolution);
        }
    }
    return true;
}

// ---- State ------------------------------------------------------------------------------------------

void UpdateQualityControlsImpl(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    const OEMDEV* o = Settings(param);
    if (!m || !o) return;
    // The list follows its check box, and a single option keeps it disabled because there is
    // nothing to choose.
    if (m->Smoothing && m->Smoothing_op)
        EnableIfVisible(page, IDC_QUALITY_SMOOTHING_LIST, o->bSmoothing && SmoothingRows().size() != 1);
    if (m->Thinning && m->Thinning_op)
        EnableIfVisible(page, IDC_QUALITY_THINNING_LIST, o->bThinning && ThinningRows().size() != 1);
    if (m->ThinningArea) {
        // The area follows the thinning check box alone, without the single-row test of the two
        // lists above.
        EnableIfVisible(page, IDC_QUALITY_THINNING_AREA_LIST, o->bThinning);
        EnableIfVisible(page, IDC_QUALITY_THINNING_AREA, o->bThinning);
    }
    EnableIfVisible(page, IDC_QUALITY_PRINT_WITH_BLACK_LIST, o->bPrintBlack);
    // On a core sheet with image compression, colour mode 1 disables the caption and the list. The
    // stored compression mode stays as it is, so it shows again after a change of colour mode.
    const bool noCompression = CoreSheet(param) && m->ImageCompression && o->nColorMode == 1;
    EnableIfVisible(page, IDC_QUALITY_IMAGE_COMPRESSION, !noCompression);
    EnableIfVisible(page, IDC_QUALITY_IMAGE_COMPRESSION_LIST, !noCompression);
    EnablePaperTypeControls(page, param);
    UpdateDeviceLinkButton(page, param);
    // Has to stay last: the calls above may enable controls that a user without permission must
    // not operate.
    DisableWithoutPermission(page, param, kNoPermission);
}

WORD HintOf(WORD control) {
    return control == IDC_QUALITY_SELECT_COLOR_LIST || control == IDC_QUALITY_COLOR_SEPARATION ||
                   control == IDC_QUALITY_GLOSSY_MODE
               ? kColorHint
               : kHook;
}

// One change of a check box or list: keep, read, ask the constraint engine, restore on refusal, hint,
// notices, state and (for the check boxes and the colour mode) the preview.
INT_PTR OnChange(HWND page, SheetPage* param, WORD control) {
    OEMDEV* o = Settings(param);
    const Setting* s = FindSetting(control);
    if (!o || !s) return 1;
    // Carries what RunChange needs to tell the sheet and the user: the window, the tool tip, the
    // control that changed and its hint.
    ChangeRoad road{page, param, g_toolTip, control, HintOf(control)};
    road.refresh = UpdateQualityControlsImpl;
    road.preview = !s->rows || control == IDC_QUALITY_SELECT_COLOR_LIST;
    // Points into the live settings, so the byte can be kept before the read and put back after a
    // refusal.
    const Member member{&Byte(o, s->offset), 1};
    auto read = [control](HWND p, SheetPage* x) {
        // False here means that no row is selected, so there is no new value to test.
        if (!GetControl(p, x, control)) return false;
        // A host-built context notes the watermark sizes that fit at each resolution.
        if (control == IDC_QUALITY_RESOLUTION_LIST && !CoreSheet(x)) FitWatermarkSizes(x, &g_fittedSizes);
        return true;
    };
    // Sets the control from the settings again, which brings the old choice back on screen once
    // the members have been restored.
    auto show = [control](HWND p, SheetPage* x) { SetControl(p, x, control); };
    // Reading a resolution writes four members, so all four are kept. With the byte alone, a
    // refusal would bring back the old number but leave the new nResoH, nResoV and nBitsPixel.
    if (control == IDC_QUALITY_RESOLUTION_LIST)
        RunChange(road, {member, OEM_MEMBER(o, nResoH), OEM_MEMBER(o, nResoV), OEM_MEMBER(o, nBitsPixel)}, read, show);
    else
        RunChange(road, {member}, read, show);
    return 1;
}

// ---- Popups -----------------------------------------------------------------------------------------

LONG Popup(HWND page, SheetPage* param, WORD id, DLGPROC proc) {
    SetPopupPreviewMode(param, TRUE);
    const LONG answer = MyDialogBox(ProcDialogResourceModule(), page, id, proc, reinterpret_cast<LPARAM>(param));
    SetPopupPreviewMode(param, FALSE);
    return answer;
}

INT_PTR OnPopup(HWND page, SheetPage* param, WORD id, DLGPROC proc, bool refresh) {
    // Only an answer of 1 counts as accepted; after any other the sheet is not marked changed.
    if (Popup(page, param, id, proc) == 1) {
        MarkChanged(page, param, true);
        UpdateQualityControlsImpl(page, param);
    }
    // Not tied to the answer: the preview may have been painted in popup mode while the dialog was
    // open, so it is drawn afresh after a cancelled one too.
    if (refresh) RefreshPreviewPane(page);
    return 1;
}

INT_PTR OnColorAdjustment(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    // Dialog template and procedure are picked by the same test and must stay paired: type 3 takes
    // 228 with the tabbed procedure, anything else, or no model, takes 197 with the plain one.
    const bool tabbed = m && m->Dlg_ColorAdjustType == 3;
    return OnPopup(page, param, tabbed ? 228 : 197, tabbed ? ColorAdjustTabDlgProc : ColorAdjustDlgProc, true);
}

INT_PTR SetActive(HWND page, SheetPage* param);

INT_PTR OnDefaultPaper(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    const ModelData* m = Model();
    if (!o) return 1;
    if (Popup_DefaultPaperDlg(page, param) != 1) return 1;
    // Where the model has no MediaTypeDetail, the media type follows the default tray: the tray's
    // entry supplies nPaperType2 as the new nMediaType.
    if (m && !m->MediaTypeDetail && o->nDefaultSource != kAutoSource) {
        const LONG at = GetTrayEntryIndex(o->nDefaultSource, o);
        // The range test keeps a failed lookup from indexing the array; an index outside 0 to 10
        // leaves the media type as it was.
        if (at >= 0 && at <= 10) o->nMediaType = o->PTInfoEach[at].nPaperType2;
    }
    MarkChanged(page, param, true);
    UpdateQualityControlsImpl(page, param);
    return 1;
}

// ---- Activation, defaults, leaving ------------------------------------------------------------------

// Every setter of an existing control under the model conditions of the activation.
void ShowAll(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    if (!m) return;
    if (ColorModeShown(param)) SetControl(page, param, IDC_QUALITY_SELECT_COLOR_LIST);
    // No model test is needed here, since SetControl skips a control that the window lacks.
    for (WORD id : {IDC_QUALITY_COLOR_SEPARATION, IDC_QUALITY_GLOSSY_MODE}) SetControl(page, param, id);
    if (m->Smoothing) {
        SetControl(page, param, IDC_QUALITY_SMOOTHING);
        if (m->Smoothing_op) SetControl(page, param, IDC_QUALITY_SMOOTHING_LIST);
    }
    if (m->Dnst_DraftPrint) SetControl(page, param, IDC_QUALITY_DNST_DRAFT_PRINT);
    if (m->Dnst_TonerSave) SetControl(page, param, IDC_QUALITY_DNST_TONER_SAVE);
    if (m->Thinning) {
        SetControl(page, param, IDC_QUALITY_THINNING);
        if (m->Thinning_op) SetControl(page, param, IDC_QUALITY_THINNING_LIST);
        if (m->ThinningArea) SetControl(page, param, IDC_QUALITY_THINNING_AREA_LIST);
    }
    if (CoreSheet(param)) {
        if (m->Pattern) SetControl(page, param, IDC_QUALITY_PATTERN_LIST);
        if (m->ImageCompression) SetControl(page, param, IDC_QUALITY_IMAGE_COMPRESSION_LIST);
    }
    for (WORD id : {IDC_QUALITY_RESOLUTION_LIST, IDC_QUALITY_PRINT_WITH_BLACK, IDC_QUALITY_PRINT_WITH_BLACK_LIST})
        SetControl(page, param, id);
}

INT_PTR SetActive(HWND page, SheetPage* param) {
    FocusSheetTabs(page);
    const ModelData* m = Model();
    if (!m) return 0;
    // Comes before the lists are filled, because the pass may change settings; values shown
    // earlier could be out of date.
    RefreshActivatedPage(page, param, g_toolTip, kHook);
    if (m->Smoothing && m->Smoothing_op) InitList(page, IDC_QUALITY_SMOOTHING_LIST);
    if (m->Thinning && m->Thinning_op) InitList(page, IDC_QUALITY_THINNING_LIST);
    if (m->Thinning && m->ThinningArea) InitList(page, IDC_QUALITY_THINNING_AREA_LIST);
    if (CoreSheet(param)) {
        if (m->Pattern) InitList(page, IDC_QUALITY_PATTERN_LIST);
        if (m->ImageCompression) InitList(page, IDC_QUALITY_IMAGE_COMPRESSION_LIST);
    }
    InitList(page, IDC_QUALITY_RESOLUTION_LIST);
    InitList(page, IDC_QUALITY_PRINT_WITH_BLACK_LIST);
    if (ColorModeShown(param)) InitList(page, IDC_QUALITY_SELECT_COLOR_LIST);
    // Filling has cleared every selection, so the stored values are put back now, and the enabled
    // state follows from them.
    ShowAll(page, param);
    UpdateQualityControlsImpl(page, param);
    return 0;
}

// Stores the controls a last time before the page is left. The results of GetControl are ignored:
// a list without a selection keeps its member and does not hold the user on the page, and FALSE
// lets the sheet move on.
BOOL KillActive(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    if (!m) return FALSE;
    // With the outline popup in charge the line controls are hidden and may hold older values;
    // reading them back would overwrite what the popup has set.
    const bool lines = !OutlineAvailable(param);
    if (lines && m->Smoothing) {
        GetControl(page, param, IDC_QUALITY_SMOOTHING);
        if (m->Smoothing_op) GetControl(page, param, IDC_QUALITY_SMOOTHING_LIST);
    }
    if (m->Dnst_DraftPrint) GetControl(page, param, IDC_QUALITY_DNST_DRAFT_PRINT);
    if (m->Dnst_TonerSave) GetControl(page, param, IDC_QUALITY_DNST_TONER_SAVE);
    if (lines && m->Thinning) {
        GetControl(page, param, IDC_QUALITY_THINNING);
        if (m->Thinning_op) GetControl(page, param, IDC_QUALITY_THINNING_LIST);
        if (m->ThinningArea) GetControl(page, param, IDC_QUALITY_THINNING_AREA_LIST);
    }
    // The same conditions as in ShowAll, so on other sheets these lists, which were never filled,
    // are not read.
    if (CoreSheet(param)) {
        if (m->Pattern) GetControl(page, param, IDC_QUALITY_PATTERN_LIST);
        if (m->ImageCompression) GetControl(page, param, IDC_QUALITY_IMAGE_COMPRESSION_LIST);
    }
    for (WORD id : {IDC_QUALITY_RESOLUTION_LIST, IDC_QUALITY_PRINT_WITH_BLACK, IDC_QUALITY_PRINT_WITH_BLACK_LIST})
        GetControl(page, param, id);
    if (ColorModeShown(param)) GetControl(page, param, IDC_QUALITY_SELECT_COLOR_LIST);
    GetControl(page, param, IDC_QUALITY_COLOR_SEPARATION);
    GetControl(page, param, IDC_QUALITY_GLOSSY_MODE);
    return FALSE;
}

// Puts the members behind this page's controls back to their defaults, then runs the constraints
// over the result. Presence in the window is what counts, so a control that is merely hidden has
// its member reset as well.
INT_PTR OnDefaults(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    const OEMDEV* d = GetDefaultSettings(m, param);
    if (!o || !d) return 1;
    FocusDlgItem(page, IDC_PAGE_FRAME_DEFAULT);
    bool changed = false;
    // TakeDefault stands before the || on purpose. The other way round, the first member that
    // changed would short-circuit the rest and leave them at their old values.
    auto take = [&](Member member) { changed = TakeDefault(member, o, d) || changed; };
    const bool lines = !OutlineAvailable(param);
    if (HasControl(page, IDC_QUALITY_SELECT_COLOR_LIST)) take(OEM_MEMBER(o, nColorMode));
    if (HasControl(page, IDC_QUALITY_COLOR_SEPARATION)) take(OEM_MEMBER(o, bColorSeparation));
    if (HasControl(page, IDC_QUALITY_GLOSSY_MODE)) take(OEM_MEMBER(o, bGlossyMode));
    if (lines && HasControl(page, IDC_QUALITY_SMOOTHING)) take(OEM_MEMBER(o, bSmoothing));
    if (lines && HasControl(page, IDC_QUALITY_SMOOTHING_LIST)) take(OEM_MEMBER(o, nSmoothing));
    if (HasControl(page, IDC_QUALITY_DNST_DRAFT_PRINT)) take(OEM_MEMBER(o, bDraftPrint));
    // All four go together, for the same reason as in GetControl: the number and its figures must
    // describe one resolution.
    if (HasControl(page, IDC_QUALITY_RESOLUTION_LIST)) {
        take(OEM_MEMBER(o, byResolution));
        take(OEM_MEMBER(o, nResoH));
        take(OEM_MEMBER(o, nResoV));
        take(OEM_MEMBER(o, nBitsPixel));
    }
    if (HasControl(page, IDC_QUALITY_DNST_TONER_SAVE)) take(OEM_MEMBER(o, bTonerSave));
    // The two JPEG members have no control on this page but belong to the compression choice, so
    // they are reset with it.
    if (HasControl(page, IDC_QUALITY_IMAGE_COMPRESSION_LIST)) {
        take(OEM_MEMBER(o, nCompressMode));
        take(OEM_MEMBER(o, nJpegCompressRatio));
        take(OEM_MEMBER(o, nJpegSamplingRate));
    }
    if (HasControl(page, IDC_QUALITY_PATTERN_LIST)) take(OEM_MEMBER(o, nColorPattern));
    if (lines && HasControl(page, IDC_QUALITY_THINNING)) take(OEM_MEMBER(o, bThinning));
    if (HasControl(page, IDC_QUALITY_THINNING_LIST)) {
        take(OEM_MEMBER(o, nThinning));
        take(OEM_MEMBER(o, nThinningArea));
    }
    if (HasControl(page, IDC_QUALITY_PRINT_WITH_BLACK)) take(OEM_MEMBER(o, bPrintBlack));
    if (HasControl(page, IDC_QUALITY_PRINT_WITH_BLACK_LIST)) take(OEM_MEMBER(o, nPrintBlack));
    // When everything already had its default, the constraints, the hint and the change marks are
    // skipped, so the sheet does not appear edited.
    if (changed) {
        PageConstraints(page, g_toolTip, 0);
        ShowHintText(page, param, kHook, TRUE);
        MarkChanged(page, param, true);
        if (MyTabState* state = FindMyTabState(param)) state->dwChangeBits = MYTAB_CHANGED;
    }
    // Runs even without a change, and after the constraints, which may have altered the defaults
    // just taken.
    ShowAll(page, param);
    UpdateQualityControlsImpl(page, param);
    RefreshPreviewPane(page);
    return 1;
}

// Returns 1 for a command dealt with here and 0 for the rest, including notifications other than a
// finished list choice or a click.
INT_PTR Command(HWND page, SheetPage* param, WPARAM wp) {
    const WORD code = HIWORD(wp), id = LOWORD(wp);
    // Acts on a confirmed choice only, so moving through an open list does not start the
    // constraint engine at each step.
    if (code == CBN_SELENDOK) {
        switch (id) {
            case IDC_QUALITY_RESOLUTION_LIST:
            case IDC_QUALITY_IMAGE_COMPRESSION_LIST:
            case IDC_QUALITY_PATTERN_LIST:
            case IDC_QUALITY_SELECT_COLOR_LIST:
            case IDC_QUALITY_SMOOTHING_LIST:
            case IDC_QUALITY_THINNING_LIST:
            case IDC_QUALITY_PRINT_WITH_BLACK_LIST:
            case IDC_QUALITY_THINNING_AREA_LIST: return OnChange(page, param, id);
            default: return 0;
        }
    }
    if (code != BN_CLICKED) return 0;
    switch (id) {
        case IDC_QUALITY_DNST_TONER_SAVE:
        case IDC_QUALITY_GLOSSY_MODE:
        case IDC_QUALITY_COLOR_SEPARATION:
        case IDC_QUALITY_SMOOTHING:
        case IDC_QUALITY_DNST_DRAFT_PRINT:
        case IDC_QUALITY_THINNING:
        case IDC_QUALITY_PRINT_WITH_BLACK: return OnChange(page, param, id);
        case IDC_PAGE_FRAME_DEFAULT: return OnDefaults(page, param);
        case IDC_PAGE_FRAME_SAVE_EASY_SET:
        // Nothing is saved or edited in this case; it only brings the enabled state into line with
        // the settings.
        case IDC_PAGE_FRAME_EDIT_EASY_SET: UpdateQualityControlsImpl(page, param); return 1;
        case IDC_QUALITY_COLOR_ADJUSTMENT: return OnColorAdjustment(page, param);
        // The font and outline popups pass false, so the preview pane is not redrawn after them,
        // unlike after the colour adjustment.
        case IDC_QUALITY_FONT_SETTING: return OnPopup(page, param, IDD_FONT_SETTING, FontSettingDlgProc, false);
        case IDC_QUALITY_OUTLINE: return OnPopup(page, param, IDD_OUTLINE_SETTINGS, OutLineDlgProc, false);
        case IDC_QUALITY_DEFAULT_MEDIA_TYPE: return OnDefaultPaper(page, param);
        default: return 0;
    }
}

INT_PTR DrawItem(HWND page, SheetPage* param, const DRAWITEMSTRUCT* item) {
    if (!item) return 0;
    switch (item->CtlID) {
        case IDC_QUALITY_RESOLUTION_LIST:
        case IDC_QUALITY_IMAGE_COMPRESSION_LIST:
        case IDC_QUALITY_PATTERN_LIST:
        case IDC_QUALITY_SELECT_COLOR_LIST:
        case IDC_QUALITY_SMOOTHING_LIST:
        case IDC_QUALITY_THINNING_LIST:
        case IDC_QUALITY_PRINT_WITH_BLACK_LIST:
        // One routine serves all eight lists, the resolution list included, because its longer
        // records begin with the same head.
        case IDC_QUALITY_THINNING_AREA_LIST: DrawRow(item); return 1;
        case IDC_PAGE_FRAME_HINT_LAMP: DrawBitmapItem(item); return 1;
        case IDC_PAGE_FRAME_FUNCTION_VIEW: DrawFunctionView(item->hDC, &item->rcItem, page, g_toolTip); return 1;
        case 1236:
            // The flag tells the pane that a popup is open; Popup sets and clears the mode behind
            // it.
            DrawPreviewPane(kHook, page, item->hDC, &item->rcItem, param, IsPopupPreviewMode(param) ? 0x10000 : 0);
            return 1;
        case IDC_QUALITY_DNST_TONER_SAVE_ICON:
        case IDC_QUALITY_COLOR_SEPARATION_ICON:
        case IDC_QUALITY_RESOLUTION_ICON:
        case IDC_QUALITY_GLOSSY_MODE_ICON:
        case IDC_QUALITY_SELECT_COLOR_ICON:
        case IDC_QUALITY_SMOOTHING_ICON:
        case IDC_QUALITY_DNST_DRAFT_PRINT_ICON:
        case IDC_QUALITY_THINNING_ICON:
        case IDC_QUALITY_PRINT_WITH_BLACK_ICON:
        case IDC_QUALITY_IMAGE_COMPRESSION_ICON:
        case IDC_QUALITY_COLOR_ADJUSTMENT_ICON:
            // The icon places come from the shared slots that InitDocPage keeps, so this works
            // only after initialisation.
            ReqDrawStopInfoIcon(page, static_cast<int>(item->CtlID), item, StopIconSlots());
            return 1;
        default: return 0;
    }
}

UINT ItemHeight(UINT id) {
    switch (id) {
        case IDC_QUALITY_RESOLUTION_LIST:
        case IDC_QUALITY_IMAGE_COMPRESSION_LIST:
        case IDC_QUALITY_PATTERN_LIST:
        case IDC_QUALITY_SELECT_COLOR_LIST:
        case IDC_QUALITY_SMOOTHING_LIST:
        case IDC_QUALITY_THINNING_LIST:
        case IDC_QUALITY_PRINT_WITH_BLACK_LIST:
        // The same height in pixels for every list drawn by DrawRow; 0 tells the frame that a
        // control is not one of them.
        case IDC_QUALITY_THINNING_AREA_LIST: return 16;
        default: return 0;
    }
}

// kPage names Init and Init passes kPage on, so one of them has to be declared ahead.
INT_PTR Init(HWND page, SheetPage* param);

// The null entries are apply, destroy and rearmTips, whose cases the frame skips. The two last
// members are left out and so become null and false: there is no help diagnostic, and the start-up
// checks do run.
const DocPage kPage = {kTemplate, kHook,   6,         6000,       kHelp,   true,     true,       true,    &g_toolTip,
                       Init,      Command, SetActive, KillActive, nullptr, DrawItem, ItemHeight, nullptr, nullptr};

INT_PTR Init(HWND page, SheetPage* param) {
    // Must come first, as it stores the parameter and, with the final true, captures the controls
    // for My Tab before the lines below hide some of them. The null says that there are no buttons
    // to fit.
    InitDocPage(kPage, page, param, "Property_6", nullptr, true);
    ShowHintText(page, param, kHook, TRUE);
    const ModelData* m = Model();
    // Only hides, so a control that passes the test keeps the state it already had.
    for (const int* id = kAvailability; *id; ++id) {
        if (Available(*id, param)) continue;
        Hide(page, *id);
        // The table names just the list, so its icon and caption are hidden along with it.
        if (*id == IDC_QUALITY_RESOLUTION_LIST)
            Hide(page, IDC_QUALITY_RESOLUTION_ICON), Hide(page, IDC_QUALITY_RESOLUTION);
    }
    // The colour controls are set both ways, shown when available and hidden when not, unlike
    // those in the table above.
    for (int id : {IDC_QUALITY_SELECT_COLOR, IDC_QUALITY_SELECT_COLOR_LIST, IDC_QUALITY_SELECT_COLOR_ICON})
        ShowByAvailability(page, param, id);
    // Leaves just one way to edit lines: either the popup button, or the separate controls as far
    // as the loop above has left them visible.
    if (OutlineAvailable(param)) {
        for (const int* id = kLineControls; *id; ++id) Hide(page, *id);
    } else {
        Hide(page, IDC_QUALITY_OUTLINE), Hide(page, IDC_QUALITY_OUTLINE_ICON);
    }
    for (int id : {IDC_QUALITY_COLOR_SEPARATION_ICON, IDC_QUALITY_COLOR_SEPARATION, IDC_QUALITY_GLOSSY_MODE_ICON,
                   IDC_QUALITY_GLOSSY_MODE})
        if (!Available(id, param)) Hide(page, id);
    if (!m || !m->DefMediaType_Quality) Hide(page, IDC_QUALITY_DEFAULT_MEDIA_TYPE);
    // A second test on the model alone, because the area controls are missing from kAvailability.
    if (!m || !m->ThinningArea) Hide(page, IDC_QUALITY_THINNING_AREA_LIST), Hide(page, IDC_QUALITY_THINNING_AREA);
    return 0;
}

}  // namespace

// Gives code outside the unnamed namespace the same state pass that the page runs after its own
// changes.
void UpdateQualityControls(HWND page, SheetPage* param) { UpdateQualityControlsImpl(page, param); }

// Holds no logic of its own: the frame sorts the message and calls back through kPage, so new
// behaviour belongs in those handlers.
DRVEXPORT INT_PTR WINAPI Prc_DocQualityMonoProc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    return RunDocPage(kPage, page, message, wp, lp);
}
