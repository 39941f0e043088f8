// DES (FIPS 46-3), one 64-bit block at a time. The key schedule lives in a context that the caller
// owns, so two DES operations on two threads never share it.
#pragma once
#include <cstdint>

struct DesContext {
    uint64_t subkeys[16];  // 48-bit round keys, in the order the rounds use them
    int encrypt;           // 1 encrypt, 0 decrypt
};

// halves: the 64-bit key as 16 half-bytes, most significant first (parity bits are ignored).
void DesKeySchedule(DesContext* ctx, const uint8_t halves[16], int encrypt);
// Transforms one 8-byte block in place with the prepared schedule.
void DesCipher(const DesContext* ctx, uint8_t block[8]);
