// The do-nothing exports, the tab tool tips from the data file, the signed values and the lead text
// of constraint messages.
#include <gtest/gtest.h>

#include <string>

#include "dproc_fixture.h"
#include "framework/framework.h"
#include "startup/standins.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/user.h"

namespace {

// Null windows are enough here, since the answers are constants that depend on no dialog or
// session.
TEST(SmallServices, StubsAndPopupsAnswerTheirFixedValues) {
    EXPECT_EQ(SetChildInfo(nullptr, WM_INITDIALOG, 0, 0), 0);
    EXPECT_EQ(Prc_DocFaxProc(nullptr, WM_COMMAND, 1, 2), 0);
    EXPECT_EQ(Popup_FaxSendToDlg(), 2);
    EXPECT_EQ(FaxCoverSheet_PopupDialog(), -1);
}

// A text with a decimal point is read in tenths, one without it as a whole number: "12" gives 12,
// but "3." gives 30. Digits after the first decimal are cut, not rounded, so "3.75" gives 37.
// Empty, non-numeric and null input give 0.
TEST(SmallServices, SignedDecimalTexts) {
    struct Case {
        const char16_t* text;
        LONG value;
    } cases[] = {{u"12", 12}, {u"-7", -7},   {u"2.5", 25}, {u"-2.5", -25},
                 {u"3.", 30}, {u"3.75", 37}, {u"", 0},     {u"x", 0}};
    for (const Case& c : cases) {
        // A writable copy, because the pointer handed over is not const.
        std::u16string text(c.text);
        EXPECT_EQ(ParseSignedDecimalText(reinterpret_cast<WCHAR*>(text.data())), c.value);
    }
    EXPECT_EQ(ParseSignedDecimalText(nullptr), 0);
}

// The tip key is "Tab_" followed by the name of the title's item: Prop_Basic leads to
// Tab_Prop_Basic. Page 2 takes Prop_Layout although Prop_Other stands first, and having no
// Tab_Prop_Layout key it has a title but an empty tip.
const char* const kTexts = R"zpd(
key Property_1 text
  item name=Prop_Basic text="Basic"
end
key Property_2 text
  item name=Prop_Other text="Wrong"
  item name=Prop_Layout text="Layout"
end
key Tab_Prop_Basic text
  item name=Tip1 text="Paper, copies\\nand output."
  item name=Tip2 text=""
  item name=Tip3 text="Orientation."
end
key CstMessageStr text
  item name=Cst003 text="[%s] "
  item name=Cst010 text="The setting %s\\nchanges %d."
end
)zpd";

class TabTipsTest : public mt::ModelTest {
protected:
    void SetUp() override {
        file_ = Open(mt::Compile(kTexts));
        LoadTabTooltipTexts(file_.get());
    }
    // The loaded texts are kept outside the fixture, so a null file is passed to keep them from
    // reaching the next test.
    void TearDown() override { LoadTabTooltipTexts(nullptr); }
    mt::File file_;
};

TEST_F(TabTipsTest, TitlesAndTipsFromTheDataFile) {
    EXPECT_EQ(std::u16string(TabTooltipTitle(1)), u"Basic");
    EXPECT_EQ(std::u16string(TabTooltipTitle(2)), u"Layout");
    // Lines joined by CR LF; an empty item adds no empty line.
    EXPECT_EQ(std::u16string(TabTooltipText(1)), u"Paper, copies\r\nand output.\r\nOrientation.");
    EXPECT_EQ(std::u16string(TabTooltipText(2)), u"");
    // Page numbers start at 1. For 0 the answer must be an empty string and not null, as building
    // a u16string from a null pointer is undefined.
    EXPECT_EQ(std::u16string(TabTooltipTitle(0)), u"");
}

TEST_F(TabTipsTest, TabsWithTheSameCaptionShareTheFirstRow) {
    HWND parent =
        CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr);
    HWND tab = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 200, parent, nullptr, nullptr,
                               nullptr);
    ASSERT_NE(tab, nullptr);
    const char16_t* captions[] = {u"Basic", u"Layout", u"Basic", u"basic"};
    for (int i = 0; i < 4; ++i) {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<LPWSTR>(reinterpret_cast<const WCHAR*>(captions[i]));
        SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0, parent, nullptr,
                               nullptr, nullptr);
    // The tool tip has to be attached first, because FillTabTooltips is given only the tab
    // control.
    SendMessageW(tab, TCM_SETTOOLTIPS, reinterpret_cast<WPARAM>(tip), 0);
    FillTabTooltips(tab);
    // "Layout" has no tip text but a row: it gets its tool; "basic" matches no row (case counts).
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 3);
    WCHAR text[600] = {};
    TTTOOLINFOW info = {};
    info.cbSize = sizeof info;
    info.hwnd = tab;
    // Tools are identified by the tab window and the zero-based tab index; 2 is the second
    // "Basic", which shows the text of the first row.
    info.uId = 2;
    info.lpszText = text;
    SendMessageW(tip, TTM_GETTEXTW, 600, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(std::u16string(text), u"Paper, copies\r\nand output.\r\nOrientation.");
    // Also destroys the child tab control and the tool tip owned by this window.
    DestroyWindow(parent);
}

TEST_F(TabTipsTest, LeadTextOfConstraintMessages) {
    ASSERT_TRUE(AllocMessagePools());
    ASSERT_TRUE(LoadMessagePool(file_.get(), "CstMessageStr", POOL_CST_MESSAGE));
    WCHAR out[64];
    // Cst003 supplies the bracketed name, then message 10 follows on a new line. Its own %s
    // becomes a single space, which leaves two spaces after "setting", and %d stays as it is.
    MsgBoxLeadText(out, 64, 10, u"Staple");
    EXPECT_EQ(std::u16string(out), u"[Staple] \nThe setting  \nchanges %d.");
    // With number 0 and no name, only the empty brackets remain.
    MsgBoxLeadText(out, 64, 0, nullptr);
    EXPECT_EQ(std::u16string(out), u"[] ");
    // The size counts the terminator, so 5 leaves room for four characters.
    MsgBoxLeadText(out, 5, 10, u"Staple");
    EXPECT_EQ(std::u16string(out), u"[Sta");
    FreeMessagePools();
}

}  // namespace
