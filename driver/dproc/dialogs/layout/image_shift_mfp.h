// The image shift popup of image-shift kind 1 (136): distances, pages interval and outside offset of
// both sides with their directions, the unit, the driver-or-printer choice and the automatic back
// side. Its stores and displays work on the session's settings record in place.
#pragma once
#include "win/types.h"

struct NMUPDOWN;

INT_PTR CALLBACK ImageShiftDlgProc(HWND, UINT, WPARAM, LPARAM);

// Read the field's edit in the stored unit, check the model's limits and store both unit copies:
// 1 stored, 0 nothing stored. While a unit-switch flag is set only a value out of range in the unit
// being left is clamped and stored.
BOOL StoreImageShiftValue(HWND dlg, const void* session, BOOL clamp, BOOL toMm, BOOL toInch);
BOOL StoreImageShiftValueFrontV(HWND dlg, const void* session, BOOL clamp, BOOL toMm, BOOL toInch);
BOOL StoreImageShiftValueBackH(HWND dlg, const void* session, BOOL clamp, BOOL toMm, BOOL toInch);
BOOL StoreImageShiftValueBackV(HWND dlg, const void* session, BOOL clamp, BOOL toMm, BOOL toInch);
// The same for the pages intervals and outside offsets; they read the switching flags themselves.
BOOL StoreImageShiftValueFrontI(HWND dlg, const void* session, BOOL clamp);
BOOL StoreImageShiftValueFrontO(HWND dlg, const void* session, BOOL clamp);
BOOL StoreImageShiftValueBackI(HWND dlg, const void* session, BOOL clamp);
BOOL StoreImageShiftValueBackO(HWND dlg, const void* session, BOOL clamp);

// The radio pairs and the check box from the settings.
void ShowImageShiftSource(HWND dlg, const void* session);
void ShowImageShiftFrontHDir(HWND dlg, const void* session);
void ShowImageShiftFrontVDir(HWND dlg, const void* session);
void ShowImageShiftBackHDir(HWND dlg, const void* session);
void ShowImageShiftBackVDir(HWND dlg, const void* session);
void ShowImageShiftBackAuto(HWND dlg, const void* session);
// A stored value in the shown unit into its edit, and its up-down moved to it.
void ShowImageShiftValue(HWND dlg, const void* session);
void ShowImageShiftValueFrontV(HWND dlg, const void* session);
void ShowImageShiftValueBackH(HWND dlg, const void* session);
void ShowImageShiftValueBackV(HWND dlg, const void* session);
void ShowImageShiftValueFrontI(HWND dlg, const void* session);
void ShowImageShiftValueFrontO(HWND dlg, const void* session);
void ShowBackPagesInterval(HWND dlg, const void* session);
void ShowBackOutsideOffset(HWND dlg, const void* session);

// The up-down's new number written into its buddy edit (which stores it); 1.
LONG OnImageShiftSpin(HWND dlg, const void* session, const NMUPDOWN* notify);
// 1 when the clipped-text diagnostic ran, 0 when its mode is off.
LONG ImageShiftClipTest(HWND dlg, HANDLE printer);
