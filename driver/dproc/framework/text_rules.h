// The edit-box input rules of the model-data file: one rule per text field (length and its unit,
// four character lists, numeric bounds, the check mode and the messages), bound to the edit control
// that shows the field. Loaded at process attach, read-only afterwards.
#pragma once
#include "win/types.h"

struct SheetPage;
struct ZpdFile;
struct ModelData;

#define TEXTBOX_LENGTH_CHARS 101  // UTF-16 characters
#define TEXTBOX_LENGTH_ANSI 102   // bytes of the ANSI code page
#define TEXTBOX_LENGTH_UTF8 103   // UTF-8 bytes
#define TEXTBOX_LENGTH_NONE 104
#define TEXTBOX_LIST_ALLOW 107
#define TEXTBOX_LIST_FORBID 108
#define TEXTBOX_MODE_REPAIR 112
#define TEXTBOX_MODE_REPORT 113
#define TEXTBOX_LENGTH_CHECK 114
#define TEXTBOX_MODE_OFF 115
#define TEXTBOX_NO_BOUND static_cast<LONG>(0x80000000u)

// Storage units and display kinds of numeric fields.
#define UNIT_MM 1
#define UNIT_TENTH_MM 2
#define UNIT_HUNDREDTH_INCH 3
#define UNIT_THOUSANDTH_INCH 4

struct TextBoxCharList {
    LONG nOperation;  // 107 only the listed characters of the class, 108 not them, else off
    LONG nCount;      // bytes (lists 0, 1, 3) or UTF-16 characters (list 2)
    BYTE* pData;      // a zero-filled block of its own; null for a count of 0
};

struct TextBoxRule {
    LONG Unread[6];
    LONG nLengthKind;
    LONG nMinLength;
    LONG nMaxLength;
    LONG nLowerBound;  // TEXTBOX_NO_BOUND: none
    LONG nUpperBound;
    LONG nValue;
    TextBoxCharList Lists[4];  // ASCII letters, ASCII digits, other characters below 256, double-byte codes
    LONG nCheckMode;
    LONG nRangeCaption;
    LONG nRangeText;
    LONG nRangeFormatMm;
    LONG nRangeFormatInch;
    LONG nLengthCheck;
    LONG nLengthCaption;
    LONG nLengthText;
    LONG nLengthFormat;
    LONG nValue2;
};
static_assert(sizeof(TextBoxRule) == (sizeof(void*) == 8 ? 152 : 136));

struct TextBoxRuleRow {
    CHAR szKey[64];
    LONG nControlId;
    TextBoxRule* pRule;
};
static_assert(sizeof(TextBoxRuleRow) == (sizeof(void*) == 8 ? 80 : 72));

void LoadTextBoxRules(ZpdFile* file, const ModelData* model);
void FreeTextBoxRules();
const TextBoxRule* GetTextBoxRule(int controlId);
void LimitTextBox(HWND hDlg, SheetPage* session, int id, LONG defaultLimit);
BOOL CheckTextBoxChars(HWND hDlg, SheetPage* session, int id, LONG countLimit);
BOOL CheckTextBoxCharsRange(HWND hDlg, SheetPage* session, int id, BOOL signOrPoint, LONG unit, LONG kind);
BOOL ValidateTextBox(HWND hDlg, SheetPage* session, int id, BOOL signOrPoint, LONG unit, LONG kind, LONG countLimit);
// The same with the rule made mandatory (one character at least) for this check; no rule: valid.
BOOL ValidateTextBoxRequired(HWND hDlg, SheetPage* session, int id, LONG countLimit);
// The rule's range message for the edit (bounds in the display kind); the focus goes to the edit.
BOOL ShowTextBoxRangeError(HWND hDlg, const TextBoxRule* r, int id, LONG unit, LONG kind);
BOOL SetTextBoxRangeText(HWND hDlg, SheetPage* session, int editId, int upDownId, int labelId, LONG unit, LONG kind);
// A bound in a storage unit converted for a display kind: direction -1 for a lower bound (rounds
// toward the inside from below), 1 for an upper bound, 0 for neither.
LONG ConvertLimit(LONG value, LONG unit, LONG kind, int direction);
BOOL CheckTextBoxString(LPCSTR key, const WCHAR* text, LONG maxLength);
DRVEXPORT BOOL WINAPI Prc_TBLimit_CheckString(LPCSTR key, const WCHAR* text, LONG maxLength);

// A message text used as a format, filled from arguments of known kinds: a conversion whose
// argument is missing or of another kind is copied as it stands (data-file texts never reach a
// formatter unchecked). The result is cut at `capacity` characters with the terminator.
struct FormatArg {
    bool isText;
    LONG number;
    const WCHAR* text;
};
int FormatChecked(WCHAR* out, int capacity, const WCHAR* format, const FormatArg* args, int count);
