// Walking the items of a model-data key, and copying a file text into a fixed field.
#pragma once
#include <cstring>

#include "win/types.h"
#include "zpd_named_values.h"
#include "zpd_reader.h"

// The key's item offsets in index order, with each item's name; false from f stops. The count is
// cut to what the index table can hold inside the file. 0 when the key is absent.
template <class F>
BOOL ForEachKeyItem(ZpdFile* file, LPCSTR key, F&& f, DWORD* pCount = nullptr) {
    if (pCount) *pCount = 0;
    if (!file || !key) return FALSE;
    const DWORD entry = ZpdFindRecord(file, key);
    if (!entry) return FALSE;
    ZpdListHeader header;
    if (!ZpdReadListHeader(file, entry + ZPD_LIST_HEADER_DELTA, &header)) return TRUE;
    DWORD count = header.count;
    if (header.indexTable >= file->imageSize)
        count = 0;
    else if (count > (file->imageSize - header.indexTable) / 4)
        count = (file->imageSize - header.indexTable) / 4;
    if (pCount) *pCount = count;
    for (DWORD i = 0; i < count; ++i) {
        DWORD item = 0, nameAt = 0;
        if (!ZpdRead4(file, header.indexTable + 4 * i, &item) || !ZpdRead4(file, item, &nameAt)) continue;
        CHAR name[ZPD_STRING_BUFFER] = {};
        if (!ZpdReadString(file, nameAt, name)) continue;
        if (!f(item, static_cast<const CHAR*>(name), i)) break;
    }
    return TRUE;
}

// The offset of the key's first item (records without a name: blocks); 0 when the key is absent
// or has no items.
inline DWORD FirstKeyItem(ZpdFile* file, LPCSTR key) { return ZpdFirstKeyItem(file, key); }

// The UTF-16 text of an item (its offset at item + 8); 0 for an empty or unreadable text.
inline BOOL ReadItemText(ZpdFile* file, DWORD item, WCHAR (&text)[ZPD_STRING_BUFFER]) {
    DWORD at = 0;
    return ZpdRead4(file, item + 8, &at) && at && ZpdReadWideString(file, at, text);
}

// Copies text into a field of fieldChars units, NUL included. A text that does not fit is cut at a
// character boundary: never inside a surrogate pair. The rest of the field is cleared.
inline void CopyTextToField(WCHAR* field, DWORD fieldChars, const WCHAR* text) {
    if (!fieldChars) return;
    DWORD n = 0;
    while (text[n] && n + 1 < fieldChars) ++n;
    if (text[n] && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    std::memcpy(field, text, n * sizeof(WCHAR));
    std::memset(field + n, 0, (fieldChars - n) * sizeof(WCHAR));
}

// The same for an 8-bit field (names): cut to fieldChars - 1 bytes.
inline void CopyNameToField(CHAR* field, DWORD fieldChars, const CHAR* name) {
    DWORD n = 0;
    while (name[n] && n + 1 < fieldChars) ++n;
    std::memcpy(field, name, n);
    std::memset(field + n, 0, fieldChars - n);
}

// Names compare without case over the longer of the two lengths: only whole, equal names match.
inline bool SameName(const CHAR* a, const CHAR* b) {
    for (;; ++a, ++b) {
        const CHAR x = (*a >= 'A' && *a <= 'Z') ? static_cast<CHAR>(*a + 32) : *a;
        const CHAR y = (*b >= 'A' && *b <= 'Z') ? static_cast<CHAR>(*b + 32) : *b;
        if (x != y) return false;
        if (!x) return true;
    }
}
