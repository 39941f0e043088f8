/*
 * Computes SHA-256 over data that may arrive in pieces. Sha256Init must run first: it loads the
 * starting state and sets the compression pointer that Sha256Update and Sha256Final call through.
 * Sha256Update gathers input in the context's 64-byte buffer and compresses each full block into
 * the state, and Sha256Final pads the rest and writes the digest. The context then holds a
 * finished state, so another message needs Sha256Init again. Sha256Digest runs the whole sequence
 * on a local context.
 */
#include "sha256.h"

#include <cstring>

namespace {

constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint32_t kInitialHash[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must stay within 1 to 31, since a shift by 32 is undefined; the rotations here use 2 to 25.
inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

}  // namespace

void Sha256Transform(Sha256Context* ctx, const uint8_t block[64]) {
    uint32_t w[64];
    // The message words are big-endian whatever the host's byte order: bytes 61 62 63 80 give
    // 0x61626380.
    for (int t = 0; t < 16; ++t)
        w[t] = (uint32_t{block[4 * t]} << 24) | (uint32_t{block[4 * t + 1]} << 16) | (uint32_t{block[4 * t + 2]} << 8) |
               uint32_t{block[4 * t + 3]};
    // Each further word depends on words 2, 7, 15 and 16 places back, so the schedule must be
    // filled in ascending order.
    for (int t = 16; t < 64; ++t) {
        uint32_t s0 = Rotr(w[t - 15], 7) ^ Rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        uint32_t s1 = Rotr(w[t - 2], 17) ^ Rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    uint32_t a = ctx->state[0], b = ctx->state[1], c = ctx->state[2], d = ctx->state[3];
    uint32_t e = ctx->state[4], f = ctx->state[5], g = ctx->state[6], h = ctx->state[7];
    for (int t = 0; t < 64; ++t) {
        uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRoundConstants[t] + w[t];
        uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The block's result is added to the previous state, modulo 2^32, which chains each block to
    // those before it.
    ctx->state[0] += a;
    ctx->state[1] += b;
    ctx->state[2] += c;
    ctx->state[3] += d;
    ctx->state[4] += e;
    ctx->state[5] += f;
    ctx->state[6] += g;
    ctx->state[7] += h;
}

void Sha256Init(Sha256Context* ctx) {
    std::memcpy(ctx->state, kInitialHash, sizeof kInitialHash);
    ctx->bitCountLow = 0;
    ctx->bitCountHigh = 0;
    std::memset(ctx->buffer, 0, sizeof ctx->buffer);
    ctx->bufferFill = 0;
    ctx->transform = Sha256Transform;
}

void Sha256Update(Sha256Context* ctx, const void* data, size_t length) {
    // Returning here keeps a null pointer with zero length away from memcpy, so an empty message
    // can be hashed.
    if (length == 0) return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint64_t bits = (uint64_t{ctx->bitCountHigh} << 32) | ctx->bitCountLow;
    bits += uint64_t{length} << 3;
    ctx->bitCountLow = static_cast<uint32_t>(bits);
    ctx->bitCountHigh = static_cast<uint32_t>(bits >> 32);
    while (length > 0) {
        size_t take = 64 - ctx->bufferFill;
        if (take > length) take = length;
        std::memcpy(ctx->buffer + ctx->bufferFill, p, take);
        ctx->bufferFill += static_cast<uint32_t>(take);
        p += take;
        length -= take;
        // Flushing at 64 leaves bufferFill at 0 to 63 between calls, so Sha256Final has room for
        // its marker byte.
        if (ctx->bufferFill == 64) {
            ctx->transform(ctx, ctx->buffer);
            ctx->bufferFill = 0;
        }
    }
}

void Sha256Final(Sha256Context* ctx, uint8_t digest[32]) {
    uint32_t high = ctx->bitCountHigh, low = ctx->bitCountLow;
    ctx->buffer[ctx->bufferFill++] = 0x80;
    // The length needs bytes 56 to 63. A 55-byte tail reaches exactly 56 with the marker and fits
    // in one block; a 56-byte tail reaches 57, so this block is zero-filled and compressed and the
    // length goes into a second one.
    if (ctx->bufferFill > 56) {
        std::memset(ctx->buffer + ctx->bufferFill, 0, 64 - ctx->bufferFill);
        ctx->transform(ctx, ctx->buffer);
        ctx->bufferFill = 0;
    }
    std::memset(ctx->buffer + ctx->bufferFill, 0, 56 - ctx->bufferFill);
    // The bit count goes in big-endian, high word first: a 3-byte message has 24 bits, so byte 63
    // is 24 and bytes 56 to 62 are 0.
    for (int i = 0; i < 4; ++i) {
        ctx->buffer[56 + i] = static_cast<uint8_t>(high >> (24 - 8 * i));
        ctx->buffer[60 + i] = static_cast<uint8_t>(low >> (24 - 8 * i));
    }
    ctx->transform(ctx, ctx->buffer);
    ctx->bufferFill = 0;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(ctx->state[i] >> (24 - 8 * j));
}

uint8_t* Sha256Digest(const void* data, size_t length, uint8_t* out) {
    if (out == nullptr) return nullptr;
    Sha256Context ctx;
    Sha256Init(&ctx);
    Sha256Update(&ctx, data, length);
    Sha256Final(&ctx, out);
    std::memset(&ctx, 0, sizeof ctx);
    return out;
}
