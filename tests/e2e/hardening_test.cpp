// What another user, a kill or a careless command line must not achieve: a machine root or a driver
// folder someone else controls loading their code, a killed job leaving a spool file that looks like
// a job, zprint taking a folder for a document or half-writing its output.
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/gdi.h"
#include "win/spooler.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kPrinter[] = u"ZELTOR TL8810";
constexpr char16_t kDriver[] = u"ZELTOR TL8810 PCL XL";
// The refusal text "owned by uid 65534" expected further down spells this number out, so the two
// have to change together.
constexpr uid_t kOtherUid = 65534;

// Each byte becomes one UTF-16 unit, which is right for ASCII only: the paths and numbers passed
// here must stay within it, as a UTF-8 letter of two bytes would come out as two wrong characters.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string Zprint() { return (fs::path(zt::BinDir()) / "zprint").string(); }

// Tries the call on a throwaway folder, because the right to give files away depends on the
// privileges of the process. The tests choose or skip their other-owner cases by the answer.
bool CanChown() {
    const std::string probe = zt::ScratchDir("chown-probe");
    const bool ok = chown(probe.c_str(), kOtherUid, kOtherUid) == 0;
    fs::remove_all(probe);
    return ok;
}

// A driver folder of its own: the rendering library copied, the rest linked to the build's.
std::string DriverCopy(const std::string& name) {
    const fs::path folder = zt::ScratchDir(name);
    // Sets the mode outright, whatever the umask left, so that a copy starts out writable by its
    // owner alone and a test that spoils it changes one thing only.
    chmod(folder.c_str(), 0755);
    for (const fs::directory_entry& e : fs::directory_iterator(zt::BinDir())) {
        const std::string file = e.path().filename().string();
        // Searching backwards from position 0 can match at the start only, so this is a prefix
        // test; other files of the build folder, such as zprint, are passed over.
        if (file.rfind("ZELTOR_", 0) != 0) continue;
        // These must be real copies: chmod and chown follow a symbolic link, so spoiling
        // ZELTOR_X.DLL through a link would change the build's own library for every later test.
        if (file == "ZELTOR_X.DLL" || file == "ZELTOR_C.DLL")
            fs::copy_file(e.path(), folder / file);
        else
            fs::create_symlink(e.path(), folder / file);
    }
    return folder.string();
}

class Hardening : public zt::MachineTest {};

TEST_F(Hardening, APlantedMachineRootIsRefusedAndItsDriverNeverRuns) {
    // Another user prepares a root whose printer names a driver folder of theirs.
    const std::string planted = zt::ScratchDir("planted");
    const std::string folder = DriverCopy("planted-driver");
    {
        // The root is swapped for the length of the install only, so that the printer is recorded
        // in the planted root, and then put back.
        const std::string own = root_.path();
        setenv("ZELTOR_ROOT", planted.c_str(), 1);
        ASSERT_TRUE(PlatInstallPrinter(kPrinter, kDriver, Wide(folder).c_str(), u"LPT1:", nullptr));
        setenv("ZELTOR_ROOT", own.c_str(), 1);
    }
    const bool chownWorks = CanChown();
    std::string expected;
    if (chownWorks) {
        // The walk yields what lies below the planted root but not the root itself, hence the
        // separate chown after it. lchown changes a link and not its target, so nothing outside
        // the tree changes hands.
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(planted))
            lchown(e.path().c_str(), kOtherUid, kOtherUid);
        chown(planted.c_str(), kOtherUid, kOtherUid);
        chown(folder.c_str(), kOtherUid, kOtherUid);
        expected = "owned by uid 65534";
    } else {
        chmod(planted.c_str(), 0777);  // this user cannot make another user's folder: one anybody can write
        expected = "writable by group or others";
    }
    const std::string own = root_.path();
    setenv("ZELTOR_ROOT", planted.c_str(), 1);
    // The output path lies in the fixture's own root, not in the planted one, so its absence
    // afterwards shows that no job was written even where writing was possible.
    const zt::ProgramRun run = zt::RunProgram({Zprint(), "--output", own + "/out.prn"});
    setenv("ZELTOR_ROOT", own.c_str(), 1);
    EXPECT_NE(run.exitCode, 0) << run.output;
    // A non-zero exit could come from some other failure; the root's path together with the reason
    // shows that the check of the root stopped the program.
    EXPECT_NE(run.output.find("refusing the machine root " + planted), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(own + "/out.prn"));
    // The refusal has to come before any spooling, so the planted root must not even have gained a
    // spool folder.
    EXPECT_FALSE(fs::exists(planted + "/spool"));
}

TEST_F(Hardening, APrinterDcLoadsOnlyFromADriverFolderNobodyElseCanWrite) {
    const bool chownWorks = CanChown();
    struct Case {
        const char* what;
        bool needsChown;
        std::function<void(const std::string&)> spoil;  // null: the folder stays sound
    };
    // Each spoiled case changes one mode or owner on a fresh copy, so a refusal can be put down to
    // that change. The sound folder shows that an untouched copy does load; without it a broken
    // copy would pass for a refusal.
    const Case cases[] = {
        {"a sound folder", false, nullptr},
        {"folder writable by others", false, [](const std::string& f) { chmod(f.c_str(), 0777); }},
        {"folder writable by its group", false, [](const std::string& f) { chmod(f.c_str(), 0775); }},
        {"folder of another user", true, [](const std::string& f) { ASSERT_EQ(chown(f.c_str(), kOtherUid, 0), 0); }},
        {"rendering library writable by others", false,
         [](const std::string& f) { chmod((f + "/ZELTOR_X.DLL").c_str(), 0666); }},
        {"rendering library of another user", true,
         [](const std::string& f) { ASSERT_EQ(chown((f + "/ZELTOR_X.DLL").c_str(), kOtherUid, 0), 0); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsChown && !chownWorks) continue;
        // A new folder and printer name for each case keep one case's spoiled modes away from the
        // next: the first gets driver1 and "Printer 1". A skipped case uses up no number, as the
        // count rises after the skip.
        const std::string folder = DriverCopy("driver" + std::to_string(++n));
        if (c.spoil) c.spoil(folder);
        const std::u16string printer = u"Printer " + Wide(std::to_string(n));
        ASSERT_TRUE(PlatInstallPrinter(printer.c_str(), kDriver, Wide(folder).c_str(), u"LPT1:", nullptr));
        // Cleared so that an ERROR_ACCESS_DENIED left by the case before cannot satisfy the check
        // below.
        SetLastError(0);
        HDC dc = CreateDCW(u"WINSPOOL", printer.c_str(), nullptr, nullptr);
        if (!c.spoil) {
            EXPECT_NE(dc, nullptr) << GetLastError();
        } else {
            EXPECT_EQ(dc, nullptr);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        }
        if (dc) DeleteDC(dc);
    }
}

TEST_F(Hardening, ZprintReusesAnInstalledPrinterOnlyWithItsOwnDriverFolder) {
    // The printer has the very name zprint uses but a driver folder that is not zprint's own, so
    // reusing it by name alone would print with the wrong driver.
    const std::string other = DriverCopy("other-driver");
    ASSERT_TRUE(PlatInstallPrinter(kPrinter, kDriver, Wide(other).c_str(), u"LPT1:", nullptr));
    const zt::ProgramRun run = zt::RunProgram({Zprint()});
    // Exit code 1 marks a machine that does not suit; bad arguments give 2, as the next test
    // expects.
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("printer \"ZELTOR TL8810\" of this machine root points at the driver folder " + other),
              std::string::npos)
        << run.output;
}

TEST_F(Hardening, ZprintRefusesFoldersAndUnreadableFilesWithExitTwo) {
    const fs::path scratch = zt::ScratchDir("args");
    fs::create_directory(scratch / "folder");
    // A FIFO exists and is no folder, so only a check for a regular file turns it down. That check
    // must come before the open, since opening a FIFO blocks until the other end is opened too.
    const std::string fifo = (scratch / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The messages are fragments to be found anywhere in the output. The folder cases name the
    // option and the path as well, which shows that the right argument was blamed.
    const Case cases[] = {
        {{"--script", (scratch / "folder").string()}, "--script " + (scratch / "folder").string() + ": is a folder"},
        {{"--script", (scratch / "missing.txt").string()}, "No such file or directory"},
        {{"--script", fifo}, "is not a regular file"},
        {{"--output", (scratch / "folder").string()}, "--output " + (scratch / "folder").string() + " is a folder"},
        {{"--output", (scratch / "nowhere" / "out.prn").string()}, "is not in an existing folder"},
        {{"--output", fifo}, "is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> argv = {Zprint()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const zt::ProgramRun run = zt::RunProgram(argv);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

TEST_F(Hardening, ZprintOutputIsReplacedWholeAndLeavesNoTemporary) {
    const fs::path scratch = zt::ScratchDir("output");
    const fs::path out = scratch / "job.prn";
    // Gives zprint something to replace. The unnamed stream closes at the end of the statement, so
    // the old text is in the file before the program starts.
    std::ofstream(out) << "an older job";
    const zt::ProgramRun run = zt::RunProgram({Zprint(), "--output", out.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string bytes = zt::ReadWholeFile(out);
    // The job must begin at offset 0 with the PJL exit sequence, so no old text stands before it;
    // the end-of-job line below shows that the writing went on to the end.
    EXPECT_EQ(bytes.rfind("\x1B%-12345X", 0), 0u);
    EXPECT_NE(bytes.find("@PJL EOJ"), std::string::npos);
    size_t files = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(scratch)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u) << "only the output itself";
}

// A job is killed at random points while it spools: every <id>.spl there is a whole job, the killed
// job's remains are reported as no job, and the next job clears them.
TEST_F(Hardening, SpoolFilesSurviveAKillAtAnyPoint) {
    const fs::path scratch = zt::ScratchDir("kill");
    {
        std::ofstream script(scratch / "long.txt");
        script << "name long\n";
        // So many pages keep the program spooling long enough for a delay of a few milliseconds to
        // fall inside the job.
        for (int i = 0; i < 4000; ++i) script << "page\n";
    }
    // The printer is installed before the kills, so they land in the job and not in the install.
    ASSERT_EQ(zt::RunProgram({Zprint()}).exitCode, 0);
    const fs::path spool = fs::path(root_.path()) / "spool" / "ZELTOR TL8810";
    // The fixed seed repeats the same delays on each run with the same library; where in the job
    // they land still depends on the machine's speed.
    std::mt19937 rng(20261217);
    // The delays are microseconds for usleep: from no wait at all up to 0.15 seconds.
    std::uniform_int_distribution<int> delay(0, 150000);
    int midJob = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const pid_t pid = zt::StartProgram({Zprint(), "--script", (scratch / "long.txt").string()});
        ASSERT_GT(pid, 0);
        usleep(static_cast<useconds_t>(delay(rng)));
        kill(pid, SIGKILL);
        // The spool folder may be read only once the process is gone, as until then it could still
        // write or rename files there.
        zt::WaitProgram(pid);
        std::vector<DWORD> remains;
        for (const fs::directory_entry& e : fs::directory_iterator(spool)) {
            const std::string name = e.path().filename().string();
            if (e.path().extension() == ".spl") {
                const std::string bytes = zt::ReadWholeFile(e.path());
                EXPECT_NE(bytes.find("@PJL EOJ"), std::string::npos) << name << " is not a whole job";
                // The closing sequence is nine bytes, ESC and the eight characters after it. The
                // size is tested first, because a shorter file would make the start position wrap
                // round and substr throw.
                EXPECT_TRUE(bytes.size() >= 9 && bytes.substr(bytes.size() - 9) == "\x1B%-12345X") << name;
            } else if (e.path().extension() == ".spooling") {
                // stoul stops at the first character that is no digit, so a name such as
                // 12.spooling gives job id 12.
                remains.push_back(static_cast<DWORD>(std::stoul(name)));
            }
        }
        midJob += remains.empty() ? 0 : 1;
        HANDLE h = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, nullptr));
        for (DWORD id : remains) {
            DWORD needed = 0;
            EXPECT_FALSE(GetJobW(h, id, 1, nullptr, 0, &needed)) << "the killed job " << id << " is reported";
        }
        ClosePrinter(h);
    }
    // Recorded and not asserted: timing decides how many of the eight kills leave a .spooling
    // file, so a required number would fail on a faster or slower machine.
    RecordProperty("killed_mid_job", midJob);
    // The hive came through too: the printer is there and prints, and its next job clears the remains.
    ASSERT_EQ(zt::RunProgram({Zprint()}).exitCode, 0);
    for (const fs::directory_entry& e : fs::directory_iterator(spool))
        EXPECT_NE(e.path().extension(), ".spooling") << e.path();
}

}  // namespace
