// The corpus letter printed 1, 50 and 1,000 times in one job through the whole chain in this process:
// the printer DC, the platform's metafile player and GDI engine, ZELTOR_X and the spooler's file, sent
// straight out or held by the driver to the job's end (the blank-page check, blank pages left out, a
// booklet, a per-page settings list). Reports the job's time, peak memory and bytes per page with the first page and
// the further pages apart, and what a printer DC costs to create.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_printer.h"
#include "oemdev.h"
#include "settings_records.h"
#include "win/registry.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The process's processor time (user and system) in milliseconds: on a busy machine a page's own cost.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One printer for the whole run, so that every benchmark prints on the same installed queue.
// The machine's fonts are the system's, as zprint has them.
BenchPrinter& Printer() {
    static BenchPrinter printer(u"ZELTOR TL8810 job bench", "print-job");
    static const bool fonts = PlatInstallSystemFonts(u"/usr/share/fonts") != static_cast<DWORD>(-1);
    (void)fonts;
    return printer;
}

// The corpus letter as a metafile, or null (with why) where the corpus is not beside the project.
HENHMETAFILE Letter(std::string& why) {
    struct File {
        HENHMETAFILE emf = nullptr;
        File() {
            std::ifstream in(std::string(ZELTOR_CORPUS) + "/letter.emf", std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!bytes.empty())
                emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
        }
        ~File() {
            if (emf) DeleteEnhMetaFile(emf);
        }
    };
    static File file;
    if (!file.emf) why = "skipped: no corpus/letter.emf beside the project (" ZELTOR_CORPUS ")";
    return file.emf;
}

// The process's resident memory in KB: the current size ("VmRSS") or its high-water mark ("VmHWM").
long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
    return -1;
}

// Gives the heap's free pages back to the system, then lowers the high-water mark to the resident size,
// so that VmHWM tells the peak of what follows (the process's live memory included), not of memory an
// earlier job left free in the heap. False where the system does not allow it.
bool ResetPeakMemory() {
    malloc_trim(0);
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// How the job is printed: sent out page by page, or held by the driver to its end, or with per-page
// settings (a per-page list of the printing user).
enum class Hold { kNone, kBlankCheck, kSkipBlank, kBooklet, kPerPage };

const char* HoldName(Hold hold) {
    switch (hold) {
        case Hold::kNone: return "sent";
        case Hold::kBlankCheck: return "held_blank_check";
        case Hold::kSkipBlank: return "held_skip_blank";
        case Hold::kBooklet: return "held_booklet";
        case Hold::kPerPage: return "per_page";
    }
    return "";
}

// Per-page list 1 of the printing user for the bench's printer, as the per-page dialogs store it: one
// item, a tab sheet of its own before page 1 with the text "Tab A" on tab-paper set 1 (Letter, a 12.7 mm
// strip of five tabs). False when the registry refuses it.
bool StorePerPageList() {
    static const bool stored = [] {
        const std::u16string path = u"Software\\TAVREN HOLBEXA\\" + std::u16string(BenchPrinter::driver()) + u"\\" +
                                    Printer().name() + u"\\InterSheetList1";
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr) != ERROR_SUCCESS)
            return false;
        // The item's layout: the page it is for, where its sheet goes (4: a sheet of its own before the
        // page), the tab-paper set, the tab's text, its tab, reading direction, placing, face and size.
        std::vector<BYTE> item(1236, 0);
        auto put = [&](size_t at, LONG v) { std::memcpy(item.data() + at, &v, 4); };
        std::memcpy(item.data(), u"1", 2);
        put(66, 4);
        put(90, 1);
        std::memcpy(item.data() + 94, u"Tab A", 10);
        put(696, 1);
        put(700, 1);
        put(704, 1);
        put(708, 1);
        std::memcpy(item.data() + 712, u"Liberation Sans", 30);
        put(780, 24);
        // Tab-paper set 1 in tenths of a millimetre: the paper, the strip, five tabs, 10 mm above and below,
        // 2 mm gaps.
        const LONG set[9] = {2, 2159, 2794, 127, 5, 10, 10, 2, 0};
        const DWORD count = 1;
        const bool ok = RegSetValueExW(key, u"ISPageListNum", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4) ==
                            ERROR_SUCCESS &&
                        RegSetValueExW(key, u"ISPageListData1", 0, REG_BINARY, item.data(), 1236) == ERROR_SUCCESS &&
                        RegSetValueExW(key, u"TabSettingData1", 0, REG_BINARY, reinterpret_cast<const BYTE*>(set),
                                       sizeof set) == ERROR_SUCCESS;
        RegCloseKey(key);
        return ok;
    }();
    return stored;
}

// The printer's DEVMODE with the setting that holds the job or names the per-page list; empty for kNone
// (the printer's own).
std::vector<BYTE> DevModeFor(Hold hold) {
    if (hold == Hold::kNone) return {};
    if (hold == Hold::kPerPage && !StorePerPageList()) return {};
    std::u16string name(Printer().name());
    const LONG size = DocumentPropertiesW(nullptr, nullptr, name.data(), nullptr, nullptr, 0);
    if (size < static_cast<LONG>(sizeof(DriverDevMode))) return {};
    std::vector<BYTE> dm(static_cast<size_t>(size));
    if (DocumentPropertiesW(nullptr, nullptr, name.data(), reinterpret_cast<DEVMODEW*>(dm.data()), nullptr,
                            DM_OUT_BUFFER) < 0)
        return {};
    OEMDEV& oem = reinterpret_cast<DriverDevMode*>(dm.data())->OEMDev;
    if (hold == Hold::kBlankCheck) oem.bChkBlankRatio = 1;
    if (hold == Hold::kSkipBlank) oem.bStopBlankPaper = 1;
    if (hold == Hold::kBooklet) oem.nDuplex = 3;
    if (hold == Hold::kPerPage) {
        oem.CoverMFP.bUsePerPageSet = 1;
        oem.CoverMFP.nPerPageList = 1;
    }
    // A changed setting needs its record's checksum again, else the driver takes the record for damaged.
    OEMDevStoreChecksum(&oem);
    return dm;
}

struct JobFigures {
    double firstMs = 0, furtherMs = 0, endMs = 0;  // further: all pages after the first together
    double firstCpu = 0, furtherCpu = 0;
    long startKb = -1, firstPeakKb = -1,
         peakKb = -1;  // resident memory: at the start, peaks to the first page's end and the job's
    long long bytes = -1;
};

// Prints the letter `pages` times in one job on a new DC; bytes stay -1 when anything failed.
JobFigures PrintLetter(HENHMETAFILE emf, int pages, Hold hold = Hold::kNone) {
    JobFigures f;
    BenchPrinter& printer = Printer();
    const std::vector<BYTE> devmode = DevModeFor(hold);
    if (hold != Hold::kNone && devmode.empty()) return f;
    const bool peaks = ResetPeakMemory();
    f.startKb = StatusKb("VmRSS");
    Clock::time_point t = Clock::now();
    const double cpu = CpuMs();
    HDC dc = CreateDCW(u"WINSPOOL", printer.name(), nullptr,
                       devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data()));
    if (!dc) return f;
    DOCINFOW info{};
    info.cbSize = sizeof info;
    info.lpszDocName = u"letter";
    const int job = StartDocW(dc, &info);
    bool ok = job > 0;
    const int offX = GetDeviceCaps(dc, PHYSICALOFFSETX), offY = GetDeviceCaps(dc, PHYSICALOFFSETY);
    const RECT page{-offX, -offY, GetDeviceCaps(dc, PHYSICALWIDTH) - offX, GetDeviceCaps(dc, PHYSICALHEIGHT) - offY};
    for (int i = 0; ok && i < pages; ++i) {
        const Clock::time_point start = i == 0 ? t : Clock::now();
        const double startCpu = i == 0 ? cpu : CpuMs();
        ok = StartPage(dc) > 0 && PlayEnhMetaFile(dc, emf, &page) != FALSE && EndPage(dc) > 0;
        (i == 0 ? f.firstMs : f.furtherMs) += Ms(start, Clock::now());
        (i == 0 ? f.firstCpu : f.furtherCpu) += CpuMs() - startCpu;
        // The kernel brings its mark up to date only now and then; read after every page (outside the
        // page's time) it misses no peak that lasted to a page's end.
        if (peaks) {
            f.peakKb = std::max(f.peakKb, StatusKb("VmHWM"));
            if (i == 0) f.firstPeakKb = f.peakKb;
        }
    }
    t = Clock::now();
    ok = EndDoc(dc) > 0 && ok;
    f.endMs = Ms(t, Clock::now());
    DeleteDC(dc);
    if (peaks) f.peakKb = std::max(f.peakKb, StatusKb("VmHWM"));
    const long long bytes = job > 0 ? printer.TakeSpoolFile(job) : 0;
    if (ok && bytes > 0) f.bytes = bytes;
    return f;
}

// CreateDC timed, DeleteDC (and letting the driver go, when asked) not.
void TimeCreateDC(benchmark::State& state, bool letDriverGo) {
    for (auto _ : state) {
        HDC dc = CreateDCW(u"WINSPOOL", Printer().name(), nullptr, nullptr);
        if (!dc) {
            state.SkipWithError("CreateDC failed");
            break;
        }
        state.PauseTiming();
        DeleteDC(dc);
        if (letDriverGo) PlatReleaseCachedDrivers();
        state.ResumeTiming();
    }
}

// CreateDC and DeleteDC of the installed printer, its driver kept loaded from the DC before; first_ms is this
// process's first CreateDC.
void CreatePrinterDC(benchmark::State& state) {
    if (!Printer().ok()) {
        state.SkipWithError("the printer cannot be installed");
        return;
    }
    static double firstMs = -1;
    if (firstMs < 0) {
        const Clock::time_point t = Clock::now();
        HDC dc = CreateDCW(u"WINSPOOL", Printer().name(), nullptr, nullptr);
        firstMs = Ms(t, Clock::now());
        if (!dc) {
            state.SkipWithError("CreateDC failed");
            return;
        }
        DeleteDC(dc);
    }
    TimeCreateDC(state, false);
    state.counters["first_ms"] = firstMs;
}
BENCHMARK(CreatePrinterDC)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the driver let go after each DC, so that every CreateDC loads and starts it afresh.
void CreatePrinterDCLoadingTheDriver(benchmark::State& state) {
    if (!Printer().ok()) {
        state.SkipWithError("the printer cannot be installed");
        return;
    }
    TimeCreateDC(state, true);
}
BENCHMARK(CreatePrinterDCLoadingTheDriver)->Unit(benchmark::kMillisecond)->UseRealTime();

// A job of state.range(0) copies of the letter, sent or held as state.range(1) (a Hold) says. Counters,
// per job: first_ms (CreateDC, StartDoc and the first page), further_ms (each later page), end_ms
// (EndDoc, where a held job is sent), the first and further pages' processor time (first_cpu_ms,
// further_cpu_ms), bytes per page of the whole job, first_bytes (a one-page job's file) and
// further_bytes (each later page's share of the file). Memory, of the last job, is the process's
// resident size (the kernel's high-water mark, lowered to the current size as the job starts, after the
// heap gave its free pages back): start_mb as the job starts, first_peak_mb its peak until the first
// page is ended, peak_mb the whole job's peak, job_mb = peak_mb - start_mb (what the job itself took at
// most) and growth_mb = peak_mb - first_peak_mb (what the further pages and the job's end added).
void PrintJob(benchmark::State& state) {
    std::string why;
    HENHMETAFILE emf = Letter(why);
    if (!emf) {
        state.SkipWithError(why.c_str());
        return;
    }
    if (!Printer().ok()) {
        state.SkipWithError("the printer cannot be installed");
        return;
    }
    const int pages = static_cast<int>(state.range(0));
    const Hold hold = static_cast<Hold>(state.range(1));
    state.SetLabel(HoldName(hold));
    const JobFigures one = PrintLetter(emf, 1, hold);
    if (one.bytes < 0) {
        state.SkipWithError("the one-page job did not print");
        return;
    }
    double firstMs = 0, furtherMs = 0, endMs = 0, firstCpu = 0, furtherCpu = 0;
    JobFigures last;
    long long bytes = 0;
    for (auto _ : state) {
        const JobFigures f = PrintLetter(emf, pages, hold);
        if (f.bytes < 0) {
            state.SkipWithError("the job did not print");
            return;
        }
        firstMs += f.firstMs;
        furtherMs += f.furtherMs;
        endMs += f.endMs;
        firstCpu += f.firstCpu;
        furtherCpu += f.furtherCpu;
        last = f;
        bytes = f.bytes;
    }
    const double jobs = static_cast<double>(state.iterations());
    if (jobs == 0) return;
    state.counters["first_ms"] = firstMs / jobs;
    state.counters["first_cpu_ms"] = firstCpu / jobs;
    state.counters["end_ms"] = endMs / jobs;
    state.counters["bytes/page"] = static_cast<double>(bytes) / pages;
    state.counters["first_bytes"] = static_cast<double>(one.bytes);
    if (pages > 1) {
        state.counters["further_ms"] = furtherMs / jobs / (pages - 1);
        state.counters["further_cpu_ms"] = furtherCpu / jobs / (pages - 1);
        state.counters["further_bytes"] = static_cast<double>(bytes - one.bytes) / (pages - 1);
    }
    if (last.peakKb > 0) {
        state.counters["start_mb"] = last.startKb / 1024.0;
        state.counters["first_peak_mb"] = last.firstPeakKb / 1024.0;
        state.counters["peak_mb"] = last.peakKb / 1024.0;
        state.counters["job_mb"] = (last.peakKb - last.startKb) / 1024.0;
        state.counters["growth_mb"] = (last.peakKb - last.firstPeakKb) / 1024.0;
    }
}
// The 1,000-page jobs run once: each is a minute or more.
void JobSizes(benchmark::internal::Benchmark* b) {
    for (int hold = 0; hold <= static_cast<int>(Hold::kPerPage); ++hold)
        for (int pages : {1, 50}) b->Args({pages, hold});
}
BENCHMARK(PrintJob)->Apply(JobSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
void LongJobs(benchmark::internal::Benchmark* b) {
    for (int hold = 0; hold <= static_cast<int>(Hold::kPerPage); ++hold) b->Args({1000, hold});
}
BENCHMARK(PrintJob)->Apply(LongJobs)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
