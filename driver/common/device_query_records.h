// The records that cross from ZELTOR_U to the device queries of ZELTOR_D: the option and tray items
// the caller names and the device fills, the supply items, and the wait record of a query.
#pragma once
#include <cstddef>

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

struct MrkSupItem {
    CHAR szName[32];
    LONG nKind;  // as MrkSupStatus; 999 marks the end row
    LONG bLabel;
    LONG bInverted;
    CHAR szSuffix[32];
    DWORD crColor;
};
static_assert(sizeof(MrkSupItem) == 80);

struct InputTrayStatus {
    CHAR szTrayName[32];        // in
    CHAR szPaperSize[32];       // 32
    CHAR szDirection[32];       // 64
    CHAR szMediaType[32];       // 96
    CHAR szWeight[32];          // 128
    CHAR szColor[32];           // 160
    CHAR szHole[32];            // 192
    LONG nValue;                // 224
    WCHAR szName[128];          // 228
    CHAR szCustomPaper[128];    // 484
    CHAR szWeightUnit[32];      // 612
    LONG nPaperProfile;         // 644
    WCHAR szPaperProfile[128];  // 648
};
static_assert(sizeof(InputTrayStatus) == 904 && offsetof(InputTrayStatus, nValue) == 224 &&
              offsetof(InputTrayStatus, szName) == 228 && offsetof(InputTrayStatus, szCustomPaper) == 484 &&
              offsetof(InputTrayStatus, nPaperProfile) == 644 && offsetof(InputTrayStatus, szPaperProfile) == 648);

// The wait record that ZELTOR_U hands to a device query.
struct DeviceQueryWaitInfo {
    LONG nWaitSeconds;  // 0
    LONG bCheckOnly;    // 4: the model's SNMP-MIBResend
    union {
        void* pWaitDialog;  // 8, the WaitDialog of ZELTOR_U
        ULONGLONG slot;
    };
    LONG nPollMs;   // 16
    LONG nMessage;  // 20
    BYTE reserved[12];
    LONG nStatus;  // 36: 16 Cancel pressed, 48 wait time over
};
static_assert(offsetof(DeviceQueryWaitInfo, pWaitDialog) == 8 && offsetof(DeviceQueryWaitInfo, nPollMs) == 16 &&
              offsetof(DeviceQueryWaitInfo, nMessage) == 20 && offsetof(DeviceQueryWaitInfo, nStatus) == 36);

// The parts of the printer ZELTOR_D's device query reads, one bit each (its flags).
#define DEVICE_QUERY_LIB_VERSION 0x001
#define DEVICE_QUERY_COMM_INFO 0x002
#define DEVICE_QUERY_DEVICE_NAME 0x004
#define DEVICE_QUERY_FIRMWARE 0x008
#define DEVICE_QUERY_MEMORY 0x010
#define DEVICE_QUERY_OPTIONS 0x020
#define DEVICE_QUERY_INPUT_TRAYS 0x040
#define DEVICE_QUERY_OUTPUT_TRAYS 0x080
#define DEVICE_QUERY_MEDIA_PATH 0x100
#define DEVICE_QUERY_FINISHER 0x200
#define DEVICE_QUERY_ALL 0x3FF
// What the settings read from the printer need: all but the firmware and the output trays.
#define DEVICE_QUERY_SETTINGS (DEVICE_QUERY_ALL & ~(DEVICE_QUERY_FIRMWARE | DEVICE_QUERY_OUTPUT_TRAYS))
// The connection alone: the library answers and the printer is reached.
#define DEVICE_QUERY_CONNECTION (DEVICE_QUERY_LIB_VERSION | DEVICE_QUERY_COMM_INFO)
static_assert(DEVICE_QUERY_SETTINGS == 887 && DEVICE_QUERY_CONNECTION == 3, "the query masks callers pass");

// ZELTOR_D's device query that fills these records (flags: the DEVICE_QUERY_ parts asked for); declared
// once for the library and its callers, which bind it by name.
extern "C" BOOL WINAPI DDProc_GetPrinterInfo_MIB2(DWORD flags, DWORD familyOverride, LPCSTR address, LONG* supported,
                                                  LONG optionCount, MibOptionItem* options, LONG trayCount,
                                                  InputTrayStatus* trays, LPCSTR community, DeviceQueryWaitInfo* wait);
using DDProc_GetPrinterInfo_MIB2_fn = decltype(DDProc_GetPrinterInfo_MIB2);
