// The records of the MIB queries: the caller's items and blocks, and the read-only request tables.
#pragma once
#include "win/types.h"

struct MibOptionItem {
  CHAR szOptionName[32];  // in: a device-option name of the model data
  CHAR szValueName[32];   // out: the value found, empty when none
};
static_assert(sizeof(MibOptionItem) == 64);

struct MrkSupStatus {
  CHAR szName[32];  // in: "Consumable1" ... "Consumable12"
  LONG nKind;       // 0 not available, 1 level in percent, 2 state code, 3 not read
  LONG nLevel;      // 0..100 for kind 1; the state code for kind 2
  DWORD crColor;    // COLORREF, kind 1 only
};
static_assert(sizeof(MrkSupStatus) == 44);

struct OverlayEntry {
  CHAR szColumn4[128];
  CHAR szColumn3[128];  // the overlay's name
  CHAR szLocation[32];
};
struct OverlayInfo {
  LONG nCount;
  OverlayEntry* pEntries;  // the block's byte 16
#if !(defined(__LP64__) || defined(_WIN64))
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

struct MibTableHeader {
  LONG nCount;
  const void* pRows;
};
struct MibCodeName {
  CHAR szName[32];
  LONG nCode;
};
struct MibValueFilter {
  CHAR szBaseOid[256];
  LONG nCount;
  const LONG* pValues;
};
struct MibOptionCandidate {
  CHAR szValueName[32];
  CHAR szBaseOid[256];  // empty: the option's default value
  CHAR szSuffix[32];
  LONG nKind;           // as MatchVarBindValue
  CHAR szExpected[256];
};
struct MibOptionDef {
  CHAR szOptionName[32];
  LONG nCount;
  const MibOptionCandidate* pCandidates;
};
struct MrkSupItem {
  CHAR szName[32];
  LONG nKind;  // as MrkSupStatus; 999 marks the end row
  LONG bLabel;
  LONG bInverted;
  CHAR szSuffix[32];
  DWORD crColor;
};
static_assert(sizeof(MrkSupItem) == 80);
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
