// Vector drawing through the entry points: operator sequences, relative points, coordinate clamping,
// clip caches, drawn areas and the drawing gate.
#include <cstring>

#include "draw_fixture.h"
#include "rdr_job.h"

namespace {

using zt::DrawTest;
using zt::TestBrush;
using zt::TestClip;
using zt::TestPath;
using Names = std::vector<std::string>;

constexpr MIX kCopyPen = 0x0D0D;  // R2_COPYPEN both ways

// Zeroing the struct clears the geometric flag and the style array, which gives a solid cosmetic
// line. For such lines GDI reads elWidth as the integer member l, not the float, so l is the one
// set.
LINEATTRS Cosmetic() {
    LINEATTRS la{};
    la.elWidth.l = 1;
    return la;
}

// RECTL is a plain C struct without operator==, so the drawn-area checks compare its four edges
// here.
bool Same(const RECTL& a, const RECTL& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(DrawTest, AStrokedPolylineBecomesOnePaintedPath) {
    TestPath path;
    // The first record lacks PD_ENDSUBPATH, so the figure stays open and the second record
    // continues it. Its first point becomes the cursor; the remaining point of each record yields
    // one LineRelPath, hence two of them before CloseSubPath.
    path.Add(PD_BEGINSUBPATH, {{10, 20}, {110, 20}}).Add(PD_ENDSUBPATH | PD_CLOSEFIGURE, {{110, 120}});
    TestBrush red(0x0000FF);
    LINEATTRS la = Cosmetic();
    ASSERT_TRUE(DrvStrokePath(&surface, &path, nullptr, nullptr, &red, nullptr, &la, kCopyPen));
    const zt::XlStream s = Ops();
    const Names n = s.Names();
    // A missing name gives n.size(), so the ASSERT_LT below must come before the index is used.
    // Comparing only from NewPath onwards leaves the order of the pen and state operators before
    // it open.
    const auto at = [&](const std::string& name) { return std::find(n.begin(), n.end(), name) - n.begin(); };
    ASSERT_LT(at("NewPath"), static_cast<long>(n.size()));
    EXPECT_EQ(Names(n.begin() + at("NewPath"), n.end()),
              (Names{"NewPath", "SetCursor", "LineRelPath", "LineRelPath", "CloseSubPath", "PaintPath"}));
    const zt::XlOperator* pen = s.First(XL_OP_SET_PEN_SOURCE);
    ASSERT_NE(pen, nullptr);
    // A COLORREF holds red in its low byte, so 0x0000FF must come out as the bytes FF 00 00. The
    // explicit length 3 is needed because the literal contains zero bytes, at which a plain C
    // string would end.
    EXPECT_EQ(pen->Text(XL_ATTR_RGB_COLOR), std::string("\xFF\x00\x00", 3));
    EXPECT_EQ(s.Count(XL_OP_SET_LINE_CAP), 1u);
    EXPECT_EQ(s.Count(XL_OP_SET_LINE_JOIN), 1u);
    const zt::XlOperator* rop = s.First(XL_OP_SET_ROP);
    ASSERT_NE(rop, nullptr);
    EXPECT_EQ(rop->Int(XL_ATTR_ROP3), 0xF0);
    const zt::XlOperator* cursor = s.First(XL_OP_SET_CURSOR);
    EXPECT_EQ(cursor->Find(XL_ATTR_POINT)->value.ints, (std::vector<int64_t>{10, 20}));

    // The second stroke with the same pen writes no pen, cap, join or ROP again.
    ASSERT_TRUE(DrvStrokePath(&surface, &path, nullptr, nullptr, &red, nullptr, &la, kCopyPen));
    const zt::XlStream again = Ops();
    EXPECT_EQ(again.Count(XL_OP_SET_PEN_SOURCE) + again.Count(XL_OP_SET_LINE_CAP) + again.Count(XL_OP_SET_ROP), 0u);
}

// One point type covers both coordinates: {128, 0} needs 16 bits although dy is 0. The signed byte
// range is uneven, so -128 still fits while +128 does not. Type 1 is checked as one byte per
// coordinate, type 3 as two.
TEST_F(DrawTest, RelativePointsKeepEightBitsUpTo127) {
    struct Case {
        LONG dx;
        LONG dy;
        int64_t type;
    } cases[] = {
        {127, 0, 1}, {128, 0, 3}, {0, -128, 1}, {0, -129, 3}, {-128, 127, 1}, {5000, -5000, 3},
    };
    for (const Case& c : cases) {
        TestPath path;
        // The first point becomes the cursor, so just one relative point is left and its data is
        // exactly the pair dx, dy.
        path.Add(PD_BEGINSUBPATH | PD_ENDSUBPATH, {{1000, 1000}, {1000 + c.dx, 1000 + c.dy}});
        TestBrush black(0);
        LINEATTRS la = Cosmetic();
        ASSERT_TRUE(DrvStrokePath(&surface, &path, nullptr, nullptr, &black, nullptr, &la, kCopyPen));
        const zt::XlStream s = Ops();
        const zt::XlOperator* rel = s.First(XL_OP_LINE_REL_PATH);
        ASSERT_NE(rel, nullptr) << c.dx;
        EXPECT_EQ(rel->Int(XL_ATTR_POINT_TYPE), c.type) << c.dx << "," << c.dy;
        EXPECT_EQ(rel->Int(XL_ATTR_NUMBER_OF_POINTS), 1);
        const size_t step = c.type == 1 ? 1 : 2;
        ASSERT_EQ(rel->data.size(), 2 * step);
        // Rebuilds a signed coordinate from the data, low byte first. The cast to the narrow
        // signed type restores the sign: -129 is stored as 7F FF, read as 0xFF7F, and becomes -129
        // again.
        auto value = [&](size_t i) {
            return step == 1
                       ? static_cast<int64_t>(static_cast<int8_t>(rel->data[i]))
                       : static_cast<int64_t>(static_cast<int16_t>(rel->data[2 * i] | (rel->data[2 * i + 1] << 8)));
        };
        EXPECT_EQ(value(0), c.dx);
        EXPECT_EQ(value(1), c.dy);
    }
}

TEST_F(DrawTest, TheUiCoresOwnDrawingUsesAbsolutePoints) {
    // With this flag set, even steps that would fit a relative point, such as 100 by 50 here, must
    // be written as absolute coordinates.
    pdev->xl.bDriverDrawing = 1;
    TestPath path;
    path.Add(PD_BEGINSUBPATH | PD_ENDSUBPATH, {{100, 100}, {200, 150}, {300, 100}})
        .Add(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS, {{0, 0}, {10, 20}, {30, 20}, {40, 0}});
    TestBrush black(0);
    LINEATTRS la = Cosmetic();
    ASSERT_TRUE(DrvStrokePath(&surface, &path, nullptr, nullptr, &black, nullptr, &la, kCopyPen));
    const zt::XlStream s = Ops();
    EXPECT_EQ(s.Count(XL_OP_LINE_REL_PATH) + s.Count(XL_OP_BEZIER_REL_PATH), 0u);
    const zt::XlOperator* line = s.First(XL_OP_LINE_PATH);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Int(XL_ATTR_NUMBER_OF_POINTS), 2);
    // Of the three points the first goes to the cursor, leaving two with two 16-bit coordinates
    // each: 8 bytes. Bytes 4 and 5 are the x of the last point, 300, stored as 2C 01.
    ASSERT_EQ(line->data.size(), 8u);
    EXPECT_EQ(line->data[4] | (line->data[5] << 8), 300);
    const zt::XlOperator* bezier = s.First(XL_OP_BEZIER_PATH);
    ASSERT_NE(bezier, nullptr);
    // The start point is not counted: the three that remain are the two control points and the end
    // of a single curve.
    EXPECT_EQ(bezier->Int(XL_ATTR_NUMBER_OF_POINTS), 3);
    // It marks no page for the blank-page check.
    dm().bStopBlankPaper = 1;
    // Cleared so that the marks checked next can come only from the stroke that follows. The same
    // stroke is then repeated with the flag off, to show that the missing mark is due to
    // bDriverDrawing and not to the path.
    pdev->xl.fPageMarks = 0;
    ASSERT_TRUE(DrvStrokePath(&surface, &path, nullptr, nullptr, &black, nullptr, &la, kCopyPen));
    EXPECT_EQ(pdev->xl.fPageMarks, 0u);
    pdev->xl.bDriverDrawing = 0;
    ASSERT_TRUE(DrvStrokePath(&surface, &path, nullptr, nullptr, &black, nullptr, &la, kCopyPen));
    EXPECT_NE(pdev->xl.fPageMarks & XL_MARK_PAINTPATH, 0u);
    Take();
}

// The conversion rewrites the points in place and returns the point type for the whole batch, or 0
// if it can't be done. All three points of a curve are relative to where that curve starts: the
// second starts at 30, so 40, 50 and 200 become 10, 20 and 170. That 170 alone forces type 3 for
// all six points.
TEST_F(DrawTest, RelativePointsStartFromEachSegmentsEnd) {
    XlPoint pts[] = {{10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}, {200, 0}};
    EXPECT_EQ(Rdr_RelBezierPoints(pts, XlPoint{0, 0}, 6), 3);
    const int64_t want[] = {10, 20, 30, 10, 20, 170};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pts[i].x, want[i]) << i;
    // Both limits of the signed byte, 127 and -128, are reached but not passed, so the small type
    // still applies.
    XlPoint near[] = {{1, 1}, {2, 2}, {127, -128}};
    EXPECT_EQ(Rdr_RelBezierPoints(near, XlPoint{0, 0}, 3), 1);
    // Lines start from each point before; offsets beyond 16 bits leave the points as they were.
    XlPoint line[] = {{110, 100}, {90, 300}, {90, 299}};
    // Each step is taken from the original previous point, not its converted value: 90 - 110 = -20
    // and 299 - 300 = -1. The y step of 200 is what requires type 3.
    EXPECT_EQ(Rdr_RelLinePoints(line, XlPoint{100, 100}, 3), 3);
    const int64_t wantX[] = {10, -20, 0}, wantY[] = {0, 200, -1};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::pair(int64_t{line[i].x}, int64_t{line[i].y}), std::pair(wantX[i], wantY[i])) << i;
    XlPoint beyond[] = {{0, -20000}, {0, 20000}};  // the second step is 40,000
    // The first step of -20,000 would fit by itself. It must still not be written back, because
    // after a 0 the caller needs the absolute points intact.
    EXPECT_EQ(Rdr_RelLinePoints(beyond, XlPoint{0, 0}, 2), 0);
    EXPECT_EQ(beyond[0].y, -20000);
    EXPECT_EQ(beyond[1].y, 20000);
}

// Path coordinates are fixed point with 16 units to a dot. 0x7FFFF is just under 32,768 dots and
// gives 32767, and 100 * 16 + 15 gives 100 because the fraction is dropped, not rounded. The lower
// limit is -32767, so the range is symmetric.
TEST_F(DrawTest, FarCoordinatesAreClampedNotWrapped) {
    // 70,000 dots right wraps to 4,464 with a plain 16-bit cut: the shape would land on the page.
    struct Case {
        LONG fix;
        SHORT device;
    } cases[] = {
        {70000 * 16, 32767}, {-70000 * 16, -32767}, {0x7FFFF, 32767}, {-0x7FFF0, -32767}, {100 * 16 + 15, 100},
    };
    for (const Case& c : cases) EXPECT_EQ(Rdr_FixToDevice(c.fix), c.device) << c.fix;

    TestPath path;
    path.AddFix(PD_BEGINSUBPATH | PD_ENDSUBPATH, {{70000 * 16, 100 * 16}, {-70000 * 16, 100 * 16}});
    TestBrush black(0);
    LINEATTRS la = Cosmetic();
    ASSERT_TRUE(DrvStrokePath(&surface, &path, nullptr, nullptr, &black, nullptr, &la, kCopyPen));
    const zt::XlStream s = Ops();
    EXPECT_EQ(s.First(XL_OP_SET_CURSOR)->Find(XL_ATTR_POINT)->value.ints, (std::vector<int64_t>{32767, 100}));
    // A step of 65,534 does not fit a relative point: the point goes absolute.
    EXPECT_EQ(s.Count(XL_OP_LINE_REL_PATH), 0u);
    const zt::XlOperator* line = s.First(XL_OP_LINE_PATH);
    ASSERT_NE(line, nullptr);
    // A single absolute point travels in the EndPoint attribute, unlike the two-point line of the
    // absolute drawing test, whose points are in the operator's data.
    EXPECT_EQ(line->Find(XL_ATTR_END_POINT)->value.ints, (std::vector<int64_t>{-32767, 100}));
}

// A record can carry begin and end flags and still have no points. Conversion must then report
// success and write nothing, for either value of the last argument.
TEST_F(DrawTest, PathsWithoutPointsWriteNothing) {
    TestPath empty;
    empty.Add(PD_BEGINSUBPATH | PD_ENDSUBPATH, {});
    EXPECT_TRUE(Rdr_ConvertPath(pdev, &empty, 0));
    EXPECT_TRUE(Rdr_ConvertPath(pdev, &empty, 1));
    EXPECT_TRUE(Take().empty());
    // As the clip of a call: not even NewPath, and the path is handed back.
    TestClip clip(7, DC_COMPLEX, RECTL{0, 0, 100, 100}, &empty);
    Rdr_SelectClip(pdev, &clip, nullptr);
    EXPECT_EQ(Ops().Count(XL_OP_NEW_PATH), 0u);
    EXPECT_TRUE(empty.deleted);
}

// The steps depend on their order, as each clip is compared with the one selected just before.
// Path clips are compared by content: complexAgain has another iUniq but the same points and
// writes nothing, while moving one y from 400 to 401 writes again.
TEST_F(DrawTest, ARepeatedClipWritesNoOperators) {
    TestPath tri;
    tri.Add(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, {{0, 0}, {500, 0}, {250, 400}});
    TestPath other;
    other.Add(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, {{0, 0}, {500, 0}, {250, 401}});
    TestClip complex(5, DC_COMPLEX, RECTL{0, 0, 500, 400}, &tri);
    TestClip complexAgain(6, DC_COMPLEX, RECTL{0, 0, 500, 400}, &tri);
    TestClip changed(8, DC_COMPLEX, RECTL{0, 0, 500, 401}, &other);
    TestPath two;
    two.Add(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, {{0, 0}, {500, 0}, {250, 400}});
    // The first figure equals tri, so a comparison that stopped at the end of the shorter path
    // would wrongly find them equal. The steps go from one figure to two and back to cover both
    // directions.
    two.Add(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, {{600, 0}, {700, 0}, {650, 100}});
    TestClip twoFigures(10, DC_COMPLEX, RECTL{0, 0, 700, 400}, &two);
    TestClip rect(9, DC_RECT, RECTL{10, 20, 300, 400});
    TestClip rectNoUniq(0, DC_RECT, RECTL{10, 20, 300, 400});
    struct Step {
        CLIPOBJ* clip;
        bool writes;
        const char* what;
    } steps[] = {
        {&complex, true, "first path"},       {&complexAgain, false, "same path, new object"},
        {&changed, true, "one point moved"},  {&rect, true, "rectangle"},
        {&rect, false, "same rectangle"},     {&rectNoUniq, true, "iUniq 0 is never unchanged"},
        {&rectNoUniq, true, "iUniq 0 again"}, {&complex, true, "path after rectangle"},
        {&twoFigures, true, "a figure more"}, {&twoFigures, false, "the same two figures"},
        {&complex, true, "a figure less"},    {&complex, false, "the one figure again"},
    };
    for (const Step& st : steps) {
        Rdr_SelectClip(pdev, st.clip, nullptr);
        const zt::XlStream s = Ops();
        EXPECT_EQ(!s.ops.empty(), st.writes) << st.what;
    }
    // The path clip: page clip, even-odd, the path and SetClipReplace.
    Rdr_SelectClip(pdev, nullptr, nullptr);
    Take();
    Rdr_SelectClip(pdev, &complex, nullptr);
    const Names n = Ops().Names();
    EXPECT_EQ(Names(n.end() - 4, n.end()), (Names{"SetCursor", "LineRelPath", "CloseSubPath", "SetClipReplace"}));
    EXPECT_NE(std::find(n.begin(), n.end(), "SetClipMode"), n.end());
}

TEST_F(DrawTest, ARectangleClipAndThePageClipAfterIt) {
    TestClip rect(3, DC_RECT, RECTL{10, 20, 300, 400});
    Rdr_SelectClip(pdev, &rect, nullptr);
    zt::XlStream s = Ops();
    const zt::XlOperator* box = s.First(XL_OP_SET_CLIP_RECTANGLE);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Find(XL_ATTR_BOUNDING_BOX)->value.ints, (std::vector<int64_t>{10, 20, 300, 400}));
    // Trivial and missing clips go back to the page.
    TestClip trivial(4, DC_TRIVIAL, RECTL{0, 0, 5000, 7000});
    Rdr_SelectClip(pdev, &trivial, nullptr);
    s = Ops();
    EXPECT_EQ(s.Count(XL_OP_SET_CLIP_TO_PAGE), 1u);
    EXPECT_EQ(s.First(XL_OP_SET_CLIP_MODE)->Int(XL_ATTR_CLIP_MODE), 0);
}

// The last selection must write the rectangle, which shows that the call ignored under bTabSheet
// did not enter the clip cache. If it had, the same clip with iUniq 3 would count as unchanged.
TEST_F(DrawTest, ATabSheetKeepsItsOwnClip) {
    TestClip rect(3, DC_RECT, RECTL{10, 20, 300, 400});
    pdev->bTabSheet = 1;
    Rdr_SelectClip(pdev, &rect, nullptr);
    Rdr_SelectClip(pdev, nullptr, nullptr);
    EXPECT_TRUE(Ops().ops.empty());
    pdev->bTabSheet = 0;
    Rdr_SelectClip(pdev, &rect, nullptr);
    EXPECT_NE(Ops().First(XL_OP_SET_CLIP_RECTANGLE), nullptr);
}

// A vertical or horizontal line has a box without width or height, so the area falls back to the
// bounds, cut by the clip if there is one. A diagonal uses its own box: (200,300) to (10,10) is
// ordered to 10,10,200,300 and cut by the clip at x = 20.
TEST_F(DrawTest, DrawnAreasOfStraightAndDiagonalLines) {
    dm().bChkBlankRatio = 1;
    TestBrush black(0);
    RECTL bounds{0, 0, 150, 150};
    TestClip clip(2, DC_RECT, RECTL{20, 0, 400, 400});
    struct Case {
        LONG x1, y1, x2, y2;
        CLIPOBJ* clip;
        RECTL* bounds;
        bool recorded;
        RECTL area;
    } cases[] = {
        {10, 10, 10, 200, nullptr, &bounds, true, {0, 0, 150, 150}},     // vertical: the bounds
        {10, 50, 300, 50, &clip, &bounds, true, {20, 0, 150, 150}},      // horizontal: clip ∩ bounds
        {10, 10, 200, 300, nullptr, &bounds, true, {10, 10, 150, 150}},  // diagonal: its box ∩ bounds
        {200, 300, 10, 10, &clip, nullptr, true, {20, 10, 200, 300}},    // ends ordered, ∩ clip
        {300, 300, 400, 400, nullptr, &bounds, false, {}},               // box outside the bounds
    };
    for (const Case& c : cases) {
        // Areas add up from call to call, so each case starts from an empty list and may then
        // expect exactly one entry or none.
        Rdr_ClearDrawnAreas(pdev);
        ASSERT_TRUE(DrvLineTo(&surface, c.clip, &black, c.x1, c.y1, c.x2, c.y2, c.bounds, kCopyPen));
        const std::vector<RECTL> a = zt::DrawnAreas(pdev);
        ASSERT_EQ(a.size(), c.recorded ? 1u : 0u) << c.x1 << "," << c.y1;
        if (c.recorded) {
            EXPECT_TRUE(Same(a[0], c.area)) << a[0].left << " " << a[0].top << " " << a[0].right << " " << a[0].bottom;
        }
    }
    // A white pen marks nothing.
    Rdr_ClearDrawnAreas(pdev);
    TestBrush white(0xFFFFFF);
    ASSERT_TRUE(DrvLineTo(&surface, nullptr, &white, 0, 0, 100, 100, &bounds, kCopyPen));
    EXPECT_TRUE(zt::DrawnAreas(pdev).empty());
    // Nor is anything recorded while the check is off.
    dm().bChkBlankRatio = 0;
    ASSERT_TRUE(DrvLineTo(&surface, nullptr, &black, 0, 0, 100, 100, &bounds, kCopyPen));
    EXPECT_TRUE(zt::DrawnAreas(pdev).empty());
    Rdr_ClearDrawnAreas(pdev);
}

// The rectangle painted is that of the clip. With no clip there is no extent to paint, yet the
// call succeeds and has already written the brush and ROP.
TEST_F(DrawTest, PaintWithoutAClipPaintsNoRectangle) {
    TestBrush grey(0x808080);
    ASSERT_TRUE(DrvPaint(&surface, nullptr, &grey, nullptr, kCopyPen));
    zt::XlStream s = Ops();
    EXPECT_EQ(s.Count(XL_OP_SET_BRUSH_SOURCE), 1u);
    EXPECT_EQ(s.Count(XL_OP_SET_ROP), 1u);
    EXPECT_EQ(s.Count(XL_OP_RECTANGLE), 0u);
    TestClip rect(11, DC_RECT, RECTL{5, 6, 70, 80});
    ASSERT_TRUE(DrvPaint(&surface, &rect, &grey, nullptr, kCopyPen));
    s = Ops();
    const zt::XlOperator* r = s.First(XL_OP_RECTANGLE);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Find(XL_ATTR_BOUNDING_BOX)->value.ints, (std::vector<int64_t>{5, 6, 70, 80}));
}

TEST_F(DrawTest, TheDrawingGateLetsEveryCallSucceedSilently) {
    TestPath path;
    path.Add(PD_BEGINSUBPATH | PD_ENDSUBPATH, {{0, 0}, {100, 100}});
    TestBrush black(0);
    LINEATTRS la = Cosmetic();
    TestClip clip(1, DC_RECT, RECTL{0, 0, 10, 10});
    std::vector<uint8_t> pixels(4 * 4, 0);
    SURFOBJ source{};
    source.sizlBitmap = SIZEL{4, 4};
    source.iBitmapFormat = BMF_8BPP;
    source.pvBits = source.pvScan0 = pixels.data();
    source.lDelta = 4;
    for (int gate = 0; gate < 2; ++gate) {
        // Just one reason blocks drawing in each round: first the discard flag with a valid band,
        // then an invalid band with the flag off. Each gate is thus tested without help from the
        // other.
        pdev->bDiscardOutput = gate == 0;
        reinterpret_cast<LONG*>(pdev->abBandTable)[7] = gate == 0 ? 1 : 0;  // then: the band is not valid
        pdev->bDrawCalled = 0;
        EXPECT_TRUE(DrvLineTo(&surface, &clip, &black, 0, 0, 5, 5, nullptr, kCopyPen));
        EXPECT_TRUE(DrvStrokePath(&surface, &path, &clip, nullptr, &black, nullptr, &la, kCopyPen));
        EXPECT_TRUE(DrvFillPath(&surface, &path, &clip, &black, nullptr, kCopyPen, FP_WINDINGMODE));
        EXPECT_TRUE(DrvStrokeAndFillPath(&surface, &path, &clip, nullptr, &black, &la, &black, nullptr, kCopyPen,
                                         FP_ALTERNATEMODE));
        EXPECT_TRUE(DrvPaint(&surface, &clip, &black, nullptr, kCopyPen));
        RECTL dest{0, 0, 4, 4}, from{0, 0, 4, 4};
        POINTL at{0, 0};
        EXPECT_TRUE(
            DrvBitBlt(&surface, &source, nullptr, &clip, nullptr, &dest, &at, nullptr, &black, nullptr, 0xCCCC));
        EXPECT_TRUE(
            DrvBitBlt(&surface, nullptr, nullptr, &clip, nullptr, &dest, nullptr, nullptr, &black, nullptr, 0xF0F0));
        EXPECT_TRUE(DrvCopyBits(&surface, &source, &clip, nullptr, &dest, &at));
        EXPECT_TRUE(
            DrvStretchBlt(&surface, &source, nullptr, &clip, nullptr, nullptr, nullptr, &dest, &from, nullptr, 3));
        EXPECT_TRUE(Take().empty()) << gate;
        // The call is noted even though nothing was drawn, so bDrawCalled can't be read as proof
        // of output.
        EXPECT_EQ(pdev->bDrawCalled, 1u);
    }
    // A surface without a valid device record fails.
    SURFOBJ stranger{};
    EXPECT_FALSE(DrvLineTo(&stranger, nullptr, &black, 0, 0, 5, 5, nullptr, kCopyPen));
    EXPECT_FALSE(DrvPaint(nullptr, nullptr, &black, nullptr, kCopyPen));
}

// Each MIX repeats its ROP2 in both bytes, and the ROP3 expected is the pattern form of it: copy
// 0x0D gives 0xF0, XOR 0x07 gives 0x5A, black 0x01 gives 0x00. Alternate filling is written as 1
// and winding as 0.
TEST_F(DrawTest, FillModesAndTheMixOfAFill) {
    TestPath path;
    path.Add(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, {{0, 0}, {100, 0}, {50, 80}});
    TestBrush blue(0xFF0000);
    struct Case {
        MIX mix;
        FLONG options;
        int64_t rop;
        int64_t fill;
    } cases[] = {
        {0x0D0D, FP_ALTERNATEMODE, 0xF0, 1},
        {0x0707, FP_WINDINGMODE, 0x5A, 0},
        {0x0101, FP_ALTERNATEMODE, 0x00, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(DrvFillPath(&surface, &path, nullptr, &blue, nullptr, c.mix, c.options));
        const zt::XlStream s = Ops();
        ASSERT_NE(s.First(XL_OP_SET_ROP), nullptr);
        EXPECT_EQ(s.First(XL_OP_SET_ROP)->Int(XL_ATTR_ROP3), c.rop);
        ASSERT_NE(s.First(XL_OP_SET_FILL_MODE), nullptr) << c.mix;
        EXPECT_EQ(s.First(XL_OP_SET_FILL_MODE)->Int(XL_ATTR_FILL_MODE), c.fill);
        EXPECT_EQ(s.First(XL_OP_SET_PEN_SOURCE)->Int(XL_ATTR_NULL_PEN), 0);
        // Operators whose state has not changed are left out. Without this reset the second fill
        // would not write its pen again, and the lookup of SetPenSource would return null.
        Rdr_ResetGraphicsState(pdev);
    }
}

}  // namespace
