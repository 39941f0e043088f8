// The dropped list's tip for combos whose items describe themselves: entry papers or paper profiles
// by the model's entry-paper kind (and the per-page list's kind for combo 1610), media weights by
// their unit and the printer-resident colour configuration; items above the list's top get none.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "builtin_settings.h"
#include "dproc_fixture.h"
#include "framework/framework.h"
#include "framework/work_area.h"
#include "media_lists.h"
#include "sheet_session.h"
#include "user_fixtures.h"
#include "win/commctrl.h"
#include "win/user.h"

// The paper-source dialogs' descriptions, as those dialogs give them: the combo and the item.
namespace {
void Describe(WCHAR* buffer, const char16_t* what, int id, LONG index) {
    const std::u16string text = std::u16string(what) + u" " + std::u16string(1, static_cast<char16_t>(u'0' + id % 10)) +
                                u"/" + std::u16string(1, static_cast<char16_t>(u'0' + index));
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
}
}  // namespace
BOOL FormatEntryPaperTip(HWND, int id, LONG index, WCHAR* buffer, LONG capacity) {
    if (capacity < 32) return FALSE;
    Describe(buffer, u"entry", id, index);
    return TRUE;
}
BOOL FormatPaperProfileTip(HWND, int id, LONG index, WCHAR* buffer, SheetPage*) {
    Describe(buffer, u"profile", id, index);
    return TRUE;
}
BOOL FormatPaperProfileTip2(HWND, int id, LONG index, WCHAR* buffer) {
    Describe(buffer, u"per-page profile", id, index);
    return TRUE;
}

namespace {

INT_PTR CALLBACK TipDialogProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_INITDIALOG) SetWindowLongPtrW(dlg, DWLP_USER, lp);
    ComboBehaviourProc(dlg, message, wp, lp);
    return message == WM_INITDIALOG;
}

class ComboTipsTest : public dt::ServicesTest {
protected:
    void SetUp() override {
        dt::ServicesTest::SetUp();
        session_ = dt::AttachSession(page_, &work_.DevMode, printer_);
        fixtures::Template t(false);
        t.Dialog(DS_SETFONT | WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, u"Tips");
        int y = 4;
        for (int id : {3017, 3307, 1610, 3253, 3393, 3014, 3339}) {
            t.Item(CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 10, y, 120, 60, id, 0x85, u"");
            y += 16;
        }
        t.Item(LBS_NOTIFY | WS_TABSTOP, 150, 4, 100, 60, 1609, 0x83, u"");
        const fixtures::Aligned bytes(t.Bytes());
        dlg_ = CreateDialogIndirectParamW(nullptr, bytes.get(), nullptr, TipDialogProc,
                                          reinterpret_cast<LPARAM>(&page_.page));
        ASSERT_NE(dlg_, nullptr);
        for (int id : {3017, 3307, 1610, 3253, 3393, 3014, 3339})
            // More items than a dropped list shows, so that a list can scroll items above its top.
            for (const char16_t* item : {u"None", u"First", u"Second", u"Third", u"Fourth", u"Fifth", u"Sixth",
                                         u"Seventh", u"Eighth", u"Ninth", u"Tenth", u"Eleventh"})
                SendDlgItemMessageW(dlg_, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        HWND kinds = GetDlgItem(dlg_, 1609);
        for (LONG kind : {10, 12}) {
            const LRESULT at = SendMessageW(kinds, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"kind"));
            SendMessageW(kinds, LB_SETITEMDATA, static_cast<WPARAM>(at), kind);
        }
    }
    void TearDown() override {
        if (dlg_) DestroyWindow(dlg_);
        dt::ServicesTest::TearDown();
    }
    // Opens the combo's list on the item, runs one tick and closes it again: the tip's text, or
    // "(none)" when no tip shows.
    std::u16string Tip(int id, LONG index, LONG top = 0) {
        HWND combo = GetDlgItem(dlg_, id);
        SendMessageW(dlg_, WM_COMMAND, MAKEWPARAM(id, CBN_DROPDOWN), reinterpret_cast<LPARAM>(combo));
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageW(combo, CB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
        ComboItemTipTimerProc(dlg_, WM_TIMER, static_cast<UINT_PTR>(id), 0);
        std::u16string text = u"(none)";
        if (HWND tip = ComboItemTipWindow()) {
            WCHAR buffer[300] = {};
            TTTOOLINFOW info = {};
            info.cbSize = sizeof info;
            info.hwnd = dlg_;
            info.lpszText = buffer;
            SendMessageW(tip, TTM_GETTEXTW, 300, reinterpret_cast<LPARAM>(&info));
            text = buffer;
        }
        SendMessageW(dlg_, WM_COMMAND, MAKEWPARAM(id, CBN_CLOSEUP), reinterpret_cast<LPARAM>(combo));
        return text;
    }
    std::unique_ptr<SheetSession> session_;
    dt::PageRecord page_;
    HWND dlg_ = nullptr;
};

TEST_F(ComboTipsTest, ItemsThatDescribeThemselves) {
    struct Case {
        LONG entryPaperType;
        int id;
        LONG kindRow;  // the row chosen in list 1609 (10, then 12); -1 none
        LONG index;
        const char16_t* tip;
    } cases[] = {
        {1, 3017, -1, 2, u"entry 7/2"},
        {1, 3307, -1, 2, u"(none)"},  // profiles are not described on entry-paper models
        {0, 3307, -1, 2, u"per-page profile 7/2"},
        {0, 3307, -1, 0, u"(none)"},  // the "none" item
        {0, 3017, -1, 2, u"(none)"},
        {1, 1610, 0, 1, u"entry 0/1"},
        {1, 1610, 1, 1, u"(none)"},
        {0, 1610, 1, 3, u"per-page profile 0/3"},
        {0, 1610, 0, 3, u"(none)"},
        {0, 1610, -1, 3, u"(none)"},
    };
    for (const Case& c : cases) {
        model()->EntryPaperType = c.entryPaperType;
        SendDlgItemMessageW(dlg_, 1609, LB_SETCURSEL, static_cast<WPARAM>(c.kindRow), 0);
        EXPECT_EQ(Tip(c.id, c.index), c.tip) << c.id << " " << c.index;
    }
    // An item scrolled above the list's top has no tip.
    model()->EntryPaperType = 1;
    EXPECT_EQ(Tip(3017, 1, 3), u"(none)");
    EXPECT_EQ(ComboItemTipWindow(), nullptr);
}

TEST_F(ComboTipsTest, WeightUnitsAndColourConfiguration) {
    // A media weight's unit: the item data is the row of the model's media list.
    OptionItem gsm = {};
    std::strcpy(gsm.szName, "WeightUnit_g_m2");
    HWND weights = GetDlgItem(dlg_, 3253);
    SendMessageW(weights, CB_SETITEMDATA, 2, reinterpret_cast<LPARAM>(&gsm));
    auto* units = const_cast<WeightUnitEntry*>(GetWeightUnitTable());
    ASSERT_NE(units, nullptr);
    const WeightUnitEntry kept = units[0];
    std::memcpy(units[0].szText, u"g/m\u00B2", 10);
    model()->MediaType_WeightUnit = 1;
    model()->Dlg_DefaultMediaType = 2;
    EXPECT_EQ(Tip(3253, 2), u"g/m\u00B2");
    EXPECT_EQ(Tip(3253, 1), u"(none)");  // no row behind the item
    model()->Dlg_DefaultMediaType = 1;
    EXPECT_EQ(Tip(3253, 2), u"(none)");
    model()->Dlg_DefaultMediaType = 2;
    model()->MediaType_WeightUnit = 0;
    EXPECT_EQ(Tip(3253, 2), u"(none)");
    units[0] = kept;

    // The second item of the colour configurations shows the printer's configuration once loaded.
    FrameworkWorkArea* w = FrameworkArea(page_);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Tip(3393, 1), u"(none)");
    const char16_t config[] = u"Office RGB, gamma 2.2";
    std::memcpy(w->szColorConfig, config, sizeof config);
    w->bColorConfigLoaded = 1;
    EXPECT_EQ(Tip(3393, 1), u"Office RGB, gamma 2.2");
    EXPECT_EQ(Tip(3393, 2), u"(none)");
}

// The opt-in list tips of the Basics page's entry-paper and paper-profile combos describe the item
// under the cursor whether or not the list cuts its text; the profile list's "none" item has none.
TEST_F(ComboTipsTest, OptInListTipsOfEntryPapersAndProfiles) {
    ResetComboTipState(page_);
    ASSERT_TRUE(BeginComboListTips(page_, dlg_, 2));
    ASSERT_TRUE(AddComboListTip(page_, dlg_, 3014));
    ASSERT_TRUE(AddComboListTip(page_, dlg_, 3339));
    struct Case {
        int id;
        LONG index;
        const char16_t* tip;
    } cases[] = {{3014, 1, u"entry 4/1"}, {3339, 2, u"profile 9/2"}, {3339, 0, u""}};
    for (const Case& c : cases) {
        HWND combo = GetDlgItem(dlg_, c.id);
        SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(c.index), 0);
        COMBOBOXINFO info = {};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetComboBoxInfo(combo, &info));
        SendMessageW(combo, WM_CTLCOLORLISTBOX, 0, reinterpret_cast<LPARAM>(info.hwndList));
        HWND tip = FrameworkArea(page_)->hComboTip;
        ASSERT_NE(tip, nullptr);
        WCHAR buffer[300] = {};
        TTTOOLINFOW tool = {};
        tool.cbSize = sizeof tool;
        tool.hwnd = combo;
        tool.uId = reinterpret_cast<UINT_PTR>(combo);
        tool.lpszText = buffer;
        SendMessageW(tip, TTM_GETTEXTW, 300, reinterpret_cast<LPARAM>(&tool));
        // A tip shows only with a text; a "none" item leaves the last one hidden.
        if (c.tip[0])
            EXPECT_EQ(std::u16string(buffer), c.tip);
        else
            EXPECT_FALSE(IsWindowVisible(tip));
        SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    }
    ClearControlTips(FrameworkArea(page_), dlg_);
}

}  // namespace
