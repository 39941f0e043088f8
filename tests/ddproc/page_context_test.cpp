// The page context of the library's dialogs: the accessors over a session of the user-interface core,
// over a session of another kind and without one; the session's defaults for the Default buttons; the
// Default button's focus; and no WinHelp over a dialog's title bar.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "dd_module.h"
#include "doc_defaults.h"
#include "page_context.h"
#include "settings_records.h"
#include "sheet_session.h"
#include "installed_printer.h"
#include "test_root.h"
#include "win/automation.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/user.h"

namespace {

// Exercises the page accessors through a hand-built property page: a byte buffer whose LPARAM slot
// points to a zero-filled session, which in turn points to a work record. Tests change the session
// or the page and check which pointer or fallback value comes back. The dialog tests use real
// windows instead: Dialog builds them, and Counting sits in front of the dialog procedure to see
// how the focus is moved.
class PageContext : public zt::MachineTest {
protected:
    void SetUp() override {
        // The session is raw memory without a constructor call, so it needs the Delete below,
        // which frees it without running a destructor.
        session_.reset(static_cast<SheetSession*>(::operator new(sizeof(SheetSession))));
        // The zero first byte is also what marks the session as one of the core; the accessor test
        // sets it to 1 to get another kind.
        std::memset(session_.get(), 0, sizeof(SheetSession));
        work_ = std::make_unique<DevModeWork>();
        session_->pDevMode = &work_->DevMode;
        session_->nPermission = 1;
        SheetSession* s = session_.get();
        // Copied as bytes because page_ is a plain byte array, with no promise that the slot is
        // aligned for a pointer.
        std::memcpy(page_ + PROPSHEETPAGE_LPARAM_OFFSET, &s, sizeof s);
    }
    void InstallPrinter(const char16_t* driver) {
        ASSERT_NO_FATAL_FAILURE(printer_.Install(u"Office", driver));
        session_->hPrinter = printer_;
    }
    struct Delete {
        void operator()(SheetSession* s) const { ::operator delete(s); }
    };
    std::unique_ptr<SheetSession, Delete> session_;
    std::unique_ptr<DevModeWork> work_;
    BYTE page_[96] = {};
    zt::InstalledPrinter printer_;
};

TEST_F(PageContext, AccessorsReadOnlyASessionOfTheCore) {
    // A made-up value is enough, since the accessor only has to hand it back.
    session_->hPrinter = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x1234));
    EXPECT_EQ(GetDocSettings(page_), &work_->DevMode.OEMDev);
    // The session was given only the address of DevMode, so the extension must be reached from
    // there, within the same work record.
    EXPECT_EQ(GetDevOption(page_), &work_->DevModeExt.DevOption);
    EXPECT_EQ(GetSessionPrinter(page_), session_->hPrinter);
    EXPECT_EQ(GetSessionWorkArea(page_), session_->PageContext);
    EXPECT_EQ(GetSavedDocSettings(page_), &session_->SavedOemDev);
    EXPECT_EQ(HasChangePermission(page_), 1);
    session_->nPermission = 0;
    EXPECT_EQ(HasChangePermission(page_), 0);
    session_->pDevMode = nullptr;
    EXPECT_EQ(GetDocSettings(page_), nullptr) << "a session without its work record";
    EXPECT_EQ(GetDevOption(page_), nullptr);

    // A session of another kind (first byte not 0), a page without a session, no page: all missing.
    BYTE emptyPage[96] = {};
    // The work record is put back so that the nulls below come from the page or the session's kind
    // and not from a missing record.
    session_->pDevMode = &work_->DevMode;
    for (const void* page :
         {static_cast<const void*>(nullptr), static_cast<const void*>(emptyPage), static_cast<const void*>(page_)}) {
        // page_ comes last in the list, and its session changes kind only when its turn comes.
        if (page == page_) reinterpret_cast<BYTE*>(session_.get())[0] = 1;
        EXPECT_EQ(GetDocSettings(page), nullptr);
        EXPECT_EQ(GetDevOption(page), nullptr);
        EXPECT_EQ(GetSessionWorkArea(page), nullptr);
        EXPECT_EQ(GetSavedDocSettings(page), nullptr);
        EXPECT_EQ(GetSessionPrinter(page), INVALID_HANDLE_VALUE);
        // nPermission is still 0 from above, so the 1 is the fallback and not the field.
        EXPECT_EQ(HasChangePermission(page), 1);
        EXPECT_EQ(GetDefaultDocSettings(page), nullptr) << "the Default buttons then change nothing";
    }
}

TEST_F(PageContext, DefaultsGoIntoTheSessionsBufferForItsPrinter) {
    InstallPrinter(u"ZELTOR TL8810 Mono");
    OEMDEV* defaults = GetDefaultDocSettings(page_);
    // The result points into the session, so the caller does not free it, and the next call writes
    // to the same buffer.
    ASSERT_EQ(defaults, &session_->DefaultOemDev);
    EXPECT_EQ(defaults->nColorMode, 1) << "the monochrome values of the session's printer";
    EXPECT_EQ(defaults->DevOvlInfo.DevOvlSurface.nDevOvlColor, 2);
    EXPECT_EQ(work_->DevMode.OEMDev.nColorMode, 0) << "the record being edited is left alone";

    auto stored = std::make_unique<OEMDEV>();
    stored->nCopies = 42;
    // Once the printer has this value, the next call must prefer it to the model's monochrome
    // defaults.
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"DefaultOEMDEV"), REG_BINARY,
                              reinterpret_cast<BYTE*>(stored.get()), sizeof(OEMDEV)),
              0u);
    ASSERT_EQ(GetDefaultDocSettings(page_), &session_->DefaultOemDev);
    EXPECT_EQ(session_->DefaultOemDev.nCopies, 42) << "the printer's stored defaults";
}

// Counts WM_NEXTDLGCTL on its way to the dialog's own procedure.
WNDPROC g_dialogProc = nullptr;
int g_nextCtl = 0;
// Counted messages are passed on as well; otherwise the dialog would never move the focus.
LRESULT CALLBACK Counting(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_NEXTDLGCTL) ++g_nextCtl;
    return CallWindowProcW(g_dialogProc, w, m, wp, lp);
}

// The caller destroys the returned dialog, and its buttons go with it.
HWND Dialog(DWORD style) {
    HWND dlg =
        CreateWindowExW(0, WC_DIALOG, u"Color Setting", style, 100, 100, 240, 160, nullptr, nullptr, nullptr, nullptr);
    // The identifier also gives the vertical place: 1 lands at 10 + 1 * 20 = 30 and 1032 at 10 +
    // 32 * 20 = 650, so the buttons do not overlap.
    for (int id : {1, 1032})
        CreateWindowExW(0, u"Button", id == 1 ? u"OK" : u"Default", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10,
                        10 + id % 100 * 20, 60, 18, dlg, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), nullptr,
                        nullptr);
    return dlg;
}

TEST_F(PageContext, DefaultButtonTakesTheFocusOnce) {
    HWND dlg = Dialog(WS_POPUP | WS_VISIBLE);
    g_dialogProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(dlg, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Counting)));
    g_nextCtl = 0;
    // The focus starts on OK so that the first call has something to move.
    SetFocus(GetDlgItem(dlg, 1));
    FocusDefaultButton(dlg);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 1032));
    EXPECT_EQ(g_nextCtl, 1);
    FocusDefaultButton(dlg);
    EXPECT_EQ(g_nextCtl, 1) << "a button that has the focus is left as it is";
    FocusDefaultButton(nullptr);
    DestroyWindow(dlg);
}

TEST_F(PageContext, NoWinHelpOverTheTitleBar) {
    const std::string folder = zt::ScratchDir("help");
    const std::u16string wide(folder.begin(), folder.end());
    // The temporary stream closes at the end of this statement, so the help file is complete
    // before help is asked for.
    std::ofstream(folder + "/ZELTOR__.HLP") << "help";
    DdSetFolderForTest(wide.c_str());
    PlatSetVersion(5, 1, 2600);
    HWND dlg = Dialog(WS_POPUP | WS_CAPTION | WS_VISIBLE);
    POINT client{20, 20}, caption{20, 0};
    ClientToScreen(dlg, &client);
    ClientToScreen(dlg, &caption);
    // Client row 0 lies just under the title bar, so going up by half a caption height lands
    // inside the bar.
    caption.y -= GetSystemMetrics(SM_CYCAPTION) / 2;
    const struct {
        POINT at;
        bool shown;
    } cases[] = {{caption, false}, {client, true}};
    for (const auto& c : cases) {
        // Forgets earlier calls, so that each case sees only its own.
        PlatResetHelpCalls();
        automation::MoveMouse(c.at.x, c.at.y);
        ShowDriverHelp(dlg, HELP_CONTEXT, 7000);
        int which = -1;
        UINT command = 0;
        ULONG_PTR data = 0;
        EXPECT_EQ(PlatLastHelpCall(&which, nullptr, 0, &command, &data, nullptr, 0) != FALSE, c.shown) << c.at.y;
        if (c.shown) {
            EXPECT_EQ(which, 0) << "WinHelp";
        }
    }
    DestroyWindow(dlg);
    // The version and the folder are set for the whole process, so both are set again for the
    // tests that follow.
    PlatSetVersion(6, 1, 7601);
    DdSetFolderForTest(nullptr);
}

}  // namespace
