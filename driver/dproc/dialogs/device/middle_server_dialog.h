// The middle-server login form: a dialog built in memory from the device's description of its fields
// (the stored control information), laid out in pixels at run time, filled from the values last
// entered and stored, every value encoded, as the user's working input that the login sends.
#pragma once
#include "device/middle_server_input.h"
#include "print_popup_blocks.h"
#include "win/types.h"
#include "win/user.h"

struct OEMDEV;
struct DEVOPTION;
struct QrvxComBlock;

// One field of the setting, in the setting's order.
struct MiddleServerFieldNode {
    LONG nKind;
    LONG nFirstId;  // the field's first input control
    LONG nLabelId;  // its label (a date: the first of its part labels)
    LONG nGroupId;  // its group box (yes / no and dates), else 0
    const BYTE* pName;
    const BYTE* pField;
    const BYTE* pParams;
    MiddleServerFieldNode* pNext;
};

struct MiddleServerDlgParam {
    HANDLE hPrinter;
    OEMDEV* pSettings;
    OEMDEV* pSettingsCopy;
    BYTE* pSetting;  // MiddleServerSetting
    DWORD dwRenewal;
    BYTE* pInput;  // MiddleServerInput being edited
    BYTE* pInputCopy;
    DEVOPTION* pDevOption;
    BYTE* pWorkArea;  // the page context (its communication block serves Verify)
    LONG bNoDefinition;
    MiddleServerFieldNode* pFields;
    LONG bStandalone;
};

// The in-memory template (locked, zero-filled global memory; GlobalFree its handle) or null.
DLGTEMPLATE* BuildMiddleServerDlgTemplate(HWND owner, MiddleServerDlgParam* param);
INT_PTR CALLBACK MiddleServerAuthenticDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp);

// block: {OEMDEV, DEVOPTION, pointer to the printer handle, QrvxComBlock}; 1 OK, 2 Cancel or not
// shown, 5 when its work area cannot be had.
DRVEXPORT LONG WINAPI Popup_MiddleServerAuthenticDlg(AuthPopupBlock* block);
