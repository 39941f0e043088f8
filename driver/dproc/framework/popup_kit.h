// What the layout popups of this folder share: the session kept in the dialog, the texts, the saved
// copy for Cancel, the constraint answer that refuses a change, number boxes and range messages.
#pragma once
#include "win/types.h"

struct OEMDEV;
struct ModelData;
struct HelpPair;

namespace layout2 {

// The session the dialog keeps in its user data (null before WM_INITDIALOG).
const void* SessionOf(HWND dlg);
void KeepSession(HWND dlg, LPARAM lp);
OEMDEV* Settings(HWND dlg);
const ModelData* Model();

// The common button texts, then the dialog's own table.
void ApplyTexts(HWND dlg, const char* table);
// The whole settings record into the session's saved copy, and back.
void SaveCopy(HWND dlg);
void RestoreCopy(HWND dlg);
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

}  // namespace layout2
