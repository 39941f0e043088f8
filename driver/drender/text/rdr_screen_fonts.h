// The screen device context's font services that the tab texts and the copy-protect pattern use.
// Held as a table so that the glyph calls are found at run time (the platform may not offer them all)
// and tests can stand in for them. Every entry must be set for a context to be used.
#pragma once
#include "win/gdi.h"

namespace rdr_screen {
struct FIXED16 { WORD fract; SHORT value; };
struct POINTFX16 { FIXED16 x; FIXED16 y; };
struct MAT2X { FIXED16 eM11, eM12, eM21, eM22; };
struct GLYPHMETRICSX { UINT gmBlackBoxX; UINT gmBlackBoxY; POINT gmptGlyphOrigin; SHORT gmCellIncX; SHORT gmCellIncY; };
struct ABCX { int abcA; UINT abcB; int abcC; };
struct FontApi {
  HDC (*getDC)(HWND);
  int (*releaseDC)(HWND, HDC);
  int (*saveDC)(HDC);
  BOOL (*restoreDC)(HDC, int);
  int (*setMapMode)(HDC, int);
  BOOL (*setWindowExtEx)(HDC, int, int, SIZE*);
  BOOL (*setViewportExtEx)(HDC, int, int, SIZE*);
  BOOL (*getWindowExtEx)(HDC, SIZE*);
  BOOL (*getViewportExtEx)(HDC, SIZE*);
  HFONT (*createFontIndirectW)(const LOGFONTW*);
  HGDIOBJ (*selectObject)(HDC, HGDIOBJ);
  BOOL (*deleteObject)(HGDIOBJ);
  int (*enumFontFamiliesExW)(HDC, LOGFONTW*, FONTENUMPROCW, LPARAM, DWORD);
  DWORD (*getGlyphOutlineW)(HDC, UINT, UINT, GLYPHMETRICSX*, DWORD, void*, const MAT2X*);
  BOOL (*getCharABCWidthsW)(HDC, UINT, UINT, ABCX*);
  DWORD (*getGlyphIndicesW)(HDC, LPCWSTR, int, WORD*, DWORD);
  BOOL (*getTextExtentPoint32W)(HDC, LPCWSTR, int, SIZE*);
  BOOL (*getTextMetricsW)(HDC, TEXTMETRICW*);
};
}  // namespace rdr_screen

const rdr_screen::FontApi* Rdr_ScreenFontApi();
BOOL Rdr_FindTrueTypeFont(HDC hdc, const WCHAR* face, BOOL italic, LOGFONTW* out);
