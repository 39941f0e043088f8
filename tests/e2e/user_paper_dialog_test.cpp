// The User Defined Paper dialog of the Basics page as a person types into it through zui: the digits
// each unit keeps, the range message an out-of-limit size gets at OK (the dialog stays open), the
// clamp of a unit switch, the output paper as a target of its own, Default and Cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_sheet.h"
#include "oemdev.h"

namespace {

using namespace zt_pages;

struct Stored {
    int unit;
    long mmW, mmL, inW, inL;
};

Stored InputPaper(const OEMDEV& o) {
    const OemSize16 mm = o.sizInUserDefPaperMM;
    const OemSize32 in = o.sizInUserDefPaperIN;
    return {o.byUnitInUserDefPaper, mm.cx, mm.cy, in.cx, in.cy};
}
Stored OutputPaper(const OEMDEV& o) {
    const OemSize16 mm = o.sizOutUserDefPaperMM;
    const OemSize32 in = o.sizOutUserDefPaperIN;
    return {o.byUnitOutUserDefPaper, mm.cx, mm.cy, in.cx, in.cy};
}

// Limits of this model: width 88.9 to 320.0 mm (3.500 to 12.598 inch), length 127.0 to 488.0 mm
// (5.000 to 19.212 inch); fine figures, so mm keep one decimal and inches three.
TEST_F(DocumentPages, TheUserPaperDialogKeepsItsDigitsLimitsAndUnitsAsTyped) {
    const struct {
        const char* what;
        const char* combo;  // the Basics combo that opens the dialog
        std::vector<std::string> steps;
        const char* message;  // null: OK closed the dialog
        const char* shown;    // the width edit just before OK (null: not looked at)
        Stored stored;        // after OK on the dialog (or Cancel after the message) and the sheet
        bool output;
    } cases[] = {
        {"the edit takes no second mm decimal",
         "1000",
         {"--click", "1240", "--type", "1336=210.55", "--type", "1337=297.0"},
         nullptr,
         "210.5",
         {0, 2105, 2970, 8287, 11693},
         false},
        {"a fourth inch decimal is dropped",
         "1000",
         {"--click", "1241", "--type", "1336=8.2685", "--type", "1337=11.693"},
         nullptr,
         "8.2685",
         {1, 2100, 2970, 8268, 11693},
         false},
        {"mm switched to inch and confirmed",
         "1000",
         {"--click", "1240", "--type", "1336=210.0", "--type", "1337=297.0", "--click", "1241"},
         nullptr,
         "8.268",
         {1, 2100, 2970, 8268, 11693},
         false},
        {"too wide an inch size clamped by the switch to mm",
         "1000",
         {"--click", "1241", "--type", "1336=13.000", "--type", "1337=15.748", "--click", "1240"},
         nullptr,
         "320.0",
         {0, 3200, 4000, 12598, 15748},
         false},
        {"too narrow in mm",
         "1000",
         {"--click", "1240", "--type", "1336=88.8"},
         "Enter a width from 88.9 mm to 320.0 mm.",
         "88.8",
         {},
         false},
        {"too long in inch",
         "1000",
         {"--click", "1241", "--type", "1337=19.3"},
         "Enter a length from 5.000 inch to 19.212 inch.",
         nullptr,
         {},
         false},
        {"both edits empty: the width is reported",
         "1000",
         {"--click", "1240", "--type", "1336=\b", "--type", "1337=\b"},
         "Enter a width from 88.9 mm to",
         "",
         {},
         false},
        {"wider than long",
         "1000",
         {"--click", "1240", "--type", "1336=300.0", "--type", "1337=200.0"},
         "The length of a custom size must not be shorter than its width.",
         nullptr,
         {},
         false},
        {"the output paper is a target of its own",
         "1040",
         {"--click", "1240", "--type", "1336=250.0", "--type", "1337=300.0"},
         nullptr,
         nullptr,
         {0, 2500, 3000, 9843, 11811},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path devmode = scratch_ / "user.dm";
        std::vector<std::string> steps = {"docprops", "ZELTOR TL8810", "--tab",
                                          "Basics",   "--choose",      std::string(c.combo) + "=Custom Size"};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        steps.insert(steps.end(), {"--dump", "--press", "ok"});
        if (c.message) steps.insert(steps.end(), {"--dump", "--press", "cancel"});
        zt::ProgramRun run;
        const OEMDEV o = OemOfSaved(RunAndSave(steps, devmode, &run));
        if (c.shown) {
            EXPECT_NE(run.output.find(std::string("1336 Edit \"") + c.shown + "\""), std::string::npos) << run.output;
        }
        if (c.message) {
            EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
            EXPECT_NE(run.output.find("stayed open"), std::string::npos) << run.output;
            // Cancel after the message leaves the stored paper as it was.
            EXPECT_EQ(InputPaper(o).mmW, 2159);
            EXPECT_EQ(InputPaper(o).unit, 1);
            continue;
        }
        EXPECT_EQ(run.output.find("message "), std::string::npos) << run.output;
        const Stored s = c.output ? OutputPaper(o) : InputPaper(o);
        EXPECT_EQ(s.unit, c.stored.unit);
        EXPECT_EQ(s.mmW, c.stored.mmW);
        EXPECT_EQ(s.mmL, c.stored.mmL);
        EXPECT_EQ(s.inW, c.stored.inW);
        EXPECT_EQ(s.inL, c.stored.inL);
        if (c.output) {
            EXPECT_EQ(InputPaper(o).mmW, 2159) << "the input paper stays";
        }
    }
}

// Default gives the model's user paper in its unit; Cancel afterwards keeps the typed size out.
TEST_F(DocumentPages, TheUserPaperDialogDefaultShowsTheModelsSizeAndCancelForgetsIt) {
    const fs::path devmode = scratch_ / "default.dm";
    zt::ProgramRun run;
    const OEMDEV o = OemOfSaved(
        RunAndSave({"docprops", "ZELTOR TL8810", "--tab", "Basics", "--choose", "1000=Custom Size", "--click", "1240",
                    "--type", "1336=300.0", "--click", "1032", "--dump", "--press", "cancel"},
                   devmode, &run));
    EXPECT_NE(run.output.find("1336 Edit \"8.500\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("1273 Static \"inch [3.500...12.598]\""), std::string::npos) << run.output;
    const Stored s = InputPaper(o);
    EXPECT_EQ(s.unit, 1);
    EXPECT_EQ(s.mmW, 2159);
    EXPECT_EQ(s.mmL, 2794);
}

}  // namespace

namespace {

using namespace zt_pages;

// The per-page entry's own User Defined Paper dialog (Cover Page > Per Page Setting, Output Size >
// Custom Size): its limits and messages, OK keeping the custom size and Cancel the old choice.
TEST_F(DocumentPages, ThePerPageUserPaperDialogKeepsItsLimitsAndCancelKeepsTheOldChoice) {
    const struct {
        const char* what;
        std::vector<std::string> steps;
        const char* message;  // null: no message
        const char* chosen;   // the entry's output size after the dialog
    } cases[] = {
        {"inch inside the limits",
         {"--click", "3323", "--type", "3314=4.000", "--type", "3318=6.000", "--press", "ok"},
         nullptr,
         "Output Size\tCustom Size"},
        {"too narrow in mm, then cancelled",
         {"--click", "3322", "--type", "3314=88.8", "--press", "ok", "--press", "cancel"},
         "Enter a width from 88.9 mm to 320.0 mm.",
         "Output Size\tSame as Document"},
        {"too long in inch, then cancelled",
         {"--click", "3323", "--type", "3318=19.3", "--press", "ok", "--press", "cancel"},
         "Enter a length from 5.000 inch to 19.212 inch.",
         "Output Size\tSame as Document"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> steps = {"--tab",    "Cover Page",       "--check",  "1159=1",           "--click",
                                          "1215",     "--click",          "1102",     "--type",           "1614=3",
                                          "--choose", "1609=Output Size", "--choose", "1610=Custom Size", "--dump"};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        steps.insert(steps.end(), {"--items", "1609", "--press", "cancel", "--press", "cancel"});
        const auto run = Sheet(steps);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("3316 Static \"mm [88.9...320.0]\""), std::string::npos) << run.output;
        if (c.message) {
            EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
            EXPECT_NE(run.output.find("stayed open"), std::string::npos) << run.output;
        } else {
            EXPECT_EQ(run.output.find("message "), std::string::npos) << run.output;
        }
        EXPECT_NE(run.output.find(std::string("* 3 \"") + c.chosen + "\""), std::string::npos) << run.output;
    }
}

}  // namespace
