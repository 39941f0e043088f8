// The crop mark popup (225): where the marks stand, the corner shape and length, their offsets, the
// imposition they follow and duplex; the picture on the left shows the marks on a stylised sheet.
// The Overlay page keeps the on/off switch.
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/text_rules.h"
#include "framework/preview/picture_blits.h"
#include "framework/preview/sheet_geometry.h"
#include "dialogs/layout/shift_and_binding_popups.h"
#include "framework/popup_kit.h"
#include "model_data.h"
#include "oemdev.h"
#include "framework/option_rows.h"
#include "pages/document/page_frame.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/layout_popups2_ids.h"

using namespace layout2;

namespace {

// Runs a modal popup whose edits go into the settings record while it is open, not only on OK.
// Open fills the controls from that record, the On... handlers write single fields back, and OnOK
// rereads every control before it closes the dialog. CropMarkDlgProc offers each message to the
// shared popup shell first and sends the rest to a handler by control id, using the kLengths and
// kChoices tables. The functions outside the unnamed namespaces work from a session or plain
// numbers, so they need none of the tables.
constexpr WORD kDialog = 225;
constexpr int kPosition = IDC_LAYOUT_POPUPS2_CM_POSITION_LIST, kCornerType = IDC_LAYOUT_POPUPS2_CM_CORNER_TYPE_LIST,
              kImposition = IDC_LAYOUT_POPUPS2_CM_WITH_IMPOSITION_LIST, kDuplex = IDC_LAYOUT_POPUPS2_CM_WITH_DUPLEX,
              kPreview = IDC_LAYOUT_POPUPS2_CM_PREVIEW;
// Zero-terminated for EnableIds. UpdateCropMarkControls greys these when the position is 2, the
// choice that draws no corner marks.
const int kCorner[] = {IDC_LAYOUT_POPUPS2_CM_CORNER_TYPE,
                       IDC_LAYOUT_POPUPS2_CM_CORNER_TYPE_LIST,
                       IDC_LAYOUT_POPUPS2_CM_CORNER_LENGTH,
                       IDC_LAYOUT_POPUPS2_CM_CORNER_LENGTH_EDIT,
                       IDC_LAYOUT_POPUPS2_CM_CORNER_LENGTH_SPIN,
                       IDC_LAYOUT_POPUPS2_CM_CORNER_LENGTH_RANGE,
                       0};
// Everything that changes a setting, with its labels and the picture. UpdateCropMarkControls only
// ever disables this set and never turns it back on. A new control that edits a setting belongs
// here too, or it stays usable without change permission.
const int kLocked[] = {IDC_LAYOUT_POPUPS2_CM_POSITION,
                       IDC_LAYOUT_POPUPS2_CM_POSITION_LIST,
                       IDC_LAYOUT_POPUPS2_CM_CORNER_TYPE,
                       IDC_LAYOUT_POPUPS2_CM_CORNER_TYPE_LIST,
                       IDC_LAYOUT_POPUPS2_CM_CORNER_LENGTH,
                       IDC_LAYOUT_POPUPS2_CM_CORNER_LENGTH_EDIT,
                       IDC_LAYOUT_POPUPS2_CM_CORNER_LENGTH_SPIN,
                       IDC_LAYOUT_POPUPS2_CM_CORNER_LENGTH_RANGE,
                       IDC_LAYOUT_POPUPS2_CM_OFFSET,
                       IDC_LAYOUT_POPUPS2_CM_OFFSET_X,
                       IDC_LAYOUT_POPUPS2_CM_OFFSET_X_EDIT,
                       IDC_LAYOUT_POPUPS2_CM_OFFSET_X_SPIN,
                       IDC_LAYOUT_POPUPS2_CM_OFFSET_X_RANGE,
                       IDC_LAYOUT_POPUPS2_CM_OFFSET_Y,
                       IDC_LAYOUT_POPUPS2_CM_OFFSET_Y_EDIT,
                       IDC_LAYOUT_POPUPS2_CM_OFFSET_Y_SPIN,
                       IDC_LAYOUT_POPUPS2_CM_OFFSET_Y_RANGE,
                       IDC_LAYOUT_POPUPS2_CM_WITH_IMPOSITION,
                       IDC_LAYOUT_POPUPS2_CM_WITH_IMPOSITION_LIST,
                       IDC_LAYOUT_POPUPS2_CM_WITH_DUPLEX,
                       IDC_LAYOUT_POPUPS2_CM_PREVIEW,
                       IDC_LAYOUT_POPUPS2_DEFAULT,
                       0};
// The WM_DRAWITEM loop stops at the closing 0, so keep it last when adding an icon.
const int kStopIcons[] = {IDC_LAYOUT_POPUPS2_CM_CORNER_TYPE_ICON,     IDC_LAYOUT_POPUPS2_CM_CORNER_LENGTH_ICON,
                          IDC_LAYOUT_POPUPS2_CM_WITH_IMPOSITION_ICON, IDC_LAYOUT_POPUPS2_CM_WITH_DUPLEX_ICON,
                          IDC_LAYOUT_POPUPS2_CM_OFFSET_ICON,          0};
// The label, edit, spin, range text and icon of one setting share a help number, so help is the
// same wherever the user points. The list ends with the {0, 0} pair.
const HelpPair kHelp[] = {{IDC_LAYOUT_POPUPS2_CM_POSITION, 40003},
                          {IDC_LAYOUT_POPUPS2_CM_POSITION_LIST, 40003},
                          {IDC_LAYOUT_POPUPS2_CM_CORNER_TYPE, 40004},
                          {IDC_LAYOUT_POPUPS2_CM_CORNER_TYPE_LIST, 40004},
                          {IDC_LAYOUT_POPUPS2_CM_CORNER_TYPE_ICON, 40004},
                          {IDC_LAYOUT_POPUPS2_CM_CORNER_LENGTH, 40005},
                          {IDC_LAYOUT_POPUPS2_CM_CORNER_LENGTH_EDIT, 40005},
                          {IDC_LAYOUT_POPUPS2_CM_CORNER_LENGTH_SPIN, 40005},
                          {IDC_LAYOUT_POPUPS2_CM_CORNER_LENGTH_RANGE, 40005},
                          {IDC_LAYOUT_POPUPS2_CM_CORNER_LENGTH_ICON, 40005},
                          {IDC_LAYOUT_POPUPS2_CM_OFFSET_ICON, 40006},
                          {IDC_LAYOUT_POPUPS2_CM_OFFSET, 40006},
                          {IDC_LAYOUT_POPUPS2_CM_OFFSET_X, 40006},
                          {IDC_LAYOUT_POPUPS2_CM_OFFSET_X_EDIT, 40006},
                          {IDC_LAYOUT_POPUPS2_CM_OFFSET_X_SPIN, 40006},
                          {IDC_LAYOUT_POPUPS2_CM_OFFSET_X_RANGE, 40006},
                          {IDC_LAYOUT_POPUPS2_CM_OFFSET_Y, 40007},
                          {IDC_LAYOUT_POPUPS2_CM_OFFSET_Y_EDIT, 40007},
                          {IDC_LAYOUT_POPUPS2_CM_OFFSET_Y_SPIN, 40007},
                          {IDC_LAYOUT_POPUPS2_CM_OFFSET_Y_RANGE, 40007},
                          {IDC_LAYOUT_POPUPS2_CM_WITH_IMPOSITION, 40008},
                          {IDC_LAYOUT_POPUPS2_CM_WITH_IMPOSITION_LIST, 40008},
                          {IDC_LAYOUT_POPUPS2_CM_WITH_IMPOSITION_ICON, 40008},
                          {IDC_LAYOUT_POPUPS2_CM_WITH_DUPLEX, 40009},
                          {IDC_LAYOUT_POPUPS2_CM_WITH_DUPLEX_ICON, 40009},
                          {IDC_LAYOUT_POPUPS2_DEFAULT, 9510},
                          {IDC_LAYOUT_POPUPS2_SEPARATOR, DWORD(-1)},
                          {0, 0}};

// Set by Open and cleared on WM_DESTROY. One variable serves the whole file, so it can follow only
// one open popup at a time.
HWND g_tip = nullptr;

// The packed records are read and written by value, field by field.
enum LengthField { kCornerLength, kOffsetX, kOffsetY };
enum ChoiceField { kPositionField, kCornerTypeField, kImpositionField };

// Any field other than the corner length and offset X falls through to offset Y, so a new enum
// value needs its own branch here, in SetLength and in RangeOf.
LONG GetLength(const OEMDEV* o, LengthField f) {
    return f == kCornerLength ? o->nCM_CornerLength : (f == kOffsetX ? o->nCM_OffsetX : o->nCM_OffsetY);
}
// The record holds 16-bit values, so v must fit a SHORT. ReadLength checks typed text against the
// model's range first, and OnDefault copies from a record with the same fields.
void SetLength(OEMDEV* o, LengthField f, LONG v) {
    const SHORT s = static_cast<SHORT>(v);
    if (f == kCornerLength)
        o->nCM_CornerLength = s;
    else if (f == kOffsetX)
        o->nCM_OffsetX = s;
    else
        o->nCM_OffsetY = s;
}
// As with lengths, the last branch catches everything that is not named, so a new field must be
// added both here and in SetChoice.
LONG GetChoice(const OEMDEV* o, ChoiceField f) {
    return f == kPositionField ? o->nCM_Position : (f == kCornerTypeField ? o->nCM_CornerType : o->nCM_WithImposition);
}
void SetChoice(OEMDEV* o, ChoiceField f, LONG v) {
    const SHORT s = static_cast<SHORT>(v);
    if (f == kPositionField)
        o->nCM_Position = s;
    else if (f == kCornerTypeField)
        o->nCM_CornerType = s;
    else
        o->nCM_WithImposition = s;
}

// A length: its edit box, up-down, range label, settings field and message entry.
struct Length {
    int edit, spin, label;
    LengthField field;
    // Passed to ShowCropMarkRangeError when OnOK refuses this length.
    LONG entry;
};
// OnOK checks in this order and stops at the first bad entry, so the order decides which edit box
// gets the focus when several are wrong.
const Length kLengths[] = {
    {IDC_LAYOUT_POPUPS2_CM_CORNER_LENGTH_EDIT, IDC_LAYOUT_POPUPS2_CM_CORNER_LENGTH_SPIN,
     IDC_LAYOUT_POPUPS2_CM_CORNER_LENGTH_RANGE, kCornerLength, 604},
    {IDC_LAYOUT_POPUPS2_CM_OFFSET_X_EDIT, IDC_LAYOUT_POPUPS2_CM_OFFSET_X_SPIN, IDC_LAYOUT_POPUPS2_CM_OFFSET_X_RANGE,
     kOffsetX, 605},
    {IDC_LAYOUT_POPUPS2_CM_OFFSET_Y_EDIT, IDC_LAYOUT_POPUPS2_CM_OFFSET_Y_SPIN, IDC_LAYOUT_POPUPS2_CM_OFFSET_Y_RANGE,
     kOffsetY, 606},
};

struct Choice {
    int combo;
    // Name of the built-in list that supplies the combo's rows; ListOf looks it up.
    const char* list;
    ChoiceField field;
};
const Choice kChoices[] = {{kPosition, "CM_Position", kPositionField},
                           {kCornerType, "CM_CornerType", kCornerTypeField},
                           {kImposition, "CM_WithImposition", kImpositionField}};

// Gives the bounds in the stored unit, 0.1 mm. Without a model both bounds are 0, so ReadLength
// then accepts nothing but zero.
void RangeOf(const Length& l, LONG* lo, LONG* hi) {
    const ModelData* m = Model();
    *lo = *hi = 0;
    if (!m) return;
    if (l.field == kCornerLength)
        *lo = m->CM_CornerLength_Min, *hi = m->CM_CornerLength_Max;
    else if (l.field == kOffsetX)
        *lo = m->CM_OffsetX_Min, *hi = m->CM_OffsetX_Max;
    else
        *lo = m->CM_OffsetY_Min, *hi = m->CM_OffsetY_Max;
}

// May return null; Open then leaves the combo unfilled.
const OptionItem* ListOf(const Choice& c) { return reinterpret_cast<const OptionItem*>(FindBuiltInList(c.list)); }

// Returns null for any other control, which lets WM_COMMAND go on to try the combos.
const Length* LengthOfEdit(int id) {
    for (const Length& l : kLengths)
        if (l.edit == id) return &l;
    return nullptr;
}

// Setting the text makes each edit box send EN_CHANGE, so OnLengthEdit runs inside this loop and
// reads the same value back. Settings must therefore be valid before the call.
void ShowLengths(HWND dlg) {
    const OEMDEV* o = Settings(dlg);
    for (const Length& l : kLengths) {
        const LONG v = GetLength(o, l.field);
        WCHAR text[24] = {};
        FormatFixed1(v, text, 24);
        SetDlgItemTextW(dlg, l.edit, text);
        SetSpinPos(dlg, l.spin, v);
    }
}

// CB_SETCURSEL sends no selection notification, so refilling the combos here does not run
// OnChoice.
void ShowChoices(HWND dlg) {
    const OEMDEV* o = Settings(dlg);
    for (const Choice& c : kChoices) {
        // Drops the old selection first, so a row shown afterwards comes from SelectRowByValue and
        // not from an earlier value.
        SendDlgItemMessageW(dlg, c.combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        SelectRowByValue(dlg, c.combo, GetChoice(o, c.field));
    }
    Check(dlg, kDuplex, o->bCM_WithDuplex != 0);
}

// The preview is the dialog's own picture control.
void Redraw(HWND dlg) { InvalidateRect(GetDlgItem(dlg, kPreview), nullptr, FALSE); }

// The value of the text in 0.1 mm when it may be stored.
bool ReadLength(HWND dlg, const Length& l, LONG* value) {
    WCHAR text[64] = {};
    EditText(dlg, l.edit, text, 64);
    // The empty test is needed here because IsNumberTextValid accepts empty text.
    if (!text[0] || !IsNumberTextValid(text)) return false;
    // Goes from hundredths to the stored tenths and truncates toward zero: a parsed 127 becomes
    // 12, and -127 becomes -12.
    const LONG v = ParseHundredths(text) / 10;
    LONG lo = 0, hi = 0;
    RangeOf(l, &lo, &hi);
    if (v < lo || v > hi) return false;
    *value = v;
    return true;
}

// Runs on every keystroke. Half-typed text such as "-" fails ReadLength, so the setting and the
// picture keep the last good value and no message appears; OnOK is where a bad length is reported.
void OnLengthEdit(HWND dlg, const Length& l) {
    // The fourth argument is true for the two offsets and false for the corner length.
    EditIntoSpin(dlg, l.edit, l.spin, l.edit != IDC_LAYOUT_POPUPS2_CM_CORNER_LENGTH_EDIT, false);
    LONG v = 0;
    if (ReadLength(dlg, l, &v)) {
        SetLength(Settings(dlg), l.field, v);
        Redraw(dlg);
    }
    UpdateCropMarkControls(dlg, PageOf(dlg));
    InvalidateRect(GetDlgItem(dlg, l.spin), nullptr, TRUE);
}

// Stores nothing itself. The new text in the edit box raises EN_CHANGE, and OnLengthEdit then
// writes the setting, so typing and spinning share one path.
void OnSpin(HWND dlg, const NMUPDOWN* ud) {
    for (const Length& l : kLengths) {
        if (static_cast<int>(ud->hdr.idFrom) == l.spin) SpinIntoEdit(dlg, ud, l.spin, l.edit, 1);
    }
}

void OnChoice(HWND dlg, const Choice& c) {
    OEMDEV* o = Settings(dlg);
    const OptionItem* row = SelectedRow(dlg, c.combo);
    if (!row) return;
    // Names the field as a Member, which ChangeValue takes and the callback below can read again
    // through ReadMember.
    const Member field = c.field == kPositionField     ? OEM_MEMBER(o, nCM_Position)
                         : c.field == kCornerTypeField ? OEM_MEMBER(o, nCM_CornerType)
                                                       : OEM_MEMBER(o, nCM_WithImposition);
    // Only the low byte of the row's value is stored, for example 0x0102 gives 2. OnOK uses the
    // same mask, so both paths store the same number.
    ChangeValue(PopupRoad(dlg, PageOf(dlg), g_tip, static_cast<WORD>(c.combo)), field, row->nValue & 0xFF,
                [&c, field](HWND d, SheetPage*) {
                    // Reselects from what the field holds when the callback runs, not from the row
                    // the user picked, so the combo cannot disagree with the record. Capturing c
                    // by reference relies on it being an element of the static kChoices table.
                    SendDlgItemMessageW(d, c.combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
                    SelectRowByValue(d, c.combo, ReadMember(field));
                });
    UpdateCropMarkControls(dlg, PageOf(dlg));
    Redraw(dlg);
}

// The preview does not read bCM_WithDuplex, so changing it needs no Redraw here.
void OnDuplex(HWND dlg) {
    OEMDEV* o = Settings(dlg);
    ChangeValue(PopupRoad(dlg, PageOf(dlg), g_tip, kDuplex), OEM_MEMBER(o, bCM_WithDuplex),
                Checked(dlg, kDuplex) ? 1 : 0, [o](HWND d, SheetPage*) { Check(d, kDuplex, o->bCM_WithDuplex != 0); });
    UpdateCropMarkControls(dlg, PageOf(dlg));
}

// The order matters. Constrain runs before SaveCopy, so the copy holds the constrained settings.
// The combos need their rows before ShowChoices can select one, and the spins need their range
// before ShowLengths, because an up-down control clamps a position to its current range.
void Open(HWND dlg) {
    SheetPage* s = PageOf(dlg);
    ApplyTexts(dlg, "Dlg_CropMark");
    g_tip = StartTips(dlg);
    Constrain(dlg, nullptr, 0);
    ShowHintText(dlg, s, kDialog, TRUE);
    SaveCopy(dlg);
    TakeSpinMarker(dlg);
    for (const Length& l : kLengths) {
        LONG lo = 0, hi = 0;
        RangeOf(l, &lo, &hi);
        SetSpinBase10(dlg, l.spin);
        SetSpinRange(dlg, l.spin, lo, hi);
        SetCropMarkRange(dlg, lo, hi, l.edit, l.label);
    }
    for (const Choice& c : kChoices)
        if (const OptionItem* list = ListOf(c)) FillRowCombo(dlg, c.combo, list, nullptr, nullptr, 16);
    ShowChoices(dlg);
    ShowLengths(dlg);
    UpdateCropMarkControls(dlg, s);
}

// Stores field by field as it goes, so the choices are already written when a length is refused.
// The dialog closes only after every control has given a usable value.
void OnOK(HWND dlg) {
    OEMDEV* o = Settings(dlg);
    for (const Choice& c : kChoices) {
        const OptionItem* row = SelectedRow(dlg, c.combo);
        // With no row selected there is nothing to store, so the dialog stays open with the focus
        // on that combo.
        if (!row) {
            FocusDlgItem(dlg, c.combo);
            return;
        }
        SetChoice(o, c.field, row->nValue & 0xFF);
    }
    o->bCM_WithDuplex = Checked(dlg, kDuplex) ? 1 : 0;
    for (const Length& l : kLengths) {
        LONG v = 0;
        // Empty, malformed and out-of-range text all fail here and lead to the same message, which
        // names the permitted range.
        if (ReadLength(dlg, l, &v)) {
            SetLength(o, l.field, v);
            continue;
        }
        LONG lo = 0, hi = 0;
        RangeOf(l, &lo, &hi);
        ShowCropMarkRangeError(dlg, lo, hi, l.entry);
        FocusDlgItem(dlg, l.edit);
        return;
    }
    EndDialog(dlg, IDOK);
}

// Copies the defaults into the open settings and refreshes the controls, but does not close the
// popup. If no defaults are available, the record stays as it is and the controls just show it
// again.
void OnDefault(HWND dlg) {
    SheetPage* s = PageOf(dlg);
    OEMDEV* o = Settings(dlg);
    bool changed = false;
    if (const OEMDEV* d = GetDefaultSettings(Model(), s)) {
        for (const Choice& c : kChoices) {
            // The comparison must come before the copy, since afterwards both sides are equal. The
            // short circuit skips only further comparisons; the copying goes on for every field.
            changed = changed || GetChoice(o, c.field) != GetChoice(d, c.field);
            SetChoice(o, c.field, GetChoice(d, c.field));
        }
        for (const Length& l : kLengths) {
            changed = changed || GetLength(o, l.field) != GetLength(d, l.field);
            SetLength(o, l.field, GetLength(d, l.field));
        }
        changed = changed || o->bCM_WithDuplex != d->bCM_WithDuplex;
        o->bCM_WithDuplex = d->bCM_WithDuplex;
    }
    ShowChoices(dlg);
    ShowLengths(dlg);
    // The constraints and the hint are worked out again only when at least one field really
    // differed from its default.
    if (changed) {
        Constrain(dlg, nullptr, 0);
        ShowHintText(dlg, s, kDialog, TRUE);
    }
    UpdateCropMarkControls(dlg, s);
    Redraw(dlg);
}

// ---- the preview ----

struct Spot {
    // The index is SignIndex of the matching offset, and x and y are chosen separately. In
    // kSet1Portrait, a positive X offset with a zero Y offset puts the top-left mark at x[2] = 43,
    // y[1] = 21.
    SHORT x[3];
    SHORT y[3];
};
// Top-left, bottom-left, top-right, bottom-right; each coordinate for a negative, zero and positive
// offset.
const Spot kSet1Portrait[4] = {{{51, 47, 43}, {25, 21, 17}},
                               {{51, 47, 43}, {159, 163, 167}},
                               {{133, 137, 141}, {25, 21, 17}},
                               {{133, 137, 141}, {159, 163, 167}}};
// The portrait table with x and y swapped, which also exchanges the bottom-left and top-right
// entries. In both tables a positive offset moves the marks outward.
const Spot kSet1Landscape[4] = {{{25, 21, 17}, {51, 47, 43}},
                                {{25, 21, 17}, {133, 137, 141}},
                                {{159, 163, 167}, {51, 47, 43}},
                                {{159, 163, 167}, {133, 137, 141}}};
// The inner marks between two stacked halves, so the "top" corners lie below the "bottom" ones.
// With zero offsets the outer set spans 21 to 163 and these fall at 75 and 109, giving halves of
// 21 to 75 and 109 to 163. A positive Y offset narrows the gap from 34 to 26.
const Spot kSet2Portrait[4] = {{{51, 47, 43}, {113, 109, 105}},
                               {{51, 47, 43}, {71, 75, 79}},
                               {{133, 137, 141}, {113, 109, 105}},
                               {{133, 137, 141}, {71, 75, 79}}};
// The same inner marks for halves that stand side by side, so here the X offset changes the gap.
const Spot kSet2Landscape[4] = {{{113, 109, 105}, {51, 47, 43}},
                                {{113, 109, 105}, {133, 137, 141}},
                                {{71, 75, 79}, {51, 47, 43}},
                                {{71, 75, 79}, {133, 137, 141}}};
// Corner images in the same order; each mask is the image's id plus one.
const WORD kCornerImages[4][4] = {{11183, 11181, 11187, 11185},
                                  {11191, 11189, 11195, 11193},
                                  {11199, 11197, 11203, 11201},
                                  {11207, 11205, 11211, 11209}};

// Maps a sign to a table index: -5 gives 0, 0 gives 1, and 5 gives 2.
int SignIndex(LONG v) { return v < 0 ? 0 : (v == 0 ? 1 : 2); }

// Draws four marks at fixed places. The size of an offset does not show, only its sign: offsets of
// 1 and 300 give the same picture.
void DrawCorners(HDC mem, int ox, int oy, const Spot* spots, const OEMDEV* o) {
    const LONG type = o->nCM_CornerType;
    // A corner length of 0 picks the last image row whatever the type. Otherwise type 2 uses row
    // 1, type 3 uses row 2 and any other type uses row 0.
    const int set = o->nCM_CornerLength == 0 ? 3 : (type == 2 ? 1 : (type == 3 ? 2 : 0));
    const int sx = SignIndex(o->nCM_OffsetX), sy = SignIndex(o->nCM_OffsetY);
    for (int i = 0; i < 4; ++i) {
        const WORD image = kCornerImages[set][i];
        DrawPicturePair(mem, ox + spots[i].x[sx], oy + spots[i].y[sy], image, image + 1);
    }
}

}  // namespace

// Sets both the typing limit of the edit box and the range text beside it. Open calls it once for
// each length.
void SetCropMarkRange(HWND dlg, LONG minimum, LONG maximum, int edit, int label) {
    WCHAR lo[24] = {}, hi[24] = {};
    FormatFixed1(minimum, lo, 24);
    FormatFixed1(maximum, hi, 24);
    // The longer bound sets the limit because a minus sign can make the minimum longer: bounds
    // written as "-5.0" and "5.0" allow 4 characters.
    LimitEdit(dlg, edit, lstrlenW(lo) > lstrlenW(hi) ? lstrlenW(lo) : lstrlenW(hi));
    const DispStringEntry* table = FindDispTable("Dlg_CropMark");
    // Stays empty when the table is missing or has no entry for the label. The walk ends at the
    // first entry whose id is 0.
    WCHAR format[DISP_STRING_CHARS + 1] = {};
    for (const DispStringEntry* e = table; e && e->nIds[0] != 0; ++e)
        if (e->nIds[0] == label) lstrcpynW(format, e->szText, DISP_STRING_CHARS + 1);
    WCHAR text[64] = {};
    const FormatArg args[2] = {{true, 0, lo}, {true, 0, hi}};
    FormatChecked(text, 64, format, args, 2);
    SetDlgItemTextW(dlg, label, text);
}

// Judges only the first two characters after leading spaces, to catch a number that has barely
// been started. "-", "--", "-.", ".", ".." and ".-" fail, while "-5" and ".5" pass. Null fails,
// but empty text passes, so callers must test for that themselves.
BOOL IsNumberTextValid(const WCHAR* text) {
    if (!text) return FALSE;
    while (*text == u' ') ++text;
    const WCHAR a = text[0], b = a ? text[1] : 0;
    if (a == u'-' && (b == 0 || b == u'-' || b == u'.')) return FALSE;
    if (a == u'.' && (b == 0 || b == u'-' || b == u'.')) return FALSE;
    return TRUE;
}

// Takes the bounds in 0.1 mm and formats them as SetCropMarkRange does, so the message and the
// range label show the same numbers.
void ShowCropMarkRangeError(HWND dlg, LONG minimum, LONG maximum, LONG entry) {
    WCHAR lo[24] = {}, hi[24] = {};
    FormatFixed1(minimum, lo, 24);
    FormatFixed1(maximum, hi, 24);
    RangeMessageText(dlg, entry, lo, hi);
}

// Called after the popup opens and after each change, because the position decides whether the
// corner controls apply. Does nothing when the session has no settings.
void UpdateCropMarkControls(HWND dlg, SheetPage* session) {
    const OEMDEV* o = GetDocSettings(session);
    if (!o) return;
    EnableIds(dlg, kCorner, o->nCM_Position != 2);
    // Must come after the line above, which may just have enabled the corner controls; in the
    // other order they would be usable without permission.
    if (!HasChangePermission(session)) EnableIds(dlg, kLocked, FALSE);
}

// Composes the picture in a memory bitmap and copies it to the screen in one step. Returns FALSE,
// with nothing drawn, if an argument, the settings or the memory DC is missing.
BOOL DrawCropMarkPreview(HDC dc, const RECT* item, SheetPage* session) {
    const OEMDEV* o = GetDocSettings(session);
    if (!dc || !item || !o) return FALSE;
    // Any one of these settings makes the sheet show two pages, which selects another background
    // and permits the inner marks.
    const bool twoPages = o->nDuplex == 3 || o->nDuplex == 4 || o->bLayout != 0 || o->bMusenToji != 0;
    LONG n = o->bNup ? o->nNup : 0;
    // Treated as if the option were off, so these values take the branch below and not the n >= 6
    // one.
    if (n == 7 || n == 8 || n == 9) n = 0;
    LONG orientation;
    if (n >= 6) {
        orientation = o->nOrientation;
    } else {
        const bool single = n == 1 || n == 3;
        // Two pages and an n of 1 or 3 each turn the sheet, and together they cancel out. With
        // nOrientation 1, two pages and n = 0 give 2 (landscape), while two pages and n = 1 give 1
        // (portrait).
        const bool one = twoPages != single;
        orientation = o->nOrientation == 1 ? (one ? 2 : 1) : (one ? 1 : 2);
    }
    const bool portrait = orientation == 1;
    const int w = item->right - item->left, h = item->bottom - item->top;
    HDC mem = CreateCompatibleDC(dc);
    if (!mem) return FALSE;
    // At least one pixel each way, so an empty item rectangle still asks for a valid bitmap.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w > 0 ? w : 1, h > 0 ? h : 1);
    HGDIOBJ old = bitmap ? SelectObject(mem, bitmap) : nullptr;
    RECT all = {0, 0, w, h};
    FillRect(mem, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const RECT inner = {2, 2, w - 2, h - 2};
    TilePicture(mem, &inner, portrait ? (twoPages ? 11176 : 11173) : (twoPages ? 11175 : 11174));
    // Added to every table coordinate. The marks sit at fixed pixels and do not scale with w and
    // h.
    const int ox = 3, oy = 3;
    // Positions 1 and 3 show corner marks, and positions 2 and 3 show centre marks, so 3 draws
    // both.
    if (o->nCM_Position == 1 || o->nCM_Position == 3) {
        DrawCorners(mem, ox, oy, portrait ? kSet1Portrait : kSet1Landscape, o);
        // Imposition 2 asks for the inner marks outright, while 1 does so only when bLayout is 1
        // and the mode is 1 to 5. Both still need two pages: with imposition 1, nDuplex 3 and
        // bLayout 0, only the outer marks appear.
        const bool inner2 = o->nCM_WithImposition == 2 || (o->nCM_WithImposition == 1 && o->bLayout == 1 &&
                                                           o->nLayoutMode >= 1 && o->nLayoutMode <= 5);
        if (twoPages && inner2) DrawCorners(mem, ox, oy, portrait ? kSet2Portrait : kSet2Landscape, o);
    }
    if (o->nCM_Position == 2 || o->nCM_Position == 3) {
        // Indexed by sign like the Spot tables, and a positive offset again moves both marks
        // outward, from 47 to 43 and from 141 to 145.
        const short near[3] = {51, 47, 43}, far[3] = {137, 141, 145};
        if (portrait) {
            // The centre marks follow a single offset: X on a portrait sheet, Y on a landscape
            // one. The other coordinate stays at 91, so a negative X offset in portrait draws at x
            // = 54 and x = 140 once ox is added.
            const int s = SignIndex(o->nCM_OffsetX);
            DrawPicturePair(mem, ox + near[s], oy + 91, 11177, 11178);
            DrawPicturePair(mem, ox + far[s], oy + 91, 11177, 11178);
        } else {
            const int s = SignIndex(o->nCM_OffsetY);
            DrawPicturePair(mem, ox + 91, oy + near[s], 11179, 11180);
            DrawPicturePair(mem, ox + 91, oy + far[s], 11179, 11180);
        }
    }
    // Drawn last so that the marks cannot cover the frame.
    DrawPreviewFrame(mem, &all);
    BitBlt(dc, item->left, item->top, w, h, mem, 0, 0, SRCCOPY);
    // The bitmap must leave the DC before it is deleted, because GDI does not delete a bitmap that
    // is still selected.
    if (old) SelectObject(mem, old);
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(mem);
    return TRUE;
}

namespace {
// OnButtonRow uses this for the popup's buttons. OnOK decides for itself whether the dialog may
// close.
const ButtonRow kButtons = {OnOK, 40002, nullptr, IDC_LAYOUT_POPUPS2_DEFAULT, OnDefault};
// Gives OfferShell the dialog id, the Open function and the help table, so there is no
// WM_INITDIALOG case below.
const PopupShell kShell = {kDialog, true, Open, TRUE, kHelp};
}  // namespace

INT_PTR CALLBACK CropMarkDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR answer = 0;
    // The shell comes first, and a message it takes never reaches the switch.
    if (OfferShell(dlg, message, wp, lp, kShell, &answer)) return answer;
    switch (message) {
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            // Without a page there are no settings to draw from, so the message is left unhandled.
            if (!item || !PageOf(dlg)) return FALSE;
            const int id = static_cast<int>(item->CtlID);
            if (id == kPreview) {
                DrawCropMarkPreview(item->hDC, &item->rcItem, PageOf(dlg));
                return TRUE;
            }
            for (const Choice& c : kChoices)
                if (c.combo == id) {
                    DrawRowItem(item);
                    return TRUE;
                }
            for (const int* s = kStopIcons; *s; ++s)
                if (*s == id) {
                    ReqDrawStopInfoIcon(dlg, id, item, StopIconSlots());
                    return TRUE;
                }
            return FALSE;
        }
        case WM_NOTIFY: {
            const auto* h = reinterpret_cast<const NMHDR*>(lp);
            // Returning FALSE from UDN_DELTAPOS lets the up-down control go on and change its own
            // position.
            if (!h || h->code != static_cast<UINT>(UDN_DELTAPOS) || !Settings(dlg)) return FALSE;
            OnSpin(dlg, reinterpret_cast<const NMUPDOWN*>(lp));
            return FALSE;
        }
        case WM_COMMAND: {
            // Edit boxes can send EN_CHANGE while the dialog is still being set up, and the
            // handlers below use the settings without a check of their own.
            if (!Settings(dlg)) return FALSE;
            const int id = LOWORD(wp);
            if (OnButtonRow(dlg, id, kButtons)) return TRUE;
            if (id == kDuplex) {
                // Other notifications from a known control count as handled too, but change
                // nothing.
                if (HIWORD(wp) == BN_CLICKED) OnDuplex(dlg);
                return TRUE;
            }
            if (const Length* l = LengthOfEdit(id)) {
                if (HIWORD(wp) == EN_CHANGE) OnLengthEdit(dlg, *l);
                return TRUE;
            }
            for (const Choice& c : kChoices)
                if (c.combo == id) {
                    // Sent when the user accepts a row, so moving through the open list and then
                    // cancelling it stores nothing.
                    if (HIWORD(wp) == CBN_SELENDOK) OnChoice(dlg, c);
                    return TRUE;
                }
            return FALSE;
        }
        // Clears the handle so that it does not outlive the popup.
        case WM_DESTROY: g_tip = nullptr; return FALSE;
        default: return FALSE;
    }
}

// The Overlay page names the procedure with its own spelling.
INT_PTR CALLBACK CropmarkDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    return CropMarkDlgProc(dlg, message, wp, lp);
}
