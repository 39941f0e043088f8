// Renders a spool file (PJL + PCL XL) through the independent interpreter ../shared/tools/gpcl6 of
// the project's root, the way a printer would read it. Our own decoder only shows that we agree with
// ourselves; this one was written elsewhere. It keeps exit code 0 on stream errors, so the verdict
// reads its output for "error".
//
//   const zt::Rendered r = zt::RenderSpoolFile(path, outDir);
//   if (!r.available) GTEST_SKIP() << r.output;   // (where CI=true, a failure is recorded first)
//   EXPECT_TRUE(r.ok) << r.output;            // r.pages: page-1.png, page-2.png, ... in order
#pragma once
#include <string>
#include <vector>

namespace zt {

struct Rendered {
    bool available = false;          // the interpreter was found (else output says where it was looked for)
    bool ok = false;                 // it ran to the end and reported no error
    std::string output;              // what it printed (standard output and error)
    std::vector<std::string> pages;  // the page files it wrote, in page order
};

// The interpreter's path, or "" where it is absent.
std::string InterpreterPath();

// For a test that needs a checking tool (the interpreter, the page comparison) which is absent: true,
// so the caller skips; where CI=true it also records a failure, since CI always has the tools.
//   if (zt::InterpreterPath().empty() && zt::ToolAbsent("the PCL XL interpreter")) GTEST_SKIP();
bool ToolAbsent(const std::string& what);

// Renders into outDir (created; earlier page files there are removed) as page-N.png for the png
// devices ("pnggray", "png16m"), page-N.ppm for the ppm ones ("ppmraw"), page-N.txt for the others
// ("bbox" and "ink_cov" report in output).
Rendered RenderSpoolFile(const std::string& path, const std::string& outDir, int dpi = 50,
                         const std::string& device = "pnggray");

// A page the "ppmraw" device wrote: its size and its RGB bytes, rows top first (no pixels when the file
// is no such page).
struct RgbPage {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    // The grey of pixel (x, y) as the page's darkest channel.
    int Dark(int x, int y) const;
};
RgbPage ReadPpmPage(const std::string& path);

}  // namespace zt
