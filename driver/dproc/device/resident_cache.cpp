// The printer-resident colour store: the cache in the page work area, filled from the device's
// colour status through the device-dependent library or from the user's registry copy, completed
// with the model's and the built-in first entries, and the per-user profile-record lists.
#include "device/resident_cache.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "device_list_records.h"
#include "constraints/constraint_work_area.h"
#include "device/page_start.h"
#include "device/wait_dialog.h"
#include "device/devconfig.h"
#include "device_query_records.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/work_area.h"
#include "model_data.h"
#include "texts/ui_texts.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "win/memory.h"
#include "win/registry.h"
#include "win/strings.h"
#include "texts/message_ids.h"

namespace {

// Past the device-communication fields, below the constraint engine's.
constexpr size_t kResidentCacheOffset = 275000;

// Must match the library's export, as the address from DDProcEntryPoint is cast to this type
// unchecked.
typedef BOOL(WINAPI* PFN_ColorConfigStatus)(LPCSTR, DeviceColorConfig*, LPCSTR);
// The room in a DeviceColorConfig: up to 8 configurations, and up to 50 entries in the tone curve
// list and in each profile list. AnswerCountsFit holds the device's counts to these limits.
constexpr LONG kDeviceConfigs = 8, kDeviceEntries = 50;

const WCHAR kResidentKey[] = u"Printer Resident";

// Writing through a volatile pointer keeps the compiler from dropping the clearing of a buffer
// that is not read again.
void Wipe(void* p, size_t n) {
    volatile BYTE* b = static_cast<volatile BYTE*>(p);
    while (n--) *b++ = 0;
}

// At most `chars` characters of the text, the rest of the field zeroed.
void CopyName(WCHAR* field, const WCHAR* text, size_t chars) {
    std::memset(field, 0, RESIDENT_NAME_CHARS * sizeof(WCHAR));
    // One character is always left for the terminator, whatever limit the caller passes.
    if (chars > RESIDENT_NAME_CHARS - 1) chars = RESIDENT_NAME_CHARS - 1;
    for (size_t i = 0; i < chars && text && text[i]; ++i) field[i] = text[i];
}

// Clears the entry first, so a reused slot keeps nothing of its former name. Each entry starts
// with the warning icon.
void SetEntry(ResidentListEntry& e, SHORT id, const WCHAR* name, size_t chars) {
    std::memset(&e, 0, sizeof e);
    e.wIcon = RESIDENT_ICON_WARNING;
    e.nId = id;
    CopyName(e.szName, name, chars);
}

// The built-in first entry of a list: its display text from the model data's section.
void SetBuiltInEntry(ResidentListEntry& e, LPCSTR section, LPCSTR key) {
    // The identifier RESIDENT_ID_BUILT_IN sets these entries apart from the device's own, which
    // ValidateResidentSelections depends on.
    WCHAR text[RESIDENT_NAME_CHARS] = {};
    BuiltInItemText(section, key, text, RESIDENT_NAME_CHARS);
    SetEntry(e, RESIDENT_ID_BUILT_IN, text, RESIDENT_NAME_CHARS - 1);
}

// Copies the screen availability from the cache to the constraint engine's work area. It has to
// follow every change of those fields, or the constraints would go on working with the old values.
void SyncScreens(SheetPage* session, const PrinterResidentCache* c) {
    ConstraintWorkArea* w = WorkAreaFields(GetSessionWorkArea(session));
    if (!w || !c) return;
    // This order is the index order of ScreenAvailability, and CopyAnswer reads the device's
    // screens in the same order.
    const SHORT screens[8] = {c->ESAvlImgDot2,       c->ESAvlImgLine1,          c->ESAvlImgLine2,
                              c->ESAvlImgStochastic, c->ESAvlTxtGraphDot2,      c->ESAvlTxtGraphLine1,
                              c->ESAvlTxtGraphLine2, c->ESAvlTxtGraphStochastic};
    w->bResidentScreensLoaded = c->valid != 0;
    for (int i = 0; i < 8; ++i) w->ScreenAvailability[i] = screens[i];
}

// Counts the model's own colour configurations, which take the first places in the list. The count
// stops at the list's capacity, so it can serve directly as the index of the first device entry.
LONG ModelConfigCount(const ModelData* m) {
    LONG k = 0;
    for (const OptionItem* o = m ? m->pColAdj_ColConf : nullptr; o && o->szName[0] && k < RESIDENT_LIST_ENTRIES;
         o = NextOptionItem(o))
        ++k;
    return k;
}

// ---- registry ----

HKEY OpenPart(SheetPage* session, LPCWSTR sub, bool create, REGSAM access) {
    HKEY user = nullptr;
    if (!OpenUserPrinterRegKey(GetSessionPrinter(session), &user)) return nullptr;
    WCHAR path[128];
    if (sub && sub[0])
        wnsprintfW(path, 128, u"%s\\%s", kResidentKey, sub);
    else
        lstrcpynW(path, kResidentKey, 128);
    HKEY key = nullptr;
    const LONG rc = create ? RegCreateKeyExW(user, path, 0, nullptr, 0, access, nullptr, &key, nullptr)
                           : RegOpenKeyExW(user, path, 0, access, &key);
    // The opened subkey stays valid on its own, so the parent can be closed here whatever the
    // result.
    RegCloseKey(user);
    return rc == ERROR_SUCCESS ? key : nullptr;
}

// Does the same for a printer handle instead of a session, and hands back the error code because
// ReadRecords and WriteRecords return it to their callers.
HKEY OpenPrinterPart(HANDLE printer, LPCWSTR sub, bool create, LONG* error) {
    HKEY user = nullptr;
    *error = ERROR_FILE_NOT_FOUND;
    if (!OpenUserPrinterRegKey(printer, &user)) return nullptr;
    WCHAR path[128];
    wnsprintfW(path, 128, u"%s\\%s", kResidentKey, sub);
    HKEY key = nullptr;
    *error = create ? RegCreateKeyExW(user, path, 0, nullptr, 0, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, nullptr,
                                      &key, nullptr)
                    : RegOpenKeyExW(user, path, 0, KEY_READ, &key);
    RegCloseKey(user);
    return *error == ERROR_SUCCESS ? key : nullptr;
}

bool ReadDword(HKEY key, LPCWSTR name, DWORD* out) {
    DWORD type = 0, size = sizeof *out;
    // The size test rejects a value shorter than four bytes, which would leave part of the number
    // unset.
    return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size) == ERROR_SUCCESS &&
           size == sizeof *out;
}
bool WriteDword(HKEY key, LPCWSTR name, LONG value) {
    // A negative number is sign-extended, so -1 is stored as 0xFFFFFFFF; the loaders keep the low
    // 16 bits and get -1 back.
    const DWORD v = static_cast<DWORD>(value);
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) == ERROR_SUCCESS;
}

// Ties a list number of ResidentListOf to its registry key and value names. The names are the
// stored format: changing one makes copies already saved unreadable.
struct ListPart {
    int list;
    LPCWSTR sub, count, value;
};
const ListPart kConfigs = {1, u"Color Configurations", u"ColorConfigNum", u"ColorConfigList"};
const ListPart kTones = {2, u"ToneCurves", u"ToneCurvesNum", u"ToneCurvesList"};
const ListPart kSources = {3, u"RGB Source Profiles", u"RGBSrcProfileNum", u"RGBSrcProfileList"};
const ListPart kDestinations = {4, u"Destination Profiles", u"CMProfileNum", u"CMProfileList"};
// The names of the two values say CMYK, but they hold list 5, the device links of the image
// setting.
const ListPart kDevLinks = {5, u"RGB DeviceLink Profiles", u"CMYKProfileNum", u"CMYKProfileList"};

// Reads one list from the user's copy into the cache. Success needs both the count and the list
// value; in every failure after the cache was found, the last index is left at 0.
BOOL LoadList(SheetPage* session, const ListPart& part) {
    ResidentList* l = ResidentListOf(GetPrinterResidentCache(session), part.list);
    if (!l) return FALSE;
    l->nLastIndex = 0;
    // Full access rather than read access, because a damaged copy is deleted through this same
    // key.
    HKEY key = OpenPart(session, part.sub, false, KEY_ALL_ACCESS);
    if (!key) return FALSE;
    DWORD count = 0;
    if (!ReadDword(key, part.count, &count)) {
        RegCloseKey(key);
        return FALSE;
    }
    // The count value holds the last index, not a number of entries. 0xFFFF becomes -1, which
    // stands for an empty list and is accepted.
    const SHORT last = static_cast<SHORT>(count & 0xFFFF);
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[RESIDENT_LIST_BYTES]());
    DWORD type = 0, size = RESIDENT_LIST_BYTES;
    const LONG rc = buffer ? RegQueryValueExW(key, part.value, nullptr, &type, buffer.get(), &size) : ERROR_OUTOFMEMORY;
    // A last index past the list's 51 entries is a damaged copy, as is a value longer than the list.
    const bool badCount = last >= RESIDENT_LIST_ENTRIES;
    BOOL ok = FALSE;
    if (rc == ERROR_SUCCESS && !badCount) {
        std::memcpy(l->Entries, buffer.get(), size < RESIDENT_LIST_BYTES ? size : RESIDENT_LIST_BYTES);
        l->nLastIndex = last;
        // The index is taken over only together with the entries, so it never describes entries
        // that were not read.
        ok = TRUE;
    } else if (rc == ERROR_MORE_DATA || (rc == ERROR_SUCCESS && badCount)) {
        l->nLastIndex = 0;
        std::memset(l->Entries, 0, RESIDENT_LIST_BYTES);
        // Both values go, so the next load finds no copy instead of meeting the same damage again.
        RegDeleteValueW(key, part.count);
        RegDeleteValueW(key, part.value);
    } else {
        l->nLastIndex = 0;
    }
    RegCloseKey(key);
    return ok;
}

// Writes the last index and then the entries at full size, used or not, so that a later load gets
// the complete block back.
BOOL SaveList(SheetPage* session, const ListPart& part) {
    const ResidentList* l = ResidentListOf(GetPrinterResidentCache(session), part.list);
    if (!l) return FALSE;
    HKEY key = OpenPart(session, part.sub, true, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE);
    if (!key) return FALSE;
    const SHORT last = l->nLastIndex;
    BOOL ok = WriteDword(key, part.count, last) &&
              RegSetValueExW(key, part.value, 0, REG_BINARY, reinterpret_cast<const BYTE*>(l->Entries),
                             RESIDENT_LIST_BYTES) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

// The defaults in loading order: a text field or a 16-bit number.
struct DefaultValue {
    LPCWSTR name;
    size_t text;    // offset of a text field, or 0
    size_t number;  // offset of a number field, or 0
};
// The registry value takes its name from the field, so renaming a field of PrinterResidentCache
// also renames the stored value and separates it from copies already saved.
#define TEXT_FIELD(f) \
    { u## #f, offsetof(PrinterResidentCache, f), 0 }
#define NUMBER_FIELD(f) \
    { u## #f, 0, offsetof(PrinterResidentCache, f) }
// LoadValues and SaveValues go through the rows in this order and stop at the first failure, so a
// row's place decides what has been handled by then.
const DefaultValue kDefaults[] = {
    TEXT_FIELD(ColorConfigDefaultFileName),    NUMBER_FIELD(CPRGBDefaultProfileColorConv),
    TEXT_FIELD(CPRGBDefaultProfileName),       NUMBER_FIELD(CPRGBDefaultProfileImage),
    NUMBER_FIELD(CPRGBDefaultProfileGraphics), NUMBER_FIELD(CPRGBDefaultProfileText),
    NUMBER_FIELD(CPDefaultDestProfileMethod),  TEXT_FIELD(CPDefaultDestProfileFileName),
    TEXT_FIELD(CPDefaultDevLinkNameImage),     TEXT_FIELD(CPDefaultDevLinkNameGraphics),
    TEXT_FIELD(CPDefaultDevLinkNameText),      TEXT_FIELD(ToneCurvesDefaultFileName),
    NUMBER_FIELD(CCDefaultReplaceColorMode),
};
const DefaultValue kScreens[] = {
    NUMBER_FIELD(ESAvlImgDot2),       NUMBER_FIELD(ESAvlImgLine1),           NUMBER_FIELD(ESAvlImgLine2),
    NUMBER_FIELD(ESAvlImgStochastic), NUMBER_FIELD(ESAvlTxtGraphDot2),       NUMBER_FIELD(ESAvlTxtGraphLine1),
    NUMBER_FIELD(ESAvlTxtGraphLine2), NUMBER_FIELD(ESAvlTxtGraphStochastic),
};
#undef TEXT_FIELD
#undef NUMBER_FIELD

// Reads each row's value straight into the field at its offset. A missing value or one too long
// for its field ends the load with FALSE, while the fields before it have already been replaced.
template <size_t N>
BOOL LoadValues(SheetPage* session, LPCWSTR sub, const DefaultValue (&values)[N]) {
    auto* c = reinterpret_cast<BYTE*>(GetPrinterResidentCache(session));
    if (!c) return FALSE;
    HKEY key = OpenPart(session, sub, false, KEY_READ);
    if (!key) return FALSE;
    BOOL ok = TRUE;
    for (const DefaultValue& v : values) {
        DWORD type = 0;
        // A nonzero text offset marks a text row, so a text field must not lie at the very start
        // of the cache.
        if (v.text) {
            BYTE text[RESIDENT_NAME_CHARS * sizeof(WCHAR)] = {};
            DWORD size = sizeof text;
            if (RegQueryValueExW(key, v.name, nullptr, &type, text, &size) != ERROR_SUCCESS) {
                ok = FALSE;
                break;
            }
            // Registry text need not end in a zero, so the last character is forced to one.
            text[sizeof text - 1] = text[sizeof text - 2] = 0;
            std::memcpy(c + v.text, text, sizeof text);
        } else {
            DWORD number = 0;
            if (!ReadDword(key, v.name, &number)) {
                ok = FALSE;
                break;
            }
            // Fields are 16 bits wide but stored as 32, so only the low half counts: 0xFFFFFFFF
            // becomes -1.
            const SHORT low = static_cast<SHORT>(number & 0xFFFF);
            std::memcpy(c + v.number, &low, sizeof low);
        }
    }
    RegCloseKey(key);
    return ok;
}

// The counterpart of LoadValues: it creates the key when needed and stops at the first value that
// cannot be written.
template <size_t N>
BOOL SaveValues(SheetPage* session, LPCWSTR sub, const DefaultValue (&values)[N]) {
    const auto* c = reinterpret_cast<const BYTE*>(GetPrinterResidentCache(session));
    if (!c) return FALSE;
    HKEY key = OpenPart(session, sub, true, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE);
    if (!key) return FALSE;
    BOOL ok = TRUE;
    for (const DefaultValue& v : values) {
        if (v.text) {
            WCHAR text[RESIDENT_NAME_CHARS] = {};
            std::memcpy(text, c + v.text, sizeof text);
            text[RESIDENT_NAME_CHARS - 1] = 0;
            // The stored size counts the terminator but not the unused rest of the field.
            const DWORD bytes = static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(WCHAR));
            ok = RegSetValueExW(key, v.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) == ERROR_SUCCESS;
        } else {
            SHORT number = 0;
            std::memcpy(&number, c + v.number, sizeof number);
            ok = WriteDword(key, v.name, number);
        }
        if (!ok) break;
    }
    RegCloseKey(key);
    return ok;
}

// ---- the device's answer ----

// The counts of the answer within what it can hold; false for a count it cannot.
bool AnswerCountsFit(const DeviceColorConfig& a) {
    // The casts turn a negative count into a very large one, so a single comparison rejects both:
    // -1 becomes 4294967295, which is above 50.
    const DWORD counts[] = {static_cast<DWORD>(a.nToneCurveCount), static_cast<DWORD>(a.profiles[0].nCount),
                            static_cast<DWORD>(a.profiles[1].nCount), static_cast<DWORD>(a.profiles[2].nCount)};
    for (DWORD c : counts)
        if (c > static_cast<DWORD>(kDeviceEntries)) return false;
    return static_cast<DWORD>(a.nConfigCount) <= static_cast<DWORD>(kDeviceConfigs);
}

// A device list of names (profiles) from entry 1 on, ids from 0.
void CopyNames(ResidentList& l, const DeviceProfileList& names, bool entries) {
    const LONG n = names.nCount;
    // Entry 0 is kept free for the built-in item, so the last index equals the count. Three names
    // fill entries 1 to 3 with identifiers 0 to 2 and give a last index of 3.
    l.nLastIndex = static_cast<SHORT>(n);
    for (LONG j = 0; entries && j < n; ++j) SetEntry(l.Entries[1 + j], static_cast<SHORT>(j), names.szNames[j], 31);
}

// Rebuilds the whole cache from the answer. AnswerCountsFit must have passed first, as the loops
// trust the counts. Entry 0 of the other lists and the model's configurations stay blank until
// CompleteResidentLists fills them.
void CopyAnswer(PrinterResidentCache* c, const DeviceColorConfig& a, const ModelData* m) {
    std::memset(c, 0, sizeof *c);
    c->valid = 1;
    SHORT screens[8];
    for (int i = 0; i < 8; ++i) screens[i] = static_cast<SHORT>(a.nEngineScreens[i] & 0xFFFF);
    c->ESAvlImgDot2 = screens[0], c->ESAvlImgLine1 = screens[1], c->ESAvlImgLine2 = screens[2];
    c->ESAvlImgStochastic = screens[3], c->ESAvlTxtGraphDot2 = screens[4], c->ESAvlTxtGraphLine1 = screens[5];
    c->ESAvlTxtGraphLine2 = screens[6], c->ESAvlTxtGraphStochastic = screens[7];

    const LONG k = ModelConfigCount(m);
    // The device's configurations follow the model's; the list keeps no more than it holds.
    LONG devices = a.nConfigCount;
    // With 3 model entries and 8 from the device, entries 3 to 10 are the device's and the last
    // index is 10. With 48 model entries only 3 of the 8 fit, in entries 48 to 50.
    if (k + devices > RESIDENT_LIST_ENTRIES) devices = RESIDENT_LIST_ENTRIES - k;
    c->ColorConfigs.nLastIndex = static_cast<SHORT>(devices + k - 1);
    if (m && m->EntryColorConf == 1)
        for (LONG j = 0; j < devices; ++j)
            SetEntry(c->ColorConfigs.Entries[k + j], static_cast<SHORT>(a.configs[j].nNumber & 0xFFFF),
                     a.configs[j].szName, 30);
    CopyName(c->ColorConfigDefaultFileName, a.szColorConfigDefault, 30);

    c->ToneCurves.nLastIndex = static_cast<SHORT>(a.nToneCurveCount);
    for (LONG j = 0; j < a.nToneCurveCount; ++j)
        SetEntry(c->ToneCurves.Entries[1 + j], static_cast<SHORT>(a.toneCurves[j].nNumber & 0xFFFF),
                 a.toneCurves[j].szText, 31);
    CopyName(c->ToneCurvesDefaultFileName, a.szToneCurveDefault, 31);
    c->CPRGBDefaultProfileColorConv = static_cast<SHORT>(a.nRgbDefaultValues[3] & 0xFFFF);

    // profiles[0] RGB source, [1] device links, [2] destination, as the answer orders them.
    CopyNames(c->RGBSourceProfiles, a.profiles[0], true);
    CopyName(c->CPRGBDefaultProfileName, a.szRgbDefaultProfile, 31);
    // The answer orders these values image, text, graphics, and its three device link names below
    // follow the same order.
    c->CPRGBDefaultProfileImage = static_cast<SHORT>(a.nRgbDefaultValues[0] & 0xFFFF);
    c->CPRGBDefaultProfileText = static_cast<SHORT>(a.nRgbDefaultValues[1] & 0xFFFF);
    c->CPRGBDefaultProfileGraphics = static_cast<SHORT>(a.nRgbDefaultValues[2] & 0xFFFF);
    c->CPDefaultDestProfileMethod = static_cast<SHORT>(a.nColorConversionDefaults[0] & 0xFFFF);
    CopyNames(c->DestinationProfiles, a.profiles[2], true);
    CopyName(c->CPDefaultDestProfileFileName, a.szDestinationProfile, 31);
    CopyNames(c->DevLinkImage, a.profiles[1], m && m->CCD_RGBDevLink == 1);
    CopyName(c->CPDefaultDevLinkNameImage, a.szDeviceLinks[0], 31);
    CopyName(c->CPDefaultDevLinkNameText, a.szDeviceLinks[1], 31);
    CopyName(c->CPDefaultDevLinkNameGraphics, a.szDeviceLinks[2], 31);
    c->CCDefaultReplaceColorMode = static_cast<SHORT>(a.nColorConversionDefaults[1] & 0xFFFF);
}

// Asks the device and fills the cache, returning 0 or the number of the message to show. The cache
// is replaced only after a complete answer with valid counts, so a failed attempt leaves the old
// contents in place. The caller stops the wait dialog if started was set.
LONG Fetch(HWND dialog, SheetPage* session, LONG report, WaitDialog* wait, bool* started) {
    const ModelData* m = ProcModel();
    PrinterResidentCache* cache = GetPrinterResidentCache(session);
    if (!m || !cache) return 154;
    CHAR address[64] = {};
    if (!ResolveDeviceNetworkAddress(dialog, session, address)) return 154;
    // Kept in the session so that the address found here is at hand for later use.
    if (CHAR* at = SessionDeviceAddress(session)) lstrcpynA(at, address, 64);
    StartWaitDialog(wait, report ? nullptr : dialog);
    *started = true;
    CHAR community[SNMP_COMMUNITY_CHARS + 1] = {};
    GetSnmpCommunity(GetSessionPrinter(session), community, sizeof community);
    auto status = reinterpret_cast<PFN_ColorConfigStatus>(DDProcEntryPoint(DD_ColorConfigStatus));
    // The device is probed first, and the library is asked for the colour status only when the
    // probe reports no failure.
    LONG failure = status ? ProbeDeviceMib(address, community, wait) : 154;
    if (!failure) {
        std::unique_ptr<DeviceColorConfig> answer(new (std::nothrow) DeviceColorConfig);
        if (!answer) {
            failure = 154;
        } else {
            std::memset(answer.get(), 0, sizeof *answer);
            WaitCursor cursor;
            if (!status(address, answer.get(), community)) failure = 154;
            // Counts beyond the answer's room are not the device's lists: nothing of it is used.
            else if (!AnswerCountsFit(*answer))
                failure = 154;
            else
                CopyAnswer(cache, *answer, m);
        }
    }
    // Reached on success and on failure alike once the community text has been read, so it does
    // not stay on the stack.
    Wipe(community, sizeof community);
    return failure;
}

// ---- profile-record lists ----

struct RecordPart {
    LPCWSTR sub, count, format;
};
const RecordPart kRgbRecords = {u"RGB Source Profiles", u"RGBScNum", u"RGBSc%d"};
const RecordPart kSimRecords = {u"Simulation Profiles", u"ICCSmNum", u"ICCSm%d"};
const RecordPart kDestRecords = {u"Destination Profiles", u"DESTiNum", u"DESTi%d"};

// Hands back a zeroed block with room for the largest list. The caller owns the block and frees it
// with LocalFree, also when an error code is returned after the allocation, for instance because
// the key does not exist.
LONG ReadRecords(HANDLE printer, const RecordPart& part, ColorProfileRecord** records, LONG* count) {
    if (!records) return ERROR_INVALID_PARAMETER;
    *records =
        static_cast<ColorProfileRecord*>(LocalAlloc(LPTR, PROFILE_RECORD_LIST_ENTRIES * sizeof(ColorProfileRecord)));
    if (!*records) return 0;
    LONG error = 0;
    HKEY key = OpenPrinterPart(printer, part.sub, false, &error);
    if (!key) return error;
    DWORD stored = 0;
    if (ReadDword(key, part.count, &stored)) {
        // A count above the block's twelve records is a damaged list: none of it is handed on.
        if (stored > PROFILE_RECORD_LIST_ENTRIES) {
            if (count) *count = 0;
            RegCloseKey(key);
            return ERROR_INVALID_DATA;
        }
        if (count) *count = static_cast<LONG>(stored);
        for (DWORD i = 0; i < stored; ++i) {
            WCHAR name[16];
            wnsprintfW(name, 16, part.format, static_cast<int>(i));
            BYTE record[COLOR_PROFILE_RECORD_SIZE] = {};
            DWORD type = 0, size = sizeof record;
            // A record that is missing or too long is skipped; its place in the block stays zero,
            // so the records after it keep their positions.
            if (RegQueryValueExW(key, name, nullptr, &type, record, &size) == ERROR_SUCCESS)
                std::memcpy(&(*records)[i], record, sizeof record);
        }
    }
    RegCloseKey(key);
    return 0;
}

LONG WriteRecords(HANDLE printer, const RecordPart& part, const ColorProfileRecord* records, LONG count) {
    // A count of 0 is valid even with null records. It empties the list by its count alone; record
    // values stored earlier remain in the key but are no longer read.
    if (count < 0 || count > PROFILE_RECORD_LIST_ENTRIES || (count && !records)) return ERROR_INVALID_PARAMETER;
    LONG error = 0;
    HKEY key = OpenPrinterPart(printer, part.sub, true, &error);
    if (!key) return error;
    // The count goes first, and the records are attempted only when it could be stored.
    if (WriteDword(key, part.count, count)) {
        for (LONG i = 0; i < count; ++i) {
            WCHAR name[16];
            wnsprintfW(name, 16, part.format, static_cast<int>(i));
            if (RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&records[i]),
                               COLOR_PROFILE_RECORD_SIZE) != ERROR_SUCCESS)
                break;
        }
    }
    return RegCloseKey(key);
}

}  // namespace

PrinterResidentCache* GetPrinterResidentCache(SheetPage* session) {
    // Checked at build time: the cache lies in the shared work area between the
    // device-communication fields and the constraint engine's, so growth of either neighbour or of
    // the cache itself must not make them overlap.
    static_assert(kResidentCacheOffset >= PAGE_CONTEXT_DEVCOM + 4096 &&
                  kResidentCacheOffset + sizeof(PrinterResidentCache) <= CONSTRAINT_WORK_AREA_OFFSET);
    // Without a session or its framework area there is no cache, and null is returned. Callers
    // here treat that as a failure or do nothing.
    BYTE* area = session && FrameworkArea(session) ? GetSessionWorkArea(session) : nullptr;
    return area ? reinterpret_cast<PrinterResidentCache*>(area + kResidentCacheOffset) : nullptr;
}

// Numbers 1 to 5 are the lists kept in the registry; 6 to 8 are derived from lists 5 and 2 by
// CompleteResidentLists. The ListPart rows and the pairs in ValidateResidentSelections use the
// same numbers.
ResidentList* ResidentListOf(PrinterResidentCache* c, int list) {
    if (!c) return nullptr;
    switch (list) {
        case 1: return &c->ColorConfigs;
        case 2: return &c->ToneCurves;
        case 3: return &c->RGBSourceProfiles;
        case 4: return &c->DestinationProfiles;
        case 5: return &c->DevLinkImage;
        case 6: return &c->DevLinkGraphics;
        case 7: return &c->DevLinkText;
        case 8: return &c->CMToneCurves;
        default: return nullptr;
    }
}

LONG ResidentEntryCount(const ResidentList* l) {
    if (!l) return 0;
    const LONG last = l->nLastIndex;
    // Turns the last index into a count and holds it within the array: -1 gives 0, 3 gives 4, and
    // 60 gives 51. Loops over entries take their limit from here rather than from nLastIndex.
    return last < 0 ? 0 : last >= RESIDENT_LIST_ENTRIES ? RESIDENT_LIST_ENTRIES : last + 1;
}

void ClearPrinterResidentCache(SheetPage* session) {
    PrinterResidentCache* c = GetPrinterResidentCache(session);
    if (!c) return;
    std::memset(c, 0, sizeof *c);
    // The cleared valid flag reaches the constraint engine too, so it no longer takes the screens
    // as loaded.
    SyncScreens(session, c);
}

// Fills the cache from the device behind a wait dialog. With report set, a failure is shown as a
// message; otherwise it is only returned. The lists still need CompleteResidentLists afterwards.
BOOL FetchPrinterResidentProfiles(HWND dialog, SheetPage* session, LONG report) {
    if (!GetPrinterResidentCache(session)) return FALSE;
    WaitCursor cursor;
    WaitDialog wait;
    InitWaitDialog(&wait, GetSessionPrinter(session));
    bool started = false;
    const LONG failure = Fetch(dialog, session, report, &wait, &started);
    // The dialog is stopped before the message appears, and only if Fetch got as far as starting
    // it; destroying it below is needed in both cases.
    if (started) StopWaitDialog(&wait);
    if (report && failure) MsgBoxById(dialog, MSG_WARNING, failure, 0, MB_OK | MB_ICONWARNING, 0, 0);
    DestroyWaitDialog(&wait);
    if (!failure) SyncScreens(session, GetPrinterResidentCache(session));
    return failure == 0;
}

BOOL LoadColorConfigList(SheetPage* s) { return LoadList(s, kConfigs); }
BOOL SaveColorConfigList(SheetPage* s) { return SaveList(s, kConfigs); }
BOOL LoadRGBSourceList(SheetPage* s) { return LoadList(s, kSources); }
BOOL SaveRGBSourceList(SheetPage* s) { return SaveList(s, kSources); }
BOOL LoadDestinationList(SheetPage* s) { return LoadList(s, kDestinations); }
BOOL SaveDestinationList(SheetPage* s) { return SaveList(s, kDestinations); }
BOOL LoadDeviceLinkList(SheetPage* s) { return LoadList(s, kDevLinks); }
BOOL SaveDeviceLinkList(SheetPage* s) { return SaveList(s, kDevLinks); }
BOOL LoadToneCurveList(SheetPage* s) { return LoadList(s, kTones); }
BOOL SaveToneCurveList(SheetPage* s) { return SaveList(s, kTones); }
BOOL LoadResidentDefaults(SheetPage* s) { return LoadValues(s, u"", kDefaults); }
BOOL SaveResidentDefaults(SheetPage* s) { return SaveValues(s, u"", kDefaults); }
BOOL LoadEngineScreens(SheetPage* s) { return LoadValues(s, u"Engine Screen", kScreens); }
BOOL SaveEngineScreens(SheetPage* s) { return SaveValues(s, u"Engine Screen", kScreens); }

// Loads all parts of the user's copy and gives up at the first that fails. The parts read before
// then stay in the cache, but valid is not set and the constraint engine is not updated, so on
// FALSE the contents should not be relied on.
BOOL LoadPrinterResidentProfiles(SheetPage* session) {
    PrinterResidentCache* c = GetPrinterResidentCache(session);
    if (!c) return FALSE;
    BOOL(*const loaders[])
    (SheetPage*) = {LoadColorConfigList, LoadRGBSourceList,    LoadDestinationList, LoadDeviceLinkList,
                    LoadToneCurveList,   LoadResidentDefaults, LoadEngineScreens};
    for (auto load : loaders)
        if (!load(session)) return FALSE;
    c->valid = 1;
    SyncScreens(session, c);
    return TRUE;
}

// Unlike loading, saving goes on after a failure, so one part that cannot be written does not cost
// the others. TRUE means that every part was stored.
BOOL SavePrinterResidentProfiles(SheetPage* session) {
    if (!GetPrinterResidentCache(session)) return FALSE;
    BOOL(*const savers[])
    (SheetPage*) = {SaveColorConfigList, SaveRGBSourceList,    SaveDestinationList, SaveDeviceLinkList,
                    SaveToneCurveList,   SaveResidentDefaults, SaveEngineScreens};
    BOOL all = TRUE;
    for (auto save : savers)
        if (!save(session)) all = FALSE;
    return all;
}

// Adds what neither the device nor the registry supplies: the model's configurations, the built-in
// first entries, and the lists derived from others. It has to run after a fetch or load, because
// the derived lists are copies of what is in the cache at that moment.
void CompleteResidentLists(SheetPage* session) {
    PrinterResidentCache* c = GetPrinterResidentCache(session);
    const ModelData* m = ProcModel();
    if (!c) return;
    LONG k = 0;
    for (const OptionItem* o = m ? m->pColAdj_ColConf : nullptr; o && o->szName[0] && k < RESIDENT_LIST_ENTRIES;
         o = NextOptionItem(o), ++k)
        SetEntry(c->ColorConfigs.Entries[k], static_cast<SHORT>(o->nValue), o->szText, RESIDENT_NAME_CHARS - 1);
    // A last index of 0 is taken as not set and now covers the model's entries: 5 of them give 4,
    // and none gives -1, an empty list. An index that already counts device entries is kept.
    if (c->ColorConfigs.nLastIndex == 0) c->ColorConfigs.nLastIndex = static_cast<SHORT>(k - 1);
    SetBuiltInEntry(c->ToneCurves.Entries[0], "ColAdj_ToneCrv", "ColAdj_ToneCrv_NoSet");
    SetBuiltInEntry(c->RGBSourceProfiles.Entries[0], "CCD_RGBSrcProf", "CCD_RGBSrcProf_Dev");
    SetBuiltInEntry(c->DestinationProfiles.Entries[0], "CCD_SelectDestProf", "CCD_SelectDestProf_Dev");
    SetBuiltInEntry(c->DevLinkImage.Entries[0], "CCD_RGBDevLink_Img", "CCD_RGBDevLink_Img_Dev");
    // The device reports one set of links for all three object kinds, so graphics and text start
    // as copies of the image list, index included. Each then gets its own first entry, which must
    // come after the copy or it would be overwritten.
    std::memcpy(&c->DevLinkGraphics, &c->DevLinkImage, sizeof(ResidentList));
    SetBuiltInEntry(c->DevLinkGraphics.Entries[0], "CCD_RGBDevLink_Graph", "CCD_RGBDevLink_Graph_Dev");
    std::memcpy(&c->DevLinkText, &c->DevLinkImage, sizeof(ResidentList));
    SetBuiltInEntry(c->DevLinkText.Entries[0], "CCD_RGBDevLink_Text", "CCD_RGBDevLink_Text_Dev");
    // The second tone curve list holds the same curves and differs only in its first entry.
    std::memcpy(&c->CMToneCurves, &c->ToneCurves, sizeof(ResidentList));
    SetBuiltInEntry(c->CMToneCurves.Entries[0], "CCD_ToneCrv", "CCD_ToneCrv_NoSet");
}

// Returns the first match, or null. A null list counts as 0 entries, so it is never dereferenced.
// Entries taken from names carry their position as identifier, so the result is only good for the
// lists as they are now.
const ResidentListEntry* FindResidentEntryById(const ResidentList* l, SHORT id) {
    const LONG n = ResidentEntryCount(l);
    for (LONG i = 0; i < n; ++i)
        if (l->Entries[i].nId == id) return &l->Entries[i];
    return nullptr;
}

// Compares whole name fields up to the terminator. Two names that fill the field without a
// terminator are equal when all their characters are.
bool SameResidentName(const WCHAR* a, const WCHAR* b) {
    for (int i = 0; i < RESIDENT_NAME_CHARS; ++i) {
        WCHAR x, y;
        // Copied bytewise, so neither pointer has to be aligned for a WCHAR.
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        if (x != y) return false;
        if (!x) return true;
    }
    return true;
}

// Takes the first entry with exactly this name, case included; names from the device need not be
// unique.
const ResidentListEntry* FindResidentEntryByName(const ResidentList* l, const WCHAR* name) {
    const LONG n = ResidentEntryCount(l);
    for (LONG i = 0; i < n; ++i)
        if (SameResidentName(l->Entries[i].szName, name)) return &l->Entries[i];
    return nullptr;
}

// Writes identifier and name together, as ValidateResidentSelections later requires both to match.
// With a null choice or entry nothing changes.
void StoreResidentChoice(OemIndexedName* choice, const ResidentListEntry* e) {
    if (!choice || !e) return;
    choice->nIndex = e->nId;
    WCHAR from[RESIDENT_NAME_CHARS], name[RESIDENT_NAME_CHARS];
    // The name goes through local arrays, which are aligned and terminated whatever the state of
    // the two records.
    std::memcpy(from, e->szName, sizeof from);
    from[RESIDENT_NAME_CHARS - 1] = 0;
    CopyName(name, from, RESIDENT_NAME_CHARS - 1);
    std::memcpy(choice->szName, name, sizeof name);
}

// Puts back the default for each stored choice that the current lists no longer contain.
// CompleteResidentLists has to run first: lists 6 to 8 are filled only there, and without them
// choices from those lists would be reset.
void ValidateResidentSelections(SheetPage* session) {
    PrinterResidentCache* c = GetPrinterResidentCache(session);
    OEMDEV* o = GetDocSettings(session);
    const OEMDEV* d = GetDefaultSettings(ProcModel(), session);
    if (!c || !o || !d) return;
    // Pairs a field of the settings with the list its choice comes from. The same offset serves
    // the document's settings and the defaults.
    struct Pair {
        size_t offset;
        int list;
    } const pairs[] = {
        {offsetof(OEMDEV, ColAdj_ColConfInfo), 1},  {offsetof(OEMDEV, ColAdj_ToneCrvInfo), 2},
        {offsetof(OEMDEV, CCD_RGBSrcProfInfo), 3},  {offsetof(OEMDEV, CCD_SelectDestProfInfo), 4},
        {offsetof(OEMDEV, CCD_RGBDevLink_Img), 5},  {offsetof(OEMDEV, CCD_RGBDevLink_Graph), 6},
        {offsetof(OEMDEV, CCD_RGBDevLink_Text), 7}, {offsetof(OEMDEV, CCD_ToneCrvInfo), 8},
    };
    for (const Pair& p : pairs) {
        auto* at = reinterpret_cast<BYTE*>(o) + p.offset;
        OemIndexedName choice;
        std::memcpy(&choice, at, sizeof choice);
        // Built-in choices do not depend on the device, so they stay without a lookup.
        if (choice.nIndex >= RESIDENT_ID_BUILT_IN) continue;
        const ResidentList* l = ResidentListOf(c, p.list);
        const LONG n = ResidentEntryCount(l);
        bool found = false;
        // The identifier alone is not enough, since for profiles it is just a position. If
        // position 2 held one profile and now holds another, the identifier still matches but the
        // name does not, and the choice is reset.
        for (LONG i = 0; i < n && !found; ++i)
            found = l->Entries[i].nId == choice.nIndex && SameResidentName(l->Entries[i].szName, choice.szName);
        // Identifier and name are replaced together, so the stored choice never mixes the old and
        // the default one.
        if (!found) std::memcpy(at, reinterpret_cast<const BYTE*>(d) + p.offset, sizeof choice);
    }
}

LONG ReadRGBSourceProfileList(HANDLE p, ColorProfileRecord** r, LONG* n) { return ReadRecords(p, kRgbRecords, r, n); }
LONG ReadSimulationProfileList(HANDLE p, ColorProfileRecord** r, LONG* n) { return ReadRecords(p, kSimRecords, r, n); }
LONG ReadDestinationProfileList(HANDLE p, ColorProfileRecord** r, LONG* n) {
    return ReadRecords(p, kDestRecords, r, n);
}
LONG WriteRGBSourceProfileList(HANDLE p, const ColorProfileRecord* r, LONG n) {
    return WriteRecords(p, kRgbRecords, r, n);
}
LONG WriteSimulationProfileList(HANDLE p, const ColorProfileRecord* r, LONG n) {
    return WriteRecords(p, kSimRecords, r, n);
}
LONG WriteDestinationProfileList(HANDLE p, const ColorProfileRecord* r, LONG n) {
    return WriteRecords(p, kDestRecords, r, n);
}
