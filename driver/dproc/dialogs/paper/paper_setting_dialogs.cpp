// Paper Setting (130): the paper type, weight, colour and punching of each input tray, and Paper
// Settings - auto tray (164): the same for the automatic tray selection. Both show what the device
// reported for its trays below their settings; Cancel puts the document's settings back.
#include <cstring>

#include "constraints/constraint_engine.h"
#include "constraints/constraint_work_area.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/page_param.h"
#include "framework/popup_kit.h"
#include "framework/hints.h"
#include "model_data.h"
#include "pages/document/page_frame.h"
#include "dialogs/paper/media_dialogs.h"
#include "proc_state.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/user.h"
#include "ids/paper_setting_ids.h"
#include "ids/basics_ids.h"

namespace {

// Ids of the two dialogs, passed to OfferMediaPopup and ShowHintText so that the shared helpers
// know which dialog is calling.
constexpr WORD kTrays = 130, kAuto = 164;

// A label and the list beside it carry the same topic, so a click on either gives the same help.
// AnswerHelpMessage gets the table without a length, so the {0, 0} pair has to stay last.
const HelpPair kHelp130[] = {
    {IDC_PAPER_SETTING_MEDIA_INFO, 1510},        {IDC_PAPER_SETTING_MEDIA_INFO_VIEW, 1510},
    {IDC_PAPER_SETTING_MEDIA_SETTINGS, 1520},    {IDC_PAPER_SETTING_MEDIA_SETTINGS_VIEW, 1520},
    {IDC_PAPER_SETTING_MEDIA_TYPE, 1530},        {IDC_PAPER_SETTING_MEDIA_TYPE_LIST, 1530},
    {IDC_PAPER_SETTING_MEDIA_WEIGHT, 1570},      {IDC_PAPER_SETTING_MEDIA_WEIGHT_LIST, 1570},
    {IDC_PAPER_SETTING_MEDIA_COLOR, 1535},       {IDC_PAPER_SETTING_MEDIA_COLOR_LIST, 1535},
    {IDC_PAPER_SETTING_MEDIA_PRE_PUNCHED, 1540}, {IDC_PAPER_SETTING_MEDIA_PRE_PUNCHED_LIST, 1540},
    {IDC_PAPER_SETTING_DEV_STATUS_COPY, 1550},   {IDC_PAPER_SETTING_SEPARATOR, static_cast<DWORD>(-1)},
    {IDC_PAPER_SETTING_DEFAULT, 9510},           {0, 0}};
const HelpPair kHelp164[] = {{IDC_PAPER_SETTING_MEDIA_INFO, 1600},
                             {IDC_PAPER_SETTING_MEDIA_INFO_VIEW, 1600},
                             {IDC_PAPER_SETTING_MEDIA_TYPE, 1610},
                             {IDC_PAPER_SETTING_MEDIA_TYPE_LIST, 1610},
                             {IDC_PAPER_SETTING_MEDIA_WEIGHT, 1620},
                             {IDC_PAPER_SETTING_MEDIA_WEIGHT_LIST, 1620},
                             {IDC_PAPER_SETTING_MEDIA_COLOR, 1630},
                             {IDC_PAPER_SETTING_MEDIA_COLOR_LIST, 1630},
                             {IDC_PAPER_SETTING_MEDIA_PRE_PUNCHED, 1640},
                             {IDC_PAPER_SETTING_MEDIA_PRE_PUNCHED_LIST, 1640},
                             {IDC_PAPER_SETTING_SEPARATOR, static_cast<DWORD>(-1)},
                             {IDC_PAPER_SETTING_DEFAULT, 9510},
                             {0, 0}};

// The open popup's state (the popups are modal: one is open at a time).
struct PopupState {
    // -1 until InitTrays has chosen a row; the handlers that touch a tray's record test for that
    // first.
    LONG row = -1;        // the selected tray row
    bool locked = false;  // the engine refused the tray with a reported conflict
    // Counts the row changes that OnTrayChanged has begun and not finished. At 2 the newer change
    // is turned down.
    LONG notifications = 0;
    // Set when the up arrow is pressed in the tray list; it lets the next row change through
    // without being counted.
    bool upArrow = false;
    // The document's source at opening. While the popup is open nDefaultSource follows the
    // selected row, so WM_DESTROY writes this value back.
    SHORT savedSource = 0;
    SHORT savedMediaType = 0;
    // Result of ShowDeviceMediaList, kept because the WM_DRAWITEM handlers need it each time an
    // item is painted.
    LONG deviceColumns = 0;
};
// Shared by both dialog procedures and kept between openings, so each one resets it while
// initializing.
PopupState g_popup;

const ModelData* Model() { return ProcModel(); }

LONG DocumentUnit(SheetPage* session) { return DocumentWeightUnit(session); }
// Has the signature InitTrayMediaList takes for its unit callback. The row is ignored because the
// whole document uses one weight unit.
LONG RowUnit(SheetPage* session, LONG) { return DocumentUnit(session); }

const MediaControl kPairs[] = {{kMediaTypeLabel, kMediaTypeCombo, "MediaTypeList_Type"},
                               {kMediaWeightLabel, kMediaWeightCombo, "MediaTypeList_Weight"},
                               {kMediaColorLabel, kMediaColorCombo, "MediaTypeList_Color"},
                               {kMediaHoleLabel, kMediaHoleCombo, "MediaTypeList_Hole"}};

// Applies g_popup.locked to the controls, so call it after each change of that flag; setting the
// flag alone changes nothing on screen.
void ShowTrayControls(HWND dlg) {
    ShowMediaControls(
        dlg, kPairs, g_popup.locked,
        {IDC_PAPER_SETTING_MEDIA_SETTINGS, IDC_PAPER_SETTING_MEDIA_TYPE, IDC_PAPER_SETTING_MEDIA_TYPE_LIST,
         IDC_PAPER_SETTING_MEDIA_WEIGHT, IDC_PAPER_SETTING_MEDIA_WEIGHT_LIST, IDC_PAPER_SETTING_MEDIA_COLOR,
         IDC_PAPER_SETTING_MEDIA_COLOR_LIST, IDC_PAPER_SETTING_MEDIA_PRE_PUNCHED,
         IDC_PAPER_SETTING_MEDIA_PRE_PUNCHED_LIST, IDC_PAPER_SETTING_DEV_STATUS_COPY, IDC_PAPER_SETTING_MEDIA_INFO});
}

// Loads the combos from the document's record for the selected row. When there is no such record
// the combos keep what they show.
void SelectFromRow(HWND dlg) {
    if (const OemPaperTypeInfo* r = DocumentTrayRow(PageOf(dlg), g_popup.row)) SelectMediaCombos(dlg, *r);
}

// Records the selected row in the constraint work area. Callers do this before DoConstraintsCore,
// and again when a refused row is put back, so that the work area and g_popup.row agree.
void NoteListRow(SheetPage* session, LONG row) {
    if (ConstraintWorkArea* w = WorkAreaFields(GetSessionWorkArea(session))) w->nMediaListRow = row;
}

// The starting tray: the document's source when it is a listed tray without the warning mark, else
// the first unmarked tray after it in the model's order (the first unmarked tray when none follows).
LONG StartingRow(const OEMDEV* o) {
    const ModelData* m = Model();
    const auto trays = ListedTrays();
    // position becomes the row index in the tray list. It starts at -1 because it is raised before
    // each use, which makes the first listed tray row 0.
    LONG fallback = -1, position = -1;
    bool past = false;
    // The model's trays lie one after another with their own sizes, so the step is dwSize bytes,
    // not one array element. A size of 0 falls back to the structure's size, which keeps the loop
    // moving, and an empty name ends the list.
    for (const InTrayItem* t = m ? m->pInTray : nullptr; t && t->szName[0];
         t = reinterpret_cast<const InTrayItem*>(reinterpret_cast<const BYTE*>(t) +
                                                 (t->dwSize ? t->dwSize : sizeof *t))) {
        // The automatic tray has no row, so it does not raise position. If it is the document's
        // source, the next unmarked tray is taken.
        if (t->nValue == AutoTrayCode()) {
            if (t->nValue == o->nDefaultSource) past = true;
            continue;
        }
        ++position;
        // Guards against a model with more trays than are listed: a row past the end of the list
        // must not be returned.
        if (position >= static_cast<LONG>(trays.size())) break;
        const bool warned = t->nValueHigh != 0;
        if (!warned && fallback < 0) fallback = position;
        // Example: rows 0 and 1 are marked, row 1 is the source and row 2 is unmarked. Row 1 sets
        // past, and row 2 is returned. If row 0 were the only unmarked tray, the loop would run
        // out and fallback would give 0.
        if (t->nValue == o->nDefaultSource) {
            if (!warned) return position;
            past = true;
            continue;
        }
        if (past && !warned) return position;
    }
    // Row 0 is also the answer when every tray is marked or none is listed, so the caller still
    // has to compare the result with the size of the list.
    return fallback >= 0 ? fallback : 0;
}

// The four media values of a row from the session's default settings, where they differ.
void CopyDefaults(HWND dlg, OemPaperTypeInfo* row, const OemPaperTypeInfo& defaults) {
    if (!row) return;
    FocusDlgItem(dlg, kMediaDefault);
    const OemPaperTypeInfo d = defaults;
    // Record and combo change together, here and for the three values below. An equal value is
    // skipped, which relies on the combo already showing what the record holds.
    if (row->nPaperType2 != d.nPaperType2)
        row->nPaperType2 = d.nPaperType2, SelectComboByValue(dlg, kMediaTypeCombo, d.nPaperType2);
    if (row->nPaperWeight != d.nPaperWeight)
        row->nPaperWeight = d.nPaperWeight, SelectComboByValue(dlg, kMediaWeightCombo, d.nPaperWeight);
    if (row->nPaperColor != d.nPaperColor)
        row->nPaperColor = d.nPaperColor, SelectComboByValue(dlg, kMediaColorCombo, d.nPaperColor);
    if (row->nPaperPrePunched != d.nPaperPrePunched)
        row->nPaperPrePunched = d.nPaperPrePunched, SelectComboByValue(dlg, kMediaHoleCombo, d.nPaperPrePunched);
}

// Without the device's tray status the settings move up into the place of the device list.
void CloseDeviceGap(HWND dlg, const int* moving) {
    // Leaves the layout alone when the model has the device status, and also when there is no
    // model to ask.
    const ModelData* m = Model();
    if (!m || m->Dlg_MediaType_DevStatus) return;
    for (int id : {kMediaInfoGroup, kMediaDeviceList, kMediaTypeLabel, kMediaCopyStatus}) ShowDlgItem(dlg, id, FALSE);
    // The distance is measured from the first control in moving to the device group, so that entry
    // must be the one that should end up at the group's top. With tops at 210 and 120 the controls
    // shift by 90.
    CloseGap(dlg, moving, ControlTop(dlg, moving[0]) - ControlTop(dlg, kMediaInfoGroup));
}

// Undoes what the dialogs set up at opening. The tray media mode is 2 while Paper Setting is open
// and 1 for the auto tray, and goes back to 0 here.
void Destroy(HWND dlg) {
    UnsubclassMediaList(dlg, kMediaTrayList);
    UnsubclassMediaList(dlg, kMediaDeviceList);
    SetTrayMediaMode(PageOf(dlg), 0);
}

// ---- Paper Setting ----

void OnTrayChanged(HWND dlg, LONG row) {
    SheetPage* session = PageOf(dlg);
    OEMDEV* o = GetDocSettings(session);
    if (!o || row < 0) return;
    // A notification for the row that is already current skips the engine and just reloads the
    // combos. The code relies on this when it selects a row itself.
    if (row != g_popup.row) {
        // A change by the up arrow uses up the flag and leaves the counter at 0. Any other change
        // counts itself: the first makes 1 and goes on, and one that arrives inside
        // DoConstraintsCore makes 2, so the current row is selected again and the newer one
        // dropped.
        if (g_popup.upArrow) {
            g_popup.upArrow = false;
            g_popup.notifications = 0;
        } else if (++g_popup.notifications >= 2) {
            // A second notification while the first is handled (the engine's question still open).
            SelectTrayMediaRow(dlg, g_popup.row);
            return;
        }
        // Kept so that the old row can come back if the engine refuses the new one.
        const LONG previous = g_popup.row;
        g_popup.row = row;
        NoteListRow(session, row);
        g_popup.locked = false;
        RefreshTrayMediaRow(dlg, session, row, DocumentUnit(session));
        const auto trays = ListedTrays();
        // The engine judges the document, so the new tray must be stored as its source before the
        // call below. The row is checked because the list may be shorter.
        if (static_cast<size_t>(row) < trays.size()) o->nDefaultSource = static_cast<SHORT>(trays[row]->nValue);
        const LONG r = DoConstraintsCore(FALSE, dlg, nullptr, IDC_BASICS_IN_TRAY_LIST, -1, nullptr, 0);
        // 100 means the new tray is not accepted. g_popup.row, the work area and the source are
        // put back before the list is told, so a notification raised by the reselection finds its
        // row already current and does not run the engine again. Without an earlier row the new
        // one stays.
        if (r == 100 && previous >= 0) {
            g_popup.row = previous;
            NoteListRow(session, previous);
            if (static_cast<size_t>(previous) < trays.size())
                o->nDefaultSource = static_cast<SHORT>(trays[previous]->nValue);
            SelectTrayMediaRow(dlg, previous);
        } else if (r == 101) {
            g_popup.locked = true;
        }
        // The change is finished, so the next one starts counting from 0 again.
        g_popup.notifications = 0;
        ShowTrayControls(dlg);
    }
    SelectFromRow(dlg);
}

// Prepares the popup in a fixed order: save the session, fill the lists, pick the starting tray,
// run the engine, then show the controls and load the combos for that row.
void InitTrays(HWND dlg, SheetPage* session) {
    OEMDEV* o = GetDocSettings(session);
    if (!o) return;
    g_popup = PopupState{};
    SubclassMediaList(dlg, kMediaTrayList);
    SubclassMediaList(dlg, kMediaDeviceList);
    // Must come before the document is changed further down, because Cancel returns to this copy.
    popupkit::TakeSessionCopy(session);
    popupkit::ApplyTexts(dlg, "Dlg_MediaType");
    SetTrayMediaMode(session, 2);
    FillMediaCombos(dlg, DocumentUnit(session));
    InitTrayMediaList(dlg, session, RowUnit, false);
    // Has to run before nDefaultSource is overwritten below, since it reads the document's own
    // source from that field.
    const LONG start = StartingRow(o);
    g_popup.savedSource = o->nDefaultSource;
    g_popup.savedMediaType = o->nMediaType;
    // The opening values are also published in MediaSelection, because the document's source no
    // longer shows them once a row is selected.
    MediaSelection().nSourceAtOpening = o->nDefaultSource;
    MediaSelection().nRefMediaType = o->nMediaType;
    const auto trays = ListedTrays();
    // The source now stands for the selected row. A document set to the automatic tray therefore
    // holds a real tray's code while the popup is open, and gets the automatic one back on
    // WM_DESTROY.
    if (static_cast<size_t>(start) < trays.size()) o->nDefaultSource = static_cast<SHORT>(trays[start]->nValue);
    // Set before SelectTrayMediaRow, so the notification from that first selection is not taken
    // for a change of tray.
    g_popup.row = start;
    NoteListRow(session, start);
    DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
    ShowHintText(dlg, session, kTrays, FALSE);
    SelectTrayMediaRow(dlg, start);
    g_popup.deviceColumns = ShowDeviceMediaList(dlg, session);
    // The first entry is the one CloseDeviceGap measures from, and 0 ends the list. 1, 2 and 9 are
    // the OK, Cancel and help buttons, which move along with the settings.
    static const int kMoving[] = {IDC_PAPER_SETTING_MEDIA_SETTINGS,
                                  IDC_PAPER_SETTING_MEDIA_SETTINGS_VIEW,
                                  IDC_PAPER_SETTING_MEDIA_TYPE,
                                  IDC_PAPER_SETTING_MEDIA_TYPE_LIST,
                                  IDC_PAPER_SETTING_MEDIA_COLOR,
                                  IDC_PAPER_SETTING_MEDIA_COLOR_LIST,
                                  IDC_PAPER_SETTING_MEDIA_WEIGHT,
                                  IDC_PAPER_SETTING_MEDIA_WEIGHT_LIST,
                                  IDC_PAPER_SETTING_MEDIA_PRE_PUNCHED,
                                  IDC_PAPER_SETTING_MEDIA_PRE_PUNCHED_LIST,
                                  IDC_PAPER_SETTING_SEPARATOR,
                                  IDC_PAPER_SETTING_DEFAULT,
                                  1,
                                  2,
                                  9,
                                  0};
    CloseDeviceGap(dlg, kMoving);
    ShowTrayControls(dlg);
    SelectFromRow(dlg);
}

}  // namespace

INT_PTR CALLBACK PaperSettingDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR result = 0;
    // The shared media code sees each message first; when it takes one, its result is returned and
    // nothing below runs.
    if (OfferMediaPopup(kTrays, dlg, message, wp, lp, &result)) return result;
    SheetPage* session = PageOf(dlg);
    switch (message) {
        case WM_INITDIALOG:
            // The creation parameter is stored for later messages. The session read above came
            // before this, so InitTrays gets the page from lp instead.
            SetWindowLongPtrW(dlg, DWLP_USER, lp);
            InitTrays(dlg, PageOf(lp));
            return TRUE;
        case WM_COMMAND: {
            const int id = LOWORD(wp);
            switch (id) {
                case IDOK:
                    g_popup.locked = false;
                    EndDialog(dlg, IDOK);
                    return TRUE;
                case IDCANCEL:
                    g_popup.locked = false;
                    CancelMediaDialog(dlg, session, IDCANCEL);
                    return TRUE;
                case 9: ShowDriverHelp(dlg, HELP_CONTEXT, 1500); return TRUE;
                case kMediaTypeCombo:
                case kMediaWeightCombo:
                case kMediaColorCombo:
                case kMediaHoleCombo:
                    // CBN_SELENDOK arrives when the user accepts an entry, so moving through an
                    // open list changes nothing. The tray's record is changed first, because the
                    // list row is redrawn from it.
                    if (HIWORD(wp) == CBN_SELENDOK && g_popup.row >= 0) {
                        ChangeMediaValue(dlg, session, id, DocumentTrayRow(session, g_popup.row), true);
                        ShowHintText(dlg, session, kTrays, FALSE);
                        RefreshTrayMediaRow(dlg, session, g_popup.row, DocumentUnit(session));
                    }
                    return TRUE;
                case kMediaCopyStatus:
                    CopyDeviceStatusToTrays(session, FALSE);
                    // The copy can change any tray, so every row is refreshed, not just the
                    // selected one.
                    for (LONG r = 0; r < static_cast<LONG>(ListedTrays().size()); ++r)
                        RefreshTrayMediaRow(dlg, session, r, DocumentUnit(session));
                    SelectFromRow(dlg);
                    ShowTrayControls(dlg);
                    return TRUE;
                case kMediaDefault:
                    // The row indexes PTInfoEach directly, so it is checked against the size of
                    // that array and not against the number of listed trays.
                    if (g_popup.row >= 0 && g_popup.row < OEMDEV_PTINFO_COUNT) {
                        if (const OEMDEV* d = GetDefaultSettings(Model(), session)) {
                            CopyDefaults(dlg, DocumentTrayRow(session, g_popup.row), d->PTInfoEach[g_popup.row]);
                            RefreshTrayMediaRow(dlg, session, g_popup.row, DocumentUnit(session));
                        }
                    }
                    return TRUE;
            }
            return FALSE;
        }
        case WM_NOTIFY: {
            const auto* h = reinterpret_cast<const NMHDR*>(lp);
            if (!h || h->idFrom != static_cast<UINT_PTR>(kMediaTrayList)) return FALSE;
            if (h->code == LVN_KEYDOWN) {
                const auto* k = reinterpret_cast<const NMLVKEYDOWN*>(lp);
                // A key press begins a new move, so a count left from an earlier change cannot
                // block it.
                g_popup.notifications = 0;
                g_popup.upArrow = k->wVKey == VK_UP && GetFocus() == h->hwndFrom;
            } else if (h->code == LVN_ITEMCHANGED) {
                const auto* v = reinterpret_cast<const NMLISTVIEW*>(lp);
                // Moving the selection reports both the row that loses it and the row that gains
                // it. Acting on the gain alone handles each move once.
                if ((v->uNewState & LVIS_SELECTED) && !(v->uOldState & LVIS_SELECTED)) OnTrayChanged(dlg, v->iItem);
            }
            return FALSE;
        }
        case WM_DRAWITEM:
            return DrawMediaDialogItem(dlg, reinterpret_cast<const DRAWITEMSTRUCT*>(lp), g_popup.deviceColumns,
                                       DocumentUnit(session));
        case WM_MEASUREITEM: return MeasureMediaCombo(lp);
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHelp130);
        case WM_DESTROY:
            Destroy(dlg);
            // Runs after OK as well as Cancel: the source and media type served the row selection
            // here and are not part of the user's choice. The trays' paper records are left as
            // they are.
            if (OEMDEV* o = GetDocSettings(session)) {
                o->nDefaultSource = g_popup.savedSource;
                o->nMediaType = g_popup.savedMediaType;
            }
            return FALSE;
    }
    return FALSE;
}

// ---- Paper Settings - auto tray ----

INT_PTR CALLBACK AutoTrayPaperDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR result = 0;
    if (OfferMediaPopup(kAuto, dlg, message, wp, lp, &result)) return result;
    SheetPage* session = PageOf(dlg);
    OEMDEV* o = GetDocSettings(session);
    switch (message) {
        case WM_INITDIALOG: {
            SetWindowLongPtrW(dlg, DWLP_USER, lp);
            // Both were read before DWLP_USER was set, so they are fetched again from lp.
            session = PageOf(lp);
            o = GetDocSettings(session);
            // Without document settings the dialog still opens, but its lists and texts are not
            // filled.
            if (!o) return TRUE;
            g_popup = PopupState{};
            SubclassMediaList(dlg, kMediaDeviceList);
            popupkit::TakeSessionCopy(session);
            popupkit::ApplyTexts(dlg, "Dlg_MediaTypeAuto");
            SetTrayMediaMode(session, 1);
            DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
            ShowHintText(dlg, session, kAuto, FALSE);
            FillMediaCombos(dlg, DocumentUnit(session));
            // There is a single record, PTInfoAuto, so this dialog has no tray list, no row to
            // track and no source to change.
            SelectMediaCombos(dlg, o->PTInfoAuto);
            g_popup.deviceColumns = ShowDeviceMediaList(dlg, session);
            static const int kMoving[] = {IDC_PAPER_SETTING_MEDIA_TYPE,
                                          IDC_PAPER_SETTING_MEDIA_TYPE_LIST,
                                          IDC_PAPER_SETTING_MEDIA_COLOR,
                                          IDC_PAPER_SETTING_MEDIA_COLOR_LIST,
                                          IDC_PAPER_SETTING_MEDIA_WEIGHT,
                                          IDC_PAPER_SETTING_MEDIA_WEIGHT_LIST,
                                          IDC_PAPER_SETTING_MEDIA_PRE_PUNCHED,
                                          IDC_PAPER_SETTING_MEDIA_PRE_PUNCHED_LIST,
                                          IDC_PAPER_SETTING_SEPARATOR,
                                          IDC_PAPER_SETTING_DEFAULT,
                                          1,
                                          2,
                                          9,
                                          0};
            CloseDeviceGap(dlg, kMoving);
            // Passes false for locked, since no tray is selected here that the engine could
            // refuse.
            ShowMediaControls(
                dlg, kPairs, false,
                {IDC_PAPER_SETTING_MEDIA_INFO, IDC_PAPER_SETTING_MEDIA_TYPE, IDC_PAPER_SETTING_MEDIA_TYPE_LIST,
                 IDC_PAPER_SETTING_MEDIA_WEIGHT, IDC_PAPER_SETTING_MEDIA_WEIGHT_LIST, IDC_PAPER_SETTING_MEDIA_COLOR,
                 IDC_PAPER_SETTING_MEDIA_COLOR_LIST, IDC_PAPER_SETTING_MEDIA_PRE_PUNCHED,
                 IDC_PAPER_SETTING_MEDIA_PRE_PUNCHED_LIST, IDC_PAPER_SETTING_DEFAULT});
            return TRUE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wp);
            switch (id) {
                case IDOK: EndDialog(dlg, IDOK); return TRUE;
                case IDCANCEL: CancelMediaDialog(dlg, session, IDCANCEL); return TRUE;
                case 9: ShowDriverHelp(dlg, HELP_CONTEXT, 1560); return TRUE;
                case kMediaTypeCombo:
                case kMediaWeightCombo:
                case kMediaColorCombo:
                case kMediaHoleCombo:
                    // Works like the tray dialog, but on the one automatic record and with no list
                    // row to refresh.
                    if (HIWORD(wp) == CBN_SELENDOK && o) {
                        ChangeMediaValue(dlg, session, id, &o->PTInfoAuto, false);
                        ShowHintText(dlg, session, kAuto, FALSE);
                    }
                    return TRUE;
                case kMediaDefault:
                    // Needs both the defaults and the document; if either is missing the button
                    // does nothing.
                    if (const OEMDEV* d = GetDefaultSettings(Model(), session); d && o)
                        CopyDefaults(dlg, &o->PTInfoAuto, d->PTInfoAuto);
                    return TRUE;
            }
            return FALSE;
        }
        case WM_DRAWITEM:
            return DrawMediaDialogItem(dlg, reinterpret_cast<const DRAWITEMSTRUCT*>(lp), g_popup.deviceColumns,
                                       DocumentUnit(session));
        case WM_MEASUREITEM: return MeasureMediaCombo(lp);
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHelp164);
        // Nothing is written back to the document here, because this procedure does not set the
        // source or media type itself.
        case WM_DESTROY: Destroy(dlg); return FALSE;
    }
    return FALSE;
}
