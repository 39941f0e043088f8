// Secret values in the PJL composer, both ways: stored texts of the settings (passwords, the device
// key, the middle-server login values) are decoded just before a value is produced, and a placeholder
// that asks for "DES" or "AES" has its finished value encoded before it enters the job header. The
// ciphers, key tables and default key text are those of the password codec (driver/common); the
// machine-name tables that choose the key numbers come from the model-data file like the key tables.
#pragma once
#include "win/types.h"

struct ZpdFile;
struct DEVOPTION;
struct RDR_PDEV;

// Cipher kind of a placeholder.
#define PJL_CIPHER_NONE 0
#define PJL_CIPHER_DES 1
#define PJL_CIPHER_AES 2

// PJL method of the model ("MachineEncryption").
#define PJL_METHOD_NONE 0
#define PJL_METHOD_AES 1
#define PJL_METHOD_DES 2

#define PJL_DES_VALUE_LENGTH 72  // every DES value: 64 bytes and one padding block
#define PJL_DES_TEXT_LENGTH 64
#define PJL_DEVICE_KEY_SIZE 73  // the stored device key of DEVOPTION

// Machine-name tables: the rows name the maker's machines; the first row whose name matches the
// machine key name (case-blind over the shorter length) gives the key and model numbers.
#define PJL_MACHINE_NAME_SIZE 32
#define PJL_MACHINE_ROWS_MAX 128
#define PJL_AES_MACHINE_KEY "PjlAesMachineTable"
#define PJL_DES_MACHINE_KEY "PjlDesMachineTable"
#define PJL_AES_MACHINE_ROWS 88
#define PJL_DES_MACHINE_ROWS 23

struct PjlMachineRow {
    CHAR szName[PJL_MACHINE_NAME_SIZE];
    LONG keyId;
    LONG modelId;
};
struct PjlMachineTable {
    DWORD count;
    PjlMachineRow rows[PJL_MACHINE_ROWS_MAX];
};

// Process-wide settings of the PJL value encryption: the key numbers of the command file's section
// "PJL_Encryption" and the two machine tables of the model-data file. Written at load, read after.
struct PjlEncryptionSettings {
    LONG pjlKeyId;
    LONG pjlModelId;
    PjlMachineTable aesMachines;
    PjlMachineTable desMachines;
};

const PjlEncryptionSettings* Pjl_GetEncryptionSettings();
// Replaces them (the loaders, and tests that bring their own).
void Pjl_SetEncryptionSettings(const PjlEncryptionSettings* settings);

// Reads "UI_Encryption" with the key tables and the default key text (the password codec's
// configuration of this library) and the two machine tables from the open model-data file.
void Rdr_ReadUiEncryption(ZpdFile* modelFile);
// Walks the command file's section chain for "PJL_Encryption" and takes "EncKeyID" and "ModelID" from
// its items; a missing section leaves both numbers as they were.
void Pjl_LoadEncryptionIds(ZpdFile* commandFile);
// Reads a machine table of the model-data file; 0 rows when the key is missing or malformed.
BOOL Pjl_LoadMachineTable(ZpdFile* modelFile, LPCSTR key, PjlMachineTable* table);

// In-place decoders; the result is the plain length, with a zero behind it when there is room.
DWORD Pjl_DecodeStoredText(HANDLE hPrinter, BYTE* buffer, DWORD storedLength, DWORD capacity);
DWORD Pjl_DecodeLoginText(HANDLE hPrinter, BYTE* buffer, DWORD storedLength, DWORD capacity);

// Encodes the NUL-terminated value in place by the model's PJL method; the result is the encoded
// length (method none: the value's length), 0 when the value cannot be encoded.
DWORD Pjl_EncryptValue(HANDLE hPrinter, int cipherKind, const DEVOPTION* devOption, const void* optionTable,
                       BYTE* buffer, DWORD capacity);
// The same with the model's facts given: the PJL method, whether the model has the device key, and the
// key and model numbers chosen for the method.
DWORD Pjl_EncryptValueWith(HANDLE hPrinter, int method, BOOL modelHasDeviceKey, LONG keyId, LONG modelId,
                           const DEVOPTION* devOption, BYTE* buffer, DWORD capacity);

// keyText null: the default key text. Capacity must hold the padded length, else 0.
DWORD Pjl_AesEncryptValue(BYTE* buffer, DWORD capacity, LPCSTR keyText, LONG keyId, LONG modelId);
// 72, or 0 for a capacity below 72: the value (at most 64 bytes) filled with "+" to 64 and zeros to
// 73, then DES-encoded with one padding block.
DWORD Pjl_DesEncryptValue(BYTE* buffer, DWORD capacity, LONG keyId, LONG modelId);
DWORD Pjl_AesDecryptText(BYTE* buffer, DWORD storedLength, DWORD capacity, LPCSTR keyText, LONG keyId, LONG modelId);

// Key and model numbers for the job: the "PJL_Encryption" numbers, unless the machine key name
// chosen through "OpMachine" matches a row of the method's table.
void Pjl_ChooseAesKeyIds(const DEVOPTION* devOption, const void* optionTable, LONG* keyId, LONG* modelId);
void Pjl_ChooseDesKeyIds(const DEVOPTION* devOption, const void* optionTable, LONG* keyId, LONG* modelId);
// The row choice alone: TRUE and the numbers when a row matches the name.
BOOL Pjl_FindMachineRow(const PjlMachineTable* table, LPCSTR machineKeyName, LONG* keyId, LONG* modelId);
// The machine key name of the job: the "EncryptionKey" attribute of the model's machine named like the
// value selected for "OpMachine", else that value name; empty without the option.
void Pjl_MachineKeyName(const DEVOPTION* devOption, const void* optionTable, CHAR (&name)[PJL_MACHINE_NAME_SIZE]);
