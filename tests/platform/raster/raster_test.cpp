// The pixel library: surfaces, raster operations, fills, lines, strokes, stretches, gradients, PNG.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "raster.h"
#include "test_root.h"

using namespace plat::raster;

namespace {

// The truth table read bit by bit: the reference the blits are checked against.
Pixel ReferenceRop3(uint8_t code, Pixel p, Pixel s, Pixel d) {
    // Bit b of p, s and d forms an index 0 to 7, with p as the 4s digit, s as the 2s and d as the
    // 1s, and the code's bit at that index is the result. With code 0xF0 only indexes 4 to 7 give
    // 1, which are those with p set, so the output equals p.
    Pixel out = 0;
    for (int b = 0; b < 32; ++b) {
        const int index = static_cast<int>(((p >> b) & 1) << 2 | ((s >> b) & 1) << 1 | ((d >> b) & 1));
        out |= static_cast<Pixel>((code >> index) & 1) << b;
    }
    return out;
}

// Compares the whole stored pixel value, so at 32 bits per pixel the top byte has to match too.
int Count(const Surface& s, Pixel v) {
    int n = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) n += s.Get(x, y) == v;
    return n;
}

// Turns pixels into 28.4 fixed point, sixteen units to the pixel: 10.5 becomes 168. The cast cuts
// towards zero, so fractions finer than a sixteenth are lost.
PointFix Fix(double x, double y) { return {static_cast<int32_t>(x * 16), static_cast<int32_t>(y * 16)}; }

}  // namespace

TEST(RasterSurface, PixelsRoundTripAtEveryDepthAndOrientation) {
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bpp);
        // Shifting a 32-bit value by 32 is undefined, so the full depth gets its mask spelled out.
        const Pixel mask = bpp == 32 ? 0xFFFFFFFFu : (1u << bpp) - 1;
        // A bottom-up view: the top row is the last one in memory.
        const int w = 13, h = 5;
        // Rows are padded to whole 32-bit words. At 24 bits, 13 pixels take 39 bytes and the
        // stride is 40; at 1 bit they take 2 bytes and the stride is 4.
        const ptrdiff_t stride = ((w * bpp + 31) / 32) * 4;
        std::vector<uint8_t> memory(static_cast<size_t>(stride) * h, 0);
        // The view starts at the last row in memory and the negative stride walks back towards the
        // start of the buffer. The vector owns the bytes, so it has to outlive the view.
        Surface s = Surface::View(memory.data() + stride * (h - 1), w, h, bpp, -stride);
        ASSERT_TRUE(s.Valid());
        // The whole surface is written before anything is read, so a write that spills into a
        // neighbour's bits shows up. Both multipliers are odd, so even at 1 bit adjacent pixels
        // differ: (0, 0) holds 1, (1, 0) holds 0.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) s.Set(x, y, static_cast<Pixel>(x * 7 + y * 31 + 0x9E3779B9u) & mask);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(s.Get(x, y), static_cast<Pixel>(x * 7 + y * 31 + 0x9E3779B9u) & mask);
        // Row 0 of the picture is the last row of memory.
        EXPECT_EQ(s.Row(0), memory.data() + stride * (h - 1));
    }
    // Nine pixels at 1 bit need a second byte, and pixel 8 is the first one in it.
    Surface one = Surface::Create(9, 1, 1);
    one.Set(0, 0, 1);
    one.Set(8, 0, 1);
    EXPECT_EQ(one.Row(0)[0], 0x80);  // leftmost pixel in the high bit
    EXPECT_EQ(one.Row(0)[1], 0x80);
}

TEST(RasterSurface, BadSizesGiveInvalidSurfaces) {
    EXPECT_FALSE(Surface::Create(0, 5, 32).Valid());
    EXPECT_FALSE(Surface::Create(5, -1, 32).Valid());
    EXPECT_FALSE(Surface::Create(5, 5, 7).Valid());
    // The width alone rules this out: the same height and depth with a small width are used
    // throughout these tests.
    EXPECT_FALSE(Surface::Create(100000, 5, 32).Valid());
    // Eight pixels at 32 bits take 32 bytes, while the stride passed below is 4.
    uint8_t row[4];
    EXPECT_FALSE(Surface::View(row, 8, 2, 32, 4).Valid());  // stride shorter than a row
}

TEST(RasterSurface, ColoursThroughMasksAndPalettes) {
    Surface s565 = Surface::Create(1, 1, 16);
    s565.redMask = 0xF800;
    s565.greenMask = 0x07E0;
    s565.blueMask = 0x001F;
    EXPECT_EQ(s565.FromRgb(MakeRgb(255, 0, 0)), 0xF800u);
    EXPECT_EQ(s565.ToRgb(0x07E0), MakeRgb(0, 255, 0));
    // With no masks set, 16 bits means five bits per channel. 0x7FFF tells the two layouts apart:
    // it is white here, but under the 565 masks above its red would be only 15 of 31. A full
    // five-bit channel widens to 255, not 248.
    Surface s555 = Surface::Create(1, 1, 16);
    EXPECT_EQ(s555.FromRgb(MakeRgb(0, 0, 255)), 0x001Fu);
    EXPECT_EQ(s555.ToRgb(0x7FFF), MakeRgb(255, 255, 255));
    Surface s8 = Surface::Create(1, 1, 8);
    // Three entries are enough at 8 bits. Pure blue misses entry 2 by 5 in one channel, and the
    // other two entries are much further away.
    s8.palette = {MakeRgb(0, 0, 0), MakeRgb(255, 0, 0), MakeRgb(0, 0, 250)};
    EXPECT_EQ(s8.FromRgb(MakeRgb(0, 0, 255)), 2u);  // nearest
    EXPECT_EQ(s8.FromRgb(MakeRgb(255, 0, 0)), 1u);  // exact
    Surface s32 = Surface::Create(1, 1, 32);
    EXPECT_EQ(s32.FromRgb(MakeRgb(0x12, 0x34, 0x56)), 0x123456u);
}

TEST(RasterRop, BinaryMixesMatchTheirTruthTables) {
    // The upper two bytes already hold all four pairings of a pen bit with a destination bit, so
    // each row of a two-operand truth table is exercised.
    const Pixel pen = 0x0F0F00FFu, dst = 0x00FF0F33u;
    for (int r2 = 1; r2 <= 16; ++r2) {
        SCOPED_TRACE(r2);
        const uint8_t code3 = Rop3FromRop2(r2);
        // The pen takes the pattern's place in the three-operand code. Running the reference with
        // the source all 0 and then all 1 proves that the widened code ignores it.
        EXPECT_EQ(Rop2(r2, pen, dst), ReferenceRop3(code3, pen, 0, dst));
        EXPECT_EQ(Rop2(r2, pen, dst), ReferenceRop3(code3, pen, ~0u, dst));  // the source plays no part
    }
    EXPECT_EQ(Rop2(13, pen, dst), pen);       // R2_COPYPEN
    EXPECT_EQ(Rop2(7, pen, dst), pen ^ dst);  // R2_XORPEN
    EXPECT_EQ(Rop2(11, pen, dst), dst);       // R2_NOP
    // A binary mix less one is a four-bit table indexed by pen and destination. 13 gives 1100, set
    // where the pen is 1, hence 0xF0; 6 gives 0101, set where the destination is 0, hence 0x55.
    EXPECT_EQ(Rop3FromRop2(13), 0xF0);
    EXPECT_EQ(Rop3FromRop2(6), 0x55);
}

// Every ROP3 code, blitted through a pattern brush and a clip of two overlapping rectangles, on the
// depths where the operation works on pixel bits.
TEST(RasterRop, EveryRop3BlitMatchesTheReference) {
    // The fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int bpp : {1, 8, 32}) {
        SCOPED_TRACE(bpp);
        const Pixel mask = bpp == 32 ? 0xFFFFFFFFu : (1u << bpp) - 1;
        const int w = 20, h = 12;
        Surface src = Surface::Create(w, h, bpp), start = Surface::Create(w, h, bpp);
        Brush brush;
        brush.kind = Brush::Kind::Pattern;
        // The tile is 32 bits deep at each target depth, but it is filled with values masked to
        // the target's depth, and the expected result uses them without translation.
        brush.pattern = Surface::Create(8, 8, 32);
        // Tile pixel (0, 0) lands on destination (3, 1), and the tile repeats from there in all
        // directions.
        brush.origin = {3, 1};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                src.Set(x, y, random() & mask);
                start.Set(x, y, random() & mask);
            }
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) brush.pattern.Set(x, y, random() & mask);
        // The rectangles share columns 8 to 11 on rows 4 to 7. A blit that handled the shared part
        // twice would fail for codes that read the destination: 0x55 inverts, and inverting twice
        // restores the old value.
        const Rect clipRects[] = {{2, 1, 12, 8}, {8, 4, 19, 11}};
        const Clip clip{std::span<const Rect>(clipRects)};
        const Rect target{1, 0, 18, 11};
        for (int code = 0; code < 256; ++code) {
            // Each code starts from the same picture, because the expected value is worked out
            // from start and not from the previous code's result.
            Surface dst = start.Clone();
            BlitArgs args;
            args.src = &src;
            args.srcOrigin = {2, 1};  // dst (1, 0) reads src (2, 1)
            args.brush = &brush;
            args.rop = static_cast<uint8_t>(code);
            ASSERT_TRUE(Blit(dst, target, args, clip));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // The clip written out by hand as a union. The target's top is row 0 and its
                    // rows 0 to 10 read source rows 1 to 11 of 12, so the test below checks
                    // neither the target's top nor the source's bottom.
                    const bool inClip = (x >= 2 && x < 12 && y >= 1 && y < 8) || (x >= 8 && x < 19 && y >= 4 && y < 11);
                    // The source ends at column w - 1: dst x reads src x + 1.
                    const bool inside =
                        inClip && x >= target.left && x < target.right && y < target.bottom && x + 1 < w;
                    // Pixels outside the clip or the target have to keep their old value, so the
                    // whole surface is compared and not just the target.
                    Pixel expected = start.Get(x, y);
                    if (inside) {
                        // C++ remainders keep the sign, so 8 is added before the second remainder:
                        // column 2 gives -1, then 7, the last column of the tile. The result is
                        // masked because the reference works on 32 bits and an inverting code sets
                        // bits above the depth.
                        const Pixel p = brush.pattern.Get(((x - 3) % 8 + 8) % 8, ((y - 1) % 8 + 8) % 8);
                        expected =
                            ReferenceRop3(static_cast<uint8_t>(code), p, src.Get(x + 1, y + 1), start.Get(x, y)) & mask;
                    }
                    ASSERT_EQ(dst.Get(x, y), expected) << "code " << code << " at " << x << "," << y;
                }
        }
    }
}

TEST(RasterRop, OperationsNeedTheirOperands) {
    Surface dst = Surface::Create(4, 4, 32);
    BlitArgs args;
    // A missing operand makes the call return false, and the same args are reused with only the
    // code changed.
    args.rop = 0xCC;  // SRCCOPY without a source
    EXPECT_FALSE(Blit(dst, {0, 0, 4, 4}, args));
    args.rop = 0xF0;  // PATCOPY without a brush
    EXPECT_FALSE(Blit(dst, {0, 0, 4, 4}, args));
    args.rop = 0xFF;  // WHITENESS needs neither
    EXPECT_TRUE(Blit(dst, {0, 0, 4, 4}, args));
    EXPECT_EQ(Count(dst, 0xFFFFFFFFu), 16);
    // In the code's table the pattern is the highest index digit, so a code depends on it when its
    // two hex digits differ: 0xCC has equal ones, 0x5A does not.
    EXPECT_TRUE(RopReadsSource(0xCC) && !RopReadsPattern(0xCC) && !RopReadsDest(0xCC));
    EXPECT_TRUE(RopReadsPattern(0x5A) && RopReadsDest(0x5A) && !RopReadsSource(0x5A));
}

TEST(RasterBlit, OverlappingCopyOnOneSurfaceScrolls) {
    Surface s = Surface::Create(8, 1, 8);
    for (int x = 0; x < 8; ++x) s.Set(x, 0, static_cast<Pixel>(x + 1));
    // The code is left at its default, which the expected row shows to be a plain copy.
    BlitArgs args;
    args.src = &s;
    args.srcOrigin = {0, 0};
    ASSERT_TRUE(Blit(s, {2, 0, 8, 1}, args));
    // Pixels 0 to 5 move two places right. A simple left-to-right loop would read pixels it had
    // just overwritten and give 1, 2, 1, 2, 1, 2, 1, 2.
    const Pixel expected[] = {1, 2, 1, 2, 3, 4, 5, 6};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(s.Get(x, 0), expected[x]) << x;
}

TEST(RasterBlit, MaskChoosesForegroundAndBackgroundOperation) {
    Surface dst = Surface::Create(4, 1, 32), src = Surface::Create(4, 1, 32), mask = Surface::Create(4, 1, 1);
    dst.Fill(0x111111);
    src.Fill(0xABCDEF);
    // Only pixels 1 and 3 of the mask are set; the others stay 0 from creation and take the
    // background operation.
    mask.Set(1, 0, 1);
    mask.Set(3, 0, 1);
    BlitArgs args;
    args.src = &src;
    args.mask = &mask;
    args.rop = 0xCC;      // where the mask is 1: copy
    args.backRop = 0xAA;  // where it is 0: leave
    ASSERT_TRUE(Blit(dst, {0, 0, 4, 1}, args));
    EXPECT_EQ(dst.Get(0, 0), 0x111111u);
    EXPECT_EQ(dst.Get(1, 0), 0xABCDEFu);
    EXPECT_EQ(dst.Get(2, 0), 0x111111u);
    EXPECT_EQ(dst.Get(3, 0), 0xABCDEFu);
}

TEST(RasterBlit, MonochromeSourcesTakeTextAndBackgroundColours) {
    Surface mono = Surface::Create(2, 1, 1), dst = Surface::Create(2, 1, 32);
    mono.Set(1, 0, 1);
    // The two colours are given as destination pixel values: a 0 bit becomes the first, a 1 bit
    // the second. The args hold only a pointer to the translation, so it has to live until the
    // blit is done.
    const Xlate x = Xlate::Between(mono, dst, 0x0000FF, 0xFFFF00);
    BlitArgs args;
    args.src = &mono;
    args.xlate = &x;
    ASSERT_TRUE(Blit(dst, {0, 0, 2, 1}, args));
    EXPECT_EQ(dst.Get(0, 0), 0x0000FFu);
    EXPECT_EQ(dst.Get(1, 0), 0xFFFF00u);
    // Colour to monochrome: the background colour becomes 1, everything else 0.
    Surface colour = Surface::Create(2, 1, 32), back = Surface::Create(2, 1, 1);
    colour.Set(0, 0, 0xFFFFFF);
    colour.Set(1, 0, 0x808080);
    // The last argument names the colour that counts as background. Grey gives 0 because it is not
    // that colour; brightness plays no part.
    const Xlate toMono = Xlate::Between(colour, back, 0, 1, MakeRgb(255, 255, 255));
    EXPECT_EQ(toMono(colour.Get(0, 0)), 1u);
    EXPECT_EQ(toMono(colour.Get(1, 0)), 0u);
}

// A five-pointed star drawn in one figure: its centre is wound twice, so only the winding rule fills it.
TEST(RasterScan, StarFilledByAlternateAndWindingRules) {
    // The points visit every other tip, so the edges cross each other. A ray from the centre
    // crosses two edges running the same way: an even count for the alternate rule, a winding of 2
    // for the other.
    const PointFix star[] = {Fix(50, 5), Fix(76, 85), Fix(8, 35), Fix(92, 35), Fix(24, 85)};
    const int count = 5;
    const Rect limit{0, 0, 100, 100};
    struct Case {
        FillMode mode;
        bool centreFilled;
    } cases[] = {{FillMode::Alternate, false}, {FillMode::Winding, true}};
    for (const Case& c : cases) {
        Surface s = Surface::Create(100, 100, 8);
        // Scanning turns the outline into row spans within the limit, and filling then paints them
        // with 0xF0, which takes the brush alone. The one count says that all five points form a
        // single figure.
        FillSpans(s, ScanPolygons(star, std::span<const int>(&count, 1), c.mode, limit), SolidBrush(1), 0xF0, Clip());
        EXPECT_EQ(s.Get(50, 50) == 1, c.centreFilled);
        EXPECT_EQ(s.Get(50, 12), 1u);  // the top tip
        EXPECT_EQ(s.Get(20, 37), 1u);  // the left tip
        EXPECT_EQ(s.Get(50, 95), 0u);  // outside
    }
}

TEST(RasterScan, EdgesFollowTheTopLeftRule) {
    // A 10×10 square, and the same square cut along its diagonal into two triangles: the two fill every
    // pixel of the square exactly once.
    const Rect limit{0, 0, 40, 40};
    const int four = 4, three = 3;
    const PointFix square[] = {Fix(10, 10), Fix(20, 10), Fix(20, 20), Fix(10, 20)};
    auto spans = ScanPolygons(square, std::span<const int>(&four, 1), FillMode::Alternate, limit);
    Surface s = Surface::Create(40, 40, 8);
    FillSpans(s, spans, SolidBrush(1), 0xF0, Clip());
    // Left and top edges belong to the shape, right and bottom edges do not, so columns and rows
    // 10 to 19 are filled: 10 x 10. Closing all the edges would give 121.
    EXPECT_EQ(Count(s, 1), 100);
    EXPECT_EQ(s.Get(10, 10), 1u);
    EXPECT_EQ(s.Get(20, 15), 0u);
    EXPECT_EQ(s.Get(15, 20), 0u);

    Surface t = Surface::Create(40, 40, 8);
    const PointFix a[] = {Fix(10, 10), Fix(20, 10), Fix(20, 20)}, b[] = {Fix(10, 10), Fix(20, 20), Fix(10, 20)};
    // The list holds bare pointers, so the length 3 has to be given again. Ten pixels lie on the
    // shared diagonal; if both triangles or neither took them, the count would be 90.
    for (const PointFix* tri : {a, b})
        FillSpans(t,
                  ScanPolygons(std::span<const PointFix>(tri, 3), std::span<const int>(&three, 1), FillMode::Alternate,
                               limit),
                  SolidBrush(1), 0x5A, Clip());  // XOR: a pixel filled twice would come back to 0
    EXPECT_EQ(Count(t, 1), 100);
    // Half pixels in 28.4: a square from 10.5 to 12.5 covers pixel centres 11 and 12.
    const PointFix half[] = {Fix(10.5, 10.5), Fix(12.5, 10.5), Fix(12.5, 12.5), Fix(10.5, 12.5)};
    spans = ScanPolygons(half, std::span<const int>(&four, 1), FillMode::Alternate, limit);
    // One span per row, for rows 11 and 12. The end x1 is the first column not filled, hence 13
    // for columns 11 and 12.
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].y, 11);
    EXPECT_EQ(spans[0].x0, 11);
    EXPECT_EQ(spans[0].x1, 13);
}

TEST(RasterScan, HugeCoordinatesAreClampedNotWrapped) {
    // The values fit 32 bits but their differences do not: the shape is 4,000,000,000 units wide,
    // past the signed limit of 2,147,483,647. The limit rectangle then cuts the result to ten full
    // rows.
    const PointFix far[] = {
        {-2000000000, -2000000000}, {2000000000, -2000000000}, {2000000000, 2000000000}, {-2000000000, 2000000000}};
    const int four = 4;
    const auto spans = ScanPolygons(far, std::span<const int>(&four, 1), FillMode::Winding, {0, 0, 10, 10});
    ASSERT_EQ(spans.size(), 10u);
    EXPECT_EQ(spans[0].x0, 0);
    EXPECT_EQ(spans[0].x1, 10);
    // Counts beyond the points are not read.
    const int tooMany = 9;
    // Nine points are announced and four exist, so the figure yields no spans at all, not a
    // partial shape.
    EXPECT_TRUE(ScanPolygons(far, std::span<const int>(&tooMany, 1), FillMode::Winding, {0, 0, 10, 10}).empty());
}

TEST(RasterLine, CosmeticLinesLeaveOutTheLastPixel) {
    struct Case {
        PointFix a, b;
        // Listed in drawing order, from a towards b. For (0, 0) to (4, 2) the exact y at x 1 and 3
        // is 0.5 and 1.5, and both halves go to the smaller row.
        std::vector<std::pair<int, int>> pixels;
    } cases[] = {
        {Fix(0, 0), Fix(4, 0), {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {Fix(0, 0), Fix(0, -3), {{0, 0}, {0, -1}, {0, -2}}},
        {Fix(0, 0), Fix(4, 2), {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {Fix(0, 0), Fix(3, 3), {{0, 0}, {1, 1}, {2, 2}}},
        {Fix(2, 2), Fix(2, 2), {}},
    };
    for (const Case& c : cases) {
        std::vector<Span> out;
        // A fresh style per case, since scanning moves its dash position on.
        LineStyle style;
        const PointFix pts[] = {c.a, c.b};
        // The limit reaches down to -10 so that the upward line, which runs into negative rows, is
        // not cut off.
        ScanCosmeticLine(pts, false, style, {-10, -10, 10, 10}, out);
        // Spans come one per pixel even on a horizontal line, so their number is the number of
        // pixels drawn.
        ASSERT_EQ(out.size(), c.pixels.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].x0, c.pixels[i].first);
            EXPECT_EQ(out[i].y, c.pixels[i].second);
            EXPECT_EQ(out[i].x1, out[i].x0 + 1);
        }
    }
}

TEST(RasterLine, DashesRunOnAcrossSegments) {
    LineStyle style;
    style.dashes = CosmeticDashes(2);  // PS_DOT: 3 on, 3 off
    ASSERT_EQ(style.dashes, (std::vector<int>{3, 3}));
    std::vector<Span> out;
    // The first segment takes pixels 0 to 3 and so ends one pixel into a gap. Starting the pattern
    // again at x 4 would draw "###.###..." instead.
    const PointFix pts[] = {Fix(0, 0), Fix(4, 0), Fix(10, 0)};
    ScanCosmeticLine(pts, false, style, {0, 0, 20, 1}, out);
    std::string drawn(10, '.');
    for (const Span& s : out) drawn[static_cast<size_t>(s.x0)] = '#';
    EXPECT_EQ(drawn, "###...###.");
    // The position counts gap pixels as well as drawn ones: 4 from the first segment and 6 from
    // the second. It is left in the style for the next call.
    EXPECT_EQ(style.position, 10);
}

namespace {

// Strokes one figure at full length: outline to polygons, polygons to spans, spans onto an empty
// 100 x 100 surface. The winding rule merges body, caps and joins that overlap; the XOR fill then
// turns a pixel back to 0 if two spans still cover it.
Surface Stroke(std::vector<PointFix> points, bool closed, const StrokeStyle& style) {
    std::vector<PointFix> poly;
    std::vector<int> counts;
    const Figure f{std::move(points), closed};
    StrokeToPolygons(std::span<const Figure>(&f, 1), style, poly, counts);
    Surface s = Surface::Create(100, 100, 8);
    FillSpans(s, ScanPolygons(poly, counts, FillMode::Winding, s.Bounds()), SolidBrush(1), 0x5A, Clip());
    return s;
}

}  // namespace

TEST(RasterStroke, CapsExtendTheEndsAsTheirShape) {
    // A 10-wide line from x 30 to 70 on row 50; XOR fill, so overlapping pieces would show as holes.
    struct Case {
        Cap cap;
        // Half the width is 5, so square and round caps begin at 25 and reach 75, with the right
        // edge left out. Pixel (26, 46) is 4 across and 4 up from the end point, about 5.66 away,
        // beyond the round cap's radius of 5.
        int firstX, lastX;
        bool cornerOfSquare;  // (26, 46): inside a square cap, outside a round one
    } cases[] = {{Cap::Flat, 30, 69, false}, {Cap::Square, 25, 74, true}, {Cap::Round, 25, 74, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.cap));
        StrokeStyle style;
        style.width = 10;
        style.cap = c.cap;
        const Surface s = Stroke({Fix(30, 50), Fix(70, 50)}, false, style);
        // Starting values outside the row make an empty row fail both checks below.
        int first = 100, last = -1;
        for (int x = 0; x < 100; ++x)
            if (s.Get(x, 50)) {
                first = std::min(first, x);
                last = x;
            }
        EXPECT_EQ(first, c.firstX);
        EXPECT_EQ(last, c.lastX);
        EXPECT_EQ(s.Get(26, 46) == 1, c.cornerOfSquare);
        EXPECT_EQ(s.Get(50, 45), 1u);  // the body, half the width up
        EXPECT_EQ(s.Get(50, 44), 0u);
        for (int x = c.firstX; x <= c.lastX; ++x) ASSERT_EQ(s.Get(x, 50), 1u) << x;  // no holes
    }
}

TEST(RasterStroke, JoinsShapeTheOuterCorner) {
    // A right angle at (60, 30): along to the right, then down. The outer corner is up and to the right.
    struct Case {
        Join join;
        double miterLimit;
        bool outerCorner;  // (64, 26): filled only by a miter
        bool roundEdge;    // (62, 27): in the round join, not in the bevel
    } cases[] = {{Join::Miter, 10, true, true},
                 {Join::Bevel, 10, false, false},
                 {Join::Round, 10, false, true},
                 {Join::Miter, 1.2, false, false}};  // over the limit: bevelled
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.join));
        StrokeStyle style;
        style.width = 10;
        style.cap = Cap::Flat;
        style.join = c.join;
        // At a right angle the miter is about 1.41 times the line width, so 10 allows it and 1.2
        // does not.
        style.miterLimit = c.miterLimit;
        const Surface s = Stroke({Fix(20, 30), Fix(60, 30), Fix(60, 80)}, false, style);
        EXPECT_EQ(s.Get(64, 26) == 1, c.outerCorner);
        EXPECT_EQ(s.Get(62, 27) == 1, c.roundEdge);
        EXPECT_EQ(s.Get(58, 32), 1u);  // the inner corner: the union, not an XOR hole
    }
}

TEST(RasterStroke, DashedGeometricLine) {
    StrokeStyle style;
    style.width = 4;
    // Flat caps keep the dashes at their exact length; the other caps would reach 2 pixels into
    // each gap.
    style.cap = Cap::Flat;
    // Lengths are in pixels, not multiples of the width. 10 + 5 + 10 + 5 + 10 fills the 40 pixels
    // exactly, so the line ends with a whole dash.
    style.dashes = {10, 5};
    const Surface s = Stroke({Fix(10, 50), Fix(50, 50)}, false, style);
    std::string row;
    for (int x = 10; x < 50; ++x) row += s.Get(x, 50) ? '#' : '.';
    EXPECT_EQ(row, "##########.....##########.....##########");
}

TEST(RasterStroke, BeziersFlattenOntoTheCurve) {
    // Four curves that share their end points need 3 x 4 + 1 points. They start at the rightmost
    // point (50, 30) and reach the top after the first curve.
    PointFix e[13];
    EllipseBeziers(10, 20, 50, 40, e);
    EXPECT_EQ(e[0].x, 50 * 16);
    EXPECT_EQ(e[0].y, 30 * 16);
    EXPECT_EQ(e[3].y, 20 * 16);
    std::vector<PointFix> out;
    // Steps by 3 because the last point of one curve is the first of the next; the flattened
    // points are appended to one list.
    for (int i = 0; i < 12; i += 3) FlattenBezier(e[i], e[i + 1], e[i + 2], e[i + 3], out);
    EXPECT_EQ(out.back().x, e[12].x);
    for (const PointFix& p : out) {
        // Scales the ellipse, centred on (30, 30) with radii 20 and 10, to a unit circle. The
        // tolerance leaves room for rounding to sixteenths: one such step at the top shifts the
        // sum by about 0.0125.
        const double x = (p.x / 16.0 - 30) / 20, y = (p.y / 16.0 - 30) / 10;
        EXPECT_NEAR(x * x + y * y, 1.0, 0.03);
    }
}

TEST(RasterStretch, ModesCombineShrunkPixelsTheirWay) {
    // Four source pixels, black, white, white, white, onto one.
    Surface src = Surface::Create(4, 1, 32);
    src.Fill(0xFFFFFF);
    src.Set(0, 0, 0x000000);
    struct Case {
        StretchMode mode;
        Pixel expected;
    } cases[] = {{StretchMode::BlackOnWhite, 0x000000},
                 {StretchMode::WhiteOnBlack, 0xFFFFFF},
                 {StretchMode::ColorOnColor, 0xFFFFFF},
                 {StretchMode::Halftone, 0xBFBFBF}};
    for (const Case& c : cases) {
        Surface dst = Surface::Create(1, 1, 32);
        BlitArgs args;
        args.src = &src;
        ASSERT_TRUE(Stretch(dst, {0, 0, 1, 1}, {0, 0, 4, 1}, c.mode, args));
        EXPECT_EQ(dst.Get(0, 0), c.expected) << static_cast<int>(c.mode);
    }
}

TEST(RasterStretch, EnlargesAndMirrors) {
    Surface src = Surface::Create(2, 2, 32);
    src.Set(0, 0, 1);
    src.Set(1, 0, 2);
    src.Set(0, 1, 3);
    src.Set(1, 1, 4);
    struct Case {
        Rect dst;
        Pixel topLeft, topRight, bottomLeft;
    } cases[] = {{{0, 0, 4, 4}, 1, 2, 3}, {{4, 0, 0, 4}, 2, 1, 4}, {{0, 4, 4, 0}, 3, 4, 1}};
    for (const Case& c : cases) {
        Surface dst = Surface::Create(4, 4, 32);
        BlitArgs args;
        args.src = &src;
        ASSERT_TRUE(Stretch(dst, c.dst, {0, 0, 2, 2}, StretchMode::ColorOnColor, args));
        EXPECT_EQ(dst.Get(0, 0), c.topLeft);
        EXPECT_EQ(dst.Get(1, 1), c.topLeft);
        EXPECT_EQ(dst.Get(3, 0), c.topRight);
        EXPECT_EQ(dst.Get(0, 3), c.bottomLeft);
    }
}

TEST(RasterStretch, TransparentColourLeavesTheDestination) {
    Surface src = Surface::Create(2, 1, 32), dst = Surface::Create(4, 1, 32);
    src.Set(0, 0, 0xFF00FF);
    src.Set(1, 0, 0x123456);
    dst.Fill(0x777777);
    // Each source pixel covers two destination pixels, so the transparent one leaves columns 0 and
    // 1 as they were.
    ASSERT_TRUE(TransparentBlit(dst, {0, 0, 4, 1}, src, {0, 0, 2, 1}, MakeRgb(0xFF, 0x00, 0xFF), nullptr));
    EXPECT_EQ(dst.Get(0, 0), 0x777777u);
    EXPECT_EQ(dst.Get(1, 0), 0x777777u);
    EXPECT_EQ(dst.Get(2, 0), 0x123456u);
    EXPECT_EQ(dst.Get(3, 0), 0x123456u);
}

TEST(RasterBrush, HatchesAndTransparentBackgrounds) {
    Surface s = Surface::Create(16, 16, 32);
    s.Fill(0x555555);
    const Brush hatch = HatchBrush(4, 0xFF0000, 0xFFFFFF, true);  // HS_CROSS, background left alone
    // The rows are given out of order, and only rows 0, 3 and 7 are filled.
    const Span all[] = {{0, 0, 16}, {7, 0, 16}, {3, 0, 16}};
    FillSpans(s, all, hatch, 0xF0, Clip());
    EXPECT_EQ(s.Get(3, 0), 0xFF0000u);  // the lines on row 0 and column 0 of each 8 x 8 tile
    EXPECT_EQ(s.Get(0, 3), 0xFF0000u);
    EXPECT_EQ(s.Get(8, 3), 0xFF0000u);
    EXPECT_EQ(s.Get(3, 3), 0x555555u);
    EXPECT_EQ(s.Get(3, 7), 0x555555u);
    uint8_t rows[8];
    ASSERT_TRUE(HatchBits(2, rows));  // HS_FDIAGONAL
    // One byte per row with the leftmost pixel in the high bit, so the line runs from top left to
    // bottom right.
    EXPECT_EQ(rows[0], 0x80);
    EXPECT_EQ(rows[7], 0x01);
    // An unknown style is refused here, while the brush built from one comes back as a null brush.
    EXPECT_FALSE(HatchBits(6, rows));
    EXPECT_EQ(HatchBrush(9, 0, 0, false).kind, Brush::Kind::Null);
}

TEST(RasterGradient, RectanglesAndTrianglesInterpolate) {
    Surface s = Surface::Create(11, 3, 32);
    // Channels are 16 bits wide and the pixel takes the high byte. Half way along, 0xFF00 becomes
    // 0x7F80, hence 0x7F in both red and blue.
    Vertex a{0, 0, 0x0000, 0, 0xFF00, 0}, b{10, 3, 0xFF00, 0, 0x0000, 0};
    GradientRect(s, a, b, false);
    EXPECT_EQ(s.Get(0, 1), 0x0000FFu);
    EXPECT_EQ(s.Get(5, 1), 0x7F007Fu);
    EXPECT_EQ(s.Get(10, 1), 0u);  // the right edge is outside
    // The vertices are passed lower one first, to show that position and not argument order
    // decides which colour is on top.
    GradientRect(s, b, a, true);
    EXPECT_EQ(s.Get(4, 0), 0x0000FFu);  // top takes the upper vertex's colour
    Surface t = Surface::Create(20, 20, 32);
    const Vertex p{0, 0, 0xFF00, 0, 0, 0}, q{20, 0, 0, 0xFF00, 0, 0}, r{0, 20, 0, 0, 0xFF00, 0};
    GradientTriangle(t, p, q, r);
    EXPECT_EQ(t.Get(0, 0), 0xFF0000u);
    EXPECT_EQ(t.Get(19, 19), 0u);  // outside the triangle
    // At (6, 6) the red corner's weight is 1 - 6/20 - 6/20 = 0.4, and 0.4 x 255 is 102.
    const Rgb mid = t.ToRgb(t.Get(6, 6));
    EXPECT_NEAR(static_cast<int>(RedOf(mid)), 102, 2);
}

// Each test gets its own fixture object and with it its own root folder to write into.
class RasterPng : public ::testing::Test {
protected:
    zt::ScopedRoot root_;
};

TEST_F(RasterPng, WrittenAndReadBack) {
    Surface s = Surface::Create(5, 3, 8);
    // Index 0 is white, so the pixels left untouched read back as white.
    s.palette = {MakeRgb(255, 255, 255), MakeRgb(255, 0, 0), MakeRgb(0, 0, 255)};
    s.Set(0, 0, 1);
    s.Set(4, 2, 2);
    const std::string path = root_.path() + "/out.png";
    std::string error;
    ASSERT_TRUE(WritePng(s, path, &error)) << error;
    Surface back;
    ASSERT_TRUE(ReadPng(path, back, &error)) << error;
    ASSERT_EQ(back.width(), 5);
    ASSERT_EQ(back.height(), 3);
    // The picture comes back as colours, not as the palette indexes that were written.
    EXPECT_EQ(back.Get(0, 0), 0xFF0000u);
    EXPECT_EQ(back.Get(4, 2), 0x0000FFu);
    EXPECT_EQ(back.Get(2, 1), 0xFFFFFFu);
    // An independent reader (the system's Python with PIL) sees the same picture.
    const std::string script = "/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + path +
                               "'); print(im.size, im.mode, im.getpixel((0, 0)), im.getpixel((4, 2)))\"";
    FILE* p = popen(script.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[200] = {};
    // The result is kept and the pipe closed before the assertion, because a failed ASSERT leaves
    // the test at once.
    const bool read = std::fgets(line, sizeof line, p) != nullptr;
    pclose(p);
    ASSERT_TRUE(read);
    // The mode RGB shows that the file holds true colour with no palette and no alpha.
    EXPECT_EQ(std::string(line), "(5, 3) RGB (255, 0, 0) (0, 0, 255)\n");
    // Nothing is left beside it.
    int files = 0;
    // Only entries with an extension are counted, so plain folders in the root do not disturb the
    // result.
    for (const auto& e : std::filesystem::directory_iterator(root_.path())) files += e.path().extension() != "";
    EXPECT_EQ(files, 1);
}

TEST_F(RasterPng, BadFilesAndPathsAreRefused) {
    std::string error;
    Surface s;
    const std::string junk = root_.path() + "/junk.png";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // read.
    std::ofstream(junk) << "not a picture";
    EXPECT_FALSE(ReadPng(junk, s, &error));
    EXPECT_NE(error.find("not a PNG"), std::string::npos);
    // A PNG cut short.
    Surface small = Surface::Create(40, 40, 32);
    const std::string good = root_.path() + "/good.png";
    ASSERT_TRUE(WritePng(small, good));
    // The PNG signature and header chunk take 33 bytes, so the size is still readable and the cut
    // falls in what follows.
    std::filesystem::resize_file(good, 60);
    EXPECT_FALSE(ReadPng(good, s, &error));
    EXPECT_FALSE(ReadPng(root_.path() + "/missing.png", s, &error));
    EXPECT_FALSE(WritePng(small, root_.path() + "/no/such/folder/x.png", &error));
    EXPECT_FALSE(WritePng(Surface(), root_.path() + "/x.png", &error));
    // The same surface went through three failed reads, and none of them left a usable picture in
    // it.
    EXPECT_FALSE(s.Valid());
}
