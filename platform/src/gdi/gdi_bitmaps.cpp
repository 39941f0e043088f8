// Bitmaps (CreateBitmap) and logical palettes (CreatePalette, GetPaletteEntries). DeleteObject and
// GetObjectW for them are in gdi_fonts.cpp with the other object calls.
#include <algorithm>
#include <cstring>
#include <new>

#include "display_objects.h"

namespace {

// Larger bitmaps are refused rather than allocated.
constexpr uint64_t kMaxBitmapBytes = 256ull << 20;

}  // namespace

using namespace plat::gdi;

// Refuses bad arguments before it allocates anything, then gives the new object its own copy of
// the caller's bits.
WINPLAT_API HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
    const UINT bits = nPlanes * nBitCount;
    if (nWidth <= 0 || nHeight <= 0 || nPlanes != 1 ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Rows are padded to whole 16-bit words.
    const uint64_t widthBytes = (static_cast<uint64_t>(nWidth) * bits + 15) / 16 * 2;
    // A row of 17 pixels at 1 bit takes (17 + 15) / 16 * 2 = 4 bytes. Both factors are 64-bit, so
    // even the largest int sizes at 32 bits do not wrap before the limit is tested.
    const uint64_t total = widthBytes * static_cast<uint64_t>(nHeight);
    if (total > kMaxBitmapBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->width = nWidth;
    bitmap->height = nHeight;
    // The cast loses nothing: the height is at least 1, so a row is no longer than the capped
    // total.
    bitmap->widthBytes = static_cast<LONG>(widthBytes);
    bitmap->planes = 1;
    bitmap->bitsPixel = static_cast<WORD>(bits);
    try {
        bitmap->bits.assign(static_cast<size_t>(total), 0);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The caller's buffer must hold the full total, row padding included, as no length is passed
    // to check it by. Without one the bitmap stays zeroed.
    if (lpBits) std::memcpy(bitmap->bits.data(), lpBits, static_cast<size_t>(total));
    return HandleOf<HBITMAP>(AddObject(bitmap));
}

WINPLAT_API HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal) {
    if (!plpal) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto palette = std::make_shared<LogPaletteObject>();
    // The entries run on past the record's one declared entry.
    palette->entries.resize(plpal->palNumEntries);
    // A palette of no entries is still created; only the copy is skipped.
    if (!palette->entries.empty())
        std::memcpy(palette->entries.data(), reinterpret_cast<const BYTE*>(plpal) + offsetof(LOGPALETTE, palPalEntry),
                    palette->entries.size() * sizeof(PALETTEENTRY));
    return HandleOf<HPALETTE>(AddObject(palette));
}

WINPLAT_API UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
    auto palette = GetAs<LogPaletteObject>(hpal);
    if (!palette) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const UINT total = static_cast<UINT>(palette->entries.size());
    // A null buffer asks for the palette's size, whatever the start and count.
    if (!pPalEntries) return total;
    if (iStart >= total) return 0;
    // The start is below the total here, so the subtraction cannot wrap: of 256 entries, 10 asked
    // from 250 give 6.
    const UINT n = std::min(cEntries, total - iStart);
    std::copy_n(palette->entries.begin() + iStart, n, pPalEntries);
    return n;
}
