// The default settings the Default buttons of the library's dialogs copy from.
#pragma once
#include "oemdev.h"
#include "win/types.h"

// Fills `target` for the printer: its printer data "DefaultOEMDEV" when that is exactly one OEMDEV
// long, else the built-in default with the user locale's paper and, for a driver whose name ends with
// "Mono" (case counts), the monochrome values. Returns target, or null without one.
OEMDEV* FillDefaultDocSettings(HANDLE printer, OEMDEV* target);
// The locale's paper on a settings record (paper code, size, margins, user sizes, units).
void SetLocaleDefaultPaper(OEMDEV* record);

// Help for a dialog (HELP_CONTEXT, or HH_HELP_CONTEXT, with a topic; other commands show nothing on
// NT 6 and later); the callers do not use the result.
BOOL ShowDriverHelp(HWND window, UINT command, ULONG_PTR data);
