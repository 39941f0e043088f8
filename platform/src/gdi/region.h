// Regions of device pixels: y-x bands of disjoint half-open rectangles, as clips and region handles use
// them. Not part of the Windows surface.
#pragma once
#include <memory>
#include <vector>

#include "gdi_objects.h"
#include "win/winddi.h"

namespace plat::gdi {

struct DPoint {
    double x = 0, y = 0;
};

// Rows and columns a region may reach: far beyond any page, small enough that 28.4 values and products
// of them stay inside 32 bits.
inline constexpr LONG kRegionLimit = 1 << 22;

class Region {
public:
    struct Span {
        LONG left, right;
        bool operator==(const Span&) const = default;
    };
    struct Band {
        LONG top, bottom;
        std::vector<Span> spans;
    };

    Region() = default;
    static Region FromRect(const RECTL& r);
    // The interior of the closed polygons by the fill mode (ALTERNATE or WINDING); a pixel belongs to it
    // when its centre does.
    static Region FromPolygons(const std::vector<std::vector<DPoint>>& polygons, int fillMode);
    // RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF (a without b); anything else gives a copy of a.
    static Region Combine(const Region& a, const Region& b, int op);

    bool empty() const { return bands_.empty(); }
    int Kind() const;                  // NULLREGION, SIMPLEREGION, COMPLEXREGION
    RECTL Bounds() const;              // all zero when empty
    std::vector<RECTL> Rects() const;  // top to bottom, left to right
    const std::vector<Band>& bands() const { return bands_; }
    void Offset(LONG dx, LONG dy);
    bool Contains(LONG x, LONG y) const;
    bool ContainsRect(const RECTL& r) const;  // every pixel of a non-empty r
    bool Intersects(const RECTL& r) const;
    bool operator==(const Region& other) const;

    // The polygons whose even-odd interior the region is, in 28.4 device units, while it is exactly that:
    // a clip path can then be handed on as drawn instead of as rectangles.
    std::shared_ptr<const std::vector<std::vector<POINTFIX>>> outline;

    // The rectangles, their bounds and a number that the same rectangles always give, worked out once for
    // the region as it is and shared by its copies: a clip handed on with every drawing reads them without
    // going over the bands again.
    struct Summary {
        std::vector<RECTL> rects;
        RECTL bounds;
        ULONG hash;  // never 0
    };
    std::shared_ptr<const Summary> Summarize() const;

private:
    void Append(LONG top, LONG bottom, std::vector<Span> spans);
    std::vector<Band> bands_;
    mutable std::shared_ptr<const Summary> summary_;  // reset by every change of the bands
};

struct RegionObject : GdiObject {
    static constexpr ObjKind kKind = ObjKind::Region;
    ObjKind kind() const override { return kKind; }
    Region rgn;
};

// The region behind a handle; null with ERROR_INVALID_HANDLE.
std::shared_ptr<RegionObject> RegionOf(HRGN h);

}  // namespace plat::gdi
