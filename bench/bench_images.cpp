// An A4 colour photograph at 600 dpi (4,960 x 7,016, 24-bit, bottom-up) stretched onto the page through
// ZELTOR_X's DrvStretchBlt into a held-job store, per compression: run-length, delta row and JPEG.
// Reports time per page and stream bytes per page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench_photo.h"
#include "model_lookups.h"
#include "rdr_draw.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "win/modules.h"

namespace {

// Prints one generated photograph through DrvStretchBlt and measures time and stream size for each
// compression setting. Photo wraps the pixel rows in a bitmap surface, and StretchPhoto sets up a
// device by hand with an in-memory page store to catch the output. Each pass draws, reads the
// store's size, then closes the store and resets the graphics state, so the clean-up is part of
// the measured time.
struct Photo {
    static constexpr LONG kWidth = bench_photo::kWidth, kHeight = bench_photo::kHeight;
    std::vector<uint8_t> bits = bench_photo::Rows();
    SURFOBJ so{};
    Photo() {
        const LONG pitch = bench_photo::kPitch;
        so.sizlBitmap = SIZEL{kWidth, kHeight};
        so.iBitmapFormat = BMF_24BPP;
        so.iType = STYPE_BITMAP;
        so.pvBits = bits.data();
        so.lDelta = -pitch;
        // Bottom-up rows: the top of the picture is the last row in memory, and the negative
        // lDelta steps back from it. With a pitch of 14,880 bytes it starts at 14,880 x 7,015 =
        // 104,383,200.
        so.pvScan0 = bits.data() + static_cast<size_t>(pitch) * (kHeight - 1);
    }
};

const Photo& ThePhoto() {
    static const Photo photo;
    return photo;
}

void StretchPhoto(benchmark::State& state) {
    const std::string bin = std::string(ZELTOR_BIN_DEFAULT) + "/";
    const std::u16string folder(bin.begin(), bin.end());
    // The built library beside this copy of its code: the code finds ZELTOR_J.DLL in its folder.
    HMODULE lib = LoadLibraryW((folder + u"ZELTOR_X.DLL").c_str());
    if (!lib || !Rdr_LoadModelDataFrom(folder.c_str())) {
        state.SkipWithError("the driver folder has no ZELTOR_X.DLL or model data");
        return;
    }
    // make_unique zeroes the structure, so fields not set below are 0.
    auto pdev = std::make_unique<RDR_PDEV>();
    pdev->wSignature = pdev->wSignature2 = RDR_PDEV_SIGNATURE;
    pdev->dwSize = sizeof(RDR_PDEV);
    // Points into the structure itself, so the device must not be copied or moved.
    pdev->pdmWork = &pdev->dmWork;
    pdev->dwResoH = pdev->dwResoV = 600;
    pdev->flCapsC = 0x73FF3;
    reinterpret_cast<LONG*>(pdev->abBandTable)[7] = 1;
    PageStore* store = Rdr_StoreCreate(0, RDR_STORE_MEMORY);
    pdev->bHoldJob = 1;
    pdev->pPageStore = store;
    Rdr_PageEndReset(pdev.get());
    Rdr_OemDev(pdev.get())->nCompressMode = 4;
    pdev->nImageCompression = static_cast<LONG>(state.range(0));
    pdev->nJpegQuality = 85;
    pdev->nJpegSampling = 0;
    SURFOBJ surface{};
    surface.dhpdev = reinterpret_cast<DHPDEV>(pdev.get());
    surface.iType = STYPE_DEVICE;
    // Copies only the surface header, because the call takes a non-const pointer; the pixels stay
    // shared with the one photo.
    SURFOBJ src = ThePhoto().so;
    RECTL dest{0, 0, Photo::kWidth, Photo::kHeight};
    // Source and destination are the same size, so the stretch is one to one.
    RECTL from{0, 0, Photo::kWidth, Photo::kHeight};
    DWORD bytes = 0;
    for (auto _ : state) {
        DrvStretchBlt(&surface, &src, nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &from, nullptr, 3);
        // Read before the store is closed; the counter reports the last pass only.
        bytes = store->cbEnd;
        Rdr_StoreClose(store, TRUE);
        Rdr_ResetGraphicsState(pdev.get());
    }
    state.counters["bytes_per_page"] = bytes;
    Rdr_FreeEncoderState(pdev.get());
    Rdr_StoreFree(store);
    Rdr_ReleaseModelData();
    FreeLibrary(lib);
}
BENCHMARK(StretchPhoto)->ArgName("compression")->Arg(1)->Arg(3)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
