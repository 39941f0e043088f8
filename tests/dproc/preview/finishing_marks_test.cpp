// Finishing marks of the paper view from the real pictures: which picture each setting draws, and
// where, as recorded blits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dproc_fixture.h"
#include "framework/preview/finishing_marks.h"
#include "framework/preview/sheet_geometry.h"
#include "preview_fixture.h"
#include "win/gdi.h"
#include "base/paper_sizes.h"

namespace {

using pt::Drawn;

class FinishingMarks : public pt::PreviewTest<dt::ServicesTest> {
protected:
    void SetUp() override {
        PreviewTest::SetUp();
        pt::RecordBlits(&drawn_);
        OpenCanvas(160, 160);
        o_ = &oem();
        o_->nOrientation = 1;
        o_->nPaperSize = 5;  // Legal: no feed flag, so the feed direction decides the automatic edge
        o_->nOutPaperSize = PAPER_CODE_OUT_SAME;
        o_->nFeedDirection = 0;
        o_->nBinding = BINDING_EDGE_AUTO;
        o_->nDuplex = 1;
        o_->bNup = 0;
        o_->bLayout = 0;
        o_->bMusenToji = 0;
    }
    std::vector<Drawn> Take() {
        std::vector<Drawn> d;
        d.swap(drawn_);
        return d;
    }
    // The image blit of a pair (mask first, one above).
    static std::vector<Drawn> Pair(LONG id, int x, int y) { return {{id + 1, SRCAND, x, y}, {id, SRCINVERT, x, y}}; }
    OEMDEV* o_ = nullptr;
    std::vector<Drawn> drawn_;
    const RECT portrait_ = {20, 10, 96, 116};   // inner page (21, 11, 95, 115): 74 x 104
    const RECT landscape_ = {10, 20, 116, 96};  // inner page (11, 21, 115, 95): 104 x 74
};

TEST_F(FinishingMarks, RingBindingFollowsTheResolvedEdge) {
    o_->bRingBinding = 1;
    DrawRingBindingMarks(model(), dc_, &portrait_, o_, FALSE);
    EXPECT_EQ(Take(), Pair(11313, 21, 11));  // automatic resolves to the left edge: top-left
    DrawRingBindingMarks(model(), dc_, &landscape_, o_, TRUE);
    EXPECT_TRUE(Take().empty());  // the left edge on a landscape sheet has no rings
    o_->nBinding = 16;
    DrawRingBindingMarks(model(), dc_, &portrait_, o_, FALSE);
    EXPECT_EQ(Take(), Pair(11315, 95 - 10, 11));
    o_->nBinding = 17;
    o_->nOrientation = 2;
    DrawRingBindingMarks(model(), dc_, &landscape_, o_, TRUE);
    EXPECT_EQ(Take(), Pair(11317, 11, 21));
}

TEST_F(FinishingMarks, BookletHasFoldStaplesAndNoHolesOrRings) {
    o_->nDuplex = 3;
    o_->bPunch = 1;
    o_->nPunchNum = 1;
    o_->bRingBinding = 1;
    o_->bStaple = 1;
    o_->nBookletOrder = 1;
    DrawPunchMarks(model(), dc_, &portrait_, o_, FALSE);
    DrawRingBindingMarks(model(), dc_, &portrait_, o_, FALSE);
    EXPECT_TRUE(Take().empty());
    // The driver imposes booklets: the fold's staples at the centre, raised by 4 (74 x 10 picture).
    DrawStapleMarks(model(), dc_, &portrait_, o_, FALSE);
    EXPECT_EQ(Take(), Pair(10002, 21 + 37 - 37, 11 + 52 - 5 - 4));
    o_->nBookletOrder = 4;
    DrawStapleMarks(model(), dc_, &portrait_, o_, FALSE);
    EXPECT_EQ(Take(), Pair(11064, 21, 11 + 52 - 5 + 5));
    o_->nBookletOrder = 2;
    DrawStapleMarks(model(), dc_, &landscape_, o_, TRUE);
    EXPECT_EQ(Take(), Pair(10006, 11 + 52 - 5 + 5, 21));
    // The binding margin of a booklet is a plain picture drawn alone.
    o_->bBinding = 1;
    DrawBindingMarginMark(model(), dc_, &landscape_, o_, TRUE);
    EXPECT_EQ(Take(), (std::vector<Drawn>{{11023, SRCAND, 11 + 52 - 4 + 4, 21 + 37 - 37 - 2}}));
}

TEST_F(FinishingMarks, StaplesByEdgeAndMode) {
    o_->bStaple = 1;
    struct Case {
        BYTE binding, mode;
        BOOL landscape;
        std::vector<Drawn> want;
    } cases[] = {
        {15, 1, FALSE, Pair(9990, 21, 11)},
        {15, 2, FALSE, Pair(9998, 21, 11)},
        {16, 1, FALSE, Pair(9994, 95 - 14, 11)},
        {16, 6, TRUE, Pair(10006, 115 - 10, 21)},
        {17, 4, FALSE, Pair(9994, 95 - 14, 11)},  // top edge, mode 4 on a portrait sheet: top-right
        {17, 7, TRUE, Pair(9996, 11, 21)},
        {15, 4, FALSE, {}},                            // no picture for this combination
        {15, 8, FALSE, Pair(10002, 21, 11 + 52 - 5)},  // mode 8: the centre staples without the fold flag
        {15, 8, TRUE, Pair(10004, 11 + 52 - 5, 21)},
    };
    for (const Case& c : cases) {
        o_->nBinding = c.binding;
        o_->nStapleMode = c.mode;
        DrawStapleMarks(model(), dc_, c.landscape ? &landscape_ : &portrait_, o_, c.landscape);
        EXPECT_EQ(Take(), c.want) << "edge " << int(c.binding) << " mode " << int(c.mode);
    }
    o_->bStaple = 0;
    o_->bCenterStapleFold = 0;
    o_->nStapleMode = 1;
    DrawStapleMarks(model(), dc_, &portrait_, o_, FALSE);
    EXPECT_TRUE(Take().empty());
}

TEST_F(FinishingMarks, PunchSubstitutesTheModelsCountForTheEdge) {
    // The fixture's punch row (value 5) holds a substitute 2 for the top edge.
    FinishingItem* row = model()->pHolePunch;
    while (row && row->szName[0] && row->nValue != 5) ++row;
    ASSERT_TRUE(row && row->szName[0]);
    const DWORD words[12] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0};
    std::memcpy(row->reserved, words, sizeof words);
    o_->bPunch = 1;
    o_->nPunchNum = 5;
    o_->nBinding = 17;
    DrawPunchMarks(model(), dc_, &portrait_, o_, FALSE);
    EXPECT_EQ(Take(), Pair(10024, 21, 11));  // three holes across the top of a portrait sheet
    EXPECT_EQ(o_->nPunchNum, 2);             // the record given is changed: the paper view draws from a copy
    // Without a substitute for the edge the count stays: 5 on the left edge is the two-hole column.
    o_->nPunchNum = 5;
    o_->nBinding = 15;
    DrawPunchMarks(model(), dc_, &portrait_, o_, FALSE);
    EXPECT_EQ(Take(), Pair(10010, 21, 11));
    EXPECT_EQ(o_->nPunchNum, 5);
    o_->bMusenToji = 1;
    DrawPunchMarks(model(), dc_, &portrait_, o_, FALSE);
    EXPECT_TRUE(Take().empty());
}

TEST_F(FinishingMarks, BindingMarginOnFourEdgeModels) {
    LoadModel(dt::ModelSource("  BindingEdge = 4Bind\n"));
    ASSERT_NE(model()->BindingEdge, 0);
    o_->bBinding = 1;
    struct Case {
        BYTE binding;
        BOOL landscape;
        std::vector<Drawn> want;
    } cases[] = {
        {0, FALSE, Pair(439, 21, 11)}, {1, FALSE, Pair(439, 95 - 6, 11)}, {3, TRUE, Pair(435, 11, 95 - 6)},
        {10, TRUE, Pair(435, 11, 21)}, {11, FALSE, Pair(443, 21, 11)},    {9, FALSE, {}},
    };
    for (const Case& c : cases) {
        o_->nBinding = c.binding;
        DrawBindingMarginMark(model(), dc_, c.landscape ? &landscape_ : &portrait_, o_, c.landscape);
        EXPECT_EQ(Take(), c.want) << int(c.binding);
    }
}

TEST_F(FinishingMarks, DuplexMarkOnlyForTwoSidedPrinting) {
    DrawDuplexMark(model(), dc_, &portrait_, o_, FALSE);
    EXPECT_TRUE(Take().empty());
    o_->nDuplex = 2;
    DrawDuplexMark(model(), dc_, &portrait_, o_, FALSE);  // left edge, portrait: i = 0
    EXPECT_EQ(Take(), Pair(11008, 96 - 16 + 6, 10 - 2));
    o_->nBinding = 17;
    DrawDuplexMark(model(), dc_, &portrait_, o_, FALSE);  // top edge, portrait: i = 6
    EXPECT_EQ(Take(), Pair(11010, 20 - 2, 116 - 16 + 6));
    o_->nDuplex = 3;  // a booklet the driver imposes: by its order
    o_->nBookletOrder = 4;
    DrawDuplexMark(model(), dc_, &landscape_, o_, TRUE);
    EXPECT_EQ(Take(), Pair(11048, 10 - 2, 20 - 4));
}

}  // namespace
