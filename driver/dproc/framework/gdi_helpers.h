// Small GDI helpers: a bitmap's size and a DIB's palette.
#pragma once
#include "win/types.h"

struct BITMAPINFOHEADER;

// Width (low 32 bits) and height (high 32 bits) of a bitmap; 0 when its BITMAP cannot be had.
ULONGLONG GetBitmapSize(HBITMAP hBitmap);
// A logical palette from the colour table of a 1-, 4- or 8-bit DIB (none without a header).
HPALETTE CreateDIBPalette(const BITMAPINFOHEADER* pHeader);
