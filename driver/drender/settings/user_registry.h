// Per-user registry values and printer information the rendering core reads: the printing user's key
// (by the token's SID), the printer name as the user's machine names it, PRINTER_INFO_2 items, and
// the merge of the watermark order with the shared and the user's watermark records.
#pragma once
#include "oemdev.h"
#include "win/types.h"
#include "win/registry.h"

struct RDR_PDEV;

// The user's key "<SID>\subkey" under HKEY_USERS (the current user's key without a SID); a registry
// result (ERROR_INVALID_PARAMETER without an out key).
LONG Rdr_OpenUserRegistryKey(DWORD reserved, BOOL create, LPCWSTR subKey, HKEY* key);
// The token user's SID as text; *size in characters in and out. 0, ERROR_INSUFFICIENT_BUFFER (with the
// needed size) or another error.
LONG Rdr_GetUserSidText(HANDLE token, LPWSTR out, DWORD* size);
// The printer name qualified with the server (and CSR names resolved); capacity in characters.
LONG Rdr_QualifyPrinterName(LPCWSTR printer, LPCWSTR server, LPWSTR out, DWORD capacity);
// For a job submitted from machine: qualified with this computer's name when the machine is another.
LONG Rdr_QualifyPrinterNameForJob(LPCWSTR printer, LPCWSTR machine, LPWSTR out, DWORD capacity);
// The machine a job came from (its job record's machine name without leading backslashes); 0 and an
// empty name when the spooler does not know the job.
BOOL Rdr_JobMachineName(HANDLE hPrinter, DWORD jobId, WCHAR (&machine)[MAX_PATH]);
// One item of PRINTER_INFO_2 into the zero-filled buffer: 0 or 11 driver, 4 print processor, 12 port,
// 14 printer name, 13 attributes, 10 the DEVMODE.
BOOL Rdr_ReadPrinterInfoItem(HANDLE hPrinter, void* buffer, DWORD size, DWORD item);
BOOL Rdr_ReadPrinterDevMode(HANDLE hPrinter, void* unused, void* buffer, DWORD size, DWORD item);
// The printer name (PRINTER_INFO_1) and the driver name (DRIVER_INFO_1) of the handle: at most 259
// characters and never more than capacity - 1, with the zero. 0 when the spooler has no answer.
BOOL Rdr_GetPrinterName(HANDLE hPrinter, LPWSTR out, DWORD capacity);
BOOL Rdr_GetDriverName(HANDLE hPrinter, LPWSTR out, DWORD capacity);
// Wide formatting (the wsprintf directives) into capacity characters: the length, or -1 when the text
// does not fit (out is then empty) or out or format is missing.
int Rdr_FormatWide(LPWSTR out, DWORD capacity, LPCWSTR format, ...);

// The watermark order: ANSI key, shared flag, wide name.
#pragma pack(push, 1)
struct WatermarkOrderEntry {
    CHAR szKey[32];
    DWORD bShared;
    WCHAR szName[32];
};
#pragma pack(pop)
static_assert(sizeof(WatermarkOrderEntry) == 100);
#define RDR_SHARED_WATERMARKS_MAX 30
#define RDR_USER_WATERMARKS_MAX 20
#define RDR_WATERMARK_ORDER_MAX 50

// A watermark as the order merge sees it: its ANSI key and wide title.
struct WatermarkKey {
    const CHAR* key;     // 32 bytes
    const WCHAR* title;  // up to 32 characters
};
BOOL Rdr_MatchWatermarkKey(const WatermarkOrderEntry* entry, const CHAR* key, const WCHAR* title);
// Merges the stored order (count entries) with the shared and user records into out (room entries):
// stored entries that match a record, then unlisted shared records, then unlisted user records.
DWORD Rdr_MergeWatermarkOrder(const WatermarkOrderEntry* stored, DWORD count, const WatermarkKey* shared, DWORD nShared,
                              const WatermarkKey* user, DWORD nUser, WatermarkOrderEntry* out, DWORD room);

// The per-page list "InterSheetList<number>" of the printing user for a job submitted from machine:
// the key is opened (created when missing); the head and its items come back in one block that
// Rdr_FreeInterSheetList frees; null without memory. A stored count is bounded by the list size the
// user interface allows.
HKEY Rdr_OpenInterSheetListKey(LPCWSTR machine, LPCWSTR vendor, LPCWSTR printer, LPCWSTR driver, DWORD number);
void* Rdr_ReadInterSheetList(LPCWSTR machine, LPCWSTR vendor, LPCWSTR printer, LPCWSTR driver, DWORD number);
void Rdr_FreeInterSheetList(void* head);

// ---- the watermark lists of a device record ----
// apWatermarkLists: slot 0 the shared records, 1 the user's records, 2 the merged order; slots 3
// and 4 stay empty. Each slot is a block holding its count and its entries; an empty list is a
// block with count 0, a list not loaded yet a null slot.
#define RDR_WMK_SHARED 0
#define RDR_WMK_USER 1
#define RDR_WMK_ORDER 2
#define RDR_WMK_RECORD_SIZE 449
#define RDR_WMK_ORDER_ENTRY_SIZE 100
struct RdrWatermarkList {
    DWORD nCount;
    WatermarkRecord aRecord[RDR_SHARED_WATERMARKS_MAX];  // the user's list uses the first 20
};
struct RdrWatermarkOrder {
    DWORD nCount;
    WatermarkOrderEntry aEntry[RDR_WATERMARK_ORDER_MAX];
};
static_assert(sizeof(WatermarkRecord) == RDR_WMK_RECORD_SIZE &&
              sizeof(WatermarkOrderEntry) == RDR_WMK_ORDER_ENTRY_SIZE);

// The shared records of the printer data ("WMInfoCnt", "WaterMark1" ...): the first 30 of them; a
// count or record value that is missing or of another type or size leaves the list empty. The count.
DWORD Rdr_ReadSharedWatermarks(HANDLE hPrinter, RdrWatermarkList* out);
// The same values under the printing user's key "Software\vendor\driver\printer" (the name
// qualified without a server, the plain name when that fails); the first 20. The count.
DWORD Rdr_ReadPrivateWatermarks(LPCWSTR vendor, LPCWSTR printer, LPCWSTR driver, RdrWatermarkList* out);
// The user's stored order ("...\WMOrder", "WMOrder00" ... up to the first missing value; a value
// of another type or size is passed over) merged with the two lists. The number of entries.
DWORD Rdr_ReadWatermarkOrder(LPCWSTR vendor, LPCWSTR printer, LPCWSTR driver, const RdrWatermarkList* shared,
                             const RdrWatermarkList* user, RdrWatermarkOrder* out);
// 1 when an item of such a list carries a user media name.
BOOL Rdr_HasPerPageMediaName(const void* list, int flag);
