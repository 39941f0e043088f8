// Screen drawing: memory DCs and their bitmaps, blits with raster operations, shapes, fills, the
// window-drawing helpers and text on DCs that draw into pixels (memory DCs and the window manager's
// DCs). Included by win/gdi.h.
//
// Screen DCs draw into 32-bit pixels at 96 dpi. A memory DC starts with a 1 x 1 monochrome bitmap;
// CreateCompatibleBitmap on it gives monochrome bitmaps, on any other DC (or NULL) 32-bit ones. A stale
// or foreign handle gives the failure result with ERROR_INVALID_HANDLE; bad arguments
// ERROR_INVALID_PARAMETER.
#pragma once
#include "win/types.h"

struct BITMAPINFO;
struct BITMAPINFOHEADER;
struct PALETTEENTRY;

// ROP3 codes of the blits (the code in bits 16..23).
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
#define NOMIRRORBITMAP 0x80000000u
#define CAPTUREBLT 0x40000000u

#ifndef BI_BITFIELDS
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3
#define BI_JPEG 4
#define BI_PNG 5
#endif
#define CBM_INIT 0x04

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};
#if UINTPTR_MAX > 0xFFFFFFFFu
static_assert(sizeof(DIBSECTION) == 104);
#else
static_assert(sizeof(DIBSECTION) == 84);
#endif

// A memory DC compatible with hdc (NULL: the screen).
WINPLAT_API HDC WINAPI CreateCompatibleDC(HDC hdc);
WINPLAT_API HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// A bitmap whose pixels the caller reaches at *ppvBits (rows 4-byte aligned, bottom-up for a positive
// biHeight), of 1, 4, 8, 16, 24 or 32 bits a pixel (BI_RGB or BI_BITFIELDS). hSection must be NULL.
WINPLAT_API HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits,
                                            HANDLE hSection, DWORD offset);
// A 32-bit bitmap (monochrome when pbmih describes one and hdc is a fresh memory DC), filled from the
// DIB when flInit has CBM_INIT.
WINPLAT_API HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const VOID* pjBits,
                                          const BITMAPINFO* pbmi, UINT iUsage);
// Rows [start, start + cLines) of the bitmap (counted from the bottom for a bottom-up DIB) in the format
// lpbmi asks for; with lpvBits NULL and biBitCount 0, fills the header from the bitmap. Returns the
// lines copied (or, for the header query, nonzero).
WINPLAT_API int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, BITMAPINFO* lpbmi,
                                 UINT usage);
WINPLAT_API int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const VOID* lpBits,
                                 const BITMAPINFO* lpbmi, UINT ColorUse);
WINPLAT_API HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
// The number of entries mapped: the selected palette's size (screen DCs hold 32-bit pixels).
WINPLAT_API UINT WINAPI RealizePalette(HDC hdc);
// The display's system palette: on a display of 8 bits a pixel the 20 static colours at 0 to 9 and
// 246 to 255, black between; cEntries read from iStart (0 on other displays: they have none).
WINPLAT_API UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, PALETTEENTRY* pPalEntries);
// For tests and host tools: the bits a pixel of the display (8 or 32, the default). At 8 a window's
// DC reports 8 in BITSPIXEL and every block transfer onto it shows each pixel in the nearest colour
// of the DC's selected palette, or of the system palette when none is selected.
WINPLAT_API void WINAPI PlatSetDisplayBitsPerPixel(int bits);

WINPLAT_API BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
WINPLAT_API BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                                   int ySrc, int wSrc, int hSrc, DWORD rop);
WINPLAT_API BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
// Copies the source, leaving the destination where the source pixel's colour is crTransparent.
WINPLAT_API BOOL WINAPI TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                                       int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent);

WINPLAT_API BOOL WINAPI LineTo(HDC hdc, int x, int y);
WINPLAT_API BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt);
WINPLAT_API BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt);
WINPLAT_API BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
WINPLAT_API BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
WINPLAT_API BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);

// The window-drawing helpers. hbr may be a brush or a system colour index + 1.
WINPLAT_API int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
WINPLAT_API int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
WINPLAT_API BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc);
// The dotted focus frame, drawn by XOR: a second call takes it away.
WINPLAT_API BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc);

#ifndef BDR_RAISEDOUTER
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BDR_OUTER (BDR_RAISEDOUTER | BDR_SUNKENOUTER)
#define BDR_INNER (BDR_RAISEDINNER | BDR_SUNKENINNER)
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000
#endif
WINPLAT_API BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags);

#ifndef DFC_BUTTON
#define DFC_CAPTION 1
#define DFC_MENU 2
#define DFC_SCROLL 3
#define DFC_BUTTON 4
#define DFCS_CAPTIONCLOSE 0x0000
#define DFCS_CAPTIONHELP 0x0004
#define DFCS_SCROLLUP 0x0000
#define DFCS_SCROLLDOWN 0x0001
#define DFCS_SCROLLLEFT 0x0002
#define DFCS_SCROLLRIGHT 0x0003
#define DFCS_SCROLLCOMBOBOX 0x0005
#define DFCS_BUTTONCHECK 0x0000
#define DFCS_BUTTONRADIO 0x0004
#define DFCS_BUTTON3STATE 0x0008
#define DFCS_BUTTONPUSH 0x0010
#define DFCS_INACTIVE 0x0100
#define DFCS_PUSHED 0x0200
#define DFCS_CHECKED 0x0400
#define DFCS_FLAT 0x4000
#endif
// Push buttons, check boxes, radio buttons and scroll-bar arrows as the standard controls look.
WINPLAT_API BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState);

// ---- Text on screen DCs ----
#ifndef DT_LEFT
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000
#endif
#ifndef ETO_OPAQUE
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
#define ETO_PDY 0x2000
#endif
WINPLAT_API BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
// lpDx: advances in logical units (pairs of x and y with ETO_PDY); lprc the rectangle of ETO_OPAQUE and
// ETO_CLIPPED.
WINPLAT_API BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprc, LPCWSTR lpString, UINT c,
                                    const INT* lpDx);
// Lines broken at spaces (DT_WORDBREAK) or explicit line ends, '&' prefixes underlined unless
// DT_NOPREFIX, DT_END_ELLIPSIS / DT_WORD_ELLIPSIS (whole words) / DT_PATH_ELLIPSIS fitting the line with
// "..." (DT_MODIFYSTRING writes a single line back as shown: the buffer needs four characters more). With
// DT_CALCRECT nothing is drawn and lprc gets the text's extent. Returns the text's height in logical
// units (from the top; 0 on failure).
WINPLAT_API int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);
