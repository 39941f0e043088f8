// The replay of a held job at the end of the document: the stored header, the overlay forms as user
// streams, the booklet cover sheet, the pages in runs of booklet sides, plain pages, N-up sheets and
// poster tiles, and the stored trailer, all to the spooler sink in their final order. Every PCL XL page
// is opened and closed here, with the page's own settings applied to the working settings first.
#include <cstdlib>
#include <cstring>

#include "form_body_check.h"
#include "model_data.h"
#include "model_lookups.h"
#include "pclxl_writer.h"
#include "rdr_helpers.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "row_coding.h"
#include "setting_kinds.h"

namespace {

constexpr DWORD kBufferSize = RDR_STORE_CHUNK;
// Kinds of tab texts: on the sheet after it (0), on the sheet itself (1, 3), on a sheet before it (4).
constexpr int kTabAfterSheet = 0, kTabOnSheet1 = 1, kTabOnSheet3 = 3, kTabBeforeSheet = 4;

LONG TabMethod() { return Rdr_ModelValue(RDR_MODEL_PPS_TAB_PAPER_SETTING); }

// Sides counted as sheets for the tab texts: one-sided sides count in pairs.
DWORD TabSides(RDR_PDEV* pdev) {
    return Rdr_OemDev(pdev)->nDuplex != PrintKind_Duplex ? pdev->nSideCount / 2 : pdev->nSideCount;
}

// Logical pages on one side; a layout without any makes every page the first of its side.
DWORD PerSide(RDR_PDEV* pdev) {
    const DWORD n = Rdr_PagesPerSide(pdev);
    return n ? n : 1;
}

// The page's settings into the working settings, and the page geometry for them (all three records).
void ApplyPage(RDR_PDEV* pdev, const PageSettings* page) {
    OEMDEV* dm = Rdr_OemDev(pdev);
    Rdr_ApplyPageSettings(dm, page);
    BYTE scratch[16];
    Rdr_PageGeometry(Rdr_Geometry(pdev, 0), scratch, pdev->pdmWork, dm->nOrientation);
    *Rdr_Geometry(pdev, 1) = *Rdr_Geometry(pdev, 0);
    *Rdr_Geometry(pdev, 2) = *Rdr_Geometry(pdev, 0);
}

// A stored record's bytes must lie inside its store before anything reads them; a blank record has
// none. The stores are our own, but a record that runs past its store's end is refused, not read.
bool RecordReadable(RDR_PDEV* pdev, const HeldPageRecord* record) {
    if (!record || !record->pStore || record->dwLength == 0) return false;
    if (record->pStore != pdev->pJobStore && record->pStore != pdev->pPageStore) return false;
    const unsigned long long end = static_cast<unsigned long long>(record->dwOffset) + record->dwLength;
    return end <= record->pStore->cbEnd;
}

bool CopyOut(RDR_PDEV* pdev, const HeldPageRecord* record, BYTE* buffer, PageStore* target) {
    return RecordReadable(pdev, record) && Rdr_CopySegmentOut(pdev, record, buffer, kBufferSize, target);
}

// What a page selected last (patterns, dashes) is chosen anew by the next page's own bytes.
void ClearRunAndPatternState(RDR_PDEV* pdev) {
    Rdr_ForgetValueCache(&pdev->xl.Dash);
    if (pdev->xl.Brush.byKind == XL_BRUSH_PATTERN || pdev->xl.Brush.byKind == XL_BRUSH_DEFINING)
        Rdr_ForgetValueCache(&pdev->xl.Brush);
}

// Scratch copies of the device record and its settings, to compare a page with the one before it.
struct Scratch {
    RDR_PDEV* pdev = nullptr;
    DevModeWork* work = nullptr;
    Scratch() {
        pdev = static_cast<RDR_PDEV*>(std::calloc(1, sizeof(RDR_PDEV)));
        work = static_cast<DevModeWork*>(std::calloc(1, sizeof(DevModeWork)));
    }
    ~Scratch() {
        std::free(pdev);
        std::free(work);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    bool ok() const { return pdev && work; }
    void Take(RDR_PDEV* from) {
        std::memcpy(pdev, from, sizeof(RDR_PDEV));
        std::memcpy(work, from->pdmWork, sizeof(DevModeWork));
        pdev->pdmWork = work;
    }
};

// 1 when the current page needs a sheet of its own after the page kept in the scratch copy.
bool NeedsNewSheet(Scratch& previous, RDR_PDEV* pdev) {
    pdev->bSetupChanged = Rdr_PageSetupDiffers(previous.pdev, pdev) ? 1 : 0;
    if (pdev->bSetupChanged || Rdr_SheetLayoutDiffers(previous.pdev, pdev)) {
        pdev->nLogicalPage = 0;
        return true;
    }
    return false;
}

// The tab step before a sheet's content (method 2: the texts on a sheet of their own, and the marks of
// those drawn on the sheet).
void TabStepBeforeSheet(RDR_PDEV* pdev, const PageSettings* page, WORD copies) {
    if (TabMethod() != 2) return;
    const DWORD sheet = TabSides(pdev) + 1;
    Rdr_DrawTabTexts(pdev, TRUE, page, copies, kTabBeforeSheet, sheet);
    Rdr_MarkTabText(pdev, kTabOnSheet1, sheet);
    Rdr_MarkTabText(pdev, kTabOnSheet3, sheet);
}

// The end of a replayed sheet or poster tile: over-overlay, tab step, EndPage, reset, after-sheet tabs.
void EndReplayedPage(RDR_PDEV* pdev, const PageSettings* page, WORD copies, bool tile) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    const LONG method = TabMethod();
    if (dm->nFormLaying == 1) Rdr_SelectSheetOverlay(pdev);
    if (method == 0 || method == 1) {
        if (page->byTabPageMark == 1) Rdr_RunTabProc(pdev);
    } else if (method == 2) {
        const DWORD sheet = TabSides(pdev) + 1;
        Rdr_DrawTabTexts(pdev, FALSE, page, copies, kTabOnSheet1, sheet);
        Rdr_DrawTabTexts(pdev, FALSE, page, copies, kTabOnSheet3, sheet);
    }
    XL_EndPage(pdev, copies);
    Rdr_ResetPageState(pdev);
    pdev->bPageOpen = 0;
    if (!tile) pdev->bSetupChanged = 0;
    if (method == 0 || method == 1) {
        if (page->byTabPageMark == 0) Rdr_PrintTabProcPost(pdev);
    } else if (method == 2) {
        Rdr_DrawTabTexts(pdev, TRUE, page, copies, kTabAfterSheet, TabSides(pdev));
    }
}

// The poster made of stored page s: its bytes, collected in the memory store, become the user stream
// "P<s + 1>", which every tile of the poster places enlarged on a physical page of its own.
BOOL ReplayPosterTiles(RDR_PDEV* pdev, BYTE* buffer, WORD copies, DWORD s) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    const PageSettings page = pdev->pPageSegments[s].Settings;
    pdev->bHoldJob = 0;
    char name[16];
    if (Rdr_FormatAnsi(name, sizeof name, "P%lu", static_cast<unsigned long>(s) + 1ul) <= 0) return FALSE;
    HeldPageRecord stream;
    Rdr_SegmentInit(&stream, 0, pdev->pPageStore, nullptr);
    if (!Rdr_DefineOverlayStream(pdev, &stream, name, buffer)) return FALSE;
    const LONG tiles = dm->nNup == NupKind_2x2 ? 2 : dm->nNup == NupKind_3x3 ? 3 : dm->nNup == NupKind_4x4 ? 4 : 1;
    LONG x = 0, y = 0, w = 0, h = 0;
    Rdr_PlainPageFrame(pdev, &x, &y, &w, &h);
    const bool imposed = Rdr_NeedsImposition(pdev);
    for (LONG r = 0; r < tiles; ++r) {
        for (LONG c = 0; c < tiles; ++c) {
            TabStepBeforeSheet(pdev, &page, copies);
            XL_BeginPage(pdev, &page);
            if (dm->nFormLaying == 0) Rdr_SelectSheetOverlay(pdev);
            if (!imposed) Rdr_BeginUnimposedPage(pdev, pdev->nLogicalPage ? pdev->nLogicalPage - 1u : 0u);
            if (tiles == 1)
                XL_ExecStream(pdev, name);
            else
                Rdr_ExecPosterTile(pdev, s, name, tiles, w, h, c, r);
            Rdr_ResetPageState(pdev);
            Rdr_DrawPosterCutLine(pdev, x, y, w, h);
            // The stream goes once its last tile has placed it, still inside that page: a printer refuses
            // RemoveStream between pages.
            if (r == tiles - 1 && c == tiles - 1) XL_RemoveStream(pdev, name);
            EndReplayedPage(pdev, &page, copies, true);
        }
    }
    return TRUE;
}

// The driver itself produces the front cover of the job.
bool FrontCoverByDriver(RDR_PDEV* pdev) { return Rdr_IsFrontCoverByDriver(pdev) != FALSE; }

}  // namespace

BOOL Rdr_OrderBookletQuads(HeldPageRecord* records, DWORD count, LONG bindingEdge, LONG order) {
    (void)bindingEdge;  // the order of the sides does not depend on the edge
    if (!records || count < 4) return TRUE;
    HeldPageRecord* copy = static_cast<HeldPageRecord*>(std::malloc(sizeof(HeldPageRecord) * count));
    if (!copy) return FALSE;
    std::memcpy(copy, records, sizeof(HeldPageRecord) * count);
    const bool leftFirst = order == 2 || order == 4;
    for (DWORD g = 0; g < count / 4; ++g) {
        const DWORD first = 2 * g, last = count - 1 - 2 * g;
        const DWORD pick[4] = {leftFirst ? first : last, leftFirst ? last : first, leftFirst ? last - 1 : first + 1,
                               leftFirst ? first + 1 : last - 1};
        for (int k = 0; k < 4; ++k) records[4 * g + k] = copy[pick[k]];
    }
    std::free(copy);
    return TRUE;
}

BOOL Rdr_ReplayBookletRun(RDR_PDEV* pdev, BYTE* buffer, WORD copies, const HeldPageRecord* records, DWORD count) {
    if (!records) return count == 0;
    Scratch previous;
    if (!previous.ok()) return FALSE;
    if (pdev->nPageSegments) {
        const BYTE orientation = pdev->pPageSegments[0].Settings.nOrientation;
        pdev->xl.bySheetOrientation = orientation;
        pdev->xl.wOrientationKept = orientation;
    }
    const bool rotateByDriver = Rdr_ModelValue(RDR_MODEL_ROTATE180) == 1;
    DWORD i = 0;
    while (i < count) {
        ApplyPage(pdev, &records[i].Settings);
        PageSettings side = records[i].Settings;
        side.bRotate180 = rotateByDriver && records[i].Settings.bRotate180 ? 1 : 0;
        XL_BeginPage(pdev, &side);
        if (!Rdr_IsBookletByDriver(pdev)) {
            pdev->bPageOpen = 1;
            Rdr_BeginUnimposedPage(pdev, pdev->nLogicalPage);
        }
        const DWORD perSide = PerSide(pdev);
        const DWORD limit = count - i < perSide ? count : i + perSide;
        DWORD k = i;
        for (; k < limit; ++k) {
            previous.Take(pdev);
            ApplyPage(pdev, &records[k].Settings);
            if (k > i && NeedsNewSheet(previous, pdev)) break;
            ClearRunAndPatternState(pdev);
            const bool booklet = Rdr_IsBookletByDriver(pdev) != FALSE;
            if (booklet) {
                Rdr_PlaceLogicalPage(pdev, pdev->pdmWork, pdev->nLogicalPage);
                ++pdev->nLogicalPage;
            }
            if (records[k].pStore) {
                if (!CopyOut(pdev, &records[k], buffer, nullptr)) return FALSE;
                if (booklet) {
                    if (Rdr_OemDev(pdev)->bBookletBorder) Rdr_DrawNupFrame(pdev, pdev->pdmWork, pdev->nLogicalPage);
                    if (pdev->nLogicalPage % perSide == 0) pdev->bPageOpen = 0;
                } else {
                    pdev->bPageOpen = 0;
                }
            } else if (!booklet) {
                pdev->bPageOpen = 0;
            }
            Rdr_ResetPageState(pdev);
        }
        XL_EndPage(pdev, copies);
        pdev->bPageOpen = 0;
        pdev->bSetupChanged = 0;
        i = k;
    }
    return TRUE;
}

BOOL Rdr_ReplayBookletSection(RDR_PDEV* pdev, BYTE* buffer, WORD copies, DWORD first, DWORD end) {
    if (first >= end || end > pdev->nPageSegments) return FALSE;
    ApplyPage(pdev, &pdev->pPageSegments[first].Settings);
    const DWORD count = end - first;
    const DWORD padded = count % 4 ? count + 4 - count % 4 : count;
    HeldPageRecord* records = static_cast<HeldPageRecord*>(std::calloc(padded, sizeof(HeldPageRecord)));
    if (!records) return FALSE;
    std::memcpy(records, pdev->pPageSegments + first, sizeof(HeldPageRecord) * count);
    // The blank pages that fill the last sheet: no store, the settings of the run's last page.
    for (DWORD k = count; k < padded; ++k) Rdr_SegmentInit(&records[k], 0, nullptr, &records[count - 1].Settings);
    const OEMDEV* dm = Rdr_OemDev(pdev);
    BOOL ok = Rdr_OrderBookletQuads(records, padded, dm->nBinding, dm->nBookletOrder);
    if (ok) ok = Rdr_ReplayBookletRun(pdev, buffer, copies, records, padded);
    std::free(records);
    return ok;
}

BOOL Rdr_ReplayBookletCovers(RDR_PDEV* pdev, BYTE* buffer, WORD copies, DWORD n, LONG backMode, DWORD F, DWORD E,
                             PageSettings* settingsOut) {
    if (n == 0 || n > pdev->nPageSegments) return FALSE;
    const HeldPageRecord* pages = pdev->pPageSegments;
    ApplyPage(pdev, &pages[0].Settings);
    const OEMDEV* dm = Rdr_OemDev(pdev);
    const bool front = FrontCoverByDriver(pdev) && dm->nFrontCoverMode != 0;
    if (!front && backMode == 0) return TRUE;
    const SHORT tray = front ? dm->nFrontCoverTray : dm->nBackCoverTray;
    const HeldPageRecord* source[4] = {F >= 1 ? &pages[0] : nullptr, F >= 2 ? &pages[1] : nullptr,
                                       E + 1 < n ? &pages[n - 2] : nullptr, E < n ? &pages[n - 1] : nullptr};
    HeldPageRecord records[4];
    for (int k = 0; k < 4; ++k) {
        if (source[k])
            records[k] = *source[k];
        else
            Rdr_SegmentInit(&records[k], 0, nullptr, &pages[0].Settings);
        records[k].Settings.nDefaultSource = tray;
        records[k].Settings.nDuplex = PrintKind_Booklet;
    }
    if (!Rdr_OrderBookletQuads(records, 4, dm->nBinding, dm->nBookletOrder)) return FALSE;
    if (settingsOut) *settingsOut = records[0].Settings;
    const bool blankCover = dm->nFrontCoverMode == 1 || backMode == 1;
    if (blankCover) pdev->bBlankSide = 1;
    const BOOL ok = Rdr_ReplayBookletRun(pdev, buffer, copies, records, 4);
    pdev->bBlankSide = 0;
    return ok;
}

BOOL Rdr_ReplayPageRun(RDR_PDEV* pdev, BYTE* buffer, WORD copies, DWORD first, DWORD end) {
    if (first >= end || end > pdev->nPageSegments) return FALSE;
    Scratch previous;
    if (!previous.ok()) return FALSE;
    const HeldPageRecord* pages = pdev->pPageSegments;
    ApplyPage(pdev, &pages[first].Settings);
    const bool poster = Rdr_IsPoster(Rdr_OemDev(pdev));
    if (poster) {
        if (!pdev->pPageStore) return FALSE;
        Rdr_FixSheetOrientation(pdev, &pages[first].Settings);
    }
    DWORD s = first;
    while (s < end) {
        const PageSettings* page = &pages[s].Settings;
        ApplyPage(pdev, page);
        const OEMDEV* dm = Rdr_OemDev(pdev);
        const DWORD perSide = PerSide(pdev);
        const bool imposed = Rdr_NeedsImposition(pdev) != FALSE;
        if (poster) {
            // The page's bytes are collected in the memory store and become the poster's user stream.
            Rdr_StoreClose(pdev->pPageStore, TRUE);
            pdev->bHoldJob = 1;
        } else {
            if (imposed && pdev->nLogicalPage % perSide == 0) {
                pdev->imp.nSheetOrientation = page->nOrientation;
                pdev->imp.nSheetBinding = page->nBinding;
            }
            TabStepBeforeSheet(pdev, page, copies);
            XL_BeginPage(pdev, page);
            if (dm->nFormLaying == 0) Rdr_SelectSheetOverlay(pdev);
            if (!imposed) {
                pdev->bPageOpen = 1;
                Rdr_BeginUnimposedPage(pdev, pdev->nLogicalPage);
            }
        }

        const DWORD limit = end - s < perSide ? end : s + perSide;
        DWORD i = s;
        for (; i < limit; ++i) {
            previous.Take(pdev);
            ApplyPage(pdev, &pages[i].Settings);
            if (i > s && NeedsNewSheet(previous, pdev)) break;
            ClearRunAndPatternState(pdev);
            const bool imposedPage = Rdr_NeedsImposition(pdev) != FALSE;
            if (imposedPage) {
                Rdr_PlaceLogicalPage(pdev, pdev->pdmWork, pdev->nLogicalPage);
                ++pdev->nLogicalPage;
            }
            if (!CopyOut(pdev, &pages[i], buffer, poster ? pdev->pPageStore : nullptr)) {
                pdev->bHoldJob = 0;
                return FALSE;
            }
            if (imposedPage) {
                if (Rdr_OemDev(pdev)->bNupBorder_ui == 1) Rdr_DrawNupFrame(pdev, pdev->pdmWork, pdev->nLogicalPage);
                if (pdev->nLogicalPage % perSide == 0) pdev->bPageOpen = 0;
            } else {
                pdev->bPageOpen = 0;
            }
            Rdr_ResetPageState(pdev);
        }

        if (poster) {
            ApplyPage(pdev, page);
            if (!ReplayPosterTiles(pdev, buffer, copies, s)) return FALSE;
        } else {
            // A full sheet with pages left: the next page decides whether the sheet's end also ends its sheet
            // of paper; the sheet itself ends with its own first page's settings.
            if (i < end && i == s + perSide) {
                previous.Take(pdev);
                ApplyPage(pdev, &pages[i].Settings);
                NeedsNewSheet(previous, pdev);
                ApplyPage(pdev, page);
            }
            EndReplayedPage(pdev, page, copies, false);
        }
        s = i;
    }
    return TRUE;
}

BOOL Rdr_ReplayPageGroups(RDR_PDEV* pdev, BYTE* buffer, WORD copies, DWORD n, DWORD F, DWORD E) {
    if (n > pdev->nPageSegments || E > n) return FALSE;
    const HeldPageRecord* pages = pdev->pPageSegments;
    DWORD c = F;
    while (c < E) {
        ApplyPage(pdev, &pages[c].Settings);
        const bool booklet = Rdr_IsBookletByDriver(pdev) != FALSE;
        DWORD j = c + 1;
        for (; j < E; ++j) {
            if (pages[j].Settings.bPrologueWritten == 0) continue;
            ApplyPage(pdev, &pages[j].Settings);
            if ((Rdr_IsBookletByDriver(pdev) != FALSE) != booklet) break;
        }
        pdev->nLogicalPage = 0;
        ApplyPage(pdev, &pages[c].Settings);
        BOOL ok;
        if (booklet) {
            // A booklet starts on the front of a sheet.
            if (pages[c].Settings.nDuplex != PrintKind_Simplex && (pdev->nSideCount & 1)) {
                pdev->bBlankSide = 1;
                XL_BeginPage(pdev, &pages[c].Settings);
                XL_EndPage(pdev, copies);
                pdev->bBlankSide = 0;
            }
            ok = Rdr_ReplayBookletSection(pdev, buffer, copies, c, j);
        } else {
            ok = Rdr_ReplayPageRun(pdev, buffer, copies, c, j);
        }
        if (!ok) return FALSE;
        c = j;
    }
    return TRUE;
}

BOOL Rdr_ReplayHeldJob(RDR_PDEV* pdev) {
    pdev->bHoldJob = 0;
    pdev->bOverlayDefined = 0;
    OEMDEV* dm = Rdr_OemDev(pdev);
    const DWORD n = pdev->pPageSegments ? pdev->nPageSegments : 0;

    // Cover counts: F pages at the front, the body up to E, the rest at the back.
    const bool frontByDriver = FrontCoverByDriver(pdev);
    const bool backByDriver = Rdr_IsBackCoverByDriver(pdev) != FALSE;
    DWORD F = 0;
    if (frontByDriver && dm->nFrontCoverMode == 2) F = n < 1 ? n : 1;
    if (frontByDriver && dm->nFrontCoverMode == 3) F = n < 2 ? n : 2;
    LONG B = backByDriver ? dm->nBackCoverMode : 0;
    if (B == 3 && n == F + 1) B = 2;
    DWORD E = n;
    if (B == 2) E = n >= 1 && n - 1 > F ? n - 1 : F;
    if (B == 3) E = n >= 2 && n - 2 > F ? n - 2 : F;

    const DEVMODEW& pub = pdev->dmWork.DevMode.dmPublic;
    const bool collated = pub.dmCollate == 1 || dm->bCollate;
    const WORD copies = collated && pub.dmCopies != 1 ? 1 : dm->nCopies;

    BYTE* buffer = static_cast<BYTE*>(std::calloc(1, kBufferSize));
    if (!buffer) return FALSE;
    BOOL ok = TRUE;
    const DWORD segments = pdev->pJobSegments ? pdev->nJobSegments : 0;

    // The stored header: PJL job header, stream header, BeginSession and OpenDataSource.
    if (pdev->bHeaderStored) ok = segments >= 1 && CopyOut(pdev, &pdev->pJobSegments[0], buffer, nullptr);

    // The overlay forms the sheets use, defined once as user streams.
    if (ok && Rdr_IsOverlayPrinted(dm) && pdev->pPageStore) {
        auto define = [&](SHORT form) -> int {
            if (!Rdr_LoadOverlayFile(pdev, pdev->pPageStore, form)) return 0;
            // A damaged body would make the interpreter refuse the whole job: it stays out, the job fails.
            if (!Rdr_CheckOverlayBody(pdev, pdev->pPageStore, form)) return -1;
            char name[16];
            if (Rdr_FormatAnsi(name, sizeof name, "O%d", static_cast<int>(form)) <= 0) return -1;
            HeldPageRecord record;
            Rdr_SegmentInit(&record, 0, pdev->pPageStore, nullptr);
            if (!Rdr_DefineOverlayStream(pdev, &record, name, buffer)) return -1;
            pdev->bOverlayDefined = 1;
            return 1;
        };
        if (define(dm->nFormListPos) < 0) ok = FALSE;
        if (ok && dm->bEnable2p && dm->nFormListPos2p != dm->nFormListPos) {
            const int second = define(dm->nFormListPos2p);
            if (second < 0)
                ok = FALSE;
            else if (second == 0)
                dm->bEnable2p = 0;
        }
    }
    pdev->xl.wOrientationKept = 0;

    if (ok && n > 0) {
        XlEncoderState& xs = pdev->xl;
        pdev->nReplaySheets = Rdr_SheetCount(pdev);
        pdev->nLogicalPage = 0;
        xs.nSheetSource = xs.nSheetMediaType = 0;
        xs.nSheetDuplex = xs.nLastDuplex = 0;
        xs.bySheetOrientation = 0;
        xs.wOrientationKept = 0;
        ApplyPage(pdev, &pdev->pPageSegments[0].Settings);
        const bool booklet = Rdr_IsBookletByDriver(pdev) != FALSE;
        bool coverSheet = false;
        if (booklet && (frontByDriver || backByDriver)) {
            PageSettings cover;
            ok = Rdr_ReplayBookletCovers(pdev, buffer, copies, n, B, F, E, &cover);
            coverSheet = true;
        } else if (frontByDriver) {
            xs.wOrientationKept = 0;
        }
        // Without a driver booklet no cover sheet carries the cover pages: they are printed as pages in
        // their place, before and after the body, so that no stored page is lost.
        if (ok && !coverSheet && F > 0) ok = Rdr_ReplayPageGroups(pdev, buffer, copies, n, 0, F);
        if (ok) ok = Rdr_ReplayPageGroups(pdev, buffer, copies, n, F, E);
        if (ok && !coverSheet && backByDriver) xs.wOrientationKept = 0;
        if (ok && !coverSheet && E < n) ok = Rdr_ReplayPageGroups(pdev, buffer, copies, n, E, n);
    }

    // The stored trailer: CloseDataSource, EndSession and the PJL end of job.
    if (ok) {
        const DWORD trailer = pdev->bHeaderStored ? 1 : 0;
        ok = trailer < segments && CopyOut(pdev, &pdev->pJobSegments[trailer], buffer, nullptr);
        if (ok && n > 0) Rdr_ApplyPageSettings(dm, &pdev->pPageSegments[0].Settings);
    }
    std::free(buffer);
    pdev->bHoldJob = 0;
    pdev->bOverlayDefined = 0;
    return ok;
}
