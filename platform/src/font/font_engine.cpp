// Realized fonts over FreeType: a face at a pixel size with the escapement's rotation, its TEXTMETRICW
// and the glyph services (indices, advances, outlines in the native polygon form, bitmaps). Outlines are
// loaded unhinted, so every figure depends only on the font file and the size. FreeType calls are
// serialised: a face object is not safe to share between threads.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BITMAP_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "font_engine.h"

namespace plat::font {
namespace {

// One lock covers the library, every face and each face's glyph slot, which every load overwrites.
// It is not recursive, so code holding it must not destroy a Font, whose Impl destructor takes it
// again.
std::mutex g_ft;
FT_Library g_library = nullptr;  // kept for the process's life

// Call with g_ft held, as Realize and Bitmap do, since the first call creates the shared library.
// A failed start leaves the pointer null, so the next call tries again.
FT_Library Library() {
    if (!g_library && FT_Init_FreeType(&g_library) != 0) g_library = nullptr;
    return g_library;
}

constexpr double kPi = 3.14159265358979323846;
constexpr double kItalicShear = 0.2125;  // the slant of a simulated italic (about 12 degrees)

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
LONG Round(double v) { return static_cast<LONG>(std::lround(v)); }

FT_Fixed ToFixed(double v) { return static_cast<FT_Fixed>(std::lround(v * 65536.0)); }
double FromMat(const FIXED& f) { return f.value + f.fract / 65536.0; }

// 26.6 to 16.16 is a factor of 1024. 1.5 pixels is 96, which becomes 0x18000: value 1, fract
// 0x8000. The fraction always counts upwards, so -0.5 pixels becomes value -1, fract 0x8000.
FIXED Fixed16(FT_Pos v26_6) {
    const int32_t v = static_cast<int32_t>(v26_6 * 1024);
    FIXED f;
    f.value = static_cast<SHORT>(v >> 16);
    f.fract = static_cast<WORD>(v & 0xFFFF);
    return f;
}

// Appends the outline as TTPOLYGONHEADER records with TT_PRIM_LINE and TT_PRIM_QSPLINE curves.
void NativeOutline(const FT_Outline& o, std::vector<BYTE>& out) {
    // Records are appended as raw bytes, so their layout in memory is the output format.
    auto put = [&out](const void* p, size_t n) {
        const BYTE* b = static_cast<const BYTE*>(p);
        out.insert(out.end(), b, b + n);
    };
    // FreeType stores only the index of each contour's last point; the first is one past the
    // previous contour's last. Every path through the loop must therefore advance it, the skip of
    // a contour of fewer than two points included.
    int first = 0;
    for (int c = 0; c < o.n_contours; ++c) {
        const int last = o.contours[c];
        const int n = last - first + 1;
        if (n < 2) {
            first = last + 1;
            continue;
        }
        // Indices wrap round the contour in both directions: with 4 points, -1 reads point 3 and 4
        // reads point 0.
        auto pt = [&](int i) { return o.points[first + ((i % n) + n) % n]; };
        auto tag = [&](int i) { return FT_CURVE_TAG(o.tags[first + ((i % n) + n) % n]); };
        // Cubic control points become quadratics: a cubic p0 c1 c2 p3 is split at its middle and each half
        // takes the control point (3 (c1 + c2) - p0 - p3) / 4 of its own.
        std::vector<FT_Vector> pts;
        // Runs parallel to pts, one flag for each point; the two must be pushed to together.
        std::vector<char> on;
        for (int i = 0; i < n; ++i) {
            if (tag(i) == FT_CURVE_TAG_CUBIC) {
                if (i + 1 < n + 1 && tag(i + 1) == FT_CURVE_TAG_CUBIC) {
                    const FT_Vector p0 = pts.empty() ? pt(i - 1) : pts.back(), c1 = pt(i), c2 = pt(i + 1),
                                    p3 = pt(i + 2);
                    auto mid = [](FT_Vector a, FT_Vector b) { return FT_Vector{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
                    // Halving the cubic by repeated midpoints: m lies on the curve, a and e
                    // control the first half, f and d the second. For x values 0, 0, 64, 64 this
                    // gives a=0, e=16, m=32, f=48, d=64, and the quadratic control points come out
                    // at 4 and 60.
                    const FT_Vector a = mid(p0, c1), b = mid(c1, c2), d = mid(c2, p3), e = mid(a, b), f = mid(b, d),
                                    m = mid(e, f);
                    auto quad = [](FT_Vector s, FT_Vector k1, FT_Vector k2, FT_Vector t) {
                        return FT_Vector{(3 * (k1.x + k2.x) - s.x - t.x) / 4, (3 * (k1.y + k2.y) - s.y - t.y) / 4};
                    };
                    pts.push_back(quad(p0, a, e, m));
                    on.push_back(0);
                    pts.push_back(m);
                    on.push_back(1);
                    pts.push_back(quad(m, f, d, p3));
                    on.push_back(0);
                    ++i;  // the second control point is used; the end point comes next as an on-curve point
                    continue;
                }
            }
            pts.push_back(pt(i));
            on.push_back(tag(i) == FT_CURVE_TAG_ON ? 1 : 0);
        }
        const int m = static_cast<int>(pts.size());
        // The start: the first on-curve point, or the middle of the last and first points when all are off.
        int start = -1;
        for (int i = 0; i < m; ++i)
            if (on[static_cast<size_t>(i)]) {
                start = i;
                break;
            }
        FT_Vector startPt;
        // The bool tells an on-curve point from a control point.
        std::vector<std::pair<FT_Vector, bool>> seq;  // the points after the start, round to the start
        if (start < 0) {
            const FT_Vector& a = pts[static_cast<size_t>(m - 1)];
            startPt = {(pts[0].x + a.x) / 2, (pts[0].y + a.y) / 2};
            // With no on-curve point the start is an invented midpoint, so all m points still
            // follow it, the first one included.
            for (int i = 0; i < m; ++i) seq.push_back({pts[static_cast<size_t>(i)], false});
        } else {
            startPt = pts[static_cast<size_t>(start)];
            for (int k = 1; k < m; ++k) {
                const size_t i = static_cast<size_t>((start + k) % m);
                seq.push_back({pts[i], on[i] != 0});
            }
        }
        // The start is repeated as an on-curve point so that the contour closes explicitly and a
        // spline still open at the end gets its end point.
        seq.push_back({startPt, true});
        // The header's place is kept as an offset, not a pointer, because later appends may
        // reallocate the buffer.
        const size_t headerAt = out.size();
        TTPOLYGONHEADER h{};
        h.dwType = TT_POLYGON_TYPE;
        h.pfxStart.x = Fixed16(startPt.x);
        h.pfxStart.y = Fixed16(startPt.y);
        put(&h, sizeof h);
        // Neighbouring points are gathered into the longest possible records. From start S, the
        // points A (off), B (on), C (on) and S give a spline {A, B} and a line {C, S}. Successive
        // control points stay in one spline, the on-curve points between them being implied.
        std::vector<std::pair<WORD, std::vector<FT_Vector>>> curves;
        bool openSpline = false;
        for (const auto& [p, isOn] : seq) {
            if (!isOn) {
                if (openSpline)
                    curves.back().second.push_back(p);
                else
                    curves.push_back({TT_PRIM_QSPLINE, {p}});
                openSpline = true;
            } else if (openSpline) {
                curves.back().second.push_back(p);
                openSpline = false;
            } else if (!curves.empty() && curves.back().first == TT_PRIM_LINE) {
                curves.back().second.push_back(p);
            } else {
                curves.push_back({TT_PRIM_LINE, {p}});
            }
        }
        for (auto& [type, list] : curves) {
            if (type == 0 || list.empty()) continue;
            const WORD t = type, cpfx = static_cast<WORD>(list.size());
            put(&t, 2);
            put(&cpfx, 2);
            for (const FT_Vector& p : list) {
                POINTFX f{Fixed16(p.x), Fixed16(p.y)};
                put(&f, sizeof f);
            }
        }
        // The size is known only now, so it is written over the zero in the header's first field.
        // It counts the header too: a triangle takes 16 bytes of header, 4 of record head and 3
        // points of 8, which is 44.
        const DWORD cb = static_cast<DWORD>(out.size() - headerAt);
        std::memcpy(out.data() + headerAt, &cb, 4);
        first = last + 1;
    }
}

}  // namespace

// The FreeType side of a realized font. Realize fills it once; afterwards only the face's glyph
// slot changes. The rotation is held twice: as a matrix for outlines and as cosine and sine for
// advances.
struct Font::Impl {
    FT_Face face = nullptr;
    FT_Matrix rotate{0x10000, 0, 0, 0x10000};
    double cosA = 1, sinA = 0;
    FT_Pos boldStrength = 0;  // 26.6 pixels added to the outline's width by a simulated bold
    // Closing a face also changes the library it belongs to, hence the lock.
    ~Impl() {
        if (face) {
            std::lock_guard<std::mutex> lock(g_ft);
            FT_Done_Face(face);
        }
    }
    // Loads a glyph's scaled outline with the simulations applied and without rotation; false for a bad
    // index or a face without outlines. Called with g_ft held.
    bool Load(UINT glyph, LONG& advance) const {
        if (!face || glyph >= static_cast<UINT>(face->num_glyphs)) return false;
        // Embedded bitmaps are refused because a strike of matching size would otherwise be loaded
        // in place of the outline.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
        FT_GlyphSlot slot = face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
        // Widens horizontally only, so the height and the vertical metrics stay those of the real
        // face. The slot's outline is changed in place; each service loads the glyph afresh, so
        // nothing accumulates.
        if (boldStrength) FT_Outline_EmboldenXY(&slot->outline, boldStrength, 0);
        // The linear advance is 16.16 pixels and unhinted. An advance of 9.6 gives 10, and 11 with
        // one pixel of simulated bold.
        advance = Round(slot->linearHoriAdvance / 65536.0) + static_cast<LONG>(boldStrength / 64);
        return true;
    }
};

// Defined here because the unique_ptr needs the complete Impl to delete it.
Font::~Font() = default;

std::shared_ptr<const Font> Font::Realize(const LOGFONTW& lf, double scaleX, double scaleY) {
    const auto faces = MachineFaces();
    bool sb = false, si = false;
    const Face* face = MapFont(*faces, lf, &sb, &si);
    if (!face) return nullptr;
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<Font> font(new Font());
    font->impl_ = std::make_unique<Impl>();
    // Copied, as the pointer leads into the shared list of faces, which this font may outlive.
    font->face_ = *face;
    font->lf_ = lf;
    font->synthBold_ = sb;
    font->synthItalic_ = si;
    font->vertical_ = lf.lfFaceName[0] == u'@';
    // Mirroring is dropped and a zero scale counts as 1, so the division by scaleY below is
    // defined.
    scaleX = std::fabs(scaleX) > 0 ? std::fabs(scaleX) : 1.0;
    scaleY = std::fabs(scaleY) > 0 ? std::fabs(scaleY) : 1.0;
    const double upem = face->unitsPerEm ? face->unitsPerEm : 2048;
    const double cell = static_cast<double>(face->ascent + face->descent > 0 ? face->ascent + face->descent : upem);
    // lfHeight: < 0 the em height, > 0 the cell height, 0 a default size of 12 points at 96 dpi.
    double h = lf.lfHeight * scaleY;
    // With 2048 units to the em and a cell of 2560, an lfHeight of -32 gives 32 pixels to the em,
    // and so does a cell height of 40 (40 * 2048 / 2560).
    double ppemY = h < 0 ? -h : h > 0 ? h * upem / cell : 16.0 * scaleY;
    ppemY = std::max(1.0, std::round(ppemY));
    double ppemX = ppemY * scaleX / scaleY;
    // lfWidth asks for an average character width, so the horizontal em is the one that yields it:
    // width 8 with an average of 1024 units in 2048 gives 16. Without it the width follows the
    // already rounded height and the ratio of the scales.
    if (lf.lfWidth != 0 && face->avgWidth > 0) ppemX = std::fabs(lf.lfWidth * scaleX) * upem / face->avgWidth;
    ppemX = std::max(1.0, std::round(ppemX));
    font->ppemX_ = ppemX;
    font->ppemY_ = ppemY;
    font->escapement_ = lf.lfEscapement;

    {
        // The font is declared before this lock, so on an early return the lock is released first
        // and the Impl destructor can take it.
        std::lock_guard<std::mutex> lock(g_ft);
        FT_Library lib = Library();
        FT_Face ft = nullptr;
        if (!lib || FT_New_Face(lib, face->path.c_str(), face->index, &ft) != 0) return nullptr;
        font->impl_->face = ft;
        // At 72 dpi a point is a pixel, so the sizes in 26.6 points are the pixel sizes
        // themselves.
        if (FT_Set_Char_Size(ft, static_cast<FT_F26Dot6>(ppemX * 64), static_cast<FT_F26Dot6>(ppemY * 64), 72, 72) != 0)
            return nullptr;
        // A face without a Unicode map uses its first one, and GlyphIndex then looks characters up
        // in that map's own codes.
        if (FT_Select_Charmap(ft, FT_ENCODING_UNICODE) != 0 && ft->num_charmaps > 0)
            FT_Set_Charmap(ft, ft->charmaps[0]);
    }
    // Tenths of a degree. The remainder keeps its sign, which is why each quarter turn below is
    // tested in a positive and a negative form.
    const double angle = (lf.lfEscapement % 3600) * kPi / 1800.0;
    Impl& im = *font->impl_;
    im.cosA = std::cos(angle);
    im.sinA = std::sin(angle);
    if (lf.lfEscapement % 3600 == 0) im.cosA = 1, im.sinA = 0;
    // Quarter turns exactly, so that rotated text stays on whole pixels.
    if (lf.lfEscapement % 3600 == 900 || lf.lfEscapement % 3600 == -2700) im.cosA = 0, im.sinA = 1;
    if (lf.lfEscapement % 3600 == 1800 || lf.lfEscapement % 3600 == -1800) im.cosA = -1, im.sinA = 0;
    if (lf.lfEscapement % 3600 == 2700 || lf.lfEscapement % 3600 == -900) im.cosA = 0, im.sinA = -1;
    im.rotate = {ToFixed(im.cosA), ToFixed(-im.sinA), ToFixed(im.sinA), ToFixed(im.cosA)};
    // A thirty-second of the em, cut to whole pixels and at least one: 16 pixels to the em give 1,
    // 64 give 2. Whole pixels let the advance grow by exactly what the outline gains.
    if (sb) im.boldStrength = std::max<FT_Pos>(64, static_cast<FT_Pos>(ppemY * 64 / 32) & ~63);

    const double sy = ppemY / upem, sx = ppemX / upem;
    TEXTMETRICW& tm = font->tm_;
    tm.tmAscent = Round(face->ascent * sy);
    tm.tmDescent = Round(face->descent * sy);
    // Summed from the rounded parts, so ascent plus descent always equals the height.
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - static_cast<LONG>(ppemY));
    // The part of the hhea line spacing that the Windows cell does not already cover. A line gap
    // of 100 with a cell of 2400 against 2350 leaves 50 units; a negative rest becomes 0.
    const double gap = face->lineGap - ((face->ascent + face->descent) - (face->hheaAscent + face->hheaDescent));
    tm.tmExternalLeading = std::max<LONG>(0, Round(gap * sy));
    tm.tmAveCharWidth = Round(face->avgWidth * sx);
    tm.tmMaxCharWidth = Round(face->maxWidth * sx) + static_cast<LONG>(im.boldStrength / 64);
    tm.tmWeight = sb ? std::max<LONG>(lf.lfWeight, FW_BOLD) : face->weight;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = face->firstChar;
    tm.tmLastChar = face->lastChar;
    tm.tmDefaultChar = face->firstChar <= 0x1F ? 0x1F : face->firstChar;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = (face->italic || si) ? 255 : 0;
    tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    // Fixed pitch is tested first, so a fixed-pitch face with serifs reports FF_MODERN; whatever
    // matches no test stays FF_SWISS.
    BYTE family = FF_SWISS;
    if (face->fixedPitch)
        family = FF_MODERN;
    else if (face->panose[0] == 2 && face->panose[1] >= 2 && face->panose[1] <= 10)
        family = FF_ROMAN;
    else if (face->panose[0] == 3)
        family = FF_SCRIPT;
    else if (face->panose[0] == 4)
        family = FF_DECORATIVE;
    // TMPF_FIXED_PITCH is named backwards in the Windows API: the bit set means variable pitch.
    tm.tmPitchAndFamily =
        static_cast<BYTE>(family | TMPF_TRUETYPE | TMPF_VECTOR | (face->fixedPitch ? 0 : TMPF_FIXED_PITCH));
    // A charset asked for by name is reported back as it is; only DEFAULT_CHARSET is resolved from
    // the face. Latin wins, so a Japanese face that also covers Latin 1 reports ANSI_CHARSET.
    BYTE cs = lf.lfCharSet;
    if (cs == DEFAULT_CHARSET)
        cs = (face->codePages[0] & 1)            ? ANSI_CHARSET
             : (face->codePages[0] & (1u << 17)) ? SHIFTJIS_CHARSET
                                                 : ANSI_CHARSET;
    tm.tmCharSet = cs;
    return font;
}

UINT Font::GlyphIndex(uint32_t ch) const {
    std::lock_guard<std::mutex> lock(g_ft);
    return impl_->face ? FT_Get_Char_Index(impl_->face, ch) : 0;
}

LONG Font::Advance(UINT glyph) const {
    std::lock_guard<std::mutex> lock(g_ft);
    LONG advance = 0;
    return impl_->Load(glyph, advance) ? advance : 0;
}

namespace {
// The rotation and the caller's matrix, then the simulated slant underneath, as one FreeType matrix.
FT_Matrix Compose(const FT_Matrix& rotate, const MAT2* m, bool italic) {
    // Products in doubles: r = user * rotate * shear.
    double a = rotate.xx / 65536.0, b = rotate.xy / 65536.0, c = rotate.yx / 65536.0, d = rotate.yy / 65536.0;
    // Applied to the upright glyph before any rotation, so the slant follows the baseline: a point
    // 100 pixels up moves 21.25 pixels along it.
    if (italic) {  // right-multiplied by [1 s; 0 1]
        b += a * kItalicShear;
        d += c * kItalicShear;
    }
    if (m) {
        // MAT2 names its cross terms the other way round: eM21 carries y into x and eM12 carries x
        // into y, hence the swap. BoxOf transforms the advance by the same rule.
        const double u11 = FromMat(m->eM11), u12 = FromMat(m->eM21), u21 = FromMat(m->eM12), u22 = FromMat(m->eM22);
        const double na = u11 * a + u12 * c, nb = u11 * b + u12 * d, nc = u21 * a + u22 * c, nd = u21 * b + u22 * d;
        a = na, b = nb, c = nc, d = nd;
    }
    return FT_Matrix{ToFixed(a), ToFixed(b), ToFixed(c), ToFixed(d)};
}

// Expects the outline already transformed, while the advance comes in unrotated and is turned here
// by the same rotation and matrix.
void BoxOf(const FT_Outline& o, LONG advance, double cosA, double sinA, const MAT2* m, GlyphBox& box) {
    FT_BBox cb;
    FT_Outline_Get_CBox(&o, &cb);
    // Edges go outwards to whole pixels, also below zero: from -10 to 70 in 26.6 becomes -1 to 2,
    // three pixels wide. The box is that of the control points, so it can exceed the curve itself.
    const LONG x0 = static_cast<LONG>(std::floor(cb.xMin / 64.0)), x1 = static_cast<LONG>(std::ceil(cb.xMax / 64.0));
    const LONG y0 = static_cast<LONG>(std::floor(cb.yMin / 64.0)), y1 = static_cast<LONG>(std::ceil(cb.yMax / 64.0));
    const bool blank = o.n_points == 0;
    box.blackBoxX = blank ? 1 : static_cast<UINT>(std::max<LONG>(1, x1 - x0));
    box.blackBoxY = blank ? 1 : static_cast<UINT>(std::max<LONG>(1, y1 - y0));
    box.origin = blank ? POINT{0, 0} : POINT{x0, y1};
    double ax = advance * cosA, ay = advance * sinA;
    if (m) {
        const double nx = FromMat(m->eM11) * ax + FromMat(m->eM21) * ay,
                     ny = FromMat(m->eM12) * ax + FromMat(m->eM22) * ay;
        ax = nx;
        ay = ny;
    }
    box.cellIncX = static_cast<SHORT>(Round(ax));
    box.cellIncY = static_cast<SHORT>(Round(ay));
    box.advance = advance;
}
}  // namespace

bool Font::Metrics(UINT glyph, GlyphBox& out) const {
    std::lock_guard<std::mutex> lock(g_ft);
    LONG advance = 0;
    if (!impl_->Load(glyph, advance)) return false;
    FT_Outline& o = impl_->face->glyph->outline;
    // Transforms the outline inside the shared glyph slot, so the lock must last until the box has
    // been read.
    FT_Matrix t = Compose(impl_->rotate, nullptr, synthItalic_);
    FT_Outline_Transform(&o, &t);
    BoxOf(o, advance, impl_->cosA, impl_->sinA, nullptr, out);
    return true;
}

bool Font::Abc(UINT glyph, int& a, UINT& b, int& c) const {
    std::lock_guard<std::mutex> lock(g_ft);
    LONG advance = 0;
    if (!impl_->Load(glyph, advance)) return false;
    FT_Outline& o = impl_->face->glyph->outline;
    // Only the slant is applied: these widths are measured along the unrotated baseline.
    if (synthItalic_) {
        FT_Matrix shear{0x10000, ToFixed(kItalicShear), 0, 0x10000};
        FT_Outline_Transform(&o, &shear);
    }
    // A blank has no black part here, unlike in BoxOf, and its whole advance goes to C.
    if (o.n_points == 0) {
        a = 0;
        b = 0;
        c = static_cast<int>(advance);
        return true;
    }
    FT_BBox cb;
    FT_Outline_Get_CBox(&o, &cb);
    const LONG x0 = static_cast<LONG>(std::floor(cb.xMin / 64.0)), x1 = static_cast<LONG>(std::ceil(cb.xMax / 64.0));
    a = static_cast<int>(x0);
    b = static_cast<UINT>(std::max<LONG>(1, x1 - x0));
    // Taken as the remainder, so A + B + C is always the advance: 10 with ink from 1 to 9 gives 1,
    // 8, 1. Negative where the ink passes the advance.
    c = static_cast<int>(advance - x0 - static_cast<LONG>(b));
    return true;
}

bool Font::Outline(UINT glyph, const MAT2* matrix, std::vector<BYTE>& out, GlyphBox& box) const {
    std::lock_guard<std::mutex> lock(g_ft);
    // Cleared before loading, so a failure leaves no earlier outline behind. A blank also ends
    // empty, but returns true with its box filled.
    out.clear();
    LONG advance = 0;
    if (!impl_->Load(glyph, advance)) return false;
    FT_Outline& o = impl_->face->glyph->outline;
    FT_Matrix t = Compose(impl_->rotate, matrix, synthItalic_);
    FT_Outline_Transform(&o, &t);
    BoxOf(o, advance, impl_->cosA, impl_->sinA, matrix, box);
    NativeOutline(o, out);
    return true;
}

bool Font::Bitmap(UINT glyph, int levels, const MAT2* matrix, GlyphBitmap& out) const {
    if (levels != 2 && levels != 5 && levels != 17 && levels != 65) return false;
    std::lock_guard<std::mutex> lock(g_ft);
    LONG advance = 0;
    if (!impl_->Load(glyph, advance)) return false;
    FT_Outline& o = impl_->face->glyph->outline;
    FT_Matrix t = Compose(impl_->rotate, matrix, synthItalic_);
    FT_Outline_Transform(&o, &t);
    BoxOf(o, advance, impl_->cosA, impl_->sinA, matrix, out.box);
    out.levels = levels;
    out.bits.clear();
    out.pitch = 0;
    if (o.n_points == 0) return true;  // a blank: no bits
    const UINT w = out.box.blackBoxX, h = out.box.blackBoxY;
    // Moves the box's bottom-left corner to the bitmap's origin. With origin (-1, 12) and height
    // 15 the bottom is at -3, so the outline moves by 1 and 3 pixels.
    FT_Outline_Translate(&o, -out.box.origin.x * 64, -(out.box.origin.y - static_cast<LONG>(h)) * 64);
    FT_Bitmap bm;
    FT_Bitmap_Init(&bm);
    std::vector<BYTE> gray;
    bm.width = w;
    bm.rows = h;
    if (levels == 2) {
        // Rows are padded to 32 bits: 33 pixels take 8 bytes.
        out.pitch = ((w + 31) / 32) * 4;
        // FreeType draws into the buffer it is given without clearing it, so it must start as
        // zeros. The positive pitch makes the top row the first.
        out.bits.assign(static_cast<size_t>(out.pitch) * h, 0);
        bm.pitch = static_cast<int>(out.pitch);
        bm.pixel_mode = FT_PIXEL_MODE_MONO;
        bm.buffer = out.bits.data();
        return FT_Outline_Get_Bitmap(Library(), &o, &bm) == 0;
    }
    const UINT gpitch = (w + 3) & ~3u;
    gray.assign(static_cast<size_t>(gpitch) * h, 0);
    bm.pitch = static_cast<int>(gpitch);
    bm.pixel_mode = FT_PIXEL_MODE_GRAY;
    bm.num_grays = 256;
    bm.buffer = gray.data();
    if (FT_Outline_Get_Bitmap(Library(), &o, &bm) != 0) return false;
    out.pitch = gpitch;
    out.bits.resize(gray.size());
    // Scales coverage 0..255 to 0..levels-1, rounding to the nearest: for 17 levels 128 gives 8
    // and 255 gives 16. Row padding is scaled too, but zero stays zero.
    for (size_t i = 0; i < gray.size(); ++i) out.bits[i] = static_cast<BYTE>((gray[i] * (levels - 1) + 127) / 255);
    return true;
}

}  // namespace plat::font
