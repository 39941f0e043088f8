// A page of pictures printed through the real driver: a DIB of four colour quarters, stretched, a
// mirrored copy, a black bar painted with PatBlt and a gradient below it. The independent interpreter renders the
// spool file, and each picture's colours are where the page put them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "oemdev.h"
#include "pclxl_decoder.h"
#include "pclxl_tags.h"
#include "pjl_lines.h"
#include "raster.h"
#include "rgb_picture.h"
#include "run_program.h"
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
                const COLORREF c =
                    !bottom ? (right ? RGB(0, 255, 0) : RGB(255, 0, 0)) : (right ? RGB(255, 255, 0) : RGB(0, 0, 255));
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
            : dpi(GetDeviceCaps(dc, LOGPIXELSX)),
              offX(GetDeviceCaps(dc, PHYSICALOFFSETX)),
              offY(GetDeviceCaps(dc, PHYSICALOFFSETY)) {}
        COLORREF At(const plat::raster::Surface& page, int x, int y) const {
            return page.ToRgb(page.Get((x * dpi / 100 + offX) * 50 / dpi, (y * dpi / 100 + offY) * 50 / dpi));
        }
    };
    static bool Near(COLORREF a, COLORREF b) {
        return std::abs(int(a & 0xFF) - int(b & 0xFF)) < 40 &&
               std::abs(int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF)) < 40 &&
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
    EXPECT_EQ(StretchDIBits(dc, 600, 100, -200, 200, 0, 0, 64, 64, q.bits.data(), &q.info, DIB_RGB_COLORS, SRCCOPY),
              64);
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
    EXPECT_TRUE(MaskBlt(dc, 100, 300, 400, 100, mem, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)))
        << GetLastError();
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(picture);
    DeleteObject(mask);
    plat::raster::Surface page;
    EndAndRender(dc, "render-clip", page);
    if (IsSkipped() || HasFailure()) return;
    struct Point {
        int x, y;
        COLORREF want;
        const char* what;
    } points[] = {
        {175, 150, RGB(255, 0, 0), "gradient, left rectangle"},
        {300, 150, 0, "gradient, gap"},
        {425, 150, RGB(255, 0, 0), "gradient, right rectangle"},
        {175, 350, RGB(0, 255, 0), "mask, left rectangle"},
        {300, 350, 0, "mask, gap"},
        {425, 350, RGB(0, 255, 0), "mask, right rectangle"},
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
    struct Point {
        int x, y;
        COLORREF want;
    } points[] = {
        {200, 150, RGB(255, 0, 0)},   {400, 150, RGB(0, 255, 0)},    {200, 250, RGB(0, 0, 255)},
        {400, 250, RGB(255, 255, 0)}, {50, 150, RGB(255, 255, 255)}, {300, 350, RGB(255, 255, 255)},
    };
    for (const Point& pt : points) {
        const COLORREF c = probe.At(page, pt.x, pt.y);
        EXPECT_TRUE(Near(c, pt.want)) << pt.x << "," << pt.y << ": 0x" << std::hex << c;
    }
}

// ---- pictures an application's metafile hands over ----

// A 1,280 x 64 picture, its top half colour 1 and its bottom half colour 2, a black band (colour 3)
// across it from x 600 to 680, as a DIB of the given depth in an EMR_STRETCHDIBITS record, drawn 600 x 60
// reference pixels large at (100, 100) of an A4 metafile (noise: random indexes into a table of 256 greys).
enum class Kind { Rgb24, Pal8, Pal4, Pal1, Rle8, Noise };
constexpr int kPicW = 1280, kPicH = 64;
constexpr COLORREF kTop = RGB(220, 30, 30), kBottom = RGB(30, 30, 220);

std::string PictureMetafile(Kind kind, bool bottomUp) {
    const int bpp = kind == Kind::Rgb24 ? 24 : kind == Kind::Pal4 ? 4 : kind == Kind::Pal1 ? 1 : 8;
    auto index = [](int x, int y) { return x >= 600 && x < 680 ? 3 : y < kPicH / 2 ? 1 : 2; };
    const COLORREF table[4] = {RGB(255, 255, 255), kTop, kBottom, RGB(0, 0, 0)};
    std::string info(40, '\0');
    auto put = [](std::string& s, size_t at, int32_t v) { std::memcpy(&s[at], &v, 4); };
    put(info, 0, 40);
    put(info, 4, kPicW);
    put(info, 8, bottomUp ? kPicH : -kPicH);
    info[12] = 1;
    info[14] = static_cast<char>(bpp);
    std::string bits;
    if (bpp <= 8) {
        const int colours = kind == Kind::Noise ? 256 : bpp == 1 ? 2 : 4;
        put(info, 32, colours);
        for (int c = 0; c < colours; ++c) {
            // One bit a pixel has only two colours: the band is left out there.
            const COLORREF v = kind == Kind::Noise ? RGB(c, c, c) : bpp == 1 ? table[c + 1] : table[c];
            const char q[4] = {static_cast<char>(GetBValue(v)), static_cast<char>(GetGValue(v)),
                               static_cast<char>(GetRValue(v)), 0};
            info.append(q, 4);
        }
    }
    std::mt19937 noise(7);
    const size_t pitch = (static_cast<size_t>(kPicW) * bpp + 31) / 32 * 4;
    for (int row = 0; row < kPicH; ++row) {
        const int y = bottomUp ? kPicH - 1 - row : row;  // the picture's row this line of the bits holds
        if (kind == Kind::Rle8) {
            // Runs of one index, at most 255 pixels each, then the end of the line.
            for (int x = 0; x < kPicW;) {
                int n = 1;
                while (x + n < kPicW && n < 255 && index(x + n, y) == index(x, y)) ++n;
                bits += static_cast<char>(n);
                bits += static_cast<char>(index(x, y));
                x += n;
            }
            bits.append("\0\0", 2);
            continue;
        }
        std::string line(pitch, '\0');
        for (int x = 0; x < kPicW; ++x) {
            const int i = index(x, y);
            if (kind == Kind::Noise) {
                line[x] = static_cast<char>(noise());
            } else if (bpp == 24) {
                line[3 * x] = static_cast<char>(GetBValue(table[i]));
                line[3 * x + 1] = static_cast<char>(GetGValue(table[i]));
                line[3 * x + 2] = static_cast<char>(GetRValue(table[i]));
            } else if (bpp == 8) {
                line[x] = static_cast<char>(i);
            } else if (bpp == 4) {
                line[x / 2] = static_cast<char>(line[x / 2] | (x % 2 ? i : i << 4));
            } else if (i == 2) {
                line[x / 8] = static_cast<char>(line[x / 8] | (0x80 >> (x % 8)));
            }
        }
        bits += line;
    }
    if (kind == Kind::Rle8) {
        bits.append("\0\1", 2);
        while (bits.size() % 4) bits += '\0';
        put(info, 16, 1);  // BI_RLE8
        put(info, 20, static_cast<int32_t>(bits.size()));
    }
    // The record: type, size, bounds, destination and source, the bitmap's place, usage, SRCCOPY, the size drawn.
    std::string record(80, '\0');
    const int32_t head[] = {81,
                            static_cast<int32_t>(80 + info.size() + bits.size()),
                            100,
                            100,
                            700,
                            160,
                            100,
                            100,
                            0,
                            0,
                            kPicW,
                            kPicH,
                            80,
                            static_cast<int32_t>(info.size()),
                            static_cast<int32_t>(80 + info.size()),
                            static_cast<int32_t>(bits.size()),
                            0,
                            0x00CC0020,
                            600,
                            60};
    std::memcpy(record.data(), head, sizeof head);
    record += info + bits;
    // The header (frame, signature, sizes, a reference device of 800 x 1131 pixels, 210 x 297 mm) and EOF.
    std::vector<int32_t> words(27, 0);
    words[0] = 1, words[1] = 108, words[8] = 21000, words[9] = 29700;
    words[10] = 0x464D4520, words[11] = 0x10000, words[13] = 3, words[14] = 1;
    words[18] = 800, words[19] = 1131, words[20] = 210, words[21] = 297;
    const int32_t eof[] = {14, 20, 0, 16, 20};
    words[12] = static_cast<int32_t>(108 + record.size() + sizeof eof);
    std::string file(reinterpret_cast<const char*>(words.data()), words.size() * 4);
    return file + record + std::string(reinterpret_cast<const char*>(eof), sizeof eof);
}

// Each picture printed through zprint under each compression the Quality page offers (and run-length,
// which settings from elsewhere may ask for): the image is coded as the compression rule gives it (JPEG
// for a bottom-up colour photograph, delta row where the model allows it otherwise, no indexed picture
// coded larger than its rows), and the interpreter draws its two halves the right way up.
TEST_F(PicturePage, MetafilePicturesAreCodedAsTheCompressionChosenGives) {
    const std::string scratch = zt::ScratchDir("metafile-pictures");
    struct Picture {
        const char* what;
        Kind kind;
        bool bottomUp;
        int jpegMode;      // the compression the image gets under "Smaller (JPEG)" (-1: any but JPEG and delta row)
        int losslessMode;  // and under "Lossless (Delta Row)"
    } pictures[] = {
        {"24-bit bottom-up", Kind::Rgb24, true, 2, 3}, {"24-bit top-down", Kind::Rgb24, false, 3, 3},
        {"8-bit bottom-up", Kind::Pal8, true, 3, 3},   {"8-bit top-down", Kind::Pal8, false, 3, 3},
        {"4-bit bottom-up", Kind::Pal4, true, 3, 3},   {"4-bit top-down", Kind::Pal4, false, 3, 3},
        {"1-bit bottom-up", Kind::Pal1, true, 3, 3},   {"1-bit top-down", Kind::Pal1, false, 3, 3},
        {"run-length 8-bit", Kind::Rle8, true, 3, 3},  {"8-bit noise", Kind::Noise, false, -1, -1},
    };
    std::vector<std::string> emfs;
    for (const Picture& p : pictures) {
        emfs.push_back(scratch + "/" + std::to_string(emfs.size()) + ".emf");
        std::ofstream(emfs.back(), std::ios::binary) << PictureMetafile(p.kind, p.bottomUp);
    }
    std::u16string name(kPrinter);
    const LONG size = DocumentPropertiesW(nullptr, nullptr, name.data(), nullptr, nullptr, 0);
    ASSERT_GE(size, static_cast<LONG>(sizeof(DriverDevMode)));
    struct Compression {
        const char* what;
        BYTE mode;
    } compressions[] = {{"Smaller (JPEG)", 4}, {"Lossless (Delta Row)", 3}, {"run-length", 2}};
    for (const Compression& c : compressions) {
        SCOPED_TRACE(c.what);
        std::string dm(static_cast<size_t>(size), '\0');
        ASSERT_GE(DocumentPropertiesW(nullptr, nullptr, name.data(), reinterpret_cast<DEVMODEW*>(dm.data()), nullptr,
                                      DM_OUT_BUFFER),
                  0);
        OEMDEV& oem = reinterpret_cast<DriverDevMode*>(dm.data())->OEMDev;
        ASSERT_NE(oem.nColorMode, 1) << "the printer's default prints colour";
        oem.nCompressMode = c.mode;
        OEMDevStoreChecksum(&oem);
        const std::string devmode = scratch + "/" + std::to_string(c.mode) + ".dm", job = scratch + "/job.prn";
        std::ofstream(devmode, std::ios::binary) << dm;
        std::vector<std::string> args = {zt::BinDir() + "/zprint", "--devmode", devmode, "--output", job};
        for (const std::string& emf : emfs) args.insert(args.end(), {"--emf", emf});
        const zt::ProgramRun run = zt::RunProgram(args);
        ASSERT_EQ(run.exitCode, 0) << run.output;

        // The images of the pages in order: their ReadImage modes and coded bytes.
        const zt::XlStream xl = zt::DecodeXl(zt::SplitPjl(zt::ReadWholeFile(job)).body);
        ASSERT_TRUE(xl.ok()) << xl.error;
        struct Image {
            std::vector<int> modes;
            size_t bytes = 0, raw = 0;
        };
        std::vector<Image> images;
        for (const zt::XlOperator& op : xl.ops) {
            if (op.code == XL_OP_BEGIN_IMAGE) {
                const int64_t depth = op.Int(XL_ATTR_COLOR_DEPTH) == 0 ? 1 : op.Int(XL_ATTR_COLOR_DEPTH) == 1 ? 4 : 8;
                const int64_t bits =
                    depth * (op.Int(XL_ATTR_COLOR_MAPPING) == 1 ? 1 : 3) * op.Int(XL_ATTR_SOURCE_WIDTH);
                images.push_back({{}, 0, static_cast<size_t>((bits + 31) / 32 * 4 * op.Int(XL_ATTR_SOURCE_HEIGHT))});
            }
            if (op.code == XL_OP_READ_IMAGE && !images.empty()) {
                const int mode = static_cast<int>(op.Int(XL_ATTR_COMPRESS_MODE));
                if (std::find(images.back().modes.begin(), images.back().modes.end(), mode) ==
                    images.back().modes.end())
                    images.back().modes.push_back(mode);
                images.back().bytes += op.data.size();
            }
        }
        ASSERT_EQ(images.size(), std::size(pictures));
        const zt::Rendered r = zt::RenderSpoolFile(job, zt::ScratchDir("metafile-pictures-render"), 50, "png16m");
        if (!r.available) GTEST_SKIP() << r.output;
        ASSERT_TRUE(r.ok) << r.output;
        ASSERT_EQ(r.pages.size(), std::size(pictures));
        for (size_t i = 0; i < std::size(pictures); ++i) {
            const Picture& p = pictures[i];
            SCOPED_TRACE(p.what);
            const int want = c.mode == 4 ? p.jpegMode : c.mode == 3 ? p.losslessMode : -1;
            if (want >= 0) {
                EXPECT_EQ(images[i].modes, std::vector<int>{want});
            } else {
                for (int mode : images[i].modes) EXPECT_TRUE(mode == 0 || mode == 1) << "mode " << mode;
            }
            if (p.kind != Kind::Rgb24) {
                EXPECT_LE(images[i].bytes, images[i].raw) << "coded larger than its rows";
            }
            if (p.kind == Kind::Noise) continue;
            // Probes in millimetres of the page at 50 dpi: the top half, the bottom half, the band.
            plat::raster::Surface page;
            std::string error;
            ASSERT_TRUE(plat::raster::ReadPng(r.pages[i], page, &error)) << error;
            auto at = [&](double xmm, double ymm) {
                return page.ToRgb(page.Get(static_cast<int>(xmm * 50 / 25.4), static_cast<int>(ymm * 50 / 25.4)));
            };
            EXPECT_TRUE(Near(at(50, 29), kTop)) << std::hex << at(50, 29);
            EXPECT_TRUE(Near(at(50, 39), kBottom)) << std::hex << at(50, 39);
            if (p.kind != Kind::Pal1) {
                EXPECT_TRUE(Near(at(110, 34), RGB(0, 0, 0))) << std::hex << at(110, 34);
            }
        }
    }
}

}  // namespace
