// Paths as the engine hands them to drivers (PATHOBJ and its services), the registry of live engine
// records, and the path builder of tests.
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "draw_engine.h"
#include "win/plat_engine.h"

namespace plat::gdi {
namespace {

// Keeps a path as parallel arrays of fixed-point points and type bytes, and lets drivers build and
// read it through a PATHOBJ. Each PATHOBJ service turns the pointer back into its EnginePath with
// EnginePath::Of and works on that. Points come from the move, line and Bézier calls, from
// FillEnginePath, which converts a DevicePath, or from PlatCreatePath, which takes raw arrays.
// PATHOBJ_bEnum hands them out run by run from a cursor that PATHOBJ_vEnumStart rewinds. The mutex
// guards a separate map from record address to kind and owner.
std::mutex g_records;
std::map<const void*, std::pair<RecordKind, void*>>& Records() {
    // Allocated once and never destroyed, so a record that goes away during program exit can still
    // unregister.
    static auto* records = new std::map<const void*, std::pair<RecordKind, void*>>();
    return *records;
}

// Drops the close flag, so a closing point compares equal to a plain one of its kind.
BYTE Kind(BYTE type) { return type & static_cast<BYTE>(~kPtClose); }

}  // namespace

void RegisterRecord(const void* record, RecordKind kind, void* owner) {
    std::lock_guard<std::mutex> lock(g_records);
    Records()[record] = {kind, owner};
}

void UnregisterRecord(const void* record) {
    std::lock_guard<std::mutex> lock(g_records);
    Records().erase(record);
}

// Both address and kind must match, otherwise the answer is null. The lock ends with the call, so
// the caller has to keep the owner alive while using the pointer.
void* FindRecord(const void* record, RecordKind kind) {
    if (!record) return nullptr;
    std::lock_guard<std::mutex> lock(g_records);
    auto it = Records().find(record);
    return it != Records().end() && it->second.first == kind ? it->second.second : nullptr;
}

// Converts to sixteenths of a pixel, rounded: 2.5 becomes 40. The finite test comes first because
// clamping would not tame a NaN, and the clamp comes before rounding so the result stays in range.
FIX ToFix(double v) {
    constexpr double kLimit = double(kRegionLimit) * 16;
    if (!std::isfinite(v)) return 0;
    return static_cast<FIX>(std::lround(std::clamp(v * 16, -kLimit, kLimit)));
}

// A move right after a move replaces its point, so a figure start that was never drawn from leaves
// nothing behind.
void EnginePath::MoveTo(POINTFIX p) {
    if (!types.empty() && types.back() == kPtMoveTo) {
        points.back() = p;
    } else {
        points.push_back(p);
        types.push_back(kPtMoveTo);
    }
}

void EnginePath::LineTo(POINTFIX p) {
    // With no current point the figure starts at p itself, which makes this first line zero
    // length.
    if (types.empty()) MoveTo(p);
    Reopen(points, types);
    points.push_back(p);
    types.push_back(kPtLineTo);
    ++po.cCurves;
}

// Reads exactly three points and adds three type entries, but counts one curve. On an empty path
// the figure starts at the first control point.
void EnginePath::BezierTo(const POINTFIX* three) {
    if (types.empty()) MoveTo(three[0]);
    Reopen(points, types);
    points.insert(points.end(), three, three + 3);
    types.insert(types.end(), 3, kPtBezierTo);
    po.fl |= PO_BEZIERS;
    ++po.cCurves;
}

// Closing adds no point; it flags the last one. An empty path or a bare move has no figure to
// close.
void EnginePath::Close() {
    if (types.empty() || types.back() == kPtMoveTo) return;
    types.back() |= kPtClose;
}

// Recounts from the type bytes, which FillEnginePath needs because it appends to the arrays
// without LineTo or BezierTo. A Bézier takes three entries, so a move, a line and one Bézier give
// cCurves 2.
void EnginePath::Update() {
    po.fl = 0;
    po.cCurves = 0;
    for (size_t i = 0; i < types.size(); ++i) {
        const BYTE k = Kind(types[i]);
        if (k == kPtLineTo) ++po.cCurves;
        if (k == kPtBezierTo) {
            po.fl |= PO_BEZIERS;
            ++po.cCurves;
            i += 2;
        }
    }
}

// Control points count too, so the box can be larger than the curve drawn. The right and bottom
// edges are the largest coordinates themselves, not one past them.
RECTFX EnginePath::Bounds() const {
    if (points.empty()) return RECTFX{0, 0, 0, 0};
    RECTFX r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const POINTFIX& p : points) {
        r.xLeft = std::min(r.xLeft, p.x);
        r.yTop = std::min(r.yTop, p.y);
        r.xRight = std::max(r.xRight, p.x);
        r.yBottom = std::max(r.yBottom, p.y);
    }
    return r;
}

void FillEnginePath(const DevicePath& from, EnginePath& to) {
    to.points.clear();
    to.types.clear();
    for (size_t i = 0; i < from.points.size(); ++i) {
        const BYTE k = Kind(from.types[i]);
        // A figure of a lone point draws nothing.
        if (k == kPtMoveTo && (i + 1 == from.points.size() || Kind(from.types[i + 1]) == kPtMoveTo)) continue;
        to.points.push_back(POINTFIX{ToFix(from.points[i].x), ToFix(from.points[i].y)});
        to.types.push_back(from.types[i]);
    }
    to.cursor = 0;
    to.Update();
}

}  // namespace plat::gdi

using namespace plat::gdi;

WINPLAT_API VOID APIENTRY PATHOBJ_vEnumStart(PATHOBJ* ppo) {
    if (EnginePath* p = EnginePath::Of(ppo)) p->cursor = 0;
}

// One record: a figure's start point (with PD_BEGINSUBPATH) and the run of lines or Béziers after it.
WINPLAT_API BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
    EnginePath* p = EnginePath::Of(ppo);
    if (!p || !ppd) return Invalid(FALSE);
    *ppd = PATHDATA{0, 0, nullptr};
    const size_t n = p->points.size();
    size_t i = p->cursor;
    // An empty or used-up path leaves the caller with the zeroed record set above.
    if (i >= n) return FALSE;
    const size_t first = i;
    FLONG flags = 0;
    if (Kind(p->types[i]) == kPtMoveTo) {
        flags |= PD_BEGINSUBPATH | PD_RESETSTYLE;
        ++i;
    }
    if (i < n && Kind(p->types[i]) != kPtMoveTo) {
        const BYTE run = Kind(p->types[i]);
        if (run == kPtBezierTo) flags |= PD_BEZIERS;
        // A closed figure's last point ends its record.
        while (i < n && Kind(p->types[i]) == run) {
            const bool closes = (p->types[i] & kPtClose) != 0;
            // A Bézier run advances by whole curves of three points, so its close flag is looked
            // up on the point just passed.
            i += run == kPtBezierTo ? std::min<size_t>(3, n - i) : 1;
            if (closes || (run == kPtBezierTo && i > 0 && (p->types[i - 1] & kPtClose))) break;
        }
    }
    // The figure ends where the path ends or a move follows. A mere change of kind leaves it open:
    // move, line, line, Bézier gives a record of 3 points with PD_BEGINSUBPATH, then one of 3 with
    // PD_BEZIERS and PD_ENDSUBPATH.
    if (i >= n || Kind(p->types[i]) == kPtMoveTo) {
        flags |= PD_ENDSUBPATH;
        if (p->types[i - 1] & kPtClose) flags |= PD_CLOSEFIGURE;
    } else if (p->types[i - 1] & kPtClose) {
        flags |= PD_ENDSUBPATH | PD_CLOSEFIGURE;
    }
    ppd->flags = flags;
    ppd->count = static_cast<ULONG>(i - first);
    // Points into the path's own array, so it holds only until points are added or the path is
    // deleted.
    ppd->pptfx = p->points.data() + first;
    p->cursor = i;
    // FALSE comes together with the last record, so a caller must still use that record before it
    // stops.
    return i < n ? TRUE : FALSE;
}

WINPLAT_API VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
    EnginePath* p = EnginePath::Of(ppo);
    if (!prectfx) return;
    *prectfx = p ? p->Bounds() : RECTFX{0, 0, 0, 0};
}

WINPLAT_API PATHOBJ* APIENTRY EngCreatePath(VOID) {
    auto* p = new EnginePath;
    p->heap = true;
    return &p->po;
}

WINPLAT_API VOID APIENTRY EngDeletePath(PATHOBJ* ppo) {
    EnginePath* p = EnginePath::Of(ppo);
    // Only paths made by EngCreatePath or PlatCreatePath carry the heap mark; a path owned
    // elsewhere is left alone.
    if (p && p->heap) delete p;
}

WINPLAT_API BOOL APIENTRY PATHOBJ_bMoveTo(PATHOBJ* ppo, POINTFIX ptfx) {
    EnginePath* p = EnginePath::Of(ppo);
    if (!p) return Invalid(FALSE);
    p->MoveTo(ptfx);
    return TRUE;
}

WINPLAT_API BOOL APIENTRY PATHOBJ_bPolyLineTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx) {
    EnginePath* p = EnginePath::Of(ppo);
    if (!p || (cptfx && !pptfx)) return Invalid(FALSE);
    for (ULONG i = 0; i < cptfx; ++i) p->LineTo(pptfx[i]);
    return TRUE;
}

WINPLAT_API BOOL APIENTRY PATHOBJ_bPolyBezierTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx) {
    EnginePath* p = EnginePath::Of(ppo);
    // The count must be whole curves: 7 points are refused before any is added.
    if (!p || cptfx % 3 || (cptfx && !pptfx)) return Invalid(FALSE);
    for (ULONG i = 0; i < cptfx; i += 3) p->BezierTo(pptfx + i);
    return TRUE;
}

WINPLAT_API BOOL APIENTRY PATHOBJ_bCloseFigure(PATHOBJ* ppo) {
    EnginePath* p = EnginePath::Of(ppo);
    if (!p) return Invalid(FALSE);
    p->Close();
    return TRUE;
}

WINPLAT_API PATHOBJ* APIENTRY PlatCreatePath(const POINTFIX* points, const BYTE* types, ULONG count) {
    if (count && (!points || !types)) return Invalid<PATHOBJ*>(nullptr);
    auto* p = new EnginePath;
    p->heap = true;
    for (ULONG i = 0; i < count; ++i) {
        switch (types[i] & ~PT_CLOSEFIGURE) {
            case PT_MOVETO: p->MoveTo(points[i]); break;
            case PT_LINETO: p->LineTo(points[i]); break;
            case PT_BEZIERTO:
                // All three entries must be present and of Bézier kind before BezierTo reads them;
                // otherwise the half-built path is freed.
                if (i + 2 >= count || (types[i + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO ||
                    (types[i + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO) {
                    delete p;
                    return Invalid<PATHOBJ*>(nullptr);
                }
                p->BezierTo(points + i);
                // Leaves i on the curve's third point, so the close test below reads the flag of
                // the end point.
                i += 2;
                break;
            default: delete p; return Invalid<PATHOBJ*>(nullptr);
        }
        if (types[i] & PT_CLOSEFIGURE) p->Close();
    }
    return &p->po;
}
