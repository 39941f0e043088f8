// Moving the controls of a popup whose template holds rows that the model leaves out: a hidden row
// or group leaves no hole.
#pragma once
#include "win/types.h"

// The control's top in the dialog's client coordinates (0 without the control).
int ControlTop(HWND dlg, int id);
// The control moved up by dy pixels.
void MoveControlUp(HWND dlg, int id, int dy);
// The listed controls (ended by 0) up by dy pixels and the dialog shorter by as much.
void CloseGap(HWND dlg, const int* moving, int dy);
