// The registered watermarks and their order as the user's watermark dialog keeps them.
#pragma once
#include <vector>

#include "settings_records.h"
#include "win/types.h"

#pragma pack(push, 1)
// Fixes the stored layout of one order entry and declares the steps that turn registered
// watermarks into a job's choice. Both lists are read first, then the order is built from them,
// and all three go to the selection.
struct WatermarkOrderEntry {
    CHAR szKey[32];
    DWORD bPublic;  // 1 shared, 0 private
    WCHAR szName[32];
};
#pragma pack(pop)
// Entries are read straight from registry bytes, so the layout must not shift: 32 key bytes + 4
// flag bytes = 36, and 32 characters of 2 bytes bring it to 100.
static_assert(sizeof(WatermarkOrderEntry) == 100 && offsetof(WatermarkOrderEntry, szName) == 36);

std::vector<WatermarkRecord> UduReadSharedWatermarks(HANDLE printer);
std::vector<WatermarkRecord> UduReadPrivateWatermarks(LPCWSTR vendor, LPCWSTR printerName, LPCWSTR driverName);
BOOL UduWatermarkMatches(const WatermarkOrderEntry& entry, const WatermarkRecord& record);
void UduMakeOrderEntry(WatermarkOrderEntry* entry, const WatermarkRecord& record, BOOL shared);
std::vector<WatermarkOrderEntry> UduReadWatermarkOrder(LPCWSTR vendor, LPCWSTR printerName, LPCWSTR driverName,
                                                       const std::vector<WatermarkRecord>& shared,
                                                       const std::vector<WatermarkRecord>& own);
// Pass the same lists the order was built from; the call may change the list position in oem.
BOOL UduSelectWatermark(const std::vector<WatermarkRecord>& shared, const std::vector<WatermarkRecord>& own,
                        const std::vector<WatermarkOrderEntry>& order, OEMDEV* oem, WatermarkRecord* out);
