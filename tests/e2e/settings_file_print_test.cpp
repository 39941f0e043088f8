// Settings a settings file brings (zsettings import), printed with zprint's demo document and rendered
// by the independent interpreter: the N-up page order and cell borders land where they say, and a paper
// the model does not offer prints on the model's paper instead of stopping the job.
#include "document_sheet.h"

#include <fstream>
#include <utility>

#include "spool_render.h"

namespace zt_pages {
namespace {

class SettingsFilePrint : public DocumentPages {
protected:
    // The printer's settings file with each key's value replaced, imported, and the demo printed: zprint's
    // run and the job's path.
    fs::path PrintWithKeys(const std::vector<std::pair<std::string, std::string>>& keys, zt::ProgramRun* run) {
        const fs::path file = scratch_ / "settings.zsf";
        const auto out = Tool("zsettings", {"export", "ZELTOR TL8810", file.string()});
        EXPECT_EQ(out.exitCode, 0) << out.output;
        std::string text = zt::ReadWholeFile(file);
        for (const auto& [key, value] : keys) {
            const size_t at = text.find("\n" + key + "=");
            EXPECT_NE(at, std::string::npos) << key;
            if (at == std::string::npos) continue;
            const size_t end = text.find_first_of("\r\n", at + 1);
            text.replace(at + 1, end - at - 1, key + "=" + value);
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        const auto in = Tool("zsettings", {"import", "ZELTOR TL8810", file.string()});
        EXPECT_EQ(in.exitCode, 0) << in.output;
        const fs::path job = scratch_ / "job.prn";
        fs::remove(job);
        *run = Tool("zprint", {"--output", job.string()});
        return job;
    }

    // The job's first sheet rendered in colour at 50 dpi.
    static zt::RgbPage FirstSheet(const fs::path& job, const std::string& name) {
        const zt::Rendered r = zt::RenderSpoolFile(job.string(), zt::ScratchDir(name), 50, "ppmraw");
        EXPECT_TRUE(r.ok) << r.output;
        if (r.pages.empty()) return {};
        return zt::ReadPpmPage(r.pages[0]);
    }
};

// Where the page's yellow lies: 0 top left, 1 top right, 2 bottom left, 3 bottom right; -1 for none.
int YellowQuadrant(const zt::RgbPage& page) {
    long long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const unsigned char* p = &page.pixels[(static_cast<size_t>(y) * page.width + x) * 3];
            if (p[0] > 200 && p[1] > 150 && p[2] < 110) sx += x, sy += y, ++n;
        }
    if (n == 0) return -1;
    return (sy / n >= page.height / 2 ? 2 : 0) + (sx / n >= page.width / 2 ? 1 : 0);
}

// How many pixels of the column band [x0, x1) are dark.
int DarkInColumns(const zt::RgbPage& page, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = x0; x < x1; ++x) n += page.Dark(x, y) < 128 ? 1 : 0;
    return n;
}

// Four demo pages to a sheet: the third (the only one in yellow) lands in the cell the page order
// gives it.
TEST_F(SettingsFilePrint, TheNupPageOrderPlacesEachPage) {
    struct Case {
        const char* order;
        int quadrant;
    } cases[] = {
        {"0", 2},  // left to right, rows: the third page starts the second row
        {"5", 1},  // upper left, down: the third page heads the second column
        {"6", 3},  // upper right, across: the third page ends the second row, from the right
        {"7", 0},  // upper right, down: the third page heads the left column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("nPageLayout=") + c.order);
        zt::ProgramRun run;
        const fs::path job = PrintWithKeys({{"bNup", "1"}, {"nNup", "2"}, {"nPageLayout", c.order}}, &run);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const zt::RgbPage sheet = FirstSheet(job, "order");
        ASSERT_FALSE(sheet.pixels.empty());
        EXPECT_EQ(YellowQuadrant(sheet), c.quadrant);
    }
}

// The border around each cell: a frame draws every cell's box, the outer edges too; lines draw only
// the edges between cells; without the border neither.
TEST_F(SettingsFilePrint, TheNupBorderIsAFrameOrTheLinesBetweenCells) {
    struct Case {
        const char* what;
        const char* on;
        const char* kind;
        bool middle, outer;
    } cases[] = {
        {"frame", "1", "1", true, true},
        {"lines", "1", "2", true, false},
        {"no border", "0", "1", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zt::ProgramRun run;
        const fs::path job =
            PrintWithKeys({{"bNup", "1"}, {"nNup", "2"}, {"bNupBorder_ui", c.on}, {"bPageBorder", c.kind}}, &run);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const zt::RgbPage sheet = FirstSheet(job, "border");
        ASSERT_GT(sheet.width, 100);
        // The line between the columns runs down the whole sheet; the left edge lies in the margin.
        const int middle = DarkInColumns(sheet, sheet.width / 2 - 3, sheet.width / 2 + 3);
        const int outer = DarkInColumns(sheet, 0, 14);
        if (c.middle)
            EXPECT_GT(middle, sheet.height * 8 / 10);
        else
            EXPECT_LT(middle, sheet.height / 10);
        if (c.outer)
            EXPECT_GT(outer, sheet.height * 8 / 10);
        else
            EXPECT_LT(outer, sheet.height / 10);
    }
}

// A paper code the model does not offer: the job prints on the model's own paper.
TEST_F(SettingsFilePrint, APaperTheModelDoesNotOfferPrintsOnItsPaper) {
    zt::ProgramRun run;
    const fs::path job = PrintWithKeys({{"nPaperSize", "0"}}, &run);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const zt::PjlJob pjl = zt::SplitPjl(zt::ReadWholeFile(job));
    EXPECT_TRUE(Has(pjl.lines, "@PJL SET PAPER=8half11")) << "the printer's default paper";
    const zt::Rendered r = zt::RenderSpoolFile(job.string(), zt::ScratchDir("paper"));
    if (!r.available) GTEST_SKIP() << r.output;
    EXPECT_TRUE(r.ok) << r.output;
    EXPECT_EQ(r.pages.size(), 3u) << r.output;
}

}  // namespace
}  // namespace zt_pages
