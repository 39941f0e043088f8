// Buttons drawn through NM_CUSTOMDRAW: the states the owner is told, its own drawing instead of the
// default look (CDRF_SKIPDEFAULT), and the post-paint stage it asks for.
#include "test_root.h"
#include "user_fixtures.h"
#include "win/commctrl.h"
#include "win/gdi.h"

using namespace fixtures;

namespace {

// Records what custom-drawn buttons tell their dialog and checks the pixels that result. Owner,
// the dialog procedure, adds each NM_CUSTOMDRAW it hears to g_stages and answers from g_answer.
// The test sets g_answer, empties the log, captures a button, and then compares the logged stages
// and the count of red pixels with the case. A dialog procedure has no link to the fixture, so
// both values are globals and must be reset between captures.
struct Stage {
    UINT id;
    DWORD stage;
    UINT state;
};
std::vector<Stage> g_stages;
LRESULT g_answer = CDRF_DODEFAULT;

INT_PTR CALLBACK Owner(HWND h, UINT m, WPARAM, LPARAM l) {
    if (m == WM_INITDIALOG) return TRUE;
    if (m != WM_NOTIFY) return FALSE;
    auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(l);
    if (cd->hdr.code != NM_CUSTOMDRAW) return FALSE;
    g_stages.push_back({static_cast<UINT>(cd->hdr.idFrom), cd->dwDrawStage, cd->uItemState});
    // The fill happens once, before the button would draw itself, and only when the answer tells
    // it not to.
    if (cd->dwDrawStage == CDDS_PREPAINT && (g_answer & CDRF_SKIPDEFAULT)) {
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(cd->hdc, &cd->rc, red);
        DeleteObject(red);
    }
    // A dialog procedure returns only whether it handled the message, so the answer to the
    // notification itself travels through DWLP_MSGRESULT.
    SetWindowLongPtrW(h, DWLP_MSGRESULT, cd->dwDrawStage == CDDS_PREPAINT ? g_answer : 0);
    return TRUE;
}

class CustomDrawnButtons : public zt::MachineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(PlatInstallFont(u"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
        bytes_ = std::make_unique<Aligned>(Template(true)
                                               .Dialog(DS_SETFONT | WS_POPUP | WS_VISIBLE, 0, 0, 160, 60, u"Buttons")
                                               .Item(WS_TABSTOP | BS_DEFPUSHBUTTON, 5, 5, 60, 14, 827, 0x80, u"Logo")
                                               .Item(WS_TABSTOP | WS_DISABLED, 70, 5, 60, 14, 828, 0x80, u"Off")
                                               .Item(WS_TABSTOP | BS_AUTOCHECKBOX, 5, 25, 60, 10, 829, 0x80, u"Box")
                                               .Bytes());
        dlg_ = CreateDialogIndirectParamW(nullptr, bytes_->get(), nullptr, Owner, 0);
        ASSERT_NE(dlg_, nullptr);
        // Checked before the log is emptied, so notices caused by the set-up stay out of the
        // test's records.
        CheckDlgButton(dlg_, 829, BST_CHECKED);
        g_stages.clear();
    }
    void TearDown() override {
        DestroyWindow(dlg_);
        // The global outlives the fixture, so it is put back here even when an ASSERT ends the
        // test early.
        g_answer = CDRF_DODEFAULT;
    }
    std::unique_ptr<Aligned> bytes_;
    HWND dlg_ = nullptr;
};

TEST_F(CustomDrawnButtons, TheOwnerHearsEachButtonWithItsState) {
    const struct {
        LRESULT answer;
        std::vector<DWORD> stages;  // of button 827
    } cases[] = {
        {CDRF_DODEFAULT, {CDDS_PREPAINT}},
        {CDRF_NOTIFYPOSTPAINT, {CDDS_PREPAINT, CDDS_POSTPAINT}},
        {CDRF_SKIPDEFAULT, {CDDS_PREPAINT}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        g_answer = c.answer;
        g_stages.clear();
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        ASSERT_TRUE(automation::Capture(GetDlgItem(dlg_, 827), px, w, h));
        std::vector<DWORD> seen;
        for (const Stage& s : g_stages)
            if (s.id == 827) seen.push_back(s.stage);
        EXPECT_EQ(seen, c.stages);
        // Skipped, the button is what the owner drew and nothing else: no face, no text.
        int red = 0;
        // Captured pixels are compared as 0xRRGGBB, so RGB(255, 0, 0) reads back as 0xFF0000.
        for (uint32_t p : px) red += p == 0xFF0000u;
        if (c.answer & CDRF_SKIPDEFAULT) {
            EXPECT_EQ(red, w * h);
        } else {
            EXPECT_EQ(red, 0);
        }
    }
    g_answer = CDRF_DODEFAULT;
    g_stages.clear();
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(automation::Capture(dlg_, px, w, h));
    auto stateOf = [](UINT id) {
        for (const Stage& s : g_stages)
            if (s.id == id && s.stage == CDDS_PREPAINT) return s.state;
        return 0xFFFFFFFFu;
    };
    EXPECT_TRUE(stateOf(827) & CDIS_DEFAULT);
    EXPECT_TRUE(stateOf(828) & CDIS_DISABLED);
    EXPECT_TRUE(stateOf(829) & CDIS_CHECKED);
}

}  // namespace
