// The user's own registry key, the user's SID as text and a printer's name as a key.
// Defined in settings/user_lists.cpp.
#pragma once
#include "win/types.h"

LONG OpenUserRegistryKey(LPCWSTR subKey, HKEY* phKey);
LONG GetTokenUserSidText(HANDLE hToken, WCHAR* pBuffer, DWORD* pcchBuffer);
// The standard text form of a SID, built without the system's converter.
LONG FormatSidText(const void* pSid, WCHAR* pBuffer, DWORD* pcchBuffer);
LONG NormalizePrinterKeyName(LPCWSTR printerName, WCHAR (&out)[MAX_PATH]);
HKEY OpenInterSheetListKey(LPCWSTR printerName, LPCWSTR driverName, LONG list);
