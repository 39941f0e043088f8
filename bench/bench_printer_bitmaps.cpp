// An A4 colour photograph at 600 dpi (4,960 x 7,016, 24-bit, bottom-up) printed with StretchDIBits on a
// printer DC of the real driver: the platform's half (the DIB read and checked, the source surface and
// its translation, the route to DrvCopyBits) and the driver's image writing, through to the spool file,
// per compression setting: run-length, delta row and JPEG. Reports time per page and spooled bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bench_photo.h"
#include "bench_printer.h"
#include "oemdev.h"
#include "settings_records.h"

namespace {

constexpr char16_t kPrinter[] = u"ZELTOR TL8810";

struct Photo {
  static constexpr LONG kWidth = bench_photo::kWidth, kHeight = bench_photo::kHeight;
  std::vector<BYTE> bits = bench_photo::Rows();
  BITMAPINFO info{};
  Photo() {
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
  }
};

// compression: the job's compression setting (2 run-length, 3 delta row, 5 JPEG).
void PrintPhoto(benchmark::State& state) {
  static const Photo photo;
  static BenchPrinter machine(kPrinter, "bitmaps");
  if (!machine.ok()) {
    state.SkipWithError("the printer could not be installed on the driver folder");
    return;
  }
  std::u16string name(kPrinter);
  const LONG size = DocumentPropertiesW(nullptr, nullptr, name.data(), nullptr, nullptr, 0);
  if (size < static_cast<LONG>(sizeof(DriverDevMode))) {
    state.SkipWithError("the driver gives no DEVMODE of its own");
    return;
  }
  std::vector<BYTE> dm(static_cast<size_t>(size));
  auto* devmode = reinterpret_cast<DEVMODEW*>(dm.data());
  if (DocumentPropertiesW(nullptr, nullptr, name.data(), devmode, nullptr, DM_OUT_BUFFER) < 0) {
    state.SkipWithError("no default DEVMODE");
    return;
  }
  // A changed setting needs its record's checksum again, else the driver takes the record for damaged and
  // prints with its defaults.
  OEMDEV& oem = reinterpret_cast<DriverDevMode*>(dm.data())->OEMDev;
  oem.nCompressMode = static_cast<BYTE>(state.range(0));
  OEMDevStoreChecksum(&oem);
  double bytes = 0;
  for (auto _ : state) {
    HDC dc = machine.StartPage(u"Photo", devmode);
    if (!dc) {
      state.SkipWithError("the job could not be started");
      return;
    }
    const int lines = StretchDIBits(dc, 0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES), 0, 0,
                                    Photo::kWidth, Photo::kHeight, photo.bits.data(), &photo.info, DIB_RGB_COLORS,
                                    SRCCOPY);
    const long long spooled = machine.EndPage(dc, lines > 0);
    if (spooled < 0) {
      state.SkipWithError("StretchDIBits failed");
      return;
    }
    bytes = static_cast<double>(spooled);
  }
  state.counters["bytes_per_page"] = bytes;
}
BENCHMARK(PrintPhoto)->ArgName("compression")->Arg(2)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
