// The machine root: where it is by default, which roots are refused (another user's, or one others can
// write), and what a killed process left in one (hive writes, spooling files) cleared at the next start.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "test_root.h"
#include "win/errors.h"
#include "win/registry.h"
#include "win/spooler.h"

namespace {

namespace fs = std::filesystem;

// Owner of the planted folders. The tests rely on it not being the user they run as.
constexpr uid_t kOtherUid = 65534;

// Points an environment variable elsewhere for the scope.
class ScopedEnv {
public:
    // A null value removes the variable. The old value is copied into a string because the pointer
    // from getenv may not survive the setenv that follows.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) had_ = true, old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        // A variable that was unset is removed again and not set to an empty text, which is why
        // had_ is kept apart from old_.
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Kept as a pointer, so the name must outlive the object. The callers pass literals.
    const char* name_;
    bool had_ = false;
    std::string old_;
};

// Writes a registry value into the current root: the first thing any program does there.
LONG WriteSomething() {
    HKEY key = nullptr;
    LONG rc =
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\ZELTOR", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    // Only the status matters to the callers, so the key is closed at once. The call still has to
    // find, check and prepare the root, which is what the tests are after.
    if (rc == ERROR_SUCCESS) RegCloseKey(key);
    return rc;
}

// A process number that no process holds any more.
long DeadPid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    int status = 0;
    // Until it is waited for, an exited child still holds its number as a zombie and could pass
    // for a live process.
    waitpid(pid, &status, 0);
    return pid;
}

bool CanChown() {
    const std::string probe = zt::ScratchDir("chown-probe");
    // Tries a real chown on a throwaway folder, since giving a folder away normally takes
    // privileges that an ordinary user lacks.
    const bool ok = chown(probe.c_str(), kOtherUid, kOtherUid) == 0;
    fs::remove_all(probe);
    return ok;
}

class MachineRoot : public zt::MachineTest {};

TEST_F(MachineRoot, DefaultRootIsTheUsersOwnPrivateFolder) {
    const std::string home = zt::ScratchDir("home");
    const std::string data = zt::ScratchDir("data");
    struct Case {
        const char* xdg;
        std::string root;
    };
    // HOME is set in both cases. With XDG_DATA_HOME unset the root lies below HOME in
    // .local/share, and with it set the root is data + "/zeltor", so XDG_DATA_HOME wins.
    const Case cases[] = {{nullptr, home + "/.local/share/zeltor"}, {data.c_str(), data + "/zeltor"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        // ZELTOR_ROOT has to be gone, or it would be used in place of the default. The three
        // objects put the environment back at the end of each round.
        ScopedEnv noRoot("ZELTOR_ROOT", nullptr);
        ScopedEnv homeEnv("HOME", home.c_str());
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ASSERT_EQ(WriteSomething(), ERROR_SUCCESS);
        struct stat st;
        ASSERT_EQ(stat(c.root.c_str(), &st), 0);
        // The mask drops the file type bits, leaving the permissions: all for the owner and none
        // for anyone else.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_TRUE(fs::exists(c.root + "/registry/machine.hive"));
    }
}

TEST_F(MachineRoot, AnotherUsersOrAWritableRootIsRefused) {
    const bool chownWorks = CanChown();
    struct Case {
        const char* what;
        bool needsChown;
        // Receives the path of a private root and spoils one thing about it, before the platform
        // gets to see that root.
        std::function<void(const std::string&)> plant;
    };
    const Case cases[] = {
        {"root owned by another user", true,
         [](const std::string& r) { ASSERT_EQ(chown(r.c_str(), kOtherUid, kOtherUid), 0); }},
        {"root writable by others", false, [](const std::string& r) { chmod(r.c_str(), 0777); }},
        {"root writable by its group", false, [](const std::string& r) { chmod(r.c_str(), 0770); }},
        {"registry owned by another user", true,
         [](const std::string& r) {
             fs::create_directory(r + "/registry");
             ASSERT_EQ(chown((r + "/registry").c_str(), kOtherUid, kOtherUid), 0);
         }},
        {"registry writable by others", false,
         [](const std::string& r) {
             fs::create_directory(r + "/registry");
             // The mode is set in a second step because the umask would take bits away from the
             // one given at creation.
             chmod((r + "/registry").c_str(), 0777);
         }},
        {"registry a link", false,
         [](const std::string& r) {
             // The link's target is an ordinary folder of the same user, outside the root. What
             // must be refused is the link itself.
             fs::create_directory(r + "-elsewhere");
             fs::create_directory_symlink(r + "-elsewhere", r + "/registry");
         }},
        {"spool writable by others", false,
         [](const std::string& r) {
             fs::create_directory(r + "/spool");
             chmod((r + "/spool").c_str(), 0777);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsChown && !chownWorks) continue;  // this user cannot make another user's folder
        // The number goes up only for cases that run. If the chown cases are skipped, root2 is the
        // group-writable root, otherwise the one writable by others. Either way it was refused for
        // its mode alone, which the end of the test relies on.
        const std::string root = zt::ScratchDir("root" + std::to_string(++n));
        // Starts from an acceptable mode, so that the planted change is the one reason for a
        // refusal.
        chmod(root.c_str(), 0700);
        c.plant(root);
        ScopedEnv env("ZELTOR_ROOT", root.c_str());
        EXPECT_NE(WriteSomething(), ERROR_SUCCESS);
        EXPECT_FALSE(PlatInstallPrinter(u"Office", u"ZELTOR TL8810", u"/usr/lib", u"LPT1:", nullptr));
        // A refusal must also leave nothing behind, neither in the root nor, in the link case, in
        // the folder the link points to.
        EXPECT_FALSE(fs::exists(root + "/registry/machine.hive"));
        EXPECT_FALSE(fs::exists(root + "-elsewhere/machine.hive"));
    }
    // The same root, once it is the user's own and private again, is used.
    const std::string root = zt::ScratchDir("root2");
    // Taking back the mode is enough to make root2 acceptable. That it now works shows a refusal
    // is not remembered for the path.
    chmod(root.c_str(), 0700);
    ScopedEnv env("ZELTOR_ROOT", root.c_str());
    EXPECT_EQ(WriteSomething(), ERROR_SUCCESS);
}

TEST_F(MachineRoot, HiveWritesOfDeadProcessesAreRemovedAtTheNextStart) {
    // A fresh root: this process has not looked at it yet.
    const std::string root = zt::ScratchDir("fresh");
    chmod(root.c_str(), 0700);
    fs::create_directories(root + "/registry/users");
    // Under a loose umask the new folder could be writable by its group, and the root would be
    // refused before any cleaning.
    chmod((root + "/registry").c_str(), 0700);
    const std::string dead = std::to_string(DeadPid());
    const std::string live = std::to_string(getpid());
    // The name of an unfinished hive write is the hive's file name, then .new-, the writer's
    // process number and a further number. The process number decides whether the file is stale,
    // and the users folder is searched as well.
    const std::string stale[] = {root + "/registry/machine.hive.new-" + dead + "-77",
                                 root + "/registry/users/S-1-5-18.hive.new-" + dead + "-5"};
    // One belongs to this running process and so may still be in use. The other does not have the
    // name of a hive write.
    const std::string kept[] = {root + "/registry/machine.hive.new-" + live + "-78", root + "/registry/notes.txt"};
    for (const auto* list : {&stale, &kept})
        for (const std::string& f : *list) std::ofstream(f) << "half";
    ScopedEnv env("ZELTOR_ROOT", root.c_str());
    ASSERT_EQ(WriteSomething(), ERROR_SUCCESS);
    for (const std::string& f : stale) EXPECT_FALSE(fs::exists(f)) << f;
    for (const std::string& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
}

class SpoolLeftovers : public zt::MachineTest {
protected:
    void SetUp() override {
        const std::string folder = zt::ScratchDir("driver");
        const std::u16string wide(folder.begin(), folder.end());
        ASSERT_TRUE(PlatInstallPrinter(u"Office", u"ZELTOR TL8810", wide.c_str(), u"LPT1:", nullptr));
        WCHAR name[] = u"Office";
        ASSERT_TRUE(OpenPrinterW(name, &h_, nullptr));
        // Each printer has a spool folder under its own name, and the tests plant their leftovers
        // there.
        spool_ = root_.path() + "/spool/Office";
    }
    void TearDown() override { ClosePrinter(h_); }
    DWORD Start() {
        WCHAR doc[] = u"Doc";
        DOC_INFO_1W info = {doc, nullptr, nullptr};
        return StartDocPrinterW(h_, 1, reinterpret_cast<LPBYTE>(&info));
    }
    // GetJobW's status of a job; -1 when it does not know the job.
    long Status(DWORD id) {
        DWORD needed = 0;
        GetJobW(h_, id, 1, nullptr, 0, &needed);
        // The size query fails even for a known job, so its result says nothing. A needed still at
        // 0 is the sign that the job is unknown.
        if (needed == 0) return -1;
        std::vector<BYTE> buf(needed);
        if (!GetJobW(h_, id, 1, buf.data(), needed, &needed)) return -1;
        return static_cast<long>(reinterpret_cast<const JOB_INFO_1W*>(buf.data())->Status);
    }
    HANDLE h_ = nullptr;
    std::string spool_;
};

TEST_F(SpoolLeftovers, OnlyFinishedJobsHaveSpoolFilesAndAKilledJobIsNeitherReportedNorKept) {
    const DWORD job = Start();
    ASSERT_NE(job, 0u);
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(h_, const_cast<char*>("half a job"), 10, &written));
    const std::string finished = spool_ + "/" + std::to_string(job) + ".spl";
    EXPECT_FALSE(fs::exists(finished)) << "an unfinished job has no spool file";
    EXPECT_EQ(Status(job), JOB_STATUS_SPOOLING);
    ASSERT_TRUE(EndDocPrinter(h_));
    EXPECT_TRUE(fs::exists(finished));
    // A finished job can still be asked about, with no status bit set.
    EXPECT_EQ(Status(job), 0);

    // What a killed writer leaves: a spooling file nobody holds, of a number no job has reported.
    const std::string killed = spool_ + "/7.spooling";
    std::ofstream(killed) << "\x1B%-12345X@PJL JOB\r\n";
    EXPECT_EQ(Status(7), -1) << "a killed job's remains are no job";
    // One held by a live writer is one being written.
    const std::string held = spool_ + "/8.spooling";
    std::ofstream(held) << "writing";
    const int fd = open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The lock, not the file's existence, marks job 8 as being written. It lasts as long as fd is
    // open, so fd is closed only after the checks.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_EQ(Status(8), JOB_STATUS_SPOOLING);

    // The next job clears the remains, keeps the live one and takes neither number.
    const DWORD next = Start();
    ASSERT_NE(next, 0u);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(held));
    // Number 8 has no finished file yet, but its writer is alive, and a new job of that number
    // would write to the same spooling file.
    EXPECT_NE(next, 8u);
    EXPECT_TRUE(AbortPrinter(h_));
    close(fd);
}

TEST_F(SpoolLeftovers, OutputFileTemporariesOfDeadProcessesAreRemoved) {
    // The folder that C:\out stands for below the machine root.
    const std::string out = root_.path() + "/drive_c/out";
    fs::create_directories(out);
    // A temporary lies beside the output file, hidden by its leading dot, and carries its writer's
    // process number. The two names differ in that number and in the last digit.
    const std::string dead = out + "/.~" + std::to_string(DeadPid()) + "-00000000abcd.spooling";
    const std::string live = out + "/.~" + std::to_string(getpid()) + "-00000000abce.spooling";
    std::ofstream(dead) << "half";
    std::ofstream(live) << "half";
    WCHAR doc[] = u"Doc";
    WCHAR file[] = u"C:\\out\\job.prn";
    DOC_INFO_1W info = {doc, file, nullptr};
    // Starting a job that prints to a file is what cleans the folder of that file, so the checks
    // follow at once, before the job ends.
    ASSERT_NE(StartDocPrinterW(h_, 1, reinterpret_cast<LPBYTE>(&info)), 0u);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live));
    ASSERT_TRUE(EndDocPrinter(h_));
    EXPECT_TRUE(fs::exists(out + "/job.prn"));
}

}  // namespace
