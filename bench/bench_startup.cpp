// The start-up of ZELTOR_U.DLL: loading and unloading the library from the driver folder (its whole
// attach and detach, model loader included) against reading its model-data file once.
#include <benchmark/benchmark.h>

#include <string>

#include "win/modules.h"
#include "zpd_reader.h"

namespace {

std::u16string DriverFolder() {
    const std::string bin = ZELTOR_BIN_DEFAULT;
    return std::u16string(bin.begin(), bin.end());
}

void ReadModelFile(benchmark::State& state) {
    const std::u16string path = DriverFolder() + u"/ZELTOR_D.ZPD";
    for (auto _ : state) {
        ZpdFile* file = ZpdOpen(path.c_str());
        if (!file) {
            state.SkipWithError("no ZELTOR_D.ZPD in the driver folder");
            return;
        }
        benchmark::DoNotOptimize(file->imageSize);
        ZpdClose(file);
    }
}
BENCHMARK(ReadModelFile)->Unit(benchmark::kMillisecond);

void LoadAndUnloadLibrary(benchmark::State& state) {
    const std::u16string path = DriverFolder() + u"/ZELTOR_U.DLL";
    for (auto _ : state) {
        HMODULE lib = LoadLibraryW(path.c_str());
        if (!lib) {
            state.SkipWithError("ZELTOR_U.DLL did not load");
            return;
        }
        FreeLibrary(lib);
    }
}
BENCHMARK(LoadAndUnloadLibrary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
