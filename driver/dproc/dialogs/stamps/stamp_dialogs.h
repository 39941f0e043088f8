// What the stamp dialogs share beyond the popup kit: the date/time record the date and time dialog
// edits, the page-number format dialog's limits and the dialogs the page and the copy-protect dialogs open.
#pragma once
#include "framework/popup_kit.h"
#include "oemdev.h"
#include "win/types.h"

struct SheetPage;

// The date/time record the date and time dialog edits: 1 the copy-protect stamp's, anything else
// the date stamp's. The opener writes it just before it opens the dialog.
void SetDateTimeTarget(SheetPage* session, BYTE target);
BYTE DateTimeTarget(SheetPage* session);
OemDateTimeFormat* DateTimeTargetRecord(SheetPage* session);

// The lower and upper limit of the first number that the page-number format dialog accepts, handed
// over by its opener.
void SetPageNumberLimits(LONG low, LONG high);

INT_PTR CALLBACK DateTimeDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK DateTimePageEditDlgProc(HWND, UINT, WPARAM, LPARAM);
