// The paper and layout popups of the document pages as a person uses them through zui: the User
// Defined Paper dialog of the Basics page (a size typed in millimetres and the same size in inches
// store and print the same sheet size, which the interpreter renders at that size; values outside the
// limits keep it open; Cancel gives the old paper back).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document_sheet.h"
#include "oemdev.h"
#include "pjl_lines.h"
#include "settings_records.h"
#include "spool_render.h"
#include "test_root.h"

namespace {

using namespace zt_pages;

// Packed members are read by value.
template <typename T>
long long V(T value) {
    return static_cast<long long>(value);
}

// The pixel size in a PNG file's header.
bool PngSize(const std::string& png, int& width, int& height) {
    if (png.size() < 24 || png.compare(12, 4, "IHDR") != 0) return false;
    auto at = [&](size_t i) {
        int v = 0;
        for (size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(png[i + k]);
        return v;
    };
    width = at(16);
    height = at(20);
    return true;
}

const OEMDEV& SavedSettings(const std::string& bytes) {
    return reinterpret_cast<const DriverDevMode*>(bytes.data())->OEMDev;
}

TEST_F(DocumentPages, AUserPaperTypedInMillimetersOrInchesPrintsTheSameSheet) {
    const struct {
        const char* what;
        int radio;
        const char *width, *length;
        BYTE unit;
        const char* pjl;
    } cases[] = {
        {"millimetres", 1240, "250.0", "300.0", 0, "@PJL SET QZCUSTOMPAPER=0,M,2500,3000"},
        {"inches", 1241, "9.843", "11.811", 1, "@PJL SET QZCUSTOMPAPER=0,I,9843,11811"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path devmode = scratch_ / "user.dm";
        const auto run = Sheet({"--tab", "Basics", "--choose", "1000=Custom Size", "--click", std::to_string(c.radio),
                                "--type", std::string("1336=") + c.width, "--type", std::string("1337=") + c.length,
                                "--press", "ok", "--press", "ok", "--save", devmode.string()});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("message "), std::string::npos) << run.output;
        const std::string saved = zt::ReadWholeFile(devmode);
        ASSERT_GE(saved.size(), sizeof(DriverDevMode));
        const OEMDEV& o = SavedSettings(saved);
        EXPECT_EQ(o.byUnitInUserDefPaper, c.unit);
        const OemSize16 mm = o.sizInUserDefPaperMM;
        const OemSize32 in = o.sizInUserDefPaperIN;
        EXPECT_EQ(mm.cx, 2500);
        EXPECT_EQ(mm.cy, 3000);
        EXPECT_EQ(in.cx, 9843);
        EXPECT_EQ(in.cy, 11811);

        const fs::path job = scratch_ / "user.prn";
        const auto print = Tool("zprint", {"--devmode", devmode.string(), "--output", job.string()});
        ASSERT_EQ(print.exitCode, 0) << print.output;
        const zt::PjlJob pjl = zt::SplitPjl(zt::ReadWholeFile(job));
        EXPECT_TRUE(Has(pjl.lines, c.pjl));
        EXPECT_TRUE(Has(pjl.lines, "@PJL SET QZPAPERSIZE=2500x3000"));

        // The interpreter takes the page and puts it on the typed size, not on Letter (425 x 550 at 50 dpi).
        if (zt::InterpreterPath().empty() && zt::ToolAbsent("the PCL XL interpreter")) continue;
        const zt::Rendered r = zt::RenderSpoolFile(job.string(), (scratch_ / "user-render").string());
        EXPECT_TRUE(r.ok) << r.output;
        ASSERT_FALSE(r.pages.empty()) << r.output;
        for (const std::string& page : r.pages) {
            int width = 0, height = 0;
            ASSERT_TRUE(PngSize(zt::ReadWholeFile(page), width, height)) << page;
            EXPECT_NEAR(width, 250 / 25.4 * 50, 1.0) << page;   // 492 pixels
            EXPECT_NEAR(height, 300 / 25.4 * 50, 1.0) << page;  // 591 pixels
        }
    }
}

TEST_F(DocumentPages, TheUserPaperDialogRefusesSizesOutsideItsLimitsAndCancelKeepsTheOldPaper) {
    // Too narrow: OK shows the width range and keeps the dialog open; Cancel then restores the paper.
    const auto refused = Sheet({"--tab", "Basics", "--choose", "1000=Custom Size", "--click", "1240", "--type",
                                "1336=50", "--press", "ok", "--dump", "--press", "cancel", "--items", "1000"});
    EXPECT_NE(refused.output.find("Enter a width from 88.9 mm to 320.0 mm."), std::string::npos) << refused.output;
    EXPECT_NE(refused.output.find("dump dialog 0 \"User Defined Paper Size\""), std::string::npos) << refused.output;
    EXPECT_NE(refused.output.find("* 0 \"Letter\""), std::string::npos) << refused.output;

    // A unit switch shows the limits in the new unit, and Cancel leaves the stored size as it was.
    const fs::path devmode = scratch_ / "cancel.dm";
    const auto cancelled =
        Sheet({"--tab", "Basics", "--choose", "1000=Custom Size", "--click", "1240", "--dump", "--type", "1336=300.0",
               "--press", "cancel", "--press", "ok", "--save", devmode.string()});
    ASSERT_EQ(cancelled.exitCode, 0) << cancelled.output;
    EXPECT_NE(cancelled.output.find("1273 Static \"mm [88.9...320.0]\""), std::string::npos) << cancelled.output;
    const std::string saved = zt::ReadWholeFile(devmode);
    ASSERT_GE(saved.size(), sizeof(DriverDevMode));
    const OEMDEV& o = SavedSettings(saved);
    const OemSize16 mm = o.sizInUserDefPaperMM;
    EXPECT_NE(mm.cx, 3000);
    EXPECT_EQ(o.byUnitInUserDefPaper, 1);
    EXPECT_NE(V(o.nPaperSize), 256);
}

}  // namespace

namespace {

// The first page of a spool file rendered through the independent interpreter; empty when absent.
std::string FirstPageRendered(const fs::path& job, const fs::path& dir) {
    const zt::Rendered r = zt::RenderSpoolFile(job.string(), dir.string());
    if (!r.available) return "";
    EXPECT_TRUE(r.ok) << r.output;
    return r.pages.empty() ? "" : zt::ReadWholeFile(r.pages[0]);
}

TEST_F(DocumentPages, StyleAndBookletChoicesReachTheLayoutPageAndThePrintedJob) {
    const struct {
        const char* what;
        std::vector<std::string> steps;
        std::vector<std::string> shown;  // listing lines of the Layout page after the popup's OK
        BYTE nup, layout, border, kind, booklet, bookletBorder, duplex;
        const char* pjl;
    } cases[] = {
        {"plain 4-up",
         {"--check", "1779=1", "--choose", "1025=4 Pages per Sheet"},
         {},
         2,
         4,
         0,
         1,
         1,
         0,
         1,
         "@PJL SET QZNUP=4UP"},
        {"4-up down from the upper right with a line",
         {"--check", "1779=1", "--click", "1124", "--choose", "1025=4", "--choose", "1405=Upper Right, Down", "--check",
          "1837=1", "--choose", "1578=Line", "--press", "ok"},
         {"1025 ComboBox \"4 Pages per Sheet\""},
         2,
         7,
         1,
         2,
         1,
         0,
         1,
         "@PJL SET QZNUP=4UP"},
        {"booklet", {"--choose", "1286=Booklet"}, {}, 1, 0, 0, 1, 1, 0, 3, "@PJL SET DUPLEX=ON"},
        {"booklet opening right with a border",
         {"--choose", "1286=Booklet", "--click", "1128", "--choose", "1590=Booklet Right", "--check", "1406=1",
          "--press", "ok"},
         {"1286 ComboBox \"Booklet\""},
         1,
         0,
         0,
         1,
         2,
         1,
         3,
         "@PJL SET DUPLEX=ON"},
    };
    std::vector<std::string> pages;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path devmode = scratch_ / "layout.dm";
        std::vector<std::string> steps = {"--tab", "Layout"};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        steps.insert(steps.end(), {"--dump", "--press", "ok", "--save", devmode.string()});
        const auto run = Sheet(steps);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("message "), std::string::npos) << run.output;
        for (const std::string& line : c.shown) EXPECT_NE(run.output.find(line), std::string::npos) << line;
        const std::string saved = zt::ReadWholeFile(devmode);
        ASSERT_GE(saved.size(), sizeof(DriverDevMode));
        const OEMDEV& o = SavedSettings(saved);
        EXPECT_EQ(o.nNup, c.nup);
        EXPECT_EQ(o.nPageLayout, c.layout);
        EXPECT_EQ(o.bNupBorder_ui, c.border);
        EXPECT_EQ(o.bPageBorder, c.kind);
        EXPECT_EQ(o.nBookletOrder, c.booklet);
        EXPECT_EQ(o.bBookletBorder, c.bookletBorder);
        EXPECT_EQ(o.nDuplex, c.duplex);
        const fs::path job = scratch_ / "layout.prn";
        const auto print = Tool("zprint", {"--devmode", devmode.string(), "--output", job.string()});
        ASSERT_EQ(print.exitCode, 0) << print.output;
        EXPECT_TRUE(Has(zt::SplitPjl(zt::ReadWholeFile(job)).lines, c.pjl));
        pages.push_back(FirstPageRendered(job, scratch_ / ("render" + std::to_string(pages.size()))));
    }
    if (pages[0].empty() && zt::ToolAbsent("the PCL XL interpreter")) GTEST_SKIP();
    // The popups' choices change the printed sheet.
    EXPECT_NE(pages[0], pages[1]);
    EXPECT_NE(pages[2], pages[3]);
}

TEST_F(DocumentPages, StyleAndBookletCancelPutTheSettingsBack) {
    const fs::path devmode = scratch_ / "cancel.dm";
    const auto run =
        Sheet({"--tab",         "Layout",   "--check",      "1779=1",  "--click", "1124",     "--choose",
               "1025=4",        "--check",  "1837=1",       "--press", "cancel",  "--dump",   "--check",
               "1779=0",        "--choose", "1286=Booklet", "--click", "1128",    "--choose", "1590=Booklet Right",
               "--check",       "1406=1",   "--press",      "cancel",  "--press", "ok",       "--save",
               devmode.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("1025 ComboBox \"2 Pages per Sheet\""), std::string::npos) << run.output;
    const std::string saved = zt::ReadWholeFile(devmode);
    ASSERT_GE(saved.size(), sizeof(DriverDevMode));
    const OEMDEV& o = SavedSettings(saved);
    EXPECT_EQ(o.nNup, 1);
    EXPECT_EQ(o.bNup, 0);
    EXPECT_EQ(o.bNupBorder_ui, 0);
    EXPECT_EQ(o.nBookletOrder, 1);
    EXPECT_EQ(o.bBookletBorder, 0);
}

}  // namespace

namespace {

TEST_F(DocumentPages, TheBindingMarginsOfBothSidesReachThePrintedJob) {
    // mm typed for both sides with the stretch mode, against the same two-sided job without margins.
    const std::vector<std::string> twoSided = {"--tab", "Layout", "--choose", "1286=2-Sided Print"};
    std::vector<std::string> steps = twoSided;
    steps.insert(steps.end(),
                 {"--check", "1288=1",  "--click", "1052",    "--click", "1240",    "--type",
                  "1362=12", "--check", "1423=0",  "--type",  "1365=7",  "--click", "1243",
                  "--dump",  "--press", "ok",      "--press", "ok",      "--save",  (scratch_ / "margin.dm").string()});
    const auto run = Sheet(steps);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("message "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("1347 Static \"mm [0...30]\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("1365 Edit \"7\" enabled"), std::string::npos) << run.output;
    const std::string saved = zt::ReadWholeFile(scratch_ / "margin.dm");
    ASSERT_GE(saved.size(), sizeof(DriverDevMode));
    const OEMDEV& o = SavedSettings(saved);
    EXPECT_EQ(o.bBinding, 1);
    EXPECT_EQ(o.byBindingUnit, 0);
    EXPECT_EQ(o.bBindingSame, 0);
    EXPECT_EQ(o.nBindingMode, 1);
    EXPECT_EQ(V(o.nBindingUp), 12);
    EXPECT_EQ(V(o.nBindingUp_Inch), 47);  // (12 x 1000 + 127) / 254
    EXPECT_EQ(V(o.nBindingDown), 7);
    EXPECT_EQ(V(o.nBindingDown_Inch), 28);

    std::vector<std::string> plain = twoSided;
    plain.insert(plain.end(), {"--press", "ok", "--save", (scratch_ / "plain.dm").string()});
    ASSERT_EQ(Sheet(plain).exitCode, 0);
    std::string pages[2];
    const char* names[2] = {"margin", "plain"};
    for (int k = 0; k < 2; ++k) {
        const fs::path job = scratch_ / (std::string(names[k]) + ".prn");
        const auto print = Tool(
            "zprint", {"--devmode", (scratch_ / (std::string(names[k]) + ".dm")).string(), "--output", job.string()});
        ASSERT_EQ(print.exitCode, 0) << print.output;
        pages[k] = FirstPageRendered(job, scratch_ / names[k]);
    }
    if (pages[0].empty() && zt::ToolAbsent("the PCL XL interpreter")) GTEST_SKIP();
    EXPECT_NE(pages[0], pages[1]);  // the margin moves the printed page

    // Cancel puts the margins back; in mm a too-large value is refused at OK with the front limits.
    const auto refused = Sheet({"--tab", "Layout", "--choose", "1286=2-Sided Print", "--check", "1288=1", "--click",
                                "1052", "--click", "1240", "--type", "1362=31", "--press", "ok", "--press", "cancel"});
    EXPECT_NE(refused.output.find("Enter a binding margin from 0 mm to 30 mm."), std::string::npos) << refused.output;
}

}  // namespace

namespace {

TEST_F(DocumentPages, ThePrintPositionPopupStoresItsChoiceAndCancelKeepsTheOldOne) {
    const struct {
        const char* what;
        const char* then;  // a click after the top edge (null: none)
        const char* button;
        BYTE position;
        const char* checked;  // the radio checked before the button
    } cases[] = {
        {"top edge, cancelled", nullptr, "cancel", 1, "1892 Button \"Top Edge\""},
        {"top edge, OK", nullptr, "ok", 0, "1892 Button \"Top Edge\""},
        {"back edge, OK", "1894", "ok", 2, "1894 Button \"Back Edge\""},
        {"Default after the top edge, OK", "1032", "ok", 1, "1893 Button \"Center\""}};  // the centre is the default
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path devmode = scratch_ / "position.dm";
        std::vector<std::string> steps = {"--tab", "Layout", "--click", "1204", "--click", "1892"};
        if (c.then) steps.insert(steps.end(), {"--click", c.then});
        steps.insert(steps.end(), {"--dump", "--press", c.button, "--press", "ok", "--save", devmode.string()});
        const auto run = Sheet(steps);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(std::string(c.checked) + " enabled visible checked"), std::string::npos)
            << run.output;
        const std::string saved = zt::ReadWholeFile(devmode);
        ASSERT_GE(saved.size(), sizeof(DriverDevMode));
        EXPECT_EQ(SavedSettings(saved).nPrintPosition, c.position);
    }
}

}  // namespace

namespace {

TEST_F(DocumentPages, OneSidedPrintingBindsBothSidesAlikeAndCancelRestoresTheBackMargin) {
    // Two-sided first, with different margins, so that the back margin has its own value.
    const fs::path devmode = scratch_ / "one-sided.dm";
    const auto run = Sheet({"--tab",         "Layout",  "--choose", "1286=2-Sided Print",
                            "--check",       "1288=1",  "--click",  "1052",
                            "--click",       "1240",    "--type",   "1362=12",
                            "--check",       "1423=0",  "--type",   "1365=7",
                            "--press",       "ok",      "--choose", "1286=1-Sided Print",
                            "--click",       "1052",    "--dump",   "--press",
                            "cancel",        "--press", "ok",       "--save",
                            devmode.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The popup shows the back bound like the front, with the back controls and the check box disabled.
    EXPECT_NE(run.output.find("1423 Button \"Same as Front Side\" disabled visible checked"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("1365 Edit \"12\" disabled"), std::string::npos) << run.output;
    const std::string saved = zt::ReadWholeFile(devmode);
    ASSERT_GE(saved.size(), sizeof(DriverDevMode));
    const OEMDEV& o = SavedSettings(saved);
    EXPECT_EQ(o.bBindingSame, 0);
    EXPECT_EQ(V(o.nBindingDown), 7);
    EXPECT_EQ(V(o.nBindingUp), 12);
}

}  // namespace

namespace {

// The Binding Margin popup's unit switches, limits and OK/Cancel, each case from a fresh popup
// (0 to 30 mm on this model, 0.00 to 1.18 inch): the front edit after the steps, the message an OK
// showed, and what the sheet's OK then stored.
TEST_F(DocumentPages, TheBindingMarginPopupConvertsClampsAndRefusesAsItsUnitSays) {
    const struct {
        const char* what;
        std::vector<std::string> steps;  // inside the popup, before it is left
        const char* front;               // the front edit at the end
        const char* message;             // null: OK closed the popup
        int up, upInch;                  // -1: the settings before
    } cases[] = {
        {"10 mm shown in inch and back",
         {"--click", "1240", "--type", "1362=10", "--click", "1241", "--click", "1240"},
         "10",
         nullptr,
         10,
         39},
        {"10 mm in inch", {"--click", "1240", "--type", "1362=10", "--click", "1241"}, "0.39", nullptr, 10, 39},
        {"too much inch clamped by the switch",
         {"--click", "1241", "--type", "1362=10", "--click", "1240"},
         "30",
         nullptr,
         30,
         118},
        {"inch above its limit at OK",
         {"--click", "1241", "--type", "1362=1.19"},
         "1.19",
         "Enter a binding margin from 0.00 inch to 1.18 inch.",
         -1,
         -1},
        {"mm above its limit at OK",
         {"--click", "1240", "--type", "1362=31"},
         "31",
         "Enter a binding margin from 0 mm to 30 mm.",
         -1,
         -1},
    };
    const fs::path devmode = scratch_ / "margin.dm";
    const OEMDEV before = OemOfSaved(RunAndSave({"docprops", "ZELTOR TL8810"}, devmode));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> steps = {"docprops", "ZELTOR TL8810", "--tab",   "Layout",
                                          "--check",  "1288=1",        "--click", "1052"};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        steps.insert(steps.end(), {"--dump", "--press", "ok"});
        // A refused OK keeps the popup: Cancel leaves it, and the settings stay as they were.
        if (c.message) steps.insert(steps.end(), {"--press", "cancel"});
        zt::ProgramRun run;
        const OEMDEV o = OemOfSaved(RunAndSave(steps, devmode, &run));
        EXPECT_NE(run.output.find(std::string("  1362 Edit \"") + c.front + "\""), std::string::npos) << run.output;
        if (c.message) {
            EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
            EXPECT_NE(run.output.find("stayed open"), std::string::npos) << run.output;
        }
        EXPECT_EQ(V(o.nBindingUp), c.up < 0 ? V(before.nBindingUp) : c.up);
        EXPECT_EQ(V(o.nBindingUp_Inch), c.upInch < 0 ? V(before.nBindingUp_Inch) : c.upInch);
        // One-sided printing: the back follows the front.
        EXPECT_EQ(V(o.nBindingDown), V(o.nBindingUp));
    }
}

}  // namespace

namespace {

// The Perfect Binding popup's spine width (1.0 to 30.0 mm on this model, edited for covers printed on
// the spine side): within the limits it is stored in tenths, outside them OK shows the limits and the
// popup stays, and Cancel keeps the width the sheet had.
TEST_F(DocumentPages, ThePerfectBindingSpineWidthKeepsToItsLimits) {
    const struct {
        const char* what;
        const char* typed;
        bool cancel;
        bool refused;
        int stored;  // -1: the width before
    } cases[] = {
        {"within", "12.5", false, false, 125},  {"the upper limit", "30.0", false, false, 300},
        {"above", "45.0", false, true, -1},     {"below", "0.5", false, true, -1},
        {"cancelled", "20.0", true, false, -1},
    };
    const fs::path devmode = scratch_ / "spine.dm";
    const OEMDEV before = OemOfSaved(RunAndSave({"docprops", "ZELTOR TL8810"}, devmode));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> steps = {"docprops", "ZELTOR TL8810",
                                          "--tab",    "Finishing",
                                          "--check",  "2304=1",
                                          "--click",  "2305",
                                          "--choose", "2311=Front and back printed",
                                          "--type",   std::string("2319=") + c.typed,
                                          "--press",  c.cancel ? "cancel" : "ok"};
        if (c.refused) steps.insert(steps.end(), {"--press", "cancel"});
        zt::ProgramRun run;
        const OEMDEV o = OemOfSaved(RunAndSave(steps, devmode, &run));
        const bool told = run.output.find(
                              "The value is outside the allowed range.\\n\\nEnter a spine width from 1 mm "
                              "to 30 mm.") != std::string::npos;
        EXPECT_EQ(told, c.refused) << run.output;
        EXPECT_EQ(run.output.find("stayed open") != std::string::npos, c.refused) << run.output;
        EXPECT_EQ(V(o.nSpinWidth_mm), c.stored < 0 ? V(before.nSpinWidth_mm) : c.stored);
    }
}

}  // namespace
