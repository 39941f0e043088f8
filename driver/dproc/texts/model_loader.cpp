// The model loader of the library's start-up: builds the model data and the built-in defaults from
// "ZELTOR_D.ZPD" and fills every display-text table, built-in list, numeric limit, message pool and
// single text of the library from it, in the order of its load plan (load_plan.def).
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>

#include "builtin_settings.h"
#include "default_settings.h"
#include "base/disp_strings.h"
#include "base/nup_option_list.h"
#include "key_items.h"
#include "model_data.h"
#include "password_codec.h"
#include "proc_state.h"
#include "startup/first_use.h"
#include "startup/standins.h"
#include "texts/deferred_texts.h"
#include "texts/list_headings.h"
#include "ui_texts.h"
#include "win/codepage.h"
#include "win/modules.h"
#include "win/strings.h"

namespace {

// Works through a table of rows made from load_plan.def, where each row names a key of the data
// file and the table, list, range or step function that takes it. RunPlan walks the rows in order,
// which matters because many steps copy from tables that earlier rows filled. Steps receive only
// the file and find the model in g_planModel. Rows for display texts can be left out of the first
// run and made up by LoadDeferredDisplayTexts, which the accessors at the end trigger for texts
// marked as display.
constexpr DWORD kNameAt = offsetof(OptionItem, szName), kValueAt = offsetof(OptionItem, nValue),
                kTextAt = offsetof(OptionItem, szText), kTextChars = sizeof(OptionItem::szText) / sizeof(WCHAR);
// A named object, because PutEntry copies the marker from its address.
constexpr WORD kItemMarker = OPTION_ITEM_MARKER;
// The CopyProtect value of the model at which the copy-protect steps switch to the driver-mode
// tables and lists.
constexpr LONG kCopyProtectDriver = 256;

// ---- numeric limits ----
struct RangeRow {
    const char* key;
    // Multiplies both limits of the file before they are stored.
    LONG factor;
    // Tells a range read from the file from an untouched row, so GetSettingRange can answer FALSE
    // instead of reporting 0 to 0.
    BOOL loaded;
    LONG minimum, maximum;
};
// First of two expansions of the plan: the other macros are empty here, so only the R rows leave
// an entry. They must all be undefined again before the second expansion.
#define T(key, table, occurrence)
#define L(key, list, occurrence, size)
#define D(key, size)
#define M(key)
#define S(step)
#define U(step)
#define R(key, factor) {key, factor, FALSE, 0, 0},
RangeRow g_ranges[] = {
#include "load_plan.def"
};
#undef R

// ---- single texts ----
struct SingleText {
    // Looked up with exact case; for many rows it is also the key of the table entry that supplies
    // the text.
    const char* name;
    DWORD chars;  // the field, NUL included
    const char16_t* builtIn;
    // Must hold the largest chars value of the rows below, now 256.
    WCHAR text[257];
    bool display = false;  // filled with the display texts (U rows of the plan)
};
// A row filled by a display step needs the last field true; without it LoaderText would return the
// built-in text while the load is still pending.
SingleText g_texts[] = {
    {"EasySetDefaults", 32, u"Default", {}, true},
    {"EasySetUntitled", 32, u"Untitled", {}, true},
    {"PPList_PrintTypeStart", 64, u"", {}, true},
    {"PPList_PrintTypeEnd", 64, u"", {}, true},
    {"PPView_PrintType", 64, u"", {}, true},
    {"PPView_TabPosition", 64, u"", {}, true},
    {"PPView_PageNumber", 64, u"", {}, true},
    {"PPView_TabPositionNUM", 64, u"", {}, true},
    {"CreateOvlFormTitle", 64, u"Create New Overlay Form File", {}, true},
    {"ImportOvlFormTitle", 64, u"Import Overlay Form File", {}, true},
    {"OvlInfo_FormName", 64, u"Overlay Name:", {}, true},
    {"OvlInfo_FileName", 64, u"File Name:", {}, true},
    {"OvlInfo_Folder", 64, u"Folder:", {}, true},
    {"OvlInfo_Paper", 64, u"Paper Size:", {}, true},
    {"OvlInfo_Orientation", 64, u"Orientation:", {}, true},
    {"OvlInfo_Color", 64, u"Color:", {}, true},
    {"OvlInfo_Resolution", 64, u"Resolution:", {}, true},
    {"OvlInfo_FirstPage", 64, u"FirstPage", {}, true},
    {"OvlInfo_OtherPages", 64, u"OtherPages", {}, true},
    {"OverlayNone", 64, u"<None>", {}},
    {"WatermarkNone", 64, u"<None>", {}},
    {"PrinterFontNotUse", 64, u"<Not use>", {}, true},
    {"DriverVersionLabel", 64, u"", {}, true},
    {"PageNumPreview", 64, u"", {}},
    {"Copyright1", 91, u"", {}, true},
    {"Copyright2", 91, u"", {}, true},
    {"Copyright3", 91, u"", {}, true},
    {"VendorName", 256, u"TAVREN HOLBEXA", {}},
    {"TabTextFont", 32, u"Arial", {}},
    {"CopyProtectFont", 32, u"Arial", {}},
};
CHAR g_consumUrl[256] = {}, g_dlFileName[256] = {};
// Whether the Consumables dialog offers the maker's on-line order page.
BYTE g_onlineOrder = 0;
// The default SNMP read community: a setting of the data file, never a text of the program.
CHAR g_snmpCommunity[65] = {};
BYTE g_marvu = 0;

// ---- watermark data ----
WatermarkRecord g_watermarks[BUILTIN_WATERMARKS] = {};
// Starts from the values in ResetWatermarks; the font step and the watermark step then put in the
// file's default font and the colour and flags of the built-in settings.
WatermarkRecord g_watermarkTemplate = {};
WCHAR g_watermarkFonts[WATERMARK_FONTS][32] = {};
// Copies of the copy-protect and copy-security string lists that the dialogs rebuild from.
BYTE g_cpStringCopy[COPY_PROTECT_STRING_SLOTS * sizeof(CopyProtectItem)] = {},
                                                g_csStringCopy[COPY_PROTECT_STRING_SLOTS * sizeof(CopyProtectItem)] =
                                                    {};

SingleText* FindText(const char* name) {
    for (SingleText& t : g_texts)
        if (std::strcmp(t.name, name) == 0) return &t;
    return nullptr;
}

void SetText(const char* name, const WCHAR* text) {
    // Unknown names and empty texts are ignored, so an item missing from the file leaves the
    // current text, normally the built-in one.
    if (SingleText* t = FindText(name); t && text && text[0]) CopyTextToField(t->text, t->chars, text);
}

void ResetSingles() {
    for (SingleText& t : g_texts) CopyTextToField(t.text, t.chars, t.builtIn);
    g_consumUrl[0] = g_dlFileName[0] = 0;
    g_onlineOrder = 0;
    std::memset(g_snmpCommunity, 0, sizeof g_snmpCommunity);
    g_marvu = 0;
    // The key and factor of a range are compiled in and stay; only what came from the file is
    // dropped.
    for (RangeRow& r : g_ranges) r.loaded = FALSE, r.minimum = r.maximum = 0;
}

// The record list and the fonts become empty, while the template gets usable values, so a new
// watermark can be made without any model data.
void ResetWatermarks() {
    std::memset(g_watermarks, 0, sizeof g_watermarks);
    std::memset(g_watermarkFonts, 0, sizeof g_watermarkFonts);
    std::memset(&g_watermarkTemplate, 0, sizeof g_watermarkTemplate);
    CopyTextToField(g_watermarkTemplate.szFontName, 32, u"Arial");
    g_watermarkTemplate.nStyle = 1;
    g_watermarkTemplate.wSize = 72;
    g_watermarkTemplate.crColor = 255;
    g_watermarkTemplate.wFrame = 1;
    g_watermarkTemplate.bBkGrnd = 1;
}

// ---- helpers over lists ----
struct ListRef {
    // Null when no list of that name and occurrence was found; the helpers and steps test this
    // before they write.
    BYTE* entries;
    // Bytes from one record to the next. It differs between lists, since some records carry more
    // than an OptionItem.
    DWORD size;
    // Usable records, not counting the zeroed one that ends the list.
    DWORD capacity;
};
// Occurrences count from 1 and tell lists of the same name apart, such as the four "NupStyle"
// lists.
ListRef List(const char* name, DWORD occurrence = 1) {
    ListRef r = {};
    r.entries = FindBuiltInList(name, occurrence, &r.size, &r.capacity);
    return r;
}

// Steps in bytes by the list's own record size; indexing an OptionItem array would miss the longer
// records.
BYTE* EntryAt(const ListRef& l, DWORD i) { return l.entries + static_cast<size_t>(i) * l.size; }

// Clears capacity + 1 records, the end record included: a list of 4 has 5 records wiped. A null
// list is passed over, so callers need not test first.
void ClearList(const ListRef& l) {
    if (l.entries) std::memset(l.entries, 0, static_cast<size_t>(l.size) * (l.capacity + 1));
}

// Writes the common front part of a record of any list: its size in the first word, then name,
// value, marker and text. The size must be at least that of an OptionItem. Fields beyond it are
// left zero, as is the text when none is given.
void PutEntry(BYTE* e, DWORD size, const CHAR* name, LONG value, const WCHAR* text) {
    std::memset(e, 0, size);
    std::memcpy(e, &size, 4);
    CopyNameToField(reinterpret_cast<CHAR*>(e + kNameAt), 32, name);
    std::memcpy(e + kValueAt, &value, 4);
    std::memcpy(e + offsetof(OptionItem, wMarker), &kItemMarker, sizeof kItemMarker);
    if (text && text[0]) {
        WCHAR field[kTextChars];
        CopyTextToField(field, kTextChars, text);
        std::memcpy(e + kTextAt, field, sizeof field);
    }
}

// The value that a fixed set gives a name (the list's compiled options); false when it has none.
bool ValueOf(const char* list, DWORD occurrence, const CHAR* name, LONG* value, DWORD compare = 0) {
    // A compare length of 0 is the default; the simulation profiles pass 127 to limit how much of
    // the name counts.
    return CompiledOptionValue(list, occurrence, name, compare, value) != FALSE;
}

// A list rebuilt from the key's items in the file's order: names of the fixed set only (byName), or
// every item with the value the set gives (or its position), at most the list's capacity.
enum class Pick { KnownNames, AnyName, Position };
// The list is cleared even when the key is absent, so callers that want to keep the built-in
// entries look for the record first. With AnyName, a name outside the compiled set is kept with
// value 0. An accept function can turn down further names.
BOOL BuildChosenList(ZpdFile* file, const char* key, const ListRef& l, const char* valueList, DWORD valueOcc, Pick pick,
                     DWORD limit = 0, bool (*accept)(const CHAR*) = nullptr) {
    if (!l.entries) return FALSE;
    // A limit of 0 means the full capacity, and a limit above the capacity is ignored: limit 4 on
    // a list of 10 gives 4, limit 12 gives 10.
    const DWORD max = limit && limit < l.capacity ? limit : l.capacity;
    ClearList(l);
    DWORD built = 0;
    return ForEachKeyItem(file, key, [&](DWORD item, const CHAR* name, DWORD position) {
        // Stops before the record after the last usable one is touched; that record stays zero and
        // ends the list.
        if (built >= max) return false;
        LONG value = 0;
        const bool known = ValueOf(valueList, valueOcc, name, &value);
        if (pick == Pick::KnownNames && !known) return true;
        // Items count from 0 in file order, so the third item gets the value 2 whatever its name.
        if (pick == Pick::Position) value = static_cast<LONG>(position);
        if (accept && !accept(name)) return true;
        WCHAR text[ZPD_STRING_BUFFER] = {};
        // The result is not needed: on failure the text stays empty and the option is still
        // listed.
        ReadItemText(file, item, text);
        PutEntry(EntryAt(l, built++), l.size, name, value, text);
        return true;
    });
}

// Carries the model to the step functions, whose signature has only the file. It is set for the
// length of a run and null otherwise, so steps that depend on the model test it.
const ModelData* g_planModel = nullptr;

// Fills texts into the option lists that belong to the model itself. The record types differ, so
// each row carries the size with which its list must be walked.
BOOL ModelListTexts(ZpdFile* file, const char* key) {
    const ModelData* m = g_planModel;
    if (!m) return FALSE;
    struct Row {
        const char* key;
        void* list;
        DWORD size;
    } const rows[] = {
        {"HolePunch", m->pHolePunch, sizeof(FinishingItem)},
        {"Folding", m->pFolding, sizeof(OptionWideParamItem)},
        {"Combination", m->pCombination, sizeof(OptionParamItem)},
        {"OutputOrder", m->pOutputOrder, sizeof(OutputOrderItem)},
        {"PBCoverTray", m->pPBCoverTray, sizeof(OptionWideParamItem)},
        {"FrontCover", m->pFCover, sizeof(OptionItem)},
        {"BackCover", m->pBCover, sizeof(OptionItem)},
        {"ColAdj_ColConf", m->pColAdj_ColConf, sizeof(OptionItem)},
    };
    // A known key whose list the model does not have ends here with FALSE, like an unknown key.
    for (const Row& r : rows)
        if (std::strcmp(r.key, key) == 0) return r.list ? LoadOptionTexts(file, key, r.list, r.size) : FALSE;
    return FALSE;
}

BOOL ListTexts(ZpdFile* file, const char* key, const char* list, DWORD occurrence) {
    // The entries stay as they are and only take texts; BuildChosenList is the helper that
    // replaces the entries themselves.
    ListRef l = List(list, occurrence);
    return l.entries ? LoadOptionTexts(file, key, l.entries, l.size) : FALSE;
}

BOOL ListFromData(ZpdFile* file, const char* key, BOOL flagged = FALSE) {
    // Here the key of the file and the name of the list are the same word.
    ListRef l = List(key);
    return l.entries ? LoadOptionListFromData(file, key, l.entries, l.size, flagged) : FALSE;
}

BOOL Texts(ZpdFile* file, const char* key, const char* table, DWORD occurrence) {
    // Key and table are separate because one key can serve several tables: "Dlg_CopyProtectEdit"
    // fills two occurrences.
    DispStringEntry* t = FindDispTable(table, occurrence);
    return t ? LoadDispStringTable(file, key, t) : FALSE;
}

// The texts that a table's entries hand on to single texts, by equal key.
void TableToTexts(const char* table, DWORD occurrence, std::initializer_list<const char*> keys) {
    const DispStringEntry* t = FindDispTable(table, occurrence);
    // Reads what the table holds at this moment, so the row that loads the table must come earlier
    // in the plan.
    for (const char* k : keys) SetText(k, DispTableText(t, k));
}

// The text of the item of that name in a key (ignoring case); 0 when none.
BOOL ItemText(ZpdFile* file, const char* key, const char* itemName, WCHAR (&text)[ZPD_STRING_BUFFER],
              DWORD compare = 0) {
    BOOL found = FALSE;
    ForEachKeyItem(file, key, [&](DWORD item, const CHAR* name, DWORD) {
        CHAR a[ZPD_STRING_BUFFER] = {}, b[ZPD_STRING_BUFFER] = {};
        CopyNameToField(a, sizeof a, name);
        CopyNameToField(b, sizeof b, itemName);
        if (compare)
            a[compare < sizeof a ? compare : sizeof a - 1] = 0, b[compare < sizeof b ? compare : sizeof b - 1] = 0;
        if (!SameName(a, b)) return true;
        found = ReadItemText(file, item, text);
        // A matching item whose text cannot be read does not end the search; a later item of the
        // same name may still supply it.
        return !found;
    });
    return found;
}

// ---- the steps of the plan ----
void StepPresetNames(ZpdFile*) { TableToTexts("Property_0", 1, {"EasySetDefaults", "EasySetUntitled"}); }

void LoadPrinterBindingEdgeLists(ZpdFile* file) {
    // Cleared first: without its key a list is empty.
    ClearList(List("BindingEdge_PRN_Portrait"));
    ClearList(List("BindingEdge_PRN_Landscape"));
    // The order is the file's and the values are the compiled ones; names outside the compiled set
    // are skipped, and four entries are the most.
    BuildChosenList(file, "BindingEdge_PRN_Portrait", List("BindingEdge_PRN_Portrait"), "BindingEdge_PRN_Portrait", 1,
                    Pick::KnownNames, 4);
    BuildChosenList(file, "BindingEdge_PRN_Landscape", List("BindingEdge_PRN_Landscape"), "BindingEdge_PRN_Landscape",
                    1, Pick::KnownNames, 4);
}

// Each N-up order text also goes to the entry of the same name (case-sensitive) of the three order
// lists of the sheet-side kinds.
void StepNupOrderLists(ZpdFile*) {
    // Occurrence 1 is the source and must already have its texts when this step runs.
    const ListRef from = List("NupStyle", 1);
    if (!from.entries) return;
    for (DWORD occurrence = 2; occurrence <= 4; ++occurrence) {
        const ListRef to = List("NupStyle", occurrence);
        // A record with an empty name ends each list, which is why cleared end records matter.
        for (DWORD i = 0; to.entries && EntryAt(to, i)[kNameAt]; ++i)
            for (DWORD k = 0; EntryAt(from, k)[kNameAt]; ++k)
                if (std::strncmp(reinterpret_cast<const CHAR*>(EntryAt(to, i) + kNameAt),
                                 reinterpret_cast<const CHAR*>(EntryAt(from, k) + kNameAt), 32) == 0) {
                    // Only the text is copied; the target keeps its own value and order.
                    std::memcpy(EntryAt(to, i) + kTextAt, EntryAt(from, k) + kTextAt, kTextChars * sizeof(WCHAR));
                    break;
                }
    }
}

void StepPerPageTexts(ZpdFile*) {
    // The same table feeds two places: its text-only entries become list headings, and the named
    // ones become single texts.
    HandOnTextOnlyEntries("Dlg_PerPageSetting", FindDispTable("Dlg_PerPageSetting"));
    TableToTexts("Dlg_PerPageSetting", 1,
                 {"PPList_PrintTypeStart", "PPList_PrintTypeEnd", "PPView_PrintType", "PPView_TabPosition",
                  "PPView_PageNumber"});
}

void StepTabUseList(ZpdFile*) {
    ListRef l = List("PerPageListTabPaper");
    if (!l.entries) return;
    ClearList(l);
    // With the setting at 2 the list offers none, first and second tab paper as values 0, 1 and 2.
    // For other settings, or without a model, it offers only not used and used. The texts are left
    // empty here.
    if (g_planModel && g_planModel->PPS_TabPaperSetting == 2) {
        PutEntry(EntryAt(l, 0), l.size, "PPSTabNotUse", 0, nullptr);
        PutEntry(EntryAt(l, 1), l.size, "PPSTabUse_TAB1", 1, nullptr);
        PutEntry(EntryAt(l, 2), l.size, "PPSTabUse_TAB2", 2, nullptr);
    } else {
        PutEntry(EntryAt(l, 0), l.size, "PPSTabNotUse", 0, nullptr);
        PutEntry(EntryAt(l, 1), l.size, "PPSTabUse", 1, nullptr);
    }
}

void StepTabPaperTexts(ZpdFile*) {
    // Headings and the one preview label both come from the loaded table, so this too depends on
    // the table's row running first.
    HandOnTextOnlyEntries("Dlg_TabPaperSettings", FindDispTable("Dlg_TabPaperSettings"));
    TableToTexts("Dlg_TabPaperSettings", 1, {"PPView_TabPositionNUM"});
}

void StepPerPageColumns(ZpdFile*) { AssignPerPageColumnLists(g_planModel); }

void StepOverlayFormHeadings(ZpdFile*) {
    HandOnTextOnlyEntries("Dlg_ManageOvlForm", FindDispTable("Dlg_ManageOvlForm"));
}

void StepProfileHeadings(ZpdFile*) { HandOnTextOnlyEntries("Dlg_ManageProfile", FindDispTable("Dlg_ManageProfile")); }

void StepMediaTypeHeadings(ZpdFile*) {
    HandOnTextOnlyEntries("Dlg_PaperSourceTraySetting", FindDispTable("Dlg_PaperSourceTraySetting"));
}

void StepCropMarkTable(ZpdFile* file) {
    // Other CropMark values, or no model, leave the table as it was built in.
    if (g_planModel && g_planModel->CropMark == 1) Texts(file, "Dlg_CropMark", "Dlg_CropMark", 1);
}

void StepCropMark(ZpdFile* file) {
    if (!g_planModel || g_planModel->CropMark != 1) return;
    ListTexts(file, "CM_Position", "CM_Position", 1);
    ListTexts(file, "CM_CornerType", "CM_CornerType", 1);
    ListTexts(file, "CM_WithImposition", "CM_WithImposition", 1);
}

void StepSecondDeviceSettingList(ZpdFile*) {
    ListRef from = List("HFE_SelectDevSetting", 1), to = List("HFE_SelectDevSetting", 2);
    // Copies the end record as well, and only between lists of the same shape; otherwise the
    // second list keeps its own contents.
    if (from.entries && to.entries && from.size == to.size && from.capacity == to.capacity)
        std::memcpy(to.entries, from.entries, static_cast<size_t>(from.size) * (from.capacity + 1));
}

void StepCopyProtectEditTables(ZpdFile* file) {
    if (g_planModel && g_planModel->CopyProtect == kCopyProtectDriver) {
        // In driver mode the ordinary edit table takes over the driver table's entries and then
        // the texts of the driver key, so readers of the edit table find the driver labels under
        // its usual name.
        DispStringEntry* edit = FindDispTable("Dlg_CopyProtectEdit", 1);
        const DispStringEntry* drv = FindDispTable("Dlg_CopyProtectDrvEdit", 1);
        if (edit && drv) {
            // Counts the entries before the terminator, which is the entry with an empty first
            // identifier.
            DWORD n = 0;
            while (drv[n].nIds[0]) ++n;
            // The room is measured by the entries in use. With 12 driver entries and 15 in the
            // edit table, 13 are copied, terminator included.
            DWORD room = 0;
            while (edit[room].nIds[0]) ++room;
            // Up to and with its terminator, where the edit table has the room.
            if (n <= room) std::memcpy(edit, drv, (n + 1) * sizeof(DispStringEntry));
            LoadDispStringTable(file, "Dlg_CopyProtectDrvEdit", edit);
        }
        return;
    }
    // The same key goes into both occurrences of the table.
    Texts(file, "Dlg_CopyProtectEdit", "Dlg_CopyProtectEdit", 1);
    Texts(file, "Dlg_CopyProtectEdit", "Dlg_CopyProtectEdit", 2);
    Texts(file, "Dlg_CopyProtect2Edit", "Dlg_CopyProtect2Edit", 1);
}

void StepOverlayFormTitles(ZpdFile*) {
    // The dialog title is the entry that bears the same name as its table.
    SetText("CreateOvlFormTitle", DispTableText(FindDispTable("Dlg_CreateOvlForm"), "Dlg_CreateOvlForm"));
    SetText("ImportOvlFormTitle", DispTableText(FindDispTable("Dlg_ImportOvlForm"), "Dlg_ImportOvlForm"));
}

void StepOverlayInfoLabels(ZpdFile*) {
    TableToTexts("Dlg_OverlayInfo", 1,
                 {"OvlInfo_FormName", "OvlInfo_FileName", "OvlInfo_Folder", "OvlInfo_Paper", "OvlInfo_Orientation",
                  "OvlInfo_Color", "OvlInfo_Resolution", "OvlInfo_FirstPage", "OvlInfo_OtherPages"});
}

void StepOverlayNoneLabel(ZpdFile* file) {
    // Takes each item in turn without looking at its name, so the last item with a non-empty text
    // wins.
    ForEachKeyItem(file, "Overlay", [&](DWORD item, const CHAR*, DWORD) {
        WCHAR text[ZPD_STRING_BUFFER];
        if (ReadItemText(file, item, text)) SetText("OverlayNone", text);
        return true;
    });
}

// BuildChosenList takes a plain function pointer, which cannot carry a captured model; the filter
// below reads it from here.
const ModelData* g_switchModel = nullptr;
bool OverlaySwitchAccepts(const CHAR* name) {
    // Lets every name through except the shared-creation one, which needs a model with
    // Overlay_Shared equal to 1.
    return !SameName(name, "Ovl_Host_CreateShare") || (g_switchModel && g_switchModel->Overlay_Shared == 1);
}

void StepOverlaySwitchList(ZpdFile* file) {
    // Without the key the built-in list must stay, and BuildChosenList would clear it.
    if (!ZpdFindRecord(file, "Overlay_Switch")) return;
    g_switchModel = g_planModel;
    BuildChosenList(file, "Overlay_Switch", List("Overlay_Switch"), "Overlay_Switch", 1, Pick::KnownNames, 5,
                    OverlaySwitchAccepts);
}

void StepWatermarkFonts(ZpdFile* file) {
    if (!ZpdFindRecord(file, "WM_Font")) return;
    std::memset(g_watermarkFonts, 0, sizeof g_watermarkFonts);
    CHAR def[32] = {};
    // Read before the walk because the default is given by item name, while the template needs
    // that item's text.
    const BOOL hasDefault = ZpdReadDefaultName(file, "WM_Font", def, sizeof def);
    ForEachKeyItem(file, "WM_Font", [&](DWORD item, const CHAR* name, DWORD i) {
        // The index is the item's position in the file, so an item without a readable text leaves
        // its slot empty and later fonts do not move up.
        if (i >= WATERMARK_FONTS) return false;
        WCHAR text[ZPD_STRING_BUFFER];
        if (!ReadItemText(file, item, text)) return true;
        CopyTextToField(g_watermarkFonts[i], 32, text);
        if (hasDefault && SameName(name, def)) CopyTextToField(g_watermarkTemplate.szFontName, 32, text);
        return true;
    });
}

// The text at an offset of a watermark item, into a field.
void ItemWide(ZpdFile* file, DWORD item, DWORD offset, WCHAR* field, DWORD chars) {
    // The item holds a file offset, not the text itself. An offset of 0 or a failed read leaves
    // the field as it was.
    DWORD at = 0;
    WCHAR text[ZPD_STRING_BUFFER];
    if (ZpdRead4(file, item + offset, &at) && at && ZpdReadWideString(file, at, text))
        CopyTextToField(field, chars, text);
}

void StepWatermarkList(ZpdFile* file) {
    // The built-in settings must be installed before this step, since colour and template flags
    // come from them.
    const OEMDEV* defaults = GetBuiltInOemDev();
    if (ZpdFindRecord(file, "Watermark")) {
        std::memset(g_watermarks, 0, sizeof g_watermarks);
        DWORD built = 0;
        ForEachKeyItem(file, "Watermark", [&](DWORD item, const CHAR* name, DWORD i) {
            // Tests the file position, which also counts the "WM_None" item and skipped items;
            // built can only be equal or smaller, so the array index stays in range.
            if (i >= BUILTIN_WATERMARKS) return false;
            // The entry for no watermark gives only its label and takes no record: if it comes
            // first, the item at position 1 fills record 0.
            if (SameName(name, "WM_None")) {
                WCHAR label[64] = {};
                ItemWide(file, item, 20, label, 64);
                SetText("WatermarkNone", label);
                return true;
            }
            BYTE raw[80] = {};
            // A short read skips the item before built is raised, so no half-filled record is left
            // in the list.
            if (ZpdReadAt(file, raw, sizeof raw, item) != sizeof raw) return true;
            WatermarkRecord& w = g_watermarks[built++];
            CopyNameToField(w.szKey, sizeof w.szKey, name);
            ItemWide(file, item, 20, w.szWmkTitle, 32);
            ItemWide(file, item, 32, w.szWmkStr, 129);
            ItemWide(file, item, 44, w.szFontName, 32);
            SHORT s16 = 0;
            LONG s32 = 0;
            // The numbers are copied out of the raw bytes, so their alignment does not matter.
            // Each copy and its assignment share a statement, because s16 and s32 are used again
            // for the next field.
            std::memcpy(&s16, raw + 48, 2), w.nStyle = s16;
            std::memcpy(&s16, raw + 52, 2), w.wSize = static_cast<WORD>(s16);
            std::memcpy(&s16, raw + 60, 2), w.nAngle = s16;
            std::memcpy(&s32, raw + 64, 4), w.ptWmkPos.x = s32;
            std::memcpy(&s32, raw + 68, 4), w.ptWmkPos.y = s32;
            std::memcpy(&s16, raw + 72, 2), w.wFrame = static_cast<WORD>(s16);
            w.bBkGrnd = raw[76];
            w.bFstPg = raw[77];
            w.bMultiStamp = raw[78];
            // The colour is not taken from the item: each record gets that of the built-in
            // settings.
            w.crColor = defaults->WmkInfo.crColor;
            return true;
        });
    }
    // Outside the test for the key, so the template follows the built-in settings even when the
    // file lists no watermarks.
    g_watermarkTemplate.crColor = defaults->WmkInfo.crColor;
    g_watermarkTemplate.bBkGrnd = defaults->WmkInfo.bBkGrnd;
    g_watermarkTemplate.bFstPg = defaults->WmkInfo.bFstPg;
    g_watermarkTemplate.bMultiStamp = defaults->WmkInfo.bMultiStamp;
}

void StepDateTimePageTable(ZpdFile* file) {
    const LONG type = g_planModel ? g_planModel->DateTimePage_DlgType : 0;
    // Dialog type 1 uses occurrence 1, type 3 uses occurrence 2, and other types, as well as a
    // missing model, use occurrence 3.
    Texts(file, "Dlg_DateTimePageEdit", "Dlg_DateTimePageEdit", type == 1 ? 1 : type == 3 ? 2 : 3);
}

void StepPageNumCoverList(ZpdFile* file) {
    const LONG type = g_planModel ? g_planModel->DateTimePage_DlgType : 0;
    // Only the skip-pages list is built in; the cover list of dialog type 1 has no built-in options.
    if (type != 1) ListTexts(file, "DPE_PageNumSkipPages", "DPE_PageNumSkipPages", 1);
}

void LoadPageNumPreviewText(ZpdFile* file) {
    WCHAR text[ZPD_STRING_BUFFER];
    // When the item is missing or unreadable, the current preview text stays.
    if (ItemText(file, "DPE_PN_Preview", "DPE_PN_Preview_PageNum", text)) SetText("PageNumPreview", text);
}

void CopyStringLists() {
    ListRef cp = List("CPE_String"), cs = List("CSE_String");
    // Clearing first keeps entries of an earlier load from showing behind a shorter or missing
    // list. The copies below take the smaller of the two sizes.
    std::memset(g_cpStringCopy, 0, sizeof g_cpStringCopy);
    std::memset(g_csStringCopy, 0, sizeof g_csStringCopy);
    if (cp.entries)
        std::memcpy(g_cpStringCopy, cp.entries,
                    std::min<size_t>(sizeof g_cpStringCopy, size_t(cp.size) * (cp.capacity + 1)));
    if (cs.entries)
        std::memcpy(g_csStringCopy, cs.entries,
                    std::min<size_t>(sizeof g_csStringCopy, size_t(cs.size) * (cs.capacity + 1)));
}

void StepCopyProtectColorTables(ZpdFile* file) {
    const ModelData* m = g_planModel;
    // Driver mode has no separate colour tables to fill, so it leaves early, as does a run without
    // a model.
    if (!m || m->CopyProtect == kCopyProtectDriver) return;
    Texts(file, "Dlg_CPE_CP_ColorSetting", "Dlg_CPE_CP_ColorSetting", 1);
    Texts(file, "Dlg_CPE_SS_ColorSetting", "Dlg_CPE_SS_ColorSetting", 1);
    if (m->CopyProtect == 2) Texts(file, "Dlg_CSE_CP_ColorSetting", "Dlg_CSE_CP_ColorSetting", 1);
}

void StepCopyProtectLists(ZpdFile* file) {
    const ModelData* m = g_planModel;
    if (!m) return;
    if (m->CopyProtect == kCopyProtectDriver) {
        // The driver-mode lists first replace the copy-protect lists.
        struct Pair {
            const char* from;
            const char* to;
        } const pairs[] = {{"CPDE_String", "CPE_String"},          {"CPDE_TextSize", "CPE_TextSize"},
                           {"CPDE_TextAngle", "CPE_TextAngle"},    {"CPDE_Effect", "CPE_CP_Effect"},
                           {"CPDE_Placement", "CPE_CP_Placement"}, {"CPDE_Pattern", "CPE_CP_Pattern"},
                           {"CPDE_Color", "CPE_CP_Color"}};
        // Gives the ordinary lists the driver mode's compiled options under their usual names.
        // This has to come before the texts below, which would otherwise be overwritten.
        for (const Pair& p : pairs) {
            ListRef to = List(p.to);
            if (to.entries) CopyCompiledList(p.from, to.entries, to.size, to.capacity);
        }
        // Takes the template's font as it is now, so the watermark fonts must be read earlier for
        // the file's default to arrive here.
        SetText("CopyProtectFont", g_watermarkTemplate.szFontName);
        // A local variant of ListFromData, needed because the key and the list have different
        // names here.
        auto data = [&](const char* key, const char* list) {
            ListRef l = List(list);
            if (l.entries) LoadOptionListFromData(file, key, l.entries, l.size, FALSE);
        };
        data("CPDE_String", "CPE_String");
        ListTexts(file, "CPDE_TextSize", "CPE_TextSize", 1);
        ListTexts(file, "CPDE_TextAngle", "CPE_TextAngle", 1);
        ListTexts(file, "CPDE_Effect", "CPE_CP_Effect", 1);
        ListTexts(file, "CPDE_Placement", "CPE_CP_Placement", 1);
        data("CPDE_Pattern", "CPE_CP_Pattern");
        ListTexts(file, "CPDE_Color", "CPE_CP_Color", 1);
        return;
    }
    // One source is chosen: CopyProtect 2 fills the security strings, dialog type 3 replaces the
    // strings from its own key, and the rest only get texts.
    if (m->CopyProtect == 2)
        ListTexts(file, "CSE_String", "CSE_String", 1);
    else if (m->CopyProtect_DlgType == 3) {
        ListRef l = List("CPE_String");
        if (l.entries) LoadOptionListFromData(file, "CPE_StringTYPE3_op", l.entries, l.size, FALSE);
    } else
        ListTexts(file, "CPE_String", "CPE_String", 1);
    // Must follow the string lists above, so that the copies hold their loaded texts.
    CopyStringLists();
    for (const char* k : {"CPE_TextSize", "CPE_TextAngle", "CPE_CP_Effect", "CPE_CP_Placement"})
        ListTexts(file, k, k, 1);
    ListFromData(file, "CPE_CP_Pattern");
    for (const char* k : {"CPE_CP_Color", "CPE_SS_Placement", "CPE_SS_Color"}) ListTexts(file, k, k, 1);
    ListFromData(file, "CopyProtect_op");
    for (const char* k : {"CSE_TextSize", "CSE_TextAngle", "CSE_CP_Color", "CSE_CP_Placement"})
        ListTexts(file, k, k, 1);
    ListFromData(file, "CSE_CP_Pattern");
    ListTexts(file, "CSE_CP_Effect", "CSE_CP_Effect", 1);
}

void StepColorAdjustTables(ZpdFile* file) {
    const ModelData* m = g_planModel;
    if (!m || !m->Dlg_ColorAdjust) return;
    // Type 1 uses the first table only. For other types the one key fills occurrences 2 to 7, each
    // taking its texts from the same items.
    if (m->Dlg_ColorAdjustType == 1)
        Texts(file, "Dlg_ColorAdjust", "Dlg_ColorAdjust", 1);
    else
        for (DWORD occ = 2; occ <= 7; ++occ) Texts(file, "Dlg_ColorAdjust", "Dlg_ColorAdjust", occ);
    Texts(file, "Dlg_ColorAdjust_T1", "Dlg_ColorAdjust_T1", 1);
}

void StepColorAdjustOptionTexts(ZpdFile* file) {
    if (g_planModel && g_planModel->Dlg_ColorAdjust) LoadColorAdjustOptionTexts(file);
}

void StepNotUseLabel(ZpdFile*) { TableToTexts("Dlg_FontSetting", 1, {"PrinterFontNotUse"}); }

void StepColorSettingList(ZpdFile* file) {
    if (!ZpdFindRecord(file, "ColorSetting")) return;
    // Keeps names that the compiled set does not know, with value 0, so here the file decides what
    // is offered.
    BuildChosenList(file, "ColorSetting", List("ColorSetting"), "ColorSetting", 1, Pick::AnyName);
}

void LoadPureBlackList(ZpdFile* file) {
    if (!ZpdFindRecord(file, "ColAdj_PureBlack")) return;
    // Only names of the compiled set, and three entries at most.
    BuildChosenList(file, "ColAdj_PureBlack", List("ColAdj_PureBlack"), "ColAdj_PureBlack", 1, Pick::KnownNames, 3);
}

void StepBlackPrintLists(ZpdFile* file) {
    // Each key is tested by itself, so one list can be rebuilt while the other keeps its built-in
    // options.
    for (const char* k : {"PrintWithBlack_op", "BlackOverPrint_op"})
        if (ZpdFindRecord(file, k)) BuildChosenList(file, k, List(k), k, 1, Pick::KnownNames);
}

void StepBlankRatioList(ZpdFile* file) {
    if (ZpdFindRecord(file, "ChkBlankRatio_op"))
        BuildChosenList(file, "ChkBlankRatio_op", List("ChkBlankRatio_op"), "ChkBlankRatio_op", 1, Pick::KnownNames);
}

void StepFontDownloadList(ZpdFile* file) {
    // When the data gives no list of its own, the built-in options remain and only receive their
    // texts.
    if (!ListFromData(file, "FontDownload", TRUE)) ListTexts(file, "FontDownload", "FontDownload", 1);
}

void StepProfileLists(ZpdFile* file) {
    if (ZpdFindRecord(file, "RGBProf")) BuildChosenList(file, "RGBProf", List("RGBProf"), "RGBProf", 1, Pick::Position);
    for (const char* kind : {"Text", "Img", "Graph"}) {
        auto key = [&](const char* tail) {
            // One buffer serves every call of key, so its result must be copied before the next
            // call. The longest name, "Graph_RGBColorMatch", needs 20 bytes with its NUL.
            static thread_local CHAR name[40];
            std::strcpy(name, kind);
            std::strcat(name, tail);
            return static_cast<const CHAR*>(name);
        };
        CHAR prof[40];
        std::strcpy(prof, key("_RGBProf"));
        const bool present = ZpdFindRecord(file, prof) != 0;
        const bool graphics = std::strcmp(kind, "Graph") == 0;
        // The graphics profile lists are cleared with or without their key.
        if (present || graphics) {
            ClearList(List(prof, 1));
            ClearList(List(prof, 2));
        }
        if (present) {
            // The first list stops after two entries and the second takes as many as it can hold;
            // both look up their values in the compiled set of occurrence 2.
            BuildChosenList(file, prof, List(prof, 1), prof, 2, Pick::AnyName, 2);
            BuildChosenList(file, prof, List(prof, 2), prof, 2, Pick::AnyName);
        }
        for (const char* tail : {"_RGBColorMatch", "_RGBGray", "_Halftone"}) {
            CHAR k[40];
            std::strcpy(k, key(tail));
            if (ZpdFindRecord(file, k)) BuildChosenList(file, k, List(k), k, 1, Pick::AnyName);
        }
    }
    if (ZpdFindRecord(file, "SimulationProf")) {
        // A loop of its own, because BuildChosenList has no way to pass a compare length. It keeps
        // the same rules: known names only, and a stop before the end record.
        ListRef l = List("SimulationProf");
        ClearList(l);
        DWORD built = 0;
        ForEachKeyItem(file, "SimulationProf", [&](DWORD item, const CHAR* name, DWORD) {
            if (built >= l.capacity) return false;
            LONG value = 0;
            // Names compare over their first 127 characters.
            if (!ValueOf("SimulationProf", 1, name, &value, 127)) return true;
            WCHAR text[ZPD_STRING_BUFFER] = {};
            ReadItemText(file, item, text);
            PutEntry(EntryAt(l, built++), l.size, name, value, text);
            return true;
        });
    }
    // These two take the file position as value instead of a compiled one, so the order in the
    // file matters.
    for (const char* k : {"DestinationProf", "Simu_CMYKGray"})
        if (ZpdFindRecord(file, k)) BuildChosenList(file, k, List(k), k, 1, Pick::Position);
}

void StepDriverVersionLabel(ZpdFile*) {
    // Only one entry of the version table is needed; an empty one leaves the label unchanged.
    SetText("DriverVersionLabel", DispTableText(FindDispTable("Dlg_VersionInfo"), "Version_Driver"));
}

void LoadVersionNotices(ZpdFile* file) {
    for (const char* k : {"Copyright1", "Copyright2", "Copyright3"}) {
        WCHAR text[ZPD_STRING_BUFFER];
        if (ItemText(file, "Dlg_VersionInfo", k, text, 10)) SetText(k, text);
    }
}

typedef void (*StepFn)(ZpdFile*);

// Texts and DisplayStep are the kinds that can wait for a first reader; RunPlan sorts the rows by
// this.
enum class Op { Texts, ListTexts, FromData, Model, Range, Step, DisplayStep };
struct PlanRow {
    Op op;
    // The key in the file, except for steps, where it is only the step's name.
    const char* key;
    const char* dest;
    DWORD occurrence;
    DWORD size;
    // Set for the two step kinds and null for the rest; RunPlan calls it for those two only.
    StepFn step;
};
#undef T
#undef L
#undef D
#undef M
#undef S
#undef U
// Second expansion of the plan, now with every macro giving a row. The # turns the table or list
// name into the string used for the lookup, so a wrong name shows up only at run time.
#define T(key, table, occurrence) {Op::Texts, key, #table, occurrence, 0, nullptr},
#define L(key, list, occurrence, size) {Op::ListTexts, key, #list, occurrence, size, nullptr},
#define D(key, size) {Op::FromData, key, key, 1, size, nullptr},
#define M(key) {Op::Model, key, nullptr, 0, 0, nullptr},
// The factor is left out because g_ranges already has it; the key joins the two.
#define R(key, factor) {Op::Range, key, nullptr, 0, 0, nullptr},
#define S(step) {Op::Step, #step, nullptr, 0, 0, step},
#define U(step) {Op::DisplayStep, #step, nullptr, 0, 0, step},
const PlanRow kPlan[] = {
#include "load_plan.def"
};
#undef T
#undef L
#undef D
#undef M
#undef R
#undef S
#undef U

// The minimum (word 36) and maximum (word 40) of the key's range record; 0 when the key is absent.
BOOL LoadNumericRange(ZpdFile* file, LPCSTR key, LONG* pMinimum, LONG* pMaximum) {
    const DWORD entry = file && key ? ZpdFindRecord(file, key) : 0;
    // Both words are read before either result is written, so a failed read leaves the caller's
    // values alone.
    LONG words[2] = {};
    if (!entry || !ZpdRead4(file, entry + ZPD_RANGE_DELTA + 36, &words[0]) ||
        !ZpdRead4(file, entry + ZPD_RANGE_DELTA + 40, &words[1]))
        return FALSE;
    *pMinimum = words[0];
    *pMaximum = words[1];
    return TRUE;
}

void LoadRange(ZpdFile* file, const char* key) {
    for (RangeRow& r : g_ranges) {
        if (std::strcmp(r.key, key) != 0) continue;
        LONG words[2] = {};
        // A missing or unreadable record leaves loaded FALSE, and the setting then counts as
        // having no range.
        if (!LoadNumericRange(file, key, &words[0], &words[1])) return;
        // Scaled in 64 bits and clamped: a limit the setting cannot hold never wraps.
        auto scale = [&](LONG v) {
            // With factor 10, a limit of 40 becomes 400, while 300,000,000 would become
            // 3,000,000,000 and is held at 2,147,483,647.
            const long long s = static_cast<long long>(v) * r.factor;
            return static_cast<LONG>(s > 0x7FFFFFFFLL ? 0x7FFFFFFFLL : s < -0x7FFFFFFFLL - 1 ? -0x7FFFFFFFLL - 1 : s);
        };
        r.minimum = scale(words[0]);
        r.maximum = scale(words[1]);
        r.loaded = TRUE;
        return;
    }
}

// "ConsumSetting", "DLManagerSetting", "RegistryKeySetting": the first item is a block {count, -,
// offset} of 288-byte records {name char[32], value char[256]}.
void ReadNamedValue(ZpdFile* file, const char* key, const char* name, CHAR (&value)[257]) {
    ZpdReadNamedValue(file, key, name, value);
}

void ReadSingleSettings(ZpdFile* file) {
    // "Marvu": byte 16 of the first item, a 20-byte record.
    if (const DWORD item = FirstKeyItem(file, "Marvu")) {
        BYTE rec[20] = {};
        // A short read leaves the flag at the 0 set by the reset.
        if (ZpdReadAt(file, rec, sizeof rec, item) == sizeof rec) g_marvu = rec[16];
    }
    // One buffer is used for all the values below. Its first byte is cleared between reads so that
    // a missing value reads as empty and not as the one before it.
    CHAR value[257] = {};
    ReadNamedValue(file, "ConsumSetting", "URL", value);
    if (value[0]) CopyNameToField(g_consumUrl, sizeof g_consumUrl, value);
    value[0] = 0;
    ReadNamedValue(file, "ConsumSetting", "OnlineOrder", value);
    // Only "Enable", in any case, switches this on; a missing value or another word gives 0.
    g_onlineOrder = lstrcmpiA(value, "Enable") == 0 ? 1 : 0;
    value[0] = 0;
    ReadNamedValue(file, "DLManagerSetting", "DLFileName", value);
    if (value[0]) CopyNameToField(g_dlFileName, sizeof g_dlFileName, value);
    value[0] = 0;
    ReadNamedValue(file, "SnmpSetting", "ReadCommunity", value);
    if (value[0]) CopyNameToField(g_snmpCommunity, sizeof g_snmpCommunity, value);
    std::memset(value, 0, sizeof value);
    value[0] = 0;
    ReadNamedValue(file, "RegistryKeySetting", "VendorName", value);
    if (value[0]) {
        WCHAR wide[257] = {};
        // The file's bytes are taken in the system's ANSI code page. The length -1 converts the
        // NUL too, and a failed conversion keeps the built-in name.
        if (MultiByteToWideChar(CP_ACP, 0, value, -1, wide, 257) > 0) SetText("VendorName", wide);
    }
}

// Kind 1, 2 or 4: the text, image or graphics destination list; 0 for another kind or an absent key.
BOOL LoadDestinationList(ZpdFile* file, DWORD kind) {
    const char* key = kind == 1   ? "Text_Destination"
                      : kind == 2 ? "Img_Destination"
                      : kind == 4 ? "Graph_Destination"
                                  : nullptr;
    // An absent key returns before anything is cleared, so the built-in destinations stay.
    if (!key || !ZpdFindRecord(file, key)) return FALSE;
    ListRef l = List(key);
    if (!l.entries) return FALSE;
    CHAR autoName[32] = {};
    // Name and text of the first entry are saved because the list is cleared below. Copying 31 of
    // 32 bytes keeps the final NUL.
    std::memcpy(autoName, EntryAt(l, 0) + kNameAt, 31);
    WCHAR builtText[kTextChars] = {};
    std::memcpy(builtText, EntryAt(l, 0) + kTextAt, sizeof builtText);
    // An already emptied list has no name to match, so the compiled entries are brought back just
    // to read it.
    if (!autoName[0])
        CopyCompiledList(key, l.entries, l.size, l.capacity), std::memcpy(autoName, EntryAt(l, 0) + kNameAt, 31);
    ClearList(l);
    ForEachKeyItem(file, key, [&](DWORD item, const CHAR* name, DWORD i) {
        // An automatic item beyond the list's room has no entry.
        if (i >= l.capacity || !SameName(name, autoName)) return true;
        WCHAR text[ZPD_STRING_BUFFER] = {};
        // The automatic entry has the value 0 and falls back to the saved text when the file's
        // cannot be read.
        PutEntry(EntryAt(l, i), l.size, autoName, 0, ReadItemText(file, item, text) ? text : builtText);
        return true;
    });
    return TRUE;
}

}  // namespace

// Brings the loader's tables, lists and texts back to their state without model data;
// LoadModelDataFromPath calls it before opening the file. The pending step is disarmed first so
// that it cannot fill tables that are being replaced.
void ResetLoaderTables(BOOL deferDisplayTables) {
    ForgetDeferredDisplayTexts();
    if (deferDisplayTables) {
        FreeDispTables();
        // Armed without a file: a reader that comes before the real load still gets the tables
        // built, only without the file's texts.
        DeferDisplayTexts(nullptr, nullptr);
    } else {
        ResetDispTables();
    }
    ResetBuiltInOptionLists();
    ResetSingles();
    ResetWatermarks();
    ResetListHeadings();
    std::memset(g_cpStringCopy, 0, sizeof g_cpStringCopy);
    std::memset(g_csStringCopy, 0, sizeof g_csStringCopy);
}

void FreeLoaderTables() {
    // Disarmed before the tables go, so that no later first use refers to the load that is ending.
    ForgetDeferredDisplayTexts();
    FreeDispTables();
    FreeBuiltInOptionLists();
    ResetListHeadings();
}

namespace {

// The rows a run of the plan takes: all of them, all but the display texts, or only those.
enum class PlanPart { All, AllButDisplay, Display };

void RunPlan(ZpdFile* file, const ModelData* model, PlanPart part) {
    // Set for the whole run and cleared at its end, so steps do not see the model of an earlier
    // run.
    g_planModel = model;
    for (const PlanRow& row : kPlan) {
        const bool display = row.op == Op::Texts || row.op == Op::DisplayStep;
        // Skips a display row when the run is AllButDisplay and any other row when it is Display.
        // All equals neither, so it skips nothing.
        if (part == (display ? PlanPart::AllButDisplay : PlanPart::Display)) continue;
        switch (row.op) {
            case Op::Texts: Texts(file, row.key, row.dest, row.occurrence); break;
            case Op::ListTexts: ListTexts(file, row.key, row.dest, row.occurrence); break;
            case Op::FromData: ListFromData(file, row.key); break;
            case Op::Model: ModelListTexts(file, row.key); break;
            case Op::Range: LoadRange(file, row.key); break;
            case Op::Step:
            case Op::DisplayStep: row.step(file); break;
        }
    }
    g_planModel = nullptr;
}

// The display texts left for their first reader: the tables, built then, and the file and the model
// data of the load that left them (none: the tables stay without texts), kept until the tables are
// reset or freed, which disarms the step first.
FirstUseStep g_display;
// A copy, because the caller's path may be a local array that is gone by the time of the first
// read.
WCHAR g_displayPath[MAX_PATH + 1] = {};
// Borrowed, not owned: the model must outlive the armed step. UnloadModelDataFile keeps to this by
// disarming before it releases the model.
const ModelData* g_displayModel = nullptr;

}  // namespace

void DeferDisplayTexts(LPCWSTR path, const ModelData* model) {
    g_display.Disarm();
    g_displayPath[0] = 0;
    g_displayModel = nullptr;
    // Path and model are kept together or not at all. A path longer than MAX_PATH characters is
    // not cut; the step is then armed as if there were no file.
    if (model && path && lstrlenW(path) <= MAX_PATH) {
        lstrcpynW(g_displayPath, path, MAX_PATH + 1);
        g_displayModel = model;
    }
    g_display.Arm();
}

void LoadDeferredDisplayTexts() {
    g_display.Run([] {
        // Built here unless an earlier reader of this load had them built (and may hold them).
        if (!DispTableCount()) ResetDispTables();
        // The file is opened again because the load that left these texts closed it when it
        // finished.
        ZpdFile* file = g_displayModel ? ZpdOpen(g_displayPath) : nullptr;
        if (!file) return;
        RunPlan(file, g_displayModel, PlanPart::Display);
        ZpdClose(file);
    });
}

void ForgetDeferredDisplayTexts() { g_display.Disarm(); }

bool DisplayTextsDeferred() { return g_display.Pending(); }

void LoadTextsFromModelFile(ZpdFile* file, const ModelData* model) {
    // Must be asked before the run: when the display texts are armed for later, their rows are
    // left out here and run by LoadDeferredDisplayTexts.
    RunPlan(file, model, DisplayTextsDeferred() ? PlanPart::AllButDisplay : PlanPart::All);
    g_planModel = model;
    LoadMessagePools(file);
    ReadSingleSettings(file);
    // Only this colour dialog type narrows the three destination lists to their automatic entry.
    // The kinds are 1 for text, 2 for images and 4 for graphics.
    if (model && model->Dlg_ColorSetting == 3)
        for (DWORD kind : {1u, 2u, 4u}) LoadDestinationList(file, kind);
    g_planModel = nullptr;
}

// Either result pointer may be null. For an unknown key, or one without a range in the file, the
// answer is FALSE and nothing is written.
BOOL GetSettingRange(LPCSTR key, LONG* pMinimum, LONG* pMaximum) {
    if (!key) return FALSE;
    for (const RangeRow& r : g_ranges)
        if (r.loaded && std::strcmp(r.key, key) == 0) {
            if (pMinimum) *pMinimum = r.minimum;
            if (pMaximum) *pMaximum = r.maximum;
            return TRUE;
        }
    return FALSE;
}

const WCHAR* LoaderText(LPCSTR name) {
    SingleText* t = name ? FindText(name) : nullptr;
    // Must come before the text is returned, since the first reader of a display text is what
    // causes it to be loaded.
    if (t && t->display) LoadDeferredDisplayTexts();
    // Points into the loader's own storage, so the contents change with a later load or
    // SetLoaderText; null for an unknown name.
    return t ? t->text : nullptr;
}

const CHAR* LoaderAnsiText(LPCSTR name) {
    if (!name) return nullptr;
    // The outside name differs from the file's key: this value was read as "URL" of
    // "ConsumSetting".
    if (std::strcmp(name, "ConsumURL") == 0) return g_consumUrl;
    if (std::strcmp(name, "DLFileName") == 0) return g_dlFileName;
    if (std::strcmp(name, "SnmpReadCommunity") == 0) return g_snmpCommunity;
    return nullptr;
}

BOOL SetLoaderAnsiText(LPCSTR name, const CHAR* text) {
    CHAR* field = name && std::strcmp(name, "ConsumURL") == 0           ? g_consumUrl
                  : name && std::strcmp(name, "DLFileName") == 0        ? g_dlFileName
                  : name && std::strcmp(name, "SnmpReadCommunity") == 0 ? g_snmpCommunity
                                                                        : nullptr;
    if (!field || !text) return FALSE;
    // The fields differ in size: 65 bytes for the community and 256 for the other two. Unlike
    // SetText, an empty text is not turned away here.
    CopyNameToField(field, field == g_snmpCommunity ? sizeof g_snmpCommunity : 256, text);
    return TRUE;
}

void SetLoaderText(LPCSTR name, const WCHAR* text) {
    if (!name) return;
    // A pending load would overwrite it later.
    if (const SingleText* t = FindText(name); t && t->display) LoadDeferredDisplayTexts();
    // An empty text changes nothing, because SetText ignores it.
    SetText(name, text);
}

BYTE LoaderMarvuFlag() { return g_marvu; }
BYTE LoaderOnlineOrderFlag() { return g_onlineOrder; }
// Stores 1 for any non-zero value, so the flag reads the same as one set from the file.
void SetLoaderOnlineOrderFlag(BYTE on) { g_onlineOrder = on ? 1 : 0; }
const WatermarkRecord* BuiltInWatermarkList() { return g_watermarks; }
const WatermarkRecord* NewWatermarkTemplate() { return &g_watermarkTemplate; }
// Returns a pointer to rows of 32 characters, so the caller steps from font to font by index.
const WCHAR (*WatermarkFontList())[32] { return g_watermarkFonts; }
// TRUE selects the copy of "CSE_String", FALSE that of "CPE_String"; both are overwritten by the
// next load.
const BYTE* CopyProtectStringCopy(BOOL security) { return security ? g_csStringCopy : g_cpStringCopy; }
