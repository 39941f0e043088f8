// The option lists of the user interface that some defaults are named in: which of a key's items
// the display-text loader keeps in the list, in which position, and the value each kept option
// stands for. The defaults need only the row that the key's default names, so the list is walked,
// not built.
#include "defaults_internal.h"

namespace defaults_detail {
namespace {

struct UiName {
    const char* name;  // for the per-object lists, the part after the object prefix
    LONG value;
    bool registered;  // a stamp the device holds
};

enum class Ui : BYTE {
    Texts,              // the built-in list; the file gives only texts
    FromData,           // the built-in options the key names, in the key's order
    FromDataIfFlagged,  // as FromData when the key entry has flag 0x100, else as Texts
    Fixed,              // the key's items with one of the names, up to the capacity
    ByName,             // every item up to the capacity, value by name (else 0)
    Position,           // every item up to the capacity, value its position
    Destination,        // only the automatic item, and only as the first item
};

struct UiList {
    const char* key;
    Ui kind;
    const UiName* names;
    DWORD count;
    DWORD capacity;      // rows the list holds before its end row
    DWORD fullCapacity;  // for the profile lists: rows of the full list (capacity is the short one)
    const char* prefix;  // object prefix of the names (null: the names are whole)
};

#define N(table) table, sizeof(table) / sizeof(table[0])

constexpr UiName kColorSetting[] = {{"Color_Auto", 0, false},   {"Color_Doc", 1, false}, {"Color_Photo", 2, false},
                                    {"Color_Presen", 3, false}, {"Color_DTP", 4, false}, {"Color_Web", 5, false},
                                    {"Color_CAD", 6, false},    {"Color_ICM", 7, false}, {"Color_Custom", 8, false},
                                    {"Color_Disable", 9, false}};
constexpr UiName kColorMatch[] = {
    {"Vivid", 0, false}, {"Photographic", 1, false}, {"Proof", 2, false}, {"Match", 3, false}};
constexpr UiName kRGBGray[] = {{"4Color", 0, false}, {"BandG", 1, false}, {"BlackOnly", 2, false}};
constexpr UiName kHalftone[] = {{"UltraDetail", 0, false}, {"Detail", 1, false}, {"Smooth", 2, false}};
constexpr UiName kGraphHalftone[] = {{"UltraDetail", 0, false},
                                     {"Detail", 1, false},
                                     {"Smooth", 2, false},
                                     {"HalftoneText", 3, false},
                                     {"HalftoneImage", 4, false}};
constexpr UiName kRGBProfiles[] = {{"DeviceRGB", 0, false},      {"sRGB", 1, false},
                                   {"AdobeRGB1998", 128, false}, {"AppleRGB", 129, false},
                                   {"CIERGB", 130, false},       {"ColorMatchRGB", 131, false},
                                   {"NTSC1953", 132, false},     {"PAL", 133, false},
                                   {"SMPTE_C", 134, false},      {"sRGB_MS", 135, false},
                                   {"WideGamutRGB", 136, false}, {"SMPTE_240M", 137, false},
                                   {"EFIRGB", 138, false},       {"sRGB_Standard", 139, false},
                                   {"ProPhotoRGB", 140, false},  {"BlueAdjust", 141, false}};
constexpr UiName kDestAuto[] = {{"DestAuto", 0, false}};
constexpr UiName kSimulation[] = {
    {"Simu_None", 0, false}, {"Simu_SWOP", 1, false}, {"Simu_Euroscale", 2, false}, {"Simu_CommercialPress", 3, false},
    {"Simu_TOYO", 4, false}, {"Simu_DIC", 5, false},  {"Simu_JapanColor", 6, false}};
constexpr UiName kBindingPortrait[] = {
    {"LongEdgeLeft", 0, false}, {"LongEdgeRight", 1, false}, {"ShortEdgeTop", 6, false}, {"ShortEdgeBottom", 7, false}};
constexpr UiName kBindingLandscape[] = {
    {"LongEdgeTop", 2, false}, {"LongEdgeBottom", 3, false}, {"ShortEdgeLeft", 4, false}, {"ShortEdgeRight", 5, false}};
constexpr UiName kPureBlack[] = {{"OT_Auto", 0, false}, {"OT_PureBlack_OFF", 1, false}, {"OT_PureBlack_ON", 2, false}};
constexpr UiName kPrintWithBlack[] = {
    {"PrnBk_TextAndGraphics", 0, false}, {"PrnBk_All", 1, false}, {"PrnBk_Text", 2, false}};
constexpr UiName kBlankRatio[] = {{"ChkBlankRatio_75", 75, false}, {"ChkBlankRatio_50", 50, false}};
constexpr UiName kEdgeType[] = {{"EdgeB", 0, false}, {"EdgeC", 1, false}, {"EdgeD", 2, false}};
constexpr UiName kFontDownload[] = {{"FontDownloadAuto", 0, false},
                                    {"OutlineDownload", 1, false},
                                    {"BitmapDownload", 2, false},
                                    {"NativeTTDownload", 3, false}};
constexpr UiName kHeaderPosition[] = {
    {"HFE_HeaderLeft", 1, false}, {"HFE_HeaderCenter", 2, false}, {"HFE_HeaderRight", 3, false}};
constexpr UiName kFooterPosition[] = {
    {"HFE_FooterLeft", 1, false}, {"HFE_FooterCenter", 2, false}, {"HFE_FooterRight", 3, false}};
constexpr UiName kCopyProtectOp[] = {{"CP_CopyGuard", 1, false},
                                     {"CP_PasswordCopy", 2, false},
                                     {"CP_CopyProtect", 3, false},
                                     {"CP_RepeatableStamp", 4, false}};
// The copy-protect strings: the eight fixed stamps and the eight stamps registered in the device.
constexpr UiName kCopyProtectStrings[] = {
    {"CPE_InvalidCopy", 1, false},    {"CPE_COPY", 2, false},           {"CPE_Invalid", 3, false},
    {"CPE_InternalUse", 4, false},    {"CPE_Confidential", 5, false},   {"CPE_DRAFT", 6, false},
    {"CPE_TopSecret", 7, false},      {"CPE_IllegalCopy", 8, false},    {"CPE_MachineSetting1", 1, true},
    {"CPE_MachineSetting2", 2, true}, {"CPE_MachineSetting3", 3, true}, {"CPE_MachineSetting4", 4, true},
    {"CPE_MachineSetting5", 5, true}, {"CPE_MachineSetting6", 6, true}, {"CPE_MachineSetting7", 7, true},
    {"CPE_MachineSetting8", 8, true}};
constexpr UiName kCopyProtectPatterns[] = {{"CPE_CP_Pattern1", 1, false}, {"CPE_CP_Pattern2", 2, false},
                                           {"CPE_CP_Pattern3", 3, false}, {"CPE_CP_Pattern4", 4, false},
                                           {"CPE_CP_Pattern5", 5, false}, {"CPE_CP_Pattern6", 6, false},
                                           {"CPE_CP_Pattern7", 7, false}, {"CPE_CP_Pattern8", 8, false}};
constexpr UiName kCopySecurityPatterns[] = {{"CSE_CP_Pattern1", 1, false}, {"CSE_CP_Pattern2", 2, false},
                                            {"CSE_CP_Pattern3", 3, false}, {"CSE_CP_Pattern4", 4, false},
                                            {"CSE_CP_Pattern5", 5, false}, {"CSE_CP_Pattern6", 6, false},
                                            {"CSE_CP_Pattern7", 7, false}, {"CSE_CP_Pattern8", 8, false}};
// The copy-protect lists of the driver-drawn mode.
constexpr UiName kDriverStrings[] = {
    {"CPDE_String1", 1, false}, {"CPDE_String2", 2, false}, {"CPDE_String3", 3, false},
    {"CPDE_String4", 4, false}, {"CPDE_String5", 5, false}, {"CPDE_String6", 6, false},
    {"CPDE_String7", 7, false}, {"CPDE_String8", 8, false}, {"CPDE_Custom", 100, false}};
constexpr UiName kDriverPatterns[] = {
    {"CPDE_Pattern1", 1, false}, {"CPDE_Pattern2", 2, false}, {"CPDE_Pattern3", 3, false}, {"CPDE_Pattern4", 4, false},
    {"CPDE_Pattern5", 5, false}, {"CPDE_Pattern6", 6, false}, {"CPDE_Pattern7", 7, false}, {"CPDE_Pattern8", 8, false}};

const UiList kUiLists[] = {
    {"ColorSetting", Ui::ByName, N(kColorSetting), 9, 0, nullptr},
    {"Text_RGBColorMatch", Ui::ByName, N(kColorMatch), 4, 0, "Text_"},
    {"Img_RGBColorMatch", Ui::ByName, N(kColorMatch), 4, 0, "Img_"},
    {"Graph_RGBColorMatch", Ui::ByName, N(kColorMatch), 4, 0, "Graph_"},
    {"Text_RGBGray", Ui::ByName, N(kRGBGray), 3, 0, "Text_"},
    {"Img_RGBGray", Ui::ByName, N(kRGBGray), 3, 0, "Img_"},
    {"Graph_RGBGray", Ui::ByName, N(kRGBGray), 3, 0, "Graph_"},
    {"Text_Halftone", Ui::ByName, N(kHalftone), 3, 0, "Text_"},
    {"Img_Halftone", Ui::ByName, N(kHalftone), 3, 0, "Img_"},
    {"Graph_Halftone", Ui::ByName, N(kGraphHalftone), 5, 0, "Graph_"},
    {"Text_RGBProf", Ui::ByName, N(kRGBProfiles), 2, 16, "Text_"},
    {"Img_RGBProf", Ui::ByName, N(kRGBProfiles), 2, 16, "Img_"},
    {"Graph_RGBProf", Ui::ByName, N(kRGBProfiles), 2, 16, "Graph_"},
    {"Text_Destination", Ui::Destination, N(kDestAuto), 1, 0, "Text_"},
    {"Img_Destination", Ui::Destination, N(kDestAuto), 1, 0, "Img_"},
    {"Graph_Destination", Ui::Destination, N(kDestAuto), 1, 0, "Graph_"},
    {"RGBProf", Ui::Position, nullptr, 0, 2, 0, nullptr},
    {"DestinationProf", Ui::Position, nullptr, 0, 1, 0, nullptr},
    {"Simu_CMYKGray", Ui::Position, nullptr, 0, 3, 0, nullptr},
    {"SimulationProf", Ui::Fixed, N(kSimulation), 7, 0, nullptr},
    {"BindingEdge_PRN_Portrait", Ui::Fixed, N(kBindingPortrait), 4, 0, nullptr},
    {"BindingEdge_PRN_Landscape", Ui::Fixed, N(kBindingLandscape), 4, 0, nullptr},
    {"ColAdj_PureBlack", Ui::Fixed, N(kPureBlack), 3, 0, nullptr},
    {"PrintWithBlack_op", Ui::Fixed, N(kPrintWithBlack), 3, 0, nullptr},
    {"ChkBlankRatio_op", Ui::Fixed, N(kBlankRatio), 2, 0, nullptr},
    {"EdgeType_op", Ui::FromData, N(kEdgeType), 0, 0, nullptr},
    {"FontDownload", Ui::FromDataIfFlagged, N(kFontDownload), 0, 0, nullptr},
    {"HFE_HeaderPosition", Ui::Texts, N(kHeaderPosition), 0, 0, nullptr},
    {"HFE_FooterPosition", Ui::Texts, N(kFooterPosition), 0, 0, nullptr},
    {"CopyProtect_op", Ui::FromData, N(kCopyProtectOp), 0, 0, nullptr},
    {"CPE_StringTYPE3_op", Ui::FromData, N(kCopyProtectStrings), 0, 0, nullptr},
    {"CPE_CP_Pattern", Ui::FromData, N(kCopyProtectPatterns), 0, 0, nullptr},
    {"CSE_CP_Pattern", Ui::FromData, N(kCopySecurityPatterns), 0, 0, nullptr},
    {"CPDE_String", Ui::FromData, N(kDriverStrings), 0, 0, nullptr},
    {"CPDE_Pattern", Ui::FromData, N(kDriverPatterns), 0, 0, nullptr},
};

#undef N

// The entry of the list's names that name stands for, or null.
const UiName* FindUiName(const UiList& list, const char* name) {
    const char* rest = name;
    if (list.prefix != nullptr) {
        const size_t length = std::strlen(list.prefix);
        for (size_t i = 0; i < length; ++i) {
            const char a = rest[i], b = list.prefix[i];
            if (a == 0 || ((a >= 'A' && a <= 'Z') ? a + 32 : a) != ((b >= 'A' && b <= 'Z') ? b + 32 : b))
                return nullptr;
        }
        rest += length;
    }
    for (DWORD i = 0; i < list.count; ++i)
        if (SameName(rest, list.names[i].name)) return &list.names[i];
    return nullptr;
}

struct Found {
    LONG value = 0;
    DWORD textOffset = 0;
    bool registered = false;
};

// Walks the key's items as the loader keeps them and stops at the row named wanted.
bool FindRow(ZpdFile* file, const UiList& list, bool full, const char* wanted, Found* found) {
    KeyItems items;
    if (!FindKeyItems(file, list.key, &items)) return false;
    Ui kind = list.kind;
    if (kind == Ui::FromDataIfFlagged) kind = (items.key.flags & ZPD_KEY_FLAG_DISPLAY_LIST) ? Ui::FromData : Ui::Texts;

    if (kind == Ui::Texts) {
        const UiName* name = FindUiName(list, wanted);
        if (name == nullptr) return false;
        found->value = name->value;
        found->registered = name->registered;
        // The row's text is the file's item of that name, when there is one.
        for (DWORD i = 0; i < items.header.count; ++i) {
            ItemHead head;
            char itemName[32];
            if (ReadItemHead(file, ItemOffset(file, items, i), &head) &&
                ReadName(file, head.name, itemName, sizeof(itemName)) && SameName(itemName, wanted)) {
                found->textOffset = head.text;
                break;
            }
        }
        return true;
    }

    DWORD limit = items.header.count;
    if (kind == Ui::FromData && list.count < limit) limit = list.count;
    const DWORD capacity = (list.fullCapacity != 0 && full) ? list.fullCapacity : list.capacity;
    DWORD kept = 0;
    for (DWORD i = 0; i < limit; ++i) {
        if (capacity != 0 && kept >= capacity) break;
        ItemHead head;
        char itemName[32];
        if (!ReadItemHead(file, ItemOffset(file, items, i), &head) ||
            !ReadName(file, head.name, itemName, sizeof(itemName)))
            continue;  // an item without a readable name makes no row
        const UiName* name = FindUiName(list, itemName);
        LONG value = 0;
        switch (kind) {
            case Ui::FromData:
            case Ui::Fixed:
                if (name == nullptr) continue;
                value = name->value;
                break;
            case Ui::ByName: value = name != nullptr ? name->value : 0; break;
            case Ui::Position: value = static_cast<LONG>(kept); break;
            case Ui::Destination:
                // Only the automatic item makes a row, at its own position: a row after an empty one is
                // past the list's end.
                if (name == nullptr || i != 0) return false;
                value = 0;
                break;
            default: return false;
        }
        if (SameName(itemName, wanted)) {
            found->value = value;
            found->textOffset = head.text;
            found->registered = name != nullptr && name->registered;
            return true;
        }
        ++kept;
    }
    return false;
}

}  // namespace

bool ReadUiDefaultOption(ZpdFile* file, const char* key, bool full, LONG* pValue, WCHAR* pszText, bool* pRegistered) {
    if (file == nullptr || key == nullptr) return false;
    const UiList* list = nullptr;
    for (const UiList& candidate : kUiLists)
        if (SameName(candidate.key, key)) list = &candidate;
    if (list == nullptr) return false;
    char wanted[128];
    if (!DefaultName(file, key, wanted)) return false;
    Found found;
    if (!FindRow(file, *list, full, wanted, &found)) return false;
    if (pValue != nullptr) *pValue = found.value;
    if (pRegistered != nullptr) *pRegistered = found.registered;
    if (pszText != nullptr) {
        WCHAR text[41] = {};
        if (ReadText(file, found.textOffset, text, 40)) std::memcpy(pszText, text, sizeof(text));
    }
    return true;
}

}  // namespace defaults_detail
