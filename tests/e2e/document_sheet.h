// The installed printer's document properties driven through zui, and the job zprint prints with the
// DEVMODE a sheet saved: the fixture the document-page tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "oemdev.h"
#include "pjl_lines.h"
#include "run_program.h"
#include "settings_records.h"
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
    // The printer's My Tab Setting (Settings page, button 860), OK pressed on the popup and the sheet.
    // The popup disables the guide box while sharing or locking is on and all three without Show My Tab:
    // those are cleared first, the guide set, then the rest, Show My Tab last.
    zt::ProgramRun ManageMyTab(bool show, bool share, bool forbid, bool guide) {
        std::vector<std::string> steps = {"printerprops", "ZELTOR TL8810", "--tab", "Settings", "--click", "860"};
        const std::pair<int, bool> boxes[] = {{862, true},  {863, false},  {864, false}, {865, guide},
                                              {863, share}, {864, forbid}, {862, show}};
        for (const auto& [id, on] : boxes)
            steps.insert(steps.end(), {"--check", std::to_string(id) + (on ? "=1" : "=0")});
        steps.insert(steps.end(), {"--press", "ok", "--press", "ok"});
        return Tool("zui", steps);
    }
    zt::ProgramRun Sheet(std::vector<std::string> steps) {
        steps.insert(steps.begin(), {"docprops", "ZELTOR TL8810"});
        return Tool("zui", steps);
    }
    // zui with the steps (the sheet's verb and printer first), then OK on the sheet with its DEVMODE saved:
    // the saved bytes.
    std::string RunAndSave(std::vector<std::string> steps, const fs::path& devmode, zt::ProgramRun* out = nullptr) {
        steps.insert(steps.end(), {"--press", "ok", "--save", devmode.string()});
        const auto run = Tool("zui", steps);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("result ok"), std::string::npos) << run.output;
        if (out) *out = run;
        return zt::ReadWholeFile(devmode);
    }
    // The private settings of a saved DEVMODE (zero when it is too short).
    static OEMDEV OemOfSaved(const std::string& saved) {
        OEMDEV o = {};
        if (saved.size() >= offsetof(DriverDevMode, OEMDev) + sizeof(OEMDEV))
            std::memcpy(&o, saved.data() + offsetof(DriverDevMode, OEMDev), sizeof o);
        return o;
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

// Where the sheet's listing names the tab (any position; "* " marks the current one), npos when not.
inline size_t TabLine(const std::string& out, const std::string& name, bool current = false) {
    const std::string tail = "\"" + name + "\"\n";
    for (size_t at = out.find(tail); at != std::string::npos; at = out.find(tail, at + 1)) {
        const size_t line = out.rfind('\n', at) + 1;
        const std::string head = out.substr(line, at - line);
        if (head.rfind(current ? "* tab " : "  tab ", 0) == 0) return line;
    }
    return std::string::npos;
}

// The listing line of a control: id, class and text.
inline std::string Control(int id, const char* cls, const char* text) {
    return "  " + std::to_string(id) + " " + cls + " \"" + text + "\"\n";
}

}  // namespace zt_pages
