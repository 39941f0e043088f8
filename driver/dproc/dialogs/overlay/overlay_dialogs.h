// The overlay information dialog (the form of a document, its pages and placement, imports and
// deletions of the user's forms; or the device's overlays) and the management of the device
// overlay list it opens.
#pragma once
#include <string>

#include "framework/framework.h"
#include "stores/form_files.h"
#include "win/types.h"
#include "win/user.h"

struct SheetPage;

INT_PTR CALLBACK OverlayInfoDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK OverlayFormDlgProc(HWND, UINT, WPARAM, LPARAM);

// The list the management dialog edits while it runs (its opener keeps and saves it); null: none.
void SetManagedOverlayList(DevOverlayList* list);
DevOverlayList* ManagedOverlayList();

// The lines of a form's information, in the order the labels stand: name, file, folder, paper,
// orientation, colour (with `color`), resolution. An unreadable file gives empty values.
struct FormInfoLine {
    std::u16string label, value;
};
void FormInformation(LPCWSTR path, bool color, FormInfoLine (&lines)[7], int* count);
// The name of the model's paper of that size (0.1 mm), the user-defined size's when none is.
std::u16string FormPaperName(LONG width, LONG length);
// Whether the name is a short file name: 1 to 8 bytes, a dot and 1 to 3 bytes in the ANSI code page,
// none of the characters a short name may not hold.
bool IsShortFileName(const WCHAR* name);

// The printer's network address and its SNMP read community for a device query; false when the
// printer has no address to ask. The community is a secret: the caller wipes it after use.
bool OpenDeviceQuery(HWND window, SheetPage* session, CHAR (&address)[64], CHAR (&community)[SNMP_COMMUNITY_CHARS + 1]);
