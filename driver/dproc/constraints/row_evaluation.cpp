// Evaluation of one relation row: each column compares a feature's current value with an item,
// the postfix expression combines the column results. Media columns can be answered from the
// entry papers of the main, front cover and back cover trays (the row holds when it holds for one
// of them), user-paper items compare the size class of the selected paper, and a row that speaks
// of user paper is tried once more with the session's custom papers counted as user paper.
#include <cstring>
#include <initializer_list>

#include "constraint_data.h"
#include "constraint_internal.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "win/user.h"
#include "ids/basics_ids.h"
#include "ids/cover_ids.h"
#include "ids/page_variants_ids.h"
#include "ids/perfect_binding_ids.h"
#include "ids/paper_setting_ids.h"
#include "ids/per_page_setting_ids.h"
#include "constraints/constraint_work_area.h"
#include "device_options.h"

// Decides whether a relation row holds under the current settings. A call runs in stages: the
// column count is clamped, rows that do not concern the changed control are left out, each column
// is reduced to 0 or 1, and the postfix expression joins those results. When tray media is
// involved the expression runs once per tray plane instead of once. Settings, work area, page and
// the strict or lenient mode come from g_pass, which has to be filled before any evaluation
// starts. The returned status tells whether the row could be judged, and the answer itself comes
// back separately.
ConstraintEditedTray ConstraintTrayEdit = {};

// The comparison operators of relation columns (1005-1014); any other code compares false.
bool CompareByOperator(LONG stored, LONG item, DWORD op) {
    // The control ids here serve just as numbers for operator codes. The stored value is the left
    // operand: stored 3 against item 5 passes the less-than and less-or-equal codes and fails both
    // greater-than ones.
    switch (op) {
        case IDC_BASICS_MEDIA_TYPE: return stored == item;
        case IDC_BASICS_IN_TRAY_LIST: return stored != item;
        case IDC_PAGE_VARIANTS_DNST_TONER_SAVE: return stored < item;
        case 1010: return stored > item;
        case IDC_BASICS_COPIES_EDIT:
        case IDC_BASICS_COPIES_SPIN: return stored <= item;
        case IDC_PAGE_VARIANTS_RESOLUTION_LIST:
        case IDC_BASICS_COLLATE: return stored >= item;
        default: return false;
    }
}

namespace {

// The most operands an expression may have waiting; one push beyond this makes the whole row false
// instead of overrunning the stack.
constexpr LONG kStackDepth = 20;
// Upper limit for the columns of a row, which sizes the result and tray arrays on the stack of
// EvaluateRelationRow.
constexpr LONG kMaxColumns = 255;

// Gives null when the row table is absent or the index is outside the relation count, so callers
// test the pointer instead of the range.
const ConstraintDataEntry* DataRow(LONG row) {
    return ConstraintData.pRows && row >= 0 && row < ConstraintRelationCount() ? &ConstraintData.pRows[row] : nullptr;
}

enum class Media { None, Type, Weight, PrePunched };

Media MediaOf(const WCHAR* name) {
    if (WideIs(name, "MediaType")) return Media::Type;
    if (WideIs(name, "MediaWeight")) return Media::Weight;
    if (WideIs(name, "MediaPrePunched")) return Media::PrePunched;
    return Media::None;
}

// These names stand for the same three attributes, but their values come from the entry paper of
// the per-page entry being edited, not from a tray.
Media PerPageMediaOf(const WCHAR* name) {
    if (WideIs(name, "PerPageListMediaType")) return Media::Type;
    if (WideIs(name, "PerPageListMediaWeight")) return Media::Weight;
    if (WideIs(name, "PerPageListMediaPrePunched")) return Media::PrePunched;
    return Media::None;
}

// The range check lets callers pass an unchecked cell or target index and still get a string they
// can compare.
const WCHAR* FeatureName(LONG f) {
    return f >= 0 && f < ConstraintFeatureCount() ? ConstraintFeatureTable()[f].szFeature : u"";
}

bool EntryPaperFeatureOn() {
    const ModelData* m = ProcModel();
    return m && m->EntryPaperName;
}

bool IsTrayEntryControl(LONG id) {
    return id == IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST ||
           id == IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_LIST ||
           id == IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST || id == IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST;
}

// The records are plain byte buffers, so the copy avoids a misaligned 16-bit read.
SHORT ReadShort(const BYTE* p) {
    SHORT v;
    std::memcpy(&v, p, 2);
    return v;
}

// The attribute of an entry-paper or tray record a media column compares.
LONG TrayAttribute(const OemTrayEntryName& t, Media m) {
    switch (m) {
        case Media::Type: return t.nValueMediaType;
        case Media::Weight: return t.nValueMediaWeight;
        case Media::PrePunched: return t.nValueMediaPunch;
        default: return 0;
    }
}

// Type and weight are signed 16-bit fields while the punch value is a single byte from 0 to 255.
// An item compared with the punch value therefore has to be cut to its low byte first.
LONG EntryPaperAttribute(const BYTE* paper, Media m) {
    switch (m) {
        case Media::Type: return ReadShort(paper + ENTRY_PAPER_MEDIA_TYPE);
        case Media::Weight: return ReadShort(paper + ENTRY_PAPER_WEIGHT);
        case Media::PrePunched: return paper[ENTRY_PAPER_PUNCH];
        default: return 0;
    }
}

// Tests the entry paper of one tray. FALSE has two meanings here, "does not match" and "has no
// entry paper"; testSettings is set for the second, so the caller knows to fall back to the
// settings.
BOOL TestTrayEntry(LONG trayControl, DWORD op, LONG value, BOOL* testSettings, Media m) {
    const OEMDEV* o = g_pass.settings;
    // With nothing to compare, "not equal" (1006) counts as true and every other operator as
    // false.
    if (!o || !EntryPaperFeatureOn()) return op == 1006 ? TRUE : FALSE;
    const OemTrayEntryNameSet& set = o->TrayEntryNameSetInfo;
    const OemTrayEntryName* tray = nullptr;
    // The binding and cover trays count just while their option is switched on. The main tray has
    // no such condition, and a tray that is off gives FALSE without asking for the settings test.
    if (trayControl == IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_LIST && o->bPerfectBinding)
        tray = set.PBTaryEntryName;
    else if (trayControl == IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST && o->bFrontCover)
        tray = set.FCTaryEntryName;
    else if (trayControl == IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST && o->bBackCover)
        tray = set.BCTaryEntryName;
    else if (trayControl == IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST)
        tray = set.InTaryEntryName;
    if (!tray) return FALSE;
    OemTrayEntryName t;
    std::memcpy(&t, tray, sizeof t);
    // Index 0 means no entry paper is chosen for this tray, so its media fields are not compared.
    if (t.nEntryNameIndex == 0) {
        if (testSettings) *testSettings = TRUE;
        return FALSE;
    }
    LONG attribute = TrayAttribute(t, m);
    // Cuts the item to the width of the punch byte: an item of -1 becomes 255.
    if (m == Media::PrePunched) value &= 0xFF;
    const bool same = attribute == value;
    // Everything other than 1005 is taken as "not equal"; TrayBits lets just 1005 and 1006
    // through.
    return (op == 1005 ? same : !same) ? TRUE : FALSE;
}

// Collects one bit per tray whose entry paper satisfies the column. With a match in the main tray,
// the front cover off and a back cover without entry paper, the result is TRAY_BIT_MAIN with
// testSettings TRUE.
BYTE TrayBits(DWORD op, LONG value, BOOL* testSettings, Media m) {
    // For other operators testSettings is left untouched, so the caller has to initialise it; the
    // column then holds in no tray.
    if (op != 1005 && op != 1006) return 0;
    if (testSettings) *testSettings = FALSE;
    // Without the settings or the entry-paper feature the trays carry no media of their own: the
    // column is a test of the settings.
    if (!g_pass.settings || !EntryPaperFeatureOn()) {
        if (testSettings) *testSettings = TRUE;
        return 0;
    }
    BYTE bits = 0;
    // The three calls share testSettings and none of them clears it, so a single tray without
    // entry paper is enough to request the settings test.
    if (TestTrayEntry(IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST, op, value, testSettings, m)) bits |= TRAY_BIT_MAIN;
    if (TestTrayEntry(IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST, op, value, testSettings, m))
        bits |= TRAY_BIT_FRONT_COVER;
    if (TestTrayEntry(IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST, op, value, testSettings, m))
        bits |= TRAY_BIT_BACK_COVER;
    return bits;
}

// The size class of the selected paper of PaperSize or OutPaperSize matches the code; in user-paper
// mode a custom paper never does.
bool SelectedPaperMatches(LONG feature, LONG code, bool customNever) {
    LONG custom = 0;
    if (!MatchUserPaperClass(g_pass.workArea, ProcModel(), FeatureName(feature), code, g_pass.settings, &custom))
        return false;
    // Dropping a match made by a custom paper turns the first pass false, which leaves the
    // decision to the second pass of EvaluateRelationRow.
    return !(customNever && custom);
}

// Whether a column speaks of the changed feature.
bool ColumnConcerns(LONG column, LONG changed, LONG target, bool trayChange, bool perPageEntryPaper) {
    const WCHAR* name = FeatureName(column);
    // Names are compared rather than indexes because several table entries can carry the same
    // feature name, as radio buttons do.
    if (SameName32(name, FeatureName(changed))) return true;
    if (!EntryPaperFeatureOn()) return false;
    // A new media type also touches weight and punch. A row with a MediaWeight column is therefore
    // looked at again, unless the row itself targets MediaWeight; the same goes for
    // MediaPrePunched.
    if (trayChange && MediaOf(FeatureName(changed)) == Media::Type) {
        const Media c = MediaOf(name), t = MediaOf(FeatureName(target));
        if (c == Media::Weight && t != Media::Weight) return true;
        if (c == Media::PrePunched && t != Media::PrePunched) return true;
    }
    // A newly picked entry paper brings its own type, weight and punch value, so each per-page
    // media column is affected.
    return perPageEntryPaper && PerPageMediaOf(name) != Media::None;
}

// The inputs and scratch buffers of one evaluation. The arrays belong to EvaluateRelationRow and
// are borrowed for the call, so this must not outlive it; both passes use the same buffers.
struct RowEvaluation {
    HWND page;
    LONG controlId;
    LONG row;
    LONG columns;
    const ConstraintDataEntry* e;
    // Optional; receives the feature index of column 0 when that cell is valid.
    LONG* firstFeature;
    // One 0 or 1 per column, the operands of the row's expression.
    LONG* results;
    BYTE* trayColumns;  // null when the trays are not looked at
    // Per column, the trays in which it holds; null together with trayColumns.
    BYTE* trayBits;
};

// One evaluation of the row's columns; 110 with *holds, or the status that ends it.
LONG EvaluateOnce(const RowEvaluation& r, bool userPaperMode, bool secondPass, BOOL* holds) {
    bool anyTray = false;
    // Many columns leave the loop early without touching these arrays, so stale bytes would later
    // be read as tray columns.
    if (r.trayColumns) std::memset(r.trayColumns, 0, static_cast<size_t>(r.columns));
    if (r.trayBits) std::memset(r.trayBits, 0, static_cast<size_t>(r.columns));
    for (LONG c = 0; c < r.columns; ++c) {
        const LONG feature = GetConstraintRelationCell(r.row, c);
        if (feature < 0 || feature >= ConstraintFeatureCount()) {
            // In strict mode one unreadable column ends the evaluation with a status. In lenient
            // mode it just counts as false, so an OR in the expression can still make the row
            // hold.
            if (!g_pass.lenientColumns) return ITEM_CODE_NOT_FOUND;
            r.results[c] = 0;
            continue;
        }
        if (c == 0 && r.firstFeature) *r.firstFeature = feature;
        const ConstraintText& t = r.e->pNames[c];
        const ConstraintFeature& f = ConstraintFeatureTable()[feature];
        const LONG code = t.szItem[0] ? ParseConstraintItemCode(t.szItem, feature) : ITEM_CODE_EMPTY;
        // Size-class codes name a group of papers rather than one list item, so they are settled
        // before the value lookup. They can hold for PaperSize and OutPaperSize alone, and the
        // operator plays no part.
        if (code >= ITEM_CODE_USER_LARGE && code <= ITEM_CODE_USER) {
            const bool paper = feature == ConstraintIndices().PaperSize || feature == ConstraintIndices().OutPaperSize;
            r.results[c] = paper && SelectedPaperMatches(feature, code, userPaperMode) ? 1 : 0;
            continue;
        }
        const LONG value = code == ITEM_CODE_NOT_FOUND ? ITEM_CODE_NOT_FOUND : GetFeatureItemValue(feature, code);
        // ITEM_VALUE_NONE is rejected here in lenient mode alone; in strict mode it goes on into
        // the comparison like an ordinary value.
        if (code == ITEM_CODE_NOT_FOUND || value == ITEM_VALUE_NO_LIST ||
            (g_pass.lenientColumns && value == ITEM_VALUE_NONE)) {
            // A missing item code takes precedence over a missing list, so the caller learns the
            // earlier cause.
            if (!g_pass.lenientColumns) return code == ITEM_CODE_NOT_FOUND ? ITEM_CODE_NOT_FOUND : ITEM_VALUE_NO_LIST;
            r.results[c] = 0;
            continue;
        }
        // In the second pass user-paper features are measured against the custom papers, by item
        // code instead of value, and all other columns compare the plain settings.
        if (secondPass) {
            r.results[c] = IsUserPaperFeatureName(f.szFeature)
                               ? CompareCustomPaperDimension(ConstraintFeatureTable(), feature, code, t.dwOperator)
                               : CompareRelationColumn(c, r.e, f.pValue, value, feature);
            continue;
        }
        const Media media = MediaOf(f.szFeature);
        if (r.trayColumns && media != Media::None) {
            anyTray = true;
            r.trayColumns[c] = 1;
            BOOL testSettings = FALSE;
            BYTE bits = media == Media::Type ? GetTrayMediaTypeBits(r.page, t.dwOperator, value, &testSettings)
                        : media == Media::Weight
                            ? GetTrayMediaWeightBits(r.page, t.dwOperator, value, &testSettings)
                            : GetTrayMediaPrePunchedBits(r.page, t.dwOperator, value, &testSettings);
            // The settings act as one more plane beside the trays, consulted when some tray had no
            // entry paper or the feature is off.
            if (testSettings && CompareRelationColumn(c, r.e, f.pValue, value, feature)) bits |= TRAY_BIT_SETTINGS;
            r.trayBits[c] = bits;
            // A placeholder: EvaluateRelationByTrayPlanes fills this in anew for each plane.
            r.results[c] = 0;
            continue;
        }
        const Media perPage = PerPageMediaOf(f.szFeature);
        // While the per-page list control is being changed, the paper of the edited entry is the
        // one that matters, not the bound field.
        if (perPage != Media::None && r.controlId == IDC_PER_PAGE_SETTING_CHANGE_LIST) {
            const ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
            const BYTE* entry = w ? w->PerPage.pEditedEntry : nullptr;
            const BYTE* paper = entry ? FindEntryPaperById(w, ReadShort(entry + PP_ENTRY_PAPER_ID)) : nullptr;
            // Without an edited entry or a matching paper record the column falls through to the
            // ordinary comparison below.
            if (paper) {
                LONG item = value;
                if (perPage == Media::PrePunched) item &= 0xFF;
                r.results[c] = EntryPaperAttribute(paper, perPage) == item ? 1 : 0;
                continue;
            }
        }
        r.results[c] = CompareRelationColumn(c, r.e, f.pValue, value, feature);
    }
    // One tray column is enough to switch the entire row to plane evaluation; the other columns
    // keep their fixed result in every plane.
    const BOOL result = anyTray ? EvaluateRelationByTrayPlanes(r.e, r.results, r.trayColumns, r.trayBits, r.columns)
                                : EvaluateRelationExpression(r.e, r.results, r.columns);
    *holds = result;
    return ROW_EVALUATED;
}

}  // namespace

// Returns a pointer into the work area's own array, valid as long as that array is. Ids 0 and -1
// mean no paper, and the first record with the id wins.
const BYTE* FindEntryPaperById(const ConstraintWorkArea* w, LONG id) {
    if (!w || !w->PerPage.pEntryPapers || id == 0 || id == -1) return nullptr;
    // The stored count is capped so that the walk cannot pass the largest number of records.
    const LONG count =
        w->PerPage.nEntryPapers < ENTRY_PAPER_RECORDS_MAX ? w->PerPage.nEntryPapers : ENTRY_PAPER_RECORDS_MAX;
    for (LONG i = 0; i < count; ++i) {
        const BYTE* paper = w->PerPage.pEntryPapers + static_cast<size_t>(i) * ENTRY_PAPER_RECORD_SIZE;
        if (ReadShort(paper + ENTRY_PAPER_ID) == id) return paper;
    }
    return nullptr;
}

// Compares one column with its bound field. Bad arguments give FALSE under every operator, "not
// equal" included.
BOOL CompareRelationColumn(LONG column, const ConstraintDataEntry* row, const void* value, LONG itemValue,
                           LONG feature) {
    if (!row || column < 0 || column >= row->byNameCount || !row->pNames) return FALSE;
    // A forcing row may not change a feature listed as fixed. Making its columns false keeps such
    // a row from holding through them.
    if (row->dwKind == CONSTRAINT_KIND_FORCE) {
        const ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
        if (w && w->Fixed.dwCount != 0) {
            char name[33];
            NarrowName(name, row->SecondText.szFeature);
            if (IsFixedFeature(&w->Fixed, name)) return FALSE;
        }
    }
    // A feature with no bound field has no current value to compare.
    if (!value) return FALSE;
    return CompareByOperator(LoadFeatureValue(value, feature), itemValue, row->pNames[column].dwOperator) ? TRUE
                                                                                                          : FALSE;
}

// Runs the postfix tokens over the column results. For the tokens 0 1 1003 2 1004 1017 and results
// 1, 0, 1: the AND of 1 and 0 leaves 0, the OR with 1 leaves 1, and 1017 returns TRUE.
BOOL EvaluateRelationExpression(const ConstraintDataEntry* row, const LONG* results, LONG columns) {
    if (!row || !row->pValues) return FALSE;
    LONG stack[kStackDepth];
    LONG depth = 0;
    for (LONG i = 0; i < row->nValueCount; ++i) {
        const LONG token = row->pValues[i];
        // 1017 ends the expression, and the top of the stack is the answer; an empty stack gives
        // FALSE.
        if (token == 1017) return depth > 0 && stack[depth - 1] != 0 ? TRUE : FALSE;
        if (token == 1003 || token == 1004) {
            // An operator without two operands means a malformed expression, which counts as not
            // holding.
            if (depth < 2) return FALSE;
            const LONG b = stack[--depth], a = stack[--depth];
            stack[depth++] = token == 1003 ? (a && b) : (a || b);
            continue;
        }
        // What remains must be a column index. Anything outside the evaluated columns, or a push
        // onto a full stack, makes the row false.
        if (token < 0 || token >= columns || depth >= kStackDepth) return FALSE;
        stack[depth++] = results[token] != 0;
    }
    // An expression that runs out before 1017 does not hold, whatever is left on the stack.
    return FALSE;
}

// Evaluates the row once per tray so that media columns joined by AND must hold in the same tray.
// With the type matching just in the main tray and the weight just in the front cover, the planes
// give 1,0 and 0,1, and the row is false.
BOOL EvaluateRelationByTrayPlanes(const ConstraintDataEntry* row, LONG* results, const BYTE* trayColumns,
                                  const BYTE* trayBits, LONG columns) {
    if (!row || !results || !trayColumns || !trayBits) return FALSE;
    BOOL last = FALSE;
    for (BYTE plane :
         {TRAY_BIT_MAIN, TRAY_BIT_PERFECT_BINDING, TRAY_BIT_FRONT_COVER, TRAY_BIT_BACK_COVER, TRAY_BIT_SETTINGS}) {
        bool any = false;
        for (LONG c = 0; c < columns; ++c) {
            if (!trayColumns[c]) continue;
            // Overwrites the tray columns in place; results of other columns stay, so after the
            // call the array shows the last plane looked at.
            results[c] = (trayBits[c] & plane) ? 1 : 0;
            any = any || results[c];
        }
        // A plane in which no media column holds is skipped. If that is so for all planes, the row
        // is false without its expression being run.
        if (!any) continue;
        last = EvaluateRelationExpression(row, results, columns);
        if (last) return TRUE;
    }
    return last;
}

// The window argument is not used by these wrappers; they just pick the attribute for the shared
// test.
BOOL TestTrayEntryMediaType(HWND, LONG tray, DWORD op, LONG value, BOOL* testSettings) {
    return TestTrayEntry(tray, op, value, testSettings, Media::Type);
}
BOOL TestTrayEntryMediaWeight(HWND, LONG tray, DWORD op, LONG value, BOOL* testSettings) {
    return TestTrayEntry(tray, op, value, testSettings, Media::Weight);
}
BOOL TestTrayEntryMediaPrePunched(HWND, LONG tray, DWORD op, LONG value, BOOL* testSettings) {
    return TestTrayEntry(tray, op, value, testSettings, Media::PrePunched);
}
BYTE GetTrayMediaTypeBits(HWND, DWORD op, LONG value, BOOL* testSettings) {
    return TrayBits(op, value, testSettings, Media::Type);
}
BYTE GetTrayMediaWeightBits(HWND, DWORD op, LONG value, BOOL* testSettings) {
    return TrayBits(op, value, testSettings, Media::Weight);
}
BYTE GetTrayMediaPrePunchedBits(HWND, DWORD op, LONG value, BOOL* testSettings) {
    return TrayBits(op, value, testSettings, Media::PrePunched);
}

// ROW_NOT_CONCERNED and the lookup codes mean the row was not judged. In those cases holds is not
// written, so the caller should initialise it and check the status first.
LONG EvaluateRelationRow(HWND page, LONG controlId, LONG row, LONG columns, BOOL changeFilter, LONG* firstFeature,
                         BOOL* holds) {
    const ConstraintDataEntry* e = DataRow(row);
    if (!e || !ConstraintFeatureTable() || !ConstraintRelationTable()) return ITEM_CODE_NOT_FOUND;
    // The count is brought into range before it sizes any access: -1 becomes 0, and a count above
    // the row's names or the array limit is cut down.
    if (columns < 0) columns = 0;
    if (columns > e->byNameCount) columns = e->byNameCount;
    if (columns > kMaxColumns) columns = kMaxColumns;
    if (columns > 0 && !e->pNames) return ITEM_CODE_NOT_FOUND;
    const ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
    // Custom papers get their second chance only when they are loaded, the relation is marked for
    // user paper and the pass has this attribute value.
    const bool userPaperMode =
        g_pass.perPageAttribute == -2 && w && w->bCustomPapersLoaded && ConstraintRelationTable()[row].bUserPaper;
    const LONG target = ConstraintRelationTable()[row].nTarget;
    if (changeFilter || g_pass.perPageCheck) {
        const LONG changed = FindControlFeature(page, controlId);
        // Without a known feature for the control there is nothing to filter by, so the row is
        // reported as not found.
        if (changed == 0xFFFF || changed < 0 || changed >= ConstraintFeatureCount()) return ITEM_CODE_NOT_FOUND;
        const WCHAR* name = FeatureName(changed);
        // In the Default Paper Setting dialog, choosing another tray also changes the media in
        // effect, so InTray counts as a media change there.
        const bool trayChange = MediaOf(name) != Media::None || (WideIs(name, "InTray") && w && w->bDefaultPaperDialog);
        const bool perPageEntryPaper = WideIs(name, "PPSListEntryPaperName");
        // Editing a tray that is not the selected source does not alter the current media, so a
        // row aimed at a non-media feature should not react to it.
        if (trayChange && g_pass.settings && ConstraintTrayEdit.bActive &&
            ConstraintTrayEdit.nSource != g_pass.settings->nDefaultSource &&
            MediaOf(FeatureName(target)) == Media::None) {
            // The per-page check merely records the mismatch and goes on evaluating. An ordinary
            // pass drops the row, unless the control is one of the tray entry lists.
            if (g_pass.perPageCheck)
                g_pass.trayMismatch = TRUE;
            else if (!IsTrayEntryControl(controlId))
                return ROW_NOT_CONCERNED;
        }
        if (changeFilter) {
            bool concerns = false;
            // One related column is enough; the search covers all names of the row, not just the
            // clamped count.
            for (LONG c = 0; c < e->byNameCount && !concerns; ++c) {
                const LONG f = GetConstraintRelationCell(row, c);
                concerns = f >= 0 && ColumnConcerns(f, changed, target, trayChange, perPageEntryPaper);
            }
            if (!concerns) return ROW_NOT_CONCERNED;
        }
    }
    // These start uninitialised; EvaluateOnce writes a result for each column before the
    // expression reads it.
    LONG results[kMaxColumns + 1];
    BYTE trayColumns[kMaxColumns + 1], trayBits[kMaxColumns + 1];
    // These controls set media themselves, so their rows are compared with the settings and not
    // with the trays.
    const bool trays = controlId != IDC_BASICS_MEDIA_TYPE_LIST && controlId != IDC_PAPER_SETTING_MEDIA_WEIGHT_LIST &&
                       controlId != IDC_PAPER_SETTING_MEDIA_PRE_PUNCHED_LIST &&
                       controlId != IDC_PER_PAGE_SETTING_CHANGE_LIST &&
                       controlId != IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST &&
                       controlId != IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST &&
                       controlId != IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST;
    RowEvaluation r{page,
                    controlId,
                    row,
                    columns,
                    e,
                    firstFeature,
                    results,
                    trays ? trayColumns : nullptr,
                    trays ? trayBits : nullptr};
    BOOL result = FALSE;
    const LONG status = EvaluateOnce(r, userPaperMode, false, &result);
    if (status != ROW_EVALUATED) return status;
    // A row that already holds needs no second try, and a status from the first pass has already
    // returned.
    if (!result && userPaperMode) {
        // Without the tray arrays media columns compare the plain settings in the second pass.
        r.trayColumns = r.trayBits = nullptr;
        // userPaperMode is false this time, so a size class may also be matched by a custom paper.
        const LONG second = EvaluateOnce(r, false, true, &result);
        if (second != ROW_EVALUATED) return second;
    }
    if (holds) *holds = result;
    return ROW_EVALUATED;
}

// Shorthand for the page and control of the current pass with all the row's columns. A bad row
// passes 0 columns and is reported by the full version.
LONG EvaluateRelationRow(LONG row, BOOL changeFilter, BOOL* holds) {
    const ConstraintDataEntry* e = DataRow(row);
    return EvaluateRelationRow(g_pass.page, g_pass.controlId, row, e ? e->byNameCount : 0, changeFilter, nullptr,
                               holds);
}
