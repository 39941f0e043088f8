// The colour chooser answered as a person would: the starting colour shown, a colour typed and
// taken by OK, a custom colour added and picked, Cancel and a bad structure refused.
#include <gtest/gtest.h>

#include "win/automation.h"
#include "win/commdlg.h"
#include "win/gdi.h"

namespace {

struct ColorDialogTest : ::testing::Test {
    // Drops an answer that was never used, so it cannot reply to a dialog of a later test.
    void TearDown() override { automation::ClearAnswers(); }
    // The caller's array needs 16 entries and must outlive the call, as the chooser writes added
    // colours into it. CC_RGBINIT makes rgbResult the starting colour.
    CHOOSECOLORW Request(COLORREF* custom) {
        CHOOSECOLORW cc{};
        cc.lStructSize = sizeof cc;
        cc.rgbResult = RGB(10, 20, 30);
        cc.lpCustColors = custom;
        cc.Flags = CC_RGBINIT;
        return cc;
    }
};

TEST_F(ColorDialogTest, TheStartingColourIsShownAndATypedOneIsTaken) {
    COLORREF custom[16];
    for (COLORREF& c : custom) c = 0xFFFFFF;
    CHOOSECOLORW cc = Request(custom);
    std::u16string shown[3];
    // The answer has to be set before ChooseColorW, which returns only once the dialog is closed;
    // the locals captured by reference are still alive then.
    automation::AnswerNextDialog([&](HWND dialog) {
        // Read before anything is typed, or the fields would no longer show the starting colour.
        for (int i = 0; i < 3; ++i) shown[i] = automation::TextOf(GetDlgItem(dialog, COLOR_RED + i));
        automation::Type(GetDlgItem(dialog, COLOR_RED), u"200");
        automation::Type(GetDlgItem(dialog, COLOR_GREEN), u"0");
        automation::Type(GetDlgItem(dialog, COLOR_BLUE), u"999");  // three digits at most; above 255 is 255
        automation::Click(GetDlgItem(dialog, COLOR_ADD));
        automation::Click(GetDlgItem(dialog, IDOK));
    });
    ASSERT_TRUE(ChooseColorW(&cc));
    EXPECT_EQ(shown[0], u"10");
    EXPECT_EQ(shown[1], u"20");
    EXPECT_EQ(shown[2], u"30");
    EXPECT_EQ(cc.rgbResult, RGB(200, 0, 255));
    EXPECT_EQ(custom[0], RGB(200, 0, 255)) << "added to the first custom colour";
    EXPECT_EQ(custom[1], 0xFFFFFFu);
}

TEST_F(ColorDialogTest, ACustomColourIsPickedAndCancelKeepsTheRequest) {
    COLORREF custom[16];
    for (COLORREF& c : custom) c = 0xFFFFFF;
    custom[5] = RGB(1, 2, 3);
    CHOOSECOLORW cc = Request(custom);
    automation::AnswerNextDialog([](HWND dialog) {
        // The ids of the custom colours are consecutive, so an offset of 5 matches custom[5].
        automation::Click(GetDlgItem(dialog, COLOR_CUSTOM1 + 5));
        automation::Click(GetDlgItem(dialog, IDOK));
    });
    ASSERT_TRUE(ChooseColorW(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(1, 2, 3));

    // The request is built again because OK has replaced rgbResult with the picked colour.
    cc = Request(custom);
    automation::AnswerNextDialog([](HWND dialog) {
        automation::Type(GetDlgItem(dialog, COLOR_RED), u"99");
        automation::Click(GetDlgItem(dialog, COLOR_ADD));
        automation::Click(GetDlgItem(dialog, IDCANCEL));
    });
    EXPECT_FALSE(ChooseColorW(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(10, 20, 30));
    EXPECT_EQ(custom[0], 0xFFFFFFu) << "a cancelled chooser adds no custom colour";
    // Cancel and an error both return FALSE; zero here means the user cancelled.
    EXPECT_EQ(CommDlgExtendedError(), 0u);

    // A wrong size is refused without a dialog, so no answer is set for this call.
    cc.lStructSize = 12;
    EXPECT_FALSE(ChooseColorW(&cc));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

}  // namespace
