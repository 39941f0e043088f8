// The PJL value encryption: key numbers from the command file, the machine tables, the decoders of
// stored and login values, and enciphered values decoded back with the password codec.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cipher_keys.h"
#include "model_lookups.h"
#include "password_codec.h"
#include "pjl_encryption.h"
#include "pjl_fixture.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "zpd_reader.h"

namespace {

using Bytes = std::vector<BYTE>;

// Puts the text at the front of a zeroed buffer, the form the in-place encryption calls take.
// Those calls get a capacity but no text length, so the zero after the text marks its end. Text
// longer than the capacity is cut.
Bytes Buffer(const std::string& text, size_t capacity) {
    Bytes b(capacity, 0);
    std::memcpy(b.data(), text.data(), std::min(text.size(), capacity));
    return b;
}

// DES in reverse with the codec's tables: the 64 bytes before the padding block.
std::string DesBack(Bytes b, LONG keyId, LONG modelId) {
    // The buffer is a copy, so the caller's enciphered bytes survive the in-place decoding.
    DWORD n = DesDecryptBlocks(&GetEncryptionConfig()->keys, b.data(), PJL_DES_VALUE_LENGTH, 1, keyId, modelId);
    return std::string(reinterpret_cast<char*>(b.data()), n);
}

// length is the enciphered size, while the buffer's own size serves as the capacity. A null
// keyText selects the key by keyId and modelId; otherwise the text itself is the key.
std::string AesBack(Bytes b, DWORD length, LPCSTR keyText, LONG keyId, LONG modelId) {
    DWORD n = AesDecryptText(b.data(), length, static_cast<DWORD>(b.size()), keyText, keyId, modelId);
    return std::string(reinterpret_cast<char*>(b.data()), n);
}

class PjlEncryption : public pt::PjlTest {};

TEST_F(PjlEncryption, CommandFileSectionSetsTheKeyNumbers) {
    struct Case {
        const char* section;
        LONG key, model;
    } cases[] = {
        {"section PJL_Encryption list\n  EncKeyID = 2\n  ModelID = 3\nend\n", 2, 3},
        {"section pjl_encryption list\n  modelid = 7\nend\n", 0, 7},    // names of any case
        {"section PJL_EncryptionX list\n  EncKeyID = 9\nend\n", 0, 0},  // only the whole name
    };
    for (const Case& c : cases) {
        // Resets the settings for each case. Without it the 2 and 3 of the first case could linger
        // where later cases expect 0.
        Pjl_SetEncryptionSettings(nullptr);
        const std::string path = folder + "commands.zpd";
        // Another section stands ahead of the one under test, so the loader has to find it by
        // name.
        pt::CompileTo(std::string("section BeginPage\n  group G\n    E = \"x\"\n  end\nend\n") + c.section,
                      folder + "commands.zpds", path);
        std::u16string wide(path.begin(), path.end());
        ZpdFile* file = ZpdOpen(wide.c_str());
        ASSERT_NE(file, nullptr);
        Pjl_LoadEncryptionIds(file);
        ZpdClose(file);
        EXPECT_EQ(Pjl_GetEncryptionSettings()->pjlKeyId, c.key) << c.section;
        EXPECT_EQ(Pjl_GetEncryptionSettings()->pjlModelId, c.model) << c.section;
    }
}

TEST_F(PjlEncryption, MachineTablesOfTheDriverData) {
    const PjlEncryptionSettings* s = Pjl_GetEncryptionSettings();
    EXPECT_EQ(s->aesMachines.count, static_cast<DWORD>(PJL_AES_MACHINE_ROWS));
    EXPECT_EQ(s->desMachines.count, static_cast<DWORD>(PJL_DES_MACHINE_ROWS));
    struct Case {
        const char* name;
        bool found;
        LONG key, model;
    } cases[] = {
        {"TL8812", true, 1, 0},    {"tl8812", true, 1, 0},                    // case-blind
        {"TL9010", true, 1, 3},    {"TK5510", true, 2, 0}, {"", true, 1, 0},  // an empty name matches the first row
        {"ZZ1000", false, -1, -1},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that a failed lookup leaves both outputs untouched.
        LONG key = -1, model = -1;
        EXPECT_EQ(Pjl_FindMachineRow(&s->aesMachines, c.name, &key, &model) != 0, c.found) << c.name;
        EXPECT_EQ(key, c.key) << c.name;
        EXPECT_EQ(model, c.model) << c.name;
    }
}

TEST_F(PjlEncryption, DesValueIsAlways72BytesAndDecodesBack) {
    // The lengths lie below and above the 64 bytes a value can carry: shorter text is filled up
    // with '+', and the 70 characters lose their last six.
    for (const std::string& plain : {std::string(), std::string("1234"), std::string(70, 'p')}) {
        Bytes b = Buffer(plain, 80);
        ASSERT_EQ(Pjl_DesEncryptValue(b.data(), 80, 1, 3), 72u) << plain;
        std::string back = DesBack(b, 1, 3);
        ASSERT_EQ(back.size(), 64u);
        std::string expected = plain.substr(0, 64);
        expected.resize(64, '+');
        EXPECT_EQ(back, expected);
    }
    // One byte less than the 72 needed: the call returns 0 and must leave the plain text as it
    // was.
    Bytes small = Buffer("1234", 71);
    EXPECT_EQ(Pjl_DesEncryptValue(small.data(), 71, 1, 0), 0u);
    EXPECT_EQ(std::string("1234"), reinterpret_cast<char*>(small.data()));
}

TEST_F(PjlEncryption, AesCapacityFollowsThePaddedLength) {
    // Padding adds at least one byte, so 15 characters fit in 16 bytes, 16 characters need 32, and
    // empty text still takes a full block. A capacity one byte short gives 0.
    struct Case {
        size_t length;
        DWORD capacity;
        DWORD encoded;
    } cases[] = {{15, 16, 16}, {15, 15, 0}, {16, 32, 32}, {16, 31, 0}, {0, 16, 16}};
    for (const Case& c : cases) {
        std::string plain(c.length, 'k');
        Bytes b = Buffer(plain, 64);
        // The capacity passed is the case's own, not the 64 bytes really allocated.
        DWORD n = Pjl_AesEncryptValue(b.data(), c.capacity, nullptr, 2, 0);
        EXPECT_EQ(n, c.encoded) << c.length << "/" << c.capacity;
        if (n) {
            EXPECT_EQ(AesBack(b, n, nullptr, 2, 0), plain);
        }
    }
}

TEST_F(PjlEncryption, MethodComesFromTheModel) {
    struct Case {
        const char* encryption;
        int method;
    } cases[] = {{"AES", PJL_METHOD_AES}, {"DES", PJL_METHOD_DES}, {"Twofish", PJL_METHOD_DES}, {"", PJL_METHOD_NONE}};
    // A name that is neither AES nor DES falls back to DES; only the empty name turns encryption
    // off.
    for (const Case& c : cases) {
        UseModel({"", c.encryption});
        Bytes b = Buffer("secret", 128);
        // The call names the AES cipher every time, yet the model's setting decides the method.
        DWORD n = Pjl_EncryptValue(printer, PJL_CIPHER_AES, &devOption(), nullptr, b.data(), 128);
        switch (c.method) {
            case PJL_METHOD_NONE:
                // Without a method the result is the plain text's length, and the text stays
                // readable in the buffer.
                EXPECT_EQ(n, 6u);
                EXPECT_EQ(std::string("secret"), reinterpret_cast<char*>(b.data()));
                break;
            case PJL_METHOD_DES:
                ASSERT_EQ(n, 72u) << c.encryption;
                // The decoded value is 64 bytes long with its filling, so only the first six are
                // compared.
                EXPECT_EQ(DesBack(b, 0, 0).substr(0, 6), "secret");
                break;
            default: ASSERT_EQ(n, 16u); EXPECT_EQ(AesBack(b, n, nullptr, 0, 0), "secret");
        }
    }
}

TEST_F(PjlEncryption, DeviceKeyReplacesTheKeyRow) {
    UseModel({"  EncryptionKey = Enable\n", "AES"});
    // The device's own key, stored encoded as the user interface keeps it.
    const std::string deviceKey = "DEVICEKEY-0123456789";
    Bytes key = Buffer(deviceKey, PJL_DEVICE_KEY_SIZE);
    // Encodes the key in place and returns the stored length, which has to be kept beside the
    // bytes for decoding later.
    DWORD stored = EncryptUIPassword(printer, key.data(), PJL_DEVICE_KEY_SIZE);
    ASSERT_GT(stored, 0u);
    std::memcpy(devOption().byEncryptionKey, key.data(), PJL_DEVICE_KEY_SIZE);
    devOption().nEncryptionKeyLen = static_cast<SHORT>(stored);

    // The device key counts only when it is switched on and also has a stored length. If either is
    // missing, the value is enciphered under the key row.
    struct Case {
        SHORT switchOn;
        bool storedKey;
        LPCSTR keyText;  // what decodes the value
    } cases[] = {{1, true, deviceKey.c_str()}, {0, true, nullptr}, {1, false, nullptr}};
    for (const Case& c : cases) {
        devOption().nEncryptionKey = c.switchOn;
        // A length of 0 stands for no stored key, although the encoded bytes remain in the field.
        devOption().nEncryptionKeyLen = c.storedKey ? static_cast<SHORT>(stored) : 0;
        Bytes b = Buffer("pass", 64);
        DWORD n = Pjl_EncryptValue(printer, PJL_CIPHER_AES, &devOption(), nullptr, b.data(), 64);
        ASSERT_EQ(n, 16u);
        // With the device key the value decodes under it as key text; else under the key row (id 0 here).
        EXPECT_EQ(AesBack(b, n, c.keyText, 0, 0), "pass") << c.switchOn << c.storedKey;
    }
}

TEST_F(PjlEncryption, StoredAndLoginTextsDecode) {
    // The literal holds two backslashes, which makes six characters. Both must come back, so
    // decoding may not merge them.
    Bytes b = Buffer("pa\\\\ss", 73);
    DWORD stored = EncryptUIPassword(printer, b.data(), 73);
    ASSERT_GT(stored, 0u);
    EXPECT_EQ(Pjl_DecodeStoredText(printer, b.data(), stored, 73), 6u);
    EXPECT_EQ(std::string("pa\\\\ss"), reinterpret_cast<char*>(b.data()));

    // Login texts have their own pair of calls: what EncryptWithAES stores is read by
    // Pjl_DecodeLoginText, not by the stored-text decoder.
    Bytes login = Buffer("42", 17);
    DWORD loginStored = EncryptWithAES(printer, login.data(), 17);
    ASSERT_GT(loginStored, 0u);
    EXPECT_EQ(Pjl_DecodeLoginText(printer, login.data(), loginStored, 17), 2u);
    EXPECT_EQ(std::string("42"), reinterpret_cast<char*>(login.data()));

    // A length the field cannot hold is not decoded at all.
    Bytes bad = Buffer("whatever", 17);
    // 300 exceeds the 17-byte field, so the result is 0 and the whole field is cleared, leaving
    // none of the old text to be taken for a value.
    EXPECT_EQ(Pjl_DecodeLoginText(printer, bad.data(), 300, 17), 0u);
    EXPECT_EQ(bad, Bytes(17, 0));
}

TEST_F(PjlEncryption, PrinterKeyTextNeedsMoreThan41Bytes) {
    struct Case {
        size_t size;
        bool made;
    } cases[] = {{41, false}, {42, true}, {64, true}};
    for (const Case& c : cases) {
        Bytes material(c.size);
        // The bytes differ from their neighbours, so the first and last used in the check below
        // depend on the size.
        for (size_t i = 0; i < c.size; ++i) material[i] = static_cast<BYTE>(i * 7 + 3);
        ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"InitDataBackup"), REG_BINARY, material.data(),
                                  static_cast<DWORD>(c.size)),
                  static_cast<DWORD>(ERROR_SUCCESS));
        // Must follow each change of the printer data, so that the key text is made from the new
        // material and not answered from an earlier case.
        ForgetPrinterKeyText(printer);
        // Twenty hexadecimal digits and the terminating zero.
        CHAR text[21] = {};
        EXPECT_EQ(GetPrinterKeyText(printer, text) != 0, c.made) << c.size;
        if (c.made) {
            char expected[3];
            // The first two digits are the low byte of the first and last material bytes added.
            // For 42 bytes these are 3 and 290 & 0xFF = 34, so the sum 37 gives "25"; for 64 bytes
            // 3 + 188 = 191 gives "BF".
            std::snprintf(expected, sizeof expected, "%02X", (material[0] + material[c.size - 1]) & 0xFF);
            EXPECT_EQ(std::string(text, 2), expected);
            EXPECT_EQ(std::strlen(text), 20u);
        }
    }
}

}  // namespace
