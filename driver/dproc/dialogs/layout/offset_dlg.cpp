// The offset popup (217): with collated output the offset comes every so many copies or sheets,
// with uncollated output every so many sheets, or every nCopies sheets with the relay switch.
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "dialogs/layout/shift_and_binding_popups.h"
#include "framework/page_param.h"
#include "framework/popup_kit.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "win/commctrl.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/layout_popups2_ids.h"
#include "ids/watermark_setting_ids.h"
#include "texts/message_ids.h"

using namespace layout2;

namespace {

// Edits the offset members of the document settings in a popup. Open fills the controls from the
// settings, and from then on clicks and typed counts are written back as they happen, not first on
// OK. After a handled command the dialog procedure calls UpdateOffsetControls, which greys the
// side that does not match bCollate. A typed count reaches the settings through ReadCount, so a
// half-typed or out-of-range number leaves the last good one stored; the relay switch and the
// defaults write the members directly.
constexpr WORD kDialog = 217;
// Go by these constants and not by the id names: the edit that fills Offset_SortOnCopies has an id
// with SHEETS in it, and the one that fills Offset_SortOnSheets has an id with COPIES in it.
constexpr int kByCopies = IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_COPIES,
              kCopiesEdit = IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS_EDIT,
              kCopiesSpin = IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS_SPIN;
constexpr int kBySheets = IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS,
              kSheetsEdit = IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_COPIES_RANGE_EDIT,
              kSheetsSpin = IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_COPIES_RANGE_SPIN,
              kSheetsCopies = IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS_COPIES;
constexpr int kOffEdit = IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_SHEETS_EDIT,
              kOffSpin = IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_SHEETS_SPIN,
              kRelay = IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_COPIES_RELAY;
// Greyed as a block when the output is not collated. The id lists here end with a 0 entry, which
// has to stay last when an id is added.
const int kCollated[] = {IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_COPIES,
                         IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS_EDIT,
                         IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS_SPIN,
                         IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS,
                         IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_COPIES_RANGE_EDIT,
                         IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_COPIES_RANGE_SPIN,
                         IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS_COPIES,
                         IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_COPIES_UNIT,
                         IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_COPIES_RANGE,
                         IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS_UNIT,
                         IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS_RANGE,
                         0};
// The counterpart of kCollated, greyed when the output is collated.
const int kUncollated[] = {IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_SHEETS,
                           IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_SHEETS_EDIT,
                           IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_SHEETS_SPIN,
                           IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_COPIES_UNIT,
                           IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_COPIES_RANGE,
                           IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_COPIES_RELAY,
                           0};
// The parts that belong to the copies radio button. The button itself is left out, so that it
// stays clickable while its row is greyed.
const int kCopiesRow[] = {IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS_EDIT, IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS_SPIN,
                          IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_COPIES_UNIT, IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_COPIES_RANGE,
                          0};
// The same for the sheets radio button; the check box kSheetsCopies belongs to this row and is
// greyed with it.
const int kSheetsRow[] = {
    IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_COPIES_RANGE_EDIT, IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_COPIES_RANGE_SPIN,
    IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS_UNIT,       IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS_RANGE,
    IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS_COPIES,     0};
// The relay box is left out on purpose of the row it greys: if it were in here, switching it on
// would disable it and it could not be switched off again.
const int kOffRow[] = {IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_SHEETS_EDIT, IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_SHEETS_SPIN,
                       IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_COPIES_UNIT, IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_COPIES_RANGE,
                       0};
// What a user without change permission finds greyed, the default button included. OK and Cancel
// are not in the list, so the popup can still be closed. A new setting control has to be added
// here as well as to its row.
const int kLocked[] = {IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON,
                       IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_COPIES,
                       IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS_EDIT,
                       IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS_SPIN,
                       IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS,
                       IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_COPIES_RANGE_EDIT,
                       IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_COPIES_RANGE_SPIN,
                       IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS_COPIES,
                       IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_COPIES_UNIT,
                       IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_COPIES_RANGE,
                       IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS_UNIT,
                       IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS_RANGE,
                       IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF,
                       IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_SHEETS,
                       IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_SHEETS_EDIT,
                       IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_SHEETS_SPIN,
                       IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_COPIES_RELAY,
                       IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_COPIES_UNIT,
                       IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_COPIES_RANGE,
                       IDC_LAYOUT_POPUPS2_DEFAULT,
                       0};
// The collated controls share topic 1710 and the uncollated ones 1720. The pair of zeros closes
// the table.
const HelpPair kHelp[] = {{IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON, 1710},
                          {IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_COPIES, 1710},
                          {IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS_EDIT, 1710},
                          {IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS_SPIN, 1710},
                          {IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS, 1710},
                          {IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_COPIES_RANGE_EDIT, 1710},
                          {IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_COPIES_RANGE_SPIN, 1710},
                          {IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS_COPIES, 1710},
                          {IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_COPIES_UNIT, 1710},
                          {IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_COPIES_RANGE, 1710},
                          {IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS_UNIT, 1710},
                          {IDC_LAYOUT_POPUPS2_OFFSET_SORT_ON_SHEETS_RANGE, 1710},
                          {IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF, 1720},
                          {IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_SHEETS, 1720},
                          {IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_SHEETS_EDIT, 1720},
                          {IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_SHEETS_SPIN, 1720},
                          {IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_COPIES_RELAY, 1720},
                          {IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_COPIES_UNIT, 1720},
                          {IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_COPIES_RANGE, 1720},
                          {IDC_LAYOUT_POPUPS2_DEFAULT, 9510},
                          {0, 0}};

// Set by Open and cleared on WM_DESTROY. It is one variable for the process, so it serves one open
// offset popup at a time.
HWND g_tip = nullptr;

// Writes a count to both the edit box and its spin, which would otherwise step on from an old
// position. Setting the text of a single-line edit raises EN_CHANGE, so the dialog procedure runs
// OnCountEdit from inside this call and stores the same number again.
void ShowCount(HWND dlg, int edit, int spin, LONG value) {
    WCHAR text[16] = {};
    wnsprintfW(text, 16, u"%ld", static_cast<long>(value));
    SetDlgItemTextW(dlg, edit, text);
    SetSpinPos(dlg, spin, value);
}

// Brings the controls in line with the settings. relayCopies is true at opening, where a
// switched-on relay replaces Offset_SortOffSheets with the current nCopies, and false after
// OnDefault, where the default count is shown as it is.
void ShowAll(HWND dlg, bool relayCopies) {
    OEMDEV* o = Settings(dlg);
    // Only the value 1 means by copies; 0, 2 or another value shows as by sheets. The radio
    // buttons are set before the counts, because the EN_CHANGE of a count leads to
    // UpdateOffsetControls, which reads them.
    Check(dlg, kByCopies, o->bOffset_SortOn == 1);
    Check(dlg, kBySheets, o->bOffset_SortOn != 1);
    ShowCount(dlg, kCopiesEdit, kCopiesSpin, o->Offset_SortOnCopies);
    ShowCount(dlg, kSheetsEdit, kSheetsSpin, o->Offset_SortOnSheets);
    Check(dlg, kSheetsCopies, o->bOffset_SortOnSheetsCopies != 0);
    if (relayCopies && o->bOffset_SortOffCopiesRelay) o->Offset_SortOffSheets = o->nCopies;
    ShowCount(dlg, kOffEdit, kOffSpin, o->Offset_SortOffSheets);
    Check(dlg, kRelay, o->bOffset_SortOffCopiesRelay != 0);
}

}  // namespace

// Enables the controls that fit the settings and greys the rest. The collated side follows the
// radio button on the screen, the uncollated side the stored relay switch. With bCollate set and
// the copies button checked, for example, the copies row is enabled while the sheets row and the
// uncollated controls are greyed.
void UpdateOffsetControls(HWND dlg, SheetPage* session) {
    const OEMDEV* o = GetDocSettings(session);
    if (!o) return;
    if (o->bCollate) {
        // The other side is greyed first; then one of the two rows is enabled, and both radio
        // buttons stay available so that the user can change over.
        EnableIds(dlg, kUncollated, FALSE);
        const bool copies = Checked(dlg, kByCopies);
        EnableIds(dlg, kCopiesRow, copies);
        EnableIds(dlg, kSheetsRow, !copies);
        EnableId(dlg, kByCopies, TRUE);
        EnableId(dlg, kBySheets, TRUE);
    } else {
        EnableIds(dlg, kCollated, FALSE);
        EnableId(dlg, IDC_LAYOUT_POPUPS2_OFFSET_SORT_OFF_SHEETS, TRUE);
        EnableId(dlg, kRelay, TRUE);
        // With the relay on, the count comes from nCopies, so its row is closed to typing.
        EnableIds(dlg, kOffRow, !o->bOffset_SortOffCopiesRelay);
    }
    // This has to stay last: the branches above enable controls without looking at the permission.
    if (!HasChangePermission(session)) EnableIds(dlg, kLocked, FALSE);
}

namespace {

// The count of the edit box when it is from 1 to its maximum.
bool ReadCount(HWND dlg, int edit, LONG maximum, LONG* value) {
    WCHAR text[16] = {};
    EditText(dlg, edit, text, 16);
    // An empty box is no count. Wherever the result is false, the caller's value has not been
    // touched.
    if (!text[0]) return false;
    LONG v = 0;
    for (const WCHAR* p = text; *p; ++p) {
        // Signs, blanks and decimal points are refused here, so the text must be digits from end
        // to end. Leading zeros pass: 0012 gives 12.
        if (*p < u'0' || *p > u'9') return false;
        v = v * 10 + (*p - u'0');
        // Tested after each digit, so a long text cannot overflow v. With a maximum of 65535, the
        // text 65536 reaches 6553 and then 65536, and is refused at once.
        if (v > maximum) return false;
    }
    // The loop accepts 0, but the smallest count is 1.
    if (v < 1) return false;
    *value = v;
    return true;
}

// Cleans the typed text, then stores the count in the member that belongs to the edit box. The
// text is read again by ReadCount after the filter. When it is empty or out of range the member
// keeps its last good value. The maxima, 9999 and 65535, both fit the WORD members, so the casts
// lose nothing.
void OnCountEdit(HWND dlg, int edit) {
    WCHAR text[16] = {};
    FilterEdit(dlg, edit, text, 16, false, false);
    OEMDEV* o = Settings(dlg);
    LONG v = 0;
    if (!ReadCount(dlg, edit, edit == kCopiesEdit ? 9999 : 65535, &v)) return;
    if (edit == kCopiesEdit)
        o->Offset_SortOnCopies = static_cast<WORD>(v);
    else if (edit == kSheetsEdit)
        o->Offset_SortOnSheets = static_cast<WORD>(v);
    else
        o->Offset_SortOffSheets = static_cast<WORD>(v);
}

// Stores 1 for by copies and 2 for by sheets. The callback sets both buttons from the stored
// member and not from the click, so the screen shows what the settings hold.
void OnRadio(HWND dlg, int id) {
    OEMDEV* o = Settings(dlg);
    ChangeValue(PopupRoad(dlg, PageOf(dlg), g_tip, static_cast<WORD>(id)), OEM_MEMBER(o, bOffset_SortOn),
                Checked(dlg, kByCopies) ? 1 : 2, [o](HWND d, SheetPage*) {
                    Check(d, kByCopies, o->bOffset_SortOn == 1);
                    Check(d, kBySheets, o->bOffset_SortOn != 1);
                });
}

// Handles both check boxes; id chooses the member.
void OnBox(HWND dlg, int id) {
    OEMDEV* o = Settings(dlg);
    // Read before ChangeValue, since the old state is needed below to recognise the moment of
    // switching on.
    const BYTE old = id == kSheetsCopies ? o->bOffset_SortOnSheetsCopies : o->bOffset_SortOffCopiesRelay;
    const BYTE now = Checked(dlg, id) ? 1 : 0;
    const Member box =
        id == kSheetsCopies ? OEM_MEMBER(o, bOffset_SortOnSheetsCopies) : OEM_MEMBER(o, bOffset_SortOffCopiesRelay);
    // A refused change ends here, before the count is replaced.
    if (ChangeValue(PopupRoad(dlg, PageOf(dlg), g_tip, static_cast<WORD>(id)), box, now, [id, box](HWND d, SheetPage*) {
            Check(d, id, ReadMember(box) != 0);
        }).refused)
        return;
    // Only the step from off to on takes over the number of copies. With nCopies at 12, ticking
    // the relay sets Offset_SortOffSheets to 12 and shows it; clearing the relay leaves 12 in
    // place as an editable count.
    if (id == kRelay && now == 1 && old != 1) {
        o->Offset_SortOffSheets = o->nCopies;
        ShowCount(dlg, kOffEdit, kOffSpin, o->Offset_SortOffSheets);
    }
}

// SaveCopy comes first, because ShowAll may already overwrite Offset_SortOffSheets.
void Open(HWND dlg) {
    SaveCopy(dlg);
    ApplyTexts(dlg, "Dlg_OffsetSetting");
    g_tip = StartTips(dlg);
    Constrain(dlg, nullptr, 0);
    // Four digits are enough for 9999, and five for the 65535 of the two sheet counts.
    LimitEdit(dlg, kCopiesEdit, 4);
    SetSpinBase10(dlg, kCopiesSpin);
    // The ranges are set before ShowAll sets the positions, since an up-down control keeps its
    // position within its range.
    SetSpinRange(dlg, kCopiesSpin, 1, 9999);
    for (int e : {kSheetsEdit, kOffEdit}) LimitEdit(dlg, e, 5);
    for (int s : {kSheetsSpin, kOffSpin}) {
        SetSpinBase10(dlg, s);
        SetSpinRange(dlg, s, 1, 65535);
    }
    ShowAll(dlg, true);
    UpdateOffsetControls(dlg, PageOf(dlg));
}

// Checks the one count that is in use under the current collate setting and offset mode. The other
// two are not looked at; their members hold the last good values.
void OnOK(HWND dlg) {
    const OEMDEV* o = Settings(dlg);
    int edit = kOffEdit;
    // Starts with the uncollated case. Both sheet counts share the maximum and message entry 52,
    // so the last branch changes the edit box alone; copies have 9999 and entry 51.
    LONG maximum = 65535, entry = 52;
    if (o->bCollate && o->bOffset_SortOn == 1)
        edit = kCopiesEdit, maximum = 9999, entry = 51;
    else if (o->bCollate)
        edit = kSheetsEdit;
    LONG v = 0;
    if (ReadCount(dlg, edit, maximum, &v)) {
        // Stores the count that has just been checked before the popup closes.
        OnCountEdit(dlg, edit);
        EndDialog(dlg, IDOK);
        return;
    }
    // The popup stays open, and the focus goes to the box named in the message.
    MsgBoxById(dlg, MSG_SETTING_ERROR, MSG_OUT_OF_RANGE, entry, MB_OK | MB_ICONWARNING, 1, maximum);
    FocusDlgItem(dlg, edit);
}

// Takes over the offset members of the default settings and leaves the rest of the settings alone.
// Without default settings the current values are simply shown again.
void OnDefault(HWND dlg) {
    SheetPage* s = PageOf(dlg);
    OEMDEV* o = Settings(dlg);
    if (const OEMDEV* d = GetDefaultSettings(Model(), s)) {
        o->bOffset_SortOn = d->bOffset_SortOn;
        o->Offset_SortOnCopies = d->Offset_SortOnCopies;
        o->Offset_SortOnSheets = d->Offset_SortOnSheets;
        o->bOffset_SortOnSheetsCopies = d->bOffset_SortOnSheetsCopies;
        o->Offset_SortOffSheets = d->Offset_SortOffSheets;
        o->bOffset_SortOffCopiesRelay = d->bOffset_SortOffCopiesRelay;
    }
    ShowAll(dlg, false);
    Constrain(dlg, g_tip, 0);
    ShowHintText(dlg, s, kDialog, TRUE);
    // Comes after ShowAll, as it reads the radio buttons set there.
    UpdateOffsetControls(dlg, s);
}

// OnButtonRow serves OK and the default button from this row, which is why the switch in the
// dialog procedure has no case for them.
const ButtonRow kButtons = {OnOK, 1700, nullptr, IDC_LAYOUT_POPUPS2_DEFAULT, OnDefault};
const PopupShell kShell = {kDialog, false, Open, TRUE, kHelp};
}  // namespace

// The shell sees each message first; what it answers does not reach the switch. Unhandled commands
// return FALSE before UpdateOffsetControls is reached.
INT_PTR CALLBACK OffsetSettingDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR answer = 0;
    if (OfferShell(dlg, message, wp, lp, kShell, &answer)) return answer;
    switch (message) {
        case WM_COMMAND: {
            // The handlers below use Settings(dlg) without testing it, so commands are dropped
            // while there are no settings.
            if (!Settings(dlg)) return FALSE;
            const int id = LOWORD(wp);
            if (OnButtonRow(dlg, id, kButtons)) return TRUE;
            switch (id) {
                case kByCopies:
                case kBySheets:
                    if (HIWORD(wp) != BN_CLICKED) return FALSE;
                    OnRadio(dlg, id);
                    break;
                case kSheetsCopies:
                case kRelay:
                    if (HIWORD(wp) != BN_CLICKED) return FALSE;
                    OnBox(dlg, id);
                    break;
                case kCopiesEdit:
                case kSheetsEdit:
                case kOffEdit:
                    // EN_CHANGE also arrives when the program sets the text, not only when the
                    // user types.
                    if (HIWORD(wp) != EN_CHANGE) return FALSE;
                    OnCountEdit(dlg, id);
                    break;
                default: return FALSE;
            }
            UpdateOffsetControls(dlg, PageOf(dlg));
            return TRUE;
        }
        case WM_DESTROY: g_tip = nullptr; return FALSE;
        default: return FALSE;
    }
}
