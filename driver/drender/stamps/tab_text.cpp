// Tab-paper texts of the per-page list: which items belong to a page, the tab sheets they print on, the
// tab layout and font, and the text itself written as PCL XL paths from the glyph outlines of a screen
// device context (so the device needs no font).
#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <new>

#include "model_lookups.h"
#include "per_page_records.h"
#include "pclxl_internal.h"
#include "pclxl_writer.h"
#include "rdr_helpers.h"
#include "rdr_job.h"
#include "win/gdi.h"
#include "win/strings.h"

#include "rdr_screen_fonts.h"
#include "setting_kinds.h"

using rdr_screen::FontApi;

namespace {

// Finds the list items that cover a page and draws their tab text, on the current page or on pages
// of their own. Rdr_PrintTabPages walks the matching items with a cursor, derives the sheet
// geometry from the item's tab paper set and hands both to Rdr_DrawTabText, which paints the
// strip, sets up a screen device context and places the lines glyph by glyph. Layout values are
// tenths of a millimetre until PxH and PxV turn them into device pixels. The device record carries
// the current item, the last tab used per set and a page origin that is moved relatively, so each
// move has to be undone.
constexpr int kMmAnisotropic = 8;
constexpr UINT kGgoNative = 2;
constexpr WORD kTtPrimLine = 1, kTtPrimQSpline = 2;

// A name that none of the loaded modules exports leaves the slot null; Complete later turns that
// into "no font services" instead of a call through null.
template <class F>
void Bind(F& slot, const char* name) {
    slot = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

const FontApi* DefaultApi() {
    // Built on the first call and kept for the life of the process; initialisation of a local
    // static is thread-safe.
    static const FontApi api = [] {
        FontApi a{};
        Bind(a.getDC, "GetDC");
        Bind(a.releaseDC, "ReleaseDC");
        Bind(a.saveDC, "SaveDC");
        Bind(a.restoreDC, "RestoreDC");
        Bind(a.setMapMode, "SetMapMode");
        Bind(a.setWindowExtEx, "SetWindowExtEx");
        Bind(a.setViewportExtEx, "SetViewportExtEx");
        Bind(a.getWindowExtEx, "GetWindowExtEx");
        Bind(a.getViewportExtEx, "GetViewportExtEx");
        // These four are linked directly, so they are present whenever the module loads; the
        // others are looked up by name and may be missing.
        a.createFontIndirectW = CreateFontIndirectW;
        a.selectObject = SelectObject;
        a.deleteObject = DeleteObject;
        a.enumFontFamiliesExW = EnumFontFamiliesExW;
        Bind(a.getGlyphOutlineW, "GetGlyphOutlineW");
        Bind(a.getCharABCWidthsW, "GetCharABCWidthsW");
        Bind(a.getGlyphIndicesW, "GetGlyphIndicesW");
        Bind(a.getTextExtentPoint32W, "GetTextExtentPoint32W");
        Bind(a.getTextMetricsW, "GetTextMetricsW");
        return a;
    }();
    return &api;
}

// Only the pointer is kept, so a table passed to Rdr_SetScreenFontApi has to outlive its use here.
const FontApi* g_api = nullptr;

// One missing entry disables the whole table. Code that got its table from Rdr_ScreenFontApi can
// therefore call through it without testing single entries.
bool Complete(const FontApi* a) {
    return a && a->getDC && a->releaseDC && a->saveDC && a->restoreDC && a->setMapMode && a->setWindowExtEx &&
           a->setViewportExtEx && a->getWindowExtEx && a->getViewportExtEx && a->createFontIndirectW &&
           a->selectObject && a->deleteObject && a->enumFontFamiliesExW && a->getGlyphOutlineW &&
           a->getCharABCWidthsW && a->getGlyphIndicesW && a->getTextExtentPoint32W && a->getTextMetricsW;
}

}  // namespace

// The font services in use; null when a screen device context cannot be used.
const FontApi* Rdr_ScreenFontApi() {
    const FontApi* a = g_api ? g_api : DefaultApi();
    return Complete(a) ? a : nullptr;
}
// Replaces the font services (null: the platform's again).
void Rdr_SetScreenFontApi(const FontApi* api) { g_api = api; }

// ---- the per-page list ----
namespace {

// The list and its items arrive as untyped memory, so fields are reached by byte offset through At
// rather than by casting to the structures.
constexpr size_t kCountAt = offsetof(PerPageList, dwCount), kItemsAt = offsetof(PerPageList, pEntries),
                 kSetsAt = offsetof(PerPageList, TabPaper1), kSetSize = sizeof(PerPageList::TabPaper1);
constexpr size_t kItemSize = sizeof(ISPerPage);
constexpr size_t kPageNumberChars = sizeof(ISPerPage::szPageNumber) / sizeof(WCHAR);
constexpr size_t kPrintTypeAt = offsetof(ISPerPage, nPrintType), kUseTabPaperAt = offsetof(ISPerPage, fgUseTabPaper),
                 kTextAt = offsetof(ISPerPage, TabText.szText),
                 kTextChars = sizeof(PerPageTabText::szText) / sizeof(WCHAR);
constexpr size_t kTabPosAt = offsetof(ISPerPage, TabText.nTabPos), kOrientAt = offsetof(ISPerPage, TabText.nOrient),
                 kPositionVAt = offsetof(ISPerPage, TabText.nPositionV),
                 kPositionHAt = offsetof(ISPerPage, TabText.nPositionH);
constexpr size_t kFontNameAt = offsetof(ISPerPage, TabText.szFontName),
                 kFontNameChars = sizeof(PerPageTabText::szFontName) / sizeof(WCHAR),
                 kStyleAt = offsetof(ISPerPage, TabText.nStyle), kSizeAt = offsetof(ISPerPage, TabText.dwSize);
// Set number s is read at kSetsAt + (s - 1) * kSetSize, which holds only while the two sets lie
// directly behind each other.
static_assert(offsetof(PerPageList, TabPaper2) == kSetsAt + kSetSize);
constexpr DWORD kMaxItems = 256;  // the longest list the per-page settings keep

// Copies the value out, so the address needs no alignment; T must be a plain type that can be
// copied bytewise.
template <class T>
T At(const void* p, size_t at) {
    T v;
    std::memcpy(&v, static_cast<const BYTE*>(p) + at, sizeof v);
    return v;
}

// A larger stored count is cut to kMaxItems, which bounds the item loops even when the head holds
// nonsense.
DWORD ItemCount(const void* list) {
    const DWORD n = At<DWORD>(list, kCountAt);
    return n > kMaxItems ? kMaxItems : n;
}
// The items are a separate block that the head points to; null means there is no list to search.
const BYTE* Items(const void* list) { return At<const BYTE*>(list, kItemsAt); }

}  // namespace

// One TabPaper set of the list head.
struct RdrTabPaper {
    LONG nPaperSize;
    // Paper size and strip width (ofsHorzTab) are tenths of a millimetre, while the spaces, the
    // gap and the text position are whole millimetres. That is why the layout code multiplies the
    // latter by 10.
    SIZEL sizPaper;
    LONG ofsHorzTab;
    LONG nNumberOfTab;
    LONG nSpaceAbove;
    LONG nSpaceBelow;
    LONG nGap;
    LONG nTextPosition;
};
// Rdr_PrintTabPages copies a set from the list head straight into this structure, so its nine
// 32-bit values must keep the stored order and size.
static_assert(sizeof(RdrTabPaper) == 36);

// A pair of 32-bit values of the layout helpers.
struct RdrPair {
    // The meaning follows the use: x and y for positions, width and height for measured text.
    LONG a;
    LONG b;
};

// Geometry of the tab sheet: s = (strip start, tab height) in tenths of a millimetre, and the flags.
struct RdrTabGeometry {
    LONG s1;
    LONG s2;
    BOOL bPortrait;
    BOOL bEdge;  // E: the tab-edge flag is clear
};

// Searches from item first onwards for a page text that covers the page, and writes *index only on
// success. With "1,3-5" and page 4 the part "1" fails, then "3-5" matches because 3 <= 4 <= 5.
BOOL Rdr_FindPerPageItem(const void* list, DWORD first, LONG page, DWORD* index) {
    if (!list || !Items(list)) return FALSE;
    const DWORD count = ItemCount(list);
    for (DWORD i = first; i < count; ++i) {
        const BYTE* item = Items(list) + i * kItemSize;
        // The extra zeroed character ends the text even when the stored field is filled to its
        // last character.
        WCHAR text[kPageNumberChars + 1] = {};
        std::memcpy(text, item, kPageNumberChars * sizeof(WCHAR));
        size_t pos = 0;
        while (pos < kPageNumberChars && text[pos]) {
            size_t end = pos;
            while (end < kPageNumberChars && text[end] && text[end] != u',') ++end;
            WCHAR part[kPageNumberChars + 1] = {};
            std::memcpy(part, text + pos, (end - pos) * sizeof(WCHAR));
            const WCHAR* dash = nullptr;
            int dashes = 0;
            for (const WCHAR* c = part; *c; ++c)
                if (*c == u'-') {
                    if (!dash) dash = c;
                    ++dashes;
                }
            if (dashes >= 2) return FALSE;  // a malformed range ends the search
            // _wtoi stops at the dash, so "3-5" yields 3 here and 5 from behind the dash. A
            // missing end reads as 0, so "5-" covers no page.
            const LONG a = _wtoi(part);
            const bool covered = dash ? (a <= page && page <= _wtoi(dash + 1)) : page == a;
            if (covered) {
                if (index) *index = i;
                return TRUE;
            }
            // Stepping over the comma guarantees progress even for an empty part, where end equals
            // pos.
            pos = text[end] == u',' ? end + 1 : end;
        }
    }
    return FALSE;
}

// Returns the next covering item that uses tab paper and has the wanted print type, or -1. A
// negative printType accepts any type.
LONG Rdr_NextTabItem(const void* list, LONG page, DWORD* cursor, LONG printType) {
    DWORD i = 0;
    while (Rdr_FindPerPageItem(list, *cursor, page, &i)) {
        *cursor = i + 1;
        // The cursor already stands behind this item, so a rejected item is not found again and
        // the caller's next call resumes after the returned one.
        const BYTE* item = Items(list) + i * kItemSize;
        if (At<LONG>(item, kUseTabPaperAt) == 0) continue;
        if (printType >= 0 && At<LONG>(item, kPrintTypeAt) != printType) continue;
        return static_cast<LONG>(i);
    }
    return -1;
}

// Returns the page itself without a list, 0 when nothing matches and the item index otherwise.
// Index 0 is also a valid item, so the result alone does not tell a match; Rdr_MarkTabText
// searches first for that reason.
LONG Rdr_SelectTabItem(RDR_PDEV* pdev, LONG printType, LONG page) {
    if (!pdev->pPerPageList) return page;
    DWORD cursor = 0;
    const LONG i = Rdr_NextTabItem(pdev->pPerPageList, page, &cursor, printType);
    if (i < 0) return 0;
    pdev->dwPerPageItemFlag = 1;
    pdev->nPerPageItem = static_cast<DWORD>(i);
    return i;
}

// ---- layout helpers ----

RdrPair Rdr_StampLinePosition(const RdrTabPaper* t, LONG n, const RdrTabGeometry* g, BOOL r) {
    LONG k = n - 1;
    if (k > t->nNumberOfTab) k = t->nNumberOfTab;
    if (k < 0) k = 0;
    // Top space plus k steps of tab height and gap. With 10 mm above, a tab height of 300, a gap
    // of 5 mm and n = 3 this is 100 + 2 * (300 + 50) = 800.
    const LONG off = t->nSpaceAbove * 10 + k * (g->s2 + t->nGap * 10);
    if (g->bPortrait) return r ? RdrPair{t->ofsHorzTab, off + g->s2} : RdrPair{t->ofsHorzTab + g->s1, off};
    if (g->bEdge) {
        // With bEdge set the tabs count from the far end of the sheet: a length of 2970 and an
        // offset of 800 give 2170.
        const LONG d = t->sizPaper.cy - off;
        return r ? RdrPair{d - g->s2, t->ofsHorzTab} : RdrPair{d, t->ofsHorzTab + g->s1};
    }
    return RdrPair{r ? off + g->s2 : off, r ? t->sizPaper.cx - t->ofsHorzTab : t->sizPaper.cx - t->ofsHorzTab - g->s1};
}

// Distance of tab n in steps of tab height plus gap, mirrored when bEdge is set on a landscape
// sheet. For five tabs and a step of 350, tab 2 gives 350 * 3 = 1050 mirrored and 350 otherwise.
RdrPair Rdr_StampLineOffset(const RdrTabPaper* t, LONG n, const RdrTabGeometry* g) {
    const LONG c = g->s2 + t->nGap * 10;
    if (g->bPortrait) return RdrPair{0, c * (n - 1)};
    return RdrPair{g->bEdge ? c * (t->nNumberOfTab - n) : c * (n - 1), 0};
}

// Places the text block in the tab. The text runs at a right angle to the strip's width, so the
// box width is matched with the text height and the box height with the text width. A box of 300
// by 900, text 500 wide and 100 high, both alignments 1 and margin 5 give {200, 150} with r and
// {200, 50} without. Text larger than the box gives negative values; nothing is clamped.
RdrPair Rdr_AlignStampBlock(RdrPair box, RdrPair text, LONG margin, LONG alignH, LONG alignV, BOOL r) {
    LONG d = box.a - text.b;
    if (alignH == 1)
        d /= 2;
    else if (alignH == 2)
        d = r ? d : 0;
    else
        d = r ? 0 : d;
    LONG f = box.b - text.a;
    if (alignV == 1)
        f /= 2;
    else if (alignV == 2)
        f = r ? 0 : f;
    else
        f = r ? f : 0;
    // The margin comes from whole millimetres sent through a conversion for tenths, hence the
    // factor 10; its sign follows the reading direction.
    return r ? RdrPair{f, d + 10 * margin} : RdrPair{f, d - 10 * margin};
}

// Shifts one line within the block's width as alignV asks, then turns the point by a quarter turn
// so it lies in page axes.
RdrPair Rdr_RotateStampOrigin(RdrPair origin, LONG y, LONG width, LONG lineWidth, LONG alignV, BOOL portrait, BOOL edge,
                              BOOL r) {
    LONG c = width - lineWidth;
    if (alignV == 1)
        c /= 2;
    else if (alignV == 2)
        c = r ? 0 : c;
    else
        c = r ? c : 0;
    const LONG x = c + origin.a, yy = y + origin.b;
    static const LONG m[4][4] = {{1, 0, 0, 1}, {0, -1, 1, 0}, {-1, 0, 0, -1}, {0, 1, -1, 0}};
    // The row must fit the angle chosen in Rdr_PlaceTabText: row 0 is 0 degrees, row 1 is 90, row
    // 2 is 180 and row 3 is 270. Row 1 turns (200, 150) into (150, -200).
    const int idx = portrait ? (r ? 1 : 3) : ((r != 0) != (edge != 0) ? 2 : 0);
    return RdrPair{x * m[idx][0] + yy * m[idx][2], x * m[idx][1] + yy * m[idx][3]};
}

namespace {

// Cosine and sine of (index - 180) degrees times 1,000,000, truncated towards zero.
struct TrigTables {
    // Index 0 stands for -180 degrees and index 360 for 180, so both ends are present.
    LONG cosine[361];
    LONG sine[361];
    TrigTables() {
        for (int i = 0; i <= 360; ++i) {
            const double rad = (i - 180) * 3.14159265358979323846 / 180.0;
            cosine[i] = static_cast<LONG>(__builtin_cos(rad) * 1000000.0);
            sine[i] = static_cast<LONG>(__builtin_sin(rad) * 1000000.0);
        }
    }
};
const TrigTables& Trig() {
    static const TrigTables t;
    return t;
}

}  // namespace

// Turns (x, y) about (cx, cy). Positive angles go counter-clockwise as seen on the page, where y
// grows downwards: 90 degrees moves a point 100 to the right of the centre to 100 above it.
POINT Rdr_RotatePoint(LONG cx, LONG cy, LONG angle, LONG x, LONG y) {
    // The second modulo lifts negative remainders into range: -270 gives -90, then 270, the table
    // entry for 90 degrees.
    const int idx = static_cast<int>(((angle + 180) % 360 + 360) % 360);
    // Four decimal digits are kept, and 64-bit products prevent overflow with large coordinates.
    const long long f = Trig().cosine[idx] / 100, g = Trig().sine[idx] / 100;
    const long long dx = x - cx, dy = y - cy;
    POINT p;
    p.x = static_cast<LONG>(cx + (f * dx + g * dy) / 10000);
    p.y = static_cast<LONG>(cy + (f * dy - g * dx) / 10000);
    return p;
}

// Scales by viewport over window extent: with 254 units to 600 pixels, 127 becomes 300. Without
// usable extents the length comes back unchanged, which also avoids a division by zero.
LONG Rdr_LogicalToDevice(HDC hdc, LONG length) {
    const FontApi* api = Rdr_ScreenFontApi();
    SIZE view{}, window{};
    if (!api || !api->getViewportExtEx(hdc, &view) || !api->getWindowExtEx(hdc, &window) || window.cx == 0)
        return length;
    return static_cast<LONG>(static_cast<long long>(length) * view.cx / window.cx);
}

// Width of the widest line and the sum of the line heights (logical units); lines are separated by
// CR LF and an empty line measures as one blank.
RdrPair Rdr_MeasureStampText(HDC hdc, const WCHAR* text, int count) {
    const FontApi* api = Rdr_ScreenFontApi();
    RdrPair size{0, 0};
    if (!api) return size;
    int start = 0;
    // Runs one step past the text so that the last line is measured without a line end behind it.
    // Text that ends in CR LF therefore counts one more, empty line.
    for (int i = 0; i <= count; ++i) {
        const bool end = i == count;
        // A lone CR or LF does not split; it stays part of its line.
        if (!end && !(text[i] == u'\r' && i + 1 < count && text[i + 1] == u'\n')) continue;
        SIZE ext{};
        if (i > start)
            api->getTextExtentPoint32W(hdc, text + start, i - start, &ext);
        else
            api->getTextExtentPoint32W(hdc, u" ", 1, &ext);
        if (ext.cx > size.a) size.a = ext.cx;
        size.b += ext.cy;
        if (end) break;
        start = i + 2;
        // Together with the loop's own step this passes the LF.
        ++i;
    }
    return size;
}

// ---- glyphs as paths ----
namespace {

// Truncates towards zero, and the callers divide each term by itself: for two values of 5, 10 / 3
// + 5 / 3 gives 3 + 1 = 4, not 5. Merging the terms would shift curve points by a unit.
LONG Trunc3(LONG v) { return v / 3; }

// Tells whether the points fit signed bytes, so that the path can be written in the smaller form
// (1 instead of 3).
bool Fits8(const XlPoint* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i].x < -128 || p[i].x > 127 || p[i].y < -128 || p[i].y > 127) return false;
    return true;
}

// Distances must fit 16 bits; a larger one would wrap in the cast.
XlPoint Rel(LONG x, LONG y, LONG fromX, LONG fromY) {
    return XlPoint{static_cast<SHORT>(x - fromX), static_cast<SHORT>(y - fromY)};
}

}  // namespace

// The GGO_NATIVE outline of one glyph as path operators at (x, y); every record is checked against the
// data's size before it is read. 1 when the outline was written (or was empty), 0 on bad data or output.
BOOL Rdr_GlyphOutlineToPath(RDR_PDEV* pdev, const BYTE* data, DWORD size, LONG ascent, LONG x, LONG y) {
    // No data means a glyph without ink and counts as success.
    if (!data || size == 0) return TRUE;
    // Only the whole part of the fixed-point numbers is used. Outline heights count upwards from
    // the baseline and page y downwards, so y is flipped around the ascent: height 30, ascent 40
    // and y 100 give 110.
    auto px = [&](const POINTFX& p) { return x + p.x.value; };
    auto py = [&](const POINTFX& p) { return y + (ascent - p.y.value); };
    constexpr DWORD kHeader = 16;  // cb, dwType, pfxStart
    BOOL ok = TRUE;
    bool any = false;
    DWORD at = 0;
    while (at + kHeader <= size) {
        const DWORD cb = At<DWORD>(data, at);
        // A size below the header would stall the loop and one above the remainder would read past
        // the buffer. Since at never exceeds size, the subtraction cannot wrap.
        if (cb < kHeader || cb > size - at) return FALSE;
        const auto start = At<POINTFX>(data, at + 8);
        LONG cx = px(start), cy = py(start);
        // The call stands left of the && so that it runs even after an earlier failure; ok only
        // remembers that something failed.
        ok = XL_SetCursor(pdev, cx, cy) && ok;
        any = true;
        DWORD c = at + kHeader;
        const DWORD end = at + cb;
        while (c + 4 <= end) {
            const WORD type = At<WORD>(data, c);
            const WORD k = At<WORD>(data, c + 2);
            // A curve record is a type and a count of 16 bits each, then 8 bytes per point: three
            // points take 28 bytes.
            const DWORD bytes = 4 + static_cast<DWORD>(k) * 8;
            if (k == 0 || bytes > end - c) return FALSE;
            std::unique_ptr<POINT[]> p(new (std::nothrow) POINT[k]);
            // A spline of k points yields k - 1 curves of three points each, so 3 * k is enough
            // for both record types.
            std::unique_ptr<XlPoint[]> out(new (std::nothrow) XlPoint[3u * k]);
            if (!p || !out) return FALSE;
            for (WORD i = 0; i < k; ++i) {
                const auto f = At<POINTFX>(data, c + 4 + i * 8u);
                p[i] = POINT{px(f), py(f)};
            }
            const bool last = c + bytes >= end;
            if (type == kTtPrimLine) {
                for (WORD i = 0; i < k; ++i) {
                    // Line points are relative to the point before them, so the current position
                    // moves with each one and the next record starts where this one ends.
                    out[i] = Rel(p[i].x, p[i].y, cx, cy);
                    cx = p[i].x;
                    cy = p[i].y;
                }
                ok = XL_LineRelPath(pdev, k, out.get(), Fits8(out.get(), k) ? 1 : 3) && ok;
            } else if (type == kTtPrimQSpline && k >= 2) {
                DWORD n = 0;
                // All points but the last are control points off the curve. Between two of them
                // the curve passes through their midpoint, so four points give three curves: two
                // ending at midpoints and one at the last point.
                for (WORD i = 0; i + 1 < k; ++i) {
                    LONG c1x, c1y, c2x, c2y, ex, ey;
                    if (i + 2 < k) {
                        // Turns the quadratic curve into a cubic one: each inner point is two
                        // thirds of the control point plus a third of the nearer end. From 0 with
                        // controls 30 and 60 the curve ends at 45, with inner points 20 and 60 / 6
                        // + 20 = 35.
                        c1x = Trunc3(2 * p[i].x) + Trunc3(cx);
                        c1y = Trunc3(2 * p[i].y) + Trunc3(cy);
                        c2x = (p[i].x + p[i + 1].x) / 6 + Trunc3(2 * p[i].x);
                        c2y = (p[i].y + p[i + 1].y) / 6 + Trunc3(2 * p[i].y);
                        ex = (p[i].x + p[i + 1].x) / 2;
                        ey = (p[i].y + p[i + 1].y) / 2;
                    } else {
                        // The last curve ends on a real point of the outline, so no midpoint is
                        // taken.
                        c1x = Trunc3(2 * p[i].x) + Trunc3(cx);
                        c1y = Trunc3(2 * p[i].y) + Trunc3(cy);
                        c2x = Trunc3(2 * p[i].x) + Trunc3(p[i + 1].x);
                        c2y = Trunc3(2 * p[i].y) + Trunc3(p[i + 1].y);
                        ex = p[i + 1].x;
                        ey = p[i + 1].y;
                    }
                    // All three points are relative to the start of the curve, not to each other,
                    // so the current position may move only after the third.
                    out[n++] = Rel(c1x, c1y, cx, cy);
                    out[n++] = Rel(c2x, c2y, cx, cy);
                    out[n++] = Rel(ex, ey, cx, cy);
                    cx = ex;
                    cy = ey;
                }
                ok = XL_BezierRelPath(pdev, n, out.get(), Fits8(out.get(), n) ? 1 : 3) && ok;
                // Closing after an earlier record would split the contour.
                if (last) ok = XL_CloseSubPath(pdev) && ok;
            }
            // A record of another type is stepped over by its size.
            c += bytes;
        }
        at = end;
    }
    // Painted once for the whole glyph: contour by contour, the hole of an "o" would be filled.
    if (any) ok = XL_PaintPath(pdev) && ok;
    return ok;
}

// Asks for the outline twice, first without a buffer for its size, then for the data.
BOOL Rdr_GlyphToPath(RDR_PDEV* pdev, HDC hdc, WCHAR ch, LONG ascent, LONG x, LONG y) {
    const FontApi* api = Rdr_ScreenFontApi();
    if (!api) return FALSE;
    // The fraction comes first in a fixed-point value, so {0, 1} is 1.0 and the matrix leaves the
    // glyph as it is.
    static const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm{};
    const DWORD size = api->getGlyphOutlineW(hdc, ch, kGgoNative, &gm, 0, nullptr, &identity);
    if (size == GDI_ERROR) return FALSE;
    if (size == 0) return TRUE;  // a blank
    std::unique_ptr<BYTE[]> buf(new (std::nothrow) BYTE[size]);
    if (!buf) return FALSE;
    if (api->getGlyphOutlineW(hdc, ch, kGgoNative, &gm, size, buf.get(), &identity) == GDI_ERROR) return FALSE;
    return Rdr_GlyphOutlineToPath(pdev, buf.get(), size, ascent, x, y);
}

// Writes one line from (x, y), stopping at a zero character. The first failing glyph ends it with
// 0; glyphs already written stay in the output.
BOOL Rdr_TextToPath(RDR_PDEV* pdev, HDC hdc, const WCHAR* text, int count, LONG ascent, LONG angle, LONG x, LONG y) {
    const FontApi* api = Rdr_ScreenFontApi();
    if (!api) return FALSE;
    LONG advance = 0;
    for (int i = 0; i < count && text[i]; ++i) {
        const WCHAR ch = text[i];
        // Blanks and control characters get no outline but still advance the position below.
        if (ch > 32) {
            // The glyph's place on a level line is turned about the line's start: at (100, 200)
            // with 90 degrees and an advance of 50 it becomes (100, 150).
            const POINT at = Rdr_RotatePoint(x, y, angle, x + advance, y);
            if (!Rdr_GlyphToPath(pdev, hdc, ch, ascent, at.x, at.y)) return FALSE;
        }
        ABC abc{};
        if (!api->getCharABCWidthsW(hdc, ch, ch, &abc)) return FALSE;
        // The side bearings may be negative and abcB is unsigned, hence the cast before the signed
        // sum.
        advance += Rdr_LogicalToDevice(hdc, abc.abcA + static_cast<LONG>(abc.abcB) + abc.abcC);
    }
    return TRUE;
}

// ---- fonts ----
namespace {

struct FontSearch {
    // Points into the query of Rdr_FindTrueTypeFont, so the search is valid only during that call.
    // best is the face whose slant matches, first the fallback of the same name.
    const WCHAR* face;
    BYTE italic;
    bool exact = false, any = false;
    LOGFONTW best{}, first{};
};

// Compares exactly, including case, up to the terminator or the full field length.
bool SameFace(const WCHAR* a, const WCHAR* b) {
    for (int i = 0; i < LF_FACESIZE; ++i) {
        if (a[i] != b[i]) return false;
        if (!a[i]) return true;
    }
    return true;
}

int CALLBACK OnFont(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM param) {
    auto* s = reinterpret_cast<FontSearch*>(param);
    // Returning 1 continues the enumeration. Fonts that are not TrueType and faces of another name
    // are passed over.
    if (!(type & TRUETYPE_FONTTYPE) || !SameFace(lf->lfFaceName, s->face)) return 1;
    if (!s->any) {
        s->first = *lf;
        s->any = true;
    }
    if ((lf->lfItalic != 0) == (s->italic != 0)) {
        s->best = *lf;
        s->exact = true;
        // Returning 0 ends the enumeration, as no better match can follow.
        return 0;
    }
    return 1;
}

}  // namespace

BOOL Rdr_FindTrueTypeFont(HDC hdc, const WCHAR* face, BOOL italic, LOGFONTW* out) {
    // Only the enumeration is needed here, so a table that lacks other entries still serves.
    const FontApi* api = g_api ? g_api : DefaultApi();
    if (!api || !api->enumFontFamiliesExW || !face || !face[0] || !out) return FALSE;
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    // Copies at most LF_FACESIZE - 1 characters; the zeroed query supplies the terminator.
    for (int i = 0; i < LF_FACESIZE - 1 && face[i]; ++i) query.lfFaceName[i] = face[i];
    FontSearch s;
    s.face = query.lfFaceName;
    s.italic = italic ? 1 : 0;
    api->enumFontFamiliesExW(hdc, &query, OnFont, reinterpret_cast<LPARAM>(&s), 0);
    if (!s.exact && !s.any) return FALSE;
    *out = s.exact ? s.best : s.first;
    // Width 0 leaves the proportions to GDI, and the weight is left for the caller to set. The
    // slant is forced even on the fallback face.
    out->lfWidth = 0;
    out->lfWeight = 0;
    out->lfItalic = italic ? 1 : 0;
    return TRUE;
}

namespace {

bool TabEdgeClear(RDR_PDEV* pdev) { return Rdr_OemDev(pdev)->bLandscape270 == 0; }
// Any orientation other than 2 counts as portrait.
bool PortraitSheet(RDR_PDEV* pdev) { return Rdr_OemDev(pdev)->nOrientation != 2; }

// 254 tenths of a millimetre make an inch, and MulDiv rounds: 100 tenths at 600 dpi are 236
// pixels.
LONG PxH(RDR_PDEV* pdev, LONG tenths) { return MulDiv(tenths, static_cast<int>(pdev->dwResoH), 254); }
LONG PxV(RDR_PDEV* pdev, LONG tenths) { return MulDiv(tenths, static_cast<int>(pdev->dwResoV), 254); }

// Moves the page origin by (dx, dy) device pixels (SetPageOrigin is relative to the current one).
void MoveOrigin(RDR_PDEV* pdev, LONG dx, LONG dy) {
    // XL_SetPageOrigin takes its values from these fields, so they are lent for the call and then
    // restored.
    const SHORT kx = pdev->xl.ptPageOriginX, ky = pdev->xl.ptPageOriginY;
    pdev->xl.ptPageOriginX = static_cast<SHORT>(dx);
    pdev->xl.ptPageOriginY = static_cast<SHORT>(dy);
    XL_SetPageOrigin(pdev);
    pdev->xl.ptPageOriginX = kx;
    pdev->xl.ptPageOriginY = ky;
}

// A grey or RGB brush of that level, unless the brush cache holds it already.
void SolidBrush(RDR_PDEV* pdev, BYTE level) {
    const bool grey = Rdr_OemDev(pdev)->nColorMode == ColorMode_Grayscale;
    const BYTE rgb[3] = {level, level, level};
    const BYTE kind = grey ? XL_BRUSH_GRAY : XL_BRUSH_RGB;
    const WORD n = grey ? 1 : 3;
    // A brush that is already set is not written again. The cache entry is updated only after the
    // operators are out, so it has to follow any new way of writing a brush.
    if (!Rdr_BrushCacheMatches(pdev, kind, rgb, n)) {
        if (grey) {
            xl::Bytes b;
            b.UByte(level, XL_ATTR_GRAY_LEVEL);
            b.Op(XLO_SET_BRUSH_SOURCE);
            b.Write(pdev);
        } else {
            xl::WriteUByteArrayAttr(pdev, rgb, 3, XL_ATTR_RGB_COLOR);
            XL_WriteOperator(pdev, XLO_SET_BRUSH_SOURCE);
        }
        Rdr_SetBrushCache(pdev, kind, rgb, n);
    }
    pdev->xl.Brush.bWhite = level == 255;
}

// Saturates where a plain cast would wrap: 40000 becomes 32767 instead of -25536.
SHORT Clamp16(LONG v) { return static_cast<SHORT>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

}  // namespace

// The white tab strip in the sheet's coordinates.
void Rdr_TabBackground(RDR_PDEV* pdev, const RdrTabPaper* t) {
    XL_SetPenSource(pdev, nullptr, TRUE);
    SolidBrush(pdev, 255);
    // Covers the strip's width over the full sheet height. It starts at 0, so the caller must have
    // moved the origin to the strip first.
    const XlBox box{0, 0, Clamp16(PxH(pdev, t->ofsHorzTab)), Clamp16(PxV(pdev, t->sizPaper.cy))};
    XL_Rectangle(pdev, &box);
}

// The font of the item's tab text, created for the screen device context; null when none can be made.
HFONT Rdr_TabTextFont(RDR_PDEV* pdev, HDC hdc, const BYTE* item) {
    const FontApi* api = Rdr_ScreenFontApi();
    if (!api) return nullptr;
    const LONG style = At<LONG>(item, kStyleAt);
    const LONG orient = At<LONG>(item, kOrientAt);
    // Style 1 is bold, 2 italic and 3 both.
    const BOOL italic = style == 2 || style == 3;
    const LONG weight = style == 1 || style == 3 ? FW_BOLD : FW_NORMAL;
    WCHAR name[kFontNameChars + 1] = {};
    std::memcpy(name, item + kFontNameAt, kFontNameChars * sizeof(WCHAR));
    LOGFONTW lf{};
    bool found = false;
    if (orient == 2) {
        // GDI lists the vertical variant of a face under its name with a leading "@". If there is
        // none, the plain face is tried next.
        WCHAR vertical[kFontNameChars + 2] = {u'@'};
        std::memcpy(vertical + 1, name, kFontNameChars * sizeof(WCHAR));
        found = Rdr_FindTrueTypeFont(hdc, vertical, italic, &lf);
    }
    if (!found) found = Rdr_FindTrueTypeFont(hdc, name, italic, &lf);
    if (!found) {
        // With only name and slant given, GDI picks a substitute instead of the text being lost.
        std::memset(&lf, 0, sizeof lf);
        for (int i = 0; i < LF_FACESIZE - 1 && name[i]; ++i) lf.lfFaceName[i] = name[i];
        lf.lfItalic = italic ? 1 : 0;
    }
    // Set after the search, which clears the weight.
    lf.lfWeight = weight;
    const DWORD points = At<DWORD>(item, kSizeAt);
    // The device context has 254 units per inch, so 12 points give 12 * 254 / 72 = 42. The
    // negative sign asks for character height rather than cell height, and the cap keeps the
    // product within 32 bits.
    lf.lfHeight = -static_cast<LONG>((points > 10000 ? 10000 : points) * 254 / 72);
    const bool r = orient == 1;
    LONG angle;
    if (PortraitSheet(pdev))
        angle = r ? 900 : 2700;
    else
        angle = r != TabEdgeClear(pdev) ? 1800 : 0;
    // Tenths of a degree; the choice must agree with the angle in Rdr_PlaceTabText, or the glyphs
    // would not follow their line. The caller owns the font returned below.
    lf.lfEscapement = lf.lfOrientation = angle;
    return api->createFontIndirectW(&lf);
}

// The lines of the tab text placed in the tab and written as paths.
void Rdr_PlaceTabText(RDR_PDEV* pdev, HDC hdc, const BYTE* item, const RdrTabPaper* t, const RdrTabGeometry* g) {
    const FontApi* api = Rdr_ScreenFontApi();
    if (!api) return;
    WCHAR text[kTextChars + 1] = {};
    std::memcpy(text, item + kTextAt, kTextChars * sizeof(WCHAR));
    int count = 0;
    while (count < static_cast<int>(kTextChars) && text[count]) ++count;
    if (count == 0) return;
    const BOOL r = At<LONG>(item, kOrientAt) == 1;
    TEXTMETRICW tm{};
    // Metrics and extents come from the font selected into hdc, so the caller must select it
    // first.
    api->getTextMetricsW(hdc, &tm);
    const LONG ascent = Rdr_LogicalToDevice(hdc, tm.tmAscent);
    const RdrPair logical = Rdr_MeasureStampText(hdc, text, count);
    const RdrPair block{Rdr_LogicalToDevice(hdc, logical.a), Rdr_LogicalToDevice(hdc, logical.b)};
    const RdrPair box{PxH(pdev, t->ofsHorzTab), PxV(pdev, g->s2)};
    const LONG margin = PxH(pdev, t->nTextPosition);
    const RdrPair origin =
        Rdr_AlignStampBlock(box, block, margin, At<LONG>(item, kPositionHAt), At<LONG>(item, kPositionVAt), r);
    LONG angle;
    // The same cases as in Rdr_TabTextFont and Rdr_RotateStampOrigin; the three have to change
    // together.
    if (g->bPortrait)
        angle = r ? 90 : 270;
    else
        angle = (r != 0) != (g->bEdge != 0) ? 180 : 0;
    LONG y = 0;
    int start = 0;
    // Splits exactly as Rdr_MeasureStampText does, otherwise the lines would not fit the measured
    // block.
    for (int i = 0; i <= count; ++i) {
        const bool end = i == count;
        if (!end && !(text[i] == u'\r' && i + 1 < count && text[i + 1] == u'\n')) continue;
        const int n = i - start;
        SIZE ext{};
        if (n > 0)
            api->getTextExtentPoint32W(hdc, text + start, n, &ext);
        else
            api->getTextExtentPoint32W(hdc, u" ", 1, &ext);
        y += Rdr_LogicalToDevice(hdc, ext.cy);
        const LONG lineWidth = n > 0 ? Rdr_LogicalToDevice(hdc, ext.cx) : 0;
        const RdrPair at = Rdr_RotateStampOrigin(origin, y, block.a, lineWidth, At<LONG>(item, kPositionVAt),
                                                 g->bPortrait, g->bEdge, r);
        if (n > 0) Rdr_TextToPath(pdev, hdc, text + start, n, ascent, angle, at.a, at.b);
        if (end) break;
        start = i + 2;
        ++i;
    }
}

// Returns 1 once a font could be made; the result does not report whether single glyphs were
// written.
BOOL Rdr_DrawTabText(RDR_PDEV* pdev, const BYTE* item, const RdrTabPaper* t, const RdrTabGeometry* g, LONG n) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    XL_SetPageDefaultCTM(pdev);
    pdev->xl.dwPageClip = 0;
    XL_SetClipToPage(pdev);
    XL_SetColorSpace(pdev, dm->nColorMode == ColorMode_Grayscale ? 1 : 2, nullptr, 0);
    XL_SetRasterOps(pdev, 0xFC);

    // The strip's white background in the sheet's coordinates.
    const LONG sx = PxH(pdev, g->s1);
    // Moves are relative, so the strip's offset is taken back before the text corner is applied.
    MoveOrigin(pdev, sx, 0);
    Rdr_TabBackground(pdev, t);
    MoveOrigin(pdev, -sx, 0);

    // The text block of tab n.
    const RdrPair corner = Rdr_StampLinePosition(t, n, g, At<LONG>(item, kOrientAt) == 1);
    const RdrPair offset = Rdr_StampLineOffset(t, n, g);
    const LONG ox = PxH(pdev, corner.a + offset.a), oy = PxV(pdev, corner.b + offset.b);
    MoveOrigin(pdev, ox, oy);
    SolidBrush(pdev, 0);

    const FontApi* api = Rdr_ScreenFontApi();
    HDC hdc = api ? api->getDC(nullptr) : nullptr;
    BOOL ok = FALSE;
    if (hdc) {
        const int saved = api->saveDC(hdc);
        // The mode must come before the extents, because GDI ignores extents in its fixed modes.
        // One logical unit then is a tenth of a millimetre at the device's resolution.
        api->setMapMode(hdc, kMmAnisotropic);
        api->setWindowExtEx(hdc, 254, 254, nullptr);
        api->setViewportExtEx(hdc, static_cast<int>(pdev->dwResoH), static_cast<int>(pdev->dwResoV), nullptr);
        HFONT font = Rdr_TabTextFont(pdev, hdc, item);
        if (font) {
            HGDIOBJ old = api->selectObject(hdc, font);
            Rdr_PlaceTabText(pdev, hdc, item, t, g);
            // The old font goes back first, since GDI does not delete an object that is still
            // selected.
            api->selectObject(hdc, old);
            api->deleteObject(font);
            ok = TRUE;
        }
        api->restoreDC(hdc, saved);
        api->releaseDC(nullptr, hdc);
    }
    // Runs without a device context or font too, so the page origin ends where it began.
    MoveOrigin(pdev, -ox, -oy);
    return ok;
}

// Tab height of a set (tenths of a millimetre), 0 for a set without tabs.
LONG Rdr_TabHeight(const RdrTabPaper* t) {
    // Guards the division. Five tabs on 2970 with 5 mm gaps and 10 mm above and below give (2970 -
    // (20 + 20) * 10) / 5 = 514.
    if (t->nNumberOfTab <= 0) return 0;
    return (t->sizPaper.cy - ((t->nNumberOfTab - 1) * t->nGap + t->nSpaceBelow + t->nSpaceAbove) * 10) /
           t->nNumberOfTab;
}

namespace {

// Strip start and tab height of a set, and the sheet's flags.
bool TabGeometry(RDR_PDEV* pdev, const RdrTabPaper* t, RdrTabGeometry* g) {
    if (t->nNumberOfTab <= 0) return false;
    g->s2 = Rdr_TabHeight(t);
    g->s1 = t->sizPaper.cx - t->ofsHorzTab;
    const OEMDEV* dm = Rdr_OemDev(pdev);
    // For these two output sizes the document's own paper size is looked up instead.
    const LONG paper = dm->nOutPaperSize == 356 || dm->nOutPaperSize == 357 ? dm->nPaperSize : dm->nOutPaperSize;
    // A paper without an entry adds nothing to the strip start.
    if (const RdrPaperEntry* e = Rdr_FindPaperEntry(paper)) g->s1 += e->anImageArea[0] + e->anImageArea[2];
    g->bPortrait = PortraitSheet(pdev);
    g->bEdge = TabEdgeClear(pdev);
    return true;
}

}  // namespace

void Rdr_PrintTabPages(RDR_PDEV* pdev, BOOL pageFlag, const XlPageParams* page, WORD copies, LONG printType,
                       LONG pageNumber) {
    const void* list = pdev->pPerPageList;
    if (!list || !Items(list)) return;
    // Restored at the end, so tab pages do not count as sides of the document.
    const DWORD sides = pdev->nSideCount;
    DWORD cursor = 0;
    bool drawn = false;
    for (LONG i; (i = Rdr_NextTabItem(list, pageNumber, &cursor, printType)) >= 0;) {
        const BYTE* item = Items(list) + static_cast<DWORD>(i) * kItemSize;
        const LONG set = At<LONG>(item, kUseTabPaperAt);
        if (set != 1 && set != 2) continue;  // no such TabPaper set
        RdrTabPaper t;
        std::memcpy(&t, static_cast<const BYTE*>(list) + kSetsAt + (set - 1) * kSetSize, sizeof t);
        RdrTabGeometry g{};
        // Rejects sets without tabs, which also keeps the modulo below from dividing by zero.
        if (!TabGeometry(pdev, &t, &g)) continue;
        pdev->dwPerPageItemFlag = 1;
        pdev->nPerPageItem = static_cast<DWORD>(i);
        pdev->bTabPage = 1;
        drawn = true;
        LONG n = At<LONG>(item, kTabPosAt);
        // No fixed position means the tab after the last one used of this set, starting over at
        // the end: with five tabs, 2 leads to 3 and 5 to 1.
        if (n <= 0) n = static_cast<LONG>(pdev->adwTabLast[set - 1] % static_cast<DWORD>(t.nNumberOfTab)) + 1;
        if (pageFlag && page) {
            XL_BeginPage(pdev, page);
            pdev->xl.fPageMarks = 0;
            pdev->bDrawCalled = 0;
        }
        // An item without text still yields its page and uses up its tab.
        if (At<WCHAR>(item, kTextAt) != 0) Rdr_DrawTabText(pdev, item, &t, &g, n);
        if (pageFlag && page) {
            XL_EndPage(pdev, copies);
            Rdr_ResetPageState(pdev);
        }
        // Fixed positions are recorded too, so automatic numbering goes on from them.
        pdev->adwTabLast[set - 1] = static_cast<DWORD>(n);
    }
    pdev->dwPerPageItemFlag = 0;
    // A mark set by Rdr_MarkTabText survives when no item was drawn here.
    if (drawn) pdev->bTabPage = 0;
    pdev->nSideCount = sides;
}

// ---- the names the job control calls ----

void Rdr_DrawTabTexts(RDR_PDEV* pdev, BOOL ownPage, const PageSettings* page, WORD copies, int kind, DWORD sheet) {
    Rdr_PrintTabPages(pdev, ownPage, page, copies, kind, static_cast<LONG>(sheet));
}

BOOL Rdr_MarkTabText(RDR_PDEV* pdev, int kind, DWORD sheet) {
    if (!pdev->pPerPageList) return FALSE;
    DWORD cursor = 0;
    // Both searches start at item 0 with the same filter, so the selection below finds the item
    // seen here.
    if (Rdr_NextTabItem(pdev->pPerPageList, static_cast<LONG>(sheet), &cursor, kind) < 0) return FALSE;
    Rdr_SelectTabItem(pdev, kind, static_cast<LONG>(sheet));
    pdev->bTabPage = 1;
    return TRUE;
}
