// The finishing and tray checks and the device capabilities (see finishing_checks.h). The rules are
// the printer model's own: which papers and layouts its finisher can staple or punch, and which
// trays and entry papers a perfect-binding cover can come from.
#include "finishing_checks.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "dd_module.h"
#include "device_options.h"
#include "model_data.h"
#include "page_context.h"
#include "per_page_records.h"
#include "win/strings.h"
#include "ids/basics_ids.h"
#include "ids/media_type_ids.h"
#include "ids/per_page_compact_ids.h"
#include "ids/perfect_binding_ids.h"
#include "ids/cover_ids.h"

namespace {

bool NoCase(const char* a, const char* b) { return lstrcmpiA(a, b) == 0; }

// ---- paper-name lists ----

using NameList = const char* const*;

// Lists P1 to P22 each end in nullptr, where In stops. Names without "Out" are compared with names
// from the paper table (out, orig and k in Papers).
const char* const P1[] = {"SRA3",    "JpnPostcard", "A3W",    "A4W",      "A5W",         "B4W",       "B4W_ISO", "B5W",
                          "B5W_ISO", "11x17W",      "12x18W", "8half11W", "5half8halfW", "UserPaper", nullptr};
const char* const P2[] = {"A4Tab", "8half11TAB", nullptr};
const char* const P3[] = {"5half8half", "A5", "8half11", "A4", nullptr};
const char* const P4[] = {"12x18inch", "11x17inch", "8half14", "8x13",   "8half13", "8qtr13", "8hq13qtr",
                          "SRA4",      "A3",        "B4_JIS",  "B4_ISO", "8K",      nullptr};
const char* const P5[] = {"8half11", "SRA4", "A4", "B5_JIS", "B5_ISO", "16K", nullptr};
const char* const P6[] = {"A3",      "B4_JIS", "B4_ISO", "8K",       "12x18inch", "11x17inch", "8half14",
                          "8half13", "8x13",   "8qtr13", "8hq13qtr", "SRA4",      "SRA3",      nullptr};
const char* const P7[] = {"16K", "9x11inch", nullptr};
const char* const P8[] = {"A5", "B5_ISO", "5half8half", nullptr};
const char* const P9[] = {"JpnPostcard", nullptr};
// Names that start with "Out" come from the output-size table and are compared with q and r only;
// tested against a plain paper name, such a list would not match.
const char* const P10[] = {"OutA4", "OutA5", "OutB5_JIS", "OutB5_ISO", "Out8half11", "OutA4W", "Out8half11W", nullptr};
const char* const P11[] = {"5half8half", "A5W", "B5W", "B5W_ISO", "5half8halfW", nullptr};
const char* const P12[] = {"Out16K", "Out9x11inch", nullptr};
const char* const P13[] = {"A4",  "B5_JIS",  "B5_ISO",   "16K",       "8half11", "A4W",
                           "B5W", "B5W_ISO", "8half11W", "UserPaper", nullptr};
const char* const P14[] = {"A5", "5half8half", "A5W", "5half8halfW", nullptr};
const char* const P15[] = {"A3",  "B4_JIS", "B4_ISO",  "12x18inch", "11x17inch", "SRA3",      "8K",   "8half14",
                           "A3W", "B4W",    "B4W_ISO", "12x18W",    "11x17W",    "UserPaper", nullptr};
const char* const P16[] = {"8half13", "8x13", "8qtr13", "8hq13qtr", "SRA4", nullptr};
const char* const P17[] = {"5half8half", nullptr};
const char* const P18[] = {"A5W", "B5W", "B5W_ISO", "5half8halfW", nullptr};
const char* const P19[] = {"OutA3",  "OutB4_JIS", "OutSRA3",    "OutB4_ISO", "Out11x17inch", "Out8K",     "Out8half14",
                           "OutA3W", "OutB4W",    "OutB4W_ISO", "Out11x17W", "Out12x18inch", "Out12x18W", nullptr};
const char* const P20[] = {"OutA5", "Out5half8half", "OutA5W", "Out5half8halfW", nullptr};
const char* const P21[] = {"OutA4",  "OutB5_JIS",  "OutB5_ISO",   "Out16K",       "Out8half11", "OutA4W",
                           "OutB5W", "OutB5W_ISO", "Out8half11W", "OutUserPaper", nullptr};
const char* const P22[] = {"A4", "A5", "B5_JIS", "B5_ISO", "8half11", "A4W", "8half11W", nullptr};

// An empty name (a code the model does not know) is in no list; the comparison is exact.
bool In(const char* name, NameList list) {
    if (!name[0]) return false;
    for (; *list; ++list)
        if (std::strcmp(name, *list) == 0) return true;
    return false;
}

// One byte longer than the 32-character name fields and zeroed, so a name that fills its whole
// field still ends in a NUL.
struct Name {
    char text[33] = {};
};

// Searches rows up to the one with an empty name and copies the first match. A null table or an
// unknown code gives an empty Name, which In finds in no list.
template <typename Row>
Name NameOf(const Row* rows, LONG code) {
    Name n;
    for (const Row* r = rows; r && r->szName[0]; ++r)
        if (r->nValue == code) {
            std::memcpy(n.text, r->szName, sizeof r->szName);
            break;
        }
    return n;
}

// Without a loaded model the name is empty, so the paper rules simply do not apply.
Name PaperName(LONG code) {
    const ModelData* m = DdModel();
    return m ? NameOf(m->pPaperSize, code) : Name{};
}

Name OutputSizeName(LONG code) {
    const ModelData* m = DdModel();
    return m ? NameOf(m->pOutPaperSize, code) : Name{};
}

// Widens without the sign: a stored -1 becomes 65535, so that codes with the top bit set still
// pass tests such as >= 4097.
LONG Code(SHORT value) { return static_cast<WORD>(value); }

// ---- the settings record of the first argument ----

const OEMDEV* SettingsOf(const void* page) {
    // The exported checks accept either a bare settings record or a page, and this tells them
    // apart by content.
    if (!page) return nullptr;
    DWORD size = 0;
    std::memcpy(&size, page, sizeof size);
    // The size is compared first, so the signature is read only from a block that claims the full
    // length of an OEMDEV.
    if (size == sizeof(OEMDEV) &&
        std::memcmp(static_cast<const BYTE*>(page) + offsetof(OEMDEV, dwSignature), OEMDEV_SIGNATURE, 4) == 0)
        return static_cast<const OEMDEV*>(page);
    return GetDocSettings(page);
}

// The DEVOPTION of a page; a bare settings record has none.
const DEVOPTION* DevOptionOf(const void* page, const OEMDEV* settings) {
    // For a bare record SettingsOf returns its own argument, so equal pointers mark that case. The
    // null result makes HasValue answer false.
    return page && page != settings ? GetDevOption(page) : nullptr;
}

// ---- layout tables ----

struct Layout {
    // The names differ from the settings: nup is the bNup switch, pages is the nNup number and
    // layout is bLayout.
    int orientation, nup, pages, binding, layout;
};

// The values are matched by position, so this order must follow the members of Layout.
Layout LayoutOf(const OEMDEV* o) { return {o->nOrientation, o->bNup, o->nNup, o->nBinding, o->bLayout}; }

bool OneOf(int v, std::initializer_list<int> set) {
    for (int s : set)
        if (v == s) return true;
    return false;
}

// Anything outside these sets fails both MatchA and MatchB. Binding 14 is left out on purpose of
// the tables and is handled by MatchD alone.
bool InDomain(const Layout& l) {
    return OneOf(l.orientation, {1, 2}) && OneOf(l.nup, {0, 1}) && OneOf(l.pages, {1, 2, 3, 4, 5, 7, 8, 9}) &&
           OneOf(l.binding, {15, 16, 17}) && OneOf(l.layout, {0, 1});
}

// Table A: the sheet's long edge lies along the binding edge the finisher works on.
bool MatchA(const Layout& l) {
    if (!InDomain(l)) return false;
    int effective = l.orientation;
    // With 1 or 3 pages in the n-up setting the orientation turns, and 3 - effective swaps 1 and
    // 2.
    if (l.nup == 1 && (l.pages == 1 || l.pages == 3)) effective = 3 - effective;
    // Example: orientation 1, nup 0, binding 15, layout 0 makes x true and effective 1, a match.
    // With nup 1 and pages 1, effective becomes 2 and the same sheet does not match.
    const bool x = ((l.binding == 15 || l.binding == 16) && l.layout == 0) || (l.binding == 17 && l.layout == 1);
    return x ? effective == 1 : effective == 2;
}

// The complement of MatchA, but within the domain only, so an unknown layout is in neither.
bool MatchB(const Layout& l) { return InDomain(l) && !MatchA(l); }

// The arguments run orientation, nup, pages, binding, layout, as in Layout.
bool Is(const Layout& l, int o, int n, int p, int b, int y) {
    return l.orientation == o && l.nup == n && l.pages == p && l.binding == b && l.layout == y;
}

// MatchB with exceptions: the first three layouts belong to MatchA and are added, the next four
// belong to MatchB and are taken out. Both tests must therefore come before the MatchB call.
bool MatchE(const Layout& l) {
    if (Is(l, 1, 0, 7, 17, 1) || Is(l, 1, 0, 8, 17, 1) || Is(l, 1, 0, 9, 17, 1)) return true;
    if (Is(l, 1, 1, 7, 17, 0) || Is(l, 1, 1, 8, 17, 0) || Is(l, 1, 1, 9, 17, 0) || Is(l, 2, 1, 3, 16, 1)) return false;
    return MatchB(l);
}

bool MatchF(const Layout& l) { return InDomain(l) && l.binding == 16 && l.layout == 0; }

// Binding 14 is outside InDomain, so a layout that matches here cannot match A, B, E or F.
bool MatchD(const Layout& l) {
    return l.binding == 14 && l.nup == 1 && OneOf(l.pages, {7, 8, 9}) && OneOf(l.orientation, {1, 2}) &&
           OneOf(l.layout, {0, 1});
}

bool MatchG(const Layout& l) { return MatchD(l) && l.layout == 1; }

// ---- device options ----

Name CopyName(const CHAR (&name)[32]) {
    Name n;
    std::memcpy(n.text, name, sizeof name);
    return n;
}

// The option row of the given name and the name of its selected value (empty when it has none).
const DeviceOptionRow* FindOption(const DeviceOptionRow* options, const char* name, bool ignoreCase) {
    // The result points into the table and is not a copy, because SelectedValue subtracts options
    // from it to find the row's index.
    for (const DeviceOptionRow* r = options; r && r->szName[0]; ++r) {
        const Name n = CopyName(r->szName);
        if (ignoreCase ? NoCase(n.text, name) : std::strcmp(n.text, name) == 0) return r;
    }
    return nullptr;
}

// The row's position in options selects the entry of nOptionValue, and that entry selects the
// value. For the third row, nOptionValue[2] = 1 gives the name of pValues[1]. options must be the
// table that row came from.
Name SelectedValue(const DeviceOptionRow* options, const DeviceOptionRow* row, const DEVOPTION* values) {
    const LONG i = static_cast<LONG>(row - options);
    // A row past the end of nOptionValue has no stored choice and counts as unset.
    if (!values || !row->pValues || i >= DEVOPTION_OPTION_MAX) return {};
    const LONG index = values->nOptionValue[i];
    // Walks up to the index instead of jumping to it, so a stored index beyond the list stops at
    // the empty end row. A negative index gives an empty name.
    for (LONG v = 0; index >= 0 && v <= index && row->pValues[v].szName[0]; ++v)
        if (v == index) return CopyName(row->pValues[v].szName);
    return {};
}

// An absent option, a null values pointer and an unset value all give false. The spelling must
// match exactly, including case.
bool HasValue(const DeviceOptionRow* options, const DEVOPTION* values, const char* option, const char* value) {
    const DeviceOptionRow* row = FindOption(options, option, false);
    return row && std::strcmp(SelectedValue(options, row, values).text, value) == 0;
}

// ---- the staple and punch rules ----

struct Papers {
    // out is the paper the sheet comes out on, orig the document's paper, q the output-table name
    // of the current output code, r that of the previous output, and k the previous paper.
    Name out, orig, q, r, k;
    // t is the trigger cut to 16 bits and u the current output code, which the rules test for 357
    // and 358.
    LONG t, u, previousOut;
    Layout layout;
};

Papers PapersOf(const OEMDEV* o, LONG trigger, LONG previousPaper, LONG previousOut) {
    Papers p;
    p.u = Code(o->nOutPaperSize);
    // Output codes 357 and 358 have no paper of their own here: the sheet is named after the
    // document's paper, so out and orig are then equal.
    p.out = PaperName(p.u == 357 || p.u == 358 ? Code(o->nPaperSize) : p.u);
    p.orig = PaperName(Code(o->nPaperSize));
    p.q = OutputSizeName(p.u);
    p.r = OutputSizeName(previousOut);
    p.k = PaperName(previousPaper);
    p.t = static_cast<WORD>(trigger);
    p.previousOut = previousOut;
    p.layout = LayoutOf(o);
    return p;
}

// The rules answer 0 or 1, so -1 can mean that no rule applied and the caller should go on.
constexpr LONG kGoOn = -1;

// Steps 2 and 3 of the staple message, shared with the punch message.
LONG LinkedPaperSteps(const Papers& p) {
    if ((p.u == 357 || p.u == 358) && In(p.out.text, P13) && p.t == 1296) return 0;
    // Example: the document changes from A5 to A3 at trigger 1000 while the output is 358. k is in
    // P14 and out in P15, so the answer is 0.
    if (p.u == 358 && In(p.k.text, P14) && p.t == 1000 && In(p.out.text, P15)) return 0;
    return kGoOn;
}

// Steps 5 and 6 of the staple message.
LONG OutputChangeSteps(const Papers& p) {
    if (In(p.r.text, P10) && In(p.orig.text, P15) && p.t == 1040 && p.u == 358) return 0;
    // The second case is wider than the first: it also holds for a fixed output paper if that
    // paper itself is in P16.
    if (In(p.r.text, P10) && In(p.orig.text, P16) && p.t == 1040 && (p.u == 358 || In(p.out.text, P16))) return 0;
    return kGoOn;
}

// Steps 10 and 11 of the staple message.
LONG OriginalChangeSteps(const Papers& p) {
    // Both rules need trigger 1000, so they cannot overlap with the trigger-1040 rules of the
    // callers.
    if (In(p.k.text, P13) && p.u == 358 && p.t == 1000 && In(p.out.text, P7)) return 0;
    if (In(p.k.text, P14) && p.u == 358 && p.t == 1000 && In(p.out.text, P16)) return 0;
    return kGoOn;
}

// The first two cases of the previous output being the linked paper, common to both messages.
bool LinkedBeforeSteps(const Papers& p) {
    // When the previous output was 358, the earlier sheet was named by a document paper: k if the
    // document paper changed (1000), orig if the output changed (1040).
    return p.previousOut == 358 && ((In(p.k.text, P14) && p.t == 1000 && In(p.out.text, P16)) ||
                                    (In(p.orig.text, P14) && p.t == 1040 && In(p.out.text, P16)));
}

bool AnyOf(const char* name, std::initializer_list<NameList> lists) {
    for (NameList l : lists)
        if (In(name, l)) return true;
    return false;
}

// ---- message numbers ----

const LONG kWeightBases[5] = {698, 714, 702, 477, 680};
// Runs parallel to kWeightBases: entry i is the message for unit 1 of base i. Bases 698 and 680
// share the range that starts at 752.
const LONG kWeightFirst[5] = {752, 715, 725, 488, 752};
// Indexed by tray number less one. A 0 means that the tray has no message, as for trays 9 to 13.
const LONG kCoverTrayMessages[14] = {608, 654, 655, 656, 657, 658, 659, 660, 0, 0, 0, 0, 0, 645};

LONG CoverTrayMessage(LONG tray) { return tray >= 1 && tray <= 14 ? kCoverTrayMessages[tray - 1] : 0; }

bool IsInserterTray(LONG source) { return source >= 1001 && source <= 1005; }

// ---- the cover-tray conditions ----

struct TrayConditions {
    // Each flag is an objection to the tray: m its weight, h pre-punched paper, u use by a
    // per-page entry, s its paper type. A tray with no flag set can supply the cover.
    bool m = false, h = false, u = false, s = false;
    bool Any() const { return m || h || u || s; }
};

// Tells whether a per-page entry draws from the given source. The header and entries are copied
// out by offset, so the list need not be aligned; pEntries must hold dwCount records.
bool PerPageUses(const OEMDEV* o, const void* list, LONG source) {
    if (!o->CoverMFP.bUsePerPageSet || !list) return false;
    const BYTE* head = static_cast<const BYTE*>(list);
    DWORD count = 0;
    const BYTE* entries = nullptr;
    std::memcpy(&count, head + offsetof(PerPageList, dwCount), sizeof count);
    std::memcpy(&entries, head + offsetof(PerPageList, pEntries), sizeof entries);
    if (!entries) return false;
    for (DWORD i = 0; i < count; ++i) {
        LONG s = 0;
        std::memcpy(&s, entries + i * sizeof(ISPerPage) + offsetof(ISPerPage, nPaperSource), sizeof s);
        // 0x7FFF stands for the document's default source and must be resolved before the
        // comparison.
        if (s == 0x7FFF) s = o->nDefaultSource;
        if (s == source) return true;
    }
    return false;
}

TrayConditions ConditionsOf(const OEMDEV* o, const void* list, LONG n) {
    TrayConditions c;
    // Source codes of trays are 256 plus the tray number, so tray 3 is 259. This runs before the
    // range check because it needs no settings row.
    c.u = PerPageUses(o, list, 256 + n);
    if (n < 1 || n > OEMDEV_PTINFO_COUNT) {
        // A tray without a settings row: its paper is not known to suit a cover.
        c.m = c.s = true;
        return c;
    }
    const OemPaperTypeInfo& t = o->PTInfoEach[n - 1];
    c.m = !OneOf(t.nPaperWeight, {257, 261, 262, 263, 264});
    c.h = t.nPaperPrePunched != 0;
    // The accepted types are 256 to 262, 264 and 324; any other type raises the objection.
    c.s = !((t.nPaperType2 >= 256 && t.nPaperType2 <= 262) || t.nPaperType2 == 264 || t.nPaperType2 == 324);
    return c;
}

// Lets a caller pass null for the results it does not want.
void Put(LONG* out, LONG value) {
    if (out) *out = value;
}

}  // namespace

// Units 1 to 10 select consecutive messages: base 477 with unit 3 gives 488 + 3 - 1 = 490. Another
// unit, or a base not in the table, returns the base unchanged.
LONG WeightUnitMessage(LONG base, LONG unit) {
    if (unit < 1 || unit > 10) return base;
    for (int i = 0; i < 5; ++i)
        if (kWeightBases[i] == base) return kWeightFirst[i] + unit - 1;
    return base;
}

// The rules run in order and the first match decides. Missing settings give 1, the same answer as
// when no rule applies.
DD_EXPORT LONG WINAPI DDProc_Chk_AvailablePunch(const void* page, LONG, LONG, LONG, LONG trigger,
                                                const DeviceOptionRow* options) {
    const OEMDEV* o = SettingsOf(page);
    if (!o) return 1;
    const LONG size = Code(o->nPaperSize), u = Code(o->nOutPaperSize);
    // Refused by code before any name lookup, for the document paper and the output paper alike.
    // Thanks to Code, a stored negative size also lands in the >= 4097 case.
    if ((size >= 512 && size <= 541) || (u >= 512 && u <= 541) || size >= 4097 || u >= 4097) return 0;
    const Papers p = PapersOf(o, trigger, 0, 0);
    const char* out = p.out.text;
    if (In(out, P1)) return 0;
    const DEVOPTION* values = DevOptionOf(page, o);
    // True when the stream punch is set and the punch kit is not. A bare settings record has no
    // option values and so takes the else branch.
    if (HasValue(options, values, "OpPunchKit", "DisOpPunchKit") &&
        HasValue(options, values, "OpStreamPunch", "OpStreamPunch1")) {
        // For MatchB layouts this answer is final; other layouts go on to the rules below the
        // branch.
        if (MatchB(p.layout)) return In(out, P3) ? 0 : 1;
    } else {
        if (In(out, P4) && (p.t == 1000 || p.t == 1040)) return 0;
        if (In(out, P5) && p.t == 1000) return 0;
        if (In(out, P3) && p.t == 1296) return 0;
    }
    // Must stand before the MatchA rule, which returns either way: a layout can satisfy both, and
    // A4Tab is not in P6, so it would get 1 there.
    if (MatchF(p.layout) && In(out, P2)) return 0;
    if (MatchA(p.layout)) return In(out, P6) ? 0 : 1;
    if (MatchB(p.layout) && u != 358 && In(out, P7)) return 0;
    // MatchE differs from MatchB in seven layouts, so this is not a repeat of the test above. It
    // applies only when stapling is on as well.
    if (MatchE(p.layout) && u != 358 && o->bStaple) return In(out, P8) ? 0 : 1;
    return 1;
}

DD_EXPORT LONG WINAPI DDProc_Chk_AvailableStaple(const void* page, LONG trigger, LONG, LONG previousOutPaper) {
    const OEMDEV* o = SettingsOf(page);
    if (!o) return 1;
    const Papers p = PapersOf(o, trigger, 0, previousOutPaper);
    const char* out = p.out.text;
    // True when the output was just changed away from a size in P10.
    const bool fromOutput = In(p.r.text, P10) && p.t == 1040;
    if (MatchD(p.layout) && o->bStaple) return 0;
    // Must come before the final return, which would give 1 for these tab papers.
    if (MatchF(p.layout) && In(out, P2)) return 0;
    if (fromOutput && In(out, P11) && o->bLayout) return 1;
    if (fromOutput && In(p.orig.text, P2) && p.u == 358) return 1;
    if (fromOutput && o->bLayout && In(p.q.text, P12)) return 1;
    if (In(out, P2) && p.u == 358 && o->bLayout) return 1;
    // When no earlier rule has answered, only JpnPostcard is refused; an unknown paper has an
    // empty name and gets 1.
    return In(out, P9) ? 0 : 1;
}

// Runs the numbered steps in order and stops at the first that answers. The helpers return kGoOn
// when they have nothing to say, so their result must be checked before it is returned.
DD_EXPORT LONG WINAPI DDProc_Chk_ChangeMessage_Staple(const void* page, LONG trigger, LONG previousPaper,
                                                      LONG previousOutPaper, LONG) {
    const OEMDEV* o = SettingsOf(page);
    if (!o) return 1;
    const Papers p = PapersOf(o, trigger, previousPaper, previousOutPaper);
    const char* out = p.out.text;
    if ((MatchD(p.layout) && o->bStaple) || o->bMusenToji) return 0;
    LONG r = LinkedPaperSteps(p);
    if (r != kGoOn) return r;
    if (LinkedBeforeSteps(p)) return 0;
    if (p.previousOut == 358 && In(p.orig.text, P13) && p.t == 1040 && AnyOf(out, {P17, P18, P7})) return 0;
    if ((r = OutputChangeSteps(p)) != kGoOn) return r;
    // The next three rules concern an output change made while bLayout is on. From OutA3 to
    // 5half8half, for example, r is in P19 and out in P11, which gives 0.
    const bool laidOut = o->bLayout && p.t == 1040;
    if (In(p.r.text, P19) && laidOut && AnyOf(out, {P11, P7})) return 0;
    if (In(p.r.text, P20) && laidOut && In(out, P7)) return 1;
    if (In(p.r.text, P10) && laidOut && In(out, P16)) return 0;
    if ((r = OriginalChangeSteps(p)) != kGoOn) return r;
    return 1;
}

// Each rule here answers 0 and only the end answers 1, so a new rule that answers 1 would make the
// order matter.
DD_EXPORT LONG WINAPI DDProc_Chk_ChangeMessage_Punch(const void* page, LONG trigger, LONG previousPaper,
                                                     LONG previousOutPaper) {
    const OEMDEV* o = SettingsOf(page);
    if (!o) return 1;
    const Papers p = PapersOf(o, trigger, previousPaper, previousOutPaper);
    const char* out = p.out.text;
    // Unlike the staple message, this depends on nLayoutMode and not on MatchD with bStaple.
    if ((o->bLayout && o->nLayoutMode) || o->bMusenToji) return 0;
    LONG r = LinkedPaperSteps(p);
    if (r != kGoOn) return r;
    if (LinkedBeforeSteps(p)) return 0;
    if (p.previousOut == 358 && In(p.orig.text, P13) && p.t == 1040 && In(out, P17)) return 0;
    // Does not apply when the output code has its own name in P21: with output OutA4, out is A4
    // but q is listed, so the check goes on.
    if (MatchA(p.layout) && In(out, P13) && !In(p.q.text, P21)) return 0;
    if (MatchD(p.layout) && In(out, P14)) return 0;
    // Papers in P15 count with any output code, those in P22 only when the output is not 358.
    if (MatchG(p.layout) && (In(out, P15) || (In(out, P22) && p.u != 358))) return 0;
    if ((r = OutputChangeSteps(p)) != kGoOn) return r;
    const bool laidOut = o->bLayout && p.t == 1040;
    if (In(p.r.text, P10) && laidOut && In(out, P16)) return 0;
    // The list is P14 here where the staple message has P11: A5 counts, B5W and B5W_ISO do not.
    if (In(p.r.text, P19) && laidOut && AnyOf(out, {P14, P7})) return 0;
    if (p.previousOut == 358 && In(p.orig.text, P13) && p.t == 1040 && In(out, P7)) return 0;
    if ((r = OriginalChangeSteps(p)) != kGoOn) return r;
    return 1;
}

// Returns 1 when the weight may not be used from that source and 0 when it may. message is written
// only when a number applies, so the caller must set it beforehand.
DD_EXPORT LONG WINAPI DDProc_CheckStopEntryPaper(LONG weight, LONG source, LONG control, LONG kind, LONG* message,
                                                 LONG perfectBinding, LONG weightUnit) {
    // Only the low 16 bits count, the weight unsigned and the source signed.
    const LONG e = static_cast<WORD>(weight), f = static_cast<SHORT>(source);
    const LONG unit = static_cast<BYTE>(weightUnit);
    if (!OneOf(control, {IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST,
                         IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_LIST, IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST,
                         IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST}) ||
        e == 0)
        return 0;
    const bool trayControl = control != IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_LIST;
    // An inserter source is stopped whatever the weight, except on the perfect binder's own tray
    // list. The tests below are skipped once this is set.
    bool stopped = trayControl && IsInserterTray(f);
    if (!stopped && static_cast<BYTE>(perfectBinding) &&
        (control == IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST ||
         control == IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST)) {
        if (OneOf(e, {259, 260, 261})) return 0;
        // Kind 1 with unit 2, for example, reports 489. A kind without a number still stops the
        // paper and leaves message alone.
        const LONG m = kind == 1 ? WeightUnitMessage(477, unit) : kind == 3 ? 643 : kind == 4 ? 640 : 0;
        if (message && m > 0) *message = m;
        return 1;
    }
    if (!stopped && trayControl) {
        // Weight 267 is stopped from every source but 260 and 263; other weights pass.
        if (f == 260 || f == 263 || e != 267) return 0;
        stopped = true;
    }
    if (!stopped) {  // control 3017, the perfect binder's tray
        // Either a listed source or a weight from 261 to 264 is enough to pass.
        if ((f >= 21 && f <= 25) || f == 31 || (e >= 261 && e <= 264)) return 0;
    }
    LONG m = 0;
    if (kind == 1) {
        if (control == IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST && IsInserterTray(f))
            m = 699;
        else if (control == IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_LIST)
            m = WeightUnitMessage(698, unit);
        else
            m = 664;
    } else if (kind == 2) {
        m = 640;
    } else if (kind == 3 && control == IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST) {
        m = 643;
    }
    if (message && m > 0) *message = m;
    return 1;
}

DD_EXPORT LONG WINAPI DDProc_CheckPPSSettingChangeCBTray(LONG control) {
    // The argument is tested as a tray source, not as a control: 1001 to 1005 give 1.
    return IsInserterTray(static_cast<WORD>(control)) ? 1 : 0;
}

// Returns 1 when the cover tray must be refused. Outputs 1 to 4 describe the chosen tray, 5 to 8
// all trays together when none is usable, and first receives the usable tray. When 0 is returned,
// no output is written.
DD_EXPORT LONG WINAPI DDProc_CheckStopPBCoverTray(const void* page, const void* perPageList, LONG tray, LONG kind,
                                                  LONG control, LONG* out1, LONG* out2, LONG* out3, LONG* out4,
                                                  LONG* out5, LONG* out6, LONG* out7, LONG* out8, LONG count,
                                                  LONG* first) {
    const OEMDEV* o = SettingsOf(page);
    if (!o || !o->bPerfectBinding) return 0;
    const LONG n = static_cast<BYTE>(tray);
    const WORD id = static_cast<WORD>(control);
    TrayConditions c;
    if (id == IDC_MEDIA_TYPE_WEIGHT_LIST || id == IDC_MEDIA_TYPE_HOLE_LIST) {
        if (n < 1 || n > 20) return 0;
        c = ConditionsOf(o, perPageList, n);
        if (!c.Any()) return 0;
    } else if (id == IDC_PERFECT_BINDING_PB_COVER_MODE_LIST) {
        // A change of cover mode names no single tray to examine, so every condition is reported.
        c.m = c.h = c.u = c.s = true;
    } else {
        return 0;
    }
    // 31 means that no usable tray was found. The loop ends before count, so trays 1 to count - 1
    // are tried.
    LONG usable = 31;
    TrayConditions any;
    for (LONG t = 1; t < count; ++t) {
        const TrayConditions ct = ConditionsOf(o, perPageList, t);
        if (!ct.Any()) {
            usable = t;
            break;
        }
        // Gathers the objections of the trays passed over; the total is used only if the loop
        // finds no usable tray.
        any.m |= ct.m;
        any.h |= ct.h;
        any.u |= ct.u;
        any.s |= ct.s;
    }
    if (id == IDC_PERFECT_BINDING_PB_COVER_MODE_LIST) {
        if (kind == 6 || kind == 1) {
            // For kinds 1 and 6 one usable tray is enough to allow the mode. Other kinds stop only
            // when the tray is outside 1 to 20 and nCoverMode is not 1.
            if (usable != 31) return 0;
        } else if (!((n < 1 || n > 20) && o->nCoverMode != 1)) {
            return 0;
        }
    }
    Put(first, usable);
    const LONG unit = o->byMediaWeightUnit;
    const LONG weightMessage = WeightUnitMessage(698, unit);
    // Kind 1 names each condition; kind 2 the tray to use instead (or that none is left).
    auto report = [&](const TrayConditions& holds, LONG* weight, LONG* punched, LONG* perPage, LONG* type, LONG other) {
        // The targets run weight, punched, per-page use, type, so out3 takes u and out4 takes s. A
        // kind other than 1 or 2 writes 0 for each condition that holds.
        if (holds.m) Put(weight, kind == 1 ? weightMessage : other);
        if (holds.h) Put(punched, kind == 1 ? 737 : other);
        if (holds.s) Put(type, kind == 1 ? 816 : other);
        if (holds.u) Put(perPage, kind == 1 ? 791 : other);
    };
    // For kind 2 the message names the tray to use: usable tray 2 gives 654, and 31 is turned into
    // 0, which has no message.
    report(c, out1, out2, out3, out4, kind == 2 ? CoverTrayMessage(usable == 31 ? 0 : usable) : 0);
    if (usable == 31) report(any, out5, out6, out7, out8, kind == 2 && o->nCoverMode != 1 ? 661 : 0);
    return 1;
}

// Turns the chosen tray unit into a limit. A missing option, an unset value or an unknown name
// gives 0.
DD_EXPORT LONG WINAPI DDProc_lGetMaxCheckValue(const DeviceOptionRow* options, const DEVOPTION* values) {
    const DeviceOptionRow* row = FindOption(options, "OpInTrayUnit", true);
    if (!row) return 0;
    const Name v = SelectedValue(options, row, values);
    if (NoCase(v.text, "DisOpInTrayUnit")) return 3;
    if (NoCase(v.text, "OpInTrayUnit1") || NoCase(v.text, "OpInTrayUnit2")) return 6;
    if (NoCase(v.text, "OpInTrayUnit3") || NoCase(v.text, "OpInTrayUnit4")) return 9;
    if (NoCase(v.text, "OpInTrayUnit5")) return 21;
    return 0;
}

namespace {

// These are the Windows DeviceCapabilities indexes DC_BINS, DC_DUPLEX, DC_BINNAMES and DC_STAPLE.
constexpr WORD kBins = 6, kDuplex = 7, kBinNames = 12, kStaple = 30;
// DC_BINNAMES returns fixed slots of 24 characters, so this width is part of the interface.
constexpr size_t kBinNameChars = 24;

// A tray is listed unless the device options have "Op" + its name and that option is set to a value
// other than the installed one.
bool TrayInstalled(const DeviceOptionRow* options, const DEVOPTION* values, const InTrayItem& tray) {
    // Holds "Op", the whole name field and a NUL, so the name field may take at most 37 bytes.
    char name[40] = "Op";
    std::memcpy(name + 2, tray.szName, sizeof tray.szName);
    name[2 + sizeof tray.szName] = 0;
    const DeviceOptionRow* row = FindOption(options, name, true);
    if (!row) return true;
    const Name v = SelectedValue(options, row, values);
    // "EnaOpInTray" has 11 characters, so the tray number after it is cut off and one comparison
    // serves each tray. An unset value is empty and hides the tray.
    char head[12] = {};
    std::memcpy(head, v.text, 11);
    return NoCase(head, "EnaOpInTray");
}

}  // namespace

DD_EXPORT BOOL WINAPI DDProc_DeviceCapabilities(const ModelData* model, const DeviceOptionRow* options, const OEMDEV*,
                                                const DEVOPTION* devOption, WORD capability, void* output,
                                                LONG* count) {
    switch (capability) {
        case kBins:
        case kBinNames: {
            // Both the running count and the slot to write, so codes and names come out in the
            // same order. With a null output the trays are only counted, which lets a caller size
            // its buffer first.
            LONG listed = 0;
            for (const InTrayItem* t = model ? model->pInTray : nullptr; t && t->szName[0]; ++t) {
                if (!TrayInstalled(options, devOption, *t)) continue;
                if (output && capability == kBins) {
                    const WORD code = static_cast<WORD>(t->nValue);
                    std::memcpy(static_cast<BYTE*>(output) + listed * sizeof code, &code, sizeof code);
                } else if (output) {
                    WCHAR entry[kBinNameChars] = {};
                    // Copies at most 23 characters into a zeroed entry, so a longer name is cut
                    // and still ends in a NUL.
                    for (size_t i = 0; i + 1 < kBinNameChars && t->szText[i]; ++i) entry[i] = t->szText[i];
                    std::memcpy(static_cast<WCHAR*>(output) + listed * kBinNameChars, entry, sizeof entry);
                }
                ++listed;
            }
            // Without a model the count is 0 and the call still succeeds.
            Put(count, listed);
            return TRUE;
        }
        case kDuplex: Put(count, 1); return TRUE;
        case kStaple: {
            const DeviceOptionRow* row = FindOption(options, "OpStaplerUnit", true);
            // An option that exists but has no value set counts as fitted, since only
            // "DisOpStaplerUnit" turns it off.
            const bool on = row && !NoCase(SelectedValue(options, row, devOption).text, "DisOpStaplerUnit");
            Put(count, on ? 1 : 0);
            return TRUE;
        }
        // An unsupported capability leaves count and output untouched.
        default: return FALSE;
    }
}

// The constraint engine keeps its own feature table and value binding for every feature.
DD_EXPORT LONG WINAPI DDProc_FeatureNameItemTable(const void*, const void*, const void*, const void*) { return 0; }
DD_EXPORT LONG WINAPI DDProc_FeatureNameValuePtr(const void*, const void*, const void*, const void*) { return 0; }
DD_EXPORT LONG WINAPI SetChildInfo(const void*, const void*, const void*, const void*) { return 0; }
