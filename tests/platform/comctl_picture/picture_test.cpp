// A small dialog of common controls saved as a picture, compared with the stored one within a tolerance
// (ZELTOR_UPDATE_PICTURES=1 stores it instead, see stored_picture.h).
#include <gtest/gtest.h>

#include <string>

#include "../user_fixtures.h"
#include "stored_picture.h"
#include "test_root.h"
#include "win/commctrl.h"
#include "win/gdi.h"

using namespace fixtures;

namespace {

// Creates a dialog from a template in memory, captures its pixels and holds them against a stored
// PNG. SmallDialog lays out the controls, and Fill gives them their contents on WM_INITDIALOG,
// finding them by the ids 20, 21, 23 and 24, so the two must change together. When pictures are
// being updated the test writes the PNG and stops, so neither the comparison nor the check of the
// selected row runs.
void AddRow(HWND lv, int i, const char16_t* name, const char16_t* size, const char16_t* tray) {
    LVITEMW it{};
    it.mask = LVIF_TEXT;
    it.iItem = i;
    it.pszText = const_cast<LPWSTR>(name);
    SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
    // The insert takes subitem 0 only; the other cells are set afterwards on row i, which must
    // exist by then, so rows are added in the order 0, 1, 2.
    it.iSubItem = 1;
    it.pszText = const_cast<LPWSTR>(size);
    SendMessageW(lv, LVM_SETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
    it.iSubItem = 2;
    it.pszText = const_cast<LPWSTR>(tray);
    SendMessageW(lv, LVM_SETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
}

INT_PTR CALLBACK Fill(HWND h, UINT m, WPARAM, LPARAM) {
    if (m != WM_INITDIALOG) return FALSE;
    HWND lv = GetDlgItem(h, 20);
    SendMessageW(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES);
    const struct {
        const char16_t* title;
        int width;
    } columns[] = {{u"Paper", 70}, {u"Size", 60}, {u"Tray", 50}};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNW c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH;
        c.pszText = const_cast<LPWSTR>(columns[i].title);
        c.cx = columns[i].width;
        SendMessageW(lv, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&c));
    }
    AddRow(lv, 0, u"Plain", u"A4", u"Tray 1");
    AddRow(lv, 1, u"Bond", u"Letter", u"Tray 2");
    AddRow(lv, 2, u"Heavy", u"A3", u"Bypass");
    LVITEMW st{};
    // State image 2 is the ticked box of LVS_EX_CHECKBOXES, so row 1 ends up selected, focused and
    // ticked; stateMask limits the change to these bits.
    st.state = LVIS_SELECTED | LVIS_FOCUSED | INDEXTOSTATEIMAGEMASK(2);
    st.stateMask = LVIS_SELECTED | LVIS_FOCUSED | LVIS_STATEIMAGEMASK;
    SendMessageW(lv, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&st));
    HWND track = GetDlgItem(h, 21);
    SendMessageW(track, TBM_SETRANGE, FALSE, MAKELPARAM(0, 10));
    SendMessageW(track, TBM_SETTICFREQ, 1, 0);
    SendMessageW(track, TBM_SETPOS, TRUE, 7);
    HWND ud = GetDlgItem(h, 23);
    // With UDS_SETBUDDYINT the position is written as text into the buddy, so 12 shows in edit 22.
    SendMessageW(ud, UDM_SETRANGE32, 1, 999);
    SendMessageW(ud, UDM_SETPOS32, 0, 12);
    HWND progress = GetDlgItem(h, 24);
    SendMessageW(progress, PBM_SETPOS, 60, 0);
    return TRUE;
}

// UDS_AUTOBUDDY takes the window before it in z-order as the buddy, so edit 22 has to stay
// directly ahead of up-down 23.
std::vector<BYTE> SmallDialog() {
    return Template(true)
        .Dialog(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 200, 140, u"Trays")
        .Item(WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL, 7, 7, 186, 56, 20, 0, u"",
              WC_LISTVIEWW)
        .Item(WS_TABSTOP | TBS_AUTOTICKS, 7, 68, 120, 20, 21, 0, u"", TRACKBAR_CLASSW)
        .Item(WS_TABSTOP | ES_NUMBER | WS_BORDER, 135, 70, 40, 12, 22, 0x81, u"")
        .Item(UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 175, 70, 10, 12, 23, 0, u"",
              UPDOWN_CLASSW)
        .Item(0, 7, 94, 186, 10, 24, 0, u"", PROGRESS_CLASSW)
        .Item(WS_TABSTOP | BS_DEFPUSHBUTTON, 89, 118, 50, 14, IDOK, 0x80, u"OK")
        .Item(WS_TABSTOP, 143, 118, 50, 14, IDCANCEL, 0x80, u"Cancel")
        .Bytes();
}

class Pictures : public zt::MachineTest {
protected:
    void SetUp() override {
        // A failed assertion here keeps the test body from running, so no picture is compared or
        // stored without this font.
        ASSERT_TRUE(PlatInstallFont(u"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
        InitCommonControls();
    }
};

TEST_F(Pictures, ADialogOfCommonControlsLooksAsStored) {
    const Aligned t(SmallDialog());
    HWND dlg = CreateDialogIndirectParamW(nullptr, t.get(), nullptr, Fill, 0);
    ASSERT_NE(dlg, nullptr);
    ShowWindow(dlg, SW_SHOW);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(automation::Capture(dlg, pixels, w, h));
    const std::string stored = std::string(COMCTL_PICTURES_DIR) + "/common_controls.png";
    if (zt::UpdatingPictures()) {
        std::string error;
        ASSERT_TRUE(automation::SavePng(dlg, stored, &error)) << error;
        DestroyWindow(dlg);
        GTEST_SKIP() << "stored " << stored;
    }
    EXPECT_TRUE(zt::LooksAsStored(pixels, w, h, stored));
    // The selected row is drawn in the highlight colour across the list.
    HWND lv = GetDlgItem(dlg, 20);
    RECT row{};
    row.left = LVIR_BOUNDS;
    SendMessageW(lv, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
    POINT p{row.right - 5, (row.top + row.bottom) / 2};
    MapWindowPoints(lv, dlg, &p, 1);
    RECT wr{};
    GetWindowRect(dlg, &wr);
    POINT origin{0, 0};
    ClientToScreen(dlg, &origin);
    // p is in client coordinates while the picture is indexed from the window's corner, so the
    // offset of the client area is added: if that starts 3 right and 25 down, (180, 40) becomes
    // (183, 65).
    const int px = p.x + origin.x - wr.left, py = p.y + origin.y - wr.top;
    const COLORREF hi = GetSysColor(COLOR_HIGHLIGHT), bf = GetSysColor(COLOR_BTNFACE);
    // COLORREF holds red in its low byte and the picture holds blue there, so the two swap: RGB(0,
    // 120, 215) is 0x00D77800 and becomes 0x000078D7.
    const uint32_t highlight = ((hi & 0xFF) << 16) | (hi & 0xFF00) | ((hi >> 16) & 0xFF);
    const uint32_t face = ((bf & 0xFF) << 16) | (bf & 0xFF00) | ((bf >> 16) & 0xFF);
    const uint32_t seen = pixels[static_cast<size_t>(py) * static_cast<size_t>(w) + static_cast<size_t>(px)];
    // A list without the focus paints its selected row in the button face colour, so either colour
    // is accepted.
    EXPECT_TRUE(seen == highlight || seen == face) << std::hex << seen;
    DestroyWindow(dlg);
}

}  // namespace
