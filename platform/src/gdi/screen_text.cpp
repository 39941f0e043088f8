// Text on screen DCs: TextOutW, ExtTextOutW and DrawTextW, with glyphs from the font engine. Widths are
// the glyphs' whole-pixel advances, as GetTextExtentPoint32W gives them, so what a caller measured is
// what is drawn.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "printer_dc.h"
#include "screen_dc.h"

namespace raster = plat::raster;
using namespace plat::gdi;
using plat::font::Font;

namespace {

// Sets the thread's last error and hands the value back, so that a failing path is a single return
// statement.
template <class T>
T Fail(DWORD code, T value) {
    SetLastError(code);
    return value;
}

// Joins UTF-16 surrogate pairs into one character, so that one glyph is looked up for a pair. A
// half without its partner goes through as it is, and the check on i + 1 keeps a high half at the
// end from reading past n.
std::u32string Decode(const WCHAR* s, size_t n) {
    std::u32string out;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t u = s[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The ++i also
            // uses up the low half, so the loop does not see it again.
            out.push_back(0x10000 + ((u - 0xD800) << 10) + (static_cast<uint32_t>(s[++i]) - 0xDC00));
        } else {
            out.push_back(u);
        }
    }
    return out;
}

// The result can be null; TextOut and DrawTextW turn that into ERROR_NOT_SUPPORTED before they use
// the scales for text.
std::shared_ptr<const Font> FontFor(Canvas& c, double& sx, double& sy) { return CanvasFont(c, sx, sy); }

// The two vectors run in parallel, one entry per glyph, and width is the sum of the advances.
// Whoever replaces the advances must sum width again, as Place does.
struct Glyphs {
    std::vector<UINT> ids;
    std::vector<double> advances;  // device pixels along the baseline
    double width = 0;
};

// With `indexes` the values in text are glyph ids already and skip the font's character lookup.
// Tabs get no special treatment here, which is why DrawTextW builds its own Glyphs.
Glyphs Shape(const Font& font, const std::u32string& text, bool indexes) {
    Glyphs g;
    for (char32_t ch : text) {
        const UINT id = indexes ? static_cast<UINT>(ch) : font.GlyphIndex(ch);
        g.ids.push_back(id);
        g.advances.push_back(static_cast<double>(font.Advance(id)));
        g.width += g.advances.back();
    }
    return g;
}

// Takes corners in device coordinates. Underline bands and background strips come through here
// rather than through Blit because they follow the font's escapement and may be tilted.
void FillDevicePolygon(Canvas& c, const std::vector<DPoint>& pts, raster::Pixel color) {
    std::vector<raster::PointFix> fix;
    for (const DPoint& p : pts) fix.push_back(c.DeviceFix(p));
    const int n = static_cast<int>(fix.size());
    raster::FillSpans(c.pixels,
                      raster::ScanPolygons(fix, std::span<const int>(&n, 1), raster::FillMode::Winding, c.box),
                      raster::SolidBrush(color), 0xF0, c.clip);
}

// Where the font's underline and strike-out lie below the baseline (device pixels) and how thick they are.
struct TextLines {
    double under, strike, thick;
};
// Offsets count downwards from the baseline, so the strike-out is negative: a third of the ascent
// above it. The thickness is a fourteenth of the em height but at least one pixel: 28 gives 2, and
// 12 gives 0.86, rounded to 1.
TextLines LinesOf(const Font& font) {
    const TEXTMETRICW& tm = font.metrics();
    return {std::max(1.0, tm.tmDescent / 2.0), -tm.tmAscent / 3.0, std::max(1.0, std::round(font.emHeight() / 14))};
}

// Draws glyphs from a baseline point (device coordinates) along the font's direction; underlines the
// glyphs whose flag is set in `underline` (all of them with the font's own underline).
void DrawGlyphs(Canvas& c, const Font& font, DPoint start, const Glyphs& g, const raster::Clip& clip,
                const std::vector<bool>* underline) {
    if (!c.pixels.Valid()) return;
    // Escapement is in tenths of a degree, counter-clockwise, while device y grows downwards,
    // hence the minus on the sine. 900 gives the direction (0, -1), a line of text that climbs the
    // screen.
    const double angle = font.escapement() * M_PI / 1800.0;
    const double dx = std::cos(angle), dy = -std::sin(angle);
    const raster::Brush ink = raster::SolidBrush(c.Color(c.state().textColor));
    std::vector<raster::Span> spans;
    DPoint pen = start;
    const TextLines lines = LinesOf(font);
    const double thick = lines.thick;
    for (size_t i = 0; i < g.ids.size(); ++i) {
        plat::font::GlyphBitmap bm;
        // Blanks come back without bits; a bitmap shorter than its box is not read past its end.
        if (font.Bitmap(g.ids[i], 2, nullptr, bm) && bm.pitch * 8 >= bm.box.blackBoxX &&
            static_cast<size_t>(bm.pitch) * bm.box.blackBoxY <= bm.bits.size() && !bm.bits.empty()) {
            // Only the glyph's position is rounded; the pen keeps its fraction, so rounding errors
            // do not add up along the run. The box's y origin counts upwards from the baseline and
            // is therefore subtracted, and c.origin takes device coordinates to those of the
            // pixels.
            const int x0 = static_cast<int>(std::lround(pen.x)) + c.origin.x + bm.box.origin.x;
            const int y0 = static_cast<int>(std::lround(pen.y)) + c.origin.y - bm.box.origin.y;
            for (UINT r = 0; r < bm.box.blackBoxY; ++r) {
                const BYTE* row = bm.bits.data() + static_cast<size_t>(r) * bm.pitch;
                UINT col = 0;
                // Turns each row of one-bit pixels, highest bit first, into runs of set bits. A
                // row byte of 0x3C has bits 2 to 5 set and gives one span from x0 + 2 to x0 + 6,
                // the end being the first column that is clear.
                while (col < bm.box.blackBoxX) {
                    if (!((row[col >> 3] >> (7 - (col & 7))) & 1)) {
                        ++col;
                        continue;
                    }
                    const UINT first = col;
                    while (col < bm.box.blackBoxX && ((row[col >> 3] >> (7 - (col & 7))) & 1)) ++col;
                    spans.push_back({y0 + static_cast<int32_t>(r), x0 + static_cast<int32_t>(first),
                                     x0 + static_cast<int32_t>(col)});
                }
            }
        }
        const double adv = g.advances[i];
        // The flags may be missing or shorter than the run; glyphs beyond them count as not
        // marked, and the font's own underline applies regardless.
        const bool under = (underline && i < underline->size() && (*underline)[i]) || font.logFont().lfUnderline;
        if (under || font.logFont().lfStrikeOut) {
            const double off = under ? lines.under : lines.strike;
            // The baseline's direction turned a quarter, pointing from the baseline towards the
            // descent: (0, 1) for level text, (1, 0) for text that climbs.
            const DPoint n{-dy, dx};
            const DPoint a{pen.x + n.x * off, pen.y + n.y * off};
            const DPoint b{a.x + dx * adv, a.y + dy * adv};
            FillDevicePolygon(c, {a, b, {b.x + n.x * thick, b.y + n.y * thick}, {a.x + n.x * thick, a.y + n.y * thick}},
                              c.Color(c.state().textColor));
        }
        pen.x += dx * adv;
        pen.y += dy * adv;
    }
    // Spans were gathered glyph by glyph, so y jumps back to the top at each new glyph. The sort
    // puts the whole run in row order for one fill; the order within a row is left open, which
    // does no harm as they all have one colour.
    std::sort(spans.begin(), spans.end(), [](const raster::Span& a, const raster::Span& b) { return a.y < b.y; });
    raster::FillSpans(c.pixels, spans, ink, 0xF0, clip);
}

// The clip of a call cut to a device rectangle.
raster::Clip ClipTo(const Canvas& c, const raster::Rect& device) {
    const raster::Rect px{device.left + c.origin.x, device.top + c.origin.y, device.right + c.origin.x,
                          device.bottom + c.origin.y};
    std::vector<raster::Rect> rects;
    // A clip without bounds has no rectangles to cut, so the rectangle itself becomes the clip.
    if (c.clip.bounded()) {
        for (const raster::Rect& r : c.clip.rects()) {
            const raster::Rect part = raster::Intersect(r, px);
            if (!part.Empty()) rects.push_back(part);
        }
    } else {
        rects.push_back(px);
    }
    // When the rectangle and the clip do not meet, an explicit empty rectangle stands for the
    // result instead of an empty list.
    if (rects.empty()) return raster::Clip(raster::Rect{});
    return raster::Clip(std::span<const raster::Rect>(rects));
}

raster::Rect DeviceRectOf(const Canvas& c, const RECT& r) {
    // The mapping may flip an axis, so the mapped corners are put in order by min and max. Corners
    // that land on (10, 100) and (60, -20) give left 10, top -20, right 60, bottom 100.
    const DPoint a = c.toDevice.Apply({double(r.left), double(r.top)}),
                 z = c.toDevice.Apply({double(r.right), double(r.bottom)});
    // The clamp to 2^26 either way keeps huge logical rectangles inside int32_t and leaves
    // headroom for the origin that callers add afterwards.
    const auto round = [](double v) { return static_cast<int32_t>(std::clamp(std::lround(v), -(1l << 26), 1l << 26)); };
    return {round(std::min(a.x, z.x)), round(std::min(a.y, z.y)), round(std::max(a.x, z.x)), round(std::max(a.y, z.y))};
}

// A run placed on the device: its glyphs and advances, the first origin after the alignment, and the
// baseline's direction.
struct Placed {
    Glyphs g;
    DPoint ref;    // the reference point on the device
    DPoint start;  // the first glyph's origin
    // Both have length one, so multiplying them by a number of pixels gives an offset; down is
    // along turned a quarter towards the descent.
    DPoint along, down;
};

// Works out where a run goes without drawing or changing the state. The screen and the display DC
// both use it, so alignment and the caller's advances mean the same in painting, in paths and for
// the current position.
Placed Place(const DcState& st, const Matrix& toDevice, const Font& font, int x, int y, UINT options, const WCHAR* s,
             UINT n, const INT* lpDx, double sx) {
    Placed p;
    // Glyph ids are taken one by one: an id may happen to lie in the surrogate range, and Decode
    // would merge two of them into one.
    const std::u32string text = (options & ETO_GLYPH_INDEX) ? std::u32string(s, s + n) : Decode(s, n);
    p.g = Shape(font, text, options & ETO_GLYPH_INDEX);
    if (lpDx) {  // caller's advances, in logical units (x of each pair with ETO_PDY)
        p.g.width = 0;
        for (size_t i = 0; i < p.g.advances.size(); ++i) {
            p.g.advances[i] = lpDx[(options & ETO_PDY) ? 2 * i : i] * sx;
            p.g.width += p.g.advances[i];
        }
    }
    const UINT align = st.textAlign;
    // With TA_UPDATECP the x and y arguments are ignored and the text starts from the current
    // position.
    const POINT ref = (align & TA_UPDATECP) ? st.position : POINT{x, y};
    p.ref = toDevice.Apply({double(ref.x), double(ref.y)});
    const double angle = font.escapement() * M_PI / 1800.0;
    p.along = {std::cos(angle), -std::sin(angle)};
    p.down = {-p.along.y, p.along.x};
    const TEXTMETRICW& tm = font.metrics();
    double along = 0, across = 0;
    // The alignment values share bits: TA_CENTER is 6 and TA_RIGHT is 2. Centre must be tested
    // first and against its whole mask, or centred text would pass for right-aligned.
    if ((align & TA_CENTER) == TA_CENTER)
        along = -p.g.width / 2;
    else if (align & TA_RIGHT)
        along = -p.g.width;
    // The same holds here: TA_BASELINE is 24 and includes TA_BOTTOM's 8. With neither, the
    // reference point is the top of the text and the baseline lies one ascent below it.
    if ((align & TA_BASELINE) == TA_BASELINE)
        across = 0;
    else if (align & TA_BOTTOM)
        across = -tm.tmDescent;
    else
        across = tm.tmAscent;
    // For level text with the reference at (100, 50), a width of 40, an ascent of 12 and TA_CENTER
    // at the top, along is -20 and across is 12, so the first glyph starts at (80, 62).
    p.start = {p.ref.x + p.along.x * along + p.down.x * across, p.ref.y + p.along.y * along + p.down.y * across};
    return p;
}

// The current position moves by the text's advance (back in logical units).
void MoveCurrentPosition(DcState& st, const Matrix& toDevice, const Placed& p) {
    if (!(st.textAlign & TA_UPDATECP)) return;
    Matrix inverse;
    // A mapping that cannot be inverted has no logical point to give back, so the position stays
    // where it was.
    if (!toDevice.Invert(inverse)) return;
    // The advance is added to the reference point, not to the first glyph's origin, so the shift
    // from the top of the text to its baseline does not creep into the position.
    const DPoint end = inverse.Apply({p.ref.x + p.along.x * p.g.width, p.ref.y + p.along.y * p.g.width});
    st.position = {static_cast<LONG>(std::lround(end.x)), static_cast<LONG>(std::lround(end.y))};
}

// Inside a path bracket the glyphs' outlines join the path, with the font's underline and strike-out
// as the bands DrawGlyphs fills.
void AddToPath(DcBase& dc, const Font& font, const Placed& p) {
    DPoint pen = p.start;
    for (size_t i = 0; i < p.g.ids.size(); ++i) {
        AddGlyphOutline(font, p.g.ids[i], pen, dc.path);
        pen = {pen.x + p.along.x * p.g.advances[i], pen.y + p.along.y * p.g.advances[i]};
    }
    const TextLines lines = LinesOf(font);
    const double thick = lines.thick;
    std::vector<double> bands;
    if (font.logFont().lfUnderline) bands.push_back(lines.under);
    if (font.logFont().lfStrikeOut) bands.push_back(lines.strike);
    // Each band is one closed four-cornered figure over the full width of the run, from `off` to
    // `off + thick` below the baseline.
    for (double off : bands) {
        const DPoint a{p.start.x + p.down.x * off, p.start.y + p.down.y * off};
        const DPoint b{a.x + p.along.x * p.g.width, a.y + p.along.y * p.g.width};
        dc.path.MoveTo(a);
        dc.path.LineTo(b);
        dc.path.LineTo({b.x + p.down.x * thick, b.y + p.down.y * thick});
        dc.path.LineTo({a.x + p.down.x * thick, a.y + p.down.y * thick});
        dc.path.Close();
    }
}

// Text on the display DC: it keeps no picture of its own, so a run is only placed (the current
// position, a path bracket's outlines).
BOOL DisplayTextOut(HDC hdc, int x, int y, UINT options, const WCHAR* s, UINT n, const INT* lpDx) {
    double sx = 1, sy = 1;
    auto font = n ? RealizedFont(hdc, &sx, &sy) : nullptr;
    auto dc = GetAs<DisplayDcObject>(hdc);
    if (!dc) return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    // An empty run succeeds on a valid handle without needing a font, so this comes before the
    // font check.
    if (!n) return TRUE;
    if (!font) return Fail<BOOL>(ERROR_NOT_SUPPORTED, FALSE);
    // Held to the end, so that reading the state, adding to the path and moving the current
    // position are one step for other users of this lock.
    std::lock_guard<std::mutex> lock(SelectionMutex());
    const Matrix toDevice = WorldToDevice(dc->state);
    const Placed p = Place(dc->state, toDevice, *font, x, y, options, s, n, lpDx, sx);
    if (dc->pathState == DcBase::PathState::Open) AddToPath(*dc, *font, p);
    MoveCurrentPosition(dc->state, toDevice, p);
    return TRUE;
}

// The order matters: the opaque rectangle first, then the strip behind the text, then the glyphs,
// and the current position last, since Place has to read the old one.
BOOL TextOut(HDC hdc, int x, int y, UINT options, const RECT* lprc, const WCHAR* s, UINT n, const INT* lpDx) {
    // A null string is accepted when n is 0, which lets a caller use ExtTextOutW just to fill a
    // rectangle.
    if (n && !s) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    if (GetObject(hdc, ObjKind::DisplayDc)) return DisplayTextOut(hdc, x, y, options, s, n, lpDx);
    Canvas c;
    if (!OpenCanvas(hdc, c)) return FALSE;
    double sx, sy;
    auto font = FontFor(c, sx, sy);
    const bool inPath = c.dc->pathState == DcBase::PathState::Open;
    raster::Rect rect{};
    if (lprc) rect = DeviceRectOf(c, *lprc);
    // Done before the test for an empty run, so the rectangle is filled even without text. Inside
    // a path bracket nothing is painted.
    if (lprc && (options & ETO_OPAQUE) && c.pixels.Valid() && !inPath) {
        raster::BlitArgs args;
        const raster::Brush back = raster::SolidBrush(c.Color(c.state().bkColor));
        args.brush = &back;
        args.rop = 0xF0;
        raster::Blit(c.pixels,
                     {rect.left + c.origin.x, rect.top + c.origin.y, rect.right + c.origin.x, rect.bottom + c.origin.y},
                     args, c.clip);
    }
    if (!n) return TRUE;
    if (!font) return Fail<BOOL>(ERROR_NOT_SUPPORTED, FALSE);
    const Placed p = Place(c.state(), c.toDevice, *font, x, y, options, s, n, lpDx, sx);
    // A path bracket collects outlines instead of painting, but the current position moves all the
    // same.
    if (inPath) {
        AddToPath(*c.dc, *font, p);
        MoveCurrentPosition(c.state(), c.toDevice, p);
        return TRUE;
    }
    const TEXTMETRICW& tm = font->metrics();
    const double width = p.g.width;
    // The strip runs from one ascent above the baseline to one descent below it over the run's
    // width, built from the direction vectors so that it turns with the text. ETO_OPAQUE leaves it
    // out.
    if (c.state().bkMode == OPAQUE && !(options & ETO_OPAQUE) && c.pixels.Valid()) {
        const DPoint top{p.start.x - p.down.x * tm.tmAscent, p.start.y - p.down.y * tm.tmAscent};
        const DPoint bottom{p.start.x + p.down.x * tm.tmDescent, p.start.y + p.down.y * tm.tmDescent};
        FillDevicePolygon(c,
                          {top,
                           {top.x + p.along.x * width, top.y + p.along.y * width},
                           {bottom.x + p.along.x * width, bottom.y + p.along.y * width},
                           bottom},
                          c.Color(c.state().bkColor));
    }
    const raster::Clip clip = (lprc && (options & ETO_CLIPPED)) ? ClipTo(c, rect) : c.clip;
    DrawGlyphs(c, *font, p.start, p.g, clip, nullptr);
    MoveCurrentPosition(c.state(), c.toDevice, p);
    return TRUE;
}

}  // namespace

WINPLAT_API BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
    // Checked before the cast to UINT, where -1 would become a count of over four billion.
    if (c < 0) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    // A true result means that the call was dealt with there, and `done` holds what to return.
    if (BOOL done; TextOnNonScreenDc(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr, done)) return done;
    return TextOut(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

WINPLAT_API BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprc, LPCWSTR lpString, UINT c,
                                    const INT* lpDx) {
    if (BOOL done; TextOnNonScreenDc(hdc, x, y, options, lprc, lpString, c, lpDx, done)) return done;
    return TextOut(hdc, x, y, options, lprc, lpString, c, lpDx);
}

// ---- DrawTextW ----
namespace {

// Both members have the same length; code that cuts or extends one has to do the same to the
// other.
struct Line {
    std::u32string text;
    std::vector<bool> underline;  // per character: the '&' prefix's mark
};

// The width w of a line with ch after it.
double Extend(const Font& font, double w, char32_t ch, double tab) {
    if (ch == U'\t' && tab > 0) return (std::floor(w / tab) + 1) * tab;
    return w + font.Advance(font.GlyphIndex(ch));
}

double Width(const Font& font, const std::u32string& s, double tab) {
    double w = 0;
    for (char32_t ch : s) w = Extend(font, w, ch, tab);
    return w;
}

// Cuts a line to fit `room` with "...": at its end, or (a path) in the middle before its last part.
// The widths of the line's beginnings are measured once; each shorter try adds only what follows it.
bool Ellipsize(const Font& font, Line& line, double room, UINT format, double tab) {
    std::vector<double> prefix(line.text.size() + 1, 0.0);
    for (size_t k = 0; k < line.text.size(); ++k) prefix[k + 1] = Extend(font, prefix[k], line.text[k], tab);
    if (prefix.back() <= room) return false;
    const std::u32string dots = U"...";
    // The first k characters followed by `after`.
    const auto widthOf = [&](size_t k, const std::u32string& after) {
        double w = prefix[k];
        for (char32_t ch : after) w = Extend(font, w, ch, tab);
        return w;
    };
    if (format & DT_PATH_ELLIPSIS) {
        const size_t slash = line.text.find_last_of(U"\\/");
        // A separator at index 0 has nothing before it to shorten, so such a line is cut at its
        // end.
        if (slash != std::u32string::npos && slash > 0) {
            const std::u32string tail = line.text.substr(slash);
            const std::u32string after = dots + tail;
            // Drops characters before the separator until the rest fits. At 10 pixels a character
            // and a room of 150, C:\docs\file.txt (160) becomes C:\...\file.txt. If even the dots
            // and the last part are too wide, the cut at the end below takes over.
            size_t k = slash;
            while (k > 0 && widthOf(k, after) > room) --k;
            if (widthOf(k, after) <= room) {
                line.text = line.text.substr(0, k) + after;
                // The characters have moved against their marks, so the prefix underlines are
                // dropped.
                line.underline.assign(line.text.size(), false);
                return true;
            }
        }
    }
    // This can go down to 0; the dots are then shown alone even if they do not fit.
    size_t keep = line.text.size();
    while (keep > 0 && widthOf(keep, dots) > room) --keep;
    std::u32string head = line.text.substr(0, keep);
    // At 10 pixels a character and a room of 100, "open the file" first keeps "open th"; the cut
    // falls inside a word, so it goes back to "open" and shows "open...". If the next character is
    // a space, the head already ends with a whole word.
    if ((format & DT_WORD_ELLIPSIS) && head.size() < line.text.size() && line.text[head.size()] != U' ') {
        // Whole words only: back to the last space that fits, unless the first word alone is too long.
        const size_t space = head.find_last_of(U' ');
        if (space != std::u32string::npos) {
            head.resize(space);
            while (!head.empty() && head.back() == U' ') head.pop_back();
        }
    }
    // Shrinks to the head first, so that marks of the characters cut off are gone before the dots
    // get theirs as false; resizing once would leave old marks under the dots.
    line.underline.resize(head.size());
    line.text = head + dots;
    line.underline.resize(line.text.size(), false);
    return true;
}

}  // namespace

WINPLAT_API int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
    // A null text is allowed only with a count of 0, as a negative count makes the code below look
    // for the terminating zero.
    if (!lprc || (!lpchText && cchText != 0)) return Fail<int>(ERROR_INVALID_PARAMETER, 0);
    size_t n = 0;
    if (cchText < 0) {
        while (lpchText[n]) ++n;
    } else {
        n = static_cast<size_t>(cchText);
    }
    Canvas c;
    if (!OpenCanvas(hdc, c)) return 0;
    double sx, sy;
    auto font = FontFor(c, sx, sy);
    if (!font) return Fail<int>(ERROR_NOT_SUPPORTED, 0);
    const TEXTMETRICW& tm = font->metrics();
    const double lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    const double tab = (format & DT_EXPANDTABS) ? 8.0 * tm.tmAveCharWidth : 0;
    // From here on everything is measured in device pixels; only the results for the caller are
    // divided by sx and sy.
    const raster::Rect box = DeviceRectOf(c, *lprc);
    const double room = box.Width();

    // Prefixes: '&' marks the next character (underlined unless hidden), "&&" is one '&'.
    std::u32string all = Decode(lpchText, n);
    std::vector<bool> marks;
    if (!(format & DT_NOPREFIX)) {
        std::u32string clean;
        for (size_t i = 0; i < all.size(); ++i) {
            // An '&' as the very last character has nothing to mark and stays as text. "&Save &&
            // E&xit" becomes "Save & Exit" with marks on S and x; marks grows with clean, so the
            // two keep the same length.
            if (all[i] == U'&' && i + 1 < all.size()) {
                ++i;
                clean.push_back(all[i]);
                marks.push_back(all[i] != U'&' && !(format & DT_HIDEPREFIX));
                continue;
            }
            clean.push_back(all[i]);
            marks.push_back(false);
        }
        all = std::move(clean);
    } else {
        marks.assign(all.size(), false);
    }

    // Paragraphs at line ends (none on a single line), then words broken to the width.
    // The width of the line so far grows with each character, so that a long line (one long word) is
    // measured once, not again at every character.
    std::vector<Line> lines;
    Line current;
    double width = 0;
    // The moved-from line is replaced by a fresh one, and width goes back to 0 with it.
    const auto flush = [&] {
        lines.push_back(std::move(current));
        current = Line();
        width = 0;
    };
    for (size_t i = 0; i < all.size(); ++i) {
        const char32_t ch = all[i];
        if (ch == U'\r' || ch == U'\n') {
            // On a single line the line ends are dropped, not replaced by a space. Otherwise CR LF
            // counts as one end.
            if (format & DT_SINGLELINE) continue;
            if (ch == U'\r' && i + 1 < all.size() && all[i + 1] == U'\n') ++i;
            flush();
            continue;
        }
        current.text.push_back(ch);
        current.underline.push_back(marks[i]);
        const bool wraps = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
        if (wraps) width = Extend(*font, width, ch, tab);
        // At 10 pixels a character and a room of 50, "one two" goes over at the w: "one" is
        // flushed, "tw" becomes the new line with width 20, and the o joins it.
        if (wraps && width > room) {
            // Break after the last space before the word that went over; a lone long word stays whole.
            const size_t space = current.text.find_last_of(U' ');
            if (space != std::u32string::npos && space + 1 < current.text.size() && ch != U' ') {
                Line rest;
                rest.text = current.text.substr(space + 1);
                rest.underline.assign(current.underline.begin() + static_cast<ptrdiff_t>(space + 1),
                                      current.underline.end());
                current.text.resize(space);
                current.underline.resize(space);
                while (!current.text.empty() && current.text.back() == U' ') {
                    current.text.pop_back();
                    current.underline.pop_back();
                }
                flush();
                current = std::move(rest);
                // Measured anew from the start of the new line, because tabs in it now begin at
                // other columns.
                width = Width(*font, current.text, tab);
            } else if (ch == U' ') {
                current.text.pop_back();
                current.underline.pop_back();
                flush();
            }
        }
    }
    // Runs even when nothing is left over, so there is at least one line: empty text still gets
    // one line's height.
    flush();
    if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) {
        bool cut = false;
        // The call stands before `|| cut` on purpose: the other way round, the lines after the
        // first cut one would not be shortened.
        for (Line& l : lines) cut = Ellipsize(*font, l, room, format, tab) || cut;
        // The caller's buffer holds the text and four more characters: it gets the cut single line as shown.
        if ((format & DT_MODIFYSTRING) && cut && lines.size() == 1) {
            std::u16string shown;
            for (char32_t ch : lines[0].text) {
                // The reverse of Decode: 0x1F600 goes back to D83D DE00, so such a character takes
                // two places in the buffer.
                if (ch >= 0x10000) {
                    shown.push_back(static_cast<char16_t>(0xD800 + ((ch - 0x10000) >> 10)));
                    shown.push_back(static_cast<char16_t>(0xDC00 + ((ch - 0x10000) & 0x3FF)));
                } else {
                    shown.push_back(static_cast<char16_t>(ch));
                }
            }
            // The strict comparison leaves room for the zero: with n = 10, up to 13 characters and
            // the terminator fit into 14. A longer result leaves the buffer untouched. As this
            // writes through the const pointer, DT_MODIFYSTRING needs a writable string.
            if (shown.size() < n + 4) {
                WCHAR* out = const_cast<WCHAR*>(lpchText);
                std::copy(shown.begin(), shown.end(), out);
                out[shown.size()] = 0;
            }
        }
    }

    double widest = 0;
    for (const Line& l : lines) widest = std::max(widest, Width(*font, l.text, tab));
    const double height = lineHeight * static_cast<double>(lines.size());
    // Comes after wrapping and shortening, so the size is that of the text as it would be drawn.
    // Only right and bottom change, and nothing is painted.
    if (format & DT_CALCRECT) {
        lprc->right = lprc->left + static_cast<LONG>(std::lround(widest / sx));
        lprc->bottom = lprc->top + static_cast<LONG>(std::lround(height / sy));
        return static_cast<int>(std::lround(height / sy));
    }
    double top = box.top;
    // DT_VCENTER and DT_BOTTOM count only together with DT_SINGLELINE. A line taller than the box
    // gets a top above it: 30 in a box of 20 starts 5 pixels higher.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = box.top + (box.Height() - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = box.bottom - lineHeight;
    }
    const raster::Clip clip = (format & DT_NOCLIP) ? c.clip : ClipTo(c, box);
    // All backgrounds are painted before the first glyph, so one line's strip cannot cover parts
    // of a neighbouring line's glyphs that reach into it.
    if (c.state().bkMode == OPAQUE && c.pixels.Valid()) {
        for (size_t i = 0; i < lines.size(); ++i) {
            const double w = Width(*font, lines[i].text, tab);
            double left = box.left;
            if (format & DT_CENTER)
                left = box.left + (room - w) / 2;
            else if (format & DT_RIGHT)
                left = box.right - w;
            raster::BlitArgs args;
            const raster::Brush back = raster::SolidBrush(c.Color(c.state().bkColor));
            args.brush = &back;
            args.rop = 0xF0;
            const double y = top + lineHeight * static_cast<double>(i);
            raster::Blit(c.pixels,
                         {static_cast<int32_t>(std::lround(left)) + c.origin.x,
                          static_cast<int32_t>(std::lround(y)) + c.origin.y,
                          static_cast<int32_t>(std::lround(left + w)) + c.origin.x,
                          static_cast<int32_t>(std::lround(y + lineHeight)) + c.origin.y},
                         args, clip);
        }
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        Glyphs g;
        double x = 0;
        for (char32_t ch : l.text) {
            double adv;
            if (ch == U'\t' && tab > 0) {
                // The tab is drawn as a blank that reaches to the next stop: at x = 70 with stops
                // of 64 it advances 58, to 128. This is the same sum as in Extend, so the line
                // comes out as wide as it was measured.
                adv = (std::floor(x / tab) + 1) * tab - x;
                g.ids.push_back(font->GlyphIndex(U' '));
            } else {
                g.ids.push_back(font->GlyphIndex(ch));
                adv = font->Advance(g.ids.back());
            }
            g.advances.push_back(adv);
            x += adv;
        }
        g.width = x;
        double left = box.left;
        if (format & DT_CENTER)
            left = box.left + (room - g.width) / 2;
        else if (format & DT_RIGHT)
            left = box.right - g.width;
        const double baseline = top + lineHeight * static_cast<double>(i) + tm.tmAscent;
        std::vector<bool> under = l.underline;
        // The letters become blanks but keep their advances, so the underlines fall where they
        // would under the full text.
        if (format & DT_PREFIXONLY) {  // only the underlines
            for (UINT& id : g.ids) id = font->GlyphIndex(U' ');
        }
        // The start is rounded to whole pixels, so glyphs and underlines of a line share one
        // baseline row.
        DrawGlyphs(c, *font, {std::round(left), std::round(baseline)}, g, clip, &under);
    }
    double bottomOfText = height;
    // For a single line the result counts from the top of the box to the bottom of the text: a
    // line of 20 centred in a box of 40 gives 10 + 20 = 30 before scaling.
    if (format & DT_SINGLELINE) bottomOfText = top - box.top + lineHeight;
    return static_cast<int>(std::lround(bottomOfText / sy));
}
