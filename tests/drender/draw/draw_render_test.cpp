// A page drawn through the drawing entry points of a real job, rendered by the independent PCL XL
// interpreter: the stream must render without an error and its ink lie where it was drawn.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <cstdlib>

#include <jpeglib.h>

#include "document_fixture.h"
#include "draw_fixture.h"
#include "win/modules.h"

namespace {

using zt::TestBrush;
using zt::TestClip;
using zt::TestPath;

constexpr MIX kCopyPen = 0x0D0D;

class DrawRender : public zt::DocumentTest {
protected:
    DrawRender() : DocumentTest(u"Draw Render") {}
    void SetUp() override {
        if (zt::InterpreterPath().empty() && zt::ToolAbsent("the PCL XL interpreter"))
            GTEST_SKIP() << "no PCL XL interpreter";
        InstallBuiltCore();
    }

    // The spool file rendered at 100 dpi in colour: the picture (RGB rows) and the interpreter's report.
    std::vector<uint8_t> RenderPicture(const std::string& name, int& width, int& height, std::string& report) {
        const zt::Rendered r = RenderSpooled(name, 100, "ppmraw");
        report = r.output;
        if (r.pages.empty()) return {};
        zt::RgbPage page = zt::ReadPpmPage(r.pages[0]);
        width = page.width;
        height = page.height;
        return std::move(page.pixels);
    }

    // The spool file through the bbox device at 600 dpi: the interpreter's report.
    std::string Render(const std::string& name) { return RenderSpooled(name, 600, "bbox").output; }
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
    circleClip
        .Add(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE | PD_BEZIERS,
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

    // A pattern brush: an 8-bit 16 x 16 bitmap of four colours in quarters, downloaded delta-row coded.
    std::vector<uint8_t> patternBits(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) patternBits[y * 16 + x] = static_cast<uint8_t>((y / 8) * 2 + x / 8);
    SURFOBJ patternSurface{};
    patternSurface.sizlBitmap = SIZEL{16, 16};
    patternSurface.iBitmapFormat = BMF_8BPP;
    patternSurface.pvBits = patternSurface.pvScan0 = patternBits.data();
    patternSurface.lDelta = 16;
    patternSurface.iUniq = 31;
    std::vector<ULONG> patternColors{0x000000, 0xFFFFFF, 0x808080, 0x404040};
    XLATEOBJ patternXlate{};
    patternXlate.flXlate = XO_TABLE;
    patternXlate.cEntries = 4;
    patternXlate.pulXlate = patternColors.data();
    TestBrush pattern(0xFFFFFFFF);
    pattern.target = so;
    pattern.pattern = &patternSurface;
    pattern.xlate = &patternXlate;
    TestPath patterned;
    patterned.Add(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE,
                  {{3000, 3000}, {4200, 3000}, {4200, 3900}, {3000, 3900}});
    EXPECT_TRUE(DrvFillPath(so, &patterned, nullptr, &pattern, nullptr, kCopyPen, FP_WINDINGMODE));

    // A gradient of two triangles: its image (painted by the test engine) clipped to their shape.
    TRIVERTEX v[3] = {{1200, 6200, 0, 0, 0, 0}, {3000, 6200, 0, 0, 0, 0}, {2100, 6600, 0, 0, 0, 0}};
    GRADIENT_TRIANGLE tri{0, 1, 2};
    RECTL ext{1200, 6200, 3000, 6600};
    POINTL dither{0, 0};
    EXPECT_TRUE(DrvGradientFill(so, nullptr, nullptr, v, 3, &tri, 1, &ext, &dither, GRADIENT_FILL_TRIANGLE));
    EXPECT_TRUE(DrvLineTo(so, nullptr, &black, 600, 6700, 700, 6700, nullptr, kCopyPen));  // after it: unclipped

    // The UI core's watermark in the background: its colour on every other pixel.
    pdev->xl.bDriverDrawing = 1;
    pdev->dmWork.DevMode.OEMDev.WmkInfo.bBkGrnd = 1;
    pdev->dmWork.DevMode.OEMDev.WmkInfo.crColor = 0x0000FF;
    TestPath stamp;
    stamp.Add(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, {{600, 7000}, {1800, 7000}, {1800, 7600}, {600, 7600}});
    TestBrush red(0x0000FF);
    EXPECT_TRUE(DrvFillPath(so, &stamp, nullptr, &red, nullptr, kCopyPen, FP_WINDINGMODE));
    pdev->xl.bDriverDrawing = 0;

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
    // Device units are the record's resolution, whatever defaults the printer starts from.
    const int dpi = static_cast<int>(pdev->dmWork.DevMode.OEMDev.nResoH);
    const int left = static_cast<int>(Rdr_Geometry(pdev, 0)->nLeftPx);
    ASSERT_GT(dpi, 0);
    EXPECT_NEAR(x1 - x0, (4200 - 600) * 72 / dpi, 3);
    EXPECT_NEAR(x0, (600 + left) * 72 / dpi, 2);
}

// A picture as libjpeg decodes it (RGB rows); empty when it is not a JPEG file.
std::vector<uint8_t> DecodeJpeg(const std::vector<uint8_t>& file, int& width, int& height) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    err.error_exit = [](j_common_ptr) { throw std::runtime_error("jpeg"); };
    std::vector<uint8_t> out;
    try {
        jpeg_create_decompress(&d);
        jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&d, TRUE);
        d.out_color_space = JCS_RGB;
        jpeg_start_decompress(&d);
        width = static_cast<int>(d.output_width);
        height = static_cast<int>(d.output_height);
        out.resize(static_cast<size_t>(width) * height * 3);
        while (d.output_scanline < d.output_height) {
            JSAMPROW row = out.data() + static_cast<size_t>(d.output_scanline) * width * 3;
            jpeg_read_scanlines(&d, &row, 1);
        }
        jpeg_finish_decompress(&d);
    } catch (...) {
        out.clear();
    }
    jpeg_destroy_decompress(&d);
    return out;
}

TEST_F(DrawRender, AnImageRendersTheSameWithEachCompression) {
    // A 24-bit bottom-up picture (bytes red, green, blue as the device takes them): smooth ramps and a
    // few flat boxes.
    const LONG w = 160, h = 96;
    const LONG pitch = (w * 24 + 31) / 32 * 4;
    std::vector<uint8_t> bits(static_cast<size_t>(pitch) * h);
    auto px = [&](LONG x, LONG y) { return bits.data() + static_cast<size_t>(h - 1 - y) * pitch + x * 3; };
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            uint8_t* p = px(x, y);
            const bool box = (x / 40 + y / 32) % 2 == 0;
            p[0] = box ? 200 : static_cast<uint8_t>(x * 255 / w);
            p[1] = box ? 40 : static_cast<uint8_t>(y * 255 / h);
            p[2] = box ? 90 : 128;
        }
    SURFOBJ src{};
    src.sizlBitmap = SIZEL{w, h};
    src.iBitmapFormat = BMF_24BPP;
    src.iType = STYPE_BITMAP;
    src.pvBits = bits.data();
    src.lDelta = -pitch;
    src.pvScan0 = bits.data() + static_cast<size_t>(pitch) * (h - 1);

    struct Mode {
        LONG resolved;
        int64_t sent;
        const char* name;
    } modes[] = {{1, 1, "runlength"}, {3, 3, "deltarow"}, {2, 2, "jpeg"}};
    std::vector<std::vector<uint8_t>> pictures;
    int pw = 0, ph = 0;
    for (const Mode& m : modes) {
        RDR_PDEV* pdev = EnableForJob();
        ASSERT_NE(pdev, nullptr);
        ASSERT_TRUE(StartDoc());
        ASSERT_TRUE(StartPage());
        reinterpret_cast<LONG*>(pdev->abBandTable)[7] = 1;
        Rdr_OemDev(pdev)->nCompressMode = 5;
        Rdr_OemDev(pdev)->nColorMode = 0;  // colour
        pdev->nImageCompression = m.resolved;
        pdev->nJpegQuality = 90;
        pdev->nJpegSampling = 2;
        RECTL dest{600, 600, 600 + 2 * w * 6, 600 + 2 * h * 6};
        RECTL from{0, 0, w, h};
        EXPECT_TRUE(
            DrvStretchBlt(&surface_, &src, nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &from, nullptr, 3));
        ASSERT_TRUE(SendPage());
        ASSERT_TRUE(EndDoc());
        const std::string spooled = Spooled();
        const size_t head = spooled.find(") HP-PCL XL"), to = spooled.rfind("\x1b%-12345X@PJL EOJ");
        ASSERT_NE(head, std::string::npos);
        const zt::XlStream s =
            zt::DecodeXl(spooled.substr(head, to == std::string::npos ? std::string::npos : to - head));
        EXPECT_TRUE(s.ok()) << s.error;
        const zt::XlOperator* read = s.First(XL_OP_READ_IMAGE);
        ASSERT_NE(read, nullptr) << m.name;
        // Run-length rows that do not shrink go uncompressed within the same image.
        for (const zt::XlOperator& op : s.ops)
            if (op.code == XL_OP_READ_IMAGE) {
                const int64_t mode = op.Int(XL_ATTR_COMPRESS_MODE);
                EXPECT_TRUE(mode == m.sent || (m.sent == 1 && mode == 0)) << m.name << " sent mode " << mode;
            }
        if (m.sent == 2) {
            // The image data is a JPEG file of the source picture.
            int jw = 0, jh = 0;
            const std::vector<uint8_t> decoded = DecodeJpeg(read->data, jw, jh);
            ASSERT_EQ(jw, w);
            ASSERT_EQ(jh, h);
            double se = 0;
            for (LONG y = 0; y < h; ++y)
                for (LONG x = 0; x < w; ++x)
                    for (int c = 0; c < 3; ++c) {
                        const double d = double(decoded[(static_cast<size_t>(y) * w + x) * 3 + c]) - px(x, y)[c];
                        se += d * d;
                    }
            const double psnr = 10 * std::log10(255.0 * 255.0 / (se / (w * h * 3.0)));
            EXPECT_GT(psnr, 32.0);
        }
        std::string report;
        pictures.push_back(RenderPicture(m.name, pw, ph, report));
        EXPECT_EQ(report.find("rror"), std::string::npos) << m.name << ": " << report;
        ASSERT_FALSE(pictures.back().empty()) << m.name;
    }
    // Run-length and delta row give the same pixels; JPEG comes close. The image is where it was put.
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    EXPECT_TRUE(pictures[0] == pictures[1]);
    double diff = 0;
    size_t inked = 0;
    for (size_t i = 0; i < pictures[0].size(); ++i) {
        diff += std::abs(int(pictures[0][i]) - int(pictures[2][i]));
        inked += pictures[0][i] != 255;
    }
    EXPECT_LT(diff / pictures[0].size(), 2.0);
    // At 100 dpi the image covers about 53 x 32 pixels of colour.
    EXPECT_GT(inked, 3000u);
}

TEST_F(DrawRender, ColoursStayRightAcrossColourSpaceChanges) {
    // A green fill, an indexed red image (its palette changes the colour space) and a green fill again
    // (its brush source cached, not written again): each must print in its own colour.
    RDR_PDEV* pdev = EnableForJob();
    ASSERT_NE(pdev, nullptr);
    ASSERT_TRUE(StartDoc());
    ASSERT_TRUE(StartPage());
    reinterpret_cast<LONG*>(pdev->abBandTable)[7] = 1;
    Rdr_OemDev(pdev)->nColorMode = 0;
    pdev->nImageCompression = 1;
    const int dpi = static_cast<int>(pdev->dmWork.DevMode.OEMDev.nResoH);
    const LONG u = dpi / 4;  // a quarter inch
    auto square = [&](LONG x, LONG y) {
        TestPath p;
        p.Add(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE,
              {{x, y}, {x + 2 * u, y}, {x + 2 * u, y + 2 * u}, {x, y + 2 * u}});
        return p;
    };
    TestBrush green(0x00C000);
    TestPath first = square(4 * u, 4 * u);
    EXPECT_TRUE(DrvFillPath(&surface_, &first, nullptr, &green, nullptr, kCopyPen, FP_WINDINGMODE));
    std::vector<uint8_t> pixels(16 * 16, 1);
    SURFOBJ image{};
    image.sizlBitmap = SIZEL{16, 16};
    image.iBitmapFormat = BMF_8BPP;
    image.iType = STYPE_BITMAP;
    image.pvBits = image.pvScan0 = pixels.data();
    image.lDelta = 16;
    std::vector<ULONG> colors(256, 0xFFFFFF);
    colors[1] = 0x0000FF;  // red
    XLATEOBJ xlate{};
    xlate.flXlate = XO_TABLE;
    xlate.cEntries = 256;
    xlate.pulXlate = colors.data();
    RECTL dest{8 * u, 4 * u, 10 * u, 6 * u};
    POINTL at{0, 0};
    EXPECT_TRUE(DrvBitBlt(&surface_, &image, nullptr, nullptr, &xlate, &dest, &at, nullptr, nullptr, nullptr, 0xCCCC));
    TestPath second = square(12 * u, 4 * u);
    EXPECT_TRUE(DrvFillPath(&surface_, &second, nullptr, &green, nullptr, kCopyPen, FP_WINDINGMODE));
    ASSERT_TRUE(SendPage());
    ASSERT_TRUE(EndDoc());
    int w = 0, h = 0;
    std::string report;
    const std::vector<uint8_t> page = RenderPicture("colours", w, h, report);
    EXPECT_EQ(report.find("rror"), std::string::npos) << report;
    ASSERT_FALSE(page.empty());
    const int left = static_cast<int>(Rdr_Geometry(pdev, 0)->nLeftPx),
              top = static_cast<int>(Rdr_Geometry(pdev, 0)->nTopPx);
    // The centre of each shape in the 100-dpi picture.
    auto colour = [&](LONG x, LONG y) {
        const int px = static_cast<int>((x + left) * 100 / dpi), py = static_cast<int>((y + top) * 100 / dpi);
        const uint8_t* c = page.data() + (static_cast<size_t>(py) * w + px) * 3;
        return std::vector<int>{c[0], c[1], c[2]};
    };
    EXPECT_EQ(colour(5 * u, 5 * u), (std::vector<int>{0, 192, 0}));
    EXPECT_EQ(colour(9 * u, 5 * u), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(colour(13 * u, 5 * u), (std::vector<int>{0, 192, 0}));
}

TEST_F(DrawRender, JpegColoursFollowTheColourTranslation) {
    // A record of its own whose stream stays in a memory store; the encoder comes from the driver folder.
    auto pdev = std::make_unique<RDR_PDEV>();
    pdev->wSignature = pdev->wSignature2 = RDR_PDEV_SIGNATURE;
    pdev->dwSize = sizeof(RDR_PDEV);
    pdev->pdmWork = &pdev->dmWork;
    PageStore* store = Rdr_StoreCreate(0, RDR_STORE_MEMORY);
    ASSERT_NE(store, nullptr);
    pdev->bHoldJob = 1;
    pdev->pPageStore = store;
    Rdr_PageEndReset(pdev.get());
    Rdr_OemDev(pdev.get())->nCompressMode = 5;
    pdev->nImageCompression = 2;
    pdev->nJpegQuality = 95;
    pdev->nJpegSampling = 2;

    // 16 x 16 pixels of one colour: in memory blue, green, red (a DIB) with a translation that exchanges
    // red and blue, red, green, blue without one, or the inverse colour with a translation that inverts.
    struct Case {
        FLONG kind;
        uint8_t b0, b1, b2;
    } cases[] = {{0x80000000u, 30, 60, 220}, {0, 220, 60, 30}, {0x40000000u, 35, 195, 225}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bits(16 * 48);
        for (size_t i = 0; i < bits.size(); i += 3) {
            bits[i] = c.b0;
            bits[i + 1] = c.b1;
            bits[i + 2] = c.b2;
        }
        SURFOBJ src{};
        src.sizlBitmap = SIZEL{16, 16};
        src.iBitmapFormat = BMF_24BPP;
        src.pvBits = src.pvScan0 = bits.data();
        src.lDelta = 48;
        XLATEOBJ swap{};
        swap.flXlate = c.kind;  // the test engine's translations
        const RECTL dest{0, 0, 16, 16};
        ASSERT_TRUE(Rdr_WriteImage(pdev.get(), nullptr, &src, src.sizlBitmap, POINTL{0, 0}, &dest,
                                   c.kind ? &swap : nullptr, FALSE, FALSE));
        std::vector<uint8_t> out(store->cbEnd);
        DWORD got = 0;
        Rdr_StoreRead(store, 0, out.data(), store->cbEnd, &got);
        Rdr_StoreClose(store, TRUE);
        const zt::XlStream s = zt::DecodeXl(out);
        const zt::XlOperator* read = s.First(XL_OP_READ_IMAGE);
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->Int(XL_ATTR_COMPRESS_MODE), 2);
        int w = 0, h = 0;
        const std::vector<uint8_t> rgb = DecodeJpeg(read->data, w, h);
        ASSERT_EQ(w, 16);
        EXPECT_NEAR(rgb[0], 220, 4) << std::hex << c.kind;
        EXPECT_NEAR(rgb[1], 60, 4);
        EXPECT_NEAR(rgb[2], 30, 4);
        Rdr_ResetGraphicsState(pdev.get());
    }
    Rdr_FreeEncoderState(pdev.get());
    Rdr_FreeImageCache(pdev.get());
    Rdr_StoreFree(store);
}

}  // namespace
