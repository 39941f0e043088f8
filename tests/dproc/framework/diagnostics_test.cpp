// The clipped-text diagnostic's report lines, the fit test of the combo-list tips, the download-manager
// launcher (only an existing program file named by the registry, never a command line) and the wait
// cursor's nesting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dproc_fixture.h"
#include "framework/framework.h"
#include "texts/ui_texts.h"
#include "user_fixtures.h"
#include "win/automation.h"
#include "win/gdi.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/user.h"

namespace {

// The debug sink is a plain function pointer without a context argument, so the collected lines
// have to be global.
std::vector<std::u16string> g_lines;
void Collect(LPCWSTR text) { g_lines.emplace_back(text); }

// Routes debug output into g_lines for one scope. Old lines are cleared before the sink is set,
// and the destructor removes the sink even when an assertion leaves the test early.
class DebugOutput {
public:
    DebugOutput() {
        g_lines.clear();
        PlatSetDebugOutputSink(Collect);
    }
    ~DebugOutput() { PlatSetDebugOutputSink(nullptr); }
};

// Text is measured with the machine's fonts: the tests that measure run in a machine root.
class MeasuringTest : public zt::MachineTest {
protected:
    // Installs a known font, so that text has a real width in the tests that measure it.
    void SetUp() override {
        const char16_t* font = u"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
        ASSERT_TRUE(PlatInstallFont(font));
    }
};

// Widths are passed in as numbers, so no font or window is needed. The arguments after the label
// are control width, text width, margin, extra margin, text and mode.
TEST(ClipTest, ReportFormsByMode) {
    DebugOutput out;
    // Room 100 - 10 - 0 = 90, usable 85 (95 % is 85, within 4 of the room).
    for (LONG mode : {1, 2, 3, 4}) {
        // Width 85 just fits and 86 is one too many. Modes 1 and 3 report both texts, 2 and 4 only
        // the clipped one, which makes six lines from this loop.
        ClipTest_Report(1, u"", 100, 85, 10, 0, u"Fits", mode);
        ClipTest_Report(1, u"", 100, 86, 10, 0, u"Cut", mode);
    }
    // The room is 120 - 23 - 5 = 92 and 95 % of it is 87, so 200 is clipped. Kind 6 puts the label
    // in front of the item text.
    ClipTest_Report(6, u"Paper", 120, 200, 23, 5, u"Item", 1);
    // Mode 0 reports nothing, even for a text that is far too wide.
    ClipTest_Report(1, u"", 100, 200, 10, 0, u"Never", 0);
    // Room 10: 95 % is 9, but at least 4 less than the room: 6.
    ClipTest_Report(1, u"", 20, 7, 10, 0, u"Small", 2);
    const std::u16string tail = u"        #[DisplayWidth: 85, CharWidth: ";
    const std::vector<std::u16string> expected = {
        u"Ok      \"Fits\"\n",
        u"Check!! \"Cut\"\n",                                                     // mode 1: every text, short
        u"Check!! \"Cut\"\n",                                                     // mode 2: clipped only
        u"Ok      \"Fits\"" + tail + u"85, Ctrl: 100, Mrgn: 10, MrgnAdd: 0]#\n",  // mode 3: every text, long
        u"Check!! \"Cut\"" + tail + u"86, Ctrl: 100, Mrgn: 10, MrgnAdd: 0]#\n",
        u"Check!! \"Cut\"" + tail + u"86, Ctrl: 100, Mrgn: 10, MrgnAdd: 0]#\n",  // mode 4: clipped, long
        u"Check!!   Paper -- \"Item\"\n",
        u"Check!! \"Small\"\n",
    };
    // Comparing the whole vector also checks the order and that no extra line was written.
    EXPECT_EQ(g_lines, expected);
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// A modeless dialog with the dialog font, from a template built in memory.
HWND MakeDialog(const fixtures::Template& t) {
    // The template is needed only during the create call, so a local copy is enough.
    const fixtures::Aligned bytes(t.Bytes());
    return CreateDialogIndirectParamW(nullptr, bytes.get(), nullptr, PlainDialogProc, 0);
}

TEST_F(MeasuringTest, ClipTestTraceAndControlTexts) {
    DebugOutput out;
    ClipTest_Trace(u"Basics", TRUE);
    ClipTest_Trace(u"Basics", FALSE);
    fixtures::Template t(false);
    // In a static control "&P" marks an access key and "&&" shows one ampersand, so the report
    // must say "Paper & Size". The combo is only 20 units wide to make its item clip.
    t.Dialog(DS_SETFONT | WS_POPUP | WS_VISIBLE, 0, 0, 300, 150, u"Clip")
        .Item(SS_LEFT, 0, 0, 200, 10, 10, 0x82, u"&Paper && Size")
        .Item(SS_LEFT, 0, 20, 200, 10, 11, 0x82, u"Hidden")
        .Item(CBS_DROPDOWNLIST, 0, 40, 20, 100, 12, 0x85, u"");
    HWND dlg = MakeDialog(t);
    ASSERT_NE(dlg, nullptr);
    ShowWindow(GetDlgItem(dlg, 11), SW_HIDE);
    SendDlgItemMessageW(dlg, 12, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A long item text"));
    ClipTest_CheckItem(dlg, 10, 2, 1);
    ClipTest_CheckItem(dlg, 11, 2, 1);  // not visible: not reported
    ClipTest_CheckComboItems(dlg, 12, u"Combo", 0, 1);
    DestroyWindow(dlg);
    // Two trace lines, one static and one combo item; a fifth line would mean the hidden control
    // was reported. The assertion also guards the indexing below.
    ASSERT_EQ(g_lines.size(), 4u);
    EXPECT_EQ(g_lines[0], u"********** Basics Start  ********************\n");
    EXPECT_EQ(g_lines[1], u"********** Basics Finish ********************\n");
    EXPECT_EQ(g_lines[2], u"Ok      \"Paper & Size\"\n");
    EXPECT_EQ(g_lines[3], u"Check!!   Combo -- \"A long item text\"\n");
}

class ClipTestModeTest : public dt::ServicesTest {};

// The stored value 3 alone gives 0, and so does holding only Shift and Ctrl. With the left Alt key
// added, the printer's value itself comes back as the mode.
TEST_F(ClipTestModeTest, NeedsTheThreeLeftKeysAndThePrinterValue) {
    const DWORD mode = 3;
    SetData(u"ClipTest", REG_DWORD, &mode, sizeof mode);
    EXPECT_EQ(IsClipTestMode(nullptr, printer_), 0);
    automation::SetKey(VK_LSHIFT, true);
    automation::SetKey(VK_LCONTROL, true);
    EXPECT_EQ(IsClipTestMode(nullptr, printer_), 0);
    automation::SetKey(VK_LMENU, true);
    EXPECT_EQ(IsClipTestMode(nullptr, printer_), 3);
    // The keys are released so that none stays held after the test. The checks above are EXPECTs,
    // so this line is reached even when one fails.
    for (UINT k : {VK_LSHIFT, VK_LCONTROL, VK_LMENU}) automation::SetKey(k, false);
}

TEST_F(MeasuringTest, ComboListTipFitUsesTheRoomOfTheList) {
    fixtures::Template t(false);
    t.Dialog(DS_SETFONT | WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, u"Fit")
        .Item(CBS_DROPDOWNLIST, 0, 0, 150, 100, 1350, 0x85, u"")
        .Item(CBS_DROPDOWNLIST, 0, 20, 150, 100, 1999, 0x85, u"")
        .Item(WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, 40, 150, 50, 20, 0x83, u"")
        .Item(0, 0, 100, 150, 50, 21, 0x83, u"");
    HWND dlg = MakeDialog(t);
    ASSERT_NE(dlg, nullptr);
    HWND combo = GetDlgItem(dlg, 1350), other = GetDlgItem(dlg, 1999);
    HWND scrolled = GetDlgItem(dlg, 20), plain = GetDlgItem(dlg, 21);
    ASSERT_TRUE(combo && other && scrolled && plain);
    // Measures with the combo's own font, since a fresh DC has the system font selected. The old
    // font is put back before the DC is released.
    auto width = [&](const std::u16string& text) {
        HDC dc = GetDC(combo);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(combo, WM_GETFONT, 0, 0)));
        SIZE size = {};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(combo, dc);
        return size.cx;
    };
    // With no usable font the widths would be 0 and the loop that grows the text below would never
    // end.
    ASSERT_GT(width(u"W"), 0);
    // A list 200 pixels wide with a scroll bar leaves 177: the widest text within fits.
    MoveWindow(scrolled, 0, 0, 200, 100, FALSE);
    // A list box may drop its scroll bar style while it has nothing to scroll, and this one is
    // empty, so the bit is set again by hand.
    SetWindowLongW(scrolled, GWL_STYLE, GetWindowLongW(scrolled, GWL_STYLE) | WS_VSCROLL);
    std::u16string text;
    while (width(text + u"i") <= 177) text += u"i";
    // The text is the longest run of "i" within 200 - 23 = 177 pixels, so one more letter must
    // fail.
    EXPECT_TRUE(ComboItemTextFits(combo, scrolled, text.c_str()));
    EXPECT_FALSE(ComboItemTextFits(combo, scrolled, (text + u"i").c_str()));
    // Without the scroll bar its width is given back to the room.
    const LONG w = width(text);
    // The room is the list's width - 23 + the scroll bar's width, which makes it exactly w here.
    // With w = 177 and a 17 pixel bar the list is 183 wide, and 183 - 23 + 17 = 177. One pixel
    // less below must fail.
    MoveWindow(plain, 0, 0, w + 23 - GetSystemMetrics(SM_CXVSCROLL), 100, FALSE);
    EXPECT_TRUE(ComboItemTextFits(combo, plain, text.c_str()));
    MoveWindow(plain, 0, 0, w + 22 - GetSystemMetrics(SM_CXVSCROLL), 100, FALSE);
    EXPECT_FALSE(ComboItemTextFits(combo, plain, text.c_str()));
    // Combos outside the list, hidden combos and no text always fit.
    EXPECT_TRUE(ComboItemTextFits(other, plain, text.c_str()));
    // The list is still one pixel too narrow for the text, so this and the other exceptions give
    // TRUE by their own rule and not because the text fits.
    EXPECT_TRUE(ComboItemTextFits(combo, plain, nullptr));
    ShowWindow(combo, SW_HIDE);
    EXPECT_TRUE(ComboItemTextFits(combo, plain, text.c_str()));
    DestroyWindow(dlg);
}

class DLManagerTest : public dt::ServicesTest {
protected:
    // Writes only the folder, as the "Path" value of the program's App Paths key. A failed ASSERT
    // here leaves just this helper; the calling test goes on.
    void Register(const char16_t* name, const char16_t* folder) {
        std::u16string key = u"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
        key += name;
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        // The size is in bytes and includes the terminator: "C:\Tools" has 8 characters, so (8 +
        // 1) * 2 = 18.
        ASSERT_EQ(RegSetValueExW(h, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                                 static_cast<DWORD>((std::char_traits<char16_t>::length(folder) + 1) * 2)),
                  ERROR_SUCCESS);
        RegCloseKey(h);
    }
    // Creates an empty file. It is opened without sharing, so the handle must be closed before
    // other code can open the file.
    static void MakeFile(const char16_t* path) {
        HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
    }
};

TEST_F(DLManagerTest, StartsOnlyTheRegisteredProgramFile) {
    // Forgets earlier launches, so that the process read back at the end is the one started by
    // this test.
    PlatResetCreateProcess();
    WCHAR path[520];
    GetDLManagerPath(path);
    EXPECT_EQ(path[0], 0);  // no registry entry
    EXPECT_EQ(IsInstalledDLManager(), 0);
    EXPECT_FALSE(RunDLManager());

    ASSERT_TRUE(CreateDirectoryW(u"C:\\Tools", nullptr));
    Register(u"VXPROFDL.EXE", u"C:\\Tools");
    GetDLManagerPath(path);
    // The path is built from the registry alone; whether a file is there is decided separately by
    // IsInstalledDLManager.
    EXPECT_EQ(std::u16string(path), u"C:\\Tools\\VXPROFDL.EXE");
    EXPECT_EQ(IsInstalledDLManager(), 0);  // the file is missing
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Tools\\VXPROFDL.EXE", nullptr));
    EXPECT_EQ(IsInstalledDLManager(), 0);  // a folder is no program
    // The folder has to go before a file can take the same name.
    RemoveDirectoryW(u"C:\\Tools\\VXPROFDL.EXE");
    MakeFile(u"C:\\Tools\\VXPROFDL.EXE");
    EXPECT_EQ(IsInstalledDLManager(), 1);
    EXPECT_TRUE(RunDLManager());
    WCHAR program[520] = {}, line[520] = {};
    ASSERT_TRUE(PlatLastCreateProcess(program, 520, line, 520));
    EXPECT_EQ(std::u16string(program), u"C:\\Tools\\VXPROFDL.EXE");
    // The program is passed as the application name with an empty command line, so nothing has to
    // be parsed out of a string.
    EXPECT_EQ(line[0], 0);
}

TEST_F(DLManagerTest, DataFileNameMustBeAPlainFileName) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Tools", nullptr));
    MakeFile(u"C:\\Tools\\DL.EXE");
    // The folder ends in a backslash here, unlike in the test above, and the resulting path must
    // still have just one.
    Register(u"DL.EXE", u"C:\\Tools\\");
    // The file and its registry entry are valid in each round, so only the name decides. The first
    // two lead to the real file but carry a folder, the third carries a quote and an argument;
    // each must give an empty path.
    for (const char* name : {"..\\Tools\\DL.EXE", "C:\\Tools\\DL.EXE", "DL.EXE\" /evil", "DL.EXE"}) {
        // The loader keeps the 8-bit name of the data file; a test sets it as the loader would.
        ResetLoaderTables();
        // The tables are reset before each name, so no round sees the name of the one before.
        ASSERT_TRUE(SetLoaderAnsiText("DLFileName", name));
        WCHAR path[520];
        GetDLManagerPath(path);
        const bool plain = std::string(name) == "DL.EXE";
        EXPECT_EQ(std::u16string(path), plain ? u"C:\\Tools\\DL.EXE" : u"") << name;
        EXPECT_EQ(IsInstalledDLManager(), plain ? 1 : 0) << name;
    }
    ResetLoaderTables();
}

TEST(WaitCursorTest, NestsAndRestores) {
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW), wait = LoadCursorW(nullptr, IDC_WAIT);
    // A known starting cursor, so that the restored one can be told from the wait cursor.
    SetCursor(arrow);
    {
        WaitCursor c;
        // The calls are counted: two Begins make 2, the first End leaves 1 and the wait cursor
        // stays, the second reaches 0 and brings the arrow back.
        c.Begin();
        c.Begin();
        EXPECT_EQ(GetCursor(), wait);
        c.End();
        EXPECT_EQ(GetCursor(), wait);
        c.End();
        EXPECT_EQ(GetCursor(), arrow);
        c.End();  // one End too many changes nothing
        EXPECT_EQ(GetCursor(), arrow);
    }
    {
        // Leaving the scope with one Begin still open must restore the arrow, which covers early
        // returns.
        WaitCursor c;
        c.Begin();
    }
    EXPECT_EQ(GetCursor(), arrow);  // destroyed after a Begin without End
}

}  // namespace
