// The tray-media popups of the Basics page as a person uses them with zui on the build's driver: the
// paper type chosen for a tray in Paper Setting, for the automatic selection in Paper Settings - auto
// tray, or in Default Paper Setting on either of its pages, is the one the printed job asks for;
// Cancel keeps what the document had.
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

class TrayPaperDialogs : public zt::MachineTest {
protected:
    void SetUp() override {
        const std::string bin = zt::BinDir();
        ASSERT_TRUE(PlatInstallPrinter(u"ZELTOR TL8810", u"ZELTOR TL8810 PCL XL",
                                       std::u16string(bin.begin(), bin.end()).c_str(), u"LPT1:", nullptr));
    }
    static zt::ProgramRun Run(const std::string& program, std::vector<std::string> args) {
        args.insert(args.begin(), (fs::path(zt::BinDir()) / program).string());
        return zt::RunProgram(args);
    }
    // The document's settings after the steps on the Basics page and OK, printed: the job's PJL.
    std::string PrintedAfter(const std::vector<std::string>& steps) {
        const std::string devmode = zt::ScratchDir("devmode") + "/dm.bin";
        std::vector<std::string> args{"docprops", kPrinter, "--tab", "1"};
        args.insert(args.end(), steps.begin(), steps.end());
        args.insert(args.end(), {"--press", "ok", "--save", devmode});
        const auto ui = Run("zui", args);
        EXPECT_EQ(ui.exitCode, 0) << ui.output;
        EXPECT_EQ(ui.output.find("message "), std::string::npos) << ui.output;
        const std::string spool = zt::ScratchDir("spool") + "/job.prn";
        const auto print = Run("zprint", {"--devmode", devmode, "--output", spool});
        EXPECT_EQ(print.exitCode, 0) << print.output;
        return zt::ReadWholeFile(spool);
    }
};

TEST_F(TrayPaperDialogs, ThePaperTypeChosenIsTheOneTheJobAsksFor) {
    struct Case {
        const char* what;
        std::vector<std::string> steps;
        const char* source;
        const char* type;
    };
    const Case cases[] = {
        {"Paper Setting for the tray of the document",
         {"--choose", "1006=Tray 2", "--click", "1287", "--choose", "1003=Recycled", "--press", "ok"},
         "TRAY2",
         "RECYCLED"},
        {"Paper Setting cancelled",
         {"--choose", "1006=Tray 2", "--click", "1287", "--choose", "1003=Recycled", "--press", "cancel"},
         "TRAY2",
         "PLAIN"},
        {"Paper Settings - auto tray", {"--click", "1898", "--choose", "1003=Bond", "--press", "ok"}, "AUTO", "BOND"},
        {"Default Paper Setting, the tray page",
         {"--choose", "1006=Tray 3", "--click", "3150", "--choose", "1003=Labels", "--press", "ok"},
         "TRAY3",
         "LABELS"},
        {"Default Paper Setting, the automatic page",
         {"--click", "3150", "--choose", "1003=Transparency", "--press", "ok"},
         "AUTO",
         "TRANSPARENCY"},
        {"Default Paper Setting cancelled",
         {"--click", "3150", "--choose", "1003=Transparency", "--press", "cancel"},
         "AUTO",
         "PLAIN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string job = PrintedAfter(c.steps);
        EXPECT_NE(job.find(std::string("@PJL SET MEDIASOURCE=") + c.source + "\r\n"), std::string::npos)
            << job.substr(0, 600);
        EXPECT_NE(job.find(std::string("@PJL SET MEDIATYPE=") + c.type + "\r\n"), std::string::npos)
            << job.substr(0, 600);
    }
}

// What the popups show: the device's trays above, the document's per tray below, the tray of the
// document's source selected; the weight, which this model does not set per document, is not offered.
TEST_F(TrayPaperDialogs, PaperSettingShowsTheTraysWithTheDocumentsSourceSelected) {
    const auto run =
        Run("zui", {"docprops", kPrinter, "--tab", "1", "--choose", "1006=Tray 4", "--click", "1287", "--dump"});
    EXPECT_NE(run.output.find("dump dialog 0 \"Paper Setting\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("1848 SysListView32 \"\" enabled visible selected \"Tray 4\" items 7"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("1844 SysListView32 \"\" enabled visible selected none items 7"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("1086 ComboBox \"72-91 g/m2\" disabled hidden"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("1899 Button \"Copy Device Status\" enabled visible"), std::string::npos) << run.output;
}

}  // namespace
