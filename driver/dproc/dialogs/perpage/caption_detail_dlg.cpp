// The Caption Detail popup (141) of the Per Page Setting dialog: direction, position, font, style,
// colour and size of the caption printed on an entry's tab. Changes go into the entry at once;
// Cancel puts the caption fields back from the work area's backup.
#include <cstring>

#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/work_area.h"
#include "framework/popup_kit.h"
#include "model_data.h"
#include "oemdev.h"
#include "framework/option_rows.h"
#include "pages/document/page_frame.h"
#include "stores/per_page_entry.h"
#include "dialogs/perpage/perpage_dialog.h"
#include "dialogs/perpage/perpage_handover.h"
#include "framework/font_names.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/layout_popups_ids.h"
#include "ids/perpage_popups_ids.h"
#include "texts/message_ids.h"

using namespace layout2;

// Runs a popup that edits the caption record inside one per-page entry. Open builds the font list,
// fills the controls and saves a copy of the record. From then on the combo, size and default
// handlers copy the record out of the entry, change fields and copy it back, so the entry is the
// state and the controls are set from it. CaptionDetailDlgProc offers a message to the shell first
// and routes what is left. OK judges the size text and closes, Cancel copies the saved record
// back, and both free the font list.
int CALLBACK EnumTrueTypeFontsProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM session);
void DrawCaptionColourItem(const DRAWITEMSTRUCT* item);

namespace {

constexpr WORD kDialog = 141;
// kFace is handled apart from the other combos: its rows are font names added as plain strings, so
// it has no line in kCombos.
constexpr int kOrient = IDC_PERPAGE_POPUPS_TAB_TEXT_ORIENTATION_LIST,
              kVertical = IDC_PERPAGE_POPUPS_TAB_TEXT_POSITION_V_LIST,
              kHorizontal = IDC_PERPAGE_POPUPS_TAB_TEXT_POSITION_H_LIST,
              kFace = IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_NAME_LIST, kStyle = IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_STYLE_LIST,
              kColour = IDC_PERPAGE_POPUPS_TAB_TEXT_COLOR_LIST;
constexpr int kSize = IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_SIZE_EDIT,
              kSizeSpin = IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_SIZE_SPIN, kSummary = IDC_PERPAGE_POPUPS_TAB_TEXT_PREVIEW;

// Each option combo with its list and the caption field it sets.
// The field is an offset: the caption record is packed.
struct CaptionCombo {
    int id;
    // Name under which FindBuiltInList finds the rows of the combo.
    const char* list;
    // Byte offset within PerPageTabText. FieldOf and SetField move a whole LONG there, so a field
    // of another width cannot be listed.
    size_t field;
    UINT height;
};
// Filling, selecting and storing all run over this table, so a new option combo needs a row here.
// WM_MEASUREITEM repeats the heights, 20 for the colours and 16 for the rest, and must be kept in
// step.
const CaptionCombo kCombos[] = {{kOrient, "TabTextOrientation", offsetof(PerPageTabText, nOrient), 16},
                                {kVertical, "TabTextPositionV", offsetof(PerPageTabText, nPositionV), 16},
                                {kHorizontal, "TabTextPositionH", offsetof(PerPageTabText, nPositionH), 16},
                                {kStyle, "TabTextFontStyle", offsetof(PerPageTabText, nStyle), 16},
                                {kColour, "TabTextColor", offsetof(PerPageTabText, TextColor), 20}};

// Copies the bytes out instead of casting a pointer, as a field of a packed record may lie at an
// address that does not suit a LONG.
LONG FieldOf(const PerPageTabText& t, size_t field) {
    LONG v = 0;
    std::memcpy(&v, reinterpret_cast<const BYTE*>(&t) + field, sizeof v);
    return v;
}
// Changes the given copy only; the entry follows when WriteCaption is called with it.
void SetField(PerPageTabText& t, size_t field, LONG v) {
    std::memcpy(reinterpret_cast<BYTE*>(&t) + field, &v, sizeof v);
}

// Switched off when the user lacks the change permission. OK, Cancel and help are left out, so the
// popup can still be closed and explained. New ids go above the closing 0.
const int kLocked[] = {IDC_PERPAGE_POPUPS_TAB_TEXT,
                       IDC_PERPAGE_POPUPS_TAB_TEXT_ORIENTATION,
                       IDC_PERPAGE_POPUPS_TAB_TEXT_ORIENTATION_LIST,
                       IDC_PERPAGE_POPUPS_TAB_TEXT_POSITION_V,
                       IDC_PERPAGE_POPUPS_TAB_TEXT_POSITION_V_LIST,
                       IDC_PERPAGE_POPUPS_TAB_TEXT_POSITION_H,
                       IDC_PERPAGE_POPUPS_TAB_TEXT_POSITION_H_LIST,
                       IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_SETTING,
                       IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_NAME,
                       IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_NAME_LIST,
                       IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_STYLE,
                       IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_STYLE_LIST,
                       IDC_PERPAGE_POPUPS_TAB_TEXT_COLOR,
                       IDC_PERPAGE_POPUPS_TAB_TEXT_COLOR_LIST,
                       IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_SIZE,
                       IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_SIZE_EDIT,
                       IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_SIZE_SPIN,
                       IDC_PERPAGE_POPUPS_DEFAULT,
                       0};
// Links a control to its help number. A label shares the number of its combo or edit, so both lead
// to the same help; the pair of zeros stays last.
const HelpPair kHelp[] = {{IDC_PERPAGE_POPUPS_TAB_TEXT_PREVIEW, DWORD(-1)},
                          {IDC_LAYOUT_POPUPS_PREVIEW, DWORD(-1)},
                          {IDC_PERPAGE_POPUPS_TAB_TEXT, 3610},
                          {IDC_PERPAGE_POPUPS_TAB_TEXT_ORIENTATION, 3620},
                          {IDC_PERPAGE_POPUPS_TAB_TEXT_ORIENTATION_LIST, 3620},
                          {IDC_PERPAGE_POPUPS_TAB_TEXT_POSITION_V, 3630},
                          {IDC_PERPAGE_POPUPS_TAB_TEXT_POSITION_V_LIST, 3630},
                          {IDC_PERPAGE_POPUPS_TAB_TEXT_POSITION_H, 3640},
                          {IDC_PERPAGE_POPUPS_TAB_TEXT_POSITION_H_LIST, 3640},
                          {IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_SETTING, 3650},
                          {IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_NAME, 3660},
                          {IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_NAME_LIST, 3660},
                          {IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_STYLE, 3670},
                          {IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_STYLE_LIST, 3670},
                          {IDC_PERPAGE_POPUPS_TAB_TEXT_COLOR, 3670},
                          {IDC_PERPAGE_POPUPS_TAB_TEXT_COLOR_LIST, 3670},
                          {IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_SIZE, 3680},
                          {IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_SIZE_EDIT, 3680},
                          {IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_SIZE_SPIN, 3680},
                          {IDC_PERPAGE_POPUPS_SEPARATOR, DWORD(-1)},
                          {IDC_PERPAGE_POPUPS_DEFAULT, 9510},
                          {0, 0}};

// Tip handle from StartTips, passed on to RunChange and Constrain. There is one variable for the
// module, so it holds the handle of one open popup at a time.
HWND g_tip = nullptr;

// Looks the entry up afresh from the dialog's page. The result can be null, which Open,
// WM_DRAWITEM and WM_COMMAND test before going on.
ISPerPage* Entry(HWND dlg) { return GetCaptionEntry(PageOf(dlg)); }

// The caption fields as one record (the entry is packed: copied, never referenced).
PerPageTabText ReadCaption(const ISPerPage* e) {
    PerPageTabText t;
    std::memcpy(&t, reinterpret_cast<const BYTE*>(e) + offsetof(ISPerPage, TabText), sizeof t);
    return t;
}
// Overwrites the whole record, so callers start from ReadCaption and change single fields. Writing
// a fresh PerPageTabText would wipe the fields that have no control here, such as nTabPos.
void WriteCaption(ISPerPage* e, const PerPageTabText& t) {
    std::memcpy(reinterpret_cast<BYTE*>(e) + offsetof(ISPerPage, TabText), &t, sizeof t);
}

// Without a model both limits are 0. A maximum below the minimum is raised to it, so the range
// cannot run backwards: 10 and 8 become 10 to 10.
void SizeLimits(LONG* lo, LONG* hi) {
    const ModelData* m = Model();
    *lo = m ? m->PerPageListCaptionSize_Min : 0;
    *hi = m ? m->PerPageListCaptionSize_Max : 0;
    if (*hi < *lo) *hi = *lo;
}

// Tells whether the direction with value 2 is on offer, judged by the model's Country. Without a
// model the code counts as 0 and the answer is no.
bool OffersVertical() {
    const ModelData* m = Model();
    const LONG c = m ? m->Country : 0;
    return c == 17 || c == 18 || c == 1028 || c == 2052;
}

// Row filter of the direction combo: drops the row with value 2 unless OffersVertical allows it,
// and keeps the others.
bool KeepDirection(const OptionItem* row, const void*) { return row->nValue != 2 || OffersVertical(); }

// Open has to build pCaptionFonts first, since the face combo is filled from that list and stays
// empty without it.
void FillCombos(HWND dlg) {
    for (const CaptionCombo& c : kCombos)
        FillRowCombo(dlg, c.id, reinterpret_cast<const OptionItem*>(FindBuiltInList(c.list)),
                     c.id == kOrient ? KeepDirection : nullptr, nullptr, c.height);
    // The names are added one by one below, so old ones are cleared first; otherwise a second call
    // would list them twice.
    SendDlgItemMessageW(dlg, kFace, CB_RESETCONTENT, 0, 0);
    const FrameworkWorkArea* w = FrameworkArea(PageOf(dlg));
    for (const FontNameNode* n = w && w->pCaptionFonts ? w->pCaptionFonts->First() : nullptr; n; n = n->pNext)
        SendDlgItemMessageW(dlg, kFace, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n->szKey));
}

// Shows the stored size moved into the limits, so 40 appears as 30 when the limits are 6 to 30.
// Setting the text raises EN_CHANGE, which leads to OnSize, so the number shown is also the one
// stored.
void ShowSize(HWND dlg) {
    LONG lo = 0, hi = 0;
    SizeLimits(&lo, &hi);
    LONG v = ReadCaption(Entry(dlg)).dwSize;
    v = v < lo ? lo : (v > hi ? hi : v);
    SetDlgItemInt(dlg, kSize, static_cast<UINT>(v), FALSE);
    SetSpinPos(dlg, kSizeSpin, v);
}

// Brings the combos into line with the entry. CB_SETCURSEL sends no selection notice, so this does
// not lead back into OnCombo.
void SelectAll(HWND dlg) {
    const PerPageTabText t = ReadCaption(Entry(dlg));
    // A value without a row, such as direction 2 where the filter dropped it, leaves the combo
    // with nothing selected instead of showing a wrong row.
    for (const CaptionCombo& c : kCombos)
        if (!SelectRowByValue(dlg, c.id, FieldOf(t, c.field)))
            SendDlgItemMessageW(dlg, c.id, CB_SETCURSEL, WPARAM(-1), 0);
    // The zeroed buffer supplies the terminator when the stored name fills its field, so it must
    // stay larger than szFontName.
    WCHAR face[33] = {};
    std::memcpy(face, t.szFontName, sizeof t.szFontName);
    // The search covers the whole list and ignores case. A face that is not installed gives
    // CB_ERR, which is -1 and clears the selection in the next call.
    const LRESULT at = SendDlgItemMessageW(dlg, kFace, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(face));
    SendDlgItemMessageW(dlg, kFace, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

// Only marks the preview as stale; the picture is drawn when WM_DRAWITEM arrives for kSummary.
void Summary(HWND dlg) { InvalidateRect(GetDlgItem(dlg, kSummary), nullptr, TRUE); }
void Hint(HWND dlg) { ShowHintText(dlg, PageOf(dlg), kDialog, TRUE); }

// The pointer is reset after the delete, because Open builds a new list only when it is null and
// FillCombos would otherwise walk freed memory.
void DestroyFonts(HWND dlg) {
    if (FrameworkWorkArea* w = FrameworkArea(PageOf(dlg)); w && w->pCaptionFonts) {
        delete w->pCaptionFonts;
        w->pCaptionFonts = nullptr;
    }
}

void Open(HWND dlg) {
    ApplyTexts(dlg, "Dlg_TabTextDetails");
    FrameworkWorkArea* w = FrameworkArea(PageOf(dlg));
    ISPerPage* e = Entry(dlg);
    // Ends the dialog directly and not through OnCancel, which would copy the work area's backup
    // over the entry although none has been taken yet.
    if (!w || !e) {
        EndDialog(dlg, IDCANCEL);
        return;
    }
    if (!w->pCaptionFonts) {
        // The list must be in the work area before the enumeration starts, because the callback
        // finds it there through the page it gets as parameter. Without a device context the list
        // stays empty and the popup still opens.
        w->pCaptionFonts = new FontNameList;
        if (HDC dc = GetDC(dlg)) {
            LOGFONTW all = {};
            // DEFAULT_CHARSET makes EnumFontFamiliesExW report fonts of all character sets, not
            // just those of one.
            all.lfCharSet = DEFAULT_CHARSET;
            EnumFontFamiliesExW(dc, &all, EnumTrueTypeFontsProc, reinterpret_cast<LPARAM>(PageOf(dlg)), 0);
            ReleaseDC(dlg, dc);
        }
    }
    // OnTabPopupSpin sets this flag. It is cleared here so that a mark left from earlier is not
    // taken for a spin step when ShowSize changes the edit.
    w->dwFlags = w->dwFlags & ~static_cast<DWORD>(FRAMEWORK_FLAG_SPIN_EDIT);
    g_tip = StartTips(dlg);
    // A tab beyond the set's number of tabs continues after the previous tab entry instead.
    PerPageTabText t = ReadCaption(e);
    // An entry with fgUseTabPaper 2 is measured against the second tab set, index 1, and other
    // values against the first. With 5 tabs in that set, a stored position of 6 becomes 0.
    const LONG set = e->fgUseTabPaper == 2 ? 1 : 0;
    if (t.nTabPos > ReadTabSet(HandOverList(PageOf(dlg)), set).nNumberOfTab) {
        t.nTabPos = 0;
        WriteCaption(e, t);
    }
    // The rows have to be in the combos before SelectAll can pick one.
    FillCombos(dlg);
    SelectAll(dlg);
    SetSpinBase10(dlg, kSizeSpin);
    LONG lo = 0, hi = 0;
    SizeLimits(&lo, &hi);
    LimitEdit(dlg, kSize, GetMaxDigitCountL(lo, hi));
    // The range goes in before ShowSize sets the position, as an up-down holds its position within
    // its range.
    SetSpinRange(dlg, kSizeSpin, lo, hi);
    ShowSize(dlg);
    const ModelData* m = Model();
    // A model without caption colours gets neither the label nor the combo, while the stored
    // colour stays in the record. With no model at all both remain visible.
    if (m && !m->PPS_TabTextColor) {
        ShowDlgItem(dlg, IDC_PERPAGE_POPUPS_TAB_TEXT_COLOR, FALSE);
        ShowDlgItem(dlg, kColour, FALSE);
    }
    // Comes after the filling, so a user without the permission still sees the current values in
    // the disabled controls.
    if (!HasChangePermission(PageOf(dlg))) EnableIds(dlg, kLocked, FALSE);
    // The backup is taken after the corrections above, so Cancel returns to the corrected record,
    // with nTabPos 0 where it was too high.
    std::memcpy(w->CaptionBackup, reinterpret_cast<const BYTE*>(e) + offsetof(ISPerPage, TabText),
                sizeof w->CaptionBackup);
    Hint(dlg);
}

// Puts the chosen row into one field of a copy. RunChange then gets the bytes concerned, a step
// that writes the copy into the entry and a step that selects the rows again from the entry.
void OnCombo(HWND dlg, int id) {
    ISPerPage* e = Entry(dlg);
    PerPageTabText t = ReadCaption(e);
    if (id == kFace) {
        const LRESULT at = SendDlgItemMessageW(dlg, kFace, CB_GETCURSEL, 0, 0);
        WCHAR face[LF_FULLFACESIZE + 1] = {};
        // CB_GETLBTEXT takes no buffer size, so the length is asked first. With nothing selected,
        // or a name longer than the buffer, the entry stays as it was.
        if (at < 0 || SendDlgItemMessageW(dlg, kFace, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0) > LF_FULLFACESIZE)
            return;
        SendDlgItemMessageW(dlg, kFace, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(face));
        // Zeroing first removes the tail of a longer old name. At most 31 characters are copied,
        // so a name of 40 is cut to its first 31.
        std::memset(t.szFontName, 0, sizeof t.szFontName);
        std::memcpy(t.szFontName, face, static_cast<size_t>(lstrlenW(face) < 31 ? lstrlenW(face) : 31) * sizeof(WCHAR));
    } else {
        const CaptionCombo* c = nullptr;
        for (const CaptionCombo& k : kCombos)
            if (k.id == id) c = &k;
        const OptionItem* row = c ? SelectedRow(dlg, id) : nullptr;
        // A combo outside the table or without a selected row changes nothing.
        if (!row) return;
        SetField(t, c->field, row->nValue);
    }
    // The first step captures t by reference, so it has to run before OnCombo returns.
    RunChange(
        PopupRoad(dlg, PageOf(dlg), g_tip, static_cast<WORD>(id), kDialog, TRUE),
        {Member{reinterpret_cast<BYTE*>(e) + offsetof(ISPerPage, TabText), sizeof t}},
        [e, &t](HWND, SheetPage*) {
            WriteCaption(e, t);
            return true;
        },
        [](HWND d, SheetPage*) { SelectAll(d); });
    Summary(dlg);
}

// Runs on a change of the size text, typed or set by code. Only a number within the limits reaches
// the entry: with a minimum of 6, the 1 typed on the way to 12 is skipped, the entry keeps its
// last good size and OnOK judges the final text.
void OnSize(HWND dlg) {
    WCHAR text[16] = {};
    FilterEdit(dlg, kSize, text, 16, false, false);
    // An emptied edit is left alone, so that the user can clear it and type anew.
    if (!text[0]) return;
    BOOL ok = FALSE;
    const LONG v = static_cast<LONG>(GetDlgItemInt(dlg, kSize, &ok, FALSE));
    // A spin step has already moved the position, so only typed text is carried over to the
    // up-down. TakeSpinMarker stands first in the condition so that it runs even when the number
    // does not parse.
    if (!TakeSpinMarker(dlg) && ok) SetSpinPos(dlg, kSizeSpin, v);
    LONG lo = 0, hi = 0;
    SizeLimits(&lo, &hi);
    if (ok && v >= lo && v <= hi) {
        ISPerPage* e = Entry(dlg);
        PerPageTabText t = ReadCaption(e);
        t.dwSize = v;
        WriteCaption(e, t);
    }
    InvalidateRect(dlg, nullptr, TRUE);
}

// Takes the listed fields from the entry template and keeps the rest of the record, nTabPos among
// them. The controls are refreshed after Constrain, so they show what the entry holds once the
// constraints have run.
void OnDefault(HWND dlg) {
    FocusDlgItem(dlg, IDC_PERPAGE_POPUPS_DEFAULT);
    ISPerPage* e = Entry(dlg);
    PerPageTabText t = ReadCaption(e);
    const PerPageTabText d = ReadCaption(&PerPageEntryTemplate());
    t.nOrient = d.nOrient;
    t.nPositionV = d.nPositionV;
    t.nPositionH = d.nPositionH;
    std::memcpy(t.szFontName, d.szFontName, sizeof t.szFontName);
    t.nStyle = d.nStyle;
    t.dwSize = d.dwSize;
    t.TextColor = d.TextColor;
    t.nRealTabPos = d.nRealTabPos;
    WriteCaption(e, t);
    Constrain(dlg, g_tip, 0);
    Hint(dlg);
    SelectAll(dlg);
    ShowSize(dlg);
    Summary(dlg);
}

// The entry already holds the changes, so only the size text is left to judge, as OnSize skips bad
// input silently. An empty, unreadable or out-of-range size brings a message with both limits and
// keeps the popup and its font list alive.
void OnOK(HWND dlg) {
    LONG lo = 0, hi = 0;
    SizeLimits(&lo, &hi);
    WCHAR text[16] = {};
    EditText(dlg, kSize, text, 16);
    BOOL ok = FALSE;
    const LONG v = static_cast<LONG>(GetDlgItemInt(dlg, kSize, &ok, FALSE));
    if (!text[0] || !ok || v < lo || v > hi) {
        MsgBoxById(dlg, MSG_SETTING_ERROR, MSG_OUT_OF_RANGE, MSG_CAPTION_FONT_SIZE_RANGE, MB_OK | MB_ICONWARNING, lo,
                   hi);
        FocusDlgItem(dlg, kSize);
        return;
    }
    DestroyFonts(dlg);
    EndDialog(dlg, IDOK);
}

// Copies the bytes saved by Open over the caption part of the entry. Without an entry or a work
// area the copy is left out and the popup closes all the same.
void OnCancel(HWND dlg) {
    FrameworkWorkArea* w = FrameworkArea(PageOf(dlg));
    if (ISPerPage* e = Entry(dlg); e && w)
        std::memcpy(reinterpret_cast<BYTE*>(e) + offsetof(ISPerPage, TabText), w->CaptionBackup,
                    sizeof w->CaptionBackup);
    DestroyFonts(dlg);
    EndDialog(dlg, IDCANCEL);
}

// The help button has two roles: normally it opens topic 3600, while in clip-test mode it runs
// checks over labels, combos and buttons, enclosed by two trace calls with the title.
void OnHelp(HWND dlg) {
    if (!IsClipTestMode(dlg, GetSessionPrinter(PageOf(dlg)))) {
        ShowHelpTopic(dlg, 3600);
        return;
    }
    const WCHAR* title = u"Tab Text Details Dialog";
    ClipTest_Trace(title, TRUE);
    ClipTest_CheckItem(dlg, IDC_PERPAGE_POPUPS_TAB_TEXT, 5, 0);
    const struct {
        int label, combo;
        const char16_t* name;
        LONG margin;
    } rows[] = {{IDC_PERPAGE_POPUPS_TAB_TEXT_ORIENTATION, kOrient, u"TabTextOrientation Combo", 20},
                {IDC_PERPAGE_POPUPS_TAB_TEXT_POSITION_V, kVertical, u"TabTextPositionV Combo", 20},
                {IDC_PERPAGE_POPUPS_TAB_TEXT_POSITION_H, kHorizontal, u"TabTextPositionH Combo", 20}};
    for (const auto& r : rows) {
        ClipTest_CheckItem(dlg, r.label, 2, 0);
        ClipTest_CheckComboItems(dlg, r.combo, r.name, r.margin, 0);
    }
    ClipTest_CheckItem(dlg, IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_SETTING, 5, 0);
    ClipTest_CheckItem(dlg, IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_NAME, 2, 0);
    ClipTest_CheckComboItems(dlg, kFace, u"TabTextFontName Combo", 0, 0);
    ClipTest_CheckItem(dlg, IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_STYLE, 2, 0);
    ClipTest_CheckComboItems(dlg, kStyle, u"TabTextFontStyle Combo", 20, 0);
    ClipTest_CheckItem(dlg, IDC_PERPAGE_POPUPS_TAB_TEXT_FONT_SIZE, 2, 0);
    for (int id : {IDOK, IDCANCEL, IDC_PERPAGE_POPUPS_DEFAULT, 9}) ClipTest_CheckItem(dlg, id, 1, 0);
    ClipTest_Trace(title, FALSE);
}

// True for the combos of kCombos. kFace is not among them, so WM_COMMAND tests for it separately.
bool IsOptionCombo(UINT id) {
    for (const CaptionCombo& c : kCombos)
        if (static_cast<UINT>(c.id) == id) return true;
    return false;
}

// The swatch of each caption colour (COLORREF values of the colour list).
struct Swatch {
    LONG colour;
    WORD image;
};
// A COLORREF keeps red in its lowest byte, so 0xFF0000 is blue and gives 1125, while 0x0000FF is
// red and gives 1135.
constexpr Swatch kSwatches[] = {{0x000000, 1124}, {0xFF0000, 1125}, {0xFFFF00, 1126}, {0x808080, 1127},
                                {0x008000, 1128}, {0x00FF00, 1129}, {0xFF00FF, 1130}, {0x000080, 1131},
                                {0x800000, 1132}, {0x008080, 1133}, {0x800080, 1134}, {0x0000FF, 1135},
                                {0xC0C0C0, 1136}, {0x808000, 1137}, {0x00FFFF, 1138}};

}  // namespace

// Only an exact match counts. The answer 0 means that the colour has no swatch, as for 0x123456.
WORD CaptionColourSwatch(LONG colour) {
    for (const Swatch& s : kSwatches)
        if (s.colour == colour) return s.image;
    return 0;
}

void DrawCaptionColourItem(const DRAWITEMSTRUCT* item) {
    const auto* row = reinterpret_cast<const OptionItem*>(item->itemData);
    // Windows passes an item number of -1 for an empty combo, and item data of 0 leaves no row to
    // read; neither has anything to draw.
    if (item->itemID == static_cast<UINT>(-1) || !row) return;
    if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        DrawItemBackground(item);
        const WORD swatch = CaptionColourSwatch(row->nValue);
        // A colour without a swatch passes 0 for both image numbers, so the second one is never
        // given alone.
        DrawListItem(item, NO_ICON_COLUMN, 0, swatch, swatch ? 1063 : 0, 0, 16, 16, RowText(row));
    }
    // The focus mark comes last, since the background painted above would cover it. It is drawn on
    // a focus change and again when a focused row is redrawn.
    if ((item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS)) DrawRowFocus(item);
}

// Gets the page as its parameter, not the list, and hands the face on to EnumTrueTypeFaceProc with
// the list from the work area. It answers 1 in any case, so the enumeration is not cut short.
int CALLBACK EnumTrueTypeFontsProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM session) {
    const FrameworkWorkArea* w = FrameworkArea(PageOf(session));
    if (w && w->pCaptionFonts) EnumTrueTypeFaceProc(font, metrics, type, reinterpret_cast<LPARAM>(w->pCaptionFonts));
    return 1;
}

namespace {
// Gives OfferShell the dialog number, the help table and Open, which is reached through this
// record and not from the switch below.
const PopupShell kShell = {kDialog, true, Open, TRUE, kHelp};
}  // namespace

// The shell sees the message first, and what it answers does not reach the switch. Drawing, spin
// steps and commands are handled here.
INT_PTR CALLBACK CaptionDetailDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR answer = 0;
    if (OfferShell(dlg, message, wp, lp, kShell, &answer)) return answer;
    switch (message) {
        case WM_MEASUREITEM:
            // Windows asks for the height of fixed-height owner-drawn combos before WM_INITDIALOG,
            // so the answer must not rely on anything that Open prepares.
            if (auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp); m && IsOptionCombo(m->CtlID)) {
                m->itemHeight = m->CtlID == kColour ? 20 : 16;
                return TRUE;
            }
            return FALSE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item || !Entry(dlg)) return FALSE;
            // kColour is tested before IsOptionCombo, which is true for it as well and would send
            // it to DrawRowItem.
            if (item->CtlID == kColour)
                DrawCaptionColourItem(item);
            else if (IsOptionCombo(item->CtlID))
                DrawRowItem(item);
            else if (item->CtlID == kSummary)
                DrawCaptionDetailSummary(PageOf(dlg), item->hDC, item);
            else if (item->CtlID == ID_HINT_LAMP)
                DrawBitmapItem(item);
            else
                ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
            return TRUE;
        }
        case WM_NOTIFY: {
            const auto* h = reinterpret_cast<const NMHDR*>(lp);
            if (!h || h->code != static_cast<UINT>(UDN_DELTAPOS) || h->idFrom != kSizeSpin) return FALSE;
            // A dialog procedure hands over the answer to a notification through DWLP_MSGRESULT.
            // The 1 from OnTabPopupSpin keeps the up-down from moving by itself, since that
            // function has already set the position.
            SetWindowLongPtrW(dlg, DWLP_MSGRESULT,
                              OnTabPopupSpin(dlg, PageOf(dlg), reinterpret_cast<const NMUPDOWN*>(lp)));
            return TRUE;
        }
        case WM_COMMAND: {
            // OnCombo, OnSize and OnDefault use the entry unchecked, so a command that arrives
            // without one is dropped here.
            if (!Entry(dlg)) return FALSE;
            const int id = LOWORD(wp), code = HIWORD(wp);
            switch (id) {
                case IDOK: OnOK(dlg); return TRUE;
                case IDCANCEL: OnCancel(dlg); return TRUE;
                case 9: OnHelp(dlg); return TRUE;
                case IDC_PERPAGE_POPUPS_DEFAULT: OnDefault(dlg); return TRUE;
                case kSize:
                    if (code == EN_CHANGE) OnSize(dlg);
                    return TRUE;
                default: break;
            }
            // CBN_SELENDOK comes when the user confirms a choice, so browsing the open list and
            // leaving it with Esc changes nothing.
            if ((id == kFace || IsOptionCombo(static_cast<UINT>(id))) && code == CBN_SELENDOK) {
                OnCombo(dlg, id);
                return TRUE;
            }
            return FALSE;
        }
        case WM_DESTROY: g_tip = nullptr; return FALSE;
        default: return FALSE;
    }
}
