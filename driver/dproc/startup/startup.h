// The library's start-up and shut-down: the companion libraries, the web-service lock and client,
// the message pools, the model and constraint data, the device-dependent entry points, the work banks
// and the constraint tables. Everything lives from the process attach to the detach.
#pragma once
#include "win/types.h"
#include "win/modules.h"
#include "win/sync.h"

// The device-dependent library's entry points, in binding order.
#define DDPROC_ENTRY_COUNT 37
enum DDProcEntry {
    DD_DrawPrinterView,
    DD_MIB_IsAccessOK,
    DD_MIB_IsModelOK,
    DD_MIB_OptionRequest,
    DD_MIB_MrkSupRequest,
    DD_MIB_OverlayRequest,
    DD_MIB_FreeOverlayInfo,
    DD_MIB_ProfileRequest,
    DD_MIB_FreeProfileInfo,
    DD_GET_MrkSupItemList,
    DD_DrawLogoImage,
    DD_DrawLogoVersionTab,
    DD_DeviceCapabilities,
    DD_DlgProc,
    DD_FeatureNameItemTable,
    DD_FeatureNameValuePtr,
    DD_GetPrinterIPAddress,
    DD_InfinitePaperStatus,
    DD_EntryPaperNameStatus,
    DD_CheckStopEntryPaper,
    DD_CheckPPSSettingChangeCBTray,
    DD_PaperProFileStatus,
    DD_IsEnableBdcLib,
    DD_GetPrinterInfo_MIB2,
    DD_GetPrinterStatus_USB,
    DD_DeletePrinterStatus_USB,
    DD_IsSupportModel_USB,
    DD_OptionRequest_USB,
    DD_InputTrayStatus_USB,
    DD_Chk_ChangeMessage_Staple,
    DD_Chk_ChangeMessage_Punch,
    DD_Chk_AvailablePunch,
    DD_Chk_AvailableStaple,
    DD_CheckStopPBCoverTray,
    DD_lGetMaxCheckValue,
    DD_FBPostCardStatus,
    DD_ColorConfigStatus,
};
extern const char* const DDProcEntryNames[DDPROC_ENTRY_COUNT];
// The bound entry point, null when its slot is empty.
FARPROC DDProcEntryPoint(int entry);
HMODULE DDProcModule();
void BindDDProcLibrary(HMODULE module);
void UnbindDDProcLibrary();

// The outside device web-service client: its 19 entry points, bound all or none.
#define QRVX_ENTRY_COUNT 19
extern const char* const QrvxEntryNames[QRVX_ENTRY_COUNT];
HMODULE LoadQRVXLibrary();
HMODULE QrvxLibrary();
FARPROC QrvxEntryPoint(int entry);
CRITICAL_SECTION* QrvxLockSection();

HMODULE ProcOwnModule();
// The start-up leaves the image library for its first reader (ProcImageResourceModule), which calls
// this; it does nothing when nothing is pending.
void LoadImageResourceOnFirstUse();
HMODULE ProcDialogResourceModule();
// For tests that run the popups without the library's start-up: the template library they open.
void ProcSetDialogResourceModule(HMODULE module);

// The blocks of the constraint hint rows (a 400-byte and a 36-byte moveable block each).
#define CONSTRAINT_HINT_BLOCK_ROWS 44
HGLOBAL ConstraintHintBlock(int row, BOOL second);
// The fifteen state words of the constraint pass that start-up clears.
extern DWORD ConstraintPassState[15];
