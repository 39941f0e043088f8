// The staple and punch positions marked as not suiting the binding edge, on the default model.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine_fixture.h"
#include "constraints/finishing_positions.h"

namespace {

using ce::EngineTest;

template <typename Item>
std::set<std::string> Marked(const Item* list) {
    std::set<std::string> names;
    for (const Item* item = list; item && item->szName[0]; ++item)
        if (item->nValueHigh) names.insert(std::string(item->szName, strnlen(item->szName, 32)));
    return names;
}

// Binding left (15), right (16) and top (17): the positions on the other edges are marked; other
// binding codes mark nothing. With staples or punches on, a sheet fed across its length bound at the
// top also marks the top edge's two-point items.
TEST_F(EngineTest, FinishingPositionsAwayFromTheBindingEdgeAreMarked) {
    OpenPage(110, {});
    ModelData* m = const_cast<ModelData*>(ProcModel());
    ASSERT_NE(m, nullptr);
    ASSERT_FALSE(m->BindingEdge);
    using Names = std::set<std::string>;
    const Names kLeftRightHoles = {"TwoHolesLeft",    "TwoHolesRight", "ThreeHolesLeft",
                                   "ThreeHolesRight", "FourHolesLeft", "FourHolesRight"};
    const struct {
        const char* what;
        BYTE orientation, binding, staple, punch, feed;
        Names staples, holes;
    } cases[] = {
        {"left",
         1,
         15,
         0,
         0,
         0,
         {"OneStapleRightTop", "TwoStaplesRight", "TwoStaplesTop"},
         {"TwoHolesRight", "TwoHolesTop", "ThreeHolesRight", "ThreeHolesTop", "FourHolesRight", "FourHolesTop"}},
        {"right, landscape",
         2,
         16,
         0,
         0,
         0,
         {"OneStapleLeftTop", "TwoStaplesLeft", "TwoStaplesTop"},
         {"TwoHolesLeft", "TwoHolesTop", "ThreeHolesLeft", "ThreeHolesTop", "FourHolesLeft", "FourHolesTop"}},
        {"top", 1, 17, 0, 0, 0, {"TwoStaplesLeft", "TwoStaplesRight"}, kLeftRightHoles},
        {"top, fed across, stapled and punched",
         1,
         17,
         1,
         1,
         2,
         {"TwoStaplesLeft", "TwoStaplesRight", "TwoStaplesTop"},
         {"TwoHolesLeft", "TwoHolesRight", "TwoHolesTop", "ThreeHolesLeft", "ThreeHolesRight", "ThreeHolesTop",
          "FourHolesLeft", "FourHolesRight", "FourHolesTop"}},
        {"no binding position", 1, 0, 1, 1, 2, {}, {}},
        {"a long-edge code that is no position", 2, 5, 0, 0, 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearFinishingMarks(m);
        EXPECT_TRUE(Marked(m->pStaple).empty());
        oem().nOrientation = c.orientation;
        oem().nBinding = c.binding;
        oem().bStaple = c.staple;
        oem().bPunch = c.punch;
        oem().InTrayPPFValue.nPPFFeedDirection = c.feed;
        MarkFinishingPositionsOf(m, &oem());
        EXPECT_EQ(Marked(m->pStaple), c.staples);
        EXPECT_EQ(Marked(m->pHolePunch), c.holes);
    }
    ClearFinishingMarks(m);
}

}  // namespace
