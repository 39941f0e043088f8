// Blits with ROP3 and masks, stretches, transparent blits and gradient fills.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "raster.h"

namespace plat::raster {

// The order of the tests matters. A destination of 1 bpp without a palette takes the
// compare-with-background path, and a source of the same kind uses the two caller colours. After
// that, a source of 8 bpp or less gets a table, which leaves per-pixel colour conversion to deeper
// sources whose format differs from the destination's.
Xlate Xlate::Between(const Surface& src, const Surface& dst, Pixel mono0, Pixel mono1, Rgb monoBack) {
    Xlate x;
    if (dst.bpp() == 1 && dst.palette.empty() && src.bpp() != 1) {
        x.mode_ = Mode::ToMono;
        // The raw pointer aims into a surface held by a shared pointer, so the translation does
        // not depend on the caller's src object staying alive.
        x.srcCopy_ = std::make_shared<Surface>(src);
        x.src_ = x.srcCopy_.get();
        x.monoBack_ = monoBack & 0xFFFFFF;
        return x;
    }
    if (src.bpp() == 1 && src.palette.empty()) {
        // Mono to mono copies bits unchanged, so mono0 and mono1 play no part here.
        if (dst.bpp() == 1 && dst.palette.empty()) return x;
        x.mode_ = Mode::Table;
        x.table_ = {mono0, mono1};
        return x;
    }
    if (src.bpp() <= 8) {
        x.mode_ = Mode::Table;
        // One entry per possible source value, 256 of them at 8 bpp, so the conversion through RGB
        // is done once per value and not once per pixel.
        const uint32_t n = 1u << src.bpp();
        for (uint32_t i = 0; i < n; ++i) x.table_.push_back(dst.FromRgb(src.ToRgb(i)));
        return x;
    }
    if (src.bpp() == dst.bpp() && src.redMask == dst.redMask && src.greenMask == dst.greenMask &&
        src.blueMask == dst.blueMask)
        return x;
    if ((src.bpp() == 24 || src.bpp() == 32) && (dst.bpp() == 24 || dst.bpp() == 32) &&
        !(src.redMask | src.greenMask | src.blueMask) && !(dst.redMask | dst.greenMask | dst.blueMask))
        return x;  // both 0x00RRGGBB
    x.mode_ = Mode::Color;
    x.srcCopy_ = std::make_shared<Surface>(src);
    x.dstCopy_ = std::make_shared<Surface>(dst);
    // Only the formats are needed, not the pixels: drop the views' pixel pointers from use.
    x.src_ = x.srcCopy_.get();
    x.dst_ = x.dstCopy_.get();
    return x;
}

// An empty table yields the default translation. This keeps the modulo in operator() from dividing
// by zero.
Xlate Xlate::Table(std::vector<Pixel> table) {
    Xlate x;
    if (table.empty()) return x;
    x.mode_ = Mode::Table;
    x.table_ = std::move(table);
    return x;
}

// An empty function is turned away here because calling it later would throw
// std::bad_function_call.
Xlate Xlate::Function(std::function<Pixel(Pixel)> map) {
    Xlate x;
    if (!map) return x;
    x.mode_ = Mode::Function;
    x.map_ = std::move(map);
    return x;
}

// A value past the end of the table wraps round: 5 in a two-entry table picks entry 1. In ToMono,
// a pixel whose 24-bit colour equals monoBack_ becomes 1 and other pixels become 0.
Pixel Xlate::operator()(Pixel v) const {
    switch (mode_) {
        case Mode::Function: return map_(v);
        case Mode::Identity: return v;
        case Mode::Table: return table_[v < table_.size() ? v : v % table_.size()];
        case Mode::Color: return dst_->FromRgb(src_->ToRgb(v));
        case Mode::ToMono: return (src_->ToRgb(v) & 0xFFFFFF) == monoBack_ ? 1 : 0;
    }
    return v;
}

namespace {

// Compares the byte ranges that the two surfaces span. Two views of separate columns in one buffer
// therefore also count as shared, which costs a copy but does not change the result.
bool SameStore(const Surface& a, const Surface& b) {
    if (!a.Valid() || !b.Valid()) return false;
    const auto span = [](const Surface& s) {
        const uint8_t* first = s.Row(0);
        const uint8_t* last = s.Row(s.height() - 1);
        // With a negative stride row 0 has the highest address, hence the min and max. Adding one
        // stride takes in the whole last row: three rows at offsets 16, 8 and 0 give the range 0
        // to 24.
        return std::pair{std::min(first, last), std::max(first, last) + std::abs(s.stride())};
    };
    const auto [a0, a1] = span(a);
    const auto [b0, b1] = span(b);
    return a0 < b1 && b0 < a1;
}

}  // namespace

// Combines pattern, source and destination pixel by pixel inside dstRect, cut down to what the
// surfaces, the mask and the clip cover. srcOrigin and maskOrigin are the pixels that fall on
// dstRect's top left corner. Returns false if the destination or a needed input is missing or the
// copy cannot be created; an empty area counts as success.
bool Blit(Surface& dst, const Rect& dstRect, const BlitArgs& args, const Clip& clip) {
    if (!dst.Valid()) return false;
    const bool mask = args.mask && args.mask->Valid();
    // A set mask bit selects rop and a clear one backRop. Without a valid mask both are the same,
    // so backRop cannot demand a source or brush that goes unused.
    const uint8_t fore = args.rop, back = mask ? args.backRop : args.rop;
    const bool readsSource = RopReadsSource(fore) || RopReadsSource(back);
    const bool readsPattern = RopReadsPattern(fore) || RopReadsPattern(back);
    if (readsSource && (!args.src || !args.src->Valid())) return false;
    if (readsPattern && !args.brush) return false;
    Rect area = Intersect(dstRect, dst.Bounds());
    if (readsSource) {
        // The source's bounds moved into destination coordinates. With dstRect.left 10,
        // srcOrigin.x 3 and a width of 20 it spans 7 to 27, so x = 26 reads source column 19, the
        // last one. Cutting area to it keeps the later Get calls in range.
        const Rect srcArea{dstRect.left + (0 - args.srcOrigin.x), dstRect.top + (0 - args.srcOrigin.y),
                           dstRect.left + (args.src->width() - args.srcOrigin.x),
                           dstRect.top + (args.src->height() - args.srcOrigin.y)};
        area = Intersect(area, srcArea);
    }
    if (mask) {
        const Rect maskArea{dstRect.left - args.maskOrigin.x, dstRect.top - args.maskOrigin.y,
                            dstRect.left + (args.mask->width() - args.maskOrigin.x),
                            dstRect.top + (args.mask->height() - args.maskOrigin.y)};
        area = Intersect(area, maskArea);
    }
    if (area.Empty()) return true;

    // A source that shares the destination's pixels is read from a copy, so overlaps come out right.
    const Surface* src = readsSource ? args.src : nullptr;
    Surface copy;
    if (src && SameStore(*src, dst)) {
        // The copy holds just the visible area, so its pixel (0, 0) is the source pixel for area's
        // corner and not for dstRect's.
        const int sx = args.srcOrigin.x + (area.left - dstRect.left), sy = args.srcOrigin.y + (area.top - dstRect.top);
        copy = Surface::Create(area.Width(), area.Height(), src->bpp());
        if (!copy.Valid()) return false;
        for (int y = 0; y < area.Height(); ++y)
            for (int x = 0; x < area.Width(); ++x) copy.Set(x, y, src->Get(sx + x, sy + y));
        copy.palette = src->palette;
        copy.redMask = src->redMask;
        copy.greenMask = src->greenMask;
        copy.blueMask = src->blueMask;
        src = &copy;
    }
    // Offsets that turn a destination coordinate into a source one. For the copy they count from
    // area, otherwise from dstRect: srcOrigin.x 3 and dstRect.left 10 give -7, so x = 12 reads
    // column 5.
    const int srcDx = src == &copy ? -area.left : args.srcOrigin.x - dstRect.left;
    const int srcDy = src == &copy ? -area.top : args.srcOrigin.y - dstRect.top;
    const int maskDx = args.maskOrigin.x - dstRect.left, maskDy = args.maskOrigin.y - dstRect.top;

    std::vector<std::pair<int, int>> row;
    for (int y = area.top; y < area.bottom; ++y) {
        // Refills row with the half-open x ranges that the clip leaves on this line; the vector is
        // reused from line to line.
        clip.Row(y, area, row);
        for (const auto& [x0, x1] : row) {
            for (int x = x0; x < x1; ++x) {
                const uint8_t rop = mask ? (args.mask->Get(x + maskDx, y + maskDy) ? fore : back) : fore;
                Pixel p = 0, s = 0;
                // When the brush yields no pixel here, the destination pixel stays as it is. The
                // test uses this pixel's own rop, so pixels whose rop ignores the pattern are
                // still written.
                if (RopReadsPattern(rop) && !args.brush->At(x, y, p)) continue;
                if (RopReadsSource(rop)) {
                    s = src->Get(x + srcDx, y + srcDy);
                    // The source alone is translated. The pattern value enters the ROP as the
                    // brush delivers it, so it has to be in the destination's format already.
                    if (args.xlate) s = (*args.xlate)(s);
                }
                const Pixel d = RopReadsDest(rop) ? dst.Get(x, y) : 0;
                dst.Set(x, y, Rop3(rop, p, s, d));
            }
        }
    }
    return true;
}

namespace {

// Source index ranges of each destination index when n source pixels map onto m destination pixels:
// [first, last) with at least one pixel.
void Runs(int n, int m, std::vector<std::pair<int, int>>& runs) {
    runs.resize(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) {
        const int64_t a = static_cast<int64_t>(i) * n / m;
        int64_t b = static_cast<int64_t>(i + 1) * n / m;
        if (b <= a) b = a + 1;
        runs[static_cast<size_t>(i)] = {static_cast<int>(a), static_cast<int>(std::min<int64_t>(b, n))};
    }
}

// Nearest source index of each destination index.
int Nearest(int i, int n, int m) {
    return static_cast<int>((2 * static_cast<int64_t>(i) + 1) * n / (2 * static_cast<int64_t>(m)));
}

}  // namespace

// Builds the visible part of the stretched picture in mid, with a matching mask if there is one,
// and then hands both to Blit for the ROP, the clip and the brush. Since the source is fully read
// before Blit writes, an overlapping source and destination do no harm.
bool Stretch(Surface& dst, const Rect& dstRect, const Rect& srcRect, StretchMode mode, const BlitArgs& args,
             const Clip& clip) {
    if (!dst.Valid()) return false;
    const bool readsSource = RopReadsSource(args.rop) || (args.mask && RopReadsSource(args.backRop));
    // Without a source there is nothing to scale, so the plain blit does the whole job.
    if (!readsSource) return Blit(dst, dstRect, args, clip);
    if (!args.src || !args.src->Valid()) return false;
    const Surface& src = *args.src;
    // Normalise the rectangles; a flipped one mirrors that axis.
    const bool flipX = (dstRect.right < dstRect.left) != (srcRect.right < srcRect.left);
    const bool flipY = (dstRect.bottom < dstRect.top) != (srcRect.bottom < srcRect.top);
    const Rect d{std::min(dstRect.left, dstRect.right), std::min(dstRect.top, dstRect.bottom),
                 std::max(dstRect.left, dstRect.right), std::max(dstRect.top, dstRect.bottom)};
    const Rect s{std::min(srcRect.left, srcRect.right), std::min(srcRect.top, srcRect.bottom),
                 std::max(srcRect.left, srcRect.right), std::max(srcRect.top, srcRect.bottom)};
    if (d.Empty() || s.Empty()) return true;
    const int dw = d.Width(), dh = d.Height(), sw = s.Width(), sh = s.Height();
    // Only the part that can be seen is stretched.
    const Rect visible = clip.Box(Intersect(d, dst.Bounds()));
    if (visible.Empty()) return true;

    const bool halftone = mode == StretchMode::Halftone;
    // Averaging makes colours that a palette may not hold, so halftone works in 32 bpp. The other
    // modes keep the source's format, which lets the caller's xlate still apply to mid's values.
    Surface mid = Surface::Create(visible.Width(), visible.Height(), halftone ? 32 : src.bpp());
    if (!mid.Valid()) return false;
    if (!halftone) {
        mid.palette = src.palette;
        mid.redMask = src.redMask;
        mid.greenMask = src.greenMask;
        mid.blueMask = src.blueMask;
    }
    Surface midMask;
    if (args.mask && args.mask->Valid()) {
        midMask = Surface::Create(visible.Width(), visible.Height(), 1);
        if (!midMask.Valid()) return false;
    }
    std::vector<std::pair<int, int>> xr, yr;
    // The runs cover the full stretched size, not just the visible part, so clipping does not
    // change which source pixels a destination pixel gets.
    Runs(sw, dw, xr);
    Runs(sh, dh, yr);
    // Returns false and leaves out untouched for a point outside the source. In the nearest-pixel
    // branch such a point therefore stays 0.
    const auto srcPixel = [&](int sx, int sy, Pixel& out) {
        if (sx < 0 || sy < 0 || sx >= src.width() || sy >= src.height()) return false;
        out = src.Get(sx, sy);
        return true;
    };
    for (int y = visible.top; y < visible.bottom; ++y) {
        // Mirroring is done on the index within the unclipped rectangle: with dh = 10, the top
        // line takes index 9.
        const int iy = flipY ? dh - 1 - (y - d.top) : y - d.top;
        for (int x = visible.left; x < visible.right; ++x) {
            const int ix = flipX ? dw - 1 - (x - d.left) : x - d.left;
            Pixel out = 0;
            // Enlarging on both axes leaves nothing to combine, so the AND and OR modes also take
            // the nearest pixel.
            if (mode == StretchMode::ColorOnColor || (dw >= sw && dh >= sh && !halftone)) {
                srcPixel(s.left + Nearest(ix, sw, dw), s.top + Nearest(iy, sh, dh), out);
            } else if (halftone) {
                uint64_t r = 0, g = 0, b = 0, n = 0;
                // The axes are decided separately: an enlarged or unscaled one contributes its
                // single nearest pixel, a shrunk one its whole run.
                const auto [x0, x1] = dw >= sw ? std::pair{Nearest(ix, sw, dw), Nearest(ix, sw, dw) + 1} : xr[ix];
                const auto [y0, y1] = dh >= sh ? std::pair{Nearest(iy, sh, dh), Nearest(iy, sh, dh) + 1} : yr[iy];
                for (int yy = y0; yy < y1; ++yy)
                    for (int xx = x0; xx < x1; ++xx) {
                        Pixel v;
                        if (!srcPixel(s.left + xx, s.top + yy, v)) continue;
                        const Rgb c = src.ToRgb(v);
                        r += RedOf(c);
                        g += GreenOf(c);
                        b += BlueOf(c);
                        ++n;
                    }
                // n counts the pixels found inside the source, so the average is not darkened by
                // missing ones, and a run wholly outside keeps 0. Adding n / 2 rounds: 10 and 13
                // sum to 23, and (23 + 1) / 2 gives 12.
                if (n)
                    out = mid.FromRgb(MakeRgb(static_cast<uint32_t>((r + n / 2) / n),
                                              static_cast<uint32_t>((g + n / 2) / n),
                                              static_cast<uint32_t>((b + n / 2) / n)));
            } else {
                const bool andRuns = mode == StretchMode::BlackOnWhite;
                // The start value is neutral for its operator: all ones for AND, zero for OR. The
                // operators work on raw pixel values, so on a 1 bpp run of 1, 0, 1 the AND gives 0
                // and the OR gives 1.
                Pixel acc = andRuns ? ~0u : 0;
                const auto [x0, x1] = dw >= sw ? std::pair{Nearest(ix, sw, dw), Nearest(ix, sw, dw) + 1} : xr[ix];
                const auto [y0, y1] = dh >= sh ? std::pair{Nearest(iy, sh, dh), Nearest(iy, sh, dh) + 1} : yr[iy];
                for (int yy = y0; yy < y1; ++yy)
                    for (int xx = x0; xx < x1; ++xx) {
                        Pixel v;
                        if (!srcPixel(s.left + xx, s.top + yy, v)) continue;
                        acc = andRuns ? (acc & v) : (acc | v);
                    }
                out = acc;
            }
            mid.Set(x - visible.left, y - visible.top, out);
            if (midMask.Valid()) {
                // The mask lines up with the source rectangle from maskOrigin on.
                const int ax = args.maskOrigin.x + Nearest(ix, sw, dw), ay = args.maskOrigin.y + Nearest(iy, sh, dh);
                // Points outside the mask count as 0 and so take backRop. ix and iy are already
                // mirrored, so the mask flips together with the source, and it is sampled by
                // nearest pixel in every mode because its bits cannot be averaged.
                Pixel m = 0;
                if (ax >= 0 && ay >= 0 && ax < args.mask->width() && ay < args.mask->height())
                    m = args.mask->Get(ax, ay);
                midMask.Set(x - visible.left, y - visible.top, m);
            }
        }
    }
    // Declared outside the branch because xlate may point to it until Blit returns.
    Xlate between;
    const Xlate* xlate = args.xlate;
    if (halftone) {
        // The averaged colours still need the destination's format; a caller's table only fits the source.
        between = Xlate::Between(mid, dst);
        xlate = &between;
    }
    // mid already starts at visible's corner, hence the zero origins. The brush and both ROPs
    // carry over unchanged, and Blit asks the brush for destination coordinates, so the pattern is
    // not scaled.
    BlitArgs next = args;
    next.src = &mid;
    next.srcOrigin = {0, 0};
    next.xlate = xlate;
    // A null mask makes Blit use rop throughout.
    next.mask = midMask.Valid() ? &midMask : nullptr;
    next.maskOrigin = {0, 0};
    return Blit(dst, visible, next, clip);
}

// Pixels whose colour equals transparent leave the destination alone. The comparison is made on
// 24-bit RGB before xlate is applied, so it works for palette sources too. The rectangles may be
// reversed, as in Stretch.
bool TransparentBlit(Surface& dst, const Rect& dstRect, const Surface& src, const Rect& srcRect, Rgb transparent,
                     const Xlate* xlate, const Clip& clip) {
    if (!dst.Valid() || !src.Valid()) return false;
    const Rect d{std::min(dstRect.left, dstRect.right), std::min(dstRect.top, dstRect.bottom),
                 std::max(dstRect.left, dstRect.right), std::max(dstRect.top, dstRect.bottom)};
    const Rect visible = clip.Box(Intersect(d, dst.Bounds()));
    if (visible.Empty()) return true;
    // Stretch the source and a mask of its opaque pixels together, then copy through the mask.
    Surface mask = Surface::Create(src.width(), src.height(), 1);
    if (!mask.Valid()) return false;
    transparent &= 0xFFFFFF;
    // The mask has the source's full size, so one pair of coordinates addresses both.
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) mask.Set(x, y, (src.ToRgb(src.Get(x, y)) & 0xFFFFFF) != transparent);
    BlitArgs args;
    args.src = &src;
    args.xlate = xlate;
    args.mask = &mask;
    // Stretch counts mask positions from the lower corner of the normalised source rectangle, so a
    // srcRect running from 40 to 8 needs 8 here.
    args.maskOrigin = {srcRect.left < srcRect.right ? srcRect.left : srcRect.right,
                       srcRect.top < srcRect.bottom ? srcRect.top : srcRect.bottom};
    // 0xCC copies the source where the mask is set; 0xAA writes the destination's own value back
    // elsewhere.
    args.rop = 0xCC;
    args.backRop = 0xAA;
    // ColorOnColor picks one source pixel by the same rule as the mask. Averaging would mix the
    // transparent colour into the edges.
    return Stretch(dst, dstRect, srcRect, StretchMode::ColorOnColor, args, clip);
}

namespace {

// Interpolates 16-bit channels and keeps the high byte: from 0 to 65280 at t = 1 of n = 4 gives
// 16320, which becomes 63. The signed difference allows for b below a, and an empty length returns
// the start colour instead of dividing by zero.
uint32_t Lerp(uint32_t a, uint32_t b, int64_t t, int64_t n) {
    if (n <= 0) return a >> 8;
    const int64_t v = static_cast<int64_t>(a) + (static_cast<int64_t>(b) - static_cast<int64_t>(a)) * t / n;
    return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 0xFFFF)) >> 8;
}

}  // namespace

// Fills the rectangle between two corners given in either order, with colour changing along one
// axis.
void GradientRect(Surface& dst, const Vertex& a, const Vertex& b, bool vertical, const Clip& clip) {
    if (!dst.Valid()) return;
    const Vertex& lo = vertical ? (a.y <= b.y ? a : b) : (a.x <= b.x ? a : b);
    // Compares addresses, not values, so hi is the other vertex even when both have equal
    // coordinates.
    const Vertex& hi = &lo == &a ? b : a;
    const Rect r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    const Rect area = Intersect(r, dst.Bounds());
    if (area.Empty()) return;
    const int64_t n = vertical ? r.Height() : r.Width();
    std::vector<std::pair<int, int>> row;
    for (int y = area.top; y < area.bottom; ++y) {
        clip.Row(y, area, row);
        for (const auto& [x0, x1] : row)
            for (int x = x0; x < x1; ++x) {
                // Measured from the unclipped edge, so clipping does not shift the colours. t runs
                // from 0 to at most n - 1, so the last line falls one step short of hi's colour.
                const int64_t t = vertical ? y - r.top : x - r.left;
                dst.Set(x, y,
                        dst.FromRgb(MakeRgb(Lerp(lo.red, hi.red, t, n), Lerp(lo.green, hi.green, t, n),
                                            Lerp(lo.blue, hi.blue, t, n))));
            }
    }
}

// Takes the covered pixels from the polygon scanner and colours each by its barycentric weights,
// the share each corner has in that point.
void GradientTriangle(Surface& dst, const Vertex& a, const Vertex& b, const Vertex& c, const Clip& clip) {
    if (!dst.Valid()) return;
    const PointFix pts[3] = {{a.x * 16, a.y * 16}, {b.x * 16, b.y * 16}, {c.x * 16, c.y * 16}};
    const int count = 3;
    const auto spans = ScanPolygons(pts, std::span<const int>(&count, 1), FillMode::Alternate, dst.Bounds());
    // Twice the signed area of the triangle. It is zero when the corners lie on one line, and the
    // weights below divide by it. Its sign cancels in them, so either winding order works.
    const double det = static_cast<double>(b.x - a.x) * (c.y - a.y) - static_cast<double>(c.x - a.x) * (b.y - a.y);
    if (det == 0) return;
    std::vector<std::pair<int, int>> row;
    int rowY = INT32_MIN;
    for (const Span& s : spans) {
        // Spans on the same line share one clip lookup. The start value of rowY makes the first
        // span load its row.
        if (s.y != rowY) {
            rowY = s.y;
            clip.Row(s.y, dst.Bounds(), row);
        }
        for (const auto& [c0, c1] : row)
            for (int x = std::max(c0, s.x0); x < std::min(c1, s.x1); ++x) {
                // For corners (0,0), (4,0), (0,4), det is 16; the point (1,1) gets wb = 4/16 and
                // wc = 4/16, which leaves wa = 0.5.
                const double wb =
                    ((x - a.x) * static_cast<double>(c.y - a.y) - (c.x - a.x) * static_cast<double>(s.y - a.y)) / det;
                const double wc =
                    ((b.x - a.x) * static_cast<double>(s.y - a.y) - (x - a.x) * static_cast<double>(b.y - a.y)) / det;
                const double wa = 1 - wb - wc;
                const auto mix = [&](uint16_t ca, uint16_t cb, uint16_t cc) {
                    // A point slightly outside the triangle has a negative weight, so the sum is
                    // clamped before the cast to unsigned.
                    const double v = wa * ca + wb * cb + wc * cc;
                    return static_cast<uint32_t>(std::clamp(v, 0.0, 65535.0)) >> 8;
                };
                dst.Set(x, s.y,
                        dst.FromRgb(MakeRgb(mix(a.red, b.red, c.red), mix(a.green, b.green, c.green),
                                            mix(a.blue, b.blue, c.blue))));
            }
    }
}

}  // namespace plat::raster
