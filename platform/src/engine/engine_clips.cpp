// Clip objects: the complexity and bounds GDI gives a drawing's clip, the enumeration of its rectangles,
// its outline as a path, and the clip builders of tests.
#include <algorithm>
#include <memory>
#include <mutex>

#include "draw_engine.h"
#include "win/gdi.h"
#include "win/plat_engine.h"

namespace plat::gdi {
namespace {

// The same rectangles give the same number (the region's hash): a driver that keeps the last clip by
// iUniq then sees an unchanged clip, whichever call made it.
void Describe(EngineClip& out, const Region& visible) {
    const std::shared_ptr<const Region::Summary> summary = visible.Summarize();
    const size_t n = summary->rects.size();
    out.rectList = std::shared_ptr<const std::vector<RECTL>>(summary, &summary->rects);
    out.co.rclBounds = summary->bounds;
    out.co.iDComplexity = n == 1 ? DC_RECT : DC_COMPLEX;
    out.co.iFComplexity = n == 1 ? FC_RECT : n <= 4 ? FC_RECT4 : FC_COMPLEX;
    out.co.iMode = TC_RECTANGLES;
    out.co.fjOptions = 0;
    out.co.iUniq = summary->hash;
    out.outline = out.co.iDComplexity == DC_COMPLEX ? visible.outline : nullptr;
    out.enumerated = nullptr;  // an enumeration starts over on the new rectangles
    out.cursor = 0;
}

}  // namespace

bool MakeClip(EngineClip& out, const Region* clip, const RECTL& surface) {
    if (!clip || clip->ContainsRect(surface)) {
        out.rectList.reset();
        out.outline.reset();
        out.co = CLIPOBJ{0, surface, DC_TRIVIAL, FC_RECT, TC_RECTANGLES, 0};
        out.enumerated = nullptr;
        out.cursor = 0;
        return true;
    }
    if (clip->empty()) return false;
    // A clip that lies on the surface is its own visible part, outline and all: nothing to cut.
    const RECTL b = clip->Bounds();
    if (b.left >= surface.left && b.top >= surface.top && b.right <= surface.right && b.bottom <= surface.bottom) {
        Describe(out, *clip);
        return true;
    }
    Region visible = Region::Combine(*clip, Region::FromRect(surface), RGN_AND);
    if (visible.empty()) return false;
    Describe(out, visible);
    return true;
}

bool MakeAreaClip(EngineClip& out, const Region& area) {
    if (area.empty()) return false;
    Describe(out, area);
    return true;
}

}  // namespace plat::gdi

using namespace plat::gdi;

namespace {

std::vector<RECTL> Ordered(const std::vector<RECTL>& rects, ULONG direction) {
    std::vector<RECTL> out = rects;
    const bool up = direction == CD_RIGHTUP || direction == CD_LEFTUP;
    const bool left = direction == CD_LEFTDOWN || direction == CD_LEFTUP;
    std::stable_sort(out.begin(), out.end(), [&](const RECTL& a, const RECTL& b) {
        if (a.top != b.top) return up ? a.top > b.top : a.top < b.top;
        return left ? a.left > b.left : a.left < b.left;
    });
    return out;
}

}  // namespace

// The rectangles are kept top to bottom and left to right: that direction, and any, needs no sorting.
WINPLAT_API ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit) {
    (void)bAll;
    EngineClip* c = EngineClip::Of(pco);
    if (!c || iType != CT_RECTANGLES || iDirection > CD_ANY) return Invalid<ULONG>(0);
    if (c->co.iDComplexity == DC_TRIVIAL) {
        c->order = std::vector<RECTL>{c->co.rclBounds};
        c->enumerated = &c->order;
    } else if (iDirection == CD_RIGHTDOWN || iDirection == CD_ANY) {
        c->enumerated = &c->rects();
    } else {
        c->order = Ordered(c->rects(), iDirection);
        c->enumerated = &c->order;
    }
    c->cursor = 0;
    const ULONG count = static_cast<ULONG>(c->enumerated->size());
    return cLimit && count > cLimit ? 0xFFFFFFFFu : count;
}

WINPLAT_API BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
    EngineClip* c = EngineClip::Of(pco);
    if (!c || !pul || cj < sizeof(ULONG)) return Invalid(FALSE);
    auto* er = reinterpret_cast<ENUMRECTS*>(pul);
    const size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
    size_t n = 0;
    static const std::vector<RECTL> kNone;
    const std::vector<RECTL>& from = c->enumerated ? *c->enumerated : kNone;
    while (n < room && c->cursor < from.size()) er->arcl[n++] = from[c->cursor++];
    er->c = static_cast<ULONG>(n);
    return c->cursor < from.size() ? TRUE : FALSE;
}

namespace {

// A clip's path as handed out: points, kinds and the counts of the PATHOBJ.
struct ClipPath {
    std::vector<POINTFIX> points;
    std::vector<BYTE> types;
    FLONG fl = 0;
    ULONG curves = 0;
};

// Built in one go, each figure closed on its last point.
std::shared_ptr<const ClipPath> BuildClipPath(const EngineClip& c) {
    auto out = std::make_shared<ClipPath>();
    auto figure = [&out](const POINTFIX* pts, size_t n) {
        out->points.insert(out->points.end(), pts, pts + n);
        out->types.push_back(kPtMoveTo);
        out->types.insert(out->types.end(), n - 1, kPtLineTo);
        out->types.back() |= kPtClose;
        out->curves += static_cast<ULONG>(n - 1);
    };
    if (c.outline) {
        size_t total = 0;
        for (const auto& f : *c.outline) total += f.size() >= 2 ? f.size() : 0;
        out->points.reserve(total);
        out->types.reserve(total);
        for (const auto& f : *c.outline)
            if (f.size() >= 2) figure(f.data(), f.size());
    } else {
        const std::vector<RECTL> trivial{c.co.rclBounds};
        const std::vector<RECTL>& rects = c.co.iDComplexity == DC_TRIVIAL ? trivial : c.rects();
        out->points.reserve(4 * rects.size());
        out->types.reserve(4 * rects.size());
        for (const RECTL& r : rects) {
            const POINTFIX corners[4] = {{r.left * 16, r.top * 16},
                                         {r.right * 16, r.top * 16},
                                         {r.right * 16, r.bottom * 16},
                                         {r.left * 16, r.bottom * 16}};
            figure(corners, 4);
        }
    }
    return out;
}

// The path of the clip state drawn last: a driver asks for it with every fill while the clip stays.
// Keyed by the outline or rectangles it was built from, which live as long as that clip state.
std::mutex g_lastPathLock;
std::weak_ptr<const void> g_lastSource;
std::shared_ptr<const ClipPath> g_lastPath;

std::shared_ptr<const ClipPath> PathOf(const EngineClip& c) {
    std::shared_ptr<const void> source;
    if (c.outline)
        source = c.outline;
    else if (c.co.iDComplexity != DC_TRIVIAL)
        source = c.rectList;
    if (!source) return BuildClipPath(c);
    std::lock_guard<std::mutex> lock(g_lastPathLock);
    if (g_lastPath && g_lastSource.lock() == source) return g_lastPath;
    g_lastPath = BuildClipPath(c);
    g_lastSource = source;
    return g_lastPath;
}

}  // namespace

// The path handed out is the driver's own copy; its cost stays linear in the clip's size.
WINPLAT_API PATHOBJ* APIENTRY CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
    EngineClip* c = EngineClip::Of(pco);
    if (!c) return Invalid<PATHOBJ*>(nullptr);
    const std::shared_ptr<const ClipPath> built = PathOf(*c);
    auto* p = new EnginePath;
    p->heap = true;
    p->points = built->points;
    p->types = built->types;
    p->po.fl = built->fl;
    p->po.cCurves = built->curves;
    return &p->po;
}

WINPLAT_API CLIPOBJ* APIENTRY PlatCreateClip(const RECTL* rects, ULONG count, const RECTL* trivialBounds, ULONG iUniq) {
    if (count && !rects) return Invalid<CLIPOBJ*>(nullptr);
    auto* c = new EngineClip;
    if (count == 0) {
        c->co =
            CLIPOBJ{iUniq, trivialBounds ? *trivialBounds : RECTL{0, 0, 0, 0}, DC_TRIVIAL, FC_RECT, TC_RECTANGLES, 0};
        return &c->co;
    }
    // Joined pairwise, so that n rectangles cost n log n and not a join of each into the growing whole.
    std::vector<Region> parts;
    parts.reserve(count);
    for (ULONG i = 0; i < count; ++i) parts.push_back(Region::FromRect(rects[i]));
    while (parts.size() > 1) {
        std::vector<Region> joined;
        joined.reserve((parts.size() + 1) / 2);
        for (size_t i = 0; i + 1 < parts.size(); i += 2)
            joined.push_back(Region::Combine(parts[i], parts[i + 1], RGN_OR));
        if (parts.size() % 2) joined.push_back(std::move(parts.back()));
        parts = std::move(joined);
    }
    const Region all = std::move(parts.front());
    if (all.empty()) {
        delete c;
        return Invalid<CLIPOBJ*>(nullptr);
    }
    MakeAreaClip(*c, all);
    if (iUniq) c->co.iUniq = iUniq;
    return &c->co;
}

WINPLAT_API CLIPOBJ* APIENTRY PlatCreateClipFromPath(PATHOBJ* ppo, FLONG fillMode, ULONG iUniq) {
    EnginePath* p = EnginePath::Of(ppo);
    if (!p || (fillMode != FP_ALTERNATEMODE && fillMode != FP_WINDINGMODE)) return Invalid<CLIPOBJ*>(nullptr);
    DevicePath dp;
    for (size_t i = 0; i < p->points.size(); ++i) {
        const DPoint d{p->points[i].x / 16.0, p->points[i].y / 16.0};
        const BYTE k = p->types[i] & ~kPtClose;
        if (k == kPtBezierTo && i + 2 < p->points.size()) {
            dp.BezierTo(d, {p->points[i + 1].x / 16.0, p->points[i + 1].y / 16.0},
                        {p->points[i + 2].x / 16.0, p->points[i + 2].y / 16.0});
            i += 2;
        } else if (k == kPtMoveTo) {
            dp.MoveTo(d);
        } else {
            dp.LineTo(d);
        }
        if (p->types[i] & kPtClose) dp.Close();
    }
    Region rgn = Region::FromPolygons(dp.Flattened(), fillMode == FP_WINDINGMODE ? WINDING : ALTERNATE);
    if (rgn.empty()) return Invalid<CLIPOBJ*>(nullptr);
    if (fillMode == FP_ALTERNATEMODE) {
        auto outline = std::make_shared<std::vector<std::vector<POINTFIX>>>();
        for (const auto& figure : dp.Flattened()) {
            outline->emplace_back();
            for (const DPoint& q : figure) outline->back().push_back(POINTFIX{ToFix(q.x), ToFix(q.y)});
        }
        rgn.outline = outline;
    }
    auto* c = new EngineClip;
    MakeAreaClip(*c, rgn);
    c->co.iDComplexity = DC_COMPLEX;
    c->outline = rgn.outline;
    if (iUniq) c->co.iUniq = iUniq;
    return &c->co;
}

WINPLAT_API VOID APIENTRY PlatDeleteClip(CLIPOBJ* pco) { delete EngineClip::Of(pco); }
