// shapes.emf of the corpus through the whole chain: the metafile played on the installed printer's DC,
// through the platform's GDI engine and ZELTOR_X, into the spooler's file. Reports pages per second
// and stream bytes per page.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_printer.h"

namespace {

// Reads the metafile and installs the printer before any timing, then makes each iteration one
// complete job on a fresh DC: StartPage opens it, the metafile is played, and EndPage closes it
// and returns the spooled size. A failure inside the loop breaks rather than returns, so that the
// one metafile handle shared by the iterations is still deleted.
void ShapesThroughTheChain(benchmark::State& state) {
    std::ifstream in(std::string(ZELTOR_CORPUS) + "/shapes.emf", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        state.SkipWithError("no corpus/shapes.emf beside the project");
        return;
    }
    BenchPrinter printer(u"ZELTOR TL8810 bench", "shapes");
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
    if (!emf || !printer.ok()) {
        state.SkipWithError("shapes.emf unreadable or the printer cannot be installed");
        if (emf) DeleteEnhMetaFile(emf);
        return;
    }
    size_t total = 0;
    for (auto _ : state) {
        HDC dc = printer.StartPage(u"shapes");
        if (!dc) {
            state.SkipWithError("the job did not start");
            break;
        }
        const int offX = GetDeviceCaps(dc, PHYSICALOFFSETX), offY = GetDeviceCaps(dc, PHYSICALOFFSETY);
        // The DC's origin is the corner of the printable area, so the frame starts at negative
        // offsets to cover the whole sheet: with an offset of 100 and a physical width of 4960 it
        // runs from -100 to 4860.
        const RECT page{-offX, -offY, GetDeviceCaps(dc, PHYSICALWIDTH) - offX,
                        GetDeviceCaps(dc, PHYSICALHEIGHT) - offY};
        // Playing happens first, as an argument; when it fails, EndPage still ends the job and
        // deletes the DC, then returns -1.
        const long long bytes = printer.EndPage(dc, PlayEnhMetaFile(dc, emf, &page) != FALSE);
        if (bytes < 0) {
            state.SkipWithError("the page did not print");
            break;
        }
        total += static_cast<size_t>(bytes);
    }
    DeleteEnhMetaFile(emf);
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (state.iterations() > 0)
        state.counters["bytes/page"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(ShapesThroughTheChain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
