// A small model and command file compiled for the encoder tests into a folder of their own: the
// rendering core's model data is loaded from it for the test suite and released afterwards.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace zt {

// Compiles source into folder/name; fails the test on a compile error.
bool CompileFixture(const std::string& source, const std::filesystem::path& file);
// A fresh folder under the system's temporary folder, removed by the caller.
std::filesystem::path FixtureFolder(const std::string& tag);
// The folder as a wide text with its closing separator.
std::u16string WideFolder(const std::filesystem::path& folder);
std::u16string WidePath(const std::filesystem::path& file);

// The test model: trays InTray1 (257), InTray2 (258), PITray1 (1001); papers A4 (9, the default),
// A3 (8), Letter (1); output papers OutSameAsPaper (356), OutA4 (9); media Plain (1), Bond (3);
// full-bleed on, rotation kind 1, booklets by the driver.
extern const char* const kTestModelSource;

}  // namespace zt
