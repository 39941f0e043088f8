// Fallbacks for the screen drawing calls, used only where the build has no screen GDI: they draw
// nothing and answer with the fixed text metrics of the dialog font, so layouts stay the same.
#include "screen_gdi.h"

#include <string>
#include <vector>

// Every function below is a weak definition with C linkage and default visibility, so a strong
// definition of the same name in the link takes its place. The drawing calls report failure or
// zero, while the brush, pen and stock object calls return made-up non-null handles, so callers
// that test those for null carry on. CreateCompatibleDC does return null, which makes a caller
// such as the STATIC control skip its bitmap copy. The two text measuring calls agree on 6 units
// per character and a height of 13.
#define WEAK extern "C" __attribute__((weak, visibility("default")))

// The handle is only a tag with the colour in its low 24 bits: RGB(255, 0, 0) gives 0x70000FF.
// Equal colours give equal handles.
WEAK HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  return reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(0x7000000) | (color & 0xFFFFFF));
}
WEAK HGDIOBJ WINAPI GetStockObject(int i) { return reinterpret_cast<HGDIOBJ>(static_cast<ULONG_PTR>(0x6000 + i)); }
WEAK HPEN WINAPI CreatePen(int, int, COLORREF color) {
  return reinterpret_cast<HPEN>(static_cast<ULONG_PTR>(0x5000000) | (color & 0xFFFFFF));
}
WEAK int WINAPI FillRect(HDC, const RECT*, HBRUSH) { return 0; }
WEAK int WINAPI FrameRect(HDC, const RECT*, HBRUSH) { return 0; }
WEAK BOOL WINAPI DrawEdge(HDC, LPRECT, UINT, UINT) { return FALSE; }
WEAK BOOL WINAPI DrawFrameControl(HDC, LPRECT, UINT, UINT) { return FALSE; }
WEAK BOOL WINAPI DrawFocusRect(HDC, const RECT*) { return FALSE; }
WEAK int WINAPI DrawTextW(HDC, LPCWSTR, int, LPRECT, UINT) { return 0; }
WEAK COLORREF WINAPI SetTextColor(HDC, COLORREF) { return 0; }
WEAK COLORREF WINAPI SetBkColor(HDC, COLORREF) { return 0xFFFFFF; }
WEAK int WINAPI SetBkMode(HDC, int) { return OPAQUE; }
WEAK BOOL WINAPI TextOutW(HDC, int, int, LPCWSTR, int) { return FALSE; }
// The text itself is not read: 10 characters measure 60 by 13.
WEAK BOOL WINAPI GetTextExtentPoint32W(HDC, LPCWSTR, int c, LPSIZE size) {
  if (!size) return FALSE;
  *size = SIZE{c * 6, 13};
  return TRUE;
}
WEAK BOOL WINAPI GetTextMetricsW(HDC, TEXTMETRICW* tm) {
  if (!tm) return FALSE;
  *tm = TEXTMETRICW{};
  tm->tmHeight = 13;
  // Ascent and descent must add up to tmHeight: 11 + 2 = 13.
  tm->tmAscent = 11;
  tm->tmDescent = 2;
  tm->tmAveCharWidth = 6;
  tm->tmMaxCharWidth = 12;
  tm->tmWeight = 400;
  return TRUE;
}
WEAK BOOL WINAPI MoveToEx(HDC, int, int, LPPOINT) { return FALSE; }
WEAK BOOL WINAPI LineTo(HDC, int, int) { return FALSE; }
WEAK BOOL WINAPI Rectangle(HDC, int, int, int, int) { return FALSE; }
WEAK BOOL WINAPI Ellipse(HDC, int, int, int, int) { return FALSE; }
WEAK int WINAPI SaveDC(HDC) { return 0; }
WEAK BOOL WINAPI RestoreDC(HDC, int) { return FALSE; }
WEAK int WINAPI IntersectClipRect(HDC, int, int, int, int) { return 0; }
WEAK BOOL WINAPI SetViewportOrgEx(HDC, int, int, LPPOINT) { return FALSE; }
WEAK BOOL WINAPI InvertRect(HDC, const RECT*) { return FALSE; }
WEAK HDC WINAPI CreateCompatibleDC(HDC) { return nullptr; }
WEAK BOOL WINAPI BitBlt(HDC, int, int, int, int, HDC, int, int, DWORD) { return FALSE; }
WEAK BOOL WINAPI StretchBlt(HDC, int, int, int, int, HDC, int, int, int, int, DWORD) { return FALSE; }



