// Settings that change how text lands on the page, printed through a printer DC and rendered by the
// independent interpreter: print black makes coloured text black in black-and-white printing, and the
// font substitution table sends a TrueType face as the printer's own font instead of downloading it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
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

constexpr char16_t kFace[] = u"Liberation Sans";

class TextPrintSettings : public zt::MachineTest {
protected:
    void SetUp() override {
        if (zt::InterpreterPath().empty() && zt::ToolAbsent("the PCL XL interpreter"))
            GTEST_SKIP() << "no PCL XL interpreter";
        ASSERT_TRUE(e2e::InstallBuildPrinter());
    }

    // The printer's DEVMODE with its private settings changed by `change`.
    static std::vector<BYTE> DevMode(const std::function<void(OEMDEV&)>& change) {
        std::vector<BYTE> dm = e2e::PrinterDevMode();
        if (dm.size() < sizeof(DriverDevMode)) return {};
        OEMDEV& oem = reinterpret_cast<DriverDevMode*>(dm.data())->OEMDev;
        change(oem);
        OEMDevStoreChecksum(&oem);
        return dm;
    }

    // One page with a line of text in the colour, 200 pixels high, in the face; the job's number.
    static int PrintText(const std::vector<BYTE>& dm, COLORREF colour) {
        return e2e::PrintOnePage(e2e::kPrinter, dm, [colour](HDC dc) {
            LOGFONTW lf{};
            lf.lfHeight = -200;
            std::memcpy(lf.lfFaceName, kFace, sizeof kFace);
            HGDIOBJ old = SelectObject(dc, CreateFontIndirectW(&lf));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, colour);
            const bool ok = TextOutW(dc, 600, 600, u"HHHH MMMM", 9) != FALSE;
            DeleteObject(SelectObject(dc, old));
            return ok;
        });
    }

    // The darkest grey of the rendered page (255 for a blank page), and the page.
    static int Darkest(int job, const std::string& scratch, zt::RgbPage* out = nullptr) {
        const zt::Rendered r = zt::RenderSpoolFile(zt::SpoolFilePath(e2e::kPrinter, static_cast<DWORD>(job)),
                                                   zt::ScratchDir(scratch), 100, "ppmraw");
        EXPECT_TRUE(r.ok) << r.output;
        if (r.pages.size() != 1) {
            ADD_FAILURE() << r.output;
            return -1;
        }
        if (const char* keep = std::getenv("ZELTOR_KEEP_RENDERS")) {  // to look at the page
            std::error_code ec;
            std::filesystem::copy_file(r.pages[0], std::string(keep) + "/" + scratch + ".ppm",
                                       std::filesystem::copy_options::overwrite_existing, ec);
        }
        const zt::RgbPage page = zt::ReadPpmPage(r.pages[0]);
        int darkest = 255;
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x) darkest = std::min(darkest, page.Dark(x, y));
        if (out) *out = page;
        return darkest;
    }

    static zt::XlStream Ops(int job) {
        const std::string bytes = zt::ReadSpoolFile(e2e::kPrinter, static_cast<DWORD>(job));
        const size_t body = bytes.find(") HP-PCL XL;");
        const zt::XlStream s = zt::DecodeXl(bytes.substr(body, bytes.find("\x1b%-12345X", body) - body));
        EXPECT_TRUE(s.ok()) << s.error;
        return s;
    }
};

// Red text printed in black and white is a mid grey; with print black on it is black, whatever the
// list says print black applies to (text is in every choice).
TEST_F(TextPrintSettings, PrintBlackTurnsColouredTextBlack) {
    const COLORREF red = RGB(220, 30, 30);
    struct Case {
        const char* what;
        BYTE on, applies;
        bool black;
    } cases[] = {
        {"print black off", 0, 1, false},
        {"print black on, everything", 1, 1, true},
        {"print black on, text and graphics", 1, 0, true},
        {"print black on, text only", 1, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int job = PrintText(DevMode([&c](OEMDEV& o) {
                                      o.nColorMode = 1;
                                      o.bPrintBlack = c.on;
                                      o.nPrintBlack = c.applies;
                                  }),
                                  red);
        ASSERT_GT(job, 0);
        const int darkest = Darkest(job, "black");
        if (c.black)
            EXPECT_LT(darkest, 40);
        else
            EXPECT_GT(darkest, 60) << "red in grey is (30 x 220 + 59 x 30 + 11 x 30) / 100 = 87";
        EXPECT_LT(darkest, 200) << "the text left no ink";
    }
}

// With the face in the substitution table the run goes to the printer's font (SetFont names it, no
// soft font is downloaded) and prints in it; downloading TrueType fonts sends the face itself. Both
// pages carry the text, each in its own face.
TEST_F(TextPrintSettings, TheSubstitutionTableSendsTheFaceAsThePrinterFont) {
    const auto withRow = [](BYTE substitute) {
        return [substitute](OEMDEV& o) {
            o.nTTFont = substitute;
            std::memset(o.SubTTFontName[0], 0, sizeof o.SubTTFontName[0]);
            std::memcpy(o.SubTTFontName[0], "Liberation Sans", sizeof "Liberation Sans");
            LONG sum = 0;  // the row's key: the sum of the face's bytes
            for (const char* c = "Liberation Sans"; *c; ++c) sum += static_cast<unsigned char>(*c);
            o.SubTTFontNameNumber[0] = sum;
            o.bySubPrnFontIndex[0] = 1;
            if (o.SubFontEntryNum == 0) o.SubFontEntryNum = 1;
        };
    };
    const int substituted = PrintText(DevMode(withRow(0)), RGB(0, 0, 0));
    const int downloaded = PrintText(DevMode(withRow(1)), RGB(0, 0, 0));
    ASSERT_GT(substituted, 0);
    ASSERT_GT(downloaded, 0);
    const auto fontHeaders = [](const zt::XlStream& s) {
        int n = 0;
        for (const zt::XlOperator& op : s.ops) n += op.code == 0x4F ? 1 : 0;  // BeginFontHeader
        return n;
    };
    const zt::XlStream sub = Ops(substituted), down = Ops(downloaded);
    EXPECT_EQ(fontHeaders(sub), 0) << "a substituted face is not downloaded";
    EXPECT_GT(fontHeaders(down), 0);
    ASSERT_NE(sub.First(0x6F), nullptr) << "SetFont";
    zt::RgbPage a, b;
    EXPECT_LT(Darkest(substituted, "substituted", &a), 100) << "the printer's font drew the text";
    EXPECT_LT(Darkest(downloaded, "downloaded", &b), 100);
    EXPECT_NE(a.pixels, b.pixels) << "both pages printed in the same face";
}

}  // namespace
