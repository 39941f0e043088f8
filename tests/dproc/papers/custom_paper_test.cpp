// The printer's own paper sizes as a person sets them with zui on the build's driver: a named size
// in millimetres kept with the printer as its form and offered on the document's Basics page, a
// size outside the model's limits or a name already used refused with the dialog left open, and a
// deleted size gone with its form.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"
#include "test_root.h"
#include "win/spooler.h"

namespace {

namespace fs = std::filesystem;

constexpr char kPrinter[] = "ZELTOR TL8810";

class CustomPaper : public zt::MachineTest {
protected:
    void SetUp() override {
        const std::string bin = zt::BinDir();
        ASSERT_TRUE(PlatInstallPrinter(u"ZELTOR TL8810", u"ZELTOR TL8810 PCL XL",
                                       std::u16string(bin.begin(), bin.end()).c_str(), u"LPT1:", nullptr));
    }
    static zt::ProgramRun Zui(std::vector<std::string> args) {
        args.insert(args.begin(), (fs::path(zt::BinDir()) / "zui").string());
        return zt::RunProgram(args);
    }
    // The Settings page's Custom Paper Setting with a new size typed in millimetres, then OK.
    static zt::ProgramRun AddSize(const std::string& name, const std::string& width, const std::string& length) {
        return Zui({"printerprops", kPrinter, "--tab", "1", "--click", "1232", "--click", "1549", "--type",
                    "1553=" + name, "--click", "1240", "--type", "1555=" + width, "--type", "1559=" + length, "--press",
                    "ok", "--dump"});
    }
    // The form's size in micrometres, or {0, 0} when the printer has no form of that name.
    static SIZEL FormSize(const std::u16string& name) {
        HANDLE h = nullptr;
        std::u16string printer = u"ZELTOR TL8810";
        SIZEL size = {0, 0};
        if (!OpenPrinterW(printer.data(), &h, nullptr)) return size;
        BYTE buffer[512] = {};
        DWORD needed = 0;
        std::u16string n = name;
        if (GetFormW(h, n.data(), 1, buffer, sizeof buffer, &needed))
            size = reinterpret_cast<const FORM_INFO_1W*>(buffer)->Size;
        ClosePrinter(h);
        return size;
    }
    static std::string BasicsPapers() { return Zui({"docprops", kPrinter, "--tab", "1", "--items", "1000"}).output; }
};

TEST_F(CustomPaper, ANewSizeIsKeptAsThePrintersFormAndOfferedToDocuments) {
    const auto run = AddSize("Poster", "250", "400");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("message "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("stayed open"), std::string::npos) << run.output;
    const SIZEL size = FormSize(u"Poster");
    EXPECT_EQ(size.cx, 250000);
    EXPECT_EQ(size.cy, 400000);
    EXPECT_NE(BasicsPapers().find("\"Poster\""), std::string::npos) << BasicsPapers();

    // The same name again is refused, and the first size stays as it was.
    const auto again = AddSize("poster", "200", "300");
    EXPECT_NE(again.output.find("The custom size name poster is empty or already used"), std::string::npos)
        << again.output;
    EXPECT_NE(again.output.find("stayed open"), std::string::npos) << again.output;
    EXPECT_EQ(FormSize(u"Poster").cx, 250000);

    // Deleted once the person confirms it, the size leaves the printer's forms and the document's papers.
    const auto del = Zui({"printerprops", kPrinter, "--tab", "1", "--click", "1232", "--choose", "1547=Poster",
                          "--answer", "yes", "--click", "1550", "--press", "ok"});
    ASSERT_EQ(del.exitCode, 0) << del.output;
    EXPECT_EQ(FormSize(u"Poster").cx, 0);
    EXPECT_EQ(BasicsPapers().find("\"Poster\""), std::string::npos) << BasicsPapers();
}

TEST_F(CustomPaper, SizesOutsideTheModelsLimitsAreRefusedWithTheRange) {
    struct Case {
        const char* width;
        const char* length;
        const char* message;
    };
    const Case cases[] = {
        {"400", "400", "Enter a value from 88.9 mm to 320.0 mm."},
        {"50", "400", "Enter a value from 88.9 mm to 320.0 mm."},
        {"250", "5000", "Enter a value from 127.0 mm to 488.0 mm."},
    };
    for (const Case& c : cases) {
        const auto run = AddSize("Banner", c.width, c.length);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.width << " x " << c.length << "\n" << run.output;
        EXPECT_NE(run.output.find("stayed open"), std::string::npos) << run.output;
        EXPECT_EQ(FormSize(u"Banner").cx, 0) << c.width << " x " << c.length;
    }
}

}  // namespace
