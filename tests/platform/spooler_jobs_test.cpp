// Jobs on printer handles: the spool file, its privacy, the order of the calls and the failure hook.
// Output files and file ports: spooler_output_test.cpp.
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "test_root.h"
#include "win/spooler.h"

namespace {

// Narrows unit by unit, which gives the right path only while it is plain ASCII.
std::string Host(const std::u16string& s) { return std::string(s.begin(), s.end()); }

std::string SpoolFile(const WCHAR* printer, DWORD job) {
    WCHAR name[1024];
    EXPECT_GT(PlatGetSpoolFileName(printer, job, name, 1024), 0u);
    return Host(name);
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Jobs : public zt::MachineTest {
protected:
    void SetUp() override {
        const std::string folder = zt::ScratchDir("driver");
        const std::u16string wide(folder.begin(), folder.end());
        ASSERT_TRUE(PlatInstallPrinter(u"Office", u"ZELTOR TL8810", wide.c_str(), u"LPT1:", nullptr));
        WCHAR name[] = u"Office";
        ASSERT_TRUE(OpenPrinterW(name, &h_, nullptr));
    }
    void TearDown() override {
        // The limit is set by a free function and not on a handle, so it is lifted here, where it
        // happens even after a test that stopped at a failed assertion.
        PlatFailWritePrinterAfter(0xFFFFFFFFu);
        ClosePrinter(h_);
    }
    // Starts a job with neither an output file nor a datatype named. Returns the job number, or 0
    // on failure with the reason in GetLastError.
    DWORD Start() {
        WCHAR doc[] = u"Doc";
        DOC_INFO_1W info = {doc, nullptr, nullptr};
        return StartDocPrinterW(h_, 1, reinterpret_cast<LPBYTE>(&info));
    }
    HANDLE h_ = nullptr;
};

TEST_F(Jobs, BytesReachAPrivateSpoolFile) {
    const DWORD job = Start();
    ASSERT_NE(job, 0u);
    // The refused second start must not disturb the running job: the page and the write below
    // still belong to the first one.
    EXPECT_EQ(Start(), 0u) << "one job at a time on a handle";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_STATE));
    ASSERT_TRUE(StartPagePrinter(h_));
    DWORD written = 0;
    char data[] = "page bytes";
    ASSERT_TRUE(WritePrinter(h_, data, 10, &written));
    EXPECT_EQ(written, 10u);
    ASSERT_TRUE(EndPagePrinter(h_));
    ASSERT_TRUE(EndDocPrinter(h_));
    const std::string path = SpoolFile(u"Office", job);
    EXPECT_EQ(Contents(path), "page bytes");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(WritePrinter(h_, data, 1, &written)) << "no job any more";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_STATE));
    const DWORD next = Start();
    EXPECT_NE(next, job) << "a new job gets a file of its own";
    // The file name is worked out from printer and job number, so it can still be asked for after
    // the abort has removed the file.
    ASSERT_TRUE(AbortPrinter(h_));
    EXPECT_NE(stat(SpoolFile(u"Office", next).c_str(), &st), 0) << "an aborted job leaves no file";
}

TEST_F(Jobs, TheFailureHookCutsTheStream) {
    ASSERT_NE(Start(), 0u);
    // Of the 6 bytes allowed, the first call takes 4 and the second takes the remaining 2 of its 4
    // and still succeeds. Only the third fails, with 0 written, so a caller has to compare the
    // count as well as the result.
    PlatFailWritePrinterAfter(6);
    DWORD written = 0;
    char data[] = "0123456789";
    ASSERT_TRUE(WritePrinter(h_, data, 4, &written));
    EXPECT_EQ(written, 4u);
    ASSERT_TRUE(WritePrinter(h_, data, 4, &written));
    EXPECT_EQ(written, 2u) << "the call that reaches the limit takes what is left";
    EXPECT_FALSE(WritePrinter(h_, data, 4, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT));
    EXPECT_EQ(written, 0u);
    EndDocPrinter(h_);
}

TEST_F(Jobs, PrinterNamesStayInsideTheSpoolFolder) {
    WCHAR name[512];
    // No printer of this name is installed; the name alone decides the path, so its dots and
    // slashes must not lead out of the folder.
    ASSERT_GT(PlatGetSpoolFileName(u"../../etc/x", 3, name, 512), 0u);
    const std::string path = Host(name);
    EXPECT_EQ(path.find("/../"), std::string::npos) << path;
    EXPECT_NE(path.find("/spool/"), std::string::npos);
    // A buffer of 4 characters is too small, and the answer is 0 rather than a length that could
    // be taken for a usable path.
    EXPECT_EQ(PlatGetSpoolFileName(u"Office", 1, name, 4), 0u);
    DOC_INFO_1W file = {nullptr, name, nullptr};
    EXPECT_EQ(StartDocPrinterW(h_, 1, reinterpret_cast<LPBYTE>(&file)), 0u) << "a host path is no path in the root";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    // The structure above is a level 1 record; any start at level 2 is expected to fail here.
    EXPECT_EQ(StartDocPrinterW(h_, 2, reinterpret_cast<LPBYTE>(&file)), 0u);
}

}  // namespace
