// The user-interface core's escapes as it sends them, through ExtEscape on a printer DC into the real
// rendering core: values handed over at print time reach the PJL header, a cancelled job writes nothing
// more, and a captured section is defined as a user stream of the job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "oemdev.h"
#include "pclxl_decoder.h"
#include "rdr_pdev.h"
#include "pjl_lines.h"
#include "printer_dc_fixture.h"
#include "spool_files.h"
#include "spool_render.h"
#include "test_root.h"
#include "win/automation.h"
#include "win/errors.h"
#include "win/gdi.h"
#include "win/winddi.h"
#include "win/spooler.h"

namespace {

class EscapePrint : public e2e::PrinterDcTest {
protected:
    int Esc(int code, const void* in = nullptr, int cbIn = 0, void* out = nullptr, int cbOut = 0) {
        return ExtEscape(dc_, code, cbIn, static_cast<LPCSTR>(in), cbOut, static_cast<LPSTR>(out));
    }
    int Start() {
        DOCINFOW info{};
        info.cbSize = sizeof info;
        info.lpszDocName = u"escapes";
        return StartDocW(dc_, &info);
    }
};

TEST_F(EscapePrint, JobIdentifierHandedOverBeforeTheFirstPageIsInTheHeader) {
    const int job = Start();
    ASSERT_GT(job, 0);
    const char id[27] = "ACDE48001122-20261217-0001";
    EXPECT_EQ(Esc(0x30007, id, sizeof id), 1);
    EXPECT_EQ(Esc(0x30007, id, 5), 0);  // short: refused
    ASSERT_GT(StartPage(dc_), 0);
    ASSERT_GT(EndPage(dc_), 0);
    ASSERT_GT(EndDoc(dc_), 0);
    // The UI core hands the job's own identifier over again at the first page: that one is in the header.
    const zt::PjlJob pjl = zt::SplitPjl(Spooled(job));
    const std::regex line("@PJL SET QZJOBID=\"ACDE48[0-9A-F]{20}\"");
    EXPECT_EQ(std::count_if(pjl.lines.begin(), pjl.lines.end(),
                            [&](const std::string& l) { return std::regex_match(l, line); }),
              1);
    ExpectRenders(SpoolPath(job), 1);
}

TEST_F(EscapePrint, StandardCodesThroughBothEntries) {
    DWORD code = SETCOPYCOUNT;
    EXPECT_EQ(Esc(QUERYESCSUPPORT, &code, 4), 1);
    code = 0x10001;
    EXPECT_EQ(Esc(QUERYESCSUPPORT, &code, 4), 0);
    DWORD copies = 4, now = 0;
    EXPECT_EQ(Escape(dc_, SETCOPYCOUNT, 4, reinterpret_cast<LPCSTR>(&copies), &now), 1);
    EXPECT_EQ(now, 4u);
    EXPECT_EQ(Escape(dc_, 0x40002, 0, nullptr, nullptr), 0);  // private codes only through ExtEscape
}

TEST_F(EscapePrint, CancelledJobWritesNothingMore) {
    const int job = Start();
    ASSERT_GT(job, 0);
    ASSERT_GT(StartPage(dc_), 0);
    ASSERT_GT(EndPage(dc_), 0);
    EXPECT_EQ(Esc(0x40002), 1);
    DWORD discarded = 0;
    EXPECT_EQ(Esc(0x40003, nullptr, 0, &discarded, 4), 1);
    EXPECT_EQ(discarded, 1u);
    for (int i = 0; i < 2; ++i) {
        ASSERT_GT(StartPage(dc_), 0);
        ASSERT_GT(EndPage(dc_), 0);
    }
    EndDoc(dc_);
    const std::string bytes = Spooled(job);
    EXPECT_EQ(bytes.find("@PJL EOJ"), std::string::npos);  // no trailer after the cancel
    const zt::PjlJob pjl = zt::SplitPjl(bytes);
    const zt::XlStream xl = zt::DecodeXl(pjl.body);
    EXPECT_LE(xl.Count(0x43), 1u);  // at most the page sent before it
}

TEST_F(EscapePrint, SectionIsDefinedAsAUserStreamOfThePage) {
    const int job = Start();
    ASSERT_GT(job, 0);
    ASSERT_GT(StartPage(dc_), 0);
    const char one = 1;
    EXPECT_EQ(Esc(0x30004, &one, 1), 1);
    EXPECT_EQ(Esc(0x30002), 1);  // drawn inside the section: captured
    EXPECT_EQ(Esc(0x30005, "TABPROC", 8), 1);
    ASSERT_GT(EndPage(dc_), 0);
    ASSERT_GT(EndDoc(dc_), 0);
    const zt::PjlJob pjl = zt::SplitPjl(Spooled(job));
    const zt::XlStream xl = zt::DecodeXl(pjl.body);
    ASSERT_TRUE(xl.ok()) << xl.error;
    EXPECT_EQ(xl.Count(0x5B), 1u);  // BeginStream
    EXPECT_EQ(xl.Count(0x5D), 1u);  // EndStream
    EXPECT_EQ(xl.Count(0x61), 1u);  // PushGS before the section
    EXPECT_NE(pjl.body.find("TABPROC"), std::string::npos);
    ExpectRenders(SpoolPath(job), 1);
}

// A job held whole by the core (blank pages are to be dropped, so nothing goes out before the end): one
// that 0x60002 cancels is not replayed; one left alone is.
TEST_F(EscapePrint, HeldJobCancelledBeforeItsEndIsNotReplayed) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "left alone");
        std::vector<BYTE> record(sizeof(RDR_PDEV));
        ASSERT_EQ(Esc(0x10001, nullptr, 0, record.data(), static_cast<int>(record.size())), 1);
        OEMDEV dm;
        std::memcpy(&dm,
                    record.data() + offsetof(RDR_PDEV, dmWork) + offsetof(DevModeWork, DevMode) +
                        offsetof(DriverDevMode, OEMDev),
                    sizeof dm);
        dm.bStopBlankPaper = 1;
        ASSERT_EQ(Esc(0x40004, &dm, sizeof dm), 1);
        const int job = Start();
        ASSERT_GT(job, 0);
        for (int page = 0; page < 2; ++page) {
            ASSERT_GT(StartPage(dc_), 0);
            ASSERT_TRUE(Rectangle(dc_, 200, 200, 1200, 900));
            ASSERT_GT(EndPage(dc_), 0);
        }
        // Nothing of a held job is sent before its end.
        EXPECT_EQ(zt::DecodeXl(zt::SplitPjl(Spooled(job)).body).Count(0x43), 0u);
        if (cancel) {
            EXPECT_EQ(Esc(0x60002), 1);
        }
        EXPECT_GT(EndDoc(dc_), 0);
        const zt::XlStream xl = zt::DecodeXl(zt::SplitPjl(Spooled(job)).body);
        EXPECT_EQ(xl.Count(0x43), cancel ? 0u : 2u);  // BeginPage
        if (!cancel) ExpectRenders(SpoolPath(job), 2);
    }
}

// An overlay form made by printing: the settings ask for a capture, the UI core hands over the form file
// it opened and wrote its header into, and the job's page goes to that file whole instead of the printer.
TEST_F(EscapePrint, OverlayCaptureWritesTheHandedInFormFileWhole) {
    std::vector<BYTE> record(sizeof(RDR_PDEV));
    ASSERT_EQ(Esc(0x10001, nullptr, 0, record.data(), static_cast<int>(record.size())), 1);
    OEMDEV dm;
    const size_t at = offsetof(RDR_PDEV, dmWork) + offsetof(DevModeWork, DevMode) + offsetof(DriverDevMode, OEMDev);
    std::memcpy(&dm, record.data() + at, sizeof dm);
    dm.nOverlay_Switch_op = 1;  // make a form (the default model's soft overlays)
    ASSERT_EQ(Esc(0x40004, &dm, sizeof dm), 1);
    // The user-interface core asks for the form's file and hands it in with its header written.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\forms", nullptr));
    automation::AnswerNextDialog([](HWND dialog) {
        automation::Type(automation::FindControl(dialog, 0x0480), u"C:\\forms\\made");
        automation::Type(automation::FindControl(dialog, 1281), u"Made");
        automation::Click(automation::FindControl(dialog, IDOK));
    });
    const int job = Start();
    automation::ClearAnswers();
    ASSERT_GT(job, 0);
    ASSERT_GT(StartPage(dc_), 0);
    ASSERT_TRUE(Rectangle(dc_, 300, 300, 1500, 1100));
    ASSERT_GT(EndPage(dc_), 0);
    ASSERT_GT(EndDoc(dc_), 0);
    EXPECT_EQ(zt::DecodeXl(zt::SplitPjl(Spooled(job)).body).Count(0x43), 0u) << "the form is not printed";

    // The file: the header the user-interface core wrote, then the page, decoding to its end.
    HANDLE back = CreateFileW(u"C:\\forms\\made.ZFO", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(back, INVALID_HANDLE_VALUE);
    std::string file;
    char piece[4096];
    for (DWORD got = 0; ReadFile(back, piece, sizeof piece, &got, nullptr) && got > 0;) file.append(piece, got);
    CloseHandle(back);
    const std::string header = file.substr(0, 224);
    ASSERT_GT(file.size(), header.size());
    EXPECT_EQ(header.substr(0, 4), "ZFO1");
    EXPECT_EQ(std::string(header.c_str() + 16), "Made");
    const zt::XlStream body = zt::DecodeXl(file.substr(header.size()));
    ASSERT_TRUE(body.ok()) << body.error;
    EXPECT_EQ(body.Count(0x43), 0u) << "a form body holds no page of its own";
    EXPECT_EQ(body.Count(0x86), 1u) << "the rectangle is in it";  // PaintPath
    // The same page printed is the same drawing between its BeginPage and EndPage.
    dm.nOverlay_Switch_op = 0;
    ASSERT_EQ(Esc(0x40004, &dm, sizeof dm), 1);
    const int printed = Start();
    ASSERT_GT(printed, 0);
    ASSERT_GT(StartPage(dc_), 0);
    ASSERT_TRUE(Rectangle(dc_, 300, 300, 1500, 1100));
    ASSERT_GT(EndPage(dc_), 0);
    ASSERT_GT(EndDoc(dc_), 0);
    const std::vector<std::string> page = zt::DecodeXl(zt::SplitPjl(Spooled(printed)).body).Names();
    const std::vector<std::string> drawn = body.Names();
    EXPECT_NE(std::search(page.begin(), page.end(), drawn.begin(), drawn.end()), page.end());
    ExpectRenders(SpoolPath(printed), 1);
    // The handle went with the capture: the record no longer holds it.
    ASSERT_EQ(Esc(0x10001, nullptr, 0, record.data(), static_cast<int>(record.size())), 1);
    HANDLE held;
    std::memcpy(&held, record.data() + offsetof(RDR_PDEV, hFormFile), sizeof held);
    EXPECT_EQ(held, INVALID_HANDLE_VALUE);
}

}  // namespace
