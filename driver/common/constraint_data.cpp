/*
 * Loads the constraint file into one process-wide set of rows that point into shared name, value
 * and pair arrays. Control runs from the module's folder to a path, then to a bounds-checked read
 * that builds everything in local arrays and publishes them to ConstraintData as its last step.
 * When any step fails, the local arrays are freed and an all-zero set takes their place. Each load
 * frees the previous set first, so pointers taken from it are dead afterwards. No lock guards the
 * set, so callers must keep loading and freeing apart from reading.
 */
#include "constraint_data.h"

#include <cstring>

#include "win/memory.h"
#include "win/modules.h"
#include "zpd_reader.h"

ConstraintDataSet ConstraintData = {};

namespace {

void* AllocArray(unsigned long long count, size_t element) {
    // Every array gets at least one element, so a row's pointers always point into a block.
    const unsigned long long bytes = (count == 0 ? 1 : count) * element;
    // GPTR zeroes the block, which is what makes the empty set's row, texts and values read as 0.
    return GlobalAlloc(GPTR, static_cast<SIZE_T>(bytes));
}

void Free(void* block) {
    if (block != nullptr) GlobalFree(block);
}

// An array of count elements at offset lies wholly inside the file.
bool Fits(DWORD count, DWORD offset, size_t element, DWORD fileSize) {
    // The offset of an empty array is ignored, so it may be 0 or anything else.
    if (count == 0) return true;
    // Offset 0 is where the header lies, so no array may start there. The 64-bit product matters:
    // 0x40000000 values of 4 bytes would wrap to 0 in 32 bits and pass. Ten 292-byte records at
    // offset 240 need a file of at least 3160 bytes.
    return offset != 0 && offset + static_cast<unsigned long long>(count) * element <= fileSize;
}

// Reads a whole array; false when the file gives fewer bytes.
bool ReadArray(ZpdFile* file, void* dest, DWORD count, DWORD offset, size_t element) {
    if (count == 0) return true;
    const unsigned long long bytes = static_cast<unsigned long long>(count) * element;
    if (bytes > 0xFFFFFFFFull) return false;
    return ZpdReadAt(file, dest, static_cast<DWORD>(bytes), offset) == bytes;
}

// Holds the blocks while they are being built. There is no destructor, so each path must either
// call FreeAll or hand the pointers on. The null initial values let FreeAll run after a partial
// allocation.
struct Arrays {
    ConstraintFileRecord* records = nullptr;
    ConstraintDataEntry* rows = nullptr;
    ConstraintText* names = nullptr;
    LONG* values = nullptr;
    ConstraintPair* pairs = nullptr;

    bool Allocate(const ConstraintDataHeader& h) {
        records = static_cast<ConstraintFileRecord*>(AllocArray(h.dwRecordCount, sizeof(ConstraintFileRecord)));
        rows = static_cast<ConstraintDataEntry*>(AllocArray(h.dwRecordCount, sizeof(ConstraintDataEntry)));
        names = static_cast<ConstraintText*>(AllocArray(h.dwNameCount, sizeof(ConstraintText)));
        values = static_cast<LONG*>(AllocArray(h.dwValueCount, sizeof(LONG)));
        pairs = static_cast<ConstraintPair*>(AllocArray(h.dwPairCount, sizeof(ConstraintPair)));
        return records && rows && names && values && pairs;
    }
    void FreeAll() {
        Free(records);
        Free(rows);
        Free(names);
        Free(values);
        Free(pairs);
        *this = Arrays();
    }
};

// The records' own counts cut each array into consecutive runs; together they must stay inside
// the counts of the header.
bool RunsFit(const ConstraintDataHeader& h, const ConstraintFileRecord* records) {
    // Sums are 64-bit so that large counts can't wrap below the header's limits. A negative value
    // count is refused because it would move the values cursor backwards.
    unsigned long long names = 0, values = 0, pairs = 0;
    for (DWORD k = 0; k < h.dwRecordCount; ++k) {
        if (records[k].nValueCount < 0) return false;
        names += records[k].byNameCount;
        values += static_cast<unsigned long long>(records[k].nValueCount);
        pairs += records[k].byPairCount;
    }
    return names <= h.dwNameCount && values <= h.dwValueCount && pairs <= h.dwPairCount;
}

// Header and global set are written only on success; a false return leaves both as they were.
bool LoadFrom(ZpdFile* file, ConstraintDataHeader* header) {
    ConstraintDataHeader h = {};
    if (ZpdReadAt(file, &h, sizeof(h), 0) != sizeof(h)) return false;
    h.szVersionKey[sizeof(h.szVersionKey) - 1] = 0;
    h.szVersionText[sizeof(h.szVersionText) - 1] = 0;
    const DWORD size = file->imageSize;
    if (!Fits(h.dwRecordCount, h.dwRecordOffset, sizeof(ConstraintFileRecord), size) ||
        !Fits(h.dwNameCount, h.dwNameOffset, sizeof(ConstraintText), size) ||
        !Fits(h.dwValueCount, h.dwValueOffset, sizeof(LONG), size) ||
        !Fits(h.dwPairCount, h.dwPairOffset, sizeof(ConstraintPair), size))
        return false;

    // Allocation comes after the Fits checks, so the file's size bounds the counts.
    Arrays a;
    if (!a.Allocate(h) ||
        !ReadArray(file, a.records, h.dwRecordCount, h.dwRecordOffset, sizeof(ConstraintFileRecord)) ||
        !ReadArray(file, a.names, h.dwNameCount, h.dwNameOffset, sizeof(ConstraintText)) ||
        !ReadArray(file, a.values, h.dwValueCount, h.dwValueOffset, sizeof(LONG)) ||
        !ReadArray(file, a.pairs, h.dwPairCount, h.dwPairOffset, sizeof(ConstraintPair)) || !RunsFit(h, a.records)) {
        a.FreeAll();
        return false;
    }

    // These cursors hand out the runs. With name counts 2, 0 and 3, the rows' pNames start at
    // elements 0, 2 and 2, and RunsFit has made sure that at least 5 names exist.
    ConstraintText* names = a.names;
    LONG* values = a.values;
    ConstraintPair* pairs = a.pairs;
    for (DWORD k = 0; k < h.dwRecordCount; ++k) {
        const ConstraintFileRecord& record = a.records[k];
        ConstraintDataEntry& row = a.rows[k];
        row.dwKind = record.dwKind;
        row.byNameCount = record.byNameCount;
        row.nValueCount = record.nValueCount;
        row.byPairCount = record.byPairCount;
        std::memcpy(&row.FirstText, &record.FirstText, sizeof(ConstraintText));
        std::memcpy(&row.SecondText, &record.SecondText, sizeof(ConstraintText));
        row.pNames = names;
        row.pValues = values;
        row.pPairs = pairs;
        names += record.byNameCount;
        values += record.nValueCount;
        pairs += record.byPairCount;
    }
    // The rows hold copies of both texts and point only into the other three arrays, so the
    // records can go.
    Free(a.records);
    *header = h;
    ConstraintData = {a.rows, a.names, a.values, a.pairs};
    return true;
}

}  // namespace

// Can be called repeatedly or before any load, since null pointers are skipped and the set is
// nulled afterwards.
void FreeConstraintData(ConstraintDataHeader* header) {
    Free(ConstraintData.pRows);
    Free(ConstraintData.pNames);
    Free(ConstraintData.pValues);
    Free(ConstraintData.pPairs);
    ConstraintData = {};
    if (header != nullptr) std::memset(header, 0, sizeof(*header));
}

// The header's record count stays 0 although one row exists. If memory runs out, the set's
// pointers stay null.
void LoadEmptyConstraintData(ConstraintDataHeader* header) {
    FreeConstraintData(header);
    ConstraintDataHeader empty = {};
    Arrays a;
    if (!a.Allocate(empty)) {
        a.FreeAll();
        return;
    }
    Free(a.records);
    a.rows[0].pNames = a.names;
    a.rows[0].pValues = a.values;
    a.rows[0].pPairs = a.pairs;
    ConstraintData = {a.rows, a.names, a.values, a.pairs};
}

// A null header returns before anything is freed, so the current set survives.
void LoadConstraintDataFromPath(LPCWSTR path, ConstraintDataHeader* header) {
    if (header == nullptr) return;
    FreeConstraintData(header);
    ZpdFile* file = path != nullptr ? ZpdOpen(path) : nullptr;
    if (file == nullptr) {
        LoadEmptyConstraintData(header);
        return;
    }
    const bool loaded = LoadFrom(file, header);
    ZpdClose(file);
    if (!loaded) LoadEmptyConstraintData(header);
}

void LoadConstraintDataFile(HINSTANCE module, ConstraintDataHeader* header) {
    if (header == nullptr) return;
    WCHAR path[MAX_PATH + 1] = {};
    // A path that doesn't fit is cut and returns the full buffer size, 261, which the length >
    // MAX_PATH test below catches.
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH + 1);
    // The file lies beside the module: its folder, then the file name.
    DWORD folder = 0;
    for (DWORD i = 0; i < length && i <= MAX_PATH; ++i)
        if (path[i] == u'\\' || path[i] == u'/') folder = i + 1;
    // The name takes 13 units with its NUL, so the folder part may be at most 248 units long.
    constexpr WCHAR kName[] = CONSTRAINT_FILE_NAME;
    const DWORD nameLength = sizeof(kName) / sizeof(WCHAR);  // with its NUL
    if (length == 0 || length > MAX_PATH || folder == 0 || folder + nameLength > MAX_PATH + 1) {
        FreeConstraintData(header);
        LoadEmptyConstraintData(header);
        return;
    }
    std::memcpy(path + folder, kName, sizeof(kName));
    LoadConstraintDataFromPath(path, header);
}
