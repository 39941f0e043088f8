// The copy-protect pattern the driver draws itself, on a model whose copy protection is "Driver": a
// page printed through a printer DC at each of the model's resolutions, with the longest text the
// dialog takes, the pattern beneath and over the page, and rendered by the independent interpreter at
// 100 and 600 dpi. The pattern must be there, read alike at both, and leave the page to be seen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "oemdev.h"
#include "printer_dc_fixture.h"
#include "run_program.h"
#include "settings_records.h"
#include "spool_files.h"
#include "spool_render.h"
#include "test_root.h"
#include "win/gdi.h"
#include "win/spooler.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kPrinter[] = u"Protect Printer";
// 31 characters: as long as the dialog's text box takes.
constexpr char16_t kText[] = u"Confidential copy - do not copy";
static_assert(sizeof kText / sizeof kText[0] == 32);

class CopyProtectPattern : public zt::MachineTest {
protected:
    void SetUp() override {
        if (zt::InterpreterPath().empty() && zt::ToolAbsent("the PCL XL interpreter"))
            GTEST_SKIP() << "no PCL XL interpreter";
        PlatInstallSystemFonts(u"/usr/share/fonts");
        // The driver folder with the model data of a model that draws the pattern in the driver.
        std::string error;
        const std::string folder = zt::DriverFolderWithFeatures(
            {{"CopyProtect            = TYPE2", "CopyProtect            = Driver"}}, &error);
        ASSERT_FALSE(folder.empty()) << error;
        const std::u16string wide(folder.begin(), folder.end());
        ASSERT_TRUE(PlatInstallPrinter(kPrinter, e2e::kDriver, wide.c_str(), u"LPT1:", nullptr));
    }

    // The printer's DEVMODE at the resolution, copy protection on with the text and the pattern's place
    // (1 beneath the page, 0 over it).
    static std::vector<BYTE> DevMode(short dpi, bool composite, BYTE placement) {
        std::u16string name(kPrinter);
        const LONG size = DocumentPropertiesW(nullptr, nullptr, name.data(), nullptr, nullptr, 0);
        if (size < static_cast<LONG>(sizeof(DriverDevMode))) return {};
        std::vector<BYTE> dm(static_cast<size_t>(size)), in;
        auto* out = reinterpret_cast<DEVMODEW*>(dm.data());
        if (DocumentPropertiesW(nullptr, nullptr, name.data(), out, nullptr, DM_OUT_BUFFER) < 0) return {};
        OEMDEV& o = reinterpret_cast<DriverDevMode*>(dm.data())->OEMDev;
        o.bCopyProtect = 1;
        o.bCompositeMethod = composite ? 1 : 0;
        o.nCPE_CP_Placement = o.nCPE_SS_Placement = placement;
        o.nFixedStamp = 100;
        std::memset(o.szCPText, 0, sizeof o.szCPText);
        std::memcpy(o.szCPText, kText, sizeof kText);
        OEMDevStoreChecksum(&o);
        in = dm;
        auto* want = reinterpret_cast<DEVMODEW*>(in.data());
        // A small sheet keeps the renderings small.
        want->dmFields = DM_PRINTQUALITY | DM_YRESOLUTION | DM_PAPERSIZE;
        want->dmPrintQuality = want->dmYResolution = dpi;
        want->dmPaperSize = DMPAPER_A6;
        if (DocumentPropertiesW(nullptr, nullptr, name.data(), out, want, DM_IN_BUFFER | DM_OUT_BUFFER) < 0) return {};
        return dm;
    }

    // One page with a blue square from 1 to 1.8 inches across and down; the job's number.
    static int Print(const std::vector<BYTE>& dm, short dpi) {
        return e2e::PrintOnePage(kPrinter, dm, [dpi](HDC dc) {
            EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), dpi);
            const int ox = GetDeviceCaps(dc, PHYSICALOFFSETX), oy = GetDeviceCaps(dc, PHYSICALOFFSETY);
            HBRUSH blue = CreateSolidBrush(RGB(40, 60, 200));
            const RECT square{dpi - ox, dpi - oy, dpi * 9 / 5 - ox, dpi * 9 / 5 - oy};
            const bool ok = FillRect(dc, &square, blue) != 0;
            DeleteObject(blue);
            return ok;
        });
    }

    // The page rendered at the resolution.
    static zt::RgbPage Rendering(int job, int dpi, const std::string& name) {
        const zt::Rendered r = zt::RenderSpoolFile(zt::SpoolFilePath(kPrinter, static_cast<DWORD>(job)),
                                                   zt::ScratchDir(name), dpi, "ppmraw");
        EXPECT_TRUE(r.ok) << r.output;
        if (r.pages.size() != 1) return {};
        if (const char* keep = std::getenv("ZELTOR_KEEP_RENDERS")) {  // to look at the page
            std::error_code ec;
            fs::copy_file(r.pages[0], std::string(keep) + "/" + name + ".ppm", fs::copy_options::overwrite_existing,
                          ec);
        }
        return zt::ReadPpmPage(r.pages[0]);
    }
};

struct Share {
    double dark = 0, blue = 0;  // of the pixels of a box
};

// Dark and blue pixels within the box (inches) of the page rendered at dpi.
Share Within(const zt::RgbPage& page, int dpi, double x0, double y0, double x1, double y1) {
    Share s;
    long n = 0, dark = 0, blue = 0;
    for (int y = static_cast<int>(y0 * dpi); y < static_cast<int>(y1 * dpi) && y < page.height; ++y)
        for (int x = static_cast<int>(x0 * dpi); x < static_cast<int>(x1 * dpi) && x < page.width; ++x) {
            const unsigned char* p = &page.pixels[(static_cast<size_t>(y) * page.width + x) * 3];
            ++n;
            blue += p[2] > 150 && p[0] < 100 && p[1] < 110 ? 1 : 0;
            dark += p[0] < 100 && p[1] < 100 && p[2] < 100 ? 1 : 0;
        }
    if (n) s.dark = static_cast<double>(dark) / n, s.blue = static_cast<double>(blue) / n;
    return s;
}

TEST_F(CopyProtectPattern, IsDrawnAtEveryResolutionWithTheLongestTextInBothPlaces) {
    struct Case {
        short dpi;
        bool composite;
        BYTE placement;
    } cases[] = {{600, true, 1}, {600, true, 0}, {1200, true, 1}, {1200, true, 0}, {1200, false, 1}};
    for (const Case& c : cases) {
        const std::string what =
            std::to_string(c.dpi) + (c.composite ? "-composite" : "-text") + (c.placement ? "-beneath" : "-over");
        SCOPED_TRACE(what);
        const std::vector<BYTE> dm = DevMode(c.dpi, c.composite, c.placement);
        ASSERT_FALSE(dm.empty());
        const int job = Print(dm, c.dpi);
        ASSERT_GT(job, 0);
        const zt::RgbPage low = Rendering(job, 100, what + "-100"), high = Rendering(job, 600, what + "-600");
        ASSERT_FALSE(low.pixels.empty());
        ASSERT_FALSE(high.pixels.empty());
        // Above the square, inside the printable area: the pattern, neither absent nor a black sheet, and
        // the same share of ink at both resolutions.
        const Share a = Within(low, 100, 0.3, 0.2, 1.9, 0.9), b = Within(high, 600, 0.3, 0.2, 1.9, 0.9);
        EXPECT_GT(a.dark, 0.02) << "100 dpi";
        EXPECT_GT(b.dark, 0.02) << "600 dpi";
        EXPECT_LT(a.dark, 0.5) << "100 dpi";
        EXPECT_LT(b.dark, 0.5) << "600 dpi";
        EXPECT_NEAR(a.dark, b.dark, 0.5 * (a.dark > b.dark ? a.dark : b.dark));
        // The page's square shows; beneath the page the pattern leaves it whole, over it the pattern marks it.
        for (const auto& [page, dpi] : {std::pair{&low, 100}, std::pair{&high, 600}}) {
            const Share square = Within(*page, dpi, 1.05, 1.05, 1.75, 1.75);
            EXPECT_GT(square.blue, 0.5) << dpi << " dpi";
            if (c.placement == 1) {
                EXPECT_GT(square.blue, 0.98) << dpi << " dpi";
            } else if (c.composite) {
                EXPECT_GT(square.dark, 0.02) << dpi << " dpi";
            }
        }
    }
}

}  // namespace
