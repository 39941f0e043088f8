// The device's custom paper table ("M-CustomPaperData"): built, linked to forms, saved and read.
// Defined in settings/user_lists.cpp.
#pragma once
#include "win/types.h"

// The custom paper table of the device's papers ("M-CustomPaperData").
#define CUSTOM_PAPER_DATA_SIZE 2252
#define CUSTOM_PAPER_DATA_ENTRIES 20
#define CUSTOM_PAPER_DATA_ENTRY_SIZE 112
#define DEVICE_CUSTOM_PAPER_ITEM_SIZE 140
#pragma pack(push, 1)
struct CustomPaperDataEntry {
    DWORD dwInUse;
    CHAR szName[52];
    LONG nSecond;
    LONG nFirst;
    DWORD dwForms[10];
    WORD wCode;
    BYTE byZero[6];
};
struct CustomPaperData {
    DWORD dwZero;
    DWORD dwCount;
    DWORD dwCount2;
    CustomPaperDataEntry Entries[CUSTOM_PAPER_DATA_ENTRIES];
};
struct DeviceCustomPaperItem {
    CHAR szName[128];
    LONG nFirst;
    LONG nSecond;
    LONG nOrder;
};
#pragma pack(pop)
static_assert(sizeof(CustomPaperDataEntry) == CUSTOM_PAPER_DATA_ENTRY_SIZE &&
              offsetof(CustomPaperDataEntry, wCode) == 104);
static_assert(sizeof(CustomPaperData) == CUSTOM_PAPER_DATA_SIZE);
static_assert(sizeof(DeviceCustomPaperItem) == DEVICE_CUSTOM_PAPER_ITEM_SIZE);
// The process-wide table (the device configuration page's sequence: build, link, save).
const CustomPaperData* CustomPaperTable();
// The table as read from the printer (or as kept for a Cancel).
void SetCustomPaperTable(const CustomPaperData* table);
void BuildCustomPaperData(const DeviceCustomPaperItem* pItems);
BOOL LinkCustomPaperName(DWORD form, LPCSTR name);
BOOL SaveCustomPaperData(HANDLE hPrinter);
LONG ReadCustomPaperData(HANDLE hPrinter, BYTE* pBuffer);
