// Small GDI services of the pages: a bitmap's size in one value and the palette of a DIB's colour table.
#include <cstring>
#include <vector>

#include "framework/gdi_helpers.h"
#include "win/gdi.h"

ULONGLONG GetBitmapSize(HBITMAP hBitmap) {
    BITMAP bm{};
    if (!hBitmap || GetObjectW(hBitmap, sizeof bm, &bm) != static_cast<int>(sizeof bm)) return 0;
    return (static_cast<ULONGLONG>(static_cast<DWORD>(bm.bmHeight)) << 32) | static_cast<DWORD>(bm.bmWidth);
}

HPALETTE CreateDIBPalette(const BITMAPINFOHEADER* header) {
    if (!header) return nullptr;
    // The colour table follows the header, whose size the header gives (40 up to the 124 of the
    // latest kind); anything else is not a DIB header.
    const DWORD headerSize = header->biSize;
    if (headerSize < sizeof(BITMAPINFOHEADER) || headerSize > 124) return nullptr;
    DWORD count = header->biBitCount == 1 ? 2 : header->biBitCount == 4 ? 16 : header->biBitCount == 8 ? 256 : 0;
    // A table that declares fewer colours holds only those: reading on would read the pixels.
    if (count && header->biClrUsed && header->biClrUsed < count) count = header->biClrUsed;
    std::vector<BYTE> block(offsetof(LOGPALETTE, palPalEntry) + sizeof(PALETTEENTRY) * (count ? count : 1), 0);
    auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(count);
    const BYTE* table = reinterpret_cast<const BYTE*>(header) + headerSize;
    for (DWORD i = 0; i < count; ++i) {
        RGBQUAD quad;
        std::memcpy(&quad, table + 4 * i, sizeof quad);
        const PALETTEENTRY entry = {quad.rgbRed, quad.rgbGreen, quad.rgbBlue, 0};
        std::memcpy(block.data() + offsetof(LOGPALETTE, palPalEntry) + sizeof entry * i, &entry, sizeof entry);
    }
    return CreatePalette(palette);
}
