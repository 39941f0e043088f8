// The boxes a person reads when a value is outside its range or a change is refused or questioned, as
// zui prints them: a lead and what follows meet on the next line or across one blank line, as each
// message's layout gives, never across two, and no message ends in an empty line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_sheet.h"

namespace {

using namespace zt_pages;

TEST_F(DocumentPages, EachMessageBoxHasTheLineBreaksOfItsLayout) {
    const std::string range = "message \"Setting Error\" \"The value is outside the allowed range.";
    const struct {
        const char* what;
        std::vector<std::string> steps;
        std::string box;  // the whole line zui prints, "\n" standing for each line feed
    } cases[] = {
        {"a custom width: a blank line before the case",
         {"--tab", "Basics", "--choose", "1000=Custom Size", "--click", "1240", "--type", "1336=50", "--press", "ok",
          "--press", "cancel"},
         range + "\\n\\nEnter a width from 88.9 mm to 320.0 mm.\" -> ok"},
        {"a custom length: a blank line before the case",
         {"--tab", "Basics", "--choose", "1000=Custom Size", "--click", "1240", "--type", "1337=5000", "--press", "ok",
          "--press", "cancel"},
         range + "\\n\\nEnter a length from 127.0 mm to 488.0 mm.\" -> ok"},
        {"a binding margin: a blank line before the case",
         {"--tab", "Layout", "--choose", "1286=2-Sided Print", "--check", "1288=1", "--click", "1052", "--click",
          "1240", "--type", "1362=31", "--press", "ok", "--press", "cancel"},
         range + "\\n\\nEnter a binding margin from 0 mm to 30 mm.\" -> ok"},
        {"copies on leaving the page: the case on the next line",
         {"--tab", "Basics", "--type", "1011=0", "--tab", "Quality"},
         range + "\\nEnter a number of copies from 1 to 9999.\" -> ok"},
        {"a refusal: its reason on the line after the lead",
         {"--tab", "Finishing", "--check", "1026=1", "--choose", "1047=2 Staples (Left)"},
         "message \"Settings Conflict\" \"This change cannot be made:\\nA staple or punch position on the left side "
         "does not suit the binding edge.\" -> ok"},
        {"a question: the change on the line after the question",
         {"--tab", "Quality", "--answer", "no", "--choose", "1833=Two Colors"},
         "message \"Confirm Change\" \"Changing this setting also changes related settings. \\nDo you want to "
         "continue?\\nThe resolution changes to 600 dpi: Two Colors prints at 600 dpi only.\" -> no"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = Sheet(c.steps);
        std::vector<std::string> boxes;
        for (size_t at = run.output.find("message \""); at != std::string::npos;
             at = run.output.find("message \"", at + 1))
            boxes.push_back(run.output.substr(at, run.output.find('\n', at) - at));
        ASSERT_EQ(boxes.size(), 1u) << run.output;
        EXPECT_EQ(boxes[0], c.box);
    }
}

}  // namespace
