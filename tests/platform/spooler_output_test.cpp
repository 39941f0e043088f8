// Where a job's bytes go: the spool folder, the caller's output file or the file the printer's port
// names, never outside the machine root; a named file is replaced only by a whole, finished job.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "spool_files.h"
#include "test_root.h"
#include "win/spooler.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces what the file held. The stream closes on return, so the bytes are there for whoever
// reads the file next.
void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Temporary files the spooler left in a folder.
std::vector<std::string> Leftovers(const fs::path& folder) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // ".~ab" counts as a leftover and "a.~b" does not.
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(".~", 0) == 0) out.push_back(e.path().filename().string());
    return out;
}

class Output : public zt::MachineTest {
protected:
    // The spooler does not create missing folders for an output file, so C:\out has to exist
    // before a job names it.
    void SetUp() override {
        driver_ = zt::ScratchDir("driver");
        fs::create_directories(Drive("out"));
    }
    void TearDown() override {
        // Lifts a write limit that a test may have left when it stopped early, then closes the
        // handles collected by Printer() and by the tests themselves.
        PlatFailWritePrinterAfter(0xFFFFFFFFu);
        for (HANDLE h : handles_) ClosePrinter(h);
    }
    fs::path Drive(const std::string& rel) const { return fs::path(root_.path()) / "drive_c" / rel; }

    // Installs a printer on the port and opens it.
    HANDLE Printer(const char16_t* name, const char16_t* port) {
        const std::u16string folder(driver_.begin(), driver_.end());
        EXPECT_TRUE(PlatInstallPrinter(name, u"ZELTOR TL8810", folder.c_str(), port, nullptr));
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &h, nullptr));
        // The fixture closes the handle in TearDown, so tests must not close it themselves.
        handles_.push_back(h);
        return h;
    }
    // A null output leaves the choice to the printer's port; a name given here goes before the
    // port's own. Returns 0 on failure.
    static DWORD Start(HANDLE h, const char16_t* output, const char16_t* doc = u"Doc") {
        DOC_INFO_1W info = {const_cast<LPWSTR>(doc), const_cast<LPWSTR>(output), nullptr};
        return StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&info));
    }
    // Drops the count of bytes taken. A write cut short by the limit therefore still looks like a
    // success here and shows only in the contents or at the end of the job.
    static BOOL Write(HANDLE h, const std::string& bytes) {
        DWORD written = 0;
        return WritePrinter(h, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written);
    }

    std::string driver_;
    std::vector<HANDLE> handles_;
};

TEST_F(Output, EachDestinationGetsTheJobOrAClearError) {
    // A folder outside the machine root, reachable only through links.
    char outsideTemplate[] = "/tmp/zeltor-outside-XXXXXX";
    // mkdtemp writes the final name into the array, so it has to be a writable buffer and not a
    // pointer to a literal.
    ASSERT_NE(mkdtemp(outsideTemplate), nullptr);
    const fs::path outside = outsideTemplate;
    Put(outside / "target.prn", "not yours");
    // One link stands for a folder on the way to the file and the other for the file itself. Both
    // lead out of the root, and following either would change or add something in the outside
    // folder.
    fs::create_directory_symlink(outside, Drive("away"));
    fs::create_symlink(outside / "target.prn", Drive("out/linked.prn"));

    struct Case {
        const char* what;
        const char16_t* port;
        const char16_t* output;
        DWORD error;       // 0: the job is printed
        const char* file;  // where its bytes land under C:\ (null: the spool file)
    };
    // The caller's file wins over the port, a port with a drive path is a file, and FILE: needs a
    // name from the caller. Names without a drive are invalid, while those that leave the root,
    // pass through a link or hit a folder are denied. Three dot-dots climb from out to drive_c, to
    // the root and to its parent, which is where escaped.prn is looked for below.
    const Case cases[] = {
        {"the spool folder", u"LPT1:", nullptr, 0, nullptr},
        {"the caller's file", u"LPT1:", u"C:\\out\\doc.prn", 0, "out/doc.prn"},
        {"forward slashes, lower-case drive", u"LPT1:", u"c:/out/slash.prn", 0, "out/slash.prn"},
        {"the port's file", u"C:\\out\\port.prn", nullptr, 0, "out/port.prn"},
        {"the caller's file before the port's", u"C:\\out\\port2.prn", u"C:\\out\\mine.prn", 0, "out/mine.prn"},
        {"FILE: with a file", u"FILE:", u"C:\\out\\asked.prn", 0, "out/asked.prn"},
        {"FILE: without a file", u"FILE:", nullptr, ERROR_INVALID_PARAMETER, nullptr},
        {"file: with an empty name", u"file:", u"", ERROR_INVALID_PARAMETER, nullptr},
        {"dot-dot out of the root", u"LPT1:", u"C:\\out\\..\\..\\..\\escaped.prn", ERROR_ACCESS_DENIED, nullptr},
        {"dot-dot in the port", u"C:\\..\\escaped.prn", nullptr, ERROR_ACCESS_DENIED, nullptr},
        {"a linked folder", u"LPT1:", u"C:\\away\\x.prn", ERROR_ACCESS_DENIED, nullptr},
        {"a link in the file's place", u"LPT1:", u"C:\\out\\linked.prn", ERROR_ACCESS_DENIED, nullptr},
        {"a folder in the file's place", u"LPT1:", u"C:\\out", ERROR_ACCESS_DENIED, nullptr},
        {"a host path", u"LPT1:", u"/tmp/x.prn", ERROR_INVALID_NAME, nullptr},
        {"a relative path", u"LPT1:", u"x.prn", ERROR_INVALID_NAME, nullptr},
        {"a missing folder", u"LPT1:", u"C:\\none\\x.prn", ERROR_PATH_NOT_FOUND, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        // An installed name cannot be installed again, so the cases get names of their own: Pa,
        // Pb, Pc and so on.
        const std::u16string name = u"P" + std::u16string(1, static_cast<char16_t>(u'a' + n++));
        HANDLE h = Printer(name.c_str(), c.port);
        // Clears the code, so that an error left by an earlier case cannot pass for this one's.
        SetLastError(0);
        const DWORD job = Start(h, c.output);
        if (c.error) {
            EXPECT_EQ(job, 0u) << c.what;
            EXPECT_EQ(GetLastError(), c.error) << c.what;
            // A refused start opens no job, so there is nothing to write or end.
            continue;
        }
        ASSERT_NE(job, 0u) << c.what << ": " << GetLastError();
        const std::string bytes = std::string("bytes of ") + c.what;
        ASSERT_TRUE(Write(h, bytes)) << c.what;
        ASSERT_TRUE(EndDocPrinter(h)) << c.what;
        const std::string spooled = zt::SpoolFilePath(name.c_str(), job);
        // Without a named file the job's bytes are looked for in the spool folder, under the
        // number that Start returned.
        const fs::path where = c.file ? Drive(c.file) : fs::path(spooled);
        EXPECT_EQ(Contents(where), bytes) << c.what;
        struct stat st;
        ASSERT_EQ(stat(where.c_str(), &st), 0) << c.what;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << c.what << ": readable only by its owner";
        if (c.file) {
            EXPECT_FALSE(fs::exists(spooled)) << c.what << ": no spool file as well";
        }
    }
    // Checked after all the cases, so it covers both the finished and the refused jobs.
    EXPECT_TRUE(Leftovers(Drive("out")).empty());
    EXPECT_EQ(Contents(outside / "target.prn"), "not yours");
    EXPECT_FALSE(fs::exists(outside / "x.prn"));
    EXPECT_FALSE(fs::exists(fs::path(root_.path()).parent_path() / "escaped.prn"));
    // The port's path has a single dot-dot, which would climb from drive_c to the root itself, so
    // the file is looked for there too.
    EXPECT_FALSE(fs::exists(fs::path(root_.path()) / "escaped.prn"));
    // This folder lies outside the machine root, so the test has to remove it itself.
    fs::remove_all(outside);
}

TEST_F(Output, AFileIsReplacedOnlyByAFinishedJob) {
    enum class End { Finish, Abort, FailedWrite };
    struct Case {
        const char* what;
        bool toFile;   // else the spool folder
        bool earlier;  // an older file is there
        End end;
    };
    const Case cases[] = {
        {"finished over an older file", true, true, End::Finish},
        {"finished", true, false, End::Finish},
        {"aborted over an older file", true, true, End::Abort},
        {"aborted", true, false, End::Abort},
        {"failed write over an older file", true, true, End::FailedWrite},
        {"failed write", true, false, End::FailedWrite},
        {"failed write to the spool folder", false, false, End::FailedWrite},
    };
    // One handle serves all the cases, so each way of ending a job must also leave the handle
    // ready for the next start.
    HANDLE h = Printer(u"Office", u"LPT1:");
    const fs::path file = Drive("out/report.prn");
    for (const Case& c : cases) {
        // Takes away what the previous case left; removing a file that is not there is no error.
        fs::remove(file);
        if (c.earlier) Put(file, "older report");
        const DWORD job = Start(h, c.toFile ? u"C:\\out\\report.prn" : nullptr);
        ASSERT_NE(job, 0u) << c.what;
        const fs::path written = c.toFile ? file : fs::path(zt::SpoolFilePath(u"Office", job));
        // With 4 bytes allowed, the first write of 10 takes 4 and succeeds, and the next one
        // fails. The older file must then survive although part of the new report was taken.
        if (c.end == End::FailedWrite) PlatFailWritePrinterAfter(4);
        ASSERT_TRUE(Write(h, "new report"));
        if (c.end == End::FailedWrite) {
            EXPECT_FALSE(Write(h, " and more")) << c.what;
        }
        // Lifted before the job ends, so a failing EndDocPrinter shows that the job remembers its
        // failed write and not that the limit is still in force.
        PlatFailWritePrinterAfter(0xFFFFFFFFu);
        if (c.toFile) {
            // Until the job ends the target is either absent or still the older file, so a reader
            // never meets half a report.
            EXPECT_EQ(fs::exists(file), c.earlier) << c.what << ": nothing in place while the job runs";
            if (c.earlier) {
                EXPECT_EQ(Contents(file), "older report") << c.what;
            }
        }
        switch (c.end) {
            case End::Finish: EXPECT_TRUE(EndDocPrinter(h)) << c.what; break;
            case End::Abort: EXPECT_TRUE(AbortPrinter(h)) << c.what; break;
            case End::FailedWrite:
                // The call reports the failure but still ends the job: the next case starts one on
                // the same handle.
                EXPECT_FALSE(EndDocPrinter(h)) << c.what;
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT)) << c.what;
                break;
        }
        if (c.end == End::Finish) {
            EXPECT_EQ(Contents(written), "new report") << c.what;
        } else if (c.earlier) {
            EXPECT_EQ(Contents(written), "older report") << c.what;
        } else {
            EXPECT_FALSE(fs::exists(written)) << c.what << ": an undelivered job leaves no file";
        }
        // The temporary file must be gone after every ending, not only after a finished job.
        EXPECT_TRUE(Leftovers(Drive("out")).empty()) << c.what;
    }
}

// Two handles are opened on the same printer, because one handle carries one job at a time.
TEST_F(Output, AFileJobIsAJobOfItsOwn) {
    HANDLE toFile = Printer(u"Office", u"LPT1:");
    HANDLE spooled = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &spooled, nullptr));
    handles_.push_back(spooled);
    // Both jobs are running when their numbers are compared; the file job must hold its number
    // although it puts nothing in the spool folder.
    const DWORD a = Start(toFile, u"C:\\out\\a.prn", u"To a file");
    const DWORD b = Start(spooled, nullptr);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b) << "a file job holds its number while it runs";
    DWORD needed = 0;
    // The first call only asks for the size and is expected to fail; the second reads into a
    // buffer of that size. The record is read before EndDocPrinter, while the job still runs.
    EXPECT_FALSE(GetJobW(toFile, a, 1, nullptr, 0, &needed));
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetJobW(toFile, a, 1, buf.data(), needed, &needed));
    const auto* info = reinterpret_cast<const JOB_INFO_1W*>(buf.data());
    EXPECT_EQ(std::u16string(info->pDocument), u"To a file");
    EXPECT_EQ(info->Status, 0u) << "not in the spool folder";
    ASSERT_TRUE(EndDocPrinter(toFile));
    ASSERT_TRUE(EndDocPrinter(spooled));
    // The number of the file job names no spool file even after the end; its bytes are in a.prn
    // alone.
    EXPECT_FALSE(fs::exists(zt::SpoolFilePath(u"Office", a)));
    EXPECT_TRUE(fs::exists(zt::SpoolFilePath(u"Office", b)));
    EXPECT_TRUE(fs::exists(Drive("out/a.prn")));
}

}  // namespace
