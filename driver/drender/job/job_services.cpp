// The job-control services the encoder and the copy-protect pattern call: the settings of the page being
// started, the binding test of DuplexPageMode, the paper geometry of a page and the page reduction.
#include <cstring>
#include <memory>
#include <new>

#include "model_lookups.h"
#include "page_members.h"
#include "rdr_helpers.h"
#include "rdr_job.h"

void Rdr_FillPageParams(RDR_PDEV* pdev, XlPageParams* page) {
    if (!pdev || !page) return;
    // A held page's own settings are applied to the working settings before it is replayed, so the
    // working settings are the page's settings in both paths.
    Rdr_CopyPageMembers(page, Rdr_OemDev(pdev));
    page->byTabPageMark = 0xFF;
}

BOOL Rdr_BindingTest(BOOL bBooklet, BYTE orientation, const XlPageParams* page) {
    // The driver's booklet binds by its own rules; the feed check skips it.
    return Rdr_PageFeedMatches(bBooklet, orientation, page);
}

void Rdr_PagePaperGeometry(RdrPaperGeometry* out, const OEMDEV* settings, BYTE orientation) {
    if (!out) return;
    std::memset(out, 0, sizeof *out);
    if (!settings) return;
    // The geometry rules read the settings inside a whole work record; a zeroed one carries the copy.
    std::unique_ptr<DevModeWork> work(new (std::nothrow) DevModeWork);
    if (!work) return;
    std::memset(work.get(), 0, sizeof *work);
    OEMDEV& dm = work->DevMode.OEMDev;
    std::memcpy(&dm, settings, sizeof dm);

    // An output paper that follows the document's paper but is not offered prints on the default paper.
    const LONG paper = dm.nPaperSize;
    if (dm.nOutPaperSize == 357 && !(paper & 0x1000) && !(paper >= 512 && paper <= 541) &&
        !Rdr_ModelHasOptionValue(RDR_LIST_OUT_PAPER_SIZE, paper)) {
        LONG code = 0, width = 0, length = 0;
        if (Rdr_ModelDefaultPaper(&code, &width, &length)) {
            dm.nPaperSize = static_cast<SHORT>(code);
            dm.sizPaper.cx = static_cast<SHORT>(width);
            dm.sizPaper.cy = static_cast<SHORT>(length);
        }
    }

    PageGeometry g;
    BYTE scratch[16];
    Rdr_PageGeometry(&g, scratch, work.get(), orientation);
    out->paperWidth = g.nPaperWidth;
    out->paperLength = g.nPaperHeight;
    out->printableWidth = g.nPrintableWidth;
    out->printableLength = g.nPrintableHeight;
    out->paperWidthPx = g.nPaperWidthPx;
    out->paperLengthPx = g.nPaperHeightPx;
    out->printableRightPx = g.nLeftPx + g.nPrintableWidthPx;
    out->printableBottomPx = g.nTopPx + g.nPrintableHeightPx;
    out->marginLeftPx = g.nLeftPx;
    out->marginTopPx = g.nTopPx;
}

LONG Rdr_ReductionPercent(RDR_PDEV* pdev) {
    if (!pdev) return 100;
    return Rdr_FitToPaperPercent(pdev);
}
