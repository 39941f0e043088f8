// The common property sheet UI driving a driver-style callback through every reason: pages added by
// handle and by record, a further callback with its own pages, the header, the result a page sets and
// the ends each callback hears; its failures; and the module a driver loads it from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "user_fixtures.h"
#include "win/automation.h"
#include "win/commctrl.h"
#include "win/compstui.h"
#include "win/modules.h"

namespace {

using fixtures::Aligned;
using fixtures::Template;

// Runs CommonPropertySheetUIW on two cooperating callbacks and compares the exact sequence of
// reasons they hear. Driver's INIT stores the function pointer and handles in globals, which the
// page procedure, the scripted dialog answers and the checks after the sheet closes then use.
// Driver and Child both log through Record into g_calls. A test sets its switches and queues its
// dialog answer before the call, because the sheet runs inside it; the fixture empties the log and
// switches between tests.
struct Call {
    char who;  // 'r' the first callback, 'c' the one it adds
    WORD reason;
    LONG_PTR detail;  // SET_RESULT: the result; DESTROY: lParam
    bool operator==(const Call& o) const { return who == o.who && reason == o.reason && detail == o.detail; }
};
std::ostream& operator<<(std::ostream& os, const Call& c) {
    return os << "{" << c.who << " reason " << c.reason << " " << c.detail << "}";
}

std::vector<Call> g_calls;
// PageRecord hands out raw pointers into these buffers, so they must outlive every sheet. Index 0
// is Basics, 1 is Device and 2 is Other.
std::vector<Aligned> g_templates;
PFNCOMPROPSHEET g_pfn = nullptr;
HANDLE g_root = nullptr;
// The handle returned by the add function, not the one from CreatePropertySheetPageW; PageProc
// names it when it sets the result.
HANDLE g_firstPage = nullptr;
HANDLE g_child = nullptr;
HANDLE g_childPage = nullptr;
bool g_failInit = false;
bool g_noPages = false;
bool g_startOnChild = false;

// Like a driver's page thunk: on apply the sheet's result is OK.
INT_PTR CALLBACK PageProc(HWND, UINT msg, WPARAM, LPARAM lp) {
    // All pages share this procedure and name g_firstPage, so the result goes to the first
    // callback whichever page hears the apply.
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == PSN_APPLY)
        g_pfn(g_root, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(g_firstPage), CPSUI_OK);
    // Every other message, the apply included, returns 0, which the sheet reads as no objection to
    // closing.
    return msg == WM_INITDIALOG;
}

PROPSHEETPAGEW PageRecord(int i) {
    PROPSHEETPAGEW p{};
    p.dwSize = sizeof p;
    // With this flag pResource is a template in memory instead of a resource of some module.
    p.dwFlags = PSP_DLGINDIRECT;
    p.pResource = g_templates[static_cast<size_t>(i)].get();
    p.pfnDlgProc = PageProc;
    return p;
}

void Record(char who, PROPSHEETUI_INFO* info, LPARAM lParam) {
    LONG_PTR detail = 0;
    // What lParam holds depends on the reason, so it is cast for SET_RESULT alone. Pointers are
    // never logged: INIT and the header keep 0, which lets whole logs be compared.
    if (info->Reason == PROPSHEETUI_REASON_SET_RESULT) detail = reinterpret_cast<SETRESULT_INFO*>(lParam)->Result;
    if (info->Reason == PROPSHEETUI_REASON_DESTROY) detail = lParam;
    g_calls.push_back({who, info->Reason, detail});
}

LONG CALLBACK Child(PROPSHEETUI_INFO* info, LPARAM lParam) {
    Record('c', info, lParam);
    if (info->Reason == PROPSHEETUI_REASON_INIT) {
        // The 42 is the last argument Driver passes when it adds this callback.
        EXPECT_EQ(info->lParamInit, 42);
        PROPSHEETPAGEW p = PageRecord(1);
        // Added through the callback's own handle, so the page counts as its own: 1 page under
        // g_child, while the root counts 3.
        g_childPage = reinterpret_cast<HANDLE>(
            info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&p), 0));
        return g_childPage ? 1 : -1;
    }
    if (info->Reason == PROPSHEETUI_REASON_SET_RESULT)
        info->Result = static_cast<ULONG_PTR>(reinterpret_cast<SETRESULT_INFO*>(lParam)->Result);
    return 1;
}

LONG CALLBACK Driver(PROPSHEETUI_INFO* info, LPARAM lParam) {
    Record('r', info, lParam);
    switch (info->Reason) {
        case PROPSHEETUI_REASON_INIT: {
            // Returns before anything is stored, so g_pfn and g_root keep their earlier values.
            if (g_failInit) return -1;
            EXPECT_EQ(info->cbSize, sizeof(PROPSHEETUI_INFO));
            EXPECT_EQ(info->lParamInit, lParam);
            g_pfn = info->pfnComPropSheet;
            g_root = info->hComPropSheet;
            // Set once here and checked at GET_INFO_HEADER, which shows that UserData lasts from
            // one call to the next.
            info->UserData = 0x5E55;
            // Success without a page: the call goes on to ask for the header and only then fails.
            // The handle is already stored, so the test can try it afterwards.
            if (g_noPages) return 1;
            PROPSHEETPAGEW first = PageRecord(0), last = PageRecord(2);
            g_firstPage = reinterpret_cast<HANDLE>(g_pfn(
                g_root, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(CreatePropertySheetPageW(&first)), 0));
            // Added between the two pages so that its page becomes the middle tab.
            g_child = reinterpret_cast<HANDLE>(
                g_pfn(g_root, CPSFUNC_ADD_PFNPROPSHEETUIW, reinterpret_cast<LPARAM>(&Child), 42));
            g_pfn(g_root, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(CreatePropertySheetPageW(&last)), 0);
            // The start page is named by the added callback's handle, not by a page handle.
            if (g_startOnChild) g_pfn(g_root, CPSFUNC_SET_HSTARTPAGE, reinterpret_cast<LPARAM>(g_child), 0);
            info->Result = 0;
            return g_firstPage && g_child ? 1 : -1;
        }
        case PROPSHEETUI_REASON_GET_INFO_HEADER: {
            EXPECT_EQ(info->UserData, 0x5E55u);
            auto* h = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
            // PROPTITLE turns "TL8810" into the title "TL8810 Properties"; NOAPPLYNOW leaves out
            // the Apply button.
            h->Flags = PSUIHDRF_PROPTITLE | PSUIHDRF_NOAPPLYNOW;
            // The field is not const, hence the cast. A literal lives for the whole program, so
            // the pointer stays valid after this returns.
            h->pTitle = const_cast<LPWSTR>(u"TL8810");
            h->IconID = IDI_CPSUI_PRINTER;
            return 1;
        }
        case PROPSHEETUI_REASON_SET_RESULT:
            info->Result = static_cast<ULONG_PTR>(reinterpret_cast<SETRESULT_INFO*>(lParam)->Result);
            return 1;
        default: return 1;
    }
}

class CommonUi : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_failInit = g_noPages = g_startOnChild = false;
        g_root = g_firstPage = g_child = g_childPage = nullptr;
        automation::ClearAnswers();
        // Built once per run. Without this check each test would append three more templates, and
        // growing the vector could move the ones already there.
        if (g_templates.empty()) {
            for (const char16_t* title : {u"Basics", u"Device", u"Other"})
                g_templates.emplace_back(Template(false)
                                             .Dialog(DS_SETFONT | WS_POPUP | WS_CAPTION, 0, 0, 160, 100, title)
                                             .Item(BS_AUTOCHECKBOX | WS_TABSTOP, 7, 7, 80, 10, 1001, 0x80, u"Option")
                                             .Bytes());
        }
    }
    // An answer left over from a failed test must not reach the next test's dialog.
    void TearDown() override { automation::ClearAnswers(); }
};

std::vector<std::u16string> TabTitles(HWND sheet) {
    return automation::ItemsOf(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)));
}

TEST_F(CommonUi, OkDeliversTheResultAPageSetAndEndsEveryCallback) {
    std::u16string title;
    std::vector<std::u16string> tabs;
    LONG_PTR rootPages = 0, childPages = 0;
    bool hasApply = true;
    // Runs while the sheet is open, after INIT has stored the handles. The counts have to be read
    // here, because the handles answer 0 once the call returns.
    automation::AnswerNextDialog([&](HWND sheet) {
        title = automation::TextOf(sheet);
        tabs = TabTitles(sheet);
        hasApply = GetDlgItem(sheet, IDC_PROPSHEET_APPLY) != nullptr;
        // The root's count takes in the pages of the callback it added: 2 of its own and 1 of the
        // child's.
        rootPages = g_pfn(g_root, CPSFUNC_GET_PAGECOUNT, 0, 0);
        childPages = g_pfn(g_child, CPSFUNC_GET_PAGECOUNT, 0, 0);
        EXPECT_TRUE(automation::Click(automation::FindControl(automation::SheetPage(sheet), 1001)));
        EXPECT_TRUE(automation::PressSheetButton(sheet, PSBTN_OK));
    });
    // Starts at a value that neither outcome uses, so the check below proves that the call wrote
    // it.
    DWORD result = 99;
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, Driver, 7, &result), CPSUI_OK);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
    EXPECT_EQ(title, u"TL8810 Properties");
    EXPECT_EQ(tabs, (std::vector<std::u16string>{u"Basics", u"Device", u"Other"})) << "pages in the order added";
    EXPECT_FALSE(hasApply);
    EXPECT_EQ(rootPages, 3);
    EXPECT_EQ(childPages, 1);
    // The page set the first callback's result, which the callback already holds; the added callback
    // hears the outcome at the end. Every callback ends, the added one first.
    EXPECT_EQ(g_calls, (std::vector<Call>{{'r', PROPSHEETUI_REASON_INIT, 0},
                                          {'c', PROPSHEETUI_REASON_INIT, 0},
                                          {'r', PROPSHEETUI_REASON_GET_INFO_HEADER, 0},
                                          {'r', PROPSHEETUI_REASON_SET_RESULT, CPSUI_OK},
                                          {'c', PROPSHEETUI_REASON_SET_RESULT, CPSUI_OK},
                                          {'c', PROPSHEETUI_REASON_DESTROY, TRUE},
                                          {'r', PROPSHEETUI_REASON_DESTROY, TRUE}}));
    EXPECT_EQ(g_pfn(g_root, CPSFUNC_GET_PAGECOUNT, 0, 0), 0) << "handles die with the sheet";
}

TEST_F(CommonUi, ASheetNobodyAnswersIsCancelledAndEveryCallbackHearsIt) {
    g_startOnChild = true;
    std::u16string startedOn;
    // Presses no button; it only reads the page shown, and the sheet then ends as cancelled.
    automation::AnswerNextDialog([&](HWND sheet) { startedOn = automation::TextOf(automation::SheetPage(sheet)); });
    DWORD result = 99;
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, Driver, 7, &result), CPSUI_CANCEL);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_CANCEL));
    EXPECT_EQ(startedOn, u"Device") << "the start page is the added callback's first";
    // No page set a result here, so both callbacks hear the cancel at the end, the added one
    // first.
    EXPECT_EQ(g_calls, (std::vector<Call>{{'r', PROPSHEETUI_REASON_INIT, 0},
                                          {'c', PROPSHEETUI_REASON_INIT, 0},
                                          {'r', PROPSHEETUI_REASON_GET_INFO_HEADER, 0},
                                          {'c', PROPSHEETUI_REASON_SET_RESULT, CPSUI_CANCEL},
                                          {'r', PROPSHEETUI_REASON_SET_RESULT, CPSUI_CANCEL},
                                          {'c', PROPSHEETUI_REASON_DESTROY, TRUE},
                                          {'r', PROPSHEETUI_REASON_DESTROY, TRUE}}));
}

TEST_F(CommonUi, FailuresAreReportedAndNoCallbackIsLeftUnended) {
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, nullptr, 0, nullptr), ERR_CPSUI_GETLASTERROR);

    g_failInit = true;
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, Driver, 7, nullptr), ERR_CPSUI_GETLASTERROR);
    EXPECT_EQ(g_calls, (std::vector<Call>{{'r', PROPSHEETUI_REASON_INIT, 0}})) << "a failed start is not ended";

    g_failInit = false;
    g_noPages = true;
    // Drops the INIT logged by the failed start, which would otherwise head the next log.
    g_calls.clear();
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, Driver, 7, nullptr), ERR_CPSUI_NO_PROPSHEETPAGE);
    // DESTROY carries FALSE because no sheet was shown; after a shown sheet it carries TRUE.
    EXPECT_EQ(g_calls, (std::vector<Call>{{'r', PROPSHEETUI_REASON_INIT, 0},
                                          {'r', PROPSHEETUI_REASON_GET_INFO_HEADER, 0},
                                          {'r', PROPSHEETUI_REASON_DESTROY, FALSE}}));
    EXPECT_EQ(g_pfn(g_root, CPSFUNC_GET_PAGECOUNT, 0, 0), 0) << "a dead handle answers nothing";
}

// Wraps Driver to misuse and edit the sheet during INIT; the other reasons pass straight through.
LONG CALLBACK Editing(PROPSHEETUI_INFO* info, LPARAM lParam) {
    if (info->Reason != PROPSHEETUI_REASON_INIT) return Driver(info, lParam);
    // Driver runs first, so the three pages and g_child exist before the calls below try them.
    const LONG ok = Driver(info, lParam);
    PFNCOMPROPSHEET f = info->pfnComPropSheet;
    HANDLE h = info->hComPropSheet;
    // Its address is a non-null pointer that is neither a page nor a sheet handle.
    int bogus = 0;
    EXPECT_EQ(f(h, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(&bogus), 0), 0) << "not a page";
    EXPECT_EQ(f(reinterpret_cast<HANDLE>(&bogus), CPSFUNC_GET_PAGECOUNT, 0, 0), 0) << "not a handle";
    EXPECT_EQ(f(h, CPSFUNC_DELETE_HCOMPROPSHEET, reinterpret_cast<LPARAM>(h), 0), 0) << "the first callback stays";
    EXPECT_EQ(f(h, 77, 0, 0), 0) << "an unknown function";
    EXPECT_EQ(f(h, CPSFUNC_DELETE_HCOMPROPSHEET, reinterpret_cast<LPARAM>(g_child), 0), 1);
    // Three pages less the one that went with the child.
    EXPECT_EQ(f(h, CPSFUNC_GET_PAGECOUNT, 0, 0), 2);
    return ok;
}

TEST_F(CommonUi, DeletingAnAddedCallbackEndsItAndTakesItsPages) {
    std::vector<std::u16string> tabs;
    automation::AnswerNextDialog([&](HWND sheet) { tabs = TabTitles(sheet); });
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, Editing, 7, nullptr), CPSUI_CANCEL);
    EXPECT_EQ(tabs, (std::vector<std::u16string>{u"Basics", u"Other"}));
    ASSERT_GE(g_calls.size(), 3u);
    // Entries 0 and 1 are the two INITs. The child ends next, with FALSE, since it is deleted
    // before the sheet is shown.
    EXPECT_EQ(g_calls[2], (Call{'c', PROPSHEETUI_REASON_DESTROY, FALSE}));
}

TEST_F(CommonUi, TheModuleADriverLoadsGivesTheSameEntry) {
    HMODULE module = LoadLibraryW(u"compstui.dll");
    ASSERT_NE(module, nullptr);
    using Entry = LONG(WINAPI*)(HWND, PFNPROPSHEETUI, LPARAM, LPDWORD);
    // GetProcAddress returns an untyped pointer, so Entry has to match the function's signature
    // and calling convention exactly.
    auto entry = reinterpret_cast<Entry>(GetProcAddress(module, "CommonPropertySheetUIW"));
    ASSERT_NE(entry, nullptr);
    DWORD result = 0;
    automation::AnswerNextDialog([](HWND sheet) { automation::PressSheetButton(sheet, PSBTN_OK); });
    EXPECT_EQ(entry(nullptr, Driver, 7, &result), CPSUI_OK);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
    FreeLibrary(module);
}

}  // namespace
