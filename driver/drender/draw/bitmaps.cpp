// The bitmap entry points: blits (source-free raster operations as brush rectangles, the slide
// background of the presentation application, images), copies, stretches with mirroring, stretches with
// a raster operation, and gradients; the common stretch body with its reductions and grey conversion.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "draw_engine.h"
#include "model_data.h"
#include "model_lookups.h"
#include "pclxl_writer.h"
#include "rdr_draw.h"
#include "rdr_helpers.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "row_coding.h"
#include "win/gdi.h"

namespace {

// The engine's bitmap over pixels of ours, locked while held: its services draw only on surfaces it
// made. Empty when there is no engine.
class EngineBitmap {
public:
    EngineBitmap() = default;
    // Copying is barred because two owners would each unlock and delete the same surface.
    EngineBitmap(const EngineBitmap&) = delete;
    EngineBitmap& operator=(const EngineBitmap&) = delete;
    ~EngineBitmap() {
        // The lock is released before the surface it belongs to is deleted.
        if (so_) rdr_engine::EngUnlockSurface(so_);
        if (handle_) rdr_engine::EngDeleteSurface(handle_);
    }
    // Meant to be called once per object, as a second call would overwrite the handle the
    // destructor needs. The pixels stay the caller's and must outlive this object. The result is
    // null if either the creation or the lock fails.
    SURFOBJ* Wrap(SIZEL size, LONG pitch, ULONG format, FLONG fl, BYTE* bits) {
        if (HBITMAP h = rdr_engine::EngCreateBitmap(size, pitch, format, fl, bits)) {
            handle_ = reinterpret_cast<HSURF>(h);
            so_ = rdr_engine::EngLockSurface(handle_);
        }
        return so_;
    }
    SURFOBJ* get() const { return so_; }

private:
    HSURF handle_ = nullptr;
    SURFOBJ* so_ = nullptr;
};

// A temporary top-down bitmap in memory of our own.
struct TempBitmap {
    // Declared before the engine surface so that it is destroyed after it: members go in reverse
    // order, and the surface refers to these pixels until it is deleted.
    std::vector<BYTE> bits;
    SURFOBJ so{};
    EngineBitmap engine;  // over the same pixels, when there is an engine
    // The engine's surface where there is one, else the plain description of the same pixels.
    // Either way drawing lands in bits.
    SURFOBJ* Target() { return engine.get() ? engine.get() : &so; }
    // Allocates zeroed pixels and describes them twice, in so and in the engine's surface. An
    // unknown format, a side outside 1 to 65535 or a lack of memory gives false.
    bool Make(LONG cx, LONG cy, ULONG format) {
        const DWORD bpp = Rdr_BitsOfFormat(format);
        if (!bpp || cx <= 0 || cy <= 0 || cx > 0xFFFF || cy > 0xFFFF) return false;
        // Rows are padded to whole 32-bit units. For 101 pixels at 24 bits that is (2424 + 31) /
        // 32 * 4 = 304 bytes, one more than the pixels need.
        const size_t pitch = (static_cast<size_t>(cx) * bpp + 31) / 32 * 4;
        try {
            bits.assign(pitch * static_cast<size_t>(cy), 0);
        } catch (...) {
            // The failed allocation is turned into a result here, so that no exception passes out
            // through the driver's entry points.
            return false;
        }
        so = SURFOBJ{};
        so.sizlBitmap = SIZEL{cx, cy};
        so.cjBits = static_cast<ULONG>(bits.size());
        so.pvBits = so.pvScan0 = bits.data();
        so.lDelta = static_cast<LONG>(pitch);
        so.iBitmapFormat = format;
        so.iType = STYPE_BITMAP;
        so.fjBitmap = BMF_TOPDOWN;
        // The outcome is not checked: when no surface comes back, Target() falls back to so.
        engine.Wrap(so.sizlBitmap, so.lDelta, format, BMF_TOPDOWN, bits.data());
        return true;
    }
};

// The caller's clip for drawing into a bitmap of our own whose top-left lies at `origin` on the page: a
// rectangle clip is moved into the bitmap for the call; a clip of several rectangles, which only the
// engine can enumerate (in page space), is left out and applied when the bitmap is put on the page.
class MovedClip {
public:
    MovedClip(CLIPOBJ* pco, POINTL origin) : pco_(pco) {
        if (!pco_ || Complex()) return;
        bounds_ = pco_->rclBounds;
        // This edits the caller's own clip object, so the bounds must be put back before the clip
        // is used in page space again. With the origin at (100, 200), a left edge of 150 becomes
        // 50.
        pco_->rclBounds =
            RECTL{bounds_.left - origin.x, bounds_.top - origin.y, bounds_.right - origin.x, bounds_.bottom - origin.y};
    }
    // A copy would restore the bounds a second time, perhaps after the caller had moved on.
    MovedClip(const MovedClip&) = delete;
    MovedClip& operator=(const MovedClip&) = delete;
    ~MovedClip() { Restore(); }
    bool Complex() const { return pco_ && pco_->iDComplexity == DC_COMPLEX; }
    // Null for a complex clip means that the bitmap is drawn unclipped.
    CLIPOBJ* get() const { return Complex() ? nullptr : pco_; }
    // May be called early, while the object is still in scope; the flag then keeps the destructor
    // from writing the bounds again.
    void Restore() {
        if (pco_ && !Complex() && !restored_) pco_->rclBounds = bounds_;
        restored_ = true;
    }

private:
    CLIPOBJ* pco_;
    RECTL bounds_{};
    bool restored_ = false;
};

// Reads one raw pixel value, an index or a packed colour, without range checks: x and y must lie
// inside the bitmap. pvScan0 is the top row, so a negative lDelta works for bottom-up bitmaps too.
DWORD PixelAt(const SURFOBJ* so, DWORD bpp, LONG x, LONG y) {
    const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
    switch (bpp) {
        // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1.
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
        // An even x is the high half of the byte.
        case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
        default: {
            // Starts at zero so that a 24-bit pixel, which fills only three bytes, leaves the top
            // byte clear.
            DWORD v = 0;
            std::memcpy(&v, row + static_cast<size_t>(x) * (bpp / 8), bpp / 8);
            return v;
        }
    }
}

// The counterpart of PixelAt, with the same layout and the same lack of range checks. Below 8 bits
// it changes only the pixel's own bits and keeps its neighbours in the byte.
void SetPixel(SURFOBJ* so, DWORD bpp, LONG x, LONG y, DWORD v) {
    BYTE* row = static_cast<BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
    switch (bpp) {
        case 1: {
            const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
            row[x >> 3] = static_cast<BYTE>(v ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
            break;
        }
        case 4:
            row[x >> 1] =
                static_cast<BYTE>((x & 1) ? ((row[x >> 1] & 0xF0) | (v & 0x0F)) : ((row[x >> 1] & 0x0F) | (v << 4)));
            break;
        default: std::memcpy(row + static_cast<size_t>(x) * (bpp / 8), &v, bpp / 8); break;
    }
}

// In a rop3 code, bits 2, 3, 6 and 7 hold the results for a set source bit and bits 0, 1, 4 and 5
// those for a clear one; the source is irrelevant when both groups agree. For 0xF0 both sides give
// 0x30, so it is source-free; for 0xCC they give 0x33 and 0, so the source is needed.
bool SourceFree(BYTE rop3) { return ((rop3 >> 2) & 0x33) == (rop3 & 0x33); }

RECTL Ordered(const RECTL& r) {
    return RECTL{r.left < r.right ? r.left : r.right, r.top < r.bottom ? r.top : r.bottom,
                 r.left < r.right ? r.right : r.left, r.top < r.bottom ? r.bottom : r.top};
}

// The grey bitmap of a 16-, 24- or 32-bit source, print black when asked for.
bool ToGray(RDR_PDEV* pdev, SURFOBJ* src, SIZEL size, POINTL origin, XLATEOBJ* pxlo, bool printBlack,
            TempBitmap& gray) {
    // The grey bitmap has the full size of the source, not of the cut-out, so the callers go on
    // using the same origin and size with it.
    if (!gray.Make(src->sizlBitmap.cx, src->sizlBitmap.cy, BMF_8BPP)) return false;
    return printBlack ? Rdr_BitmapToPrintBlack(pdev, src, size, origin, pxlo, &gray.so) != 0
                      : Rdr_BitmapToGray(pdev, src, size, origin, pxlo, &gray.so) != 0;
}

// The formats whose pixels hold colours themselves. Indexed bitmaps are not converted to grey here
// and go to Rdr_WriteImage with their translation.
bool IsDirect(const SURFOBJ* so) {
    return so->iBitmapFormat == BMF_16BPP || so->iBitmapFormat == BMF_24BPP || so->iBitmapFormat == BMF_32BPP;
}

bool SourceUsable(const SURFOBJ* so) {
    return so && so->pvScan0 && Rdr_BitsOfFormat(so->iBitmapFormat) && so->sizlBitmap.cx > 0 && so->sizlBitmap.cy > 0;
}

bool PrintBlackAsked(RDR_PDEV* pdev) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    return dm->bPrintBlack && dm->nPrintBlack == 1 && !pdev->xl.bDriverDrawing;
}

bool HostIsPresentation(const OEMDEV* dm) {
    static const char kName[] = "POWERPNT.EXE";
    for (int i = 0; i < 15; ++i) {
        char16_t c = dm->szHostModule[i];
        // The name has 12 characters, so the terminator is required at index 12 and a longer
        // module name does not match.
        const char want = i < 12 ? kName[i] : 0;
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != static_cast<char16_t>(want)) return false;
        if (want == 0) return true;
    }
    return true;
}

// Null for a missing surface or one whose device record fails the check; most entry points then
// pass the call to the engine.
RDR_PDEV* PdevOf(SURFOBJ* pso) {
    RDR_PDEV* pdev = pso ? reinterpret_cast<RDR_PDEV*>(pso->dhpdev) : nullptr;
    return Rdr_CheckPdev(pdev) ? pdev : nullptr;
}

}  // namespace

// Returns the size unchanged when no reduction applies, and Rdr_StretchImage takes an unchanged
// size to mean just that. Both sides must be at least 1024.
SIZEL Rdr_PreReducedSize(RDR_PDEV* pdev, SIZEL size) {
    if (Rdr_OemDev(pdev)->nCompressMode != 5 || pdev->nImageCompression != 2 || size.cx < 1024 || size.cy < 1024)
        return size;
    // Halved once, however large: 3000 x 2000 becomes 1500 x 1000. Smaller images get a longer
    // side of 1024 instead, so 1600 x 1200 becomes 1024 x 768.
    if (size.cx >= 2048 || size.cy >= 2048) return SIZEL{size.cx / 2, size.cy / 2};
    if (size.cx >= size.cy) return SIZEL{1024, static_cast<LONG>(static_cast<int64_t>(size.cy) * 1024 / size.cx)};
    return SIZEL{static_cast<LONG>(static_cast<int64_t>(size.cx) * 1024 / size.cy), 1024};
}

// Bit 1 of flags mirrors top to bottom, bit 2 left to right. The caller owns the result and frees
// it with delete[]; null means that nothing was asked for, or that the bitmap cannot be handled or
// memory ran out.
BYTE* Rdr_MirrorBitmap(const SURFOBJ* pso, DWORD flags) {
    if (!pso || !pso->pvScan0 || !(flags & 3)) return nullptr;
    const DWORD bpp = Rdr_BitsOfFormat(pso->iBitmapFormat);
    if (!bpp) return nullptr;
    const LONG w = pso->sizlBitmap.cx, h = pso->sizlBitmap.cy;
    const size_t pitch = static_cast<size_t>(pso->lDelta < 0 ? -pso->lDelta : pso->lDelta);
    // A pitch shorter than the packed row would make the loops below run past the end of a row.
    if (w <= 0 || h <= 0 || pitch < (static_cast<size_t>(w) * bpp + 7) / 8) return nullptr;
    BYTE* out = new (std::nothrow) BYTE[pitch * static_cast<size_t>(h)]();
    if (!out) return nullptr;
    // The result is bottom-up: its first row in memory is the picture's last (the first when mirrored
    // top to bottom).
    for (LONG r = 0; r < h; ++r) {
        // With three rows and only bit 2 set, the source rows are taken as 2, 1, 0. With bit 1
        // they are taken as 0, 1, 2, which read bottom-up is the picture upside down.
        const LONG y = (flags & 1) ? r : h - 1 - r;
        const BYTE* src = static_cast<const BYTE*>(pso->pvScan0) + static_cast<ptrdiff_t>(y) * pso->lDelta;
        BYTE* dst = out + static_cast<size_t>(r) * pitch;
        if (!(flags & 2)) {
            std::memcpy(dst, src, pitch);
            continue;
        }
        // Descriptions of a single row: only pvScan0 is filled in, because the pixel helpers are
        // called with y = 0 and so never use lDelta.
        SURFOBJ row{};
        row.pvScan0 = const_cast<BYTE*>(src);
        SURFOBJ to{};
        to.pvScan0 = dst;
        for (LONG x = 0; x < w; ++x) SetPixel(&to, bpp, w - 1 - x, 0, PixelAt(&row, bpp, x, 0));
    }
    return out;
}

// The common end of copies, stretches and gradients: it sets the drawing state, then passes the
// source through an optional reduction and an optional grey conversion to Rdr_WriteImage. With
// keepClip the clip already in force is left alone, as DrvGradientFill needs for its path. An
// unusable source or a failed reduction returns FALSE, but by then the state has been set.
BOOL Rdr_StretchImage(RDR_PDEV* pdev, CLIPOBJ* pco, SURFOBJ* src, SIZEL size, POINTL origin, RECTL* dest,
                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* htOrigin, BRUSHOBJ* pbo, ROP4 rop4, BOOL keepClip,
                      BOOL gradient) {
    if (!keepClip && !Rdr_SelectClip(pdev, pco, nullptr)) return FALSE;
    Rdr_SelectBrush(pdev, pbo, nullptr, 0);
    XL_SetRasterOps(pdev, static_cast<BYTE>(rop4));
    Rdr_RealizePen(pdev, nullptr, nullptr, nullptr, 1);
    XL_SetFillMode(pdev, 0);
    if (!SourceUsable(src) || !dest) return FALSE;

    const OEMDEV* dm = Rdr_OemDev(pdev);
    bool printBlack = PrintBlackAsked(pdev);
    // Gradients follow their own rule: nPrintBlack is not consulted, but overlay capture and
    // overlay printing rule black out.
    if (gradient)
        printBlack =
            dm->bPrintBlack && !pdev->xl.bDriverDrawing && !Rdr_IsOverlayCapture(dm) && !Rdr_IsOverlayPrinted(dm);

    // An image reduced by the printer is sent as it is; only a large JPEG image is reduced here first.
    SURFOBJ* chosen = src;
    // Like the grey bitmap below, this must live until Rdr_WriteImage has returned, because chosen
    // may point into it.
    TempBitmap reduced;
    const SIZEL target = Rdr_PreReducedSize(pdev, size);
    if (target.cx != size.cx || target.cy != size.cy) {
        // The same format as the source, and no translation in the stretch, so pxlo still fits the
        // reduced pixels afterwards.
        if (!reduced.Make(target.cx, target.cy, src->iBitmapFormat)) return FALSE;
        RECTL to{0, 0, target.cx, target.cy};
        RECTL from{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
        if (!rdr_engine::EngStretchBlt(reduced.Target(), src, nullptr, nullptr, nullptr, pca, htOrigin, &to, &from,
                                       nullptr, COLORONCOLOR))
            return FALSE;
        chosen = reduced.Target();
        // The reduced bitmap holds just the cut-out, so from here on it is addressed from its own
        // corner with its own size.
        size = target;
        origin = POINTL{0, 0};
    }

    TempBitmap gray;
    if (Rdr_IsGrayOutput(pdev) && IsDirect(chosen)) {
        // A failed conversion drops the image but reports the call as handled.
        if (!ToGray(pdev, chosen, size, origin, pxlo, printBlack, gray)) return TRUE;
        chosen = &gray.so;
        // The conversion has already applied the colour translation, which must not be applied
        // again to grey values.
        pxlo = nullptr;
    }
    Rdr_WriteImage(pdev, pco, chosen, size, origin, dest, pxlo, FALSE, gradient);
    return TRUE;
}

// ---- DrvBitBlt ----

namespace {

// Chooses between two forms after setting the clip, brush and raster operation: an operation
// without a source becomes a filled rectangle, the rest an image. A missing rectangle or unusable
// source draws nothing and still returns TRUE.
BOOL BitBltImage(RDR_PDEV* pdev, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc,
                 BRUSHOBJ* pbo, ROP4 rop4) {
    if (!Rdr_SelectClip(pdev, pco, nullptr)) return FALSE;
    Rdr_BrushPaints(pdev, pbo);
    const BYTE rop3 = static_cast<BYTE>(rop4);
    const bool free = SourceFree(rop3);
    // The print-black request reaches the brush only for a rectangle that will really be filled.
    Rdr_SelectBrush(pdev, pbo, nullptr, free && prclTrg && PrintBlackAsked(pdev) ? 1 : 0);
    XL_SetRasterOps(pdev, rop3);
    XL_SetFillMode(pdev, 0);
    if (free) {
        if (!prclTrg) return TRUE;
        Rdr_RealizePen(pdev, nullptr, nullptr, nullptr, 1);
        // The destination may come with its edges reversed, so they are put in order before the
        // box or a size is formed.
        const RECTL r = Ordered(*prclTrg);
        const XlBox box{Rdr_ClampToDevice(r.left), Rdr_ClampToDevice(r.top), Rdr_ClampToDevice(r.right),
                        Rdr_ClampToDevice(r.bottom)};
        XL_Rectangle(pdev, &box);
        if (Rdr_CoverageRecording(pdev) && Rdr_WillPaint(pdev)) {
            // The recorded area is the part inside the clip's bounds; when the two do not meet
            // nothing is recorded.
            RECTL area = r;
            if (!pco || Rdr_IntersectRect(&area, r, pco->rclBounds)) Rdr_RecordArea(pdev, &area);
        }
        return TRUE;
    }
    if (!prclTrg || !SourceUsable(psoSrc)) return TRUE;
    const RECTL r = Ordered(*prclTrg);
    // A blit does not scale, so the source cut-out has the size of the destination.
    const SIZEL size{r.right - r.left, r.bottom - r.top};
    const POINTL origin = pptlSrc ? *pptlSrc : POINTL{0, 0};
    if (!Rdr_IsGrayOutput(pdev) || !IsDirect(psoSrc)) {
        Rdr_WriteImage(pdev, pco, psoSrc, size, origin, &r, pxlo, TRUE, FALSE);
        return TRUE;
    }
    TempBitmap gray;
    if (!gray.Make(psoSrc->sizlBitmap.cx, psoSrc->sizlBitmap.cy, BMF_8BPP)) return FALSE;
    const BOOL converted = PrintBlackAsked(pdev) ? Rdr_BitmapToPrintBlack(pdev, psoSrc, size, origin, pxlo, &gray.so)
                                                 : Rdr_BitmapToGray(pdev, psoSrc, size, origin, pxlo, &gray.so);
    // If the conversion fails the image is left out and the call still returns TRUE, whereas a
    // failed allocation above returns FALSE.
    if (converted) Rdr_WriteImage(pdev, pco, &gray.so, size, origin, &r, nullptr, TRUE, FALSE);
    return TRUE;
}

}  // namespace

BOOL APIENTRY DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                        ROP4 rop4) {
    RDR_PDEV* pdev = PdevOf(psoTrg);
    if (!pdev) return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    // Only the first drawing call can be the background. The other entry points set this flag too,
    // so a blit that follows one of them is not tested.
    if (!pdev->bDrawCalled) {
        pdev->bDrawCalled = 1;
        // The white background the presentation application paints first on each slide.
        const OEMDEV* dm = Rdr_OemDev(pdev);
        const BYTE rop3 = static_cast<BYTE>(rop4);
        // All three forms yield white: 0x0F inverts a black brush, 0xF0 copies a white one and
        // 0xFF sets every bit. The colour 0xFFFFFFFF marks a brush that is not solid, whose
        // pattern cannot be judged here.
        if (dm->bPPTRmvWhiteBkg && HostIsPresentation(dm) && dm->dwHostVersion != 12 && pbo &&
            pbo->iSolidColor != 0xFFFFFFFF &&
            ((rop3 == 0x0F && pbo->iSolidColor == 0x000000) || (rop3 == 0xF0 && pbo->iSolidColor == 0xFFFFFF) ||
             rop3 == 0xFF))
            return TRUE;
    }
    // A closed gate swallows the drawing and reports success.
    if (!Rdr_DrawGateOpen(pdev)) return TRUE;
    return BitBltImage(pdev, psoSrc, pco, pxlo, prclTrg, pptlSrc, pbo, rop4);
}

// ---- DrvCopyBits ----

BOOL APIENTRY DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          POINTL* pptlSrc) {
    if (!psoDest || !psoSrc) return FALSE;
    if (psoSrc->iType != STYPE_BITMAP) {
        // Reading from the device surface gives white.
        const ULONG white = pxlo ? rdr_engine::XLATEOBJ_iXlate(pxlo, 0xFFFFFF) : 0xFFFFFF;
        return EngEraseSurface(psoDest, prclDest, white);
    }
    // Only copies to the device are handled below; a bitmap-to-bitmap copy is refused.
    if (psoDest->iType == STYPE_BITMAP) return FALSE;
    RDR_PDEV* pdev = PdevOf(psoDest);
    if (!pdev) return rdr_engine::EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
    pdev->bDrawCalled = 1;
    if (!Rdr_DrawGateOpen(pdev)) return TRUE;
    if (!prclDest || !pptlSrc) return TRUE;
    RECTL dest = Ordered(*prclDest);
    // Widened to 64 bits because the product of two page-sized sides can exceed 32.
    const int64_t destArea = static_cast<int64_t>(dest.right - dest.left) * (dest.bottom - dest.top);
    const int64_t srcArea = static_cast<int64_t>(psoSrc->sizlBitmap.cx) * psoSrc->sizlBitmap.cy;
    // With equal areas the source's own size is used. Otherwise the destination's size selects the
    // part of the source, so a 100 x 50 target takes 100 x 50 pixels from a larger bitmap without
    // scaling.
    const SIZEL size = destArea == srcArea ? psoSrc->sizlBitmap : SIZEL{dest.right - dest.left, dest.bottom - dest.top};
    return Rdr_StretchImage(pdev, pco, psoSrc, size, *pptlSrc, &dest, pxlo, nullptr, nullptr, nullptr, 0xCCCC, FALSE,
                            FALSE);
}

// ---- DrvStretchBlt and DrvStretchBltROP ----

namespace {

// The source mirrored for a destination given right to left or bottom to top: an engine bitmap over the
// mirrored copy, so that the engine can still reduce it.
struct Mirrored {
    // Declared before the engine surface for the same reason as in TempBitmap: the surface must be
    // gone before its pixels are freed.
    std::unique_ptr<BYTE[]> bits;
    EngineBitmap engine;
};

// Puts the destination's edges in order and, where they were reversed, redirects src to a mirrored
// copy and moves srcRect to match. The copy belongs to m, so m must outlive every use of src.
void Mirror(SURFOBJ*& src, RECTL& dest, RECTL& srcRect, Mirrored& m, bool allowVertical) {
    DWORD flags = 0;
    if (dest.right < dest.left) {
        std::swap(dest.left, dest.right);
        flags |= 2;
    }
    if (dest.bottom < dest.top) {
        std::swap(dest.top, dest.bottom);
        // The edges are swapped even when the flip is not allowed, so the destination comes out
        // ordered in either case.
        if (allowVertical) flags |= 1;
    }
    if (!flags || !SourceUsable(src)) return;
    m.bits.reset(Rdr_MirrorBitmap(src, flags));
    if (!m.bits) return;  // sent as GDI gave it
    const LONG w = src->sizlBitmap.cx, h = src->sizlBitmap.cy;
    const LONG pitch = src->lDelta < 0 ? -src->lDelta : src->lDelta;
    // A positive pitch without BMF_TOPDOWN describes a bottom-up bitmap, which is the row order
    // Rdr_MirrorBitmap produces.
    SURFOBJ* mirrored = m.engine.Wrap(src->sizlBitmap, pitch, src->iBitmapFormat, 0, m.bits.get());
    if (!mirrored) return;
    if (flags & 2) {
        const LONG l = srcRect.left;
        // The cut-out moves to the other side along with its pixels: in a bitmap 100 wide, 10 to
        // 30 becomes 70 to 90.
        srcRect.left = w - srcRect.right;
        srcRect.right = w - l;
    }
    if (flags & 1) {
        const LONG t = srcRect.top;
        srcRect.top = h - srcRect.bottom;
        srcRect.bottom = h - t;
    }
    src = mirrored;
}

// Moves a halftone origin from the page into the current band: with the band at (0, 1000), (5,
// 1200) becomes (5, 200). An origin with a negative coordinate is passed on unchanged. The result
// points to the caller's out, so the input is not altered.
POINTL* BandAdjusted(RDR_PDEV* pdev, POINTL* in, POINTL& out) {
    if (!in) return nullptr;
    out = *in;
    if (out.x >= 0 && out.y >= 0) {
        out.x -= pdev->ptlBandOrg.x;
        out.y -= pdev->ptlBandOrg.y;
    }
    return &out;
}

BOOL Stretch(RDR_PDEV* pdev, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* htOrg,
             RECTL* prclDest, RECTL* prclSrc, BRUSHOBJ* pbo, ROP4 rop4, bool skipOneRowFlip) {
    if (!prclDest || !prclSrc) return TRUE;
    // Working copies, because Mirror changes both rectangles and GDI's own must stay as they were.
    RECTL dest = *prclDest, srcRect = *prclSrc;
    SURFOBJ* src = psoSrc;
    Mirrored m;
    const bool oneRow = srcRect.bottom - srcRect.top == 1;
    // A single source row looks the same upside down, so the raster-operation entry skips the
    // vertical copy for it.
    Mirror(src, dest, srcRect, m, !(skipOneRowFlip && oneRow));
    const SIZEL size{srcRect.right - srcRect.left, srcRect.bottom - srcRect.top};
    return Rdr_StretchImage(pdev, pco, src, size, POINTL{srcRect.left, srcRect.top}, &dest, pxlo, pca, htOrg, pbo, rop4,
                            FALSE, FALSE);
}

}  // namespace

BOOL APIENTRY DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                            ULONG iMode) {
    RDR_PDEV* pdev = PdevOf(psoDest);
    if (!pdev)
        return rdr_engine::EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                                         pptlMask, iMode);
    pdev->bDrawCalled = 1;
    if (!Rdr_DrawGateOpen(pdev)) return TRUE;
    // Storage for the adjusted origin; it has to last until Stretch returns, as only a pointer to
    // it is passed.
    POINTL ht;
    return Stretch(pdev, psoSrc, pco, pxlo, pca, BandAdjusted(pdev, pptlHTOrg, ht), prclDest, prclSrc, nullptr, 0xCCCC,
                   false);
}

BOOL APIENTRY DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                               COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                               POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
    RDR_PDEV* pdev = PdevOf(psoDest);
    if (!pdev)
        return rdr_engine::EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                                            pptlMask, iMode, pbo, rop4);
    pdev->bDrawCalled = 1;
    if (!Rdr_DrawGateOpen(pdev)) return TRUE;
    // The image writer takes no mask, so a masked stretch is first drawn by the engine into a
    // bitmap of the destination's size, and the finished bitmap is then sent as an ordinary copy.
    if (psoMask && prclDest && prclSrc) {
        const RECTL dest = Ordered(*prclDest);
        TempBitmap temp;
        if (temp.Make(dest.right - dest.left, dest.bottom - dest.top, BMF_24BPP)) {
            RECTL moved{0, 0, dest.right - dest.left, dest.bottom - dest.top};
            // The bitmap is drawn whole and put on the page under the caller's clip.
            MovedClip clip(pco, POINTL{dest.left, dest.top});
            POINTL ht;
            const BOOL drawn = rdr_engine::EngStretchBltROP(temp.Target(), psoSrc, psoMask, clip.get(), pxlo, pca,
                                                            BandAdjusted(pdev, pptlHTOrg, ht), &moved, prclSrc,
                                                            pptlMask, HALFTONE, pbo, rop4);
            // Needed before the next step, which uses pco in page coordinates, while the object
            // itself stays in scope until the end of the block.
            clip.Restore();
            if (drawn) {
                RECTL target = dest;
                Rdr_StretchImage(pdev, pco, temp.Target(), temp.so.sizlBitmap, POINTL{0, 0}, &target, pxlo, nullptr,
                                 nullptr, nullptr, 0xCCCC, FALSE, FALSE);
            }
            // The result tells whether the engine drew the bitmap, not whether the page output
            // succeeded.
            return drawn;
        }
    }
    return Stretch(pdev, psoSrc, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pbo, rop4, true);
}

// ---- DrvGradientFill ----

BOOL APIENTRY DrvGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex,
                              PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
    // Lets the engine render the gradient into a bitmap of the extents' size, then sends that
    // bitmap through a clip path built from the mesh. Surfaces that are not ours, and calls
    // without a dither origin, go to the engine instead.
    RDR_PDEV* pdev = PdevOf(psoDest);
    if (pdev) {
        pdev->bDrawCalled = 1;
        if (!Rdr_DrawGateOpen(pdev)) return TRUE;
    }
    if (!pdev || !pptlDitherOrg)
        return rdr_engine::EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents,
                                           pptlDitherOrg, ulMode);
    if (!prclExtents || !pVertex || !pMesh) return FALSE;
    const RECTL ext = *prclExtents;
    TempBitmap temp;
    if (!temp.Make(ext.right - ext.left, ext.bottom - ext.top, BMF_32BPP)) return FALSE;
    // Starts out white in place of the zeros from Make, so pixels the gradient does not reach do
    // not turn black.
    std::memset(temp.bits.data(), 0xFF, temp.bits.size());
    // The gradient drawn into the bitmap, everything moved by the extents' top-left.
    std::vector<TRIVERTEX> moved(pVertex, pVertex + nVertex);
    // Only the copy is moved. The original vertices stay in page coordinates, which the clip path
    // below needs.
    for (TRIVERTEX& v : moved) {
        v.x -= ext.left;
        v.y -= ext.top;
    }
    RECTL movedExt{0, 0, ext.right - ext.left, ext.bottom - ext.top};
    MovedClip clip(pco, POINTL{ext.left, ext.top});
    POINTL dither;
    const BOOL drawn = rdr_engine::EngGradientFill(temp.Target(), clip.get(), pxlo, moved.data(), nVertex, pMesh, nMesh,
                                                   &movedExt, BandAdjusted(pdev, pptlDitherOrg, dither), ulMode);
    // The caller's bounds must be back in page space before the clip is selected for the page
    // further down.
    clip.Restore();
    // Nothing has been sent to the page up to this point, so a failure leaves no half-built clip
    // behind.
    if (!drawn) return FALSE;

    // The gradient's shape as the clip; a clip of several rectangles stays in force around it, as the
    // bitmap was drawn without it (white where the clip has holes).
    if (clip.Complex()) {
        if (!Rdr_SelectClip(pdev, pco, nullptr)) return FALSE;
    } else {
        XL_SetClipToPage(pdev);
    }
    XL_SetClipMode(pdev, 1);
    XL_NewPath(pdev);
    auto vertexPoint = [&](ULONG i) {
        // Mesh indices come from the caller, so one beyond the vertex array yields (0, 0) instead
        // of reading past its end.
        return i < nVertex ? XlPoint{Rdr_ClampToDevice(pVertex[i].x), Rdr_ClampToDevice(pVertex[i].y)} : XlPoint{0, 0};
    };
    if (ulMode == GRADIENT_FILL_TRIANGLE) {
        const GRADIENT_TRIANGLE* t = static_cast<const GRADIENT_TRIANGLE*>(pMesh);
        for (ULONG i = 0; i < nMesh; ++i) {
            const XlPoint a = vertexPoint(t[i].Vertex1);
            // Each triangle is a closed subpath of its own, so one path can carry the whole mesh.
            XL_SetCursor(pdev, a.x, a.y);
            const XlPoint rest[2] = {vertexPoint(t[i].Vertex2), vertexPoint(t[i].Vertex3)};
            XL_LinePath(pdev, 2, rest);
            XL_CloseSubPath(pdev);
        }
    } else {
        const GRADIENT_RECT* r = static_cast<const GRADIENT_RECT*>(pMesh);
        for (ULONG i = 0; i < nMesh; ++i) {
            const XlPoint a = vertexPoint(r[i].UpperLeft), b = vertexPoint(r[i].LowerRight);
            const XlBox box{a.x, a.y, b.x, b.y};
            XL_RectanglePath(pdev, &box);
        }
    }
    if (clip.Complex())
        XL_SetClipIntersect(pdev, 0);
    else
        XL_SetClipReplace(pdev, 0);
    // The clip in force is now the gradient's path, which no longer corresponds to the clip object
    // selected earlier.
    Rdr_FreeClipCache(pdev);
    RECTL target = ext;
    // keepClip is TRUE, since selecting a clip here would replace the path just set. The last
    // argument chooses the gradient's own print-black rule.
    Rdr_StretchImage(pdev, nullptr, temp.Target(), temp.so.sizlBitmap, POINTL{0, 0}, &target, pxlo, nullptr, nullptr,
                     nullptr, 0xCCCC, TRUE, TRUE);
    // Comes after the image, which still needs the path as its clip, and before a later drawing
    // call selects a clip of its own.
    Rdr_ForgetClip(pdev);
    return drawn;
}
