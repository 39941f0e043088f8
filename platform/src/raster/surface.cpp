// Pixel surfaces, clips, raster operations and brushes.
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "raster.h"

namespace plat::raster {

Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.Empty()) return {};
    return r;
}

namespace {

bool ValidDepth(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }

// Channel value of `mask`'s bits in v, widened to 8 bits.
uint32_t Channel(uint32_t v, uint32_t mask) {
    // The zero test must come first: countr_zero of 0 is 32, and shifting a 32-bit value by 32 is
    // undefined. The mask's bits must be contiguous, because bits is a plain count and c is taken
    // as a bits-wide number.
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    uint32_t c = (v & mask) >> shift;
    // Wide channels keep their top 8 bits: a 10-bit 0x3FF shifted right by 2 gives 255.
    if (bits >= 8) return (c >> (bits - 8)) & 0xFF;
    // Repeat the high bits into the low ones, so the largest value is 255.
    uint32_t out = 0;
    int have = 0;
    // Copies of c are appended until at least 8 bits are there, then the surplus low bits are cut.
    // For a 5-bit c of 16, two rounds give 528 in 10 bits, and 528 >> 2 is 132.
    while (have < 8) {
        out = (out << bits) | c;
        have += bits;
    }
    return (out >> (have - 8)) & 0xFF;
}

// Reverse of Channel: the low bits of c8 are cut, not rounded. With mask 0x7C00, 132 becomes 132
// >> 3 = 16 and lands as 0x4000, so a 5-bit value widened by Channel comes back unchanged.
uint32_t ToMask(uint32_t c8, uint32_t mask) {
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const uint32_t c = bits >= 8 ? c8 << (bits - 8) : c8 >> (8 - bits);
    return (c << shift) & mask;
}

}  // namespace

// A refused size, an unknown depth or a failed pixel allocation gives back the default Surface, so
// callers must test Valid() before touching pixels.
Surface Surface::Create(int width, int height, int bpp) {
    Surface s;
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768 || !ValidDepth(bpp)) return s;
    // Rows are padded to a multiple of 4 bytes: 10 pixels at 24 bpp are 240 bits, (240 + 31) / 32
    // is 7.5 units cut to 8 whole ones, so 32 bytes.
    const size_t stride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
    const size_t total = stride * static_cast<size_t>(height);
    // The side limits alone would still let 32768 x 32768 at 32 bpp ask for 4 GiB, so the byte
    // total is capped at 1 GiB as well.
    if (total > (1u << 30)) return s;
    std::shared_ptr<uint8_t[]> store(new (std::nothrow) uint8_t[total]);
    if (!store) return s;
    std::memset(store.get(), 0, total);
    s.store_ = std::move(store);
    s.top_ = s.store_.get();
    s.width_ = width;
    s.height_ = height;
    s.bpp_ = bpp;
    s.stride_ = static_cast<ptrdiff_t>(stride);
    return s;
}

// Wraps memory the caller owns: store_ stays empty, so that memory must outlive the view. A
// negative stride is accepted for rows that run backwards in memory from top.
Surface Surface::View(void* top, int width, int height, int bpp, ptrdiff_t stride) {
    Surface s;
    if (!top || width <= 0 || height <= 0 || !ValidDepth(bpp)) return s;
    const size_t rowBytes = (static_cast<size_t>(width) * bpp + 7) / 8;
    const size_t absStride = static_cast<size_t>(stride < 0 ? -stride : stride);
    // Rows shorter than their pixels would overlap. A single row is exempt, because its stride is
    // not needed to reach another one.
    if (absStride < rowBytes && height > 1) return s;
    s.top_ = static_cast<uint8_t*>(top);
    s.width_ = width;
    s.height_ = height;
    s.bpp_ = bpp;
    s.stride_ = stride;
    return s;
}

Surface Surface::Clone() const {
    Surface c = Create(width_, height_, bpp_);
    if (!c.Valid()) return c;
    const size_t rowBytes = (static_cast<size_t>(width_) * bpp_ + 7) / 8;
    // Rows are copied one at a time because the source stride may be negative or wider than the
    // new one. Copying rowBytes rather than the stride leaves the source's padding unread.
    for (int y = 0; y < height_; ++y) std::memcpy(c.Row(y), Row(y), rowBytes);
    c.palette = palette;
    c.redMask = redMask;
    c.greenMask = greenMask;
    c.blueMask = blueMask;
    return c;
}

// Neither Get nor Set checks x and y, so callers must clip first. Multi-byte pixels of 16 and 24
// bits are stored low byte first.
Pixel Surface::Get(int x, int y) const {
    const uint8_t* row = Row(y);
    switch (bpp_) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts it right by 5.
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
        // The even pixel of a pair sits in the high half of the byte.
        case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
        case 8: return row[x];
        case 16: return static_cast<Pixel>(row[2 * x] | row[2 * x + 1] << 8);
        case 24: {
            const uint8_t* p = row + 3 * static_cast<ptrdiff_t>(x);
            return static_cast<Pixel>(p[0] | p[1] << 8 | p[2] << 16);
        }
        default: {
            uint32_t v;
            // memcpy avoids an unaligned read, since a view may start at an arbitrary address.
            std::memcpy(&v, row + 4 * static_cast<ptrdiff_t>(x), 4);
            return v;
        }
    }
}

// Bits of value above the pixel depth are dropped, so results of Rop2 and Rop3 with stray high
// bits can be passed straight in. At 1 and 4 bpp the neighbours in the same byte are kept.
void Surface::Set(int x, int y, Pixel value) {
    uint8_t* row = Row(y);
    switch (bpp_) {
        case 1: {
            const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
            row[x >> 3] = (value & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
            break;
        }
        case 4: {
            uint8_t& b = row[x >> 1];
            b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (value & 0x0F))
                        : static_cast<uint8_t>((b & 0x0F) | (value & 0x0F) << 4);
            break;
        }
        case 8: row[x] = static_cast<uint8_t>(value); break;
        case 16:
            row[2 * x] = static_cast<uint8_t>(value);
            row[2 * x + 1] = static_cast<uint8_t>(value >> 8);
            break;
        case 24: {
            uint8_t* p = row + 3 * static_cast<ptrdiff_t>(x);
            p[0] = static_cast<uint8_t>(value);
            p[1] = static_cast<uint8_t>(value >> 8);
            p[2] = static_cast<uint8_t>(value >> 16);
            break;
        }
        default: std::memcpy(row + 4 * static_cast<ptrdiff_t>(x), &value, 4);
    }
}

// Going through Set keeps row padding untouched and handles pixels smaller than a byte.
void Surface::Fill(Pixel value) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) Set(x, y, value);
}

Rgb Surface::ToRgb(Pixel v) const {
    switch (bpp_) {
        case 1:
        case 4:
        case 8: {
            const uint32_t i = v & ((1u << bpp_) - 1);
            // The mask drops whatever the palette entry carries in its top byte. An index past the
            // end of a short palette falls through to the grey ramp below.
            if (i < palette.size()) return palette[i] & 0xFFFFFF;
            if (bpp_ == 1) return i ? 0xFFFFFF : 0;
            // Spreads the indexes evenly over 0 to 255: at 4 bpp index 7 gives 7 * 255 / 15 = 119.
            const uint32_t g = i * 255 / ((1u << bpp_) - 1);
            return MakeRgb(g, g, g);
        }
        case 16:
            // One non-zero mask is enough to switch to the surface's own masks, and a channel
            // whose mask is 0 then reads as 0. With no masks the layout is 5-5-5.
            if (redMask | greenMask | blueMask)
                return MakeRgb(Channel(v, redMask), Channel(v, greenMask), Channel(v, blueMask));
            return MakeRgb(Channel(v, 0x7C00), Channel(v, 0x03E0), Channel(v, 0x001F));
        default:
            if (redMask | greenMask | blueMask)
                return MakeRgb(Channel(v, redMask), Channel(v, greenMask), Channel(v, blueMask));
            return MakeRgb(v >> 16, v >> 8, v);
    }
}

// For indexed depths this searches for the nearest colour by squared distance, using ToRgb so that
// both directions agree on what an index means.
Pixel Surface::FromRgb(Rgb c) const {
    const uint32_t r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
    switch (bpp_) {
        case 1:
        case 4:
        case 8: {
            const uint32_t n = 1u << bpp_;
            uint32_t best = 0, bestDistance = UINT32_MAX;
            for (uint32_t i = 0; i < n; ++i) {
                // With a palette, indexes beyond its end are not candidates, although ToRgb would
                // give them a grey.
                if (!palette.empty() && i >= palette.size()) break;
                const Rgb e = ToRgb(i);
                const int dr = static_cast<int>(RedOf(e)) - static_cast<int>(r);
                const int dg = static_cast<int>(GreenOf(e)) - static_cast<int>(g);
                const int db = static_cast<int>(BlueOf(e)) - static_cast<int>(b);
                const uint32_t d = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
                // The strict comparison keeps the lowest index when two entries are equally near.
                if (d < bestDistance) {
                    best = i;
                    bestDistance = d;
                    if (!d) break;
                }
            }
            return best;
        }
        case 16:
            if (redMask | greenMask | blueMask) return ToMask(r, redMask) | ToMask(g, greenMask) | ToMask(b, blueMask);
            return ToMask(r, 0x7C00) | ToMask(g, 0x03E0) | ToMask(b, 0x001F);
        default:
            if (redMask | greenMask | blueMask) return ToMask(r, redMask) | ToMask(g, greenMask) | ToMask(b, blueMask);
            return r << 16 | g << 8 | b;
    }
}

// Gives the visible spans of one scanline as sorted, half-open [first, second) pairs that do not
// overlap. An empty out means nothing on this row may be drawn.
void Clip::Row(int y, const Rect& limit, std::vector<std::pair<int, int>>& out) const {
    out.clear();
    if (y < limit.top || y >= limit.bottom || limit.Empty()) return;
    if (!bounded_) {
        out.emplace_back(limit.left, limit.right);
        return;
    }
    for (const Rect& r : rects_) {
        if (y < r.top || y >= r.bottom) continue;
        const int x0 = std::max(r.left, limit.left), x1 = std::min(r.right, limit.right);
        if (x0 < x1) out.emplace_back(x0, x1);
    }
    // Besides saving the sort, this keeps an empty list away from the resize below, which would
    // otherwise add a span.
    if (out.size() < 2) return;
    std::sort(out.begin(), out.end());
    size_t w = 0;
    for (size_t i = 1; i < out.size(); ++i) {
        // Using <= also joins spans that only touch: [0,5) and [5,9) become [0,9). Overlaps must
        // be merged so that an operation such as s ^ d is not applied twice to a pixel.
        if (out[i].first <= out[w].second)
            out[w].second = std::max(out[w].second, out[i].second);
        else
            out[++w] = out[i];
    }
    out.resize(w + 1);
}

// The box may cover pixels that no rectangle contains, so drawing still needs Row for the exact
// spans.
Rect Clip::Box(const Rect& limit) const {
    if (!bounded_) return limit.Empty() ? Rect{} : limit;
    Rect box{};
    bool any = false;
    for (const Rect& r : rects_) {
        const Rect part = Intersect(r, limit);
        if (part.Empty()) continue;
        // The first part replaces the default box; a union with it would stretch the result to the
        // origin.
        if (!any) {
            box = part;
            any = true;
        } else {
            box = {std::min(box.left, part.left), std::min(box.top, part.top), std::max(box.right, part.right),
                   std::max(box.bottom, part.bottom)};
        }
    }
    return box;
}

Pixel Rop2(int r2, Pixel pen, Pixel dst) {
    // The four bits of r2 - 1 say which pen and destination combinations yield 1. For r2 = 7 the
    // code is 6, which selects ~pen & dst and pen & ~dst, an exclusive or.
    const unsigned code = static_cast<unsigned>(r2 - 1) & 0x0F;
    Pixel out = 0;
    if (code & 1) out |= ~pen & ~dst;
    if (code & 2) out |= ~pen & dst;
    if (code & 4) out |= pen & ~dst;
    if (code & 8) out |= pen & dst;
    return out;
}

Pixel Rop3(uint8_t code, Pixel p, Pixel s, Pixel d) {
    switch (code) {  // the common ones without the minterm walk
        case 0x00: return 0;
        case 0xFF: return ~0u;
        case 0xCC: return s;
        case 0xF0: return p;
        case 0xAA: return d;
        case 0x88: return s & d;
        case 0x66: return s ^ d;
        case 0xEE: return s | d;
        case 0x55: return ~d;
        case 0x5A: return p ^ d;
        default: break;
    }
    Pixel out = 0;
    // Bit i of code is the result for p, s and d taken from bits 2, 1 and 0 of i. Code 0xB8 has
    // bits 3, 4, 5 and 7 set, which gives d where s is 1 and p where s is 0.
    for (int i = 0; i < 8; ++i) {
        if (!((code >> i) & 1)) continue;
        out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return out;
}

// Builds the three-operand code that ignores the source by copying each pen and destination result
// to both source values. For r2 = 7 the entries 1, 3, 4 and 6 are set, giving 0x5A, which Rop3
// treats as p ^ d.
uint8_t Rop3FromRop2(int r2) {
    const unsigned code = static_cast<unsigned>(r2 - 1) & 0x0F;
    uint8_t out = 0;
    for (int i = 0; i < 8; ++i) {
        const int p = (i >> 2) & 1, d = i & 1;
        if ((code >> (p << 1 | d)) & 1) out |= static_cast<uint8_t>(1u << i);
    }
    return out;
}

// False means the brush leaves this pixel alone, and value is then not written.
bool Brush::At(int x, int y, Pixel& value) const {
    switch (kind) {
        case Kind::Null: return false;
        case Kind::Solid: value = color; return true;
        case Kind::Pattern: {
            if (!pattern.Valid()) return false;
            const int w = pattern.width(), h = pattern.height();
            int px = (x - origin.x) % w, py = (y - origin.y) % h;
            // The remainder takes the sign of the dividend, so x - origin.x = -3 with a width of 8
            // gives -3 and is moved to column 5.
            if (px < 0) px += w;
            if (py < 0) py += h;
            // opaque holds one entry per pattern pixel, row by row; when it is empty the whole
            // pattern paints.
            if (!opaque.empty() && !opaque[static_cast<size_t>(py) * w + px]) return false;
            value = pattern.Get(px, py);
            return true;
        }
    }
    return false;
}

Brush SolidBrush(Pixel color) {
    Brush b;
    b.kind = Brush::Kind::Solid;
    b.color = color;
    return b;
}

bool HatchBits(int style, uint8_t rows[8]) {
    if (style < 0 || style > 5) return false;
    for (int y = 0; y < 8; ++y) {
        uint8_t bits = 0;
        for (int x = 0; x < 8; ++x) {
            bool on = false;
            switch (style) {
                case 0: on = y == 0; break;                 // HS_HORIZONTAL
                case 1: on = x == 0; break;                 // HS_VERTICAL
                case 2: on = x == y; break;                 // HS_FDIAGONAL: down to the right
                case 3: on = x + y == 7; break;             // HS_BDIAGONAL: up to the right
                case 4: on = x == 0 || y == 0; break;       // HS_CROSS
                default: on = x == y || x + y == 7; break;  // HS_DIAGCROSS
            }
            // The leftmost column is the high bit, so style 4 gives 0xFF for row 0 and 0x80 for
            // the others.
            if (on) bits |= static_cast<uint8_t>(0x80u >> x);
        }
        rows[y] = bits;
    }
    return true;
}

Brush HatchBrush(int style, Pixel fore, Pixel back, bool transparent) {
    Brush b;
    uint8_t rows[8];
    if (!HatchBits(style, rows)) {
        b.kind = Brush::Kind::Null;
        return b;
    }
    b.kind = Brush::Kind::Pattern;
    // At 32 bpp the pattern keeps fore and back whole, whatever depth their pixel values were made
    // for.
    b.pattern = Surface::Create(8, 8, 32);
    // The mask is made for transparent hatches alone, starting fully opaque; the loop then clears
    // the background pixels.
    if (transparent) b.opaque.assign(64, 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool on = (rows[y] >> (7 - x)) & 1;
            b.pattern.Set(x, y, on ? fore : back);
            if (transparent && !on) b.opaque[static_cast<size_t>(y) * 8 + x] = 0;
        }
    return b;
}

}  // namespace plat::raster
