// The dialog launcher (template patching by system version, the My Tab state paused around a popup,
// only for sessions it knows), the template font conversion, the message boxes of the message table,
// the authentication message texts and the driver version default.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "dproc_fixture.h"
#include "framework/framework.h"
#include "framework/mytab_state.h"
#include "texts/ui_texts.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/modules.h"
#include "win/resources.h"
#include "win/user.h"

namespace {

// What a dialog procedure saw while its popup was up. The popup is modal and its window is gone
// once the launcher returns, so the tests read these values afterwards. The -1 in popupOpen means
// no state was read, as distinct from 0 and 1.
struct Seen {
    DWORD style = 0;
    DWORD tag = 0;
    LONG popupOpen = -1;
    std::u16string itemText;
};
Seen g_seen;
// Null lets RecordingProc skip the state. A test points this at a local variable, so TearDown must
// clear it before another test shows a dialog.
MyTabState* g_state = nullptr;

// Ends the dialog from within WM_INITDIALOG, so the modal call returns without input. The result 7
// tells a dialog that ran from the launcher's failure value -1.
INT_PTR CALLBACK RecordingProc(HWND dlg, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    g_seen.style = static_cast<DWORD>(GetWindowLongW(dlg, GWL_STYLE));
    if (g_state) {
        g_seen.tag = g_state->dwTag;
        g_seen.popupOpen = g_state->bPopupOpen;
    }
    WCHAR text[64] = {};
    GetDlgItemTextW(dlg, 1001, text, 64);
    g_seen.itemText = text;
    EndDialog(dlg, 7);
    return TRUE;
}

class LauncherTest : public zt::MachineTest {
protected:
    void SetUp() override {
        const std::string_view path = FWTEST_PATH;
        // Widens the path one char at a time, which is right for plain ASCII only.
        module_ = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
        ASSERT_NE(module_, nullptr);
        g_seen = Seen();
    }
    void TearDown() override {
        // The version test changes the reported system version, so it is put back here for the
        // tests that follow.
        PlatSetVersion(6, 1, 7601);
        // TearDown also runs after a failed assertion in SetUp, when the module can still be null.
        if (module_) FreeLibrary(module_);
        // The registered state was a local of the test body and no longer exists, so null takes
        // its place under this session's address.
        RegisterMyTabState(reinterpret_cast<SheetSession*>(session_), nullptr);
        g_state = nullptr;
    }
    HMODULE module_ = nullptr;
    // Never filled by the tests: its address alone serves as the session's identity.
    BYTE session_[64] = {};
};

TEST_F(LauncherTest, ClassicTemplatesLoseTheHelpButtonFromNt6On) {
    // Template 132 loses the help button on 6.0 and 6.1 but keeps it on 5.1, while 3151 keeps it
    // on both 5.1 and 6.1. Both the version and the template id therefore decide.
    struct Case {
        DWORD major, minor;
        WORD id;
        bool help;
    } cases[] = {{6, 1, 132, false}, {6, 1, 3151, true}, {5, 1, 132, true}, {5, 1, 3151, true}, {6, 0, 132, false}};
    for (const Case& c : cases) {
        PlatSetVersion(c.major, c.minor, 2600);
        g_seen = Seen();
        EXPECT_EQ(MyDialogBox(module_, nullptr, c.id, RecordingProc, 0), 7);
        EXPECT_EQ((g_seen.style & DS_CONTEXTHELP) != 0, c.help) << c.major << "." << c.minor << " " << c.id;
    }
    // The resource itself is left as it was.
    HRSRC r = FindResourceW(module_, MAKEINTRESOURCEW(132), RT_DIALOG);
    DWORD style = 0;
    // The style is the first DWORD of a classic template. A patch written into the loaded resource
    // instead of a copy would show up here as a missing bit.
    std::memcpy(&style, LockResource(LoadResource(module_, r)), 4);
    EXPECT_TRUE(style & DS_CONTEXTHELP);
    EXPECT_EQ(MyDialogBox(module_, nullptr, 999, RecordingProc, 0), -1);
    EXPECT_EQ(FaxCoverSheet_PopupDialog(), -1);
}

TEST_F(LauncherTest, MyTabStatePausedOnlyForKnownSessions) {
    MyTabState state = {};
    state.dwTag = MYTAB_TAG;
    g_state = &state;
    RegisterMyTabState(reinterpret_cast<SheetSession*>(session_), &state);
    EXPECT_EQ(MyDialogBox(module_, nullptr, 300, RecordingProc, reinterpret_cast<LPARAM>(session_)), 7);
    // While the popup runs, the tag reads 0 and the open flag 1. After the launcher returns, both
    // must have their earlier values again.
    EXPECT_EQ(g_seen.tag, 0u);
    EXPECT_EQ(g_seen.popupOpen, 1);
    EXPECT_EQ(state.dwTag, MYTAB_TAG);
    EXPECT_EQ(state.bPopupOpen, 0);

    // Template 170 reaches the session through the first member of its parameter.
    void* record[2] = {session_, nullptr};
    // The first slot of the record holds the session's address, so the launcher has to read
    // through the parameter once before it can look the session up.
    MyDialogBox(module_, nullptr, 170, RecordingProc, reinterpret_cast<LPARAM>(record));
    EXPECT_EQ(g_seen.popupOpen, 1);
    // Template 2171 takes no session: the same parameter touches nothing.
    MyDialogBox(module_, nullptr, 2171, RecordingProc, reinterpret_cast<LPARAM>(session_));
    EXPECT_EQ(g_seen.tag, MYTAB_TAG);
    EXPECT_EQ(g_seen.popupOpen, 0);
    // Any other parameter is no session unless registered: a small number or a foreign record.
    BYTE other[8] = {};
    // The value 5 cannot be read as an address, while the other parameter is readable memory that
    // was never registered. Both must leave the state alone.
    for (LPARAM p : {static_cast<LPARAM>(5), reinterpret_cast<LPARAM>(other)}) {
        MyDialogBox(module_, nullptr, 300, RecordingProc, p);
        EXPECT_EQ(g_seen.tag, MYTAB_TAG);
    }
    // For template 170 the session pointer would be read from address 5, so the launcher has to
    // turn the parameter down before reading through it.
    MyDialogBox(module_, nullptr, 170, RecordingProc, 5);
    EXPECT_EQ(g_seen.tag, MYTAB_TAG);
}

// Opens a second popup for the same session from inside the first one's WM_INITDIALOG, then
// overwrites what the inner RecordingProc stored. It reads g_state without a null check, so the
// test must set it first.
INT_PTR CALLBACK NestingProc(HWND dlg, UINT message, WPARAM, LPARAM param) {
    if (message != WM_INITDIALOG) return FALSE;
    MyDialogBox(reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dlg, GWLP_HINSTANCE)), dlg, 300, RecordingProc, param);
    // Back from the inner popup, the outer one still runs.
    g_seen.tag = g_state->dwTag;
    g_seen.popupOpen = g_state->bPopupOpen;
    EndDialog(dlg, 3);
    return TRUE;
}

TEST_F(LauncherTest, NestedPopupsUnwindInOrder) {
    MyTabState state = {};
    state.dwTag = MYTAB_TAG;
    g_state = &state;
    RegisterMyTabState(reinterpret_cast<SheetSession*>(session_), &state);
    EXPECT_EQ(MyDialogBox(module_, nullptr, 300, NestingProc, reinterpret_cast<LPARAM>(session_)), 3);
    // The inner popup has ended but the outer one has not, so the state must still be paused. A
    // launcher that wrote back fixed values, the tag and 0, at the inner end would fail here.
    EXPECT_EQ(g_seen.tag, 0u);
    EXPECT_EQ(g_seen.popupOpen, 1);
    EXPECT_EQ(state.dwTag, MYTAB_TAG);
    EXPECT_EQ(state.bPopupOpen, 0);
}

TEST_F(LauncherTest, TemplateCopyTakesTheGuiFontAndKeepsItsItems) {
    // A null buffer asks for the room needed, which is twice the resource's size and leaves space
    // for a longer face name. A missing template gives 0.
    const DWORD room = LoadDialogTemplate(module_, 133, nullptr, 0);
    HRSRC r = FindResourceW(module_, MAKEINTRESOURCEW(133), RT_DIALOG);
    ASSERT_EQ(room, 2 * SizeofResource(module_, r));
    EXPECT_EQ(LoadDialogTemplate(module_, 999, nullptr, 0), 0u);
    // Dialog templates must start on a DWORD boundary, hence a vector of DWORDs. The size is
    // rounded up: 10 bytes would take 3 elements, 12 bytes.
    std::vector<DWORD> copy((room + 3) / 4, 0);
    ASSERT_EQ(LoadDialogTemplate(module_, 133, reinterpret_cast<BYTE*>(copy.data()), room), room);
    LOGFONTW gui;
    ASSERT_TRUE(GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui));
    // Header: 18 bytes, no menu, no class, no title, then the point size and the new face.
    const auto* words = reinterpret_cast<const char16_t*>(copy.data());
    // The 18-byte header is 9 words; the empty menu, class and title take one word each and the
    // point size one more, so the face starts at word 13.
    EXPECT_EQ(std::u16string(words + 13), std::u16string(reinterpret_cast<const char16_t*>(gui.lfFaceName)));
    // The moved item is still whole: the copy runs with its static and text.
    EXPECT_EQ(
        DialogBoxIndirectParamW(module_, reinterpret_cast<LPCDLGTEMPLATEW>(copy.data()), nullptr, RecordingProc, 0), 7);
    EXPECT_EQ(g_seen.itemText, u"Item text");
    // A buffer short of the room gets nothing.
    std::vector<BYTE> small(room - 1, 0xAB);
    // One byte too few is already refused, and the 0xAB filling shows whether the start was
    // written.
    LoadDialogTemplate(module_, 133, small.data(), room - 1);
    EXPECT_EQ(small[0], 0xAB);
}

// The raw string keeps both backslashes before the n; the shown texts have a blank and a line feed
// there. Numbers 9, 96 and 425 are left out on purpose of the checks for missing entries.
const char* const kMessages = R"zpd(
key MessageStr text
  item name=Msg001 text="Caption One"
  item name=Msg002 text="Copies: %d of %d."
  item name=Msg003 text="Check the setting.\\nThen try again."
  item name=Msg004 text="%s and %s"
  item name=Msg005 text="%s %d"
  item name=Msg424 text="Not allowed.\\nAsk the administrator."
  item name=Msg420 text="Accepted"
  item name=Other text="no number"
end
)zpd";

class MessagesTest : public mt::ModelTest {
protected:
    void SetUp() override {
        // A second key adds two texts of 200 letters, long enough together to reach the cut. It is
        // loaded into the same pool as the first key, so its messages can be used with caption 1.
        file_ = Open(mt::Compile(std::string(kMessages) + "key Long text\n  item name=Msg010 text=\"" +
                                 std::string(200, 'a') + "\"\n  item name=Msg011 text=\"" + std::string(200, 'b') +
                                 "%d\"\nend\n"));
        ASSERT_TRUE(AllocMessagePools());
        ASSERT_TRUE(LoadMessagePool(file_.get(), "MessageStr", POOL_MESSAGE));
        LoadMessagePool(file_.get(), "Long", POOL_MESSAGE);
        PlatResetMessageBoxes();
    }
    void TearDown() override {
        // A test may have left a failing allocator installed, so it is taken out first.
        SetFrameworkAllocator(nullptr);
        FreeMessageTexts();
        FreeMessagePools();
    }
    // Reading a box also forgets it, so a later call that shows none gives an empty pair instead
    // of the previous box.
    std::pair<std::u16string, std::u16string> LastBox() {
        WCHAR text[400] = {}, caption[300] = {};
        UINT type = 0;
        if (!PlatLastMessageBox(text, 400, caption, 300, &type)) return {};
        PlatResetMessageBoxes();
        return {text, caption};
    }
    mt::File file_;
};

TEST_F(MessagesTest, BoxesFromTheMessageTable) {
    // The second message id is joined below the first; 0 and -1 both stand for no second message.
    struct Case {
        LONG text, second, v1, v2;
        const char16_t* shown;
    } cases[] = {
        {2, 0, 5, 9, u"Copies: 5 of 9."},
        {2, -1, 5, 9, u"Copies: 5 of 9."},
        {2, 3, 1, 2, u"Copies: 1 of 2.\nCheck the setting. \nThen try again."},  // the second on the next line
        {4, 0, 1, 2, u"%s and %s"},                                              // text conversions get no numbers
        {9, 0, 1, 2, u""},                                                       // an empty entry
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MsgBoxById(nullptr, 1, c.text, c.second, MB_OK, c.v1, c.v2), IDOK);
        EXPECT_EQ(LastBox(), std::make_pair(std::u16string(c.shown), std::u16string(u"Caption One")));
    }
    // Text, line break and second text together are cut at 289 characters before they are formatted.
    MsgBoxById(nullptr, 1, 10, 11, MB_OK, 7, 0);
    const std::u16string cut = LastBox().first;
    // 200 letters, 1 line feed and 88 letters make 289. The %d at the end of the second text is
    // cut off, so the 7 appears nowhere.
    EXPECT_EQ(cut, std::u16string(200, u'a') + u"\n" + std::u16string(88, u'b'));
    EXPECT_EQ(MsgBoxById(nullptr, 1, 2, 0, MB_YESNO, 0, 0), IDNO);

    EXPECT_EQ(MsgBoxByIdEx(nullptr, 1, 4, 0, MB_OK, u"A4", nullptr), IDOK);
    EXPECT_EQ(LastBox().first, u"A4 and ");
    // This variant fills in texts only: a null text counts as empty and the %d stays as written.
    MsgBoxByIdEx(nullptr, 1, 5, 0, MB_OK, nullptr, nullptr);
    EXPECT_EQ(LastBox().first, u" %d");

    EXPECT_TRUE(MessageTakesNumber(2));
    EXPECT_FALSE(MessageTakesNumber(4));
    EXPECT_FALSE(MessageTakesNumber(9));
    EXPECT_FALSE(HasMessageStr96());
}

TEST_F(MessagesTest, NoMemoryMeansCancelAndNoBox) {
    static int calls;
    calls = 0;
    // Fails the first, second and third allocation in turn while the others succeed. The call must
    // therefore make at least three, or the last round would show its box and return IDOK.
    for (int failing : {1, 2, 3}) {
        calls = 0;
        static int fail;
        fail = failing;
        SetFrameworkAllocator(
            [](SIZE_T bytes) -> void* { return ++calls == fail ? nullptr : LocalAlloc(LPTR, bytes); });
        EXPECT_EQ(MsgBoxById(nullptr, 1, 2, 0, MB_OK, 1, 2), IDCANCEL);
        EXPECT_TRUE(LastBox().first.empty());
    }
}

TEST_F(MessagesTest, AuthenticationTextsEachRowItsOwnCopy) {
    ASSERT_TRUE(LoadMessageTexts(file_.get()));
    const WCHAR* first = AuthResultMessageText(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::u16string(first), u"Not allowed. \nAsk the administrator.");
    // These rows all show message 424, as row 1 does, yet must not share its pointer.
    for (int row : {2, 16, 17}) {
        ASSERT_NE(AuthResultMessageText(row), nullptr);
        EXPECT_NE(AuthResultMessageText(row), first);
        EXPECT_EQ(std::u16string(AuthResultMessageText(row)), std::u16string(first));
    }
    EXPECT_EQ(std::u16string(AuthResultMessageText(0)), u"Accepted");
    EXPECT_EQ(AuthResultMessageText(3), nullptr);  // message 425 has no item
    EXPECT_EQ(AuthResultMessageText(22), nullptr);
    // Lookups must give null after the release, not a freed pointer. TearDown releases again, so a
    // second call has to be harmless.
    FreeMessageTexts();
    EXPECT_EQ(AuthResultMessageText(1), nullptr);
    // Without the key, or when memory runs out, the table stays without texts.
    SetFrameworkAllocator([](SIZE_T) -> void* { return nullptr; });
    EXPECT_FALSE(LoadMessageTexts(file_.get()));
    EXPECT_EQ(AuthResultMessageText(0), nullptr);
}

TEST_F(LauncherTest, DriverVersionDefaultsWithoutItsFile) {
    // Versions read earlier would hide the default, so they are cleared first. The default applies
    // to the Driver entry; Basic stays empty.
    ClearDataVersions();
    ReadDriverDataVersion(module_);  // no ZELTOR__.ZPD beside the test library
    EXPECT_EQ(std::u16string(DataVersionText("Driver")), u"1.2.6");
    EXPECT_EQ(std::u16string(DataVersionText("Basic")), u"");
}

}  // namespace
