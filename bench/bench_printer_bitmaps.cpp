// An A4 colour photograph at 600 dpi (4,960 x 7,016, 24-bit, bottom-up) printed with StretchDIBits on a
// printer DC of the real driver: the platform's half (the DIB read and checked, the source surface and
// its translation, the route to DrvCopyBits) and the driver's image writing, through to the spool file,
// per compression setting: run-length, delta row and JPEG. Reports time per page and spooled bytes. And
// a smaller picture (320 x 200, as a letter's) drawn unchanged on each of 50 pages of one job, per
// compression: time per page, the first page's coding included.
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

// The printer's DEVMODE with the compression setting (2 run-length, 3 delta row, 5 JPEG); empty with a
// message when the driver gives none.
std::vector<BYTE> DevModeWithCompression(BYTE compression, std::string& why) {
    std::u16string name(kPrinter);
    const LONG size = DocumentPropertiesW(nullptr, nullptr, name.data(), nullptr, nullptr, 0);
    if (size < static_cast<LONG>(sizeof(DriverDevMode))) {
        why = "the driver gives no DEVMODE of its own";
        return {};
    }
    std::vector<BYTE> dm(static_cast<size_t>(size));
    if (DocumentPropertiesW(nullptr, nullptr, name.data(), reinterpret_cast<DEVMODEW*>(dm.data()), nullptr,
                            DM_OUT_BUFFER) < 0) {
        why = "no default DEVMODE";
        return {};
    }
    // A changed setting needs its record's checksum again, else the driver takes the record for damaged and
    // prints with its defaults.
    OEMDEV& oem = reinterpret_cast<DriverDevMode*>(dm.data())->OEMDev;
    oem.nCompressMode = compression;
    OEMDevStoreChecksum(&oem);
    return dm;
}

BenchPrinter& Machine() {
    static BenchPrinter machine(kPrinter, "bitmaps");
    return machine;
}

// The printer installed and the DEVMODE of the benchmark's compression (its argument); empty after
// skipping the benchmark with the reason.
std::vector<BYTE> SetUp(benchmark::State& state) {
    if (!Machine().ok()) {
        state.SkipWithError("the printer could not be installed on the driver folder");
        return {};
    }
    std::string why;
    std::vector<BYTE> dm = DevModeWithCompression(static_cast<BYTE>(state.range(0)), why);
    if (dm.empty()) state.SkipWithError(why.c_str());
    return dm;
}

// compression: the job's compression setting (2 run-length, 3 delta row, 5 JPEG).
void PrintPhoto(benchmark::State& state) {
    static const Photo photo;
    BenchPrinter& machine = Machine();
    std::vector<BYTE> dm = SetUp(state);
    if (dm.empty()) return;
    auto* devmode = reinterpret_cast<DEVMODEW*>(dm.data());
    double bytes = 0;
    for (auto _ : state) {
        HDC dc = machine.StartPage(u"Photo", devmode);
        if (!dc) {
            state.SkipWithError("the job could not be started");
            return;
        }
        const int lines =
            StretchDIBits(dc, 0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES), 0, 0, Photo::kWidth,
                          Photo::kHeight, photo.bits.data(), &photo.info, DIB_RGB_COLORS, SRCCOPY);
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

// 320 x 200 rows of smooth colour with some grain, bottom-up.
struct SmallPicture {
    static constexpr LONG kWidth = 320, kHeight = 200;
    std::vector<BYTE> bits;
    BITMAPINFO info{};
    SmallPicture() {
        info = Photo().info;
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = kHeight;
        const size_t pitch = (3 * kWidth + 3) / 4 * 4;
        bits.assign(pitch * kHeight, 255);
        uint32_t seed = 7;
        for (LONG y = 0; y < kHeight; ++y)
            for (LONG x = 0; x < kWidth; ++x) {
                seed = seed * 1103515245u + 12345u;
                BYTE* p = bits.data() + static_cast<size_t>(y) * pitch + 3 * static_cast<size_t>(x);
                p[0] = static_cast<BYTE>(x * 255 / kWidth);
                p[1] = static_cast<BYTE>(y * 255 / kHeight + ((seed >> 16) & 3));
                p[2] = static_cast<BYTE>((x + y) * 100 / (kWidth + kHeight) + 80);
            }
    }
};

constexpr int kRepeatedPages = 50;

// compression: as above; one job of 50 pages, each with the same picture over 4 x 2.5 inches.
void RepeatedPicture(benchmark::State& state) {
    static const SmallPicture picture;
    BenchPrinter& machine = Machine();
    std::vector<BYTE> dm = SetUp(state);
    if (dm.empty()) return;
    double bytes = 0;
    for (auto _ : state) {
        HDC dc = machine.StartPage(u"Picture", reinterpret_cast<DEVMODEW*>(dm.data()));
        if (!dc) {
            state.SkipWithError("the job could not be started");
            return;
        }
        const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
        bool drawn = true;
        for (int page = 0; page < kRepeatedPages && drawn; ++page) {
            drawn = (page == 0 || ::StartPage(dc) > 0) &&
                    StretchDIBits(dc, dpi, dpi, 4 * dpi, 5 * dpi / 2, 0, 0, SmallPicture::kWidth, SmallPicture::kHeight,
                                  picture.bits.data(), &picture.info, DIB_RGB_COLORS, SRCCOPY) > 0;
            if (drawn && page + 1 < kRepeatedPages) drawn = ::EndPage(dc) > 0;
        }
        const long long spooled = machine.EndPage(dc, drawn);
        if (spooled < 0) {
            state.SkipWithError("the job failed");
            return;
        }
        bytes = static_cast<double>(spooled);
    }
    state.counters["bytes_per_page"] = bytes / kRepeatedPages;
    state.counters["time_per_page"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRepeatedPages,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(RepeatedPicture)->ArgName("compression")->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
