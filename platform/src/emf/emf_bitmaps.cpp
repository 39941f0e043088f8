// The metafile's bitmap records: each field is read only inside the record, and each bitmap's header,
// table and bits only where the record says they are and as long as it says they are.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../gdi/draw_objects.h"
#include "../gdi/printer_bitmaps.h"
#include "emf.h"

namespace plat::emf {
namespace {

// The fields of one record, each read only when it lies inside the record.
class Fields {
public:
    Fields(const BYTE* p, size_t n) : p_(p), n_(n) {}
    template <class T>
    bool At(size_t off, T& v) const {
        // Written as a subtraction so that a large offset cannot wrap the sum. With 100 bytes and
        // off 98, a 4-byte field finds 2 left and is refused.
        if (off > n_ || n_ - off < sizeof(T)) return false;
        // Copied rather than cast, as the offset need not be aligned for T.
        std::memcpy(&v, p_ + off, sizeof(T));
        return true;
    }
    // A block of cb bytes at off, inside the record (null when it is not).
    const BYTE* Block(DWORD off, DWORD cb) const {
        if (off > n_ || n_ - off < cb) return nullptr;
        return p_ + off;
    }

private:
    const BYTE* p_;
    size_t n_;
};

// The bitmap a record carries: its header block and its bits, both inside the record. None when the
// record carries no header (cbBmi 0).
struct RecordBitmap {
    const BITMAPINFO* info = nullptr;
    DWORD cbInfo = 0;
    const BYTE* bits = nullptr;
    DWORD cbBits = 0;
    LONG height = 0;  // signed, as the header gives it
};

// Reads four DWORDs at `at`: header offset, header size, bits offset, bits size, with offsets
// counted from the record's start. True with a null info means the record carries no bitmap, which
// each caller must handle.
bool ReadBitmap(const Fields& f, size_t at, RecordBitmap& out) {
    DWORD off[4];
    if (!f.At(at, off)) return false;
    out = RecordBitmap();
    if (off[1] == 0) return true;
    const BYTE* info = f.Block(off[0], off[1]);
    const BYTE* bits = f.Block(off[2], off[3]);
    // The minimum size also guarantees that the height, 4 bytes at offset 8 of the header, can be
    // read below.
    if (!info || !bits || off[1] < sizeof(BITMAPINFOHEADER)) return false;
    out.info = reinterpret_cast<const BITMAPINFO*>(info);
    out.cbInfo = off[1];
    out.bits = bits;
    out.cbBits = off[3];
    std::memcpy(&out.height, info + 8, 4);
    return true;
}

// A source rectangle of the source DC (logical) in the bitmap's pixels, through the source's transform.
struct SourceRect {
    LONG x, y, w, h;
};
// Maps two opposite corners and takes the size from their rounded positions, so neighbouring
// rectangles meet without gaps. With eM11 1.5, x 1 and w 1, the edges 1.5 and 3 round to 2 and 3,
// giving width 1. A mirroring transform gives a negative size.
SourceRect MapSource(const XFORM& xf, LONG x, LONG y, LONG w, LONG h) {
    const auto px = [&](double u, double v) { return u * xf.eM11 + v * xf.eM21 + xf.eDx; };
    const auto py = [&](double u, double v) { return u * xf.eM12 + v * xf.eM22 + xf.eDy; };
    // Widened to double before the addition, so x + w cannot overflow a LONG.
    const double x0 = px(x, y), y0 = py(x, y), x1 = px(double(x) + w, double(y) + h),
                 y1 = py(double(x) + w, double(y) + h);
    // The clamp keeps the value within a LONG, and the difference of two such values, at most 2e9,
    // still fits.
    const auto r = [](double v) { return static_cast<LONG>(std::lround(std::clamp(v, -1e9, 1e9))); };
    return {r(x0), r(y0), r(x1) - r(x0), r(y1) - r(y0)};
}

// A source rectangle from the bitmap's top row as StretchDIBits counts it (from the bottom row of a
// bottom-up DIB).
LONG DibY(const RecordBitmap& b, LONG top, LONG h) {
    // A negative height marks a top-down DIB, whose rows already count from the top.
    if (b.height <= 0) return top;
    // With height 100, top 10 and h 20 this is 70, the rows left below the rectangle.
    return b.height - top - h;
}

// The code byte is a truth table in which the source's value selects between bits two places
// apart. The operation ignores the source when both halves agree: PATCOPY (0xF0) gives 0x30 on
// both sides, SRCCOPY (0xCC) gives 0x33 against 0.
bool IsSourceFree(DWORD rop) {
    const DWORD code = (rop >> 16) & 0xFF;
    return ((code >> 2) & 0x33) == (code & 0x33);
}

// A record's bitmap, checked against the record, selected into a memory DC as a DIB section.
class BitmapDc {
public:
    BitmapDc() = default;
    BitmapDc(const BitmapDc&) = delete;
    BitmapDc& operator=(const BitmapDc&) = delete;
    ~BitmapDc() {
        if (dc_) {
            // The old bitmap goes back first, because a bitmap still selected into a DC cannot be
            // deleted.
            SelectObject(dc_, old_);
            DeleteDC(dc_);
        }
        if (bitmap_) DeleteObject(bitmap_);
    }
    // False when the record has no bitmap or a step fails. Whatever was made by then sits in the
    // members, and the destructor releases it.
    bool Make(HDC target, const RecordBitmap& b, UINT usage) {
        gdi::DibImage dib;
        std::string why;
        if (!b.info || !gdi::ReadDib(b.info, b.cbInfo, b.bits, b.cbBits, usage, dib, why)) return false;
        bitmap_ = gdi::MakeDibSection(target, dib);
        if (!bitmap_) return false;
        dc_ = CreateCompatibleDC(nullptr);
        if (!dc_) return false;
        old_ = SelectObject(dc_, bitmap_);
        return true;
    }
    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

}  // namespace

// Each case reads all its fields before it draws, so a truncated record draws nothing. Offsets
// count from the record's start, with its type at 0.
bool PlayBitmapRecord(HDC dc, const BYTE* data, size_t size, bool& known) {
    const Fields f(data, size);
    DWORD type = 0;
    // A record shorter than 4 bytes leaves type at 0, which ends in the default case as not known.
    f.At(0, type);
    known = true;
    switch (type) {
        case 81: {  // STRETCHDIBITS
            LONG v[6];
            DWORD usage = 0, rop = 0;
            LONG cxDest = 0, cyDest = 0;
            RecordBitmap b;
            // v holds the destination corner, the source corner and the source size; the
            // destination size comes last in the record.
            if (!f.At(24, v) || !ReadBitmap(f, 48, b) || !f.At(64, usage) || !f.At(68, rop) || !f.At(72, cxDest) ||
                !f.At(76, cyDest))
                return false;
            // A record without a bitmap can be drawn only when its operation does not look at the
            // source.
            if (!b.info && !IsSourceFree(rop)) return false;
            return gdi::StretchDibBits(dc, v[0], v[1], cxDest, cyDest, v[2], v[3], v[4], v[5], b.bits, b.cbBits, b.info,
                                       b.cbInfo, usage, rop) > 0;
        }
        case 80: {  // SETDIBITSTODEVICE
            LONG v[6];
            DWORD usage = 0, start = 0, lines = 0;
            RecordBitmap b;
            if (!f.At(24, v) || !ReadBitmap(f, 48, b) || !f.At(64, usage) || !f.At(68, start) || !f.At(72, lines) ||
                !b.info)
                return false;
            // The extents are passed on as unsigned, where a negative one would become a huge
            // count.
            if (v[4] < 0 || v[5] < 0) return false;
            return gdi::SetDibBitsToDevice(dc, v[0], v[1], static_cast<DWORD>(v[4]), static_cast<DWORD>(v[5]), v[2],
                                           v[3], start, lines, b.bits, b.cbBits, b.info, b.cbInfo, usage) > 0;
        }
        case 76:    // BITBLT
        case 77: {  // STRETCHBLT
            LONG d[4], s[2];
            DWORD rop = 0, usage = 0;
            XFORM xf;
            RecordBitmap b;
            if (!f.At(24, d) || !f.At(40, rop) || !f.At(44, s) || !f.At(52, xf) || !f.At(80, usage) ||
                !ReadBitmap(f, 84, b))
                return false;
            // BITBLT has no source size of its own and copies at the destination's size;
            // STRETCHBLT replaces it with the pair at 100.
            LONG cs[2] = {d[2], d[3]};
            if (type == 77 && !f.At(100, cs)) return false;
            if (!b.info) return IsSourceFree(rop) && PatBlt(dc, d[0], d[1], d[2], d[3], rop);
            const SourceRect sr = MapSource(xf, s[0], s[1], cs[0], cs[1]);
            // MapSource counts y from the top row, so DibY converts it for a bottom-up bitmap.
            return gdi::StretchDibBits(dc, d[0], d[1], d[2], d[3], sr.x, DibY(b, sr.y, sr.h), sr.w, sr.h, b.bits,
                                       b.cbBits, b.info, b.cbInfo, usage, rop) > 0;
        }
        case 78: {  // MASKBLT
            LONG d[4], src[2], m[2];
            DWORD rop = 0, usage = 0, maskUsage = 0;
            XFORM xf;
            RecordBitmap b, mb;
            if (!f.At(24, d) || !f.At(40, rop) || !f.At(44, src) || !f.At(52, xf) || !f.At(80, usage) ||
                !ReadBitmap(f, 84, b) || !f.At(100, m) || !f.At(108, maskUsage) || !ReadBitmap(f, 112, mb))
                return false;
            BitmapDc source, mask;
            // Source and mask are both optional here; one that is absent passes a null DC or
            // bitmap to MaskBlt.
            if (b.info && !source.Make(dc, b, usage)) return false;
            if (mb.info && !mask.Make(dc, mb, maskUsage)) return false;
            // The record gives no source size, so the destination's stands in; only x and y are
            // used.
            const SourceRect sr = MapSource(xf, src[0], src[1], d[2], d[3]);
            return MaskBlt(dc, d[0], d[1], d[2], d[3], source.dc(), sr.x, sr.y, mask.bitmap(), m[0], m[1], rop) !=
                   FALSE;
        }
        case 79: {  // PLGBLT
            POINT pts[3];
            LONG src[4], m[2];
            DWORD usage = 0, maskUsage = 0;
            XFORM xf;
            RecordBitmap b, mb;
            if (!f.At(24, pts) || !f.At(48, src) || !f.At(64, xf) || !f.At(92, usage) || !ReadBitmap(f, 96, b) ||
                !f.At(112, m) || !f.At(120, maskUsage) || !ReadBitmap(f, 124, mb))
                return false;
            BitmapDc source, mask;
            // Unlike MASKBLT, a missing source makes Make fail, and with it the record.
            if (!source.Make(dc, b, usage)) return false;
            if (mb.info && !mask.Make(dc, mb, maskUsage)) return false;
            const SourceRect sr = MapSource(xf, src[0], src[1], src[2], src[3]);
            return PlgBlt(dc, pts, source.dc(), sr.x, sr.y, sr.w, sr.h, mask.bitmap(), m[0], m[1]) != FALSE;
        }
        case 114:    // ALPHABLEND
        case 116: {  // TRANSPARENTBLT
            LONG d[4], src[2], cs[2];
            DWORD how = 0, usage = 0;
            XFORM xf;
            RecordBitmap b;
            if (!f.At(24, d) || !f.At(40, how) || !f.At(44, src) || !f.At(52, xf) || !f.At(80, usage) ||
                !ReadBitmap(f, 84, b) || !f.At(100, cs))
                return false;
            BitmapDc source;
            if (!source.Make(dc, b, usage)) return false;
            const SourceRect sr = MapSource(xf, src[0], src[1], cs[0], cs[1]);
            // The field at 40 is the transparent colour for this type, and the four bytes of a
            // BLENDFUNCTION for the other.
            if (type == 116)
                return TransparentBlt(dc, d[0], d[1], d[2], d[3], source.dc(), sr.x, sr.y, sr.w, sr.h, how) != FALSE;
            BLENDFUNCTION blend;
            std::memcpy(&blend, &how, sizeof blend);
            return AlphaBlend(dc, d[0], d[1], d[2], d[3], source.dc(), sr.x, sr.y, sr.w, sr.h, blend) != FALSE;
        }
        case 118: {  // GRADIENTFILL
            DWORD n[3];
            // n holds the vertex count, the mesh entry count and the mode.
            if (!f.At(24, n) || n[2] > GRADIENT_FILL_TRIANGLE || n[0] == 0) return false;
            // Vertex indices per mesh entry: three corners of a triangle or two of a rectangle.
            const size_t corners = n[2] == GRADIENT_FILL_TRIANGLE ? 3 : 2;
            // Block takes a 32-bit length, and 0x10000000 vertices of 16 bytes would wrap to 0.
            // Larger counts are therefore replaced here and refused on the next line.
            const BYTE* vertices = f.Block(36, n[0] > 0x0FFFFFFFu ? 0xFFFFFFFFu : n[0] * 16);
            if (!vertices || n[0] > 0x0FFFFFFFu) return false;
            const size_t meshAt = 36 + size_t(n[0]) * 16;
            const size_t meshBytes = size_t(n[1]) * corners * 4;
            // For 4 vertices and 2 triangles the mesh starts at 36 + 64 = 100 and takes 2 * 3 * 4
            // = 24 bytes, so the record needs 124. Checking before the vectors are made keeps a
            // false count from causing a huge allocation.
            if (meshAt > size || size - meshAt < meshBytes) return false;
            std::vector<TRIVERTEX> v(n[0]);
            std::memcpy(v.data(), vertices, v.size() * 16);
            std::vector<ULONG> mesh(size_t(n[1]) * corners);
            // An empty vector's data() may be null, which memcpy must not be given.
            if (!mesh.empty()) std::memcpy(mesh.data(), data + meshAt, meshBytes);
            return GradientFill(dc, v.data(), n[0], mesh.data(), n[1], n[2]) != FALSE;
        }
        // True here does not mean drawn; the caller has to look at known first.
        default: known = false; return true;
    }
}

}  // namespace plat::emf
