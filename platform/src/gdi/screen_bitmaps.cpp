// Bitmaps of screen drawing: compatible bitmaps, DIB sections and DIB transfers, and palettes selected
// into DCs.
#include <algorithm>
#include <cstring>
#include <new>

#include "draw_objects.h"
#include "screen_dc.h"

namespace raster = plat::raster;
using namespace plat::gdi;

namespace {

// The side limits in NewBitmap alone would let a 32 bpp bitmap of 32768 by 32768 reach 4 GiB, so
// the byte count has its own cap. The test there is "greater than": 8192 by 8192 at 32 bpp is
// exactly 256 MiB and still passes.
constexpr uint64_t kMaxBitmapBytes = 256ull << 20;

// Sets the last error and hands the value back, so a failing call can end in one return statement.
template <class T>
T Fail(DWORD code, T value) {
    SetLastError(code);
    return value;
}

// A new zero-filled bitmap: DIB rows are 4-byte aligned, others 2-byte.
std::shared_ptr<BitmapObject> NewBitmap(LONG width, LONG height, WORD bpp, bool dib) {
    // Sizes are tested while still signed, because a negative width cast to uint64_t below would
    // turn into a huge one.
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768) return nullptr;
    // Ten pixels at 24 bpp are 240 bits: a DIB row takes (240 + 31) / 32 * 4 = 32 bytes, any other
    // row (240 + 15) / 16 * 2 = 30.
    const uint64_t stride =
        dib ? (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4 : (static_cast<uint64_t>(width) * bpp + 15) / 16 * 2;
    if (stride * static_cast<uint64_t>(height) > kMaxBitmapBytes) return nullptr;
    auto b = std::make_shared<BitmapObject>();
    b->width = width;
    b->height = height;
    b->widthBytes = static_cast<LONG>(stride);
    b->bitsPixel = bpp;
    b->dib = dib;
    try {
        // Failure to get the pixel memory ends in null just as a bad size does; the caller picks
        // the error code for both.
        b->bits.assign(static_cast<size_t>(stride * static_cast<uint64_t>(height)), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return b;
}

// The colours of a DIB_PAL_COLORS table, from the DC's selected palette.
void ResolvePaletteIndexes(HDC hdc, DibImage& dib) {
    // Only a DIB whose table holds palette indexes needs this step; with real colours in its table
    // it stays as read.
    if (dib.paletteIndexes.empty()) return;
    std::shared_ptr<LogPaletteObject> pal;
    if (auto dc = DcOf(hdc)) {
        // The mutex is not recursive, so callers have to resolve the indexes before they lock it
        // themselves, as SetDIBits does.
        std::lock_guard<std::mutex> lock(SelectionMutex());
        pal = dc->state.palette.as<LogPaletteObject>();
    }
    dib.colors.clear();
    for (WORD i : dib.paletteIndexes) {
        // An index past the palette's end, or no palette at all, gives black. The entry is still
        // added, so the later ones keep their positions in the table.
        RGBQUAD q{};
        if (pal && i < pal->entries.size()) {
            q.rgbRed = pal->entries[i].peRed;
            q.rgbGreen = pal->entries[i].peGreen;
            q.rgbBlue = pal->entries[i].peBlue;
        }
        dib.colors.push_back(q);
    }
}

// Writes the DIB's pixels into rows [top, top + dib.height) of the bitmap.
void Paste(BitmapObject& b, const DibImage& dib, LONG top) {
    raster::Surface target;
    if (!BitmapPixels(b, target)) return;
    for (LONG y = 0; y < dib.height; ++y) {
        // top may be negative: a 12-row picture set against the bottom of a 10-row bitmap starts
        // at -2, and its first two rows are dropped here.
        const LONG ty = top + y;
        if (ty < 0 || ty >= b.height) continue;
        // Pixels the DIB marks as skipped keep what the bitmap already had.
        for (LONG x = 0; x < std::min(dib.width, b.width); ++x)
            if (!dib.Skipped(x, y)) target.Set(x, ty, target.FromRgb(dib.Pixel(x, y)));
    }
}

// True only for a memory DC with a 1 bpp bitmap selected, which includes a new memory DC that
// still has its default bitmap. It locks the selection mutex, so it must not be called with that
// lock held.
bool IsMonochrome(HDC hdc) {
    auto dc = ScreenDcOf(hdc);
    if (!dc || dc->kind() != ObjKind::MemoryDc) return false;
    std::lock_guard<std::mutex> lock(SelectionMutex());
    auto b = dc->state.bitmap.as<BitmapObject>();
    return b && b->bitsPixel == 1;
}

}  // namespace

WINPLAT_API HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    if (hdc && !DcOf(hdc)) return nullptr;
    if (cx < 0 || cy < 0) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
    // A zero side is no error: it makes the bitmap monochrome and is raised to 1 below, so 0 by 0
    // gives one monochrome pixel. Otherwise the depth is 32 unless the DC is monochrome, whatever
    // depth the display reports.
    const bool mono = (cx == 0 || cy == 0) || IsMonochrome(hdc);
    auto b = NewBitmap(std::max(cx, 1), std::max(cy, 1), mono ? 1 : 32, false);
    if (!b) return Fail<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    return HandleOf<HBITMAP>(AddObject(b));
}

WINPLAT_API HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits,
                                            HANDLE hSection, DWORD offset) {
    // Cleared before the first check, so that every failure leaves the caller with a null pointer.
    if (ppvBits) *ppvBits = nullptr;
    if (!pbmi) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
    if (hSection) return Fail<HBITMAP>(ERROR_NOT_SUPPORTED, nullptr);
    const BITMAPINFOHEADER& h = pbmi->bmiHeader;
    // A section's pixels are plain rows.
    if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)
        return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
    // The stored height is positive; the sign of biHeight survives only as bottomUp, set further
    // down.
    const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    auto b = NewBitmap(h.biWidth, height, h.biBitCount, true);
    if (!b) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
    // The header read as a DIB over the new, zero pixels: that checks it and gives its table and masks.
    DibImage dib;
    std::string why;
    const size_t header = DibHeaderBytes(h, usage);
    if (!header || !ReadDib(pbmi, header, b->bits.data(), b->bits.size(), usage, dib, why))
        return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
    ResolvePaletteIndexes(hdc, dib);
    b->colors = dib.colors;
    // BitmapPixels reads these masks at 16 and 32 bpp, and bottomUp tells it to start at the last
    // row in memory and step backwards.
    std::copy(dib.masks, dib.masks + 3, b->masks);
    b->bottomUp = h.biHeight > 0;
    // The caller draws straight into the vector's buffer, so bits must not be resized or replaced
    // while the bitmap exists.
    if (ppvBits) *ppvBits = b->bits.data();
    return HandleOf<HBITMAP>(AddObject(b));
}

WINPLAT_API int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const VOID* lpBits,
                                 const BITMAPINFO* lpbmi, UINT ColorUse) {
    auto b = GetAs<BitmapObject>(hbm);
    if (!b) return Fail<int>(ERROR_INVALID_HANDLE, 0);
    if (!lpBits || !lpbmi || cLines == 0) return Fail<int>(ERROR_INVALID_PARAMETER, 0);
    const BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // start is held against the DIB's own height, not the bitmap's. A height of 0 always fails
    // here, and height - start below can't wrap.
    if (start >= static_cast<UINT>(std::max<LONG>(height, 0))) return Fail<int>(ERROR_INVALID_PARAMETER, 0);
    const size_t header = DibHeaderBytes(h, ColorUse);
    if (!header) return Fail<int>(ERROR_INVALID_PARAMETER, 0);
    // Compressed bits are the whole picture: their header says their length.
    if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) {
        DibImage dib;
        std::string why;
        if (!ReadDib(lpbmi, header, lpBits, SIZE_MAX, ColorUse, dib, why)) return Fail<int>(ERROR_INVALID_PARAMETER, 0);
        // This locks the selection mutex itself, so it has to come before the lock that guards the
        // pixels.
        ResolvePaletteIndexes(hdc, dib);
        std::lock_guard<std::mutex> lock(SelectionMutex());
        // The picture is set against the bottom edge of the bitmap; start and cLines have no say
        // beyond the checks above.
        Paste(*b, dib, b->height - dib.height);
        return dib.height;
    }
    // With a height of 100, start 90 and cLines 20, ten lines are left to read.
    const UINT lines = std::min<UINT>(cLines, static_cast<UINT>(height) - start);
    // Read just the lines given, as a DIB of that height.
    std::vector<BYTE> info(reinterpret_cast<const BYTE*>(lpbmi), reinterpret_cast<const BYTE*>(lpbmi) + header);
    // Only the copy gets the reduced height, with its sign kept so the row order stays the same.
    // The colour table or masks behind the header are carried over unchanged.
    BITMAPINFOHEADER part = h;
    part.biHeight = h.biHeight < 0 ? -static_cast<LONG>(lines) : static_cast<LONG>(lines);
    std::memcpy(info.data(), &part, sizeof part);
    // lpBits begins with line start, so no earlier rows are stepped over. Five pixels at 8 bpp
    // make (40 + 31) / 32 * 4 = 8 bytes a row.
    const size_t stride = (static_cast<size_t>(std::max<LONG>(h.biWidth, 0)) * h.biBitCount + 31) / 32 * 4;
    DibImage dib;
    std::string why;
    if (!ReadDib(reinterpret_cast<const BITMAPINFO*>(info.data()), info.size(), lpBits, stride * lines, ColorUse, dib,
                 why))
        return Fail<int>(ERROR_INVALID_PARAMETER, 0);
    ResolvePaletteIndexes(hdc, dib);
    std::lock_guard<std::mutex> lock(SelectionMutex());
    // Bottom-up lines count from the bottom of the picture.
    const LONG top = h.biHeight < 0 ? static_cast<LONG>(start) : b->height - static_cast<LONG>(start + lines);
    // In a bitmap of 100 rows, 20 bottom-up lines from start 10 get top = 100 - 30 = 70 and fill
    // rows 70 to 89. Rows that fall outside the bitmap are dropped, yet the count returned
    // includes them.
    Paste(*b, dib, top);
    return static_cast<int>(lines);
}

WINPLAT_API int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, BITMAPINFO* lpbmi,
                                 UINT usage) {
    auto b = GetAs<BitmapObject>(hbm);
    if (!b) return Fail<int>(ERROR_INVALID_HANDLE, 0);
    if (!lpbmi || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS)
        return Fail<int>(ERROR_INVALID_PARAMETER, 0);
    BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    // Held to the end of the call: drawing calls hold the same mutex through their Canvas, so the
    // pixels and colours don't change under the copy.
    std::lock_guard<std::mutex> lock(SelectionMutex());
    if (!lpvBits && h.biBitCount == 0) {  // what the bitmap is
        h.biWidth = b->width;
        h.biHeight = b->height;
        h.biPlanes = 1;
        h.biBitCount = b->bitsPixel;
        h.biCompression = BI_RGB;
        // The size is for rows padded to 4 bytes, as a DIB has them, even where the bitmap's own
        // rows are padded to 2.
        h.biSizeImage = static_cast<DWORD>((static_cast<size_t>(b->width) * b->bitsPixel + 31) / 32 * 4 * b->height);
        h.biClrUsed = 0;
        h.biClrImportant = 0;
        return 1;
    }
    const WORD bpp = h.biBitCount;
    // The width must match the bitmap exactly; only rows can be asked for in part.
    if ((bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) || h.biWidth != b->width ||
        h.biHeight == 0 || (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS))
        return Fail<int>(ERROR_INVALID_PARAMETER, 0);
    raster::Surface source;
    if (!BitmapPixels(*b, source)) return Fail<int>(ERROR_INVALID_PARAMETER, 0);
    // The colour table: the bitmap's own at its own depth, else black and white or a grey ramp.
    std::vector<RGBQUAD> table;
    if (bpp <= 8) {
        if (b->bitsPixel == bpp && !b->colors.empty()) {
            table = b->colors;
        } else {
            const uint32_t n = 1u << bpp;
            for (uint32_t i = 0; i < n; ++i) {
                // At 4 bpp the ramp goes in steps of 17, from 0 to 255; at 1 bpp it is just 0 and
                // 255.
                const BYTE g = static_cast<BYTE>(i * 255 / (n - 1));
                table.push_back(RGBQUAD{g, g, g, 0});
            }
        }
        // A shorter table is filled up with black, so the copy always writes 2^bpp entries. The
        // caller's BITMAPINFO needs room for all of them: 1024 bytes at 8 bpp.
        table.resize(1u << bpp);
        std::memcpy(lpbmi->bmiColors, table.data(), table.size() * sizeof(RGBQUAD));
    }
    const size_t stride = (static_cast<size_t>(b->width) * bpp + 31) / 32 * 4;
    const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    h.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(height));
    // Without a buffer the call has still filled in the colour table and biSizeImage, which is how
    // a caller learns how much to allocate.
    if (!lpvBits) return 1;
    if (start >= static_cast<UINT>(b->height)) return 0;
    const UINT lines = std::min<UINT>(cLines, static_cast<UINT>(std::min<LONG>(height, b->height)) - start);
    if (!lines) return 0;
    // The caller's rows as a surface: bottom-up lines count from the bottom of the bitmap.
    BYTE* bits = static_cast<BYTE*>(lpvBits);
    const bool topDown = h.biHeight < 0;
    raster::Surface out =
        topDown ? raster::Surface::View(bits, b->width, static_cast<int>(lines), bpp, static_cast<ptrdiff_t>(stride))
                : raster::Surface::View(bits + stride * (lines - 1), b->width, static_cast<int>(lines), bpp,
                                        -static_cast<ptrdiff_t>(stride));
    if (!out.Valid()) return Fail<int>(ERROR_INVALID_PARAMETER, 0);
    for (const RGBQUAD& q : table) out.palette.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
    // These masks are the caller's input: they choose the layout in which the pixels are written.
    if (h.biCompression == BI_BITFIELDS) {
        const DWORD* masks = reinterpret_cast<const DWORD*>(lpbmi->bmiColors);
        out.redMask = masks[0];
        out.greenMask = masks[1];
        out.blueMask = masks[2];
    }
    const LONG top = topDown ? static_cast<LONG>(start) : b->height - static_cast<LONG>(start + lines);
    // Made only after out has its palette and masks, since they define how a colour is stored in
    // the caller's rows.
    const raster::Xlate xlate = raster::Xlate::Between(source, out);
    raster::BlitArgs args;
    args.src = &source;
    args.srcOrigin = {0, top};
    args.xlate = &xlate;
    raster::Blit(out, out.Bounds(), args);
    return static_cast<int>(lines);
}

WINPLAT_API HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const VOID* pjBits,
                                          const BITMAPINFO* pbmi, UINT iUsage) {
    if (!pbmih) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
    const LONG height = pbmih->biHeight < 0 ? -pbmih->biHeight : pbmih->biHeight;
    // One bit per pixel is kept only when both the header and the DC are monochrome; otherwise the
    // bitmap gets 32 and SetDIBits converts the pixels.
    const bool mono = pbmih->biBitCount == 1 && IsMonochrome(hdc);
    auto b = NewBitmap(pbmih->biWidth, height, mono ? 1 : 32, false);
    if (!b) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
    // SetDIBits finds its bitmap by handle, so the object is registered before it has its picture
    // and is deleted again if the picture can't be read. Without CBM_INIT the pixels stay zero.
    const HBITMAP handle = HandleOf<HBITMAP>(AddObject(b));
    if ((flInit & CBM_INIT) &&
        (!pjBits || !pbmi || !SetDIBits(hdc, handle, 0, static_cast<UINT>(height), pjBits, pbmi, iUsage))) {
        DeleteObject(handle);
        return Fail<HBITMAP>(ERROR_INVALID_PARAMETER, nullptr);
    }
    return handle;
}

WINPLAT_API HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL) {
    auto dc = DcOf(hdc);
    if (!dc) return nullptr;
    auto pal = GetAs<LogPaletteObject>(hPal);
    if (!pal) return Fail<HPALETTE>(ERROR_INVALID_HANDLE, nullptr);
    std::lock_guard<std::mutex> lock(SelectionMutex());
    // Read before the new selection replaces it, as this handle is the return value. The BOOL
    // argument has no effect.
    const HGDIOBJ previous = dc->state.palette.handle();
    dc->state.palette = Selection(hPal, pal);
    return static_cast<HPALETTE>(previous);
}

WINPLAT_API UINT WINAPI RealizePalette(HDC hdc) {
    auto dc = DcOf(hdc);
    if (!dc) return GDI_ERROR;
    std::lock_guard<std::mutex> lock(SelectionMutex());
    auto pal = dc->state.palette.as<LogPaletteObject>();
    // No colours are mapped here: the result is just the number of entries in the selected
    // palette, or 0 without one.
    return pal ? static_cast<UINT>(pal->entries.size()) : 0;
}
