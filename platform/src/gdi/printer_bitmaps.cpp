// Bitmaps on printer DCs. A blit's source (a DIB, or the pixels of a memory DC) becomes an engine bitmap
// over the same bits with a colour translation to the device's RGB; the destination and source
// rectangles are mapped to device pixels; and the call goes to the core's hooked entry point as GDI picks
// it: SRCCOPY at 1:1 to DrvCopyBits, other 1:1 raster operations to DrvBitBlt, stretched or mirrored
// SRCCOPY to DrvStretchBlt, other stretches to DrvStretchBltROP, gradients to DrvGradientFill. Where the
// core does not hook a call or declines it, the engine's service of the same name takes it.
#include "printer_bitmaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "../engine/draw_engine.h"
#include "../raster/raster.h"
#include "draw_objects.h"
#include "printer_dc.h"
#include "screen_dc.h"

namespace plat::gdi {

// printer_draw.cpp: the DC's brush as a brush object for the core.
bool MakeBrush(const DcObject& dc, const std::shared_ptr<SelectableObject>& object, EngineBrush& out);

namespace {

// Sets the thread's last error and hands back the given value, so a refusal fits in one return
// statement. The type is named at the call, as in Fail<BOOL>(code, FALSE), because FALSE alone
// would deduce to int.
template <class T>
T Fail(DWORD code, T value) {
    SetLastError(code);
    return value;
}

// Device coordinates are held within plus or minus 67,108,864 (2 to the 26th). The difference of
// two such values is at most 2 to the 27th, so widths and offsets worked out from them still fit a
// LONG.
constexpr LONG kCoordLimit = 1 << 26;
// The ceiling for one temporary bitmap, 1 GiB, tested in NewRgbBits before anything is allocated.
constexpr size_t kMaxTempBytes = size_t(1) << 30;

// NaN is the one value that differs from itself and becomes 0. Everything else is clamped before
// lround, so huge or infinite results of a mapping still give a valid LONG. Halves go away from
// zero: 2.5 gives 3 and -2.5 gives -3.
LONG Round(double v) {
    if (!(v == v)) return 0;
    return static_cast<LONG>(std::lround(std::clamp(v, -double(kCoordLimit), double(kCoordLimit))));
}

// A mirrored rectangle covers the same pixels as its ordered form: left 10, right 4 becomes left
// 4, right 10. Intersect, Inside and Empty expect this form.
RECTL Ordered(const RECTL& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

// Rectangles that do not meet give a result whose right is at or before its left, or bottom at or
// before its top. Each use here is therefore followed by a test with Empty.
RECTL Intersect(const RECTL& a, const RECTL& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// A rectangle that runs backwards counts as empty too, so mirrored destinations are tested by
// comparing their edges for equality instead.
bool Empty(const RECTL& r) { return r.right <= r.left || r.bottom <= r.top; }

// Shared edges count as inside, since right and bottom are exclusive in both rectangles.
bool Inside(const RECTL& r, const RECTL& box) {
    return r.left >= box.left && r.top >= box.top && r.right <= box.right && r.bottom <= box.bottom;
}

// The pixels a blit reads: rows of `stride` bytes from `bits` (the buffer's start; its first row is the
// top one unless bottomUp), coloured by a table (1, 4, 8 bits a pixel) or by channel masks (16 and 32
// bits; zero for the defaults, 5-5-5 and 8-8-8).
struct SourceBits {
    const BYTE* bits = nullptr;
    // The stride is a positive byte count with the row padding included. The direction of the rows
    // lies in bottomUp alone.
    LONG width = 0, height = 0, stride = 0;
    WORD bpp = 0;
    bool bottomUp = false;
    // May hold fewer entries than the pixel depth allows; EngineSource::Make fills up the rest.
    std::vector<ULONG> colors;  // COLORREFs
    DWORD masks[3] = {0, 0, 0};
    std::shared_ptr<const void> keep;  // owns the bits for the call
};

// An engine bitmap over a source's bits, with the translation of its pixels to device colours.
class EngineSource {
public:
    EngineSource() = default;
    // The object owns an engine surface that its destructor deletes, so a copy would delete the
    // same surface twice.
    EngineSource(const EngineSource&) = delete;
    EngineSource& operator=(const EngineSource&) = delete;
    // The lock is given back before the surface is deleted. Each member is tested by itself
    // because Make can fail after creating the bitmap but before locking it. The pixels go last:
    // keep_ is released after this body has run.
    ~EngineSource() {
        if (so_) EngUnlockSurface(so_);
        if (handle_) EngDeleteSurface(handle_);
    }
    // Builds the surface in steps (bitmap, lock, colour translation) and returns false at the
    // first that fails, leaving the destructor to undo what was done. It expects a fresh object,
    // since handle_ and so_ are simply overwritten.
    bool Make(const SourceBits& s) {
        keep_ = s.keep;
        width = s.width;
        height = s.height;
        // The engine bitmap uses the caller's bits in place rather than a copy, which is why keep_
        // was taken first. The flag tells the engine which end of the picture the first row in
        // memory is.
        HBITMAP b = EngCreateBitmap(SIZEL{s.width, s.height}, s.stride, BitmapFormatOf(s.bpp),
                                    s.bottomUp ? 0 : BMF_TOPDOWN, const_cast<BYTE*>(s.bits));
        if (!b) return false;
        handle_ = reinterpret_cast<HSURF>(b);
        so_ = EngLockSurface(handle_);
        if (!so_) return false;
        if (s.bpp <= 8) {
            std::vector<ULONG> table(s.colors);
            // The table gets exactly one entry for each possible pixel value. A 4-bit source with
            // 10 colours is filled up with six black entries to 16, so pixel value 12 still finds
            // one; surplus entries are cut off.
            table.resize(size_t(1) << s.bpp, 0);
            xlate.SetTable(std::move(table));
        } else if (s.bpp == 24) {
            // 24-bit pixels have no table or masks; their bytes lie blue, green, red in memory.
            xlate.SetDirect(PAL_BGR);
        } else {
            DWORD m[3] = {s.masks[0], s.masks[1], s.masks[2]};
            // Three zero masks mean that none were given, so the default layout for the depth is
            // put in: five bits a channel at 16 bits, eight bits a channel at 32.
            if (!m[0] && !m[1] && !m[2]) {
                if (s.bpp == 16) {
                    m[0] = 0x7C00;
                    m[1] = 0x03E0;
                    m[2] = 0x001F;
                } else {
                    m[0] = 0xFF0000;
                    m[1] = 0x00FF00;
                    m[2] = 0x0000FF;
                }
            }
            // The common 32-bit layout is announced as plain blue-green-red order instead of as
            // bit fields. Other layouts carry their masks along.
            if (s.bpp == 32 && m[0] == 0xFF0000 && m[1] == 0x00FF00 && m[2] == 0x0000FF)
                xlate.SetDirect(PAL_BGR);
            else
                xlate.SetDirect(PAL_BITFIELDS, m[0], m[1], m[2]);
        }
        return true;
    }
    SURFOBJ* so() const { return so_; }
    EngineXlate xlate;
    LONG width = 0, height = 0;

private:
    HSURF handle_ = nullptr;
    SURFOBJ* so_ = nullptr;
    // Declared as a member so that it outlives the destructor's body: the bits stay valid until
    // the surface over them is gone.
    std::shared_ptr<const void> keep_;
};

// The colours of a DIB's table, DIB_PAL_COLORS indexes through the DC's palette.
std::vector<ULONG> DibColors(const DcState& s, const DibImage& d) {
    std::vector<ULONG> out;
    // Palette indexes win over the DIB's own colours when both are there.
    if (!d.paletteIndexes.empty()) {
        auto pal = s.palette.as<LogPaletteObject>();
        for (WORD i : d.paletteIndexes) {
            // An index past the end of the palette, or a DC whose palette object is not a logical
            // palette, gives black instead of reading beyond the entries.
            const PALETTEENTRY e = pal && i < pal->entries.size() ? pal->entries[i] : PALETTEENTRY{0, 0, 0, 0};
            out.push_back(RGB(e.peRed, e.peGreen, e.peBlue));
        }
        return out;
    }
    for (const RGBQUAD& q : d.colors) out.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
    return out;
}

// A bottom-up DIB reaches the driver as a bottom-up bitmap (its bottom row first in memory, a negative
// row pitch), as the application gave it: the driver's choice of compression reads that.
SourceBits FromDib(const DcState& s, std::shared_ptr<const DibImage> d) {
    SourceBits b;
    // This points into the image that d holds. Moving d into keep later moves the reference and
    // not the pixels, so the pointer stays good.
    b.bits = d->bits.data();
    b.width = d->width;
    b.height = d->height;
    b.stride = d->stride;
    b.bpp = d->bitCount;
    b.colors = DibColors(s, *d);
    std::copy(d->masks, d->masks + 3, b.masks);
    // A single row reads the same in either direction, so it needs no reversed copy and goes on to
    // the code below with its flag unchanged.
    if (d->bottomUp && d->height > 1) {
        auto rows = std::make_shared<std::vector<BYTE>>();
        // DibImage has its rows top first, so a true bottom-up bitmap needs a reversed copy. If
        // that cannot be allocated, bottomUp stays false, which matches the rows as they lie: the
        // picture is still right, and just the orientation the driver sees differs.
        try {
            rows->resize(d->bits.size());
        } catch (const std::bad_alloc&) {
            b.keep = std::move(d);  // short of memory: the rows as they are, top first
            return b;
        }
        const size_t stride = static_cast<size_t>(d->stride);
        // Row y goes to slot height - 1 - y. With three rows, row 0 is written to slot 2 and row 2
        // to slot 0, which makes the bottom row the first in memory.
        for (LONG y = 0; y < d->height; ++y)
            std::memcpy(rows->data() + static_cast<size_t>(d->height - 1 - y) * stride, d->Row(y), stride);
        b.bits = rows->data();
        b.bottomUp = true;
        b.keep = std::move(rows);
        return b;
    }
    b.bottomUp = d->bottomUp;
    b.keep = std::move(d);
    return b;
}

// 24-bit pixels of the given size, white, for the device's own surface as a source: reading a printer's
// page gives white, as the core's DrvCopyBits says.
SourceBits WhiteBits(LONG width, LONG height) {
    SourceBits b;
    // At least one pixel each way, so a rectangle that rounded to nothing still yields a bitmap
    // the engine can be asked to create.
    b.width = std::max<LONG>(1, width);
    b.height = std::max<LONG>(1, height);
    b.bpp = 24;
    // Rows are padded to a multiple of four bytes: a width of 5 takes 15 bytes, and (15 + 3) & ~3
    // gives 16.
    b.stride = static_cast<LONG>((static_cast<size_t>(b.width) * 3 + 3) & ~size_t(3));
    auto store =
        std::make_shared<std::vector<BYTE>>(static_cast<size_t>(b.stride) * static_cast<size_t>(b.height), 0xFF);
    b.bits = store->data();
    b.keep = store;
    return b;
}

// The selected bitmap (or the window pixels) of a screen DC as a source. One-bit pixels without colours
// take the destination's text (0) and background (1) colours, as GDI gives monochrome bitmaps.
bool ScreenSource(const std::shared_ptr<ScreenDc>& src, const DcState& dest, SourceBits& out, POINT& origin) {
    // The pixels are used where they are. Target supplies the surface and the offset from the DC's
    // device coordinates to the surface's pixels, which OpenSource adds to the rectangle.
    raster::Surface pixels;
    RECT area;
    if (!src->Target(pixels, origin, area) || !pixels.Valid()) return false;
    out.width = pixels.width();
    out.height = pixels.height();
    out.bpp = static_cast<WORD>(pixels.bpp());
    const ptrdiff_t stride = pixels.stride();
    out.bottomUp = stride < 0;
    // A negative stride means that each next row lies lower in memory. It is split into a positive
    // size and the bottomUp flag, the form EngineSource and RawPixel work with.
    out.stride = static_cast<LONG>(stride < 0 ? -stride : stride);
    // The bits must point at the lowest address. With a negative stride that is where the last row
    // starts, not row 0.
    out.bits = stride < 0 ? pixels.Row(pixels.height() - 1) : pixels.Row(0);
    if (out.bpp <= 8) {
        if (!pixels.palette.empty()) {
            out.colors.assign(pixels.palette.begin(), pixels.palette.end());
        } else if (out.bpp == 1) {
            // The masks drop the top byte of a COLORREF, so what remains is a plain red, green and
            // blue value.
            out.colors = {dest.textColor & 0xFFFFFFu, dest.bkColor & 0xFFFFFFu};
        } else {
            // With no palette, deeper indexed pixels are read as an even grey ramp from black to
            // white. At 4 bits there are 16 steps, and value 8 becomes 8 * 255 / 15 = 136; at 8
            // bits the value is its own grey.
            const size_t n = size_t(1) << out.bpp;
            for (size_t i = 0; i < n; ++i) {
                const BYTE v = static_cast<BYTE>(i * 255 / (n - 1));
                out.colors.push_back(RGB(v, v, v));
            }
        }
    }
    // Masks that are all zero are passed on as they are; EngineSource::Make then takes the
    // defaults for the depth.
    out.masks[0] = pixels.redMask;
    out.masks[1] = pixels.greenMask;
    out.masks[2] = pixels.blueMask;
    // Holds a reference to the source DC for as long as the blit uses its pixels.
    out.keep = src;
    return true;
}

// True when the mapping keeps horizontal lines horizontal and vertical ones vertical, so a
// rectangle stays a rectangle. Scaling and mirroring pass; a quarter turn does not, as its scale
// sits in m12 and m21.
bool Axial(const Matrix& m) { return m.m12 == 0 && m.m21 == 0; }

Region KeptArea(const RECTL& src, const RECTL& dst, const std::function<bool(LONG, LONG)>& kept, bool& any, bool& all);

// The device area a DIB's given pixels cover when src is drawn onto dst: pixels a run-length DIB leaves
// out are not drawn, as on Windows. False when none of them is given; shape stays null when all are.
bool SkippedShape(const DibImage& dib, const RECTL& src, const RECTL& dst, Region& area, const Region*& shape) {
    // With no skipped pixels the shape stays null, which spares the scan of every pixel and leaves
    // the clip as it was.
    if (dib.skipped.empty()) return true;
    bool any = false, all = true;
    area = KeptArea(
        src, dst, [&](LONG x, LONG y) { return !dib.Skipped(x, y); }, any, all);
    // The shape points into the caller's region, which must therefore live until the blit has been
    // routed.
    if (!all) shape = &area;
    return any;
}

// A logical rectangle in device pixels; it runs backwards along an axis the mapping (or a negative
// extent) mirrors.
RECTL DeviceRect(const Matrix& m, double x, double y, double w, double h) {
    // Both corners are mapped and rounded on their own, rather than a corner and a size, so
    // neighbours meet without a gap. At a scale of 1.5, spans 0 to 3 and 3 to 6 become 0 to 5 and
    // 5 to 9. Callers check Axial first, since two corners cannot describe a turned rectangle.
    const DPoint a = m.Apply({x, y}), z = m.Apply({x + w, y + h});
    return {Round(a.x), Round(a.y), Round(z.x), Round(z.y)};
}

// Cuts the source rectangle (ordered) to the source's pixels, moving the destination's edges (which may
// run backwards) in proportion.
void CutToSource(RECTL& src, RECTL& dst, LONG width, LONG height) {
    // The scales are taken before any edge moves, so all four cuts use the original proportion.
    // They are negative along a mirrored axis, and the lower bound of 1 avoids a division by zero
    // for an empty source.
    const double sx = double(dst.right - dst.left) / std::max<LONG>(1, src.right - src.left);
    const double sy = double(dst.bottom - dst.top) / std::max<LONG>(1, src.bottom - src.top);
    if (src.left < 0) {
        dst.left += Round(-src.left * sx);
        src.left = 0;
    }
    // Source 0 to 200 on a bitmap 100 wide, drawn at 0 to 50, has a scale of 0.25: the right edge
    // moves back by 25 and the target becomes 0 to 25. Mirrored, at 50 to 0, it becomes 50 to 25.
    // A source wholly outside ends up empty, which callers test.
    if (src.right > width) {
        dst.right -= Round((src.right - width) * sx);
        src.right = width;
    }
    if (src.top < 0) {
        dst.top += Round(-src.top * sy);
        src.top = 0;
    }
    if (src.bottom > height) {
        dst.bottom -= Round((src.bottom - height) * sy);
        src.bottom = height;
    }
}

// Ready to draw: a page is open and the surface is the record's.
bool Drawable(const DcObject& dc) {
    // Also guards the pointers the drawing code follows next. PrinterPatBlt recognises this
    // failure by its error code, so the code must stay distinct from a core's refusal.
    if (!dc.pageOpen || !dc.rec.pso || !dc.rec.surface) {
        SetLastError(ERROR_INVALID_PRINTER_STATE);
        return false;
    }
    return true;
}

// One blit on the device, in device pixels.
struct Blit {
    // The pointers in a Blit are borrowed: the source, the mask and the shape must outlive the
    // call to Route.
    EngineSource* src = nullptr;  // none for raster operations that read no source
    RECTL dst{};                  // runs backwards along a mirrored axis
    RECTL srcRect{};              // ordered, inside the source
    // The low byte is the operation where a mask bit is 1 and the next byte the one where it is 0.
    // 0xCCCC copies the source in both cases, as SRCCOPY does.
    ULONG rop4 = 0xCCCC;
    SURFOBJ* mask = nullptr;
    POINTL maskShift{};             // the mask's point for the source rectangle's top-left, less that corner
    const Region* shape = nullptr;  // drawn only inside it as well as the clip
};

// Neutral settings: a gamma of 10000 means no correction, black and white references at the ends
// of their range, and zero for contrast, brightness, colour and tint.
COLORADJUSTMENT DefaultColorAdjustment() {
    COLORADJUSTMENT ca{};
    ca.caSize = sizeof ca;
    ca.caIlluminantIndex = ILLUMINANT_DEVICE_DEFAULT;
    ca.caRedGamma = ca.caGreenGamma = ca.caBlueGamma = 10000;
    ca.caReferenceBlack = 0;
    ca.caReferenceWhite = 10000;
    return ca;
}

// Sends a blit to the core (or the engine). Called under the selection lock.
BOOL Route(DcObject& dc, const Blit& b) {
    // TRUE also covers a blit that had nothing to draw. FALSE comes from a DC that is not ready or
    // from the engine's service, since a core that declines falls through to that service.
    if (!Drawable(dc)) return FALSE;
    const RECTL surface{0, 0, dc.rec.surface->size.cx, dc.rec.surface->size.cy};
    Region shaped;
    const Region* clipRegion = dc.state.clip.get();
    // The shape narrows the DC's clip region, or stands in for it when the DC has none. The
    // combined region is a local of this function because clipRegion points at it until the clip
    // is built.
    if (b.shape) {
        shaped = clipRegion ? Region::Combine(*clipRegion, *b.shape, RGN_AND) : *b.shape;
        clipRegion = &shaped;
    }
    // The second clip is built on demand in clipFor. Both live in this scope because the core
    // receives pointers to them.
    EngineClip clip, trivial;
    if (!MakeClip(clip, clipRegion, surface)) return TRUE;  // nothing of it is visible

    // Splits the operation into its masked and unmasked halves; a brush is needed if either one
    // reads the pattern.
    const BYTE fore = static_cast<BYTE>(b.rop4 & 0xFF), back = static_cast<BYTE>((b.rop4 >> 8) & 0xFF);
    EngineBrush brush;
    BRUSHOBJ* pbo = nullptr;
    if (raster::RopReadsPattern(fore) || raster::RopReadsPattern(back)) {
        if (!MakeBrush(dc, dc.state.brush.object(), brush)) return TRUE;  // a null brush paints nothing
        pbo = &brush.bo;
    }
    POINTL brushOrg{dc.state.brushOrg.x, dc.state.brushOrg.y};
    SURFOBJ* pso = dc.rec.pso;
    SURFOBJ* psrc = b.src ? b.src->so() : nullptr;
    XLATEOBJ* pxlo = b.src ? &b.src->xlate.xo : nullptr;
    const FLONG hooks = dc.rec.surface->hooks;
    const RECTL d = Ordered(b.dst);
    const bool mirrored = b.dst.right < b.dst.left || b.dst.bottom < b.dst.top;
    // A mirrored blit counts as a stretch even at equal size, as the 1:1 calls cannot flip.
    // Without a source there is nothing to scale, so pattern operations take the 1:1 path.
    const bool stretch = b.src && (mirrored || d.right - d.left != b.srcRect.right - b.srcRect.left ||
                                   d.bottom - d.top != b.srcRect.bottom - b.srcRect.top);
    // A clip of one rectangle that holds the whole drawing is no clip.
    auto clipFor = [&](const RECTL& area) -> CLIPOBJ* {
        if (clip.co.iDComplexity == DC_RECT && Inside(area, clip.co.rclBounds)) {
            MakeClip(trivial, nullptr, surface);
            return &trivial.co;
        }
        return &clip.co;
    };
    // Clears what earlier calls left behind, so an error found after a failure comes from this
    // blit. PrinterPatBlt depends on this when it looks for ERROR_INVALID_PRINTER_STATE.
    SetLastError(ERROR_SUCCESS);

    if (!stretch) {
        // 1:1: the target cut to the clip's bounds, the source point moving with it.
        const LONG dx = b.src ? b.srcRect.left - d.left : 0, dy = b.src ? b.srcRect.top - d.top : 0;
        // With the target at 100 and the source rectangle at 20, dx is -80. If the clip starts at
        // 150, the cut target starts there and the source point becomes 150 - 80 = 70, so the same
        // pixels land in the same places.
        RECTL cut = Intersect(d, clip.co.rclBounds);
        // The source's own extent, moved into device coordinates, limits the target too. With dx
        // at -80 and a source 200 wide, only device columns 80 to 280 have pixels to read.
        if (b.src) cut = Intersect(cut, RECTL{-dx, -dy, b.src->width - dx, b.src->height - dy});
        if (Empty(cut)) return TRUE;
        POINTL sp{cut.left + dx, cut.top + dy};
        // The mask follows the cut through maskShift. Without a source, dx and dy are 0, so sp is
        // the device corner itself and the shift is measured from the target instead.
        POINTL mp{sp.x + b.maskShift.x, sp.y + b.maskShift.y};
        CLIPOBJ* pco = clipFor(cut);
        // A core that returns FALSE here is not offered the same copy again as a BitBlt; the
        // engine's copy takes it. A core without this hook gets a plain copy through the BitBlt
        // hook below.
        if (b.src && b.rop4 == 0xCCCC && (hooks & HOOK_COPYBITS)) {
            auto f = dc.core->Get<PFN_DrvCopyBits>(INDEX_DrvCopyBits);
            if (f && f(pso, psrc, pco, pxlo, &cut, &sp)) return TRUE;
            return EngCopyBits(pso, psrc, pco, pxlo, &cut, &sp);
        }
        if (hooks & HOOK_BITBLT) {
            auto f = dc.core->Get<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
            // Points without a surface to go with them are passed as null, both for the source and
            // for the mask.
            if (f && f(pso, psrc, b.mask, pco, pxlo, &cut, b.src ? &sp : nullptr, b.mask ? &mp : nullptr, pbo,
                       &brushOrg, b.rop4))
                return TRUE;
        }
        return EngBitBlt(pso, psrc, b.mask, pco, pxlo, &cut, b.src ? &sp : nullptr, b.mask ? &mp : nullptr, pbo,
                         &brushOrg, b.rop4);
    }

    // The rectangles go over uncut, unlike at 1:1, because cutting would mean rounding the scale;
    // the clip object does the limiting. The destination keeps its direction, which is how the
    // mirroring is conveyed.
    RECTL dr = b.dst, sr = b.srcRect;
    POINTL mp{sr.left + b.maskShift.x, sr.top + b.maskShift.y};
    COLORADJUSTMENT ca = DefaultColorAdjustment();
    // The DC's mode is forced into the range of defined stretch modes before it reaches the core.
    const ULONG mode = static_cast<ULONG>(std::clamp(dc.state.stretchBltMode, BLACKONWHITE, HALFTONE));
    CLIPOBJ* pco = clipFor(d);
    // A plain copy goes to the simple stretch hook if there is one, and if that declines, straight
    // to the engine. Without that hook it is offered to the raster operation hook like the other
    // stretches.
    const bool plainCopy = b.rop4 == 0xCCCC && !b.mask;
    if (plainCopy && (hooks & HOOK_STRETCHBLT)) {
        auto f = dc.core->Get<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt);
        if (f && f(pso, psrc, nullptr, pco, pxlo, &ca, &brushOrg, &dr, &sr, nullptr, mode)) return TRUE;
    } else if (hooks & HOOK_STRETCHBLTROP) {
        auto f = dc.core->Get<PFN_DrvStretchBltROP>(INDEX_DrvStretchBltROP);
        if (f && f(pso, psrc, b.mask, pco, pxlo, &ca, &brushOrg, &dr, &sr, b.mask ? &mp : nullptr, mode, pbo, b.rop4))
            return TRUE;
    }
    if (plainCopy) return EngStretchBlt(pso, psrc, nullptr, pco, pxlo, &ca, &brushOrg, &dr, &sr, nullptr, mode);
    return EngStretchBltROP(pso, psrc, b.mask, pco, pxlo, &ca, &brushOrg, &dr, &sr, b.mask ? &mp : nullptr, mode, pbo,
                            b.rop4);
}

// The third byte of a GDI raster code is the operation. It is doubled so that masked and unmasked
// pixels are treated alike: SRCCOPY, 0x00CC0020, gives 0xCC and then 0xCCCC.
ULONG Rop4Of(DWORD rop) {
    const ULONG rop3 = (rop >> 16) & 0xFF;
    return rop3 | (rop3 << 8);
}

// A blit of a source region (source pixels, ordered; mirrorX/Y flip it) onto a logical rectangle.
BOOL BlitOnto(DcObject& dc, EngineSource* src, RECTL srcRect, bool mirrorX, bool mirrorY, double x, double y, double w,
              double h, ULONG rop4, const DibImage* dib = nullptr) {
    const Matrix m = WorldToDevice(dc.state);
    if (!Axial(m)) return Fail<BOOL>(ERROR_NOT_SUPPORTED, FALSE);  // rotated mappings: see PlgBlt
    // The source rectangle arrives ordered, so a mirrored source is expressed by turning the
    // destination round. If the mapping mirrors the destination as well, the two cancel and the
    // blit runs forwards again.
    RECTL dst = DeviceRect(m, x, y, w, h);
    if (mirrorX) std::swap(dst.left, dst.right);
    if (mirrorY) std::swap(dst.top, dst.bottom);
    Blit b;
    b.src = src;
    b.rop4 = rop4;
    if (src) {
        // This must follow the swaps: the cut pairs the source's left edge with the destination's
        // left, and that pairing holds once the direction is settled.
        CutToSource(srcRect, dst, src->width, src->height);
        if (Empty(srcRect) || dst.left == dst.right || dst.top == dst.bottom) return TRUE;
        b.srcRect = srcRect;
    }
    b.dst = dst;
    if (!src && (dst.left == dst.right || dst.top == dst.bottom)) return TRUE;
    // Lives in this scope because b.shape may point at it while Route runs. A DIB that gives no
    // pixel in the rectangle counts as drawn.
    Region kept;
    if (dib && !SkippedShape(*dib, b.srcRect, b.dst, kept, b.shape)) return TRUE;
    return Route(dc, b);
}

// A DIB read and checked, the reason of a refusal set as the error.
bool ReadChecked(const BITMAPINFO* info, size_t cbInfo, const void* bits, size_t cbBits, UINT usage, DibImage& out) {
    // The text of the reason is dropped here; callers see one error code whatever ReadDib objected
    // to.
    std::string why;
    if (!ReadDib(info, cbInfo, bits, cbBits, usage, out, why)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// StretchDIBits on DCs that are not printers: the DIB in a memory DC, stretched onto the DC.
int StretchDibOnOther(HDC hdc, int xDest, int yDest, int wDest, int hDest, const DibImage& dib, const RECTL& src,
                      bool mirrorX, bool mirrorY, DWORD rop) {
    // The bitmap and the memory DC belong to this function. The DC's former bitmap is selected
    // back before either is deleted, since a bitmap cannot be deleted while it is selected.
    HBITMAP bm = MakeDibSection(hdc, dib);
    if (!bm) return 0;
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bm);
    const int sw = src.right - src.left, sh = src.bottom - src.top;
    // Mirroring is given to StretchBlt as a start at the far edge with a negative extent: x 10 and
    // width 30 become x 40 and width -30.
    const BOOL ok = StretchBlt(hdc, mirrorX ? xDest + wDest : xDest, mirrorY ? yDest + hDest : yDest,
                               mirrorX ? -wDest : wDest, mirrorY ? -hDest : hDest, mem, src.left, src.top, sw, sh, rop);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);
    return ok ? sh : 0;
}

// A source pixel's raw value (the alpha of a 32-bit pixel in its top byte).
ULONG RawPixel(const SourceBits& s, LONG x, LONG y) {
    // Rows are asked for from the top, so in a bottom-up buffer of 10 rows, row 0 is the tenth in
    // memory. There is no range check: x and y must lie inside the source.
    const BYTE* row = s.bits + static_cast<size_t>(s.bottomUp ? s.height - 1 - y : y) * static_cast<size_t>(s.stride);
    switch (s.bpp) {
        // The leftmost pixel is the highest bit. For x = 10 this takes byte 1 and shifts it right
        // by 5.
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
        // Two pixels share a byte, the even one in the upper half.
        case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
        case 8: return row[x];
        case 16: return row[2 * x] | (ULONG(row[2 * x + 1]) << 8);
        case 24: return row[3 * x] | (ULONG(row[3 * x + 1]) << 8) | (ULONG(row[3 * x + 2]) << 16);
        default: {
            // Copied bytewise, so the row need not be aligned for a ULONG.
            ULONG v;
            std::memcpy(&v, row + 4 * x, 4);
            return v;
        }
    }
}

// 24-bit pixels (bytes blue, green, red) of the given size, to be filled.
SourceBits NewRgbBits(LONG width, LONG height) {
    // Rows lie top first, as PutRgb expects. A failure is reported as an empty SourceBits, so
    // callers test bits for null.
    SourceBits b;
    b.width = width;
    b.height = height;
    b.bpp = 24;
    b.stride = static_cast<LONG>((static_cast<size_t>(width) * 3 + 3) & ~size_t(3));
    const size_t bytes = static_cast<size_t>(b.stride) * static_cast<size_t>(height);
    // Refuses empty sizes and anything above kMaxTempBytes before the allocation is tried.
    if (width <= 0 || height <= 0 || bytes > kMaxTempBytes) return SourceBits();
    auto store = std::make_shared<std::vector<BYTE>>();
    try {
        // Pixels that are never filled in stay white, the colour of the bare page.
        store->assign(bytes, 0xFF);
    } catch (const std::bad_alloc&) {
        return SourceBits();
    }
    b.bits = store->data();
    b.keep = store;
    return b;
}

// A COLORREF has red in its low byte while the bitmap wants blue first, so the bytes are written
// in reverse. It ignores bottomUp and casts away const, and so is for buffers from NewRgbBits.
void PutRgb(SourceBits& b, LONG x, LONG y, COLORREF c) {
    BYTE* p =
        const_cast<BYTE*>(b.bits) + static_cast<size_t>(y) * static_cast<size_t>(b.stride) + 3 * static_cast<size_t>(x);
    p[0] = static_cast<BYTE>(c >> 16);
    p[1] = static_cast<BYTE>(c >> 8);
    p[2] = static_cast<BYTE>(c);
}

// The device area the kept pixels of a source rectangle cover when it is stretched onto dst: rows of
// runs, rows alike merged.
Region KeptArea(const RECTL& src, const RECTL& dst, const std::function<bool(LONG, LONG)>& kept, bool& any, bool& all) {
    // Both scales keep their sign, so a mirrored destination yields mirrored boxes. The source
    // rectangle must not be empty, as its width and height are divisors here.
    const double sx = double(dst.right - dst.left) / (src.right - src.left);
    const double sy = double(dst.bottom - dst.top) / (src.bottom - src.top);
    std::vector<std::vector<DPoint>> boxes;
    std::vector<std::pair<LONG, LONG>> runs, previous;
    // The first row of the band being gathered. Rows join a band as long as their runs are equal
    // to those in previous.
    LONG since = src.top;
    any = false;
    all = true;
    // Writes one box for each run of the finished band, from row since up to rowEnd. Corners stay
    // fractional here, so bands that meet share exactly the same edge value.
    const auto flush = [&](LONG rowEnd) {
        for (const auto& [a, z] : previous) {
            const double l = dst.left + (a - src.left) * sx, r = dst.left + (z - src.left) * sx;
            const double t = dst.top + (since - src.top) * sy, b = dst.top + (rowEnd - src.top) * sy;
            boxes.push_back({{l, t}, {r, t}, {r, b}, {l, b}});
        }
    };
    for (LONG y = src.top; y < src.bottom; ++y) {
        runs.clear();
        for (LONG x = src.left; x < src.right;) {
            if (!kept(x, y)) {
                all = false;
                ++x;
                continue;
            }
            const LONG a = x;
            while (x < src.right && kept(x, y)) ++x;
            // The run is half open: it starts at a and ends before x.
            runs.push_back({a, x});
            any = true;
        }
        // Example at scale 2 from the origin, four columns by three rows: rows 0 and 1 keep
        // columns 1 and 2, and row 2 keeps all. Reaching row 2 writes the box 2,0 to 6,4; the last
        // flush writes 0,4 to 8,6. Blank rows write nothing, since their list of runs is empty.
        if (runs != previous) {
            flush(y);
            previous = runs;
            since = y;
        }
    }
    // The last band has no differing row after it to trigger the flush.
    flush(src.bottom);
    return Region::FromPolygons(boxes, WINDING);
}

// The source of a blit from another DC: its pixels and the logical rectangle in them (device pixels of
// that DC, ordered; mirrorX/Y when it ran backwards). Called under the selection lock.
bool OpenSource(const DcObject& dest, HDC hdcSrc, int x, int y, int w, int h, SourceBits& bits, RECTL& src,
                bool& mirrorX, bool& mirrorY) {
    auto srcDc = std::dynamic_pointer_cast<DcBase>(GetAnyObject(hdcSrc));
    if (!srcDc) return Fail<bool>(ERROR_INVALID_HANDLE, false);
    // The source rectangle goes through the source DC's own mapping, which can differ from the
    // destination's. Two DCs with different scales therefore turn a plain blit into a stretch.
    const Matrix sm = WorldToDevice(srcDc->state);
    if (!Axial(sm)) return Fail<bool>(ERROR_NOT_SUPPORTED, false);
    src = DeviceRect(sm, x, y, w, h);
    if (auto screen = std::dynamic_pointer_cast<ScreenDc>(srcDc)) {
        POINT origin{};
        if (!ScreenSource(screen, dest.state, bits, origin)) return Fail<bool>(ERROR_INVALID_HANDLE, false);
        src = {src.left + origin.x, src.top + origin.y, src.right + origin.x, src.bottom + origin.y};
    } else if (std::dynamic_pointer_cast<DcObject>(srcDc)) {
        // The white bitmap is just as large as the rectangle, so the rectangle is moved to start
        // at its corner. Its direction survives: 50 to 20 becomes 30 to 0, which is still seen as
        // mirrored below.
        const RECTL o = Ordered(src);
        bits = WhiteBits(o.right - o.left, o.bottom - o.top);
        src = {src.left - o.left, src.top - o.top, src.right - o.left, src.bottom - o.top};
    } else {
        return Fail<bool>(ERROR_INVALID_HANDLE, false);
    }
    // The direction has to be noted before ordering erases it. The ordered rectangle may still
    // reach beyond the pixels; cutting or refusing it is left to the caller.
    mirrorX = src.right < src.left;
    mirrorY = src.bottom < src.top;
    src = Ordered(src);
    return true;
}

}  // namespace

// The header, 12 bytes for three masks and the colour table are laid out in one buffer. The caller
// owns the bitmap returned; StretchDibOnOther deletes it after use.
HBITMAP MakeDibSection(HDC hdc, const DibImage& dib) {
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 12 + 4 * dib.colors.size(), 0);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = dib.width;
    // The negative height declares the rows top first, the order DibImage holds them in.
    h.biHeight = -dib.height;
    h.biPlanes = 1;
    h.biBitCount = dib.bitCount;
    // At 16 and 32 bits the masks are always written out, so the channel layout of the DIB is
    // stated rather than implied.
    h.biCompression = (dib.bitCount == 16 || dib.bitCount == 32) ? BI_BITFIELDS : 0;
    h.biClrUsed = static_cast<DWORD>(dib.colors.size());
    std::memcpy(info.data(), &h, sizeof h);
    size_t at = sizeof h;
    if (h.biCompression == BI_BITFIELDS) {
        std::memcpy(info.data() + at, dib.masks, 12);
        at += 12;
    }
    if (!dib.colors.empty()) std::memcpy(info.data() + at, dib.colors.data(), 4 * dib.colors.size());
    void* pixels = nullptr;
    HBITMAP bm =
        CreateDIBSection(hdc, reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!bm || !pixels) return nullptr;
    // One block copy, so the DIB's rows must already have the four-byte padded pitch of a DIB
    // section.
    std::memcpy(pixels, dib.bits.data(), dib.bits.size());
    return bm;
}

bool IsPrinterDc(HDC hdc) { return GetObject(hdc, ObjKind::Dc) != nullptr; }

int StretchDibBits(HDC hdc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                   const void* bits, size_t cbBits, const BITMAPINFO* info, size_t cbInfo, UINT usage, DWORD rop) {
    auto dc = DcOf(hdc);
    if (!dc) return 0;
    const ULONG rop4 = Rop4Of(rop);
    // An operation that ignores the source never looks at info or bits, so a caller may leave them
    // null for a pattern fill.
    const bool readsSource = raster::RopReadsSource(static_cast<uint8_t>(rop4 & 0xFF));
    auto dib = std::make_shared<DibImage>();
    if (readsSource && !ReadChecked(info, cbInfo, bits, cbBits, usage, *dib)) return 0;
    // The source rectangle from the top row down; a bottom-up DIB counts ySrc from its bottom row.
    RECTL src{xSrc, ySrc, xSrc + wSrc, ySrc + hSrc};
    // Turns the bottom-based ySrc into rows from the top: in a DIB 100 high, ySrc 0 with a height
    // of 30 means rows 70 to 100. Info may be read here because ReadChecked has accepted it.
    if (readsSource && info->bmiHeader.biHeight > 0)
        src = {xSrc, dib->height - ySrc - hSrc, xSrc + wSrc, dib->height - ySrc};
    const bool mirrorX = src.right < src.left, mirrorY = src.bottom < src.top;
    src = Ordered(src);
    auto printer = std::dynamic_pointer_cast<DcObject>(dc);
    if (!printer) {
        if (!readsSource) return PatBlt(hdc, xDest, yDest, wDest, hDest, rop) ? std::abs(hSrc) : 0;
        // MakeDibSection writes real colours and no palette indexes, so the indexes are resolved
        // through the DC's palette first. The lock covers just this block and is released before
        // the drawing calls.
        if (!dib->paletteIndexes.empty()) {
            std::lock_guard<std::mutex> lock(SelectionMutex());
            dib->colors.clear();
            for (ULONG c : DibColors(dc->state, *dib))
                dib->colors.push_back(
                    RGBQUAD{static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c), 0});
        }
        // The cut serves only to see whether the DIB is touched at all; the drawing call gets the
        // full rectangle so that its scale stays right.
        RECTL cut = Intersect(src, RECTL{0, 0, dib->width, dib->height});
        if (Empty(cut)) return 0;
        return StretchDibOnOther(hdc, xDest, yDest, wDest, hDest, *dib, src, mirrorX, mirrorY, rop);
    }
    // Held to the end, because FromDib reads the DC's palette and Route its clip, brush and
    // record.
    std::lock_guard<std::mutex> lock(SelectionMutex());
    EngineSource source;
    if (readsSource && !source.Make(FromDib(printer->state, dib))) return 0;
    if (!BlitOnto(*printer, readsSource ? &source : nullptr, src, mirrorX, mirrorY, xDest, yDest, wDest, hDest, rop4,
                  readsSource ? dib.get() : nullptr))
        return 0;
    // The result is a row count in which 0 means failure, so a success with a source height of 0
    // is reported as 1.
    return std::max(1, std::abs(hSrc));
}

int SetDibBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT startScan, UINT lines,
                       const void* bits, size_t cbBits, const BITMAPINFO* info, size_t cbInfo, UINT usage) {
    auto dc = DcOf(hdc);
    if (!dc) return 0;
    if (!info || !bits || cbInfo < sizeof(BITMAPINFOHEADER)) return Fail<int>(ERROR_INVALID_PARAMETER, 0);
    // The header is copied out, which needs no alignment of the caller's pointer and gives one
    // fixed set of values to check.
    BITMAPINFOHEADER head;
    std::memcpy(&head, info, sizeof head);
    const LONG height = head.biHeight < 0 ? -head.biHeight : head.biHeight;
    // Limiting the size lets w and h be cast to LONG and added to rounded coordinates without
    // overflow. The start row must lie inside the DIB, or the subtraction that limits lines below
    // would wrap round.
    if (w > static_cast<DWORD>(kCoordLimit) || h > static_cast<DWORD>(kCoordLimit) || lines == 0 || height <= 0 ||
        startScan >= static_cast<UINT>(height))
        return Fail<int>(ERROR_INVALID_PARAMETER, 0);
    // Compressed bits are the whole picture, whatever band is named.
    const bool compressed = head.biCompression == BI_RLE8 || head.biCompression == BI_RLE4 ||
                            head.biCompression == BI_JPEG || head.biCompression == BI_PNG;
    if (compressed) {
        startScan = 0;
        lines = static_cast<UINT>(height);
    }
    // The band is cut at the end of the DIB: with a height of 100, a start at 90 and 20 lines
    // asked for, 10 remain.
    lines = std::min<UINT>(lines, static_cast<UINT>(height) - startScan);
    // Only a header that can be right says how long it and its table are: the copy below reads that much.
    const WORD bpp = head.biBitCount;
    const bool depthOk = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    if (head.biSize < sizeof(BITMAPINFOHEADER) || (!depthOk && !compressed) ||
        !(compressed || head.biCompression == 0 || (head.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32))))
        return Fail<int>(ERROR_INVALID_PARAMETER, 0);
    // The rows given, read as a DIB of that height.
    const size_t header = DibHeaderBytes(head, usage);
    // A size of 0 or one larger than the caller's buffer is refused before the header and table
    // are copied.
    if (!header || header > cbInfo) return Fail<int>(ERROR_INVALID_PARAMETER, 0);
    // The copy lets the height be changed to that of the band without touching the caller's
    // structure. The sign of the height is kept, since it tells which way the rows run.
    std::vector<BYTE> part(reinterpret_cast<const BYTE*>(info), reinterpret_cast<const BYTE*>(info) + header);
    BITMAPINFOHEADER bandHead = head;
    bandHead.biHeight = head.biHeight < 0 ? -static_cast<LONG>(lines) : static_cast<LONG>(lines);
    std::memcpy(part.data(), &bandHead, sizeof bandHead);
    auto band = std::make_shared<DibImage>();
    if (!ReadChecked(reinterpret_cast<const BITMAPINFO*>(part.data()), part.size(), bits, cbBits, usage, *band))
        return 0;
    // The band's first (top) row in the whole DIB's rows from the top, and the source from the top.
    const LONG bandTop =
        head.biHeight < 0 ? static_cast<LONG>(startScan) : height - static_cast<LONG>(startScan + lines);
    const LONG srcTop = head.biHeight < 0 ? ySrc : height - ySrc - static_cast<LONG>(h);
    // Bottom-up, height 100, band of 10 lines from scan 20: the band's top row is row 70 of the
    // picture. A source at ySrc 20, 10 high, also starts at 70, so it covers band rows 0 to 10.
    // Rows outside the band become negative or too large and are cut below.
    RECTL src{xSrc, srcTop - bandTop, xSrc + static_cast<LONG>(w), srcTop - bandTop + static_cast<LONG>(h)};

    auto printer = std::dynamic_pointer_cast<DcObject>(dc);
    Matrix m;
    {
        // The lock is held for reading the mapping and then let go. The printer path takes it
        // again further down, and a std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> lock(SelectionMutex());
        m = WorldToDevice(dc->state);
    }
    // The destination is w x h device pixels from the mapped point.
    const DPoint at = m.Apply({double(xDest), double(yDest)});
    RECTL dst{Round(at.x), Round(at.y), Round(at.x) + static_cast<LONG>(w), Round(at.y) + static_cast<LONG>(h)};
    // Source and target have the same size here, so both scales are 1 and the cut keeps the blit
    // at 1:1.
    CutToSource(src, dst, band->width, band->height);
    // A band that misses the wanted rectangle is a success. Pictures are often sent band by band,
    // and a 0 would look like a failure.
    if (Empty(src)) return static_cast<int>(lines);
    if (!printer) {
        // Other DCs: the same pixels through their own mapping, from the device rectangle back.
        Matrix back;
        // StretchDibOnOther takes logical coordinates, so the device rectangle is taken back
        // through the inverse mapping. A mapping without an inverse is refused.
        if (!m.Invert(back)) return Fail<int>(ERROR_INVALID_PARAMETER, 0);
        const DPoint a = back.Apply({double(dst.left), double(dst.top)}),
                     z = back.Apply({double(dst.right), double(dst.bottom)});
        return StretchDibOnOther(hdc, Round(a.x), Round(a.y), Round(z.x - a.x), Round(z.y - a.y), *band, src, false,
                                 false, SRCCOPY)
                   ? static_cast<int>(lines)
                   : 0;
    }
    std::lock_guard<std::mutex> lock(SelectionMutex());
    EngineSource source;
    if (!source.Make(FromDib(printer->state, band))) return 0;
    // The operation stays at its default, a plain copy.
    Blit b;
    b.src = &source;
    b.srcRect = src;
    b.dst = dst;
    Region kept;
    if (!SkippedShape(*band, src, dst, kept, b.shape)) return static_cast<int>(lines);
    return Route(*printer, b) ? static_cast<int>(lines) : 0;
}

BOOL PrinterStretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop, bool stretch) {
    auto dc = PrinterDcOf(hdcDest);
    if (!dc) return FALSE;
    // Without stretching the source has the destination's logical size. Each DC still applies its
    // own mapping to it.
    if (!stretch) {
        wSrc = wDest;
        hSrc = hDest;
    }
    const ULONG rop4 = Rop4Of(rop);
    const bool readsSource = raster::RopReadsSource(static_cast<uint8_t>(rop4 & 0xFF));
    std::lock_guard<std::mutex> lock(SelectionMutex());
    // An operation without a source leaves hdcSrc unexamined, so it may be null.
    if (!readsSource) return BlitOnto(*dc, nullptr, RECTL{}, false, false, xDest, yDest, wDest, hDest, rop4);
    SourceBits bits;
    RECTL src;
    bool mirrorX = false, mirrorY = false;
    if (!OpenSource(*dc, hdcSrc, xSrc, ySrc, wSrc, hSrc, bits, src, mirrorX, mirrorY)) return FALSE;
    EngineSource source;
    if (!source.Make(bits)) return FALSE;
    return BlitOnto(*dc, &source, src, mirrorX, mirrorY, xDest, yDest, wDest, hDest, rop4);
}

// The return value tells whether the call was dealt with here, and result is meaningful when it is
// true. False hands the fill back to the caller.
bool PrinterPatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop, BOOL& result) {
    auto dc = GetAs<DcObject>(hdc);
    if (!dc) return false;
    std::lock_guard<std::mutex> lock(SelectionMutex());
    // Just a core that hooks BitBlt, under a mapping that keeps rectangles upright, is worth the
    // attempt.
    if (!(dc->rec.surface && (dc->rec.surface->hooks & HOOK_BITBLT)) || !Axial(WorldToDevice(dc->state))) return false;
    // If no page is open, Drawable leaves ERROR_INVALID_PRINTER_STATE behind. That failure is
    // final and counts as handled; other failures return false so that the caller can still paint.
    result = BlitOnto(*dc, nullptr, RECTL{}, false, false, x, y, w, h, Rop4Of(rop));
    // A core that declined leaves the fill to the DC's own.
    return result || GetLastError() == ERROR_INVALID_PRINTER_STATE;
}

BOOL PrinterMaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
                    HBITMAP hbmMask, int xMask, int yMask, DWORD rop) {
    // A four-way code has its foreground operation in the third byte and its background one in the
    // top byte: 0xAACC0020 splits into 0xCC and 0xAA.
    const DWORD fore = (rop >> 16) & 0xFF, back = (rop >> 24) & 0xFF;
    // Without a mask, or with one that picks the same operation, it is a blit of the foreground one.
    if (!hbmMask || fore == back)
        return PrinterStretchBlt(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, width, height, fore << 16,
                                 false);
    auto dc = PrinterDcOf(hdcDest);
    if (!dc) return FALSE;
    auto mask = GetAs<BitmapObject>(hbmMask);
    if (!mask) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    // The mask must have one bit a pixel and hold the whole rectangle. The sums are made in 64
    // bits, so a large offset plus a width cannot wrap round and pass.
    if (mask->bitsPixel != 1 || width < 0 || height < 0 || xMask < 0 || yMask < 0 ||
        static_cast<long long>(xMask) + width > mask->width || static_cast<long long>(yMask) + height > mask->height)
        return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    // Either half may need the source, even if the other ignores it.
    const bool readsSource =
        raster::RopReadsSource(static_cast<uint8_t>(fore)) || raster::RopReadsSource(static_cast<uint8_t>(back));
    std::lock_guard<std::mutex> lock(SelectionMutex());
    SourceBits maskBits;
    // The mask's pixels are used in place, and keep holds the bitmap object during the call.
    maskBits.bits = mask->bits.data();
    maskBits.width = mask->width;
    maskBits.height = mask->height;
    maskBits.stride = mask->widthBytes;
    maskBits.bpp = 1;
    maskBits.bottomUp = mask->bottomUp;
    maskBits.colors = {0, 0xFFFFFF};
    maskBits.keep = mask;
    EngineSource maskSource;
    if (!maskSource.Make(maskBits)) return FALSE;
    SourceBits bits;
    RECTL src{xDest, yDest, xDest + width, yDest + height};
    bool mirrorX = false, mirrorY = false;
    EngineSource source;
    if (readsSource) {
        if (!OpenSource(*dc, hdcSrc, xSrc, ySrc, width, height, bits, src, mirrorX, mirrorY) || !source.Make(bits))
            return FALSE;
    }
    const Matrix m = WorldToDevice(dc->state);
    if (!Axial(m)) return Fail<BOOL>(ERROR_NOT_SUPPORTED, FALSE);
    RECTL dst = DeviceRect(m, xDest, yDest, width, height);
    if (mirrorX) std::swap(dst.left, dst.right);
    if (mirrorY) std::swap(dst.top, dst.bottom);
    Blit b;
    // Foreground 0xCC and background 0xAA give 0xAACC: the source is copied where the mask bit is
    // 1 and the page is left alone where it is 0.
    b.rop4 = fore | (back << 8);
    b.mask = maskSource.so();
    if (readsSource) {
        b.src = &source;
        // The shift is taken before the cut. With the source at -10 and xMask 5 it is 15; once the
        // cut moves the source to 0, the mask point is 15, ten pixels further in, just like the
        // source.
        b.maskShift = {xMask - src.left, yMask - src.top};
        CutToSource(src, dst, source.width, source.height);
        if (Empty(src)) return TRUE;
        b.srcRect = src;
    } else {
        // The mask lines up with the target, which it must then match pixel for pixel.
        const RECTL d = Ordered(dst);
        if (d.right - d.left != width || d.bottom - d.top != height || mirrorX || mirrorY)
            return Fail<BOOL>(ERROR_NOT_SUPPORTED, FALSE);
        // With no source, Route works from device coordinates, so the shift is measured from the
        // target's corner instead.
        b.maskShift = {xMask - d.left, yMask - d.top};
    }
    b.dst = dst;
    return Route(*dc, b);
}

BOOL PrinterPlgBlt(HDC hdcDest, const POINT* pts, HDC hdcSrc, int xSrc, int ySrc, int width, int height,
                   HBITMAP hbmMask, int xMask, int yMask) {
    auto dc = PrinterDcOf(hdcDest);
    if (!dc) return FALSE;
    if (!pts || width < 0 || height < 0) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    if (width == 0 || height == 0) return TRUE;
    std::shared_ptr<BitmapObject> mask;
    if (hbmMask) {
        mask = GetAs<BitmapObject>(hbmMask);
        if (!mask) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
        if (mask->bitsPixel != 1 || xMask < 0 || yMask < 0 || static_cast<long long>(xMask) + width > mask->width ||
            static_cast<long long>(yMask) + height > mask->height)
            return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    }
    std::lock_guard<std::mutex> lock(SelectionMutex());
    SourceBits bits;
    RECTL src;
    bool mirrorX = false, mirrorY = false;
    EngineSource source;
    // The surface is built over the same bits that RawPixel reads later, so both ways of drawing
    // see one picture.
    if (!OpenSource(*dc, hdcSrc, xSrc, ySrc, width, height, bits, src, mirrorX, mirrorY) || !source.Make(bits))
        return FALSE;
    if (Empty(src)) return TRUE;
    const Matrix m = WorldToDevice(dc->state);
    // The three points are where the source's upper-left, upper-right and lower-left corners go;
    // the fourth follows from them.
    const DPoint a = m.Apply({double(pts[0].x), double(pts[0].y)}), bp = m.Apply({double(pts[1].x), double(pts[1].y)}),
                 c = m.Apply({double(pts[2].x), double(pts[2].y)});
    EngineSource maskSource;
    if (mask) {
        SourceBits mb;
        mb.bits = mask->bits.data();
        mb.width = mask->width;
        mb.height = mask->height;
        mb.stride = mask->widthBytes;
        mb.bpp = 1;
        mb.bottomUp = mask->bottomUp;
        mb.colors = {0, 0xFFFFFF};
        mb.keep = mask;
        if (!maskSource.Make(mb)) return FALSE;
    }
    // Comes before the first look at rec.surface, which Drawable makes sure is there.
    if (!Drawable(*dc)) return FALSE;
    const FLONG hooks = dc->rec.surface->hooks;
    // A core with this hook gets the parallelogram itself, with its corners in fixed-point device
    // coordinates. If it declines, the code below redraws it with simpler calls.
    if (hooks & HOOK_PLGBLT) {
        auto f = dc->core->Get<PFN_DrvPlgBlt>(INDEX_DrvPlgBlt);
        const RECTL surface{0, 0, dc->rec.surface->size.cx, dc->rec.surface->size.cy};
        EngineClip clip;
        if (!MakeClip(clip, dc->state.clip.get(), surface)) return TRUE;
        POINTFIX fix[3] = {{ToFix(a.x), ToFix(a.y)}, {ToFix(bp.x), ToFix(bp.y)}, {ToFix(c.x), ToFix(c.y)}};
        COLORADJUSTMENT ca = DefaultColorAdjustment();
        POINTL brushOrg{dc->state.brushOrg.x, dc->state.brushOrg.y};
        POINTL mp{xMask, yMask};
        const ULONG mode = static_cast<ULONG>(std::clamp(dc->state.stretchBltMode, BLACKONWHITE, HALFTONE));
        SetLastError(ERROR_SUCCESS);
        if (f && f(dc->rec.pso, source.so(), mask ? maskSource.so() : nullptr, &clip.co, &source.xlate.xo, &ca,
                   &brushOrg, fix, &src, mask ? &mp : nullptr, mode))
            return TRUE;
    }
    // A parallelogram with level and upright sides is a stretch.
    if (a.y == bp.y && a.x == c.x) {
        Blit b;
        b.src = &source;
        b.srcRect = src;
        // The rectangle runs from the first point to the second's x and the third's y, so points
        // given in mirrored order produce a backward rectangle, which Route treats as a flip.
        b.dst = {Round(a.x), Round(a.y), Round(bp.x), Round(c.y)};
        if (mirrorX) std::swap(b.dst.left, b.dst.right);
        if (mirrorY) std::swap(b.dst.top, b.dst.bottom);
        if (mask) {
            b.mask = maskSource.so();
            b.maskShift = {xMask - src.left, yMask - src.top};
            // Copies the source under 1 bits of the mask and keeps the page under 0 bits.
            b.rop4 = 0xAACC;
        }
        return Route(*dc, b);
    }
    // Turned or sheared: the source resampled (nearest pixel) onto the parallelogram's box, drawn inside
    // the parallelogram only.
    if (mask) return Fail<BOOL>(ERROR_NOT_SUPPORTED, FALSE);
    // The fourth corner closes the parallelogram: from 0,0 with 10,5 and -5,10 it is 5,15.
    const DPoint d{bp.x + c.x - a.x, bp.y + c.y - a.y};
    const double minX = std::min({a.x, bp.x, c.x, d.x}), maxX = std::max({a.x, bp.x, c.x, d.x});
    const double minY = std::min({a.y, bp.y, c.y, d.y}), maxY = std::max({a.y, bp.y, c.y, d.y});
    const RECTL surface{0, 0, dc->rec.surface->size.cx, dc->rec.surface->size.cy};
    // The box is widened to whole pixels and then cut to the surface, so the temporary bitmap is
    // never larger than the page.
    const RECTL box = Intersect(
        {Round(std::floor(minX)), Round(std::floor(minY)), Round(std::ceil(maxX)), Round(std::ceil(maxY))}, surface);
    if (Empty(box)) return TRUE;
    // Device point p = a + u (b - a) / w + v (c - a) / h for source offsets u, v.
    const LONG w = src.right - src.left, h = src.bottom - src.top;
    const double ux = (bp.x - a.x) / w, uy = (bp.y - a.y) / w, vx = (c.x - a.x) / h, vy = (c.y - a.y) / h;
    // The determinant is the device area that one source pixel covers, with a sign for mirroring.
    // Near zero the three points lie on a line, so there is nothing to draw and no inverse to
    // divide by.
    const double det = ux * vy - vx * uy;
    if (std::fabs(det) < 1e-12) return TRUE;
    SourceBits out = NewRgbBits(box.right - box.left, box.bottom - box.top);
    if (!out.bits) return Fail<BOOL>(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    for (LONG y = box.top; y < box.bottom; ++y) {
        for (LONG x = box.left; x < box.right; ++x) {
            // Sampling is done at the centre of each device pixel.
            const double px = x + 0.5 - a.x, py = y + 0.5 - a.y;
            // The inverse of the mapping, from device back to source. With both axes scaled by 2
            // the determinant is 4, and an offset of 5.5, 2.5 gives u = 2.75 and v = 1.25, which
            // picks source pixel 2, 1.
            const double u = (px * vy - py * vx) / det, v = (py * ux - px * uy) / det;
            if (u < 0 || v < 0 || u >= w || v >= h) continue;
            LONG sx = static_cast<LONG>(u), sy = static_cast<LONG>(v);
            // A mirrored source is read from its far edge: with a width of 10, column 0 becomes
            // column 9.
            if (mirrorX) sx = w - 1 - sx;
            if (mirrorY) sy = h - 1 - sy;
            PutRgb(out, x - box.left, y - box.top, source.xlate.Xlate(RawPixel(bits, src.left + sx, src.top + sy)));
        }
    }
    // The resampled bitmap is exactly as large as its box, so Route sends it as a 1:1 copy.
    EngineSource turned;
    if (!turned.Make(out)) return FALSE;
    // The corners are listed going round the outline; the order a, bp, c, d would give a crossed
    // figure. White pixels left in the box outside the outline are kept off the page by this
    // shape.
    const Region shape = Region::FromPolygons({{a, bp, d, c}}, ALTERNATE);
    Blit b;
    b.src = &turned;
    b.srcRect = {0, 0, out.width, out.height};
    b.dst = box;
    b.shape = &shape;
    return Route(*dc, b);
}

BOOL PrinterGradientFill(HDC hdc, const TRIVERTEX* vertices, ULONG count, const void* mesh, ULONG meshes, ULONG mode) {
    auto dc = PrinterDcOf(hdc);
    if (!dc) return FALSE;
    if (!vertices || !mesh || count == 0 || mode > GRADIENT_FILL_TRIANGLE || count > (1u << 24) || meshes > (1u << 24))
        return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    const ULONG corners = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
    // The mesh is an array of ULONG index pairs or triples. The limit of 2 to the 24th on meshes
    // checked above keeps this buffer within 192 MiB.
    std::vector<ULONG> index(static_cast<size_t>(meshes) * corners);
    std::memcpy(index.data(), mesh, index.size() * sizeof(ULONG));
    // Checked over the whole mesh up front, so the vertex lookups below need no test of their own.
    for (ULONG i : index)
        if (i >= count) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    if (meshes == 0) return TRUE;
    std::lock_guard<std::mutex> lock(SelectionMutex());
    if (!Drawable(*dc)) return FALSE;
    const Matrix m = WorldToDevice(dc->state);
    // Moves a vertex to device pixels and keeps its colour. The position is a separate argument so
    // that a rectangle's missing corners can borrow the colour of a given one.
    const auto mapped = [&](const TRIVERTEX& v, LONG x, LONG y) {
        TRIVERTEX out = v;
        const DPoint p = m.Apply({double(x), double(y)});
        out.x = Round(p.x);
        out.y = Round(p.y);
        return out;
    };
    std::vector<TRIVERTEX> verts;
    std::vector<ULONG> cells;
    ULONG deviceMode = mode;
    if (mode != GRADIENT_FILL_TRIANGLE && !(Axial(m) && m.m11 > 0 && m.m22 > 0)) {
        // Rectangles the mapping turns or mirrors become two triangles each, their corners coloured as the
        // rectangle runs.
        deviceMode = GRADIENT_FILL_TRIANGLE;
        for (ULONG r = 0; r < meshes; ++r) {
            const TRIVERTEX& ul = vertices[index[2 * r]];
            const TRIVERTEX& lr = vertices[index[2 * r + 1]];
            const bool vertical = mode == GRADIENT_FILL_RECT_V;
            // Each rectangle adds four vertices, clockwise from the upper left in logical terms,
            // and two triangles that share the diagonal. The second rectangle has base 4 and the
            // cells 4,5,6 and 4,6,7.
            const ULONG base = static_cast<ULONG>(verts.size());
            verts.push_back(mapped(ul, ul.x, ul.y));
            // The colour changes along one axis only: in a vertical gradient the upper-right
            // corner matches the upper left, in a horizontal one it matches the lower right.
            verts.push_back(mapped(vertical ? ul : lr, lr.x, ul.y));
            verts.push_back(mapped(lr, lr.x, lr.y));
            verts.push_back(mapped(vertical ? lr : ul, ul.x, lr.y));
            cells.insert(cells.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    } else {
        // All vertices are mapped in their given order, used or not, so the mesh's indexes stay
        // valid unchanged.
        for (ULONG i = 0; i < count; ++i) verts.push_back(mapped(vertices[i], vertices[i].x, vertices[i].y));
        cells = index;
    }
    // The bounds start inside out and grow over the vertices the mesh refers to, so unused ones do
    // not widen the area.
    LONG l = std::numeric_limits<LONG>::max(), t = l, r = std::numeric_limits<LONG>::min(), bt = r;
    for (ULONG i : cells) {
        l = std::min(l, verts[i].x);
        t = std::min(t, verts[i].y);
        r = std::max(r, verts[i].x);
        bt = std::max(bt, verts[i].y);
    }
    const RECTL surface{0, 0, dc->rec.surface->size.cx, dc->rec.surface->size.cy};
    EngineClip clip, trivial;
    if (!MakeClip(clip, dc->state.clip.get(), surface)) return TRUE;
    RECTL extents = Intersect({l, t, r, bt}, clip.co.rclBounds);
    if (Empty(extents)) return TRUE;
    CLIPOBJ* pco = &clip.co;
    // As in Route, a rectangular clip that holds the whole drawing is replaced by one without
    // limits.
    if (clip.co.iDComplexity == DC_RECT && Inside(extents, clip.co.rclBounds)) {
        MakeClip(trivial, nullptr, surface);
        pco = &trivial.co;
    }
    EngineXlate xlate;
    xlate.SetDirect(PAL_RGB);
    POINTL dither{0, 0};
    // Counted from the list actually sent: one mirrored rectangle has become six indexes, hence
    // two triangles.
    const ULONG cellCount = static_cast<ULONG>(cells.size() / (deviceMode == GRADIENT_FILL_TRIANGLE ? 3 : 2));
    SetLastError(ERROR_SUCCESS);
    if (dc->rec.surface->hooks & HOOK_GRADIENTFILL) {
        auto f = dc->core->Get<PFN_DrvGradientFill>(INDEX_DrvGradientFill);
        if (f && f(dc->rec.pso, pco, &xlate.xo, verts.data(), static_cast<ULONG>(verts.size()), cells.data(), cellCount,
                   &extents, &dither, deviceMode))
            return TRUE;
    }
    return EngGradientFill(dc->rec.pso, pco, &xlate.xo, verts.data(), static_cast<ULONG>(verts.size()), cells.data(),
                           cellCount, &extents, &dither, deviceMode);
}

BOOL PrinterAlphaBlend(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, BLENDFUNCTION ftn) {
    auto dc = PrinterDcOf(hdcDest);
    if (!dc) return FALSE;
    if (ftn.BlendOp != AC_SRC_OVER || ftn.BlendFlags != 0 || (ftn.AlphaFormat & ~AC_SRC_ALPHA) || wDest < 0 ||
        hDest < 0 || wSrc < 0 || hSrc < 0)
        return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    // A constant alpha of 0 leaves the page as it is, so this is a success without drawing.
    if (ftn.SourceConstantAlpha == 0 || wDest == 0 || hDest == 0 || wSrc == 0 || hSrc == 0) return TRUE;
    std::lock_guard<std::mutex> lock(SelectionMutex());
    SourceBits bits;
    RECTL src;
    bool mirrorX = false, mirrorY = false;
    if (!OpenSource(*dc, hdcSrc, xSrc, ySrc, wSrc, hSrc, bits, src, mirrorX, mirrorY)) return FALSE;
    // The source rectangle must lie on the source.
    if (src.left < 0 || src.top < 0 || src.right > bits.width || src.bottom > bits.height)
        return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    EngineSource source;
    if (!source.Make(bits)) return FALSE;
    const Matrix m = WorldToDevice(dc->state);
    if (!Axial(m)) return Fail<BOOL>(ERROR_NOT_SUPPORTED, FALSE);
    RECTL dst = DeviceRect(m, xDest, yDest, wDest, hDest);
    if (!Drawable(*dc)) return FALSE;
    if (dc->rec.surface->hooks & HOOK_ALPHABLEND) {
        auto f = dc->core->Get<PFN_DrvAlphaBlend>(INDEX_DrvAlphaBlend);
        const RECTL surface{0, 0, dc->rec.surface->size.cx, dc->rec.surface->size.cy};
        EngineClip clip;
        if (!MakeClip(clip, dc->state.clip.get(), surface)) return TRUE;
        BLENDOBJ blend{ftn};
        RECTL d = Ordered(dst);
        SetLastError(ERROR_SUCCESS);
        if (f && f(dc->rec.pso, source.so(), &clip.co, &source.xlate.xo, &d, &src, &blend)) return TRUE;
    }
    // The page reads as white: the source is blended onto white at its own size and stretched on, and
    // pixels it leaves wholly transparent are not drawn.
    const bool perPixel = (ftn.AlphaFormat & AC_SRC_ALPHA) && bits.bpp == 32;
    const ULONG k = ftn.SourceConstantAlpha;
    SourceBits out = NewRgbBits(src.right - src.left, src.bottom - src.top);
    if (!out.bits) return Fail<BOOL>(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    // One byte for each pixel, set to 0 where the pixel is fully transparent. KeptArea turns this
    // into the area to draw.
    std::vector<BYTE> opaque(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 1);
    for (LONG y = 0; y < out.height; ++y) {
        for (LONG x = 0; x < out.width; ++x) {
            const ULONG raw = RawPixel(bits, src.left + x, src.top + y);
            const COLORREF c = source.xlate.Xlate(raw);
            // The two alphas are multiplied: pixel alpha 128 with a constant of 128 gives 128 *
            // 128 / 255 = 64.
            const ULONG a = perPixel ? ((raw >> 24) & 0xFF) * k / 255 : k;
            if (a == 0) opaque[static_cast<size_t>(y) * out.width + x] = 0;
            const auto blend = [&](ULONG v) {
                // Premultiplied sources carry their alpha in their colour already.
                const ULONG s = perPixel ? v * k / 255 : v * a / 255;
                // Adds the share of the white page. Without per-pixel alpha, colour 100 at alpha
                // 128 gives 50, plus 127 of white, so 177. The limit of 255 catches premultiplied
                // colours that exceed their own alpha.
                return static_cast<BYTE>(std::min<ULONG>(255, s + (255 - a)));
            };
            PutRgb(out, x, y, RGB(blend(c & 0xFF), blend((c >> 8) & 0xFF), blend((c >> 16) & 0xFF)));
        }
    }
    EngineSource blended;
    if (!blended.Make(out)) return FALSE;
    // The blended pixels are still in source order, so the flip is left to the destination
    // rectangle and the stretch.
    if (mirrorX) std::swap(dst.left, dst.right);
    if (mirrorY) std::swap(dst.top, dst.bottom);
    const RECTL whole{0, 0, out.width, out.height};
    bool any = false, all = true;
    // Works from the mirrored destination, so the kept area is flipped along with the picture.
    const Region kept = KeptArea(
        whole, dst, [&](LONG x, LONG y) { return opaque[static_cast<size_t>(y) * out.width + x] != 0; }, any, all);
    if (!any) return TRUE;
    Blit b;
    b.src = &blended;
    b.srcRect = whole;
    b.dst = dst;
    if (!all) b.shape = &kept;
    return Route(*dc, b);
}

BOOL PrinterTransparentBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                           int wSrc, int hSrc, UINT crTransparent) {
    auto dc = PrinterDcOf(hdcDest);
    if (!dc) return FALSE;
    if (wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    if (wDest == 0 || hDest == 0 || wSrc == 0 || hSrc == 0) return TRUE;
    std::lock_guard<std::mutex> lock(SelectionMutex());
    SourceBits bits;
    RECTL src;
    bool mirrorX = false, mirrorY = false;
    EngineSource source;
    if (!OpenSource(*dc, hdcSrc, xSrc, ySrc, wSrc, hSrc, bits, src, mirrorX, mirrorY) || !source.Make(bits))
        return FALSE;
    const Matrix m = WorldToDevice(dc->state);
    if (!Axial(m)) return Fail<BOOL>(ERROR_NOT_SUPPORTED, FALSE);
    RECTL dst = DeviceRect(m, xDest, yDest, wDest, hDest);
    if (mirrorX) std::swap(dst.left, dst.right);
    if (mirrorY) std::swap(dst.top, dst.bottom);
    // Cutting after the swaps keeps each source edge paired with the destination edge it is drawn
    // to. The core, the kept area and the blit below all use the cut rectangles.
    CutToSource(src, dst, source.width, source.height);
    if (Empty(src) || dst.left == dst.right || dst.top == dst.bottom) return TRUE;
    if (!Drawable(*dc)) return FALSE;
    const COLORREF key = crTransparent & 0xFFFFFFu;
    if (dc->rec.surface->hooks & HOOK_TRANSPARENTBLT) {
        auto f = dc->core->Get<PFN_DrvTransparentBlt>(INDEX_DrvTransparentBlt);
        const RECTL surface{0, 0, dc->rec.surface->size.cx, dc->rec.surface->size.cy};
        EngineClip clip;
        if (!MakeClip(clip, dc->state.clip.get(), surface)) return TRUE;
        // The key as a pixel of the source: the first whose colour it is.
        ULONG raw = bits.bpp > 8
                        ? (bits.bpp == 24 || bits.bpp == 32 ? ((key & 0xFF) << 16) | (key & 0xFF00) | (key >> 16) : 0)
                        : 0;
        // For indexed pixels the core wants a table index instead of a colour: with the table
        // black, red, white and a white key, that is 2.
        for (ULONG i = 0; bits.bpp <= 8 && i < source.xlate.table.size(); ++i)
            if (source.xlate.table[i] == key) {
                raw = i;
                break;
            }
        RECTL d = Ordered(dst);
        SetLastError(ERROR_SUCCESS);
        if (f && f(dc->rec.pso, source.so(), &clip.co, &source.xlate.xo, &d, &src, raw, 0)) return TRUE;
    }
    // Pixels of the key colour are left out of the area drawn.
    bool any = false, all = true;
    // The comparison is made on translated colours, so indexed pixels match by colour and not by
    // index, and a colour that occurs twice in the table is left out in both places.
    const Region kept = KeptArea(
        src, dst, [&](LONG x, LONG y) { return source.xlate.Xlate(RawPixel(bits, x, y)) != key; }, any, all);
    if (!any) return TRUE;
    Blit b;
    b.src = &source;
    b.srcRect = src;
    b.dst = dst;
    if (!all) b.shape = &kept;
    return Route(*dc, b);
}

}  // namespace plat::gdi

using namespace plat::gdi;

namespace {

// Gives the public entry points the same one-line refusal: it sets the error and returns the
// value.
template <class T>
T Refuse(DWORD code, T value) {
    SetLastError(code);
    return value;
}

}  // namespace

// The public call carries no buffer lengths, so SIZE_MAX stands for unknown. The caller's header
// and pixels must really be as long as the header implies.
WINPLAT_API int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                                     int SrcWidth, int SrcHeight, const VOID* lpBits, const BITMAPINFO* lpbmi,
                                     UINT iUsage, DWORD rop) {
    return StretchDibBits(hdc, xDest, yDest, DestWidth, DestHeight, xSrc, ySrc, SrcWidth, SrcHeight, lpBits, SIZE_MAX,
                          lpbmi, SIZE_MAX, iUsage, rop);
}

// Passes SIZE_MAX for both lengths, so the check of the header against its buffer cannot fail
// here; the other header checks still apply.
WINPLAT_API int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                         UINT StartScan, UINT cLines, const VOID* lpvBits, const BITMAPINFO* lpbmi,
                                         UINT ColorUse) {
    return SetDibBitsToDevice(hdc, xDest, yDest, w, h, xSrc, ySrc, StartScan, cLines, lpvBits, SIZE_MAX, lpbmi,
                              SIZE_MAX, ColorUse);
}

WINPLAT_API BOOL WINAPI MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc,
                                int ySrc, HBITMAP hbmMask, int xMask, int yMask, DWORD rop) {
    if (IsPrinterDc(hdcDest))
        return PrinterMaskBlt(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, hbmMask, xMask, yMask, rop);
    // On other DCs a mask that makes no difference reduces the call to a BitBlt of the foreground
    // operation. Clearing the top byte leaves an ordinary three-way raster code.
    if (!hbmMask || ((rop >> 16) & 0xFF) == ((rop >> 24) & 0xFF))
        return BitBlt(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, rop & 0x00FFFFFFu);
    // A true masked blit works on printer DCs alone. The error tells a DC of another kind from a
    // handle that is no DC.
    return Refuse<BOOL>(DcOf(hdcDest) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE, FALSE);
}

WINPLAT_API BOOL WINAPI PlgBlt(HDC hdcDest, const POINT* lpPoint, HDC hdcSrc, int xSrc, int ySrc, int width, int height,
                               HBITMAP hbmMask, int xMask, int yMask) {
    if (IsPrinterDc(hdcDest))
        return PrinterPlgBlt(hdcDest, lpPoint, hdcSrc, xSrc, ySrc, width, height, hbmMask, xMask, yMask);
    // Without a printer DC there is no fallback: the error says whether the handle was a DC at
    // all.
    return Refuse<BOOL>(DcOf(hdcDest) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE, FALSE);
}

WINPLAT_API BOOL WINAPI GradientFill(HDC hdc, PTRIVERTEX pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh,
                                     ULONG ulMode) {
    if (IsPrinterDc(hdc)) return PrinterGradientFill(hdc, pVertex, nVertex, pMesh, nMesh, ulMode);
    // Same rule as in PlgBlt: gradients are drawn for printer DCs and refused elsewhere.
    return Refuse<BOOL>(DcOf(hdc) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE, FALSE);
}

WINPLAT_API BOOL WINAPI AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                                   int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn) {
    // All checking of extents and blend settings happens in the printer function, so on other DCs
    // the arguments are not looked at.
    if (IsPrinterDc(hdcDest))
        return PrinterAlphaBlend(hdcDest, xoriginDest, yoriginDest, wDest, hDest, hdcSrc, xoriginSrc, yoriginSrc, wSrc,
                                 hSrc, ftn);
    return Refuse<BOOL>(DcOf(hdcDest) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE, FALSE);
}
