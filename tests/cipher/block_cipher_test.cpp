// The primitives against the published known answers and against openssl.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>

#include "aes.h"
#include "cipher_fixture.h"
#include "des.h"
#include "sha256.h"

using ct::Bytes;
using ct::FromHex;
using ct::ToHex;

namespace {

// The key schedule takes the key as sixteen half bytes, high half first: 0x13 becomes 1, 3. The
// key must hold at least 8 bytes.
void HalvesOf(const Bytes& key, uint8_t halves[16]) {
    for (int i = 0; i < 8; ++i) {
        halves[2 * i] = key[i] >> 4;
        halves[2 * i + 1] = key[i] & 15;
    }
}

// Runs each 8-byte block on its own, without chaining or padding; up to 7 bytes left at the end
// come back unchanged. The direction is fixed when the schedule is built, so DesCipher takes no
// flag. The block is passed by value, which lets callers nest calls and reuse their input.
Bytes DesBlock(const Bytes& key, Bytes block, int encrypt) {
    uint8_t halves[16];
    HalvesOf(key, halves);
    DesContext ctx;
    DesKeySchedule(&ctx, halves, encrypt);
    for (size_t off = 0; off + 8 <= block.size(); off += 8) DesCipher(&ctx, block.data() + off);
    return block;
}

// The seed fixes the whole sequence, so a failing case comes back with the same bytes on the next
// run.
Bytes Random(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(gen());
    return b;
}

std::string Sha256Hex(const std::string& message) {
    uint8_t d[32];
    Sha256Digest(message.data(), message.size(), d);
    return ToHex(d, 32);
}

}  // namespace

// The lengths matter as much as the texts. The 56-byte message leaves no room in its 64-byte block
// for the end marker and the 8-byte length, so the padding spills into a second block; the million
// bytes run through many blocks, and the empty message is padding alone.
TEST(Sha256, DigestsOfTheStandardExamples) {
    struct Case {
        std::string message;
        const char* digest;
    } cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    };
    for (const auto& c : cases) EXPECT_EQ(Sha256Hex(c.message), c.digest) << c.message.size() << " bytes";
}

TEST(Sha256, ChunkedUpdatesGiveTheOneShotDigest) {
    const Bytes message = Random(1000, 7);
    uint8_t whole[32];
    Sha256Digest(message.data(), message.size(), whole);
    // The sizes sit around the two edges of the buffering: 55 and 56, where the padding stops
    // fitting into the block, and 63 to 65, where a block fills up. Most don't divide 1000, so the
    // last update is shorter: chunks of 65 end with one of 25 bytes.
    for (size_t chunk : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 127u, 999u}) {
        Sha256Context ctx;
        Sha256Init(&ctx);
        for (size_t off = 0; off < message.size(); off += chunk)
            Sha256Update(&ctx, message.data() + off, std::min(chunk, message.size() - off));
        uint8_t d[32];
        Sha256Final(&ctx, d);
        EXPECT_EQ(ToHex(d, 32), ToHex(whole, 32)) << "chunks of " << chunk;
    }
}

// A pointer returned here would have to lead to storage the caller never supplied, so null is the
// only accepted answer.
TEST(Sha256, NullOutputIsRefusedRatherThanShared) { EXPECT_EQ(Sha256Digest("abc", 3, nullptr), nullptr); }

TEST(Aes, Fips197AppendixCAllKeySizes) {
    struct Case {
        size_t keyLength;
        int rounds;
        const char* cipher;
    } cases[] = {{16, 10, "69c4e0d86a7b0430d8cdb78070b4c55a"},
                 {24, 12, "dda97ca4864cdfe06eaf70a0ec0d7191"},
                 {32, 14, "8ea2b7ca516745bfeafc49904b496089"}};
    // One key serves all three sizes: each case passes a longer prefix of it, 16, 24 or 32 bytes.
    const Bytes key = FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const Bytes plain = FromHex("00112233445566778899aabbccddeeff");
    for (const auto& c : cases) {
        AesContext ctx;
        ASSERT_EQ(AesExpandKey(&ctx, key.data(), c.keyLength), 0);
        EXPECT_EQ(ctx.rounds, c.rounds);
        // With a zero chain the first CBC step leaves the plaintext as it is, so a single block
        // through the CBC routine must give the plain block cipher's answer.
        Bytes data = plain, chain(16, 0);
        AesCbcEncrypt(&ctx, data.data(), data.data(), 16, chain.data(), AesEncryptBlock);
        EXPECT_EQ(ToHex(data), c.cipher) << c.keyLength;
        // Decryption needs the inverted schedule. The inversion works on the context in place, so
        // it has to come after the encryption.
        AesInvertKeySchedule(&ctx);
        // Encrypting left the cipher block in the chain; without this reset the decrypted block
        // would be mixed with the wrong value.
        std::fill(chain.begin(), chain.end(), 0);
        AesCbcDecrypt(&ctx, data.data(), data.data(), 16, chain.data(), AesDecryptBlock);
        EXPECT_EQ(ToHex(data), ToHex(plain)) << c.keyLength;
    }
}

TEST(Aes, ExpandKeyRefusesOtherLengthsAndLeavesTheContext) {
    const Bytes key(40, 0x11);
    for (size_t length : {0u, 15u, 20u, 31u, 33u}) {
        AesContext ctx;
        // The fill pattern gives every byte a known value, so the comparison below also catches a
        // key schedule that was partly written before the length was refused.
        std::memset(&ctx, 0xA5, sizeof ctx);
        AesContext before = ctx;
        EXPECT_EQ(AesExpandKey(&ctx, key.data(), length), 1) << length;
        EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0) << length;
    }
}

TEST(Aes, CbcMatchesOpensslAndLeavesTheTail) {
    if (!ct::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
    for (size_t keyLength : {16u, 24u, 32u}) {
        const Bytes key = Random(keyLength, 100 + static_cast<uint32_t>(keyLength));
        const Bytes iv = Random(16, 200 + static_cast<uint32_t>(keyLength));
        const Bytes plain = Random(85, 300 + static_cast<uint32_t>(keyLength));  // 5 blocks and a tail of 5
        AesContext ctx;
        ASSERT_EQ(AesExpandKey(&ctx, key.data(), keyLength), 0);
        // The CBC calls advance the chain they are given, so they work on a copy; iv itself is
        // needed again for openssl and for the decryption.
        Bytes data = plain, chain = iv;
        AesCbcEncrypt(&ctx, data.data(), data.data(), data.size(), chain.data(), AesEncryptBlock);

        Bytes expected;
        // With -nopad openssl rejects a partial block, so it gets only the 80 bytes that form
        // whole blocks.
        ASSERT_TRUE(ct::RunOpenssl(
            "enc -aes-" + std::to_string(keyLength * 8) + "-cbc -nopad -K " + ToHex(key) + " -iv " + ToHex(iv),
            Bytes(plain.begin(), plain.begin() + 80), expected));
        EXPECT_EQ(ToHex(data.data(), 80), ToHex(expected)) << keyLength;
        EXPECT_EQ(ToHex(data.data() + 80, 5), ToHex(plain.data() + 80, 5)) << "tail untouched";
        EXPECT_EQ(ToHex(chain), ToHex(data.data() + 64, 16)) << "chain holds the last cipher block";

        AesInvertKeySchedule(&ctx);
        chain = iv;
        AesCbcDecrypt(&ctx, data.data(), data.data(), data.size(), chain.data(), AesDecryptBlock);
        // All 85 bytes are compared, so the 5-byte tail must have survived both directions.
        EXPECT_EQ(ToHex(data), ToHex(plain)) << keyLength;
    }
}

// Each row is checked both ways, which shows that the schedules for the two directions belong
// together and not just that one of them is right.
TEST(Des, KnownAnswers) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
        {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},  // "Now is t"
        {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},  // variable plaintext test
        {"0101010101010101", "0000000000000001", "166b40b44aba4bd6"},
        {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},  // variable key test
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToHex(DesBlock(FromHex(c.key), FromHex(c.plain), 1)), c.cipher) << c.key;
        EXPECT_EQ(ToHex(DesBlock(FromHex(c.key), FromHex(c.cipher), 0)), c.plain) << c.key;
    }
}

TEST(Des, TripleDesExampleBuiltFromSingleDes) {
    // The three-key example: encrypt with K1, decrypt with K2, encrypt with K3.
    const Bytes k1 = FromHex("0123456789abcdef"), k2 = FromHex("23456789abcdef01"), k3 = FromHex("456789abcdef0123");
    const std::string text = "The qufck brown fox jump";
    Bytes data(text.begin(), text.end());
    // Read from the inside out: K1 encrypts, K2 decrypts, K3 encrypts. The text is 24 bytes, three
    // whole blocks, so each layer covers all of it.
    data = DesBlock(k3, DesBlock(k2, DesBlock(k1, data, 1), 0), 1);
    EXPECT_EQ(ToHex(data), "a826fd8ce53b855fcce21c8112256fe668d5c05dd9b6b900");
}

TEST(Des, EcbMatchesOpenssl) {
    if (!ct::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
    // The plaintext seeds 51 to 54 keep clear of the key seeds 1 to 4; with equal seeds the
    // plaintext would start with the key.
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        const Bytes key = Random(8, seed), plain = Random(64, seed + 50);
        Bytes expected;
        // Single DES sits in openssl's legacy provider. The default one is named as well because
        // loading a provider explicitly stops it from being loaded by itself.
        ASSERT_TRUE(ct::RunOpenssl("enc -des-ecb -nopad -K " + ToHex(key) + " -provider legacy -provider default",
                                   plain, expected));
        EXPECT_EQ(ToHex(DesBlock(key, plain, 1)), ToHex(expected)) << ToHex(key);
    }
}
