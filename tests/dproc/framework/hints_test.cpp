// The hint panel and the stop and info marks on a real popup, filled through the constraint engine's
// sink as its passes fill them: collected hints beat the static hint, the area collapses without
// either, a mark not shown is collapsed and disabled, a shown one is placed, drawn and gets its tip.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "constraints/ui_sink.h"
#include "dproc_fixture.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "sheet_session.h"
#include "texts/ui_texts.h"
#include "win/automation.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/modules.h"
#include "win/resources.h"
#include "win/user.h"

// The My Tab pages' answer, as those pages give it: the clone of control 1115 at g_clone while it is
// not empty.
RECT g_clone = {};
BOOL GetMyTabClonePlacement(HWND, int id, RECT* placed) {
    if (id != 1115 || IsRectEmpty(&g_clone)) return FALSE;
    *placed = g_clone;
    return TRUE;
}

namespace {

const char* const kHints = R"zpd(
key HintStr text
  item name=Hint020 text="This paper cannot be printed on both sides."
  item name=Hint021 text="Choose a lighter paper\\nfor the finisher."
  item name=Hint295 text="Choose the entry paper for the tray."
end
)zpd";

INT_PTR CALLBACK MarksDialogProc(HWND dlg, UINT message, WPARAM, LPARAM lp) {
    if (message == WM_INITDIALOG) {
        StoreStopIconRectExp(dlg);
        SetWindowLongPtrW(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(CreateToolWnd(dlg)));
        return TRUE;
    }
    if (message == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        if (item->CtlID == ID_HINT_LAMP)
            DrawBitmapItem(item);
        else
            ReqDrawStopInfoIconExp(dlg, static_cast<int>(item->CtlID), item);
        return TRUE;
    }
    return FALSE;
}

RECT RectIn(HWND dlg, int id) {
    RECT r = {};
    GetWindowRect(GetDlgItem(dlg, id), &r);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }
bool Empty(const RECT& r) { return IsRectEmpty(&r) != FALSE; }

class MarksTest : public mt::ModelTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(PlatInstallFont(u"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
        images_ = LoadLibraryW(Wide(zt::BinDir() + "/ZELTOR_R.DLL").c_str());
        ASSERT_NE(images_, nullptr);
        SetMarkImageModule(images_);
        dialogs_ = LoadLibraryW(Wide(FWTEST_PATH).c_str());
        ASSERT_NE(dialogs_, nullptr);
        file_ = Open(mt::Compile(kHints));
        ASSERT_TRUE(AllocMessagePools());
        ASSERT_TRUE(LoadMessagePool(file_.get(), "HintStr", POOL_HINT));
        InstallFrameworkConstraintUi();
        // A page parameter of a session of the user-interface core.
        session_ = dt::AttachSession(page_);
        dlg_ = CreateDialogParamW(dialogs_, MAKEINTRESOURCEW(3002), nullptr, MarksDialogProc, 0);
        ASSERT_NE(dlg_, nullptr);
        lamp_ = RectIn(dlg_, ID_HINT_LAMP);
        text_ = RectIn(dlg_, ID_HINT_TEXT);
        icon_ = RectIn(dlg_, 1115);
    }
    void TearDown() override {
        if (dlg_) DestroyWindow(dlg_);
        DestroyStopIconToolTips();
        SetConstraintUi(nullptr);
        SetMarkImageModule(nullptr);
        FreeMessagePools();
        if (dialogs_) FreeLibrary(dialogs_);
        if (images_) FreeLibrary(images_);
    }
    static std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
    std::u16string Text(int id) { return automation::TextOf(GetDlgItem(dlg_, id)); }
    // One constraint pass: the marks cleared, the given ones shown with their tips, the hint rows set.
    void Pass(const std::vector<std::pair<LONG, const char16_t*>>& marks, const std::vector<LONG>& hints) {
        ConstraintUiSink& ui = ConstraintUi();
        ui.ClearStopIcons(dlg_);
        ui.ClearHintRows();
        for (const auto& [id, tip] : marks) {
            StopIconSlotRef slot;
            ASSERT_TRUE(ui.FindStopIcon(dlg_, id, &slot));
            *slot.pShown = 1;
            std::char_traits<char16_t>::copy(slot.pTip, tip, std::char_traits<char16_t>::length(tip) + 1);
        }
        if (!hints.empty()) ui.SetHintRow(3002, hints.data(), static_cast<LONG>(hints.size()));
        ui.RefreshStopIcons(dlg_);
        ShowHintText(dlg_, page_, 3002, TRUE);
        automation::Pump();
    }
    HMODULE images_ = nullptr, dialogs_ = nullptr;
    mt::File file_;
    std::unique_ptr<SheetSession> session_;
    dt::PageRecord page_;
    HWND dlg_ = nullptr;
    RECT lamp_{}, text_{}, icon_{};
};

TEST_F(MarksTest, CollectedHintsBeatTheStaticHint) {
    Pass({}, {20, 21, 20});
    EXPECT_EQ(Text(ID_HINT_TEXT),
              u"This paper cannot be printed on both sides.\r\nChoose a lighter paper\r\nfor the finisher.");
    // The text keeps its place; the lamp is widened about its centre to the 32 x 32 bulb.
    EXPECT_TRUE(Same(text_, RectIn(dlg_, ID_HINT_TEXT)));
    const RECT lamp = RectIn(dlg_, ID_HINT_LAMP);
    EXPECT_EQ(lamp.right - lamp.left, 32);
    EXPECT_EQ(lamp.bottom - lamp.top, 32);
    EXPECT_EQ((lamp.left + lamp.right) / 2, (lamp_.left + lamp_.right) / 2);

    Pass({}, {});
    EXPECT_EQ(Text(ID_HINT_TEXT), u"Choose the entry paper for the tray.");
    // The row collected nothing and there is no static text: the area collapses.
    FreeMessagePools();
    ASSERT_TRUE(AllocMessagePools());
    Pass({}, {});
    const RECT gone = RectIn(dlg_, ID_HINT_TEXT);
    EXPECT_TRUE(Empty(gone));
    EXPECT_TRUE(Empty(RectIn(dlg_, ID_HINT_LAMP)));
    // A hint collected later brings it back at its recorded place.
    Pass({}, {295});
    EXPECT_TRUE(Same(text_, RectIn(dlg_, ID_HINT_TEXT)));
}

TEST_F(MarksTest, MarksShownPlacedAndTipped) {
    Pass({{1115, u"Not with this paper type.\\nChoose plain paper."}}, {20});
    HWND shown = GetDlgItem(dlg_, 1115), hidden = GetDlgItem(dlg_, 2536);
    EXPECT_TRUE(Same(icon_, RectIn(dlg_, 1115)));
    EXPECT_TRUE(IsWindowEnabled(shown));
    EXPECT_TRUE(Empty(RectIn(dlg_, 2536)));
    EXPECT_FALSE(IsWindowEnabled(hidden));
    EXPECT_FALSE(IsStopIconSlotOff(1115));
    EXPECT_TRUE(IsStopIconSlotOff(2536));
    EXPECT_TRUE(IsStopIconSlotOff(4));  // no slot

    // The shown mark's tool tip carries the tip text, its line break as a blank and a line feed.
    const StopIconSlot* slot = StopIconSlots();
    while (slot->nControlId != 1115) ++slot;
    ASSERT_NE(slot->hTip, nullptr);
    EXPECT_EQ(SendMessageW(slot->hTip, TTM_GETTOOLCOUNT, 0, 0), 1);
    WCHAR tip[128] = {};
    TTTOOLINFOW info = {};
    info.cbSize = sizeof info;
    info.hwnd = shown;
    info.lpszText = tip;
    SendMessageW(slot->hTip, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(std::u16string(tip), u"Not with this paper type. \nChoose plain paper.");
    EXPECT_EQ(sizeof info, 72u);

    // The balloon is drawn in the mark's place: blue inside, the dialog's face at its corner.
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(automation::Capture(dlg_, pixels, w, h));
    ASSERT_TRUE(automation::SavePng(dlg_, ::testing::TempDir() + "/marks.png"));
    RECT client = {};
    GetClientRect(dlg_, &client);
    const int dx = (w - client.right) / 2, dy = h - client.bottom - dx;  // the frame around the client area
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y + dy) * w + x + dx]; };
    EXPECT_EQ(at(icon_.left + 4, icon_.top + 8), 0x0000FFu);
    EXPECT_EQ(at(icon_.left + 10, icon_.top + 8), 0xFFFFFFu);  // the stem of the "i"
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(at(icon_.left, icon_.top), (face & 0xFF) << 16 | (face & 0xFF00) | (face >> 16 & 0xFF));

    // The next pass without the mark collapses and disables it again.
    Pass({}, {});
    EXPECT_TRUE(Empty(RectIn(dlg_, 1115)));
    EXPECT_FALSE(IsWindowEnabled(shown));
}

// Inside My Tab a shown mark goes where the clone of its control stands, not where its own page
// recorded it.
TEST_F(MarksTest, MarkBesideTheMyTabClone) {
    g_clone = RECT{40, 50, 61, 72};
    Pass({{1115, u"Restricted."}}, {});
    EXPECT_TRUE(Same(g_clone, RectIn(dlg_, 1115)));
    g_clone = RECT{};
    Pass({{1115, u"Restricted."}}, {});
    EXPECT_TRUE(Same(icon_, RectIn(dlg_, 1115)));
}

// Every mark of the dialog library is as large as the picture its slot draws, so a shown mark is
// drawn whole.
TEST_F(MarksTest, EveryMarkOfTheDialogLibraryHoldsItsPicture) {
    HMODULE library = LoadLibraryW(Wide(zt::BinDir() + "/ZELTOR_S.DLL").c_str());
    ASSERT_NE(library, nullptr);
    std::vector<UINT> templates;
    EnumResourceNamesW(
        library, RT_DIALOG,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR lp) -> BOOL {
            if (IS_INTRESOURCE(name))
                reinterpret_cast<std::vector<UINT>*>(lp)->push_back(
                    static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&templates));
    HWND owner = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    std::vector<std::string> cut;
    size_t marks = 0;
    for (UINT id : templates) {
        HWND dlg = CreateDialogParamW(
            library, MAKEINTRESOURCEW(id), owner, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
        if (!dlg) continue;
        for (const StopIconSlot* s = StopIconSlots(); s->nControlId; ++s) {
            HWND mark = GetDlgItem(dlg, s->nControlId);
            const std::u16string cls = mark ? automation::ClassOf(mark) : u"";
            const LONG style = mark ? GetWindowLongW(mark, GWL_STYLE) : 0;
            // An owner-drawn static or button: a label that shares a mark's number is none.
            if (!(cls == u"Static" && (style & SS_TYPEMASK) == SS_OWNERDRAW) &&
                !(cls == u"Button" && (style & BS_TYPEMASK) == BS_OWNERDRAW))
                continue;
            HBITMAP picture = LoadBitmapW(images_, MAKEINTRESOURCEW(s->wImage));
            BITMAP bm = {};
            if (!picture || !GetObjectW(picture, sizeof bm, &bm)) continue;
            DeleteObject(picture);
            ++marks;
            RECT client = {};
            GetClientRect(mark, &client);
            if (client.right < bm.bmWidth || client.bottom < bm.bmHeight)
                cut.push_back(std::to_string(id) + ": " + std::to_string(s->nControlId) + " is " +
                              std::to_string(client.right) + "x" + std::to_string(client.bottom) + " for " +
                              std::to_string(bm.bmWidth) + "x" + std::to_string(bm.bmHeight));
        }
        DestroyWindow(dlg);
    }
    DestroyWindow(owner);
    FreeLibrary(library);
    EXPECT_GT(marks, 200u);
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
}

TEST(HintLines, AppendBoundedByTheRoomLeft) {
    WCHAR buffer[12] = {};
    AppendHintLine(buffer, 12, u"first");
    AppendHintLine(buffer, 12, u"second");
    EXPECT_EQ(std::u16string(buffer), u"first\r\nseco");
    WCHAR one[4] = {u'x', u'y', u'z', u'w'};
    AppendHintLine(one, 4, u"ab");  // the last place is always a terminator
    EXPECT_EQ(std::u16string(one), u"xyz");
}

TEST(MarkTables, SlotsAndRows) {
    const StopIconSlot* slots = StopIconSlots();
    int n = 0, twice = 0;
    for (; slots[n].nControlId; ++n) twice += slots[n].nControlId == 3159;
    EXPECT_EQ(n, STOP_ICON_SLOTS);
    EXPECT_EQ(twice, 2);
    EXPECT_EQ(slots[0].nControlId, 1115);
    EXPECT_EQ(slots[0].wImage, 198);
    EXPECT_EQ(slots[0].wMask, 199);
    EXPECT_EQ(slots[152].nControlId, 2536);
    EXPECT_EQ(slots[152].wImage, 202);
    EXPECT_EQ(slots[STOP_ICON_SLOTS - 1].nControlId, 2233);
    EXPECT_EQ(slots[STOP_ICON_SLOTS - 1].wImage, 405);
    const HintMapRow* rows = HintMap();
    EXPECT_EQ(rows[0].nDialogId, 200);
    EXPECT_EQ(rows[HINT_MAP_ROWS - 1].nDialogId, 3467);
    EXPECT_EQ(rows[HINT_MAP_ROWS].nDialogId, 0);
}

}  // namespace
