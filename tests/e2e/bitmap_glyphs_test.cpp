// Glyphs downloaded as bitmaps must have the size the realized font has on the device, whatever brought
// the run there: a page played scaled (as a metafile's frame placed on the page, with a different scale
// on each axis), a world transform that turns and shrinks the run, a landscape page. The independent
// interpreter renders the run once downloaded as outlines and once as bitmaps, at the job's resolution;
// both must put ink in the same box. A glyph rendered at the logical size, or without the width's own
// scale, overshoots it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "oemdev.h"
#include "pclxl_decoder.h"
#include "printer_dc_fixture.h"
#include "settings_records.h"
#include "spool_files.h"
#include "spool_render.h"
#include "test_root.h"
#include "win/gdi.h"
#include "win/spooler.h"

namespace {

constexpr int kDpi = 1200;  // the job's resolution: bitmap glyphs are drawn one pixel for one

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // points
};

class BitmapGlyphs : public zt::MachineTest {
protected:
    void SetUp() override {
        if (zt::InterpreterPath().empty() && zt::ToolAbsent("the PCL XL interpreter"))
            GTEST_SKIP() << "no PCL XL interpreter";
        ASSERT_TRUE(e2e::InstallBuildPrinter());
    }

    // The printer's DEVMODE with the font download (1 outlines, 2 bitmaps) and the orientation.
    static std::vector<BYTE> DevMode(BYTE download, bool landscape) {
        std::vector<BYTE> dm = e2e::PrinterDevMode();
        if (dm.size() < sizeof(DriverDevMode)) return {};
        if (landscape) {
            std::u16string name(e2e::kPrinter);
            auto* out = reinterpret_cast<DEVMODEW*>(dm.data());
            std::vector<BYTE> in = dm;
            auto* want = reinterpret_cast<DEVMODEW*>(in.data());
            want->dmFields = DM_ORIENTATION;
            want->dmOrientation = DMORIENT_LANDSCAPE;
            if (DocumentPropertiesW(nullptr, nullptr, name.data(), out, want, DM_IN_BUFFER | DM_OUT_BUFFER) < 0)
                return {};
        }
        OEMDEV& oem = reinterpret_cast<DriverDevMode*>(dm.data())->OEMDev;
        oem.nFontDownLoad = download;
        OEMDevStoreChecksum(&oem);
        return dm;
    }

    // Prints one page drawn by `draw`; the job's number, or 0 with a test failure.
    static int Print(const std::vector<BYTE>& dm, const std::function<void(HDC)>& draw) {
        HDC dc = CreateDCW(u"WINSPOOL", e2e::kPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
        EXPECT_NE(dc, nullptr);
        if (!dc) return 0;
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), kDpi);
        DOCINFOW info{};
        info.cbSize = sizeof info;
        info.lpszDocName = u"Bitmap glyphs";
        const int job = StartDocW(dc, &info);
        bool ok = job > 0 && StartPage(dc) > 0;
        if (ok) draw(dc);
        ok = ok && EndPage(dc) > 0;
        ok = EndDoc(dc) > 0 && ok;
        DeleteDC(dc);
        EXPECT_TRUE(ok);
        return ok ? job : 0;
    }

    // The box of the page's ink as the interpreter renders it at the job's resolution.
    static bool InkBox(int job, const std::string& scratch, Box& box) {
        const zt::Rendered r = zt::RenderSpoolFile(zt::SpoolFilePath(e2e::kPrinter, static_cast<DWORD>(job)),
                                                   zt::ScratchDir(scratch), kDpi, "bbox");
        EXPECT_TRUE(r.ok) << r.output;
        std::smatch m;
        static const std::regex line("%%HiResBoundingBox: ([0-9.]+) ([0-9.]+) ([0-9.]+) ([0-9.]+)");
        if (!std::regex_search(r.output, m, line)) {
            ADD_FAILURE() << r.output;
            return false;
        }
        box = {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
        return true;
    }
};

// What the job's stream holds: the page's orientation and the tallest bitmap glyph, in pixels (0 when
// it downloads none).
struct Downloaded {
    int64_t orientation = -1;
    int tallest = 0;
};
Downloaded ReadJob(int job) {
    const std::string bytes = zt::ReadSpoolFile(e2e::kPrinter, static_cast<DWORD>(job));
    const size_t body = bytes.find(") HP-PCL XL;");
    if (body == std::string::npos) return {};
    const zt::XlStream s = zt::DecodeXl(bytes.substr(body, bytes.find("\x1b%-12345X", body) - body));
    EXPECT_TRUE(s.ok()) << s.error;
    Downloaded d;
    if (const zt::XlOperator* page = s.First(0x43)) d.orientation = page->Int(0x28);  // BeginPage, Orientation
    for (const zt::XlOperator& op : s.ops)
        if (op.code == 0x53 && op.data.size() >= 10 && op.data[0] == 0 && op.data[1] == 0)  // ReadChar, class 0
            d.tallest = std::max(d.tallest, op.data[8] << 8 | op.data[9]);
    return d;
}

TEST_F(BitmapGlyphs, HaveTheRealizedSizeUnderEveryTransform) {
    struct Case {
        const char* what;
        bool landscape;
        int viewportX, viewportY;  // over a window of 10,000 by 10,000
        double degrees, scale;     // of a world transform (0 degrees and scale 1: none)
    } cases[] = {
        {"a page played scaled, narrower than high", false, 9156, 10000, 0, 1},
        {"a page played scaled down on both axes", false, 6000, 7000, 0, 1},
        {"a world transform turning and shrinking the run", false, 10000, 10000, 30, 0.8},
        {"a landscape page played scaled", true, 9156, 10000, 0, 1},
    };
    constexpr LONG kEm = 400;  // logical units
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto draw = [&](HDC dc) {
            SetMapMode(dc, MM_ANISOTROPIC);
            SetWindowExtEx(dc, 10000, 10000, nullptr);
            SetViewportExtEx(dc, c.viewportX, c.viewportY, nullptr);
            if (c.degrees != 0 || c.scale != 1) {
                SetGraphicsMode(dc, GM_ADVANCED);
                const double a = c.degrees * 3.14159265358979323846 / 180;
                const XFORM turn{static_cast<FLOAT>(c.scale * std::cos(a)),
                                 static_cast<FLOAT>(-c.scale * std::sin(a)),
                                 static_cast<FLOAT>(c.scale * std::sin(a)),
                                 static_cast<FLOAT>(c.scale * std::cos(a)),
                                 1500,
                                 3000};
                SetWorldTransform(dc, &turn);
            }
            LOGFONTW lf{};
            lf.lfHeight = -kEm;
            std::memcpy(lf.lfFaceName, u"Liberation Sans", sizeof u"Liberation Sans");
            HGDIOBJ old = SelectObject(dc, CreateFontIndirectW(&lf));
            SetBkMode(dc, TRANSPARENT);
            TextOutW(dc, 1000, 1500, u"H0H4", 4);
            DeleteObject(SelectObject(dc, old));
        };
        const int outlines = Print(DevMode(1, c.landscape), draw);
        const int bitmaps = Print(DevMode(2, c.landscape), draw);
        ASSERT_GT(outlines, 0);
        ASSERT_GT(bitmaps, 0);

        // Upright, the tallest glyph ("0", 1,450 units of an em of 2,048) is as tall as the em on the
        // device makes it.
        const Downloaded job = ReadJob(bitmaps);
        EXPECT_EQ(job.orientation, c.landscape ? 1 : 0);
        if (c.degrees == 0) {
            const double em = kEm * c.viewportY / 10000.0;
            EXPECT_NEAR(job.tallest, em * 1450 / 2048, 2) << "em " << em;
        } else {
            EXPECT_GT(job.tallest, 0) << "no bitmap glyph downloaded";
        }

        Box o, b;
        ASSERT_TRUE(InkBox(outlines, "outlines", o));
        ASSERT_TRUE(InkBox(bitmaps, "bitmaps", b));
        constexpr double kSlack = 3 * 72.0 / kDpi;  // three pixels of the job
        EXPECT_NEAR(b.x0, o.x0, kSlack);
        EXPECT_NEAR(b.y0, o.y0, kSlack);
        EXPECT_NEAR(b.x1, o.x1, kSlack);
        EXPECT_NEAR(b.y1, o.y1, kSlack);
        EXPECT_GT(std::max(o.x1 - o.x0, o.y1 - o.y0), 400 * 72.0 / kDpi) << "the run left its ink";
    }
}

}  // namespace
