// Settings that arrive from outside a sheet (an application's DEVMODE, a settings file, a preset) may
// hold values this model does not offer; the pages could show no item for them and a print would use
// them silently. Each such value goes back to the model's default.
#include <cstring>

#include "settings/model_values.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "texts/ui_texts.h"

namespace {

// A model list (rows of its own size, ended by an empty key) offers the value; an absent or empty list
// offers everything, so nothing is changed on its account.
template <typename Row>
bool Offers(const Row* list, LONG value) {
    if (!list || !list->szName[0]) return true;
    for (const Row* r = list; r->szName[0]; ++r)
        if (r->nValue == value) return true;
    return false;
}

// A built-in list (rows of the size it reports, ended by an empty key) offers the value; an absent
// list offers everything.
bool BuiltInOffers(const char* name, LONG value) {
    DWORD size = 0;
    const BYTE* rows = FindBuiltInList(name, 1, &size);
    if (!rows || size < offsetof(OptionItem, nValue) + sizeof(LONG)) return true;
    for (const BYTE* r = rows; r[offsetof(OptionItem, szName)]; r += size) {
        LONG v;
        std::memcpy(&v, r + offsetof(OptionItem, nValue), sizeof v);
        if (v == value) return true;
    }
    return false;
}

bool NupOffered(LONG value) { return value == 0 || BuiltInOffers("Nup", value); }

bool ResolutionOffered(const ModelData* model, const OEMDEV* o) {
    const ResolutionRecord* list = model->pResolution;
    if (!list || !list->szName[0]) return true;
    for (const ResolutionRecord* r = list; r->szName[0]; ++r)
        if (r->nResoH == o->nResoH && r->nResoV == o->nResoV) return true;
    return false;
}

// The value, or when the list does not offer it the default, or when not even that the list's first.
template <typename Row, typename Field>
BOOL Bring(const Row* list, Field& field, Field fallback) {
    if (Offers(list, field)) return FALSE;
    field = Offers(list, fallback) ? fallback : static_cast<Field>(list->nValue);
    return TRUE;
}

// For the lists whose model default may itself be off the list (a feature that is off): a value the
// list lacks goes to the default, and the default stays as it is.
template <typename Field>
BOOL BringForeignIf(bool offered, Field& field, Field fallback) {
    if (offered || field == fallback) return FALSE;
    field = fallback;
    return TRUE;
}

template <typename Row, typename Field>
BOOL BringForeign(const Row* list, Field& field, Field fallback) {
    return BringForeignIf(Offers(list, field), field, fallback);
}

// The cover lists: the driver's own (shown when the driver prints the cover) and the model's (which the
// printer takes); a value of either stands.
bool CoverOffered(const ModelData* model, bool front, LONG value) {
    return BuiltInOffers(front ? "FrontCover" : "BackCover", value) ||
           Offers(front ? model->pFCover : model->pBCover, value);
}

}  // namespace

BOOL BringToModelValues(const ModelData* model, OEMDEV* o) {
    if (!model || !o) return FALSE;
    const OEMDEV* d = ProcBuiltInOemDev();
    if (!d) return FALSE;
    BOOL changed = Bring(model->pInTray, o->nDefaultSource, d->nDefaultSource);
    changed |= Bring(model->pMediaType, o->nMediaType, d->nMediaType);
    changed |= Bring(model->pOutputMethod, o->nOutputMethod, d->nOutputMethod);
    changed |= Bring(model->pSelectColor, o->nColorMode, d->nColorMode);
    changed |= Bring(model->pStaple, o->nStapleMode, d->nStapleMode);
    changed |= Bring(model->pHolePunch, o->nPunchNum, d->nPunchNum);
    // A page refuses to be left while one of its lists shows no item, and says nothing.
    changed |= BringForeign(model->pDoubleSides, o->nDuplex, d->nDuplex);
    changed |= BringForeign(model->pCombination, o->nLayoutMode, d->nLayoutMode);
    changed |= BringForeign(model->pFolding, o->nFoldingMode, d->nFoldingMode);
    changed |= BringForeign(model->pOutputTray, o->nOutBin, d->nOutBin);
    changed |= BringForeign(model->pOutputOrder, o->nOutputMode, d->nOutputMode);
    changed |= BringForeign(model->pPaperArrangement, o->bPaperArrangement, d->bPaperArrangement);
    changed |= BringForeign(model->pFeedDirection, o->nFeedDirection, d->nFeedDirection);
    changed |= BringForeignIf(CoverOffered(model, true, o->nFrontCoverMode), o->nFrontCoverMode, d->nFrontCoverMode);
    changed |= BringForeignIf(CoverOffered(model, false, o->nBackCoverMode), o->nBackCoverMode, d->nBackCoverMode);
    changed |= BringForeign(model->pFCoverTray, o->nFrontCoverTray, d->nFrontCoverTray);
    changed |= BringForeign(model->pBCoverTray, o->nBackCoverTray, d->nBackCoverTray);
    changed |= BringForeign(model->pOHP_Interleave, o->nOHPMode, d->nOHPMode);
    changed |= BringForeign(model->pOHPIntTray, o->nOHPTray, d->nOHPTray);
    if (model->StapleWidth) changed |= BringForeign(model->pStapleWidth, o->nStapleWidth, d->nStapleWidth);
    if (!NupOffered(o->nNup)) {
        o->bNup = 0;
        o->nNup = NupOffered(d->nNup) ? d->nNup : 1;
        changed = TRUE;
    }
    if (o->nOrientation != 1 && o->nOrientation != 2) {
        o->nOrientation = d->nOrientation == 2 ? 2 : 1;
        changed = TRUE;
    }
    const LONG copiesMax = model->Copies_Max ? model->Copies_Max : 9999;
    const LONG copiesMin = model->Copies_Min ? model->Copies_Min : 1;
    if (o->nCopies < copiesMin || o->nCopies > copiesMax) {
        o->nCopies = static_cast<WORD>(o->nCopies < copiesMin ? copiesMin : copiesMax);
        changed = TRUE;
    }
    if (!ResolutionOffered(model, o)) {
        const ResolutionRecord* r = model->pResolution;
        if (ResolutionOffered(model, d)) {
            o->byResolution = d->byResolution;
            o->nResoH = d->nResoH;
            o->nResoV = d->nResoV;
            o->nResoHV = d->nResoHV;
        } else {
            o->byResolution = static_cast<BYTE>(r->nValue);
            o->nResoH = r->nResoH;
            o->nResoV = r->nResoV;
            o->nResoHV = r->nResoHV;
        }
        changed = TRUE;
    }
    return changed;
}
