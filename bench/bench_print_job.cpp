// The corpus letter printed 1, 10 and 50 times in one job through the whole chain in this process: the
// printer DC, the platform's metafile player and GDI engine, ZELTOR_X and the spooler's file. Reports
// the job's time and bytes per page with the first page and the further pages apart, and what a
// printer DC costs to create.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_printer.h"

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

struct JobFigures {
  double firstMs = 0, furtherMs = 0, endMs = 0;  // further: all pages after the first together
  double firstCpu = 0, furtherCpu = 0;
  long long bytes = -1;
};

// Prints the letter `pages` times in one job on a new DC; bytes stay -1 when anything failed.
JobFigures PrintLetter(HENHMETAFILE emf, int pages) {
  JobFigures f;
  BenchPrinter& printer = Printer();
  Clock::time_point t = Clock::now();
  const double cpu = CpuMs();
  HDC dc = CreateDCW(u"WINSPOOL", printer.name(), nullptr, nullptr);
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
  }
  t = Clock::now();
  ok = EndDoc(dc) > 0 && ok;
  f.endMs = Ms(t, Clock::now());
  DeleteDC(dc);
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

// A job of state.range(0) copies of the letter. Counters, per job: first_ms (CreateDC, StartDoc and the
// first page), further_ms (each later page), end_ms (EndDoc), the first and further pages' processor
// time (first_cpu_ms, further_cpu_ms), bytes per page of the whole job,
// first_bytes (a one-page job's file) and further_bytes (each later page's share of the file).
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
  const JobFigures one = PrintLetter(emf, 1);
  if (one.bytes < 0) {
    state.SkipWithError("the one-page job did not print");
    return;
  }
  double firstMs = 0, furtherMs = 0, endMs = 0, firstCpu = 0, furtherCpu = 0;
  long long bytes = 0;
  for (auto _ : state) {
    const JobFigures f = PrintLetter(emf, pages);
    if (f.bytes < 0) {
      state.SkipWithError("the job did not print");
      return;
    }
    firstMs += f.firstMs;
    furtherMs += f.furtherMs;
    endMs += f.endMs;
    firstCpu += f.firstCpu;
    furtherCpu += f.furtherCpu;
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
}
BENCHMARK(PrintJob)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
