// Every page layout the driver makes, each with documents of 1, 3 and 7 pages: the settings brought by
// a settings file (zsettings import), the document printed by zprint and read by the independent
// interpreter, which must accept the stream and render the pages a printer would put out. A layout
// that loses pages, adds empty ones or writes a stream the interpreter refuses fails its row.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "pjl_lines.h"
#include "run_program.h"
#include "spool_render.h"
#include "test_root.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPageCounts[] = {1, 3, 7};

struct Layout {
    const char* name;
    std::vector<std::pair<std::string, std::string>> keys;  // [OEMDEV] keys of the settings file
    std::vector<std::string> perPage;                       // lines of per-page list 1 in place of its empty count
    std::vector<std::string> steps;                         // zprint's answers to the job's popups
    // The pages the interpreter renders for 1, 3 and 7 document pages: sheet sides, each copy a printer
    // makes of a page (PageCopies) counted; 0 where the job is not printed.
    int rendered[3];
    const char* said = nullptr;  // a line zprint writes for the job
    const char* pjl = nullptr;   // a line of the job's header
};

// A per-page list of one item: a tab sheet of its own before page 1 on tab-paper set 1, with a text.
const std::vector<std::string> kTabSheet = {
    "ISPerPageNum=1",
    "ISPerPage1.szPageNumber=\"1\"",
    "ISPerPage1.nPrintType=4",
    "ISPerPage1.fgUseTabPaper=1",
    "ISPerPage1.TabText.szText=\"Tab A\"",
    "ISPerPage1.TabText.nTabPos=1",
    "ISPerPage1.TabText.nOrient=1",
    "ISPerPage1.TabText.nPositionV=1",
    "ISPerPage1.TabText.nPositionH=1",
    "ISPerPage1.TabText.szFontName=\"Liberation Sans\"",
    "ISPerPage1.TabText.dwSize=24",
};

std::vector<std::pair<std::string, std::string>> Nup(const char* kind, const char* order, const char* border) {
    return {{"bNup", "1"}, {"nNup", kind}, {"nPageLayout", order}, {"bNupBorder_ui", border}};
}

const Layout kLayouts[] = {
    // The N-up kinds (1 2-up, 2 4-up, 3 6-up, 4 9-up, 5 16-up), in the first order and the last the
    // Style popup offers, with the cell border off and on.
    {"Nup2LeftToRight", Nup("1", "0", "0"), {}, {}, {1, 2, 4}},
    {"Nup2LeftToRightBorder", Nup("1", "0", "1"), {}, {}, {1, 2, 4}},
    {"Nup2RightToLeft", Nup("1", "1", "0"), {}, {}, {1, 2, 4}},
    {"Nup2RightToLeftBorder", Nup("1", "1", "1"), {}, {}, {1, 2, 4}},
    {"Nup4Across", Nup("2", "0", "0"), {}, {}, {1, 1, 2}},
    {"Nup4AcrossBorder", Nup("2", "0", "1"), {}, {}, {1, 1, 2}},
    {"Nup4RightDown", Nup("2", "7", "0"), {}, {}, {1, 1, 2}},
    {"Nup4RightDownBorder", Nup("2", "7", "1"), {}, {}, {1, 1, 2}},
    {"Nup6Across", Nup("3", "0", "0"), {}, {}, {1, 1, 2}},
    {"Nup6AcrossBorder", Nup("3", "0", "1"), {}, {}, {1, 1, 2}},
    {"Nup6RightDown", Nup("3", "7", "0"), {}, {}, {1, 1, 2}},
    {"Nup6RightDownBorder", Nup("3", "7", "1"), {}, {}, {1, 1, 2}},
    {"Nup9Across", Nup("4", "0", "0"), {}, {}, {1, 1, 1}},
    {"Nup9AcrossBorder", Nup("4", "0", "1"), {}, {}, {1, 1, 1}},
    {"Nup9RightDown", Nup("4", "7", "0"), {}, {}, {1, 1, 1}},
    {"Nup9RightDownBorder", Nup("4", "7", "1"), {}, {}, {1, 1, 1}},
    {"Nup16Across", Nup("5", "0", "0"), {}, {}, {1, 1, 1}},
    {"Nup16AcrossBorder", Nup("5", "0", "1"), {}, {}, {1, 1, 1}},
    {"Nup16RightDown", Nup("5", "7", "0"), {}, {}, {1, 1, 1}},
    {"Nup16RightDownBorder", Nup("5", "7", "1"), {}, {}, {1, 1, 1}},
    // N-up held to the job's end and imposed at its replay.
    {"Nup6HeldRightDownBorder",
     {{"bNup", "1"}, {"nNup", "3"}, {"nPageLayout", "7"}, {"bNupBorder_ui", "1"}, {"bStopBlankPaper", "1"}},
     {},
     {},
     {1, 1, 2}},
    // Posters: every page on n x n sheets.
    {"Poster2x2", {{"bNup", "1"}, {"nNup", "7"}}, {}, {}, {4, 12, 28}},
    {"Poster3x3CutLines", {{"bNup", "1"}, {"nNup", "8"}, {"nPosterMarginLine", "1"}}, {}, {}, {9, 27, 63}},
    {"Poster4x4", {{"bNup", "1"}, {"nNup", "9"}}, {}, {}, {16, 48, 112}},
    {"Poster2x2Copies", {{"bNup", "1"}, {"nNup", "7"}, {"nCopies", "2"}, {"bCollate", "0"}}, {}, {}, {8, 24, 56}},
    // Booklets: pages padded to a multiple of four, two to a side.
    {"Booklet", {{"nDuplex", "3"}}, {}, {}, {2, 2, 4}},
    {"BookletRightBound", {{"nDuplex", "4"}}, {}, {}, {2, 2, 4}},
    // Covers the driver prints (a booklet's): the first and last pages on a cover sheet of their own,
    // or a blank cover sheet before the body.
    {"BookletPrintedCovers",
     {{"nDuplex", "3"}, {"bFrontCover", "1"}, {"nFrontCoverMode", "2"}, {"bBackCover", "1"}, {"nBackCoverMode", "2"}},
     {},
     {},
     {2, 4, 6}},
    {"BookletBlankCovers",
     {{"nDuplex", "3"}, {"bFrontCover", "1"}, {"nFrontCoverMode", "1"}, {"bBackCover", "1"}, {"nBackCoverMode", "1"}},
     {},
     {},
     {4, 4, 6}},
    // Perfect binding is the printer's: the pages go as they are, the header asks for the binding.
    {"PerfectBinding", {{"bPerfectBinding", "1"}}, {}, {}, {1, 3, 7}, nullptr, "@PJL SET QZPERFECTBIND=BLANK"},
    // Tab paper: the per-page list's tab sheet before page 1, its text drawn by the driver.
    {"TabSheet", {{"CoverMFP.bUsePerPageSet", "1"}, {"CoverMFP.nPerPageList", "1"}}, kTabSheet, {}, {2, 4, 8}},
    // A per-page list that prints page 2 one-sided from tray 2 in a two-sided job.
    {"PerPageList",
     {{"nDuplex", "2"}, {"CoverMFP.bUsePerPageSet", "1"}, {"CoverMFP.nPerPageList", "1"}},
     {"ISPerPageNum=1", "ISPerPage1.szPageNumber=\"2\"", "ISPerPage1.nPrintType=1", "ISPerPage1.nPaperSource=258"},
     {},
     {1, 3, 7},
     nullptr,
     "@PJL SET QZPAGESET1=\"PRINT,TOP,OFF,TRAY2,PLAIN,72-91,WHITE,OFF,NONE,OFF,OFF,CONT,2\""},
    // The blank-page check holds the job; the pages are nearly blank, so the question is asked. Left
    // unanswered it takes its default, Yes; No keeps the job from printing.
    {"BlankPageQuestionLeftOpen",
     {{"bChkBlankRatio", "1"}},
     {},
     {},
     {1, 3, 7},
     "left open: Escape does not close it, so its default answer \"Yes\" was taken"},
    {"BlankPageQuestionAnsweredNo", {{"bChkBlankRatio", "1"}}, {}, {"click 7"}, {0, 0, 0}},
    {"BlankPagesLeftOut", {{"bStopBlankPaper", "1"}}, {}, {}, {1, 3, 7}},
    // Copies: collated ones are the printer's (the header asks for them), others each page's.
    {"CopiesCollated", {{"nCopies", "2"}, {"bCollate", "1"}}, {}, {}, {1, 3, 7}, nullptr, "@PJL SET QTY=2"},
    {"CopiesNotCollated", {{"nCopies", "2"}, {"bCollate", "0"}}, {}, {}, {2, 6, 14}, nullptr, "@PJL SET COPIES=2"},
    {"BookletCopiesNotCollated", {{"nDuplex", "3"}, {"nCopies", "2"}, {"bCollate", "0"}}, {}, {}, {4, 4, 8}},
};

// The printer's settings file with the layout's keys and per-page list; "" when a key is missing.
std::string WithLayout(std::string text, const Layout& layout, std::string* why) {
    for (const auto& [key, value] : layout.keys) {
        const size_t at = text.find("\n" + key + "=");
        if (at == std::string::npos) {
            *why = "no key " + key;
            return "";
        }
        const size_t end = text.find_first_of("\r\n", at + 1);
        text.replace(at + 1, end - at - 1, key + "=" + value);
    }
    if (!layout.perPage.empty()) {
        const size_t list = text.find("[InterSheet1]");
        const size_t count = list == std::string::npos ? list : text.find("ISPerPageNum=0\r\n", list);
        if (count == std::string::npos) {
            *why = "no per-page list 1";
            return "";
        }
        std::string lines;
        for (const std::string& l : layout.perPage) lines += l + "\r\n";
        text.replace(count, std::string("ISPerPageNum=0\r\n").size(), lines);
    }
    return text;
}

// A row is named by its name in the test's listing.
void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

class LayoutJobs : public zt::MachineTest {
protected:
    zt::ProgramRun Tool(const char* name, std::vector<std::string> args) {
        args.insert(args.begin(), (fs::path(zt::BinDir()) / name).string());
        return zt::RunProgram(args);
    }
    // zprint's printer installed, and the printer's settings with the layout's, imported through the
    // driver's own import; false with the reason when a step fails.
    bool ImportSettings(const fs::path& scratch, const Layout& layout, std::string* why) {
        const auto install = Tool("zprint", {"--output", (scratch / "first.prn").string()});
        const fs::path file = scratch / "settings.zsf";
        const auto out = Tool("zsettings", {"export", "ZELTOR TL8810", file.string()});
        if (install.exitCode != 0 || out.exitCode != 0) {
            *why = install.output + out.output;
            return false;
        }
        const std::string text = WithLayout(zt::ReadWholeFile(file), layout, why);
        if (text.empty()) return false;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        const auto in = Tool("zsettings", {"import", "ZELTOR TL8810", file.string()});
        *why = in.output;
        return in.exitCode == 0;
    }
};

class LayoutPrint : public LayoutJobs, public ::testing::WithParamInterface<Layout> {};

TEST_P(LayoutPrint, EveryPageCountPrintsItsSheets) {
    const Layout& layout = GetParam();
    if (zt::InterpreterPath().empty() && zt::ToolAbsent("the PCL XL interpreter")) GTEST_SKIP();
    const fs::path scratch = zt::ScratchDir("layout");
    std::string why;
    ASSERT_TRUE(ImportSettings(scratch, layout, &why)) << why;

    for (size_t n = 0; n < std::size(kPageCounts); ++n) {
        const int pages = kPageCounts[n];
        SCOPED_TRACE(std::to_string(pages) + " pages");
        // Each page a small black block in its own place: nearly blank, and each page differs.
        const fs::path doc = scratch / ("doc" + std::to_string(pages) + ".txt");
        {
            std::ofstream script(doc);
            script << "name Layout\n";
            for (int p = 0; p < pages; ++p)
                script << "page\nbrush #000000\nrectangle " << 100 + p * 40 << " 200 " << 900 + p * 40 << " 1200\n";
        }
        const fs::path job = scratch / ("job" + std::to_string(pages) + ".prn");
        std::vector<std::string> args = {"--script", doc.string(), "--output", job.string()};
        for (const std::string& step : layout.steps) args.insert(args.end(), {"--step", step});
        const auto run = Tool("zprint", args);
        if (layout.rendered[n] == 0) {
            EXPECT_EQ(run.exitCode, 1) << run.output;
            EXPECT_FALSE(fs::exists(job)) << run.output;
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("pages: " + std::to_string(pages) + "\n"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("cancelled"), std::string::npos) << run.output;
        if (layout.said) {
            EXPECT_NE(run.output.find(layout.said), std::string::npos) << run.output;
        }
        if (layout.pjl) {
            const zt::PjlJob header = zt::SplitPjl(zt::ReadWholeFile(job));
            EXPECT_NE(std::find(header.lines.begin(), header.lines.end(), layout.pjl), header.lines.end());
        }
        const zt::Rendered r = zt::RenderSpoolFile(job.string(), (scratch / "pages").string(), 10);
        EXPECT_TRUE(r.ok) << r.output;
        EXPECT_EQ(static_cast<int>(r.pages.size()), layout.rendered[n]) << r.output;
    }
}

// A poster tile shows its part of the enlarged page and nothing else: a block in the page's top left,
// drawn with a thick red pen, lies on the first tile only, and the tiles' white masks draw no outline
// in the page's last pen.
TEST_F(LayoutJobs, PosterTilesShowOnlyTheirPartOfThePage) {
    if (zt::InterpreterPath().empty() && zt::ToolAbsent("the PCL XL interpreter")) GTEST_SKIP();
    for (const char* kind : {"7", "8"}) {
        SCOPED_TRACE(std::string("nNup=") + kind);
        const fs::path scratch = zt::ScratchDir(std::string("poster") + kind);
        std::string why;
        const Layout poster = {"Poster", {{"bNup", "1"}, {"nNup", kind}}, {}, {}, {}};
        ASSERT_TRUE(ImportSettings(scratch, poster, &why)) << why;
        const fs::path doc = scratch / "block.txt";
        std::ofstream(doc) << "name Poster\npage\npen 30 #ff0000\nbrush #000000\nrectangle 130 200 930 1200\n";
        const fs::path job = scratch / "poster.prn";
        const auto run = Tool("zprint", {"--script", doc.string(), "--output", job.string()});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const zt::Rendered r = zt::RenderSpoolFile(job.string(), (scratch / "tiles").string(), 20, "ppmraw");
        EXPECT_TRUE(r.ok) << r.output;
        ASSERT_EQ(r.pages.size(), kind[0] == '7' ? 4u : 9u) << r.output;
        for (size_t t = 0; t < r.pages.size(); ++t) {
            SCOPED_TRACE("tile " + std::to_string(t + 1));
            const zt::RgbPage tile = zt::ReadPpmPage(r.pages[t]);
            ASSERT_GT(tile.width, 0);
            int inked = 0;
            for (int y = 0; y < tile.height; ++y)
                for (int x = 0; x < tile.width; ++x) inked += tile.Dark(x, y) < 160 ? 1 : 0;
            if (t == 0)
                EXPECT_GT(inked, 100);
            else
                EXPECT_EQ(inked, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutPrint, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

}  // namespace
