// The record a print-time popup export hands its dialog ("PPOP"), the work area it lives in, and the
// answers a popup needs whichever way it was opened: from a sheet (the page parameter) or stand-alone.
#pragma once
#include "oemdev.h"
#include "sheet_session.h"
#include "win/types.h"

struct DEVOPTION;
struct QrvxComBlock;

#define POPUP_CONTEXT_TAG 0x504F5050u  // the characters "PPOP" in memory order

struct PopupContext {
    DWORD dwTag;
    DWORD dwVersion;     // 1
    DWORD bHasWorkArea;  // 1: pWorkArea is valid
    BYTE* pWorkArea;     // the PageContext allocated for this popup alone
    DWORD nPointers;     // how many of the next four the caller gave (1 to 4)
    OEMDEV* pOemDev;
    DEVOPTION* pDevOption;
    HANDLE* phPrinter;
    QrvxComBlock* pComBlock;
};

// The stand-alone popup's work area: a page context, then the context and the popup's save slot.
struct StandalonePopupArea {
    BYTE PageContext[PAGE_CONTEXT_SIZE];
    PopupContext Context;
    OEMDEV SaveSlot;
};

// What a popup edits and reads, from its parameter (a PopupContext or a sheet's page parameter).
struct PopupTarget {
    bool standalone = false;
    SheetPage* session = nullptr;  // the page parameter in sheet mode
    OEMDEV* o = nullptr;
    DEVOPTION* d = nullptr;
    HANDLE printer = nullptr;
    BYTE* workArea = nullptr;
    QrvxComBlock* block = nullptr;
    OEMDEV* saveSlot = nullptr;  // the copy Cancel gives back
};
PopupTarget ResolvePopupTarget(LPARAM param);
// The dialog's parameter stored at WM_INITDIALOG (and the tag in the window's user data when it is a
// PopupContext); the target of a dialog that stored it.
void StorePopupParam(HWND dlg, LPARAM param);
PopupTarget PopupTargetOf(HWND dlg);
BOOL IsStandalonePopup(HWND dlg);
