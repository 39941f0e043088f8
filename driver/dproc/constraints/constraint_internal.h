// What the parts of the constraint engine share: item walks, name helpers, the pass state, the
// engine's fields of the page work area and the row rules the pass calls.
#pragma once
#include "constraint_engine.h"
#include "device_options.h"
#include "sheet_session.h"

// Item walks over option lists of any row size; null at a row too short to step over.
const OptionItem* NextOptionItem(const OptionItem* item);
OptionItem* OptionItemAt(OptionItem* list, LONG code);
// The disabled flag of an option row (the word after its value).
inline LONG& ItemDisabled(OptionItem* item) { return *reinterpret_cast<LONG*>(reinterpret_cast<BYTE*>(item) + 40); }

void WidenName(WCHAR (&to)[32], const char* from);
void NarrowName(char (&to)[33], const WCHAR* from);
bool SameName32(const WCHAR* a, const WCHAR* b);
bool SameName32NoCase(const WCHAR* a, const WCHAR* b);
bool WideIs(const WCHAR* a, const char* b);
LONG PageDialogId(HWND page);
void SetControlEnabled(HWND control, bool enabled);
bool IsControlEnabled(HWND control);
// Enables or disables the controls of a feature (its control and related controls); for a radio
// feature and an item code, the button of that item.
void SetFeatureControlEnable(HWND page, LONG feature, LONG code, bool enable);

// The engine's fields of the page work area, at its end: the pages set them, the pass reads them.
#define CONSTRAINT_EDIT_FLAG 0x80    // an edit box shows a forced value
struct ConstraintWorkArea {
    DWORD dwFlags;
    LONG bCustomPapersLoaded;        // the session's custom papers are in the paper item lists
    LONG bPerPageCheck;              // the per-page lists need a check on the next refresh
    LONG nMediaDialogMode;           // shared with the paper-setting popups
    LONG nInCustomCount;
    LONG nOutCustomCount;
    LONG InCustom[8 * CUSTOM_PAPER_RECORD_WORDS];   // the session's input custom papers
    LONG OutCustom[8 * CUSTOM_PAPER_RECORD_WORDS];  // ... and output custom papers
    FixSetting Fixed;                // copy of the printer's "DD-FixSetting": {feature 32, item 32} pairs
    // The per-page list being edited: its current entry, as the per-page dialog keeps it.
    LONG bPerPageEntries;            // the current list has entries
    LONG bPerPageEntryForced;        // its current entry carries the forced flag
    LONG bPerPageChangePending;      // a per-page change waits for the user's answer
    LONG bPerPageDeclined;           // set when the user declined it
    LONG nPerPageMessages;           // ChgMessageStr numbers of the current entry's changes
    LONG PerPageMessages[16];
};
#define CONSTRAINT_WORK_AREA_OFFSET (PAGE_CONTEXT_SIZE - sizeof(ConstraintWorkArea))
ConstraintWorkArea* WorkAreaFields(BYTE* workArea);

// The hint values of the dialogs: one row per dialog, up to 100 values.
#define CONSTRAINT_HINT_ROWS 44
#define CONSTRAINT_HINT_VALUES 100
struct ConstraintHintRow {
    LONG nDialogId;
    LONG bInUse;
    LONG Values[CONSTRAINT_HINT_VALUES];
    LONG nCount;
};
extern ConstraintHintRow ConstraintHintTable[CONSTRAINT_HINT_ROWS + 1];

// Stop-icon slots filled by the row actions (control id, icon kind, tip text).
#define CONSTRAINT_STOP_SLOTS 64
struct ConstraintStopSlot {
    LONG nControlId;
    LONG nMessage;
};

// The state of the running pass.
struct ConstraintPass {
    HWND page = nullptr;
    HWND toolTip = nullptr;
    LONG controlId = 0;
    LONG item = -1;
    LONG perPageAttribute = -2;
    BOOL deviceSheet = FALSE;
    BOOL documentSheet = TRUE;
    BOOL changed = FALSE;
    BOOL messages = TRUE;
    OEMDEV* settings = nullptr;
    DEVOPTION* devOption = nullptr;
    BYTE* workArea = nullptr;
    struct ScratchSlot* scratch = nullptr;
    LONG* forced = nullptr;          // per relation row
    LONG* markFeature = nullptr;
    LONG* markCode = nullptr;
    LONG* markValue = nullptr;
    WCHAR* warning = nullptr;        // 1,024 characters each
    WCHAR* change = nullptr;
    ConstraintStopSlot stops[CONSTRAINT_STOP_SLOTS] = {};
    LONG stopCount = 0;
};
extern ConstraintPass g_pass;

#define CONSTRAINT_TEXT_CHARS_MAX 1024
// Evaluation of a relation row over its columns (result 110 when it evaluated, *holds the outcome).
#define ROW_EVALUATED 110
LONG EvaluateRelationRow(LONG row, BOOL changeFilter, BOOL* holds);
// The message text of a pool entry (null for an empty or missing one).
const WCHAR* PoolText(int pool, LONG number);
// Appends a message to a pass text: the lead line before the first, each further on its own line,
// a number at most once, the text cut at the buffer.
void AppendConstraintMessage(WCHAR* text, int pool, LONG number, LONG* seen, LONG* seenCount);
int ConstraintMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
bool HasSelectColor2(const ModelData* model);

// The rule steps that the pass calls around the relation rows. The forms here cover the relation
// rows themselves; the hand-written rules have no effect until they are built.
LONG BuildConstraintWarningText(WCHAR* text);
LONG ShowConstraintRefusal(LONG row, LONG code);
void ComputeForcedRelationValues(WCHAR* change);
BOOL ConfirmConstraintChange(const WCHAR* change);
void ApplyPendingFeatureValue(LONG feature);
void RunRelationRowActions(LONG row, LONG target, LONG code, BOOL* evaluated, BOOL* holds);
void UpdateConstraintMarks();
LONG CheckHandRules(WCHAR* text);
LONG CheckPaperFinishingChanges(WCHAR* change);
void BuildStopIconTips();
void MarkUserPaperItems(HWND page, LONG feature, LONG code, LONG value);
void ClearPendingValues();
BOOL ConfirmPerPageChange();
