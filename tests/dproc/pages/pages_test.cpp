// The document pages of ZELTOR_U: the input rules of the Other and Initialize pages, the version
// table, and the Version and Initialize pages opened in a sheet of their own (no packaged sheet
// places them) from the driver folder's libraries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/disp_strings.h"
#include "installed_printer.h"
#include "pages/document/initialize_page.h"
#include "pages/document/other_page.h"
#include "pages/document/version_page.h"
#include "test_root.h"
#include "win/modules.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "win/user.h"

namespace {

// An empty address or number is valid, meaning none was given. An address needs exactly one @ with
// text on both sides, but no dot. A number needs four digits and a value from 0002 up.
TEST(PageRules, EmailAddressesAndAccessNumbers) {
    const struct {
        const char16_t* address;
        BOOL valid;
    } addresses[] = {
        {u"", TRUE},       {u"user@example.com", TRUE},   {u"a@b", TRUE},     {u"@example.com", FALSE},
        {u"user@", FALSE}, {u"us@er@example.com", FALSE}, {u"nobody", FALSE}, {u"@", FALSE},
    };
    for (const auto& c : addresses)
        EXPECT_EQ(IsValidEmailAddress(c.address), c.valid)
            << std::string(c.address, c.address + std::char_traits<char16_t>::length(c.address));

    const struct {
        const char* code;
        BOOL valid;
    } codes[] = {{"", TRUE},      {"0002", TRUE}, {"9999", TRUE}, {"0001", FALSE},
                 {"0000", FALSE}, {"123", FALSE}, {"12a4", FALSE}};
    for (const auto& c : codes) EXPECT_EQ(IsValidAccessNumber(c.code), c.valid) << c.code;

    // 130 characters are cut to the 128 bytes the setting holds.
    WCHAR address[129] = {};
    for (int i = 0; i < 128; ++i) address[i] = u'a';
    // 128 characters of one byte each fill the room exactly: the call returns FALSE and the length
    // stays 128.
    EXPECT_FALSE(FitAddressBytes(address));
    EXPECT_EQ(lstrlenW(address), 128);
}

// The entry starts zeroed and both copies stop one short of their field, so key and text always
// end with a null. A wholly zeroed entry closes a table.
DispStringEntry Entry(const char* key, const char16_t* text) {
    DispStringEntry e{};
    e.nIds[0] = -1;
    std::strncpy(e.szKey, key, sizeof e.szKey - 1);
    for (int i = 0; text[i] && i < DISP_STRING_CHARS - 1; ++i) e.szText[i] = text[i];
    return e;
}

// Lines follow the form label, tab, colon, version, joined by a line break with none after the
// last. Keys match regardless of case, as VERSION_ZPD and Version_ZPD show, and a label missing
// from the table drops its line. The return value is the length of the longest label, here 10.
TEST(VersionTable, OneLineForEachLabelOfTheTable) {
    const DispStringEntry all[] = {Entry("Version_Core", u"Core"), Entry("Version_Sub", u"Sub-module"),
                                   Entry("VERSION_ZPD", u"Data files"), DispStringEntry{}};
    WCHAR text[290];
    EXPECT_EQ(BuildVersionTable(all, text, 290), 10);  // "Sub-module", "Data files"
    EXPECT_EQ(std::u16string(text), u"Core\t: 2.05.87-0.09\r\nSub-module\t: 1.0.0\r\nData files\t: 6.6.6.6.5");
    const DispStringEntry noSub[] = {Entry("Version_Core", u"Core"), Entry("Version_ZPD", u"Data"), DispStringEntry{}};
    BuildVersionTable(noSub, text, 290);
    EXPECT_EQ(std::u16string(text), u"Core\t: 2.05.87-0.09\r\nData\t: 6.6.6.6.5");
    // The whole table stays within its buffer.
    WCHAR small[12];
    BuildVersionTable(all, small, 12);
    // A buffer of 12 takes 11 characters and the closing null; the rest of the table is cut off.
    EXPECT_EQ(lstrlenW(small), 11);
}

class PagesSheet : public zt::MachineTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(printer_.Install(u"Pages Printer"));
        procs_ = LoadLibraryW((printer_.folder() + u"/ZELTOR_U.DLL").c_str());
        templates_ = LoadLibraryW((printer_.folder() + u"/ZELTOR_S.DLL").c_str());
        ASSERT_NE(procs_, nullptr);
        ASSERT_NE(templates_, nullptr);
    }
    void TearDown() override {
        // The sheet goes first, because its pages run procedures from the library in procs_;
        // unloading that earlier would leave live windows calling into code that is gone. The
        // handles are members so that this cleanup also happens when an ASSERT ends the test
        // early.
        if (sheet_) DestroyWindow(sheet_);
        if (templates_) FreeLibrary(templates_);
        if (procs_) FreeLibrary(procs_);
    }
    std::u16string Text(HWND page, int id) {
        WCHAR text[300] = {};
        GetDlgItemTextW(page, id, text, 300);
        return text;
    }
    zt::InstalledPrinter printer_;
    HMODULE procs_ = nullptr, templates_ = nullptr;
    HWND sheet_ = nullptr;
};

TEST_F(PagesSheet, VersionAndInitializePagesOpenInATestSheet) {
    PROPSHEETPAGEW pages[2] = {};
    const struct {
        WORD id;
        const char* proc;
    } kinds[] = {{106, "Prc_DocVersionProc"}, {161, "Prc_DocInitializeProc"}};
    for (int i = 0; i < 2; ++i) {
        pages[i].dwSize = sizeof pages[i];
        pages[i].hInstance = templates_;
        pages[i].pszTemplate = MAKEINTRESOURCEW(kinds[i].id);
        // The procedures are looked up by their exported names in one library, while the templates
        // come from the other through hInstance.
        pages[i].pfnDlgProc = reinterpret_cast<DLGPROC>(GetProcAddress(procs_, kinds[i].proc));
        ASSERT_NE(pages[i].pfnDlgProc, nullptr) << kinds[i].proc;
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    // PSH_PROPSHEETPAGE makes ppsp an array of page structures instead of page handles.
    // PSH_MODELESS makes PropertySheetW return the sheet's window at once; a modal sheet would
    // block the test until it was closed.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
    header.pszCaption = u"Pages";
    header.nPages = 2;
    header.ppsp = pages;
    sheet_ = reinterpret_cast<HWND>(PropertySheetW(&header));
    ASSERT_NE(sheet_, nullptr);

    HWND version = reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0));
    ASSERT_NE(version, nullptr);
    EXPECT_NE(Text(version, 1170).find(u"Version"), std::u16string::npos);
    EXPECT_NE(Text(version, 2227).find(u"\t: 2.05.87-0.09\r\n"), std::u16string::npos);
    // The data versions of the shipped files: model (basic, UI set-up, localisation), commands, constraints.
    const std::u16string table = Text(version, 2227);
    EXPECT_NE(table.find(u"Data Version\t: 1.1.1.1.1"), std::u16string::npos)
        << std::string(table.begin(), table.end());
    EXPECT_NE(Text(version, 1171).find(u"Copyright"), std::u16string::npos);

    // A sheet creates a page when it is first shown, so the second page's window can be fetched
    // only after this switch.
    ASSERT_TRUE(SendMessageW(sheet_, PSM_SETCURSEL, 1, 0));
    HWND initialize = reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0));
    ASSERT_NE(initialize, nullptr);
    EXPECT_EQ(Text(initialize, 1866), u"User Authentication");
    // Without a document sheet's settings the access number is not checked: the page lets the sheet go.
    SetDlgItemTextW(initialize, 1875, u"0001");
    EXPECT_TRUE(SendMessageW(sheet_, PSM_SETCURSEL, 0, 0));
}

}  // namespace
