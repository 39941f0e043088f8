// Text of a real job through DrvTextOut, rendered by the independent PCL XL interpreter: a TrueType
// face downloaded as outlines and as bitmaps, a device font, a TrueType face replaced by a device font,
// a quarter-turned run and a Japanese run. The stream must render without an error and ink where the
// runs were drawn.
#include <cstdio>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "document_fixture.h"
#include "draw/draw_fixture.h"
#include "rdr_fonts.h"
#include "rdr_text.h"
#include "win/gdi.h"
#include "win/modules.h"

namespace {

// Draws six text runs on one page, then renders the spooled job and compares the interpreter's
// bounding box with where the runs were placed. The fixture makes fonts with TrueType and Device
// and lays text out with Run, which gives DrvTextOut a STROBJ holding a position for each glyph.
// These objects stay in the fixture's vectors until TearDown releases them. The test must set
// pdev_ before a device run is laid out, because Run asks the driver itself for device glyph
// widths.
constexpr MIX kCopyPen = 0x0D0D;
const char* const kFonts[] = {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                              "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf",
                              "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"};

class TextRender : public zt::DocumentTest {
protected:
    TextRender() : DocumentTest(u"Text Render") {}
    void SetUp() override {
        if (zt::InterpreterPath().empty() && zt::ToolAbsent("the PCL XL interpreter"))
            GTEST_SKIP() << "no PCL XL interpreter";
        for (const char* f : kFonts) {
            // A missing font file skips the test instead of failing it. TearDown still runs after
            // a skip and then finds both vectors empty.
            if (!std::filesystem::exists(f)) GTEST_SKIP() << f << " is not installed";
            const std::string s(f);
            ASSERT_TRUE(PlatInstallFont(std::u16string(s.begin(), s.end()).c_str()));
        }
        InstallBuiltCore();
    }
    void TearDown() override {
        for (FONTOBJ* f : fonts_) {
            // The driver is told first, while the FONTOBJ is still alive, so that it can drop what
            // it keeps for that font.
            DrvDestroyFont(f);
            PlatDeleteFontObject(f);
        }
        for (STROBJ* s : strings_) PlatDeleteStringObject(s);
        DocumentTest::TearDown();
    }
    // The fourth argument of PlatCreateFontObject grows with the fonts already held: the first
    // font here gets 100, the second 101. Device passes 50 plus its face number instead.
    FONTOBJ* TrueType(const char16_t* face, LONG pixels, LONG weight = FW_NORMAL, LONG escapement = 0) {
        LOGFONTW lf{};
        // A negative height asks for an em of that many pixels; a positive one would mean the cell
        // height.
        lf.lfHeight = -pixels;
        lf.lfWeight = weight;
        // Angles are in tenths of a degree, so 900 is a quarter turn. Setting both turns the
        // glyphs together with their baseline.
        lf.lfEscapement = lf.lfOrientation = escapement;
        // The terminator is not copied; the zeroed LOGFONTW supplies it, so a face name must stay
        // below 32 characters.
        std::memcpy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face) * 2);
        FONTOBJ* f = PlatCreateFontObject(&lf, nullptr, 0, static_cast<ULONG>(100 + fonts_.size()), nullptr);
        fonts_.push_back(f);
        return f;
    }
    // Faces count from 1 here and from 0 in Rdr_DevFont: face 5 reads entry 4.
    FONTOBJ* Device(RDR_PDEV* pdev, ULONG face, float scale) {
        const XFORML xf{scale, 0, 0, scale, 0, 0};
        FONTOBJ* f = PlatCreateFontObject(nullptr, Rdr_DevFont(pdev, face - 1)->pIfi, face, 50 + face, &xf);
        fonts_.push_back(f);
        return f;
    }
    // A run laid out with the font's own advances along the escapement, from (x, y).
    STROBJ* Run(FONTOBJ* f, const std::u16string& text, LONG x, LONG y, DWORD codePage, bool device = false) {
        std::vector<GLYPHPOS> pos(text.size());
        double angle = 0;
        if (!device) {
            LOGFONTW lf{};
            const IFIMETRICS* ifi = FONTOBJ_pifi(f);
            // The family name is given as a byte offset from the start of the metrics, hence the
            // step through a BYTE pointer.
            const auto* fam =
                reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName);
            std::memcpy(lf.lfFaceName, fam, std::char_traits<char16_t>::length(fam) * 2);
            HDC dc = GetDC(nullptr);
            HGDIOBJ old = SelectObject(dc, CreateFontIndirectW(&lf));
            std::vector<WORD> idx(text.size());
            GetGlyphIndicesW(dc, reinterpret_cast<const WCHAR*>(text.c_str()), static_cast<int>(text.size()),
                             idx.data(), 0);
            // SelectObject puts the old font back and returns the created one, which can be
            // deleted only once it is no longer selected.
            DeleteObject(SelectObject(dc, old));
            ReleaseDC(nullptr, dc);
            for (size_t i = 0; i < text.size(); ++i) pos[i].hg = idx[i];
            XFORML xf{};
            XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(f), &xf);
            // Device y grows downwards, so eM12 is negated. With eM11 0 and eM12 -1 the angle is
            // 90 degrees, and each advance then lowers y and leaves x alone.
            angle = std::atan2(-xf.eM12, xf.eM11);
        }
        // The pen position stays in doubles and is rounded only when stored, so rounding errors do
        // not add up along a turned run.
        double px = x, py = y;
        for (size_t i = 0; i < text.size(); ++i) {
            if (device) pos[i].hg = text[i];
            pos[i].ptl = {static_cast<LONG>(std::lround(px)), static_cast<LONG>(std::lround(py))};
            LONG advance = 0;
            if (device) {
                GLYPHDATA gd{};
                DrvQueryFontData(reinterpret_cast<DHPDEV>(pdev_), f, QFD_GLYPHANDBITMAP, pos[i].hg, &gd, nullptr, 0);
                // fxD is in sixteenths of a pixel; the division drops the fraction, so 887 gives
                // 55.
                advance = gd.fxD / 16;
            } else {
                HGLYPH hg = pos[i].hg;
                GLYPHDATA* gd = nullptr;
                // If the glyph is not delivered the advance stays 0 and the next glyph lands on
                // the same spot.
                if (FONTOBJ_cGetGlyphs(f, FO_HGLYPHS, 1, &hg, reinterpret_cast<PVOID*>(&gd)) == 1)
                    advance = gd->fxD / 16;
            }
            px += advance * std::cos(angle);
            py -= advance * std::sin(angle);
        }
        STROBJ* s = PlatCreateStringObject(reinterpret_cast<const WCHAR*>(text.c_str()),
                                           static_cast<ULONG>(text.size()), pos.data(), 0, codePage);
        strings_.push_back(s);
        return s;
    }
    RDR_PDEV* pdev_ = nullptr;
    std::vector<FONTOBJ*> fonts_;
    std::vector<STROBJ*> strings_;
};

TEST_F(TextRender, RunsInEveryKindOfFontRender) {
    RDR_PDEV* pdev = pdev_ = EnableForJob();
    ASSERT_NE(pdev, nullptr);
    reinterpret_cast<LONG*>(pdev->abBandTable)[7] = 1;
    ASSERT_TRUE(StartDoc());
    ASSERT_TRUE(StartPage());
    SURFOBJ* so = &surface_;
    // A COLORREF keeps red in its lowest byte, so 0x0000FF is red.
    zt::TestBrush black(0), red(0x0000FF);

    FONTOBJ* sans = TrueType(u"Arial", 100);
    EXPECT_TRUE(DrvTextOut(so, Run(sans, u"Outline text", 300, 600, 1252), sans, nullptr, nullptr, nullptr, &black,
                           nullptr, nullptr, kCopyPen));
    FONTOBJ* serif = TrueType(u"Times New Roman", 150, FW_BOLD);
    EXPECT_TRUE(DrvTextOut(so, Run(serif, u"Bold serif", 300, 1000, 1252), serif, nullptr, nullptr, nullptr, &red,
                           nullptr, nullptr, kCopyPen));
    FONTOBJ* up = TrueType(u"Arial", 100, FW_NORMAL, 900);
    EXPECT_TRUE(DrvTextOut(so, Run(up, u"Upward", 4200, 3000, 1252), up, nullptr, nullptr, nullptr, &black, nullptr,
                           nullptr, kCopyPen));
    FONTOBJ* gothic = TrueType(u"MS Gothic", 120);
    EXPECT_TRUE(DrvTextOut(so, Run(gothic, u"\u65E5\u672C\u8A9E\u306E\u884C", 300, 1500, 932), gothic, nullptr, nullptr,
                           nullptr, &black, nullptr, nullptr, kCopyPen));
    // A device font GDI realized (CG Times, 100 pixels an em of 1,000 units... as its metrics say).
    const IFIMETRICS* times = Rdr_DevFont(pdev, 4)->pIfi;
    ASSERT_NE(times, nullptr);
    // The scale turns font units into pixels: with 1,000 units an em it is 0.1, and an advance of
    // 500 units becomes 50 pixels.
    FONTOBJ* dev = Device(pdev, 5, 100.0f / times->fwdUnitsPerEm);
    EXPECT_TRUE(DrvTextOut(so, Run(dev, u"Device font", 300, 2000, 1252, true), dev, nullptr, nullptr, nullptr, &black,
                           nullptr, nullptr, kCopyPen));
    // Bitmaps when the settings ask for them.
    Rdr_OemDev(pdev)->nFontDownLoad = 2;
    FONTOBJ* bits = TrueType(u"Arial", 80);
    EXPECT_TRUE(DrvTextOut(so, Run(bits, u"Bitmap glyphs", 300, 2500, 1252), bits, nullptr, nullptr, nullptr, &black,
                           nullptr, nullptr, kCopyPen));
    ASSERT_TRUE(SendPage());
    ASSERT_TRUE(EndDoc());

    const std::string report = RenderSpooled("text", 600, "bbox").output;
    // Leaving out the first letter matches both "Error" and "error".
    EXPECT_EQ(report.find("rror"), std::string::npos) << report;
    // The ink runs from the runs' left edge to the upward run on the right.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const size_t at = report.find("%%HiResBoundingBox");
    // Without this check a missing box would make find() return npos, and sscanf below would read
    // from outside the string.
    ASSERT_NE(report.find("%%BoundingBox:"), std::string::npos) << report;
    ASSERT_EQ(
        std::sscanf(report.c_str() + report.find("%%BoundingBox:"), "%%%%BoundingBox: %d %d %d %d", &x0, &y0, &x1, &y1),
        4);
    (void)at;
    const int dpi = static_cast<int>(pdev->dwResoH);
    ASSERT_GT(dpi, 0);
    // The box is in points, 72 to the inch. At 600 dpi pixel 300 is point 36, and the allowance of
    // 30 puts the limit at 66.
    EXPECT_LT(x0, 300 * 72 / dpi + 30) << "the margin and the first run's left edge";
    // At 600 dpi the limit is point 492, while the upward run's baseline at pixel 4200 is point
    // 504. The other runs all start at pixel 300.
    EXPECT_GT(x1, 4100 * 72 / dpi) << "the upward run at the right";
}

}  // namespace
