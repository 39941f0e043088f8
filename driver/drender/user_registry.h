// Per-user registry values and printer information the rendering core reads: the printing user's key
// (by the token's SID), the printer name as the user's machine names it, PRINTER_INFO_2 items, and
// the merge of the watermark order with the shared and the user's watermark records.
#pragma once
#include "win/types.h"
#include "win/registry.h"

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
// One item of PRINTER_INFO_2 into the zero-filled buffer: 0 or 11 driver, 4 print processor, 12 port,
// 14 printer name, 13 attributes, 10 the DEVMODE.
BOOL Rdr_ReadPrinterInfoItem(HANDLE hPrinter, void* buffer, DWORD size, DWORD item);
BOOL Rdr_ReadPrinterDevMode(HANDLE hPrinter, void* unused, void* buffer, DWORD size, DWORD item);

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
  const CHAR* key;                   // 32 bytes
  const WCHAR* title;                // up to 32 characters
};
BOOL Rdr_MatchWatermarkKey(const WatermarkOrderEntry* entry, const CHAR* key, const WCHAR* title);
// Merges the stored order (count entries) with the shared and user records into out (room entries):
// stored entries that match a record, then unlisted shared records, then unlisted user records.
DWORD Rdr_MergeWatermarkOrder(const WatermarkOrderEntry* stored, DWORD count, const WatermarkKey* shared,
                              DWORD nShared, const WatermarkKey* user, DWORD nUser, WatermarkOrderEntry* out,
                              DWORD room);

// The per-page list "InterSheetList<number>" of the printing user for a job submitted from machine:
// the key is opened (created when missing); the head and its items come back in one block that
// Rdr_FreeInterSheetList frees; null without memory. A stored count is bounded by the list size the
// user interface allows.
HKEY Rdr_OpenInterSheetListKey(LPCWSTR machine, LPCWSTR vendor, LPCWSTR printer, LPCWSTR driver, DWORD number);
void* Rdr_ReadInterSheetList(LPCWSTR machine, LPCWSTR vendor, LPCWSTR printer, LPCWSTR driver, DWORD number);
void Rdr_FreeInterSheetList(void* head);
