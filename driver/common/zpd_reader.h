// Reader of the driver's keyed data files (*.ZPD): the whole file is held in memory and every
// record, item and string is reached through 32-bit offsets from the start of the file.
// All readers return 1 for success and 0 for failure; a failed reader leaves its destination
// as it was. A data file is outside input: no read leaves the file's image or the destination.
#pragma once
#include "win/types.h"

// Limits of the strings in a data file (characters before the NUL).
#define ZPD_STRING_MAX 290
#define ZPD_LONG_STRING_MAX 450
// Destinations that hold the longest string with its NUL.
#define ZPD_STRING_BUFFER (ZPD_STRING_MAX + 1)
#define ZPD_LONG_STRING_BUFFER (ZPD_LONG_STRING_MAX + 1)

// Offset of the first key entry, behind the 8-byte file header.
#define ZPD_FIRST_KEY_OFFSET 8
// The list header stands behind the key entry, the range record behind the list header.
#define ZPD_LIST_HEADER_DELTA 52
#define ZPD_RANGE_DELTA 64
// Key flag tested by the display-list loader.
#define ZPD_KEY_FLAG_DISPLAY_LIST 0x100

struct ZpdKeyIndex;

// The open file, owned by the caller between ZpdOpen and ZpdClose.
struct ZpdFile {
    HANDLE file;               // open for reading with read sharing
    WCHAR path[MAX_PATH + 1];  // as given to ZpdOpen, cut at 260 characters
    const BYTE* image;         // the whole file, or null: reads then go to the file
    DWORD imageSize;           // file size when opened
    BOOL mapped;               // the image is a view of the file (else a block of its own)
    ZpdKeyIndex* keys;         // key names to entries, built once at open; null: walk the chain
};

struct ZpdFileHeader {
    DWORD reserved;      // not interpreted
    DWORD directoryEnd;  // key entries lie below this offset
};

struct ZpdKeyEntry {
    CHAR name[32];        // NUL-terminated inside the field
    DWORD firstTextItem;  // first item of a chained text list, 0 when none
    DWORD reserved1;      // not interpreted
    DWORD reserved2;      // not interpreted
    DWORD flags;
    DWORD next;  // next entry; the chain ends at or past the directory end
};

struct ZpdListHeader {
    DWORD count;
    DWORD defaultItem;  // record of the items' kind; its first word is the default's name
    DWORD indexTable;   // count 32-bit item offsets, in list order
};

struct ZpdRangeRecord {
    LONG minimum2;
    LONG maximum2;
    BYTE reserved[28];
    LONG minimum;
    LONG maximum;
    LONG defaultValue;
};

struct ZpdTextItem {
    DWORD name;   // 8-bit name
    DWORD text8;  // 8-bit text, for keys whose texts are 8-bit
    DWORD text;   // UTF-16 display text
    DWORD next;   // next item of a chained list
};

struct ZpdOptionItem {
    DWORD name;
    DWORD reserved;
    DWORD text;  // UTF-16 display text
    LONG value;
    DWORD word16;  // meaning fixed per key
    DWORD word20;
    DWORD word24;  // the input-tray list's switch
    CHAR parameter[128];
};

// The first 28 bytes of an option item alone: the tab-paper size list's item.
struct ZpdTabPaperItem {
    DWORD name;
    DWORD reserved;
    DWORD text;
    LONG value;
    DWORD word16;
    DWORD word20;
    DWORD word24;
};

struct ZpdShortOptionItem {
    DWORD name;
    DWORD reserved;
    DWORD text;
    LONG value;
    CHAR parameter[128];
    DWORD reserved2;
};

// A setting key's one index entry points to this block; the pairs lie back to back.
struct ZpdSettingBlock {
    DWORD count;
    DWORD reserved;
    DWORD pairs;
};

struct ZpdSettingPair {
    CHAR name[32];
    CHAR value[32];
};

static_assert(sizeof(ZpdFileHeader) == 8);
static_assert(sizeof(ZpdKeyEntry) == 52 && offsetof(ZpdKeyEntry, firstTextItem) == 32 &&
              offsetof(ZpdKeyEntry, flags) == 44 && offsetof(ZpdKeyEntry, next) == 48);
static_assert(sizeof(ZpdListHeader) == 12);
static_assert(sizeof(ZpdRangeRecord) == 48 && offsetof(ZpdRangeRecord, minimum) == 36 &&
              offsetof(ZpdRangeRecord, maximum) == 40 && offsetof(ZpdRangeRecord, defaultValue) == 44);
static_assert(sizeof(ZpdTextItem) == 16 && offsetof(ZpdTextItem, text) == 8);
static_assert(sizeof(ZpdOptionItem) == 156 && offsetof(ZpdOptionItem, value) == 12 &&
              offsetof(ZpdOptionItem, word24) == 24 && offsetof(ZpdOptionItem, parameter) == 28);
static_assert(sizeof(ZpdTabPaperItem) == 28);
static_assert(sizeof(ZpdShortOptionItem) == 148 && offsetof(ZpdShortOptionItem, parameter) == 16 &&
              offsetof(ZpdShortOptionItem, reserved2) == 144);
static_assert(sizeof(ZpdSettingBlock) == 12);
static_assert(sizeof(ZpdSettingPair) == 64 && offsetof(ZpdSettingPair, value) == 32);

// Result of ZpdReadAt when a read from the file itself fails.
#define ZPD_READ_FAILED 0xFFFFFFFFu

// Opens the file and reads it whole into memory; null when it cannot be opened.
ZpdFile* ZpdOpen(LPCWSTR path);
void ZpdClose(ZpdFile* file);

// Copies up to count bytes at offset; the number copied, 0 at or past the end,
// ZPD_READ_FAILED when reading the file itself fails.
DWORD ZpdReadAt(ZpdFile* file, void* dest, DWORD count, DWORD offset);

// Offset of the key entry named name (whole name, case-blind), 0 when absent.
DWORD ZpdFindRecord(ZpdFile* file, LPCSTR name);

// Names and values of the data files: equal without regard to (ASCII) case over the whole text.
bool ZpdSameText(const char* a, const char* b);

BOOL ZpdReadKeyEntry(ZpdFile* file, DWORD offset, ZpdKeyEntry* dest);
BOOL ZpdReadListHeader(ZpdFile* file, DWORD offset, ZpdListHeader* dest);

// Fixed-size reads. ZpdRead4 and ZpdReadBytes fail only when reading the file fails; the others
// succeed when at least one byte was copied (a read across the end copies what is there).
BOOL ZpdRead4(ZpdFile* file, DWORD offset, void* dest4);
BOOL ZpdReadBytes(ZpdFile* file, DWORD offset, DWORD count, void* dest);
BOOL ZpdRead16(ZpdFile* file, DWORD offset, void* dest16);
BOOL ZpdRead36(ZpdFile* file, DWORD offset, void* dest36);
BOOL ZpdRead148(ZpdFile* file, DWORD offset, void* dest148);
BOOL ZpdRead156(ZpdFile* file, DWORD offset, void* dest156);
BOOL ZpdRead324(ZpdFile* file, DWORD offset, void* dest324);

// Reads the range record at offset (entry + 64) into {maximum, minimum, default}; fails as a
// whole, leaving result, when any part of the record is missing.
BOOL ZpdReadTriple(ZpdFile* file, DWORD offset, LONG (&result)[3]);

// The 8-bit string at offset with its NUL (at most 290 characters). Fails when no NUL comes
// within 291 bytes, when a read from the file fails, or when the string with its NUL does not
// fit destSize. An empty string succeeds.
BOOL ZpdReadString(ZpdFile* file, DWORD offset, CHAR* dest, DWORD destSize);

// The UTF-16 text at offset with its NUL, at most 290 (long: 450) units before it. Fails for an
// empty text, for a text without a NUL within the limit, and when it does not fit destCount units.
BOOL ZpdReadWideString(ZpdFile* file, DWORD offset, WCHAR* dest, DWORD destCount);
BOOL ZpdReadLongWideString(ZpdFile* file, DWORD offset, WCHAR* dest, DWORD destCount);

template <DWORD N>
inline BOOL ZpdReadString(ZpdFile* file, DWORD offset, CHAR (&dest)[N]) {
    return ZpdReadString(file, offset, dest, N);
}
template <DWORD N>
inline BOOL ZpdReadWideString(ZpdFile* file, DWORD offset, WCHAR (&dest)[N]) {
    return ZpdReadWideString(file, offset, dest, N);
}
template <DWORD N>
inline BOOL ZpdReadLongWideString(ZpdFile* file, DWORD offset, WCHAR (&dest)[N]) {
    return ZpdReadLongWideString(file, offset, dest, N);
}

// The name of the key's default option. Clears size bytes of dest first; fails when the key is
// absent, has no default, or the name has size - 1 characters or more.
BOOL ZpdReadDefaultName(ZpdFile* file, LPCSTR key, CHAR* dest, DWORD size);

// Decimal number: blanks (spaces) skipped, one optional sign, digits up to the first non-digit;
// built in 32 bits with wrap-around, 0 when there are no digits.
LONG ParseDecimal(LPCSTR text);
