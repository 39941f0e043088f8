// A small dialog saved as a picture, compared with the stored one within a tolerance
// (ZELTOR_UPDATE_PICTURES=1 stores it instead, see stored_picture.h).
#include <gtest/gtest.h>

#include <string>

#include "../user_fixtures.h"
#include "stored_picture.h"
#include "test_root.h"
#include "win/gdi.h"

using namespace fixtures;

namespace {

// Builds a dialog template in memory, creates the dialog with Fill as its procedure, captures its
// pixels and compares them with a stored PNG. SmallDialog and Fill meet only in the control ids,
// so an id changed in one must change in the other. The fixture installs the font before the
// dialog is created. Unless a check fails first, the test ends in one of three ways: skipped for
// want of drawn pixels, skipped after storing a new picture, or compared.
INT_PTR CALLBACK Fill(HWND h, UINT m, WPARAM, LPARAM) {
    if (m != WM_INITDIALOG) return FALSE;
    CheckDlgButton(h, 11, BST_CHECKED);
    // Checks 13 and clears the rest of the range 12 to 13.
    CheckRadioButton(h, 12, 13, 13);
    for (const char16_t* s : {u"Letter", u"A4", u"Legal"})
        SendDlgItemMessageW(h, 15, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // Indexes count from 0 and neither list has a sort style, so 1 picks A4 here and 0 picks Plain
    // below.
    SendDlgItemMessageW(h, 15, CB_SETCURSEL, 1, 0);
    for (const char16_t* s : {u"Plain", u"Bond", u"Heavy"})
        SendDlgItemMessageW(h, 16, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendDlgItemMessageW(h, 16, LB_SETCURSEL, 0, 0);
    return TRUE;
}

// Places and sizes are in dialog units, so the pixel size follows the font; a change here, even of
// a text, calls for a new stored picture.
std::vector<BYTE> SmallDialog() {
    return Template(true)
        .Dialog(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 186, 96, u"Print Settings")
        .Item(BS_GROUPBOX, 7, 4, 86, 50, 10, 0x80, u"Options")
        .Item(WS_TABSTOP | BS_AUTOCHECKBOX, 14, 16, 70, 10, 11, 0x80, u"&Duplex")
        .Item(WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 14, 28, 70, 10, 12, 0x80, u"Portrait")
        .Item(BS_AUTORADIOBUTTON, 14, 40, 70, 10, 13, 0x80, u"Landscape")
        .Item(SS_LEFT, 100, 8, 36, 8, 14, 0x82, u"Copies:")
        .Item(WS_TABSTOP | ES_NUMBER | WS_BORDER, 138, 6, 40, 12, 17, 0x81, u"3")
        .Item(WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 100, 24, 78, 60, 15, 0x85, u"")
        .Item(WS_TABSTOP | LBS_NOTIFY | WS_BORDER, 100, 42, 78, 30, 16, 0x83, u"")
        .Item(WS_TABSTOP | BS_DEFPUSHBUTTON, 75, 76, 50, 14, IDOK, 0x80, u"OK")
        .Item(WS_TABSTOP, 129, 76, 50, 14, IDCANCEL, 0x80, u"Cancel")
        .Bytes();
}

// The dialog font's face, installed in the test's machine root.
class Pictures : public zt::MachineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(PlatInstallFont(u"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
    }
};

TEST_F(Pictures, ASmallDialogLooksAsStored) {
    const Aligned t(SmallDialog());
    HWND dlg = CreateDialogIndirectParamW(nullptr, t.get(), nullptr, Fill, 0);
    ASSERT_NE(dlg, nullptr);
    ShowWindow(dlg, SW_SHOW);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(automation::Capture(dlg, pixels, w, h));
    RECT wr{};
    GetWindowRect(dlg, &wr);
    // The capture covers the whole window with its frame and caption, not just the client area.
    EXPECT_EQ(w, wr.right - wr.left);
    EXPECT_EQ(h, wr.bottom - wr.top);

    // Pixels need the screen GDI; a build without it paints nothing (not even the caption).
    if (pixels[static_cast<size_t>(8) * static_cast<size_t>(w) + static_cast<size_t>(w / 2)] == 0xD4D0C8u) {
        // GTEST_SKIP leaves the test at once, so the dialog has to be destroyed before it.
        DestroyWindow(dlg);
        GTEST_SKIP() << "this build has no screen GDI";
    }
    const std::string stored = std::string(USER_PICTURES_DIR) + "/small_dialog.png";
    // A run that stores the picture has compared nothing, so it reports a skip rather than a pass.
    if (zt::UpdatingPictures()) {
        std::string error;
        ASSERT_TRUE(automation::SavePng(dlg, stored, &error)) << error;
        DestroyWindow(dlg);
        GTEST_SKIP() << "stored " << stored;
    }
    EXPECT_TRUE(zt::LooksAsStored(pixels, w, h, stored));
    // The picture shows a dialog: caption colour across the top, button face in the middle.
    const uint32_t caption = pixels[static_cast<size_t>(8) * static_cast<size_t>(w) + static_cast<size_t>(w / 2)];
    // Pixels lie row by row, so the index is row * w + column: here 6 rows above the bottom edge,
    // in column 8.
    const uint32_t face = pixels[static_cast<size_t>(h - 6) * static_cast<size_t>(w) + 8];
    EXPECT_EQ(caption, 0x0A246Au);
    EXPECT_EQ(face, 0xD4D0C8u);
    DestroyWindow(dlg);
}

}  // namespace
