// A page of pictures printed through the real driver: a DIB of four colour quarters, stretched, a
// mirrored copy, a black bar painted with PatBlt and a gradient below it. The independent interpreter renders the
// spool file, and each picture's colours are where the page put them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "oemdev.h"
#include "pclxl_decoder.h"
#include "pclxl_tags.h"
#include "pjl_lines.h"
#include "raster.h"
#include "rgb_picture.h"
#include "settings_records.h"
#include "spool_files.h"
#include "spool_render.h"
#include "test_root.h"
#include "win/gdi.h"
#include "win/spooler.h"

namespace {

constexpr char16_t kPrinter[] = u"ZELTOR TL8810";

// w x h pixels (even), 24-bit bottom-up: red top-left, green top-right, blue bottom-left, yellow
// bottom-right.
struct Quarters {
  BITMAPINFO info{};
  std::vector<BYTE> bits;
  explicit Quarters(int w = 64, int h = 64) {
    info = e2e::Rgb24Info(w, h);
    const size_t pitch = e2e::Rgb24Pitch(w);
    bits.resize(pitch * h);
    for (int y = 0; y < h; ++y)  // y from the top
      for (int x = 0; x < w; ++x) {
        BYTE* p = bits.data() + (h - 1 - y) * pitch + 3 * x;
        const bool right = x >= w / 2, bottom = y >= h / 2;
        const COLORREF c = !bottom ? (right ? RGB(0, 255, 0) : RGB(255, 0, 0)) : (right ? RGB(255, 255, 0) : RGB(0, 0, 255));
        p[0] = static_cast<BYTE>(c >> 16);
        p[1] = static_cast<BYTE>(c >> 8);
        p[2] = static_cast<BYTE>(c);
      }
  }
};

// One page on the installed printer, drawn in hundredths of an inch whatever the resolution, and its
// rendering at 50 dpi.
class PicturePage : public zt::MachineTest {
 protected:
  void SetUp() override {
    const std::string bin = zt::BinDir();
    const std::u16string folder(bin.begin(), bin.end());
    ASSERT_TRUE(PlatInstallPrinter(kPrinter, u"ZELTOR TL8810 PCL XL", folder.c_str(), u"LPT1:", nullptr));
  }
  // The DC (with `devmode` when given) with its page started (null with a test failure when it cannot be
  // had).
  HDC BeginPage(const char16_t* name, const DEVMODEW* devmode = nullptr) {
    HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, devmode);
    EXPECT_NE(dc, nullptr);
    if (!dc) return nullptr;
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 100, 100, nullptr);
    SetViewportExtEx(dc, GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY), nullptr);
    DOCINFOW di{};
    di.cbSize = sizeof di;
    di.lpszDocName = name;
    job_ = StartDocW(dc, &di);
    EXPECT_GT(job_, 0);
    EXPECT_GT(StartPage(dc), 0);
    return dc;
  }
  // Ends the page and the document and renders the spool file into `page`; a test goes on only when it
  // has a page to look at (skipped when the interpreter is missing).
  void EndAndRender(HDC dc, const std::string& scratch, plat::raster::Surface& page) {
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    const std::string path = zt::SpoolFilePath(kPrinter, static_cast<DWORD>(job_));
    ASSERT_FALSE(path.empty());
    spooled_ = zt::ReadSpoolFile(kPrinter, static_cast<DWORD>(job_));
    const zt::Rendered r = zt::RenderSpoolFile(path, zt::ScratchDir(scratch), 50, "png16m");
    if (!r.available) GTEST_SKIP() << r.output;
    ASSERT_TRUE(r.ok) << r.output;
    ASSERT_EQ(r.pages.size(), 1u);
    std::string error;
    ASSERT_TRUE(plat::raster::ReadPng(r.pages[0], page, &error)) << error;
  }
  // The colour at a point given in hundredths of an inch on the printable area of `dc`'s page, rendered at
  // 50 pixels an inch.
  struct Probe {
    int dpi, offX, offY;
    explicit Probe(HDC dc)
        : dpi(GetDeviceCaps(dc, LOGPIXELSX)), offX(GetDeviceCaps(dc, PHYSICALOFFSETX)),
          offY(GetDeviceCaps(dc, PHYSICALOFFSETY)) {}
    COLORREF At(const plat::raster::Surface& page, int x, int y) const {
      return page.ToRgb(page.Get((x * dpi / 100 + offX) * 50 / dpi, (y * dpi / 100 + offY) * 50 / dpi));
    }
  };
  static bool Near(COLORREF a, COLORREF b) {
    return std::abs(int(a & 0xFF) - int(b & 0xFF)) < 40 && std::abs(int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF)) < 40 &&
           std::abs(int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF)) < 40;
  }

  std::string spooled_;  // the job's bytes, as EndAndRender found them

 private:
  int job_ = 0;
};

TEST_F(PicturePage, PicturesPrintWhereThePageHasThem) {
  HDC dc = BeginPage(u"Pictures");
  ASSERT_NE(dc, nullptr);
  const Quarters q;
  // 2 x 2 inches at (1, 1), and a copy mirrored left to right at (4, 1).
  EXPECT_EQ(StretchDIBits(dc, 100, 100, 200, 200, 0, 0, 64, 64, q.bits.data(), &q.info, DIB_RGB_COLORS, SRCCOPY), 64);
  EXPECT_EQ(StretchDIBits(dc, 600, 100, -200, 200, 0, 0, 64, 64, q.bits.data(), &q.info, DIB_RGB_COLORS, SRCCOPY), 64);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  EXPECT_TRUE(PatBlt(dc, 100, 400, 500, 50, PATCOPY));
  TRIVERTEX v[2] = {{100, 500, 0, 0, 0, 0}, {600, 600, 0xFF00, 0xFF00, 0xFF00, 0}};
  GRADIENT_RECT rect{0, 1};
  EXPECT_TRUE(GradientFill(dc, v, 2, &rect, 1, GRADIENT_FILL_RECT_H)) << GetLastError();
  plat::raster::Surface page;
  EndAndRender(dc, "render", page);
  if (IsSkipped() || HasFailure()) return;
  // At 50 dpi an inch is 50 pixels; the page's printable area starts at the physical page's margin,
  // which the colours below are sampled well inside of.
  struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    long count = 0;
    void Add(int x, int y) {
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x + 1);
      bottom = std::max(bottom, y + 1);
      ++count;
    }
  };
  // Where each pure colour is, in the left (first picture) and right (mirrored copy) halves.
  const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)};
  Box found[2][4];
  Box black;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const COLORREF c = page.ToRgb(page.Get(x, y));
      for (int k = 0; k < 4; ++k)
        if (Near(c, colours[k])) found[x < 175 ? 0 : 1][k].Add(x, y);
      if (Near(c, 0)) black.Add(x, y);
    }
  for (int half = 0; half < 2; ++half)
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE("half " + std::to_string(half) + " colour " + std::to_string(k));
      const Box& b = found[half][k];
      // Each quarter is an inch square: 50 pixels, give or take the edges.
      EXPECT_NEAR(b.right - b.left, 50, 3);
      EXPECT_NEAR(b.bottom - b.top, 50, 3);
      EXPECT_GT(b.count, 45 * 45);
    }
  ASSERT_FALSE(HasFailure()) << "the pictures' colours are not on the page";
  // The first picture as drawn, the second mirrored left to right; both with red above blue.
  EXPECT_LT(found[0][0].left, found[0][1].left);
  EXPECT_GT(found[1][0].left, found[1][1].left);
  EXPECT_LT(found[0][0].top, found[0][2].top);
  EXPECT_LT(found[1][0].top, found[1][2].top);
  EXPECT_NEAR(found[1][0].left - found[0][1].left, 150, 3);  // red of the copy at 5 inches, green at 2
  // The black bar: 5 x 0.5 inches, an inch below the pictures (the gradient's dark end is further down).
  EXPECT_NEAR(black.top - found[0][2].bottom, 50, 3);
  EXPECT_NEAR(black.right - black.left, 250, 3);
  // The gradient below it runs from black at its left to white at its right.
  const int gy = found[0][2].bottom + 125;
  const COLORREF left = page.ToRgb(page.Get(found[0][0].left + 10, gy));
  const COLORREF right = page.ToRgb(page.Get(found[0][0].left + 240, gy));
  EXPECT_LT(left & 0xFF, 60u);
  EXPECT_GT(right & 0xFF, 200u);
}

// A gradient and a masked stretch, which the driver draws into bitmaps of its own, under a clip of two
// rectangles with a gap between them: over black bars, each shows only inside the two rectangles and
// leaves the gap black.
TEST_F(PicturePage, OwnBitmapsHonourAClipOfSeveralRectangles) {
  HDC dc = BeginPage(u"Clipped pictures");
  ASSERT_NE(dc, nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  const Probe probe(dc);
  // The clip (device pixels) of a band from 1 to 2.5 and from 3.5 to 5 inches across, top to bottom
  // inches down.
  const auto clipTo = [&](int top, int bottom) {
    HRGN a = CreateRectRgn(dpi, top * dpi, dpi * 5 / 2, bottom * dpi);
    HRGN b = CreateRectRgn(dpi * 7 / 2, top * dpi, 5 * dpi, bottom * dpi);
    CombineRgn(a, a, b, RGN_OR);
    EXPECT_EQ(SelectClipRgn(dc, a), COMPLEXREGION);
    DeleteObject(a);
    DeleteObject(b);
  };
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  EXPECT_TRUE(PatBlt(dc, 100, 100, 400, 100, PATCOPY));
  EXPECT_TRUE(PatBlt(dc, 100, 300, 400, 100, PATCOPY));
  clipTo(1, 2);
  TRIVERTEX v[2] = {{100, 100, 0xFF00, 0, 0, 0}, {500, 200, 0xFF00, 0, 0, 0}};
  GRADIENT_RECT rect{0, 1};
  EXPECT_TRUE(GradientFill(dc, v, 2, &rect, 1, GRADIENT_FILL_RECT_H)) << GetLastError();
  // A green bitmap through a mask whose clear bits would keep the page: its 400 x 100 pixels stretched
  // onto 4 x 1 inches.
  clipTo(3, 4);
  std::vector<DWORD> green(400 * 100, 0x0000FF00);
  std::vector<BYTE> ones(50 * 100, 0xFF);
  HBITMAP picture = CreateBitmap(400, 100, 1, 32, green.data());
  HBITMAP mask = CreateBitmap(400, 100, 1, 1, ones.data());
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, picture);
  EXPECT_TRUE(MaskBlt(dc, 100, 300, 400, 100, mem, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029))) << GetLastError();
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(picture);
  DeleteObject(mask);
  plat::raster::Surface page;
  EndAndRender(dc, "render-clip", page);
  if (IsSkipped() || HasFailure()) return;
  struct Point { int x, y; COLORREF want; const char* what; } points[] = {
      {175, 150, RGB(255, 0, 0), "gradient, left rectangle"},  {300, 150, 0, "gradient, gap"},
      {425, 150, RGB(255, 0, 0), "gradient, right rectangle"}, {175, 350, RGB(0, 255, 0), "mask, left rectangle"},
      {300, 350, 0, "mask, gap"},                              {425, 350, RGB(0, 255, 0), "mask, right rectangle"},
      {300, 250, RGB(255, 255, 255), "between the bars"},
  };
  for (const Point& pt : points) {
    const COLORREF c = probe.At(page, pt.x, pt.y);
    EXPECT_TRUE(Near(c, pt.want)) << pt.what << ": 0x" << std::hex << c;
  }
}

// With JPEG chosen for images of any width, a 2,048 x 1,024 picture is first reduced by the engine to
// 1,024 x 512, sent as one JPEG image, and prints its four quarters where the page put them.
TEST_F(PicturePage, ALargeJpegPictureIsReducedAndPrintsInPlace) {
  std::u16string name(kPrinter);
  const LONG size = DocumentPropertiesW(nullptr, nullptr, name.data(), nullptr, nullptr, 0);
  ASSERT_GE(size, static_cast<LONG>(sizeof(DriverDevMode)));
  std::vector<BYTE> dm(static_cast<size_t>(size));
  auto* devmode = reinterpret_cast<DEVMODEW*>(dm.data());
  ASSERT_GE(DocumentPropertiesW(nullptr, nullptr, name.data(), devmode, nullptr, DM_OUT_BUFFER), 0);
  OEMDEV& oem = reinterpret_cast<DriverDevMode*>(dm.data())->OEMDev;
  oem.nCompressMode = 5;
  OEMDevStoreChecksum(&oem);
  HDC dc = BeginPage(u"Large picture", devmode);
  ASSERT_NE(dc, nullptr);
  const Probe probe(dc);
  const Quarters q(2048, 1024);
  EXPECT_EQ(StretchDIBits(dc, 100, 100, 400, 200, 0, 0, 2048, 1024, q.bits.data(), &q.info, DIB_RGB_COLORS, SRCCOPY),
            1024);
  plat::raster::Surface page;
  EndAndRender(dc, "render-jpeg", page);
  if (IsSkipped() || HasFailure()) return;
  const zt::XlStream xl = zt::DecodeXl(zt::SplitPjl(spooled_).body);
  ASSERT_EQ(xl.Count(XL_OP_BEGIN_IMAGE), 1u);
  const zt::XlOperator* begin = xl.First(XL_OP_BEGIN_IMAGE);
  EXPECT_EQ(begin->Int(XL_ATTR_SOURCE_WIDTH), 1024);
  EXPECT_EQ(begin->Int(XL_ATTR_SOURCE_HEIGHT), 512);
  ASSERT_NE(xl.First(XL_OP_READ_IMAGE), nullptr);
  EXPECT_EQ(xl.First(XL_OP_READ_IMAGE)->Int(XL_ATTR_COMPRESS_MODE), 2);
  struct Point { int x, y; COLORREF want; } points[] = {
      {200, 150, RGB(255, 0, 0)}, {400, 150, RGB(0, 255, 0)}, {200, 250, RGB(0, 0, 255)},
      {400, 250, RGB(255, 255, 0)}, {50, 150, RGB(255, 255, 255)}, {300, 350, RGB(255, 255, 255)},
  };
  for (const Point& pt : points) {
    const COLORREF c = probe.At(page, pt.x, pt.y);
    EXPECT_TRUE(Near(c, pt.want)) << pt.x << "," << pt.y << ": 0x" << std::hex << c;
  }
}

}  // namespace
