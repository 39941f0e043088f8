// The image shift popup of image-shift kind 1 (136): distances, pages interval and outside offset of
// both sides with their directions, the unit, the driver-or-printer choice and the automatic back
// side. Its stores and displays work on the session's settings record in place.
#pragma once
#include "win/types.h"

struct SheetPage;
struct NMUPDOWN;

INT_PTR CALLBACK ImageShiftDlgProc(HWND, UINT, WPARAM, LPARAM);

// Read the field's edit in the stored unit, check the model's limits and store both unit copies:
// 1 stored, 0 nothing stored. While a unit-switch flag is set only a value out of range in the unit
// being left is clamped and stored.
BOOL StoreImageShiftValue(HWND dlg, SheetPage* session, BOOL clamp, BOOL toMm, BOOL toInch);
BOOL StoreImageShiftValueFrontV(HWND dlg, SheetPage* session, BOOL clamp, BOOL toMm, BOOL toInch);
BOOL StoreImageShiftValueBackH(HWND dlg, SheetPage* session, BOOL clamp, BOOL toMm, BOOL toInch);
BOOL StoreImageShiftValueBackV(HWND dlg, SheetPage* session, BOOL clamp, BOOL toMm, BOOL toInch);
// The same for the pages intervals and outside offsets; they read the switching flags themselves.
BOOL StoreImageShiftValueFrontI(HWND dlg, SheetPage* session, BOOL clamp);
BOOL StoreImageShiftValueFrontO(HWND dlg, SheetPage* session, BOOL clamp);
BOOL StoreImageShiftValueBackI(HWND dlg, SheetPage* session, BOOL clamp);
BOOL StoreImageShiftValueBackO(HWND dlg, SheetPage* session, BOOL clamp);

// The radio pairs and the check box from the settings.
void ShowImageShiftSource(HWND dlg, SheetPage* session);
void ShowImageShiftFrontHDir(HWND dlg, SheetPage* session);
void ShowImageShiftFrontVDir(HWND dlg, SheetPage* session);
void ShowImageShiftBackHDir(HWND dlg, SheetPage* session);
void ShowImageShiftBackVDir(HWND dlg, SheetPage* session);
void ShowImageShiftBackAuto(HWND dlg, SheetPage* session);
// A stored value in the shown unit into its edit, and its up-down moved to it.
void ShowImageShiftValue(HWND dlg, SheetPage* session);
void ShowImageShiftValueFrontV(HWND dlg, SheetPage* session);
void ShowImageShiftValueBackH(HWND dlg, SheetPage* session);
void ShowImageShiftValueBackV(HWND dlg, SheetPage* session);
void ShowImageShiftValueFrontI(HWND dlg, SheetPage* session);
void ShowImageShiftValueFrontO(HWND dlg, SheetPage* session);
void ShowBackPagesInterval(HWND dlg, SheetPage* session);
void ShowBackOutsideOffset(HWND dlg, SheetPage* session);

// The up-down's new number written into its buddy edit (which stores it); 1.
LONG OnImageShiftSpin(HWND dlg, SheetPage* session, const NMUPDOWN* notify);
// 1 when the clipped-text diagnostic ran, 0 when its mode is off.
LONG ImageShiftClipTest(HWND dlg, HANDLE printer);
