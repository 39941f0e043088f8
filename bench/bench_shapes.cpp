// shapes.emf of the corpus through the whole chain: the metafile played on the installed printer's DC,
// through the platform's GDI engine and ZELTOR_X, into the spooler's file. Reports pages per second
// and stream bytes per page.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "win/codepage.h"
#include "win/gdi.h"
#include "win/spooler.h"

namespace {

constexpr char16_t kPrinter[] = u"ZELTOR TL8810 bench";
constexpr char16_t kDriver[] = u"ZELTOR TL8810 PCL XL";

std::string Narrow(const char16_t* s) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 1 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
  return out;
}

void ShapesThroughTheChain(benchmark::State& state) {
  std::ifstream in(std::string(ZELTOR_CORPUS) + "/shapes.emf", std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    state.SkipWithError("no corpus/shapes.emf beside the project");
    return;
  }
  const std::string root = std::filesystem::temp_directory_path() / ("zeltor-bench-shapes-" + std::to_string(getpid()));
  std::filesystem::create_directories(root);
  setenv("ZELTOR_ROOT", root.c_str(), 1);
  const std::string bin(ZELTOR_BIN_DEFAULT);
  const std::u16string folder(bin.begin(), bin.end());
  HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
  if (!emf || !PlatInstallPrinter(kPrinter, kDriver, folder.c_str(), u"LPT1:", nullptr)) {
    state.SkipWithError("shapes.emf unreadable or the printer cannot be installed");
    return;
  }
  size_t total = 0;
  for (auto _ : state) {
    HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
    DOCINFOW info{};
    info.cbSize = sizeof info;
    info.lpszDocName = u"shapes";
    const int job = dc ? StartDocW(dc, &info) : 0;
    if (job <= 0 || StartPage(dc) <= 0) {
      state.SkipWithError("the job did not start");
      if (dc) DeleteDC(dc);
      break;
    }
    const int offX = GetDeviceCaps(dc, PHYSICALOFFSETX), offY = GetDeviceCaps(dc, PHYSICALOFFSETY);
    const RECT page{-offX, -offY, GetDeviceCaps(dc, PHYSICALWIDTH) - offX, GetDeviceCaps(dc, PHYSICALHEIGHT) - offY};
    const bool ok = PlayEnhMetaFile(dc, emf, &page) && EndPage(dc) > 0 && EndDoc(dc) > 0;
    DeleteDC(dc);
    if (!ok) {
      state.SkipWithError("the page did not print");
      break;
    }
    char16_t spool[1024] = {};
    if (PlatGetSpoolFileName(kPrinter, static_cast<DWORD>(job), spool, 1024)) {
      const std::string path = Narrow(spool);
      std::error_code ec;
      total += static_cast<size_t>(std::filesystem::file_size(path, ec));
      std::filesystem::remove(path, ec);
    }
  }
  DeleteEnhMetaFile(emf);
  std::filesystem::remove_all(root);
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  if (state.iterations() > 0)
    state.counters["bytes/page"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(ShapesThroughTheChain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
