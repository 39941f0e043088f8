// The watermark of the settings kept in step with the user's registered watermarks: the face lookup on
// the display, the font check, the name test of an order entry and the choice of the current watermark.
#include "oemdev.h"
#include <cstring>

#include "base/watermark_order.h"
#include "win/gdi.h"

namespace {

constexpr WCHAR kFallbackFace[] = u"Arial";

// Texts of the packed record are compared in place, unit by unit, up to their NUL or the field's end.
bool SameWide(const BYTE* a, const BYTE* b, size_t units) {
    // Characters are read with memcpy because the texts may lie at any byte offset of a packed
    // record. A text that fills its field without a NUL ends at units.
    for (size_t i = 0; i < units; ++i) {
        WCHAR x, y;
        std::memcpy(&x, a + 2 * i, 2);
        std::memcpy(&y, b + 2 * i, 2);
        if (x != y) return false;
        if (!x) return true;
    }
    return true;
}
bool SameWideField(const WatermarkRecord& a, const WatermarkRecord& b, size_t offset, size_t units) {
    return SameWide(reinterpret_cast<const BYTE*>(&a) + offset, reinterpret_cast<const BYTE*>(&b) + offset, units);
}

// Compares field by field instead of with one memcmp, because bytes left behind a text's end may
// differ in equal watermarks.
bool SameWatermark(const WatermarkRecord& a, const WatermarkRecord& b) {
    return std::strncmp(a.szKey, b.szKey, sizeof a.szKey) == 0 &&
           SameWideField(a, b, offsetof(WatermarkRecord, szWmkTitle), 32) &&
           SameWideField(a, b, offsetof(WatermarkRecord, szWmkStr), 129) &&
           SameWideField(a, b, offsetof(WatermarkRecord, szFontName), 32) && a.nStyle == b.nStyle &&
           a.wSize == b.wSize && a.crColor == b.crColor && a.nAngle == b.nAngle && a.ptWmkPos.x == b.ptWmkPos.x &&
           a.ptWmkPos.y == b.ptWmkPos.y && a.ptStrPOS.x == b.ptStrPOS.x && a.ptStrPOS.y == b.ptStrPOS.y &&
           a.wFrame == b.wFrame;
}

// The list an order entry names, with its count; null when the sheet has no such list.
const WatermarkRecord* ListOf(const WatermarkLists& lists, const WatermarkOrderEntry& entry, DWORD& count) {
    // count is set even when the returned pointer is null, so callers test the pointer before
    // using it.
    count = entry.bPublic ? lists.nShared : lists.nPrivate;
    return entry.bPublic ? lists.pShared : lists.pPrivate;
}

struct FaceSearch {
    WCHAR face[LF_FACESIZE];
    BYTE italic;
    bool sameItalic;
    bool trueTypeOnly;
    bool found;
    LOGFONTW font;
};

// Returning 1 goes on with the enumeration; 0 ends it at the first face accepted. The name must
// match exactly, case included.
int CALLBACK MatchFaceEnumProc(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM param) {
    auto* s = reinterpret_cast<FaceSearch*>(param);
    if (s->trueTypeOnly && !(type & TRUETYPE_FONTTYPE)) return 1;
    if (s->sameItalic && lf->lfItalic != s->italic) return 1;
    if (!SameWide(reinterpret_cast<const BYTE*>(lf->lfFaceName), reinterpret_cast<const BYTE*>(s->face), LF_FACESIZE))
        return 1;
    s->font = *lf;
    s->found = true;
    return 0;
}

}  // namespace

// Fills pFont only on success. The passes go from strict to loose, so a TrueType font of the asked
// slant is preferred, but a face that exists only in another slant or is not TrueType is still
// found. Names are cut to LF_FACESIZE - 1 characters.
BOOL FindFontByFaceName(HDC hdc, const WCHAR* faceName, BYTE italic, LOGFONTW* pFont) {
    if (!hdc || !faceName || !pFont) return FALSE;
    FaceSearch search{};
    for (size_t i = 0; i + 1 < LF_FACESIZE && faceName[i]; ++i) search.face[i] = faceName[i];
    search.italic = italic;
    LOGFONTW want{};
    want.lfCharSet = DEFAULT_CHARSET;
    std::memcpy(want.lfFaceName, search.face, sizeof search.face);
    // TrueType of the asked slant, TrueType of any slant, then any face.
    const bool passes[3][2] = {{true, true}, {false, true}, {false, false}};
    for (const auto& pass : passes) {
        search.sameItalic = pass[0];
        search.trueTypeOnly = pass[1];
        EnumFontFamiliesExW(hdc, &want, MatchFaceEnumProc, reinterpret_cast<LPARAM>(&search), 0);
        if (search.found) break;
    }
    if (!search.found) return FALSE;
    *pFont = search.font;
    // Width and weight 0 leave the choice to GDI. The slant is the one asked for, even when a
    // looser pass found a face of another slant.
    pFont->lfWidth = 0;
    pFont->lfWeight = 0;
    pFont->lfItalic = italic;
    return TRUE;
}

// An entry with a key matches on the key alone. One without a key matches by title, and only a
// record that has no key either, so a keyed record is never taken for a plain one of the same
// title.
BOOL IsSameWatermarkName(const WatermarkOrderEntry* entry, const WatermarkRecord* record) {
    if (!entry || !record) return FALSE;
    if (entry->szKey[0]) return std::strncmp(entry->szKey, record->szKey, sizeof entry->szKey) == 0;
    return !record->szKey[0] &&
           SameWide(reinterpret_cast<const BYTE*>(entry) + offsetof(WatermarkOrderEntry, szName),
                    reinterpret_cast<const BYTE*>(record) + offsetof(WatermarkRecord, szWmkTitle), 32);
}

// Changes the record in place: a face the display does not have becomes Arial. When no display
// context can be created, nothing can be looked up and Arial is set too.
void ValidateWatermarkFont(WatermarkRecord* record) {
    if (!record) return;
    BOOL found = FALSE;
    if (HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr)) {
        WCHAR face[LF_FACESIZE + 1] = {};
        std::memcpy(face, reinterpret_cast<const BYTE*>(record) + offsetof(WatermarkRecord, szFontName),
                    LF_FACESIZE * sizeof(WCHAR));
        LOGFONTW font;
        found = FindFontByFaceName(dc, face, 0, &font);
        DeleteDC(dc);
    }
    if (found) return;
    BYTE* field = reinterpret_cast<BYTE*>(record) + offsetof(WatermarkRecord, szFontName);
    std::memset(field, 0, LF_FACESIZE * sizeof(WCHAR));
    std::memcpy(field, kFallbackFace, sizeof kFallbackFace);
}

// Sets wWmkListPos and WmkInfo together; the position counts in pOrder, not in the shared or
// private list. When neither search finds a record, both keep their values.
void SelectCurrentWatermark(const WatermarkLists* lists, OEMDEV* o) {
    if (!lists || !o) return;
    const DWORD orders = lists->pOrder ? lists->nOrder : 0;
    // The settings' own watermark, found among the registered ones.
    if (o->bWmk && orders) {
        WatermarkRecord current = o->WmkInfo;
        ValidateWatermarkFont(&current);
        for (DWORD i = 0; i < orders; ++i) {
            const WatermarkOrderEntry& entry = lists->pOrder[i];
            DWORD count = 0;
            const WatermarkRecord* list = ListOf(*lists, entry, count);
            if (!list) continue;
            for (DWORD k = 0; k < count; ++k) {
                if (!IsSameWatermarkName(&entry, &list[k])) continue;
                WatermarkRecord item = list[k];
                // The settings' copy went through the same font check above. If both name a face
                // missing here, both now hold Arial and can still match; checking only one side
                // would make them differ.
                ValidateWatermarkFont(&item);
                // A matching name is not enough: if the contents differ, the search goes on, and
                // the part below may then put a registered watermark in place of the settings'
                // own.
                if (!SameWatermark(current, item)) continue;
                o->wWmkListPos = static_cast<WORD>(i);
                o->WmkInfo = current;
                return;
            }
        }
    }
    // Otherwise the registered watermark at the remembered position, or the first.
    if (!orders) return;
    // A remembered position past the end, such as 5 with 3 orders, becomes 0.
    const DWORD position = o->wWmkListPos < orders ? o->wWmkListPos : 0;
    const WatermarkOrderEntry& entry = lists->pOrder[position];
    DWORD count = 0;
    const WatermarkRecord* list = ListOf(*lists, entry, count);
    if (!list) return;
    for (DWORD k = 0; k < count; ++k) {
        if (!IsSameWatermarkName(&entry, &list[k])) continue;
        o->wWmkListPos = static_cast<WORD>(position);
        o->WmkInfo = list[k];
        ValidateWatermarkFont(&o->WmkInfo);
        return;
    }
}
