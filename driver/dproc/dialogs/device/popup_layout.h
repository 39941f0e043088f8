// What the web-service popups share: the offer of each message to the device-dependent library's
// dialog hook, the help messages, and moving the controls of a template whose rows the model leaves
// out (a hidden row or group leaves no hole).
#pragma once
#include "framework/popups.h"
#include "win/types.h"

struct HelpPair;

// The control's top in the dialog's client coordinates (0 without the control).
int ControlTop(HWND dlg, int id);
// The control moved up by dy pixels.
void MoveControlUp(HWND dlg, int id, int dy);
// The listed controls (ended by 0) up by dy pixels and the dialog shorter by as much.
void CloseGap(HWND dlg, const int* moving, int dy);
