// The watermark sample on a display of 256 colours: the picture reaches the screen through the
// sample's own palette, so the watermark colour shows as itself and not as the nearest system colour.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "dproc_fixture.h"
#include "oemdev.h"
#include "framework/page_neighbours.h"
#include "dialogs/watermark/watermark_sample.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/user.h"

namespace {

constexpr DWORD kRgb(BYTE r, BYTE g, BYTE b) { return (DWORD(r) << 16) | (DWORD(g) << 8) | b; }

BITMAPINFO TopDown32(LONG side) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = side;
    info.bmiHeader.biHeight = -side;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

class WatermarkSampleDisplay : public dt::ServicesTest {
protected:
    void SetUp() override {
        dt::ServicesTest::SetUp();
        std::ifstream in(zt::BinDir() + "/ZELTOR_D.ZPD", std::ios::binary);
        LoadModelBytes(mt::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        dialog_ = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 200, nullptr, nullptr, nullptr,
                                  nullptr);
        ASSERT_NE(dialog_, nullptr);
        HWND control = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 10, 10, 160, 160, dialog_,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(1693)), nullptr, nullptr);
        ASSERT_NE(control, nullptr);
    }
    void TearDown() override {
        PlatSetDisplayBitsPerPixel(32);
        if (dialog_) DestroyWindow(dialog_);
        dt::ServicesTest::TearDown();
    }
    // A repeated bold watermark in the colour over an A4 sample; the colours the control then shows.
    std::set<DWORD> DrawnColours(COLORREF colour) {
        OEMDEV o = {};
        WatermarkRecord& w = o.WmkInfo;
        const char16_t text[] = u"SAMPLE";
        std::memcpy(w.szWmkStr, text, sizeof text);
        const char16_t face[] = u"DejaVu Sans";
        std::memcpy(w.szFontName, face, sizeof face);
        w.nStyle = 3;
        w.wSize = 72;
        w.crColor = static_cast<LONG>(colour);
        w.wFrame = 1;
        w.bMultiStamp = 1;
        o.nColorMode = 3;
        BYTE sample[300] = {};
        const LONG paper[12] = {0, 0, 2100, 2970, 0, 0, 827, 1169, 0, 0, 595, 841};
        std::memcpy(sample, paper, sizeof paper);
        SetupTextFont(sample, &w);
        HWND control = GetDlgItem(dialog_, 1693);
        DrawWatermarkSample(sample, dialog_, &o);

        // Read the control back through a 32-bit picture.
        HDC screen = GetDC(control);
        HDC memory = CreateCompatibleDC(screen);
        BITMAPINFO info = TopDown32(160);
        void* bits = nullptr;
        HBITMAP picture = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memory, picture);
        BitBlt(memory, 0, 0, 160, 160, screen, 0, 0, SRCCOPY);
        std::set<DWORD> colours;
        for (int i = 0; bits && i < 160 * 160; ++i) colours.insert(static_cast<const DWORD*>(bits)[i] & 0xFFFFFF);
        SelectObject(memory, old);
        DeleteObject(picture);
        DeleteDC(memory);
        ReleaseDC(control, screen);
        return colours;
    }
    HWND dialog_ = nullptr;
};

TEST_F(WatermarkSampleDisplay, A256ColourDisplayShowsTheWatermarkColourThroughTheSamplesPalette) {
    const COLORREF colour = RGB(0x20, 0x60, 0xC0);  // no colour of the system palette
    const DWORD shown = kRgb(0x20, 0x60, 0xC0);

    PlatSetDisplayBitsPerPixel(8);
    HDC dc = GetDC(dialog_);
    ASSERT_EQ(GetDeviceCaps(dc, BITSPIXEL), 8);
    ReleaseDC(dialog_, dc);
    const std::set<DWORD> eight = DrawnColours(colour);
    EXPECT_EQ(eight.count(shown), 1u);
    // Every colour shown is one of the sample's palette: the system's static colours, white, the
    // watermark colour and its tint.
    std::set<DWORD> palette = {kRgb(255, 255, 255), shown, kRgb(0x20 / 2 + 125, 0x60 / 2 + 125, 0xC0 / 2 + 125)};
    for (int i = 0; i < 253; ++i) {
        const PALETTEENTRY e = {};
        PALETTEENTRY got[1] = {e};
        HDC d = GetDC(dialog_);
        GetSystemPaletteEntries(d, static_cast<UINT>(i), 1, got);
        ReleaseDC(dialog_, d);
        palette.insert(kRgb(got[0].peRed, got[0].peGreen, got[0].peBlue));
    }
    for (DWORD c : eight) EXPECT_EQ(palette.count(c), 1u) << std::hex << c;

    // A copy without the sample's palette would show the nearest system colour instead.
    HWND control = GetDlgItem(dialog_, 1693);
    HDC screen = GetDC(control);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP plain = CreateCompatibleBitmap(screen, 4, 4);
    HGDIOBJ old = SelectObject(memory, plain);
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT all{0, 0, 4, 4};
    FillRect(memory, &all, brush);
    BitBlt(screen, 0, 0, 4, 4, memory, 0, 0, SRCCOPY);
    BitBlt(memory, 0, 0, 4, 4, screen, 0, 0, SRCCOPY);
    BITMAPINFO info = TopDown32(4);
    DWORD pixels[16] = {};
    SelectObject(memory, old);
    GetDIBits(memory, plain, 0, 4, pixels, &info, DIB_RGB_COLORS);
    EXPECT_NE(pixels[0] & 0xFFFFFF, shown);
    DeleteObject(brush);
    DeleteObject(plain);
    DeleteDC(memory);
    ReleaseDC(control, screen);

    // On a true-colour display the picture goes across as drawn.
    PlatSetDisplayBitsPerPixel(32);
    EXPECT_EQ(DrawnColours(colour).count(shown), 1u);
}

}  // namespace
