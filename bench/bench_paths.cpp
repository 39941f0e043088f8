// Paths and polygons: a path of 100,000 points built through the engine's path services and handed out
// as a clip's path, and a page of 10,000 polygons under a clip of a curved path printed through the whole
// chain (printer DC, GDI engine, ZELTOR_X, spool file). Each cost should grow with its points, no faster.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_printer.h"
#include "win/plat_engine.h"

namespace {

constexpr ULONG kPathPoints = 100000;

std::vector<POINTFIX> Zigzag(ULONG n) {
    std::vector<POINTFIX> pts(n);
    for (ULONG i = 0; i < n; ++i)
        pts[i] = POINTFIX{static_cast<FIX>((i % 4000) * 16), static_cast<FIX>(((i / 4000) * 20 + (i % 2) * 10) * 16)};
    return pts;
}

// Point by point: one PATHOBJ_bPolyLineTo call each, the way a driver adds a figure's lines.
void BM_PathBuiltPointByPoint(benchmark::State& state) {
    const std::vector<POINTFIX> pts = Zigzag(static_cast<ULONG>(state.range(0)));
    for (auto _ : state) {
        PATHOBJ* ppo = EngCreatePath();
        PATHOBJ_bMoveTo(ppo, pts[0]);
        for (size_t i = 1; i < pts.size(); ++i) PATHOBJ_bPolyLineTo(ppo, const_cast<POINTFIX*>(&pts[i]), 1);
        benchmark::DoNotOptimize(ppo->cCurves);
        EngDeletePath(ppo);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PathBuiltPointByPoint)->Arg(kPathPoints / 10)->Arg(kPathPoints)->Unit(benchmark::kMillisecond);

// A clip whose outline is one figure of n points: the path a driver asks of it for every fill.
void BM_ClipPathOfManyPoints(benchmark::State& state) {
    const ULONG n = static_cast<ULONG>(state.range(0));
    std::vector<POINTFIX> pts(n);
    for (ULONG i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, r = 2000 + 300 * std::sin(40 * a);
        pts[i] =
            POINTFIX{static_cast<FIX>((2500 + r * std::cos(a)) * 16), static_cast<FIX>((2500 + r * std::sin(a)) * 16)};
    }
    std::vector<BYTE> types(n, PT_LINETO);
    types[0] = PT_MOVETO;
    types[n - 1] |= PT_CLOSEFIGURE;
    PATHOBJ* shape = PlatCreatePath(pts.data(), types.data(), n);
    CLIPOBJ* clip = shape ? PlatCreateClipFromPath(shape, FP_ALTERNATEMODE, 0) : nullptr;
    if (!clip) {
        state.SkipWithError("the clip could not be made");
        if (shape) EngDeletePath(shape);
        return;
    }
    for (auto _ : state) {
        PATHOBJ* ppo = CLIPOBJ_ppoGetPath(clip);
        benchmark::DoNotOptimize(ppo->cCurves);
        EngDeletePath(ppo);
    }
    PlatDeleteClip(clip);
    EngDeletePath(shape);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClipPathOfManyPoints)->Arg(kPathPoints / 10)->Arg(kPathPoints)->Unit(benchmark::kMillisecond);

// n small polygons (triangles and pentagons in a grid) on one page, inside a clip of an ellipse's path.
void BM_PageOfPolygons(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BenchPrinter printer(u"ZELTOR TL8810 bench", "paths");
    if (!printer.ok()) return state.SkipWithError("the printer cannot be installed");
    HBRUSH brushes[3] = {CreateSolidBrush(RGB(200, 30, 30)), CreateSolidBrush(RGB(30, 160, 40)),
                         CreateSolidBrush(RGB(20, 40, 200))};
    size_t total = 0;
    for (auto _ : state) {
        HDC dc = printer.StartPage(u"polygons");
        if (!dc) {
            state.SkipWithError("the job did not start");
            break;
        }
        const int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
        BeginPath(dc);
        Ellipse(dc, width / 20, height / 20, width - width / 20, height - height / 20);
        EndPath(dc);
        SelectClipPath(dc, RGN_COPY);
        SelectObject(dc, GetStockObject(NULL_PEN));
        const int columns = 100, cell = width / columns;
        for (int i = 0; i < n; ++i) {
            const int x = (i % columns) * cell, y = (i / columns) * (height / (n / columns + 1));
            const int sides = i % 2 ? 3 : 5;
            POINT pts[5];
            for (int k = 0; k < sides; ++k) {
                const double a = 2 * M_PI * k / sides + i * 0.1;
                pts[k] = POINT{x + cell / 2 + static_cast<LONG>(cell * 0.45 * std::cos(a)),
                               y + cell / 2 + static_cast<LONG>(cell * 0.45 * std::sin(a))};
            }
            SelectObject(dc, brushes[i % 3]);
            Polygon(dc, pts, sides);
        }
        const long long bytes = printer.EndPage(dc, true);
        if (bytes < 0) {
            state.SkipWithError("the page did not print");
            break;
        }
        total += static_cast<size_t>(bytes);
    }
    for (HBRUSH b : brushes) DeleteObject(b);
    if (state.iterations() > 0)
        state.counters["bytes/page"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PageOfPolygons)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
