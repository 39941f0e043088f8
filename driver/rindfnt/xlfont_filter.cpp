// The font filter: the items of the model data's "XLUserDeviceFont" section, each a font name and an
// enable word. The section is outside input: its count and offsets are checked against the file.
#include "win/memory.h"
#include "xlfont_list.h"
#include "zpd_reader.h"

namespace {

char FoldCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool SameName(const CHAR* a, const CHAR* b, size_t max) {
    for (size_t i = 0; i < max; ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
        if (!a[i]) return true;
    }
    return true;
}

}  // namespace

BOOL XLFontReadFilter(LPCWSTR dataFile, XLFontFilterItem** items, WORD* count, BOOL* loaded) {
    *items = nullptr;
    *count = 0;
    *loaded = FALSE;
    ZpdFile* file = ZpdOpen(dataFile);
    if (!file) return FALSE;
    BOOL ok = TRUE;
    DWORD entry = ZpdFindRecord(file, "XLUserDeviceFont");
    if (entry) {
        *loaded = TRUE;
        ZpdListHeader header{};
        if (entry <= 0xFFFFFFFFu - ZPD_LIST_HEADER_DELTA &&
            ZpdReadListHeader(file, entry + ZPD_LIST_HEADER_DELTA, &header) && header.count) {
            // Each item needs its 4-byte index entry inside the file, and the list's count is 16-bit.
            DWORD n = header.count;
            if (file->image && n > file->imageSize / 4) n = file->imageSize / 4;
            if (n > 0xFFFF) n = 0xFFFF;
            auto* list = n ? static_cast<XLFontFilterItem*>(GlobalAlloc(GPTR, n * sizeof(XLFontFilterItem))) : nullptr;
            if (n && !list) {
                ok = FALSE;
                *loaded = FALSE;
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            } else {
                WORD kept = 0;
                for (DWORD i = 0; i < n; ++i) {
                    ULONGLONG at = static_cast<ULONGLONG>(header.indexTable) + 4ull * i;
                    DWORD itemOffset = 0;
                    if (at > 0xFFFFFFFFull || !ZpdRead4(file, static_cast<DWORD>(at), &itemOffset) || !itemOffset)
                        continue;
                    XLFontFilterItem item{};
                    if (!ZpdRead36(file, itemOffset, &item)) continue;
                    item.szName[sizeof item.szName - 1] = 0;
                    list[kept++] = item;
                }
                *items = list;
                *count = kept;
            }
        }
    }
    ZpdClose(file);
    return ok;
}

BOOL XLFontPassesFilter(const XLFontFilterItem* items, WORD count, LPCSTR name) {
    if (!items) return TRUE;
    for (WORD i = 0; i < count; ++i)
        if (SameName(items[i].szName, name, sizeof items[i].szName)) return items[i].dwEnable != 0;
    return TRUE;
}
