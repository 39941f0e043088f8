// The per-sheet My Tab state that the framework's helpers consult (whether a popup runs, whether the
// page is hosted inside My Tab). The My Tab page makes it and registers it with its sheet session;
// only registered sessions are ever treated as sessions by the dialog launcher.
#pragma once
#include "win/types.h"

#define MYTAB_TAG 0x544D5A51u  // "QZMT" as it lies in memory

struct MyTabState {
    DWORD dwTag;           // MYTAB_TAG while My Tab is the active page or builds its child window
    DWORD dwFlags;
    HWND hChild;
    LONG nControls;
    LONG nPages;
    LONG nScrollPos, nScrollMax, nPageStep, nPageSize;
    LONG nContentHeight;
    DWORD dwChangeBits;
    LONG bPopupOpen;       // 1 while a popup runs through MyDialogBox
    void* pTemplates;
    void* pOwnerPages;
    void* pItemTable;
    LONG* pLayout;
    void* pCreationList;
    HWND* pControlWindows;
    void* pSavedProcs;
    BYTE* pPrinterFlags;
};

// The My Tab state of a sheet session; registering null forgets it. A session is looked up only
// by its address: nothing is read through a pointer that was not registered.
void RegisterMyTabState(const void* session, MyTabState* state);
MyTabState* FindMyTabState(const void* session);
