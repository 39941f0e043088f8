// What a device reported about the paper in one of its trays, put into that tray's paper-source row:
// each name is looked up in the media-type lists (the lists the tray dialogs show), so a row only ever
// holds values those lists can show.
#include <cstring>
#include <type_traits>

#include "device/devconfig.h"
#include "media_lists.h"
#include "model_data.h"
#include "win/strings.h"

namespace {

constexpr LONG kUnknown = -1, kUnknownHole = 255;

const BYTE* Chain(const OptionItem* list) { return reinterpret_cast<const BYTE*>(list); }

// The name of the list item with the value; empty when none has it.
bool NameOfValue(const OptionItem* list, LONG value, CHAR* name) {
    name[0] = 0;
    for (const OptionItem* r = list; r && r->dwSize && r->szName[0]; ++r)
        if (r->nValue == value) {
            lstrcpynA(name, r->szName, 32);
            return true;
        }
    return false;
}

bool HasValue(const OptionItem* list, LONG value) {
    CHAR name[32];
    return NameOfValue(list, value, name);
}

// A size the device names as an output size ("OutA4") is the paper of the same code: the model gives
// both tables the device's codes.
bool FindSizeCode(const MediaTypeLists* lists, const ModelData* model, const CHAR* name, LONG* code) {
    if (FindNamedValue(Chain(lists->pSizes), name, code)) return true;
    if (!name[0]) return false;
    for (const OutputPaperRecord* r = model->pOutPaperSize; r && r->szName[0]; ++r)
        if (lstrcmpiA(r->szName, name) == 0 && r->nValue != kUnknown && HasValue(lists->pSizes, r->nValue)) {
            *code = r->nValue;
            return true;
        }
    return false;
}

// The device's weight unit of a tray, by its name in the document's unit list.
bool FindWeightUnit(const ModelData* model, const CHAR* name, LONG* code) {
    return model->pMediaType_WeightUnitDoc && FindNamedValue(Chain(model->pMediaType_WeightUnitDoc), name, code);
}

void CopyProfile(DevOptionTrayInfo* row, const InputTrayStatus* t) {
    row->nEntryNameIndex = static_cast<SHORT>(t->nPaperProfile);
    std::memcpy(row->szEntryName, t->szPaperProfile, sizeof row->szEntryName);
    row->szEntryName[127] = 0;
}

// One name as the page takes it: an empty name stands for the list's unknown item, else for the item
// of the model's own row value; false (the field stays) when no item bears the name.
template <class Find>
bool MapName(const OptionItem* list, LONG unknownValue, LONG builtInValue, const CHAR* reported, LONG* code,
             Find find) {
    CHAR name[32] = {};
    lstrcpynA(name, reported, 32);
    if (!name[0] && !NameOfValue(list, unknownValue, name)) NameOfValue(list, builtInValue, name);
    return find(name, code);
}

bool MapName(const OptionItem* list, LONG unknownValue, LONG builtInValue, const CHAR* reported, LONG* code) {
    return MapName(list, unknownValue, builtInValue, reported, code,
                   [list](const CHAR* name, LONG* c) { return FindNamedValue(Chain(list), name, c) != FALSE; });
}

}  // namespace

BOOL StoreRequestedTrayMedia(const ModelData* model, const MediaTypeLists* lists, DevOptionTrayInfo* row,
                             const InputTrayStatus* t) {
    if (!model || !row || !t || !lists) return FALSE;
    BOOL stored = FALSE;
    LONG code = 0;
    auto put = [&](auto& field, LONG value) {
        field = static_cast<std::remove_reference_t<decltype(field)>>(value);
        stored = TRUE;
    };
    // An empty size or colour is the device saying it does not know.
    if (!t->szPaperSize[0])
        put(row->nPaperSize, kUnknown);
    else if (FindSizeCode(lists, model, t->szPaperSize, &code))
        put(row->nPaperSize, code);
    if (FindNamedValue(Chain(lists->pOrientations), t->szDirection, &code)) put(row->nPaperDir, code);
    if (FindNamedValue(Chain(lists->pTypes), t->szMediaType, &code)) put(row->nPaperType, code);
    if (FindNamedValue(Chain(lists->pWeights), t->szWeight, &code)) put(row->nPaperWeight, code);
    if (!t->szColor[0])
        put(row->nPaperColor, kUnknown);
    else if (FindNamedValue(Chain(lists->pColors), t->szColor, &code))
        put(row->nPaperColor, code);
    if (FindNamedValue(Chain(lists->pHoles), t->szHole, &code)) put(row->nPaperPrePunched, code);
    if (model->MediaPaperProfile) CopyProfile(row, t);
    if (model->Dlg_DefaultMediaType == 2 && FindWeightUnit(model, t->szWeightUnit, &code))
        row->byTrayFlag = static_cast<BYTE>(code);
    return stored;
}

BOOL TakeAcquiredTrayMedia(const ModelData* model, const MediaTypeLists* lists, const DevOptionTrayInfo* builtIn,
                           DevOptionTrayInfo* row, const InputTrayStatus* t) {
    if (!model || !row || !t || !lists) return FALSE;
    static const DevOptionTrayInfo kNone = {};
    const DevOptionTrayInfo def = builtIn ? *builtIn : kNone;  // by value: the record is packed
    const DevOptionTrayInfo before = *row;
    LONG code = 0;
    if (MapName(lists->pSizes, kUnknown, def.nPaperSize, t->szPaperSize, &code,
                [&](const CHAR* name, LONG* c) { return FindSizeCode(lists, model, name, c); }))
        row->nPaperSize = static_cast<SHORT>(code);
    if (MapName(lists->pOrientations, kUnknown, def.nPaperDir, t->szDirection, &code))
        row->nPaperDir = static_cast<SHORT>(code);
    if (MapName(lists->pTypes, kUnknown, def.nPaperType, t->szMediaType, &code))
        row->nPaperType = static_cast<SHORT>(code);
    // Which of the rest the device may set depends on what the model's media dialog lets a person set.
    const LONG kind = model->Dlg_MediaType;
    if ((kind == 1 || kind == 4) && MapName(lists->pWeights, kUnknown, def.nPaperWeight, t->szWeight, &code))
        row->nPaperWeight = static_cast<SHORT>(code);
    if (kind != 3) {
        if (MapName(lists->pColors, kUnknown, def.nPaperColor, t->szColor, &code))
            row->nPaperColor = static_cast<SHORT>(code);
        if (MapName(lists->pHoles, kUnknownHole, def.nPaperPrePunched, t->szHole, &code))
            row->nPaperPrePunched = static_cast<BYTE>(code);
    }
    if (model->MediaPaperProfile) {
        CopyProfile(row, t);
    } else {
        std::memcpy(row->szPaperName, t->szName, sizeof row->szPaperName);
        row->szPaperName[127] = 0;
    }
    if (model->Dlg_DefaultMediaType == 2 && FindWeightUnit(model, t->szWeightUnit, &code))
        row->byTrayFlag = static_cast<BYTE>(code);
    return std::memcmp(&before, row, sizeof before) != 0;
}
