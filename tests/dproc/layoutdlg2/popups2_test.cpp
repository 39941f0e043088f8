// The ring binding and cover paper size popups run over a sheet session without a page to open them
// (the default model offers neither ring binding nor a perfect binding cover of the user's size):
// the faces they keep, and the cover sizes of both figure types.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dproc_fixture.h"
#include "base/session_accessors.h"
#include "dialogs/layout/shift_and_binding_popups.h"
#include "model_data.h"
#include "sheet_session.h"
#include "win/commctrl.h"
#include "win/modules.h"
#include "win/resources.h"
#include "win/user.h"

namespace {

class LayoutPopups2 : public dt::ServicesTest {
protected:
    void SetUp() override {
        dt::ServicesTest::SetUp();
        templates_ = LoadLibraryW(Wide(zt::BinDir() + "/ZELTOR_S.DLL").c_str());
        ASSERT_NE(templates_, nullptr);
        session_ = dt::AttachSession(page_, &work_.DevMode, printer_);
        session_->nPermission = 1;
    }
    void TearDown() override {
        if (dlg_) DestroyWindow(dlg_);
        if (templates_) FreeLibrary(templates_);
        dt::ServicesTest::TearDown();
    }
    HWND Open(WORD id, DLGPROC proc) {
        if (dlg_) DestroyWindow(dlg_);
        dlg_ =
            CreateDialogParamW(templates_, MAKEINTRESOURCEW(id), nullptr, proc, reinterpret_cast<LPARAM>(&page_.page));
        return dlg_;
    }
    void Command(int id, int code = BN_CLICKED) {
        SendMessageW(dlg_, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dlg_, id)));
    }
    void Click(int id) { SendDlgItemMessageW(dlg_, id, BM_CLICK, 0, 0); }
    bool Checked(int id) { return IsDlgButtonChecked(dlg_, id) == BST_CHECKED; }
    std::u16string Text(int id) {
        WCHAR text[128] = {};
        GetDlgItemTextW(dlg_, id, text, 128);
        return text;
    }
    void Type(int id, const char16_t* text) { SetDlgItemTextW(dlg_, id, text); }
    // A click on an up-down's arrow: iDelta steps from where it stands.
    void Spin(int id, int delta) {
        NMUPDOWN ud = {};
        ud.hdr.hwndFrom = GetDlgItem(dlg_, id);
        ud.hdr.idFrom = static_cast<UINT_PTR>(id);
        ud.hdr.code = static_cast<UINT>(UDN_DELTAPOS);
        ud.iPos = Pos(id);
        ud.iDelta = delta;
        SendMessageW(dlg_, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&ud));
    }
    int Pos(int id) { return static_cast<int>(SendDlgItemMessageW(dlg_, id, UDM_GETPOS32, 0, 0)); }
    OEMDEV& doc() { return *GetDocSettings(page_); }

    HMODULE templates_ = nullptr;
    std::unique_ptr<SheetSession> session_;
    dt::PageRecord page_;
    HWND dlg_ = nullptr;
};

TEST_F(LayoutPopups2, RingBindingShowsAndKeepsBothFaces) {
    doc().bRB_FrontFace = 0;
    doc().bRB_BackFace = 1;
    ASSERT_NE(Open(232, RingBindingDlgProc), nullptr);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg_, 3483)));
    EXPECT_TRUE(Checked(3483));
    EXPECT_FALSE(Checked(3484));
    EXPECT_TRUE(Checked(3487));
    EXPECT_FALSE(Checked(3488));
    Click(3484);
    EXPECT_EQ(+doc().bRB_FrontFace, 1);
    // Cancel puts back what the popup found.
    Command(IDCANCEL);
    EXPECT_EQ(+doc().bRB_FrontFace, 0);

    // A value that is neither face checks no radio of its side, and OK leaves it.
    doc().bRB_BackFace = 2;
    ASSERT_NE(Open(232, RingBindingDlgProc), nullptr);
    EXPECT_FALSE(Checked(3487));
    EXPECT_FALSE(Checked(3488));
    Click(3484);
    Command(IDOK);
    EXPECT_EQ(+doc().bRB_FrontFace, 1);
    EXPECT_EQ(+doc().bRB_BackFace, 2);

    // Without change permission both groups and Default are disabled; OK and Cancel still work.
    session_->nPermission = 0;
    ASSERT_NE(Open(232, RingBindingDlgProc), nullptr);
    for (int id : {3482, 3483, 3484, 3486, 3487, 3488, 1032}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg_, id))) << id;
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg_, IDOK)));
}

TEST_F(LayoutPopups2, CoverPaperSizeInWholeMmAndInPreciseFigures) {
    model()->PB_UserPaper_Width_Min = 1004, model()->PB_UserPaper_Width_Max = 4875;
    model()->PB_UserPaper_Length_Min = 1000, model()->PB_UserPaper_Length_Max = 6000;
    model()->UseLongLengthPaper = 0;
    model()->Paper_L_LargerThan_W = 0;
    const struct {
        const char* what;
        LONG figure;
        const char16_t* typed;
        const char16_t* range;
        LONG mm, inch;
    } cases[] = {
        // A number equal to a limit rounded to whole mm stands for the exact limit.
        {"other figure type, the lower limit", 0, u"100", u"mm [100...488]", 1004, 396},
        {"other figure type, the upper limit", 0, u"488", u"mm [100...488]", 4875, 1919},
        {"precise figure type", 1, u"210.0", u"mm [100.4...487.5]", 2100, 8268},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model()->FigureType = c.figure;
        doc().byPB_UserPaperUnit = 0;
        doc().sizPB_UserPaperMM.cx = 2000, doc().sizPB_UserPaperMM.cy = 3000;
        ASSERT_NE(Open(226, UserDefinedPaperDlgProc), nullptr);
        EXPECT_EQ(Text(3330), c.range);
        Type(3328, c.typed);
        Command(3328, EN_UPDATE);
        Command(IDOK);
        EXPECT_EQ(+doc().sizPB_UserPaperMM.cx, c.mm);
        EXPECT_EQ(+doc().sizPB_UserPaperIN.cx, c.inch);
        EXPECT_EQ(+doc().sizPB_UserPaperMM.cy, 3000);
    }
}

// The tab image shift procedure runs both forms of its template, the one with the hint area as well:
// the range it writes, a width typed in mm stored in tenths, and Cancel putting the old width back.
TEST_F(LayoutPopups2, TabImageShiftRunsBothItsTemplates) {
    for (WORD id : {WORD{2322}, WORD{2308}}) {
        SCOPED_TRACE(id);
        doc().nTABWidth_mm = 110;
        ASSERT_NE(Open(id, TabImageShiftDlgProc), nullptr);
        EXPECT_EQ(Text(2327), u"mm[10.0...15.0]");
        EXPECT_EQ(Text(2325), u"11.0");
        Type(2325, u"12.5");
        Command(IDOK);
        EXPECT_EQ(+doc().nTABWidth_mm, 125);

        ASSERT_NE(Open(id, TabImageShiftDlgProc), nullptr);
        Type(2325, u"14.0");
        EXPECT_EQ(+doc().nTABWidth_mm, 140);
        Command(IDCANCEL);
        EXPECT_EQ(+doc().nTABWidth_mm, 125);
    }
}

// The up-downs write the position they step to into their edit in the popup's figures, kept within
// their range, and the edit's handler stores it without moving the up-down back.
TEST_F(LayoutPopups2, UpDownsWriteTheirStepIntoTheEditInThePopupsFigures) {
    doc().nTABWidth_mm = 110;
    ASSERT_NE(Open(2322, TabImageShiftDlgProc), nullptr);
    Spin(2326, 1);
    EXPECT_EQ(Text(2325), u"11.1");
    EXPECT_EQ(+doc().nTABWidth_mm, 111);
    EXPECT_EQ(Pos(2326), 110);  // the arrow itself moves it on after the notice
    Spin(2326, 100);
    EXPECT_EQ(Text(2325), u"15.0");
    EXPECT_EQ(+doc().nTABWidth_mm, 150);
    // A typed width moves the up-down along.
    Type(2325, u"12.3");
    EXPECT_EQ(Pos(2326), 123);

    model()->PB_UserPaper_Width_Min = 1004, model()->PB_UserPaper_Width_Max = 4875;
    model()->PB_UserPaper_Length_Min = 1000, model()->PB_UserPaper_Length_Max = 6000;
    const struct {
        const char* what;
        LONG figure;
        BYTE unit;
        const char16_t* stepped;
    } cases[] = {
        {"whole mm", 0, 0, u"201"},
        {"precise mm", 1, 0, u"200.1"},
        {"inch, two decimals", 0, 1, u"7.88"},
        {"precise inch", 1, 1, u"7.875"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model()->FigureType = c.figure;
        doc().byPB_UserPaperUnit = c.unit;
        doc().sizPB_UserPaperMM.cx = 2000, doc().sizPB_UserPaperMM.cy = 3000;
        // The inch sides are held in hundredths, or in thousandths in precise figures.
        doc().sizPB_UserPaperIN.cx = c.figure ? 7874 : 787, doc().sizPB_UserPaperIN.cy = c.figure ? 11811 : 1181;
        ASSERT_NE(Open(226, UserDefinedPaperDlgProc), nullptr);
        Spin(3329, 1);
        EXPECT_EQ(Text(3328), c.stepped);
    }
}

}  // namespace
