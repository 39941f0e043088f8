// The date and time format popup (2083): the date and time lists, the font check box and the sample
// of what is printed. It edits the date/time record its opener chose; Cancel puts back the copy taken
// at opening.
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
#include "dialogs/stamps/stamp_samples.h"

using namespace stampkit;
using stampdlg::Unbracketed;

namespace {

using popupkit::Model;

// 151 is the number under which this popup is offered to the hook, while the stamp dialog opens it
// from template 2083. The two ids are not interchangeable.
constexpr WORD kDateTimeHook = 151;
// A label and its list carry the same topic, so either one gives the same help. The table goes to
// AnswerHelpMessage without a length, so the pair of zeros must stay last.
const HelpPair kDateTimeHelp[] = {{IDC_STAMP_DIALOGS_DATE_FORMAT, 5910},
                                  {IDC_STAMP_DIALOGS_DATE_FORMAT_LIST, 5910},
                                  {IDC_STAMP_DIALOGS_TIME_FORMAT, 5920},
                                  {IDC_STAMP_DIALOGS_TIME_FORMAT_LIST, 5920},
                                  {IDC_STAMP_DIALOGS_DATE_TIME_FONT, 5925},
                                  {IDC_STAMP_DIALOGS_DATE_TIME_FONT_LIST, 5925},
                                  {IDC_STAMP_DIALOGS_DATE_TIME_FONT_SIZE, 5926},
                                  {IDC_STAMP_DIALOGS_DATE_TIME_FONT_SIZE_LIST, 5926},
                                  {IDC_STAMP_DIALOGS_DATE_TIME_PREVIEW, 5930},
                                  {IDC_STAMP_DIALOGS_DATE_TIME_PREVIEW_EDIT, 5930},
                                  {IDC_STAMP_DIALOGS_DEFAULT, 9510},
                                  {0, 0}};

// One state per open popup: tied to the window in WM_INITDIALOG and released in WM_DESTROY. The
// controls write straight into the sheet's record, so copy has to be taken before the first edit
// or Cancel has nothing older to return to.
struct DateTimeState {
    SheetPage* session = nullptr;
    HWND tip = nullptr;
    OwnCopy copy;
};

// Loads the controls from the settings and changes none of them. The two formats come from the
// record the opener targeted, but font and size come from DateTimePageNo whichever record that is.
// The fills come first because a value can be selected only among rows the list already holds.
void DateTimeShow(HWND dlg, SheetPage* session) {
    const OEMDEV* o = GetDocSettings(session);
    const OemDateTimeFormat* f = DateTimeTargetRecord(session);
    if (!o || !f) return;
    Fill(dlg, IDC_STAMP_DIALOGS_DATE_FORMAT_LIST, ListRows("DateFormat"));
    Fill(dlg, IDC_STAMP_DIALOGS_TIME_FORMAT_LIST, ListRows("TimeFormat"));
    Fill(dlg, IDC_STAMP_DIALOGS_DATE_TIME_FONT_LIST, ListRows("DateTimeFont"));
    Fill(dlg, IDC_STAMP_DIALOGS_DATE_TIME_FONT_SIZE_LIST, ListRows("DateTimeFontSize"));
    Select(dlg, IDC_STAMP_DIALOGS_DATE_FORMAT_LIST, f->wDateFormat);
    Select(dlg, IDC_STAMP_DIALOGS_TIME_FORMAT_LIST, f->wTimeFormat);
    Select(dlg, IDC_STAMP_DIALOGS_DATE_TIME_FONT_LIST, o->DateTimePageNo.nDT_Font);
    Select(dlg, IDC_STAMP_DIALOGS_DATE_TIME_FONT_SIZE_LIST, o->DateTimePageNo.nDT_FontSize);
    SetCheck(dlg, IDC_STAMP_DIALOGS_TIME_FORMAT, f->bTimeFormat != 0);
}

// The text is built from what the lists and the check box show, while the enabling of the time
// list is taken from the record. Opening, a change and Default therefore call this after both have
// been brought into step.
void DateTimeSample(HWND dlg, SheetPage* session) {
    const OemDateTimeFormat* f = DateTimeTargetRecord(session);
    if (!f) return;
    // The sample follows the lists; without a date selection it stays empty.
    const OptionItem* date = Selected(dlg, IDC_STAMP_DIALOGS_DATE_FORMAT_LIST);
    const OptionItem* time = Selected(dlg, IDC_STAMP_DIALOGS_TIME_FORMAT_LIST);
    WCHAR text[128] = {};
    if (date) {
        Unbracketed(date->szText, text, 64);
        if (IsChecked(dlg, IDC_STAMP_DIALOGS_TIME_FORMAT) && time) {
            WCHAR part[64] = {};
            Unbracketed(time->szText, part, 64);
            // The time goes after a blank. With a date of 10 characters the blank is at 10, the
            // time starts at 11 and may take 127 - 10 = 117 characters with its ending zero, which
            // ends exactly at index 127, the last of the buffer.
            const int n = lstrlenW(text);
            text[n] = u' ';
            lstrcpynW(text + n + 1, part, 127 - n);
        }
    }
    SetText(dlg, IDC_STAMP_DIALOGS_DATE_TIME_PREVIEW_EDIT, text);
    EnableIfVisible(dlg, IDC_STAMP_DIALOGS_TIME_FORMAT_LIST, f->bTimeFormat != 0);
    // This comes after the line that may enable the time list; in the other order a sheet without
    // change permission would get that list back.
    if (!HasChangePermission(session))
        Disable(dlg, {IDC_STAMP_DIALOGS_DATE_FORMAT, IDC_STAMP_DIALOGS_DATE_FORMAT_LIST, IDC_STAMP_DIALOGS_TIME_FORMAT,
                      IDC_STAMP_DIALOGS_TIME_FORMAT_LIST, IDC_STAMP_DIALOGS_DATE_TIME_FONT,
                      IDC_STAMP_DIALOGS_DATE_TIME_FONT_LIST, IDC_STAMP_DIALOGS_DATE_TIME_FONT_SIZE,
                      IDC_STAMP_DIALOGS_DATE_TIME_FONT_SIZE_LIST, IDC_STAMP_DIALOGS_DATE_TIME_PREVIEW,
                      IDC_STAMP_DIALOGS_DATE_TIME_PREVIEW_EDIT, IDC_STAMP_DIALOGS_DEFAULT});
}

// A list or the check box changed: the field written, the change checked, refused ones put back.
void DateTimeChange(HWND dlg, DateTimeState* s, int id) {
    OEMDEV* o = GetDocSettings(s->session);
    OemDateTimeFormat* f = DateTimeTargetRecord(s->session);
    if (!o || !f) return;
    // The check box has no list row, so item stays null for it and its case below must not use
    // item. A list without a selection ends the call with the record untouched.
    const OptionItem* item = id == IDC_STAMP_DIALOGS_TIME_FORMAT ? nullptr : Selected(dlg, id);
    if (id != IDC_STAMP_DIALOGS_TIME_FORMAT && !item) return;
    // The members named here are the fields the first callback may write, so a field added to its
    // switch belongs in this list too. The second callback shows whatever the record holds, which
    // gives the user the old choice back only if the record has been put back before it runs.
    RunChange(
        PopupRoad(dlg, s->session, s->tip, static_cast<WORD>(id)),
        {Member{f, sizeof *f}, OEM_MEMBER(o, DateTimePageNo.nDT_Font), OEM_MEMBER(o, DateTimePageNo.nDT_FontSize)},
        [&](HWND d, SheetPage*) {
            switch (id) {
                case IDC_STAMP_DIALOGS_DATE_FORMAT_LIST: f->wDateFormat = static_cast<WORD>(item->nValue); break;
                case IDC_STAMP_DIALOGS_TIME_FORMAT_LIST: f->wTimeFormat = static_cast<WORD>(item->nValue); break;
                case IDC_STAMP_DIALOGS_DATE_TIME_FONT_LIST:
                    o->DateTimePageNo.nDT_Font = static_cast<BYTE>(item->nValue);
                    break;
                case IDC_STAMP_DIALOGS_DATE_TIME_FONT_SIZE_LIST:
                    o->DateTimePageNo.nDT_FontSize = static_cast<BYTE>(item->nValue);
                    break;
                case IDC_STAMP_DIALOGS_TIME_FORMAT:
                    f->bTimeFormat = IsChecked(d, IDC_STAMP_DIALOGS_TIME_FORMAT) ? 1 : 0;
                    break;
            }
            return true;
        },
        [&](HWND d, SheetPage*) {
            switch (id) {
                case IDC_STAMP_DIALOGS_DATE_FORMAT_LIST: Select(d, id, f->wDateFormat); break;
                case IDC_STAMP_DIALOGS_TIME_FORMAT_LIST: Select(d, id, f->wTimeFormat); break;
                case IDC_STAMP_DIALOGS_DATE_TIME_FONT_LIST: Select(d, id, o->DateTimePageNo.nDT_Font); break;
                case IDC_STAMP_DIALOGS_DATE_TIME_FONT_SIZE_LIST: Select(d, id, o->DateTimePageNo.nDT_FontSize); break;
                case IDC_STAMP_DIALOGS_TIME_FORMAT:
                    SetCheck(d, IDC_STAMP_DIALOGS_TIME_FORMAT, f->bTimeFormat != 0);
                    break;
            }
        });
    DateTimeSample(dlg, s->session);
}

// Reads the controls into the record once more, stopping at the first list without a selection:
// that list gets the focus and false keeps the popup open. Fields written before the stop stay
// written; Cancel still goes back to the copy. Without settings there is nothing to store, and
// true lets the popup close.
bool DateTimeOk(HWND dlg, SheetPage* session) {
    OEMDEV* o = GetDocSettings(session);
    OemDateTimeFormat* f = DateTimeTargetRecord(session);
    if (!o || !f) return true;
    const ModelData* m = Model();
    const OptionItem* date = Selected(dlg, IDC_STAMP_DIALOGS_DATE_FORMAT_LIST);
    if (!date) return FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DATE_FORMAT_LIST), false;
    f->wDateFormat = static_cast<WORD>(date->nValue);
    const OptionItem* time = Selected(dlg, IDC_STAMP_DIALOGS_TIME_FORMAT_LIST);
    // A time format is required even when the time is not printed, because wTimeFormat is stored
    // either way.
    if (!time) return FocusDlgItem(dlg, IDC_STAMP_DIALOGS_TIME_FORMAT_LIST), false;
    f->wTimeFormat = static_cast<WORD>(time->nValue);
    f->bTimeFormat = IsChecked(dlg, IDC_STAMP_DIALOGS_TIME_FORMAT) ? 1 : 0;
    // WM_INITDIALOG hides the font list on models without this setting. Requiring a choice there
    // would hold the user at a list they cannot see; the size below follows the same rule.
    if (m && m->DateTimeFont) {
        const OptionItem* font = Selected(dlg, IDC_STAMP_DIALOGS_DATE_TIME_FONT_LIST);
        if (!font) return FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DATE_TIME_FONT_LIST), false;
        o->DateTimePageNo.nDT_Font = static_cast<BYTE>(font->nValue);
    }
    if (m && m->DateTimeFontSize) {
        const OptionItem* size = Selected(dlg, IDC_STAMP_DIALOGS_DATE_TIME_FONT_SIZE_LIST);
        if (!size) return FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DATE_TIME_FONT_SIZE_LIST), false;
        o->DateTimePageNo.nDT_FontSize = static_cast<BYTE>(size->nValue);
    }
    return true;
}

void DateTimeDefault(HWND dlg, DateTimeState* s) {
    FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DEFAULT);
    OEMDEV* o = GetDocSettings(s->session);
    const OEMDEV* d = GetDefaultSettings(Model(), s->session);
    if (o && d) {
        // Target 1 takes back its format record alone. The other target also takes the font and
        // size, which lie outside the format record.
        if (DateTimeTarget(s->session) == 1) {
            o->CP_DateTime = d->CP_DateTime;
        } else {
            o->DPE_DateTime = d->DPE_DateTime;
            o->DateTimePageNo.nDT_Font = d->DateTimePageNo.nDT_Font;
            o->DateTimePageNo.nDT_FontSize = d->DateTimePageNo.nDT_FontSize;
        }
    }
    // The order counts: the lists must show the defaults before the constraint pass, and the
    // sample comes last because it reads the lists and settles what is enabled.
    DateTimeShow(dlg, s->session);
    DoConstraintsCore(FALSE, dlg, s->tip, 0, -1, nullptr, 0);
    DateTimeSample(dlg, s->session);
}

}  // namespace

// The hook sees each message first and can answer it in place of this procedure. Messages that
// arrive before WM_INITDIALOG find no state, hence the tests of s before it is used.
INT_PTR CALLBACK DateTimeDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(kDateTimeHook, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    auto* s = StateOf<DateTimeState>(dlg);
    switch (message) {
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kDateTimeHelp) ? TRUE : FALSE;
        case WM_INITDIALOG: {
            s = Adopt<DateTimeState>(dlg, lp);
            ApplyTexts(dlg, FindDispTable("Dlg_DateTimeFormat"));
            CreateStopIconToolTips(dlg);
            s->tip = CreateToolTipWnd(dlg);
            s->copy.Take(s->session);
            DateTimeShow(dlg, s->session);
            DateTimeSample(dlg, s->session);
            const ModelData* m = Model();
            if (!m || !m->DateTimeFont)
                Hide(dlg, {IDC_STAMP_DIALOGS_DATE_TIME_FONT, IDC_STAMP_DIALOGS_DATE_TIME_FONT_LIST});
            if (!m || !m->DateTimeFontSize)
                Hide(dlg, {IDC_STAMP_DIALOGS_DATE_TIME_FONT_SIZE, IDC_STAMP_DIALOGS_DATE_TIME_FONT_SIZE_LIST});
            return TRUE;
        }
        case WM_COMMAND:
            if (!s) return FALSE;
            // The switch compares the whole wParam, control id and notification together, so other
            // notifications of the same controls end in FALSE. BN_CLICKED is zero, so Enter and
            // Escape, which Windows sends as plain IDOK and IDCANCEL, reach the same cases as the
            // buttons.
            switch (wp) {
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DATE_FORMAT_LIST, CBN_SELENDOK):
                case MAKEWPARAM(IDC_STAMP_DIALOGS_TIME_FORMAT_LIST, CBN_SELENDOK):
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DATE_TIME_FONT_LIST, CBN_SELENDOK):
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DATE_TIME_FONT_SIZE_LIST, CBN_SELENDOK):
                case MAKEWPARAM(IDC_STAMP_DIALOGS_TIME_FORMAT, BN_CLICKED):
                    DateTimeChange(dlg, s, LOWORD(wp));
                    return TRUE;
                case MAKEWPARAM(IDOK, BN_CLICKED):
                    if (DateTimeOk(dlg, s->session)) EndDialog(dlg, IDOK);
                    return TRUE;
                case MAKEWPARAM(IDCANCEL, BN_CLICKED):
                    s->copy.Restore(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DEFAULT, BN_CLICKED): DateTimeDefault(dlg, s); return TRUE;
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, 5900); return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            // The tip window goes first, since its handle is kept in the state that the next line
            // releases.
            if (s && s->tip) DestroyWindow(s->tip);
            Release<DateTimeState>(dlg);
            return FALSE;
    }
    return FALSE;
}
