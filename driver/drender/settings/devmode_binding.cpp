// The binding position of the job against the orientation and duplex an application asks for, and
// the duplex value the standard DEVMODE reports back.
#include "devmode_normalize.h"
#include "model_data.h"
#include "model_lookups.h"
#include "rdr_helpers.h"
#include "setting_kinds.h"

namespace {

// N-up kinds whose sheet is turned against the page.
bool Turned(BYTE kind) { return kind == NupKind_2up || kind == NupKind_6up; }

// Returns TRUE only when the stored value really changes, so callers can pass the result on as
// their own "changed" answer.
BOOL SetBinding(OEMDEV* s, BYTE to) {
    if (s->nBinding == to) return FALSE;
    s->nBinding = to;
    return TRUE;
}

// The flip of a side or top binding when the page is turned (portrait is 1, landscape 2).
BOOL FlipBinding(OEMDEV* s, LONG orientation) {
    if (s == nullptr || s->nBinding == BindingPosition_AutoBinding) return FALSE;
    const BYTE kind = Rdr_LayoutKind(s);
    if (kind > NupKind_16up) return FALSE;
    const BYTE b = s->nBinding;
    // Turned kinds swap the two tests: a left binding moves to the top for a plain landscape page,
    // but for a 2-up sheet it does so in portrait. An orientation other than 1 or 2 matches
    // neither test and keeps the binding.
    const bool sideToTop = Turned(kind) ? orientation == 1 : orientation == 2;
    const bool topToSide = Turned(kind) ? orientation == 2 : orientation == 1;
    if (sideToTop && (b == BindingPosition_LeftBinding || b == BindingPosition_RightBinding))
        return SetBinding(s, BindingPosition_TopBinding);
    // The right side is not remembered: right turned to top and back again ends as left.
    if (topToSide && b == BindingPosition_TopBinding) return SetBinding(s, BindingPosition_LeftBinding);
    return FALSE;
}

}  // namespace

BOOL Rdr_AdjustBindingForApp(OEMDEV* s, LONG appOrientation) { return FlipBinding(s, appOrientation); }

BOOL Rdr_AdjustBindingForDocument(OEMDEV* s) { return s != nullptr && FlipBinding(s, s->nOrientation); }

// Switches the job to duplex and returns TRUE if either the duplex value or the binding changed.
// The duplex value is written even when the binding is then left alone.
BOOL Rdr_ResolveBindingForDuplex(const ModelData* model, OEMDEV* s, LONG appOrientation, LONG duplexKind) {
    if (s == nullptr) return FALSE;
    BOOL changed = s->nDuplex != PrintKind_Duplex;
    s->nDuplex = PrintKind_Duplex;
    if (s->nBinding != BindingPosition_AutoBinding) return changed;
    const BYTE kind = Rdr_LayoutKind(s);
    const bool plain = kind == 0 || kind == NupKind_4up || kind == NupKind_9up || kind == NupKind_16up;
    if ((!plain && !Turned(kind)) || (duplexKind != 2 && duplexKind != 3) ||
        (appOrientation != 1 && appOrientation != 2))
        return changed;
    // Rule A: a turned sheet without combination, or a plain one with it; rule B the other two.
    const bool ruleA = s->bLayout ? plain : Turned(kind);
    // The automatic position each rule turns, for kind 3 portrait, 3 landscape, 2 portrait, 2 landscape.
    constexpr LONG kSide = BindingPosition_LeftBinding, kTop = BindingPosition_TopBinding;
    static constexpr LONG kTurnedFrom[2][4] = {{kTop, kSide, kSide, kTop}, {kSide, kTop, kTop, kSide}};
    // For example, a plain kind without bLayout uses row 1; kind 3 in portrait is column 0, so an
    // automatic left binding is the one to turn, and it becomes top.
    const LONG from = kTurnedFrom[ruleA ? 0 : 1][(duplexKind == 3 ? 0 : 2) + (appOrientation == 1 ? 0 : 1)];
    const LONG c = Rdr_ResolveAutoBinding(model, Rdr_ResolveOutputPaperCode(s),
                                          Rdr_SheetOrientation(model, s->nOrientation, s), s);
    // Any other automatic position needs no turn, so the setting stays automatic.
    if (c != from) return changed;
    // SetBinding stands first because a true left operand would skip the write.
    return SetBinding(s, from == kTop ? kSide : kTop) || changed;
}

// Rdr_NormalizeDevMode also calls this for one-sided requests; a duplexKind of 1 fails the first
// check and leaves the binding untouched.
BOOL Rdr_SetBindingForDuplexKind(OEMDEV* s, LONG duplexKind) {
    if (s == nullptr || (duplexKind != 2 && duplexKind != 3)) return FALSE;
    const BYTE kind = Rdr_LayoutKind(s);
    if (kind > NupKind_16up || (s->nOrientation != 1 && s->nOrientation != 2)) return FALSE;
    bool portrait = s->nOrientation == 1;
    if (Turned(kind)) portrait = !portrait;
    const BYTE first = duplexKind == 2 ? (portrait ? BindingPosition_LongEdgeLeft : BindingPosition_LongEdgeTop)
                                       : (portrait ? BindingPosition_ShortEdgeTop : BindingPosition_ShortEdgeLeft);
    // The value right after first counts as the same edge, so an existing choice of it is kept;
    // this relies on the numeric order of the BindingPosition values.
    if (s->nBinding == first || s->nBinding == first + 1) return FALSE;
    return SetBinding(s, first);
}

BOOL Rdr_DuplexFromSettings(const ModelData* model, DEVMODEW* dm, const OEMDEV* s) {
    if (dm == nullptr || s == nullptr) return FALSE;
    const short before = dm->dmDuplex;
    // Simplex wins over bMusenToji, and bMusenToji wins over the feed test. An nDuplex matching no
    // branch leaves dmDuplex as it was.
    if (s->nDuplex == PrintKind_Simplex)
        dm->dmDuplex = 1;
    else if (Rdr_IsBookletKind(s->nDuplex) || s->bMusenToji)
        dm->dmDuplex = 2;
    else if (s->nDuplex == PrintKind_Duplex)
        dm->dmDuplex = Rdr_FeedMatchesOrientation(model, s->nOrientation, s) ? 2 : 3;
    return dm->dmDuplex != before;
}

BOOL Rdr_SetDmDuplex(const ModelData* model, DEVMODEW* dm, const OEMDEV* s) {
    if (dm == nullptr || s == nullptr) return FALSE;
    // Without BindingEdge, or without a model, the other mapping decides. The one below ignores
    // bMusenToji and reports 1 for an nDuplex that is neither duplex nor booklet.
    if (model == nullptr || !model->BindingEdge) return Rdr_DuplexFromSettings(model, dm, s);
    const short before = dm->dmDuplex;
    if (s->nDuplex == PrintKind_Duplex)
        dm->dmDuplex = Rdr_FeedMatchesOrientation(model, s->nOrientation, s) ? 2 : 3;
    else if (Rdr_IsBookletKind(s->nDuplex))
        dm->dmDuplex = 2;
    else
        dm->dmDuplex = 1;
    return dm->dmDuplex != before;
}
