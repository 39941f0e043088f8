// The feature catalogue, the compiled-in option lists and the constraint feature table with its
// lookups. The catalogue and the lists are program data; the table is built at attach.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>

#include "constraint_internal.h"
#include "device_options.h"
#include "base/sheet_layout_rules.h"
#include "base/text_compare.h"
#include "framework/framework.h"
#include "model_data.h"
#include "proc_state.h"
#include "proc_state.h"
#include "win/memory.h"
#include "win/user.h"
#include "ids/layout_ids.h"
#include "ids/stamp_ids.h"

// Turns the feature catalogue into the table that the constraint code searches, and enables or
// disables dialog controls through it. Each entry joins a feature name to its control, its dialogs
// and a list of option items, which comes from the model data, from the program's own texts or
// from the device options. The build is put off: it is armed with a record count and later run as
// one step, followed by the binding-edge choice and the relations. Lookups go by name, by control
// or by dialog, and entries are then known by their table index.
#define COMBO CONTROL_COMBO
// These short names serve only the catalogue include below and are undefined right after it, so
// that they cannot clash with other uses in the file.
#define LIST CONTROL_LIST
#define RADIO CONTROL_RADIO
#define EDIT CONTROL_EDIT
#define CHECK CONTROL_CHECK
#define BUTTON CONTROL_BUTTON
#define COLUMN CONTROL_COLUMN
#define TRAYLIST CONTROL_TRAYLIST

// Not const, because RenameBindingEdgeFeature rewrites the name in one row. The empty last row is
// the end mark: the loops over the catalogue stop at the first empty szFeature.
UIFeatureRow UIFeatureCatalogue[UI_FEATURE_CATALOGUE_ROWS + 1] = {
#include "feature_catalogue.inc"
    {},
};

#undef COMBO
#undef LIST
#undef RADIO
#undef EDIT
#undef CHECK
#undef BUTTON
#undef COLUMN
#undef TRAYLIST

static_assert(sizeof(UIFeatureCatalogue) / sizeof(UIFeatureCatalogue[0]) == UI_FEATURE_CATALOGUE_ROWS + 1);

namespace constraint_tables {
FirstUseStep deferred;
ConstraintFeature* features = nullptr;
LONG featureCount = 0;
ConstraintSpecialIndices indices = {};

namespace {
LONG g_deferredRows = 0;  // the constraint data's record count; written before arming, read by the step
}  // namespace

// The attach's order: the feature table, the binding-edge variant of the built-in settings, then the
// relations, which resolve against the table.
void BuildDeferred() {
    deferred.Run([] {
        features = BuildConstraintFeatureTable();
        // Renames the binding-edge entry and gives it its list, so it has to come before the
        // relations look features up by name.
        SelectBindingEdgeFeature(ProcBuiltInOemDev());
        BuildConstraintRelationTable(g_deferredRows);
    });
}
}  // namespace constraint_tables

void DeferConstraintTables(LONG recordCount) {
    constraint_tables::g_deferredRows = recordCount;
    constraint_tables::deferred.Arm();
}

void ForgetDeferredConstraintTables() { constraint_tables::deferred.Disarm(); }

namespace {

struct BuiltinListSource {
    const char* key;
    const char* items;  // "name=value name=value ...", null: the model gives the list
};
constexpr BuiltinListSource kBuiltinLists[] = {
#include "builtin_option_lists.inc"
};
constexpr size_t kBuiltinListCount = sizeof(kBuiltinLists) / sizeof(kBuiltinLists[0]);
// BuiltinLists keeps positions in this table as unsigned short, so the count must also stay within
// that type's range.
static_assert(kBuiltinListCount == 243);

// Lists made from a source text: OptionItem rows and an empty end row.
OptionItem* MakeList(const char* items) {
    // Each item has exactly one equals sign, so counting them gives the number of rows; a name
    // must therefore never contain one.
    size_t count = 0;
    for (const char* p = items; *p; ++p)
        if (*p == '=') ++count;
    // The parentheses zero the rows, and the extra one stays zero as the end row. "LongEdgeTop=2
    // LongEdgeBottom=3" gives two filled rows and one empty. The caller owns the array and must
    // release it with delete[].
    auto* list = new (std::nothrow) OptionItem[count + 1]();
    if (!list) return nullptr;
    const char* p = items;
    for (size_t i = 0; i < count; ++i) {
        while (*p == ' ') ++p;
        OptionItem& item = list[i];
        item.dwSize = sizeof(OptionItem);
        // A name too long for szName is cut so that its terminating zero stays; the next loop
        // skips the rest up to the equals sign, so the value is still read from the right place.
        size_t n = 0;
        while (*p && *p != '=' && n + 1 < sizeof item.szName) item.szName[n++] = *p++;
        while (*p && *p != '=') ++p;
        if (*p == '=') ++p;
        bool negative = false;
        if (*p == '-') negative = true, ++p;
        // Reading stops at the first character that is not a digit, which leaves p at the space
        // before the next item or at the end of the text.
        LONG value = 0;
        while (*p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
        item.nValue = negative ? -value : value;
        item.wMarker = OPTION_ITEM_MARKER;
    }
    return list;
}

// Orders keys as SameTextNoCase compares them (ASCII letters folded).
int CompareNoCase(const char* a, const char* b) {
    // Both texts advance together, so the first difference, or the shared terminating zero, ends
    // the loop; a text that is a prefix of the other sorts before it.
    for (;; ++a, ++b) {
        const int ca = FoldAsciiChar(*a), cb = FoldAsciiChar(*b);
        if (ca != cb || !ca) return ca - cb;
    }
}

// Owns the option lists made from text. Entries of the feature table only borrow pointers to them,
// so the table must not free a list or be read after this object is gone.
struct BuiltinLists {
    // Null where the row has no text because the model gives the list, and also when the
    // allocation failed.
    OptionItem* lists[kBuiltinListCount] = {};
    // The lists' positions by key, ignoring case; keys that compare equal keep the table's order, so
    // a search finds the first of them, as a walk of the table would.
    unsigned short byKey[kBuiltinListCount] = {};
    OptionItem* portrait = nullptr;
    OptionItem* landscape = nullptr;
    // The program's own lists whose texts the model loader fills.
    OptionItem* program[12] = {};
    BuiltinLists() {
        for (size_t i = 0; i < kBuiltinListCount; ++i)
            lists[i] = kBuiltinLists[i].items ? MakeList(kBuiltinLists[i].items) : nullptr;
        for (size_t i = 0; i < kBuiltinListCount; ++i) byKey[i] = static_cast<unsigned short>(i);
        std::stable_sort(byKey, byKey + kBuiltinListCount, [](unsigned short a, unsigned short b) {
            return CompareNoCase(kBuiltinLists[a].key, kBuiltinLists[b].key) < 0;
        });
        // The two orientations share no value: portrait uses 0, 1, 6 and 7, landscape 2 to 5, so a
        // stored value also tells which list it belongs to.
        portrait = MakeList("LongEdgeLeft=0 LongEdgeRight=1 ShortEdgeTop=6 ShortEdgeBottom=7");
        landscape = MakeList("LongEdgeTop=2 LongEdgeBottom=3 ShortEdgeLeft=4 ShortEdgeRight=5");
    }
    ~BuiltinLists() {
        for (OptionItem* list : lists) delete[] list;
        for (OptionItem* list : program) delete[] list;
        delete[] portrait;
        delete[] landscape;
    }
};
// Built on the first call and destroyed when the module's static objects are; the sort and the
// parsing are thus done once.
BuiltinLists& Lists() {
    static BuiltinLists lists;
    return lists;
}

// A feature whose list is made on demand. The row's position is also its slot in
// BuiltinLists::program, so this table may not grow past the 12 slots there.
struct ProgramList {
    const char* feature;
    const char* items;
};
constexpr ProgramList kProgramLists[] = {
    {"PerPageListPaperProfile", "PPSPaperProfileNoSet=0"},
    {"PPSListEntryPaperName", "EntryNameNoSet=0"},
    {"ColAdj_ToneCrv", "ColAdj_ToneCrv_NoSet=101"},
    {"CCD_RGBSrcProf", "CCD_RGBSrcProf_Dev=101"},
    {"CCD_DestProfMethod", "CCD_DestProfMethod_Dev=0 CCD_DestProfMethod_Sel=1 CCD_DestProfMethod_PTLink=2"},
    {"CCD_SelectDestProf", "CCD_SelectDestProf_Dev=101"},
    {"CCD_RGBDevLink_Img", "CCD_RGBDevLink_Img_Dev=101"},
    {"CCD_RGBDevLink_Graph", "CCD_RGBDevLink_Graph_Dev=101"},
    {"CCD_RGBDevLink_Text", "CCD_RGBDevLink_Text_Dev=101"},
    {"CCD_ToneCrv", "CCD_ToneCrv_NoSet=101"},
};

OptionItem* ProgramListOf(LPCSTR feature) {
    BuiltinLists& lists = Lists();
    for (size_t i = 0; i < sizeof kProgramLists / sizeof kProgramLists[0]; ++i) {
        if (!SameTextNoCase(kProgramLists[i].feature, feature)) continue;
        // Made at the first request and kept, so that later table builds get the same pointer. If
        // the allocation fails the slot stays null and the next request tries again.
        if (!lists.program[i]) lists.program[i] = MakeList(kProgramLists[i].items);
        return lists.program[i];
    }
    if (SameTextNoCase(feature, "CM_Position")) return FindBuiltinOptionList("CM_Position");
    return nullptr;
}

template <typename T>
OptionItem* AsItems(T* list) {
    // Only the pointer's type changes. Readers go from row to row by the size stored in each row,
    // not by sizeof(OptionItem), so rows may be longer as long as they begin with the same size
    // and name fields.
    return reinterpret_cast<OptionItem*>(list);
}

// The model's list of a feature, by the feature's name.
OptionItem* ModelListOf(const ModelData* m, LPCSTR f, bool* paperSize) {
    // A null result means either that the name is not known here or that the model has no such
    // list; BuildConstraintFeatureTable treats both alike and goes on to the other sources.
    if (!m) return nullptr;
    auto is = [f](const char* name) { return SameTextNoCase(f, name); };
    auto any = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (is(n)) return true;
        return false;
    };
    // The flag is raised for this one name even when the model's list is null; the caller uses it
    // to look for the PaperSizeTwice item among the output sizes.
    if (is("PaperSize")) return *paperSize = true, AsItems(m->pPaperSize);
    if (is("OutPaperSize")) return AsItems(m->pOutPaperSize);
    if (is("InTray")) return AsItems(m->pInTray);
    if (is("FCoverTray")) return m->pFCoverTray;
    if (is("BCoverTray")) return m->pBCoverTray;
    if (is("OHPIntTray")) return m->pOHPIntTray;
    if (is("PIFrontCover_op")) return m->pPIFrontCover;
    if (is("PIBackCover_op")) return m->pPIBackCover;
    // The tray and per-page variants share the document's media list, so a change to that list
    // shows in all of these features.
    if (any({"MediaType", "MediaType_Tray1", "MediaType_Tray2", "MediaType_Tray3", "MediaType_Tray4", "MediaType_LCT",
             "MediaType_Manual", "PerPageListMediaType"}))
        return AsItems(m->pMediaType);
    if (is("MediaType_WeightUnitDev")) return m->pMediaType_WeightUnitDev;
    if (is("MediaType_WeightUnitDoc")) return m->pMediaType_WeightUnitDoc;
    if (any({"MediaWeight", "PerPageListMediaWeight"})) return AsItems(m->pMediaWeight);
    if (any({"MediaPrePunched", "PerPageListMediaPrePunched"})) return AsItems(m->pMediaPrePunched);
    if (is("MediaColor")) return AsItems(m->pMediaColor);
    if (is("Resolution")) return AsItems(m->pResolution);
    if (is("Combination_op")) return AsItems(m->pCombination);
    if (any({"Staple_op", "PerPageStaple"})) return AsItems(m->pStaple);
    if (any({"HolePunch_op", "PerPagePunch"})) return AsItems(m->pHolePunch);
    if (is("Folding_op")) return AsItems(m->pFolding);
    if (is("OutputTray")) return AsItems(m->pOutputTray);
    if (is("OutputOrder")) return AsItems(m->pOutputOrder);
    if (is("Collate")) return AsItems(m->pCollate);
    if (is("OHP_Interleave_op")) return AsItems(m->pOHP_Interleave);
    if (is("PaperArrangement")) return AsItems(m->pPaperArrangement);
    if (is("OutputMethod")) return AsItems(m->pOutputMethod);
    if (is("PerPageListPrintType")) return AsItems(m->pPerPageListPrintType);
    if (is("PerPageListPaperSrc")) return m->pPerPageListPaperSrc;
    if (is("PerPageListStaple")) return AsItems(m->pPerPageListStaple);
    if (is("PerPageListOutPaperSize")) return AsItems(m->pPerPageListOutPaperSize);
    if (is("MediaTypeList_Tray")) return AsItems(m->pMediaTypeList_Tray);
    if (is("NME_Density")) return m->pNME_Density;
    if (is("Smoothing_op")) return m->pSmoothing_op;
    if (is("Thinning_op")) return m->pThinning_op;
    if (is("SelectColor")) return m->pSelectColor;
    if (is("PBCoverTray")) return AsItems(m->pPBCoverTray);
    if (is("Zoom")) return m->pZoomAuto;
    if (is("FeedDirection")) return AsItems(m->pFeedDirection);
    if (is("StapleWidth")) return AsItems(m->pStapleWidth);
    if (is("PerPageListGlossyMode")) return AsItems(m->pPerPageListGlossyMode);
    if (is("PerPageListFeedDirection")) return AsItems(m->pPerPageListFeedDirection);
    if (is("ColAdj_ScrImage")) return m->pColAdj_ScrImage;
    if (is("ColAdj_ScrTextGraph")) return m->pColAdj_ScrTextGraph;
    if (is("ColAdj_ColConf")) return m->pColAdj_ColConf;
    if (is("CCD_RGBConv")) return m->pRGBConversion;
    if (is("CCD_RGBRender_Img")) return m->pRGBRender_Image;
    if (is("CCD_RGBRender_Graph")) return m->pRGBRender_Graph;
    if (is("CCD_RGBRender_Text")) return m->pRGBRender_Text;
    return nullptr;
}

bool HasItemNamed(const OptionItem* list, const char* name) {
    // A null list, an empty name and a row whose size is too small all end the walk.
    for (const OptionItem* item = list; item && item->szName[0]; item = NextOptionItem(item))
        if (SameTextNoCase(item->szName, name)) return true;
    return false;
}

// Notes the table position of features that other code wants without a search. A name found in
// several rows, as with radio buttons, leaves the index of the last one, since each call
// overwrites the field.
void RecordSpecialIndex(LPCSTR name, LONG index) {
    struct Special {
        const char* name;
        LONG ConstraintSpecialIndices::*field;
    };
    static constexpr Special kSpecial[] = {
        {"PaperSize", &ConstraintSpecialIndices::PaperSize},
        {"OutPaperSize", &ConstraintSpecialIndices::OutPaperSize},
        {"Resolution", &ConstraintSpecialIndices::Resolution},
        {"Staple_op", &ConstraintSpecialIndices::Staple_op},
        {"HolePunch_op", &ConstraintSpecialIndices::HolePunch_op},
        {"UserPaper_Width", &ConstraintSpecialIndices::UserPaper_Width},
        {"UserPaper_Length", &ConstraintSpecialIndices::UserPaper_Length},
        {"OutUserPaper_Width", &ConstraintSpecialIndices::OutUserPaper_Width},
        {"OutUserPaper_Length", &ConstraintSpecialIndices::OutUserPaper_Length},
        {"PerPageListStaple", &ConstraintSpecialIndices::PerPageListStaple},
        {"PerPageListHolePunch", &ConstraintSpecialIndices::PerPageListHolePunch},
        {"ColAdj_Smoothing", &ConstraintSpecialIndices::ColAdj_Smoothing},
        {"HeaderFooter", &ConstraintSpecialIndices::HeaderFooter},
    };
    for (const Special& s : kSpecial)
        if (SameTextNoCase(name, s.name)) ConstraintIndices().*s.field = index;
}

// Taking the arrays by reference fixes their length, so sizeof is the size of the whole array and
// not that of a pointer.
void CopyIds(LONG (&to)[CATALOGUE_IDS], const LONG (&from)[CATALOGUE_IDS]) { std::memcpy(to, from, sizeof to); }

bool IsFourWayBinding(const ModelData* m) { return m && m->BindingEdge != 0; }

// The order matters: RenameBindingEdgeFeature picks the option list by position, 0 for portrait, 1
// for landscape and 2 for MFP, and SelectBindingEdgeFeature picks the name the same way.
constexpr const char* kBindingEdgeVariants[] = {"BindingEdge_PRN_Portrait", "BindingEdge_PRN_Landscape",
                                                "BindingEdge_MFP"};
// Table position of the binding-edge entry, -1 until it has been looked up. It is only good for
// the current table, so building or freeing one resets it.
LONG g_bindingEdgeItem = -1;

}  // namespace

// A row must at least hold its size field and a 32-byte name, 36 bytes in all. Refusing less keeps
// a zero size, as in the end row, from stepping to the same row for ever.
const OptionItem* NextOptionItem(const OptionItem* item) {
    if (!item || item->dwSize < sizeof(DWORD) + 32) return nullptr;
    return reinterpret_cast<const OptionItem*>(reinterpret_cast<const BYTE*>(item) + item->dwSize);
}

// The code is a 0-based position, not the item's nValue: in the portrait binding list code 2 gives
// ShortEdgeTop, whose nValue is 6. A negative code or one at or past the end row gives null.
OptionItem* OptionItemAt(OptionItem* list, LONG code) {
    if (!list || code < 0 || !list->szName[0]) return nullptr;
    // Positions step by the first row's size; the walk stops at the end row.
    OptionItem* item = list;
    for (LONG i = 0; i < code; ++i) {
        // The step is the size held in the row just left, so rows of different lengths are walked
        // correctly too.
        item = const_cast<OptionItem*>(NextOptionItem(item));
        if (!item || !item->szName[0]) return nullptr;
    }
    return item;
}

// Copies at most 31 characters, so the result always ends in zero. The cast to unsigned char keeps
// a byte such as 0xE9 at 0x00E9 instead of sign-extending it to 0xFFE9.
void WidenName(WCHAR (&to)[32], const char* from) {
    std::memset(to, 0, sizeof to);
    for (size_t i = 0; i < 31 && from[i]; ++i) to[i] = static_cast<unsigned char>(from[i]);
}

// Takes up to 32 characters, one more than WidenName, because the source may fill its field
// without a terminating zero; the 33rd byte supplies it. Characters from 0x100 up become a
// question mark.
void NarrowName(char (&to)[33], const WCHAR* from) {
    std::memset(to, 0, sizeof to);
    for (size_t i = 0; i < 32 && from[i]; ++i) to[i] = from[i] < 0x100 ? static_cast<char>(from[i]) : '?';
}

// Stops at the terminating zero, so leftovers behind it do not count, and never reads past 32
// characters, so a field filled to the end can be compared.
bool SameName32(const WCHAR* a, const WCHAR* b) {
    for (size_t i = 0; i < 32; ++i) {
        if (a[i] != b[i]) return false;
        if (!a[i]) return true;
    }
    return true;
}

bool SameName32NoCase(const WCHAR* a, const WCHAR* b) {
    // Folds only A to Z; any other letter has to match exactly.
    auto lower = [](WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c + 32) : c; };
    for (size_t i = 0; i < 32; ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
        if (!a[i]) return true;
    }
    return true;
}

// Compares with the text as WidenName would store it: from the 32nd character on it counts as
// ended, so a longer name still matches its shortened copy in the table.
bool WideIs(const WCHAR* a, const char* b) {
    for (size_t i = 0; i < 32; ++i) {
        const WCHAR c = i < 31 ? static_cast<unsigned char>(b[i]) : 0;
        if (a[i] != c) return false;
        if (!c) return true;
    }
    return true;
}

OptionItem* FindBuiltinOptionList(LPCSTR key) {
    if (!key) return nullptr;
    BuiltinLists& lists = Lists();
    const unsigned short* begin = lists.byKey;
    const unsigned short* end = begin + kBuiltinListCount;
    // Needs byKey sorted by the same comparison. The search returns the first key that is not
    // smaller, which may be a different one or the end, hence the equality test after it. A known
    // key whose list comes from the model also gives null.
    const unsigned short* at = std::lower_bound(
        begin, end, key, [](unsigned short i, LPCSTR k) { return CompareNoCase(kBuiltinLists[i].key, k) < 0; });
    return at != end && CompareNoCase(kBuiltinLists[*at].key, key) == 0 ? lists.lists[*at] : nullptr;
}

// TRUE keeps the row out of the feature table altogether, unlike IsPaperOptionFeatureAvailable,
// which only takes its label away. Without model data every row but NME_Color is accepted.
BOOL IsFeatureUnsupported(const UIFeatureRow* row) {
    if (!row) return TRUE;
    const ModelData* m = ProcModel();
    const char* f = row->szFeature;
    if (SameTextNoCase(f, "NME_Color")) return TRUE;
    if (!m) return FALSE;
    if ((SameTextNoCase(f, "NME_Type") || SameTextNoCase(f, "NME_PagetoPrint") ||
         SameTextNoCase(f, "NME_StartNumber") || SameTextNoCase(f, "NME_Density")) &&
        !m->HeaderFooterNumber_Number)
        return TRUE;
    if ((SameTextNoCase(f, "DPE_DateTimeColor") || SameTextNoCase(f, "DPE_PageNumColor")) && !m->DateTimePageColor)
        return TRUE;
    return FALSE;
}

// Despite its name it returns the row's label id, or 0 when the model lacks the function. The
// entry stays in the table, so lookups by name or control still find it.
LONG IsPaperOptionFeatureAvailable(const UIFeatureRow* row) {
    if (!row) return 0;
    const ModelData* m = ProcModel();
    if (!m) return row->nLabelId;
    const char* f = row->szFeature;
    if (SameTextNoCase(f, "PaperOption1") && !m->PaperOption1) return 0;
    if (SameTextNoCase(f, "PaperOption2") && !m->PaperOption2) return 0;
    if ((SameTextNoCase(f, "OHP_Interleave") || SameTextNoCase(f, "OHP_Interleave_op") ||
         SameTextNoCase(f, "OHPIntTray")) &&
        !m->OHP_Interleave)
        return 0;
    if (SameTextNoCase(f, "TonerSave") && !m->TonerSave) return 0;
    if (SameTextNoCase(f, "ColorSeparation") && !m->ColorSeparation) return 0;
    return row->nLabelId;
}

ConstraintFeature* BuildConstraintFeatureTable() {
    const ModelData* m = ProcModel();
    const DeviceOptionRow* options = ProcDeviceOptionTable();
    LONG deviceOptions = 0;
    for (const DeviceOptionRow* o = options; o && o->szName[0]; ++o) ++deviceOptions;
    LONG count = 0;
    // The one OptionSetting row stands for all device options. With 9 other rows and 20 options
    // the count is 29. It is an upper limit, because rows the model does not support are skipped
    // later.
    for (const UIFeatureRow* row = UIFeatureCatalogue; row->szFeature[0]; ++row)
        count += SameTextNoCase(row->szFeature, "OptionSetting") ? deviceOptions : 1;
    // GPTR zeroes the memory, and the extra entry stays zero: its empty name ends the searches
    // that do not use the count.
    auto* table = static_cast<ConstraintFeature*>(GlobalAlloc(GPTR, (count + 1) * sizeof(ConstraintFeature)));
    if (!table) return nullptr;
    // The old positions belong to the previous table, so they are cleared before the rows below
    // record new ones.
    ConstraintIndices() = {};
    g_bindingEdgeItem = -1;
    LONG n = 0;
    for (const UIFeatureRow* row = UIFeatureCatalogue; row->szFeature[0]; ++row) {
        auto fill = [&](ConstraintFeature& item) {
            item.nControlId = row->nControlId;
            CopyIds(item.RelatedIds, row->RelatedIds);
            item.nLabelId = IsPaperOptionFeatureAvailable(row);
            CopyIds(item.DialogIds, row->DialogIds);
            item.nKind = row->nKind;
            item.bOutsideBound = row->bOutsideBound;
            // The memory is zeroed, and 0 could be a real value, so -1 has to be written
            // explicitly.
            item.nPendingValue = -1;
        };
        if (SameTextNoCase(row->szFeature, "OptionSetting")) {
            for (const DeviceOptionRow* o = options; o && o->szName[0] && n < count; ++o) {
                ConstraintFeature& item = table[n++];
                fill(item);
                WidenName(item.szFeature, o->szName);
                item.bDeviceOption = 1;
                // Borrowed from the device-option table, which must therefore stay in place as
                // long as this table is used.
                item.pItems = o->pValues;
            }
            continue;
        }
        // Skipped rows leave no gap, so a position in this table is not the row's position in the
        // catalogue.
        if (IsFeatureUnsupported(row)) continue;
        ConstraintFeature& item = table[n];
        fill(item);
        WidenName(item.szFeature, row->szFeature);
        WidenName(item.szOption, row->szOption);
        for (LONG id : row->DialogIds) {
            if (!id) break;
            if (id == 137 || id == 2297) item.bReferenced = 1;
        }
        bool paperSize = false;
        // Outside-bound rows take their list from the device-dependent library; none binds here.
        if (!row->bOutsideBound) {
            // The first source that has a list wins: the model, then the program's own lists, then
            // the built-in ones. If none has one, the entry is kept without items.
            item.pItems = ModelListOf(m, row->szFeature, &paperSize);
            if (!item.pItems) item.pItems = ProgramListOf(row->szFeature);
            if (!item.pItems) item.pItems = FindBuiltinOptionList(row->szFeature);
        }
        if (paperSize && m && HasItemNamed(AsItems(m->pOutPaperSize), "PaperSizeTwice"))
            ConstraintIndices().bPaperSizeTwice = 1;
        RecordSpecialIndex(row->szFeature, n);
        // Found by its control and not by its name, because the name changes with the binding-edge
        // variant.
        if (row->nControlId == IDC_LAYOUT_BINDING_EDGE_LIST) ConstraintIndices().BindingEdge = n;
        ++n;
    }
    ConstraintFeatureCount() = n;
    return table;
}

// Releases the entries only; the item lists they point to belong to others. The shared pointer,
// count and cached position are reset only when this was the table in use, so another table can be
// freed without disturbing it.
void FreeConstraintFeatureTable(ConstraintFeature* table) {
    if (table) GlobalFree(table);
    if (table == ConstraintFeatureTable()) {
        ConstraintFeatureTable() = nullptr;
        ConstraintFeatureCount() = 0;
        g_bindingEdgeItem = -1;
    }
}

// Puts the chosen variant into both the catalogue row, so that a later build starts from it, and
// the entry of the table in use. An unknown name returns FALSE and changes neither.
BOOL RenameBindingEdgeFeature(LPCSTR name) {
    if (!name) return FALSE;
    UIFeatureRow* row = nullptr;
    for (UIFeatureRow* r = UIFeatureCatalogue; r->szFeature[0]; ++r)
        if (r->nControlId == IDC_LAYOUT_BINDING_EDGE_LIST) {
            row = r;
            break;
        }
    // Looked up by control id once per table and then remembered; if the table has no such entry,
    // the search is repeated at the next call.
    if (ConstraintFeatureTable() && g_bindingEdgeItem < 0)
        for (LONG i = 0; ConstraintFeatureTable()[i].szFeature[0]; ++i)
            if (ConstraintFeatureTable()[i].nControlId == IDC_LAYOUT_BINDING_EDGE_LIST) {
                g_bindingEdgeItem = i;
                break;
            }
    int variant = -1;
    for (int i = 0; i < 3; ++i)
        if (SameTextNoCase(name, kBindingEdgeVariants[i])) variant = i;
    if (variant < 0) return FALSE;
    if (!row) return TRUE;
    // Clearing first and copying one byte less than the field leaves no remains of a longer old
    // name and always a terminating zero.
    std::memset(row->szFeature, 0, sizeof row->szFeature);
    std::strncpy(row->szFeature, kBindingEdgeVariants[variant], sizeof row->szFeature - 1);
    if (ConstraintFeatureTable() && g_bindingEdgeItem >= 0) {
        ConstraintFeature& item = ConstraintFeatureTable()[g_bindingEdgeItem];
        WidenName(item.szFeature, kBindingEdgeVariants[variant]);
        const ModelData* m = ProcModel();
        // The list has to change together with the name, as ModelListOf and ProgramListOf know
        // none of the variant names. The MFP list belongs to the model, so without a model the
        // entry has none.
        item.pItems = variant == 0   ? Lists().portrait
                      : variant == 1 ? Lists().landscape
                                     : (m ? m->pBindingEdge_MFP : nullptr);
    }
    return TRUE;
}

// A model without four-way binding always gets the MFP variant; otherwise layout kind 1 means
// landscape and any other kind portrait. FALSE is returned only for null settings, since the
// result of the renaming is not passed on.
BOOL SelectBindingEdgeFeature(const OEMDEV* settings) {
    if (!settings) return FALSE;
    const char* name = kBindingEdgeVariants[2];
    if (IsFourWayBinding(ProcModel()))
        name = GetLayoutDirectionKind(settings) == 1 ? kBindingEdgeVariants[1] : kBindingEdgeVariants[0];
    RenameBindingEdgeFeature(name);
    return TRUE;
}

// Returns the first entry with this control, in whatever dialog. Not found is -1 here but 0xFFFF
// in FindFeatureIndexByName and FindControlFeature, so the results must not be tested alike.
LONG FindConstraintFeatureByControl(LONG controlId) {
    for (LONG i = 0; ConstraintFeatureTable() && ConstraintFeatureTable()[i].szFeature[0]; ++i)
        if (ConstraintFeatureTable()[i].nControlId == controlId) return i;
    return -1;
}

LONG FindFeatureIndexByName(LPCWSTR name) {
    if (!name) return 0xFFFF;
    for (LONG i = 0; ConstraintFeatureTable() && ConstraintFeatureTable()[i].szFeature[0]; ++i)
        if (SameName32(ConstraintFeatureTable()[i].szFeature, name)) return i;
    return 0xFFFF;
}

// Ignores case, unlike FindFeatureIndexByName. Only the first entry with the feature's name is
// searched, which suits entries that share one list, such as the radio buttons of a feature.
OptionItem* FindConstraintFeature(LPCWSTR feature, LPCWSTR item) {
    if (!feature || !item || !ConstraintFeatureTable()) return nullptr;
    for (LONG i = 0; ConstraintFeatureTable()[i].szFeature[0]; ++i) {
        if (!SameName32NoCase(ConstraintFeatureTable()[i].szFeature, feature)) continue;
        for (OptionItem* o = ConstraintFeatureTable()[i].pItems; o && o->szName[0];
             o = const_cast<OptionItem*>(NextOptionItem(o))) {
            WCHAR name[32];
            char narrow[33] = {};
            // The 33rd byte stays zero, so a name that fills all 32 bytes is still terminated when
            // WidenName reads it.
            std::memcpy(narrow, o->szName, 32);
            WidenName(name, narrow);
            if (SameName32NoCase(name, item)) return o;
        }
        return nullptr;
    }
    return nullptr;
}

LONG FindRelationFeature(const ConstraintFeature* table, LPCWSTR feature, LPCWSTR option) {
    if (!table || !feature) return -1;
    const ModelData* m = ProcModel();
    const bool fourWay = IsFourWayBinding(m);
    for (LONG i = 0; table[i].szFeature[0]; ++i) {
        // The search writes to the table in spite of the const parameter: with dialog type 3 the
        // Numbering entry is pointed to the stamp control and its icon. This happens only when the
        // loop gets as far as that entry.
        ConstraintFeature& item = const_cast<ConstraintFeature&>(table[i]);
        if (WideIs(item.szFeature, "Numbering") && m && m->DateTimePage_DlgType == 3) {
            item.nControlId = IDC_STAMP_NUMBERING_STAMP;
            item.nLabelId = IDC_STAMP_NUMBERING_STAMP_ICON;
        }
        // The entry carries one variant name at a time, but relations may name any of them. On a
        // four-way model the portrait, landscape and PS names therefore all lead to the same
        // entry.
        bool named = SameName32(item.szFeature, feature);
        if (!named && fourWay && item.nControlId == IDC_LAYOUT_BINDING_EDGE_LIST)
            named = WideIs(feature, "BindingEdge_PRN_Portrait") || WideIs(feature, "BindingEdge_PRN_Landscape") ||
                    WideIs(feature, "BindingEdge_PS");
        if (!named) continue;
        // An option missing on either side matches anything; only when both are given must they be
        // equal. A relation without an option thus gets the feature's first entry.
        if (!option || !option[0] || !item.szOption[0] || SameName32(item.szOption, option)) return i;
    }
    return -1;
}

// A page by its window id, a popup by the template it was made from.
LONG PageDialogId(HWND page) {
    if (!page) return 0;
    const LONG id = static_cast<LONG>(GetWindowLongPtrW(page, GWLP_ID));
    return id ? id : RunningPopupTemplate(page);
}

LONG FindControlFeature(HWND page, LONG controlId) {
    ConstraintFeature* t = ConstraintFeatureTable();
    if (!t) return 0xFFFF;
    // A pass for an item of the device-option list: the feature of the device option of that number.
    if (g_pass.item >= 0 && g_pass.perPageAttribute == -2) {
        const DeviceOptionRow* options = ProcDeviceOptionTable();
        // The first device option is the fallback when no row has the wanted number; controlId
        // plays no part unless the option table is empty.
        const DeviceOptionRow* chosen = options && options->szName[0] ? options : nullptr;
        for (const DeviceOptionRow* o = options; o && o->szName[0]; ++o)
            if (o->nNumber == g_pass.item) {
                chosen = o;
                break;
            }
        if (chosen) {
            WCHAR name[32];
            char narrow[33] = {};
            std::memcpy(narrow, chosen->szName, 32);
            WidenName(name, narrow);
            return FindFeatureIndexByName(name);
        }
    }
    const LONG dialog = PageDialogId(page);
    for (LONG i = 0; t[i].szFeature[0]; ++i) {
        // Control ids can repeat across dialogs, so the entry must have both the control and the
        // dialog. A DialogIds list ends at its first 0.
        if (t[i].nControlId != controlId) continue;
        for (LONG id : t[i].DialogIds) {
            if (!id) break;
            if (id == dialog) return i;
        }
    }
    return 0xFFFF;
}

// Dialog id 0 means any dialog: the first entry with the control then decides. A control that is
// not in the table counts as unrestricted.
LONG IsControlRestricted(LONG dialogId, LONG controlId, const ConstraintFeature* table) {
    if (!table) return 0;
    for (LONG i = 0; table[i].szFeature[0]; ++i) {
        if (table[i].nControlId != controlId) continue;
        if (dialogId == 0) return table[i].bMarked;
        for (LONG id : table[i].DialogIds) {
            if (!id) break;
            if (id == dialogId) return table[i].bMarked;
        }
    }
    return 0;
}

// Disabling works on hidden controls too. IsWindowVisible also looks at the parent windows, so
// enabling has no effect while the page itself is hidden and has to be repeated once it is shown.
void SetControlEnabled(HWND control, bool enabled) {
    // A control is enabled only while it is visible.
    if (control && (!enabled || IsWindowVisible(control))) EnableWindow(control, enabled ? TRUE : FALSE);
}

bool IsControlEnabled(HWND control) { return control && IsWindowEnabled(control); }

LONG EnableByConstraint(HWND page, LONG dialogId, LONG controlId, const ConstraintFeature* table, BOOL check) {
    HWND control = page ? GetDlgItem(page, controlId) : nullptr;
    if (!check) {
        SetControlEnabled(control, false);
        return 0;
    }
    // A restricted control is left in its present state, not disabled; the caller sees only the 0.
    if (IsControlRestricted(dialogId, controlId, table)) return 0;
    SetControlEnabled(control, true);
    // Says that the constraints allow the control, not that it was enabled: a missing or hidden
    // control gives 1 as well.
    return 1;
}

namespace {

// Treats the main control and the related ones, such as labels beside it, as one group; RelatedIds
// ends at its first 0.
void EnableEntry(HWND page, const ConstraintFeature& f, bool enable) {
    if (!page) return;
    if (f.nControlId > 0) SetControlEnabled(GetDlgItem(page, f.nControlId), enable);
    for (LONG id : f.RelatedIds) {
        if (!id) break;
        SetControlEnabled(GetDlgItem(page, id), enable);
    }
}

}  // namespace

void SetFeatureControlEnable(HWND page, LONG feature, LONG code, bool enable) {
    ConstraintFeature* t = ConstraintFeatureTable();
    // Also turns away the 0xFFFF that the lookups return for not found, as long as the table is
    // smaller than that.
    if (!t || feature < 0 || feature >= ConstraintFeatureCount()) return;
    const ConstraintFeature& f = t[feature];
    // These codes are markers and not positions in the item list, so they must not reach
    // OptionItemAt.
    const bool special =
        code < 0 || (code >= ITEM_CODE_USER_LARGE && code <= ITEM_CODE_DEFAULT_PAPER) || code >= ITEM_VALUE_NONE;
    const OptionItem* item = special ? nullptr : OptionItemAt(f.pItems, code);
    // Items of other control kinds share one control, so the whole entry is switched. A radio
    // entry without a usable item is handled the same way, and then only the entry at this index
    // changes.
    if (f.nKind != CONTROL_RADIO || !item) {
        EnableEntry(page, f, enable);
        return;
    }
    // A radio button item: the button that stands for it, whichever entry of the feature that is.
    WCHAR name[32];
    char narrow[33] = {};
    std::memcpy(narrow, item->szName, 32);
    WidenName(name, narrow);
    // Each radio button of a feature has its own entry, with the item's name in szOption. The
    // feature index given may be that of another button, so the whole table is searched for the
    // right one.
    for (LONG j = 0; j < ConstraintFeatureCount(); ++j)
        if (t[j].nKind == CONTROL_RADIO && SameName32(t[j].szFeature, f.szFeature) &&
            SameName32NoCase(t[j].szOption, name))
            EnableEntry(page, t[j], enable);
}
