// The length helpers of the image-shift dialogs: conversions to the nearest, inch ranges rounded
// inward (symmetric for limits of equal size) and the range labels.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/layout/image_shift_helpers.h"

namespace {

// Lengths are tenths of a millimetre and thousandths of an inch. 500 is 50.0 mm or about 1968.504,
// which rounds to 1969; 2 thousandths are 0.508 tenths, which round to 1.
TEST(ImageShiftHelpers, ConversionsGoToTheNearestAwayFromZero) {
    const struct { LONG mm, inch; } toInch[] = {{1, 4}, {10, 39}, {500, 1969}, {2500, 9843}, {-1, -4}, {0, 0}};
    for (const auto& c : toInch) {
        LONG v = 12345;
        EXPECT_TRUE(MmToInch1000(c.mm, &v));
        EXPECT_EQ(v, c.inch) << c.mm;
    }
    const struct { LONG inch, mm; } toMm[] = {{1, 0}, {2, 1}, {1969, 500}, {9842, 2500}, {-2, -1}, {484, 123}};
    for (const auto& c : toMm) {
        LONG v = 12345;
        EXPECT_TRUE(InchToMm10(c.inch, &v));
        EXPECT_EQ(v, c.mm) << c.inch;
    }
}

// Inward rounding differs from the nearest value: 500 gives 1968 here, and a lower limit of 10,
// about 39.37, goes up to 40. Limits of equal size give a mirrored range, so even 300..300 becomes
// -1181..1181.
TEST(ImageShiftHelpers, InchRangesLieInsideTheMillimetreRanges) {
    const struct {
        LONG lo, hi, inLo, inHi;
    } cases[] = {{0, 2500, 0, 9842},  {0, 500, 0, 1968}, {-2500, 2500, -9842, 9842},
                 {10, 300, 40, 1181}, {0, 0, 0, 0},      {300, 300, -1181, 1181}};
    for (const auto& c : cases) {
        LONG lo = 1, hi = 1;
        ConvertRangeMmToInch(c.lo, c.hi, &lo, &hi);
        EXPECT_EQ(lo, c.inLo) << c.lo << ".." << c.hi;
        EXPECT_EQ(hi, c.inHi) << c.lo << ".." << c.hi;
    }
}

TEST(ImageShiftHelpers, RangeLabelsInBothUnits) {
    const struct {
        LONG unit, lo, hi;
        std::u16string text;
    } cases[] = {{0, 0, 2500, u"mm[0.0...250.0]"},
                 {1, 0, 9842, u"inch[0.000...9.842]"},
                 {1, -39, 39, u"inch[-0.039...0.039]"},
                 {0, -5, 2500, u"mm[-0.5...250.0]"},
                 {0, 0, 0, u""}};
    for (const auto& c : cases) {
        WCHAR out[SHIFT_RANGE_TEXT_CHARS];
        // The marker shows that an empty range really stores an empty text. In the -5 case the
        // sign must survive although the whole part is 0.
        out[0] = u'x';
        FormatShiftRangeText(c.unit, c.lo, c.hi, out);
        EXPECT_EQ(std::u16string(out), c.text);
    }
}

}  // namespace
