// Host-built sheet contexts: the head a host writes into a driver's sheet context, and the road by
// which the driver's pages report their choices to the host's option items.
#include <cstring>

#include "win/compstui.h"
#include "win/strings.h"

namespace {

// Ties a host's list of option items to a context buffer, so that code holding only the context
// can find the items and report changes. PlatInitHostSheetContext writes the head, and the readers
// check the kind byte and the item list before they return a pointer. The context stores only the
// pointer, so the host's list must outlive it. Reports mark the list as changed and then call the
// host's callback.
bool IsTextId(LPCWSTR p) { return reinterpret_cast<ULONG_PTR>(p) < 0x10000; }

bool ItemsWhole(const CPSUIHOSTITEMS* h) {
    return h && h->cbSize == sizeof(CPSUIHOSTITEMS) && (h->cOptItem == 0 || h->pOptItem);
}

// A host without a callback is answered with 0; the changed flags are set by then.
LONG Call(PCPSUIHOSTITEMS h, WORD reason, POPTITEM item, LONG oldSel) {
    if (!h->pfnCallBack) return 0;
    CPSUICBPARAM p{};
    p.cbSize = sizeof p;
    p.Reason = reason;
    p.hDlg = h->hDlg;
    p.pOptItem = h->pOptItem;
    p.cOptItem = h->cOptItem;
    p.pCurItem = item;
    p.OldSel = oldSel;
    p.UserData = h->UserData;
    return h->pfnCallBack(&p);
}

}  // namespace

WINPLAT_API BOOL WINAPI PlatInitHostSheetContext(void* pContext, SIZE_T cbContext, BYTE kind, PCPSUIHOSTITEMS pHost) {
    if (!pContext || cbContext < sizeof(CPSUIHOSTCONTEXTHEAD) || !ItemsWhole(pHost) ||
        (kind != CPSUI_HOST_CONTEXT_KIND_1 && kind != CPSUI_HOST_CONTEXT_KIND_2))
        return FALSE;
    CPSUIHOSTCONTEXTHEAD head{};
    head.dwKind = kind;
    head.pHostItems = pHost;
    // This overwrites the spool place in byte 1, so PlatSetHostSpoolPlace has to come afterwards.
    std::memcpy(pContext, &head, sizeof head);
    return TRUE;
}

WINPLAT_API BYTE WINAPI PlatHostContextKind(const void* pContext) {
    return pContext ? *static_cast<const BYTE*>(pContext) : 0;
}

WINPLAT_API PCPSUIHOSTITEMS WINAPI PlatHostContextItems(const void* pContext) {
    const BYTE kind = PlatHostContextKind(pContext);
    if (kind != CPSUI_HOST_CONTEXT_KIND_1 && kind != CPSUI_HOST_CONTEXT_KIND_2) return nullptr;
    PCPSUIHOSTITEMS h;
    // Copied out bytewise, so the context needs no particular alignment.
    std::memcpy(&h, static_cast<const BYTE*>(pContext) + CPSUI_HOST_ITEMS_OFFSET, sizeof h);
    return ItemsWhole(h) ? h : nullptr;
}

WINPLAT_API BOOL WINAPI PlatSetHostSpoolPlace(void* pContext, BYTE place) {
    if (!PlatHostContextItems(pContext) || (place != CPSUI_HOST_SPOOL_OWN && place != CPSUI_HOST_SPOOL_LINKED))
        return FALSE;
    static_cast<BYTE*>(pContext)[1] = place;
    return TRUE;
}

WINPLAT_API PCPSUIHOSTITEMS WINAPI PlatHostSpoolItems(const void* pContext) {
    PCPSUIHOSTITEMS h = PlatHostContextItems(pContext);
    if (!h) return nullptr;
    switch (static_cast<const BYTE*>(pContext)[1]) {
        case CPSUI_HOST_SPOOL_OWN: return h;
        case CPSUI_HOST_SPOOL_LINKED: return ItemsWhole(h->pLinked) ? h->pLinked : nullptr;
        default: return nullptr;
    }
}

WINPLAT_API POPTITEM WINAPI PlatFindHostItem(PCPSUIHOSTITEMS pHost, WORD id, BOOL byNameId) {
    if (!ItemsWhole(pHost)) return nullptr;
    for (WORD i = 0; i < pHost->cOptItem; ++i) {
        OPTITEM& item = pHost->pOptItem[i];
        // A name matches only if it is a resource number, not a string. Asking for DMPUB_NONE
        // finds nothing, even where items carry it.
        if (byNameId ? IsTextId(item.pName) && reinterpret_cast<ULONG_PTR>(item.pName) == id
                     : id != DMPUB_NONE && item.DMPubID == id)
            return &item;
    }
    return nullptr;
}

WINPLAT_API LONG WINAPI PlatFindHostItemParam(const OPTITEM* pItem, LPCWSTR value) {
    if (!pItem || !pItem->pOptType || !pItem->pOptType->pOptParam || !value) return -1;
    const OPTTYPE& type = *pItem->pOptType;
    for (WORD i = 0; i < type.Count; ++i) {
        const LPCWSTR data = type.pOptParam[i].pData;
        // If either side is a number, both are compared as raw values. That also keeps a null
        // pData away from lstrcmpiW.
        if (IsTextId(value) || IsTextId(data)) {
            if (data == value) return i;
        } else if (lstrcmpiW(data, value) == 0) {
            return i;
        }
    }
    return -1;
}

WINPLAT_API LONG WINAPI PlatReportHostItem(PCPSUIHOSTITEMS pHost, POPTITEM pItem, LONG oldSel, WORD reason) {
    if (!ItemsWhole(pHost) || !pItem) return 0;
    // Both marks are set before the callback runs, so the host already sees them there.
    pItem->Flags |= OPTIF_CHANGED;
    pHost->dwFlags |= CPSUI_HOST_CHANGED;
    return Call(pHost, reason, pItem, oldSel);
}

WINPLAT_API LONG WINAPI PlatReportHostApply(PCPSUIHOSTITEMS pHost, WORD reason) {
    if (!ItemsWhole(pHost)) return 0;
    pHost->dwFlags |= CPSUI_HOST_CHANGED;
    // No single item changed, so the first one is passed, or null for an empty list.
    return Call(pHost, reason, pHost->cOptItem ? pHost->pOptItem : nullptr, 0);
}
