// The wait dialog's window lives on a thread of its own, so that it keeps painting and takes Cancel
// while the caller's thread blocks on the device. Texts and the Cancel button change through
// messages posted to the window; the Cancel flag is the only value the window thread writes.
#include "device/wait_dialog.h"

#include <cstring>
#include <new>

#include "device_query_records.h"
#include "base/printer_facts.h"
#include "model_data.h"
#include "framework/framework.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "win/commctrl.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/strings.h"
#include "win/sync.h"
#include "win/user.h"
#include "ids/sheet_ids.h"

namespace {

// Shows a progress window with an animation and a Cancel button from a second thread, controlled
// through one WaitDialog that both threads share. InitWaitDialog must come first, as it sets the
// tag that StartWaitDialog and the window thread check. Starts and stops are counted, so nested
// users share one window and the last stop ends the thread. Two events tie the threads together:
// hStart tells that the window was created or failed, hStop asks the thread to end.
constexpr int kAnimationPlace = IDC_WAIT_ANIMATION, kMessage = IDC_WAIT_MESSAGE, kAnimationId = 12345;
constexpr LONG kDefaultMessage = 543, kWarningCaption = 7;
constexpr UINT kSetText = WM_APP + 0x51, kRestoreText = WM_APP + 0x52, kEnableCancel = WM_APP + 0x53;

// Null text becomes an empty string, so null comes back only when the allocation fails. The owner
// of the copy frees it with delete[].
WCHAR* CopyText(const WCHAR* text) {
    const size_t n = text ? static_cast<size_t>(lstrlenW(text)) : 0;
    auto* copy = new (std::nothrow) WCHAR[n + 1]();
    if (copy && n) std::memcpy(copy, text, n * sizeof(WCHAR));
    return copy;
}

void Center(HWND dialog, HWND owner) {
    RECT d = {}, o = {};
    GetWindowRect(dialog, &d);
    // Without a usable owner rectangle the dialog is centred on the primary screen. With an owner
    // from 100 to 900 and a dialog 200 wide, the left edge is 100 + (800 - 200) / 2 = 400.
    if (!owner || !GetWindowRect(owner, &o)) o = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const int w = d.right - d.left, h = d.bottom - d.top;
    SetWindowPos(dialog, nullptr, o.left + (o.right - o.left - w) / 2, o.top + (o.bottom - o.top - h) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
}

// Puts the animation control where the template has its placeholder. If either is missing, the
// dialog just goes without an animation.
void MakeAnimation(HWND dialog, WaitDialog* w) {
    HWND place = GetDlgItem(dialog, kAnimationPlace);
    if (!place) return;
    RECT r = {};
    GetWindowRect(place, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    // GetWindowRect gives screen coordinates, while a child window is placed relative to its
    // parent's client area.
    MapWindowPoints(nullptr, dialog, corners, 2);
    w->hAnimation = CreateWindowExW(0, ANIMATE_CLASSW, u"", WS_CHILD | WS_VISIBLE | ACS_TRANSPARENT, corners[0].x,
                                    corners[0].y, corners[1].x - corners[0].x, corners[1].y - corners[0].y, dialog,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kAnimationId)),
                                    ProcImageResourceModule(), nullptr);
    if (!w->hAnimation) return;
    SendMessageW(w->hAnimation, ACM_OPENW, reinterpret_cast<WPARAM>(ProcImageResourceModule()),
                 static_cast<LPARAM>(w->wAnimation));
    // From the first frame to the last, repeating without end.
    SendMessageW(w->hAnimation, ACM_PLAY, static_cast<WPARAM>(-1), MAKELONG(0, 0xFFFF));
}

INT_PTR CALLBACK WaitProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored the pointer, and dialogs receive some messages before
    // that; hence the tests of w below.
    auto* w = reinterpret_cast<WaitDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG:
            w = reinterpret_cast<WaitDialog*>(lParam);
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            Center(dialog, w->hOwner);
            MakeAnimation(dialog, w);
            if (w->pszTitle) SetWindowTextW(dialog, w->pszTitle);
            if (w->pszMessage && w->pszMessage[0]) SetDlgItemTextW(dialog, kMessage, w->pszMessage);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL && w) {
                EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
                // Only records the wish; the window stays open until the caller sees the flag
                // through OperateWaitDialog and stops it.
                InterlockedExchange(const_cast<LONG*>(&w->bCancel), 1);
            }
            return TRUE;
        case kSetText: {
            // The text is looked up here by its number, so the sender has no string to keep alive.
            // An empty result leaves the old text standing.
            WCHAR text[WAIT_MESSAGE_CHARS + 1] = {};
            GetMessageStr(static_cast<LONG>(wParam), text, WAIT_MESSAGE_CHARS + 1);
            if (text[0]) SetDlgItemTextW(dialog, kMessage, text);
            return TRUE;
        }
        case kRestoreText:
            if (w && w->pszMessage) SetDlgItemTextW(dialog, kMessage, w->pszMessage);
            InvalidateRect(dialog, nullptr, TRUE);
            return TRUE;
        case kEnableCancel: EnableWindow(GetDlgItem(dialog, IDCANCEL), wParam != 0); return TRUE;
        default: return FALSE;
    }
}

// Creates the window and runs its message loop, since a window belongs to the thread that created
// it.
DWORD WINAPI WaitThread(LPVOID parameter) {
    auto* w = static_cast<WaitDialog*>(parameter);
    HWND dialog = CreateDialogParamW(ProcDialogResourceModule(), MAKEINTRESOURCEW(WAIT_DIALOG_TEMPLATE), nullptr,
                                     WaitProc, reinterpret_cast<LPARAM>(w));
    if (dialog) {
        // Keeps the window off the taskbar.
        SetWindowLongW(dialog, GWL_EXSTYLE,
                       (GetWindowLongW(dialog, GWL_EXSTYLE) | WS_EX_TOOLWINDOW) & ~WS_EX_APPWINDOW);
        ShowWindow(dialog, SW_SHOW);
        SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    w->hDialog = dialog;
    // Set after hDialog is stored, and also when there is no window, because StartWaitDialog waits
    // for it without a time limit.
    SetEvent(w->hStart);
    // Without its template there is no window; the thread still waits for the stop.
    bool stopped = false;
    while (w->dwTag == WAIT_DIALOG_TAG && !stopped) {
        if (WaitForSingleObject(w->hStop, 10) == WAIT_OBJECT_0) {
            // DestroyWindow works only on the window's own thread, which is why stopping goes
            // through an event.
            if (dialog) DestroyWindow(dialog);
            stopped = true;
        }
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Gives the dialog its keyboard handling, such as Tab and Esc; other messages take the
            // usual way.
            if (!dialog || !IsDialogMessageW(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
    // From here on OperateWaitDialog finds no window and posts nothing.
    w->hDialog = nullptr;
    w->hAnimation = nullptr;
    return 0;
}

// Waits for an event, polling it; the other thread sets it soon.
void AwaitEvent(HANDLE event) {
    while (WaitForSingleObject(event, 1) != WAIT_OBJECT_0) {}
}

}  // namespace

WaitDialog::~WaitDialog() {
    // An object that never went through InitWaitDialog is skipped. After an explicit
    // DestroyWaitDialog a second call finds null pointers and does nothing more.
    if (dwTag == WAIT_DIALOG_TAG) DestroyWaitDialog(this);
    dwTag = 0;
}

void InitWaitDialog(WaitDialog* w, HANDLE printer) {
    if (!w) return;
    w->dwTag = WAIT_DIALOG_TAG;
    WCHAR name[MAX_PATH] = {};
    if (printer) GetPrinterName(printer, name, MAX_PATH);
    w->pszTitle = CopyText(name);
    WCHAR message[WAIT_MESSAGE_CHARS + 1] = {};
    GetMessageStr(kDefaultMessage, message, WAIT_MESSAGE_CHARS + 1);
    w->pszMessage = CopyText(message);
}

// Returns only once the window thread has reported, so hDialog is settled by then. If an event or
// the thread can't be created, nNesting stays 0 and the matching StopWaitDialog does nothing.
void StartWaitDialog(WaitDialog* w, HWND owner) {
    if (!w || w->dwTag != WAIT_DIALOG_TAG) return;
    if (w->nNesting != 0) {
        ++w->nNesting;
        return;
    }
    w->hOwner = owner;
    w->bCancel = 0;
    w->hStart = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    w->hStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!w->hStart || !w->hStop) {
        if (w->hStart) CloseHandle(w->hStart);
        if (w->hStop) CloseHandle(w->hStop);
        w->hStart = w->hStop = nullptr;
        return;
    }
    w->hThread = CreateThread(nullptr, 0, WaitThread, w, CREATE_SUSPENDED, nullptr);
    if (!w->hThread) {
        CloseHandle(w->hStart);
        CloseHandle(w->hStop);
        w->hStart = w->hStop = nullptr;
        return;
    }
    ResumeThread(w->hThread);
    AwaitEvent(w->hStart);
    w->nNesting = 1;
}

void StopWaitDialog(WaitDialog* w) {
    if (!w || w->nNesting == 0) return;
    // After two starts the first stop only lowers the count to 1; the second ends the thread.
    if (--w->nNesting != 0 || !w->hThread) return;
    SetEvent(w->hStop);
    // The thread still uses the events and the WaitDialog, so the handles are closed only after it
    // has ended.
    WaitForSingleObject(w->hThread, INFINITE);
    CloseHandle(w->hThread);
    CloseHandle(w->hStart);
    CloseHandle(w->hStop);
    w->hThread = w->hStart = w->hStop = nullptr;
    if (w->hOwner) SetForegroundWindow(w->hOwner);
}

void DestroyWaitDialog(WaitDialog* w) {
    if (!w) return;
    // Reduces any nesting to one level, so that the single stop below ends the thread. The texts
    // are freed after it because the window reads them.
    if (w->nNesting) w->nNesting = 1;
    StopWaitDialog(w);
    delete[] w->pszTitle;
    delete[] w->pszMessage;
    w->pszTitle = w->pszMessage = nullptr;
}

// Operations 1 to 3 post to the window and return without waiting, with 1 even when there is no
// window. Operation 4 stops one level and shows a warning, 5 returns the Cancel flag, and other
// numbers give 0.
DRVEXPORT LONG WINAPI OperateWaitDialog(WaitDialog* w, LONG operation, LONG argument) {
    if (!w) return 0;
    switch (operation) {
        case 1:
            if (w->hDialog) PostMessageW(w->hDialog, kSetText, static_cast<WPARAM>(argument), 0);
            return 1;
        case 2:
            if (w->hDialog) PostMessageW(w->hDialog, kRestoreText, 0, 0);
            return 1;
        case 3:
            if (w->hDialog) PostMessageW(w->hDialog, kEnableCancel, argument != 0, 0);
            return 1;
        case 4:
            if (w->nNesting) StopWaitDialog(w);
            MsgBoxById(w->hOwner, kWarningCaption, argument, 0, MB_OK | MB_ICONWARNING, 0, 0);
            return 1;
        // Exchanging 0 for 0 changes nothing; it serves as an atomic read of the flag that the
        // window thread sets.
        case 5: return InterlockedCompareExchange(const_cast<LONG*>(&w->bCancel), 0, 0);
        default: return 0;
    }
}

void FillDeviceQueryWait(DeviceQueryWaitInfo* record, WaitDialog* dialog) {
    if (!record) return;
    std::memset(record, 0, sizeof *record);
    const ModelData* m = ProcModel();
    // A missing model or a time that isn't positive gives 7 seconds.
    record->nWaitSeconds = m && m->SNMP_MIBResendTime > 0 ? m->SNMP_MIBResendTime : 7;
    record->bCheckOnly = m ? m->SNMP_MIBResend : 0;
    record->pWaitDialog = dialog;
    record->nPollMs = 500;
    record->nMessage = 550;
}
