// The setting normalisers: settings whose values mean something only for a given orientation, N-up
// state, binding edge or model are moved to the value that means the same under the new conditions.
// Each returns 1 when it changed its setting.
#include <cstring>

#include "base/devmode_merge.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "base/settings_normalizers.h"
#include "base/sheet_layout_rules.h"
#include "settings/host_items.h"
#include "settings/model_values.h"
#include "win/compstui.h"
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

BOOL NormalizeSessionBinding(const ModelData* model, SheetPage* pageParam) {
    OEMDEV* o = GetDocSettings(pageParam);
    return model && model->BindingEdge && o ? NormalizeBinding(model, o) : FALSE;
}

// ---- the host's option items (contexts a host built, kinds 1 and 2) ----

namespace {

// The driver lays out and prints both sides itself: a spool item of the host that would do it again
// goes back to its first choice (one page per sheet, one-sided), and the host hears of it.
BOOL ResetSpoolItem(PCPSUIHOSTITEMS host, POPTITEM item) {
    if (!host || !item || item->Sel == 0) return FALSE;
    const LONG old = item->Sel;
    item->Sel = 0;
    PlatReportHostItem(host, item, old, CPSUICB_REASON_SEL_CHANGED);
    return TRUE;
}

PCPSUIHOSTITEMS SpoolItemsOf(SheetPage* pageParam) {
    const SheetSession* s = pageParam ? SessionOf(pageParam) : nullptr;
    return s ? PlatHostSpoolItems(s) : nullptr;
}

}  // namespace

BOOL ResetSpoolLayoutSetting(PCPSUIHOSTITEMS host) { return host ? ResetSpoolItem(host, host->pSpoolLayout) : FALSE; }
BOOL ResetSpoolDuplexSetting(PCPSUIHOSTITEMS host) { return host ? ResetSpoolItem(host, host->pSpoolDuplex) : FALSE; }

BOOL ResetSessionLayout(SheetPage* pageParam) { return ResetSpoolLayoutSetting(SpoolItemsOf(pageParam)); }
BOOL ResetSessionDuplex(SheetPage* pageParam) { return ResetSpoolDuplexSetting(SpoolItemsOf(pageParam)); }

PCPSUIHOSTITEMS HostItemsOf(SheetPage* pageParam) {
    const SheetSession* s = pageParam ? SessionOf(pageParam) : nullptr;
    return s ? PlatHostContextItems(s) : nullptr;
}

BOOL IsHostBuiltContext(SheetPage* pageParam) {
    const SheetSession* s = pageParam ? SessionOf(pageParam) : nullptr;
    const BYTE kind = s ? PlatHostContextKind(s) : 0;
    return kind == CPSUI_HOST_CONTEXT_KIND_1 || kind == CPSUI_HOST_CONTEXT_KIND_2;
}

namespace {

// One road for every report: the item found, its new selection, the host told when it changed.
BOOL ReportSel(SheetPage* pageParam, WORD id, BOOL byNameId, LONG sel) {
    PCPSUIHOSTITEMS host = HostItemsOf(pageParam);
    POPTITEM item = host ? PlatFindHostItem(host, id, byNameId) : nullptr;
    if (!item || sel < 0) return FALSE;
    const LONG old = item->Sel;
    item->Sel = sel;
    if (old != sel) PlatReportHostItem(host, item, old, CPSUICB_REASON_SEL_CHANGED);
    return TRUE;
}

}  // namespace

BOOL SelectHostItemParam(SheetPage* pageParam, DWORD item, LPCWSTR value) {
    PCPSUIHOSTITEMS host = HostItemsOf(pageParam);
    const POPTITEM found = host ? PlatFindHostItem(host, static_cast<WORD>(item), FALSE) : nullptr;
    if (!found || !value || (!IS_INTRESOURCE(value) && !value[0])) return FALSE;
    return ReportSel(pageParam, static_cast<WORD>(item), FALSE, PlatFindHostItemParam(found, value));
}

BOOL SelectLastFormItem(SheetPage* pageParam) {
    PCPSUIHOSTITEMS host = HostItemsOf(pageParam);
    const POPTITEM form = host ? PlatFindHostItem(host, DMPUB_FORMNAME, FALSE) : nullptr;
    if (!form || !form->pOptType || form->pOptType->Count == 0) return FALSE;
    return ReportSel(pageParam, DMPUB_FORMNAME, FALSE, form->pOptType->Count - 1);
}

BOOL SetHostItemSel(SheetPage* pageParam, DWORD item, LONG sel) {
    return ReportSel(pageParam, static_cast<WORD>(item), FALSE, sel);
}

BOOL SetHostItem464Sel(SheetPage* pageParam, LONG sel) { return ReportSel(pageParam, 464, TRUE, sel); }

BOOL SetCollateCheck(SheetPage* pageParam, DWORD item, BOOL on) {
    PCPSUIHOSTITEMS host = HostItemsOf(pageParam);
    POPTITEM copies = host ? PlatFindHostItem(host, static_cast<WORD>(item), FALSE) : nullptr;
    if (!copies) return FALSE;
    const DWORD before = copies->Flags;
    copies->Flags = on ? before | OPTIF_ECB_CHECKED : before & ~static_cast<DWORD>(OPTIF_ECB_CHECKED);
    if (copies->Flags != before) PlatReportHostItem(host, copies, copies->Sel, CPSUICB_REASON_ECB_CHANGED);
    return TRUE;
}

// A sheet of the user-interface core keeps its changes in its own record: only a host hears the apply.
void NotifyHostChanged(SheetPage* pageParam, LONG reason) {
    if (PCPSUIHOSTITEMS host = HostItemsOf(pageParam)) PlatReportHostApply(host, static_cast<WORD>(reason));
}

BOOL NormalizeDocSettings(const ModelData* model, SheetPage* pageParam, OEMDEV* buffer) {
    OEMDEV* own = GetDocSettings(pageParam);
    if (!pageParam || !buffer || !own) return FALSE;
    const bool other = buffer != own;
    OEMDEV saved;
    std::memcpy(&saved, own, sizeof saved);
    if (other) std::memcpy(own, buffer, sizeof(OEMDEV));
    BOOL changed = BringToModelValues(model, own);
    // The host's spool items are not reset here: a preset compared or applied would change the host
    // unseen; the pages reset them when they open or are shown, and tell the sheet.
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
