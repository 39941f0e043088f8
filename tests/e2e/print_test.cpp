// Documents printed as an application prints them: a printer DC on the driver folder, StartDoc,
// pages, EndDoc; the spool file is read back as PJL lines and a decoded PCL XL stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pclxl_decoder.h"
#include "pjl_lines.h"
#include "printer_dc_fixture.h"
#include "spool_files.h"
#include "spool_render.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/gdi.h"
#include "win/modules.h"
#include "win/spooler.h"

namespace {

// ExpectWholeJob picks these operators out of the decoded stream to form its frame and passes over
// the rest, so what a page draws does not affect that comparison.
constexpr uint8_t kBeginSession = 0x41, kEndSession = 0x42, kBeginPage = 0x43, kEndPage = 0x44;
constexpr uint8_t kOpenDataSource = 0x48, kCloseDataSource = 0x49;

// Each test works on the dc_ that the base fixture opens. Print sends a document through it and
// returns the job number, which Spooled and SpoolPath turn into the spooled bytes and the file's
// path for the checks on stream and rendering.
class PrintPath : public e2e::PrinterDcTest {
protected:
    void TearDown() override {
        // The cast gives 0xFFFFFFFF, the largest DWORD, which lifts the write limit. Doing it here
        // covers a test that a fatal assertion ended early, before it could lift the limit itself.
        PlatFailWritePrinterAfter(static_cast<DWORD>(-1));
        PrinterDcTest::TearDown();
    }

    // Prints a document of that many pages; the job id, or 0 when StartDoc failed. ended tells EndDoc's result.
    int Print(const char16_t* name, int pages, bool* ended) {
        DOCINFOW info{};
        info.cbSize = sizeof info;
        info.lpszDocName = name;
        const int job = StartDocW(dc_, &info);
        // On this path *ended keeps the caller's value, so callers check the job number before
        // they look at it.
        if (job <= 0) return 0;
        for (int i = 0; i < pages; ++i) {
            // ASSERT cannot be used in a function that returns a value, so a failed page is
            // recorded and the loop still reaches EndDoc. The cut-off job runs through here too:
            // its page calls must succeed, and the failure must show at EndDoc.
            EXPECT_GT(StartPage(dc_), 0);
            EXPECT_GT(EndPage(dc_), 0);
        }
        *ended = EndDoc(dc_) > 0;
        return job;
    }

    // The whole job: one PJL header naming the job, the stream header, one session with its pages in
    // order and the PJL end of job.
    static void ExpectWholeJob(const std::string& bytes, const std::string& jobName, size_t pages) {
        // A failed ASSERT in this helper leaves the helper but not the test that called it.
        const zt::PjlJob pjl = zt::SplitPjl(bytes);
        ASSERT_FALSE(pjl.lines.empty());
        EXPECT_EQ(std::count(pjl.lines.begin(), pjl.lines.end(), "@PJL JOB"), 1);
        EXPECT_NE(std::find(pjl.lines.begin(), pjl.lines.end(), "@PJL SET JOBNAME=\"" + jobName + "\""),
                  pjl.lines.end());
        EXPECT_EQ(pjl.lines.back(), "@PJL ENTER LANGUAGE=PCLXL");
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        ASSERT_EQ(pjl.body.rfind(") HP-PCL XL;", 0), 0u);
        const zt::XlStream xl = zt::DecodeXl(pjl.body);
        ASSERT_TRUE(xl.ok()) << xl.error;
        // Order and nesting are compared as one list. For two pages it must be 41 48 43 44 43 44
        // 49 42 in hex.
        std::vector<uint8_t> frame;
        for (const zt::XlOperator& op : xl.ops)
            if (op.code == kBeginSession || op.code == kEndSession || op.code == kBeginPage || op.code == kEndPage ||
                op.code == kOpenDataSource || op.code == kCloseDataSource)
                frame.push_back(op.code);
        std::vector<uint8_t> expected = {kBeginSession, kOpenDataSource};
        for (size_t i = 0; i < pages; ++i) {
            expected.push_back(kBeginPage);
            expected.push_back(kEndPage);
        }
        expected.push_back(kCloseDataSource);
        expected.push_back(kEndSession);
        EXPECT_EQ(frame, expected);
        // The frame leaves out other operators, so one that followed the end of the session would
        // show up only here.
        EXPECT_EQ(xl.ops.back().code, kEndSession);
        EXPECT_EQ(pjl.trailer, (std::vector<std::string>{"<UEL>", "@PJL EOJ", "<UEL>"}));
    }
};

TEST_F(PrintPath, ThreePageDocumentIsOneWholeJob) {
    bool ended = false;
    const int job = Print(u"Three pages", 3, &ended);
    ASSERT_GT(job, 0);
    EXPECT_TRUE(ended);
    ExpectWholeJob(Spooled(job), "Three pages", 3);
    ExpectRenders(SpoolPath(job), 3);
}

TEST_F(PrintPath, DocumentNameCannotAddPjlCommands) {
    bool ended = false;
    // The quotes could close the JOBNAME string early, and the line feed could start a PJL line of
    // its own. The expected name has no quotes and stops before the line feed.
    const int job = Print(u"Plan \"B\"\n@PJL SET HOLD=ON", 1, &ended);
    ASSERT_GT(job, 0);
    EXPECT_TRUE(ended);
    const std::string bytes = Spooled(job);
    ExpectWholeJob(bytes, "Plan B", 1);
    // This searches the whole file, so the text may not turn up in the page stream either.
    EXPECT_EQ(bytes.find("HOLD=ON"), std::string::npos);
    ExpectRenders(SpoolPath(job), 1);
}

TEST_F(PrintPath, FailingSpoolerWriteStopsTheJobAndFailsIt) {
    // The header and the first page fit; the spooler refuses the rest.
    PlatFailWritePrinterAfter(1500);
    // Starting from true proves that Print stored the failure.
    bool ended = true;
    const int job = Print(u"cut", 3, &ended);
    ASSERT_GT(job, 0);
    EXPECT_FALSE(ended);
    EXPECT_FALSE(std::filesystem::exists(SpoolPath(job)));  // an incomplete job is not printed

    // The DC and its record carry on with the next document.
    PlatFailWritePrinterAfter(static_cast<DWORD>(-1));
    // This uses the same dc_ as the failed job, without reopening it.
    const int next = Print(u"after", 2, &ended);
    ASSERT_GT(next, 0);
    EXPECT_TRUE(ended);
    ExpectWholeJob(Spooled(next), "after", 2);
    ExpectRenders(SpoolPath(next), 2);
}

TEST_F(PrintPath, TwoDocumentsOnOneDcAreTwoJobs) {
    bool first = false, second = false;
    const int a = Print(u"first", 2, &first);
    const int b = Print(u"second", 1, &second);
    // Both jobs are finished before either is read, so the second must leave the first one's file
    // intact.
    ASSERT_TRUE(a > 0 && b > 0);
    EXPECT_NE(a, b);
    EXPECT_TRUE(first && second);
    ExpectWholeJob(Spooled(a), "first", 2);
    ExpectWholeJob(Spooled(b), "second", 1);
    ExpectRenders(SpoolPath(a), 2);
    ExpectRenders(SpoolPath(b), 1);
}

TEST_F(PrintPath, OutputFileOfTheDocumentGetsTheWholeJob) {
    namespace fs = std::filesystem;
    // The document's C:\out is this folder under the test root, and it has to exist before
    // StartDoc.
    const fs::path folder = fs::path(root_.path()) / "drive_c" / "out";
    fs::create_directories(folder);
    DOCINFOW info{};
    info.cbSize = sizeof info;
    info.lpszDocName = u"to a file";
    info.lpszOutput = u"C:\\out\\doc.prn";
    const int job = StartDocW(dc_, &info);
    ASSERT_GT(job, 0) << GetLastError();
    for (int i = 0; i < 2; ++i) {
        ASSERT_GT(StartPage(dc_), 0);
        ASSERT_GT(EndPage(dc_), 0);
    }
    ASSERT_GT(EndDoc(dc_), 0);
    std::ifstream in(folder / "doc.prn", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string bytes = s.str();
    EXPECT_EQ(bytes.rfind("\x1B%-12345X@PJL", 0), 0u) << "the file starts with the PJL header";
    ExpectWholeJob(bytes, "to a file", 2);
    EXPECT_FALSE(fs::exists(SpoolPath(job))) << "nothing went to the spool folder";
    ExpectRenders((folder / "doc.prn").string(), 2);
}

TEST_F(PrintPath, DocumentWithoutPagesSpoolsNothing) {
    bool ended = false;
    // With zero pages EndDoc directly follows StartDoc and must still succeed.
    const int job = Print(u"empty", 0, &ended);
    ASSERT_GT(job, 0);
    EXPECT_TRUE(ended);
    EXPECT_EQ(Spooled(job), "");
}

TEST(CoreLibrary, LoadsOnlyWithItsModelData) {
    zt::ScopedRoot root;
    namespace fs = std::filesystem;
    // Each pass loads its own copy from its own folder, so the data file beside the library is the
    // one difference between them.
    for (bool withModel : {false, true}) {
        const fs::path folder = zt::ScratchDir(withModel ? "with-model" : "without-model");
        fs::copy_file(fs::path(zt::BinDir()) / "ZELTOR_X.DLL", folder / "ZELTOR_X.DLL");
        if (withModel) fs::copy_file(fs::path(zt::BinDir()) / "ZELTOR_D.ZPD", folder / "ZELTOR_D.ZPD");
        const std::string path = (folder / "ZELTOR_X.DLL").string();
        // Widening byte by byte is correct only for ASCII paths.
        const std::u16string wide(path.begin(), path.end());
        // Clearing the error first ensures that the code checked below was set after this point.
        SetLastError(0);
        HMODULE module = LoadLibraryW(wide.c_str());
        EXPECT_EQ(module != nullptr, withModel);
        if (module) {
            EXPECT_NE(GetProcAddress(module, "QueryFunctionTblPtr"), nullptr);
            EXPECT_NE(GetProcAddress(module, "SetChildInfo"), nullptr);
            FreeLibrary(module);
        } else {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
        }
    }
}

}  // namespace
