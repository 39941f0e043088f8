// Values the rules force or refuse, chosen through zui as a person chooses them: the forced value is
// shown in its control and stored, the refused one is refused where it is chosen (inside a popup
// too), and the saved DEVMODE prints what the sheet showed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_sheet.h"
#include "oemdev.h"

namespace {

using namespace zt_pages;

template <typename T>
long long V(T value) {
    return static_cast<long long>(value);
}

size_t Count(const std::string& out, const std::string& text) {
    size_t n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
}

TEST_F(DocumentPages, ForcedValuesAreShownAndStoredAndRefusedOnesRefusedWhereChosen) {
    const std::string poster = "1025 ComboBox \"Poster, 2 x 2 Sheets\"";
    const struct {
        const char* what;
        std::vector<std::string> steps;
        const char* message;  // the one box shown, "" for none
        const char* shown;    // a line of the last listing: the control as the rules left it
        std::vector<std::string> pjl;
        int colorMode, mediaType, nup;  // -1: not looked at
    } cases[] = {
        {"Two Colors, Yes: the resolution is forced to 600 dpi",
         {"--tab", "Quality", "--answer", "yes", "--choose", "1833=Two Colors", "--dump"},
         "The resolution changes to 600 dpi: Two Colors prints at 600 dpi only.",
         "1013 ComboBox \"600 dpi\"",
         {"@PJL SET QZRESOLUTION=RESO600", "@PJL SET QZSELECTCOLORMFP=2COLOR"},
         2,
         -1,
         -1},
        {"Two Colors, No: nothing changes",
         {"--tab", "Quality", "--answer", "no", "--choose", "1833=Two Colors", "--dump"},
         "The resolution changes to 600 dpi: Two Colors prints at 600 dpi only.",
         "1013 ComboBox \"1200 dpi\"",
         {"@PJL SET QZRESOLUTION=RESO1200"},
         -1,
         -1,
         -1},
        {"Labels, then 1200 dpi is refused with its reason",
         {"--tab", "Basics", "--click", "1287", "--choose", "1003=Labels", "--press", "ok", "--choose", "1006=Tray 1",
          "--tab", "Quality", "--choose", "1013=600 dpi", "--choose", "1013=1200 dpi", "--dump"},
         "1200 dpi is not available for transparencies, labels and envelopes.",
         "1013 ComboBox \"600 dpi\"",
         {"@PJL SET MEDIATYPE=LABELS", "@PJL SET QZRESOLUTION=RESO600"},
         -1,
         11,
         -1},
        {"a poster with manual zoom is refused inside N-up Style",
         {"--tab", "Layout", "--check", "1779=1", "--click", "1124", "--choose", "1025=Poster, 2 x 2 Sheets", "--dump",
          "--press", "ok", "--dump"},
         "turn on automatic scaling (Fit to Paper) first.",
         "1025 ComboBox \"2 Pages per Sheet\"",
         {"@PJL SET ORIENTATION=LANDSCAPE"},
         -1,
         -1,
         1},
    };
    const fs::path devmode = scratch_ / "forced.dm";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> steps = {"docprops", "ZELTOR TL8810"};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        zt::ProgramRun run;
        const OEMDEV o = OemOfSaved(RunAndSave(steps, devmode, &run));
        EXPECT_EQ(Count(run.output, "message "), 1u) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        const size_t last = run.output.rfind("\npage ");
        ASSERT_NE(last, std::string::npos) << run.output;
        EXPECT_NE(run.output.rfind(c.shown, last), std::string::npos) << run.output;
        // A refusal inside the popup: the popup's own listing after the box already shows the old choice.
        if (c.nup >= 0) {
            const size_t box = run.output.find("message ");
            EXPECT_EQ(run.output.find(poster + " enabled visible selected", box), std::string::npos) << run.output;
            EXPECT_EQ(V(o.nNup), c.nup);
            EXPECT_EQ(V(o.byPosterPages), 1);
        }
        if (c.colorMode >= 0) {
            EXPECT_EQ(V(o.nColorMode), c.colorMode);
        }
        if (c.mediaType >= 0) {
            EXPECT_EQ(V(o.nMediaType), c.mediaType);
        }
        const zt::PjlJob job = PrintWith(devmode);
        for (const std::string& line : c.pjl) EXPECT_TRUE(Has(job.lines, line)) << line;
    }
}

// On a context a host built, transparency interleave with uncollated copies is asked about as soon as
// the tray the document prints from holds transparencies, without leaving the page; the driver's own
// sheet asks nothing.
TEST_F(DocumentPages, TheTransparencyQuestionFollowsTheTraysPaperOnTheSamePage) {
    const std::vector<std::string> transparencies = {"--check", "1014=0", "--choose", "1006=Tray 1",
                                                     "--click", "1287",   "--choose", "1003=Transparency",
                                                     "--press", "ok"};
    const std::string question = "Transparency interleave needs collated copies";
    const struct {
        const char* what;
        const char* answer;
        const char* copies;      // the copies edit after the change
        const char* interleave;  // the Cover Page's check box after it
    } cases[] = {
        {"Yes turns the interleave off", "yes", "1011 Edit \"2\"",
         "1214 Button \"Transparency Interleaving\" disabled visible unchecked"},
        {"No keeps one copy", "no", "1011 Edit \"1\"",
         "1214 Button \"Transparency Interleaving\" enabled visible checked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> steps = {"sheet",          "ZELTOR TL8810",
                                          "--pages",        "200,203",
                                          "--procs",        "Prc_DocPaper1Proc,Prc_DocCoverPageProc_T3",
                                          "--host-context", "1",
                                          "--tab",          "1",
                                          "--check",        "1214=1",
                                          "--tab",          "0"};
        steps.insert(steps.end(), transparencies.begin(), transparencies.end());
        steps.insert(steps.end(),
                     {"--answer", c.answer, "--type", "1011=2", "--dump", "--tab", "1", "--dump", "--press", "cancel"});
        const auto run = Tool("zui", steps);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(Count(run.output, "message "), 1u) << run.output;
        const size_t box = run.output.find(question);
        ASSERT_NE(box, std::string::npos) << run.output;
        EXPECT_NE(run.output.find(std::string("  ") + c.copies, box), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(std::string("  ") + c.interleave, box), std::string::npos) << run.output;
    }

    std::vector<std::string> own = {"docprops", "ZELTOR TL8810", "--tab", "Cover Page",
                                    "--check",  "1214=1",        "--tab", "Basics"};
    own.insert(own.end(), transparencies.begin(), transparencies.end());
    own.insert(own.end(), {"--type", "1011=2"});
    zt::ProgramRun run;
    const OEMDEV o = OemOfSaved(RunAndSave(own, scratch_ / "own.dm", &run));
    EXPECT_EQ(run.output.find(question), std::string::npos) << run.output;
    EXPECT_EQ(V(o.nCopies), 2);
}

}  // namespace
