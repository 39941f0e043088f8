// The operators that frame the session and each page: BeginSession, BeginPage with the media attributes
// taken from the command file's BeginPage groups, EndPage with the page counters, the page transforms
// and PopGS.
#include <cstdio>
#include <cstring>

#include "model_lookups.h"
#include "pclxl_internal.h"
#include "rdr_helpers.h"
#include "zpd_reader.h"
#include "per_page_records.h"
#include "setting_kinds.h"

using xl::Bytes;

namespace {

// A command-file entry text and what kind it is.
enum class EntryKind { None, Number, VendorUnique, Name };

struct Entry {
    EntryKind kind = EntryKind::None;
    const char* text = "";
};

EntryKind KindOf(const char* text) {
    if (XL_IsVendorUniqueText(text)) return EntryKind::VendorUnique;
    for (const char* p = text; *p && *p != ','; ++p)
        if (*p < '0' || *p > '9') return EntryKind::Name;
    return EntryKind::Number;  // an empty text counts as a number
}

Entry FindEntry(const PjlPageEntry* group, const char* name) {
    Entry e;
    if (!group || !name || !*name) return e;
    const int i = Rdr_FindCommandEntry(group, name);
    if (i < 0) return e;
    e.text = group[i].szText;
    e.kind = KindOf(e.text);
    return e;
}

// The part of a paper text before the comma (or all of it) and the part after it, each up to 31 characters.
void SplitPaperText(const char* text, char (&before)[32], char (&after)[32], bool& hasComma) {
    std::memset(before, 0, sizeof before);
    std::memset(after, 0, sizeof after);
    const char* comma = std::strchr(text, ',');
    hasComma = comma != nullptr;
    const size_t n1 = comma ? static_cast<size_t>(comma - text) : std::strlen(text);
    std::memcpy(before, text, n1 < 31 ? n1 : 31);
    if (comma) {
        const size_t n2 = std::strlen(comma + 1);
        std::memcpy(after, comma + 1, n2 < 31 ? n2 : 31);
    }
}

int MediaNameValue(const XlMediaName* table, const char* name) {
    for (const XlMediaName* m = table; m->szName[0]; ++m)
        if (std::strcmp(m->szName, name) == 0) return m->byValue;
    return -1;
}

// The MediaSize code of a user size number (0 for forms and papers without an entry).
LONG DefaultMediaSize(LONG userNumber) {
    if (userNumber >= 10 && userNumber <= 19) return 130 + userNumber;
    if (userNumber >= 20 && userNumber <= 29) return 180 + userNumber;
    return 50 + userNumber;
}

// The default code stands for a size only where the job describes one: a user size (its number), a
// custom size or a spooler form (the job header's custom paper). For a table paper that the command
// file's paper group has no entry for, it names no media size at all.
bool DefaultCodeNamesASize(LONG outCode, LONG userNumber) {
    return userNumber >= 1 || outCode == 256 || (outCode & 0x1000);
}

// CustomMediaSizeUnits: the output paper sizes are kept in 0.1 mm.
constexpr BYTE kTenthsOfAMillimetre = 2;

// The per-page list as the user-interface core hands it over: a head and 1,236-byte items.
constexpr size_t kPerPageCountAt = offsetof(PerPageList, dwCount);
constexpr size_t kPerPageItemsAt = offsetof(PerPageList, pEntries);
constexpr size_t kTabPaperSetsAt = offsetof(PerPageList, TabPaper1);
constexpr size_t kTabPaperSetSize = sizeof(PerPageList::TabPaper1);
constexpr size_t kTabPaperSizeFieldAt = 4;  // the set's 32-bit size field after its 16-bit paper code
constexpr size_t kItemSize = sizeof(ISPerPage);
constexpr size_t kItemPrintTypeAt = offsetof(ISPerPage, nPrintType);
constexpr size_t kItemTabPaperAt = offsetof(ISPerPage, fgUseTabPaper);
constexpr size_t kItemTabTextAt = offsetof(ISPerPage, TabText);

template <class T>
T ReadAt(const BYTE* p, size_t at) {
    T v;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}

LONG WideNumber(const BYTE* item) {
    char text[34] = {};
    for (size_t i = 0; i < 33; ++i) {
        const WORD c = ReadAt<WORD>(item, 2 * i);
        if (!c) break;
        text[i] = c < 0x80 ? static_cast<char>(c) : '?';
    }
    return ParseDecimal(text);
}

// Tab paper that takes the place of the page's paper: its code and entry name.
bool TabPaperEntry(RDR_PDEV* pdev, const XlPageParams* page, LONG& code, const char*& name) {
    const OEMDEV* dm = Rdr_OemDev(pdev);
    const BYTE* head = static_cast<const BYTE*>(pdev->pPerPageList);
    if (!dm->CoverMFP.bUsePerPageSet || !head) return false;
    const DWORD count = ReadAt<DWORD>(head, kPerPageCountAt);
    const BYTE* items = ReadAt<const BYTE*>(head, kPerPageItemsAt);
    if (!items) return false;
    LONG n = 0;
    if (Rdr_ModelValue(RDR_MODEL_PPS_TAB_PAPER_SETTING) == 2) {
        if (pdev->dwPerPageItemFlag && pdev->nPerPageItem < count)
            n = ReadAt<LONG>(items + pdev->nPerPageItem * kItemSize, kItemTabPaperAt);
    } else {
        LONG s = static_cast<LONG>(pdev->nSideCount);
        if (page->nDuplex != PrintKind_Duplex) s /= 2;
        for (DWORD i = 0; i < count && !n; ++i) {
            const BYTE* item = items + i * kItemSize;
            const LONG tab = ReadAt<LONG>(item, kItemTabPaperAt);
            if (!tab) continue;
            const LONG p = WideNumber(item);
            const LONG kind = ReadAt<LONG>(item, kItemPrintTypeAt);
            const bool secondText = ReadAt<WORD>(item, kItemTabTextAt) != 0;
            if ((p == s + 1 && kind != 0 && kind != 4) || (p == s && pdev->bTabSheet && kind == 0 && secondText) ||
                (p == s + 1 && pdev->bTabSheet && kind == 4 && secondText))
                n = tab;
        }
    }
    if (n != 1 && n != 2) return false;
    const BYTE* set = head + kTabPaperSetsAt + (n - 1) * kTabPaperSetSize;
    code = ReadAt<SHORT>(set, 0);
    name = ReadAt<DWORD>(set, kTabPaperSizeFieldAt) == 9 ? "A4TAB" : "LetterTAB";
    return true;
}

// The DuplexPageMode value: portrait binds on the long edge when the test holds.
BYTE DuplexMode(RDR_PDEV* pdev, const XlPageParams* page) {
    const BOOL booklet = Rdr_IsBookletByDriver(pdev);
    const BYTE x = booklet && pdev->xl.wOrientationKept ? pdev->xl.bySheetOrientation : page->nOrientation;
    const BOOL holds = Rdr_BindingTest(booklet, x, page);
    if (x == 1) return holds ? 1 : 0;
    return holds ? 0 : 1;
}

}  // namespace

BOOL XL_BeginSession(RDR_PDEV* pdev) {
    pdev->xl.wResoX = static_cast<WORD>(pdev->dwResoH);
    pdev->xl.wResoY = static_cast<WORD>(pdev->dwResoV);
    Bytes b;
    b.UInt16XY(pdev->xl.wResoX, pdev->xl.wResoY, XL_ATTR_UNITS_PER_MEASURE);
    b.UByte(0, XL_ATTR_MEASURE);
    b.UByte(2, XL_ATTR_ERROR_REPORT);
    b.Op(XLO_BEGIN_SESSION);
    return b.Write(pdev);
}

BOOL XL_StartPage(RDR_PDEV* pdev) {
    XlPageParams page{};
    Rdr_FillPageParams(pdev, &page);
    return XL_BeginPage(pdev, &page);
}

BYTE Rdr_FixSheetOrientation(RDR_PDEV* pdev, const XlPageParams* page) {
    BYTE orientation = page->nOrientation;
    if (Rdr_LayoutKind(Rdr_OemDev(pdev)) != 0 || Rdr_IsBookletByDriver(pdev)) {
        if (!pdev->xl.wOrientationKept) {
            pdev->xl.bySheetOrientation = page->nOrientation;
            pdev->xl.wOrientationKept = 1;
        }
        orientation = pdev->xl.bySheetOrientation;
    }
    BYTE code = orientation == 1 ? 0 : 1;
    if (Rdr_ModelValue(RDR_MODEL_ROTATE180) == 1 && page->bRotate180) code += 2;
    return code;
}

BOOL XL_BeginPage(RDR_PDEV* pdev, const XlPageParams* page) {
    if (!page) return FALSE;
    XlEncoderState& s = pdev->xl;
    const OEMDEV* dm = Rdr_OemDev(pdev);
    BOOL ok = TRUE;

    // 1. the groups
    const PjlPageEntry* mediaGroup = Rdr_FindCommandGroup(pdev, "BP_MediaType");
    const bool duplexGroup = Rdr_FindCommandGroup(pdev, "BP_DoubleSides") != nullptr;

    // 2. an output paper that follows the document's paper but is not offered: the model's default paper
    LONG paper = page->nPaperSize;
    if (dm->nOutPaperSize == 357 && !(paper & 0x1000) && !(paper >= 512 && paper <= 541) &&
        !Rdr_ModelHasOptionValue(RDR_LIST_OUT_PAPER_SIZE, paper)) {
        LONG code, width, length;
        if (Rdr_ModelDefaultPaper(&code, &width, &length)) paper = code;
    }

    // 3. the output paper: its key and code, and the user size number
    CHAR paperName[32] = {};
    LONG outCode = paper;
    Rdr_PageOutputPaper(dm, paper, page->nOutPaperSize, paperName, &outCode);
    LONG userNumber = 0;
    if (outCode >= 512 && outCode <= 541) {
        userNumber = outCode - 511;
        paperName[0] = 0;
    } else if (outCode & 0x1000) {
        paperName[0] = 0;
    }

    // 4. the media type of the tray's paper
    SHORT mediaType = page->nMediaType;
    const SHORT tray = page->nDefaultSource;
    if (Rdr_ModelValue(RDR_MODEL_MEDIA_TYPE_DETAIL)) {
        const LONG autoTray = Rdr_ModelValue(RDR_MODEL_AUTO_TRAY_ID);
        const LONG firstTray = Rdr_ModelValue(RDR_MODEL_FIRST_TRAY_ID);
        if (tray == autoTray)
            mediaType = dm->PTInfoAuto.nPaperType2;
        else if (tray - firstTray >= 0 && tray - firstTray <= 10)
            mediaType = dm->PTInfoEach[tray - firstTray].nPaperType2;
    }

    // 5. the command file's entries
    Entry trayEntry, paperEntry, mediaEntry;
    bool trayHandled = false, paperVendorUnique = false;
    if (pdev->pBeginPageTable) {
        CHAR key[32];
        if (Rdr_ModelOptionName(RDR_LIST_IN_TRAY, tray, key))
            trayEntry = FindEntry(Rdr_FindCommandGroup(pdev, "BP_InTray"), key);
        if (trayEntry.kind == EntryKind::VendorUnique) {
            ok = XL_VendorUnique(pdev, trayEntry.text) && ok;
            trayHandled = true;
        }
        const PjlPageEntry* paperGroup = Rdr_FindCommandGroup(pdev, "BP_OutPaperSize");
        LONG tabCode;
        const char* tabName;
        if (TabPaperEntry(pdev, page, tabCode, tabName)) {
            outCode = tabCode;
            paperEntry = FindEntry(paperGroup, tabName);
        } else {
            paperEntry = FindEntry(paperGroup, paperName);
        }
        if (paperEntry.kind == EntryKind::VendorUnique) {
            ok = XL_VendorUnique(pdev, paperEntry.text) && ok;
            paperVendorUnique = true;
        }
        if (mediaGroup && Rdr_ModelOptionName(RDR_LIST_MEDIA_TYPE, mediaType, key))
            mediaEntry = FindEntry(mediaGroup, key);
        if (mediaEntry.kind == EntryKind::VendorUnique) ok = XL_VendorUnique(pdev, mediaEntry.text) && ok;
    }

    Bytes b;
    // 6. MediaSource, when the tray changed
    if (tray != s.nSheetSource && !trayHandled) {
        LONG source = 1;
        if (trayEntry.kind == EntryKind::Number) {
            source = static_cast<LONG>(Rdr_ParseDecimal(trayEntry.text));
        } else if (trayEntry.kind == EntryKind::Name) {
            const int v = MediaNameValue(g_XlMediaSourceName, trayEntry.text);
            source = v < 0 ? 1 : v;
        }
        b.UByte(static_cast<BYTE>(source), XL_ATTR_MEDIA_SOURCE);
    }
    s.nSheetSource = tray;

    // 7. Orientation, every page
    b.UByte(Rdr_FixSheetOrientation(pdev, page), XL_ATTR_ORIENTATION);

    // 8. MediaSize
    if (!paperVendorUnique) {
        LONG size = DefaultMediaSize(userNumber);
        // Without the command file's groups the encoder has no sizes of its own: the defaults stand.
        bool sized = !pdev->pBeginPageTable || DefaultCodeNamesASize(outCode, userNumber);
        bool fromEntry = false;  // the value comes from the command file's paper entry
        if (paperEntry.kind != EntryKind::None && outCode != 256) {
            char before[32], after[32];
            bool comma;
            SplitPaperText(paperEntry.text, before, after, comma);
            const bool fullBleed = Rdr_ModelValue(RDR_MODEL_FULL_BLEED) && dm->nFullBleed != 0 && comma;
            if (paperEntry.kind == EntryKind::Number) {
                size = static_cast<LONG>(Rdr_ParseDecimal(fullBleed ? after : before));
                sized = fromEntry = true;
            } else {
                const int v = MediaNameValue(g_XlMediaSizeName, before);
                if (v >= 0) size = fullBleed ? static_cast<LONG>(Rdr_ParseDecimal(after)) : v;
                sized = sized || v >= 0;
                fromEntry = v >= 0;
            }
        }
        if (!sized) {
            char reason[128];
            std::snprintf(reason, sizeof reason,
                          "the output paper %ld has no media size of the command file to print on",
                          static_cast<long>(outCode));
            return Rdr_FailJob(pdev, reason);
        }
        // A user size, custom paper or form that no entry names has no enumerated code an interpreter
        // knows: the default code would be refused and the page put on Letter. Its own size goes instead.
        LONG width = 0, length = 0;
        if (!fromEntry && Rdr_IsUserPaperCode(outCode) && Rdr_GetOutputPaperSize(dm, &width, &length, nullptr) &&
            width > 0 && length > 0 && width <= 0xFFFF && length <= 0xFFFF) {
            b.UInt16XY(static_cast<WORD>(width), static_cast<WORD>(length), XL_ATTR_CUSTOM_MEDIA_SIZE);
            b.UByte(kTenthsOfAMillimetre, XL_ATTR_CUSTOM_MEDIA_SIZE_UNITS);
        } else {
            b.UByte(static_cast<BYTE>(size), XL_ATTR_MEDIA_SIZE);
        }
    }
    ok = b.Write(pdev) && ok;

    // 9. MediaType, when the media type changed and the entry names one
    if (mediaType != s.nSheetMediaType && mediaEntry.kind == EntryKind::Name) {
        const size_t n = std::strlen(mediaEntry.text);
        ok = xl::WriteUByteArrayAttr(pdev, reinterpret_cast<const BYTE*>(mediaEntry.text), static_cast<WORD>(n),
                                     XL_ATTR_MEDIA_TYPE) &&
             ok;
    }
    s.nSheetMediaType = mediaType;

    // 10. duplex
    s.nSheetDuplex = page->nDuplex;
    if (duplexGroup && s.nSheetDuplex != s.nLastDuplex) {
        if (s.nSheetDuplex == 1)
            b.UByte(0, XL_ATTR_SIMPLEX_PAGE_MODE);
        else
            b.UByte(DuplexMode(pdev, page), XL_ATTR_DUPLEX_PAGE_MODE);
    }
    s.nLastDuplex = s.nSheetDuplex;

    // 11. BeginPage, then the copy-protect pattern's page start
    b.Op(XLO_BEGIN_PAGE);
    ok = b.Write(pdev) && ok;
    Rdr_CopyProtectPageHook(pdev, 1);
    return ok;
}

BOOL XL_EndPage(RDR_PDEV* pdev, WORD copies) {
    XlEncoderState& s = pdev->xl;
    if (!pdev->bBlankSide) Rdr_CopyProtectPageHook(pdev, 0);
    const bool odd = pdev->nSideCount & 1;
    DWORD step = 1;
    if (s.nSheetDuplex == 1)
        step = odd ? 3 : 2;
    else if (pdev->bSetupChanged)
        step = odd ? 1 : 2;  // the job control's new-sheet flag
    s.nSidesTotal += step * copies;
    pdev->nSideCount += step;
    s.nSheetCopies = copies;
    Bytes b;
    b.UInt16(s.nPageCopiesOverride ? s.nPageCopiesOverride : copies, XL_ATTR_PAGE_COPIES);
    b.Op(XLO_END_PAGE);
    return b.Write(pdev);
}

BOOL XL_SetPageOrigin(RDR_PDEV* pdev) {
    Bytes b;
    b.SInt16XY(pdev->xl.ptPageOriginX, pdev->xl.ptPageOriginY, XL_ATTR_PAGE_ORIGIN);
    b.Op(XLO_SET_PAGE_ORIGIN);
    return b.Write(pdev);
}

BOOL XL_SetPageRotation(RDR_PDEV* pdev, SHORT angle) {
    Bytes b;
    b.SInt16(angle, XL_ATTR_PAGE_ANGLE);
    b.Op(XLO_SET_PAGE_ROTATION);
    return b.Write(pdev);
}

BOOL XL_SetPageScale(RDR_PDEV* pdev, LONG x, LONG y) {
    // The stream takes only a positive scale; a settings record that still asks for another stops the job.
    if (x <= 0 || y <= 0) {
        char reason[96];
        std::snprintf(reason, sizeof reason, "the page scale %ld x %ld millionths is not positive",
                      static_cast<long>(x), static_cast<long>(y));
        return Rdr_FailJob(pdev, reason);
    }
    Bytes b;
    b.Real32XY(Rdr_MicroToReal32(x), Rdr_MicroToReal32(y), XL_ATTR_PAGE_SCALE);
    b.Op(XLO_SET_PAGE_SCALE);
    return b.Write(pdev);
}

BOOL XL_SetPageDefaultCTM(RDR_PDEV* pdev) { return XL_WriteOperator(pdev, XLO_SET_PAGE_DEFAULT_CTM); }

BOOL XL_PopGS(RDR_PDEV* pdev) {
    Rdr_ResetGraphicsState(pdev);
    return XL_WriteOperator(pdev, XLO_POP_GS);
}
