// The relation table: the constraint data's rows resolved against the feature table once, in
// four kind groups; and the value binding that points every feature at its field for one pass.
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "constraint_data.h"
#include "constraint_internal.h"
#include "base/sheet_layout_rules.h"
#include "base/text_compare.h"
#include "framework/framework.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "settings_fields.h"
#include "win/memory.h"
#include "win/user.h"
#include "ids/paper_dialogs_ids.h"
#include "ids/layout_ids.h"
#include "ids/paper_setting_ids.h"
#include "constraints/constraint_work_area.h"
#include "device_options.h"

namespace constraint_tables {
ConstraintRelationRow* relations = nullptr;
LONG relationCount = 0;
// Entry g carries kind 1022 + g, the order ResetGroups writes and GroupOf indexes, so a kind finds
// its entry by subtraction: 1024 is entry 2.
ConstraintGroup groups[CONSTRAINT_GROUPS] = {{1022, 0, 0}, {1023, 0, 0}, {1024, 0, 0}, {1025, 0, 0}};
}  // namespace constraint_tables

namespace {

// The first two tests need both the feature and the item to match; the last accepts the four width
// and length names whatever their item is.
bool IsUserPaperColumn(const ConstraintText& t) {
    return (WideIs(t.szFeature, "PaperSize") && WideIs(t.szItem, "UserPaper")) ||
           (WideIs(t.szFeature, "OutPaperSize") && WideIs(t.szItem, "OutUserPaper")) ||
           IsUserPaperFeatureName(t.szFeature);
}

// Puts all groups back to an empty range, so a kind without rows in the next build reads as count
// 0 instead of an old range.
void ResetGroups() {
    for (LONG g = 0; g < CONSTRAINT_GROUPS; ++g) ConstraintGroups()[g] = {1022 + g, 0, 0};
}

// Returns null for a kind outside 1022 to 1025; BuildGroups takes that as its signal to stop.
ConstraintGroup* GroupOf(LONG kind) {
    return kind >= 1022 && kind <= 1025 ? &ConstraintGroups()[kind - 1022] : nullptr;
}

// Records each kind's run of rows as first index and count, in one walk. Rows of one kind must be
// adjacent, because a second run of the same kind would overwrite the first. Kinds 1022, 1022,
// 1024 give 1022 the range first 0, count 2, and 1024 the range first 2, count 1; 1023 stays at 0,
// 0.
void BuildGroups(const ConstraintDataEntry* rows, LONG count) {
    ResetGroups();
    // A start value outside the four group kinds, so a first row of a grouped kind counts as a
    // change and opens its group.
    LONG previous = 1019;
    ConstraintGroup* running = nullptr;
    for (LONG r = 0; r < count; ++r) {
        const LONG kind = static_cast<LONG>(rows[r].dwKind);
        if (kind != previous) {
            // Close the run that just ended before looking up the new kind; in this order the
            // earlier group has its count even when the new kind is unknown and the function
            // returns.
            if (running && r != 0) running->nCount = r - running->nFirst;
            running = GroupOf(kind);
            if (!running) return;  // an unknown kind ends the grouping; the rows before keep theirs
            running->nFirst = r;
            previous = kind;
        }
        // The last row has no following change of kind to close its run, so it is closed here,
        // with + 1 because r is itself part of the run.
        if (r == count - 1) running->nCount = r - running->nFirst + 1;
    }
}

}  // namespace

BOOL IsUserPaperFeatureName(LPCWSTR name) {
    if (!name) return FALSE;
    return WideIs(name, "UserPaper_Width") || WideIs(name, "UserPaper_Length") || WideIs(name, "OutUserPaper_Width") ||
           WideIs(name, "OutUserPaper_Length");
}

// Releases the column arrays before the row array that holds their pointers, then resets pointer,
// count and groups together. It can be called twice, or on a half-built table: a null table or a
// null pColumns is skipped.
void FreeConstraintRelationTable() {
    FreeConstraintItemTips();
    if (ConstraintRelationTable()) {
        for (LONG r = 0; r < ConstraintRelationCount(); ++r)
            if (ConstraintRelationTable()[r].pColumns) GlobalFree(ConstraintRelationTable()[r].pColumns);
        GlobalFree(ConstraintRelationTable());
    }
    ConstraintRelationTable() = nullptr;
    ConstraintRelationCount() = 0;
    ResetGroups();
}

// Resolves every name in the constraint rows to an index into the feature table, so later lookups
// compare no strings. The stored numbers are positions: if the feature table is reordered or
// replaced, this must run again. The first pass allocates everything, the second fills it, so an
// allocation failure is met before any feature is marked. On FALSE the old table is already gone
// and none takes its place.
BOOL BuildConstraintRelationTable(LONG count) {
    FreeConstraintRelationTable();
    const ConstraintDataEntry* rows = ConstraintData.pRows;
    ConstraintFeature* table = ConstraintFeatureTable();
    if (!rows || count <= 0 || !table) return FALSE;
    // GPTR gives zeroed memory. The cleanup path relies on it to see null pColumns in rows not
    // reached yet, and bUserPaper relies on it to start at 0.
    auto* out = static_cast<ConstraintRelationRow*>(GlobalAlloc(GPTR, count * sizeof(ConstraintRelationRow)));
    if (!out) return FALSE;
    // Publish table and count before the column arrays exist, so that FreeConstraintRelationTable
    // can find and release them if a later allocation fails.
    ConstraintRelationTable() = out;
    ConstraintRelationCount() = count;
    for (LONG r = 0; r < count; ++r) {
        const ConstraintDataEntry& e = rows[r];
        out[r].nColumns = e.byNameCount;
        // A row without columns still gets one LONG, so a null pColumns after this line means only
        // that the allocation failed.
        out[r].pColumns = static_cast<LONG*>(GlobalAlloc(GPTR, (e.byNameCount ? e.byNameCount : 1) * sizeof(LONG)));
        if (!out[r].pColumns) {
            FreeConstraintRelationTable();
            return FALSE;
        }
    }
    for (LONG r = 0; r < count; ++r) {
        const ConstraintDataEntry& e = rows[r];
        ConstraintRelationRow& row = out[r];
        // One user paper column is enough to flag the row, so the scan stops at the first hit.
        for (LONG c = 0; c < e.byNameCount && !row.bUserPaper; ++c)
            if (e.pNames && IsUserPaperColumn(e.pNames[c])) row.bUserPaper = 1;
        // A refuse row is tested with the item of its second text, other kinds with the item of
        // the first; the feature name tested below comes from the first text in both cases.
        const WCHAR* item = e.dwKind == CONSTRAINT_KIND_REFUSE ? e.SecondText.szItem : e.FirstText.szItem;
        if ((WideIs(e.FirstText.szFeature, "PaperSize") && WideIs(item, "UserPaper")) ||
            (WideIs(e.FirstText.szFeature, "OutPaperSize") && WideIs(item, "OutUserPaper")))
            row.bUserPaper = 1;
        for (LONG c = 0; c < e.byNameCount; ++c) {
            const ConstraintText& t = e.pNames[c];
            // An empty feature name marks an unused column and is stored as -1, without a search.
            // Readers must check for a negative cell before indexing the feature table, as the
            // per-page loop below does.
            row.pColumns[c] = t.szFeature[0] ? FindRelationFeature(table, t.szFeature, t.szItem) : -1;
        }
        row.nTarget = FindRelationFeature(table, e.FirstText.szFeature, e.FirstText.szItem);
        row.nSecond = FindRelationFeature(table, e.SecondText.szFeature, e.FirstText.szItem);
        // Only per-page rows mark features as referenced: their columns, target and second
        // feature, each skipped when its index is negative. The flag is only raised here, not
        // cleared by a rebuild.
        if (e.dwKind == CONSTRAINT_KIND_PER_PAGE) {
            for (LONG c = 0; c < row.nColumns; ++c)
                if (row.pColumns[c] >= 0) table[row.pColumns[c]].bReferenced = 1;
            if (row.nTarget >= 0) table[row.nTarget].bReferenced = 1;
            if (row.nSecond >= 0) table[row.nSecond].bReferenced = 1;
        }
    }
    BuildGroups(rows, count);
    return TRUE;
}

// Returns -1 for a missing table and for a row or column out of range, the same value an empty
// column holds, so callers can't tell these cases apart.
LONG GetConstraintRelationCell(LONG row, LONG column) {
    if (!ConstraintRelationTable() || row < 0 || row >= ConstraintRelationCount()) return -1;
    const ConstraintRelationRow& r = ConstraintRelationTable()[row];
    if (column < 0 || column >= r.nColumns) return -1;
    return r.pColumns[column];
}

// With deviceOnly set, a target counts only if its bDeviceSetting flag is raised.
// BindFeatureValues raises that flag when it gets a DEVOPTION, so the answer can depend on a
// binding pass having run. The table passed must be the one the relation rows were resolved
// against, since the target is an index into it.
LONG GetConstraintRelationFeature(const ConstraintFeature* table, BOOL deviceOnly, LONG row) {
    if (!ConstraintRelationTable() || row < 0 || row >= ConstraintRelationCount()) return -1;
    const LONG target = ConstraintRelationTable()[row].nTarget;
    if (deviceOnly && (target < 0 || !table || !table[target].bDeviceSetting)) return -1;
    return target;
}

// The option list ends at an item with an empty name. A null model or a null list gives false.
bool HasSelectColor2(const ModelData* m) {
    for (const OptionItem* item = m ? m->pSelectColor : nullptr; item && item->szName[0]; item = NextOptionItem(item))
        if (SameTextNoCase(item->szName, "2Color")) return true;
    return false;
}

// ---- binding ----

namespace {

// The values equal the VALUE_KIND constants, so a kind from the OEMDEV binding table can be stored
// in nValueKind without conversion.
enum BindWidth {
    BIND_U8 = VALUE_KIND_U8,
    BIND_I16 = VALUE_KIND_I16,
    BIND_U16 = VALUE_KIND_U16,
    BIND_I32 = VALUE_KIND_I32,
    BIND_I8 = VALUE_KIND_I8,
    BIND_RO32 = VALUE_KIND_READ_ONLY
};

struct OemBinding {
    const char* feature;
    const char* field;
    BindWidth kind;
};
constexpr OemBinding kOemBindings[] = {
#include "oemdev_bindings.inc"
};

// The offset of an OEMDEV field by its settings-text key; -1 when the table has no such field.
LONG FieldOffset(const char* key) {
    // Built once, on the first call. The keys are views of the strings in kOemDevFields and don't
    // copy them. Fields with a count other than 1 are left out, so asking for an array field gives
    // -1. Lookup is exact and case-sensitive, unlike the feature name comparisons.
    static const std::unordered_map<std::string_view, LONG> offsets = [] {
        std::unordered_map<std::string_view, LONG> m;
        for (const SettingsField& f : kOemDevFields)
            if (f.count == 1) m.emplace(f.pszName, f.offset);
        return m;
    }();
    const auto it = offsets.find(key);
    return it == offsets.end() ? -1 : it->second;
}

// Entry i of the resolved array belongs to entry i of kOemBindings, which lets BindPlan::oem index
// both.
struct ResolvedBinding {
    LONG offset;
    LONG kind;
};
const ResolvedBinding* ResolvedOemBindings() {
    static ResolvedBinding resolved[sizeof kOemBindings / sizeof kOemBindings[0]];
    static bool done = false;
    if (!done) {
        // Each field name is looked up only once for the life of the process. A name that isn't
        // found stays in the array as offset -1, which Bind ignores.
        for (size_t i = 0; i < sizeof kOemBindings / sizeof kOemBindings[0]; ++i)
            resolved[i] = {FieldOffset(kOemBindings[i].field), kOemBindings[i].kind};
        done = true;
    }
    return resolved;
}

// Points the feature into the caller's structure; nothing is copied, so that structure must
// outlive the use of pValue. With a null base or a negative offset the feature is left as it was,
// so an earlier binding in the same pass survives. A later successful call replaces the earlier
// one.
void Bind(ConstraintFeature& item, void* base, LONG offset, LONG kind) {
    if (!base || offset < 0) return;
    item.pValue = static_cast<BYTE*>(base) + offset;
    item.nValueKind = kind;
}

// An unknown key resolves to -1 and so leaves the feature unchanged, without any error; a
// misspelled key shows up only as a feature that isn't bound.
void BindKey(ConstraintFeature& item, OEMDEV* o, const char* key, LONG kind) { Bind(item, o, FieldOffset(key), kind); }

struct DevBinding {
    const char* feature;
    LONG offset;
    LONG kind;
};
// These offsets are relative to DEVOPTION, not OEMDEV, and each kind must match the width of its
// field, because pValue is an untyped address.
const DevBinding kDevBindings[] = {
    {"EncryptionKey", offsetof(DEVOPTION, nEncryptionKey), VALUE_KIND_I16},
    {"AutoAcquisition", offsetof(DEVOPTION, nAutoAcquisition), VALUE_KIND_I16},
    {"Vistaloom", offsetof(DEVOPTION, bVistaloom), VALUE_KIND_U8},
    {"DestCustomize", offsetof(DEVOPTION, bCustomAcquisition), VALUE_KIND_U8},
    {"MediaType_WeightUnitDev", offsetof(DEVOPTION, byWeightUnitDev), VALUE_KIND_U8},
    {"EMFSpool", offsetof(DEVOPTION, nEMFSpool), VALUE_KIND_I16},
    {"DisplayConstMsg", offsetof(DEVOPTION, nDisplayConstMsg), VALUE_KIND_I16},
    {"UseServerForm", offsetof(DEVOPTION, nUseServerForm), VALUE_KIND_I16},
    {"FirstSheetAll", offsetof(DEVOPTION, nFirstSheetAll), VALUE_KIND_I16},
    {"HardSecurityMode", offsetof(DEVOPTION, nHardSecurityMode), VALUE_KIND_I16},
    {"VerifyAuthentic", offsetof(DEVOPTION, nVerifyAuthentic), VALUE_KIND_I16},
    {"PopupAuthenticDlg", offsetof(DEVOPTION, nPopupAuthenticDlg), VALUE_KIND_I16},
    {"FixSecurePrint", offsetof(DEVOPTION, nFixSecurePrint), VALUE_KIND_I16},
    {"PopupUserSettingDlg", offsetof(DEVOPTION, nPopupUserSettingDlg), VALUE_KIND_I16},
    {"OutputMethodPreserve", offsetof(DEVOPTION, nOutputMethodPreserve), VALUE_KIND_I16},
    {"Overlay_Shared", offsetof(DEVOPTION, nOverlayShared), VALUE_KIND_I16},
};
// Features with no field to point at: a pass with a DEVOPTION marks them as device settings but
// binds no value for them.
constexpr const char* kDeviceFlagOnly[] = {"MediaTypeList_Tray", "MediaTypeInfoSetting",
                                           "EncryptionKey_op",   "RefreshOption",
                                           "AcquisitionSetting", "StartUp",
                                           "MediaType_Size",     "MediaType_Orientation",
                                           "MediaType_Paper",    "MediaType_Weight",
                                           "MediaType_Color",    "MediaType_Hole",
                                           "DestPrinterName_op", "CustomPaperList",
                                           "Paper_Add",          "Paper_Del",
                                           "Paper_Name",         "Paper_Unit"};

// The per-tray media row chosen by the paper source, -1 for the automatic row, -2 for none.
LONG MediaRowOf(const ModelData* m, const OEMDEV* o, LONG mediaMode) {
    // Rows are counted over the tray list without its automatic entries. With list values 7, 1, 2
    // and source 2, the match is at position 2 with one automatic entry before it, so the row is
    // 1. A mediaMode of 1 forces the automatic row whatever the source is. The model must not be
    // null.
    const LONG source = o->nDefaultSource;
    LONG autoCode = 7;
    if (mediaMode == 1 || source == autoCode) return -1;
    LONG position = 0, autos = 0;
    for (const OptionItem* item = reinterpret_cast<const OptionItem*>(m->pInTray); item && item->szName[0];
         item = NextOptionItem(item), ++position) {
        if (item->nValue == source) {
            const LONG d = position - autos;
            // A tray beyond the number of per-tray records has no row, and is treated like a
            // source that isn't in the list.
            return d < OEMDEV_PTINFO_COUNT ? d : -2;
        }
        if (item->nValue == autoCode) ++autos;
    }
    return -2;
}

// The features whose field depends on the model or the settings (bound by BindConditional).
constexpr const char* kConditionalFeatures[] = {
    "BindShift_Back",
    "BindShift_Front",
    "BindingEdge_MFP",
    "BindingEdge_PRN_Landscape",
    "BindingEdge_PRN_Portrait",
    "CPE_CP_Color",
    "CPE_DistributionNumber",
    "CP_Angle",
    "CP_Pattern",
    "CP_PatternSize",
    "CSE_CP_Color",
    "CSE_CP_Density",
    "CSE_CP_Effect",
    "CSE_CP_Placement",
    "CSE_DistributionNumber",
    "CSE_TextAngle",
    "ColAdj_Black",
    "ColAdj_Brightness",
    "ColAdj_ColorMatchType",
    "ColAdj_Contrast",
    "ColAdj_Cyan",
    "ColAdj_DestinationProf",
    "ColAdj_Magenta",
    "ColAdj_PureBlack",
    "ColAdj_RGBProf",
    "ColAdj_Saturation",
    "ColAdj_Screen",
    "ColAdj_Smoothing",
    "ColAdj_Yellow",
    "DevOvlBackSelDensity",
    "DevOvlSurfaceSelDensity",
    "ExpenseCode",
    "Graph_Destination",
    "Graph_RGBProf",
    "ImgShiftMFP_BackH",
    "ImgShiftMFP_BackI",
    "ImgShiftMFP_BackO",
    "ImgShiftMFP_BackV",
    "ImgShiftMFP_FrontH",
    "ImgShiftMFP_FrontI",
    "ImgShiftMFP_FrontO",
    "ImgShiftMFP_FrontV",
    "Img_Destination",
    "Img_RGBProf",
    "MediaColor",
    "MediaPrePunched",
    "MediaType",
    "MediaType_LCT",
    "MediaType_Manual",
    "MediaType_Tray1",
    "MediaType_Tray2",
    "MediaType_Tray3",
    "MediaType_Tray4",
    "MediaType_WeightUnitDoc",
    "MediaWeight",
    "Numbering",
    "PIBInsertPage",
    "PIBackCover",
    "PIBackCover_op",
    "PIFInsertPage",
    "PIFrontCover",
    "PIFrontCover_op",
    "SelectColor",
    "SelectColor_RB",
    "Text_Destination",
    "Text_RGBProf",
    "TreeDomainName",
    "TwoColors",
};

// Binds one feature whose field depends on the model or on the current settings. The caller
// applies the fixed binding first, so whatever is bound here replaces it, and a feature that
// matches no active case keeps what it had. Because settings such as units, direction and scope
// choose the field, a change to them needs a new pass before pValue points at the right place. The
// OEMDEV must not be null; the model may be.
void BindConditional(ConstraintFeature& item, char (&f)[33], OEMDEV* o, const ModelData* m, HWND page, LONG controlId,
                     LONG mediaMode) {
    auto is = [&f](const char* name) { return SameTextNoCase(f, name); };
    const LONG tray0 = offsetof(OEMDEV, PTInfoEach);
    // Distance in bytes between two PTInfoEach records. It must equal the record size, since the
    // code below also indexes the same array directly; record 2 starts at tray0 + 90.
    constexpr LONG kTrayStride = 45;
    // Without media detail, the general media type and each tray's type are separate features with
    // their own fields. With detail, the media features share one record, picked by the current
    // paper source.
    if (m && !m->MediaTypeDetail) {
        if (is("MediaType")) BindKey(item, o, "nMediaType", VALUE_KIND_I16);
        static constexpr const char* kTrayKeys[][2] = {
            {"InTray1", "MediaType_Tray1"}, {"InTray2", "MediaType_Tray2"}, {"InTray3", "MediaType_Tray3"},
            {"InTray4", "MediaType_Tray4"}, {"InTrayLCT", "MediaType_LCT"}, {"InTrayManual", "MediaType_Manual"}};
        for (LONG i = 0; i < OEMDEV_PTINFO_COUNT; ++i) {
            char key[33] = {};
            // Copying 32 bytes into a zeroed buffer of 33 keeps the key terminated even when it
            // fills its field.
            std::memcpy(key, o->PTInfoEach[i].szKey, 32);
            // A record is matched to its tray feature by its key, so the records may stand in any
            // order.
            for (const auto& pair : kTrayKeys)
                if (SameTextNoCase(key, pair[0]) && is(pair[1]))
                    Bind(item, o, tray0 + i * kTrayStride + offsetof(OemPaperTypeInfo, nPaperType2), VALUE_KIND_I16);
        }
    } else if (m) {
        const LONG row = MediaRowOf(m, o, mediaMode);
        // When no record fits the source, the features that live in a tray record get no binding
        // here.
        if (row != -2) {
            // The automatic record is a separate member, not part of the array. Both forms give
            // the start of one OemPaperTypeInfo, so the same member offsets work for either.
            const LONG base = row == -1 ? static_cast<LONG>(offsetof(OEMDEV, PTInfoAuto)) : tray0 + row * kTrayStride;
            // Also redirects the feature to the control that shows the value in this mode. The new
            // id stays in the table after the pass; unlike pValue it isn't reset at the start of
            // the next one.
            auto move = [&](LONG control) {
                if (control) item.nControlId = control;
            };
            if (is("MediaType"))
                Bind(item, o, base + offsetof(OemPaperTypeInfo, nPaperType2), VALUE_KIND_I16),
                    move(IDC_PAPER_SETTING_MEDIA_TYPE_LIST);
            if (is("MediaWeight") && m->MediaWeight)
                Bind(item, o, base + offsetof(OemPaperTypeInfo, nPaperWeight), VALUE_KIND_I16),
                    move(IDC_PAPER_SETTING_MEDIA_WEIGHT_LIST);
            if (is("MediaType_WeightUnitDoc") && m->Dlg_DefaultMediaType != 1)
                Bind(item, o, base + offsetof(OemPaperTypeInfo, nPaperWeightUnit), VALUE_KIND_I16),
                    move(IDC_PAPER_SETTING_MEDIA_TYPE_WEIGHT_UNIT_DOC_LIST);
            if (is("MediaColor") && m->MediaColor)
                Bind(item, o, base + offsetof(OemPaperTypeInfo, nPaperColor), VALUE_KIND_I16);
            if (is("MediaPrePunched") && m->MediaPrePunched)
                Bind(item, o, base + offsetof(OemPaperTypeInfo, nPaperPrePunched), VALUE_KIND_U8),
                    move(IDC_PAPER_SETTING_MEDIA_PRE_PUNCHED_LIST);
        }
        // In this dialog mode the weight unit is a single byte shared by all trays, so it is bound
        // outside the record check and works even when no tray record was found.
        if (is("MediaType_WeightUnitDoc") && m->Dlg_DefaultMediaType == 1)
            BindKey(item, o, "byMediaWeightUnit", VALUE_KIND_U8);
    }
    (void)page;
    (void)controlId;
    if (is("TreeDomainName") && m && m->TreeDomainName) BindKey(item, o, "szTreeDomainName", VALUE_KIND_I8);
    if (is("ExpenseCode") && m && m->ExpenseCode) BindKey(item, o, "szExpenseCode", VALUE_KIND_I8);
    const LONG direction = GetLayoutDirectionKind(o);
    const bool fourWay = m && m->BindingEdge;
    // Three features compete for nBinding and at most one can match: portrait for direction 0 and
    // landscape for direction 1 when the model has BindingEdge, otherwise the MFP one. A
    // BindingEdge model with a direction other than 0 or 1 also falls back to the MFP feature.
    if ((fourWay && direction == 0 && is("BindingEdge_PRN_Portrait")) ||
        (fourWay && direction == 1 && is("BindingEdge_PRN_Landscape")) ||
        ((!fourWay || (direction != 0 && direction != 1)) && is("BindingEdge_MFP")))
        BindKey(item, o, "nBinding", VALUE_KIND_U8);
    // Each unit has its own stored field, so the unit picks which one the feature edits; no value
    // is converted. The image shift below works the same way with its own unit.
    const bool inch = o->byBindingUnit != 0;
    if (is("BindShift_Front")) BindKey(item, o, inch ? "nBindingUp_Inch" : "nBindingUp", VALUE_KIND_I16);
    if (is("BindShift_Back")) BindKey(item, o, inch ? "nBindingDown_Inch" : "nBindingDown", VALUE_KIND_I16);
    const bool shiftInch = o->byImageShiftUnit != 0;
    struct Shift {
        const char* feature;
        const char* side;
        const char* field;
        LONG enabled;
    };
    // The side and field texts are parts of settings keys and must keep the spelling of the
    // settings table. An enabled value of 0 means the model lacks that shift, and the feature
    // stays unbound.
    const Shift kShifts[] = {
        {"ImgShiftMFP_FrontH", "ImgShiftFronSide", "nX", 1},
        {"ImgShiftMFP_FrontV", "ImgShiftFronSide", "nY", 1},
        {"ImgShiftMFP_FrontI", "ImgShiftFronSide", "nInterval", 1},
        {"ImgShiftMFP_FrontO", "ImgShiftFronSide", "nOffset", m ? m->ImgShiftMFP_FrontO : 0},
        {"ImgShiftMFP_BackH", "ImgShiftBackSide", "nX", 1},
        {"ImgShiftMFP_BackV", "ImgShiftBackSide", "nY", 1},
        {"ImgShiftMFP_BackI", "ImgShiftBackSide", "nInterval", m ? m->ImgShiftMFP_BackI : 0},
        {"ImgShiftMFP_BackO", "ImgShiftBackSide", "nOffset", m ? m->ImgShiftMFP_BackO : 0},
    };
    for (const Shift& s : kShifts) {
        if (!is(s.feature) || !s.enabled) continue;
        char key[64];
        // For ImgShiftMFP_BackV with inches this gives ImgShiftBackSide.nY_Inch, and without
        // inches ImgShiftBackSide.nY.
        std::snprintf(key, sizeof key, "%s.%s%s", s.side, s.field, shiftInch ? "_Inch" : "");
        BindKey(item, o, key, VALUE_KIND_I16);
    }
    // Dialog type 3 keeps its numbering flag in the DateTimePageNo block; other types, and a
    // missing model, use the top-level flag.
    if (is("Numbering"))
        BindKey(item, o, m && m->DateTimePage_DlgType == 3 ? "DateTimePageNo.bNumbering" : "bNumbering", VALUE_KIND_U8);
    if (m && m->PICover) {
        if (is("PIFrontCover")) BindKey(item, o, "CoverMFP.bPIFCover", VALUE_KIND_U8);
        if (is("PIFrontCover_op")) BindKey(item, o, "CoverMFP.nPIFCoverTray", VALUE_KIND_I16);
        if (is("PIFInsertPage")) BindKey(item, o, "CoverMFP.nPIFCoverNum", VALUE_KIND_I16);
        if (is("PIBackCover")) BindKey(item, o, "CoverMFP.bPIBCover", VALUE_KIND_U8);
        if (is("PIBackCover_op")) BindKey(item, o, "CoverMFP.nPIBCoverTray", VALUE_KIND_I16);
        if (is("PIBInsertPage")) BindKey(item, o, "CoverMFP.nPIBCoverNum", VALUE_KIND_I16);
    }
    if (is("DevOvlSurfaceSelDensity")) BindKey(item, o, "DevOvlInfo.DevOvlSurface.nDevOvlDensity", VALUE_KIND_U8);
    if (is("DevOvlBackSelDensity")) BindKey(item, o, "DevOvlInfo.DevOvlBack.nDevOvlDensity", VALUE_KIND_U8);
    // The two name families edit partly the same fields, for example nAngle and nPattern. Only the
    // family that fits the model's CopyProtect value is bound; a missing model takes the second
    // one.
    if (m && m->CopyProtect == 2) {
        if (is("CSE_DistributionNumber")) BindKey(item, o, "bDistributionNumber", VALUE_KIND_U8);
        if (is("CSE_TextAngle")) BindKey(item, o, "nAngle", VALUE_KIND_U8);
        if (is("CSE_CP_Color")) BindKey(item, o, "nCPE_CP_Color", VALUE_KIND_U8);
        if (is("CSE_CP_Placement")) BindKey(item, o, "nCPE_CP_Placement", VALUE_KIND_U8);
        if (is("CSE_CP_Effect")) BindKey(item, o, "nPattern", VALUE_KIND_U8);
        if (is("CSE_CP_Density")) BindKey(item, o, "nCPE_CP_Density", VALUE_KIND_I16);
    } else {
        if (is("CPE_DistributionNumber")) BindKey(item, o, "bDistributionNumber", VALUE_KIND_U8);
        if (is("CP_Angle")) BindKey(item, o, "nAngle", VALUE_KIND_U8);
        if (is("CP_PatternSize")) BindKey(item, o, "nPatternSize", VALUE_KIND_U8);
        if (is("CPE_CP_Color")) BindKey(item, o, "nCPE_CP_Color", VALUE_KIND_U8);
        if (is("CP_Pattern")) BindKey(item, o, "nPattern", VALUE_KIND_U8);
    }
    // A page counts as having a session when its DWLP_USER slot is filled; a null page doesn't.
    const bool session = page && GetWindowLongPtrW(page, DWLP_USER) != 0;
    // Exactly one of the two names is accepted in a pass, so nColorMode isn't bound through both
    // features at once.
    if (is(session || (m && m->SelectColorUI == 1) ? "SelectColor" : "SelectColor_RB"))
        BindKey(item, o, "nColorMode", VALUE_KIND_U8);
    // The name is tested first, so the colour list is walked only for this one feature.
    if (is("TwoColors") && m && HasSelectColor2(m)) BindKey(item, o, "nSelectTwoColors", VALUE_KIND_U8);
    // Colour adjustment by scope and object.
    const LONG scope = o->ColorAdjustMFP.nMatchSettings;
    const LONG object = o->ColorAdjustMFP.nMatchType;
    const char* group = nullptr;
    const char* balance = nullptr;
    const char* others = nullptr;
    // Scope 0 uses one shared set of blocks. Any other scope picks the blocks by object: 1 for
    // photo, 2 for the EachEtcType2 blocks, and anything else for text.
    if (scope == 0)
        group = "ColorAdjustMFP.MatchAll", balance = "ColorAdjustMFP.BalanceAll", others = "ColorAdjustMFP.OthersAll";
    else if (object == 1)
        group = "ColorAdjustMFP.EachPhoto.Match", balance = "ColorAdjustMFP.EachPhoto.Balance",
        others = "ColorAdjustMFP.EachPhoto.Others";
    else if (object == 2) {
        // If the model doesn't have this dialog combination, group stays null and the whole
        // adjustment table below is skipped for object 2.
        if (m && m->Dlg_ColorAdjust == 1 && m->Dlg_ColorAdjustType == 2)
            group = "ColorAdjustMFP.EachEtcType2.Match", balance = "ColorAdjustMFP.EachEtcType2.Balance",
            others = "ColorAdjustMFP.EachEtcType2.Others";
    } else
        group = "ColorAdjustMFP.EachText.Match", balance = "ColorAdjustMFP.EachText.Balance",
        others = "ColorAdjustMFP.EachText.Others";
    if (group) {
        struct Adj {
            const char* feature;
            const char** block;
            const char* field;
            LONG kind;
        };
        // Each row names its block through the address of the variable chosen above, so one table
        // serves every scope. With scope 1 and object 1, ColAdj_Cyan becomes
        // ColorAdjustMFP.EachPhoto.Balance.nCyan.
        const Adj kAdj[] = {{"ColAdj_ColorMatchType", &group, "nType", VALUE_KIND_U8},
                            {"ColAdj_Saturation", &group, "nSaturation", VALUE_KIND_I8},
                            {"ColAdj_Cyan", &balance, "nCyan", VALUE_KIND_I8},
                            {"ColAdj_Magenta", &balance, "nMagenta", VALUE_KIND_I8},
                            {"ColAdj_Yellow", &balance, "nYellow", VALUE_KIND_I8},
                            {"ColAdj_Black", &balance, "nBlack", VALUE_KIND_I8},
                            {"ColAdj_PureBlack", &others, "nPureBlack", VALUE_KIND_U8},
                            {"ColAdj_Screen", &others, "nScreen", VALUE_KIND_U8},
                            {"ColAdj_Smoothing", &others, "nSmoothing", VALUE_KIND_U8}};
        for (const Adj& a : kAdj) {
            if (!is(a.feature)) continue;
            char key[96];
            std::snprintf(key, sizeof key, "%s.%s", *a.block, a.field);
            BindKey(item, o, key, a.kind);
        }
    }
    if (is("ColAdj_Brightness")) BindKey(item, o, "nMonoBrightness", VALUE_KIND_I8);
    if (is("ColAdj_Contrast")) BindKey(item, o, "nMonoContrast", VALUE_KIND_I8);
    // With ColorAdjustIccProf one pair of features serves all objects and moves between fields:
    // scope 1 with object 2 binds ColAdj_RGBProf to nGraphicsRGBColor, while scope 0 uses the text
    // fields. Without it, each object has its own pair of features and the scope doesn't matter.
    if (m && m->ColorAdjustIccProf) {
        const bool photo = scope == 1 && object == 1, figure = scope == 1 && object == 2;
        if (is("ColAdj_RGBProf"))
            BindKey(item, o, photo ? "nImageRGBColor" : figure ? "nGraphicsRGBColor" : "nCharRGBColor", VALUE_KIND_I16);
        if (is("ColAdj_DestinationProf"))
            BindKey(item, o, photo ? "nImageDestColor" : figure ? "nGraphDestColor" : "nCharDestColor", VALUE_KIND_I16);
    } else {
        static constexpr const char* kProf[][2] = {
            {"Img_RGBProf", "nImageRGBColor"},      {"Img_Destination", "nImageDestColor"},
            {"Text_RGBProf", "nCharRGBColor"},      {"Text_Destination", "nCharDestColor"},
            {"Graph_RGBProf", "nGraphicsRGBColor"}, {"Graph_Destination", "nGraphDestColor"}};
        for (const auto& p : kProf)
            if (is(p[0])) BindKey(item, o, p[1], VALUE_KIND_I16);
    }
}

// What binds each item of a table: the name comparisons are made once per table.
struct BindPlan {
    SHORT oem = -1;  // index into kOemBindings
    SHORT dev = -1;  // index into kDevBindings
    bool flagOnly = false;
    bool conditional = false;
    bool paper = false;  // Paper_Width, Paper_Length
};

// Caches the plan for the last table, recognised by its address and the feature count. Names
// changed in place without a change of count don't trigger a rebuild, so a feature that gets
// renamed must be planned as conditional. The returned pointer lasts until the plan is built for
// another table or count.
const BindPlan* PlanOf(const ConstraintFeature* table) {
    static std::vector<BindPlan> plan;
    static const ConstraintFeature* planned = nullptr;
    static LONG plannedCount = -1;
    if (planned == table && plannedCount == ConstraintFeatureCount() && !plan.empty()) return plan.data();
    LONG count = 0;
    while (table[count].szFeature[0]) ++count;
    // The extra entry keeps the plan non-empty even for a table without features, so the cache
    // test above can still succeed.
    plan.assign(static_cast<size_t>(count) + 1, BindPlan());
    for (LONG i = 0; i < count; ++i) {
        char f[33];
        NarrowName(f, table[i].szFeature);
        BindPlan& p = plan[i];
        // The loop doesn't stop at a match, so if a feature is listed twice the last entry wins;
        // the device table below follows the same rule.
        for (size_t b = 0; b < sizeof kOemBindings / sizeof kOemBindings[0]; ++b)
            if (SameTextNoCase(f, kOemBindings[b].feature)) p.oem = static_cast<SHORT>(b);
        for (size_t b = 0; b < sizeof kDevBindings / sizeof kDevBindings[0]; ++b)
            if (SameTextNoCase(f, kDevBindings[b].feature)) p.dev = static_cast<SHORT>(b);
        for (const char* name : kDeviceFlagOnly) p.flagOnly = p.flagOnly || SameTextNoCase(f, name);
        // The binding-edge item is renamed between passes: always conditional.
        p.conditional = table[i].nControlId == IDC_LAYOUT_BINDING_EDGE_LIST;
        for (const char* name : kConditionalFeatures) p.conditional = p.conditional || SameTextNoCase(f, name);
        p.paper = SameTextNoCase(f, "Paper_Width") || SameTextNoCase(f, "Paper_Length");
    }
    planned = table;
    plannedCount = ConstraintFeatureCount();
    return plan.data();
}

}  // namespace

// Runs one binding pass: clear the old pointers, fix the binding edge name, then bind each feature
// from OEMDEV, DEVOPTION and the custom paper data in that order, a later source replacing an
// earlier one. A null OEMDEV, DEVOPTION or work area skips its own step only. The table ends at an
// empty name. The pointers refer to the caller's structures, so they hold only while those exist.
void BindFeatureValues(HWND page, LONG controlId, ConstraintFeature* table, OEMDEV* o, DEVOPTION* d, BYTE* workArea,
                       const DeviceOptionRow* deviceOptions) {
    if (!table) return;
    const ModelData* m = ProcModel();
    // Without this, a feature that gets no field in this pass would still point into the
    // structures of the previous one. Control ids and bDeviceSetting aren't reset here.
    for (LONG i = 0; table[i].szFeature[0]; ++i) table[i].pValue = nullptr;
    // This must come before the loop, because BindConditional compares the current feature name
    // with the binding edge names.
    if (m && m->BindingEdge && o) SelectBindingEdgeFeature(o);
    const ResolvedBinding* resolved = ResolvedOemBindings();
    const BindPlan* plan = PlanOf(table);
    const ConstraintWorkArea* fields = workArea ? WorkAreaFields(workArea) : nullptr;
    const LONG mediaMode = fields ? fields->nMediaDialogMode : 0;
    for (LONG i = 0; table[i].szFeature[0]; ++i) {
        ConstraintFeature& item = table[i];
        const BindPlan& p = plan[i];
        char f[33] = {};
        // Only these three cases compare names again, so the conversion is skipped for the rest
        // and f stays empty.
        if (p.conditional || item.bDeviceOption || p.paper) NarrowName(f, item.szFeature);
        if (o && !item.bOutsideBound) {
            // The fixed binding comes first so that the conditional one can override it.
            if (p.oem >= 0) Bind(item, o, resolved[p.oem].offset, resolved[p.oem].kind);
            if (p.conditional) BindConditional(item, f, o, m, page, controlId, mediaMode);
        }
        if (d) {
            // Device options are matched by name against the device's list, and the row position
            // selects the slot in nOptionValue: the third row, position 2, lies 8 bytes in. This
            // branch doesn't look at bOutsideBound, unlike the other bindings.
            if (item.bDeviceOption) {
                LONG position = 0;
                for (const DeviceOptionRow* r = deviceOptions; r && r->szName[0]; ++r, ++position) {
                    char name[33] = {};
                    std::memcpy(name, r->szName, 32);
                    if (!SameTextNoCase(name, f)) continue;
                    // A row past the last slot has no storage to point at, but the feature is
                    // still marked as a device setting below.
                    if (position < DEVOPTION_OPTION_MAX)
                        Bind(item, d, offsetof(DEVOPTION, nOptionValue) + position * 4, VALUE_KIND_I32);
                    item.bDeviceSetting = 1;
                    break;
                }
            } else if (!item.bOutsideBound) {
                if (p.dev >= 0)
                    Bind(item, d, kDevBindings[p.dev].offset, kDevBindings[p.dev].kind), item.bDeviceSetting = 1;
                if (p.flagOnly) item.bDeviceSetting = 1;
            }
        }
        // Applies only while the page holds the custom paper list, and replaces what the steps
        // above bound for the paper width and length.
        if (fields && p.paper && !item.bOutsideBound && controlId && page &&
            GetDlgItem(page, IDC_PAPER_DIALOGS_CUSTOM_PAPER_LIST_LIST)) {
            // The custom paper dialog's remembered entry; with none remembered, the first input custom paper.
            const bool width = SameTextNoCase(f, "Paper_Width");
            // The entry belongs to the page's list data, so these pointers are good only as long
            // as that entry is.
            if (BYTE* entry = reinterpret_cast<BYTE*>(GetRememberedListData(page)))
                Bind(item, entry, width ? CUSTOM_PAPER_ITEM_WIDTH : CUSTOM_PAPER_ITEM_LENGTH, VALUE_KIND_I32);
            else
                Bind(item, const_cast<LONG*>(fields->InCustom), width ? 31 * 4 : 32 * 4, VALUE_KIND_I32);
            item.bDeviceSetting = 1;
        }
    }
}
