// The Layout and Finishing pages of the installed printer's document properties as a person uses
// them through zui: their controls after opening and what a tick enables, changes that reach the
// printed job (and the pages a booklet prints), a finishing choice the settings' rules question,
// the chapter pages the page tidies or refuses, and the preview that follows the choices.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document_sheet.h"
#include "pjl_lines.h"
#include "raster.h"
#include "spool_render.h"
#include "test_root.h"

namespace {

using namespace zt_pages;

// The dump line of a control starts with its id, class and text and goes on with its state.
bool Shows(const std::string& output, int id, const char* cls, const char* text, const char* state) {
    // The two spaces before the id keep 1025 from matching the end of a longer number, and the
    // closing quote makes the text match whole. The state is open at its end: "enabled visible"
    // also matches a line that goes on with "selected" or "items".
    const std::string line = "  " + std::to_string(id) + " " + cls + " \"" + text + "\" " + state;
    return output.find(line) != std::string::npos;
}

// Works in two passes: one dump of each page is held against the table of opening states, then
// every tick is tried in a sheet of its own and the state of its detail control is read from the
// dump.
TEST_F(DocumentPages, LayoutAndFinishingShowTheirSettingsAndTicksEnableTheirDetails) {
    const struct {
        const char* tab;
        int id;
        const char* cls;
        const char* text;
        const char* state;
    } opened[] = {
        {"Layout", 1779, "Button", "N-up or Poster", "enabled visible unchecked"},
        {"Layout", 1025, "ComboBox", "2 Pages per Sheet", "disabled visible selected \"2 Pages per Sheet\" items 8"},
        {"Layout", 1286, "ComboBox", "1-Sided Print", "enabled visible selected \"1-Sided Print\" items 4"},
        {"Layout", 1128, "Button", "Booklet...", "disabled visible"},
        {"Layout", 1046, "ComboBox", "Auto", "enabled visible selected \"Auto\" items 4"},
        {"Layout", 1294, "Button", "Chapter Division", "enabled visible unchecked"},
        {"Layout", 1147, "Edit", "", "disabled visible"},
        {"Layout", 1052, "Button", "Settings...", "disabled visible"},
        {"Finishing", 1026, "Button", "Staple:", "enabled visible unchecked"},
        {"Finishing", 1047, "ComboBox", "Off", "disabled visible selected \"Off\" items 7"},
        {"Finishing", 1050, "ComboBox", "Off", "disabled visible selected \"Off\" items 10"},
        {"Finishing", 1053, "ComboBox", "Off", "disabled visible selected \"Off\" items 5"},
        {"Finishing", 1179, "ComboBox", "Auto", "enabled visible selected \"Auto\" items 5"},
        {"Finishing", 1144, "ComboBox", "Face Down (Page 1 First)", "enabled visible"},
        {"Finishing", 1184, "Edit", "1", "disabled visible"},
        {"Finishing", 1186, "Static", "(1 - 999)", "disabled visible"},
        {"Finishing", 2305, "Button", "Settings...", "disabled visible"},
    };
    // Each tick with the detail it enables.
    const struct {
        // A row names the page, the id of the check box, and the id and class of the control it
        // enables: on Layout, ticking 1779 enables the ComboBox 1025, which the table above
        // expects disabled at opening.
        const char* tab;
        int check;
        int detail;
        const char* cls;
    } ticks[] = {
        {"Layout", 1779, 1025, "ComboBox"},    {"Layout", 1294, 1147, "Edit"},
        {"Layout", 1288, 1052, "Button"},      {"Finishing", 1026, 1047, "ComboBox"},
        {"Finishing", 1029, 1050, "ComboBox"}, {"Finishing", 1037, 1053, "ComboBox"},
        {"Finishing", 1182, 1184, "Edit"},     {"Finishing", 2304, 2305, "Button"},
    };
    for (const char* tab : {"Layout", "Finishing"}) {
        SCOPED_TRACE(tab);
        const auto run = Sheet({"--tab", tab, "--dump"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // Both pages share one table, so the rows of the other page are passed over; its controls
        // are not looked for in this dump.
        for (const auto& c : opened)
            if (std::string(c.tab) == tab) {
                EXPECT_TRUE(Shows(run.output, c.id, c.cls, c.text, c.state)) << c.id << run.output;
            }
    }
    // One tick at a time: some ticks exclude others (a perfect-bound book is neither stapled nor punched).
    for (const auto& t : ticks) {
        SCOPED_TRACE(t.check);
        const auto run = Sheet({"--tab", t.tab, "--check", std::to_string(t.check) + "=1", "--dump"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // The text of the detail control is left open because a tick may change it. The newline in
        // front ties the id to the start of a line, so the match cannot begin inside another
        // control's text.
        const std::string line = "\n  " + std::to_string(t.detail) + " " + t.cls + " \"";
        const size_t at = run.output.find(line);
        ASSERT_NE(at, std::string::npos) << t.detail << run.output;
        // The match begins at the newline before the wanted line. With that at 100 and the next
        // newline at 150, the line starts at 101 and is 49 characters long. Should no newline
        // follow, substr cuts the length to what is left.
        const std::string shown = run.output.substr(at + 1, run.output.find('\n', at + 1) - at - 1);
        EXPECT_NE(shown.find("\" enabled visible"), std::string::npos) << shown;
    }
}

// Takes each choice the whole way: the sheet's steps, OK, the settings saved to a file, a job
// printed with that file, and the PJL lines found in the job.
TEST_F(DocumentPages, ChangesOnLayoutAndFinishingReachThePrintedJob) {
    const struct {
        const char* what;
        // The order matters. A tick comes before the choice in the list it enables, and in the
        // first case the binding is set to Left before the left staples and holes, since a left
        // staple under the top binding is refused.
        std::vector<std::string> steps;
        // Lines the job must contain, in any order; others are not looked at. The last case shows
        // a conversion: 10-3,1 is typed, and the job carries the range turned round, written out
        // and sorted as 1,3,4 and on to 10.
        std::vector<const char*> lines;
    } cases[] = {
        {"4-up, two-sided, bound left, stapled and punched left",
         {"--tab",    "Layout",
          "--check",  "1779=1",
          "--choose", "1025=4 Pages per Sheet",
          "--choose", "1286=2-Sided Print",
          "--choose", "1046=Left",
          "--tab",    "Finishing",
          "--check",  "1026=1",
          "--choose", "1047=2 Staples (Left)",
          "--check",  "1029=1",
          "--choose", "1050=2 Holes (Left)"},
         {"@PJL SET QZNUP=4UP", "@PJL SET DUPLEX=ON", "@PJL SET BINDING=LONGEDGE", "@PJL SET QZBINDING=LEFT",
          "@PJL SET QZSTAPLE=ANY2POINTPITCH3", "@PJL SET QZFINISH=ANY2POINT", "@PJL SET QZPUNCH=2"}},
        {"bi-fold",
         {"--tab", "Finishing", "--check", "1037=1", "--choose", "1053=Bi-Fold"},
         {"@PJL SET QZFOLDING=HALFFOLDOUT", "@PJL SET OUTBIN=AUTO"}},
        {"C-fold",
         {"--tab", "Finishing", "--check", "1037=1", "--choose", "1053=C-Fold (Tri-Fold In)"},
         {"@PJL SET QZFOLDING=LETTERFOLDIN"}},
        {"Z-fold",
         {"--tab", "Finishing", "--check", "1037=1", "--choose", "1053=Z-Fold (Tri-Fold Out)"},
         {"@PJL SET QZFOLDING=ZIGZAGFOLDOUT"}},
        {"Z-fold of a half sheet",
         {"--tab", "Finishing", "--check", "1037=1", "--choose", "1053=Z-Fold Half Sheet"},
         {"@PJL SET QZFOLDING=ZFOLD2"}},
        {"face up, divided every 5 sheets",
         {"--tab", "Finishing", "--choose", "1144=Face Up (Last Page First)", "--check", "1182=1", "--type", "1184=5"},
         {"@PJL SET QZOUTPUTORDER=FACEUPNONE", "@PJL SET QZDIVIDE=5"}},
        {"a trimmed fold, center erase, stacking, tandem, alternate sets",
         {"--tab", "Finishing", "--check", "1037=1", "--choose", "1053=Bi-Fold", "--check", "1044=1", "--check",
          "1781=1", "--check", "1183=1", "--check", "1055=1", "--choose", "2118=Alternate per Set"},
         {"@PJL SET QZTRIM=ON", "@PJL SET QZCENTERERASE=ON", "@PJL SET QZPILEMODE=ON", "@PJL SET QZTANDEM=ON",
          "@PJL SET QZARRANGEMENT=ALTERNATE"}},
        {"chapters in any order",
         {"--tab", "Layout", "--check", "1294=1", "--type", "1147=10-3,1"},
         {"@PJL SET QZCHAPTER=\"1,3,4,5,6,7,8,9,10\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case saves to this same name. The exit code is asserted before printing, so a
        // failed sheet ends the test and the settings of the case before are not printed in its
        // place.
        const fs::path devmode = scratch_ / "changed.dm";
        std::vector<std::string> steps = c.steps;
        steps.insert(steps.end(), {"--press", "ok", "--save", devmode.string()});
        const auto run = Sheet(steps);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // A message would mean that a rule had questioned or refused a choice, and the job would
        // then no longer show the steps as given.
        EXPECT_EQ(run.output.find("message "), std::string::npos) << run.output;
        const zt::PjlJob job = PrintWith(devmode);
        for (const char* line : c.lines) EXPECT_TRUE(Has(job.lines, line)) << line;
    }
}

TEST_F(DocumentPages, ABookletPrintsTheThreeDemoPagesOnBothSidesOfOneSheet) {
    // The sides can be counted only by rendering the job, so the test needs the interpreter and
    // may be skipped without it.
    if (zt::InterpreterPath().empty() && zt::ToolAbsent("the PCL XL interpreter")) GTEST_SKIP();
    const struct {
        const char* type;
        const char* duplex;
        // Three demo pages printed on one side fill three sides. A booklet puts two pages on each
        // side, so the three take the four places of a single sheet, one of them empty, and make
        // two sides.
        size_t sides;
    } cases[] = {{"1-Sided Print", "@PJL SET DUPLEX=OFF", 3}, {"Booklet", "@PJL SET DUPLEX=ON", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const fs::path devmode = scratch_ / "booklet.dm";
        const auto run = Sheet({"--tab", "Layout", "--choose", std::string("1286=") + c.type, "--press", "ok", "--save",
                                devmode.string()});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // Printing has to come before the rendering, which reads the job from job.prn in the
        // scratch folder.
        EXPECT_TRUE(Has(PrintWith(devmode).lines, c.duplex));
        const zt::Rendered r = zt::RenderSpoolFile((scratch_ / "job.prn").string(), (scratch_ / "sides").string());
        EXPECT_TRUE(r.ok) << r.output;
        // A rendered page is one printed side of a sheet, not one page of the document, which is
        // why the booklet gives fewer than three.
        EXPECT_EQ(r.pages.size(), c.sides) << r.output;
    }
}

TEST_F(DocumentPages, FinishingChoicesThatTheRulesQuestionAskOrAreRefused) {
    // The beginning common to the rules' questions, left open so that a case can add its own
    // sentence and the answer given. The doubled backslash is meant: the output shows a line break
    // in a message as a backslash and an n, on one line.
    const std::string ask =
        "message \"Confirm Change\" \"Changing this setting also changes related settings. \\nDo "
        "you want to continue?\\n";
    const struct {
        const char* what;
        // The answer stands before the step that raises the question, so that it is ready when the
        // message appears. The conflict case gives none, as its message only informs and is closed
        // with OK.
        std::vector<std::string> steps;
        std::string message;
        // The control that shows the outcome, which need not be the one changed: after "no" it is
        // the staple box, still unchecked, and after "yes" the tray list, which has moved to the
        // Finisher Stacker Tray.
        int id;
        const char* cls;
        const char* text;
        const char* state;
    } cases[] = {
        {"stapling refused for the centre tray stays off",
         {"--choose", "1179=Center Tray", "--answer", "no", "--click", "1026"},
         ask +
             "The output tray changes to the Finisher Stacker Tray: the Center Tray cannot take stapled sets.\" -> no",
         1026,
         "Button",
         "Staple:",
         "enabled visible unchecked"},
        {"stapling accepted moves the tray",
         {"--choose", "1179=Center Tray", "--answer", "yes", "--click", "1026"},
         ask +
             "The output tray changes to the Finisher Stacker Tray: the Center Tray cannot take stapled sets.\" -> yes",
         1179,
         "ComboBox",
         "Finisher Stacker Tray",
         "enabled visible"},
        {"a folded set goes to the booklet tray",
         {"--check", "1037=1", "--choose", "1053=Bi-Fold", "--answer", "yes", "--choose", "1179=Finisher Top Tray"},
         ask + "The output tray changes to the Booklet Tray: folded sets are delivered only there.\" -> yes",
         1179,
         "ComboBox",
         "Booklet Tray",
         "enabled visible"},
        {"a left staple does not suit the top binding",
         {"--check", "1026=1", "--choose", "1047=2 Staples (Left)"},
         "message \"Settings Conflict\" \"This change cannot be made:\\nA staple or punch position on the left "
         "side does not suit the binding edge.\" -> ok",
         1047,
         "ComboBox",
         "Off",
         "enabled visible selected \"Off\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> steps = {"--tab", "Finishing"};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        // The dump comes last, after the message has been answered, so it shows what the page made
        // of the answer. In the conflict case the list is back at Off but still enabled.
        steps.push_back("--dump");
        const auto run = Sheet(steps);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_TRUE(Shows(run.output, c.id, c.cls, c.text, c.state)) << run.output;
    }
}

// A paper chosen on Basics that the rules refuse with punching on: "No" keeps the old paper and the punch,
// "Yes" takes the paper and turns punching off; the printed job says which.
TEST_F(DocumentPages, APaperTheRulesQuestionOnBasicsKeepsOrGivesUpThePunch) {
    const struct {
        // One answer decides paper and punch together: "no" must print Letter size with two holes,
        // "yes" A6 with none. Both lines are checked, so A6 with the punch still on would fail.
        const char* answer;
        const char* paper;
        const char* punch;
    } cases[] = {{"no", "@PJL SET PAPER=8half11", "@PJL SET QZPUNCH=2"},
                 {"yes", "@PJL SET PAPER=A6", "@PJL SET QZPUNCH=OFF"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const fs::path devmode = scratch_ / "changed.dm";
        const auto run =
            Sheet({"--tab", "Finishing", "--check", "1029=1", "--choose", "1050=2 Holes (Top)", "--tab", "Basics",
                   "--answer", c.answer, "--choose", "1000=A6", "--press", "ok", "--save", devmode.string()});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // The end of the message carries the answer that was used, so this also shows that the
        // question was asked once the paper was chosen and got this case's reply.
        EXPECT_NE(
            run.output.find("Punching is turned off: A6, postcard and envelope sizes are too small to punch.\" -> " +
                            std::string(c.answer)),
            std::string::npos)
            << run.output;
        const zt::PjlJob job = PrintWith(devmode);
        EXPECT_TRUE(Has(job.lines, c.paper)) << c.paper;
        EXPECT_TRUE(Has(job.lines, c.punch)) << c.punch;
    }
}

TEST_F(DocumentPages, ChapterPagesAreTidiedOrKeepTheSheetOnLayout) {
    // Leaving the page is what tidies the list, so the steps go to Finishing and back before the
    // edit is read. Typed as 10-3,1 it reads 1,3-10: the range is turned round and sorted but kept
    // as a range, while the printed job lists every page.
    const auto tidied = Sheet(
        {"--tab", "Layout", "--check", "1294=1", "--type", "1147=10-3,1", "--tab", "Finishing", "--tab", "Layout"});
    ASSERT_EQ(tidied.exitCode, 0) << tidied.output;
    EXPECT_NE(tidied.output.find(Control(1147, "Edit", "1,3-10")), std::string::npos) << tidied.output;
    // An entry that is no valid page and an empty one get different messages: 0 is not a page
    // number, and an empty edit counts as missing information while Chapter Division is ticked.
    const struct {
        const char* typed;
        const char* message;
    } refused[] = {
        {"0", "\"The page list is not valid. Enter page numbers and ranges such as 1,3-5.\""},
        {"", "\"Required information is missing.\\nEnter the pages where chapters start.\""},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.typed);
        const auto run = Sheet(
            {"--tab", "Layout", "--check", "1294=1", "--type", std::string("1147=") + c.typed, "--tab", "Finishing"});
        EXPECT_NE(run.output.find(std::string("message \"Setting Error\" ") + c.message), std::string::npos)
            << run.output;
        // The refusal keeps the sheet on Layout, so the step to Finishing finds no such page to
        // move to and the run ends with a non-zero code. Here that failure is the expected result.
        EXPECT_NE(run.output.find("no tab Finishing to move to"), std::string::npos) << run.output;
        EXPECT_NE(run.exitCode, 0) << run.output;
    }
}

// The pixels of the preview pane (the page's top left, in the page's pixels) that two pictures differ in.
int PreviewPixelsChanged(const plat::raster::Surface& a, const plat::raster::Surface& b) {
    int changed = 0;
    // The pane is 211 pixels wide and 244 high, 51484 in all. The loops also stop at the edge of
    // the smaller picture, so a picture cut short lowers the count instead of being read past its
    // end.
    for (int y = 29; y < 273 && y < a.height() && y < b.height(); ++y)
        for (int x = 20; x < 231 && x < a.width() && x < b.width(); ++x)
            if (a.ToRgb(a.Get(x, y)) != b.ToRgb(b.Get(x, y))) ++changed;
    return changed;
}

TEST_F(DocumentPages, ThePreviewFollowsLayoutAndFinishingChoices) {
    const struct {
        const char* what;
        std::vector<std::string> steps;
        // The limits are low on purpose for marks that cover little of the pane, 8 for two staples
        // and 40 for three holes, while a new sheet layout has to change 1000 of its 51484 pixels.
        int changed;  // at least so many pixels: another sheet, or the staples or holes on it
    } cases[] = {
        {"booklet", {"--tab", "Layout", "--choose", "1286=Booklet"}, 1000},
        {"4-up", {"--tab", "Layout", "--check", "1779=1", "--choose", "1025=4 Pages per Sheet"}, 1000},
        {"two staples at the top", {"--tab", "Finishing", "--check", "1026=1", "--choose", "1047=2 Staples (Top)"}, 8},
        {"three holes at the top", {"--tab", "Finishing", "--check", "1029=1", "--choose", "1050=3 Holes (Top)"}, 40},
    };
    // Runs the steps in a sheet of its own and reads back the page's picture. The lambda returns a
    // value, so it cannot use ASSERT, which returns nothing; after a failed read the caller's
    // check of Valid stops the test.
    auto picture = [this](std::vector<std::string> steps, const char* name) {
        const fs::path png = scratch_ / name;
        steps.insert(steps.end(), {"--page-png", png.string()});
        const auto run = Sheet(steps);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        plat::raster::Surface s;
        std::string error;
        EXPECT_TRUE(plat::raster::ReadPng(png.string(), s, &error)) << error;
        return s;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first two steps must be "--tab" and the page's name in every case: they alone give
        // the picture of the same page before the choice, so both pictures show one page and
        // differ by the steps that follow.
        const plat::raster::Surface before = picture({c.steps[0], c.steps[1]}, "before.png");
        const plat::raster::Surface after = picture(c.steps, "after.png");
        ASSERT_TRUE(before.Valid() && after.Valid());
        EXPECT_GE(PreviewPixelsChanged(before, after), c.changed);
    }
}

}  // namespace
