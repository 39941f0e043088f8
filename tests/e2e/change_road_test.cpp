// The change road every document page takes: a typed count outside its range stays as typed until
// the page is left, which shows the range and keeps the sheet on the page; a change the rules refuse
// puts the old value back in the control and in the settings that OK saves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_sheet.h"
#include "win/spooler.h"

namespace {

using namespace zt_pages;

// The refusal's message was shown and the control `id` of the last dump shows the old value.
void ExpectRefused(const zt::ProgramRun& run, const char* message, int id, const char* shown) {
    // The message is sought in the whole output, so it may have come at any step. A text that ends
    // with the answer, such as `-> no`, checks the reply along with the wording.
    EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    // The spaces on both sides keep the number from matching inside a longer one. The first such
    // line is taken, so the steps should dump this control only once.
    const std::string line = "  " + std::to_string(id) + " ";
    const size_t at = run.output.find(line);
    // A failed ASSERT leaves only this helper; the calling loop still goes on to its own checks
    // and clean-up.
    ASSERT_NE(at, std::string::npos) << run.output;
    // If no newline follows, the count is larger than what is left and substr stops at the end of
    // the output.
    const std::string text = run.output.substr(at, run.output.find('\n', at) - at);
    // Only the opening quote is added, so `shown` may be just the start of the control's text. It
    // may also carry its own closing quote and run on into the state: `Staple:" enabled visible
    // unchecked` checks caption and check mark together.
    EXPECT_NE(text.find(std::string("\"") + shown), std::string::npos) << text;
}

// Each case runs twice from the start: first up to a dump with its page still shown, then with a
// move to another tab added. This separates what typing does from what leaving the page does.
TEST_F(DocumentPages, ATypedValueOutOfRangeStaysUntilThePageIsLeftAndThenNamesItsRange) {
    const struct {
        const char* tab;
        std::vector<std::string> before;  // what makes the edit box usable
        int edit;
        const char* typed;
        // Given as the run prints it, with the quotes and with a line break written as a backslash
        // and an n. A zoom typed as 5 must name 25 to 400, copies typed as 0 must name 1 to 9999.
        const char* message;
    } cases[] = {
        {"Finishing",
         {"--check", "1182=1"},
         1184,
         "0",
         "\"The value is outside the allowed range.\\nEnter a number of sets per division from 1 to 999.\""},
        {"Cover Page",
         {"--check", "1216=1"},
         2290,
         "0",
         "\"The value is outside the allowed range.\\nEnter a number from 1 to 999.\""},
        {"Cover Page",
         {"--check", "1157=1"},
         2294,
         "0",
         "\"The value is outside the allowed range.\\nEnter a number from 1 to 999.\""},
        {"Basics",
         {},
         1011,
         "0",
         "\"The value is outside the allowed range.\\nEnter a number of copies from 1 to 9999.\""},
        {"Basics",
         {"--click", "1228"},
         1033,
         "5",
         "\"The value is outside the allowed range.\\nEnter a zoom from 25 to 400 percent.\""},
        {"Layout",
         {"--check", "1294=1"},
         1147,
         "0",
         "\"The page list is not valid. Enter page numbers and ranges such as 1,3-5.\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tab) + " " + std::to_string(c.edit));
        std::vector<std::string> steps = {"--tab", c.tab};
        steps.insert(steps.end(), c.before.begin(), c.before.end());
        steps.insert(steps.end(), {"--type", std::to_string(c.edit) + "=" + c.typed, "--dump"});
        const auto typed = Sheet(steps);
        ASSERT_EQ(typed.exitCode, 0) << typed.output;
        // While the page is shown the text stays as typed and nothing is said yet.
        EXPECT_NE(typed.output.find(Control(c.edit, "Edit", c.typed)), std::string::npos) << typed.output;
        EXPECT_EQ(typed.output.find("message "), std::string::npos) << typed.output;

        // The target has to differ from the page under test, or nothing would be left: Basics
        // moves to Quality, the other pages move to Basics.
        const char* other = std::string(c.tab) == "Basics" ? "Quality" : "Basics";
        steps.insert(steps.end(), {"--tab", other});
        const auto left = Sheet(steps);
        // Here the failing exit is the expected result: the sheet stays on its page, so the step
        // cannot reach the other tab and the run reports that.
        EXPECT_NE(left.exitCode, 0) << left.output;
        EXPECT_NE(left.output.find(std::string("no tab ") + other + " to move to"), std::string::npos) << left.output;
        EXPECT_NE(left.output.find("message \"Setting Error\" " + std::string(c.message) + " -> ok"), std::string::npos)
            << left.output;
    }
}

// Each case makes one change that brings up a message, then looks in two places: the control in
// the dump and the field in the saved settings. Putting back only one of them fails the test.
TEST_F(DocumentPages, AChangeTheRulesRefuseLeavesTheOldValueInTheControlAndTheSavedSettings) {
    const struct {
        const char* what;
        const char* tab;
        // `--answer` stands before the step that raises the question, so the reply is ready when
        // it is asked. The A6 case turns punching on at Finishing first, because the paper size
        // conflicts only with punching that is on.
        std::vector<std::string> steps;
        const char* message;
        int id;
        const char* shown;
        // A plain function pointer, so the lambdas in the table can capture nothing. Each one
        // names what must survive: after the declined A6, bPunch is still 1; after the left
        // staple, bStaple is still 1 although the position reads Off.
        bool (*kept)(const OEMDEV&);
    } cases[] = {
        {"Basics: A6 declined while punching",
         "Finishing",
         {"--check", "1029=1", "--choose", "1050=2 Holes (Top)", "--tab", "Basics", "--answer", "no", "--choose",
          "1000=A6"},
         "Punching is turned off: A6, postcard and envelope sizes are too small to punch.\" -> no",
         1000,
         "Letter",
         [](const OEMDEV& o) { return o.bPunch == 1; }},
        {"Layout: a booklet declined with N-up on",
         "Layout",
         {"--check", "1779=1", "--answer", "no", "--choose", "1286=Booklet"},
         "N-up is turned off: booklet printing places two pages on each side itself.\" -> no",
         1286,
         "1-Sided Print",
         [](const OEMDEV& o) { return o.bNup == 1 && o.nDuplex != 3; }},
        {"Finishing: a left staple refused for the top binding",
         "Finishing",
         {"--check", "1026=1", "--choose", "1047=2 Staples (Left)"},
         "A staple or punch position on the left side does not suit the binding edge.\" -> ok",
         1047,
         "Off",
         [](const OEMDEV& o) { return o.bStaple == 1; }},
        {"Finishing: stapling declined for the centre tray",
         "Finishing",
         {"--choose", "1179=Center Tray", "--answer", "no", "--click", "1026"},
         "The output tray changes to the Finisher Stacker Tray: the Center Tray cannot take stapled sets.\" -> no",
         1026,
         "Staple:\" enabled visible unchecked",
         [](const OEMDEV& o) { return o.bStaple == 0; }},
        {"Quality: Two Colors declined at 1200 dpi",
         "Quality",
         {"--answer", "no", "--choose", "1833=Two Colors"},
         "The resolution changes to 600 dpi: Two Colors prints at 600 dpi only.\" -> no",
         1833,
         "Auto (Color or Mono)",
         [](const OEMDEV& o) { return o.nResoH == 1200; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> steps = {"--tab", c.tab};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        // The dump follows the refused change, so it shows the value the control went back to.
        steps.push_back("--dump");
        zt::ProgramRun run;
        // The command and the printer name must lead the list, ahead of the first `--tab`.
        steps.insert(steps.begin(), {"docprops", "ZELTOR TL8810"});
        const std::string after = RunAndSave(steps, scratch_ / "refused.dm", &run);
        ExpectRefused(run, c.message, c.id, c.shown);
        EXPECT_TRUE(c.kept(OemOfSaved(after))) << run.output;
    }
}

// The popups take the same road: a change the rules refuse is undone in the popup's control and in
// the settings, and what OK then saves is the old value.
TEST_F(DocumentPages, AChangeTheRulesRefuseInAPopupLeavesTheOldValueInThePopupAndTheSavedSettings) {
    using Lines = std::vector<std::pair<std::string, std::string>>;
    const struct {
        const char* what;
        // Each pair holds a line of the model data and the line that replaces it.
        Lines model;                     // the lines of the model's features that make the popup refuse
        std::vector<std::string> steps;  // ending in the popup with the refused change made
        const char* message;
        int id;
        const char* shown;
        // The expected number belongs to the entry in `shown`: Dot Screen 1 goes with 0 for
        // images, Dot Screen 2 with 1 for text and graphics.
        bool (*kept)(const OEMDEV&);
    } cases[] = {
        {"Color Adjustment (tabbed): an image screen the printer does not offer",
         {{"Dlg_ColorAdjust        = TYPE2", "Dlg_ColorAdjust        = TYPE3"}},
         {"--tab", "Quality", "--click", "1295", "--choose", "3397=Dot Screen 2"},
         "\"This screen cannot be used:\\nThe image screen Dot Screen 2 is not available on this printer.\" -> ok",
         3397,
         "Dot Screen 1",
         [](const OEMDEV& o) { return o.nColAdj_ScrImage == 0; }},
        {"Color Adjustment (tabbed): a text and graphics screen the printer does not offer",
         {{"Dlg_ColorAdjust        = TYPE2", "Dlg_ColorAdjust        = TYPE3"}},
         {"--tab", "Quality", "--click", "1295", "--choose", "3445=Line Screen 1"},
         "\"This screen cannot be used:\\nThe text and graphics screen Line Screen 1 is not available on this "
         "printer.\" -> ok",
         3445,
         "Dot Screen 2",
         [](const OEMDEV& o) { return o.nColAdj_ScrTextGraph == 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const std::string folder = zt::DriverFolderWithFeatures(c.model, &error);
        ASSERT_FALSE(folder.empty()) << error;
        // Each byte becomes one UTF-16 unit, which gives the same path only while the folder name
        // is ASCII.
        const std::u16string wide(folder.begin(), folder.end());
        ASSERT_TRUE(PlatInstallPrinter(u"Refusing Popups", u"ZELTOR TL8810", wide.c_str(), u"LPT1:", nullptr));
        std::vector<std::string> steps = {"docprops", "Refusing Popups"};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        // The dump must come before this OK, which closes the popup and takes its controls away.
        steps.insert(steps.end(), {"--dump", "--press", "ok"});
        zt::ProgramRun run;
        const std::string after = RunAndSave(steps, scratch_ / "refused.dm", &run);
        ExpectRefused(run, c.message, c.id, c.shown);
        EXPECT_TRUE(c.kept(OemOfSaved(after))) << run.output;
        // The next case installs a printer under the same name with its own model data, so this
        // one has to go first.
        ASSERT_TRUE(PlatRemovePrinter(u"Refusing Popups"));
    }
}

}  // namespace
