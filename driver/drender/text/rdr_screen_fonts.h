// The screen device context's font services that the tab texts and the copy-protect pattern use.
// Held as a table so that the glyph calls are found at run time (the platform may not offer them all)
// and tests can stand in for them. Every entry must be set for a context to be used.
#pragma once
#include "win/gdi.h"

namespace rdr_screen {
// Each entry has the type of the platform function it is bound to, so a call through it is a call of
// that function's own type.
struct FontApi {
    decltype(&::GetDC) getDC;
    decltype(&::ReleaseDC) releaseDC;
    decltype(&::SaveDC) saveDC;
    decltype(&::RestoreDC) restoreDC;
    decltype(&::SetMapMode) setMapMode;
    decltype(&::SetWindowExtEx) setWindowExtEx;
    decltype(&::SetViewportExtEx) setViewportExtEx;
    decltype(&::GetWindowExtEx) getWindowExtEx;
    decltype(&::GetViewportExtEx) getViewportExtEx;
    decltype(&::CreateFontIndirectW) createFontIndirectW;
    decltype(&::SelectObject) selectObject;
    decltype(&::DeleteObject) deleteObject;
    decltype(&::EnumFontFamiliesExW) enumFontFamiliesExW;
    decltype(&::GetGlyphOutlineW) getGlyphOutlineW;
    decltype(&::GetCharABCWidthsW) getCharABCWidthsW;
    decltype(&::GetGlyphIndicesW) getGlyphIndicesW;
    decltype(&::GetTextExtentPoint32W) getTextExtentPoint32W;
    decltype(&::GetTextMetricsW) getTextMetricsW;
};
}  // namespace rdr_screen

const rdr_screen::FontApi* Rdr_ScreenFontApi();
BOOL Rdr_FindTrueTypeFont(HDC hdc, const WCHAR* face, BOOL italic, LOGFONTW* out);
