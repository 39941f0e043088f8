// The driver's clipped-text check run through zui as a person runs it ("ClipTest" set, three keys
// held, help asked): every page and popup the gallery opens, of the default model and of each model
// variant the build compiles, reports no text cut by its control, and zui's layout check finds
// everything reachable and no control on another; and texts a person reads on the pages and popups
// say what they mean, through the shipped data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"
#include "test_root.h"
#include "win/spooler.h"

namespace {

namespace fs = std::filesystem;

constexpr char kPrinter[] = "ZELTOR TL8810";

zt::ProgramRun Zui(std::vector<std::string> args) {
    args.insert(args.begin(), (fs::path(zt::BinDir()) / "zui").string());
    return zt::RunProgram(args);
}

void InstallBuildPrinter() {
    const std::string folder = zt::BinDir();
    ASSERT_TRUE(PlatInstallPrinter(u"ZELTOR TL8810", u"ZELTOR TL8810 PCL XL",
                                   std::u16string(folder.begin(), folder.end()).c_str(), u"LPT1:", nullptr));
}

// "default" and the name of every variant in bin/variants.
std::vector<std::string> Models() {
    std::vector<std::string> names{"default"};
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(zt::BinDir()) / "variants", ec))
        if (fs::exists(entry.path() / "ZELTOR_D.ZPD")) names.push_back(entry.path().filename().string());
    std::sort(names.begin() + 1, names.end());
    return names;
}

std::string ModelTestName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (char c : info.param) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return name;
}

// The gallery of the build's printer with the model ("default" or a variant's name) and a check.
zt::ProgramRun Gallery(const std::string& model, const char* check) {
    InstallBuildPrinter();
    if (::testing::Test::HasFatalFailure()) return {};
    std::vector<std::string> args{"gallery", zt::ScratchDir("gallery"), kPrinter, check};
    if (model != "default")
        args.insert(args.end(), {"--model", (fs::path(zt::BinDir()) / "variants" / model / "ZELTOR_D.ZPD").string()});
    return Zui(args);
}

// Each popup a printer page opened whose check did not run or reported a text, with its check line
// (zui runs the driver's check itself on a popup whose help asks for none, such as Media Type Setting).
std::vector<std::string> PrinterPopupsNotChecked(const std::string& output) {
    std::vector<std::string> found;
    std::vector<std::string> lines;
    for (size_t from = 0; from < output.size();) {
        size_t end = output.find('\n', from);
        if (end == std::string::npos) end = output.size();
        lines.push_back(output.substr(from, end - from));
        from = end + 1;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.rfind("popup \"", 0) != 0 || line.find("(printer page ") == std::string::npos) continue;
        const std::string head = "cliptest " + line.substr(0, line.find(" (printer page ")) + ": 0 clipped";
        size_t next = i + 1;
        while (next < lines.size() && lines[next].rfind("cliptest ", 0) != 0) ++next;
        if (next == lines.size() || (lines[next] != head && lines[next] != head + " (checked by zui)"))
            found.push_back(line + " -> " + (next < lines.size() ? lines[next] : ""));
    }
    return found;
}

class ClipTest : public zt::MachineTest, public ::testing::WithParamInterface<std::string> {};
class ClipTestUsage : public zt::MachineTest {};

TEST_P(ClipTest, NoPageOrPopupOfTheModelCutsAText) {
    const zt::ProgramRun run = Gallery(GetParam(), "--cliptest");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("cliptest: 0 clipped texts on"), std::string::npos) << run.output;
    // The check ran on the document pages and on popups, not only on what has no Help button.
    EXPECT_NE(run.output.find("cliptest document page \"Basics\" 200: 0 clipped"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("cliptest popup \"Date, Time and Page Number\""), std::string::npos) << run.output;
    // ... and on My Tab, the printer pages and the popups of the printer pages.
    for (const char* page :
         {"document page \"My Tab\" 800", "printer page \"Configure\" 207", "printer page \"Settings\" 208"})
        EXPECT_NE(run.output.find("cliptest " + std::string(page) + ": 0 clipped"), std::string::npos) << page << "\n"
                                                                                                       << run.output;
    const std::vector<std::string> unchecked = PrinterPopupsNotChecked(run.output);
    EXPECT_TRUE(unchecked.empty()) << ::testing::PrintToString(unchecked);
    // The popups whose help asks for no check are checked by zui, each named by its own template.
    for (const char* popup :
         {"popup \"Version Information\" 186", "popup \"Import Easy Set\" 169", "popup \"Media Type Setting\" "})
        EXPECT_NE(run.output.find("cliptest " + std::string(popup)), std::string::npos) << popup << "\n" << run.output;
    EXPECT_NE(run.output.find("cliptest popup \"Version Information\" 186: 0 clipped (checked by zui)"),
              std::string::npos)
        << run.output;
    // What a variant is made for is opened and checked.
    const struct {
        const char* model;
        const char* line;
    } reached[] = {
        {"default", "cliptest popup \"Header and Footer\" 143: 0 clipped"},
        {"colour-228", "cliptest popup \"Color Adjustment\" 228: 0 clipped"},
        {"colour-229", "cliptest popup \"Color Management Details\" 229: 0 clipped"},
    };
    for (const auto& r : reached) {
        if (GetParam() != r.model) continue;
        EXPECT_NE(run.output.find(r.line), std::string::npos) << r.line << "\n" << run.output;
    }
}

// The layout check over the same pages and popups: every list, list view, combo list and tab row
// reaches all it holds, and no control lies outside its dialog or on another.
class LayoutTest : public zt::MachineTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(LayoutTest, EveryPageAndPopupReachesAllItHoldsAndNoControlLiesOnAnother) {
    const zt::ProgramRun run = Gallery(GetParam(), "--layouttest");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("layouttest: 0 faults on"), std::string::npos) << run.output;
    // The check ran on the pages and on the popups behind them.
    for (const char* line :
         {"layouttest document page \"Basics\" 200: 0 faults", "layouttest printer page \"Configure\" 207: 0 faults",
          "layouttest popup \"Font Settings\" 121: 0 faults"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
}

INSTANTIATE_TEST_SUITE_P(Models, ClipTest, ::testing::ValuesIn(Models()), ModelTestName);

INSTANTIATE_TEST_SUITE_P(Models, LayoutTest, ::testing::ValuesIn(Models()), ModelTestName);

// A variant that is not there, or both ways of naming models at once, are told, not pictured.
TEST_F(ClipTestUsage, AMissingModelOrTwoWaysOfNamingModelsAreRefused) {
    InstallBuildPrinter();
    const std::string dir = zt::ScratchDir("gallery");
    const zt::ProgramRun missing = Zui({"gallery", dir, "--model", dir + "/none/ZELTOR_D.ZPD", "--cliptest"});
    EXPECT_EQ(missing.exitCode, 1) << missing.output;
    EXPECT_NE(missing.output.find("zui: no model-data file " + dir + "/none/ZELTOR_D.ZPD"), std::string::npos)
        << missing.output;
    const zt::ProgramRun both = Zui({"gallery", dir, "--model", "x.ZPD", "--variants"});
    EXPECT_EQ(both.exitCode, 2) << both.output;
    EXPECT_NE(both.output.find("give --model or --variants, not both"), std::string::npos) << both.output;
    const zt::ProgramRun bare = Zui({"gallery", dir, "--model"});
    EXPECT_EQ(bare.exitCode, 2) << bare.output;
}

class PageTexts : public zt::MachineTest {
protected:
    void SetUp() override { InstallBuildPrinter(); }
    static zt::ProgramRun Sheet(std::vector<std::string> steps) {
        steps.insert(steps.begin(), {"docprops", kPrinter});
        return Zui(steps);
    }
    static void ExpectLine(const zt::ProgramRun& run, const std::string& line) {
        EXPECT_NE(run.output.find(line), std::string::npos) << "no \"" << line << "\" in\n" << run.output;
    }
};

// The check itself: on a page it reports each cut text; with the texts mended, none.
TEST_F(PageTexts, TheCheckStepReportsAPageAndAPopup) {
    const zt::ProgramRun run =
        Sheet({"--tab", "Basics", "--cliptest", "--tab", "Watermarks and Forms", "--check", "2114=1", "--click", "2115",
               "--cliptest", "--press", "cancel", "--press", "cancel"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ExpectLine(run, "cliptest page 200 \"Basics\": 0 clipped");
    ExpectLine(run, "\": 0 clipped");
    EXPECT_EQ(run.output.find("Check!!"), std::string::npos) << run.output;
}

// The "1/10" page number reads 1/10 in its sample; the chapter number's range error says what to do
// with a number (its message also serves a password mismatch, so it names both).
TEST_F(PageTexts, PageNumberSampleAndChapterRangeMessage) {
    const zt::ProgramRun run = Sheet({"--tab",    "Watermarks and Forms",
                                      "--check",  "2114=1",
                                      "--click",  "2115",
                                      "--click",  "2550",
                                      "--choose", "2553=1/10",
                                      "--dump",   "--type",
                                      "2555=0",   "--answer",
                                      "ok",       "--press",
                                      "ok",       "--press",
                                      "cancel",   "--press",
                                      "cancel",   "--press",
                                      "cancel"});
    ExpectLine(run, "2560 Edit \"1/10\"");
    ExpectLine(run, "The value is outside the allowed range.");
    ExpectLine(run, "a number must be within its range");
}

// The density group's hidden percent sign is disabled too; User Authentication Settings' hint says what
// the locks do whether or not one is ticked.
TEST_F(PageTexts, HiddenPercentSignAndAuthenticationHint) {
    const zt::ProgramRun density =
        Sheet({"--tab", "Quality", "--click", "1295", "--dump", "--press", "cancel", "--press", "cancel"});
    ExpectLine(density, "  2366 Static \"%\" disabled hidden");
    const zt::ProgramRun auth = Zui({"printerprops", kPrinter, "--tab", "Settings", "--click", "3466", "--dump",
                                     "--press", "cancel", "--press", "cancel"});
    ExpectLine(auth,
               "1016 Static \"A ticked lock fixes that value for every user of this printer; an unticked one lets "
               "each user enter their own.\" enabled visible");
    EXPECT_EQ(auth.output.find("fixed by the printer administrator"), std::string::npos) << auth.output;
}

// Lists and tab rows holding more than they show are listed with the bars or arrows that reach the
// rest, a tab row with the tab chosen; every tab of My Tab Setup's row can be chosen.
TEST_F(PageTexts, OverflowingListsAndTabRowsShowHowTheyScroll) {
    const struct {
        std::vector<std::string> steps;
        std::vector<std::pair<std::string, std::string>> lines;  // the start and the end of a listed line
    } cases[] = {
        {{"docprops", kPrinter, "--tab", "My Tab", "--click", "811", "--dump", "--tab", "Other", "--dump", "--tab",
          "Layout", "--dump", "--layouttest", "--press", "cancel", "--press", "cancel"},
         {{"  843 SysTabControl32", "selected \"Basics\" items 7 scroll arrows"},
          {"  843 SysTabControl32", "selected \"Other\" items 7 scroll arrows"},
          {"  843 SysTabControl32", "selected \"Layout\" items 7 scroll arrows"},
          {"layouttest dialog", "\"My Tab Setup\": 0 faults"}}},
        {{"docprops", kPrinter, "--tab", "Quality", "--click", "1301", "--dump", "--press", "cancel", "--press",
          "cancel"},
         {{"  1496 ListBox", "items 28 scroll vertical"}}},
        {{"docprops", kPrinter, "--tab", "Basics", "--click", "1287", "--dump", "--press", "cancel", "--press",
          "cancel"},
         {{"  1848 SysListView32", "items 7 scroll vertical"}}},
        {{"printerprops", kPrinter, "--tab", "Configure", "--dump", "--press", "cancel"},
         {{"  1078 ListBox", "items 15 scroll vertical"}}},
    };
    for (const auto& c : cases) {
        const zt::ProgramRun run = Zui(c.steps);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        size_t from = 0;
        for (const auto& [start, end] : c.lines) {
            // The lines in order, each found after the one before.
            bool found = false;
            for (size_t at = run.output.find(start, from); at != std::string::npos;
                 at = run.output.find(start, at + 1)) {
                const size_t eol = run.output.find('\n', at);
                const std::string line = run.output.substr(at, eol - at);
                if (line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0) {
                    found = true;
                    from = eol;
                    break;
                }
            }
            EXPECT_TRUE(found) << "no line \"" << start << " ... " << end << "\" in\n" << run.output;
        }
    }
}

// My Tab's child window is My Tab's, not the Other page's it borrows controls from.
TEST_F(PageTexts, MyTabChildCarriesMyTabsCaption) {
    const zt::ProgramRun run = Sheet({"--tab", "My Tab", "--dump", "--press", "cancel"});
    ExpectLine(run, "#32770 \"My Tab\"");
    EXPECT_EQ(run.output.find("#32770 \"Other\""), std::string::npos) << run.output;
}

}  // namespace
