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

// ---- Text and glyphs on the display DC ----
// GetDC(NULL) gives a display DC (ReleaseDC frees it). Its mapping mode scales the fonts selected into it:
// MM_TEXT one pixel (96 dpi) a unit; MM_ANISOTROPIC and MM_ISOTROPIC viewport / window extents; the
// metric and English modes their own units at 96 dpi. SaveDC / RestoreDC keep and bring back the font,
// the mapping mode and the extents. Text measures are in logical units, glyph outlines and bitmaps in
// device pixels. A font that names a face the machine lacks takes the face of its substitute
// (FontSubstitutes under HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion, then the built-in ones).
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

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
WINPLAT_API int WINAPI SaveDC(HDC hdc);
WINPLAT_API BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC);
WINPLAT_API int WINAPI SetMapMode(HDC hdc, int iMode);
WINPLAT_API int WINAPI GetMapMode(HDC hdc);
WINPLAT_API BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, SIZE* lpsz);
WINPLAT_API BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, SIZE* lpsz);
WINPLAT_API BOOL WINAPI GetWindowExtEx(HDC hdc, SIZE* lpsize);
WINPLAT_API BOOL WINAPI GetViewportExtEx(HDC hdc, SIZE* lpsize);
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
