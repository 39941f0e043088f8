// What the device communication keeps in a sheet's page work area: the once-per-sheet flags, the
// acquisition state and the middle-server input the sheet last read. The page context pointer the
// user-interface core hands to the device exports is the start of the area.
#pragma once
#include "qrvx_com_block.h"
#include "sheet_session.h"
#include "win/types.h"
#include "device/user_store.h"

#pragma pack(push, 1)
struct DevcomArea {
    LONG bUserSettingsLoaded;  // the per-user settings were loaded into the sheet's OEMDEV
    LONG bInterimCopied;       // "InterimUI" was copied to "InterimUITmp"
    DWORD dwUpdateCountSeen;   // the middle-server update count the sheet last read
    LONG bOverlayValid;        // the overlay list buffer holds the device's list
    LONG bAddressResolved;
    LONG bDeviceAnswered;
    LONG bUsb;
    void* pUsbStatus;          // the open USB status query of the last acquisition
    LONG bSecurePrintChecked;  // page start checks, once per sheet
    LONG bAuthWarningShown;
    LONG bPostcardRefreshed;
    LONG bPageChecksRan;
    BYTE MiddleServerInput[MIDDLE_SERVER_INPUT_SIZE];
};
#pragma pack(pop)

// The fields in the page context (null for none).
DevcomArea* DevcomAreaOf(void* pageContext);
// The framework's device address field of the page context (64 bytes), or null.
CHAR* PageContextAddress(void* pageContext);
// The page context's header/footer buffer (20,004 bytes) and its valid flag; the overlay list buffer
// (18,404 bytes). Null when the sheet has none.
BYTE* PageContextHeaderFooter(void* pageContext);
void SetPageContextHeaderFooterValid(void* pageContext, BOOL valid);
BYTE* PageContextOverlayList(void* pageContext);
// The sheet's web-service block, which the page context points to (null for none).
QrvxComBlock* PageContextComBlock(void* pageContext);
// The sheet's decoded driver user password as code page 1252 text (at most 73 bytes with its 0).
void PageContextDriverPassword(void* pageContext, CHAR (&password)[74]);
