// The drawing writers: their operator sequences, their caches, the page marks and the clip to the page.
#include <cstring>

#include "drender_fixture.h"
#include "rdr_helpers.h"

namespace {

using zt::PdevTest;
using Names = std::vector<std::string>;

TEST_F(PdevTest, PenSourceIsCachedPerKind) {
    const BYTE red[] = {255, 0, 0}, white[] = {255, 255, 255}, grey[] = {128, 0, 0};
    // One call and its expected result. The steps share the pen cache, so their order matters: a
    // step with written false repeats the one before it, and its attr and white are not checked.
    struct Step {
        int colorMode;
        const BYTE* color;
        BOOL null;
        bool written;
        uint8_t attr;
        bool white;
    } steps[] = {
        {0, red, FALSE, true, XL_ATTR_RGB_COLOR, false},
        {0, red, FALSE, false, 0, false},
        {0, white, FALSE, true, XL_ATTR_RGB_COLOR, true},
        {0, nullptr, TRUE, true, XL_ATTR_NULL_PEN, false},
        {0, nullptr, TRUE, false, 0, false},
        {1, grey, FALSE, true, XL_ATTR_GRAY_LEVEL, false},
        {1, grey, FALSE, false, 0, false},
        {1, white, FALSE, true, XL_ATTR_GRAY_LEVEL, true},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        // Mode 0 is expected to write the colour as RGB, mode 1 as a grey level; the cache has to
        // tell these forms and the null pen apart.
        dm().nColorMode = static_cast<BYTE>(steps[i].colorMode);
        XL_SetPenSource(pdev, steps[i].color, steps[i].null);
        // Ops hands over only what was written since the last call, so each step sees at most its
        // own operator.
        const zt::XlStream s = Ops();
        ASSERT_EQ(s.ops.size(), steps[i].written ? 1u : 0u) << "step " << i;
        // A cached step leaves no operator, so ops[0] below must not be touched.
        if (!steps[i].written) continue;
        EXPECT_EQ(s.ops[0].Name(), "SetPenSource");
        EXPECT_TRUE(s.ops[0].Has(steps[i].attr)) << "step " << i;
        EXPECT_EQ(pdev->xl.Pen.bWhite != 0, steps[i].white) << "step " << i;
    }
    EXPECT_EQ(zt::DecodeXl(std::vector<uint8_t>{}).ops.size(), 0u);
    // A page reset forgets the pen: the same colour is written again.
    Rdr_PageEndReset(pdev);
    // White in mode 1 was also the last step of the table, so without the reset this call would be
    // a cache hit and write nothing.
    XL_SetPenSource(pdev, white, FALSE);
    EXPECT_EQ(Ops().Count(XL_OP_SET_PEN_SOURCE), 1u);
}

TEST_F(PdevTest, PenWidthFillModeClipModeAndDashCaches) {
    XL_SetPenWidth(pdev, 300);
    // Three calls give two operators: 300, then 44; the second 44 is already known.
    XL_SetPenWidth(pdev, 44);
    XL_SetPenWidth(pdev, 44);
    zt::XlStream s = Ops();
    ASSERT_EQ(s.Names(), (Names{"SetPenWidth", "SetPenWidth"}));
    EXPECT_EQ(s.ops[1].Int(XL_ATTR_PEN_WIDTH), 44);

    // Without imposition a page starts with fill and clip mode 0 as known values.
    XL_SetFillMode(pdev, 0);
    XL_SetClipMode(pdev, 0);
    EXPECT_TRUE(Take().empty());
    // Mode 1 differs from the known 0 and is written once; the repeated call is silent. Fill and
    // clip mode are cached apart, so the clip mode still needs its own operator.
    XL_SetFillMode(pdev, 1);
    XL_SetFillMode(pdev, 1);
    XL_SetClipMode(pdev, 1);
    s = Ops();
    ASSERT_EQ(s.Names(), (Names{"SetFillMode", "SetClipMode"}));
    EXPECT_EQ(s.ops[0].Int(XL_ATTR_FILL_MODE), 1);

    // The arrays differ only in their last entry, so a cache that compared just the count or the
    // first dash would miss the change.
    const WORD a[] = {60, 30}, b[] = {60, 31};
    XL_SetLineDash(pdev, a, 2);
    XL_SetLineDash(pdev, b, 2);
    XL_SetLineDash(pdev, b, 2);
    // A count of -1 asks for the solid line and needs no array. Of the six calls, three write: a,
    // b and solid.
    XL_SetLineDash(pdev, nullptr, -1);
    XL_SetLineDash(pdev, nullptr, -1);
    XL_SetLineDash(pdev, nullptr, 3);  // no array: nothing
    s = Ops();
    ASSERT_EQ(s.Names(), (Names{"SetLineDash", "SetLineDash", "SetLineDash"}));
    const zt::XlAttr* style = s.ops[1].Find(XL_ATTR_LINE_DASH_STYLE);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->value.ints, (std::vector<int64_t>{60, 31}));
    EXPECT_EQ(s.ops[1].Int(XL_ATTR_DASH_OFFSET), 0);
    EXPECT_EQ(s.ops[2].Int(XL_ATTR_SOLID_LINE), 0);
}

TEST_F(PdevTest, PenStylesScaleToTheResolution) {
    // Dash lengths are in device units, so the expected numbers depend on the resolution as well
    // as on the style. The 7 at 300 fits a length of 15 at 600: 15 * 300 / 600 = 7.5, cut to a
    // whole number.
    struct Case {
        DWORD reso;
        DWORD style;
        std::vector<int64_t> dashes;
    } cases[] = {
        {600, 1, {60, 30}},
        {1200, 2, {30, 60}},
        {300, 3, {7, 15, 30, 15}},
        {600, 4, {60, 30, 15, 30, 15, 30}},
    };
    for (const Case& c : cases) {
        // Clears the dash cache so that each case writes its operator whatever the case before it
        // left behind.
        Rdr_ResetGraphicsState(pdev);
        pdev->dwResoH = c.reso;
        XL_SetPenStyle(pdev, c.style, nullptr, 0);
        const zt::XlStream s = Ops();
        ASSERT_EQ(s.ops.size(), 1u);
        EXPECT_EQ(s.ops[0].Find(XL_ATTR_LINE_DASH_STYLE)->value.ints, c.dashes) << c.style;
    }
    // Style 0 is the solid line. The cache still holds the dashes of style 4, so the change is
    // written.
    XL_SetPenStyle(pdev, 0, nullptr, 0);
    EXPECT_TRUE(Ops().ops[0].Has(XL_ATTR_SOLID_LINE));
}

TEST_F(PdevTest, CursorBelowTheSint16RangeMovesTwice) {
    // -40000 does not fit a signed 16-bit value. The absolute move goes to -32768 with the other
    // axis at 0, and the relative move adds the rest: -32768 - 7232 = -40000, together with the
    // full 5.
    XL_SetCursor(pdev, -40000, 5);
    XL_SetCursor(pdev, 100, -40000);
    // Both values are in range, so a single absolute move is enough.
    XL_SetCursor(pdev, 7, 8);
    const zt::XlStream s = Ops();
    ASSERT_EQ(s.Names(), (Names{"SetCursor", "SetCursorRel", "SetCursor", "SetCursorRel", "SetCursor"}));
    EXPECT_EQ(s.ops[0].Find(XL_ATTR_POINT)->value.ints, (std::vector<int64_t>{-32768, 0}));
    EXPECT_EQ(s.ops[1].Find(XL_ATTR_POINT)->value.ints, (std::vector<int64_t>{-7232, 5}));
    EXPECT_EQ(s.ops[2].Find(XL_ATTR_POINT)->value.ints, (std::vector<int64_t>{0, -32768}));
    EXPECT_EQ(s.ops[3].Find(XL_ATTR_POINT)->value.ints, (std::vector<int64_t>{100, -7232}));
    EXPECT_EQ(s.ops[4].Find(XL_ATTR_POINT)->value.ints, (std::vector<int64_t>{7, 8}));
}

TEST_F(PdevTest, PathPointsAndLengthForms) {
    std::vector<XlPoint> points(100);
    // Point i is (i, -i), so every point differs and both signs occur. Up to 99 and -99 the values
    // also fit signed bytes, which the byte form of the relative writer needs.
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = {static_cast<SHORT>(i), static_cast<SHORT>(-static_cast<int>(i))};
    // length is the size of the point data: four bytes a point for type 3 and two for type 1. 63 *
    // 4 = 252 still fits a one-byte length, 64 * 4 = 256 needs the long form, and 100 * 2 = 200 is
    // short again.
    struct Case {
        const char* what;
        int writer;
        DWORD count;
        BYTE type;
        bool longForm;
        size_t length;
    } cases[] = {
        {"line 63", 0, 63, 3, false, 252},
        {"line 64", 0, 64, 3, true, 256},
        {"bezier 63", 1, 63, 3, false, 252},
        {"bezier 64", 1, 64, 3, true, 256},
        {"bezier rel bytes 100", 2, 100, 1, false, 200},
        {"line rel shorts 10", 3, 10, 3, false, 40},
    };
    for (const Case& c : cases) {
        // The writer number picks the call. The two absolute writers take no type, and their cases
        // expect type 3.
        switch (c.writer) {
            case 0: XL_LinePath(pdev, c.count, points.data()); break;
            case 1: XL_BezierPath(pdev, c.count, points.data()); break;
            case 2: XL_BezierRelPath(pdev, c.count, points.data(), c.type); break;
            default: XL_LineRelPath(pdev, c.count, points.data(), c.type); break;
        }
        const zt::XlStream s = Ops();
        ASSERT_EQ(s.ops.size(), 1u) << c.what;
        const zt::XlOperator& op = s.ops[0];
        EXPECT_EQ(op.Int(XL_ATTR_NUMBER_OF_POINTS), c.count) << c.what;
        EXPECT_EQ(op.Int(XL_ATTR_POINT_TYPE), c.type) << c.what;
        EXPECT_EQ(op.longLength, c.longForm) << c.what;
        ASSERT_EQ(op.data.size(), c.length) << c.what;
        // The second point: (1, -1) as two shorts, or as two low bytes.
        if (c.type == 1) {
            // Two bytes a point put the second point at offset 2; -1 is the single byte 0xFF.
            EXPECT_EQ(std::vector<uint8_t>(op.data.begin() + 2, op.data.begin() + 4), (std::vector<uint8_t>{1, 0xFF}));
        } else {
            // Four bytes a point put the second point at offset 4, each short with its low byte
            // first.
            EXPECT_EQ(std::vector<uint8_t>(op.data.begin() + 4, op.data.begin() + 8),
                      (std::vector<uint8_t>{1, 0, 0xFF, 0xFF}));
        }
    }
    // A single absolute point travels as an EndPoint attribute without data, while a single
    // relative point keeps the counted form. Points + 5 is (5, -5).
    XL_LinePath(pdev, 1, points.data() + 5);
    XL_LineRelPath(pdev, 1, points.data() + 5, 3);
    // No points and no box are both accepted silently: neither call adds an operator to the two
    // above.
    XL_LinePath(pdev, 0, points.data());
    XL_RectanglePath(pdev, nullptr);
    const zt::XlStream s = Ops();
    ASSERT_EQ(s.Names(), (Names{"LinePath", "LineRelPath"}));
    EXPECT_EQ(s.ops[0].Find(XL_ATTR_END_POINT)->value.ints, (std::vector<int64_t>{5, -5}));
    EXPECT_FALSE(s.ops[0].hasData);
    EXPECT_EQ(s.ops[1].Int(XL_ATTR_NUMBER_OF_POINTS), 1);
}

TEST_F(PdevTest, PageMarksFollowTheBlankPageCheckAndThePaint) {
    const XlBox box = {1, 2, 3, 4};
    const XlPoint pts[2] = {{0, 0}, {5, 5}};
    // Calls the path writers and the painters once each. The bytes are thrown away at the end,
    // because only fPageMarks is compared.
    auto paintAll = [&] {
        XL_NewPath(pdev);
        XL_LinePath(pdev, 2, pts);
        XL_BezierPath(pdev, 2, pts);
        XL_CloseSubPath(pdev);
        XL_RectanglePath(pdev, &box);
        XL_Rectangle(pdev, &box);
        XL_PaintPath(pdev);
        Take();
    };
    const BYTE black[] = {0, 0, 0}, white[] = {255, 255, 255};
    // A black pen makes the page paintable, so the 0 below is due to the switched-off check and
    // not to missing ink.
    XL_SetPenSource(pdev, black, FALSE);
    paintAll();
    EXPECT_EQ(pdev->xl.fPageMarks, 0u) << "marks only while the check is on";

    dm().bStopBlankPaper = 1;
    paintAll();
    // Seven calls leave six marks: XL_NewPath paints nothing and has none.
    EXPECT_EQ(pdev->xl.fPageMarks, XL_MARK_LINEPATH | XL_MARK_BEZIERPATH | XL_MARK_CLOSESUBPATH |
                                       XL_MARK_RECTANGLEPATH | XL_MARK_RECTANGLE | XL_MARK_PAINTPATH);

    // Marks add up over the page, so the old ones are cleared before the white case.
    pdev->xl.fPageMarks = 0;
    XL_SetPenSource(pdev, white, FALSE);  // no brush yet, a white pen: nothing is painted
    paintAll();
    EXPECT_EQ(pdev->xl.fPageMarks, 0u);
    XlBoxU ubox = {0, 0, 5, 5};
    // With a black pen the other writers would leave a mark, so the 0 below belongs to this writer
    // and not to the pen.
    XL_SetPenSource(pdev, black, FALSE);
    XL_RectanglePathUnsigned(pdev, &ubox);
    EXPECT_EQ(pdev->xl.fPageMarks, 0u) << "the unsigned rectangle path marks nothing";
}

TEST_F(PdevTest, WillPaintRules) {
    const BYTE black[] = {0, 0, 0}, white[] = {255, 255, 255};
    EXPECT_FALSE(Rdr_WillPaint(pdev)) << "nothing written yet";
    XL_SetPenSource(pdev, black, FALSE);
    EXPECT_TRUE(Rdr_WillPaint(pdev));
    // The flag outranks the ink: the black pen is still set, and clearing the flag would make the
    // answer true again.
    pdev->xl.bDriverDrawing = 1;
    EXPECT_FALSE(Rdr_WillPaint(pdev)) << "the user-interface core's own drawing";
    pdev->xl.bDriverDrawing = 0;
    XL_SetPenSource(pdev, white, FALSE);
    EXPECT_FALSE(Rdr_WillPaint(pdev));
    // A pattern brush with a white pen paints unless its pattern is known to have no ink.
    XL_SelectPattern(pdev, 1);
    EXPECT_TRUE(Rdr_WillPaint(pdev));
    // The pattern is not selected again after this, so Rdr_WillPaint must look the id up in the
    // blank list on each call.
    ASSERT_TRUE(Rdr_PatternIdSet(pdev, 1, TRUE));
    EXPECT_FALSE(Rdr_WillPaint(pdev));
    // FALSE takes the id off the blank list, and the same brush counts as ink once more.
    ASSERT_TRUE(Rdr_PatternIdSet(pdev, 1, FALSE));
    EXPECT_TRUE(Rdr_WillPaint(pdev));
    Take();
}

TEST_F(PdevTest, PatternIdSet) {
    // Id 0 is refused; the ids that follow are accepted.
    EXPECT_FALSE(Rdr_PatternIdSet(pdev, 0, TRUE));
    EXPECT_TRUE(Rdr_PatternIdSet(pdev, 5, TRUE));
    // Adding 5 again succeeds without a second entry, so 5, 7 and 9 make a count of 3.
    EXPECT_TRUE(Rdr_PatternIdSet(pdev, 5, TRUE));
    EXPECT_TRUE(Rdr_PatternIdSet(pdev, 7, TRUE));
    EXPECT_TRUE(Rdr_PatternIdSet(pdev, 9, TRUE));
    EXPECT_EQ(pdev->xl.nBlankPatterns, 3);
    // Taking out the middle entry closes the gap and keeps the order: 5, 7, 9 becomes 5, 9.
    // Removing 42, which is not listed, also succeeds and changes nothing.
    EXPECT_TRUE(Rdr_PatternIdSet(pdev, 7, FALSE));
    EXPECT_TRUE(Rdr_PatternIdSet(pdev, 42, FALSE));
    ASSERT_EQ(pdev->xl.nBlankPatterns, 2);
    EXPECT_EQ(pdev->xl.pBlankPatterns[0], 5);
    EXPECT_EQ(pdev->xl.pBlankPatterns[1], 9);
    // The list does not outlive a reset of the graphics state.
    Rdr_ResetGraphicsState(pdev);
    EXPECT_EQ(pdev->xl.nBlankPatterns, 0);
}

TEST_F(PdevTest, RasterPatterns) {
    // An 8 x 8 pattern of one-byte rows is padded to rows of four bytes.
    BYTE rows[8];
    // Row i holds 0x11 * i, so each row can be told from its neighbours in the padded data.
    for (int i = 0; i < 8; ++i) rows[i] = static_cast<BYTE>(0x11 * i);
    // Both settings must send the same bits; only the destination size changes, 32 with the colour
    // pattern and 8 without.
    for (BYTE colorPattern : {0, 1}) {
        dm().nColorPattern = colorPattern;
        // The second pass defines id 3 again and must write it in full, so definitions are not
        // cached as selections are.
        ASSERT_TRUE(XL_DefineBitmapPattern(pdev, 3, rows, 8, 8, 8));
        const zt::XlStream s = Ops();
        ASSERT_EQ(s.Names(), (Names{"BeginRastPattern", "ReadRastPattern", "EndRastPattern"}));
        const int64_t dest = colorPattern ? 32 : 8;
        EXPECT_EQ(s.ops[0].Find(XL_ATTR_DESTINATION_SIZE)->value.ints, (std::vector<int64_t>{dest, dest}));
        EXPECT_EQ(s.ops[0].Int(XL_ATTR_PATTERN_DEFINE_ID), 3);
        EXPECT_EQ(s.ops[0].Int(XL_ATTR_PATTERN_PERSISTENCE), 1);
        EXPECT_EQ(s.ops[0].Int(XL_ATTR_COLOR_DEPTH), 0);
        // Eight rows of one byte become eight rows of four: 32 bytes, short enough for the
        // one-byte length.
        ASSERT_EQ(s.ops[1].data.size(), 32u);
        EXPECT_FALSE(s.ops[1].longLength);
        // Bytes 4 to 7 are row 1: its value 0x11 and three bytes of padding.
        EXPECT_EQ(std::vector<uint8_t>(s.ops[1].data.begin() + 4, s.ops[1].data.begin() + 8),
                  (std::vector<uint8_t>{0x11, 0, 0, 0}));
    }
    BYTE wide[32];
    std::memset(wide, 0xAB, sizeof wide);
    // 32 pixels fill four bytes a row, and eight rows give 32 bytes, so the data is passed on
    // unchanged.
    XL_DefineBitmapPattern(pdev, 4, wide, 32, 32, 8);
    EXPECT_EQ(Ops().ops[1].data, std::vector<uint8_t>(32, 0xAB)) << "rows of four bytes need no padding";

    // The current pattern: begin, a delta-row block, end and select.
    dm().nColorPattern = 0;
    // The current pattern takes its id from wBrushId; the same 9 must appear in the definition and
    // in the selection that ends it.
    pdev->xl.wBrushId = 9;
    const BYTE block[] = {1, 0, 0x00, 0xFF};
    XL_BeginCurrentPattern(pdev, 16, 16, 3, 0);
    XL_ReadRastPattern(pdev, block, 0, 1, sizeof block, 254);
    XL_EndPatternAndSelect(pdev);
    const zt::XlStream s = Ops();
    ASSERT_EQ(s.Names(), (Names{"BeginRastPattern", "ReadRastPattern", "EndRastPattern", "SetBrushSource"}));
    EXPECT_EQ(s.ops[0].Int(XL_ATTR_PATTERN_DEFINE_ID), 9);
    EXPECT_EQ(s.ops[0].Int(XL_ATTR_COLOR_DEPTH), 2);
    EXPECT_EQ(s.ops[1].Int(XL_ATTR_COMPRESS_MODE), 3);
    EXPECT_EQ(s.ops[3].Int(XL_ATTR_PATTERN_SELECT_ID), 9);
    // The brush is left in the defining state, not recorded as pattern 9. That is why the next
    // XL_SelectPattern still writes once and only the one after it is a cache hit.
    EXPECT_EQ(pdev->xl.Brush.byKind, XL_BRUSH_DEFINING);
    XL_SelectPattern(pdev, 9);
    XL_SelectPattern(pdev, 9);
    EXPECT_EQ(Ops().Count(XL_OP_SET_BRUSH_SOURCE), 1u);
}

TEST_F(PdevTest, ClipWriters) {
    // The -1 forces the signed box form; the page clip below has no negative edge and uses the
    // unsigned one.
    const XlBox box = {-1, 2, 300, 400};
    XL_SetClipRectangle(pdev, &box);
    XL_SetClipIntersect(pdev, 1);
    zt::XlStream s = Ops();
    ASSERT_EQ(s.Names(), (Names{"SetClipRectangle", "SetClipIntersect"}));
    EXPECT_EQ(s.ops[0].Find(XL_ATTR_BOUNDING_BOX)->value.tag, XL_TAG_SINT16_BOX);
    EXPECT_EQ(s.ops[0].Find(XL_ATTR_BOUNDING_BOX)->value.ints, (std::vector<int64_t>{-1, 2, 300, 400}));
    EXPECT_EQ(s.ops[1].Int(XL_ATTR_CLIP_REGION), 0) << "the region argument is ignored";

    // The page clip: once, until a clip replacement asks for it again. Output paper follows the
    // document's and the scale is automatic: SetClipToPage alone.
    dm().nOutPaperSize = 356;
    dm().bScaleAuto = 1;
    // 0 means that no page clip is in force, so the next XL_SetClipToPage has to write. The second
    // call is then silent.
    pdev->xl.dwPageClip = 0;
    XL_SetClipToPage(pdev);
    XL_SetClipToPage(pdev);
    EXPECT_EQ(Ops().Names(), Names{"SetClipToPage"});
    // A replacement discards the page clip along with the rest, so the page clip must be written
    // again after it.
    XL_SetClipReplace(pdev, 0);
    XL_SetClipToPage(pdev);
    EXPECT_EQ(Ops().Names(), (Names{"SetClipReplace", "SetClipToPage"}));

    // An imposed (2-up) page clips to its box, and the box is intersected again after a replacement.
    dm().bNup = 1;
    dm().nNup = 2;
    // Points into the device's own table, so these entries are what the clip writer reads.
    DWORD* g = pdev->adwPageGeometry[0];
    g[4] = 5000;
    g[5] = 7000;
    g[6] = 4800;
    g[7] = 6700;
    g[8] = 100;
    g[9] = 100;
    // The earlier calls left the page clip marked as set; without this the imposed page would
    // write nothing.
    pdev->xl.dwPageClip = 0;
    XL_SetClipToPage(pdev);
    s = Ops();
    ASSERT_EQ(s.Names(), (Names{"SetClipRectangle", "RectanglePath", "SetClipIntersect"}));
    // mx = max(100, 5000 - 4800 - 100) = 100, my = max(100, 7000 - 6700 - 100) = 200
    EXPECT_EQ(s.ops[0].Find(XL_ATTR_BOUNDING_BOX)->value.tag, XL_TAG_UINT16_BOX);
    // The margins are taken off both sides: 5000 - 2 * 100 = 4800 and 7000 - 2 * 200 = 6600.
    EXPECT_EQ(s.ops[0].Find(XL_ATTR_BOUNDING_BOX)->value.ints, (std::vector<int64_t>{0, 0, 4800, 6600}));
    LONG w, h;
    dm().nNup = 1;  // kind 1 turns the box
    // Asks for the size directly, without writing an operator or touching the stored page clip.
    // The same 4800 x 6600 box comes back with its sides exchanged.
    Rdr_ImposedClipSize(pdev, &w, &h);
    EXPECT_EQ(w, 6600);
    EXPECT_EQ(h, 4800);
}

TEST_F(PdevTest, FontSelectionAndCharacterAttributes) {
    XlFontSelection font{};
    // The trailing spaces belong to the name and must arrive unchanged in the stream.
    std::strcpy(font.szName, "Courier         ");
    font.wCharSize = 48;
    font.wSymbolSet = 277;
    XL_SetFont(pdev, &font);
    XL_RemoveFont(pdev, "Soft0001");
    zt::XlStream s = Ops();
    ASSERT_EQ(s.Names(), (Names{"SetFont", "RemoveFont"}));
    EXPECT_EQ(s.ops[0].Text(XL_ATTR_FONT_NAME), "Courier         ");
    EXPECT_EQ(s.ops[0].Int(XL_ATTR_CHAR_SIZE), 48);
    EXPECT_EQ(s.ops[0].Int(XL_ATTR_SYMBOL_SET), 277);
    EXPECT_EQ(s.ops[1].Text(XL_ATTR_FONT_NAME), "Soft0001");

    XL_SetCharAngle(pdev, 90);
    XL_SetCharAngle(pdev, 90);
    // Nine calls from the first angle on give five operators. Each attribute has its own cache,
    // but a written scale also drops the known angle, so the order of these calls counts.
    XL_SetCharScale(pdev, 1.0f, 2.0f);
    XL_SetCharScale(pdev, 1.0f, 2.0f);
    XL_SetCharAngle(pdev, 90);  // the scale made the angle unknown
    XL_SetCharShear(pdev, 0.5f, 0.0f);
    XL_SetCharShear(pdev, 0.5f, 0.0f);
    XL_SetCharBoldValue(pdev, 0.25f);
    XL_SetCharBoldValue(pdev, 0.25f);
    s = Ops();
    ASSERT_EQ(s.Names(), (Names{"SetCharAngle", "SetCharScale", "SetCharAngle", "SetCharShear", "SetCharBoldValue"}));
    EXPECT_EQ(s.ops[1].Find(XL_ATTR_CHAR_SCALE)->value.reals, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(s.ops[4].Find(XL_ATTR_CHAR_BOLD_VALUE)->value.reals, (std::vector<float>{0.25f}));

    // An N-up page end makes every attribute unknown; a plain one resets them to 0.
    dm().bNup = 1;
    dm().nNup = 2;
    Rdr_PageEndReset(pdev);
    // 0 would be a hit after a plain page end; here the shear is unknown, so even 0 must be
    // written.
    XL_SetCharShear(pdev, 0.0f, 0.0f);
    EXPECT_EQ(Ops().Count(XL_OP_SET_CHAR_SHEAR), 1u);
    dm().bNup = 0;
    Rdr_PageEndReset(pdev);
    // The plain page end has set the known values to 0, so both calls match the cache and the
    // stream stays empty.
    XL_SetCharShear(pdev, 0.0f, 0.0f);
    XL_SetCharAngle(pdev, 0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(PdevTest, TextWritesSpacingOnlyWhenItMatters) {
    // xs ends in a 0 although its other entries are not, so the writer may drop an array only when
    // all of it is zero.
    const SHORT zeros[3] = {0, 0, 0}, xs[3] = {10, 12, 0};
    const WORD wide[3] = {0x41, 0x3042, 0x20};
    // Spacing is passed in, but it lies between characters, and a single one has none.
    XL_Text(pdev, FALSE, FALSE, FALSE, "A", xs, xs, 1);
    // The two axes are judged apart: the zero X array is left out while the Y array is written
    // whole.
    XL_Text(pdev, FALSE, FALSE, FALSE, "ABC", zeros, xs, 3);
    // The first flag selects 16-bit characters, which go out as a 16-bit array. The null Y array
    // simply means no Y spacing.
    XL_Text(pdev, TRUE, FALSE, FALSE, wide, xs, nullptr, 3);
    const zt::XlStream s = Ops();
    ASSERT_EQ(s.Names(), (Names{"Text", "Text", "Text"}));
    EXPECT_FALSE(s.ops[0].Has(XL_ATTR_X_SPACING_DATA)) << "one character has no spacing";
    EXPECT_EQ(s.ops[0].Text(XL_ATTR_TEXT_DATA), "A");
    EXPECT_FALSE(s.ops[1].Has(XL_ATTR_X_SPACING_DATA));
    EXPECT_EQ(s.ops[1].Find(XL_ATTR_Y_SPACING_DATA)->value.ints, (std::vector<int64_t>{10, 12, 0}));
    EXPECT_EQ(s.ops[2].Find(XL_ATTR_TEXT_DATA)->value.tag, XL_TAG_UINT16_ARRAY);
    EXPECT_EQ(s.ops[2].Find(XL_ATTR_TEXT_DATA)->value.ints, (std::vector<int64_t>{0x41, 0x3042, 0x20}));
    EXPECT_EQ(s.ops[2].Find(XL_ATTR_X_SPACING_DATA)->value.tag, XL_TAG_SINT16_ARRAY);
}

TEST_F(PdevTest, TextMarksThePageOnlyWithVisibleInk) {
    dm().bStopBlankPaper = 1;
    const WORD fullWidthBlank[2] = {0x8140, 0x20};
    // Only blanks and control characters: the text is still written, but it leaves no mark on the
    // page.
    XL_Text(pdev, FALSE, FALSE, FALSE, " \t\r\n", nullptr, nullptr, 4);
    XL_Text(pdev, TRUE, FALSE, TRUE, fullWidthBlank, nullptr, nullptr, 2);
    EXPECT_EQ(pdev->xl.fPageMarks & XL_MARK_TEXT, 0u);
    // Set directly in the cached brush, so no brush operator is needed to test the rule.
    pdev->xl.Brush.bWhite = 1;
    XL_Text(pdev, FALSE, FALSE, FALSE, "x", nullptr, nullptr, 1);
    EXPECT_EQ(pdev->xl.fPageMarks & XL_MARK_TEXT, 0u) << "a white brush paints nothing";
    pdev->xl.Brush.bWhite = 0;
    // The same blank as above, now passed as a glyph index. An index says nothing about which
    // character it draws, so it is taken as ink.
    XL_Text(pdev, FALSE, TRUE, FALSE, " ", nullptr, nullptr, 1);  // glyph indexes always count
    EXPECT_NE(pdev->xl.fPageMarks & XL_MARK_TEXT, 0u);
    Take();
    // The same two words as above with the full-width flag off: 0x8140 now counts as a visible
    // character.
    EXPECT_TRUE(Rdr_HasVisibleChars(TRUE, FALSE, FALSE, fullWidthBlank, 2)) << "0x8140 is blank only full-width";
}

TEST_F(PdevTest, TrueTypeCharacterDownload) {
    const BYTE glyph[6] = {1, 2, 3, 4, 5, 6};
    XlGlyphRecord rec{};
    rec.wMetric1 = 0x3412;  // stored big-endian by the caller: bytes 12 34
    rec.wMetric2 = 0x7856;
    rec.wGlyphIndex = 0x0102;
    pdev->xl.dwFontBytesSent = 0;
    // The first download opens the character sequence with BeginChar and the font name. The second
    // finds it open and adds only its ReadChar.
    XL_DownloadChar(pdev, "Soft0001", glyph, 6, 65, &rec, nullptr, FALSE);
    // A component is drawn by way of other glyphs and has no code of its own, so the 66 passed
    // below is replaced by 0xFFFF.
    rec.bComponent = 1;
    XL_DownloadChar(pdev, "Soft0001", glyph, 6, 66, &rec, nullptr, FALSE);
    XL_EndChar(pdev);
    // Nothing is open any more, so the second call writes no EndChar and adds nothing to the byte
    // count.
    XL_EndChar(pdev);
    const zt::XlStream s = Ops();
    ASSERT_EQ(s.Names(), (Names{"BeginChar", "ReadChar", "ReadChar", "EndChar"}));
    EXPECT_EQ(s.ops[0].Text(XL_ATTR_FONT_NAME), "Soft0001");
    const zt::XlOperator& first = s.ops[1];
    EXPECT_EQ(first.Int(XL_ATTR_CHAR_CODE), 65);
    // Ten bytes of header and six of glyph data.
    EXPECT_EQ(first.Int(XL_ATTR_CHAR_DATA_SIZE), 16);
    EXPECT_TRUE(first.longLength);
    // The 14 is the size without the first two bytes: 16 - 2. The metrics are copied as they lie
    // in memory, while the glyph index 0x0102 is turned to high byte first.
    EXPECT_EQ(first.data, (std::vector<uint8_t>{1, 1, 0, 14, 0x12, 0x34, 0x56, 0x78, 0x01, 0x02, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(s.ops[2].Int(XL_ATTR_CHAR_CODE), 0xFFFF) << "a component glyph";
    // Byte 8 follows four header bytes and two metrics of two bytes each, so it is the high byte
    // of the index.
    EXPECT_EQ(s.ops[2].data[8], 0x01) << "the component keeps its glyph index";
    // 3 + 13 + 5 + 10 + 6 for each character, the font name once, 1 for EndChar.
    EXPECT_EQ(pdev->xl.dwFontBytesSent, 2u * (3 + 13 + 5 + 10 + 6) + 1);
    EXPECT_EQ(pdev->xl.bCharDownloadOpen, 0u);
}

TEST_F(PdevTest, BitmapCharacterDownloadPadsRows) {
    // A 10-pixel-wide bitmap (2 bytes a row) in a 24-pixel cell: one zero byte after each row.
    const BYTE src[6] = {0xFF, 0xC0, 0x80, 0x40, 0x00, 0x00};
    XlBitmapGlyph bm = {1, 2, 24, 2, 10};
    // The count is the size after padding: 24 pixels are 3 bytes a row, times 2 rows is 6. The
    // source rows take only 4 bytes, so the last two bytes of src are not sent.
    XL_DownloadChar(pdev, "Bm", src, 6, 0x30, nullptr, &bm, TRUE);
    // Source and cell are now equally wide, so rows of 2 bytes are copied without padding: 2 * 2 =
    // 4.
    bm.wWidth = 16;
    bm.wSourceWidth = 16;
    const BYTE plain[4] = {1, 2, 3, 4};
    XL_DownloadChar(pdev, "Bm", plain, 4, 0x31, nullptr, &bm, TRUE);
    const zt::XlStream s = Ops();
    ASSERT_EQ(s.Names(), (Names{"BeginChar", "ReadChar", "ReadChar"}));
    EXPECT_FALSE(s.ops[1].longLength);
    EXPECT_EQ(s.ops[1].Int(XL_ATTR_CHAR_DATA_SIZE), 16);
    // Ten header bytes, with each number high byte first, and then the rows FF C0 and 80 40, each
    // followed by its zero byte.
    EXPECT_EQ(s.ops[1].data, (std::vector<uint8_t>{0, 0, 0, 1, 0, 2, 0, 24, 0, 2, 0xFF, 0xC0, 0, 0x80, 0x40, 0}));
    EXPECT_EQ(s.ops[2].data, (std::vector<uint8_t>{0, 0, 0, 1, 0, 2, 0, 16, 0, 2, 1, 2, 3, 4}));
    // Numbers that do not match the data are refused before anything is written.
    bm = {0, 0, 24, 3, 10};
    // Three rows of 3 bytes need 9, but the count says 6.
    EXPECT_FALSE(XL_DownloadChar(pdev, "Bm", src, 6, 0x32, nullptr, &bm, TRUE));
    EXPECT_TRUE(Take().empty());
}

TEST_F(PdevTest, FontHeader) {
    std::vector<BYTE> header(300, 7);
    pdev->xl.dwFontBytesSent = 0;
    // 300 does not fit a one-byte length, so the long form is used; all 300 bytes also enter the
    // count of font bytes sent.
    XL_ReadFontHeader(pdev, header.data(), 300);
    const zt::XlStream s = Ops();
    ASSERT_EQ(s.Names(), Names{"ReadFontHeader"});
    EXPECT_EQ(s.ops[0].Int(XL_ATTR_FONT_HEADER_LENGTH), 300);
    EXPECT_TRUE(s.ops[0].longLength);
    EXPECT_EQ(s.ops[0].data.size(), 300u);
    EXPECT_EQ(pdev->xl.dwFontBytesSent, 300u);
}

}  // namespace
