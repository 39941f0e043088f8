// The staple and punch rule tables, the per-direction groups of the model's staple and punch
// rows, and the paper-size predicates of full bleed and print position.
#include <cstring>

#include "constraint_internal.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "constraints/constraint_work_area.h"
#include "device_options.h"

namespace {

#pragma pack(push, 1)
// One row of the fixed rules. Orientation, feed, binding and on must equal the settings; mode is
// compared as well except in CheckModeRule and LookupBindingRule. FindRuleRow hands out first,
// second and third, while LookupStapleRule hands out message.
struct FinishingRule {
    BYTE orientation;
    BYTE reserved1;
    SHORT feed;  // paper-profile feed direction; -1 ends the table
    BYTE on;
    BYTE mode;
    BYTE binding;
    BYTE reserved2;
    LONG first;   // change message of the conflict
    LONG second;  // change message of the binding change
    LONG third;   // replacement mode
    LONG message;
};
#pragma pack(pop)
static_assert(sizeof(FinishingRule) == 24);

// The first row reads: orientation 1, feed 2, stapling on, mode 7, binding 17 gives change
// messages 111 and 100, replacement mode 3 and message 153. In both tables message is 153 for feed
// 2 and 154 for feed 1.
constexpr FinishingRule kStapleRules[] = {
    {1, 0, 2, 1, 7, 17, 0, 111, 100, 3, 153}, {1, 0, 1, 1, 5, 15, 0, 111, 100, 3, 154},
    {1, 0, 1, 1, 6, 16, 0, 110, 100, 4, 154}, {2, 0, 2, 1, 5, 15, 0, 111, 100, 3, 153},
    {2, 0, 2, 1, 6, 16, 0, 110, 100, 4, 153}, {2, 0, 1, 1, 7, 17, 0, 111, 100, 3, 154},
    {0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0},
};

// Four modes for each of the six orientation, feed and binding cases. A replacement stays within
// its group of three modes (4 to 6, 7 to 9, 10 to 12, 13 to 15): with binding 17 mode 9 becomes 7,
// with binding 15 mode 7 becomes 9.
constexpr FinishingRule kPunchRules[] = {
    {1, 0, 2, 1, 6, 17, 0, 118, 100, 4, 153},   {1, 0, 2, 1, 9, 17, 0, 119, 100, 7, 153},
    {1, 0, 2, 1, 12, 17, 0, 120, 100, 10, 153}, {1, 0, 2, 1, 15, 17, 0, 127, 100, 13, 153},
    {1, 0, 1, 1, 4, 15, 0, 124, 100, 6, 154},   {1, 0, 1, 1, 7, 15, 0, 125, 100, 9, 154},
    {1, 0, 1, 1, 10, 15, 0, 126, 100, 12, 154}, {1, 0, 1, 1, 13, 15, 0, 129, 100, 15, 154},
    {1, 0, 1, 1, 5, 16, 0, 124, 100, 6, 154},   {1, 0, 1, 1, 8, 16, 0, 125, 100, 9, 154},
    {1, 0, 1, 1, 11, 16, 0, 126, 100, 12, 154}, {1, 0, 1, 1, 14, 16, 0, 129, 100, 15, 154},
    {2, 0, 2, 1, 4, 15, 0, 124, 100, 6, 153},   {2, 0, 2, 1, 7, 15, 0, 125, 100, 9, 153},
    {2, 0, 2, 1, 10, 15, 0, 126, 100, 12, 153}, {2, 0, 2, 1, 13, 15, 0, 129, 100, 15, 153},
    {2, 0, 2, 1, 5, 16, 0, 124, 100, 6, 153},   {2, 0, 2, 1, 8, 16, 0, 125, 100, 9, 153},
    {2, 0, 2, 1, 11, 16, 0, 126, 100, 12, 153}, {2, 0, 2, 1, 14, 16, 0, 129, 100, 15, 153},
    {2, 0, 1, 1, 6, 17, 0, 118, 100, 4, 154},   {2, 0, 1, 1, 9, 17, 0, 119, 100, 7, 154},
    {2, 0, 1, 1, 12, 17, 0, 120, 100, 10, 154}, {2, 0, 1, 1, 15, 17, 0, 127, 100, 13, 154},
    {0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0},
};
// Both counts include the closing row with feed -1, the only thing that stops the loops over these
// tables. Adding a rule means raising the count here.
static_assert(sizeof kStapleRules / sizeof kStapleRules[0] == 7 && sizeof kPunchRules / sizeof kPunchRules[0] == 25);

struct PunchPair {
    WORD binding;
    SHORT mode;
};
// The punch modes that belong to each binding, the same pairs as in kPunchRules: modes step by
// three, so binding 16 has 5, 8, 11 and 14. Mode -1 ends the list.
constexpr PunchPair kPunchPairs[] = {{15, 4},  {15, 7}, {15, 10}, {15, 13}, {16, 5},  {16, 8}, {16, 11},
                                     {16, 14}, {17, 6}, {17, 9},  {17, 12}, {17, 15}, {0, -1}};

// One direction group of a staple or punch row: {applies, warning, replacement, change}.
struct DirectionGroup {
    LONG applies, warning, replacement, change;
};
// The groups for directions 15, 16 and 17 lie one after another in the row's reserved area, at
// offsets 0, 16 and 32. Another direction returns false and leaves *out unwritten, so callers must
// test the result before reading the group.
bool GroupOf(const FinishingItem* row, LONG direction, DirectionGroup* out) {
    if (direction < 15 || direction > 17) return false;
    std::memcpy(out, row->reserved + (direction - 15) * 16, sizeof *out);
    return true;
}

// Only the low bytes are compared, so a key of 261 finds the row with value 5. The first match
// wins; null means no such row.
const FinishingItem* FindFinishingRow(const FinishingItem* list, LONG key) {
    for (const FinishingItem* row = list; row && row->szName[0]; ++row)
        if (static_cast<BYTE>(row->nValue) == static_cast<BYTE>(key)) return row;
    return nullptr;
}

LONG Feed(const OEMDEV* o) { return o->InTrayPPFValue.nPPFFeedDirection; }

// The mode argument is ignored when withMode is false. The caller passes its own on flag, which
// lets one test serve both staple and punch.
bool Matches(const FinishingRule& r, const OEMDEV* o, BYTE on, bool withMode, BYTE mode) {
    return r.orientation == o->nOrientation && r.feed == Feed(o) && r.binding == o->nBinding && r.on == on &&
           (!withMode || r.mode == mode);
}

// The device-dependent library's answers: non-zero when the model's rows apply to the current
// paper. Without the library or its export the rows apply.
typedef LONG(WINAPI* PFN_ChkAvailableStaple)(const void* sheet, LONG controlId, LONG, LONG workValue);
typedef LONG(WINAPI* PFN_ChkAvailablePunch)(const void* sheet, LONG, LONG, LONG, LONG controlId,
                                            const DeviceOptionRow* options);

LONG AvailableStaple(const OEMDEV* o, LONG controlId) {
    auto f = reinterpret_cast<PFN_ChkAvailableStaple>(DDProcEntryPoint(DD_Chk_AvailableStaple));
    return f ? f(o, controlId, 0, 0) : 1;
}

LONG AvailablePunch(const OEMDEV* o, LONG controlId) {
    auto f = reinterpret_cast<PFN_ChkAvailablePunch>(DDProcEntryPoint(DD_Chk_AvailablePunch));
    return f ? f(o, 0, 0, 0, controlId, ProcDeviceOptionTable()) : 1;
}

// Returns the change message for a finishing mode that does not suit the direction, or 0 for no
// conflict. On a model with FeedDirection the fixed tables are asked first and answer 410 for
// staples or 411 for punching; if they do not decide, the direction group in the model's own row
// does.
LONG CheckModeRule(const ModelData* model, LONG mode, LONG direction, LONG* replacement, const OEMDEV* o,
                   LONG controlId, bool punch) {
    // Cleared before the early returns, so a result of 0 always comes with a replacement of 0.
    if (replacement) *replacement = 0;
    if (!model || !o) return 0;
    const FinishingRule* table = punch ? kPunchRules : kStapleRules;
    if (model->FeedDirection) {
        const BYTE on = punch ? o->bPunch : o->bStaple;
        const BYTE current = punch ? o->nPunchNum : o->nStapleMode;
        for (const FinishingRule* r = table; r->feed != -1; ++r) {
            // Mode is left out of the match, so the first row for this orientation, feed and
            // binding decides. Table rows have on set to 1, so a setting that is switched off
            // never matches.
            if (!Matches(*r, o, on, false, 0)) continue;
            if (!punch) {
                // Staple modes outside 5 to 7 leave the table and are judged by the model's row
                // below.
                if (current < 5 || current > 7) break;
                if (replacement) *replacement = direction == 16 ? 4 : 3;
                return 410;
            }
            // The replacement is the current mode if it belongs to the direction: direction 15
            // with mode 7 gives 7. With direction 16 mode 7 has no pair and the replacement stays
            // 0; 411 is returned either way.
            for (const PunchPair* p = kPunchPairs; p->mode != -1; ++p)
                if (p->binding == direction && p->mode == current && replacement) *replacement = current;
            return 411;
        }
    }
    if (!(punch ? AvailablePunch(o, controlId) : AvailableStaple(o, controlId))) return 0;
    // The mode argument is looked up here, whereas the table branch above reads the mode from the
    // settings.
    const FinishingItem* row = FindFinishingRow(punch ? model->pHolePunch : model->pStaple, mode);
    DirectionGroup g;
    if (!row || !GroupOf(row, direction, &g) || !g.applies) return 0;
    if (replacement) *replacement = g.replacement;
    return g.change;
}

// The first row that also matches the mode fills whichever outputs the caller passed. Without a
// match the outputs keep their old contents, so only a TRUE result makes them meaningful.
BOOL FindRuleRow(const FinishingRule* table, const OEMDEV* o, BYTE on, BYTE mode, LONG* first, LONG* second,
                 LONG* third) {
    if (!o) return FALSE;
    for (const FinishingRule* r = table; r->feed != -1; ++r) {
        if (!Matches(*r, o, on, true, mode)) continue;
        if (first) *first = r->first;
        if (second) *second = r->second;
        if (third) *third = r->third;
        return TRUE;
    }
    return FALSE;
}

}  // namespace

// The warning of the row's direction group. No model, no row for the key and a direction outside
// 15 to 17 all give 0, so a caller cannot tell them from a row without a warning.
LONG GetStapleTableValue(const ModelData* model, LONG key, LONG direction) {
    const FinishingItem* row = model ? FindFinishingRow(model->pStaple, key) : nullptr;
    DirectionGroup g;
    return row && GroupOf(row, direction, &g) ? g.warning : 0;
}

LONG GetPunchTableValue(const ModelData* model, LONG key, LONG direction) {
    const FinishingItem* row = model ? FindFinishingRow(model->pHolePunch, key) : nullptr;
    DirectionGroup g;
    return row && GroupOf(row, direction, &g) ? g.warning : 0;
}

LONG CheckStapleModeRule(const ModelData* model, LONG mode, LONG direction, LONG* replacement, const OEMDEV* sheet,
                         LONG controlId) {
    return CheckModeRule(model, mode, direction, replacement, sheet, controlId, false);
}

LONG CheckPunchModeRule(const ModelData* model, LONG mode, LONG direction, LONG* replacement, const OEMDEV* sheet,
                        LONG controlId) {
    return CheckModeRule(model, mode, direction, replacement, sheet, controlId, true);
}

// The null test has to come here because the arguments already read the settings before
// FindRuleRow makes its own test.
BOOL FindStapleRuleRow(const OEMDEV* o, LONG* first, LONG* second, LONG* third) {
    return o ? FindRuleRow(kStapleRules, o, o->bStaple, o->nStapleMode, first, second, third) : FALSE;
}

BOOL FindPunchRuleRow(const OEMDEV* o, LONG* first, LONG* second, LONG* third) {
    return o ? FindRuleRow(kPunchRules, o, o->bPunch, o->nPunchNum, first, second, third) : FALSE;
}

// Applies only when the output size is 359. Staple, punch, folding and center staple are tested
// independently, each filling its own outputs, so one call can report several conflicts; TRUE
// means at least one was found.
BOOL CheckFoldCenterStapleRule(const OEMDEV* o, LONG* stapleFirst, LONG* punchFirst, LONG* foldingMessage,
                               LONG* centerStapleMessage, LONG* second, LONG* stapleThird, LONG* punchThird,
                               LONG* foldingMode) {
    if (!o || o->nOutPaperSize != 359) return FALSE;
    BOOL result = FindStapleRuleRow(o, stapleFirst, second, stapleThird);
    // The call stands left of the || so that it runs even after a staple match; swapped, the punch
    // outputs would stay unset. Both lookups write second, which is 100 in every rule row.
    result = FindPunchRuleRow(o, punchFirst, second, punchThird) || result;
    // With feed 2 a folding mode other than 17 is a conflict, and 17 is handed back as the
    // replacement.
    if (o->bFolding == 1 && o->nFoldingMode != 17 && Feed(o) == 2) {
        if (foldingMessage) *foldingMessage = 131;
        if (foldingMode) *foldingMode = 17;
        result = TRUE;
    }
    if (o->bCenterStapleFold == 1 && Feed(o) == 2) {
        if (centerStapleMessage) *centerStapleMessage = 130;
        return TRUE;
    }
    return result;
}

// Like CheckFoldCenterStapleRule, but gives the message column and no replacements. Orientation 1,
// feed 1, binding 15 with staple mode 5 sets *staple to 154; outputs without a match are not
// touched.
BOOL LookupStapleRule(const OEMDEV* o, LONG* staple, LONG* punch, LONG* folding) {
    if (!o || o->nOutPaperSize != 359) return FALSE;
    BOOL any = FALSE;
    for (const FinishingRule* r = kStapleRules; r->feed != -1; ++r)
        if (r->orientation == o->nOrientation && r->feed == Feed(o) && r->binding == o->nBinding &&
            r->on == o->bStaple && r->mode == o->nStapleMode) {
            if (staple) *staple = r->message;
            any = TRUE;
        }
    for (const FinishingRule* r = kPunchRules; r->feed != -1; ++r)
        if (r->orientation == o->nOrientation && r->feed == Feed(o) && r->binding == o->nBinding &&
            r->on == o->bPunch && r->mode == o->nPunchNum) {
            if (punch) *punch = r->message;
            any = TRUE;
        }
    if (o->bFolding == 1 && o->nFoldingMode != 17 && Feed(o) == 2) {
        if (folding) *folding = 153;
        any = TRUE;
    }
    return any;
}

// Asks whether the binding position itself clashes with the feed, whatever the punch mode and even
// with punching off: orientation, feed and binding of a punch row are enough. Such a match sets
// alternative to 46 for feed 1 and 45 for feed 2.
BOOL LookupBindingRule(const OEMDEV* o, LONG* binding, LONG* alternative) {
    if (!o || o->nOutPaperSize != 359) return FALSE;
    BOOL matched = FALSE;
    for (const FinishingRule* r = kPunchRules; r->feed != -1; ++r)
        if (r->orientation == o->nOrientation && r->feed == Feed(o) && r->binding == o->nBinding) {
            if (alternative) *alternative = Feed(o) == 1 ? 46 : 45;
            matched = TRUE;
            break;
        }
    // Feed 2 reports a conflict even when no row matched; alternative is then left untouched. With
    // feed 1 it is binding that stays untouched.
    if (Feed(o) == 2) {
        if (binding) *binding = 45;
        return TRUE;
    }
    return matched;
}

// Word 30 of a record is its paper code, compared as 16 bits. The whole record is copied, so out
// needs room for CUSTOM_PAPER_RECORD_WORDS values; when nothing is found it is not written.
BOOL FindCustomPaperRecord(const LONG* records, LONG count, LONG code, LONG* out) {
    if (!records || count <= 0) return FALSE;
    for (LONG i = 0; i < count; ++i) {
        const LONG* r = records + static_cast<size_t>(i) * CUSTOM_PAPER_RECORD_WORDS;
        if (static_cast<SHORT>(r[30]) != static_cast<SHORT>(code)) continue;
        if (out) std::memcpy(out, r, CUSTOM_PAPER_RECORD_WORDS * sizeof(LONG));
        return TRUE;
    }
    return FALSE;
}

namespace {

struct Size {
    LONG w, l;
};

// The model's four unprintable margins: left and right from the width, top and bottom from the length.
void SubtractModelMargins(Size& s) {
    const ModelData* m = ProcModel();
    if (!m) return;
    s.w -= m->UserPaper_Area[0] + m->UserPaper_Area[2];
    s.l -= m->UserPaper_Area[1] + m->UserPaper_Area[3];
}

// Words 35 to 38 follow the order of the model's margins: 35 and 37 reduce the width, 36 and 38
// the length.
void SubtractRecordMargins(Size& s, const LONG* r) {
    s.w -= r[35] + r[37];
    s.l -= r[36] + r[38];
}

// Code 256 takes the user-defined size from the settings and the margins from the model, since it
// has no record; other codes take both from the matching input-paper record. False means the size
// is unknown and *out is unwritten.
bool InputSize(const ConstraintSheet* sheet, bool printable, Size* out) {
    const OEMDEV* o = sheet ? sheet->settings : nullptr;
    if (!o) return false;
    if (o->nPaperSize == 256) {
        *out = {o->sizInUserDefPaperMM.cx, o->sizInUserDefPaperMM.cy};
        if (printable) SubtractModelMargins(*out);
        return true;
    }
    LONG r[CUSTOM_PAPER_RECORD_WORDS];
    if (FindCustomPaperRecord(sheet->inPapers, sheet->inCount, o->nPaperSize, r)) {
        *out = {r[31], r[32]};
        if (printable) SubtractRecordMargins(*out, r);
        return true;
    }
    return false;
}

// Resolves the output code to a size: 358 has none, 359 follows the paper profile if one is
// chosen, 357 and a 359 without a profile follow the input paper, 256 is user-defined, and other
// codes come from the output-paper records.
bool OutputSize(const ConstraintSheet* sheet, bool margins, Size* out) {
    const OEMDEV* o = sheet ? sheet->settings : nullptr;
    if (!o) return false;
    const LONG code = o->nOutPaperSize;
    if (code == 358) return false;
    // This test must precede the one for 357 and 359 below, which would take the input size
    // instead. Profile sizes are divided by 100 with the remainder dropped: 21000 by 29700 becomes
    // 210 by 297.
    if (code == 359 && o->InTrayPPFValue.nPPFIndex != 0) {
        *out = {o->InTrayPPFValue.szPPFPaperSize.cx / 100, o->InTrayPPFValue.szPPFPaperSize.cy / 100};
        if (margins) SubtractModelMargins(*out);
        return true;
    }
    if (code == 357 || code == 359) return InputSize(sheet, margins, out);
    if (code == 256) {
        *out = {o->sizOutUserDefPaperMM.cx, o->sizOutUserDefPaperMM.cy};
        if (margins) SubtractModelMargins(*out);
        return true;
    }
    LONG r[CUSTOM_PAPER_RECORD_WORDS];
    if (FindCustomPaperRecord(sheet->outPapers, sheet->outCount, code, r)) {
        *out = {r[31], r[32]};
        if (margins) SubtractRecordMargins(*out, r);
        return true;
    }
    return false;
}

}  // namespace

// With printable set, the input size less its margins. Otherwise the full sheet needed once pages
// are laid side by side: 210 by 297 becomes 297 by 420 for two pages, or 420 by 594 for layout
// mode 7.
BOOL GetFullBleedPaperSize(const ConstraintSheet* sheet, LONG* width, LONG* length, BOOL printable) {
    Size s;
    if (!InputSize(sheet, printable, &s)) return FALSE;
    if (!printable) {
        const OEMDEV* o = sheet->settings;
        // This case is tested first, so layout mode 7 combined with nDuplex 3 or 4 or with
        // bMusenToji gives the two-page size. The braces build the new size from the old w and l
        // before assigning, so no temporary is needed.
        if ((o->bLayout && o->nLayoutMode != 7) || o->nDuplex == 3 || o->nDuplex == 4 || o->bMusenToji)
            s = {s.l, 2 * s.w};
        else if (o->bLayout && o->nLayoutMode == 7)
            s = {2 * s.w, 2 * s.l};
    }
    if (width) *width = s.w;
    if (length) *length = s.l;
    return TRUE;
}

BOOL GetFullBleedOutputSize(const ConstraintSheet* sheet, LONG* width, LONG* length) {
    Size s;
    if (!OutputSize(sheet, true, &s)) return FALSE;
    if (width) *width = s.w;
    if (length) *length = s.l;
    return TRUE;
}

// Compares the full input size with the output size less margins; falling short in one dimension
// is enough. With 210 by 297 on both sides and margins of 5, the output offers 200 by 287 and the
// result is TRUE. An unknown size gives FALSE.
BOOL IsFullBleedPaperTooSmall(const ConstraintSheet* sheet) {
    LONG iw, il, ow, ol;
    if (!GetFullBleedPaperSize(sheet, &iw, &il, FALSE) || !GetFullBleedOutputSize(sheet, &ow, &ol)) return FALSE;
    return ow < iw || ol < il;
}

// The sizes are compared only when the model ties full bleed to paper size and full bleed is on.
BOOL IsFullBleedConflict(const ConstraintSheet* sheet) {
    const ModelData* m = ProcModel();
    return m && m->FullBleedDepend && sheet && sheet->settings && sheet->settings->nFullBleed != 0 &&
           IsFullBleedPaperTooSmall(sheet);
}

BOOL GetInputPaperSize(const ConstraintSheet* sheet, LONG* width, LONG* length) {
    Size s;
    if (!InputSize(sheet, false, &s)) return FALSE;
    if (width) *width = s.w;
    if (length) *length = s.l;
    return TRUE;
}

BOOL GetOutputPaperSize(const ConstraintSheet* sheet, LONG* width, LONG* length) {
    Size s;
    if (!OutputSize(sheet, false, &s)) return FALSE;
    if (width) *width = s.w;
    if (length) *length = s.l;
    return TRUE;
}

// TRUE means the rule is broken: the output is not strictly larger in both dimensions. Input 210
// by 297 passes with output 297 by 420, but output 210 by 420 gives TRUE because the widths are
// equal. Models without these features and unknown sizes give FALSE.
BOOL IsOutputPaperLargerRule(const ConstraintSheet* sheet) {
    const ModelData* m = ProcModel();
    LONG iw, il, ow, ol;
    if (!m || !m->PrintPosition || !m->PrintPositionDepend || !GetInputPaperSize(sheet, &iw, &il) ||
        !GetOutputPaperSize(sheet, &ow, &ol))
        return FALSE;
    return iw < ow && il < ol ? FALSE : TRUE;
}

BOOL CheckPerPageStapleRule(const OEMDEV* o) {
    const ModelData* m = ProcModel();
    const ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
    const BYTE* entry = w ? w->PerPage.pEditedEntry : nullptr;
    // The rule has a meaning only while attribute 15 of a per-page entry is being edited; in other
    // passes there is no conflict.
    if (!o || !m || !m->PPS_StapleWidth || g_pass.perPageAttribute != 15 || !entry) return FALSE;
    SHORT staple;
    // The entry is a plain byte record, so the value is copied out instead of being read through a
    // SHORT pointer, which would need alignment.
    std::memcpy(&staple, entry + PP_STAPLE, 2);
    // No staple of its own, or "same as the document" on a document without one that takes a width.
    if (staple == 0 || staple == 261 || staple == 262) return TRUE;
    // 255 takes over the document's stapling: with bStaple 1 and nStapleMode 5 the result is
    // FALSE, with mode 3 it is TRUE. Values not listed here or above give FALSE.
    return staple == 255 && (o->bStaple == 0 || o->nStapleMode == 3 || o->nStapleMode == 4);
}
