// Screen GDI: memory DCs and their bitmaps, blits with ROP3, stretches, shapes and fills, mapping modes,
// DIB transfers, text fitting, and stale handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "test_root.h"
#include "win/gdi.h"
#include "win/resources.h"

namespace {

// A 32-bit memory DC of w x h with its bitmap selected.
class Canvas {
public:
    // Keeps the bitmap the DC had at first, because a bitmap cannot be deleted while it is
    // selected.
    Canvas(int w, int h) : w_(w), h_(h) {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(nullptr, w, h);
        old_ = SelectObject(dc_, bitmap_);
    }
    // The order matters: the old bitmap goes back in first, since DeleteObject refuses one that is
    // selected.
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    // A copy would delete the same handles a second time.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    // The pixels as 0x00RRGGBB, top row first.
    std::vector<uint32_t> Pixels() const {
        std::vector<uint32_t> px(static_cast<size_t>(w_) * h_);
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = w_;
        // A negative height asks for the top row first, so pixel x, y is at y * w_ + x. Rows of
        // 32-bit pixels need no padding, which is why w_ * h_ elements are enough.
        bmi.bmiHeader.biHeight = -h_;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        // The result is the number of rows copied, so a partial read fails the test too.
        EXPECT_EQ(GetDIBits(dc_, bitmap_, 0, static_cast<UINT>(h_), px.data(), &bmi, DIB_RGB_COLORS), h_);
        return px;
    }
    // Copies the whole bitmap for a single pixel. Tests that look at many pixels call Pixels once
    // and index the result.
    uint32_t At(int x, int y) const { return Pixels()[static_cast<size_t>(y) * w_ + x]; }
    // Draws through the DC, so its mapping mode, origin and clip apply. It covers the whole bitmap
    // only while these are at their defaults.
    void Fill(COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        RECT r{0, 0, w_, h_};
        FillRect(dc_, &r, b);
        DeleteObject(b);
    }
    int w_, h_;

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

// A COLORREF has red in its low byte, the pixels have blue there: RGB(200, 0, 0) is 0x0000C8 and
// becomes 0xC80000.
uint32_t Rgb32(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

// Works out a raster operation bit by bit, as a slow model to check the blits against. The
// pattern, source and destination bits form a number from 0 to 7, and that bit of the code is the
// result. SRCCOPY has the code 0xCC, binary 11001100: bits 2, 3, 6 and 7 are set, which are those
// where the source bit is 1.
uint32_t Reference(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    uint32_t out = 0;
    for (int b = 0; b < 24; ++b) {
        const int i = static_cast<int>(((p >> b) & 1) << 2 | ((s >> b) & 1) << 1 | ((d >> b) & 1));
        out |= static_cast<uint32_t>((code >> i) & 1) << b;
    }
    return out;
}

}  // namespace

TEST(ScreenGdi, BlitsCombineSourcePatternAndDestinationByTheirCode) {
    // The two numeric codes use all three inputs. 0xB8 keeps the destination where the source bit
    // is 1 and takes the brush where it is 0; 0xE2 does the opposite.
    const DWORD rops[] = {SRCCOPY, SRCAND,    SRCINVERT, SRCPAINT,  SRCERASE,  NOTSRCCOPY, MERGECOPY,  MERGEPAINT,
                          PATCOPY, PATINVERT, PATPAINT,  DSTINVERT, BLACKNESS, WHITENESS,  0x00B8074A, 0x00E20746};
    // The red bytes 0x3C, 0x99 and 0x55 alone contain all eight combinations of source,
    // destination and brush bits, so a wrong entry for any of them changes the result.
    const COLORREF srcColor = RGB(0x3C, 0xA5, 0x0F), dstColor = RGB(0x99, 0x12, 0xF0),
                   brushColor = RGB(0x55, 0xC3, 0x81);
    for (DWORD rop : rops) {
        SCOPED_TRACE(rop);
        Canvas src(6, 4), dst(6, 4);
        src.Fill(srcColor);
        dst.Fill(dstColor);
        HBRUSH brush = CreateSolidBrush(brushColor);
        // The brush selected into the destination is the pattern of the operation. It is selected
        // out again below before it is deleted.
        HGDIOBJ old = SelectObject(dst.dc(), brush);
        ASSERT_TRUE(BitBlt(dst.dc(), 1, 1, 3, 2, src.dc(), 0, 0, rop));
        SelectObject(dst.dc(), old);
        DeleteObject(brush);
        const auto px = dst.Pixels();
        // The code is in bits 16 to 23: SRCCOPY is 0x00CC0020, which gives 0xCC.
        const uint32_t expected =
            Reference(static_cast<uint8_t>(rop >> 16), Rgb32(brushColor), Rgb32(srcColor), Rgb32(dstColor));
        // The blit covers x 1 to 3 and y 1 to 2, so this and the next check look at opposite
        // corners. The top byte is masked off because the model works on 24 bits.
        EXPECT_EQ(px[1 * 6 + 1] & 0xFFFFFF, expected);
        EXPECT_EQ(px[2 * 6 + 3] & 0xFFFFFF, expected);
        EXPECT_EQ(px[0] & 0xFFFFFF, Rgb32(dstColor));  // outside the rectangle
        EXPECT_EQ(px[1 * 6 + 4] & 0xFFFFFF, Rgb32(dstColor));
    }
}

TEST(ScreenGdi, MaskCompositingWithAndAndXor) {
    // The usual transparent-picture trick: AND a mask (black where the picture is), then XOR the picture.
    Canvas dst(4, 1), mask(4, 1), picture(4, 1);
    dst.Fill(RGB(10, 20, 30));
    mask.Fill(RGB(255, 255, 255));
    picture.Fill(RGB(0, 0, 0));
    RECT left{0, 0, 2, 1};
    // A stock brush belongs to the system and is not deleted, unlike the red one made below.
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    FillRect(mask.dc(), &left, black);
    HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
    FillRect(picture.dc(), &left, red);
    DeleteObject(red);
    // White is all ones and keeps the destination; black clears it to 0. The XOR then puts red
    // onto the cleared pixels, while the picture's black changes nothing in the others.
    ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 4, 1, mask.dc(), 0, 0, SRCAND));
    ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 4, 1, picture.dc(), 0, 0, SRCINVERT));
    const auto px = dst.Pixels();
    EXPECT_EQ(px[0] & 0xFFFFFF, 0xC80000u);
    EXPECT_EQ(px[1] & 0xFFFFFF, 0xC80000u);
    // The untouched background: 10, 20, 30 is 0x0A, 0x14, 0x1E.
    EXPECT_EQ(px[2] & 0xFFFFFF, 0x0A141Eu);
    EXPECT_EQ(px[3] & 0xFFFFFF, 0x0A141Eu);
}

TEST(ScreenGdi, MonochromeBitmapsMeetColourThroughTextAndBackgroundColours) {
    Canvas colour(2, 1);
    HDC mono = CreateCompatibleDC(nullptr);
    HBITMAP bits = CreateCompatibleBitmap(mono, 2, 1);  // a fresh memory DC holds a monochrome bitmap
    BITMAP bm{};
    ASSERT_EQ(GetObjectW(bits, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 1);
    HGDIOBJ old = SelectObject(mono, bits);
    // On one bit per pixel BLACKNESS writes 0 and WHITENESS writes 1, which gives one pixel of
    // each kind to translate.
    PatBlt(mono, 0, 0, 1, 1, BLACKNESS);
    PatBlt(mono, 1, 0, 1, 1, WHITENESS);
    // The colours come from the DC drawn to, not from the monochrome one, so they are set here.
    SetTextColor(colour.dc(), RGB(255, 0, 0));
    SetBkColor(colour.dc(), RGB(0, 0, 255));
    ASSERT_TRUE(BitBlt(colour.dc(), 0, 0, 2, 1, mono, 0, 0, SRCCOPY));
    EXPECT_EQ(colour.At(0, 0) & 0xFFFFFF, 0xFF0000u);  // 0 bits: the text colour
    EXPECT_EQ(colour.At(1, 0) & 0xFFFFFF, 0x0000FFu);  // 1 bits: the background colour
    // Colour to monochrome: the source's background colour turns white, the rest black.
    SetBkColor(colour.dc(), RGB(255, 0, 0));
    // Pixel 0 is red by now and matches the background colour, so it becomes 1. Pixel 1 is blue
    // and becomes 0.
    ASSERT_TRUE(BitBlt(mono, 0, 0, 2, 1, colour.dc(), 0, 0, SRCCOPY));
    // DIB rows are padded to 4 bytes, even for two pixels of one bit.
    BYTE row[4] = {};
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 1, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
    // BITMAPINFO has room for one colour, but a 1-bit DIB has a table of two, which GetDIBits
    // fills in. The extra entry gives the second one a place.
    struct {
        BITMAPINFO bmi;
        RGBQUAD more[1];
    } withTable{info, {}};
    SelectObject(mono, old);
    ASSERT_EQ(GetDIBits(mono, bits, 0, 1, row, &withTable.bmi, DIB_RGB_COLORS), 1);
    // The leftmost pixel is the highest bit. 0xC0 keeps the two pixels there are, and 0x80 means
    // white, then black.
    EXPECT_EQ(row[0] & 0xC0, 0x80);
    DeleteObject(bits);
    DeleteDC(mono);
}

TEST(ScreenGdi, StretchModesAndMirroring) {
    Canvas src(2, 1), dst(4, 2);
    src.Fill(RGB(0, 0, 0));
    RECT right{1, 0, 2, 1};
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    FillRect(src.dc(), &right, white);
    // The call returns the mode before it, which shows that a new DC starts with BLACKONWHITE.
    EXPECT_EQ(SetStretchBltMode(dst.dc(), COLORONCOLOR), BLACKONWHITE);
    // Each source pixel becomes two wide and two high: x 0 and 1 are black, x 2 and 3 white.
    ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 4, 2, src.dc(), 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(dst.At(1, 1) & 0xFFFFFF, 0u);
    EXPECT_EQ(dst.At(2, 0) & 0xFFFFFF, 0xFFFFFFu);
    // A negative width runs to the left from its start: from x 3 with width -4 it covers 3 down to
    // 0, so black and white change sides.
    ASSERT_TRUE(StretchBlt(dst.dc(), 3, 0, -4, 2, src.dc(), 0, 0, 2, 1, SRCCOPY));  // mirrored
    EXPECT_EQ(dst.At(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(dst.At(3, 0) & 0xFFFFFF, 0u);
    // Shrinking two pixels onto one: BLACKONWHITE keeps black, WHITEONBLACK white, HALFTONE averages.
    struct Case {
        int mode;
        uint32_t expected;
    } cases[] = {{BLACKONWHITE, 0x000000}, {WHITEONBLACK, 0xFFFFFF}, {HALFTONE, 0x808080}};
    for (const Case& c : cases) {
        Canvas one(1, 1);
        SetStretchBltMode(one.dc(), c.mode);
        ASSERT_TRUE(StretchBlt(one.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 2, 1, SRCCOPY));
        EXPECT_EQ(one.At(0, 0) & 0xFFFFFF, c.expected) << c.mode;
    }
}

TEST(ScreenGdi, TransparentBltSkipsTheKeyColour) {
    Canvas src(2, 1), dst(2, 1);
    // Pixel 0 keeps the key colour and pixel 1 turns green below, so one of the two must be
    // skipped and the other copied.
    src.Fill(RGB(255, 0, 255));
    RECT right{1, 0, 2, 1};
    HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
    FillRect(src.dc(), &right, green);
    DeleteObject(green);
    dst.Fill(RGB(1, 2, 3));
    ASSERT_TRUE(TransparentBlt(dst.dc(), 0, 0, 2, 1, src.dc(), 0, 0, 2, 1, RGB(255, 0, 255)));
    EXPECT_EQ(dst.At(0, 0) & 0xFFFFFF, 0x010203u);
    EXPECT_EQ(dst.At(1, 0) & 0xFFFFFF, 0x008000u);
}

TEST(ScreenGdi, ShapesLeaveOutTheirRightAndBottomEdges) {
    Canvas c(12, 10);
    c.Fill(RGB(255, 255, 255));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ oldBrush = SelectObject(c.dc(), red);
    ASSERT_TRUE(Rectangle(c.dc(), 2, 2, 8, 6));  // black pen: frame at x 2 and 7, y 2 and 5
    auto px = c.Pixels();
    // Captures px by reference, so after each new px = c.Pixels() it reads the latest picture.
    const auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * 12 + x] & 0xFFFFFF; };
    EXPECT_EQ(at(2, 2), 0u);
    EXPECT_EQ(at(7, 5), 0u);
    EXPECT_EQ(at(7, 3), 0u);
    EXPECT_EQ(at(4, 3), 0xFF0000u);
    EXPECT_EQ(at(8, 3), 0xFFFFFFu);
    EXPECT_EQ(at(4, 6), 0xFFFFFFu);
    // Without a pen the fill is one pixel smaller each way.
    c.Fill(RGB(255, 255, 255));
    // Now only x 2 to 6 and y 2 to 4 are filled. The column 7 and the row 5, which held the frame
    // before, stay white.
    SelectObject(c.dc(), GetStockObject(NULL_PEN));
    ASSERT_TRUE(Rectangle(c.dc(), 2, 2, 8, 6));
    px = c.Pixels();
    EXPECT_EQ(at(2, 2), 0xFF0000u);
    EXPECT_EQ(at(6, 4), 0xFF0000u);
    EXPECT_EQ(at(7, 4), 0xFFFFFFu);
    EXPECT_EQ(at(6, 5), 0xFFFFFFu);
    // An ellipse fills its middle, not its corners.
    c.Fill(RGB(255, 255, 255));
    // The null pen is still selected, so the shape is drawn by its red fill alone.
    ASSERT_TRUE(Ellipse(c.dc(), 0, 0, 12, 10));
    px = c.Pixels();
    EXPECT_EQ(at(6, 5), 0xFF0000u);
    EXPECT_EQ(at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(at(11, 9), 0xFFFFFFu);
    // The red brush has to leave the DC before it can be deleted.
    SelectObject(c.dc(), oldBrush);
    DeleteObject(red);
}

TEST(ScreenGdi, LinesPolygonsAndMixes) {
    Canvas c(10, 10);
    c.Fill(RGB(255, 255, 255));
    MoveToEx(c.dc(), 1, 1, nullptr);
    ASSERT_TRUE(LineTo(c.dc(), 6, 1));
    POINT p;
    GetCurrentPositionEx(c.dc(), &p);
    // The position moves to the end point although its pixel is not drawn. A line that goes on
    // from there draws it, so a joint is not drawn twice.
    EXPECT_EQ(p.x, 6);
    auto px = c.Pixels();
    EXPECT_EQ(px[1 * 10 + 1] & 0xFFFFFF, 0u);
    EXPECT_EQ(px[1 * 10 + 5] & 0xFFFFFF, 0u);
    EXPECT_EQ(px[1 * 10 + 6] & 0xFFFFFF, 0xFFFFFFu);  // the last pixel is left out
    // R2_XORPEN twice gives back what was there.
    SetROP2(c.dc(), R2_XORPEN);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0x0F, 0xF0, 0x55));
    HGDIOBJ oldPen = SelectObject(c.dc(), pen);
    const POINT tri[] = {{0, 9}, {9, 9}, {5, 3}};
    // The second pass runs over the same pixels, and a value XORed twice with the same colour is
    // unchanged. The start point of the line is the sample.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(Polyline(c.dc(), tri, 3));
    px = c.Pixels();
    EXPECT_EQ(px[9 * 10 + 0] & 0xFFFFFF, 0xFFFFFFu);
    // Puts the old pen back first, as the pen made above is about to be deleted.
    SelectObject(c.dc(), oldPen);
    DeleteObject(pen);
    SetROP2(c.dc(), R2_COPYPEN);
    // Polygon with the winding rule fills a doubly wound centre.
    SelectObject(c.dc(), GetStockObject(NULL_PEN));
    SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
    SetPolyFillMode(c.dc(), WINDING);
    // The points go to every second tip of a five-pointed star, so the outline crosses itself and
    // runs around the centre twice. ALTERNATE would leave that centre unfilled; WINDING must fill
    // it.
    const POINT star[] = {{5, 0}, {8, 9}, {0, 3}, {10, 3}, {2, 9}};
    ASSERT_TRUE(Polygon(c.dc(), star, 5));
    EXPECT_EQ(c.At(5, 5) & 0xFFFFFF, 0u);
}

TEST(ScreenGdi, FillsFramesInversionAndFocus) {
    Canvas c(8, 8);
    c.Fill(RGB(100, 100, 100));
    // Kept to prove that the second focus rectangle removes the first one pixel for pixel.
    const auto before = c.Pixels();
    RECT r{1, 1, 7, 6};
    ASSERT_TRUE(DrawFocusRect(c.dc(), &r));
    EXPECT_NE(c.Pixels(), before);
    ASSERT_TRUE(DrawFocusRect(c.dc(), &r));  // drawn twice: gone
    EXPECT_EQ(c.Pixels(), before);
    ASSERT_TRUE(InvertRect(c.dc(), &r));
    // 255 - 100 is 155, or 0x9B. The rectangle ends before x 7 and y 6, so that pixel keeps 100,
    // or 0x64.
    EXPECT_EQ(c.At(1, 1) & 0xFFFFFF, 0x9B9B9Bu);
    EXPECT_EQ(c.At(7, 6) & 0xFFFFFF, 0x646464u);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    // The frame is one pixel wide and lies inside the rectangle, on x 1 and 6 and y 1 and 5. The
    // inside keeps its inverted grey.
    ASSERT_EQ(FrameRect(c.dc(), &r, blue), 1);
    EXPECT_EQ(c.At(1, 3) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(c.At(6, 5) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(c.At(3, 3) & 0xFFFFFF, 0x9B9B9Bu);
    DeleteObject(blue);
    // Edges: a raised one is light at the top left and dark at the bottom right; BF_ADJUST shrinks.
    RECT e{0, 0, 8, 8};
    ASSERT_TRUE(DrawEdge(c.dc(), &e, EDGE_RAISED, BF_RECT | BF_ADJUST));
    // The raised edge is made of two lines, so BF_ADJUST moves each side in by 2: left from 0 to
    // 2, bottom from 8 to 6.
    EXPECT_EQ(e.left, 2);
    EXPECT_EQ(e.bottom, 6);
    EXPECT_GT(c.At(0, 0) & 0xFF, c.At(7, 7) & 0xFF);
    RECT box{0, 0, 8, 8};
    EXPECT_TRUE(DrawFrameControl(c.dc(), &box, DFC_BUTTON, DFCS_BUTTONPUSH));
    // A control type that does not exist has to be reported as a failure.
    EXPECT_FALSE(DrawFrameControl(c.dc(), &box, 99, 0));
}

TEST(ScreenGdi, MappingModesReachTheDevice) {
    Canvas c(100, 100);
    c.Fill(RGB(255, 255, 255));
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // MM_TWIPS at 96 dpi: 1440 twips are 96 pixels, y up.
    EXPECT_EQ(GetDeviceCaps(c.dc(), LOGPIXELSY), 96);
    SetMapMode(c.dc(), MM_TWIPS);
    // 720 twips are 48 pixels and 360 are 24. With y pointing up, the area below the origin has
    // negative coordinates. The fill covers x 0 to 47 and y 0 to 23, and the checks stand on both
    // sides of these edges.
    RECT r{0, 0, 720, -360};
    ASSERT_EQ(FillRect(c.dc(), &r, black), 1);
    EXPECT_EQ(c.At(47, 23) & 0xFFFFFF, 0u);
    EXPECT_EQ(c.At(48, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(c.At(10, 24) & 0xFFFFFF, 0xFFFFFFu);
    // MM_TEXT with the viewport origin moved.
    SetMapMode(c.dc(), MM_TEXT);
    // Logical 0, 0 is now pixel 60, 60, so the 2 by 2 square covers 60 and 61.
    SetViewportOrgEx(c.dc(), 60, 60, nullptr);
    RECT s{0, 0, 2, 2};
    FillRect(c.dc(), &s, black);
    EXPECT_EQ(c.At(61, 61) & 0xFFFFFF, 0u);
    EXPECT_EQ(c.At(62, 62) & 0xFFFFFF, 0xFFFFFFu);
    // A clip keeps drawing inside it.
    SetViewportOrgEx(c.dc(), 0, 0, nullptr);
    // Has to come after the origin is back at 0 and before the clip is set, as Fill is subject to
    // both.
    c.Fill(RGB(255, 255, 255));
    // Right and bottom are left out here as well: pixel 19 is the last one inside and 20 is
    // outside.
    IntersectClipRect(c.dc(), 10, 10, 20, 20);
    RECT all{0, 0, 100, 100};
    FillRect(c.dc(), &all, black);
    EXPECT_EQ(c.At(10, 10) & 0xFFFFFF, 0u);
    EXPECT_EQ(c.At(20, 15) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(ScreenGdi, DibSectionsAndDibTransfers) {
    // A bottom-up 24-bit DIB section: the first row in memory is the bottom one.
    BITMAPINFO bmi{};
    // The positive height makes the rows run from bottom to top. Two pixels of 3 bytes are 6,
    // padded to rows of 8.
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(bits, nullptr);
    BYTE* b = static_cast<BYTE*>(bits);
    b[0] = 0xFF;      // bottom-left blue (bytes blue, green, red)
    b[8 + 2] = 0xFF;  // top-left red (rows of 8 bytes)
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, section);
    Canvas dst(2, 2);
    ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 2, 2, dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.At(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(dst.At(0, 1) & 0xFFFFFF, 0x0000FFu);
    // Drawing on the section lands in the caller's memory.
    PatBlt(dc, 1, 1, 1, 1, WHITENESS);
    // Pixel 1, 1 is the second one in the bottom row, which is the first row in memory, so it
    // starts at byte 3.
    EXPECT_EQ(b[3], 0xFF);
    // Takes the section out of the DC so that it can be deleted at the end of the test.
    SelectObject(dc, old);
    DeleteDC(dc);
    // SetDIBits from an 8-bit DIB with a colour table, read back at 32 bits.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[256];
    } pal{};
    // Height -1 is a single row stored top down. The table has room for 256 colours, of which the
    // header declares 2.
    pal.h = {sizeof(BITMAPINFOHEADER), 2, -1, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
    // An RGBQUAD is in the order blue, green, red, so this entry reads back as 0x302010.
    pal.colors[1] = {0x10, 0x20, 0x30, 0};
    // Two index bytes, one per pixel, then padding to 4 bytes.
    const BYTE row[4] = {1, 0, 0, 0};
    ASSERT_EQ(SetDIBits(nullptr, dst.bitmap(), 0, 1, row, reinterpret_cast<BITMAPINFO*>(&pal), DIB_RGB_COLORS), 1);
    EXPECT_EQ(dst.At(0, 0) & 0xFFFFFF, 0x302010u);
    // The header query.
    BITMAPINFO q{};
    q.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // With a null buffer and a bit count of 0 the call fills in the header instead of copying
    // rows.
    ASSERT_NE(GetDIBits(dst.dc(), dst.bitmap(), 0, 0, nullptr, &q, DIB_RGB_COLORS), 0);
    EXPECT_EQ(q.bmiHeader.biWidth, 2);
    EXPECT_EQ(q.bmiHeader.biBitCount, 32);
    // Bad headers are refused.
    BITMAPINFO bad = bmi;
    // Each bad header is the valid one with a single field changed, so the refusal has to come
    // from that field.
    bad.bmiHeader.biBitCount = 7;
    EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    bad = bmi;
    bad.bmiHeader.biCompression = BI_PNG;
    EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    DeleteObject(section);
}

TEST(ScreenGdi, StaleAndForeignHandlesAreRefused) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(nullptr, 4, 4);
    HGDIOBJ old = SelectObject(dc, bm);
    EXPECT_FALSE(DeleteObject(bm));  // selected
    SelectObject(dc, old);
    // The same call succeeds once the bitmap is out of the DC, so the refusal above did not harm
    // it.
    EXPECT_TRUE(DeleteObject(bm));
    // The handle is now a stale number, which has to be recognised instead of reaching freed
    // memory.
    EXPECT_EQ(SelectObject(dc, bm), nullptr);
    EXPECT_TRUE(DeleteDC(dc));
    // Cleared so that the code read below is known to come from PatBlt.
    SetLastError(0);
    EXPECT_FALSE(PatBlt(dc, 0, 0, 1, 1, WHITENESS));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    RECT r{0, 0, 1, 1};
    EXPECT_EQ(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 0);
    EXPECT_FALSE(BitBlt(reinterpret_cast<HDC>(static_cast<uintptr_t>(0x1234)), 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
    Canvas c(2, 2);
    // The destination is valid here, so the failure is due to the source alone.
    EXPECT_FALSE(BitBlt(c.dc(), 0, 0, 1, 1, dc, 0, 0, SRCCOPY));  // a deleted source
    EXPECT_FALSE(PatBlt(c.dc(), 0, 0, 1, 1, SRCCOPY));            // PatBlt reads no source
}

// Text on the fixed metrics of an installed face.
class ScreenText : public zt::MachineTest {
protected:
    // Installs a given font file first, so the metrics do not depend on which fonts the machine
    // happens to offer.
    void SetUp() override {
        ASSERT_TRUE(PlatInstallFont(u"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
        LOGFONTW lf{};
        // A negative height asks for the size of the characters, 13 pixels here, and not for the
        // height of the whole line cell.
        lf.lfHeight = -13;
        const std::u16string face = u"Arial";
        // The structure was zeroed, so the copied name is followed by its terminator.
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        font_ = CreateFontIndirectW(&lf);
        canvas_ = std::make_unique<Canvas>(200, 60);
        old_ = SelectObject(canvas_->dc(), font_);
    }
    void TearDown() override {
        // The font leaves the DC first, then the canvas with its DC goes, and the font is deleted
        // last when nothing uses it.
        SelectObject(canvas_->dc(), old_);
        canvas_.reset();
        DeleteObject(font_);
    }
    // Width of one line in the selected font. The tests derive their rectangles from it instead of
    // from fixed pixel numbers.
    int Extent(const std::u16string& s) {
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32W(canvas_->dc(), s.c_str(), static_cast<int>(s.size()), &size));
        return size.cx;
    }
    // The pixels of a DrawTextW call on a white canvas.
    std::vector<uint32_t> Draw(const std::u16string& s, RECT r, UINT format) {
        // Every picture starts from the same white, so two results can be compared as a whole. The
        // rectangle is a copy, and what DrawTextW may do to it does not reach the caller.
        canvas_->Fill(RGB(255, 255, 255));
        DrawTextW(canvas_->dc(), s.c_str(), static_cast<int>(s.size()), &r, format);
        return canvas_->Pixels();
    }
    HFONT font_ = nullptr;
    std::unique_ptr<Canvas> canvas_;
    HGDIOBJ old_ = nullptr;
};

TEST_F(ScreenText, CalcRectMeasuresAsTheExtentDoes) {
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(canvas_->dc(), &tm));
    EXPECT_GT(tm.tmHeight, 10);
    const std::u16string text = u"Paper size";
    RECT r{10, 5, 10, 5};
    // DT_CALCRECT draws nothing and stretches the empty rectangle from its corner at 10, 5 to the
    // size of the text. The length -1 means up to the terminator.
    const int h = DrawTextW(canvas_->dc(), text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(h, tm.tmHeight);
    EXPECT_EQ(r.right - r.left, Extent(text));
    EXPECT_EQ(r.bottom - r.top, tm.tmHeight);
    // Word break: two lines when the width holds only the first word.
    RECT two{0, 0, Extent(u"Paper") + 2, 0};
    // The 2 spare pixels are too few for the second word. The rectangle then shrinks to the wider
    // line, so the width is that of Paper without the blank after it.
    EXPECT_EQ(DrawTextW(canvas_->dc(), text.c_str(), -1, &two, DT_CALCRECT | DT_WORDBREAK), 2 * tm.tmHeight);
    EXPECT_EQ(two.right, Extent(u"Paper"));
    // The '&' prefix takes no room.
    RECT pre{0, 0, 0, 0};
    DrawTextW(canvas_->dc(), u"&Paper", -1, &pre, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(pre.right, Extent(u"Paper"));
}

TEST_F(ScreenText, LongTextsBreakAsTheirWordsFit) {
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(canvas_->dc(), &tm));
    // Page lists as a long message shows them: words that fill line after line, and one long word, which
    // stays whole on its own line.
    std::u16string words, word;
    // Builds the same 600 numbers twice: words has a blank before each number but the first, word
    // has none and so offers no place to break.
    for (int page = 1; page <= 600; ++page) {
        const std::string n = std::to_string(page) + ",";
        if (page > 1) words += u" ";
        words += std::u16string(n.begin(), n.end());
        word += std::u16string(n.begin(), n.end());
    }
    // Room for six numbers of three digits.
    const int width = Extent(u"100, 101, 102, 103, 104, 105,");
    RECT r{0, 0, width, 0};
    const int h = DrawTextW(canvas_->dc(), words.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK);
    ASSERT_EQ(h % tm.tmHeight, 0);
    const int lines = h / tm.tmHeight;
    // A line is at most width wide, so the text cannot take fewer lines than this.
    EXPECT_GE(lines, Extent(words) / width);
    // Allows lines that are about half full. A break after every number would give 600 lines and
    // fail.
    EXPECT_LE(lines, 2 * Extent(words) / width + 1) << "lines filled, not a word a line";
    EXPECT_LE(r.right - r.left, width);
    RECT single{0, 0, 0, 0};
    // Measured on one line, this is the true width of the long word and the reference for the
    // check below.
    DrawTextW(canvas_->dc(), word.c_str(), -1, &single, DT_CALCRECT | DT_SINGLELINE);
    RECT one{0, 0, width, 0};
    // Pages takes the first line and the long word the second. With nowhere to break it, the
    // measured width grows beyond the rectangle given.
    EXPECT_EQ(DrawTextW(canvas_->dc(), (u"Pages " + word).c_str(), -1, &one, DT_CALCRECT | DT_WORDBREAK),
              2 * tm.tmHeight);
    EXPECT_EQ(one.right - one.left, single.right) << "the long word whole on its line";
    // Cut to the width with "..." at the end, as short as the extents say.
    const std::u16string longer = word.substr(0, 400);
    // Forty characters are already more than the width holds, so the search for the longest
    // fitting head can start there and not at 400.
    std::u16string head = longer.substr(0, 40);
    while (!head.empty() && Extent(head + u"...") > width) head.pop_back();
    const RECT box{4, 4, 4 + width, 40};
    // Compares pictures: cutting by DrawTextW must give the same pixels as drawing the text cut by
    // hand.
    EXPECT_EQ(Draw(longer, box, DT_SINGLELINE | DT_END_ELLIPSIS), Draw(head + u"...", box, DT_SINGLELINE));
}

TEST_F(ScreenText, EllipsisCutsToTheWidth) {
    const std::u16string text = u"Long media type name";
    // Half of its width, so the text cannot fit and has to be cut.
    const int width = Extent(text) / 2;
    // The longest head that fits with "..." after it, by the extents.
    std::u16string head = text;
    while (!head.empty() && Extent(head + u"...") > width) head.pop_back();
    const RECT r{4, 4, 4 + width, 40};
    const auto cut = Draw(text, r, DT_SINGLELINE | DT_END_ELLIPSIS);
    const auto expected = Draw(head + u"...", r, DT_SINGLELINE);
    EXPECT_EQ(cut, expected);
    // Nothing is drawn right of the rectangle, and text that fits is left whole.
    for (int y = 0; y < 60; ++y)
        for (int x = 4 + width; x < 200; ++x)
            ASSERT_EQ(cut[static_cast<size_t>(y) * 200 + x] & 0xFFFFFF, 0xFFFFFFu) << x;
    // The flag by itself must not alter a text that has enough room.
    EXPECT_EQ(Draw(u"Short", r, DT_SINGLELINE | DT_END_ELLIPSIS), Draw(u"Short", r, DT_SINGLELINE));
    // A path keeps its last part.
    const std::u16string path = u"C:\\Program Files\\Vendor\\Forms\\letter.frm";
    // Sized for three letters of the first folder, the dots and the file name, with one pixel to
    // spare. The cut has to fall in the middle of the path and not at its end.
    const RECT p{0, 0, Extent(u"C:\\Pro...\\letter.frm") + 1, 20};
    EXPECT_EQ(Draw(path, p, DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_NOPREFIX),
              Draw(u"C:\\Pro...\\letter.frm", p, DT_SINGLELINE));
}

TEST_F(ScreenText, WordEllipsisKeepsWholeWordsAndModifyStringGetsWhatIsShown) {
    const std::u16string text = u"Long media type name";
    // Room for "Long media typ..." by characters, but whole words give "Long media...".
    const RECT r{0, 0, Extent(u"Long media typ...") + 1, 20};
    // The rectangle would take more characters, so a cut by characters would give a different
    // picture.
    EXPECT_EQ(Draw(text, r, DT_SINGLELINE | DT_WORD_ELLIPSIS), Draw(u"Long media...", r, DT_SINGLELINE));
    // A first word too long for the room is cut by characters.
    const RECT narrow{0, 0, Extent(u"Lo...") + 1, 20};
    EXPECT_EQ(Draw(text, narrow, DT_SINGLELINE | DT_WORD_ELLIPSIS), Draw(u"Lo...", narrow, DT_SINGLELINE));

    // DT_MODIFYSTRING writes the shortened text with its dots back into the caller's buffer and
    // may need up to four more characters, so the buffer is longer than the text.
    std::u16string buffer = text + std::u16string(4, u'\0');
    RECT m = r;
    // The length passed is that of the text; the spare room behind it is not part of what is
    // drawn.
    DrawTextW(canvas_->dc(), buffer.data(), static_cast<int>(text.size()), &m,
              DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
    EXPECT_EQ(std::u16string(buffer.c_str()), u"Long media typ...");
    // Text that fits is left as it was, prefixes and all.
    std::u16string fits = u"&Paper" + std::u16string(4, u'\0');
    RECT wide{0, 0, 400, 20};
    // 6 is the length of &Paper. The '&' must still be there afterwards, although it is not drawn
    // as a character.
    DrawTextW(canvas_->dc(), fits.data(), 6, &wide, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
    EXPECT_EQ(std::u16string(fits.c_str()), u"&Paper");
}

TEST_F(ScreenText, TextOutDrawsInkWithTheTextColour) {
    canvas_->Fill(RGB(255, 255, 255));
    SetTextColor(canvas_->dc(), RGB(0, 0, 255));
    SetBkMode(canvas_->dc(), TRANSPARENT);
    ASSERT_TRUE(TextOutW(canvas_->dc(), 2, 2, u"Hg", 2));
    int ink = 0, other = 0;
    for (uint32_t p : canvas_->Pixels()) {
        // A pixel may have the full text colour or the white of the canvas. Anything between them
        // would be smoothed edges, which are counted apart and must not occur.
        if ((p & 0xFFFFFF) == 0x0000FF)
            ++ink;
        else if ((p & 0xFFFFFF) != 0xFFFFFF)
            ++other;
    }
    EXPECT_GT(ink, 20);
    EXPECT_EQ(other, 0);
    // ETO_CLIPPED keeps the ink inside the rectangle; ETO_OPAQUE fills it.
    canvas_->Fill(RGB(255, 255, 255));
    SetBkColor(canvas_->dc(), RGB(0, 255, 0));
    const RECT clip{2, 2, 6, 30};
    // The three wide letters need far more than the 4 pixels of the rectangle, so without the clip
    // there would be ink to the right of it. The fill happens although the background mode is
    // still TRANSPARENT.
    ASSERT_TRUE(ExtTextOutW(canvas_->dc(), 2, 2, ETO_CLIPPED | ETO_OPAQUE, &clip, u"WWW", 3, nullptr));
    const auto px = canvas_->Pixels();
    for (int y = 0; y < 60; ++y)
        for (int x = 6; x < 200; ++x) ASSERT_EQ(px[static_cast<size_t>(y) * 200 + x] & 0xFFFFFF, 0xFFFFFFu);
    // The last pixel inside the rectangle, below the letters, shows the fill colour on its own.
    EXPECT_EQ(px[29 * 200 + 5] & 0xFFFFFF, 0x00FF00u);
}

TEST_F(ScreenText, TextInAPathBracketAddsItsOutlinesOnEveryScreenDc) {
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(display, nullptr);
    // The canvas has the font from SetUp, but this new DC needs it selected as well for the two
    // cases to be comparable.
    HGDIOBJ displayOld = SelectObject(display, font_);
    struct Case {
        const char* what;
        HDC dc;
    } cases[] = {{"a memory DC", canvas_->dc()}, {"the display DC", display}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        canvas_->Fill(RGB(255, 255, 255));
        SIZE extent{};
        ASSERT_TRUE(GetTextExtentPoint32W(c.dc, u"Hi", 2, &extent));
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
        ASSERT_TRUE(BeginPath(c.dc));
        ASSERT_TRUE(TextOutW(c.dc, 20, 10, u"Hi", 2));
        ASSERT_TRUE(EndPath(c.dc));
        // This DC has pixels that can be read back, so here it can be shown that the text went
        // into the path and not onto the bitmap.
        if (c.dc == canvas_->dc()) {  // nothing is drawn while the path is open
            for (uint32_t p : canvas_->Pixels()) ASSERT_EQ(p & 0xFFFFFF, 0xFFFFFFu);
        }
        HRGN shape = PathToRegion(c.dc);  // takes the path
        ASSERT_NE(shape, nullptr);
        RECT box{};
        EXPECT_EQ(GetRgnBox(shape, &box), COMPLEXREGION);  // glyphs, not a box
        DeleteObject(shape);
        // The text starts at 20, 10, and its outlines must lie inside its extent and above the
        // baseline, as H and i do not go below it. One pixel is allowed for rounding. The lower
        // limits on width and height rule out a region that has just a scrap of the text.
        EXPECT_GE(box.left, 20);
        EXPECT_LE(box.right, 20 + extent.cx);
        EXPECT_GT(box.right - box.left, extent.cx / 2);
        EXPECT_GE(box.top, 10);
        EXPECT_LE(box.bottom, 10 + tm.tmAscent + 1);
        EXPECT_GT(box.bottom - box.top, tm.tmAscent / 2);
        // Outside a bracket the display DC, which keeps no picture, still moves the current position.
        SetTextAlign(c.dc, TA_UPDATECP);
        MoveToEx(c.dc, 5, 5, nullptr);
        ASSERT_TRUE(TextOutW(c.dc, 0, 0, u"Hi", 2));
        POINT at{};
        GetCurrentPositionEx(c.dc, &at);
        EXPECT_EQ(at.x, 5 + extent.cx);
        // Back to the default, because the canvas DC is used again below with explicit
        // coordinates.
        SetTextAlign(c.dc, TA_TOP | TA_LEFT);
    }
    SelectObject(display, displayOld);
    DeleteDC(display);

    // An underlined font's band joins the outlines below the baseline, along the whole run.
    LOGFONTW lf{};
    // Starts from the description of the font in use, so the underline is the only difference.
    GetObjectW(font_, sizeof lf, &lf);
    lf.lfUnderline = 1;
    HFONT underlined = CreateFontIndirectW(&lf);
    HGDIOBJ was = SelectObject(canvas_->dc(), underlined);
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32W(canvas_->dc(), u"Hi", 2, &extent));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(canvas_->dc(), &tm));
    ASSERT_TRUE(BeginPath(canvas_->dc()));
    ASSERT_TRUE(TextOutW(canvas_->dc(), 20, 10, u"Hi", 2));
    ASSERT_TRUE(EndPath(canvas_->dc()));
    HRGN shape = PathToRegion(canvas_->dc());
    ASSERT_NE(shape, nullptr);
    RECT box{};
    GetRgnBox(shape, &box);
    DeleteObject(shape);
    // Beyond the limit that the plain text had to keep, so what lies there is the underline. It
    // must still end within the line's height.
    EXPECT_GT(box.bottom, 10 + tm.tmAscent + 1);
    EXPECT_LE(box.bottom, 10 + tm.tmHeight + 1);
    // Letters leave a little room at both sides of the run, while the band goes from end to end,
    // less a pixel for rounding.
    EXPECT_GE(box.right - box.left, extent.cx - 1);
    // The font of the fixture goes back in, so that the underlined one can be deleted and TearDown
    // finds the DC as SetUp left it.
    SelectObject(canvas_->dc(), was);
    DeleteObject(underlined);
}
