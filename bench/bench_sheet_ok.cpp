// The document sheet opened, three tabs visited and closed with OK or with Cancel, in a new zui process
// (the whole process) and in this one: time, and the hive files the registry stored per run (each a
// whole file written, flushed and renamed over the hive), so OK can be held against Cancel.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "win/automation.h"
#include "win/devmode.h"
#include "win/prsht.h"
#include "win/spooler.h"

extern char** environ;

namespace {

const std::string kBin = ZELTOR_BIN_DEFAULT;
std::string g_root;
constexpr char16_t kPrinter[] = u"ZELTOR TL8810";

int Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Counts the hives stored in the root: a hive is stored by renaming its new copy ("<hive>.new-<pid>-<n>",
// a name used once, so no two events are merged) over it.
class HiveWrites {
public:
    HiveWrites() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (const char* dir : {"/registry", "/registry/users"})
            inotify_add_watch(fd_, (g_root + dir).c_str(), IN_MOVED_FROM);
    }
    ~HiveWrites() { close(fd_); }
    HiveWrites(const HiveWrites&) = delete;
    HiveWrites& operator=(const HiveWrites&) = delete;
    long Take() {
        long n = 0;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                const std::string name = e->len ? e->name : "";
                if (name.find(".hive.new-") != std::string::npos) ++n;
                p += sizeof(inotify_event) + e->len;
            }
        return n;
    }

private:
    int fd_;
};

const std::vector<const char16_t*> kTabs = {u"Basics", u"Layout", u"Finishing"};

void WholeProcess(benchmark::State& state) {
    const bool ok = state.range(0) != 0;
    HiveWrites writes;
    long stored = 0;
    for (auto _ : state) {
        if (Run({kBin + "/zui", "docprops", "ZELTOR TL8810", "--tab", "Basics", "--tab", "Layout", "--tab", "Finishing",
                 "--press", ok ? "ok" : "cancel"}) != 0) {
            state.SkipWithError("zui failed");
            return;
        }
        stored += writes.Take();
    }
    state.counters["hive_writes"] = benchmark::Counter(static_cast<double>(stored), benchmark::Counter::kAvgIterations);
    state.SetLabel(ok ? "OK" : "Cancel");
}
BENCHMARK(WholeProcess)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void InProcess(benchmark::State& state) {
    const bool ok = state.range(0) != 0;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr)) {
        state.SkipWithError("no printer");
        return;
    }
    const LONG size = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(kPrinter), nullptr, nullptr, 0);
    std::vector<BYTE> out(size > 0 ? static_cast<size_t>(size) : 1);
    HiveWrites writes;
    long stored = 0;
    for (auto _ : state) {
        bool driven = true;
        automation::AnswerNextDialog([&](HWND sheet) {
            for (const char16_t* tab : kTabs) driven = automation::ChooseTabText(sheet, tab) && driven;
            driven = automation::PressSheetButton(sheet, ok ? PSBTN_OK : PSBTN_CANCEL) && driven;
        });
        const LONG r = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(kPrinter),
                                           reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_OUT_BUFFER | DM_PROMPT);
        if (r != (ok ? IDOK : IDCANCEL) || !driven) {
            state.SkipWithError("the sheet did not close as asked");
            break;
        }
        stored += writes.Take();
    }
    ClosePrinter(printer);
    state.counters["hive_writes"] = benchmark::Counter(static_cast<double>(stored), benchmark::Counter::kAvgIterations);
    state.SetLabel(ok ? "OK" : "Cancel");
}
BENCHMARK(InProcess)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // A machine root of the benchmark's own, with the printer installed by zprint.
    char dir[] = "/tmp/zeltor-bench-sheet-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    g_root = dir;
    setenv("ZELTOR_ROOT", dir, 1);
    if (Run({kBin + "/zprint", "--output", g_root + "/first.prn"}) != 0) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Run({"/bin/rm", "-rf", g_root});
    return 0;
}
