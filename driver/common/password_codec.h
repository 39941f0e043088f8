// The password codec: secret values of the settings (passwords, login values, the device's key) are
// stored encoded and decoded where they are shown or sent. The model-data file chooses the method
// and key ids; the key tables and the default key text come from the same file.
#pragma once
#include "cipher_keys.h"
#include "win/types.h"

struct ZpdFile;
struct DEVOPTION;

#define UI_ENC_METHOD_PLAIN 0
#define UI_ENC_METHOD_DES 1
#define UI_ENC_METHOD_AES 2

// Capacity of the stored device key and of the DES-capable stored texts (72 encoded bytes and a 0).
#define UI_ENC_KEY_CAPACITY 73
#define UI_ENC_DES_LENGTH 72
#define UI_ENC_DES_TEXT_LENGTH 64

// Printer data value that holds the per-printer key material (four GUIDs).
#define UI_ENC_KEY_MATERIAL_VALUE u"InitDataBackup"
#define UI_ENC_KEY_MATERIAL_SIZE 64

struct EncryptionConfig {
    LONG method;   // UI_ENC_METHOD_*
    LONG keyId;    // 0: no table key
    LONG modelId;  // 0: first row of the key id
    CipherKeyTables keys;
};

// Reads section "UI_Encryption" and the key tables of the open model-data file into the library's
// configuration (all zero for what the file lacks). Runs at attach, before any other call.
void LoadEncryptionConfig(ZpdFile* file);
// The library's configuration; read-only once attach has loaded it.
const EncryptionConfig* GetEncryptionConfig();
// Replaces the configuration (attach, and tests that bring their own tables).
void SetEncryptionConfig(const EncryptionConfig* config);

// The printer's key text (20 uppercase hex digits made from "InitDataBackup"), kept per printer name
// once made. FALSE when the key id is not 0 or the printer has no usable key material.
BOOL GetPrinterKeyText(HANDLE hPrinter, CHAR keyText[CIPHER_KEY_TEXT_LENGTH + 1]);
// Drops the kept key text of the printer, after its key material has been replaced.
void ForgetPrinterKeyText(HANDLE hPrinter);

// buffer holds a NUL-terminated text inside capacity bytes; encoded in place. Result: the encoded
// length, 0 on failure (the buffer is then unchanged).
DWORD EncryptUIPassword(HANDLE hPrinter, BYTE* buffer, DWORD capacity);
// buffer holds length encoded bytes inside capacity bytes; decoded in place. Result: text length.
DWORD DecryptUIPassword(HANDLE hPrinter, BYTE* buffer, DWORD length, DWORD capacity);
// Always AES (the device web-service values).
DWORD EncryptWithAES(HANDLE hPrinter, BYTE* buffer, DWORD capacity);
DWORD DecryptWithAES(HANDLE hPrinter, BYTE* buffer, DWORD length, DWORD capacity);

// 72, or 0 for a capacity below 72: the text cut to 64 bytes, filled with "+" to 64, DES-encoded.
DWORD DesEncryptText(BYTE* buffer, DWORD capacity);
// keyText: 20 bytes of key material as text, or null for the default key text.
DWORD AesEncryptText(BYTE* buffer, DWORD capacity, LPCSTR keyText, LONG keyId, LONG modelId);
DWORD AesDecryptText(BYTE* buffer, DWORD length, DWORD capacity, LPCSTR keyText, LONG keyId, LONG modelId);

// Encodes the device's key text into the DEVOPTION's stored key; kind 2 marks a user-defined key.
int SetEncryptedDeviceKey(HANDLE hPrinter, const BYTE* key, DWORD length, int kind, DEVOPTION* devOption);
