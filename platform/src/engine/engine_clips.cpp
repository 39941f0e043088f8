// Clip objects: the complexity and bounds GDI gives a drawing's clip, the enumeration of its rectangles,
// its outline as a path, and the clip builders of tests.
#include <algorithm>

#include "draw_engine.h"
#include "win/gdi.h"
#include "win/plat_engine.h"

namespace plat::gdi {
namespace {

// The same rectangles give the same number: a driver that keeps the last clip by iUniq then sees an
// unchanged clip, whichever call made it.
ULONG UniqOf(const std::vector<RECTL>& rects, BYTE complexity) {
  uint32_t h = 2166136261u ^ complexity;
  for (const RECTL& r : rects)
    for (LONG v : {r.left, r.top, r.right, r.bottom}) {
      h ^= static_cast<uint32_t>(v);
      h *= 16777619u;
    }
  return h ? h : 1;
}

void Describe(EngineClip& out, const Region& visible) {
  out.rects = visible.Rects();
  out.co.rclBounds = visible.Bounds();
  out.co.iDComplexity = out.rects.size() == 1 ? DC_RECT : DC_COMPLEX;
  out.co.iFComplexity = out.rects.size() == 1 ? FC_RECT : out.rects.size() <= 4 ? FC_RECT4 : FC_COMPLEX;
  out.co.iMode = TC_RECTANGLES;
  out.co.fjOptions = 0;
  out.co.iUniq = UniqOf(out.rects, out.co.iDComplexity);
  out.outline = out.co.iDComplexity == DC_COMPLEX ? visible.outline : nullptr;
  out.cursor = 0;
}

}  // namespace

bool MakeClip(EngineClip& out, const Region* clip, const RECTL& surface) {
  if (!clip || clip->ContainsRect(surface)) {
    out.rects.clear();
    out.outline.reset();
    out.co = CLIPOBJ{0, surface, DC_TRIVIAL, FC_RECT, TC_RECTANGLES, 0};
    out.cursor = 0;
    return true;
  }
  Region visible = Region::Combine(*clip, Region::FromRect(surface), RGN_AND);
  if (visible.empty()) return false;
  // Cutting to the surface keeps an outline that lies on it.
  const RECTL b = clip->Bounds();
  if (b.left >= surface.left && b.top >= surface.top && b.right <= surface.right && b.bottom <= surface.bottom)
    visible.outline = clip->outline;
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

WINPLAT_API ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit) {
  (void)bAll;
  EngineClip* c = EngineClip::Of(pco);
  if (!c || iType != CT_RECTANGLES || iDirection > CD_ANY) return Invalid<ULONG>(0);
  c->order = c->co.iDComplexity == DC_TRIVIAL ? std::vector<RECTL>{c->co.rclBounds} : Ordered(c->rects, iDirection);
  c->cursor = 0;
  const ULONG count = static_cast<ULONG>(c->order.size());
  return cLimit && count > cLimit ? 0xFFFFFFFFu : count;
}

WINPLAT_API BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  EngineClip* c = EngineClip::Of(pco);
  if (!c || !pul || cj < sizeof(ULONG)) return Invalid(FALSE);
  auto* er = reinterpret_cast<ENUMRECTS*>(pul);
  const size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
  size_t n = 0;
  while (n < room && c->cursor < c->order.size()) er->arcl[n++] = c->order[c->cursor++];
  er->c = static_cast<ULONG>(n);
  return c->cursor < c->order.size() ? TRUE : FALSE;
}

WINPLAT_API PATHOBJ* APIENTRY CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  EngineClip* c = EngineClip::Of(pco);
  if (!c) return Invalid<PATHOBJ*>(nullptr);
  auto* p = new EnginePath;
  p->heap = true;
  if (c->outline) {
    for (const auto& figure : *c->outline) {
      if (figure.size() < 2) continue;
      p->MoveTo(figure[0]);
      for (size_t i = 1; i < figure.size(); ++i) p->LineTo(figure[i]);
      p->Close();
    }
  } else {
    const std::vector<RECTL> rects =
        c->co.iDComplexity == DC_TRIVIAL ? std::vector<RECTL>{c->co.rclBounds} : c->rects;
    for (const RECTL& r : rects) {
      p->MoveTo(POINTFIX{r.left * 16, r.top * 16});
      p->LineTo(POINTFIX{r.right * 16, r.top * 16});
      p->LineTo(POINTFIX{r.right * 16, r.bottom * 16});
      p->LineTo(POINTFIX{r.left * 16, r.bottom * 16});
      p->Close();
    }
  }
  return &p->po;
}

WINPLAT_API CLIPOBJ* APIENTRY PlatCreateClip(const RECTL* rects, ULONG count, const RECTL* trivialBounds, ULONG iUniq) {
  if (count && !rects) return Invalid<CLIPOBJ*>(nullptr);
  auto* c = new EngineClip;
  if (count == 0) {
    c->co = CLIPOBJ{iUniq, trivialBounds ? *trivialBounds : RECTL{0, 0, 0, 0}, DC_TRIVIAL, FC_RECT, TC_RECTANGLES, 0};
    return &c->co;
  }
  Region all;
  for (ULONG i = 0; i < count; ++i) all = Region::Combine(all, Region::FromRect(rects[i]), RGN_OR);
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
