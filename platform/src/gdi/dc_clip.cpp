// The clip of every DC kind: regions selected or combined into it, rectangles intersected or excluded in
// logical coordinates, and what a caller can read back.
#include <algorithm>
#include <cmath>

#include "dc_state.h"

using namespace plat::gdi;

namespace {

RECTL SurfaceRect(const DcBase& dc) {
    const DeviceGeometry g = dc.Geometry();
    return RECTL{0, 0, g.width, g.height};
}

// Stores a new immutable region instead of editing the old one, so anyone still holding the
// previous pointer keeps the previous clip. The fresh clipUniq has to go with each new region.
void SetClip(DcBase& dc, Region rgn) {
    dc.state.clip = std::make_shared<const Region>(std::move(rgn));
    dc.state.clipUniq = NextClipUniq();
}

// A null clip means that nothing is selected, and the whole surface then stands in for it, so
// combining works the same in both cases.
Region Current(const DcBase& dc) { return dc.state.clip ? *dc.state.clip : Region::FromRect(SurfaceRect(dc)); }

int KindOf(const DcBase& dc) { return dc.state.clip ? dc.state.clip->Kind() : SIMPLEREGION; }

// A logical rectangle on the device: a rectangle when the map keeps axes, else its quadrilateral.
Region LogicalRect(const DcBase& dc, int left, int top, int right, int bottom) {
    const Matrix m = WorldToDevice(dc.state);
    const DPoint corners[4] = {m.Apply({double(left), double(top)}), m.Apply({double(right), double(top)}),
                               m.Apply({double(right), double(bottom)}), m.Apply({double(left), double(bottom)})};
    if (m.m12 == 0 && m.m21 == 0) {
        // The clamp comes before the rounding, so a huge mapped coordinate cannot overflow LONG.
        auto round = [](double v) {
            return static_cast<LONG>(std::lround(std::clamp(v, -double(kRegionLimit), double(kRegionLimit))));
        };
        return Region::FromRect(
            RECTL{round(corners[0].x), round(corners[0].y), round(corners[2].x), round(corners[2].y)});
    }
    return Region::FromPolygons({{corners[0], corners[1], corners[2], corners[3]}}, ALTERNATE);
}

// Runs f with SelectionMutex held. The mutex is not recursive, so f must not call an entry point
// that locks it again.
template <class F>
int WithDc(HDC hdc, F f) {
    auto dc = DcOf(hdc);
    if (!dc) return ERROR;
    std::lock_guard<std::mutex> lock(SelectionMutex());
    return f(*dc);
}

}  // namespace

WINPLAT_API int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
    auto dc = DcOf(hdc);
    if (!dc) return ERROR;
    // A null region has a meaning only with RGN_COPY, where it removes the clip; the other modes
    // need an operand.
    if (mode < RGN_AND || mode > RGN_COPY || (!hrgn && mode != RGN_COPY)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    std::shared_ptr<RegionObject> rgn;
    if (hrgn && !(rgn = RegionOf(hrgn))) return ERROR;
    std::lock_guard<std::mutex> lock(SelectionMutex());
    if (!rgn) {
        // No clip is stored as a null pointer with clipUniq 0, not as a region of the surface's
        // size.
        dc->state.clip.reset();
        dc->state.clipUniq = 0;
        return SIMPLEREGION;
    }
    // The DC gets its own copy of the region, so the caller may change or reuse hrgn afterwards.
    SetClip(*dc, mode == RGN_COPY ? rgn->rgn : Region::Combine(Current(*dc), rgn->rgn, mode));
    return KindOf(*dc);
}

WINPLAT_API int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

WINPLAT_API int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    return WithDc(hdc, [&](DcBase& dc) {
        SetClip(dc, Region::Combine(Current(dc), LogicalRect(dc, left, top, right, bottom), RGN_AND));
        return KindOf(dc);
    });
}

WINPLAT_API int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    return WithDc(hdc, [&](DcBase& dc) {
        SetClip(dc, Region::Combine(Current(dc), LogicalRect(dc, left, top, right, bottom), RGN_DIFF));
        return KindOf(dc);
    });
}

WINPLAT_API int WINAPI OffsetClipRgn(HDC hdc, int x, int y) {
    return WithDc(hdc, [&](DcBase& dc) {
        if (!dc.state.clip) return SIMPLEREGION;
        // The offsets are distances, so only the page scale applies and the map's translation is
        // left out: with m11 = 2, x = 5 moves the clip 10 device pixels.
        const Matrix m = PageToDevice(dc.state);
        Region moved = *dc.state.clip;
        moved.Offset(static_cast<LONG>(std::lround(x * m.m11)), static_cast<LONG>(std::lround(y * m.m22)));
        SetClip(dc, std::move(moved));
        return KindOf(dc);
    });
}

WINPLAT_API int WINAPI GetClipBox(HDC hdc, LPRECT lprect) {
    return WithDc(hdc, [&](DcBase& dc) {
        if (!lprect) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return ERROR;
        }
        // The clip may reach past the surface, so it is cut to it before the bounds are taken.
        const Region visible = Region::Combine(Current(dc), Region::FromRect(SurfaceRect(dc)), RGN_AND);
        const RECTL b = visible.Bounds();
        Matrix inv;
        // A map without an inverse has no logical answer; the call fails and leaves *lprect as it
        // was.
        if (!WorldToDevice(dc.state).Invert(inv)) return ERROR;
        // An axis that the map flips swaps the corners, hence the min and max below.
        const DPoint a = inv.Apply({double(b.left), double(b.top)}), c = inv.Apply({double(b.right), double(b.bottom)});
        *lprect = RECT{
            static_cast<LONG>(std::lround(std::min(a.x, c.x))), static_cast<LONG>(std::lround(std::min(a.y, c.y))),
            static_cast<LONG>(std::lround(std::max(a.x, c.x))), static_cast<LONG>(std::lround(std::max(a.y, c.y)))};
        return visible.Kind();
    });
}

WINPLAT_API int WINAPI GetClipRgn(HDC hdc, HRGN hrgn) {
    auto dc = DcOf(hdc);
    if (!dc) return -1;
    auto rgn = RegionOf(hrgn);
    if (!rgn) return -1;
    std::lock_guard<std::mutex> lock(SelectionMutex());
    // Returns 0 with hrgn untouched when there is no clip, 1 when the clip was copied in device
    // coordinates, and -1 for a bad handle.
    if (!dc->state.clip) return 0;
    rgn->rgn = *dc->state.clip;
    return 1;
}
