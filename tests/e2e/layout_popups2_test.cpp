// The layout popups of the document properties as a person uses them through zui: image shift with
// its tab pages (the printed pages move by the amount), crop marks with their preview, the tab image
// shift, offset and outline, each opened from its page and followed into the printed job.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document_sheet.h"
#include "pjl_lines.h"
#include "raster.h"
#include "spool_render.h"
#include "test_root.h"

namespace {

using namespace zt_pages;

// The ink's left and top edges of a rendered page (pixels); -1 without ink.
struct Ink {
    int left = -1, top = -1;
};
Ink InkOf(const std::string& png) {
    plat::raster::Surface s;
    std::string error;
    EXPECT_TRUE(plat::raster::ReadPng(png, s, &error)) << error;
    Ink ink;
    if (!s.Valid()) return ink;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            const plat::raster::Rgb c = s.ToRgb(s.Get(x, y));
            if ((c & 0xFF) > 128) continue;
            if (ink.left < 0 || x < ink.left) ink.left = x;
            if (ink.top < 0) ink.top = y;
        }
    return ink;
}

// The moves of the front and the back raster against the plain job, in mm (the vertical one by its
// size: which way is the print path's).
void ExpectMoves(const std::vector<Ink>& plain, const std::vector<Ink>& shifted, double frontRight,
                 double frontVertical, double backRight) {
    ASSERT_EQ(shifted.size(), plain.size());
    ASSERT_GE(plain.size(), 2u);
    const double px = 50 / 25.4;  // pixels a mm at 50 dpi
    EXPECT_NEAR(shifted[0].left - plain[0].left, frontRight * px, 1.5);
    EXPECT_NEAR(std::abs(shifted[0].top - plain[0].top), std::abs(frontVertical) * px, 1.5);
    EXPECT_NEAR(shifted[1].left - plain[1].left, backRight * px, 1.5);
}

class LayoutPopups : public DocumentPages {
protected:
    // Runs the steps, OK on the popup's sheet, and prints with the saved settings; the job's PJL.
    zt::PjlJob PrintAfter(std::vector<std::string> steps, const char* name = "popup.dm") {
        const fs::path devmode = scratch_ / name;
        steps.insert(steps.end(), {"--press", "ok", "--save", devmode.string()});
        const auto run = Sheet(steps);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("message "), std::string::npos) << run.output;
        return PrintWith(devmode);
    }
    // The ink edges of each page of the last job, rendered at 50 dpi.
    std::vector<Ink> RenderedInk(const char* dir) {
        const zt::Rendered r = zt::RenderSpoolFile((scratch_ / "job.prn").string(), (scratch_ / dir).string());
        EXPECT_TRUE(r.ok) << r.output;
        std::vector<Ink> inks;
        for (const auto& page : r.pages) inks.push_back(InkOf(page));
        return inks;
    }
};

TEST_F(LayoutPopups, ImageShiftOfFrontAndBackInMmAndInchMovesThePrintedPages) {
    if (zt::InterpreterPath().empty() && zt::ToolAbsent("the PCL XL interpreter")) GTEST_SKIP();
    const std::vector<std::string> duplex = {"--tab", "Layout", "--choose", "1286=2-Sided Print"};
    PrintAfter(duplex, "plain.dm");
    const std::vector<Ink> plain = RenderedInk("plain");
    ASSERT_GE(plain.size(), 2u);
    const struct {
        const char* what;
        std::vector<std::string> steps;
        double frontRight, frontUp, backRight;  // mm the printed raster moves
    } cases[] = {
        {"mm",
         {"--click", "1240", "--type", "1258=10.0", "--type", "1269=-5.0", "--check", "1607=0", "--type", "1265=-8.0"},
         10.0,
         5.0,
         8.0},
        {"inch",
         {"--click", "1241", "--type", "1258=0.500", "--check", "1607=0", "--type", "1265=0.250"},
         12.7,
         0.0,
         -6.35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> steps = duplex;
        steps.insert(steps.end(), {"--check", "1291=1", "--click", "1212"});
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        steps.insert(steps.end(), {"--press", "ok"});
        PrintAfter(steps);
        // The back raster moves the other way: seen through the sheet it follows the front's direction.
        ExpectMoves(plain, RenderedInk("shifted"), c.frontRight, c.frontUp, c.backRight);
    }
}

}  // namespace

namespace {

TEST_F(LayoutPopups, OffsetAndTabImageShiftReachThePjl) {
    const struct {
        const char* what;
        std::vector<std::string> steps;
        std::vector<const char*> lines;
    } cases[] = {
        {"collated, every 3 copies",
         {"--tab", "Basics", "--check", "1018=1", "--click", "3051", "--type", "3234=3", "--press", "ok"},
         {"@PJL SET QZOFFSET=ON", "@PJL SET QZOFFSETCOPIES=3"}},
        {"collated, every 12 sheets ('0012')",
         {"--tab", "Basics", "--check", "1018=1", "--click", "3051", "--click", "3236", "--type", "3237=0012",
          "--press", "ok"},
         {"@PJL SET QZOFFSET=ON", "@PJL SET QZOFFSETSHEETS=12"}},
        {"uncollated, relayed from 4 copies",
         {"--tab", "Basics", "--type", "1011=4", "--check", "1014=0", "--check", "1018=1", "--click", "3051", "--check",
          "3242=1", "--press", "ok"},
         {"@PJL SET QZOFFSET=ON", "@PJL SET QZOFFSETSHEETS=4"}},
        {"tab image shift of 13.5 mm",
         {"--tab", "Layout", "--check", "2306=1", "--click", "2307", "--type", "2325=13.5", "--press", "ok"},
         {"@PJL SET QZTABSHIFT=135"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const zt::PjlJob job = PrintAfter(c.steps);
        for (const char* line : c.lines) EXPECT_TRUE(Has(job.lines, line)) << line;
    }
}

TEST_F(LayoutPopups, OutOfRangeCountsAndWidthsKeepThePopupOpenWithTheirRange) {
    const struct {
        const char* what;
        std::vector<std::string> steps;
        const char* message;
    } cases[] = {
        {"offset every 0 copies",
         {"--tab", "Basics", "--check", "1018=1", "--click", "3051", "--type", "3234=0", "--answer", "ok", "--press",
          "ok"},
         "Enter a number of copies between offsets from 1 to 9999."},
        {"tab image shift of 9.9 mm",
         {"--tab", "Layout", "--check", "2306=1", "--click", "2307", "--type", "2325=9.9", "--answer", "ok", "--press",
          "ok"},
         "Enter a tab image shift from 10 mm to 15 mm."},
        {"image shift of 9.843 inch",
         {"--tab", "Layout", "--check", "1291=1", "--click", "1212", "--click", "1241", "--type", "1258=9.843",
          "--answer", "ok", "--press", "ok"},
         "Enter an image shift from -1.181 inch to 1.181 inch."},
        {"crop mark length of 40 mm",
         {"--tab", "Watermarks and Forms", "--check", "2632=1", "--click", "2633", "--type", "2640=40", "--answer",
          "ok", "--press", "ok"},
         "Enter a crop mark length from 0.0 mm to 30.0 mm."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> steps = c.steps;
        steps.insert(steps.end(), {"--dump", "--press", "cancel", "--press", "cancel"});
        const auto run = Sheet(steps);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // OK did not close the popup: the dump still lists it.
        EXPECT_NE(run.output.find("dump dialog 0"), std::string::npos) << run.output;
    }
}

TEST_F(LayoutPopups, CropMarksAndOutlineAreKeptWhenThePopupOpensAgain) {
    const std::vector<std::string> crop = {"--tab", "Watermarks and Forms", "--check", "2632=1", "--click", "2633"};
    std::vector<std::string> steps = crop;
    steps.insert(steps.end(), {"--choose", "2635=Corners and centers", "--choose", "2637=Double line", "--type",
                               "2640=1.25", "--type", "2646=5.5", "--choose", "2664=Each sheet", "--check", "2666=1",
                               "--press", "ok", "--click", "2633", "--dump", "--press", "cancel"});
    steps.insert(steps.end(), {"--tab", "Quality", "--click", "3341", "--check", "3344=1", "--choose",
                               "3350=All Objects", "--press", "ok", "--click", "3341", "--dump", "--press", "cancel"});
    const auto run = Sheet(steps);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* line :
         {"  2635 ComboBox \"Corners and centers\"", "  2637 ComboBox \"Double line\"", "  2640 Edit \"1.2\"",
          "  2646 Edit \"5.5\"", "  2664 ComboBox \"Each sheet\"",
          "  2666 Button \"Print crop marks on both sides\" enabled visible checked",
          "  3344 Button \"Thinning\" enabled visible checked", "  3350 ComboBox \"All Objects\" enabled visible"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
}

// The crop mark picture follows position, corner type and length, offsets and two pages a sheet.
TEST_F(LayoutPopups, TheCropMarkPreviewFollowsItsSettings) {
    const std::vector<std::string> open = {"--tab", "Watermarks and Forms", "--check", "2632=1", "--click", "2633"};
    auto preview = [&](const std::vector<std::string>& before, const std::vector<std::string>& inside,
                       const char* name) {
        std::vector<std::string> steps = before;
        steps.insert(steps.end(), open.begin(), open.end());
        steps.insert(steps.end(), inside.begin(), inside.end());
        const fs::path png = scratch_ / name;
        steps.insert(steps.end(), {"--png", png.string(), "--dump", "--press", "cancel"});
        const auto run = Sheet(steps);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        plat::raster::Surface s;
        std::string error;
        EXPECT_TRUE(plat::raster::ReadPng(png.string(), s, &error)) << error;
        return std::make_pair(s, run.output);
    };
    // The preview's pixels (it stands at the popup's top left) that differ.
    auto changed = [](const plat::raster::Surface& a, const plat::raster::Surface& b) {
        int n = 0;
        for (int y = 30; y < 230 && y < a.height() && y < b.height(); ++y)
            for (int x = 8; x < 210 && x < a.width() && x < b.width(); ++x)
                if (a.ToRgb(a.Get(x, y)) != b.ToRgb(b.Get(x, y))) ++n;
        return n;
    };
    const auto plain = preview({}, {}, "plain.png");
    ASSERT_TRUE(plain.first.Valid());
    const struct {
        const char* what;
        std::vector<std::string> before, inside;
        int changed;
        const char* line;  // a dump line the case shows, or null
    } cases[] = {
        {"edge centres only", {}, {"--choose", "2635=Edge centers"}, 20, "  2637 ComboBox \"Single line\" disabled"},
        {"bracket corners", {}, {"--choose", "2637=Bracket"}, 20, nullptr},
        {"no corner length", {}, {"--type", "2640=0"}, 10, nullptr},
        {"offset 0 across and down", {}, {"--type", "2646=0", "--type", "2650=0"}, 10, nullptr},
        {"a booklet, marks on each page",
         {"--tab", "Layout", "--choose", "1286=Booklet"},
         {"--choose", "2664=Each page"},
         1000,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto shown = preview(c.before, c.inside, "case.png");
        ASSERT_TRUE(shown.first.Valid());
        EXPECT_GE(changed(plain.first, shown.first), c.changed);
        if (c.line) {
            EXPECT_NE(shown.second.find(c.line), std::string::npos) << shown.second;
        }
    }
}

}  // namespace

namespace {

// A booklet opens the image shift on its second page: the precision interval and the outside offset.
TEST_F(LayoutPopups, ImageShiftUnitSwitchClampsAndHighPrecisionKeepsItsLastDigit) {
    const auto run =
        Sheet({"--tab",   "Layout",      "--choose", "1286=Booklet", "--check", "1291=1", "--click", "1212",
               "--click", "1240",        "--type",   "1258=40.0",    "--click", "1241",   "--check", "3378=1",
               "--type",  "3384=0.0921", "--type",   "1368=0.5",     "--check", "3378=0", "--dump",  "--check",
               "3378=1",  "--dump",      "--press",  "cancel",       "--press", "cancel"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string& out = run.output;
    const size_t second = out.find("dump dialog", out.find("dump dialog") + 1);
    ASSERT_NE(second, std::string::npos) << out;
    const std::string off = out.substr(0, second), on = out.substr(second);
    // 40.0 mm lies outside -30.0 to 30.0: leaving mm stores the limit, shown in inch.
    EXPECT_NE(off.find("  1258 Edit \"1.181\" enabled"), std::string::npos) << off;
    // Precision off drops the finest digit; on again brings it back; the back follows and is locked.
    EXPECT_NE(off.find("    3384 Edit \"0.092\" enabled"), std::string::npos) << off;
    EXPECT_NE(off.find("    3388 Static \"inch[-0.196...0.196]\""), std::string::npos) << off;
    EXPECT_NE(on.find("    3384 Edit \"0.0921\" enabled"), std::string::npos) << on;
    EXPECT_NE(on.find("    3385 Edit \"0.0921\" disabled"), std::string::npos) << on;
    EXPECT_NE(on.find("    3388 Static \"inch[-0.1968...0.1968]\""), std::string::npos) << on;
    // The back outside offset mirrors the front one and is never enabled.
    EXPECT_NE(on.find("    1371 Edit \"0.500\" disabled"), std::string::npos) << on;
}

}  // namespace

namespace {

// A driver folder whose model opens the image shift popup of kind 1 (136) from the Layout page: the
// build's files, with the model data compiled again with that kind, and its own zprint and zui (they
// take their folder as the driver folder).
class ImageShiftKindOne : public zt::MachineTest {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        folder_ = zt::DriverFolderWith({});
        for (const auto& entry : fs::directory_iterator(zt::BinDir())) {
            const fs::path to = fs::path(folder_) / entry.path().filename();
            if (fs::exists(to)) continue;
            const std::string name = entry.path().filename().string();
            if (name == "zui" || name == "zprint")
                fs::copy_file(entry.path(), to);
            else
                fs::create_symlink(entry.path(), to);
        }
        const fs::path data = fs::path(zt::ScratchDir("data")) / "data";
        fs::copy(fs::path(zt::SourceDir()) / "data", data, fs::copy_options::recursive);
        std::string features = zt::ReadWholeFile(data / "model" / "features.zpds");
        const std::string from = "ImageShiftType         = TYPE2";
        const size_t at = features.find(from);
        ASSERT_NE(at, std::string::npos);
        features.replace(at, from.size(), "ImageShiftType         = TYPE1");
        std::ofstream(data / "model" / "features.zpds", std::ios::binary | std::ios::trunc) << features;
        const auto compiled =
            zt::RunProgram({(fs::path(zt::BinDir()) / "zpdc").string(), "-o",
                            (fs::path(folder_) / "ZELTOR_D.ZPD").string(), (data / "zeltor_d.zpds").string()});
        ASSERT_EQ(compiled.exitCode, 0) << compiled.output;
        scratch_ = zt::ScratchDir("kind1");
        const auto install = Run("zprint", {"--output", (fs::path(scratch_) / "first.prn").string()});
        ASSERT_EQ(install.exitCode, 0) << install.output;
    }
    zt::ProgramRun Run(const char* tool, std::vector<std::string> args) {
        args.insert(args.begin(), (std::filesystem::path(folder_) / tool).string());
        return zt::RunProgram(args);
    }
    // The pages of the job printed with the DEVMODE the sheet's OK saved after the steps, rendered.
    std::vector<Ink> PrintedInk(std::vector<std::string> steps, const std::string& name) {
        const std::string devmode = scratch_ + "/" + name + ".dm", job = scratch_ + "/" + name + ".prn";
        steps.insert(steps.begin(), {"docprops", "ZELTOR TL8810"});
        steps.insert(steps.end(), {"--press", "ok", "--save", devmode});
        const auto sheet = Run("zui", steps);
        EXPECT_EQ(sheet.exitCode, 0) << sheet.output;
        EXPECT_EQ(sheet.output.find("message "), std::string::npos) << sheet.output;
        const auto print = Run("zprint", {"--devmode", devmode, "--output", job});
        EXPECT_EQ(print.exitCode, 0) << print.output;
        const zt::Rendered r = zt::RenderSpoolFile(job, scratch_ + "/" + name);
        EXPECT_TRUE(r.ok) << r.output;
        std::vector<Ink> inks;
        for (const auto& page : r.pages) inks.push_back(InkOf(page));
        return inks;
    }
    std::string folder_, scratch_;
};

TEST_F(ImageShiftKindOne, FrontAndBackShiftsInMmAndInchMoveThePrintedPages) {
    if (zt::InterpreterPath().empty() && zt::ToolAbsent("the PCL XL interpreter")) GTEST_SKIP();
    const std::vector<std::string> duplex = {"--tab", "Layout", "--choose", "1286=2-Sided Print"};
    const std::vector<Ink> plain = PrintedInk(duplex, "plain");
    ASSERT_GE(plain.size(), 2u);
    const struct {
        const char* what;
        std::vector<std::string> steps;
        double frontRight, frontDown, backRight;  // mm the printed raster moves
    } cases[] = {
        {"mm",
         {"--click", "1240", "--click", "1247", "--type", "1258=10.0", "--click", "1249", "--type", "1269=5.0",
          "--click", "1251", "--type", "1265=8.0"},
         10.0,
         5.0,
         8.0},
        {"inch",
         {"--click", "1241", "--click", "1246", "--type", "1258=0.500", "--click", "1250", "--type", "1265=0.250"},
         -12.7,
         0.0,
         -6.35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> steps = duplex;
        steps.insert(steps.end(), {"--check", "1291=1", "--click", "1212"});
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        steps.insert(steps.end(), {"--press", "ok"});
        ExpectMoves(plain, PrintedInk(steps, "shifted"), c.frontRight, c.frontDown, c.backRight);
    }
}

// A value out of its range keeps the popup open at OK with the range message: the head, a blank
// line, then the field's limits in the unit shown.
TEST_F(ImageShiftKindOne, OutOfRangeValuesKeepThePopupOpenWithTheirRange) {
    const struct {
        const char* what;
        std::vector<std::string> steps;
        const char* entry;
    } cases[] = {
        {"distance in inch",
         {"--click", "1241", "--type", "1258=12"},
         "Enter an image shift from 0.000 inch to 9.842 inch."},
        {"pages interval in inch",
         {"--click", "1241", "--type", "1366=0.8"},
         "Enter a shift between pages from 0.000 inch to 0.787 inch."},
        {"outside offset in mm",
         {"--click", "1240", "--type", "1368=60"},
         "Enter an outside offset from 0 mm to 20 mm."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> steps = {"docprops", "ZELTOR TL8810", "--tab",   "Layout",
                                          "--check",  "1291=1",        "--click", "1212"};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        steps.insert(steps.end(),
                     {"--answer", "ok", "--press", "ok", "--dump", "--press", "cancel", "--press", "cancel"});
        const auto run = Run("zui", steps);
        const std::string message =
            std::string("message \"Setting Error\" \"The value is outside the allowed range.\\n\\n") + c.entry + "\"";
        EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("dump dialog 0 \"Image Shift\""), std::string::npos) << run.output;
    }
}

}  // namespace
