// The exports of the user-interface procedure library (ZELTOR_U) that the other libraries bind by name
// (GetProcAddress): declared once here, with the function type each is bound as, so that the
// definition and every caller agree on it.
#pragma once
#include "win/types.h"

struct ZpdFile;
struct DEVOPTION;
struct OEMDEV;
struct DispStringEntry;
struct DRAWITEMSTRUCT;
class WaitDialog;
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// A printer's AES key material made once, at its printer event.
DRVEXPORT void WINAPI SetUIAesKeyInfo(HANDLE hPrinter);
using SetUIAesKeyInfo_fn = decltype(SetUIAesKeyInfo);

// The default input paper's key into buffer; its length, 0 when there is none.
DRVEXPORT DWORD WINAPI Prc_GetDefaultInPaperKey(CHAR* buffer, DWORD capacity, ZpdFile* file);
using Prc_GetDefaultInPaperKey_fn = decltype(Prc_GetDefaultInPaperKey);

// Whether the envelope settings of a job agree with the fusing unit (mode: the caller's check).
DRVEXPORT LONG WINAPI CheckEnvelopeFusingUnitDepend(const DEVOPTION* devOption, const OEMDEV* settings, LONG mode);
using CheckEnvelopeFusingUnitDepend_fn = decltype(CheckEnvelopeFusingUnitDepend);

// The dialog services the dialogs of the device library use.
DRVEXPORT BOOL WINAPI ReplaceDlgDispString(HWND hDlg, const DispStringEntry* pTable);
using ReplaceDlgDispString_fn = decltype(ReplaceDlgDispString);
DRVEXPORT BOOL WINAPI ReplaceDlgDispStringCmnItem(HWND hDlg, const DispStringEntry* pTable);
using ReplaceDlgDispStringCmnItem_fn = decltype(ReplaceDlgDispStringCmnItem);
DRVEXPORT HWND WINAPI CreateToolWnd(HWND hDlg);
using CreateToolWnd_fn = decltype(CreateToolWnd);
DRVEXPORT void WINAPI StoreStopIconRectExp(HWND hDlg);
using StoreStopIconRectExp_fn = decltype(StoreStopIconRectExp);
DRVEXPORT LONG WINAPI DoConstraints(BOOL bindOnly, HWND page, HWND toolTip, WORD controlId, LONG item, void* reserved);
using DoConstraints_fn = decltype(DoConstraints);
DRVEXPORT void WINAPI DispHintControl(HWND hDlg, const void* session, WORD id);
using DispHintControl_fn = decltype(DispHintControl);
DRVEXPORT void WINAPI ReqDrawStopInfoIconExp(HWND hDlg, int id, const DRAWITEMSTRUCT* item);
using ReqDrawStopInfoIconExp_fn = decltype(ReqDrawStopInfoIconExp);
DRVEXPORT LONG WINAPI IsInstalledDLManager();
using IsInstalledDLManager_fn = decltype(IsInstalledDLManager);
DRVEXPORT HMODULE WINAPI GetImgResInst();
using GetImgResInst_fn = decltype(GetImgResInst);
// The wait dialog of a device query driven from the device library.
DRVEXPORT LONG WINAPI OperateWaitDialog(WaitDialog* dialog, LONG operation, LONG argument);
using OperateWaitDialog_fn = decltype(OperateWaitDialog);
// The dialog's end code, -1 when it cannot be created.
DRVEXPORT LONG WINAPI MyDialogBox(HINSTANCE module, HWND owner, WORD templateId, DLGPROC proc, LPARAM param);
using MyDialogBox_fn = decltype(MyDialogBox);
