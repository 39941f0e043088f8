// Row choice, reorderings, paddings and the buffer rules of the cipher layer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "aes.h"
#include "cipher_fixture.h"
#include "cipher_keys.h"

using ct::Bytes;
using ct::FixtureTables;
using ct::FromHex;
using ct::ToHex;

namespace {

// The first ten bytes feed the key and the last ten the IV. The two halves differ, so mixing them
// up would change the result.
const BYTE kMaterial[20] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9',
                            'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'};

// Undoes the CBC layer only (no padding removal), to see the plaintext as it was encrypted.
Bytes RawAesDecrypt(Bytes data, const BYTE material[20]) {
    // The IV is derived afresh on each call because CBC decryption advances it. The data must be
    // whole blocks, as a partial one would stay encrypted.
    BYTE key[32], iv[16];
    DeriveAesKeyAndIv(material, key, iv);
    AesContext ctx;
    AesExpandKey(&ctx, key, 32);
    AesInvertKeySchedule(&ctx);
    AesCbcDecrypt(&ctx, data.data(), data.data(), data.size(), iv, AesDecryptBlock);
    return data;
}

// Joins the sixteen half bytes back into eight key bytes, 1 and 3 giving 0x13, so that openssl
// gets the key as DesKeyHalves reordered it and not as the row stores it.
Bytes DesKeyOfRow(const DesKeyRow* row) {
    BYTE halves[16];
    DesKeyHalves(row->key, halves);
    Bytes key(8);
    for (int i = 0; i < 8; ++i) key[i] = static_cast<uint8_t>((halves[2 * i] << 4) | halves[2 * i + 1]);
    return key;
}

}  // namespace

// An exact pair of key id and model id wins, and everything else ends at the terminating row: 7/4
// does not fall back to 7/0. Addresses are compared, so a row with equal content elsewhere would
// not pass.
TEST(KeyRows, ChoiceByKeyIdAndModelId) {
    struct Case {
        LONG keyId, modelId;
        int row;  // index in the fixture; 6 is the terminating row
    } cases[] = {
        {1, 0, 0}, {1, 5, 1}, {7, 0, 2},  {7, 2, 3},  {3, 0, 4},
        {7, 9, 6},  // a 7/9 row exists, but not directly behind the first run of key id 7
        {7, 4, 6}, {3, 7, 6}, {42, 0, 6}, {42, 3, 6}, {-1, 0, 6},
    };
    const CipherKeyTables& t = FixtureTables();
    for (const auto& c : cases) {
        EXPECT_EQ(SelectDesKeyRow(&t, c.keyId, c.modelId), &t.desRows[c.row]) << c.keyId << "/" << c.modelId;
        EXPECT_EQ(SelectKeyMaterial(&t, c.keyId, c.modelId), t.aesRows[c.row].material) << c.keyId << "/" << c.modelId;
    }
}

TEST(KeyRows, TableWithoutTerminatingRowIsUnavailable) {
    CipherKeyTables t = FixtureTables();
    // Renaming the last row takes away the terminating one, while the AES table is simply emptied.
    // Key 1/0 still has its own DES row, yet the lookup must give null: a table without its end
    // row is not used at all.
    t.desRows[t.desRowCount - 1].keyId = 8;
    t.aesRowCount = 0;
    EXPECT_EQ(SelectDesKeyRow(&t, 1, 0), nullptr);
    EXPECT_EQ(SelectKeyMaterial(&t, 1, 0), nullptr);
    BYTE data[16] = "abc";
    DWORD out = 99;
    EXPECT_FALSE(DesCryptBlocks(&t, data, 3, sizeof data, 1, &out, 1, 0));
    // Key id 1 sends the call to the table. The caller's material is valid but must not step in
    // when the table is unavailable.
    EXPECT_FALSE(AesEncryptWithKeyIndex(&t, data, 3, sizeof data, 0, kMaterial, &out, 1, 0));
    EXPECT_EQ(out, 99u);
    EXPECT_STREQ(reinterpret_cast<char*>(data), "abc");
}

TEST(DesBlocks, MatchOpensslWithTheReorderedRowKey) {
    if (!ct::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
    const CipherKeyTables& t = FixtureTables();
    Bytes data(72, 0);
    const std::string text = "secret+++++++++++++++++++++++++++++++++++++++++++++++++++++++++";
    std::memcpy(data.data(), (text + "+").data(), 64);
    const Bytes plain(data.begin(), data.begin() + 64);
    DWORD out = 0;
    // 64 bytes are already whole blocks, so padding adds a full block of eight and the capacity of
    // 72 is just enough. Key 7/2 is row 3, the one given to openssl below.
    ASSERT_TRUE(DesCryptBlocks(&t, data.data(), 64, 72, 1, &out, 7, 2));
    ASSERT_EQ(out, 72u);
    Bytes padded = plain;
    // The padding is added by hand and openssl runs with -nopad, so the comparison covers the
    // padding bytes as well.
    padded.insert(padded.end(), 8, 0x08);
    Bytes expected;
    ASSERT_TRUE(ct::RunOpenssl(
        "enc -des-ecb -nopad -K " + ToHex(DesKeyOfRow(&t.desRows[3])) + " -provider legacy -provider default", padded,
        expected));
    EXPECT_EQ(ToHex(data), ToHex(expected));
    EXPECT_EQ(DesDecryptBlocks(&t, data.data(), 72, 1, 7, 2), 64u);
    EXPECT_EQ(ToHex(data.data(), 64), ToHex(plain));
}

TEST(AesBlocks, KeyDerivationAndPaddingMatchOpenssl) {
    if (!ct::HaveOpenssl()) GTEST_SKIP() << "openssl not installed";
    Bytes key, ivDigest;
    // The AES key is the whole SHA-256 digest of the first ten material bytes; the IV is the first
    // 16 bytes of the digest of the last ten.
    ASSERT_TRUE(ct::RunOpenssl("dgst -sha256 -binary", Bytes(kMaterial, kMaterial + 10), key));
    ASSERT_TRUE(ct::RunOpenssl("dgst -sha256 -binary", Bytes(kMaterial + 10, kMaterial + 20), ivDigest));
    const std::string text = "login-value-of-21-chr";
    Bytes padded(text.begin(), text.end());
    // 21 characters need 11 more bytes to reach 32, and each of them holds 10, one less than their
    // number. PKCS#7 would store 11.
    padded.resize(32, static_cast<uint8_t>(32 - text.size() - 1));  // the codec's padding, not PKCS#7
    Bytes expected;
    ASSERT_TRUE(ct::RunOpenssl("enc -aes-256-cbc -nopad -K " + ToHex(key) + " -iv " + ToHex(ivDigest.data(), 16),
                               padded, expected));
    Bytes data(text.begin(), text.end());
    data.resize(32);
    DWORD out = 0;
    // Key id 0 uses the caller's material as it is. The 0 before the material asks for padding; in
    // DesCryptBlocks the flag works the other way round, and 1 asks for it.
    ASSERT_TRUE(AesEncryptWithKeyIndex(&FixtureTables(), data.data(), static_cast<DWORD>(text.size()), 32, 0, kMaterial,
                                       &out, 0, 0));
    EXPECT_EQ(out, 32u);
    EXPECT_EQ(ToHex(data), ToHex(expected));
}

// AES fills with the number of padding bytes less one: length 5 gets 11 bytes of 10, and length 15
// a single 0. DES stores the number itself: length 3 gets 5 bytes of 5. A length that is already
// whole gains a full block in both, so 16 becomes 32 and 8 becomes 16.
TEST(Padding, LengthsAndPaddingBytesBeforeEncryption) {
    struct Case {
        bool aes;
        DWORD length, padded;
        BYTE value;  // of every padding byte
    } cases[] = {
        {true, 0, 16, 15}, {true, 5, 16, 10}, {true, 15, 16, 0}, {true, 16, 32, 15}, {true, 17, 32, 14},
        {false, 0, 8, 8},  {false, 3, 8, 5},  {false, 7, 8, 1},  {false, 8, 16, 8},  {false, 64, 72, 8},
    };
    const CipherKeyTables& t = FixtureTables();
    for (const auto& c : cases) {
        Bytes data(80, 0);
        for (DWORD i = 0; i < c.length; ++i) data[i] = static_cast<uint8_t>('a' + i % 26);
        const Bytes plain = data;
        DWORD out = 0;
        Bytes back;
        if (c.aes) {
            ASSERT_TRUE(AesCbcEncryptPadded(data.data(), c.length, 80, 0, kMaterial, &out));
            // The raw decryption keeps the padding in view, which the codec's own decoder would
            // remove.
            back = RawAesDecrypt(Bytes(data.begin(), data.begin() + out), kMaterial);
        } else {
            ASSERT_TRUE(DesCryptBlocks(&t, data.data(), c.length, 80, 1, &out, 1, 0));
            back.assign(data.begin(), data.begin() + out);
            // With the padding flag at 0 the DES decoder returns the length it was given and
            // leaves the padding bytes in place for the check.
            ASSERT_EQ(DesDecryptBlocks(&t, back.data(), out, 0, 1, 0), out);
        }
        ASSERT_EQ(out, c.padded) << (c.aes ? "AES " : "DES ") << c.length;
        EXPECT_EQ(ToHex(back.data(), c.length), ToHex(plain.data(), c.length));
        for (DWORD i = c.length; i < c.padded; ++i)
            EXPECT_EQ(back[i], c.value) << (c.aes ? "AES " : "DES ") << c.length << " byte " << i;
        // The buffer was zero behind the text, so any write past the reported length shows up
        // here.
        EXPECT_EQ(ToHex(data.data() + out, 80 - out), ToHex(plain.data() + out, 80 - out)) << "nothing behind";
    }
}

TEST(Padding, WithoutPaddingATrailingPartialBlockStays) {
    const CipherKeyTables& t = FixtureTables();
    Bytes des = ct::FromHex("00112233445566778899aabbcc"), aes(21, 0x5C);
    const Bytes desPlain = des, aesPlain = aes;
    DWORD out = 0;
    // 13 bytes are one block and a tail of 5. The reported length is all 13, although only the
    // first 8 were encrypted, and a capacity equal to the length is enough because nothing is
    // added.
    ASSERT_TRUE(DesCryptBlocks(&t, des.data(), 13, 13, 0, &out, 1, 0));
    EXPECT_EQ(out, 13u);
    EXPECT_NE(ToHex(des.data(), 8), ToHex(desPlain.data(), 8));
    EXPECT_EQ(ToHex(des.data() + 8, 5), ToHex(desPlain.data() + 8, 5));
    ASSERT_TRUE(AesCbcEncryptPadded(aes.data(), 21, 21, 1, kMaterial, &out));
    EXPECT_EQ(out, 21u);
    EXPECT_NE(ToHex(aes.data(), 16), ToHex(aesPlain.data(), 16));
    EXPECT_EQ(ToHex(aes.data() + 16, 5), ToHex(aesPlain.data() + 16, 5));
}

TEST(Padding, TooSmallCapacityFailsAndLeavesTheBuffer) {
    const CipherKeyTables& t = FixtureTables();
    Bytes data(40, 'x');
    const Bytes before = data;
    DWORD out = 7;
    // Each call misses the needed capacity, the first two by a single byte. The capacity has to be
    // checked before the first block is encrypted, as both the buffer and the length must come out
    // unchanged.
    EXPECT_FALSE(DesCryptBlocks(&t, data.data(), 16, 23, 1, &out, 1, 0));        // needs 24
    EXPECT_FALSE(AesCbcEncryptPadded(data.data(), 16, 31, 0, kMaterial, &out));  // needs 32
    EXPECT_FALSE(AesCbcEncryptPadded(data.data(), 20, 16, 1, kMaterial, &out));  // longer than the capacity
    EXPECT_EQ(out, 7u);
    EXPECT_EQ(data, before);
}

TEST(AesDecode, PaddingCountIsRemovedAndZeroed) {
    // 32 bytes whose last byte is 15: 16 padding bytes (count byte included) go.
    Bytes data(32, 0x41);
    // Only the last byte carries the count. The other 15 bytes that go are still 0x41 and the
    // decode succeeds, so their values are not checked.
    data[31] = 15;
    DWORD out = 0;
    ASSERT_TRUE(AesCbcEncryptPadded(data.data(), 32, 32, 1, kMaterial, &out));
    ASSERT_TRUE(AesCbcDecryptUnpadded(data.data(), 32, kMaterial, &out));
    EXPECT_EQ(out, 16u);
    EXPECT_EQ(ToHex(data), ToHex(Bytes(16, 0x41)) + ToHex(Bytes(16, 0)));
}

// The count is one less than the bytes to remove, so a last byte of 16 asks for 17 bytes out of 16
// and is the smallest count that must fail. Such values are found out only after decryption, and
// the plaintext is then wiped. A wrong length is refused beforehand, so the buffer stays as it
// was.
TEST(AesDecode, DamagedValuesFailInsideTheirBuffer) {
    struct Case {
        const char* name;
        DWORD length;
        BYTE lastByte;  // last plaintext byte before encryption
        bool zeroed;    // decrypted bytes wiped (else the buffer is left as it was)
    } cases[] = {
        {"count larger than the data", 16, 16, true},
        {"count far larger than the data", 32, 200, true},
        {"not a whole number of blocks", 20, 3, false},
        {"empty", 0, 0, false},
    };
    for (const auto& c : cases) {
        // Guards on both sides catch a write outside the value.
        Bytes buffer(64 + c.length, 0xEE);
        BYTE* value = buffer.data() + 32;
        std::memset(value, 0x41, c.length);
        if (c.length) value[c.length - 1] = c.lastByte;
        DWORD out = 0;
        // Encrypting without padding keeps the chosen last byte as the count the decoder will see.
        // The 20-byte case encrypts 16 bytes and leaves 4 as they are; the empty one has nothing
        // to encrypt.
        if (c.length >= 16) {
            ASSERT_TRUE(AesCbcEncryptPadded(value, c.length / 16 * 16, c.length, 1, kMaterial, &out));
        }
        const Bytes before = buffer;
        // The preset 5 shows that a failed decode sets the length to 0 itself.
        out = 5;
        EXPECT_FALSE(AesCbcDecryptUnpadded(value, c.length, kMaterial, &out)) << c.name;
        EXPECT_EQ(out, 0u) << c.name;
        EXPECT_EQ(ToHex(buffer.data(), 32), ToHex(before.data(), 32)) << c.name;
        EXPECT_EQ(ToHex(value + c.length, 32), ToHex(before.data() + 32 + c.length, 32)) << c.name;
        if (c.zeroed) {
            EXPECT_EQ(ToHex(value, c.length), ToHex(Bytes(c.length, 0))) << c.name;
        } else {
            EXPECT_EQ(buffer, before) << c.name;
        }
    }
}

// The last byte of the last whole block is the number of bytes to remove, from 1 to 8: 3 in 8
// bytes leaves 5. Anything else returns 0, which is also the answer for input shorter than a
// block. A length of 11 is cut to 8, so a count of 2 leaves 6.
TEST(DesDecode, ReturnsTheTextLengthAndRefusesWhatIsNotOurs) {
    const CipherKeyTables& t = FixtureTables();
    struct Case {
        const char* name;
        DWORD plainLength;  // encrypted without padding, so the test controls the last byte
        BYTE lastByte;
        DWORD decodeLength;
        DWORD expected;
    } cases[] = {
        {"count 3 of 8", 8, 3, 8, 5},
        {"count 8: a whole padding block", 16, 8, 16, 8},
        {"count 0", 8, 0, 8, 0},
        {"count 9", 16, 9, 16, 0},
        {"shorter than a block: nothing decrypted", 8, 1, 7, 0},
        {"partial tail ignored", 8, 2, 11, 6},
    };
    for (const auto& c : cases) {
        Bytes buffer(48, 0xEE);
        BYTE* value = buffer.data() + 16;
        std::memset(value, 'p', c.plainLength);
        value[c.plainLength - 1] = c.lastByte;
        DWORD out = 0;
        ASSERT_TRUE(DesCryptBlocks(&t, value, c.plainLength, c.plainLength, 0, &out, 3, 0));
        const Bytes encrypted = buffer;
        EXPECT_EQ(DesDecryptBlocks(&t, value, c.decodeLength, 1, 3, 0), c.expected) << c.name;
        EXPECT_EQ(ToHex(buffer.data(), 16), ToHex(encrypted.data(), 16)) << c.name;
        // Nothing from the end of the last whole block to the end of the buffer may change. For a
        // length of 7 that is the entire value, for 11 it starts at byte 8.
        DWORD whole = c.decodeLength / 8 * 8;
        EXPECT_EQ(ToHex(value + whole, 32 - whole), ToHex(encrypted.data() + 16 + whole, 32 - whole)) << c.name;
        if (c.expected != 0) {
            // The byte behind the text is cleared, so the result can be read as a null-terminated
            // string.
            EXPECT_EQ(value[c.expected], 0) << c.name;
        }
    }
}

TEST(AesKeyIndex, TableKeysUseThePermutedRowMaterial) {
    const CipherKeyTables& t = FixtureTables();
    // 12 characters and 4 padding bytes make one block, and only that block is returned, so
    // results can be compared whole.
    auto encrypt = [&](const BYTE* material, LONG keyId, LONG modelId) {
        Bytes data(32, 0);
        std::memcpy(data.data(), "box-password", 12);
        DWORD out = 0;
        EXPECT_TRUE(AesEncryptWithKeyIndex(&t, data.data(), 12, 32, 0, material, &out, keyId, modelId));
        EXPECT_EQ(out, 16u);
        data.resize(out);
        return data;
    };
    BYTE permuted[20];
    // Row 3 is key 7/2. Key id 0 takes material without reordering, so passing it the permuted
    // copy must match the table route; the two unequal checks rule out the plain row and the
    // caller's material.
    PermuteKeyMaterial(permuted, t.aesRows[3].material);
    const Bytes viaTable = encrypt(kMaterial, 7, 2);
    EXPECT_EQ(viaTable, encrypt(permuted, 0, 0));
    EXPECT_NE(viaTable, encrypt(t.aesRows[3].material, 0, 0)) << "the table material is reordered";
    EXPECT_NE(viaTable, encrypt(kMaterial, 0, 0)) << "the caller's material is not used";

    Bytes data = viaTable;
    DWORD out = 0;
    // The caller's material differs from the row's, so getting the text back shows that decryption
    // goes to the table as well.
    ASSERT_TRUE(AesDecryptWithKeyIndex(&t, data.data(), 16, kMaterial, &out, 7, 2));
    EXPECT_EQ(out, 12u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.data()), out), "box-password");
}

// Each call has just one null argument. The material is required even when key id 1 takes the key
// from the table. Unlike a damaged value, which sets the length to 0, a null argument leaves it
// alone.
TEST(AesKeyIndex, NullArgumentsDoNothing) {
    BYTE data[32] = "abc";
    DWORD out = 1234;
    EXPECT_FALSE(AesEncryptWithKeyIndex(&FixtureTables(), nullptr, 3, 32, 0, kMaterial, &out, 0, 0));
    EXPECT_FALSE(AesEncryptWithKeyIndex(&FixtureTables(), data, 3, 32, 0, nullptr, &out, 1, 0));
    EXPECT_FALSE(AesDecryptWithKeyIndex(&FixtureTables(), data, 16, nullptr, &out, 0, 0));
    EXPECT_FALSE(AesDecryptWithKeyIndex(&FixtureTables(), data, 16, kMaterial, nullptr, 0, 0));
    EXPECT_EQ(out, 1234u);
    EXPECT_STREQ(reinterpret_cast<char*>(data), "abc");
}
