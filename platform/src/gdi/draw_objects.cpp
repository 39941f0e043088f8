// Pens, brushes, the stock objects and device-independent bitmaps read from callers' memory.
#include "draw_objects.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "../raster/raster.h"
#include "display_objects.h"

namespace plat::gdi {
namespace {

// Creates pens and brushes, hands out the stock objects and reads device-independent bitmaps into
// DibImage, where rows run top first whatever order the source had. The Create calls check their
// arguments, fill a PenObject or BrushObject and add it to the handle table, whose handle they
// return. Pattern brushes get their pixels from ReadDib (packed DIBs) or DibOfBitmap (bitmap
// handles), both of which copy, so the brush does not depend on the source's memory.
// DibImage::Pixel later turns stored bits into a COLORREF by the masks or colour table filled in
// here. Stock objects are built together on first use and shared from then on.
constexpr DWORD kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiJpeg = 4, kBiPng = 5;
// Larger bitmaps than this are refused: no page needs them, and sizes stay far from overflow.
constexpr LONG kMaxDibSide = 1 << 16;
constexpr size_t kMaxDibBytes = size_t(1) << 30;

// Takes one colour channel out of a pixel and scales it to 0 ... 255, rounding to nearest. The
// shift is the mask's lowest set bit, so a zero mask must return first or the search would not
// end. With mask 0x7C00 a channel value of 16 gives (16 * 255 + 15) / 31 = 132, and 31 gives 255.
BYTE Channel(DWORD pixel, DWORD mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const DWORD m = mask >> shift;
    const DWORD v = (pixel >> shift) & m;
    return static_cast<BYTE>(m ? (v * 255 + m / 2) / m : 0);
}

}  // namespace

// The counter is atomic because brushes may be made on several threads. The remainder plus 1 keeps
// the number within 1 ... 0x7FFF, never 0; after 32767 brushes the numbers start again at 1, so
// they are not unique for the life of the process.
BrushObject::BrushObject() {
    static std::atomic<ULONG> next{0};
    uniq = next++ % 0x7FFF + 1;
}

// Adds up header, separate masks and colour table. An 8-bit DIB with a 40-byte header and
// biClrUsed 0 takes 40 + 256 * 4 = 1064 bytes, or 40 + 256 * 2 = 552 with DIB_PAL_COLORS, whose
// entries are WORD indexes.
size_t DibHeaderBytes(const BITMAPINFOHEADER& h, UINT usage) {
    size_t bytes = h.biSize;
    // Headers of 52 bytes or more hold the three masks themselves; after a shorter one they follow
    // as 12 extra bytes.
    if (h.biCompression == kBiBitfields && h.biSize < 52) bytes += 12;
    size_t entries = h.biClrUsed;
    // JPEG and PNG bitmaps (0 bits a pixel) have no table of their own size.
    if (h.biBitCount >= 1 && h.biBitCount <= 8 && entries == 0) entries = size_t(1) << h.biBitCount;
    // The cap keeps a wild biClrUsed from inflating the sum; callers take 0 as a bad header.
    if (entries > 65536) return 0;
    bytes += entries * (usage == DIB_PAL_COLORS ? 2 : 4);
    return bytes;
}

namespace {

// Expands run-length bits (bottom-up rows of 8 or 4 bits a pixel) into out's top-down rows. Runs that
// pass their row's end or the bitmap's top are cut; bits that end without an end-of-bitmap mark end
// the picture there. Pixels no run gives are marked skipped.
void ExpandRunLength(const BYTE* p, size_t n, bool four, DibImage& out) {
    const LONG w = out.width, h = out.height;
    // Each pixel starts as skipped and put() clears its mark, so whatever the runs jump over stays
    // marked without being tracked.
    std::vector<BYTE> skipped(static_cast<size_t>(w) * static_cast<size_t>(h), 1);
    LONG x = 0, y = 0;  // y counts rows from the bottom
    // Writes one index at the current position and moves right. Positions outside the bitmap are
    // dropped, so the decoding below need not clip its runs. The row is flipped here: y = 0, the
    // bottom row, lands in the last row of out.
    const auto put = [&](BYTE index) {
        if (x >= 0 && x < w && y >= 0 && y < h) {
            const size_t row = static_cast<size_t>(h - 1 - y);
            BYTE* line = out.bits.data() + row * static_cast<size_t>(out.stride);
            if (four) {
                // With 4 bits a pixel the even x is the high half of the byte; the other half must
                // be kept, as it belongs to the neighbour.
                const int shift = (x & 1) ? 0 : 4;
                line[x >> 1] = static_cast<BYTE>((line[x >> 1] & ~(0xF << shift)) | ((index & 0xF) << shift));
            } else {
                line[x] = index;
            }
            skipped[row * static_cast<size_t>(w) + static_cast<size_t>(x)] = 0;
        }
        if (x < w) ++x;  // past the row's end nothing more is written
    };
    size_t at = 0;
    // Each step needs a two-byte code. A delta can carry y past the top, which ends the loop as
    // well.
    while (at + 2 <= n && y < h) {
        const BYTE count = p[at], value = p[at + 1];
        at += 2;
        if (count > 0) {  // a run of one index, or of two alternating ones
            // With 4 bits a pixel, count 5 and value 0x3A give the indexes 3, A, 3, A, 3.
            for (int i = 0; i < count; ++i) put(four ? static_cast<BYTE>(i & 1 ? value & 0xF : value >> 4) : value);
            continue;
        }
        if (value == 0) {  // end of line
            // Only this mark and a delta change the row; a run that reaches the right edge does
            // not wrap to the next one.
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta: right and up
            if (at + 2 > n) break;
            x = std::min<LONG>(w, x + p[at]);
            y += p[at + 1];
            at += 2;
        } else {  // absolute: `value` pixels as they are, padded to a 16-bit boundary
            const size_t bytes = four ? (value + 1u) / 2 : value;
            // Only the pixels themselves must be present, so a last run without its padding byte
            // is still read.
            if (at + bytes > n) break;
            for (int i = 0; i < value; ++i) {
                const BYTE b = p[at + (four ? i / 2 : i)];
                put(four ? static_cast<BYTE>(i & 1 ? b & 0xF : b >> 4) : b);
            }
            // Five pixels of 4 bits take 3 bytes and advance by 4; five of 8 bits take 5 and
            // advance by 6.
            at += (bytes + 1) & ~size_t(1);
        }
    }
    // The map is handed over only if some pixel is still marked, because an empty one tells
    // Skipped() that the picture is complete.
    if (std::find(skipped.begin(), skipped.end(), 1) != skipped.end()) out.skipped = std::move(skipped);
}

}  // namespace

// Checks the header field by field before using it, then fills out in an order the later steps
// need: size, depth and masks, colour table, stride, bits. Failures found before out is reset
// leave it untouched; later ones leave it partly filled, so its contents count only when the
// result is true.
bool ReadDib(const BITMAPINFO* info, size_t cbInfo, const void* bits, size_t cbBits, UINT usage, DibImage& out,
             std::string& why) {
    if (!info || cbInfo < sizeof(BITMAPINFOHEADER)) {
        why = "the bitmap header is missing or shorter than 40 bytes";
        return false;
    }
    BITMAPINFOHEADER h;
    // Works on a copy of the first 40 bytes, which puts no alignment demand on the caller's
    // record. Longer headers begin with the same fields.
    std::memcpy(&h, info, sizeof h);
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > cbInfo) {
        why = "the bitmap header size " + std::to_string(h.biSize) + " does not fit the record";
        return false;
    }
    const bool picture = h.biCompression == kBiJpeg || h.biCompression == kBiPng;
    const bool runs = h.biCompression == kBiRle8 || h.biCompression == kBiRle4;
    const WORD bpp = h.biBitCount;
    if (!picture && bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        why = "a bitmap of " + std::to_string(bpp) + " bits a pixel";
        return false;
    }
    const bool plain = h.biCompression == kBiRgb || (h.biCompression == kBiBitfields && (bpp == 16 || bpp == 32));
    if (!plain && !picture && !(h.biCompression == kBiRle8 && bpp == 8) && !(h.biCompression == kBiRle4 && bpp == 4)) {
        why =
            "bitmap compression " + std::to_string(h.biCompression) + " with " + std::to_string(bpp) + " bits a pixel";
        return false;
    }
    // Besides limiting the size, the lower bound on biHeight makes the negation below valid: the
    // smallest LONG has no positive counterpart.
    if (h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > kMaxDibSide || h.biHeight > kMaxDibSide ||
        h.biHeight < -kMaxDibSide) {
        why = "a bitmap of " + std::to_string(h.biWidth) + " x " + std::to_string(h.biHeight) + " pixels in " +
              std::to_string(h.biPlanes) + " planes";
        return false;
    }
    // Compressed rows run from the bottom up only.
    if ((runs || picture) && h.biHeight < 0) {
        why = "a top-down compressed bitmap";
        return false;
    }
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) {
        why = "colour usage " + std::to_string(usage);
        return false;
    }
    const size_t header = DibHeaderBytes(h, usage);
    // The masks and the table are copied from info further down without another check, so this
    // test has to come before those copies.
    if (header == 0 || header > cbInfo) {
        why = "the bitmap's masks or colour table do not fit the record";
        return false;
    }
    // The compressed bits' own length.
    size_t packed = 0;
    if (runs || picture) {
        // biSizeImage is cut to what the caller has. Where it is 0 and the caller passed SIZE_MAX,
        // no length is known at all and the bitmap is refused, since a decoder needs an end to
        // stop at.
        packed = h.biSizeImage ? std::min<size_t>(h.biSizeImage, cbBits) : cbBits;
        if (!bits || packed == 0 || packed == SIZE_MAX) {
            why = "the bitmap's compressed bits (" + std::to_string(h.biSizeImage) + " bytes) do not fit the record";
            return false;
        }
    }
    const BYTE* base = reinterpret_cast<const BYTE*>(info);
    out = DibImage();
    out.width = h.biWidth;
    out.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    out.bottomUp = h.biHeight > 0;
    // Decoded pictures are held as 32-bit rows whatever biBitCount says, and so take the 32-bit
    // masks below and no colour table.
    out.bitCount = picture ? 32 : bpp;
    if (h.biCompression == kBiBitfields) {
        // Offset 40 serves both layouts: the masks lie there inside a longer header and directly
        // behind a 40-byte one.
        std::memcpy(out.masks, base + 40, 12);
    } else if (out.bitCount == 16) {
        out.masks[0] = 0x7C00;
        out.masks[1] = 0x03E0;
        out.masks[2] = 0x001F;
    } else if (out.bitCount == 32) {
        out.masks[0] = 0xFF0000;
        out.masks[1] = 0x00FF00;
        out.masks[2] = 0x0000FF;
    }
    if (out.bitCount <= 8) {
        size_t entries = h.biClrUsed ? h.biClrUsed : size_t(1) << bpp;
        const BYTE* table = base + h.biSize + (h.biCompression == kBiBitfields && h.biSize < 52 ? 12 : 0);
        // Entries the depth cannot address are dropped: a 4-bit bitmap with 256 entries keeps 16.
        // A shorter table stays short, and Pixel() gives black for indexes past it.
        const size_t kept = std::min(entries, size_t(1) << bpp);
        if (usage == DIB_PAL_COLORS) {
            out.paletteIndexes.resize(kept);
            std::memcpy(out.paletteIndexes.data(), table, kept * 2);
        } else {
            out.colors.resize(kept);
            std::memcpy(out.colors.data(), table, kept * 4);
        }
    }
    // Rows are padded to whole DWORDs: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 DWORDs,
    // 12 bytes.
    const size_t stride = ((static_cast<size_t>(out.width) * out.bitCount + 31) / 32) * 4;
    const size_t need = stride * static_cast<size_t>(out.height);
    // The side limit alone would still admit 65536 x 65536 pixels of 32 bits, 2^34 bytes, so the
    // total is checked too, before anything of that size is allocated.
    if (need > kMaxDibBytes) {
        why = "the bitmap needs " + std::to_string(need) + " bytes";
        return false;
    }
    out.stride = static_cast<LONG>(stride);
    const BYTE* src = static_cast<const BYTE*>(bits);
    if (runs) {
        // ExpandRunLength writes straight into these rows, so the stride and the buffer must be
        // set before the call. Zero filling gives pixels without a run the index 0, the first
        // colour.
        out.bits.assign(need, 0);
        ExpandRunLength(src, packed, h.biCompression == kBiRle4, out);
        return true;
    }
    if (picture) {
        std::vector<uint8_t> pixels;
        int w = 0, ht = 0;
        if (!raster::DecodePicture(h.biCompression == kBiJpeg ? raster::PictureKind::Jpeg : raster::PictureKind::Png,
                                   src, packed, kMaxDibSide, pixels, w, ht, &why))
            return false;
        // The rest of the code goes by the header's width, height and stride, so a picture of
        // another size would be read with the wrong row length.
        if (w != out.width || ht != out.height) {
            why = "the picture is " + std::to_string(w) + " x " + std::to_string(ht) + " pixels, its header says " +
                  std::to_string(out.width) + " x " + std::to_string(out.height);
            return false;
        }
        // Printed on white paper: partly transparent pixels are blended onto white, wholly transparent
        // ones are left out.
        std::vector<BYTE> skipped;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            const unsigned a = pixels[i + 3];
            if (a == 255) continue;
            if (a == 0) {
                // The map is made at the first wholly transparent pixel, so a picture without one
                // keeps it empty.
                if (skipped.empty()) skipped.assign(pixels.size() / 4, 0);
                skipped[i / 4] = 1;
            }
            // Rounded blend with white: a channel of 100 at alpha 128 gives (12800 + 32385 + 127)
            // / 255 = 177. At alpha 0 it gives 255, so pixels marked as skipped hold white as
            // well.
            for (size_t c = 0; c < 3; ++c)
                pixels[i + c] = static_cast<uint8_t>((pixels[i + c] * a + 255 * (255 - a) + 127) / 255);
            pixels[i + 3] = 255;
        }
        out.bits = std::move(pixels);
        out.skipped = std::move(skipped);
        return true;
    }
    // Uncompressed bits need exactly stride times height bytes. A caller that passes SIZE_MAX gets
    // no check here and must itself know that the memory is that long.
    if (!bits || need > cbBits) {
        why = "the bitmap's bits (" + std::to_string(need) + " bytes) do not fit the record";
        return false;
    }
    out.bits.resize(need);
    const bool topDown = h.biHeight < 0;
    for (LONG y = 0; y < out.height; ++y) {
        // In a bottom-up bitmap of 3 rows, row 0 here is source row 2. Whole strides can be copied
        // because the source rows have the same padding.
        const LONG from = topDown ? y : out.height - 1 - y;
        std::memcpy(out.bits.data() + static_cast<size_t>(y) * stride, src + static_cast<size_t>(from) * stride,
                    stride);
    }
    return true;
}

// Positions outside the bitmap give 0, black. After ReadDib with DIB_PAL_COLORS only
// paletteIndexes is filled, so indexed pixels read black until a caller has put real colours into
// the table.
COLORREF DibImage::Pixel(LONG x, LONG y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const BYTE* row = Row(y);
    auto indexed = [&](size_t i) -> COLORREF {
        if (i >= colors.size()) return 0;
        const RGBQUAD& q = colors[i];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    };
    switch (bitCount) {
        // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 7 - 2 = 5.
        case 1: return indexed((row[x >> 3] >> (7 - (x & 7))) & 1);
        case 4: return indexed((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF);
        case 8: return indexed(row[x]);
        case 16: {
            const DWORD p = row[2 * x] | (DWORD(row[2 * x + 1]) << 8);
            return RGB(Channel(p, masks[0]), Channel(p, masks[1]), Channel(p, masks[2]));
        }
        // The bytes are stored blue, green, red, while RGB() takes red first.
        case 24: return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        default: {
            DWORD p;
            std::memcpy(&p, row + 4 * x, 4);
            return RGB(Channel(p, masks[0]), Channel(p, masks[1]), Channel(p, masks[2]));
        }
    }
}

namespace {

// Indexed by the stock object numbers, of which DC_PEN is the highest. Entries that are not
// filled, the font numbers among them, stay null.
struct StockTable {
    HGDIOBJ objects[DC_PEN + 1] = {};
};

// Sets the stock mark before the object enters the handle table, so its handle is never seen
// without it.
HGDIOBJ AddStock(std::shared_ptr<SelectableObject> object) {
    object->stock = true;
    return reinterpret_cast<HGDIOBJ>(AddObject(std::move(object)));
}

HGDIOBJ StockBrush(UINT style, COLORREF color) {
    auto b = std::make_shared<BrushObject>();
    b->style = style;
    b->color = color;
    return AddStock(b);
}

HGDIOBJ StockPen(DWORD style, COLORREF color) {
    auto p = std::make_shared<PenObject>();
    p->style = style;
    p->color = color;
    return AddStock(p);
}

// The twenty colours of the default palette.
constexpr PALETTEENTRY kDefaultPalette[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};

// The initializer of a local static runs once even when threads race for it. The table is never
// freed, so the handles stay the same until the process ends.
const StockTable& Stock() {
    static const StockTable* table = [] {
        auto* t = new StockTable;
        t->objects[WHITE_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255));
        t->objects[LTGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(192, 192, 192));
        t->objects[GRAY_BRUSH] = StockBrush(BS_SOLID, RGB(128, 128, 128));
        t->objects[DKGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(64, 64, 64));
        t->objects[BLACK_BRUSH] = StockBrush(BS_SOLID, RGB(0, 0, 0));
        t->objects[NULL_BRUSH] = StockBrush(BS_NULL, 0);
        t->objects[WHITE_PEN] = StockPen(PS_SOLID, RGB(255, 255, 255));
        t->objects[BLACK_PEN] = StockPen(PS_SOLID, RGB(0, 0, 0));
        t->objects[NULL_PEN] = StockPen(PS_NULL, 0);
        auto pal = std::make_shared<LogPaletteObject>();
        pal->entries.assign(std::begin(kDefaultPalette), std::end(kDefaultPalette));
        t->objects[DEFAULT_PALETTE] = AddStock(pal);
        t->objects[DC_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255));
        t->objects[DC_PEN] = StockPen(PS_SOLID, RGB(0, 0, 0));
        return t;
    }();
    return *table;
}

HBRUSH NewBrush(std::shared_ptr<BrushObject> b) { return HandleOf<HBRUSH>(AddObject(std::move(b))); }

// A CreateBitmap bitmap as a DIB: rows padded to 4 bytes, its own pixel layout (16 bits: 5-5-5).
std::shared_ptr<DibImage> DibOfBitmap(const BitmapObject& bm) {
    auto dib = std::make_shared<DibImage>();
    dib->width = bm.width;
    dib->height = bm.height;
    dib->bitCount = bm.bitsPixel;
    dib->stride = static_cast<LONG>(((static_cast<size_t>(bm.width) * bm.bitsPixel + 31) / 32) * 4);
    dib->bits.assign(static_cast<size_t>(dib->stride) * static_cast<size_t>(bm.height), 0);
    // The two row lengths differ: 10 pixels of 1 bit may have 2-byte rows in the bitmap but take 4
    // here. The shorter length is copied and the padding stays zero.
    const size_t rowBytes = std::min<size_t>(static_cast<size_t>(bm.widthBytes), static_cast<size_t>(dib->stride));
    for (LONG y = 0; y < bm.height; ++y) {
        const size_t from = static_cast<size_t>(y) * static_cast<size_t>(bm.widthBytes);
        // Where the bitmap holds fewer bits than its size calls for, the remaining rows stay zero.
        if (from + rowBytes > bm.bits.size()) break;
        std::memcpy(dib->bits.data() + static_cast<size_t>(y) * static_cast<size_t>(dib->stride), bm.bits.data() + from,
                    rowBytes);
    }
    if (bm.bitsPixel == 1) {
        dib->colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    } else if (bm.bitsPixel <= 8) {
        const size_t n = size_t(1) << bm.bitsPixel;
        for (size_t i = 0; i < n; ++i) {
            // An even grey ramp from black to white; with 4 bits a pixel the step is 17, so index
            // 5 gives 85.
            const BYTE v = static_cast<BYTE>(i * 255 / (n - 1));
            dib->colors.push_back(RGBQUAD{v, v, v, 0});
        }
    } else if (bm.bitsPixel == 16) {
        dib->masks[0] = 0x7C00;
        dib->masks[1] = 0x03E0;
        dib->masks[2] = 0x001F;
    } else if (bm.bitsPixel == 32) {
        dib->masks[0] = 0xFF0000;
        dib->masks[1] = 0x00FF00;
        dib->masks[2] = 0x0000FF;
    }
    return dib;
}

}  // namespace

// The stock fonts are kept elsewhere. DEFAULT_PALETTE lies inside their number range but belongs
// to this table, hence the exception.
HGDIOBJ StockObject(int index) {
    if (index < 0 || index > DC_PEN) return nullptr;
    if (index >= OEM_FIXED_FONT && index <= DEFAULT_GUI_FONT && index != DEFAULT_PALETTE) return StockFontObject(index);
    return Stock().objects[index];
}

}  // namespace plat::gdi

using namespace plat::gdi;

WINPLAT_API HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
    if (iStyle < PS_SOLID || iStyle > PS_INSIDEFRAME) return Invalid<HPEN>(nullptr);
    auto p = std::make_shared<PenObject>();
    p->style = static_cast<DWORD>(iStyle);
    // Widened before the sign is changed, since the smallest int cannot be negated as an int.
    p->width = static_cast<DWORD>(cWidth < 0 ? -static_cast<long long>(cWidth) : cWidth);
    // The type bit makes Geometric() true for wide pens; widths 0 and 1 stay cosmetic.
    if (p->width > 1) p->style |= PS_GEOMETRIC;
    p->color = color & 0xFFFFFFu;
    return HandleOf<HPEN>(AddObject(p));
}

WINPLAT_API HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen) {
    if (!plpen) return Invalid<HPEN>(nullptr);
    return CreatePen(static_cast<int>(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

// Checks the style bits, then the width, the dash array and the brush, and builds the pen only
// when they agree. The pen is marked extended, by which GetObjectType tells it from one of
// CreatePen.
WINPLAT_API HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                                     const DWORD* pstyle) {
    if (!plbrush) return Invalid<HPEN>(nullptr);
    const DWORD style = iPenStyle & PS_STYLE_MASK, type = iPenStyle & PS_TYPE_MASK;
    const DWORD cap = iPenStyle & PS_ENDCAP_MASK, join = iPenStyle & PS_JOIN_MASK;
    if (style > PS_ALTERNATE || (type != PS_COSMETIC && type != PS_GEOMETRIC) || cap > PS_ENDCAP_FLAT ||
        join > PS_JOIN_MITER || (iPenStyle & ~(PS_STYLE_MASK | PS_TYPE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK)))
        return Invalid<HPEN>(nullptr);
    // A cosmetic pen must be asked for with width 1 and a solid or null brush; it is stored with
    // width 0.
    if (type == PS_COSMETIC && (cWidth != 1 || (plbrush->lbStyle != BS_SOLID && plbrush->lbStyle != BS_NULL)))
        return Invalid<HPEN>(nullptr);
    if (type == PS_GEOMETRIC && (style == PS_ALTERNATE || cWidth > 0x7FFFFFFFu)) return Invalid<HPEN>(nullptr);
    if (style == PS_USERSTYLE) {
        if (cStyle == 0 || cStyle > 16 || !pstyle) return Invalid<HPEN>(nullptr);
        // A dash array of zeros alone has no length, so a line could never advance along it.
        if (std::all_of(pstyle, pstyle + cStyle, [](DWORD v) { return v == 0; })) return Invalid<HPEN>(nullptr);
    } else if (cStyle != 0 || pstyle) {
        return Invalid<HPEN>(nullptr);
    }
    if (plbrush->lbStyle != BS_SOLID && plbrush->lbStyle != BS_NULL && plbrush->lbStyle != BS_HATCHED &&
        plbrush->lbStyle != BS_PATTERN && plbrush->lbStyle != BS_DIBPATTERNPT)
        return Invalid<HPEN>(nullptr);
    if (plbrush->lbStyle == BS_HATCHED && plbrush->lbHatch > HS_DIAGCROSS) return Invalid<HPEN>(nullptr);
    auto p = std::make_shared<PenObject>();
    p->extended = true;
    // A null brush makes the whole pen null: the line style is replaced by PS_NULL, so Null()
    // holds, while the type, cap and join bits are kept.
    p->style = plbrush->lbStyle == BS_NULL ? (iPenStyle & ~PS_STYLE_MASK) | PS_NULL : iPenStyle;
    p->width = type == PS_COSMETIC ? 0 : cWidth;
    p->color = plbrush->lbColor & 0xFFFFFFu;
    p->brushStyle = plbrush->lbStyle;
    p->hatch = plbrush->lbHatch;
    if (style == PS_USERSTYLE) p->userStyle.assign(pstyle, pstyle + cStyle);
    return HandleOf<HPEN>(AddObject(p));
}

WINPLAT_API HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    auto b = std::make_shared<BrushObject>();
    b->color = color & 0xFFFFFFu;
    return NewBrush(b);
}

WINPLAT_API HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color) {
    if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) return Invalid<HBRUSH>(nullptr);
    auto b = std::make_shared<BrushObject>();
    b->style = BS_HATCHED;
    b->hatch = static_cast<ULONG>(iHatch);
    b->color = color & 0xFFFFFFu;
    return NewBrush(b);
}

// The pixels are copied into the brush, so later changes to the bitmap do not reach it. A 1-bit
// bitmap is flagged because its two colours come from the DC and not from the table DibOfBitmap
// gives it.
WINPLAT_API HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
    auto bm = GetAs<BitmapObject>(hbm);
    if (!bm) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (bm->width <= 0 || bm->height <= 0) return Invalid<HBRUSH>(nullptr);
    auto b = std::make_shared<BrushObject>();
    b->style = BS_PATTERN;
    b->pattern = DibOfBitmap(*bm);
    b->monoPattern = bm->bitsPixel == 1;
    return NewBrush(b);
}

WINPLAT_API HBRUSH WINAPI CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage) {
    if (!lpPackedDIB) return Invalid<HBRUSH>(nullptr);
    const auto* info = static_cast<const BITMAPINFO*>(lpPackedDIB);
    BITMAPINFOHEADER h;
    std::memcpy(&h, info, sizeof h);
    const size_t header = DibHeaderBytes(h, iUsage);
    if (h.biSize < sizeof(BITMAPINFOHEADER) || header == 0) return Invalid<HBRUSH>(nullptr);
    auto dib = std::make_shared<DibImage>();
    std::string why;
    // In a packed DIB the bits follow the masks and table directly, so the computed header size is
    // both the record length and the offset of the bits. Nothing states the total length, hence
    // SIZE_MAX; compressed bits are then accepted only with a biSizeImage.
    if (!ReadDib(info, header, static_cast<const BYTE*>(lpPackedDIB) + header, SIZE_MAX, iUsage, *dib, why))
        return Invalid<HBRUSH>(nullptr);
    auto b = std::make_shared<BrushObject>();
    b->style = BS_DIBPATTERNPT;
    b->pattern = dib;
    b->usage = iUsage;
    return NewBrush(b);
}

// lbHatch changes its meaning with the style: a hatch number, a bitmap handle or a pointer to a
// packed DIB. For the last, the low word of lbColor is the colour usage. The arguments are checked
// by the functions called here.
WINPLAT_API HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush) {
    if (!plbrush) return Invalid<HBRUSH>(nullptr);
    switch (plbrush->lbStyle) {
        case BS_SOLID: return CreateSolidBrush(plbrush->lbColor);
        case BS_NULL: {
            auto b = std::make_shared<BrushObject>();
            b->style = BS_NULL;
            return NewBrush(b);
        }
        case BS_HATCHED: return CreateHatchBrush(static_cast<int>(plbrush->lbHatch), plbrush->lbColor);
        case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(plbrush->lbHatch));
        case BS_DIBPATTERNPT:
            return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(plbrush->lbHatch), plbrush->lbColor & 0xFFFF);
        default: return Invalid<HBRUSH>(nullptr);
    }
}

WINPLAT_API HGDIOBJ WINAPI GetStockObject(int i) { return StockObject(i); }

// Maps the internal kinds to the public OBJ_ numbers, several kinds sharing one. The cast for pens
// relies on kind() having named the type; a new ObjKind without a case here is reported as an
// invalid handle.
WINPLAT_API DWORD WINAPI GetObjectType(HGDIOBJ h) {
    auto object = GetAnyObject(h);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (object->kind()) {
        case ObjKind::Pen: return std::static_pointer_cast<PenObject>(object)->extended ? OBJ_EXTPEN : OBJ_PEN;
        case ObjKind::Brush: return OBJ_BRUSH;
        case ObjKind::Font: return OBJ_FONT;
        case ObjKind::Bitmap:
        case ObjKind::Surface: return OBJ_BITMAP;
        case ObjKind::LogPalette: return OBJ_PAL;
        case ObjKind::Region: return OBJ_REGION;
        case ObjKind::Dc:
        case ObjKind::DisplayDc:
        case ObjKind::WindowDc: return OBJ_DC;
        case ObjKind::MemoryDc: return OBJ_MEMDC;
        case ObjKind::EnhMetaFile: return OBJ_ENHMETAFILE;
        default: SetLastError(ERROR_INVALID_HANDLE); return 0;
    }
}
