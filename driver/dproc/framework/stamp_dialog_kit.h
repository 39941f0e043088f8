// What the stamp popups share: their option lists in combo boxes (the option item as item data, the
// stored value matched by value, never by position), number boxes, the owner-drawn list items and
// the date/time target byte of the page work area.
#pragma once
#include <initializer_list>
#include <memory>
#include <vector>

#include "model_data.h"
#include "oemdev.h"
#include "win/types.h"
#include "win/user.h"

struct DispStringEntry;

namespace stampkit {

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
DWORD WorkFlags(const void* session);
void ClearWorkFlag(const void* session, DWORD flag);
constexpr DWORD kForcedEditFlag = 0x80;

// ---- What every stamp and copy-protect popup does alike ----
// 100 and 101: the constraint engine refused the change.
inline bool Refused(LONG answer) { return answer == 100 || answer == 101; }
// The common-items texts, then the dialog's own table.
void ApplyTexts(HWND dlg, const DispStringEntry* own);
void Disable(HWND dlg, std::initializer_list<int> ids);
void Hide(HWND dlg, std::initializer_list<int> ids);
void SetText(HWND dlg, int id, const WCHAR* text);
LONG Constraints(HWND dlg, HWND tip, WORD control, LONG noRepaint = 0);

// The modal popups keep their state behind GWLP_USERDATA and the session behind DWLP_USER.
template <class State>
State* StateOf(HWND dlg) {
    return reinterpret_cast<State*>(GetWindowLongPtrW(dlg, GWLP_USERDATA));
}
template <class State>
State* Adopt(HWND dlg, LPARAM lp) {
    auto* s = new State();
    s->session = reinterpret_cast<const void*>(lp);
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
    void Take(const void* session);
    void Restore(const void* session) const;
};
// The sheet's saved copy, for the popups that a page opens directly.
void TakeSessionCopy(const void* session);
void RestoreSessionCopy(const void* session);

}  // namespace stampkit

// The date/time record the date and time dialog edits: 1 the copy-protect stamp's, anything else
// the date stamp's. The opener writes it just before it opens the dialog.
void SetDateTimeTarget(const void* session, BYTE target);
BYTE DateTimeTarget(const void* session);
OemDateTimeFormat* DateTimeTargetRecord(const void* session);

// The lower and upper limit of the first number that the page-number format dialog accepts, handed
// over by its opener.
void SetPageNumberLimits(LONG low, LONG high);

INT_PTR CALLBACK DateTimeDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK DateTimePageEditDlgProc(HWND, UINT, WPARAM, LPARAM);
