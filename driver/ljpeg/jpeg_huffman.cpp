// The coder packs bits without branches: after every two codes it stores the accumulator's eight
// bytes and advances by the completed ones, into a raw area without stuffing. The raw bytes are then
// copied to the destination eight at a time, byte by byte only where a 0xFF needs its stuffed zero.
// Runs of zeros cost nothing: a mask of the non-zero coefficients in zig-zag order is walked with
// count-trailing-zeros.
#include "jpeg_huffman.h"

#include "jpeg_tables.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jpeg {
namespace {

// Zig-zag position of each natural index.
constexpr std::array<BYTE, 64> MakeZigzagPosition() {
    std::array<BYTE, 64> pos{};
    for (int k = 0; k < 64; ++k) pos[kZigzag[k]] = static_cast<BYTE>(k);
    return pos;
}

// For each row of the block and each 8-bit mask of its non-zero columns, the same coefficients as
// bits in zig-zag order.
struct ZigzagBits {
    ULONGLONG rows[8][256];
};
constexpr ZigzagBits MakeZigzagBits() {
    constexpr std::array<BYTE, 64> pos = MakeZigzagPosition();
    ZigzagBits t{};
    for (int r = 0; r < 8; ++r)
        for (int m = 0; m < 256; ++m)
            for (int c = 0; c < 8; ++c)
                if (m >> c & 1) t.rows[r][m] |= 1ull << pos[r * 8 + c];
    return t;
}
constexpr ZigzagBits kZigzagBits = MakeZigzagBits();

// Bit c of byte r is set when coefficient r * 8 + c (natural order) is not zero.
inline ULONGLONG NaturalMask(const SHORT coef[64]) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    ULONGLONG zeros = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + 16 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + 16 * i + 8));
        const __m128i eq = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
        zeros |= static_cast<ULONGLONG>(static_cast<unsigned>(_mm_movemask_epi8(eq))) << (16 * i);
    }
    return ~zeros;
#else
    ULONGLONG mask = 0;
    for (int i = 0; i < 64; ++i) mask |= static_cast<ULONGLONG>(coef[i] != 0) << i;
    return mask;
#endif
}

// Codes enter at the bottom of a 64-bit accumulator; only its low `bits_` bits are pending, higher
// bits are left over from earlier codes and shift out. Flush stores the pending bits' bytes
// big-endian as one 8-byte store, moves the output on by the completed ones and keeps 0 to 7 bits.
// Nothing here branches, and the accumulator's chain is one shift and one OR per code.
class BitPacker {
public:
    BitPacker(const BitCarry& carry, BYTE* raw)
        : acc_(carry.buffer >> (8 - carry.count)), bits_(carry.count), out_(raw) {}

    // len is 1 to 27; at most 64 bits may be pending after it.
    void Put(DWORD value, int len) {
        acc_ = acc_ << len | value;
        bits_ += len;
    }

    // Needs at least one pending bit.
    void Flush() {
        const ULONGLONG be = __builtin_bswap64(acc_ << (64 - bits_));
        std::memcpy(out_, &be, 8);
        out_ += bits_ >> 3;
        bits_ &= 7;
    }

    BYTE* end() const { return out_; }
    void Carry(BitCarry* carry) const {
        carry->count = static_cast<BYTE>(bits_);
        carry->buffer = bits_ ? static_cast<BYTE>(acc_ << (8 - bits_)) : 0;
    }

private:
    ULONGLONG acc_;
    int bits_;
    BYTE* out_;
};

// Number of 0xFF bytes among n raw bytes: the stuffed zeros a copy would add.
inline size_t CountFF(const BYTE* raw, size_t n) {
    size_t count = 0, i = 0;
    for (; i + 8 <= n; i += 8) {
        ULONGLONG w;
        std::memcpy(&w, raw + i, 8);
        // High bit of each byte of z set exactly where that byte of w is 0xFF.
        const ULONGLONG t = ~w;
        const ULONGLONG z = ~(((t & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | t | 0x7F7F7F7F7F7F7F7Full);
        count += static_cast<size_t>(__builtin_popcountll(z));
    }
    for (; i < n; ++i) count += raw[i] == 0xFF;
    return count;
}

// Copies n raw bytes to dest with a zero after every 0xFF; returns the bytes stored.
inline size_t StuffCopy(const BYTE* raw, size_t n, BYTE* dest) {
    BYTE* out = dest;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        ULONGLONG w;
        std::memcpy(&w, raw + i, 8);
        const ULONGLONG inv = ~w;  // a byte of w is 0xFF exactly when that byte of inv is 0
        if (((inv - 0x0101010101010101ull) & ~inv & 0x8080808080808080ull) == 0) {
            std::memcpy(out, &w, 8);
            out += 8;
            continue;
        }
        for (size_t j = 0; j < 8; ++j) {
            *out++ = raw[i + j];
            if (raw[i + j] == 0xFF) *out++ = 0x00;
        }
    }
    for (; i < n; ++i) {
        *out++ = raw[i];
        if (raw[i] == 0xFF) *out++ = 0x00;
    }
    return static_cast<size_t>(out - dest);
}

// Number of significant bits of |v|, and the value bits that follow the code (v - 1 when negative).
inline int Category(int v) {
    const unsigned m = static_cast<unsigned>(v < 0 ? -v : v);
    return m == 0 ? 0 : 32 - __builtin_clz(m);
}
inline DWORD ValueBits(int v, int s) { return static_cast<DWORD>(v + (v >> 31)) & ((1u << s) - 1); }

}  // namespace

__attribute__((target_clones("arch=x86-64-v3", "default"))) size_t EncodeBlock(const SHORT coef[64], int* previousDc,
                                                                               const HuffCodes& dc, const HuffCodes& ac,
                                                                               BitCarry* carry, BYTE* dest) {
    // Unstuffed bytes of one block at most, plus the packer's 8-byte stores.
    BYTE raw[(16 + 11 + 63 * (16 + 10) + 7) / 8 + 8 + 8];
    BitPacker bits(*carry, raw);

    const int diff = coef[0] - *previousDc;
    *previousDc = coef[0];
    const int s0 = Category(diff);
    bits.Put(dc.shifted[s0] | ValueBits(diff, s0), dc.total[s0]);
    bits.Flush();

    const ULONGLONG natural = NaturalMask(coef);
    ULONGLONG mask = 0;
    for (int r = 0; r < 8; ++r) mask |= kZigzagBits.rows[r][natural >> (8 * r) & 0xFF];
    mask &= ~1ull;  // the DC is coded above

    // Two coefficients (at most 2 x 26 bits) fit behind the 7 bits a flush leaves, so the packer is
    // flushed after every pair, and after each ZRL code of a long run.
    int last = 0;
    auto code = [&](int k) {
        int run = k - last - 1;
        last = k;
        for (; run >= 16; run -= 16) {
            bits.Put(ac.code[0xF0], ac.size[0xF0]);
            bits.Flush();
        }
        const int v = coef[kZigzag[k]];
        const int s = 32 - __builtin_clz(static_cast<unsigned>(v < 0 ? -v : v));
        const int sym = run << 4 | s;
        bits.Put(ac.shifted[sym] | ValueBits(v, s), ac.total[sym]);
    };
    while (mask != 0) {
        code(__builtin_ctzll(mask));
        mask &= mask - 1;
        if (mask == 0) {
            bits.Flush();
            break;
        }
        code(__builtin_ctzll(mask));
        mask &= mask - 1;
        bits.Flush();
    }
    if (last != 63) {
        bits.Put(ac.code[0x00], ac.size[0x00]);
        bits.Flush();
    }

    bits.Carry(carry);
    const size_t n = static_cast<size_t>(bits.end() - raw);
    return dest != nullptr ? StuffCopy(raw, n, dest) : n + CountFF(raw, n);
}

}  // namespace jpeg
