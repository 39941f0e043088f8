// Pictures a test draws (a dialog's capture, a view drawn into a memory DC) against pictures stored
// beside the test, within a tolerance: the platform's text and lines may move a pixel between builds.
//
//   const std::string stored = std::string(MY_PICTURES_DIR) + "/view.png";
//   if (zt::UpdatingPictures()) { ...write it...; GTEST_SKIP() << "stored " << stored; }
//   EXPECT_TRUE(zt::LooksAsStored(shown, stored));
//
// With ZELTOR_UPDATE_PICTURES=1 the tests write their pictures instead: look at each before keeping it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster.h"

namespace zt {

// Whether ZELTOR_UPDATE_PICTURES=1 asks the tests to store what they draw.
bool UpdatingPictures();

// `shown` against the PNG at `path`: the same size, and at most 1% of the pixels with a channel off
// by more than 40.
::testing::AssertionResult LooksAsStored(const plat::raster::Surface& shown, const std::string& path);
// The same for captured pixels (0x00RRGGBB, rows top first, `width` a row).
::testing::AssertionResult LooksAsStored(const std::vector<uint32_t>& pixels, int width, int height,
                                         const std::string& path);

}  // namespace zt
