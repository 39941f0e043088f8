// The perfect binding popup over a sheet session: what each cover mode enables, the spine width's
// limits, the user cover size dialog it opens, and Cancel putting back what the popup found.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dproc_fixture.h"
#include "base/session_accessors.h"
#include "dialogs/layout/shift_and_binding_popups.h"
#include "model_data.h"
#include "framework/page_neighbours.h"
#include "sheet_session.h"
#include "win/automation.h"
#include "win/modules.h"
#include "win/resources.h"
#include "win/user.h"

namespace {

// Drives the perfect binding popup as a modeless dialog, sending it the messages a user's choices
// and typing would cause. SetUp loads a model with two cover sizes added, attaches a session to
// the page and presets the document record. Each test then opens the popup, acts through Choose,
// Type or Command, and compares the controls with the record. The popup writes to that record
// while it is open, so values can be checked before OK or Cancel.
const char* const kCoverSizes = R"zpd(
key PBCoverSize text
  default PBCoverSizeNoSet
  item name=PBCoverSizeNoSet text="Same as Document"
  item name=PBCoverSizeUserPaper text="Custom Cover Size"
end
)zpd";

class PerfectBinding : public dt::ServicesTest {
protected:
    void SetUp() override {
        dt::ServicesTest::SetUp();
        LoadModel(dt::ModelSource() + kCoverSizes);
        Reset();
        templates_ = LoadLibraryW(Wide(zt::BinDir() + "/ZELTOR_S.DLL").c_str());
        ASSERT_NE(templates_, nullptr);
        session_ = dt::AttachSession(page_, &work_.DevMode, printer_);
        session_->nPermission = 1;
        doc().bPerfectBinding = 1;
        doc().nCoverMode = 1;
        // The width is held in tenths of a millimetre: 100 shows as 10.0.
        doc().nSpinWidth_mm = 100;
        model()->PBCoverSize = 1;
        model()->EntryPaperType = 2;
    }
    // The watcher goes first, as it may refer to a test's local counter. The dialog is destroyed
    // before the library that holds its template is freed.
    void TearDown() override {
        automation::WatchMessageBoxes(nullptr);
        automation::ClearAnswers();
        if (dlg_) DestroyWindow(dlg_);
        if (templates_) FreeLibrary(templates_);
        dt::ServicesTest::TearDown();
    }
    // Any earlier dialog is destroyed first, so dlg_ is the only one open. The popup gets the
    // address of page_.page, which must stay valid while it is open.
    HWND Open() {
        if (dlg_) DestroyWindow(dlg_);
        dlg_ = CreateDialogParamW(templates_, MAKEINTRESOURCEW(2309), nullptr, PerfectBindingDlgProc,
                                  reinterpret_cast<LPARAM>(&page_.page));
        return dlg_;
    }
    void Command(int id, int code = BN_CLICKED) {
        SendMessageW(dlg_, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dlg_, id)));
    }
    // CB_SETCURSEL sends no notification to the parent, so the CBN_SELENDOK that a user's choice
    // would cause is sent by hand.
    void Choose(int combo, int index) {
        SendDlgItemMessageW(dlg_, combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        Command(combo, CBN_SELENDOK);
    }
    void Type(int id, const char16_t* text) {
        SetDlgItemTextW(dlg_, id, text);
        Command(id, EN_UPDATE);
    }
    // Reads the control's own style bit; IsWindowVisible would also depend on the parent being
    // visible.
    bool Shown(int id) { return (GetWindowLongPtrW(GetDlgItem(dlg_, id), GWL_STYLE) & WS_VISIBLE) != 0; }
    bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(dlg_, id)) != FALSE; }
    LRESULT Selected(int combo) { return SendDlgItemMessageW(dlg_, combo, CB_GETCURSEL, 0, 0); }
    std::u16string Text(int id) {
        WCHAR text[128] = {};
        GetDlgItemTextW(dlg_, id, text, 128);
        return text;
    }
    // CB_GETLBTEXT takes no buffer length, so an item read here must fit in 127 characters and the
    // terminator.
    std::u16string ItemText(int combo, int index) {
        WCHAR text[128] = {};
        SendDlgItemMessageW(dlg_, combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
        return text;
    }
    OEMDEV& doc() { return *GetDocSettings(page_); }

    HMODULE templates_ = nullptr;
    std::unique_ptr<SheetSession> session_;
    dt::PageRecord page_;
    HWND dlg_ = nullptr;
};

TEST_F(PerfectBinding, CoverModesEnableDuplexAndSpineWidth) {
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(SendDlgItemMessageW(dlg_, 2311, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(Selected(2311), 0);
    EXPECT_EQ(Text(2321), u"mm[1.0...30.0]");
    EXPECT_EQ(Text(2319), u"10.0");
    // The default model offers cover sizes, not entry paper names, for the cover.
    EXPECT_TRUE(Shown(3324));
    EXPECT_FALSE(Shown(3017));
    EXPECT_EQ(ItemText(3324, 1), u"Custom Cover Size");

    // Modes count from 1 and combo items from 0, so item 2 stores mode 3. The last row returns to
    // the first item to show that controls enabled on the way are disabled again.
    const struct {
        int index;
        BYTE mode;
        bool duplex, spine;
    } cases[] = {
        {0, 1, false, false}, {1, 2, true, false}, {2, 3, true, true}, {3, 4, true, true}, {0, 1, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        Choose(2311, c.index);
        // Unary plus passes a promoted copy, so a BYTE is printed as a number on failure.
        EXPECT_EQ(+doc().nCoverMode, c.mode);
        EXPECT_EQ(Enabled(2314), c.duplex);
        for (int id : {2318, 2319, 2320, 2321}) EXPECT_EQ(Enabled(id), c.spine) << id;
    }
}

TEST_F(PerfectBinding, SpineWidthWithinTheLimitsOrARefusalAtOK) {
    doc().nCoverMode = 3;
    ASSERT_NE(Open(), nullptr);
    // Hundredths are cut to tenths of a millimetre.
    Type(2319, u"30.04");
    // 30.04 is above the limit of 30.0 but is accepted as 300, so the cut comes before the range
    // check.
    EXPECT_EQ(+doc().nSpinWidth_mm, 300);
    Type(2319, u"12.5");
    EXPECT_EQ(+doc().nSpinWidth_mm, 125);

    int shown = 0;
    automation::WatchMessageBoxes([&](const std::u16string&, const std::u16string&, UINT type, int, bool) {
        if (type & MB_ICONWARNING) ++shown;
    });
    // One value below the minimum (5 tenths against 10), an empty field, and one just above the
    // maximum (301 against 300). Each must leave the last good width, 125, in the record.
    for (const char16_t* typed : {u"0.5", u"", u"30.1"}) {
        SCOPED_TRACE(std::string(typed, typed + std::char_traits<char16_t>::length(typed)));
        shown = 0;
        Type(2319, typed);
        EXPECT_EQ(+doc().nSpinWidth_mm, 125);
        Command(IDOK);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, 2319));
    }
}

TEST_F(PerfectBinding, CancelPutsBackEveryCoverSetting) {
    doc().nCoverMode = 2;
    doc().bCoverTrim = 0;
    ASSERT_NE(Open(), nullptr);
    // Item 3 is mode 4, which enables both the duplex box and the spine width used below; the
    // starting mode 2 leaves the width disabled.
    Choose(2311, 3);
    SendDlgItemMessageW(dlg_, 2316, BM_CLICK, 0, 0);
    SendDlgItemMessageW(dlg_, 2314, BM_CLICK, 0, 0);
    Type(2319, u"25.0");
    EXPECT_EQ(+doc().nCoverMode, 4);
    EXPECT_EQ(+doc().bCoverTrim, 1);
    EXPECT_EQ(+doc().bCoverDuplex, 1);
    EXPECT_EQ(+doc().nSpinWidth_mm, 250);
    Command(IDCANCEL);
    EXPECT_EQ(+doc().nCoverMode, 2);
    EXPECT_EQ(+doc().bCoverTrim, 0);
    EXPECT_EQ(+doc().bCoverDuplex, 0);
    EXPECT_EQ(+doc().nSpinWidth_mm, 100);

    // OK keeps them.
    ASSERT_NE(Open(), nullptr);
    Choose(2311, 2);
    SendDlgItemMessageW(dlg_, 2316, BM_CLICK, 0, 0);
    Type(2319, u"7.5");
    Command(IDOK);
    EXPECT_EQ(+doc().nCoverMode, 3);
    EXPECT_EQ(+doc().bCoverTrim, 1);
    EXPECT_EQ(+doc().nSpinWidth_mm, 75);
}

// The size dialog itself runs from the Finish page (its template library is the driver's); here it
// cannot open, and an answer other than OK gives back the cover size chosen before.
TEST_F(PerfectBinding, UserCoverSizeNotConfirmedKeepsThePreviousSize) {
    doc().PBCoverPPFValue.nPPFIndex = 0;
    doc().byPB_UserPaperUnit = 0;
    doc().sizPB_UserPaperMM.cx = 2100, doc().sizPB_UserPaperMM.cy = 2970;
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(SendDlgItemMessageW(dlg_, 3324, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(Selected(3324), 0);
    Choose(3324, 1);
    EXPECT_EQ(+doc().PBCoverPPFValue.nPPFIndex, 0);
    EXPECT_EQ(+doc().sizPB_UserPaperMM.cx, 2100);
    // Choose had already moved the combo to item 1, so the popup itself must have moved the
    // selection back.
    EXPECT_EQ(Selected(3324), 0);

    // A stored user size selects its item at opening.
    doc().PBCoverPPFValue.nPPFIndex = 510;
    // The popup is opened again because the changed index is read into the combo at opening.
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Selected(3324), 1);
}

}  // namespace
