// A library's folder and the companion files beside it, as the libraries find their data files.
#include "module_folder.h"

#include <gtest/gtest.h>

#include <string>

#include "test_root.h"
#include "win/modules.h"

namespace {

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

TEST(ModuleFolder, TheLibrarysFolderAndTheFilesBesideIt) {
    const std::u16string bin = Wide(zt::BinDir() + "/");
    HMODULE images = LoadLibraryW((bin + u"ZELTOR_R.DLL").c_str());
    ASSERT_NE(images, nullptr);
    WCHAR folder[MAX_PATH];
    ASSERT_TRUE(ModuleFolder(images, folder));
    EXPECT_EQ(std::u16string(folder), bin);
    WCHAR path[MAX_PATH + 1];
    ASSERT_TRUE(ModuleCompanionPath(images, u"ZELTOR_D.ZPD", path));
    EXPECT_EQ(std::u16string(path), bin + u"ZELTOR_D.ZPD");
    // A name that would run past MAX_PATH, or no name: no path, never a cut one.
    const std::u16string longName(MAX_PATH - bin.size(), u'x');
    EXPECT_FALSE(ModuleCompanionPath(images, longName.c_str(), path));
    EXPECT_EQ(path[0], 0);
    EXPECT_TRUE(ModuleCompanionPath(images, longName.substr(1).c_str(), path));
    EXPECT_FALSE(ModuleCompanionPath(images, nullptr, path));
    FreeLibrary(images);
}

}  // namespace
