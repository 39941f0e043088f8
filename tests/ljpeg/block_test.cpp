// One block at a time: the transform against the exact DCT, the fast transform against the
// portable one, the quantiser against plain division, and the Huffman coder read back with a
// decoder built from libjpeg's standard tables.
#include "jpeg_color.h"
#include "jpeg_dct.h"
#include "jpeg_huffman.h"
#include "jpeg_tables.h"
#include "jpeg_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <utility>

namespace {

// Builds the same 4007 blocks in the same order on each call, because the generator is seeded with
// a constant: 4 flat ones, a checkerboard, two half-and-half edges, 2000 of random bytes and 2000
// of random extremes. The block index printed by a failing test therefore names a reproducible
// block. Adding a block in the middle shifts the indices and the random data paired with them.
std::vector<std::array<BYTE, 64>> TestBlocks() {
    std::vector<std::array<BYTE, 64>> blocks;
    std::mt19937 rng(7);
    std::array<BYTE, 64> b{};
    // Flat blocks have a DC term alone. After the shift by 128 and with the transform's scale of 8
    // it is 64 * (fill - 128): -8192 for 0, 8128 for 255, 0 for 128 and -64 for 127.
    for (int fill : {0, 255, 128, 127}) {
        b.fill(static_cast<BYTE>(fill));
        blocks.push_back(b);
    }
    for (int i = 0; i < 64; ++i) b[i] = ((i / 8 + i % 8) % 2) ? 255 : 0;  // the largest AC values
    blocks.push_back(b);
    // A vertical edge puts its energy in the horizontal frequencies and the next block, a
    // horizontal edge, in the vertical ones, so swapped rows and columns in a transform show up.
    for (int i = 0; i < 64; ++i) b[i] = (i % 8 < 4) ? 0 : 255;
    blocks.push_back(b);
    for (int i = 0; i < 64; ++i) b[i] = (i / 8 < 4) ? 255 : 0;
    blocks.push_back(b);
    for (int n = 0; n < 2000; ++n) {
        for (auto& v : b) v = static_cast<BYTE>(rng() & 0xFF);
        blocks.push_back(b);
    }
    // Only the extremes: the largest intermediate values of the transform.
    for (int n = 0; n < 2000; ++n) {
        for (auto& v : b) v = (rng() & 1) ? 255 : 0;
        blocks.push_back(b);
    }
    return blocks;
}

// Computes the DCT straight from its definition in double precision and keeps the largest
// deviation over all blocks and coefficients, so one check at the end covers the whole set.
TEST(JpegBlock, TransformIsEightTimesTheDct) {
    double basis[8][8];
    // Orthonormal basis: the constant row is scaled by sqrt(1/8), the others by 1/2. Without the
    // separate factor for u = 0 the DC row and column would come out too large by sqrt(2).
    for (int u = 0; u < 8; ++u)
        for (int x = 0; x < 8; ++x) basis[u][x] = (u ? 0.5 : std::sqrt(0.125)) * std::cos((2 * x + 1) * u * M_PI / 16);
    double worst = 0;
    for (const auto& b : TestBlocks()) {
        INT out[64];
        jpeg::ForwardDct(b.data(), 8, out);
        for (int u = 0; u < 8; ++u)
            for (int v = 0; v < 8; ++v) {
                // u is the vertical frequency and pairs with y, v the horizontal one and pairs
                // with x. Samples are centred on zero by subtracting 128 first, as ForwardDct's
                // output implies.
                double sum = 0;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) sum += (b[y * 8 + x] - 128.0) * basis[u][y] * basis[v][x];
                worst = std::max(worst, std::fabs(out[u * 8 + v] - 8 * sum));
            }
    }
    // The outputs carry a factor of 8, so a deviation of 4 is half a unit of a true DCT
    // coefficient.
    EXPECT_LT(worst, 4.0);
}

// ForwardDct followed by Quantize is the reference. DctQuantize and DctQuantizePair must give the
// same 64 values bit for bit, since a difference of one would change the encoded file.
TEST(JpegBlock, FastTransformMatchesPortableForEveryQuality) {
    const auto blocks = TestBlocks();
    for (int q = 1; q <= 100; ++q) {
        for (const BYTE* base : {jpeg::kLumaQuant, jpeg::kChromaQuant}) {
            jpeg::QuantTable t;
            jpeg::BuildQuantTable(base, q, &t);
            // Every tenth quality runs all 4007 blocks; the others take each 97th, which is 42
            // blocks, to keep the run time down.
            for (size_t n = 0; n < blocks.size(); n += (q % 10 == 0 ? 1 : 97)) {
                INT coef[64];
                SHORT want[64], got[64];
                jpeg::ForwardDct(blocks[n].data(), 8, coef);
                jpeg::Quantize(coef, t, want);
                // A wider stride, as the luminance plane has.
                BYTE wide[128];
                // Columns 8 to 15 hold 0xEE instead of picture data, so a transform that reads
                // into the neighbouring block or steps by the wrong stride gives different
                // coefficients.
                for (int r = 0; r < 8; ++r)
                    for (int c = 0; c < 16; ++c) wide[r * 16 + c] = c < 8 ? blocks[n][r * 8 + c] : 0xEE;
                jpeg::DctQuantize(wide, 16, t, got);
                ASSERT_EQ(std::vector<SHORT>(got, got + 64), std::vector<SHORT>(want, want + 64))
                    << "q " << q << ", " << n;
                // The pair form, with the other block and the other table in the second place.
                const size_t m = (n * 7 + 1) % blocks.size();
                jpeg::QuantTable other;
                // The second table differs in both base and quality, and 101 - q stays within 1 to
                // 100. If the pair form used one table for both blocks, the results would not
                // match.
                jpeg::BuildQuantTable(base == jpeg::kLumaQuant ? jpeg::kChromaQuant : jpeg::kLumaQuant, 101 - q,
                                      &other);
                SHORT wantB[64], gotA[64], gotB[64];
                jpeg::ForwardDct(blocks[m].data(), 8, coef);
                jpeg::Quantize(coef, other, wantB);
                // The two sources also have different strides, 16 and 8, so each half must use its
                // own.
                jpeg::DctQuantizePair(wide, 16, t, gotA, blocks[m].data(), 8, other, gotB);
                ASSERT_EQ(std::vector<SHORT>(gotA, gotA + 64), std::vector<SHORT>(want, want + 64))
                    << "q " << q << ", " << n;
                ASSERT_EQ(std::vector<SHORT>(gotB, gotB + 64), std::vector<SHORT>(wantB, wantB + 64))
                    << "q " << q << ", " << m;
            }
        }
    }
}

// Fills the table by hand instead of through BuildQuantTable, so that each step size from 1 to 255
// is tried whether or not some quality produces it.
TEST(JpegBlock, QuantiserRoundsHalfAwayFromZero) {
    for (int v = 1; v <= 255; ++v) {
        jpeg::QuantTable t;
        for (int i = 0; i < 64; ++i) {
            t.value[i] = static_cast<BYTE>(v);
            // The reciprocal is 2^20 / v rounded up, for example 349526 for v = 3. The bias 4 * v
            // is half of the real divisor 8 * v, which includes the transform's scale of 8. These
            // fields must follow the same formulas as the tables Quantize expects.
            t.reciprocal[i] = ((1u << 20) + v - 1) / v;
            t.bias[i] = 4 * v;
        }
        const int d = 8 * v;
        // Steps of 64 with 64 consecutive coefficients leave no gaps: the values run from -9000 to
        // 9047, past the -8192 of a flat black block.
        for (int c0 = -9000; c0 <= 9000; c0 += 64) {
            INT coef[64];
            SHORT out[64];
            for (int i = 0; i < 64; ++i) coef[i] = c0 + i;
            jpeg::Quantize(coef, t, out);
            for (int i = 0; i < 64; ++i) {
                const int c = coef[i];
                // Integer division truncates toward zero, so negative values are negated, rounded
                // and negated back. With v = 16 the divisor is 128: 63 gives 0, 64 gives 1 and -64
                // gives -1.
                const int want = c >= 0 ? (c + d / 2) / d : -((-c + d / 2) / d);
                ASSERT_EQ(out[i], want) << "c " << c << " divisor " << d;
            }
        }
    }
}

// Reads a block back symbol by symbol with libjpeg's tables.
class BlockReader {
public:
    // Unpacks the bytes into single bits, highest bit first, leaving out the zero stuffed after
    // each 0xFF. The carry's bits follow, because the encoder keeps an unfinished byte there
    // instead of writing it out.
    BlockReader(const std::vector<BYTE>& bytes, jpeg::BitCarry tail) {
        for (size_t i = 0; i < bytes.size(); ++i) {
            for (int b = 7; b >= 0; --b) bits_.push_back(bytes[i] >> b & 1);
            if (bytes[i] == 0xFF) {
                EXPECT_LT(i + 1, bytes.size());
                // Repeats the check above because EXPECT_LT does not stop the constructor, and the
                // next line would read past the end. Its ++i also consumes the stuffed byte so it
                // adds no bits.
                if (i + 1 < bytes.size()) {
                    EXPECT_EQ(bytes[++i], 0x00) << "0xFF must be followed by a stuffed zero";
                }
            }
        }
        // Pending bits sit at the top of the buffer: 0xA0 with a count of 3 yields 1, 0, 1.
        for (int b = 0; b < tail.count; ++b) bits_.push_back(tail.buffer >> (7 - b) & 1);
    }
    void Skip(size_t n) { pos_ += n; }
    bool AtEnd() const { return pos_ == bits_.size(); }

    // Returns (symbol, signed value).
    std::pair<int, int> Next(bool ac, int index) {
        // The code table is rebuilt on each call, which is slow but keeps the reader independent
        // of the encoder's own code tables.
        const jt::StdHuff t = jt::LibjpegHuffTable(ac, index);
        std::map<std::pair<int, unsigned>, int> codes;
        unsigned code = 0;
        size_t k = 0;
        // Canonical Huffman codes: count up within a length, then append a zero bit for the next
        // length. One 2-bit code and five 3-bit codes give 00, then 010 to 110. The length is part
        // of the key because 00 and 000 are the same number.
        for (int len = 1; len <= 16; ++len, code <<= 1)
            for (int i = 0; i < t.bits[len - 1]; ++i) codes[{len, code++}] = t.values[k++];
        unsigned c = 0;
        for (int len = 1; len <= 16 && pos_ < bits_.size(); ++len) {
            c = c << 1 | bits_[pos_++];
            auto it = codes.find({len, c});
            if (it == codes.end()) continue;
            // The low four bits of a symbol give the number of value bits that follow; for AC
            // symbols the high four are the run of zeros before the coefficient.
            const int sym = it->second, s = sym & 15;
            int v = 0;
            for (int i = 0; i < s; ++i) v = v << 1 | bits_[pos_++];
            // A value whose first bit is 0 is negative. With s = 2 the bits 01 read as 1, which is
            // below 2, so the result is 1 - 3 = -2.
            if (s && v < (1 << (s - 1))) v -= (1 << s) - 1;
            return {sym, v};
        }
        ADD_FAILURE() << "no code at bit " << pos_;
        return {-1, 0};
    }

private:
    std::vector<int> bits_;
    size_t pos_ = 0;
};

// Encodes each block, decodes the bits again and compares the symbols with a hand-made list, so a
// wrong code, run or sign is reported as a readable symbol.
TEST(JpegBlock, HuffmanCodingOfABlock) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> coefs;  // (zig-zag position, value)
        int previousDc;
        bool chroma;
        std::vector<std::pair<int, int>> symbols;  // (symbol, value), DC first
    };
    // Expected symbols follow from the gaps. A value at position 63 after the DC has 62 zeros
    // before it: three ZRL for 48, then run 14 with size 1, which is 0xE1. DC -1024 after 1016 is
    // a difference of -2040, which needs 11 bits. Empty symbols mark the case that is generated
    // below.
    const Case cases[] = {
        {"empty block", {}, 0, false, {{0, 0}, {0x00, 0}}},
        {"DC difference against the previous DC", {{0, 3}}, 5, false, {{2, -2}, {0x00, 0}}},
        {"run of 35 zeros: two ZRL, then run 3",
         {{36, 1}},
         0,
         false,
         {{0, 0}, {0xF0, 0}, {0xF0, 0}, {0x31, 1}, {0x00, 0}}},
        {"last coefficient non-zero: no EOB",
         {{0, -7}, {63, -1}},
         0,
         true,
         {{3, -7}, {0xF0, 0}, {0xF0, 0}, {0xF0, 0}, {0xE1, -1}}},
        {"largest values",
         {{0, -1024}, {1, 1023}, {2, -1023}},
         1016,
         false,
         {{11, -2040}, {0x0A, 1023}, {0x0A, -1023}, {0x00, 0}}},
        {"full block", {}, 0, true, {}},
    };
    int stuffed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SHORT coef[64] = {};
        std::vector<std::pair<int, int>> want = c.symbols;
        if (want.empty()) {  // every position set
            want.push_back({1, 1 - c.previousDc});
            coef[0] = 1;
            for (int k = 1; k < 64; ++k) {
                // Magnitudes run from 1 to 200 and are never zero, which __builtin_clz in the size
                // calculation requires. For k = 1 the value is -8, with size 4. As position 63 is
                // set too, no end-of-block symbol is expected.
                const int v = (k % 3 ? -1 : 1) * (k * 7 % 200 + 1);
                coef[jpeg::kZigzag[k]] = static_cast<SHORT>(v);
                const int s = 32 - __builtin_clz(static_cast<unsigned>(std::abs(v)));
                want.push_back({s, v});
            }
        }
        for (auto [k, v] : c.coefs) coef[jpeg::kZigzag[k]] = static_cast<SHORT>(v);

        // Start from a carried partial byte of 3 bits, as a block inside a scan does.
        jpeg::BitCarry carry{0xA0, 3};
        int dc = c.previousDc;
        BYTE dest[jpeg::kBlockStagingSize];
        const size_t n = jpeg::EncodeBlock(coef, &dc, c.chroma ? jpeg::kChromaDcCodes : jpeg::kLumaDcCodes,
                                           c.chroma ? jpeg::kChromaAcCodes : jpeg::kLumaAcCodes, &carry, dest);
        ASSERT_LE(n, sizeof dest);
        EXPECT_EQ(dc, coef[0]);
        // Counting alone gives the same number of bytes.
        jpeg::BitCarry countCarry{0xA0, 3};
        // The counting run needs its own DC and carry, since the first call has already advanced
        // the others.
        int countDc = c.previousDc;
        EXPECT_EQ(jpeg::EncodeBlock(coef, &countDc, c.chroma ? jpeg::kChromaDcCodes : jpeg::kLumaDcCodes,
                                    c.chroma ? jpeg::kChromaAcCodes : jpeg::kLumaAcCodes, &countCarry, nullptr),
                  n);
        for (size_t i = 0; i + 1 < n; ++i) stuffed += dest[i] == 0xFF;
        // Complete bytes must have gone to the output, leaving at most 7 bits for the next block.
        EXPECT_LT(carry.count, 8);
        BlockReader reader(std::vector<BYTE>(dest, dest + n), carry);
        // The first three bits are the carry put in above and belong to no symbol of this block.
        reader.Skip(3);
        const int index = c.chroma ? 1 : 0;
        std::vector<std::pair<int, int>> got;
        got.push_back(reader.Next(false, index));
        while (!reader.AtEnd() && got.size() < want.size()) got.push_back(reader.Next(true, index));
        EXPECT_EQ(got, want);
        // Unread bits would mean a surplus symbol, such as an end-of-block after a non-zero last
        // coefficient.
        EXPECT_TRUE(reader.AtEnd());
    }
    EXPECT_GT(stuffed, 0) << "no case exercised the byte stuffing";
}

}  // namespace

namespace {

// The fast converters must give the portable converter's samples for every colour and every row
// length (the tail of a row that is not a whole group of pixels goes the portable way).
TEST(JpegColour, FastConvertersMatchPortable) {
    for (int bpp : {16, 24, 32})
        for (bool blueFirst : {false, true}) {
            SCOPED_TRACE(std::to_string(bpp) + (blueFirst ? " blue first" : " red first"));
            const jpeg::RowConverter fast = jpeg::SelectConverter(bpp, blueFirst);
            const jpeg::RowConverter portable = jpeg::SelectPortableConverter(bpp, blueFirst);
            const int bytes = bpp / 8;
            // Every 16-bit word; every 24-bit colour once (the arithmetic is shared), and a spread of
            // them for the other layouts, in rows of 16 pixels.
            const long colours = bpp == 16 ? 1L << 16 : 1L << 24;
            // A step of 1 visits all colours of the layout. With 251 the low byte still changes
            // from pixel to pixel, while the number of rows falls to about 4200.
            const long step = bpp == 16 || (bpp == 24 && blueFirst) ? 1 : 251;
            std::vector<BYTE> row(16 * 4);
            BYTE want[3][16], got[3][16];
            for (long c0 = 0; c0 < colours; c0 += 16 * step) {
                for (int i = 0; i < 16; ++i) {
                    const long c = (c0 + i * step) % colours;
                    for (int b = 0; b < bytes; ++b) row[i * bytes + b] = static_cast<BYTE>(b < 3 ? c >> (8 * b) : 0x77);
                }
                portable(row.data(), 16, want[0], want[1], want[2]);
                fast(row.data(), 16, got[0], got[1], got[2]);
                ASSERT_EQ(std::memcmp(want, got, sizeof want), 0) << "colours from " << c0;
            }
            for (int n = 1; n <= 16; ++n) {
                // Refilled for each length, so that the byte just after the n converted pixels
                // reveals a write beyond the row's end.
                std::memset(got, 0xEE, sizeof got);
                fast(row.data(), n, got[0], got[1], got[2]);
                portable(row.data(), n, want[0], want[1], want[2]);
                for (int ch = 0; ch < 3; ++ch) {
                    EXPECT_EQ(std::memcmp(want[ch], got[ch], n), 0) << n;
                    if (n < 16) {
                        EXPECT_EQ(got[ch][n], 0xEE) << "wrote past " << n << " pixels";
                    }
                }
            }
        }
}

}  // namespace

namespace {

// Averages must drop the fraction: samples 1, 1, 1, 0 sum to 3 and give 0. The first two rounds
// are all 0 and all 255, where four samples sum to 1020 and would overflow a byte.
TEST(JpegColour, ChromaSubsamplingTruncates) {
    std::mt19937 rng(3);
    BYTE plane[256];
    for (int round = 0; round < 200; ++round) {
        for (BYTE& v : plane) v = static_cast<BYTE>(round < 2 ? 255 * round : rng() & 0xFF);
        BYTE quad[64], pair[64];
        jpeg::Subsample2x2(plane, quad);
        jpeg::Subsample2x1(plane, pair);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                const BYTE* p = plane + 2 * r * 16 + 2 * c;
                ASSERT_EQ(quad[r * 8 + c], (p[0] + p[1] + p[16] + p[17]) >> 2) << r << "," << c;
                // The 2x1 form halves the width alone, so its 8 output rows come from the first 8
                // rows of the 16x16 plane.
                const BYTE* q = plane + r * 16 + 2 * c;
                ASSERT_EQ(pair[r * 8 + c], (q[0] + q[1]) >> 1) << r << "," << c;
            }
    }
}

}  // namespace
