// Realized brushes, brush sources, hatch and pattern downloads, pens, grey output and print black.
#include <cstring>
#include <limits>

#include "draw_fixture.h"
#include "win/plat_engine.h"

namespace {

using zt::DrawTest;
using zt::TestBrush;
using zt::TestPath;

// The tests fill paths or realize brushes and pens, then decode the PCL XL written and check its
// operators and attributes. Ops returns what was written since the previous read, so each call
// separates one drawing from the next. The graphics state remembers the brush, dash, cap and join
// in force and leaves out repeats, so a test that needs them written again calls
// Rdr_ResetGraphicsState first. Settings changed through dm() or pdev affect the drawings that
// follow.
constexpr MIX kCopyPen = 0x0D0D;

// The three flags put the whole figure into one record, and closing it supplies the edge from (0,
// 100) back to (0, 0), so no fifth point is needed.
TestPath Square() {
    TestPath p;
    p.Add(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    return p;
}

TEST_F(DrawTest, ARepeatedColourWritesOneBrushSource) {
    TestPath p = Square();
    // The two greens are separate brush objects of one colour, so the single source expected below
    // depends on comparing colours, not objects. The values hold red in the low byte, which makes
    // 0x0000FF red.
    TestBrush green(0x00FF00), alsoGreen(0x00FF00), red(0x0000FF);
    ASSERT_TRUE(DrvFillPath(&surface, &p, nullptr, &green, nullptr, kCopyPen, FP_WINDINGMODE));
    ASSERT_TRUE(DrvFillPath(&surface, &p, nullptr, &alsoGreen, nullptr, kCopyPen, FP_WINDINGMODE));
    zt::XlStream s = Ops();
    EXPECT_EQ(s.Count(XL_OP_SET_BRUSH_SOURCE), 1u);
    EXPECT_EQ(s.Count(XL_OP_PAINT_PATH), 2u);
    // The length is given because the text starts with a zero byte, at which a plain literal would
    // end.
    EXPECT_EQ(s.First(XL_OP_SET_BRUSH_SOURCE)->Text(XL_ATTR_RGB_COLOR), std::string("\x00\xFF\x00", 3));
    ASSERT_TRUE(DrvFillPath(&surface, &p, nullptr, &red, nullptr, kCopyPen, FP_WINDINGMODE));
    EXPECT_EQ(Ops().Count(XL_OP_SET_BRUSH_SOURCE), 1u);
}

TEST_F(DrawTest, SolidBrushKindsFollowTheirDarkness) {
    // The colours 0x04 and 0x10 in each channel lie on either side of the limit between dark and
    // light, and black and white are the two ends.
    struct Case {
        ULONG color;
        SHORT kind;
    } cases[] = {
        {0x00040404, RDR_BRUSH_DARK}, {0x00101010, RDR_BRUSH_LIGHT}, {0, RDR_BRUSH_DARK}, {0xFFFFFF, RDR_BRUSH_LIGHT}};
    for (const Case& c : cases) {
        // In GDI a colour of 0xFFFFFFFF marks a brush that isn't solid and has to be realized. The
        // colour under test comes in through the translation table instead, as its entry 0.
        TestBrush b(0xFFFFFFFF);
        b.target = &surface;
        b.xlate = Xlate({c.color, 0xFFFFFF});
        const RdrRealizedBrush* rb = Rdr_RealizedBrushOf(&b);
        ASSERT_NE(rb, nullptr);
        EXPECT_EQ(rb->nKind, c.kind) << std::hex << c.color;
        EXPECT_EQ(rb->crFore, c.color);
        EXPECT_EQ(rb->dwValid, 1u);
    }
    // A target surface without a device record is refused.
    SURFOBJ stranger{};
    TestBrush b(0xFFFFFFFF);
    // Clearing the last error first makes sure that the code checked below was set by this
    // refusal.
    SetLastError(0);
    EXPECT_FALSE(DrvRealizeBrush(&b, &stranger, nullptr, nullptr, nullptr, 0xFFFFFFFF));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(DrawTest, HatchBrushesDownloadTheirRows) {
    // A 0 bit picks the first palette entry, the foreground. In style 1, 0x3F is 00111111, so the
    // two leftmost pixels of each row form a vertical line two pixels wide. Style 4 is styles 0
    // and 1 joined with AND: 0x00 & 0x3F = 0x00 in the first two rows and 0xFF & 0x3F = 0x3F in
    // the other six.
    struct Case {
        ULONG style;
        std::vector<uint8_t> rows;
    } cases[] = {
        {0, {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}, {1, {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}},
        {2, {0x3F, 0x9F, 0xCF, 0xE7, 0xF3, 0xF9, 0xFC, 0x7E}}, {3, {0x7E, 0xFC, 0xF9, 0xF3, 0xE7, 0xCF, 0x9F, 0x3F}},
        {4, {0x00, 0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}}, {5, {0x7E, 0x3C, 0x99, 0xC3, 0xC3, 0x99, 0x3C, 0x7E}},
    };
    TestPath p = Square();
    for (const Case& c : cases) {
        for (int colorPattern = 0; colorPattern < 2; ++colorPattern) {
            dm().nColorPattern = static_cast<BYTE>(colorPattern);
            // The second pass uses the same style, colours and identifier as the first, so without
            // a reset the brush could count as still selected and the pattern not be written.
            Rdr_ResetGraphicsState(pdev);
            TestBrush hatch = Hatch(c.style, 0x0000FF, 0xFFFFFF, 40 + c.style);
            ASSERT_TRUE(DrvFillPath(&surface, &p, nullptr, &hatch, nullptr, kCopyPen, FP_WINDINGMODE));
            const zt::XlStream s = Ops();
            const zt::XlOperator* begin = s.First(XL_OP_BEGIN_RAST_PATTERN);
            const zt::XlOperator* read = s.First(XL_OP_READ_RAST_PATTERN);
            ASSERT_NE(begin, nullptr);
            ASSERT_NE(read, nullptr);
            // The source stays at 8 x 8 pixels in both passes. With nColorPattern set, each of its
            // pixels covers 4 x 4 in the destination, which gives 32.
            const int64_t dest = colorPattern ? 32 : 8;
            EXPECT_EQ(begin->Find(XL_ATTR_DESTINATION_SIZE)->value.ints, (std::vector<int64_t>{dest, dest}));
            EXPECT_EQ(begin->Int(XL_ATTR_PATTERN_DEFINE_ID), 40 + static_cast<int64_t>(c.style));
            // Rows are padded to four bytes, so eight of them take 32, and the pattern of row r is
            // the byte at 4 * r.
            ASSERT_EQ(read->data.size(), 32u);
            for (size_t r = 0; r < 8; ++r)
                EXPECT_EQ(read->data[4 * r], c.rows[r]) << "style " << c.style << " row " << r;
            // Foreground first in the palette: red, then white.
            const zt::XlOperator* space = s.First(XL_OP_SET_COLOR_SPACE);
            ASSERT_NE(space, nullptr);
            EXPECT_EQ(space->Text(XL_ATTR_PALETTE_DATA), std::string("\xFF\x00\x00\xFF\xFF\xFF", 6));
            // The loop keeps the last brush source that names a pattern. The first SetBrushSource
            // in the stream need not be one of those, so First isn't enough here.
            const zt::XlOperator* select = nullptr;
            for (const zt::XlOperator& op : s.ops)
                if (op.code == XL_OP_SET_BRUSH_SOURCE && op.Has(XL_ATTR_PATTERN_SELECT_ID)) select = &op;
            ASSERT_NE(select, nullptr);
            EXPECT_EQ(select->Int(XL_ATTR_PATTERN_SELECT_ID), 40 + static_cast<int64_t>(c.style));
        }
    }
}

// The UI core's watermark "in the background" paints every other pixel in the watermark colour; its
// other drawing, and a watermark in front, keep solid colours.
TEST_F(DrawTest, TheUiCoresBackgroundWatermarkIsAPatternOfItsColourAndWhite) {
    TestPath p = Square();
    dm().WmkInfo.crColor = 0x4C4C4C;
    struct Case {
        DWORD driverDrawing;
        BYTE background;
        bool pattern;
    } cases[] = {{1, 1, true}, {1, 0, false}, {0, 1, false}};
    // Both flags have to be set for the pattern. Each of the other two cases clears one of them.
    for (const Case& c : cases) {
        pdev->xl.bDriverDrawing = c.driverDrawing;
        dm().WmkInfo.bBkGrnd = c.background;
        Rdr_ResetGraphicsState(pdev);
        // The brush is red, yet the pattern's palette is expected to hold 4C 4C 4C, so the colour
        // comes from the watermark settings and not from the brush.
        TestBrush solid(0x0000FF);
        ASSERT_TRUE(DrvFillPath(&surface, &p, nullptr, &solid, nullptr, kCopyPen, FP_WINDINGMODE));
        const zt::XlStream s = Ops();
        const zt::XlOperator* begin = s.First(XL_OP_BEGIN_RAST_PATTERN);
        ASSERT_EQ(begin != nullptr, c.pattern) << c.driverDrawing << " " << int(c.background);
        if (!c.pattern) {
            EXPECT_EQ(s.First(XL_OP_SET_BRUSH_SOURCE)->Text(XL_ATTR_RGB_COLOR), std::string("\xFF\x00\x00", 3));
            continue;
        }
        const zt::XlOperator* read = s.First(XL_OP_READ_RAST_PATTERN);
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->data.size(), 32u);
        // The values 0x55 and 0xAA are 01010101 and 10101010, so the foreground pixels shift by
        // one from row to row and form a checkerboard that covers half the area.
        for (size_t r = 0; r < 8; ++r) EXPECT_EQ(read->data[4 * r], r % 2 ? 0xAA : 0x55) << r;
        EXPECT_EQ(s.First(XL_OP_SET_COLOR_SPACE)->Text(XL_ATTR_PALETTE_DATA),
                  std::string("\x4C\x4C\x4C\xFF\xFF\xFF", 6));
        // The identifier is the driver's own choice, so no number is expected. What counts is that
        // the brush source written last selects the pattern defined here.
        const int64_t id = begin->Int(XL_ATTR_PATTERN_DEFINE_ID);
        bool selected = false;
        for (const zt::XlOperator& op : s.ops)
            if (op.code == XL_OP_SET_BRUSH_SOURCE && op.Has(XL_ATTR_PATTERN_SELECT_ID))
                selected = op.Int(XL_ATTR_PATTERN_SELECT_ID) == id;
        EXPECT_TRUE(selected);
    }
    pdev->xl.bDriverDrawing = 0;
}

TEST_F(DrawTest, HatchesOverAKeptBackgroundPaintTransparently) {
    TestPath p = Square();
    TestBrush hatch = Hatch(2, 0, 0xFFFFFF, 55);
    TestBrush solid(0x00FF00);
    // The low byte of a mix is for the foreground and the high byte for the background, so 0x0B0D
    // copies the hatch lines and leaves the gaps alone.
    struct Case {
        BRUSHOBJ* brush;
        MIX mix;
        bool transparent;
    } cases[] = {
        {&hatch, 0x0B0D, true},   // background R2_NOP: the gaps keep what is below
        {&hatch, 0x0D0D, false},  // both copy: opaque
        {&solid, 0x0B0D, false},  // not a hatch
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(DrvFillPath(&surface, &p, nullptr, c.brush, nullptr, c.mix, FP_WINDINGMODE));
        // The transfer mode in force when the path is painted, and after it.
        const zt::XlStream s = Ops();
        // Starting from 0 means that a stream without any SetPaintTxMode counts as opaque.
        int64_t atPaint = 0, atEnd = 0;
        bool painted = false;
        for (const zt::XlOperator& op : s.ops) {
            // The conditional chooses which variable is assigned: a mode set before the path is
            // painted goes to atPaint, and one set after it to atEnd.
            if (op.code == XL_OP_SET_PAINT_TX_MODE) (painted ? atEnd : atPaint) = op.Int(XL_ATTR_TX_MODE);
            if (op.code == XL_OP_PAINT_PATH) {
                painted = true;
                // The mode at painting carries over as the final one. If nothing sets it back
                // afterwards, a transparent mode stays in atEnd and the last check fails.
                atEnd = atPaint;
            }
        }
        ASSERT_TRUE(painted);
        EXPECT_EQ(atPaint, c.transparent ? 1 : 0) << std::hex << c.mix;
        EXPECT_EQ(atEnd, 0) << std::hex << c.mix;
    }
}

TEST_F(DrawTest, APatternBrushUsesItsOwnIdentifier) {
    // Two brushes realized one after the other; the first one selected must not take the second's id.
    TestBrush a = Hatch(0, 0, 0xFFFFFF, 101), b = Hatch(1, 0, 0xFFFFFF, 202);
    ASSERT_NE(Rdr_RealizedBrushOf(&a), nullptr);
    ASSERT_NE(Rdr_RealizedBrushOf(&b), nullptr);
    // The record holds the identifier of the brush realized last. The fill with the first brush
    // must therefore take 101 from the brush itself, as this field still says 202.
    EXPECT_EQ(pdev->xl.wBrushId, 202);
    TestPath p = Square();
    ASSERT_TRUE(DrvFillPath(&surface, &p, nullptr, &a, nullptr, kCopyPen, FP_WINDINGMODE));
    const zt::XlStream s = Ops();
    ASSERT_NE(s.First(XL_OP_BEGIN_RAST_PATTERN), nullptr);
    EXPECT_EQ(s.First(XL_OP_BEGIN_RAST_PATTERN)->Int(XL_ATTR_PATTERN_DEFINE_ID), 101);
    EXPECT_EQ(s.First(XL_OP_READ_RAST_PATTERN)->data[0], 0x00);  // horizontal, not vertical
}

TEST_F(DrawTest, PatternBitmapsGoAsDeltaRowRasterPatterns) {
    // A 16 x 16 1-bit pattern: rows alternate stripes.
    std::vector<uint8_t> bits(16 * 4);
    // Sixteen pixels fill two bytes and the rest of each four-byte row stays zero. Because
    // neighbouring rows differ, each row needs real delta commands and can't be sent as a plain
    // repeat.
    for (int y = 0; y < 16; ++y) bits[y * 4] = bits[y * 4 + 1] = (y % 2) ? 0xAA : 0x0F;
    SURFOBJ pattern{};
    pattern.sizlBitmap = SIZEL{16, 16};
    pattern.iBitmapFormat = BMF_1BPP;
    pattern.lDelta = 4;
    pattern.pvScan0 = bits.data();
    pattern.iUniq = 77;
    for (int colorPattern = 0; colorPattern < 2; ++colorPattern) {
        dm().nColorPattern = static_cast<BYTE>(colorPattern);
        TestBrush b(0xFFFFFFFF);
        b.target = &surface;
        b.pattern = &pattern;
        b.xlate = Xlate({0x000000, 0x00FFFF});
        TestPath p = Square();
        ASSERT_TRUE(DrvFillPath(&surface, &p, nullptr, &b, nullptr, kCopyPen, FP_WINDINGMODE));
        const zt::XlStream s = Ops();
        const zt::XlOperator* begin = s.First(XL_OP_BEGIN_RAST_PATTERN);
        ASSERT_NE(begin, nullptr);
        // The sides grow by the same factor of four as for hatches: 16 becomes 64.
        const int64_t dest = colorPattern ? 64 : 16;
        EXPECT_EQ(begin->Find(XL_ATTR_DESTINATION_SIZE)->value.ints, (std::vector<int64_t>{dest, dest}));
        EXPECT_EQ(begin->Int(XL_ATTR_COLOR_MAPPING), 1);
        const zt::XlOperator* read = s.First(XL_OP_READ_RAST_PATTERN);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->Int(XL_ATTR_COMPRESS_MODE), 3);
        EXPECT_EQ(read->Int(XL_ATTR_BLOCK_HEIGHT), 16);
        // Each row: a 16-bit count, then its delta-row commands against the row before it.
        std::vector<uint8_t> seed(4, 0), row;
        // The rows vary in length, so this offset moves on by the two count bytes plus the n
        // command bytes. Ending exactly at the size of the data shows that nothing follows the
        // sixteenth row.
        size_t at = 0;
        for (int y = 0; y < 16; ++y) {
            ASSERT_LE(at + 2, read->data.size());
            // The count has its low byte first, so 05 00 means five command bytes.
            const size_t n = read->data[at] | (read->data[at + 1] << 8);
            const std::vector<uint8_t> cmds(read->data.begin() + at + 2, read->data.begin() + at + 2 + n);
            ASSERT_TRUE(zt::DecodeDeltaRow(seed, cmds, row)) << y;
            EXPECT_EQ(row, std::vector<uint8_t>(bits.begin() + y * 4, bits.begin() + y * 4 + 4)) << y;
            // The next row is coded as its difference from this one. The first row has no row
            // before it and is decoded against zeros.
            seed = row;
            at += 2 + n;
        }
        EXPECT_EQ(at, read->data.size());
    }
}

TEST_F(DrawTest, PensFromLineAttributes) {
    // A cosmetic width of -1 depends on the resolution, 8 at 600 dpi and 4 at 300, while a
    // positive width is taken as it is. The geometric case doesn't use its expectWidth: it sets
    // 12.7 and expects 12, the fraction cut off.
    struct Case {
        FLONG fl;
        LONG width;
        DWORD dpi;
        ULONG style;
        LONG dash;
        LONG expectWidth;
    } cases[] = {
        {0, -1, 600, 0, 0, 8},
        {0, -1, 300, 0, 0, 4},
        {0, 3, 600, 2, 24, 3},
        {LA_GEOMETRIC, 0, 600, 0, 0, 0},
    };
    for (const Case& c : cases) {
        pdev->dwLogPixelsX = c.dpi;
        LINEATTRS la{};
        la.fl = c.fl;
        // The width is a union, so a geometric pen must fill the float member and a cosmetic one
        // the integer. The wrong member would be read as unrelated bits.
        if (c.fl & LA_GEOMETRIC)
            la.elWidth.e = 12.7f;
        else
            la.elWidth.l = c.width;
        // Cosmetic dashes are given in whole style units, each worth 12 device units at 600 dpi,
        // so a length of 2 gives a dash of 24.
        FLOAT_LONG style[2];
        style[0].l = static_cast<LONG>(c.style);
        style[1].l = static_cast<LONG>(c.style);
        if (c.style) {
            la.cstyle = 2;
            la.pstyle = style;
        }
        RdrPenDesc pen;
        ASSERT_TRUE(Rdr_PenFromLineAttrs(pdev, &la, nullptr, &pen));
        EXPECT_EQ(pen.nWidth, (c.fl & LA_GEOMETRIC) ? 12 : c.expectWidth) << c.width << "@" << c.dpi;
        EXPECT_EQ(pen.nKind, c.style ? RDR_PEN_DASHED : RDR_PEN_SOLID);
        if (c.style) {
            EXPECT_EQ(pen.adwDash[0], static_cast<DWORD>(c.dash));
        }
    }
    // The dash reaches the stream; a solid pen after it ends the dash.
    TestBrush black(0);
    LINEATTRS dashed{};
    dashed.elWidth.l = 2;
    FLOAT_LONG style[2];
    style[0].l = 2;
    style[1].l = 1;
    dashed.cstyle = 2;
    dashed.pstyle = style;
    ASSERT_TRUE(Rdr_RealizePen(pdev, &dashed, &black, nullptr, 0));
    zt::XlStream s = Ops();
    ASSERT_NE(s.First(XL_OP_SET_LINE_DASH), nullptr);
    // The last case above left the resolution at 600, so the lengths 2 and 1 become 24 and 12.
    EXPECT_EQ(s.First(XL_OP_SET_LINE_DASH)->Find(XL_ATTR_LINE_DASH_STYLE)->value.ints, (std::vector<int64_t>{24, 12}));
    EXPECT_EQ(s.First(XL_OP_SET_PEN_WIDTH)->Int(XL_ATTR_PEN_WIDTH), 2);
    // This pen has the same width and brush as the dashed one and there is no reset in between, so
    // the change of dash is the only operator left to write.
    LINEATTRS solid{};
    solid.elWidth.l = 2;
    ASSERT_TRUE(Rdr_RealizePen(pdev, &solid, &black, nullptr, 0));
    s = Ops();
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"SetLineDash"}));
    EXPECT_EQ(s.ops[0].Int(XL_ATTR_SOLID_LINE), 0);
}

TEST_F(DrawTest, WidePensWriteTheirOwnCapsAndJoins) {
    // (line kind, GDI cap, GDI join) -> the cap and join the stream gets.
    struct Case {
        FLONG fl;
        ULONG cap;
        ULONG join;
        int64_t streamCap;
        int64_t streamJoin;
    } cases[] = {
        {LA_GEOMETRIC, ENDCAP_BUTT, JOIN_MITER, 0, 0},
        {LA_GEOMETRIC, ENDCAP_ROUND, JOIN_ROUND, 1, 1},
        {LA_GEOMETRIC, ENDCAP_SQUARE, JOIN_BEVEL, 2, 2},
        {LA_GEOMETRIC, ENDCAP_BUTT, 7, 0, 1},  // no known join: round
        {0, ENDCAP_BUTT, JOIN_BEVEL, 1, 1},    // cosmetic: round
    };
    TestBrush black(0);
    for (const Case& c : cases) {
        // After a reset no cap or join counts as known, so both are written even where a case
        // repeats the values of the one before.
        Rdr_ResetGraphicsState(pdev);
        LINEATTRS la{};
        la.fl = c.fl;
        if (c.fl & LA_GEOMETRIC)
            la.elWidth.e = 40.0f;
        else
            la.elWidth.l = 1;
        la.iEndCap = c.cap;
        la.iJoin = c.join;
        ASSERT_TRUE(Rdr_RealizePen(pdev, &la, &black, nullptr, 0));
        const zt::XlStream s = Ops();
        ASSERT_EQ(s.Count(XL_OP_SET_LINE_CAP), 1u) << c.cap << "/" << c.join;
        ASSERT_EQ(s.Count(XL_OP_SET_LINE_JOIN), 1u) << c.cap << "/" << c.join;
        EXPECT_EQ(s.First(XL_OP_SET_LINE_CAP)->Int(XL_ATTR_LINE_CAP_STYLE), c.streamCap) << c.cap << "/" << c.join;
        EXPECT_EQ(s.First(XL_OP_SET_LINE_JOIN)->Int(XL_ATTR_LINE_JOIN_STYLE), c.streamJoin) << c.cap << "/" << c.join;
    }
    // Written again only when they change: the same pen writes neither; a new cap writes the cap alone.
    Rdr_ResetGraphicsState(pdev);
    LINEATTRS la{};
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = 40.0f;
    la.iEndCap = ENDCAP_BUTT;
    la.iJoin = JOIN_MITER;
    ASSERT_TRUE(Rdr_RealizePen(pdev, &la, &black, nullptr, 0));
    // This throws away the operators of the first pen, which set up the state, so that the repeat
    // below is counted by itself.
    Take();
    ASSERT_TRUE(Rdr_RealizePen(pdev, &la, &black, nullptr, 0));
    zt::XlStream s = Ops();
    EXPECT_EQ(s.Count(XL_OP_SET_LINE_CAP) + s.Count(XL_OP_SET_LINE_JOIN), 0u);
    la.iEndCap = ENDCAP_SQUARE;
    ASSERT_TRUE(Rdr_RealizePen(pdev, &la, &black, nullptr, 0));
    s = Ops();
    EXPECT_EQ(s.Count(XL_OP_SET_LINE_JOIN), 0u);
    ASSERT_EQ(s.Count(XL_OP_SET_LINE_CAP), 1u);
    EXPECT_EQ(s.First(XL_OP_SET_LINE_CAP)->Int(XL_ATTR_LINE_CAP_STYLE), 2);
}

TEST_F(DrawTest, WideDashesScaleWithTheirWidth) {
    // World lengths and the transform to device units -> the width and the dashes in the stream.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Lengths are multiplied by the scale without its sign, and fractions are cut: at 0.5, 94
    // gives 47 and 189 gives 94.5, written as 94. A dash of 1e6 stops at 0xFFFF, which is 65535.
    // NaN has no defined conversion to an integer in C++, so it needs a value of its own, 0.
    struct Case {
        float scale;
        float width;
        float dash;
        float gap;
        int64_t wantWidth;
        int64_t wantDash;
        int64_t wantGap;
    } cases[] = {
        {0.5f, 94, 189, 94, 47, 94, 47},    {2.0f, 10, 30, 15, 20, 60, 30},
        {-0.5f, 94, 189, 94, 47, 94, 47},    // a mirrored page keeps widths and dashes
        {1.0f, 10, 1e6f, 5, 10, 0xFFFF, 5},  // too long for the stream: the longest it takes
        {1.0f, 10, nan, 5, 10, 0, 5},        // not a number: no length
    };
    TestBrush black(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        Rdr_ResetGraphicsState(pdev);
        // The transform scales both axes alike and moves nothing, so the direction of a line has
        // no bearing on its width or dashes.
        const XFORML m{c.scale, 0, 0, c.scale, 0, 0};
        XFORMOBJ* xo = PlatCreateXform(&m);
        ASSERT_NE(xo, nullptr);
        LINEATTRS la{};
        la.fl = LA_GEOMETRIC | LA_STYLED;
        la.elWidth.e = c.width;
        FLOAT_LONG style[2];
        // Geometric dashes use the float member and follow the transform, unlike the cosmetic
        // ones, which are whole style units.
        style[0].e = c.dash;
        style[1].e = c.gap;
        la.cstyle = 2;
        la.pstyle = style;
        ASSERT_TRUE(Rdr_RealizePen(pdev, &la, &black, xo, 0));
        // The transform is gone before the stream is read, so the numbers checked are those worked
        // out while the pen was realized.
        PlatDeleteXform(xo);
        const zt::XlStream s = Ops();
        ASSERT_NE(s.First(XL_OP_SET_PEN_WIDTH), nullptr);
        EXPECT_EQ(s.First(XL_OP_SET_PEN_WIDTH)->Int(XL_ATTR_PEN_WIDTH), c.wantWidth);
        ASSERT_NE(s.First(XL_OP_SET_LINE_DASH), nullptr);
        EXPECT_EQ(s.First(XL_OP_SET_LINE_DASH)->Find(XL_ATTR_LINE_DASH_STYLE)->value.ints,
                  (std::vector<int64_t>{c.wantDash, c.wantGap}));
    }
}

TEST_F(DrawTest, GreyOutputAndPrintBlack) {
    dm().nColorMode = 1;
    // The weights 30, 59 and 11 add up to 100, so a neutral grey keeps its level: 128 stays 128.
    // Integer division cuts the rest: red is 7650 / 100 = 76 and green 15045 / 100 = 150. With
    // kind 1, even 254 turns to 0, and 255 is the level that stays.
    struct Case {
        ULONG color;
        BYTE printBlack;
        BYTE nPrintBlack;
        int64_t gray;
    } cases[] = {
        {0x0000FF, 0, 0, 76},   // red: 255 x 30 / 100
        {0x00FF00, 0, 0, 150},  // green: 59 %
        {0xFF0000, 0, 0, 28},   // blue: 11 %
        {0xFEFEFE, 1, 1, 0},    // grey 254 prints black
        {0xFFFFFF, 1, 1, 255},  // white stays white
        {0x808080, 1, 2, 128},  // kind 2 leaves brushes as they are
    };
    TestPath p = Square();
    for (const Case& c : cases) {
        dm().bPrintBlack = c.printBlack;
        dm().nPrintBlack = c.nPrintBlack;
        // Besides forcing a new brush source, the reset makes the colour space come out again, so
        // the last check has an operator to find in each case.
        Rdr_ResetGraphicsState(pdev);
        TestBrush b(c.color);
        ASSERT_TRUE(DrvFillPath(&surface, &p, nullptr, &b, nullptr, kCopyPen, FP_WINDINGMODE));
        const zt::XlStream s = Ops();
        const zt::XlOperator* brush = s.First(XL_OP_SET_BRUSH_SOURCE);
        ASSERT_NE(brush, nullptr);
        EXPECT_EQ(brush->Int(XL_ATTR_GRAY_LEVEL), c.gray) << std::hex << c.color;
        EXPECT_EQ(s.First(XL_OP_SET_COLOR_SPACE)->Int(XL_ATTR_COLOR_SPACE), 1);
    }
}

}  // namespace
