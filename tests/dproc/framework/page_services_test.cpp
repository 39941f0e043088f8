// Page services: which help file a help request opens, the device address and SNMP community of the
// printer, the shared folder state, the machine's printable width, the numbering and slider texts,
// the context-help hit tests and the tiling walk of the watermark sample.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "constraints/constraint_work_area.h"
#include "dproc_fixture.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/text_rules.h"
#include "framework/work_area.h"
#include "password_codec.h"
#include "sheet_session.h"
#include "texts/ui_texts.h"
#include "user_fixtures.h"
#include "win/automation.h"
#include "win/commctrl.h"
#include "win/files.h"
#include "win/gdi.h"
#include "win/modules.h"
#include "win/ports.h"
#include "win/user.h"
#include "base/inter_sheet_lists.h"
#include "base/session_accessors.h"
#include "per_page_records.h"

namespace {

// Ties a page record to a session over the fixture's DEVMODE and printer, so that services which
// take only a page can find both. Tests change the settings through Dev() and read cached results
// through Area().
class PageServicesTest : public dt::ServicesTest {
protected:
    void SetUp() override {
        dt::ServicesTest::SetUp();
        // The base set-up has to run first, since the session is given its DEVMODE and printer
        // handle.
        session_ = dt::AttachSession(page_, &work_.DevMode, printer_);
    }
    FrameworkWorkArea* Area() { return FrameworkArea(page_); }
    DEVOPTION& Dev() { return work_.DevModeExt.DevOption; }
    // The length is bounded by 64 because the field need not hold a terminator when it is full.
    std::string Address() { return std::string(Area()->szDeviceAddress, strnlen(Area()->szDeviceAddress, 64)); }
    // Creates an empty file, or empties an existing one. A failed assertion leaves only this
    // helper, not the test that called it.
    void Touch(const std::u16string& path) {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
    }
    std::unique_ptr<SheetSession> session_;
    dt::PageRecord page_;
};

TEST_F(PageServicesTest, HelpFileByVersionAndCommand) {
    HWND dlg = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_CAPTION | WS_VISIBLE, 200, 200, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(dlg, nullptr);
    Touch(folder_ + u"ZELTOR__.HLP");
    struct Case {
        DWORD major, minor;
        UINT command;
        int which;  // 0 WinHelp, 1 HTML Help, -1 no call
    } cases[] = {{5, 1, HELP_WM_HELP, 0},      {5, 1, HELP_CONTEXT, 0}, {6, 1, HELP_WM_HELP, -1},
                 {6, 1, HELP_CONTEXTMENU, -1}, {6, 1, HELP_CONTEXT, 1}, {10, 0, HELP_CONTEXT, 1}};
    // Pairs of control id and help topic, closed by a pair of zeros.
    static const DWORD kPairs[] = {1130, 42, 0, 0};
    for (const Case& c : cases) {
        PlatSetVersion(c.major, c.minor, 2600);
        // The record of the last help call is cleared for each case, otherwise a case that expects
        // no call would see the one before it.
        PlatResetHelpCalls();
        // The control and topic pairs of the context commands are passed whole, as WinHelp reads them.
        const ULONG_PTR given = c.command == HELP_CONTEXT ? 42 : reinterpret_cast<ULONG_PTR>(kPairs);
        ShowDriverHelp(dlg, c.command, given);
        int which = -1;
        WCHAR file[MAX_PATH] = {};
        UINT command = 0;
        ULONG_PTR data = 0;
        if (!PlatLastHelpCall(&which, file, MAX_PATH, &command, &data, nullptr, 0)) which = -1;
        // With the .HLP file present, version 5.1 uses WinHelp for both commands. From 6.1 on,
        // HELP_CONTEXT goes to HTML Help in spite of that file, and the two commands that carry
        // pairs open nothing.
        EXPECT_EQ(which, c.which) << c.major << " " << c.command;
        if (which == 1) {
            EXPECT_EQ(std::u16string(file), folder_ + u"ZELTOR__.CHM");
            EXPECT_EQ(command, static_cast<UINT>(HH_HELP_CONTEXT));
            EXPECT_EQ(data, 42u);
        } else if (which == 0) {
            EXPECT_EQ(std::u16string(file), folder_ + u"ZELTOR__.HLP");
            EXPECT_EQ(command, c.command);
            EXPECT_EQ(data, given);
        }
    }
    // Without the .HLP file an old system gets HTML Help too.
    PlatSetVersion(5, 1, 2600);
    ASSERT_TRUE(DeleteFileW((folder_ + u"ZELTOR__.HLP").c_str()));
    PlatResetHelpCalls();
    // The command is one that went to WinHelp on this same version above, so only the deleted file
    // can account for the change.
    ShowDriverHelp(dlg, HELP_CONTEXT, 7);
    int which = -1;
    ASSERT_TRUE(PlatLastHelpCall(&which, nullptr, 0, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(which, 1);
    DestroyWindow(dlg);
}

TEST_F(PageServicesTest, DeviceAddressByConnectionKind) {
    // Six bytes take the terminator along. The old value makes it visible that the next update
    // clears the field.
    std::memcpy(Area()->szDeviceAddress, "stale", 6);
    // Kind 0: the printer's port; a local port gives none, and the old address goes.
    Dev().bCustomAcquisition = 0;
    UpdateDeviceAddress(nullptr, page_);
    EXPECT_EQ(Address(), "");
    // Kind 2: the address typed in the settings.
    Dev().bCustomAcquisition = 2;
    const char16_t typed[] = u"printer7.example";
    // The typed address is UTF-16 and is copied with its terminator, while the cached address it
    // ends up in is narrow text.
    std::memcpy(Dev().szIPAddress, typed, sizeof typed);
    UpdateDeviceAddress(nullptr, page_);
    EXPECT_EQ(Address(), "printer7.example");
    // Another kind leaves the field as it is.
    Dev().bCustomAcquisition = 1;
    // With the typed address wiped, the unchanged result can only be the cached one and not a
    // second reading of the settings.
    std::memset(Dev().szIPAddress, 0, sizeof Dev().szIPAddress);
    UpdateDeviceAddress(nullptr, page_);
    EXPECT_EQ(Address(), "printer7.example");
    // A printer on a TCP/IP port: the port's host.
    ASSERT_TRUE(PlatAddPort(u"IP_192.0.2.44", u"Standard TCP/IP Port", PORT_TYPE_WRITE | PORT_TYPE_NET_ATTACHED,
                            u"192.0.2.44", nullptr));
    ASSERT_TRUE(
        PlatInstallPrinter(u"Net Printer", u"ZELTOR TL8810", Wide(zt::BinDir()).c_str(), u"IP_192.0.2.44", nullptr));
    HANDLE net = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Net Printer"), &net, nullptr));
    // The session now points to the network printer, and kind 0 looks up the port through this
    // handle, so it has to stay open until the update is done.
    session_->hPrinter = net;
    Dev().bCustomAcquisition = 0;
    UpdateDeviceAddress(nullptr, page_);
    EXPECT_EQ(Address(), "192.0.2.44");
    ClosePrinter(net);
    UpdateDeviceAddress(nullptr, nullptr);  // no session: nothing to do, no crash
}

TEST_F(PageServicesTest, CommunityStoredOrDefault) {
    ASSERT_TRUE(SetLoaderAnsiText("SnmpReadCommunity", "vqmrtx"));
    std::vector<BYTE> material(64);
    // A fixed pattern gives the same bytes on each run. It wraps at 256: index 36 gives 255 and
    // index 37 gives 262, stored as 6.
    for (size_t i = 0; i < material.size(); ++i) material[i] = static_cast<BYTE>(i * 7 + 3);
    SetData(UI_ENC_KEY_MATERIAL_VALUE, REG_BINARY, material.data(), static_cast<DWORD>(material.size()));
    // The shipped cipher settings, as the library's start-up reads them.
    {
        // The inner block closes the model file before anything is encrypted, so the cipher
        // settings have to be complete once the load returns.
        mt::File shipped(ZpdOpen(mt::Wide(zt::BinDir() + "/ZELTOR_D.ZPD").c_str()));
        ASSERT_NE(shipped, nullptr);
        LoadEncryptionConfig(shipped.get());
    }
    // Each call reads into a new zeroed buffer with room for 64 characters and a terminator, so no
    // text from an earlier call can pass for a result.
    auto community = [&]() {
        CHAR buffer[65] = {};
        GetSnmpCommunity(printer_, buffer, sizeof buffer);
        return std::string(buffer);
    };
    EXPECT_EQ(community(), "vqmrtx");  // nothing stored
    BYTE stored[81] = {};
    // Nine characters and the terminator. The rest of the buffer gives the cipher room to grow the
    // value in place.
    std::memcpy(stored, "site-ro-2", 10);
    // Encrypts in place and returns the number of bytes to store. Zero means failure, and the
    // stored value must have exactly this length to be read back.
    const DWORD length = EncryptUIPassword(printer_, stored, sizeof stored);
    ASSERT_GT(length, 0u);
    SetData(u"SNMPReadCommunityName", REG_BINARY, stored, length);
    EXPECT_EQ(community(), "site-ro-2");
    struct Bad {
        size_t size;
        BYTE fill;
    } bad[] = {{5, 0x41}, {83, 0x41}};  // not a whole block; longer than the value may be
    // Each refused value replaces the good one stored above, so the expected text shows a fall
    // back to the loader's setting and not a leftover.
    for (const Bad& b : bad) {
        std::string value(b.size, static_cast<char>(b.fill));
        SetData(u"SNMPReadCommunityName", REG_BINARY, value.data(), static_cast<DWORD>(value.size()));
        EXPECT_EQ(community(), "vqmrtx") << b.size;
    }
    // Without the setting there is no community at all (nothing built in).
    ASSERT_TRUE(SetLoaderAnsiText("SnmpReadCommunity", ""));
    // The refused 83-byte value is still stored here, so the loader's setting is the one remaining
    // source.
    EXPECT_EQ(community(), "");
    CHAR tiny[1] = {'x'};
    GetSnmpCommunity(printer_, tiny, 0);  // no room: untouched
    // With a size of zero not even a terminator may be written, which the nonzero character makes
    // visible.
    EXPECT_EQ(tiny[0], 'x');
    // The cipher settings are shared by the process, so they are dropped for the tests that
    // follow.
    SetEncryptionConfig(nullptr);
}

TEST(ShippedModelData, DefaultReadCommunityIsASetting) {
    // Starts from cleared state, so the setting can only come from the shipped file loaded below.
    // The message pools are allocated before the load and freed after the unload.
    ProcResetState();
    ASSERT_TRUE(AllocMessagePools());
    LoadModelDataFromPath(mt::Wide(zt::BinDir() + "/ZELTOR_D.ZPD").c_str(), nullptr);
    EXPECT_STREQ(LoaderAnsiText("SnmpReadCommunity"), "vqmrtx");
    UnloadModelDataFile();
    FreeMessagePools();
    ProcResetState();
}

TEST_F(PageServicesTest, SharedFolderState) {
    // The model's own switch has to be on as well, or the folder is not looked at; the end of the
    // test turns it off again.
    model()->Overlay_Shared = 1;
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Forms", nullptr));
    struct Case {
        SHORT on;
        const char16_t* path;
        DWORD state;
    } cases[] = {{1, u"C:\\Forms", SHARED_FOLDER_WRITABLE}, {1, u"C:\\Nowhere", 0}, {0, u"C:\\Forms", 0}, {1, u"", 0}};
    for (const Case& c : cases) {
        // A value that is no valid state, so a case expecting 0 proves that the check wrote the
        // field.
        Dev().dwOverlaySharedKind = 99;
        Dev().nOverlayShared = c.on;
        // The path is copied without a terminator, so the whole field is cleared first. Otherwise
        // "C:\Nowhere" would leave its tail behind a shorter path.
        std::memset(Dev().szOverlaySharedPath, 0, sizeof Dev().szOverlaySharedPath);
        std::memcpy(Dev().szOverlaySharedPath, c.path, std::char_traits<char16_t>::length(c.path) * 2);
        CheckSharedFolder(&Dev());
        EXPECT_EQ(Dev().dwOverlaySharedKind, c.state)
            << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path));
    }
    model()->Overlay_Shared = 0;
    Dev().nOverlayShared = 1;
    // Eighteen bytes are the eight characters and the terminator in UTF-16. Folder and setting are
    // those of the writable case, leaving the model's switch as the difference.
    std::memcpy(Dev().szOverlaySharedPath, u"C:\\Forms", 18);
    CheckSharedFolder(&Dev());
    EXPECT_EQ(Dev().dwOverlaySharedKind, 0u);
}

TEST_F(PageServicesTest, MachineWidthFromTheChosenMachine) {
    std::string source = dt::ModelSource();
    // The block runs from its key line to the first "end" line after it, and the four added
    // characters take that line in too.
    const size_t from = source.find("key MachineInfo"), to = source.find("end\n", from) + 4;
    source.replace(from, to - from, R"zpd(key MachineInfo machine_group
  item name=TL8810 entries=[
    {name=PrintRate value="80"}
    {name=PrintableWidth value="3150"}
  ]
  item name=TL66 entries=[
    {name=PrintableWidth value="2970"}
  ]
end
)zpd");
    LoadModel(source);
    // Finds the machine option's position in the table, then stores the number of the value with
    // the given name at that same position in the settings. A name without a matching value leaves
    // the stored choice as it was.
    auto chosen = [&](const char* machine) {
        const DeviceOptionRow* row = table_;
        LONG index = 0;
        for (; row && row->szName[0] && std::strcmp(row->szName, "OpMachine") != 0; ++row, ++index) {}
        // Inside a lambda the assertion returns from the lambda only, not from the test.
        ASSERT_TRUE(row && row->szName[0]);
        for (LONG v = 0; row->pValues[v].szName[0]; ++v)
            if (std::strcmp(row->pValues[v].szName, machine) == 0) Dev().nOptionValue[index] = v;
    };
    struct Case {
        const char* machine;
        LONG width;
    } cases[] = {{"TL8810", 3150}, {"TL6600", 2970}, {"TL4400", 2970}};
    // TL6600 finds TL66 (the shorter name's length); TL4400 finds no machine and changes nothing.
    model()->PrintableWidth = 1;
    for (const Case& c : cases) {
        chosen(c.machine);
        ReadMachineWidth(&Dev());
        // The plus yields a temporary value, so the check does not bind a reference to the
        // structure's member.
        EXPECT_EQ(+model()->PrintableWidth, c.width) << c.machine;
    }
    // Null settings are accepted without a crash.
    ReadMachineWidth(nullptr);
}

// Keeps the creation parameter in the dialog's user slot, where the services look for the property
// page behind a dialog. FALSE leaves the other messages to the default handling.
INT_PTR CALLBACK KeepParamProc(HWND dlg, UINT message, WPARAM, LPARAM lp) {
    if (message == WM_INITDIALOG) SetWindowLongPtrW(dlg, DWLP_USER, lp);
    return FALSE;
}

// The device option chosen in list 1078 is asked by its number in the device-option table.
TEST_F(PageServicesTest, AuthenticationOptionChosen) {
    std::string source = dt::ModelSource();
    const std::string from = "  item name=OpFixSecurePrint text=\"Secure Print Only\"\n";
    // The two options go in right after the line searched for. That line has to be in the model
    // source exactly as written, because replace throws when find returns no position.
    source.replace(source.find(from), from.size(),
                   from + R"zpd(  item name=DevUserAuthentication text="User Authentication"
  item name=devaccounttrack text="Account Track"
)zpd");
    // Each added option also gets a key of its own with a default and one value.
    source += R"zpd(key DevUserAuthentication text
  default DevUserAuthentic_Dis
  item name=DevUserAuthentic_Dis text="Off"
end
key devaccounttrack text
  default DevAccountTrack_Dis
  item name=DevAccountTrack_Dis text="Off"
end
)zpd";
    LoadModel(source);
    fixtures::Template t(false);
    t.Dialog(WS_POPUP, 0, 0, 200, 120, u"Options").Item(LBS_NOTIFY | WS_VISIBLE, 5, 5, 100, 80, 1078, 0x83, u"");
    const fixtures::Aligned bytes(t.Bytes());
    HWND dlg = CreateDialogIndirectParamW(nullptr, bytes.get(), nullptr, KeepParamProc, 0);
    ASSERT_NE(dlg, nullptr);
    HWND list = GetDlgItem(dlg, 1078);
    // Looks up the number stored in the row, which need not be its position, and gives -1 for an
    // unknown name. Both returns must have type LONG for the lambda's return type to be deduced.
    auto number = [&](const char* name) {
        for (const DeviceOptionRow* r = table_; r && r->szName[0]; ++r)
            if (std::strcmp(r->szName, name) == 0) return +r->nNumber;
        return LONG{-1};
    };
    struct Case {
        const char* option;
        BOOL auth;
    } cases[] = {{"DevUserAuthentication", TRUE}, {"devaccounttrack", TRUE}, {"OpMachine", FALSE}};
    for (const Case& c : cases) {
        const LONG n = number(c.option);
        ASSERT_GE(n, 0) << c.option;
        const LRESULT i = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Option"));
        // All lines have the same text, so the number in the item data is the only thing that
        // tells the options apart.
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(i), n);
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        EXPECT_EQ(IsAuthOptionSelected(dlg), c.auth) << c.option;
    }
    // An index of -1 removes the selection, although the three lines stay in the list.
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_FALSE(IsAuthOptionSelected(dlg));  // nothing chosen
    DestroyWindow(dlg);
}

// Per-page entries count only while per-page settings are on, in the list the settings choose.
TEST_F(PageServicesTest, PerPageEntriesOfTheChosenList) {
    ConstraintWorkArea* c = WorkAreaFields(GetSessionWorkArea(page_));
    ASSERT_NE(c, nullptr);
    BYTE entries[2 * PER_PAGE_ENTRY_SIZE] = {};
    PerPageList filled = {}, empty = {};
    BYTE* at = entries;
    // Copies the pointer's own bytes into the field, which works whatever the field's alignment
    // is. The list refers to the local array and does not own it.
    std::memcpy(&filled.pEntries, &at, sizeof at);
    filled.dwCount = 2;
    empty.dwCount = 0;
    // List numbers count from one and slots from zero.
    c->PerPage.pLists[2] = &filled;  // list 3
    c->PerPage.pLists[4] = &empty;   // list 5
    OEMDEV* o = GetDocSettings(page_);
    struct Case {
        BYTE on;
        SHORT list;
        BOOL has;
    } cases[] = {{1, 3, TRUE}, {0, 3, FALSE}, {1, 5, FALSE}, {1, 4, FALSE}, {1, 0, FALSE}, {1, 11, FALSE}};
    // List 3 has two entries but counts only with the switch on. List 5 has a block with a count
    // of zero, and list 4 has no block. Numbers 0 and 11 fall back to the first slot, which is
    // still empty at this point.
    for (const Case& k : cases) {
        o->CoverMFP.bUsePerPageSet = k.on;
        o->CoverMFP.nPerPageList = k.list;
        EXPECT_EQ(HasPerPageEntries(page_), k.has) << +k.on << " " << k.list;
    }
    // Numbers outside the ten lists read the first one.
    c->PerPage.pLists[0] = &filled;
    // The last case left the switch on, so the same number 11 now finds entries only because the
    // first slot has been filled.
    o->CoverMFP.nPerPageList = 11;
    EXPECT_TRUE(HasPerPageEntries(page_));
    // Entries behind no block are none.
    filled.pEntries = nullptr;
    EXPECT_FALSE(HasPerPageEntries(page_));
    EXPECT_FALSE(HasInterSheetEntries(nullptr));
    EXPECT_FALSE(HasPerPageEntries(nullptr));
    // The slots point to locals of this test, so they are cleared before those go out of scope and
    // the fixture is torn down.
    std::memset(c->PerPage.pLists, 0, sizeof c->PerPage.pLists);
}

// The custom paper list's remembered line gives its item data; the media rows live in the work area.
TEST_F(PageServicesTest, RememberedCustomPaperAndMediaArea) {
    fixtures::Template t(false);
    t.Dialog(WS_POPUP, 0, 0, 200, 120, u"Custom Paper").Item(LBS_NOTIFY | WS_VISIBLE, 5, 5, 100, 80, 1547, 0x83, u"");
    const fixtures::Aligned bytes(t.Bytes());
    HWND dlg =
        CreateDialogIndirectParamW(nullptr, bytes.get(), nullptr, KeepParamProc, reinterpret_cast<LPARAM>(&page_.page));
    ASSERT_NE(dlg, nullptr);
    HWND list = GetDlgItem(dlg, 1547);
    for (LONG_PTR data : {LONG_PTR{0x1111}, LONG_PTR{0}, LONG_PTR{0x3333}}) {
        const LRESULT i = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Paper"));
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(i), data);
    }
    // A fresh work area has noted no line.
    EXPECT_EQ(GetRememberedListData(dlg), 0);
    struct Case {
        LONG line;
        LONG_PTR data;
    } cases[] = {{2, 0x3333}, {0, 0x1111}, {1, 0}, {7, 0}, {-1, 0}};
    for (const Case& c : cases) {
        NoteRememberedListLine(page_, c.line);
        EXPECT_EQ(GetRememberedListData(dlg), c.data) << c.line;
    }
    NoteRememberedListLine(page_, 0);
    DestroyWindow(list);
    EXPECT_EQ(GetRememberedListData(dlg), 0);  // no list in the dialog
    DestroyWindow(dlg);
    EXPECT_EQ(GetRememberedListData(nullptr), 0);

    MediaWorkArea* media = GetSessionMediaArea(page_);
    ASSERT_NE(media, nullptr);
    // The media area is a part of the framework area, not a block of its own, so it is not to be
    // freed separately.
    EXPECT_EQ(media, &Area()->Media);
    EXPECT_EQ(+media->bAcquired, 0);
    EXPECT_EQ(GetSessionMediaArea(nullptr), nullptr);
    session_->dwKind = 1;  // a context a host built is laid out as our sheet: the area is there
    EXPECT_EQ(GetSessionMediaArea(page_), media);
    session_->dwKind = 3;  // a popup's own context has none of ours
    EXPECT_EQ(GetSessionMediaArea(page_), nullptr);
    // The kind is put back to its starting value before the fixture is torn down.
    session_->dwKind = 0;
}

TEST(NumberingText, ByFormat) {
    // This loader text stands after the slash in format 1, giving "3/n".
    SetLoaderText("PageNumPreview", u"n");
    OEMDEV o;
    std::memset(&o, 0, sizeof o);
    o.DateTimePageNo.nPN_StartNum = 3;
    o.DateTimePageNo.nPN_ChapterNum = 2;
    struct Case {
        BYTE format;
        const char16_t* text;
    } cases[] = {{1, u"3/n"}, {2, u"3"}, {3, u"-3-"}, {4, u"2-3"}, {0, u"P3"}, {9, u"P3"}};
    // With start number 3 and chapter 2, format 4 gives "2-3". Formats 0 and 9 have no layout of
    // their own and share the form "P3".
    for (const Case& c : cases) {
        o.DateTimePageNo.bPN_PageNumFormat = c.format;
        // The buffer starts with a character that must not survive, which shows that the text is
        // replaced and not appended to.
        WCHAR text[260] = {u'x'};
        FormatNumberingText(&o, text);
        EXPECT_EQ(std::u16string(text), c.text);
    }
}

TEST(SliderLabels, TableTextIsAFormatForTheNumber) {
    DispStringEntry table[4] = {};
    // Copies the text without its terminator and relies on the zeroed table for it, so an entry
    // should be filled only once.
    auto put = [](DispStringEntry& e, LONG id, const char* key, const char16_t* text) {
        e.nIds[0] = id;
        std::strcpy(e.szKey, key);
        std::memcpy(e.szText, text, std::char_traits<char16_t>::length(text) * 2);
    };
    put(table[0], 2097, "CPE_CP_Density_Light", u"Light (%d)");
    put(table[1], 2098, "CPE_CP_Density_Dark", u"");
    put(table[2], 2099, "CPE_CP_Density_Odd", u"%s %n %d%%");
    HWND dlg = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 80, 20, dlg, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    struct Case {
        const char* key;
        int length;
        BOOL plain;
        const char16_t* text;
    } cases[] = {{"CPE_CP_Density_Light", 20, TRUE, u"Light (-2)"},
                 {"CPE_CP_Density_Dark", 19, FALSE, u"+-2"},
                 {"CPE_CP_Density_Dark", 19, TRUE, u"-2"},
                 {"CPE_CP_Density_O", 16, TRUE, u"%s %n -2%"}};
    // The key is compared over the given length: the 16 characters of "CPE_CP_Density_O" are
    // enough to find the Odd entry. An empty table text gives the bare number, with "+-" before it
    // unless the plain flag is set. Only %d and %% are replaced; %s and %n stay as text, since no
    // arguments exist for them.
    for (const Case& c : cases) {
        SetDlgTextFromTable(dlg, nullptr, c.key, c.length, table, -2, 7, c.plain);
        EXPECT_EQ(automation::TextOf(GetDlgItem(dlg, 7)), c.text) << c.key;
    }
    DestroyWindow(dlg);
}

TEST(SliderLabels, LabelCentredUnderTheThumbAtZero) {
    // Registers the trackbar class, without which the bar below could not be created.
    InitCommonControls();
    HWND dlg =
        CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr);
    HWND bar = CreateWindowExW(0, TRACKBAR_CLASSW, u"", WS_CHILD | WS_VISIBLE, 20, 20, 300, 30, dlg,
                               reinterpret_cast<HMENU>(10), nullptr, nullptr);
    HWND label = CreateWindowExW(0, u"STATIC", u"0", WS_CHILD | WS_VISIBLE, 5, 60, 21, 14, dlg,
                                 reinterpret_cast<HMENU>(11), nullptr, nullptr);
    SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(-5, 5));
    // The thumb starts at the far end, so the position of zero read later proves that the call
    // moved it.
    SendMessageW(bar, TBM_SETPOS, TRUE, 5);
    AlignLabelToTrackbarZero(dlg, nullptr, 10, 11);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 0);
    RECT thumb = {}, r = {};
    SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    // The thumb rectangle is relative to the bar and the label's to the screen. Both are mapped to
    // the dialog as two points each, so that they can be compared.
    MapWindowPoints(bar, dlg, reinterpret_cast<POINT*>(&thumb), 2);
    GetWindowRect(label, &r);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    // The label is 21 wide, and 11 is half of that rounded up. A thumb from 160 to 171 has its
    // centre at 6 + 160 = 166, which puts the label at 155. Top and size have to stay the same.
    EXPECT_EQ(r.left, (thumb.right - thumb.left + 1) / 2 + thumb.left - 11);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.right - r.left, 21);
    EXPECT_EQ(r.bottom - r.top, 14);
    DestroyWindow(dlg);
}

TEST(ContextHelp, ButtonsUnderThePoint) {
    HWND dlg = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 100, 100, 400, 200, nullptr, nullptr, nullptr,
                               nullptr);
    HWND figure = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, dlg,
                                  reinterpret_cast<HMENU>(1130), nullptr, nullptr);
    HWND info = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE, 10, 50, 50, 20, dlg,
                                reinterpret_cast<HMENU>(1201), nullptr, nullptr);
    HWND other = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE, 10, 90, 50, 20, dlg,
                                 reinterpret_cast<HMENU>(77), nullptr, nullptr);
    // Screen points. The popup starts at 100,100 without a border, so 120,160 is 20,60 inside it
    // and on the second button, 120,200 is on the third, and 400,250 is inside the dialog but on
    // no child.
    const POINT onInfo = {120, 160}, onOther = {120, 200}, nowhere = {400, 250};
    // When the message names the dialog itself, the point decides and the help button below it is
    // returned.
    EXPECT_EQ(GetContextHelpControl(dlg, dlg, onInfo, nullptr), info);
    EXPECT_EQ(GetContextHelpControl(dlg, dlg, onOther, nullptr), dlg);     // not a help button
    EXPECT_EQ(GetContextHelpControl(dlg, other, onInfo, nullptr), other);  // a control's own message
    // The list of ids ends with zero.
    const int ids[] = {1130, 77, 0};
    EXPECT_TRUE(IsPointOnListedControl(dlg, dlg, onOther, ids));
    EXPECT_FALSE(IsPointOnListedControl(dlg, dlg, onInfo, ids));
    EXPECT_FALSE(IsPointOnListedControl(dlg, dlg, nowhere, ids));
    EXPECT_TRUE(IsPointOnListedControl(dlg, figure, nowhere, ids));  // by id, wherever the point is
    // The control named by the message is not on the list, and neither is the one under the point.
    EXPECT_FALSE(IsPointOnListedControl(dlg, info, onInfo, ids));
    DestroyWindow(dlg);
}

TEST(SampleTiling, MeasuresEveryTileOrStops) {
    ASSERT_TRUE(PlatInstallFont(u"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTW lf = {};
    // A negative height asks for the character height without the internal leading.
    lf.lfHeight = -20;
    lstrcpyW(lf.lfFaceName, u"Liberation Sans");
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    struct Case {
        LONG a, b, h0, w0, angle, kind, g;
        const WCHAR* text;
        BOOL result;
    } cases[] = {{30, 30, 40, 200, 45, 1, 0, u"DRAFT", TRUE},
                 {0, 0, 10, 20, 0, 2, 4, u"DRAFT", TRUE},
                 {10, 10, 40, 200, -30, 3, 8, u"DRAFT", TRUE},
                 {30, 30, 40, 200, 45, 1, 0, nullptr, FALSE},
                 {0, 0, 0, 0, 0, 1, 0, u"DRAFT", FALSE}};  // no pitch: nothing to tile (and no endless walk)
    // The cases cover the three kinds with upright and slanted text. The last two must return
    // FALSE, one for a missing text and one for steps that would never advance.
    for (const Case& c : cases)
        EXPECT_EQ(LayoutSampleText(dc, c.a, c.b, c.h0, c.w0, c.text, c.angle, c.kind, c.g, 10, -20, 1000, 800),
                  c.result);
    EXPECT_TRUE(CanMeasureText(dc, u"Confidential"));
    EXPECT_FALSE(CanMeasureText(dc, nullptr));
    // The font has to be deselected before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
}

// A list item with a picture: the strip's cell goes at half a base unit in from the left, the text
// starts a base unit past the picture; nothing of either spills into the other's place.
TEST(ItemPainters, PictureThenTextInTheStateColour) {
    ASSERT_TRUE(PlatInstallFont(u"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
    HMODULE images = LoadLibraryW(mt::Wide(zt::BinDir() + "/ZELTOR_R.DLL").c_str());
    ASSERT_NE(images, nullptr);
    // The painters take their pictures from this module, so it is set before the drawing and
    // cleared again before the library is freed.
    SetMarkImageModule(images);
    constexpr int W = 200, H = 40;
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = W;
    // A negative height puts the top row first, so a pixel is found at y * W + x. Rows of 32-bit
    // pixels need no padding.
    bi.bmiHeader.biHeight = -H;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bm, nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bm);
    LOGFONTW lf = {};
    lf.lfHeight = -12;
    lstrcpyW(lf.lfFaceName, u"Liberation Sans");
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ oldFont = SelectObject(dc, font);
    // The top byte of a 32-bit pixel carries no colour and is masked off.
    auto pixel = [&](int x, int y) { return static_cast<const DWORD*>(bits)[y * W + x] & 0xFFFFFF; };
    // Columns holding anything but the background, from x0 to x1.
    auto inked = [&](int x0, int x1, DWORD background) {
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < H; ++y)
                if (pixel(x, y) != background) return true;
        return false;
    };
    // With a base unit of 8, columns 0 to 3 stay empty, the picture takes 4 to 35, columns 36 to
    // 39 are the gap, and the text starts at 40.
    const int half = LOWORD(GetDialogBaseUnits()) / 2, base = LOWORD(GetDialogBaseUnits());
    struct Case {
        UINT state;
        int colour;
    } cases[] = {{0, COLOR_WINDOWTEXT}, {ODS_SELECTED, COLOR_HIGHLIGHTTEXT}, {ODS_DISABLED, COLOR_GRAYTEXT}};
    for (const Case& c : cases) {
        RECT all = {0, 0, W, H};
        // Each case starts on plain white, so ink from the previous state cannot satisfy the
        // checks.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        DRAWITEMSTRUCT item = {};
        item.CtlType = ODT_LISTBOX;
        item.hDC = dc;
        item.itemState = c.state;
        item.rcItem = all;
        DrawListItemText(&item, 410, 411, 0, u"Lamp");
        // This holds for the selected state as well, so the painter does not fill the margin with
        // a highlight colour.
        EXPECT_FALSE(inked(0, half, 0xFFFFFF));
        EXPECT_TRUE(inked(half, half + 32, 0xFFFFFF));
        EXPECT_FALSE(inked(half + 32, base + 32, 0xFFFFFF));
        // The text is drawn transparent in the colour of the item's state.
        const COLORREF want = GetSysColor(c.colour);
        // A COLORREF keeps red in its lowest byte and the bitmap keeps blue there, so the two are
        // swapped. Pure red is 0x0000FF in the first and 0xFF0000 in the second.
        const DWORD bgr = (GetRValue(want) << 16) | (GetGValue(want) << 8) | GetBValue(want);
        bool found = false;
        // One pixel of the exact colour is enough, because smoothed glyph edges may be blends with
        // the white background.
        for (int x = base + 32; x < W && !found; ++x)
            for (int y = 0; y < H && !found; ++y) found = pixel(x, y) == bgr;
        EXPECT_TRUE(found) << c.state;
    }
    DRAWITEMSTRUCT item = {};
    item.hDC = dc;
    item.rcItem = RECT{0, 0, W, H};
    EXPECT_TRUE(DrawIconTextItem2(&item, 0, nullptr));  // nothing to write is no failure
    EXPECT_FALSE(DrawIconTextItem2(nullptr, 0, u"x"));
    // Font and bitmap are deselected before they are deleted. The pixel pointer belongs to the
    // bitmap and is not valid after that.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(font);
    DeleteObject(bm);
    DeleteDC(dc);
    SetMarkImageModule(nullptr);
    FreeLibrary(images);
}

}  // namespace
