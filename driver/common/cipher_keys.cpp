/*
 * Loads the DES key rows, the AES key material and a default key text from the model-data file,
 * and encrypts or decrypts buffers in place with a key chosen from them. A key id and an optional
 * model id select a row, whose bytes are rearranged in a fixed order before use. DES works block
 * by block on the rearranged half-bytes; AES-256 in CBC mode takes both its key and its IV from 20
 * bytes of material. LoadCipherKeyTables must fill the tables before a row can be selected.
 * Temporary keys and schedules are cleared after use.
 */
#include "cipher_keys.h"

#include <cstring>

#include "aes.h"
#include "des.h"
#include "sha256.h"
#include "zpd_reader.h"

namespace {

// Order in which the half-bytes of a table key (0 = high half of byte 0, 1 = its low half, ...)
// reach the key schedule. Fixed for every library and every device; not a secret.
constexpr BYTE kDesHalfOrder[16] = {5, 12, 1, 14, 9, 2, 15, 6, 11, 0, 7, 10, 3, 8, 13, 4};
// Source position of each byte of permuted key material. Fixed likewise.
constexpr BYTE kMaterialOrder[20] = {13, 6, 17, 2, 9, 19, 0, 11, 15, 4, 8, 1, 18, 12, 5, 16, 3, 10, 7, 14};

// Keeps one bit per position seen, so n may be at most 64. A repeated position would mean another
// is left out, and part of the key would silently have no effect.
constexpr bool IsPermutation(const BYTE* order, int n) {
    unsigned long long seen = 0;
    for (int i = 0; i < n; ++i) {
        if (order[i] >= n || (seen >> order[i]) & 1) return false;
        seen |= 1ull << order[i];
    }
    return true;
}
static_assert(IsPermutation(kDesHalfOrder, 16) && IsPermutation(kMaterialOrder, 20));

// The first row of key id K; with a model id, the first row of that run of K rows that has it.
// Anything not found takes the terminating row. Null when the table has no terminating row.
template <typename Row>
const Row* ChooseRow(const Row* rows, DWORD count, LONG keyId, LONG modelId) {
    // Bounds the count before any row is read; zeroed tables have a count of 0 and so give null.
    if (count == 0 || count > CIPHER_MAX_KEY_ROWS) return nullptr;
    DWORD end = 0;
    while (end < count && rows[end].keyId != CIPHER_TERMINATING_KEY_ID) ++end;
    if (end == count) return nullptr;
    DWORD first = 0;
    while (first < end && rows[first].keyId != keyId) ++first;
    // When the key id is absent, first has reached end and this returns the terminating row. A
    // model id of 0 means no model was asked for, so the first row of the run is taken.
    if (first == end || modelId == 0) return &rows[first];
    // Only the adjacent rows with this key id are searched. With key ids 1, 1, 2 and the
    // terminator, key 1 with an unknown model gives the terminator, not the first row.
    for (DWORD i = first; i < end && rows[i].keyId == keyId; ++i)
        if (rows[i].modelId == modelId) return &rows[i];
    return &rows[end];
}

// An offset of 0 counts as absent, and a short read counts as failure.
BOOL ReadExact(ZpdFile* file, DWORD offset, void* dest, DWORD size) {
    return offset != 0 && ZpdReadAt(file, dest, size, offset) == size;
}

// Reads the items of a list key (header behind the entry, index table of item offsets) as records
// of the item type; the row part of each goes to rows. The last row must end the table.
template <typename Item, typename Row>
DWORD LoadRows(ZpdFile* file, LPCSTR key, Row* rows) {
    // Returns the row count, or 0 on failure. The array must have room for CIPHER_MAX_KEY_ROWS
    // rows and may be partly filled after a failure, which is why LoadCipherKeyTables clears it.
    DWORD entry = ZpdFindRecord(file, key);
    ZpdListHeader header;
    if (entry == 0 || !ReadExact(file, entry + ZPD_LIST_HEADER_DELTA, &header, sizeof header)) return 0;
    if (header.count == 0 || header.count > CIPHER_MAX_KEY_ROWS) return 0;
    for (DWORD i = 0; i < header.count; ++i) {
        DWORD itemOffset;
        Item item;
        // The index table holds 4-byte file offsets, so the offset of item 3 is read at indexTable
        // + 12.
        if (!ReadExact(file, header.indexTable + 4 * i, &itemOffset, 4) ||
            !ReadExact(file, itemOffset, &item, sizeof item))
            return 0;
        rows[i] = item.row;
    }
    // Rows behind the terminating row could never be chosen: a table shaped so is refused.
    for (DWORD i = 0; i < header.count; ++i)
        if ((rows[i].keyId == CIPHER_TERMINATING_KEY_ID) != (i + 1 == header.count)) return 0;
    return header.count;
}

BOOL LoadDefaultKeyText(ZpdFile* file, CHAR (&text)[CIPHER_KEY_TEXT_LENGTH + 1]) {
    DWORD entry = ZpdFindRecord(file, CIPHER_SETTING_KEY);
    ZpdListHeader header;
    DWORD blockOffset;
    ZpdSettingBlock block;
    // Follows only the first index entry, to a single block of settings. The limit of 4096 pairs
    // bounds the loop below when the file holds an implausible count.
    if (entry == 0 || !ReadExact(file, entry + ZPD_LIST_HEADER_DELTA, &header, sizeof header) || header.count == 0 ||
        !ReadExact(file, header.indexTable, &blockOffset, 4) || !ReadExact(file, blockOffset, &block, sizeof block) ||
        block.count > 4096)
        return FALSE;
    for (DWORD i = 0; i < block.count; ++i) {
        ZpdSettingPair pair;
        if (!ReadExact(file, block.pairs + i * DWORD{sizeof pair}, &pair, sizeof pair)) return FALSE;
        // Terminates both fields by force, so the comparison and strlen can't run past them
        // whatever the file contains.
        pair.name[sizeof pair.name - 1] = 0;
        pair.value[sizeof pair.value - 1] = 0;
        if (!ZpdSameText(pair.name, CIPHER_DEFAULT_KEY_TEXT_NAME)) continue;
        // The first pair with the right name decides: a wrong length or a character other than a
        // digit fails the load without trying later pairs. The output is written only after these
        // checks.
        if (std::strlen(pair.value) != CIPHER_KEY_TEXT_LENGTH) return FALSE;
        for (int k = 0; k < CIPHER_KEY_TEXT_LENGTH; ++k)
            if (pair.value[k] < '0' || pair.value[k] > '9') return FALSE;
        std::memcpy(text, pair.value, CIPHER_KEY_TEXT_LENGTH + 1);
        return TRUE;
    }
    return FALSE;
}

// Builds a schedule for one direction, 1 to encrypt and 0 to decrypt, and clears the half-bytes
// afterwards.
void ScheduleFromRow(DesContext* ctx, const DesKeyRow* row, int encrypt) {
    BYTE halves[16];
    DesKeyHalves(row->key, halves);
    DesKeySchedule(ctx, halves, encrypt);
    std::memset(halves, 0, sizeof halves);
}

// The material a key choice stands for: the caller's for key id 0, else the permuted table row.
BOOL ChooseMaterial(const CipherKeyTables* tables, const BYTE* callerMaterial, LONG keyId, LONG modelId,
                    BYTE (&out)[CIPHER_MATERIAL_LENGTH]) {
    // The caller's material is used as it stands; only table rows go through the permutation.
    if (keyId == 0) {
        std::memcpy(out, callerMaterial, CIPHER_MATERIAL_LENGTH);
        return TRUE;
    }
    const BYTE* row = SelectKeyMaterial(tables, keyId, modelId);
    if (row == nullptr) return FALSE;
    PermuteKeyMaterial(out, row);
    return TRUE;
}

}  // namespace

// The three parts load independently: a failed one is zeroed while the others stay usable. TRUE
// requires all three.
BOOL LoadCipherKeyTables(ZpdFile* file, CipherKeyTables* tables) {
    if (tables == nullptr) return FALSE;
    std::memset(tables, 0, sizeof *tables);
    if (file == nullptr) return FALSE;
    tables->desRowCount = LoadRows<ZpdDesKeyItem>(file, CIPHER_DES_TABLE_KEY, tables->desRows);
    if (tables->desRowCount == 0) std::memset(tables->desRows, 0, sizeof tables->desRows);
    tables->aesRowCount = LoadRows<ZpdAesKeyItem>(file, CIPHER_AES_TABLE_KEY, tables->aesRows);
    if (tables->aesRowCount == 0) std::memset(tables->aesRows, 0, sizeof tables->aesRows);
    BOOL text = LoadDefaultKeyText(file, tables->defaultKeyText);
    if (!text) std::memset(tables->defaultKeyText, 0, sizeof tables->defaultKeyText);
    return tables->desRowCount != 0 && tables->aesRowCount != 0 && text;
}

const DesKeyRow* SelectDesKeyRow(const CipherKeyTables* tables, LONG keyId, LONG modelId) {
    return tables ? ChooseRow(tables->desRows, tables->desRowCount, keyId, modelId) : nullptr;
}

const BYTE* SelectKeyMaterial(const CipherKeyTables* tables, LONG keyId, LONG modelId) {
    const AesKeyRow* row = tables ? ChooseRow(tables->aesRows, tables->aesRowCount, keyId, modelId) : nullptr;
    return row ? row->material : nullptr;
}

void DesKeyHalves(const BYTE key[8], BYTE halves[16]) {
    for (int i = 0; i < 16; ++i) {
        // An order value is split into byte index and half. The first is 5, the low half of byte
        // 2, so a key byte of 0xAB there makes halves[0] 0x0B.
        BYTE b = key[kDesHalfOrder[i] / 2];
        halves[i] = (kDesHalfOrder[i] % 2 == 0) ? (b >> 4) : (b & 0x0F);
    }
}

void PermuteKeyMaterial(BYTE out[20], const BYTE in[20]) {
    // The temporary copy lets out and in be the same buffer; writing directly would overwrite
    // bytes still to be read.
    BYTE tmp[20];
    for (int i = 0; i < 20; ++i) tmp[i] = in[kMaterialOrder[i]];
    std::memcpy(out, tmp, sizeof tmp);
}

// The SHA-256 digest of the first 10 bytes is the key, and the first 16 digest bytes of the other
// 10 are the IV. Both sides derive the same IV, so none travels with the data.
void DeriveAesKeyAndIv(const BYTE material[20], BYTE key[32], BYTE iv[16]) {
    BYTE digest[32];
    Sha256Digest(material, 10, key);
    Sha256Digest(material + 10, 10, digest);
    std::memcpy(iv, digest, 16);
    std::memset(digest, 0, sizeof digest);
}

// Pads only when pad is 1; otherwise the length is kept and only whole 8-byte blocks are
// encrypted. Each block is processed on its own, without chaining.
BOOL DesCryptBlocks(const CipherKeyTables* tables, BYTE* data, DWORD length, DWORD capacity, int pad, DWORD* outLength,
                    LONG keyId, LONG modelId) {
    if (data == nullptr || outLength == nullptr) return FALSE;
    const DesKeyRow* row = SelectDesKeyRow(tables, keyId, modelId);
    if (row == nullptr) return FALSE;
    DWORD total = length;
    if (pad == 1) {
        // Padding is always added, each byte holding the pad length: 13 bytes gain three 3s, and
        // 16 bytes gain eight 8s.
        DWORD padding = 8 - length % 8;
        // The first test must come before the subtraction, which would wrap for a length above the
        // capacity.
        if (length > capacity || capacity - length < padding) return FALSE;
        total = length + padding;
        std::memset(data + length, static_cast<int>(padding), padding);
    } else if (length > capacity) {
        return FALSE;
    }
    DesContext ctx;
    ScheduleFromRow(&ctx, row, 1);
    for (DWORD off = 0; off + 8 <= total; off += 8) DesCipher(&ctx, data + off);
    std::memset(&ctx, 0, sizeof ctx);
    *outLength = total;
    return TRUE;
}

DWORD DesDecryptBlocks(const CipherKeyTables* tables, BYTE* data, DWORD length, int pad, LONG keyId, LONG modelId) {
    if (data == nullptr) return 0;
    const DesKeyRow* row = SelectDesKeyRow(tables, keyId, modelId);
    // Rounds down to whole blocks: of 20 bytes, 16 are decrypted and the last 4 are ignored.
    DWORD whole = length / 8 * 8;
    if (row == nullptr || whole == 0) return 0;
    DesContext ctx;
    ScheduleFromRow(&ctx, row, 0);
    for (DWORD off = 0; off < whole; off += 8) DesCipher(&ctx, data + off);
    std::memset(&ctx, 0, sizeof ctx);
    if (pad != 1) return whole;
    // The last byte gives the padding length. With 16 bytes ending in 3, a zero is written at
    // index 13 and 13 is returned. A result of 0 can mean failure or an empty text that was all
    // padding.
    BYTE count = data[whole - 1];
    if (count < 1 || count > 8) return 0;
    data[whole - count] = 0;
    return whole - count;
}

BOOL AesCbcEncryptPadded(BYTE* data, DWORD length, DWORD capacity, int noPad, const BYTE material[20],
                         DWORD* outLength) {
    if (data == nullptr || material == nullptr || outLength == nullptr || length > capacity) return FALSE;
    DWORD total = length;
    if (!noPad) {
        // Adds 1 to 16 bytes, each holding the padding length less one, unlike the DES form: 13
        // bytes gain three 2s, and 16 bytes gain sixteen 15s.
        DWORD padding = 16 - length % 16;
        if (capacity - length < padding) return FALSE;
        total = length + padding;
        std::memset(data + length, static_cast<int>(padding - 1), padding);
    }
    BYTE key[32], iv[16];
    DeriveAesKeyAndIv(material, key, iv);
    AesContext ctx;
    // The return value can be ignored, since a 32-byte key is one of the accepted lengths.
    AesExpandKey(&ctx, key, sizeof key);
    // Encrypts in place, with iv as the running chain. Without padding, a tail shorter than 16
    // bytes stays unencrypted, so such callers should pass whole blocks.
    AesCbcEncrypt(&ctx, data, data, total, iv, AesEncryptBlock);
    std::memset(&ctx, 0, sizeof ctx);
    std::memset(key, 0, sizeof key);
    *outLength = total;
    return TRUE;
}

BOOL AesCbcDecryptUnpadded(BYTE* data, DWORD length, const BYTE material[20], DWORD* outLength) {
    if (data == nullptr || material == nullptr || outLength == nullptr) return FALSE;
    *outLength = 0;
    // The output length is already 0 here, so a refused input reports no data.
    if (length == 0 || length % 16 != 0) return FALSE;
    BYTE key[32], iv[16];
    DeriveAesKeyAndIv(material, key, iv);
    AesContext ctx;
    AesExpandKey(&ctx, key, sizeof key);
    // AesDecryptBlock needs the inverted schedule, so this must come between expansion and
    // decryption.
    AesInvertKeySchedule(&ctx);
    AesCbcDecrypt(&ctx, data, data, length, iv, AesDecryptBlock);
    std::memset(&ctx, 0, sizeof ctx);
    std::memset(key, 0, sizeof key);
    // Reverses the length-less-one padding: a last byte of 2 removes 3 bytes, leaving 13 of 16.
    DWORD removed = DWORD{data[length - 1]} + 1;
    if (removed > length) {
        // A damaged or foreign value: nothing of it is handed on.
        std::memset(data, 0, length);
        return FALSE;
    }
    // At least one byte is removed, so the remaining data is followed by a zero within the buffer.
    std::memset(data + length - removed, 0, removed);
    *outLength = length - removed;
    return TRUE;
}

// The material pointer must not be null even when keyId selects a table row. The choice is made in
// a local copy, which is cleared whether or not encryption succeeds.
BOOL AesEncryptWithKeyIndex(const CipherKeyTables* tables, BYTE* data, DWORD length, DWORD capacity, int noPad,
                            const BYTE* material, DWORD* outLength, LONG keyId, LONG modelId) {
    if (data == nullptr || material == nullptr || outLength == nullptr) return FALSE;
    BYTE chosen[CIPHER_MATERIAL_LENGTH];
    if (!ChooseMaterial(tables, material, keyId, modelId, chosen)) return FALSE;
    BOOL ok = AesCbcEncryptPadded(data, length, capacity, noPad, chosen, outLength);
    std::memset(chosen, 0, sizeof chosen);
    return ok;
}

// Needs the same key id, model id and, for key id 0, the same material as the encryption;
// otherwise a different key and IV are derived.
BOOL AesDecryptWithKeyIndex(const CipherKeyTables* tables, BYTE* data, DWORD length, const BYTE* material,
                            DWORD* outLength, LONG keyId, LONG modelId) {
    if (data == nullptr || material == nullptr || outLength == nullptr) return FALSE;
    BYTE chosen[CIPHER_MATERIAL_LENGTH];
    if (!ChooseMaterial(tables, material, keyId, modelId, chosen)) return FALSE;
    BOOL ok = AesCbcDecryptUnpadded(data, length, chosen, outLength);
    std::memset(chosen, 0, sizeof chosen);
    return ok;
}
