// The start-up of ZELTOR_U.DLL: loading and unloading the library from the driver folder (its whole
// attach and detach, model loader included) against reading its model-data file once. And whole
// processes, as a user runs them: zprint printing an empty page and the corpus letter (processor time of
// the child, user and system), and a process that lists the host's fonts, with the list kept in the
// machine root and with it walked again.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "win/gdi.h"

#include "win/modules.h"
#include "zpd_reader.h"

namespace {

std::u16string DriverFolder() {
    const std::string bin = ZELTOR_BIN_DEFAULT;
    return std::u16string(bin.begin(), bin.end());
}

void ReadModelFile(benchmark::State& state) {
    const std::u16string path = DriverFolder() + u"/ZELTOR_D.ZPD";
    for (auto _ : state) {
        ZpdFile* file = ZpdOpen(path.c_str());
        if (!file) {
            state.SkipWithError("no ZELTOR_D.ZPD in the driver folder");
            return;
        }
        benchmark::DoNotOptimize(file->imageSize);
        ZpdClose(file);
    }
}
BENCHMARK(ReadModelFile)->Unit(benchmark::kMillisecond);

void LoadAndUnloadLibrary(benchmark::State& state) {
    const std::u16string path = DriverFolder() + u"/ZELTOR_U.DLL";
    for (auto _ : state) {
        HMODULE lib = LoadLibraryW(path.c_str());
        if (!lib) {
            state.SkipWithError("ZELTOR_U.DLL did not load");
            return;
        }
        FreeLibrary(lib);
    }
}
BENCHMARK(LoadAndUnloadLibrary)->Unit(benchmark::kMillisecond);

// The processor time (user and system, in seconds) of a child running argv; negative when it failed.
double ChildCpu(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A machine root of the benchmark's own, removed at its end.
class ScratchRoot {
public:
    explicit ScratchRoot(const std::string& tag) {
        path_ = std::filesystem::temp_directory_path() / ("zeltor-bench-" + tag + "-" + std::to_string(getpid()));
        std::filesystem::create_directories(path_);
        setenv("ZELTOR_ROOT", path_.c_str(), 1);
    }
    ~ScratchRoot() {
        std::error_code e;
        std::filesystem::remove_all(path_, e);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Each iteration one whole zprint process; the time reported is its processor time.
void TimeChild(benchmark::State& state, const std::vector<std::string>& argv) {
    if (ChildCpu(argv) < 0) {  // the first run installs the printer
        state.SkipWithError("zprint failed");
        return;
    }
    for (auto _ : state) {
        const double cpu = ChildCpu(argv);
        if (cpu < 0) {
            state.SkipWithError("zprint failed");
            return;
        }
        state.SetIterationTime(cpu);
    }
}

void EmptyPageWholeProcess(benchmark::State& state) {
    ScratchRoot root("empty-page");
    const std::string script = (root.path() / "empty.zps").string();
    std::ofstream(script) << "name empty\npage\n";
    TimeChild(state, {std::string(ZELTOR_BIN_DEFAULT) + "/zprint", "--script", script, "--output",
                      (root.path() / "empty.prn").string()});
}
BENCHMARK(EmptyPageWholeProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

void LetterPageWholeProcess(benchmark::State& state) {
    ScratchRoot root("letter-page");
    const std::string letter = std::string(ZELTOR_CORPUS) + "/letter.emf";
    if (!std::filesystem::exists(letter)) {
        state.SkipWithError("no corpus letter beside the project");
        return;
    }
    TimeChild(state, {std::string(ZELTOR_BIN_DEFAULT) + "/zprint", "--emf", letter, "--output",
                      (root.path() / "letter.prn").string()});
}
BENCHMARK(LetterPageWholeProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

// The child of HostFontList: the screen's font families listed, which needs the host's faces.
int ListFontsChild() {
    HDC dc = GetDC(nullptr);
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    int families = 0;
    EnumFontFamiliesExW(
        dc, &lf, [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM n) { return ++*reinterpret_cast<int*>(n), 1; },
        reinterpret_cast<LPARAM>(&families), 0);
    ReleaseDC(nullptr, dc);
    return families > 0 ? 0 : 1;
}

// A process that lists the host's fonts: with the list kept in the machine root (0), and with the kept
// list removed before each process so that it walks the host's font folders (1).
void HostFontList(benchmark::State& state) {
    ScratchRoot root("host-fonts");
    const bool walk = state.range(0) == 1;
    const std::vector<std::string> argv = {std::filesystem::read_symlink("/proc/self/exe").string(), "--list-fonts"};
    if (ChildCpu(argv) < 0) {
        state.SkipWithError("no fonts listed");
        return;
    }
    for (auto _ : state) {
        if (walk) std::filesystem::remove_all(root.path() / "fonts");
        const double cpu = ChildCpu(argv);
        if (cpu < 0) {
            state.SkipWithError("no fonts listed");
            return;
        }
        state.SetIterationTime(cpu);
    }
}
BENCHMARK(HostFontList)->ArgName("walked")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--list-fonts") return ListFontsChild();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
