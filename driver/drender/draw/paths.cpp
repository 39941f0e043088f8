// Vector drawing: the five path entry points, the conversion of GDI paths into PCL XL path operators
// (also as the clip), relative points and the drawn areas of the blank-page check.
#include <algorithm>
#include <cstring>
#include <vector>

#include "draw_engine.h"
#include "model_data.h"
#include "model_lookups.h"
#include "pclxl_writer.h"
#include "rdr_draw.h"
#include "rdr_helpers.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "row_coding.h"
#include "win/memory.h"

// ---- shared helpers ----

BOOL Rdr_DrawGateOpen(RDR_PDEV* pdev) {
    // Output being discarded closes the gate before the band table is looked at.
    if (pdev->bDiscardOutput) return FALSE;
    // A band index of 129 or more falls back to record 0, so the read below stays within the first
    // 129 records.
    const DWORD band = pdev->iBand < 129 ? pdev->iBand : 0;
    // Records are 48 bytes, that is 12 LONGs. Band 2 starts at byte 96, and its record[7] is the
    // LONG at byte 124, whose lowest bit opens the gate.
    const LONG* record = reinterpret_cast<const LONG*>(pdev->abBandTable + band * 48);
    return (record[7] & 1) != 0;
}

// Works in a local rectangle and writes out only on success, so out may be the same object as a or
// b, as RecordPathArea uses it, and keeps its old value when FALSE is returned.
BOOL Rdr_IntersectRect(RECTL* out, const RECTL& a, const RECTL& b) {
    RECTL r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top, a.right < b.right ? a.right : b.right,
            a.bottom < b.bottom ? a.bottom : b.bottom};
    // Rectangles that merely touch still count as intersecting: right edge 50 against left edge 50
    // gives TRUE and a result of zero width.
    if (r.left > r.right || r.top > r.bottom) return FALSE;
    *out = r;
    return TRUE;
}

// Passes an area on to Rdr_RecordDrawnArea, except when there is no rectangle or the overlay
// switch is 4; both give FALSE with nothing recorded.
BOOL Rdr_RecordArea(RDR_PDEV* pdev, const RECTL* rect) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    if (!rect || dm->nOverlay_Switch_op == 4) return FALSE;
    return Rdr_RecordDrawnArea(pdev, rect);
}

// The range is symmetric, so -32768 is never returned.
SHORT Rdr_ClampToDevice(LONG value) {
    if (value < -32767) return -32767;
    if (value > 32767) return 32767;
    return static_cast<SHORT>(value);
}

// Application coordinates are clamped like the user-interface core's own: a shape far off the page
// must not wrap around onto it.
SHORT Rdr_FixToDevice(LONG fix) {
    // Input is 28.4 fixed point, 16 units to the pixel. The limits are the last values that still
    // shift into range: 524287 >> 4 is 32767 and -524272 >> 4 is -32767. In between, the shift
    // rounds down, so 15 gives 0 and -1 gives -1.
    if (fix < -0x7FFF0) return -32767;
    if (fix > 0x7FFFF) return 32767;
    return static_cast<SHORT>(fix >> 4);
}

namespace {

// A null or white pen leaves no mark, so the stroking entry points record no drawn area for it.
BOOL PenPaintsNothing(RDR_PDEV* pdev) { return pdev->xl.Pen.byKind == XL_PEN_NULL || pdev->xl.Pen.bWhite; }

// The path's bounds in whole pixels, cut to the clip's bounds.
void RecordPathArea(RDR_PDEV* pdev, PATHOBJ* ppo, CLIPOBJ* pco) {
    if (!Rdr_CoverageRecording(pdev)) return;
    RECTFX b{};
    rdr_engine::PATHOBJ_vGetBounds(ppo, &b);
    // Left and top round down, right and bottom round up, so partly covered pixels are included:
    // xLeft 17 becomes 1 and xRight 33 becomes 48 >> 4 = 3.
    RECTL area{b.xLeft >> 4, b.yTop >> 4, (b.xRight + 15) >> 4, (b.yBottom + 15) >> 4};
    if (pco && !Rdr_IntersectRect(&area, area, pco->rclBounds)) return;
    Rdr_RecordArea(pdev, &area);
}

// A MIX carries the foreground ROP2 in its low byte (shift 0) and the background one in the next
// byte (shift 8). The ROP3 code sits in bits 16 to 23 of the converted value, hence the final
// shift.
BYTE RopOf(MIX mix, int shift) {
    return static_cast<BYTE>(Rdr_Rop2ToRop3(static_cast<int>((mix >> shift) & 0xFF)) >> 16);
}

// The common start of the five entry points: 0 fail, 1 draw, 2 done without output.
int Prologue(RDR_PDEV* pdev, DWORD capBit, CLIPOBJ* pco) {
    // The order of the checks matters: the device is checked before its fields are touched, the
    // call is noted even if the gate is closed, and a closed gate counts as done even where the
    // capability bit is missing. The clip is selected only when something will be drawn.
    if (!Rdr_CheckPdev(pdev)) return 0;
    pdev->bDrawCalled = 1;
    if (!Rdr_DrawGateOpen(pdev)) return 2;
    if (!(pdev->flCapsC & capBit)) return 0;
    Rdr_SelectClip(pdev, pco, nullptr);
    return 1;
}

RDR_PDEV* PdevOf(SURFOBJ* pso) { return pso ? reinterpret_cast<RDR_PDEV*>(pso->dhpdev) : nullptr; }

// True when a hatch brush is involved and the background mix is 0xAA, the ROP3 that leaves the
// destination as it is, while the foreground mix differs. The gaps between hatch lines must then
// stay transparent. Callers with a single brush pass 0 as the second kind.
bool TransparentAround(MIX mix, LONG kindA, LONG kindB) {
    const BYTE f = RopOf(mix, 0), b = RopOf(mix, 8);
    return f != b && b == 0xAA && (kindA == RDR_BRUSH_HATCH || kindB == RDR_BRUSH_HATCH);
}

constexpr DWORD kCapLineTo = 1u << 17;
constexpr DWORD kCapPaths = 1u << 18;

// One enumerated path record with its own copy of the points (a GlobalAlloc block).
struct PathRecord {
    FLONG flags;
    ULONG count;
    // Holds count POINTFIX values as raw bytes. The record owns the block until KeepAsClipCache
    // takes it and sets this to null.
    BYTE* points;
};

void FreeRecords(std::vector<PathRecord>& records) {
    for (PathRecord& r : records)
        if (r.points) GlobalFree(r.points);
    records.clear();
}

bool SameAsClipCache(RDR_PDEV* pdev, const std::vector<PathRecord>& records) {
    if (pdev->nClipRecords != records.size() || !pdev->pClipPoints || !pdev->pClipSizes) return false;
    for (size_t i = 0; i < records.size(); ++i) {
        const DWORD size = records[i].count * sizeof(POINTFIX);
        if (pdev->pClipSizes[i] != size || !pdev->pClipPoints[i] ||
            std::memcmp(pdev->pClipPoints[i], records[i].points, size) != 0)
            return false;
    }
    return true;
}

// The cache takes the copies over; they are no longer the caller's.
void KeepAsClipCache(RDR_PDEV* pdev, std::vector<PathRecord>& records) {
    // The old cache goes first, so if the allocations below fail the device is left with no cache
    // at all, and the next comparison finds no match instead of stale points.
    Rdr_FreeClipCache(pdev);
    const size_t n = records.size();
    BYTE** points = static_cast<BYTE**>(GlobalAlloc(GPTR, n * sizeof(BYTE*)));
    DWORD* sizes = static_cast<DWORD*>(GlobalAlloc(GPTR, n * sizeof(DWORD)));
    if (!points || !sizes) {
        if (points) GlobalFree(points);
        if (sizes) GlobalFree(sizes);
        return;  // without a cache the next clip is written again
    }
    for (size_t i = 0; i < n; ++i) {
        points[i] = records[i].points;
        sizes[i] = records[i].count * sizeof(POINTFIX);
        // Ownership moves with the pointer; without this the later FreeRecords would free a block
        // that the cache still uses.
        records[i].points = nullptr;
    }
    pdev->pClipPoints = points;
    pdev->pClipSizes = sizes;
    pdev->nClipRecords = static_cast<DWORD>(n);
}

// Points of one record after the current point: absolute for the user-interface core's own drawing,
// else relative to the current point, which becomes the record's last point.
BOOL WritePoints(RDR_PDEV* pdev, XlPoint* pts, DWORD count, bool bezier, XlPoint& current) {
    // A record that begins a subpath with a single point has nothing left after its cursor move,
    // so an empty run is normal here. It must also leave before pts[count - 1] is read.
    if (count == 0) return TRUE;
    const XlPoint last = pts[count - 1];
    BOOL ok;
    if (pdev->xl.bDriverDrawing) {
        ok = bezier ? XL_BezierPath(pdev, count, pts) : XL_LinePath(pdev, count, pts);
    } else {
        // The offsets are written over their input, so they are worked out on a copy and pts keeps
        // the absolute values for the fallback.
        std::vector<XlPoint> rel(pts, pts + count);
        const BYTE type =
            bezier ? Rdr_RelBezierPoints(rel.data(), current, count) : Rdr_RelLinePoints(rel.data(), current, count);
        if (type == 0)  // a step wider than 16 bits: absolute points instead
            ok = bezier ? XL_BezierPath(pdev, count, pts) : XL_LinePath(pdev, count, pts);
        else
            ok = bezier ? XL_BezierRelPath(pdev, count, rel.data(), type)
                        : XL_LineRelPath(pdev, count, rel.data(), type);
    }
    // Updated after absolute writes too, and even after a failed one, so the next record's offsets
    // start from the right point.
    current = last;
    return ok;
}

}  // namespace

// ---- relative points ----

namespace {
// Both limits start at 0 in the caller, so lo <= 0 <= hi. A largest step of 127 gives 1, one of
// 130 gives 3 and one of 40000 gives 0.
BYTE TypeOf(LONG lo, LONG hi) {
    if (lo >= -128 && hi <= 127) return 1;
    if (lo >= -32768 && hi <= 32767) return 3;
    return 0;
}

// The points as offsets from the end of the segment before (start for the first); a segment is
// `perSegment` points (1 for lines, 3 for Béziers). The encoding the offsets fit is returned (1: bytes,
// 3: 16-bit words); 0 where they fit neither, and the points are then left as they were.
BYTE RelativePoints(XlPoint* points, XlPoint start, DWORD count, DWORD perSegment) {
    if (!points) return 1;
    std::vector<XlPoint> out(count);
    LONG lo = 0, hi = 0;
    LONG sx = start.x, sy = start.y;
    for (DWORD i = 0; i < count; ++i) {
        // The difference is taken in 32 bits because two clamped points can lie up to 65534 apart,
        // which a SHORT can't hold.
        const LONG dx = points[i].x - sx, dy = points[i].y - sy;
        lo = std::min<LONG>({lo, dx, dy});
        hi = std::max<LONG>({hi, dx, dy});
        // The narrowing may lose bits, but lo and hi have seen the full values, and out is thrown
        // away when they don't fit.
        out[i] = XlPoint{static_cast<SHORT>(dx), static_cast<SHORT>(dy)};
        // The base moves only at the end of a segment. For curves from (0,0) through (10,0),
        // (20,10), (30,10) and then (40,10), the first three offsets equal the points themselves
        // and the fourth is (10,0), measured from (30,10).
        if (i % perSegment == perSegment - 1) {
            sx = points[i].x;
            sy = points[i].y;
        }
    }
    const BYTE type = TypeOf(lo, hi);
    // One encoding serves the whole run, so a single step that is too wide rejects all of it.
    if (type) std::memcpy(points, out.data(), count * sizeof(XlPoint));
    return type;
}
}  // namespace

BYTE Rdr_RelLinePoints(XlPoint* points, XlPoint start, DWORD count) { return RelativePoints(points, start, count, 1); }

BYTE Rdr_RelBezierPoints(XlPoint* points, XlPoint start, DWORD count) {
    return RelativePoints(points, start, count, 3);
}

// ---- the path conversion ----

// The clip path equals the cached one: every record the enumeration gives has its cached copy's size and
// bytes. Read in place, so a clip that stays the same from fill to fill costs no copies.
namespace {
bool PathIsClipCache(RDR_PDEV* pdev, PATHOBJ* ppo) {
    if (!pdev->nClipRecords || !pdev->pClipPoints || !pdev->pClipSizes) return false;
    DWORD i = 0;
    rdr_engine::PATHOBJ_vEnumStart(ppo);
    for (BOOL more = TRUE; more;) {
        PATHDATA pd{};
        // The enumeration can deliver its last record together with FALSE, so the record is
        // handled before more is tested.
        more = rdr_engine::PATHOBJ_bEnum(ppo, &pd);
        // These skips must match those in Rdr_ConvertPath, or index i would no longer line up with
        // the cached records. The count limit keeps the byte size within a DWORD: 0x0FFFFFFF
        // points of 8 bytes are 0x7FFFFFF8.
        if (pd.count == 0 || !pd.pptfx || pd.count > 0x0FFFFFFF) continue;
        const DWORD size = pd.count * sizeof(POINTFIX);
        if (i >= pdev->nClipRecords || pdev->pClipSizes[i] != size || !pdev->pClipPoints[i] ||
            std::memcmp(pdev->pClipPoints[i], pd.pptfx, size) != 0)
            return false;
        ++i;
    }
    // A path that matches only the first cached records is a different clip, so all of them must
    // have been used up.
    return i == pdev->nClipRecords;
}
}  // namespace

// Mode 1 makes the path the clip and opens its own new path. With mode 0 the operators are added
// to the path that the caller has opened with XL_NewPath, and painting is left to the caller. A
// null path writes nothing and gives TRUE.
BOOL Rdr_ConvertPath(RDR_PDEV* pdev, PATHOBJ* ppo, int mode) {
    if (!ppo) return TRUE;
    // The same clip again is already set; its cache holds the same bytes the new copies would.
    if (mode == 1 && PathIsClipCache(pdev, ppo)) return TRUE;
    std::vector<PathRecord> records;
    // Starts over, since the cache comparison may have stopped partway through the enumeration.
    rdr_engine::PATHOBJ_vEnumStart(ppo);
    for (BOOL more = TRUE; more;) {
        PATHDATA pd{};
        more = rdr_engine::PATHOBJ_bEnum(ppo, &pd);
        if (pd.count == 0 || !pd.pptfx || pd.count > 0x0FFFFFFF) continue;
        const SIZE_T size = static_cast<SIZE_T>(pd.count) * sizeof(POINTFIX);
        // The points are copied because the clip cache keeps them after Rdr_SelectClip has deleted
        // the path object.
        BYTE* copy = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, size));
        if (!copy) continue;  // left out of the path
        std::memcpy(copy, pd.pptfx, size);
        records.push_back(PathRecord{pd.flags, pd.count, copy});
    }
    if (records.empty()) return TRUE;

    BOOL ok = TRUE;
    if (mode == 1) {
        if (SameAsClipCache(pdev, records)) {
            KeepAsClipCache(pdev, records);
            return TRUE;
        }
        // The former clip is taken off first. The path that follows is then built as ordinary path
        // operators, and XL_SetClipReplace at the end turns it into the clip.
        ok = XL_SetClipToPage(pdev) && XL_SetClipMode(pdev, 1) && XL_NewPath(pdev);
    }

    // Lives across records, so a record that continues a subpath is measured from the last point
    // of the one before.
    XlPoint current{0, 0};
    std::vector<XlPoint> pts;
    for (const PathRecord& r : records) {
        const POINTFIX* fx = reinterpret_cast<const POINTFIX*>(r.points);
        pts.resize(r.count);
        for (ULONG i = 0; i < r.count; ++i) pts[i] = XlPoint{Rdr_FixToDevice(fx[i].x), Rdr_FixToDevice(fx[i].y)};
        const bool bezier = (r.flags & PD_BEZIERS) != 0;
        bool written = false;
        if (r.flags & PD_BEGINSUBPATH) {
            // The first point is only a move; the others are drawn from it. A Bézier record of 4
            // points is thus one move and one curve. Here and below the call stands before "&&
            // ok", so it runs even after an earlier failure, while the failure is still reported.
            ok = XL_SetCursor(pdev, pts[0].x, pts[0].y) && ok;
            current = pts[0];
            ok = WritePoints(pdev, pts.data() + 1, r.count - 1, bezier, current) && ok;
            written = true;
        } else if (!(r.flags & PD_ENDSUBPATH) && (r.flags & ~PD_BEZIERS) == 0) {
            ok = WritePoints(pdev, pts.data(), r.count, bezier, current) && ok;
            written = true;
        }
        if (r.flags & PD_ENDSUBPATH) {
            // A record can both begin and end a subpath. Its points went out above in that case
            // and must not be written twice.
            if (!written) ok = WritePoints(pdev, pts.data(), r.count, bezier, current) && ok;
            if (r.flags & PD_CLOSEFIGURE) ok = XL_CloseSubPath(pdev) && ok;
        }
    }

    if (mode == 1) {
        ok = XL_SetClipReplace(pdev, 0) && ok;
        KeepAsClipCache(pdev, records);
    }
    // Blocks taken over by the cache are null by now and are skipped. In mode 0, or when the cache
    // arrays could not be allocated, the copies are freed here.
    FreeRecords(records);
    return ok;
}

// ---- the entry points ----

BOOL APIENTRY DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                        RECTL* prclBounds, MIX mix) {
    RDR_PDEV* pdev = PdevOf(pso);
    const int go = Prologue(pdev, kCapLineTo, pco);
    // Result 2 is reported as success: the call was accepted although it produced no output.
    if (go != 1) return go == 2;
    Rdr_SelectBrush(pdev, nullptr, nullptr, 0);
    XL_SetRasterOps(pdev, RopOf(mix, 0));
    // Without LA_GEOMETRIC the pen is cosmetic, so Rdr_PenFromLineAttrs reads elWidth.l as a plain
    // width of 1, and the null style array makes it solid. StreamCap and StreamJoin then give 1
    // for a cosmetic pen, whatever cap and join are set here.
    LINEATTRS la{};
    la.fl = LA_ALTERNATE;
    la.iJoin = JOIN_BEVEL;
    la.iEndCap = ENDCAP_BUTT;
    la.elWidth.l = 1;
    Rdr_RealizePen(pdev, &la, pbo, nullptr, 1);
    XL_SetFillMode(pdev, 0);
    XL_NewPath(pdev);
    XL_SetCursor(pdev, Rdr_ClampToDevice(x1), Rdr_ClampToDevice(y1));
    const XlPoint end{Rdr_ClampToDevice(x2), Rdr_ClampToDevice(y2)};
    XL_LinePath(pdev, 1, &end);
    const BOOL ok = XL_PaintPath(pdev);

    if (Rdr_CoverageRecording(pdev) && !PenPaintsNothing(pdev)) {
        RECTL bounds{};
        bool haveBounds = true;
        if (pco && prclBounds)
            haveBounds = Rdr_IntersectRect(&bounds, pco->rclBounds, *prclBounds);
        else if (pco)
            bounds = pco->rclBounds;
        else if (prclBounds)
            bounds = *prclBounds;
        else
            haveBounds = false;
        // The line may run in any direction, so its corners are sorted first: (90,20) to (10,60)
        // gives 10,20,90,60.
        RECTL line{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
        // A horizontal or vertical line has a box of zero height or width, so the bounds are
        // recorded in its place when there are any.
        if (x1 == x2 || y1 == y2) {
            Rdr_RecordArea(pdev, haveBounds ? &bounds : &line);
        } else if (!haveBounds) {
            Rdr_RecordArea(pdev, &line);
        } else if (Rdr_IntersectRect(&line, line, bounds)) {
            Rdr_RecordArea(pdev, &line);
        }
    }
    return ok ? TRUE : FALSE;
}

BOOL APIENTRY DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL*,
                            LINEATTRS* plineattrs, MIX mix) {
    RDR_PDEV* pdev = PdevOf(pso);
    const int go = Prologue(pdev, kCapPaths, pco);
    if (go != 1) return go == 2;
    const bool tx = TransparentAround(mix, Rdr_BrushKind(pbo), 0);
    Rdr_SelectBrush(pdev, nullptr, nullptr, 0);
    XL_SetRasterOps(pdev, RopOf(mix, 0));
    // The transform is needed for geometric pens, whose widths and dashes are scaled by it;
    // cosmetic ones ignore it.
    Rdr_RealizePen(pdev, plineattrs, pbo, pxo, 0);
    XL_SetFillMode(pdev, 0);
    // After the ROP, which sets a pending transfer mode back to opaque.
    if (tx) XL_SetPaintTxMode(pdev, 1);
    XL_NewPath(pdev);
    Rdr_ConvertPath(pdev, ppo, 0);
    BOOL ok = XL_PaintPath(pdev);
    // Put back to opaque even if painting failed, so that the transparent mode does not carry over
    // to the next object.
    if (tx) ok = XL_SetPaintTxMode(pdev, 0) && ok;
    if (ppo && !PenPaintsNothing(pdev)) RecordPathArea(pdev, ppo, pco);
    return ok ? TRUE : FALSE;
}

BOOL APIENTRY DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX mix, FLONG flOptions) {
    RDR_PDEV* pdev = PdevOf(pso);
    const int go = Prologue(pdev, kCapPaths, pco);
    if (go != 1) return go == 2;
    const bool tx = TransparentAround(mix, Rdr_BrushKind(pbo), 0);
    Rdr_BrushPaints(pdev, pbo);
    Rdr_SelectBrush(pdev, pbo, nullptr, 1);
    BYTE rop = RopOf(mix, 0);
    const ModelData* model = Rdr_Model();
    // For the driver's own drawing of a background watermark on models with draw type 2, the
    // caller's mix gives way to 0xA8, the ROP3 for destination AND (pattern OR source). The
    // transparency choice above still follows the original mix.
    if (pdev->xl.bDriverDrawing && Rdr_OemDev(pdev)->WmkInfo.bBkGrnd && model && model->Watermark_DrawType == 2)
        rop = 0xA8;
    XL_SetRasterOps(pdev, rop);
    // Null line attributes set an empty pen source, so the outline is not stroked. The FALSE this
    // returns is expected and ignored.
    Rdr_RealizePen(pdev, nullptr, nullptr, nullptr, 1);
    // 1 selects the alternate (even-odd) rule and 0 the winding rule, which decides whether
    // overlapping parts of the path are left open.
    XL_SetFillMode(pdev, (flOptions & FP_ALTERNATEMODE) ? 1 : 0);
    if (tx) XL_SetPaintTxMode(pdev, 1);
    XL_NewPath(pdev);
    Rdr_ConvertPath(pdev, ppo, 0);
    BOOL ok = XL_PaintPath(pdev);
    if (tx) ok = XL_SetPaintTxMode(pdev, 0) && ok;
    if (ppo && Rdr_WillPaint(pdev)) RecordPathArea(pdev, ppo, pco);
    return ok ? TRUE : FALSE;
}

BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                   LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mix,
                                   FLONG flOptions) {
    RDR_PDEV* pdev = PdevOf(pso);
    // Does not use Prologue, because a failed device check or a missing capability hands the whole
    // call to the engine here instead of returning FALSE. The order of the checks is the same.
    if (!Rdr_CheckPdev(pdev))
        return rdr_engine::EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mix,
                                                flOptions);
    pdev->bDrawCalled = 1;
    if (!Rdr_DrawGateOpen(pdev)) return TRUE;
    if (!(pdev->flCapsC & kCapPaths))
        return rdr_engine::EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mix,
                                                flOptions);
    Rdr_SelectClip(pdev, pco, nullptr);
    // One transfer mode covers both stroke and fill, so a hatch in either brush is enough.
    const bool tx = TransparentAround(mix, Rdr_BrushKind(pboStroke), Rdr_BrushKind(pboFill));
    Rdr_BrushPaints(pdev, pboStroke);
    Rdr_RealizePen(pdev, plineattrs, pboStroke, pxo, 0);
    Rdr_BrushPaints(pdev, pboFill);
    Rdr_SelectBrush(pdev, pboFill, nullptr, 1);
    XL_SetRasterOps(pdev, RopOf(mix, 0));
    Rdr_RealizePen(pdev, plineattrs, pboStroke, pxo, 1);
    XL_SetFillMode(pdev, (flOptions & FP_ALTERNATEMODE) ? 1 : 0);
    if (tx) XL_SetPaintTxMode(pdev, 1);
    XL_NewPath(pdev);
    Rdr_ConvertPath(pdev, ppo, 0);
    BOOL ok = XL_PaintPath(pdev);
    if (tx) ok = XL_SetPaintTxMode(pdev, 0) && ok;
    if (ppo && Rdr_WillPaint(pdev)) RecordPathArea(pdev, ppo, pco);
    return ok ? TRUE : FALSE;
}

BOOL APIENTRY DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX mix) {
    RDR_PDEV* pdev = PdevOf(pso);
    const int go = Prologue(pdev, kCapPaths, pco);
    if (go != 1) return go == 2;
    Rdr_BrushPaints(pdev, pbo);
    Rdr_SelectBrush(pdev, pbo, nullptr, 1);
    XL_SetRasterOps(pdev, RopOf(mix, 0));
    Rdr_RealizePen(pdev, nullptr, nullptr, nullptr, 1);
    XL_SetFillMode(pdev, 0);
    if (!pco) return TRUE;
    if (pco->iDComplexity != DC_TRIVIAL && pco->iDComplexity != DC_RECT && pco->iDComplexity != DC_COMPLEX) return TRUE;
    const XlBox box{Rdr_ClampToDevice(pco->rclBounds.left), Rdr_ClampToDevice(pco->rclBounds.top),
                    Rdr_ClampToDevice(pco->rclBounds.right), Rdr_ClampToDevice(pco->rclBounds.bottom)};
    // Only the bounding box is drawn. For a complex clip, Prologue has already selected the clip's
    // path through Rdr_SelectClip, and that cuts the box to the real shape.
    const BOOL ok = XL_Rectangle(pdev, &box);
    if (pco->iDComplexity == DC_COMPLEX && Rdr_WillPaint(pdev)) Rdr_RecordArea(pdev, &pco->rclBounds);
    return ok ? TRUE : FALSE;
}
