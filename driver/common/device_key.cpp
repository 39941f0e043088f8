// The device's own encryption key, stored encoded in DEVOPTION.
#include <cstring>

#include "devoption.h"
#include "password_codec.h"

// Copies a key into a zeroed buffer, encodes it in place and stores the result with its length in
// DEVOPTION.
static_assert(sizeof(DEVOPTION::byEncryptionKey) == UI_ENC_KEY_CAPACITY);

int SetEncryptedDeviceKey(HANDLE hPrinter, const BYTE* key, DWORD length, int kind, DEVOPTION* devOption) {
    if (devOption == nullptr) return 0;
    BYTE buffer[UI_ENC_KEY_CAPACITY] = {};
    // Takes at most UI_ENC_DES_LENGTH bytes; a shorter key leaves zeros behind it, and a null key
    // encodes as zeros throughout.
    if (key != nullptr) std::memcpy(buffer, key, length < UI_ENC_DES_LENGTH ? length : UI_ENC_DES_LENGTH);
    DWORD encoded = EncryptUIPassword(hPrinter, buffer, sizeof buffer);
    if (encoded != 0 && encoded <= sizeof devOption->byEncryptionKey) {
        std::memcpy(devOption->byEncryptionKey, buffer, encoded);
        devOption->nEncryptionKeyLen = static_cast<SHORT>(encoded);
    }
    devOption->nEncryptionKey = (kind == 2 && encoded > 0) ? 1 : 0;
    std::memset(buffer, 0, sizeof buffer);
    return 0;
}
