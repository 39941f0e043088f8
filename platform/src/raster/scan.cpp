// Scan conversion: polygons, cosmetic lines, geometric strokes expanded to polygons, Béziers.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "raster.h"

namespace plat::raster {

namespace {

// Turns shapes given in 28.4 fixed point into one-row pixel spans, and paints such spans through a
// brush, a raster operation and a clip. Filled shapes go through ScanPolygons and thin lines
// through ScanCosmeticLine, and FillSpans accepts the spans of both. Wide lines take a detour:
// StrokeToPolygons covers them with overlapping quads, joins and caps, whose union appears when
// ScanPolygons fills them in Winding mode. Curves are flattened to points before either route. The
// sole state carried between calls is the dash position in the caller's LineStyle.
constexpr int32_t kMaxFix = (1 << 26) * 16 / 16;  // 2^26 in 28.4 units, a few million pixels

// The bound keeps the edge arithmetic inside 64 bits: with coordinates within 2^26 units,
// differences stay within 2^27 and the products in ScanPolygons near 2^54.
int32_t ClampFix(int32_t v) { return std::clamp(v, -kMaxFix, kMaxFix); }

struct Edge {
    int64_t x0, y0, x1, y1;  // 28.4, y0 < y1
    // +1 when the edge ran down the screen as given, -1 when it ran up. The end points are swapped
    // to y0 < y1, so this is what remains of the direction for the winding count.
    int dir;
    int rowFirst, rowEnd;  // rows whose centre the edge crosses: [rowFirst, rowEnd)
};

// Smallest integer n with 16 n >= v (v in 28.4).
int64_t CeilPixel(int64_t v) { return v >= 0 ? (v + 15) / 16 : -((-v) / 16); }

// ceil(num / den) for den > 0.
int64_t CeilDiv(int64_t num, int64_t den) { return num >= 0 ? (num + den - 1) / den : -((-num) / den); }

}  // namespace

// Sweeps down the rows with a list of the edges crossing the current one, sorts the crossings by x
// and emits the stretches between neighbours that the fill mode counts as inside. An edge covers a
// half-open range of rows, so a vertex shared by two edges is not counted twice where the outline
// passes straight through.
std::vector<Span> ScanPolygons(std::span<const PointFix> points, std::span<const int> counts, FillMode mode,
                               const Rect& limit) {
    std::vector<Span> spans;
    if (limit.Empty()) return spans;
    std::vector<Edge> edges;
    size_t at = 0;
    for (int n : counts) {
        // A count that is negative or runs past the points ends the input there; polygons already
        // read are still filled.
        if (n < 0 || static_cast<size_t>(n) > points.size() - at) break;
        for (int i = 0; i < n; ++i) {
            // The modulo joins the last point back to the first, which closes the polygon.
            const PointFix a = points[at + i], b = points[at + (i + 1) % n];
            Edge e;
            int64_t ax = ClampFix(a.x), ay = ClampFix(a.y), bx = ClampFix(b.x), by = ClampFix(b.y);
            // A horizontal edge crosses no row under the half-open rule, and skipping it also
            // keeps dy above zero for the division later.
            if (ay == by) continue;
            e.dir = ay < by ? 1 : -1;
            if (ay > by) {
                std::swap(ax, bx);
                std::swap(ay, by);
            }
            e.x0 = ax;
            e.y0 = ay;
            e.x1 = bx;
            e.y1 = by;
            // Row y is crossed when y0 <= 16 y < y1.
            e.rowFirst = static_cast<int>(std::max<int64_t>(CeilPixel(ay), limit.top));
            // An edge from y 8 to 40 gets rows ceil(8/16) = 1 up to but not including ceil(40/16)
            // = 3, so rows 1 and 2, whose centres are at 16 and 32. Trimming to the limit here
            // spares the sweep any row outside it.
            e.rowEnd = static_cast<int>(std::min<int64_t>(CeilPixel(by), limit.bottom));
            if (e.rowFirst < e.rowEnd) edges.push_back(e);
        }
        at += static_cast<size_t>(n);
    }
    if (edges.empty()) return spans;
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.rowFirst < b.rowFirst; });
    int top = edges.front().rowFirst, bottom = top;
    for (const Edge& e : edges) bottom = std::max(bottom, e.rowEnd);

    // Holds pointers into `edges`, so that vector must not grow or be reordered once the sweep has
    // begun.
    std::vector<const Edge*> active;
    std::vector<std::pair<int64_t, int>> crossings;
    size_t next = 0;
    for (int y = top; y < bottom; ++y) {
        while (next < edges.size() && edges[next].rowFirst <= y) active.push_back(&edges[next++]);
        std::erase_if(active, [y](const Edge* e) { return e->rowEnd <= y; });
        if (active.empty()) {
            // Jumps over the empty rows between separate shapes; the -1 makes up for the loop's
            // own increment.
            if (next < edges.size()) y = edges[next].rowFirst - 1;
            continue;
        }
        crossings.clear();
        const int64_t Y = static_cast<int64_t>(y) * 16;
        for (const Edge* e : active) {
            const int64_t dy = e->y1 - e->y0;
            // The first pixel at or right of the crossing: ceil(x / 16).
            const int64_t num = e->x0 * dy + (Y - e->y0) * (e->x1 - e->x0);
            // Rounding up at both ends gives the left-in, right-out rule: edges at x 0 and 32
            // become pixels 0 and 2, so the span holds pixels 0 and 1, and a shape starting at 32
            // takes pixel 2 without overlap.
            crossings.emplace_back(CeilDiv(num, dy * 16), e->dir);
        }
        std::sort(crossings.begin(), crossings.end());
        int wind = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            // Winding adds up edge directions and is inside while the sum is not zero; Alternate
            // counts crossings and is inside while the count is odd. Two overlapping squares of
            // the same direction with crossings at 0, 4, 8 and 12 fill 0 to 12 in Winding, but 0
            // to 4 and 8 to 12 in Alternate.
            wind += mode == FillMode::Winding ? crossings[i].second : 1;
            const bool inside = mode == FillMode::Winding ? wind != 0 : (wind & 1) != 0;
            if (!inside) continue;
            const int64_t x0 = std::max<int64_t>(crossings[i].first, limit.left);
            const int64_t x1 = std::min<int64_t>(crossings[i + 1].first, limit.right);
            if (x0 >= x1) continue;
            // Winding yields adjoining pieces wherever the sum changes without reaching zero.
            // Merging them keeps the spans of a row disjoint and as few as possible.
            if (!spans.empty() && spans.back().y == y && spans.back().x1 >= x0)
                spans.back().x1 = std::max<int32_t>(spans.back().x1, static_cast<int32_t>(x1));
            else
                spans.push_back({y, static_cast<int32_t>(x0), static_cast<int32_t>(x1)});
        }
    }
    return spans;
}

std::vector<int> CosmeticDashes(int penStyle) {
    switch (penStyle) {
        case 1: return {18, 6};             // PS_DASH
        case 2: return {3, 3};              // PS_DOT
        case 3: return {9, 6, 3, 6};        // PS_DASHDOT
        case 4: return {9, 3, 3, 3, 3, 3};  // PS_DASHDOTDOT
        default: return {};
    }
}

namespace {

// Halves round toward positive x or y, as the shift rounds down after adding 8: 8 gives 1, -8
// gives 0 and -9 gives -1.
int32_t RoundFix(int32_t v) { return static_cast<int32_t>((static_cast<int64_t>(ClampFix(v)) + 8) >> 4); }

// Reduces the position to one period and walks the entries until it falls inside one; even entries
// are on. With {3, 3}, position 7 becomes 1 and lands in entry 0, which is on, while position 4
// lands in entry 1, which is off. Negative lengths count as zero, and a pattern with no length at
// all draws solid.
bool DashOn(const LineStyle& style) {
    if (style.dashes.empty()) return true;
    int64_t period = 0;
    for (int d : style.dashes) period += std::max(d, 0);
    if (period <= 0) return true;
    int64_t at = style.position % period;
    if (at < 0) at += period;
    for (size_t i = 0; i < style.dashes.size(); ++i) {
        at -= std::max(style.dashes[i], 0);
        if (at < 0) return (i & 1) == 0;
    }
    return true;
}

// Steps one pixel at a time along the longer axis and lets an error term decide when to move on
// the other one. A zero-length segment has no steps, so it draws nothing and leaves the style as
// it was.
void Segment(Point a, Point b, LineStyle& style, const Rect& limit, std::vector<Span>& out) {
    const int64_t dx = std::llabs(static_cast<int64_t>(b.x) - a.x), dy = std::llabs(static_cast<int64_t>(b.y) - a.y);
    const int sx = b.x > a.x ? 1 : -1, sy = b.y > a.y ? 1 : -1;
    const int64_t steps = std::max(dx, dy);
    // Lines far off the limit are skipped whole, but still advance the style.
    const int64_t minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
    const int64_t minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
    if (maxX < limit.left || minX >= limit.right || maxY < limit.top || minY >= limit.bottom) {
        // Advances by the same count the loop would have, so the dashes further along do not shift
        // when the limit changes.
        style.position += steps;
        return;
    }
    int64_t x = a.x, y = a.y;
    int64_t err = 0;
    for (int64_t i = 0; i < steps; ++i) {
        // The limit is tested for each pixel and the walk is not cut short, since both the error
        // term and the dash position depend on the steps before.
        if (DashOn(style) && x >= limit.left && x < limit.right && y >= limit.top && y < limit.bottom)
            out.push_back({static_cast<int32_t>(y), static_cast<int32_t>(x), static_cast<int32_t>(x + 1)});
        ++style.position;
        if (dx >= dy) {
            x += sx;
            // The error is kept doubled to stay in integers. From (0,0) to (4,2), dx is 4 and err
            // goes 4, then 8: the first is a tie and stays, the second moves y and drops err to 0.
            // The pixels are (0,0), (1,0), (2,1) and (3,1).
            err += 2 * dy;
            if (err > dx) {  // ties stay on the row, as GDI's lines do
                y += sy;
                err -= 2 * dx;
            }
        } else {
            y += sy;
            err += 2 * dx;
            if (err > dy) {
                x += sx;
                err -= 2 * dy;
            }
        }
    }
}

}  // namespace

// A segment leaves its end pixel to the next one, which starts there, so a shared corner is drawn
// once; with an XOR operation a second visit would undo it. On an open line the final point stays
// undrawn.
void ScanCosmeticLine(std::span<const PointFix> points, bool closed, LineStyle& style, const Rect& limit,
                      std::vector<Span>& out) {
    if (points.size() < 2 && !(closed && points.size() == 1)) return;
    const size_t n = points.size();
    const size_t segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
        const PointFix a = points[i], b = points[(i + 1) % n];
        Segment({RoundFix(a.x), RoundFix(a.y)}, {RoundFix(b.x), RoundFix(b.y)}, style, limit, out);
    }
}

// ---- Geometric strokes ----
namespace {

struct Vec {
    double x, y;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double Cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
double Length(Vec a) { return std::sqrt(Dot(a, a)); }

// Overlapping pieces add to the winding sum when they share a direction, whereas opposite ones
// would cancel and leave holes. Add therefore settles the direction of everything that reaches the
// output.
class PolygonSink {
public:
    PolygonSink(std::vector<PointFix>& points, std::vector<int>& counts) : points_(points), counts_(counts) {}
    // Adds a polygon (in pixels), turned so that every polygon runs the same way.
    void Add(std::vector<Vec> poly) {
        if (poly.size() < 3) return;
        double area = 0;
        // Sums twice the signed area. Its sign tells the direction, and a value near zero means
        // the polygon has collapsed to a line and is dropped.
        for (size_t i = 0; i < poly.size(); ++i) area += Cross(poly[i], poly[(i + 1) % poly.size()]);
        if (std::fabs(area) < 1e-9) return;
        if (area < 0) std::reverse(poly.begin(), poly.end());
        for (const Vec& v : poly) points_.push_back({ToFix(v.x), ToFix(v.y)});
        counts_.push_back(static_cast<int>(poly.size()));
    }
    void Circle(Vec c, double r) {
        // Sides grow with the radius: a radius of 10 gives 40, one of 0.5 is raised to 8, and one
        // of 100 is held at 256.
        const int n = std::clamp(static_cast<int>(r * 4), 8, 256);
        std::vector<Vec> poly;
        for (int i = 0; i < n; ++i) {
            const double t = 2 * M_PI * i / n;
            poly.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
        }
        Add(std::move(poly));
    }

private:
    static int32_t ToFix(double v) {
        return static_cast<int32_t>(std::clamp(std::lround(v * 16), -(1l << 30), 1l << 30));
    }
    std::vector<PointFix>& points_;
    std::vector<int>& counts_;
};

// Splits a polyline (pixels) into its dashes, each an open polyline.
void Dash(const std::vector<Vec>& line, const StrokeStyle& style, std::vector<std::vector<Vec>>& out) {
    double period = 0;
    for (double d : style.dashes) period += std::max(d, 0.0);
    if (period <= 0) {
        out.push_back(line);
        return;
    }
    size_t index = 0;
    double left = 0;  // length left in the current dash entry
    // Brings the offset into one period, negative ones included, so the search below can find its
    // entry. With {10, 5} and offset 12, entry 0 uses up 10, the remaining 2 falls in entry 1, and
    // the line starts in a gap with 3 left.
    double offset = std::fmod(style.dashOffset, period);
    if (offset < 0) offset += period;
    while (true) {
        const double d = std::max(style.dashes[index], 0.0);
        if (offset < d) {
            left = d - offset;
            break;
        }
        offset -= d;
        index = (index + 1) % style.dashes.size();
    }
    std::vector<Vec> current;
    bool on = (index & 1) == 0;
    if (on) current.push_back(line[0]);
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        Vec a = line[i];
        const Vec b = line[i + 1];
        double segment = Length(b - a);
        while (segment > left) {
            // The cut either ends the dash being built or, coming out of a gap, becomes the first
            // point of the next dash.
            const Vec cut = a + (b - a) * (left / segment);
            if (on) {
                current.push_back(cut);
                out.push_back(std::move(current));
                current.clear();
            } else {
                current.push_back(cut);
            }
            on = !on;
            segment -= left;
            a = cut;
            index = (index + 1) % style.dashes.size();
            left = std::max(style.dashes[index], 0.0);
            if (left <= 0 && period <= 0) return;
        }
        left -= segment;
        if (on) current.push_back(b);
    }
    if (on && current.size() >= 2) out.push_back(std::move(current));
}

// A round cap is a whole circle, as the half lying over the stroke vanishes in the union. A square
// one extends the line by h: at (10,5) with dir (1,0) and h 2, it covers x 10 to 12 and y 3 to 7.
// A flat cap adds nothing.
void AddCap(PolygonSink& sink, Vec p, Vec dir, double h, const StrokeStyle& style) {
    // dir: unit vector pointing out of the line at this end.
    if (style.cap == Cap::Round) {
        sink.Circle(p, h);
    } else if (style.cap == Cap::Square) {
        const Vec n{-dir.y, dir.x};
        sink.Add({p + n * h, p + n * h + dir * h, p - n * h + dir * h, p - n * h});
    }
}

// Fills the wedge left open on the outer side of a corner, where the two segment quads end flush
// at p. d1 and d2 must be unit vectors, since their products are used directly as sine and cosine.
void AddJoin(PolygonSink& sink, Vec p, Vec d1, Vec d2, double h, const StrokeStyle& style) {
    const double turn = Cross(d1, d2);
    if (std::fabs(turn) < 1e-12 && Dot(d1, d2) > 0) return;  // straight on
    if (style.join == Join::Round) {
        sink.Circle(p, h);
        return;
    }
    const Vec n1{-d1.y, d1.x}, n2{-d2.y, d2.x};
    // With y pointing down, going right and then down gives a positive turn; the normals then
    // point to the inner side, so they are negated to reach the outer one.
    const double side = turn > 0 ? -1 : 1;  // the outer side of the turn
    const Vec a = p + n1 * (h * side), b = p + n2 * (h * side);
    if (style.join == Join::Miter) {
        const Vec m = n1 + n2;
        const double ml = Length(m);
        // A line doubling straight back has opposite normals and no miter direction. It falls
        // through to the bevel triangle, which is flat there and is dropped by the sink.
        if (ml > 1e-12) {
            const Vec mu = m * (1 / ml);
            const double cosHalf = Dot(mu, n1);
            // The miter's length over the width is 1 / cos of half the outer angle.
            if (cosHalf > 1e-12 && 1 / cosHalf <= style.miterLimit) {
                sink.Add({p, a, p + mu * (h * side / cosHalf), b});
                return;
            }
        }
    }
    sink.Add({p, a, b});
}

}  // namespace

void StrokeToPolygons(std::span<const Figure> figures, const StrokeStyle& style, std::vector<PointFix>& points,
                      std::vector<int>& counts) {
    PolygonSink sink(points, counts);
    // Half the width, with the width raised to at least one pixel so that a very thin pen does not
    // drop out between pixel centres.
    const double h = std::max(style.width, 1.0) / 2;
    for (const Figure& f : figures) {
        std::vector<Vec> line;
        for (const PointFix& p : f.points) {
            const Vec v{ClampFix(p.x) / 16.0, ClampFix(p.y) / 16.0};
            // Repeated points are dropped because a zero-length segment has no direction to build
            // normals, joins or caps from.
            if (line.empty() || Length(v - line.back()) > 1e-9) line.push_back(v);
        }
        if (line.empty()) continue;
        // Repeating the first point makes the closing side an ordinary segment, so the loop below
        // needs no special case for it.
        if (f.closed && line.size() > 2 && Length(line.front() - line.back()) > 1e-9) line.push_back(line.front());
        if (line.size() == 1) {  // a dot: caps only
            if (style.cap == Cap::Round) sink.Circle(line[0], h);
            if (style.cap == Cap::Square)
                sink.Add({line[0] + Vec{-h, -h}, line[0] + Vec{h, -h}, line[0] + Vec{h, h}, line[0] + Vec{-h, h}});
            continue;
        }
        // Dashing breaks the outline into open pieces, so a dashed closed figure gets caps on its
        // pieces in place of the join at the start. A closed figure of two distinct points is
        // likewise stroked as an open line.
        const bool closed = f.closed && line.size() > 2 && style.dashes.empty();
        std::vector<std::vector<Vec>> pieces;
        Dash(line, style, pieces);
        for (const auto& piece : pieces) {
            if (piece.size() < 2) continue;
            for (size_t i = 0; i + 1 < piece.size(); ++i) {
                const Vec a = piece[i], b = piece[i + 1];
                const double len = Length(b - a);
                if (len < 1e-9) continue;
                const Vec d = (b - a) * (1 / len), n{-d.y * h, d.x * h};
                // The quad reaches h to either side and ends flush at a and b; from (0,0) to
                // (10,0) with h 2 it covers y -2 to 2.
                sink.Add({a + n, b + n, b - n, a - n});
                if (i + 2 < piece.size()) {
                    const Vec c = piece[i + 2];
                    const double len2 = Length(c - b);
                    if (len2 > 1e-9) AddJoin(sink, b, d, (c - b) * (1 / len2), h, style);
                }
            }
            if (closed) {
                const size_t m = piece.size();
                // The first and last points coincide here, so the corner between the final and the
                // first segment is joined at piece[0].
                const Vec d1 = piece[m - 1] - piece[m - 2], d2 = piece[1] - piece[0];
                AddJoin(sink, piece[0], d1 * (1 / Length(d1)), d2 * (1 / Length(d2)), h, style);
            } else {
                const Vec s = piece[0] - piece[1], e = piece[piece.size() - 1] - piece[piece.size() - 2];
                AddCap(sink, piece[0], s * (1 / Length(s)), h, style);
                AddCap(sink, piece.back(), e * (1 / Length(e)), h, style);
            }
        }
    }
}

// Evaluates the curve at n even steps of t. p0 is not appended, so consecutive curves can be
// chained into one list without repeating their shared points.
void FlattenBezier(PointFix p0, PointFix p1, PointFix p2, PointFix p3, std::vector<PointFix>& out) {
    // Enough steps that the chord error stays under a quarter pixel (4 units of 28.4).
    const double ddx = std::max(std::fabs(p0.x - 2.0 * p1.x + p2.x), std::fabs(p1.x - 2.0 * p2.x + p3.x));
    const double ddy = std::max(std::fabs(p0.y - 2.0 * p1.y + p2.y), std::fabs(p1.y - 2.0 * p2.y + p3.y));
    const double dd = std::sqrt(ddx * ddx + ddy * ddy);
    // A chord strays by at most 6 dd / 8 / n² from the curve; setting that to 4 units gives n =
    // sqrt(3 dd / 16). A dd of 1200 gives 15 steps, and evenly spaced points on a straight line
    // give 0, raised to 1. Beyond the cap of 1024 steps the tolerance no longer holds.
    const int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(dd * 3 / 4 / 4))), 1, 1024);
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        if (i == n) {
            // The end point is copied rather than computed, so rounding cannot open a gap to
            // whatever continues from it.
            out.push_back(p3);
            break;
        }
        out.push_back({static_cast<int32_t>(std::lround(a * p0.x + b * p1.x + c * p2.x + d * p3.x)),
                       static_cast<int32_t>(std::lround(a * p0.y + b * p1.y + c * p2.y + d * p3.y))});
    }
}

void EllipseBeziers(double left, double top, double right, double bottom, PointFix out[13]) {
    // Distance of the control points from the quarter ends, as a fraction of the radius, that
    // makes a cubic follow a quarter circle closely.
    const double k = 0.5522847498;  // 4/3 (sqrt 2 - 1)
    const double cx = (left + right) / 2, cy = (top + bottom) / 2, rx = (right - left) / 2, ry = (bottom - top) / 2;
    // Points 0, 3, 6, 9 and 12 lie on the ellipse and the others are controls, so neighbouring
    // curves share an end point. For a box of 100 by 50, point 1 is at x 100, y 25 - 13.81 =
    // 11.19.
    const double pts[13][2] = {{cx + rx, cy}, {cx + rx, cy - k * ry}, {cx + k * rx, cy - ry},
                               {cx, cy - ry}, {cx - k * rx, cy - ry}, {cx - rx, cy - k * ry},
                               {cx - rx, cy}, {cx - rx, cy + k * ry}, {cx - k * rx, cy + ry},
                               {cx, cy + ry}, {cx + k * rx, cy + ry}, {cx + rx, cy + k * ry},
                               {cx + rx, cy}};
    for (int i = 0; i < 13; ++i)
        out[i] = {static_cast<int32_t>(std::lround(pts[i][0] * 16)), static_cast<int32_t>(std::lround(pts[i][1] * 16))};
}

// Each span is painted independently, so overlapping spans apply the operation twice, which shows
// with operations that read the destination, such as XOR.
void FillSpans(Surface& dst, std::span<const Span> spans, const Brush& brush, uint8_t rop3, const Clip& clip) {
    if (!dst.Valid()) return;
    const Rect bounds = dst.Bounds();
    std::vector<std::pair<int, int>> row;
    int rowY = INT32_MIN;
    for (const Span& s : spans) {
        // The clip intervals are kept while the row stays the same. Spans in any order work, but
        // grouping them by row saves clip lookups.
        if (s.y != rowY) {
            rowY = s.y;
            clip.Row(s.y, bounds, row);
        }
        for (const auto& [c0, c1] : row) {
            const int x0 = std::max(c0, s.x0), x1 = std::min(c1, s.x1);
            for (int x = x0; x < x1; ++x) {
                Pixel p = 0;
                // The brush is asked only when the operation depends on it: 0x55 inverts the
                // destination even under a Null brush, whereas 0xF0 skips pixels the brush leaves
                // unpainted.
                if (RopReadsPattern(rop3) && !brush.At(x, s.y, p)) continue;
                dst.Set(x, s.y, Rop3(rop3, p, 0, dst.Get(x, s.y)));
            }
        }
    }
}

}  // namespace plat::raster
