// The transform works in 32-bit integers with 13-bit constants and keeps two extra bits between
// the passes. The vector form computes the same integers eight lanes at a time, so both forms give
// identical coefficients; the portable form is the reference.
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

// One 8-point pass. V is int or a vector of ints; every operation is an integer add, multiply or
// arithmetic shift, so each lane of a vector follows the scalar arithmetic exactly.
// A constant as V: the scalar itself, or a vector of it kept in read-only data.
template <typename V, int kValue>
constexpr V kSplat = V{} + kValue;

template <bool kFirst, typename V>
__attribute__((always_inline)) inline void Pass(const V (&x)[8], V (&out)[8]) {
  constexpr int kShift = kFirst ? 11 : 15;
  constexpr int kRound = 1 << (kShift - 1);
  const V tmp0 = x[0] + x[7], tmp7 = x[0] - x[7], tmp1 = x[1] + x[6], tmp6 = x[1] - x[6];
  const V tmp2 = x[2] + x[5], tmp5 = x[2] - x[5], tmp3 = x[3] + x[4], tmp4 = x[3] - x[4];

  const V tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
  if constexpr (kFirst) {
    out[0] = (tmp10 + tmp11) * kSplat<V, 4>;
    out[4] = (tmp10 - tmp11) * kSplat<V, 4>;
  } else {
    out[0] = (tmp10 + tmp11 + kSplat<V, 2>) >> 2;
    out[4] = (tmp10 - tmp11 + kSplat<V, 2>) >> 2;
  }
  const V z1e = (tmp12 + tmp13) * kSplat<V, kFix0_541>;
  out[2] = (z1e + tmp13 * kSplat<V, kFix0_765> + kSplat<V, kRound>) >> kShift;
  out[6] = (z1e - tmp12 * kSplat<V, kFix1_847> + kSplat<V, kRound>) >> kShift;

  const V z1 = tmp4 + tmp7, z2 = tmp5 + tmp6, z3 = tmp4 + tmp6, z4 = tmp5 + tmp7;
  const V z5 = (z3 + z4) * kSplat<V, kFix1_175>;
  const V p4 = tmp4 * kSplat<V, kFix0_298>, p5 = tmp5 * kSplat<V, kFix2_053>;
  const V p6 = tmp6 * kSplat<V, kFix3_072>, p7 = tmp7 * kSplat<V, kFix1_501>;
  const V q1 = z1 * kSplat<V, -kFix0_899>, q2 = z2 * kSplat<V, -kFix2_562>;
  const V q3 = z3 * kSplat<V, -kFix1_961> + z5, q4 = z4 * kSplat<V, -kFix0_390> + z5;
  out[7] = (p4 + q1 + q3 + kSplat<V, kRound>) >> kShift;
  out[5] = (p5 + q2 + q4 + kSplat<V, kRound>) >> kShift;
  out[3] = (p6 + q2 + q3 + kSplat<V, kRound>) >> kShift;
  out[1] = (p7 + q1 + q4 + kSplat<V, kRound>) >> kShift;
}

void DctQuantizePortable(const BYTE* samples, int stride, const QuantTable& q, SHORT out[64]) {
  INT coef[64];
  ForwardDct(samples, stride, coef);
  Quantize(coef, q, out);
}

#ifdef JPEG_HAVE_AVX2_PATH

typedef int V8 __attribute__((vector_size(32)));
#define JPEG_AVX_TARGET __attribute__((target("avx2"), always_inline))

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
  V8 x[8], o[8];
  for (int i = 0; i < 8; ++i) x[i] = reinterpret_cast<V8>(r[i]);
  Pass<true>(x, o);
  for (int i = 0; i < 8; ++i) r[i] = reinterpret_cast<__m256i>(o[i]);
  // Back to lanes as columns: r[i] holds row i of the first pass's result.
  Transpose(r);
  for (int i = 0; i < 8; ++i) x[i] = reinterpret_cast<V8>(r[i]);
  Pass<false>(x, o);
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

#endif

}  // namespace

void ForwardDct(const BYTE* samples, int stride, INT out[64]) {
  INT work[64];
  for (int r = 0; r < 8; ++r) {
    const BYTE* s = samples + r * stride;
    const int x[8] = {s[0] - 128, s[1] - 128, s[2] - 128, s[3] - 128, s[4] - 128, s[5] - 128, s[6] - 128, s[7] - 128};
    int o[8];
    Pass<true>(x, o);
    for (int k = 0; k < 8; ++k) work[r * 8 + k] = o[k];
  }
  for (int c = 0; c < 8; ++c) {
    const INT* w = work + c;
    const int x[8] = {w[0], w[8], w[16], w[24], w[32], w[40], w[48], w[56]};
    int o[8];
    Pass<false>(x, o);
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

void DctQuantize(const BYTE* samples, int stride, const QuantTable& q, SHORT out[64]) {
#ifdef JPEG_HAVE_AVX2_PATH
  if (__builtin_cpu_supports("avx2")) return DctQuantizeAvx2(samples, stride, q, out);
#endif
  DctQuantizePortable(samples, stride, q, out);
}

}  // namespace jpeg
