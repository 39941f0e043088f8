// The device's header and footer settings as the header/footer dialogs show them: the list the device
// web service writes into the sheet's buffer, and the two process-wide tables the conversion fills.
#pragma once
#include <cstddef>

#include "framework/page_neighbours.h"
#include "win/types.h"

#define HF_DEVICE_LIST_SIZE 20004  // 16-bit count, two spare bytes, 20 entries
#define HF_DEVICE_ENTRY_SIZE 1000
#define HF_DEVICE_ENTRY_START 4
#define HF_DEVICE_ROWS 20  // entries the driver uses
#define HF_SELECTION_ROWS 21
#define HF_NAME_CHARS 32
#define HF_TEXT_CHARS 128
#define HF_SELECTION_NAME_CHARS 48

// One entry of the device's list (1,000 bytes); texts are UTF-8, switches "On" or anything else.
#pragma pack(push, 1)
struct HeaderFooterDeviceEntry {
    CHAR szState[32];  // "On" enables the entry
    BYTE byUnused[2];
    CHAR szName[326];
    CHAR szDateFormat[32];  // "Date1" to "Date5"
    CHAR szTimeFormat[32];  // "Time1", "Time2"
    CHAR szText1[160];
    CHAR szText1Switch[4][32];
    CHAR szText2[160];
    CHAR szText2Switch[4][32];
};

// A row of the device header and footer table.
struct HeaderFooterDeviceRow {
    BYTE bInUse;
    WCHAR szName[HF_NAME_CHARS];
    SHORT nDateFormat;  // "Date1" 0 ... "Date5" 4
    SHORT nTimeFormat;  // "Time1" 1, "Time2" 2, else 0
    WCHAR szText1[HF_TEXT_CHARS];
    BYTE bText1Switch[4];
    WCHAR szText2[HF_TEXT_CHARS];
    BYTE bText2Switch[4];
};

// A row of the header and footer selection table.
struct HeaderFooterSelectionRow {
    BYTE bSelectable;
    WCHAR szName[HF_SELECTION_NAME_CHARS];
    BYTE bFromDevice;
};
#pragma pack(pop)

static_assert(sizeof(HeaderFooterDeviceEntry) == HF_DEVICE_ENTRY_SIZE);
static_assert(HF_DEVICE_ENTRY_START + HF_DEVICE_ROWS * HF_DEVICE_ENTRY_SIZE == HF_DEVICE_LIST_SIZE);
static_assert(sizeof(HeaderFooterDeviceRow) == 589);
static_assert(sizeof(HeaderFooterSelectionRow) == 98);

// The process-wide tables the header/footer dialogs read.
HeaderFooterDeviceRow* HeaderFooterDeviceTable();        // HF_DEVICE_ROWS rows
HeaderFooterSelectionRow* HeaderFooterSelectionTable();  // HF_SELECTION_ROWS rows
// The built-in copy the selection table is restored from: the default names.
const HeaderFooterSelectionRow* DefaultHeaderFooterSelection();

// Converts the device list (size bytes; entries that do not fit whole are not read) into the two
// tables, the selection table first restored from defaults. Answers TRUE when the list reports no
// setting (count 0 or less).
BOOL ConvertHeaderFooterList(const BYTE* list, size_t size, const HeaderFooterSelectionRow* defaults,
                             HeaderFooterDeviceRow* device, HeaderFooterSelectionRow* selection);
