// The dialog services ZELTOR_D binds of ZELTOR_U, from the real library of the driver folder, and the
// dialog hook giving every page's messages back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dd_module.h"
#include "dialogs/dialog_hook.h"
#include "test_root.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/modules.h"
#include "win/user.h"

namespace {

// Adds loading from the driver's folder to the machine fixture. A path is widened byte by byte,
// which is right for ASCII paths.
class Binding : public zt::MachineTest {
protected:
    HMODULE Load(const char* file) {
        const std::string path = zt::BinDir() + "/" + file;
        return LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    }
};

TEST_F(Binding, TheDialogServicesOfZeltorUResolve) {
    HMODULE ui = Load("ZELTOR_U.DLL");
    ASSERT_NE(ui, nullptr);
    // The names come from the table the binding code itself uses, so a service added there is
    // checked here without a change to the test.
    for (const char* name : UiProcServiceNames) EXPECT_NE(GetProcAddress(ui, name), nullptr) << name;
    FreeLibrary(ui);
}

TEST_F(Binding, TheHookGivesEveryPageItsMessagesBack) {
    struct Case {
        LONG dialog, message;
        WPARAM wParam;
    };
    // 0x10737 holds 0x0737 = 1847 in its low word and the notification code 1 in its high word:
    // the same control as the case before, with another notification.
    for (const Case& c : {Case{100, WM_INITDIALOG, 0}, Case{156, WM_COMMAND, 1847}, Case{156, WM_COMMAND, 0x10737},
                          Case{121, WM_COMMAND, 1}, Case{3490, WM_DESTROY, 0}}) {
        LONG handled = 0;
        EXPECT_EQ(DDProc_DlgProc(c.dialog, nullptr, c.message, c.wParam, 0, &handled), 0) << c.dialog;
        EXPECT_EQ(handled, 0) << c.dialog;
    }
}

TEST_F(Binding, TheServicesBindFromTheLibraryBesideThisOne) {
    const std::string bin = zt::BinDir();
    const std::u16string folder(bin.begin(), bin.end());
    // The folder is set before the path is built, because both the path and the binding follow
    // from it. The test ends by passing null, so its local folder string does not stay in use.
    DdSetFolderForTest(folder.c_str());
    WCHAR path[MAX_PATH] = {};
    ASSERT_TRUE(BuildUiProcDllPath(path));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(path)), folder + u"/ZELTOR_U.DLL");
    ASSERT_TRUE(BindUiProcServices());
    // The enum values index the table of names, so both must keep the same order.
    for (int i = 0; i < UI_SERVICE_COUNT; ++i)
        EXPECT_NE(UiProcEntry(static_cast<UiProcService>(i)), nullptr) << UiProcServiceNames[i];
    ReleaseUiProcServices();
    // Releasing must clear the entries too, or a later caller would jump into an unloaded library.
    EXPECT_EQ(UiProcEntry(UI_DoConstraints), nullptr);
    // Without the library beside it the dialogs get no services.
    const std::u16string empty = folder + u"/nowhere";
    DdSetFolderForTest(empty.c_str());
    EXPECT_FALSE(BindUiProcServices());
    EXPECT_EQ(UiProcEntry(UI_MyDialogBox), nullptr);
    DdSetFolderForTest(nullptr);
}

}  // namespace

namespace {

// The logos of the real library: the Version page's mark centred where it is asked for; the document
// pages' logo has no pictures, so nothing is drawn.
TEST_F(Binding, TheVersionPageMarkIsDrawnCentredAndThePagesHaveNoLogo) {
    HMODULE dd = Load("ZELTOR_D.DLL");
    ASSERT_NE(dd, nullptr);
    // Both functions are looked up by name at run time, so the compiler cannot check these
    // signatures against the library; they have to be kept in step by hand.
    typedef BOOL(WINAPI * Version)(HDC, HWND, LONG, LONG);
    typedef BOOL(WINAPI * Page)(HDC, HWND, const RECT*, WORD);
    auto version = reinterpret_cast<Version>(GetProcAddress(dd, "DrawLogoVersionTab"));
    auto page = reinterpret_cast<Page>(GetProcAddress(dd, "DrawLogoImage"));
    ASSERT_NE(version, nullptr);
    ASSERT_NE(page, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = 200;
    // A negative height puts row 0 first in memory. At 32 bits a pixel the rows have no padding,
    // so pixel (x, y) is element y * 200 + x.
    bmi.bmiHeader.biHeight = -100;  // rows top first
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(target, nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    // The mask drops the unused top byte, leaving the three colour bytes to compare.
    auto pixel = [&](int x, int y) { return static_cast<const uint32_t*>(bits)[y * 200 + x] & 0xFFFFFFu; };
    RECT all{0, 0, 200, 100};
    // A white ground makes whatever gets drawn visible as a change of colour.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HWND window = CreateWindowExW(0, u"#32770", u"", 0, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(page(dc, window, &all, 1));
    EXPECT_EQ(pixel(100, 50), 0xFFFFFFu);
    EXPECT_TRUE(version(dc, window, 100, 50));
    // Eight rows above the centre (100, 50) the mark must show, and 70 pixels to the left of it
    // the ground must still be white.
    EXPECT_NE(pixel(100, 42), 0xFFFFFFu) << "the mark around its centre";
    EXPECT_EQ(pixel(30, 50), 0xFFFFFFu) << "nothing beyond the mark";
    DestroyWindow(window);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    FreeLibrary(dd);
}

}  // namespace
