/*
 * Encrypts and decrypts 16-byte AES blocks with look-up tables computed at compile time from the
 * field arithmetic, and chains blocks in CBC mode. The S-box is built first; its inverse and both
 * sets of round tables derive from it, so the definitions must stay in that order. A context is
 * expanded from a key and, for decryption, its schedule is then inverted. The CBC routines load
 * bytes as big-endian words, pass each block to the given callback and carry the chaining value
 * between blocks.
 */
#include "aes.h"

#include <array>
#include <cstring>

namespace {

// Multiplies by x in GF(2^8). A bit pushed out at the top is folded back as 0x1B: 0x40 gives 0x80,
// and 0x80 gives 0x1B.
constexpr uint8_t XTime(uint8_t x) { return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

// Shift-and-add multiplication with XOR as the addition: a is doubled once per bit of b and added
// where that bit is set, so b = 3 yields a ^ XTime(a).
constexpr uint8_t GfMul(uint8_t a, uint8_t b) {
    uint8_t r = 0;
    while (b) {
        if (b & 1) r ^= a;
        a = XTime(a);
        b >>= 1;
    }
    return r;
}

// The S-box from its definition: multiplicative inverse in GF(2^8) (x^254), then the affine map.
constexpr std::array<uint8_t, 256> MakeSBox() {
    std::array<uint8_t, 256> box{};
    for (int x = 0; x < 256; ++x) {
        uint8_t inv = 1, base = static_cast<uint8_t>(x);
        // Square-and-multiply: 254 is 2 + 4 + ... + 128, so every squared power except x^1 is
        // multiplied in.
        for (int e = 254; e != 0; e >>= 1) {
            if (e & 1) inv = GfMul(inv, base);
            base = GfMul(base, base);
        }
        // Zero has no inverse; the S-box definition uses 0 in its place, which makes entry 0 equal
        // 0x63.
        if (x == 0) inv = 0;
        uint8_t s = inv;
        // XORs in the inverse rotated left by 1 to 4 bits. For x = 1 the inverse is 1, s becomes
        // 0x1F, and 0x1F ^ 0x63 gives 0x7C.
        for (int shift = 1; shift <= 4; ++shift) s ^= static_cast<uint8_t>((inv << shift) | (inv >> (8 - shift)));
        box[x] = static_cast<uint8_t>(s ^ 0x63);
    }
    return box;
}

constexpr std::array<uint8_t, 256> kSBox = MakeSBox();

constexpr std::array<uint8_t, 256> MakeInvSBox() {
    std::array<uint8_t, 256> inv{};
    // The S-box maps no two inputs to the same value, so this fills all 256 entries; entry 0x63
    // becomes 0.
    for (int x = 0; x < 256; ++x) inv[kSBox[x]] = static_cast<uint8_t>(x);
    return inv;
}

constexpr std::array<uint8_t, 256> kInvSBox = MakeInvSBox();

constexpr uint32_t Word(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return (uint32_t{a} << 24) | (uint32_t{b} << 16) | (uint32_t{c} << 8) | uint32_t{d};
}

constexpr uint32_t Rotr8(uint32_t w) { return (w >> 8) | (w << 24); }

struct RoundTables {
    uint32_t t[4][256];
};

// Encryption: SubBytes and MixColumns of one byte into a column, for each row position.
constexpr RoundTables MakeEncTables() {
    RoundTables r{};
    for (int x = 0; x < 256; ++x) {
        uint8_t s = kSBox[x];
        // The MixColumns factors 2, 1, 1, 3, top byte first. For x = 0, s is 0x63 and the word is
        // 0xC66363A5.
        uint32_t w = Word(GfMul(s, 2), s, s, GfMul(s, 3));
        for (int i = 0; i < 4; ++i) {
            // Each further row uses the same column turned down by one byte, so table 1 holds
            // 0xA5C66363 for x = 0.
            r.t[i][x] = w;
            w = Rotr8(w);
        }
    }
    return r;
}

// Decryption: InvSubBytes and InvMixColumns likewise.
constexpr RoundTables MakeDecTables() {
    RoundTables r{};
    for (int x = 0; x < 256; ++x) {
        uint8_t s = kInvSBox[x];
        // The inverse factors 14, 9, 13, 11. For x = 0, s is 0x52 and the word is 0x51F4A750.
        uint32_t w = Word(GfMul(s, 14), GfMul(s, 9), GfMul(s, 13), GfMul(s, 11));
        for (int i = 0; i < 4; ++i) {
            r.t[i][x] = w;
            w = Rotr8(w);
        }
    }
    return r;
}

constexpr RoundTables kEnc = MakeEncTables();
constexpr RoundTables kDec = MakeDecTables();

inline uint32_t SubWord(uint32_t w) {
    return Word(kSBox[w >> 24], kSBox[(w >> 16) & 0xFF], kSBox[(w >> 8) & 0xFF], kSBox[w & 0xFF]);
}

// Applies InvMixColumns alone to one schedule word; AesInvertKeySchedule needs it without the byte
// substitution built into the tables.
inline uint32_t InvMixColumn(uint32_t w) {
    // kDec applies InvSubBytes first; undo it by feeding S-box outputs.
    return kDec.t[0][kSBox[w >> 24]] ^ kDec.t[1][kSBox[(w >> 16) & 0xFF]] ^ kDec.t[2][kSBox[(w >> 8) & 0xFF]] ^
           kDec.t[3][kSBox[w & 0xFF]];
}

inline uint32_t LoadBE(const uint8_t* p) { return Word(p[0], p[1], p[2], p[3]); }

inline void StoreBE(uint8_t* p, uint32_t w) {
    p[0] = static_cast<uint8_t>(w >> 24);
    p[1] = static_cast<uint8_t>(w >> 16);
    p[2] = static_cast<uint8_t>(w >> 8);
    p[3] = static_cast<uint8_t>(w);
}

}  // namespace

// The length is checked before anything is written. 16, 24 and 32 bytes give nk = 4, 6 and 8,
// hence 10, 12 and 14 rounds and 44, 52 and 60 words.
int AesExpandKey(AesContext* ctx, const uint8_t* key, size_t keyLength) {
    if (keyLength != 16 && keyLength != 24 && keyLength != 32) return 1;
    const int nk = static_cast<int>(keyLength / 4);
    const int rounds = nk + 6;
    const int total = 4 * (rounds + 1);
    uint32_t* w = ctx->roundKeys;
    for (int i = 0; i < nk; ++i) w[i] = LoadBE(key + 4 * i);
    uint8_t rcon = 1;
    for (int i = nk; i < total; ++i) {
        uint32_t temp = w[i - 1];
        if (i % nk == 0) {
            // Rotates left by one byte, substitutes, then adds the round constant to the top byte.
            // For a 16-byte key, w[4] is w[0] ^ SubWord(rotated w[3]) ^ 0x01000000.
            temp = SubWord((temp << 8) | (temp >> 24)) ^ (uint32_t{rcon} << 24);
            rcon = XTime(rcon);
        } else if (nk > 6 && i % nk == 4) {
            // Only 32-byte keys take this extra substitution, halfway through each group of eight
            // words: i = 12, 20, 28 and so on.
            temp = SubWord(temp);
        }
        w[i] = w[i - nk] ^ temp;
    }
    // Clears the words a shorter key doesn't use, so no part of an earlier, longer schedule stays
    // in the context.
    for (int i = total; i < 60; ++i) w[i] = 0;
    ctx->rounds = rounds;
    return 0;
}

// Must run once on a freshly expanded context. A second call doesn't restore the encryption
// schedule, because the words are transformed as well as reordered.
void AesInvertKeySchedule(AesContext* ctx) {
    uint32_t* w = ctx->roundKeys;
    const int rounds = ctx->rounds;
    // Use the round keys in reverse order, so decryption reads them front to back.
    for (int i = 0, j = 4 * rounds; i < j; i += 4, j -= 4)
        for (int k = 0; k < 4; ++k) {
            uint32_t t = w[i + k];
            w[i + k] = w[j + k];
            w[j + k] = t;
        }
    // The decryption tables apply InvMixColumns before the round key is added, so the middle keys
    // must be transformed to match. The first and last keys are added outside those table rounds
    // and stay plain: with 10 rounds, words 4 to 39 change.
    for (int i = 4; i < 4 * rounds; ++i) w[i] = InvMixColumn(w[i]);
}

void AesEncryptBlock(const AesContext* ctx, uint32_t block[4]) {
    const uint32_t* rk = ctx->roundKeys;
    uint32_t s0 = block[0] ^ rk[0], s1 = block[1] ^ rk[1], s2 = block[2] ^ rk[2], s3 = block[3] ^ rk[3];
    for (int round = 1; round < ctx->rounds; ++round) {
        rk += 4;
        // Taking successive bytes from s0, s1, s2 and s3 performs ShiftRows. The results go to t0
        // to t3 because each old column is still needed by the other three.
        uint32_t t0 = kEnc.t[0][s0 >> 24] ^ kEnc.t[1][(s1 >> 16) & 0xFF] ^ kEnc.t[2][(s2 >> 8) & 0xFF] ^
                      kEnc.t[3][s3 & 0xFF] ^ rk[0];
        uint32_t t1 = kEnc.t[0][s1 >> 24] ^ kEnc.t[1][(s2 >> 16) & 0xFF] ^ kEnc.t[2][(s3 >> 8) & 0xFF] ^
                      kEnc.t[3][s0 & 0xFF] ^ rk[1];
        uint32_t t2 = kEnc.t[0][s2 >> 24] ^ kEnc.t[1][(s3 >> 16) & 0xFF] ^ kEnc.t[2][(s0 >> 8) & 0xFF] ^
                      kEnc.t[3][s1 & 0xFF] ^ rk[2];
        uint32_t t3 = kEnc.t[0][s3 >> 24] ^ kEnc.t[1][(s0 >> 16) & 0xFF] ^ kEnc.t[2][(s1 >> 8) & 0xFF] ^
                      kEnc.t[3][s2 & 0xFF] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    // The last round has no MixColumns, so it uses the plain S-box instead of the tables. With 10
    // rounds, nine table rounds come before it.
    block[0] = Word(kSBox[s0 >> 24], kSBox[(s1 >> 16) & 0xFF], kSBox[(s2 >> 8) & 0xFF], kSBox[s3 & 0xFF]) ^ rk[0];
    block[1] = Word(kSBox[s1 >> 24], kSBox[(s2 >> 16) & 0xFF], kSBox[(s3 >> 8) & 0xFF], kSBox[s0 & 0xFF]) ^ rk[1];
    block[2] = Word(kSBox[s2 >> 24], kSBox[(s3 >> 16) & 0xFF], kSBox[(s0 >> 8) & 0xFF], kSBox[s1 & 0xFF]) ^ rk[2];
    block[3] = Word(kSBox[s3 >> 24], kSBox[(s0 >> 16) & 0xFF], kSBox[(s1 >> 8) & 0xFF], kSBox[s2 & 0xFF]) ^ rk[3];
}

void AesDecryptBlock(const AesContext* ctx, uint32_t block[4]) {
    const uint32_t* rk = ctx->roundKeys;
    uint32_t s0 = block[0] ^ rk[0], s1 = block[1] ^ rk[1], s2 = block[2] ^ rk[2], s3 = block[3] ^ rk[3];
    for (int round = 1; round < ctx->rounds; ++round) {
        rk += 4;
        // The columns are taken in the opposite direction, s0, s3, s2, s1, which undoes the row
        // shift of encryption.
        uint32_t t0 = kDec.t[0][s0 >> 24] ^ kDec.t[1][(s3 >> 16) & 0xFF] ^ kDec.t[2][(s2 >> 8) & 0xFF] ^
                      kDec.t[3][s1 & 0xFF] ^ rk[0];
        uint32_t t1 = kDec.t[0][s1 >> 24] ^ kDec.t[1][(s0 >> 16) & 0xFF] ^ kDec.t[2][(s3 >> 8) & 0xFF] ^
                      kDec.t[3][s2 & 0xFF] ^ rk[1];
        uint32_t t2 = kDec.t[0][s2 >> 24] ^ kDec.t[1][(s1 >> 16) & 0xFF] ^ kDec.t[2][(s0 >> 8) & 0xFF] ^
                      kDec.t[3][s3 & 0xFF] ^ rk[2];
        uint32_t t3 = kDec.t[0][s3 >> 24] ^ kDec.t[1][(s2 >> 16) & 0xFF] ^ kDec.t[2][(s1 >> 8) & 0xFF] ^
                      kDec.t[3][s0 & 0xFF] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    const auto& si = kInvSBox;
    block[0] = Word(si[s0 >> 24], si[(s3 >> 16) & 0xFF], si[(s2 >> 8) & 0xFF], si[s1 & 0xFF]) ^ rk[0];
    block[1] = Word(si[s1 >> 24], si[(s0 >> 16) & 0xFF], si[(s3 >> 8) & 0xFF], si[s2 & 0xFF]) ^ rk[1];
    block[2] = Word(si[s2 >> 24], si[(s1 >> 16) & 0xFF], si[(s0 >> 8) & 0xFF], si[s3 & 0xFF]) ^ rk[2];
    block[3] = Word(si[s3 >> 24], si[(s2 >> 16) & 0xFF], si[(s1 >> 8) & 0xFF], si[s0 & 0xFF]) ^ rk[3];
}

void AesCbcEncrypt(const AesContext* ctx, uint8_t* output, const uint8_t* input, size_t length, uint8_t chain[16],
                   AesBlockFn block) {
    uint32_t cv[4];
    for (int i = 0; i < 4; ++i) cv[i] = LoadBE(chain + 4 * i);
    // Only whole blocks are processed: a length of 20 handles 16 bytes and leaves 4.
    for (size_t off = 0; off + 16 <= length; off += 16) {
        uint32_t b[4];
        for (int i = 0; i < 4; ++i) b[i] = LoadBE(input + off + 4 * i) ^ cv[i];
        block(ctx, b);
        for (int i = 0; i < 4; ++i) {
            StoreBE(output + off + 4 * i, b[i]);
            cv[i] = b[i];
        }
    }
    // Writing the chain back lets a following call continue the same stream; with no whole block
    // it keeps its value.
    for (int i = 0; i < 4; ++i) StoreBE(chain + 4 * i, cv[i]);
}

void AesCbcDecrypt(const AesContext* ctx, uint8_t* output, const uint8_t* input, size_t length, uint8_t chain[16],
                   AesBlockFn block) {
    uint32_t cv[4];
    for (int i = 0; i < 4; ++i) cv[i] = LoadBE(chain + 4 * i);
    for (size_t off = 0; off + 16 <= length; off += 16) {
        uint32_t c[4], b[4];
        // The ciphertext is kept in c because the store below may overwrite the input when both
        // buffers are the same, and it is the next chaining value.
        for (int i = 0; i < 4; ++i) b[i] = c[i] = LoadBE(input + off + 4 * i);
        block(ctx, b);
        for (int i = 0; i < 4; ++i) {
            StoreBE(output + off + 4 * i, b[i] ^ cv[i]);
            cv[i] = c[i];
        }
    }
    for (int i = 0; i < 4; ++i) StoreBE(chain + 4 * i, cv[i]);
}
