// Page coverage for the blank-ratio check: the drawing calls record the rectangles they drew, and at the
// end of the page the rectangles are painted into a one-bit bitmap of the page whose share of set bits
// becomes the coverage ratio of the page's segment.
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#include "pclxl_writer.h"
#include "rdr_job.h"
#include "win/engine.h"
#include "win/winddi.h"

static_assert(sizeof(RECTL) == 16);

namespace {

const RECTL* Areas(const RDR_PDEV* pdev) { return static_cast<const RECTL*>(pdev->pDrawnAreas); }

RECTL Intersect(const RECTL& a, const RECTL& b) {
  RECTL r;
  r.left = a.left > b.left ? a.left : b.left;
  r.top = a.top > b.top ? a.top : b.top;
  r.right = a.right < b.right ? a.right : b.right;
  r.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
  return r;
}

// Paints the rectangles into the locked one-bit surface and counts its set bits.
uint64_t CountCovered(SURFOBJ* so, const RECTL* areas, DWORD count, DWORD width, DWORD height) {
  BRUSHOBJ brush{};
  brush.iSolidColor = 0xFFFFFF;
  for (DWORD i = 0; i < count; ++i) {
    RECTL r = areas[i];
    EngBitBlt(so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, &brush, nullptr, 0xFFFF);
  }
  // Every byte of a row counts: the padding bits at a row's end are never set.
  const size_t rowBytes = ((static_cast<size_t>(width) + 31) / 32) * 4;
  uint64_t covered = 0;
  const BYTE* row = static_cast<const BYTE*>(so->pvScan0);
  for (DWORD y = 0; y < height; ++y, row += so->lDelta)
    for (size_t x = 0; x < rowBytes; ++x) covered += static_cast<unsigned>(std::popcount(row[x]));
  return covered;
}

}  // namespace

BOOL Rdr_CoverageRecording(RDR_PDEV* pdev) {
  const OEMDEV* dm = Rdr_OemDev(pdev);
  return Rdr_DevOption(pdev)->nEMFSpool == 0 && !dm->bCreateForm && dm->nOverlay_Switch_op != 1 &&
         dm->bChkBlankRatio != 0;
}

BOOL Rdr_RecordDrawnArea(RDR_PDEV* pdev, const RECTL* rect) {
  if (!pdev || !rect || !Rdr_CoverageRecording(pdev)) return FALSE;
  const DWORD count = pdev->pDrawnAreas ? pdev->cDrawnAreas : 0;
  // The list never outgrows what a size can count.
  if (count >= 0xFFFFFFFFu || static_cast<uint64_t>(count) + 1 > SIZE_MAX / sizeof(RECTL)) return FALSE;
  RECTL* grown = new (std::nothrow) RECTL[static_cast<size_t>(count) + 1];
  if (!grown) return FALSE;
  if (count) std::memcpy(grown, Areas(pdev), count * sizeof(RECTL));
  grown[count] = *rect;
  delete[] static_cast<RECTL*>(pdev->pDrawnAreas);
  pdev->pDrawnAreas = grown;
  pdev->cDrawnAreas = count + 1;
  return TRUE;
}

BOOL Rdr_RecordTextArea(RDR_PDEV* pdev, BOOL bWide, BOOL bForce, BOOL bFullWidth, const void* text, DWORD count,
                        const CLIPOBJ* pco, const STROBJ* pstro) {
  if (!pdev || !Rdr_CoverageRecording(pdev)) return FALSE;
  if (!Rdr_HasVisibleChars(bWide, bForce, bFullWidth, text, count) || !Rdr_WillPaint(pdev)) return FALSE;
  RECTL area{};
  if (pco && pstro) {
    area = Intersect(pco->rclBounds, pstro->rclBkGround);
    if (area.left >= area.right || area.top >= area.bottom) return FALSE;
  } else if (pco) {
    area = pco->rclBounds;
  } else if (pstro) {
    area = pstro->rclBkGround;
  }
  return Rdr_RecordDrawnArea(pdev, &area);
}

void Rdr_ClearDrawnAreas(RDR_PDEV* pdev) {
  delete[] static_cast<RECTL*>(pdev->pDrawnAreas);
  pdev->pDrawnAreas = nullptr;
  pdev->cDrawnAreas = 0;
}

BOOL Rdr_PageCoverageRatio(RDR_PDEV* pdev, void* pso) {
  if (!pdev) pdev = Rdr_PdevOfSurface(pso);
  if (!pdev) return FALSE;
  // The areas belong to the page that just ended, measured or not: they never carry into the next page.
  if (!Rdr_CoverageRecording(pdev) || pdev->nPageSegments == 0 || !pdev->pPageSegments) {
    Rdr_ClearDrawnAreas(pdev);
    return TRUE;
  }
  const DWORD width = pdev->dwPageCx, height = pdev->dwPageCy;
  BOOL result = FALSE;
  HBITMAP bitmap = nullptr;
  if (width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF) {
    const LONG rowBytes = static_cast<LONG>(((static_cast<uint64_t>(width) + 31) / 32) * 4);
    bitmap = EngCreateBitmap(SIZEL{static_cast<LONG>(width), static_cast<LONG>(height)}, rowBytes, BMF_1BPP,
                             BMF_TOPDOWN, nullptr);
  }
  if (bitmap) {
    HSURF surface = reinterpret_cast<HSURF>(bitmap);
    if (SURFOBJ* so = EngLockSurface(surface)) {
      const uint64_t covered = CountCovered(so, Areas(pdev), pdev->pDrawnAreas ? pdev->cDrawnAreas : 0, width, height);
      const FLOAT ratio = static_cast<FLOAT>(static_cast<double>(covered) /
                                             (static_cast<double>(width) * static_cast<double>(height)));
      // A page the blank-page removal drops keeps the ratio of the page before it.
      if (!(Rdr_OemDev(pdev)->bStopBlankPaper && pdev->xl.fPageMarks == 0))
        pdev->pPageSegments[pdev->nPageSegments - 1].Settings.fCoverage = ratio;
      EngUnlockSurface(so);
    }
    result = EngDeleteSurface(surface);
  }
  Rdr_ClearDrawnAreas(pdev);
  return result;
}
