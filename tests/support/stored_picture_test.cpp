// The comparison every stored-picture test leans on: it must pass what is within the tolerance and
// fail what is not, or those tests would pass whatever is drawn.
#include "stored_picture.h"

#include <gtest/gtest.h>

#include "test_root.h"

namespace {

class StoredPicture : public zt::MachineTest {};

TEST_F(StoredPicture, PassesWithinTheToleranceAndFailsBeyondIt) {
    constexpr int kW = 20, kH = 10;  // 200 pixels: 1% is 2
    std::vector<uint32_t> reference(kW * kH, 0x00336699u);
    const std::string stored = zt::ScratchDir("pictures") + "/reference.png";
    ASSERT_TRUE(plat::raster::WritePng(plat::raster::Surface::View(reference.data(), kW, kH, 32, kW * 4), stored));
    struct Case {
        const char* what;
        int changed;     // pixels changed, from the first on
        uint32_t pixel;  // what they become
        bool passes;
    } cases[] = {
        {"the same picture", 0, 0, true},
        {"every channel 40 off everywhere", kW * kH, 0x005B8EC1u, true},
        {"1% of the pixels far off", 2, 0x00FFFFFFu, true},
        {"more than 1% far off", 3, 0x00FFFFFFu, false},
        {"one channel 41 off in more than 1%", 3, 0x005C6699u, false},
        {"blue alone far off in more than 1%", 3, 0x003366FFu, false},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> shown = reference;
        for (int i = 0; i < c.changed; ++i) shown[static_cast<size_t>(i)] = c.pixel;
        EXPECT_EQ(static_cast<bool>(zt::LooksAsStored(shown, kW, kH, stored)), c.passes) << c.what;
    }
    // A picture of another size, a missing file and too few pixels never pass.
    const std::vector<uint32_t> wide(static_cast<size_t>(kW + 1) * kH, 0x00336699u);
    EXPECT_FALSE(zt::LooksAsStored(wide, kW + 1, kH, stored));
    EXPECT_FALSE(zt::LooksAsStored(reference, kW, kH, stored + ".missing"));
    EXPECT_FALSE(zt::LooksAsStored(reference, kW, kH + 1, stored));
}

}  // namespace
