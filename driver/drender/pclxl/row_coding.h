// Raster row coders (run-length and delta row, as PCL XL compression methods 1 and 3) and the tests
// whether a row puts ink on the page. Pure functions over caller-owned buffers; the caller sizes the
// output: (3n + 3) / 2 bytes for run-length coding of n bytes, n + (n + 7) / 8 for delta row.
#pragma once
#include "rdr_pdev.h"

DWORD Rdr_PackBitsRow(BYTE* out, const BYTE* row, DWORD n);
DWORD Rdr_DeltaRowFirst(const BYTE* row, BYTE* out, DWORD n);
DWORD Rdr_DeltaRow(const BYTE* row, const BYTE* seed, BYTE* out, LONG n);
BOOL Rdr_RowHasInk(const BYTE* row, DWORD bitsPerPixel, DWORD rowBits);
// paletteKind 2: 3-byte RGB entries, else 1-byte grey; pixelKind 1, 2, 3: 1, 4 or 8 bits a pixel.
BOOL Rdr_PaletteRowHasInk(RDR_PDEV* pdev, const BYTE* row, DWORD rowBytes, DWORD paletteKind, const BYTE* palette,
                          DWORD paletteLength, DWORD pixelKind, DWORD rowBits);
