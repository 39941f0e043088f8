// SHA-256 (FIPS 180-4). All state lives in the caller's context, so threads never share it.
#pragma once
#include <cstddef>
#include <cstdint>

struct Sha256Context;
typedef void (*Sha256CompressFn)(Sha256Context* ctx, const uint8_t block[64]);

struct Sha256Context {
    uint32_t state[8];
    uint32_t bitCountLow;   // message length in bits, low word
    uint32_t bitCountHigh;  // and high word
    uint8_t buffer[64];
    uint32_t bufferFill;
    Sha256CompressFn transform;
};

void Sha256Init(Sha256Context* ctx);
void Sha256Update(Sha256Context* ctx, const void* data, size_t length);
void Sha256Final(Sha256Context* ctx, uint8_t digest[32]);
void Sha256Transform(Sha256Context* ctx, const uint8_t block[64]);

// Digest of one buffer into the caller's 32 bytes; returns out, or nullptr (and does nothing) when
// out is null: there is no shared result buffer.
uint8_t* Sha256Digest(const void* data, size_t length, uint8_t* out);
