// The Quality page's Color Adjustment popup as a person uses it through zui: the default model shows
// only its density group, a density typed and kept on OK reaches the job's PJL, Cancel drops it,
// Default restores it, and a value outside the model's range keeps the popup open with a message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_sheet.h"

namespace {

using zt_pages::DocumentPages;
using zt_pages::Has;
namespace fs = std::filesystem;

TEST_F(DocumentPages, TheColorAdjustmentPopupShowsOnlyTheDensityOfTheModel) {
    // The first cancel closes the popup, the second the sheet.
    const auto run = Sheet({"--tab", "Quality", "--click", "1295", "--dump", "--press", "cancel", "--press", "cancel"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string& out = run.output;
    EXPECT_NE(out.find("\"Density Adjustment\""), std::string::npos) << out;
    EXPECT_NE(out.find("2360 Edit \"0\" enabled visible"), std::string::npos) << out;
    EXPECT_NE(out.find("2358 Static \"-5\" enabled visible"), std::string::npos) << out;
    EXPECT_NE(out.find("2359 Static \"+5\" enabled visible"), std::string::npos) << out;
    // State and text are matched together, so a control passes whether it is missing from the dump
    // or listed as hidden.
    for (const char* hidden :
         {"1453 Edit \"0\" enabled visible", "1459 Edit \"0\" enabled visible", "2366 Static \"%\" enabled visible"})
        EXPECT_EQ(out.find(hidden), std::string::npos) << hidden << "\n" << out;
}

// Every case saves the sheet with OK, even the one that cancels the popup, so the printed line
// shows what the popup alone kept or dropped.
TEST_F(DocumentPages, ADensityKeptOnOkReachesThePrintedJobAndCancelDropsIt) {
    const struct {
        const char* what;
        std::vector<std::string> popup;
        // The level is the density plus 6: -5 gives LEVEL1, -3 gives LEVEL3 and 0, the value after
        // cancel or default, gives LEVEL6. Typing 1x leaves 1, hence LEVEL7.
        const char* line;
    } cases[] = {
        {"-3 kept", {"--type", "2360=-3", "--press", "ok"}, "@PJL SET QZLOWDENSITY=LEVEL3"},
        {"the slider's far left", {"--type", "2360=-5", "--press", "ok"}, "@PJL SET QZLOWDENSITY=LEVEL1"},
        {"a letter cut from what is typed", {"--type", "2360=1x", "--press", "ok"}, "@PJL SET QZLOWDENSITY=LEVEL7"},
        {"cancelled", {"--type", "2360=-3", "--press", "cancel"}, "@PJL SET QZLOWDENSITY=LEVEL6"},
        {"default after a change",
         {"--type", "2360=-3", "--click", "1032", "--press", "ok"},
         "@PJL SET QZLOWDENSITY=LEVEL6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path devmode = scratch_ / "density.dm";
        std::vector<std::string> steps = {"--tab", "Quality", "--click", "1295"};
        steps.insert(steps.end(), c.popup.begin(), c.popup.end());
        // This OK is the sheet's; the popup was already closed by the last step of the case.
        steps.insert(steps.end(), {"--press", "ok", "--save", devmode.string()});
        const auto run = Sheet(steps);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // No message may appear, so the letter in 1x has to be dropped silently.
        EXPECT_EQ(run.output.find("message "), std::string::npos) << run.output;
        const zt::PjlJob job = PrintWith(devmode);
        EXPECT_TRUE(Has(job.lines, c.line)) << c.line;
    }
}

TEST_F(DocumentPages, ADensityOutsideTheRangeKeepsThePopupOpen) {
    // 9 lies above the upper limit of +5; a lone minus sign is the start of a number but has no
    // value.
    for (const char* typed : {"9", "-"}) {
        SCOPED_TRACE(typed);
        // The dump sits between the refused OK and the two cancels, which then close the popup and
        // the sheet.
        const auto run = Sheet({"--tab", "Quality", "--click", "1295", "--type", std::string("2360=") + typed,
                                "--press", "ok", "--dump", "--press", "cancel", "--press", "cancel"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("message "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("-5"), std::string::npos) << run.output;
        // Control 2360 belongs to the popup, so its presence in the dump proves that OK did not
        // close it.
        EXPECT_NE(run.output.find("2360 Edit"), std::string::npos) << "the popup is still open\n" << run.output;
    }
}

}  // namespace
