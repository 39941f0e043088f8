// Feeds arbitrary bytes to the soft-font download as a TrueType file (and as a collection of faces):
// the table directory, the cmap, hhea, hmtx, head, maxp, loca and glyf reads of a character's download
// (composites with their components), the GT segment of the font header, and the face choice of a
// collection. Every read must stay inside the image, whatever its offsets and lengths say.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "pclxl_writer.h"
#include "rdr_output.h"
#include "rdr_soft_fonts.h"

namespace {

struct Device {
    RDR_PDEV pdev{};
    PageStore* capture = nullptr;
    Device() {
        pdev.wSignature = pdev.wSignature2 = RDR_PDEV_SIGNATURE;
        pdev.dwSize = sizeof(RDR_PDEV);
        pdev.pdmWork = &pdev.dmWork;
        pdev.dwResoH = pdev.dwResoV = 600;
        capture = Rdr_StoreCreate(0, RDR_STORE_MEMORY);
        pdev.bHoldJob = 1;
        pdev.pPageStore = capture;
        Rdr_PageEndReset(&pdev);
    }
    ~Device() {
        Rdr_FreeEncoderState(&pdev);
        Rdr_StoreFree(capture);
    }
};

void Download(RDR_PDEV* pdev, const RdrFontFile& file) {
    FONTOBJ font{};
    static const WORD kCodes[] = {'A', 0xC1, 0x3042, 0xFF61, 0x20};
    for (BOOL countOnly : {TRUE, FALSE}) {
        for (WORD code : kCodes) Rdr_DownloadTrueTypeFont(pdev, &font, "F", code, 3, FALSE, file, FALSE, countOnly);
        for (WORD glyph : {WORD(0), WORD(1), WORD(2), WORD(0x7FFF)})
            Rdr_DownloadTrueTypeFont(pdev, &font, "F", glyph, 0, TRUE, file, TRUE, countOnly);
        Rdr_WriteSoftFontHeader(pdev, "F", &file, FALSE, countOnly);
    }
    Rdr_FreeTrueTypeCache(font.pvConsumer);
    Rdr_StoreClose(pdev->pPageStore, TRUE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    static Device device;
    if (!device.capture) return 0;
    // An image of exactly the input's size, so a read past it is caught.
    std::unique_ptr<BYTE[]> image(new BYTE[size > 0 ? size : 1]);
    if (size > 0) std::memcpy(image.get(), data, size);
    const DWORD n = static_cast<DWORD>(size);
    Download(&device.pdev, RdrFontFile{image.get(), n, 0});
    // The same bytes as a collection: the face its directory names, chosen without a family.
    if (size >= 12) {
        std::vector<BYTE> ttc(image.get(), image.get() + size);
        std::memcpy(ttc.data(), "ttcf", 4);
        const DWORD face = Rdr_FindCollectionFace(nullptr, ttc.data(), n);
        Download(&device.pdev, RdrFontFile{ttc.data(), n, face});
    }
    return 0;
}
