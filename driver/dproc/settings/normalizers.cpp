// The setting normalisers: settings whose values mean something only for a given orientation, N-up
// state, binding edge or model are moved to the value that means the same under the new conditions.
// Each returns 1 when it changed its setting.
#include <cstring>

#include "dproc_internal.h"
#include "model_data.h"
#include "framework/page_neighbours.h"
#include "sheet_session.h"

namespace {

// The binding table of four-edge models: the position for layout direction kinds 0 and 1.
constexpr BYTE kFourEdge[8][2] = {{0, 2}, {1, 3}, {0, 2}, {1, 3}, {6, 4}, {7, 5}, {6, 4}, {7, 5}};

// Finishing rows (staple, hole punch): 288 bytes, the value at 36, a column per binding position 15 to
// 17 with its flag at 240 + 16 n and its value 8 bytes behind the flag.
bool FinishingReplacement(const FinishingItem* rows, LONG setting, LONG position, BYTE& value) {
    if (!rows || position < 15 || position > 17) return false;
    for (const FinishingItem* r = rows; r->szName[0]; ++r) {
        if (r->nValue != setting) continue;
        const BYTE* row = reinterpret_cast<const BYTE*>(r);
        const size_t flagAt = 240 + 16 * static_cast<size_t>(position - 15);
        DWORD flag;
        std::memcpy(&flag, row + flagAt, sizeof flag);
        if (!flag) return false;
        value = row[flagAt + 8];
        return true;
    }
    return false;
}

}  // namespace

BOOL NormalizeBinding(const ModelData* model, OEMDEV* o) {
    const BYTE before = o->nBinding;
    if (model && model->BindingEdge) {
        const LONG kind = GetLayoutDirectionKind(o);
        if (kind < 0) return FALSE;
        o->nBinding = before < 8 ? kFourEdge[before][kind] : (kind == 0 ? 0 : 2);
    } else if (before < 14 || before > 17) {
        o->nBinding = 14;
    }
    return o->nBinding != before;
}

BOOL NormalizePageLayout(OEMDEV* o) {
    const BYTE v = o->nPageLayout;
    BYTE after = v;
    switch (GetLayoutSideKind(o)) {
        case 0: after = v <= 1 ? v : v == 3 ? 1 : 0; break;
        case 1: after = v == 2 || v == 3 ? v : v == 1 ? 3 : 2; break;
        case 2: after = v >= 4 && v <= 7 ? v : 4; break;
        default: break;
    }
    o->nPageLayout = after;
    return after != v;
}

BOOL NormalizeStaplePosition(const ModelData* model, OEMDEV* o) {
    if (!model) return FALSE;
    BYTE value;
    if (!FinishingReplacement(model->pStaple, o->nStapleMode, GetFeedDirection(model, o->nOrientation, o), value))
        return FALSE;
    const BYTE before = o->nStapleMode;
    o->nStapleMode = value;
    return value != before;
}

BOOL NormalizePunchPosition(const ModelData* model, OEMDEV* o) {
    if (!model) return FALSE;
    BYTE value;
    if (!FinishingReplacement(model->pHolePunch, o->nPunchNum, GetFeedDirection(model, o->nOrientation, o), value))
        return FALSE;
    const BYTE before = o->nPunchNum;
    o->nPunchNum = value;
    return value != before;
}

BOOL NormalizeEdgeByOrientation(OEMDEV* o) {
    const BYTE v = o->nBookletOrder;
    const bool portrait = o->nOrientation == 1;
    BYTE after = v;
    if (v < 1 || v > 4)
        after = portrait ? 1 : 3;
    else if (portrait && v >= 3)
        after = static_cast<BYTE>(v - 2);
    else if (!portrait && v <= 2)
        after = static_cast<BYTE>(v + 2);
    o->nBookletOrder = after;
    return after != v;
}

BOOL NormalizeSheetKindSetting(const ModelData* model, OEMDEV* o) {
    const BYTE v = o->nLayoutMode;
    BYTE after = v;
    if (GetPreviewSheetKind(model, o->nOrientation, o) == 1) {
        if (v == 2 || v == 3) after = static_cast<BYTE>(v + 2);
    } else if (v == 4 || v == 5) {
        after = static_cast<BYTE>(v - 2);
    }
    o->nLayoutMode = after;
    return after != v;
}

BOOL NormalizeSessionBinding(const ModelData* model, const void* pageParam) {
    OEMDEV* o = GetDocSettings(pageParam);
    return model && model->BindingEdge && o ? NormalizeBinding(model, o) : FALSE;
}

// Only host-built sessions (first byte not 0) reset spool settings, and this system builds none.
BOOL ResetSessionLayout(const void*) { return FALSE; }
BOOL ResetSessionDuplex(const void*) { return FALSE; }
BOOL SelectHostItemParam(const void*, DWORD, LPCWSTR) { return FALSE; }

// The host's option items and their changed mark belong to host-built contexts (first byte not 0), like
// the spool resets above; a sheet of the user-interface core keeps its changes in its own record, and
// this system builds no other kind with host items, so the notice ends here.
void NotifyHostChanged(const void*, LONG) {}

BOOL NormalizeDocSettings(const ModelData* model, const void* pageParam, OEMDEV* buffer) {
    OEMDEV* own = GetDocSettings(pageParam);
    if (!pageParam || !buffer || !own) return FALSE;
    const bool other = buffer != own;
    OEMDEV saved;
    std::memcpy(&saved, own, sizeof saved);
    if (other) std::memcpy(own, buffer, sizeof(OEMDEV));
    BOOL changed = BringToModelValues(model, own);
    changed |= ResetSessionLayout(pageParam);
    changed |= ResetSessionDuplex(pageParam);
    changed |= NormalizeSessionBinding(model, pageParam);
    changed |= NormalizePageLayout(own);
    changed |= NormalizeStaplePosition(model, own);
    changed |= NormalizeEdgeByOrientation(own);
    changed |= NormalizeSheetKindSetting(model, own);
    WCHAR name[MAX_PATH] = {};
    const HANDLE printer = GetSessionPrinter(pageParam);
    if (printer && GetPrinterName(printer, name, MAX_PATH) && IsMonoDriver(printer, name)) SetMonoDefaults(own);
    if (other) {
        std::memcpy(buffer, own, sizeof(OEMDEV));
        std::memcpy(own, &saved, sizeof saved);
    }
    return changed;
}
