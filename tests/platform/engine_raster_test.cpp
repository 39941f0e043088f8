// The engine's raster services on engine bitmaps: EngBitBlt, EngCopyBits, EngStretchBlt(ROP),
// EngGradientFill.
#include <gtest/gtest.h>

#include <vector>

#include "win/engine.h"
#include "win/gdi.h"
#include "win/winddi.h"

namespace {

// An engine bitmap, locked for the test's life.
class Bitmap {
public:
    // Passing 0 for fl makes the bitmap bottom-up. If creation fails so() is null, and the pixel
    // methods must not be called.
    Bitmap(LONG cx, LONG cy, ULONG format, FLONG fl = BMF_TOPDOWN) {
        handle_ = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{cx, cy}, 0, format, fl, nullptr));
        so_ = handle_ ? EngLockSurface(handle_) : nullptr;
    }
    // The lock has to be given up before the surface is deleted.
    ~Bitmap() {
        if (so_) EngUnlockSurface(so_);
        if (handle_) EngDeleteSurface(handle_);
    }
    // A copy would unlock and delete the same surface a second time.
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    SURFOBJ* so() const { return so_; }
    // lDelta is negative for a bottom-up bitmap, with pvScan0 at the top row, so y counts from the
    // top in both kinds. The signed cast keeps that product right.
    BYTE* Row(LONG y) const { return static_cast<BYTE*>(so_->pvScan0) + static_cast<ptrdiff_t>(y) * so_->lDelta; }
    // Pixels of 8-bit and 24-bit bitmaps (24-bit: bytes low first, as device colours are).
    ULONG Get(LONG x, LONG y) const {
        const BYTE* r = Row(y);
        if (so_->iBitmapFormat == BMF_8BPP) return r[x];
        if (so_->iBitmapFormat == BMF_24BPP) return r[3 * x] | r[3 * x + 1] << 8 | r[3 * x + 2] << 16;
        // The leftmost pixel is the highest bit of its byte: x = 1 is reached by a shift of 6.
        return (r[x >> 3] >> (7 - (x & 7))) & 1;
    }
    // Keeps the low bits of v that fit the format. Coordinates are not checked and must lie inside
    // the bitmap.
    void Set(LONG x, LONG y, ULONG v) {
        BYTE* r = Row(y);
        if (so_->iBitmapFormat == BMF_8BPP) {
            r[x] = static_cast<BYTE>(v);
        } else if (so_->iBitmapFormat == BMF_24BPP) {
            r[3 * x] = static_cast<BYTE>(v);
            r[3 * x + 1] = static_cast<BYTE>(v >> 8);
            r[3 * x + 2] = static_cast<BYTE>(v >> 16);
        } else {
            const BYTE bit = static_cast<BYTE>(0x80u >> (x & 7));
            r[x >> 3] = (v & 1) ? (r[x >> 3] | bit) : (r[x >> 3] & ~bit);
        }
    }

private:
    HSURF handle_ = nullptr;
    SURFOBJ* so_ = nullptr;
};

// Works out a raster operation bit by bit from its truth table: pattern, source and target bits
// form an index from 0 to 7 into the code. For 0xCC with only the source bit set the index is 2,
// and bit 2 of 0xCC is 1, so the source is copied.
ULONG Reference(BYTE code, ULONG p, ULONG s, ULONG d) {
    ULONG out = 0;
    for (int b = 0; b < 8; ++b) {
        const int i = static_cast<int>(((p >> b) & 1) << 2 | ((s >> b) & 1) << 1 | ((d >> b) & 1));
        out |= static_cast<ULONG>((code >> i) & 1) << b;
    }
    return out;
}

}  // namespace

TEST(EngineRaster, BitBltCombinesSourceBrushAndTargetWithinTheClip) {
    const BYTE codes[] = {0xCC, 0x88, 0x66, 0xEE, 0x5A, 0xB8, 0x55, 0xC0, 0x1B, 0xE2};
    for (BYTE code : codes) {
        SCOPED_TRACE(static_cast<int>(code));
        // Made anew for each code, so that no result carries over to the next.
        Bitmap src(8, 6, BMF_8BPP), dst(8, 6, BMF_8BPP, 0);  // the target bottom-up
        ASSERT_NE(dst.so(), nullptr);
        for (LONG y = 0; y < 6; ++y)
            for (LONG x = 0; x < 8; ++x) {
                // The sum can pass 255, as at (7, 5) with 314, and Set keeps the low byte, 58.
                src.Set(x, y, static_cast<ULONG>(x * 37 + y * 11));
                dst.Set(x, y, static_cast<ULONG>(x * 5 + y * 71 + 3));
            }
        // The blit overwrites the target, so its old pixels are saved for the operations that read
        // them.
        std::vector<ULONG> before;
        for (LONG y = 0; y < 6; ++y)
            for (LONG x = 0; x < 8; ++x) before.push_back(dst.Get(x, y));
        BRUSHOBJ brush{};
        brush.iSolidColor = 0x3C;
        CLIPOBJ clip{};
        clip.iDComplexity = DC_RECT;
        clip.rclBounds = {2, 1, 7, 5};
        RECTL target{1, 0, 6, 4};
        POINTL from{2, 2};
        // The same code in both bytes of the operation makes it independent of a mask, and none is
        // passed.
        ASSERT_TRUE(EngBitBlt(dst.so(), src.so(), nullptr, &clip, nullptr, &target, &from, nullptr, &brush, nullptr,
                              static_cast<ULONG>(code) << 8 | code));
        for (LONG y = 0; y < 6; ++y)
            for (LONG x = 0; x < 8; ++x) {
                const ULONG d = before[static_cast<size_t>(y * 8 + x)];
                // The target {1, 0, 6, 4} cut by the clip {2, 1, 7, 5}. The source point (2, 2)
                // belongs to the target's corner (1, 0), hence the offsets of 1 and 2 in the
                // source; the clip does not move them.
                const bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
                const ULONG expected = inside ? Reference(code, 0x3C, src.Get(x + 1, y + 2), d) : d;
                ASSERT_EQ(dst.Get(x, y), expected) << x << "," << y;
            }
    }
}

TEST(EngineRaster, MaskedBlitAndRefusals) {
    Bitmap dst(4, 1, BMF_8BPP), src(4, 1, BMF_8BPP), mask(4, 1, BMF_1BPP);
    for (LONG x = 0; x < 4; ++x) {
        dst.Set(x, 0, 10);
        src.Set(x, 0, 20 + static_cast<ULONG>(x));
    }
    // Pixels 1 and 2 are let through. The low byte of 0xAACC, 0xCC, copies the source there, and
    // the high byte, 0xAA, keeps the target elsewhere.
    mask.Set(1, 0, 1);
    mask.Set(2, 0, 1);
    RECTL r{0, 0, 4, 1};
    POINTL zero{0, 0};
    // Source where the mask is 1, the target left alone where it is 0.
    ASSERT_TRUE(EngBitBlt(dst.so(), src.so(), mask.so(), nullptr, nullptr, &r, &zero, &zero, nullptr, nullptr, 0xAACC));
    EXPECT_EQ(dst.Get(0, 0), 10u);
    EXPECT_EQ(dst.Get(1, 0), 21u);
    EXPECT_EQ(dst.Get(2, 0), 22u);
    EXPECT_EQ(dst.Get(3, 0), 10u);
    // Two halves without a mask, a source operation without a source point, a device surface.
    EXPECT_FALSE(
        EngBitBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, &r, &zero, nullptr, nullptr, nullptr, 0xAACC));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(EngCopyBits(dst.so(), src.so(), nullptr, nullptr, &r, nullptr));
    // Unlike an engine bitmap, this surface is refused as a target with ERROR_NOT_SUPPORTED, not
    // as a bad parameter.
    HSURF device = EngCreateDeviceSurface(nullptr, SIZEL{4, 4}, BMF_8BPP);
    SURFOBJ* dso = EngLockSurface(device);
    EXPECT_FALSE(EngCopyBits(dso, src.so(), nullptr, nullptr, &r, &zero));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EngUnlockSurface(dso);
    EngDeleteSurface(device);
    // A SURFOBJ the engine never made.
    SURFOBJ forged{};
    EXPECT_FALSE(EngCopyBits(&forged, src.so(), nullptr, nullptr, &r, &zero));
}

TEST(EngineRaster, StretchModesMirrorsAndMasks) {
    // 2 x 1 source (5, 9) onto 4 x 2.
    Bitmap src(2, 1, BMF_8BPP);
    src.Set(0, 0, 5);
    src.Set(1, 0, 9);
    // The second target has its left and right edges swapped, which mirrors the picture: 9 comes
    // out on the left.
    struct Case {
        RECTL dst;
        ULONG left, right;
    } cases[] = {{{0, 0, 4, 2}, 5, 9}, {{4, 0, 0, 2}, 9, 5}};
    for (const Case& c : cases) {
        Bitmap dst(4, 2, BMF_8BPP);
        RECTL d = c.dst, s{0, 0, 2, 1};
        ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                                  COLORONCOLOR));
        EXPECT_EQ(dst.Get(0, 0), c.left);
        EXPECT_EQ(dst.Get(1, 1), c.left);
        EXPECT_EQ(dst.Get(3, 1), c.right);
    }
    // Halftone averages colours: black and white 24-bit pixels onto one grey one.
    Bitmap rgb(2, 1, BMF_24BPP), one(1, 1, BMF_24BPP);
    rgb.Set(0, 0, 0x000000);
    rgb.Set(1, 0, 0xFFFFFF);
    RECTL d1{0, 0, 1, 1}, s2{0, 0, 2, 1};
    ASSERT_TRUE(
        EngStretchBlt(one.so(), rgb.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d1, &s2, nullptr, HALFTONE));
    // The mean of 0 and 255 is 127.5, which must come out as 128, 0x80, in all three channels.
    EXPECT_EQ(one.Get(0, 0), 0x808080u);
    // A mask stretched with the source: only where it is 1.
    Bitmap mask(2, 1, BMF_1BPP), dst(4, 1, BMF_8BPP);
    // Mask pixel 1 covers target pixels 2 and 3 after the stretch; the other two keep the 0 of the
    // new bitmap.
    mask.Set(1, 0, 1);
    RECTL d4{0, 0, 4, 1}, s21{0, 0, 2, 1};
    POINTL m{0, 0};
    ASSERT_TRUE(
        EngStretchBlt(dst.so(), src.so(), mask.so(), nullptr, nullptr, nullptr, nullptr, &d4, &s21, &m, COLORONCOLOR));
    EXPECT_EQ(dst.Get(0, 0), 0u);
    EXPECT_EQ(dst.Get(1, 0), 0u);
    EXPECT_EQ(dst.Get(2, 0), 9u);
    EXPECT_EQ(dst.Get(3, 0), 9u);
    // With a brush and a ROP: the source XOR the brush.
    BRUSHOBJ brush{};
    brush.iSolidColor = 0x0F;
    ASSERT_TRUE(EngStretchBltROP(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d4, &s21, nullptr,
                                 COLORONCOLOR, &brush, 0x3C3C));
    // In 0x3C the bits set are those where source and pattern differ, so 5 becomes 10 and 9
    // becomes 6.
    EXPECT_EQ(dst.Get(0, 0), 5u ^ 0x0Fu);
    EXPECT_EQ(dst.Get(3, 0), 9u ^ 0x0Fu);
    // 9 is not a stretch mode and must be refused.
    EXPECT_FALSE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d4, &s21, nullptr, 9));
}

TEST(EngineRaster, GradientFillsRectanglesAndTriangles) {
    Bitmap dst(10, 10, BMF_24BPP);
    // Position and then 16-bit red, green, blue and alpha. The first two vertices are opposite
    // corners of the rectangle, and all three make the triangle.
    TRIVERTEX v[3] = {{0, 0, 0xFF00, 0, 0, 0}, {10, 5, 0, 0, 0xFF00, 0}, {0, 10, 0, 0xFF00, 0, 0}};
    GRADIENT_RECT rect{0, 1};
    ASSERT_TRUE(EngGradientFill(dst.so(), nullptr, nullptr, v, 3, &rect, 1, nullptr, nullptr, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(dst.Get(0, 2), 0x0000FFu);  // red as a device colour: 0x00BBGGRR
    // Nine tenths of the way to blue: 0xFF * 0.9 is 229.5, which is cut to 0xE5.
    EXPECT_EQ(dst.Get(9, 2) & 0xFF0000, 0xE50000u);
    EXPECT_EQ(dst.Get(0, 7), 0u);  // below the rectangle: untouched
    GRADIENT_TRIANGLE tri{0, 1, 2};
    ASSERT_TRUE(EngGradientFill(dst.so(), nullptr, nullptr, v, 3, &tri, 1, nullptr, nullptr, GRADIENT_FILL_TRIANGLE));
    // The triangle is drawn over the rectangle, so just the green byte is compared, nine tenths of
    // the way down the left edge.
    EXPECT_EQ(dst.Get(0, 9) & 0x00FF00, 0x00E500u);  // near the green corner
    // At x = 9 the lower edge lies at y = 5.5, well above this pixel.
    EXPECT_EQ(dst.Get(9, 9), 0u);                    // outside the triangle
    // Index 7 is past the three vertices passed, so the mesh must be refused instead of read
    // there.
    GRADIENT_RECT bad{0, 7};
    EXPECT_FALSE(EngGradientFill(dst.so(), nullptr, nullptr, v, 3, &bad, 1, nullptr, nullptr, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
