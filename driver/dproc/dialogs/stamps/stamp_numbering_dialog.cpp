// The numbering popups (193 and 224): style, pages to print, colour and the start number of the
// header/footer numbering or of the second numbering.
#include <cstring>
#include <memory>

#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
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
#include "texts/message_ids.h"

using namespace stampkit;

namespace {

using popupkit::Model;

// Lets the user edit numbering settings in one of two popup layouts, 193 or 224, through a single
// dialog procedure. The model data picks the layout until the dialog state exists, and from then
// on the state's flag does. Opening takes a copy of the settings, works out the number limits,
// fills the lists and shows the stored values. A list choice goes into the document settings at
// once, while a typed start number waits for OK. Cancel therefore has to put the copy back, and OK
// can stop halfway with the dialog still open.
const HelpPair kNumbering193Help[] = {{IDC_STAMP_DIALOGS_HF_TYPE, 5440},
                                      {IDC_STAMP_DIALOGS_HF_TYPE_LIST, 5440},
                                      {IDC_STAMP_DIALOGS_HF_PAGETO_PRINT, 5420},
                                      {IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST, 5420},
                                      {IDC_STAMP_DIALOGS_HF_COLOR, 5450},
                                      {IDC_STAMP_DIALOGS_HF_COLOR_LIST, 5450},
                                      {IDC_STAMP_DIALOGS_NME_DENSITY, 5450},
                                      {IDC_STAMP_DIALOGS_NME_DENSITY_LIST, 5450},
                                      {IDC_STAMP_DIALOGS_HF_START_NUMBER, 5430},
                                      {IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, 5430},
                                      {IDC_STAMP_DIALOGS_HF_START_NUMBER_SPIN, 5430},
                                      {IDC_STAMP_DIALOGS_HF_PAGE_START_NUM_RANGE, 5430},
                                      {IDC_STAMP_DIALOGS_DEFAULT, 9510},
                                      {0, 0}};
// The start number controls have the same ids in both layouts but lead to 5540 here and to 5430 in
// the other table, so the two cannot be merged. New pairs go above the closing {0, 0}.
const HelpPair kNumbering224Help[] = {{IDC_STAMP_DIALOGS_NME2_STYLE, 5443},
                                      {IDC_STAMP_DIALOGS_NME2_STYLE_LIST, 5443},
                                      {IDC_STAMP_DIALOGS_HF_START_NUMBER, 5540},
                                      {IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, 5540},
                                      {IDC_STAMP_DIALOGS_HF_START_NUMBER_SPIN, 5540},
                                      {IDC_STAMP_DIALOGS_HF_PAGE_START_NUM_RANGE, 5540},
                                      {IDC_STAMP_DIALOGS_NME2_FONT_SIZE, 5444},
                                      {IDC_STAMP_DIALOGS_NME2_FONT_SIZE_LIST, 5444},
                                      {IDC_STAMP_DIALOGS_DEFAULT, 9510},
                                      {0, 0}};

// One per open dialog: adopted from the lParam of WM_INITDIALOG and released at WM_DESTROY, so
// messages outside that span find no state.
struct NumberingState {
    SheetPage* session = nullptr;
    // Settings as they stood on opening; Cancel restores them because list choices have already
    // changed the document settings.
    OwnCopy copy;
    bool second = false;  // layout 224
    // Inclusive bounds that NumberingLimits sets on opening; the spin, the range text and the
    // check on OK must all use this same pair.
    LONG low = 1, high = 9999;
    HWND tip = nullptr;
};

WORD NumberingId(const NumberingState* s) { return s->second ? 224 : 193; }

// Takes the bounds from the first source that has usable ones: the NME2_StartNumber range for
// layout 224, then the model's NME limits, then 1 to 9999. A model maximum of 0 counts as no
// limits given. The result is then clamped, so 0 to 40000 becomes 1 to 32767.
void NumberingLimits(NumberingState* s) {
    const ModelData* m = Model();
    LONG low = 0, high = 0;
    // The body is empty because the call in the condition has already filled low and high.
    if (s->second && GetSettingRange("NME2_StartNumber", &low, &high) && low <= high) {
    } else if (m && m->NME_StartNumber_Max >= m->NME_StartNumber_Min && m->NME_StartNumber_Max) {
        low = m->NME_StartNumber_Min;
        high = m->NME_StartNumber_Max;
    } else {
        low = 1, high = 9999;
    }
    // The first number is a signed 16-bit field.
    s->low = low < 1 ? 1 : low > 32767 ? 32767 : low;
    // This compares with the clamped s->low, not the raw one, so the range keeps at least one
    // value: 0 to 0 becomes 1 to 1.
    s->high = high < s->low ? s->low : high > 32767 ? 32767 : high;
}

// This can only disable, and one id list serves both layouts. It is called after constraint runs
// and refreshes so that a missing change permission has the last word on the control states.
void NumberingPermission(HWND dlg, SheetPage* session) {
    if (!HasChangePermission(session))
        Disable(dlg,
                {IDC_STAMP_DIALOGS_HF_TYPE, IDC_STAMP_DIALOGS_HF_TYPE_LIST, IDC_STAMP_DIALOGS_HF_PAGETO_PRINT,
                 IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST, IDC_STAMP_DIALOGS_HF_COLOR, IDC_STAMP_DIALOGS_HF_COLOR_LIST,
                 IDC_STAMP_DIALOGS_NME_DENSITY, IDC_STAMP_DIALOGS_NME_DENSITY_LIST, IDC_STAMP_DIALOGS_HF_START_NUMBER,
                 IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, IDC_STAMP_DIALOGS_HF_START_NUMBER_SPIN,
                 IDC_STAMP_DIALOGS_HF_PAGE_START_NUM_RANGE, IDC_STAMP_DIALOGS_HF_NUMBERING,
                 IDC_STAMP_DIALOGS_NME2_STYLE, IDC_STAMP_DIALOGS_NME2_STYLE_LIST, IDC_STAMP_DIALOGS_NME2_FONT_SIZE,
                 IDC_STAMP_DIALOGS_NME2_FONT_SIZE_LIST, IDC_STAMP_DIALOGS_DEFAULT});
}

// Copies the stored values into the controls of both layouts; only the start number depends on
// which layout is open. Without document settings the controls stay as they are.
void NumberingShow(HWND dlg, const NumberingState* s) {
    const OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    Select(dlg, IDC_STAMP_DIALOGS_HF_TYPE_LIST, o->nNumberingType);
    Select(dlg, IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST, o->nNumberingMode);
    Select(dlg, IDC_STAMP_DIALOGS_NME_DENSITY_LIST, o->nNumberingDensity);
    Select(dlg, IDC_STAMP_DIALOGS_NME2_STYLE_LIST, o->DateTimePageNo.nNM_Style);
    Select(dlg, IDC_STAMP_DIALOGS_NME2_FONT_SIZE_LIST, o->DateTimePageNo.nNM_FontSize);
    const LONG first = s->second ? o->DateTimePageNo.nNM_StartNum : o->nNumberingStartNum;
    // The spin control keeps a position of its own, so it is set together with the edit text.
    if (HWND spin = GetDlgItem(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_SPIN)) SendMessageW(spin, UDM_SETPOS32, 0, first);
    SetNumber(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, first);
}

// Maps a list to its byte inside the document settings, so a write through the pointer changes
// them directly. Callers use the result without a null test, which means that a list id accepted
// in WM_COMMAND or in NumberingOk needs a case here.
BYTE* NumberingField(OEMDEV* o, int id) {
    switch (id) {
        case IDC_STAMP_DIALOGS_HF_TYPE_LIST: return &o->nNumberingType;
        case IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST: return &o->nNumberingMode;
        case IDC_STAMP_DIALOGS_NME_DENSITY_LIST: return &o->nNumberingDensity;
        case IDC_STAMP_DIALOGS_NME2_STYLE_LIST: return &o->DateTimePageNo.nNM_Style;
        case IDC_STAMP_DIALOGS_NME2_FONT_SIZE_LIST: return &o->DateTimePageNo.nNM_FontSize;
    }
    return nullptr;
}

// Returns true when the dialog may close, which includes the case of no settings to write to. On a
// bad entry it moves the focus there and returns false; fields stored before that point keep their
// new values until Cancel restores the copy.
bool NumberingOk(HWND dlg, NumberingState* s) {
    OEMDEV* o = GetDocSettings(s->session);
    if (!o) return true;
    if (!s->second)
        for (int id : {IDC_STAMP_DIALOGS_HF_TYPE_LIST, IDC_STAMP_DIALOGS_NME_DENSITY_LIST,
                       IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST}) {
            // What gets stored is the option's nValue, not its row number, so rows can be left out
            // of a list without shifting the stored values.
            const OptionItem* item = Selected(dlg, id);
            if (!item) return FocusDlgItem(dlg, id), false;
            *NumberingField(o, id) = static_cast<BYTE>(item->nValue);
        }
    LONG value = 0;
    // Both bounds are allowed: with 1 to 9999, 9999 is stored, while 0 and 10000 bring up the
    // message with the range in it.
    if (!ReadNumber(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, &value) || value < s->low || value > s->high) {
        MsgBoxById(dlg, MSG_SETTING_ERROR, MSG_OUT_OF_RANGE, MSG_FIRST_PAGE_NUMBER_RANGE, MB_OK | MB_ICONWARNING,
                   s->low, s->high);
        return FocusDlgItem(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT), false;
    }
    // The cast to SHORT loses nothing, because NumberingLimits never lets the upper bound exceed
    // 32767.
    if (s->second)
        o->DateTimePageNo.nNM_StartNum = static_cast<SHORT>(value);
    else
        o->nNumberingStartNum = static_cast<SHORT>(value);
    if (s->second)
        for (int id : {IDC_STAMP_DIALOGS_NME2_STYLE_LIST, IDC_STAMP_DIALOGS_NME2_FONT_SIZE_LIST}) {
            const OptionItem* item = Selected(dlg, id);
            if (!item) return FocusDlgItem(dlg, id), false;
            *NumberingField(o, id) = static_cast<BYTE>(item->nValue);
        }
    return true;
}

// Resets the list fields of both layouts, whichever is open, but only the start number that
// belongs to the open one.
void NumberingDefault(HWND dlg, NumberingState* s) {
    FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DEFAULT);
    OEMDEV* o = GetDocSettings(s->session);
    const OEMDEV* d = GetDefaultSettings(Model(), s->session);
    bool changed = false;
    if (o && d) {
        // TakeDefault stands on the left of || on purpose: the other way round, the first field
        // that changed would short-circuit the rest and leave them at their old values.
        for (Member m : {OEM_MEMBER(o, nNumberingType), OEM_MEMBER(o, nNumberingDensity), OEM_MEMBER(o, nNumberingMode),
                         OEM_MEMBER(o, DateTimePageNo.nNM_Style), OEM_MEMBER(o, DateTimePageNo.nNM_FontSize)})
            changed = TakeDefault(m, o, d) || changed;
        changed = (s->second ? TakeDefault(OEM_MEMBER(o, DateTimePageNo.nNM_StartNum), o, d)
                             : TakeDefault(OEM_MEMBER(o, nNumberingStartNum), o, d)) ||
                  changed;
    }
    // Runs even when no field changed, since the edit may hold a typed number that was never
    // stored and must give way to the stored one.
    NumberingShow(dlg, s);
    if (changed) {
        DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
        ShowHintText(dlg, s->session, NumberingId(s), FALSE);
    }
    NumberingPermission(dlg, s->session);
}

}  // namespace

// The hook is offered each message first and can end its handling; after that the shared combo
// code sees the message, and only then the switch.
INT_PTR CALLBACK NumberingDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    auto* s = StateOf<NumberingState>(dlg);
    const ModelData* m = Model();
    // Owner-drawn controls send WM_MEASUREITEM before WM_INITDIALOG, when there is no state yet,
    // so the layout must be found from the model data then.
    const bool second = s ? s->second : m && m->DateTimePage_DlgType == 3;
    INT_PTR hooked = 0;
    if (OfferPopupToHook(second ? 224 : 193, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    switch (message) {
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (mi && (mi->CtlID == IDC_STAMP_DIALOGS_HF_COLOR_LIST || mi->CtlID == IDC_STAMP_DIALOGS_HF_TYPE_LIST ||
                       mi->CtlID == IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST ||
                       mi->CtlID == IDC_STAMP_DIALOGS_NME_DENSITY_LIST)) {
                mi->itemHeight = 16;
                return TRUE;
            }
            return FALSE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return FALSE;
            // This range test relies on the icon ids being consecutive; an id outside it is drawn
            // as a list option.
            if (item->CtlID >= IDC_STAMP_DIALOGS_HF_TYPE_ICON && item->CtlID <= IDC_STAMP_DIALOGS_NME_DENSITY_ICON)
                ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
            else
                DrawOption(item);
            return TRUE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU:
            return AnswerHelpMessage(message, wp, lp, second ? kNumbering224Help : kNumbering193Help) ? TRUE : FALSE;
        case WM_INITDIALOG: {
            s = Adopt<NumberingState>(dlg, lp);
            s->second = second;
            const DispStringEntry* table = FindDispTable(second ? "Dlg_NumberingEdit2" : "Dlg_NumberingEdit");
            ApplyTexts(dlg, table);
            s->tip = StartTips(dlg);
            // Taken before the constraint run below, so that Cancel returns to the settings as
            // found even if that run alters them.
            s->copy.Take(s->session);
            NumberingLimits(s);
            SetupSpin(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, IDC_STAMP_DIALOGS_HF_START_NUMBER_SPIN, s->low,
                      s->high);
            FillRangeText(dlg, IDC_STAMP_DIALOGS_HF_PAGE_START_NUM_RANGE, s->low, s->high);
            // The lists are filled before NumberingShow, because a selection needs its row to
            // exist.
            Fill(dlg, IDC_STAMP_DIALOGS_HF_TYPE_LIST, ListRows("NME_Type"));
            Fill(dlg, IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST, ListRows("NME_PagetoPrint"));
            Fill(dlg, IDC_STAMP_DIALOGS_NME_DENSITY_LIST, ListRows("NME_Density"));
            Fill(dlg, IDC_STAMP_DIALOGS_NME2_STYLE_LIST, ListRows("NME2_Style"));
            Fill(dlg, IDC_STAMP_DIALOGS_NME2_FONT_SIZE_LIST, ListRows("NME2_FontSize"));
            DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
            ShowHintText(dlg, s->session, NumberingId(s), FALSE);
            NumberingShow(dlg, s);
            NumberingPermission(dlg, s->session);
            if (!m || !m->NumberDlg_Type)
                Hide(dlg, {IDC_STAMP_DIALOGS_HF_TYPE, IDC_STAMP_DIALOGS_HF_TYPE_LIST, IDC_STAMP_DIALOGS_HF_TYPE_ICON});
            // The colour list is hidden whatever the model says; NumberDlg_Color decides about the
            // density list instead.
            Hide(dlg, {IDC_STAMP_DIALOGS_HF_COLOR, IDC_STAMP_DIALOGS_HF_COLOR_LIST, IDC_STAMP_DIALOGS_HF_COLOR_ICON});
            if (!m || !m->NumberDlg_Color)
                Hide(dlg, {IDC_STAMP_DIALOGS_NME_DENSITY, IDC_STAMP_DIALOGS_NME_DENSITY_LIST,
                           IDC_STAMP_DIALOGS_NME_DENSITY_ICON});
            return TRUE;
        }
        case WM_COMMAND: {
            if (!s) return FALSE;
            const int id = LOWORD(wp);
            if (HIWORD(wp) == CBN_SELENDOK &&
                (id == IDC_STAMP_DIALOGS_HF_TYPE_LIST || id == IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST ||
                 id == IDC_STAMP_DIALOGS_NME_DENSITY_LIST || id == IDC_STAMP_DIALOGS_NME2_STYLE_LIST ||
                 id == IDC_STAMP_DIALOGS_NME2_FONT_SIZE_LIST)) {
                OEMDEV* o = GetDocSettings(s->session);
                const OptionItem* item = Selected(dlg, id);
                if (o && item) {
                    BYTE* field = NumberingField(o, id);
                    // The callback reads the field when it runs instead of using the chosen item,
                    // so the list shows what the settings hold by then, even if the change was
                    // undone.
                    ChangeValue(PopupRoad(dlg, s->session, nullptr, static_cast<WORD>(id)), Member{field, 1},
                                static_cast<BYTE>(item->nValue),
                                [id, field](HWND d, SheetPage*) { Select(d, id, *field); });
                }
                NumberingPermission(dlg, s->session);
                return TRUE;
            }
            // Compares the whole wParam, control id and notification code together. BN_CLICKED is
            // 0, so the IDOK and IDCANCEL that the dialog manager sends for Enter and Esc match as
            // well.
            switch (wp) {
                case MAKEWPARAM(IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, EN_CHANGE): {
                    // The number read is dropped: a half-typed value is not stored here, and
                    // NumberingOk reads and checks the edit again.
                    LONG ignored = 0;
                    ReadDigits(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, &ignored);
                    NumberingPermission(dlg, s->session);
                    return TRUE;
                }
                case MAKEWPARAM(IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, EN_KILLFOCUS):
                    // A result of 100 sends the focus back to the edit; other results only refresh
                    // the hint.
                    if (Constraints(dlg, nullptr, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT) == 100)
                        FocusDlgItem(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT);
                    else
                        ShowHintText(dlg, s->session, NumberingId(s), FALSE);
                    return TRUE;
                case MAKEWPARAM(IDOK, BN_CLICKED):
                    if (NumberingOk(dlg, s)) EndDialog(dlg, IDOK);
                    return TRUE;
                case MAKEWPARAM(IDCANCEL, BN_CLICKED):
                    s->copy.Restore(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DEFAULT, BN_CLICKED): NumberingDefault(dlg, s); return TRUE;
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, 5442); return TRUE;
            }
            return FALSE;
        }
        case WM_DESTROY:
            // The tip handle lives in the state, so the window is destroyed before the state is
            // released.
            if (s && s->tip) DestroyWindow(s->tip);
            Release<NumberingState>(dlg);
            return FALSE;
    }
    return FALSE;
}
