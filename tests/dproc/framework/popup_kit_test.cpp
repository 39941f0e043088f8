// What the popup kit gives the stamp popups, without a window: the option lists in list order (not value order),
// the colour swatch of each list's values and the bounds of the copy-protect password hand-over.
#include <gtest/gtest.h>

#include <vector>

#include "framework/page_neighbours.h"
#include "framework/popup_kit.h"
#include "texts/ui_texts.h"

namespace {

std::vector<LONG> Values(const char* list) {
    std::vector<LONG> out;
    for (const OptionItem* r : stampkit::ListRows(list)) out.push_back(r->nValue);
    return out;
}

TEST(PopupKit, ListsKeepTheirOrderAndTheirOwnValues) {
    ASSERT_TRUE(ResetBuiltInOptionLists());
    const struct {
        const char* list;
        std::vector<LONG> values;
    } cases[] = {
        {"DateFormat", {0, 3, 1, 4, 2}},
        {"TimeFormat", {1, 2}},
        {"DPE_NumberingColor", {0, 1, 3, 2, 4, 5, 6}},
        {"DPE_DateTimeColor", {1, 2, 3, 4, 5, 6, 7}},
        {"DPE_PageNumSkipPages", {0, 1, 2}},
        {"DPE_PageNumPrintCover", {1, 2}},
        {"NME_Density", {1, 2, 3}},
        {"NME2_Style", {1, 2, 3, 4}},
        {"CopyProtect_op", {1, 2, 3, 4}},
    };
    for (const auto& c : cases) EXPECT_EQ(Values(c.list), c.values) << c.list;
    // The page-number formats of dialog type 3 leave out the chapter format.
    std::vector<LONG> three;
    for (const OptionItem* r : stampkit::ListRows("DPE_PN_PageNumFormat", [](LONG v) { return v != 4; }))
        three.push_back(r->nValue);
    EXPECT_EQ(three, (std::vector<LONG>{0, 1, 2, 3}));
    FreeBuiltInOptionLists();
}

TEST(PopupKit, TheNumberingListCountsItsColoursDifferently) {
    // Black 1068, red 1072, green 1070, blue 1067, yellow 1073, magenta 1071, cyan 1069.
    const WORD date[] = {1068, 1072, 1070, 1067, 1073, 1071, 1069};
    const WORD numbering[] = {1068, 1072, 1067, 1070, 1073, 1071, 1069};
    for (LONG v = 1; v <= 7; ++v) EXPECT_EQ(stampkit::ColourSwatch(v, false), date[v - 1]) << v;
    for (LONG v = 0; v <= 6; ++v) EXPECT_EQ(stampkit::ColourSwatch(v, true), numbering[v]) << v;
    EXPECT_EQ(stampkit::ColourSwatch(2, true), stampkit::ColourSwatch(4, false));  // both blue
    for (LONG v : {-1L, 0L, 8L, 300L}) EXPECT_EQ(stampkit::ColourSwatch(v, false), 1068) << v;
    for (LONG v : {-1L, 7L, 300L}) EXPECT_EQ(stampkit::ColourSwatch(v, true), 1068) << v;
}

TEST(PopupKit, APasswordOfNoOrOfAnImpossibleLengthDecodesToNothing) {
    BYTE stored[80];
    for (BYTE& b : stored) b = 'x';
    for (LONG length : {0L, -5L, 74L, 1000L}) {
        WCHAR out[73];
        for (WCHAR& c : out) c = u'?';
        DecodeCopyProtectPassword(nullptr, stored, length, 73, out);
        for (WCHAR c : out) EXPECT_EQ(c, 0) << length;
    }
    WCHAR none[4] = {u'a', u'b', u'c', u'd'};
    DecodeCopyProtectPassword(nullptr, nullptr, 8, 4, none);
    for (WCHAR c : none) EXPECT_EQ(c, 0);
}

}  // namespace
