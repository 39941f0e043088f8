// The stamp popups of the Stamp/Composition page: the date and time format (2083), the date, time and
// page-number stamp (2055, 191, 223), numbering (193, 224), the page-number format (2551) and the
// header/footer numbering (143). Each edits the sheet's OEMDEV in place; accepted changes go in at
// once and Cancel puts back the copy taken at opening.
#include <cstring>
#include <memory>

#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "dproc_internal.h"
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

// The display text without its enclosing characters (one at each end).
void Unbracketed(const WCHAR* text, WCHAR* out, size_t capacity) {
    // Texts of fewer than two characters have nothing between their ends and give an empty result.
    // The capacity counts the ending zero and must be at least 1, as capacity - 1 is unsigned and
    // would wrap at 0.
    out[0] = 0;
    const size_t n = static_cast<size_t>(lstrlenW(text));
    if (n < 2) return;
    // A text of 12 characters with a capacity of 64 keeps 10, copied from index 1, with the zero
    // at 10. A text of 100 is cut to 63, so the zero lands on the last place of the buffer.
    const size_t keep = n - 2 < capacity - 1 ? n - 2 : capacity - 1;
    std::memcpy(out, text + 1, keep * sizeof(WCHAR));
    out[keep] = 0;
}

// The date sample: the date text, and the time text after a blank when the time is printed; false
// when either value matches no item.
bool DateSample(const OemDateTimeFormat& f, WCHAR (&out)[128]) {
    // Works from the stored values, unlike DateTimeSample, which reads the lists of an open popup;
    // the stamp dialog has no such lists and needs this form. The result is emptied first, so a
    // false return leaves an empty string.
    out[0] = 0;
    const OptionItem* date = nullptr;
    const OptionItem* time = nullptr;
    for (const OptionItem* r : ListRows("DateFormat"))
        if (r->nValue == static_cast<LONG>(f.wDateFormat)) date = r;
    for (const OptionItem* r : ListRows("TimeFormat"))
        if (r->nValue == static_cast<LONG>(f.wTimeFormat)) time = r;
    // Both values must match a row, even when the time is not printed. If several rows carry the
    // same value, the loops above end with the last of them.
    if (!date || !time) return false;
    WCHAR part[64] = {};
    Unbracketed(date->szText, part, 64);
    lstrcpynW(out, part, 128);
    if (f.bTimeFormat) {
        // The same buffer serves date and time, which works because the date has already been
        // copied to out.
        Unbracketed(time->szText, part, 64);
        const int n = lstrlenW(out);
        // The test leaves room for the blank, a character and the ending zero. With a date of 8
        // characters the blank is at 8, the time starts at 9 and at most 127 - 8 = 119 characters,
        // zero included, are written, ending at index 127.
        if (n < 126) {
            out[n] = u' ';
            lstrcpynW(out + n + 1, part, 127 - n);
        }
    }
    return true;
}

}  // namespace

// ==== Date and time format (2083) ==========================================================

namespace {

// The hook knows this popup by 151, not by its template number 2083, whereas the other dialogs
// below give the hook the same number as their template.
constexpr WORD kDateTimeHook = 151;
// Each label shares the topic of the control it names. AnswerHelpMessage is given no length, so
// the zero pair is what ends the table; new pairs go before it.
const HelpPair kDateTimeHelp[] = {{IDC_STAMP_DIALOGS_DATE_FORMAT, 5910}, {IDC_STAMP_DIALOGS_DATE_FORMAT_LIST, 5910}, {IDC_STAMP_DIALOGS_TIME_FORMAT, 5920}, {IDC_STAMP_DIALOGS_TIME_FORMAT_LIST, 5920}, {IDC_STAMP_DIALOGS_DATE_TIME_FONT, 5925},
                                  {IDC_STAMP_DIALOGS_DATE_TIME_FONT_LIST, 5925}, {IDC_STAMP_DIALOGS_DATE_TIME_FONT_SIZE, 5926}, {IDC_STAMP_DIALOGS_DATE_TIME_FONT_SIZE_LIST, 5926}, {IDC_STAMP_DIALOGS_DATE_TIME_PREVIEW, 5930}, {IDC_STAMP_DIALOGS_DATE_TIME_PREVIEW_EDIT, 5930},
                                  {IDC_STAMP_DIALOGS_DEFAULT, 9510}, {0, 0}};

// Holds what one open popup needs between messages. Its own copy keeps its Cancel apart from that
// of the stamp dialog that opens it, which has a session copy of its own: cancelling here undoes
// the popup's edits and leaves earlier ones in the stamp dialog alone.
struct DateTimeState {
    const void* session = nullptr;
    HWND tip = nullptr;
    OwnCopy copy;
};

// Used at opening and again after Default, so it must be able to run on lists that are already
// filled. It shows the targeted format record next to the font and size of DateTimePageNo, and it
// leaves the controls as they are when either the settings or the record cannot be had.
void DateTimeShow(HWND dlg, const void* session) {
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

// Does two jobs: it rebuilds the sample from the current selections and sets which controls can be
// used. Since the second depends on bTimeFormat in the record, a change to the check box has to be
// written before this is called.
void DateTimeSample(HWND dlg, const void* session) {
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
            // The date was cut to at most 63 characters, so the blank and a time of up to 63 more
            // stay inside the 128 of the buffer: 63 + 1 + 63 gives 127, and the zero takes the
            // last place.
            const int n = lstrlenW(text);
            text[n] = u' ';
            lstrcpynW(text + n + 1, part, 127 - n);
        }
    }
    SetText(dlg, IDC_STAMP_DIALOGS_DATE_TIME_PREVIEW_EDIT, text);
    EnableIfVisible(dlg, IDC_STAMP_DIALOGS_TIME_FORMAT_LIST, f->bTimeFormat != 0);
    // The permission has the last word. Placed above the enabling of the time list, it would be
    // partly undone by it.
    if (!HasChangePermission(session))
        Disable(dlg, {IDC_STAMP_DIALOGS_DATE_FORMAT, IDC_STAMP_DIALOGS_DATE_FORMAT_LIST, IDC_STAMP_DIALOGS_TIME_FORMAT, IDC_STAMP_DIALOGS_TIME_FORMAT_LIST, IDC_STAMP_DIALOGS_DATE_TIME_FONT, IDC_STAMP_DIALOGS_DATE_TIME_FONT_LIST, IDC_STAMP_DIALOGS_DATE_TIME_FONT_SIZE, IDC_STAMP_DIALOGS_DATE_TIME_FONT_SIZE_LIST, IDC_STAMP_DIALOGS_DATE_TIME_PREVIEW, IDC_STAMP_DIALOGS_DATE_TIME_PREVIEW_EDIT, IDC_STAMP_DIALOGS_DEFAULT});
}

// A list or the check box changed: the field written, the change checked, refused ones put back.
void DateTimeChange(HWND dlg, DateTimeState* s, int id) {
    OEMDEV* o = GetDocSettings(s->session);
    OemDateTimeFormat* f = DateTimeTargetRecord(s->session);
    if (!o || !f) return;
    // For the check box no row is looked up and item is null; its cases below read the box itself.
    // For the lists a missing selection means there is no value to store.
    const OptionItem* item = id == IDC_STAMP_DIALOGS_TIME_FORMAT ? nullptr : Selected(dlg, id);
    if (id != IDC_STAMP_DIALOGS_TIME_FORMAT && !item) return;
    // The whole record is copied because the targeted format record is one of two inside it, and
    // the font and size lie in a third place. The copy has to be made before the switch writes the
    // new value.
    const OEMDEV before = *o;
    switch (id) {
        case IDC_STAMP_DIALOGS_DATE_FORMAT_LIST: f->wDateFormat = static_cast<WORD>(item->nValue); break;
        case IDC_STAMP_DIALOGS_TIME_FORMAT_LIST: f->wTimeFormat = static_cast<WORD>(item->nValue); break;
        case IDC_STAMP_DIALOGS_DATE_TIME_FONT_LIST: o->DateTimePageNo.nDT_Font = static_cast<BYTE>(item->nValue); break;
        case IDC_STAMP_DIALOGS_DATE_TIME_FONT_SIZE_LIST: o->DateTimePageNo.nDT_FontSize = static_cast<BYTE>(item->nValue); break;
        case IDC_STAMP_DIALOGS_TIME_FORMAT: f->bTimeFormat = IsChecked(dlg, IDC_STAMP_DIALOGS_TIME_FORMAT) ? 1 : 0; break;
    }
    // The check runs on the record with the new value already in it. On refusal the one field the
    // user changed is put back and its control set to match; other fields are not taken from the
    // copy.
    if (Refused(Constraints(dlg, s->tip, static_cast<WORD>(id)))) {
        // f points at the live record, so the old values must be looked up in the same one of the
        // two inside the copy. The choice has to agree with DateTimeTargetRecord, or a refusal
        // would bring in the other record's format.
        const OemDateTimeFormat* was = DateTimeTarget(s->session) == 1 ? &before.CP_DateTime : &before.DPE_DateTime;
        switch (id) {
            case IDC_STAMP_DIALOGS_DATE_FORMAT_LIST: f->wDateFormat = was->wDateFormat; Select(dlg, id, f->wDateFormat); break;
            case IDC_STAMP_DIALOGS_TIME_FORMAT_LIST: f->wTimeFormat = was->wTimeFormat; Select(dlg, id, f->wTimeFormat); break;
            case IDC_STAMP_DIALOGS_DATE_TIME_FONT_LIST: o->DateTimePageNo.nDT_Font = before.DateTimePageNo.nDT_Font; Select(dlg, id, o->DateTimePageNo.nDT_Font); break;
            case IDC_STAMP_DIALOGS_DATE_TIME_FONT_SIZE_LIST:
                o->DateTimePageNo.nDT_FontSize = before.DateTimePageNo.nDT_FontSize;
                Select(dlg, id, o->DateTimePageNo.nDT_FontSize);
                break;
            case IDC_STAMP_DIALOGS_TIME_FORMAT: f->bTimeFormat = was->bTimeFormat; SetCheck(dlg, IDC_STAMP_DIALOGS_TIME_FORMAT, f->bTimeFormat != 0); break;
        }
    }
    // Runs after acceptance and refusal alike, because by then the lists and the record agree
    // again.
    DateTimeSample(dlg, s->session);
}

// Takes the values from the controls in order and gives up at the first list without a selection,
// with the focus there and the popup still open. What was stored up to that point stays in the
// record until the user finishes or cancels.
bool DateTimeOk(HWND dlg, const void* session) {
    OEMDEV* o = GetDocSettings(session);
    OemDateTimeFormat* f = DateTimeTargetRecord(session);
    if (!o || !f) return true;
    const ModelData* m = Model();
    const OptionItem* date = Selected(dlg, IDC_STAMP_DIALOGS_DATE_FORMAT_LIST);
    if (!date) return FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DATE_FORMAT_LIST), false;
    f->wDateFormat = static_cast<WORD>(date->nValue);
    const OptionItem* time = Selected(dlg, IDC_STAMP_DIALOGS_TIME_FORMAT_LIST);
    // The time list needs a selection even with its check box off: the format is stored in both
    // cases and bTimeFormat alone says whether it is printed.
    if (!time) return FocusDlgItem(dlg, IDC_STAMP_DIALOGS_TIME_FORMAT_LIST), false;
    f->wTimeFormat = static_cast<WORD>(time->nValue);
    f->bTimeFormat = IsChecked(dlg, IDC_STAMP_DIALOGS_TIME_FORMAT) ? 1 : 0;
    // Font and size are asked for under the same model settings that decide in WM_INITDIALOG
    // whether their lists are hidden. The two places must stay in step, or OK would wait for a
    // choice in a hidden list.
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

// Puts the defaults into the record and not just into the controls, so Cancel is still needed to
// go back. Without settings or defaults the record stays as it is and the controls are merely
// shown afresh.
void DateTimeDefault(HWND dlg, DateTimeState* s) {
    FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DEFAULT);
    OEMDEV* o = GetDocSettings(s->session);
    const OEMDEV* d = GetDefaultSettings(Model(), s->session);
    if (o && d) {
        // Font and size belong to DateTimePageNo and not to the format record. They are reset for
        // the stamp dialog's target and left alone for target 1.
        if (DateTimeTarget(s->session) == 1) {
            o->CP_DateTime = d->CP_DateTime;
        } else {
            o->DPE_DateTime = d->DPE_DateTime;
            o->DateTimePageNo.nDT_Font = d->DateTimePageNo.nDT_Font;
            o->DateTimePageNo.nDT_FontSize = d->DateTimePageNo.nDT_FontSize;
        }
    }
    // Show, check, sample: the constraint pass finds the defaults in place, and the sample, which
    // reads the selections, closes the sequence with the enabling and the permission.
    DateTimeShow(dlg, s->session);
    DoConstraintsCore(FALSE, dlg, s->tip, 0, -1, nullptr, 0);
    DateTimeSample(dlg, s->session);
}

}  // namespace

// The popup reports through the shared record and returns IDOK or IDCANCEL. The hook may take over
// a message before anything else happens, and the state is null until WM_INITDIALOG has created
// it.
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
            // The copy must be taken before the controls go live, because DateTimeChange writes
            // into the record at once.
            s->copy.Take(s->session);
            DateTimeShow(dlg, s->session);
            DateTimeSample(dlg, s->session);
            const ModelData* m = Model();
            // Without model data the font and size are hidden as well, which matches DateTimeOk:
            // it skips both in that case.
            if (!m || !m->DateTimeFont) Hide(dlg, {IDC_STAMP_DIALOGS_DATE_TIME_FONT, IDC_STAMP_DIALOGS_DATE_TIME_FONT_LIST});
            if (!m || !m->DateTimeFontSize) Hide(dlg, {IDC_STAMP_DIALOGS_DATE_TIME_FONT_SIZE, IDC_STAMP_DIALOGS_DATE_TIME_FONT_SIZE_LIST});
            return TRUE;
        }
        case WM_COMMAND:
            if (!s) return FALSE;
            // Id and notification are matched as one value. The lists answer to CBN_SELENDOK, so
            // merely moving through an open list changes nothing. The last case, 9, is the
            // standard IDHELP button.
            switch (wp) {
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DATE_FORMAT_LIST, CBN_SELENDOK):
                case MAKEWPARAM(IDC_STAMP_DIALOGS_TIME_FORMAT_LIST, CBN_SELENDOK):
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DATE_TIME_FONT_LIST, CBN_SELENDOK):
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DATE_TIME_FONT_SIZE_LIST, CBN_SELENDOK):
                case MAKEWPARAM(IDC_STAMP_DIALOGS_TIME_FORMAT, BN_CLICKED): DateTimeChange(dlg, s, LOWORD(wp)); return TRUE;
                case MAKEWPARAM(IDOK, BN_CLICKED):
                    if (DateTimeOk(dlg, s->session)) EndDialog(dlg, IDOK);
                    return TRUE;
                case MAKEWPARAM(IDCANCEL, BN_CLICKED):
                    // The record is put back while the state still exists; closing the window
                    // leads to WM_DESTROY, which releases the state and the copy in it.
                    s->copy.Restore(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DEFAULT, BN_CLICKED): DateTimeDefault(dlg, s); return TRUE;
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, 5900); return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            if (s && s->tip) DestroyWindow(s->tip);
            Release<DateTimeState>(dlg);
            return FALSE;
    }
    return FALSE;
}

// ==== Page-number format (2551) ============================================================

namespace {

// The limits of the first page number, shared between the opener and the 2551 popup because the
// popup's only start parameter is the session. They are read at opening for the spin and the range
// text and again on each check, so they must be set before the popup opens and stay put while it
// is up.
LONG g_pageNumberLow = 1, g_pageNumberHigh = 9999;
const HelpPair kPageFormatHelp[] = {{IDC_STAMP_DIALOGS_DPE_PN_PAGE_NUM_FORMAT, 4562}, {IDC_STAMP_DIALOGS_DPE_PN_PAGE_NUM_FORMAT_LIST, 4562}, {IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM, 4564}, {IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT, 4564}, {IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_SPIN, 4564},
                                    {IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_RANGE, 4564}, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM, 4566}, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, 4566}, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_SPIN, 4566}, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_RANGE, 4566},
                                    {IDC_STAMP_DIALOGS_DPE_PN_FONT, 4570}, {IDC_STAMP_DIALOGS_DPE_PN_FONT_LIST, 4570}, {IDC_STAMP_DIALOGS_DPE_PN_FONT_SIZE, 4571}, {IDC_STAMP_DIALOGS_DPE_PN_FONT_SIZE_LIST, 4571}, {IDC_STAMP_DIALOGS_DPE_PN_PREVIEW, 4568},
                                    {IDC_STAMP_DIALOGS_DPE_PN_PREVIEW_EDIT, 4568}, {IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_PREVIEW, 4569}, {IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_PREVIEW_EDIT, 4569}, {IDC_STAMP_DIALOGS_DEFAULT, 9510}, {0, 0}};

// Besides the copy for Cancel it keeps a private text table. Two of the texts are replaced at
// opening, and doing that in the table found by FindDispTable would change it for later users. The
// 16 places hold at most 15 texts and the end mark.
struct PageFormatState {
    const void* session = nullptr;
    OwnCopy copy;
    DispStringEntry table[16] = {};
    HWND tip = nullptr;
};

// Decides for showing, enabling and checking alike, so the three cannot drift apart. Missing model
// data counts as shown here, the opposite of the font and size lists, which are hidden in that
// case.
bool ChapterShown() {
    const ModelData* m = Model();
    return !m || m->DPE_PN_ChapterNum != 0;
}

// The sample is made from the stored settings and not from the controls, so a change has to be
// written to the record before this is called.
void PageFormatSample(HWND dlg, const void* session) {
    WCHAR text[260] = {};
    FormatNumberingText(GetDocSettings(session), text);
    SetText(dlg, IDC_STAMP_DIALOGS_DPE_PN_PREVIEW_EDIT, text);
}

// Refreshes the chapter page text and its enabling. 2551 is this dialog and 2555 the id under
// which PageFormatNumber checks the chapter number, so a restriction on the number also turns off
// and empties this text.
void ChapterPages(HWND dlg, const void* session) {
    const OEMDEV* o = GetDocSettings(session);
    const bool on = ChapterShown() && !IsControlRestricted(2551, 2555, ConstraintFeatureTable);
    EnableIfVisible(dlg, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_PREVIEW, on);
    EnableIfVisible(dlg, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_PREVIEW_EDIT, on);
    WCHAR text[513] = {};
    // The copy is of the field's full size in bytes, into a buffer that starts as zeros. The field
    // has to stay shorter than 513 characters for the text to be ended.
    if (on && o) std::memcpy(text, o->szChapterPage, sizeof o->szChapterPage);
    SetText(dlg, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_PREVIEW_EDIT, text);
}

// Selects values but fills no list, so WM_INITDIALOG must have filled them first. Default calls it
// again to show the new values without building the lists once more.
void PageFormatShow(HWND dlg, const void* session) {
    const OEMDEV* o = GetDocSettings(session);
    if (!o) return;
    Select(dlg, IDC_STAMP_DIALOGS_DPE_PN_PAGE_NUM_FORMAT_LIST, o->DateTimePageNo.bPN_PageNumFormat);
    Select(dlg, IDC_STAMP_DIALOGS_DPE_PN_FONT_LIST, o->DateTimePageNo.nPN_Font);
    Select(dlg, IDC_STAMP_DIALOGS_DPE_PN_FONT_SIZE_LIST, o->DateTimePageNo.nPN_FontSize);
    SetNumber(dlg, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT, o->DateTimePageNo.nPN_ChapterNum);
    SetNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, o->DateTimePageNo.nPN_StartNum);
}

// One handler for the three lists, each backed by a single byte. The new value is stored, checked,
// and taken back on refusal together with the selection shown.
void PageFormatList(HWND dlg, PageFormatState* s, int id) {
    OEMDEV* o = GetDocSettings(s->session);
    const OptionItem* item = Selected(dlg, id);
    if (!o || !item) return;
    // An id that is neither the format nor the font list is taken as the font size, so the caller
    // may pass these three ids and no others.
    BYTE* field = id == IDC_STAMP_DIALOGS_DPE_PN_PAGE_NUM_FORMAT_LIST ? &o->DateTimePageNo.bPN_PageNumFormat
                  : id == IDC_STAMP_DIALOGS_DPE_PN_FONT_LIST ? &o->DateTimePageNo.nPN_Font
                               : &o->DateTimePageNo.nPN_FontSize;
    const BYTE old = *field;
    *field = static_cast<BYTE>(item->nValue);
    if (Refused(Constraints(dlg, s->tip, static_cast<WORD>(id)))) {
        *field = old;
        Select(dlg, id, old);
    }
    // Of the three lists the page-number format alone renews the sample. The chapter text is
    // refreshed for each of them, since its enabling hangs on the constraint state, which any
    // accepted choice may have changed.
    if (id == IDC_STAMP_DIALOGS_DPE_PN_PAGE_NUM_FORMAT_LIST) PageFormatSample(dlg, s->session);
    ChapterPages(dlg, s->session);
}

// Runs on each keystroke in the two number boxes. A half-typed or bad number raises no message:
// the record keeps the last good value, and PageFormatOk does the complaining if the box is still
// wrong at the end.
void PageFormatNumber(HWND dlg, PageFormatState* s, int id) {
    OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    LONG value = 0;
    if (id == IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT) {
        // Typing 101, or emptying the box, ends here: the stored chapter number and both samples
        // remain those of the last number from 1 to 100.
        if (!ReadNumber(dlg, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT, &value) || value < 1 || value > 100) return;
        const LONG old = o->DateTimePageNo.nPN_ChapterNum;
        o->DateTimePageNo.nPN_ChapterNum = value;
        if (Refused(Constraints(dlg, s->tip, 2555))) {
            o->DateTimePageNo.nPN_ChapterNum = old;
            SetNumber(dlg, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT, old);
        }
    } else {
        const bool valid = ReadDigits(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, &value) && value >= g_pageNumberLow && value <= g_pageNumberHigh;
        const LONG old = o->DateTimePageNo.nPN_StartNum;
        if (valid) o->DateTimePageNo.nPN_StartNum = value;
        // The flag lets one edit through without the constraint check: a valid number has already
        // been stored above, and the flag is cleared so that the next edit is checked as usual.
        // The clearing also happens when the number was not valid.
        if (WorkFlags(s->session) & kForcedEditFlag) {
            ClearWorkFlag(s->session, kForcedEditFlag);
        } else if (valid && Refused(Constraints(dlg, s->tip, 2241, 1378))) {
            o->DateTimePageNo.nPN_StartNum = old;
            SetNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, old);
        }
    }
    PageFormatSample(dlg, s->session);
    ChapterPages(dlg, s->session);
}

// The final check of the popup. Each value is stored as soon as it has passed, so a failure
// further down leaves the earlier ones in the record; the popup stays open with the focus on the
// control at fault.
bool PageFormatOk(HWND dlg, const void* session) {
    OEMDEV* o = GetDocSettings(session);
    if (!o) return true;
    const ModelData* m = Model();
    const OptionItem* format = Selected(dlg, IDC_STAMP_DIALOGS_DPE_PN_PAGE_NUM_FORMAT_LIST);
    if (!format) return FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DPE_PN_PAGE_NUM_FORMAT_LIST), false;
    o->DateTimePageNo.bPN_PageNumFormat = static_cast<BYTE>(format->nValue);
    LONG value = 0;
    // Where the chapter number is hidden, its box is neither read nor checked and the record keeps
    // its number. Otherwise a bad value could stop OK at a box the user cannot reach.
    if (ChapterShown()) {
        if (!ReadNumber(dlg, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT, &value) || value < 1 || value > 100) {
            MsgBoxById(dlg, 1, 2, 447, MB_OK | MB_ICONWARNING, 1, 100);
            return FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT), false;
        }
        o->DateTimePageNo.nPN_ChapterNum = value;
    }
    // Uses the limits set by the opener, the same pair that the spin and the range text were
    // given, so the message names the range the user has seen.
    if (!ReadNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, &value) || value < g_pageNumberLow || value > g_pageNumberHigh) {
        MsgBoxById(dlg, 1, 2, 98, MB_OK | MB_ICONWARNING, g_pageNumberLow, g_pageNumberHigh);
        return FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT), false;
    }
    o->DateTimePageNo.nPN_StartNum = value;
    if (m && m->DPE_PN_Font) {
        const OptionItem* font = Selected(dlg, IDC_STAMP_DIALOGS_DPE_PN_FONT_LIST);
        if (!font) return FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DPE_PN_FONT_LIST), false;
        o->DateTimePageNo.nPN_Font = static_cast<BYTE>(font->nValue);
    }
    if (m && m->DPE_PN_FontSize) {
        const OptionItem* size = Selected(dlg, IDC_STAMP_DIALOGS_DPE_PN_FONT_SIZE_LIST);
        if (!size) return FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DPE_PN_FONT_SIZE_LIST), false;
        o->DateTimePageNo.nPN_FontSize = static_cast<BYTE>(size->nValue);
    }
    return true;
}

// Row filter for ListRows: it turns down the value 4 and accepts the rest. The dialog passes it
// for model dialog type 3 and passes no filter for the others.
bool WithoutSplitFormat(LONG value) { return value != 4; }

}  // namespace

// To be called before the 2551 popup is opened, as its spin and range text are set up once. A high
// limit below the low one is raised to it: 5 and 3 give the range 5 to 5, so the range is never
// empty.
void SetPageNumberLimits(LONG low, LONG high) {
    g_pageNumberLow = low;
    g_pageNumberHigh = high >= low ? high : low;
}

// The page-number format popup, opened by the stamp dialog for models whose page number has a
// format of its own. It writes into the sheet's record as the user works; the opener refreshes its
// sample when IDOK comes back.
INT_PTR CALLBACK DateTimePageEditDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(2551, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    auto* s = StateOf<PageFormatState>(dlg);
    switch (message) {
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (item && (item->CtlID == IDC_STAMP_DIALOGS_BUTTON_2558 || item->CtlID == IDC_STAMP_DIALOGS_BUTTON_2563))
                ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
            return TRUE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kPageFormatHelp) ? TRUE : FALSE;
        case WM_INITDIALOG: {
            s = Adopt<PageFormatState>(dlg, lp);
            const ModelData* m = Model();
            // The common texts go in first and the dialog's own table after them, so that an own
            // text wins where both name the same control.
            ReplaceDlgDispStringCmnItem(dlg, FindDispTable("Property_0"));
            // The first-number texts are those of the stamp dialog that opened this one.
            if (const DispStringEntry* own = FindDispTable("Dlg_PageNumStartNum")) {
                // Counts up to the entry without an id and copies one more, so the end mark comes
                // along: 6 texts mean 7 entries. The count stops at 15, which together with the
                // mark fills the 16 places, so the source table must not hold more than 15 texts.
                size_t n = 0;
                while (n < 15 && own[n].nIds[0] != 0) ++n;
                std::memcpy(s->table, own, (n + 1) * sizeof(DispStringEntry));
                // The variant is chosen as in StampInit: 1 for type 1, 2 for type 3 and 3 for the
                // rest. Both places must change together, or the popup would show the wording of
                // another layout.
                const DispStringEntry* stamp = FindDispTable("Dlg_DateTimePageEdit", m && m->DateTimePage_DlgType == 1 ? 1 : m && m->DateTimePage_DlgType == 3 ? 2 : 3);
                for (const char* key : {"DPE_PageNumStartNum", "DPE_PageNumStartNumRange"}) {
                    // A text missing from the stamp table leaves this dialog's own wording in
                    // place, because the loop does not run on a null text.
                    const WCHAR* text = stamp ? DispTableText(stamp, key) : nullptr;
                    for (size_t i = 0; text && i < n; ++i)
                        if (std::strcmp(s->table[i].szKey, key) == 0) lstrcpynW(s->table[i].szText, text, DISP_STRING_CHARS);
                }
                ReplaceDlgDispString(dlg, s->table);
            }
            CreateStopIconToolTips(dlg);
            s->tip = CreateToolTipWnd(dlg);
            StoreStopIconRect(dlg, StopIconSlots());
            // The constraint pass comes before the copy is taken, so Cancel goes back to the
            // settings as they stand after that pass.
            DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
            ShowHintText(dlg, s->session, 2551, FALSE);
            s->copy.Take(s->session);
            SetupSpin(dlg, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT, 2556, 1, 100);
            SetupSpin(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, 1378, g_pageNumberLow, g_pageNumberHigh);
            // Three digits are enough for the top chapter number 100. The first number gets five,
            // since its upper limit comes from the opener; the digit limits only bound the typing,
            // and the ranges are checked separately.
            if (HWND e = GetDlgItem(dlg, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT)) SendMessageW(e, EM_SETLIMITTEXT, 3, 0);
            if (HWND e = GetDlgItem(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT)) SendMessageW(e, EM_SETLIMITTEXT, 5, 0);
            FillRangeText(dlg, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_RANGE, 1, 100);
            FillRangeText(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_RANGE, g_pageNumberLow, g_pageNumberHigh);
            const bool three = m && m->DateTimePage_DlgType == 3;
            Fill(dlg, IDC_STAMP_DIALOGS_DPE_PN_PAGE_NUM_FORMAT_LIST, ListRows("DPE_PN_PageNumFormat", three ? WithoutSplitFormat : nullptr));
            Fill(dlg, IDC_STAMP_DIALOGS_DPE_PN_FONT_LIST, ListRows("DPE_PN_Font"));
            Fill(dlg, IDC_STAMP_DIALOGS_DPE_PN_FONT_SIZE_LIST, ListRows("DPE_PN_FontSize"));
            // The lists must be filled before their values are selected. The samples follow, and
            // the permission and the hiding come after ChapterPages, which enables controls and
            // would otherwise work against them.
            PageFormatShow(dlg, s->session);
            PageFormatSample(dlg, s->session);
            ChapterPages(dlg, s->session);
            if (!HasChangePermission(s->session))
                Disable(dlg, {IDC_STAMP_DIALOGS_DPE_PN_PAGE_NUM_FORMAT, IDC_STAMP_DIALOGS_DPE_PN_PAGE_NUM_FORMAT_LIST, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_SPIN, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_RANGE, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_SPIN, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_RANGE, IDC_STAMP_DIALOGS_DPE_PN_FONT, IDC_STAMP_DIALOGS_DPE_PN_FONT_LIST, IDC_STAMP_DIALOGS_DPE_PN_FONT_SIZE, IDC_STAMP_DIALOGS_DPE_PN_FONT_SIZE_LIST, IDC_STAMP_DIALOGS_DPE_PN_PREVIEW,
                              IDC_STAMP_DIALOGS_DPE_PN_PREVIEW_EDIT, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_PREVIEW, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_PREVIEW_EDIT, IDC_STAMP_DIALOGS_DEFAULT});
            // The two owner-drawn icon buttons belong to the chapter fields and are hidden with
            // them, so that no icon is left standing beside an empty place.
            if (!ChapterShown()) Hide(dlg, {IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_SPIN, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_RANGE, IDC_STAMP_DIALOGS_BUTTON_2558, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_PREVIEW, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_PREVIEW_EDIT, IDC_STAMP_DIALOGS_BUTTON_2563});
            if (!m || !m->DPE_PN_Font) Hide(dlg, {IDC_STAMP_DIALOGS_DPE_PN_FONT, IDC_STAMP_DIALOGS_DPE_PN_FONT_LIST});
            if (!m || !m->DPE_PN_FontSize) Hide(dlg, {IDC_STAMP_DIALOGS_DPE_PN_FONT_SIZE, IDC_STAMP_DIALOGS_DPE_PN_FONT_SIZE_LIST});
            return TRUE;
        }
        case WM_COMMAND:
            if (!s) return FALSE;
            switch (wp) {
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_PN_PAGE_NUM_FORMAT_LIST, CBN_SELENDOK):
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_PN_FONT_LIST, CBN_SELENDOK):
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_PN_FONT_SIZE_LIST, CBN_SELENDOK): PageFormatList(dlg, s, LOWORD(wp)); return TRUE;
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT, EN_CHANGE):
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, EN_CHANGE): PageFormatNumber(dlg, s, LOWORD(wp)); return TRUE;
                case MAKEWPARAM(IDOK, BN_CLICKED):
                    if (PageFormatOk(dlg, s->session)) EndDialog(dlg, IDOK);
                    return TRUE;
                case MAKEWPARAM(IDCANCEL, BN_CLICKED):
                    s->copy.Restore(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DEFAULT, BN_CLICKED): {
                    FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DEFAULT);
                    OEMDEV* o = GetDocSettings(s->session);
                    const OEMDEV* d = GetDefaultSettings(Model(), s->session);
                    // Takes back the five fields this popup edits and nothing else of
                    // DateTimePageNo; the first page, position and colour belong to the stamp
                    // dialog. The record is written before the refresh because both samples are
                    // made from it.
                    if (o && d) {
                        o->DateTimePageNo.bPN_PageNumFormat = d->DateTimePageNo.bPN_PageNumFormat;
                        o->DateTimePageNo.nPN_ChapterNum = d->DateTimePageNo.nPN_ChapterNum;
                        o->DateTimePageNo.nPN_StartNum = d->DateTimePageNo.nPN_StartNum;
                        o->DateTimePageNo.nPN_Font = d->DateTimePageNo.nPN_Font;
                        o->DateTimePageNo.nPN_FontSize = d->DateTimePageNo.nPN_FontSize;
                    }
                    PageFormatShow(dlg, s->session);
                    PageFormatSample(dlg, s->session);
                    ChapterPages(dlg, s->session);
                    return TRUE;
                }
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, 4560); return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            if (s && s->tip) DestroyWindow(s->tip);
            Release<PageFormatState>(dlg);
            return FALSE;
    }
    return FALSE;
}

// ==== Numbering (193, 224) =================================================================

namespace {

// Help for layout 193. The first-number controls lead to topic 5430 here but to 5540 in layout
// 224, which is why the two layouts need separate tables although they share control ids.
const HelpPair kNumbering193Help[] = {{IDC_STAMP_DIALOGS_HF_TYPE, 5440}, {IDC_STAMP_DIALOGS_HF_TYPE_LIST, 5440}, {IDC_STAMP_DIALOGS_HF_PAGETO_PRINT, 5420}, {IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST, 5420}, {IDC_STAMP_DIALOGS_HF_COLOR, 5450},
                                      {IDC_STAMP_DIALOGS_HF_COLOR_LIST, 5450}, {IDC_STAMP_DIALOGS_NME_DENSITY, 5450}, {IDC_STAMP_DIALOGS_NME_DENSITY_LIST, 5450}, {IDC_STAMP_DIALOGS_HF_START_NUMBER, 5430}, {IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, 5430},
                                      {IDC_STAMP_DIALOGS_HF_START_NUMBER_SPIN, 5430}, {IDC_STAMP_DIALOGS_HF_PAGE_START_NUM_RANGE, 5430}, {IDC_STAMP_DIALOGS_DEFAULT, 9510}, {0, 0}};
const HelpPair kNumbering224Help[] = {{IDC_STAMP_DIALOGS_NME2_STYLE, 5443}, {IDC_STAMP_DIALOGS_NME2_STYLE_LIST, 5443}, {IDC_STAMP_DIALOGS_HF_START_NUMBER, 5540}, {IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, 5540}, {IDC_STAMP_DIALOGS_HF_START_NUMBER_SPIN, 5540},
                                      {IDC_STAMP_DIALOGS_HF_PAGE_START_NUM_RANGE, 5540}, {IDC_STAMP_DIALOGS_NME2_FONT_SIZE, 5444}, {IDC_STAMP_DIALOGS_NME2_FONT_SIZE_LIST, 5444}, {IDC_STAMP_DIALOGS_DEFAULT, 9510}, {0, 0}};

// One dialog procedure serves two layouts, and second tells them apart for the whole life of the
// window. It decides which first-number field is used: nNumberingStartNum for layout 193,
// DateTimePageNo.nNM_StartNum for 224. low and high are worked out once at opening and then used
// by the spin, the range text, OK and its message.
struct NumberingState {
    const void* session = nullptr;
    OwnCopy copy;
    bool second = false;  // layout 224
    LONG low = 1, high = 9999;
    HWND tip = nullptr;
};

WORD NumberingId(const NumberingState* s) { return s->second ? 224 : 193; }

// Looks for a range in three places: the setting range for layout 224, then the model's numbers,
// then 1 to 9999. It needs s->second to be set already.
void NumberingLimits(NumberingState* s) {
    const ModelData* m = Model();
    LONG low = 0, high = 0;
    // The body is empty on purpose of the chain: GetSettingRange has filled low and high, and
    // taking this branch keeps the others from overwriting them. A range the wrong way round is
    // not accepted and falls through to the model's numbers.
    if (s->second && GetSettingRange("NME2_StartNumber", &low, &high) && low <= high) {
    } else if (m && m->NME_StartNumber_Max >= m->NME_StartNumber_Min && m->NME_StartNumber_Max) {
        low = m->NME_StartNumber_Min;
        high = m->NME_StartNumber_Max;
    } else {
        low = 1, high = 9999;
    }
    // The first number is a signed 16-bit field.
    s->low = low < 1 ? 1 : low > 32767 ? 32767 : low;
    s->high = high < s->low ? s->low : high > 32767 ? 32767 : high;
}

// Covers the controls of both layouts in one list. It is called again after a list choice, a typed
// digit and Default, so that nothing done on those paths leaves a control usable on a sheet
// without change permission.
void NumberingPermission(HWND dlg, const void* session) {
    if (!HasChangePermission(session))
        Disable(dlg, {IDC_STAMP_DIALOGS_HF_TYPE, IDC_STAMP_DIALOGS_HF_TYPE_LIST, IDC_STAMP_DIALOGS_HF_PAGETO_PRINT, IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST, IDC_STAMP_DIALOGS_HF_COLOR, IDC_STAMP_DIALOGS_HF_COLOR_LIST, IDC_STAMP_DIALOGS_NME_DENSITY, IDC_STAMP_DIALOGS_NME_DENSITY_LIST, IDC_STAMP_DIALOGS_HF_START_NUMBER, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, IDC_STAMP_DIALOGS_HF_START_NUMBER_SPIN, IDC_STAMP_DIALOGS_HF_PAGE_START_NUM_RANGE, IDC_STAMP_DIALOGS_HF_NUMBERING, IDC_STAMP_DIALOGS_NME2_STYLE, IDC_STAMP_DIALOGS_NME2_STYLE_LIST, IDC_STAMP_DIALOGS_NME2_FONT_SIZE,
                      IDC_STAMP_DIALOGS_NME2_FONT_SIZE_LIST, IDC_STAMP_DIALOGS_DEFAULT});
}

// Shows the fields of both layouts; the first number is the one value that has to be chosen
// between two sources, since both layouts use the same box for it.
void NumberingShow(HWND dlg, const NumberingState* s) {
    const OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    Select(dlg, IDC_STAMP_DIALOGS_HF_TYPE_LIST, o->nNumberingType);
    Select(dlg, IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST, o->nNumberingMode);
    Select(dlg, IDC_STAMP_DIALOGS_NME_DENSITY_LIST, o->nNumberingDensity);
    Select(dlg, IDC_STAMP_DIALOGS_NME2_STYLE_LIST, o->DateTimePageNo.nNM_Style);
    Select(dlg, IDC_STAMP_DIALOGS_NME2_FONT_SIZE_LIST, o->DateTimePageNo.nNM_FontSize);
    const LONG first = s->second ? o->DateTimePageNo.nNM_StartNum : o->nNumberingStartNum;
    // The spin keeps a position of its own and would otherwise step on from the old number. The
    // box is written after it and so ends with the text SetNumber gives it.
    if (HWND spin = GetDlgItem(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_SPIN)) SendMessageW(spin, UDM_SETPOS32, 0, first);
    SetNumber(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, first);
}

// Maps a list to the byte it edits, inside the record passed in. Other ids give null, and the
// callers write through the result without a test, so a list added to NumberingOk or to the
// WM_COMMAND condition needs its case here first.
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

// Stores the values in three steps: the lists of layout 193, the first number, then the lists of
// layout 224. Each step stops at the first control without a valid value and keeps the dialog
// open; bytes stored before that stay stored.
bool NumberingOk(HWND dlg, NumberingState* s) {
    OEMDEV* o = GetDocSettings(s->session);
    if (!o) return true;
    if (!s->second)
        for (int id : {IDC_STAMP_DIALOGS_HF_TYPE_LIST, IDC_STAMP_DIALOGS_NME_DENSITY_LIST, IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST}) {
            const OptionItem* item = Selected(dlg, id);
            if (!item) return FocusDlgItem(dlg, id), false;
            *NumberingField(o, id) = static_cast<BYTE>(item->nValue);
        }
    LONG value = 0;
    if (!ReadNumber(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, &value) || value < s->low || value > s->high) {
        MsgBoxById(dlg, 1, 2, 98, MB_OK | MB_ICONWARNING, s->low, s->high);
        return FocusDlgItem(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT), false;
    }
    // The narrowing loses nothing, as NumberingLimits holds the range within 1 to 32767 and the
    // test above has applied it.
    if (s->second) o->DateTimePageNo.nNM_StartNum = static_cast<SHORT>(value);
    else o->nNumberingStartNum = static_cast<SHORT>(value);
    if (s->second)
        for (int id : {IDC_STAMP_DIALOGS_NME2_STYLE_LIST, IDC_STAMP_DIALOGS_NME2_FONT_SIZE_LIST}) {
            const OptionItem* item = Selected(dlg, id);
            if (!item) return FocusDlgItem(dlg, id), false;
            *NumberingField(o, id) = static_cast<BYTE>(item->nValue);
        }
    return true;
}

// Resets the bytes of both layouts but just the first number of the layout that is open; the other
// layout's number is left as the user had it.
void NumberingDefault(HWND dlg, NumberingState* s) {
    FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DEFAULT);
    OEMDEV* o = GetDocSettings(s->session);
    const OEMDEV* d = GetDefaultSettings(Model(), s->session);
    bool changed = false;
    if (o && d) {
        // TakeDefault stands to the left of the || so that it runs for each member. The other way
        // round, the first member that changed would end the copying, and the rest would keep
        // their old values.
        for (Member m : {OEM_MEMBER(o, nNumberingType), OEM_MEMBER(o, nNumberingDensity), OEM_MEMBER(o, nNumberingMode),
                         OEM_MEMBER(o, DateTimePageNo.nNM_Style), OEM_MEMBER(o, DateTimePageNo.nNM_FontSize)})
            changed = TakeDefault(m, o, d) || changed;
        changed = (s->second ? TakeDefault(OEM_MEMBER(o, DateTimePageNo.nNM_StartNum), o, d)
                             : TakeDefault(OEM_MEMBER(o, nNumberingStartNum), o, d)) ||
                  changed;
    }
    NumberingShow(dlg, s);
    // The constraint pass and the hints are needed only when a default really differed from the
    // setting. The permission follows in either case.
    if (changed) {
        DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
        ShowHintText(dlg, s->session, NumberingId(s), FALSE);
    }
    NumberingPermission(dlg, s->session);
}

}  // namespace

INT_PTR CALLBACK NumberingDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    auto* s = StateOf<NumberingState>(dlg);
    const ModelData* m = Model();
    // Once the state exists its stored layout counts; before that the model's dialog type has to
    // do. This gives the hook the right one of the two numbers even for the messages that come
    // before WM_INITDIALOG.
    const bool second = s ? s->second : m && m->DateTimePage_DlgType == 3;
    INT_PTR hooked = 0;
    if (OfferPopupToHook(second ? 224 : 193, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    switch (message) {
        case WM_MEASUREITEM: {
            // Windows asks for the height of owner-drawn combo boxes while the dialog is still
            // being created, before WM_INITDIALOG, so this case must not rely on the state.
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (mi && (mi->CtlID == IDC_STAMP_DIALOGS_HF_COLOR_LIST || mi->CtlID == IDC_STAMP_DIALOGS_HF_TYPE_LIST || mi->CtlID == IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST || mi->CtlID == IDC_STAMP_DIALOGS_NME_DENSITY_LIST)) {
                mi->itemHeight = 16;
                return TRUE;
            }
            return FALSE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return FALSE;
            // The icon buttons are recognised by a range of ids, which holds only while these ids
            // stay consecutive with no list among them. Other items are drawn as list rows.
            if (item->CtlID >= IDC_STAMP_DIALOGS_BUTTON_2539 && item->CtlID <= IDC_STAMP_DIALOGS_BUTTON_2543)
                ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
            else DrawOption(item);
            return TRUE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU:
            return AnswerHelpMessage(message, wp, lp, second ? kNumbering224Help : kNumbering193Help) ? TRUE : FALSE;
        case WM_INITDIALOG: {
            s = Adopt<NumberingState>(dlg, lp);
            // Has to be stored before NumberingLimits and NumberingId are called, since both
            // choose by it.
            s->second = second;
            const DispStringEntry* table = FindDispTable(second ? "Dlg_NumberingEdit2" : "Dlg_NumberingEdit");
            ApplyTexts(dlg, table);
            CreateStopIconToolTips(dlg);
            s->tip = CreateToolTipWnd(dlg);
            StoreStopIconRect(dlg, StopIconSlots());
            s->copy.Take(s->session);
            NumberingLimits(s);
            SetupSpin(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, 1715, s->low, s->high);
            FillRangeText(dlg, IDC_STAMP_DIALOGS_HF_PAGE_START_NUM_RANGE, s->low, s->high);
            // The lists of both layouts are filled here whichever one is open, and NumberingShow
            // selects in all of them the same way.
            Fill(dlg, IDC_STAMP_DIALOGS_HF_TYPE_LIST, ListRows("NME_Type"));
            Fill(dlg, IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST, ListRows("NME_PagetoPrint"));
            Fill(dlg, IDC_STAMP_DIALOGS_NME_DENSITY_LIST, ListRows("NME_Density"));
            Fill(dlg, IDC_STAMP_DIALOGS_NME2_STYLE_LIST, ListRows("NME2_Style"));
            Fill(dlg, IDC_STAMP_DIALOGS_NME2_FONT_SIZE_LIST, ListRows("NME2_FontSize"));
            DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
            ShowHintText(dlg, s->session, NumberingId(s), FALSE);
            NumberingShow(dlg, s);
            NumberingPermission(dlg, s->session);
            if (!m || !m->NumberDlg_Type) Hide(dlg, {IDC_STAMP_DIALOGS_HF_TYPE, IDC_STAMP_DIALOGS_HF_TYPE_LIST, IDC_STAMP_DIALOGS_BUTTON_2539});
            // The colour row is hidden for every model in this dialog. The density row is the one
            // shown here, and it depends on the model's NumberDlg_Color.
            Hide(dlg, {IDC_STAMP_DIALOGS_HF_COLOR, IDC_STAMP_DIALOGS_HF_COLOR_LIST, IDC_STAMP_DIALOGS_BUTTON_2542});
            if (!m || !m->NumberDlg_Color) Hide(dlg, {IDC_STAMP_DIALOGS_NME_DENSITY, IDC_STAMP_DIALOGS_NME_DENSITY_LIST, IDC_STAMP_DIALOGS_BUTTON_2543});
            return TRUE;
        }
        case WM_COMMAND: {
            if (!s) return FALSE;
            const int id = LOWORD(wp);
            // The five ids must be those NumberingField knows. The value is stored before the
            // check because the check works on the settings; a refusal puts back both the byte and
            // the selection.
            if (HIWORD(wp) == CBN_SELENDOK && (id == IDC_STAMP_DIALOGS_HF_TYPE_LIST || id == IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST || id == IDC_STAMP_DIALOGS_NME_DENSITY_LIST || id == IDC_STAMP_DIALOGS_NME2_STYLE_LIST || id == IDC_STAMP_DIALOGS_NME2_FONT_SIZE_LIST)) {
                OEMDEV* o = GetDocSettings(s->session);
                const OptionItem* item = Selected(dlg, id);
                if (o && item) {
                    BYTE* field = NumberingField(o, id);
                    const BYTE old = *field;
                    *field = static_cast<BYTE>(item->nValue);
                    if (Refused(Constraints(dlg, nullptr, static_cast<WORD>(id)))) {
                        *field = old;
                        Select(dlg, id, old);
                    }
                }
                NumberingPermission(dlg, s->session);
                return TRUE;
            }
            switch (wp) {
                // The number read here is dropped. The record receives it in NumberingOk, after
                // the range check, so a half-typed number never gets into the settings.
                case MAKEWPARAM(IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, EN_CHANGE): {
                    LONG ignored = 0;
                    ReadDigits(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, &ignored);
                    NumberingPermission(dlg, s->session);
                    return TRUE;
                }
                // The constraint check waits until the user leaves the box. A result of 100 takes
                // the focus back to it; any other result renews the hint text.
                case MAKEWPARAM(IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, EN_KILLFOCUS):
                    if (Constraints(dlg, nullptr, 1714) == 100) FocusDlgItem(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT);
                    else ShowHintText(dlg, s->session, NumberingId(s), FALSE);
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
            if (s && s->tip) DestroyWindow(s->tip);
            Release<NumberingState>(dlg);
            return FALSE;
    }
    return FALSE;
}

// ==== Header/footer numbering (143) ========================================================

namespace {

// Minus one in place of a topic marks controls without help of their own, here the picture parts
// of the dialog. The zero pair ends the table.
const HelpPair kHeaderFooterHelp[] = {{IDC_STAMP_DIALOGS_GROUP_1702, 5520}, {IDC_STAMP_DIALOGS_HF_NUMBERING, 5520}, {IDC_STAMP_DIALOGS_HF_PAGETO_PRINT, 5530}, {IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST, 5530}, {IDC_STAMP_DIALOGS_HF_START_NUMBER, 5540},
                                      {IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, 5540}, {IDC_STAMP_DIALOGS_HF_START_NUMBER_SPIN, 5540}, {IDC_STAMP_DIALOGS_HF_PAGE_START_NUM_RANGE, 5540}, {IDC_STAMP_DIALOGS_HF_TYPE, 5440}, {IDC_STAMP_DIALOGS_HF_TYPE_LIST, 5440},
                                      {IDC_STAMP_DIALOGS_HF_COLOR, 5450}, {IDC_STAMP_DIALOGS_HF_COLOR_LIST, 5450}, {IDC_STAMP_DIALOGS_BUTTON_1015, DWORD(-1)}, {IDC_STAMP_DIALOGS_HF_COLOR_EDIT, DWORD(-1)},
                                      {IDC_STAMP_DIALOGS_PICTURE_1069, DWORD(-1)}, {0, 0}};

// Holds the session alone: this dialog uses the session's copy for Cancel, through TakeSessionCopy
// and RestoreSessionCopy, has fixed limits and passes no tip window to the constraint checks.
struct HeaderFooterState {
    const void* session = nullptr;
};

// The numbering switch in the record, not the check box, turns the other controls on and off, so
// the record must be up to date first. The permission comes last and can only take controls away.
// Missing settings count as numbering off.
void HeaderFooterEnable(HWND dlg, const void* session) {
    const OEMDEV* o = GetDocSettings(session);
    const BOOL on = o && o->bNumbering;
    for (int id : {IDC_STAMP_DIALOGS_HF_TYPE, IDC_STAMP_DIALOGS_HF_TYPE_LIST, IDC_STAMP_DIALOGS_HF_PAGETO_PRINT, IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST, IDC_STAMP_DIALOGS_HF_START_NUMBER, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, IDC_STAMP_DIALOGS_HF_START_NUMBER_SPIN, IDC_STAMP_DIALOGS_HF_PAGE_START_NUM_RANGE, IDC_STAMP_DIALOGS_HF_COLOR, IDC_STAMP_DIALOGS_HF_COLOR_LIST}) EnableIfVisible(dlg, id, on);
    if (!HasChangePermission(session))
        Disable(dlg, {IDC_STAMP_DIALOGS_GROUP_1702, IDC_STAMP_DIALOGS_HF_NUMBERING, IDC_STAMP_DIALOGS_HF_PAGETO_PRINT, IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST, IDC_STAMP_DIALOGS_HF_START_NUMBER, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, IDC_STAMP_DIALOGS_HF_START_NUMBER_SPIN, IDC_STAMP_DIALOGS_HF_PAGE_START_NUM_RANGE, IDC_STAMP_DIALOGS_HF_TYPE, IDC_STAMP_DIALOGS_HF_TYPE_LIST, IDC_STAMP_DIALOGS_HF_COLOR, IDC_STAMP_DIALOGS_HF_COLOR_LIST, IDC_STAMP_DIALOGS_DEFAULT});
}

void HeaderFooterShow(HWND dlg, const void* session) {
    const OEMDEV* o = GetDocSettings(session);
    if (!o) return;
    Select(dlg, IDC_STAMP_DIALOGS_HF_TYPE_LIST, o->nNumberingType);
    Select(dlg, IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST, o->nNumberingMode);
    Select(dlg, IDC_STAMP_DIALOGS_HF_COLOR_LIST, o->nNumberingColor);
    SetCheck(dlg, IDC_STAMP_DIALOGS_HF_NUMBERING, o->bNumbering != 0);
    if (HWND spin = GetDlgItem(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_SPIN)) SendMessageW(spin, UDM_SETPOS32, 0, o->nNumberingStartNum);
    SetNumber(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, o->nNumberingStartNum);
}

// Stores the three lists, the switch and the first number. Unlike the other number dialogs it
// shows no message for a bad number: the focus goes to the box and the dialog stays open. The
// limit of 9999 keeps the value within SHORT.
bool HeaderFooterOk(HWND dlg, const void* session) {
    OEMDEV* o = GetDocSettings(session);
    if (!o) return true;
    // Pairs each list with the byte it fills. The order is also the order in which a missing
    // selection is found, and so decides which list gets the focus when several are empty.
    const std::pair<int, BYTE*> lists[] = {{IDC_STAMP_DIALOGS_HF_TYPE_LIST, &o->nNumberingType}, {IDC_STAMP_DIALOGS_HF_COLOR_LIST, &o->nNumberingColor}, {IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST, &o->nNumberingMode}};
    for (const auto& [id, field] : lists) {
        const OptionItem* item = Selected(dlg, id);
        if (!item) return FocusDlgItem(dlg, id), false;
        *field = static_cast<BYTE>(item->nValue);
    }
    o->bNumbering = IsChecked(dlg, IDC_STAMP_DIALOGS_HF_NUMBERING) ? 1 : 0;
    LONG value = 0;
    if (!ReadNumber(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, &value) || value < 1 || value > 9999) return FocusDlgItem(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT), false;
    o->nNumberingStartNum = static_cast<SHORT>(value);
    return true;
}

}  // namespace

// Lists and the first number are written as they are changed, the switch after passing a
// constraint check; OK then reads all the controls once more. The start number range of 1 to 9999
// is repeated in the spin, the range text, the typing case and HeaderFooterOk, and has to be
// changed in all four.
INT_PTR CALLBACK HeaderFooterDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(143, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    auto* s = StateOf<HeaderFooterState>(dlg);
    switch (message) {
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (mi && (mi->CtlID == IDC_STAMP_DIALOGS_HF_COLOR_LIST || mi->CtlID == IDC_STAMP_DIALOGS_HF_TYPE_LIST || mi->CtlID == IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST)) {
                mi->itemHeight = 16;
                return TRUE;
            }
            return FALSE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return FALSE;
            // Button 1015 is drawn as a bitmap; the other owner-drawn controls are lists and get
            // the row drawing.
            if (item->CtlID == IDC_STAMP_DIALOGS_BUTTON_1015) DrawBitmapItem(dlg, item);
            else DrawOption(item);
            return TRUE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHeaderFooterHelp) ? TRUE : FALSE;
        case WM_INITDIALOG: {
            s = Adopt<HeaderFooterState>(dlg, lp);
            ApplyTexts(dlg, FindDispTable("Dlg_HeaderFooter", 2));
            // Taken before the controls are set up and before the constraint pass, so Cancel goes
            // back to the settings as they were when the dialog was opened.
            TakeSessionCopy(s->session);
            SetupSpin(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, 1715, 1, 9999);
            if (HWND e = GetDlgItem(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT)) SendMessageW(e, EM_SETLIMITTEXT, 4, 0);
            FillRangeText(dlg, IDC_STAMP_DIALOGS_HF_PAGE_START_NUM_RANGE, 1, 9999);
            Fill(dlg, IDC_STAMP_DIALOGS_HF_TYPE_LIST, ListRows("HF_Type"));
            Fill(dlg, IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST, ListRows("HF_PagetoPrint"));
            Fill(dlg, IDC_STAMP_DIALOGS_HF_COLOR_LIST, ListRows("HF_Color"));
            DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
            ShowHintText(dlg, s->session, 143, FALSE);
            HeaderFooterShow(dlg, s->session);
            const ModelData* m = Model();
            if (!m || !m->NumberDlg_Type) Hide(dlg, {IDC_STAMP_DIALOGS_HF_TYPE, IDC_STAMP_DIALOGS_HF_TYPE_LIST});
            if (!m || !m->NumberDlg_Color) Hide(dlg, {IDC_STAMP_DIALOGS_HF_COLOR, IDC_STAMP_DIALOGS_HF_COLOR_LIST});
            // Comes last because it reads the switch from the record and then applies the
            // permission to the controls that are left after the hiding.
            HeaderFooterEnable(dlg, s->session);
            return TRUE;
        }
        case WM_COMMAND: {
            if (!s) return FALSE;
            OEMDEV* o = GetDocSettings(s->session);
            if (!o) return FALSE;
            const int id = LOWORD(wp);
            if (HIWORD(wp) == CBN_SELENDOK && (id == IDC_STAMP_DIALOGS_HF_TYPE_LIST || id == IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST || id == IDC_STAMP_DIALOGS_HF_COLOR_LIST)) {
                // These lists are stored without a constraint check, so there is no old value to
                // keep. A list without a selection changes nothing.
                if (const OptionItem* item = Selected(dlg, id)) {
                    const BYTE v = static_cast<BYTE>(item->nValue);
                    if (id == IDC_STAMP_DIALOGS_HF_TYPE_LIST) o->nNumberingType = v;
                    else if (id == IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_LIST) o->nNumberingMode = v;
                    else o->nNumberingColor = v;
                }
                HeaderFooterEnable(dlg, s->session);
                return TRUE;
            }
            switch (wp) {
                case MAKEWPARAM(IDC_STAMP_DIALOGS_HF_NUMBERING, BN_CLICKED): {
                    // The old switch is kept because the check needs the new one in the record.
                    // After a refusal the box is set back too, and the enabling that follows then
                    // works from the restored value.
                    const BYTE old = o->bNumbering;
                    o->bNumbering = IsChecked(dlg, IDC_STAMP_DIALOGS_HF_NUMBERING) ? 1 : 0;
                    if (Refused(Constraints(dlg, nullptr, 1579))) {
                        o->bNumbering = old;
                        SetCheck(dlg, IDC_STAMP_DIALOGS_HF_NUMBERING, old != 0);
                    }
                    ShowHintText(dlg, s->session, 143, FALSE);
                    HeaderFooterEnable(dlg, s->session);
                    return TRUE;
                }
                case MAKEWPARAM(IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, EN_CHANGE): {
                    // While the user types, an empty box or 0 leaves the last valid number in the
                    // record. Typing 1, 12, 120 stores each in turn, as each lies in the range.
                    LONG value = 0;
                    if (ReadNumber(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, &value) && value >= 1 && value <= 9999)
                        o->nNumberingStartNum = static_cast<SHORT>(value);
                    return TRUE;
                }
                case MAKEWPARAM(IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT, EN_KILLFOCUS):
                    if (Constraints(dlg, nullptr, 1714) == 100) FocusDlgItem(dlg, IDC_STAMP_DIALOGS_HF_START_NUMBER_EDIT);
                    else ShowHintText(dlg, s->session, 143, FALSE);
                    return TRUE;
                case MAKEWPARAM(IDOK, BN_CLICKED):
                    if (HeaderFooterOk(dlg, s->session)) EndDialog(dlg, IDOK);
                    return TRUE;
                case MAKEWPARAM(IDCANCEL, BN_CLICKED):
                    RestoreSessionCopy(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DEFAULT, BN_CLICKED): {
                    FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DEFAULT);
                    bool changed = false;
                    // The density is reset with the rest although this dialog has no list for it.
                    // As in NumberingDefault, TakeDefault stands before the || so that a first
                    // change does not stop the remaining members from being copied.
                    if (const OEMDEV* d = GetDefaultSettings(Model(), s->session))
                        for (Member mb : {OEM_MEMBER(o, nNumberingType), OEM_MEMBER(o, nNumberingDensity),
                                          OEM_MEMBER(o, nNumberingColor), OEM_MEMBER(o, nNumberingMode),
                                          OEM_MEMBER(o, bNumbering), OEM_MEMBER(o, nNumberingStartNum)})
                            changed = TakeDefault(mb, o, d) || changed;
                    HeaderFooterShow(dlg, s->session);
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
        case WM_DESTROY: Release<HeaderFooterState>(dlg); return FALSE;
    }
    return FALSE;
}

// ==== Date, time and page-number stamp (2055, 191, 223) ====================================

namespace {

// Three values steer the dialog. type is the model's dialog type, layout the template that follows
// from it, and pageType says whether the first number is typed here (1) or set in the page-number
// format popup (2). StampInit sets them once; the limits keep 1 to 9999 unless the model gives a
// usable range.
struct StampState {
    const void* session = nullptr;
    HWND tip = nullptr;
    LONG type = 0;        // the model's dialog type
    WORD layout = 191;    // the template: 2055, 223 or 191
    LONG pageType = 1;    // the model's page-number type
    LONG pageLow = 1, pageHigh = 9999, numberLow = 1, numberHigh = 9999;
};

// The first pair has no control yet: the procedure puts the number of the open layout there before
// the table is used. It must stay first, and the closing zero pair last.
const HelpPair kStampHelpBase[] = {
    {0, 4400},     {IDC_STAMP_DIALOGS_GROUP_2601, 4470}, {IDC_STAMP_DIALOGS_DPE_NUMBERING, 4470}, {IDC_STAMP_DIALOGS_DPE_NUMBERING_START_NUM, 4475}, {IDC_STAMP_DIALOGS_DPE_NUMBERING_START_NUM_EDIT, 4475}, {IDC_STAMP_DIALOGS_DPE_NUMBERING_START_NUM_EDIT_2606, 4476}, {IDC_STAMP_DIALOGS_DPE_NUMBERING_PAGETO_PRINT, 4480}, {IDC_STAMP_DIALOGS_DPE_NUMBERING_PAGETO_PRINT_LIST, 4480},
    {IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR, 4485},  {IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR_LIST, 4485}, {IDC_STAMP_DIALOGS_DPE_NUMBERING_POSITION, 4490}, {IDC_STAMP_DIALOGS_DPE_NUMBERING_POSITION_LIST, 4490}, {IDC_STAMP_DIALOGS_DPE_DATE_TIME, 4410}, {IDC_STAMP_DIALOGS_DPE_DATE_TIME_FORMAT, 4420}, {IDC_STAMP_DIALOGS_DPE_DATE_TIME_EDIT, 4430}, {IDC_STAMP_DIALOGS_DPE_DATE_TIME_PAGETO_PRINT, 4440},
    {IDC_STAMP_DIALOGS_DPE_DATE_TIME_PAGETO_PRINT_LIST, 4440},  {IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR, 4450}, {IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR_LIST, 4450}, {IDC_STAMP_DIALOGS_DPE_DATE_TIME_POSITION, 4460}, {IDC_STAMP_DIALOGS_DPE_DATE_TIME_POSITION_LIST, 4460}, {IDC_STAMP_DIALOGS_DPE_PAGE_NUMBER, 4500}, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE, 4510}, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT, 4510},
    {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_SPIN, 4510},  {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_RANGE, 4510}, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM, 4520}, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, 4520}, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_SPIN, 4520}, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_RANGE, 4520}, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2, 4521}, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2_EDIT, 4521},
    {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2_EDIT_2550, 4522},  {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER, 4530}, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER_LIST, 4530}, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_SKIP_PAGES, 4530}, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR, 4540}, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR_LIST, 4540}, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_POSITION, 4550}, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_POSITION_LIST, 4550},
    {IDC_STAMP_DIALOGS_DEFAULT, 9510},  {IDC_STAMP_DIALOGS_GROUP_1703, DWORD(-1)}, {IDC_STAMP_DIALOGS_GROUP_1704, DWORD(-1)}, {0, 0}};
// The writable copy of the table above. Its length is taken from the base table, so added pairs
// need no change here.
HelpPair g_stampHelp[sizeof kStampHelpBase / sizeof kStampHelpBase[0]];

// Tells whether the first number is typed in this dialog. Where it is not, the box must not write
// to the record, or it would overwrite what the page-number format popup has set. With type 2 the
// box counts whatever the page type.
bool NumberBoxUsed(const StampState* s) { return s->pageType == 1 || s->type == 2; }

// Reads DPE_DateTime directly, which is the record the date popup edits when this dialog has set
// target 2. If a stored value matches no row, the box keeps its former text.
void StampDateSample(HWND dlg, const void* session) {
    const OEMDEV* o = GetDocSettings(session);
    WCHAR text[128] = {};
    if (o && DateSample(o->DPE_DateTime, text)) SetText(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME_FORMAT_EDIT, text);
}

// The names run crosswise: the numbering sample comes from FormatPageNumberText, while the
// page-number samples in StampPageSample and PageFormatSample come from FormatNumberingText.
// Swapping them to suit the names would put each text in the other's box.
void StampNumberingSample(HWND dlg, const void* session) {
    WCHAR text[260] = {};
    FormatPageNumberText(GetDocSettings(session), text);
    SetText(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING_START_NUM_EDIT, text);
}

// The sample box exists for layouts 2055 and 223 with page type 2. In the other cases the number
// is typed in a box that StampShow fills, and nothing is done here.
void StampPageSample(HWND dlg, const StampState* s) {
    if ((s->type == 1 || s->type == 3) && s->pageType == 2) {
        WCHAR text[260] = {};
        FormatNumberingText(GetDocSettings(s->session), text);
        SetText(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2_EDIT, text);
    }
}

// The control enabled by its switch and the constraint engine; the labels follow its result.
bool Follow(HWND dlg, const StampState* s, int control, BOOL on, std::initializer_list<int> labels) {
    // A control the template lacks gives false and leaves its labels alone. Otherwise the switch
    // is only a request: the constraint engine can still keep the control off, and the labels take
    // its answer and not the switch.
    if (!GetDlgItem(dlg, control)) return false;
    const bool enabled = EnableByConstraint(dlg, s->layout, control, ConstraintFeatureTable, on) != 0;
    for (int id : labels) EnableIfVisible(dlg, id, enabled);
    return enabled;
}

// Brings the enabling of the whole dialog into line with the record. It is run at opening, after
// Default and after the commands that may change a switch or a constraint, and it works out
// everything afresh, so the handlers need not know which controls depend on what they changed.
void StampRefresh(HWND dlg, const StampState* s) {
    const OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    StampDateSample(dlg, s->session);
    // The three switches of the record, one for each block of the dialog. They are read once here,
    // so a handler must have stored or put back its switch before it asks for a refresh.
    const BOOL numbering = o->DateTimePageNo.bNumbering, date = o->DateTimePageNo.bDateTime,
               page = o->DateTimePageNo.bPageNo;
    if (s->layout == 223) {
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_NUMBERING_START_NUM_EDIT, numbering, {2604});
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_NUMBERING_START_NUM_EDIT_2606, numbering, {});
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_NUMBERING_PAGETO_PRINT_LIST, numbering, {2607});
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR_LIST, numbering, {2609});
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_NUMBERING_POSITION_LIST, numbering, {2611});
    }
    // Layouts 2055 and 223 have the full date block with format, colour and position. Layout 191
    // has just the choice of pages to print on.
    if (s->layout == 2055 || s->layout == 223) {
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_DATE_TIME_FORMAT_EDIT, date, {2058});
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_DATE_TIME_EDIT, date, {});
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_DATE_TIME_PAGETO_PRINT_LIST, date, {1041});
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR_LIST, date, {2063});
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_DATE_TIME_POSITION_LIST, date, {2065});
    } else {
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_DATE_TIME_PAGETO_PRINT_LIST, date, {1041});
    }
    if (s->type == 2) Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT, page, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_SPIN, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_RANGE, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_SKIP_PAGES});
    else Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT, page, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_SPIN, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_RANGE});
    // These three lines choose the control that stands for the first number: the box itself for
    // page type 1 and for layout 191, otherwise the sample with the button that opens the format
    // popup. Layouts 2055 and 223 label that sample with different controls, hence the two
    // separate lines.
    if ((s->layout == 2055 && s->pageType == 1) || s->layout == 191) Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, page, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_SPIN, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_RANGE});
    if (s->layout == 2055 && s->pageType == 2) Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2_EDIT, page, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2_EDIT_2550});
    if (s->layout == 223 && s->pageType == 2) Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2_EDIT, page, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2_EDIT_2550});
    if (s->layout == 223) Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER_LIST, page, {2573});
    if (s->layout == 2055 || s->layout == 191) {
        const bool cover = Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER, page, {});
        // In layout 2055 the cover list needs both the switch for page numbers and a ticked cover
        // box. Layout 191 settles the list two lines further down by the page switch and the
        // restriction on 1051, and that later call replaces the result from here.
        const bool list = cover && (s->layout == 191 || IsChecked(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER));
        EnableIfVisible(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER_LIST, list);
        if (s->layout == 191) EnableIfVisible(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER_LIST, page && !IsControlRestricted(191, 1051, ConstraintFeatureTable));
        if (s->layout == 191) EnableIfVisible(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_SKIP_PAGES, page);
    }
    if (s->layout == 2055 || s->layout == 223) {
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR_LIST, page, {2079});
        Follow(dlg, s, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_POSITION_LIST, page, {2081});
    }
    // Must stay at the end: the calls above enable controls by switch and constraint without
    // regard to the permission.
    if (!HasChangePermission(s->session))
        Disable(dlg, {IDC_STAMP_DIALOGS_GROUP_2601, IDC_STAMP_DIALOGS_DPE_NUMBERING, IDC_STAMP_DIALOGS_DPE_NUMBERING_START_NUM, IDC_STAMP_DIALOGS_DPE_NUMBERING_START_NUM_EDIT, IDC_STAMP_DIALOGS_DPE_NUMBERING_PAGETO_PRINT, IDC_STAMP_DIALOGS_DPE_NUMBERING_PAGETO_PRINT_LIST, IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR, IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR_LIST, IDC_STAMP_DIALOGS_DPE_NUMBERING_POSITION, IDC_STAMP_DIALOGS_DPE_NUMBERING_POSITION_LIST, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_SKIP_PAGES, IDC_STAMP_DIALOGS_GROUP_1703, IDC_STAMP_DIALOGS_DPE_DATE_TIME, IDC_STAMP_DIALOGS_DPE_DATE_TIME_FORMAT, IDC_STAMP_DIALOGS_DPE_DATE_TIME_FORMAT_EDIT, IDC_STAMP_DIALOGS_DPE_DATE_TIME_PAGETO_PRINT,
                      IDC_STAMP_DIALOGS_DPE_DATE_TIME_PAGETO_PRINT_LIST, IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR, IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR_LIST, IDC_STAMP_DIALOGS_DPE_DATE_TIME_POSITION, IDC_STAMP_DIALOGS_DPE_DATE_TIME_POSITION_LIST, IDC_STAMP_DIALOGS_GROUP_1704, IDC_STAMP_DIALOGS_DPE_PAGE_NUMBER, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_SPIN, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_RANGE, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_SPIN, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_RANGE, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER,
                      IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER_LIST, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR_LIST, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_POSITION, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_POSITION_LIST, IDC_STAMP_DIALOGS_DEFAULT});
}

// Puts the record into the controls; the samples of date and page number and the enabling are left
// to StampPageSample and StampRefresh, which the callers run afterwards.
void StampShow(HWND dlg, const StampState* s) {
    const OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    // A copy by value, so all controls show one and the same state of the record even if setting
    // one of them should write to it.
    const OemDateTimePageNo p = o->DateTimePageNo;
    SetCheck(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME, p.bDateTime != 0);
    Select(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME_PAGETO_PRINT_LIST, p.nDT_PagetoPrint);
    Select(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR_LIST, p.nDT_Color);
    Select(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME_POSITION_LIST, p.nDT_Position);
    SetCheck(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUMBER, p.bPageNo != 0);
    SetNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT, p.nPN_StartPage);
    SetNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, p.nPN_StartNum);
    // The cover check box is set for type 1 alone, the type that uses layout 2055; StampOk
    // likewise reads it for that layout only.
    if (s->type == 1) SetCheck(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER, p.bPN_PrintCoverCK != 0);
    Select(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER_LIST, p.nPN_PrintCover);
    Select(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR_LIST, p.nPN_PrintNumColor);
    Select(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_POSITION_LIST, p.nPN_PrintNumPos);
    if (s->type == 3) {
        SetCheck(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING, p.bNumbering != 0);
        Select(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING_PAGETO_PRINT_LIST, p.nNM_PagetoPrint);
        Select(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR_LIST, p.nNM_Color);
        Select(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING_POSITION_LIST, p.nNM_Position);
        StampNumberingSample(dlg, s->session);
    }
}

// A check box (2237 date, 2602 numbering): the switch written and checked, a refused one put back.
void StampSwitch(HWND dlg, StampState* s, int id, WORD item) {
    // An id other than the date box is taken as the numbering box. The constraint id in item is
    // not the control's own: the callers pass 2113 for the date and 2629 for the numbering.
    OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    const BYTE on = IsChecked(dlg, id) ? 1 : 0;
    const BYTE old = id == IDC_STAMP_DIALOGS_DPE_DATE_TIME ? o->DateTimePageNo.bDateTime : o->DateTimePageNo.bNumbering;
    (id == IDC_STAMP_DIALOGS_DPE_DATE_TIME ? o->DateTimePageNo.bDateTime : o->DateTimePageNo.bNumbering) = on;
    if (Refused(Constraints(dlg, s->tip, item))) {
        (id == IDC_STAMP_DIALOGS_DPE_DATE_TIME ? o->DateTimePageNo.bDateTime : o->DateTimePageNo.bNumbering) = old;
        SetCheck(dlg, id, old != 0);
    }
}

// With page numbers off, a first page or first number outside its limits takes the default.
void ResetPageNumbers(HWND dlg, StampState* s) {
    // Keeps a bad number in a switched-off block from holding up OK: StampOk checks the first page
    // even when page numbers are off. With limits 1 to 9999 and 0 in the box, the default goes
    // into both record and box, and the check that follows passes. It acts only with bPageNo off,
    // so callers store the switch first.
    OEMDEV* o = GetDocSettings(s->session);
    const OEMDEV* d = GetDefaultSettings(Model(), s->session);
    if (!o || !d || o->DateTimePageNo.bPageNo) return;
    LONG value = 0;
    if (GetDlgItem(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT) && (!ReadNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT, &value) || value < s->pageLow || value > s->pageHigh)) {
        o->DateTimePageNo.nPN_StartPage = d->DateTimePageNo.nPN_StartPage;
        SetNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT, o->DateTimePageNo.nPN_StartPage);
        DoConstraintsCore(FALSE, dlg, s->tip, 0, -1, nullptr, 0);
        MarkEasySetChanged(s->session);
    }
    // The test for the box matters in layout 223, which has none. Without it the failed read would
    // count as a bad number, and the default would replace the first number set in the format
    // popup.
    if (GetDlgItem(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT) && (!ReadNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, &value) || value < s->numberLow || value > s->numberHigh)) {
        o->DateTimePageNo.nPN_StartNum = d->DateTimePageNo.nPN_StartNum;
        SetNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, o->DateTimePageNo.nPN_StartNum);
        DoConstraintsCore(FALSE, dlg, s->tip, 0, -1, nullptr, 0);
        MarkEasySetChanged(s->session);
    }
}

// The packed record's colour fields, read and written by value.
SHORT ColourField(const OEMDEV* o, int id) {
    // The id of neither the date nor the page-number colour list means the numbering colour.
    // SetColourField has to keep the same mapping, since StampColour reads the old value through
    // one and puts it back through the other.
    return id == IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR_LIST ? o->DateTimePageNo.nDT_Color : id == IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR_LIST ? o->DateTimePageNo.nPN_PrintNumColor : o->DateTimePageNo.nNM_Color;
}
void SetColourField(OEMDEV* o, int id, SHORT value) {
    if (id == IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR_LIST) o->DateTimePageNo.nDT_Color = value;
    else if (id == IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR_LIST) o->DateTimePageNo.nPN_PrintNumColor = value;
    else o->DateTimePageNo.nNM_Color = value;
}

// Same course as the other lists: store, check, and on refusal put back the value and the
// selection. The colours are 16-bit fields and may not go through the byte pointers used for the
// numbering lists.
void StampColour(HWND dlg, StampState* s, int id) {
    OEMDEV* o = GetDocSettings(s->session);
    const OptionItem* item = Selected(dlg, id);
    if (!o || !item) return;
    const SHORT old = ColourField(o, id);
    SetColourField(o, id, static_cast<SHORT>(item->nValue));
    if (Refused(Constraints(dlg, s->tip, static_cast<WORD>(id)))) {
        SetColourField(o, id, old);
        Select(dlg, id, old);
    }
}

void SetStartField(OEMDEV* o, bool page, LONG value) {
    if (page) o->DateTimePageNo.nPN_StartPage = value;
    else o->DateTimePageNo.nPN_StartNum = value;
}

// Runs on each change of the first-page or first-number box. Numbers that are unreadable or out of
// range are not stored and raise no message here; StampOk reports them if they are still there at
// the end.
void StampNumberBox(HWND dlg, StampState* s, int id) {
    OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    const bool first = id == IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT;
    LONG value = 0;
    const bool read = ReadDigits(dlg, id, &value);
    const LONG low = first ? s->pageLow : s->numberLow, high = first ? s->pageHigh : s->numberHigh;
    const LONG old = first ? o->DateTimePageNo.nPN_StartPage : o->DateTimePageNo.nPN_StartNum;
    // The first page is stored in all layouts, the first number only where this dialog owns it.
    // The box of page type 2 is hidden in layout 2055, and a change to its text must not reach the
    // record.
    const bool store = read && value >= low && value <= high && (first || NumberBoxUsed(s));
    if (store) SetStartField(o, first, value);
    // Under the forced-edit flag a valid number stays stored but is not checked, and the flag is
    // used up. It is cleared even when nothing was stored, so it cannot carry over to a later edit
    // by the user.
    if (WorkFlags(s->session) & kForcedEditFlag) {
        ClearWorkFlag(s->session, kForcedEditFlag);
        return;
    }
    // 1376 and 1378 are the ids given to SetupSpin for the two boxes; the check gets the box
    // together with its spin. old was read before the store, so a refusal returns to the number
    // from before this edit.
    if (store && Refused(Constraints(dlg, s->tip, static_cast<WORD>(id), first ? 1376 : 1378))) {
        SetStartField(o, first, old);
        SetNumber(dlg, id, old);
    }
}

// Sets out in both cases, to null when nothing is selected, and then moves the focus to the list.
// Callers may use the item only after a true result.
bool NeedSelection(HWND dlg, int id, const OptionItem** out) {
    *out = Selected(dlg, id);
    if (!*out) FocusDlgItem(dlg, id);
    return *out != nullptr;
}

// Reads the whole dialog into the record, block by block. The first missing selection or bad
// number ends it with false and leaves the dialog open; what was stored before that point stays,
// and Cancel can still return to the session copy.
bool StampOk(HWND dlg, StampState* s) {
    OEMDEV* o = GetDocSettings(s->session);
    if (!o) return true;
    const OptionItem* item = nullptr;
    if (s->type == 3) {
        o->DateTimePageNo.bNumbering = IsChecked(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING) ? 1 : 0;
        if (!NeedSelection(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING_PAGETO_PRINT_LIST, &item)) return false;
        o->DateTimePageNo.nNM_PagetoPrint = static_cast<SHORT>(item->nValue);
        if (!NeedSelection(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR_LIST, &item)) return false;
        o->DateTimePageNo.nNM_Color = static_cast<SHORT>(item->nValue);
        if (!NeedSelection(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING_POSITION_LIST, &item)) return false;
        o->DateTimePageNo.nNM_Position = static_cast<SHORT>(item->nValue);
    }
    o->DateTimePageNo.bDateTime = IsChecked(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME) ? 1 : 0;
    if (!NeedSelection(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME_PAGETO_PRINT_LIST, &item)) return false;
    o->DateTimePageNo.nDT_PagetoPrint = static_cast<SHORT>(item->nValue);
    if (s->type == 1 || s->type == 3) {
        if (!NeedSelection(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR_LIST, &item)) return false;
        o->DateTimePageNo.nDT_Color = static_cast<SHORT>(item->nValue);
        if (!NeedSelection(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME_POSITION_LIST, &item)) return false;
        o->DateTimePageNo.nDT_Position = static_cast<SHORT>(item->nValue);
    }
    o->DateTimePageNo.bPageNo = IsChecked(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUMBER) ? 1 : 0;
    // Between the storing of the switch and the range checks for a reason: it needs the new
    // bPageNo, and it must have replaced bad numbers before the checks below read the boxes.
    ResetPageNumbers(dlg, s);
    LONG value = 0;
    if (!ReadNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT, &value) || value < s->pageLow || value > s->pageHigh) {
        MsgBoxById(dlg, 1, 2, 97, MB_OK | MB_ICONWARNING, s->pageLow, s->pageHigh);
        return FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT), false;
    }
    o->DateTimePageNo.nPN_StartPage = value;
    // Layout 223 has no first-number box: its first number comes from the page-number format dialog.
    if (NumberBoxUsed(s) && GetDlgItem(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT)) {
        if (!ReadNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, &value) || value < s->numberLow || value > s->numberHigh) {
            MsgBoxById(dlg, 1, 2, 98, MB_OK | MB_ICONWARNING, s->numberLow, s->numberHigh);
            return FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT), false;
        }
        o->DateTimePageNo.nPN_StartNum = value;
    }
    // Only layout 2055 has the cover check box, so the other layouts store 0. The && binds before
    // the ?:, which makes both conditions decide between 1 and 0.
    o->DateTimePageNo.bPN_PrintCoverCK = s->layout == 2055 && IsChecked(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER) ? 1 : 0;
    // The cover list is required in each layout, also with page numbers off, as its value is
    // stored regardless of the switch.
    if (!NeedSelection(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER_LIST, &item)) return false;
    o->DateTimePageNo.nPN_PrintCover = static_cast<SHORT>(item->nValue);
    if (s->type == 1 || s->type == 3) {
        if (!NeedSelection(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR_LIST, &item)) return false;
        o->DateTimePageNo.nPN_PrintNumColor = static_cast<SHORT>(item->nValue);
        if (!NeedSelection(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_POSITION_LIST, &item)) return false;
        o->DateTimePageNo.nPN_PrintNumPos = static_cast<SHORT>(item->nValue);
    }
    return true;
}

void StampDefault(HWND dlg, StampState* s) {
    FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DEFAULT);
    OEMDEV* o = GetDocSettings(s->session);
    const OEMDEV* d = GetDefaultSettings(Model(), s->session);
    if (o && d) {
        // The defaults are gathered in a local copy that is written back in one go. Starting from
        // the current record keeps the fields that belong to the popups, such as fonts, sizes, the
        // chapter number and the number format, which are not reset here.
        OemDateTimePageNo p = o->DateTimePageNo;
        const OemDateTimePageNo q = d->DateTimePageNo;
        p.bDateTime = q.bDateTime, p.nDT_PagetoPrint = q.nDT_PagetoPrint, p.nDT_Color = q.nDT_Color;
        p.nDT_Position = q.nDT_Position, p.bPageNo = q.bPageNo, p.nPN_StartPage = q.nPN_StartPage;
        p.bNumbering = q.bNumbering, p.nNM_PagetoPrint = q.nNM_PagetoPrint, p.nNM_Color = q.nNM_Color;
        p.nNM_Position = q.nNM_Position, p.bPN_PrintCoverCK = q.bPN_PrintCoverCK, p.nPN_PrintCover = q.nPN_PrintCover;
        p.nPN_PrintNumColor = q.nPN_PrintNumColor, p.nPN_PrintNumPos = q.nPN_PrintNumPos;
        // The first number is reset only where it is typed in this dialog. For types 1 and 3 with
        // page type 2 it belongs to the format popup, whose own Default button resets it.
        if (s->pageType == 1 || (s->type != 1 && s->type != 3)) p.nPN_StartNum = q.nPN_StartNum;
        o->DateTimePageNo = p;
    }
    // The controls come first, because StampRefresh looks at the cover check box itself to decide
    // about the cover list.
    StampShow(dlg, s);
    StampPageSample(dlg, s);
    StampRefresh(dlg, s);
}

// Prepares the dialog in an order that matters: type, layout and limits first, since texts, hints,
// spins and lists all depend on them, then the session copy, the lists, the values and at the end
// the hiding.
void StampInit(HWND dlg, StampState* s) {
    const ModelData* m = Model();
    s->type = m ? m->DateTimePage_DlgType : 0;
    s->layout = s->type == 1 ? 2055 : s->type == 3 ? 223 : 191;
    s->pageType = m && m->PageNumberType == 2 ? 2 : 1;
    // The model's limits count only if they are in order and the maximum is above zero. Limits of
    // 1 and 999 are taken over; two zeros, as in a model without the setting, leave the 1 to 9999
    // of StampState. The first number below follows the same rule.
    if (m && m->DPE_PageNumStartPage_Max >= m->DPE_PageNumStartPage_Min && m->DPE_PageNumStartPage_Max > 0)
        s->pageLow = m->DPE_PageNumStartPage_Min, s->pageHigh = m->DPE_PageNumStartPage_Max;
    if (m && m->DPE_PageNumStartNum_Max >= m->DPE_PageNumStartNum_Min && m->DPE_PageNumStartNum_Max > 0)
        s->numberLow = m->DPE_PageNumStartNum_Min, s->numberHigh = m->DPE_PageNumStartNum_Max;
    ApplyTexts(dlg, FindDispTable("Dlg_DateTimePageEdit", s->type == 1 ? 1 : s->type == 3 ? 2 : 3));
    CreateStopIconToolTips(dlg);
    s->tip = CreateToolTipWnd(dlg);
    StoreStopIconRect(dlg, StopIconSlots());
    DoConstraintsCore(FALSE, dlg, s->tip, 0, -1, nullptr, 0);
    ShowHintText(dlg, s->session, s->layout, FALSE);
    // The copy is taken after the constraint pass and before the values are shown, and it covers
    // this dialog's whole life: Cancel here also undoes what was accepted in the popups opened
    // from it. Those popups keep copies of their own, so cancelling one does not touch this one.
    TakeSessionCopy(s->session);
    SetupSpin(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT, 1376, s->pageLow, s->pageHigh);
    SetupSpin(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, 1378, s->numberLow, s->numberHigh);
    FillRangeText(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_RANGE, s->pageLow, s->pageHigh);
    FillRangeText(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_RANGE, s->numberLow, s->numberHigh);
    Fill(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME_PAGETO_PRINT_LIST, ListRows("DPE_DateTimePagetoPrint"));
    Fill(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR_LIST, ListRows("DPE_DateTimeColor"));
    Fill(dlg, IDC_STAMP_DIALOGS_DPE_DATE_TIME_POSITION_LIST, ListRows("DPE_DateTimePosition"));
    // The same control holds two different lists: the cover choices for type 1, the pages to skip
    // for the other types. StampOk stores either in nPN_PrintCover.
    Fill(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER_LIST, ListRows(s->type == 1 ? "DPE_PageNumPrintCover" : "DPE_PageNumSkipPages"));
    Fill(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR_LIST, ListRows("DPE_PageNumColor"));
    Fill(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_POSITION_LIST, ListRows("DPE_PageNumPosition"));
    if (s->type == 3) {
        Fill(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING_PAGETO_PRINT_LIST, ListRows("DPE_Numbering_PagetoPrint"));
        Fill(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR_LIST, ListRows("DPE_NumberingColor"));
        Fill(dlg, IDC_STAMP_DIALOGS_DPE_NUMBERING_POSITION_LIST, ListRows("DPE_NumberingPosition"));
    }
    StampShow(dlg, s);
    StampPageSample(dlg, s);
    StampRefresh(dlg, s);
    // Layout 2055 carries both forms of the first number, the box and the sample with its button,
    // and one of them is hidden by page type. The other layouts are not touched here.
    if (s->type == 1) {
        if (s->pageType == 1) Hide(dlg, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2_EDIT, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2_EDIT_2550});
        else Hide(dlg, {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_SPIN, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_RANGE});
    }
    // The colour controls go only when model data is there and says so; without model data they
    // stay visible, unlike the hidden font and density rows of the popups above.
    if (m && !m->DateTimePageColor) Hide(dlg, {IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR, IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR_LIST, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR_LIST, IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR, IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR_LIST});
}

}  // namespace

// Runs the stamp dialog and opens its popups. The model's type is read on each message because the
// hook needs a layout number before StampInit has made the state. Commands that end in break go on
// to StampRefresh; those that return have either refreshed already or are leaving the dialog.
INT_PTR CALLBACK StampEditDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    const ModelData* m = Model();
    const LONG type = m ? m->DateTimePage_DlgType : 0;
    INT_PTR hooked = 0;
    if (OfferPopupToHook(type == 3 ? 223 : type == 2 ? 191 : 2055, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    auto* s = StateOf<StampState>(dlg);
    switch (message) {
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (!mi) return FALSE;
            // Colour rows are 20 high and position rows 32, leaving room for what the two special
            // drawing routines below put in them. The height is set before WM_INITDIALOG, so no
            // state is used.
            if (mi->CtlID == IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR_LIST || mi->CtlID == IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR_LIST || mi->CtlID == IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR_LIST) mi->itemHeight = 20;
            else if (mi->CtlID == IDC_STAMP_DIALOGS_DPE_DATE_TIME_POSITION_LIST || mi->CtlID == IDC_STAMP_DIALOGS_DPE_PAGE_NUM_POSITION_LIST || mi->CtlID == IDC_STAMP_DIALOGS_DPE_NUMBERING_POSITION_LIST) mi->itemHeight = 32;
            else return FALSE;
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return FALSE;
            switch (item->CtlID) {
                case IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR_LIST: case IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR_LIST: DrawColourOption(item, false); break;
                case IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR_LIST: DrawColourOption(item, true); break;
                case IDC_STAMP_DIALOGS_DPE_DATE_TIME_POSITION_LIST: case IDC_STAMP_DIALOGS_DPE_PAGE_NUM_POSITION_LIST: case IDC_STAMP_DIALOGS_DPE_NUMBERING_POSITION_LIST: DrawPositionOption(item); break;
                case IDC_STAMP_DIALOGS_BUTTON_2195: case IDC_STAMP_DIALOGS_BUTTON_2196: case IDC_STAMP_DIALOGS_BUTTON_2236: case IDC_STAMP_DIALOGS_BUTTON_2603:
                    ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
                    break;
                default: DrawOption(item); break;
            }
            return TRUE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU:
            // The table is copied afresh from the constant one each time, and then the number of
            // the open layout goes into the first pair, which ties the dialog itself to topic
            // 4400. Before the state exists, 191 stands in.
            std::memcpy(g_stampHelp, kStampHelpBase, sizeof g_stampHelp);
            g_stampHelp[0].control = s ? s->layout : 191;
            return AnswerHelpMessage(message, wp, lp, g_stampHelp) ? TRUE : FALSE;
        case WM_INITDIALOG:
            s = Adopt<StampState>(dlg, lp);
            StampInit(dlg, s);
            return TRUE;
        case WM_COMMAND: {
            if (!s) return FALSE;
            OEMDEV* o = GetDocSettings(s->session);
            if (!o) return FALSE;
            switch (wp) {
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_DATE_TIME, BN_CLICKED): StampSwitch(dlg, s, IDC_STAMP_DIALOGS_DPE_DATE_TIME, 2113); break;
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_PAGE_NUMBER, BN_CLICKED): {
                    const BYTE old = o->DateTimePageNo.bPageNo;
                    o->DateTimePageNo.bPageNo = IsChecked(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUMBER) ? 1 : 0;
                    // Must follow the storing of the new switch, as it does nothing while page
                    // numbers are on. When the constraint check refuses the change, the switch
                    // alone is put back; a number replaced by its default stays replaced.
                    ResetPageNumbers(dlg, s);
                    if (Refused(Constraints(dlg, s->tip, 2114))) {
                        o->DateTimePageNo.bPageNo = old;
                        SetCheck(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUMBER, old != 0);
                    }
                    break;
                }
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_NUMBERING, BN_CLICKED): StampSwitch(dlg, s, IDC_STAMP_DIALOGS_DPE_NUMBERING, 2629); break;
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_DATE_TIME_COLOR_LIST, CBN_SELENDOK):
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_PAGE_NUM_COLOR_LIST, CBN_SELENDOK):
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_NUMBERING_COLOR_LIST, CBN_SELENDOK): StampColour(dlg, s, LOWORD(wp)); break;
                // A click on the box stores the list's value and not the tick; the tick goes into
                // bPN_PrintCoverCK in StampOk. StampRefresh reads the box directly, so the list
                // still follows the click at once.
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER, BN_CLICKED):
                    if (const OptionItem* item = Selected(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_PRINT_COVER_LIST))
                        o->DateTimePageNo.nPN_PrintCover = static_cast<SHORT>(item->nValue);
                    break;
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT, EN_CHANGE):
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, EN_CHANGE): StampNumberBox(dlg, s, LOWORD(wp)); break;
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_DATE_TIME_EDIT, BN_CLICKED):
                    // The target tells the date popup which of the two format records to edit, so
                    // it has to be set before the popup opens. The popup's result is not needed:
                    // it has changed or restored the record itself, and StampRefresh then renews
                    // the sample.
                    SetDateTimeTarget(s->session, 2);
                    MyDialogBox(ProcDialogResourceModule(), dlg, 2083, DateTimeDlgProc, reinterpret_cast<LPARAM>(s->session));
                    break;
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM2_EDIT_2550, BN_CLICKED):
                    // The popup takes its limits from the two file-level values at opening, so
                    // they are handed over first. Its OK is followed by a constraint pass and a
                    // new sample; after Cancel the record is back as it was and nothing needs
                    // redrawing.
                    SetPageNumberLimits(s->numberLow, s->numberHigh);
                    if (MyDialogBox(ProcDialogResourceModule(), dlg, 2551, DateTimePageEditDlgProc,
                                    reinterpret_cast<LPARAM>(s->session)) == IDOK) {
                        DoConstraintsCore(FALSE, dlg, s->tip, 0, -1, nullptr, 0);
                        SetNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_EDIT, o->DateTimePageNo.nPN_StartPage);
                        StampPageSample(dlg, s);
                    }
                    break;
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_NUMBERING_START_NUM_EDIT_2606, BN_CLICKED):
                    // Template 224 goes with layout 223, the one that has this button.
                    // NumberingDlgProc finds the same layout for itself from model type 3, so the
                    // template number and that test must agree.
                    if (MyDialogBox(ProcDialogResourceModule(), dlg, 224, NumberingDlgProc,
                                    reinterpret_cast<LPARAM>(s->session)) == IDOK) {
                        DoConstraintsCore(FALSE, dlg, s->tip, 0, -1, nullptr, 0);
                        StampNumberingSample(dlg, s->session);
                    }
                    break;
                case MAKEWPARAM(IDOK, BN_CLICKED):
                    if (StampOk(dlg, s)) EndDialog(dlg, IDOK);
                    return TRUE;
                case MAKEWPARAM(IDCANCEL, BN_CLICKED):
                    // Puts back the copy made in StampInit, and with it the changes that popups
                    // have accepted since then.
                    RestoreSessionCopy(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DEFAULT, BN_CLICKED): StampDefault(dlg, s); return TRUE;
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, 4400); return TRUE;
                default: return FALSE;
            }
            StampRefresh(dlg, s);
            return TRUE;
        }
        case WM_DESTROY:
            // The tip window is destroyed before the state that holds its handle is released; s
            // must not be used after that.
            if (s && s->tip) DestroyWindow(s->tip);
            Release<StampState>(dlg);
            return FALSE;
    }
    return FALSE;
}
