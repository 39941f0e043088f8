// Tab-paper texts: which per-page items cover a page, the tab taken in turn, the tab sheets written
// for them, the layout arithmetic and the glyph outlines written as paths.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "drender_fixture.h"
#include "pclxl_tags.h"
#include "rdr_job.h"
#include "test_root.h"
#include "win/gdi.h"

// Checks how tab sheets are chosen, laid out and drawn, by giving the renderer memory blocks built
// by hand and reading back the operators it writes. ListBuilder packs items and tab-paper sets
// into the bytes of a per-page list; some tests search that block directly, others hang it on the
// device record and print from it. The glyph tests feed a small outline, or an installed font, to
// the path writer. The nine 4-byte fields here make 36 bytes, the step between the two sets in the
// list's head.
struct RdrTabPaper {
    LONG nPaperSize;
    SIZEL sizPaper;
    LONG ofsHorzTab;
    LONG nNumberOfTab;
    LONG nSpaceAbove;
    LONG nSpaceBelow;
    LONG nGap;
    LONG nTextPosition;
};
BOOL Rdr_FindPerPageItem(const void* list, DWORD first, LONG page, DWORD* index);
LONG Rdr_NextTabItem(const void* list, LONG page, DWORD* cursor, LONG printType);
LONG Rdr_SelectTabItem(RDR_PDEV* pdev, LONG printType, LONG page);
POINT Rdr_RotatePoint(LONG cx, LONG cy, LONG angle, LONG x, LONG y);
LONG Rdr_TabHeight(const RdrTabPaper* t);
BOOL Rdr_GlyphOutlineToPath(RDR_PDEV* pdev, const BYTE* data, DWORD size, LONG ascent, LONG x, LONG y);
void Rdr_PrintTabPages(RDR_PDEV* pdev, BOOL pageFlag, const XlPageParams* page, WORD copies, LONG printType,
                       LONG pageNumber);

namespace {

constexpr size_t kItemSize = 1236;

// A per-page list block: head with count, item pointer and two TabPaper sets, then the items.
struct ListBuilder {
    // 38 bytes before the set area hold the count at 34, then come the item pointer and two sets
    // of 36 bytes: 118 bytes with 8-byte pointers. The offsets are not aligned for their fields,
    // hence memcpy throughout.
    std::vector<BYTE> head = std::vector<BYTE>(38 + sizeof(void*) + 72, 0);
    std::vector<BYTE> items;

    // The strings are copied without a terminator and end only because the item starts out zeroed.
    // The page text has the 66 bytes before the print type, so at most 32 characters and a zero.
    ListBuilder& Item(const char16_t* pages, LONG printType, LONG tabSet, const char16_t* text = u"", LONG tabPos = 0) {
        std::vector<BYTE> item(kItemSize, 0);
        std::memcpy(item.data(), pages, std::char_traits<char16_t>::length(pages) * 2);
        std::memcpy(item.data() + 66, &printType, 4);
        std::memcpy(item.data() + 90, &tabSet, 4);
        std::memcpy(item.data() + 94, text, std::char_traits<char16_t>::length(text) * 2);
        std::memcpy(item.data() + 696, &tabPos, 4);
        items.insert(items.end(), item.begin(), item.end());
        return *this;
    }
    // n is 1 or 2, the number an item's tabSet refers to; with 8-byte pointers set 1 lies at
    // offset 46 and set 2 at 82.
    ListBuilder& Set(int n, const RdrTabPaper& t) {
        std::memcpy(head.data() + 38 + sizeof(void*) + (n - 1) * 36, &t, sizeof t);
        return *this;
    }
    // The head stores the raw address of the items, and the caller gets the raw address of the
    // head. A later Item() may move the items and leaves the count stale, so Finish comes last and
    // the builder must outlive the list's use.
    void* Finish() {
        const DWORD count = static_cast<DWORD>(items.size() / kItemSize);
        std::memcpy(head.data() + 34, &count, 4);
        BYTE* p = items.data();
        std::memcpy(head.data() + 38, &p, sizeof p);
        return head.data();
    }
};

TEST(TabItems, PageRangesCoverTheirPagesAndABadRangeStopsTheSearch) {
    ListBuilder b;
    b.Item(u"2-4,7", 1, 1).Item(u"2-4-6", 1, 1).Item(u"5", 1, 1);
    void* list = b.Finish();
    struct Case {
        LONG page;
        bool found;
        DWORD index;
    } cases[] = {{2, true, 0},  {3, true, 0},  {4, true, 0}, {7, true, 0},
                 {1, false, 0}, {6, false, 0}, {5, false, 0} /* the item after "2-4-6" is never reached */};
    for (const Case& c : cases) {
        DWORD index = 99;
        EXPECT_EQ(Rdr_FindPerPageItem(list, 0, c.page, &index) != 0, c.found) << c.page;
        if (c.found) {
            EXPECT_EQ(index, c.index);
        }
    }
    EXPECT_FALSE(Rdr_FindPerPageItem(nullptr, 0, 1, nullptr));
}

TEST(TabItems, NextItemNeedsTabPaperAndThePrintType) {
    ListBuilder b;
    b.Item(u"3", 1, 0).Item(u"3", 4, 1).Item(u"3", 1, 2);
    void* list = b.Finish();
    DWORD cursor = 0;
    // Item 0 has the kind but no tab set, and item 1 has a set but kind 4, which leaves item 2.
    // The cursor then stands behind it, so the next call runs out.
    EXPECT_EQ(Rdr_NextTabItem(list, 3, &cursor, 1), 2);
    EXPECT_EQ(Rdr_NextTabItem(list, 3, &cursor, 1), -1);
    cursor = 0;
    // A print type of -1 accepts any kind, yet the tab set is still needed: item 1, not item 0.
    EXPECT_EQ(Rdr_NextTabItem(list, 3, &cursor, -1), 1);
}

TEST(TabLayout, TabHeightAndRotation) {
    RdrTabPaper t{9, {2100, 2970}, 120, 5, 10, 10, 2, 0};
    // 538 agrees with (2970 - 100 - 100 - 4 * 20) / 5, the spaces and the gap counting ten paper
    // units each and five tabs having four gaps between them.
    EXPECT_EQ(Rdr_TabHeight(&t), 538);
    t.nNumberOfTab = 0;
    EXPECT_EQ(Rdr_TabHeight(&t), 0);
    const POINT p = Rdr_RotatePoint(0, 0, 90, 10, 0);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, -10);
    // 10000 * 0.499999 is 4999.99, which is cut to 4999 and not rounded to 5000.
    const POINT q = Rdr_RotatePoint(0, 0, 30, 0, 10000);
    EXPECT_EQ(q.x, 4999);  // the sine of 30 degrees is kept as 499,999
}

class TabPages : public zt::PdevTest {};

// Four items of kind 4 against three tabs make the turn wrap around. The fifth is of kind 1 and
// gets no page in a run for kind 4.
TEST_F(TabPages, ItemsWithoutTabNumbersTakeTheTabsInTurnAndEachGetsAPage) {
    ListBuilder b;
    b.Set(1, RdrTabPaper{9, {2100, 2970}, 120, 3, 10, 10, 2, 0});
    b.Item(u"1", 4, 1).Item(u"1", 4, 1).Item(u"1", 4, 1).Item(u"1", 4, 1).Item(u"1", 1, 1);
    pdev->pPerPageList = b.Finish();
    pdev->nSideCount = 6;
    XlPageParams page{};
    page.nOrientation = 1;
    page.nDuplex = 1;
    Rdr_PrintTabPages(pdev, TRUE, &page, 1, 4, 1);
    zt::XlStream s = Ops();
    EXPECT_EQ(s.Count(XL_OP_BEGIN_PAGE), 4u);  // empty texts still get their pages
    EXPECT_EQ(s.Count(XL_OP_END_PAGE), 4u);
    EXPECT_EQ(pdev->adwTabLast[0], 1u);  // 1, 2, 3, then 1 again
    EXPECT_EQ(pdev->nSideCount, 6u);
    EXPECT_EQ(pdev->dwPerPageItemFlag, 0u);
    // The builder dies with the test body, before the fixture's teardown, so the device record has
    // to let go of the list here.
    pdev->pPerPageList = nullptr;
}

TEST_F(TabPages, SelectAndMarkFindTheItemOfTheKind) {
    ListBuilder b;
    b.Item(u"2", 3, 1).Item(u"2", 1, 2);
    pdev->pPerPageList = b.Finish();
    EXPECT_EQ(Rdr_SelectTabItem(pdev, 1, 2), 1);
    EXPECT_EQ(pdev->nPerPageItem, 1u);
    EXPECT_EQ(Rdr_SelectTabItem(pdev, 0, 2), 0);
    EXPECT_TRUE(Rdr_MarkTabText(pdev, 3, 2));
    EXPECT_EQ(pdev->bTabPage, 1u);
    EXPECT_FALSE(Rdr_MarkTabText(pdev, 1, 5));
    pdev->pPerPageList = nullptr;
    EXPECT_EQ(Rdr_SelectTabItem(pdev, 1, 7), 7);  // no list: the page number back, nothing marked
}

// One polygon: start (0, 0), a line to (10, 0), then a quadratic spline through (10, 10) to (0, 10).
std::vector<BYTE> Outline(WORD splinePoints = 2, DWORD cbOverride = 0) {
    // The bytes follow the native outline format of GetGlyphOutline: 16 for the header, 12 for the
    // line and 20 for the spline, 48 in all. splinePoints changes only the stored count, since two
    // points are written in any case; a cbOverride of 0 keeps the real size.
    std::vector<BYTE> d;
    auto u16 = [&](WORD v) {
        d.push_back(static_cast<BYTE>(v));
        d.push_back(static_cast<BYTE>(v >> 8));
    };
    auto u32 = [&](DWORD v) {
        u16(static_cast<WORD>(v));
        u16(static_cast<WORD>(v >> 16));
    };
    // FIXED keeps its fraction before its whole part, so a zero word precedes each coordinate.
    auto fx = [&](SHORT x, SHORT y) {
        u16(0);
        u16(static_cast<WORD>(x));
        u16(0);
        u16(static_cast<WORD>(y));
    };
    u32(0);
    u32(24);  // TT_POLYGON_TYPE
    fx(0, 0);
    u16(1);
    u16(1);
    fx(10, 0);
    u16(2);
    u16(splinePoints);
    fx(10, 10);
    fx(0, 10);
    const DWORD cb = cbOverride ? cbOverride : static_cast<DWORD>(d.size());
    std::memcpy(d.data(), &cb, 4);
    return d;
}

TEST_F(TabPages, GlyphOutlineBecomesLineAndBezierPaths) {
    const std::vector<BYTE> d = Outline();
    ASSERT_TRUE(Rdr_GlyphOutlineToPath(pdev, d.data(), static_cast<DWORD>(d.size()), 20, 100, 200));
    zt::XlStream s = Ops();
    // The format leaves the last line back to the start point implied, so the subpath is closed
    // before it is painted.
    ASSERT_EQ(s.Names(),
              (std::vector<std::string>{"SetCursor", "LineRelPath", "BezierRelPath", "CloseSubPath", "PaintPath"}));
    const zt::XlOperator* cur = s.First(XL_OP_SET_CURSOR);
    EXPECT_EQ(cur->Int(XL_ATTR_POINT, 0), 100);
    EXPECT_EQ(cur->Int(XL_ATTR_POINT, 1), 220);  // y measured downwards from the ascent
}

TEST_F(TabPages, OutlineRecordsBeyondTheDataAreRefused) {
    // 40 points would take 320 bytes where only 16 follow.
    std::vector<BYTE> d = Outline(40);  // a spline that claims more points than the data holds
    EXPECT_FALSE(Rdr_GlyphOutlineToPath(pdev, d.data(), static_cast<DWORD>(d.size()), 0, 0, 0));
    d = Outline(2, 4000);  // a polygon longer than the data
    EXPECT_FALSE(Rdr_GlyphOutlineToPath(pdev, d.data(), static_cast<DWORD>(d.size()), 0, 0, 0));
    Take();
}

}  // namespace

// With the machine's fonts, the tab text's characters become their glyph outlines: a face that the
// machine lacks ("Arial") is drawn in its substitute.
TEST_F(TabPages, TabTextDrawsTheGlyphsOfItsFont) {
    const char font[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    std::FILE* probe = std::fopen(font, "rb");
    if (!probe) GTEST_SKIP() << font << " is not installed";
    std::fclose(probe);
    zt::ScopedRoot root;
    const std::string path(font);
    ASSERT_TRUE(PlatInstallFont(std::u16string(path.begin(), path.end()).c_str()));
    ListBuilder b;
    b.Set(1, RdrTabPaper{9, {2100, 2970}, 120, 3, 10, 10, 2, 0});
    b.Item(u"1", 4, 1, u"AB");
    // Font name, size and orientation are not set by Item(), so they are written into the stored
    // item; the pointer holds only while no further item is added.
    BYTE* item = b.items.data();
    std::memcpy(item + 712, u"Arial", 12);
    const DWORD points = 12, orient = 1;
    std::memcpy(item + 780, &points, 4);
    std::memcpy(item + 700, &orient, 4);
    pdev->pPerPageList = b.Finish();
    XlPageParams page{};
    page.nOrientation = 1;
    Rdr_PrintTabPages(pdev, TRUE, &page, 1, 4, 1);
    zt::XlStream s = Ops();
    EXPECT_EQ(s.Count(XL_OP_BEGIN_PAGE), 1u);
    EXPECT_EQ(s.Count(XL_OP_PAINT_PATH), 2u) << "one path a character";
    // An A has only straight edges, so the curves come from the B.
    EXPECT_GT(s.Count(XL_OP_BEZIER_REL_PATH), 0u);
    EXPECT_GT(s.Count(XL_OP_LINE_REL_PATH), 0u);
    pdev->pPerPageList = nullptr;
}
