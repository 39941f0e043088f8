// The full-bleed postcard check: the device's postcard-unit answer, then the paper bounds of the input
// and output sizes, each failure switching the setting off with its tool-tip reason.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "constraints/constraint_engine.h"
#include "dproc_fixture.h"
#include "framework/framework.h"
#include "framework/work_area.h"

namespace {

struct Sizes {
    LONG inCode, inW, inL, outCode, outW, outL;
};

class PostcardTest : public dt::ServicesTest {
protected:
    void SetUp() override {
        dt::ServicesTest::SetUp();
        std::memset(&area_, 0, sizeof area_);
        std::memset(&o_, 0, sizeof o_);
    }
    void Enable() {
        PostcardStatusRow rows[2] = {};
        std::strcpy(rows[0].szName, "POSTCARDUNIT");
        std::strcpy(rows[0].szValue, "DISABLE");
        std::strcpy(rows[1].szName, "POSTCARDUNIT");
        std::strcpy(rows[1].szValue, "ENABLE");
        ReadPostcardUnitStatus(&area_, &o_, rows, 2);  // the last row decides
        ASSERT_EQ(+area_.PostcardUnitEnabled, 1);
    }
    WORD Check(const Sizes& s) {
        o_.bFullBleed_PostCard = 1;
        o_.nPaperSize = static_cast<SHORT>(s.inCode);
        o_.sizInUserDefPaperMM.cx = static_cast<SHORT>(s.inW);
        o_.sizInUserDefPaperMM.cy = static_cast<SHORT>(s.inL);
        o_.nOutPaperSize = static_cast<SHORT>(s.outCode);
        o_.sizOutUserDefPaperMM.cx = static_cast<SHORT>(s.outW);
        o_.sizOutUserDefPaperMM.cy = static_cast<SHORT>(s.outL);
        CheckFullBleedPostcard(&area_, &o_, {in_.data(), static_cast<LONG>(in_.size() / CUSTOM_PAPER_RECORD_WORDS)},
                               {out_.data(), static_cast<LONG>(out_.size() / CUSTOM_PAPER_RECORD_WORDS)});
        EXPECT_EQ(+area_.FullBleedPostcardOk != 0, area_.FullBleedPostcardReason == 0);
        EXPECT_EQ(o_.bFullBleed_PostCard != 0, area_.FullBleedPostcardReason == 0);
        return area_.FullBleedPostcardReason;
    }
    static void AddPaper(std::vector<LONG>& list, LONG code, LONG w, LONG l) {
        list.resize(list.size() + CUSTOM_PAPER_RECORD_WORDS, 0);
        LONG* r = list.data() + list.size() - CUSTOM_PAPER_RECORD_WORDS;
        r[30] = code;
        r[31] = w;
        r[32] = l;
    }
    FrameworkWorkArea area_;
    OEMDEV o_;
    std::vector<LONG> in_, out_;
};

TEST_F(PostcardTest, DisabledUnitRefusesWith345) {
    PostcardStatusRow row = {};
    std::strcpy(row.szName, "POSTCARDUNIT");
    std::strcpy(row.szValue, "DISABLE");
    o_.bFullBleed_PostCard = 1;
    ReadPostcardUnitStatus(&area_, &o_, &row, 1);
    EXPECT_EQ(+area_.FullBleedPostcardReason, 345);
    EXPECT_EQ(o_.bFullBleed_PostCard, 0);
    ReadPostcardUnitStatus(&area_, &o_, nullptr, 0);  // no list: the same
    EXPECT_EQ(+area_.FullBleedPostcardReason, 345);
    // Without an enabled unit the paper check only switches the setting off and keeps the reason.
    EXPECT_EQ(Check({256, 1100, 1600, 256, 1000, 1480}), 345);
}

TEST_F(PostcardTest, PaperBoundsAndReasons) {
    Enable();
    AddPaper(in_, 520, 1100, 1600);
    AddPaper(out_, 521, 1000, 1480);
    struct Case {
        Sizes sizes;
        WORD reason;
    } cases[] = {
        {{256, 1100, 1600, 256, 1000, 1480}, 0},
        {{256, 1100, 1600, 256, 1070, 1600}, 347},
        {{256, 1050, 1600, 256, 1050, 1500}, 343},  // not smaller in width
        {{256, 999, 1600, 256, 1070, 1600}, 346},   // the input is looked at first
        {{256, 1100, 1641, 256, 1000, 1480}, 346},
        {{256, 1100, 1600, 1, 0, 0}, 341},  // a paper of the model's table
        {{256, 1100, 1600, 357, 0, 0}, 343},
        {{1, 1100, 1600, 357, 0, 0}, 341},
        {{520, 0, 0, 521, 0, 0}, 0},    // both from the custom paper lists
        {{520, 0, 0, 522, 0, 0}, 347},  // an output code no list has: 0 x 0
        {{256, 1100, 1600, 256, 1000, 1479}, 347},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Check(c.sizes), c.reason) << c.sizes.inW << "x" << c.sizes.inL << " -> " << c.sizes.outCode << " "
                                            << c.sizes.outW << "x" << c.sizes.outL;
}

TEST_F(PostcardTest, PaperProfileOutput) {
    Enable();
    const Sizes profile = {256, 1100, 1600, 359, 0, 0};
    EXPECT_EQ(Check(profile), 342);  // no profile chosen
    const char16_t name[] = u"Postcard stock";
    std::memcpy(o_.InTrayPPFValue.szPPFName, name, sizeof name);
    o_.InTrayPPFValue.nPPFPaper = 256;
    o_.InTrayPPFValue.szPPFPaperSize.cx = 100049;  // 0.001 mm, rounded to 1000 and 1480
    o_.InTrayPPFValue.szPPFPaperSize.cy = 147951;
    EXPECT_EQ(Check(profile), 0);
    AddPaper(out_, 521, 1000, 1480);  // a custom output paper of the same size
    EXPECT_EQ(Check(profile), 342);
    out_.clear();
    o_.InTrayPPFValue.nPPFPaper = 9;
    EXPECT_EQ(Check(profile), 342);
}

}  // namespace
