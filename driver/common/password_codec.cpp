/*
 * Encodes and decodes secret text in place with DES or AES, steered by one process-wide
 * configuration. LoadEncryptionConfig builds that configuration from the model-data file and
 * SetEncryptionConfig publishes it; both must finish before other threads call in, because
 * g_config is read without a lock. The UI and AES entry points pick the method, key id and key
 * text, then hand the buffer to the text functions, which call the block ciphers and return a byte
 * count or 0. A printer's key text is derived from its printer data and kept by printer name in a
 * map behind a mutex.
 */
#include "password_codec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "win/spooler.h"
#include "zpd_reader.h"

namespace {

#define UI_ENC_SECTION_KEY "UI_Encryption"

// Written once at attach (or by a test before it starts threads); read-only afterwards.
EncryptionConfig g_config;

// Key texts made from "InitDataBackup", by printer name.
struct PrinterKeyCache {
    // Held only around map operations. Spooler calls and the derivation run outside it, so two
    // threads may derive the same printer's text at once.
    std::mutex lock;
    std::map<std::u16string, std::array<CHAR, CIPHER_KEY_TEXT_LENGTH + 1>> texts;
};

PrinterKeyCache& KeyCache() {
    static PrinterKeyCache cache;
    return cache;
}

// Longest "InitDataBackup" value read (ours are 64 bytes), and longest printer record asked for.
constexpr DWORD kMaxKeyMaterialValue = 64 * 1024;
constexpr DWORD kMaxPrinterInfo = 64 * 1024;

bool PrinterName(HANDLE hPrinter, std::u16string& name) {
    DWORD needed = 0;
    // The sizing call is expected to fail; only needed matters, and a size of 0 is caught by the
    // range check below.
    GetPrinterW(hPrinter, 4, nullptr, 0, &needed);
    if (needed < sizeof(PRINTER_INFO_4W) || needed > kMaxPrinterInfo) return false;
    std::vector<BYTE> info(needed);
    if (!GetPrinterW(hPrinter, 4, info.data(), needed, &needed)) return false;
    const auto* p4 = reinterpret_cast<const PRINTER_INFO_4W*>(info.data());
    if (p4->pPrinterName == nullptr) return false;
    // pPrinterName points into info, so the text is copied before that buffer is freed.
    name = p4->pPrinterName;
    return !name.empty();
}

// Text length inside the first capacity bytes.
DWORD TextLength(const BYTE* buffer, DWORD capacity) {
    // Text without a 0 counts as capacity bytes long; nothing past the buffer is read.
    const void* end = std::memchr(buffer, 0, capacity);
    return end ? static_cast<DWORD>(static_cast<const BYTE*>(end) - buffer) : capacity;
}

// Adds a 0 behind the result only where there is room: 72 bytes in a buffer of 73 get one at index
// 72, 72 bytes in a buffer of 72 do not. A result of 0 writes nothing.
DWORD Terminated(BYTE* buffer, DWORD result, DWORD capacity) {
    if (result > 0 && result < capacity) buffer[result] = 0;
    return result;
}

// The 20 bytes of material a key text stands for: the text, zero-filled behind a shorter one.
// Null text: the default key text; FALSE when that is not available.
BOOL MaterialFromText(LPCSTR keyText, BYTE (&material)[CIPHER_MATERIAL_LENGTH]) {
    // Cleared before the early return too, so a caller that goes on with a table key after FALSE
    // passes zeros and not stack contents.
    std::memset(material, 0, sizeof material);
    if (keyText == nullptr) {
        keyText = g_config.keys.defaultKeyText;
        if (keyText[0] == 0) return FALSE;
    }
    // Text beyond CIPHER_MATERIAL_LENGTH is cut, and text of exactly that length needs no
    // terminator.
    size_t n = strnlen(keyText, CIPHER_MATERIAL_LENGTH);
    std::memcpy(material, keyText, n);
    return TRUE;
}

// The key text for the configured method: the printer's, or null for the default text.
struct PrinterKey {
    CHAR text[CIPHER_KEY_TEXT_LENGTH + 1] = {};
    bool have = false;
    // GetPrinterKeyText also answers FALSE for a non-zero key id. get() is then null, which
    // MaterialFromText turns into the default key text.
    explicit PrinterKey(HANDLE hPrinter) { have = GetPrinterKeyText(hPrinter, text) != FALSE; }
    ~PrinterKey() { std::memset(text, 0, sizeof text); }
    // Points into this object, which therefore has to outlive the cipher call that uses it.
    LPCSTR get() const { return have ? text : nullptr; }
};

void ReadSection(ZpdFile* file, EncryptionConfig& config) {
    DWORD entry = ZpdFindRecord(file, UI_ENC_SECTION_KEY);
    // Without the section the caller's zeros stand, which means UI_ENC_METHOD_PLAIN and no table
    // key.
    if (entry == 0) return;
    ZpdListHeader header;
    DWORD list[2];  // item count, offset of the first item
    // A short read, a zero offset or more than 4096 items drops the whole section before a field
    // of config is touched.
    if (ZpdReadAt(file, &header, sizeof header, entry + ZPD_LIST_HEADER_DELTA) != sizeof header ||
        header.indexTable == 0 || ZpdReadAt(file, list, sizeof list, header.indexTable) != sizeof list ||
        list[1] == 0 || list[0] > 4096)
        return;
    for (DWORD i = 0; i < list[0]; ++i) {
        ZpdSettingPair item;
        // A short read ends the loop, but settings taken from earlier items stay in force.
        if (ZpdReadAt(file, &item, sizeof item, list[1] + i * DWORD{sizeof item}) != sizeof item) return;
        // The fields have a fixed size and may be filled to the last byte, so a terminator is
        // forced before they are compared or parsed.
        item.name[sizeof item.name - 1] = 0;
        item.value[sizeof item.value - 1] = 0;
        if (ZpdSameText(item.name, "Encryption")) {
            config.method = ZpdSameText(item.value, "AES")   ? UI_ENC_METHOD_AES
                            : ZpdSameText(item.value, "DES") ? UI_ENC_METHOD_DES
                                                             : UI_ENC_METHOD_PLAIN;
        } else if (ZpdSameText(item.name, "EncKeyID")) {
            config.keyId = ParseDecimal(item.value);
        } else if (ZpdSameText(item.name, "ModelID")) {
            config.modelId = ParseDecimal(item.value);
        }
    }
}

}  // namespace

void LoadEncryptionConfig(ZpdFile* file) {
    EncryptionConfig config;
    std::memset(&config, 0, sizeof config);
    if (file != nullptr) {
        ReadSection(file, config);
        LoadCipherKeyTables(file, &config.keys);
    }
    SetEncryptionConfig(&config);
    std::memset(&config, 0, sizeof config);
}

const EncryptionConfig* GetEncryptionConfig() { return &g_config; }

// Null resets everything to zero. The lock taken below covers the map only, not the assignment to
// g_config, so no other thread may be using the configuration during this call.
void SetEncryptionConfig(const EncryptionConfig* config) {
    if (config)
        g_config = *config;
    else
        std::memset(&g_config, 0, sizeof g_config);
    std::lock_guard<std::mutex> hold(KeyCache().lock);
    KeyCache().texts.clear();
}

// Looks the printer up in the cache first, and on a miss folds its key material into hex digits
// and stores them. A printer whose name cannot be read still gets its text, derived anew on each
// call.
BOOL GetPrinterKeyText(HANDLE hPrinter, CHAR keyText[CIPHER_KEY_TEXT_LENGTH + 1]) {
    if (keyText == nullptr || g_config.keyId != 0 || hPrinter == nullptr) return FALSE;
    std::u16string name;
    bool named = PrinterName(hPrinter, name);
    PrinterKeyCache& cache = KeyCache();
    if (named) {
        std::lock_guard<std::mutex> hold(cache.lock);
        auto it = cache.texts.find(name);
        if (it != cache.texts.end()) {
            std::memcpy(keyText, it->second.data(), CIPHER_KEY_TEXT_LENGTH + 1);
            return TRUE;
        }
    }
    DWORD type = 0, needed = 0;
    // GetPrinterDataW takes the value name as a non-const pointer, hence the writable copy of the
    // literal.
    std::u16string value(UI_ENC_KEY_MATERIAL_VALUE);
    GetPrinterDataW(hPrinter, value.data(), &type, nullptr, 0, &needed);
    if (needed == 0 || needed > kMaxKeyMaterialValue) return FALSE;
    std::vector<BYTE> bytes(needed);
    DWORD size = 0;
    // The value may have changed since the sizing call. The fold below works from size, the count
    // actually delivered, and not from needed.
    if (GetPrinterDataW(hPrinter, value.data(), &type, bytes.data(), needed, &size) != ERROR_SUCCESS || size > needed)
        return FALSE;
    // Above this limit the ten bytes taken from the front and the ten from the back cannot
    // overlap.
    if ((size & ~1u) <= 40) return FALSE;  // 41 bytes or fewer
    std::array<CHAR, CIPHER_KEY_TEXT_LENGTH + 1> text{};
    static const char kHex[] = "0123456789ABCDEF";
    // Adds byte i to its mirror from the end, modulo 256, and writes two hex digits. In a 64-byte
    // value byte 0 pairs with byte 63 and byte 9 with byte 54; 0x9C and 0x75 add up to 0x111, keep
    // 0x11 and give "11".
    for (DWORD i = 0; i < 10; ++i) {
        BYTE sum = static_cast<BYTE>(bytes[i] + bytes[size - 1 - i]);
        text[2 * i] = kHex[sum >> 4];
        text[2 * i + 1] = kHex[sum & 0x0F];
    }
    std::fill(bytes.begin(), bytes.end(), BYTE{0});
    if (named) {
        std::lock_guard<std::mutex> hold(cache.lock);
        // The first finished derivation for a printer is the one every caller sees.
        auto inserted = cache.texts.emplace(name, text);
        text = inserted.first->second;
    }
    std::memcpy(keyText, text.data(), CIPHER_KEY_TEXT_LENGTH + 1);
    return TRUE;
}

// Needed because a cache hit returns without rereading the printer data. If the name cannot be
// read, nothing is dropped.
void ForgetPrinterKeyText(HANDLE hPrinter) {
    std::u16string name;
    if (!PrinterName(hPrinter, name)) return;
    std::lock_guard<std::mutex> hold(KeyCache().lock);
    KeyCache().texts.erase(name);
}

DWORD DesEncryptText(BYTE* buffer, DWORD capacity) {
    if (buffer == nullptr || capacity < UI_ENC_DES_LENGTH) return 0;
    // Built aside, so that a failure leaves the caller's buffer as it was.
    BYTE block[UI_ENC_DES_LENGTH];
    DWORD n = TextLength(buffer, capacity);
    // A text of "abc" becomes 3 bytes and 61 "+", so the cipher gets 64 bytes whatever the text's
    // length.
    if (n > UI_ENC_DES_TEXT_LENGTH) n = UI_ENC_DES_TEXT_LENGTH;
    std::memcpy(block, buffer, n);
    std::memset(block + n, '+', UI_ENC_DES_TEXT_LENGTH - n);
    DWORD out = 0;
    BOOL ok = DesCryptBlocks(&g_config.keys, block, UI_ENC_DES_TEXT_LENGTH, sizeof block, 1, &out, g_config.keyId,
                             g_config.modelId);
    if (ok && out == UI_ENC_DES_LENGTH) {
        std::memcpy(buffer, block, UI_ENC_DES_LENGTH);
        if (capacity > UI_ENC_DES_LENGTH) buffer[UI_ENC_DES_LENGTH] = 0;
    }
    std::memset(block, 0, sizeof block);
    return ok && out == UI_ENC_DES_LENGTH ? out : 0;
}

DWORD AesEncryptText(BYTE* buffer, DWORD capacity, LPCSTR keyText, LONG keyId, LONG modelId) {
    if (buffer == nullptr || capacity == 0) return 0;
    DWORD n = TextLength(buffer, capacity);
    // Rounds up to the next multiple of 16 strictly above n: 15 needs 16, but 16 needs 32. A
    // buffer without a 0 has n equal to capacity and is thus refused.
    if (capacity < (n + 16) / 16 * 16) return 0;
    BYTE material[CIPHER_MATERIAL_LENGTH];
    // A table key does not need the key text.
    if (!MaterialFromText(keyText, material) && keyId == 0) return 0;
    DWORD out = 0;
    BOOL ok = AesEncryptWithKeyIndex(&g_config.keys, buffer, n, capacity, 0, material, &out, keyId, modelId);
    std::memset(material, 0, sizeof material);
    return ok ? out : 0;
}

DWORD AesDecryptText(BYTE* buffer, DWORD length, DWORD capacity, LPCSTR keyText, LONG keyId, LONG modelId) {
    if (buffer == nullptr || length == 0 || length > capacity) return 0;
    BYTE material[CIPHER_MATERIAL_LENGTH];
    // Same rule as in AesEncryptText: missing key text matters only when key id 0 would have to
    // use it.
    if (!MaterialFromText(keyText, material) && keyId == 0) return 0;
    DWORD out = 0;
    BOOL ok = AesDecryptWithKeyIndex(&g_config.keys, buffer, length, material, &out, keyId, modelId);
    std::memset(material, 0, sizeof material);
    if (!ok || out == 0) return 0;
    // Text that fills the buffer is returned without a terminator, so callers must rely on the
    // length.
    if (out >= capacity) return out;
    buffer[out] = 0;
    return out;
}

namespace {

// AES under the configured cipher's printer key, or under the default key text (row `defaultKeyId`)
// where the method is not AES.
DWORD AesEncryptConfigured(HANDLE hPrinter, BYTE* buffer, DWORD capacity, LONG defaultKeyId) {
    // hPrinter plays no part here: the null text selects the default key text, and the model id is
    // 0.
    if (g_config.method != UI_ENC_METHOD_AES) return AesEncryptText(buffer, capacity, nullptr, defaultKeyId, 0);
    PrinterKey key(hPrinter);
    return AesEncryptText(buffer, capacity, key.get(), g_config.keyId, g_config.modelId);
}
DWORD AesDecryptConfigured(HANDLE hPrinter, BYTE* buffer, DWORD length, DWORD capacity, LONG defaultKeyId) {
    // The choices must mirror AesEncryptConfigured, or stored values can no longer be read back.
    if (g_config.method != UI_ENC_METHOD_AES) return AesDecryptText(buffer, length, capacity, nullptr, defaultKeyId, 0);
    PrinterKey key(hPrinter);
    return AesDecryptText(buffer, length, capacity, key.get(), g_config.keyId, g_config.modelId);
}

}  // namespace

// Without a configured cipher, secrets are still stored encoded: AES under the default key text.
DWORD EncryptUIPassword(HANDLE hPrinter, BYTE* buffer, DWORD capacity) {
    if (buffer == nullptr) return 0;
    const DWORD result = g_config.method == UI_ENC_METHOD_DES ? DesEncryptText(buffer, capacity)
                                                              : AesEncryptConfigured(hPrinter, buffer, capacity, 0);
    return Terminated(buffer, result, capacity);
}

DWORD DecryptUIPassword(HANDLE hPrinter, BYTE* buffer, DWORD length, DWORD capacity) {
    if (buffer == nullptr) return 0;
    DWORD result;
    switch (g_config.method) {
        case UI_ENC_METHOD_DES: {
            // Only the DES branch needs this check here; AesDecryptText makes its own.
            if (length > capacity) return 0;
            if (length != 0 &&
                DesDecryptBlocks(&g_config.keys, buffer, length, 1, g_config.keyId, g_config.modelId) == 0) {
                // Not a value of ours: nothing of it is handed on.
                std::memset(buffer, 0, length);
                return 0;
            }
            // The stored text was filled with "+": the first one ends it.
            if (void* plus = std::memchr(buffer, '+', capacity)) {
                BYTE* p = static_cast<BYTE*>(plus);
                // Clears to the end of the buffer, not just to length. For "abc" in 73 bytes p is
                // at offset 3, 70 bytes are zeroed and TextLength then gives 3.
                std::memset(p, 0, capacity - static_cast<DWORD>(p - buffer));
            }
            result = TextLength(buffer, capacity);
            break;
        }
        default: result = AesDecryptConfigured(hPrinter, buffer, length, capacity, 0); break;
    }
    return Terminated(buffer, result, capacity);
}

// Where the method is DES, AES under the default key text's second row.
DWORD EncryptWithAES(HANDLE hPrinter, BYTE* buffer, DWORD capacity) {
    if (buffer == nullptr) return 0;
    // Under AES or PLAIN this makes the same choices as EncryptUIPassword; only DES differs, with
    // row 1.
    const DWORD result = AesEncryptConfigured(hPrinter, buffer, capacity, g_config.method == UI_ENC_METHOD_DES ? 1 : 0);
    return Terminated(buffer, result, capacity);
}

DWORD DecryptWithAES(HANDLE hPrinter, BYTE* buffer, DWORD length, DWORD capacity) {
    if (buffer == nullptr) return 0;
    // The row must match the one EncryptWithAES chose for the same method.
    const DWORD result =
        AesDecryptConfigured(hPrinter, buffer, length, capacity, g_config.method == UI_ENC_METHOD_DES ? 1 : 0);
    return Terminated(buffer, result, capacity);
}
