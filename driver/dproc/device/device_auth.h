// The steps that run over an open web-service session: the capability read with the middle-server
// refresh, the mapping of the device's authentication types into DEVOPTION, the login, the
// encryption-key step and the session cores of the printer event and the two sheet starts.
#pragma once
#include "device/qrvx_client.h"
#include "win/types.h"

struct DEVOPTION;
struct OEMDEV;

BOOL UpdateAuthCapability(QrvxSession* session, QrvxComBlock* block, HANDLE printer);
BOOL MapDeviceAuthTypes(const QrvxSession* session, DEVOPTION* pDevOption, LONG* changed);
// mode 0: the normal login; mode 1: the verification of a popup.
BOOL LoginToDevice(LONG mode, QrvxSession* session, HANDLE printer, const OEMDEV* pOemDev, const DEVOPTION* pDevOption,
                   BOOL interimInput);
// The middle-server login's parameter list built from a MiddleServerInput; null when it cannot be had.
void* BuildLoginParamList(HANDLE printer, const BYTE* input);
void FreeLoginParamList(void* list);
// The initial middle-server input of a new setting, stored as "InterimUI" and "InterimUITmp"; 0 when
// memory runs out or a write fails.
BOOL SaveMiddleServerInput(HANDLE printer, const BYTE* setting);
// The device's key into DEVOPTION: the ...ForDriver call with the driver user password in the
// driver-user case, else after a normal login. 1 when the key was stored.
BOOL FetchEncryptionKey(QrvxSession* session, HANDLE printer, const OEMDEV* pOemDev, DEVOPTION* pDevOption,
                        const char* driverPassword, BOOL interimInput);
// Whether a job with these settings needs the device's key.
BOOL JobNeedsEncryptionKey(const OEMDEV* pOemDev, const DEVOPTION* pDevOption);

BOOL PrinterEventInitCore(double version, QrvxComBlock* block, HANDLE printer, LPCSTR address, OEMDEV* pOemDev,
                          DEVOPTION* pDevOption);
BOOL DocSheetInitCore(double version, const char* driverPassword, QrvxComBlock* block, HANDLE printer, LPCSTR address,
                      DEVOPTION* pDevOption, void* pageContext, OEMDEV* pOemDev);
BOOL DevSheetInitCore(double version, const char* driverPassword, QrvxComBlock* block, HANDLE printer, LPCSTR address,
                      DEVOPTION* pDevOption, void* pageContext, OEMDEV* pOemDev, DWORD* reached, DWORD* keyStored);
// Once per sheet: the stored user settings into OEMDEV and, with interim authentication, "InterimUI"
// into the page context and on to "InterimUITmp".
void LoadSheetUserSettingsOnce(HANDLE printer, void* pageContext, OEMDEV* pOemDev, const DEVOPTION* pDevOption);
// After a call that may have stored a new middle-server setting: the page context's input reloaded
// when the count moved or ResetFlag went from 0 to 1.
void ReconcileInterimInput(HANDLE printer, void* pageContext, BOOL resetBefore);
