// The page-number format popup (2551): the format list, the chapter number and pages, and the first
// number within the limits its opener handed over.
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

// Edits how page numbers are printed (format, chapter number, first number and font) in popup
// 2551. The opener must call SetPageNumberLimits first, because the bounds sit in these two
// variables and are read while the dialog is set up. List choices and valid numbers are written to
// the document settings as they are made, and the sample and chapter texts are then rebuilt from
// those settings. OK reads and checks the controls once more, and Cancel puts back the copy taken
// on opening.
LONG g_pageNumberLow = 1, g_pageNumberHigh = 9999;
// The label, edit, spin and range text of one number share a topic, so help is the same wherever
// the user points. New pairs go above the closing {0, 0}.
const HelpPair kPageFormatHelp[] = {{IDC_STAMP_DIALOGS_DPE_PN_PAGE_NUM_FORMAT, 4562},
                                    {IDC_STAMP_DIALOGS_DPE_PN_PAGE_NUM_FORMAT_LIST, 4562},
                                    {IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM, 4564},
                                    {IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT, 4564},
                                    {IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_SPIN, 4564},
                                    {IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_RANGE, 4564},
                                    {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM, 4566},
                                    {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, 4566},
                                    {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_SPIN, 4566},
                                    {IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_RANGE, 4566},
                                    {IDC_STAMP_DIALOGS_DPE_PN_FONT, 4570},
                                    {IDC_STAMP_DIALOGS_DPE_PN_FONT_LIST, 4570},
                                    {IDC_STAMP_DIALOGS_DPE_PN_FONT_SIZE, 4571},
                                    {IDC_STAMP_DIALOGS_DPE_PN_FONT_SIZE_LIST, 4571},
                                    {IDC_STAMP_DIALOGS_DPE_PN_PREVIEW, 4568},
                                    {IDC_STAMP_DIALOGS_DPE_PN_PREVIEW_EDIT, 4568},
                                    {IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_PREVIEW, 4569},
                                    {IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_PREVIEW_EDIT, 4569},
                                    {IDC_STAMP_DIALOGS_DEFAULT, 9510},
                                    {0, 0}};

// One per open dialog, adopted at WM_INITDIALOG and released at WM_DESTROY.
struct PageFormatState {
    SheetPage* session = nullptr;
    OwnCopy copy;
    // A private copy of the first-number texts, so that two of them can be replaced without
    // writing to the table FindDispTable returned. It holds 15 entries and an end entry.
    DispStringEntry table[16] = {};
    HWND tip = nullptr;
};

// Missing model data counts as shown here, whereas the font lists are hidden in that case.
bool ChapterShown() {
    const ModelData* m = Model();
    return !m || m->DPE_PN_ChapterNum != 0;
}

// Builds the sample from the stored settings and not from the controls, so a new value must be
// stored before this is called.
void PageFormatSample(HWND dlg, SheetPage* session) {
    WCHAR text[260] = {};
    FormatNumberingText(GetDocSettings(session), text);
    SetText(dlg, IDC_STAMP_DIALOGS_DPE_PN_PREVIEW_EDIT, text);
}

// The chapter text is available only if the model has chapter numbers and the chapter number edit
// is not restricted. Otherwise its controls are disabled and the empty buffer clears the box.
void ChapterPages(HWND dlg, SheetPage* session) {
    const OEMDEV* o = GetDocSettings(session);
    const bool on = ChapterShown() &&
                    !IsControlRestricted(2551, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT, ConstraintFeatureTable());
    EnableIfVisible(dlg, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_PREVIEW, on);
    EnableIfVisible(dlg, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_PREVIEW_EDIT, on);
    // The copy below takes the full size of szChapterPage, so this buffer must be at least as
    // large. Being zeroed, it also ends the text for a field of up to 512 characters.
    WCHAR text[513] = {};
    if (on && o) std::memcpy(text, o->szChapterPage, sizeof o->szChapterPage);
    SetText(dlg, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_PREVIEW_EDIT, text);
}

// Loads the controls from the settings. Changing an edit's text normally raises EN_CHANGE, so the
// SetNumber calls can lead back into PageFormatNumber.
void PageFormatShow(HWND dlg, SheetPage* session) {
    const OEMDEV* o = GetDocSettings(session);
    if (!o) return;
    Select(dlg, IDC_STAMP_DIALOGS_DPE_PN_PAGE_NUM_FORMAT_LIST, o->DateTimePageNo.bPN_PageNumFormat);
    Select(dlg, IDC_STAMP_DIALOGS_DPE_PN_FONT_LIST, o->DateTimePageNo.nPN_Font);
    Select(dlg, IDC_STAMP_DIALOGS_DPE_PN_FONT_SIZE_LIST, o->DateTimePageNo.nPN_FontSize);
    SetNumber(dlg, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT, o->DateTimePageNo.nPN_ChapterNum);
    SetNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, o->DateTimePageNo.nPN_StartNum);
}

// Handles a choice in one of the three lists. With no settings or no selected row it leaves
// everything as it was.
void PageFormatList(HWND dlg, PageFormatState* s, int id) {
    OEMDEV* o = GetDocSettings(s->session);
    const OptionItem* item = Selected(dlg, id);
    if (!o || !item) return;
    // An id other than format or font falls through to the font size, so a further list would need
    // a branch of its own here.
    BYTE* field = id == IDC_STAMP_DIALOGS_DPE_PN_PAGE_NUM_FORMAT_LIST ? &o->DateTimePageNo.bPN_PageNumFormat
                  : id == IDC_STAMP_DIALOGS_DPE_PN_FONT_LIST          ? &o->DateTimePageNo.nPN_Font
                                                                      : &o->DateTimePageNo.nPN_FontSize;
    // ChangeValue gets the address of the single byte to change. The callback selects whatever
    // that byte holds when it runs, which keeps the list in step with the settings if the change
    // is not kept.
    ChangeValue(PopupRoad(dlg, s->session, s->tip, static_cast<WORD>(id)), Member{field, 1},
                static_cast<BYTE>(item->nValue), [id, field](HWND d, SheetPage*) { Select(d, id, *field); });
    if (id == IDC_STAMP_DIALOGS_DPE_PN_PAGE_NUM_FORMAT_LIST) PageFormatSample(dlg, s->session);
    ChapterPages(dlg, s->session);
}

// Runs on each change of either edit. The chapter number goes through RunChange; the first number
// is stored, checked and, if refused, put back right here.
void PageFormatNumber(HWND dlg, PageFormatState* s, int id) {
    OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    LONG value = 0;
    if (id == IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT) {
        // Input outside 1 to 100, such as an edit emptied before retyping, is ignored without a
        // message so that typing is not interrupted. PageFormatOk reports it if it is still there
        // on OK.
        if (!ReadNumber(dlg, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT, &value) || value < 1 || value > 100) return;
        RunChange(
            PopupRoad(dlg, s->session, s->tip, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT),
            {OEM_MEMBER(o, DateTimePageNo.nPN_ChapterNum)},
            [o, value](HWND, SheetPage*) {
                o->DateTimePageNo.nPN_ChapterNum = value;
                return true;
            },
            [o](HWND d, SheetPage*) {
                SetNumber(d, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT, o->DateTimePageNo.nPN_ChapterNum);
            });
    } else {
        // With bounds of 1 to 9999, typing 10000 makes this false: the stored number stays, and
        // the sample goes on showing it although the edit reads 10000.
        const bool valid = ReadDigits(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, &value) &&
                           value >= g_pageNumberLow && value <= g_pageNumberHigh;
        // Saved before the write, because the new number is already in the settings when
        // Constraints runs and a refusal needs the old one back.
        const LONG old = o->DateTimePageNo.nPN_StartNum;
        if (valid) o->DateTimePageNo.nPN_StartNum = value;
        // A set flag lets one change through without the constraint check and is cleared at once,
        // so the next change is checked again. A valid number has already been stored by then.
        if (WorkFlags(s->session) & kForcedEditFlag) {
            ClearWorkFlag(s->session, kForcedEditFlag);
        } else if (valid && Refused(Constraints(dlg, s->tip, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT,
                                                IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_SPIN))) {
            o->DateTimePageNo.nPN_StartNum = old;
            SetNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, old);
        }
    }
    PageFormatSample(dlg, s->session);
    ChapterPages(dlg, s->session);
}

// Returns true when the dialog may close. Controls are checked and stored one at a time, so a
// failure leaves the earlier values stored and the focus on the faulty control; Cancel still
// undoes them.
bool PageFormatOk(HWND dlg, SheetPage* session) {
    OEMDEV* o = GetDocSettings(session);
    if (!o) return true;
    const ModelData* m = Model();
    const OptionItem* format = Selected(dlg, IDC_STAMP_DIALOGS_DPE_PN_PAGE_NUM_FORMAT_LIST);
    if (!format) return FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DPE_PN_PAGE_NUM_FORMAT_LIST), false;
    o->DateTimePageNo.bPN_PageNumFormat = static_cast<BYTE>(format->nValue);
    LONG value = 0;
    // A hidden chapter edit is not checked, since the user could not reach it to correct it.
    if (ChapterShown()) {
        if (!ReadNumber(dlg, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT, &value) || value < 1 || value > 100) {
            MsgBoxById(dlg, MSG_SETTING_ERROR, MSG_OUT_OF_RANGE, MSG_CHECK_ENTRIES, MB_OK | MB_ICONWARNING, 1, 100);
            return FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT), false;
        }
        o->DateTimePageNo.nPN_ChapterNum = value;
    }
    // Uses the same inclusive bounds as the spin and the range text, so the message names the
    // limits the user already sees.
    if (!ReadNumber(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, &value) || value < g_pageNumberLow ||
        value > g_pageNumberHigh) {
        MsgBoxById(dlg, MSG_SETTING_ERROR, MSG_OUT_OF_RANGE, MSG_FIRST_PAGE_NUMBER_RANGE, MB_OK | MB_ICONWARNING,
                   g_pageNumberLow, g_pageNumberHigh);
        return FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT), false;
    }
    o->DateTimePageNo.nPN_StartNum = value;
    // The font lists are hidden if the model lacks them, so a missing selection must not block OK
    // there. The same goes for the font size below.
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

// Row filter for ListRows that drops the format with value 4; it is applied only when
// DateTimePage_DlgType is 3.
bool WithoutSplitFormat(LONG value) { return value != 4; }

}  // namespace

// Call this before opening the popup; the limits stay in force until the next call. A high below
// low is raised to it, so 5 and 2 give the single value 5. Unlike the numbering popup, no 16-bit
// cap is applied.
void SetPageNumberLimits(LONG low, LONG high) {
    g_pageNumberLow = low;
    g_pageNumberHigh = high >= low ? high : low;
}

// State is attached only at WM_INITDIALOG, so messages sent earlier run with s null, and
// WM_COMMAND is turned away until then.
INT_PTR CALLBACK DateTimePageEditDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(2551, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    auto* s = StateOf<PageFormatState>(dlg);
    switch (message) {
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (item && (item->CtlID == IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_RANGE_ICON ||
                         item->CtlID == IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_PREVIEW_ICON))
                ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
            // TRUE is returned for other owner-drawn items too, which leaves them undrawn here.
            return TRUE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kPageFormatHelp) ? TRUE : FALSE;
        case WM_INITDIALOG: {
            s = Adopt<PageFormatState>(dlg, lp);
            const ModelData* m = Model();
            ReplaceDlgDispStringCmnItem(dlg, FindDispTable("Property_0"));
            // The first-number texts are those of the stamp dialog that opened this one.
            if (const DispStringEntry* own = FindDispTable("Dlg_PageNumStartNum")) {
                // Counting stops at 15 so that the n + 1 entries copied fit the 16 in the state. A
                // table of 4 texts gives n = 4 and copies 5, the end entry included.
                size_t n = 0;
                while (n < 15 && own[n].nIds[0] != 0) ++n;
                std::memcpy(s->table, own, (n + 1) * sizeof(DispStringEntry));
                // Picks the numbered variant of the stamp dialog's texts: type 1 takes 1, type 3
                // takes 2, and other types or missing model data take 3.
                const DispStringEntry* stamp =
                    FindDispTable("Dlg_DateTimePageEdit", m && m->DateTimePage_DlgType == 1   ? 1
                                                          : m && m->DateTimePage_DlgType == 3 ? 2
                                                                                              : 3);
                for (const char* key : {"DPE_PageNumStartNum", "DPE_PageNumStartNumRange"}) {
                    const WCHAR* text = stamp ? DispTableText(stamp, key) : nullptr;
                    // Without a text for the key the loop does not start, and the popup's own
                    // wording stays. lstrcpynW cuts a long text to the entry's size and still
                    // terminates it.
                    for (size_t i = 0; text && i < n; ++i)
                        if (std::strcmp(s->table[i].szKey, key) == 0)
                            lstrcpynW(s->table[i].szText, text, DISP_STRING_CHARS);
                }
                ReplaceDlgDispString(dlg, s->table);
            }
            s->tip = StartTips(dlg);
            DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
            ShowHintText(dlg, s->session, 2551, FALSE);
            // Taken after the constraint run above, so Cancel returns to the settings as that run
            // left them.
            s->copy.Take(s->session);
            SetupSpin(dlg, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_SPIN, 1,
                      100);
            SetupSpin(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_SPIN,
                      g_pageNumberLow, g_pageNumberHigh);
            // Three digits are enough for the upper bound of 100.
            if (HWND e = GetDlgItem(dlg, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT))
                SendMessageW(e, EM_SETLIMITTEXT, 3, 0);
            // Five digits cap typing at 99999, whatever limits the opener set.
            if (HWND e = GetDlgItem(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT))
                SendMessageW(e, EM_SETLIMITTEXT, 5, 0);
            FillRangeText(dlg, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_RANGE, 1, 100);
            FillRangeText(dlg, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_RANGE, g_pageNumberLow, g_pageNumberHigh);
            const bool three = m && m->DateTimePage_DlgType == 3;
            Fill(dlg, IDC_STAMP_DIALOGS_DPE_PN_PAGE_NUM_FORMAT_LIST,
                 ListRows("DPE_PN_PageNumFormat", three ? WithoutSplitFormat : nullptr));
            Fill(dlg, IDC_STAMP_DIALOGS_DPE_PN_FONT_LIST, ListRows("DPE_PN_Font"));
            Fill(dlg, IDC_STAMP_DIALOGS_DPE_PN_FONT_SIZE_LIST, ListRows("DPE_PN_FontSize"));
            // These calls need the filled lists and the spin ranges set up above, and the
            // permission step must come after them because ChapterPages can enable the chapter
            // controls.
            PageFormatShow(dlg, s->session);
            PageFormatSample(dlg, s->session);
            ChapterPages(dlg, s->session);
            if (!HasChangePermission(s->session))
                Disable(dlg, {IDC_STAMP_DIALOGS_DPE_PN_PAGE_NUM_FORMAT, IDC_STAMP_DIALOGS_DPE_PN_PAGE_NUM_FORMAT_LIST,
                              IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT,
                              IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_SPIN, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_RANGE,
                              IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM, IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT,
                              IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_SPIN,
                              IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_RANGE, IDC_STAMP_DIALOGS_DPE_PN_FONT,
                              IDC_STAMP_DIALOGS_DPE_PN_FONT_LIST, IDC_STAMP_DIALOGS_DPE_PN_FONT_SIZE,
                              IDC_STAMP_DIALOGS_DPE_PN_FONT_SIZE_LIST, IDC_STAMP_DIALOGS_DPE_PN_PREVIEW,
                              IDC_STAMP_DIALOGS_DPE_PN_PREVIEW_EDIT, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_PREVIEW,
                              IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_PREVIEW_EDIT, IDC_STAMP_DIALOGS_DEFAULT});
            // The chapter's icons are hidden along with its controls, or they would be left
            // standing alone.
            if (!ChapterShown())
                Hide(dlg,
                     {IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT,
                      IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_SPIN, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_RANGE,
                      IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_RANGE_ICON, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_PREVIEW,
                      IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_PREVIEW_EDIT, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_PREVIEW_ICON});
            if (!m || !m->DPE_PN_Font) Hide(dlg, {IDC_STAMP_DIALOGS_DPE_PN_FONT, IDC_STAMP_DIALOGS_DPE_PN_FONT_LIST});
            if (!m || !m->DPE_PN_FontSize)
                Hide(dlg, {IDC_STAMP_DIALOGS_DPE_PN_FONT_SIZE, IDC_STAMP_DIALOGS_DPE_PN_FONT_SIZE_LIST});
            return TRUE;
        }
        case WM_COMMAND:
            if (!s) return FALSE;
            switch (wp) {
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_PN_PAGE_NUM_FORMAT_LIST, CBN_SELENDOK):
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_PN_FONT_LIST, CBN_SELENDOK):
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_PN_FONT_SIZE_LIST, CBN_SELENDOK):
                    PageFormatList(dlg, s, LOWORD(wp));
                    return TRUE;
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT, EN_CHANGE):
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_NUM_EDIT, EN_CHANGE):
                    PageFormatNumber(dlg, s, LOWORD(wp));
                    return TRUE;
                case MAKEWPARAM(IDOK, BN_CLICKED):
                    // A false result keeps the dialog open with the focus on the entry to correct.
                    if (PageFormatOk(dlg, s->session)) EndDialog(dlg, IDOK);
                    return TRUE;
                case MAKEWPARAM(IDCANCEL, BN_CLICKED):
                    // Needed because list choices and valid numbers are already in the document
                    // settings while the dialog is open.
                    s->copy.Restore(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case MAKEWPARAM(IDC_STAMP_DIALOGS_DEFAULT, BN_CLICKED): {
                    FocusDlgItem(dlg, IDC_STAMP_DIALOGS_DEFAULT);
                    OEMDEV* o = GetDocSettings(s->session);
                    const OEMDEV* d = GetDefaultSettings(Model(), s->session);
                    if (o && d) {
                        // The defaults are assigned directly, without ChangeValue or a constraint
                        // run, and hidden fields are reset too.
                        o->DateTimePageNo.bPN_PageNumFormat = d->DateTimePageNo.bPN_PageNumFormat;
                        o->DateTimePageNo.nPN_ChapterNum = d->DateTimePageNo.nPN_ChapterNum;
                        o->DateTimePageNo.nPN_StartNum = d->DateTimePageNo.nPN_StartNum;
                        o->DateTimePageNo.nPN_Font = d->DateTimePageNo.nPN_Font;
                        o->DateTimePageNo.nPN_FontSize = d->DateTimePageNo.nPN_FontSize;
                    }
                    // Done even if no defaults were found, so that an out-of-range number left in
                    // an edit is replaced by the stored one.
                    PageFormatShow(dlg, s->session);
                    PageFormatSample(dlg, s->session);
                    ChapterPages(dlg, s->session);
                    return TRUE;
                }
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, 4560); return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            // The handle is read from the state, so this has to come before Release.
            if (s && s->tip) DestroyWindow(s->tip);
            Release<PageFormatState>(dlg);
            return FALSE;
    }
    return FALSE;
}
