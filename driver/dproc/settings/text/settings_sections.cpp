// The list and device sections of the settings text and the two compositions of sections.
#include "settings_sections.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "dproc_internal.h"
#include "framework/framework.h"
#include "ini_document.h"
#include "model_data.h"
#include "proc_state.h"
#include "serializer_support.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/registry.h"
#include "win/spooler.h"

namespace {

void* HeapZero(size_t bytes) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes); }
void HeapRelease(void* p) {
    if (p) HeapFree(GetProcessHeap(), 0, p);
}
// Cipher bytes are cleared where they were held, in a way the compiler keeps.
void Wipe(void* p, size_t n) {
    volatile BYTE* b = static_cast<volatile BYTE*>(p);
    while (n--) *b++ = 0;
}

struct ItemKey {
    const char* name;                // after the item's prefix ("ISPerPage<n>")
    WORD offset;
    BYTE kind;
    WORD capacity;
};

// The keys of one per-page entry in their written order.
constexpr ItemKey kPerPageKeys[] = {
    {".szPageNumber", 0, FIELD_WTEXT, 33},
    {".nPrintType", 66, FIELD_I32, 1},
    {".nPaperSource", 70, FIELD_I32, 1},
    {".nFeedDirection", 74, FIELD_I32, 1},
    {".nStaple", 78, FIELD_I16, 1},
    {".nStapleWidth", 80, FIELD_I32, 1},
    {".nHolePunch", 84, FIELD_I16, 1},
    {".fgStapleEnd", 86, FIELD_I32, 1},
    {".fgUseTabPaper", 90, FIELD_I32, 1},
    {".nOutPaperSize", 1056, FIELD_I16, 1},
    {".byPPS_UserPaperUnit", 1058, FIELD_U8, 1},
    {".sizPPS_UserPaperMM.cx", 1059, FIELD_I32, 1},
    {".sizPPS_UserPaperMM.cy", 1063, FIELD_I32, 1},
    {".sizPPS_UserPaperIN.cx", 1067, FIELD_I32, 1},
    {".sizPPS_UserPaperIN.cy", 1071, FIELD_I32, 1},
    {".nPaperProFileInfoIndex", 1075, FIELD_I16, 1},
    {".nPPSPPFValue.szPPFName", 1077, FIELD_WTEXT, 64},
    {".nPPSPPFValue.nPPFIndex", 1205, FIELD_I16, 1},
    {".nPPSPPFValue.nPPFPaper", 1207, FIELD_I16, 1},
    {".nPPSPPFValue.szPPFPaperSize.cx", 1209, FIELD_I32, 1},
    {".nPPSPPFValue.szPPFPaperSize.cy", 1213, FIELD_I32, 1},
    {".nPPSPPFValue.nPPFFeedDirection", 1217, FIELD_I16, 1},
    {".nPPSPPFValue.nPPFType", 1219, FIELD_I16, 1},
    {".nPPSPPFValue.nPPFWeightUnit", 1221, FIELD_I16, 1},
    {".nPPSPPFValue.nPPFWeight", 1223, FIELD_I16, 1},
    {".nPPSPPFValue.nPPFColor", 1225, FIELD_I16, 1},
    {".nPPSPPFValue.nPPFHole", 1227, FIELD_U8, 1},
    {".nPPSGlossyMode", 1228, FIELD_I32, 1},
    {".TabText.szText", 94, FIELD_WTEXT, 301},
    {".TabText.nTabPos", 696, FIELD_I32, 1},
    {".TabText.nOrient", 700, FIELD_I32, 1},
    {".TabText.nPositionV", 704, FIELD_I32, 1},
    {".TabText.nPositionH", 708, FIELD_I32, 1},
    {".TabText.szFontName", 712, FIELD_WTEXT, 32},
    {".TabText.nStyle", 776, FIELD_I32, 1},
    {".TabText.dwSize", 780, FIELD_I32, 1},
    {".TabText.nRealTabPos", 784, FIELD_I32, 1},
    {".TabText.TextColor", 788, FIELD_I32, 1},
    {".nIndex", 792, FIELD_I32, 1},
};

// The nine tab-paper keys: both sets of a list go under the same names.
constexpr const WCHAR* kTabPaperKeys[] = {
    u"TabPaper[j].nPaperSize", u"TabPaper[j].sizPaper.cx", u"TabPaper[j].sizPaper.cy",
    u"TabPaper[j].ofsHorzTab", u"TabPaper[j].nNumberOfTab", u"TabPaper[j].nSpaceAbove",
    u"TabPaper[j].nSpaceBelow", u"TabPaper[j].nGap", u"TabPaper[j].nTextPosition",
};

constexpr ItemKey kWatermarkKeys[] = {
    {".szKey", offsetof(WatermarkRecord, szKey), FIELD_ATEXT, 32},
    {".szWmkTitle", offsetof(WatermarkRecord, szWmkTitle), FIELD_WTEXT, 32},
    {".szWmkStr", offsetof(WatermarkRecord, szWmkStr), FIELD_WTEXT, 129},
    {".szFontName", offsetof(WatermarkRecord, szFontName), FIELD_WTEXT, 32},
    {".nStyle", offsetof(WatermarkRecord, nStyle), FIELD_I16, 1},
    {".wSize", offsetof(WatermarkRecord, wSize), FIELD_U16, 1},
    {".crColor", offsetof(WatermarkRecord, crColor), FIELD_I32, 1},
    {".nAngle", offsetof(WatermarkRecord, nAngle), FIELD_I16, 1},
    {".ptWmkPos.x", offsetof(WatermarkRecord, ptWmkPos), FIELD_I32, 1},
    {".ptWmkPos.y", offsetof(WatermarkRecord, ptWmkPos) + 4, FIELD_I32, 1},
    {".ptStrPOS.x", offsetof(WatermarkRecord, ptStrPOS), FIELD_I32, 1},
    {".ptStrPOS.y", offsetof(WatermarkRecord, ptStrPOS) + 4, FIELD_I32, 1},
    {".wFrame", offsetof(WatermarkRecord, wFrame), FIELD_U16, 1},
    {".bBkGrnd", offsetof(WatermarkRecord, bBkGrnd), FIELD_U8, 1},
    {".bFstPg", offsetof(WatermarkRecord, bFstPg), FIELD_U8, 1},
    {".bMultiStamp", offsetof(WatermarkRecord, bMultiStamp), FIELD_U8, 1},
};

constexpr ItemKey kOrderKeys[] = {
    {".szKey", offsetof(WatermarkOrderEntry, szKey), FIELD_ATEXT, 32},
    {".bPublic", offsetof(WatermarkOrderEntry, bPublic), FIELD_I32, 1},
    {".szName", offsetof(WatermarkOrderEntry, szName), FIELD_WTEXT, 32},
};

constexpr ItemKey kCustomPaperKeys[] = {
    {"name", 0, FIELD_WTEXT, 36}, {"width", 72, FIELD_I32, 1}, {"length", 76, FIELD_I32, 1},
    {"image", 80, FIELD_I32, 1},  // the four rectangle keys follow from here
};

template <size_t N>
void TransferItem(SerializerFailures& f, DWORD direction, IniDocument* doc, const WCHAR* section, const char* prefix,
                  DWORD n, BYTE* item, const ItemKey (&keys)[N]) {
    for (const ItemKey& k : keys) {
        WCHAR key[160];
        NumberedKey(key, 160, prefix, n, k.name);
        TransferKey(f, direction, doc, section, key, item + k.offset, k.kind, k.capacity);
    }
}

bool On(const BYTE* flags, int which) { return flags && flags[which]; }

BOOL Refuse(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// A count read from a text: absent leaves *count; a value outside 0..limit is refused.
bool ReadCount(SerializerFailures& f, IniDocument* doc, const WCHAR* section, const WCHAR* key, DWORD limit,
               DWORD* count) {
    LONG v = static_cast<LONG>(*count);
    TransferLong(f, 0, doc, section, key, &v);
    if (v < 0 || static_cast<DWORD>(v) > limit) return false;
    *count = static_cast<DWORD>(v);
    return true;
}

// The count of a list section: written from count, or read (absent: absentCount) into a new zeroed
// array of that many items that replaces the old one. 0 with the last error for a refused count or
// no memory.
template <class T>
BOOL TransferListCount(SerializerFailures& f, DWORD direction, IniDocument* doc, const WCHAR* section,
                       const WCHAR* key, DWORD absentCount, T*& list, DWORD& count) {
    if (direction) {
        LONG v = static_cast<LONG>(count);
        TransferLong(f, 1, doc, section, key, &v);
        return TRUE;
    }
    DWORD n = absentCount;
    if (!ReadCount(f, doc, section, key, SETTINGS_MAX_LIST_ITEMS, &n)) return Refuse(ERROR_INVALID_DATA);
    HeapRelease(list);
    list = nullptr;
    count = 0;
    if (!n) return TRUE;
    list = static_cast<T*>(HeapZero(sizeof(T) * n));
    if (!list) return Refuse(ERROR_NOT_ENOUGH_MEMORY);
    count = n;
    return TRUE;
}

BYTE* EntriesOf(const PerPageList* list) {
    BYTE* entries;
    std::memcpy(&entries, &list->pEntries, sizeof entries);
    return entries;
}

}  // namespace

BOOL HexEncodeBytes(const BYTE* bytes, DWORD length, WCHAR* text, DWORD cch) {
    if (!text || cch < 2ull * length + 1 || (length && !bytes)) return FALSE;
    static const char digits[] = "0123456789ABCDEF";
    for (DWORD i = 0; i < length; ++i) {
        text[2 * i] = static_cast<WCHAR>(digits[bytes[i] >> 4]);
        text[2 * i + 1] = static_cast<WCHAR>(digits[bytes[i] & 15]);
    }
    text[2 * length] = 0;
    return TRUE;
}

DWORD HexDecodeBytes(const WCHAR* text, BYTE* bytes, DWORD capacity) {
    if (!bytes || !text) return 0;
    DWORD len = 0;
    while (text[len]) ++len;
    if (capacity < (len + 1) / 2) return 0;
    auto digit = [](WCHAR c) -> int {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        return -1;
    };
    if (len % 2) return 0;
    DWORD n = 0;
    for (DWORD i = 0; i < len; i += 2) {
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return 0;
        bytes[n++] = static_cast<BYTE>(hi * 16 + lo);
    }
    return n;
}

BOOL SerializeInterSheetSection(DWORD direction, IniDocument* doc, SettingsWork* work, const BYTE* groupFlags) {
    if (!doc || !work) return Refuse(ERROR_INVALID_PARAMETER);
    if (!direction && !On(groupFlags, GROUP_PER_PAGE)) return TRUE;
    SerializerFailures f;
    for (DWORD n = 1; n <= SETTINGS_PER_PAGE_LISTS; ++n) {
        WCHAR section[32];
        NumberedKey(section, 32, "InterSheet", n, "");
        PerPageList*& list = work->pLists[n - 1];
        if (direction) {
            if (!list) continue;
        } else {
            FreeInterSheetList(list);
            list = static_cast<PerPageList*>(HeapZero(sizeof(PerPageList)));
            if (!list) return Refuse(ERROR_NOT_ENOUGH_MEMORY);
        }
        BYTE* head = reinterpret_cast<BYTE*>(list);
        TransferKey(f, direction, doc, section, u"InterSheetListName", head + offsetof(PerPageList, szName), FIELD_WTEXT,
                    INTER_SHEET_NAME_CHARS);
        DWORD count = list->dwCount;
        if (direction) {
            LONG v = static_cast<LONG>(count);
            TransferLong(f, 1, doc, section, u"ISPerPageNum", &v);
        } else {
            count = 0;
            if (!ReadCount(f, doc, section, u"ISPerPageNum", SETTINGS_MAX_PER_PAGE_ITEMS, &count))
                return Refuse(ERROR_INVALID_DATA);
            if (count) {
                BYTE* entries = static_cast<BYTE*>(HeapZero(static_cast<size_t>(count) * PER_PAGE_ENTRY_SIZE));
                if (!entries) return Refuse(ERROR_NOT_ENOUGH_MEMORY);
                std::memcpy(&list->pEntries, &entries, sizeof entries);
                list->dwCount = count;
            }
        }
        BYTE* entries = EntriesOf(list);
        for (DWORD j = 1; entries && j <= count; ++j)
            TransferItem(f, direction, doc, section, "ISPerPage", j, entries + (j - 1) * PER_PAGE_ENTRY_SIZE, kPerPageKeys);
        for (BYTE* set : {head + offsetof(PerPageList, TabPaper1), head + offsetof(PerPageList, TabPaper2)})
            for (size_t k = 0; k < 9; ++k) TransferKey(f, direction, doc, section, kTabPaperKeys[k], set + 4 * k, FIELD_I32);
    }
    return f.Result();
}

BOOL SerializeOverlaySection(DWORD direction, IniDocument* doc, SettingsWork* work, const BYTE* groupFlags,
                             LONG overlayMode) {
    if (!doc || !work) return Refuse(ERROR_INVALID_PARAMETER);
    if (!direction && !On(groupFlags, GROUP_OVERLAY)) return TRUE;
    SerializerFailures f;
    const WCHAR* section = u"Overlay";
    if (!TransferListCount(f, direction, doc, section, u"FormListNum", work->nForms, work->pForms, work->nForms))
        return FALSE;
    const bool files = overlayMode == 1 || overlayMode == 2;
    for (DWORD u = 1; work->pForms && u <= work->nForms; ++u) {
        OverlayFormItem& item = work->pForms[u - 1];
        WCHAR key[64];
        if (files) {
            NumberedKey(key, 64, "Form", u, ".szPath");
            TransferKey(f, direction, doc, section, key, item.szPath, FIELD_WTEXT, 520);
        } else {
            NumberedKey(key, 64, "Form", u, ".szFname");
            TransferKey(f, direction, doc, section, key, item.szFname, FIELD_ATEXT, 41);
            NumberedKey(key, 64, "Form", u, ".szFormName");
            TransferKey(f, direction, doc, section, key, item.szFormName, FIELD_ATEXT, 64);
            NumberedKey(key, 64, "Form", u, ".dwSrcType");
            TransferKey(f, direction, doc, section, key, &item.dwSrcType, FIELD_I32);
        }
    }
    return f.Result();
}

BOOL SerializeWatermarkSection(DWORD selector, DWORD direction, IniDocument* doc, SettingsWork* work,
                               const BYTE* groupFlags) {
    if (!doc || !work) return Refuse(ERROR_INVALID_PARAMETER);
    const bool shared = selector == 1;
    if (!direction && (!On(groupFlags, GROUP_WATERMARK) || (shared && !On(groupFlags, GROUP_SHARED_WATERMARK))))
        return TRUE;
    const WCHAR* section = shared ? u"Watermark_Public" : u"Watermark_Private";
    WatermarkRecord*& list = shared ? work->pShared : work->pPrivate;
    DWORD& count = shared ? work->nShared : work->nPrivate;
    SerializerFailures f;
    // Without its count a watermark section is an empty list.
    if (!TransferListCount(f, direction, doc, section, u"WMInfoCnt", 0, list, count)) return FALSE;
    for (DWORD u = 1; list && u <= count; ++u)
        TransferItem(f, direction, doc, section, "WMInfo", u, reinterpret_cast<BYTE*>(list + (u - 1)), kWatermarkKeys);
    return f.Result();
}

BOOL SerializeWatermarkOrderSection(DWORD direction, IniDocument* doc, SettingsWork* work, const BYTE* groupFlags) {
    if (!doc || !work) return Refuse(ERROR_INVALID_PARAMETER);
    if (!direction && !On(groupFlags, GROUP_WATERMARK)) return TRUE;
    const WCHAR* section = u"Watermark_Order";
    SerializerFailures f;
    if (!TransferListCount(f, direction, doc, section, u"WMOrderCnt", work->nOrder, work->pOrder, work->nOrder))
        return FALSE;
    for (DWORD u = 1; work->pOrder && u <= work->nOrder; ++u)
        TransferItem(f, direction, doc, section, "WMOrder", u, reinterpret_cast<BYTE*>(work->pOrder + (u - 1)), kOrderKeys);
    return f.Result();
}

BOOL SerializeDeviceOptionSection(DWORD direction, IniDocument* doc, SettingsWork* work) {
    if (!doc || !work) return Refuse(ERROR_INVALID_PARAMETER);
    SerializerFailures f;
    BYTE* dev = reinterpret_cast<BYTE*>(&work->devOption);
    const WCHAR* section = u"DeviceOption";
    LONG count;
    std::memcpy(&count, dev + 6980, 4);
    if (direction) {
        TransferLong(f, 1, doc, section, u"OptionCount", &count);
    } else {
        TransferLong(f, 0, doc, section, u"OptionCount", &count);
        // The record has room for 64 option values; a text that names more is not ours.
        if (count < 0 || count > SETTINGS_DEVICE_OPTIONS) return Refuse(ERROR_INVALID_DATA);
        std::memcpy(dev + 6980, &count, 4);
    }
    if (count < 0 || count > SETTINGS_DEVICE_OPTIONS) count = 0;  // a damaged record writes no values
    for (LONG u = 1; u <= count; ++u) {
        WCHAR key[32];
        NumberedKey(key, 32, "Option", static_cast<DWORD>(u), "");
        TransferKey(f, direction, doc, section, key, dev + 6984 + 4 * (u - 1), FIELD_I32);
    }
    return f.Result();
}

BOOL SerializeSourceTraySection(DWORD direction, IniDocument* doc, SettingsWork* work) {
    if (!doc || !work) return Refuse(ERROR_INVALID_PARAMETER);
    static constexpr ItemKey kTrayKeys[] = {
        {"PaperSize", 36, FIELD_I16, 1},  {"PaperDir", 38, FIELD_I16, 1},    {"PaperType", 40, FIELD_I16, 1},
        {"PaperWeight", 42, FIELD_I16, 1}, {"PaperColor", 44, FIELD_I16, 1}, {"PaperPrePunched", 46, FIELD_U8, 1},
    };
    SerializerFailures f;
    BYTE* dev = reinterpret_cast<BYTE*>(&work->devOption);
    for (DWORD k = 1; k <= 12; ++k)
        for (const ItemKey& key : kTrayKeys) {
            WCHAR name[32];
            NumberedKey(name, 32, key.name, k, "");
            TransferKey(f, direction, doc, u"SourceTraySetting", name, dev + (k - 1) * 564 + key.offset, key.kind);
        }
    return f.Result();
}

// The printer's device user password and its SNMP read community are secrets: a settings file carries
// neither (the export leaves them out and a read passes over them), so none sits in a file a user keeps.
BOOL SerializeAcquisitionSection(DWORD direction, IniDocument* doc, HANDLE, SettingsWork* work) {
    if (!doc || !work) return Refuse(ERROR_INVALID_PARAMETER);
    const WCHAR* section = u"AcquistionSetting";
    SerializerFailures f;
    BYTE* dev = reinterpret_cast<BYTE*>(&work->devOption);
    TransferKey(f, direction, doc, section, u"AutoAcquisition", dev + 6848, FIELD_I16);
    TransferKey(f, direction, doc, section, u"CustomAcquisition", dev + 6850, FIELD_U8);
    TransferKey(f, direction, doc, section, u"IPAddress", dev + 6852, FIELD_WTEXT, 64);
    return f.Result();
}

BOOL SerializeInitialSettingSection(DWORD direction, IniDocument* doc, SettingsWork* work) {
    if (!doc || !work) return Refuse(ERROR_INVALID_PARAMETER);
    static constexpr struct { const WCHAR* key; WORD offset; } kKeys[] = {
        {u"EMFSpool", 7240}, {u"DisplayConstMsg", 7242}, {u"UseServerForm", 7244},
        {u"FirstSheetAll", 7246}, {u"HardSecurityMode", 7248},
    };
    SerializerFailures f;
    BYTE* dev = reinterpret_cast<BYTE*>(&work->devOption);
    for (const auto& k : kKeys) TransferKey(f, direction, doc, u"InitialSetting", k.key, dev + k.offset, FIELD_I16);
    return f.Result();
}

BOOL SerializeCustomPaperSection(DWORD direction, IniDocument* doc, SettingsWork* work) {
    if (!doc || !work) return Refuse(ERROR_INVALID_PARAMETER);
    const WCHAR* section = u"CustomPaper";
    SerializerFailures f;
    SHORT count;
    std::memcpy(&count, work->customPapers, 2);
    if (direction) {
        TransferKey(f, 1, doc, section, u"PaperCount", &count, FIELD_I16);
    } else {
        TransferKey(f, 0, doc, section, u"PaperCount", &count, FIELD_I16);
        // The block has 29 entries; a text that counts more (or fewer than none) is not ours.
        if (count < 0 || count > SETTINGS_CUSTOM_PAPER_ENTRIES) return Refuse(ERROR_INVALID_DATA);
        std::memcpy(work->customPapers, &count, 2);
    }
    if (count < 0 || count > SETTINGS_CUSTOM_PAPER_ENTRIES) count = 0;
    static constexpr ItemKey kRect[] = {
        {".left", 80, FIELD_I32, 1}, {".top", 84, FIELD_I32, 1}, {".right", 88, FIELD_I32, 1}, {".bottom", 92, FIELD_I32, 1},
    };
    for (SHORT i = 1; i <= count; ++i) {
        BYTE* entry = work->customPapers + 4 + (i - 1) * 100;
        WCHAR key[48];
        for (size_t k = 0; k < 3; ++k) {
            NumberedKey(key, 48, kCustomPaperKeys[k].name, static_cast<DWORD>(i), "");
            TransferKey(f, direction, doc, section, key, entry + kCustomPaperKeys[k].offset, kCustomPaperKeys[k].kind,
                        kCustomPaperKeys[k].capacity);
        }
        for (const ItemKey& r : kRect) {
            NumberedKey(key, 48, "image", static_cast<DWORD>(i), r.name);
            TransferKey(f, direction, doc, section, key, entry + r.offset, r.kind);
        }
        NumberedKey(key, 48, "paper", static_cast<DWORD>(i), "");
        TransferKey(f, direction, doc, section, key, entry + 96, FIELD_I16);
        NumberedKey(key, 48, "unit", static_cast<DWORD>(i), "");
        TransferKey(f, direction, doc, section, key, entry + 98, FIELD_I16);
    }
    return f.Result();
}

namespace {

LONG OverlayModeOf(const ModelData* model) { return model ? model->Overlay_DlgType : 0; }

// The list sections of both compositions, in their order.
void ListSections(SerializerFailures& f, DWORD direction, IniDocument* doc, SettingsWork* work, const BYTE* flags,
                  LONG overlayMode) {
    f.Check(SerializeInterSheetSection(direction, doc, work, flags));
    f.Check(SerializeOverlaySection(direction, doc, work, flags, overlayMode));
    f.Check(SerializeWatermarkSection(0, direction, doc, work, flags));
    f.Check(SerializeWatermarkSection(1, direction, doc, work, flags));
    f.Check(SerializeWatermarkOrderSection(direction, doc, work, flags));
}

}  // namespace

BOOL SerializePresetText(DWORD direction, IniDocument* doc, HANDLE, SettingsWork* work) {
    if (!doc || !work) return Refuse(ERROR_INVALID_PARAMETER);
    SerializerFailures f;
    const BYTE* flags = work->header.groupFlags;
    f.Check(ReadWriteEasySetHeader(direction, doc, nullptr, &work->header, nullptr));
    if (work->pOemDev) f.Check(SerializeOEMDevSection(direction, doc, FALSE, work->pOemDev, flags, nullptr));
    ListSections(f, direction, doc, work, flags, OverlayModeOf(ProcModel()));
    return f.Result();
}

BOOL SerializeSettingsFileFor(const OemDevTextModel& model, LONG overlayMode, DWORD direction, IniDocument* doc,
                              HANDLE hPrinter, SettingsWork* work) {
    if (!doc || !work || !work->pOemDev) return Refuse(ERROR_INVALID_PARAMETER);
    static const BYTE kAllOn[SETTINGS_GROUP_FLAGS] = {1, 1, 1, 1, 1, 1, 1, 1};
    SerializerFailures f;
    f.Check(ReadWriteEasySetHeader(direction, doc, nullptr, &work->header, nullptr));
    f.Check(SerializeOEMDevSectionFor(model, direction, doc, TRUE, work->pOemDev, kAllOn, nullptr));
    if (!direction) {
        work->pOemDev->bPPTRmvWhiteBkg = 0;
    }
    LONG excel = static_cast<LONG>(work->excelJobCtrl);
    TransferLong(f, direction, doc, u"ExcelJobCtrl", u"ExcelJobCtrl", &excel);
    work->excelJobCtrl = static_cast<DWORD>(excel);
    ListSections(f, direction, doc, work, kAllOn, overlayMode);
    f.Check(SerializeDeviceOptionSection(direction, doc, work));
    f.Check(SerializeSourceTraySection(direction, doc, work));
    f.Check(SerializeAcquisitionSection(direction, doc, hPrinter, work));
    f.Check(SerializeInitialSettingSection(direction, doc, work));
    TransferKey(f, direction, doc, u"Vistaloom", u"Vistaloom", reinterpret_cast<BYTE*>(&work->devOption) + 6846, FIELD_U8);
    f.Check(SerializeCustomPaperSection(direction, doc, work));
    return f.Result();
}

BOOL SerializeSettingsFile(DWORD direction, IniDocument* doc, HANDLE hPrinter, SettingsWork* work) {
    const ModelData* model = ProcModel();
    return SerializeSettingsFileFor(OemDevTextModelOf(model), OverlayModeOf(model), direction, doc, hPrinter, work);
}

SettingsWork* AllocSettingsWork() {
    auto* work = static_cast<SettingsWork*>(HeapZero(sizeof(SettingsWork)));
    if (!work) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return work;
}

void FreeSettingsWork(SettingsWork* work) {
    if (!work) return;
    for (PerPageList*& list : work->pLists) {
        FreeInterSheetList(list);
        list = nullptr;
    }
    HeapRelease(work->pForms);
    HeapRelease(work->pShared);
    HeapRelease(work->pPrivate);
    HeapRelease(work->pOrder);
    work->pForms = nullptr;
    work->pShared = work->pPrivate = nullptr;
    work->pOrder = nullptr;
    work->nForms = work->nShared = work->nPrivate = work->nOrder = 0;
    for (ProfileNameList& p : work->profiles) {
        HeapRelease(p.pNames);
        p = ProfileNameList{};
    }
    Wipe(work->userPass, sizeof work->userPass);
    Wipe(work->community, sizeof work->community);
}

namespace {

SettingsWork* BuildFromPreset(HANDLE hPrinter, const SettingsFileHeader* header, OEMDEV* settings, bool allGroups) {
    if (!header || !settings || header->cbText < sizeof(WCHAR)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SettingsWork* work = AllocSettingsWork();
    if (!work) return nullptr;
    std::memcpy(&work->header, header, sizeof *header);
    if (allGroups) std::memset(work->header.groupFlags, 1, SETTINGS_GROUP_FLAGS);
    work->pOemDev = settings;
    const auto* text = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(header) + sizeof *header);
    IniDocument* doc = IniDocumentFromText(text, header->cbText / sizeof(WCHAR));
    BOOL ok = doc ? SerializePresetText(0, doc, hPrinter, work) : FALSE;
    const DWORD error = GetLastError();
    if (ok && IsMonoDriver(hPrinter, nullptr)) SetMonoDefaults(settings);
    FreeIniDocument(doc);
    if (!ok) {
        FreeSettingsWork(work);
        HeapRelease(work);
        SetLastError(error);
        return nullptr;
    }
    return work;
}

}  // namespace

SettingsWork* BuildSettingsFromPreset(HANDLE hPrinter, const SettingsFileHeader* header, OEMDEV* settings) {
    return BuildFromPreset(hPrinter, header, settings, false);
}

SettingsWork* BuildSettingsFromPresetAll(HANDLE hPrinter, const SettingsFileHeader* header, OEMDEV* settings) {
    return BuildFromPreset(hPrinter, header, settings, true);
}
