// The postcard unit's device query of a sheet (once, at the first page's start-up) and the paper
// check over the sheet's own records.
#pragma once
#include "win/types.h"

struct SheetPage;
struct DEVOPTION;
struct FrameworkWorkArea;
struct OEMDEV;

// Asks the device (USB status list, else the network query with the printer's read community) and
// then checks the papers; an unreachable device refuses with reason 344.
void UpdatePostcardUnit(HWND hDlg, SheetPage* session);
// The paper check with the session's settings and custom paper lists.
void CheckFullBleedPostcard(SheetPage* session);
// The two device queries; the USB status list stays in the work area (pUsbStatus).
void ReadPostcardUnitUsb(FrameworkWorkArea* w, HANDLE printer, OEMDEV* o);
void ReadPostcardUnitNetwork(FrameworkWorkArea* w, LPCSTR address, OEMDEV* o, LPCSTR community);
