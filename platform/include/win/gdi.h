// Device contexts. A printer DC drives the printer's rendering core through its graphics entry points
// (win/winddi.h) and calls the printer's configuration library's DrvDocumentEvent around the document,
// when that library exports it.
#pragma once
#include "win/devmode.h"
#include "win/errors.h"
#include "win/types.h"
#include "win/winddi.h"

#ifndef ERROR_GEN_FAILURE
#define ERROR_GEN_FAILURE 31L
#endif
#ifndef ERROR_BUSY
#define ERROR_BUSY 170L
#endif

// Failure of the document and page calls.
#define SP_ERROR (-1)

struct DOCINFOW {
    int cbSize;
    LPCWSTR lpszDocName;
    LPCWSTR lpszOutput;  // handed to the spooler as pOutputFile: the file the job goes to, or NULL
    LPCWSTR lpszDatatype;
    DWORD fwType;
};
typedef DOCINFOW* LPDOCINFOW;
#if UINTPTR_MAX > 0xFFFFFFFFu
static_assert(sizeof(DOCINFOW) == 40);
#else
static_assert(sizeof(DOCINFOW) == 20);
#endif

// GetDeviceCaps indexes.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113

// A DC on an installed printer. pwszDriver is NULL, empty or "WINSPOOL"; pszPort is ignored. Without a
// DEVMODE the printer's (or the user's) default is used. The printer's rendering core (its driver path)
// is loaded and enabled: DrvEnablePDEV, DrvCompletePDEV, DrvEnableSurface. NULL on failure, with the
// error of the step that failed (ERROR_MOD_NOT_FOUND for a missing core, ERROR_PROC_NOT_FOUND for a core
// without its table or a required entry point, ERROR_CANCELLED when DOCUMENTEVENT_CREATEDCPRE fails).
WINPLAT_API HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm);
// Aborts an open document, then DrvDisableSurface and DrvDisablePDEV.
WINPLAT_API BOOL WINAPI DeleteDC(HDC hdc);
// Enables a new device record with the DEVMODE and hands the old one's state over (DrvResetPDEV); the old
// record is disabled only once the new one has its surface, so a failure leaves the DC as it was.
// Returns hdc, or NULL.
WINPLAT_API HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* pdm);

// A print job on the DC: StartDocW opens a spooler job (StartDocPrinterW) and returns its id; EndDoc
// closes it (a page still open is sent first), AbortDoc drops it. Each returns SP_ERROR on failure,
// also when called out of order (ERROR_INVALID_PRINTER_STATE). DOCUMENTEVENT_STARTDOCPRE receives a
// pointer to the DOCINFOW pointer, DOCUMENTEVENT_STARTDOCPOST a pointer to the job id.
WINPLAT_API int WINAPI StartDocW(HDC hdc, const DOCINFOW* lpdi);
WINPLAT_API int WINAPI StartPage(HDC hdc);
WINPLAT_API int WINAPI EndPage(HDC hdc);
WINPLAT_API int WINAPI EndDoc(HDC hdc);
WINPLAT_API int WINAPI AbortDoc(HDC hdc);

// DrvEscape of the DC's device record: its result; 0 when the core has no DrvEscape, -1 for bad
// arguments. May be called from inside DrvDocumentEvent.
WINPLAT_API int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData);
// The old form: QUERYESCSUPPORT and SETCOPYCOUNT reach the driver as through ExtEscape (the output, when
// given, is as large as the code's answer: 4 bytes); other codes give 0.
#define QUERYESCSUPPORT 8
#define SETCOPYCOUNT 17
WINPLAT_API int WINAPI Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut);
// Answers from the GDIINFO the rendering core filled; 0 for an unknown index or DC.
WINPLAT_API int WINAPI GetDeviceCaps(HDC hdc, int index);

// ---- The display DC, fonts, bitmaps and logical palettes ----
// CreateDCW(u"DISPLAY", ...) (the driver name compared without case; device, port and DEVMODE are not
// read) gives a display DC without a surface: fonts are selected into it and read back (GetFontData),
// and the machine's fonts are enumerated through it. DeleteDC frees it. The machine's fonts are the
// TrueType files in C:\Windows\Fonts of the machine root.

#define GDI_ERROR 0xFFFFFFFFu

// Character sets (lfCharSet).
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGUL_CHARSET 129
#define JOHAB_CHARSET 130
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define VIETNAMESE_CHARSET 163
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define BALTIC_CHARSET 186
#define RUSSIAN_CHARSET 204
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238
#define OEM_CHARSET 255

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900

#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
// Family kinds (high four bits of lfPitchAndFamily).
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

// Font types handed to a FONTENUMPROCW.
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

// tmPitchAndFamily bits (TMPF_FIXED_PITCH set means a variable-pitch font).
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08

// ntmFlags.
#define NTM_ITALIC 0x00000001
#define NTM_BOLD 0x00000020
#define NTM_REGULAR 0x00000040

#define LF_FULLFACESIZE 64

struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
struct NEWTEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
};
struct FONTSIGNATURE {
    DWORD fsUsb[4];
    DWORD fsCsb[2];
};
struct NEWTEXTMETRICEXW {
    NEWTEXTMETRICW ntmTm;
    FONTSIGNATURE ntmFontSig;
};
struct ENUMLOGFONTEXW {
    LOGFONTW elfLogFont;
    WCHAR elfFullName[LF_FULLFACESIZE];
    WCHAR elfStyle[LF_FACESIZE];
    WCHAR elfScript[LF_FACESIZE];
};
static_assert(sizeof(TEXTMETRICW) == 60 && sizeof(NEWTEXTMETRICW) == 76 && offsetof(NEWTEXTMETRICW, ntmFlags) == 60);
static_assert(sizeof(NEWTEXTMETRICEXW) == 100 && sizeof(ENUMLOGFONTEXW) == 348);

// Called with an ENUMLOGFONTEXW and a NEWTEXTMETRICEXW; returning 0 ends the enumeration.
typedef int(CALLBACK* FONTENUMPROCW)(const LOGFONTW* lpelfe, const TEXTMETRICW* lpntme, DWORD FontType, LPARAM lParam);

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
#if UINTPTR_MAX > 0xFFFFFFFFu
static_assert(sizeof(BITMAP) == 32);
#else
static_assert(sizeof(BITMAP) == 24);
#endif

// A device-independent bitmap's header; its colour table (RGBQUAD: blue, green, red) follows it.
#define BI_RGB 0
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
static_assert(sizeof(BITMAPINFOHEADER) == 40 && sizeof(RGBQUAD) == 4 && sizeof(BITMAPINFO) == 44);

#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04
struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
typedef PALETTEENTRY* LPPALETTEENTRY;
struct LOGPALETTE {
    WORD palVersion;  // 0x300
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};
static_assert(sizeof(PALETTEENTRY) == 4 && sizeof(LOGPALETTE) == 8);

WINPLAT_API HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf);
// Selects a font into a display DC and returns the font it had (at first the DC's default font, which
// has no file). NULL for anything else, with ERROR_INVALID_HANDLE.
WINPLAT_API HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
// Fonts, bitmaps and logical palettes. FALSE for an unknown or stale handle and for a font that is
// selected into a DC.
WINPLAT_API BOOL WINAPI DeleteObject(HGDIOBJ ho);
// A font's LOGFONTW (at most c bytes of it) or a bitmap's BITMAP (c must hold it); with pv NULL the
// size of the record. Returns the bytes written, 0 on failure.
WINPLAT_API int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv);
// The machine's fonts whose family is lpLogfont->lfFaceName (every family when it is empty: its first
// face) and that cover lpLogfont->lfCharSet (every set for DEFAULT_CHARSET), once per face and set.
// Returns the callback's last result, 1 when nothing was enumerated, 0 for bad arguments.
WINPLAT_API int WINAPI EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam,
                                           DWORD dwFlags);
// Bytes of the file of the font selected into the DC: dwTable 0 for the whole file, else a table by its
// tag as stored (e.g. the bytes "head"), from dwOffset. With no buffer (or cjBuffer 0) the size from
// dwOffset; else the bytes copied, at most cjBuffer. GDI_ERROR without a font file or such a table, or
// when dwOffset lies beyond the data.
WINPLAT_API DWORD WINAPI GetFontData(HDC hdc, DWORD dwTable, DWORD dwOffset, PVOID pvBuffer, DWORD cjBuffer);
// A bitmap of 1, 4, 8, 16, 24 or 32 bits a pixel in one plane; lpBits (rows of bmWidthBytes, even) may
// be NULL.
WINPLAT_API HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
WINPLAT_API HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal);
// Entries from iStart, at most cEntries; with pPalEntries NULL the palette's number of entries.
WINPLAT_API UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);

// Copies a font file (a host path) into the machine's fonts folder under its own file name.
WINPLAT_API BOOL WINAPI PlatInstallFont(LPCWSTR sourcePath);
// The machine's fonts are those of its fonts folder, then the host's installed fonts, found by every
// program without being copied.
// Links every TrueType/OpenType file under a host folder into the machine's fonts folder where it has
// no file of that name yet, so that the machine holds them as its own. The files linked; -1 (DWORD) when
// the fonts folder cannot be made.
WINPLAT_API DWORD WINAPI PlatInstallSystemFonts(LPCWSTR hostFolder);

// ---- Drawing state of every DC ----
// Logical coordinates go through the world transform (GM_ADVANCED only) and the window-to-viewport mapping
// to device pixels. Each call fails (0, FALSE or the error value the call names) with ERROR_INVALID_HANDLE
// for a handle that is no DC and ERROR_INVALID_PARAMETER for a bad value.

#ifndef RGB
#define RGB(r, g, b)                                                                                  \
    (static_cast<COLORREF>((static_cast<BYTE>(r)) | (static_cast<DWORD>(static_cast<BYTE>(g)) << 8) | \
                           (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>((c)&0xFF))
#define GetGValue(c) (static_cast<BYTE>(((c) >> 8) & 0xFF))
#define GetBValue(c) (static_cast<BYTE>(((c) >> 16) & 0xFF))
#endif
#define CLR_INVALID 0xFFFFFFFFu
typedef FLOAT* PFLOAT;

#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

#define GM_COMPATIBLE 1
#define GM_ADVANCED 2

#define MWT_IDENTITY 1
#define MWT_LEFTMULTIPLY 2
#define MWT_RIGHTMULTIPLY 3

struct XFORM {
    FLOAT eM11;
    FLOAT eM12;
    FLOAT eM21;
    FLOAT eM22;
    FLOAT eDx;
    FLOAT eDy;
};
typedef XFORM* LPXFORM;
static_assert(sizeof(XFORM) == 24);

// Binary raster operations (SetROP2).
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

#define ALTERNATE 1
#define WINDING 2

#define TRANSPARENT 1
#define OPAQUE 2

#define AD_COUNTERCLOCKWISE 1
#define AD_CLOCKWISE 2

// SetStretchBltMode.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4

// SetTextAlign.
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256

WINPLAT_API int WINAPI SetMapMode(HDC hdc, int iMode);  // the previous mode, 0 on failure
WINPLAT_API int WINAPI GetMapMode(HDC hdc);
WINPLAT_API BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
WINPLAT_API BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
WINPLAT_API BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WINPLAT_API BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WINPLAT_API BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WINPLAT_API BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WINPLAT_API BOOL WINAPI ScaleWindowExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE lpsz);
WINPLAT_API BOOL WINAPI ScaleViewportExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE lpsz);
WINPLAT_API BOOL WINAPI GetWindowExtEx(HDC hdc, LPSIZE lpsize);
WINPLAT_API BOOL WINAPI GetViewportExtEx(HDC hdc, LPSIZE lpsize);
WINPLAT_API BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint);
WINPLAT_API BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint);
WINPLAT_API int WINAPI SetGraphicsMode(HDC hdc, int iMode);
WINPLAT_API int WINAPI GetGraphicsMode(HDC hdc);
// Only in GM_ADVANCED; a matrix that cannot be inverted is refused.
WINPLAT_API BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* lpxf);
WINPLAT_API BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM* lpxf, DWORD mode);
WINPLAT_API BOOL WINAPI GetWorldTransform(HDC hdc, LPXFORM lpxf);
WINPLAT_API BOOL WINAPI CombineTransform(LPXFORM lpxfOut, const XFORM* lpxf1, const XFORM* lpxf2);
WINPLAT_API BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c);
WINPLAT_API BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c);
// SaveDC returns the new depth (1 for the first save), 0 on failure. RestoreDC takes a depth (> 0) or a
// count back from the top (< 0); FALSE for a level that was never saved.
WINPLAT_API int WINAPI SaveDC(HDC hdc);
WINPLAT_API BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC);
WINPLAT_API BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt);
WINPLAT_API int WINAPI SetROP2(HDC hdc, int rop2);
WINPLAT_API int WINAPI GetROP2(HDC hdc);
WINPLAT_API int WINAPI SetPolyFillMode(HDC hdc, int mode);
WINPLAT_API int WINAPI GetPolyFillMode(HDC hdc);
WINPLAT_API int WINAPI SetBkMode(HDC hdc, int mode);
WINPLAT_API int WINAPI GetBkMode(HDC hdc);
WINPLAT_API COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);  // CLR_INVALID on failure
WINPLAT_API COLORREF WINAPI GetBkColor(HDC hdc);
WINPLAT_API COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
WINPLAT_API COLORREF WINAPI GetTextColor(HDC hdc);
WINPLAT_API UINT WINAPI SetTextAlign(HDC hdc, UINT align);  // GDI_ERROR on failure
WINPLAT_API UINT WINAPI GetTextAlign(HDC hdc);
WINPLAT_API BOOL WINAPI SetMiterLimit(HDC hdc, FLOAT limit, PFLOAT old);
WINPLAT_API BOOL WINAPI GetMiterLimit(HDC hdc, PFLOAT plimit);
WINPLAT_API int WINAPI SetArcDirection(HDC hdc, int dir);
WINPLAT_API int WINAPI GetArcDirection(HDC hdc);
WINPLAT_API int WINAPI SetStretchBltMode(HDC hdc, int mode);
WINPLAT_API int WINAPI GetStretchBltMode(HDC hdc);
WINPLAT_API BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
WINPLAT_API BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt);
WINPLAT_API BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);

// ---- Pens, brushes, stock objects ----

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6
#define BS_PATTERN8X8 7
#define BS_DIBPATTERN8X8 8

#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;  // x is the width; y is not used
    COLORREF lopnColor;
};
struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
};
// As GetObjectW writes it: elpNumEntries style entries in elpStyleEntry (one at least).
struct EXTLOGPEN {
    DWORD elpPenStyle;
    DWORD elpWidth;
    UINT elpBrushStyle;
    COLORREF elpColor;
    ULONG_PTR elpHatch;
    DWORD elpNumEntries;
    DWORD elpStyleEntry[1];
};
#if UINTPTR_MAX > 0xFFFFFFFFu
static_assert(sizeof(LOGPEN) == 16 && sizeof(LOGBRUSH) == 16 && sizeof(EXTLOGPEN) == 32);
#else
static_assert(sizeof(LOGPEN) == 16 && sizeof(LOGBRUSH) == 12 && sizeof(EXTLOGPEN) == 28);
#endif

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

// GetObjectType / GetCurrentObject kinds.
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13

// A width of 0 is one device pixel (cosmetic). PS_USERSTYLE, PS_ALTERNATE and the cap and join flags
// belong to ExtCreatePen only.
WINPLAT_API HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
WINPLAT_API HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen);
// Cosmetic pens are one pixel wide and solid-coloured (BS_SOLID); geometric pens take any brush style
// but BS_HOLLOW for their colour and, with PS_USERSTYLE, 1 to 16 dash and gap lengths (not all 0).
WINPLAT_API HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                                     const DWORD* pstyle);
WINPLAT_API HBRUSH WINAPI CreateSolidBrush(COLORREF color);
WINPLAT_API HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color);
// The bitmap's pixels are copied: the brush keeps its pattern when the bitmap goes.
WINPLAT_API HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm);
// lpPackedDIB is a BITMAPINFO with its colour table followed by the bits; iUsage DIB_RGB_COLORS or
// DIB_PAL_COLORS. The header, table and bits are checked against what they say; JPEG and PNG refused.
WINPLAT_API HBRUSH WINAPI CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage);
WINPLAT_API HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush);
WINPLAT_API HGDIOBJ WINAPI GetStockObject(int i);
WINPLAT_API HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
WINPLAT_API DWORD WINAPI GetObjectType(HGDIOBJ h);

// ---- Regions and the clip ----
// Regions are in device pixels; a rectangle holds left/top and excludes right/bottom.

#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR

#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

WINPLAT_API HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2);
WINPLAT_API HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect);
// The interior of the polygon (closed automatically) by the fill mode ALTERNATE or WINDING.
WINPLAT_API HRGN WINAPI CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode);
WINPLAT_API HRGN WINAPI CreatePolyPolygonRgn(const POINT* pptl, const INT* pc, int cPoly, int iMode);
// hrgnDst must exist; it may be one of the sources. The result's kind, ERROR on failure.
WINPLAT_API int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
WINPLAT_API BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
WINPLAT_API int WINAPI OffsetRgn(HRGN hrgn, int x, int y);
WINPLAT_API int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc);
WINPLAT_API BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y);
WINPLAT_API BOOL WINAPI RectInRegion(HRGN hrgn, const RECT* lprect);
WINPLAT_API BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2);

// The DC's clip. SelectClipRgn copies the region (NULL removes the clip); ExtSelectClipRgn combines it
// with the current clip (the whole surface when there is none). IntersectClipRect and ExcludeClipRect
// take logical coordinates. Each returns the clip's kind, ERROR on failure.
WINPLAT_API int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn);
WINPLAT_API int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
WINPLAT_API int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
WINPLAT_API int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
WINPLAT_API int WINAPI OffsetClipRgn(HDC hdc, int x, int y);
// The clip's bounds in logical coordinates (the surface when there is no clip).
WINPLAT_API int WINAPI GetClipBox(HDC hdc, LPRECT lprect);
// 1 and a copy of the clip in hrgn, 0 when the DC has none, -1 on failure.
WINPLAT_API int WINAPI GetClipRgn(HDC hdc, HRGN hrgn);

// ---- Lines, shapes and paths ----
// Coordinates are logical. Curves become Béziers as GDI builds them; in GM_COMPATIBLE the box shapes
// leave out their right and bottom edges. Inside BeginPath ... EndPath the calls add figures to the path
// instead of drawing. Bad point counts fail with ERROR_INVALID_PARAMETER.
#ifndef ERROR_CAN_NOT_COMPLETE
#define ERROR_CAN_NOT_COMPLETE 1003L
#endif
WINPLAT_API BOOL WINAPI LineTo(HDC hdc, int x, int y);
WINPLAT_API BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt);
WINPLAT_API BOOL WINAPI PolylineTo(HDC hdc, const POINT* apt, DWORD cpt);
WINPLAT_API BOOL WINAPI PolyPolyline(HDC hdc, const POINT* apt, const DWORD* asz, DWORD csz);
WINPLAT_API BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt);
WINPLAT_API BOOL WINAPI PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz);
// cpt is 1 + 3n; PolyBezierTo takes 3n points from the current position.
WINPLAT_API BOOL WINAPI PolyBezier(HDC hdc, const POINT* apt, DWORD cpt);
WINPLAT_API BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* apt, DWORD cpt);
WINPLAT_API BOOL WINAPI PolyDraw(HDC hdc, const POINT* apt, const BYTE* aj, int cpt);
WINPLAT_API BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
WINPLAT_API BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
WINPLAT_API BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
// Arcs of the box's ellipse from the radial through (xs, ys) to the one through (xe, ye), in the DC's
// arc direction.
WINPLAT_API BOOL WINAPI Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye);
WINPLAT_API BOOL WINAPI ArcTo(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye);
WINPLAT_API BOOL WINAPI Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye);
WINPLAT_API BOOL WINAPI Chord(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye);
// Fills with a brush (the selected one for PatBlt), cut to the clip. PatBlt takes the raster operations
// that read no source (PATCOPY, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS ...).
WINPLAT_API int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
WINPLAT_API BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
WINPLAT_API BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
WINPLAT_API BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn);
#define PATCOPY 0x00F00021u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

WINPLAT_API BOOL WINAPI BeginPath(HDC hdc);
WINPLAT_API BOOL WINAPI EndPath(HDC hdc);
WINPLAT_API BOOL WINAPI AbortPath(HDC hdc);
WINPLAT_API BOOL WINAPI CloseFigure(HDC hdc);
// Each uses up the path finished by EndPath (ERROR_CAN_NOT_COMPLETE without one).
WINPLAT_API BOOL WINAPI FillPath(HDC hdc);
WINPLAT_API BOOL WINAPI StrokePath(HDC hdc);
WINPLAT_API BOOL WINAPI StrokeAndFillPath(HDC hdc);
WINPLAT_API BOOL WINAPI FlattenPath(HDC hdc);
// The path's inside (by the polygon fill mode) combined with the clip by mode (RGN_AND ... RGN_COPY).
WINPLAT_API BOOL WINAPI SelectClipPath(HDC hdc, int mode);
WINPLAT_API HRGN WINAPI PathToRegion(HDC hdc);

// Point kinds of paths (GetPath, PolyDraw and the engine's path builder).
#define PT_CLOSEFIGURE 0x01
#define PT_LINETO 0x02
#define PT_BEZIERTO 0x04
#define PT_MOVETO 0x06

// ---- Bitmaps and gradients on DCs ----
// Destination rectangles are logical; a negative width or height mirrors along that axis. The source of
// StretchDIBits and SetDIBitsToDevice is a DIB (BI_RGB or BI_BITFIELDS, 1 to 32 bits a pixel; BI_RLE8,
// BI_RLE4, BI_JPEG and BI_PNG bits, biSizeImage bytes long, are decoded) whose origin is its lower-left
// corner when it is bottom-up; its header, table and bits are checked against what they say, and bits
// that do not decode are refused (ERROR_INVALID_PARAMETER). Pixels a run-length DIB leaves out and
// wholly transparent PNG pixels are not drawn on a printer DC; compressed bits are drawn whole by
// SetDIBitsToDevice, whatever band it names. On a printer DC
// each call reaches the rendering core's DrvCopyBits, DrvBitBlt, DrvStretchBlt, DrvStretchBltROP or
// DrvGradientFill when its surface hooks them, else the engine's service of the same name.
// StretchDIBits and SetDIBitsToDevice return the scan lines drawn, 0 on failure.
WINPLAT_API int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                                     int SrcWidth, int SrcHeight, const VOID* lpBits, const BITMAPINFO* lpbmi,
                                     UINT iUsage, DWORD rop);
// cLines rows of the DIB, from row uStartScan (counted from its bottom when bottom-up), 1:1 onto device
// pixels from the logical point (xDest, yDest).
WINPLAT_API int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                         UINT StartScan, UINT cLines, const VOID* lpvBits, const BITMAPINFO* lpbmi,
                                         UINT ColorUse);
// rop is MAKEROP4(fore, back): the foreground ROP3 where the monochrome mask is 1, the background one
// where it is 0. Without a mask it is BitBlt with the foreground ROP3.
#define MAKEROP4(fore, back) ((DWORD)((((back) << 8) & 0xFF000000u) | (fore)))
WINPLAT_API BOOL WINAPI MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc,
                                int ySrc, HBITMAP hbmMask, int xMask, int yMask, DWORD rop);
// The source rectangle onto the parallelogram whose upper-left, upper-right and lower-left corners are
// lpPoint[0..2] (logical). A mask is refused on printer DCs (ERROR_NOT_SUPPORTED).
WINPLAT_API BOOL WINAPI PlgBlt(HDC hdcDest, const POINT* lpPoint, HDC hdcSrc, int xSrc, int ySrc, int width, int height,
                               HBITMAP hbmMask, int xMask, int yMask);
// Rectangles (GRADIENT_FILL_RECT_H/V, pMesh GRADIENT_RECTs) or triangles (GRADIENT_TRIANGLE) between
// vertices in logical coordinates.
WINPLAT_API BOOL WINAPI GradientFill(HDC hdc, PTRIVERTEX pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh,
                                     ULONG ulMode);
// The source over the destination. A printer's page reads as white, so the source is blended onto white
// and drawn where it is not wholly transparent.
WINPLAT_API BOOL WINAPI AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                                   int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn);

// ---- Text and glyphs on the display DC ----
// GetDC(NULL) gives a display DC (ReleaseDC frees it). Its mapping mode scales the fonts selected into it:
// MM_TEXT one pixel (96 dpi) a unit; MM_ANISOTROPIC and MM_ISOTROPIC viewport / window extents; the
// metric and English modes their own units at 96 dpi. SaveDC / RestoreDC keep and bring back the font,
// the mapping mode and the extents. Text measures are in logical units, glyph outlines and bitmaps in
// device pixels. A font that names a face the machine lacks takes the face of its substitute
// (FontSubstitutes under HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion, then the built-in ones).
struct MAT2 {
    FIXED eM11;
    FIXED eM12;
    FIXED eM21;
    FIXED eM22;
};
struct GLYPHMETRICS {
    UINT gmBlackBoxX;
    UINT gmBlackBoxY;
    POINT gmptGlyphOrigin;
    SHORT gmCellIncX;
    SHORT gmCellIncY;
};
struct ABC {
    int abcA;
    UINT abcB;
    int abcC;
};
static_assert(sizeof(MAT2) == 16 && sizeof(GLYPHMETRICS) == 20 && sizeof(ABC) == 12);

// GetGlyphOutlineW formats.
#define GGO_METRICS 0
#define GGO_BITMAP 1
#define GGO_NATIVE 2
#define GGO_BEZIER 3
#define GGO_GRAY2_BITMAP 4
#define GGO_GRAY4_BITMAP 5
#define GGO_GRAY8_BITMAP 6
#define GGO_GLYPH_INDEX 0x0080
#define GGO_UNHINTED 0x0100
// GetGlyphIndicesW flag: missing glyphs as 0xFFFF.
#define GGI_MARK_NONEXISTING_GLYPHS 0x0001

WINPLAT_API HDC WINAPI GetDC(HWND hWnd);
WINPLAT_API int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
WINPLAT_API BOOL WINAPI GetTextMetricsW(HDC hdc, TEXTMETRICW* lptm);
WINPLAT_API BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, SIZE* psizl);
WINPLAT_API BOOL WINAPI GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, int* lpBuffer);
WINPLAT_API BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT wFirst, UINT wLast, ABC* lpABC);
// Glyph indices of the characters; a missing glyph is 0, or 0xFFFF with GGI_MARK_NONEXISTING_GLYPHS.
// GDI_ERROR for a bad DC.
WINPLAT_API DWORD WINAPI GetGlyphIndicesW(HDC hdc, LPCWSTR lpstr, int c, LPWORD pgi, DWORD fl);
// GGO_METRICS, GGO_BITMAP (one bit a pixel, rows of whole DWORDs), GGO_GRAY2/4/8_BITMAP (a byte a pixel,
// 0..4/16/64) and GGO_NATIVE (TTPOLYGONHEADER records, 16.16 pixels, y up); with GGO_GLYPH_INDEX uChar is
// a glyph index. Without a buffer the size needed; GDI_ERROR on failure.
WINPLAT_API DWORD WINAPI GetGlyphOutlineW(HDC hdc, UINT uChar, UINT fuFormat, GLYPHMETRICS* lpgm, DWORD cjBuffer,
                                          LPVOID pvBuffer, const MAT2* lpmat2);
WINPLAT_API int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName);

// ---- Text on any DC ----
// On a printer DC a run becomes the engine's font and string objects for the driver's DrvTextOut (the
// engine's EngTextOut where the driver declines); inside BeginPath ... EndPath its glyph outlines join
// the path instead of being drawn.
struct OUTLINETEXTMETRICW {
    UINT otmSize;
    TEXTMETRICW otmTextMetrics;
    BYTE otmFiller;
    PANOSE otmPanoseNumber;
    UINT otmfsSelection;
    UINT otmfsType;
    int otmsCharSlopeRise;
    int otmsCharSlopeRun;
    int otmItalicAngle;
    UINT otmEMSquare;
    int otmAscent;
    int otmDescent;
    UINT otmLineGap;
    UINT otmsCapEmHeight;
    UINT otmsXHeight;
    RECT otmrcFontBox;
    int otmMacAscent;
    int otmMacDescent;
    UINT otmMacLineGap;
    UINT otmusMinimumPPEM;
    POINT otmptSubscriptSize;
    POINT otmptSubscriptOffset;
    POINT otmptSuperscriptSize;
    POINT otmptSuperscriptOffset;
    UINT otmsStrikeoutSize;
    int otmsStrikeoutPosition;
    int otmsUnderscoreSize;
    int otmsUnderscorePosition;
    // Byte offsets of the names from the record's start (they follow it in the caller's buffer).
    PSTR otmpFamilyName;
    PSTR otmpFaceName;
    PSTR otmpStyleName;
    PSTR otmpFullName;
};
struct POLYTEXTW {
    int x;
    int y;
    UINT n;
    LPCWSTR lpstr;
    UINT uiFlags;
    RECT rcl;
    int* pdx;
};
#if defined(__LP64__) || defined(_WIN64)
static_assert(sizeof(OUTLINETEXTMETRICW) == 232 && offsetof(OUTLINETEXTMETRICW, otmpFamilyName) == 200);
static_assert(sizeof(POLYTEXTW) == 56 && offsetof(POLYTEXTW, pdx) == 48);
#else
static_assert(sizeof(OUTLINETEXTMETRICW) == 216 && offsetof(OUTLINETEXTMETRICW, otmpFamilyName) == 200);
static_assert(sizeof(POLYTEXTW) == 40 && offsetof(POLYTEXTW, pdx) == 36);
#endif
// Without a buffer (or with cjCopy too small for the names) the size needed; 0 on failure.
WINPLAT_API UINT WINAPI GetOutlineTextMetricsW(HDC hdc, UINT cjCopy, OUTLINETEXTMETRICW* potm);
// Extra space in logical units after every character (0x80000000 on failure).
WINPLAT_API int WINAPI SetTextCharacterExtra(HDC hdc, int extra);
WINPLAT_API int WINAPI GetTextCharacterExtra(HDC hdc);
// Extra space in logical units shared out over the break characters of the next runs.
WINPLAT_API BOOL WINAPI SetTextJustification(HDC hdc, int extra, int count);
WINPLAT_API BOOL WINAPI PolyTextOutW(HDC hdc, const POLYTEXTW* ppt, int nstrings);

// ---- Enhanced metafiles ----
// A metafile is checked whole when it is read: its header, and every record's size against the file
// (a multiple of 4, at least 8 bytes, inside the file), ending with EMR_EOF; a damaged file is refused
// with ERROR_INVALID_DATA. Records are checked again, field by field, when they are played.
DECLARE_HANDLE(HENHMETAFILE);

#define ENHMETA_SIGNATURE 0x464D4520u
#define EMR_HEADER 1
#define EMR_EOF 14
#define EMR_GDICOMMENT 70

struct ENHMETAHEADER {
    DWORD iType;
    DWORD nSize;
    RECTL rclBounds;  // device units of the reference device, inclusive
    RECTL rclFrame;   // hundredths of a millimetre, inclusive
    DWORD dSignature;
    DWORD nVersion;
    DWORD nBytes;
    DWORD nRecords;
    WORD nHandles;
    WORD sReserved;
    DWORD nDescription;
    DWORD offDescription;
    DWORD nPalEntries;
    SIZEL szlDevice;
    SIZEL szlMillimeters;
    DWORD cbPixelFormat;
    DWORD offPixelFormat;
    DWORD bOpenGL;
    SIZEL szlMicrometers;
};
static_assert(sizeof(ENHMETAHEADER) == 108 && offsetof(ENHMETAHEADER, szlDevice) == 72);
struct ENHMETARECORD {
    DWORD iType;
    DWORD nSize;
    DWORD dParm[1];
};
struct HANDLETABLE {
    HGDIOBJ objectHandle[1];
};
typedef int(CALLBACK* ENHMFENUMPROC)(HDC hdc, HANDLETABLE* lpht, const ENHMETARECORD* lpmr, int nHandles, LPARAM data);

WINPLAT_API HENHMETAFILE WINAPI GetEnhMetaFileW(LPCWSTR lpName);
WINPLAT_API HENHMETAFILE WINAPI SetEnhMetaFileBits(UINT nSize, const BYTE* pb);
// With lpEnhMetaHeader NULL the header's size; else at most nSize bytes of it (0 when nSize is smaller
// than the 88 bytes every header has).
WINPLAT_API UINT WINAPI GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT nSize, ENHMETAHEADER* lpEnhMetaHeader);
WINPLAT_API UINT WINAPI GetEnhMetaFileBits(HENHMETAFILE hEMF, UINT nSize, LPBYTE lpData);
WINPLAT_API BOOL WINAPI DeleteEnhMetaFile(HENHMETAFILE hmf);
// Plays the records onto the DC, the picture frame on the logical rectangle; the DC's state is the same
// afterwards. A record that cannot be played (damaged, of a kind this platform does not play, or refused
// by its drawing call) is left out and the others are still played; the call then gives FALSE with
// ERROR_INVALID_DATA when one was damaged, else the first one's cause (ERROR_NOT_SUPPORTED for a kind
// not played). PlatEnhMetaFileLeftOut names each.
WINPLAT_API BOOL WINAPI PlayEnhMetaFile(HDC hdc, HENHMETAFILE hmf, const RECT* lprect);
// Calls the procedure for each record (it may play it with PlayEnhMetaFileRecord); a result of 0 stops.
WINPLAT_API BOOL WINAPI EnumEnhMetaFile(HDC hdc, HENHMETAFILE hmf, ENHMFENUMPROC proc, LPVOID param,
                                        const RECT* lpRect);
WINPLAT_API BOOL WINAPI PlayEnhMetaFileRecord(HDC hdc, HANDLETABLE* pht, const ENHMETARECORD* pmr, UINT cht);
// Not a Windows interface: what the last play of the metafile did, in records (played, and left out:
// damaged, of a kind this platform does not play, or refused by their drawing call).
WINPLAT_API BOOL WINAPI PlatEnhMetaFilePlayCounts(HENHMETAFILE hmf, UINT* played, UINT* skipped);
// Not a Windows interface: the index-th record the last play left out, its type (EMR_*) and the
// last-error code that says why; FALSE past the last one.
WINPLAT_API BOOL WINAPI PlatEnhMetaFileLeftOut(HENHMETAFILE hmf, UINT index, DWORD* type, DWORD* error);

#include "win/gdi_screen.h"
