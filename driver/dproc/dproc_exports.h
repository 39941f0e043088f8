// The exports of the user-interface procedure library that the other libraries bind by name, with
// the function types they bind them as.
#pragma once
#include "ui_proc_exports.h"
#include "win/types.h"
#include "win/devmode.h"

struct OEMDEV;
struct DEVOPTION;
struct DEVMODEEXT;
struct DispStringEntry;

DRVEXPORT WORD WINAPI Prc_GetDriverVersion();
DRVEXPORT BOOL WINAPI Prc_ResetDocDMode(DEVMODEW* pDevMode, OEMDEV* pOemDev, BOOL formNameFlag, LPCWSTR printerName);
DRVEXPORT BOOL WINAPI Prc_ResetDevDMode(DEVMODEEXT* pExt);
DRVEXPORT void WINAPI Prc_ResetDevOption(DEVOPTION* pDevOption);
DRVEXPORT void WINAPI Prc_UpdateCmnDModeArea(DEVMODEW* pDevMode, OEMDEV* pOemDev, DEVMODEEXT* pExt, BOOL formNameFlag,
                                             LPCWSTR printerName);
DRVEXPORT void WINAPI Prc_MergeDMode(DEVMODEW* pDevMode, OEMDEV* pOemDev, BOOL formNameFlag, const DEVMODEW* pIn,
                                     LPCWSTR printerName, DEVOPTION* pDevOption);
DRVEXPORT OEMDEV* WINAPI FindOEMDevPtr(DEVMODEW* pDevMode);
// Values of the private settings the model does not offer go back to the model's own.
DRVEXPORT BOOL WINAPI Prc_NormalizeDMode(DEVMODEW* pDevMode, OEMDEV* pOemDev, DWORD dwReserved, DWORD dwCaller);
DRVEXPORT LONG WINAPI Prc_DeviceCapabilities(DEVMODEW* pDevMode, OEMDEV* pOemDev, DEVMODEEXT* pExt, BOOL formNameFlag,
                                             WORD capability, void* pOutput, HANDLE hPrinter);
// GetImgResInst, ReplaceDlgDispString, ReplaceDlgDispStringCmnItem: ui_proc_exports.h.
// One text of the model-data file beside hInstance's module: key, item name, a buffer of at least
// 291 characters. 0 (buffer unchanged) for a missing file, key or item, or an empty text.
DRVEXPORT BOOL WINAPI SetDispStringSingle(HINSTANCE hInstance, LPCSTR pszKey, LPCSTR pszItem, LPWSTR pszText);
typedef BOOL(WINAPI* PFN_SetDispStringSingle)(HINSTANCE, LPCSTR, LPCSTR, LPWSTR);

typedef WORD(WINAPI* PFN_Prc_GetDriverVersion)();
typedef BOOL(WINAPI* PFN_Prc_ResetDocDMode)(DEVMODEW*, OEMDEV*, BOOL, LPCWSTR);
typedef BOOL(WINAPI* PFN_Prc_ResetDevDMode)(DEVMODEEXT*);
typedef void(WINAPI* PFN_Prc_ResetDevOption)(DEVOPTION*);
typedef void(WINAPI* PFN_Prc_UpdateCmnDModeArea)(DEVMODEW*, OEMDEV*, DEVMODEEXT*, BOOL, LPCWSTR);
typedef void(WINAPI* PFN_Prc_MergeDMode)(DEVMODEW*, OEMDEV*, BOOL, const DEVMODEW*, LPCWSTR, DEVOPTION*);
typedef OEMDEV*(WINAPI* PFN_FindOEMDevPtr)(DEVMODEW*);
typedef GetImgResInst_fn* PFN_GetImgResInst;
typedef LONG(WINAPI* PFN_Prc_DeviceCapabilities)(DEVMODEW*, OEMDEV*, DEVMODEEXT*, BOOL, WORD, void*, HANDLE);
