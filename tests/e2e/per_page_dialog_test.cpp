// The Per Page Setting dialog of the Cover Page as a person uses it through zui: a list with a tab
// sheet and another paper source for page 3 reaches the printed job; adding, moving and deleting
// entries renumbers the list the sheet stores; a page text the list check refuses keeps the dialog
// open with its message; Cancel gives the lists and the settings back.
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

std::vector<std::string> Steps(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The Cover Page with per-page settings on and the dialog open.
const std::vector<std::string> kOpen = {"--tab", "Cover Page", "--check", "1159=1", "--click", "1215"};

// A new entry for the pages typed.
std::vector<std::string> AddEntry(const std::string& pages) { return {"--click", "1102", "--type", "1614=" + pages}; }

// The rows of the list view as zui lists them ("items 1539 N" and one line a row).
std::vector<std::string> Rows(const std::string& out) {
    std::vector<std::string> rows;
    const size_t at = out.rfind("items 1539 ");
    if (at == std::string::npos) return rows;
    size_t line = out.find('\n', at) + 1;
    while (line < out.size() && (out.compare(line, 2, "  ") == 0 || out.compare(line, 2, "* ") == 0)) {
        const size_t end = out.find('\n', line);
        const std::string l = out.substr(line, end - line);
        // A row reads "item" | "cell" | ...: the item text is the first quoted field.
        const size_t q = l.find('"');
        const size_t e = l.find('"', q + 1);
        rows.push_back(l.substr(q + 1, e - q - 1));
        line = end + 1;
    }
    return rows;
}

// A document of n pages for zprint.
fs::path Document(const fs::path& folder, int pages) {
    const fs::path doc = folder / "pages.txt";
    std::string text = "name perpage\n";
    for (int i = 0; i < pages; ++i) text += "page\nline 100 100 1000 1000\n";
    FILE* f = std::fopen(doc.string().c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return doc;
}

TEST_F(DocumentPages, APerPageListWithATabSheetAndAnotherSourceForPage3ReachesThePrintedJob) {
    const fs::path devmode = scratch_ / "perpage.dm";
    // Tray 2 holds heavy stock (Basics > Trays...).
    const std::vector<std::string> heavyTray2 = {"--tab",    "Basics",      "--click",  "1287",
                                                 "--choose", "1848=Tray 2", "--choose", "1003=Heavyweight 3",
                                                 "--press",  "ok"};
    // A new entry inserts a blank sheet: page 3 is printed as the document, from tray 2.
    const auto run = Sheet(
        Steps({heavyTray2,
               kOpen,
               AddEntry("3"),
               {"--choose", "1609=Print Type\tBlank Sheet", "--choose", "1610=Same as Document", "--choose",
                "1609=Paper Source\tSame as Document", "--choose", "1610=Tray 2"},
               AddEntry("5"),
               {"--choose", "1609=Tab Paper\tNo Tab Paper", "--choose", "1610=Tab Paper Set 1", "--type",
                "1146=Results", "--items", "1539", "--press", "ok", "--press", "ok", "--save", devmode.string()}}));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("message "), std::string::npos) << run.output;
    EXPECT_EQ(Rows(run.output), (std::vector<std::string>{"Start", "3", "5", "End"})) << run.output;

    const fs::path job = scratch_ / "perpage.prn";
    const auto print = Tool("zprint", {"--script", Document(scratch_, 6).string(), "--devmode", devmode.string(),
                                       "--output", job.string()});
    ASSERT_EQ(print.exitCode, 0) << print.output;
    const zt::PjlJob pjl = zt::SplitPjl(zt::ReadWholeFile(job));
    // Page 3 from tray 2, page 5 on tab paper of set 1 with its caption position; the second form of
    // page 3's entry names the tray's stock by the device's media and thickness words.
    bool tray = false, tab = false, thickness = false;
    for (const std::string& l : pjl.lines) {
        if (l.rfind("@PJL SET QZPAGESET", 0) != 0) continue;
        if (l.rfind("@PJL SET QZPAGESET1=\"PRINT,", 0) == 0 && l.find(",TRAY2,") != std::string::npos &&
            l.find(",3\"") != std::string::npos)
            tray = true;
        if (l.rfind("@PJL SET QZPAGESET1=", 0) == 0 && l.find(",TRAY2,PAPER,THICK3,") != std::string::npos)
            thickness = true;
        if (l.find(",TAB,") != std::string::npos) tab = true;
    }
    EXPECT_TRUE(tray) << zt::ReadWholeFile(job).substr(0, 3000);
    EXPECT_TRUE(thickness) << zt::ReadWholeFile(job).substr(0, 3000);
    EXPECT_TRUE(tab) << zt::ReadWholeFile(job).substr(0, 3000);

    if (zt::InterpreterPath().empty() && zt::ToolAbsent("the PCL XL interpreter")) return;
    const zt::Rendered r = zt::RenderSpoolFile(job.string(), (scratch_ / "perpage-render").string());
    EXPECT_TRUE(r.ok) << r.output;
    EXPECT_GE(r.pages.size(), 6u) << r.output;
}

// A blank sheet in front of the document is an entry for page 1 alone: it reaches the job as a
// blank sheet before the first page; for another page the rules refuse it with their reason.
TEST_F(DocumentPages, ABlankSheetInFrontIsAnEntryForPage1Alone) {
    const std::vector<std::string> front = {"--choose", "1609=Print Type\tBlank Sheet", "--choose",
                                            "1610=Blank Sheet in Front"};
    const auto refused = Sheet(Steps({kOpen, AddEntry("2"), front, {"--press", "cancel", "--press", "cancel"}}));
    EXPECT_NE(refused.output.find("A cover or inserted sheet of a per-page entry must be page 1 alone."),
              std::string::npos)
        << refused.output;

    const fs::path devmode = scratch_ / "front.dm";
    const auto run =
        Sheet(Steps({kOpen, AddEntry("1"), front, {"--press", "ok", "--press", "ok", "--save", devmode.string()}}));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("message "), std::string::npos) << run.output;
    const fs::path job = scratch_ / "front.prn";
    const auto print = Tool("zprint", {"--script", Document(scratch_, 3).string(), "--devmode", devmode.string(),
                                       "--output", job.string()});
    ASSERT_EQ(print.exitCode, 0) << print.output;
    const zt::PjlJob pjl = zt::SplitPjl(zt::ReadWholeFile(job));
    bool blankFront = false;
    for (const std::string& l : pjl.lines)
        if (l.rfind("@PJL SET QZPAGESET1=\"BLANK,", 0) == 0 && l.find(",F\"") != std::string::npos) blankFront = true;
    EXPECT_TRUE(blankFront) << zt::ReadWholeFile(job).substr(0, 3000);
}

TEST_F(DocumentPages, AddingMovingAndDeletingEntriesRenumbersTheStoredList) {
    const auto edit = Sheet(Steps({kOpen,
                                   AddEntry("1"),
                                   AddEntry("2"),
                                   AddEntry("3"),
                                   {"--choose", "1539=2", "--click", "1105", "--items", "1539", "--choose", "1539=1",
                                    "--click", "1098", "--items", "1539", "--press", "ok", "--press", "ok"}}));
    ASSERT_EQ(edit.exitCode, 0) << edit.output;
    // The new entries are blank sheets whose stapling the rules turn off: the list's changes may ask
    // that, and nothing else.
    const std::string ask = "message \"Confirm Change\" \"The per-page settings are changed to match this setting.";
    for (size_t at = edit.output.find("message "); at != std::string::npos; at = edit.output.find("message ", at + 1))
        EXPECT_EQ(edit.output.compare(at, ask.size(), ask), 0) << edit.output;
    // Down moves "2" below "3"; deleting "1" moves the rest up.
    const size_t moved = edit.output.find("items 1539 ");
    ASSERT_NE(moved, std::string::npos) << edit.output;
    EXPECT_EQ(Rows(edit.output.substr(0, edit.output.find("items 1539 ", moved + 1))),
              (std::vector<std::string>{"Start", "1", "3", "2", "End"}))
        << edit.output;
    EXPECT_EQ(Rows(edit.output), (std::vector<std::string>{"Start", "3", "2", "End"})) << edit.output;

    // The sheet stored the list: the dialog shows it again in that order.
    const auto again = Sheet(Steps({kOpen, {"--items", "1539", "--press", "cancel", "--press", "cancel"}}));
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(Rows(again.output), (std::vector<std::string>{"Start", "3", "2", "End"})) << again.output;
}

TEST_F(DocumentPages, APageTextTheListCheckRefusesKeepsTheDialogOpenWithItsMessage) {
    const struct {
        const char* what;
        std::vector<std::string> entries;
        const char* message;
    } cases[] = {
        {"a zero in a range", {"3-0"}, "The page list is not valid. Enter page numbers and ranges such as 1,3-5."},
        {"ranges of one entry share pages", {"1-5,3-8"}, "The pages 3-5 are named more than once."},
        {"two entries share pages", {"1-5", "4-8"}, "The pages 4-5 are named more than once."},
        {"empty page text", {""}, "Enter the pages for this entry of the per-page list."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> steps = kOpen;
        for (const std::string& e : c.entries) {
            const auto add = e.empty() ? std::vector<std::string>{"--click", "1102"} : AddEntry(e);
            steps.insert(steps.end(), add.begin(), add.end());
        }
        steps.insert(steps.end(), {"--press", "ok", "--dump", "--press", "cancel", "--press", "cancel"});
        const auto run = Sheet(steps);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // The dialog is still there after the refused OK.
        EXPECT_NE(run.output.find("dump dialog 0 \"Per-Page Settings\""), std::string::npos) << run.output;
    }
    // Sheets to insert for a post-inserter entry outside 1 to 999 are refused.
    const auto sheets =
        Sheet(Steps({kOpen,
                     AddEntry("2"),
                     {"--choose", "1609=Paper Source\tSame as Document", "--choose", "1610=Inserter Tray 1", "--type",
                      "2300=0", "--type", "2300=7", "--dump", "--press", "cancel", "--press", "cancel"}}));
    size_t refused = 0;
    for (size_t at = sheets.output.find("Enter a number from 1 to 999."); at != std::string::npos;
         at = sheets.output.find("Enter a number from 1 to 999.", at + 1))
        ++refused;
    EXPECT_EQ(refused, 1u) << sheets.output;
    EXPECT_NE(sheets.output.find("2300 Edit \"7\" enabled"), std::string::npos) << sheets.output;
    // A keystroke that makes the page text "0" is undone at once.
    const auto zero = Sheet(Steps({kOpen, AddEntry("0"), {"--dump", "--press", "cancel", "--press", "cancel"}}));
    EXPECT_NE(zero.output.find("1614 Edit \"\""), std::string::npos) << zero.output;
}

TEST_F(DocumentPages, CancelGivesTheListsAndTheListChoiceBack) {
    // A stored list of one entry, on list 1.
    const auto first = Sheet(Steps({kOpen, AddEntry("2"), {"--press", "ok", "--press", "ok"}}));
    ASSERT_EQ(first.exitCode, 0) << first.output;
    // Another entry and list 2 chosen, then Cancel: the Cover Page keeps list 1 and its one entry.
    const fs::path devmode = scratch_ / "cancel.dm";
    const auto cancelled = Sheet(Steps({kOpen,
                                        AddEntry("4"),
                                        {"--choose", "1092=Per-Page List 2", "--press", "cancel", "--items", "1222",
                                         "--press", "ok", "--save", devmode.string()}}));
    ASSERT_EQ(cancelled.exitCode, 0) << cancelled.output;
    EXPECT_NE(cancelled.output.find("* 0 \"Per-Page List 1\""), std::string::npos) << cancelled.output;
    const std::string saved = zt::ReadWholeFile(devmode);
    ASSERT_GE(saved.size(), sizeof(DriverDevMode));
    const OEMDEV& o = reinterpret_cast<const DriverDevMode*>(saved.data())->OEMDev;
    EXPECT_EQ(static_cast<long long>(o.CoverMFP.nPerPageList), 1);
    const auto again = Sheet(Steps({kOpen, {"--items", "1539", "--press", "cancel", "--press", "cancel"}}));
    EXPECT_EQ(Rows(again.output), (std::vector<std::string>{"Start", "2", "End"})) << again.output;
}

}  // namespace

namespace {

// Tab Text Details (the caption of a tab-paper entry): its size keeps to the model's 6 to 72 points;
// a size outside shows the range when OK is pressed and the popup stays, one inside closes it.
TEST_F(DocumentPages, TheCaptionSizeKeepsToTheModelsRange) {
    const struct {
        const char* typed;
        bool refused;
    } cases[] = {{"24", false}, {"72", false}, {"99", true}, {"5", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::vector<std::string> steps =
            Steps({kOpen,
                   AddEntry("5"),
                   {"--choose", "1609=Tab Paper\tNo Tab Paper", "--choose", "1610=Tab Paper Set 1", "--type",
                    "1146=Results", "--click", "1620", "--type", std::string("1672=") + c.typed, "--press", "ok"}});
        if (c.refused) steps.insert(steps.end(), {"--press", "cancel"});
        steps.insert(steps.end(), {"--press", "cancel", "--press", "cancel"});
        const auto run = Sheet(steps);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const bool told = run.output.find("Enter a caption font size from 6 to 72 points.") != std::string::npos;
        EXPECT_EQ(told, c.refused) << run.output;
        EXPECT_EQ(run.output.find("\"Tab Text Details\" stayed open") != std::string::npos, c.refused) << run.output;
    }
}

}  // namespace
