// A page of dense small text (70 rows of 12 words, 8-point Arial) printed through the installed printer's
// DC: each row a TextOutW, the font realized by the platform at the device's resolution and handed to
// ZELTOR_X's DrvTextOut, the job written to the spooler's file. Reports time and stream bytes per page.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench_printer.h"
#include "win/strings.h"

namespace {

const char kFont[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

void DenseTextThroughAPrinterDc(benchmark::State& state) {
    BenchPrinter printer(u"ZELTOR TL8810 bench text", "dctext");
    const std::string font(kFont);
    if (!printer.ok() || !PlatInstallFont(std::u16string(font.begin(), font.end()).c_str())) {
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
        HDC dc = printer.StartPage(u"dense text");
        if (!dc) {
            state.SkipWithError("the job did not start");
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
        const long long bytes = printer.EndPage(dc, ok);
        if (bytes < 0) {
            state.SkipWithError("the page did not print");
            break;
        }
        total += static_cast<size_t>(bytes);
    }
    if (state.iterations() > 0)
        state.counters["bytes/page"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(DenseTextThroughAPrinterDc)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
