// The setting normalisers, by table: binding positions of four-edge and other models, page layouts by
// side kind, booklet edges and sheet-kind pairs by orientation, staple and punch columns, and the
// whole set run on a sheet's record or on another buffer.
#include "dproc_fixture.h"
#include "sheet_session.h"
#include "texts/ui_texts.h"
#include "base/settings_normalizers.h"
#include "base/sheet_layout_rules.h"

namespace {

#define V(x) static_cast<long long>(x)

class Normalizers : public dt::ServicesTest {
protected:
    void Layout(BYTE orientation, BYTE nup, BYTE nupValue) {
        oem().nOrientation = orientation;
        oem().bNup = nup;
        oem().nNup = nupValue;
    }
};

TEST_F(Normalizers, BindingOfAFourEdgeModel) {
    LoadModel(dt::ModelSource("  BindingEdge = 4Bind\n"));
    // before: kind 0 (portrait, no N-up) and kind 1 (portrait, 2-up).
    const BYTE kind0[] = {0, 1, 0, 1, 6, 7, 6, 7, 0, 0};
    const BYTE kind1[] = {2, 3, 2, 3, 4, 5, 4, 5, 2, 2};
    for (BYTE before = 0; before < 10; ++before) {
        Layout(1, 0, 0);
        oem().nBinding = before;
        EXPECT_EQ(NormalizeBinding(model(), &oem()), kind0[before] != before) << int(before);
        EXPECT_EQ(V(oem().nBinding), kind0[before]) << int(before);
        Layout(1, 1, 1);
        oem().nBinding = before;
        NormalizeBinding(model(), &oem());
        EXPECT_EQ(V(oem().nBinding), kind1[before]) << int(before);
    }
    // Kind -1 (six pages or more) leaves it; a landscape sheet without N-up is kind 1.
    Layout(1, 1, 6);
    oem().nBinding = 3;
    EXPECT_FALSE(NormalizeBinding(model(), &oem()));
    EXPECT_EQ(V(oem().nBinding), 3);
    Layout(2, 0, 0);
    oem().nBinding = 1;
    NormalizeBinding(model(), &oem());
    EXPECT_EQ(V(oem().nBinding), 3);
}

TEST_F(Normalizers, BindingOfOtherModels) {
    const struct { BYTE before, after; } cases[] = {{3, 14}, {0, 14}, {13, 14}, {14, 14}, {16, 16}, {17, 17}, {18, 14}};
    for (const auto& c : cases) {
        oem().nBinding = c.before;
        EXPECT_EQ(NormalizeBinding(model(), &oem()), c.before != c.after);
        EXPECT_EQ(V(oem().nBinding), c.after) << int(c.before);
    }
}

TEST_F(Normalizers, PageLayoutBySideKind) {
    struct Case {
        BYTE orientation, nup, nupValue, before, after;
    };
    const Case cases[] = {
        {1, 1, 1, 0, 0}, {1, 1, 1, 1, 1}, {1, 1, 1, 3, 1}, {1, 1, 1, 2, 0}, {1, 1, 1, 6, 0},  // kind 0
        {2, 1, 1, 2, 2}, {2, 1, 1, 3, 3}, {2, 1, 1, 1, 3}, {2, 1, 1, 0, 2}, {2, 1, 1, 7, 2},  // kind 1
        {1, 1, 3, 4, 4}, {1, 1, 5, 7, 7}, {1, 1, 2, 3, 4}, {1, 1, 4, 8, 4},                   // kind 2
        {1, 0, 3, 9, 9}, {1, 1, 8, 1, 1}, {1, 1, 6, 0, 0},                                    // kind -1
    };
    for (const Case& c : cases) {
        Layout(c.orientation, c.nup, c.nupValue);
        oem().nPageLayout = c.before;
        EXPECT_EQ(NormalizePageLayout(&oem()), c.before != c.after);
        EXPECT_EQ(V(oem().nPageLayout), c.after)
            << int(c.orientation) << " " << int(c.nup) << " " << int(c.nupValue) << " " << int(c.before);
    }
    for (BYTE poster : {7, 8, 9}) {
        Layout(1, 1, poster);
        EXPECT_EQ(GetLayoutSideKind(&oem()), -1);
    }
    Layout(1, 0, 1);
    EXPECT_EQ(GetLayoutSideKind(&oem()), -1);
}

TEST_F(Normalizers, BookletEdgeAndSheetKindByOrientation) {
    const struct {
        BYTE orientation, before, after;
    } edges[] = {{1, 3, 1}, {1, 4, 2}, {1, 1, 1}, {1, 2, 2}, {1, 0, 1},
                 {1, 9, 1}, {2, 1, 3}, {2, 2, 4}, {2, 3, 3}, {2, 0, 3}};
    for (const auto& c : edges) {
        oem().nOrientation = c.orientation;
        oem().nBookletOrder = c.before;
        EXPECT_EQ(NormalizeEdgeByOrientation(&oem()), c.before != c.after);
        EXPECT_EQ(V(oem().nBookletOrder), c.after) << int(c.orientation) << " " << int(c.before);
    }
    const struct {
        BYTE orientation, before, after;
    } kinds[] = {{1, 2, 4}, {1, 3, 5}, {1, 4, 4}, {1, 7, 7}, {2, 4, 2}, {2, 5, 3}, {2, 2, 2}, {2, 7, 7}};
    for (const auto& c : kinds) {
        Layout(c.orientation, 0, 0);
        oem().nLayoutMode = c.before;
        EXPECT_EQ(NormalizeSheetKindSetting(model(), &oem()), c.before != c.after);
        EXPECT_EQ(V(oem().nLayoutMode), c.after) << int(c.orientation) << " " << int(c.before);
    }
}

// The staple and punch rows carry a column per binding position (flag at 240 + 16 n, value 8 behind).
TEST_F(Normalizers, StapleAndPunchColumns) {
    auto fill = [](FinishingItem* rows, LONG value, LONG position, BYTE replacement) {
        for (FinishingItem* r = rows; r->szName[0]; ++r) {
            if (r->nValue != value) continue;
            BYTE* row = reinterpret_cast<BYTE*>(r);
            const DWORD one = 1;
            std::memcpy(row + 240 + 16 * (position - 15), &one, 4);
            row[248 + 16 * (position - 15)] = replacement;
        }
    };
    fill(model()->pStaple, 1, 15, 2);
    fill(model()->pHolePunch, 5, 16, 0);
    const struct {
        BYTE staple, binding;
        BYTE paper;
        long long after;
    } cases[] = {
        {1, 15, 9, 2},  // the column of 15 is filled
        {1, 17, 9, 1},  // that of 17 is not
        {1, 14, 5, 2},  // automatic: Legal on a portrait sheet resolves to 15
        {1, 14, 9, 1},  // A4 resolves to 17
        {7, 15, 9, 7},  // a value no row has
        {1, 3, 9, 1},   // not a column of the rows
    };
    for (const auto& c : cases) {
        oem().nOrientation = 1;
        oem().nFeedDirection = 0;
        oem().nPaperSize = c.paper;
        oem().nOutPaperSize = 357;
        oem().nStapleMode = c.staple;
        oem().nBinding = c.binding;
        EXPECT_EQ(NormalizeStaplePosition(model(), &oem()), c.after != c.staple);
        EXPECT_EQ(V(oem().nStapleMode), c.after) << int(c.staple) << " " << int(c.binding) << " " << int(c.paper);
    }
    oem().nPunchNum = 5;
    oem().nBinding = 16;
    EXPECT_TRUE(NormalizePunchPosition(model(), &oem()));
    EXPECT_EQ(V(oem().nPunchNum), 0);
}

// The library's own load of the driver folder's model data gives the default model's staple and
// punch items their built-in positions: a position that does not suit the binding position turns
// into the one that does, and every position it turns into is an item of the same list.
TEST_F(Normalizers, DefaultModelPositionsByBinding) {
    ProcResetState();
    LoadModelDataFromPath(Wide(zt::BinDir() + "/ZELTOR_D.ZPD").c_str(), nullptr);
    const ModelData* real = ProcModel();
    ASSERT_NE(real, nullptr);
    const FinishingItem* staple = real->pStaple;  // the model record is packed: read its fields by value
    const FinishingItem* punch = real->pHolePunch;
    ASSERT_NE(staple, nullptr);
    ASSERT_NE(punch, nullptr);
    ASSERT_EQ(+real->BindingEdge, 0);

    struct Case {
        BYTE before, binding, after;
    };
    auto run = [&](BOOL (*normalize)(const ModelData*, OEMDEV*), BYTE OEMDEV::*field, const Case& c) {
        oem().nOrientation = 1;
        oem().nBinding = c.binding;
        oem().*field = c.before;
        EXPECT_EQ(normalize(real, &oem()), c.before != c.after) << int(c.before) << " at " << int(c.binding);
        EXPECT_EQ(V(oem().*field), c.after) << int(c.before) << " at " << int(c.binding);
    };
    const Case staples[] = {
        {3, 16, 4}, {3, 15, 3}, {3, 17, 3},  // one staple left top: the right top one on a right binding
        {4, 15, 3},                          // one staple right top on a left binding
        {5, 16, 6}, {5, 17, 7}, {5, 15, 5},  // two staples left
        {6, 15, 5}, {6, 17, 7},              // two staples right
        {7, 15, 5}, {7, 16, 6}, {7, 17, 7},  // two staples top
        {8, 16, 8}, {0, 16, 0},              // the centre staple and off have no column
    };
    for (const Case& c : staples) run(NormalizeStaplePosition, &OEMDEV::nStapleMode, c);
    const Case punches[] = {
        {4, 16, 5},   {4, 17, 6},   {5, 15, 4},  // two holes
        {9, 15, 7},   {9, 16, 8},   {8, 16, 8},  // three holes
        {10, 17, 12}, {12, 16, 11},              // four holes
        {0, 15, 0},
    };
    for (const Case& c : punches) run(NormalizePunchPosition, &OEMDEV::nPunchNum, c);

    auto check = [](const FinishingItem* list, const char* what) {
        size_t filled = 0;
        for (const FinishingItem* r = list; r->szName[0]; ++r) {
            const BYTE* row = reinterpret_cast<const BYTE*>(r);
            for (size_t n = 0; n < 3; ++n) {
                DWORD flag;
                std::memcpy(&flag, row + 240 + 16 * n, sizeof flag);
                if (!flag) continue;
                ++filled;
                const BYTE to = row[248 + 16 * n];
                bool listed = false;
                for (const FinishingItem* t = list; t->szName[0]; ++t) listed = listed || t->nValue == to;
                EXPECT_TRUE(listed) << what << " " << r->szName << " turns into " << int(to) << ", not an item";
            }
        }
        return filled;
    };
    EXPECT_EQ(check(staple, "staple"), 8u);
    EXPECT_EQ(check(punch, "punch"), 18u);
    UnloadModelDataFile();
}

// The sheet kind and the binding position the automatic binding stands for.
TEST_F(Normalizers, SheetKindAndFeedDirection) {
    struct Case {
        const char* name;
        BYTE orientation, nup, nupValue, layout, layoutMode, duplex;
        SHORT paper;
        SHORT feed;
        LONG kind, position;
        BOOL along;
    };
    const Case cases[] = {
        {"portrait, A4 has the feed flag", 1, 0, 0, 0, 7, 1, 9, 0, 1, 17, FALSE},
        {"landscape A4", 2, 0, 0, 0, 7, 1, 9, 0, 2, 15, FALSE},
        {"portrait Legal by the feed direction 0", 1, 0, 0, 0, 7, 1, 5, 0, 1, 15, TRUE},
        {"portrait Legal by the feed direction 1", 1, 0, 0, 0, 7, 1, 5, 1, 1, 17, FALSE},
        {"an undetermined feed direction (0 is also a four-edge long-edge position)", 1, 0, 0, 0, 7, 1, 5, 3, 1, 0,
         TRUE},
        {"2-up turns the sheet", 1, 1, 1, 0, 7, 1, 9, 0, 2, 15, FALSE},
        {"a layout turns it back", 1, 1, 1, 1, 2, 1, 9, 0, 1, 17, FALSE},
        {"six pages a sheet keep the orientation", 2, 1, 6, 0, 7, 1, 9, 0, 2, 15, FALSE},
        {"a poster counts as portrait", 1, 1, 8, 1, 2, 1, 9, 0, 1, 17, FALSE},
        {"the model's booklet", 1, 0, 0, 0, 7, 3, 9, 0, 2, 15, FALSE},
        {"a custom code counts as the user size", 1, 0, 0, 0, 7, 1, 0x1004, 1, 1, 17, FALSE},
        {"an unknown paper", 1, 0, 0, 0, 7, 1, 77, 0, 1, 15, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OEMDEV& o = oem();
        Layout(c.orientation, c.nup, c.nupValue);
        o.bLayout = c.layout;
        o.nLayoutMode = c.layoutMode;
        o.nDuplex = c.duplex;
        o.nPaperSize = c.paper;
        o.nOutPaperSize = 357;
        o.nFeedDirection = c.feed;
        o.nBinding = 14;
        EXPECT_EQ(GetPreviewSheetKind(model(), c.orientation, &o), c.kind);
        EXPECT_EQ(GetFeedDirection(model(), c.orientation, &o), c.position);
        EXPECT_EQ(IsFeedAlongSheet(model(), c.orientation, &o), c.along);
    }
    // A perfect binding in force decides by the sheet kind alone.
    LoadModel(dt::ModelSource("  AdhesiveBind = Enable\n"));
    oem().bMusenToji = 1;
    EXPECT_EQ(ResolveFeedDirection(model(), 9, 1, &oem()), 15);
    EXPECT_EQ(ResolveFeedDirection(model(), 9, 2, &oem()), 17);
    // Without the model's feed-direction feature a paper without the flag decides by the kind.
    LoadModel(dt::ModelSource("  FeedDirection = Disable\n"));
    oem().nFeedDirection = 1;
    EXPECT_EQ(ResolveFeedDirection(model(), 5, 1, &oem()), 15);
    EXPECT_EQ(ResolveFeedDirection(model(), 5, 2, &oem()), 17);
}

TEST_F(Normalizers, DocSettingsOnTheSheetOrAnotherBuffer) {
    dt::PageRecord page;
    const auto session = dt::AttachSession(page, &work_.DevMode);

    oem().nOrientation = 2;
    oem().nBookletOrder = 1;
    oem().nLayoutMode = 5;
    const OEMDEV before = oem();
    OEMDEV other = oem();
    other.nOrientation = 1;
    other.nBookletOrder = 4;
    EXPECT_TRUE(NormalizeDocSettings(model(), page, &other));
    EXPECT_EQ(V(other.nBookletOrder), 2);
    EXPECT_EQ(V(other.nLayoutMode), 5);  // portrait: kind 1 keeps 4 and 5
    EXPECT_EQ(std::memcmp(&oem(), &before, sizeof before), 0);

    EXPECT_TRUE(NormalizeDocSettings(model(), page, &oem()));
    EXPECT_EQ(V(oem().nBookletOrder), 3);
    EXPECT_EQ(V(oem().nLayoutMode), 3);
    EXPECT_FALSE(NormalizeDocSettings(model(), page, &oem()));
    EXPECT_FALSE(NormalizeDocSettings(model(), nullptr, &oem()));
    EXPECT_FALSE(NormalizeDocSettings(model(), page, nullptr));
}

}  // namespace
