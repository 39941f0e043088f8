// The names under which the job control and the drawing code of the rendering core call the encoder,
// the row coders, the page store and the helpers, mapped onto their implementations.
#pragma once
#include "pclxl_writer.h"
#include "rdr_helpers.h"
#include "rdr_output.h"
#include "row_coding.h"

inline DWORD Rdr_MixToRop3(int mix) { return Rdr_Rop2ToRop3(mix); }
inline LONG Rdr_VectorLength(LONG x, LONG y) { return Rdr_IntHypot(x, y); }
inline BOOL Rdr_IsReadableMemory(const void* address, void*) { return Rdr_IsReadablePointer(address); }
inline BOOL Rdr_RowHasMarks(RDR_PDEV*, const BYTE* row, DWORD, DWORD bitsPerPixel, DWORD rowBits) {
  return Rdr_RowHasInk(row, bitsPerPixel, rowBits);
}
inline BOOL Rdr_IndexedRowHasMarks(RDR_PDEV* pdev, const BYTE* row, DWORD rowBytes, DWORD colorSpace,
                                   const BYTE* palette, DWORD paletteLength, DWORD depthKind, DWORD rowBits) {
  return Rdr_PaletteRowHasInk(pdev, row, rowBytes, colorSpace, palette, paletteLength, depthKind, rowBits);
}
inline DWORD Rdr_SheetsSoFar(RDR_PDEV* pdev) { return Rdr_SheetCount(pdev); }

// Segments of a held job.
inline void Rdr_StoreSegment(PageSegment* out, DWORD type, PageStore* store, const PageSettings* settings) {
  Rdr_SegmentInit(out, type, store, settings);
}
inline PageSegment* Rdr_AppendSegment(PageSegment* records, DWORD count, const PageSegment* record,
                                      PageStore* target, LONG number) {
  return Rdr_SegmentAppend(records, count, record, target, number);
}

// Raster operations: the cached form (pending transfer modes back to opaque first) and the plain one.
inline BOOL XL_SetROP(RDR_PDEV* pdev, int, BYTE rop3) { return XL_SetRasterOps(pdev, rop3); }
inline BOOL XL_SetROPUncached(RDR_PDEV* pdev, BYTE rop3) { return XL_SetROP(pdev, rop3); }

// The brush-source cache.
inline BOOL Rdr_BrushCacheSame(RDR_PDEV* pdev, BYTE kind, const BYTE* bytes, WORD length) {
  return Rdr_BrushCacheMatches(pdev, kind, bytes, length);
}
inline BOOL Rdr_BrushCacheStore(RDR_PDEV* pdev, BYTE kind, const BYTE* bytes, WORD length) {
  return Rdr_SetBrushCache(pdev, kind, bytes, length);
}

// An 8 x 8 hatch pattern: indexed 1-bit colours, rows padded to 4 bytes.
inline BOOL XL_DownloadHatchPattern(RDR_PDEV* pdev, SHORT id, const BYTE* rows, WORD width, WORD height,
                                    WORD rowCount) {
  return XL_DefineBitmapPattern(pdev, id, rows, rowCount, width, height);
}
