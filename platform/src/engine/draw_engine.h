// The engine's drawing objects behind the records a driver receives (PATHOBJ, CLIPOBJ, BRUSHOBJ, XLATEOBJ,
// XFORMOBJ, LINEATTRS). Each registers its public record while it lives, so a pointer a driver hands back
// is checked before the engine reads through it. Not part of the Windows surface.
#pragma once
#include <memory>
#include <vector>

#include "../gdi/dc_state.h"
#include "../gdi/region.h"
#include "engine_objects.h"
#include "win/winddi.h"

namespace plat::gdi {

enum class RecordKind { Path, Clip, Brush, Xlate, Xform };
void RegisterRecord(const void* record, RecordKind kind, void* owner);
void UnregisterRecord(const void* record);
void* FindRecord(const void* record, RecordKind kind);

// A path: points and their kinds (kPtMoveTo, kPtLineTo, kPtBezierTo, kPtClose or-ed into a figure's last).
struct EnginePath {
    EnginePath() { RegisterRecord(&po, RecordKind::Path, this); }
    ~EnginePath() { UnregisterRecord(&po); }
    EnginePath(const EnginePath&) = delete;
    EnginePath& operator=(const EnginePath&) = delete;

    PATHOBJ po{};
    std::vector<POINTFIX> points;
    std::vector<BYTE> types;
    size_t cursor = 0;
    bool heap = false;  // from EngCreatePath / CLIPOBJ_ppoGetPath: EngDeletePath frees it

    // Each keeps po.fl and po.cCurves current in constant time, so a path is built in time linear in its points.
    void MoveTo(POINTFIX p);
    void LineTo(POINTFIX p);
    void BezierTo(const POINTFIX* three);
    void Close();
    void Update();          // po.fl and po.cCurves recounted, after points and types were set directly
    RECTFX Bounds() const;  // of every point; all zero when empty
    static EnginePath* Of(PATHOBJ* ppo) { return static_cast<EnginePath*>(FindRecord(ppo, RecordKind::Path)); }
};

// The engine's bitmap format (BMF_*) of a bit count; 32 bits for any other count.
inline ULONG BitmapFormatOf(WORD bitCount) {
    switch (bitCount) {
        case 1: return BMF_1BPP;
        case 4: return BMF_4BPP;
        case 8: return BMF_8BPP;
        case 16: return BMF_16BPP;
        case 24: return BMF_24BPP;
        default: return BMF_32BPP;
    }
}

// 28.4 from device pixels, clamped so that a far-off point stays far off instead of wrapping.
FIX ToFix(double v);
// A device path as an engine path, dropping figures of a lone point.
void FillEnginePath(const DevicePath& from, EnginePath& to);

struct EngineClip {
    EngineClip() { RegisterRecord(&co, RecordKind::Clip, this); }
    ~EngineClip() { UnregisterRecord(&co); }
    EngineClip(const EngineClip&) = delete;
    EngineClip& operator=(const EngineClip&) = delete;

    CLIPOBJ co{};
    // DC_RECT and DC_COMPLEX: the region's rectangles, shared with the region the clip was made from.
    std::shared_ptr<const std::vector<RECTL>> rectList;
    const std::vector<RECTL>& rects() const {
        static const std::vector<RECTL> kNone;
        return rectList ? *rectList : kNone;
    }
    std::shared_ptr<const std::vector<std::vector<POINTFIX>>> outline;
    std::vector<RECTL> order;                        // the enumeration in a direction the rectangles are not already in
    const std::vector<RECTL>* enumerated = nullptr;  // the rectangles or order
    size_t cursor = 0;
    static EngineClip* Of(CLIPOBJ* pco) { return static_cast<EngineClip*>(FindRecord(pco, RecordKind::Clip)); }
};

// The clip object of a drawing on a surface: DC_TRIVIAL without a clip region (or one that covers the
// surface), else DC_RECT or DC_COMPLEX for the region cut to the surface. False when nothing is visible.
bool MakeClip(EngineClip& out, const Region* clip, const RECTL& surface);
// A clip of exactly the region (DrvPaint's area): DC_RECT or DC_COMPLEX. False when it is empty.
bool MakeAreaClip(EngineClip& out, const Region& area);

struct EngineXlate {
    EngineXlate() { RegisterRecord(&xo, RecordKind::Xlate, this); }
    ~EngineXlate() { UnregisterRecord(&xo); }
    EngineXlate(const EngineXlate&) = delete;
    EngineXlate& operator=(const EngineXlate&) = delete;

    XLATEOBJ xo{};
    std::vector<ULONG> table;
    ULONG srcMode = PAL_RGB;
    FLONG masks[3] = {0, 0, 0};
    void SetTable(std::vector<ULONG> entries);
    void SetDirect(ULONG mode, FLONG red = 0, FLONG green = 0, FLONG blue = 0);
    ULONG Xlate(ULONG color) const;
    static EngineXlate* Of(XLATEOBJ* pxlo) { return static_cast<EngineXlate*>(FindRecord(pxlo, RecordKind::Xlate)); }
};

struct EngineBrush {
    EngineBrush() { RegisterRecord(&bo, RecordKind::Brush, this); }
    ~EngineBrush();
    EngineBrush(const EngineBrush&) = delete;
    EngineBrush& operator=(const EngineBrush&) = delete;

    BRUSHOBJ bo{};
    ULONG hatch = 0xFFFFFFFFu;  // iHatch of DrvRealizeBrush: 0 ... 5 for hatches
    HSURF patternHandle = nullptr;
    SURFOBJ* pattern = nullptr;  // locked while the brush lives
    EngineXlate xlate;
    SURFOBJ* target = nullptr;
    PFN_DrvRealizeBrush realize = nullptr;
    std::unique_ptr<BYTE[]> rbrush;
    bool tried = false;
    // What the engine's own raster work paints: colours of the pattern's pixels, or the solid colour.
    COLORREF solid = 0;
    COLORREF hatchFore = 0, hatchBack = 0;
    bool null = false;

    // An engine bitmap (BMF_1BPP ... BMF_32BPP, top-down) as the pattern; false when it cannot be made.
    bool SetPattern(ULONG format, LONG width, LONG height, const BYTE* rows, LONG stride, ULONG iUniq);
    bool SetHatch(ULONG style, COLORREF fore, COLORREF back);
    static EngineBrush* Of(BRUSHOBJ* pbo) { return static_cast<EngineBrush*>(FindRecord(pbo, RecordKind::Brush)); }
};

// The eight rows of a hatch style (bit 7 leftmost; 1 where the hatch's lines are).
const BYTE* HatchRows(ULONG style);

struct EngineXform {
    EngineXform() { RegisterRecord(&xo, RecordKind::Xform, this); }
    ~EngineXform() { UnregisterRecord(&xo); }
    EngineXform(const EngineXform&) = delete;
    EngineXform& operator=(const EngineXform&) = delete;

    XFORMOBJ xo{};
    Matrix m;  // world to device pixels
    static EngineXform* Of(XFORMOBJ* pxo) { return static_cast<EngineXform*>(FindRecord(pxo, RecordKind::Xform)); }
};

// Line attributes with their own style array.
struct EngineLine {
    LINEATTRS la{};
    std::vector<FLOAT_LONG> style;
    void Bind() {
        la.cstyle = static_cast<ULONG>(style.size());
        la.pstyle = style.empty() ? nullptr : style.data();
    }
};

}  // namespace plat::gdi
