/*
 * Moves passwords between edit boxes and fields of encoded bytes with a separate length, and
 * compares such fields by their decoded text. Reading a field goes through Decode, which works on
 * a local copy and leaves the stored bytes as they are. A length of 0 or less counts as no
 * password, whatever the field's bytes hold.
 */
#include "dialogs/device/password_boxes.h"

#include <cstring>

#include "password_codec.h"
#include "win/codepage.h"
#include "win/user.h"

namespace {

// Size of each working buffer, terminator included, so at most 127 bytes of a field are decoded.
constexpr size_t kRoom = 128;

// Written through volatile, because the compiler could otherwise drop writes to a buffer that is
// not read again.
template <class T, size_t N>
void Wipe(T (&buffer)[N]) {
    for (volatile T& c : buffer) c = 0;
}

// The stored bytes decoded into text (zero-terminated); its length in bytes.
DWORD Decode(HANDLE printer, const BYTE* field, size_t fieldSize, SHORT length, BYTE (&text)[kRoom]) {
    std::memset(text, 0, sizeof text);
    // One byte is kept back for the terminator set below; the clamp on decoded keeps that write
    // inside the buffer.
    const size_t n = fieldSize < kRoom - 1 ? fieldSize : kRoom - 1;
    std::memcpy(text, field, n);
    DWORD decoded = 0;
    if (length > 0) decoded = DecryptUIPassword(printer, text, static_cast<DWORD>(length), static_cast<DWORD>(n));
    if (decoded > n) decoded = static_cast<DWORD>(n);
    text[decoded] = 0;
    return length > 0 ? static_cast<DWORD>(std::strlen(reinterpret_cast<const char*>(text))) : 0;
}

}  // namespace

void StorePasswordBox(HWND dlg, HANDLE printer, int id, int maxChars, BYTE* field, size_t fieldSize, SHORT* length) {
    WCHAR typed[kRoom] = {};
    // The count includes the terminator, hence maxChars + 1.
    GetDlgItemTextW(dlg, id, typed, maxChars + 1 < static_cast<int>(kRoom) ? maxChars + 1 : static_cast<int>(kRoom));
    BYTE buffer[kRoom] = {};
    const size_t room = fieldSize < kRoom ? fieldSize : kRoom;
    WideCharToMultiByte(1252, 0, typed, -1, reinterpret_cast<CHAR*>(buffer), static_cast<int>(room) - 1, nullptr,
                        nullptr);
    const DWORD encoded = EncryptUIPassword(printer, buffer, static_cast<DWORD>(room));
    // If encoding yields nothing, the field keeps its old bytes, but the length becomes 0 and they
    // no longer count.
    if (encoded) {
        std::memset(field, 0, fieldSize);
        std::memcpy(field, buffer, encoded < fieldSize ? encoded : fieldSize);
    }
    *length = static_cast<SHORT>(encoded);
    Wipe(buffer);
    Wipe(typed);
}

void ShowPasswordBox(HWND dlg, HANDLE printer, int id, const BYTE* field, size_t fieldSize, SHORT length) {
    BYTE text[kRoom];
    Decode(printer, field, fieldSize, length, text);
    WCHAR wide[kRoom] = {};
    MultiByteToWideChar(1252, 0, reinterpret_cast<const CHAR*>(text), -1, wide, static_cast<int>(kRoom));
    SetDlgItemTextW(dlg, id, length > 0 ? wide : u"");
    Wipe(text);
    Wipe(wide);
}

bool IsStoredPasswordEmpty(HANDLE printer, const BYTE* field, size_t fieldSize, SHORT length) {
    BYTE text[kRoom];
    const DWORD n = Decode(printer, field, fieldSize, length, text);
    Wipe(text);
    return n == 0;
}

bool SameStoredPassword(HANDLE printer, const BYTE* a, SHORT lengthA, const BYTE* b, SHORT lengthB, size_t fieldSize) {
    BYTE first[kRoom], second[kRoom];
    const DWORD n = Decode(printer, a, fieldSize, lengthA, first);
    const DWORD m = Decode(printer, b, fieldSize, lengthB, second);
    // memcmp runs only for equal lengths; two empty passwords compare as the same.
    const bool same = n == m && std::memcmp(first, second, n) == 0;
    Wipe(first);
    Wipe(second);
    return same;
}

void StoreEmptyPassword(HANDLE printer, BYTE* field, size_t fieldSize, SHORT* length) {
    BYTE buffer[kRoom] = {};
    const size_t room = fieldSize < kRoom ? fieldSize : kRoom;
    const DWORD encoded = EncryptUIPassword(printer, buffer, static_cast<DWORD>(room));
    // Cleared first, so no bytes of a longer old password remain behind the new ones.
    std::memset(field, 0, fieldSize);
    std::memcpy(field, buffer, encoded < fieldSize ? encoded : fieldSize);
    *length = static_cast<SHORT>(encoded);
}

void WipePasswordBox(HWND dlg, int id) {
    if (HWND box = GetDlgItem(dlg, id)) SetWindowTextW(box, u"");
}
