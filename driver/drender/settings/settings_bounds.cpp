// The private settings of a DEVMODE brought into what the model offers before they drive a job. Any
// application can give a DEVMODE whose private part carries a valid checksum (a plain word sum), so
// every field that names an item, a size or a range is checked here: an item the model does not
// offer takes the default, a number outside its range is clamped. A record the driver made passes
// unchanged: its own default always counts as offered.
#include <cstring>
#include <type_traits>
#include <utility>

#include "job_settings.h"
#include "model_data.h"
#include "model_lookups.h"

namespace {

constexpr DWORD kMaxItems = 4096;  // bound of every walk over a model list
constexpr LONG kCustomPaper = 256;

// A field of the record by place and width; its value is read and written as a 32-bit number.
struct Field {
    size_t at;
    BYTE width;
    bool isSigned;
};

#define FIELD(member)                                                                        \
    Field {                                                                                  \
        offsetof(OEMDEV, member), static_cast<BYTE>(sizeof(std::declval<OEMDEV&>().member)), \
            std::is_signed_v<std::remove_cvref_t<decltype(std::declval<OEMDEV&>().member)>>  \
    }

LONG Get(const OEMDEV* s, const Field& f) {
    const BYTE* p = reinterpret_cast<const BYTE*>(s) + f.at;
    switch (f.width) {
        case 1: return f.isSigned ? static_cast<LONG>(static_cast<signed char>(*p)) : static_cast<LONG>(*p);
        case 2: {
            WORD v;
            std::memcpy(&v, p, 2);
            return f.isSigned ? static_cast<LONG>(static_cast<SHORT>(v)) : static_cast<LONG>(v);
        }
        default: {
            LONG v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

void Set(OEMDEV* s, const Field& f, LONG value) {
    BYTE* p = reinterpret_cast<BYTE*>(s) + f.at;
    if (f.width == 1)
        *p = static_cast<BYTE>(value);
    else if (f.width == 2) {
        const WORD v = static_cast<WORD>(value);
        std::memcpy(p, &v, 2);
    } else {
        std::memcpy(p, &value, 4);
    }
}

template <typename Item>
bool ListHas(const Item* list, LONG value) {
    for (DWORD i = 0; list != nullptr && i < kMaxItems && list[i].szName[0] != 0; ++i)
        if (list[i].nValue == value) return true;
    return false;
}

// The model record is packed: its list pointers are read as members by name, never through a pointer
// to member, which would assume them aligned.
#define IN_LIST(member) [](const ModelData* m, LONG value) { return ListHas(m->member, value); }

// Fields whose value names an item of a model list.
struct ItemRow {
    Field field;
    bool (*offered)(const ModelData*, LONG);
};

// Fields whose value is one of a few fixed kinds.
struct KindRow {
    Field field;
    LONG first, last;
};

// A spooler form's code: bit 0x1000 of a positive 16-bit code.
bool IsFormCode(LONG code) { return code > 0 && code <= 0x7FFF && (code & 0x1000); }

bool PaperOffered(const ModelData* m, LONG code) {
    return code == kCustomPaper || (code >= 512 && code <= 541) || IsFormCode(code) || ListHas(m->pPaperSize, code);
}

// The output paper: the kinds that follow the document's paper (356 to 358), an item of its list, a
// paper of the table (where a paper not offered sends its output), or a user size.
bool OutputPaperOffered(const ModelData* m, LONG code) {
    return (code >= 356 && code <= 358) || code == kCustomPaper || (code >= 512 && code <= 541) ||
           ListHas(m->pOutPaperSize, code) || ListHas(m->pPaperSize, code);
}

const ItemRow kItems[] = {
    {FIELD(nOutPaperSize), OutputPaperOffered},  {FIELD(nDefaultSource), IN_LIST(pInTray)},
    {FIELD(nMediaType), IN_LIST(pMediaType)},    {FIELD(nOutBin), IN_LIST(pOutputTray)},
    {FIELD(nStapleMode), IN_LIST(pStaple)},      {FIELD(nPunchNum), IN_LIST(pHolePunch)},
    {FIELD(nFoldingMode), IN_LIST(pFolding)},    {FIELD(nLayoutMode), IN_LIST(pCombination)},
    {FIELD(nOutputMode), IN_LIST(pOutputOrder)},
};

const KindRow kKinds[] = {
    {FIELD(nOrientation), 1, 2},
    {FIELD(nDuplex), 1, 4},
    {FIELD(byUnitInUserDefPaper), 0, 1},
    {FIELD(byUnitOutUserDefPaper), 0, 1},
    {FIELD(byPB_UserPaperUnit), 0, 1},
    {FIELD(bScaleAuto), 0, 1},
    {FIELD(bCollate), 0, 1},
};

LONG Clamp(LONG v, LONG lo, LONG hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Changes the field to the value and counts it when it differs; with `apply` off only counts.
struct Changes {
    OEMDEV* s;
    bool apply;
    int count = 0;
    void To(const Field& f, LONG value) {
        if (Get(s, f) == value) return;
        ++count;
        if (apply) Set(s, f, value);
    }
};

// 0.1 mm to 0.001 inch, as the settings hold the inch form of a user size.
LONG ToInch(LONG tenthsOfMm) { return static_cast<LONG>((static_cast<long long>(tenthsOfMm) * 1000 + 127) / 254); }

// A user size in 0.1 mm and its inch form, each within the range.
void ClampUserSize(Changes& c, const Field& mmW, const Field& mmL, const Field& inW, const Field& inL, LONG minW,
                   LONG minL, LONG maxW, LONG maxL) {
    if (maxW < minW || maxL < minL || maxW <= 0 || maxL <= 0) return;  // the model has no such range
    c.To(mmW, Clamp(Get(c.s, mmW), minW, maxW));
    c.To(mmL, Clamp(Get(c.s, mmL), minL, maxL));
    c.To(inW, Clamp(Get(c.s, inW), ToInch(minW), ToInch(maxW)));
    c.To(inL, Clamp(Get(c.s, inL), ToInch(minL), ToInch(maxL)));
}

// The resolution fields: those of a record of the model's list, else the default's.
void BringResolution(Changes& c, const ModelData* m, const OEMDEV* defaults, bool known) {
    OEMDEV* s = c.s;
    for (const ResolutionRecord* r = m->pResolution; r != nullptr && r->szName[0] != 0; ++r)
        if (s->byResolution == static_cast<BYTE>(r->nValue) && s->nResoH == r->nResoH && s->nResoV == r->nResoV) return;
    const OEMDEV& d = *defaults;
    if (!known) {
        ++c.count;
        return;
    }
    if (s->byResolution == d.byResolution && s->nResoH == d.nResoH && s->nResoV == d.nResoV) return;
    c.To(FIELD(byResolution), d.byResolution);
    c.To(FIELD(nResoH), d.nResoH);
    c.To(FIELD(nResoV), d.nResoV);
    c.To(FIELD(nResoHV), d.nResoHV);
    c.To(FIELD(nBitsPixel), d.nBitsPixel);
}

// The paper's own size stays (the normalisation's paper and resolution checks read it) but is kept
// positive and within the 16-bit range, and the image area inside it.
void BringPaperSize(Changes& c) {
    OEMDEV* s = c.s;
    c.To(FIELD(sizPaper.cx), Clamp(s->sizPaper.cx, 1, 32767));
    c.To(FIELD(sizPaper.cy), Clamp(s->sizPaper.cy, 1, 32767));
    const LONG w = c.apply ? s->sizPaper.cx : Clamp(s->sizPaper.cx, 1, 32767);
    const LONG l = c.apply ? s->sizPaper.cy : Clamp(s->sizPaper.cy, 1, 32767);
    c.To(FIELD(rcMargin.left), Clamp(s->rcMargin.left, 0, (w - 1) / 2));
    c.To(FIELD(rcMargin.right), Clamp(s->rcMargin.right, 0, (w - 1) / 2));
    c.To(FIELD(rcMargin.top), Clamp(s->rcMargin.top, 0, (l - 1) / 2));
    c.To(FIELD(rcMargin.bottom), Clamp(s->rcMargin.bottom, 0, (l - 1) / 2));
    c.To(FIELD(sizOutPaper.cx), Clamp(s->sizOutPaper.cx, 0, 32767));
    c.To(FIELD(sizOutPaper.cy), Clamp(s->sizOutPaper.cy, 0, 32767));
}

int Bring(OEMDEV* s, const OEMDEV* defaults, bool apply) {
    const ModelData* m = Rdr_Model();
    if (s == nullptr || m == nullptr) return 0;
    // Without the defaults only the fields out of the model are counted (the default's own value
    // counts as offered once it is known).
    static const OEMDEV kNone{};
    const bool known = defaults != nullptr;
    if (!known) defaults = &kNone;
    Changes c{s, apply && known};
    // A paper the model does not offer takes the default paper with its size and image area. Without
    // the defaults every code is looked at: the zeros of the stand-in are no default paper.
    if ((!known || s->nPaperSize != defaults->nPaperSize) && !PaperOffered(m, s->nPaperSize)) {
        if (!known) {
            ++c.count;
        } else {
            for (const Field& f : {FIELD(nPaperSize), FIELD(sizPaper.cx), FIELD(sizPaper.cy), FIELD(rcMargin.left),
                                   FIELD(rcMargin.top), FIELD(rcMargin.right), FIELD(rcMargin.bottom)})
                c.To(f, Get(defaults, f));
        }
    }
    // A paper profile is chosen (a non-zero index) only with a paper the model offers; else the
    // default's choice stands.
    const Field profiles[][2] = {{FIELD(InTrayPPFValue.nPPFIndex), FIELD(InTrayPPFValue.nPPFPaper)},
                                 {FIELD(PBCoverPPFValue.nPPFIndex), FIELD(PBCoverPPFValue.nPPFPaper)},
                                 {FIELD(FCoverPPFValue.nPPFIndex), FIELD(FCoverPPFValue.nPPFPaper)},
                                 {FIELD(BCoverPPFValue.nPPFIndex), FIELD(BCoverPPFValue.nPPFPaper)}};
    // The perfect-binding cover's custom size is the cover-size entry 510 with no paper of its own.
    constexpr LONG kCustomCoverSize = 510;
    for (const auto& p : profiles) {
        const LONG index = Get(s, p[0]), paper = Get(s, p[1]);
        const bool same = known && index == Get(defaults, p[0]) && paper == Get(defaults, p[1]);
        const bool customCover = &p == &profiles[1] && index == kCustomCoverSize && paper == 0;
        if (same || customCover || (index == 0 && paper == 0) || (paper != 0 && PaperOffered(m, paper))) continue;
        if (!known) {
            ++c.count;
        } else {
            c.To(p[0], Get(defaults, p[0]));
            c.To(p[1], Get(defaults, p[1]));
        }
    }
    auto toDefault = [&c, known, defaults](const Field& f) {
        if (known)
            c.To(f, Get(defaults, f));
        else
            ++c.count;
    };
    for (const ItemRow& row : kItems) {
        const LONG v = Get(s, row.field);
        if ((!known || v != Get(defaults, row.field)) && !row.offered(m, v)) toDefault(row.field);
    }
    for (const KindRow& row : kKinds) {
        const LONG v = Get(s, row.field);
        if ((!known || v != Get(defaults, row.field)) && (v < row.first || v > row.last)) toDefault(row.field);
    }
    if (m->Zoom_Max >= m->Zoom_Min && m->Zoom_Min > 0) c.To(FIELD(nScale), Clamp(s->nScale, m->Zoom_Min, m->Zoom_Max));
    if (m->Copies_Max >= m->Copies_Min && m->Copies_Max > 0)
        c.To(FIELD(nCopies), Clamp(s->nCopies, m->Copies_Min > 0 ? m->Copies_Min : 1, m->Copies_Max));
    LONG minW = 0, minL = 0, maxW = 0, maxL = 0;
    Rdr_GetUserPaperLimits(&minW, &minL, &maxW, &maxL);
    ClampUserSize(c, FIELD(sizInUserDefPaperMM.cx), FIELD(sizInUserDefPaperMM.cy), FIELD(sizInUserDefPaperIN.cx),
                  FIELD(sizInUserDefPaperIN.cy), minW, minL, maxW, maxL);
    ClampUserSize(c, FIELD(sizOutUserDefPaperMM.cx), FIELD(sizOutUserDefPaperMM.cy), FIELD(sizOutUserDefPaperIN.cx),
                  FIELD(sizOutUserDefPaperIN.cy), minW, minL, maxW, maxL);
    ClampUserSize(c, FIELD(sizPB_UserPaperMM.cx), FIELD(sizPB_UserPaperMM.cy), FIELD(sizPB_UserPaperIN.cx),
                  FIELD(sizPB_UserPaperIN.cy), m->PB_UserPaper_Width_Min, m->PB_UserPaper_Length_Min,
                  m->PB_UserPaper_Width_Max, m->PB_UserPaper_Length_Max);
    BringResolution(c, m, defaults, known);
    BringPaperSize(c);
    return c.count;
}

}  // namespace

int Rdr_SettingsOutsideModel(const OEMDEV* s, const OEMDEV* defaults) {
    return Bring(const_cast<OEMDEV*>(s), defaults, false);
}

int Rdr_BringSettingsIntoModel(OEMDEV* s, const OEMDEV* defaults) { return Bring(s, defaults, true); }
