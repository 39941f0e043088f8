// Job and page control: the job-state events of the device record, the page geometry, whether a job
// is held for reordering, the stream prologue and epilogue, begin and end of page and job, the page
// resets, and the hand-over of a job to a new device record.
#include <cstdio>
#include <cstring>

#include "command_file.h"
#include "model_data.h"
#include "model_lookups.h"
#include "pclxl_writer.h"
#include "pjl_job_header.h"
#include "rdr_helpers.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "win/errors.h"
#include "win/registry.h"
#include "win/spooler.h"

namespace {

constexpr BYTE kAttrDataOrg = 0x82;
constexpr BYTE kAttrSourceType = 0x88;
constexpr BYTE kOpEndSession = 0x42;
// The data source is opened once per stream in Rdr_BeginJob and closed in Rdr_EndJob, before the
// session ends.
constexpr BYTE kOpOpenDataSource = 0x48;
constexpr BYTE kOpCloseDataSource = 0x49;

BOOL WriteOp(RDR_PDEV* pdev, BYTE op) { return Rdr_WriteBytes(pdev, &op, 1); }

// Rounds down: 2100 tenths of a millimetre at 600 dpi are 1260000 / 254 = 4960 dots. Zero or
// negative input gives 0.
LONG Dots(LONG dpi, LONG tenthsMm) {
  if (dpi <= 0 || tenthsMm <= 0) return 0;
  return static_cast<LONG>(static_cast<DWORD>(dpi) * static_cast<DWORD>(tenthsMm) / 254u);
}
// Goes through whole thousandths of an inch, so it can differ from Dots. For 42 tenths at 600 dpi,
// 42127 / 254 = 165 and 600 * 165 / 1000 = 99.
LONG MarginDots(LONG dpi, LONG tenthsMm) {
  if (dpi <= 0 || tenthsMm <= 0) return 0;
  return dpi * ((tenthsMm * 1000 + 127) / 254) / 1000;
}

// Without model data the answer is 0, which matches neither manager kind, so there is neither
// capture nor overlay.
LONG OverlayManager() {
  const ModelData* model = Rdr_Model();
  return model ? model->Overlay_DlgType : 0;
}

bool IsOverlayCapture(const OEMDEV* dm) {
  const LONG kind = OverlayManager();
  return (kind == 1 && dm->bCreateForm) || (kind == 2 && (dm->nOverlay_Switch_op == 1 || dm->nOverlay_Switch_op == 4));
}

// A page repeated at its end comes out uncollated, so a collated job sends each page with a count
// of 1.
WORD PageCopies(const OEMDEV* dm) { return dm->bCollate ? 1 : dm->nCopies; }

void DiscardPending(RDR_PDEV* pdev) {
  if (pdev->pPageStore) Rdr_StoreClose(pdev->pPageStore, TRUE);
}

// The page is ended before the reset, because the reset may remove soft fonts that the page still
// uses.
void CloseDirectPage(RDR_PDEV* pdev) {
  XL_EndPage(pdev, PageCopies(Rdr_OemDev(pdev)));
  Rdr_ResetPageState(pdev);
  pdev->bPageOpen = 0;
  pdev->bSetupChanged = 0;
}

// The printer's custom paper table; a value of another type or size leaves the table empty.
void ReadCustomPapers(RDR_PDEV* pdev) {
  // Read into a local buffer, so that a failed or oversized value cannot leave half a table in the
  // device record. A shorter value leaves the rest zero.
  BYTE table[sizeof pdev->abCustomPaper] = {};
  DWORD type = 0, needed = 0;
  const DWORD rc = GetPrinterDataW(pdev->hPrinter, const_cast<LPWSTR>(u"CustomPaperData"), &type, table,
                                   sizeof table, &needed);
  std::memset(pdev->abCustomPaper, 0, sizeof pdev->abCustomPaper);
  if (rc == ERROR_SUCCESS && type == REG_BINARY && needed <= sizeof table)
    std::memcpy(pdev->abCustomPaper, table, needed);
}

}  // namespace

// As with vsnprintf, the result is the full length of the text, which can exceed the buffer when
// the text was cut. A caller that writes that many bytes must give enough room. A null or empty
// buffer gives -1.
int Rdr_FormatAnsi(char* buffer, size_t size, const char* format, ...) {
  if (!buffer || size == 0) return -1;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, size, format, args);
  va_end(args);
  return n;
}

// ---- events ----

BOOL Rdr_JobStateEvent(RDR_PDEV* pdev, DevModeWork* work, int event) {
  (void)work;
  switch (event) {
    case RDR_EVENT_ENABLE_PDEV:
    case RDR_EVENT_ENABLE_SURFACE:
      Rdr_PageEndReset(pdev);
      pdev->hFormFile = INVALID_HANDLE_VALUE;
      // The job flags are cleared for a new device only. A surface enabled later must not wipe a
      // discard or cancel already requested.
      if (event == RDR_EVENT_ENABLE_PDEV) {
        pdev->bSetupChanged = 0;
        pdev->bDiscardOutput = 0;
        pdev->bCancelHeldJob = 0;
        ReadCustomPapers(pdev);
        // Paired with Pjl_FreeCommandTables when the device is disabled.
        Pjl_LoadCommandFile(pdev);
      }
      return TRUE;
    case RDR_EVENT_DISABLE_PDEV:
    case RDR_EVENT_DISABLE_SURFACE:
      Rdr_FreeEncoderState(pdev);
      if (event == RDR_EVENT_DISABLE_PDEV) {
        Pjl_FreeCommandTables(pdev);
        pdev->bDiscardOutput = 0;
        pdev->bCancelHeldJob = 0;
      }
      return TRUE;
    default:
      return TRUE;
  }
}

// ---- geometry ----

namespace {

// The size and margin rows of a paper-table row, as the model data holds them.
struct PaperSizeDots {
  LONG nResolution, nWidth, nHeight;     // dots of the portrait paper at that resolution
};
struct PaperMarginDots {
  LONG nResolution, nLeft, nTop, nRight, nBottom;
};
// The table rows are copied byte for byte into these structs, six to a block, so a changed field
// must stop the build instead of shifting the values.
static_assert(sizeof(PaperSizeDots) * 6 == sizeof(PaperSizeRecord::FeedBlocks));
static_assert(sizeof(PaperMarginDots) * 6 == sizeof(PaperSizeRecord::Block));

// Portrait margins in dots (left, top, right, bottom) of the settings' paper.
void PaperMarginsDots(const DevModeWork* work, const PaperSizeRecord* row, bool bleed, LONG (&m)[4]) {
  std::memset(m, 0, sizeof m);
  if (bleed) return;
  const LONG resoH = work->DevMode.OEMDev.nResoH;
  // The first source present decides: rows in dots, then margins in tenths of a millimetre, then
  // the bleed margins. If the rows hold no entry for the resolution, the margins stay 0 and the
  // next source is not tried.
  if (row && row->dwBlockSwitch) {
    for (int i = 0; i < 6; ++i) {
      PaperMarginDots r;
      std::memcpy(&r, row->Block + i * sizeof r, sizeof r);
      if (r.nResolution == resoH) {
        m[0] = r.nLeft, m[1] = r.nTop, m[2] = r.nRight, m[3] = r.nBottom;
        break;
      }
    }
  } else if (row && row->dwAreaSwitch) {
    for (int i = 0; i < 4; ++i) m[i] = MarginDots(resoH, row->Margins[i]);
  } else {
    Rdr_BleedMargins(work, m, resoH);
  }
}

// Dots of one portrait side: from the row's size rows at that resolution, else computed.
LONG PaperSideDots(const PaperSizeRecord* row, LONG dpi, LONG tenthsMm, bool height) {
  if (row && row->dwFeedCount) {
    for (int i = 0; i < 6; ++i) {
      PaperSizeDots r;
      std::memcpy(&r, row->FeedBlocks + i * sizeof r, sizeof r);
      // A resolution of 0 ends the list before its sixth row. A side without a matching row is
      // computed by Dots.
      if (r.nResolution == 0) break;
      if (r.nResolution == dpi) return height ? r.nHeight : r.nWidth;
    }
  }
  return Dots(dpi, tenthsMm);
}

}  // namespace

// Fills the page first in tenths of a millimetre, then in dots. The input sizes are portrait, and
// orientation 2 exchanges the axes. The work settings are only read, so a sheet's geometry can be
// asked for without changing the current page.
void Rdr_PageGeometry(PageGeometry* out, BYTE (&scratch)[16], const DevModeWork* work, BYTE orientation) {
  std::memset(scratch, 0, sizeof scratch);
  std::memset(out, 0, sizeof *out);
  const OEMDEV& dm = work->DevMode.OEMDev;
  const bool landscape = orientation == 2;
  const LONG pw = dm.sizPaper.cx, ph = dm.sizPaper.cy;
  out->nPaperWidth = landscape ? ph : pw;
  out->nPaperHeight = landscape ? pw : ph;
  const bool bleed = Rdr_FullBleedApplies(&dm);
  LONG l = bleed ? 0 : dm.rcMargin.left, t = bleed ? 0 : dm.rcMargin.top;
  LONG r = bleed ? 0 : dm.rcMargin.right, b = bleed ? 0 : dm.rcMargin.bottom;
  // In landscape the width is the portrait height, so it loses the top and bottom margins: 2970
  // with 42 at each end leaves 2886.
  out->nPrintableWidth = out->nPaperWidth - (landscape ? t + b : l + r);
  out->nPrintableHeight = out->nPaperHeight - (landscape ? l + r : t + b);

  const ModelData* model = Rdr_Model();
  // An unknown paper gives a negative index. The row is then null, and the helpers fall back to
  // bleed margins and computed sizes.
  const LONG index = Rdr_FindPaperByCode(dm.nPaperSize);
  const PaperSizeRecord* row = index >= 0 ? &model->pPaperSize[index] : nullptr;
  LONG m[4];
  PaperMarginsDots(work, row, bleed, m);
  const LONG ml = m[0], mt = m[1], mr = m[2], mb = m[3];
  // The portrait width is always taken at the horizontal resolution, the portrait height at the vertical.
  const LONG wideDots = PaperSideDots(row, dm.nResoH, pw, false);
  const LONG highDots = PaperSideDots(row, dm.nResoV, ph, true);
  out->nPaperWidthPx = landscape ? highDots : wideDots;
  out->nPaperHeightPx = landscape ? wideDots : highDots;
  if (!landscape) {
    out->nLeftPx = ml;
    out->nTopPx = mt;
    out->nPrintableWidthPx = out->nPaperWidthPx - ml - mr;
    out->nPrintableHeightPx = out->nPaperHeightPx - mt - mb;
  } else {
    // The turn decides which portrait edge ends up on the left and at the top: bottom and left
    // normally, top and right with bLandscape270. The printable sizes do not depend on it, since
    // both margins of an axis are subtracted.
    out->nLeftPx = dm.bLandscape270 ? mt : mb;
    out->nTopPx = dm.bLandscape270 ? mr : ml;
    out->nPrintableWidthPx = out->nPaperWidthPx - mt - mb;
    out->nPrintableHeightPx = out->nPaperHeightPx - ml - mr;
  }
}

// ---- job ----

BOOL Rdr_BeginJob(RDR_PDEV* pdev) {
  OEMDEV* dm = Rdr_OemDev(pdev);
  const ModelData* model = Rdr_Model();
  const LONG manager = OverlayManager();
  const bool capture = IsOverlayCapture(dm);
  // Capturing a form rules out printing one over the page, and so does a list position of -1.
  const bool overlay = ((manager == 1 && dm->bOverlay) || (manager == 2 && dm->nOverlay_Switch_op == 2)) &&
                       dm->nFormListPos != -1 && !capture;
  const bool poster = dm->bNup && (dm->nNup == 7 || dm->nNup == 8 || dm->nNup == 9);
  const bool fontsPerPage = dm->bStopBlankPaper || Rdr_IsBookletByDriver(pdev) || capture || overlay || poster;
  const bool blankRatio = model && model->ChkBlankRatio && dm->bChkBlankRatio;
  // The blank-ratio check holds the job without asking for fonts per page; the other reasons do
  // both.
  pdev->bHoldJob = fontsPerPage || blankRatio;
  pdev->bFontsPerPage = fontsPerPage;
  pdev->bStoreFailed = 0;

  if (pdev->bHoldJob) {
    const DWORD id = pdev->dwStartDocJobId ? pdev->dwStartDocJobId : pdev->dwJobId;
    // Created only when missing, because Rdr_TransferJobState may have handed over stores that
    // already contain pages.
    if (!pdev->pPageStore) pdev->pPageStore = Rdr_StoreCreate(id, RDR_STORE_MEMORY);
    if (!pdev->pJobStore) pdev->pJobStore = Rdr_StoreCreate(id, RDR_STORE_FILE);
    // A held job without its stores cannot be reordered: the job is marked so that it ends in error.
    if (!pdev->pPageStore || !pdev->pJobStore) pdev->bStoreFailed = 1;
  }
  pdev->xl.ptPageOriginX = pdev->xl.ptPageOriginY = 0;

  // The prologue is written once per stream. A further call while the stream is open only
  // refreshes the flags and the origin.
  if (!pdev->bStreamOpen) {
    pdev->xl.nPageCopiesOverride = 0;
    Pjl_ComposeJobHeader(pdev);
    char header[64];
    // The leading ) announces little-endian binary data to the PCL XL interpreter. The line has to
    // follow the PJL header and come before the session.
    const int n = Rdr_FormatAnsi(header, sizeof header, ") HP-PCL XL;%d;%d;\n", model ? model->PDLType_Major : 2,
                                 model ? model->PDLType_Minor : 0);
    if (n > 0) Rdr_WriteBytes(pdev, header, static_cast<DWORD>(n));
    XL_BeginSession(pdev);
    XL_WriteUByteAttr(pdev, 0, kAttrSourceType);
    XL_WriteUByteAttr(pdev, 1, kAttrDataOrg);
    WriteOp(pdev, kOpOpenDataSource);
    // Closes off the prologue as a segment of its own before any page is added; Rdr_EndJob does
    // the same for the epilogue with 2.
    if (pdev->bHoldJob && pdev->pJobStore) Rdr_StoreJobSegment(pdev, 1);
    pdev->bStreamOpen = 1;
  }
  return TRUE;
}

BOOL Rdr_BeginPage(RDR_PDEV* pdev) {
  pdev->xl.fPageMarks = 0;
  // The settings are taken straight into their place in the current page record, which a held job
  // needs when the page is stored.
  PageSettings* current = reinterpret_cast<PageSettings*>(pdev->abCurPageRecord + offsetof(PageSegment, Settings));
  Rdr_TakePageSettings(pdev, current);
  // A held page does not get its begin-page here; only its sheet orientation and duplex are noted.
  // A direct page is begun at once, and its record is cleared as it will not be stored.
  if (pdev->bHoldJob) {
    Rdr_FixSheetOrientation(pdev, current);
    pdev->xl.nSheetDuplex = current->nDuplex;
  } else {
    XL_BeginPage(pdev, current);
    pdev->bPageOpen = 1;
    XL_SetPageOrigin(pdev);
    std::memset(current, 0, sizeof *current);
  }
  XL_SetClipToPage(pdev);
  XL_SetClipMode(pdev, 0);
  XL_SetFillMode(pdev, 0);
  XL_SetRasterOps(pdev, 204);
  return TRUE;
}

BOOL Rdr_EndPage(RDR_PDEV* pdev) {
  if (pdev->bHoldJob) {
    // Stored before the reset below, which clears the state of the page.
    Rdr_StorePage(pdev);
  } else {
    CloseDirectPage(pdev);
  }
  Rdr_ResetPageState(pdev);
  return TRUE;
}

void Rdr_ResetPageState(RDR_PDEV* pdev) {
  // With value 2 soft fonts last for one page; otherwise they stay loaded for the pages that
  // follow.
  if (Rdr_OemDev(pdev)->nFontDownLoad == 2) Rdr_RemoveSoftFonts(pdev);
  Rdr_PageEndReset(pdev);
}

BOOL Rdr_EndJob(RDR_PDEV* pdev) {
  if (pdev->bHoldJob) {
    DiscardPending(pdev);
    // A page not marked as sent is stored now, so that the end of the job does not lose it. The
    // direct branch likewise ends a page that is still open.
    if (!(pdev->fJobState & RDR_JOB_PAGE_SENT)) Rdr_StorePage(pdev);
  } else if (!(pdev->fJobState & RDR_JOB_PAGE_SENT) && pdev->bPageOpen) {
    XL_EndPage(pdev, PageCopies(Rdr_OemDev(pdev)));
    Rdr_ResetPageState(pdev);
    pdev->bSetupChanged = 0;
  }
  Rdr_RemoveSoftFonts(pdev);
  // The order is fixed by nesting: data source, session, then the PJL trailer around both. For a
  // held job these bytes must be written before segment 2 is stored below.
  WriteOp(pdev, kOpCloseDataSource);
  WriteOp(pdev, kOpEndSession);
  Pjl_ComposeJobTrailer(pdev);
  pdev->nSideCount = 0;
  pdev->bPageOpen = 0;
  pdev->bSetupChanged = 0;

  BOOL complete = TRUE;
  if (pdev->bHoldJob) {
    if (pdev->bCancelHeldJob) {
      // A cancelled job was meant to produce nothing.
    } else if (!pdev->pJobStore || pdev->bStoreFailed) {
      complete = FALSE;
    } else {
      // The epilogue has to be stored before the replay, and the failure flag is read again after
      // that store. Nothing is replayed if either reports a failure.
      complete = Rdr_StoreJobSegment(pdev, 2) && !pdev->bStoreFailed && Rdr_ReplayHeldJob(pdev);
    }
  }

  // Freed only after the replay, which needs them. The pointers are cleared so that the next job
  // starts with new stores.
  Rdr_SegmentFree(pdev->pPageSegments);
  pdev->pPageSegments = nullptr;
  pdev->nPageSegments = 0;
  Rdr_SegmentFree(pdev->pJobSegments);
  pdev->pJobSegments = nullptr;
  pdev->nJobSegments = 0;
  pdev->bHeaderStored = 0;
  if (pdev->pPageStore) Rdr_StoreFree(pdev->pPageStore);
  if (pdev->pJobStore) Rdr_StoreFree(pdev->pJobStore);
  pdev->pPageStore = pdev->pJobStore = nullptr;
  XlEncoderState& s = pdev->xl;
  s.nSheetSource = s.nSheetMediaType = 0;
  s.nSheetDuplex = s.nLastDuplex = 0;
  s.nSidesTotal = 0;
  // Zero means not fixed, so the next job does not inherit the sheet orientation of this one.
  s.bySheetOrientation = 0;
  s.wOrientationKept = 0;
  pdev->nLogicalPage = 0;
  pdev->bHoldJob = 0;
  pdev->bStoreFailed = 0;
  return complete;
}

// ---- a new device record between pages ----

void Rdr_TransferJobState(RDR_PDEV* oldPdev, RDR_PDEV* newPdev) {
  // A new record without a StartDoc job of its own continues the open stream of the old one.
  const bool inherit = newPdev->dwStartDocJobId == 0 && oldPdev->bStreamOpen;
  if (inherit) {
    // The fonts are removed through the old record, while it still owns the stores; the bytes this
    // produces in a held job are then added to its last page.
    Rdr_RemoveSoftFonts(oldPdev);
    if (oldPdev->bHoldJob) Rdr_AppendToLastPage(oldPdev);
  }
  // The job-level state moves: the new record owns the stores and segments from now on.
  newPdev->nDocPages = oldPdev->nDocPages;
  newPdev->nLogicalPage = oldPdev->nLogicalPage;
  newPdev->bHoldJob = oldPdev->bHoldJob;
  newPdev->bFontsPerPage = oldPdev->bFontsPerPage;
  newPdev->bStoreFailed = oldPdev->bStoreFailed;
  newPdev->pPageStore = oldPdev->pPageStore;
  newPdev->pJobStore = oldPdev->pJobStore;
  newPdev->pPageSegments = oldPdev->pPageSegments;
  newPdev->nPageSegments = oldPdev->nPageSegments;
  newPdev->pJobSegments = oldPdev->pJobSegments;
  newPdev->nJobSegments = oldPdev->nJobSegments;
  newPdev->bHeaderStored = oldPdev->bHeaderStored;
  // The side counter moves too, so that front and back stay right across the change of settings.
  newPdev->nSideCount = oldPdev->nSideCount;
  newPdev->xl.nSidesTotal = oldPdev->xl.nSidesTotal;
  newPdev->bDiscardOutput = oldPdev->bDiscardOutput;
  newPdev->bCancelHeldJob = oldPdev->bCancelHeldJob;
  // Cleared so that ending the old record cannot free what the new one now owns.
  oldPdev->pPageStore = oldPdev->pJobStore = nullptr;
  oldPdev->pPageSegments = oldPdev->pJobSegments = nullptr;
  oldPdev->nPageSegments = 0;
  oldPdev->nJobSegments = 0;

  OEMDEV* o = Rdr_OemDev(oldPdev);
  OEMDEV* n = Rdr_OemDev(newPdev);
  // The recipient's name and password, the copy protection and the device options go over even
  // when the stream is not continued.
  n->bRecipientUser = o->bRecipientUser;
  std::memcpy(n->szRecipientUserName, o->szRecipientUserName, sizeof n->szRecipientUserName);
  std::memcpy(n->byRecipientPassword, o->byRecipientPassword, sizeof n->byRecipientPassword);
  n->nRecipientPasswordLen = o->nRecipientPasswordLen;
  n->bCopyProtect = o->bCopyProtect;
  std::memcpy(Rdr_DevOption(newPdev), Rdr_DevOption(oldPdev), sizeof(DEVOPTION));
}
