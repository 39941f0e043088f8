// The installed-options record DEVOPTION: the printer-wide device settings, 7,824 bytes, packed and
// little-endian, the same in 32-bit and 64-bit builds. It is exchanged whole: inside DEVMODEEXT,
// as the printer data "DefaultDevOption", in settings files and presets, and by private escape to
// the rendering core. Every offset and width below is checked against devoption_fields.def.
#pragma once
#include "win/types.h"

#define DEVOPTION_SIZE 7824
#define DEVOPTION_TRAY_COUNT 12  // paper-source rows
#define DEVOPTION_TRAY_ROW_SIZE 564
#define DEVOPTION_OPTION_MAX 64  // entries of nOptionValue
#define DEVOPTION_MYTAB_COUNT 4  // entries of byMyTabMode

#pragma pack(push, 1)

// One paper source of the device.
struct DevOptionTrayInfo {
    CHAR szKey[32];    // option name of the paper source
    LONG nValue;       // its option value
    SHORT nPaperSize;  // paper size code loaded in the tray
    SHORT nPaperDir;   // feed direction
    SHORT nPaperType;
    SHORT nPaperWeight;
    SHORT nPaperColor;
    BYTE nPaperPrePunched;
    BYTE byReserved47[1];
    WCHAR szPaperName[128];  // filled when the device's trays are acquired; empty when none
    BYTE byTrayFlag;
    BYTE byReserved305[1];
    SHORT nEntryNameIndex;  // shown as "%03d-%s" with szEntryName
    WCHAR szEntryName[128];
};

struct DEVOPTION {
    DevOptionTrayInfo TrayInfo[DEVOPTION_TRAY_COUNT];
    SHORT nEncryptionKey;      // 1 when the device uses a user-defined encryption key
    BYTE byEncryptionKey[73];  // encoded key text
    BYTE byReserved6843[1];
    SHORT nEncryptionKeyLen;  // meaningful bytes of byEncryptionKey
    BYTE bVistaloom;
    BYTE byReserved6847[1];
    SHORT nAutoAcquisition;
    BYTE bCustomAcquisition;
    BYTE byReserved6851[1];
    WCHAR szIPAddress[64];
    LONG nOptionCount;                        // device options of the model, at most 64
    LONG nOptionValue[DEVOPTION_OPTION_MAX];  // chosen value index of option i of the option table
    SHORT nEMFSpool;
    SHORT nDisplayConstMsg;
    SHORT nUseServerForm;
    SHORT nFirstSheetAll;
    SHORT nHardSecurityMode;
    SHORT nVerifyAuthentic;
    SHORT nPopupAuthenticDlg;
    SHORT nConfirmFaxNumber;
    SHORT nFixSecurePrint;
    SHORT nPopupUserSettingDlg;
    SHORT nOutputMethodPreserve;
    SHORT nSecurePrintModeChoice;
    SHORT nChkFixUserName;
    SHORT nChkFixPassword;
    BYTE byMyTabMode[DEVOPTION_MYTAB_COUNT];   // one per access context
    SHORT bNoPaperName[DEVOPTION_TRAY_COUNT];  // 1 when that row's szPaperName is empty
    BYTE byWeightUnitDev;                      // paper-weight unit, 0 to 10
    BYTE byReserved7297[1];
    SHORT nOverlayShared;
    WCHAR szOverlaySharedPath[260];
    DWORD dwOverlaySharedKind;
};

#pragma pack(pop)

typedef DEVOPTION* PDEVOPTION;
typedef const DEVOPTION* PCDEVOPTION;

static_assert(sizeof(DevOptionTrayInfo) == DEVOPTION_TRAY_ROW_SIZE);
static_assert(sizeof(DEVOPTION) == DEVOPTION_SIZE && alignof(DEVOPTION) == 1);

// Writes the compiled built-in image from the field table's defaults (zero where only a start-up
// rule gives the value). Nothing for a null record.
void FillCompiledDevOptionDefaults(DEVOPTION* pDevOption);
