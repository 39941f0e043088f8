// The constraint data file "ZELTOR_C.ZPD": a 240-byte header and four arrays (relation records,
// names, values, pairs), read once at start-up into one in-memory row per relation record. The
// rows and their arrays are process-wide and read-only until FreeConstraintData.
#pragma once
#include <cstddef>

#include "win/types.h"

#define CONSTRAINT_FILE_NAME u"ZELTOR_C.ZPD"
#define CONSTRAINT_VERSION_KEY "Ver_Cst"
#define CONSTRAINT_TEXT_CHARS 66

// The kinds of relation the constraint engine knows; the file holds its records sorted by kind.
#define CONSTRAINT_KIND_FORCE 1022
#define CONSTRAINT_KIND_REFUSE 1023
#define CONSTRAINT_KIND_HINT 1024
#define CONSTRAINT_KIND_PER_PAGE 1025

struct ConstraintDataHeader {
    DWORD dwRecordCount;
    DWORD dwRecordOffset;
    DWORD reserved1;
    DWORD dwNameCount;
    DWORD dwNameOffset;
    DWORD reserved2;
    DWORD dwValueCount;
    DWORD dwValueOffset;
    DWORD reserved3;
    DWORD dwPairCount;
    DWORD dwPairOffset;
    DWORD reserved4;
    CHAR szVersionKey[64];  // "Ver_Cst" when the header carries a version
    CHAR szVersionText[128];
};

// A text of the constraint data, 66 UTF-16 units: a feature name, an item text and an operator.
struct ConstraintText {
    WCHAR szFeature[32];
    WCHAR szItem[32];
    DWORD dwOperator;
};

struct ConstraintPair {
    LONG nFirst;   // an action code ...
    LONG nSecond;  // ... and its value
};

#pragma pack(push, 1)
// A relation record as the file holds it, 292 bytes.
struct ConstraintFileRecord {
    DWORD dwKind;
    BYTE byNameCount;
    BYTE reserved1[7];
    LONG nValueCount;
    BYTE reserved2[4];
    ConstraintText FirstText;
    ConstraintText SecondText;
    BYTE byPairCount;
    BYTE reserved3[7];
};
#pragma pack(pop)

// One relation in memory; its names, values and pairs are the runs of the three arrays that
// follow the runs of the rows before it.
struct ConstraintDataEntry {
    DWORD dwKind;
    BYTE byNameCount;
    ConstraintText* pNames;
    LONG nValueCount;
    LONG* pValues;
    ConstraintText FirstText;
    ConstraintText SecondText;
    BYTE byPairCount;
    ConstraintPair* pPairs;
};

static_assert(sizeof(ConstraintDataHeader) == 240 && offsetof(ConstraintDataHeader, szVersionKey) == 48 &&
              offsetof(ConstraintDataHeader, szVersionText) == 112);
static_assert(sizeof(ConstraintText) == 2 * CONSTRAINT_TEXT_CHARS);
static_assert(sizeof(ConstraintFileRecord) == 292 && offsetof(ConstraintFileRecord, nValueCount) == 12 &&
              offsetof(ConstraintFileRecord, FirstText) == 20 && offsetof(ConstraintFileRecord, SecondText) == 152 &&
              offsetof(ConstraintFileRecord, byPairCount) == 284);
static_assert(sizeof(ConstraintDataEntry) == (sizeof(void*) == 8 ? 312 : 292));

// The rows and their arrays, as loaded; the header says how many rows there are.
struct ConstraintDataSet {
    ConstraintDataEntry* pRows;
    ConstraintText* pNames;
    LONG* pValues;
    ConstraintPair* pPairs;
};
extern ConstraintDataSet ConstraintData;

// Reads "ZELTOR_C.ZPD" from the folder of module into header and the rows. A missing file, no
// memory, or a file whose counts and offsets do not fit inside it leaves the empty set.
void LoadConstraintDataFile(HINSTANCE module, ConstraintDataHeader* header);
// The same from a given path.
void LoadConstraintDataFromPath(LPCWSTR path, ConstraintDataHeader* header);
// Frees what exists and makes one zero row with one zero name, value and pair; the header is cleared.
void LoadEmptyConstraintData(ConstraintDataHeader* header);
// Frees the rows and arrays, clears the pointers and the whole header.
void FreeConstraintData(ConstraintDataHeader* header);
