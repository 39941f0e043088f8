// The device's paper and colour lists read through the device-communication library: the records that
// ZELTOR_D fills and ZELTOR_U reads.
#pragma once
#include "win/types.h"

// Lays out the records that the DDProc calls at the end fill for a device given by address and
// community. The paper calls take an array of items with a count, while the colour call takes one
// large record that carries its own counts. Both libraries must agree on every byte, so the
// static_asserts pin sizes and offsets. Numbers in names such as nValue136 are not offsets in
// these records.
struct InfinitePaperItem {
    CHAR szName[128];
    LONG nValue136;
    LONG nValue140;
    LONG nValue4;
};
static_assert(sizeof(InfinitePaperItem) == 140);

struct EntryPaperItem {
    CHAR szNumber[16];
    WCHAR szName[128];  // 16
    CHAR szMedia[32];   // 272
    CHAR szWeight[32];  // 304
    CHAR szColor[32];   // 336
    CHAR szHole[32];    // 368
};
static_assert(sizeof(EntryPaperItem) == 400 && offsetof(EntryPaperItem, szMedia) == 272);

// The name ends at 4 + 64 * 2 = 132, and six 32-byte texts follow up to 324, where the two numbers
// start.
struct PaperProfileItem {
    LONG nNumber;
    WCHAR szName[64];       // 4
    CHAR szCode[32];        // 132
    CHAR szWeight[32];      // 164
    CHAR szWeightUnit[32];  // 196
    CHAR szColor[32];       // 228
    CHAR szHole[32];        // 260
    CHAR szPaperSize[32];   // 292
    LONG nValue164;         // 324
    LONG nValue160;         // 328
};
static_assert(sizeof(PaperProfileItem) == 332 && offsetof(PaperProfileItem, szCode) == 132 &&
              offsetof(PaperProfileItem, nValue164) == 324);

#pragma pack(push, 1)
// An entry takes 4 + 128 * 2 = 260 bytes, so the eight in DeviceColorConfig fill 2,080 bytes and
// the next count lands at 2084.
struct DeviceColorConfigEntry {
    LONG nNumber;
    WCHAR szName[128];
};
struct DeviceToneCurveEntry {
    LONG nNumber;
    WCHAR szText[512];
};
// A list takes 4 + 50 * 128 = 6,404 bytes, which is the step between the three profile offsets
// below.
struct DeviceProfileList {
    LONG nCount;
    WCHAR szNames[50][64];
};
struct DeviceColorConfig {
    LONG nConfigCount;
    DeviceColorConfigEntry configs[8];    // 4
    LONG nToneCurveCount;                 // 2084
    DeviceToneCurveEntry toneCurves[50];  // 2088
    DeviceProfileList profiles[3];        // 53488, 59892, 66296
    WCHAR szToneCurveDefault[512];        // 72700
    LONG nColorConversionDefaults[2];     // 73724
    WCHAR szRgbDefaultProfile[128];       // 73732
    LONG nRgbDefaultValues[4];            // 73988
    WCHAR szDestinationProfile[128];      // 74004
    WCHAR szColorConfigDefault[128];      // 74260
    WCHAR szDeviceLinks[3][128];          // 74516
    LONG nEngineScreens[8];               // 75284
};
#pragma pack(pop)
static_assert(sizeof(DeviceColorConfig) == 75316 && offsetof(DeviceColorConfig, nToneCurveCount) == 2084 &&
              offsetof(DeviceColorConfig, profiles) == 53488 &&
              offsetof(DeviceColorConfig, szToneCurveDefault) == 72700 &&
              offsetof(DeviceColorConfig, szRgbDefaultProfile) == 73732 &&
              offsetof(DeviceColorConfig, szDestinationProfile) == 74004 &&
              offsetof(DeviceColorConfig, szDeviceLinks) == 74516 &&
              offsetof(DeviceColorConfig, nEngineScreens) == 75284);

// A list of this length takes 256 * 400 = 102,400 bytes.
constexpr LONG kMaxEntryPaperNames = 256;
constexpr LONG kMaxPaperProfiles = 500;

extern "C" {
// The items pointer carries no size, so count is the only length that goes with the array.
BOOL WINAPI DDProc_EntryPaperNameStatus(LPCSTR address, LONG* count, EntryPaperItem* items, LPCSTR community);
BOOL WINAPI DDProc_PaperProFileStatus(LPCSTR address, LONG* count, PaperProfileItem* items, LPCSTR community);
BOOL WINAPI DDProc_InfinitePaperStatus(LPCSTR address, LONG* count, InfinitePaperItem* items, LPCSTR community);
using DDProc_InfinitePaperStatus_fn = decltype(DDProc_InfinitePaperStatus);
BOOL WINAPI DDProc_FBPostCardStatus(LPCSTR address, LPCSTR community);
// The caller must provide the whole 75,316-byte record.
BOOL WINAPI DDProc_ColorConfigStatus(LPCSTR address, DeviceColorConfig* config, LPCSTR community);
}
