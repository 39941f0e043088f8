// Feeds arbitrary bytes to the readers of the lists a printer and its user keep in the registry: the
// shared and private watermarks and their order, the custom paper block and a per-page list. The input
// is a count (any 32 bits) and values cut from the rest; they are written inside a registry change that
// is dropped after the reads, so every input starts from the same empty stores and nothing reaches the
// disk. The readers must stay within what they allocate, keep their limits and hand back texts that
// end within their fields; the writers must finish over any stored count.
#include "per_page_records.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/custom_paper_block.h"
#include "base/inter_sheet_lists.h"
#include "base/user_registry_key.h"
#include "base/watermark_order.h"
#include "proc_state.h"
#include "stores/watermark_store.h"
#include "win/memory.h"
#include "win/registry.h"
#include "win/spooler.h"

namespace {

const char16_t kPrinter[] = u"Fuzz Printer";
const char16_t kDriver[] = u"ZELTOR TL8810";
// Opened once at start-up and shared by all inputs; the shared watermarks and the custom paper
// block are written and read through it.
HANDLE g_printer = nullptr;

// A view of the fuzzer's bytes, not a copy. It is passed by value, so a helper that takes values
// moves only its own position.
struct Input {
    const uint8_t* data;
    size_t size;
    // The next value: a 16-bit length, then up to that many bytes.
    std::string Next() {
        // A single leftover byte cannot hold a length: it yields an empty value and stays unread,
        // so loops that test the size also need a bound of their own.
        if (size < 2) return {};
        size_t n = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8;
        data += 2, size -= 2;
        // A length larger than the rest is cut to it: 05 00 followed by three bytes gives those
        // three.
        if (n > size) n = size;
        std::string out(reinterpret_cast<const char*>(data), n);
        data += n, size -= n;
        return out;
    }
};

void Check(bool ok) {
    if (!ok) abort();
}

// The capacity is in characters, not bytes, and a terminator in the last place still counts.
bool Ends(const WCHAR* text, size_t capacity) {
    for (size_t i = 0; i < capacity; ++i)
        if (!text[i]) return true;
    return false;
}

// The limit is checked even when the list is null; the records are looked at only when there is a
// list. Titles, strings and font names are measured in wide characters, the key in bytes.
void CheckRecords(const WatermarkRecord* list, DWORD count, DWORD limit) {
    Check(count <= limit);
    for (DWORD i = 0; list && i < count; ++i) {
        WatermarkRecord r;
        std::memcpy(&r, &list[i], sizeof r);
        Check(Ends(r.szWmkTitle, 32) && Ends(r.szWmkStr, 129) && Ends(r.szFontName, 32) &&
              std::memchr(r.szKey, 0, sizeof r.szKey));
    }
}

// Creates the key when it is missing, so the first write of an input finds a place. Returns null
// on failure; otherwise the caller closes the key.
HKEY UserKey(const char16_t* tail) {
    std::u16string path =
        u"Software\\" + std::u16string(ProcVendorKeyName()) + u"\\" + kDriver + u"\\" + kPrinter + tail;
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
    return key;
}

// Builds the value names: "WaterMark" with 3 gives "WaterMark3", while "WMOrder" with 3 and two
// digits gives "WMOrder03".
std::u16string Numbered(const char* prefix, DWORD n, bool twoDigits = false) {
    char name[40];
    std::snprintf(name, sizeof name, twoDigits ? "%s%02u" : "%s%u", prefix, static_cast<unsigned>(n));
    return std::u16string(name, name + std::strlen(name));
}

// Stores the count and records on the shared or the private side, then the order, and reads all
// three back whichever side was filled.
void Watermarks(DWORD count, Input in, bool shared) {
    HKEY key = UserKey(u"");
    if (!key) return;
    // Only the number of values written is capped; the full count is stored. A count of 0xFFFFFFFF
    // therefore comes with 40 values, and the reader meets a count far beyond what is there. Once
    // the input runs out, the remaining values are empty.
    const DWORD values = count < 40 ? count : 40;
    if (shared) {
        SetPrinterDataW(g_printer, const_cast<LPWSTR>(u"WMInfoCnt"), REG_DWORD, reinterpret_cast<BYTE*>(&count), 4);
    } else {
        RegSetValueExW(key, u"WMInfoCnt", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4);
    }
    for (DWORD n = 1; n <= values; ++n) {
        const std::string v = in.Next();
        const std::u16string name = Numbered("WaterMark", n);
        if (shared)
            SetPrinterDataW(g_printer, const_cast<LPWSTR>(name.c_str()), REG_BINARY,
                            reinterpret_cast<BYTE*>(const_cast<char*>(v.data())), static_cast<DWORD>(v.size()));
        else
            RegSetValueExW(key, name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(v.data()),
                           static_cast<DWORD>(v.size()));
    }
    RegCloseKey(key);
    if (HKEY order = UserKey(u"\\WMOrder")) {
        // Order values are numbered from 0, unlike the watermarks, which start at 1.
        for (DWORD n = 0; n < 8 && in.size; ++n) {
            const std::string v = in.Next();
            RegSetValueExW(order, Numbered("WMOrder", n, true).c_str(), 0, REG_BINARY,
                           reinterpret_cast<const BYTE*>(v.data()), static_cast<DWORD>(v.size()));
        }
        RegCloseKey(order);
    }
    WatermarkRecord* sharedList = nullptr;
    WatermarkRecord* own = nullptr;
    // Both lists must be read before the order, whose reader takes them and their counts as
    // arguments.
    const DWORD nShared = ReadPrinterWatermarks(g_printer, &sharedList);
    CheckRecords(sharedList, nShared, kSharedWatermarksMax);
    const DWORD nOwn = ReadUserWatermarks(kPrinter, kDriver, &own);
    CheckRecords(own, nOwn, kPrivateWatermarksMax);
    WatermarkOrderEntry* order = nullptr;
    const DWORD nOrder = ReadWatermarkOrder(kPrinter, kDriver, nShared, sharedList, nOwn, own, &order);
    Check(nOrder <= kWatermarkOrderMax);
    for (DWORD i = 0; order && i < nOrder; ++i) {
        WatermarkOrderEntry e;
        std::memcpy(&e, &order[i], sizeof e);
        Check(Ends(e.szName, 32) && std::memchr(e.szKey, 0, sizeof e.szKey));
    }
    // The writers over whatever count is stored, and the start-up rewrite of a damaged list.
    WritePrinterWatermarks(kPrinter, sharedList, nShared);
    WriteUserWatermarks(kPrinter, kDriver, own, nOwn);
    WriteWatermarkOrder(kPrinter, kDriver, order, nOrder);
    WriteDefaultWatermarks(g_printer);
    // The lists belong to this function after the reads, and are freed only here because the
    // writers above still use them.
    if (sharedList) LocalFree(sharedList);
    if (own) LocalFree(own);
    if (order) LocalFree(order);
}

// Takes the whole rest of the input as one value, without a length prefix, so the block can arrive
// short, exact or too long.
void CustomPapers(Input in) {
    const std::string v(reinterpret_cast<const char*>(in.data), in.size);
    SetPrinterDataW(g_printer, const_cast<LPWSTR>(u"CustomPaperData"), REG_BINARY,
                    reinterpret_cast<BYTE*>(const_cast<char*>(v.data())), static_cast<DWORD>(v.size()));
    BYTE block[CUSTOM_PAPER_BLOCK_SIZE];
    if (!ReadCustomPaperBlock(g_printer, block)) return;
    // The block begins with two 16-bit counts, followed from byte 4 by entries of fixed size that
    // each start with a 36-character name. The fields are copied out because a byte array promises
    // no alignment for wider types.
    SHORT local, device;
    std::memcpy(&local, block, 2);
    std::memcpy(&device, block + 2, 2);
    // The counts are signed, so a stored FFFF reads as -1 and must not come through. The sum is
    // made in int and cannot wrap: 32767 + 32767 stays 65534 and fails the limit.
    Check(local >= 0 && device >= 0 && local + device <= static_cast<int>(CUSTOM_PAPER_ENTRIES));
    // Every entry's name is checked, including entries beyond the two counts.
    for (DWORD i = 0; i < CUSTOM_PAPER_ENTRIES; ++i) {
        WCHAR name[36];
        std::memcpy(name, block + 4 + i * CUSTOM_PAPER_ENTRY_SIZE, sizeof name);
        Check(Ends(name, 36));
    }
}

void PerPage(DWORD count, Input in) {
    HKEY key = OpenInterSheetListKey(kPrinter, kDriver, 1);
    if (!key) return;
    RegSetValueExW(key, u"ISPageListNum", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4);
    const std::string name = in.Next();
    // The name goes in as raw bytes, so the stored text may lack a terminator or end on half a
    // character; the reader has to end it itself.
    RegSetValueExW(key, u"InterSheetListName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.data()),
                   static_cast<DWORD>(name.size()));
    // Starts at two for the count and the name already written, and grows by one with each data
    // value. Three data values thus allow a list of at most five, whatever count is stored.
    DWORD values = 2;
    for (DWORD n = 1; n <= 6 && in.size; ++n, ++values) {
        const std::string v = in.Next();
        RegSetValueExW(key, Numbered("ISPageListData", n).c_str(), 0, REG_BINARY,
                       reinterpret_cast<const BYTE*>(v.data()), static_cast<DWORD>(v.size()));
    }
    RegCloseKey(key);
    PerPageList* list = ReadInterSheetList(kPrinter, kDriver, 1);
    if (!list) return;
    Check(list->dwCount <= values);
    Check(Ends(list->szName, INTER_SHEET_NAME_CHARS));
    FreeInterSheetList(list);
}

}  // namespace

// Runs once before the first input. The root folder is put in the environment before any registry
// or printer call, and the printer is installed outside the registry change, so dropping an
// input's writes leaves it in place.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char dir[] = "/tmp/stored_lists_fuzz_XXXXXX";
    if (!mkdtemp(dir)) abort();
    // Static because the exit handler has no captures. It is constructed before the handler is
    // registered, so the handler runs before the string is destroyed.
    static std::string root = dir;
    setenv("ZELTOR_ROOT", root.c_str(), 1);
    atexit([] { std::filesystem::remove_all(root); });
    const char* bin = std::getenv("ZELTOR_BIN");
    const std::string folder = bin ? bin : ".";
    // Widens byte by byte, which is right only for an ASCII path.
    const std::u16string wide(folder.begin(), folder.end());
    ProcSetModuleFolder((wide + u"/").c_str());
    if (!PlatInstallPrinter(kPrinter, kDriver, wide.c_str(), u"LPT1:", nullptr)) abort();
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &g_printer, &defaults)) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Five bytes are the least an input needs: one to choose the store and four for the count.
    if (size < 5 || size > 64 * 1024) return 0;
    const uint8_t which = data[0] % 4;
    DWORD count;
    std::memcpy(&count, data + 1, 4);
    Input in{data + 5, size - 5};
    // Must come before the first write; going on without it would let one input's values reach the
    // next.
    if (!PlatBeginRegistryChange()) abort();
    switch (which) {
        case 0: Watermarks(count, in, true); break;
        case 1: Watermarks(count, in, false); break;
        case 2: CustomPapers(in); break;
        default: PerPage(count, in); break;
    }
    // Early returns inside the helpers also come back to this point, so the change is closed
    // before the next input opens its own.
    PlatEndRegistryChange(FALSE);
    return 0;
}
