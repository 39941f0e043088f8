// The records of the MIB queries: the caller's items and blocks, and the read-only request tables.
#pragma once
#include "device_query_records.h"
#include "win/types.h"

// Fixes the memory layout shared by the queries, their callers and the constant tables. Result
// blocks start with a header whose pointers lead to entries in the same allocation, and request
// records pair OID texts with counted arrays that the queries loop over. The size checks hold the
// result layout steady between 32-bit and 64-bit builds.
struct OverlayEntry {
    CHAR szColumn4[128];
    CHAR szColumn3[128];  // the overlay's name
    CHAR szLocation[32];
};
struct OverlayInfo {
    LONG nCount;
    OverlayEntry* pEntries;  // the block's byte 16
#if !(defined(__LP64__) || defined(_WIN64))
    // With 4-byte pointers, 4 + 4 + 8 gives the same 16 bytes that alignment gives a 64-bit build.
    BYTE reserved[8];
#endif
};
static_assert(sizeof(OverlayEntry) == 288 && sizeof(OverlayInfo) == 16);

struct ProfileEntry {
    CHAR szColumn3[128];
    CHAR szColumn4[128];
    CHAR szLocation[32];
    LONG nColorSpace;
};
// An entry can stand in more than one list, each time as its own copy.
struct ProfileListHead {
    LONG nCount;
    ProfileEntry* pEntries;
#if !(defined(__LP64__) || defined(_WIN64))
    BYTE reserved[8];
#endif
};
struct ProfileInfo {
    ProfileListHead lists[3];
};
static_assert(sizeof(ProfileEntry) == 292 && sizeof(ProfileListHead) == 16 && sizeof(ProfileInfo) == 48);

// The row type is not recorded: each reader casts pRows to the type its table uses, such as
// MibOptionDef or MrkSupItem.
struct MibTableHeader {
    LONG nCount;
    const void* pRows;
};
struct MibCodeName {
    CHAR szName[32];
    LONG nCode;
};
// A row passes when the number read under szBaseOid equals one of the nCount values.
struct MibValueFilter {
    CHAR szBaseOid[256];
    LONG nCount;
    const LONG* pValues;
};
struct MibOptionCandidate {
    CHAR szValueName[32];
    CHAR szBaseOid[256];  // empty: the option's default value
    CHAR szSuffix[32];
    LONG nKind;  // as MatchVarBindValue
    CHAR szExpected[256];
};
struct MibOptionDef {
    CHAR szOptionName[32];
    LONG nCount;
    const MibOptionCandidate* pCandidates;
};
struct SupplyRequestInfo {
    CHAR szCapacityOid[256];
    CHAR szLevelOid[256];
    MibTableHeader items;
};
struct OverlayRequestInfo {
    CHAR szColumn3[256];
    CHAR szColumn4[256];
    CHAR szColumn5[256];
    MibTableHeader locations;
    CHAR szLocation[32];
    MibValueFilter filters[2];
};
// Initialised by position in the tables, so the unusual column order must match there.
struct ProfileRequestInfo {
    CHAR szColumn3[256];
    CHAR szColumn4[256];
    CHAR szColumn5[256];
    CHAR szColumn2[256];
    MibTableHeader locations;
    CHAR szMemoryCardLocation[32];
    CHAR szColumn6[256];
    MibTableHeader colorSpaces;
    CHAR szColorSpaceName[32];
    MibValueFilter filters[3];
};

const MibTableHeader& MibOptionTable();
const MibTableHeader& MibModelCheckTable();
const SupplyRequestInfo& MibSupplyInfo();
const OverlayRequestInfo& MibOverlayInfo();
const ProfileRequestInfo& MibProfileInfo();
