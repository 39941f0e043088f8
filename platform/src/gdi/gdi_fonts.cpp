// The display DC and the font calls: creating fonts, realizing the font selected into a DC, enumerating
// the machine's fonts and reading a selected font's file. Selecting, deleting and reading objects is in
// gdi_select.cpp, SaveDC and the mapping calls in dc_state.cpp.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "../strings/case_map.h"
#include "display_objects.h"
#include "printer_dc.h"
#include "screen_dc.h"

namespace plat::gdi {
namespace {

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
    {0, ANSI_CHARSET, u"Western"},          {1, EASTEUROPE_CHARSET, u"Central European"},
    {2, RUSSIAN_CHARSET, u"Cyrillic"},      {3, GREEK_CHARSET, u"Greek"},
    {4, TURKISH_CHARSET, u"Turkish"},       {5, HEBREW_CHARSET, u"Hebrew"},
    {6, ARABIC_CHARSET, u"Arabic"},         {7, BALTIC_CHARSET, u"Baltic"},
    {8, VIETNAMESE_CHARSET, u"Vietnamese"}, {16, THAI_CHARSET, u"Thai"},
    {17, SHIFTJIS_CHARSET, u"Japanese"},    {18, GB2312_CHARSET, u"CHINESE_GB2312"},
    {19, HANGUL_CHARSET, u"Hangul"},        {20, CHINESEBIG5_CHARSET, u"CHINESE_BIG5"},
    {21, JOHAB_CHARSET, u"Johab"},          {31, SYMBOL_CHARSET, u"Symbol"},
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
        const long score =
            (f.italic == (lf.lfItalic != 0) ? 0 : 10000) + std::labs(static_cast<long>(f.weight) - weight);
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
    SetLastError(ERROR_SUCCESS);
    return HandleOf<HDC>(AddObject(dc));
}

bool DeleteDisplayDc(HDC hdc) {
    std::shared_ptr<GdiObject> object;  // released after the lock: it drops its selections
    std::lock_guard<std::mutex> lock(SelectionMutex());
    object = RemoveObject(hdc, ObjKind::DisplayDc);
    return object != nullptr;
}

std::shared_ptr<const font::Font> RealizedFont(HDC hdc, double* scaleX, double* scaleY) {
    if (ScreenDcOf(hdc)) return ScreenFont(hdc, scaleX, scaleY);
    auto dc = DcOf(hdc);
    if (!dc) return nullptr;
    std::lock_guard<std::mutex> lock(SelectionMutex());
    auto font = dc->state.font.as<FontObject>();
    if (!font) return nullptr;
    // Pixels a logical unit along each logical axis, through the world transform and the mapping.
    const Matrix m = WorldToDevice(dc->state);
    const double sx = std::hypot(m.m11, m.m12), sy = std::hypot(m.m21, m.m22);
    if (scaleX) *scaleX = sx;
    if (scaleY) *scaleY = sy;
    TextCache& cache = dc->text;
    auto realized = std::static_pointer_cast<const font::Font>(cache.realized);
    if (!realized || sx != cache.scaleX || sy != cache.scaleY ||
        std::memcmp(&cache.lf, &font->lf, sizeof(LOGFONTW)) != 0) {
        LOGFONTW lf = font->lf;
        if (font->stock) {
            lf.lfHeight = -16;  // "System" has no file: its stand-in face at the same size
            lf.lfFaceName[0] = 0;
        }
        realized = font::Font::Realize(lf, sx, sy);
        cache.realized = realized;
        cache.lf = font->lf;
        cache.scaleX = sx;
        cache.scaleY = sy;
    }
    return realized;
}

bool MeasureFont(HDC hdc, const std::u32string& chars, TextMeasures& out) {
    if (auto printer = GetAs<DcObject>(hdc)) {
        std::lock_guard<std::mutex> lock(SelectionMutex());
        if (MeasurePrinterFont(*printer, chars, out)) return true;
        SetLastError(ERROR_NOT_FOUND);
        return false;
    }
    auto font = RealizedFont(hdc, &out.scaleX, &out.scaleY);
    if (!font) return false;
    out.font = font;
    out.tm = font->metrics();
    out.family = font->face().family;
    out.advances.clear();
    for (char32_t ch : chars) out.advances.push_back(static_cast<double>(font->Advance(font->GlyphIndex(ch))));
    return true;
}

bool SelectedFont(HDC hdc, LOGFONTW& lf) {
    auto dc = DcOf(hdc);
    if (!dc) return false;
    std::lock_guard<std::mutex> lock(SelectionMutex());
    auto font = dc->state.font.as<FontObject>();
    if (!font) return false;
    lf = font->lf;
    return true;
}

// Adds a glyph's outline at a device origin to a path (quadratic pieces as cubic Béziers).
void AddGlyphOutline(const font::Font& font, UINT glyph, DPoint origin, DevicePath& path) {
    std::vector<BYTE> native;
    font::GlyphBox box;
    if (!font.Outline(glyph, nullptr, native, box) || native.empty()) return;
    auto at = [&](const POINTFX& p) {
        const double x = p.x.value + p.x.fract / 65536.0, y = p.y.value + p.y.fract / 65536.0;
        return DPoint{origin.x + x, origin.y - y};
    };
    size_t off = 0;
    while (off + sizeof(TTPOLYGONHEADER) <= native.size()) {
        TTPOLYGONHEADER h;
        std::memcpy(&h, native.data() + off, sizeof h);
        if (h.cb < sizeof h || h.cb > native.size() - off) break;
        DPoint cur = at(h.pfxStart);
        path.MoveTo(cur);
        size_t c = off + sizeof h;
        while (c + 4 <= off + h.cb) {
            WORD type, count;
            std::memcpy(&type, native.data() + c, 2);
            std::memcpy(&count, native.data() + c + 2, 2);
            const size_t bytes = 4 + size_t{count} * sizeof(POINTFX);
            if (count == 0 || bytes > off + h.cb - c) break;
            std::vector<DPoint> pts(count);
            for (WORD i = 0; i < count; ++i) {
                POINTFX p;
                std::memcpy(&p, native.data() + c + 4 + size_t{i} * sizeof p, sizeof p);
                pts[i] = at(p);
            }
            if (type == TT_PRIM_LINE) {
                for (const DPoint& p : pts) path.LineTo(p);
                cur = pts.back();
            } else if (type == TT_PRIM_QSPLINE) {
                for (WORD i = 0; i + 1 < count; ++i) {
                    const DPoint ctl = pts[i];
                    const DPoint end = i + 2 == count
                                           ? pts[i + 1]
                                           : DPoint{(pts[i].x + pts[i + 1].x) / 2, (pts[i].y + pts[i + 1].y) / 2};
                    path.BezierTo({cur.x + 2.0 / 3 * (ctl.x - cur.x), cur.y + 2.0 / 3 * (ctl.y - cur.y)},
                                  {end.x + 2.0 / 3 * (ctl.x - end.x), end.y + 2.0 / 3 * (ctl.y - end.y)}, end);
                    cur = end;
                }
            } else if (type == TT_PRIM_CSPLINE) {
                for (WORD i = 0; i + 2 < count; i += 3) {
                    path.BezierTo(pts[i], pts[i + 1], pts[i + 2]);
                    cur = pts[i + 2];
                }
            }
            c += bytes;
        }
        path.Close();
        off += h.cb;
    }
}

// Every stock font is the default font for now.
HGDIOBJ StockFontObject(int index) {
    (void)index;
    return StockFont().handle;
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

// GetDC and ReleaseDC are USER's (platform/src/user/paint.cpp): a window without a picture, and
// GetDC(NULL), get a display DC from CreateDisplayDc marked fromGetDC.

WINPLAT_API int WINAPI EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam,
                                           DWORD dwFlags) {
    (void)dwFlags;
    if (!GetObject(hdc, ObjKind::DisplayDc) && !GetObject(hdc, ObjKind::Dc) && !ScreenDcOf(hdc)) {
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
    // A face the machine lacks is listed under its own name with the faces of its substitute, as the
    // FontSubstitutes names are.
    std::u16string listedAs;
    if (!want.empty()) {
        for (const FontFace& face : faces)
            if (SameText(want, AsFaceName(face.family))) chosen.push_back(&face);
        if (chosen.empty()) {
            const std::u16string sub = plat::font::SubstituteFor(want);
            if (!sub.empty())
                for (const FontFace& face : faces)
                    if (SameText(sub, AsFaceName(face.family))) chosen.push_back(&face);
            if (!chosen.empty()) listedAs = want;
        }
    } else {
        // Each family once, by its upright face of normal weight where it has one.
        LOGFONTW regular{};
        for (const FontFace& face : faces) {
            if (std::any_of(chosen.begin(), chosen.end(),
                            [&](const FontFace* f) { return SameText(f->family, face.family); }))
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
            if (!listedAs.empty()) CopyText(elf.elfLogFont.lfFaceName, LF_FACESIZE, listedAs);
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
