// The wait dialog: a small modeless window with an animation and Cancel, on a thread of its own,
// shown while the device is asked. The caller's thread touches it only through OperateWaitDialog and
// the stop event.
#pragma once
#include "ui_proc_exports.h"
#include "win/types.h"

#define WAIT_DIALOG_TAG 0x44575A51u  // "QZWD"
#define WAIT_DIALOG_TEMPLATE 211
#define WAIT_DIALOG_ANIMATION 11141
#define WAIT_MESSAGE_CHARS 290

class WaitDialog {
public:
    WaitDialog() = default;
    virtual ~WaitDialog();
    WaitDialog(const WaitDialog&) = delete;
    WaitDialog& operator=(const WaitDialog&) = delete;

    DWORD dwTag = 0;
    WCHAR* pszTitle = nullptr;
    WCHAR* pszMessage = nullptr;
    WORD wAnimation = WAIT_DIALOG_ANIMATION;
    HWND hOwner = nullptr;
    HANDLE hThread = nullptr;
    HANDLE hStart = nullptr;
    HANDLE hStop = nullptr;
    LONG nNesting = 0;
    HWND hAnimation = nullptr;
    HWND hDialog = nullptr;
    volatile LONG bCancel = 0;
};

void InitWaitDialog(WaitDialog* dialog, HANDLE printer);
void DestroyWaitDialog(WaitDialog* dialog);
void StartWaitDialog(WaitDialog* dialog, HWND owner);
void StopWaitDialog(WaitDialog* dialog);

struct DeviceQueryWaitInfo;
// The wait record of a device query under the dialog: the model's resend time and flag, the poll and
// the message shown while it waits.
void FillDeviceQueryWait(DeviceQueryWaitInfo* record, WaitDialog* dialog);

// OperateWaitDialog: ui_proc_exports.h.
