// The constraint engine of the user-interface procedure library: the feature catalogue and the
// constraint feature table, the relation table resolved from the constraint data, the value
// binding, the constraint pass, the finishing and paper rule tables and the envelope check.
// Tables are built once, by their first reader after the attach, and freed at detach; a pass runs on the dialog's
// thread, keeps its state in module globals and is not reentrant.
#pragma once
#include "startup/first_use.h"
#include "startup/standins.h"
#include "ui_proc_exports.h"
#include "win/types.h"

struct ModelData;
struct DeviceOptionRow;
struct OptionItem;
struct OEMDEV;
struct DEVOPTION;
struct ConstraintDataEntry;

// Control kinds of the catalogue.
#define CONTROL_COMBO 1
#define CONTROL_LIST 2
#define CONTROL_RADIO 3
#define CONTROL_EDIT 4
#define CONTROL_CHECK 5
#define CONTROL_BUTTON 6
#define CONTROL_COLUMN 7
#define CONTROL_TRAYLIST 8

// Result codes of the pass.
#define CONSTRAINT_NOTHING 0
#define CONSTRAINT_DECLINED 100
#define CONSTRAINT_REFUSED 101
#define CONSTRAINT_PERPAGE_CONFIRMED 103
#define CONSTRAINT_PERPAGE_DECLINED 104
#define CONSTRAINT_DONE 199

// Item codes besides item positions.
#define ITEM_CODE_USER_LARGE 0xFFEC
#define ITEM_CODE_USER_LONG 0xFFED
#define ITEM_CODE_USER 0xFFEE
#define ITEM_CODE_DEFAULT_PAPER 0xFFEF
#define ITEM_VALUE_NONE 0xFFFC
#define ITEM_CODE_EMPTY 0xFFFD
#define ITEM_VALUE_NO_LIST 0xFFFE
#define ITEM_CODE_NOT_FOUND 0xFFFF

// Value kinds of a bound feature.
#define VALUE_KIND_U8 4
#define VALUE_KIND_I16 5
#define VALUE_KIND_U16 6
#define VALUE_KIND_I32 8
#define VALUE_KIND_I8 9
#define VALUE_KIND_READ_ONLY 10

#define CATALOGUE_IDS 10

// One catalogue row, 160 bytes.
struct UIFeatureRow {
    LONG DialogIds[CATALOGUE_IDS];  // ended by 0
    LONG nControlId;
    LONG nKind;
    CHAR szFeature[32];
    CHAR szOption[32];  // radio buttons: the item the button stands for
    LONG nLabelId;
    LONG RelatedIds[CATALOGUE_IDS];  // ended by 0
    LONG bOutsideBound;
};
static_assert(sizeof(UIFeatureRow) == 160);

#define UI_FEATURE_CATALOGUE_ROWS 464
// The catalogue and its empty end row; writable (the binding-edge row is renamed at run time).
extern UIFeatureRow UIFeatureCatalogue[UI_FEATURE_CATALOGUE_ROWS + 1];

// One item of the constraint feature table (272 bytes in the 64-bit build).
struct ConstraintFeature {
    LONG nControlId;
    LONG RelatedIds[CATALOGUE_IDS];
    LONG nLabelId;
    LONG DialogIds[CATALOGUE_IDS];
    LONG nKind;
    WCHAR szFeature[32];
    WCHAR szOption[32];
    LONG bDeviceOption;
    LONG bOutsideBound;
    void* pValue;  // bound by each pass; null when the feature has no value
    LONG nValueKind;
    LONG nPendingValue;  // -1 when none
    LONG bMarked;
    LONG bDeviceSetting;
    LONG bReferenced;
    OptionItem* pItems;
};
static_assert(sizeof(ConstraintFeature) == (sizeof(void*) == 8 ? 272 : 256));

// One row of the relation table (32 bytes in the 64-bit build).
struct ConstraintRelationRow {
    LONG nColumns;
    LONG* pColumns;  // feature index per column, -1 when unresolved
    LONG nTarget;
    LONG nSecond;
    LONG bUserPaper;
};
static_assert(sizeof(ConstraintRelationRow) == (sizeof(void*) == 8 ? 32 : 20));

struct ConstraintGroup {
    LONG nKind;
    LONG nFirst;
    LONG nCount;
};
#define CONSTRAINT_GROUPS 4

// The special feature indices of the table (0 until found; the last item of a name wins).
struct ConstraintSpecialIndices {
    LONG PaperSize, OutPaperSize, Resolution, Staple_op, HolePunch_op, UserPaper_Width, UserPaper_Length,
        OutUserPaper_Width, OutUserPaper_Length, PerPageListStaple, PerPageListHolePunch, ColAdj_Smoothing,
        HeaderFooter, BindingEdge;
    LONG bPaperSizeTwice;
};

// ---- the process's tables ----
// The feature table (null until built or when it could not be allocated), its item count and special
// indices, the relation table, its row count and groups. After the attach they are built by their
// first reader: a print reads none of them. Every reader takes them through the accessors below.
namespace constraint_tables {
extern FirstUseStep deferred;
extern ConstraintFeature* features;
extern LONG featureCount;
extern ConstraintSpecialIndices indices;
extern ConstraintRelationRow* relations;
extern LONG relationCount;
extern ConstraintGroup groups[CONSTRAINT_GROUPS];
// Builds the tables when they wait for their first reader.
void BuildDeferred();
inline void Ready() {
    if (deferred.Pending()) BuildDeferred();
}
}  // namespace constraint_tables

// At the attach, in place of building the tables: they are built from the constraint data's
// recordCount rows at first use. At the detach, before freeing them: what is pending is never built.
void DeferConstraintTables(LONG recordCount);
void ForgetDeferredConstraintTables();

inline ConstraintFeature*& ConstraintFeatureTable() { return constraint_tables::Ready(), constraint_tables::features; }
inline LONG& ConstraintFeatureCount() { return constraint_tables::Ready(), constraint_tables::featureCount; }
inline ConstraintSpecialIndices& ConstraintIndices() { return constraint_tables::Ready(), constraint_tables::indices; }
inline ConstraintRelationRow*& ConstraintRelationTable() {
    return constraint_tables::Ready(), constraint_tables::relations;
}
inline LONG& ConstraintRelationCount() { return constraint_tables::Ready(), constraint_tables::relationCount; }
inline ConstraintGroup* ConstraintGroups() { return constraint_tables::Ready(), constraint_tables::groups; }

// ---- the feature table ----

// Builds a new table from the catalogue, the built-in lists and the process's model data and
// device-option list; null when it cannot be allocated. The caller keeps it in
// ConstraintFeatureTable() and frees it with FreeConstraintFeatureTable.
ConstraintFeature* BuildConstraintFeatureTable();
void FreeConstraintFeatureTable(ConstraintFeature* table);
BOOL RenameBindingEdgeFeature(LPCSTR name);
BOOL IsFeatureUnsupported(const UIFeatureRow* row);
LONG IsPaperOptionFeatureAvailable(const UIFeatureRow* row);
LONG FindConstraintFeatureByControl(LONG controlId);
LONG FindFeatureIndexByName(LPCWSTR name);
OptionItem* FindConstraintFeature(LPCWSTR feature, LPCWSTR item);
LONG FindRelationFeature(const ConstraintFeature* table, LPCWSTR feature, LPCWSTR option);
LONG FindControlFeature(HWND page, LONG controlId);
LONG IsControlRestricted(LONG dialogId, LONG controlId, const ConstraintFeature* table);
LONG EnableByConstraint(HWND page, LONG dialogId, LONG controlId, const ConstraintFeature* table, BOOL check);
// The compiled-in option list of a key (compared without case), null when none.
OptionItem* FindBuiltinOptionList(LPCSTR key);

// ---- the relation table ----

// Resolves the process's constraint data rows against ConstraintFeatureTable(); 1 or 0.
BOOL BuildConstraintRelationTable(LONG count);
void FreeConstraintRelationTable();
LONG GetConstraintRelationCell(LONG row, LONG column);
LONG GetConstraintRelationFeature(const ConstraintFeature* table, BOOL deviceOnly, LONG row);
BOOL IsUserPaperFeatureName(LPCWSTR name);
void BindFeatureValues(HWND page, LONG controlId, ConstraintFeature* table, OEMDEV* settings, DEVOPTION* devOption,
                       BYTE* workArea, const DeviceOptionRow* deviceOptions);

// ---- the pass ----
// Exported for the device-dependent library.
// DoConstraints: ui_proc_exports.h.
typedef DoConstraints_fn* PFN_DoConstraints;
LONG DoConstraintsCore(BOOL bindOnly, HWND page, HWND toolTip, WORD controlId, LONG item, void* reserved,
                       LONG noRepaintControl);
LONG ParseConstraintItemCode(LPCWSTR text, LONG feature);
LONG GetFeatureItemValue(LONG feature, LONG code);
void StoreFeatureValue(LONG feature, void* field, LONG value);
LONG LoadFeatureValue(const void* field, LONG feature);
BOOL IsConstraintPaperControl(HWND page, LONG controlId);
void ApplyFixedSettings(HWND page);
BOOL SetFeatureLockFlag(LPCWSTR feature, LPCWSTR item, BOOL lock);
BOOL AreUserPaperCodes(LONG feature, LONG a, LONG b);
// 1 when the selected paper of PaperSize or OutPaperSize is of the size class of the code; a custom
// paper sets *outCustom.
BOOL MatchUserPaperClass(BYTE* workArea, const ModelData* model, LPCWSTR feature, LONG code, const OEMDEV* settings,
                         LONG* outCustom);
// A user-paper dimension feature against the selected custom paper's side, by a relation operator.
BOOL CompareCustomPaperDimension(const ConstraintFeature* table, LONG feature, LONG number, DWORD op);
LONG IsCustomSizeClass3(const OEMDEV* settings);
BOOL RefreshNoRepaintControl(HWND page, LONG controlId);
void ExpandNewlineEscapes(LPWSTR text);

// The items the refusing rows disabled; emptied by every refresh pass.
class MarkedItemList {
public:
    MarkedItemList() = default;
    MarkedItemList(const MarkedItemList&) = delete;
    MarkedItemList& operator=(const MarkedItemList&) = delete;
    virtual ~MarkedItemList();
    bool Contains(const OptionItem* item) const;
    void Add(OptionItem* item);
    void Clear();

private:
    struct Node {
        OptionItem* item;
        Node* next;
    };
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
};
MarkedItemList& ConstraintMarkedItems();

// ---- finishing and paper rules ----
LONG GetStapleTableValue(const ModelData* model, LONG key, LONG direction);
// The warning of the model's hole-punch row of the key for the binding position.
LONG GetPunchTableValue(const ModelData* model, LONG key, LONG direction);
LONG CheckStapleModeRule(const ModelData* model, LONG mode, LONG direction, LONG* replacement, const OEMDEV* sheet,
                         LONG controlId);
LONG CheckPunchModeRule(const ModelData* model, LONG mode, LONG direction, LONG* replacement, const OEMDEV* sheet,
                        LONG controlId);
BOOL FindStapleRuleRow(const OEMDEV* settings, LONG* first, LONG* second, LONG* third);
BOOL FindPunchRuleRow(const OEMDEV* settings, LONG* first, LONG* second, LONG* third);
BOOL LookupStapleRule(const OEMDEV* settings, LONG* staple, LONG* punch, LONG* folding);
BOOL LookupBindingRule(const OEMDEV* settings, LONG* binding, LONG* alternative);
BOOL CheckFoldCenterStapleRule(const OEMDEV* settings, LONG* stapleFirst, LONG* punchFirst, LONG* foldingMessage,
                               LONG* centerStapleMessage, LONG* second, LONG* stapleThird, LONG* punchThird,
                               LONG* foldingMode);
// 164-byte custom paper record of a sheet's custom paper list.
#define CUSTOM_PAPER_RECORD_WORDS 41
BOOL FindCustomPaperRecord(const LONG* records, LONG count, LONG code, LONG* out);

// What the paper predicates read of a sheet: its settings and its custom paper lists.
struct ConstraintSheet {
    const OEMDEV* settings;
    const LONG* inPapers;  // input custom paper records, 41 words each
    LONG inCount;
    const LONG* outPapers;
    LONG outCount;
};
BOOL GetFullBleedPaperSize(const ConstraintSheet* sheet, LONG* width, LONG* length, BOOL printable);
BOOL GetFullBleedOutputSize(const ConstraintSheet* sheet, LONG* width, LONG* length);
BOOL IsFullBleedPaperTooSmall(const ConstraintSheet* sheet);
BOOL IsFullBleedConflict(const ConstraintSheet* sheet);
BOOL GetInputPaperSize(const ConstraintSheet* sheet, LONG* width, LONG* length);
BOOL GetOutputPaperSize(const ConstraintSheet* sheet, LONG* width, LONG* length);
BOOL IsOutputPaperLargerRule(const ConstraintSheet* sheet);

// ---- envelope fusing unit ----
// Exported for the user-interface core, which binds it by name at the start of a job.
// CheckEnvelopeFusingUnitDepend: ui_proc_exports.h.
typedef CheckEnvelopeFusingUnitDepend_fn* PFN_CheckEnvelopeFusingUnitDepend;

// The tray values being edited in the Paper Setting and Default Paper Setting dialogs.
struct ConstraintEditedTray {
    LONG bActive;  // one of the dialogs edits a tray
    LONG nSource;
    LONG nMediaType;
    LONG nMediaWeight;
    LONG nMediaPunch;
};
extern ConstraintEditedTray ConstraintTrayEdit;

// ---- seams ----
// Every message box of the engine goes through this (the platform's MessageBoxW by default).
typedef int(WINAPI* PFN_ConstraintMessageBox)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
void SetConstraintMessageBox(PFN_ConstraintMessageBox box);

// ---- what the pages and dialogs call besides the pass ----
struct ConstraintWorkArea;
struct OemPaperProfile;
// Item walks over option lists of any row size; null at a row too short to step over.
const OptionItem* NextOptionItem(const OptionItem* item);
// Read by the Cover page: the OHP interleave check box may be used.
extern LONG OhpInterleaveEnabled;

// The per-page dialog's row insertion (its column texts); the engine suspends drawing around it.
typedef void (*PFN_InsertPerPageListItem)(HWND listView, LONG row, BYTE* entry);
void SetPerPageListRowInserter(PFN_InsertPerPageListItem insert);
// Per-page settings are on and the list they choose (numbers outside the ten read the first) has an entry.
BOOL ChosenPerPageListHasEntries(const OEMDEV* settings, const ConstraintWorkArea* w);
// The device-dependent library's entry-paper check (nothing stops while it is not bound).
BOOL AskCheckStopEntryPaper(LONG weight, LONG source, LONG controlId, LONG mode, LONG perfectBinding, LONG* message);
BOOL GetPerPagePaperRule(LONG size, LONG* message);
// The chosen paper profile does not fit the output paper (its code, or for a custom size its size);
// FALSE unless the model offers paper profiles as its entry papers and a profile is chosen, and for
// the output codes 357 to 359, which take their size from the input paper or the profile itself.
// Defined with the paper profiles (device/papers/paper_profiles.cpp).
BOOL IsPaperProfileMismatch(const OEMDEV* settings, const OemPaperProfile* profile);
// The paper source's profile is in use and the output paper is the profile's own (357) or it does
// not fit; FALSE unless the model keeps entry papers of the second type.
BOOL IsCustomPaperProfileUsed(const OEMDEV* settings);
// The staple width being edited in the per-page dialog does not go with the entry's staple: 1 when
// the entry staples nothing (0, 261, 262), or takes the document's staple (255) while the document
// staples nothing or with modes 3 or 4.
BOOL CheckPerPageStapleRule(const OEMDEV* settings);
