// The device-communication entries that ZELTOR_U exports and the user-interface core binds by name:
// their types, declared once for both sides (ZELTOR_U checks its exports against them). Each takes the
// web-service block of the sheet or the job (qrvx_com_block.h).
#pragma once
#include "qrvx_com_block.h"
#include "win/types.h"

struct OEMDEV;
struct DEVOPTION;

typedef QrvxComBlock*(WINAPI* QrvxComCreateProc)();
typedef BOOL(WINAPI* QrvxComDeleteProc)(QrvxComBlock* block);
// Bidi_PrnterEvent_Initialize: the device's settings read into the records at a printer event.
typedef LONG(WINAPI* BidiPrinterEventInitProc)(HANDLE printer, LPCWSTR printerName, QrvxComBlock* block, OEMDEV* o,
                                               DEVOPTION* d);
// Bidi_DocumentPropertySheets_Init and Bidi_DevicePropertySheets_Init: a sheet's session opened.
typedef LONG(WINAPI* BidiDocumentSheetInitProc)(HANDLE printer, LPCWSTR printerName, QrvxComBlock* block, DEVOPTION* d,
                                                void* pageContext, OEMDEV* o);
typedef LONG(WINAPI* BidiDeviceSheetInitProc)(HANDLE printer, LPCWSTR printerName, QrvxComBlock* block, DEVOPTION* d,
                                              void* pageContext, OEMDEV* o, DWORD* firstChange, DWORD* secondChange,
                                              DWORD* keyStored);
// The print-start steps: capability with the device's address, the talk check, the login check with
// the key, the key alone.
typedef BOOL(WINAPI* BidiAuthCapabilityProc)(HANDLE printer, LPCWSTR printerName, QrvxComBlock* block, DEVOPTION* d,
                                             CHAR* addressOut, DWORD addressSize);
typedef BOOL(WINAPI* BidiIsCommunicateProc)(HANDLE printer, DEVOPTION* d, QrvxComBlock* block, LPCSTR address,
                                            DWORD* authType);
typedef DWORD(WINAPI* BidiVerifyAndEncryptKeyProc)(HANDLE printer, LPCSTR address, QrvxComBlock* block, OEMDEV* o,
                                                   DEVOPTION* d, WCHAR* errorOut, DWORD errorSize, BOOL interimInput);
typedef BOOL(WINAPI* BidiEncryptionKeyProc)(HANDLE printer, LPCSTR address, QrvxComBlock* block, OEMDEV* o,
                                            DEVOPTION* d);
