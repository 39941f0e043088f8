// Job and page control: the job-state events of the device record, the page geometry, whether a job
// is held for reordering, the stream prologue and epilogue, begin and end of page and job, the soft
// fonts and page resets, and the hand-over of a job to a new device record.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <new>

#include "command_file.h"
#include "model_data.h"
#include "model_lookups.h"
#include "pclxl_writer.h"
#include "pjl_job_header.h"
#include "rdr_draw.h"
#include "rdr_helpers.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "rdr_soft_fonts.h"
#include "rdr_watermarks.h"
#include "user_registry.h"
#include "win/errors.h"
#include "win/memory.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "zpd_reader.h"
#include "setting_kinds.h"
#include "zeltor_assert.h"

namespace {

constexpr BYTE kAttrDataOrg = 0x82;
constexpr BYTE kAttrSourceType = 0x88;
constexpr BYTE kOpEndSession = 0x42;
constexpr BYTE kOpOpenDataSource = 0x48;
constexpr BYTE kOpCloseDataSource = 0x49;

// Kinds of tab texts: drawn on the sheet after it (0), on the sheet itself (1, 3), on a sheet of its own
// before it (4).
constexpr int kTabAfterSheet = 0, kTabOnSheet1 = 1, kTabOnSheet3 = 3, kTabBeforeSheet = 4;

BOOL WriteOp(RDR_PDEV* pdev, BYTE op) { return Rdr_WriteBytes(pdev, &op, 1); }

LONG Dots(LONG dpi, LONG tenthsMm) {
    if (dpi <= 0 || tenthsMm <= 0) return 0;
    return static_cast<LONG>(static_cast<DWORD>(dpi) * static_cast<DWORD>(tenthsMm) / 254u);
}
LONG MarginDots(LONG dpi, LONG tenthsMm) {
    if (dpi <= 0 || tenthsMm <= 0) return 0;
    return dpi * ((tenthsMm * 1000 + 127) / 254) / 1000;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Case-blind over the first n characters of both.
bool SameNoCase(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
        if (!a[i]) return true;
    }
    return true;
}

WORD PageCopies(const OEMDEV* dm) { return dm->bCollate ? 1 : dm->nCopies; }

LONG TabMethod() { return Rdr_ModelValue(RDR_MODEL_PPS_TAB_PAPER_SETTING); }

// The sheet of an imposed job is full (every page is the first of its side when the layout has none).
bool SheetFull(RDR_PDEV* pdev) {
    const DWORD pages = Rdr_PagesPerSide(pdev);
    return pages == 0 || pdev->nLogicalPage % pages == 0;
}

// The sheet number the tab texts are counted by: one-sided sides count in pairs.
DWORD TabSheet(RDR_PDEV* pdev) {
    const DWORD sides = Rdr_OemDev(pdev)->nDuplex != PrintKind_Duplex ? pdev->nSideCount / 2 : pdev->nSideCount;
    return sides + 1;
}

PageSettings* CurrentPageSettings(RDR_PDEV* pdev) {
    return reinterpret_cast<PageSettings*>(pdev->abCurPageRecord + offsetof(PageSegment, Settings));
}

void DiscardPending(RDR_PDEV* pdev) {
    if (pdev->pPageStore) Rdr_StoreClose(pdev->pPageStore, TRUE);
}

// What a new sheet of a direct job starts with: the captured separate sheet, or the tab texts that go on
// a sheet of their own before it and the marks of those drawn on it.
void TabStepBeforeSheet(RDR_PDEV* pdev, const PageSettings* page, WORD copies) {
    const LONG method = TabMethod();
    if (method == 0 || method == 1) {
        Rdr_FlushSeparateSheet(pdev);
    } else if (method == 2) {
        const DWORD sheet = TabSheet(pdev);
        Rdr_DrawTabTexts(pdev, TRUE, page, copies, kTabBeforeSheet, sheet);
        Rdr_MarkTabText(pdev, kTabOnSheet1, sheet);
        Rdr_MarkTabText(pdev, kTabOnSheet3, sheet);
    }
}

// The tab step of closing a sheet: the "TABPROC" stream, or the tab texts drawn on the sheet.
void TabStepOnSheet(RDR_PDEV* pdev, const PageSettings* page, WORD copies) {
    const LONG method = TabMethod();
    if (method == 0 || method == 1) {
        Rdr_RunTabProc(pdev);
    } else if (method == 2) {
        const DWORD sheet = TabSheet(pdev);
        Rdr_DrawTabTexts(pdev, FALSE, page, copies, kTabOnSheet1, sheet);
        Rdr_DrawTabTexts(pdev, FALSE, page, copies, kTabOnSheet3, sheet);
    }
}

// Closes the sheet of a direct job: tab step, EndPage, page reset, then the tab texts of the next sheet.
void CloseSheet(RDR_PDEV* pdev, bool keepPageOpen) {
    const WORD copies = PageCopies(Rdr_OemDev(pdev));
    PageSettings page;
    std::memset(&page, 0, sizeof page);
    Rdr_TakePageSettings(pdev, &page);
    TabStepOnSheet(pdev, &page, copies);
    XL_EndPage(pdev, copies);
    Rdr_ResetPageState(pdev);
    if (!keepPageOpen) pdev->bPageOpen = 0;
    pdev->bSetupChanged = 0;
    if (TabMethod() == 2) Rdr_DrawTabTexts(pdev, TRUE, &page, copies, kTabAfterSheet, TabSheet(pdev));
}

// A side without a document page: the sheet's second side is skipped so the next page starts a sheet.
void CountBlankSide(RDR_PDEV* pdev) {
    ++pdev->nSideCount;
    pdev->xl.nSidesTotal += Rdr_OemDev(pdev)->nCopies;
}

// The printer's custom paper table; a value of another type or size leaves the table empty.
void ReadCustomPapers(RDR_PDEV* pdev) {
    BYTE table[sizeof pdev->abCustomPaper] = {};
    DWORD type = 0, needed = 0;
    const DWORD rc =
        GetPrinterDataW(pdev->hPrinter, const_cast<LPWSTR>(u"CustomPaperData"), &type, table, sizeof table, &needed);
    std::memset(pdev->abCustomPaper, 0, sizeof pdev->abCustomPaper);
    if (rc == ERROR_SUCCESS && type == REG_BINARY && needed <= sizeof table)
        std::memcpy(pdev->abCustomPaper, table, needed);
}

// The font memory of the machine the "OpMachine" device option selects; unchanged when the option,
// the machine or its "FontMemorySize" item is missing.
void LoadFontMemorySize(RDR_PDEV* pdev) {
    const ModelData* model = Rdr_Model();
    const RdrDeviceOption* table = Rdr_DeviceOptions();
    if (!model || !table || !model->pMachineInfo) return;
    CHAR option[33] = {};
    for (int i = 0; i < DEVOPTION_OPTION_MAX && table[i].Head[4]; ++i) {
        CHAR name[33] = {};
        std::memcpy(name, table[i].Head + 4, 32);
        if (std::strlen(name) == 9 && SameNoCase(name, "OpMachine", 9)) {
            std::memcpy(option, name, sizeof option);
            break;
        }
    }
    CHAR machine[32];
    if (!option[0] || !Rdr_DevOptionValueName(Rdr_DevOption(pdev), table, option, machine)) return;
    const size_t machineLength = strnlen(machine, sizeof machine);
    for (LONG g = 0; g < model->MachineInfoCount && g < 1024; ++g) {
        const MachineInfoGroup& group = model->pMachineInfo[g];
        const size_t groupLength = strnlen(group.szName, sizeof group.szName);
        // Machine names compare case-blind over the shorter of the two.
        const size_t n = groupLength < machineLength ? groupLength : machineLength;
        if (n == 0 || !SameNoCase(group.szName, machine, n) || !group.pEntries) continue;
        for (DWORD e = 0; e < group.dwCount && group.pEntries[e].szName[0]; ++e) {
            const MachineInfoEntry& entry = group.pEntries[e];
            if (strnlen(entry.szName, sizeof entry.szName) < 14 || !SameNoCase(entry.szName, "FontMemorySize", 14))
                continue;
            CHAR value[sizeof entry.szValue + 1] = {};
            std::memcpy(value, entry.szValue, sizeof entry.szValue);
            pdev->dwFontMemorySize = static_cast<DWORD>(ParseDecimal(value));
            return;
        }
        return;
    }
}

// The image compression of the raster writer and its JPEG parameters.
void SetImageCompression(RDR_PDEV* pdev, const OEMDEV& dm) {
    switch (dm.nCompressMode) {
        case 0: pdev->nImageCompression = 0; break;
        case 2: pdev->nImageCompression = 1; break;
        case 3: pdev->nImageCompression = 3; break;
        case 4:
        case 5: pdev->nImageCompression = 2; break;
        default: pdev->nImageCompression = -1; break;
    }
    if (pdev->nImageCompression == 2) {
        pdev->nJpegSampling = dm.nJpegSamplingRate == 0 ? 2 : (dm.nJpegSamplingRate == 1 ? 1 : 0);
        pdev->nJpegQuality = dm.nJpegCompressRatio;
    } else {
        pdev->nJpegSampling = 0;
        pdev->nJpegQuality = 0;
    }
}

void NoCurrentFont(RDR_PDEV* pdev) {
    pdev->iCurSoftFont = -1;
    pdev->iCurGlyphSet = -1;
    pdev->dwCurFontId = 0;
    std::memset(pdev->szCurFontName, 0, sizeof pdev->szCurFontName);
}

// Records of the list in use, never more than the list's block holds.
DWORD SoftFontsInUse(const RDR_PDEV* pdev) {
    if (!pdev->pSoftFonts) return 0;
    const SIZE_T room = GlobalSize(pdev->pSoftFonts) / sizeof(SoftFontRecord);
    return pdev->nSoftFonts < room ? pdev->nSoftFonts : static_cast<DWORD>(room);
}

// Frees the glyph sets of every record (writing RemoveFont for each when asked) and empties the list.
void EmptySoftFontList(RDR_PDEV* pdev, bool remove) {
    const DWORD records = SoftFontsInUse(pdev);
    for (DWORD i = 0; i < records; ++i) {
        SoftFontRecord& record = pdev->pSoftFonts[i];
        CHAR name[RDR_SOFT_FONT_NAME_SIZE + 1] = {};
        std::memcpy(name, record.szName, RDR_SOFT_FONT_NAME_SIZE);
        const SIZE_T slots = record.ppGlyphSets ? GlobalSize(record.ppGlyphSets) / sizeof(void*) : 0;
        const DWORD sets = record.nGlyphSets < slots ? record.nGlyphSets : static_cast<DWORD>(slots);
        for (DWORD j = 0; j < sets; ++j) {
            if (remove) XL_RemoveFont(pdev, name);
            if (record.ppGlyphSets[j]) GlobalFree(record.ppGlyphSets[j]);
        }
        if (record.ppGlyphSets) GlobalFree(record.ppGlyphSets);
        std::memset(&record, 0, sizeof record);
    }
    pdev->nSoftFonts = 0;
    pdev->iSoftFontNext = 0;
}

}  // namespace

DWORD Rdr_PagesPerSide(RDR_PDEV* pdev) {
    if (Rdr_IsBookletByDriver(pdev)) return 2;
    static const BYTE kPages[7] = {1, 2, 4, 6, 9, 16, 2};
    const BYTE kind = Rdr_LayoutKind(Rdr_OemDev(pdev));
    return kind < 7 ? kPages[kind] : 0;
}

// The overlay rules of the hold decision, shared with the replay.
BOOL Rdr_IsOverlayCapture(const OEMDEV* dm) {
    const ModelData* model = Rdr_Model();
    const LONG kind = model ? model->Overlay_DlgType : 0;
    return (kind == 1 && dm->bCreateForm) ||
           (kind == 2 && (dm->nOverlay_Switch_op == 1 || dm->nOverlay_Switch_op == 4));
}

BOOL Rdr_IsOverlayPrinted(const OEMDEV* dm) {
    const ModelData* model = Rdr_Model();
    const LONG kind = model ? model->Overlay_DlgType : 0;
    return ((kind == 1 && dm->bOverlay) || (kind == 2 && dm->nOverlay_Switch_op == 2)) && dm->nFormListPos != -1 &&
           !Rdr_IsOverlayCapture(dm);
}

int Rdr_FormatAnsi(char* buffer, size_t size, const char* format, ...) {
    ZELTOR_ASSERT(buffer != nullptr && size != 0);
    if (!buffer || size == 0) return -1;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

// ---- soft fonts and resets ----

BOOL Rdr_NewSoftFontList(RDR_PDEV* pdev) {
    Rdr_FreeSoftFontList(pdev);
    pdev->pSoftFonts = static_cast<SoftFontRecord*>(GlobalAlloc(GPTR, RDR_SOFT_FONT_LIST_SIZE));
    return pdev->pSoftFonts != nullptr;
}

void Rdr_FreeSoftFontList(RDR_PDEV* pdev) {
    EmptySoftFontList(pdev, false);
    if (pdev->pSoftFonts) GlobalFree(pdev->pSoftFonts);
    pdev->pSoftFonts = nullptr;
    NoCurrentFont(pdev);
}

void Rdr_RemoveSoftFonts(RDR_PDEV* pdev) {
    EmptySoftFontList(pdev, true);
    NoCurrentFont(pdev);
}

void Rdr_ForgetGraphicsState(RDR_PDEV* pdev) { Rdr_ResetGraphicsState(pdev); }

void Rdr_ResetPageState(RDR_PDEV* pdev) {
    if (Rdr_OemDev(pdev)->nFontDownLoad == 2) Rdr_RemoveSoftFonts(pdev);
    // The graphics state, the character attributes (unknown under N-up so that every cell sends them) and,
    // without imposition, the fill and clip modes a new page starts with.
    Rdr_PageEndReset(pdev);
    pdev->crBrushFore = pdev->crBrushBack = 0xFFFFFF;
    pdev->dwCurFontId = 0;
    std::memset(pdev->szCurFontName, 0, sizeof pdev->szCurFontName);
    pdev->bDrawCalled = 0;
}

// ---- events ----

BOOL Rdr_JobStateEvent(RDR_PDEV* pdev, DevModeWork* work, int event) {
    if (!work) work = pdev->pdmWork ? pdev->pdmWork : &pdev->dmWork;
    const OEMDEV& dm = work->DevMode.OEMDev;
    switch (event) {
        case RDR_EVENT_ENABLE_PDEV:
        case RDR_EVENT_ENABLE_SURFACE:
            pdev->xl.wResoX = static_cast<WORD>(dm.nResoH);
            pdev->xl.wResoY = static_cast<WORD>(dm.nResoV);
            Rdr_PageEndReset(pdev);
            // Without memory the job simply has no soft fonts.
            Rdr_NewSoftFontList(pdev);
            LoadFontMemorySize(pdev);
            SetImageCompression(pdev, dm);
            pdev->hFormFile = INVALID_HANDLE_VALUE;
            if (event == RDR_EVENT_ENABLE_PDEV) {
                Rdr_FreeClipCache(pdev);
                pdev->nCellScaleY = 1000000;
                pdev->bSetupChanged = 0;
                Rdr_LoadWatermarks(pdev);
                Rdr_RefreshDocumentWatermark(pdev);
                ReadCustomPapers(pdev);
                Pjl_LoadCommandFile(pdev);
                Rdr_LoadColorSettingLists(pdev);
                pdev->bDiscardOutput = 0;
                pdev->bCancelHeldJob = 0;
            }
            return TRUE;
        case RDR_EVENT_DISABLE_PDEV:
        case RDR_EVENT_DISABLE_SURFACE:
            Rdr_FreeSoftFontList(pdev);
            Rdr_FreeClipCache(pdev);
            Rdr_FreeImageCache(pdev);
            Rdr_FreeEncoderState(pdev);
            if (event == RDR_EVENT_DISABLE_PDEV) {
                Rdr_FreeWatermarks(pdev);
                Pjl_FreeCommandTables(pdev);
                Rdr_FreeColorSettingLists(pdev);
                pdev->bDiscardOutput = 0;
                pdev->bCancelHeldJob = 0;
            }
            return TRUE;
        default: return TRUE;
    }
}

// ---- geometry ----

namespace {

// The size and margin rows of a paper-table row, as the model data holds them.
struct PaperSizeDots {
    LONG nResolution, nWidth, nHeight;  // dots of the portrait paper at that resolution
};
struct PaperMarginDots {
    LONG nResolution, nLeft, nTop, nRight, nBottom;
};
static_assert(sizeof(PaperSizeDots) * 6 == sizeof(PaperSizeRecord::FeedBlocks));
static_assert(sizeof(PaperMarginDots) * 6 == sizeof(PaperSizeRecord::Block));

}  // namespace

void Rdr_BleedMargins(const DevModeWork* work, LONG (&margins)[4], LONG r) {
    std::memset(margins, 0, sizeof margins);
    const ModelData* model = Rdr_Model();
    if (!work || !model || !model->FullBleed) return;
    const OEMDEV& dm = work->DevMode.OEMDev;
    if (!dm.nFullBleed && !((dm.nOutputMethod == 15 || dm.nOutputMethod == 16) && dm.bHDDSave)) return;
    // The user paper's margins: its row at this resolution, else its margins in 0.1 mm.
    for (int i = 0; i < 6; ++i) {
        PaperMarginDots row;
        std::memcpy(&row, model->UserPaper_Block + i * sizeof row, sizeof row);
        if (row.nResolution != 0 && row.nResolution == r) {
            margins[0] = row.nLeft, margins[1] = row.nTop, margins[2] = row.nRight, margins[3] = row.nBottom;
            return;
        }
    }
    for (int i = 0; i < 4; ++i) margins[i] = MarginDots(r, model->UserPaper_Area[i]);
}

namespace {

// Portrait margins in dots (left, top, right, bottom) of the settings' paper.
void PaperMarginsDots(const DevModeWork* work, const PaperSizeRecord* row, bool bleed, LONG (&m)[4]) {
    std::memset(m, 0, sizeof m);
    if (bleed) return;
    const LONG resoH = work->DevMode.OEMDev.nResoH;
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
            if (r.nResolution == 0) break;
            if (r.nResolution == dpi) return height ? r.nHeight : r.nWidth;
        }
    }
    return Dots(dpi, tenthsMm);
}

}  // namespace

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
    out->nPrintableWidth = out->nPaperWidth - (landscape ? t + b : l + r);
    out->nPrintableHeight = out->nPaperHeight - (landscape ? l + r : t + b);

    const ModelData* model = Rdr_Model();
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
    if (Rdr_NeedsImposition(pdev)) {
        // The sheets of an imposed job have the imposed orientation, and so do the page geometries.
        dm->nOrientation = Rdr_ImposedOrientation(pdev);
        BYTE scratch[16];
        Rdr_PageGeometry(Rdr_Geometry(pdev, 0), scratch, pdev->pdmWork, dm->nOrientation);
        *Rdr_Geometry(pdev, 1) = *Rdr_Geometry(pdev, 0);
        *Rdr_Geometry(pdev, 2) = *Rdr_Geometry(pdev, 0);
    }

    const bool capture = Rdr_IsOverlayCapture(dm);
    const bool overlay = Rdr_IsOverlayPrinted(dm);
    const bool poster = Rdr_IsPoster(dm);
    const bool fontsPerPage = dm->bStopBlankPaper || Rdr_IsBookletByDriver(pdev) || capture || overlay || poster;
    const bool blankRatio = model && model->ChkBlankRatio && dm->bChkBlankRatio;
    pdev->bHoldJob = fontsPerPage || blankRatio;
    pdev->bFontsPerPage = fontsPerPage;
    pdev->bStoreFailed = 0;

    if (pdev->bHoldJob) {
        const DWORD id = pdev->dwStartDocJobId ? pdev->dwStartDocJobId : pdev->dwJobId;
        if (!pdev->pPageStore) pdev->pPageStore = Rdr_StoreCreate(id, RDR_STORE_MEMORY);
        if (!pdev->pJobStore) pdev->pJobStore = Rdr_StoreCreate(id, RDR_STORE_FILE);
        // A held job without its stores cannot be reordered: the job is marked so that it ends in error.
        if (!pdev->pPageStore || !pdev->pJobStore) pdev->bStoreFailed = 1;
    }
    pdev->xl.ptPageOriginX = pdev->xl.ptPageOriginY = 0;
    if (!pdev->pSoftFonts) Rdr_NewSoftFontList(pdev);

    if (!pdev->bStreamOpen) {
        pdev->xl.nPageCopiesOverride = 0;
        Pjl_ComposeJobHeader(pdev);
        char header[64];
        const int n = Rdr_FormatAnsi(header, sizeof header, ") HP-PCL XL;%d;%d;\n", model ? model->PDLType_Major : 2,
                                     model ? model->PDLType_Minor : 0);
        // The stream's first line is written whole or not at all: a cut line would read past the buffer.
        ZELTOR_ASSERT(n > 0 && static_cast<size_t>(n) < sizeof header);
        if (n > 0 && static_cast<size_t>(n) < sizeof header) Rdr_WriteBytes(pdev, header, static_cast<DWORD>(n));
        XL_BeginSession(pdev);
        XL_WriteUByteAttr(pdev, 0, kAttrSourceType);
        XL_WriteUByteAttr(pdev, 1, kAttrDataOrg);
        WriteOp(pdev, kOpOpenDataSource);
        if (pdev->bHoldJob && pdev->pJobStore) Rdr_StoreJobSegment(pdev, 1);
        pdev->bStreamOpen = 1;
    }
    return TRUE;
}

BOOL Rdr_BeginPage(RDR_PDEV* pdev) {
    OEMDEV* dm = Rdr_OemDev(pdev);
    pdev->xl.fPageMarks = 0;
    PageSettings page;
    std::memset(&page, 0, sizeof page);
    Rdr_TakePageSettings(pdev, &page);
    const WORD copies = PageCopies(dm);
    PageSettings* current = CurrentPageSettings(pdev);
    const bool imposed = Rdr_NeedsImposition(pdev);

    if (pdev->bHoldJob) {
        // The page is opened at replay; what it selects is chosen anew there.
        Rdr_ForgetValueCache(&pdev->xl.Dash);
        if (pdev->xl.Brush.byKind == XL_BRUSH_PATTERN || pdev->xl.Brush.byKind == XL_BRUSH_DEFINING)
            Rdr_ForgetValueCache(&pdev->xl.Brush);
        std::memcpy(current, &page, sizeof page);
        Rdr_FixSheetOrientation(pdev, current);
        pdev->xl.nSheetDuplex = current->nDuplex;
        if (imposed) ++pdev->nLogicalPage;
    } else if (imposed) {
        if (SheetFull(pdev)) {
            TabStepBeforeSheet(pdev, &page, copies);
            std::memcpy(current, &page, sizeof page);
            XL_BeginPage(pdev, current);
            if (TabMethod() == 2) pdev->bTabPage = 0;
        }
        Rdr_PlaceLogicalPage(pdev, pdev->pdmWork, pdev->nLogicalPage);
        ++pdev->nLogicalPage;
        std::memset(current, 0, sizeof *current);
    } else {
        TabStepBeforeSheet(pdev, &page, copies);
        Rdr_BeginPageFromSettings(pdev);
        pdev->bPageOpen = 1;
        if (TabMethod() == 2) pdev->bTabPage = 0;
        Rdr_BeginUnimposedPage(pdev, pdev->nLogicalPage);
        std::memset(current, 0, sizeof *current);
    }

    pdev->bDrawCalled = 0;
    XL_SetClipToPage(pdev);
    XL_SetClipMode(pdev, 0);
    XL_SetFillMode(pdev, 0);
    XL_SetRasterOps(pdev, 204);
    return TRUE;
}

BOOL Rdr_EndPage(RDR_PDEV* pdev) {
    if (pdev->bHoldJob) {
        Rdr_StorePage(pdev);
    } else if (Rdr_NeedsImposition(pdev)) {
        if (Rdr_OemDev(pdev)->bNupBorder_ui == 1) Rdr_DrawNupFrame(pdev, pdev->pdmWork, pdev->nLogicalPage);
        // A sheet with cells left stays open for the next logical page.
        if (SheetFull(pdev)) CloseSheet(pdev, false);
    } else {
        CloseSheet(pdev, false);
    }
    Rdr_ResetPageState(pdev);
    return TRUE;
}

BOOL Rdr_EndJob(RDR_PDEV* pdev) {
    if (pdev->bHoldJob) {
        DiscardPending(pdev);
        if (!(pdev->fJobState & RDR_JOB_PAGE_SENT)) Rdr_StorePage(pdev);
    } else {
        if (Rdr_NeedsImposition(pdev) && !SheetFull(pdev)) {
            CloseSheet(pdev, false);
        } else if (!(pdev->fJobState & RDR_JOB_PAGE_SENT) && pdev->bPageOpen) {
            CloseSheet(pdev, true);
        }
        const LONG method = TabMethod();
        if (method == 0 || method == 1) Rdr_PrintTabProcPost(pdev);
    }
    Rdr_RemoveSoftFonts(pdev);
    Rdr_FreeSoftFontList(pdev);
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
            complete = Rdr_StoreJobSegment(pdev, 2) && !pdev->bStoreFailed;
            // A job captured as an overlay form goes to the form file, not to the printer.
            if (complete && Rdr_IsOverlayCapture(Rdr_OemDev(pdev)))
                complete = pdev->bDiscardOutput ||
                           Rdr_WriteOverlayFile(pdev, pdev->nPageSegments ? pdev->pPageSegments : nullptr);
            else if (complete)
                complete = Rdr_ReplayHeldJob(pdev);
        }
    }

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
    pdev->nLogicalPage = 0;
    pdev->nSideCount = 0;
    Rdr_OemDev(pdev)->nOrientation = Rdr_DocumentOrientation(pdev);
    s.bySheetOrientation = 0;
    s.wOrientationKept = 0;
    pdev->bHoldJob = 0;
    pdev->bStoreFailed = 0;
    return complete;
}

// ---- a new device record between pages ----

namespace {

// The device option "DevAccountTrack" of the settings is set to a value other than its first (off).
bool AccountTrackOn(const DEVOPTION* options) {
    const RdrDeviceOption* table = Rdr_DeviceOptions();
    if (!table) return false;
    for (int i = 0; i < DEVOPTION_OPTION_MAX && table[i].Head[4]; ++i) {
        CHAR name[33] = {};
        std::memcpy(name, table[i].Head + 4, 32);
        if (std::strlen(name) == 15 && SameNoCase(name, "DevAccountTrack", 15)) return options->nOptionValue[i] != 0;
    }
    return false;
}

// The old settings with the page-level members of the new DEVMODE.
void MergePageMembers(const OEMDEV* o, OEMDEV* n) {
    std::unique_ptr<OEMDEV> page(new (std::nothrow) OEMDEV);
    if (!page) return;  // without memory the new settings stay as they are
    std::memcpy(page.get(), n, sizeof *n);
    const bool keepRotation = Rdr_ModelValue(RDR_MODEL_ROTATE180) != 2;
    std::memcpy(n, o, sizeof *n);
#define RDR_KEEP(member) n->member = page->member
    RDR_KEEP(nPaperSize);
    RDR_KEEP(sizPaper);
    RDR_KEEP(nOutPaperSize);
    RDR_KEEP(sizOutPaper);
    RDR_KEEP(nMediaType);
    RDR_KEEP(nDefaultSource);
    RDR_KEEP(nOrientation);
    RDR_KEEP(nScale);
    RDR_KEEP(nBinding);
    RDR_KEEP(bBinding);
    RDR_KEEP(bBindingSame);
    RDR_KEEP(byBindingUnit);
    RDR_KEEP(nBindingUp);
    RDR_KEEP(nBindingDown);
    RDR_KEEP(nBindingUp_Inch);
    RDR_KEEP(nBindingDown_Inch);
    RDR_KEEP(nBindingMode);
    RDR_KEEP(bNup);
    RDR_KEEP(nNup);
    RDR_KEEP(nDuplex);
    if (keepRotation) RDR_KEEP(bRotate180);
    RDR_KEEP(nPageLayout);
    RDR_KEEP(bPageBorder);
    RDR_KEEP(bImgShift);
    RDR_KEEP(byImageShiftUnit);
    RDR_KEEP(bWmk);
    RDR_KEEP(wWmkListPos);
    RDR_KEEP(WmkInfo);
#undef RDR_KEEP
}

// A not-full sheet of a direct imposed job closed through the old record before the new layout.
void CloseSheetThrough(RDR_PDEV* oldPdev, RDR_PDEV* newPdev) {
    const WORD copies = PageCopies(Rdr_OemDev(oldPdev));
    PageSettings page;
    std::memset(&page, 0, sizeof page);
    Rdr_TakePageSettings(oldPdev, &page);
    TabStepOnSheet(oldPdev, &page, copies);
    newPdev->bTabPage = oldPdev->bTabPage;
    newPdev->bTabProcReady = oldPdev->bTabProcReady;
    newPdev->bTabProcPost = oldPdev->bTabProcPost;
    newPdev->bSeparateSheet = oldPdev->bSeparateSheet;
    XL_EndPage(oldPdev, copies);
    Rdr_ResetPageState(newPdev);
    newPdev->xl.nSidesTotal = oldPdev->xl.nSidesTotal;
    newPdev->nSideCount = oldPdev->nSideCount;
    newPdev->bPageOpen = 0;
    newPdev->bSetupChanged = 0;
    if (TabMethod() == 2) Rdr_DrawTabTexts(newPdev, TRUE, &page, copies, kTabAfterSheet, TabSheet(newPdev));
}

}  // namespace

void Rdr_TransferJobState(RDR_PDEV* oldPdev, RDR_PDEV* newPdev) {
    const bool inherit = newPdev->dwStartDocJobId == 0 && oldPdev->bStreamOpen;
    if (inherit) {
        Rdr_RemoveSoftFonts(oldPdev);
        if (oldPdev->bHoldJob) Rdr_AppendToLastPage(oldPdev);
    }
    // The job-level state moves: the new record owns the stores and segments from now on.
    newPdev->nDocPages = oldPdev->nDocPages;
    newPdev->nLogicalPage = oldPdev->nLogicalPage;
    newPdev->bHoldJob = oldPdev->bHoldJob;
    newPdev->bFontsPerPage = oldPdev->bFontsPerPage;
    newPdev->bStoreFailed = oldPdev->bStoreFailed;
    newPdev->bPageOpen = oldPdev->bPageOpen;
    newPdev->bSetupChanged = oldPdev->bSetupChanged;
    newPdev->bBlankSide = oldPdev->bBlankSide;
    newPdev->pPageStore = oldPdev->pPageStore;
    newPdev->pJobStore = oldPdev->pJobStore;
    newPdev->pPageSegments = oldPdev->pPageSegments;
    newPdev->nPageSegments = oldPdev->nPageSegments;
    newPdev->pJobSegments = oldPdev->pJobSegments;
    newPdev->nJobSegments = oldPdev->nJobSegments;
    newPdev->bHeaderStored = oldPdev->bHeaderStored;
    newPdev->imp = oldPdev->imp;
    // The tab numbers and the copy-protect tile ("CP0", already defined in this stream) belong to the job.
    std::memcpy(newPdev->adwTabLast, oldPdev->adwTabLast, sizeof newPdev->adwTabLast);
    newPdev->dwCpTileWidth = oldPdev->dwCpTileWidth;
    newPdev->dwCpTileHeight = oldPdev->dwCpTileHeight;
    newPdev->bCpPatternOff = oldPdev->bCpPatternOff;
    newPdev->nCellScaleX = oldPdev->nCellScaleX;
    newPdev->nCellScaleY = oldPdev->nCellScaleY;
    newPdev->bOverlayDefined = oldPdev->bOverlayDefined;
    newPdev->nSideCount = oldPdev->nSideCount;
    XlEncoderState& ns = newPdev->xl;
    const XlEncoderState& os = oldPdev->xl;
    ns.nSidesTotal = os.nSidesTotal;
    ns.nSheetSource = os.nSheetSource;
    ns.nSheetMediaType = os.nSheetMediaType;
    ns.bySheetOrientation = os.bySheetOrientation;
    ns.wOrientationKept = os.wOrientationKept;
    ns.nSheetDuplex = os.nSheetDuplex;
    ns.nLastDuplex = os.nLastDuplex;
    ns.nSheetCopies = os.nSheetCopies;
    ns.nPageCopiesOverride = os.nPageCopiesOverride;
    newPdev->bDiscardOutput = oldPdev->bDiscardOutput;
    newPdev->bCancelHeldJob = oldPdev->bCancelHeldJob;
    newPdev->dwTabParam = oldPdev->dwTabParam;
    newPdev->bTabSheet = oldPdev->bTabSheet;
    newPdev->bTabPage = oldPdev->bTabPage;
    newPdev->bTabProcReady = oldPdev->bTabProcReady;
    newPdev->bTabProcPost = oldPdev->bTabProcPost;
    newPdev->bSeparateSheet = oldPdev->bSeparateSheet;
    std::memcpy(newPdev->szJobIdText, oldPdev->szJobIdText, sizeof newPdev->szJobIdText);
    oldPdev->pPageStore = oldPdev->pJobStore = nullptr;
    oldPdev->pPageSegments = oldPdev->pJobSegments = nullptr;
    oldPdev->nPageSegments = 0;
    oldPdev->nJobSegments = 0;

    // What the print-time escapes may have set in the old settings.
    OEMDEV* o = Rdr_OemDev(oldPdev);
    OEMDEV* n = Rdr_OemDev(newPdev);
    n->bRecipientUser = o->bRecipientUser;
    std::memcpy(n->szRecipientUserName, o->szRecipientUserName, sizeof n->szRecipientUserName);
    std::memcpy(n->byRecipientPassword, o->byRecipientPassword, sizeof n->byRecipientPassword);
    n->nRecipientPasswordLen = o->nRecipientPasswordLen;
    if (AccountTrackOn(Rdr_DevOption(oldPdev))) {
        std::memcpy(n->szDepartmentName, o->szDepartmentName, sizeof n->szDepartmentName);
        std::memcpy(n->byDepartmentPassword, o->byDepartmentPassword, sizeof n->byDepartmentPassword);
        n->nDepartmentPasswordLen = o->nDepartmentPasswordLen;
        n->nServerSetting = o->nServerSetting;
        std::memcpy(n->szTreeDomainName, o->szTreeDomainName, sizeof n->szTreeDomainName);
        std::memcpy(n->szExpenseCode, o->szExpenseCode, sizeof n->szExpenseCode);
        std::memcpy(n->byExpenseCodePassword, o->byExpenseCodePassword, sizeof n->byExpenseCodePassword);
        n->nExpenseCodePasswordLen = o->nExpenseCodePasswordLen;
    }
    n->bCopyProtect = o->bCopyProtect;
    std::memcpy(Rdr_DevOption(newPdev), Rdr_DevOption(oldPdev), sizeof(DEVOPTION));
    if (!inherit) return;

    // The job goes on with the old settings; only the page-level members follow the new DEVMODE, and a
    // change of them may need a new sheet.
    MergePageMembers(o, n);
    const bool setupDiffers = Rdr_PageSetupDiffers(oldPdev, newPdev) != 0;
    const bool change = setupDiffers || Rdr_SheetLayoutDiffers(oldPdev, newPdev);
    const bool imposed = Rdr_NeedsImposition(oldPdev);
    const bool odd = (newPdev->nSideCount & 1) != 0;
    if (oldPdev->bHoldJob) {
        if (imposed && change) newPdev->nLogicalPage = 0;
    } else if (!imposed) {
        newPdev->bSetupChanged = 0;
        if (setupDiffers && odd) CountBlankSide(newPdev);
    } else if (change && Rdr_PagesPerSide(oldPdev) != 0) {
        if (!SheetFull(oldPdev)) {
            CloseSheetThrough(oldPdev, newPdev);
        } else {
            if (setupDiffers && odd) CountBlankSide(newPdev);
            newPdev->bSetupChanged = 0;
        }
        newPdev->nLogicalPage = 0;
    }
}

// ---- per-page media of the job (the journalling test of DEVINFO) ----

namespace {

// The text without its leading backslashes.
LPCWSTR SkipBackslashes(LPCWSTR text) {
    while (text && *text == u'\\') ++text;
    return text;
}

}  // namespace

BOOL Rdr_JobUsesPerPageMedia(RDR_PDEV* pdev) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    if (!dm->CoverMFP.bUsePerPageSet) return FALSE;
    WCHAR printer[MAX_PATH] = {}, driver[MAX_PATH] = {};
    if (!Rdr_GetPrinterName(pdev->hPrinter, printer, MAX_PATH) || !Rdr_GetDriverName(pdev->hPrinter, driver, MAX_PATH))
        return FALSE;
    // The machine the job came from; none while the record is enabled and the job is not known yet.
    WCHAR machine[MAX_PATH];
    Rdr_JobMachineName(pdev->hPrinter, pdev->dwJobId, machine);
    void* list = Rdr_ReadInterSheetList(machine[0] ? machine : nullptr, Rdr_VendorName(), SkipBackslashes(printer),
                                        driver, static_cast<DWORD>(dm->CoverMFP.nPerPageList));
    const BOOL found = Rdr_HasPerPageMediaName(list, 0);
    Rdr_FreeInterSheetList(list);
    return found;
}

BOOL Rdr_IsPrinterKeyMissing(HANDLE hPrinter) {
    WCHAR name[520];
    if (!Rdr_ReadPrinterInfoItem(hPrinter, name, sizeof name, 14) || !name[0]) return FALSE;
    std::u16string path = u"System\\CurrentControlSet\\Control\\Print\\Printers\\";
    for (const WCHAR* c = name; *c; ++c) path += *c == u'\\' ? u',' : *c;
    HKEY key = nullptr;
    const LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key);
    if (rc == ERROR_SUCCESS) {
        RegCloseKey(key);
        return FALSE;
    }
    return rc == ERROR_FILE_NOT_FOUND;
}
