// The drawing code of the rendering core: paths, the realized brush, pens, clips, and the bitmap and
// image writers, with what they share.
#pragma once
#include "pclxl_writer.h"
#include "rdr_pdev.h"
#include "win/winddi.h"

// ---- the realized brush (GDI owns its memory) ----
#define RDR_BRUSH_DARK 1
#define RDR_BRUSH_LIGHT 11
#define RDR_BRUSH_HATCH 21
#define RDR_BRUSH_PATTERN 22
#define RDR_BRUSH_NONE (-1)
#define RDR_RBRUSH_HEAD 56      // head size; a hatch brush's colour table follows it
#define RDR_RBRUSH_TOPDOWN 0x1  // pattern rows are stored top row first
#define RDR_RBRUSH_TABLE 0x2    // a colour table is stored

struct RdrRealizedBrush {
    DWORD dwValid;  // 1
    SHORT nId;      // pattern surface's iUniq (-2 for 0); 0 for a solid brush
    SHORT nKind;    // RDR_BRUSH_*
    WORD wHatch;    // 1 to 6; 0 solid; 0xFFFF null
    WORD wReserved;
    DWORD crFore;  // -1 for the null brush
    DWORD crBack;
    BYTE cxCell;
    BYTE cyCell;
    WORD wReserved2;
    DWORD nTableEntries;
    DWORD dwTableOffset;  // from the start of the record
    LONG cx;              // pattern size in pixels
    LONG cy;
    DWORD iFormat;   // BMF_1BPP, BMF_4BPP, BMF_8BPP or BMF_24BPP
    WORD flPattern;  // RDR_RBRUSH_*
    BYTE abReserved[6];
    // pattern bits follow, rows padded to 4 bytes
};
static_assert(sizeof(RdrRealizedBrush) == 52);

// What DrvRealizeBrush describes a brush with.
struct RdrBrushDesc {
    SHORT nKind;
    SHORT nId;
    WORD wHatch;
    DWORD crFore;
    DWORD crBack;
};

// The pen of one drawing call.
#define RDR_PEN_SOLID 1
#define RDR_PEN_DASHED 7
#define RDR_PEN_MAX_DASHES 20
struct RdrPenDesc {
    WORD nKind;
    WORD nCap;   // 0 butt, 1 round, 2 square
    WORD nJoin;  // 0 miter, 1 round, 2 bevel, 3 unset
    WORD wReserved;
    LONG nWidth;
    DWORD nDashes;
    DWORD adwDash[RDR_PEN_MAX_DASHES];
    FLOAT eMiterLimit;
    DWORD dwReserved;
};
static_assert(sizeof(RdrPenDesc) == 104);

// ---- colours ----
// The grey of a colour (low byte red): (30 R + 59 G + 11 B) / 100.
BYTE Rdr_GrayOf(DWORD color);
// Grey output of the job (OEMDEV nColorMode 1).
BOOL Rdr_IsGrayOutput(RDR_PDEV* pdev);
// The black-printing rule for a grey of a call with that mode (bit 0: asked for; bit 1: even under
// print-black kind 2).
BYTE Rdr_PrintBlackGray(RDR_PDEV* pdev, BYTE gray, int mode);

// ---- the drawing gate and drawn areas ----
// The current band is valid and output is not being discarded.
BOOL Rdr_DrawGateOpen(RDR_PDEV* pdev);
// The drawn area of the blank-page check, recorded only while the check can use it.
BOOL Rdr_RecordArea(RDR_PDEV* pdev, const RECTL* rect);
// a ∩ b; FALSE when they do not meet.
BOOL Rdr_IntersectRect(RECTL* out, const RECTL& a, const RECTL& b);
// A device coordinate of 28.4 fixed point as a 16-bit value, clamped to -32767 ... 32767.
SHORT Rdr_FixToDevice(LONG fix);
SHORT Rdr_ClampToDevice(LONG value);

// ---- paths ----
// Mode 0: the path's subpaths into the current path; mode 1: the path as the clip (nothing when it
// equals the clip set before).
BOOL Rdr_ConvertPath(RDR_PDEV* pdev, PATHOBJ* ppo, int mode);
// Absolute points made relative in place; 1 when 8-bit pairs suffice, 3 when 16-bit pairs are needed,
// 0 when a difference does not fit in 16 bits (the points are then left absolute).
BYTE Rdr_RelLinePoints(XlPoint* points, XlPoint start, DWORD count);
BYTE Rdr_RelBezierPoints(XlPoint* points, XlPoint start, DWORD count);

// ---- brushes, pens, clips ----
BOOL Rdr_FillRbrush(RDR_PDEV* pdev, const RdrBrushDesc* desc, RdrRealizedBrush* rb);
// The realized brush of a brush object (realized now when needed); none for a solid colour.
RdrRealizedBrush* Rdr_RealizedBrushOf(BRUSHOBJ* pbo);
BOOL Rdr_BrushPaints(RDR_PDEV* pdev, BRUSHOBJ* pbo);
LONG Rdr_BrushKind(BRUSHOBJ* pbo);
BOOL Rdr_SelectBrush(RDR_PDEV* pdev, BRUSHOBJ* pbo, void* unused, int mode);
// The UI core's watermark drawn "in the background": a two-colour pattern of the watermark colour and
// white in place of its solid colour.
BOOL Rdr_SelectWatermarkPattern(RDR_PDEV* pdev);
BOOL Rdr_PenFromLineAttrs(RDR_PDEV* pdev, const LINEATTRS* la, XFORMOBJ* pxo, RdrPenDesc* pen);
BOOL Rdr_RealizePen(RDR_PDEV* pdev, const LINEATTRS* la, BRUSHOBJ* pbo, XFORMOBJ* pxo, int mode);
BOOL Rdr_SelectClip(RDR_PDEV* pdev, CLIPOBJ* pco, void* unused);
void Rdr_FreeClipCache(RDR_PDEV* pdev);
// Bits a pixel of a surface format (BMF_*); 0 for a format without a fixed depth.
inline DWORD Rdr_BitsOfFormat(ULONG format) {
    switch (format) {
        case BMF_1BPP: return 1;
        case BMF_4BPP: return 4;
        case BMF_8BPP: return 8;
        case BMF_16BPP: return 16;
        case BMF_24BPP: return 24;
        case BMF_32BPP: return 32;
        default: return 0;
    }
}
// Forgets the clip object selected last (the next call selects its clip again).
void Rdr_ForgetClip(RDR_PDEV* pdev);

// ---- images ----
BOOL Rdr_WriteImage(RDR_PDEV* pdev, CLIPOBJ* pco, SURFOBJ* pso, SIZEL size, POINTL origin, const RECTL* dest,
                    XLATEOBJ* pxlo, BOOL fromBitBlt, BOOL gradient);
// Forgets the coded pictures kept for pictures drawn again.
void Rdr_FreeImageCache(RDR_PDEV* pdev);
// The compression an image of m x h pixels gets: 1 run-length, 2 JPEG, 3 delta row.
LONG Rdr_ChooseCompression(RDR_PDEV* pdev, LONG m, LONG h, BOOL fromBitBlt);
// Delta row is allowed by the model's PCL XL class and revision.
BOOL Rdr_ModelAllowsDeltaRow();
BOOL Rdr_BitmapToGray(RDR_PDEV* pdev, SURFOBJ* src, SIZEL size, POINTL origin, XLATEOBJ* pxlo, SURFOBJ* target);
BOOL Rdr_BitmapToPrintBlack(RDR_PDEV* pdev, SURFOBJ* src, SIZEL size, POINTL origin, XLATEOBJ* pxlo, SURFOBJ* target);
DWORD Rdr_RowCopyMode(XLATEOBJ* pxlo, DWORD bitsPerPixel, BOOL gradient);
void Rdr_ShiftRowBits(const BYTE* src, BYTE* dst, DWORD bits, DWORD shift);
void Rdr_RowToRgb(const BYTE* src, BYTE* dst, XLATEOBJ* pxlo, DWORD flags, DWORD bitsPerPixel, DWORD count);
BYTE* Rdr_MirrorBitmap(const SURFOBJ* pso, DWORD flags);
BOOL Rdr_StretchImage(RDR_PDEV* pdev, CLIPOBJ* pco, SURFOBJ* src, SIZEL size, POINTL origin, RECTL* dest,
                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* htOrigin, BRUSHOBJ* pbo, ROP4 rop4, BOOL keepClip,
                      BOOL gradient);
// The size a JPEG image of that size is reduced to first (itself when no reduction applies).
SIZEL Rdr_PreReducedSize(RDR_PDEV* pdev, SIZEL size);

// ---- the drawing entry points ----
BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                              ULONG iHatch);
BOOL APIENTRY DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                        RECTL* prclBounds, MIX mix);
BOOL APIENTRY DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL APIENTRY DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                          FLONG flOptions);
BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                   LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mix,
                                   FLONG flOptions);
BOOL APIENTRY DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
BOOL APIENTRY DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL APIENTRY DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          POINTL* pptlSrc);
BOOL APIENTRY DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                            ULONG iMode);
BOOL APIENTRY DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                               COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                               POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
BOOL APIENTRY DrvGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex,
                              PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode);
