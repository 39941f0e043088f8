// The tab control: its item and selection messages, a change a person makes (which the owner may
// refuse), its geometry, its own tool tips (TCS_TOOLTIPS) and the tool-tip window an owner attaches.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "user_fixtures.h"
#include "win/automation.h"
#include "win/commctrl.h"

namespace {

std::vector<UINT> g_notes;
bool g_refuse = false;
// The tips the owner gives, by tab index, and the tab indexes it was asked for.
std::vector<std::u16string> g_tipTexts;
std::vector<UINT_PTR> g_asked;

LRESULT CALLBACK OwnerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NOTIFY) {
        auto* nm = reinterpret_cast<NMHDR*>(lp);
        g_notes.push_back(nm->code);
        if (nm->code == TCN_SELCHANGING) return g_refuse;
        if (nm->code == TTN_GETDISPINFOW) {
            g_asked.push_back(nm->idFrom);
            auto* di = reinterpret_cast<NMTTDISPINFOW*>(lp);
            if (nm->idFrom < g_tipTexts.size()) di->lpszText = g_tipTexts[nm->idFrom].data();
        }
        return 0;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

class Tabs : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = u"TabOwner";
        RegisterClassExW(&wc);
        owner_ = CreateWindowExW(0, u"TabOwner", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                 nullptr);
        tab_ = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE, 10, 10, 300, 200, owner_,
                               reinterpret_cast<HMENU>(77), nullptr, nullptr);
        g_notes.clear();
        g_refuse = false;
        g_tipTexts.clear();
        g_asked.clear();
    }
    void TearDown() override { DestroyWindow(owner_); }

    LRESULT Send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return SendMessageW(tab_, msg, wp, lp); }
    int Insert(int at, const char16_t* text, LPARAM data) {
        TCITEMW item{};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = const_cast<LPWSTR>(text);
        item.lParam = data;
        return static_cast<int>(Send(TCM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item)));
    }
    std::u16string TextAt(int i) {
        WCHAR buffer[32] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = buffer;
        item.cchTextMax = 32;
        return Send(TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)) ? buffer : u"<none>";
    }
    LPARAM DataAt(int i) {
        TCITEMW item{};
        item.mask = TCIF_PARAM;
        Send(TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        return item.lParam;
    }

    HWND owner_ = nullptr;
    HWND tab_ = nullptr;
};

TEST_F(Tabs, ItemMessages) {
    EXPECT_EQ(Send(TCM_GETCURSEL), -1) << "an empty control selects nothing";
    EXPECT_EQ(Insert(0, u"Basics", 10), 0);
    EXPECT_EQ(Insert(5, u"Finish", 30), 1) << "past the end appends";
    EXPECT_EQ(Insert(1, u"Layout", 20), 1);
    EXPECT_EQ(Insert(-1, u"bad", 0), -1);

    struct Case {
        const char* name;
        UINT msg;
        WPARAM wp;
        LPARAM lp;
        LRESULT expected;
    } cases[] = {
        {"count", TCM_GETITEMCOUNT, 0, 0, 3},
        {"first item selected", TCM_GETCURSEL, 0, 0, 0},
        {"select returns the old one", TCM_SETCURSEL, 2, 0, 0},
        {"selected", TCM_GETCURSEL, 0, 0, 2},
        {"select out of range", TCM_SETCURSEL, 3, 0, -1},
        {"still selected", TCM_GETCURSEL, 0, 0, 2},
        {"focus follows the selection", TCM_GETCURFOCUS, 0, 0, 2},
        {"delete out of range", TCM_DELETEITEM, 9, 0, FALSE},
        {"delete before the selection", TCM_DELETEITEM, 0, 0, TRUE},
        {"the selection moves with its item", TCM_GETCURSEL, 0, 0, 1},
        {"extra bytes only while empty", TCM_SETITEMEXTRA, 16, 0, FALSE},
        {"one row", TCM_GETROWCOUNT, 0, 0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Send(c.msg, c.wp, c.lp), c.expected) << c.name;
    EXPECT_EQ(TextAt(0), u"Layout");
    EXPECT_EQ(TextAt(1), u"Finish");
    EXPECT_EQ(TextAt(2), u"<none>");
    EXPECT_EQ(DataAt(1), 30);

    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(u"Finishing");
    EXPECT_TRUE(Send(TCM_SETITEMW, 1, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(TextAt(1), u"Finishing");
    EXPECT_EQ(DataAt(1), 30) << "only the masked fields change";

    EXPECT_TRUE(Send(TCM_DELETEITEM, 1));
    EXPECT_EQ(Send(TCM_GETCURSEL), -1) << "deleting the selected item leaves none selected";
    EXPECT_TRUE(Send(TCM_DELETEALLITEMS));
    EXPECT_EQ(Send(TCM_GETITEMCOUNT), 0);
    EXPECT_TRUE(g_notes.empty()) << "messages from code notify nobody";
}

TEST_F(Tabs, APersonsChangeIsAskedAndAnnounced) {
    Insert(0, u"One", 1);
    Insert(1, u"Two", 2);
    Insert(2, u"Three", 3);
    EXPECT_TRUE(automation::ChooseTab(tab_, 2));
    EXPECT_EQ(g_notes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
    EXPECT_EQ(GetFocus(), tab_);

    g_notes.clear();
    g_refuse = true;
    EXPECT_FALSE(automation::ChooseTab(tab_, 0));
    EXPECT_EQ(Send(TCM_GETCURSEL), 2);
    EXPECT_EQ(g_notes, (std::vector<UINT>{TCN_SELCHANGING}));

    g_refuse = false;
    g_notes.clear();
    SendMessageW(tab_, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(Send(TCM_GETCURSEL), 1);
    EXPECT_EQ(g_notes, (std::vector<UINT>{TCN_KEYDOWN, TCN_SELCHANGING, TCN_SELCHANGE}));
    EXPECT_FALSE(automation::ChooseTab(tab_, 7));
}

TEST_F(Tabs, Geometry) {
    Insert(0, u"Basics", 0);
    Insert(1, u"A much longer title", 0);
    RECT a{}, b{};
    ASSERT_TRUE(Send(TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&a)));
    ASSERT_TRUE(Send(TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&b)));
    EXPECT_EQ(a.right, b.left) << "tabs sit side by side";
    EXPECT_EQ(a.top, b.top);
    EXPECT_GT(b.right - b.left, a.right - a.left) << "a longer title makes a wider tab";
    EXPECT_FALSE(Send(TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&a)));

    // The display area lies below the tabs and inside the frame; growing it back gives the window.
    RECT display{0, 0, 300, 200};
    Send(TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    EXPECT_GE(display.top, b.bottom);
    EXPECT_GT(display.left, 0);
    EXPECT_LT(display.right, 300);
    EXPECT_LT(display.bottom, 200);
    Send(TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&display));
    EXPECT_EQ(display.left, 0);
    EXPECT_EQ(display.top, 0);
    EXPECT_EQ(display.right, 300);
    EXPECT_EQ(display.bottom, 200);

    struct Hit {
        POINT pt;
        int index;
        UINT flags;
    } hits[] = {{{(a.left + a.right) / 2, (a.top + a.bottom) / 2}, 0, TCHT_ONITEM},
                {{(b.left + b.right) / 2, (b.top + b.bottom) / 2}, 1, TCHT_ONITEM},
                {{150, 150}, -1, TCHT_NOWHERE}};
    for (const Hit& h : hits) {
        TCHITTESTINFO info{h.pt, 0};
        EXPECT_EQ(Send(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), h.index);
        EXPECT_EQ(info.flags, h.flags);
    }

    // Fixed-width tabs take the size given; a narrow multi-line control wraps them into rows.
    SetWindowLongPtrW(tab_, GWL_STYLE, GetWindowLongPtrW(tab_, GWL_STYLE) | TCS_FIXEDWIDTH | TCS_MULTILINE);
    Send(TCM_SETITEMSIZE, 0, MAKELPARAM(200, 24));
    ASSERT_TRUE(Send(TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&b)));
    EXPECT_EQ(b.right - b.left, 200);
    EXPECT_EQ(b.bottom - b.top, 24);
    EXPECT_EQ(Send(TCM_GETROWCOUNT), 2);
}

// A single row narrower than its tabs shows arrows at its right end from the insert that overflows
// it on: every tab can be chosen, is scrolled to whole when chosen and is the one a click there hits;
// the arrows scroll the row and go when the tabs fit again.
TEST_F(Tabs, AnOverflowingRowScrollsToEveryTab) {
    auto arrows = [&] {
        HWND a = GetDlgItem(tab_, 1);
        return a && (GetWindowLongPtrW(a, GWL_STYLE) & WS_VISIBLE) ? a : nullptr;
    };
    auto rect = [&](int i) {
        RECT r{};
        Send(TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        return r;
    };
    const char16_t* titles[] = {u"Basics",  u"Finishing", u"Paper Source", u"Watermarks and Forms",
                                u"Quality", u"Other",     u"My Tab"};
    for (int i = 0; i < 7; ++i) {
        Insert(i, titles[i], i);
        if (rect(i).right <= 298) {
            EXPECT_EQ(arrows(), nullptr) << i + 1 << " tabs fit";
        }
    }
    HWND a = arrows();
    ASSERT_NE(a, nullptr) << "seven tabs overflow 300 pixels";
    RECT ar{};
    GetWindowRect(a, &ar);
    MapWindowPoints(nullptr, tab_, reinterpret_cast<POINT*>(&ar), 2);
    EXPECT_EQ(ar.right, 300);
    EXPECT_LE(ar.bottom, rect(0).bottom);
    for (int i : {6, 0, 5, 3}) {
        SCOPED_TRACE(i);
        Send(TCM_SETCURSEL, static_cast<WPARAM>(i));
        const RECT r = rect(i);
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.right, ar.left) << "whole, left of the arrows";
        TCHITTESTINFO hit{{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, 0};
        EXPECT_EQ(Send(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), i);
    }
    // A person's click on the arrows scrolls by a tab, and a key press scrolls to the chosen one.
    Send(TCM_SETCURSEL, 0);
    const int start = rect(0).left;
    const LPARAM right = MAKELPARAM((ar.right - ar.left) * 3 / 4, (ar.bottom - ar.top) / 2);
    SendMessageW(a, WM_LBUTTONDOWN, MK_LBUTTON, right);
    SendMessageW(a, WM_LBUTTONUP, 0, right);
    EXPECT_EQ(rect(1).left, start) << "the second tab first";
    EXPECT_LT(rect(0).left, 0) << "the first scrolled out";
    EXPECT_EQ(Send(TCM_GETCURSEL), 0) << "scrolling chooses nothing";
    SetFocus(tab_);
    for (int k = 0; k < 6; ++k) automation::PressKey(VK_RIGHT);
    EXPECT_EQ(Send(TCM_GETCURSEL), 6);
    EXPECT_LE(rect(6).right, ar.left);
    // Wide enough again: no arrows, the row starts at its left end.
    SetWindowPos(tab_, nullptr, 0, 0, 900, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(arrows(), nullptr);
    EXPECT_EQ(rect(0).left, 2);
}

TEST_F(Tabs, KeepsTheToolTipWindowAndImageListItIsGiven) {
    EXPECT_EQ(Send(TCM_GETTOOLTIPS), 0);
    HWND tips = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 1, 1, owner_, nullptr, nullptr, nullptr);
    Send(TCM_SETTOOLTIPS, reinterpret_cast<WPARAM>(tips));
    EXPECT_EQ(reinterpret_cast<HWND>(Send(TCM_GETTOOLTIPS)), tips);
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 2);
    ASSERT_TRUE(images);
    EXPECT_EQ(Send(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images)), 0);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(Send(TCM_GETIMAGELIST)), images);

    // An item with an image is wider by the image and a gap.
    Insert(0, u"Paper", 0);
    RECT plain{}, withImage{};
    Send(TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&plain));
    TCITEMW item{};
    item.mask = TCIF_IMAGE;
    item.iImage = 0;
    Send(TCM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    Send(TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&withImage));
    EXPECT_GT(withImage.right - withImage.left, plain.right - plain.left + 16);
    Send(TCM_SETIMAGELIST, 0, 0);
    ImageList_Destroy(images);
    DestroyWindow(tips);
}

// A tab control whose tips follow the pointer: moved off the tabs, then onto tab i, the tip comes up
// after its initial delay on the clock. Answers the tip's width (0 when no tip came up).
class TabTips : public Tabs {
protected:
    void SetUp() override {
        Tabs::SetUp();
        DestroyWindow(tab_);
        tab_ = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE | TCS_TOOLTIPS, 10, 10, 300, 200, owner_,
                               reinterpret_cast<HMENU>(77), nullptr, nullptr);
        ASSERT_NE(tab_, nullptr);
    }
    HWND Tips() { return reinterpret_cast<HWND>(Send(TCM_GETTOOLTIPS)); }
    int HoverTab(int i) {
        SendMessageW(tab_, WM_MOUSEMOVE, 0, MAKELPARAM(150, 150));  // the display area: no tab
        automation::AdvanceClock(5000);
        RECT r{};
        if (!Send(TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r))) return 0;
        g_asked.clear();
        SendMessageW(tab_, WM_MOUSEMOVE, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        automation::AdvanceClock(static_cast<DWORD>(SendMessageW(Tips(), TTM_GETDELAYTIME, TTDT_INITIAL, 0)));
        RECT w{};
        return IsWindowVisible(Tips()) && GetWindowRect(Tips(), &w) ? static_cast<int>(w.right - w.left) : 0;
    }
};

TEST_F(TabTips, EachTabsTipIsAskedOfTheParentByItsIndex) {
    HWND tips = Tips();
    ASSERT_NE(tips, nullptr);
    WCHAR cls[32] = {};
    GetClassNameW(tips, cls, 32);
    EXPECT_EQ(std::u16string(cls), TOOLTIPS_CLASSW);
    g_tipTexts = {u"Short", u"A much longer tip for the second tab", u"Third"};
    Insert(0, u"Paper", 0);
    Insert(1, u"Graphics", 0);
    Insert(2, u"Layout", 0);
    EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 3);

    int widths[3] = {};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        widths[i] = HoverTab(i);
        EXPECT_GT(widths[i], 0);
        EXPECT_EQ(g_asked, (std::vector<UINT_PTR>{static_cast<UINT_PTR>(i)}));
    }
    // The tip shows what was given for that tab.
    EXPECT_GT(widths[1], widths[0] + 50);

    // An answer of nothing shows nothing.
    g_tipTexts[2].clear();
    EXPECT_EQ(HoverTab(2), 0);
}

TEST_F(TabTips, ToolsFollowTheTabsAndTheWindowGoesWithTheControl) {
    g_tipTexts = {u"first", u"second", u"third"};
    Insert(0, u"Paper", 0);
    Insert(1, u"Graphics", 0);
    HWND tips = Tips();
    // A wider tab in front moves the others: the tip under the pointer is still the tab's own.
    Insert(0, u"A very wide tab in front", 0);
    EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 3);
    EXPECT_GT(HoverTab(2), 0);
    EXPECT_EQ(g_asked, (std::vector<UINT_PTR>{2}));
    // Padding changes every tab's place.
    Send(TCM_SETPADDING, 0, MAKELPARAM(30, 10));
    EXPECT_GT(HoverTab(1), 0);
    EXPECT_EQ(g_asked, (std::vector<UINT_PTR>{1}));
    Send(TCM_DELETEITEM, 0);
    Send(TCM_DELETEITEM, 0);
    EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 1);

    // Another window replaces it; the own one still goes with the control.
    HWND other = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, owner_, nullptr,
                                 nullptr, nullptr);
    Send(TCM_SETTOOLTIPS, reinterpret_cast<WPARAM>(other));
    EXPECT_EQ(Tips(), other);
    DestroyWindow(tab_);
    EXPECT_FALSE(IsWindow(tips));
    EXPECT_TRUE(IsWindow(other));
    DestroyWindow(other);
}

// The sheet's way: no TCS_TOOLTIPS, the owner makes a tip window with one tool per tab and attaches it; the
// control relays the pointer to it.
TEST_F(Tabs, AnAttachedTipShowsItsToolsOverTheTabs) {
    EXPECT_EQ(Send(TCM_GETTOOLTIPS), 0);
    Insert(0, u"Paper", 0);
    Insert(1, u"Graphics", 0);
    HWND tips = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0,
                                owner_, nullptr, nullptr, nullptr);
    SendMessageW(tips, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
    Send(TCM_SETTOOLTIPS, reinterpret_cast<WPARAM>(tips));
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = tab_;
    ti.uId = 1;
    Send(TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&ti.rect));
    ti.lpszText = const_cast<LPWSTR>(u"Print quality and colour");
    ASSERT_TRUE(SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    RECT first{};
    Send(TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    SendMessageW(tab_, WM_MOUSEMOVE, 0, MAKELPARAM(first.left + 2, first.top + 2));
    EXPECT_FALSE(IsWindowVisible(tips));  // no tool there
    SendMessageW(tab_, WM_MOUSEMOVE, 0, MAKELPARAM(ti.rect.left + 2, ti.rect.top + 2));
    EXPECT_TRUE(IsWindowVisible(tips));
    EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 1);  // the control adds no tools of its own
    // What the tip tells of its tool reaches the owner.
    EXPECT_NE(std::find(g_notes.begin(), g_notes.end(), TTN_SHOW), g_notes.end());
    DestroyWindow(tips);
}

}  // namespace
