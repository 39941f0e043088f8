// What the parts of the constraint engine share: item walks, name helpers, the pass state and the
// row rules the pass calls.
#pragma once
#include "constraint_engine.h"
#include "sheet_session.h"

struct ForcedValueEntry;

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

// Facts about the printer and the system, taken at the start of each pass.
struct ConstraintPassFacts {
    BOOL admin = FALSE;       // the user may administer the printer
    BOOL connection = FALSE;  // a connection to another computer's printer
    BOOL newOS = FALSE;       // Windows NT above 5
    BOOL coreSheet = FALSE;   // the page belongs to a property sheet of the user-interface core
    BOOL rawOnly = FALSE;     // the printer spools raw only
    BOOL mono = FALSE;        // the driver's name ends with "Mono"
    BOOL nt52sp2 = FALSE;     // Windows NT 5.2 with service pack 2.0
};
// Tests fix the facts; null goes back to asking the printer and the system.
void OverrideConstraintPassFacts(const ConstraintPassFacts* facts);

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
    LONG* forced = nullptr;  // per relation row
    LONG* markFeature = nullptr;
    LONG* markCode = nullptr;
    LONG* markValue = nullptr;
    WCHAR* warning = nullptr;  // 1,024 characters each
    WCHAR* change = nullptr;
    ConstraintPassFacts facts;
    BOOL perPageCheck = FALSE;    // a per-page list check evaluates the rows
    BOOL trayMismatch = FALSE;    // the edited tray is not the default source
    BOOL lenientColumns = FALSE;  // a column that cannot be read is false instead of ending the row
};
extern ConstraintPass g_pass;

#define CONSTRAINT_TEXT_CHARS_MAX 1024
// Evaluation of a relation row over its first columns: 110 when it evaluated (*holds the outcome),
// 111 when the row does not concern the change, 0xFFFF or 0xFFFE when a column cannot be read.
#define ROW_EVALUATED 110
#define ROW_NOT_CONCERNED 111
LONG EvaluateRelationRow(HWND page, LONG controlId, LONG row, LONG columns, BOOL changeFilter, LONG* firstFeature,
                         BOOL* holds);
// The same for the pass's page and control over all the row's columns.
LONG EvaluateRelationRow(LONG row, BOOL changeFilter, BOOL* holds);
// A format of the model data filled with one text: only its first "%s" takes it, "%%" is "%", any
// other conversion is copied as it stands (the format is outside data: no printf runs over it).
void FormatOneText(const WCHAR* format, const WCHAR* text, WCHAR* out, size_t size);
// The same with several texts: the n-th "%s" takes the n-th text while there is one.
void FormatTexts(const WCHAR* format, const WCHAR* const* texts, size_t count, WCHAR* out, size_t size);
// stored <op> item for the comparison operators of relation columns (1005-1014); others are false.
bool CompareByOperator(LONG stored, LONG item, DWORD op);
BOOL CompareRelationColumn(LONG column, const ConstraintDataEntry* row, const void* value, LONG itemValue,
                           LONG feature);
// The postfix expression of a row over column results; a malformed one (no end, an operator
// without two values, a push past the 20-entry stack, a column the row lacks) gives 0.
BOOL EvaluateRelationExpression(const ConstraintDataEntry* row, const LONG* results, LONG columns);
BOOL EvaluateRelationByTrayPlanes(const ConstraintDataEntry* row, LONG* results, const BYTE* trayColumns,
                                  const BYTE* trayBits, LONG columns);
#define TRAY_BIT_MAIN 0x01
#define TRAY_BIT_PERFECT_BINDING 0x02
#define TRAY_BIT_FRONT_COVER 0x04
#define TRAY_BIT_BACK_COVER 0x08
#define TRAY_BIT_SETTINGS 0x80
BOOL TestTrayEntryMediaType(HWND page, LONG trayControl, DWORD op, LONG value, BOOL* testSettings);
BOOL TestTrayEntryMediaWeight(HWND page, LONG trayControl, DWORD op, LONG value, BOOL* testSettings);
BOOL TestTrayEntryMediaPrePunched(HWND page, LONG trayControl, DWORD op, LONG value, BOOL* testSettings);
BYTE GetTrayMediaTypeBits(HWND page, DWORD op, LONG value, BOOL* testSettings);
BYTE GetTrayMediaWeightBits(HWND page, DWORD op, LONG value, BOOL* testSettings);
BYTE GetTrayMediaPrePunchedBits(HWND page, DWORD op, LONG value, BOOL* testSettings);
// The message text of a pool entry (null for an empty or missing one).
const WCHAR* PoolText(int pool, LONG number);
// Appends a message to a pass text: the lead line before the first, each further on its own line,
// a number at most once, the text cut at the buffer.
void AppendConstraintMessage(WCHAR* text, int pool, LONG number, LONG* seen, LONG* seenCount);
// Appends a line of a pass text (lead lines too) on a line of its own, the text cut at the buffer.
void AppendConstraintLine(WCHAR* text, const WCHAR* line);
int ConstraintMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// The box behind the default sink: the seam's box, else the platform's MessageBoxW.
int PlatformConstraintMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
bool HasSelectColor2(const ModelData* model);

// The rule steps that the pass calls around the relation rows. The forms here cover the relation
// rows themselves; the hand-written rules have no effect until they are built.
LONG BuildConstraintWarningText(WCHAR* text);
LONG ShowConstraintRefusal(LONG row, LONG code);
LONG ComputeForcedRelationValues(WCHAR* change);
BOOL ConfirmConstraintChange(const WCHAR* change);
// Writes a feature's pending value and shows it in its control; clears the pending value and the
// row's forced flag. 0 for a control kind it cannot show (the value is still written).
LONG ApplyPendingFeatureValue(LONG feature, LONG* forcedRow = nullptr);
void RunRelationRowActions(LONG row, LONG target, LONG code, BOOL* evaluated, BOOL* holds);
void UpdateConstraintMarks();
// The hand-written change rules: with a text, the messages of the rules the change breaks (1 when
// one was added) and their item locks; without, the locks only.
LONG CheckHandRules(WCHAR* text);
void ResetHandRuleLocks();
LONG AppendFinishingChangeMessage(WCHAR* text);
// The paper and finishing change rules: messages into the change text, and a forced-value list
// (freed by the pass) when they force controls.
LONG CheckPaperFinishingChanges(WCHAR* change, ForcedValueEntry** list, BOOL* applied);
void BuildStopIconTips();
void MarkUserPaperItems(HWND page, LONG feature, LONG code, LONG value);
void ClearPendingValues();
BOOL ConfirmPerPageChange();

// ---- stop icons and tips ----
struct StopIconSlotRef;
// Appends a line to a bounded text: CR LF before it unless the text is empty, cut at the size.
void AppendHintLine(WCHAR* text, size_t size, const WCHAR* line);
// Appends a message to a stop icon's tip; with a lead entry the first message of the slot follows
// the lead line directly.
void AddStopIconLine(const StopIconSlotRef& slot, const WCHAR* message, LONG lead);
void FreeConstraintItemTips();
// The hand-written stop-icon rules, run at the end of BuildStopIconTips.
void AddStopIconRuleTexts(HWND page);

// ---- forced control values ----
// One forced value: the control, the field to write, its value kind (0 for a field named directly),
// the value and the control's feature item (0 when none). A list ends with control 0.
struct ForcedValueEntry {
    LONG nControlId;
    void* pTarget;
    LONG nValueKind;
    LONG nValue;
    LONG nFeature;
};
LONG BuildConstraintForcedList(HWND page, LONG controlId, ForcedValueEntry** list, WCHAR* change, LONG size,
                               BOOL messages, BOOL* applied);
void ApplyConstraintForcedList(HWND page, LONG controlId, const ForcedValueEntry* list);
void FreeConstraintForcedList(ForcedValueEntry* list);

// ---- per-page lists ----
void* BindPerPageColumn(HWND page, LONG feature, BYTE* entry, LONG* kind, BOOL* bound);
void BindPerPageColumns(HWND page, LONG controlId, ConstraintFeature* table, BYTE* entry);
BOOL CheckPerPageLists(HWND page, LONG controlId, BOOL report);
BOOL ForcePerPageEntry(HWND page, LONG controlId, BYTE* entry, BOOL dialogOpen, BOOL* listFlag, LONG entryIndex,
                       LONG listIndex, BOOL report, BOOL* stapleForced);
BOOL CheckPerPageEntryDevice(HWND page, LONG controlId, LONG type, BYTE* entry, BOOL dialogOpen, BOOL* listFlag,
                             LONG entryIndex, LONG listIndex, BOOL report);
BOOL PerPageListChanged(LONG list);
void ShowPerPageChangedInfo();
BOOL RefreshPerPageListRow(HWND page, LONG row);
BOOL CheckPerPageTabRule();
BOOL IsPerPageTrayConflict();
LONG GetPerPageTrayConflicts();
BOOL GetPaperCodeClass(LONG code, LONG* cls);
LONG GetPostInserterLimit(HWND page, void* reserved, LONG type, const BYTE* entry, LONG* message, LONG* value);
BOOL IsHolePunchEffective(SheetPage* context);
// The model's code of a paper source named in the paper-source table, else the fallback.
LONG PaperSourceCode(const char* name, LONG fallback);
// The media type of a paper source (0x7FFF: the settings' source): with media kept per tray the
// tray's row (the automatic tray's own), else the settings' media type.
LONG GetTrayPaperEntry(const ModelData* model, LONG source, const OEMDEV* settings);
