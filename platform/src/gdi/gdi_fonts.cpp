// The display DC and the font calls: creating fonts, selecting them into a display DC, enumerating the
// machine's fonts and reading a selected font's file; and the object calls shared by fonts, bitmaps and
// logical palettes (DeleteObject, GetObjectW).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "../strings/case_map.h"
#include "display_objects.h"

namespace plat::gdi {
namespace {

// Selections and deletions of fonts: a font that a DC holds is not deleted.
std::mutex g_select;

struct Stock {
  std::shared_ptr<FontObject> font;
  HGDIOBJ handle;
};
// The display DC's default font ("System", which has no file): built once, never deleted.
const Stock& StockFont() {
  static const Stock* stock = [] {
    auto font = std::make_shared<FontObject>();
    font->stock = true;
    font->lf.lfHeight = 16;
    font->lf.lfWeight = FW_BOLD;
    std::memcpy(font->lf.lfFaceName, u"System", sizeof(u"System"));
    auto* s = new Stock{font, HandleOf<HGDIOBJ>(AddObject(font))};
    return s;
  }();
  return *stock;
}

// Face names compare without regard to case.
bool SameText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperUnit(a[i]) != UpperUnit(b[i])) return false;
  return true;
}
// A face-name field (up to LF_FACESIZE units, NUL-ended when shorter).
std::u16string_view FaceField(const WCHAR* face) {
  size_t n = 0;
  while (n < LF_FACESIZE && face[n]) ++n;
  return std::u16string_view(face, n);
}
// A family as a LOGFONTW carries it: cut to the face field with its NUL.
std::u16string_view AsFaceName(const std::u16string& family) {
  return std::u16string_view(family).substr(0, LF_FACESIZE - 1);
}

// Character sets by the code-page bits of a face's OS/2 table, with their script names.
struct CharsetBit {
  int bit;
  BYTE charset;
  const char16_t* script;
};
constexpr CharsetBit kCharsets[] = {
    {0, ANSI_CHARSET, u"Western"},        {1, EASTEUROPE_CHARSET, u"Central European"},
    {2, RUSSIAN_CHARSET, u"Cyrillic"},    {3, GREEK_CHARSET, u"Greek"},
    {4, TURKISH_CHARSET, u"Turkish"},     {5, HEBREW_CHARSET, u"Hebrew"},
    {6, ARABIC_CHARSET, u"Arabic"},       {7, BALTIC_CHARSET, u"Baltic"},
    {8, VIETNAMESE_CHARSET, u"Vietnamese"}, {16, THAI_CHARSET, u"Thai"},
    {17, SHIFTJIS_CHARSET, u"Japanese"},  {18, GB2312_CHARSET, u"CHINESE_GB2312"},
    {19, HANGUL_CHARSET, u"Hangul"},      {20, CHINESEBIG5_CHARSET, u"CHINESE_BIG5"},
    {21, JOHAB_CHARSET, u"Johab"},        {31, SYMBOL_CHARSET, u"Symbol"},
};
constexpr CharsetBit kWestern = kCharsets[0];

std::vector<CharsetBit> CharsetsOf(const FontFace& face) {
  std::vector<CharsetBit> sets;
  for (const CharsetBit& c : kCharsets)
    if (face.codePages[0] & (1u << c.bit)) sets.push_back(c);
  if (sets.empty()) sets.push_back(kWestern);  // a face that names no code page is taken as Western
  return sets;
}

void CopyText(WCHAR* dst, size_t cch, const std::u16string& text) {
  const size_t n = std::min(text.size(), cch - 1);
  std::memcpy(dst, text.data(), n * sizeof(WCHAR));
  dst[n] = 0;
}

void Describe(const FontFace& face, const CharsetBit& set, ENUMLOGFONTEXW& elf, NEWTEXTMETRICEXW& ntm) {
  elf = ENUMLOGFONTEXW{};
  ntm = NEWTEXTMETRICEXW{};
  LOGFONTW& lf = elf.elfLogFont;
  const LONG height = face.ascent + face.descent;
  lf.lfHeight = height;
  lf.lfWidth = face.avgWidth;
  lf.lfWeight = face.weight;
  lf.lfItalic = face.italic ? 1 : 0;
  lf.lfCharSet = set.charset;
  lf.lfPitchAndFamily = face.fixedPitch ? FIXED_PITCH : VARIABLE_PITCH;
  CopyText(lf.lfFaceName, LF_FACESIZE, face.family);
  CopyText(elf.elfFullName, LF_FULLFACESIZE, face.fullName);
  CopyText(elf.elfStyle, LF_FACESIZE, face.style);
  CopyText(elf.elfScript, LF_FACESIZE, set.script);

  NEWTEXTMETRICW& tm = ntm.ntmTm;
  tm.tmHeight = height;
  tm.tmAscent = face.ascent;
  tm.tmDescent = face.descent;
  tm.tmInternalLeading = std::max<LONG>(0, height - face.unitsPerEm);
  tm.tmExternalLeading = face.lineGap;
  tm.tmAveCharWidth = face.avgWidth;
  tm.tmMaxCharWidth = face.maxWidth;
  tm.tmWeight = face.weight;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = face.firstChar;
  tm.tmLastChar = face.lastChar;
  tm.tmDefaultChar = u'?';
  tm.tmBreakChar = u' ';
  tm.tmItalic = face.italic ? 255 : 0;
  tm.tmPitchAndFamily = TMPF_TRUETYPE | TMPF_VECTOR | (face.fixedPitch ? 0 : TMPF_FIXED_PITCH);
  tm.tmCharSet = set.charset;
  tm.ntmFlags = (face.italic ? NTM_ITALIC : 0) | (face.bold ? NTM_BOLD : 0);
  if (!tm.ntmFlags) tm.ntmFlags = NTM_REGULAR;
  tm.ntmSizeEM = face.unitsPerEm;
  tm.ntmCellHeight = static_cast<UINT>(std::max<LONG>(0, height));
  tm.ntmAvgWidth = static_cast<UINT>(std::max<LONG>(0, face.avgWidth));
  std::memcpy(ntm.ntmFontSig.fsUsb, face.unicodeRanges, sizeof face.unicodeRanges);
  std::memcpy(ntm.ntmFontSig.fsCsb, face.codePages, sizeof face.codePages);
}

// The face of the machine's fonts that a logical font stands for: its family, the same slant first,
// then the nearest weight. None when no file has the family.
const FontFace* MatchFace(const std::vector<FontFace>& faces, const LOGFONTW& lf) {
  const FontFace* best = nullptr;
  long bestScore = 0;
  const long weight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
  for (const FontFace& f : faces) {
    if (!SameText(FaceField(lf.lfFaceName), AsFaceName(f.family))) continue;
    const long score = (f.italic == (lf.lfItalic != 0) ? 0 : 10000) + std::labs(static_cast<long>(f.weight) - weight);
    if (!best || score < bestScore) {
      best = &f;
      bestScore = score;
    }
  }
  return best;
}

}  // namespace

HDC CreateDisplayDc() {
  auto dc = std::make_shared<DisplayDcObject>();
  const Stock& stock = StockFont();
  dc->font = stock.font;
  dc->fontHandle = stock.handle;
  SetLastError(ERROR_SUCCESS);
  return HandleOf<HDC>(AddObject(dc));
}

bool DeleteDisplayDc(HDC hdc) {
  std::lock_guard<std::mutex> lock(g_select);
  auto object = RemoveObject(hdc, ObjKind::DisplayDc);
  if (!object) return false;
  auto dc = std::static_pointer_cast<DisplayDcObject>(object);
  if (dc->font && !dc->font->stock) --dc->font->selected;
  for (auto& saved : dc->saved)
    if (saved.font && !saved.font->stock) --saved.font->selected;
  dc->saved.clear();
  dc->font.reset();
  dc->realized.reset();
  return true;
}

namespace {
// Pixels a logical unit under a mapping (the display has 96 pixels an inch).
void ScaleOf(const DisplayDcObject::Mapping& m, double& sx, double& sy) {
  switch (m.mode) {
    case MM_LOMETRIC: sx = sy = 96.0 / 254.0; return;
    case MM_HIMETRIC: sx = sy = 96.0 / 2540.0; return;
    case MM_LOENGLISH: sx = sy = 96.0 / 100.0; return;
    case MM_HIENGLISH: sx = sy = 96.0 / 1000.0; return;
    case MM_TWIPS: sx = sy = 96.0 / 1440.0; return;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
      sx = m.window.cx ? static_cast<double>(m.viewport.cx) / m.window.cx : 1.0;
      sy = m.window.cy ? static_cast<double>(m.viewport.cy) / m.window.cy : 1.0;
      if (m.mode == MM_ISOTROPIC) sx = sy = std::min(std::fabs(sx), std::fabs(sy));
      return;
    default: sx = sy = 1.0;
  }
}
}  // namespace

std::shared_ptr<const font::Font> RealizedFont(HDC hdc, double* scaleX, double* scaleY) {
  std::lock_guard<std::mutex> lock(g_select);
  auto dc = GetAs<DisplayDcObject>(hdc);
  if (!dc || !dc->font) return nullptr;
  double sx = 1, sy = 1;
  ScaleOf(dc->map, sx, sy);
  sx = std::fabs(sx);
  sy = std::fabs(sy);
  if (scaleX) *scaleX = sx;
  if (scaleY) *scaleY = sy;
  if (!dc->realized || sx != dc->realizedScaleX || sy != dc->realizedScaleY ||
      std::memcmp(&dc->realizedFor, &dc->font->lf, sizeof(LOGFONTW)) != 0) {
    LOGFONTW lf = dc->font->lf;
    if (dc->font->stock) {
      lf.lfHeight = -16;  // "System" has no file: its stand-in face at the same size
      lf.lfFaceName[0] = 0;
    }
    dc->realized = font::Font::Realize(lf, sx, sy);
    dc->realizedFor = dc->font->lf;
    dc->realizedScaleX = sx;
    dc->realizedScaleY = sy;
  }
  return dc->realized;
}

bool SelectedFont(HDC hdc, LOGFONTW& lf) {
  std::lock_guard<std::mutex> lock(g_select);
  auto dc = GetAs<DisplayDcObject>(hdc);
  if (!dc || !dc->font) return false;
  lf = dc->font->lf;
  return true;
}

bool DeleteFontObject(HGDIOBJ h) {
  std::lock_guard<std::mutex> lock(g_select);
  auto font = GetAs<FontObject>(h);
  if (!font || font->selected > 0) return false;
  if (!font->stock) RemoveObject(h, ObjKind::Font);
  return true;
}

}  // namespace plat::gdi

using namespace plat::gdi;

WINPLAT_API HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf) {
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto font = std::make_shared<FontObject>();
  font->lf = *lplf;
  font->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return HandleOf<HFONT>(AddObject(font));
}

WINPLAT_API HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  std::lock_guard<std::mutex> lock(g_select);
  auto dc = GetAs<DisplayDcObject>(hdc);
  auto font = GetAs<FontObject>(h);
  if (!dc || !font) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const HGDIOBJ previous = dc->fontHandle;
  if (dc->font != font) {
    if (!font->stock) ++font->selected;
    if (dc->font && !dc->font->stock) --dc->font->selected;
    dc->font = std::move(font);
  }
  dc->fontHandle = h;
  return previous;
}

WINPLAT_API BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  if (GetObject(ho, ObjKind::Font)) {
    if (DeleteFontObject(ho)) return TRUE;
    SetLastError(ERROR_BUSY);
    return FALSE;
  }
  if (RemoveObject(ho, ObjKind::Bitmap) || RemoveObject(ho, ObjKind::LogPalette)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

WINPLAT_API int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv) {
  if (auto font = GetAs<FontObject>(h)) {
    if (!pv) return sizeof(LOGFONTW);
    if (c <= 0) return 0;
    const int n = std::min<int>(c, sizeof(LOGFONTW));
    std::memcpy(pv, &font->lf, static_cast<size_t>(n));
    return n;
  }
  if (auto bitmap = GetAs<BitmapObject>(h)) {
    if (!pv) return sizeof(BITMAP);
    if (c < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP bm{};
    bm.bmWidth = bitmap->width;
    bm.bmHeight = bitmap->height;
    bm.bmWidthBytes = bitmap->widthBytes;
    bm.bmPlanes = bitmap->planes;
    bm.bmBitsPixel = bitmap->bitsPixel;
    std::memcpy(pv, &bm, sizeof bm);
    return sizeof(BITMAP);
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}

// GetDC and ReleaseDC are USER's (platform/src/user/paint.cpp): a window without a picture, and
// GetDC(NULL), get a display DC from CreateDisplayDc marked fromGetDC.

WINPLAT_API int WINAPI SaveDC(HDC hdc) {
  std::lock_guard<std::mutex> lock(g_select);
  auto dc = GetAs<DisplayDcObject>(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (dc->font && !dc->font->stock) ++dc->font->selected;  // a kept font is still held
  dc->saved.push_back({dc->map, dc->font, dc->fontHandle});
  return static_cast<int>(dc->saved.size());
}

WINPLAT_API BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
  std::lock_guard<std::mutex> lock(g_select);
  auto dc = GetAs<DisplayDcObject>(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const int depth = static_cast<int>(dc->saved.size());
  const int level = nSavedDC < 0 ? depth + 1 + nSavedDC : nSavedDC;  // -1: the last saved
  if (level < 1 || level > depth) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The states above the level are dropped; the level's own becomes current.
  while (static_cast<int>(dc->saved.size()) > level) {
    auto& top = dc->saved.back();
    if (top.font && !top.font->stock) --top.font->selected;
    dc->saved.pop_back();
  }
  DisplayDcObject::Saved state = std::move(dc->saved.back());
  dc->saved.pop_back();
  if (dc->font && !dc->font->stock) --dc->font->selected;
  dc->map = state.map;
  dc->font = std::move(state.font);  // its hold moves from the saved copy to the DC
  dc->fontHandle = state.fontHandle;
  return TRUE;
}

WINPLAT_API int WINAPI SetMapMode(HDC hdc, int iMode) {
  std::lock_guard<std::mutex> lock(g_select);
  auto dc = GetAs<DisplayDcObject>(hdc);
  if (!dc || iMode < MM_TEXT || iMode > MM_ANISOTROPIC) {
    SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return 0;
  }
  const int previous = dc->map.mode;
  dc->map.mode = iMode;
  if (iMode != MM_ISOTROPIC && iMode != MM_ANISOTROPIC) dc->map.window = dc->map.viewport = SIZE{1, 1};
  return previous;
}

WINPLAT_API int WINAPI GetMapMode(HDC hdc) {
  std::lock_guard<std::mutex> lock(g_select);
  auto dc = GetAs<DisplayDcObject>(hdc);
  return dc ? dc->map.mode : 0;
}

namespace {
BOOL SetExtent(HDC hdc, int x, int y, SIZE* previous, bool window) {
  std::lock_guard<std::mutex> lock(g_select);
  auto dc = GetAs<DisplayDcObject>(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  SIZE& ext = window ? dc->map.window : dc->map.viewport;
  if (previous) *previous = ext;
  // Only the scaling modes take extents; a zero extent is refused.
  if (dc->map.mode != MM_ISOTROPIC && dc->map.mode != MM_ANISOTROPIC) return TRUE;
  if (x == 0 || y == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ext = SIZE{x, y};
  return TRUE;
}
BOOL GetExtent(HDC hdc, SIZE* out, bool window) {
  std::lock_guard<std::mutex> lock(g_select);
  auto dc = GetAs<DisplayDcObject>(hdc);
  if (!dc || !out) {
    SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *out = window ? dc->map.window : dc->map.viewport;
  return TRUE;
}
}  // namespace

WINPLAT_API BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, SIZE* lpsz) { return SetExtent(hdc, x, y, lpsz, true); }
WINPLAT_API BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, SIZE* lpsz) {
  return SetExtent(hdc, x, y, lpsz, false);
}
WINPLAT_API BOOL WINAPI GetWindowExtEx(HDC hdc, SIZE* lpsize) { return GetExtent(hdc, lpsize, true); }
WINPLAT_API BOOL WINAPI GetViewportExtEx(HDC hdc, SIZE* lpsize) { return GetExtent(hdc, lpsize, false); }

WINPLAT_API int WINAPI EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam,
                                           DWORD dwFlags) {
  (void)dwFlags;
  if (!GetObject(hdc, ObjKind::DisplayDc) && !GetObject(hdc, ObjKind::Dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!lpLogfont || !lpProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string want(FaceField(lpLogfont->lfFaceName));
  const BYTE charset = lpLogfont->lfCharSet;
  // The callback may call GDI again: it runs on a copy of the list, with no lock held.
  const std::vector<FontFace> faces = MachineFonts();
  std::vector<const FontFace*> chosen;
  if (!want.empty()) {
    for (const FontFace& face : faces)
      if (SameText(want, AsFaceName(face.family))) chosen.push_back(&face);
  } else {
    // Each family once, by its upright face of normal weight where it has one.
    LOGFONTW regular{};
    for (const FontFace& face : faces) {
      if (std::any_of(chosen.begin(), chosen.end(), [&](const FontFace* f) { return SameText(f->family, face.family); }))
        continue;
      CopyText(regular.lfFaceName, LF_FACESIZE, face.family);
      chosen.push_back(MatchFace(faces, regular));
    }
  }
  int result = 1;
  for (const FontFace* face : chosen) {
    for (const CharsetBit& set : CharsetsOf(*face)) {
      if (charset != DEFAULT_CHARSET && charset != set.charset) continue;
      ENUMLOGFONTEXW elf;
      NEWTEXTMETRICEXW ntm;
      Describe(*face, set, elf, ntm);
      result = lpProc(&elf.elfLogFont, reinterpret_cast<const TEXTMETRICW*>(&ntm), TRUETYPE_FONTTYPE, lParam);
      if (result == 0) return 0;
    }
  }
  return result;
}

WINPLAT_API DWORD WINAPI GetFontData(HDC hdc, DWORD dwTable, DWORD dwOffset, PVOID pvBuffer, DWORD cjBuffer) {
  LOGFONTW lf;
  if (!SelectedFont(hdc, lf)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GDI_ERROR;
  }
  const auto faces = plat::font::MachineFaces();
  const FontFace* face = MatchFace(*faces, lf);
  // A face the machine lacks reads as its named substitute (an unknown face without one has no file).
  if (!face && lf.lfFaceName[0]) {
    const std::u16string sub = plat::font::SubstituteFor(FaceField(lf.lfFaceName));
    if (!sub.empty()) {
      LOGFONTW as = lf;
      CopyText(as.lfFaceName, LF_FACESIZE, sub);
      face = MatchFace(*faces, as);
    }
  }
  if (!face) {
    SetLastError(ERROR_NOT_FOUND);
    return GDI_ERROR;
  }
  return FontFileData(*face, dwTable, dwOffset, pvBuffer, cjBuffer);
}
