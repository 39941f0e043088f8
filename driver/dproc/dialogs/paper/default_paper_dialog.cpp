// Default Paper Setting (3151, or 3302 with a weight unit per tray): which media each input tray is
// taken to hold and which media the automatic tray selection looks for, on two pages under a tab
// control, with what the device reported for its trays above them. Every change is in the document's
// settings at once; Cancel puts the whole record back.
#include <cstring>

#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/page_param.h"
#include "framework/popup_kit.h"
#include "framework/hints.h"
#include "media_lists.h"
#include "model_data.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "dialogs/paper/media_dialogs.h"
#include "proc_state.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "startup/startup.h"
#include "win/kernel.h"
#include "win/modules.h"
#include "win/user.h"
#include "ids/paper_setting_ids.h"
#include "ids/basics_ids.h"

namespace {

constexpr WORD kDialogHook = 3151, kTrayHook = 3154;
constexpr int kPlaceholder = IDC_PAPER_SETTING_MEDIA_INFO_TAB_AREA, kTabs = IDC_PAPER_SETTING_MEDIA_INFO_TABS;
// Private messages from the dialog to its pages, in the WM_APP range (33769 is 0x8000 + 1001).
// kBecameCurrent goes to the page whose tab was just chosen, also once at opening; kRefresh goes
// to the current page after the document's weight unit was set.
constexpr UINT kBecameCurrent = 33769, kRefresh = 33770;

// Pairs of control id and help topic, closed by a zero pair. The two pages share control ids but
// not topics: the media type combo is 1530 on the tray page and 1610 on the automatic one, so each
// page needs its own table.
const HelpPair kHelpDialog[] = {{IDC_PAPER_SETTING_MEDIA_INFO, 1510},
                                {IDC_PAPER_SETTING_MEDIA_INFO_VIEW, 1510},
                                {IDC_PAPER_SETTING_MEDIA_TYPE_WEIGHT_UNIT_DOC_LIST, 1650},
                                {IDC_PAPER_SETTING_MEDIA_TYPE_WEIGHT_UNIT_DOC, 1650},
                                {IDC_PAPER_SETTING_MEDIA_TYPE_WEIGHT_UNIT_DOC_TEXT, 1650},
                                {0, 0}};
const HelpPair kHelpTrays[] = {{IDC_PAPER_SETTING_MEDIA_SETTINGS_VIEW, 1520},
                               {IDC_PAPER_SETTING_MEDIA_TYPE, 1530},
                               {IDC_PAPER_SETTING_MEDIA_TYPE_LIST, 1530},
                               {IDC_PAPER_SETTING_MEDIA_WEIGHT, 1570},
                               {IDC_PAPER_SETTING_MEDIA_WEIGHT_LIST, 1570},
                               {IDC_PAPER_SETTING_MEDIA_WEIGHT_GROUP, 1570},
                               {IDC_PAPER_SETTING_MEDIA_COLOR, 1535},
                               {IDC_PAPER_SETTING_MEDIA_COLOR_LIST, 1535},
                               {IDC_PAPER_SETTING_MEDIA_PRE_PUNCHED, 1540},
                               {IDC_PAPER_SETTING_MEDIA_PRE_PUNCHED_LIST, 1540},
                               {IDC_PAPER_SETTING_DEV_STATUS_COPY, 1550},
                               {IDC_PAPER_SETTING_MEDIA_TYPE_WEIGHT_UNIT_DOC, 1650},
                               {IDC_PAPER_SETTING_MEDIA_TYPE_WEIGHT_UNIT_DOC_LIST, 1650},
                               {0, 0}};
const HelpPair kHelpAuto[] = {{IDC_PAPER_SETTING_MEDIA_TYPE, 1610},
                              {IDC_PAPER_SETTING_MEDIA_TYPE_LIST, 1610},
                              {IDC_PAPER_SETTING_MEDIA_WEIGHT, 1620},
                              {IDC_PAPER_SETTING_MEDIA_WEIGHT_LIST, 1620},
                              {IDC_PAPER_SETTING_MEDIA_WEIGHT_GROUP, 1620},
                              {IDC_PAPER_SETTING_MEDIA_COLOR, 1630},
                              {IDC_PAPER_SETTING_MEDIA_COLOR_LIST, 1630},
                              {IDC_PAPER_SETTING_MEDIA_PRE_PUNCHED, 1640},
                              {IDC_PAPER_SETTING_MEDIA_PRE_PUNCHED_LIST, 1640},
                              {IDC_PAPER_SETTING_MEDIA_TYPE_WEIGHT_UNIT_DOC, 1650},
                              {IDC_PAPER_SETTING_MEDIA_TYPE_WEIGHT_UNIT_DOC_LIST, 1650},
                              {0, 0}};

// The open dialog's values (it is modal: one is open at a time).
struct DialogState {
    // Index 0 is the per-tray page and index 1 the automatic one, the same numbers as the tabs. An
    // entry stays null when its page could not be created, so users of it check first.
    HWND pages[2] = {};
    // What the last fill of the device list returned; drawing the list's items needs it, so each
    // refill has to store it again.
    LONG deviceColumns = 0;
    LONG row = -1;         // the per-tray page's selected row
    // Set when the engine answers 101 to a tray selection and cleared before the next tray is
    // tried. While it is set, ShowAndLock shows the tray page's media controls disabled.
    bool refused = false;  // the engine refused the tray with a reported conflict
    // Set by the list's key notification and used up by the next change of row in OnTraySelected,
    // which then skips the counting of selections.
    bool upArrow = false;
};
DialogState g_dlg;
// Kept outside DialogState, so the reset at WM_INITDIALOG does not touch it. A key press in the
// tray list, an accepted row or a selection that was turned back sets it to zero.
LONG g_selections = 0;  // row selections in a row (process-wide)

const ModelData* Model() { return ProcModel(); }
// Variant one has a single weight unit for the whole document; otherwise each tray and the
// automatic selection carry their own. With no model data this answers false, which selects the
// per-tray variant's hints and page templates.
bool VariantOne() { return Model() && Model()->Dlg_DefaultMediaType == 1; }
WORD TrayHint() { return VariantOne() ? 3154 : 3303; }
WORD AutoHint() { return VariantOne() ? 3155 : 3304; }

LONG DocumentUnit(SheetPage* session) { return DocumentWeightUnit(session); }
// The weight unit of a per-tray row (the selected one for -1).
LONG TrayUnit(SheetPage* session, LONG row) {
    if (VariantOne()) return DocumentUnit(session);
    const OEMDEV* o = GetDocSettings(session);
    // -1 stands for the selected row, which can itself be -1 when no tray is listed, so the range
    // is checked after the replacement. An index outside PTInfoEach gives unit 0.
    if (row < 0) row = g_dlg.row;
    if (!o || row < 0 || row >= OEMDEV_PTINFO_COUNT) return 0;
    return o->PTInfoEach[row].nPaperWeightUnit;
}
LONG AutoUnit(SheetPage* session) {
    if (VariantOne()) return DocumentUnit(session);
    const OEMDEV* o = GetDocSettings(session);
    return o ? o->PTInfoAuto.nPaperWeightUnit : 0;
}

void SelectFromRow(HWND page, const OemPaperTypeInfo* row) {
    if (!row) return;
    // The values are copied before the first combo is touched, so both selections below use the
    // same state even if the settings behind the pointer change in between.
    const OemPaperTypeInfo r = *row;
    SelectMediaCombos(page, r);
    SelectComboByValue(page, kMediaUnitCombo, r.nPaperWeightUnit);
}

// Shows the media controls the model has, disabled while the tray is refused or the session may
// not change settings.
void ShowAndLock(HWND page, bool trays) {
    // Each entry ties a control to the combo it belongs to and to the name of its list. The weight
    // group box hangs on the weight combo, just as the weight label does.
    static const MediaControl kPairs[] = {{kMediaTypeLabel, kMediaTypeCombo, "MediaTypeList_Type"},
                                          {kMediaWeightLabel, kMediaWeightCombo, "MediaTypeList_Weight"},
                                          {kMediaWeightGroup, kMediaWeightCombo, "MediaTypeList_Weight"},
                                          {kMediaColorLabel, kMediaColorCombo, "MediaTypeList_Color"},
                                          {kMediaHoleLabel, kMediaHoleCombo, "MediaTypeList_Hole"},
                                          {kMediaUnitLabel, kMediaUnitCombo, "MediaType_WeightUnitDoc"}};
    // The refusal belongs to a tray, so the automatic page passes false here even while
    // g_dlg.refused is still set from the other page.
    ShowMediaControls(
        page, kPairs, trays && g_dlg.refused,
        {IDC_PAPER_SETTING_MEDIA_TYPE, IDC_PAPER_SETTING_MEDIA_TYPE_LIST, IDC_PAPER_SETTING_MEDIA_WEIGHT,
         IDC_PAPER_SETTING_MEDIA_WEIGHT_LIST, IDC_PAPER_SETTING_MEDIA_COLOR, IDC_PAPER_SETTING_MEDIA_COLOR_LIST,
         IDC_PAPER_SETTING_MEDIA_PRE_PUNCHED, IDC_PAPER_SETTING_MEDIA_PRE_PUNCHED_LIST,
         IDC_PAPER_SETTING_MEDIA_WEIGHT_GROUP, IDC_PAPER_SETTING_MEDIA_TYPE_WEIGHT_UNIT_DOC,
         IDC_PAPER_SETTING_MEDIA_TYPE_WEIGHT_UNIT_DOC_LIST});
    // The copy button is not among the controls handed over above, so it is disabled here by
    // itself. A refused tray leaves it enabled; a missing permission disables it.
    if (trays && !HasChangePermission(PageOf(page))) EnableWindow(GetDlgItem(page, kMediaCopyStatus), FALSE);
}

void RefreshRows(HWND page) {
    SheetPage* session = PageOf(page);
    // Each row is drawn in its own weight unit, since trays can differ in it outside variant one;
    // a single unit for the loop would show wrong weights.
    for (LONG r = 0; r < static_cast<LONG>(ListedTrays().size()); ++r)
        RefreshTrayMediaRow(page, session, r, TrayUnit(session, r));
}

// The tray whose row the first column names becomes the document's source while the page is current.
void SourceFromRow(HWND page) {
    OEMDEV* o = GetDocSettings(PageOf(page));
    const auto trays = ListedTrays();
    // The row is an index into ListedTrays. With no row selected, or one past the end of the list,
    // the document keeps the source it has.
    if (o && g_dlg.row >= 0 && static_cast<size_t>(g_dlg.row) < trays.size())
        o->nDefaultSource = static_cast<SHORT>(trays[static_cast<size_t>(g_dlg.row)]->nValue);
}

// A pass of the constraint engine that names no control as the one changed and ignores the answer.
// OnTraySelected calls the engine directly instead, because it names the tray list and has to act
// on what comes back.
void FullPass(HWND page) { DoConstraintsCore(FALSE, page, nullptr, 0, -1, nullptr, 0); }

// A media change of a page: stored at once, put back when the engine refuses it; a new weight unit
// shows the weights in it.
void OnMediaChange(HWND page, int id, OemPaperTypeInfo* row, bool documentType, WORD hint) {
    SheetPage* session = PageOf(page);
    // Weight texts depend on the unit, so an accepted unit change refills the weight combo and
    // then selects the stored weight again; the selection has to follow the refill. The hint below
    // is renewed whether or not the change was accepted.
    if (ChangeMediaValue(page, session, id, row, documentType) && id == kMediaUnitCombo && row) {
        FillWeightCombo(page, row->nPaperWeightUnit);
        SelectComboByValue(page, kMediaWeightCombo, row->nPaperWeight);
    }
    ShowHintText(page, session, hint, FALSE);
}

// ---- the per-tray page ----

// The starting row: the document's source, or the first unmarked tray after it when it is marked
// or the automatic tray.
LONG StartingRow(OEMDEV* o) {
    const ModelData* m = Model();
    LONG passed = 0, autos = 0;
    bool take = false;
    // The trays are records of varying size, so the step is dwSize bytes, or the size of the
    // structure when dwSize is zero. An empty name ends the list.
    for (const InTrayItem* t = m ? m->pInTray : nullptr; t && t->szName[0];
         t = reinterpret_cast<const InTrayItem*>(reinterpret_cast<const BYTE*>(t) +
                                                 (t->dwSize ? t->dwSize : sizeof *t)),
                           ++passed) {
        // A nonzero nValueHigh is the mark that keeps a tray from being chosen as the starting
        // row.
        const bool warned = t->nValueHigh != 0;
        if (t->nValue == AutoTrayCode()) {
            // The automatic tray has no row on this page, so it is counted apart and subtracted
            // from the row number below. If it is the source, the search takes the next unmarked
            // tray.
            ++autos;
            if (t->nValue == o->nDefaultSource) take = true;
            continue;
        }
        // The source's own tray is taken when it is unmarked; a later one is taken once the source
        // has been passed. With the list automatic, A (marked), B and source A, A sets take, and B
        // is reached with passed 2 and autos 1, giving row 1. Marked trays still count as rows.
        if (t->nValue == o->nDefaultSource ? !warned : take && !warned) {
            // When the source was a marked tray, the document is moved to the tray found, so that
            // source and selected row agree. The automatic source is left as it is.
            if (o->nDefaultSource != AutoTrayCode()) o->nDefaultSource = static_cast<SHORT>(t->nValue);
            return passed - autos;
        }
        if (t->nValue == o->nDefaultSource) take = true;
    }
    // Nothing suitable at or after the source: the first row is used although the source is not
    // changed, or -1 when there are no rows at all.
    return ListedTrays().empty() ? -1 : 0;
}

// Runs inside CreateDialogParamW, before the page's handle is in g_dlg.pages. It fixes the
// starting row, fills the combos and the list, and selects that row last. The caller must have
// stored the session in the window already, since the helpers look it up with PageOf.
void InitTrayPage(HWND page, SheetPage* session) {
    OEMDEV* o = GetDocSettings(session);
    SubclassMediaList(page, kMediaTrayList);
    popupkit::ApplyTexts(page, "Dlg_DefaultMediaType");
    SetTrayMediaMode(session, 2);
    g_dlg.row = -1;
    g_dlg.refused = false;
    if (!o) return;
    // Read before StartingRow, which may change the document's source; the branches below depend
    // on what it was when the page was created.
    const bool automatic = o->nDefaultSource == AutoTrayCode();
    SHORT source = o->nDefaultSource;
    const LONG start = StartingRow(o);
    if (automatic) o->nDefaultSource = source;
    // Set before the list is filled and selected. The selection notification for this row then
    // finds it already current in OnTraySelected and does not ask the engine again.
    g_dlg.row = start;
    FillMediaCombos(page, TrayUnit(session, start));
    InitTrayMediaList(page, session, TrayUnit, true);
    // Taken when the document uses a real tray; InitAutoPage holds the counterpart for the
    // automatic one. The reference media come from the first tray entry name if the model supports
    // these and its index is set, otherwise from the document's media type and the starting row's
    // weight and punching. They are stored before the engine runs.
    if (!automatic) {
        MediaSelectionState& s = MediaSelection();
        const ModelData* m = Model();
        const OemTrayEntryName e = o->TrayEntryNameSetInfo.InTaryEntryName[0];
        if (m && m->EntryPaperName && e.nEntryNameIndex) {
            s.nRefMediaType = e.nValueMediaType;
            s.nRefWeight = e.nValueMediaWeight;
            s.nRefPrePunched = e.nValueMediaPunch;
        } else if (const OemPaperTypeInfo* r = DocumentTrayRow(session, start)) {
            s.nRefMediaType = o->nMediaType;
            s.nRefWeight = r->nPaperWeight;
            s.nRefPrePunched = r->nPaperPrePunched;
        }
        FullPass(page);
    }
    ShowHintText(page, session, TrayHint(), FALSE);
    SelectTrayMediaRow(page, start);
    SelectFromRow(page, DocumentTrayRow(session, start));
    CopyAcquiredTrayRows(session);
    const ModelData* m = Model();
    // A model without device status has nothing to copy from, so its button is hidden.
    if (m && !m->Dlg_MediaType_DevStatus) ShowDlgItem(page, kMediaCopyStatus, FALSE);
    ShowAndLock(page, true);
    g_dlg.upArrow = false;
}

// Moves the document to the tray of a newly selected row, or back when the engine refuses.
// Selecting a row from code comes back here through the list's notification, so g_dlg.row must
// hold the target before SelectTrayMediaRow is called; the nested call then skips the engine and
// refreshes the controls.
void OnTraySelected(HWND page, LONG row) {
    SheetPage* session = PageOf(page);
    OEMDEV* o = GetDocSettings(session);
    if (!o || row < 0) return;
    if (row != g_dlg.row) {
        // A move with the up arrow is let through uncounted. Any other change of row raises the
        // count, and the second one before the count is cleared is turned back to the current row
        // without asking the engine.
        if (g_dlg.upArrow) {
            g_dlg.upArrow = false;
            g_selections = 0;
        } else if (++g_selections >= 2) {
            SelectTrayMediaRow(page, g_dlg.row);
            g_selections = 0;
            return;
        }
        const LONG previous = g_dlg.row;
        g_dlg.refused = false;
        g_dlg.row = row;
        RefreshTrayMediaRow(page, session, row, TrayUnit(session, row));
        // The engine judges the document's current source, so the new tray has to be stored before
        // the call and taken out again if it is refused.
        SourceFromRow(page);
        const LONG r = DoConstraintsCore(FALSE, page, nullptr, IDC_BASICS_IN_TRAY_LIST, -1, nullptr, 0);
        // 100 puts the earlier row and its tray back, provided there was an earlier row. 101 keeps
        // the new row but locks its media controls. Other answers accept it.
        if (r == 100 && previous >= 0) {
            g_dlg.row = previous;
            SourceFromRow(page);
            SelectTrayMediaRow(page, previous);
        } else {
            g_selections = 0;
            if (r == 101) g_dlg.refused = true;
        }
    }
    ShowAndLock(page, true);
    // Reads g_dlg.row rather than the parameter, because a refusal may have put another row back.
    // The weights are refilled in that row's unit before its values are selected.
    FillWeightCombo(page, TrayUnit(session, g_dlg.row));
    SelectFromRow(page, DocumentTrayRow(session, g_dlg.row));
}

// ---- the automatic page ----

void InitAutoPage(HWND page, SheetPage* session) {
    OEMDEV* o = GetDocSettings(session);
    popupkit::ApplyTexts(page, "Dlg_DefaultMediaType");
    if (!o) return;
    const bool automatic = o->nDefaultSource == AutoTrayCode();
    if (automatic) {
        // The tray page was created first and left the mode at 2, so it is switched to 1 before
        // this page's engine pass.
        SetTrayMediaMode(session, 1);
        const ModelData* m = Model();
        MediaSelectionState& s = MediaSelection();
        const OemTrayEntryName e = o->TrayEntryNameSetInfo.InTaryEntryName[0];
        if (m && m->EntryPaperName && e.nEntryNameIndex) {
            s.nRefMediaType = e.nValueMediaType;
            s.nRefWeight = e.nValueMediaWeight;
            s.nRefPrePunched = e.nValueMediaPunch;
        } else {
            // Unlike the tray page, which takes the document's media type as reference, this one
            // takes all three values from the automatic record.
            const OemPaperTypeInfo a = o->PTInfoAuto;
            s.nRefMediaType = a.nPaperType2;
            s.nRefWeight = a.nPaperWeight;
            s.nRefPrePunched = a.nPaperPrePunched;
        }
        FullPass(page);
    }
    ShowHintText(page, session, AutoHint(), FALSE);
    FillMediaCombos(page, AutoUnit(session));
    SelectFromRow(page, &o->PTInfoAuto);
    CopyAcquiredTrayRows(session);
    ShowAndLock(page, false);
}

INT_PTR PageCommon(HWND page, UINT message, WPARAM wp, LPARAM lp, bool trays) {
    SheetPage* session = PageOf(page);
    switch (message) {
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return FALSE;
            if (item->CtlID == IDC_PAPER_SETTING_HINT_LAMP)
                DrawBitmapItem(item);
            else if (item->CtlID == kMediaTrayList)
                DrawTrayMediaRow(page, item);
            else
                return DrawMediaCombo(item, trays ? TrayUnit(session, -1) : AutoUnit(session));
            return TRUE;
        }
        // Windows sends this before WM_INITDIALOG for combos with fixed owner-drawn height, when
        // no session is stored in the window yet, so the answer is made from lp alone.
        case WM_MEASUREITEM: return MeasureMediaCombo(lp);
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, trays ? kHelpTrays : kHelpAuto);
    }
    return FALSE;
}

}  // namespace

INT_PTR CALLBACK MediaTypeTabProc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR result = 0;
    if (OfferMediaPopup(kTrayHook, page, message, wp, lp, &result)) return result;
    SheetPage* session = PageOf(page);
    switch (message) {
        case WM_INITDIALOG:
            // Stored before the page is filled, because the filling already triggers list
            // notifications and helpers that get the session from the window.
            SetWindowLongPtrW(page, DWLP_USER, lp);
            InitTrayPage(page, PageOf(lp));
            return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wp);
            if (id == kMediaCopyStatus && HIWORD(wp) == BN_CLICKED) {
                // The device's values go into the settings first; the rows and combos are then
                // read back from there, and the engine pass comes last.
                CopyDeviceStatusToTrays(session, TRUE);
                RefreshRows(page);
                SelectFromRow(page, DocumentTrayRow(session, g_dlg.row));
                ShowAndLock(page, true);
                FullPass(page);
                ShowHintText(page, session, TrayHint(), FALSE);
                return TRUE;
            }
            // CBN_SELENDOK comes when the user confirms a choice, not when code selects an entry,
            // so SelectFromRow can set these combos without being taken for a change.
            if ((id == kMediaTypeCombo || id == kMediaWeightCombo || id == kMediaColorCombo || id == kMediaHoleCombo ||
                 id == kMediaUnitCombo) &&
                HIWORD(wp) == CBN_SELENDOK) {
                if (g_dlg.row < 0) return TRUE;
                const OEMDEV* o = GetDocSettings(session);
                // True while the selected tray is still the source the dialog was opened with.
                // After a move from tray value 1 to 2, SourceFromRow has stored 2 and this is
                // false.
                const bool documentType = o && o->nDefaultSource == MediaSelection().nSourceAtOpening;
                OnMediaChange(page, id, DocumentTrayRow(session, g_dlg.row), documentType, TrayHint());
                // Redrawn from the settings even after a refusal, so the row shows what is stored
                // and not what was tried.
                RefreshTrayMediaRow(page, session, g_dlg.row, TrayUnit(session, g_dlg.row));
                return TRUE;
            }
            return FALSE;
        }
        case WM_NOTIFY: {
            const auto* h = reinterpret_cast<const NMHDR*>(lp);
            if (!h || h->idFrom != static_cast<UINT_PTR>(kMediaTrayList)) return FALSE;
            // The list reports a key before it acts on it, so the flag is ready when the resulting
            // selection arrives. Any key starts the count afresh, and a key other than up clears
            // the flag.
            if (h->code == LVN_KEYDOWN) {
                const auto* k = reinterpret_cast<const NMLVKEYDOWN*>(lp);
                g_selections = 0;
                g_dlg.upArrow = k->wVKey == VK_UP && GetFocus() == h->hwndFrom;
            } else if (h->code == LVN_ITEMCHANGED) {
                const auto* v = reinterpret_cast<const NMLISTVIEW*>(lp);
                // Going from row 0 to row 1 reports both rows; the test lets through the one that
                // gains the selection and drops the one that loses it.
                if ((v->uNewState & LVIS_SELECTED) && !(v->uOldState & LVIS_SELECTED)) OnTraySelected(page, v->iItem);
            }
            return FALSE;
        }
        case kBecameCurrent:
            // The automatic page may have left the automatic tray as the source, so the selected
            // row's tray is put back before the engine looks at the document.
            SourceFromRow(page);
            RefreshRows(page);
            FullPass(page);
            ShowAndLock(page, true);
            InvalidateRect(page, nullptr, TRUE);
            return TRUE;
        case kRefresh:
            // The unit of the document has been set in the dialog: the weights are refilled first,
            // since refilling would otherwise discard the selection made on the next line.
            FillWeightCombo(page, TrayUnit(session, -1));
            SelectFromRow(page, DocumentTrayRow(session, g_dlg.row));
            RefreshRows(page);
            FullPass(page);
            ShowAndLock(page, true);
            InvalidateRect(page, nullptr, TRUE);
            return TRUE;
        case WM_DESTROY:
            UnsubclassMediaList(page, kMediaTrayList);
            SetTrayMediaMode(session, 0);
            g_dlg.refused = false;
            return FALSE;
    }
    return PageCommon(page, message, wp, lp, true);
}

INT_PTR CALLBACK MediaTypeAutoTabProc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR result = 0;
    if (OfferMediaPopup(VariantOne() ? 3155 : 3304, page, message, wp, lp, &result)) return result;
    SheetPage* session = PageOf(page);
    OEMDEV* o = GetDocSettings(session);
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(page, DWLP_USER, lp);
            InitAutoPage(page, PageOf(lp));
            return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wp);
            if ((id == kMediaTypeCombo || id == kMediaWeightCombo || id == kMediaColorCombo || id == kMediaHoleCombo ||
                 id == kMediaUnitCombo) &&
                HIWORD(wp) == CBN_SELENDOK && o) {
                // There is one automatic record for the document, so the flag that the tray page
                // works out by comparing sources is simply true here.
                OnMediaChange(page, id, &o->PTInfoAuto, true, AutoHint());
                return TRUE;
            }
            return FALSE;
        }
        case kBecameCurrent:
            // Being on this page means automatic selection: showing it changes the document's
            // source before the engine pass, and going back to the tray page undoes that from its
            // row.
            if (o) o->nDefaultSource = static_cast<SHORT>(AutoTrayCode());
            FullPass(page);
            return TRUE;
        case kRefresh:
            FillWeightCombo(page, AutoUnit(session));
            if (o) SelectComboByValue(page, kMediaWeightCombo, o->PTInfoAuto.nPaperWeight);
            FullPass(page);
            ShowAndLock(page, false);
            InvalidateRect(page, nullptr, TRUE);
            return TRUE;
        case WM_DESTROY: SetTrayMediaMode(session, 0); return FALSE;
    }
    return PageCommon(page, message, wp, lp, false);
}

namespace {

typedef HRESULT(WINAPI* PFN_EnableThemeDialogTexture)(HWND, DWORD);

// Creates both pages over the placeholder, adds their tabs and makes one current. The placeholder
// must be at its final position and nSourceAtOpening must be set before the call.
void SetUpPages(HWND dlg, SheetPage* session) {
    // The theme function is looked up at run time, so the pages still work, without the tab
    // texture, where the library or the function is absent.
    HMODULE theme = LoadLibraryW(u"uxtheme.dll");
    auto texture =
        theme ? reinterpret_cast<PFN_EnableThemeDialogTexture>(GetProcAddress(theme, "EnableThemeDialogTexture"))
              : nullptr;
    RECT place = {};
    if (HWND holder = GetDlgItem(dlg, kPlaceholder)) {
        GetWindowRect(holder, &place);
        POINT tl = {place.left, place.top}, br = {place.right, place.bottom};
        // SetWindowPos on a child expects coordinates of the parent's client area, while
        // GetWindowRect gives screen coordinates.
        ScreenToClient(dlg, &tl);
        ScreenToClient(dlg, &br);
        place = {tl.x, tl.y, br.x, br.y};
    }
    const WORD ids[2] = {
        static_cast<WORD>(VariantOne() ? IDD_DEFAULT_PAPER_TRAY_PANE : IDD_DEFAULT_PAPER_TYPE2_TRAY_PANE),
        static_cast<WORD>(VariantOne() ? IDD_DEFAULT_PAPER_AUTO_PANE : IDD_DEFAULT_PAPER_TYPE2_AUTO_PANE)};
    const DLGPROC procs[2] = {MediaTypeTabProc, MediaTypeAutoTabProc};
    const DispStringEntry* table = FindDispTable("Dlg_DefaultMediaType");
    const char* titles[2] = {"MediaTypeTab", "MediaTypeAutoTab"};
    for (int i = 0; i < 2; ++i) {
        // WM_INITDIALOG is handled within this call, so the tray page is completely set up before
        // the automatic page is created.
        HWND page = CreateDialogParamW(ProcDialogResourceModule(), MAKEINTRESOURCEW(ids[i]), dlg, procs[i],
                                       reinterpret_cast<LPARAM>(session));
        g_dlg.pages[i] = page;
        if (page) {
            SetWindowPos(page, HWND_TOP, place.left, place.top, place.right - place.left, place.bottom - place.top,
                         SWP_NOREDRAW);
            // 6 is ETDT_ENABLETAB, which gives the page the background of a themed tab.
            if (texture) texture(page, 6);
        }
        const WCHAR* text = table ? DispTableText(table, titles[i]) : nullptr;
        TCITEMW item = {};
        // The tab is inserted even without a title or a page, so tab numbers keep matching the
        // indexes of g_dlg.pages.
        item.mask = TCIF_PARAM | (text ? TCIF_TEXT : 0);
        item.pszText = const_cast<WCHAR*>(text ? text : u"");
        item.lParam = reinterpret_cast<LPARAM>(page);
        SendDlgItemMessageW(dlg, kTabs, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    // The page the document's source calls for comes first: the automatic one for the automatic tray.
    const OEMDEV* o = GetDocSettings(session);
    // Uses the source saved at opening, because creating the pages may already have changed the
    // one in the document.
    const int current = o && MediaSelection().nSourceAtOpening == AutoTrayCode() ? 1 : 0;
    SendDlgItemMessageW(dlg, kTabs, TCM_SETCURSEL, static_cast<WPARAM>(current), 0);
    for (int i = 0; i < 2; ++i) {
        if (!g_dlg.pages[i]) continue;
        ShowWindow(g_dlg.pages[i], i == current ? SW_SHOW : SW_HIDE);
        EnableWindow(g_dlg.pages[i], i == current);
        if (i == current) SetWindowPos(g_dlg.pages[i], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    // The mode has to fit the current page before kBecameCurrent, since that message runs the
    // engine: 2 for trays, 1 for automatic, 0 once the pages are gone.
    SetTrayMediaMode(session, current == 0 ? 2 : 1);
    if (g_dlg.pages[current]) SendMessageW(g_dlg.pages[current], kBecameCurrent, 0, 0);
    // Released after the last use of the function pointer, which is not valid without this
    // reference.
    if (theme) FreeLibrary(theme);
}

LONG CurrentTab(HWND dlg) { return static_cast<LONG>(SendDlgItemMessageW(dlg, kTabs, TCM_GETCURSEL, 0, 0)); }
HWND CurrentPage(HWND dlg) {
    const LONG t = CurrentTab(dlg);
    // The tab control answers -1 when no tab is selected, which gives no page instead of a bad
    // index.
    return t == 0 || t == 1 ? g_dlg.pages[t] : nullptr;
}

void ShowUnitMeaning(HWND dlg, SheetPage* session) {
    const ModelData* m = Model();
    if (!m || !GetDlgItem(dlg, kMediaUnitText)) return;
    WeightUnitEntry table[WEIGHT_UNIT_COUNT] = {};
    FillCompiledWeightUnitTable(table);
    SetWeightUnitText(dlg, static_cast<BYTE>(DocumentUnit(session)), 0, m->pMediaType_WeightUnitDoc, m, table);
}

void LockDialog(HWND dlg, SheetPage* session) {
    const ModelData* m = Model();
    if (!HasChangePermission(session))
        for (int id : {int(kMediaInfoGroup), int(kMediaUnitCombo), kTabs}) EnableWindow(GetDlgItem(dlg, id), FALSE);
    // A model without the weight unit setting loses its label, combo and explanation altogether,
    // whatever the permission.
    if (m && !m->MediaType_WeightUnit)
        for (int id : {kMediaUnitLabel, kMediaUnitCombo, kMediaUnitText}) ShowDlgItem(dlg, id, FALSE);
}

// Applies a new document weight unit through the engine and then rebuilds everything that displays
// weights. The refreshes also run when the unit was refused, and read the stored value, so the
// dialog always ends up showing what the settings hold.
void OnDocumentUnit(HWND dlg, SheetPage* session) {
    OEMDEV* o = GetDocSettings(session);
    LONG value = 0;
    if (!o || !ComboValue(dlg, kMediaUnitCombo, &value)) return;
    // The page under the popup hears of the unit at once.
    const ChangeOutcome out =
        ChangeValue(PopupRoad(dlg, session, nullptr, kMediaUnitCombo, kDialogHook), OEM_MEMBER(o, byMediaWeightUnit),
                    static_cast<BYTE>(value),
                    [o](HWND d, SheetPage*) { SelectComboByValue(d, kMediaUnitCombo, o->byMediaWeightUnit); });
    if (out.changed) {
        NotifySheetChanged(GetParent(dlg), session);
        MarkEasySetChanged(GetParent(dlg), session);
    }
    ShowUnitMeaning(dlg, session);
    if (HWND page = CurrentPage(dlg)) SendMessageW(page, kRefresh, 0, 0);
    // The device list is rebuilt because its weights are given in the document's unit.
    g_dlg.deviceColumns = FillMediaTypeList(dlg, session, kMediaDeviceList, DocumentUnit(session));
    LockDialog(dlg, session);
}

}  // namespace

INT_PTR CALLBACK DefaultPaperDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR result = 0;
    if (OfferMediaPopup(kDialogHook, dlg, message, wp, lp, &result)) return result;
    SheetPage* session = PageOf(dlg);
    switch (message) {
        case WM_INITDIALOG: {
            SetWindowLongPtrW(dlg, DWLP_USER, lp);
            // The window holds no session at this point, so the one read above is replaced by the
            // one passed at creation.
            session = PageOf(lp);
            g_dlg = DialogState{};
            const OEMDEV* o = GetDocSettings(session);
            // Must come before the pages are created: their setup can already move the source and
            // run the engine, and Cancel has to return to the state before that.
            popupkit::TakeSessionCopy(session);
            popupkit::ApplyTexts(dlg, "Dlg_DefaultMediaType");
            SubclassMediaList(dlg, kMediaDeviceList);
            g_dlg.deviceColumns = ShowDeviceMediaList(dlg, session);
            const ModelData* m = Model();
            if (m && !m->Dlg_MediaType_DevStatus) {
                ShowDlgItem(dlg, kMediaInfoGroup, FALSE);
                ShowDlgItem(dlg, kMediaDeviceList, FALSE);
                // Everything below the hidden device list, ended by 0; 1, 2 and 9 are OK, Cancel
                // and Help.
                static const int kMoving[] = {kTabs,
                                              kPlaceholder,
                                              IDC_PAPER_SETTING_MEDIA_TYPE_WEIGHT_UNIT_DOC,
                                              IDC_PAPER_SETTING_MEDIA_TYPE_WEIGHT_UNIT_DOC_LIST,
                                              IDC_PAPER_SETTING_MEDIA_TYPE_WEIGHT_UNIT_DOC_TEXT,
                                              IDC_PAPER_SETTING_SEPARATOR,
                                              1,
                                              2,
                                              9,
                                              0};
                // The distance is from the top of the hidden group to the top of the tabs: with
                // tops at 10 and 90 the controls move by 80. The placeholder moves too, so this
                // must precede SetUpPages, which reads its position.
                CloseGap(dlg, kMoving, ControlTop(dlg, kTabs) - ControlTop(dlg, kMediaInfoGroup));
            }
            // Saved before SetUpPages, because StartingRow can replace a marked tray in the
            // document. The starting tab and the tray page's comparison of sources rely on the
            // original value.
            MediaSelection().nSourceAtOpening = o ? o->nDefaultSource : 0;
            SetUpPages(dlg, session);
            if (m && m->MediaType_WeightUnit && GetDlgItem(dlg, kMediaUnitCombo)) {
                FillMediaCombos(dlg, DocumentUnit(session));
                SelectComboByValue(dlg, kMediaUnitCombo, DocumentUnit(session));
                ShowUnitMeaning(dlg, session);
            }
            LockDialog(dlg, session);
            FocusDlgItem(dlg, kMediaDeviceList);
            // FALSE tells Windows that the focus has been set here, so it does not move it to the
            // first control.
            return FALSE;
        }
        case WM_NOTIFY: {
            const auto* h = reinterpret_cast<const NMHDR*>(lp);
            if (!h || h->idFrom != static_cast<UINT_PTR>(kTabs)) return FALSE;
            // At this moment the old tab is still selected, so CurrentPage gives the page being
            // left; at TCN_SELCHANGE it gives the new one. The FALSE returned below allows the
            // change.
            if (h->code == TCN_SELCHANGING) {
                if (HWND page = CurrentPage(dlg)) {
                    ShowWindow(page, SW_HIDE);
                    EnableWindow(page, FALSE);
                }
            } else if (h->code == TCN_SELCHANGE) {
                SetTrayMediaMode(session, CurrentTab(dlg) == 0 ? 2 : 1);
                if (HWND page = CurrentPage(dlg)) {
                    // Sent while the page is still hidden, so it appears with its source, rows and
                    // locks already up to date.
                    SendMessageW(page, kBecameCurrent, 0, 0);
                    ShowWindow(page, SW_SHOW);
                    EnableWindow(page, TRUE);
                }
                FocusDlgItem(dlg, kTabs);
            }
            return FALSE;
        }
        case WM_COMMAND:
            switch (LOWORD(wp)) {
                case IDOK: EndDialog(dlg, 1); return TRUE;
                case IDCANCEL: CancelMediaDialog(dlg, session, 2); return TRUE;
                case 9: ShowDriverHelp(dlg, HELP_CONTEXT, 9820); return TRUE;
                case kMediaUnitCombo:
                    if (HIWORD(wp) == CBN_SELENDOK) OnDocumentUnit(dlg, session);
                    return TRUE;
            }
            return FALSE;
        case WM_DRAWITEM:
            return DrawMediaDialogItem(dlg, reinterpret_cast<const DRAWITEMSTRUCT*>(lp), g_dlg.deviceColumns,
                                       DocumentUnit(session));
        case WM_MEASUREITEM: return MeasureMediaCombo(lp);
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHelpDialog);
        case WM_DESTROY:
            // The pages are destroyed here while the shared state is still in place for their own
            // WM_DESTROY handling, and the handles are cleared so that nothing uses them
            // afterwards.
            for (HWND& page : g_dlg.pages) {
                if (page) DestroyWindow(page);
                page = nullptr;
            }
            UnsubclassMediaList(dlg, kMediaDeviceList);
            SetTrayMediaMode(session, 0);
            return FALSE;
    }
    return FALSE;
}
