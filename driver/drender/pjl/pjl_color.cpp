// The colour-adjustment groups of the job header: one whole-page entry, or three per-object entries
// (text, photo, graphics), by the adjustment mode of the settings.
#include <cstring>
#include <string>

#include "model_data.h"
#include "model_lookups.h"
#include "pjl_job_header.h"
#include "rdr_pdev.h"

namespace {

// Mode test of a value handler: brightness, contrast and saturation write per-object entries for any
// mode but 0, the balance handlers only for mode 1.
enum class PerObject { NonZero, One };

// In mode 1 the base "ColAdj_Cyan" becomes ColAdj_CyanText, ColAdj_CyanPhoto and ColAdj_CyanGraph,
// while in mode 0 the bare name is the entry. The two tests part at the other modes: in mode 2
// brightness still writes three entries, but cyan writes its one whole-page entry. Without
// settings nothing is written and the result is FALSE.
BOOL ValueHandler(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, const char* base, PerObject test) {
    if (s == nullptr) return FALSE;
    BYTE mode = s->ColorAdjustMFP.nMatchSettings;
    bool each = test == PerObject::NonZero ? mode != 0 : mode == 1;
    if (!each) return Pjl_EmitGroupEntry(pdev, g, base);
    BOOL ok = TRUE;
    // The emit call stands before "&& ok", so an entry that fails does not keep the later ones
    // from being written, yet the result stays FALSE.
    for (const char* suffix : {"Text", "Photo", "Graph"})
        ok = Pjl_EmitGroupEntry(pdev, g, (std::string(base) + suffix).c_str()) && ok;
    return ok;
}

// A choice handler: the entry of a setting value by the handler's names, with the object's suffix.
typedef const char* (*ChoiceName)(LONG value);

// Like the three name functions after it, this maps 0, negative and unlisted values to the
// automatic name, so a choice handler gets a usable entry name for whatever the settings hold.
const char* MatchTypeName(LONG v) {
    switch (v) {
        case 1: return "CM_TypeVivid";
        case 2: return "CM_TypePhoto";
        case 3: return "CM_TypeColor";
        default: return "CM_TypeAuto";
    }
}
const char* PureBlackName(LONG v) {
    switch (v) {
        case 1: return "OT_PureBlack_OFF";
        case 2: return "OT_PureBlack_ON";
        default: return "OT_Auto";
    }
}
const char* ScreenName(LONG v) {
    switch (v) {
        case 1: return "OT_ScreenGrad";
        case 2: return "OT_ScreenReso";
        case 3: return "OT_ScreenHiRes";
        default: return "OT_ScreenAuto";
    }
}
const char* SmoothingName(LONG v) {
    switch (v) {
        case 1: return "OT_Smooth_OFF";
        case 2: return "OT_SmoothDark";
        case 3: return "OT_SmoothMedium";
        case 4: return "OT_SmoothLight";
        default: return "OT_SmoothAuto";
    }
}

// values: whole page, text, photo, graphics; a null object is left out in mode 1.
BOOL ChoiceHandler(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, ChoiceName name, const int8_t* all, const int8_t* text,
                   const int8_t* photo, const int8_t* graph) {
    if (s == nullptr) return FALSE;
    BYTE mode = s->ColorAdjustMFP.nMatchSettings;
    // Mode 0 uses the whole-page value and a name without a digit. Modes other than 0 and 1 write
    // nothing here and count as success, unlike the value handlers, which write something in every
    // mode.
    if (mode == 0) return Pjl_EmitGroupEntry(pdev, g, name(*all));
    if (mode != 1) return TRUE;
    BOOL ok = TRUE;
    // The position in this array gives the suffix, so the order must stay text 1, photo 2,
    // graphics 3. A null object is skipped without renumbering the rest: a photo screen value of 2
    // gives "OT_ScreenReso2" whether or not text was written.
    const int8_t* objects[] = {text, photo, graph};
    for (int i = 0; i < 3; ++i)
        if (objects[i] != nullptr)
            ok = Pjl_EmitGroupEntry(pdev, g, (std::string(name(*objects[i])) + char('1' + i)).c_str()) && ok;
    return ok;
}

// Views an unsigned setting as the signed type the choice handler takes, without a copy, so the
// pointer stays valid as long as the settings do. A byte of 128 or more reads as negative and ends
// at the default name.
const int8_t* Signed(const BYTE& b) { return reinterpret_cast<const int8_t*>(&b); }

}  // namespace

BOOL Pjl_ColAdjBrightness(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, DWORD) {
    return ValueHandler(pdev, s, g, "ColAdj_Brightness", PerObject::NonZero);
}
BOOL Pjl_ColAdjContrast(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, DWORD) {
    return ValueHandler(pdev, s, g, "ColAdj_Contrast", PerObject::NonZero);
}
BOOL Pjl_ColAdjSaturation(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, DWORD) {
    return ValueHandler(pdev, s, g, "ColAdj_Saturation", PerObject::NonZero);
}
// The four balance handlers ask for mode 1 exactly, so a mode such as 2 gives them the whole-page
// entry.
BOOL Pjl_ColAdjCyan(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, DWORD) {
    return ValueHandler(pdev, s, g, "ColAdj_Cyan", PerObject::One);
}
BOOL Pjl_ColAdjMagenta(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, DWORD) {
    return ValueHandler(pdev, s, g, "ColAdj_Magenta", PerObject::One);
}
BOOL Pjl_ColAdjYellow(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, DWORD) {
    return ValueHandler(pdev, s, g, "ColAdj_Yellow", PerObject::One);
}
BOOL Pjl_ColAdjBlack(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, DWORD) {
    return ValueHandler(pdev, s, g, "ColAdj_Black", PerObject::One);
}

// The null test has to come before the reference into the settings is formed, so it can't be left
// to ChoiceHandler, which tests only after its arguments are built. The same holds for the three
// handlers below.
BOOL Pjl_ColorMatchType(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, DWORD) {
    if (s == nullptr) return FALSE;
    const OemColorAdjustMfp& c = s->ColorAdjustMFP;
    return ChoiceHandler(pdev, s, g, MatchTypeName, Signed(c.MatchAll.nType), Signed(c.EachText.Match.nType),
                         Signed(c.EachPhoto.Match.nType), Signed(c.EachEtcType2.Match.nType));
}
BOOL Pjl_PureBlack(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, DWORD) {
    if (s == nullptr) return FALSE;
    const OemColorAdjustMfp& c = s->ColorAdjustMFP;
    return ChoiceHandler(pdev, s, g, PureBlackName, &c.OthersAll.nPureBlack, &c.EachText.Others.nPureBlack,
                         &c.EachPhoto.Others.nPureBlack, &c.EachEtcType2.Others.nPureBlack);
}
BOOL Pjl_Screen(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, DWORD) {
    if (s == nullptr) return FALSE;
    const OemColorAdjustMfp& c = s->ColorAdjustMFP;
    return ChoiceHandler(pdev, s, g, ScreenName, &c.OthersAll.nScreen, &c.EachText.Others.nScreen,
                         &c.EachPhoto.Others.nScreen, &c.EachEtcType2.Others.nScreen);
}
BOOL Pjl_Smoothing(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, DWORD) {
    if (s == nullptr) return FALSE;
    const OemColorAdjustMfp& c = s->ColorAdjustMFP;
    // Per-object smoothing is written only for a model whose ColAdj_Smoothing is 1; otherwise the
    // group is left out and counts as done. The whole-page entry of mode 0 does not depend on the
    // model.
    if (c.nMatchSettings == 1) {
        const ModelData* m = Rdr_Model();
        if (m == nullptr || m->ColAdj_Smoothing != 1) return TRUE;
    }
    // Text has no smoothing entry, hence the null. Photo and graphics keep the digits 2 and 3.
    return ChoiceHandler(pdev, s, g, SmoothingName, &c.OthersAll.nSmoothing, nullptr, &c.EachPhoto.Others.nSmoothing,
                         &c.EachEtcType2.Others.nSmoothing);
}

namespace {
typedef BOOL (*ColorHandler)(RDR_PDEV*, const OEMDEV*, DWORD, DWORD);
struct HandlerName {
    char name[32];
};
// Names and handlers are parallel arrays: the index of a name picks its handler, so both must be
// changed together and in the same order. The empty name ends the search and has no handler.
const HandlerName kFirstNames[] = {{"ColAdj_Brightness"}, {"ColAdj_Contrast"}, {""}};
const ColorHandler kFirstHandlers[] = {Pjl_ColAdjBrightness, Pjl_ColAdjContrast};
const HandlerName kSecondNames[] = {
    {"ColAdj_Saturation"},     {"ColAdj_Cyan"},      {"ColAdj_Magenta"}, {"ColAdj_Yellow"},    {"ColAdj_Black"},
    {"ColAdj_ColorMatchType"}, {"ColAdj_PureBlack"}, {"ColAdj_Screen"},  {"ColAdj_Smoothing"}, {""}};
const ColorHandler kSecondHandlers[] = {Pjl_ColAdjSaturation, Pjl_ColAdjCyan,  Pjl_ColAdjMagenta,
                                        Pjl_ColAdjYellow,     Pjl_ColAdjBlack, Pjl_ColorMatchType,
                                        Pjl_PureBlack,        Pjl_Screen,      Pjl_Smoothing};
}  // namespace

// Tests the name against both tables without emitting anything. The match is exact and
// case-sensitive, as in the dispatcher below, so both agree on which groups belong here.
BOOL Pjl_IsColorAdjustGroup(LPCSTR name) {
    if (name == nullptr) return FALSE;
    for (DWORD i = 0; kFirstNames[i].name[0] != 0; ++i)
        if (std::strcmp(kFirstNames[i].name, name) == 0) return TRUE;
    for (DWORD i = 0; kSecondNames[i].name[0] != 0; ++i)
        if (std::strcmp(kSecondNames[i].name, name) == 0) return TRUE;
    return FALSE;
}

// The result tells whether the name is a colour group, not whether its entry was written: the
// handler's own result is dropped. FALSE means that the name is null or in neither table, and
// nothing was emitted.
BOOL Pjl_ColorAdjustGroup(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, LPCSTR name) {
    if (name == nullptr) return FALSE;
    for (DWORD i = 0; kFirstNames[i].name[0] != 0; ++i)
        if (std::strcmp(kFirstNames[i].name, name) == 0) {
            kFirstHandlers[i](pdev, s, g, i);
            return TRUE;
        }
    // The index starts again at 0 for the second table, so it must go with kSecondHandlers only.
    for (DWORD i = 0; kSecondNames[i].name[0] != 0; ++i)
        if (std::strcmp(kSecondNames[i].name, name) == 0) {
            kSecondHandlers[i](pdev, s, g, i);
            return TRUE;
        }
    return FALSE;
}
