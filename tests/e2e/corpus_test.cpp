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

namespace {

namespace fs = std::filesystem;

fs::path Shared() { return (fs::path(zt::SourceDir()) / ".." / "shared").lexically_normal(); }

class Corpus : public zt::MachineTest {};

TEST_F(Corpus, PagesPrintLikeTheirReferences) {
  const fs::path compare = Shared() / "tools" / "pagecompare";
  if (!fs::exists(compare)) GTEST_SKIP() << "no page comparison at " << compare.string();
  struct Case {
    const char* page;
    double recall, precision;  // a little under what the print scores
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
    const zt::ProgramRun run =
        zt::RunProgram({(fs::path(zt::BinDir()) / "zprint").string(), "--emf", emf.string(), "--output", job.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    if (std::string(c.page) == "shapes") {
      EXPECT_EQ(run.output.find("not played"), std::string::npos) << run.output;
    }
    std::ifstream in(job, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    for (const std::string& face : c.faces) EXPECT_NE(bytes.str().find(face), std::string::npos) << face;
    // In colour, as the references were made: the interpreter's own grey rendering darkens the picture.
    const zt::Rendered r = zt::RenderSpoolFile(job.string(), (scratch / "pages").string(), 100, "png16m");
    if (!r.available) GTEST_SKIP() << r.output;
    ASSERT_TRUE(r.ok) << r.output;
    ASSERT_EQ(r.pages.size(), 1u) << r.output;
    const zt::ProgramRun score = zt::RunProgram({compare.string(), reference.string(), r.pages[0]});
    ASSERT_EQ(score.exitCode, 0) << score.output;
    double mad = 0, recall = 0, precision = 0;
    ASSERT_EQ(std::sscanf(score.output.c_str(), "mad %lf recall %lf precision %lf", &mad, &recall, &precision), 3)
        << score.output;
    EXPECT_GE(recall, c.recall) << score.output;
    EXPECT_GE(precision, c.precision) << score.output;
  }
}

}  // namespace
