// Page-number badges of booklets, flipped layouts and the four-copies layout, drawn from the real
// pictures of the image library into a memory DC, with every blit recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dproc_fixture.h"
#include "framework/preview/page_badges.h"
#include "preview_fixture.h"
#include "win/gdi.h"

namespace {

struct Badge {
    LONG id;
    int x, y;
    bool operator==(const Badge&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Badge& b) {
    return o << "{" << b.id << ", " << b.x << ", " << b.y << "}";
}

class PageBadges : public pt::PreviewTest<testing::Test> {
protected:
    void SetUp() override {
        PreviewTest::SetUp();
        SetPreviewBlitRecorder([](void* c, const PreviewBlit& b) { static_cast<PageBadges*>(c)->blits_.push_back(b); },
                               this);
        OpenCanvas(200, 160);
        std::memset(&s_, 0, sizeof s_);
    }
    // The badges drawn: each must be its mask (SRCAND) then its image (SRCINVERT) at one place.
    std::vector<Badge> Badges() {
        std::vector<Badge> out;
        EXPECT_EQ(blits_.size() % 2, 0u);
        for (size_t i = 0; i + 1 < blits_.size(); i += 2) {
            const PreviewBlit &m = blits_[i], &im = blits_[i + 1];
            EXPECT_EQ(m.rop, static_cast<DWORD>(SRCAND));
            EXPECT_EQ(im.rop, static_cast<DWORD>(SRCINVERT));
            EXPECT_EQ(m.id, im.id + 1);
            EXPECT_EQ(m.x, im.x);
            EXPECT_EQ(m.y, im.y);
            out.push_back({im.id, im.x, im.y});
        }
        blits_.clear();
        return out;
    }
    void Set(BYTE nup, BYTE order, BYTE duplex, BYTE layout, BYTE mode) {
        s_.bNup = nup != 0;
        s_.nNup = nup;
        s_.nPageLayout = order;
        s_.nDuplex = duplex;
        s_.bLayout = layout;
        s_.nLayoutMode = mode;
    }
    OEMDEV s_;
    std::vector<PreviewBlit> blits_;
    const RECT frame_ = {10, 20, 170, 140};  // W 160, H 120, M 90, N 80
};

TEST(BadgeSets, RowsFollowFromTheSpread) {
    struct Case {
        int block;
        LONG kind;
        std::vector<LONG> pages;
        std::vector<BOOL> turned;
    } cases[] = {
        {6, 0, {1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {6, 1, {1, 2, 3, 4, 1, 2, 3, 4}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {6, 2, {4, 3, 2, 1, 1, 2, 3, 4}, {1, 1, 1, 1, 0, 0, 0, 0}},
        {6, 3, {1, 2, 3, 4, 4, 3, 2, 1}, {0, 0, 0, 0, 1, 1, 1, 1}},
        {1, 2, {1, 1}, {1, 0}},
        {25, 0, {13, 1, 16, 4, 29, 17, 32, 20}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        BadgeRow row;
        ASSERT_TRUE(GetBadgeSetRow(c.block, c.kind, &row));
        ASSERT_EQ(row.count, static_cast<LONG>(c.pages.size()));
        for (size_t i = 0; i < c.pages.size(); ++i) {
            EXPECT_EQ(row.page[i], c.pages[i]) << "block " << c.block << " kind " << c.kind << " cell " << i;
            EXPECT_EQ(row.turned[i], c.turned[i]) << "block " << c.block << " kind " << c.kind << " cell " << i;
            // Every badge a row names has a picture.
            EXPECT_NE(PageBadgeId(row.page[i], row.turned[i]), 0) << row.page[i];
        }
    }
    BadgeRow row;
    EXPECT_FALSE(GetBadgeSetRow(0, 0, &row));
    EXPECT_FALSE(GetBadgeSetRow(26, 0, &row));
    EXPECT_FALSE(GetBadgeSetRow(3, 4, &row));
}

TEST(BadgeSets, LayoutKindByMode) {
    OEMDEV s = {};
    EXPECT_EQ(GetLayoutKind(&s), 0);
    s.bLayout = 1;
    const LONG kinds[] = {0, 1, 2, 3, 2, 3, 0, 0};
    for (BYTE m = 0; m < 8; ++m) {
        s.nLayoutMode = m;
        EXPECT_EQ(GetLayoutKind(&s), kinds[m]) << int(m);
    }
}

TEST_F(PageBadges, BookletShowsTheSameNumbersInBothHalves) {
    // Landscape, 4-up, page order 5: 1 3 2 4 in both halves, centred at the foot of each cell.
    Set(2, 5, 3, 0, 0);
    ASSERT_TRUE(DrawPageNumberLayers(dc_, &frame_, &s_, TRUE));
    // Cells 40 wide (L, a = 50, M = 90, b = 130), 11 x 13 badges: x = left + 14, y = 80 - 14 or 140 - 14.
    const std::vector<Badge> want = {{307, 24, 66},  {311, 64, 66},  {309, 24, 126},  {313, 64, 126},
                                     {307, 104, 66}, {311, 144, 66}, {309, 104, 126}, {313, 144, 126}};
    EXPECT_EQ(Badges(), want);
    // 2-up booklets pick the block by the page order; 4 and above have none.
    Set(1, 1, 4, 0, 0);
    ASSERT_TRUE(DrawBookletBadges(dc_, &frame_, &s_, FALSE));  // B5 row 1: 2 1 | 2 1
    std::vector<LONG> ids;
    for (const Badge& b : Badges()) ids.push_back(b.id);
    EXPECT_EQ(ids, (std::vector<LONG>{309, 307, 309, 307}));
    Set(1, 4, 3, 0, 0);
    EXPECT_FALSE(DrawBookletBadges(dc_, &frame_, &s_, FALSE));
    EXPECT_TRUE(blits_.empty());
}

TEST_F(PageBadges, FlippedLayoutTurnsTheFirstHalfToItsFoot) {
    // Mode 4 (kind 2), 2-up, order 0, portrait: 2' 1' at the top of the first half, 1 2 at the foot
    // of the second.
    Set(1, 0, 1, 1, 4);
    ASSERT_TRUE(DrawPageNumberLayers(dc_, &frame_, &s_, FALSE));
    // Cells (10,20,90,79) (90,20,170,79) (10,81,90,140) (90,81,170,140).
    const std::vector<Badge> want = {{511, 44, 21}, {509, 124, 21}, {307, 44, 126}, {309, 124, 126}};
    EXPECT_EQ(Badges(), want);
    // What the layer has nothing for: the paper view numbers the pages itself.
    const struct {
        BYTE nup, order, mode;
        BOOL landscape;
    } none[] = {
        {1, 4, 4, FALSE},  // 2-up with order 4
        {0, 0, 4, TRUE},   // mode 4 on a landscape sheet
        {0, 0, 2, FALSE},  // mode 2 on a portrait sheet
        {2, 3, 1, TRUE},   // 4-up with order 3
    };
    for (const auto& c : none) {
        Set(c.nup, c.order, 1, 1, c.mode);
        EXPECT_FALSE(DrawPageNumberLayers(dc_, &frame_, &s_, c.landscape)) << int(c.nup) << "/" << int(c.order);
    }
    EXPECT_TRUE(blits_.empty());
    Set(0, 0, 1, 0, 0);  // no layout, no booklet
    EXPECT_FALSE(DrawPageNumberLayers(dc_, &frame_, &s_, TRUE));
}

TEST_F(PageBadges, CornerBadgesOfSixteenUp) {
    // Mode 1 (kind 1), 16-up, order 4, landscape: B22 row 1, badges in the cells' corners.
    Set(5, 4, 1, 1, 1);
    ASSERT_TRUE(DrawLayoutBadges(dc_, &frame_, &s_, TRUE));
    const std::vector<Badge> got = Badges();
    ASSERT_EQ(got.size(), 8u);
    // s = 20, c = 50, e = 110: first cell (10,20,30,50) top-left; second (70,20,89,50) top-right of
    // a 19-pixel badge 4 ("4" is one digit: 11 wide); third (10,110,30,140) bottom-left, 13 two digits.
    EXPECT_EQ(got[0], (Badge{307, 11, 21}));
    EXPECT_EQ(got[1], (Badge{313, 89 - 11 - 1, 21}));
    EXPECT_EQ(got[2], (Badge{323, 11, 140 - 13 - 1}));
    EXPECT_EQ(got[3], (Badge{325, 89 - 19 - 1, 126}));
    EXPECT_EQ(got[4], (Badge{307, 92, 21}));
}

TEST_F(PageBadges, FourCopiesRepeatTheSheetInEveryBlock) {
    // Mode 7, 2-up, order 1: "2 1" in every block (landscape: halves side by side).
    Set(1, 1, 1, 1, 7);
    ASSERT_TRUE(DrawPageNumberLayers(dc_, &frame_, &s_, TRUE));
    std::vector<LONG> ids;
    std::vector<Badge> got = Badges();
    for (const Badge& b : got) ids.push_back(b.id);
    EXPECT_EQ(ids, (std::vector<LONG>{309, 307, 309, 307, 309, 307, 309, 307}));
    // Cells 40 wide: (10,20,50,80) centred at its foot.
    EXPECT_EQ(got[0], (Badge{309, 24, 66}));
    EXPECT_EQ(got[7], (Badge{307, 144, 126}));
    // No N-up: one badge a block, the landscape flag not read.
    Set(0, 0, 1, 1, 7);
    ASSERT_TRUE(DrawMode7Badges(dc_, &frame_, &s_, FALSE));
    got = Badges();
    const std::vector<Badge> quads = {{307, 44, 66}, {307, 124, 66}, {307, 44, 126}, {307, 124, 126}};
    EXPECT_EQ(got, quads);
    // 16-up, order 5: the wide 13 and 16 sit in cells moved 2 pixels right.
    Set(5, 5, 1, 1, 7);
    ASSERT_TRUE(DrawMode7Badges(dc_, &frame_, &s_, TRUE));
    got = Badges();
    ASSERT_EQ(got.size(), 16u);
    // Block one: columns [10,30] and [70,90]; rows [20,35] and [65,80]; TR cell moved to [72,92].
    EXPECT_EQ(got[0], (Badge{307, 11, 21}));
    EXPECT_EQ(got[1], (Badge{11301, 92 - 19 - 1, 21}));
    EXPECT_EQ(got[2], (Badge{313, 11, 80 - 13 - 1}));
    EXPECT_EQ(got[3], (Badge{11303, 92 - 19 - 1, 66}));
    // 4-up without a listed order: row 0, only the first four cells.
    Set(2, 0, 1, 1, 7);
    ASSERT_TRUE(DrawMode7Badges(dc_, &frame_, &s_, TRUE));
    EXPECT_EQ(Badges().size(), 4u);
}

TEST_F(PageBadges, MissingPicturesAreSkipped) {
    SetPreviewImageModule(GetModuleHandleW(nullptr));  // a module without the pictures
    Set(2, 5, 3, 0, 0);
    EXPECT_TRUE(DrawBookletBadges(dc_, &frame_, &s_, TRUE));
    EXPECT_TRUE(blits_.empty());
    EXPECT_FALSE(DrawBookletBadges(nullptr, &frame_, &s_, TRUE));
    EXPECT_FALSE(DrawBookletBadges(dc_, nullptr, &s_, TRUE));
}

}  // namespace
