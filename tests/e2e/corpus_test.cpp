// The corpus pages printed through the whole chain as a user prints them (zprint --emf), rendered by the
// independent interpreter at the references' 100 dpi and scored against the reference pictures by
// ../shared/tools/pagecompare: the share of the reference's ink the print has (recall) and the share of
// the print's ink the reference has (precision).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "spool_render.h"
#include "test_root.h"
#include "win/gdi.h"

namespace {

namespace fs = std::filesystem;

fs::path Shared() { return (fs::path(zt::SourceDir()) / ".." / "shared").lexically_normal(); }

class Corpus : public zt::MachineTest {};

// The job rendered in colour at the references' 100 dpi, as the references were made (the interpreter's
// own grey rendering darkens pictures), and scored against the reference: at least the recall and
// precision given.
void ExpectScore(const fs::path& job, const fs::path& reference, const fs::path& scratch, double recall,
                 double precision) {
    const fs::path compare = Shared() / "tools" / "pagecompare";
    const zt::Rendered r = zt::RenderSpoolFile(job.string(), (scratch / "pages").string(), 100, "png16m");
    if (!r.available) GTEST_SKIP() << r.output;
    ASSERT_TRUE(r.ok) << r.output;
    ASSERT_EQ(r.pages.size(), 1u) << r.output;
    const zt::ProgramRun score = zt::RunProgram({compare.string(), reference.string(), r.pages[0]});
    ASSERT_EQ(score.exitCode, 0) << score.output;
    double mad = 0, gotRecall = 0, gotPrecision = 0;
    ASSERT_EQ(std::sscanf(score.output.c_str(), "mad %lf recall %lf precision %lf", &mad, &gotRecall, &gotPrecision), 3)
        << score.output;
    EXPECT_GE(gotRecall, recall) << score.output;
    EXPECT_GE(gotPrecision, precision) << score.output;
}

TEST_F(Corpus, PagesPrintLikeTheirReferences) {
    const fs::path compare = Shared() / "tools" / "pagecompare";
    if (!fs::exists(compare) && zt::ToolAbsent("the page comparison " + compare.string())) GTEST_SKIP();
    struct Case {
        const char* page;
        double recall, precision;        // a little under what the print scores
        std::vector<std::string> faces;  // downloaded under their family names
    } cases[] = {
        // Every shape and the text drawn as outlines.
        {"shapes", 0.97, 0.91, {}},
        // Text in its faces (bold, italic, the monospaced red line, the Japanese line), the table and the
        // picture in the middle (most of the reference's ink).
        {"letter", 0.93, 0.90, {"Liberation Sans", "Liberation Serif", "DejaVu Sans Mono", "IPAGothic"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const fs::path emf = Shared() / "corpus" / (std::string(c.page) + ".emf");
        const fs::path reference = Shared() / "corpus" / (std::string(c.page) + ".png");
        if (!fs::exists(emf) || !fs::exists(reference)) GTEST_SKIP() << "no corpus page " << emf.string();
        const fs::path scratch = zt::ScratchDir(c.page);
        const fs::path job = scratch / "job.prn";
        const zt::ProgramRun run = zt::RunProgram(
            {(fs::path(zt::BinDir()) / "zprint").string(), "--emf", emf.string(), "--output", job.string()});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        if (std::string(c.page) == "shapes") {
            EXPECT_EQ(run.output.find("not played"), std::string::npos) << run.output;
        }
        std::ifstream in(job, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        for (const std::string& face : c.faces) EXPECT_NE(bytes.str().find(face), std::string::npos) << face;
        ExpectScore(job, reference, scratch, c.recall, c.precision);
        if (IsSkipped()) return;
    }
}

// The pages of tests/corpus, made here by the office suite's programs (see its README), each printed
// and scored as above; the bounds are a little under what the print scores.
struct TreePage {
    const char* page;
    double recall, precision;
};

void PrintTo(const TreePage& p, std::ostream* os) { *os << p.page; }

class TreeCorpus : public zt::MachineTest, public ::testing::WithParamInterface<TreePage> {};

TEST_P(TreeCorpus, PagePrintsAtLeastAsWellAsBefore) {
    const TreePage& c = GetParam();
    const fs::path compare = Shared() / "tools" / "pagecompare";
    if (!fs::exists(compare) && zt::ToolAbsent("the page comparison " + compare.string())) GTEST_SKIP();
    const fs::path folder = fs::path(zt::SourceDir()) / "tests" / "corpus";
    const fs::path emf = folder / (std::string(c.page) + ".emf"), reference = folder / (std::string(c.page) + ".png");
    const fs::path scratch = zt::ScratchDir(std::string("tree-") + c.page);
    const fs::path job = scratch / "job.prn";
    const zt::ProgramRun run =
        zt::RunProgram({(fs::path(zt::BinDir()) / "zprint").string(), "--emf", emf.string(), "--output", job.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ExpectScore(job, reference, scratch, c.recall, c.precision);
}

INSTANTIATE_TEST_SUITE_P(Pages, TreeCorpus,
                         ::testing::Values(TreePage{"sheet", 0.77, 0.67}, TreePage{"widesheet", 0.76, 0.65},
                                           TreePage{"letter", 0.66, 0.58}, TreePage{"report", 0.94, 0.94},
                                           TreePage{"photo", 0.98, 0.98}, TreePage{"slide", 0.47, 0.98},
                                           TreePage{"drawing", 0.48, 0.49}, TreePage{"landscape", 0.88, 0.95}),
                         [](const ::testing::TestParamInfo<TreePage>& info) { return std::string(info.param.page); });

// A page with records that cannot be played prints without them; zprint names each kind left out with
// its cause and ends with 1.
TEST_F(Corpus, RecordsLeftOutAreNamedAndTheJobEndsWithOne) {
    std::vector<DWORD> words(27, 0);
    words[0] = EMR_HEADER;
    words[1] = 108;
    words[4] = 20999;  // the frame: an A4 page in 0.01 mm
    words[5] = 29699;
    words[10] = ENHMETA_SIGNATURE;
    words[11] = 0x10000;
    words[14] = 4;     // handles
    words[18] = 2480;  // reference device: 2480 x 3508 pixels, 210 x 297 mm
    words[19] = 3508;
    words[20] = 210;
    words[21] = 297;
    const std::vector<std::vector<DWORD>> records = {{27, 16, 100, 100},
                                                     {104, 12, 0},
                                                     {54, 16, 2000, 3000},
                                                     {104, 12, 0},
                                                     {4, 36, 0, 0, 0, 0, 0x40000000, 1, 1},
                                                     {EMR_EOF, 20, 0, 16, 20}};
    for (const auto& r : records) words.insert(words.end(), r.begin(), r.end());
    words[12] = static_cast<DWORD>(4 * words.size());
    words[13] = static_cast<DWORD>(records.size() + 1);
    const fs::path scratch = zt::ScratchDir("left-out");
    const fs::path emf = scratch / "page.emf", job = scratch / "job.prn";
    std::ofstream(emf, std::ios::binary)
        .write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(4 * words.size()));
    const zt::ProgramRun run =
        zt::RunProgram({(fs::path(zt::BinDir()) / "zprint").string(), "--emf", emf.string(), "--output", job.string()});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    for (const char* named : {"page 1: record not played: EMR_PIXELFORMAT (not supported) x2",
                              "page 1: record not played: EMR_POLYLINE (damaged)"})
        EXPECT_NE(run.output.find(named), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("error 0"), std::string::npos) << run.output;
    // The job was printed whole, with the rest of the page.
    std::ifstream in(job, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_NE(bytes.str().find("@PJL EOJ"), std::string::npos);
}

}  // namespace
