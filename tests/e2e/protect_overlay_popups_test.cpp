// The copy-protect popups of models that draw the protection themselves or offer the simple pattern
// popup, and the device overlay popup with its file table, driven through zui as a person would: the
// settings the sheet saved, the job printed with them and, for the driver-drawn protection, the
// rendered page.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "oemdev.h"
#include "pjl_lines.h"
#include "run_program.h"
#include "settings_records.h"
#include "spool_render.h"
#include "test_root.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    for (const auto& l : lines)
        if (l == line) return true;
    return false;
}

// A driver folder of its own (zui and zprint beside the libraries, so they use it) whose model data
// has the features given.
class ProtectOverlayPopups : public zt::MachineTest {
protected:
    void Install(const std::vector<std::pair<std::string, std::string>>& features) {
        scratch_ = zt::ScratchDir("popups");
        folder_ = zt::DriverFolderWith(
            {(fs::path(zt::BinDir()) / "zui").string(), (fs::path(zt::BinDir()) / "zprint").string()});
        if (!features.empty()) {
            const fs::path data = fs::path(zt::ScratchDir("data"));
            fs::copy(fs::path(zt::SourceDir()) / "data", data, fs::copy_options::recursive);
            const fs::path file = data / "model" / "features.zpds";
            std::string text = zt::ReadWholeFile(file);
            for (const auto& [from, to] : features) {
                const size_t at = text.find(from);
                ASSERT_NE(at, std::string::npos) << from;
                text.replace(at, from.size(), to);
            }
            std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
            const auto run = zt::RunProgram(
                {zt::BinDir() + "/zpdc", "-o", folder_ + "/ZELTOR_D.ZPD", (data / "zeltor_d.zpds").string()});
            ASSERT_EQ(run.exitCode, 0) << run.output;
        }
        const auto install = zt::RunProgram({folder_ + "/zprint", "--output", (scratch_ / "first.prn").string()});
        ASSERT_EQ(install.exitCode, 0) << install.output;
    }
    // The Watermarks and Forms page's steps, OK on the sheet, its DEVMODE saved.
    std::string Sheet(std::vector<std::string> steps, zt::ProgramRun* out = nullptr) {
        const fs::path devmode = scratch_ / "sheet.dm";
        fs::remove(devmode);
        steps.insert(steps.begin(), {folder_ + "/zui", "docprops", "ZELTOR TL8810", "--tab", "Watermarks and Forms"});
        steps.insert(steps.end(), {"--press", "ok", "--save", devmode.string()});
        const auto run = zt::RunProgram(steps);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("result ok"), std::string::npos) << run.output;
        if (out) *out = run;
        return zt::ReadWholeFile(devmode);
    }
    static OEMDEV Settings(const std::string& saved) {
        OEMDEV o = {};
        if (saved.size() >= offsetof(DriverDevMode, OEMDev) + sizeof(OEMDEV))
            std::memcpy(&o, saved.data() + offsetof(DriverDevMode, OEMDev), sizeof o);
        return o;
    }
    // The job zprint prints with the saved DEVMODE.
    fs::path Print(const std::string& saved) {
        const fs::path devmode = scratch_ / "print.dm", job = scratch_ / "job.prn";
        std::ofstream(devmode, std::ios::binary | std::ios::trunc) << saved;
        const auto run = zt::RunProgram({folder_ + "/zprint", "--devmode", devmode.string(), "--output", job.string()});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return job;
    }
    static std::u16string Text32(const WCHAR* field) { return std::u16string(field, field + 31).c_str(); }

    fs::path scratch_;
    std::string folder_;
};

// The driver draws the protection: the face chosen in its popup reaches the settings, the printed
// page is tiled with the pattern to its edges, and Cancel leaves the face as it was.
TEST_F(ProtectOverlayPopups, DriverDrawnProtectionCoversThePrintedPage) {
    ASSERT_NO_FATAL_FAILURE(Install({{"CopyProtect            = TYPE2", "CopyProtect            = Driver"}}));
    zt::ProgramRun run;
    const std::string saved = Sheet(
        {"--check", "1164=1", "--click", "1166", "--choose", "1350=Liberation Sans", "--dump", "--press", "ok"}, &run);
    EXPECT_NE(run.output.find("dump dialog 0 \"Copy Protection Settings\""), std::string::npos) << run.output;
    const OEMDEV o = Settings(saved);
    EXPECT_EQ(+o.bCopyProtect, 1);
    EXPECT_EQ(Text32(o.szCPFontName), u"Liberation Sans");
    const fs::path job = Print(saved);
    EXPECT_NE(zt::ReadWholeFile(job).find("CP0"), std::string::npos) << "the pattern's stream";
    const zt::Rendered r = zt::RenderSpoolFile(job.string(), zt::ScratchDir("bbox"), 72, "bbox");
    if (!r.available) GTEST_SKIP() << r.output;
    ASSERT_TRUE(r.ok) << r.output;
    const std::regex box("%%HiResBoundingBox: ([0-9.]+) ([0-9.]+) ([0-9.]+) ([0-9.]+)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.output, m, box)) << r.output;
    // Letter: the tiles reach from the printable area's top left to its bottom right.
    EXPECT_LT(std::stod(m[1]), 40);
    EXPECT_LT(std::stod(m[2]), 40);
    EXPECT_GT(std::stod(m[3]), 612 - 40);
    EXPECT_GT(std::stod(m[4]), 792 - 40);

    const OEMDEV kept =
        Settings(Sheet({"--check", "1164=1", "--click", "1166", "--choose", "1350=DejaVu Serif", "--press", "cancel"}));
    EXPECT_NE(Text32(kept.szCPFontName), u"DejaVu Serif");
}

// The simple pattern popup: string and pattern chosen, the job asks the device for that string;
// Cancel puts both back.
TEST_F(ProtectOverlayPopups, SimplePatternPopupChoosesStringAndPattern) {
    ASSERT_NO_FATAL_FAILURE(
        Install({{"CopyProtect            = TYPE2", "CopyProtect            = Enable"},
                 {"CopyProtect_DlgType    = DriverTYPE1", "CopyProtect_DlgType    = DriverTYPE3"}}));
    zt::ProgramRun run;
    const std::string saved = Sheet({"--check", "1164=1", "--click", "1166", "--choose", "2129=Invalid", "--choose",
                                     "2155=Pattern 4", "--dump", "--press", "ok"},
                                    &run);
    EXPECT_NE(run.output.find("2129 ComboBox \"Invalid\""), std::string::npos) << run.output;
    const OEMDEV o = Settings(saved);
    EXPECT_EQ(+o.nStampType, 0);
    EXPECT_EQ(+o.nFixedStamp, 3);
    EXPECT_EQ(+o.nBackPattern, 4);
    const zt::PjlJob job = zt::SplitPjl(zt::ReadWholeFile(Print(saved)));
    EXPECT_TRUE(Has(job.lines, "@PJL SET QZCOPYPROTECT=ON"));
    EXPECT_TRUE(Has(job.lines, "@PJL SET QZCPPATTERNINDEX=2,0,0,0,0,0,0,0"));

    const OEMDEV back = Settings(Sheet({"--check", "1164=1", "--click", "1166", "--choose", "2129=Top Secret",
                                        "--choose", "2155=Pattern 2", "--press", "cancel"}));
    EXPECT_NE(+back.nFixedStamp, 7);
    EXPECT_NE(+back.nBackPattern, 2);
}

// A printer overlay for the front picked from the file table after sorting it by a click on the
// number column: it reaches the job for both sides (the back repeats the front), with its density.
TEST_F(ProtectOverlayPopups, DeviceOverlayPickedFromTheSortedFileTableReachesTheJob) {
    ASSERT_NO_FATAL_FAILURE(Install({}));
    zt::ProgramRun run;
    const std::string saved = Sheet(
        {"--choose", "3104=Print with a Printer Overlay", "--click", "3107", "--click", "3117", "--column", "3143=0",
         "--column", "3143=0", "--items", "3143", "--press", "ok", "--type", "3121=60", "--dump", "--press", "ok"},
        &run);
    // Descending numbers after two clicks; the chosen number's row (1) is the selected one, last.
    EXPECT_NE(run.output.find("items 3143 100\n  0 \" 100\" | \"Overlay 100\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\n  1 \"  99\" | \"Overlay 99\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("* 99 \"   1\""), std::string::npos) << run.output;
    // The number list now runs in the table's order too.
    EXPECT_NE(run.output.find("3116 ComboBox \"Overlay 1\" enabled visible selected \"Overlay 1\" items 100"),
              std::string::npos)
        << run.output;
    const OEMDEV o = Settings(saved);
    EXPECT_EQ(+o.DevOvlInfo.bDevOvlSurfacePrint, 1);
    EXPECT_EQ(+o.DevOvlInfo.DevOvlSurface.nDevOvlDensity, 60);
    const zt::PjlJob job = zt::SplitPjl(zt::ReadWholeFile(Print(saved)));
    for (const char* line : {"@PJL SET QZOVERLAYFRONT=1", "@PJL SET QZOVERLAYFRONTDENSITY=60",
                             "@PJL SET QZOVERLAYBACK=1", "@PJL SET QZOVERLAYBACKDENSITY=60"})
        EXPECT_TRUE(Has(job.lines, line)) << line;

    // The next sheet chooses overlay 5 from the stored order; Cancel of the popup drops it.
    const OEMDEV kept = Settings(Sheet({"--choose", "3104=Print with a Printer Overlay", "--click", "3107", "--items",
                                        "3116", "--choose", "3116=Overlay 5", "--press", "cancel"},
                                       &run));
    EXPECT_NE(run.output.find("items 3116 100\n  0 \"Overlay 100\""), std::string::npos) << run.output;
    EXPECT_EQ(+kept.DevOvlInfo.DevOvlSurface.nDevOvlNo, 1);
    const OEMDEV chosen = Settings(Sheet({"--choose", "3104=Print with a Printer Overlay", "--click", "3107",
                                          "--choose", "3116=Overlay 5", "--press", "ok"}));
    EXPECT_EQ(+chosen.DevOvlInfo.DevOvlSurface.nDevOvlNo, 5);
}

}  // namespace
