// The page context of the library's dialogs: the page's property-sheet page record, whose lParam is
// the sheet's session. Only a session of the user-interface core (first byte 0) is read; a page
// without one reads as missing.
#pragma once
#include "devoption.h"
#include "oemdev.h"
#include "win/types.h"

OEMDEV* GetDocSettings(const void* page);
// TRUE when the page's session is one of the user-interface core (first byte 0).
BOOL IsCoreSheetSession(const void* page);
// -1 (INVALID_HANDLE_VALUE) without a session.
HANDLE GetSessionPrinter(const void* page);
// The session's permission value (non-zero: it may change settings); 1 without a session.
LONG HasChangePermission(const void* page);
BYTE* GetSessionWorkArea(const void* page);
OEMDEV* GetSavedDocSettings(const void* page);
DEVOPTION* GetDevOption(const void* page);
// The session's default-settings buffer, filled for its printer (FillDefaultDocSettings); null without
// a session, so the Default buttons change nothing.
OEMDEV* GetDefaultDocSettings(const void* page);
// Gives the Default button (1032) the keyboard focus when it does not have it.
void FocusDefaultButton(HWND dialog);
