// The registered watermarks that the job's watermark refresh reads: the shared list in the printer's
// data (all or nothing), the private list and the user's order in the registry, which entries match
// which records, and the watermark a document's place in the order selects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "installed_printer.h"
#include "settings_records.h"
#include "test_root.h"
#include "udc_watermarks.h"
#include "win/errors.h"
#include "win/registry.h"
#include "win/spooler.h"

namespace {

// The tests store watermark records in two places, the printer's own data for the shared list and
// the current user's registry key for the private one, and read both back. The two lists are then
// passed to the function that reads the user's order, and the lists and the order together to the
// one that selects a watermark by its place. Lists must therefore be read before the order, and
// the order before a selection. The last test checks the matching rule between an order entry and
// a record by itself, without a printer.
constexpr char16_t kPrinter[] = u"Watermark Printer";
constexpr char16_t kVendor[] = u"TAVREN HOLBEXA";
constexpr char16_t kDriver[] = u"ZELTOR TL8810";
constexpr char16_t kKey[] = u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810\\Watermark Printer";

// The record starts zeroed and both copies leave room for a null, so longer input is cut: the
// title keeps at most 31 characters.
WatermarkRecord Record(const char* key, const char16_t* title) {
    WatermarkRecord r{};
    std::strncpy(r.szKey, key, sizeof r.szKey - 1);
    for (size_t i = 0; title[i] && i + 1 < 32; ++i) r.szWmkTitle[i] = title[i];
    return r;
}

WatermarkOrderEntry Entry(const WatermarkRecord& r, bool shared) {
    WatermarkOrderEntry e;
    UduMakeOrderEntry(&e, r, shared ? TRUE : FALSE);
    return e;
}

// The suffix tells a shared entry from a private one with the same key, so one comparison of
// strings checks key, origin and order together.
std::string KeyOf(const WatermarkOrderEntry& e) { return std::string(e.szKey) + (e.bPublic ? "/shared" : "/own"); }

class WatermarkLists : public zt::MachineTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(printer_.Install(kPrinter)); }
    // The count and the records are written independently, so a test can make them disagree. The
    // printer is a parameter because the first test writes to printers other than the fixture's.
    // An ASSERT here leaves only this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    static void Shared(HANDLE printer, DWORD count, const std::vector<WatermarkRecord>& records,
                       DWORD size = sizeof(WatermarkRecord)) {
        WCHAR name[] = u"WMInfoCnt";
        ASSERT_EQ(SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<BYTE*>(&count), 4), DWORD(ERROR_SUCCESS));
        for (size_t i = 0; i < records.size(); ++i) {
            const std::u16string value = u"WaterMark" + std::u16string(1, char16_t(u'1' + i));
            std::vector<BYTE> bytes(reinterpret_cast<const BYTE*>(&records[i]),
                                    reinterpret_cast<const BYTE*>(&records[i]) + sizeof(WatermarkRecord));
            // A smaller size cuts bytes off the end of the record: one byte short stores 448 of
            // the 449.
            bytes.resize(size);
            ASSERT_EQ(SetPrinterDataW(printer, const_cast<WCHAR*>(value.c_str()), REG_BINARY, bytes.data(), size),
                      DWORD(ERROR_SUCCESS));
        }
    }
    // An empty sub writes to the printer's own key, where the private list is kept. The order goes
    // under \WMOrder.
    void User(const std::u16string& sub, const std::u16string& name, DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (std::u16string(kKey) + sub).c_str(), 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    zt::InstalledPrinter printer_;
};

// Only a list whose every record is there, each of exactly 449 bytes, is taken; at most 30 of them.
TEST_F(WatermarkLists, TheSharedListIsTakenWholeOrNotAtAll) {
    std::vector<WatermarkRecord> seven;
    for (int i = 0; i < 7; ++i) seven.push_back(Record(("WM_S" + std::to_string(i)).c_str(), u"Shared"));
    const struct {
        const char* what;
        DWORD count;
        size_t stored;
        DWORD size;
        size_t read;
    } cases[] = {
        {"all seven", 7, 7, sizeof(WatermarkRecord), 7},
        {"the seventh missing", 7, 6, sizeof(WatermarkRecord), 0},
        {"records one byte short", 3, 3, sizeof(WatermarkRecord) - 1, 0},
        {"fewer counted than stored", 2, 7, sizeof(WatermarkRecord), 2},
        {"none counted", 0, 7, sizeof(WatermarkRecord), 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a printer of its own. On a shared one, the seventh record stored by the
        // first case would still be there when the second case expects it to be missing.
        zt::InstalledPrinter printer;
        ASSERT_NO_FATAL_FAILURE(printer.Install((u"Shared " + std::u16string(1, char16_t(u'0' + n++))).c_str()));
        ASSERT_NO_FATAL_FAILURE(
            Shared(printer, c.count, std::vector<WatermarkRecord>(seven.begin(), seven.begin() + c.stored), c.size));
        const auto list = UduReadSharedWatermarks(printer);
        ASSERT_EQ(list.size(), c.read);
        if (c.read) {
            // Shows that reading starts at the first record: with 2 counted and 7 stored, the last
            // one read is WM_S1.
            EXPECT_STREQ(list.back().szKey, seven[c.read - 1].szKey);
        }
    }
}

// The user's order keeps the entries whose watermark is registered, then the registered ones it does
// not name: shared first, then private. A place past the registered ones selects the first.
TEST_F(WatermarkLists, TheOrderNamesTheRegisteredWatermarksAndAPlaceSelectsOne) {
    const std::vector<WatermarkRecord> shared = {Record("WM_A", u"A"), Record("WM_B", u"B"), Record("WM_C", u"C")};
    ASSERT_NO_FATAL_FAILURE(Shared(printer_, 3, shared));
    const WatermarkRecord own = Record("WM_P", u"P");
    const DWORD one = 1;
    User(u"", u"WMInfoCnt", REG_DWORD, &one, 4);
    User(u"", u"WaterMark1", REG_BINARY, &own, sizeof own);
    const WatermarkOrderEntry b = Entry(shared[1], true), a = Entry(shared[0], true);
    // The entry for an unregistered watermark sits between two good ones, so reading has to skip
    // it and go on to WMOrder02, not stop there.
    const WatermarkOrderEntry gone = Entry(Record("WM_GONE", u"Gone"), true);
    // Order values count from 00 with two digits, while the watermark values count from 1.
    User(u"\\WMOrder", u"WMOrder00", REG_BINARY, &b, sizeof b);
    User(u"\\WMOrder", u"WMOrder01", REG_BINARY, &gone, sizeof gone);
    User(u"\\WMOrder", u"WMOrder02", REG_BINARY, &a, sizeof a);

    const auto readShared = UduReadSharedWatermarks(printer_);
    const auto readOwn = UduReadPrivateWatermarks(kVendor, kPrinter, kDriver);
    ASSERT_EQ(readShared.size(), 3u);
    ASSERT_EQ(readOwn.size(), 1u);
    const auto order = UduReadWatermarkOrder(kVendor, kPrinter, kDriver, readShared, readOwn);
    std::vector<std::string> keys;
    for (const auto& e : order) keys.push_back(KeyOf(e));
    // B and A come from the saved order and WM_GONE is dropped. C is shared but not named, so it
    // follows, and the private P comes last.
    EXPECT_EQ(keys, (std::vector<std::string>{"WM_B/shared", "WM_A/shared", "WM_C/shared", "WM_P/own"}));

    const struct {
        WORD place;
        WORD placeAfter;
        const char* key;
    } places[] = {{0, 0, "WM_B"}, {3, 3, "WM_P"}, {4, 0, "WM_B"}, {9, 0, "WM_B"}};
    // The order holds four entries, places 0 to 3. Place 4 is the first one past the end: it
    // selects WM_B and the place in the OEMDEV is set back to 0, so the stored place agrees with
    // the watermark chosen.
    for (const auto& p : places) {
        SCOPED_TRACE(p.place);
        OEMDEV oem{};
        oem.wWmkListPos = p.place;
        WatermarkRecord found{};
        ASSERT_TRUE(UduSelectWatermark(readShared, readOwn, order, &oem, &found));
        EXPECT_EQ(oem.wWmkListPos, p.placeAfter);
        EXPECT_STREQ(found.szKey, p.key);
    }
}

// An entry without a key names a record without a key and with its title; one with a key names the
// record of that key whatever its title.
TEST(WatermarkMatch, AnEntryWithoutAKeyMatchesByTitleOnly) {
    // Both entries have the title "Draft" and differ only in the key, so any difference in their
    // results comes from the key.
    const WatermarkOrderEntry untitled = Entry(Record("", u"Draft"), false);
    const WatermarkOrderEntry keyed = Entry(Record("WM_001", u"Draft"), false);
    const struct {
        const WatermarkOrderEntry* entry;
        WatermarkRecord record;
        BOOL matches;
    } cases[] = {
        {&untitled, Record("", u"Draft"), TRUE},        {&untitled, Record("", u"Draft2"), FALSE},
        {&untitled, Record("WM_001", u"Draft"), FALSE}, {&keyed, Record("WM_001", u"Other"), TRUE},
        {&keyed, Record("WM_002", u"Draft"), FALSE},    {&keyed, Record("", u"Draft"), FALSE},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // The result is compared with TRUE itself, so a match must return exactly 1 and not just a
        // nonzero value.
        EXPECT_EQ(UduWatermarkMatches(*cases[i].entry, cases[i].record), cases[i].matches);
    }
}

}  // namespace
