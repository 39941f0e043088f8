// The watermark lists of a device record: the shared records of the printer data, the printing
// user's records and order from the user's key, the bounds on stored counts, the refresh of the
// document's watermark; and the printer-name and wide-format helpers they use.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "pjl_fixture.h"
#include "rdr_pdev.h"
#include "rdr_watermarks.h"
#include "user_registry.h"
#include "win/errors.h"
#include "win/registry.h"
#include "win/security.h"
#include "win/spooler.h"

namespace {

// The lists are loaded while impersonating this SID, and kUserKey begins with the same one; if the
// two differed, the user's records would not be found.
constexpr char16_t kSid[] = u"S-1-5-21-7-7-7-1700";
// The path lies under HKEY_USERS. Its fourth part is the driver name that the printer-name test
// reads back, so a change of the fixture's driver name has to be made here too.
constexpr char16_t kUserKey[] = u"S-1-5-21-7-7-7-1700\\Software\\TAVREN HOLBEXA\\ZELTOR TL8810 PCL XL\\ZELTOR TL8810";

// Builds the raw bytes as they are stored. The strings go in without a terminator and rely on the
// zero fill to end them, so a title or text has to be shorter than its field. An empty key is
// allowed and stands for a record that is told apart by its title.
std::vector<BYTE> Record(const char* key, const std::u16string& title, const std::u16string& text, LONG color = 0) {
    std::vector<BYTE> r(RDR_WMK_RECORD_SIZE, 0);
    std::memcpy(r.data(), key, std::strlen(key));
    std::memcpy(r.data() + offsetof(WatermarkRecord, szWmkTitle), title.data(), title.size() * 2);
    std::memcpy(r.data() + offsetof(WatermarkRecord, szWmkStr), text.data(), text.size() * 2);
    std::memcpy(r.data() + offsetof(WatermarkRecord, crColor), &color, 4);
    return r;
}

// The key has the first 32 bytes, the shared flag the next four, and the name starts at 36. The
// key and flag together say which list the entry points into.
std::vector<BYTE> Entry(const char* key, DWORD shared, const std::u16string& name) {
    std::vector<BYTE> e(RDR_WMK_ORDER_ENTRY_SIZE, 0);
    std::memcpy(e.data(), key, std::strlen(key));
    std::memcpy(e.data() + 32, &shared, 4);
    std::memcpy(e.data() + 36, name.data(), name.size() * 2);
    return e;
}

std::u16string Name(const char* prefix, DWORD n, bool twoDigits = false) {
    std::string s = prefix;
    if (twoDigits && n < 10) s += '0';
    s += std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// A key that fills its 32 bytes has no terminator, so the length is bounded by the field.
std::string KeyOf(const WatermarkRecord& r) { return std::string(r.szKey, strnlen(r.szKey, 32)); }

// Order entries as "key" with "*" behind a shared one.
std::vector<std::string> OrderKeys(const RdrWatermarkOrder* order) {
    // A null order gives an empty vector, so a comparison with the expected keys fails cleanly
    // where a dereference would crash.
    std::vector<std::string> keys;
    for (DWORD i = 0; order && i < order->nCount; ++i)
        keys.push_back(std::string(order->aEntry[i].szKey, strnlen(order->aEntry[i].szKey, 32)) +
                       (order->aEntry[i].bShared ? "*" : ""));
    return keys;
}

class Watermarks : public pt::PjlTest {
protected:
    // The lists go first, while the base fixture's device record still exists. The revert matters
    // when an assertion in a test or in Load() returned early and left the impersonation on.
    void TearDown() override {
        Rdr_FreeWatermarks(pdev);
        PlatRevert();
        PjlTest::TearDown();
    }

    // A failed ASSERT leaves only this helper and not the calling test, which runs on with the
    // failure recorded. The casts are there because SetPrinterDataW takes pointers to non-const.
    void SetShared(const std::u16string& name, DWORD type, const std::vector<BYTE>& data) {
        ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(name.c_str()), type, const_cast<BYTE*>(data.data()),
                                  static_cast<DWORD>(data.size())),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
    void SetSharedCount(DWORD n) { SetShared(u"WMInfoCnt", REG_DWORD, Dword(n)); }

    // A value under the printing user's key (or its subkey), written as the watermark dialogs do.
    void SetUser(const std::u16string& subkey, const std::u16string& name, DWORD type, const std::vector<BYTE>& data) {
        // An empty subkey writes to the user's key itself, which holds the count and the records;
        // the order entries go under WMOrder.
        std::u16string path = kUserKey;
        if (!subkey.empty()) path += u"\\" + subkey;
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_USERS, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    static std::vector<BYTE> Dword(DWORD n) {
        std::vector<BYTE> v(4);
        std::memcpy(v.data(), &n, 4);
        return v;
    }

    // These three give null while the lists are not loaded, and their pointers end with the next
    // Rdr_FreeWatermarks, so they are fetched anew after a reload.
    const RdrWatermarkList* Shared() { return static_cast<RdrWatermarkList*>(pdev->apWatermarkLists[RDR_WMK_SHARED]); }
    const RdrWatermarkList* User() { return static_cast<RdrWatermarkList*>(pdev->apWatermarkLists[RDR_WMK_USER]); }
    const RdrWatermarkOrder* Order() { return static_cast<RdrWatermarkOrder*>(pdev->apWatermarkLists[RDR_WMK_ORDER]); }

    // Reloads the lists as a new device record would, reading as the printing user.
    void Load() {
        // Rdr_LoadWatermarks keeps lists that are already there, so without this free a changed
        // registry would not show. The impersonation covers only the load and ends before the test
        // writes anything else.
        Rdr_FreeWatermarks(pdev);
        ASSERT_TRUE(PlatImpersonate(u"carol", kSid));
        ASSERT_TRUE(Rdr_LoadWatermarks(pdev));
        PlatRevert();
    }
};

TEST_F(Watermarks, SharedAndUserListsWithTheStoredOrder) {
    SetSharedCount(3);
    for (DWORD i = 1; i <= 3; ++i)
        SetShared(Name("WaterMark", i), REG_BINARY, Record(("S" + std::to_string(i)).c_str(), u"Shared", u"x"));
    SetUser(u"", u"WMInfoCnt", REG_DWORD, Dword(2));
    SetUser(u"", u"WaterMark1", REG_BINARY, Record("", u"Mine", u"draft"));
    SetUser(u"", u"WaterMark2", REG_BINARY, Record("U2", u"Other", u"copy"));
    // The stored order names the user's second record and the second shared one; a record the lists
    // no longer have is passed over, and a value of another size is not an entry.
    SetUser(u"WMOrder", u"WMOrder00", REG_BINARY, Entry("U2", 0, u"Other"));
    SetUser(u"WMOrder", u"WMOrder01", REG_BINARY, Entry("GONE", 1, u"Gone"));
    std::vector<BYTE> shortEntry = Entry("S3", 1, u"Shared");
    shortEntry.pop_back();
    SetUser(u"WMOrder", u"WMOrder02", REG_BINARY, shortEntry);
    SetUser(u"WMOrder", u"WMOrder03", REG_BINARY, Entry("S2", 1, u"Shared"));
    // After the first missing value nothing is read.
    SetUser(u"WMOrder", u"WMOrder05", REG_BINARY, Entry("S1", 1, u"Shared"));

    Load();
    ASSERT_NE(Shared(), nullptr);
    ASSERT_NE(User(), nullptr);
    ASSERT_EQ(Shared()->nCount, 3u);
    EXPECT_EQ(KeyOf(Shared()->aRecord[2]), "S3");
    ASSERT_EQ(User()->nCount, 2u);
    EXPECT_EQ(KeyOf(User()->aRecord[1]), "U2");
    // U2 and S2 come from the stored entries: GONE adds nothing, and the short entry does not lift
    // S3 ahead of S2. The records still left follow, shared ones before the user's, and the last
    // key is empty because the user's first record was stored without one.
    EXPECT_EQ(OrderKeys(Order()), (std::vector<std::string>{"U2", "S2*", "S1*", "S3*", ""}));
    EXPECT_EQ(pdev->apWatermarkLists[3], nullptr);
    EXPECT_EQ(pdev->apWatermarkLists[4], nullptr);

    // Loaded once per device record: a second load keeps the lists it has.
    const void* before = Shared();
    // The stored count falls to 1, yet the list must still show 3: the same address and the old
    // count together prove that nothing was read again.
    SetSharedCount(1);
    ASSERT_TRUE(Rdr_LoadWatermarks(pdev));
    EXPECT_EQ(Shared(), before);
    EXPECT_EQ(Shared()->nCount, 3u);
    Rdr_FreeWatermarks(pdev);
    for (void* slot : pdev->apWatermarkLists) EXPECT_EQ(slot, nullptr);
}

// Another user's key is not read, and without any stored order the lists follow one another.
TEST_F(Watermarks, UserListIsThePrintingUsers) {
    SetSharedCount(1);
    SetShared(u"WaterMark1", REG_BINARY, Record("S1", u"Shared", u"x"));
    SetUser(u"", u"WMInfoCnt", REG_DWORD, Dword(1));
    SetUser(u"", u"WaterMark1", REG_BINARY, Record("U1", u"Mine", u"x"));
    Rdr_FreeWatermarks(pdev);
    ASSERT_TRUE(PlatImpersonate(u"dave", u"S-1-5-21-7-7-7-1800"));
    ASSERT_TRUE(Rdr_LoadWatermarks(pdev));
    PlatRevert();
    // The list itself exists and is empty, so having no key of one's own is not a failure of the
    // load.
    EXPECT_EQ(User()->nCount, 0u);
    EXPECT_EQ(OrderKeys(Order()), (std::vector<std::string>{"S1*"}));
    Load();
    EXPECT_EQ(OrderKeys(Order()), (std::vector<std::string>{"S1*", "U1"}));
}

// A record list is taken whole or not at all; stored counts are bounded before they drive a read.
struct BoundCase {
    const char* what;
    DWORD countType;
    DWORD count;
    DWORD stored;  // records written, WaterMark1 up to this
    DWORD bad;     // number of the record written wrongly (0 none)
    DWORD badType;
    size_t badSize;
    // They differ because the limits do: 30 shared records and 20 of the user, so a count of 40
    // gives 30 and 20.
    DWORD shared, user;  // counts taken
};

// GoogleTest finds this by argument-dependent lookup and prints the case's description in place of
// its raw bytes.
void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.what; }

class WatermarkBounds : public Watermarks, public ::testing::WithParamInterface<BoundCase> {};

// The same count and records are written to both places, so a difference between the two results
// can come only from their limits.
TEST_P(WatermarkBounds, RecordListsAreWholeAndBounded) {
    const BoundCase& c = GetParam();
    const std::vector<BYTE> count = Dword(c.count);
    SetShared(u"WMInfoCnt", c.countType, count);
    SetUser(u"", u"WMInfoCnt", c.countType, count);
    for (DWORD i = 1; i <= c.stored; ++i) {
        std::vector<BYTE> r = Record(("K" + std::to_string(i)).c_str(), Name("T", i), u"text");
        DWORD type = REG_BINARY;
        // Shrinks the record to 448 bytes or pads it with zeros to 450, one off the 449 that are
        // accepted. In the REG_SZ case the size is right and only the type is wrong.
        if (i == c.bad) type = c.badType, r.resize(c.badSize, 0);
        SetShared(Name("WaterMark", i), type, r);
        SetUser(u"", Name("WaterMark", i), type, r);
    }
    Load();
    EXPECT_EQ(Shared()->nCount, c.shared);
    EXPECT_EQ(User()->nCount, c.user);
    // With no record taken, the index c.shared - 1 would wrap around to a huge number.
    if (c.shared > 0) {
        EXPECT_EQ(KeyOf(Shared()->aRecord[c.shared - 1]), "K" + std::to_string(c.shared));
    }
    // The order holds every record once, the shared ones first.
    ASSERT_EQ(Order()->nCount, c.shared + c.user);
    if (c.user > 0) {
        EXPECT_EQ(Order()->aEntry[c.shared].bShared, 0u);
    }
}

// One bad or missing record empties the whole list: with a count of 7 and six stored, none is
// taken. A count above the limit is cut down first, so with 40 claimed and 30 stored the missing
// 31st is not looked for, and with 31 stored the last is left out.
INSTANTIATE_TEST_SUITE_P(
    Cases, WatermarkBounds,
    ::testing::Values(BoundCase{"all there", REG_DWORD, 3, 3, 0, 0, 0, 3, 3},
                      BoundCase{"a record of 448 bytes", REG_DWORD, 3, 3, 2, REG_BINARY, 448, 0, 0},
                      BoundCase{"a record of 450 bytes", REG_DWORD, 3, 3, 3, REG_BINARY, 450, 0, 0},
                      BoundCase{"a record of another type", REG_DWORD, 3, 3, 1, REG_SZ, 449, 0, 0},
                      BoundCase{"the last record missing", REG_DWORD, 7, 6, 0, 0, 0, 0, 0},
                      BoundCase{"a count of another type", REG_BINARY, 3, 3, 0, 0, 0, 0, 0},
                      BoundCase{"a count of 0", REG_DWORD, 0, 3, 0, 0, 0, 0, 0},
                      BoundCase{"a count past the limits", REG_DWORD, 0xFFFFFFFF, 31, 0, 0, 0, 30, 20},
                      BoundCase{"records past a limit are not read", REG_DWORD, 40, 30, 0, 0, 0, 30, 20}),
    [](const ::testing::TestParamInfo<BoundCase>& info) {
        // GoogleTest wants letters, digits and underscores in a case name, so "a count of 0"
        // becomes a_count_of_0. The descriptions must stay distinct after this, as names may not
        // repeat. The cast keeps a negative char out of isalnum.
        std::string name;
        for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(Watermarks, RefreshReplacesTheDocumentsWatermarkOnlyWhenItChanged) {
    // The lists are built directly, without the registry, so that record and entry contents can be
    // combined freely. They are on the heap because Rdr_FreeWatermarks disposes of them once they
    // hang on the device record.
    auto* shared = new RdrWatermarkList{};
    auto* user = new RdrWatermarkList{};
    auto* order = new RdrWatermarkOrder{};
    // Fills the next free slot and counts it in one step, so the order of these calls fixes the
    // record's index.
    auto put = [](RdrWatermarkList* list, const std::vector<BYTE>& r) {
        std::memcpy(&list->aRecord[list->nCount++], r.data(), r.size());
    };
    put(shared, Record("S1", u"Confidential", u"CONFIDENTIAL", 0x0000FF));
    put(shared, Record("", u"Same", u"shared text", 0x00FF00));
    put(user, Record("", u"Same", u"user text", 0xFF0000));
    auto entry = [&](const char* key, DWORD flag, const std::u16string& name) {
        std::memcpy(&order->aEntry[order->nCount++], Entry(key, flag, name).data(), RDR_WMK_ORDER_ENTRY_SIZE);
    };
    entry("S1", 1, u"Confidential");
    entry("", 0, u"Same");  // the user's record, not the shared one of the same title
    entry("", 1, u"Same");
    entry("GONE", 1, u"Gone");
    pdev->apWatermarkLists[RDR_WMK_SHARED] = shared;
    pdev->apWatermarkLists[RDR_WMK_USER] = user;
    pdev->apWatermarkLists[RDR_WMK_ORDER] = order;

    // The position is an index into the order list, here 0 to 3. Colour 7 occurs in no listed
    // record, so a 7 afterwards means the document's watermark was kept, and another value tells
    // which record replaced it. Title and text alone decide: in the third case the colours differ
    // and the 7 still stays. Positions 4 and 9 both lie past the last entry and fall back to 0,
    // which brings in the first entry's record.
    struct Case {
        const char* what;
        WORD position;
        std::vector<BYTE> document;
        WORD positionAfter;
        LONG colorAfter;
    } cases[] = {
        {"text changed", 0, Record("S1", u"Confidential", u"old text", 7), 0, 0x0000FF},
        {"title changed", 0, Record("S1", u"Secret", u"CONFIDENTIAL", 7), 0, 0x0000FF},
        {"title and text equal: kept", 0, Record("S1", u"Confidential", u"CONFIDENTIAL", 7), 0, 7},
        {"private entry", 1, Record("", u"Same", u"", 7), 1, 0xFF0000},
        {"shared entry of the same title", 2, Record("", u"Same", u"", 7), 2, 0x00FF00},
        {"an entry without a record", 3, Record("", u"Gone", u"", 7), 3, 7},
        {"position past the end", 9, Record("", u"", u"", 7), 0, 0x0000FF},
        {"position at the end", 4, Record("", u"", u"", 7), 0, 0x0000FF},
    };
    for (const Case& c : cases) {
        dm().wWmkListPos = c.position;
        std::memcpy(&dm().WmkInfo, c.document.data(), RDR_WMK_RECORD_SIZE);
        Rdr_RefreshDocumentWatermark(pdev);
        // The unary plus, like the LONG{} below, hands over a copy: EXPECT_EQ takes its arguments
        // by reference, and a field of a packed record cannot be bound to one.
        EXPECT_EQ(+dm().wWmkListPos, c.positionAfter) << c.what;
        EXPECT_EQ(LONG{dm().WmkInfo.crColor}, c.colorAfter) << c.what;
    }
    // Replaced means the whole record.
    dm().wWmkListPos = 0;
    // The key, title, text and colour all differ from the list's record, so a copy of only some
    // fields would show in the comparison.
    std::memcpy(&dm().WmkInfo, Record("OLD", u"x", u"y", 1).data(), RDR_WMK_RECORD_SIZE);
    Rdr_RefreshDocumentWatermark(pdev);
    EXPECT_EQ(std::memcmp(&dm().WmkInfo, &shared->aRecord[0], RDR_WMK_RECORD_SIZE), 0);

    // Without an order list (or an empty one) the document keeps its watermark and its position.
    order->nCount = 0;
    dm().wWmkListPos = 9;
    Rdr_RefreshDocumentWatermark(pdev);
    EXPECT_EQ(+dm().wWmkListPos, 9);
    Rdr_FreeWatermarks(pdev);
    Rdr_RefreshDocumentWatermark(pdev);
    EXPECT_EQ(+dm().wWmkListPos, 9);
}

TEST_F(Watermarks, PrinterAndDriverNames) {
    WCHAR name[MAX_PATH];
    ASSERT_TRUE(Rdr_GetPrinterName(printer, name, MAX_PATH));
    EXPECT_EQ(std::u16string(name), pt::kPrinterName);
    ASSERT_TRUE(Rdr_GetDriverName(printer, name, MAX_PATH));
    EXPECT_EQ(std::u16string(name), u"ZELTOR TL8810 PCL XL");
    // Four places hold three characters and the terminator. A name that is too long is cut and
    // still counts as success.
    WCHAR small[4] = {u'#', u'#', u'#', u'#'};
    ASSERT_TRUE(Rdr_GetPrinterName(printer, small, 4));
    EXPECT_EQ(std::u16string(small), u"ZEL");
    EXPECT_FALSE(Rdr_GetPrinterName(printer, small, 0));
    EXPECT_FALSE(Rdr_GetDriverName(printer, nullptr, MAX_PATH));
    // The buffer still holds the driver name from the earlier call, so the empty string checked
    // next must come from this failed read.
    EXPECT_FALSE(Rdr_GetPrinterName(nullptr, name, MAX_PATH));
    EXPECT_EQ(name[0], 0) << "a failed read leaves an empty name";
}

// The text has 14 characters, so 15 places are just enough with the terminator. At 14 the call
// fails and leaves an empty string, not a cut one, unlike the printer name above.
TEST(FormatWide, BoundedByTheCapacity) {
    struct Case {
        DWORD capacity;
        int result;
        std::u16string out;
    } cases[] = {
        {32, 14, u"Software\\A\\7-x"},
        {15, 14, u"Software\\A\\7-x"},
        {14, -1, u""},
        {1, -1, u""},
    };
    for (const Case& c : cases) {
        // One place more than the capacity passed on, so that the last '#' shows a write beyond
        // the limit.
        std::vector<WCHAR> out(c.capacity + 1, u'#');
        EXPECT_EQ(Rdr_FormatWide(out.data(), c.capacity, u"Software\\%s\\%lu-%c", u"A", DWORD{7}, u'x'), c.result)
            << c.capacity;
        EXPECT_EQ(std::u16string(out.data()), c.out) << c.capacity;
        EXPECT_EQ(out[c.capacity], u'#') << "nothing written past the capacity";
    }
    // Only the first element is '#', and that is the one the failed call has to clear.
    WCHAR out[10] = {u'#'};
    EXPECT_EQ(Rdr_FormatWide(out, 8, nullptr), -1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(Rdr_FormatWide(out, 0, u"x"), -1);
    EXPECT_EQ(Rdr_FormatWide(nullptr, 8, u"x"), -1);
    // Nine characters and the terminator fill the ten places exactly; %02lu pads the 3 to the two
    // digits used in the stored value names.
    EXPECT_EQ(Rdr_FormatWide(out, 10, u"WMOrder%02lu", DWORD{3}), 9);
    EXPECT_EQ(std::u16string(out), u"WMOrder03");
}

}  // namespace
