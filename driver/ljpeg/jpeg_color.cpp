// Colour conversion in 32-bit integers as fixed by the encoder's formulas; the vector converters
// compute the same integers, so that both give identical samples.
#include "jpeg_color.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jpeg {
namespace {

// Fixed-point colour conversion; a chroma value that reaches 128 before the offset is held at 255.
inline void ToYcc(int r, int g, int b, BYTE* y, BYTE* cb, BYTE* cr) {
    *y = static_cast<BYTE>((77 * r + 150 * g + 29 * b + 128) >> 8);
    const int u = (128 * b - 43 * r - 85 * g + 128) >> 8;
    const int v = (128 * r - 107 * g - 21 * b + 128) >> 8;
    *cb = static_cast<BYTE>(u >= 128 ? 255 : u + 128);
    *cr = static_cast<BYTE>(v >= 128 ? 255 : v + 128);
}

void ConvertGray(const BYTE* src, int n, BYTE* y, BYTE*, BYTE*) { std::memcpy(y, src, n); }

template <bool kBlueFirst>
void Convert16(const BYTE* src, int n, BYTE* y, BYTE* cb, BYTE* cr) {
    for (int i = 0; i < n; ++i) {
        const unsigned w = src[2 * i] | src[2 * i + 1] << 8;
        const int lo = (w & 31) << 3, g = (w >> 5 & 31) << 3, hi = (w >> 10 & 31) << 3;
        if (kBlueFirst)
            ToYcc(hi, g, lo, y + i, cb + i, cr + i);
        else
            ToYcc(lo, g, hi, y + i, cb + i, cr + i);
    }
}

template <int kBytes, bool kBlueFirst>
void ConvertRgb(const BYTE* src, int n, BYTE* y, BYTE* cb, BYTE* cr) {
    for (int i = 0; i < n; ++i) {
        const BYTE* p = src + i * kBytes;
        if (kBlueFirst)
            ToYcc(p[2], p[1], p[0], y + i, cb + i, cr + i);
        else
            ToYcc(p[0], p[1], p[2], y + i, cb + i, cr + i);
    }
}

#if defined(__x86_64__) || defined(__i386__)
#define JPEG_AVX2 __attribute__((target("avx2")))
#define JPEG_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// Two signed 16-bit factors in one 32-bit lane, lo multiplying the lane's low half.
constexpr int Pair(int lo, int hi) {
    return static_cast<int>(static_cast<DWORD>(hi) << 16 | (static_cast<DWORD>(lo) & 0xFFFF));
}

// Eight pixels given as 16-bit (R, G) and (B, 1) pairs per 32-bit lane: the products of one
// multiply-add per pair give exactly the integer sums of the portable conversion. Packing with
// unsigned saturation holds a chroma value of 256 or more at 255.
JPEG_AVX2_INLINE void StoreYcc8(__m256i rg, __m256i b1, BYTE* y, BYTE* cb, BYTE* cr) {
    const __m256i yv = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(rg, _mm256_set1_epi32(Pair(77, 150))),
                                                          _mm256_madd_epi16(b1, _mm256_set1_epi32(Pair(29, 128)))),
                                         8);
    const __m256i offset = _mm256_set1_epi32(128);
    const __m256i cbv =
        _mm256_add_epi32(_mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(rg, _mm256_set1_epi32(Pair(-43, -85))),
                                                            _mm256_madd_epi16(b1, _mm256_set1_epi32(Pair(128, 128)))),
                                           8),
                         offset);
    const __m256i crv =
        _mm256_add_epi32(_mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(rg, _mm256_set1_epi32(Pair(128, -107))),
                                                            _mm256_madd_epi16(b1, _mm256_set1_epi32(Pair(-21, 128)))),
                                           8),
                         offset);
    const __m256i ycb = _mm256_permute4x64_epi64(_mm256_packus_epi32(yv, cbv), 0xD8);  // y | cb
    const __m256i cr0 = _mm256_permute4x64_epi64(_mm256_packus_epi32(crv, _mm256_setzero_si256()), 0xD8);
    const __m256i bytes = _mm256_packus_epi16(ycb, cr0);  // lane 0: y, cr; lane 1: cb, 0
    const __m128i lo = _mm256_castsi256_si128(bytes), hi = _mm256_extracti128_si256(bytes, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(y), lo);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cb), hi);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cr), _mm_srli_si128(lo, 8));
}

// Shuffle masks that spread the red and green (rg) or blue (b) byte of each pixel of a 128-bit
// lane into a 32-bit lane; first is the byte offset of the lane's first pixel, step the pixel size.
constexpr BYTE kNone = 0x80;
struct PairMasks {
    alignas(32) BYTE rg[32];
    alignas(32) BYTE b[32];
};
constexpr PairMasks MakePairMasks(int step, int firstHi, bool blueFirst) {
    PairMasks m{};
    for (int lane = 0; lane < 2; ++lane)
        for (int j = 0; j < 4; ++j) {
            const int at = (lane ? firstHi : 0) + j * step, o = lane * 16 + j * 4;
            const int r = blueFirst ? at + 2 : at, g = at + 1, b = blueFirst ? at : at + 2;
            m.rg[o] = static_cast<BYTE>(r);
            m.rg[o + 1] = kNone;
            m.rg[o + 2] = static_cast<BYTE>(g);
            m.rg[o + 3] = kNone;
            m.b[o] = static_cast<BYTE>(b);
            m.b[o + 1] = m.b[o + 2] = m.b[o + 3] = kNone;
        }
    return m;
}

// Sixteen pixels in 16-bit lanes, eight a 128-bit lane. Every sum stays within 16 bits: luminance
// reaches 65,408 at most; each chroma value is taken with its offset folded in, 32,896 less the two
// negative terms (256 to 32,896) plus 128 times the positive one, an unsigned add that saturates only
// for the one sum of 65,536, which the portable formula holds at 255 too.
// Each lane's eight pixels come from two 16-byte loads: A at the first pixel, B 8 (24 bits) or 16
// (32 bits) bytes on, so that nothing past the sixteenth pixel is read.
struct ChannelMasks {
    alignas(32) BYTE a[3][32];  // red, green, blue from load A
    alignas(32) BYTE b[3][32];  // and from load B
};
constexpr ChannelMasks MakeChannelMasks(int step, bool blueFirst) {
    ChannelMasks m{};
    const int offB = step == 3 ? 8 : 16;
    for (int ch = 0; ch < 3; ++ch) {
        const int byte = blueFirst ? 2 - ch : ch;
        for (int lane = 0; lane < 2; ++lane)
            for (int j = 0; j < 8; ++j) {
                const int at = j * step + byte, o = lane * 16 + 2 * j;
                m.a[ch][o] = at < 16 ? static_cast<BYTE>(at) : kNone;
                m.b[ch][o] = at >= 16 ? static_cast<BYTE>(at - offB) : kNone;
                m.a[ch][o + 1] = m.b[ch][o + 1] = kNone;
            }
    }
    return m;
}

template <int kBytes>
JPEG_AVX2_INLINE __m256i LoadHalves(const BYTE* p) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8 * kBytes)), 1);
}

JPEG_AVX2_INLINE __m256i Channel(__m256i a, __m256i b, const ChannelMasks& m, int ch) {
    return _mm256_or_si256(_mm256_shuffle_epi8(a, _mm256_load_si256(reinterpret_cast<const __m256i*>(m.a[ch]))),
                           _mm256_shuffle_epi8(b, _mm256_load_si256(reinterpret_cast<const __m256i*>(m.b[ch]))));
}

template <int kBytes, bool kBlueFirst>
JPEG_AVX2_INLINE void Convert16Pixels(const BYTE* p, BYTE* y, BYTE* cb, BYTE* cr) {
    static constexpr ChannelMasks kMasks = MakeChannelMasks(kBytes, kBlueFirst);
    constexpr int kOffB = kBytes == 3 ? 8 : 16;
    const __m256i a = LoadHalves<kBytes>(p), b = LoadHalves<kBytes>(p + kOffB);
    const __m256i r = Channel(a, b, kMasks, 0), g = Channel(a, b, kMasks, 1), bl = Channel(a, b, kMasks, 2);
    const __m256i yv = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(r, _mm256_set1_epi16(77)),
                                          _mm256_mullo_epi16(g, _mm256_set1_epi16(150))),
                         _mm256_add_epi16(_mm256_mullo_epi16(bl, _mm256_set1_epi16(29)), _mm256_set1_epi16(128))),
        8);
    const __m256i base = _mm256_set1_epi16(static_cast<short>(32896));
    const __m256i cbv = _mm256_srli_epi16(
        _mm256_adds_epu16(_mm256_sub_epi16(_mm256_sub_epi16(base, _mm256_mullo_epi16(r, _mm256_set1_epi16(43))),
                                           _mm256_mullo_epi16(g, _mm256_set1_epi16(85))),
                          _mm256_slli_epi16(bl, 7)),
        8);
    const __m256i crv = _mm256_srli_epi16(
        _mm256_adds_epu16(_mm256_sub_epi16(_mm256_sub_epi16(base, _mm256_mullo_epi16(g, _mm256_set1_epi16(107))),
                                           _mm256_mullo_epi16(bl, _mm256_set1_epi16(21))),
                          _mm256_slli_epi16(r, 7)),
        8);
    const __m256i ycb = _mm256_permute4x64_epi64(_mm256_packus_epi16(yv, cbv), 0xD8);  // y 0-15 | cb 0-15
    const __m256i crcr = _mm256_permute4x64_epi64(_mm256_packus_epi16(crv, crv), 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y), _mm256_castsi256_si128(ycb));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cb), _mm256_extracti128_si256(ycb, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cr), _mm256_castsi256_si128(crcr));
}

// 24 bits: the two 16-byte loads of eight pixels are bytes 0-15 and 8-23, so nothing past the
// eighth pixel is read; the second lane's pixels start at byte 4 of its load.
template <int kBytes, bool kBlueFirst>
JPEG_AVX2 void ConvertRgbAvx2(const BYTE* src, int n, BYTE* y, BYTE* cb, BYTE* cr) {
    static constexpr PairMasks kMasks = MakePairMasks(kBytes, kBytes == 3 ? 4 : 0, kBlueFirst);
    const __m256i rgMask = _mm256_load_si256(reinterpret_cast<const __m256i*>(kMasks.rg));
    const __m256i bMask = _mm256_load_si256(reinterpret_cast<const __m256i*>(kMasks.b));
    const __m256i one = _mm256_set1_epi32(1 << 16);
    int i = 0;
    for (; i + 16 <= n; i += 16) Convert16Pixels<kBytes, kBlueFirst>(src + i * kBytes, y + i, cb + i, cr + i);
    for (; i + 8 <= n; i += 8) {
        const BYTE* p = src + i * kBytes;
        __m256i v;
        if (kBytes == 3)
            v = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 1);
        else
            v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        StoreYcc8(_mm256_shuffle_epi8(v, rgMask), _mm256_or_si256(_mm256_shuffle_epi8(v, bMask), one), y + i, cb + i,
                  cr + i);
    }
    if (i < n) ConvertRgb<kBytes, kBlueFirst>(src + i * kBytes, n - i, y + i, cb + i, cr + i);
}

template <bool kBlueFirst>
JPEG_AVX2 void Convert16Avx2(const BYTE* src, int n, BYTE* y, BYTE* cb, BYTE* cr) {
    const __m256i five = _mm256_set1_epi32(31);
    const __m256i one = _mm256_set1_epi32(1 << 16);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i w = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i)));
        const __m256i lo = _mm256_slli_epi32(_mm256_and_si256(w, five), 3);
        const __m256i g = _mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(w, 5), five), 3);
        const __m256i hi = _mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(w, 10), five), 3);
        const __m256i r = kBlueFirst ? hi : lo, b = kBlueFirst ? lo : hi;
        StoreYcc8(_mm256_or_si256(r, _mm256_slli_epi32(g, 16)), _mm256_or_si256(b, one), y + i, cb + i, cr + i);
    }
    if (i < n) Convert16<kBlueFirst>(src + 2 * i, n - i, y + i, cb + i, cr + i);
}
#define JPEG_HAVE_AVX2_CONVERTERS 1
#endif

}  // namespace

RowConverter SelectConverter(int bitsPerPixel, bool blueFirst) {
#ifdef JPEG_HAVE_AVX2_CONVERTERS
    if (__builtin_cpu_supports("avx2")) {
        switch (bitsPerPixel) {
            case 16: return blueFirst ? Convert16Avx2<true> : Convert16Avx2<false>;
            case 24: return blueFirst ? ConvertRgbAvx2<3, true> : ConvertRgbAvx2<3, false>;
            case 32: return blueFirst ? ConvertRgbAvx2<4, true> : ConvertRgbAvx2<4, false>;
            default: break;
        }
    }
#endif
    return SelectPortableConverter(bitsPerPixel, blueFirst);
}

RowConverter SelectPortableConverter(int bitsPerPixel, bool blueFirst) {
    switch (bitsPerPixel) {
        case 8: return ConvertGray;
        case 16: return blueFirst ? Convert16<true> : Convert16<false>;
        case 24: return blueFirst ? ConvertRgb<3, true> : ConvertRgb<3, false>;
        case 32: return blueFirst ? ConvertRgb<4, true> : ConvertRgb<4, false>;
        default: return nullptr;
    }
}

ReadResult ReadMcu(const InputLayout& in, DWORD r, DWORD k, McuPlanes* planes) {
    const DWORD x0 = k * in.mcuWidth, y0 = r * in.mcuHeight;
    const int cols = static_cast<int>(in.width - x0 < DWORD(in.mcuWidth) ? in.width - x0 : in.mcuWidth);
    const int rows = static_cast<int>(in.height - y0 < DWORD(in.mcuHeight) ? in.height - y0 : in.mcuHeight);
    const bool grey = in.bytesPerPixel == 1;

    // Picture row y is input row height - 1 - y, so the MCU's first row lies highest in memory and
    // bounds every other row it reads.
    const ULONGLONG top = (in.height - 1 - y0) * in.rowLength + ULONGLONG(x0) * in.bytesPerPixel;
    if (grey && top >= in.size) return ReadResult::kRowOutside;
    if (top + ULONGLONG(cols) * in.bytesPerPixel > in.size) return ReadResult::kShortInput;

    for (int row = 0; row < rows; ++row) {
        const BYTE* src = in.data + (top - row * in.rowLength);
        BYTE* py = planes->y + row * kPlaneStride;
        BYTE* pcb = planes->cb + row * kPlaneStride;
        BYTE* pcr = planes->cr + row * kPlaneStride;
        // The MCU after the next one lies further along the same rows: fetch its bytes while this one works.
        __builtin_prefetch(src + 2 * in.mcuWidth * in.bytesPerPixel);
        __builtin_prefetch(src + 2 * in.mcuWidth * in.bytesPerPixel + 63);
        in.convert(src, cols, py, pcb, pcr);
        if (cols < in.mcuWidth) {
            const int fill = in.mcuWidth - cols;
            std::memset(py + cols, py[cols - 1], fill);
            if (!grey) {
                std::memset(pcb + cols, pcb[cols - 1], fill);
                std::memset(pcr + cols, pcr[cols - 1], fill);
            }
        }
    }
    for (int row = rows; row < in.mcuHeight; ++row) {
        std::memcpy(planes->y + row * kPlaneStride, planes->y + (row - 1) * kPlaneStride, in.mcuWidth);
        if (!grey) {
            std::memcpy(planes->cb + row * kPlaneStride, planes->cb + (row - 1) * kPlaneStride, in.mcuWidth);
            std::memcpy(planes->cr + row * kPlaneStride, planes->cr + (row - 1) * kPlaneStride, in.mcuWidth);
        }
    }
    return ReadResult::kOk;
}

// Byte pairs of a plane row read as 16-bit words: the low byte is the even sample, the high byte
// the odd one, so eight pair sums take two masks and an add.
void Subsample2x2(const BYTE* plane, BYTE out[64]) {
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi16(0xFF);
    for (int r = 0; r < 8; ++r) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane + 2 * r * kPlaneStride));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane + (2 * r + 1) * kPlaneStride));
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_and_si128(a, low), _mm_srli_epi16(a, 8)),
                                          _mm_add_epi16(_mm_and_si128(b, low), _mm_srli_epi16(b, 8)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * r), _mm_packus_epi16(_mm_srli_epi16(sum, 2), sum));
    }
#else
    for (int r = 0; r < 8; ++r) {
        const BYTE* a = plane + 2 * r * kPlaneStride;
        const BYTE* b = a + kPlaneStride;
        for (int c = 0; c < 8; ++c)
            out[r * 8 + c] = static_cast<BYTE>((a[2 * c] + a[2 * c + 1] + b[2 * c] + b[2 * c + 1]) >> 2);
    }
#endif
}

void Subsample2x1(const BYTE* plane, BYTE out[64]) {
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi16(0xFF);
    for (int r = 0; r < 8; ++r) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane + r * kPlaneStride));
        const __m128i sum = _mm_add_epi16(_mm_and_si128(a, low), _mm_srli_epi16(a, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * r), _mm_packus_epi16(_mm_srli_epi16(sum, 1), sum));
    }
#else
    for (int r = 0; r < 8; ++r) {
        const BYTE* a = plane + r * kPlaneStride;
        for (int c = 0; c < 8; ++c) out[r * 8 + c] = static_cast<BYTE>((a[2 * c] + a[2 * c + 1]) >> 1);
    }
#endif
}

}  // namespace jpeg
