// The colour and density popups (2090, 2103, 216), opened from the tab pages of the larger
// copy-protect dialogs; each keeps a copy of its own, so its Cancel undoes only itself.
#include "dialogs/stamps/copy_protect_sub_dialogs.h"

#include <cstring>

#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/devmode_merge.h"
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/text_rules.h"
#include "pages/document/page_frame.h"
#include "framework/popup_kit.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "framework/font_names.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/strings.h"
#include "ids/copy_protect_dialogs_ids.h"
#include "ids/protect_overlay_popups_ids.h"
#include "texts/message_ids.h"

using namespace stampkit;

// ==== Colour and density (2090, 2103, 216) =================================================

namespace {

using popupkit::Model;

// One row of a track bar, its number box with the up-down and the three labels under it.
struct SliderRow {
    // Control ids of one row. A row with bar 0 does not exist in its popup, and the code tests bar
    // before it touches the other ids.
    int label, bar, edit, spin, low, zero, high;
};

// What sets one popup apart from the others; ColourProc and its helpers read everything from here,
// so the three dialogs share one body of code. Keep these rows at namespace scope: the initializer
// list refers to an array that lives as long as the object it initialises, and a copy of the row
// would not prolong it.
struct ColourPopup {
    WORD id;
    // Key of the display texts, which ColourStart hands to ApplyTexts and to the two density range
    // labels.
    const char* table;
    const char* list;
    bool stamp;  // the stamp's fields, else the copy-protect pattern's
    int colourLabel, colourCombo;
    SliderRow density;
    SliderRow contrast;  // bar 0: none
    const char* lightKey;
    const char* darkKey;
    DWORD helpTopic;
    const HelpPair* help;
    // Controls that ColourLocks turns off when the user may not change settings.
    std::initializer_list<int> locked;
};

// The table travels as a bare pointer without a length, so the {0, 0} pair has to stay last and
// new controls go above it.
const HelpPair kColour2090Help[] = {{IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_COLOR, 4932},
                                    {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_COLOR_LIST, 4932},
                                    {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY, 5810},
                                    {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_SLIDER, 5810},
                                    {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_EDIT, 5810},
                                    {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_SPIN, 5810},
                                    {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_LIGHT, 5810},
                                    {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_DARK, 5810},
                                    {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST, 5820},
                                    {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_MIN, 5820},
                                    {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_MAX, 5820},
                                    {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_SLIDER, 5820},
                                    {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_EDIT, 5820},
                                    {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_SPIN, 5820},
                                    {IDC_PROTECT_OVERLAY_POPUPS_SEPARATOR, static_cast<DWORD>(-1)},
                                    {IDC_PROTECT_OVERLAY_POPUPS_DEFAULT, 9510},
                                    {0, 0}};
const HelpPair kColour2103Help[] = {{IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_COLOR, 4972},
                                    {IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_COLOR_LIST, 4972},
                                    {IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY, 5860},
                                    {IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_SLIDER, 5860},
                                    {IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_EDIT, 5860},
                                    {IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_SPIN, 5860},
                                    {IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_LIGHT, 5860},
                                    {IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_DARK, 5860},
                                    {IDC_PROTECT_OVERLAY_POPUPS_SEPARATOR, static_cast<DWORD>(-1)},
                                    {IDC_PROTECT_OVERLAY_POPUPS_DEFAULT, 9510},
                                    {0, 0}};
const HelpPair kColour216Help[] = {{IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_COLOR, 4933},
                                   {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_COLOR_LIST, 4933},
                                   {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY, 5811},
                                   {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_SLIDER, 5811},
                                   {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_EDIT, 5811},
                                   {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_SPIN, 5811},
                                   {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_LIGHT, 5811},
                                   {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_DARK, 5811},
                                   {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST, 5821},
                                   {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_SLIDER, 5821},
                                   {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_EDIT, 5821},
                                   {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_SPIN, 5821},
                                   {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_MIN, 5821},
                                   {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_MAX, 5821},
                                   {IDC_PROTECT_OVERLAY_POPUPS_SEPARATOR, static_cast<DWORD>(-1)},
                                   {IDC_PROTECT_OVERLAY_POPUPS_DEFAULT, 9510},
                                   {0, 0}};

const ColourPopup kCopyProtectColour = {
    2090,
    "Dlg_CPE_CP_ColorSetting",
    "CPE_CP_Color",
    false,
    IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_COLOR,
    IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_COLOR_LIST,
    {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_SLIDER,
     IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_EDIT, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_SPIN,
     IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_LIGHT, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_0,
     IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_DARK},
    {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_SLIDER,
     IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_EDIT, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_SPIN,
     IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_MIN, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_0,
     IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_MAX},
    "CPE_CP_Density_Light",
    "CPE_CP_Density_Dark",
    5800,
    kColour2090Help,
    {IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_COLOR, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_COLOR_LIST,
     IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_SLIDER,
     IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_EDIT, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_SPIN,
     IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_LIGHT, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_DENSITY_DARK,
     IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_SLIDER,
     IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_EDIT, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_SPIN,
     IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_MIN, IDC_PROTECT_OVERLAY_POPUPS_CPE_CP_CONTRAST_MAX,
     IDC_PROTECT_OVERLAY_POPUPS_DEFAULT}};
// The all-zero contrast row tells the shared code that this popup has a density bar alone.
const ColourPopup kStampColour = {
    2103,
    "Dlg_CPE_SS_ColorSetting",
    "CPE_SS_Color",
    true,
    IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_COLOR,
    IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_COLOR_LIST,
    {IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_SLIDER,
     IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_EDIT, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_SPIN,
     IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_LIGHT, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_0,
     IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_DARK},
    {0, 0, 0, 0, 0, 0, 0},
    "CPE_SS_Density_Light",
    "CPE_SS_Density_Dark",
    5850,
    kColour2103Help,
    {IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_COLOR, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_COLOR_LIST,
     IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_SLIDER,
     IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_EDIT, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_SPIN,
     IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_LIGHT, IDC_PROTECT_OVERLAY_POPUPS_CPE_SS_DENSITY_DARK,
     IDC_PROTECT_OVERLAY_POPUPS_DEFAULT}};
// Works on the same copy-protect colour, density and contrast fields as popup 2090, because stamp
// is false in both. Its locked list also names the two zero labels, which the lists of the other
// popups leave out.
const ColourPopup kCopySecurityColour = {
    216,
    "Dlg_CSE_CP_ColorSetting",
    "CSE_CP_Color",
    false,
    IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_COLOR,
    IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_COLOR_LIST,
    {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_SLIDER,
     IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_EDIT, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_SPIN,
     IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_LIGHT, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_0,
     IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_DARK},
    {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_SLIDER,
     IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_EDIT, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_SPIN,
     IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_MIN, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_0,
     IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_MAX},
    "CSE_CP_Density_Light",
    "CSE_CP_Density_Dark",
    5801,
    kColour216Help,
    {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_COLOR, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_COLOR_LIST,
     IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_SLIDER,
     IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_EDIT, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_SPIN,
     IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_0, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_LIGHT,
     IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_DARK, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST,
     IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_SLIDER, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_EDIT,
     IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_SPIN, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_MIN,
     IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_0, IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_MAX,
     IDC_PROTECT_OVERLAY_POPUPS_DEFAULT}};

// Fixed range of the contrast row, shared by its set-up, the check while typing and the check on
// OK. The density range comes from a text box rule instead.
constexpr LONG kContrastLow = -2, kContrastHigh = 2;

// Tells whether the message number has a text. Three characters and the terminator are enough
// room, since the first character alone decides.
bool HasMessage(LONG number) {
    WCHAR text[4] = {};
    GetMessageStr(number, text, 4);
    return text[0] != 0;
}

// State of one open popup, adopted in WM_INITDIALOG and released in WM_DESTROY. The handlers edit
// the session's live settings directly, so the copy taken at the start is what makes Cancel
// possible.
struct ColourState {
    SheetPage* session = nullptr;
    const ColourPopup* popup = nullptr;
    HWND tip = nullptr;
    OwnCopy copy;
    // Density range used when the text box rule gives no usable bounds; ColourStart overwrites
    // both ends together or neither.
    LONG low = -1, high = 1;
};

// These four accessors hide which pair of OEMDEV fields a popup edits: the stamp's when the flag
// is set, otherwise the copy-protect pattern's.
SHORT Colour(const OEMDEV* o, bool stamp) { return stamp ? o->nCPE_SS_Color : o->nCPE_CP_Color; }
SHORT Density(const OEMDEV* o, bool stamp) { return stamp ? o->nCPE_SS_Density : o->nCPE_CP_Density; }
void SetColour(OEMDEV* o, bool stamp, SHORT v) { (stamp ? o->nCPE_SS_Color = v : o->nCPE_CP_Color = v); }
void SetDensity(OEMDEV* o, bool stamp, SHORT v) { (stamp ? o->nCPE_SS_Density = v : o->nCPE_CP_Density = v); }

// The range ends under a track bar: the display text used as a format with the limit.
void SetRangeLabel(HWND dlg, int id, const DispStringEntry* table, const char* key, const WCHAR* fallback, LONG limit) {
    const WCHAR* format = key ? DispTableText(table, key) : nullptr;
    WCHAR text[96] = {};
    // The limit is the single argument, so a text from the table may hold one integer conversion
    // at most. With the fallbacks, limits of -1 and 1 give "-1" and "+1".
    wsprintfW(text, format && format[0] ? format : fallback, static_cast<int>(limit));
    SetText(dlg, id, text);
}

// Moves the "0" label under the thumb at position 0.
void CentreZeroLabel(HWND dlg, const SliderRow& row) {
    // The row's range must be set before this runs, because the place of position 0 depends on it.
    // The bar is left standing at 0, so the real value has to be shown afterwards.
    HWND bar = GetDlgItem(dlg, row.bar), zero = GetDlgItem(dlg, row.zero);
    if (!bar || !zero) return;
    SendMessageW(bar, TBM_SETPOS, TRUE, 0);
    RECT thumb{}, label{};
    SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    // The thumb rectangle comes in the bar's own client coordinates and the label's in screen
    // coordinates; both are brought to dialog coordinates before they are compared.
    MapWindowPoints(bar, dlg, reinterpret_cast<POINT*>(&thumb), 2);
    GetWindowRect(zero, &label);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&label), 2);
    const int width = label.right - label.left;
    // The label keeps its top and size and moves sideways only. With a thumb from 100 to 110 and a
    // label 8 wide, its left edge becomes 105 - 4 = 101.
    MoveWindow(zero, (thumb.left + thumb.right) / 2 - width / 2, label.top, width, label.bottom - label.top, TRUE);
}

// Gives the number box, the up-down and the track bar of a row the same limits. It sets no value;
// ShowRow does that later.
void SetupRow(HWND dlg, const SliderRow& row, LONG low, LONG high) {
    // Two characters are room for a sign and one digit, as in "-2".
    if (HWND e = GetDlgItem(dlg, row.edit)) SendMessageW(e, EM_SETLIMITTEXT, 2, 0);
    if (HWND spin = GetDlgItem(dlg, row.spin)) {
        if (SendMessageW(spin, UDM_GETBASE, 0, 0) != 10) SendMessageW(spin, UDM_SETBASE, 10, 0);
        SendMessageW(spin, UDM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
    }
    if (HWND bar = GetDlgItem(dlg, row.bar)) {
        // The first limit is set without a redraw and the second with one, so the bar is painted
        // once with both ends in place.
        SendMessageW(bar, TBM_SETRANGEMIN, FALSE, low);
        SendMessageW(bar, TBM_SETRANGEMAX, TRUE, high);
    }
}

// Puts one value into all three controls of a row. If writing the number box comes back as
// EN_CHANGE, ColourEdited merely stores the value that was just read from the settings.
void ShowRow(HWND dlg, const SliderRow& row, LONG value) {
    if (HWND bar = GetDlgItem(dlg, row.bar)) SendMessageW(bar, TBM_SETPOS, TRUE, value);
    if (HWND spin = GetDlgItem(dlg, row.spin)) SendMessageW(spin, UDM_SETPOS32, 0, value);
    SetNumber(dlg, row.edit, value);
}

// Applies the locks in an order that matters: the rule for popup 216 may enable controls, while
// the permission and mono checks after it only disable, so they have the last word.
void ColourLocks(HWND dlg, const ColourState* s) {
    const ColourPopup& p = *s->popup;
    const OEMDEV* o = GetDocSettings(s->session);
    if (p.id == 216) {
        // With copy-protect kind 4 the contrast row is turned off; with the other kinds, or
        // without settings, it is turned on.
        const bool repeatable = o && o->nCSE_CopyProtectOp == 4;
        // The loop walks the id range, so the contrast controls must keep consecutive numbers from
        // the label to the maximum label.
        for (int id = IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST; id <= IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_MAX;
             ++id)
            EnableIfVisible(dlg, id, !repeatable);
    }
    if (!HasChangePermission(s->session))
        for (int id : p.locked)
            if (HWND c = GetDlgItem(dlg, id)) EnableWindow(c, FALSE);
    if (IsMonoDriver(GetSessionPrinter(s->session), nullptr)) Disable(dlg, {p.colourLabel, p.colourCombo});
    Hide(dlg, {p.colourLabel, p.colourCombo});
}

// Carries the settings into the controls, both at the start and after Default. Without document
// settings the controls stay as they are.
void ColourShow(HWND dlg, const ColourState* s) {
    const ColourPopup& p = *s->popup;
    const OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    Select(dlg, p.colourCombo, Colour(o, p.stamp));
    ShowRow(dlg, p.density, Density(o, p.stamp));
    if (p.contrast.bar) ShowRow(dlg, p.contrast, o->nCPE_CP_Contrast);
}

// Prepares the dialog in a fixed order: texts and tips, the copy for Cancel, the lists and ranges,
// then the values, and the locks last.
void ColourStart(HWND dlg, ColourState* s) {
    const ColourPopup& p = *s->popup;
    const DispStringEntry* table = FindDispTable(p.table);
    ApplyTexts(dlg, table);
    if (p.id == 216) StoreStopIconRect(dlg, StopIconSlots());
    CreateStopIconToolTips(dlg);
    s->tip = CreateToolTipWnd(dlg);
    // Runs before the copy is taken, so Cancel returns to the settings as they stand after this
    // call.
    if (p.id == 216) DoConstraintsCore(FALSE, dlg, s->tip, 0, -1, nullptr, 0);
    s->copy.Take(s->session);
    Fill(dlg, p.colourCombo, ListRows(p.list));
    // The rule counts only when both bounds exist and are in order; otherwise the range stays -1
    // to 1.
    const TextBoxRule* rule = GetTextBoxRule(p.density.edit);
    if (rule && rule->nLowerBound != TEXTBOX_NO_BOUND && rule->nUpperBound != TEXTBOX_NO_BOUND &&
        rule->nLowerBound <= rule->nUpperBound) {
        s->low = rule->nLowerBound;
        s->high = rule->nUpperBound;
    }
    SetupRow(dlg, p.density, s->low, s->high);
    SetRangeLabel(dlg, p.density.low, table, p.lightKey, u"%d", s->low);
    SetRangeLabel(dlg, p.density.high, table, p.darkKey, u"+%d", s->high);
    // Comes after SetupRow, which fixes the scale, and before ColourShow, which moves the thumb
    // from 0 to the stored value.
    CentreZeroLabel(dlg, p.density);
    if (p.contrast.bar) {
        SetupRow(dlg, p.contrast, kContrastLow, kContrastHigh);
        CentreZeroLabel(dlg, p.contrast);
    }
    ColourShow(dlg, s);
    ColourLocks(dlg, s);
}

// A number box changed: cut to its leading digits and minus signs, stored and shown on the track
// bar when it is a number in range.
void ColourEdited(HWND dlg, ColourState* s, int id) {
    const ColourPopup& p = *s->popup;
    OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    // The zeroed buffer guarantees a terminator, which ends the scan below.
    WCHAR text[64] = {};
    GetDlgItemTextW(dlg, id, text, 64);
    size_t n = 0;
    while ((text[n] >= u'0' && text[n] <= u'9') || text[n] == u'-') ++n;
    // Typing "1a" leaves "1". The shortened text has nothing more to cut, so an EN_CHANGE raised
    // by this write does not lead to another one.
    if (text[n]) {
        text[n] = 0;
        SetText(dlg, id, text);
        // Replacing the text moves the caret to the front, so it is put back behind the last kept
        // character.
        SendDlgItemMessageW(dlg, id, EM_SETSEL, n, n);
    }
    const bool density = id == p.density.edit;
    // Density limits belong to the open dialog, contrast limits are the constants.
    const LONG low = density ? s->low : kContrastLow, high = density ? s->high : kContrastHigh;
    LONG value = 0;
    // Half-typed or out-of-range input is passed over without a message while the user is still
    // typing. The setting keeps its last valid value, and ColourOk does the complaining.
    if (!ReadNumber(dlg, id, &value) || value < low || value > high) return;
    if (density)
        SetDensity(o, p.stamp, static_cast<SHORT>(value));
    else
        o->nCPE_CP_Contrast = static_cast<SHORT>(value);
    // Setting the position from code sends no WM_HSCROLL, so this does not come back through
    // ColourSlid.
    if (HWND bar = GetDlgItem(dlg, density ? p.density.bar : p.contrast.bar))
        SendMessageW(bar, TBM_SETPOS, TRUE, value);
}

// Takes a thumb move through the same path as typed input, so the range check and the store exist
// once, in ColourEdited.
void ColourSlid(HWND dlg, ColourState* s, HWND bar) {
    const ColourPopup& p = *s->popup;
    // The sender's window handle picks the row. The contrast row is compared only where the popup
    // has one.
    const SliderRow* row = bar == GetDlgItem(dlg, p.density.bar)                      ? &p.density
                           : p.contrast.bar && bar == GetDlgItem(dlg, p.contrast.bar) ? &p.contrast
                                                                                      : nullptr;
    if (!row) return;
    // Asking the bar for its position works for every scroll code, whereas the message itself
    // carries the position for thumb codes alone.
    const LONG pos = static_cast<LONG>(SendMessageW(bar, TBM_GETPOS, 0, 0));
    // The up-down has to write the position into its buddy, the number box, before the next call
    // reads that box. Without that link the old number would be stored again.
    if (HWND spin = GetDlgItem(dlg, row->spin)) SendMessageW(spin, UDM_SETPOS32, 0, pos);
    ColourEdited(dlg, s, row->edit);
}

// Checks and stores the controls, and returns true when the dialog may close. A failed check puts
// the focus on the control concerned and keeps the dialog open; values stored before that point
// can still be undone with Cancel.
bool ColourOk(HWND dlg, ColourState* s) {
    const ColourPopup& p = *s->popup;
    OEMDEV* o = GetDocSettings(s->session);
    if (!o) return true;
    const OptionItem* colour = Selected(dlg, p.colourCombo);
    if (!colour) return FocusDlgItem(dlg, p.colourCombo), false;
    // Only the low byte of the list value is kept, so 0x0102 would be stored as 2.
    SetColour(o, p.stamp, static_cast<SHORT>(colour->nValue & 0xFF));
    LONG value = 0;
    // The box is read again because ColourEdited ignores bad input silently: the box may show 9
    // while the setting still holds the last valid number.
    if (!ReadNumber(dlg, p.density.edit, &value) || value < s->low || value > s->high) {
        // The message box appears only if the range message has a text; the refusal and the focus
        // change happen either way.
        if (HasMessage(MSG_COPY_PROTECT_DENSITY_RANGE))
            MsgBoxById(dlg, MSG_SETTING_ERROR, MSG_OUT_OF_RANGE, MSG_COPY_PROTECT_DENSITY_RANGE, MB_OK | MB_ICONWARNING,
                       s->low, s->high);
        return FocusDlgItem(dlg, p.density.edit), false;
    }
    SetDensity(o, p.stamp, static_cast<SHORT>(value));
    // A popup without a contrast row is finished here and leaves the contrast setting untouched.
    if (!p.contrast.bar) return true;
    if (!ReadNumber(dlg, p.contrast.edit, &value) || value < kContrastLow || value > kContrastHigh) {
        if (HasMessage(MSG_COPY_PROTECT_CONTRAST_RANGE))
            MsgBoxById(dlg, MSG_SETTING_ERROR, MSG_OUT_OF_RANGE, MSG_COPY_PROTECT_CONTRAST_RANGE,
                       MB_OK | MB_ICONWARNING, kContrastLow, kContrastHigh);
        return FocusDlgItem(dlg, p.contrast.edit), false;
    }
    o->nCPE_CP_Contrast = static_cast<SHORT>(value);
    return true;
}

// Resets the fields this popup edits and no others, then shows them again. The saved copy is not
// renewed, so Cancel still goes back to the state at opening.
void ColourDefault(HWND dlg, ColourState* s) {
    const ColourPopup& p = *s->popup;
    FocusDlgItem(dlg, IDC_PROTECT_OVERLAY_POPUPS_DEFAULT);
    OEMDEV* o = GetDocSettings(s->session);
    const OEMDEV* d = GetDefaultSettings(Model(), s->session);
    // When either settings block is missing nothing is reset, and the calls below merely show the
    // present state again.
    if (o && d) {
        SetColour(o, p.stamp, Colour(d, p.stamp));
        SetDensity(o, p.stamp, Density(d, p.stamp));
        if (p.contrast.bar) o->nCPE_CP_Contrast = d->nCPE_CP_Contrast;
    }
    ColourShow(dlg, s);
    ColourLocks(dlg, s);
}

// Shared procedure of the three popups. The popup row comes in as an argument because messages can
// arrive before WM_INITDIALOG, when no state exists yet.
INT_PTR ColourProc(const ColourPopup& popup, HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    // The hook sees each message first, and one it answers goes no further.
    if (OfferPopupToHook(popup.id, dlg, message, wp, lp, &hooked)) return hooked;
    auto* s = StateOf<ColourState>(dlg);
    switch (message) {
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, popup.help) ? TRUE : FALSE;
        // Windows sends this for an owner-drawn combo before WM_INITDIALOG, so the case reads the
        // popup row and not the state.
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (!m || static_cast<int>(m->CtlID) != popup.colourCombo) return FALSE;
            m->itemHeight = 20;
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return FALSE;
            if (static_cast<int>(item->CtlID) == popup.colourCombo) {
                if (popup.stamp)
                    DrawColourOption(item, false);
                else
                    DrawCopyColorItem(item);
                return TRUE;
            }
            // The two stop icons are drawn for popup 216 alone, the same popup for which
            // ColourStart stores the icon rectangle.
            if (popup.id == 216 && (item->CtlID == IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_ICON ||
                                    item->CtlID == IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_ICON)) {
                ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
                return TRUE;
            }
            return FALSE;
        }
        case WM_INITDIALOG:
            s = Adopt<ColourState>(dlg, lp);
            // Must be set before ColourStart, which reads the popup row from the state.
            s->popup = &popup;
            ColourStart(dlg, s);
            return TRUE;
        case WM_HSCROLL:
            // lp is zero when a window's own scroll bar sent the message, and then there is no
            // track bar to follow.
            if (s && lp) ColourSlid(dlg, s, reinterpret_cast<HWND>(lp));
            return TRUE;
        case WM_COMMAND:
            if (!s) return FALSE;
            // The test on contrast.bar keeps a control id of 0 from matching the empty contrast
            // row of the stamp popup.
            if (HIWORD(wp) == EN_CHANGE &&
                (LOWORD(wp) == popup.density.edit || (popup.contrast.bar && LOWORD(wp) == popup.contrast.edit))) {
                ColourEdited(dlg, s, LOWORD(wp));
                return TRUE;
            }
            // The whole of wp is compared, id and notification code together, so other
            // notifications from the same buttons fall through to FALSE.
            switch (wp) {
                case MAKEWPARAM(IDOK, BN_CLICKED):
                    if (ColourOk(dlg, s)) EndDialog(dlg, IDOK);
                    return TRUE;
                case MAKEWPARAM(IDCANCEL, BN_CLICKED):
                    // The settings were edited live, so they are put back before the dialog
                    // closes.
                    s->copy.Restore(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case MAKEWPARAM(IDC_PROTECT_OVERLAY_POPUPS_DEFAULT, BN_CLICKED): ColourDefault(dlg, s); return TRUE;
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, popup.helpTopic); return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            // The tip's handle is kept in the state, so the window is destroyed before the state
            // is released.
            if (s && s->tip) DestroyWindow(s->tip);
            Release<ColourState>(dlg);
            return FALSE;
    }
    return FALSE;
}

}  // namespace

// A Windows dialog callback has no parameter for the popup row, so each dialog has a small entry
// of its own that binds its row.
INT_PTR CALLBACK CopyProtectColorDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    return ColourProc(kCopyProtectColour, dlg, message, wp, lp);
}
INT_PTR CALLBACK StampColorDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    return ColourProc(kStampColour, dlg, message, wp, lp);
}
INT_PTR CALLBACK CopyColorAdjustDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    return ColourProc(kCopySecurityColour, dlg, message, wp, lp);
}
