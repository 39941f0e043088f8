// Forward DCT of one 8 x 8 block and its quantisation.
#pragma once
#include "win/types.h"

namespace jpeg {

struct QuantTable;

// Integer LLM transform of 8-bit samples (row stride in bytes); the outputs, natural order, are
// 8 times the orthonormal DCT-II coefficients.
void ForwardDct(const BYTE* samples, int stride, INT out[64]);

// Rounds c / (8 x value) half away from zero at every natural position.
void Quantize(const INT coef[64], const QuantTable& q, SHORT out[64]);

// Transform and quantisation in one step, with the fastest code the processor runs; the pair form
// does two blocks at once and gives the same coefficients as two single calls.
void DctQuantize(const BYTE* samples, int stride, const QuantTable& q, SHORT out[64]);
void DctQuantizePair(const BYTE* a, int strideA, const QuantTable& qa, SHORT outA[64], const BYTE* b, int strideB,
                     const QuantTable& qb, SHORT outB[64]);

}  // namespace jpeg
