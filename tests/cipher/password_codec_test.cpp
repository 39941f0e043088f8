// The password codec over fixture tables, real printers of the platform and data files compiled
// in the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cipher_fixture.h"
#include "devoption.h"
#include "password_codec.h"
#include "test_root.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "zpd_reader.h"
#include "zpdc.h"

// Checks password encoding and decoding against a process-wide encryption configuration and key
// material kept per printer. A test first sets the configuration, either directly with fixture
// tables or by compiling and loading a data file, then may store key material on a printer, and
// only then encodes or decodes in place through that printer's handle. The order matters because
// the configured method and key id decide whether a table row, the printer's material or the
// default text supplies the key. Expected key texts and AES bytes are worked out separately, so a
// mistake shared by encoding and decoding still shows up.
DRVEXPORT void WINAPI SetUIAesKeyInfo(HANDLE hPrinter);

using ct::Bytes;
using ct::FixtureTables;
using ct::ToHex;

namespace {

// Widens byte by byte without any decoding, so it is right only for ASCII text such as the fixture
// names and paths.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Replaces the configuration for the whole process, so it has to run before the codec calls it is
// meant to affect and not while other threads are encoding. The ids default to 0, which under AES
// lets the printer's own key material count.
void Configure(LONG method, LONG keyId = 0, LONG modelId = 0) {
    EncryptionConfig config;
    std::memset(&config, 0, sizeof config);
    config.method = method;
    config.keyId = keyId;
    config.modelId = modelId;
    config.keys = FixtureTables();
    SetEncryptionConfig(&config);
}

// A text in a zero-filled buffer of the given capacity, as the callers hold it.
Bytes Buffer(const std::string& text, size_t capacity) {
    Bytes b(capacity, 0);
    // The copy is cut at the capacity. A text that fills the buffer completely would have no
    // terminating zero, so callers leave at least one spare byte.
    std::memcpy(b.data(), text.data(), std::min(text.size(), capacity));
    return b;
}

// The length is not checked against the buffer, so it must not exceed b.size().
std::string Text(const Bytes& b, DWORD length) { return std::string(b.begin(), b.begin() + length); }

// The key text the codec must make from "InitDataBackup", worked out here on its own.
std::string KeyTextOf(const Bytes& material) {
    // Byte i is added to its mirror byte from the end, modulo 256, and written as two uppercase
    // hex digits; ten pairs give 20 characters. For Material(64, 5) the first byte is 185 and the
    // last 110: 295 & 0xFF is 39, so the text starts with "27". The material must hold at least 10
    // bytes, or the index from the end would wrap.
    std::string text;
    char hex[3];
    for (size_t i = 0; i < 10; ++i) {
        std::snprintf(hex, sizeof hex, "%02X",
                      static_cast<unsigned>((material[i] + material[material.size() - 1 - i]) & 0xFF));
        text += hex;
    }
    return text;
}

// Gives each test two installed printers with open handles, so that keys bound to a printer can be
// compared. Every handle obtained through Open is closed in TearDown, so tests must not close
// alpha_, beta_ or further handles themselves.
class Codec : public zt::MachineTest {
protected:
    void SetUp() override {
        alpha_ = Install(u"Alpha");
        beta_ = Install(u"Beta");
    }
    void TearDown() override {
        for (HANDLE h : open_) ClosePrinter(h);
        // The configuration outlives the fixture object, so it is reset here to keep one test's
        // method and tables out of the next.
        SetEncryptionConfig(nullptr);
    }

    HANDLE Install(const std::u16string& name) {
        std::u16string folder = Wide(root_.path());
        EXPECT_TRUE(PlatInstallPrinter(name.c_str(), u"ZELTOR TL8810", folder.c_str(), u"FILE:", nullptr));
        return Open(name);
    }
    // The name is taken by value because OpenPrinterW wants a writable string. Full access is
    // requested since the tests also write printer data through the handle.
    HANDLE Open(std::u16string name) {
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW(name.data(), &h, &defaults));
        open_.push_back(h);
        return h;
    }
    static void SetMaterial(HANDLE printer, const Bytes& material) {
        WCHAR name[] = UI_ENC_KEY_MATERIAL_VALUE;
        // A fatal assertion leaves only this helper, not the calling test, which would carry on
        // with the old material.
        ASSERT_EQ(SetPrinterDataW(printer, name, REG_BINARY, const_cast<BYTE*>(material.data()),
                                  static_cast<DWORD>(material.size())),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
    // Returns an empty result on any failure; pass rc to tell a missing value from another error.
    // Material larger than the 256-byte buffer would also end up as a failure.
    static Bytes StoredMaterial(HANDLE printer, DWORD* rc = nullptr) {
        WCHAR name[] = UI_ENC_KEY_MATERIAL_VALUE;
        Bytes b(256);
        DWORD type = 0, size = 0;
        DWORD r = GetPrinterDataW(printer, name, &type, b.data(), static_cast<DWORD>(b.size()), &size);
        if (rc) *rc = r;
        if (r != ERROR_SUCCESS) return {};
        EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
        // Trims the buffer to the size the spooler reported, so that callers can check the exact
        // length of the material.
        b.resize(size);
        return b;
    }
    // An empty string means that the printer has no key text of its own. The extra zeroed byte
    // keeps the text terminated when all CIPHER_KEY_TEXT_LENGTH characters are written.
    static std::string KeyText(HANDLE printer) {
        CHAR text[CIPHER_KEY_TEXT_LENGTH + 1] = {};
        return GetPrinterKeyText(printer, text) ? text : "";
    }

    HANDLE alpha_ = nullptr, beta_ = nullptr;
    std::vector<HANDLE> open_;
};

// A repeatable byte pattern, so that a failure can be reproduced. With seed 5 the bytes start 185,
// 196, 207 and wrap at 256; a length of 0 gives an empty result.
Bytes Material(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed * 37 + i * 11);
    return b;
}

}  // namespace

TEST_F(Codec, EdgeCasesOfTheStoredForms) {
    enum Encoder { UI, WithAes };
    // What the stored bytes must equal, worked out through the cipher layer on its own.
    enum Reference { NoReference, DefaultText, TableKey, PrinterText };
    // Rows that leave out the last two fields get 0 for them; they are read only for TableKey. A
    // stored length of 0 means that encoding must fail. The AES rows show the size rule: 15
    // characters pad to 16 bytes, while 16 characters need a further block and take 32, which is
    // why capacity 17 refuses them and 33 accepts them.
    struct Case {
        const char* name;
        LONG method, keyId, modelId;
        size_t material;  // bytes of "InitDataBackup" set on the printer, 0 for none
        Encoder encoder;
        std::string text;
        size_t capacity;
        DWORD stored;
        std::string decoded;
        Reference reference;
        LONG refKeyId, refModelId;
    } cases[] = {
        {"DES: three characters are stored as 72 bytes", UI_ENC_METHOD_DES, 0, 0, 0, UI, "abc", 73, 72, "abc",
         NoReference},
        {"DES: a '+' ends the text", UI_ENC_METHOD_DES, 0, 0, 0, UI, "ab+cd", 73, 72, "ab", NoReference},
        {"DES: only the first 64 characters are kept", UI_ENC_METHOD_DES, 0, 0, 0, UI, std::string(70, 'k'), 81, 72,
         std::string(64, 'k'), NoReference},
        {"DES: a capacity below 72 fails", UI_ENC_METHOD_DES, 0, 0, 0, UI, "abc", 71, 0, "", NoReference},
        {"DES: table row of the configured ids", UI_ENC_METHOD_DES, 7, 2, 0, UI, "pin", 73, 72, "pin", NoReference},
        {"AES: 15 characters fit 17 bytes", UI_ENC_METHOD_AES, 0, 0, 0, UI, std::string(15, 'q'), 17, 16,
         std::string(15, 'q'), DefaultText},
        {"AES: 16 characters do not fit 17 bytes", UI_ENC_METHOD_AES, 0, 0, 0, UI, std::string(16, 'q'), 17, 0, "",
         NoReference},
        {"AES: 16 characters fit 33 bytes", UI_ENC_METHOD_AES, 0, 0, 0, UI, std::string(16, 'q'), 33, 32,
         std::string(16, 'q'), DefaultText},
        {"AES: 41 bytes of key material are ignored", UI_ENC_METHOD_AES, 0, 0, 41, UI, "box", 17, 16, "box",
         DefaultText},
        {"AES: 42 bytes of key material make the printer's key", UI_ENC_METHOD_AES, 0, 0, 42, UI, "box", 17, 16, "box",
         PrinterText},
        {"AES: a key id other than 0 uses the table, not the printer", UI_ENC_METHOD_AES, 7, 2, 64, UI, "box", 17, 16,
         "box", TableKey, 7, 2},
        {"DES method: AES values use the first row of key id 1", UI_ENC_METHOD_DES, 7, 2, 64, WithAes, "login", 17, 16,
         "login", TableKey, 1, 0},
        {"AES method: AES values use the printer's key", UI_ENC_METHOD_AES, 0, 0, 64, WithAes, "login", 33, 16, "login",
         PrinterText},
        {"no cipher: still stored encoded, under the default text", UI_ENC_METHOD_PLAIN, 0, 0, 64, UI, "secret", 17, 16,
         "secret", DefaultText},
        {"no cipher: AES values likewise", UI_ENC_METHOD_PLAIN, 0, 0, 64, WithAes, "secret", 17, 16, "secret",
         DefaultText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(c.method, c.keyId, c.modelId);
        WCHAR value[] = UI_ENC_KEY_MATERIAL_VALUE;
        // Removes the material of an earlier row, so that a row with 0 bytes does not depend on
        // its place in the table. The result is ignored because there may be nothing to delete.
        DeletePrinterDataW(alpha_, value);
        const Bytes material = Material(c.material, 5);
        if (c.material) SetMaterial(alpha_, material);

        Bytes buffer = Buffer(c.text, c.capacity);
        // Kept for two uses: to prove that a failed call changed nothing, and as the input for the
        // reference encoding further down.
        const Bytes plain = buffer;
        const DWORD capacity = static_cast<DWORD>(c.capacity);
        DWORD stored = c.encoder == UI ? EncryptUIPassword(alpha_, buffer.data(), capacity)
                                       : EncryptWithAES(alpha_, buffer.data(), capacity);
        ASSERT_EQ(stored, c.stored);
        if (stored == 0) {
            EXPECT_EQ(buffer, plain) << "a failed encoding leaves the buffer";
            continue;
        }
        EXPECT_NE(Text(buffer, stored).substr(0, c.text.size()), c.text) << "stored in the clear";
        // The check keeps the index inside the buffer; the byte right behind the stored value must
        // still be zero.
        if (stored < capacity) {
            EXPECT_EQ(buffer[stored], 0);
        }

        if (c.reference != NoReference) {
            Bytes expected = plain;
            std::string keyText = c.reference == PrinterText ? KeyTextOf(material) : "";
            // The same plain buffer is encoded directly with the key the codec should have picked.
            // PrinterText passes the worked-out key text, TableKey passes null with the row's ids,
            // and DefaultText passes null with ids 0 and 0. In the DES row with AES values the
            // configured ids are 7 and 2 but the reference uses 1 and 0, which proves that the
            // configured ids are not used there.
            DWORD n =
                AesEncryptText(expected.data(), capacity, keyText.empty() ? nullptr : keyText.c_str(),
                               c.reference == TableKey ? c.refKeyId : 0, c.reference == TableKey ? c.refModelId : 0);
            // Must hold before the comparison, which reads this many bytes from both buffers.
            ASSERT_EQ(n, stored);
            EXPECT_EQ(ToHex(buffer.data(), stored), ToHex(expected.data(), stored));
        }

        // Decoding overwrites the same buffer, so the encoded bytes are compared before this
        // point. It takes the stored length and the full capacity separately.
        DWORD decoded = c.encoder == UI ? DecryptUIPassword(alpha_, buffer.data(), stored, capacity)
                                        : DecryptWithAES(alpha_, buffer.data(), stored, capacity);
        ASSERT_EQ(decoded, c.decoded.size());
        EXPECT_EQ(Text(buffer, decoded), c.decoded);
        // The decoded text must be terminated, as callers use the buffer as a string.
        EXPECT_EQ(buffer[decoded], 0);
    }
}

TEST_F(Codec, DecodingStaysInsideLengthAndCapacity) {
    struct Case {
        const char* name;
        LONG method;
        DWORD length, capacity;
        // False means that the input is refused up front and the buffer stays untouched. True
        // means that the length was acceptable, decoding ran, and the useless result must not be
        // left behind.
        bool wiped;  // the bytes that were decoded are zero afterwards
    } cases[] = {
        {"DES: stored length beyond the capacity", UI_ENC_METHOD_DES, 80, 73, false},
        {"AES: stored length beyond the capacity", UI_ENC_METHOD_AES, 32, 17, false},
        {"AES: not a whole number of blocks", UI_ENC_METHOD_AES, 20, 33, false},
        {"DES: bytes that are no value of ours", UI_ENC_METHOD_DES, 16, 73, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(c.method);
        // Sixteen guard bytes of 0xEE stand on each side of the value, so a write just before or
        // just after the capacity shows up. For capacity 17 the buffer has 49 bytes and the value
        // covers bytes 16 to 32.
        Bytes guarded(c.capacity + 32, 0xEE);
        BYTE* value = guarded.data() + 16;
        for (DWORD i = 0; i < c.capacity; ++i)
            value[i] = static_cast<BYTE>(0x30 + i % 7);  // no '+', no NUL, bad padding
        const Bytes before = guarded;
        EXPECT_EQ(DecryptUIPassword(alpha_, value, c.length, c.capacity), 0u);
        EXPECT_EQ(ToHex(guarded.data(), 16), ToHex(before.data(), 16));
        EXPECT_EQ(ToHex(value + c.capacity, 16), ToHex(before.data() + 16 + c.capacity, 16));
        // For the wiped row only the 16 bytes given as the length are checked for zero; the rest
        // of the capacity is left open.
        if (c.wiped) {
            EXPECT_EQ(ToHex(value, c.length), ToHex(Bytes(c.length, 0)));
        } else {
            EXPECT_EQ(guarded, before);
        }
    }
}

TEST_F(Codec, EachPrinterGetsAndKeepsItsOwnKey) {
    Configure(UI_ENC_METHOD_AES);
    SetUIAesKeyInfo(alpha_);
    SetUIAesKeyInfo(beta_);
    // Both materials are read after both initialisations, so the second call is also shown not to
    // have overwritten the first printer's value with its own.
    const Bytes alphaMaterial = StoredMaterial(alpha_), betaMaterial = StoredMaterial(beta_);
    ASSERT_EQ(alphaMaterial.size(), 64u);
    ASSERT_EQ(betaMaterial.size(), 64u);
    EXPECT_NE(alphaMaterial, betaMaterial);

    // Either order, and a second handle on the same printer: each printer's own text.
    EXPECT_EQ(KeyText(alpha_), KeyTextOf(alphaMaterial));
    EXPECT_EQ(KeyText(beta_), KeyTextOf(betaMaterial));
    // The name differs in case from the installed "Alpha", so the key must belong to the printer
    // and not to the handle or the spelling used to open it.
    EXPECT_EQ(KeyText(Open(u"alpha")), KeyTextOf(alphaMaterial));

    Bytes buffer = Buffer("box-pw", 17);
    ASSERT_EQ(EncryptUIPassword(alpha_, buffer.data(), 17), 16u);
    // Decoding works in place, so the attempt with the wrong printer runs on a copy and leaves the
    // encoded bytes intact for the right one.
    Bytes other = buffer;
    // The returned length is ignored because a wrong key has no defined result here. The next
    // check reads six bytes of the 17-byte buffer whatever was returned.
    DecryptUIPassword(beta_, other.data(), 16, 17);
    EXPECT_NE(Text(other, 6), "box-pw") << "another printer's key must not decode it";
    ASSERT_EQ(DecryptUIPassword(alpha_, buffer.data(), 16, 17), 6u);
    EXPECT_EQ(Text(buffer, 6), "box-pw");
}

TEST_F(Codec, InitialisationReplacesTheKeyMaterial) {
    Configure(UI_ENC_METHOD_AES);
    SetUIAesKeyInfo(alpha_);
    const Bytes first = StoredMaterial(alpha_);
    // The key text is requested once before the material is replaced, so a text remembered from
    // the first call would be caught by the comparisons below.
    const std::string firstText = KeyText(alpha_);
    SetUIAesKeyInfo(alpha_);
    const Bytes second = StoredMaterial(alpha_);
    ASSERT_EQ(second.size(), 64u);
    EXPECT_NE(first, second);
    EXPECT_NE(KeyText(alpha_), firstText) << "the key text follows the new material";
    EXPECT_EQ(KeyText(alpha_), KeyTextOf(second));
}

TEST_F(Codec, TableKeyIdMeansNoPrinterKey) {
    // Key id 3 selects a table row, so initialisation must not store any material on the printer,
    // and the read below reports the value as missing.
    Configure(UI_ENC_METHOD_AES, 3, 0);
    SetUIAesKeyInfo(alpha_);
    DWORD rc = 0;
    EXPECT_TRUE(StoredMaterial(alpha_, &rc).empty());
    EXPECT_EQ(rc, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Material put there by hand must be ignored as well: the key id decides, not the presence of
    // the value.
    SetMaterial(alpha_, Material(64, 9));
    EXPECT_EQ(KeyText(alpha_), "");
}

TEST_F(Codec, ConcurrentEncodingsGiveTheSingleThreadedResults) {
    // Set once for both methods. Under AES with key id 0 it supplies the key, while the DES round
    // uses the table row for ids 7 and 2.
    SetMaterial(alpha_, Material(64, 3));
    std::vector<std::string> texts;
    for (int i = 0; i < 12; ++i) texts.push_back("password-" + std::to_string(i * 7919));
    for (LONG method : {UI_ENC_METHOD_DES, UI_ENC_METHOD_AES}) {
        SCOPED_TRACE(method == UI_ENC_METHOD_DES ? "DES" : "AES");
        // Done before any thread starts, and left alone until they have all joined, since the
        // threads share this configuration.
        Configure(method, method == UI_ENC_METHOD_DES ? 7 : 0, method == UI_ENC_METHOD_DES ? 2 : 0);
        std::vector<Bytes> expected;
        for (const auto& t : texts) {
            // The whole 81-byte buffer is kept, not only the stored part, so the threads are also
            // compared on the bytes behind the value. This relies on equal input giving equal
            // encoded bytes.
            Bytes b = Buffer(t, 81);
            ASSERT_NE(EncryptUIPassword(alpha_, b.data(), 81), 0u);
            expected.push_back(b);
        }
        // Each thread counts in its own slot, so no lock is needed, and the totals are checked
        // only after the join.
        std::vector<int> mismatches(8, 0);
        std::vector<std::thread> threads;
        for (int w = 0; w < 8; ++w) {
            // The thread number is captured by value because the loop changes it. The rest is
            // captured by reference, which holds because the threads are joined before those
            // variables go out of scope.
            threads.emplace_back([&, w] {
                for (int round = 0; round < 40; ++round) {
                    for (size_t i = 0; i < texts.size(); ++i) {
                        // Shifts the starting text by thread and round so that threads tend to
                        // work on different texts at once. Thread 3 in round 2 starts at text 5
                        // and wraps around after text 11.
                        size_t k = (i + w + round) % texts.size();
                        Bytes b = Buffer(texts[k], 81);
                        DWORD n = EncryptUIPassword(alpha_, b.data(), 81);
                        if (b != expected[k]) ++mismatches[w];
                        DWORD d = DecryptUIPassword(alpha_, b.data(), n, 81);
                        if (d != texts[k].size() || Text(b, d) != texts[k]) ++mismatches[w];
                    }
                }
            });
        }
        for (auto& t : threads) t.join();
        for (int w = 0; w < 8; ++w) EXPECT_EQ(mismatches[w], 0) << "thread " << w;
    }
}

TEST_F(Codec, DeviceKeyIsStoredEncoded) {
    // Only kind 2 sets the flag, and only when encoding succeeds. The 72-character row fails under
    // AES because padding takes it to 80 bytes, more than the 73 available.
    struct Case {
        const char* name;
        LONG method;
        std::string key;
        int kind;
        DWORD length;  // stored length, 0: the stored key stays as it was
        SHORT flag;
        std::string decoded;
    } cases[] = {
        {"user-defined key", UI_ENC_METHOD_AES, "devkey-123", 2, 16, 1, "devkey-123"},
        {"key of another kind", UI_ENC_METHOD_AES, "devkey-123", 1, 16, 0, "devkey-123"},
        {"too long for 73 bytes under AES", UI_ENC_METHOD_AES, std::string(72, 'z'), 2, 0, 0, ""},
        {"DES keeps 64 of at most 72 bytes", UI_ENC_METHOD_DES, std::string(80, 'y'), 2, 72, 1, std::string(64, 'y')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(c.method);
        DEVOPTION option;
        // A non-zero fill makes untouched fields recognisable; with zeros, a cleared key could not
        // be told from one left alone.
        std::memset(&option, 0x5A, sizeof option);
        const DEVOPTION before = option;
        EXPECT_EQ(SetEncryptedDeviceKey(alpha_, reinterpret_cast<const BYTE*>(c.key.data()),
                                        static_cast<DWORD>(c.key.size()), c.kind, &option),
                  0);
        // Checked for the failing row too: its flag must become 0 although the key bytes and their
        // length keep their earlier values.
        EXPECT_EQ(option.nEncryptionKey, c.flag);
        if (c.length == 0) {
            EXPECT_EQ(option.nEncryptionKeyLen, before.nEncryptionKeyLen);
            EXPECT_EQ(std::memcmp(option.byEncryptionKey, before.byEncryptionKey, sizeof option.byEncryptionKey), 0);
            continue;
        }
        ASSERT_EQ(option.nEncryptionKeyLen, static_cast<SHORT>(c.length));
        Bytes stored(option.byEncryptionKey, option.byEncryptionKey + UI_ENC_KEY_CAPACITY);
        // Clears what lies behind the stored value, so that decoding has to manage with the stored
        // bytes alone.
        std::fill(stored.begin() + c.length, stored.end(), 0);
        DWORD n = DecryptUIPassword(alpha_, stored.data(), c.length, UI_ENC_KEY_CAPACITY);
        EXPECT_EQ(Text(stored, n), c.decoded);
    }
}

namespace {

// The codec's keys of a fixture data file, in the form the driver's data sources use.
const char kTableSource[] = R"(
kind des_key_row 20
  name str8 @0
  key_id s32 @4
  model_id s32 @8
  key bytes[8] @12
end
kind aes_key_row 32
  name str8 @0
  key_id s32 @4
  model_id s32 @8
  material bytes[20] @12
end
key DesKeyTable des_key_row
  item name=A key_id=4 model_id=0 key="0102030405060708"
  item name=Z key_id=-1 model_id=0 key="f1f2f3f4f5f6f7f8"
end
key AesKeyTable aes_key_row
  item name=A key_id=4 model_id=1 material="000102030405060708090a0b0c0d0e0f10111213"
  item name=Z key_id=-1 model_id=0 material="ffeeddccbbaa99887766554433221100ffeeddcc"
end
settings CipherSetting
  DefaultKeyText = "27182818284590452353"
end
)";

// The opened member separates a file that could not be opened from one that loaded but left the
// configuration at its defaults.
struct LoadedConfig {
    bool opened = false;
    EncryptionConfig config{};
};

// Loading replaces the process-wide configuration, so a test that goes on to encode must call
// Configure again afterwards.
LoadedConfig LoadFrom(const std::string& path) {
    LoadedConfig out;
    ZpdFile* file = ZpdOpen(Wide(path).c_str());
    if (!file) return out;
    out.opened = true;
    LoadEncryptionConfig(file);
    ZpdClose(file);
    // Read after the file has been closed, so the loaded configuration must not depend on the file
    // still being open.
    out.config = *GetEncryptionConfig();
    return out;
}

// The file name is fixed, so each call needs its own directory to avoid overwriting an earlier
// fixture. The stream is a temporary and closes at the end of its statement, so the data is on
// disk before the path is returned.
std::string Compiled(const std::string& source, const std::string& dir) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(CompileZpd(source, "fixture.zpds", bytes, error)) << error;
    std::string path = dir + "/ZELTOR_D.ZPD";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace

TEST_F(Codec, ConfigurationFromTheModelDataFile) {
    // Names and method values match without regard to case, but a method must match as a whole:
    // "AESX" and "AE" both give the plain method. The id "  +12x" is read as 12, skipping the
    // blanks and the sign and stopping at the letter. Negative ids are kept, and missing settings
    // count as 0.
    struct Case {
        const char* section;
        LONG method, keyId, modelId;
    } cases[] = {
        {"settings UI_Encryption setting_list\n index direct\n Encryption = AES\n EncKeyID = 3\n ModelID = 2\nend\n",
         UI_ENC_METHOD_AES, 3, 2},
        {"settings UI_Encryption setting_list\n index direct\n encryption = des\n enckeyid = \"  +12x\"\nend\n",
         UI_ENC_METHOD_DES, 12, 0},
        {"settings UI_Encryption setting_list\n index direct\n Encryption = AESX\n ModelID = -4\nend\n",
         UI_ENC_METHOD_PLAIN, 0, -4},
        {"settings UI_Encryption setting_list\n index direct\n Encryption = AE\nend\n", UI_ENC_METHOD_PLAIN, 0, 0},
        {"", UI_ENC_METHOD_PLAIN, 0, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        LoadedConfig loaded =
            LoadFrom(Compiled(kTableSource + std::string(c.section), zt::ScratchDir("cfg" + std::to_string(n++))));
        ASSERT_TRUE(loaded.opened);
        EXPECT_EQ(loaded.config.method, c.method);
        EXPECT_EQ(loaded.config.keyId, c.keyId);
        EXPECT_EQ(loaded.config.modelId, c.modelId);
        const CipherKeyTables& k = loaded.config.keys;
        // The count includes the terminating row with key id -1, which is why the row at index 1
        // can be read and carries a key too.
        ASSERT_EQ(k.desRowCount, 2u);
        EXPECT_EQ(k.desRows[0].keyId, 4);
        EXPECT_EQ(ToHex(k.desRows[1].key, 8), "f1f2f3f4f5f6f7f8");
        ASSERT_EQ(k.aesRowCount, 2u);
        EXPECT_EQ(k.aesRows[0].modelId, 1);
        EXPECT_EQ(ToHex(k.aesRows[0].material, 20), "000102030405060708090a0b0c0d0e0f10111213");
        EXPECT_STREQ(k.defaultKeyText, "27182818284590452353");
    }
}

TEST_F(Codec, MalformedKeysAreNotUsed) {
    // Each row damages one part of the source by text replacement, and the other parts must still
    // load. A table that is not ended properly is dropped as a whole, not cut down to its good
    // rows.
    struct Case {
        const char* name;
        std::string from, to;
        bool des, aes, text;  // which parts still load
    } cases[] = {
        {"a row behind the terminating row", "item name=Z key_id=-1 model_id=0 key=\"f1f2f3f4f5f6f7f8\"",
         "item name=Z key_id=-1 model_id=0 key=\"f1f2f3f4f5f6f7f8\"\n item name=Y key_id=5 model_id=0 key=\"00\"",
         false, true, true},
        {"no terminating row", "key_id=-1 model_id=0 material", "key_id=9 model_id=0 material", true, false, true},
        {"default text of 19 digits", "27182818284590452353", "2718281828459045235", true, true, false},
        {"default text with a letter", "27182818284590452353", "2718281828459045235x", true, true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string source = kTableSource;
        size_t at = source.find(c.from);
        // Makes sure that the text to replace still exists, so an edit to the table source cannot
        // quietly leave a row without its damage.
        ASSERT_NE(at, std::string::npos);
        source.replace(at, c.from.size(), c.to);
        LoadedConfig loaded = LoadFrom(Compiled(source, zt::ScratchDir("bad" + std::to_string(n++))));
        ASSERT_TRUE(loaded.opened);
        EXPECT_EQ(loaded.config.keys.desRowCount != 0, c.des);
        EXPECT_EQ(loaded.config.keys.aesRowCount != 0, c.aes);
        EXPECT_EQ(loaded.config.keys.defaultKeyText[0] != 0, c.text);
    }
    // Without a default text the codec refuses to encode rather than use some other key.
    Configure(UI_ENC_METHOD_AES);
    EncryptionConfig config = *GetEncryptionConfig();
    config.keys.defaultKeyText[0] = 0;
    SetEncryptionConfig(&config);
    Bytes buffer = Buffer("pw", 17);
    EXPECT_EQ(EncryptUIPassword(alpha_, buffer.data(), 17), 0u);
    EXPECT_EQ(Text(buffer, 2), "pw");
}

TEST_F(Codec, TheDriversDataFileCarriesTheKeys) {
    // Reads the data file from the build output instead of compiling one, so that file has to be
    // built before this test can pass.
    LoadedConfig loaded = LoadFrom(zt::BinDir() + "/ZELTOR_D.ZPD");
    ASSERT_TRUE(loaded.opened) << "build the data files first";
    const EncryptionConfig& c = loaded.config;
    EXPECT_EQ(c.method, UI_ENC_METHOD_AES);
    EXPECT_EQ(c.keyId, 0);
    EXPECT_NE(c.keys.desRowCount, 0u);
    EXPECT_NE(c.keys.aesRowCount, 0u);
    EXPECT_EQ(std::strlen(c.keys.defaultKeyText), 20u);
    // The shipped default text must differ from the one in the test tables.
    EXPECT_STRNE(c.keys.defaultKeyText, FixtureTables().defaultKeyText);
    // Key id 1, model 0 is what AES values use under the DES method.
    EXPECT_NE(SelectKeyMaterial(&c.keys, 1, 0), c.keys.aesRows[c.keys.aesRowCount - 1].material);
}
