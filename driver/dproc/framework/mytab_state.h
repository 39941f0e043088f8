// The per-sheet My Tab state that the framework's helpers consult (whether a popup runs, whether the
// page is hosted inside My Tab). The My Tab page makes it and registers it with its sheet session;
// only registered sessions are ever treated as sessions by the dialog launcher.
#pragma once
#include "win/types.h"
#include "win/user.h"

struct SheetPage;
struct SheetSession;

#define MYTAB_TAG 0x544D5A51u  // "QZMT" as it lies in memory

struct MyTabTemplates;
struct MyTabPageRow;
struct MyTabCreationList;

// Flags of MyTabState::dwFlags.
#define MYTAB_FLAG_REBUILD 0x01     // the layout changed: rebuild (also held during a rebuild)
#define MYTAB_FLAG_RESYNC 0x02      // re-synchronisation after a change on My Tab
#define MYTAB_FLAG_VALIDATE 0x04    // a validation-only page-leave notice
#define MYTAB_FLAG_CHILD_MENU 0x08  // the child handled the last context menu
#define MYTAB_FLAG_ACTIVATING 0x10  // activation pass

// Bits of MyTabState::dwChangeBits.
#define MYTAB_CHANGED 0x01  // a page changed a setting since My Tab gathered the pages' changes

struct MyTabState {
    DWORD dwTag;  // MYTAB_TAG while My Tab is the active page or builds its child window
    DWORD dwFlags;
    HWND hChild;
    LONG nControls;
    LONG nPages;
    LONG nScrollPos, nScrollMax, nPageStep, nPageSize;
    LONG nContentHeight;
    DWORD dwChangeBits;  // MYTAB_CHANGED once a page changed a setting since My Tab gathered them
    LONG bPopupOpen;     // 1 while a popup runs through MyDialogBox
    MyTabTemplates* pTemplates;
    const MyTabPageRow** pOwnerPages;
    LONG* pItemTable;
    LONG* pLayout;
    MyTabCreationList* pCreationList;
    HWND* pControlWindows;
    WNDPROC* pSavedProcs;
    BYTE* pPrinterFlags;
};

// The My Tab state of a sheet session; registering null forgets it. A key is looked up only by its
// address: nothing is read through a pointer that was not registered.
void RegisterMyTabState(const SheetSession* session, MyTabState* state);
// The state registered for the key, or for the sheet session of a noted page parameter.
MyTabState* FindMyTabState(SheetPage* key);
// Page parameters that a document page received at its initialisation (counted: My Tab hands the
// same parameter to the pages it hosts); their sheet session is read once, when noted.
void NoteSheetPage(SheetPage* pageParam);
void ForgetSheetPage(SheetPage* pageParam);
