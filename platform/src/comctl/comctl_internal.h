// What the common controls share: their procedures (registered with the system classes), the
// WM_NOTIFY helpers and the colour handling of COLORREF settings.
#pragma once
#include "../user/controls.h"
#include "win/commctrl.h"

namespace comctl {

LRESULT CALLBACK ToolTipProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TrackBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ProgressProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK HeaderProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK AnimateProc(HWND, UINT, WPARAM, LPARAM);

// What automation's MoveTo does with these classes: as a person pressing the arrows or dragging.
bool MoveUpDown(HWND h, int position);
bool MoveTrackBar(HWND h, int position);

// Registers the classes of the common controls (called with the system classes).
void RegisterClasses();

// Fills the header (from the control, its id and the code) and sends WM_NOTIFY to `to` (the control's
// parent when null); returns the answer.
LRESULT Notify(HWND control, UINT code, NMHDR& hdr, HWND to = nullptr);

// A solid brush of the colour, or of the system colour when it is CLR_DEFAULT; the caller deletes it.
HBRUSH ColorBrush(COLORREF color, int sysColor);

}  // namespace comctl
