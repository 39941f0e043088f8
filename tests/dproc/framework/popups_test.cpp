// The User Setting and Default Paper Setting launchers over the template library: the template the
// model asks for, the sheet's default source kept whatever the popup did, and the open flag the
// constraint engine reads while the popup runs. The procedures here stand in for the popups' own.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "constraints/constraint_work_area.h"
#include "dproc_fixture.h"
#include "framework/framework.h"
#include "framework/popups.h"
#include "sheet_session.h"
#include "win/modules.h"
#include "win/resources.h"
#include "win/user.h"
#include "base/session_accessors.h"

namespace {

// Record fills this while a launched dialog initialises, and the tests read it after the launcher
// has returned. The defaults mean that no procedure ran: proc stays empty, and dialogOpen stays
// -1, which differs from both flag values, 0 and 1.
struct Seen {
    std::string proc;
    std::u16string caption;
    DWORD style = 0;
    LONG dialogOpen = -1;
    LPARAM param = 0;
};
Seen g_seen;
// Null unless a test wants the session touched. Record skips both pointers when null, so the User
// Setting test leaves the default source and the open flag alone.
OEMDEV* g_oem = nullptr;
ConstraintWorkArea* g_area = nullptr;

// Ends the dialog from its own WM_INITDIALOG, so the modal launcher returns without user input and
// IDOK becomes its result. Other messages get FALSE and fall to the default handling.
INT_PTR Record(const char* proc, HWND dlg, UINT message, LPARAM param) {
    if (message != WM_INITDIALOG) return FALSE;
    g_seen.proc = proc;
    WCHAR caption[64] = {};
    GetWindowTextW(dlg, caption, 64);
    g_seen.caption = caption;
    g_seen.style = static_cast<DWORD>(GetWindowLongW(dlg, GWL_STYLE));
    g_seen.param = param;
    // Sampled here because the flag is expected to be 0 again once the launcher has returned.
    if (g_area) g_seen.dialogOpen = g_area->bDefaultPaperDialog;
    // Differs from the 258 set before the launch, so a launcher that failed to restore the source
    // would leave 261 behind.
    if (g_oem) g_oem->nDefaultSource = 261;  // the popup changes the default source
    EndDialog(dlg, IDOK);
    return TRUE;
}

}  // namespace

// These three procedures stand outside the unnamed namespace to have external linkage, which lets
// the launchers link to them. The tag each passes to Record shows which one was run.
INT_PTR CALLBACK UserSettingBoxDlgProc(HWND dlg, UINT message, WPARAM, LPARAM lp) {
    return Record("box", dlg, message, lp);
}
INT_PTR CALLBACK UserSettingDlgProc(HWND dlg, UINT message, WPARAM, LPARAM lp) {
    return Record("plain", dlg, message, lp);
}
INT_PTR CALLBACK DefaultPaperDlgProc(HWND dlg, UINT message, WPARAM, LPARAM lp) {
    return Record("paper", dlg, message, lp);
}

namespace {

class PopupsTest : public dt::ServicesTest {
protected:
    void SetUp() override {
        dt::ServicesTest::SetUp();
        templates_ = LoadLibraryW(Wide(zt::BinDir() + "/ZELTOR_S.DLL").c_str());
        ASSERT_NE(templates_, nullptr);
        SetPopupTemplateModule(templates_);
        session_ = dt::AttachSession(page_, &work_.DevMode, printer_);
        // The globals outlive a fixture, so what an earlier test left is cleared here.
        g_seen = Seen();
        g_oem = nullptr;
        g_area = nullptr;
    }
    void TearDown() override {
        // The module is withdrawn before it is freed, so the popup code keeps no handle to an
        // unloaded library. TearDown also runs after a failed ASSERT in SetUp, hence the null
        // check.
        SetPopupTemplateModule(nullptr);
        if (templates_) FreeLibrary(templates_);
        g_oem = nullptr;
        g_area = nullptr;
        dt::ServicesTest::TearDown();
    }
    HMODULE templates_ = nullptr;
    std::unique_ptr<SheetSession> session_;
    dt::PageRecord page_;
};

TEST_F(PopupsTest, UserSettingTemplateByTheModelsChoices) {
    struct Case {
        // Either setting alone selects the box procedure, and both together still do; only 0 and 0
        // give the plain one.
        LONG hddSave, docName;
        const char* proc;
    } cases[] = {{0, 0, "plain"}, {1, 0, "box"}, {0, 1, "box"}, {1, 1, "box"}};
    for (const Case& c : cases) {
        model()->HDDSave = c.hddSave;
        model()->PopupDocNameDlg = c.docName;
        g_seen = Seen();
        EXPECT_EQ(MyDialogBoxUserSetting(nullptr, 77), IDOK);
        EXPECT_EQ(g_seen.proc, c.proc) << c.hddSave << c.docName;
        EXPECT_EQ(g_seen.caption, u"User Settings");
        EXPECT_TRUE(g_seen.style & DS_CONTEXTHELP) << "extended templates keep the caption's help button";
        EXPECT_EQ(g_seen.param, 77);
    }
    // Without the template library nothing can be shown.
    SetPopupTemplateModule(nullptr);
    EXPECT_EQ(MyDialogBoxUserSetting(nullptr, 0), -1);
}

TEST_F(PopupsTest, DefaultPaperKeepsTheDefaultSource) {
    g_oem = GetDocSettings(page_);
    g_area = WorkAreaFields(GetSessionWorkArea(page_));
    ASSERT_NE(g_oem, nullptr);
    ASSERT_NE(g_area, nullptr);
    // Both types end in the same procedure, caption and style, so the loop cannot tell their
    // templates apart. The resource lookups below only show that both templates exist.
    for (LONG type : {1, 2}) {
        model()->Dlg_DefaultMediaType = type;
        g_oem->nDefaultSource = 258;
        g_seen = Seen();
        EXPECT_EQ(Popup_DefaultPaperDlg(nullptr, page_), IDOK);
        EXPECT_EQ(g_seen.proc, "paper");
        EXPECT_EQ(g_seen.caption, u"Default Paper Setting");
        EXPECT_TRUE(g_seen.style & DS_CONTEXTHELP) << "an extended template keeps the help button";
        EXPECT_EQ(g_seen.param, reinterpret_cast<LPARAM>(&page_.page));
        EXPECT_EQ(g_seen.dialogOpen, 1);
        EXPECT_EQ(g_oem->nDefaultSource, 258) << "whatever the popup did";
        EXPECT_EQ(g_area->bDefaultPaperDialog, 0);
    }
    // The two media dialog types have templates of their own.
    EXPECT_NE(FindResourceW(templates_, MAKEINTRESOURCEW(3151), RT_DIALOG), nullptr);
    EXPECT_NE(FindResourceW(templates_, MAKEINTRESOURCEW(3302), RT_DIALOG), nullptr);
    // No session: nothing to run the popup over.
    g_seen = Seen();
    // The record was reset just before, so an empty proc shows that no dialog was started, not
    // merely that one failed.
    EXPECT_EQ(Popup_DefaultPaperDlg(nullptr, nullptr), -1);
    EXPECT_EQ(g_seen.proc, "");
}

}  // namespace
