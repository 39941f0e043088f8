// Reading the model-data file for the builders of the built-in defaults: key lists checked against
// the file, item heads, names and texts, and the little-endian field writes of packed records.
#include "defaults_internal.h"

namespace defaults_detail {

// Turns offsets found in the model-data file into checked names, texts and records, and moves
// numbers and texts in and out of packed fields. FindKeyItems fills a KeyItems, ItemOffset picks
// an item from it, ReadItemHead gets the item's own offsets, and ReadName or ReadText follows
// those. Offset 0 means "none" throughout, so the result of one step can go straight into the
// next, which then fails. Nothing is kept between calls; the write helpers touch only the field
// they are given.
bool SameName(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const char fa = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
        const char fb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
        if (fa != fb) return false;
        if (fa == 0) return true;
    }
}

bool FindKeyItems(ZpdFile* file, const char* key, KeyItems* items) {
    if (file == nullptr || key == nullptr || items == nullptr) return false;
    *items = KeyItems{};
    // The list header stands at a fixed distance from the key's entry, so one lookup serves both
    // reads.
    const DWORD entry = ZpdFindRecord(file, key);
    if (!ZpdReadKeyEntry(file, entry, &items->key)) return false;
    if (!ZpdReadListHeader(file, entry + ZPD_LIST_HEADER_DELTA, &items->header)) return false;
    items->entry = entry;
    // An index table that does not fit in the file is read as no items at all.
    const unsigned long long end =
        static_cast<unsigned long long>(items->header.indexTable) + 4ull * items->header.count;
    // The end is summed in 64 bits: a table at 0xFFFFFFF0 with 8 entries ends at 0x100000010 and
    // is refused, where a 32-bit sum would wrap to 0x10 and pass. The key still counts as found,
    // with an empty list.
    if (items->header.count != 0 && (items->header.indexTable == 0 || end > file->imageSize)) items->header.count = 0;
    return true;
}

DWORD ItemOffset(ZpdFile* file, const KeyItems& items, DWORD i) {
    if (i >= items.header.count) return 0;
    DWORD offset = 0;
    if (!ZpdRead4(file, items.header.indexTable + 4 * i, &offset)) return 0;
    return offset;
}

bool ReadWhole(ZpdFile* file, DWORD offset, void* dest, DWORD size) {
    if (file == nullptr || offset == 0) return false;
    if (static_cast<unsigned long long>(offset) + size > file->imageSize) return false;
    // A short read is a failure too, so a caller never works on a half-filled record.
    return ZpdReadAt(file, dest, size, offset) == size;
}

bool ReadItemHead(ZpdFile* file, DWORD offset, ItemHead* head) { return ReadWhole(file, offset, head, sizeof(*head)); }

bool ReadName(ZpdFile* file, DWORD offset, char* dest, DWORD size) {
    if (size == 0) return false;
    dest[0] = 0;
    if (offset == 0) return false;
    CHAR staging[ZPD_STRING_BUFFER];
    if (!ZpdReadString(file, offset, staging)) return false;
    const size_t length = std::strlen(staging);
    // A name that is too long is refused, not cut, since a cut name could match a different one.
    // With size 32, 31 characters fit.
    if (length >= size) return false;
    std::memcpy(dest, staging, length + 1);
    return true;
}

bool ReadText(ZpdFile* file, DWORD offset, WCHAR* dest, DWORD maxChars) {
    if (offset == 0) return false;
    WCHAR staging[ZPD_STRING_BUFFER];
    if (!ZpdReadWideString(file, offset, staging)) return false;
    DWORD length = 0;
    while (staging[length] != 0 && length < maxChars) ++length;
    if (length == 0) return false;
    std::memcpy(dest, staging, length * sizeof(WCHAR));
    dest[length] = 0;
    return true;
}

bool DefaultName(ZpdFile* file, const char* key, char (&name)[128]) {
    return ZpdReadDefaultName(file, key, name, sizeof(name)) != FALSE && name[0] != 0;
}

void PutLE(BYTE* field, DWORD width, LONGLONG value) {
    for (DWORD i = 0; i < width && i < 8; ++i) field[i] = static_cast<BYTE>(static_cast<ULONGLONG>(value) >> (8 * i));
}

LONGLONG GetLE(const BYTE* field, DWORD width, bool isSigned) {
    ULONGLONG v = 0;
    for (DWORD i = 0; i < width && i < 8; ++i) v |= static_cast<ULONGLONG>(field[i]) << (8 * i);
    // Extends the sign of a narrow field: the bytes FE FF give 0xFFFE, bit 15 is set, and filling
    // the bits from 16 up makes it -2.
    if (isSigned && width < 8 && (v >> (8 * width - 1)) & 1) v |= ~0ull << (8 * width);
    return static_cast<LONGLONG>(v);
}

void PutWide(BYTE* field, DWORD fieldChars, const WCHAR* text) {
    if (fieldChars == 0) return;
    std::memset(field, 0, fieldChars * sizeof(WCHAR));
    for (DWORD i = 0; text != nullptr && text[i] != 0 && i + 1 < fieldChars; ++i)
        std::memcpy(field + i * sizeof(WCHAR), &text[i], sizeof(WCHAR));
}

void PutNarrow(BYTE* field, DWORD fieldBytes, const char* text) {
    if (fieldBytes == 0) return;
    std::memset(field, 0, fieldBytes);
    for (DWORD i = 0; text != nullptr && text[i] != 0 && i + 1 < fieldBytes; ++i) field[i] = static_cast<BYTE>(text[i]);
}

}  // namespace defaults_detail
