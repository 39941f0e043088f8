// The device communication's face: the exports the user-interface core binds, and the operations the
// pages and popups of this library run against the device.
#pragma once
#include "device/qrvx_client.h"
#include "device_query_records.h"
#include "win/types.h"

// Only pointers to these two appear below, so the header does without their definitions.
struct DEVOPTION;
struct OEMDEV;

// Gives a terminated text of at most 72 bytes, empty when there is none.
void ReadDriverUserPassword(HANDLE printer, BYTE (&out)[73]);
// Gives 0 when the items name no machine.
double GetQrvxVersionFromMachine(LONG count, const MibOptionItem* items);

// Reports no result; a failed step simply ends the refresh.
void RefreshAuthFromDevice(HWND owner, HANDLE printer, QrvxComBlock* block, DEVOPTION* pDevOption, void* pageContext,
                           OEMDEV* pOemDev);
// The web-service code of the verification login (0 success); errorOut holds 260 bytes.
DWORD VerifyUserOnDevice(HWND owner, HANDLE printer, QrvxComBlock* block, DEVOPTION* pDevOption, OEMDEV* pOemDev,
                         CHAR* errorOut, BOOL interimInput);

// The list must have room for 388 bytes. Login and password messages still appear; other failures
// are silent.
BOOL FetchDeviceFileList(HWND owner, HANDLE printer, QrvxComBlock* block, DEVOPTION* d, OEMDEV* o, void* pageContext,
                         BYTE* list);
// Also clears the list once the address is found, and warns on other failures.
BOOL FetchDeviceFileListWithMessages(HWND owner, HANDLE printer, QrvxComBlock* block, DEVOPTION* d, OEMDEV* o,
                                     void* pageContext, BYTE* list);
// The buffer needs 20004 bytes and is cleared before the request.
BOOL FetchPermanentSetting(HWND owner, HANDLE printer, QrvxComBlock* block, DEVOPTION* d, OEMDEV* o, void* pageContext,
                           BYTE* buffer);
// The list needs 18404 bytes, for the variant below as well.
BOOL FetchOverlayList(HWND owner, HANDLE printer, QrvxComBlock* block, DEVOPTION* d, OEMDEV* o, void* pageContext,
                      BYTE* list);
BOOL FetchOverlayListWithMessages(HWND owner, HANDLE printer, QrvxComBlock* block, DEVOPTION* d, OEMDEV* o,
                                  void* pageContext, BYTE* list);
// Fills the page context's own buffers, and only those the settings call for.
BOOL FetchOverlayAndPermanent(HWND owner, HANDLE printer, QrvxComBlock* block, DEVOPTION* d, OEMDEV* o,
                              void* pageContext);

extern "C" {
// Returns 0 also when there was nothing to do, 15 when the web service failed, otherwise the code
// of the lookup or query.
DRVEXPORT LONG WINAPI Bidi_PrnterEvent_Initialize(HANDLE printer, LPCWSTR printerName, QrvxComBlock* block, OEMDEV* o,
                                                  DEVOPTION* d);
DRVEXPORT LONG WINAPI Bidi_DocumentPropertySheets_Init(HANDLE printer, LPCWSTR printerName, QrvxComBlock* block,
                                                       DEVOPTION* d, void* pageContext, OEMDEV* o);
// The change outputs may be null.
DRVEXPORT LONG WINAPI Bidi_DevicePropertySheets_Init(HANDLE printer, LPCWSTR printerName, QrvxComBlock* block,
                                                     DEVOPTION* d, void* pageContext, OEMDEV* o, DWORD* firstChange,
                                                     DWORD* secondChange, DWORD* keyStored);
// TRUE also when no check was needed; addressOut may be null.
DRVEXPORT BOOL WINAPI Bidi_PrintStart_GetAuthCapability(HANDLE printer, LPCWSTR printerName, QrvxComBlock* block,
                                                        DEVOPTION* d, CHAR* addressOut, DWORD addressSize);
// Expects an address already looked up.
DRVEXPORT BOOL WINAPI Bidi_PrintStart_IsCommunicate(HANDLE printer, DEVOPTION* d, QrvxComBlock* block, LPCSTR address,
                                                    DWORD* authType);
// Returns 0 only for a successful login; errorSize counts characters, not bytes.
DRVEXPORT DWORD WINAPI Bidi_PrintStart_VerifyAndEncryptKey(HANDLE printer, LPCSTR address, QrvxComBlock* block,
                                                           OEMDEV* o, DEVOPTION* d, WCHAR* errorOut, DWORD errorSize,
                                                           BOOL interimInput);
// TRUE only when a key was fetched; FALSE also when none is needed.
DRVEXPORT BOOL WINAPI Bidi_PrintStart_GetEncryptionKey(HANDLE printer, LPCSTR address, QrvxComBlock* block, OEMDEV* o,
                                                       DEVOPTION* d);
// Answers 1 without contacting the device.
DRVEXPORT LONG WINAPI Bidi_DocumentEvent_CreateDC();
}
