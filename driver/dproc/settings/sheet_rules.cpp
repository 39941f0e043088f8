// The rules that tie the binding position, the sheet kind and the N-up layout to the settings: the
// sheet kind of the preview, the binding position that the automatic binding stands for, the layout
// kinds, and the small text and process helpers the settings services share.
#include "oemdev.h"
#include <cstring>

#include "base/paper_sizes.h"
#include "base/sheet_layout_rules.h"
#include "base/text_compare.h"
#include "model_data.h"
#include "win/modules.h"
#include "win/spooler.h"

namespace {

LONG Lower(LONG c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

}  // namespace

// An empty prefix matches any non-null text, while a null on either side is no match.
bool StartsWithNoCase(const char* text, const char* prefix) {
    if (!text || !prefix) return false;
    for (; *prefix; ++text, ++prefix)
        if (FoldAsciiChar(*text) != FoldAsciiChar(*prefix)) return false;
    return true;
}

// Two nulls are equal, but null and an empty string are not. Only A to Z are folded, so accented
// letters must match exactly.
bool SameWideNoCase(const WCHAR* a, const WCHAR* b) {
    if (!a || !b) return a == b;
    for (;; ++a, ++b) {
        if (Lower(*a) != Lower(*b)) return false;
        if (!*a) return true;
    }
}

// Fills the whole buffer: what the text does not use is zeroed, and a null source clears it all.
// With cch 3, "abc" becomes "ab" and a terminator.
void CopyWide(WCHAR* dst, const WCHAR* src, size_t cch) {
    if (!dst || cch == 0) return;
    size_t i = 0;
    for (; src && i + 1 < cch && src[i]; ++i) dst[i] = src[i];
    for (; i < cch; ++i) dst[i] = 0;
}

// Codes 7 to 9 come back as 0, as if N-up were off, so a caller that must tell them apart has to
// look at nNup itself, as GetPreviewSheetKind does.
LONG NupValue(const OEMDEV* p) {
    if (!p->bNup) return 0;
    const LONG k = p->nNup;
    return k >= 7 && k <= 9 ? 0 : k;
}

BOOL BookletOrBindingInForce(const ModelData* model, const OEMDEV* p) {
    if (!model) return FALSE;
    const bool booklet = !model->BookletPrint && (p->nDuplex == 3 || p->nDuplex == 4);
    const bool perfect = model->AdhesiveBind && p->bMusenToji;
    return booklet || perfect;
}

// Orientation 1 with N-up code 1 gives kind 2; a layout whose mode is not 7 then swaps it back to
// 1.
LONG GetPreviewSheetKind(const ModelData* model, LONG orientation, const OEMDEV* p) {
    const bool portrait = orientation == 1;
    if ((p->nDuplex == 3 || p->nDuplex == 4) && model && model->BookletPrint) return portrait ? 2 : 1;
    const LONG k = NupValue(p);
    // NupValue has already turned 7 to 9 into 0, so this catches 6 and codes from 10 up. The
    // orientation goes out unchanged, so the result need not be 1 or 2.
    if (k >= 6) return orientation;
    if (p->bNup && p->nNup >= 7 && p->nNup <= 9) return portrait ? 1 : 2;
    LONG kind = (k == 1 || k == 3) ? (portrait ? 2 : 1) : (portrait ? 1 : 2);
    if (p->bLayout && p->nLayoutMode != 7) kind = kind == 1 ? 2 : 1;
    return kind;
}

LONG ResolveFeedDirection(const ModelData* model, LONG code, LONG kind, const OEMDEV* p) {
    if (IsCustomOrFormCode(code)) code = PAPER_CODE_USER;
    // Booklet or binding decides before the paper table is consulted, so neither the paper nor the
    // feed setting can alter it.
    if (BookletOrBindingInForce(model, p)) return kind == 1 ? 15 : 17;
    const PaperSizeRecord* row = FindPaperEntry(model, code);
    if (!row) return 15;
    // A record with its own feed direction swaps the pair: kind 1 gives 17 here, not 15.
    if (row->nFeedDirection != 0) return kind == 1 ? 17 : 15;
    if (!model->FeedDirection) return kind == 1 ? 15 : 17;
    // The tray profile's direction replaces the setting only when the output paper comes from the
    // profile and a profile index is set.
    LONG f = p->nFeedDirection;
    if (p->nOutPaperSize == PAPER_CODE_OUT_PROFILE && p->InTrayPPFValue.nPPFIndex != 0)
        f = p->InTrayPPFValue.nPPFFeedDirection;
    if (kind != 1 && kind != 2) return 0;  // no sheet to feed along
    if (f == 0 || f == 2) return kind == 1 ? 15 : 17;
    if (f == 1) return kind == 1 ? 17 : 15;
    return 0;
}

LONG GetFeedDirection(const ModelData* model, LONG orientation, const OEMDEV* p) {
    // Only 14 is resolved from paper and sheet kind; other positions are returned as stored.
    if (p->nBinding != 14) return p->nBinding;
    const LONG out = ResolveOutputPaperCode(model, p->nPaperSize, p->nOutPaperSize, p->InTrayPPFValue.nPPFIndex,
                                            p->InTrayPPFValue.nPPFPaper);
    return ResolveFeedDirection(model, out, GetPreviewSheetKind(model, orientation, p), p);
}

BOOL IsFeedAlongSheet(const ModelData* model, LONG orientation, const OEMDEV* p) {
    const LONG pos = GetFeedDirection(model, orientation, p);
    // The 0 that ResolveFeedDirection gives for an unusual sheet kind also lands in this range and
    // counts as TRUE.
    if ((pos >= 0 && pos <= 3) || pos == 10 || pos == 12) return TRUE;
    const LONG kind = GetPreviewSheetKind(model, orientation, p);
    if (pos == 15 || pos == 16) return kind == 1;
    if (pos == 17) return kind != 1;
    return FALSE;
}

// Orientation 1 with N-up code 3 gives 1, and without N-up 0; -1 means there is no kind for the
// code.
LONG GetLayoutDirectionKind(const OEMDEV* p) {
    const LONG k = NupValue(p);
    if (k >= 6) return -1;
    const bool turned = k == 1 || k == 3;
    if (p->nOrientation == 1) return turned ? 1 : 0;
    return turned ? 0 : 1;
}

LONG GetLayoutSideKind(const OEMDEV* p) {
    const LONG k = NupValue(p);
    if (k == 1) return p->nOrientation == 1 ? 0 : 1;
    if (k >= 2 && k <= 5) return 2;
    return -1;
}

BOOL IsExcelModule(LPCWSTR path) {
    if (!path) return FALSE;
    const WCHAR* base = path;
    for (const WCHAR* c = path; *c; ++c)
        if (*c == u'\\' || *c == u'/') base = c + 1;
    return SameWideNoCase(base, u"EXCEL.EXE");
}

BOOL IsExcelProcess() {
    WCHAR path[MAX_PATH + 1] = {};
    // A truncated path returns the full buffer size, so a result of MAX_PATH is refused below.
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return n > 0 && n < MAX_PATH && IsExcelModule(path);
}

BOOL ReadDefaultOEMDev(HANDLE hPrinter, OEMDEV* pOemDev) {
    if (!hPrinter) return FALSE;
    // The data lands here first, so a failed read or one of another size leaves the caller's
    // structure untouched. With a null pOemDev the call just tells whether a matching default is
    // stored.
    OEMDEV staging;
    DWORD type = 0, needed = 0;
    WCHAR name[] = u"DefaultOEMDEV";
    const DWORD rc =
        GetPrinterDataW(hPrinter, name, &type, reinterpret_cast<LPBYTE>(&staging), sizeof staging, &needed);
    if (rc != ERROR_SUCCESS || needed != sizeof staging) return FALSE;
    if (pOemDev) std::memcpy(pOemDev, &staging, sizeof staging);
    return TRUE;
}
