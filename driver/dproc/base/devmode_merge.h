// DEVMODE services: mono defaults, duplex and binding merges, the incoming DEVMODE, small measures.
// Defined in settings/devmode_services.cpp.
#pragma once
#include "win/types.h"

struct DEVMODEEXT;
struct DEVMODEW;
struct DEVOPTION;
struct ModelData;
struct OEMDEV;

BOOL IsMonoDriver(HANDLE hPrinter, LPCWSTR printerName);
BOOL SetMonoDefaults(OEMDEV* pOemDev);
BOOL SetStandardDuplex(const ModelData* model, DEVMODEW* pDevMode, const OEMDEV* pOemDev);
BOOL UpdateStandardDuplex(const ModelData* model, DEVMODEW* pDevMode, const OEMDEV* pOemDev, BOOL excel);
BOOL MergeBindingByOrientation(OEMDEV* pOemDev, LONG orientation);
BOOL AlignBindingToOrientation(OEMDEV* pOemDev);
BOOL MergeBindingByDuplex(const ModelData* model, OEMDEV* pOemDev, LONG orientation, LONG duplex);
BOOL MergeBindingByDuplex4(OEMDEV* pOemDev, LONG duplex);
void UpdateCmnDModeArea(const ModelData* model, DEVMODEW* pDevMode, OEMDEV* pOemDev, const DEVMODEEXT* pExt,
                        BOOL formNameFlag, LPCWSTR printerName);
void MergeDMode(const ModelData* model, DEVMODEW* pDevMode, OEMDEV* pOemDev, BOOL formNameFlag, const DEVMODEW* pIn,
                LPCWSTR printerName, const DEVOPTION* pDevOption);
// The standard part of an application's DEVMODE as far as its dmSize reaches, zero behind it, with
// every dmFields flag whose field lies beyond dmSize cleared; 0 (and nothing read past dmSize) when
// the DEVMODE is too short to carry dmFields.
BOOL ReadIncomingDevMode(const DEVMODEW* pIn, DEVMODEW* pOut);
void ResetDocDMode(const ModelData* model, DEVMODEW* pDevMode, OEMDEV* pOemDev, BOOL formNameFlag, LPCWSTR printerName);
DWORD GetMessageTextLength(const WCHAR* pool, DWORD n);
LONG GetMaxDigitCount(LONG a, LONG b);
