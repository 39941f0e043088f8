// Huffman coding of one quantised block into a staging area.
#pragma once
#include "win/types.h"

#include <cstddef>

namespace jpeg {

struct HuffCodes;

// Worst case of one block: a DC code of 16 bits with 11 value bits, 63 AC codes of 16 bits with 10
// value bits and the 7 bits a block may inherit, with a stuffed zero after every byte; plus room for
// the coder's 8-byte stores.
constexpr size_t kBlockStagingSize = 2 * ((16 + 11 + 63 * (16 + 10) + 7) / 8) + 16;

// The bits a block inherits from the previous one and hands on: the partly filled byte of the
// output stream (first bit in bit 7) and its bit count, 0 to 7.
struct BitCarry {
    BYTE buffer;
    BYTE count;
};

// Codes a block (natural order) against the component's previous DC, writing the completed bytes,
// with a zero stuffed after every 0xFF, to dest. Returns the number of bytes written; with a null
// dest only counts them.
size_t EncodeBlock(const SHORT coef[64], int* previousDc, const HuffCodes& dc, const HuffCodes& ac, BitCarry* carry,
                   BYTE* dest);

}  // namespace jpeg
