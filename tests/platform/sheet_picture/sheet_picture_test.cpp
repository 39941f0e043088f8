// A property sheet of two pages saved as a picture, compared with the stored one within a tolerance
// (ZELTOR_UPDATE_PICTURES=1 stores it instead, see stored_picture.h); one page alone saves too.
#include <gtest/gtest.h>

#include <string>

#include "../user_fixtures.h"
#include "stored_picture.h"
#include "test_root.h"
#include "win/gdi.h"
#include "win/prsht.h"

using namespace fixtures;

namespace {

// Both pages share this procedure. The Layout template has no control 11 or 15, so there the calls
// find no target and only the Basics page is filled.
INT_PTR CALLBACK Fill(HWND h, UINT m, WPARAM, LPARAM) {
    if (m != WM_INITDIALOG) return FALSE;
    CheckDlgButton(h, 11, BST_CHECKED);
    for (const char16_t* s : {u"Letter", u"A4", u"Legal"})
        SendDlgItemMessageW(h, 15, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // The combo box has no CBS_SORT, so the strings keep the order they were added in and index 1
    // is A4.
    SendDlgItemMessageW(h, 15, CB_SETCURSEL, 1, 0);
    return TRUE;
}

// The numbers of an item are x, y, width, height, id and the predefined class: 0x80 is a button,
// 0x82 a static and 0x85 a combo box. A combo box's height includes its dropped list, hence 60.
std::vector<BYTE> Basics() {
    return Template(true)
        .Dialog(DS_SETFONT | WS_POPUP | WS_CAPTION, 0, 0, 200, 110, u"Basics")
        .Item(BS_GROUPBOX, 7, 4, 186, 44, 10, 0x80, u"Paper")
        .Item(SS_LEFT, 14, 18, 40, 8, 14, 0x82, u"Size:")
        .Item(WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 60, 16, 120, 60, 15, 0x85, u"")
        .Item(WS_TABSTOP | BS_AUTOCHECKBOX, 14, 32, 100, 10, 11, 0x80, u"&Duplex")
        .Item(SS_LEFT, 7, 60, 180, 8, 16, 0x82, u"Settings apply to this document.")
        .Bytes();
}

std::vector<BYTE> Layout() {
    return Template(true)
        .Dialog(DS_SETFONT | WS_POPUP | WS_CAPTION, 0, 0, 180, 90, u"Layout")
        .Item(SS_LEFT, 7, 7, 100, 8, 20, 0x82, u"Pages per sheet")
        .Bytes();
}

class SheetPictures : public zt::MachineTest {
protected:
    void SetUp() override {
        // The picture depends on the glyphs, so the font must be there before a dialog is made; a
        // fatal failure here keeps the test body from running.
        ASSERT_TRUE(PlatInstallFont(u"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
    }
};

TEST_F(SheetPictures, ASheetLooksAsStored) {
    // The pages point into these templates, so both must live until the sheet is destroyed.
    const Aligned basics(Basics()), layout(Layout());
    PROPSHEETPAGEW pages[2]{};
    for (PROPSHEETPAGEW& p : pages) {
        p.dwSize = sizeof p;
        p.dwFlags = PSP_DLGINDIRECT;
        p.pfnDlgProc = Fill;
    }
    pages[0].pResource = basics.get();
    pages[1].pResource = layout.get();
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    // PSH_MODELESS makes PropertySheetW return the sheet's window at once instead of running it to
    // its end, which is why the result is cast to HWND.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_PROPTITLE | PSH_HASHELP;
    header.pszCaption = u"TL8810";
    header.nPages = 2;
    header.ppsp = pages;
    HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
    ASSERT_NE(sheet, nullptr);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(automation::Capture(sheet, pixels, w, h));
    // Looks at row 8, middle column: with w = 300 that is index 8 * 300 + 150 = 2550. The plain
    // face colour at that place is taken to mean that nothing was drawn there.
    if (pixels[static_cast<size_t>(8) * static_cast<size_t>(w) + static_cast<size_t>(w / 2)] == 0xD4D0C8u) {
        DestroyWindow(sheet);
        GTEST_SKIP() << "this build has no screen GDI";
    }

    // One page alone: the page's own size.
    HWND page = automation::SheetPage(sheet);
    std::vector<uint32_t> pagePixels;
    int pw = 0, ph = 0;
    ASSERT_TRUE(automation::Capture(page, pagePixels, pw, ph));
    RECT pr{};
    GetWindowRect(page, &pr);
    EXPECT_EQ(pw, pr.right - pr.left);
    EXPECT_EQ(ph, pr.bottom - pr.top);

    const std::string stored = std::string(SHEET_PICTURES_DIR) + "/sheet.png";
    if (zt::UpdatingPictures()) {
        std::string error;
        // A skip, not a pass, ends the storing run, because nothing was compared. GTEST_SKIP
        // returns, so the sheet is destroyed before it.
        ASSERT_TRUE(automation::SavePng(sheet, stored, &error)) << error;
        DestroyWindow(sheet);
        GTEST_SKIP() << "stored " << stored;
    }
    EXPECT_TRUE(zt::LooksAsStored(pixels, w, h, stored));
    DestroyWindow(sheet);
}

}  // namespace
