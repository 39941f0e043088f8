// A fresh machine root for each test: ZELTOR_ROOT points at a new empty folder that is removed
// afterwards, so registry, printers and spool files never leak between cases.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zt {

// Creates the folder and sets ZELTOR_ROOT; restores the previous value and removes it on destruction.
class ScopedRoot {
public:
    ScopedRoot();
    // The root made inside `parent` (a memory-backed folder keeps tests that store much from waiting on
    // the disk); the temporary folder when `parent` cannot take it.
    explicit ScopedRoot(const std::string& parent);
    ~ScopedRoot();
    ScopedRoot(const ScopedRoot&) = delete;
    ScopedRoot& operator=(const ScopedRoot&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// Base fixture for tests that touch the machine.
class MachineTest : public ::testing::Test {
protected:
    ScopedRoot root_;
};

// While it lives the platform reports Windows NT 4.0; afterwards the default system again.
class ActingAsNT4 {
public:
    ActingAsNT4();
    ~ActingAsNT4();
    ActingAsNT4(const ActingAsNT4&) = delete;
    ActingAsNT4& operator=(const ActingAsNT4&) = delete;
};

// The driver folder (build/bin) and the source tree, as set by the build for every test.
std::string BinDir();
std::string SourceDir();
// A new empty scratch folder under the current root.
std::string ScratchDir(const std::string& name);
// A scratch driver folder holding the build's libraries and model files, with each of the given
// stand-in libraries copied over the build's file of its name.
std::string DriverFolderWith(std::initializer_list<std::string> standIns);
// A scratch driver folder as DriverFolderWith({}) makes it, whose default model data is compiled from
// the project's data with each line of its features file (data/model/features.zpds) replaced: a
// variant of the model. Empty with a message in `error` when a line is missing or the compiler fails.
std::string DriverFolderWithFeatures(const std::vector<std::pair<std::string, std::string>>& lines, std::string* error);
// The whole content of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace zt
