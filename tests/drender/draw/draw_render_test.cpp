// A page drawn through the drawing entry points of a real job, rendered by the independent PCL XL
// interpreter: the stream must render without an error and its ink lie where it was drawn.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "document_fixture.h"
#include "draw_fixture.h"
#include "win/modules.h"

namespace {

using zt::TestBrush;
using zt::TestClip;
using zt::TestPath;

constexpr MIX kCopyPen = 0x0D0D;

std::string Interpreter() { return zt::SourceDir() + "/../shared/tools/gpcl6"; }

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  std::array<char, 512> buffer;
  while (fgets(buffer.data(), buffer.size(), p)) out += buffer.data();
  pclose(p);
  return out;
}

class DrawRender : public zt::DocumentTest {
 protected:
  DrawRender() : DocumentTest(u"Draw Render") {}
  void SetUp() override {
    if (!std::filesystem::exists(Interpreter())) GTEST_SKIP() << "no PCL XL interpreter at " << Interpreter();
    const std::string bin = zt::BinDir() + "/";
    ASSERT_TRUE(Rdr_LoadModelDataFrom(std::u16string(bin.begin(), bin.end()).c_str()));
    // The built library loaded beside this copy of its code, so that the code finds its folder (the
    // command file, the JPEG encoder) as the library does.
    const std::string lib = bin + "ZELTOR_X.DLL";
    module_ = LoadLibraryW(std::u16string(lib.begin(), lib.end()).c_str());
    ASSERT_NE(module_, nullptr);
    Install();
  }
  void TearDown() override {
    DocumentTest::TearDown();
    if (module_) FreeLibrary(module_);
  }
  HMODULE module_ = nullptr;

  // The spool file rendered at 50 dpi by the bbox device: the interpreter's report.
  std::string Render(const std::string& name) {
    const std::string dir = zt::ScratchDir("draw-render");
    const std::string prn = dir + "/" + name + ".prn";
    std::ofstream(prn, std::ios::binary) << Spooled();
    Shell(Interpreter() + " -dNOPAUSE -dBATCH -sDEVICE=pnggray -r50 -o " + dir + "/" + name + "-%d.png " + prn +
        " 2>&1");
    return Shell(Interpreter() + " -dNOPAUSE -dBATCH -sDEVICE=bbox -r600 " + prn + " 2>&1");
  }
};

TEST_F(DrawRender, VectorShapesRenderWhereTheyWereDrawn) {
  RDR_PDEV* pdev = EnableForJob();
  ASSERT_NE(pdev, nullptr);
  reinterpret_cast<LONG*>(pdev->abBandTable)[7] = 1;  // the page as one valid band
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(StartPage());
  SURFOBJ* so = &surface_;

  // A filled square, a hatched triangle inside a rectangle clip, a dashed stroke, a line and a paint.
  TestPath square;
  square.Add(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, {{600, 600}, {1800, 600}, {1800, 1800}, {600, 1800}});
  TestBrush blue(0xFF0000);
  EXPECT_TRUE(DrvFillPath(so, &square, nullptr, &blue, nullptr, kCopyPen, FP_WINDINGMODE));

  SURFOBJ hatchSurface{};
  hatchSurface.iUniq = 9;
  std::vector<ULONG> hatchColors{0xFFFFFF, 0x000000};
  XLATEOBJ hatchXlate{};
  hatchXlate.cEntries = 2;
  hatchXlate.pulXlate = hatchColors.data();
  TestBrush hatch(0xFFFFFFFF);
  hatch.target = so;
  hatch.pattern = &hatchSurface;
  hatch.xlate = &hatchXlate;
  hatch.hatch = 5;
  TestPath triangle;
  triangle.Add(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, {{2400, 600}, {4200, 600}, {3300, 2400}});
  TestClip rect(21, DC_RECT, RECTL{2400, 600, 4200, 1800});
  EXPECT_TRUE(DrvFillPath(so, &triangle, &rect, &hatch, nullptr, kCopyPen, FP_ALTERNATEMODE));
  EXPECT_TRUE(DrvFillPath(so, &triangle, &rect, &hatch, nullptr, kCopyPen, FP_ALTERNATEMODE));

  TestPath zigzag;
  zigzag.Add(PD_BEGINSUBPATH | PD_ENDSUBPATH, {{600, 3000}, {1200, 3600}, {1800, 3000}, {2400, 3600}});
  TestBrush black(0);
  LINEATTRS la{};
  la.elWidth.l = 12;
  FLOAT_LONG style[2];
  style[0].l = 8;
  style[1].l = 4;
  la.cstyle = 2;
  la.pstyle = style;
  EXPECT_TRUE(DrvStrokePath(so, &zigzag, nullptr, nullptr, &black, nullptr, &la, kCopyPen));
  EXPECT_TRUE(DrvLineTo(so, nullptr, &black, 600, 4200, 4200, 4200, nullptr, kCopyPen));

  TestPath circleClip;
  circleClip.Add(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE | PD_BEZIERS,
                 {{3600, 4800}, {3600, 5460}, {3060, 6000}, {2400, 6000}})
      .Add(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, {{600, 4800}, {1200, 4800}, {1200, 5400}});
  TestClip complex(22, DC_COMPLEX, RECTL{600, 4800, 3600, 6000}, &circleClip);
  TestBrush grey(0x808080);
  EXPECT_TRUE(DrvPaint(so, &complex, &grey, nullptr, kCopyPen));
  // Far off the page: nothing of it may come back onto the page.
  TestPath far;
  far.AddFix(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE,
             {{70000 * 16, 600 * 16}, {71000 * 16, 600 * 16}, {71000 * 16, 1600 * 16}});
  EXPECT_TRUE(DrvFillPath(so, &far, nullptr, &black, nullptr, kCopyPen, FP_WINDINGMODE));

  ASSERT_TRUE(SendPage());
  ASSERT_TRUE(EndDoc());
  const std::string report = Render("shapes");
  EXPECT_EQ(report.find("rror"), std::string::npos) << report;
  // The ink's bounding box (points at 72 per inch): from the square's left edge to the hatch's right
  // edge, shifted only by the printable area's offset; the far shape adds nothing.
  int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
  const size_t at = report.find("%%BoundingBox:");
  ASSERT_NE(at, std::string::npos) << report;
  ASSERT_EQ(std::sscanf(report.c_str() + at, "%%%%BoundingBox: %d %d %d %d", &x0, &y0, &x1, &y1), 4) << report;
  EXPECT_NEAR(x1 - x0, (4200 - 600) * 72 / 600, 3);
  EXPECT_GE(x0, 72);
  EXPECT_LE(x0, 72 + 20);
}

}  // namespace
