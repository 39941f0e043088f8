// Page coverage of the blank-ratio check: the drawn areas a page records, and the share of the page they
// cover, counted once each whatever the overlaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "rdr_job.h"
#include "rdr_output.h"
#include "win/engine.h"
#include "win/winddi.h"

namespace {

// Put into fCoverage beforehand, so that a page left alone can be told from one that was measured
// as blank (0) or full (1).
constexpr FLOAT kUntouched = 0.5f;

// A device record with the blank-ratio check on, a page of 100 x 100 pixels and two held pages.
// Tests record areas, ask for the ratio and read it back from the last page segment through
// Current().
class Coverage : public ::testing::Test {
protected:
    void SetUp() override {
        pdev_ = std::make_unique<RDR_PDEV>();
        pdev = pdev_.get();
        pdev->wSignature = pdev->wSignature2 = RDR_PDEV_SIGNATURE;
        pdev->dwSize = sizeof(RDR_PDEV);
        // Points into the record itself, so a byte copy of the record would need this pointer set
        // anew.
        pdev->pdmWork = &pdev->dmWork;
        dm().bChkBlankRatio = 1;
        pdev->dwPageCx = pdev->dwPageCy = 100;
        // Brush and pen that paint.
        pdev->xl.Brush.byKind = XL_BRUSH_GRAY;
        // At least one of the two has to paint: TextRecordsItsVisiblePart shows that text is not
        // recorded when both are null.
        pdev->xl.Pen.byKind = XL_PEN_GRAY;
        // Two held pages; the second is the current one.
        PageSegment record{};
        for (LONG n = 1; n <= 2; ++n) {
            // The append hands back the list to use from now on and leaves the count to the
            // caller. The result is checked before it is stored, so after a failure the record
            // still holds the old list for TearDown to free.
            PageSegment* grown = Rdr_SegmentAppend(pdev->pPageSegments, pdev->nPageSegments, &record, nullptr, n);
            ASSERT_NE(grown, nullptr);
            pdev->pPageSegments = grown;
            ++pdev->nPageSegments;
        }
        // The earlier page gets the mark as well, which lets a test notice a ratio written to the
        // wrong page.
        for (WORD i = 0; i < pdev->nPageSegments; ++i) pdev->pPageSegments[i].Settings.fCoverage = kUntouched;
    }
    // The areas and the segments hang off the record by plain pointers, so they must be released
    // before pdev_ goes.
    void TearDown() override {
        Rdr_ClearDrawnAreas(pdev);
        Rdr_SegmentFree(pdev->pPageSegments);
    }

    OEMDEV& dm() { return pdev->dmWork.DevMode.OEMDev; }
    // Needs at least one held page, since the index is the count less one.
    FLOAT Current() const { return pdev->pPageSegments[pdev->nPageSegments - 1].Settings.fCoverage; }
    // Copies the list, so the result stays usable after the record's own list has been freed or
    // has grown.
    std::vector<RECTL> Areas() const {
        const RECTL* a = static_cast<const RECTL*>(pdev->pDrawnAreas);
        return a ? std::vector<RECTL>(a, a + pdev->cDrawnAreas) : std::vector<RECTL>();
    }

    RDR_PDEV* pdev = nullptr;

private:
    std::unique_ptr<RDR_PDEV> pdev_;
};

bool Same(const RECTL& a, const RECTL& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(Coverage, RatioOfThePaintedPage) {
    // The expected ratios are the covered pixels over the page's. Columns 0 to 50 and 25 to 75
    // join to 75 of 100, where a plain sum would give 1. The two areas over the corners each leave
    // 10 x 10 on the page, 200 of 10000. On the 37 x 3 page the small areas cover pixels 7, 8, 31
    // and 32, on both sides of a byte boundary: 4 of 111.
    const struct {
        const char* what;
        DWORD cx, cy;
        std::vector<RECTL> areas;
        FLOAT ratio;
    } cases[] = {
        {"nothing drawn", 100, 100, {}, 0.0f},
        {"overlapping areas count once", 100, 100, {{0, 0, 50, 100}, {25, 0, 75, 100}}, 0.75f},
        {"the part on the page only", 100, 100, {{90, 90, 200, 200}, {-50, -50, 10, 10}}, 0.02f},
        {"a row's padding bits are never counted", 37, 3, {{0, 0, 37, 3}}, 1.0f},
        {"single pixels at byte edges", 37, 3, {{7, 0, 9, 1}, {31, 2, 33, 3}}, 4.0f / 111.0f},
        {"an area turned inside out is empty", 100, 100, {{50, 50, 10, 10}}, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pdev->dwPageCx = c.cx;
        pdev->dwPageCy = c.cy;
        // The ratio call of the previous case emptied the list, so these areas are the only ones
        // in it.
        for (const RECTL& r : c.areas) ASSERT_TRUE(Rdr_RecordDrawnArea(pdev, &r));
        EXPECT_TRUE(Rdr_PageCoverageRatio(pdev, nullptr));
        EXPECT_FLOAT_EQ(Current(), c.ratio);
        EXPECT_FLOAT_EQ(pdev->pPageSegments[0].Settings.fCoverage, kUntouched) << "only the current page";
        EXPECT_EQ(pdev->pDrawnAreas, nullptr) << "the list is emptied";
        EXPECT_EQ(pdev->cDrawnAreas, 0u);
    }
}

TEST_F(Coverage, ManyOverlappingAreasCountEachPixelOnce) {
    // Areas of every kind (nested, crossing, touching, off the page, inside out) against the pixels they
    // cover, counted one by one.
    const LONG cx = 301, cy = 203;
    std::vector<RECTL> areas;
    // A fixed seed gives the same rectangles on every run, so a failure can be repeated.
    uint32_t seed = 7;
    // Yields values from -20 to range - 21. The shift drops the low bits, which repeat quickly in
    // a generator of this kind; the unsigned arithmetic wraps without harm.
    auto next = [&seed](LONG range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<LONG>((seed >> 8) % static_cast<uint32_t>(range)) - 20;
    };
    for (int i = 0; i < 400; ++i) {
        const LONG l = next(cx + 40), t = next(cy + 40);
        // Widths come out as 0 to 59 and heights as 0 to 49, so some areas may be empty. Braces
        // evaluate from left to right, which keeps the order of the draws fixed.
        areas.push_back({l, t, l + next(60) + 20, t + next(50) + 20});
    }
    areas.push_back({50, 50, 50, 90});   // no width
    areas.push_back({120, 40, 80, 10});  // inside out
    areas.push_back({0, 0, cx, 1});      // the first row
    std::vector<bool> pixels(static_cast<size_t>(cx) * cy);
    // The reference answer: right and bottom are exclusive and the loops are cut to the page, so
    // an empty or inverted area marks nothing.
    for (const RECTL& r : areas)
        for (LONG y = std::max<LONG>(r.top, 0); y < std::min(r.bottom, cy); ++y)
            for (LONG x = std::max<LONG>(r.left, 0); x < std::min(r.right, cx); ++x)
                pixels[static_cast<size_t>(y) * cx + x] = true;
    const double covered = static_cast<double>(std::count(pixels.begin(), pixels.end(), true));
    pdev->dwPageCx = cx;
    pdev->dwPageCy = cy;
    for (const RECTL& r : areas) ASSERT_TRUE(Rdr_RecordDrawnArea(pdev, &r));
    // Recording neither merges nor drops areas, not even empty ones: all 403 are in the list.
    EXPECT_EQ(Areas().size(), areas.size());
    EXPECT_TRUE(Rdr_PageCoverageRatio(pdev, nullptr));
    EXPECT_FLOAT_EQ(Current(), static_cast<FLOAT>(covered / (double(cx) * cy)));
    // Guards the test itself: a wholly blank or wholly covered page could not show a miscount.
    EXPECT_GT(covered, 0.0);
    EXPECT_LT(covered, double(cx) * cy);
}

TEST_F(Coverage, TheRecordComesFromTheSurface) {
    const RECTL half{0, 0, 100, 50};
    ASSERT_TRUE(Rdr_RecordDrawnArea(pdev, &half));
    SURFOBJ so{};
    so.dhpdev = reinterpret_cast<DHPDEV>(pdev);
    // With no record passed, it is found through the surface's dhpdev.
    EXPECT_TRUE(Rdr_PageCoverageRatio(nullptr, &so));
    EXPECT_FLOAT_EQ(Current(), 0.5f);
    so.dhpdev = nullptr;
    EXPECT_FALSE(Rdr_PageCoverageRatio(nullptr, &so)) << "no record behind the surface";
}

TEST_F(Coverage, RecordingOnlyWhileTheCheckCanUseIt) {
    const struct {
        const char* what;
        void (*set)(RDR_PDEV*);
        bool records;
    } cases[] = {
        {"all conditions hold", [](RDR_PDEV*) {}, true},
        {"EMF spooling", [](RDR_PDEV* p) { Rdr_DevOption(p)->nEMFSpool = 1; }, false},
        {"the job is captured as a form", [](RDR_PDEV* p) { Rdr_OemDev(p)->bCreateForm = 1; }, false},
        {"overlay switch 1", [](RDR_PDEV* p) { Rdr_OemDev(p)->nOverlay_Switch_op = 1; }, false},
        {"overlay switch 4", [](RDR_PDEV* p) { Rdr_OemDev(p)->nOverlay_Switch_op = 4; }, true},
        {"no blank-ratio check", [](RDR_PDEV* p) { Rdr_OemDev(p)->bChkBlankRatio = 0; }, false},
    };
    const RECTL all{0, 0, 100, 100};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes the same record, so the switches go back to the recording state first
        // and one condition at a time differs.
        Rdr_DevOption(pdev)->nEMFSpool = 0;
        dm().bCreateForm = 0;
        dm().nOverlay_Switch_op = 0;
        dm().bChkBlankRatio = 1;
        pdev->pPageSegments[1].Settings.fCoverage = kUntouched;
        c.set(pdev);
        EXPECT_EQ(Rdr_RecordDrawnArea(pdev, &all), c.records ? TRUE : FALSE);
        EXPECT_EQ(pdev->cDrawnAreas, c.records ? 1u : 0u);
        // Where nothing was recorded the list is empty, yet an empty list alone would store 0, as
        // the first case of RatioOfThePaintedPage shows. The ratio call therefore has to look at
        // the conditions too, and it still reports success.
        EXPECT_TRUE(Rdr_PageCoverageRatio(pdev, nullptr));
        EXPECT_FLOAT_EQ(Current(), c.records ? 1.0f : kUntouched) << "no ratio without recording";
        EXPECT_EQ(pdev->cDrawnAreas, 0u);
    }
}

TEST_F(Coverage, WhenNoRatioIsStored) {
    const RECTL all{0, 0, 100, 100};
    // A page the blank-page removal drops (no marks) keeps the ratio of the page before; one with a mark
    // gets its own.
    dm().bStopBlankPaper = 1;
    // The record starts without page marks, so the covered page still counts as blank here.
    ASSERT_TRUE(Rdr_RecordDrawnArea(pdev, &all));
    EXPECT_TRUE(Rdr_PageCoverageRatio(pdev, nullptr));
    EXPECT_FLOAT_EQ(Current(), kUntouched);
    pdev->xl.fPageMarks = XL_MARK_RECTANGLE;
    ASSERT_TRUE(Rdr_RecordDrawnArea(pdev, &all));
    EXPECT_TRUE(Rdr_PageCoverageRatio(pdev, nullptr));
    EXPECT_FLOAT_EQ(Current(), 1.0f);

    // No bitmap of the page size can be made: no ratio, 0, and the list is still emptied.
    pdev->pPageSegments[1].Settings.fCoverage = kUntouched;
    // A width of 0 makes the bitmap impossible.
    pdev->dwPageCx = 0;
    ASSERT_TRUE(Rdr_RecordDrawnArea(pdev, &all));
    EXPECT_FALSE(Rdr_PageCoverageRatio(pdev, nullptr));
    EXPECT_FLOAT_EQ(Current(), kUntouched);
    EXPECT_EQ(pdev->pDrawnAreas, nullptr);

    // No page held: nothing to measure; the page's areas do not carry into the next page.
    pdev->dwPageCx = 100;
    Rdr_SegmentFree(pdev->pPageSegments);
    // Cleared so that TearDown does not free the same list a second time.
    pdev->pPageSegments = nullptr;
    pdev->nPageSegments = 0;
    ASSERT_TRUE(Rdr_RecordDrawnArea(pdev, &all));
    EXPECT_TRUE(Rdr_PageCoverageRatio(pdev, nullptr));
    EXPECT_EQ(pdev->cDrawnAreas, 0u);
}

TEST_F(Coverage, TheListGrowsByOneAndKeepsItsAreas) {
    EXPECT_FALSE(Rdr_RecordDrawnArea(pdev, nullptr));
    // The empty rectangle is stored like the others; emptiness matters only when the pixels are
    // counted.
    const RECTL a{1, 2, 3, 4}, b{-5, -6, 70, 80}, c{0, 0, 0, 0};
    for (const RECTL* r : {&a, &b, &c}) ASSERT_TRUE(Rdr_RecordDrawnArea(pdev, r));
    const std::vector<RECTL> areas = Areas();
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_TRUE(Same(areas[0], a) && Same(areas[1], b) && Same(areas[2], c));

    // A list that cannot count one more refuses the area and stays as it is.
    void* list = pdev->pDrawnAreas;
    // Only the count is faked; the list still holds three areas. One more would wrap the count to
    // 0.
    pdev->cDrawnAreas = 0xFFFFFFFFu;
    EXPECT_FALSE(Rdr_RecordDrawnArea(pdev, &a));
    EXPECT_EQ(pdev->pDrawnAreas, list);
    EXPECT_EQ(pdev->cDrawnAreas, 0xFFFFFFFFu);
    // Put back so that the record describes its real list again when TearDown clears it.
    pdev->cDrawnAreas = 3;
}

TEST_F(Coverage, TextRecordsItsVisiblePart) {
    CLIPOBJ clip{};
    clip.rclBounds = {10, 10, 60, 60};
    STROBJ text{};
    text.rclBkGround = {40, 0, 90, 50};
    STROBJ apart{};
    apart.rclBkGround = {70, 70, 80, 80};
    const char word[] = "ab", blanks[] = " \t\r\n";
    // The recorded area is the overlap of clip and background: the larger left and top, the
    // smaller right and bottom, here {40, 10, 60, 50}. The apart background starts at 70, beyond
    // the clip's end at 60, so nothing is left. With neither rectangle the call succeeds and
    // stores an empty area.
    const struct {
        const char* what;
        const char* codes;
        const CLIPOBJ* pco;
        const STROBJ* pstro;
        bool records;
        RECTL area;
    } cases[] = {
        {"clip cut to the background", word, &clip, &text, true, {40, 10, 60, 50}},
        {"clip and background apart", word, &clip, &apart, false, {}},
        {"clip alone", word, &clip, nullptr, true, {10, 10, 60, 60}},
        {"background alone", word, nullptr, &text, true, {40, 0, 90, 50}},
        {"neither", word, nullptr, nullptr, true, {0, 0, 0, 0}},
        {"blanks only", blanks, &clip, &text, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No ratio is asked for in this loop, so the list has to be emptied by hand.
        Rdr_ClearDrawnAreas(pdev);
        const DWORD n = static_cast<DWORD>(std::strlen(c.codes));
        EXPECT_EQ(Rdr_RecordTextArea(pdev, FALSE, FALSE, FALSE, c.codes, n, c.pco, c.pstro), c.records ? TRUE : FALSE);
        const std::vector<RECTL> areas = Areas();
        ASSERT_EQ(areas.size(), c.records ? 1u : 0u);
        if (c.records) {
            EXPECT_TRUE(Same(areas[0], c.area));
        }
    }
    Rdr_ClearDrawnAreas(pdev);
    // Nothing painted, or the user-interface core's own drawing: nothing recorded.
    pdev->xl.Brush.byKind = XL_BRUSH_NULL;
    pdev->xl.Pen.byKind = XL_PEN_NULL;
    EXPECT_FALSE(Rdr_RecordTextArea(pdev, FALSE, FALSE, FALSE, word, 2, &clip, nullptr));
    // Each switch is put back before the next is set, so that every refusal has a single cause.
    pdev->xl.Brush.byKind = XL_BRUSH_GRAY;
    pdev->xl.bDriverDrawing = 1;
    EXPECT_FALSE(Rdr_RecordTextArea(pdev, FALSE, FALSE, FALSE, word, 2, &clip, nullptr));
    pdev->xl.bDriverDrawing = 0;
    dm().bCreateForm = 1;
    EXPECT_FALSE(Rdr_RecordTextArea(pdev, FALSE, FALSE, FALSE, word, 2, &clip, nullptr));
    EXPECT_EQ(pdev->cDrawnAreas, 0u);
}

// The engine's one-bit bitmap and the fills the coverage paints with.
TEST(CoverageBitmap, FillsSetAndClearBits) {
    // 20 pixels need 3 bytes, but the rows are 4 bytes apart; with the top row first, row 1 begins
    // at bits[4].
    HBITMAP bm = EngCreateBitmap(SIZEL{20, 2}, 4, BMF_1BPP, BMF_TOPDOWN, nullptr);
    ASSERT_NE(bm, nullptr);
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bm));
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->lDelta, 4);
    const BYTE* bits = static_cast<const BYTE*>(so->pvScan0);
    BRUSHOBJ brush{};
    brush.iSolidColor = 0xFFFFFF;
    // Pixels 6 to 9 of row 1. The leftmost pixel is a byte's highest bit, so 6 and 7 are the low
    // two bits of bits[4] (0x03), and 8 and 9 the high two of bits[5] (0xC0).
    RECTL r{6, 1, 10, 2};
    ASSERT_TRUE(EngBitBlt(so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, &brush, nullptr, 0xFFFF));
    EXPECT_EQ(bits[4], 0x03);
    EXPECT_EQ(bits[5], 0xC0);
    EXPECT_EQ(bits[0] | bits[1] | bits[2] | bits[6], 0) << "nothing outside the rectangle";
    // A rectangle clip limits the fill; blackness clears.
    CLIPOBJ clip{};
    // The clip covers pixels 0 to 7, one byte of each row, so bits[5] keeps its value although the
    // target rectangle spans the full width.
    clip.iDComplexity = DC_RECT;
    clip.rclBounds = {0, 0, 8, 2};
    RECTL all{0, 0, 20, 2};
    ASSERT_TRUE(EngBitBlt(so, nullptr, nullptr, &clip, nullptr, &all, nullptr, nullptr, &brush, nullptr, 0x0000));
    EXPECT_EQ(bits[4], 0x00);
    EXPECT_EQ(bits[5], 0xC0);
    // A copy within the bitmap: row 1 onto row 0.
    RECTL top{0, 0, 20, 1};
    POINTL below{0, 1};
    ASSERT_TRUE(EngBitBlt(so, so, nullptr, nullptr, nullptr, &top, &below, nullptr, nullptr, nullptr, 0xCCCC));
    // Both bytes are 0 by now; the proof of the copy is bits[1], which was 0 and becomes 0xC0.
    EXPECT_EQ(bits[0], bits[4]);
    EXPECT_EQ(bits[1], 0xC0);
    // What it cannot read it refuses: a source operation without a source, a brush GDI did not make.
    EXPECT_FALSE(EngBitBlt(so, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, &brush, nullptr, 0xCCCC));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // This value means that the brush has no solid colour, and 0xF0F0, a pattern copy, has to read
    // the brush.
    brush.iSolidColor = 0xFFFFFFFF;
    EXPECT_FALSE(EngBitBlt(so, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, &brush, nullptr, 0xF0F0));
    EngUnlockSurface(so);
    EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(bm)));
}

}  // namespace
