// Regions: rectangles and polygon interiors as bands of spans, their combinations, and the region handles.
#include "region.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

#include "win/gdi.h"
#include "win/winddi.h"

namespace plat::gdi {
namespace {

// FromRect, FromPolygons and Offset pass their coordinates through here, which keeps them within
// plus or minus kRegionLimit. Append does not clamp, so code that feeds it new coordinates must do
// so first.
LONG Clamp(LONG v) { return std::clamp(v, -kRegionLimit, kRegionLimit); }

// Decides membership for one elementary piece from its membership in each operand. An op outside
// the four listed keeps the first operand. CombineRgn handles RGN_COPY itself and never sends it
// here.
bool Inside(bool a, bool b, int op) {
    switch (op) {
        case RGN_AND: return a && b;
        case RGN_OR: return a || b;
        case RGN_XOR: return a != b;
        case RGN_DIFF: return a && !b;
        default: return a;
    }
}

// The spans of one row combined: a sweep over both lists' edges.
std::vector<Region::Span> CombineSpans(const std::vector<Region::Span>& a, const std::vector<Region::Span>& b, int op) {
    // Between two neighbouring edges membership cannot change, so one test at the left edge
    // settles the whole piece. With a = {0,10}, b = {5,15} and RGN_XOR the edges are 0, 5, 10, 15;
    // the middle piece lies in both and is dropped, leaving {0,5} and {10,15}.
    std::vector<LONG> xs;
    xs.reserve(2 * (a.size() + b.size()));
    for (const auto& s : a) xs.insert(xs.end(), {s.left, s.right});
    for (const auto& s : b) xs.insert(xs.end(), {s.left, s.right});
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<Region::Span> out;
    // Both indexes only move forward, which works because xs ascends and each input list is sorted
    // without overlaps.
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        const LONG x = xs[i];
        while (ia < a.size() && a[ia].right <= x) ++ia;
        while (ib < b.size() && b[ib].right <= x) ++ib;
        const bool inA = ia < a.size() && a[ia].left <= x;
        const bool inB = ib < b.size() && b[ib].left <= x;
        if (!Inside(inA, inB, op)) continue;
        // Joining pieces that touch leaves one form for a given row, which the span comparisons in
        // Append and operator== depend on.
        if (!out.empty() && out.back().right == x)
            out.back().right = xs[i + 1];
        else
            out.push_back({x, xs[i + 1]});
    }
    return out;
}

// Finds the spans covering row y, or null when y falls in a gap or past the last band. The cursor
// never goes back, so calls sharing one must pass y in ascending order. The pointer refers into
// bands and lasts only while they stay unchanged.
const std::vector<Region::Span>* SpansAt(const std::vector<Region::Band>& bands, LONG y, size_t& cursor) {
    while (cursor < bands.size() && bands[cursor].bottom <= y) ++cursor;
    if (cursor < bands.size() && bands[cursor].top <= y) return &bands[cursor].spans;
    return nullptr;
}

// Stored with y0 < y1; dir remembers the original direction, 1 for growing y and -1 for shrinking,
// for the winding count.
struct Edge {
    double x0, y0, x1, y1;
    int dir;
};

}  // namespace

// Bands must arrive from top to bottom without overlap, as nothing is sorted here. Dropping empty
// input means each appended band has at least one span, which Bounds relies on when it calls
// front() and back().
void Region::Append(LONG top, LONG bottom, std::vector<Span> spans) {
    if (spans.empty() || top >= bottom) return;
    summary_.reset();
    // A band that continues the last one with equal spans extends it: rows 0 to 1 and 1 to 2 with
    // the same spans become one band 0 to 2.
    if (!bands_.empty() && bands_.back().bottom == top && bands_.back().spans == spans) {
        bands_.back().bottom = bottom;
        return;
    }
    bands_.push_back({top, bottom, std::move(spans)});
}

// Accepts corners in either order: (10,20,0,5) becomes left 0, top 5, right 10, bottom 20. Zero
// width is rejected here and zero height in Append, so either gives an empty region.
Region Region::FromRect(const RECTL& r) {
    Region out;
    const LONG left = Clamp(std::min(r.left, r.right)), right = Clamp(std::max(r.left, r.right));
    const LONG top = Clamp(std::min(r.top, r.bottom)), bottom = Clamp(std::max(r.top, r.bottom));
    if (left < right) out.Append(top, bottom, {{left, right}});
    return out;
}

// Scan conversion one pixel row at a time: each row is sampled at its centre, the edges crossing
// that line are sorted by x, and the fill mode picks the intervals that lie inside.
Region Region::FromPolygons(const std::vector<std::vector<DPoint>>& polygons, int fillMode) {
    std::vector<Edge> edges;
    double minY = 0, maxY = 0;
    bool any = false;
    for (const auto& poly : polygons) {
        for (size_t i = 0; i < poly.size(); ++i) {
            // The modulo joins the last point back to the first, so figures need not be closed by
            // the caller.
            DPoint p = poly[i], q = poly[(i + 1) % poly.size()];
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) continue;
            // A horizontal edge has no single crossing with a row, and would divide by zero in the
            // interpolation below.
            if (p.y == q.y) continue;
            const int dir = q.y > p.y ? 1 : -1;
            if (dir < 0) std::swap(p, q);
            edges.push_back({p.x, p.y, q.x, q.y, dir});
            minY = any ? std::min(minY, p.y) : p.y;
            maxY = any ? std::max(maxY, q.y) : q.y;
            any = true;
        }
    }
    Region out;
    if (!any) return out;
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    // The limit is applied while the value is still a double, because converting an out-of-range
    // double to LONG is undefined.
    const LONG firstRow = Clamp(static_cast<LONG>(std::max(std::floor(minY), -double(kRegionLimit))));
    const LONG endRow = Clamp(static_cast<LONG>(std::min(std::ceil(maxY), double(kRegionLimit))));
    std::vector<const Edge*> active;
    std::vector<std::pair<double, int>> crossings;
    size_t next = 0;
    for (LONG row = firstRow; row < endRow; ++row) {
        // An edge counts where y0 <= yc < y1. With the bottom end excluded, a vertex lying exactly
        // on a row centre is not counted twice where the outline passes through it.
        const double yc = row + 0.5;
        while (next < edges.size() && edges[next].y0 <= yc) active.push_back(&edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [yc](const Edge* e) { return e->y1 <= yc; }),
                     active.end());
        crossings.clear();
        for (const Edge* e : active) {
            if (e->y0 > yc) continue;
            crossings.emplace_back(e->x0 + (yc - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0), e->dir);
        }
        std::sort(crossings.begin(), crossings.end());
        std::vector<Span> spans;
        int winding = 0;
        // Two nested squares drawn in the same direction give directions 1, 1, -1, -1. WINDING
        // sums to 1, 2, 1 and fills all three intervals; the other mode takes intervals 0 and 2
        // and leaves a hole.
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].second;
            const bool in = fillMode == WINDING ? winding != 0 : (i % 2) == 0;
            if (!in) continue;
            // A column belongs to the span when its centre is at or right of the left crossing and
            // left of the right one: a crossing at 2.5 gives 2, one at 2.6 gives 3.
            const auto edgeX = [](double x) {
                return Clamp(
                    static_cast<LONG>(std::clamp(std::ceil(x - 0.5), -double(kRegionLimit), double(kRegionLimit))));
            };
            const LONG l = edgeX(crossings[i].first), r = edgeX(crossings[i + 1].first);
            // An interval too narrow to hold a column centre covers no pixel.
            if (l >= r) continue;
            if (!spans.empty() && spans.back().right >= l)
                spans.back().right = std::max(spans.back().right, r);
            else
                spans.push_back({l, r});
        }
        out.Append(row, row + 1, std::move(spans));
    }
    return out;
}

// The same sweep as CombineSpans, turned vertical: between neighbouring band edges both operands
// keep their spans, so each strip needs one row combination. Strips with no result are dropped by
// Append and become gaps.
Region Region::Combine(const Region& a, const Region& b, int op) {
    std::vector<LONG> ys;
    for (const auto& band : a.bands_) ys.insert(ys.end(), {band.top, band.bottom});
    for (const auto& band : b.bands_) ys.insert(ys.end(), {band.top, band.bottom});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    static const std::vector<Span> kNone;
    Region out;
    size_t ca = 0, cb = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const auto* sa = SpansAt(a.bands_, ys[i], ca);
        const auto* sb = SpansAt(b.bands_, ys[i], cb);
        out.Append(ys[i], ys[i + 1], CombineSpans(sa ? *sa : kNone, sb ? *sb : kNone, op));
    }
    return out;
}

// A plain rectangle is recognised by its single band and span, so this depends on equal
// neighbouring bands having been merged.
int Region::Kind() const {
    if (bands_.empty()) return NULLREGION;
    return bands_.size() == 1 && bands_[0].spans.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECTL Region::Bounds() const {
    if (bands_.empty()) return RECTL{0, 0, 0, 0};
    // Band order gives top and bottom directly, but any band may reach furthest left or right, so
    // those need the loop.
    RECTL r{bands_[0].spans.front().left, bands_.front().top, bands_[0].spans.back().right, bands_.back().bottom};
    for (const auto& band : bands_) {
        r.left = std::min(r.left, band.spans.front().left);
        r.right = std::max(r.right, band.spans.back().right);
    }
    return r;
}

std::vector<RECTL> Region::Rects() const {
    std::vector<RECTL> out;
    for (const auto& band : bands_)
        for (const auto& s : band.spans) out.push_back({s.left, band.top, s.right, band.bottom});
    return out;
}

void Region::Offset(LONG dx, LONG dy) {
    summary_.reset();
    for (auto& band : bands_) {
        band.top = Clamp(band.top + dy);
        band.bottom = Clamp(band.bottom + dy);
        for (auto& s : band.spans) {
            s.left = Clamp(s.left + dx);
            s.right = Clamp(s.right + dx);
        }
    }
    if (outline) {
        // The outline is held through a shared pointer, so a moved copy replaces it and other
        // holders keep their points where they were.
        auto moved = std::make_shared<std::vector<std::vector<POINTFIX>>>(*outline);
        for (auto& figure : *moved)
            for (auto& p : figure) {
                // POINTFIX coordinates carry four fraction bits, 16 units to a pixel: a move by 3
                // adds 48.
                p.x += dx * 16;
                p.y += dy * 16;
            }
        outline = moved;
    }
}

// Built on first use and kept until Append or Offset resets it. A caller's pointer keeps its
// summary alive after such a reset, though it then describes the earlier shape.
std::shared_ptr<const Region::Summary> Region::Summarize() const {
    static std::mutex lock;  // a region a DC shares may be read on more than one thread
    std::lock_guard<std::mutex> hold(lock);
    if (summary_) return summary_;
    auto made = std::make_shared<Summary>();
    made->rects = Rects();
    made->bounds = Bounds();
    // FNV-1a over the rectangles, seeded with the clip complexity they make.
    uint32_t h = 2166136261u ^ static_cast<uint32_t>(made->rects.size() == 1 ? DC_RECT : DC_COMPLEX);
    for (const RECTL& r : made->rects)
        for (LONG v : {r.left, r.top, r.right, r.bottom}) {
            h ^= static_cast<uint32_t>(v);
            h *= 16777619u;
        }
    // A computed zero is replaced by 1, so a finished summary never carries hash 0.
    made->hash = h ? h : 1;
    summary_ = made;
    return summary_;
}

// Right and bottom edges are exclusive: a rectangle from 0 to 10 holds 9 but not 10. Bands do not
// overlap, so the first one covering y decides.
bool Region::Contains(LONG x, LONG y) const {
    for (const auto& band : bands_) {
        if (y < band.top || y >= band.bottom) continue;
        for (const auto& s : band.spans)
            if (x >= s.left && x < s.right) return true;
        return false;
    }
    return false;
}

// A walk down the bands the rectangle crosses: each must follow the one before without a gap and hold
// the rectangle's width in its spans. No region is built, so a test costs only the bands it reads.
bool Region::ContainsRect(const RECTL& r) const {
    if (r.left >= r.right || r.top >= r.bottom) return false;
    // y is the first row not yet proven covered. For rows 0 to 10 over bands 0 to 4 and 4 to 10 it
    // goes to 4, then 10, and the test succeeds; a second band starting at 6 would fail it.
    LONG y = r.top;
    for (const auto& band : bands_) {
        if (band.bottom <= y) continue;
        if (band.top > y) return false;
        size_t i = 0;
        while (i < band.spans.size() && band.spans[i].right <= r.left) ++i;
        if (i == band.spans.size() || band.spans[i].left > r.left) return false;
        LONG reach = band.spans[i].right;
        while (reach < r.right && ++i < band.spans.size() && band.spans[i].left == reach) reach = band.spans[i].right;
        if (reach < r.right) return false;
        y = band.bottom;
        if (y >= r.bottom) return true;
    }
    return false;
}

// FromRect orders the corners, so a reversed rectangle is tested as its normal form, and an empty
// one never intersects.
bool Region::Intersects(const RECTL& r) const { return !Combine(*this, FromRect(r), RGN_AND).empty(); }

// Compares the division into bands, not the area itself, and so relies on touching spans and equal
// neighbouring bands being merged. The outline and summary play no part.
bool Region::operator==(const Region& other) const {
    if (bands_.size() != other.bands_.size()) return false;
    for (size_t i = 0; i < bands_.size(); ++i) {
        const Band &a = bands_[i], &b = other.bands_[i];
        if (a.top != b.top || a.bottom != b.bottom || a.spans != b.spans) return false;
    }
    return true;
}

// Sets the last error for a bad handle, so callers set one only for their other arguments. The
// returned pointer keeps the object alive while the caller works on it.
std::shared_ptr<RegionObject> RegionOf(HRGN h) {
    auto r = GetAs<RegionObject>(h);
    if (!r) SetLastError(ERROR_INVALID_HANDLE);
    return r;
}

}  // namespace plat::gdi

using namespace plat::gdi;

namespace {

HRGN NewRegion(Region rgn) {
    auto object = std::make_shared<RegionObject>();
    object->rgn = std::move(rgn);
    return HandleOf<HRGN>(AddObject(object));
}

std::vector<DPoint> Polygon(const POINT* p, int n) {
    std::vector<DPoint> out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out.push_back({double(p[i].x), double(p[i].y)});
    return out;
}

}  // namespace

WINPLAT_API HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
    return NewRegion(Region::FromRect(RECTL{x1, y1, x2, y2}));
}

WINPLAT_API HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect) {
    if (!lprect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

WINPLAT_API HRGN WINAPI CreatePolyPolygonRgn(const POINT* pptl, const INT* pc, int cPoly, int iMode) {
    if (!pptl || !pc || cPoly <= 0 || (iMode != ALTERNATE && iMode != WINDING)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::vector<DPoint>> polygons;
    size_t at = 0;
    for (int i = 0; i < cPoly; ++i) {
        if (pc[i] < 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // A figure of fewer than two points encloses nothing, yet its points must still be stepped
        // over: with counts 4, 1, 3 the third figure starts at point 5.
        if (pc[i] >= 2) polygons.push_back(Polygon(pptl + at, pc[i]));
        at += static_cast<size_t>(pc[i]);
    }
    return NewRegion(Region::FromPolygons(polygons, iMode));
}

WINPLAT_API HRGN WINAPI CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode) {
    if (cPoint < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreatePolyPolygonRgn(pptl, &cPoint, 1, iMode);
}

// The destination must already be a region handle; its contents are replaced. It may also be one
// of the sources, since Combine builds a separate result before the assignment.
WINPLAT_API int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
    auto dst = RegionOf(hrgnDst);
    auto a = RegionOf(hrgnSrc1);
    if (!dst || !a || iMode < RGN_AND || iMode > RGN_COPY) {
        if (dst && a) SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    // Copying is settled before the second source is looked up, so hrgnSrc2 is ignored in this
    // mode.
    if (iMode == RGN_COPY) {
        dst->rgn = a->rgn;
        return dst->rgn.Kind();
    }
    auto b = RegionOf(hrgnSrc2);
    if (!b) return ERROR;
    dst->rgn = Region::Combine(a->rgn, b->rgn, iMode);
    return dst->rgn.Kind();
}

WINPLAT_API BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
    auto r = RegionOf(hrgn);
    if (!r) return FALSE;
    // The contents change in place, so the handle stays the same for whoever holds it.
    r->rgn = Region::FromRect(RECTL{left, top, right, bottom});
    return TRUE;
}

WINPLAT_API int WINAPI OffsetRgn(HRGN hrgn, int x, int y) {
    auto r = RegionOf(hrgn);
    if (!r) return ERROR;
    r->rgn.Offset(x, y);
    return r->rgn.Kind();
}

WINPLAT_API int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc) {
    auto r = RegionOf(hrgn);
    if (!r || !lprc) {
        if (r) SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    *lprc = r->rgn.Bounds();
    return r->rgn.Kind();
}

WINPLAT_API BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y) {
    auto r = RegionOf(hrgn);
    return r && r->rgn.Contains(x, y);
}

WINPLAT_API BOOL WINAPI RectInRegion(HRGN hrgn, const RECT* lprect) {
    auto r = RegionOf(hrgn);
    return r && lprect && r->rgn.Intersects(*lprect);
}

WINPLAT_API BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2) {
    auto a = RegionOf(hrgn1);
    auto b = RegionOf(hrgn2);
    return a && b && a->rgn == b->rgn;
}
