// Encodes the same 2480 x 3508 pages (A4 at 300 dpi) with Jpeg_EncodeStart and with libjpeg at the
// same quality and sampling, and reports megapixels per second for each.
#include "jpeg_interface.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include <jpeglib.h>

namespace {

// Compares the speed of Jpeg_EncodeStart with libjpeg on identical generated pages. GetPage builds
// a page once per pixel depth and keeps it, so generating it stays outside the timed loops. Params
// describes that page to the first encoder, and LibjpegEncode sets the library up to match. Pages
// registers the same argument sets for all three benchmarks, so their rows of results can be
// compared one with another.
constexpr DWORD kWidth = 2480, kHeight = 3508;

// A page like a printed photograph with text: smooth gradients, sharp-edged blocks, fine noise.
struct Page {
    int bpp;
    DWORD rowLength;
    std::vector<BYTE> rows;  // bottom-up, blue first for colour
};

const Page& GetPage(int bpp) {
    static std::map<int, Page> pages;
    auto it = pages.find(bpp);
    // References into a std::map stay valid when entries are added, so callers may keep the page
    // they got.
    if (it != pages.end()) return it->second;
    // Rows are padded to 4 bytes: 2480 pixels take 7,440 bytes at 24 bits and 2,480 at 8, so this
    // width happens to need no padding.
    Page page{bpp, (kWidth * bpp + 31) / 32 * 4, {}};
    page.rows.assign(size_t(page.rowLength) * kHeight, 0);
    uint32_t seed = 1;
    for (DWORD y = 0; y < kHeight; ++y) {
        BYTE* row = page.rows.data() + size_t(kHeight - 1 - y) * page.rowLength;
        for (DWORD x = 0; x < kWidth; ++x) {
            // The fixed seed and the wrap at 32 bits give the same noise on every run.
            seed = seed * 1664525u + 1013904223u;
            // The top four bits, 0 to 15, become -8 to 7.
            const int noise = int(seed >> 28) - 8;
            // Every third band of 40 rows holds text-like marks, cells 6 wide and 8 high with two
            // of five dark: in rows 0 to 7, x 0 to 11 is dark and 12 to 29 is not.
            const bool text = (y / 40) % 3 == 0 && (x / 6 + y / 8) % 5 < 2;
            int r = int(127.5 * (1 + std::sin(x * 0.004) * std::cos(y * 0.003))) + noise;
            int g = int(x * 200.0 / kWidth + y * 55.0 / kHeight) + noise;
            int b = ((x / 300 + y / 300) % 2 ? 60 : 190) - noise;
            if (text) r = g = b = 20;
            // Noise can push a channel just outside a byte, for example 255 + 7, which would
            // otherwise wrap to a dark value.
            auto clamp = [](int v) { return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v); };
            if (bpp == 8) {
                row[x] = clamp((r + g + b) / 3);
            } else {
                row[3 * x] = clamp(b);
                row[3 * x + 1] = clamp(g);
                row[3 * x + 2] = clamp(r);
            }
        }
    }
    return pages.emplace(bpp, std::move(page)).first->second;
}

void SetCounters(benchmark::State& state, size_t bytes) {
    // The value is the work of one iteration, 8.69984 megapixels, which the library multiplies by
    // the iterations and divides by the time: 50 ms a page gives about 174.
    state.counters["MPix/s"] =
        benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = double(bytes);
}

JpegEncodeParams Params(const Page& page, int quality, int sampling) {
    JpegEncodeParams p{};
    p.pInput = page.rows.data();
    p.cbInput = static_cast<DWORD>(page.rows.size());
    p.nWidth = kWidth;
    p.nHeight = kHeight;
    // The pitch is negative because the rows are bottom-up, while pInput is the start of the
    // buffer, which is the bottom row.
    p.lPitch = -static_cast<LONG>(page.rowLength);
    p.wBitsPerPixel = static_cast<WORD>(page.bpp);
    p.bQuality = static_cast<BYTE>(quality);
    p.bSampling = static_cast<BYTE>(sampling);
    p.bChannelOrder = 1;
    return p;
}

// Args: bits per pixel, quality, sampling. Mode 1 into a buffer of the measured size.
void BM_ZeltorEncode(benchmark::State& state) {
    const Page& page = GetPage(int(state.range(0)));
    JpegEncodeParams p = Params(page, int(state.range(1)), int(state.range(2)));
    // The measuring call leaves the needed size in cbOutput; it runs once, outside the timed loop.
    if (Jpeg_EncodeStart(&p, JPEG_MODE_MEASURE) != 0) return state.SkipWithError("measure failed");
    std::vector<BYTE> out(p.cbOutput);
    const DWORD size = p.cbOutput;
    for (auto _ : state) {
        p.pOutput = out.data();
        // Set again for each pass, so that nothing an earlier call wrote there limits this one.
        p.cbOutput = size;
        if (Jpeg_EncodeStart(&p, JPEG_MODE_ENCODE) != 0) return state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(out.data());
    }
    SetCounters(state, size);
}

// The rendering core's sequence: measure, allocate, encode.
void BM_ZeltorMeasureAndEncode(benchmark::State& state) {
    const Page& page = GetPage(int(state.range(0)));
    size_t size = 0;
    for (auto _ : state) {
        JpegEncodeParams p = Params(page, int(state.range(1)), int(state.range(2)));
        if (Jpeg_EncodeStart(&p, JPEG_MODE_MEASURE) != 0) return state.SkipWithError("measure failed");
        // Allocating and zeroing the buffer is timed here too, unlike in BM_ZeltorEncode.
        std::vector<BYTE> out(p.cbOutput);
        p.pOutput = out.data();
        if (Jpeg_EncodeStart(&p, JPEG_MODE_ENCODE) != 0) return state.SkipWithError("encode failed");
        size = p.cbOutput;
        benchmark::DoNotOptimize(out.data());
    }
    SetCounters(state, size);
}

struct ErrorJump {
    // Must stay the first member: OnError casts the library's pointer to it back to the whole
    // ErrorJump.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default ends the process; the jump
// lands in LibjpegEncode's setjmp instead.
void OnError(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorJump*>(cinfo->err)->jump, 1); }

// One libjpeg encoding of the page into buf; returns its size, 0 on error.
unsigned long LibjpegEncode(const Page& page, int quality, int sampling, std::vector<JSAMPROW>& rows,
                            unsigned char** buf, unsigned long* cap) {
    jpeg_compress_struct cinfo;
    ErrorJump err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return 0;
    }
    jpeg_create_compress(&cinfo);
    unsigned long size = *cap;
    jpeg_mem_dest(&cinfo, buf, &size);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = page.bpp == 8 ? 1 : 3;
    cinfo.in_color_space = page.bpp == 8 ? JCS_GRAYSCALE : JCS_EXT_BGR;
    // Needs in_color_space set beforehand, and overwrites quality and sampling settings, so those
    // follow it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.optimize_coding = FALSE;
    if (page.bpp != 8) {
        // Sets the luma factors while chroma stays at 1x1: sampling 0 gives 2x2, 1 gives 2x1 and 2
        // gives 1x1, which is no subsampling.
        cinfo.comp_info[0].h_samp_factor = sampling == 2 ? 1 : 2;
        cinfo.comp_info[0].v_samp_factor = sampling == 0 ? 2 : 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The library may take fewer rows than it is offered, hence the loop from next_scanline.
        JDIMENSION n = jpeg_write_scanlines(&cinfo, rows.data() + cinfo.next_scanline, kHeight - cinfo.next_scanline);
        if (n == 0) break;
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    if (*cap < size) *cap = size;
    return size;
}

void BM_Libjpeg(benchmark::State& state) {
    const Page& page = GetPage(int(state.range(0)));
    // libjpeg takes rows top-down; point at the bottom-up rows in reverse.
    std::vector<JSAMPROW> rows(kHeight);
    for (DWORD y = 0; y < kHeight; ++y)
        rows[y] = const_cast<BYTE*>(page.rows.data()) + size_t(kHeight - 1 - y) * page.rowLength;
    // Four bytes a pixel, 34,799,360 in all, against three in the raw colour page, so the library
    // should not have to grow the buffer during the timing.
    unsigned long cap = size_t(kWidth) * kHeight * 4;
    unsigned char* buf = static_cast<unsigned char*>(malloc(cap));
    unsigned long size = 0;
    for (auto _ : state) {
        size = LibjpegEncode(page, int(state.range(1)), int(state.range(2)), rows, &buf, &cap);
        if (size == 0) {
            state.SkipWithError("libjpeg failed");
            break;
        }
        benchmark::DoNotOptimize(buf);
    }
    free(buf);
    SetCounters(state, size);
}

// {bits per pixel, quality, sampling}: the driver's default (quality 95, chroma halved both ways),
// a middle quality without subsampling, and grey.
void Pages(benchmark::internal::Benchmark* b) {
    b->ArgNames({"bpp", "q", "samp"});
    b->Args({24, 95, 0})->Args({24, 75, 2})->Args({24, 75, 1})->Args({8, 95, 0})->Args({8, 75, 0});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ZeltorEncode)->Apply(Pages);
BENCHMARK(BM_Libjpeg)->Apply(Pages);
BENCHMARK(BM_ZeltorMeasureAndEncode)->Apply(Pages);

}  // namespace

BENCHMARK_MAIN();
