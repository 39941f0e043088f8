// What a held job keeps: the page-level settings of every held page, the header and trailer segments
// and the page records in the job's file store, and copying a stored record back out.
#include <cstring>

#include "rdr_helpers.h"
#include "rdr_job.h"
#include "rdr_services.h"

// Moves the finished pieces of a held job from the page store into the job store, and reads stored
// records back out to a store or the spooler sink. Stream bytes gather in pPageStore; storing a
// page or a job segment copies them to the job store under a new segment and then empties the page
// store for the next piece. Bytes that arrive after a page was stored can still be joined to the
// last page segment. A copy that fails sets bStoreFailed, which marks the held job incomplete.
void Rdr_TakePageSettings(RDR_PDEV* pdev, PageSettings* out) {
  Rdr_FillPageParams(pdev, out);
  out->bPrologueWritten = pdev->bStreamOpen ? 1 : 0;
  out->byTabPageMark = 0xFF;
}

BOOL Rdr_StoreJobSegment(RDR_PDEV* pdev, DWORD type) {
  BOOL ok = FALSE;
  if (pdev->pPageStore && pdev->pJobStore) {
    PageSegment record;
    Rdr_SegmentInit(&record, type, pdev->pPageStore, nullptr);
    PageSegment* grown = Rdr_SegmentAppend(pdev->pJobSegments, pdev->nJobSegments, &record, pdev->pJobStore,
                                           static_cast<LONG>(pdev->nJobPages));
    if (grown) {
      pdev->pJobSegments = grown;
      ++pdev->nJobSegments;
      if (type == 1) pdev->bHeaderStored = 1;
      ok = TRUE;
    }
  }
  // A segment that could not be kept leaves the job incomplete.
  if (!ok) pdev->bStoreFailed = 1;
  if (pdev->pPageStore) Rdr_StoreClose(pdev->pPageStore, TRUE);
  return ok;
}

BOOL Rdr_StorePage(RDR_PDEV* pdev) {
  const OEMDEV* dm = Rdr_OemDev(pdev);
  if (pdev->bFontsPerPage) Rdr_RemoveSoftFonts(pdev);
  // A page without marks is dropped whole: its bytes are discarded and the side is not counted.
  if (dm->bStopBlankPaper && pdev->xl.fPageMarks == 0) {
    if (pdev->pPageStore) Rdr_StoreClose(pdev->pPageStore, TRUE);
    return TRUE;
  }
  ++pdev->nSideCount;
  pdev->bPageOpen = 0;
  pdev->bSetupChanged = 0;
  if (!pdev->pJobStore || !pdev->pPageStore) return TRUE;
  BOOL ok = TRUE;
  // A page that produced no bytes was counted as a side above but gets no segment. The segment
  // type is the page's position from 1, so the first stored page has type 1.
  if (pdev->pPageStore->cbEnd > 0) {
    const PageSettings* settings =
        reinterpret_cast<const PageSettings*>(pdev->abCurPageRecord + offsetof(PageSegment, Settings));
    PageSegment record;
    Rdr_StoreSegment(&record, pdev->nPageSegments + 1u, pdev->pPageStore, settings);
    PageSegment* grown = pdev->nPageSegments < 0xFFFF
                             ? Rdr_AppendSegment(pdev->pPageSegments, pdev->nPageSegments, &record, pdev->pJobStore,
                                                 static_cast<LONG>(pdev->nJobPages))
                             : nullptr;
    if (grown) {
      pdev->pPageSegments = grown;
      ++pdev->nPageSegments;
    } else {
      pdev->bStoreFailed = 1;
      ok = FALSE;
    }
  }
  Rdr_StoreClose(pdev->pPageStore, TRUE);
  return ok;
}

BOOL Rdr_AppendToLastPage(RDR_PDEV* pdev) {
  PageStore* pending = pdev->pPageStore;
  if (!pending || !pdev->pJobStore || pending->cbEnd == 0 || pdev->nPageSegments == 0) return FALSE;
  const DWORD length = pending->cbEnd;
  if (!Rdr_StoreCopy(pending, 0, pdev->pJobStore, pdev->pJobStore->cbEnd, length)) {
    pdev->bStoreFailed = 1;
    Rdr_StoreClose(pending, TRUE);
    return FALSE;
  }
  // Only the length grows, so the last page's bytes must still be the newest in the job store for
  // the added ones to follow them directly.
  pdev->pPageSegments[pdev->nPageSegments - 1].dwLength += length;
  Rdr_StoreClose(pending, TRUE);
  return TRUE;
}

BOOL Rdr_CopySegmentOut(RDR_PDEV* pdev, const HeldPageRecord* record, BYTE* buffer, DWORD size, PageStore* target) {
  if (!record || !record->pStore || !buffer || size == 0) return FALSE;
  const DWORD chunk = size < RDR_STORE_CHUNK ? size : RDR_STORE_CHUNK;
  DWORD done = 0;
  do {
    // With a 4096-byte chunk, a record of 10000 bytes is read as 4096, 4096 and 1808. The position
    // advances by what was really read, so a short read just takes another round.
    const DWORD want = record->dwLength - done < chunk ? record->dwLength - done : chunk;
    DWORD got = 0;
    if (!Rdr_StoreRead(record->pStore, record->dwOffset + done, buffer, want, &got) || got == 0) return FALSE;
    const BOOL written = target ? Rdr_StoreWrite(target, target->cbEnd, buffer, got) : Rdr_SpoolWrite(pdev, buffer, got);
    if (!written) return FALSE;
    done += got;
  } while (done < record->dwLength);
  return TRUE;
}
