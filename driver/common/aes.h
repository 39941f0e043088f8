// AES-128/192/256 (FIPS 197), table-driven, with CBC chaining over a block callback. Contexts are
// the caller's; nothing is shared between calls.
#pragma once
#include <cstddef>
#include <cstdint>

struct AesContext {
    int rounds;              // 10, 12 or 14
    uint32_t roundKeys[60];  // 4 x (rounds + 1) words
};

// One block as four 32-bit words, each taken big-endian from four bytes; transformed in place.
typedef void (*AesBlockFn)(const AesContext* ctx, uint32_t block[4]);

// 0 on success; 1 for a key length other than 16, 24 or 32 bytes (the context is left as it was).
int AesExpandKey(AesContext* ctx, const uint8_t* key, size_t keyLength);
// Turns an expanded key into the schedule of the equivalent inverse cipher.
void AesInvertKeySchedule(AesContext* ctx);

void AesEncryptBlock(const AesContext* ctx, uint32_t block[4]);
void AesDecryptBlock(const AesContext* ctx, uint32_t block[4]);  // needs the inverted schedule

// CBC over the whole 16-byte blocks of input; a shorter tail is left untouched. chain holds the IV on
// entry and the last ciphertext block on return. output may equal input.
void AesCbcEncrypt(const AesContext* ctx, uint8_t* output, const uint8_t* input, size_t length, uint8_t chain[16],
                   AesBlockFn block);
void AesCbcDecrypt(const AesContext* ctx, uint8_t* output, const uint8_t* input, size_t length, uint8_t chain[16],
                   AesBlockFn block);
