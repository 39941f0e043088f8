// The engine objects a driver's drawing entry points receive, made with the platform's builders: path
// records, clip rectangles and outlines, brush realization, colour translation and transforms.
#include <gtest/gtest.h>

#include <vector>

#include "win/plat_engine.h"

namespace {

// Engine paths use fixed point with 4 fraction bits, 16 units a pixel, so Fx(10, 0) has x = 160.
// Just whole pixels can be made this way.
POINTFIX Fx(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

// Holds a copy of the record's first point instead of the pptfx pointer, so it can still be read
// once the path is deleted.
struct Record {
    FLONG flags;
    ULONG count;
    POINTFIX first;
};

// Collects the records of a path from its beginning, whatever enumeration was under way before,
// because it restarts the path's own cursor.
std::vector<Record> Records(PATHOBJ* ppo) {
    std::vector<Record> out;
    PATHOBJ_vEnumStart(ppo);
    PATHDATA pd;
    BOOL more;
    do {
        // FALSE means that no record follows, not that this one is empty, so the data is taken
        // before the result is tested. An empty path hands back a count of 0, and its point
        // pointer is then not touched.
        more = PATHOBJ_bEnum(ppo, &pd);
        if (pd.count) out.push_back({pd.flags, pd.count, pd.pptfx[0]});
    } while (more);
    return out;
}

TEST(EnginePath, RecordsSplitAtFiguresAndCurveKinds) {
    // A closed figure of two lines and a curve, then an open polyline.
    const POINTFIX pts[] = {Fx(0, 0),  Fx(10, 0), Fx(10, 10), Fx(8, 12), Fx(2, 12),
                            Fx(0, 10), Fx(20, 0), Fx(30, 0),  Fx(30, 5)};
    // The bits of PT_CLOSEFIGURE are added to the type of a figure's last point, here the end of
    // the curve at (0, 10).
    const BYTE types[] = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO | PT_CLOSEFIGURE,
                          PT_MOVETO, PT_LINETO, PT_LINETO};
    PATHOBJ* ppo = PlatCreatePath(pts, types, 9);
    ASSERT_NE(ppo, nullptr);
    EXPECT_EQ(ppo->fl & PO_BEZIERS, static_cast<FLONG>(PO_BEZIERS));
    // A curve counts once for its three points: two lines, one curve and two lines make 5. The
    // closing edge back to (0, 0) is not counted.
    EXPECT_EQ(ppo->cCurves, 5u);
    const auto recs = Records(ppo);
    ASSERT_EQ(recs.size(), 3u);
    // The begin flag comes without the end flag, since the figure goes on into the curve's record.
    EXPECT_EQ(recs[0].flags & (PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS), static_cast<FLONG>(PD_BEGINSUBPATH));
    EXPECT_EQ(recs[0].count, 3u) << "the start point and two lines";
    EXPECT_EQ(recs[1].flags, static_cast<FLONG>(PD_BEZIERS | PD_ENDSUBPATH | PD_CLOSEFIGURE));
    EXPECT_EQ(recs[1].count, 3u);
    // The curve's record starts at its first control point, (8, 12). The point it sets out from,
    // (10, 10), was the last one of the record before.
    EXPECT_EQ(recs[1].first.x, 8 * 16);
    EXPECT_EQ(recs[2].flags & (PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE),
              static_cast<FLONG>(PD_BEGINSUBPATH | PD_ENDSUBPATH));
    EXPECT_EQ(recs[2].count, 3u);
    RECTFX b;
    PATHOBJ_vGetBounds(ppo, &b);
    EXPECT_EQ(b.xLeft, 0);
    EXPECT_EQ(b.xRight, 30 * 16);
    // The bounds take in control points: the curve from y = 10 with controls at 12 rises no
    // further than 11.5, yet the bottom is 12.
    EXPECT_EQ(b.yBottom, 12 * 16);
    // Enumeration starts over.
    EXPECT_EQ(Records(ppo).size(), 3u);
    EngDeletePath(ppo);
}

TEST(EnginePath, BuildersAndBadInput) {
    PATHOBJ* ppo = EngCreatePath();
    ASSERT_TRUE(PATHOBJ_bMoveTo(ppo, Fx(1, 1)));
    POINTFIX line[] = {Fx(5, 1), Fx(5, 5)};
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(ppo, line, 2));
    // The refused call must leave the path as it was, as the figure is then closed and its records
    // counted below.
    EXPECT_FALSE(PATHOBJ_bPolyBezierTo(ppo, line, 2)) << "curves come in threes";
    ASSERT_TRUE(PATHOBJ_bCloseFigure(ppo));
    // Drawing on after a close starts a new figure at the closed one's start.
    POINTFIX more[] = {Fx(9, 9)};
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(ppo, more, 1));
    const auto recs = Records(ppo);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_TRUE(recs[0].flags & PD_CLOSEFIGURE);
    // The second figure's first point is Fx(1, 1), whose x is 16, so the builder put in a start
    // point that no call here gave it.
    EXPECT_EQ(recs[1].first.x, 16);
    EngDeletePath(ppo);
    // An empty path has one empty record.
    PATHOBJ* empty = PlatCreatePath(nullptr, nullptr, 0);
    // Starts with a count of 1 so that the 0 seen afterwards must have been written by the call.
    PATHDATA pd{1, 1, nullptr};
    EXPECT_FALSE(PATHOBJ_bEnum(empty, &pd));
    EXPECT_EQ(pd.count, 0u);
    EngDeletePath(empty);
    // A single curve point cannot make up a curve, so the whole array is refused and no path is
    // returned.
    const BYTE bad[] = {PT_MOVETO, PT_BEZIERTO};
    const POINTFIX two[] = {Fx(0, 0), Fx(1, 1)};
    EXPECT_EQ(PlatCreatePath(two, bad, 2), nullptr);
    // A zeroed PATHOBJ that no builder made has to be turned down with an error, not enumerated.
    PATHOBJ forged{};
    EXPECT_FALSE(PATHOBJ_bEnum(&forged, &pd));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(EngineClip, ComplexityEnumerationAndOutline) {
    const RECTL one[] = {{10, 10, 50, 40}};
    const RECTL three[] = {{0, 0, 10, 10}, {20, 0, 30, 10}, {0, 20, 10, 30}};
    CLIPOBJ* rect = PlatCreateClip(one, 1, nullptr, 0);
    CLIPOBJ* complex = PlatCreateClip(three, 3, nullptr, 0);
    CLIPOBJ* again = PlatCreateClip(three, 3, nullptr, 0);
    const RECTL page{0, 0, 100, 100};
    // No rectangles but a bounding page gives a trivial clip, one that cuts nothing off inside its
    // bounds.
    CLIPOBJ* trivial = PlatCreateClip(nullptr, 0, &page, 0);
    ASSERT_TRUE(rect && complex && again && trivial);
    EXPECT_EQ(rect->iDComplexity, DC_RECT);
    EXPECT_EQ(rect->rclBounds.right, 50);
    EXPECT_EQ(complex->iDComplexity, DC_COMPLEX);
    // FC_RECT4 stands for at most four rectangles, and there are three here.
    EXPECT_EQ(complex->iFComplexity, FC_RECT4);
    EXPECT_EQ(complex->rclBounds.bottom, 30);
    EXPECT_EQ(trivial->iDComplexity, DC_TRIVIAL);
    // A driver can keep work done for a region under this number, so it must be nonzero, the same
    // for equal regions and different for others. It follows the rectangles and not the object, as
    // complex and again are two objects.
    EXPECT_NE(rect->iUniq, 0u);
    EXPECT_EQ(complex->iUniq, again->iUniq) << "the same rectangles, the same number";
    EXPECT_NE(complex->iUniq, rect->iUniq);

    // Two rectangles at a time: the enumeration goes on until all are out.
    ASSERT_EQ(CLIPOBJ_cEnumStart(complex, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0), 3u);
    // With a limit of 2 and three rectangles the count is given as 0xFFFFFFFF, meaning more than
    // the limit. The enumeration is set up all the same and the limit does not shorten it.
    EXPECT_EQ(CLIPOBJ_cEnumStart(complex, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 2), 0xFFFFFFFFu);
    // Has the shape the enumeration fills, a count and then the rectangles. Its 36 bytes hold 4 +
    // 2 * 16, so the three rectangles come as two and then one.
    struct {
        ULONG c;
        RECTL arcl[2];
    } buf;
    std::vector<RECTL> seen;
    BOOL more;
    do {
        // The last batch arrives together with FALSE, so its rectangles are added before the loop
        // is left.
        more = CLIPOBJ_bEnum(complex, sizeof buf, reinterpret_cast<ULONG*>(&buf));
        seen.insert(seen.end(), buf.arcl, buf.arcl + buf.c);
    } while (more);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].left, 20);
    EXPECT_EQ(seen[2].top, 20);
    // Starting again in the other direction drops the old position, so the first batch begins with
    // the rectangle at the bottom.
    CLIPOBJ_cEnumStart(complex, TRUE, CT_RECTANGLES, CD_LEFTUP, 0);
    CLIPOBJ_bEnum(complex, sizeof buf, reinterpret_cast<ULONG*>(&buf));
    EXPECT_EQ(buf.arcl[0].top, 20) << "bottom first";

    PATHOBJ* outline = CLIPOBJ_ppoGetPath(complex);
    const auto recs = Records(outline);
    ASSERT_EQ(recs.size(), 3u);
    // A rectangle becomes one closed figure of four corners, the fourth edge being left to the
    // close flag.
    EXPECT_EQ(recs[0].count, 4u);
    EXPECT_TRUE(recs[0].flags & PD_CLOSEFIGURE);
    EngDeletePath(outline);
    for (CLIPOBJ* c : {rect, complex, again, trivial}) PlatDeleteClip(c);
}

// The same triangle is clipped in both fill modes. Alternate mode hands the figure back as given,
// while winding mode hands back an outline built from the rows of pixels inside.
TEST(EngineClip, PathClipKeepsItsFiguresInAlternateMode) {
    const POINTFIX pts[] = {Fx(0, 0), Fx(40, 0), Fx(0, 40)};
    const BYTE types[] = {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
    PATHOBJ* tri = PlatCreatePath(pts, types, 3);
    CLIPOBJ* alt = PlatCreateClipFromPath(tri, FP_ALTERNATEMODE, 0);
    CLIPOBJ* wind = PlatCreateClipFromPath(tri, FP_WINDINGMODE, 0);
    ASSERT_TRUE(alt && wind);
    EXPECT_EQ(alt->iDComplexity, DC_COMPLEX);
    // In row 0 the centre of pixel 39 is (39.5, 0.5), exactly on the slanted edge x + y = 40, and
    // does not count as inside. Pixel 38 is the last one in, so the exclusive right edge is 39.
    EXPECT_EQ(alt->rclBounds.right, 39) << "pixels whose centres are inside";
    PATHOBJ* a = CLIPOBJ_ppoGetPath(alt);
    const auto figure = Records(a);
    ASSERT_EQ(figure.size(), 1u);
    EXPECT_EQ(figure[0].count, 3u);
    PATHOBJ* w = CLIPOBJ_ppoGetPath(wind);
    EXPECT_GT(Records(w).size(), 10u) << "the interior's rows";
    EngDeletePath(a);
    EngDeletePath(w);
    PlatDeleteClip(alt);
    PlatDeleteClip(wind);
    EngDeletePath(tri);
}

// Every point of a path with the flags of the record it came in, in enumeration order.
std::vector<std::pair<POINTFIX, FLONG>> AllPoints(PATHOBJ* ppo) {
    std::vector<std::pair<POINTFIX, FLONG>> out;
    PATHOBJ_vEnumStart(ppo);
    PATHDATA pd;
    BOOL more;
    do {
        more = PATHOBJ_bEnum(ppo, &pd);
        // Points take the flags of their whole record, so a close flag shows on the first point of
        // a record as well as on its last.
        for (ULONG i = 0; i < pd.count; ++i) out.push_back({pd.pptfx[i], pd.flags});
    } while (more);
    return out;
}

// Compares member by member, flags included, so two paths with equal points but differently
// flagged records are not the same.
bool SamePoints(const std::vector<std::pair<POINTFIX, FLONG>>& a, const std::vector<std::pair<POINTFIX, FLONG>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].first.x != b[i].first.x || a[i].first.y != b[i].first.y || a[i].second != b[i].second) return false;
    return true;
}

TEST(EnginePath, ALongPathBuiltPieceByPieceIsTheWholePath) {
    // Figures of lines and curves, some closed, 30,000 points in all.
    std::vector<POINTFIX> pts;
    std::vector<BYTE> types;
    ULONG curves = 0;
    // The figures have 300 points each. Even ones are 299 lines; odd ones are 99 curves and then
    // two lines, as i = 298 leaves no room for three more points.
    for (int f = 0; f < 100; ++f) {
        pts.push_back(Fx(f, 0));
        types.push_back(PT_MOVETO);
        for (int i = 1; i < 300; ++i) {
            pts.push_back(Fx(f + i, i % 7));
            if (f % 2 && i + 2 < 300) {
                pts.push_back(Fx(f + i, i % 5));
                pts.push_back(Fx(f + i, i % 3));
                types.insert(types.end(), 3, PT_BEZIERTO);
                i += 2;
            } else {
                types.push_back(PT_LINETO);
            }
            // Counts a curve once for its three points, as cCurves does: 50 * 299 + 50 * 101 =
            // 20,000 in all.
            ++curves;
        }
        // The last point of a figure is a line's end in both kinds, so the flag lands on a line.
        if (f % 3 == 0) types.back() |= PT_CLOSEFIGURE;
    }
    PATHOBJ* whole = PlatCreatePath(pts.data(), types.data(), static_cast<ULONG>(pts.size()));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->cCurves, curves);
    EXPECT_EQ(whole->fl & PO_BEZIERS, static_cast<FLONG>(PO_BEZIERS));

    // The same figures through the builders, each run of one kind in one call.
    PATHOBJ* built = EngCreatePath();
    for (size_t i = 0; i < pts.size();) {
        // The close flag is taken off before comparing, or the last point of a closed figure would
        // look like another kind.
        const BYTE kind = types[i] & ~PT_CLOSEFIGURE;
        size_t end = i + 1;
        // A move is added alone. A run of lines or curves goes on while the kind stays the same
        // and stops after a point that closes its figure, so that the close can be made right
        // there.
        if (kind != PT_MOVETO)
            while (end < pts.size() && (types[end] & ~PT_CLOSEFIGURE) == kind && !(types[end - 1] & PT_CLOSEFIGURE))
                ++end;
        const ULONG n = static_cast<ULONG>(end - i);
        const BOOL added = kind == PT_MOVETO   ? PATHOBJ_bMoveTo(built, pts[i])
                           : kind == PT_LINETO ? PATHOBJ_bPolyLineTo(built, &pts[i], n)
                                               : PATHOBJ_bPolyBezierTo(built, &pts[i], n);
        ASSERT_TRUE(added);
        // True when there is nothing to close or when the close succeeded; the builder is not
        // called for an open run.
        const BOOL closed = !(types[end - 1] & PT_CLOSEFIGURE) || PATHOBJ_bCloseFigure(built);
        ASSERT_TRUE(closed);
        i = end;
    }
    EXPECT_EQ(built->cCurves, curves);
    // The flags word has to match as a whole, so a path put together by calls looks to a driver
    // like one made at once.
    EXPECT_EQ(built->fl, whole->fl);
    const auto a = AllPoints(whole), b = AllPoints(built);
    EXPECT_EQ(a.size(), pts.size());
    EXPECT_TRUE(SamePoints(a, b));
    EngDeletePath(whole);
    EngDeletePath(built);
}

TEST(EngineClip, TheClipPathIsTheSameEachTimeItIsAskedFor) {
    // Two triangles and a square of a path clip (alternate mode keeps the figures), and rectangles.
    const POINTFIX pts[] = {Fx(0, 0),   Fx(40, 0),  Fx(0, 40),  Fx(50, 50), Fx(90, 50),
                            Fx(50, 90), Fx(10, 60), Fx(30, 60), Fx(30, 80), Fx(10, 80)};
    const BYTE types[] = {
        PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE, PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE, PT_MOVETO,
        PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
    PATHOBJ* shape = PlatCreatePath(pts, types, 10);
    CLIPOBJ* clip = PlatCreateClipFromPath(shape, FP_ALTERNATEMODE, 0);
    const RECTL three[] = {{0, 0, 10, 10}, {20, 0, 30, 10}, {0, 20, 10, 30}};
    CLIPOBJ* rects = PlatCreateClip(three, 3, nullptr, 0);
    ASSERT_TRUE(clip && rects);

    PATHOBJ* first = CLIPOBJ_ppoGetPath(clip);
    const auto expected = AllPoints(shape);
    const auto got = AllPoints(first);
    EXPECT_TRUE(SamePoints(got, expected)) << "the figures as they were given, closed";
    // Two lines for each triangle and three for the square, the closing edges not counted: 2 + 2 +
    // 3 = 7.
    EXPECT_EQ(first->cCurves, 7u);
    for (int again = 0; again < 3; ++again) {
        PATHOBJ* next = CLIPOBJ_ppoGetPath(clip);
        EXPECT_TRUE(SamePoints(AllPoints(next), got));
        EXPECT_EQ(next->cCurves, first->cCurves);
        EngDeletePath(next);
    }
    // A path handed out is the driver's: changing it leaves the clip's own path as it was.
    POINTFIX extra[] = {Fx(99, 99)};
    // Only first is changed. The points in got were copied out earlier, so they still show the
    // clip's path as it was.
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(first, extra, 1));
    PATHOBJ* after = CLIPOBJ_ppoGetPath(clip);
    EXPECT_TRUE(SamePoints(AllPoints(after), got));
    EngDeletePath(after);
    EngDeletePath(first);

    PATHOBJ* r1 = CLIPOBJ_ppoGetPath(rects);
    PATHOBJ* r2 = CLIPOBJ_ppoGetPath(rects);
    const auto boxes = AllPoints(r1);
    ASSERT_EQ(boxes.size(), 12u) << "four corners a rectangle";
    // Corners 0 to 3 belong to the first rectangle, so index 4 is the start of the second, at x =
    // 20.
    EXPECT_EQ(boxes[4].first.x, 20 * 16);
    EXPECT_TRUE(boxes[3].second & PD_CLOSEFIGURE);
    // Three lines for each of the three rectangles, the fourth edges being closes.
    EXPECT_EQ(r1->cCurves, 9u);
    EXPECT_TRUE(SamePoints(AllPoints(r2), boxes));
    // Asked in turns, each clip still gives its own path.
    PATHOBJ* turn = CLIPOBJ_ppoGetPath(clip);
    EXPECT_TRUE(SamePoints(AllPoints(turn), got));
    EngDeletePath(turn);
    // A clip made after another is gone gives its own rectangles, wherever it lies.
    for (LONG shift = 1; shift <= 3; ++shift) {
        // The coordinates change with each pass, and the clip is deleted at its end, so the next
        // may get the same address. A path remembered by address alone would then show the old
        // shift.
        const RECTL moved[] = {{shift, 0, 10, 10}, {20, 0, 30 + shift, 10}};
        CLIPOBJ* next = PlatCreateClip(moved, 2, nullptr, 0);
        PATHOBJ* path = CLIPOBJ_ppoGetPath(next);
        const auto pts = AllPoints(path);
        ASSERT_EQ(pts.size(), 8u);
        EXPECT_EQ(pts[0].first.x, shift * 16);
        // Index 5 is the second corner of the second rectangle, at its right edge: 31 * 16 = 496
        // on the first pass.
        EXPECT_EQ(pts[5].first.x, (30 + shift) * 16);
        EngDeletePath(path);
        PlatDeleteClip(next);
    }
    EngDeletePath(r1);
    EngDeletePath(r2);
    PlatDeleteClip(clip);
    PlatDeleteClip(rects);
    EngDeletePath(shape);

    // A clip of 400 rectangles in a checkerboard, given in no order: enumerated in each direction.
    std::vector<RECTL> board;
    // Runs from the last square to the first, so the input is the reverse of right-down order. For
    // i = 21, row is 1 and col is 3, which gives the square from (30, 10) to (40, 20).
    for (LONG i = 399; i >= 0; --i) {
        const LONG row = i / 20, col = (i % 20) * 2 + row % 2;
        board.push_back({col * 10, row * 10, col * 10 + 10, row * 10 + 10});
    }
    CLIPOBJ* many = PlatCreateClip(board.data(), static_cast<ULONG>(board.size()), nullptr, 0);
    ASSERT_NE(many, nullptr);
    // Reads the whole clip in batches of seven. As 400 is 57 * 7 + 1, the last batch holds a
    // single rectangle and a lost remainder would show in the size.
    auto enumerate = [many](ULONG direction) {
        std::vector<RECTL> out;
        EXPECT_EQ(CLIPOBJ_cEnumStart(many, TRUE, CT_RECTANGLES, direction, 0), 400u);
        struct {
            ULONG c;
            RECTL arcl[7];
        } buf;
        BOOL more;
        do {
            more = CLIPOBJ_bEnum(many, sizeof buf, reinterpret_cast<ULONG*>(&buf));
            out.insert(out.end(), buf.arcl, buf.arcl + buf.c);
        } while (more);
        return out;
    };
    const std::vector<RECTL> down = enumerate(CD_RIGHTDOWN), up = enumerate(CD_LEFTUP), any = enumerate(CD_ANY);
    ASSERT_EQ(down.size(), 400u);
    ASSERT_EQ(up.size(), 400u);
    // Index i falls in row i / 20, and odd rows are set one square to the right. The reverse
    // direction must be the exact mirror, and CD_ANY is held to the right-down order.
    for (size_t i = 0; i < down.size(); ++i) {
        EXPECT_EQ(down[i].top, static_cast<LONG>(i / 20) * 10);
        EXPECT_EQ(down[i].left, static_cast<LONG>((i % 20) * 2 + (i / 20) % 2) * 10);
        EXPECT_EQ(up[i].left, down[399 - i].left) << "bottom first, right to left";
        EXPECT_EQ(up[i].top, down[399 - i].top);
        EXPECT_EQ(any[i].left, down[i].left);
    }
    PlatDeleteClip(many);
}

// What the callback saw last and how often it ran. It is reset before each part of the test, and
// fail tells the callback to give up.
struct Realized {
    int calls = 0;
    ULONG hatch = 0;
    ULONG fore = 0, back = 0;
    LONG patternWidth = 0;
    bool fail = false;
};
// Global because the callback's parameters have no place for the test's own data.
Realized g_realized;

// Stands in for a driver's realization: it notes its arguments, then allocates the block that
// BRUSHOBJ_pvGetRbrush is to return. Index 1 of the translation is the foreground and 0 the
// background.
BOOL APIENTRY RecordRealize(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* pxlo, ULONG iHatch) {
    ++g_realized.calls;
    g_realized.hatch = iHatch;
    g_realized.fore = XLATEOBJ_iXlate(pxlo, 1);
    g_realized.back = XLATEOBJ_iXlate(pxlo, 0);
    g_realized.patternWidth = pattern ? pattern->sizlBitmap.cx : 0;
    // Fails after the arguments are noted but before a block is allocated, so a failed call still
    // counts.
    if (g_realized.fail) return FALSE;
    auto* block = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, 56));
    if (!block) return FALSE;
    block[0] = 1;
    return TRUE;
}

TEST(EngineBrush, HatchesAndPatternsAreRealizedOnceOnDemand) {
    g_realized = {};
    PLATBRUSHDESC hatch{PLATBRUSH_HATCH, RGB(255, 0, 0), RGB(255, 255, 255), HS_BDIAGONAL, nullptr,
                        nullptr,         nullptr,        RecordRealize};
    BRUSHOBJ* bo = PlatCreateBrush(&hatch);
    ASSERT_NE(bo, nullptr);
    // All bits set means the brush has no single colour and must be realized before it is used.
    EXPECT_EQ(bo->iSolidColor, 0xFFFFFFFFu);
    auto* rb = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(bo));
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb[0], 1u);
    // The same pointer and a call count of 1 show that the first block was kept.
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(bo), rb);
    EXPECT_EQ(g_realized.calls, 1);
    EXPECT_EQ(g_realized.hatch, static_cast<ULONG>(HS_BDIAGONAL));
    EXPECT_EQ(g_realized.fore, RGB(255, 0, 0));
    EXPECT_EQ(g_realized.back, RGB(255, 255, 255));
    // A hatch reaches the callback as a pattern bitmap 8 pixels wide as well as by its index.
    EXPECT_EQ(g_realized.patternWidth, 8);
    PlatDeleteBrush(bo);

    // A pattern whose realization fails is not tried again.
    g_realized = {};
    g_realized.fail = true;
    HSURF h = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{16, 4}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr));
    SURFOBJ* so = EngLockSurface(h);
    const ULONG table[] = {RGB(0, 0, 0), RGB(9, 9, 9)};
    XLATEOBJ* xlo = PlatCreateXlate(PAL_INDEXED, table, 2, 0, 0, 0);
    PLATBRUSHDESC pattern{PLATBRUSH_PATTERN, 0, 0, 0, so, xlo, nullptr, RecordRealize};
    bo = PlatCreateBrush(&pattern);
    ASSERT_NE(bo, nullptr);
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(bo), nullptr);
    // The second request is also null with the count still at 1, so the failure is remembered.
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(bo), nullptr);
    EXPECT_EQ(g_realized.calls, 1);
    EXPECT_EQ(g_realized.fore, RGB(9, 9, 9));
    EXPECT_EQ(g_realized.patternWidth, 16);
    // The brush goes before the translation and the surface it was given, and the surface is
    // unlocked before it is deleted.
    PlatDeleteBrush(bo);
    PlatDeleteXlate(xlo);
    EngUnlockSurface(so);
    EngDeleteSurface(h);

    PLATBRUSHDESC solid{PLATBRUSH_SOLID, RGB(1, 2, 3), 0, 0, nullptr, nullptr, nullptr, nullptr};
    bo = PlatCreateBrush(&solid);
    EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(bo), RGB(1, 2, 3));
    // A solid brush without a callback has no realization to give; its colour is all there is.
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(bo), nullptr);
    PlatDeleteBrush(bo);
    BRUSHOBJ forged{};
    EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(&forged, 16), nullptr);
}

TEST(EngineXlate, SourceKindsToDeviceColours) {
    const ULONG table[] = {0x112233, 0x445566};
    XLATEOBJ* indexed = PlatCreateXlate(PAL_INDEXED, table, 2, 0, 0, 0);
    XLATEOBJ* bgr = PlatCreateXlate(PAL_BGR, nullptr, 0, 0, 0, 0);
    XLATEOBJ* rgb565 = PlatCreateXlate(PAL_BITFIELDS, nullptr, 0, 0xF800, 0x07E0, 0x001F);
    // An index past the two-entry table gives 0, and a null translation returns its input. For the
    // BGR source 0x0000FF has its low byte as blue, and the 5-bit red of 0xF800 widens to a full
    // 255.
    struct Case {
        XLATEOBJ* x;
        ULONG in, out;
    } cases[] = {
        {indexed, 1, 0x445566},           {indexed, 7, 0},
        {bgr, 0x0000FF, RGB(0, 0, 255)},  {bgr, 0xFF0000, RGB(255, 0, 0)},
        {rgb565, 0xF800, RGB(255, 0, 0)}, {rgb565, 0x07E0, RGB(0, 255, 0)},
        {nullptr, 0x123, 0x123},
    };
    for (const auto& c : cases) EXPECT_EQ(XLATEOBJ_iXlate(c.x, c.in), c.out) << c.in;
    EXPECT_EQ(indexed->flXlate & XO_TABLE, static_cast<FLONG>(XO_TABLE));
    EXPECT_EQ(indexed->cEntries, 2u);
    EXPECT_EQ(indexed->pulXlate[0], 0x112233u);
    ULONG pal[4];
    // Room for four entries, but the two the table has are copied and counted.
    EXPECT_EQ(XLATEOBJ_cGetPalette(indexed, XO_SRCPALETTE, 4, pal), 2u);
    EXPECT_EQ(pal[1], 0x445566u);
    // A table of three entries cannot be made from a null pointer.
    EXPECT_EQ(PlatCreateXlate(PAL_INDEXED, nullptr, 3, 0, 0, 0), nullptr);
    for (XLATEOBJ* x : {indexed, bgr, rgb565}) PlatDeleteXlate(x);
}

TEST(EngineXform, KindsAndApplication) {
    // In the order m11, m12, m21, m22, dx, dy: scale doubles x and triples y, and general is a
    // quarter turn with a shift.
    const XFORML scale{2, 0, 0, 3, 0, 0}, general{0, 1, -1, 0, 5, 5}, offset{1, 0, 0, 1, 4, 0};
    struct Case {
        const XFORML* m;
        ULONG kind;
    } cases[] = {{nullptr, GX_IDENTITY}, {&offset, GX_OFFSET}, {&scale, GX_SCALE}, {&general, GX_GENERAL}};
    for (const auto& c : cases) {
        XFORMOBJ* x = PlatCreateXform(c.m);
        EXPECT_EQ(XFORMOBJ_iGetXform(x, nullptr), c.kind);
        PlatDeleteXform(x);
    }
    XFORMOBJ* x = PlatCreateXform(&scale);
    POINTL in[] = {{10, 10}};
    POINTFIX fx[1];
    // (10, 10) becomes (20, 30) and is then given in sixteenths, (320, 480). The inverse below
    // takes 320 back to 10.
    ASSERT_TRUE(XFORMOBJ_bApplyXform(x, XF_LTOFX, 1, in, fx));
    EXPECT_EQ(fx[0].x, 20 * 16);
    EXPECT_EQ(fx[0].y, 30 * 16);
    POINTL back[1];
    ASSERT_TRUE(XFORMOBJ_bApplyXform(x, XF_INV_FXTOL, 1, fx, back));
    EXPECT_EQ(back[0].x, 10);
    XFORML got;
    XFORMOBJ_iGetXform(x, &got);
    EXPECT_EQ(got.eM22, 3.0f);
    PlatDeleteXform(x);
}

}  // namespace
