// Page imposition and the sheet rules: the cells of 2-up, 4-up and booklet sheets, the operators that
// place each logical page, the placement orders, the cell frame, the side counter, the orientation
// rules, when a change of settings needs a new sheet, binding offsets and scales, a poster tile, and a
// whole direct 4-up job.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "drender_fixture.h"
#include "model_fixture.h"
#include "model_lookups.h"
#include "oemdev.h"
#include "pclxl_decoder.h"
#include "rdr_helpers.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "rdr_soft_fonts.h"
#include "win/memory.h"

namespace {

using Names = std::vector<std::string>;

// The stream's own Count and First look operators up by these codes; the free functions Count and
// FirstNamed below go by name.
constexpr uint8_t kOpBeginPage = 0x43, kOpEndPage = 0x44, kOpSetPageDefaultCTM = 0x74, kOpSetPageOrigin = 0x75,
                  kOpSetPageRotation = 0x76, kOpSetPageScale = 0x77;
constexpr uint8_t kAttrPageOrigin = 0x2A, kAttrPageAngle = 0x29, kAttrPageScale = 0x2B, kAttrBoundingBox = 0x42,
                  kAttrEndPoint = 0x45;

// The test model with four-edge binding and the image shift of the driver.
std::string ImposeModel() {
    std::string source = zt::kTestModelSource;
    const std::string head = "settings FeatureSetting\n";
    // The two settings go in directly after the section's head. The head must occur in the model
    // source: otherwise find returns npos and replace throws.
    source.replace(source.find(head), head.size(), head + "  BindingEdge = 4Bind\n  ImageShiftPrint = Driver\n");
    return source;
}

// A4 at 600 dpi without margins: 4960 x 7015 dots.
void A4Page(OEMDEV& dm) {
    dm.nPaperSize = 9;
    // Tenths of a millimetre: 2100 x 600 / 254 = 4960.6 and 2970 x 600 / 254 = 7015.7, both cut to
    // whole dots.
    dm.sizPaper.cx = 2100;
    dm.sizPaper.cy = 2970;
    std::memset(&dm.rcMargin, 0, sizeof dm.rcMargin);
    dm.nOutPaperSize = 356;
    dm.nResoH = dm.nResoV = 600;
    dm.nOrientation = 1;
    dm.nScale = 100;
    dm.bScaleAuto = 1;
    dm.nDuplex = 2;
    dm.nFullBleed = 0;
}

// Compiles the model once for the suite and loads it for each test. A test typically sets up a
// sheet with Layout, calls the placing functions and decodes with Ops() what they wrote. Ops()
// also empties the capture, so each stream holds just the operators since the previous call.
class Impose : public zt::PdevTest {
protected:
    static void SetUpTestSuite() {
        folder_ = zt::FixtureFolder("impose");
        ASSERT_TRUE(zt::CompileFixture(ImposeModel(), folder_ / "ZELTOR_D.ZPD"));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }
    void SetUp() override {
        // The base creates the record that dm() reaches through, so it has to come first.
        PdevTest::SetUp();
        ASSERT_TRUE(Rdr_LoadModelDataFrom(zt::WideFolder(folder_).c_str()));
        A4Page(dm());
    }
    // Model data is counted by reference, and a test may hold more references than the one SetUp
    // took. The loop releases until none is left, so the next test starts from a fresh load.
    void TearDown() override {
        PdevTest::TearDown();
        while (Rdr_ModelRefCount() > 0) Rdr_ReleaseModelData();
    }

    // N-up kind n (0 off) or a driver booklet, with the sheet orientation the job control gives it.
    void Layout(BYTE kind, bool booklet = false, BYTE documentOrientation = 1) {
        dm().bNup = kind != 0;
        dm().nNup = kind;
        dm().nDuplex = booklet ? 3 : 2;
        dm().nOrientation = documentOrientation;
        // Rdr_ImposedOrientation reads the N-up and duplex fields and the document's orientation,
        // so those are stored first and the result then replaces the orientation. A portrait
        // document on 2-up goes in as 1 and comes out as 2.
        dm().nOrientation = Rdr_ImposedOrientation(pdev);
        // Sheet and page agree after this call; a test that wants a turned page changes one of
        // them afterwards.
        pdev->xl.bySheetOrientation = dm().nOrientation;
        pdev->xl.wOrientationKept = 1;
    }

    static std::filesystem::path folder_;
};
std::filesystem::path Impose::folder_;

// The first scale component in whole millionths, rounded: 0.707 gives 707000. The operator must
// carry the attribute, since the result of Find is used unchecked.
int64_t Scale(const zt::XlOperator& op) {
    return static_cast<int64_t>(op.Find(kAttrPageScale)->value.reals.at(0) * 1000000.0f + 0.5f);
}

size_t Count(const zt::XlStream& s, const std::string& name) {
    size_t n = 0;
    for (const zt::XlOperator& op : s.ops) n += op.Name() == name;
    return n;
}
// The result points into the stream, so it is good only until that stream is assigned again or
// goes out of scope; null when the name does not occur.
const zt::XlOperator* FirstNamed(const zt::XlStream& s, const std::string& name) {
    for (const zt::XlOperator& op : s.ops)
        if (op.Name() == name) return &op;
    return nullptr;
}

// ---- cells ----

TEST_F(Impose, CellsOfTheLayouts) {
    // The scale is the smaller of the two cell-to-page ratios, cut to four decimals. For 4-up,
    // 2480 / 4960 is 0.5 but 3507 / 7015 is 0.49993, which gives 499900. The image size is the
    // page times that scale, cut to whole dots: 4960 x 0.4999 = 2479 and 7015 x 0.4999 = 3506. For
    // 2-up the sheet is landscape, 7015 x 4960, so a cell is 3507 wide and 3507 / 4960 gives
    // 707000.
    struct Case {
        const char* what;
        BYTE kind;
        bool booklet;
        LONG cellW, cellH, scale, imageW, imageH;
        LONG secondX, secondY;
    } cases[] = {
        // a turned page: the scale divides the cell width by the page height
        {"2-up", 1, false, 3507, 4960, 707000, 3506, 4959, 3507, 0},
        {"booklet", 0, true, 3507, 4960, 707000, 3506, 4959, 3507, 0},
        // an upright page on a portrait sheet of 2 x 2 cells
        {"4-up", 2, false, 2480, 3507, 499900, 2479, 3506, 2480, 0},
        {"16-up", 5, false, 1240, 1753, 249800, 1239, 1752, 1240, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout(c.kind, c.booklet);
        ASSERT_TRUE(Rdr_ComputeNupCells(pdev, pdev->pdmWork));
        EXPECT_EQ(pdev->imp.nCellWidth, c.cellW);
        EXPECT_EQ(pdev->imp.nCellHeight, c.cellH);
        EXPECT_EQ(pdev->nCellScaleX, c.scale);
        EXPECT_EQ(pdev->nCellScaleY, c.scale);
        EXPECT_EQ(pdev->imp.nCellImageW, c.imageW);
        EXPECT_EQ(pdev->imp.nCellImageH, c.imageH);
        // Whole-number halves: cell and image differ by one dot in these cases, so the margin is
        // 0.
        EXPECT_EQ(pdev->imp.nCellMarginX, (c.cellW - c.imageW) / 2);
        EXPECT_EQ(pdev->imp.CellOrigin[1][0], c.secondX);
        EXPECT_EQ(pdev->imp.CellOrigin[1][1], c.secondY);
    }
    // The loop ended on 16-up, so the 4-up cells are computed again. Cells are numbered row by
    // row, which puts cell 3 at the bottom right.
    Layout(2);
    Rdr_ComputeNupCells(pdev, pdev->pdmWork);
    EXPECT_EQ(pdev->imp.CellOrigin[3][0], 2480);
    EXPECT_EQ(pdev->imp.CellOrigin[3][1], 3507);
}

// ---- placing logical pages ----

TEST_F(Impose, TheFirstCellOfASideOpensThePageAndLaterCellsResetTheTransform) {
    struct Case {
        const char* what;
        BYTE kind;
        bool booklet;
        LONG scale;
        std::vector<std::pair<int64_t, int64_t>> origins;  // per cell
    } cases[] = {
        {"2-up", 1, false, 707000, {{0, 0}, {3507, 0}}},
        {"4-up", 2, false, 499900, {{0, 0}, {2480, 0}, {0, 3507}, {2480, 3507}}},
        {"booklet", 0, true, 707000, {{0, 0}, {3507, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout(c.kind, c.booklet);
        // Begins each layout with no page open, as at the start of a side.
        pdev->bPageOpen = 0;
        for (DWORD i = 0; i < c.origins.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "logical page " << i);
            ASSERT_TRUE(Rdr_PlaceLogicalPage(pdev, pdev->pdmWork, i));
            if (i == 0) {
                EXPECT_EQ(pdev->bPageOpen, 1u);
                // Cleared by hand, so that a later cell which opened the page again would be
                // noticed.
                pdev->bPageOpen = 0;
            } else {
                EXPECT_EQ(pdev->bPageOpen, 0u) << "only the first cell opens the page";
            }
            const zt::XlStream s = Ops();
            const Names names = s.Names();
            ASSERT_GE(names.size(), 3u);
            size_t at = 0;
            if (i != 0) {
                // The first cell finds a fresh page. A later one inherits the origin and scale of
                // the cell before it, so it goes back to the default transform and a scale of 1
                // before its own origin and scale follow.
                ASSERT_EQ(Names(names.begin(), names.begin() + 2), (Names{"SetPageDefaultCTM", "SetPageScale"}));
                EXPECT_EQ(Scale(s.ops[1]), 1000000);
                at = 2;
            } else {
                EXPECT_EQ(s.Count(kOpSetPageDefaultCTM), 0u);
            }
            ASSERT_EQ(s.ops[at].code, kOpSetPageOrigin);
            EXPECT_EQ(s.ops[at].Int(kAttrPageOrigin, 0), c.origins[i].first);
            EXPECT_EQ(s.ops[at].Int(kAttrPageOrigin, 1), c.origins[i].second);
            ASSERT_EQ(s.ops[at + 1].code, kOpSetPageScale);
            // The scale travels as a floating-point number, hence the tolerance of one millionth.
            EXPECT_NEAR(Scale(s.ops[at + 1]), c.scale, 1);
            EXPECT_EQ(s.Count(kOpSetPageRotation), 0u) << "the page has the sheet's orientation";
            EXPECT_EQ(s.ops.back().Name(), "SetClipIntersect") << "the page clip ends the placement";
        }
    }
}

TEST_F(Impose, APageWhoseOrientationDiffersFromTheSheetIsTurned) {
    // A turned page sets two origins: that of the cell, then the image corner from which the
    // rotated page runs back into the cell. For 90 degrees the corner lies down the image, for
    // example (0, 4959); for -90 it lies across, (4959, 0). The direction for a portrait page is
    // 90 on 2-up but -90 on 4-up.
    struct Case {
        const char* what;
        BYTE kind;
        BYTE pageOrientation;
        int64_t x, y, angle;
    } cases[] = {
        // the cells are those of the sheet: the image of a 2-up cell is 4959 long on either sheet, that
        // of a 4-up cell 3506
        {"2-up, portrait page", 1, 1, 0, 4959, 90},
        {"2-up, landscape page", 1, 2, 4959, 0, -90},
        {"4-up, portrait page", 2, 1, 3506, 0, -90},
        {"4-up, landscape page", 2, 2, 0, 3506, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout(c.kind);
        // Overrides what Layout stored, because Layout gives the sheet and the page the same
        // orientation.
        pdev->xl.bySheetOrientation = c.pageOrientation == 1 ? 2 : 1;
        dm().nOrientation = c.pageOrientation;
        ASSERT_TRUE(Rdr_PlaceLogicalPage(pdev, pdev->pdmWork, 0));
        const zt::XlStream s = Ops();
        const Names names = s.Names();
        ASSERT_GE(names.size(), 3u);
        EXPECT_EQ(Names(names.begin(), names.begin() + 3),
                  (Names{"SetPageOrigin", "SetPageOrigin", "SetPageRotation"}));
        EXPECT_EQ(s.ops[1].Int(kAttrPageOrigin, 0), c.x);
        EXPECT_EQ(s.ops[1].Int(kAttrPageOrigin, 1), c.y);
        EXPECT_EQ(s.ops[2].Int(kAttrPageAngle), c.angle);
    }
}

TEST_F(Impose, ASheetTurnedByHalfARevolutionTurnsItsLaterPages) {
    Layout(2);
    dm().bRotate180 = 0;
    // The first page is placed without the turn, so the rotation seen below comes from the setting
    // made for the second page.
    ASSERT_TRUE(Rdr_PlaceLogicalPage(pdev, pdev->pdmWork, 0));
    EXPECT_EQ(Ops().Count(kOpSetPageRotation), 0u);
    dm().bRotate180 = 1;
    ASSERT_TRUE(Rdr_PlaceLogicalPage(pdev, pdev->pdmWork, 1));
    const zt::XlStream s = Ops();
    ASSERT_EQ(s.Count(kOpSetPageRotation), 1u);
    EXPECT_EQ(s.First(kOpSetPageRotation)->Int(kAttrPageAngle), 180);
    // The origin moves to the far corner of the image first: (2479, 3506).
    const zt::XlOperator* before = nullptr;
    // Finds the last origin before the rotation. The first origin of the stream is the cell's own,
    // and the one wanted here is the move to the far corner of the image.
    for (const zt::XlOperator& op : s.ops) {
        if (op.code == kOpSetPageRotation) break;
        if (op.code == kOpSetPageOrigin) before = &op;
    }
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->Int(kAttrPageOrigin, 0), 2479);
    EXPECT_EQ(before->Int(kAttrPageOrigin, 1), 3506);
}

// ---- placement orders ----

TEST_F(Impose, PlacementOrders) {
    // Entry i of an order is the cell that takes logical page i, with the cells numbered row by
    // row from the top left. On 4-up, {1, 3, 0, 2} sends the first page to the top right cell, the
    // second below it, and the last two down the left column. On 6-up the same layout gives
    // different orders for 2 and 3 columns, as each row is reversed within its own width.
    struct Case {
        const char* what;
        BYTE kind;
        BYTE documentOrientation;
        BYTE layout;
        std::vector<int> order;
    } cases[] = {
        {"2-up right first", 1, 1, 1, {1, 0}},
        {"2-up", 1, 1, 0, {0, 1}},
        {"4-up columns from the left", 2, 1, 5, {0, 2, 1, 3}},
        {"4-up rows from the right", 2, 1, 6, {1, 0, 3, 2}},
        {"4-up columns from the right", 2, 1, 7, {1, 3, 0, 2}},
        {"4-up rows", 2, 1, 0, {0, 1, 2, 3}},
        // a landscape document on 6-up gets a portrait sheet of 2 columns and 3 rows
        {"6-up, 2 x 3", 3, 2, 6, {1, 0, 3, 2, 5, 4}},
        {"6-up, 3 x 2", 3, 1, 6, {2, 1, 0, 5, 4, 3}},
        {"9-up columns from the right", 4, 1, 7, {2, 5, 8, 1, 4, 7, 0, 3, 6}},
        {"16-up columns from the left", 5, 1, 5, {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout(c.kind, false, c.documentOrientation);
        dm().nPageLayout = c.layout;
        ASSERT_TRUE(Rdr_PlaceLogicalPage(pdev, pdev->pdmWork, 0));
        // Throws away the operators of this case, which would otherwise lead the stream of the
        // next one.
        Ops();
        // Entries past the number of cells on the sheet are not looked at.
        std::vector<int> got(pdev->imp.PlacementOrder, pdev->imp.PlacementOrder + c.order.size());
        EXPECT_EQ(got, c.order);
    }
}

TEST_F(Impose, FourUpColumnsFromTheRightStartTopRight) {
    Layout(2);
    dm().nPageLayout = 7;
    // The order {1, 3, 0, 2} turned into cell origins: cell 1 is at (2480, 0), cell 3 at (2480,
    // 3507), cell 0 at (0, 0) and cell 2 at (0, 3507).
    const std::pair<int64_t, int64_t> expected[] = {{2480, 0}, {2480, 3507}, {0, 0}, {0, 3507}};
    for (DWORD i = 0; i < 4; ++i) {
        ASSERT_TRUE(Rdr_PlaceLogicalPage(pdev, pdev->pdmWork, i));
        const zt::XlStream s = Ops();
        const zt::XlOperator* origin = s.First(kOpSetPageOrigin);
        ASSERT_NE(origin, nullptr);
        EXPECT_EQ(origin->Int(kAttrPageOrigin, 0), expected[i].first) << "page " << i;
        EXPECT_EQ(origin->Int(kAttrPageOrigin, 1), expected[i].second) << "page " << i;
    }
}

TEST_F(Impose, BindingReductionPullsTheCellsTowardTheFirstCell) {
    Layout(2);
    dm().bBinding = 1;
    dm().nBindingMode = 1;
    dm().nBinding = 17;
    dm().nBindingUp = 20;
    // g = 93 %; the centring adds (cx, margin) = ((4960 - 4612) / 2, (600 x 200 + 253) / 254).
    const std::pair<int64_t, int64_t> expected[] = {{174, 473}, {2480, 473}, {174, 3734}, {2480, 3734}};
    // Each cell origin is reduced to 93 % and then moved by the centring. The second column goes
    // from 2480 to 2306, and adding 174 brings it to 2480 again; the second row goes from 3507 to
    // 3261, and adding 473 makes 3734.
    for (DWORD i = 0; i < 4; ++i) {
        ASSERT_TRUE(Rdr_PlaceLogicalPage(pdev, pdev->pdmWork, i));
        const zt::XlStream s = Ops();
        const zt::XlOperator* origin = s.First(kOpSetPageOrigin);
        ASSERT_NE(origin, nullptr);
        EXPECT_EQ(origin->Int(kAttrPageOrigin, 0), expected[i].first) << "page " << i;
        EXPECT_EQ(origin->Int(kAttrPageOrigin, 1), expected[i].second) << "page " << i;
        // A stream holds several scales: the cell's own, on later cells also the reset to 1, and
        // the binding scale. Hence the last one is tested.
        std::vector<int64_t> scales;
        for (const zt::XlOperator& op : s.ops)
            if (op.code == kOpSetPageScale) scales.push_back(Scale(op));
        ASSERT_FALSE(scales.empty());
        EXPECT_NEAR(scales.back(), 932660, 1) << "the binding scale comes last";
    }
}

// ---- cell frame ----

TEST_F(Impose, TheCellFrameIsABoxOrItsInnerEdges) {
    Layout(2);
    // Placing the first page works out the cells that the frame is drawn from.
    ASSERT_TRUE(Rdr_PlaceLogicalPage(pdev, pdev->pdmWork, 0));
    Ops();
    dm().bPageBorder = 1;
    // The last argument counts pages from 1, unlike the index of Rdr_PlaceLogicalPage, which
    // starts at 0.
    ASSERT_TRUE(Rdr_DrawNupFrame(pdev, pdev->pdmWork, 1));
    zt::XlStream s = Ops();
    ASSERT_FALSE(s.ops.empty());
    // The return to the default transform puts the frame in sheet dots. The box is therefore the
    // whole cell, 2480 x 3507, and not the scaled image of 2479 x 3506.
    EXPECT_EQ(s.ops[0].Name(), "SetPageDefaultCTM");
    ASSERT_EQ(Count(s, "Rectangle"), 1u);
    const zt::XlOperator* box = FirstNamed(s, "Rectangle");
    EXPECT_EQ(box->Int(kAttrBoundingBox, 0), 0);
    EXPECT_EQ(box->Int(kAttrBoundingBox, 1), 0);
    EXPECT_EQ(box->Int(kAttrBoundingBox, 2), 2480);
    EXPECT_EQ(box->Int(kAttrBoundingBox, 3), 3507);

    // Only the edges between cells: the top-left cell of a 2 x 2 sheet gets its right and bottom edges.
    dm().bPageBorder = 2;
    ASSERT_TRUE(Rdr_DrawNupFrame(pdev, pdev->pdmWork, 1));
    s = Ops();
    EXPECT_EQ(Count(s, "Rectangle"), 0u);
    ASSERT_EQ(Count(s, "LinePath"), 2u);
    std::vector<std::pair<int64_t, int64_t>> ends;
    for (const zt::XlOperator& op : s.ops)
        if (op.Name() == "LinePath") ends.emplace_back(op.Int(kAttrEndPoint, 0), op.Int(kAttrEndPoint, 1));
    // Two different lines with the same end: the right edge runs down to the cell's lower right
    // corner and the bottom edge runs across to it.
    EXPECT_EQ(ends, (std::vector<std::pair<int64_t, int64_t>>{{2480, 3507}, {2480, 3507}}));
    EXPECT_EQ(s.ops.back().Name(), "PaintPath");

    // The bottom-right cell (the fourth page) gets its left and top edges.
    for (DWORD i = 1; i < 4; ++i) Rdr_PlaceLogicalPage(pdev, pdev->pdmWork, i);
    Ops();
    ASSERT_TRUE(Rdr_DrawNupFrame(pdev, pdev->pdmWork, 4));
    s = Ops();
    ends.clear();
    for (const zt::XlOperator& op : s.ops)
        if (op.Name() == "LinePath") ends.emplace_back(op.Int(kAttrEndPoint, 0), op.Int(kAttrEndPoint, 1));
    // The left edge ends at (2480, 7014) and the top edge at (4960, 3507). 7014 is twice the cell
    // height of 3507, one dot short of the 7015 of the page.
    EXPECT_EQ(ends, (std::vector<std::pair<int64_t, int64_t>>{{2480, 7014}, {4960, 3507}}));
}

// ---- side counter and orientations ----

TEST_F(Impose, SideCounter) {
    // Two sides make a sheet, so an even count stands at a front. With duplex 1 an odd count is
    // first rounded up and a whole sheet is then added: 1 becomes 2, then 4. With duplex 2 a
    // changed setup moves on to the next even number, so both 2 and 3 give 4; otherwise the count
    // rises by one.
    struct Case {
        BYTE duplex;
        DWORD setupChanged, before, after;
    } cases[] = {
        {1, 0, 0, 2}, {1, 0, 1, 4}, {1, 1, 2, 4},  // one-sided: a whole sheet
        {2, 1, 2, 4}, {2, 1, 3, 4},                // a changed setup starts a new sheet
        {2, 0, 2, 3}, {2, 0, 3, 4},
    };
    for (const Case& c : cases) {
        pdev->xl.nSheetDuplex = c.duplex;
        pdev->bSetupChanged = c.setupChanged;
        pdev->nSideCount = c.before;
        Rdr_AdvanceSideCount(pdev);
        // The unary plus prints the BYTE as a number rather than as a character.
        EXPECT_EQ(pdev->nSideCount, c.after)
            << "duplex " << +c.duplex << " changed " << c.setupChanged << " from " << c.before;
    }
}

TEST_F(Impose, OrientationRules) {
    // Layouts whose columns and rows differ in number (2-up, 6-up, the booklet) turn the sheet
    // against the document; 4-up, 9-up and 16-up keep its orientation. The document column is the
    // way back from a sheet to its document. Kind 6 differs between the two: a portrait document
    // gets a landscape sheet, but the way back leaves the orientation as it is.
    struct Case {
        const char* what;
        BYTE kind;
        bool booklet;
        BYTE orientation, imposed, document;
    } cases[] = {
        {"plain portrait", 0, false, 1, 1, 1},  {"plain landscape", 0, false, 2, 2, 2},
        {"2-up portrait", 1, false, 1, 2, 2},   {"2-up landscape", 1, false, 2, 1, 1},
        {"4-up landscape", 2, false, 2, 2, 2},  {"6-up portrait", 3, false, 1, 2, 2},
        {"9-up portrait", 4, false, 1, 1, 1},   {"16-up landscape", 5, false, 2, 2, 2},
        {"kind 6 portrait", 6, false, 1, 2, 1}, {"booklet portrait", 0, true, 1, 2, 2},
        {"poster", 7, false, 1, 1, 1},
    };
    for (const Case& c : cases) {
        dm().bNup = c.kind != 0;
        dm().nNup = c.kind;
        dm().nDuplex = c.booklet ? 3 : 2;
        dm().nOrientation = c.orientation;
        // Both functions read the same stored orientation, so the second check is not a round trip
        // of the first.
        EXPECT_EQ(Rdr_ImposedOrientation(pdev), c.imposed) << c.what;
        EXPECT_EQ(Rdr_DocumentOrientation(pdev), c.document) << c.what;
    }
}

// ---- new sheets ----

TEST_F(Impose, WhenAChangeNeedsANewSheet) {
    RDR_PDEV* earlier = pdev;
    auto later = std::make_unique<RDR_PDEV>();
    std::memcpy(later.get(), earlier, sizeof(RDR_PDEV));
    // The copied pointer still leads to the earlier record's settings; without this line the later
    // record would work on them.
    later->pdmWork = &later->dmWork;
    OEMDEV* a = Rdr_OemDev(earlier);
    OEMDEV* b = Rdr_OemDev(later.get());
    // Two separate questions: setup asks about paper, source, duplex and binding, layout about how
    // pages are arranged on the sheet, and no case here answers yes to both. Several values count
    // as equal when they fall in the same group: bindings 1 and 3, or 4 and 6, page layouts 1 and
    // 3, booklet orders 2 and 4. The N-up kind counts only while N-up is on.
    struct Case {
        const char* what;
        void (*change)(OEMDEV*, OEMDEV*);
        bool setup, layout;
    } cases[] = {
        {"nothing", [](OEMDEV*, OEMDEV*) {}, false, false},
        {"media type", [](OEMDEV*, OEMDEV* n) { n->nMediaType = 3; }, true, false},
        {"media type 256 later", [](OEMDEV*, OEMDEV* n) { n->nMediaType = 256; }, false, false},
        {"source", [](OEMDEV*, OEMDEV* n) { n->nDefaultSource = 258; }, true, false},
        {"duplex", [](OEMDEV*, OEMDEV* n) { n->nDuplex = 1; }, true, false},
        {"output paper", [](OEMDEV*, OEMDEV* n) { n->nPaperSize = 8, n->sizPaper.cx = 2970, n->sizPaper.cy = 4200; },
         true, false},
        {"binding 1 and 3", [](OEMDEV* o, OEMDEV* n) { o->nBinding = 1, n->nBinding = 3; }, false, false},
        {"binding 4 and 6", [](OEMDEV* o, OEMDEV* n) { o->nBinding = 4, n->nBinding = 6; }, false, false},
        {"binding 0 and 1", [](OEMDEV* o, OEMDEV* n) { o->nBinding = 0, n->nBinding = 1; }, true, false},
        {"binding 8 and 9", [](OEMDEV* o, OEMDEV* n) { o->nBinding = 8, n->nBinding = 9; }, true, false},
        {"binding 9 and 9", [](OEMDEV* o, OEMDEV* n) { o->nBinding = 9, n->nBinding = 9; }, false, false},
        {"N-up kind", [](OEMDEV*, OEMDEV* n) { n->bNup = 1, n->nNup = 2; }, false, true},
        {"N-up off", [](OEMDEV* o, OEMDEV* n) { o->bNup = 0, o->nNup = 2, n->bNup = 0, n->nNup = 4; }, false, false},
        {"page layout 1 and 3", [](OEMDEV* o, OEMDEV* n) { o->nPageLayout = 1, n->nPageLayout = 3; }, false, false},
        {"page layout 0 and 1", [](OEMDEV* o, OEMDEV* n) { o->nPageLayout = 0, n->nPageLayout = 1; }, false, true},
        {"page layout 4 and 5", [](OEMDEV* o, OEMDEV* n) { o->nPageLayout = 4, n->nPageLayout = 5; }, false, true},
        {"booklet order 2 and 4", [](OEMDEV* o, OEMDEV* n) { o->nBookletOrder = 2, n->nBookletOrder = 4; }, false,
         false},
        {"booklet order 1 and 2", [](OEMDEV* o, OEMDEV* n) { o->nBookletOrder = 1, n->nBookletOrder = 2; }, false,
         true},
    };
    for (const Case& c : cases) {
        // A4Page resets just its own fields. What an earlier case left in the others is copied to
        // the second record too, so the two are equal until the case changes them.
        A4Page(*a);
        std::memcpy(b, a, sizeof *a);
        c.change(a, b);
        EXPECT_EQ(Rdr_PageSetupDiffers(earlier, later.get()) != 0, c.setup) << c.what;
        EXPECT_EQ(Rdr_SheetLayoutDiffers(earlier, later.get()) != 0, c.layout) << c.what;
    }
}

// ---- binding and image shift ----

TEST_F(Impose, BindingShiftsAndScales) {
    dm().bBinding = 1;
    dm().nBindingUp = 10;
    dm().nBindingDown = 5;
    // The front side shifts by nBindingUp and the back by nBindingDown in the opposite direction.
    // Adding 253 before dividing by 254 rounds up: 60000 / 254 is 236.2 and gives 237; 30000 / 254
    // is 118.1 and gives 119.
    struct Case {
        const char* what;
        BYTE edge;
        DWORD sides;
        LONG x, y;
    } cases[] = {
        {"left, front", 0, 0, 237, 0},  // (600 x 10 x 10 + 253) / 254
        {"left, back", 0, 1, -119, 0},  // the back side binds nBindingDown on the other side
        {"right, front", 16, 0, -237, 0}, {"top, front", 17, 0, 0, 237},
        {"bottom, back", 7, 1, 0, 119},   {"no offset", 9, 0, 0, 0},
    };
    for (const Case& c : cases) {
        dm().nBinding = c.edge;
        // An even count is a front side, an odd one a back side.
        pdev->nSideCount = c.sides;
        // Starting from 1 shows that a shift of 0 is really written and not just left over.
        LONG x = 1, y = 1;
        ASSERT_TRUE(Rdr_BindingShift(pdev, pdev->pdmWork, &x, &y));
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
    }
    dm().bBinding = 0;
    LONG x = 1, y = 1;
    Rdr_BindingShift(pdev, pdev->pdmWork, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    // Binding reduction: a 20 mm top binding on the 2970 (0.1 mm) printable height of an A4 sheet.
    dm().bBinding = 1;
    dm().nBindingMode = 1;
    dm().nBinding = 17;
    dm().nBindingUp = 20;
    pdev->nSideCount = 0;
    // Adding 1485, half the divisor, rounds to the nearest millionth: the quotient 932659.9
    // becomes 932660.
    EXPECT_EQ(Rdr_BindingScale(pdev), 932660);  // ((2970 - 200) x 1,000,000 + 1485) / 2970
    dm().nBinding = 12;
    EXPECT_EQ(Rdr_BindingScale(pdev), 1000000) << "edges 8 to 14 reduce nothing";
    dm().nBindingMode = 0;
    EXPECT_EQ(Rdr_BindingScale(pdev), 1000000);
}

TEST_F(Impose, ImageShiftFollowsTheSide) {
    dm().bImgShift = 1;
    dm().ImgShiftFronSide = {};
    // Tenths of a millimetre. The two direction fields pick the sign, 1 for a positive and 0 for a
    // negative shift.
    dm().ImgShiftFronSide.nX = 100;
    dm().ImgShiftFronSide.nY = 50;
    dm().ImgShiftFronSide.byHShift = 1;
    dm().ImgShiftFronSide.byVShift = 0;
    dm().ImgShiftBackSide = {};
    dm().ImgShiftBackSide.nX = 254;
    dm().ImgShiftBackSide.byHShift = 0;
    dm().ImgShiftBackSide.byVShift = 1;
    LONG x = 0, y = 0;
    Rdr_ImageShift(pdev, pdev->pdmWork, &x, &y);
    EXPECT_EQ(x, 237);  // (600 x 100 + 253) / 254
    // The size is rounded up before the sign is applied: 50 gives 119, then -119.
    EXPECT_EQ(y, -119);
    pdev->nSideCount = 1;
    Rdr_ImageShift(pdev, pdev->pdmWork, &x, &y);
    // 254 tenths are one inch, hence 600 dots, negative because byHShift is 0. The vertical shift
    // is 0 because the back side's nY was left at zero.
    EXPECT_EQ(x, -600);
    EXPECT_EQ(y, 0);
}

TEST_F(Impose, ALaterCellIsShiftedAsTheFirstCellOfItsSide) {
    Layout(2);
    dm().bBinding = 1;
    dm().nBinding = 0;
    dm().nBindingUp = 10;
    LONG bx = 0, by = 0, sx = 0, sy = 0;
    // Index 0 is the first cell of the side; its binding is the one kept for the cells that
    // follow.
    ASSERT_TRUE(Rdr_PageShift(pdev, 0, &bx, &by, &sx, &sy));
    EXPECT_EQ(bx, 237);
    // The second page's own binding is not what its side binds by.
    dm().bBinding = 0;
    // Binding is off in the current settings, yet the shift is still 237, so it comes from what
    // the first cell left behind.
    ASSERT_TRUE(Rdr_PageShift(pdev, 1, &bx, &by, &sx, &sy));
    EXPECT_EQ(bx, 237);
    EXPECT_EQ(dm().bBinding, 0) << "the page's settings are restored";
}

TEST_F(Impose, BindingEdgeMapping) {
    // Portrait maps edges 2 to 5 onto 0, 1, 6 and 7, and landscape maps those back onto 2 to 5.
    // The flag chooses between the two members of a pair: edge 2 in portrait gives 0 with it and 1
    // without. With the same flag the mapping undoes itself, as in 4 to 7 and back to 4. Edges
    // that already suit the orientation, and the tested ones above 7, stay as they are.
    struct Case {
        BYTE orientation, edge, withFlag, withoutFlag;
    } cases[] = {
        {1, 2, 0, 1}, {1, 3, 1, 0}, {1, 4, 7, 6}, {1, 5, 6, 7}, {2, 0, 2, 3},    {2, 1, 3, 2},
        {2, 6, 5, 4}, {2, 7, 4, 5}, {1, 0, 0, 0}, {2, 2, 2, 2}, {1, 14, 14, 14}, {2, 9, 9, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rdr_MapBindingEdge(c.orientation, TRUE, c.edge), c.withFlag) << +c.orientation << "/" << +c.edge;
        EXPECT_EQ(Rdr_MapBindingEdge(c.orientation, FALSE, c.edge), c.withoutFlag) << +c.orientation << "/" << +c.edge;
    }
}

// ---- posters ----

TEST_F(Impose, APosterTileMovesThePageAndWhitensTheRest) {
    dm().bNup = 1;
    dm().nNup = 8;
    dm().bScaleAuto = 0;
    // The last two arguments are the tile's column and row from 0, here the third column and the
    // second row of a page enlarged three times.
    ASSERT_TRUE(Rdr_ExecPosterTile(pdev, 0, "P1", 3, 4800, 6900, 2, 1));
    const zt::XlStream s = Ops();
    const Names names = s.Names();
    ASSERT_GE(names.size(), 4u);
    // The state is pushed and popped around the tile, so its scale and origin do not reach what
    // follows.
    EXPECT_EQ(names.front(), "PushGS");
    EXPECT_EQ(names.back(), "PopGS");
    const zt::XlOperator* scale = s.First(kOpSetPageScale);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(Scale(*scale), 3000000);
    // tiles of 4800 x 100 / 300 = 1600 by 2300
    const zt::XlOperator* origin = s.First(kOpSetPageOrigin);
    ASSERT_NE(origin, nullptr);
    // The page moves left by two tile widths and up by one tile height: -2 x 1600 and -1 x 2300.
    EXPECT_EQ(origin->Int(kAttrPageOrigin, 0), -3200);
    EXPECT_EQ(origin->Int(kAttrPageOrigin, 1), -2300);
    EXPECT_EQ(s.First(0x5E)->Text(0x8B), "P1");
    // The mask is the path begun after the tile's content and the page clip.
    std::vector<std::vector<int64_t>> boxes;
    bool mask = false;
    for (const zt::XlOperator& op : s.ops)
        if (op.Name() == "NewPath")
            mask = true;
        else if (mask && op.Name() == "RectanglePath")
            boxes.push_back({op.Int(kAttrBoundingBox, 0), op.Int(kAttrBoundingBox, 1), op.Int(kAttrBoundingBox, 2),
                             op.Int(kAttrBoundingBox, 3)});
    // The whole page and the tile stand in one path, so a single paint covers the area between
    // them. Corners are inclusive: the tile starts at 3200 and is 1600 wide, so it ends at 4799.
    EXPECT_EQ(boxes, (std::vector<std::vector<int64_t>>{{0, 0, 4799, 6899}, {3200, 2300, 4799, 4599}}));
    EXPECT_EQ(Count(s, "PaintPath"), 1u);
}

// ---- a whole direct job ----

class ImposedJob : public Impose {
protected:
    // A record whose output stays in a large output block, as a direct job writes it.
    RDR_PDEV* Direct() {
        // GPTR gives zero-filled memory, and TearDown returns it with GlobalFree.
        auto* p = static_cast<RDR_PDEV*>(GlobalAlloc(GPTR, sizeof(RDR_PDEV)));
        p->wSignature = p->wSignature2 = RDR_PDEV_SIGNATURE;
        p->dwSize = sizeof(RDR_PDEV);
        p->pdmWork = &p->dmWork;
        // The defaults cover the full settings, so A4Page has to come after them or its values
        // would be lost.
        FillCompiledOemDevDefaults(Rdr_OemDev(p));
        A4Page(*Rdr_OemDev(p));
        // Set before the block is allocated. The whole job has to fit, because Gathered reads
        // nothing but this block.
        p->cbOutCapacity = 60000;
        // An EXPECT, since the ASSERT forms cannot be used in a function that returns a value.
        EXPECT_TRUE(Rdr_AllocOutputBlock(p));
        Rdr_JobStateEvent(p, p->pdmWork, RDR_EVENT_ENABLE_SURFACE);
        direct_ = p;
        return p;
    }
    void TearDown() override {
        // Null when the test made no direct record. What hangs off the record is released before
        // the record itself, and the base, with its model data, comes last.
        if (direct_) {
            Rdr_FreeSoftFontList(direct_);
            Rdr_FreeEncoderState(direct_);
            Rdr_FreeSurface(direct_);
            GlobalFree(direct_);
        }
        Impose::TearDown();
    }
    static zt::XlStream Gathered(RDR_PDEV* p) {
        // The stream starts after a head of RDR_OUT_HEAD bytes, which cbOutFill does not count.
        std::vector<uint8_t> bytes(p->pOutBlock + RDR_OUT_HEAD, p->pOutBlock + RDR_OUT_HEAD + p->cbOutFill);
        // The stream begins at its binding line; the PJL header before it is not PCL XL.
        const std::string text(bytes.begin(), bytes.end());
        const size_t at = text.find(") HP-PCL XL");
        // Cuts up to the closing bracket, which belongs to the binding line and stays. Without a
        // binding line the bytes go to the decoder as they are.
        if (at != std::string::npos) bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return zt::DecodeXl(bytes);
    }
    RDR_PDEV* direct_ = nullptr;
};

TEST_F(ImposedJob, FivePagesOnFourUpCloseTheSecondSheetWithOneCellUsed) {
    RDR_PDEV* p = Direct();
    Rdr_OemDev(p)->bNup = 1;
    Rdr_OemDev(p)->nNup = 2;
    ASSERT_TRUE(Rdr_BeginJob(p));
    // A held job would go to a page store and leave the output block without its pages.
    ASSERT_EQ(p->bHoldJob, 0u);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(Rdr_BeginPage(p));
        ASSERT_TRUE(Rdr_EndPage(p));
    }
    ASSERT_TRUE(Rdr_EndJob(p));
    const zt::XlStream s = Gathered(p);
    ASSERT_TRUE(s.ok()) << s.error;
    // Five pages at four to a sheet need two sheets, and the second is closed although three of
    // its cells stay empty.
    EXPECT_EQ(s.Count(kOpBeginPage), 2u);
    EXPECT_EQ(s.Count(kOpEndPage), 2u);
    // Cells 2 to 4 of the first sheet reset the transform; the fifth page opens the second sheet.
    EXPECT_EQ(s.Count(kOpSetPageDefaultCTM), 3u);
    std::vector<std::pair<int64_t, int64_t>> origins;
    // The order of page and origin operators as one list, which shows that four origins fall
    // within the first sheet and one within the second; the counts alone would not.
    std::vector<std::string> between;
    for (const zt::XlOperator& op : s.ops) {
        if (op.code == kOpBeginPage || op.code == kOpEndPage) between.push_back(op.Name());
        if (op.code == kOpSetPageOrigin) {
            origins.emplace_back(op.Int(kAttrPageOrigin, 0), op.Int(kAttrPageOrigin, 1));
            between.push_back("origin");
        }
    }
    // One origin a page, since the pages have the sheet's orientation and need no second origin
    // for a turn. The fifth is back at the first cell.
    EXPECT_EQ(origins, (std::vector<std::pair<int64_t, int64_t>>{{0, 0}, {2480, 0}, {0, 3507}, {2480, 3507}, {0, 0}}));
    EXPECT_EQ(between, (Names{"BeginPage", "origin", "origin", "origin", "origin", "EndPage", "BeginPage", "origin",
                              "EndPage"}));
    EXPECT_EQ(Rdr_OemDev(p)->nOrientation, 1) << "the document's orientation is back after the job";
}

}  // namespace
