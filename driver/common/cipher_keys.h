// What the password codec builds on the block ciphers: the key tables (read from the model-data
// file, never compiled in), the choice of a table row, the fixed key reorderings, the key and IV
// derivation, and the two padding schemes. Every function works on the caller's buffer and
// contexts on its own stack, so concurrent calls never share state.
#pragma once
#include "win/types.h"

struct ZpdFile;

#pragma pack(push, 1)
struct DesKeyRow {
    LONG keyId;  // -1 ends the table; that row's key is the fallback
    LONG modelId;
    BYTE key[8];
};
struct AesKeyRow {
    LONG keyId;  // -1 ends the table; that row's material is the fallback
    LONG modelId;
    BYTE material[20];
};
#pragma pack(pop)
static_assert(sizeof(DesKeyRow) == 16 && offsetof(DesKeyRow, key) == 8);
static_assert(sizeof(AesKeyRow) == 28 && offsetof(AesKeyRow, material) == 8);

#define CIPHER_MAX_KEY_ROWS 64
#define CIPHER_KEY_TEXT_LENGTH 20  // key texts are used as the 20 bytes of AES key material
#define CIPHER_MATERIAL_LENGTH 20
#define CIPHER_TERMINATING_KEY_ID (-1)

// Data-file keys that hold the tables and the default key text.
#define CIPHER_DES_TABLE_KEY "DesKeyTable"
#define CIPHER_AES_TABLE_KEY "AesKeyTable"
#define CIPHER_SETTING_KEY "CipherSetting"
#define CIPHER_DEFAULT_KEY_TEXT_NAME "DefaultKeyText"

// Item records of the two table keys: the item's name offset, then the row as above.
#pragma pack(push, 1)
struct ZpdDesKeyItem {
    DWORD name;
    DesKeyRow row;
};
struct ZpdAesKeyItem {
    DWORD name;
    AesKeyRow row;
};
#pragma pack(pop)
static_assert(sizeof(ZpdDesKeyItem) == 20 && sizeof(ZpdAesKeyItem) == 32);

// The tables as loaded: each ends with its terminating row, which is counted. A count of 0 (or an
// empty default text) means "not available"; the operations that need it then fail.
struct CipherKeyTables {
    DWORD desRowCount;
    DesKeyRow desRows[CIPHER_MAX_KEY_ROWS];
    DWORD aesRowCount;
    AesKeyRow aesRows[CIPHER_MAX_KEY_ROWS];
    CHAR defaultKeyText[CIPHER_KEY_TEXT_LENGTH + 1];  // 20 ASCII digits, or empty
};

// Reads both tables and the default key text from an open model-data file. Each part that is
// missing or malformed is left unavailable; 1 when all three were read.
BOOL LoadCipherKeyTables(ZpdFile* file, CipherKeyTables* tables);

// Row choice by key id and model id; null when the table is not available.
const DesKeyRow* SelectDesKeyRow(const CipherKeyTables* tables, LONG keyId, LONG modelId);
const BYTE* SelectKeyMaterial(const CipherKeyTables* tables, LONG keyId, LONG modelId);

// The fixed reorderings: the 16 half-bytes of a DES table key in the order the key schedule takes
// them, and the permutation of the 20 positions of table key material.
void DesKeyHalves(const BYTE key[8], BYTE halves[16]);
void PermuteKeyMaterial(BYTE out[20], const BYTE in[20]);

// AES-256 key = SHA-256 of material bytes 0..9; IV = first 16 bytes of SHA-256 of bytes 10..19.
void DeriveAesKeyAndIv(const BYTE material[20], BYTE key[32], BYTE iv[16]);

// DES-ECB in place with the table row's key. With pad 1, appends 8 - length % 8 bytes of that value
// (a whole block of 8s for a multiple of 8) and encrypts them; fails, leaving the buffer, when the
// padded length exceeds capacity. Without padding a last partial block stays as it is.
BOOL DesCryptBlocks(const CipherKeyTables* tables, BYTE* data, DWORD length, DWORD capacity, int pad, DWORD* outLength,
                    LONG keyId, LONG modelId);
// Decrypts the whole 8-byte blocks of data in place. With pad 1 the count padding of the last block
// is cut off (a 0 is written at its first byte) and the text length is returned; 0 when there is no
// whole block or the count is not 1 to 8. Without padding, the number of bytes decrypted.
DWORD DesDecryptBlocks(const CipherKeyTables* tables, BYTE* data, DWORD length, int pad, LONG keyId, LONG modelId);

// AES-256-CBC from 20 bytes of material. Unless noPad, adds 1 to 16 padding bytes, each holding the
// number of padding bytes minus one; fails, leaving the buffer, when the result exceeds capacity.
BOOL AesCbcEncryptPadded(BYTE* data, DWORD length, DWORD capacity, int noPad, const BYTE material[20],
                         DWORD* outLength);
// Decrypts whole blocks in place and removes the padding (zeroing it). Fails (out length 0) for a
// length that is 0 or not a whole number of blocks, and for a padding count larger than the data,
// which also zeroes the decrypted bytes.
BOOL AesCbcDecryptUnpadded(BYTE* data, DWORD length, const BYTE material[20], DWORD* outLength);

// Key id 0 uses the caller's material as it is; any other key id the permuted table material.
// Null data, material or outLength: nothing is done and outLength is not written.
BOOL AesEncryptWithKeyIndex(const CipherKeyTables* tables, BYTE* data, DWORD length, DWORD capacity, int noPad,
                            const BYTE* material, DWORD* outLength, LONG keyId, LONG modelId);
BOOL AesDecryptWithKeyIndex(const CipherKeyTables* tables, BYTE* data, DWORD length, const BYTE* material,
                            DWORD* outLength, LONG keyId, LONG modelId);
