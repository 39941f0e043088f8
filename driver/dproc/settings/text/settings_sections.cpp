// The list and device sections of the settings text and the two compositions of sections.
#include "settings_sections.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "device/papers/papers.h"
#include "base/devmode_merge.h"
#include "base/inter_sheet_lists.h"
#include "base/locale_paper.h"
#include "base/watermark_order.h"
#include "framework/framework.h"
#include "ini_document.h"
#include "model_data.h"
#include "proc_state.h"
#include "serializer_support.h"
#include "stores/per_page_entry.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/registry.h"
#include "win/spooler.h"

namespace {

// Carries the lists, device options and custom papers of a SettingsWork to and from their text
// sections, and joins them with the header and the [OEMDEV] section into a preset or a full
// settings file. The section functions work in both directions; a list that is read gets its count
// first, then a zeroed array, then its items by key table. The compositions run the sections in a
// fixed order and carry on past one that fails. The lists belong to the work: AllocSettingsWork
// starts it empty, and FreeSettingsWork has to run before the block itself is released.
void* HeapZero(size_t bytes) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes); }
void HeapRelease(void* p) {
    if (p) HeapFree(GetProcessHeap(), 0, p);
}
// Cipher bytes are cleared where they were held, in a way the compiler keeps.
void Wipe(void* p, size_t n) {
    // Writes through a volatile pointer count as visible effects, while a plain memset of memory
    // that is not read again could be dropped.
    volatile BYTE* b = static_cast<volatile BYTE*>(p);
    while (n--) *b++ = 0;
}

// One row of a record's key table; capacity counts characters for a text and is 1 for a number.
// The tray and custom-paper tables use the same type but put the item's number behind the name. An
// offset too large for a WORD does not compile in these constexpr tables.
struct ItemKey {
    const char* name;  // after the item's prefix ("ISPerPage<n>")
    WORD offset;
    BYTE kind;
    WORD capacity;
};

// Capacity of a record's array field in its elements.
#define FIELD_CAPACITY(Record, field) static_cast<WORD>(sizeof(Record::field) / sizeof(*Record::field))
// The kind is not checked against the member's type. It must have the member's width, or a
// transfer would also touch the bytes of its neighbour.
#define PER_PAGE_KEY(name, field, kind) \
    { name, offsetof(ISPerPage, field), kind, 1 }
#define PER_PAGE_TEXT(name, field) \
    { name, offsetof(ISPerPage, field), FIELD_WTEXT, FIELD_CAPACITY(ISPerPage, field) }

// The keys of one per-page entry in their written order.
constexpr ItemKey kPerPageKeys[] = {
    PER_PAGE_TEXT(".szPageNumber", szPageNumber),
    PER_PAGE_KEY(".nPrintType", nPrintType, FIELD_I32),
    PER_PAGE_KEY(".nPaperSource", nPaperSource, FIELD_I32),
    PER_PAGE_KEY(".nFeedDirection", nFeedDirection, FIELD_I32),
    PER_PAGE_KEY(".nStaple", nStaple, FIELD_I16),
    PER_PAGE_KEY(".nStapleWidth", nStapleWidth, FIELD_I32),
    PER_PAGE_KEY(".nHolePunch", nHolePunch, FIELD_I16),
    PER_PAGE_KEY(".fgStapleEnd", fgStapleEnd, FIELD_I32),
    PER_PAGE_KEY(".fgUseTabPaper", fgUseTabPaper, FIELD_I32),
    PER_PAGE_KEY(".nOutPaperSize", nOutPaperSize, FIELD_I16),
    PER_PAGE_KEY(".byPPS_UserPaperUnit", byPPS_UserPaperUnit, FIELD_U8),
    PER_PAGE_KEY(".sizPPS_UserPaperMM.cx", sizPPS_UserPaperMM.cx, FIELD_I32),
    PER_PAGE_KEY(".sizPPS_UserPaperMM.cy", sizPPS_UserPaperMM.cy, FIELD_I32),
    PER_PAGE_KEY(".sizPPS_UserPaperIN.cx", sizPPS_UserPaperIN.cx, FIELD_I32),
    PER_PAGE_KEY(".sizPPS_UserPaperIN.cy", sizPPS_UserPaperIN.cy, FIELD_I32),
    PER_PAGE_KEY(".nPaperProFileInfoIndex", nPaperProFileInfoIndex, FIELD_I16),
    PER_PAGE_TEXT(".nPPSPPFValue.szPPFName", nPPSPPFValue.szPPFName),
    PER_PAGE_KEY(".nPPSPPFValue.nPPFIndex", nPPSPPFValue.nPPFIndex, FIELD_I16),
    PER_PAGE_KEY(".nPPSPPFValue.nPPFPaper", nPPSPPFValue.nPPFPaper, FIELD_I16),
    PER_PAGE_KEY(".nPPSPPFValue.szPPFPaperSize.cx", nPPSPPFValue.szPPFPaperSize.cx, FIELD_I32),
    PER_PAGE_KEY(".nPPSPPFValue.szPPFPaperSize.cy", nPPSPPFValue.szPPFPaperSize.cy, FIELD_I32),
    PER_PAGE_KEY(".nPPSPPFValue.nPPFFeedDirection", nPPSPPFValue.nPPFFeedDirection, FIELD_I16),
    PER_PAGE_KEY(".nPPSPPFValue.nPPFType", nPPSPPFValue.nPPFType, FIELD_I16),
    PER_PAGE_KEY(".nPPSPPFValue.nPPFWeightUnit", nPPSPPFValue.nPPFWeightUnit, FIELD_I16),
    PER_PAGE_KEY(".nPPSPPFValue.nPPFWeight", nPPSPPFValue.nPPFWeight, FIELD_I16),
    PER_PAGE_KEY(".nPPSPPFValue.nPPFColor", nPPSPPFValue.nPPFColor, FIELD_I16),
    PER_PAGE_KEY(".nPPSPPFValue.nPPFHole", nPPSPPFValue.nPPFHole, FIELD_U8),
    PER_PAGE_KEY(".nPPSGlossyMode", nPPSGlossyMode, FIELD_I32),
    PER_PAGE_TEXT(".TabText.szText", TabText.szText),
    PER_PAGE_KEY(".TabText.nTabPos", TabText.nTabPos, FIELD_I32),
    PER_PAGE_KEY(".TabText.nOrient", TabText.nOrient, FIELD_I32),
    PER_PAGE_KEY(".TabText.nPositionV", TabText.nPositionV, FIELD_I32),
    PER_PAGE_KEY(".TabText.nPositionH", TabText.nPositionH, FIELD_I32),
    PER_PAGE_TEXT(".TabText.szFontName", TabText.szFontName),
    PER_PAGE_KEY(".TabText.nStyle", TabText.nStyle, FIELD_I32),
    PER_PAGE_KEY(".TabText.dwSize", TabText.dwSize, FIELD_I32),
    PER_PAGE_KEY(".TabText.nRealTabPos", TabText.nRealTabPos, FIELD_I32),
    PER_PAGE_KEY(".TabText.TextColor", TabText.TextColor, FIELD_I32),
    PER_PAGE_KEY(".nIndex", nIndex, FIELD_I32),
};
#undef PER_PAGE_TEXT
#undef PER_PAGE_KEY

// The nine tab-paper keys: both sets of a list go under the same names.
constexpr struct {
    // The "[j]" is part of the key text itself; no index is put in its place.
    const WCHAR* key;
    WORD offset;
} kTabPaperKeys[] = {
    {u"TabPaper[j].nPaperSize", offsetof(TabPaper, nPaperSize)},
    {u"TabPaper[j].sizPaper.cx", offsetof(TabPaper, sizPaper.cx)},
    {u"TabPaper[j].sizPaper.cy", offsetof(TabPaper, sizPaper.cy)},
    {u"TabPaper[j].ofsHorzTab", offsetof(TabPaper, ofsHorzTab)},
    {u"TabPaper[j].nNumberOfTab", offsetof(TabPaper, nNumberOfTab)},
    {u"TabPaper[j].nSpaceAbove", offsetof(TabPaper, nSpaceAbove)},
    {u"TabPaper[j].nSpaceBelow", offsetof(TabPaper, nSpaceBelow)},
    {u"TabPaper[j].nGap", offsetof(TabPaper, nGap)},
    {u"TabPaper[j].nTextPosition", offsetof(TabPaper, nTextPosition)},
};
static_assert(sizeof(PerPageList::TabPaper1) == sizeof(TabPaper) && sizeof(PerPageList::TabPaper2) == sizeof(TabPaper));

// The y rows add 4 to reach the second LONG of the point. Text capacities are written out here, so
// they must change with the arrays of WatermarkRecord.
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

// The first keys of a custom paper; its image area keys ("image<n>.left", ...), paper and unit follow.
constexpr ItemKey kCustomPaperKeys[] = {
    {"name", offsetof(CustomPaperEntry, szName), FIELD_WTEXT, FIELD_CAPACITY(CustomPaperEntry, szName)},
    {"width", offsetof(CustomPaperEntry, nWidth), FIELD_I32, 1},
    {"length", offsetof(CustomPaperEntry, nLength), FIELD_I32, 1},
};

template <size_t N>
void TransferItem(SerializerFailures& f, DWORD direction, IniDocument* doc, const WCHAR* section, const char* prefix,
                  DWORD n, BYTE* item, const ItemKey (&keys)[N]) {
    // Item 3 of "WMInfo" with ".szKey" becomes "WMInfo3.szKey". The keys need not all be present:
    // TransferKey leaves the field of a missing one as it is, which in a new list is zero.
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
    // Starting from *count lets an absent key fall back to the caller's value, which then has to
    // pass the same limit.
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
BOOL TransferListCount(SerializerFailures& f, DWORD direction, IniDocument* doc, const WCHAR* section, const WCHAR* key,
                       DWORD absentCount, T*& list, DWORD& count) {
    if (direction) {
        LONG v = static_cast<LONG>(count);
        TransferLong(f, 1, doc, section, key, &v);
        return TRUE;
    }
    // absentCount is a copy, so callers may pass the very variable that count refers to, which is
    // set to 0 below.
    DWORD n = absentCount;
    // Tested ahead of the release, so that a refused count leaves the old list and its count in
    // place.
    if (!ReadCount(f, doc, section, key, SETTINGS_MAX_LIST_ITEMS, &n)) return Refuse(ERROR_INVALID_DATA);
    HeapRelease(list);
    // Pointer and count are cleared before the new allocation, so a failure there leaves an empty
    // list, not a released one.
    list = nullptr;
    count = 0;
    if (!n) return TRUE;
    list = static_cast<T*>(HeapZero(sizeof(T) * n));
    if (!list) return Refuse(ERROR_NOT_ENOUGH_MEMORY);
    // Set last, so a count above 0 implies a list.
    count = n;
    return TRUE;
}

BYTE* EntriesOf(const PerPageList* list) {
    // The pointer is copied out bytewise, which works whatever alignment the member has in the
    // record.
    BYTE* entries;
    std::memcpy(&entries, &list->pEntries, sizeof entries);
    return entries;
}

}  // namespace

BOOL HexEncodeBytes(const BYTE* bytes, DWORD length, WCHAR* text, DWORD cch) {
    // Two digits per byte and the NUL: 3 bytes need 7 units. The 64-bit product keeps a length of
    // 0x80000000 from wrapping to 0.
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
    // 0 is the result for an empty text as well as for a refused one, so the caller cannot tell
    // them apart from the result alone.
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
        // Bytes before a bad digit have already been stored, so the buffer counts only when the
        // result is not 0.
        if (hi < 0 || lo < 0) return 0;
        // "3F" gives 3 * 16 + 15 = 63.
        bytes[n++] = static_cast<BYTE>(hi * 16 + lo);
    }
    return n;
}

BOOL SerializeInterSheetSection(DWORD direction, IniDocument* doc, SettingsWork* work, const BYTE* groupFlags) {
    if (!doc || !work) return Refuse(ERROR_INVALID_PARAMETER);
    // With the group switched off a read is a success that leaves the lists in the work as they
    // are.
    if (!direction && !On(groupFlags, GROUP_PER_PAGE)) return TRUE;
    SerializerFailures f;
    for (DWORD n = 1; n <= SETTINGS_PER_PAGE_LISTS; ++n) {
        WCHAR section[32];
        NumberedKey(section, 32, "InterSheet", n, "");
        // A reference to the slot, so the list allocated below lands in the work at once and is
        // released with it even after an early return.
        PerPageList*& list = work->pLists[n - 1];
        if (direction) {
            // An empty slot writes no section; on reading, each slot gets a list, which stays
            // blank when the text lacks its section.
            if (!list) continue;
        } else {
            FreeInterSheetList(list);
            list = static_cast<PerPageList*>(HeapZero(sizeof(PerPageList)));
            if (!list) return Refuse(ERROR_NOT_ENOUGH_MEMORY);
        }
        BYTE* head = reinterpret_cast<BYTE*>(list);
        TransferKey(f, direction, doc, section, u"InterSheetListName", head + offsetof(PerPageList, szName),
                    FIELD_WTEXT, INTER_SHEET_NAME_CHARS);
        DWORD count = list->dwCount;
        if (direction) {
            LONG v = static_cast<LONG>(count);
            TransferLong(f, 1, doc, section, u"ISPerPageNum", &v);
        } else {
            // A missing count means no entries, whatever the slot held before.
            count = 0;
            if (!ReadCount(f, doc, section, u"ISPerPageNum", SETTINGS_MAX_PER_PAGE_ITEMS, &count))
                return Refuse(ERROR_INVALID_DATA);
            if (count) {
                BYTE* entries = static_cast<BYTE*>(HeapZero(static_cast<size_t>(count) * sizeof(ISPerPage)));
                if (!entries) return Refuse(ERROR_NOT_ENOUGH_MEMORY);
                std::memcpy(&list->pEntries, &entries, sizeof entries);
                // The count follows the pointer, so the list does not claim entries it lacks when
                // the allocation fails.
                list->dwCount = count;
            }
        }
        BYTE* entries = EntriesOf(list);
        // Keys count from 1 and the array from 0: ISPerPage1 goes with the entry at offset 0.
        for (DWORD j = 1; entries && j <= count; ++j)
            TransferItem(f, direction, doc, section, "ISPerPage", j, entries + (j - 1) * sizeof(ISPerPage),
                         kPerPageKeys);
        // Both sets use the same key names, so a read fills them from the same lines, and on
        // writing the order of the two sets matters.
        for (BYTE* set : {head + offsetof(PerPageList, TabPaper1), head + offsetof(PerPageList, TabPaper2)})
            for (const auto& k : kTabPaperKeys)
                TransferKey(f, direction, doc, section, k.key, set + k.offset, FIELD_I32);
    }
    return f.Result();
}

BOOL SerializeOverlaySection(DWORD direction, IniDocument* doc, SettingsWork* work, const BYTE* groupFlags,
                             LONG overlayMode) {
    if (!doc || !work) return Refuse(ERROR_INVALID_PARAMETER);
    if (!direction && !On(groupFlags, GROUP_OVERLAY)) return TRUE;
    SerializerFailures f;
    const WCHAR* section = u"Overlay";
    // Without its key the count stays that of the work, but the forms are still replaced by a new
    // zeroed array before their keys are read.
    if (!TransferListCount(f, direction, doc, section, u"FormListNum", work->nForms, work->pForms, work->nForms))
        return FALSE;
    // The mode settles which members a form is carried by, so a text has to be read under the kind
    // of mode it was written with.
    const bool files = overlayMode == 1 || overlayMode == 2;
    for (DWORD u = 1; work->pForms && u <= work->nForms; ++u) {
        OverlayFormItem& item = work->pForms[u - 1];
        WCHAR key[64];
        if (files) {
            NumberedKey(key, 64, "Form", u, ".szPath");
            // The capacities 520, 41 and 64 are written out and must not exceed the arrays of
            // OverlayFormItem.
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
    // The shared list needs both flags on reading, the private one only the watermark flag.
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
    // As with the overlay forms, a missing count falls back to the number the work holds, unlike
    // the watermark lists, which then become empty.
    if (!TransferListCount(f, direction, doc, section, u"WMOrderCnt", work->nOrder, work->pOrder, work->nOrder))
        return FALSE;
    for (DWORD u = 1; work->pOrder && u <= work->nOrder; ++u)
        TransferItem(f, direction, doc, section, "WMOrder", u, reinterpret_cast<BYTE*>(work->pOrder + (u - 1)),
                     kOrderKeys);
    return f.Result();
}

BOOL SerializeDeviceOptionSection(DWORD direction, IniDocument* doc, SettingsWork* work) {
    if (!doc || !work) return Refuse(ERROR_INVALID_PARAMETER);
    SerializerFailures f;
    DEVOPTION& dev = work->devOption;
    const WCHAR* section = u"DeviceOption";
    LONG count;
    // The count starts from the record, so a text without the key keeps it, though it must still
    // pass the range test.
    std::memcpy(&count, &dev.nOptionCount, sizeof count);
    if (direction) {
        TransferLong(f, 1, doc, section, u"OptionCount", &count);
    } else {
        TransferLong(f, 0, doc, section, u"OptionCount", &count);
        // The record has room for 64 option values; a text that names more is not ours.
        if (count < 0 || count > SETTINGS_DEVICE_OPTIONS) return Refuse(ERROR_INVALID_DATA);
        // The record takes the count only after the test, so a refused text leaves it unchanged.
        std::memcpy(&dev.nOptionCount, &count, sizeof count);
    }
    if (count < 0 || count > SETTINGS_DEVICE_OPTIONS) count = 0;  // a damaged record writes no values
    for (LONG u = 1; u <= count; ++u) {
        WCHAR key[32];
        NumberedKey(key, 32, "Option", static_cast<DWORD>(u), "");
        // Option1 goes with nOptionValue[0]; values beyond the count are left as they are.
        TransferKey(f, direction, doc, section, key, &dev.nOptionValue[u - 1], FIELD_I32);
    }
    return f.Result();
}

BOOL SerializeSourceTraySection(DWORD direction, IniDocument* doc, SettingsWork* work) {
    if (!doc || !work) return Refuse(ERROR_INVALID_PARAMETER);
    // Here the number follows the name: tray 2 gives "PaperSize2" and "PaperDir2".
    static constexpr ItemKey kTrayKeys[] = {
        {"PaperSize", offsetof(DevOptionTrayInfo, nPaperSize), FIELD_I16, 1},
        {"PaperDir", offsetof(DevOptionTrayInfo, nPaperDir), FIELD_I16, 1},
        {"PaperType", offsetof(DevOptionTrayInfo, nPaperType), FIELD_I16, 1},
        {"PaperWeight", offsetof(DevOptionTrayInfo, nPaperWeight), FIELD_I16, 1},
        {"PaperColor", offsetof(DevOptionTrayInfo, nPaperColor), FIELD_I16, 1},
        {"PaperPrePunched", offsetof(DevOptionTrayInfo, nPaperPrePunched), FIELD_U8, 1},
    };
    SerializerFailures f;
    for (DWORD k = 1; k <= DEVOPTION_TRAY_COUNT; ++k) {
        BYTE* row = reinterpret_cast<BYTE*>(&work->devOption.TrayInfo[k - 1]);
        for (const ItemKey& key : kTrayKeys) {
            WCHAR name[32];
            NumberedKey(name, 32, key.name, k, "");
            TransferKey(f, direction, doc, u"SourceTraySetting", name, row + key.offset, key.kind);
        }
    }
    return f.Result();
}

// The printer's device user password and its SNMP read community are secrets: a settings file carries
// neither (the export leaves them out and a read passes over them), so none sits in a file a user keeps.
BOOL SerializeAcquisitionSection(DWORD direction, IniDocument* doc, HANDLE, SettingsWork* work) {
    if (!doc || !work) return Refuse(ERROR_INVALID_PARAMETER);
    // The spelling is part of the text format: a file written with it is only found under the same
    // letters.
    const WCHAR* section = u"AcquistionSetting";
    SerializerFailures f;
    DEVOPTION& dev = work->devOption;
    TransferKey(f, direction, doc, section, u"AutoAcquisition", &dev.nAutoAcquisition, FIELD_I16);
    TransferKey(f, direction, doc, section, u"CustomAcquisition", &dev.bCustomAcquisition, FIELD_U8);
    TransferKey(f, direction, doc, section, u"IPAddress", dev.szIPAddress, FIELD_WTEXT,
                FIELD_CAPACITY(DEVOPTION, szIPAddress));
    return f.Result();
}

BOOL SerializeInitialSettingSection(DWORD direction, IniDocument* doc, SettingsWork* work) {
    if (!doc || !work) return Refuse(ERROR_INVALID_PARAMETER);
    // Member pointers to SHORT make the compiler refuse a field whose width does not fit
    // FIELD_I16, which offset tables cannot do.
    static constexpr struct {
        const WCHAR* key;
        SHORT DEVOPTION::*field;
    } kKeys[] = {
        {u"EMFSpool", &DEVOPTION::nEMFSpool},
        {u"DisplayConstMsg", &DEVOPTION::nDisplayConstMsg},
        {u"UseServerForm", &DEVOPTION::nUseServerForm},
        {u"FirstSheetAll", &DEVOPTION::nFirstSheetAll},
        {u"HardSecurityMode", &DEVOPTION::nHardSecurityMode},
    };
    SerializerFailures f;
    for (const auto& k : kKeys)
        TransferKey(f, direction, doc, u"InitialSetting", k.key, &(work->devOption.*k.field), FIELD_I16);
    return f.Result();
}

BOOL SerializeCustomPaperSection(DWORD direction, IniDocument* doc, SettingsWork* work) {
    if (!doc || !work) return Refuse(ERROR_INVALID_PARAMETER);
    const WCHAR* section = u"CustomPaper";
    SerializerFailures f;
    // The work keeps the block as the bytes the printer stores; the keys go through its record.
    static_assert(sizeof(CustomPaperBlock) == SETTINGS_CUSTOM_PAPER_BYTES &&
                  CUSTOM_PAPER_BLOCK_SLOTS == SETTINGS_CUSTOM_PAPER_ENTRIES);
    CustomPaperBlock block;
    // Working on a copy means a refused count leaves the work untouched, and the record can be
    // reached through its type rather than as raw bytes.
    std::memcpy(&block, work->customPapers, sizeof block);
    SHORT count = block.nLocal;
    if (direction) {
        TransferKey(f, 1, doc, section, u"PaperCount", &count, FIELD_I16);
    } else {
        TransferKey(f, 0, doc, section, u"PaperCount", &count, FIELD_I16);
        // The block has 29 entries; a text that counts more (or fewer than none) is not ours.
        if (count < 0 || count > SETTINGS_CUSTOM_PAPER_ENTRIES) return Refuse(ERROR_INVALID_DATA);
        block.nLocal = count;
    }
    if (count < 0 || count > SETTINGS_CUSTOM_PAPER_ENTRIES) count = 0;
    static constexpr ItemKey kRect[] = {
        {".left", offsetof(CustomPaperEntry, nImageLeft), FIELD_I32, 1},
        {".top", offsetof(CustomPaperEntry, nImageTop), FIELD_I32, 1},
        {".right", offsetof(CustomPaperEntry, nImageRight), FIELD_I32, 1},
        {".bottom", offsetof(CustomPaperEntry, nImageBottom), FIELD_I32, 1},
    };
    for (SHORT i = 1; i <= count; ++i) {
        CustomPaperEntry& entry = block.Entries[i - 1];
        BYTE* bytes = reinterpret_cast<BYTE*>(&entry);
        WCHAR key[48];
        for (const ItemKey& k : kCustomPaperKeys) {
            NumberedKey(key, 48, k.name, static_cast<DWORD>(i), "");
            TransferKey(f, direction, doc, section, key, bytes + k.offset, k.kind, k.capacity);
        }
        for (const ItemKey& r : kRect) {
            // Entry 2 gives "image2.left" to "image2.bottom", while its other keys end in the
            // number, as in "width2".
            NumberedKey(key, 48, "image", static_cast<DWORD>(i), r.name);
            TransferKey(f, direction, doc, section, key, bytes + r.offset, r.kind);
        }
        NumberedKey(key, 48, "paper", static_cast<DWORD>(i), "");
        // As FIELD_I16 a stored 40000 is written as 40000 - 65536 = -25536; a read keeps the low
        // 16 bits, so the same bits come back.
        TransferKey(f, direction, doc, section, key, &entry.wPaper, FIELD_I16);
        NumberedKey(key, 48, "unit", static_cast<DWORD>(i), "");
        TransferKey(f, direction, doc, section, key, &entry.wUnit, FIELD_I16);
    }
    // Entries beyond the count go back with the bytes they had; writing leaves the work alone.
    if (!direction) std::memcpy(work->customPapers, &block, sizeof block);
    return f.Result();
}

namespace {

// Without a model the mode is 0, which carries forms by name, not by path.
LONG OverlayModeOf(const ModelData* model) { return model ? model->Overlay_DlgType : 0; }

// The list sections of both compositions, in their order.
void ListSections(SerializerFailures& f, DWORD direction, IniDocument* doc, SettingsWork* work, const BYTE* flags,
                  LONG overlayMode) {
    // Each section reports through Check, so a refused one does not keep the following ones from
    // being moved; the last failure gives the error.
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
    // Points into the header of the work, so the flags must be filled in before a read; the header
    // keys do not include them.
    const BYTE* flags = work->header.groupFlags;
    f.Check(ReadWriteEasySetHeader(direction, doc, nullptr, &work->header, nullptr));
    // A preset without a settings record skips this section without failing. FALSE takes the
    // C_PRESET rows and leaves out the C_FILE rows.
    if (work->pOemDev) f.Check(SerializeOEMDevSection(direction, doc, FALSE, work->pOemDev, flags, nullptr));
    ListSections(f, direction, doc, work, flags, OverlayModeOf(ProcModel()));
    return f.Result();
}

BOOL SerializeSettingsFileFor(const OemDevTextModel& model, LONG overlayMode, DWORD direction, IniDocument* doc,
                              HANDLE hPrinter, SettingsWork* work) {
    if (!doc || !work || !work->pOemDev) return Refuse(ERROR_INVALID_PARAMETER);
    // A full file is read with each group on, whatever flags the work's header holds; with the
    // paper-type flag set the media-type rule of the [OEMDEV] section does not come into play.
    static const BYTE kAllOn[SETTINGS_GROUP_FLAGS] = {1, 1, 1, 1, 1, 1, 1, 1};
    SerializerFailures f;
    f.Check(ReadWriteEasySetHeader(direction, doc, nullptr, &work->header, nullptr));
    f.Check(SerializeOEMDevSectionFor(model, direction, doc, TRUE, work->pOemDev, kAllOn, nullptr));
    if (!direction) {
        // Cleared after the [OEMDEV] section has been read, so a value in the text does not last.
        work->pOemDev->bPPTRmvWhiteBkg = 0;
    }
    // TransferLong needs a LONG, so the value goes through a local and back; an absent key brings
    // back the same bits.
    LONG excel = static_cast<LONG>(work->excelJobCtrl);
    TransferLong(f, direction, doc, u"ExcelJobCtrl", u"ExcelJobCtrl", &excel);
    work->excelJobCtrl = static_cast<DWORD>(excel);
    ListSections(f, direction, doc, work, kAllOn, overlayMode);
    f.Check(SerializeDeviceOptionSection(direction, doc, work));
    f.Check(SerializeSourceTraySection(direction, doc, work));
    f.Check(SerializeAcquisitionSection(direction, doc, hPrinter, work));
    f.Check(SerializeInitialSettingSection(direction, doc, work));
    TransferKey(f, direction, doc, u"Vistaloom", u"Vistaloom", &work->devOption.bVistaloom, FIELD_U8);
    f.Check(SerializeCustomPaperSection(direction, doc, work));
    return f.Result();
}

BOOL SerializeSettingsFile(DWORD direction, IniDocument* doc, HANDLE hPrinter, SettingsWork* work) {
    const ModelData* model = ProcModel();
    return SerializeSettingsFileFor(OemDevTextModelOf(model), OverlayModeOf(model), direction, doc, hPrinter, work);
}

SettingsWork* AllocSettingsWork() {
    // Zeroed memory makes each list pointer null, so FreeSettingsWork can be called on a work that
    // was filled only in part.
    auto* work = static_cast<SettingsWork*>(HeapZero(sizeof(SettingsWork)));
    if (!work) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return work;
}

void FreeSettingsWork(SettingsWork* work) {
    // Releases what the work owns but neither the work itself, which the caller releases
    // afterwards, nor pOemDev, which is borrowed.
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
    // The block is still allocated here, so these two arrays are overwritten before the caller
    // gives it back to the heap.
    Wipe(work->userPass, sizeof work->userPass);
    Wipe(work->community, sizeof work->community);
}

namespace {

SettingsWork* BuildFromPreset(HANDLE hPrinter, const SettingsFileHeader* header, OEMDEV* settings, bool allGroups) {
    // At least one character of text is required; the caller vouches that cbText bytes really
    // follow the header.
    if (!header || !settings || header->cbText < sizeof(WCHAR)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SettingsWork* work = AllocSettingsWork();
    if (!work) return nullptr;
    std::memcpy(&work->header, header, sizeof *header);
    // Only the copy in the work is changed; the caller's header keeps its flags.
    if (allGroups) std::memset(work->header.groupFlags, 1, SETTINGS_GROUP_FLAGS);
    // The caller's record is filled directly and not released with the work; after a failure it
    // may hold part of the text's values.
    work->pOemDev = settings;
    const auto* text = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(header) + sizeof *header);
    // The text starts right behind the header; dividing drops an odd last byte, so 101 bytes count
    // as 50 characters.
    IniDocument* doc = IniDocumentFromText(text, header->cbText / sizeof(WCHAR));
    BOOL ok = doc ? SerializePresetText(0, doc, hPrinter, work) : FALSE;
    // Saved before the calls below, which may change the last error.
    const DWORD error = GetLastError();
    // Runs after the text is read, so the mono defaults have the last word.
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
    // Group by group, the flags in the caller's header decide what is read.
    return BuildFromPreset(hPrinter, header, settings, false);
}

SettingsWork* BuildSettingsFromPresetAll(HANDLE hPrinter, const SettingsFileHeader* header, OEMDEV* settings) {
    // Reads each group, even one that the header has off.
    return BuildFromPreset(hPrinter, header, settings, true);
}
