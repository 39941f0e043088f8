// What a held job keeps: the page-level settings of every held page, the header and trailer segments
// and the page records in the job's file store, copying a stored record back out, and the user
// streams of overlay forms with their placement on a sheet.
#include <cstring>

#include "model_data.h"
#include "model_lookups.h"
#include "page_members.h"
#include "pclxl_writer.h"
#include "rdr_helpers.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "row_coding.h"
#include "setting_kinds.h"
#include "zeltor_assert.h"

void Rdr_ApplyPageSettings(OEMDEV* s, const PageSettings* page) {
    if (!s || !page) return;
    Rdr_CopyPageMembers(s, page);
}

// Rdr_FillPageParams fills the record first, then the two members after it are set over its
// result, so this order must stay.
void Rdr_TakePageSettings(RDR_PDEV* pdev, PageSettings* out) {
    Rdr_FillPageParams(pdev, out);
    out->bPrologueWritten = pdev->bStreamOpen ? 1 : 0;
    out->byTabPageMark = 0xFF;
}

// Stores the whole page store as one job segment: Rdr_SegmentAppend copies its bytes to the end of
// the job store and adds a record for them. An empty page store counts as a failure, because
// Rdr_StoreCopy refuses a source without bytes.
BOOL Rdr_StoreJobSegment(RDR_PDEV* pdev, DWORD type) {
    BOOL ok = FALSE;
    if (pdev->pPageStore && pdev->pJobStore) {
        PageSegment record;
        Rdr_SegmentInit(&record, type, pdev->pPageStore, nullptr);
        // On null the old array is still valid and still belongs to the job, so pJobSegments is
        // replaced only on success.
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
    // The page store is emptied on success and on failure alike, so the next piece starts at
    // offset 0.
    if (pdev->pPageStore) Rdr_StoreClose(pdev->pPageStore, TRUE);
    return ok;
}

// Moves the finished page from the page store to the job store and adds its record to
// pPageSegments. A page without stored bytes gets no record and still returns TRUE.
BOOL Rdr_StorePage(RDR_PDEV* pdev) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    if (pdev->bFontsPerPage) Rdr_RemoveSoftFonts(pdev);
    // A suppressed blank page drops its bytes and leaves before the side count moves, so it takes
    // up neither a side nor a record.
    if (dm->bStopBlankPaper && pdev->xl.fPageMarks == 0) {
        if (pdev->pPageStore) Rdr_StoreClose(pdev->pPageStore, TRUE);
        return TRUE;
    }
    // A side is used up by a plain page, and by an imposed page only when it fills the sheet.
    const DWORD perSide = Rdr_PagesPerSide(pdev);
    // With four pages per side, logical pages 4 and 8 close a side; after page 5 bPageOpen stays
    // as it is and the side goes on. The zero test guards the division.
    if (!Rdr_NeedsImposition(pdev) || (perSide != 0 && pdev->nLogicalPage % perSide == 0)) {
        Rdr_AdvanceSideCount(pdev);
        pdev->bPageOpen = 0;
        pdev->bSetupChanged = 0;
    }
    if (!pdev->pJobStore || !pdev->pPageStore) return TRUE;
    BOOL ok = TRUE;
    if (pdev->pPageStore->cbEnd > 0) {
        const PageSettings* settings =
            reinterpret_cast<const PageSettings*>(pdev->abCurPageRecord + offsetof(PageSegment, Settings));
        PageSegment record;
        // The type of a page record is its one-based number: the first page gets 1, the second 2.
        Rdr_SegmentInit(&record, pdev->nPageSegments + 1u, pdev->pPageStore, settings);
        // At 65535 page records the append is not tried, and the page takes the same failure path
        // as one that could not be copied.
        PageSegment* grown = pdev->nPageSegments < 0xFFFF
                                 ? Rdr_SegmentAppend(pdev->pPageSegments, pdev->nPageSegments, &record, pdev->pJobStore,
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

// Adds the pending bytes to the page stored last instead of making a new record. This needs that
// page's bytes to end exactly at the job store's end: a record at offset 1000 with length 200 and
// a store end of 1200 becomes 250 long after 50 more bytes.
BOOL Rdr_AppendToLastPage(RDR_PDEV* pdev) {
    PageStore* pending = pdev->pPageStore;
    if (!pending || !pdev->pJobStore || pending->cbEnd == 0 || pdev->nPageSegments == 0) return FALSE;
    const DWORD length = pending->cbEnd;
    if (!Rdr_StoreCopy(pending, 0, pdev->pJobStore, pdev->pJobStore->cbEnd, length)) {
        pdev->bStoreFailed = 1;
        Rdr_StoreClose(pending, TRUE);
        return FALSE;
    }
    // The length is raised only after the copy succeeded, so the record does not claim bytes that
    // were not written.
    pdev->pPageSegments[pdev->nPageSegments - 1].dwLength += length;
    Rdr_StoreClose(pending, TRUE);
    return TRUE;
}

// Copies a record's bytes to the target store, or to the spooler when target is null. The buffer
// must hold size bytes; pieces are at most RDR_STORE_CHUNK long, whatever the buffer's size.
BOOL Rdr_CopySegmentOut(RDR_PDEV* pdev, const HeldPageRecord* record, BYTE* buffer, DWORD size, PageStore* target) {
    ZELTOR_ASSERT(record != nullptr && buffer != nullptr && size != 0);
    if (!record || !record->pStore || !buffer || size == 0) return FALSE;
    const DWORD chunk = size < RDR_STORE_CHUNK ? size : RDR_STORE_CHUNK;
    DWORD done = 0;
    // The body runs at least once, so a record of length 0 asks for 0 bytes, which Rdr_StoreRead
    // refuses, and the result is FALSE.
    do {
        const DWORD want = record->dwLength - done < chunk ? record->dwLength - done : chunk;
        DWORD got = 0;
        // A read of 0 bytes ends the copy as a failure; without that test the loop would not
        // advance.
        if (!Rdr_StoreRead(record->pStore, record->dwOffset + done, buffer, want, &got) || got == 0) return FALSE;
        const BOOL written =
            target ? Rdr_StoreWrite(target, target->cbEnd, buffer, got) : Rdr_SpoolWrite(pdev, buffer, got);
        if (!written) return FALSE;
        done += got;
    } while (done < record->dwLength);
    return TRUE;
}

// Writes a stored record to the printer as a named user stream: BeginStream, one ReadStream
// holding all the data, EndStream. The buffer must hold RDR_STORE_CHUNK bytes. Unlike
// Rdr_CopySegmentOut, it accepts an empty record and then sends the header alone.
BOOL Rdr_DefineOverlayStream(RDR_PDEV* pdev, const HeldPageRecord* record, LPCSTR name, BYTE* buffer) {
    ZELTOR_ASSERT(pdev != nullptr && record != nullptr && name != nullptr && buffer != nullptr);
    if (!pdev || !record || !record->pStore || !name || !buffer) return FALSE;
    const size_t n = std::strlen(name);
    if (n == 0 || n > 0xFFFF) return FALSE;
    static const char kHeader[] = ") HP-PCL XL;2;1\n";
    constexpr DWORD kHeaderSize = sizeof kHeader - 1;
    static_assert(kHeaderSize == 16);
    // The stream header counts towards the data length, so the sum of both must fit the 32-bit
    // length fields.
    if (record->dwLength > 0xFFFFFFFFu - kHeaderSize) return FALSE;
    const DWORD total = kHeaderSize + record->dwLength;
    auto le32 = [](BYTE* at, DWORD v) {
        for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(v >> (8 * i));
    };
    // BeginStream: the name as a ubyte array with a 16-bit length.
    BYTE begin[5] = {0xC8, 0xC1, static_cast<BYTE>(n), static_cast<BYTE>(n >> 8), 0};
    if (!Rdr_WriteBytes(pdev, begin, 4) || !Rdr_WriteBytes(pdev, name, static_cast<DWORD>(n))) return FALSE;
    const BYTE beginTail[3] = {0xF8, 0x8B, 0x5B};
    if (!Rdr_WriteBytes(pdev, beginTail, sizeof beginTail)) return FALSE;
    // ReadStream with the data length, then the embedded data: header and the record's bytes.
    BYTE read[14] = {0xC2, 0, 0, 0, 0, 0xF8, 0x8C, 0x5C, 0xFA, 0, 0, 0, 0, 0};
    // The total goes in twice, as the StreamDataLength value at byte 1 and as the length of the
    // embedded data at byte 9. The two must agree with the 16 header bytes plus the record bytes
    // sent below.
    le32(read + 1, total);
    le32(read + 9, total);
    if (!Rdr_WriteBytes(pdev, read, 13) || !Rdr_WriteBytes(pdev, kHeader, kHeaderSize)) return FALSE;
    DWORD done = 0;
    while (done < record->dwLength) {
        const DWORD left = record->dwLength - done;
        const DWORD want = left < RDR_STORE_CHUNK ? left : RDR_STORE_CHUNK;
        DWORD got = 0;
        if (!Rdr_StoreRead(record->pStore, record->dwOffset + done, buffer, want, &got) || got == 0) return FALSE;
        if (!Rdr_WriteBytes(pdev, buffer, got)) return FALSE;
        done += got;
    }
    const BYTE end = 0x5D;
    return Rdr_WriteBytes(pdev, &end, 1);
}

// Draws a defined form on the current page. The changes to matrix, clip, origin and scale lie
// between PushGS and PopGS, so the page's own graphics state returns afterwards.
void Rdr_ExecOverlayStream(RDR_PDEV* pdev, LONG form) {
    if (!pdev || !pdev->bOverlayDefined) return;
    const OEMDEV* dm = Rdr_OemDev(pdev);
    constexpr BYTE kPushGS = 0x61;
    Rdr_WriteBytes(pdev, &kPushGS, 1);
    XL_SetPageDefaultCTM(pdev);
    // The form lies over the whole page, not only over the page's clip.
    if (dm->nFormLaying == 1) XL_WriteOperator(pdev, XLO_SET_CLIP_TO_PAGE);
    // The origin is chosen by zero-based page index; a count of 0 stays 0 instead of wrapping.
    Rdr_SetPlainPageOrigin(pdev, pdev->nLogicalPage ? pdev->nLogicalPage - 1u : 0u);
    XL_SetPageOrigin(pdev);
    if (dm->nBindingMode == 1) {
        const LONG scale = Rdr_BindingScale(pdev);
        XL_SetPageScale(pdev, scale, scale);
    }
    char name[16];
    // Form 3 runs the stream "O3", so the stream must have been defined under exactly that name.
    if (Rdr_FormatAnsi(name, sizeof name, "O%ld", static_cast<long>(form)) > 0) XL_ExecStream(pdev, name);
    XL_PopGS(pdev);
}

// Returns the list position of the form for the coming side, or -1 for none. Without a model the
// kind is 0, which also gives -1.
LONG Rdr_SheetOverlayForm(RDR_PDEV* pdev) {
    if (!pdev) return -1;
    const OEMDEV* dm = Rdr_OemDev(pdev);
    const ModelData* model = Rdr_Model();
    const LONG kind = model ? model->Overlay_DlgType : 0;
    const bool printed = (kind == 1 && dm->bOverlay) || (kind == 2 && dm->nOverlay_Switch_op == 2);
    // A job that captures a form prints no overlay, even when its overlay setting is on.
    const bool capture =
        (kind == 1 && dm->bCreateForm) || (kind == 2 && (dm->nOverlay_Switch_op == 1 || dm->nOverlay_Switch_op == 4));
    if (!printed || dm->nFormListPos == -1 || capture) return -1;
    // For simplex the side count is halved, so a count of 4 means two sheets done and d becomes 3;
    // in duplex a count of 3 makes d 4.
    const LONG sides = static_cast<LONG>(dm->nDuplex == PrintKind_Simplex ? pdev->nSideCount / 2 : pdev->nSideCount);
    LONG d = sides + 1;
    // A front cover is left out of the numbering: it takes two sides in duplex and one sheet in
    // simplex. While the cover itself is due, d is 0 or less and no form is chosen.
    if (Rdr_IsFrontCoverByDriver(pdev) && dm->nFrontCoverMode == 1)
        d = dm->nDuplex != PrintKind_Simplex ? sides - 1 : sides;
    if (d <= 0) return -1;
    LONG form = -1;
    // Mode 2 covers every side, with the second form from side 2 on when bEnable2p is set; mode 3
    // takes the first side, 4 the even and 5 the odd ones.
    switch (dm->nOverlay) {
        case 2: form = dm->bEnable2p && d != 1 ? dm->nFormListPos2p : dm->nFormListPos; break;
        case 3:
            if (d == 1) form = dm->nFormListPos;
            break;
        case 4:
            if (d % 2 == 0) form = dm->nFormListPos;
            break;
        case 5:
            if (d % 2 == 1) form = dm->nFormListPos;
            break;
        default: break;
    }
    return form;
}

// Rdr_ExecOverlayStream still draws nothing until bOverlayDefined is set, so a chosen form alone
// is not enough.
void Rdr_SelectSheetOverlay(RDR_PDEV* pdev) {
    const LONG form = Rdr_SheetOverlayForm(pdev);
    if (form != -1) Rdr_ExecOverlayStream(pdev, form);
}
