#include "stored_picture.h"

#include <cstdlib>

namespace zt {
namespace {

bool UpdatingStoredPictures() {
  const char* v = std::getenv("ZELTOR_UPDATE_PICTURES");
  return v && std::string(v) == "1";
}

int PixelsDifferingFromStored(const plat::raster::Surface& shown, const std::string& storedPng, std::string* error) {
  using namespace plat::raster;
  Surface reference;
  std::string why;
  if (!ReadPng(storedPng, reference, &why)) {
    if (error) *error = storedPng + ": " + why;
    return -1;
  }
  if (reference.width() != shown.width() || reference.height() != shown.height()) {
    if (error)
      *error = storedPng + " is " + std::to_string(reference.width()) + "x" + std::to_string(reference.height()) +
               ", the picture " + std::to_string(shown.width()) + "x" + std::to_string(shown.height());
    return -1;
  }
  const auto off = [](uint32_t u, uint32_t v) { return u > v ? u - v : v - u; };
  int differing = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const Rgb a = shown.ToRgb(shown.Get(x, y)), b = reference.ToRgb(reference.Get(x, y));
      if (off(RedOf(a), RedOf(b)) > 40 || off(GreenOf(a), GreenOf(b)) > 40 || off(BlueOf(a), BlueOf(b)) > 40)
        ++differing;
    }
  return differing;
}

}  // namespace

bool LooksAsStored(const plat::raster::Surface& shown, const std::string& storedPng, std::string* error) {
  if (UpdatingStoredPictures()) {
    std::string why;
    if (plat::raster::WritePng(shown, storedPng, &why)) return true;
    if (error) *error = "cannot store " + storedPng + ": " + why;
    return false;
  }
  const int differing = PixelsDifferingFromStored(shown, storedPng, error);
  if (differing < 0) return false;
  if (differing <= shown.width() * shown.height() / 100) return true;
  if (error)
    *error = std::to_string(differing) + " of " + std::to_string(shown.width() * shown.height()) +
             " pixels differ from " + storedPng;
  return false;
}

}  // namespace zt
