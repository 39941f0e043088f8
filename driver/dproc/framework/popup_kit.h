// The one kit every popup stands on: the session (and the popup's own state) kept in the dialog, the
// texts and stop-icon tips of its start, the copies for Cancel (the sheet's saved copy or the popup's
// own), the button row (OK, Cancel, Help, Default), the constraint answer that refuses a change,
// option lists in combo boxes, number boxes with their up-downs and range messages, owner-drawn
// items, help and the device-dependent library's hook (the shell a popup's procedure starts with).
#pragma once
#include <initializer_list>
#include <memory>
#include <vector>

#include "framework/page_param.h"
#include "model_data.h"
#include "oemdev.h"
#include "win/types.h"
#include "win/user.h"

struct HelpPair;
struct NMUPDOWN;
struct DispStringEntry;

namespace popupkit {

void KeepSession(HWND dlg, LPARAM lp);
OEMDEV* Settings(HWND dlg);
const ModelData* Model();

// The common button texts, then the dialog's own table.
void ApplyTexts(HWND dlg, const char* table);
// The stop icons' tool tips and places; the popup's own tool-tip window back.
HWND StartTips(HWND dlg);
// The whole settings record into the session's saved copy, and back.
void SaveCopy(HWND dlg);
void RestoreCopy(HWND dlg);
// Cancel: the saved copy put back and the popup closed.
void CancelToCopy(HWND dlg);
// The button row of a popup on the saved copy: OK, Cancel (CancelToCopy), Help (9: its own step,
// else the topic) and Default when it has one; false for any other control.
struct ButtonRow {
    void (*ok)(HWND dlg);
    DWORD helpTopic;
    void (*help)(HWND dlg);
    int defaultId;
    void (*defaults)(HWND dlg);
};
bool OnButtonRow(HWND dlg, int id, const ButtonRow& row);
// What a popup answers before its own messages: the device-dependent hook (then the shared combo
// behaviour with combos), WM_INITDIALOG (the session kept, then open; openAnswer FALSE where open
// sets the focus itself) and WM_HELP / WM_CONTEXTMENU from the help table. True when answered, with
// the answer in *result.
struct PopupShell {
    WORD dialog;
    bool combos;
    void (*open)(HWND dlg);
    BOOL openAnswer;
    const HelpPair* help;
};
bool OfferShell(HWND dlg, UINT message, WPARAM wp, LPARAM lp, const PopupShell& shell, INT_PTR* result);
// The engine refuses a change with 100 or 101.
inline bool Refused(LONG answer) { return answer == 100 || answer == 101; }
// One control's constraint pass, or the whole dialog's (control 0).
LONG Constrain(HWND dlg, HWND tip, int id);
// Enabled only while shown; each id of the list (ended by 0).
void EnableIds(HWND dlg, const int* ids, BOOL on);
void EnableId(HWND dlg, int id, BOOL on);
bool Checked(HWND dlg, int id);
void Check(HWND dlg, int id, bool on);
// Spin marker of the session's work area (an up-down writes its buddy; its edit does not move it).
bool TakeSpinMarker(HWND dlg);
void SetSpinMarker(HWND dlg);
// The text of an edit box (capacity characters with the terminator).
void EditText(HWND dlg, int id, WCHAR* text, int capacity);
bool EditEmpty(HWND dlg, int id);
// Keeps the leading run of digits (and '-' / '.' where allowed), written back when cut.
void FilterEdit(HWND dlg, int id, WCHAR* text, int capacity, bool sign, bool point);
// Up-down controls.
void SetSpinBase10(HWND dlg, int id);
void SetSpinRange(HWND dlg, int id, LONG lower, LONG upper);
void GetSpinRange(HWND dlg, int id, LONG* lower, LONG* upper);
void SetSpinPos(HWND dlg, int id, LONG pos);
// An up-down's click: the position it moves to, kept within its range, written into the edit with
// that many decimals (FormatScaled), the spin marker set first.
void SpinIntoEdit(HWND dlg, const NMUPDOWN* ud, int spin, int edit, int decimals);
// A typed length: the text kept to a decimal number (signed where allowed) and the up-down moved to
// it, in 0.1 mm or with inch in 0.001 inch, unless the up-down wrote the text itself.
void EditIntoSpin(HWND dlg, int edit, int spin, bool sign, bool inch);
void LimitEdit(HWND dlg, int id, LONG chars);
// Signed scaled integers as texts with n decimals ("-" for negatives).
void FormatScaled(LONG value, int decimals, WCHAR* out, int capacity);
// Caption MessageStr 1, text entry 2 (its "\n" escapes turned into line breaks) followed by the
// entry, with up to four numbers or two texts put in; a warning box. blankLine puts two line feeds
// between the head and the entry.
void RangeMessage(HWND dlg, LONG entry, const LONG* numbers, int count, bool blankLine = false);
void RangeMessageText(HWND dlg, LONG entry, const WCHAR* first, const WCHAR* second);
// The range record {maximum, minimum, default} of a model-data key; false when absent.
bool ReadModelRange(const char* key, LONG* minimum, LONG* maximum);
// A length range in 0.1 mm: the model's record of `key`, else the given one.
struct TenthsRange {
    LONG lo, hi;
};
TenthsRange ModelTenthsRange(const char* key, LONG lo, LONG hi);
// The edit's length limit, the up-down's range and the range text ("mm[1.0...30.0]") of a range.
void SetupTenthsRange(HWND dlg, int edit, int spin, int rangeText, TenthsRange r);
// A length in 0.1 mm into the edit (one decimal) and the up-down.
void ShowTenths(HWND dlg, int edit, int spin, LONG value);
// WM_HELP / WM_CONTEXTMENU from the table; the Help button's topic.
bool AnswerHelp(UINT message, WPARAM wp, LPARAM lp, const HelpPair* table);
void ShowHelpTopic(HWND dlg, DWORD topic);
// The device-dependent library's hook first: true when it took the message.
bool OfferToHook(WORD dialog, HWND dlg, UINT message, WPARAM wp, LPARAM lp, INT_PTR* result);

// A file dialog's hook, WM_SHOWWINDOW: a dialog opened without an owner comes to the front once shown.
void BringOwnerlessFileDialogForward(HWND hook, WPARAM shown, HWND owner);

// ---- Option lists, number boxes and owner-drawn items ----

using Rows = std::vector<const OptionItem*>;

// The compiled list's items in list order, up to its end item; `keep` filters by value.
Rows ListRows(const char* name, bool (*keep)(LONG value) = nullptr);
// The combo refilled with the rows, nothing selected.
void Fill(HWND dlg, int id, const Rows& rows);
// Selects the item whose value it is; false (no selection) when none has it.
bool Select(HWND dlg, int id, LONG value);
// The selected item, null without a selection.
const OptionItem* Selected(HWND dlg, int id);
// The control's text cut at its first non-digit (put back with the caret at the end) and read as a
// number; false when empty or too long to be one.
bool ReadDigits(HWND dlg, int id, LONG* value);
// The control's text read as a decimal number (an optional leading minus), without changing it.
bool ReadNumber(HWND dlg, int id, LONG* value);
void SetNumber(HWND dlg, int id, LONG value);
// The up-down's base, range and buddy value; the buddy limited to the longer limit's digits.
void SetupSpin(HWND dlg, int edit, int spin, LONG low, LONG high);
// The text of that control, a format with two numbers, filled with the limits.
void FillRangeText(HWND dlg, int id, LONG low, LONG high);

// Owner-drawn items: an option item with the warning icon when restricted; a colour item with its
// swatch (`numbering`: the numbering list's values); a position item with its picture.
void DrawOption(const DRAWITEMSTRUCT* item);
void DrawColourOption(const DRAWITEMSTRUCT* item, bool numbering);
void DrawPositionOption(const DRAWITEMSTRUCT* item);
// The swatch bitmap of a colour value (the numbering list counts its colours differently).
WORD ColourSwatch(LONG value, bool numbering);

// The flags of the sheet's page work area that an edit box's handler reads (0 without an area).
DWORD WorkFlags(SheetPage* session);
void ClearWorkFlag(SheetPage* session, DWORD flag);
constexpr DWORD kForcedEditFlag = 0x80;

// ---- Texts, shown and enabled controls, the constraint pass ----
// The common-items texts, then the dialog's own table.
void ApplyTexts(HWND dlg, const DispStringEntry* own);
void Disable(HWND dlg, std::initializer_list<int> ids);
void Hide(HWND dlg, std::initializer_list<int> ids);
void SetText(HWND dlg, int id, const WCHAR* text);
LONG Constraints(HWND dlg, HWND tip, WORD control, LONG noRepaintControl = 0);

// The modal popups keep their state behind GWLP_USERDATA and the session behind DWLP_USER.
template <class State>
State* StateOf(HWND dlg) {
    return reinterpret_cast<State*>(GetWindowLongPtrW(dlg, GWLP_USERDATA));
}
template <class State>
State* Adopt(HWND dlg, LPARAM lp) {
    auto* s = new State();
    s->session = PageOf(lp);
    SetWindowLongPtrW(dlg, DWLP_USER, lp);
    SetWindowLongPtrW(dlg, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
    return s;
}
template <class State>
void Release(HWND dlg) {
    delete StateOf<State>(dlg);
    SetWindowLongPtrW(dlg, GWLP_USERDATA, 0);
}

// The dialog's own copy of the whole settings record, for its Cancel.
struct OwnCopy {
    std::unique_ptr<OEMDEV> saved;
    void Take(SheetPage* session);
    void Restore(SheetPage* session) const;
};
// The sheet's saved copy, for the popups that a page opens directly.
void TakeSessionCopy(SheetPage* session);
void RestoreSessionCopy(SheetPage* session);

}  // namespace popupkit

// The names the dialog families call the kit by.
namespace layout2 = popupkit;
namespace stampkit = popupkit;
