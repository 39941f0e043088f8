// Text measures and glyphs of the font selected into a DC: metrics, extents, widths, glyph indices and
// GetGlyphOutlineW. Measures are of the font the DC's text prints or draws with (on a printer DC the
// driver's device font when it is chosen) and come back in logical units through the whole
// logical-to-device transform; outlines and bitmaps come in device pixels, as GDI gives them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../gdi/display_objects.h"
#include "font_engine.h"

using plat::font::Font;
using plat::font::GlyphBitmap;
using plat::font::GlyphBox;
using plat::gdi::TextMeasures;

namespace {

// The TrueType face the glyph calls read: the one the DC's text uses, or for a device font the TrueType
// face of the same description (its outlines stand in for the device's, as in a path).
std::shared_ptr<const Font> FontOf(HDC hdc, double& sx, double& sy) {
    TextMeasures m;
    if (!plat::gdi::MeasureFont(hdc, {}, m)) return nullptr;
    if (m.font) {
        sx = m.scaleX;
        sy = m.scaleY;
        return m.font;
    }
    auto font = plat::gdi::RealizedFont(hdc, &sx, &sy);
    if (!font) SetLastError(ERROR_NOT_FOUND);
    return font;
}

// Device pixels back to logical units; a transform that collapses an axis gives 0.
LONG ToLogical(double px, double scale) {
    const double v = scale > 0 ? px / scale : 0.0;
    return std::isfinite(v) ? static_cast<LONG>(std::lround(std::clamp(v, -2e9, 2e9))) : 0;
}

TEXTMETRICW LogicalMetrics(const TextMeasures& m) {
    TEXTMETRICW tm = m.tm;
    tm.tmHeight = ToLogical(tm.tmHeight, m.scaleY);
    tm.tmAscent = ToLogical(tm.tmAscent, m.scaleY);
    tm.tmDescent = ToLogical(tm.tmDescent, m.scaleY);
    tm.tmInternalLeading = ToLogical(tm.tmInternalLeading, m.scaleY);
    tm.tmExternalLeading = ToLogical(tm.tmExternalLeading, m.scaleY);
    tm.tmAveCharWidth = ToLogical(tm.tmAveCharWidth, m.scaleX);
    tm.tmMaxCharWidth = ToLogical(tm.tmMaxCharWidth, m.scaleX);
    return tm;
}

// A UTF-16 string's characters (a surrogate pair is one character).
std::u32string Chars(const WCHAR* s, int c) {
    std::u32string out;
    for (int i = 0; i < c;) {
        const uint32_t u = s[i++];
        if (u >= 0xD800 && u <= 0xDBFF && i < c && s[i] >= 0xDC00 && s[i] <= 0xDFFF)
            out.push_back(0x10000 + ((u - 0xD800) << 10) + (static_cast<uint32_t>(s[i++]) - 0xDC00));
        else
            out.push_back(u);
    }
    return out;
}

// The characters iFirst..iLast; false (ERROR_INVALID_PARAMETER) for a bad range or buffer.
bool Range(UINT first, UINT last, const void* buffer, std::u32string& out) {
    if (!buffer || last < first || last - first > 0x10FFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    out.clear();
    for (UINT ch = first;; ++ch) {
        out.push_back(ch);
        if (ch == last) break;
    }
    return true;
}

}  // namespace

WINPLAT_API BOOL WINAPI GetTextMetricsW(HDC hdc, TEXTMETRICW* lptm) {
    TextMeasures m;
    if (!plat::gdi::MeasureFont(hdc, {}, m)) return FALSE;
    if (!lptm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lptm = LogicalMetrics(m);
    return TRUE;
}

WINPLAT_API BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, SIZE* psizl) {
    TextMeasures m;
    if (!plat::gdi::MeasureFont(hdc, {}, m)) return FALSE;
    if (c < 0 || !psizl || (c > 0 && !lpString)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::u32string chars = Chars(lpString, c);
    if (!plat::gdi::MeasureFont(hdc, chars, m)) return FALSE;
    double width = 0;
    for (double a : m.advances) width += a;
    // The DC's extra space after every character counts, as the text calls add it.
    const int extra = GetTextCharacterExtra(hdc);
    const LONG n = static_cast<LONG>(chars.size());
    psizl->cx = ToLogical(width, m.scaleX) + (extra != static_cast<int>(0x80000000u) ? n * extra : 0);
    psizl->cy = ToLogical(m.tm.tmHeight, m.scaleY);
    return TRUE;
}

WINPLAT_API BOOL WINAPI GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, int* lpBuffer) {
    std::u32string chars;
    TextMeasures m;
    if (!plat::gdi::MeasureFont(hdc, {}, m) || !Range(iFirst, iLast, lpBuffer, chars) ||
        !plat::gdi::MeasureFont(hdc, chars, m))
        return FALSE;
    for (size_t i = 0; i < chars.size(); ++i) lpBuffer[i] = static_cast<int>(ToLogical(m.advances[i], m.scaleX));
    return TRUE;
}

WINPLAT_API BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT wFirst, UINT wLast, ABC* lpABC) {
    std::u32string chars;
    TextMeasures m;
    if (!plat::gdi::MeasureFont(hdc, {}, m) || !Range(wFirst, wLast, lpABC, chars) ||
        !plat::gdi::MeasureFont(hdc, chars, m))
        return FALSE;
    for (size_t i = 0; i < chars.size(); ++i) {
        int a = 0, c = 0;
        UINT b = 0;
        if (!m.font) {
            b = static_cast<UINT>(std::max(0.0, m.advances[i]));  // a device font's cell is its whole advance
        } else if (!m.font->Abc(m.font->GlyphIndex(chars[i]), a, b, c)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        ABC& out = lpABC[i];
        out.abcA = static_cast<int>(ToLogical(a, m.scaleX));
        out.abcB = static_cast<UINT>(ToLogical(static_cast<double>(b), m.scaleX));
        out.abcC = static_cast<int>(ToLogical(c, m.scaleX));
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
            const int levels = format == GGO_BITMAP         ? 2
                               : format == GGO_GRAY2_BITMAP ? 5
                               : format == GGO_GRAY4_BITMAP ? 17
                                                            : 65;
            GlyphBitmap bm;
            if (!font->Bitmap(glyph, levels, lpmat2, bm)) break;
            fill(bm.box);
            return give(bm.bits);
        }
        default: SetLastError(ERROR_INVALID_PARAMETER); return GDI_ERROR;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return GDI_ERROR;
}

WINPLAT_API int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName) {
    TextMeasures m;
    if (!plat::gdi::MeasureFont(hdc, {}, m)) return 0;
    const std::u16string& family = m.family;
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
    TextMeasures measures;
    if (!plat::gdi::MeasureFont(hdc, {}, measures)) return 0;
    if (!measures.font) {  // a device font has no outline metrics
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    const Font* font = measures.font.get();
    const double sx = measures.scaleX, sy = measures.scaleY;
    const plat::font::Face& f = font->face();
    const double px = font->emHeight() / std::max<double>(1, f.unitsPerEm);  // device pixels a font unit
    auto ly = [&](double v) { return ToLogical(v * px, sy); };
    auto lx = [&](double v) { return ToLogical(v * px, sx); };
    // The black box of a letter, for the cap and x heights the face's tables give.
    auto letterHeight = [&](uint32_t ch) {
        GlyphBox box;
        const UINT g = font->GlyphIndex(ch);
        return g && font->Metrics(g, box) ? static_cast<UINT>(std::max<LONG>(0, ToLogical(box.origin.y, sy))) : 0u;
    };

    OUTLINETEXTMETRICW m{};
    m.otmTextMetrics = LogicalMetrics(measures);
    std::memcpy(&m.otmPanoseNumber, f.panose, sizeof m.otmPanoseNumber);
    const LOGFONTW& lf = font->logFont();
    const bool italic = f.italic || font->synthItalic(), bold = f.bold || font->synthBold();
    m.otmfsSelection =
        (italic ? 0x01u : 0) | (lf.lfUnderline ? 0x02u : 0) | (lf.lfStrikeOut ? 0x10u : 0) | (bold ? 0x20u : 0);
    if (!(m.otmfsSelection & 0x21u)) m.otmfsSelection |= 0x40u;  // regular
    m.otmfsType = f.fsType;
    m.otmsCharSlopeRise = f.caretRise;
    m.otmsCharSlopeRun = f.caretRun;
    m.otmItalicAngle = static_cast<int>(std::lround(f.italicAngle * 10.0 / 65536.0));  // tenths of a degree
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
    // Sub- and superscripts as the face's OS/2 table sizes and places them.
    m.otmptSubscriptSize = POINT{lx(f.subscript[0]), ly(f.subscript[1])};
    m.otmptSubscriptOffset = POINT{lx(f.subscript[2]), ly(f.subscript[3])};
    m.otmptSuperscriptSize = POINT{lx(f.superscript[0]), ly(f.superscript[1])};
    m.otmptSuperscriptOffset = POINT{lx(f.superscript[2]), ly(f.superscript[3])};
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
