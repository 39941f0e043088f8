// The Tab Paper Settings and Caption Detail popups of the Per Page Setting dialog through zui: the
// gap limit each paper and tab count gives, the gap controls of a single tab, the range messages at
// OK that keep the popup open, what OK keeps and what Cancel puts back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_sheet.h"

namespace {

using namespace zt_pages;

bool Shows(const std::string& out, const std::string& line) { return out.find(line) != std::string::npos; }

// Cover Page, per-page settings on, the Per Page Setting dialog open.
const std::vector<std::string> kPerPage = {"--tab", "Cover Page", "--check", "1159=1", "--click", "1215"};

TEST_F(DocumentPages, TheTabPaperPopupLimitsTheGapByPaperAndTabCount) {
    const struct {
        const char* what;
        std::vector<std::string> steps;
        const char* gap;       // the gap edit and its state
        const char* gapRange;  // the gap's range text and its state
    } cases[] = {
        {"Letter tab, 12 tabs", {"--choose", "1002=12"}, "\"5\" enabled", "\"mm [0...17]\" enabled"},
        {"A4 tab, 12 tabs", {"--choose", "1000=A4", "--choose", "1002=12"}, "\"5\" enabled", "\"mm [0...18]\" enabled"},
        {"A4 tab, 9 tabs", {"--choose", "1000=A4", "--choose", "1002=9"}, "\"5\" enabled", "\"mm [0...20]\" enabled"},
        {"one tab has no gap", {"--choose", "1002=1 tab"}, "\"0\" disabled", "\"mm [0...20]\" disabled"},
        {"a gap of 18 cut to the limit of 15 tabs",
         {"--choose", "1002=11", "--type", "1654=18", "--choose", "1002=15"},
         "\"14\" enabled",
         "\"mm [0...14]\" enabled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> steps = kPerPage;
        steps.insert(steps.end(), {"--click", "1109"});
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        steps.insert(steps.end(), {"--dump", "--press", "cancel", "--press", "cancel"});
        const auto run = Sheet(steps);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(Shows(run.output, std::string("1654 Edit ") + c.gap + " visible")) << run.output;
        EXPECT_TRUE(Shows(run.output, std::string("1655 Static ") + c.gapRange + " visible")) << run.output;
    }
}

// Each case edits the popup, presses OK (Cancel after a message), opens it again and looks.
TEST_F(DocumentPages, TheTabPaperPopupRefusesOutOfRangeAndKeepsOrRestoresItsValues) {
    const struct {
        const char* what;
        std::vector<std::string> steps;
        const char* message;   // null: OK closed the popup
        const char* above;     // the space above when opened again
        const char* position;  // the text position when opened again
    } cases[] = {
        {"kept by OK", {"--type", "1645=20", "--type", "1656=-5", "--press", "ok"}, nullptr, "20", "-5"},
        {"put back by Cancel", {"--type", "1645=20", "--type", "1656=-5", "--press", "cancel"}, nullptr, "15", "0"},
        {"space above too large",
         {"--type", "1645=51", "--press", "ok", "--press", "cancel"},
         "Enter a space above the first tab from 0 mm to 50 mm.",
         "15",
         "0"},
        {"gap above its limit",
         {"--type", "1654=25", "--press", "ok", "--press", "cancel"},
         "Enter a gap between the tabs from 0 mm to 20 mm.",
         "15",
         "0"},
        {"text position below its limit",
         {"--type", "1656=-11", "--press", "ok", "--press", "cancel"},
         "-10",
         "15",
         "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> steps = kPerPage;
        steps.insert(steps.end(), {"--click", "1109"});
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        steps.insert(steps.end(), {"--click", "1109", "--dump", "--press", "cancel", "--press", "cancel"});
        const auto run = Sheet(steps);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        if (c.message) {
            EXPECT_TRUE(Shows(run.output, c.message)) << run.output;
            EXPECT_TRUE(Shows(run.output, "stayed open")) << run.output;
        } else {
            EXPECT_FALSE(Shows(run.output, "message ")) << run.output;
        }
        const size_t again = run.output.rfind("dump dialog 0 \"Tab Paper Settings\"");
        ASSERT_NE(again, std::string::npos) << run.output;
        const std::string last = run.output.substr(again);
        EXPECT_TRUE(Shows(last, std::string("1645 Edit \"") + c.above + "\"")) << run.output;
        EXPECT_TRUE(Shows(last, std::string("1656 Edit \"") + c.position + "\"")) << run.output;
    }
}

}  // namespace

namespace {

using namespace zt_pages;

// Tab Text Details of a tab-paper entry: its choices kept by OK, put back by Cancel, and Default giving
// the caption's own defaults back while the caption text stays.
TEST_F(DocumentPages, TheCaptionDetailPopupKeepsRestoresAndDefaultsItsChoices) {
    const std::vector<std::string> edits = {"--choose", "1664=Upside down", "--choose", "1665=Top",
                                            "--choose", "3295=Red",         "--type",   "1672=20"};
    const struct {
        const char* what;
        std::vector<std::string> close;
        bool kept;
    } cases[] = {
        {"OK", {"--press", "ok"}, true},
        {"Cancel", {"--press", "cancel"}, false},
        {"Default, then OK", {"--click", "1032", "--press", "ok"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> steps = kPerPage;
        steps.insert(steps.end(), {"--click", "1102", "--type", "1614=5", "--choose", "1609=Tab Paper\tNo Tab Paper",
                                   "--choose", "1610=Tab Paper Set 1", "--type", "1146=Results", "--click", "1620"});
        steps.insert(steps.end(), edits.begin(), edits.end());
        steps.insert(steps.end(), c.close.begin(), c.close.end());
        steps.insert(steps.end(), {"--click", "1620", "--dump", "--press", "cancel", "--dump", "--press", "cancel",
                                   "--press", "cancel"});
        const auto run = Sheet(steps);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_FALSE(Shows(run.output, "message ")) << run.output;
        const size_t again = run.output.rfind("dump dialog 0 \"Tab Text Details\"");
        ASSERT_NE(again, std::string::npos) << run.output;
        const std::string last = run.output.substr(again);
        EXPECT_TRUE(Shows(last, c.kept ? "1664 ComboBox \"Upside down\"" : "1664 ComboBox \"Normal\"")) << run.output;
        EXPECT_TRUE(Shows(last, c.kept ? "1665 ComboBox \"Top\"" : "1665 ComboBox \"Middle\"")) << run.output;
        EXPECT_TRUE(Shows(last, c.kept ? "3295 ComboBox \"Red\"" : "3295 ComboBox \"Black\"")) << run.output;
        EXPECT_TRUE(Shows(last, c.kept ? "1672 Edit \"20\"" : "1672 Edit \"12\"")) << run.output;
        // The caption text belongs to the Per Page Setting dialog and stays.
        EXPECT_TRUE(Shows(last, "1146 Edit \"Results\"")) << run.output;
    }
}

}  // namespace
