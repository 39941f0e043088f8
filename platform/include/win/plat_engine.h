// The platform's own builders of engine objects, for tests of a driver's drawing entry points: they make
// the PATHOBJ, CLIPOBJ, BRUSHOBJ, XLATEOBJ and XFORMOBJ that GDI would hand over, so that a test can call
// DrvStrokePath, DrvFillPath, DrvPaint, DrvRealizeBrush ... directly. Every engine service works on them
// as on GDI's own. These are not Windows interfaces.
#pragma once
#include "win/gdi.h"
#include "win/winddi.h"

// A path of count points in 28.4 device units; types[i] is PT_MOVETO, PT_LINETO or PT_BEZIERTO (three in
// a row for one curve), PT_CLOSEFIGURE or-ed into the last point of a closed figure. A path that does not
// start with PT_MOVETO starts at its first point. NULL for bad arguments. Free it with EngDeletePath.
WINPLAT_API PATHOBJ* APIENTRY PlatCreatePath(const POINTFIX* points, const BYTE* types, ULONG count);

// A clip of count rectangles (device pixels; disjoint, or they are merged): DC_RECT for one, DC_COMPLEX
// for more; count 0 gives DC_TRIVIAL with rclBounds = *trivialBounds (all zero when NULL). iUniq 0 takes a
// value from the rectangles (the same rectangles, the same value).
WINPLAT_API CLIPOBJ* APIENTRY PlatCreateClip(const RECTL* rects, ULONG count, const RECTL* trivialBounds, ULONG iUniq);
// A DC_COMPLEX clip of the interior of a path (FP_ALTERNATEMODE or FP_WINDINGMODE); CLIPOBJ_ppoGetPath
// gives back the path's figures (alternate mode) or the interior's rectangles (winding mode).
WINPLAT_API CLIPOBJ* APIENTRY PlatCreateClipFromPath(PATHOBJ* ppo, FLONG fillMode, ULONG iUniq);
WINPLAT_API VOID APIENTRY PlatDeleteClip(CLIPOBJ* pco);

// A colour translation: PAL_INDEXED with count entries of table (device colours 0x00BBGGRR), or a
// direct source of PAL_RGB, PAL_BGR or PAL_BITFIELDS (the three masks).
WINPLAT_API XLATEOBJ* APIENTRY PlatCreateXlate(ULONG srcMode, const ULONG* table, ULONG count, FLONG red, FLONG green,
                                               FLONG blue);
WINPLAT_API VOID APIENTRY PlatDeleteXlate(XLATEOBJ* pxlo);

#define PLATBRUSH_SOLID 0
#define PLATBRUSH_HATCH 1
#define PLATBRUSH_PATTERN 2
// What a brush object stands for. realize is called (with target, the pattern or hatch surface and xlate)
// by the first BRUSHOBJ_pvGetRbrush of a hatch or pattern brush.
struct PLATBRUSHDESC {
    ULONG kind;
    COLORREF color;       // solid colour; the lines of a hatch
    COLORREF background;  // the gaps of a hatch
    ULONG hatch;          // HS_HORIZONTAL ... HS_DIAGCROSS
    SURFOBJ* pattern;     // PLATBRUSH_PATTERN: the pattern bitmap (copied)
    XLATEOBJ* xlate;      // PLATBRUSH_PATTERN: the pattern's colours (NULL: none)
    SURFOBJ* target;
    PFN_DrvRealizeBrush realize;
};
WINPLAT_API BRUSHOBJ* APIENTRY PlatCreateBrush(const PLATBRUSHDESC* desc);
WINPLAT_API VOID APIENTRY PlatDeleteBrush(BRUSHOBJ* pbo);

WINPLAT_API XFORMOBJ* APIENTRY PlatCreateXform(const XFORML* matrix);
WINPLAT_API VOID APIENTRY PlatDeleteXform(XFORMOBJ* pxo);
