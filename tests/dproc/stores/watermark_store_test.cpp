// The watermark store against an installed printer: the built-ins written at printer initialisation,
// the shared list in the printer data, the user's own list and the merged order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "installed_printer.h"
#include "proc_state.h"
#include "stores/watermark_store.h"
#include "test_root.h"
#include "texts/ui_texts.h"
#include "win/memory.h"
#include "win/modules.h"
#include "win/registry.h"
#include "win/spooler.h"

namespace {

// Drives the watermark store against an installed printer and checks what it leaves in two places:
// the printer data, with a count in WMInfoCnt and numbered WaterMark records, and the current
// user's registry, with the private list and the WMOrder entries. The tests plant raw values
// through the fixture's setters or write through the store's own functions, then read back through
// the store's readers and compare titles, keys and sizes. Most steps build on the values the
// previous step left, so their order within a test matters.
constexpr char16_t kPrinter[] = u"WM Printer";
constexpr char16_t kDriver[] = u"ZELTOR TL8810";

// Copies the field bytewise, so the source needs no alignment, and cuts at the first null. A field
// without a terminator comes back at its full length, since find then gives npos: a 32-unit title
// reads as 32 characters, where a properly ended one gives at most 31. The bounded-text checks
// further down depend on that difference.
std::u16string TextAt(const void* packed, size_t bytes) {
    std::u16string text(bytes / sizeof(char16_t), u'\0');
    std::memcpy(text.data(), packed, bytes);
    return text.substr(0, text.find(u'\0'));
}
std::u16string Title(const WatermarkRecord& r) { return TextAt(r.szWmkTitle, sizeof r.szWmkTitle); }
std::u16string Name(const WatermarkOrderEntry& e) { return TextAt(e.szName, sizeof e.szName); }

// The record starts zeroed and both copies stop one short of the end, so key and title stay
// terminated; a title past 31 characters is cut. The whole 32-unit buffer is copied, so szWmkTitle
// must hold at least that much.
WatermarkRecord Mark(const char* key, const char16_t* title) {
    WatermarkRecord r{};
    std::strncpy(r.szKey, key, sizeof r.szKey - 1);
    char16_t t[32] = {};
    for (int i = 0; title[i] && i < 31; ++i) t[i] = title[i];
    std::memcpy(r.szWmkTitle, t, sizeof t);
    r.wSize = 72;
    return r;
}

// Builds the order entry that refers to a record: same key, same title, and a flag telling the
// shared list (1) from the user's own (0). The sizes come from the entry's fields, so the record's
// fields must be at least as large.
WatermarkOrderEntry Entry(const WatermarkRecord& r, LONG shared) {
    WatermarkOrderEntry e{};
    std::memcpy(e.szKey, r.szKey, sizeof e.szKey);
    e.bPublic = shared;
    std::memcpy(e.szName, r.szWmkTitle, sizeof e.szName);
    return e;
}

// The setters bypass the store and write the printer data directly, which lets a test plant states
// the store itself would not be asked to write. Shared and Order go through the store's readers,
// copy the result and release it, so tests using them hold no memory to free.
class WatermarkStore : public zt::MachineTest {
protected:
    void SetUp() override { printer_.Install(kPrinter, kDriver); }

    // A failed read gives 0xFFFFFFFF, which keeps a missing count apart from a stored 0. A stored
    // count of 0xFFFFFFFF would look the same as a missing one.
    DWORD StoredCount() {
        DWORD type = 0, value = 0, got = 0;
        if (GetPrinterDataW(printer_, const_cast<LPWSTR>(u"WMInfoCnt"), &type, reinterpret_cast<BYTE*>(&value), 4,
                            &got) != ERROR_SUCCESS)
            return 0xFFFFFFFF;
        return value;
    }
    void SetCount(DWORD count) {
        SetPrinterDataW(printer_, const_cast<LPWSTR>(u"WMInfoCnt"), REG_DWORD, reinterpret_cast<BYTE*>(&count), 4);
    }
    // The name takes a single digit, so n must stay within 0 to 9; 10 would produce a colon.
    // Passing fewer bytes stores a record cut short, and bytes must not exceed the record size
    // because the copy is read for that length.
    void SetRecord(DWORD n, const WatermarkRecord& r, DWORD bytes = sizeof(WatermarkRecord)) {
        std::u16string name = u"WaterMark" + std::u16string(1, static_cast<char16_t>(u'0' + n));
        WatermarkRecord copy = r;
        SetPrinterDataW(printer_, name.data(), REG_BINARY, reinterpret_cast<BYTE*>(&copy), bytes);
    }
    // The reader allocates the list and the caller releases it with LocalFree. A null list becomes
    // an empty vector whatever count came with it, so no range is built on a null pointer.
    std::vector<WatermarkRecord> Shared() {
        WatermarkRecord* list = nullptr;
        const DWORD n = ReadPrinterWatermarks(printer_, &list);
        std::vector<WatermarkRecord> out(list, list + (list ? n : 0));
        if (list) LocalFree(list);
        return out;
    }
    std::vector<WatermarkOrderEntry> Order(const std::vector<WatermarkRecord>& shared,
                                           const std::vector<WatermarkRecord>& own) {
        WatermarkOrderEntry* order = nullptr;
        const DWORD n = ReadWatermarkOrder(kPrinter, kDriver, static_cast<DWORD>(shared.size()), shared.data(),
                                           static_cast<DWORD>(own.size()), own.data(), &order);
        std::vector<WatermarkOrderEntry> out(order, order + (order ? n : 0));
        if (order) LocalFree(order);
        return out;
    }
    // Creates the key when it is absent, so entries can be planted before any order was written.
    // The path must match the one the store reads, or the planted entries go unseen. The caller
    // closes the handle.
    HKEY OrderKey() {
        std::u16string path =
            u"Software\\" + std::u16string(ProcVendorKeyName()) + u"\\" + kDriver + u"\\" + kPrinter + u"\\WMOrder";
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
        return key;
    }

    zt::InstalledPrinter printer_;
};

// Through the library as the user-interface core binds it, with the default model's four watermarks.
TEST_F(WatermarkStore, BuiltInsAreWrittenUnlessThePrinterHoldsAsMany) {
    HMODULE lib = LoadLibraryW((printer_.folder() + u"/ZELTOR_U.DLL").c_str());
    ASSERT_NE(lib, nullptr);
    auto wide = reinterpret_cast<LONG(WINAPI*)(LPCWSTR)>(GetProcAddress(lib, "Prc_RegDefWMarkW"));
    auto narrow = reinterpret_cast<LONG(WINAPI*)(LPCSTR)>(GetProcAddress(lib, "Prc_RegDefWMarkA"));
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(narrow, nullptr);
    const struct {
        const char* what;
        DWORD before;  // 0xFFFFFFFF: no count stored
        DWORD after;
        bool replaced;
    } cases[] = {
        {"no count", 0xFFFFFFFF, 4, true},
        {"fewer than the built-ins", 3, 4, true},
        {"more than the built-ins", 8, 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case leaves a count behind, so it has to go before the case that needs none
        // stored.
        DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"WMInfoCnt"));
        // Eight old records are present in each case, so the cases differ in the stored count
        // alone.
        for (DWORD n = 1; n <= 8; ++n) SetRecord(n, Mark("", u"Old"));
        if (c.before != 0xFFFFFFFF) SetCount(c.before);
        EXPECT_NE(wide(kPrinter), 0);
        EXPECT_EQ(StoredCount(), c.after);
        const std::vector<WatermarkRecord> list = Shared();
        // Must stop the test on a mismatch, because list[0] and list[3] are read next; the
        // expected sizes, 4 and 8, both cover index 3.
        ASSERT_EQ(list.size(), c.after);
        EXPECT_EQ(Title(list[0]), c.replaced ? u"Confidential" : u"Old");
        EXPECT_EQ(Title(list[3]), c.replaced ? u"Sample" : u"Old");
        if (c.replaced) {
            EXPECT_EQ(std::string(list[0].szKey), "WM_Confidential");
            // Read straight from the printer data, since the list reader stops at the count of 4
            // and would never show record 5.
            WatermarkRecord fifth{};
            DWORD type = 0, got = 0;
            GetPrinterDataW(printer_, const_cast<LPWSTR>(u"WaterMark5"), &type, reinterpret_cast<BYTE*>(&fifth),
                            sizeof fifth, &got);
            EXPECT_EQ(Title(fifth), u"Old") << "past the built-ins nothing is touched";
        }
    }
    // The last case left a count of 8, which the call would keep. Without a count, the 4 found
    // afterwards shows that the narrow entry point did the writing.
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"WMInfoCnt"));
    EXPECT_NE(narrow("WM Printer"), 0);
    EXPECT_EQ(StoredCount(), 4u);
    EXPECT_EQ(wide(u"No Such Printer"), 0);
    EXPECT_EQ(wide(nullptr), 0);
    FreeLibrary(lib);
}

TEST_F(WatermarkStore, ADamagedSharedListReadsAsEmpty) {
    SetCount(4);
    for (DWORD n = 1; n <= 4; ++n) SetRecord(n, Mark("", u"Four"));
    EXPECT_EQ(Shared().size(), 4u);
    // One short record empties the whole list; the three intact ones are not returned without it.
    SetRecord(3, Mark("", u"Short"), 448);
    EXPECT_TRUE(Shared().empty());
    SetCount(5);  // a count past the stored records
    // With record 3 whole again, the count of 5 over four records is the one thing left wrong.
    SetRecord(3, Mark("", u"Fixed"));
    EXPECT_TRUE(Shared().empty());
    SetCount(0xFFFFFFFF);  // a count no list of the dialogs reaches
    EXPECT_TRUE(Shared().empty());
}

TEST_F(WatermarkStore, ShrinkingTheSharedListLeavesEmptyValuesPastTheCount) {
    std::vector<WatermarkRecord> five;
    for (const char16_t* t : {u"A", u"B", u"C", u"D", u"E"}) five.push_back(Mark("", t));
    ASSERT_EQ(WritePrinterWatermarks(kPrinter, five.data(), 5), 1u);
    // Starts at D, so the new list differs from the head of the old one. Lowering the count
    // without rewriting the records would give A and B here.
    ASSERT_EQ(WritePrinterWatermarks(kPrinter, five.data() + 3, 2), 1u);
    EXPECT_EQ(StoredCount(), 2u);
    const std::vector<WatermarkRecord> list = Shared();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(Title(list[0]), u"D");
    EXPECT_EQ(Title(list[1]), u"E");
    for (const char16_t* name : {u"WaterMark3", u"WaterMark5"}) {
        // Starts at 99 so that the 0 checked below must come from the call. The values still
        // exist, as the successful read shows, but hold no data.
        DWORD type = 0, got = 99;
        BYTE buffer[8];
        EXPECT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, buffer, sizeof buffer, &got),
                  ERROR_SUCCESS);
        EXPECT_EQ(got, 0u);
    }
    EXPECT_EQ(WritePrinterWatermarks(u"No Such Printer", five.data(), 1), 0u);
}

TEST_F(WatermarkStore, TheUsersOwnListIsReplacedWhole) {
    WatermarkRecord* list = nullptr;
    EXPECT_EQ(ReadUserWatermarks(kPrinter, kDriver, &list), 0u) << "no key yet";
    const std::vector<WatermarkRecord> three = {Mark("", u"One"), Mark("", u"Two"), Mark("", u"Three")};
    ASSERT_EQ(WriteUserWatermarks(kPrinter, kDriver, three.data(), 3), 1u);
    // Writes the middle record alone, so a leftover from the first write would show up as a larger
    // count or as the title One.
    ASSERT_EQ(WriteUserWatermarks(kPrinter, kDriver, three.data() + 1, 1), 1u);
    const DWORD n = ReadUserWatermarks(kPrinter, kDriver, &list);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(Title(list[0]), u"Two");
    LocalFree(list);
    // The key's leading backslashes do not matter.
    list = nullptr;
    EXPECT_EQ(ReadUserWatermarks(u"\\\\WM Printer", kDriver, &list), 1u);
    if (list) LocalFree(list);
}

TEST_F(WatermarkStore, TheOrderKeepsStoredPlacesAndAppendsTheRest) {
    const std::vector<WatermarkRecord> shared = {Mark("WM_001", u"Confidential"), Mark("", u"Draft")};
    // The private draft differs from the shared Draft in case alone, which would merge them under
    // a comparison that ignores case.
    const std::vector<WatermarkRecord> own = {Mark("", u"draft"), Mark("", u"Mine")};
    EXPECT_TRUE(Order({}, {}).empty());
    HKEY key = OrderKey();
    ASSERT_NE(key, nullptr);
    // Entries 0 and 2 stored, 1 missing: only entry 0 is read.
    WatermarkOrderEntry e0 = Entry(own[1], 0), e2 = Entry(shared[1], 1);
    RegSetValueExW(key, u"WMOrder00", 0, REG_BINARY, reinterpret_cast<BYTE*>(&e0), sizeof e0);
    RegSetValueExW(key, u"WMOrder02", 0, REG_BINARY, reinterpret_cast<BYTE*>(&e2), sizeof e2);
    // Mine comes from stored entry 0 and the gap at 1 ends the reading. The rest are appended,
    // shared before private: Confidential, Draft, draft. Had entry 2 been honoured, Draft would
    // stand second.
    std::vector<WatermarkOrderEntry> order = Order(shared, own);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(Name(order[0]), u"Mine");
    EXPECT_EQ(order[0].bPublic, 0);
    EXPECT_EQ(Name(order[1]), u"Confidential");
    EXPECT_EQ(Name(order[2]), u"Draft");
    EXPECT_EQ(order[2].bPublic, 1);
    EXPECT_EQ(Name(order[3]), u"draft") << "names that differ in case are two watermarks";
    // A shared entry named like a private watermark names nothing and is dropped.
    WatermarkOrderEntry wrong = Entry(own[1], 1);
    // Mine exists in the private list alone, so with the shared flag it matches nothing. No stored
    // place is left, and Mine falls to the end as an appended private watermark.
    RegSetValueExW(key, u"WMOrder00", 0, REG_BINARY, reinterpret_cast<BYTE*>(&wrong), sizeof wrong);
    RegCloseKey(key);
    order = Order(shared, own);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(Name(order[0]), u"Confidential");
    EXPECT_EQ(Name(order[3]), u"Mine");
    EXPECT_EQ(order[3].bPublic, 0);
    // Writing replaces the stored order whole.
    const std::vector<WatermarkOrderEntry> two = {Entry(own[0], 0), Entry(shared[0], 1)};
    ASSERT_EQ(WriteWatermarkOrder(kPrinter, kDriver, two.data(), 2), 1u);
    // The two written entries lead, then the remaining shared Draft, then the remaining private
    // Mine.
    order = Order(shared, own);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(Name(order[0]), u"draft");
    EXPECT_EQ(Name(order[1]), u"Confidential");
    EXPECT_EQ(Name(order[2]), u"Draft");
    EXPECT_EQ(Name(order[3]), u"Mine");
}

// A damaged store as a new user's machine may hold it: counts far past any list, records cut short,
// texts without their terminators. Each gives a bounded write, a list within the readers' limits and
// texts that end within their fields.
TEST_F(WatermarkStore, DamagedCountsAndTextsAreBounded) {
    // A count of 0x7FFFFFFF over four records: a new list is written at once and takes its place.
    SetCount(0x7FFFFFFF);
    for (DWORD n = 1; n <= 4; ++n) SetRecord(n, Mark("", u"Old"));
    const std::vector<WatermarkRecord> two = {Mark("", u"New 1"), Mark("", u"New 2")};
    ASSERT_EQ(WritePrinterWatermarks(kPrinter, two.data(), 2), 1u);
    EXPECT_EQ(StoredCount(), 2u);
    ASSERT_EQ(Shared().size(), 2u);
    EXPECT_EQ(Title(Shared()[1]), u"New 2");

    // A list that no longer reads whole gets the built-ins again at printer initialisation.
    SetCount(8);
    HMODULE lib = LoadLibraryW((printer_.folder() + u"/ZELTOR_U.DLL").c_str());
    ASSERT_NE(lib, nullptr);
    auto initialise = reinterpret_cast<LONG(WINAPI*)(LPCWSTR)>(GetProcAddress(lib, "Prc_RegDefWMarkW"));
    ASSERT_NE(initialise, nullptr);
    EXPECT_NE(initialise(kPrinter), 0);
    FreeLibrary(lib);
    EXPECT_EQ(StoredCount(), 4u);
    ASSERT_EQ(Shared().size(), 4u);
    EXPECT_EQ(Title(Shared()[0]), u"Confidential");

    // The readers keep the first 30 shared and 20 private watermarks, and at most 50 order entries.
    std::vector<WatermarkRecord> many;
    // The third letter changes after 26 titles, so all 40 differ: 0 gives WAa and 26 gives WAb.
    for (int i = 0; i < 40; ++i) {
        std::u16string t = u"W" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                           std::u16string(1, static_cast<char16_t>(u'a' + i / 26));
        many.push_back(Mark("", t.c_str()));
    }
    ASSERT_EQ(WritePrinterWatermarks(kPrinter, many.data(), 40), 1u);
    EXPECT_EQ(Shared().size(), 30u);
    ASSERT_EQ(WriteUserWatermarks(kPrinter, kDriver, many.data(), 40), 1u);
    WatermarkRecord* own = nullptr;
    ASSERT_EQ(ReadUserWatermarks(kPrinter, kDriver, &own), 20u);
    // 30 shared and 20 private make 50. Their titles coincide, yet none are merged, because the
    // shared flag keeps the two lists apart.
    EXPECT_EQ(Order(Shared(), std::vector<WatermarkRecord>(own, own + 20)).size(), 50u);
    LocalFree(own);

    // A title and a text that fill their fields: read back ending within them, and so the order entry.
    WatermarkRecord full = Mark("", u"");
    // Key, title and text are filled to the last unit with no terminator. The reader has to end
    // them itself, which costs one unit each: 32 becomes 31 for key and title, 129 becomes 128 for
    // the text.
    std::memset(full.szKey, 'K', sizeof full.szKey);
    const std::u16string title(32, u'T'), text(129, u'S');
    std::memcpy(full.szWmkTitle, title.data(), sizeof full.szWmkTitle);
    std::memcpy(full.szWmkStr, text.data(), sizeof full.szWmkStr);
    SetCount(1);
    SetRecord(1, full);
    const std::vector<WatermarkRecord> read = Shared();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(Title(read[0]), std::u16string(31, u'T'));
    EXPECT_EQ(TextAt(read[0].szWmkStr, sizeof read[0].szWmkStr), std::u16string(128, u'S'));
    // Building a string from the key runs to the first null, so it relies on the reader having
    // ended the key within its field.
    EXPECT_EQ(std::string(read[0].szKey), std::string(31, 'K'));
    HKEY key = OrderKey();
    ASSERT_NE(key, nullptr);
    WatermarkOrderEntry raw{};
    // Fills from the start of the entry for the length of szKey, which relies on szKey being its
    // first field.
    std::memset(&raw, 'K', sizeof raw.szKey);
    raw.bPublic = 1;
    std::memcpy(raw.szName, title.data(), sizeof raw.szName);
    RegSetValueExW(key, u"WMOrder00", 0, REG_BINARY, reinterpret_cast<BYTE*>(&raw), sizeof raw);
    RegCloseKey(key);
    const std::vector<WatermarkOrderEntry> order = Order(read, {});
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(Name(order[0]), std::u16string(31, u'T'));
    EXPECT_EQ(std::string(order[0].szKey), std::string(31, 'K'));
}

}  // namespace
