// The client of the device-communication library ZELTOR_B: binding, the query context and its readers,
// the installed options and trays (DDProc_GetPrinterInfo_MIB2) with the wait and its one repeat.
#include "bdc_client.h"

#include <cstring>
#include <new>

#include "bdc_tables.h"
#include "dd_module.h"
#include "mib/mib_records.h"
#include "model_data.h"
#include "ui_proc_exports.h"
#include "win/codepage.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/modules.h"
#include "win/strings.h"

// Binds a device library at run time, queries a printer through it and turns the reported codes
// into option and tray names. The readers share one BdcQuery, which holds the bound table, the
// address and the comm block, and lives from OpenBdcQuery to CloseBdcQuery. GetPrinterInfoByBdc
// reads comm info and device name before the lists, then FillBdcOptionValues and FillBdcInputTrays
// match the raw records against the tables of BdcTableData. A name's position here is its index in
// the function table, so the order must agree with the kBdcGet constants used by the readers.
const char* const kBdcEntryNames[kBdcEntryCount] = {
    "BdcGetLibVersion",
    "BdcGetDevIpAddress",
    "BdcGetDevCommInfo",
    "BdcGetDevName",
    "BdcGetDevNameEx",
    "BdcGetDevMemoryCapacity",
    "BdcGetDevFirmwareVersion",
    "BdcGetDevOptionInfo",
    "BdcGetDevInputTrayInfo",
    "BdcGetDevInputTrayInfoEx",
    "BdcGetDevEntryPaperName",
    "BdcGetDevEntryCustomPaper",
    "BdcGetDevPaperProfileInfo",
    "BdcGetDevOutputTrayInfo",
    "BdcGetDevMediaPathInfo",
    "BdcGetDevFinisherInfo",
    "BdcGetDevStatus",
    "BdcBeginDevEventNotify",
    "BdcEndDevEventNotify",
    "BdcBeginNotifyPrint",
    "BdcGetDevJobHistoryList",
    "BdcEndNotifyPrint",
    "BdcBeginNotifyJobCompletion",
    "BdcGetReceiveAddress",
    "BdcEndNotifyJobCompletion",
    "BdcGetDevFullBleedInfo",
    "BdcGetDevToneCurveDefInfo",
    "BdcGetDevCCDefaultInfo",
    "BdcGetCPDevLinkInfo",
    "BdcGetDevCPRGBDefProfileInfo",
    "BdcGetDevCPDestProfileInfo",
    "BdcGetDevColorConfigDefInfo",
    "BdcGetDevCMProfileInfo",
    "BdcGetDevToneCurveInfo",
    "BdcGetDevColorConfigInfo",
    "BdcGetDevEngineScreenInfo",
    "BdcGetDevCommInfoEx",
    "BdcGetDevName2",
    "BdcGetDevNameEx2",
    "BdcGetDevMemoryCapacity2",
    "BdcGetDevFirmwareVersion2",
    "BdcGetDevOptionInfo2",
    "BdcGetDevInputTrayInfo2",
    "BdcGetDevInputTrayInfoEx2",
    "BdcGetDevOutputTrayInfo2",
    "BdcGetDevMediaPathInfo2",
    "BdcGetDevFinisherInfo2",
    "BdcGetDevStatus2",
    "BdcGetDevJobHistoryList2",
    "BdcGetDevEntryPaperName2",
    "BdcGetDevEntryCustomPaper2",
    "BdcGetDevPaperProfileInfo2",
    "BdcGetDevFullBleedInfo2",
    "BdcGetDevToneCurveDefInfo2",
    "BdcGetDevCCDefaultInfo2",
    "BdcGetCPDevLinkInfo2",
    "BdcGetDevCPRGBDefProfileInfo2",
    "BdcGetDevCPDestProfileInfo2",
    "BdcGetDevColorConfigDefInfo2",
    "BdcGetDevCMProfileInfo2",
    "BdcGetDevToneCurveInfo2",
    "BdcGetDevColorConfigInfo2",
    "BdcGetDevEngineScreenInfo2",
};

namespace {

// Records the library may report, read at most this many at a time.
constexpr LONG kMaxItems = 4096;

// Zero-fills the whole field first, so a short name leaves no old bytes behind it. A null text
// gives an empty field, and a longer text is cut to size - 1 characters.
void CopyName(CHAR* out, size_t size, const char* text) {
    std::memset(out, 0, size);
    if (text) lstrcpynA(out, text, static_cast<int>(size));
}

// Looks at no more than size - 1 bytes of the source, so a record field that lacks its NUL is cut
// instead of being read on into the next field.
void CopyText8(CHAR* out, size_t size, const char* text) {
    std::memset(out, 0, size);
    if (!text) return;
    size_t n = 0;
    while (n + 1 < size && text[n]) ++n;
    std::memcpy(out, text, n);
}

// Record fields are reached by byte offset; memcpy makes the read independent of the alignment of
// p + at.
LONG Read32(const BYTE* p, size_t at) {
    LONG v;
    std::memcpy(&v, p + at, 4);
    return v;
}
WORD Read16(const BYTE* p, size_t at) {
    WORD v;
    std::memcpy(&v, p + at, 2);
    return v;
}

bool Loadable(LPCWSTR name) {
    WCHAR path[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryW(path, MAX_PATH);
    if (n == 0 || n + 2 + static_cast<UINT>(lstrlenW(name)) >= MAX_PATH) return false;
    lstrcatW(path, u"\\");
    lstrcatW(path, name);
    if (HMODULE lib = LoadLibraryW(path)) {
        FreeLibrary(lib);
        return true;
    }
    // Where the system folder holds no such library, the platform's own interfaces serve.
    return true;
}

BOOL BindInFolder(LPCWSTR folder, BdcFunctionTable* table) {
    WCHAR path[MAX_PATH] = {};
    // The appended name has 13 characters and its NUL makes 14, so the longest folder accepted is
    // 245 characters.
    if (!folder || lstrlenW(folder) + 14 >= MAX_PATH) return FALSE;
    lstrcpyW(path, folder);
    lstrcatW(path, u"/ZELTOR_B.DLL");
    return BindBdcFunctions(path, table);
}

}  // namespace

// All or nothing: the table is either complete and owns the loaded module, or it is zeroed and the
// module is released. The readers rely on this, as they call their entries without a null test.
BOOL BindBdcFunctions(LPCWSTR path, BdcFunctionTable* table) {
    if (!table) return FALSE;
    std::memset(table, 0, sizeof *table);
    HMODULE lib = path ? LoadLibraryW(path) : nullptr;
    if (!lib) return FALSE;
    bool all = true;
    for (int i = 0; i < kBdcEntryCount; ++i) {
        table->entries[i] = GetProcAddress(lib, kBdcEntryNames[i]);
        if (!table->entries[i]) {
            // The loop goes on after a missing entry, so that one run reports each of the five
            // names below that the library lacks. Other missing names fail the bind without a
            // message.
            all = false;
            const char* name = kBdcEntryNames[i];
            if (!std::strcmp(name, "BdcGetDevInputTrayInfoEx") || !std::strcmp(name, "BdcGetDevEntryPaperName") ||
                !std::strcmp(name, "BdcGetDevEntryCustomPaper") || !std::strcmp(name, "BdcGetDevEntryPaperName2") ||
                !std::strcmp(name, "BdcGetDevEntryCustomPaper2")) {
                WCHAR text[96];
                wsprintfW(text, u"ZELTOR_D: ZELTOR_B.DLL lacks %S\n", name);
                OutputDebugStringW(text);
            }
        }
    }
    if (!all) {
        FreeLibrary(lib);
        std::memset(table, 0, sizeof *table);
        return FALSE;
    }
    table->module = lib;
    return TRUE;
}

void UnbindBdcFunctions(BdcFunctionTable* table) {
    if (!table) return;
    if (table->module) FreeLibrary(table->module);
    std::memset(table, 0, sizeof *table);
}

BOOL GetBdcModuleFolder(WCHAR (&folder)[MAX_PATH]) { return DdModuleFolder(folder); }

// Makes a trial bind: each name in kBdcEntryNames has to resolve, and the module is released again
// before the result is returned.
BOOL IsBdcLibraryUsable(LPCWSTR folder, LPCWSTR name) {
    BdcFunctionTable table;
    if (!BindInFolder(folder, &table)) return FALSE;
    const bool system = Loadable(u"KERNEL32.DLL") && Loadable(u"WS2_32.DLL") && Loadable(u"WSOCK32.DLL");
    UnbindBdcFunctions(&table);
    return system;
}

// Returns a query owned by the caller, to be released with CloseBdcQuery, or null when the address
// or folder is null, memory runs out or the library does not bind. A null community is stored as
// an empty string.
BdcQuery* OpenBdcQuery(LPCSTR address, LPCSTR community, LPCWSTR folder) {
    if (!address || !folder) return nullptr;
    auto* q = new (std::nothrow) BdcQuery{};
    if (!q) return nullptr;
    if (!BindInFolder(folder, &q->table)) {
        delete q;
        return nullptr;
    }
    q->level = 1;
    q->comm.one0 = 1;
    q->comm.one4 = 1;
    CopyText8(q->szAddress, sizeof q->szAddress, address);
    CopyText8(q->szCommunity, sizeof q->szCommunity, community ? community : "");
    // The strings are kept twice because ReadBdcCommInfo passes them as separate arguments, while
    // the other readers pass the comm block as a whole.
    std::memcpy(q->comm.szAddress, q->szAddress, sizeof q->szAddress);
    std::memcpy(q->comm.szCommunity, q->szCommunity, sizeof q->szCommunity);
    return q;
}

void CloseBdcQuery(BdcQuery* q) {
    if (!q) return;
    // The table lies inside the query, so the module has to be released before the delete.
    UnbindBdcFunctions(&q->table);
    std::memset(q->comm.szCommunity, 0, sizeof q->comm.szCommunity);
    std::memset(q->szCommunity, 0, sizeof q->szCommunity);
    delete q;
}

BOOL ReadBdcCommInfo(BdcQuery* q) {
    auto f = reinterpret_cast<BdcCommInfo_fn*>(q->table.entries[kBdcGetDevCommInfoEx]);
    const LONG rc = f(q->szAddress, q->szCommunity, &q->level, q->commInfo);
    if (rc < 0 || rc == 1) return FALSE;
    // The word at byte 72 of the reply goes into the comm block, which the later calls receive.
    // ReadBdcCommInfo therefore has to run before them if they are to carry it.
    std::memcpy(&q->comm.dwCommWord, q->commInfo + 72, 4);
    return TRUE;
}

BOOL ReadBdcDevName(BdcQuery* q) {
    auto f = reinterpret_cast<BdcDevName_fn*>(q->table.entries[kBdcGetDevNameEx2]);
    const LONG rc = f(&q->comm, 2, &q->level, q->devName);
    // A result of 1 counts as a failure just like a negative one; other positive results pass.
    return rc >= 0 && rc != 1;
}

// Asks the library twice: first with a null buffer for the number of records, then with a zeroed
// buffer of that many records of size bytes. A nonzero version selects the tray call, which takes
// the version as an extra argument. With strict set, only a result of 0 is accepted from the
// second call. On failure out holds no records, so callers may still loop over it.
BOOL ReadBdcItems(BdcQuery* q, int entry, size_t size, LONG cap, BdcItems& out, bool strict, LONG version) {
    out = {};
    out.size = size;
    LONG count = 0;
    auto items = reinterpret_cast<BdcItems_fn*>(q->table.entries[entry]);
    auto trays = reinterpret_cast<BdcTrayItems_fn*>(q->table.entries[entry]);
    LONG rc =
        version ? trays(&q->comm, &count, version, &q->level, nullptr) : items(&q->comm, &count, &q->level, nullptr);
    if (rc < 0 || count <= 0) return FALSE;
    // A cap of 0 or less, or one of 4096 and above, means kMaxItems. With cap 0 and 5000 records
    // reported, asked becomes 4096; with cap 10 it becomes 10.
    const LONG limit = cap > 0 && cap < kMaxItems ? cap : kMaxItems;
    LONG asked = count < limit ? count : limit;
    try {
        out.bytes.assign(static_cast<size_t>(asked) * size, 0);
    } catch (...) {
        return FALSE;
    }
    // The count goes in as the number of records the buffer has room for, not as the larger number
    // the first call may have reported.
    count = asked;
    rc = version ? trays(&q->comm, &count, version, &q->level, out.bytes.data())
                 : items(&q->comm, &count, &q->level, out.bytes.data());
    if (rc < 0 || rc == 1 || (strict && rc != 0)) {
        out.bytes.clear();
        return FALSE;
    }
    // Never more records than the buffer holds, whatever the library says.
    out.count = count < 0 ? 0 : count > asked ? asked : count;
    return TRUE;
}

// A selector of 0 or more picks the call that takes one, while a negative selector picks the call
// without it. The two function types differ, so the sign has to suit the entry.
BOOL ReadBdcSingle(BdcQuery* q, int entry, BYTE* record, size_t size, LONG selector, bool strict) {
    std::memset(record, 0, size);
    LONG rc;
    if (selector >= 0)
        rc = reinterpret_cast<BdcSingleSelector_fn*>(q->table.entries[entry])(&q->comm, selector, &q->level, record);
    else
        rc = reinterpret_cast<BdcSingle_fn*>(q->table.entries[entry])(&q->comm, &q->level, record);
    return strict ? rc == 0 : rc >= 0 && rc != 1;
}

// Compares the device's identifier, stored as 16-bit numbers, with the dotted decimal text of each
// family row and combines the bits of the rows that are equal. Returns 0 when the identifier is
// empty or matches no row.
DWORD GetModelFamilyBits(const BYTE (&devName)[836]) {
    UINT ids[256];
    UINT count = 0;
    for (; count < 256; ++count) {
        // The numbers start at byte 324 and end at the first zero word. 256 of them reach exactly
        // to the end of the array: 324 + 512 = 836.
        const WORD c = Read16(devName, 324 + 2 * count);
        if (!c) break;
        ids[count] = c;
    }
    if (!count) return 0;
    DWORD bits = 0;
    const BdcTableSet& t = BdcTableData();
    for (size_t r = 0; r < t.familyCount; ++r) {
        const char* p = t.families[r].oid;
        if (*p == '.') ++p;
        bool same = true;
        for (UINT i = 0; i < count && same; ++i) {
            if (*p < '0' || *p > '9') {
                same = false;
                break;
            }
            unsigned long v = 0;
            while (*p >= '0' && *p <= '9') v = v * 10 + static_cast<unsigned long>(*p++ - '0');
            // Each number but the last must be followed by a dot. With ids 1, 3, 6 the text
            // "1.3.6" matches, with or without a leading dot. "1.3.60" fails here because 60 is
            // not 6.
            same = v == ids[i] && (i + 1 == count ? true : *p == '.');
            if (same && i + 1 < count) ++p;
        }
        if (same && *p == 0) bits |= t.families[r].bit;
    }
    return bits;
}

DWORD GetAccessoryBits(const BdcItems& options) {
    DWORD bits = 0;
    const BdcTableSet& t = BdcTableData();
    for (size_t r = 0; r < t.accessoryCount; ++r) {
        const BdcAccessoryRow& row = t.accessories[r];
        LONG found = 0;
        for (LONG i = 0; i < options.count; ++i) {
            const BYTE* rec = options.at(i);
            // The code field fills 64 bytes and may lack a NUL; the 65th byte supplies it for the
            // comparison.
            CHAR code[65] = {};
            std::memcpy(code, rec + 12, 64);
            if (Read32(rec, 4) == row.position && Read32(rec, 8) == row.kind && lstrcmpiA(code, row.code) == 0) ++found;
        }
        // The number of matching records has to be exactly the expected one. With expected 1, two
        // matching records give no bit; with expected 0, the bit stands for the accessory being
        // absent.
        if (found == row.expected) bits |= row.bit;
    }
    return bits;
}

namespace {

// Tests one table condition against the bits of GetAccessoryBits. The low four bits are compared
// as a value: for acc 0x103 the condition 3 holds and 1 does not. The groups 0xFF00 and 0x0FF00000
// are masks whose bits must all be present: 0x0300 holds for acc 0x0700. A condition that mixes
// groups, such as 0x00100100, fits none of the tests and fails.
bool AccessoryHolds(DWORD cond, DWORD acc) {
    if (cond == 0) return true;
    if (cond == (acc & 0xF)) return true;
    if ((cond & 0xFF00) == cond && (acc & 0xFF00 & cond) == cond) return true;
    if ((cond & 0x0FF00000) == cond && (acc & 0x0FF00000 & cond) == cond) return true;
    return cond == 0x10 && (acc & 0x10);
}

}  // namespace

// Reduces the device's records to five sets of bits, then gives each item the value name of the
// first candidate whose conditions all hold. A null list leaves its bits 0, so only candidates
// without a condition on it can match. An item with an unknown name or no fitting candidate ends
// with an empty value name.
void FillBdcOptionValues(const BdcItems* options, const BdcItems* finishers, const BdcItems* memories,
                         const BYTE* mediaPath, const BYTE (&devName)[836], LONG count, MibOptionItem* items) {
    const BdcTableSet& t = BdcTableData();
    const DWORD family = GetModelFamilyBits(devName);
    const DWORD accessory = options ? GetAccessoryBits(*options) : 0;
    DWORD finisher = 0;
    if (finishers)
        for (size_t r = 0; r < t.finisherCount; ++r)
            for (LONG i = 0; i < finishers->count; ++i)
                if ((static_cast<DWORD>(Read32(finishers->at(i), 136)) & t.finishers[r].mask) == t.finishers[r].mask) {
                    finisher |= t.finishers[r].bit;
                    break;
                }
    DWORD memory = 0;
    if (memories) {
        LONG type3 = 0;
        for (LONG i = 0; i < memories->count; ++i)
            if (Read32(memories->at(i), 8) == 3) ++type3;
        // The bit is set only for exactly one record of type 3; none or two give 0.
        memory = type3 == 1 ? 1 : 0;
    }
    DWORD path = 0;
    if (mediaPath)
        for (size_t r = 0; r < t.mediaPathCount; ++r)
            if (static_cast<DWORD>(Read32(mediaPath, 4)) == t.mediaPaths[r].mask) path |= t.mediaPaths[r].bit;
    for (LONG i = 0; i < count; ++i) {
        MibOptionItem& item = items[i];
        std::memset(item.szValueName, 0, sizeof item.szValueName);
        CHAR name[33] = {};
        std::memcpy(name, item.szOptionName, 32);
        for (size_t o = 0; o < t.optionCount; ++o) {
            if (lstrcmpiA(t.options[o].name, name) != 0) continue;
            for (size_t c = 0; c < t.options[o].count; ++c) {
                const BdcCandidate& k = t.options[o].candidates[c];
                // A zero condition means "don't care". For family, finisher, memory and media path
                // one shared bit is enough, while accessories follow the stricter rules of
                // AccessoryHolds.
                if ((k.family && !(k.family & family)) || !AccessoryHolds(k.accessory, accessory) ||
                    (k.finisher && !(k.finisher & finisher)) || (k.memory && !(k.memory & memory)) ||
                    (k.mediaPath && !(k.mediaPath & path)))
                    continue;
                CopyName(item.szValueName, sizeof item.szValueName, k.valueName);
                // The first fitting candidate wins, so special rows have to stand before general
                // ones in the table.
                break;
            }
            break;
        }
    }
}

// Fills the caller's trays by name: the position code of each record is mapped to a tray name and
// compared without regard to case, and the first equal record is used. The version must be the one
// the records were read with, as it decides their layout. Trays without a record keep their reset
// state.
void FillBdcInputTrays(const BdcItems& trays, LONG version, LONG count, InputTrayStatus* items) {
    const BdcTableSet& t = BdcTableData();
    const BdcCodeTables& c = t.codes;
    for (LONG i = 0; i < count; ++i) {
        InputTrayStatus& item = items[i];
        ResetInputTrayStatus(&item);
        // The name is taken after the reset, so ResetInputTrayStatus has to leave szTrayName as it
        // was.
        CHAR name[33] = {};
        std::memcpy(name, item.szTrayName, 32);
        for (LONG r = 0; r < trays.count; ++r) {
            const BYTE* rec = trays.at(r);
            if (lstrcmpiA(MapCodeToName(t.trays, t.trayCount, Read32(rec, 4)), name) != 0 || !name[0]) continue;
            CopyName(item.szPaperSize, 32, MapCodeToName(c.sizes, c.sizeCount, Read16(rec, 12)));
            CopyName(item.szDirection, 32, MapCodeToName(t.directions, t.directionCount, Read32(rec, 88)));
            const LONG media = Read32(rec, 16), colour = Read32(rec, 96);
            const char* type = "";
            for (size_t m = 0; m < t.mediaCount; ++m) {
                const MediaTypeRow& row = t.media[m];
                // The flags say which columns of the row count. A row with neither flag matches
                // everything, so rows behind it are not reached.
                if (((row.flags & MEDIA_ROW_MATCH_MEDIA) && row.media != media) ||
                    ((row.flags & MEDIA_ROW_MATCH_COLOUR) && row.colour != colour))
                    continue;
                type = row.name;
                break;
            }
            CopyName(item.szMediaType, 32, type);
            CopyName(item.szWeight, 32, MapCodeToName(c.weights, c.weightCount, Read32(rec, 92)));
            CopyName(item.szColor, 32, MapCodeToName(c.colours, c.colourCount, colour));
            CopyName(item.szHole, 32, MapCodeToName(c.holes, c.holeCount, Read32(rec, 100)));
            item.nValue = Read16(rec, 20);
            if (version == 2) {
                // Version 2 records have 556 bytes: 128 UTF-16 units from 172 end at 428, where
                // 128 bytes of custom paper name begin.
                CopyWide(item.szName, 128, rec + 172, 128);
                CopyText8(item.szCustomPaper, sizeof item.szCustomPaper, reinterpret_cast<const char*>(rec + 428));
                item.szCustomPaper[127] = 0;
            } else {
                CopyName(item.szWeightUnit, 32, MapCodeToName(t.weightUnits, t.weightUnitCount, Read32(rec, 180)));
                // In the 316-byte record the profile text takes 64 units from 184 up to 312, and
                // the profile number fills the last four bytes.
                item.nPaperProfile = Read32(rec, 312);
                CopyWide(item.szPaperProfile, 128, rec + 184, 64);
            }
            break;
        }
    }
}

namespace {

// Runs one complete query. A failure to open the library, or of the library version, comm info or
// device name step, fails the call; a failed list read only leaves its data out. TRUE alone does
// not mean that anything was filled in: supported becomes 1 only at the very end.
BOOL GetPrinterInfoByBdc(DWORD flags, DWORD familyOverride, LPCSTR address, LONG* supported, LONG optionCount,
                         MibOptionItem* options, LONG trayCount, InputTrayStatus* trays, LPCSTR community,
                         const DeviceQueryWaitInfo* wait) {
    if (supported) *supported = 0;
    if (!address) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WCHAR folder[MAX_PATH];
    if (!GetBdcModuleFolder(folder)) return FALSE;
    BdcQuery* q = OpenBdcQuery(address, community, folder);
    if (!q) return FALSE;
    // Closes the query on each of the returns below, including the early ones.
    struct Closer {
        BdcQuery* q;
        ~Closer() { CloseBdcQuery(q); }
    } closer{q};
    if (flags & DEVICE_QUERY_LIB_VERSION) {
        auto f = reinterpret_cast<BdcLibVersion_fn*>(q->table.entries[kBdcGetLibVersion]);
        if (f(&q->level, q->version) < 0) return FALSE;
    }
    if ((flags & DEVICE_QUERY_COMM_INFO) && !ReadBdcCommInfo(q)) return FALSE;
    if ((flags & DEVICE_QUERY_DEVICE_NAME) && !ReadBdcDevName(q)) return FALSE;
    // A mere check ends here with supported still 0 and with options and trays untouched.
    if (wait && wait->bCheckOnly) return TRUE;
    // An unknown model is a success with supported 0. The device name is read only under its flag,
    // so a caller that leaves the flag out needs a nonzero familyOverride to get past this test.
    if (!familyOverride && !GetModelFamilyBits(q->devName)) return TRUE;
    BdcItems firmware, memory, option, tray, output, finisher;
    BYTE mediaPath[8] = {};
    bool haveMemory = false, haveOption = false, haveFinisher = false, havePath = false;
    const ModelData* model = DdModel();
    const LONG version = model && model->MediaPaperProfile == 1 ? 3 : 2;
    if (flags & DEVICE_QUERY_FIRMWARE) ReadBdcItems(q, kBdcGetDevFirmwareVersion2, 132, 0, firmware, false);
    if (flags & DEVICE_QUERY_MEMORY) haveMemory = ReadBdcItems(q, kBdcGetDevMemoryCapacity2, 12, 0, memory, false);
    if (flags & DEVICE_QUERY_OPTIONS) haveOption = ReadBdcItems(q, kBdcGetDevOptionInfo2, 76, 0, option, false);
    // The record size must go with the version, since FillBdcInputTrays reads up to byte 316 or
    // 556 of each record. If the read fails, the list is empty and the trays are merely reset.
    if (flags & DEVICE_QUERY_INPUT_TRAYS)
        ReadBdcItems(q, kBdcGetDevInputTrayInfoEx2, version == 3 ? 316 : 556, 0, tray, false, version);
    if (flags & DEVICE_QUERY_OUTPUT_TRAYS) ReadBdcItems(q, kBdcGetDevOutputTrayInfo2, 144, 0, output, false);
    if (flags & DEVICE_QUERY_MEDIA_PATH)
        havePath = ReadBdcSingle(q, kBdcGetDevMediaPathInfo2, mediaPath, sizeof mediaPath, -1, false);
    if (flags & DEVICE_QUERY_FINISHER) haveFinisher = ReadBdcItems(q, kBdcGetDevFinisherInfo2, 140, 0, finisher, false);
    if (options && optionCount > 0)
        FillBdcOptionValues(haveOption ? &option : nullptr, haveFinisher ? &finisher : nullptr,
                            haveMemory ? &memory : nullptr, havePath ? mediaPath : nullptr, q->devName, optionCount,
                            options);
    if (trays && trayCount > 0) FillBdcInputTrays(tray, version, trayCount, trays);
    if (supported) *supported = 1;
    return TRUE;
}

}  // namespace

DRVEXPORT BOOL WINAPI DDProc_IsEnableBdcLib() {
    WCHAR folder[MAX_PATH];
    return GetBdcModuleFolder(folder) && IsBdcLibraryUsable(folder, u"ZELTOR_B.DLL");
}

// Queries once, and only when a check (bCheckOnly) fails does it wait and query a second time. The
// device is not asked during the wait, so the wait runs to its limit unless the dialog ends it.
// The repeat is again a check and fills neither options nor trays.
DRVEXPORT BOOL WINAPI DDProc_GetPrinterInfo_MIB2(DWORD flags, DWORD familyOverride, LPCSTR address, LONG* supported,
                                                 LONG optionCount, MibOptionItem* options, LONG trayCount,
                                                 InputTrayStatus* trays, LPCSTR community, DeviceQueryWaitInfo* wait) {
    const BOOL first = GetPrinterInfoByBdc(flags, familyOverride, address, supported, optionCount, options, trayCount,
                                           trays, community, wait);
    if (!wait || !wait->bCheckOnly || first) return first;
    WCHAR path[MAX_PATH];
    // Without the library or its entry the wait still takes place, but with no dialog to end it
    // early.
    HMODULE proc = DdCompanionPath(u"ZELTOR_U.DLL", path) ? LoadLibraryW(path) : nullptr;
    WaitDialog* dialog = static_cast<WaitDialog*>(wait->pWaitDialog);
    auto operate = proc ? reinterpret_cast<OperateWaitDialog_fn*>(GetProcAddress(proc, "OperateWaitDialog")) : nullptr;
    if (operate) {
        operate(dialog, 1, wait->nMessage);
        operate(dialog, 3, 1);
    }
    if (wait->nWaitSeconds > 0) {
        // Elapsed time, so that the wrap of the millisecond counter changes nothing.
        const DWORD start = timeGetTime();
        // The wait is held to one hour, which also keeps the product within 32 bits: 5000 seconds
        // become 3600, or 3600000 ms. A poll interval outside 1 to 10000 becomes 500 ms.
        const DWORD limit = static_cast<DWORD>(wait->nWaitSeconds > 3600 ? 3600 : wait->nWaitSeconds) * 1000;
        const DWORD poll = wait->nPollMs > 0 && wait->nPollMs <= 10000 ? static_cast<DWORD>(wait->nPollMs) : 500;
        for (;;) {
            // The limit is tested only between sleeps, so the wait can overrun: with a limit of 1
            // second and a poll of 10000 ms it ends after about 10 seconds.
            if (timeGetTime() - start >= limit) {
                wait->nStatus = 48;
                break;
            }
            if (operate && operate(dialog, 5, 0) == 1) {
                wait->nStatus = 16;
                break;
            }
            Sleep(poll);
        }
    }
    BOOL result = first;
    // Status 16, set when the dialog call answers 1, skips the repeat and returns the first
    // failure; status 48, the elapsed limit, still leads to the repeat.
    if (wait->nStatus != 16) {
        if (operate) {
            operate(dialog, 3, 0);
            operate(dialog, 2, 0);
        }
        result = GetPrinterInfoByBdc(flags, familyOverride, address, supported, optionCount, options, trayCount, trays,
                                     community, wait);
    }
    // operate points into this module, so it may be released only after the last dialog call.
    if (proc) FreeLibrary(proc);
    return result;
}
