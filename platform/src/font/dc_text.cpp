// Text measures and glyphs of the font selected into a display DC: metrics, extents, widths, glyph
// indices and GetGlyphOutlineW. Measures come back in logical units (the DC's mapping), outlines and
// bitmaps in device pixels, as GDI gives them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../gdi/display_objects.h"
#include "font_engine.h"

using plat::font::Font;
using plat::font::GlyphBitmap;
using plat::font::GlyphBox;

namespace {

std::shared_ptr<const Font> FontOf(HDC hdc, double& sx, double& sy) {
  auto font = plat::gdi::RealizedFont(hdc, &sx, &sy);
  if (!font) SetLastError(ERROR_INVALID_HANDLE);
  return font;
}

LONG ToLogical(LONG px, double scale) { return static_cast<LONG>(std::lround(px / scale)); }

// A UTF-16 string's characters (a surrogate pair is one character).
uint32_t NextChar(const WCHAR* s, int c, int& i) {
  const uint32_t u = s[i++];
  if (u >= 0xD800 && u <= 0xDBFF && i < c && s[i] >= 0xDC00 && s[i] <= 0xDFFF)
    return 0x10000 + ((u - 0xD800) << 10) + (static_cast<uint32_t>(s[i++]) - 0xDC00);
  return u;
}

}  // namespace

WINPLAT_API BOOL WINAPI GetTextMetricsW(HDC hdc, TEXTMETRICW* lptm) {
  double sx, sy;
  auto font = FontOf(hdc, sx, sy);
  if (!font) return FALSE;
  if (!lptm) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TEXTMETRICW tm = font->metrics();
  tm.tmHeight = ToLogical(tm.tmHeight, sy);
  tm.tmAscent = ToLogical(tm.tmAscent, sy);
  tm.tmDescent = ToLogical(tm.tmDescent, sy);
  tm.tmInternalLeading = ToLogical(tm.tmInternalLeading, sy);
  tm.tmExternalLeading = ToLogical(tm.tmExternalLeading, sy);
  tm.tmAveCharWidth = ToLogical(tm.tmAveCharWidth, sx);
  tm.tmMaxCharWidth = ToLogical(tm.tmMaxCharWidth, sx);
  *lptm = tm;
  return TRUE;
}

WINPLAT_API BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, SIZE* psizl) {
  double sx, sy;
  auto font = FontOf(hdc, sx, sy);
  if (!font) return FALSE;
  if (c < 0 || !psizl || (c > 0 && !lpString)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LONG width = 0, chars = 0;
  for (int i = 0; i < c; ++chars) width += font->Advance(font->GlyphIndex(NextChar(lpString, c, i)));
  // The DC's extra space after every character counts, as the text calls add it.
  const int extra = GetTextCharacterExtra(hdc);
  psizl->cx = ToLogical(width, sx) + (extra != static_cast<int>(0x80000000u) ? chars * extra : 0);
  psizl->cy = ToLogical(font->metrics().tmHeight, sy);
  return TRUE;
}

WINPLAT_API BOOL WINAPI GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, int* lpBuffer) {
  double sx, sy;
  auto font = FontOf(hdc, sx, sy);
  if (!font) return FALSE;
  if (!lpBuffer || iLast < iFirst || iLast - iFirst > 0x10FFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (UINT ch = iFirst; ch <= iLast; ++ch)
    lpBuffer[ch - iFirst] = static_cast<int>(ToLogical(font->Advance(font->GlyphIndex(ch)), sx));
  return TRUE;
}

WINPLAT_API BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT wFirst, UINT wLast, ABC* lpABC) {
  double sx, sy;
  auto font = FontOf(hdc, sx, sy);
  if (!font) return FALSE;
  if (!lpABC || wLast < wFirst || wLast - wFirst > 0x10FFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (UINT ch = wFirst; ch <= wLast; ++ch) {
    int a = 0, c = 0;
    UINT b = 0;
    if (!font->Abc(font->GlyphIndex(ch), a, b, c)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    ABC& out = lpABC[ch - wFirst];
    out.abcA = static_cast<int>(ToLogical(a, sx));
    out.abcB = static_cast<UINT>(ToLogical(static_cast<LONG>(b), sx));
    out.abcC = static_cast<int>(ToLogical(c, sx));
  }
  return TRUE;
}

WINPLAT_API DWORD WINAPI GetGlyphIndicesW(HDC hdc, LPCWSTR lpstr, int c, LPWORD pgi, DWORD fl) {
  double sx, sy;
  auto font = FontOf(hdc, sx, sy);
  if (!font) return GDI_ERROR;
  if (c < 0 || (c > 0 && (!lpstr || !pgi))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return GDI_ERROR;
  }
  for (int i = 0; i < c; ++i) {
    const UINT g = font->GlyphIndex(lpstr[i]);
    pgi[i] = g ? static_cast<WORD>(g) : (fl & GGI_MARK_NONEXISTING_GLYPHS) ? 0xFFFF : 0;
  }
  return static_cast<DWORD>(c);
}

WINPLAT_API DWORD WINAPI GetGlyphOutlineW(HDC hdc, UINT uChar, UINT fuFormat, GLYPHMETRICS* lpgm, DWORD cjBuffer,
                                          LPVOID pvBuffer, const MAT2* lpmat2) {
  double sx, sy;
  auto font = FontOf(hdc, sx, sy);
  if (!font) return GDI_ERROR;
  if (!lpgm || !lpmat2) {  // both are required, as GDI requires them
    SetLastError(ERROR_INVALID_PARAMETER);
    return GDI_ERROR;
  }
  const UINT format = fuFormat & ~(GGO_GLYPH_INDEX | GGO_UNHINTED);
  const UINT glyph = (fuFormat & GGO_GLYPH_INDEX) ? uChar : font->GlyphIndex(uChar);
  auto fill = [lpgm](const GlyphBox& box) {
    lpgm->gmBlackBoxX = box.blackBoxX;
    lpgm->gmBlackBoxY = box.blackBoxY;
    lpgm->gmptGlyphOrigin = box.origin;
    lpgm->gmCellIncX = box.cellIncX;
    lpgm->gmCellIncY = box.cellIncY;
  };
  auto give = [&](const std::vector<BYTE>& bytes) -> DWORD {
    if (!pvBuffer || cjBuffer == 0) return static_cast<DWORD>(bytes.size());
    if (cjBuffer < bytes.size()) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return GDI_ERROR;
    }
    if (!bytes.empty()) std::memcpy(pvBuffer, bytes.data(), bytes.size());
    return static_cast<DWORD>(bytes.size());
  };
  switch (format) {
    case GGO_METRICS:
    case GGO_NATIVE: {
      std::vector<BYTE> native;
      GlyphBox box;
      if (!font->Outline(glyph, lpmat2, native, box)) break;
      fill(box);
      return format == GGO_METRICS ? 0 : give(native);
    }
    case GGO_BITMAP:
    case GGO_GRAY2_BITMAP:
    case GGO_GRAY4_BITMAP:
    case GGO_GRAY8_BITMAP: {
      const int levels = format == GGO_BITMAP ? 2 : format == GGO_GRAY2_BITMAP ? 5 : format == GGO_GRAY4_BITMAP ? 17 : 65;
      GlyphBitmap bm;
      if (!font->Bitmap(glyph, levels, lpmat2, bm)) break;
      fill(bm.box);
      return give(bm.bits);
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return GDI_ERROR;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return GDI_ERROR;
}

WINPLAT_API int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName) {
  double sx, sy;
  auto font = FontOf(hdc, sx, sy);
  if (!font) return 0;
  const std::u16string& family = font->face().family;
  const int n = static_cast<int>(std::min<size_t>(family.size(), LF_FACESIZE - 1));
  if (!lpName) return n + 1;
  if (c <= 0) return 0;
  const int k = std::min(n, c - 1);
  std::memcpy(lpName, family.data(), static_cast<size_t>(k) * sizeof(WCHAR));
  lpName[k] = 0;
  return k + 1;
}

// The face's outline metrics, in logical units like GetTextMetricsW; the names follow the record.
WINPLAT_API UINT WINAPI GetOutlineTextMetricsW(HDC hdc, UINT cjCopy, OUTLINETEXTMETRICW* potm) {
  double sx, sy;
  auto font = FontOf(hdc, sx, sy);
  if (!font) return 0;
  const plat::font::Face& f = font->face();
  const double px = font->emHeight() / std::max<double>(1, f.unitsPerEm);  // device pixels a font unit
  auto ly = [&](double v) { return static_cast<int>(std::lround(v * px / sy)); };
  auto lx = [&](double v) { return static_cast<int>(std::lround(v * px / sx)); };
  // The black box of a letter, for the cap and x heights the face's tables give.
  auto letterHeight = [&](uint32_t ch) {
    GlyphBox box;
    const UINT g = font->GlyphIndex(ch);
    return g && font->Metrics(g, box) ? static_cast<UINT>(std::lround(box.origin.y / sy)) : 0u;
  };

  OUTLINETEXTMETRICW m{};
  TEXTMETRICW tm = font->metrics();
  tm.tmHeight = ToLogical(tm.tmHeight, sy);
  tm.tmAscent = ToLogical(tm.tmAscent, sy);
  tm.tmDescent = ToLogical(tm.tmDescent, sy);
  tm.tmInternalLeading = ToLogical(tm.tmInternalLeading, sy);
  tm.tmExternalLeading = ToLogical(tm.tmExternalLeading, sy);
  tm.tmAveCharWidth = ToLogical(tm.tmAveCharWidth, sx);
  tm.tmMaxCharWidth = ToLogical(tm.tmMaxCharWidth, sx);
  m.otmTextMetrics = tm;
  std::memcpy(&m.otmPanoseNumber, f.panose, sizeof m.otmPanoseNumber);
  const LOGFONTW& lf = font->logFont();
  const bool italic = f.italic || font->synthItalic(), bold = f.bold || font->synthBold();
  m.otmfsSelection = (italic ? 0x01u : 0) | (lf.lfUnderline ? 0x02u : 0) | (lf.lfStrikeOut ? 0x10u : 0) |
                     (bold ? 0x20u : 0);
  if (!(m.otmfsSelection & 0x21u)) m.otmfsSelection |= 0x40u;  // regular
  m.otmsCharSlopeRise = 1;
  m.otmsCharSlopeRun = 0;
  m.otmEMSquare = f.unitsPerEm;
  m.otmAscent = ly(f.hheaAscent);
  m.otmDescent = -ly(f.hheaDescent);
  m.otmLineGap = static_cast<UINT>(std::max(0, ly(f.lineGap)));
  m.otmsCapEmHeight = letterHeight('H');
  m.otmsXHeight = letterHeight('x');
  m.otmrcFontBox = RECT{lx(f.xMin), ly(f.yMax), lx(f.xMax), ly(f.yMin)};
  m.otmMacAscent = ly(f.hheaAscent);
  m.otmMacDescent = -ly(f.hheaDescent);
  m.otmMacLineGap = m.otmLineGap;
  // Sub- and superscripts as the common faces size and place them (about two thirds of the em).
  const double em = f.unitsPerEm;
  m.otmptSubscriptSize = POINT{lx(em * 0.65), ly(em * 0.6)};
  m.otmptSubscriptOffset = POINT{0, ly(em * 0.075)};
  m.otmptSuperscriptSize = m.otmptSubscriptSize;
  m.otmptSuperscriptOffset = POINT{0, ly(em * 0.35)};
  m.otmsStrikeoutSize = static_cast<UINT>(std::max(1, ly(f.strikeoutSize)));
  m.otmsStrikeoutPosition = ly(f.strikeoutPos);
  m.otmsUnderscoreSize = std::max(1, ly(f.underlineSize));
  m.otmsUnderscorePosition = ly(f.underlinePos);

  std::vector<BYTE> out(sizeof m);
  auto name = [&](PSTR OUTLINETEXTMETRICW::*field, const std::u16string& text) {
    m.*field = reinterpret_cast<PSTR>(static_cast<uintptr_t>(out.size()));
    const BYTE* b = reinterpret_cast<const BYTE*>(text.c_str());
    out.insert(out.end(), b, b + 2 * (text.size() + 1));
  };
  name(&OUTLINETEXTMETRICW::otmpFamilyName, f.family);
  name(&OUTLINETEXTMETRICW::otmpFaceName, f.fullName);
  name(&OUTLINETEXTMETRICW::otmpStyleName, f.style);
  name(&OUTLINETEXTMETRICW::otmpFullName, f.fullName);
  m.otmSize = static_cast<UINT>(out.size());
  std::memcpy(out.data(), &m, sizeof m);
  if (!potm) return m.otmSize;
  std::memcpy(potm, out.data(), std::min<size_t>(cjCopy, out.size()));
  return cjCopy >= out.size() ? m.otmSize : cjCopy;
}
