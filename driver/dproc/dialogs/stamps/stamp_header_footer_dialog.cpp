// The header/footer numbering popup (143): numbering on or off, the pages to print and the start
// number.
#include <cstring>
#include <memory>

#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "model_data.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "dialogs/stamps/stamp_dialogs.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/stamp_dialogs_ids.h"

using namespace stampkit;

namespace {

using popupkit::Model;

// Runs the modal popup that edits a document's page numbering: on or off, type, colour, pages and
// start number. The dialog procedure writes edits into the session's settings while the popup is
// still open, so a copy is taken at start-up and put back on Cancel. One helper loads the controls
// from the settings, another greys them, and a third reads everything again and checks it on OK.
// Settings are fetched afresh from the session each time, so the session pointer is the sole state
// kept between messages.
const HelpPair kHeaderFooterHelp[] = {{IDC_STAMP_DIALOGS_HF_NUMBERING_GROUP, 5520},
                                      {IDC_STAMP_DIALOGS_HF_NUMBERING, 5520},
                                      {IDC_STAMP_DIALOGS_HF_PAGETO_PRINT, 5530},
                                      {IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST, 5530},
                                      {IDC_STAMP_DIALOGS_HF_START_NUMBER, 5540},
                                      {IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, 5540},
                                      {IDC_STAMP_DIALOGS_HF_START_NUMBER_SPIN, 5540},
                                      {IDC_STAMP_DIALOGS_HF_PAGE_START_NUM_RANGE, 5540},
                                      {IDC_STAMP_DIALOGS_HF_TYPE, 5440},
                                      {IDC_STAMP_DIALOGS_HF_TYPE_LIST, 5440},
                                      {IDC_STAMP_DIALOGS_HF_COLOR, 5450},
                                      {IDC_STAMP_DIALOGS_HF_COLOR_LIST, 5450},
                                      {IDC_STAMP_DIALOGS_HINT_LAMP, DWORD(-1)},
                                      {IDC_STAMP_DIALOGS_HINT_TEXT, DWORD(-1)},
                                      {IDC_STAMP_DIALOGS_SEPARATOR, DWORD(-1)},
                                      {0, 0}};

// Attached to the window in WM_INITDIALOG and released in WM_DESTROY. It keeps the session rather
// than a settings pointer, so each handler looks the settings up again and can deal with null.
struct HeaderFooterState {
    SheetPage* session = nullptr;
};

// Works in two passes whose order matters: numbering decides first, then permission overrides it.
// Null settings count as numbering off. The numbering check box is left out of the first pass,
// otherwise switching numbering off would grey the control needed to switch it on again.
void HeaderFooterEnable(HWND dlg, SheetPage* session) {
    const OEMDEV* o = GetDocSettings(session);
    const BOOL on = o && o->bNumbering;
    for (int id :
         {IDC_STAMP_DIALOGS_HF_TYPE, IDC_STAMP_DIALOGS_HF_TYPE_LIST, IDC_STAMP_DIALOGS_HF_PAGETO_PRINT,
          IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST, IDC_STAMP_DIALOGS_HF_START_NUMBER,
          IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, IDC_STAMP_DIALOGS_HF_START_NUMBER_SPIN,
          IDC_STAMP_DIALOGS_HF_PAGE_START_NUM_RANGE, IDC_STAMP_DIALOGS_HF_COLOR, IDC_STAMP_DIALOGS_HF_COLOR_LIST})
        EnableIfVisible(dlg, id, on);
    // Must come last, since the pass above may just have enabled these controls. Here the check
    // box and the Default button are disabled too, while OK and Cancel are not touched, so the
    // popup can still be closed.
    if (!HasChangePermission(session))
        Disable(dlg, {IDC_STAMP_DIALOGS_HF_NUMBERING_GROUP, IDC_STAMP_DIALOGS_HF_NUMBERING,
                      IDC_STAMP_DIALOGS_HF_PAGETO_PRINT, IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST,
                      IDC_STAMP_DIALOGS_HF_START_NUMBER, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT,
                      IDC_STAMP_DIALOGS_HF_START_NUMBER_SPIN, IDC_STAMP_DIALOGS_HF_PAGE_START_NUM_RANGE,
                      IDC_STAMP_DIALOGS_HF_TYPE, IDC_STAMP_DIALOGS_HF_TYPE_LIST, IDC_STAMP_DIALOGS_HF_COLOR,
                      IDC_STAMP_DIALOGS_HF_COLOR_LIST, IDC_STAMP_DIALOGS_DEFAULT});
}

// Copies settings to controls, never the other way. The lists must already be filled, or there is
// no row to select. With null settings the controls stay as they are.
void HeaderFooterShow(HWND dlg, SheetPage* session) {
    const OEMDEV* o = GetDocSettings(session);
    if (!o) return;
    Select(dlg, IDC_STAMP_DIALOGS_HF_TYPE_LIST, o->nNumberingType);
    Select(dlg, IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST, o->nNumberingMode);
    Select(dlg, IDC_STAMP_DIALOGS_HF_COLOR_LIST, o->nNumberingColor);
    SetCheck(dlg, IDC_STAMP_DIALOGS_HF_NUMBERING, o->bNumbering != 0);
    if (HWND spin = GetDlgItem(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_SPIN))
        SendMessageW(spin, UDM_SETPOS32, 0, o->nNumberingStartNum);
    // Written in addition to the spin position, so the number shown does not depend on the spin
    // control updating the edit.
    SetNumber(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, o->nNumberingStartNum);
}

// Returns true when the popup may close. On false, the focus is on the control that needs an
// answer. Null settings also give true, because there is nothing to store. Fields are stored as
// they are read, so with a start number of 0 the lists and the on/off flag are already written
// when the check fails; Cancel still undoes them.
bool HeaderFooterOk(HWND dlg, SheetPage* session) {
    OEMDEV* o = GetDocSettings(session);
    if (!o) return true;
    const std::pair<int, BYTE*> lists[] = {{IDC_STAMP_DIALOGS_HF_TYPE_LIST, &o->nNumberingType},
                                           {IDC_STAMP_DIALOGS_HF_COLOR_LIST, &o->nNumberingColor},
                                           {IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST, &o->nNumberingMode}};
    // Type and colour are read even when the model hides them, so those lists need a selected row
    // as well.
    for (const auto& [id, field] : lists) {
        const OptionItem* item = Selected(dlg, id);
        if (!item) return FocusDlgItem(dlg, id), false;
        *field = static_cast<BYTE>(item->nValue);
    }
    o->bNumbering = IsChecked(dlg, IDC_STAMP_DIALOGS_HF_NUMBERING) ? 1 : 0;
    LONG value = 0;
    // The range test relies on the read having succeeded first. The upper limit of 9999 also keeps
    // the cast to SHORT lossless, as a SHORT reaches 32767.
    if (!ReadNumber(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, &value) || value < 1 || value > 9999)
        return FocusDlgItem(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT), false;
    o->nNumberingStartNum = static_cast<SHORT>(value);
    return true;
}

}  // namespace

INT_PTR CALLBACK HeaderFooterDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    // The hook sees each message first. If it claims one, its result is returned and nothing below
    // runs, not even the set-up or clean-up of the state.
    if (OfferPopupToHook(143, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    auto* s = StateOf<HeaderFooterState>(dlg);
    switch (message) {
        // Windows can send this while the controls are being created, before WM_INITDIALOG, so
        // this case must not use the state pointer.
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (mi && (mi->CtlID == IDC_STAMP_DIALOGS_HF_COLOR_LIST || mi->CtlID == IDC_STAMP_DIALOGS_HF_TYPE_LIST ||
                       mi->CtlID == IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST)) {
                mi->itemHeight = 16;
                return TRUE;
            }
            return FALSE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return FALSE;
            if (item->CtlID == IDC_STAMP_DIALOGS_HINT_LAMP)
                DrawBitmapItem(item);
            else
                DrawOption(item);
            return TRUE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHeaderFooterHelp) ? TRUE : FALSE;
        case WM_INITDIALOG: {
            // The lookup at the top ran before the state was attached, so the pointer has to be
            // set again here.
            s = Adopt<HeaderFooterState>(dlg, lp);
            ApplyTexts(dlg, FindDispTable("Dlg_HeaderFooter", 2));
            // Taken before the constraint run and before any edit, so that Cancel returns to the
            // settings as they were on opening.
            TakeSessionCopy(s->session);
            // The range 1 to 9999 is repeated in the range text, the EN_CHANGE handler and the OK
            // check, and the limit of four characters follows from it. Change them together.
            SetupSpin(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, IDC_STAMP_DIALOGS_HF_START_NUMBER_SPIN, 1, 9999);
            if (HWND e = GetDlgItem(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT))
                SendMessageW(e, EM_SETLIMITTEXT, 4, 0);
            FillRangeText(dlg, IDC_STAMP_DIALOGS_HF_PAGE_START_NUM_RANGE, 1, 9999);
            Fill(dlg, IDC_STAMP_DIALOGS_HF_TYPE_LIST, ListRows("HF_Type"));
            Fill(dlg, IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST, ListRows("HF_PagetoPrint"));
            Fill(dlg, IDC_STAMP_DIALOGS_HF_COLOR_LIST, ListRows("HF_Color"));
            // Runs before the controls are loaded, so they show any value the constraints have
            // altered.
            DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
            ShowHintText(dlg, s->session, 143, FALSE);
            HeaderFooterShow(dlg, s->session);
            const ModelData* m = Model();
            // Missing model data is treated like a model without the feature: both type and colour
            // are hidden.
            if (!m || !m->NumberDlg_Type) Hide(dlg, {IDC_STAMP_DIALOGS_HF_TYPE, IDC_STAMP_DIALOGS_HF_TYPE_LIST});
            if (!m || !m->NumberDlg_Color) Hide(dlg, {IDC_STAMP_DIALOGS_HF_COLOR, IDC_STAMP_DIALOGS_HF_COLOR_LIST});
            HeaderFooterEnable(dlg, s->session);
            return TRUE;
        }
        case WM_COMMAND: {
            // Controls can send notifications before WM_INITDIALOG has attached the state.
            if (!s) return FALSE;
            OEMDEV* o = GetDocSettings(s->session);
            if (!o) return FALSE;
            const int id = LOWORD(wp);
            // CBN_SELENDOK reports an accepted choice, so merely moving through the open list
            // stores nothing.
            if (HIWORD(wp) == CBN_SELENDOK &&
                (id == IDC_STAMP_DIALOGS_HF_TYPE_LIST || id == IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST ||
                 id == IDC_STAMP_DIALOGS_HF_COLOR_LIST)) {
                if (const OptionItem* item = Selected(dlg, id)) {
                    const BYTE v = static_cast<BYTE>(item->nValue);
                    if (id == IDC_STAMP_DIALOGS_HF_TYPE_LIST)
                        o->nNumberingType = v;
                    else if (id == IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST)
                        o->nNumberingMode = v;
                    else
                        o->nNumberingColor = v;
                }
                HeaderFooterEnable(dlg, s->session);
                return TRUE;
            }
            // Compares control id and notification code in one value. BN_CLICKED is 0, so Enter
            // and Esc, which the dialog manager sends as IDOK and IDCANCEL with a zero high word,
            // reach the same cases as the buttons.
            switch (wp) {
                case MAKEWPARAM(IDC_STAMP_DIALOGS_HF_NUMBERING, BN_CLICKED): {
                    // The callback sets the box from the stored field, not from the click, so it
                    // shows whatever the settings hold when it is called.
                    ChangeValue(
                        PopupRoad(dlg, s->session, nullptr, IDC_STAMP_DIALOGS_HF_NUMBERING, 143),
                        OEM_MEMBER(o, bNumbering), IsChecked(dlg, IDC_STAMP_DIALOGS_HF_NUMBERING) ? 1 : 0,
                        [o](HWND d, SheetPage*) { SetCheck(d, IDC_STAMP_DIALOGS_HF_NUMBERING, o->bNumbering != 0); });
                    HeaderFooterEnable(dlg, s->session);
                    return TRUE;
                }
                // Arrives on each edit of the text. Empty or out-of-range input is ignored and the
                // last good number stays: deleting "12" one character at a time stores 1, then the
                // empty field leaves 1 in place. OK rejects the empty field later.
                case MAKEWPARAM(IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, EN_CHANGE): {
                    LONG value = 0;
                    if (ReadNumber(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, &value) && value >= 1 && value <= 9999)
                        o->nNumberingStartNum = static_cast<SHORT>(value);
                    return TRUE;
                }
                // A result of 100 sends the focus back to the number; any other result lets it go
                // and refreshes the hint.
                case MAKEWPARAM(IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, EN_KILLFOCUS):
                    if (Constraints(dlg, nullptr, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT) == 100)
                        FocusDlgItem(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT);
                    else
                        ShowHintText(dlg, s->session, 143, FALSE);
                    return TRUE;
                case MAKEWPARAM(IDOK, BN_CLICKED):
                    if (HeaderFooterOk(dlg, s->session)) EndDialog(dlg, IDOK);
                    return TRUE;
                case MAKEWPARAM(IDCANCEL, BN_CLICKED):
                    // Undoes everything stored since opening, including values taken by the
                    // Default button.
                    RestoreSessionCopy(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DEFAULT, BN_CLICKED): {
                    FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DEFAULT);
                    bool changed = false;
                    // TakeDefault must stay on the left of the ||. With the operands swapped, the
                    // first field that changed would short-circuit the rest and leave them at
                    // their old values. The density is reset too, although no control here edits
                    // it.
                    if (const OEMDEV* d = GetDefaultSettings(Model(), s->session))
                        for (Member mb : {OEM_MEMBER(o, nNumberingType), OEM_MEMBER(o, nNumberingDensity),
                                          OEM_MEMBER(o, nNumberingColor), OEM_MEMBER(o, nNumberingMode),
                                          OEM_MEMBER(o, bNumbering), OEM_MEMBER(o, nNumberingStartNum)})
                            changed = TakeDefault(mb, o, d) || changed;
                    HeaderFooterShow(dlg, s->session);
                    // Constraints and hint are worked out again just when at least one field
                    // really changed.
                    if (changed) {
                        DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
                        ShowHintText(dlg, s->session, 143, FALSE);
                    }
                    HeaderFooterEnable(dlg, s->session);
                    return TRUE;
                }
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, 5401); return TRUE;
            }
            return FALSE;
        }
        // Pairs with the attach in WM_INITDIALOG. Cancel uses the session before calling
        // EndDialog, so the state is still there when the copy is restored.
        case WM_DESTROY: Release<HeaderFooterState>(dlg); return FALSE;
    }
    return FALSE;
}
