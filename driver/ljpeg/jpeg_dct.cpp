// The transform works in 32-bit integers with 13-bit constants and keeps two extra bits between
// the passes. The vector forms compute the same integers, one block eight lanes at a time or two
// blocks in 16-bit lanes, so every form gives identical coefficients; the portable form is the
// reference.
#include "jpeg_dct.h"

#include "jpeg_tables.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define JPEG_HAVE_AVX2_PATH 1
#endif

namespace jpeg {
namespace {

constexpr int kFix0_298 = 2446, kFix0_390 = 3196, kFix0_541 = 4433, kFix0_765 = 6270, kFix0_899 = 7373,
              kFix1_175 = 9633, kFix1_501 = 12299, kFix1_847 = 15137, kFix1_961 = 16069, kFix2_053 = 16819,
              kFix2_562 = 20995, kFix3_072 = 25172;

// The constants of a pass, as V.
template <typename V>
struct PassConstants {
    V c0_298, c0_390n, c0_541, c0_765, c0_899n, c1_175, c1_501, c1_847, c1_961n, c2_053, c2_562n, c3_072;
    V four, two, round11, round15;
};
// Initialiser of PassConstants with each value passed through S.
#define JPEG_PASS_CONSTANTS(S)                                                                                         \
    {                                                                                                                  \
        S(kFix0_298), S(-kFix0_390), S(kFix0_541), S(kFix0_765), S(-kFix0_899), S(kFix1_175), S(kFix1_501),            \
            S(kFix1_847), S(-kFix1_961), S(kFix2_053), S(-kFix2_562), S(kFix3_072), S(4), S(2), S(1 << 10), S(1 << 14) \
    }

// One 8-point pass. V is int or a vector of ints; every operation is an integer add, multiply or
// arithmetic shift, so each lane of a vector follows the scalar arithmetic exactly.
template <bool kFirst, typename V>
__attribute__((always_inline)) inline void Pass(const V (&x)[8], V (&out)[8], const PassConstants<V>& k) {
    constexpr int kShift = kFirst ? 11 : 15;
    const V round = kFirst ? k.round11 : k.round15;
    const V tmp0 = x[0] + x[7], tmp7 = x[0] - x[7], tmp1 = x[1] + x[6], tmp6 = x[1] - x[6];
    const V tmp2 = x[2] + x[5], tmp5 = x[2] - x[5], tmp3 = x[3] + x[4], tmp4 = x[3] - x[4];

    const V tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    if constexpr (kFirst) {
        out[0] = (tmp10 + tmp11) * k.four;
        out[4] = (tmp10 - tmp11) * k.four;
    } else {
        out[0] = (tmp10 + tmp11 + k.two) >> 2;
        out[4] = (tmp10 - tmp11 + k.two) >> 2;
    }
    const V z1e = (tmp12 + tmp13) * k.c0_541;
    out[2] = (z1e + tmp13 * k.c0_765 + round) >> kShift;
    out[6] = (z1e - tmp12 * k.c1_847 + round) >> kShift;

    const V z1 = tmp4 + tmp7, z2 = tmp5 + tmp6, z3 = tmp4 + tmp6, z4 = tmp5 + tmp7;
    const V z5 = (z3 + z4) * k.c1_175;
    const V p4 = tmp4 * k.c0_298, p5 = tmp5 * k.c2_053, p6 = tmp6 * k.c3_072, p7 = tmp7 * k.c1_501;
    const V q1 = z1 * k.c0_899n, q2 = z2 * k.c2_562n;
    const V q3 = z3 * k.c1_961n + z5, q4 = z4 * k.c0_390n + z5;
    out[7] = (p4 + q1 + q3 + round) >> kShift;
    out[5] = (p5 + q2 + q4 + round) >> kShift;
    out[3] = (p6 + q2 + q3 + round) >> kShift;
    out[1] = (p7 + q1 + q4 + round) >> kShift;
}

#define JPEG_SCALAR(v) (v)
constexpr PassConstants<int> kScalarConstants = JPEG_PASS_CONSTANTS(JPEG_SCALAR);

void DctQuantizePortable(const BYTE* samples, int stride, const QuantTable& q, SHORT out[64]) {
    INT coef[64];
    ForwardDct(samples, stride, coef);
    Quantize(coef, q, out);
}

#ifdef JPEG_HAVE_AVX2_PATH

typedef int V8 __attribute__((vector_size(32)));
#define JPEG_AVX_TARGET __attribute__((target("avx2"), always_inline))

// Read from memory: vector constants then enter the multiplies and adds as memory operands
// instead of being rebuilt from immediates in every block.
#define JPEG_VECTOR(v) (V8{} + (v))
alignas(32) constexpr PassConstants<V8> kVectorConstants = JPEG_PASS_CONSTANTS(JPEG_VECTOR);

JPEG_AVX_TARGET inline void Transpose(__m256i r[8]) {
    const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
    const __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]), t5 = _mm256_unpackhi_epi32(r[4], r[5]);
    const __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]), t7 = _mm256_unpackhi_epi32(r[6], r[7]);
    const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
    const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
    const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
    r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

__attribute__((target("avx2"))) void DctQuantizeAvx2(const BYTE* samples, int stride, const QuantTable& q,
                                                     SHORT out[64]) {
    const __m256i center = _mm256_set1_epi32(128);
    __m256i r[8];
    for (int i = 0; i < 8; ++i) {
        const __m128i row = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + i * stride));
        r[i] = _mm256_sub_epi32(_mm256_cvtepu8_epi32(row), center);
    }
    // Lanes become rows: r[i] holds sample column i of every row.
    Transpose(r);
    const PassConstants<V8>* k = &kVectorConstants;
    asm("" : "+r"(k));  // keeps the compiler from folding the constants back into immediates
    V8 x[8], o[8];
    for (int i = 0; i < 8; ++i) x[i] = reinterpret_cast<V8>(r[i]);
    Pass<true>(x, o, *k);
    for (int i = 0; i < 8; ++i) r[i] = reinterpret_cast<__m256i>(o[i]);
    // Back to lanes as columns: r[i] holds row i of the first pass's result.
    Transpose(r);
    for (int i = 0; i < 8; ++i) x[i] = reinterpret_cast<V8>(r[i]);
    Pass<false>(x, o, *k);
    // o[k] is row k of the coefficients. Quantise: ((|c| + 4v) >> 3) * ceil(2^20 / v) >> 20, signed.
    for (int k = 0; k < 8; k += 2) {
        __m256i res[2];
        for (int j = 0; j < 2; ++j) {
            const __m256i c = reinterpret_cast<__m256i>(o[k + j]);
            const __m256i bias = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q.bias + (k + j) * 8));
            const __m256i rcp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q.reciprocal + (k + j) * 8));
            const __m256i n = _mm256_srli_epi32(_mm256_add_epi32(_mm256_abs_epi32(c), bias), 3);
            const __m256i quot = _mm256_srli_epi32(_mm256_mullo_epi32(n, rcp), 20);
            res[j] = _mm256_sign_epi32(quot, c);
        }
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(res[0], res[1]), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k * 8), packed);
    }
}

// Two blocks at once in 16-bit lanes: each 256-bit row holds a row of the first block in its low
// half and the same row of the second block in its high half. Every intermediate of both passes
// fits in 16 bits for 8-bit samples (the largest, the sum of a whole column of first-pass DC
// terms, reaches -32768), and each multiply is a 16 x 16 -> 32-bit multiply-add over a pair of
// terms, with the constants regrouped so that the sums are the same integers as in the 32-bit form:
// (a + b) x c1 + b x c2 = a x c1 + b x (c1 + c2), and likewise for the odd part's shared products.
JPEG_AVX_TARGET inline __m256i Pair16(int lo, int hi) {
    return _mm256_set1_epi32(static_cast<int>(static_cast<DWORD>(hi) << 16 | (static_cast<DWORD>(lo) & 0xFFFF)));
}

JPEG_AVX_TARGET inline void Transpose16(__m256i r[8]) {
    const __m256i t0 = _mm256_unpacklo_epi16(r[0], r[1]), t1 = _mm256_unpackhi_epi16(r[0], r[1]);
    const __m256i t2 = _mm256_unpacklo_epi16(r[2], r[3]), t3 = _mm256_unpackhi_epi16(r[2], r[3]);
    const __m256i t4 = _mm256_unpacklo_epi16(r[4], r[5]), t5 = _mm256_unpackhi_epi16(r[4], r[5]);
    const __m256i t6 = _mm256_unpacklo_epi16(r[6], r[7]), t7 = _mm256_unpackhi_epi16(r[6], r[7]);
    const __m256i u0 = _mm256_unpacklo_epi32(t0, t2), u1 = _mm256_unpackhi_epi32(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi32(t1, t3), u3 = _mm256_unpackhi_epi32(t1, t3);
    const __m256i u4 = _mm256_unpacklo_epi32(t4, t6), u5 = _mm256_unpackhi_epi32(t4, t6);
    const __m256i u6 = _mm256_unpacklo_epi32(t5, t7), u7 = _mm256_unpackhi_epi32(t5, t7);
    r[0] = _mm256_unpacklo_epi64(u0, u4);
    r[1] = _mm256_unpackhi_epi64(u0, u4);
    r[2] = _mm256_unpacklo_epi64(u1, u5);
    r[3] = _mm256_unpackhi_epi64(u1, u5);
    r[4] = _mm256_unpacklo_epi64(u2, u6);
    r[5] = _mm256_unpackhi_epi64(u2, u6);
    r[6] = _mm256_unpacklo_epi64(u3, u7);
    r[7] = _mm256_unpackhi_epi64(u3, u7);
}

// (lo pairs, hi pairs) . (c1, c2) + round, shifted, packed back to 16 bits in lane order.
JPEG_AVX_TARGET inline __m256i Descale2(__m256i lo, __m256i hi, __m256i round, int shift) {
    return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(lo, round), shift),
                              _mm256_srai_epi32(_mm256_add_epi32(hi, round), shift));
}

// One odd output: (tmp4, tmp5) . (c4, c5) + (tmp6, tmp7) . (c6, c7), over the low and high pairs.
JPEG_AVX_TARGET inline __m256i Odd(const __m256i (&pairs)[4], int c4, int c5, int c6, int c7, __m256i round,
                                   int shift) {
    const __m256i ka = Pair16(c4, c5), kb = Pair16(c6, c7);
    return Descale2(_mm256_add_epi32(_mm256_madd_epi16(pairs[0], ka), _mm256_madd_epi16(pairs[2], kb)),
                    _mm256_add_epi32(_mm256_madd_epi16(pairs[1], ka), _mm256_madd_epi16(pairs[3], kb)), round, shift);
}

template <bool kFirst>
JPEG_AVX_TARGET inline void Pass16(__m256i x[8]) {
    constexpr int kShift = kFirst ? 11 : 15;
    const __m256i round = _mm256_set1_epi32(1 << (kShift - 1));
    const __m256i tmp0 = _mm256_add_epi16(x[0], x[7]), tmp7 = _mm256_sub_epi16(x[0], x[7]);
    const __m256i tmp1 = _mm256_add_epi16(x[1], x[6]), tmp6 = _mm256_sub_epi16(x[1], x[6]);
    const __m256i tmp2 = _mm256_add_epi16(x[2], x[5]), tmp5 = _mm256_sub_epi16(x[2], x[5]);
    const __m256i tmp3 = _mm256_add_epi16(x[3], x[4]), tmp4 = _mm256_sub_epi16(x[3], x[4]);
    const __m256i tmp10 = _mm256_add_epi16(tmp0, tmp3), tmp13 = _mm256_sub_epi16(tmp0, tmp3);
    const __m256i tmp11 = _mm256_add_epi16(tmp1, tmp2), tmp12 = _mm256_sub_epi16(tmp1, tmp2);

    if constexpr (kFirst) {
        x[0] = _mm256_slli_epi16(_mm256_add_epi16(tmp10, tmp11), 2);
        x[4] = _mm256_slli_epi16(_mm256_sub_epi16(tmp10, tmp11), 2);
    } else {
        const __m256i two = _mm256_set1_epi16(2);
        x[0] = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(tmp10, tmp11), two), 2);
        x[4] = _mm256_srai_epi16(_mm256_add_epi16(_mm256_sub_epi16(tmp10, tmp11), two), 2);
    }

    const __m256i e_lo = _mm256_unpacklo_epi16(tmp12, tmp13), e_hi = _mm256_unpackhi_epi16(tmp12, tmp13);
    const __m256i k2 = Pair16(kFix0_541, kFix0_541 + kFix0_765), k6 = Pair16(kFix0_541 - kFix1_847, kFix0_541);
    x[2] = Descale2(_mm256_madd_epi16(e_lo, k2), _mm256_madd_epi16(e_hi, k2), round, kShift);
    x[6] = Descale2(_mm256_madd_epi16(e_lo, k6), _mm256_madd_epi16(e_hi, k6), round, kShift);

    // The odd outputs as sums over tmp4 to tmp7, their coefficients gathered from the shared terms.
    const __m256i pairs[4] = {_mm256_unpacklo_epi16(tmp4, tmp5), _mm256_unpackhi_epi16(tmp4, tmp5),
                              _mm256_unpacklo_epi16(tmp6, tmp7), _mm256_unpackhi_epi16(tmp6, tmp7)};
    x[7] = Odd(pairs, kFix0_298 - kFix0_899 - kFix1_961 + kFix1_175, kFix1_175, kFix1_175 - kFix1_961,
               kFix1_175 - kFix0_899, round, kShift);
    x[5] = Odd(pairs, kFix1_175, kFix2_053 - kFix2_562 - kFix0_390 + kFix1_175, kFix1_175 - kFix2_562,
               kFix1_175 - kFix0_390, round, kShift);
    x[3] = Odd(pairs, kFix1_175 - kFix1_961, kFix1_175 - kFix2_562, kFix3_072 - kFix2_562 - kFix1_961 + kFix1_175,
               kFix1_175, round, kShift);
    x[1] = Odd(pairs, kFix1_175 - kFix0_899, kFix1_175 - kFix0_390, kFix1_175,
               kFix1_501 - kFix0_899 - kFix0_390 + kFix1_175, round, kShift);
}

// The quantiser of the single-block form on one 8-coefficient row.
JPEG_AVX_TARGET inline __m256i QuantizeRow(__m256i c, const QuantTable& q, int row) {
    const __m256i bias = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q.bias + row * 8));
    const __m256i rcp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q.reciprocal + row * 8));
    const __m256i n = _mm256_srli_epi32(_mm256_add_epi32(_mm256_abs_epi32(c), bias), 3);
    return _mm256_sign_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(n, rcp), 20), c);
}

__attribute__((target("avx2"))) void DctQuantizePairAvx2(const BYTE* a, int strideA, const QuantTable& qa,
                                                         SHORT outA[64], const BYTE* b, int strideB,
                                                         const QuantTable& qb, SHORT outB[64]) {
    const __m256i center = _mm256_set1_epi16(128);
    __m256i r[8];
    for (int i = 0; i < 8; ++i) {
        long long ra, rb;
        __builtin_memcpy(&ra, a + i * strideA, 8);
        __builtin_memcpy(&rb, b + i * strideB, 8);
        r[i] = _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_set_epi64x(rb, ra)), center);
    }
    Transpose16(r);
    Pass16<true>(r);
    Transpose16(r);
    Pass16<false>(r);
    // r[k] is row k of both blocks' coefficients.
    for (int k = 0; k < 8; k += 2) {
        const __m256i a0 = QuantizeRow(_mm256_cvtepi16_epi32(_mm256_castsi256_si128(r[k])), qa, k);
        const __m256i a1 = QuantizeRow(_mm256_cvtepi16_epi32(_mm256_castsi256_si128(r[k + 1])), qa, k + 1);
        const __m256i b0 = QuantizeRow(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(r[k], 1)), qb, k);
        const __m256i b1 = QuantizeRow(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(r[k + 1], 1)), qb, k + 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(outA + k * 8),
                            _mm256_permute4x64_epi64(_mm256_packs_epi32(a0, a1), 0xD8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(outB + k * 8),
                            _mm256_permute4x64_epi64(_mm256_packs_epi32(b0, b1), 0xD8));
    }
}

#endif

}  // namespace

void ForwardDct(const BYTE* samples, int stride, INT out[64]) {
    INT work[64];
    for (int r = 0; r < 8; ++r) {
        const BYTE* s = samples + r * stride;
        const int x[8] = {s[0] - 128, s[1] - 128, s[2] - 128, s[3] - 128,
                          s[4] - 128, s[5] - 128, s[6] - 128, s[7] - 128};
        int o[8];
        Pass<true>(x, o, kScalarConstants);
        for (int k = 0; k < 8; ++k) work[r * 8 + k] = o[k];
    }
    for (int c = 0; c < 8; ++c) {
        const INT* w = work + c;
        const int x[8] = {w[0], w[8], w[16], w[24], w[32], w[40], w[48], w[56]};
        int o[8];
        Pass<false>(x, o, kScalarConstants);
        for (int k = 0; k < 8; ++k) out[k * 8 + c] = o[k];
    }
}

void Quantize(const INT coef[64], const QuantTable& q, SHORT out[64]) {
    for (int i = 0; i < 64; ++i) {
        const INT c = coef[i];
        const DWORD mag = static_cast<DWORD>(c < 0 ? -c : c);
        const DWORD quot = ((mag + q.bias[i]) >> 3) * q.reciprocal[i] >> 20;
        out[i] = static_cast<SHORT>(c < 0 ? -static_cast<INT>(quot) : static_cast<INT>(quot));
    }
}

void DctQuantizePair(const BYTE* a, int strideA, const QuantTable& qa, SHORT outA[64], const BYTE* b, int strideB,
                     const QuantTable& qb, SHORT outB[64]) {
#ifdef JPEG_HAVE_AVX2_PATH
    if (__builtin_cpu_supports("avx2")) return DctQuantizePairAvx2(a, strideA, qa, outA, b, strideB, qb, outB);
#endif
    DctQuantizePortable(a, strideA, qa, outA);
    DctQuantizePortable(b, strideB, qb, outB);
}

void DctQuantize(const BYTE* samples, int stride, const QuantTable& q, SHORT out[64]) {
#ifdef JPEG_HAVE_AVX2_PATH
    if (__builtin_cpu_supports("avx2")) return DctQuantizeAvx2(samples, stride, q, out);
#endif
    DctQuantizePortable(samples, stride, q, out);
}

}  // namespace jpeg
