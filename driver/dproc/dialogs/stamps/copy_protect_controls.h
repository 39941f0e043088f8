// What the copy-protect dialogs share: their combo boxes over the compiled option lists (fill, select,
// store with the string and pattern rules), the owner-drawn pictures of their items, the change road
// with its constraint check, the device's names of the machine-setting strings and the password's
// hand-over to the cipher.
#pragma once
#include "oemdev.h"
#include "win/types.h"
#include "win/user.h"

struct SheetPage;

namespace cpkit {

// Fill, select and store of one copy-protect combo box; false for an id that is none of them.
bool FillCombo(HWND dlg, int id);
bool SelectCombo(HWND dlg, SheetPage* session, int id);
// 1 when a selection was stored, 0 when nothing is selected (the settings unchanged).
int StoreCombo(HWND dlg, SheetPage* session, int id);
// The change road of a combo box, check box or radio button mapped to a setting: the field kept, the
// control stored, the constraint check for it; a refusal puts the field back and sets the control
// again. Check boxes and radios store 1 when checked.
void ChangeControl(HWND dlg, SheetPage* session, HWND tip, int id);
// The owner-drawn items and their heights (0: not one of ours).
bool DrawItem(HWND dlg, SheetPage* session, const DRAWITEMSTRUCT* item);
UINT ItemHeight(int id);

// 1 byte of the settings record at offset 144 of a 146-byte string or pattern item: stored on the device.
bool IsMachineItem(const void* item);

}  // namespace cpkit

// The names of the machine-setting strings from the device, merged into both string lists; 1 when
// the device answered. Explicit 0 fetches silently, 1 reports what went wrong.
LONG RefreshDeviceFileLists(HWND dlg, SheetPage* session, LONG explicitFetch);
// One string list (17 slots of 146 bytes) set back to its pristine copy, then given the device's names.
void MergeDeviceStampNames(const BYTE* deviceList, BYTE* liveList, const BYTE* pristineCopy);
// The text (at most 72 characters) narrowed, encoded and stored into the settings' password fields;
// false, with the stored password unchanged, when the cipher could not encode a text that is not empty.
bool EncodeCopyProtectPassword(HANDLE printer, const WCHAR* text, OEMDEV* o);

INT_PTR CALLBACK CopyProtectTypeTabProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK CopyProtectDetailTabProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK CopyProtectItemTabProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK CopyProtectMethodTabProc(HWND, UINT, WPARAM, LPARAM);
// The sub-dialogs the pages open.
INT_PTR CALLBACK CopyProtectColorDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK StampColorDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK CopyColorAdjustDlgProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CALLBACK ShareNumberDlgProc(HWND, UINT, WPARAM, LPARAM);

// The page's password request: set while the Stamp/Composition page shows dialog 215 to get a password.
void SetCopyProtectPasswordRequest(SheetPage* session, LONG on);
