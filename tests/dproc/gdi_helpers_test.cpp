// A bitmap's size packed into one value, and the logical palette of a DIB's colour table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/gdi_helpers.h"
#include "win/gdi.h"

namespace {

// The height fills the upper 32 bits and the width the lower: 480 is 0x1E0 and 640 is 0x280. A
// width of 70000, 0x11170, shows that neither half is cut to 16 bits.
TEST(GdiHelpers, BitmapSizePacking) {
    const struct {
        int width, height;
        ULONGLONG want;
    } cases[] = {
        {640, 480, 0x000001E000000280ull},
        {1, 1, 0x0000000100000001ull},
        {70000, 3, 0x0000000300011170ull},
    };
    for (const auto& c : cases) {
        HBITMAP bm = CreateBitmap(c.width, c.height, 1, 1, nullptr);
        ASSERT_NE(bm, nullptr);
        EXPECT_EQ(GetBitmapSize(bm), c.want) << c.width << "x" << c.height;
        DeleteObject(bm);
        // Only the value of the handle is left here; the call must notice that no object stands
        // behind it.
        EXPECT_EQ(GetBitmapSize(bm), 0u) << "a deleted bitmap";
    }
    EXPECT_EQ(GetBitmapSize(nullptr), 0u);
    LOGFONTW lf{};
    HFONT font = CreateFontIndirectW(&lf);
    EXPECT_EQ(GetBitmapSize(reinterpret_cast<HBITMAP>(font)), 0u) << "a font gives no BITMAP";
    DeleteObject(font);
}

// A DIB header with a colour table of `colours` entries: entry i is blue i, green i + 1, red i + 2.
std::vector<BYTE> Dib(WORD bits, DWORD clrUsed, DWORD colours) {
    // The 16 extra bytes of 0xEE behind the table are a marker: colours read past its end would
    // differ from the expected ones.
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + 4 * colours + 16, 0xEE);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 4;
    h.biHeight = 4;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biClrUsed = clrUsed;
    std::memcpy(dib.data(), &h, sizeof h);
    for (DWORD i = 0; i < colours; ++i) {
        // A RGBQUAD stores blue first and ends with a reserved byte. The 0x77 placed there must
        // not turn up in peFlags, which the test expects to be 0.
        const RGBQUAD q = {BYTE(i), BYTE(i + 1), BYTE(i + 2), 0x77};
        std::memcpy(dib.data() + sizeof h + 4 * i, &q, 4);
    }
    return dib;
}

TEST(GdiHelpers, PaletteOfADibColourTable) {
    // With clrUsed 0 the count follows the depth, 2 to the power of bits up to 8 bits, and deeper
    // images get an empty palette. A declared 300 at 4 bits is held to 16.
    const struct {
        WORD bits;
        DWORD clrUsed, colours, want;
    } cases[] = {
        {1, 0, 2, 2},
        {4, 0, 16, 16},
        {8, 0, 256, 256},
        {24, 0, 0, 0},
        {32, 0, 0, 0},
        {16, 0, 0, 0},
        // A table that declares fewer colours is read no further than them.
        {8, 16, 16, 16},
        {4, 300, 16, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.clrUsed << " used");
        const auto dib = Dib(c.bits, c.clrUsed, c.colours);
        HPALETTE pal = CreateDIBPalette(reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()));
        ASSERT_NE(pal, nullptr);
        // Without a buffer GetPaletteEntries returns the number of entries.
        ASSERT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), c.want);
        // One entry more than wanted, so the vector is not empty and data() is usable when want is
        // 0.
        std::vector<PALETTEENTRY> got(c.want + 1);
        ASSERT_EQ(GetPaletteEntries(pal, 0, c.want, got.data()), c.want);
        for (DWORD i = 0; i < c.want; ++i) {
            EXPECT_EQ(got[i].peRed, BYTE(i + 2));
            EXPECT_EQ(got[i].peGreen, BYTE(i + 1));
            EXPECT_EQ(got[i].peBlue, BYTE(i));
            EXPECT_EQ(got[i].peFlags, 0);
        }
        EXPECT_TRUE(DeleteObject(pal));
    }
    EXPECT_EQ(CreateDIBPalette(nullptr), nullptr);
    // The same header and table as the third row above, so only the changed biSize can cause the
    // refusal.
    auto core = Dib(8, 0, 256);
    reinterpret_cast<BITMAPINFOHEADER*>(core.data())->biSize = 12;  // not a BITMAPINFOHEADER
    EXPECT_EQ(CreateDIBPalette(reinterpret_cast<const BITMAPINFOHEADER*>(core.data())), nullptr);
}

}  // namespace
