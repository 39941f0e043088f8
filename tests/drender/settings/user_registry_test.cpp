// The rendering core's per-user registry reads: the user's key by the token's SID, printer names as
// the user's machine names them, PRINTER_INFO_2 items and the watermark order merge.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pjl_fixture.h"
#include "user_registry.h"
#include "win/errors.h"
#include "win/registry.h"
#include "win/security.h"
#include "win/spooler.h"

// The job control's per-user refresh at a DEVMODE reset (rdr_job.h).
void Rdr_RefreshUserValues(RDR_PDEV* pdev);

namespace {

// Adds nothing to PjlTest, whose printer and pdev the tests use. A test that impersonates a user
// has to call PlatRevert itself, and does so before it looks at the registry from the process
// user's side.
class UserRegistry : public pt::PjlTest {};

TEST_F(UserRegistry, KeyOfTheImpersonatedUser) {
    const char16_t sid[] = u"S-1-5-21-1-2-3-1500";
    ASSERT_TRUE(PlatImpersonate(u"alice", sid));
    HKEY key = nullptr;
    // The path is relative to the user's hive. The call has to run while alice is impersonated,
    // since the thread's token decides which hive is opened.
    LONG rc = Rdr_OpenUserRegistryKey(0, TRUE, u"Software\\V\\D\\P", &key);
    PlatRevert();
    ASSERT_EQ(rc, ERROR_SUCCESS);
    RegCloseKey(key);
    HKEY check = nullptr;
    // Looked up by SID under HKEY_USERS, because after the revert the current user is the process
    // user again.
    EXPECT_EQ(RegOpenKeyExW(HKEY_USERS, u"S-1-5-21-1-2-3-1500\\Software\\V\\D\\P", 0, KEY_READ, &check), ERROR_SUCCESS);
    if (check) RegCloseKey(check);
    // Without the create flag a missing key is not made.
    EXPECT_NE(Rdr_OpenUserRegistryKey(0, FALSE, u"Software\\Missing", &key), ERROR_SUCCESS);
    // A null result pointer is reported as a bad parameter, even with the create flag set.
    EXPECT_EQ(Rdr_OpenUserRegistryKey(0, TRUE, u"x", nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(UserRegistry, SidTextSizeIsAskedFirst) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD size = 0;
    // With no buffer the call fails but stores the needed size, counted in characters with the
    // closing zero.
    EXPECT_EQ(Rdr_GetUserSidText(token, nullptr, &size), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_GT(size, 4u);
    std::u16string text(size, u'\0');
    // One character less than asked for must fail, which shows that the reported size is the exact
    // minimum. A separate variable keeps the real size for the third call.
    DWORD small = size - 1;
    EXPECT_EQ(Rdr_GetUserSidText(token, text.data(), &small), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(Rdr_GetUserSidText(token, text.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(text.compare(0, 4, u"S-1-"), 0);
    EXPECT_EQ(text.back(), u'\0');
    CloseHandle(token);
}

TEST_F(UserRegistry, QualifiedPrinterNames) {
    // The client-side rendering key of a connection.
    HKEY key = nullptr;
    // This key is what the CSR| names below are resolved through: server srv and printer queue
    // lead to the value Printer Driver, and the result is srv\Office Printer. The server named
    // other has no such key, hence ERROR_FILE_NOT_FOUND.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Providers\\Client Side "
                              u"Rendering Print Provider\\Servers\\srv\\Printers\\queue",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char16_t driver[] = u"Office Printer";
    // sizeof counts bytes and includes the closing zero, as a REG_SZ value should.
    ASSERT_EQ(RegSetValueExW(key, u"Printer Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(driver), sizeof driver),
              ERROR_SUCCESS);
    RegCloseKey(key);
    struct Case {
        const char16_t* printer;
        const char16_t* server;
        // Counted in characters, with the closing zero. HOST\queue has 4 + 1 + 5 = 10 characters,
        // so a capacity of 10 is refused and 11 is just enough.
        DWORD capacity;
        // The HOST\queue and HOSTX\queue rows differ on purpose: a server already in front is not
        // added twice, but it must match up to the backslash, so HOSTX still gets the HOST prefix.
        LONG rc;
        std::u16string out;
    } cases[] = {
        {u"\\\\srv\\queue", nullptr, 64, ERROR_SUCCESS, u"srv\\queue"},
        {u"queue", u"HOST", 64, ERROR_SUCCESS, u"HOST\\queue"},
        {u"HOST\\queue", u"HOST", 64, ERROR_SUCCESS, u"HOST\\queue"},
        {u"HOSTX\\queue", u"HOST", 64, ERROR_SUCCESS, u"HOST\\HOSTX\\queue"},
        {u"CSR|srv\\queue", nullptr, 64, ERROR_SUCCESS, u"srv\\Office Printer"},
        {u"CSR|srvqueue", nullptr, 64, ERROR_INVALID_PARAMETER, u""},
        {u"CSR|other\\queue", nullptr, 64, ERROR_FILE_NOT_FOUND, u""},
        {u"queue", u"HOST", 10, ERROR_INSUFFICIENT_BUFFER, u""},
        {u"queue", u"HOST", 11, ERROR_SUCCESS, u"HOST\\queue"},
    };
    for (const Case& c : cases) {
        // Filled with a visible character so that the closing zero has to come from the call.
        std::vector<WCHAR> out(c.capacity, u'#');
        LONG rc = Rdr_QualifyPrinterName(c.printer, c.server, out.data(), c.capacity);
        std::u16string p(c.printer);
        EXPECT_EQ(rc, c.rc) << std::string(p.begin(), p.end());
        // The buffer is compared on success alone, as its content after a failure is not part of
        // the expectation.
        if (rc == ERROR_SUCCESS) {
            EXPECT_EQ(std::u16string(out.data()), c.out);
        }
    }
    // A job from another machine is looked up under this computer's name.
    ASSERT_TRUE(PlatSetComputerName(u"PRINTHOST"));
    WCHAR out[64];
    // CLIENT7 is not this computer, so the name gets the prefix PRINTHOST. When the job's machine
    // is PRINTHOST itself, the plain local name comes back.
    EXPECT_EQ(Rdr_QualifyPrinterNameForJob(u"queue", u"CLIENT7", out, 64), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(out), u"PRINTHOST\\queue");
    EXPECT_EQ(Rdr_QualifyPrinterNameForJob(u"queue", u"PRINTHOST", out, 64), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(out), u"queue");
    PlatSetComputerName(nullptr);
}

TEST_F(UserRegistry, PrinterInfoItems) {
    WCHAR name[64];
    // The size argument is in bytes, not characters. Item 14 yields the printer name, 12 the port
    // and 13 the attributes.
    ASSERT_TRUE(Rdr_ReadPrinterInfoItem(printer, name, sizeof name, 14));
    EXPECT_EQ(std::u16string(name), pt::kPrinterName);
    // Four characters are 8 bytes, which leaves room for three and the zero.
    WCHAR cut[4];
    ASSERT_TRUE(Rdr_ReadPrinterInfoItem(printer, cut, sizeof cut, 14));
    EXPECT_EQ(std::u16string(cut), u"ZEL");  // at most the buffer less one character, with its zero
    ASSERT_TRUE(Rdr_ReadPrinterInfoItem(printer, name, sizeof name, 12));
    EXPECT_EQ(std::u16string(name), u"LPT1:");
    DWORD attributes = 0;
    EXPECT_TRUE(Rdr_ReadPrinterInfoItem(printer, &attributes, sizeof attributes, 13));
    // A number is not cut like a text: two bytes cannot hold the DWORD, so the read fails.
    EXPECT_FALSE(Rdr_ReadPrinterInfoItem(printer, &attributes, 2, 13));
    EXPECT_FALSE(Rdr_ReadPrinterInfoItem(printer, name, sizeof name, 99));
}

TEST_F(UserRegistry, PerPageListOfTheUserIsBoundedAndSkipsRefusedItems) {
    ASSERT_TRUE(PlatImpersonate(u"bob", u"S-1-5-21-9-9-9-1600"));
    // A missing list: an empty head, and the key is there afterwards.
    void* empty = Rdr_ReadInterSheetList(nullptr, u"V", u"\\\\srv\\q", u"D", 3);
    ASSERT_NE(empty, nullptr);
    // Preset to a nonzero value so that the 0 has to come from the head.
    DWORD count = 7;
    // The count lies at offset 34 and the item pointer directly behind it at 38. Neither is
    // aligned, so both are copied out instead of being read through a cast pointer.
    std::memcpy(&count, static_cast<BYTE*>(empty) + 34, 4);
    EXPECT_EQ(count, 0u);
    Rdr_FreeInterSheetList(empty);
    HKEY key = nullptr;
    // Opened without the create flag, so success proves that the read made the key. It also shows
    // that the leading backslashes of \\srv\q are dropped in the path.
    EXPECT_EQ(Rdr_OpenUserRegistryKey(0, FALSE, u"Software\\V\\D\\srv\\q\\InterSheetList3", &key), ERROR_SUCCESS);
    RegCloseKey(key);

    ASSERT_EQ(Rdr_OpenUserRegistryKey(0, TRUE, u"Software\\V\\D\\srv\\q\\InterSheetList1", &key), ERROR_SUCCESS);
    DWORD typed = 100000;  // a count no list can have
    ASSERT_EQ(RegSetValueExW(key, u"ISPageListNum", 0, REG_DWORD, reinterpret_cast<BYTE*>(&typed), 4), ERROR_SUCCESS);
    for (int i = 1; i <= 3; ++i) {
        // An item is 1,236 bytes. Its first byte carries its number, so the survivors can be told
        // apart later.
        std::vector<BYTE> item(1236, 0);
        item[0] = static_cast<BYTE>('0' + i);
        if (i == 2) item[1232] = 1;  // refused by the constraint engine
        std::u16string name = u"ISPageListData" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_BINARY, item.data(), 1236), ERROR_SUCCESS);
    }
    RegCloseKey(key);
    void* head = Rdr_ReadInterSheetList(nullptr, u"V", u"srv\\q", u"D", 1);
    PlatRevert();
    ASSERT_NE(head, nullptr);
    std::memcpy(&count, static_cast<BYTE*>(head) + 34, 4);
    BYTE* items = nullptr;
    std::memcpy(&items, static_cast<BYTE*>(head) + 38, sizeof items);
    // The stored count says 100,000 and three items exist, of which the second is refused. The
    // list reports the two it kept, packed together: item 3 starts at offset 1236, where item 2
    // would have been.
    ASSERT_EQ(count, 2u);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items[0], '1');
    EXPECT_EQ(items[1236], '3');
    Rdr_FreeInterSheetList(head);
}

// The reset's reads and writes reach the printing user's key, not the process user's.
TEST_F(UserRegistry, ResetValuesOfThePrintingUser) {
    ASSERT_TRUE(PlatImpersonate(u"erin", u"S-1-5-21-4-4-4-1900"));
    // Runs under erin's token. The OutputMethod key it leaves behind reveals which hive was used:
    // it must exist under her SID and be absent from the process user's.
    Rdr_RefreshUserValues(pdev);
    PlatRevert();
    const std::u16string base = u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810 PCL XL\\ZELTOR TL8810\\OutputMethod";
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, (u"S-1-5-21-4-4-4-1900\\" + base).c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, base.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
}

TEST(WatermarkOrder, StoredOrderThenUnlistedSharedThenUser) {
    auto entry = [](const char* key, DWORD shared, const char16_t* name) {
        // Value initialisation zeroes the entry, which supplies the closing zero of szName, since
        // the memcpy below copies the characters without one.
        WatermarkOrderEntry e{};
        std::strncpy(e.szKey, key, sizeof e.szKey);
        e.bShared = shared;
        std::u16string n(name);
        std::memcpy(e.szName, n.data(), n.size() * 2);
        return e;
    };
    const WatermarkKey shared[] = {{"S1", u"Shared one"}, {"S2", u"Shared two"}};
    const WatermarkKey user[] = {{"", u"Mine"}, {"U2", u"Other"}};
    const WatermarkOrderEntry stored[] = {
        entry("", 1, u"Mine"),  // marked shared: the user's record of that name is not it
        entry("U2", 0, u"Other"),      entry("GONE", 1, u"Gone"),  // no such watermark any more
        entry("", 0, u"Mine"),                                     // matched by its name (no key)
        entry("S2", 1, u"Shared two"),
    };
    WatermarkOrderEntry out[RDR_WATERMARK_ORDER_MAX];
    // Of the five stored entries U2, the user's Mine and S2 survive in their order. The first
    // finds no shared watermark of its name and GONE no longer exists. S1 was not listed and is
    // appended.
    DWORD n = Rdr_MergeWatermarkOrder(stored, 5, shared, 2, user, 2, out, RDR_WATERMARK_ORDER_MAX);
    std::vector<std::string> keys;
    // A star marks a shared entry, so one list checks both order and origin.
    for (DWORD i = 0; i < n; ++i) keys.push_back(std::string(out[i].szKey) + (out[i].bShared ? "*" : ""));
    EXPECT_EQ(keys, (std::vector<std::string>{"U2", "", "S2*", "S1*"}));
    // No stored order: shared first, then the user's.
    n = Rdr_MergeWatermarkOrder(nullptr, 0, shared, 2, user, 2, out, RDR_WATERMARK_ORDER_MAX);
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(out[0].bShared, 1u);
    EXPECT_EQ(out[3].bShared, 0u);
    EXPECT_EQ(std::string(out[3].szKey), "U2");
}

}  // namespace
