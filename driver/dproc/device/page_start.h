// What the first document page of a sheet runs once for the whole sheet, the per-printer user key
// of the paper-source caches and the checksum those caches carry.
#pragma once
#include "win/registry.h"
#include "win/types.h"

struct SheetPage;

void FirstPageInitChecks(HWND page, SheetPage* session);
// "Software\<maker>\<driver>\<printer>" under the calling user's hive, opened or created.
BOOL OpenUserPrinterRegKey(HANDLE printer, HKEY* key);
// The wrapping sum of the block's 32-bit words (zero-padded to a whole word) plus its length.
DWORD CalcBlockChecksum(const void* block, DWORD length);
