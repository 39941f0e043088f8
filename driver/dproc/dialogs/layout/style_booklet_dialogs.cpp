// The Style Setting (116) and Booklet Setting (134) popups of the Layout page: pages per sheet, their
// order, the border between them and the paste border of posters; the booklet's opening and border.
// Both edit the settings record in place, run the rules after each change and put the record saved
// at the start back on Cancel.
#include <cstring>

#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/nup_option_list.h"
#include "base/session_accessors.h"
#include "base/settings_normalizers.h"
#include "base/sheet_layout_rules.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/popup_kit.h"
#include "framework/preview/preview_pane.h"
#include "framework/preview/preview_pane_state.h"
#include "dialogs/layout/layout_dialogs.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "proc_state.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/user.h"
#include "ids/layout_popups_ids.h"

namespace {

// Runs two popups that edit the same settings record in place. Opening normalises the record,
// fills the combos with option rows and saves the whole record for Cancel; each later choice is
// stored through RunChange or ChangeValue, shown again from the record and followed by a preview
// refresh. Every combo item carries a pointer to its option row, and storing, selecting and
// drawing all go through that pointer, not through the item's index. OK stores what the controls
// show and stays open if a needed list has no selection.
enum : int {
    kSummary = IDC_LAYOUT_POPUPS_PREVIEW,
    kNupLabel = IDC_LAYOUT_POPUPS_NUP,
    kNup = IDC_LAYOUT_POPUPS_NUP_LIST,
    kPaste = IDC_LAYOUT_POPUPS_POSTER_MARGIN_LINE,
    kOrderLabel = IDC_LAYOUT_POPUPS_NUP_STYLE,
    kOrder = IDC_LAYOUT_POPUPS_NUP_STYLE_LIST,
    kBorderOn = IDC_LAYOUT_POPUPS_BORDER_LINE,
    kBorderKind = IDC_LAYOUT_POPUPS_BORDER_LINE_LIST,
    kStopNup = IDC_LAYOUT_POPUPS_NUP_ICON,
    kStopOrder = IDC_LAYOUT_POPUPS_NUP_STYLE_ICON,
    kHint = IDC_LAYOUT_POPUPS_SEPARATOR,
    kDefault = IDC_LAYOUT_POPUPS_DEFAULT,
    kHelp = 9,
    kBookletGroup = IDC_LAYOUT_POPUPS_BOOKLET,
    kBookletLabel = IDC_LAYOUT_POPUPS_BOOKLET_BINDING,
    kBookletOrder = IDC_LAYOUT_POPUPS_BOOKLET_BINDING_LIST,
    kBookletBorder = IDC_LAYOUT_POPUPS_BOOKLET_BORDER,
    kHintIcon = IDC_LAYOUT_POPUPS_HINT_LAMP,
};
constexpr WORD kStyleDialog = 116, kBookletDialog = 134;

// Enabled only while shown; the control's own style counts, since the popup itself is not yet
// visible while it opens.
void EnableShown(HWND control, bool enable) {
    // A hidden control is always disabled here, so the keyboard cannot reach it.
    if (control) EnableWindow(control, enable && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0);
}

OEMDEV* Settings(HWND dlg) { return GetDocSettings(PageOf(dlg)); }
const ModelData* Model() { return ProcModel(); }
LRESULT Send(HWND dlg, int id, UINT m, WPARAM wp = 0, LPARAM lp = 0) { return SendDlgItemMessageW(dlg, id, m, wp, lp); }
// Folds the poster values 7 to 9 into 0, so 0 means that no page order or page border applies: 4
// stays 4, while 8 gives 0. The Style popup uses this to choose between the paste border box and
// the order and border controls.
LONG NupArrangement(const OEMDEV* o) { return o->nNup >= 7 && o->nNup <= 9 ? 0 : o->nNup; }
// Without a model record posters count as not offered.
bool PosterOffered() { return Model() && Model()->Poster; }

// An option row of the lists the combos show (the pages-per-sheet rows carry one more word).
const OptionItem* RowOf(HWND dlg, int id, LRESULT index) {
    // The item data is the address of the row itself, not a copy, so the option tables must stay
    // in memory as long as the combo is in use. CB_ERR and an empty item both give null.
    const LRESULT data = Send(dlg, id, CB_GETITEMDATA, static_cast<WPARAM>(index));
    return data == CB_ERR || data == 0 ? nullptr : reinterpret_cast<const OptionItem*>(data);
}
const OptionItem* SelectedRow(HWND dlg, int id) {
    const LRESULT sel = Send(dlg, id, CB_GETCURSEL);
    return sel == CB_ERR ? nullptr : RowOf(dlg, id, sel);
}
LONG RowValue(const OptionItem* row) {
    LONG v = 0;
    // Pages-per-sheet rows are NupOptionItem records passed in as OptionItem, so nValue and szText
    // must lie at the same offsets in both types. Copying the bytes also avoids relying on the
    // row's alignment.
    std::memcpy(&v, reinterpret_cast<const BYTE*>(row) + offsetof(OptionItem, nValue), sizeof v);
    return v;
}
void AddRow(HWND dlg, int id, const OptionItem* row) {
    WCHAR text[49] = {};
    // 96 bytes are 48 characters; the 49th stays zero, so even a text that fills its field is
    // terminated.
    std::memcpy(text, reinterpret_cast<const BYTE*>(row) + offsetof(OptionItem, szText), 96);
    const LRESULT at = Send(dlg, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // CB_ERR and CB_ERRSPACE are negative, so a row that could not be added gets no data. The
    // returned index is used because a sorted combo may not put the row last.
    if (at >= 0) Send(dlg, id, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(row));
}
// Every row of a built-in list (rows of entrySize bytes, ended by an empty name).
void AddListRows(HWND dlg, int id, const char* list, DWORD occurrence) {
    DWORD size = 0, capacity = 0;
    const BYTE* rows = FindBuiltInList(list, occurrence, &size, &capacity);
    // Rows smaller than OptionItem would be read past their end, so such a list is ignored.
    if (!rows || size < sizeof(OptionItem)) return;
    for (DWORD i = 0; i < capacity; ++i) {
        // Steps by the list's own row size, which may be larger than OptionItem. The capacity ends
        // the loop if no empty name does.
        const auto* row = reinterpret_cast<const OptionItem*>(rows + static_cast<size_t>(i) * size);
        if (!row->szName[0]) break;
        AddRow(dlg, id, row);
    }
}
void SelectValue(HWND dlg, int id, LONG value) {
    const LRESULT n = Send(dlg, id, CB_GETCOUNT);
    for (LRESULT i = 0; i < n; ++i)
        if (const OptionItem* row = RowOf(dlg, id, i); row && RowValue(row) == value) {
            Send(dlg, id, CB_SETCURSEL, static_cast<WPARAM>(i));
            return;
        }
    // An unknown value clears the selection. SelectedRow then returns null, and the store
    // functions refuse instead of saving a wrong row.
    Send(dlg, id, CB_SETCURSEL, static_cast<WPARAM>(-1));
}
void SetCheck(HWND dlg, int id, BYTE on) { CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED); }
BYTE Checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED ? 1 : 0; }
LONG Rules(HWND dlg, int id) { return DoConstraintsCore(FALSE, dlg, nullptr, static_cast<WORD>(id), -1, nullptr, 0); }

void RefreshPreviews(HWND dlg) {
    // The owner is the page behind the popup, whose preview reads the same record and so shows a
    // change before OK is pressed.
    if (HWND owner = GetParent(dlg)) RefreshPreviewPane(owner);
    if (HWND summary = GetDlgItem(dlg, kSummary)) InvalidateRect(summary, nullptr, FALSE);
}

// The summary picture: the Layout page's paper view of the current settings.
void DrawSummary(HWND dlg, const DRAWITEMSTRUCT* item) {
    SheetPage* session = PageOf(dlg);
    PreviewPaneState* p = PreviewState(session);
    // The preview state is shared with the Layout page, so the view flag is borrowed: set to 0 for
    // this one drawing and put back right after. An early return between the two would leave the
    // page in the wrong view.
    const LONG view = p ? p->bPrinterView : 0;
    if (p) p->bPrinterView = 0;
    DrawPreviewPane(101, dlg, item->hDC, &item->rcItem, session, 0);
    if (p) p->bPrinterView = view;
}

void DrawRow(const DRAWITEMSTRUCT* item, WORD strip, WORD mask, int cell) {
    DrawItemBackground(item);
    WCHAR text[49] = {};
    // The closed part of a combo with no selection is drawn with item -1 and no row; it still gets
    // its background and focus frame, with an empty text.
    if (item->itemID != static_cast<UINT>(-1) && item->itemData)
        std::memcpy(text, reinterpret_cast<const BYTE*>(item->itemData) + offsetof(OptionItem, szText), 96);
    DrawListItemText(item, strip, mask, cell, text);
    DrawItemFocus(item);
}

// ---- Style Setting ----
void FillNup(HWND dlg) {
    Send(dlg, kNup, CB_RESETCONTENT);
    const NupOptionItem* rows = SelectTextTable(PageOf(dlg));
    for (const NupOptionItem* r = rows; r && r->szName[0]; ++r) {
        // On a model without posters the rows 7 to 9 are left out, so a record that still holds
        // one of them ends with no selection.
        if (!PosterOffered() && r->nValue >= 7 && r->nValue <= 9) continue;
        AddRow(dlg, kNup, reinterpret_cast<const OptionItem*>(r));
    }
    // The reset has cleared the selection, so it is set again from the record.
    if (const OEMDEV* o = Settings(dlg)) SelectValue(dlg, kNup, o->nNup);
}

void FillOrder(HWND dlg) {
    Send(dlg, kOrder, CB_RESETCONTENT);
    const OEMDEV* o = Settings(dlg);
    if (!o) return;
    const LONG kind = GetLayoutSideKind(o);
    // The list has several versions under one name, and the side kind picks the occurrence: kind 1
    // takes 3, kind 2 takes 4, anything else takes 2. The rows depend on the current settings, so
    // this must run again after nNup changes.
    AddListRows(dlg, kOrder, "NupStyle", kind == 1 ? 3 : kind == 2 ? 4 : 2);
    SelectValue(dlg, kOrder, o->nPageLayout);
}

void UpdateStyleControls(HWND dlg) {
    const OEMDEV* o = Settings(dlg);
    if (!o) return;
    // Poster or single page shows only the paste border box; an arrangement shows the order and
    // border controls instead. With nNup 8 this is false and the four controls are hidden.
    const bool arranged = NupArrangement(o) != 0;
    ShowDlgItem(dlg, kPaste, !arranged);
    for (int id : {kOrderLabel, kOrder, kBorderOn, kBorderKind}) ShowDlgItem(dlg, id, arranged);
    if (arranged) EnableShown(GetDlgItem(dlg, kBorderKind), o->bNupBorder_ui != 0);
    // Must follow the enabling above, which could otherwise switch the border list back on for a
    // user who may not change settings.
    if (!HasChangePermission(PageOf(dlg)))
        for (int id : {kSummary, kNupLabel, kNup, kPaste, kOrderLabel, kOrder, kBorderOn, kBorderKind, kDefault})
            EnableWindow(GetDlgItem(dlg, id), FALSE);
    // Both lists are rebuilt on each update, so they show the record's values even where the rules
    // have moved them.
    FillNup(dlg);
    FillOrder(dlg);
}

BOOL StoreNupChoice(HWND dlg) {
    OEMDEV* o = Settings(dlg);
    const OptionItem* row = SelectedRow(dlg, kNup);
    if (!o || !row) return FALSE;
    const LONG v = RowValue(row);
    o->nNup = static_cast<BYTE>(v);
    // The poster's page number is kept in step with the choice: 7, 8 and 9 give 2, 3 and 4, and
    // any other value gives 1. Writing nNup alone would leave the two bytes contradicting each
    // other.
    o->byPosterPages = static_cast<BYTE>(v == 7 ? 2 : v == 8 ? 3 : v == 9 ? 4 : 1);
    return TRUE;
}
template <typename Field>
BOOL StoreChoice(HWND dlg, int id, Field store) {
    OEMDEV* o = Settings(dlg);
    const OptionItem* row = SelectedRow(dlg, id);
    // With no selection nothing is written, and the FALSE lets OK keep the popup open.
    if (!o || !row) return FALSE;
    store(o, static_cast<BYTE>(RowValue(row)));
    return TRUE;
}
BOOL StorePageLayoutChoice(HWND dlg) {
    return StoreChoice(dlg, kOrder, [](OEMDEV* o, BYTE v) { o->nPageLayout = v; });
}
BOOL StoreBorderKindChoice(HWND dlg) {
    return StoreChoice(dlg, kBorderKind, [](OEMDEV* o, BYTE v) { o->bPageBorder = v; });
}
BOOL StoreBookletOrderChoice(HWND dlg) {
    return StoreChoice(dlg, kBookletOrder, [](OEMDEV* o, BYTE v) { o->nBookletOrder = v; });
}

// Leaves the pages-per-sheet combo alone; callers set that one through FillNup or SelectValue. The
// lists must be filled before this runs, or there is no row to select.
void ShowStyleSettings(HWND dlg) {
    const OEMDEV* o = Settings(dlg);
    if (!o) return;
    SelectValue(dlg, kOrder, o->nPageLayout);
    SelectValue(dlg, kBorderKind, o->bPageBorder);
    SetCheck(dlg, kBorderOn, o->bNupBorder_ui);
    SetCheck(dlg, kPaste, o->nPosterMarginLine);
}

void OnNupChanged(HWND dlg) {
    OEMDEV* o = Settings(dlg);
    SheetPage* session = PageOf(dlg);
    // Kept before the change, because the first callback overwrites nNup.
    const BYTE oldNup = o->nNup;
    RunChange(
        PopupRoad(dlg, session, nullptr, kNup, kStyleDialog),
        {OEM_MEMBER(o, nNup), OEM_MEMBER(o, nPageLayout), OEM_MEMBER(o, byPosterPages)},
        [o](HWND d, SheetPage*) {
            StoreNupChoice(d);
            NormalizePageLayout(o);
            return true;
        },
        [o](HWND d, SheetPage*) {
            SelectValue(d, kNup, o->nNup);
            // The order list depends on the count, so it is rebuilt from the record and not merely
            // selected again.
            FillOrder(d);
        },
        {HeldPaper(HELD_NUP, oldNup), HeldPaper(HELD_PAGE_LAYOUT, o->nPageLayout)});
    // Compared with the record after the change has run, so the follow-up normalising is skipped
    // when the old count is back in place.
    if (o->nNup != oldNup) {
        NormalizePageLayout(o);
        NormalizeSheetKindSetting(Model(), o);
    }
    UpdateStyleControls(dlg);
    RefreshPreviews(dlg);
}

void OnOrderChanged(HWND dlg) {
    OEMDEV* o = Settings(dlg);
    RunChange(
        PopupRoad(dlg, PageOf(dlg), nullptr, kOrder, kStyleDialog), {OEM_MEMBER(o, nPageLayout)},
        [](HWND d, SheetPage*) {
            StorePageLayoutChoice(d);
            return true;
        },
        [o](HWND d, SheetPage*) { SelectValue(d, kOrder, o->nPageLayout); },
        {HeldPaper(HELD_PAGE_LAYOUT, o->nPageLayout)});
    UpdateStyleControls(dlg);
    RefreshPreviews(dlg);
}

void OnBorderKindChanged(HWND dlg) {
    OEMDEV* o = Settings(dlg);
    RunChange(
        PopupRoad(dlg, PageOf(dlg), nullptr, kBorderKind, kStyleDialog), {OEM_MEMBER(o, bPageBorder)},
        [](HWND d, SheetPage*) {
            StoreBorderKindChoice(d);
            return true;
        },
        [o](HWND d, SheetPage*) { SelectValue(d, kBorderKind, o->bPageBorder); });
    UpdateStyleControls(dlg);
    RefreshPreviews(dlg);
}

// A check box of either popup: the byte follows it unless the rules refuse.
void OnCheck(HWND dlg, int id, BYTE OEMDEV::*field, WORD dialog) {
    OEMDEV* o = Settings(dlg);
    // The address inside the record is held by the callback below, so the record must not move
    // while the change runs. The member pointer lets one handler serve the check boxes of both
    // popups.
    BYTE* box = &(o->*field);
    ChangeValue(PopupRoad(dlg, PageOf(dlg), nullptr, static_cast<WORD>(id), dialog), Member{box, 1}, Checked(dlg, id),
                [id, box](HWND d, SheetPage*) { SetCheck(d, id, *box); });
    // Only the Style popup has controls that depend on a box: the border list is enabled while
    // bNupBorder_ui is set.
    if (dialog == kStyleDialog) UpdateStyleControls(dlg);
    RefreshPreviews(dlg);
}

void OnStyleOk(HWND dlg) {
    OEMDEV* o = Settings(dlg);
    // The count is stored first because the next test reads it from the record. A missing
    // selection puts the focus on the list and leaves the popup open.
    if (!StoreNupChoice(dlg)) return FocusDlgItem(dlg, kNup);
    // For a single page or a poster the order and border controls are hidden, so their values are
    // not stored or demanded. With nNup 8 only the paste border is saved and the popup closes.
    if (NupArrangement(o) == 0) {
        o->nPosterMarginLine = Checked(dlg, kPaste);
        EndDialog(dlg, IDOK);
        return;
    }
    if (!StorePageLayoutChoice(dlg)) return FocusDlgItem(dlg, kOrder);
    if (!StoreBorderKindChoice(dlg)) return FocusDlgItem(dlg, kBorderKind);
    o->bNupBorder_ui = Checked(dlg, kBorderOn);
    EndDialog(dlg, IDOK);
}

void OnStyleDefault(HWND dlg) {
    FocusDlgItem(dlg, kDefault);
    OEMDEV* o = Settings(dlg);
    if (const OEMDEV* d = GetDefaultSettings(Model(), PageOf(dlg))) {
        o->nNup = d->nNup;
        o->byPosterPages = d->byPosterPages;
        o->nPageLayout = d->nPageLayout;
        // Runs once both the count and the order have been copied, since the order has to suit the
        // new count.
        NormalizePageLayout(o);
        o->nPosterMarginLine = d->nPosterMarginLine;
        o->bNupBorder_ui = d->bNupBorder_ui;
        o->bPageBorder = d->bPageBorder;
    }
    SelectValue(dlg, kNup, o->nNup);
    // Needs the new nNup in the record; ShowStyleSettings then finds the right rows to select
    // from.
    FillOrder(dlg);
    ShowStyleSettings(dlg);
    Rules(dlg, 0);
    ShowHintText(dlg, PageOf(dlg), kStyleDialog, FALSE);
    // Comes after the rules, so the two rebuilt lists and the visible controls follow any value
    // the rules changed.
    UpdateStyleControls(dlg);
    RefreshPreviews(dlg);
}

void StyleHelp(HWND dlg) {
    if (IsClipTestMode(dlg, GetSessionPrinter(PageOf(dlg)))) {
        // The low word is the average character width in pixels; a width of 8 gives 40.
        const LONG extra = LOWORD(GetDialogBaseUnits()) + 32;
        ClipTest_Trace(u"Combination Details Dialog", TRUE);
        ClipTest_CheckItem(dlg, kNupLabel, 2, 0);
        ClipTest_CheckComboItems(dlg, kNup, u"Nup Combo", extra, 0);
        ClipTest_CheckItem(dlg, kPaste, 3, 0);
        ClipTest_CheckItem(dlg, kOrderLabel, 2, 0);
        ClipTest_CheckComboItems(dlg, kOrder, u"NupStyle Combo", extra, 0);
        ClipTest_CheckItem(dlg, kBorderOn, 3, 0);
        ClipTest_CheckComboItems(dlg, kBorderKind, u"BorderLine Combo", extra, 0);
        for (int id : {int(IDOK), int(IDCANCEL), int(kDefault), int(kHelp)}) ClipTest_CheckItem(dlg, id, 1, 0);
        ClipTest_Trace(u"Combination Details Dialog", FALSE);
        return;
    }
    ShowDriverHelp(dlg, HELP_CONTEXT, 2200);
}

// The page-order cell of strip 5191 for a row's value.
int OrderCell(const OEMDEV* o, LONG value) {
    switch (GetLayoutSideKind(o)) {
        // Kinds 0 and 1 offer two pictures each: for kind 0 the value 1 gives cell 3 and the rest
        // cell 1; for kind 1 the value 3 gives cell 2 and the rest cell 0.
        case 0: return value == 1 ? 3 : 1;
        case 1: return value == 3 ? 2 : 0;
        case 2: {
            const LONG n = NupArrangement(o);
            const bool portrait = o->nOrientation == 1;
            // Orientation and count together pick one of two picture sets. In portrait with 4
            // pages, value 6 gives k = 2 and cell 6 from setA; in any other orientation the same
            // choice comes from setB as cell 7.
            const bool a = portrait ? (n == 2 || n == 4 || n == 5) : (n == 1 || n == 3);
            static const int setA[4] = {4, 8, 6, 10}, setB[4] = {5, 9, 7, 11};
            // Values outside 4 to 7 fall back to index 0, which keeps the lookup inside the
            // four-entry tables.
            const int k = value >= 4 && value <= 7 ? static_cast<int>(value - 4) : 0;
            return a ? setA[k] : setB[k];
        }
        // The caller takes -1 as a row without picture or text and draws only background and
        // focus.
        default: return -1;
    }
}
// The pages-per-sheet cell of strip 6050.
int NupCell(const OEMDEV* o, LONG v) {
    const int land = o->nOrientation == 1 ? 0 : 1;
    // Cells come in pairs, portrait first: 4 pages in portrait is cell 8, otherwise cell 9.
    if (v >= 1 && v <= 5) return 2 * static_cast<int>(v) + land;
    // The poster pictures start at cell 22 when posters are offered and at 16 when not: value 8 in
    // portrait gives 24 or 18.
    if (v >= 7 && v <= 9) return (PosterOffered() ? 22 : 16) + 2 * static_cast<int>(v - 7) + land;
    // Any other value uses the first pair, cell 0 or 1.
    return land;
}
// The border-kind cell of strip 1008: the sheet look first.
int BorderCell(const OEMDEV* o, LONG kind) {
    const bool portrait = o->nOrientation == 1;
    LONG look = o->nOrientation;
    // The booklet test comes first, so with these duplex values on a model with booklet printing
    // the page count plays no part; the sheet look is simply the opposite of the page's
    // orientation.
    if ((o->nDuplex == 3 || o->nDuplex == 4) && Model() && Model()->BookletPrint != 0) {
        look = portrait ? 2 : 1;
    } else {
        const LONG n = o->bNup ? NupArrangement(o) : 0;
        // Counts 0, 2, 4 and 5 keep look 1 for portrait, while 1 and 3 turn it. Any other count,
        // such as 6, keeps the orientation value set at the top.
        if (n == 0 || n == 2 || n == 4 || n == 5)
            look = portrait ? 1 : 2;
        else if (n == 1 || n == 3)
            look = portrait ? 2 : 1;
    }
    // Look picks the column and kind the pair: portrait with 2 pages and bNup set gives look 1, so
    // kind 1 draws cell 0 and any other kind cell 2. With 3 pages the same kinds draw cells 1 and
    // 3.
    if (kind == 1) return look == 1 ? 0 : 1;
    return look == 1 ? 2 : 3;
}

void StyleDrawItem(HWND dlg, const DRAWITEMSTRUCT* item) {
    const OEMDEV* o = Settings(dlg);
    if (!o) return;
    // An item without a row counts as value 0, so the cell functions still get a defined number.
    const LONG value = item->itemData ? RowValue(reinterpret_cast<const OptionItem*>(item->itemData)) : 0;
    switch (item->CtlID) {
        case kNup: DrawRow(item, 6050, 6051, NupCell(o, value)); break;
        case kOrder: {
            const int cell = OrderCell(o, value);
            if (cell < 0) {
                DrawItemBackground(item);
                DrawItemFocus(item);
            } else {
                DrawRow(item, 5191, 5190, cell);
            }
            break;
        }
        case kBorderKind: DrawRow(item, 1008, 1007, BorderCell(o, value)); break;
        case kSummary: DrawSummary(dlg, item); break;
        case kStopNup:
        case kStopOrder: ReqDrawStopInfoIconExp(dlg, static_cast<int>(item->CtlID), item); break;
        case kHintIcon: DrawBitmapItem(item); break;
    }
}

// Both help lists end with {0, 0}, and controls marked DWORD(-1) carry no topic number.
const HelpPair kStyleHelp[] = {{kStopNup, 2230},
                               {kNupLabel, 2230},
                               {kNup, 2230},
                               {kPaste, 2240},
                               {kOrderLabel, 2210},
                               {kOrder, 2210},
                               {kStopOrder, 2220},
                               {kBorderOn, 2220},
                               {kBorderKind, 2220},
                               {kSummary, DWORD(-1)},
                               {kHint, DWORD(-1)},
                               {kDefault, 9510},
                               {0, 0}};
const HelpPair kBookletHelp[] = {
    {kSummary, DWORD(-1)},  {kBookletGroup, 2810}, {kBookletLabel, 2810}, {kBookletOrder, 2810},
    {kBookletBorder, 2820}, {kHint, DWORD(-1)},    {kDefault, 9510},      {0, 0}};

// ---- Booklet Setting ----
void FillBookletOrder(HWND dlg) {
    Send(dlg, kBookletOrder, CB_RESETCONTENT);
    const OEMDEV* o = Settings(dlg);
    // The choices differ with the orientation. The popup offers no control for the orientation, so
    // the list is filled once at opening and only selected again later.
    AddListRows(dlg, kBookletOrder, o && o->nOrientation == 1 ? "BookletBinding_Port" : "BookletBinding_Land", 1);
    if (o) SelectValue(dlg, kBookletOrder, o->nBookletOrder);
}

void OnBookletOrderChanged(HWND dlg) {
    OEMDEV* o = Settings(dlg);
    const BYTE old = o->nBookletOrder;
    RunChange(
        PopupRoad(dlg, PageOf(dlg), nullptr, kBookletOrder, kBookletDialog), {OEM_MEMBER(o, nBookletOrder)},
        [o](HWND d, SheetPage*) {
            StoreBookletOrderChoice(d);
            // The edge setting is brought in line as part of the store, so the order and the edge
            // change together.
            NormalizeEdgeByOrientation(o);
            return true;
        },
        [o](HWND d, SheetPage*) { SelectValue(d, kBookletOrder, o->nBookletOrder); });
    // Repeated only if the new order is still in the record after the change has run.
    if (o->nBookletOrder != old) NormalizeEdgeByOrientation(o);
    RefreshPreviews(dlg);
}

void OnBookletDefault(HWND dlg) {
    FocusDlgItem(dlg, kDefault);
    OEMDEV* o = Settings(dlg);
    if (const OEMDEV* d = GetDefaultSettings(Model(), PageOf(dlg))) {
        // The edge is normalised only when the order really changes; a default equal to the
        // current order leaves it untouched.
        if (o->nBookletOrder != d->nBookletOrder) {
            o->nBookletOrder = d->nBookletOrder;
            NormalizeEdgeByOrientation(o);
        }
        o->bBookletBorder = d->bBookletBorder;
    }
    SelectValue(dlg, kBookletOrder, o->nBookletOrder);
    SetCheck(dlg, kBookletBorder, o->bBookletBorder);
    Rules(dlg, 0);
    ShowHintText(dlg, PageOf(dlg), kBookletDialog, FALSE);
}

void BookletHelp(HWND dlg) {
    if (IsClipTestMode(dlg, GetSessionPrinter(PageOf(dlg)))) {
        const LONG extra = LOWORD(GetDialogBaseUnits()) + 32;
        ClipTest_Trace(u"Combination Details Dialog", TRUE);
        ClipTest_CheckItem(dlg, kBookletLabel, 2, 0);
        ClipTest_CheckComboItems(dlg, kBookletOrder, u"BookletBinding Combo", extra, 0);
        ClipTest_CheckItem(dlg, kBookletBorder, 3, 0);
        for (int id : {int(IDOK), int(IDCANCEL), int(kDefault), int(kHelp)}) ClipTest_CheckItem(dlg, id, 1, 0);
        ClipTest_Trace(u"Combination Details Dialog", FALSE);
        return;
    }
    ShowDriverHelp(dlg, HELP_CONTEXT, 2800);
}

void Start(HWND dlg, LPARAM lp, WORD dialog, const char* table) {
    // The session must be kept first, because ShowHintText below looks it up through PageOf. The
    // popup's own texts are applied after the common ones.
    popupkit::KeepSession(dlg, lp);
    ApplyCmnItemDispStrings(dlg, FindDispTable("Property_0"));
    ReplaceDlgDispString(dlg, FindDispTable(table));
    ShowHintText(dlg, PageOf(dlg), dialog, FALSE);
}

// The record as the popup opened it, for Cancel.
void SaveForCancel(HWND dlg) {
    // Copies the whole record, since the rules may change fields that the popup does not show.
    // Both procedures call this after their opening normalisation, which Cancel therefore does not
    // undo.
    if (const OEMDEV* o = Settings(dlg))
        if (OEMDEV* saved = GetSavedDocSettings(PageOf(dlg))) std::memcpy(saved, o, sizeof(OEMDEV));
}

void Cancel(HWND dlg) {
    OEMDEV* o = Settings(dlg);
    const OEMDEV* saved = GetSavedDocSettings(PageOf(dlg));
    // Undoes each change made since opening in one step, the rules' side effects included. Without
    // a saved copy the popup still closes, with the record as it stands.
    if (o && saved) std::memcpy(o, saved, sizeof(OEMDEV));
    EndDialog(dlg, IDCANCEL);
}

}  // namespace

INT_PTR CALLBACK StyleSettingDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(kStyleDialog, dlg, message, wp, lp, &hooked)) return hooked;
    // Sees each message the hook left, before the popup's own handling; its result is not used, so
    // it cannot stop a message here.
    ComboBehaviourProc(dlg, message, wp, lp);
    if (message == WM_INITDIALOG) {
        Start(dlg, lp, kStyleDialog, "Dlg_SetNupStyle");
        StoreStopIconRectExp(dlg);
        CreateStopIconToolTips(dlg);
        OEMDEV* o = Settings(dlg);
        if (!o) return TRUE;
        FillNup(dlg);
        FillOrder(dlg);
        // Filled only here, because these rows do not depend on the other settings;
        // UpdateStyleControls rebuilds the other two lists.
        AddListRows(dlg, kBorderKind, "BorderLine", 1);
        // Normalised before the values are shown and saved, so the display and the Cancel copy
        // agree.
        NormalizePageLayout(o);
        ShowStyleSettings(dlg);
        UpdateStyleControls(dlg);
        SaveForCancel(dlg);
        RefreshPreviews(dlg);
        return TRUE;
    }
    if (!Settings(dlg)) return FALSE;
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wp), code = HIWORD(wp);
            // Sent when the user accepts a row; closing the list without a choice sends
            // CBN_SELENDCANCEL, which stores nothing here.
            if (code == CBN_SELENDOK) {
                if (id == kNup)
                    OnNupChanged(dlg);
                else if (id == kOrder)
                    OnOrderChanged(dlg);
                else if (id == kBorderKind)
                    OnBorderKindChanged(dlg);
                return TRUE;
            }
            if (code != BN_CLICKED) return FALSE;
            switch (id) {
                case kBorderOn: OnCheck(dlg, id, &OEMDEV::bNupBorder_ui, kStyleDialog); return TRUE;
                case kPaste: OnCheck(dlg, id, &OEMDEV::nPosterMarginLine, kStyleDialog); return TRUE;
                case IDOK: OnStyleOk(dlg); return TRUE;
                case IDCANCEL: Cancel(dlg); return TRUE;
                case kDefault: OnStyleDefault(dlg); return TRUE;
                case kHelp: StyleHelp(dlg); return TRUE;
            }
            return FALSE;
        }
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (!m || (m->CtlID != kNup && m->CtlID != kOrder && m->CtlID != kBorderKind)) return FALSE;
            m->itemHeight = 32;
            return TRUE;
        }
        case WM_DRAWITEM:
            if (const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp)) StyleDrawItem(dlg, item);
            return TRUE;
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kStyleHelp) ? TRUE : FALSE;
    }
    return FALSE;
}

INT_PTR CALLBACK BookletSettingDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(kBookletDialog, dlg, message, wp, lp, &hooked)) return hooked;
    if (message == WM_INITDIALOG) {
        Start(dlg, lp, kBookletDialog, "Dlg_SetBookletStyle");
        OEMDEV* o = Settings(dlg);
        if (!o) return TRUE;
        // Done before SaveForCancel, so Cancel returns to a record whose edge already fits the
        // orientation.
        NormalizeEdgeByOrientation(o);
        FillBookletOrder(dlg);
        SetCheck(dlg, kBookletBorder, o->bBookletBorder);
        SaveForCancel(dlg);
        // OK, Cancel and Help stay enabled, so a user without change rights can still read the
        // settings and close the popup.
        if (!HasChangePermission(PageOf(dlg)))
            for (int id : {kSummary, kBookletLabel, kBookletOrder, kBookletBorder, kDefault})
                EnableWindow(GetDlgItem(dlg, id), FALSE);
        return TRUE;
    }
    if (!Settings(dlg)) return FALSE;
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wp), code = HIWORD(wp);
            if (code == CBN_SELENDOK && id == kBookletOrder) {
                OnBookletOrderChanged(dlg);
                return TRUE;
            }
            if (code != BN_CLICKED) return FALSE;
            switch (id) {
                case kBookletBorder: OnCheck(dlg, id, &OEMDEV::bBookletBorder, kBookletDialog); return TRUE;
                case IDOK:
                    // With no row selected the popup stays open and the border is not stored
                    // either.
                    if (!StoreBookletOrderChoice(dlg)) return TRUE;
                    Settings(dlg)->bBookletBorder = Checked(dlg, kBookletBorder);
                    EndDialog(dlg, IDOK);
                    return TRUE;
                case IDCANCEL: Cancel(dlg); return TRUE;
                case kDefault: OnBookletDefault(dlg); return TRUE;
                case kHelp: BookletHelp(dlg); return TRUE;
            }
            return FALSE;
        }
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (!m || m->CtlID != kBookletOrder) return FALSE;
            m->itemHeight = 32;
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return FALSE;
            if (item->CtlID == kBookletOrder)
                DrawRow(item, 6050, 6051, 0);
            else if (item->CtlID == kSummary)
                DrawSummary(dlg, item);
            else if (item->CtlID == kHintIcon)
                DrawBitmapItem(item);
            return TRUE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kBookletHelp) ? TRUE : FALSE;
    }
    return FALSE;
}
