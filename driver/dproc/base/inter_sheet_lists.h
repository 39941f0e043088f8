// The per-page lists stored for the user: read, written, copied and asked.
// Defined in settings/user_lists.cpp.
#pragma once
#include "win/types.h"

struct PerPageList;

PerPageList* ReadInterSheetList(LPCWSTR printerName, LPCWSTR driverName, LONG list);
BOOL WriteInterSheetList(LPCWSTR printerName, LPCWSTR driverName, LONG list, const PerPageList* pList);
PerPageList* CopyInterSheetList(const PerPageList* pList);
void FreeInterSheetList(PerPageList* pList);
void DeleteInterSheetEntry(PerPageList* pList, DWORD index);
BOOL InterSheetListUsesTabPaper(const PerPageList* pList);
// Whether the list holds an entry; every stored entry is an active one.
BOOL HasInterSheetEntries(const PerPageList* pList);
