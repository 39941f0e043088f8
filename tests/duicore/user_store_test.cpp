// The per-user settings store on an installed printer: the values a user saved come back in the
// 940-byte block and in the OEMDEV, passwords stay encoded until decoded on purpose, missing or
// misfit values leave the defaults, and the per-page lists are read with and without the entries the
// constraint engine refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devoption.h"
#include "password_codec.h"
#include "settings_records.h"
#include "installed_printer.h"
#include "test_root.h"
#include "udc_user_store.h"
#include "zpd_reader.h"
#include "win/errors.h"
#include "win/registry.h"
#include "win/spooler.h"

namespace {

// Each test writes values straight into the registry under the key of one vendor, model and
// printer, then reads them back through the store functions and compares the result. The fixture
// installs the printer and loads the model's cipher settings first, because the helper that stores
// passwords encodes them for that printer before they are written. The functions under test find
// the same key from the printer handle and the vendor name, so kKeyA has to agree with the names
// used at installation. Most results are checked twice, once for a value that is present and once
// for one that is missing or has the wrong size, where the caller's data must stay as it was.
constexpr char16_t kPrinter[] = u"Office Printer";
constexpr char16_t kVendor[] = u"TAVREN HOLBEXA";
constexpr char16_t kKeyA[] = u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810\\Office Printer";

class UserStore : public zt::MachineTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(printer_.Install(kPrinter));
        const std::u16string& folder = printer_.folder();
        // The model's cipher settings, as the libraries load them at start-up.
        ZpdFile* file = ZpdOpen((folder + u"/ZELTOR_D.ZPD").c_str());
        ASSERT_NE(file, nullptr);
        // This must come before any call to PutSecret or UduDecryptString, which encode and decode
        // with the model's settings. The file can be closed straight afterwards.
        LoadEncryptionConfig(file);
        ZpdClose(file);
    }
    void TearDown() override {
        // The cipher settings are not held by the fixture, so they would outlive it. A zeroed
        // configuration replaces them to keep one test's settings out of the next.
        const EncryptionConfig none{};
        SetEncryptionConfig(&none);
    }
    // Creates the key if it is not there yet, so a test can write under any subkey without
    // preparing it. The caller owns the handle and must close it, as Put does.
    HKEY Key(const std::u16string& sub) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (std::u16string(kKeyA) + sub).c_str(), 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }
    void Put(const std::u16string& sub, const char16_t* name, DWORD type, const void* data, DWORD size) {
        HKEY key = Key(sub);
        EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    void PutDword(const std::u16string& sub, const char16_t* name, DWORD value) {
        Put(sub, name, REG_DWORD, &value, sizeof value);
    }
    void PutText(const std::u16string& sub, const char16_t* name, const std::u16string& text) {
        // The size is in bytes and counts the closing null: "Sales" is (5 + 1) * 2 = 12 bytes.
        Put(sub, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2));
    }
    // The password encoded as the user-interface library stores it; its length.
    DWORD PutSecret(const std::u16string& sub, const char16_t* name, const char* plain, BYTE (&encoded)[81]) {
        std::memset(encoded, 0, sizeof encoded);
        std::strcpy(reinterpret_cast<char*>(encoded), plain);
        // Encoding happens in place, so the caller's array ends up holding the encoded bytes to
        // compare with later. Only the returned length is stored, not the whole 81 bytes.
        const DWORD length = EncryptUIPassword(printer_, encoded, 73);
        EXPECT_GT(length, 0u);
        Put(sub, name, REG_BINARY, encoded, length);
        return length;
    }
    zt::InstalledPrinter printer_;
};

// Stops at the first null or after max characters, so a field filled to its end without a null can
// still be read.
std::u16string Wide(const WCHAR* text, size_t max) {
    std::u16string out;
    for (size_t i = 0; i < max && text[i]; ++i) out += text[i];
    return out;
}

TEST_F(UserStore, KeyPathsKeepOrDropTheLeadingBackslashes) {
    WCHAR path[512];
    ASSERT_TRUE(UduOpenUserSettingKey(printer_, kVendor, path, 512));
    EXPECT_EQ(Wide(path, 512), kKeyA);
    ASSERT_TRUE(UduUserSettingKeyPath(printer_, kVendor, kUduPopupDocNameDlg, path, 512));
    EXPECT_EQ(Wide(path, 512), std::u16string(kKeyA) + u"\\PopupDocNameDlg");
    // 20 characters cannot hold even the part of the path before the printer name, so the call has
    // to fail.
    EXPECT_FALSE(UduUserSettingKeyPath(printer_, kVendor, kUduAuthentication, path, 20));  // too small: no cut path
    HKEY key = nullptr;
    EXPECT_EQ(UduOpenUserKey(TRUE, u"Software\\Probe", nullptr), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(UduOpenUserKey(TRUE, u"Software\\Probe", &key), ERROR_SUCCESS);  // no thread token: current user
    RegCloseKey(key);
    // Opening the key again directly under HKEY_CURRENT_USER proves where UduOpenUserKey created
    // it.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Probe", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(UserStore, SavedValuesReachTheBlockAndTheOemDevStillEncoded) {
    BYTE userPass[81], deptPass[81], securePass[81], copyPass[81];
    // 0x102 is expected back as 2 in bRecipientUser: the low byte 0x02 is kept and the 0x100 bit
    // is dropped.
    PutDword(u"\\Authentication", u"UserType", 0x102);
    PutText(u"\\Authentication", u"UserName", u"Mira Oduya");
    const DWORD userLen = PutSecret(u"\\Authentication", u"UserPass", "tulip-42", userPass);
    PutDword(u"\\Authentication", u"UserServerSetting", 2);
    // This value is checked through UduReadAuthType further down, not through the OEMDEV.
    PutDword(u"\\Authentication", u"AuthType", 3);
    PutText(u"\\AccountTrack", u"DepartmentName", u"Sales");
    const DWORD deptLen = PutSecret(u"\\AccountTrack", u"DepartmentPass", "7731", deptPass);
    PutText(u"\\SecurePrint", u"ID", u"mira");
    const DWORD secureLen = PutSecret(u"\\SecurePrint", u"Pass", "0420", securePass);
    const DWORD copyLen = PutSecret(u"\\PassCopy", u"Pass", "copy-me", copyPass);
    const BYTE method = 5;
    Put(u"\\OutputMethod", u"OutputMethodValue", REG_BINARY, &method, 1);
    PutText(u"\\BoxFileName", u"BoxFileNameValue", u"Quarterly");
    PutText(u"\\BoxNumber", u"BoxNumberValue", u"0012");
    PutDword(u"\\HDDSave", u"HDDSave", 1);
    PutDword(u"\\PopupDocNameDlg", u"PopupDocNameDlg", 1);

    DriverDevMode dm{};
    DEVOPTION option{};
    // The stored output method 5 is expected in the OEMDEV with this option set. The test for
    // missing values leaves it at 0.
    option.nOutputMethodPreserve = 1;
    ASSERT_TRUE(UduReadUserSettings(printer_, kVendor, &dm.OEMDev, nullptr, &option));
    const OEMDEV& o = dm.OEMDev;
    EXPECT_EQ(o.bRecipientUser, 2);
    EXPECT_EQ(Wide(o.szRecipientUserName, 81), u"Mira Oduya");
    // The unary plus passes a promoted copy of the field, so the length compares and prints as an
    // int like the value on the other side.
    EXPECT_EQ(+o.nRecipientPasswordLen, static_cast<int>(userLen));
    EXPECT_EQ(std::memcmp(o.byRecipientPassword, userPass, userLen), 0);
    EXPECT_EQ(+o.nServerSetting, 2);
    EXPECT_EQ(Wide(o.szDepartmentName, 13), u"Sales");
    EXPECT_EQ(std::memcmp(o.byDepartmentPassword, deptPass, deptLen), 0);
    EXPECT_EQ(Wide(o.szSecurePrintId, 17), u"mira");
    EXPECT_EQ(+o.nSecPasswordLen, static_cast<int>(secureLen));
    EXPECT_EQ(std::memcmp(o.bySecPassword, securePass, secureLen), 0);
    EXPECT_EQ(+o.nCopyProtectPasswordLen, static_cast<int>(copyLen));
    EXPECT_EQ(+o.nOutputMethod, 5);
    EXPECT_EQ(Wide(o.szBoxFileName, 31), u"Quarterly");
    EXPECT_EQ(Wide(o.szBoxNum, 17), u"0012");
    EXPECT_EQ(o.bHDDSave, 1);
    EXPECT_EQ(o.bPopupDocNameDlg, 1);
    BYTE kind = 0;
    EXPECT_TRUE(UduReadAuthType(printer_, kVendor, &kind));
    EXPECT_EQ(kind, 3);

    // The block round trip: what the OEMDEV holds goes back into the same 940 bytes.
    UserAuthSettings block;
    UduInitUserAuthSettings(&block);
    ASSERT_TRUE(UduReadAuthenticationValues(printer_, kVendor, &block));
    UserAuthSettings copy;
    UduInitUserAuthSettings(&copy);
    UduUserAuthSettingsFromOEMDev(&copy, &o);
    // The whole array is compared, not just the encoded length, so stray bytes after the password
    // would also fail the test.
    EXPECT_EQ(std::memcmp(copy.byUserPass, block.byUserPass, sizeof block.byUserPass), 0);
    EXPECT_EQ(+copy.nUserPassLen, +block.nUserPassLen);
    EXPECT_EQ(Wide(copy.szUserName, 81), u"Mira Oduya");

    // No password is held in the clear: the plain text is nowhere in the record, and decodes on purpose.
    const BYTE* raw = reinterpret_cast<const BYTE*>(&o);
    for (const char* plain : {"tulip-42", "7731", "0420", "copy-me"})
        EXPECT_EQ(std::search(raw, raw + sizeof o, plain, plain + std::strlen(plain)), raw + sizeof o) << plain;
    // Decoding overwrites its buffer, so it works on a copy and the block keeps the encoded form.
    // The result 8 is the length of "tulip-42", without the closing null.
    BYTE clear[81];
    std::memcpy(clear, block.byUserPass, sizeof clear);
    EXPECT_EQ(UduDecryptString(printer_, clear, block.nUserPassLen, sizeof clear), 8u);
    EXPECT_STREQ(reinterpret_cast<const char*>(clear), "tulip-42");
}

TEST_F(UserStore, MissingOrMisfitValuesLeaveTheDefaults) {
    DriverDevMode dm{};
    dm.OEMDev.bHDDSave = 1;
    dm.OEMDev.bPopupDocNameDlg = 1;
    dm.OEMDev.nOutputMethod = 4;
    DEVOPTION option{};
    // FALSE does not mean that nothing was written: nServerSetting starts at 0 and still becomes
    // 1, the default of the block.
    EXPECT_FALSE(UduReadUserSettings(printer_, kVendor, &dm.OEMDev, nullptr, &option));
    EXPECT_EQ(dm.OEMDev.bHDDSave, 1);  // kept from the DEVMODE
    EXPECT_EQ(dm.OEMDev.bPopupDocNameDlg, 1);
    EXPECT_EQ(+dm.OEMDev.nServerSetting, 1);  // the block's default
    EXPECT_EQ(+dm.OEMDev.nOutputMethod, 4);   // output method not preserved per user
    // A user name longer than its field counts as missing and leaves the field.
    PutText(u"\\Authentication", u"UserName", std::u16string(100, u'x'));
    UserAuthSettings block;
    UduInitUserAuthSettings(&block);
    EXPECT_FALSE(UduReadAuthenticationValues(printer_, kVendor, &block));
    // The name is not cut to fit, since a shortened one would pass for the name of another user.
    EXPECT_EQ(block.szUserName[0], 0);

    // Middle-server values are taken only at their exact sizes.
    static BYTE input[UDU_MIDDLE_SERVER_SIZE], back[UDU_MIDDLE_SERVER_SIZE];
    EXPECT_FALSE(UduReadInterimUI(printer_, kVendor, back));
    // The cast wraps at 256, and because 7 is odd the pattern repeats only after 256 bytes. A
    // shifted or partly copied buffer therefore shows up in the comparison.
    for (size_t i = 0; i < sizeof input; ++i) input[i] = static_cast<BYTE>(i * 7);
    ASSERT_TRUE(UduWriteInterimUITmp(printer_, kVendor, input));
    ASSERT_TRUE(UduReadInterimUITmp(printer_, kVendor, back));
    EXPECT_EQ(std::memcmp(input, back, sizeof input), 0);
    HKEY key = nullptr;
    ASSERT_EQ(UduOpenMiddleServerKey(printer_, kVendor, &key), ERROR_SUCCESS);
    // Writes the value that UduReadInterimUI reads with 4000 bytes instead of
    // UDU_MIDDLE_SERVER_SIZE. The temporary value written above is a separate one and does not
    // stand in for it.
    EXPECT_EQ(RegSetValueExW(key, u"InterimUI", 0, REG_BINARY, input, 4000), ERROR_SUCCESS);
    const WORD shortCount = 7;
    EXPECT_EQ(RegSetValueExW(key, u"UpdateCount", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&shortCount), 2),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_FALSE(UduReadInterimUI(printer_, kVendor, back));
    // 99 is a marker: a failed read must leave the caller's count alone. The last update count is
    // stored separately, so it reads back as 12 while UpdateCount is still misfit.
    DWORD count = 99;
    EXPECT_FALSE(UduReadUpdateCount(printer_, kVendor, &count));
    EXPECT_EQ(count, 99u);
    ASSERT_TRUE(UduWriteLastUpdateCount(printer_, kVendor, 12));
    EXPECT_TRUE(UduReadLastUpdateCount(printer_, kVendor, &count));
    EXPECT_EQ(count, 12u);
}

TEST_F(UserStore, PerPageListsAndPageRanges) {
    const std::u16string list = u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810\\Office Printer\\InterSheetList2";
    HKEY key = nullptr;
    ASSERT_EQ(UduOpenUserKey(TRUE, list.c_str(), &key), ERROR_SUCCESS);
    const char16_t* ranges[] = {u"1,3-5,8", u"2", u"9-12"};
    for (DWORD i = 0; i < 3; ++i) {
        // The zero fill also closes the page text, which is copied to the start of the entry
        // without its null.
        std::vector<BYTE> entry(UDU_PER_PAGE_ENTRY_SIZE, 0);
        std::memcpy(entry.data(), ranges[i], std::char_traits<char16_t>::length(ranges[i]) * 2);
        if (i == 1) entry[UDU_PER_PAGE_MARK_OFFSET] = 1;  // refused by the constraint engine
        // Value names count from 1, so i = 0 gives ISPageListData1. One character is enough for
        // the digit only up to nine entries.
        const std::u16string name = u"ISPageListData" + std::u16string(1, static_cast<char16_t>(u'1' + i));
        EXPECT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_BINARY, entry.data(), UDU_PER_PAGE_ENTRY_SIZE),
                  ERROR_SUCCESS);
    }
    const DWORD three = 3;
    RegSetValueExW(key, u"ISPageListNum", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&three), 4);
    // 18 bytes are the 8 letters of "Chapters" and the null, two bytes each.
    RegSetValueExW(key, u"InterSheetListName", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"Chapters"), 18);
    RegCloseKey(key);

    struct Case {
        BOOL filter;
        DWORD count;
    } cases[] = {{TRUE, 2}, {FALSE, 3}};
    for (const Case& c : cases) {
        // The printer name is passed with two leading backslashes, yet the list stored under the
        // plain name must be found. Number 2 selects InterSheetList2.
        PerPageList* read = UduReadInterSheetList(kVendor, u"\\\\Office Printer", u"ZELTOR TL8810", 2, c.filter);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(+read->dwCount, c.count) << c.filter;
        EXPECT_EQ(Wide(read->szName, 17), u"Chapters");
        UduFreeInterSheetList(read);
    }
    PerPageList* read = UduReadInterSheetList(kVendor, kPrinter, u"ZELTOR TL8810", 2, TRUE);
    ASSERT_NE(read, nullptr);
    // With the refused entry left out, index 0 is "1,3-5,8" and index 1 is "9-12". Page 10
    // therefore gives 1, its place in the filtered list, and not 2, its place in the registry.
    // Page 2 is not found because only the refused entry named it, and 6 lies in the gap between 5
    // and 8.
    struct Page {
        LONG page;
        BOOL found;
        DWORD index;
    } pages[] = {{1, TRUE, 0},  {3, TRUE, 0},  {4, TRUE, 0},  {5, TRUE, 0},  {8, TRUE, 0},
                 {2, FALSE, 0}, {6, FALSE, 0}, {10, TRUE, 1}, {13, FALSE, 0}};
    for (const Page& p : pages) {
        DWORD index = 77;
        EXPECT_EQ(UduFindPerPageEntry(read, 0, p.page, &index), p.found) << p.page;
        // The index has a meaning only after a match, so it is not checked for the other pages.
        if (p.found) {
            EXPECT_EQ(index, p.index) << p.page;
        }
    }
    // A range with a third number ends the search with no match.
    std::memset(read->pEntries, 0, 66);
    // Without the clearing above, the tail of the old text would remain and the field would read
    // "2-4-6,8".
    std::memcpy(read->pEntries, u"2-4-6", 10);
    DWORD index = 0;
    EXPECT_FALSE(UduFindPerPageEntry(read, 0, 3, &index));
    // Page 10 matched the second entry before. It no longer does, because the search stops at the
    // malformed first entry instead of going on to the next.
    EXPECT_FALSE(UduFindPerPageEntry(read, 0, 10, &index));
    UduFreeInterSheetList(read);
    // A list never saved is an empty head.
    read = UduReadInterSheetList(kVendor, kPrinter, u"ZELTOR TL8810", 9, TRUE);
    // A list that was never saved still gives an allocated head, not null, and it has to be freed
    // like any other.
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(+read->dwCount, 0u);
    UduFreeInterSheetList(read);
}

}  // namespace
