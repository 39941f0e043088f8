// The owner-draw helpers on a 32-bit surface: the background colour by state and control kind, and the
// warning icon and the text with their places and colours.
#include <gtest/gtest.h>

#include <cstring>

#include "owner_draw.h"
#include "test_root.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/user.h"

namespace {

// Calls the drawing helpers on a 120 by 16 memory bitmap and reads its pixels back to compare them
// with system colours. Item wraps the shared device context in a draw request, and At turns a
// stored pixel into a colour that can be compared with GetSysColor. The cases of a test reuse one
// surface, so each paints the background first to cover what the previous case drew.
class OwnerDraw : public ::testing::Test {
protected:
    void SetUp() override {
        // The stock font stands in with a face of the machine: without one no text is drawn at all.
        ASSERT_TRUE(PlatInstallFont(u"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = 120;
        // The negative height makes the bitmap top-down: row 0 is the top row, which the index y *
        // 120 + x in At relies on.
        info.bmiHeader.biHeight = -16;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        ASSERT_NE(bitmap_, nullptr);
        old_ = SelectObject(dc_, bitmap_);
    }
    void TearDown() override {
        // A bitmap cannot be deleted while it is selected into a device context, so the old object
        // goes back first. Deleting the bitmap also ends the life of bits_.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    DRAWITEMSTRUCT Item(UINT type, UINT state) {
        DRAWITEMSTRUCT d{};
        d.CtlType = type;
        d.itemState = state;
        d.hDC = dc_;
        d.rcItem = {0, 0, 120, 16};
        return d;
    }
    // The pixel as a COLORREF (the surface holds BGRA).
    COLORREF At(int x, int y) const {
        // The stored pixel has blue in its low byte, a COLORREF has red there: 0x00FF8000 is read
        // as red FF, green 80, blue 00 and becomes 0x000080FF.
        const DWORD p = bits_[y * 120 + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    zt::ScopedRoot root_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    DWORD* bits_ = nullptr;
};

TEST_F(OwnerDraw, BackgroundByStateAndControl) {
    // Disabled changes the colour of a combo box item, selected or not, but leaves a list box item
    // as it would be without it.
    const struct {
        UINT type, state;
        int colour;
    } cases[] = {
        {ODT_COMBOBOX, 0, COLOR_WINDOW},
        {ODT_COMBOBOX, ODS_SELECTED, COLOR_HIGHLIGHT},
        {ODT_COMBOBOX, ODS_SELECTED | ODS_DISABLED, COLOR_INACTIVECAPTION},
        {ODT_COMBOBOX, ODS_DISABLED, COLOR_BTNFACE},
        {ODT_LISTBOX, ODS_SELECTED | ODS_DISABLED, COLOR_HIGHLIGHT},
        {ODT_LISTBOX, ODS_DISABLED, COLOR_WINDOW},
    };
    for (const auto& c : cases) {
        const DRAWITEMSTRUCT d = Item(c.type, c.state);
        DrawItemBackground(&d);
        EXPECT_EQ(At(60, 8), GetSysColor(c.colour)) << c.type << " " << c.state;
    }
}

TEST_F(OwnerDraw, IconAndTextByState) {
    const struct {
        UINT type, state;
        WORD icon;
        int indent, background, text;
    } cases[] = {
        {ODT_COMBOBOX, 0, 32515, 20, COLOR_WINDOW, COLOR_WINDOWTEXT},
        {ODT_COMBOBOX, ODS_SELECTED, 32515, 20, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT},
        {ODT_COMBOBOX, ODS_DISABLED, 0, 20, COLOR_BTNFACE, COLOR_GRAYTEXT},
        {ODT_COMBOBOX, ODS_COMBOBOXEDIT, 0, 4, COLOR_WINDOW, COLOR_WINDOWTEXT},
        {ODT_COMBOBOX, ODS_COMBOBOXEDIT, 32515, 20, COLOR_WINDOW, COLOR_WINDOWTEXT},
        {ODT_LISTBOX, ODS_SELECTED, 0, 20, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT},
    };
    for (const auto& c : cases) {
        const DRAWITEMSTRUCT d = Item(c.type, c.state);
        DrawItemBackground(&d);
        DrawIconTextItem(&d, c.icon, u"Hello");
        const COLORREF back = GetSysColor(c.background), ink = GetSysColor(c.text);
        // Left of the indent: the icon's pixels, or nothing but the background.
        int firstInk = -1, leftPixels = 0;
        for (int x = 0; x < 120; ++x)
            for (int y = 0; y < 16; ++y) {
                const COLORREF p = At(x, y);
                if (x < c.indent && p != back) ++leftPixels;
                // With an icon the search starts at column 16, so icon pixels that happen to have
                // the text colour are not taken for text.
                if (x >= (c.icon ? 16 : 0) && p == ink && (firstInk < 0 || x < firstInk)) firstInk = x;
            }
        // Also fails when no text was drawn, because firstInk is then still -1.
        EXPECT_GE(firstInk, c.indent) << c.state << " " << c.icon;
        // Allows for the blank columns before the first letter: with an indent of 20, ink may
        // start at 20 to 23.
        EXPECT_LE(firstInk, c.indent + 3) << "the text starts at its indent";
        if (c.icon) {
            EXPECT_GT(leftPixels, 40) << "the warning icon at the left edge";
            EXPECT_EQ(At(0, 0), back) << "the icon is drawn through its mask";
        } else {
            // Text that starts before its indent would be counted here too.
            EXPECT_EQ(leftPixels, 0) << "no icon";
        }
    }
    // Without text only the icon is drawn; a missing DC or item draws nothing.
    const DRAWITEMSTRUCT d = Item(ODT_COMBOBOX, 0);
    DrawItemBackground(&d);
    DrawIconTextItem(&d, 0, nullptr);
    for (int x = 0; x < 120; x += 7) EXPECT_EQ(At(x, 8), GetSysColor(COLOR_WINDOW));
    DrawIconTextItem(nullptr, 32515, u"Hello");
    DRAWITEMSTRUCT noDc = d;
    // Only the copy loses its device context; the call passes by returning.
    noDc.hDC = nullptr;
    DrawIconTextItem(&noDc, 32515, u"Hello");
}

}  // namespace
