// A page of dense small text (70 rows of 12 words, 8-point Arial) printed through the installed printer's
// DC: each row a TextOutW, the font realized by the platform at the device's resolution and handed to
// ZELTOR_X's DrvTextOut, the job written to the spooler's file. Reports time and stream bytes per page.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "win/codepage.h"
#include "win/gdi.h"
#include "win/spooler.h"
#include "win/strings.h"

namespace {

constexpr char16_t kPrinter[] = u"ZELTOR TL8810 bench text";
constexpr char16_t kDriver[] = u"ZELTOR TL8810 PCL XL";
const char kFont[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

std::string Narrow(const char16_t* s) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 1 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
  return out;
}

void DenseTextThroughAPrinterDc(benchmark::State& state) {
  const std::string root = std::filesystem::temp_directory_path() / ("zeltor-bench-dctext-" + std::to_string(getpid()));
  std::filesystem::create_directories(root);
  setenv("ZELTOR_ROOT", root.c_str(), 1);
  const std::string bin(ZELTOR_BIN_DEFAULT), font(kFont);
  const std::u16string folder(bin.begin(), bin.end());
  if (!PlatInstallFont(std::u16string(font.begin(), font.end()).c_str()) ||
      !PlatInstallPrinter(kPrinter, kDriver, folder.c_str(), u"LPT1:", nullptr)) {
    state.SkipWithError("no Liberation Sans, or the printer cannot be installed");
    return;
  }
  std::u16string rows[70];
  for (int row = 0; row < 70; ++row)
    for (int col = 0; col < 12; ++col) {
      char word[16];
      std::snprintf(word, sizeof word, "word%02d ", (row * 12 + col) % 97);
      for (const char* p = word; *p; ++p) rows[row].push_back(static_cast<char16_t>(*p));
    }
  size_t total = 0;
  for (auto _ : state) {
    HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
    DOCINFOW info{};
    info.cbSize = sizeof info;
    info.lpszDocName = u"dense text";
    const int job = dc ? StartDocW(dc, &info) : 0;
    if (job <= 0 || StartPage(dc) <= 0) {
      state.SkipWithError("the job did not start");
      if (dc) DeleteDC(dc);
      break;
    }
    LOGFONTW lf{};
    lf.lfHeight = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
    std::memcpy(lf.lfFaceName, u"Arial", sizeof(u"Arial"));
    HGDIOBJ old = SelectObject(dc, CreateFontIndirectW(&lf));
    SetBkMode(dc, TRANSPARENT);
    const int step = GetDeviceCaps(dc, LOGPIXELSY) * 10 / 72;
    bool ok = true;
    for (int row = 0; row < 70 && ok; ++row)
      ok = TextOutW(dc, GetDeviceCaps(dc, LOGPIXELSX) / 2, step * (row + 2), rows[row].c_str(),
                    static_cast<int>(rows[row].size())) != FALSE;
    DeleteObject(SelectObject(dc, old));
    ok = EndPage(dc) > 0 && EndDoc(dc) > 0 && ok;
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
  std::filesystem::remove_all(root);
  if (state.iterations() > 0)
    state.counters["bytes/page"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(DenseTextThroughAPrinterDc)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
