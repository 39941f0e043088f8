// Property sheets: page activation and refusal, apply and cancel over the pages shown, the messages
// pages send their sheet, the page records and their callbacks, and the sheet as a person sees it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "user_fixtures.h"
#include "win/automation.h"
#include "win/commctrl.h"
#include "win/prsht.h"

namespace {

using fixtures::Aligned;
using fixtures::Template;

// One message that reached a page. For a notification, param is the lParam of its PSHNOTIFY, which
// for PSN_APPLY tells OK (TRUE) from Apply (FALSE); for WM_INITDIALOG, PageProc records 0.
struct Event {
    int page;
    UINT code;  // a PSN_* code, or WM_INITDIALOG
    LPARAM param;
    // Needed to compare whole event lists with EXPECT_EQ, which fixes the order of the messages as
    // well as their contents.
    bool operator==(const Event& o) const { return page == o.page && code == o.code && param == o.param; }
};

// Lets a failed comparison print readable events. PSN codes are negative numbers kept in a UINT,
// so they are cast back to int.
std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << "{page " << e.page << ", code " << static_cast<int>(e.code) << ", " << e.param << "}";
}

// What each page answers, set by a test.
struct Behaviour {
    // The defaults describe a page that agrees to everything, so a test sets only the refusal it
    // is about.
    bool refuseKill = false;
    LRESULT apply = PSNRET_NOERROR;
    bool refuseCancel = false;
};

// Filled by PageProc in the order the messages arrive. Tests clear it just before the step they
// check, so that the messages of the setup do not count.
std::vector<Event> g_events;
// Indexed by the page number that PageProc keeps in DWLP_USER.
Behaviour g_behaviour[3];

// The page's record as a caller fills it, followed by the caller's own bytes.
struct PageRecord {
    // Must stay the first member: the callbacks get a PROPSHEETPAGEW pointer and cast it to
    // PageRecord to reach the tag.
    PROPSHEETPAGEW psp;
    char tag[8];
};

// The dialog procedure shared by the pages. WM_INITDIALOG brings the page record, whose lParam is
// the page number; it is stored in DWLP_USER so that later messages, which carry no record, can be
// matched to their page.
INT_PTR CALLBACK PageProc(HWND h, UINT msg, WPARAM, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(lp);
        SetWindowLongPtrW(h, DWLP_USER, psp->lParam);
        g_events.push_back({static_cast<int>(psp->lParam), WM_INITDIALOG, 0});
        return TRUE;
    }
    const int page = static_cast<int>(GetWindowLongPtrW(h, DWLP_USER));
    // Only page 1 gives an answer other than zero, so a result of 77 shows that the sheet went on
    // past page 0. The query is not logged.
    if (msg == PSM_QUERYSIBLINGS) {
        SetWindowLongPtrW(h, DWLP_MSGRESULT, page == 1 ? 77 : 0);
        return TRUE;
    }
    if (msg != WM_NOTIFY) return FALSE;
    auto* n = reinterpret_cast<PSHNOTIFY*>(lp);
    // Logged before the answer is chosen, so refused requests appear in the list too.
    g_events.push_back({page, n->hdr.code, n->lParam});
    // Zero means agreement for the three notifications answered below, and PSNRET_NOERROR is zero
    // as well.
    LRESULT answer = 0;
    switch (n->hdr.code) {
        case PSN_KILLACTIVE: answer = g_behaviour[page].refuseKill; break;
        case PSN_APPLY: answer = g_behaviour[page].apply; break;
        case PSN_QUERYCANCEL: answer = g_behaviour[page].refuseCancel; break;
        default: break;
    }
    // The return value of a dialog procedure only says that the message was handled; the answer
    // itself has to go through DWLP_MSGRESULT.
    SetWindowLongPtrW(h, DWLP_MSGRESULT, answer);
    return TRUE;
}

// Owns the templates, the page handles and the current sheet. The small helpers all ask sheet_, so
// a test that gets its sheet in another way than through Modeless must store the window there
// first.
class Sheets : public ::testing::Test {
protected:
    void SetUp() override {
        // The events and behaviours are globals and outlive the fixture, so what an earlier test
        // left is reset here.
        g_events.clear();
        for (auto& b : g_behaviour) b = Behaviour();
        automation::ClearAnswers();
        const char16_t* captions[3] = {u"General", u"Paper", u"Finish"};
        for (int i = 0; i < 3; ++i) {
            // The dialogs differ in width (180, 200 and 220 units) and in control ids: page i has
            // its edit field at 1000 + i and its check box at 1100 + i.
            Template t(false);
            t.Dialog(DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, static_cast<short>(180 + 20 * i), 120,
                     captions[i])
                .Item(WS_TABSTOP | ES_AUTOHSCROLL, 10, 10, 100, 14, 1000 + i, 0x81, u"")
                .Item(BS_AUTOCHECKBOX | WS_TABSTOP, 10, 30, 100, 12, 1100 + i, 0x80, u"&Check");
            // Kept in the fixture because the page records only point at the template memory.
            templates_.emplace_back(t.Bytes());
        }
    }
    void TearDown() override {
        // Many tests end with the sheet already destroyed, and sheet_ may be null or stale, so the
        // window is checked first.
        if (IsWindow(sheet_)) DestroyWindow(sheet_);
        automation::ClearAnswers();
    }

    // Builds the record of page i with an in-memory template. The page number travels in lParam,
    // where PageProc and PageCallback look for it.
    PageRecord Record(int i, DWORD flags = 0) {
        PageRecord r{};
        // The size covers the whole PageRecord and not just the PROPSHEETPAGEW, which makes the
        // tag part of the record to be copied.
        r.psp.dwSize = sizeof r;
        r.psp.dwFlags = PSP_DLGINDIRECT | flags;
        r.psp.pResource = templates_[static_cast<size_t>(i)].get();
        r.psp.pfnDlgProc = PageProc;
        r.psp.lParam = i;
        // Seven bytes: the six characters and the terminator.
        std::memcpy(r.tag, "extra!", 7);
        return r;
    }

    // A sheet of the three pages; the first has help, the second its own tab title.
    PROPSHEETHEADERW Header(DWORD flags) {
        for (int i = 0; i < 3; ++i) {
            PageRecord r = Record(i, i == 1 ? PSP_USETITLE : i == 0 ? PSP_HASHELP : 0);
            // Set on all three pages, but only page 1 has PSP_USETITLE, so the other two must
            // ignore it and show their template captions.
            r.psp.pszTitle = u"Layout";
            // The record is a local of this loop, so the page must not depend on it after this
            // call.
            pages_[i] = CreatePropertySheetPageW(&r.psp);
        }
        PROPSHEETHEADERW h{};
        h.dwSize = sizeof h;
        h.dwFlags = flags;
        h.pszCaption = u"TL8810";
        h.nPages = 3;
        // Points into the fixture, so the header stays usable after it is returned by value.
        h.phpage = pages_;
        return h;
    }

    // With PSH_MODELESS, PropertySheetW returns the sheet's window at once instead of running a
    // loop, so the test can drive the sheet step by step.
    HWND Modeless(DWORD flags = 0) {
        PROPSHEETHEADERW h = Header(flags | PSH_MODELESS);
        sheet_ = reinterpret_cast<HWND>(PropertySheetW(&h));
        return sheet_;
    }

    // Null for an index out of range and for a page that has not been shown yet.
    HWND Page(int i) { return reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_INDEXTOHWND, i, 0)); }
    // There is no message for the current index, so the current page's window is fetched and then
    // turned into its index.
    int Current() {
        return static_cast<int>(
            SendMessageW(sheet_, PSM_HWNDTOINDEX, SendMessageW(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0), 0));
    }
    // A modeless sheet that was ended by OK or Cancel keeps its window until the caller destroys
    // it; that it has no current page any more is the sign that it is done.
    bool Running() { return SendMessageW(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0) != 0; }
    bool ApplyEnabled() { return IsWindowEnabled(GetDlgItem(sheet_, IDC_PROPSHEET_APPLY)) != FALSE; }

    std::vector<Aligned> templates_;
    HPROPSHEETPAGE pages_[3] = {};
    HWND sheet_ = nullptr;
};

TEST_F(Sheets, PagesStartWhenFirstShownAndEachSwitchAsksThePageLeft) {
    ASSERT_TRUE(Modeless());
    EXPECT_EQ(g_events, (std::vector<Event>{{0, WM_INITDIALOG, 0}, {0, PSN_SETACTIVE, 0}}));
    EXPECT_EQ(Page(1), nullptr) << "a page never shown has no window";

    g_events.clear();
    // From page 0 the sheet goes to 2, then 1, then 2 again. A page gets WM_INITDIALOG on its
    // first visit only, so the last switch brings just PSN_KILLACTIVE for page 1 and PSN_SETACTIVE
    // for page 2.
    EXPECT_TRUE(automation::ChooseTab(sheet_, 2));
    EXPECT_TRUE(automation::ChooseTabText(sheet_, u"Layout"));
    EXPECT_TRUE(automation::ChooseTab(sheet_, 2));
    EXPECT_EQ(g_events, (std::vector<Event>{{0, PSN_KILLACTIVE, 0},
                                            {2, WM_INITDIALOG, 0},
                                            {2, PSN_SETACTIVE, 0},
                                            {2, PSN_KILLACTIVE, 0},
                                            {1, WM_INITDIALOG, 0},
                                            {1, PSN_SETACTIVE, 0},
                                            {1, PSN_KILLACTIVE, 0},
                                            {2, PSN_SETACTIVE, 0}}));
    EXPECT_EQ(Current(), 2);
    EXPECT_TRUE(IsWindowVisible(Page(2)));
    EXPECT_FALSE(IsWindowVisible(Page(0)));
    EXPECT_FALSE(IsWindowVisible(Page(1)));

    // Tab titles: the template's caption unless the page gives its own.
    HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETTABCONTROL, 0, 0));
    std::vector<std::u16string> titles;
    for (int i = 0; i < 3; ++i) {
        WCHAR text[64] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(tab, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
        titles.emplace_back(text);
    }
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"General", u"Layout", u"Finish"}));
    EXPECT_EQ(automation::TextOf(sheet_), u"TL8810");

    // Pages are children of the sheet, inside the tab's display area, and carry no caption.
    RECT area{};
    GetWindowRect(tab, &area);
    // With FALSE, the tab control turns its window rectangle into its display area. Both
    // rectangles are in screen coordinates, so they can be compared directly.
    SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    RECT page{};
    GetWindowRect(Page(2), &page);
    EXPECT_EQ(page.left, area.left);
    EXPECT_EQ(page.top, area.top);
    EXPECT_EQ(GetParent(Page(2)), sheet_);
    // The template asked for WS_CAPTION, so the sheet has to take it off when it makes the page.
    EXPECT_FALSE(GetWindowLongPtrW(Page(2), GWL_STYLE) & WS_CAPTION);
}

TEST_F(Sheets, APageThatRefusesToBeLeftKeepsTheSheetOnIt) {
    ASSERT_TRUE(Modeless());
    g_behaviour[0].refuseKill = true;
    g_events.clear();
    EXPECT_FALSE(automation::ChooseTab(sheet_, 1));
    EXPECT_FALSE(SendMessageW(sheet_, PSM_SETCURSEL, 2, 0));
    // Fails only if the press is reported as done and the sheet has also ended; what the press
    // itself answers is left open.
    EXPECT_FALSE(automation::PressSheetButton(sheet_, PSBTN_OK) && !Running());
    EXPECT_EQ(Current(), 0);
    HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETTABCONTROL, 0, 0));
    // The tab control must agree with the page shown, so a refused choice may not leave another
    // tab selected.
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(Page(1), nullptr);
    // One question for each of the three attempts. Page 1 gets no WM_INITDIALOG, because the page
    // left is asked before the new one is made.
    EXPECT_EQ(g_events, (std::vector<Event>{{0, PSN_KILLACTIVE, 0}, {0, PSN_KILLACTIVE, 0}, {0, PSN_KILLACTIVE, 0}}));
    EXPECT_TRUE(Running()) << "OK does not close a sheet whose page refuses";

    g_behaviour[0].refuseKill = false;
    EXPECT_TRUE(automation::ChooseTab(sheet_, 1));
    EXPECT_EQ(Current(), 1);
}

// Ctrl+Tab and Ctrl+Shift+Tab as the host passes them on (PSM_ISDIALOGMESSAGE), and as a modal sheet's own
// loop meets them.
TEST_F(Sheets, CtrlTabTurnsThePagesUnlessThePageLeftRefuses) {
    ASSERT_TRUE(Modeless());
    const struct {
        bool control, shift, refuse;
        int expected;
        BOOL taken;
    } cases[] = {
        {true, false, false, 1, TRUE},  {true, false, false, 2, TRUE}, {true, false, false, 0, TRUE},  // round the end
        {true, true, false, 2, TRUE},   {true, true, false, 1, TRUE},                                  // backwards
        {true, false, true, 1, TRUE},    // the page keeps the sheet on it
        {false, false, false, 1, TRUE},  // plain Tab moves the focus only
    };
    // Each case starts on the page where the one before ended: 0 to 1, 2 and round to 0, back to 2
    // and 1, and then twice staying on 1. Cases cannot be moved or taken out alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.control << c.shift << c.refuse << c.expected);
        const int from = Current();
        g_behaviour[from].refuseKill = c.refuse;
        automation::SetKey(VK_CONTROL, c.control);
        automation::SetKey(VK_SHIFT, c.shift);
        // The key press is aimed at the edit field of the current page, as if the focus were
        // there.
        MSG m{GetDlgItem(Page(from), 1000 + from), WM_KEYDOWN, VK_TAB, 1, 0, {}};
        g_events.clear();
        SendMessageW(sheet_, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(&m));
        // The sheet leaves its answer in DWLP_MSGRESULT. It is TRUE even when the page refuses,
        // because the key was still used up.
        EXPECT_EQ(GetWindowLongPtrW(sheet_, DWLP_MSGRESULT), c.taken);
        EXPECT_EQ(Current(), c.expected);
        if (c.control) {
            ASSERT_FALSE(g_events.empty());
            EXPECT_EQ(g_events.front(), (Event{from, PSN_KILLACTIVE, 0}));
        } else {
            // Plain Tab must not even ask the page whether it may be left.
            EXPECT_TRUE(g_events.empty());
        }
        g_behaviour[from].refuseKill = false;
    }
    // The key state outlasts the loop, so the keys are let go before the modal sheet starts.
    automation::SetKey(VK_CONTROL, false);
    automation::SetKey(VK_SHIFT, false);
    // sheet_ is about to be given the modal sheet, and TearDown destroys only the window it holds
    // then.
    DestroyWindow(sheet_);

    // A modal sheet: the keys come through its loop, before OK.
    PROPSHEETHEADERW h = Header(0);
    // Has to be set up before PropertySheetW, which does not return until the modal sheet is
    // closed.
    automation::AnswerNextDialog([&](HWND sheet) {
        sheet_ = sheet;
        automation::SetKey(VK_CONTROL, true);
        // Both messages are only queued here, the key before OK. Clearing the events after posting
        // is therefore in time: it drops the start of page 0 and keeps all that the queue brings
        // about.
        PostMessageW(GetDlgItem(Page(0), 1000), WM_KEYDOWN, VK_TAB, 1);
        PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        g_events.clear();
    });
    EXPECT_EQ(PropertySheetW(&h), 1);
    automation::SetKey(VK_CONTROL, false);
    // Guards the index below. The turn gives PSN_KILLACTIVE for page 0, WM_INITDIALOG for page 1
    // and PSN_SETACTIVE for page 1, so the third event is at index 2.
    ASSERT_GE(g_events.size(), 3u);
    EXPECT_EQ(g_events.front(), (Event{0, PSN_KILLACTIVE, 0}));
    EXPECT_EQ(g_events[2], (Event{1, PSN_SETACTIVE, 0}));
}

TEST_F(Sheets, ChangedPagesEnableApplyAndApplyThenOkReachesEveryPageShown) {
    PROPSHEETHEADERW h = Header(0);
    std::vector<bool> applyStates;
    automation::AnswerNextDialog([&](HWND sheet) {
        sheet_ = sheet;
        applyStates.push_back(ApplyEnabled());
        automation::ChooseTab(sheet, 1);
        // Changes are tracked for each page: both are marked, then page 0 is unmarked, and Apply
        // must stay enabled for page 1 until that is unmarked too.
        SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(Page(0)), 0);
        SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(Page(1)), 0);
        SendMessageW(sheet, PSM_UNCHANGED, reinterpret_cast<WPARAM>(Page(0)), 0);
        applyStates.push_back(ApplyEnabled());
        SendMessageW(sheet, PSM_UNCHANGED, reinterpret_cast<WPARAM>(Page(1)), 0);
        applyStates.push_back(ApplyEnabled());
        SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(Page(1)), 0);
        g_events.clear();
        // Apply asks the current page with PSN_KILLACTIVE, sends PSN_APPLY to the pages shown in
        // index order, and then activates the current page again, since the sheet stays open.
        EXPECT_TRUE(automation::PressSheetButton(sheet, PSBTN_APPLYNOW));
        applyStates.push_back(ApplyEnabled());
        // Apply is disabled again, so this press adds no events to the list.
        EXPECT_FALSE(automation::PressSheetButton(sheet, PSBTN_APPLYNOW)) << "nothing changed since";
        // OK applies once more although nothing changed, this time with TRUE as the parameter and
        // no PSN_SETACTIVE after it.
        EXPECT_TRUE(automation::PressSheetButton(sheet, PSBTN_OK));
    });
    EXPECT_EQ(PropertySheetW(&h), 1);
    EXPECT_EQ(applyStates, (std::vector<bool>{false, true, false, false}));
    // Page 2 was never shown, so it is not applied.
    EXPECT_EQ(g_events, (std::vector<Event>{{1, PSN_KILLACTIVE, 0},
                                            {0, PSN_APPLY, FALSE},
                                            {1, PSN_APPLY, FALSE},
                                            {1, PSN_SETACTIVE, 0},
                                            {1, PSN_KILLACTIVE, 0},
                                            {0, PSN_APPLY, TRUE},
                                            {1, PSN_APPLY, TRUE}}));
    // The modal sheet destroys its window itself before PropertySheetW returns.
    EXPECT_FALSE(IsWindow(sheet_));
}

TEST_F(Sheets, ApplyRefusedByAPageKeepsTheSheetOpen) {
    struct Case {
        LRESULT answer;
        int currentAfter;
    } cases[] = {{PSNRET_INVALID, 1}, {PSNRET_INVALID_NOCHANGEPAGE, 0}};
    // PSNRET_INVALID turns the sheet to the page that refused, here 1; PSNRET_INVALID_NOCHANGEPAGE
    // leaves it on page 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ASSERT_TRUE(Modeless());
        // Page 1 has to be shown once or it would not be asked to apply. Going back to page 0
        // makes the refusing page differ from the current one.
        automation::ChooseTab(sheet_, 1);
        automation::ChooseTab(sheet_, 0);
        g_behaviour[1].apply = c.answer;
        // The press counts as done because the button was enabled; that the sheet refused shows
        // only in Running and in the result, which stays -1.
        EXPECT_TRUE(automation::PressSheetButton(sheet_, PSBTN_OK));
        EXPECT_TRUE(Running());
        EXPECT_EQ(Current(), c.currentAfter);
        EXPECT_EQ(SendMessageW(sheet_, PSM_GETRESULT, 0, 0), -1);
        g_behaviour[1].apply = PSNRET_NOERROR;
        EXPECT_TRUE(automation::PressSheetButton(sheet_, PSBTN_OK));
        EXPECT_FALSE(Running());
        EXPECT_EQ(SendMessageW(sheet_, PSM_GETRESULT, 0, 0), 1);
        // The next case makes a sheet of its own, while SetUp runs only once for the whole test.
        DestroyWindow(sheet_);
    }
}

TEST_F(Sheets, CancelAsksTheCurrentPageThenResetsEveryPageShown) {
    ASSERT_TRUE(Modeless());
    automation::ChooseTab(sheet_, 2);
    g_behaviour[2].refuseCancel = true;
    // Pages 0 and 2 have been shown by now and page 1 has not, so page 1 must be missing from the
    // resets.
    g_events.clear();
    EXPECT_TRUE(automation::PressSheetButton(sheet_, PSBTN_CANCEL));
    EXPECT_TRUE(Running());
    g_behaviour[2].refuseCancel = false;
    EXPECT_TRUE(automation::PressSheetButton(sheet_, PSBTN_CANCEL));
    EXPECT_FALSE(Running());
    EXPECT_EQ(SendMessageW(sheet_, PSM_GETRESULT, 0, 0), 0);
    // The refused Cancel leaves only its question to page 2. The second one asks again and then
    // resets pages 0 and 2 in index order.
    EXPECT_EQ(g_events,
              (std::vector<Event>{
                  {2, PSN_QUERYCANCEL, 0}, {2, PSN_QUERYCANCEL, 0}, {0, PSN_RESET, FALSE}, {2, PSN_RESET, FALSE}}));
}

TEST_F(Sheets, AModalSheetNobodyAnswersIsCancelled) {
    PROPSHEETHEADERW h = Header(PSH_NOAPPLYNOW);
    // No answer was set up, so the sheet is closed without a button. PSN_RESET then carries TRUE,
    // where the Cancel button gives FALSE.
    EXPECT_EQ(PropertySheetW(&h), 0);
    EXPECT_EQ(g_events,
              (std::vector<Event>{
                  {0, WM_INITDIALOG, 0}, {0, PSN_SETACTIVE, 0}, {0, PSN_QUERYCANCEL, 0}, {0, PSN_RESET, TRUE}}));
}

TEST_F(Sheets, MessagesPagesSendTheSheet) {
    ASSERT_TRUE(Modeless(PSH_HASHELP));
    // Gives page 1 a window, which the handle lookups and the sibling query below need, and
    // returns to page 0.
    automation::ChooseTab(sheet_, 1);
    automation::ChooseTab(sheet_, 0);
    HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETTABCONTROL, 0, 0));
    EXPECT_EQ(automation::ClassOf(tab), u"SysTabControl32");
    struct Case {
        const char* name;
        UINT msg;
        WPARAM wp;
        LPARAM lp;
        LRESULT expected;
    } cases[] = {
        {"hwnd to index", PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(Page(1)), 0, 1},
        {"hwnd of no page", PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(tab), 0, -1},
        {"index to hwnd", PSM_INDEXTOHWND, 0, 0, reinterpret_cast<LRESULT>(Page(0))},
        {"index out of range", PSM_INDEXTOHWND, 7, 0, 0},
        {"page to index", PSM_PAGETOINDEX, 0, reinterpret_cast<LPARAM>(pages_[2]), 2},
        {"index to page", PSM_INDEXTOPAGE, 1, 0, reinterpret_cast<LRESULT>(pages_[1])},
        {"query siblings stops at the first answer", PSM_QUERYSIBLINGS, 5, 6, 77},
        {"the current page", PSM_GETCURRENTPAGEHWND, 0, 0, reinterpret_cast<LRESULT>(Page(0))},
        {"the result while running", PSM_GETRESULT, 0, 0, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(SendMessageW(sheet_, c.msg, c.wp, c.lp), c.expected) << c.name;

    // PSH_PROPTITLE makes the sheet add the word Properties to the title given.
    SendMessageW(sheet_, PSM_SETTITLEW, PSH_PROPTITLE, reinterpret_cast<LPARAM>(u"TL8810 PCL"));
    EXPECT_EQ(automation::TextOf(sheet_), u"TL8810 PCL Properties");
    // Once a change cannot be taken back, OK reads Close and Cancel is disabled.
    SendMessageW(sheet_, PSM_CANCELTOCLOSE, 0, 0);
    EXPECT_EQ(automation::TextOf(GetDlgItem(sheet_, IDOK)), u"Close");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet_, IDCANCEL)));

    g_events.clear();
    EXPECT_TRUE(automation::PressSheetButton(sheet_, PSBTN_HELP)) << "Help is there with PSH_HASHELP";
    EXPECT_EQ(g_events, (std::vector<Event>{{0, PSN_HELP, 0}}));
    // Header gives PSP_HASHELP to page 0 only, so the Help button has to follow the page shown.
    automation::ChooseTab(sheet_, 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet_, IDHELP))) << "the page shown has no help";
    automation::ChooseTab(sheet_, 0);

    // Pressing a button through the sheet is posted, as a person's click would be queued.
    SendMessageW(sheet_, PSM_PRESSBUTTON, PSBTN_OK, 0);
    EXPECT_TRUE(Running());
    // The posted press takes effect only when the queue is run.
    automation::Pump();
    EXPECT_FALSE(Running());
    EXPECT_EQ(SendMessageW(sheet_, PSM_GETRESULT, 0, 0), 1);
}

TEST_F(Sheets, PagesAreFoundByTheirTemplateId) {
    // Pages from resources by id carry that id; indirect ones have none.
    ASSERT_TRUE(Modeless());
    // Id 0 must not match the pages that have no id, although asking for the id of such a page
    // answers 0.
    EXPECT_EQ(SendMessageW(sheet_, PSM_IDTOINDEX, 0, 0), -1);
    EXPECT_EQ(SendMessageW(sheet_, PSM_SETCURSELID, 0, 200), FALSE);
    EXPECT_EQ(SendMessageW(sheet_, PSM_INDEXTOID, 0, 0), 0);
}

// Page callbacks: ADDREF when made, CREATE before the window, RELEASE when freed; the record the page
// sees is the sheet's copy, with the caller's bytes after it.
std::vector<std::pair<UINT, bool>> g_callbacks;
// The tag as the page itself saw it in WM_INITDIALOG, copied out because the record belongs to the
// sheet.
std::string g_seenTag;
// Logs each call and whether the caller's bytes still follow the record. The return value counts
// for PSPCB_CREATE, where 0 stops the page from being made.
UINT CALLBACK PageCallback(HWND, UINT msg, PROPSHEETPAGEW* psp) {
    g_callbacks.push_back({msg, reinterpret_cast<PageRecord*>(psp)->tag == std::string("extra!")});
    return psp->lParam == 2 && msg == PSPCB_CREATE ? 0 : 1;  // page 2 refuses to be made
}
// Notes the tag and leaves everything else to PageProc, so pages with this procedure log their
// events as usual.
INT_PTR CALLBACK TagProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) g_seenTag = reinterpret_cast<PageRecord*>(lp)->tag;
    return PageProc(h, msg, wp, lp);
}

TEST_F(Sheets, PageRecordsAreCopiedWithTheirCallbacksAndReferences) {
    g_callbacks.clear();
    // Each page made adds one to this counter through pcRefParent and takes it off when it is
    // freed, so it must outlive the pages.
    UINT refs = 0;
    HPROPSHEETPAGE made[3];
    for (int i = 0; i < 3; ++i) {
        PageRecord r = Record(i, PSP_USECALLBACK | PSP_USEREFPARENT);
        r.psp.pfnCallback = PageCallback;
        r.psp.pcRefParent = &refs;
        r.psp.pfnDlgProc = TagProc;
        made[i] = CreatePropertySheetPageW(&r.psp);
        std::memset(&r, 0, sizeof r);  // the caller's record may go away
    }
    EXPECT_EQ(refs, 3u);
    // Page 2 is freed before any sheet exists, so its refusal at PSPCB_CREATE plays no part in
    // this test.
    EXPECT_TRUE(DestroyPropertySheetPage(made[2]));
    EXPECT_EQ(refs, 2u);
    EXPECT_FALSE(DestroyPropertySheetPage(made[2])) << "a freed page is no page";

    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_MODELESS;
    h.nPages = 2;
    h.phpage = made;
    sheet_ = reinterpret_cast<HWND>(PropertySheetW(&h));
    ASSERT_TRUE(sheet_);
    EXPECT_EQ(g_seenTag, "extra!");
    EXPECT_FALSE(DestroyPropertySheetPage(made[0])) << "the sheet owns its pages";
    // Destroying the sheet also frees its two pages, which takes the counter from 2 to 0.
    DestroyWindow(sheet_);
    EXPECT_EQ(refs, 0u);
    // Three references, the release of page 2, then a single PSPCB_CREATE, since page 1 was never
    // shown, and the two releases that come with the sheet.
    const std::vector<std::pair<UINT, bool>> expected{
        {PSPCB_ADDREF, true}, {PSPCB_ADDREF, true},  {PSPCB_ADDREF, true}, {PSPCB_RELEASE, true},
        {PSPCB_CREATE, true}, {PSPCB_RELEASE, true}, {PSPCB_RELEASE, true}};
    EXPECT_EQ(g_callbacks, expected);
}

TEST_F(Sheets, APageThatCannotBeMadeIsSkipped) {
    // Page records given inline, one after the other by their sizes; the last refuses at PSPCB_CREATE.
    PageRecord records[3] = {Record(0), Record(1), Record(2, PSP_USECALLBACK)};
    records[2].psp.pfnCallback = PageCallback;
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_MODELESS | PSH_PROPSHEETPAGE;
    h.nPages = 3;
    h.nStartPage = 2;
    h.ppsp = &records[0].psp;
    sheet_ = reinterpret_cast<HWND>(PropertySheetW(&h));
    ASSERT_TRUE(sheet_);
    EXPECT_EQ(Current(), 0) << "the start page could not be made, so the first page shows";
    // The page stays out of reach after the start too, and the failed choice leaves the sheet on
    // page 0.
    EXPECT_FALSE(automation::ChooseTab(sheet_, 2));
    EXPECT_EQ(Current(), 0);
}

TEST_F(Sheets, BadRecordsAreRefused) {
    PageRecord r = Record(0);
    PageRecord small = r;
    // Four bytes less than the smallest record layout that is accepted.
    small.psp.dwSize = PROPSHEETPAGEW_V1_SIZE - 4;
    PageRecord noTemplate = r;
    noTemplate.psp.pResource = nullptr;
    EXPECT_EQ(CreatePropertySheetPageW(nullptr), nullptr);
    EXPECT_EQ(CreatePropertySheetPageW(&small.psp), nullptr);
    EXPECT_EQ(CreatePropertySheetPageW(&noTemplate.psp), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    PROPSHEETHEADERW h{};
    EXPECT_EQ(PropertySheetW(nullptr), -1);
    // The header is still all zeros. The checks that follow repair one field at a time, so each
    // call meets the next reason for refusal.
    EXPECT_EQ(PropertySheetW(&h), -1) << "no size";
    h.dwSize = sizeof h;
    EXPECT_EQ(PropertySheetW(&h), -1) << "no pages";
    // Points at real memory that is not a page, so the handle has to be recognised as foreign and
    // not just tested for null.
    HPROPSHEETPAGE bogus[1] = {reinterpret_cast<HPROPSHEETPAGE>(&h)};
    h.nPages = 1;
    h.phpage = bogus;
    EXPECT_EQ(PropertySheetW(&h), -1) << "not a page";
    // The array still has one entry, so the count must be refused before the entries are read.
    h.nPages = MAXPROPPAGES + 1;
    EXPECT_EQ(PropertySheetW(&h), -1) << "too many";

    // Pages whose templates are not there: nothing to show.
    PROPSHEETPAGEW missing{};
    missing.dwSize = sizeof missing;
    // Without PSP_DLGINDIRECT the template is looked up in the resources by this id. The record
    // itself is well formed, so the failure comes later and leaves a different error,
    // ERROR_INVALID_DATA.
    missing.pszTemplate = MAKEINTRESOURCEW(4321);
    missing.pfnDlgProc = PageProc;
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
    h.nPages = 1;
    h.ppsp = &missing;
    EXPECT_EQ(PropertySheetW(&h), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
}

}  // namespace
