// Bitmaps on printer DCs, for the exported blit calls (which hand printer DCs here) and the metafile
// player. Not part of the Windows surface.
#pragma once
#include <cstddef>

#include "win/gdi.h"

namespace plat::gdi {

struct DibImage;

// A top-down DIB section holding a copy of the DIB's pixels, colours and masks; null on failure.
HBITMAP MakeDibSection(HDC hdc, const DibImage& dib);

// Whether hdc is a printer DC; sets no error.
bool IsPrinterDc(HDC hdc);

// BitBlt (stretch false: the source is as large as the destination) and StretchBlt onto a printer DC.
BOOL PrinterStretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop, bool stretch);
BOOL PrinterTransparentBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                           int wSrc, int hSrc, UINT crTransparent);
BOOL PrinterMaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
                    HBITMAP hbmMask, int xMask, int yMask, DWORD rop);
BOOL PrinterPlgBlt(HDC hdcDest, const POINT* pts, HDC hdcSrc, int xSrc, int ySrc, int width, int height,
                   HBITMAP hbmMask, int xMask, int yMask);
BOOL PrinterGradientFill(HDC hdc, const TRIVERTEX* vertices, ULONG count, const void* mesh, ULONG meshes, ULONG mode);
BOOL PrinterAlphaBlend(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, BLENDFUNCTION ftn);
// PatBlt on a printer DC through the core's DrvBitBlt: false when the call is not one for it (the core
// does not hook blits or declined, or the mapping rotates), and the DC's area fill then takes it.
bool PrinterPatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop, BOOL& result);

// StretchDIBits and SetDIBitsToDevice on any DC with the bytes the header (and its table) and the bits
// may take: SIZE_MAX when the caller cannot say. A DIB that does not fit them is refused.
int StretchDibBits(HDC hdc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                   const void* bits, size_t cbBits, const BITMAPINFO* info, size_t cbInfo, UINT usage, DWORD rop);
int SetDibBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT startScan, UINT lines,
                       const void* bits, size_t cbBits, const BITMAPINFO* info, size_t cbInfo, UINT usage);

}  // namespace plat::gdi
