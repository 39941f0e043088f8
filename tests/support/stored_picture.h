// Pictures compared with the ones stored beside the tests, within a tolerance that lets font
// rendering and rounding move a few pixels. ZELTOR_UPDATE_PICTURES=1 makes the tests store what they
// draw instead; look at every picture before keeping it.
#pragma once
#include <string>

#include "raster.h"

namespace zt {

// At most 1% of the pixels of shown differ from the stored PNG (a channel off by more than 40);
// otherwise false with *error saying how many, or why the stored picture was not compared. With
// ZELTOR_UPDATE_PICTURES=1 stores shown instead.
bool LooksAsStored(const plat::raster::Surface& shown, const std::string& storedPng, std::string* error);

}  // namespace zt
