// Paper codes and what they stand for: the model's paper table, the user size, custom papers and
// spooler forms, the output-paper codes, the imposed page, and the zoom that fits one printable area
// into another. Sizes are in 0.1 mm unless a name says otherwise.
#include "win/devmode.h"
#include <cstring>

#include "device/papers/papers.h"
#include "base/paper_sizes.h"
#include "base/text_compare.h"
#include "model_data.h"
#include "win/strings.h"

namespace {

// User, custom and form sizes have no margins of their own, so the model-wide ones stand in, or
// zeros without a model. The order is left, top, right, bottom, as in the table rows.
void DefaultMargins(const ModelData* model, LONG margins[4]) {
    for (int i = 0; i < 4; ++i) margins[i] = model ? model->UserPaper_Area[i] : 0;
}

void RowMargins(const PaperSizeRecord* row, LONG margins[4]) {
    for (int i = 0; i < 4; ++i) margins[i] = row->Margins[i];
}

// The row's 120-byte block and the seven words from its word group on (four words, three switches).
void RowBlocks(const PaperSizeRecord* row, ImposedPageInfo* info) {
    std::memcpy(info->Block, row->Block, sizeof info->Block);
    // The copy starts at Words and runs on into the fields behind it, so it relies on their layout
    // in PaperSizeRecord.
    std::memcpy(info->Words, reinterpret_cast<const BYTE*>(row) + offsetof(PaperSizeRecord, Words), sizeof info->Words);
}

// 28 bytes are seven 4-byte words. A field added between Words and dwWordsSwitch would shift what
// RowBlocks copies, so it stops the build here instead.
static_assert(offsetof(PaperSizeRecord, dwWordsSwitch) + 4 - offsetof(PaperSizeRecord, Words) == 28);

// Layout mode 7 halves both sides and keeps the orientation. ImposesPages leaves this mode out of
// its layout test; where duplex or bMusenToji makes both true, GetPrintableArea lets imposition
// win.
bool HalvesForLayout(const OEMDEV* p) { return p->bLayout && p->nLayoutMode == 7; }

}  // namespace

// The table ends at the first row with an empty name, and the first row with the code wins. The
// result points into the model's own table, so it must not be freed.
const PaperSizeRecord* FindPaperEntry(const ModelData* model, LONG code) {
    if (!model || !model->pPaperSize) return nullptr;
    for (const PaperSizeRecord* row = model->pPaperSize; row->szName[0]; ++row)
        if (row->nValue == code) return row;
    return nullptr;
}

// Counting stops at an empty name or at code 0, whichever comes first, so the count can be smaller
// than the number of rows FindPaperEntry walks.
LONG PaperTableRowCount(const ModelData* model) {
    if (!model || !model->pPaperSize) return 0;
    LONG n = 0;
    while (model->pPaperSize[n].szName[0] && model->pPaperSize[n].nValue != 0) ++n;
    return n;
}

// Links are kept by name: the code gives a row, and the row whose link name matches that row's
// name is the answer. Codes without a table row of their own (user, custom, form) come back
// unchanged, and 0 means no link was found.
LONG FindLinkedPaperCode(const ModelData* model, LONG code) {
    if (IsCustomOrFormCode(code) || code == PAPER_CODE_USER) return code;
    const PaperSizeRecord* found = FindPaperEntry(model, code);
    if (!found) return 0;
    // A name may fill all 32 bytes without a terminator; the 33rd byte stays zero and ends the
    // text for the comparison.
    CHAR name[33] = {};
    std::memcpy(name, found->szName, 32);
    for (const PaperSizeRecord* row = model->pPaperSize; row->szName[0]; ++row) {
        CHAR link[33] = {};
        std::memcpy(link, row->szLinkName, 32);
        if (row->dwLink && SameTextNoCase(link, name)) return row->nValue;
    }
    return 0;
}

// Turns the output choice b into a real paper code. a is the document paper, p the profile index
// and q the profile's paper. With b set to the profile code, p = 0 gives a, while p = 2 gives q.
// An ordinary code in b passes through.
LONG ResolveOutputPaperCode(const ModelData* model, LONG a, LONG b, LONG p, LONG q) {
    if (b == PAPER_CODE_OUT_LINKED) {
        const LONG linked = FindLinkedPaperCode(model, a);
        return linked ? linked : a;
    }
    // A profile's user size is reported as the first custom code, so that callers do not take it
    // for the sheet's own user size.
    if (b == PAPER_CODE_OUT_PROFILE && p != 0) return q == PAPER_CODE_USER ? PAPER_CODE_CUSTOM_FIRST : q;
    if (b == PAPER_CODE_OUT_PROFILE || b == PAPER_CODE_OUT_SAME || b == PAPER_CODE_OUT_SAME_NOZOOM) return a;
    return b;
}

BOOL GetOutputPaperSize(const ModelData* model, const OEMDEV* o, LONG* pWidth, LONG* pLength) {
    const LONG r = ResolveOutputPaperCode(model, o->nPaperSize, o->nOutPaperSize, o->InTrayPPFValue.nPPFIndex,
                                          o->InTrayPPFValue.nPPFPaper);
    LONG w, l;
    if (r == PAPER_CODE_USER) {
        // A user size chosen for the output has its own fields; one inherited from the document
        // paper is read from the input side.
        w = o->nOutPaperSize == PAPER_CODE_USER ? o->sizOutUserDefPaperMM.cx : o->sizInUserDefPaperMM.cx;
        l = o->nOutPaperSize == PAPER_CODE_USER ? o->sizOutUserDefPaperMM.cy : o->sizInUserDefPaperMM.cy;
    } else if (IsCustomOrFormCode(r)) {
        // If the resolved code is the output choice itself, the output size applies. Otherwise the
        // code came from the document or the profile, and its size is in sizServerPaper.
        w = r == o->nOutPaperSize ? o->sizOutPaper.cx : o->sizServerPaper.cx;
        l = r == o->nOutPaperSize ? o->sizOutPaper.cy : o->sizServerPaper.cy;
    } else {
        const PaperSizeRecord* row = FindPaperEntry(model, r);
        if (!row) return FALSE;
        *pWidth = row->nWidth;
        *pLength = row->nLength;
        return TRUE;
    }
    // A size without a table row has no linked row either, so the linked sheet is worked out: two
    // pages side by side. 2100 x 2970 gives a width of 2970 and a length of 2 * 2100 = 4200.
    if (o->nOutPaperSize == PAPER_CODE_OUT_LINKED) {
        *pWidth = l;
        *pLength = 2 * w;
    } else {
        *pWidth = w;
        *pLength = l;
    }
    return TRUE;
}

// Gives the size of one page on a sheet that carries two. info may be null when just the yes or no
// matters. FALSE means that the code has no row, or that its row has no link.
BOOL GetPaperEntrySize(const ModelData* model, LONG code, BOOL outputSide, const OEMDEV* o, ImposedPageInfo* info) {
    ImposedPageInfo local;
    ImposedPageInfo* out = info ? info : &local;
    // Cleared first, so margins and blocks read as zero when the table has no user row to supply
    // them.
    std::memset(out, 0, sizeof *out);
    if (IsCustomOrFormCode(code) || code == PAPER_CODE_USER) {
        const LONG w = outputSide ? o->sizOutPaper.cx : o->sizPaper.cx;
        const LONG l = outputSide ? o->sizOutPaper.cy : o->sizPaper.cy;
        // Half the sheet, turned: 2100 x 2970 gives a page 1485 wide and 2100 long.
        out->nWidth = l / 2;
        out->nLength = w;
        if (const PaperSizeRecord* user = FindPaperEntry(model, PAPER_CODE_USER)) {
            RowMargins(user, out->Margins);
            RowBlocks(user, out);
        }
        return TRUE;
    }
    const PaperSizeRecord* row = FindPaperEntry(model, code);
    if (!row || !row->dwLink) return FALSE;
    out->nWidth = row->LinkWords[0];
    out->nLength = row->LinkWords[1];
    RowMargins(row, out->Margins);
    RowBlocks(row, out);
    return TRUE;
}

// Duplex values 3 and 4 count as imposition here just when the model's BookletPrint is zero;
// without a model they do not count.
BOOL ImposesPages(const ModelData* model, const OEMDEV* o) {
    const bool booklet = model && !model->BookletPrint && (o->nDuplex == 3 || o->nDuplex == 4);
    return booklet || (o->bLayout && o->nLayoutMode != 7) || o->bMusenToji;
}

BOOL GetBookletPaperSize(const ModelData* model, const OEMDEV* o, ImposedPageInfo* info) {
    if (!ImposesPages(model, o)) return FALSE;
    const LONG code = ResolveOutputPaperCode(model, o->nPaperSize, o->nOutPaperSize, o->InTrayPPFValue.nPPFIndex,
                                             o->InTrayPPFValue.nPPFPaper);
    const LONG out = o->nOutPaperSize;
    // These three choices follow the document paper, so a custom size is taken from the document
    // side. Any other choice, the profile included, reads the output side.
    const BOOL outputSide =
        out != PAPER_CODE_OUT_SAME && out != PAPER_CODE_OUT_SAME_NOZOOM && out != PAPER_CODE_OUT_LINKED;
    return GetPaperEntrySize(model, code, outputSide, o, info);
}

BOOL GetPaperSizeAndArea(const ModelData* model, const DEVMODEW*, const OEMDEV* o, LONG code, BOOL outputSide,
                         LONG* pWidth, LONG* pLength, LONG margins[4]) {
    if (code == PAPER_CODE_USER) {
        *pWidth = outputSide ? o->sizOutUserDefPaperMM.cx : o->sizInUserDefPaperMM.cx;
        *pLength = outputSide ? o->sizOutUserDefPaperMM.cy : o->sizInUserDefPaperMM.cy;
        DefaultMargins(model, margins);
        return TRUE;
    }
    if (IsCustomOrFormCode(code)) {
        *pWidth = outputSide ? o->sizOutPaper.cx : o->sizServerPaper.cx;
        *pLength = outputSide ? o->sizOutPaper.cy : o->sizServerPaper.cy;
        DefaultMargins(model, margins);
        return TRUE;
    }
    const PaperSizeRecord* row = FindPaperEntry(model, code);
    if (!row) return FALSE;
    *pWidth = row->nWidth;
    *pLength = row->nLength;
    RowMargins(row, margins);
    return TRUE;
}

// Gives sizes in micrometres, from the most exact source each kind of paper has: the exact fields
// of a session entry, the inch value of a user size, or the table's 0.1 mm times 100.
BOOL GetSessionPaperArea(const ModelData* model, const SessionCustomPapers sides[2], const OEMDEV* o, LONG code,
                         BOOL outputSide, LONG* pWidthUm, LONG* pLengthUm) {
    if (IsCustomOrFormCode(code)) {
        static_assert(sizeof(SessionPaperItem) == SESSION_CUSTOM_PAPER_SIZE);
        const SessionCustomPapers& list = sides[outputSide ? 1 : 0];
        if (!list.pEntries || list.nCount == 0) return FALSE;
        for (DWORD i = 0; i < list.nCount; ++i) {
            SessionPaperItem e;
            // The list is a plain byte block, so each entry is copied out rather than read through
            // a cast pointer that might be misaligned.
            std::memcpy(&e, list.pEntries + static_cast<size_t>(i) * sizeof e, sizeof e);
            // The paper code is matched in its low 16 bits, as the lists keep it.
            if (static_cast<WORD>(e.nCode) != static_cast<WORD>(code)) continue;
            *pWidthUm = e.nExactWidth ? e.nExactWidth : e.nWidth * 100;
            *pLengthUm = e.nExactLength ? e.nExactLength : e.nLength * 100;
            break;
        }
        return TRUE;
    }
    if (code == PAPER_CODE_USER) {
        const OemSize32 in = outputSide ? o->sizOutUserDefPaperIN : o->sizInUserDefPaperIN;
        const OemSize16 mm = outputSide ? o->sizOutUserDefPaperMM : o->sizInUserDefPaperMM;
        // The inch value counts as thousandths and is used if it rounds to the stored millimetres.
        // 8268 gives 210007, which rounds to 2100 and is kept. 827, in hundredths, gives 21006,
        // which does not match 2100, so the result is 2100 * 100 = 210000.
        auto side = [](LONG inch, LONG tenths) {
            const LONG um = (inch * 254 + 5) / 10;
            return (um + 50) / 100 != tenths ? tenths * 100 : um;
        };
        *pWidthUm = side(in.cx, mm.cx);
        *pLengthUm = side(in.cy, mm.cy);
        return TRUE;
    }
    const PaperSizeRecord* row = FindPaperEntry(model, code);
    if (!row) return FALSE;
    *pWidthUm = row->nWidth * 100;
    *pLengthUm = row->nLength * 100;
    return TRUE;
}

// Returns the zoom in percent that fits the document's printable area into the output's. 100 also
// covers every case where nothing is to be scaled or a size cannot be found.
LONG GetPrintableArea(const ModelData* model, const DEVMODEW* dm, const OEMDEV* o, BOOL flag) {
    LONG W = 0, L = 0, m[4] = {};
    if (!GetPaperSizeAndArea(model, dm, o, o->nPaperSize, FALSE, &W, &L, m)) return 100;
    LONG ow = 0, ol = 0, om[4] = {};
    const LONG out = o->nOutPaperSize;
    ImposedPageInfo info;
    auto fromInfo = [&]() {
        ow = info.nWidth;
        ol = info.nLength;
        std::memcpy(om, info.Margins, sizeof om);
    };
    if (out == PAPER_CODE_OUT_PROFILE && o->InTrayPPFValue.nPPFIndex != 0) {
        const OemSize32 pp = o->InTrayPPFValue.szPPFPaperSize;
        if (ImposesPages(model, o)) {
            // Profile sizes are in micrometres, so dividing by 100 gives 0.1 mm and by 200 half of
            // that. An imposed 210000 x 297000 sheet gives 1485 x 2100, turned as in
            // GetPaperEntrySize.
            ow = pp.cy / 200;
            ol = pp.cx / 100;
        } else if (HalvesForLayout(o)) {
            ow = pp.cx / 200;
            ol = pp.cy / 200;
        } else {
            ow = pp.cx / 100;
            ol = pp.cy / 100;
        }
        DefaultMargins(model, om);
    } else if (out == PAPER_CODE_OUT_SAME || out == PAPER_CODE_OUT_SAME_NOZOOM || out == PAPER_CODE_OUT_PROFILE) {
        if (ImposesPages(model, o)) {
            if (!GetBookletPaperSize(model, o, &info)) return 100;
            fromInfo();
        } else if (HalvesForLayout(o)) {
            ow = W / 2;
            ol = L / 2;
            // The margins are not halved with the page: each small page keeps the full margins of
            // the document paper.
            std::memcpy(om, m, sizeof om);
        } else {
            return 100;
        }
    } else if (out == PAPER_CODE_OUT_LINKED) {
        return 100;
    } else if (ImposesPages(model, o)) {
        if (!GetBookletPaperSize(model, o, &info)) return 100;
        fromInfo();
    } else {
        if (!GetPaperSizeAndArea(model, dm, o, out, TRUE, &ow, &ol, om)) return 100;
        if (HalvesForLayout(o)) {
            ow /= 2;
            ol /= 2;
        }
    }
    // A document paper without a printable area cannot be scaled into anything.
    const LONG docW = W - m[0] - m[2], docL = L - m[1] - m[3];
    if (docW <= 0 || docL <= 0) return 100;
    // The smaller percentage wins so that both directions fit. With margins of 50 all round, 2100
    // x 2970 onto 1485 x 2100 gives 1385 / 2000 = 69 and 2000 / 2870 = 70, so the zoom is 69.
    const LONG byWidth = MulDiv(ow - om[0] - om[2], 100, docW);
    const LONG byLength = MulDiv(ol - om[1] - om[3], 100, docL);
    return byWidth < byLength ? byWidth : byLength;
}
