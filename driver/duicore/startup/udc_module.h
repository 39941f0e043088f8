// The UI core's module state (one per process, from attach to detach) and the small services the
// rest of the library shares: the user-interface procedure library bound by name, the reduced model
// data, the vendor name, the one lock, the OS version code and printer information by selector.
#pragma once
#include "model_data.h"
#include "win/modules.h"
#include "win/sync.h"
#include "win/types.h"

// The user-interface procedure library, loaded once from this library's folder; null when missing.
HMODULE UduLoadProcLibrary();
// An export of it, or null.
FARPROC UduProc(LPCSTR name);
// The entries bound once at attach (each may be null).
enum UduBound {
    kQRVXCom_Create,
    kQRVXCom_Delete,
    kBidi_PrnterEvent_Initialize,
    kBidi_DocumentPropertySheets_Init,
    kBidi_DevicePropertySheets_Init,
    kBidi_PrintStart_GetAuthCapability,
    kBidi_PrintStart_VerifyAndEncryptKey,
    kBidi_PrintStart_GetEncryptionKey,
    kBidi_PrintStart_IsCommunicate,
    kCheckEnvelopeFusingUnitDepend,
    kUduBoundCount
};
FARPROC UduBoundProc(UduBound which);
void UduBindBidiProcs();
BOOL UduLoadDataFile();
// The same from a named model-data file (the UI core's tests load the driver folder's).
BOOL UduLoadDataFileFrom(LPCWSTR path);
void UduFreeModuleState();

// The module state.
HMODULE UdcModule();
const ModelData* UdcModel();
// The same record for a test that changes a model feature.
ModelData* UdcEditableModel();
// The model's device-option table (every installed option with its values), or null.
struct DeviceOptionRow;
const DeviceOptionRow* UdcDeviceOptions();
// The model's media-type lists (built with the model data; null without it).
struct MediaTypeLists;
const MediaTypeLists* UdcMediaTypeLists();
LPCWSTR UdcVendorName();
LONG UdcExcelJobCtrlDefault();
CRITICAL_SECTION* UdcModuleLock();
// The model half of the "ChkPclGlyphMode" application list (names of at most 15 characters).
struct UdcAppList {
    DWORD count;
    WCHAR names[50][16];
};
const UdcAppList& UdcModelAppList();
// Splits a comma-separated list as the application lists hold it (quoted names keep their commas).
void UdcParseAppList(const WCHAR* text, UdcAppList& out);

// This library's path with its last 12 characters (the length of "ZELTOR_C.DLL") replaced by file.
BOOL UduCompanionPath(LPCWSTR file, WCHAR (&path)[MAX_PATH]);
// For a program that holds this library's code itself (a fuzz run): the folder, with its trailing
// separator, that stands for this library's own; empty for the library's own path again.
void UduSetModuleFolder(LPCWSTR folder);

// Printer open by mode: 1 and 4 with all access, 2 and 3 without printer defaults.
BOOL UduOpenPrinterByMode(LPCWSTR printerName, int mode, HANDLE* out);
LONG UduGetOSVersionCode();
// Printer information by selector into a zero-filled buffer.
BOOL UduGetPrinterInfo(HANDLE hPrinter, void* reserved, void* buffer, DWORD size, DWORD selector);
// Decimal parse: blanks, one sign, digits up to the first other character; 0 for null.
LONG UduParseDecimal(const WCHAR* text);
// The host program: the main module's file name (at most chars - 1 characters) and its product major
// version (0 without a version resource).
void UduHostProgram(WCHAR* name, DWORD chars, DWORD* majorVersion);
// The product major version of a file's version resource; 0 when it has none or no fixed part.
DWORD UduProductMajorVersion(LPCWSTR file);
