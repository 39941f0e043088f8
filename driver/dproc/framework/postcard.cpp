// Full-bleed postcard printing: allowed only while the device reports its postcard unit enabled and
// the input and output paper sizes lie within the postcard bounds. The device answer is kept in the
// sheet's work area; the paper check runs after every paper change and switches the setting off,
// leaving the tool-tip entry that explains why.
#include <cstring>

#include "constraints/constraint_engine.h"
#include "base/paper_sizes.h"
#include "framework/framework.h"
#include "framework/work_area.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"

namespace {

struct PostcardRow {
    CHAR szName[256];
    CHAR szValue[256];
    LONG nState;
};
// Two names of 256 bytes and a 4-byte state make 516; the assertion stops the build if padding or
// a type changes that.
static_assert(sizeof(PostcardRow) == 516);
// The row with the empty name ends the search loop and must stay last.
const PostcardRow kPostcardUnit[] = {{"POSTCARDUNIT", "ENABLE", 1}, {"POSTCARDUNIT", "DISABLE", 0}, {"", "", 0}};

// Keeps the flag, its reason and the setting in step. The settings may be null; the work area may
// not.
void Refuse(FrameworkWorkArea* w, OEMDEV* o, WORD reason) {
    w->FullBleedPostcardOk = 0;
    w->FullBleedPostcardReason = reason;
    if (o) o->bFullBleed_PostCard = 0;
}

bool IsModelPaper(LONG code) { return code != PAPER_CODE_USER && FindPaperEntry(ProcModel(), code) != nullptr; }

// Leaves the sizes alone when the code isn't found, so callers set them to 0 first.
bool CustomSize(const PostcardPapers& list, LONG code, LONG* w, LONG* l) {
    LONG record[CUSTOM_PAPER_RECORD_WORDS];
    if (!FindCustomPaperRecord(list.pRecords, list.nCount, code, record)) return false;
    *w = record[31];
    *l = record[32];
    return true;
}

// Rounds halves up: 148049 gives 1480 and 148050 gives 1481.
LONG RoundToTenthMm(LONG micrometres) { return (micrometres + 50) / 100; }

}  // namespace

void GetPostcardOutputSize(const OEMDEV* o, const PostcardPapers& outPapers, LONG code, LONG* pWidth, LONG* pLength) {
    *pWidth = *pLength = 0;
    if (!o) return;
    if (code == PAPER_CODE_OUT_PROFILE) {
        *pWidth = RoundToTenthMm(o->InTrayPPFValue.szPPFPaperSize.cx);
        *pLength = RoundToTenthMm(o->InTrayPPFValue.szPPFPaperSize.cy);
    } else if (code == PAPER_CODE_USER) {
        *pWidth = o->sizOutUserDefPaperMM.cx;
        *pLength = o->sizOutUserDefPaperMM.cy;
    } else {
        CustomSize(outPapers, code, pWidth, pLength);
    }
}

void ReadPostcardUnitStatus(FrameworkWorkArea* w, OEMDEV* o, const PostcardStatusRow* rows, LONG count) {
    if (!w) return;
    // Stays -1 when no row matches, which is then handled like a disabled unit. If several rows
    // match, the last one decides.
    int enabled = -1;
    for (LONG i = 0; rows && i < count; ++i)
        for (const PostcardRow* r = kPostcardUnit; r->szName[0]; ++r)
            if (std::strncmp(rows[i].szName, r->szName, 256) == 0 &&
                std::strncmp(rows[i].szValue, r->szValue, 256) == 0)
                enabled = r->nState;
    if (enabled == 1) {
        w->FullBleedPostcardOk = 1;
        w->PostcardUnitEnabled = 1;
        w->FullBleedPostcardReason = 0;
        return;
    }
    w->PostcardUnitEnabled = 0;
    Refuse(w, o, 345);
}

void CheckFullBleedPostcard(FrameworkWorkArea* w, OEMDEV* o, const PostcardPapers& inPapers,
                            const PostcardPapers& outPapers) {
    if (!w || !o) return;
    // Relies on ReadPostcardUnitStatus having run. The reason is left alone, so the one stored
    // there still explains the refusal.
    if (!w->PostcardUnitEnabled) {
        o->bFullBleed_PostCard = 0;
        return;
    }
    const LONG in = o->nPaperSize, out = o->nOutPaperSize;
    // An output that follows the input is judged by the input paper.
    if (IsModelPaper(out) || (out == PAPER_CODE_OUT_SAME_NOZOOM && IsModelPaper(in))) return Refuse(w, o, 341);
    if (out == PAPER_CODE_OUT_PROFILE) {
        const OemPaperProfile& p = o->InTrayPPFValue;
        const LONG pw = RoundToTenthMm(p.szPPFPaperSize.cx), pl = RoundToTenthMm(p.szPPFPaperSize.cy);
        bool listed = false;
        for (LONG i = 0; outPapers.pRecords && i < outPapers.nCount; ++i) {
            const LONG* r = outPapers.pRecords + static_cast<size_t>(i) * CUSTOM_PAPER_RECORD_WORDS;
            listed = listed || (r[31] == pw && r[32] == pl);
        }
        // The profile needs a name and a user-defined paper, and its size must not equal one of
        // the listed custom papers.
        if (!p.szPPFName[0] || p.nPPFPaper != PAPER_CODE_USER || listed) return Refuse(w, o, 342);
    }
    LONG iw = 0, il = 0;
    if (in == PAPER_CODE_USER) {
        iw = o->sizInUserDefPaperMM.cx;
        il = o->sizInUserDefPaperMM.cy;
    } else {
        CustomSize(inPapers, in, &iw, &il);
    }
    // In 0.1 mm: 100 to 117 mm wide and 148 to 164 mm long. A custom paper that wasn't found is
    // still 0 by 0 and is refused here.
    if (iw < 1000 || iw > 1170 || il < 1480 || il > 1640) return Refuse(w, o, 346);
    LONG ow = 0, ol = 0;
    GetPostcardOutputSize(o, outPapers, out, &ow, &ol);
    // An output equal to the input can't be smaller than it, so it gets the same reason as the
    // comparison below.
    if (out == PAPER_CODE_OUT_SAME_NOZOOM) return Refuse(w, o, 343);
    if (ow < 1000 || ow > 1070 || ol < 1480 || ol > 1540) return Refuse(w, o, 347);
    // Both sides must be strictly smaller: 1100 by 1500 onto 1000 by 1480 passes, but an input
    // 1000 wide can't, since the output is at least 1000.
    if (!(ow < iw && ol < il)) return Refuse(w, o, 343);
    // Only permits the setting; bFullBleed_PostCard keeps its value.
    w->FullBleedPostcardOk = 1;
    w->FullBleedPostcardReason = 0;
}
