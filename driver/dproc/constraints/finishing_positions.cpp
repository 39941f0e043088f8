// Staple and punch positions against the binding position. A position on the binding edge's
// opposite side (or across it) cannot be bound: its item is marked so that the lists show it as
// restricted; a few feed-direction cases mark the two-staple and punch items of one edge as well.
#include "sheet_session.h"
#include "constraints/finishing_positions.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "constraints/constraint_engine.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"
#include "framework/preview/preview_pane.h"
#include "framework/preview/sheet_geometry.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"

namespace {

// Marks each row whose name equals the given one; the first row with an empty name ends the walk,
// and a null list does nothing. It assigns 1 rather than adding a bit, so the field holds exactly
// 1 afterwards, whatever MarkByTable put there before.
template <typename Item>
void MarkNamed(Item* list, const char* name) {
    for (Item* item = list; item && item->szName[0]; ++item)
        if (std::strncmp(item->szName, name, 32) == 0) item->nValueHigh = 1;
}

template <typename Item>
void MarkByTable(Item* list, BOOL punch, LONG binding) {
    for (Item* item = list; item && item->szName[0]; ++item) {
        char name[33] = {};
        // A name may fill all 32 bytes without a closing zero; the zeroed 33rd byte of the buffer
        // ends it.
        std::memcpy(name, item->szName, 32);
        const LONG mark = BuiltInFinishingMark(punch, name, binding);
        // Marks are ORed in, so they pile up over passes until ClearFinishingMarks runs; a zero or
        // negative answer leaves the row as it was.
        if (mark > 0) item->nValueHigh |= mark;
    }
}

// The feed-direction rules: orientation, input-tray profile feed direction and stored binding
// position name the edge whose items are marked.
struct EdgeRule {
    BYTE orientation, feed, binding;
    char edge;  // 'L', 'R' or 'T'
};
// Equal orientation and feed go with bindings 15 and 16, unequal ones with 17. No triple occurs
// twice, so at most one rule fires: orientation 1, feed 1, binding 16 gives 'R' and marks
// "TwoStaplesRight".
constexpr EdgeRule kStapleRules[] = {{1, 2, 17, 'T'}, {1, 1, 15, 'L'}, {1, 1, 16, 'R'},
                                     {2, 2, 15, 'L'}, {2, 2, 16, 'R'}, {2, 1, 17, 'T'}};
constexpr EdgeRule kPunchRules[] = {{1, 2, 17, 'T'}, {2, 1, 17, 'T'}, {1, 1, 15, 'L'},
                                    {2, 2, 15, 'L'}, {1, 1, 16, 'R'}, {2, 2, 16, 'R'}};

const char* EdgeName(char edge) { return edge == 'L' ? "Left" : edge == 'R' ? "Right" : "Top"; }

// True as soon as one row with one of the names carries a mark. An absent list or name gives
// false, which the callers below turn into "unrestricted".
bool BuiltinRowMarked(const char* list, std::initializer_list<const char*> names) {
    for (const OptionItem* row = FindBuiltinOptionList(list); row && row->szName[0]; row = NextOptionItem(row))
        for (const char* name : names)
            if (SameTextNoCase(row->szName, name) && row->nValueHigh) return true;
    return false;
}

}  // namespace

void ClearFinishingMarks(ModelData* m) {
    if (!m) return;
    for (FinishingItem* item = m->pStaple; item && item->szName[0]; ++item) item->nValueHigh = 0;
    for (FinishingItem* item = m->pHolePunch; item && item->szName[0]; ++item) item->nValueHigh = 0;
}

void MarkFinishingPositionsOf(ModelData* m, const OEMDEV* o) {
    // A model with BindingEdge set gets no marks here, and marks it already has stay.
    if (!m || !o || m->BindingEdge) return;
    // The table pass uses this computed edge, while the edge rules below compare the stored
    // o->nBinding.
    const LONG p = GetBindingEdge(m, o->nOrientation, o);
    const BYTE feed = static_cast<BYTE>(o->InTrayPPFValue.nPPFFeedDirection);
    MarkByTable(m->pStaple, FALSE, p);
    if (o->bStaple == 1)
        for (const EdgeRule& r : kStapleRules)
            if (o->nOrientation == r.orientation && feed == r.feed && o->nBinding == r.binding) {
                char name[32];
                std::snprintf(name, sizeof name, "TwoStaples%s", EdgeName(r.edge));
                MarkNamed(m->pStaple, name);
            }
    MarkByTable(m->pHolePunch, TRUE, p);
    if (o->bPunch == 1)
        for (const EdgeRule& r : kPunchRules)
            if (o->nOrientation == r.orientation && feed == r.feed && o->nBinding == r.binding)
                for (const char* count : {"Two", "Three", "Four", "Stream"}) {
                    // Orientation 2, feed 1, binding 17 marks "TwoHolesTop", "ThreeHolesTop",
                    // "FourHolesTop" and "StreamHolesTop".
                    char name[32];
                    std::snprintf(name, sizeof name, "%sHoles%s", count, EdgeName(r.edge));
                    MarkNamed(m->pHolePunch, name);
                }
}

LONG MarkFinishingPositions(HWND page, SheetPage* param) {
    // The marks are written into the shared model's own rows, hence the cast. A null param gives
    // null settings: nothing is marked, but the preview is still refreshed.
    MarkFinishingPositionsOf(const_cast<ModelData*>(ProcModel()), param ? GetDocSettings(param) : nullptr);
    RefreshPreviewPane(page);
    return 1;
}

BOOL IsBookletUnrestricted() { return BuiltinRowMarked("DoubleSides", {"Booklet"}) ? FALSE : TRUE; }
BOOL IsBookletNoReductionUnrestricted() {
    return BuiltinRowMarked("DoubleSides", {"Booklet_Noreduction"}) ? FALSE : TRUE;
}
BOOL IsTiledLayoutUnrestricted() { return BuiltinRowMarked("Nup_op", {"2x2", "3x3", "4x4"}) ? FALSE : TRUE; }
