// zprint run as a user runs it: the demo document and script documents printed into spool files and
// files of the machine root, each rendered by the independent interpreter.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "oemdev.h"
#include "pclxl_decoder.h"
#include "pjl_lines.h"
#include "private_devmode.h"
#include "run_program.h"
#include "settings_records.h"
#include "spool_render.h"
#include "test_root.h"
#include "win/registry.h"
#include "win/spooler.h"

namespace {

namespace fs = std::filesystem;

void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

constexpr char16_t kPrinter[] = u"ZELTOR TL8810";

class Zprint : public zt::MachineTest {
protected:
    zt::ProgramRun Run(std::vector<std::string> args) {
        args.insert(args.begin(), (fs::path(zt::BinDir()) / "zprint").string());
        return zt::RunProgram(args);
    }
};

TEST_F(Zprint, DocumentsRenderThroughTheInterpreter) {
    const fs::path scratch = zt::ScratchDir("zprint");
    WriteAll(scratch / "two.txt", "name Two pages\npage\npage\n");
    fs::create_directories(fs::path(root_.path()) / "drive_c" / "out");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        fs::path output;  // where the job lands
        size_t pages;
    };
    const Case cases[] = {
        {"demo document", {"--output", (scratch / "demo.prn").string()}, scratch / "demo.prn", 3},
        {"script document",
         {"--script", (scratch / "two.txt").string(), "--output", (scratch / "two.prn").string()},
         scratch / "two.prn",
         2},
        {"script to a file of the root",
         {"--script", (scratch / "two.txt").string(), "--to-file", "C:\\out\\z.prn"},
         fs::path(root_.path()) / "drive_c" / "out" / "z.prn",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const zt::ProgramRun run = Run(c.args);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("pages: " + std::to_string(c.pages) + "\n"), std::string::npos) << run.output;
        ASSERT_FALSE(zt::ReadWholeFile(c.output).empty());
        const zt::Rendered r = zt::RenderSpoolFile(c.output.string(), (scratch / "pages").string());
        if (!r.available) GTEST_SKIP() << r.output;
        EXPECT_TRUE(r.ok) << r.output;
        EXPECT_EQ(r.pages.size(), c.pages) << r.output;
    }
}

// The verdict is worth something only if a broken stream fails it.
TEST_F(Zprint, InterpreterVerdictCatchesABrokenStream) {
    const fs::path scratch = zt::ScratchDir("broken");
    const zt::ProgramRun run = Run({"--output", (scratch / "demo.prn").string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string bytes = zt::ReadWholeFile(scratch / "demo.prn");
    // A 32-bit real whose data type tag is turned into a byte tag: the attribute reads wrong from there on.
    const std::string real = "\xf8\x2a\x75\xd5";
    const size_t at = bytes.find(real);
    ASSERT_NE(at, std::string::npos);
    std::string wrongType = bytes;
    wrongType[at + 3] = '\xc0';
    // An unknown operator in place of the first BeginPage.
    std::string unknownOperator = bytes;
    const size_t page = bytes.find("\xf8\x34\x43");
    ASSERT_NE(page, std::string::npos);
    unknownOperator[page + 2] = '\x01';
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {{"wrong data type", wrongType}, {"unknown operator", unknownOperator}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(scratch / "bad.prn", c.bytes);
        const zt::Rendered r = zt::RenderSpoolFile((scratch / "bad.prn").string(), (scratch / "pages").string());
        if (!r.available) GTEST_SKIP() << r.output;
        EXPECT_FALSE(r.ok) << r.output;
    }
}

// Metafiles whose frame edges lie at the ends of their range: zprint picks the paper and prints the
// page without an overflow (the sanitizer build stops the program on one).
TEST_F(Zprint, MetafileFramesAtTheEndsOfTheRangePrint) {
    const fs::path scratch = zt::ScratchDir("frames");
    constexpr int32_t kMax = 0x7FFFFFFF, kMin = -kMax - 1;
    struct Case {
        const char* what;
        int32_t frame[4];
    };
    const Case cases[] = {{"right and bottom at the maximum", {0, 0, kMax, kMax}},
                          {"left and top at the minimum", {kMin, kMin, 2100, 2970}},
                          {"the whole range", {kMin, kMin, kMax, kMax}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A header (frame, signature, sizes, a reference device of 800 x 1131 pixels, 210 x 297 mm) and EOF.
        std::vector<int32_t> words(27, 0);
        words[0] = 1, words[1] = 108;
        for (int i = 0; i < 4; ++i) words[6 + i] = c.frame[i];
        words[10] = 0x464D4520, words[11] = 0x10000, words[12] = 128, words[13] = 2, words[14] = 1;
        words[18] = 800, words[19] = 1131, words[20] = 210, words[21] = 297;
        for (int32_t w : {14, 20, 0, 16, 20}) words.push_back(w);
        WriteAll(scratch / "frame.emf", std::string(reinterpret_cast<const char*>(words.data()), words.size() * 4));
        const zt::ProgramRun run =
            Run({"--emf", (scratch / "frame.emf").string(), "--output", (scratch / "frame.prn").string()});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << run.output;
    }
}

// The build's driver folder installed as zprint installs it; zui and zprint run from it.
void InstallBuildPrinter() {
    const std::string wide = zt::BinDir();
    EXPECT_TRUE(PlatInstallPrinter(kPrinter, u"ZELTOR TL8810 PCL XL", std::u16string(wide.begin(), wide.end()).c_str(),
                                   u"LPT1:", nullptr));
}

// What a user chooses in the document properties opened through zui comes back from OK as a DEVMODE,
// and zprint prints with it: three copies typed on the Basics page land in the job's PJL.
TEST_F(Zprint, SettingsChosenInTheDocumentPropertiesReachThePrintedJob) {
    InstallBuildPrinter();
    const fs::path bin = zt::BinDir(), scratch = zt::ScratchDir("job");
    const zt::ProgramRun ui =
        zt::RunProgram({(bin / "zui").string(), "docprops", "ZELTOR TL8810", "--tab", "Basics", "--type", "1011=3",
                        "--press", "ok", "--save", (scratch / "chosen.dm").string()});
    ASSERT_EQ(ui.exitCode, 0) << ui.output;
    EXPECT_NE(ui.output.find("copies 3"), std::string::npos) << ui.output;
    const zt::ProgramRun job = zt::RunProgram({(bin / "zprint").string(), "--devmode", (scratch / "chosen.dm").string(),
                                               "--output", (scratch / "job.prn").string()});
    ASSERT_EQ(job.exitCode, 0) << job.output;
    const std::string bytes = zt::ReadWholeFile(scratch / "job.prn");
    const size_t qty = bytes.find("@PJL SET QTY=");
    ASSERT_NE(qty, std::string::npos);
    EXPECT_EQ(bytes.substr(qty, 15).substr(0, 14), "@PJL SET QTY=3") << "the copies chosen on the page";
    EXPECT_TRUE(bytes[qty + 14] == '\r' || bytes[qty + 14] == '\n');
    const zt::Rendered r = zt::RenderSpoolFile((scratch / "job.prn").string(), zt::ScratchDir("render"));
    if (!r.available) GTEST_SKIP() << r.output;
    EXPECT_TRUE(r.ok) << r.output;

    // A file that does not hold the DEVMODE its sizes claim is refused before anything prints.
    WriteAll(scratch / "short.dm", bytes.substr(0, 300));
    const zt::ProgramRun refused =
        zt::RunProgram({(bin / "zprint").string(), "--devmode", (scratch / "short.dm").string()});
    EXPECT_EQ(refused.exitCode, 2) << refused.output;
}

// The printer properties opened through zui as a user opens them: the hard disk set "Not Installed" on
// the Configure page is kept for the printer by OK only (Cancel keeps nothing), the next opening shows
// it, and the next job prints with the printer's settings.
TEST_F(Zprint, PrinterPropertiesKeepTheirPagesChangeOnlyOnOk) {
    InstallBuildPrinter();
    const fs::path bin = zt::BinDir(), scratch = zt::ScratchDir("job");
    const std::string zui = (bin / "zui").string();
    // The stored printer-wide settings, and the hard disk's line as the Configure page shows it.
    auto stored = [] {
        auto ext = std::make_unique<DEVMODEEXT>();
        HANDLE printer = nullptr;
        if (OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr)) {
            if (!ReadPrivateDevModeChunks(printer, ext.get())) *ext = DEVMODEEXT{};
            ClosePrinter(printer);
        }
        return std::vector<LONG>(ext->DevOption.nOptionValue, ext->DevOption.nOptionValue + DEVOPTION_OPTION_MAX);
    };
    auto diskLine = [&] {
        const zt::ProgramRun shown =
            zt::RunProgram({zui, "printerprops", "ZELTOR TL8810", "--items", "1078", "--press", "cancel"});
        EXPECT_EQ(shown.exitCode, 0) << shown.output;
        const size_t at = shown.output.find("\"Hard Disk\t");
        return at == std::string::npos ? std::string() : shown.output.substr(at, shown.output.find('\n', at) - at);
    };
    const std::vector<std::string> notInstalled = {"--choose", "1078=Hard Disk", "--choose", "1081=Not Installed"};
    const std::vector<LONG> before = stored();
    std::vector<std::string> args = {zui, "printerprops", "ZELTOR TL8810"};
    args.insert(args.end(), notInstalled.begin(), notInstalled.end());
    args.insert(args.end(), {"--press", "cancel"});
    const zt::ProgramRun cancelled = zt::RunProgram(args);
    ASSERT_EQ(cancelled.exitCode, 0) << cancelled.output;
    EXPECT_EQ(stored(), before) << "Cancel keeps nothing of the page";
    EXPECT_EQ(diskLine(), "\"Hard Disk\tInstalled\"");

    const std::string picture = (scratch / "printer-sheet.png").string();
    args = {zui, "printerprops", "ZELTOR TL8810"};
    args.insert(args.end(), notInstalled.begin(), notInstalled.end());
    args.insert(args.end(), {"--tab", "Settings", "--tab", "0", "--png", picture, "--press", "ok"});
    const zt::ProgramRun ok = zt::RunProgram(args);
    ASSERT_EQ(ok.exitCode, 0) << ok.output;
    EXPECT_TRUE(fs::exists(picture));
    EXPECT_NE(stored(), before) << "OK keeps the page's change for the printer";
    EXPECT_EQ(diskLine(), "\"Hard Disk\tNot Installed\"");

    WriteAll(scratch / "box.txt", "name Printer settings\npage\nbrush #000000\nrectangle 600 600 1800 1200\n");
    const zt::ProgramRun job = zt::RunProgram({(bin / "zprint").string(), "--script", (scratch / "box.txt").string(),
                                               "--output", (scratch / "job.prn").string()});
    ASSERT_EQ(job.exitCode, 0) << job.output;
    const zt::Rendered r = zt::RenderSpoolFile((scratch / "job.prn").string(), zt::ScratchDir("render"), 72, "bbox");
    if (!r.available) GTEST_SKIP() << r.output;
    EXPECT_TRUE(r.ok) << r.output;
    EXPECT_NE(r.output.find("%%BoundingBox: "), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("%%BoundingBox: 0 0 0 0"), std::string::npos) << "the box is drawn: " << r.output;
}

// A production-size job: 300 small pages through zprint, the driver and the spooler, sent page by page
// and held by the driver to the job's end (blank pages to be left out), is whole in its file: the PJL
// trailer after the last page, every page in the stream, and the interpreter reads every page, the first
// and the last with their own boxes.
TEST_F(Zprint, ThreeHundredPageJobIsWholeAndReadable) {
    const fs::path scratch = zt::ScratchDir("long-job");
    constexpr int kPages = 300;
    std::string script = "name Long job\n";
    for (int page = 1; page <= kPages; ++page) {
        script += "page\nbrush #000000\n";
        // The first and the last page each carry a box of their own; the pages between, a short line.
        if (page == 1)
            script += "rectangle 600 600 1800 1200\n";
        else if (page == kPages)
            script += "rectangle 2400 3000 3600 3600\n";
        else
            script += "line 600 600 900 600\n";
    }
    WriteAll(scratch / "long.txt", script);
    struct Case {
        const char* what;
        bool held;
    };
    for (const Case& c : {Case{"sent page by page", false}, Case{"held to the end of the job", true}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"--script", (scratch / "long.txt").string(), "--output",
                                         (scratch / "long.prn").string()};
        if (c.held) {
            // The printer (which the first run installed) with blank pages left out: the driver holds the job.
            std::u16string name(kPrinter);
            const LONG size = DocumentPropertiesW(nullptr, nullptr, name.data(), nullptr, nullptr, 0);
            ASSERT_GE(size, static_cast<LONG>(sizeof(DriverDevMode)));
            std::string dm(static_cast<size_t>(size), '\0');
            ASSERT_GE(DocumentPropertiesW(nullptr, nullptr, name.data(), reinterpret_cast<DEVMODEW*>(dm.data()),
                                          nullptr, DM_OUT_BUFFER),
                      0);
            OEMDEV& oem = reinterpret_cast<DriverDevMode*>(dm.data())->OEMDev;
            oem.bStopBlankPaper = 1;
            OEMDevStoreChecksum(&oem);
            WriteAll(scratch / "held.dm", dm);
            args.insert(args.end(), {"--devmode", (scratch / "held.dm").string()});
        }
        const zt::ProgramRun run = Run(args);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("pages: 300\n"), std::string::npos) << run.output;
        const std::string bytes = zt::ReadWholeFile(scratch / "long.prn");
        EXPECT_NE(run.output.find("bytes: " + std::to_string(bytes.size()) + "\n"), std::string::npos) << run.output;
        const zt::PjlJob pjl = zt::SplitPjl(bytes);
        ASSERT_FALSE(pjl.trailer.empty()) << "the job ends with its PJL trailer";
        const zt::XlStream xl = zt::DecodeXl(pjl.body);
        ASSERT_TRUE(xl.ok()) << xl.error;
        EXPECT_EQ(xl.Count(0x43), static_cast<size_t>(kPages));  // BeginPage
        EXPECT_EQ(xl.Count(0x44), static_cast<size_t>(kPages));  // EndPage
        EXPECT_EQ(xl.Count(0x42), 1u);                           // EndSession

        const zt::Rendered r =
            zt::RenderSpoolFile((scratch / "long.prn").string(), zt::ScratchDir("long-render"), 72, "bbox");
        if (!r.available) GTEST_SKIP() << r.output;
        EXPECT_TRUE(r.ok) << r.output;
        // The pages' boxes in points, y upwards: {left, bottom, right, top}.
        std::vector<std::array<int, 4>> boxes;
        std::istringstream lines(r.output);
        for (std::string line; std::getline(lines, line);) {
            std::array<int, 4> b{};
            if (std::sscanf(line.c_str(), "%%%%BoundingBox: %d %d %d %d", &b[0], &b[1], &b[2], &b[3]) == 4)
                boxes.push_back(b);
        }
        ASSERT_EQ(boxes.size(), static_cast<size_t>(kPages)) << r.output.substr(0, 2000);
        // The last page's box is the first one's (1,200 x 600 pixels) moved by 1,800 across and 2,400 down.
        const std::array<int, 4> first = boxes.front(), last = boxes.back();
        const double unit = (first[2] - first[0]) / 1200.0;
        EXPECT_GT(unit, 0.0);
        EXPECT_NEAR(last[2] - last[0], first[2] - first[0], 2);
        EXPECT_NEAR(last[3] - last[1], first[3] - first[1], 2);
        EXPECT_NEAR(last[0] - first[0], 1800 * unit, 5);
        EXPECT_NEAR(first[3] - last[3], 2400 * unit, 5);
    }
}

// Thirty prints at once in one machine root, each its own process, a few rounds: every job gets a number
// of its own and a spool file of its own, and every spool file is its whole job.
TEST_F(Zprint, ConcurrentPrintsInOneRootKeepTheirOwnJobs) {
    const std::string corpus = (fs::path(zt::SourceDir()) / "tests" / "corpus").string();
    constexpr int kPrints = 30;
    std::set<std::string> files;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        std::vector<zt::ProgramRun> runs(kPrints);
        std::vector<std::thread> prints;
        for (int i = 0; i < kPrints; ++i)
            prints.emplace_back([&, i] {
                runs[i] = Run({"--emf", corpus + "/letter.emf", "--emf", corpus + "/report.emf"});
            });
        for (std::thread& t : prints) t.join();
        std::set<std::string> jobs;
        for (const zt::ProgramRun& run : runs) {
            ASSERT_EQ(run.exitCode, 0) << run.output;
            const size_t job = run.output.find("job: "), file = run.output.find("spool file: "),
                         bytes = run.output.find("bytes: ");
            ASSERT_TRUE(job != std::string::npos && file != std::string::npos && bytes != std::string::npos)
                << run.output;
            jobs.insert(run.output.substr(job, run.output.find('\n', job) - job));
            const std::string path = run.output.substr(file + 12, run.output.find('\n', file) - file - 12);
            EXPECT_TRUE(files.insert(path).second) << "a second job named " << path;
            const std::string spooled = zt::ReadWholeFile(path);
            EXPECT_EQ(std::to_string(spooled.size()),
                      run.output.substr(bytes + 7, run.output.find('\n', bytes) - bytes - 7))
                << path;
            const zt::PjlJob pjl = zt::SplitPjl(spooled);
            EXPECT_FALSE(pjl.trailer.empty()) << path << " ends with its PJL trailer";
            const zt::XlStream xl = zt::DecodeXl(pjl.body);
            EXPECT_TRUE(xl.ok()) << path << ": " << xl.error;
            EXPECT_EQ(xl.Count(0x43), 2u) << path;  // BeginPage
            EXPECT_EQ(xl.Count(0x42), 1u) << path;  // EndSession
        }
        EXPECT_EQ(jobs.size(), static_cast<size_t>(kPrints));
    }
}

// Overlay form bodies printed through zprint: a body the driver lets in gives a job the interpreter
// accepts; a damaged one keeps the job from printing, and zprint names the form file and what is wrong.
TEST_F(Zprint, AFormBodyPrintsWholeOrTheJobFailsNamingTheForm) {
    InstallBuildPrinter();
    const fs::path scratch = zt::ScratchDir("form-bodies");
    // Page content as the driver writes it: a grey rectangle, and a 4 x 2 grey image sent in two blocks.
    const std::string rectangle =
        std::string("\xC0\x01\xF8\x03\x6A", 5) +                                                  // SetColorSpace grey
        std::string("\xC0\x80\xF8\x09\x63", 5) +                                                  // SetBrushSource grey
        std::string("\x85", 1) +                                                                  // NewPath
        std::string("\xE1\x64\x00\x64\x00\xC8\x00\xC8\x00\xF8\x42\xA1", 12) +                     // RectanglePath
        std::string("\x86", 1);                                                                   // PaintPath
    const std::string beginImage = std::string("\xC0\x00\xF8\x64\xC0\x02\xF8\x62", 8) +           // direct, 8 bits
                                   std::string("\xC1\x04\x00\xF8\x6C\xC1\x02\x00\xF8\x6B", 10) +  // 4 x 2
                                   std::string("\xD1\xC8\x00\x64\x00\xF8\x67\xB0", 8);            // 200 x 100
    auto readImage = [](int start, const std::string& data) {
        return std::string("\xC1", 1) + static_cast<char>(start) +
               std::string("\x00\xF8\x6D\xC1\x01\x00\xF8\x63\xC0\x00\xF8\x65\xB1\xFB", 14) +
               static_cast<char>(data.size()) + data;
    };
    const std::string image = std::string("\xC0\x01\xF8\x03\x6A", 5) +
                              std::string("\xD3\x64\x00\x2C\x01\xF8\x4C\x6B", 8) + beginImage +
                              readImage(0, "\x10\x40\x80\xC0") + readImage(1, "\xC0\x80\x40\x10") + "\xB2";
    std::string flippedOperator = rectangle;
    flippedOperator[flippedOperator.size() - 1] ^= 0x01;  // PaintPath becomes a byte no operator has
    std::string flippedValue = rectangle;
    flippedValue[1] ^= 0x04;  // colour space 5
    const struct Case {
        const char* what;
        std::string body;
        bool prints;
    } cases[] = {
        {"a rectangle", rectangle, true},
        {"an image", image, true},
        {"the fuzz seed of an image",
         zt::ReadWholeFile(fs::path(zt::SourceDir()) / "tests/fuzz/form_body_seeds/image.bin"), false},
        {"a lone operator", "\x6B", false},
        {"ReadImage without BeginImage", std::string("\xC0\x01\xF8\x03\x6A", 5) + readImage(0, "\x10\x40\x80\xC0"),
         false},
        {"short image data",
         std::string("\xC0\x01\xF8\x03\x6A", 5) + beginImage + readImage(0, "\x10\x40\x80") + "\xB2", false},
        {"an image without its last row",
         std::string("\xC0\x01\xF8\x03\x6A", 5) + beginImage + readImage(0, "\x10\x40\x80\xC0") + "\xB2", false},
        {"a bit-flipped operator", flippedOperator, false},
        {"a bit-flipped value", flippedValue, false},
    };
    // Form 1 of the printer's user: a form file (header "ZFO1", version 1, 96 bytes) with the body.
    fs::create_directories(fs::path(root_.path()) / "drive_c" / "forms");
    const std::u16string key = u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810 PCL XL\\ZELTOR TL8810";
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    const char16_t path[] = u"C:\\forms\\letterhead.zfo";
    const DWORD one = 1;
    RegSetValueExW(k, u"Form1", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path);
    RegSetValueExW(k, u"FormCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    RegCloseKey(k);
    // Printing with form 1 on every page.
    std::u16string name(kPrinter);
    const LONG size = DocumentPropertiesW(nullptr, nullptr, name.data(), nullptr, nullptr, 0);
    ASSERT_GE(size, static_cast<LONG>(sizeof(DriverDevMode)));
    std::string dm(static_cast<size_t>(size), '\0');
    ASSERT_GE(DocumentPropertiesW(nullptr, nullptr, name.data(), reinterpret_cast<DEVMODEW*>(dm.data()), nullptr,
                                  DM_OUT_BUFFER),
              0);
    OEMDEV& oem = reinterpret_cast<DriverDevMode*>(dm.data())->OEMDev;
    oem.bOverlay = 1;
    oem.nOverlay_Switch_op = 2;
    oem.nFormListPos = 0;
    oem.nOverlay = 2;
    OEMDevStoreChecksum(&oem);
    WriteAll(scratch / "form.dm", dm);
    WriteAll(scratch / "page.txt", "name With a form\npage\nbrush #000000\nrectangle 600 600 900 900\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string header(96, '\0');
        header.replace(0, 4, "ZFO1");
        header[4] = 1;
        header[6] = 96;
        WriteAll(fs::path(root_.path()) / "drive_c" / "forms" / "letterhead.zfo", header + c.body);
        const fs::path job = scratch / "job.prn";
        fs::remove(job);
        const zt::ProgramRun run = Run({"--devmode", (scratch / "form.dm").string(), "--script",
                                        (scratch / "page.txt").string(), "--output", job.string()});
        if (!c.prints) {
            EXPECT_EQ(run.exitCode, 1) << run.output;
            EXPECT_NE(run.output.find("the overlay form C:\\forms\\letterhead.zfo is damaged: "), std::string::npos)
                << run.output;
            EXPECT_EQ(run.output.find("spool file"), std::string::npos) << run.output;
            EXPECT_FALSE(fs::exists(job));
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string bytes = zt::ReadWholeFile(job);
        EXPECT_NE(bytes.find(c.body), std::string::npos) << "the form is in the job";
        const zt::Rendered r = zt::RenderSpoolFile(job.string(), (scratch / "pages").string(), 20);
        if (!r.available) GTEST_SKIP() << r.output;
        EXPECT_TRUE(r.ok) << r.output;
        EXPECT_EQ(r.pages.size(), 1u) << r.output;
    }
}

}  // namespace
