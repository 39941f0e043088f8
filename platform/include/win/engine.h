// The graphics engine services a printer driver's rendering core calls, and the engine's font records.
#pragma once
#include "win/errors.h"
#include "win/types.h"

typedef ULONG FLONG;
typedef SHORT FWORD;
typedef LONG_PTR PTRDIFF;
typedef ULONG HGLYPH;

// GDI's handles of a device and its surfaces, and the driver's own handles of them (DHPDEV, DHSURF).
DECLARE_HANDLE(HSURF);
DECLARE_HANDLE(DHSURF);
DECLARE_HANDLE(DHPDEV);
DECLARE_HANDLE(HDEV);
struct SURFOBJ;  // the records are in win/winddi.h
struct CLIPOBJ;
struct XLATEOBJ;
struct BRUSHOBJ;
struct COLORADJUSTMENT;
struct TRIVERTEX;

// Maps a library file (a Windows or host path) for its resources only; no code of it runs. NULL when the
// file cannot be mapped.
WINPLAT_API HANDLE APIENTRY EngLoadModule(LPWSTR pwsz);
// The bytes and size of resource (iType, iName) of a module from EngLoadModule; NULL (and *pulSize 0)
// when there is none. The bytes stay valid until EngFreeModule.
WINPLAT_API PVOID APIENTRY EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize);
WINPLAT_API VOID APIENTRY EngFreeModule(HANDLE h);

// ---- Font records ----

struct PANOSE {
    BYTE bFamilyType;
    BYTE bSerifStyle;
    BYTE bWeight;
    BYTE bProportion;
    BYTE bContrast;
    BYTE bStrokeVariation;
    BYTE bArmStyle;
    BYTE bLetterform;
    BYTE bMidline;
    BYTE bXHeight;
};
static_assert(sizeof(PANOSE) == 10);

#define PAN_SERIF_NORMAL_SANS 11
#define PAN_PROP_MONOSPACED 9

#define FM_INFO_TECH_TRUETYPE 0x00000001u
#define FM_INFO_TECH_BITMAP 0x00000002u
#define FM_INFO_TECH_STROKE 0x00000004u
#define FM_INFO_TECH_OUTLINE_NOT_TRUETYPE 0x00000008u
#define FM_INFO_ARB_XFORMS 0x00000010u
#define FM_INFO_1BPP 0x00000020u
#define FM_INFO_4BPP 0x00000040u
#define FM_INFO_8BPP 0x00000080u
#define FM_INFO_16BPP 0x00000100u
#define FM_INFO_24BPP 0x00000200u
#define FM_INFO_32BPP 0x00000400u
#define FM_INFO_INTEGER_WIDTH 0x00000800u
#define FM_INFO_CONSTANT_WIDTH 0x00001000u
#define FM_INFO_NOT_CONTIGUOUS 0x00002000u
#define FM_INFO_TECH_MM 0x00004000u
#define FM_INFO_RETURNS_OUTLINES 0x00008000u
#define FM_INFO_RETURNS_STROKES 0x00010000u
#define FM_INFO_RETURNS_BITMAPS 0x00020000u
#define FM_INFO_DSIG 0x00040000u
#define FM_INFO_RIGHT_HANDED 0x00080000u
#define FM_INFO_INTEGRAL_SCALING 0x00100000u
#define FM_INFO_90DEGREE_ROTATIONS 0x00200000u
#define FM_INFO_OPTICALLY_FIXED_PITCH 0x00400000u
#define FM_INFO_DO_NOT_ENUMERATE 0x00800000u
#define FM_INFO_ISOTROPIC_SCALING_ONLY 0x01000000u
#define FM_INFO_ANISOTROPIC_SCALING_ONLY 0x02000000u
#define FM_INFO_TECH_CFF 0x04000000u
#define FM_INFO_FAMILY_EQUIV 0x08000000u
#define FM_INFO_DBCS_FIXED_PITCH 0x10000000u
#define FM_INFO_NONNEGATIVE_AC 0x20000000u
#define FM_INFO_IGNORE_TC_RA_ABLE 0x40000000u
#define FM_INFO_TECH_TYPE1 0x80000000u

#define FM_SEL_ITALIC 0x0001
#define FM_SEL_UNDERSCORE 0x0002
#define FM_SEL_NEGATIVE 0x0004
#define FM_SEL_OUTLINED 0x0008
#define FM_SEL_STRIKEOUT 0x0010
#define FM_SEL_BOLD 0x0020
#define FM_SEL_REGULAR 0x0040

#define FM_TYPE_LICENSED 0x2
#define FM_READONLY_EMBED 0x4

// A font's metrics as the engine knows them. The dpwsz* offsets are from the start of the record; the
// names follow the record and cjThis counts them.
struct IFIMETRICS {
    ULONG cjThis;
    ULONG cjIfiExtra;
    PTRDIFF dpwszFamilyName;
    PTRDIFF dpwszStyleName;
    PTRDIFF dpwszFaceName;
    PTRDIFF dpwszUniqueName;
    PTRDIFF dpFontSim;
    LONG lEmbedId;
    LONG lItalicAngle;
    LONG lCharBias;
    PTRDIFF dpCharSets;
    BYTE jWinCharSet;
    BYTE jWinPitchAndFamily;
    USHORT usWinWeight;
    ULONG flInfo;
    USHORT fsSelection;
    USHORT fsType;
    FWORD fwdUnitsPerEm;
    FWORD fwdLowestPPEm;
    FWORD fwdWinAscender;
    FWORD fwdWinDescender;
    FWORD fwdMacAscender;
    FWORD fwdMacDescender;
    FWORD fwdMacLineGap;
    FWORD fwdTypoAscender;
    FWORD fwdTypoDescender;
    FWORD fwdTypoLineGap;
    FWORD fwdAveCharWidth;
    FWORD fwdMaxCharInc;
    FWORD fwdCapHeight;
    FWORD fwdXHeight;
    FWORD fwdSubscriptXSize;
    FWORD fwdSubscriptYSize;
    FWORD fwdSubscriptXOffset;
    FWORD fwdSubscriptYOffset;
    FWORD fwdSuperscriptXSize;
    FWORD fwdSuperscriptYSize;
    FWORD fwdSuperscriptXOffset;
    FWORD fwdSuperscriptYOffset;
    FWORD fwdUnderscoreSize;
    FWORD fwdUnderscorePosition;
    FWORD fwdStrikeoutSize;
    FWORD fwdStrikeoutPosition;
    BYTE chFirstChar;
    BYTE chLastChar;
    BYTE chDefaultChar;
    BYTE chBreakChar;
    WCHAR wcFirstChar;
    WCHAR wcLastChar;
    WCHAR wcDefaultChar;
    WCHAR wcBreakChar;
    POINTL ptlBaseline;
    POINTL ptlAspect;
    POINTL ptlCaret;
    RECTL rclFontBox;
    BYTE achVendId[4];
    ULONG cKerningPairs;
    ULONG ulPanoseCulture;
    PANOSE panose;
#if UINTPTR_MAX > 0xFFFFFFFFu
    PVOID Align;
#endif
};
#if UINTPTR_MAX > 0xFFFFFFFFu
static_assert(sizeof(IFIMETRICS) == 224);
static_assert(offsetof(IFIMETRICS, dpCharSets) == 64 && offsetof(IFIMETRICS, jWinCharSet) == 72 &&
              offsetof(IFIMETRICS, flInfo) == 76 && offsetof(IFIMETRICS, fwdUnitsPerEm) == 84 &&
              offsetof(IFIMETRICS, chFirstChar) == 136 && offsetof(IFIMETRICS, ptlBaseline) == 148 &&
              offsetof(IFIMETRICS, rclFontBox) == 172 && offsetof(IFIMETRICS, panose) == 200);
#else
static_assert(sizeof(IFIMETRICS) == 184);
static_assert(offsetof(IFIMETRICS, jWinCharSet) == 44 && offsetof(IFIMETRICS, panose) == 172);
#endif

#define GS_UNICODE_HANDLES 0x00000001u
#define GS_8BIT_HANDLES 0x00000002u
#define GS_16BIT_HANDLES 0x00000004u

// A run of consecutive Unicode characters and their glyph handles.
struct WCRUN {
    WCHAR wcLow;
    USHORT cGlyphs;
    HGLYPH* phg;
};
struct FD_GLYPHSET {
    ULONG cjThis;
    FLONG flAccel;
    ULONG cGlyphsSupported;
    ULONG cRuns;
    WCRUN awcrun[1];
};
static_assert(offsetof(FD_GLYPHSET, awcrun) == 16);
#if UINTPTR_MAX > 0xFFFFFFFFu
static_assert(sizeof(WCRUN) == 16);
#else
static_assert(sizeof(WCRUN) == 8);
#endif

// ---- Surfaces, palettes, memory ----
// Surfaces and palettes are engine objects behind small handles; a stale or forged handle fails with
// ERROR_INVALID_HANDLE instead of being dereferenced.

// A surface the driver draws itself (no bits): format BMF_1BPP ... BMF_32BPP, a size of at least 1 x 1.
WINPLAT_API HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
// A bitmap of BMF_1BPP (the leftmost pixel in a byte's high bit), BMF_4BPP (the leftmost in the high
// half), BMF_8BPP, BMF_16BPP, BMF_24BPP or BMF_32BPP.
// With pvBits the caller's memory holds the pixels, lWidth bytes a scan line (at least the pixels'
// bytes); without, the engine allocates DWORD-aligned scan lines, zero-filled unless BMF_NOZEROINIT.
// BMF_TOPDOWN puts scan line 0 first in memory, else last (pvScan0 is then the last line of memory and
// lDelta negative).
WINPLAT_API HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
// Ties a surface to GDI's device: the surface's hdev and dhpdev become the device's and flHooks the
// drawing calls the driver takes over.
WINPLAT_API BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
// GDI drives the pages of a surface so marked band by band (DrvStartBanding, DrvNextBand).
WINPLAT_API BOOL APIENTRY EngMarkBandingSurface(HSURF hsurf);
// The surface's record, valid until the matching EngUnlockSurface even when the surface is deleted in
// between. NULL for an unknown handle.
WINPLAT_API SURFOBJ* APIENTRY EngLockSurface(HSURF hsurf);
WINPLAT_API VOID APIENTRY EngUnlockSurface(SURFOBJ* pso);
WINPLAT_API BOOL APIENTRY EngDeleteSurface(HSURF hsurf);
// Fills the part of the rectangle that lies on the bitmap with the colour index iColor (in the bitmap's
// format: a byte, three bytes low first, or a 32-bit value). FALSE for a device surface.
WINPLAT_API BOOL APIENTRY EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);
// The engine's raster services on bitmap surfaces (a device surface fails with ERROR_NOT_SUPPORTED),
// cut to the bitmap and the clip. Device colours are 0x00BBGGRR values on 24- and 32-bit bitmaps,
// indexes below; the XLATEOBJ turns source pixels into them.
// EngBitBlt: the ROP4's low byte is the ROP3 where the 1-bpp mask is 1, its high byte where it is 0 (a
// ROP4 with two different halves needs a mask). The source (from pptlSrc) may be the target itself,
// overlapping. FALSE with ERROR_INVALID_PARAMETER when the operation reads a source, mask or brush it
// was not given (or one the engine did not make).
WINPLAT_API BOOL APIENTRY EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                    RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                                    ULONG rop4);
WINPLAT_API BOOL APIENTRY EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                      POINTL* pptlSrc);
// prclSrc onto prclDest, mirrored along an axis where one of them runs backwards; iMode BLACKONWHITE,
// WHITEONBLACK, COLORONCOLOR or HALFTONE (colours averaged; COLORONCOLOR on indexed targets). With a
// mask (lined up with prclSrc from pptlMask), the source lands where the mask is 1.
WINPLAT_API BOOL APIENTRY EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                        XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                        RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
// EngStretchBlt with a brush and a ROP4 (as EngBitBlt's; with a mask and equal halves the background
// leaves the destination).
WINPLAT_API BOOL APIENTRY EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                           XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                           RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
// Rectangles (GRADIENT_FILL_RECT_H/V, pMesh GRADIENT_RECTs) or triangles (GRADIENT_TRIANGLE) with their
// colours interpolated; pxlo turns the colours (0x00BBGGRR) into device colours. A mesh naming a vertex
// past nVertex fails with ERROR_INVALID_PARAMETER.
WINPLAT_API BOOL APIENTRY EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                                          ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents,
                                          POINTL* pptlDitherOrg, ULONG ulMode);

// iMode is one of PAL_INDEXED (cColors entries, 1 ... 65,536, from pulColors or zero), PAL_BITFIELDS
// (the three masks), PAL_RGB, PAL_BGR, PAL_CMYK.
WINPLAT_API HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                               FLONG flBlue);
WINPLAT_API BOOL APIENTRY EngDeletePalette(HPALETTE hpal);

// FL_ZERO_MEMORY fills the block with zeros. Free with EngFreeMem (NULL is ignored).
WINPLAT_API PVOID APIENTRY EngAllocMem(ULONG Flags, ULONG MemSize, ULONG Tag);
WINPLAT_API VOID APIENTRY EngFreeMem(PVOID Mem);

// GetPrinterDataW through the printer handle the driver was given.
WINPLAT_API DWORD APIENTRY EngGetPrinterData(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData,
                                             DWORD cjSize, LPDWORD pcjNeeded);
