/*
 * Looks up a named text value in a data file: the key leads to its list header, the header to an
 * index table, and that table's first entry to the block of records, which is searched in order.
 * The first matching name wins.
 */
#include "zpd_named_values.h"

#include <cstring>

namespace {

constexpr DWORD kRecordSize = 288;

}  // namespace

DWORD ZpdFirstKeyItem(ZpdFile* file, LPCSTR key) {
    const DWORD entry = file && key ? ZpdFindRecord(file, key) : 0;
    ZpdListHeader header;
    DWORD item = 0;
    // ZpdRead4 also succeeds past the end of the file; item then stays 0, which means no item.
    if (!entry || !ZpdReadListHeader(file, entry + ZPD_LIST_HEADER_DELTA, &header) || header.count == 0 ||
        !ZpdRead4(file, header.indexTable, &item))
        return 0;
    return item;
}

BOOL ZpdReadNamedValue(ZpdFile* file, LPCSTR key, LPCSTR name, CHAR (&value)[257]) {
    const DWORD item = ZpdFirstKeyItem(file, key);
    DWORD count = 0, records = 0;
    if (!item || !name || !ZpdRead4(file, item, &count) || !ZpdRead4(file, item + 8, &records)) return FALSE;
    // With an imageSize of 1000 and records at 400, room is 600 / 288 = 2, so a count of 5 becomes
    // 2.
    const DWORD room = records < file->imageSize ? (file->imageSize - records) / kRecordSize : 0;
    if (count > room) count = room;
    for (DWORD i = 0; i < count; ++i) {
        BYTE rec[kRecordSize];
        if (ZpdReadAt(file, rec, sizeof rec, records + kRecordSize * i) != sizeof rec) return FALSE;
        // A name may fill all 32 bytes without a NUL; the 33rd byte ends it for the comparison.
        CHAR own[33] = {};
        std::memcpy(own, rec, 32);
        if (!ZpdSameText(own, name)) continue;
        std::memcpy(value, rec + 32, 256);
        value[256] = 0;
        return TRUE;
    }
    return FALSE;
}
