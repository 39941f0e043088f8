// The colour-setting lists and name maps, media columns, display tables and item texts of the
// library's dialogs (see device_lists_ui.h).
#include "device_lists_ui.h"

#include <cstring>
#include <initializer_list>

#include "dd_module.h"
#include "device_model.h"
#include "key_items.h"
#include "media_lists.h"
#include "zpd_reader.h"
#include "ids/basics_ids.h"
#include "ids/color_setting_ids.h"
#include "ids/media_type_ids.h"
#include "ids/page_frame_ids.h"
#include "ids/page_variants_ids.h"

namespace {

// Holds the choices and wording that the library's dialogs show, in static tables that start from
// compiled entries and then take over what the model-data file supplies. LoadDeviceLists resets
// the tables first. It then rebuilds an option list when its key is in the file, while display
// tables, columns and single items keep their rows and only receive new texts. The name maps turn
// an item's name into a setting value, with one spelling per object kind. The Dd getters run the
// deferred model load before they hand out pointers into these tables, so a later load rewrites
// the memory behind those pointers.
constexpr WORD kWarningIcon = 32515;

// One setting value with its item names for text, images and graphics; callers choose the column
// with a member pointer. Value -1 ends a map, and an empty name means that the object kind has no
// such choice.
struct NameMapRow {
    LONG value;
    const char* text;
    const char* image;
    const char* graphics;
};

// Values are not row numbers: row 2 holds 128 and row 15 holds 141. Row order still matters,
// because BuiltIn makes the short lists from the first two rows and the full lists from the 16
// rows before the end row.
const NameMapRow kRgbMap[] = {
    {0, "Text_DeviceRGB", "Img_DeviceRGB", "Graph_DeviceRGB"},
    {1, "Text_sRGB", "Img_sRGB", "Graph_sRGB"},
    {128, "Text_AdobeRGB1998", "Img_AdobeRGB1998", "Graph_AdobeRGB1998"},
    {129, "Text_AppleRGB", "Img_AppleRGB", "Graph_AppleRGB"},
    {130, "Text_CIERGB", "Img_CIERGB", "Graph_CIERGB"},
    {131, "Text_ColorMatchRGB", "Img_ColorMatchRGB", "Graph_ColorMatchRGB"},
    {132, "Text_NTSC1953", "Img_NTSC1953", "Graph_NTSC1953"},
    {133, "Text_PAL", "Img_PAL", "Graph_PAL"},
    {134, "Text_SMPTE_C", "Img_SMPTE_C", "Graph_SMPTE_C"},
    {135, "Text_sRGB_MS", "Img_sRGB_MS", "Graph_sRGB_MS"},
    {136, "Text_WideGamutRGB", "Img_WideGamutRGB", "Graph_WideGamutRGB"},
    {137, "Text_SMPTE_240M", "Img_SMPTE_240M", "Graph_SMPTE_240M"},
    {138, "Text_EFIRGB", "Img_EFIRGB", "Graph_EFIRGB"},
    {139, "Text_sRGB_Standard", "Img_sRGB_Standard", "Graph_sRGB_Standard"},
    {140, "Text_ProPhotoRGB", "Img_ProPhotoRGB", "Graph_ProPhotoRGB"},
    {141, "Text_BlueAdjust", "Img_BlueAdjust", "Graph_BlueAdjust"},
    {-1, "", "", ""},
};
// Here the value equals the row number, and BuiltIn relies on that by storing its loop index as
// the value. The same holds for the gray map and for the first three halftone rows.
const NameMapRow kMatchMap[] = {{0, "Text_Vivid", "Img_Vivid", "Graph_Vivid"},
                                {1, "Text_Photographic", "Img_Photographic", "Graph_Photographic"},
                                {2, "Text_Proof", "Img_Proof", "Graph_Proof"},
                                {3, "Text_Match", "Img_Match", "Graph_Match"},
                                {-1, "", "", ""}};
const NameMapRow kGrayMap[] = {{0, "Text_4Color", "Img_4Color", "Graph_4Color"},
                               {1, "Text_BandG", "Img_BandG", "Graph_BandG"},
                               {2, "Text_BlackOnly", "Img_BlackOnly", "Graph_BlackOnly"},
                               {-1, "", "", ""}};
// Rows 3 and 4 exist for graphics only. Their empty text and image names are skipped by MapValue
// and left out by the built-in loops.
const NameMapRow kHalftoneMap[] = {{0, "Text_UltraDetail", "Img_UltraDetail", "Graph_UltraDetail"},
                                   {1, "Text_Detail", "Img_Detail", "Graph_Detail"},
                                   {2, "Text_Smooth", "Img_Smooth", "Graph_Smooth"},
                                   {3, "", "", "Graph_HalftoneText"},
                                   {4, "", "", "Graph_HalftoneImage"},
                                   {-1, "", "", ""}};
// The position in this array is the setting value, both in the built-in list and when names from
// the file are looked up.
const char* const kSimulations[] = {"Simu_None", "Simu_SWOP", "Simu_Euroscale", "Simu_CommercialPress",
                                    "Simu_TOYO", "Simu_DIC",  "Simu_JapanColor"};

// Capacities of the lists (entries before the end item).
constexpr int kCapacity[kColorListCount] = {2, 2, 16, 2, 16, 2, 16, 4, 4, 4, 3, 3, 3, 3, 3, 5, 7, 1, 3, 1, 1, 1};
// The largest capacity, 16, plus the cleared item that ends a list. Raising a capacity above 16
// means raising this too, since FillList stops at the capacity and not at the array's bound.
constexpr int kMaxEntries = 17;
OptionItem g_lists[kColorListCount][kMaxEntries];
// The longest seed, the one for the colour settings, has 33 rows. The 34th stays cleared, and its
// empty key is what stops the loops over a table.
DdDispEntry g_tables[kDispTableCount][34];
MediaTypeListColumn g_columns[10];
// One item followed by a cleared one, so that LoadItemTexts can walk it like any other list.
OptionItem g_unknownProfile[2];
OptionItem g_unsetEntryName[2];
WeightUnitEntry g_weightUnits[12];

// Clears the whole item before filling it, so a null text gives an empty text and nothing of an
// earlier entry remains. Name and text go into the item's own fields, which lets FillList pass a
// buffer from its stack.
void SetItem(OptionItem& item, const char* name, LONG value, const WCHAR* text) {
    std::memset(&item, 0, sizeof item);
    item.dwSize = sizeof item;
    CopyNameToField(item.szName, sizeof item.szName, name);
    item.nValue = value;
    item.wMarker = kWarningIcon;
    if (text) CopyTextToField(item.szText, 48, text);
}

// The built-in entries of each list.
void BuiltIn() {
    // The clearing also supplies the end items: whatever follows the last entry set below has an
    // empty name.
    std::memset(g_lists, 0, sizeof g_lists);
    SetItem(g_lists[kRgbProf][0], "DeviceRGB", 0, nullptr);
    SetItem(g_lists[kRgbProf][1], "sRGB", 1, nullptr);
    const struct {
        int shortList, fullList;
        const char* NameMapRow::*column;
    } rgb[] = {{kTextRgbShort, kTextRgbFull, &NameMapRow::text},
               {kImgRgbShort, kImgRgbFull, &NameMapRow::image},
               {kGraphRgbShort, kGraphRgbFull, &NameMapRow::graphics}};
    for (const auto& r : rgb) {
        // The short list repeats the first two entries of the full one, with the same names and
        // values.
        for (int i = 0; i < 2; ++i) SetItem(g_lists[r.shortList][i], kRgbMap[i].*r.column, kRgbMap[i].value, nullptr);
        for (int i = 0; i < 16; ++i) SetItem(g_lists[r.fullList][i], kRgbMap[i].*r.column, kRgbMap[i].value, nullptr);
    }
    const char* NameMapRow::*columns[3] = {&NameMapRow::text, &NameMapRow::image, &NameMapRow::graphics};
    // Adding o to the text list's number works because the enum keeps the text, image and graphics
    // lists side by side in the order of columns: kTextMatch + 1 is kImgMatch and kTextMatch + 2
    // is kGraphMatch. Reordering the enum would put names into the wrong lists.
    for (int o = 0; o < 3; ++o) {
        for (int i = 0; i < 4; ++i) SetItem(g_lists[kTextMatch + o][i], kMatchMap[i].*columns[o], i, nullptr);
        for (int i = 0; i < 3; ++i) SetItem(g_lists[kTextGray + o][i], kGrayMap[i].*columns[o], i, nullptr);
    }
    // Stops before graphics, whose halftone list has five entries in an order of its own.
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 3; ++i) SetItem(g_lists[kTextHalftone + o][i], kHalftoneMap[i].*columns[o], i, nullptr);
    // In this list position and value differ: the two entries that follow another object's setting
    // come first with values 3 and 4, then 0 to 2. Code that reads the list must use nValue and
    // not the index.
    SetItem(g_lists[kGraphHalftone][0], "Graph_HalftoneText", 3, u"Same as Text Setting");
    SetItem(g_lists[kGraphHalftone][1], "Graph_HalftoneImage", 4, u"Same as Image Setting");
    SetItem(g_lists[kGraphHalftone][2], "Graph_UltraDetail", 0, u"UltraDetail");
    SetItem(g_lists[kGraphHalftone][3], "Graph_Detail", 1, u"Detail");
    SetItem(g_lists[kGraphHalftone][4], "Graph_Smooth", 2, u"Smooth");
    for (int i = 0; i < 7; ++i) SetItem(g_lists[kSimulation][i], kSimulations[i], i, nullptr);
    SetItem(g_lists[kDestination][0], "Dest_Auto", 0, nullptr);
    SetItem(g_lists[kSimuCmykGray][0], "Simu_4Color", 0, nullptr);
    SetItem(g_lists[kSimuCmykGray][1], "Simu_BandG", 1, nullptr);
    SetItem(g_lists[kSimuCmykGray][2], "Simu_BlackOnly", 2, nullptr);
    // The names of these three entries are more than defaults: LoadDestinationList accepts an item
    // from the file only if it carries the same name.
    SetItem(g_lists[kTextDestination][0], "Text_DestAuto", 0, nullptr);
    SetItem(g_lists[kImgDestination][0], "Img_DestAuto", 0, nullptr);
    SetItem(g_lists[kGraphDestination][0], "Graph_DestAuto", 0, nullptr);
}

// Ids that a row leaves out are zero, so {"OK", {1}} gives 1, 0, 0, 0.
struct DispSeed {
    const char* key;
    LONG ids[4];
};
// Clears all 34 rows and then writes the given ones in order. A seed may have at most 33 rows, or
// the table loses its end row. Id slots from the fifth on stay zero.
void Seed(DdDispEntry* table, std::initializer_list<DispSeed> rows) {
    std::memset(table, 0, sizeof(DdDispEntry) * 34);
    int i = 0;
    for (const DispSeed& r : rows) {
        CopyNameToField(table[i].szKey, 32, r.key);
        for (int k = 0; k < 4; ++k) table[i].nIds[k] = r.ids[k];
        ++i;
    }
}

// Gives each display table its keys and control ids but no texts; those come from the file by key.
// Rows with id -1 have no control of their own, and in the paper source table they mark the column
// headings that LoadDeviceLists passes on to g_columns.
void SeedTables() {
    Seed(g_tables[kProperty0], {{"ViewPrinter", {IDC_PAGE_FRAME_VIEW_PRINTER}},
                                {"ViewPaper", {IDC_PAGE_FRAME_VIEW_PRINTER}},
                                {"ViewCover", {IDC_PAGE_FRAME_VIEW_PRINTER}},
                                {"ViewOverlay", {IDC_PAGE_FRAME_VIEW_PRINTER}},
                                {"ViewWatermark", {IDC_PAGE_FRAME_VIEW_PRINTER}},
                                {"ViewQuality", {IDC_PAGE_FRAME_VIEW_PRINTER}},
                                {"PrinterInfoBT", {IDC_PAGE_FRAME_PRINTER_INFO_BT}},
                                {"EasySet", {IDC_PAGE_FRAME_EASY_SET}},
                                {"EasySetDefaults", {-1}},
                                {"EasySetUntitled", {-1}},
                                {"SaveEasySet", {IDC_PAGE_FRAME_SAVE_EASY_SET}},
                                {"EditEasySet", {IDC_PAGE_FRAME_EDIT_EASY_SET}},
                                {"OK", {1}},
                                {"Cancel", {2}},
                                {"Default", {IDC_COLOR_SETTING_DEFAULT}},
                                {"Help", {9}},
                                {"DefaultMediaType", {IDC_PAGE_VARIANTS_DEFAULT_MEDIA_TYPE}},
                                {"EntryNameSelect", {IDC_BASICS_ENTRY_NAME_SELECT}}});
    Seed(g_tables[kDlgColorSetting], {{"Dlg_ColorSetting", {122, 123, 124, 125}},
                                      {"RGBProf", {IDC_COLOR_SETTING_RGB_PROF}},
                                      {"Text", {IDC_COLOR_SETTING_TEXT}},
                                      {"Text_RGBProf", {IDC_COLOR_SETTING_TEXT_RGB_PROF}},
                                      {"Text_RGBColorMatch", {IDC_COLOR_SETTING_TEXT_RGB_COLOR_MATCH}},
                                      {"Text_RGBGray", {IDC_COLOR_SETTING_TEXT_RGB_GRAY}},
                                      {"Text_Halftone", {IDC_COLOR_SETTING_TEXT_HALFTONE}},
                                      {"Text_Destination", {IDC_COLOR_SETTING_TEXT_DESTINATION}},
                                      {"Image", {IDC_COLOR_SETTING_IMAGE}},
                                      {"Img_RGBProf", {IDC_COLOR_SETTING_IMG_RGB_PROF}},
                                      {"Img_RGBColorMatch", {IDC_COLOR_SETTING_IMG_RGB_COLOR_MATCH}},
                                      {"Img_RGBGray", {IDC_COLOR_SETTING_IMG_RGB_GRAY}},
                                      {"Img_Halftone", {IDC_COLOR_SETTING_IMG_HALFTONE}},
                                      {"Img_Destination", {IDC_COLOR_SETTING_IMG_DESTINATION}},
                                      {"Graphics", {IDC_COLOR_SETTING_GRAPHICS}},
                                      {"Graph_MatchText", {IDC_COLOR_SETTING_GRAPH_MATCH_TEXT}},
                                      {"Graph_MatchImage", {IDC_COLOR_SETTING_GRAPH_MATCH_IMAGE}},
                                      {"Graph_RGBProf", {IDC_COLOR_SETTING_GRAPH_RGB_PROF}},
                                      {"Graph_RGBColorMatch", {IDC_COLOR_SETTING_GRAPH_RGB_COLOR_MATCH}},
                                      {"Graph_RGBGray", {IDC_COLOR_SETTING_GRAPH_RGB_GRAY}},
                                      {"Graph_Halftone", {IDC_COLOR_SETTING_GRAPH_HALFTONE}},
                                      {"Graph_Destination", {IDC_COLOR_SETTING_GRAPH_DESTINATION}},
                                      {"PSProfile", {IDC_COLOR_SETTING_PS_PROFILE}},
                                      {"SimulationProf", {IDC_COLOR_SETTING_SIMULATION_PROF}},
                                      {"MatchPaperColor", {IDC_COLOR_SETTING_MATCH_PAPER_COLOR}},
                                      {"Simu_CMYKGray", {IDC_COLOR_SETTING_SIMU_CMYK_GRAY}},
                                      {"PSProfile2", {IDC_COLOR_SETTING_PS_PROFILE2}},
                                      {"DestinationProf", {IDC_COLOR_SETTING_DESTINATION_PROF}},
                                      {"Profile_Download", {IDC_COLOR_SETTING_PROFILE_DOWNLOAD}},
                                      {"ManageProfile", {IDC_COLOR_SETTING_MANAGE_PROFILE}},
                                      {"Text_Edge", {IDC_COLOR_SETTING_TEXT_EDGE}},
                                      {"Img_Edge", {IDC_COLOR_SETTING_IMG_EDGE}},
                                      {"Graph_Edge", {IDC_COLOR_SETTING_GRAPH_EDGE}}});
    // The first entry serves thirteen dialogs: the ids beyond the seed's four.
    const LONG dialogs[] = {122, 123, 124, 125, 128, 2505, 2506, 2507, 2508, 2529, 2530, 2589, 2590};
    // Has to follow Seed, which clears the row. The first four ids are written again with the same
    // values, and the 13 fit into the 15 slots of an entry.
    for (int i = 0; i < 13; ++i) g_tables[kDlgColorSetting][0].nIds[i] = dialogs[i];
    Seed(g_tables[kDlgPaperSourceTray], {{"Dlg_PaperSourceTraySetting", {155}},
                                         {"MediaType_Info", {IDC_MEDIA_TYPE_INFO}},
                                         {"MediaTypeList_Tray", {-1}},
                                         {"MediaTypeList_PaperPrf", {-1}},
                                         {"MediaTypeList_Size", {-1}},
                                         {"MediaTypeList_Orient", {-1}},
                                         {"MediaTypeList_EPN", {-1}},
                                         {"MediaTypeList_Type", {-1}},
                                         {"MediaTypeList_Weight", {-1}},
                                         {"MediaTypeList_Color", {-1}},
                                         {"MediaTypeList_Hole", {-1}},
                                         {"MediaType_Size", {IDC_MEDIA_TYPE_SIZE}},
                                         {"MediaType_Orientation", {IDC_MEDIA_TYPE_ORIENTATION}},
                                         {"MediaType_Paper", {IDC_MEDIA_TYPE_PAPER}},
                                         {"MediaType_Weight", {IDC_MEDIA_TYPE_WEIGHT}},
                                         {"MediaType_Color", {IDC_MEDIA_TYPE_COLOR}},
                                         {"MediaType_Hole", {IDC_MEDIA_TYPE_HOLE}},
                                         {"MediaType_WeightUnitDev", {IDC_MEDIA_TYPE_WEIGHT_UNIT_DEV}}});
    // Pairs each default heading with the key of its row in the paper source table. The keys must
    // be spelled alike in both places, or a heading from the file never reaches its column.
    const struct {
        const char16_t* text;
        const char* key;
    } columns[] = {{u"Tray", "MediaTypeList_Tray"},          {u"PaperProFile", "MediaTypeList_PaperPrf"},
                   {u"Size", "MediaTypeList_Size"},          {u"Orientation", "MediaTypeList_Orient"},
                   {u"EntryPaperName", "MediaTypeList_EPN"}, {u"Type", "MediaTypeList_Type"},
                   {u"Weight", "MediaTypeList_Weight"},      {u"Color", "MediaTypeList_Color"},
                   {u"Hole", "MediaTypeList_Hole"}};
    std::memset(g_columns, 0, sizeof g_columns);
    // Fills nine of the ten columns; the last one stays cleared and its empty key marks the end.
    for (int i = 0; i < 9; ++i) {
        CopyTextToField(g_columns[i].szText, 48, columns[i].text);
        CopyNameToField(g_columns[i].szKey, 32, columns[i].key);
    }
    // These two items start with a name but no text, and LoadDeviceLists adds the text if the file
    // has one.
    SetItem(g_unknownProfile[0], "MediaTypeList_PaperPrf_Unknown", 0, nullptr);
    std::memset(&g_unknownProfile[1], 0, sizeof(OptionItem));
    SetItem(g_unsetEntryName[0], "EntryNameNoSet", 0, nullptr);
    std::memset(&g_unsetEntryName[1], 0, sizeof(OptionItem));
    FillCompiledWeightUnitTable(g_weightUnits);
}

// Looks a name up in one column of a map. With the text column "Text_AppleRGB" gives 129, while
// with the image column it matches nothing and gives 0. An unknown name therefore cannot be told
// from the first row, whose value is also 0.
LONG MapValue(const NameMapRow* map, const char* NameMapRow::*column, const CHAR* name) {
    for (const NameMapRow* r = map; r->value != -1; ++r)
        if ((r->*column)[0] && SameName(r->*column, name)) return r->value;
    return 0;
}

// Matches by name, so the order of the file's items does not matter and names without a row are
// ignored. Rows that the file does not mention, or whose text cannot be read, keep what they had.
// LoadDeviceLists uses the result to decide whether the headings need copying.
BOOL LoadDispStringTable(ZpdFile* file, LPCSTR key, DdDispEntry* table) {
    return ForEachKeyItem(file, key, [&](DWORD item, const CHAR* name, DWORD) {
        for (DdDispEntry* e = table; e->szKey[0]; ++e) {
            // A key may fill all 32 bytes of its field without a terminator; the extra zero byte
            // ends the string for SameName.
            CHAR own[33] = {};
            std::memcpy(own, e->szKey, 32);
            if (!SameName(own, name)) continue;
            WCHAR text[ZPD_STRING_BUFFER];
            if (ReadItemText(file, item, text)) CopyTextToField(e->szText, DD_DISP_CHARS, text);
            break;
        }
        // Returning true goes on to the next item; false would end the walk over the key.
        return true;
    });
}

// Does for option items what LoadDispStringTable does for display rows: only szText changes, while
// names and values stay. The list must end in an item with an empty name.
BOOL LoadItemTexts(ZpdFile* file, LPCSTR key, OptionItem* list) {
    return ForEachKeyItem(file, key, [&](DWORD item, const CHAR* name, DWORD) {
        for (OptionItem* e = list; e->szName[0]; ++e) {
            CHAR own[33] = {};
            std::memcpy(own, e->szName, 32);
            if (!SameName(own, name)) continue;
            WCHAR text[ZPD_STRING_BUFFER];
            if (ReadItemText(file, item, text)) CopyTextToField(e->szText, 48, text);
            break;
        }
        return true;
    });
}

// Fills a list from the key's items by a value rule; false when the key is missing.
template <class Rule>
bool FillList(ZpdFile* file, LPCSTR key, int list, int capacity, Rule&& rule) {
    // Checked before the clearing, so a missing key leaves the built-in entries in place. A key
    // that is present but yields no entries leaves the list empty.
    if (!ZpdFindRecord(file, key)) return false;
    OptionItem* items = g_lists[list];
    // Clears all 17 items and not just the capacity, so a shorter list from the file is not
    // followed by leftover built-in entries.
    std::memset(items, 0, sizeof(OptionItem) * kMaxEntries);
    int n = 0;
    ForEachKeyItem(file, key, [&](DWORD item, const CHAR* name, DWORD position) {
        if (n >= capacity) return false;  // items beyond the list's room are dropped
        LONG value = 0;
        // A rejected item does not advance n, so accepted entries stay contiguous. The position
        // given to the rule still counts the file's items, rejected ones included.
        if (!rule(name, position, &value)) return true;
        WCHAR text[ZPD_STRING_BUFFER] = {};
        // The buffer starts empty and the result is not checked: an item whose text cannot be read
        // still gets its entry.
        ReadItemText(file, item, text);
        SetItem(items[n++], name, value, text);
        return true;
    });
    return true;
}

}  // namespace

// Both steps clear what they fill, so repeated calls are fine and drop the texts of an earlier
// file.
void ResetDeviceLists() {
    BuiltIn();
    SeedTables();
}

// Accepts object 1, 2 or 4 and returns FALSE for other numbers or a missing key, leaving the list
// alone in both cases. It takes its reference entry from the list itself, so the built-in entries
// must be in place, as they are after ResetDeviceLists.
BOOL LoadDestinationList(ZpdFile* file, int object) {
    const int list = object == 1   ? kTextDestination
                     : object == 2 ? kImgDestination
                     : object == 4 ? kGraphDestination
                                   : -1;
    if (list < 0) return FALSE;
    const char* key = object == 1 ? "Text_Destination" : object == 2 ? "Img_Destination" : "Graph_Destination";
    // Copied before the list is cleared, because its name, value and text are needed afterwards.
    const OptionItem builtIn = g_lists[list][0];
    if (!ZpdFindRecord(file, key)) return FALSE;
    std::memset(g_lists[list], 0, sizeof(OptionItem) * kMaxEntries);
    ForEachKeyItem(file, key, [&](DWORD item, const CHAR* name, DWORD position) {
        // Only the file's first item counts. If its name differs from the built-in one, the list
        // ends up empty, even if a later item would match.
        if (position >= 1) return false;  // room for one entry and the end item
        CHAR own[33] = {};
        std::memcpy(own, builtIn.szName, 32);
        if (!SameName(own, name)) return true;  // entry i stays cleared
        WCHAR text[ZPD_STRING_BUFFER] = {};
        const bool hasText = ReadItemText(file, item, text);
        // Name and value stay the built-in ones; the file can change only the text, and the
        // built-in text returns when there is none to read.
        SetItem(g_lists[list][position], own, builtIn.nValue, hasText ? text : builtIn.szText);
        return true;
    });
    return TRUE;
}

void LoadDeviceLists(ZpdFile* file, const ModelData* model) {
    ResetDeviceLists();
    // Without a file the dialogs work with the built-in entries just set.
    if (!file) return;
    LoadDispStringTable(file, "Property_0", g_tables[kProperty0]);
    LoadDispStringTable(file, "Dlg_ColorSetting", g_tables[kDlgColorSetting]);
    // Used where the value is simply the item's place in the file: the third item gets value 2,
    // whatever its name.
    auto byPosition = [](const CHAR*, DWORD position, LONG* v) {
        *v = static_cast<LONG>(position);
        return true;
    };
    FillList(file, "RGBProf", kRgbProf, kCapacity[kRgbProf], byPosition);
    const struct {
        const char *rgb, *match, *gray, *halftone;
        int shortList, fullList, matchList, grayList, halftoneList;
        const char* NameMapRow::*column;
    } objects[] = {
        {"Text_RGBProf", "Text_RGBColorMatch", "Text_RGBGray", "Text_Halftone", kTextRgbShort, kTextRgbFull, kTextMatch,
         kTextGray, kTextHalftone, &NameMapRow::text},
        {"Img_RGBProf", "Img_RGBColorMatch", "Img_RGBGray", "Img_Halftone", kImgRgbShort, kImgRgbFull, kImgMatch,
         kImgGray, kImgHalftone, &NameMapRow::image},
        {"Graph_RGBProf", "Graph_RGBColorMatch", "Graph_RGBGray", "Graph_Halftone", kGraphRgbShort, kGraphRgbFull,
         kGraphMatch, kGraphGray, kGraphHalftone, &NameMapRow::graphics},
    };
    // One pass each for text, images and graphics. They differ only in keys, target lists and the
    // name column used for the lookup.
    for (const auto& o : objects) {
        auto rgb = [&](const CHAR* name, DWORD, LONG* v) {
            *v = MapValue(kRgbMap, o.column, name);
            return true;
        };
        // The same key is read twice, once for up to 16 entries and once for two. The short list
        // thus holds the file's first two items, whichever they are: if the first is
        // "Text_AdobeRGB1998", its first value is 128.
        const bool found = FillList(file, o.rgb, o.fullList, 16, rgb);
        if (found) FillList(file, o.rgb, o.shortList, 2, rgb);
        // Without graphics RGB profiles both graphics lists stay empty.
        if (!found && o.column == &NameMapRow::graphics) {
            // FillList left the built-in entries standing, so they have to be removed here. Text
            // and images keep theirs when their key is missing.
            std::memset(g_lists[o.shortList], 0, sizeof(OptionItem) * kMaxEntries);
            std::memset(g_lists[o.fullList], 0, sizeof(OptionItem) * kMaxEntries);
        }
        auto mapped = [&](const NameMapRow* map) {
            // The map pointer is captured by value because it is a parameter of the outer lambda
            // and is gone once that returns. The loop's o outlives the call and can be captured by
            // reference.
            return [&, map](const CHAR* name, DWORD, LONG* v) {
                *v = MapValue(map, o.column, name);
                return true;
            };
        };
        FillList(file, o.match, o.matchList, kCapacity[o.matchList], mapped(kMatchMap));
        FillList(file, o.gray, o.grayList, kCapacity[o.grayList], mapped(kGrayMap));
        FillList(file, o.halftone, o.halftoneList, kCapacity[o.halftoneList], mapped(kHalftoneMap));
    }
    // The value comes from the name and not from the place in the file: if "Simu_SWOP" is the
    // first item, entry 0 has value 1.
    FillList(file, "SimulationProf", kSimulation, 7, [](const CHAR* name, DWORD, LONG* v) {
        for (LONG i = 0; i < 7; ++i)
            if (SameName(kSimulations[i], name)) {
                *v = i;
                return true;
            }
        return false;  // other names are skipped and leave no gap
    });
    FillList(file, "DestinationProf", kDestination, kCapacity[kDestination], byPosition);
    FillList(file, "Simu_CMYKGray", kSimuCmykGray, kCapacity[kSimuCmykGray], byPosition);
    // The headings are copied only when the file has the key; otherwise the columns keep their
    // compiled texts.
    if (LoadDispStringTable(file, "Dlg_PaperSourceTraySetting", g_tables[kDlgPaperSourceTray]))
        for (const DdDispEntry* e = g_tables[kDlgPaperSourceTray]; e->szKey[0]; ++e) {
            // Skips rows that belong to a control and headings without a text.
            // "MediaTypeList_Tray" has id -1 and passes its text to the first column, while
            // "MediaType_Size" has a control id and is passed over.
            if (e->nIds[0] != -1 || !e->szText[0]) continue;
            for (MediaTypeListColumn& c : g_columns)
                if (c.szKey[0] && std::strncmp(c.szKey, e->szKey, 32) == 0) CopyTextToField(c.szText, 48, e->szText);
        }
    LoadItemTexts(file, "MediaTypeList_PaperPrf", g_unknownProfile);
    LoadWeightUnitTexts(file, "MediaType_WeightUnit", g_weightUnits);
    // This step works on the model's own weight records and not on a table of this module, so it
    // needs a model that has them.
    if (model && model->pMediaWeight) LoadWeightTextsByUnit(file, "MediaWeight_by_Unit", model->pMediaWeight);
    for (int object : {1, 2, 4}) LoadDestinationList(file, object);
    LoadItemTexts(file, "SelectEntryPaperName", g_unsetEntryName);
}

// Gives null for a number outside the enum. The pointer leads into static storage: callers must
// not free it, and should walk it to the empty name, since the number of entries depends on the
// file.
const OptionItem* DdColorListItems(int list) {
    EnsureDeviceModel();
    return list >= 0 && list < kColorListCount ? g_lists[list] : nullptr;
}
// Rows run to the first empty key; a number outside the enum gives null.
const DdDispEntry* DdDispTable(int table) {
    EnsureDeviceModel();
    return table >= 0 && table < kDispTableCount ? g_tables[table] : nullptr;
}
// Points at nine headings followed by a cleared column.
const MediaTypeListColumn* DdMediaColumns() {
    EnsureDeviceModel();
    return g_columns;
}
const OptionItem* DdUnknownPaperProfile() {
    EnsureDeviceModel();
    return g_unknownProfile;
}
const OptionItem* DdUnsetEntryPaperName() {
    EnsureDeviceModel();
    return g_unsetEntryName;
}

// Out-of-range units give an empty literal and not null, so the result can be shown without a
// check.
LPCWSTR DdWeightUnitText(int unit) {
    EnsureDeviceModel();
    return unit >= 0 && unit < WEIGHT_UNIT_COUNT ? g_weightUnits[unit].szText : u"";
}

// Returns null only for a null item on the paths decided here. Without a model, its weight-unit
// flag or weight records it returns the item's own text, a pointer into the caller's item that
// lives no longer than the item does.
LPCWSTR GetWeightItemText(const OptionItem* item, int unit) {
    if (!item) return nullptr;
    const ModelData* model = DdModel();
    if (!model || !model->MediaType_WeightUnit || !model->pMediaWeight) return item->szText;
    const MediaWeightRecord* rows = model->pMediaWeight;
    // The first record stands in when no name matches, so the lookup below always has a row to
    // work on.
    const MediaWeightRecord* row = rows;
    for (const MediaWeightRecord* r = rows; r->szName[0]; ++r)
        if (std::strncmp(r->szName, item->szName, 32) == 0) {
            row = r;
            break;
        }
    // The range is checked before narrowing to a byte, since 256 would otherwise turn into unit 0.
    // Units outside 0 to 10 are passed as 255.
    return GetIndexedTextEntry(model, row, static_cast<BYTE>(unit < 0 || unit > 10 ? 255 : unit));
}
