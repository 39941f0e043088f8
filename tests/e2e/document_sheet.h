// The installed printer's document properties driven through zui, and the job zprint prints with the
// DEVMODE a sheet saved: the fixture the document-page tests share.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pjl_lines.h"
#include "run_program.h"
#include "test_root.h"

namespace zt_pages {

namespace fs = std::filesystem;

inline bool Has(const std::vector<std::string>& lines, const std::string& line) {
  for (const auto& l : lines)
    if (l == line) return true;
  return false;
}

class DocumentPages : public zt::MachineTest {
 protected:
  void SetUp() override {
    scratch_ = zt::ScratchDir("pages");
    // zprint installs the printer from the build's driver folder.
    const auto install = Tool("zprint", {"--output", (scratch_ / "first.prn").string()});
    ASSERT_EQ(install.exitCode, 0) << install.output;
  }
  zt::ProgramRun Tool(const char* name, std::vector<std::string> args) {
    args.insert(args.begin(), (fs::path(zt::BinDir()) / name).string());
    return zt::RunProgram(args);
  }
  zt::ProgramRun Sheet(std::vector<std::string> steps) {
    steps.insert(steps.begin(), {"docprops", "ZELTOR TL8810"});
    return Tool("zui", steps);
  }
  // The job zprint prints with the DEVMODE that the sheet's OK saved.
  zt::PjlJob PrintWith(const fs::path& devmode) {
    const fs::path job = scratch_ / "job.prn";
    const auto run = Tool("zprint", {"--devmode", devmode.string(), "--output", job.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return zt::SplitPjl(zt::ReadWholeFile(job));
  }
  fs::path scratch_;
};

// The listing line of a control: id, class and text.
inline std::string Control(int id, const char* cls, const char* text) {
  return "  " + std::to_string(id) + " " + cls + " \"" + text + "\"\n";
}

}  // namespace zt_pages
