// The per-page lists under the constraint rows: the per-page columns are bound to one entry at a
// time, every entry of the ten lists is walked after a change, forced values go into the entry's
// working copy with the messages that explain them, the device checks of staples and entry papers,
// the per-page confirmation and the tab-paper and output-size predicates of the page rules.
#include "per_page_records.h"
#include <cstring>

#include "constraint_data.h"
#include "constraint_internal.h"
#include "base/feature_work_banks.h"
#include "base/inter_sheet_lists.h"
#include "base/sheet_layout_rules.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "win/memory.h"
#include "win/user.h"
#include "ids/per_page_compact_ids.h"
#include "ids/basics_ids.h"
#include "ids/cover_ids.h"
#include "ids/finish_ids.h"
#include "constraints/constraint_work_area.h"

namespace {

// Row drawing callback, set through SetPerPageListRowInserter. While it is null,
// RefreshPerPageListRow still invalidates the list view but rewrites no row.
PFN_InsertPerPageListItem g_insertRow = nullptr;
// One flag per list, cleared at the start of each walk in CheckPerPageLists and read through
// PerPageListChanged, so the answer stands until the next walk begins.
LONG g_listChanged[PER_PAGE_LISTS] = {};

// The argument order differs from AskCheckStopEntryPaper: here the message pointer comes before
// perfectBinding, and the weight unit is added at the end. A call through this type has to keep
// that order.
typedef LONG(WINAPI* PFN_CheckStopEntryPaper)(LONG weight, LONG source, LONG controlId, LONG mode, LONG* message,
                                              LONG perfectBinding, LONG weightUnit);

// Returns null for a row outside the relation table or when no rows are loaded, so callers test
// the result instead of checking the index themselves.
const ConstraintDataEntry* DataRow(LONG row) {
    return ConstraintData.pRows && row >= 0 && row < ConstraintRelationCount() ? &ConstraintData.pRows[row] : nullptr;
}

// Entries are raw bytes addressed by offset, so fields are copied out with memcpy and need no
// alignment. The result is sign-extended: stored bytes FF FF read as -1, which BindPerPageColumn
// relies on when it looks for an entry without a paper id.
SHORT Get16(const BYTE* p) {
    SHORT v;
    std::memcpy(&v, p, 2);
    return v;
}
LONG Get32(const BYTE* p) {
    LONG v;
    std::memcpy(&v, p, 4);
    return v;
}
// Keeps the low 16 bits of the value and writes exactly two bytes, so the neighbouring field of
// the packed record stays untouched.
void Put16(BYTE* p, LONG v) {
    const SHORT s = static_cast<SHORT>(v);
    std::memcpy(p, &s, 2);
}

// Ties a column feature, found by name, to the place its value is read from. paperOffset counts
// only when offset is -1.
struct ColumnBinding {
    const char* name;
    LONG offset;  // into the entry; -1: into its entry paper record
    LONG paperOffset;
    LONG kind;
};
// The last three columns lie in the entry paper record rather than in the entry. Rows can test
// them, but ColumnOffset gives -1 for them, so no forced value is stored in a working copy on
// their behalf. A new column needs a kind that matches its real width, since StoreAt and the
// memcmp in ForcePerPageEntry take the byte count from it.
constexpr ColumnBinding kColumns[] = {
    {"PerPageListPrintType", PP_PRINT_TYPE, 0, VALUE_KIND_I32},
    {"PerPageListPaperSrc", PP_PAPER_SOURCE, 0, VALUE_KIND_I32},
    {"PerPageListStaple", PP_STAPLE, 0, VALUE_KIND_I16},
    {"PerPageListStapleEnd", PP_STAPLE_END, 0, VALUE_KIND_I32},
    {"PerPageListHolePunch", PP_HOLE_PUNCH, 0, VALUE_KIND_I16},
    {"PerPageListTabPaper", PP_TAB_PAPER, 0, VALUE_KIND_I32},
    {"PPSListEntryPaperName", PP_ENTRY_PAPER_ID, 0, VALUE_KIND_I16},
    {"PerPageListOutPaperSize", PP_OUT_PAPER_SIZE, 0, VALUE_KIND_I16},
    {"PerPageListPaperProfile", PP_PAPER_PROFILE, 0, VALUE_KIND_I16},
    {"PerPageListGlossyMode", PP_GLOSSY_MODE, 0, VALUE_KIND_I32},
    {"PerPageListFeedDirection", PP_FEED_DIRECTION, 0, VALUE_KIND_I32},
    {"PerPageListStapleWidth", PP_STAPLE_WIDTH, 0, VALUE_KIND_I32},
    {"PerPageListMediaType", -1, ENTRY_PAPER_MEDIA_TYPE, VALUE_KIND_I16},
    {"PerPageListMediaWeight", -1, ENTRY_PAPER_WEIGHT, VALUE_KIND_I16},
    {"PerPageListMediaPrePunched", -1, ENTRY_PAPER_PUNCH, VALUE_KIND_U8},
};

ConstraintWorkArea* Work() { return WorkAreaFields(g_pass.workArea); }

// The dialog counts as open when the page carries the per-page list view control. A null page
// means closed.
bool DialogOpen(HWND page) { return page && GetDlgItem(page, IDC_PER_PAGE_COMPACT_PER_PAGE_LIST_NAME_VIEW); }

// Picks the dialog's own set of lists or the stored set. The index is zero-based; a missing work
// area or an index out of range gives null.
PerPageList* ListAt(const ConstraintWorkArea* w, bool dialog, LONG i) {
    if (!w || i < 0 || i >= PER_PAGE_LISTS) return nullptr;
    return dialog ? w->PerPage.pDialogLists[i] : w->PerPage.pLists[i];
}

// Caps the stored count at PER_PAGE_ENTRIES_MAX, the same limit StateOf applies, so a walk never
// goes past the entries that can have a state record. A null list or one without entries counts as
// 0.
LONG EntryCount(const PerPageList* l) {
    if (!l || !l->pEntries) return 0;
    return l->dwCount > PER_PAGE_ENTRIES_MAX ? PER_PAGE_ENTRIES_MAX : static_cast<LONG>(l->dwCount);
}

BYTE* EntryAt(PerPageList* l, LONG j) { return l->pEntries + static_cast<size_t>(j) * PER_PAGE_ENTRY_SIZE; }

// The sheet's current list: the one CoverMFP.nPerPageList names, the first when none.
LONG SheetCurrentList() {
    // nPerPageList is one-based: 3 gives index 2, while 0 or a number above PER_PAGE_LISTS gives
    // index 0.
    const LONG n = g_pass.settings ? g_pass.settings->CoverMFP.nPerPageList : 0;
    return n >= 1 && n <= PER_PAGE_LISTS ? n - 1 : 0;
}

// The list the predicates look at: the dialog's current list.
PerPageList* CurrentList() {
    // nCurrentList is used as a zero-based index here. When the dialog holds no list at that
    // index, the stored list with the same index is taken; an index out of range gives null from
    // both.
    const ConstraintWorkArea* w = Work();
    if (!w) return nullptr;
    const LONG i = w->PerPage.nCurrentList;
    PerPageList* l = ListAt(w, true, i);
    return l ? l : ListAt(w, false, i);
}

BYTE* EditedEntry() {
    const ConstraintWorkArea* w = Work();
    return w ? w->PerPage.pEditedEntry : nullptr;
}

// The two numbers count differently: nCurrentList is zero-based, nEditedIndex one-based. Entry 4
// of the current list is the edited one when nEditedIndex is 5. A true result also guarantees that
// w and pEditedEntry are not null, which callers depend on.
bool IsEdited(const ConstraintWorkArea* w, LONG list, LONG entry) {
    return w && w->PerPage.pEditedEntry && list == w->PerPage.nCurrentList && entry + 1 == w->PerPage.nEditedIndex;
}

// State records lie in one flat array with WORK_BANK_SLOTS records per list, so entry 5 of list 2
// is at 2 * WORK_BANK_SLOTS + 5. The bounds are checked first because an entry number that is too
// large would land in another list's records.
FeatureWorkEntry* StateOf(LONG list, LONG entry) {
    FeatureWorkEntry* banks = FeatureWorkBanks();
    if (!banks || list < 0 || list >= PER_PAGE_LISTS || entry < 0 || entry >= PER_PAGE_ENTRIES_MAX) return nullptr;
    return &banks[list * WORK_BANK_SLOTS + entry];
}

// The working copy of a state record, locked while the object lives.
class EntryCopy {
public:
    // A null state, a null handle or a failed lock all leave get() returning null, so every write
    // through the copy has to test it first.
    explicit EntryCopy(FeatureWorkEntry* s) : handle_(s ? s->hPerPage : nullptr) {
        bytes_ = handle_ ? static_cast<BYTE*>(GlobalLock(handle_)) : nullptr;
    }
    // Unlocks only what was locked. The memory itself stays with the state record and is not freed
    // here.
    ~EntryCopy() {
        if (bytes_) GlobalUnlock(handle_);
    }
    // Copying is ruled out because two objects would unlock the same handle twice for one lock.
    EntryCopy(const EntryCopy&) = delete;
    EntryCopy& operator=(const EntryCopy&) = delete;
    BYTE* get() const { return bytes_; }

private:
    HGLOBAL handle_;
    BYTE* bytes_;
};

// Appends a message number to the record's list, with nCounter2 as the fill count. Numbers of 0 or
// below and numbers already present are ignored. The capacity is taken to be the number of
// relation rows; once it is reached, further messages are dropped.
void AddRecordMessage(FeatureWorkEntry* s, LONG number) {
    if (!s || !s->pRelationValues || number <= 0) return;
    const LONG room = ConstraintRelationCount() > 0 ? ConstraintRelationCount() : 0;
    for (LONG i = 0; i < s->nCounter2 && i < room; ++i)
        if (s->pRelationValues[i] == number) return;
    if (s->nCounter2 >= 0 && s->nCounter2 < room) s->pRelationValues[s->nCounter2++] = number;
}

void SetEntryFlag(BYTE* entry, LONG offset, LONG value) {
    if (entry) Put16(entry + offset, value);
}

// Kinds not named here count as four bytes wide, which covers VALUE_KIND_I32.
LONG ValueWidth(LONG kind) {
    switch (kind) {
        case VALUE_KIND_U8:
        case VALUE_KIND_I8: return 1;
        case VALUE_KIND_I16:
        case VALUE_KIND_U16: return 2;
        default: return 4;
    }
}

bool IsColumn(LONG feature) {
    return feature >= 0 && feature < ConstraintFeatureCount() &&
           ConstraintFeatureTable()[feature].nKind == CONTROL_COLUMN;
}

// Where a column's field lies in an entry (its offset and kind), -1 when it has none there.
LONG ColumnOffset(LONG feature, LONG* kind) {
    // A result of -1 has two meanings: the feature is no known column, and kind is left alone, or
    // the column lives in the entry paper record, and kind is set. Callers preset kind for the
    // first case.
    if (!IsColumn(feature)) return -1;
    for (const ColumnBinding& c : kColumns)
        if (WideIs(ConstraintFeatureTable()[feature].szFeature, c.name)) {
            if (kind) *kind = c.kind;
            return c.offset;
        }
    return -1;
}

// Narrows the value to the width of its kind before writing, so a one- or two-byte field never
// spills into the bytes behind it.
void StoreAt(BYTE* field, LONG kind, LONG value) {
    switch (ValueWidth(kind)) {
        case 1: *field = static_cast<BYTE>(value); break;
        case 2: Put16(field, value); break;
        default: std::memcpy(field, &value, 4); break;
    }
}

// The unit chosen in the settings is passed on only for models whose Dlg_DefaultMediaType is 1;
// otherwise the device module gets 0.
LONG MediaWeightUnit() {
    const ModelData* m = ProcModel();
    return m && m->Dlg_DefaultMediaType == 1 && g_pass.settings ? g_pass.settings->byMediaWeightUnit : 0;
}

bool EntryPaperStops(LONG weight, LONG source, LONG controlId, LONG mode, LONG perfectBinding, LONG* message) {
    return AskCheckStopEntryPaper(weight, source, controlId, mode, perfectBinding, message) != FALSE;
}

// The row item's value for the row's target; false when the row forces nothing.
bool RowItemValue(LONG row, LONG target, LONG* value) {
    // An empty item text is not a failure: it becomes ITEM_CODE_EMPTY and is looked up like any
    // other code. The output is written only on success, so a caller's value survives a false
    // result.
    const ConstraintDataEntry* e = DataRow(row);
    if (!e || target < 0) return false;
    const LONG code = e->SecondText.szItem[0] ? ParseConstraintItemCode(e->SecondText.szItem, target) : ITEM_CODE_EMPTY;
    if (code == ITEM_CODE_NOT_FOUND) return false;
    const LONG v = GetFeatureItemValue(target, code);
    if (v == ITEM_VALUE_NONE || v == ITEM_VALUE_NO_LIST) return false;
    *value = v;
    return true;
}

// The row has a condition column, other than its last, on the changed control's feature.
bool EarlierColumnIsChanged(LONG row, LONG controlId) {
    // The bound c + 1 leaves out the last column: with four columns, cells 0, 1 and 2 are
    // compared. 0xFFFF from FindControlFeature means the control has no feature, and then nothing
    // can match.
    const ConstraintDataEntry* e = DataRow(row);
    const LONG changed = FindControlFeature(g_pass.page, controlId);
    if (!e || changed == 0xFFFF) return false;
    for (LONG c = 0; c + 1 < e->byNameCount; ++c)
        if (GetConstraintRelationCell(row, c) == changed) return true;
    return false;
}

}  // namespace

void SetPerPageListRowInserter(PFN_InsertPerPageListItem insert) { g_insertRow = insert; }

// Asks the device module whether this paper weight may be fed from this source. A module without
// the entry point stops nothing and gives message 0. The answer goes through a local variable, so
// the module gets a valid pointer even when the caller passes null for message.
BOOL AskCheckStopEntryPaper(LONG weight, LONG source, LONG controlId, LONG mode, LONG perfectBinding, LONG* message) {
    if (message) *message = 0;
    auto f = reinterpret_cast<PFN_CheckStopEntryPaper>(DDProcEntryPoint(DD_CheckStopEntryPaper));
    if (!f) return FALSE;
    LONG said = 0;
    const BOOL stops = f(weight, source, controlId, mode, &said, perfectBinding, MediaWeightUnit()) != 0;
    if (message) *message = said;
    return stops;
}

BOOL PerPageListChanged(LONG list) { return list >= 0 && list < PER_PAGE_LISTS && g_listChanged[list] ? TRUE : FALSE; }

// The class is the one-based position in the table: 257 gives 1, 261 gives 3, 266 gives 8. Any
// other code, such as 255, gives class 0 and FALSE. The order of the table is therefore part of
// the result.
BOOL GetPaperCodeClass(LONG code, LONG* cls) {
    static constexpr LONG kCodes[] = {257, 258, 261, 262, 263, 264, 265, 266};
    for (LONG i = 0; i < 8; ++i)
        if (kCodes[i] == code) {
            if (cls) *cls = i + 1;
            return TRUE;
        }
    if (cls) *cls = 0;
    return FALSE;
}

// Finds where a column's value lies for one entry and hands back a pointer to it, not a copy.
// bound becomes TRUE only together with a usable pointer. The pointer lasts no longer than the
// entry or paper record it points into.
void* BindPerPageColumn(HWND, LONG feature, BYTE* entry, LONG* kind, BOOL* bound) {
    if (bound) *bound = FALSE;
    if (!entry || !IsColumn(feature)) return nullptr;
    for (const ColumnBinding& c : kColumns) {
        if (!WideIs(ConstraintFeatureTable()[feature].szFeature, c.name)) continue;
        void* field = nullptr;
        if (c.offset >= 0) {
            field = entry + c.offset;
        } else {
            const ModelData* m = ProcModel();
            const LONG id = Get16(entry + PP_ENTRY_PAPER_ID);
            const BYTE* paper = m && m->EntryPaperName && id != -1 ? FindEntryPaperById(Work(), id) : nullptr;
            // Without a known entry paper the media columns have no value for this entry, so they
            // stay unbound.
            if (!paper) return nullptr;
            // This pointer leads into the paper record, not the entry. It is meant for reading: a
            // write through it would alter the paper itself.
            field = const_cast<BYTE*>(paper) + c.paperOffset;
        }
        if (kind) *kind = c.kind;
        if (bound) *bound = TRUE;
        return field;
    }
    return nullptr;
}

// Rows read column values through pValue, so this has to run for an entry before its rows are
// evaluated. A null entry clears the pointers of all columns, which keeps them from pointing at
// the entry bound before.
void BindPerPageColumns(HWND page, LONG, ConstraintFeature* table, BYTE* entry) {
    if (!table) return;
    for (LONG i = 0; i < ConstraintFeatureCount(); ++i) {
        if (table[i].nKind != CONTROL_COLUMN) continue;
        LONG kind = 0;
        BOOL bound = FALSE;
        void* field = BindPerPageColumn(page, i, entry, &kind, &bound);
        table[i].pValue = bound ? field : nullptr;
        if (bound) table[i].nValueKind = kind;
    }
}

// Evaluates the rows of group 3 for one entry, whose columns must already be bound. The entry
// itself only gets the PP_FORCED flag; a forced column value goes into the working copy and a
// forced sheet value into nPendingValue. With the dialog open, the list is reported through
// listFlag and the result stays FALSE; otherwise the list flag and the state's counter are set
// directly.
BOOL ForcePerPageEntry(HWND page, LONG controlId, BYTE* entry, BOOL dialogOpen, BOOL* listFlag, LONG entryIndex,
                       LONG listIndex, BOOL report, BOOL* stapleForced) {
    ConstraintWorkArea* w = Work();
    FeatureWorkEntry* state = StateOf(listIndex, entryIndex);
    EntryCopy copy(state);
    // The copy is refilled from the entry before any row runs, so values forced in an earlier walk
    // are gone and only the fields written below differ from the entry.
    if (copy.get()) std::memcpy(copy.get(), entry, PER_PAGE_ENTRY_SIZE);
    const bool edited = IsEdited(w, listIndex, entryIndex);
    BOOL result = FALSE;
    const ConstraintGroup& g = ConstraintGroups()[3];
    for (LONG r = g.nFirst; r < g.nFirst + g.nCount && r < ConstraintRelationCount(); ++r) {
        const ConstraintDataEntry* e = DataRow(r);
        if (!e) continue;
        // perPageCheck is raised for the evaluation alone and dropped right after it. trayMismatch
        // is cleared for each row, so the test of it further down does not see a mismatch left by
        // an earlier row.
        if (controlId) g_pass.perPageCheck = report;
        g_pass.trayMismatch = FALSE;
        BOOL holds = FALSE;
        const LONG status = EvaluateRelationRow(page, controlId, r, e->byNameCount, FALSE, nullptr, &holds);
        g_pass.perPageCheck = FALSE;
        if (status != ROW_EVALUATED || !holds) continue;
        const LONG target = GetConstraintRelationFeature(ConstraintFeatureTable(), FALSE, r);
        if (target < 0) continue;
        ConstraintFeature& f = ConstraintFeatureTable()[target];
        LONG value = 0;
        if (!RowItemValue(r, target, &value)) continue;
        // A target that already holds the demanded value is left alone. The jump also skips the
        // messages at the end of the loop, so the user is told only about rows that change
        // something.
        if (f.pValue && LoadFeatureValue(f.pValue, target) == value) continue;
        if (IsColumn(target)) {
            // An unbound column, such as a media column of an entry without a known paper, has
            // nothing to force.
            if (!f.pValue) continue;
            // Tells CheckPerPageLists to leave out the staple check of the device, which would
            // otherwise overwrite the staple value just placed in the copy.
            if (WideIs(f.szFeature, "PerPageListStaple") && stapleForced) *stapleForced = TRUE;
            LONG kind = VALUE_KIND_I32;
            const LONG offset = ColumnOffset(target, &kind);
            if (dialogOpen) {
                if (listFlag) *listFlag = TRUE;
                if (edited) {
                    SetEntryFlag(entry, PP_FORCED, 1);
                    if (w) w->bPerPageEntryForced = 1;
                    BYTE* dialogEntry = w->PerPage.pEditedEntry;
                    // The change becomes pending only while the dialog's entry still holds the
                    // same bytes as the walked entry. If the field already differs there, the copy
                    // keeps its old value. Only the width of the field is compared, so
                    // neighbouring fields do not count.
                    if (offset >= 0 && std::memcmp(dialogEntry + offset, entry + offset, ValueWidth(kind)) == 0) {
                        w->bPerPageChangePending = 1;
                        if (copy.get()) StoreAt(copy.get() + offset, kind, value);
                    }
                }
            } else {
                g_listChanged[listIndex] = 1;
                SetEntryFlag(entry, PP_FORCED, 1);
                if (state) state->nCounter = 1;
                if (copy.get() && offset >= 0) StoreAt(copy.get() + offset, kind, value);
                // The caller hears of the change only when it asked for a report, no tray mismatch
                // was noted for this row, and the control just changed stands in one of the row's
                // earlier conditions.
                if (report && !g_pass.trayMismatch && EarlierColumnIsChanged(r, controlId)) result = TRUE;
            }
        } else {
            if (dialogOpen) {
                if (listFlag) *listFlag = TRUE;
                if (edited && w) {
                    SetEntryFlag(entry, PP_FORCED, 1);
                    w->bPerPageEntryForced = 1;
                    w->bPerPageChangePending = 1;
                }
            } else {
                g_listChanged[listIndex] = 1;
                SetEntryFlag(entry, PP_FORCED, 1);
                if (state) state->nCounter = 1;
                // A forced sheet value is reported only when the user changed the per-page setting
                // or its list, and only for the list the sheet really uses. Unlike the column
                // case, the report argument plays no part here.
                if ((controlId == IDC_COVER_PER_PAGE_SETTING || controlId == IDC_COVER_PER_PAGE_SETTING_LIST) &&
                    listIndex == SheetCurrentList())
                    result = TRUE;
            }
            // The target is a sheet feature and has no field in the entry, so the value waits in
            // the feature table rather than in the copy. When several entries force the same
            // feature, the last one walked wins.
            f.nPendingValue = value;
        }
        // Of the row's pairs only those with nFirst 1029 count here; their nSecond is the message
        // number added to this entry's record.
        for (LONG a = 0; a < e->byPairCount && e->pPairs; ++a)
            if (e->pPairs[a].nFirst == 1029) AddRecordMessage(state, e->pPairs[a].nSecond);
    }
    return result;
}

// Applies one device check to an entry: type 3 for its staple, type 10 for its entry paper. Any
// other type gives FALSE, as does a sheet without per-page settings. It has to follow
// ForcePerPageEntry, which refills the working copy and would wipe out the values written here.
BOOL CheckPerPageEntryDevice(HWND page, LONG controlId, LONG type, BYTE* entry, BOOL dialogOpen, BOOL* listFlag,
                             LONG entryIndex, LONG listIndex, BOOL report) {
    const OEMDEV* o = g_pass.settings;
    const ModelData* m = ProcModel();
    if (!o || !m || !entry || !o->CoverMFP.bUsePerPageSet) return FALSE;
    ConstraintWorkArea* w = Work();
    FeatureWorkEntry* state = StateOf(listIndex, entryIndex);
    const bool edited = IsEdited(w, listIndex, entryIndex);
    EntryCopy copy(state);
    LONG message = 0, value = 0;
    if (type == 3) {
        LONG cls = 0;
        // The staple is dropped only when its value is one of the eight known codes and the
        // model's table has a nonzero value for that class in the current feed direction. The copy
        // then gets 255 with message 148.
        if (!GetPaperCodeClass(Get16(entry + PP_STAPLE), &cls) ||
            !GetStapleTableValue(m, cls, GetFeedDirection(m, o->nOrientation, o)))
            return FALSE;
        message = 148;
        value = 255;
    } else if (type == 10) {
        message = 643;
        value = 0;
    } else {
        return FALSE;
    }
    if (type == 10) {
        // The outcome of this check is written into the working copy without further tests, so an
        // entry whose copy cannot be locked is left out at the start.
        if (!m->EntryPaperName || !copy.get()) return FALSE;
        const BYTE* paper = FindEntryPaperById(w, Get16(entry + PP_ENTRY_PAPER_ID));
        if (!paper) return FALSE;
        const LONG weight = Get16(paper + ENTRY_PAPER_WEIGHT);
        LONG source = Get32(entry + PP_PAPER_SOURCE);
        // 0x7FFF in the entry stands for the sheet's own source, so the device is asked about
        // nDefaultSource instead.
        const bool followsDocument = source == 0x7FFF;
        if (followsDocument) source = o->nDefaultSource;
        BOOL result = FALSE;
        // Asks the device once and, if it refuses, takes the entry paper away. It writes to
        // result, entry, copy and state of the enclosing call and does nothing when the device has
        // no objection.
        auto stop = [&](LONG flag, bool defaultSourceCheck) {
            LONG said = 0;
            if (!EntryPaperStops(weight, source, IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST, 3, flag, &said))
                return;
            // The message named by the device takes precedence; 643 is used when it gives none.
            const LONG shown = said ? said : message;
            if (dialogOpen) {
                if (listFlag) *listFlag = TRUE;
                if (edited && w) {
                    SetEntryFlag(entry, PP_FORCED, 1);
                    w->bPerPageEntryForced = 1;
                    // An edited entry whose paper id is already 0 needs no further change, so
                    // nothing becomes pending.
                    if (Get16(w->PerPage.pEditedEntry + PP_ENTRY_PAPER_ID) != value) w->bPerPageChangePending = 1;
                }
            } else {
                g_listChanged[listIndex] = 1;
                SetEntryFlag(entry, PP_FORCED, 1);
                if (state) state->nCounter = 1;
                // The perfect binding control counts as a cause only for the check made because
                // perfect binding is on. The check of the default source reports for the tray list
                // and the per-page setting alone.
                const bool reported =
                    defaultSourceCheck
                        ? (controlId == IDC_BASICS_IN_TRAY_LIST || controlId == IDC_COVER_PER_PAGE_SETTING)
                        : (controlId == IDC_BASICS_IN_TRAY_LIST || controlId == IDC_COVER_PER_PAGE_SETTING ||
                           controlId == IDC_FINISH_PERFECT_BINDING);
                if (report && reported) result = TRUE;
            }
            // The entry paper goes back to "none": id 0 and the text of the first item.
            Put16(copy.get() + PP_ENTRY_PAPER_ID, 0);
            // The name field is cleared first, so the shorter new text ends in zeros and nothing
            // of the old name remains behind it.
            std::memset(copy.get() + PP_ENTRY_PAPER_NAME, 0, 256);
            const LONG column = FindFeatureIndexByName(u"PPSListEntryPaperName");
            const OptionItem* none = column >= 0 ? ConstraintFeatureTable()[column].pItems : nullptr;
            if (none && none->szName[0]) {
                // One byte more than is copied, so the text is terminated even when the item name
                // fills all 32 bytes.
                char text[33] = {};
                std::memcpy(text, none->szName, 32);
                // Each byte is widened to a 16-bit character: a text of four characters fills
                // eight bytes. The cast to BYTE keeps characters above 127 from being
                // sign-extended.
                for (size_t i = 0; i < 32 && text[i]; ++i)
                    Put16(copy.get() + PP_ENTRY_PAPER_NAME + 2 * i, static_cast<BYTE>(text[i]));
            }
            AddRecordMessage(state, shown);
        };
        // With perfect binding on, the device is asked whatever source the entry has. Without it,
        // only entries that follow the sheet's source are checked, and not when that source is 7,
        // 260 or 263.
        if (o->bPerfectBinding == 1)
            stop(1, false);
        else if (o->nDefaultSource != 7 && o->nDefaultSource != 260 && o->nDefaultSource != 263 && followsDocument)
            stop(o->bPerfectBinding, true);
        return result;
    }
    // Staple of the entry, 16 bits.
    if (Get16(entry + PP_STAPLE) == value) return FALSE;
    BOOL result = FALSE;
    if (dialogOpen) {
        if (listFlag) *listFlag = TRUE;
        if (edited && w) {
            SetEntryFlag(entry, PP_FORCED, 1);
            w->bPerPageEntryForced = 1;
            // As with forced columns, the change is pending only while the dialog's entry still
            // has the staple value that was checked.
            if (Get16(w->PerPage.pEditedEntry + PP_STAPLE) == Get16(entry + PP_STAPLE)) w->bPerPageChangePending = 1;
        }
    } else {
        g_listChanged[listIndex] = 1;
        SetEntryFlag(entry, PP_FORCED, 1);
        if (state) state->nCounter = 1;
        if (report && (IsConstraintPaperControl(page, controlId) || controlId == IDC_COVER_PER_PAGE_SETTING))
            result = TRUE;
    }
    // Unlike a forced column, the staple in the copy is replaced in both modes, even for an entry
    // that is not the one being edited.
    if (copy.get()) Put16(copy.get() + PP_STAPLE, value);
    AddRecordMessage(state, message);
    return result;
}

// Looks at the stored lists, not the dialog's, and works from the settings passed in rather than
// those of the running pass. A list number of 0 or out of range means the first list.
BOOL ChosenPerPageListHasEntries(const OEMDEV* o, const ConstraintWorkArea* w) {
    if (!o || !w || !o->CoverMFP.bUsePerPageSet) return FALSE;
    const LONG n = o->CoverMFP.nPerPageList;
    return HasInterSheetEntries(w->PerPage.pLists[n >= 1 && n <= PER_PAGE_LISTS ? n - 1 : 0]);
}

// Runs the whole per-page pass: resets the flags and column marks, then binds, forces and
// device-checks every entry, and finally rebinds the columns to the edited entry. The result is
// TRUE as soon as one entry reports a change. Details are left in the state records, the working
// copies and the list flags.
BOOL CheckPerPageLists(HWND page, LONG controlId, BOOL report) {
    if (!ConstraintFeatureTable() || !ConstraintRelationTable()) return FALSE;
    if (report && controlId) {
        // A control whose feature no row refers to cannot change any outcome, so the walk is
        // skipped. This happens before the flags are cleared, so PerPageListChanged goes on
        // answering from the previous walk.
        const LONG f = FindControlFeature(page, controlId);
        if (f == 0xFFFF || f < 0 || f >= ConstraintFeatureCount() || !ConstraintFeatureTable()[f].bReferenced)
            return FALSE;
    }
    ConstraintWorkArea* w = Work();
    const ModelData* m = ProcModel();
    const bool dialogOpen = DialogOpen(page);
    std::memset(g_listChanged, 0, sizeof g_listChanged);
    for (LONG i = 0; i < ConstraintFeatureCount(); ++i) {
        ConstraintFeature& f = ConstraintFeatureTable()[i];
        if (f.nKind != CONTROL_COLUMN) continue;
        // Marks and disabled items of the columns are reset before the walk, so that none are
        // carried over from an earlier one. The item list ends at the first empty name.
        f.bMarked = 0;
        for (OptionItem* item = f.pItems; item && item->szName[0]; item = const_cast<OptionItem*>(NextOptionItem(item)))
            ItemDisabled(item) = 0;
    }
    BOOL result = FALSE;
    for (LONG l = 0; l < PER_PAGE_LISTS; ++l) {
        PerPageList* list = ListAt(w, dialogOpen, l);
        BOOL listFlag = FALSE;
        const LONG count = EntryCount(list);
        for (LONG j = 0; j < count; ++j) {
            BYTE* entry = EntryAt(list, j);
            FeatureWorkEntry* state = StateOf(l, j);
            // Resetting nCounter2 empties the record's message list without touching the array;
            // AddRecordMessage then fills it from the start.
            if (state) state->nCounter = 0, state->nCounter2 = 0;
            BindPerPageColumns(page, controlId, ConstraintFeatureTable(), entry);
            // With the dialog closed every entry starts with clean flags. With it open only the
            // edited entry does, and the other entries keep the flags they had.
            if (!dialogOpen || IsEdited(w, l, j)) {
                SetEntryFlag(entry, PP_FORCED, 0);
                SetEntryFlag(entry, PP_DECLINED, 0);
                if (dialogOpen && w) w->bPerPageChangePending = 0, w->bPerPageDeclined = 0;
            }
            BOOL stapleForced = FALSE;
            BOOL r = ForcePerPageEntry(page, controlId, entry, dialogOpen, &listFlag, j, l, report, &stapleForced);
            // Skipped when a row has already forced the staple, because both would write the same
            // field of the copy.
            if (m && m->PPS_Staple && !stapleForced)
                r |= CheckPerPageEntryDevice(page, controlId, 3, entry, dialogOpen, &listFlag, j, l, report);
            if (m && m->EntryPaperName)
                r |= CheckPerPageEntryDevice(page, controlId, 10, entry, dialogOpen, &listFlag, j, l, report);
            result |= r;
        }
        // In dialog mode the checks report through listFlag only, so the list is marked here; with
        // the dialog closed they have already set g_listChanged themselves.
        if (dialogOpen && listFlag) g_listChanged[l] = 1;
    }
    // The columns go back to the entry being edited (none outside the dialog).
    BindPerPageColumns(page, controlId, ConstraintFeatureTable(), EditedEntry());
    return result;
}

void ShowPerPageChangedInfo() {
    // The text is copied because the newline escapes are expanded in place and the pool has to
    // stay unchanged. The extra zeroed character terminates a text of full length, and a missing
    // text leaves the message empty.
    WCHAR text[MESSAGE_POOL_CHARS + 1] = {};
    if (const WCHAR* t = PoolText(POOL_MESSAGE, 400))
        for (size_t i = 0; i < MESSAGE_POOL_CHARS && t[i]; ++i) text[i] = t[i];
    ExpandNewlineEscapes(text);
    ConstraintMessageBox(GetActiveWindow(), text, PoolText(POOL_MESSAGE, 8), MB_OK | MB_ICONINFORMATION);
}

// Rewrites one row of the dialog's list view from the current list. It gives FALSE when the view
// or the list is missing or the row is not among the entries.
BOOL RefreshPerPageListRow(HWND page, LONG row) {
    HWND list = page ? GetDlgItem(page, IDC_PER_PAGE_COMPACT_PER_PAGE_LIST_NAME_VIEW) : nullptr;
    PerPageList* current = CurrentList();
    if (!list || !current || row < 0 || row >= EntryCount(current)) return FALSE;
    // Drawing is switched off while the row is replaced, so no half-built state shows. It has to
    // be switched on again before the invalidation, which then repaints the view without erasing
    // its background.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    if (g_insertRow) g_insertRow(list, row, EntryAt(current, row));
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, FALSE);
    return TRUE;
}

namespace {

// Only tab sets 1 and 2 have a paper; any other number gives 0, which matches no size. The list
// must not be null.
LONG TabSetPaper(const PerPageList* l, LONG set) {
    const BYTE* s = set == 1 ? l->TabPaper1 : set == 2 ? l->TabPaper2 : nullptr;
    return s ? Get32(s) : 0;
}

// Just two pairs fit: paper 9 with size 500 and paper 1 with size 499. A tab set with any other
// paper matches no size.
bool TabSizeMatches(LONG setPaper, LONG size) {
    return (setPaper == 9 && size == 500) || (setPaper == 1 && size == 499);
}

bool HasOutPaperSizeFeature() {
    const ModelData* m = ProcModel();
    return m && m->PPS_OutPaperSize;
}

}  // namespace

// Entries that share a tab set must draw from the same source. If the edited entry uses set 2 with
// source 7 and another entry uses set 2 with source 258, the rule is broken and the result is
// TRUE. The rule applies only while perPageAttribute is 2 or 6, and an edited entry without a tab
// set passes.
BOOL CheckPerPageTabRule() {
    PerPageList* l = CurrentList();
    const BYTE* edited = EditedEntry();
    if (!l || !edited || (g_pass.perPageAttribute != 2 && g_pass.perPageAttribute != 6)) return FALSE;
    const LONG set = Get32(edited + PP_TAB_PAPER);
    if (!set) return FALSE;
    for (LONG j = 0; j < EntryCount(l); ++j) {
        const BYTE* e = EntryAt(l, j);
        if (Get32(e + PP_TAB_PAPER) == set && Get32(e + PP_PAPER_SOURCE) != Get32(edited + PP_PAPER_SOURCE))
            return TRUE;
    }
    return FALSE;
}

// TRUE when the edited entry's output size does not fit the paper of its tab set. With paper 9 in
// the set, size 500 passes and 499 conflicts. A set whose paper is neither 9 nor 1 conflicts with
// every size, unlike in GetPerPageTrayConflicts.
BOOL IsPerPageTrayConflict() {
    PerPageList* l = CurrentList();
    const BYTE* edited = EditedEntry();
    if (!l || !edited || !HasOutPaperSizeFeature() || g_pass.perPageAttribute != 6) return FALSE;
    const LONG set = Get32(edited + PP_TAB_PAPER);
    if (set != 1 && set != 2) return FALSE;
    return TabSizeMatches(TabSetPaper(l, set), Get16(edited + PP_OUT_PAPER_SIZE)) ? FALSE : TRUE;
}

// Judges a candidate size for the edited entry before it is chosen. With paper 9 in the tab set,
// size 500 is allowed, 499 is refused with message 161, and a size other than these two is refused
// with 157. Without tab set 1 or 2 there is nothing to refuse.
BOOL GetPerPagePaperRule(LONG size, LONG* message) {
    if (message) *message = 0;
    PerPageList* l = CurrentList();
    const BYTE* edited = EditedEntry();
    if (!l || !edited || !HasOutPaperSizeFeature() || g_pass.perPageAttribute != 11) return FALSE;
    const LONG set = Get32(edited + PP_TAB_PAPER);
    if (set != 1 && set != 2) return FALSE;
    if (size == 499 || size == 500) {
        if (TabSizeMatches(TabSetPaper(l, set), size)) return FALSE;
        if (message) *message = 161;
        return TRUE;
    }
    if (message) *message = 157;
    return TRUE;
}

// Collects conflicts over the whole current list, not just the edited entry. The set number serves
// as the bit: a conflict in set 1 gives 1, in set 2 gives 2, in both gives 3. Sets whose paper is
// neither 9 nor 1 add nothing.
LONG GetPerPageTrayConflicts() {
    PerPageList* l = CurrentList();
    if (!l || !HasOutPaperSizeFeature()) return 0;
    LONG bits = 0;
    for (LONG j = 0; j < EntryCount(l); ++j) {
        const BYTE* e = EntryAt(l, j);
        const LONG set = Get32(e + PP_TAB_PAPER);
        if (set != 1 && set != 2) continue;
        const LONG paper = TabSetPaper(l, set), size = Get16(e + PP_OUT_PAPER_SIZE);
        if ((paper == 9 && size != 500) || (paper == 1 && size != 499)) bits |= set;
    }
    return bits;
}

// Answers with the same messages and values as CheckPerPageEntryDevice but changes no entry, copy
// or flag. Type 3 repeats its staple conditions; type 10 always gives 1 with message 643 and value
// 0, without asking the device about the paper.
LONG GetPostInserterLimit(HWND, void*, LONG type, const BYTE* entry, LONG* message, LONG* value) {
    if (message) *message = 0;
    if (value) *value = 0;
    const OEMDEV* o = g_pass.settings;
    const ModelData* m = ProcModel();
    if (!o || !m || !o->CoverMFP.bUsePerPageSet) return 0;
    if (type == 3) {
        LONG cls = 0;
        if (!entry || !GetPaperCodeClass(Get16(entry + PP_STAPLE), &cls) ||
            !GetStapleTableValue(m, cls, GetFeedDirection(m, o->nOrientation, o)))
            return 0;
        if (message) *message = 148;
        if (value) *value = 255;
        return 1;
    }
    if (type == 10) {
        if (message) *message = 643;
        return 1;
    }
    return 0;
}

// The sheet's own punch setting decides first. Otherwise one entry with punch value 1 in the
// stored list the sheet uses is enough, provided the model offers per-page punching and per-page
// settings are on. Lists still open in the dialog are not considered.
BOOL IsHolePunchEffective(SheetPage*) {
    const OEMDEV* o = g_pass.settings;
    const ModelData* m = ProcModel();
    if (!o) return FALSE;
    if (o->bPunch) return TRUE;
    if (!m || !m->PerPageSetting || !m->PPS_HolePunch || !o->CoverMFP.bUsePerPageSet) return FALSE;
    const ConstraintWorkArea* w = Work();
    PerPageList* l = ListAt(w, false, SheetCurrentList());
    for (LONG j = 0; j < EntryCount(l); ++j) {
        const LONG punch = Get16(EntryAt(l, j) + PP_HOLE_PUNCH);
        if (punch == 1) return TRUE;
    }
    return FALSE;
}
