// The image shift popup of image-shift kind 1 (136) over a sheet session: both unit copies of each
// value, the clamping of a unit switch, the range messages of OK, the enabling by duplex and source,
// the automatic back side and Cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "dproc_fixture.h"
#include "base/session_accessors.h"
#include "dialogs/layout/image_shift_mfp.h"
#include "model_data.h"
#include "sheet_session.h"
#include "win/automation.h"
#include "win/modules.h"
#include "win/resources.h"
#include "win/user.h"

namespace {

class ImageShiftMfp : public dt::ServicesTest {
protected:
    void SetUp() override {
        dt::ServicesTest::SetUp();
        templates_ = LoadLibraryW(Wide(zt::BinDir() + "/ZELTOR_S.DLL").c_str());
        ASSERT_NE(templates_, nullptr);
        session_ = dt::AttachSession(page_, &work_.DevMode, printer_);
        session_->nPermission = 1;
        model()->ImageShiftType = 1;
        model()->ImageShift_SwitchSetup = 1;
        model()->ImgShiftMFP_FrontO = 1;
        model()->ImgShiftMFP_BackO = 1;
        model()->ImgShiftMFP_BackI = 1;
        doc().nDuplex = 2;
        doc().byImageShiftUnit = 0;
        doc().nImgShiftSetting = 0;
        doc().bImgShiftBackAuto = 0;
        automation::WatchMessageBoxes([this](const std::u16string&, const std::u16string&, UINT type, int, bool) {
            if (type & MB_ICONWARNING) ++warnings_;
        });
    }
    void TearDown() override {
        automation::WatchMessageBoxes(nullptr);
        if (dlg_) DestroyWindow(dlg_);
        if (templates_) FreeLibrary(templates_);
        dt::ServicesTest::TearDown();
    }
    HWND Open() {
        if (dlg_) DestroyWindow(dlg_);
        dlg_ = CreateDialogParamW(templates_, MAKEINTRESOURCEW(136), nullptr, ImageShiftDlgProc,
                                  reinterpret_cast<LPARAM>(&page_.page));
        // Shown as MyDialogBox shows it; a modeless EndDialog hides it again.
        if (dlg_) ShowWindow(dlg_, SW_SHOW);
        return dlg_;
    }
    void Command(int id, int code = BN_CLICKED) {
        SendMessageW(dlg_, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dlg_, id)));
    }
    void Click(int id) { SendDlgItemMessageW(dlg_, id, BM_CLICK, 0, 0); }
    void Type(int id, const char16_t* text) { SetDlgItemTextW(dlg_, id, text); }
    bool Checked(int id) { return IsDlgButtonChecked(dlg_, id) == BST_CHECKED; }
    bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(dlg_, id)) != FALSE; }
    std::u16string Text(int id) {
        WCHAR text[128] = {};
        GetDlgItemTextW(dlg_, id, text, 128);
        return text;
    }
    OEMDEV& doc() { return *GetDocSettings(page_); }
    // The front side's values are packed: read by value.
    LONG FrontX() { return doc().ImgShiftFronSide.nX; }
    LONG FrontXInch() { return doc().ImgShiftFronSide.nX_Inch; }

    HMODULE templates_ = nullptr;
    std::unique_ptr<SheetSession> session_;
    dt::PageRecord page_;
    HWND dlg_ = nullptr;
    int warnings_ = 0;
};

TEST_F(ImageShiftMfp, EachTypedValueIsStoredInBothUnits) {
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(Checked(1240));
    EXPECT_EQ(Text(1257), u"mm[0.0...250.0]");
    EXPECT_EQ(Text(1388), u"mm[0.0...50.0]");
    const struct {
        int unitRadio;
        const char16_t* typed;
        LONG mm, inch;
    } cases[] = {
        {1240, u"12.34", 123, 484},    // a second decimal of a millimetre is dropped
        {1240, u"250.0", 2500, 9842},  // the inch copy stays inside the inch range
        {1241, u"0.484", 123, 484},
        {1241, u"9.842", 2500, 9842},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
        if (!Checked(c.unitRadio)) Click(c.unitRadio);
        Type(1258, c.typed);
        EXPECT_EQ(FrontX(), c.mm);
        EXPECT_EQ(FrontXInch(), c.inch);
    }
    EXPECT_EQ(Text(1257), u"inch[0.000...9.842]");
    EXPECT_EQ(+doc().byImageShiftUnit, 1);

    // A letter ends the number there.
    Click(1240);
    Type(1269, u"12a5");
    EXPECT_EQ(Text(1269), u"12");
    EXPECT_EQ(+doc().ImgShiftFronSide.nY, 120);
}

TEST_F(ImageShiftMfp, AValueOutOfRangeIsClampedWhenTheUnitChanges) {
    ASSERT_NE(Open(), nullptr);
    Type(1258, u"100.0");
    Type(1258, u"300.0");  // out of range: the stored value stays while typing
    EXPECT_EQ(FrontX(), 1000);
    Click(1241);
    EXPECT_EQ(FrontX(), 2500);
    EXPECT_EQ(FrontXInch(), 9842);
    EXPECT_EQ(Text(1258), u"9.842");
    EXPECT_EQ(warnings_, 0);
}

// The shared store of a distance: while a unit switch is handled only a value out of range in the
// unit being left is clamped and stored (result 1); everything else stores nothing (result 0).
TEST_F(ImageShiftMfp, TheStoreOfADistanceFollowsTheUnitSwitchRules) {
    ASSERT_NE(Open(), nullptr);
    const struct {
        BYTE unit;
        const char16_t* typed;
        BOOL clamp, toMm, toInch;
        BOOL result;
        LONG mm, inch;  // stored; the start values 11 and 44 when nothing is
    } cases[] = {
        {0, u"100.0", FALSE, FALSE, FALSE, TRUE, 1000, 3937},
        {0, u"300.0", FALSE, FALSE, FALSE, FALSE, 11, 44},  // out of range, not clamped
        {0, u"300.0", TRUE, FALSE, FALSE, TRUE, 2500, 9842},
        {0, u"100.0", TRUE, FALSE, TRUE, FALSE, 11, 44},     // in range: stored already
        {0, u"300.0", TRUE, FALSE, TRUE, TRUE, 2500, 9842},  // leaving mm
        {0, u"300.0", TRUE, TRUE, FALSE, FALSE, 11, 44},     // the click keeps mm
        {1, u"12.000", TRUE, TRUE, FALSE, TRUE, 2500, 9842},
        {1, u"12.000", TRUE, FALSE, TRUE, FALSE, 11, 44},
        {1, u"0.484", FALSE, FALSE, FALSE, TRUE, 123, 484},
        {0, u"", TRUE, FALSE, FALSE, FALSE, 11, 44},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << +c.unit << " text "
                                        << std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed))
                                        << " clamp " << c.clamp << " flags " << c.toMm << c.toInch);
        doc().byImageShiftUnit = c.unit;
        doc().ImgShiftFronSide.nX = 11;
        doc().ImgShiftFronSide.nX_Inch = 44;
        // Typed while no switch is handled: the edit's own store may run; the values are set again.
        Type(1258, c.typed);
        doc().ImgShiftFronSide.nX = 11;
        doc().ImgShiftFronSide.nX_Inch = 44;
        EXPECT_EQ(StoreImageShiftValue(dlg_, page_, c.clamp, c.toMm, c.toInch), c.result);
        EXPECT_EQ(FrontX(), c.mm);
        EXPECT_EQ(FrontXInch(), c.inch);
    }
}

TEST_F(ImageShiftMfp, OKNamesTheFirstFieldOutOfRange) {
    ASSERT_NE(Open(), nullptr);
    const struct {
        int edit;
        const char16_t* typed;
    } cases[] = {{1366, u"260.0"}, {1368, u"50.1"}, {1363, u""}, {1369, u"-"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        warnings_ = 0;
        Type(c.edit, c.typed);
        Command(IDOK);
        EXPECT_EQ(warnings_, 1);
        EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, c.edit));
        EXPECT_TRUE(IsWindow(dlg_) && IsWindowVisible(dlg_));
        Type(c.edit, u"1.0");
    }
}

TEST_F(ImageShiftMfp, DuplexSourceAndTheAutomaticBackSideEnableTheControls) {
    const int back[] = {1263, 1250, 1251, 1265, 1266, 1264, 1252, 1253, 1363, 1649, 1268, 1369, 1371};
    doc().nDuplex = 1;
    ASSERT_NE(Open(), nullptr);
    for (int id : back) EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(1607));
    EXPECT_TRUE(Enabled(1258));

    doc().nDuplex = 2;
    ASSERT_NE(Open(), nullptr);
    for (int id : back) EXPECT_TRUE(Enabled(id)) << id;
    // The printer's own setting: no value of the driver's is editable.
    Click(1245);
    EXPECT_EQ(+doc().nImgShiftSetting, 1);
    for (int id : {1258, 1269, 1366, 1368, 1240, 1241, 1246, 1607, 1265}) EXPECT_FALSE(Enabled(id)) << id;
    Click(1244);
    EXPECT_TRUE(Enabled(1258));

    // Back side auto: the back follows the front, mirrored left and right, in both units.
    Type(1258, u"10.0");
    Type(1269, u"4.0");
    Click(1607);
    EXPECT_EQ(+doc().bImgShiftBackAuto, 1);
    for (int id : {1265, 1363, 1250}) EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(+doc().ImgShiftBackSide.nX, 100);
    EXPECT_EQ(+doc().ImgShiftBackSide.nX_Inch, 394);
    EXPECT_EQ(+doc().ImgShiftBackSide.nY, 40);
    Click(1246);  // front left
    EXPECT_EQ(+doc().ImgShiftFronSide.byHShift, 0);
    EXPECT_EQ(+doc().ImgShiftBackSide.byHShift, 1);
    EXPECT_TRUE(Checked(1251));
    Click(1249);  // front down
    EXPECT_EQ(+doc().ImgShiftBackSide.byVShift, 1);
    Type(1258, u"7.5");
    EXPECT_EQ(+doc().ImgShiftBackSide.nX, 75);
    EXPECT_EQ(Text(1265), u"7.5");
}

TEST_F(ImageShiftMfp, CancelLeavesTheSettingsAsTheyWereAndOKKeepsThem) {
    ASSERT_NE(Open(), nullptr);
    const OEMDEV before = doc();
    Type(1258, u"20.0");
    Click(1241);
    Type(1363, u"1.000");
    Click(1607);
    Click(1247);
    Command(IDCANCEL);
    EXPECT_EQ(std::memcmp(&doc(), &before, sizeof before), 0);

    ASSERT_NE(Open(), nullptr);
    Type(1258, u"20.0");
    Click(1247);
    Type(1265, u"3.5");
    Command(IDOK);
    EXPECT_EQ(warnings_, 0);
    EXPECT_EQ(FrontX(), 200);
    EXPECT_EQ(FrontXInch(), 787);
    EXPECT_EQ(+doc().ImgShiftFronSide.byHShift, 1);
    EXPECT_EQ(+doc().ImgShiftBackSide.nX, 35);

    // Without the model's outside offsets and back interval their controls are hidden.
    model()->ImgShiftMFP_FrontO = 0;
    model()->ImgShiftMFP_BackI = 0;
    model()->ImageShift_SwitchSetup = 0;
    ASSERT_NE(Open(), nullptr);
    for (int id : {1595, 1368, 1374, 1388, 1603, 1369, 1375, 1389, 1412, 1244, 1245})
        EXPECT_FALSE(GetWindowLongPtrW(GetDlgItem(dlg_, id), GWL_STYLE) & WS_VISIBLE) << id;
    Command(IDOK);
    EXPECT_EQ(warnings_, 0);
}

}  // namespace
