// The Cover Page of the installed printer's document properties as a person uses it through zui: its
// controls after opening and what each tick enables, a booklet's front cover from a tray and the
// inserter's covers in the printed job, an insert page outside its range that keeps the sheet on the
// page, and Restore Defaults. Also the document settings of a printer whose printer-wide settings
// were never stored: the sheet opens with the printer's own settings.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "document_sheet.h"
#include "pclxl_decoder.h"
#include "pjl_lines.h"
#include "private_devmode.h"
#include "settings_records.h"
#include "spool_render.h"
#include "test_root.h"
#include "win/spooler.h"

namespace {

using namespace zt_pages;

constexpr uint8_t kBeginPage = 0x43, kMediaSource = 0x26;

bool Shows(const std::string& output, int id, const char* cls, const char* text, const char* state) {
    const std::string line = "  " + std::to_string(id) + " " + cls + " \"" + text + "\" " + state;
    return output.find(line) != std::string::npos;
}

// The state words of a control's dump line ("enabled visible ..."), empty when it is not listed.
std::string StateOf(const std::string& output, int id) {
    const std::string head = "\n  " + std::to_string(id) + " ";
    const size_t at = output.find(head);
    if (at == std::string::npos) return "";
    const size_t close = output.find("\" ", output.find('"', at) + 1);
    const size_t end = output.find('\n', at + 1);
    return close == std::string::npos || close > end ? "" : output.substr(close + 2, end - close - 2);
}

// The media source of every page the job begins (-999999 where the page keeps the one before).
std::vector<int64_t> SheetSources(const zt::PjlJob& job) {
    const zt::XlStream xl = zt::DecodeXl(job.body);
    EXPECT_TRUE(xl.ok()) << xl.error;
    std::vector<int64_t> sources;
    for (const zt::XlOperator& op : xl.ops)
        if (op.code == kBeginPage) sources.push_back(op.Int(kMediaSource));
    return sources;
}

TEST_F(DocumentPages, TheCoverPageShowsItsSettingsAndTicksEnableTheirDetails) {
    const auto run = Sheet({"--tab", "Cover Page", "--dump"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const struct {
        int id;
        const char* cls;
        const char* text;
        const char* state;
    } opened[] = {
        {1148, "Button", "Front Cover", "enabled visible unchecked"},
        {1305, "ComboBox", "Blank", "disabled visible selected \"Blank\" items 3"},
        {1311, "ComboBox", "Auto", "disabled visible selected \"Auto\" items 8"},
        {3307, "ComboBox", "Same as Document", "disabled visible"},
        {3020, "ComboBox", "None", "disabled hidden"},
        {1150, "Button", "Back Cover", "enabled visible unchecked"},
        {1214, "Button", "Transparency Interleaving", "enabled visible unchecked"},
        {1320, "ComboBox", "Off", "disabled visible selected \"Off\" items 3"},
        {1216, "Button", "PI Front Cover", "enabled visible unchecked"},
        {2290, "Edit", "1", "disabled visible"},
        {2292, "Static", "(1 - 999)", "disabled visible"},
        {1159, "Button", "Per-Page Settings", "enabled visible unchecked"},
        {1222, "ComboBox", "Per-Page List 1", "disabled visible selected \"Per-Page List 1\" items 10"},
        {1215, "Button", "Edit...", "disabled visible"},
    };
    for (const auto& c : opened) EXPECT_TRUE(Shows(run.output, c.id, c.cls, c.text, c.state)) << c.id << run.output;

    const struct {
        int check;
        std::vector<int> details;
    } ticks[] = {{1148, {1305, 1311, 3307}}, {1150, {1314, 1316, 3310}}, {1214, {1320, 1322}},
                 {1216, {1325, 2290, 2291}}, {1157, {1328, 2294, 2295}}, {1159, {1222, 1215}}};
    for (const auto& t : ticks) {
        SCOPED_TRACE(t.check);
        const auto ticked = Sheet({"--tab", "Cover Page", "--check", std::to_string(t.check) + "=1", "--dump"});
        ASSERT_EQ(ticked.exitCode, 0) << ticked.output;
        for (int id : t.details) EXPECT_EQ(StateOf(ticked.output, id).rfind("enabled visible", 0), 0u) << id;
    }
}

TEST_F(DocumentPages, ABookletsFrontCoverComesFromItsTrayAndTheInsertersCoversReachTheJob) {
    const fs::path devmode = scratch_ / "covers.dm";
    const auto run = Sheet({"--tab",
                            "Layout",
                            "--choose",
                            "1286=Booklet",
                            "--tab",
                            "Cover Page",
                            "--check",
                            "1148=1",
                            "--choose",
                            "1305=Printed on the Outside",
                            "--choose",
                            "1311=Tray 2",
                            "--dump",
                            "--check",
                            "1216=1",
                            "--choose",
                            "1325=Inserter Tray 2",
                            "--type",
                            "2290=5",
                            "--press",
                            "ok",
                            "--save",
                            devmode.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("message "), std::string::npos) << run.output;
    // A booklet's covers come from one tray: the back cover follows the front cover's.
    EXPECT_TRUE(Shows(run.output, 1316, "ComboBox", "Tray 2", "disabled visible selected \"Tray 2\"")) << run.output;

    const zt::PjlJob job = PrintWith(devmode);
    for (const char* line : {"@PJL SET DUPLEX=ON", "@PJL SET QZINSERTFRONT=INSERTER2", "@PJL SET QZINSERTFRONTPAGES=5",
                             "@PJL SET QZINSERTBACK=OFF"})
        EXPECT_TRUE(Has(job.lines, line)) << line;
    // The driver prints the cover sheet: its sheet comes from tray 2, the body's sheet from the
    // document's source (a sheet's back side keeps the source of its front).
    const std::vector<int64_t> sources = SheetSources(job);
    ASSERT_EQ(sources.size(), 4u);
    EXPECT_NE(sources[0], sources[2]) << "the cover sheet and the body sheet share a source";
    EXPECT_EQ(sources[1], -999999);
    EXPECT_EQ(sources[3], -999999);
    // Another tray, another source for the cover sheet only.
    const auto tray3 =
        Sheet({"--tab", "Layout", "--choose", "1286=Booklet", "--tab", "Cover Page", "--check", "1148=1", "--choose",
               "1305=Printed on the Outside", "--choose", "1311=Tray 3", "--press", "ok", "--save", devmode.string()});
    ASSERT_EQ(tray3.exitCode, 0) << tray3.output;
    const std::vector<int64_t> other = SheetSources(PrintWith(devmode));
    ASSERT_EQ(other.size(), 4u);
    EXPECT_NE(other[0], sources[0]);
    EXPECT_EQ(other[2], sources[2]);

    if (zt::InterpreterPath().empty() && zt::ToolAbsent("the PCL XL interpreter")) return;
    const zt::Rendered r = zt::RenderSpoolFile((scratch_ / "job.prn").string(), (scratch_ / "covers").string());
    EXPECT_TRUE(r.ok) << r.output;
    EXPECT_EQ(r.pages.size(), 4u) << r.output;
}

TEST_F(DocumentPages, AnInsertPageOutsideItsRangeKeepsTheSheetOnTheCoverPage) {
    // Page 0 (the edit takes at most three digits, so no page above 999 can be typed).
    const auto run = Sheet({"--tab", "Cover Page", "--check", "1216=1", "--type", "2290=0", "--tab", "Basics"});
    // The page refuses to be left: zui cannot switch the tab, says so and fails.
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("no tab Basics to move to"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("message \"Setting Error\" \"The value is outside the allowed range."), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Enter a number from 1 to 999.\" -> ok"), std::string::npos) << run.output;
    // Unticked, a count out of range takes the default again and the sheet may leave the page.
    const auto off = Sheet({"--tab", "Cover Page", "--check", "1216=1", "--type", "2290=0", "--check", "1216=0",
                            "--tab", "Basics", "--tab", "Cover Page", "--dump"});
    ASSERT_EQ(off.exitCode, 0) << off.output;
    EXPECT_EQ(off.output.find("message "), std::string::npos) << off.output;
    EXPECT_TRUE(Shows(off.output, 2290, "Edit", "1", "disabled visible")) << off.output;
}

TEST_F(DocumentPages, RestoreDefaultsOnTheCoverPagePutsItsSettingsBack) {
    const auto run =
        Sheet({"--tab", "Cover Page", "--check", "1148=1", "--choose", "1311=Tray 3", "--check", "1214=1", "--choose",
               "1320=Blank Separators", "--check", "1157=1", "--type", "2294=7", "--click", "1032", "--dump"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Shows(run.output, 1148, "Button", "Front Cover", "enabled visible unchecked")) << run.output;
    EXPECT_TRUE(Shows(run.output, 1311, "ComboBox", "Auto", "disabled visible selected \"Auto\"")) << run.output;
    EXPECT_TRUE(Shows(run.output, 1214, "Button", "Transparency Interleaving", "enabled visible unchecked"));
    EXPECT_TRUE(Shows(run.output, 1320, "ComboBox", "Off", "disabled visible selected \"Off\""));
    EXPECT_TRUE(Shows(run.output, 1157, "Button", "PI Back Cover", "enabled visible unchecked"));
    EXPECT_TRUE(Shows(run.output, 2294, "Edit", "1", "disabled visible"));
}

// A DEVMODE stored as the printer's without the printer-wide settings beside it is half a record:
// the sheet opens with the defaults, not with its document settings.
TEST_F(DocumentPages, ThePrintersOwnDocumentSettingsWithoutItsPrinterWideSettingsGiveTheDefaults) {
    const fs::path saved = scratch_ / "printer.dm";
    const auto first = Sheet({"--press", "ok", "--save", saved.string()});
    ASSERT_EQ(first.exitCode, 0) << first.output;
    std::string bytes = zt::ReadWholeFile(saved);
    ASSERT_GE(bytes.size(), sizeof(DriverDevMode));
    DriverDevMode dm;
    std::memcpy(&dm, bytes.data(), sizeof dm);
    dm.dmPublic.dmCopies = 3;
    dm.OEMDev.nCopies = 3;
    OEMDevStoreChecksum(&dm.OEMDev);

    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"ZELTOR TL8810"), &printer, &admin));
    PRINTER_INFO_2W info{};
    info.pDevMode = &dm.dmPublic;
    EXPECT_TRUE(SetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(&info), 0));
    for (DWORD n = 1; n <= PRIVATE_DEVMODE_CHUNKS; ++n) {
        WCHAR name[20];
        PrivateDevModeChunkName(n, name);
        DeletePrinterDataW(printer, name);
    }
    ClosePrinter(printer);

    const auto run = Sheet({"--tab", "Basics", "--dump"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Shows(run.output, 1011, "Edit", "1", "enabled visible")) << run.output;
}

}  // namespace
