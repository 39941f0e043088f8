// Cursors, icons and bitmaps from resources (the DIBs read with their sizes checked), the built-in system
// icons and cursors, and drawing icons through their AND and XOR masks.
#include <algorithm>
#include <cstring>

#include "controls.h"
#include "win/resources.h"

using namespace user;

namespace {

// Keeps icons and cursors as decoded top-down pixels and serves them by handle. The loaders,
// CreateIconIndirect and CopyIcon fill an Icon by value and pass it to AddIcon, which stores it in
// one process-wide table. Later calls take Lock(), find the entry with FindIcon, and either copy
// it out or work on it in place. Icons and cursors share this struct and table, so one set of
// functions handles both.
struct Icon {
    int width = 0, height = 0;
    bool cursor = false;
    POINT hot{0, 0};
    // One entry per pixel, row by row with no padding, so pixel (x, y) is at y * width + x; mask
    // uses the same layout with a byte per pixel.
    std::vector<uint32_t> color;  // 0x00RRGGBB, black where transparent
    std::vector<BYTE> mask;       // 1 where transparent
    // Both bitmaps stay null until DrawIconEx first needs them. From then on the icon owns them,
    // and DestroyIcon deletes them.
    HBITMAP colorBitmap = nullptr;
    HBITMAP maskBitmap = nullptr;
    // Set by LoadImageW for LR_SHARED loads; it makes DestroyIcon succeed without removing
    // anything.
    bool shared = false;
};

// The tables behind the handles, to be touched only while Lock() is held.
struct Icons {
    // A std::map keeps its elements in place, so a pointer from FindIcon survives the insertion of
    // other icons.
    std::map<ULONG_PTR, Icon> icons;
    ULONG_PTR next = 0x40010;
    // Maps module, image type and resource name to the handle that an earlier LR_SHARED load
    // produced. Bitmaps can be in here too, hence the plain HANDLE.
    std::map<std::pair<ULONG_PTR, std::u16string>, HANDLE> shared;
};

// The tables are allocated once and never deleted, so they remain usable by code that runs during
// static destruction at exit.
Icons& I() {
    static auto* i = new Icons();
    return *i;
}

// Takes no lock itself. The caller must hold Lock() for the lookup and for as long as it uses the
// pointer, since DestroyIcon erases the entry it points to.
Icon* FindIcon(HICON h) {
    auto it = I().icons.find(reinterpret_cast<ULONG_PTR>(h));
    return it == I().icons.end() ? nullptr : &it->second;
}

HICON AddIcon(Icon icon) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    // The counter only moves forward, so the handle of a destroyed icon is not handed to the next
    // one and a stale handle fails the lookup.
    const ULONG_PTR h = I().next;
    I().next += 4;
    I().icons.emplace(h, std::move(icon));
    return reinterpret_cast<HICON>(h);
}

// A packed DIB as 0x00RRGGBB pixels, top row first. `rows` is the height of the colour part.
bool DecodeDib(const BYTE* p, size_t n, int& width, int& rows, std::vector<uint32_t>& out, size_t& bitsEnd, bool icon) {
    if (n < 40) return false;
    BITMAPINFOHEADER bih{};
    std::memcpy(&bih, p, sizeof bih);
    // Capping width here and height below at 4096 also bounds the later sums: the largest image
    // has a stride of 16384 bytes and 4096 rows, 64 MB, so the size products cannot overflow.
    if (bih.biSize < 40 || bih.biSize > n || bih.biWidth <= 0 || bih.biWidth > 4096 || bih.biHeight == 0 ||
        bih.biPlanes != 1)
        return false;
    const int bpp = bih.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32 && bpp != 16) return false;
    if (bih.biCompression != 0 && !(bih.biCompression == 3 && (bpp == 32 || bpp == 16))) return false;
    width = bih.biWidth;
    // A positive height means the last row is stored first. The sign is kept apart because height
    // is made positive for the arithmetic that follows.
    const bool bottomUp = bih.biHeight > 0;
    int height = bih.biHeight > 0 ? bih.biHeight : -bih.biHeight;
    // An icon's header counts the colour rows and the mask rows together: a 32x32 icon says 64,
    // and 32 rows are colour.
    if (icon) height /= 2;
    if (height <= 0 || height > 4096) return false;
    rows = height;
    size_t at = bih.biSize;
    if (bih.biCompression == 3) at += 12;
    std::vector<uint32_t> palette;
    if (bpp <= 8) {
        // Zero colours used means the full table for the depth, so 4 bits per pixel gives 16
        // entries. The limit of 256 also bounds the multiplication in the next check.
        size_t colors = bih.biClrUsed ? bih.biClrUsed : (1u << bpp);
        if (colors > 256) return false;
        if (at + colors * 4 > n) return false;
        for (size_t i = 0; i < colors; ++i) {
            const BYTE* q = p + at + i * 4;
            // Table entries are stored blue, green, red and a spare byte, so this shifts them into
            // 0x00RRGGBB and drops the spare.
            palette.push_back(static_cast<uint32_t>(q[0]) | static_cast<uint32_t>(q[1]) << 8 |
                              static_cast<uint32_t>(q[2]) << 16);
        }
        at += colors * 4;
    }
    // Rows are padded to four bytes. For width 5 at 24 bits, (120 + 31) / 32 * 4 gives 16 bytes
    // for 15 bytes of pixels.
    const size_t stride = (static_cast<size_t>(width) * static_cast<size_t>(bpp) + 31) / 32 * 4;
    // This one check covers the row reads in the loop below, which do no bounds checks of their
    // own.
    if (at + stride * static_cast<size_t>(height) > n) return false;
    out.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        // Turns output row y into its stored row. In a bottom-up image of 32 rows, output row 0 is
        // read from stored row 31.
        const BYTE* row = p + at + stride * static_cast<size_t>(bottomUp ? height - 1 - y : y);
        for (int x = 0; x < width; ++x) {
            uint32_t c = 0;
            switch (bpp) {
                // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
                // With fewer than two colours in the table every pixel becomes black, so the index
                // cannot run past the end.
                case 1: c = palette.size() > 1 ? palette[(row[x / 8] >> (7 - x % 8)) & 1] : 0; break;
                case 4: {
                    // The left pixel of each pair is in the high four bits. An index beyond a
                    // short colour table gives black.
                    const size_t i = (row[x / 2] >> ((x % 2) ? 0 : 4)) & 0xF;
                    c = i < palette.size() ? palette[i] : 0;
                    break;
                }
                case 8: c = row[x] < palette.size() ? palette[row[x]] : 0; break;
                case 16: {
                    const WORD v = static_cast<WORD>(row[x * 2] | row[x * 2 + 1] << 8);
                    // Widens each five-bit channel to eight bits so that full stays full: 31 * 255
                    // / 31 is 255, and 16 becomes 131.
                    const uint32_t r = ((v >> 10) & 31) * 255 / 31, g = ((v >> 5) & 31) * 255 / 31,
                                   b = (v & 31) * 255 / 31;
                    c = b | g << 8 | r << 16;
                    break;
                }
                case 24: c = row[x * 3] | row[x * 3 + 1] << 8 | static_cast<uint32_t>(row[x * 3 + 2]) << 16; break;
                case 32: c = row[x * 4] | row[x * 4 + 1] << 8 | static_cast<uint32_t>(row[x * 4 + 2]) << 16; break;
                default: break;
            }
            out[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = c;
        }
    }
    // Tells DecodeIcon where the colour rows stop, which is where it looks for the mask rows.
    bitsEnd = at + stride * static_cast<size_t>(height);
    return true;
}

// Decodes one icon or cursor image: the colour rows through DecodeDib, then the mask that follows
// them. On failure the Icon may be partly filled, and LoadGroup drops it.
bool DecodeIcon(const BYTE* p, size_t n, bool cursor, Icon& icon) {
    if (cursor) {
        // A cursor image starts with two 16-bit hot spot coordinates ahead of the DIB. Both p and
        // n move past them, so the offsets below count from the header.
        if (n < 4) return false;
        WORD hx = 0, hy = 0;
        std::memcpy(&hx, p, 2);
        std::memcpy(&hy, p + 2, 2);
        icon.hot = POINT{hx, hy};
        p += 4;
        n -= 4;
    }
    int width = 0, height = 0;
    size_t end = 0;
    if (!DecodeDib(p, n, width, height, icon.color, end, true)) return false;
    icon.width = width;
    icon.height = height;
    icon.cursor = cursor;
    // The mask has one bit per pixel with rows padded to four bytes: width 32 takes 4 bytes, width
    // 48 takes 8.
    const size_t stride = (static_cast<size_t>(width) + 31) / 32 * 4;
    icon.mask.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    BITMAPINFOHEADER bih{};
    // The header is read again because DecodeDib does not hand back the bit depth. Its success
    // already proved that at least 40 bytes are there.
    std::memcpy(&bih, p, sizeof bih);
    // If the data ends before a whole mask, the mask stays 0 and the image counts as opaque,
    // instead of the load failing.
    if (end + stride * static_cast<size_t>(height) <= n) {
        for (int y = 0; y < height; ++y) {
            const BYTE* row = p + end + stride * static_cast<size_t>(height - 1 - y);
            for (int x = 0; x < width; ++x)
                icon.mask[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                    (row[x / 8] >> (7 - x % 8)) & 1;
        }
    }
    if (bih.biBitCount == 32) {
        // Alpha icons: transparent where alpha is 0.
        const size_t colorStride = static_cast<size_t>(width) * 4;
        const size_t at = bih.biSize;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const BYTE a =
                    p[at + colorStride * static_cast<size_t>(height - 1 - y) + static_cast<size_t>(x) * 4 + 3];
                if (a == 0) icon.mask[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = 1;
            }
    }
    // DrawIconEx combines the colours by XOR, and XOR with 0 leaves the destination alone. Any
    // other colour under a transparent pixel would show up as inverted specks.
    for (size_t i = 0; i < icon.color.size(); ++i)
        if (icon.mask[i]) icon.color[i] = 0;
    return true;
}

// Built-in pictures: a disc or a triangle with a mark, drawn into 32x32 (or the size asked).
Icon SystemIcon(WORD id, int size) {
    Icon icon;
    icon.width = icon.height = size;
    icon.color.assign(static_cast<size_t>(size * size), 0);
    icon.mask.assign(static_cast<size_t>(size * size), 1);
    // Painting a pixel also makes it opaque. Points outside the square are ignored, so the mark
    // loops need no clipping.
    auto put = [&](int x, int y, uint32_t c) {
        if (x < 0 || y < 0 || x >= size || y >= size) return;
        icon.color[static_cast<size_t>(y * size + x)] = c;
        icon.mask[static_cast<size_t>(y * size + x)] = 0;
    };
    // The centre falls between pixels for even sizes: size 32 gives c = 15.5 and r = 14.4.
    const double c = (size - 1) / 2.0, r = size * 0.45;
    uint32_t fill = 0x0000C0, mark = 0xFFFFFF;  // 0x00RRGGBB
    bool triangle = false;
    switch (id) {
        case 32513: fill = 0xD02020; break;  // error
        case 32514: fill = 0x2050D0; break;  // question
        case 32515:
            fill = 0xF0C800;
            mark = 0;
            triangle = true;
            break;                           // warning
        case 32516: fill = 0x2050D0; break;  // information
        case 32518: fill = 0x2080F0; break;  // shield
        default:
            fill = 0xFFFFFF;
            mark = 0x0A246A;
            break;  // application
    }
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            bool in;
            if (triangle) {
                // t runs from 0 at the tip to 1 at the base, and the half width grows with it. For
                // size 32 the tip is at y = 2.56, the base at 29.44, and the base reaches 14.72 to
                // each side.
                const double t = (y - size * 0.08) / (size * 0.84);
                in = t >= 0 && t <= 1 && std::abs(x - c) <= t * size * 0.46;
            } else if (id == 32512 || id == 32517) {
                in = x >= size / 8 && x < size - size / 8 && y >= size / 6 && y < size - size / 6;
            } else {
                in = (x - c) * (x - c) + (y - c) * (y - c) <= r * r;
            }
            if (in) put(x, y, fill);
        }
    // The mark: a bar and a dot ("!" or "i"), a ring for "?", a cross for an error.
    const int w = std::max(2, size / 8);
    if (id == 32513) {
        // Each k gives one point on both diagonals, and d widens it sideways into a stroke. Size
        // 32 runs k from -6 to 6.
        for (int k = -size / 5; k <= size / 5; ++k)
            for (int d = -w / 2; d <= w / 2; ++d) {
                put(static_cast<int>(c) + k + d, static_cast<int>(c) + k, mark);
                put(static_cast<int>(c) + k + d, static_cast<int>(c) - k, mark);
            }
    } else if (id == 32515 || id == 32516 || id == 32514) {
        const bool info = id == 32516;
        // For size 32 the information bar covers rows 14 to 24 with its dot centred on row 10
        // above. The other two have the bar on rows 12 to 20 and the dot centred on row 24 below.
        const int top = info ? size * 7 / 16 : size * 3 / 8, bottom = info ? size * 3 / 4 : size * 5 / 8;
        for (int y = top; y <= bottom; ++y)
            for (int x = static_cast<int>(c) - w / 2; x <= static_cast<int>(c) + w / 2; ++x) put(x, y, mark);
        const int dot = info ? size * 5 / 16 : size * 3 / 4;
        for (int y = dot - w / 2; y <= dot + w / 2; ++y)
            for (int x = static_cast<int>(c) - w / 2; x <= static_cast<int>(c) + w / 2; ++x) put(x, y, mark);
    } else if (id == 32512 || id == 32517) {
        // Draws a title bar across the top of the window shape: for size 32, rows 5 to 8 and
        // columns 4 to 27.
        for (int y = size / 6; y < size / 6 + size / 8; ++y)
            for (int x = size / 8; x < size - size / 8; ++x) put(x, y, mark);
    }
    return icon;
}

// The size is fixed at 32x32. The hot spot keeps its default of (0, 0), which is the tip of the
// arrow.
Icon SystemCursor(WORD id) {
    Icon icon;
    icon.cursor = true;
    icon.width = icon.height = 32;
    icon.color.assign(32 * 32, 0);
    icon.mask.assign(32 * 32, 1);
    // An arrow outline for every system cursor; the wait cursor an hourglass.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x <= y / 2 + (id == 32514 ? 6 : 0) && x < 12; ++x) {
            const size_t i = static_cast<size_t>(y * 32 + x);
            icon.mask[i] = 0;
            // Black goes on the left edge, the slanted edge and the bottom row, and white on the
            // rest, so the arrow shows on light and dark backgrounds alike.
            icon.color[i] = (x == 0 || x == y / 2 || y == 19) ? 0x000000 : 0xFFFFFF;
        }
    return icon;
}

// The pixels can be passed straight on because 32-bit rows need no padding and CreateBitmap takes
// the top row first. The caller gets ownership of the bitmap.
HBITMAP BitmapFrom(const std::vector<uint32_t>& pixels, int w, int h) {
    return CreateBitmap(w, h, 1, 32, pixels.data());
}

HBITMAP MaskFrom(const std::vector<BYTE>& mask, int w, int h) {
    // CreateBitmap expects rows padded to two bytes, unlike the four of a DIB: width 17 takes 4
    // bytes and width 16 takes 2.
    const size_t stride = (static_cast<size_t>(w) + 15) / 16 * 2;
    std::vector<BYTE> bits(stride * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask[static_cast<size_t>(y * w + x)])
                bits[stride * static_cast<size_t>(y) + static_cast<size_t>(x / 8)] |=
                    static_cast<BYTE>(0x80 >> (x % 8));
    return CreateBitmap(w, h, 1, 1, bits.data());
}

// Works in two steps: the group resource lists the available images, and the id of the best entry
// then leads to the resource with the image itself. The result is a new table entry at the image's
// own size; no scaling happens here.
HANDLE LoadGroup(HINSTANCE inst, LPCWSTR name, bool cursor, int cx, int cy) {
    HRSRC group = FindResourceW(inst, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON);
    if (!group) return nullptr;
    const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(inst, group)));
    const DWORD n = SizeofResource(inst, group);
    if (!p || n < 6) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    WORD count = 0;
    std::memcpy(&count, p + 4, 2);
    // The directory is a 6-byte header with the count at offset 4, then 14 bytes per entry.
    // Checking the total once lets the loop read every entry freely.
    if (6 + static_cast<size_t>(count) * 14 > n || !count) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // The entry nearest the size asked, the deepest colour among equals.
    int best = -1, bestScore = 1 << 30;
    WORD bestId = 0;
    for (WORD i = 0; i < count; ++i) {
        const BYTE* e = p + 6 + static_cast<size_t>(i) * 14;
        // Icon entries hold each side in one byte, where 0 stands for 256. Cursor entries use 16
        // bits, and their height includes the mask rows, so it is halved.
        int w = cursor ? (e[0] | e[1] << 8) : (e[0] ? e[0] : 256);
        int h = cursor ? ((e[2] | e[3] << 8) / 2) : (e[1] ? e[1] : 256);
        const int bits = e[6] | e[7] << 8;
        WORD id = 0;
        std::memcpy(&id, e + 12, 2);
        // One pixel of size difference costs 64, more than a depth of 32 bits can win back. Asked
        // for 32x32, an exact 32-bit entry scores -32, an exact 4-bit one -4, and a 48x48 32-bit
        // one 2016. The lowest score wins, and the first entry wins a tie.
        const int score = (std::abs(w - cx) + std::abs(h - cy)) * 64 - bits;
        if (score < bestScore) {
            bestScore = score;
            best = i;
            bestId = id;
        }
    }
    if (best < 0) return nullptr;
    HRSRC res = FindResourceW(inst, MAKEINTRESOURCEW(bestId), cursor ? RT_CURSOR : RT_ICON);
    if (!res) return nullptr;
    const BYTE* q = static_cast<const BYTE*>(LockResource(LoadResource(inst, res)));
    Icon icon;
    if (!q || !DecodeIcon(q, SizeofResource(inst, res), cursor, icon)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return AddIcon(std::move(icon));
}

HBITMAP LoadDibBitmap(const BYTE* p, size_t n) {
    // Run-length bits go through the GDI's own DIB reader, which checks and expands them.
    BITMAPINFOHEADER bih{};
    // With too few bytes the header stays zero, which skips the run-length branch and leaves
    // DecodeDib to reject the data.
    if (n >= sizeof bih) std::memcpy(&bih, p, sizeof bih);
    if ((bih.biCompression == BI_RLE8 || bih.biCompression == BI_RLE4) && bih.biSize >= sizeof bih && bih.biSize <= n &&
        bih.biWidth > 0 && bih.biWidth <= 4096 && bih.biHeight > 0 && bih.biHeight <= 4096) {
        // As in DecodeDib, zero colours used means the full table for the depth.
        const size_t colors = bih.biClrUsed ? bih.biClrUsed : (size_t(1) << bih.biBitCount);
        const size_t header = bih.biSize + colors * 4;
        if (colors > 256 || header >= n) {
            SetLastError(ERROR_INVALID_DATA);
            return nullptr;
        }
        BITMAPINFOHEADER sized = bih;
        // Run-length data has no size that follows from width and height, so the reader depends on
        // this field. A zero becomes all the bytes after the header, and a larger claim is cut to
        // what is there.
        sized.biSizeImage =
            static_cast<DWORD>(bih.biSizeImage ? std::min<size_t>(bih.biSizeImage, n - header) : n - header);
        // The header and colour table are copied so that the corrected size can be written without
        // touching the resource or file data.
        std::vector<BYTE> info(p, p + header);
        std::memcpy(info.data(), &sized, sizeof sized);
        HBITMAP bitmap = CreateBitmap(bih.biWidth, bih.biHeight, 1, 32, nullptr);
        // SetDIBits returns the number of rows it set; anything short of the full height discards
        // the bitmap.
        if (bitmap && SetDIBits(nullptr, bitmap, 0, static_cast<UINT>(bih.biHeight), p + header,
                                reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS) != bih.biHeight) {
            DeleteObject(bitmap);
            bitmap = nullptr;
        }
        if (!bitmap) SetLastError(ERROR_INVALID_DATA);
        return bitmap;
    }
    int w = 0, h = 0;
    size_t end = 0;
    std::vector<uint32_t> pixels;
    if (!DecodeDib(p, n, w, h, pixels, end, false)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return BitmapFrom(pixels, w, h);
}

// Makes one key type for both kinds of resource name. An integer id such as 100 becomes "#100",
// because its pointer value must not be read as text.
std::u16string NameKey(LPCWSTR name) {
    if (IS_INTRESOURCE(name)) {
        const std::string n = "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
        return std::u16string(n.begin(), n.end());
    }
    return Text(name);
}

}  // namespace

WINPLAT_API HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool shared = (fuLoad & LR_SHARED) != 0;
    // The image types are 0, 1 and 2, so multiplying by four leaves them room beside the module.
    // The size is not in the key: a later shared load gets the image at the size of the first one.
    const std::pair<ULONG_PTR, std::u16string> key{reinterpret_cast<ULONG_PTR>(hInst) * 4 + type, NameKey(name)};
    if (shared) {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        auto it = I().shared.find(key);
        if (it != I().shared.end()) return it->second;
    }
    HANDLE result = nullptr;
    if (type == IMAGE_BITMAP) {
        if (fuLoad & LR_LOADFROMFILE) {
            std::string data;
            if (!plat::ReadWholeFile(plat::HostPath(name), data) || data.size() < 14 || data[0] != 'B' ||
                data[1] != 'M') {
                SetLastError(ERROR_FILE_NOT_FOUND);
                return nullptr;
            }
            // Skipping the 14-byte file header leaves the same layout a bitmap resource has, so
            // both sources go through one decoder.
            result = LoadDibBitmap(reinterpret_cast<const BYTE*>(data.data()) + 14, data.size() - 14);
        } else {
            HRSRC res = FindResourceW(hInst, name, RT_BITMAP);
            if (!res) return nullptr;
            const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(hInst, res)));
            if (!p) return nullptr;
            result = LoadDibBitmap(p, SizeofResource(hInst, res));
        }
    } else if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
        const bool cursor = type == IMAGE_CURSOR;
        // A size of 0 means the system metric when LR_DEFAULTSIZE is given, and otherwise 32. The
        // steps must run in this order, since the fallback only fills what is still 0.
        if (!cx && (fuLoad & LR_DEFAULTSIZE)) cx = GetSystemMetrics(cursor ? SM_CXCURSOR : SM_CXICON);
        if (!cy && (fuLoad & LR_DEFAULTSIZE)) cy = GetSystemMetrics(cursor ? SM_CYCURSOR : SM_CYICON);
        if (!cx) cx = 32;
        if (!cy) cy = 32;
        // No module together with an integer id asks for a built-in picture, which is drawn
        // instead of looked up. Icons are drawn as a square of side cx.
        if (!hInst && IS_INTRESOURCE(name)) {
            const WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
            result = cursor ? AddIcon(SystemCursor(id)) : AddIcon(SystemIcon(id, cx));
        } else {
            result = LoadGroup(hInst, name, cursor, cx, cy);
        }
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only successes are remembered, so a failed shared load is tried again on the next call.
    if (result && shared) {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        I().shared[key] = result;
        if (Icon* icon = FindIcon(reinterpret_cast<HICON>(result))) icon->shared = true;
    }
    return result;
}

// Loads as shared, so repeated calls with the same name return the same handle, and DestroyIcon
// leaves it in place. LoadCursorW works likewise.
WINPLAT_API HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
    return reinterpret_cast<HICON>(LoadImageW(hInstance, lpIconName, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

WINPLAT_API HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
    return reinterpret_cast<HCURSOR>(
        LoadImageW(hInstance, lpCursorName, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

// Loads without LR_SHARED, so each call makes a new bitmap that the caller has to delete.
WINPLAT_API HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
    return reinterpret_cast<HBITMAP>(LoadImageW(hInstance, lpBitmapName, IMAGE_BITMAP, 0, 0, 0));
}

WINPLAT_API HICON WINAPI CreateIconIndirect(ICONINFO* ii) {
    if (!ii || !ii->hbmMask) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    BITMAP bm{};
    if (!GetObjectW(ii->hbmColor ? ii->hbmColor : ii->hbmMask, sizeof bm, &bm)) return nullptr;
    Icon icon;
    icon.cursor = !ii->fIcon;
    icon.hot = POINT{static_cast<LONG>(ii->xHotspot), static_cast<LONG>(ii->yHotspot)};
    icon.width = bm.bmWidth;
    // Without a colour bitmap the mask holds two images stacked, so a 32x64 mask makes a 32x32
    // icon.
    icon.height = ii->hbmColor ? bm.bmHeight : bm.bmHeight / 2;
    icon.color.assign(static_cast<size_t>(icon.width * icon.height), 0);
    icon.mask.assign(static_cast<size_t>(icon.width * icon.height), 0);
    // The icon keeps copies of the pixels: the bitmaps stay the caller's to delete.
    auto read = [](HBITMAP b, int w, int h, std::vector<uint32_t>& out) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        // A negative height asks for the top row first, matching the order in which Icon stores
        // its pixels.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        out.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        HDC dc = CreateCompatibleDC(nullptr);
        const bool ok = GetDIBits(dc, b, 0, static_cast<UINT>(h), out.data(), &bi, DIB_RGB_COLORS) == h;
        DeleteDC(dc);
        return ok;
    };
    std::vector<uint32_t> mask, color;
    // For a monochrome icon both halves are read at once; the loop below takes the mask from the
    // first n pixels and the image from the next n.
    const int maskRows = ii->hbmColor ? icon.height : icon.height * 2;
    if (icon.width <= 0 || icon.height <= 0 || !read(ii->hbmMask, icon.width, maskRows, mask)) return nullptr;
    if (ii->hbmColor && !read(ii->hbmColor, icon.width, icon.height, color)) return nullptr;
    const size_t n = icon.color.size();
    for (size_t i = 0; i < n; ++i) {
        // At 32 bits a set mask bit arrives as white and a clear one as black, so any non-zero
        // colour counts as transparent.
        icon.mask[i] = (mask[i] & 0xFFFFFFu) != 0;
        // A monochrome icon's image is the lower half of its mask bitmap.
        icon.color[i] = (ii->hbmColor ? color[i] : mask[n + i]) & 0xFFFFFFu;
    }
    return AddIcon(std::move(icon));
}

WINPLAT_API HICON WINAPI CopyIcon(HICON hIcon) {
    Icon copy;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        Icon* icon = FindIcon(hIcon);
        if (!icon) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        copy = *icon;
    }
    // The copied struct still names the source's bitmaps. Clearing them lets the copy make its own
    // on first draw; otherwise destroying both icons would delete the same bitmaps twice.
    copy.colorBitmap = copy.maskBitmap = nullptr;
    // A copy of a shared icon is an ordinary one, which DestroyIcon really removes.
    copy.shared = false;
    return AddIcon(std::move(copy));
}

WINPLAT_API BOOL WINAPI GetIconInfo(HICON hIcon, ICONINFO* ii) {
    Icon copy;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        Icon* icon = FindIcon(hIcon);
        if (!icon || !ii) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Works from a copy so that the lock is released before the bitmaps are created.
        copy = *icon;
    }
    // The caller owns (and deletes) the bitmaps it gets.
    ii->fIcon = !copy.cursor;
    ii->xHotspot = static_cast<DWORD>(copy.hot.x);
    ii->yHotspot = static_cast<DWORD>(copy.hot.y);
    ii->hbmColor = BitmapFrom(copy.color, copy.width, copy.height);
    ii->hbmMask = MaskFrom(copy.mask, copy.width, copy.height);
    return TRUE;
}

// For an icon that is not shared, the cached bitmaps must go before the entry is erased, because
// the entry holds the only record of them.
WINPLAT_API BOOL WINAPI DestroyIcon(HICON hIcon) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Icon* icon = FindIcon(hIcon);
    if (!icon) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (icon->shared) return TRUE;  // shared images live as long as the process
    if (icon->colorBitmap) DeleteObject(icon->colorBitmap);
    if (icon->maskBitmap) DeleteObject(icon->maskBitmap);
    I().icons.erase(reinterpret_cast<ULONG_PTR>(hIcon));
    return TRUE;
}

// Cursors are in the same table as icons, so the same removal applies.
WINPLAT_API BOOL WINAPI DestroyCursor(HCURSOR hCursor) { return DestroyIcon(hCursor); }

WINPLAT_API BOOL WINAPI DrawIconEx(HDC hdc, int x, int y, HICON hIcon, int cx, int cy, UINT, HBRUSH brush, UINT flags) {
    HBITMAP color = nullptr, mask = nullptr;
    int w = 0, h = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        Icon* icon = FindIcon(hIcon);
        if (!icon) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // The bitmaps are built on the first draw and kept in the table entry, so later draws
        // reuse them. This happens under the lock because it changes the entry.
        if (!icon->colorBitmap && !icon->color.empty())
            icon->colorBitmap = BitmapFrom(icon->color, icon->width, icon->height);
        if (!icon->maskBitmap && !icon->mask.empty())
            icon->maskBitmap = MaskFrom(icon->mask, icon->width, icon->height);
        color = icon->colorBitmap;
        mask = icon->maskBitmap;
        w = icon->width;
        h = icon->height;
    }
    if (!hdc) return FALSE;
    // A zero size means the system icon size with DI_DEFAULTSIZE, and the image's own size without
    // it. StretchBlt scales when the two differ.
    if (!cx) cx = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : w;
    if (!cy) cy = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : h;
    // The background is filled before the mask and image are drawn, so it shows through the
    // transparent pixels.
    if (brush) {
        RECT r{x, y, x + cx, y + cy};
        FillRect(hdc, &r, brush);
    }
    HDC mem = CreateCompatibleDC(hdc);
    if (!mem) return FALSE;
    HGDIOBJ old = nullptr;
    // The AND must come first: it keeps the destination where the mask is 1 and blackens it where
    // the mask is 0. The XOR then puts the colours onto that black and, being black itself in
    // transparent places, changes nothing there.
    if ((flags & DI_MASK) && mask) {
        old = SelectObject(mem, mask);
        StretchBlt(hdc, x, y, cx, cy, mem, 0, 0, w, h, 0x008800C6);  // SRCAND
    }
    if ((flags & DI_IMAGE) && color) {
        HGDIOBJ prev = SelectObject(mem, color);
        // Keeps the bitmap the DC started with, not the mask selected just before. Putting it back
        // below frees the cached bitmaps from the DC, and a bitmap still selected into a DC cannot
        // be deleted.
        if (!old) old = prev;
        StretchBlt(hdc, x, y, cx, cy, mem, 0, 0, w, h, (flags & DI_MASK) ? 0x00660046 /* SRCINVERT */ : 0x00CC0020);
    }
    if (old) SelectObject(mem, old);
    DeleteDC(mem);
    return TRUE;
}

WINPLAT_API BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
    return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}
