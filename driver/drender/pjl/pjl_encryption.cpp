/*
 * Keeps the key and model numbers for PJL value encryption in one shared settings object, and
 * encrypts or decodes values with them. The loaders fill that object from the model file (machine
 * tables) and the command file (default numbers), so they have to run before the first value is
 * encrypted. To encrypt, the model gives the method, the device's machine name picks a table row,
 * and the row's numbers, or the defaults when no row matches, go to the DES or AES codec. Values
 * are worked on in place in the caller's buffer, and the returned length, 0 on failure, tells how
 * much of it counts.
 */
#include "pjl_encryption.h"

#include <cstring>

#include "command_file.h"
#include "devoption.h"
#include "model_data.h"
#include "pjl_model.h"
#include "password_codec.h"
#include "pjl_text.h"
#include "zpd_reader.h"
#include "model_lookups.h"

namespace {

#define PJL_ENCRYPTION_SECTION "PJL_Encryption"
constexpr DWORD kSectionHeaderSize = 40;
// Upper bound for a count read from the file; 256 items are still accepted, and a larger count
// makes the loader leave the settings as they were.
constexpr DWORD kMaxSettingItems = 256;

// Written by the loaders (device-record enable, model load) and by tests; read afterwards.
PjlEncryptionSettings g_settings;

// Folds only the ASCII letters, so comparisons do not change with the locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (Lower(*a) != Lower(*b)) return false;
        if (*a == 0) return true;
    }
}

// Case-blind over the length of the shorter text: an empty text matches everything.
bool PrefixEqualsNoCase(const char* a, const char* b) {
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (Lower(*a) != Lower(*b)) return false;
    return true;
}

// A short read counts as a failure, so callers never go on with a partly filled record.
bool ReadExact(ZpdFile* file, DWORD offset, void* dest, DWORD size) {
    return ZpdReadAt(file, dest, size, offset) == size;
}

// The password codec of this library: its key tables and default key text.
const EncryptionConfig& Codec() { return *GetEncryptionConfig(); }

// Adds a NUL only where there is room after the result. A result that fills the buffer has none,
// so callers must go by the returned length.
DWORD Terminated(BYTE* buffer, DWORD length, DWORD capacity) {
    if (length > 0 && length < capacity) buffer[length] = 0;
    return length;
}

}  // namespace

// Hands out the live object, not a copy: a later load or set shows through the pointer.
const PjlEncryptionSettings* Pjl_GetEncryptionSettings() { return &g_settings; }

void Pjl_SetEncryptionSettings(const PjlEncryptionSettings* settings) {
    if (settings)
        g_settings = *settings;
    else
        std::memset(&g_settings, 0, sizeof g_settings);
}

// Loads all rows or none. The table is cleared first, and the count is set only after the last row
// was read, so a caller that ignores the result still has a valid, empty table.
BOOL Pjl_LoadMachineTable(ZpdFile* file, LPCSTR key, PjlMachineTable* table) {
    if (table == nullptr) return FALSE;
    std::memset(table, 0, sizeof *table);
    DWORD entry = file ? ZpdFindRecord(file, key) : 0;
    ZpdListHeader header;
    if (entry == 0 || !ReadExact(file, entry + ZPD_LIST_HEADER_DELTA, &header, sizeof header) || header.count == 0 ||
        header.count > PJL_MACHINE_ROWS_MAX || header.indexTable == 0)
        return FALSE;
    // Each row takes three steps: the index table holds 4-byte offsets (row 2 at indexTable + 8),
    // the offset leads to a three-word item, and the item's first word is the offset of the name.
    for (DWORD i = 0; i < header.count; ++i) {
        DWORD itemOffset;
        DWORD item[3];  // name, key number, model number
        PjlMachineRow& row = table->rows[i];
        if (!ReadExact(file, header.indexTable + 4 * i, &itemOffset, 4) ||
            !ReadExact(file, itemOffset, item, sizeof item) ||
            !ZpdReadString(file, item[0], row.szName, sizeof row.szName)) {
            std::memset(table, 0, sizeof *table);
            return FALSE;
        }
        row.keyId = static_cast<LONG>(item[1]);
        row.modelId = static_cast<LONG>(item[2]);
    }
    table->count = header.count;
    return TRUE;
}

// The load results are not needed here: a table that failed to load is empty, finds no row, and
// leaves the default numbers in force.
void Rdr_ReadUiEncryption(ZpdFile* modelFile) {
    LoadEncryptionConfig(modelFile);
    Pjl_LoadMachineTable(modelFile, PJL_AES_MACHINE_KEY, &g_settings.aesMachines);
    Pjl_LoadMachineTable(modelFile, PJL_DES_MACHINE_KEY, &g_settings.desMachines);
}

void Pjl_LoadEncryptionIds(ZpdFile* commandFile) {
    if (commandFile == nullptr) return;
    DWORD section = Pjl_FindSection(commandFile, PJL_ENCRYPTION_SECTION);
    DWORD body[2];  // group count, offset of the group-offset list
    DWORD listOffset;
    DWORD list[2];  // item count, offset of the items
    // Follows the offsets from the section body to the first group only; any further groups are
    // not read.
    if (section == 0 || !ReadExact(commandFile, section + kSectionHeaderSize, body, sizeof body) || body[0] == 0 ||
        !ReadExact(commandFile, body[1], &listOffset, sizeof listOffset) ||
        !ReadExact(commandFile, listOffset, list, sizeof list) || list[0] > kMaxSettingItems)
        return;
    // Only the numbers found are replaced. A missing item, or a read that fails midway, leaves the
    // other one at its earlier value.
    for (DWORD i = 0; i < list[0]; ++i) {
        ZpdSettingPair item;
        if (!ReadExact(commandFile, list[1] + i * DWORD{sizeof item}, &item, sizeof item)) return;
        // A name or value may fill its whole field, so both are terminated before they are
        // compared and parsed.
        item.name[sizeof item.name - 1] = 0;
        item.value[sizeof item.value - 1] = 0;
        if (EqualsNoCase(item.name, "EncKeyID"))
            g_settings.pjlKeyId = ParseDecimal(item.value);
        else if (EqualsNoCase(item.name, "ModelID"))
            g_settings.pjlModelId = ParseDecimal(item.value);
    }
}

void Pjl_LoadEncryptionIds(RDR_PDEV*, ZpdFile* commandFile) { Pjl_LoadEncryptionIds(commandFile); }

DWORD Pjl_DecodeStoredText(HANDLE hPrinter, BYTE* buffer, DWORD storedLength, DWORD capacity) {
    if (buffer == nullptr || capacity == 0) return 0;
    if (storedLength > capacity) {
        // A length that its field cannot hold is not a value of ours.
        std::memset(buffer, 0, capacity);
        return 0;
    }
    return DecryptUIPassword(hPrinter, buffer, storedLength, capacity);
}

// Same length rule as Pjl_DecodeStoredText, but decoded through DecryptWithAES; the two kinds of
// stored text are not interchangeable.
DWORD Pjl_DecodeLoginText(HANDLE hPrinter, BYTE* buffer, DWORD storedLength, DWORD capacity) {
    if (buffer == nullptr || capacity == 0) return 0;
    if (storedLength > capacity) {
        std::memset(buffer, 0, capacity);
        return 0;
    }
    return DecryptWithAES(hPrinter, buffer, storedLength, capacity);
}

DWORD Pjl_AesEncryptValue(BYTE* buffer, DWORD capacity, LPCSTR keyText, LONG keyId, LONG modelId) {
    return AesEncryptText(buffer, capacity, keyText, keyId, modelId);
}

// The text is cut or filled up with '+' to PJL_DES_TEXT_LENGTH, so a 3-character value gets
// PJL_DES_TEXT_LENGTH - 3 plus signs. The result has a fixed length and may hold zero bytes, so it
// must be handled by length, not as a string.
DWORD Pjl_DesEncryptValue(BYTE* buffer, DWORD capacity, LONG keyId, LONG modelId) {
    if (buffer == nullptr || capacity < PJL_DES_VALUE_LENGTH) return 0;
    BYTE block[PJL_DEVICE_KEY_SIZE] = {};
    DWORD n = Pjl_TextLength(buffer, capacity < PJL_DES_TEXT_LENGTH ? capacity : PJL_DES_TEXT_LENGTH);
    std::memcpy(block, buffer, n);
    std::memset(block + n, '+', PJL_DES_TEXT_LENGTH - n);
    DWORD out = 0;
    BOOL ok = DesCryptBlocks(&Codec().keys, block, PJL_DES_TEXT_LENGTH, PJL_DES_VALUE_LENGTH, 1, &out, keyId, modelId);
    // The caller's buffer is overwritten only after complete success; on failure it still holds
    // the plain text and the result is 0.
    if (ok && out == PJL_DES_VALUE_LENGTH) std::memcpy(buffer, block, PJL_DES_VALUE_LENGTH);
    std::memset(block, 0, sizeof block);
    return ok && out == PJL_DES_VALUE_LENGTH ? PJL_DES_VALUE_LENGTH : 0;
}

DWORD Pjl_AesDecryptText(BYTE* buffer, DWORD storedLength, DWORD capacity, LPCSTR keyText, LONG keyId, LONG modelId) {
    if (buffer == nullptr || storedLength == 0) return 0;
    return AesDecryptText(buffer, storedLength, capacity, keyText, keyId, modelId);
}

// The first matching row wins, so the row order matters. Names match when the shorter is a prefix
// of the longer: "AB" and "ABC" match in either direction. Without a match the outputs are left
// untouched, which ChooseKeyIds relies on for its defaults.
BOOL Pjl_FindMachineRow(const PjlMachineTable* table, LPCSTR machineKeyName, LONG* keyId, LONG* modelId) {
    if (table == nullptr || machineKeyName == nullptr) return FALSE;
    DWORD count = table->count < PJL_MACHINE_ROWS_MAX ? table->count : PJL_MACHINE_ROWS_MAX;
    for (DWORD i = 0; i < count; ++i) {
        const PjlMachineRow& row = table->rows[i];
        // One byte longer than the field, so a name that fills it is still terminated.
        CHAR name[PJL_MACHINE_NAME_SIZE + 1] = {};
        std::memcpy(name, row.szName, PJL_MACHINE_NAME_SIZE);
        if (!PrefixEqualsNoCase(name, machineKeyName)) continue;
        if (keyId) *keyId = row.keyId;
        if (modelId) *modelId = row.modelId;
        return TRUE;
    }
    return FALSE;
}

namespace {

void ChooseKeyIds(const PjlMachineTable& table, const DEVOPTION* devOption, const void* optionTable, LONG* keyId,
                  LONG* modelId) {
    // Start from the command file's numbers; the lookup replaces them as a pair only when a row
    // matches.
    LONG key = g_settings.pjlKeyId, model = g_settings.pjlModelId;
    if (devOption != nullptr && optionTable != nullptr) {
        CHAR name[PJL_MACHINE_NAME_SIZE];
        Pjl_MachineKeyName(devOption, optionTable, name);
        Pjl_FindMachineRow(&table, name, &key, &model);
    }
    if (keyId) *keyId = key;
    if (modelId) *modelId = model;
}

}  // namespace

void Pjl_ChooseAesKeyIds(const DEVOPTION* devOption, const void* optionTable, LONG* keyId, LONG* modelId) {
    ChooseKeyIds(g_settings.aesMachines, devOption, optionTable, keyId, modelId);
}

void Pjl_ChooseDesKeyIds(const DEVOPTION* devOption, const void* optionTable, LONG* keyId, LONG* modelId) {
    ChooseKeyIds(g_settings.desMachines, devOption, optionTable, keyId, modelId);
}

// With no method the text stays as it is and its length is returned. Any method other than none
// and DES takes the AES path.
DWORD Pjl_EncryptValueWith(HANDLE hPrinter, int method, BOOL modelHasDeviceKey, LONG keyId, LONG modelId,
                           const DEVOPTION* devOption, BYTE* buffer, DWORD capacity) {
    if (buffer == nullptr || capacity == 0) return 0;
    if (method == PJL_METHOD_NONE) return Pjl_TextLength(buffer, capacity);
    DWORD result;
    if (method == PJL_METHOD_DES) {
        result = Pjl_DesEncryptValue(buffer, capacity, keyId, modelId);
    } else {
        // The device's own key, when the printer uses one, replaces the key row.
        BYTE deviceKey[PJL_DEVICE_KEY_SIZE] = {};
        LPCSTR keyText = nullptr;
        if (modelHasDeviceKey && devOption != nullptr && devOption->nEncryptionKey != 0 &&
            devOption->nEncryptionKeyLen > 0) {
            // Decoding works in place, so it runs on a copy and the device options keep their
            // stored form. If the stored length is too large or the decoded key is empty, keyText
            // stays null and the key row is used.
            std::memcpy(deviceKey, devOption->byEncryptionKey, sizeof deviceKey);
            DWORD stored = static_cast<DWORD>(devOption->nEncryptionKeyLen);
            if (Pjl_DecodeStoredText(hPrinter, deviceKey, stored, sizeof deviceKey) > 0 && deviceKey[0] != 0) {
                deviceKey[sizeof deviceKey - 1] = 0;
                keyText = reinterpret_cast<LPCSTR>(deviceKey);
                // With the device's key text the key number is passed as 0, while the model number
                // still goes along.
                keyId = 0;
            }
        }
        result = Pjl_AesEncryptValue(buffer, capacity, keyText, keyId, modelId);
        std::memset(deviceKey, 0, sizeof deviceKey);
    }
    return Terminated(buffer, result, capacity);
}

// Starts with the device's OpMachine value, then replaces it with the "EncryptionKey" entry of a
// matching machine group, if there is one. Without an OpMachine value the name is left empty.
void Pjl_MachineKeyName(const DEVOPTION* devOption, const void*, CHAR (&name)[PJL_MACHINE_NAME_SIZE]) {
    std::memset(name, 0, sizeof name);
    CHAR value[32];
    if (!Pjl_DevOptionValueName(devOption, "OpMachine", value)) return;
    value[sizeof value - 1] = 0;
    std::memcpy(name, value, sizeof value);
    const ModelData* m = Rdr_Model();
    if (m == nullptr || m->pMachineInfo == nullptr || m->MachineInfoCount <= 1) return;
    // The last record of the array is not searched: a count of 5 gives 4 groups. The entry lists
    // below are treated the same way.
    DWORD groups = static_cast<DWORD>(m->MachineInfoCount - 1);
    for (DWORD g = 0; g < groups && g < 1024; ++g) {
        const MachineInfoGroup& group = m->pMachineInfo[g];
        CHAR groupName[33] = {};
        std::memcpy(groupName, group.szName, sizeof group.szName);
        // An empty group name has to be skipped, because the prefix comparison would match it with
        // any machine.
        if (groupName[0] == 0 || !PrefixEqualsNoCase(groupName, value) || group.pEntries == nullptr) continue;
        // The test for 0 keeps the unsigned subtraction from wrapping to a huge count.
        DWORD entries = group.dwCount > 0 ? group.dwCount - 1 : 0;
        for (DWORD e = 0; e < entries && e < 1024; ++e) {
            CHAR entryName[33] = {};
            std::memcpy(entryName, group.pEntries[e].szName, sizeof group.pEntries[e].szName);
            if (!EqualsNoCase(entryName, "EncryptionKey")) continue;
            std::memset(name, 0, sizeof name);
            // One byte less than the field is copied, so the zero from the clearing above ends the
            // name. A matching group without this entry does not end the search; later groups are
            // still tried.
            std::memcpy(name, group.pEntries[e].szValue, sizeof name - 1);
            return;
        }
    }
}

// The method comes from the current model; the int argument is not used. Each method has its own
// machine table, so the numbers must be chosen after the method is known.
DWORD Pjl_EncryptValue(HANDLE hPrinter, int, const DEVOPTION* devOption, const void* optionTable, BYTE* buffer,
                       DWORD capacity) {
    int method = Pjl_ModelPjlMethod();
    if (method == PJL_METHOD_NONE) return buffer ? Pjl_TextLength(buffer, capacity) : 0;
    LONG key, model;
    if (method == PJL_METHOD_DES)
        Pjl_ChooseDesKeyIds(devOption, optionTable, &key, &model);
    else
        Pjl_ChooseAesKeyIds(devOption, optionTable, &key, &model);
    const ModelData* m = Rdr_Model();
    // Without model data the device's own key is not considered, and the chosen numbers apply.
    BOOL deviceKey = m != nullptr && m->EncryptionKey != 0;
    return Pjl_EncryptValueWith(hPrinter, method, deviceKey, key, model, devOption, buffer, capacity);
}
