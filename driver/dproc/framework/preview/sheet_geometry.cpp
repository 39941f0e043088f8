// Sheet geometry and paper names. The sheet-kind and binding rules are the settings services' own
// (sheet_rules.cpp); this file gives them the names the preview and the pages call, and adds the tray,
// unit, text and paper-name lookups.
#include "oemdev.h"
#include "framework/preview/sheet_geometry.h"

#include <cstdio>
#include <cstring>

#include "base/device_custom_paper_table.h"
#include "base/paper_sizes.h"
#include "base/sheet_layout_rules.h"
#include "base/text_compare.h"
#include "model_data.h"
#include "win/codepage.h"
#include "win/gdi.h"
#include "win/user.h"

namespace {

// An inch is 254 tenths of a millimetre, and adding 127, half the divisor, rounds a non-negative
// length to the nearest unit. For 2100 at scale 100 this is 210127 / 254 = 827; at scale 1000 it
// is 8268.
LONG Scaled(LONG v, LONG scale) {
    // 64-bit so that long user lengths cannot overflow.
    return static_cast<LONG>((static_cast<long long>(v) * scale + 127) / 254);
}

// The source is a fixed-width field that may be filled to its last byte without a terminator. The
// zeroed copy supplies one, and at most 128 bytes are taken.
void AnsiToWide(const CHAR* text, size_t bytes, WCHAR* out, int capacity) {
    if (capacity <= 0) return;
    CHAR copy[129] = {};
    std::memcpy(copy, text, bytes < sizeof copy - 1 ? bytes : sizeof copy - 1);
    const int n = MultiByteToWideChar(CP_ACP, 0, copy, -1, out, capacity);
    // A conversion that fails, for example because the text does not fit the output, leaves an
    // empty string and not a partial one.
    if (n <= 0) out[0] = 0;
    out[capacity - 1] = 0;
}

// The paper items are plain bytes with no promised alignment, so the value is copied out and not
// read through a cast pointer.
LONG Word(const BYTE* entry, size_t at) {
    LONG v;
    std::memcpy(&v, entry + at, sizeof v);
    return v;
}

// Characters to copy from a field of n characters into an output of capacity characters.
size_t Fit(int capacity, size_t n) {
    // The extra character is room for the terminator: a 48-character field asks for 49 in an
    // output of 64, but only 20 in an output of 20.
    return static_cast<size_t>(capacity) < n + 1 ? static_cast<size_t>(capacity) : n + 1;
}

// Byte offsets inside one paper item. A size is two 32-bit values, so the first size fills bytes
// 124 to 131 and the second starts at 132.
constexpr size_t kItemCode = 120, kItemSize = 124, kItemSecond = 132;

}  // namespace

LONG TenthMmToHundredthInch(LONG v) { return Scaled(v, 100); }
LONG TenthMmToThousandthInch(LONG v) { return Scaled(v, 1000); }

// This and the two functions below answer 0 for a null record before calling the shared rule, so
// the rule is handed a record in each case.
LONG ResolveAutoBindingEdge(const ModelData* model, LONG paperCode, LONG sheetKind, const OEMDEV* settings) {
    if (!settings) return 0;
    return ResolveFeedDirection(model, paperCode, sheetKind, settings);
}

LONG GetBindingEdge(const ModelData* model, LONG orientation, const OEMDEV* settings) {
    if (!settings) return 0;
    return GetFeedDirection(model, orientation, settings);
}

BOOL BindingEdgeSuitsSheet(const ModelData* model, LONG orientation, const OEMDEV* settings) {
    if (!settings) return FALSE;
    return IsFeedAlongSheet(model, orientation, settings);
}

LONG GetTrayPaperType(const ModelData* model, LONG tray, const OEMDEV* s) {
    if (!s) return 0;
    // This replacement has to come before the automatic test, because the default source may
    // itself be the automatic tray.
    if (tray == TRAY_CODE_CURRENT) tray = s->nDefaultSource;
    if (tray == TRAY_CODE_AUTO) return model && model->MediaTypeDetail ? s->PTInfoAuto.nPaperType2 : s->nMediaType;
    for (const OemPaperTypeInfo& e : s->PTInfoEach)
        if (e.nValue == tray) return e.nPaperType2;
    return 0;
}

// Returns an index into PTInfoEach, or OEMDEV_PTINFO_COUNT when there is no entry, which is one
// past the end; check for it before indexing. TRAY_CODE_CURRENT is not replaced by the default
// source here, unlike in GetTrayPaperType.
LONG GetTrayEntryIndex(LONG tray, const OEMDEV* s) {
    if (!s || tray == TRAY_CODE_AUTO) return OEMDEV_PTINFO_COUNT;
    for (LONG i = 0; i < OEMDEV_PTINFO_COUNT; ++i)
        if (s->PTInfoEach[i].nValue == tray) return i;
    return OEMDEV_PTINFO_COUNT;
}

// Splits the value into quotient and remainder: 2970 with divisor 100 becomes 29.7, and -5 with
// divisor 10 becomes -0.5. The digits are true decimal places when the divisor is a power of ten.
void FormatDecimalFraction(LONG value, LONG divisor, WCHAR* output, int capacity) {
    if (!output || capacity <= 0) return;
    output[0] = 0;
    // A divisor below 1 would divide by zero or flip the sign: the integer alone is printed.
    if (divisor < 1) divisor = 1;
    // The sign goes in front of the magnitude, so that -0.5 reads as such.
    const long long v = value;
    // The negation is done in 64 bits because the smallest LONG has no positive counterpart in 32
    // bits.
    const unsigned long long magnitude = static_cast<unsigned long long>(v < 0 ? -v : v);
    char text[64];
    int at = std::snprintf(text, sizeof text, "%s%llu", v < 0 ? "-" : "",
                           magnitude / static_cast<unsigned long long>(divisor));
    if (divisor >= 2) {
        int digits = 0;
        // Counts the powers of ten below the divisor: 1 and 10 for 100, so two digits; 1, 10 and
        // 100 for 1000, so three.
        for (long long p = 1; p < divisor; p *= 10) ++digits;
        // The fraction zero-padded to the divisor's digits (at most 10 for a 32-bit divisor).
        char fraction[16] = {};
        unsigned long long rest = magnitude % static_cast<unsigned long long>(divisor);
        // Filling from the right keeps the leading zeros, so a remainder of 5 with three digits
        // becomes 005 and not 5.
        for (int i = digits - 1; i >= 0; --i, rest /= 10) fraction[i] = static_cast<char>('0' + rest % 10);
        // Trailing zeros are cut next: 2950 / 1000 leaves 95 and prints 2.95, while 3000 / 1000
        // leaves nothing and prints 3 without a point.
        int n = static_cast<int>(std::strlen(fraction));
        while (n > 0 && fraction[n - 1] == '0') fraction[--n] = 0;
        if (n > 0) at += std::snprintf(text + at, sizeof text - static_cast<size_t>(at), ".%s", fraction);
    }
    // One place is kept for the terminator, both in the caller's buffer and in the 64-character
    // work buffer.
    const int limit = capacity < 64 ? capacity - 1 : 63;
    int i = 0;
    for (; i < limit && text[i]; ++i) output[i] = static_cast<WCHAR>(text[i]);
    output[i] = 0;
}

// Answers only for models that set SetCustomPaper_Device and have DeviceCustomPaperDlgOpen at 2.
// On FALSE *unit is not written, so the caller keeps its own fallback.
BOOL FindCustomPaperUnit(const ModelData* model, const SheetPaperLists* lists, const WCHAR* name, BYTE* unit) {
    if (!model || !lists || !lists->pCustomBlock || !name || !unit) return FALSE;
    if (!model->SetCustomPaper_Device || model->DeviceCustomPaperDlgOpen != 2) return FALSE;
    const CustomPaperData& block = *lists->pCustomBlock;
    // The counts come from printer data: never walk past the block's entries.
    DWORD total = block.dwCount + block.dwCount2;
    // dwCount is also tested alone because the 32-bit sum can wrap: 0xFFFFFFFF + 2 gives 1, which
    // would pass the test on the total.
    if (block.dwCount > CUSTOM_PAPER_DATA_ENTRIES || total > CUSTOM_PAPER_DATA_ENTRIES)
        total = CUSTOM_PAPER_DATA_ENTRIES;
    if (total == 0) return FALSE;
    CHAR wanted[128] = {};
    // The block holds ANSI names, so the wanted name is converted once before the loop. A name
    // that does not fit 128 bytes fails here and counts as not found.
    if (WideCharToMultiByte(CP_ACP, 0, name, -1, wanted, sizeof wanted, nullptr, nullptr) <= 0) return FALSE;
    for (DWORD i = 0; i < total; ++i) {
        const CustomPaperDataEntry& e = block.Entries[i];
        // The additional zero byte ends a name that fills the whole field, which strcmp needs.
        CHAR entryName[sizeof e.szName + 1] = {};
        std::memcpy(entryName, e.szName, sizeof e.szName);
        if (std::strcmp(entryName, wanted) != 0) continue;
        WORD last;
        // The unit is taken from the entry's last two bytes, of which the low byte is returned.
        std::memcpy(&last, reinterpret_cast<const BYTE*>(&e) + sizeof e - sizeof last, sizeof last);
        *unit = static_cast<BYTE>(last);
        return TRUE;
    }
    return FALSE;
}

// Custom and form codes are looked up in the user paper list and need neither model nor settings;
// other codes need both and use the model's tables. The unit is written even when no name is
// found, so the return value must be checked for the name.
BOOL GetPaperDisplayName(const ModelData* model, const OEMDEV* s, const SheetPaperLists* lists, LONG code,
                         WCHAR* output, int capacity, LONG kind, BYTE* unit) {
    if (!output || capacity <= 0) return FALSE;
    output[0] = 0;
    BYTE u = 0;
    BOOL found = FALSE;
    if (IsCustomOrFormCode(code)) {
        for (DWORD i = 0; lists && lists->pUserPapers && i < lists->nUserPapers; ++i) {
            const UserPaperName& e = lists->pUserPapers[i];
            if (e.nCode != code) continue;
            CopyWide(output, e.szName, Fit(capacity, 260));
            // The printer's own block decides the unit when it knows the name; otherwise the unit
            // stored with the list entry is used.
            if (!FindCustomPaperUnit(model, lists, output, &u)) u = e.byUnit;
            found = TRUE;
            break;
        }
    } else if (model && s) {
        if (kind == 2 || kind == 3) {
            u = s->byUnitOutUserDefPaper;
            // With a profile chosen in InTrayPPFValue, the output-profile size is reported in
            // millimetres whatever unit the user-defined paper has.
            if (kind == 3 && s->nOutPaperSize == PAPER_CODE_OUT_PROFILE && s->InTrayPPFValue.nPPFIndex != 0) u = 0;
            for (const OutputPaperRecord* r = model->pOutPaperSize; r; ++r) {
                // The table has no count: it ends at the first row whose text for the requested
                // kind is empty. Rows behind such a row are not reached.
                if (kind == 2 ? !r->szName[0] : !r->szText2[0]) break;
                if (r->nValue != code) continue;
                if (kind == 2)
                    AnsiToWide(r->szName, sizeof r->szName, output, capacity);
                else
                    CopyWide(output, r->szText2, Fit(capacity, 48));
                found = TRUE;
                break;
            }
        } else {
            u = s->byUnitInUserDefPaper;
            for (const PaperSizeRecord* r = model->pPaperSize; r; ++r) {
                if (kind == 1 ? !r->szText[0] : !r->szName[0]) break;
                if (r->nValue != code) continue;
                if (kind == 1)
                    CopyWide(output, r->szText, Fit(capacity, 48));
                else
                    AnsiToWide(r->szName, sizeof r->szName, output, capacity);
                found = TRUE;
                break;
            }
        }
    }
    if (unit) *unit = u;
    return found && output[0] != 0;
}

// The item list of the chosen side must be present even for codes that are not looked up in it.
// Codes from the model's table do not write secondSize, so callers should set it beforehand.
BOOL GetPaperSizeByCode(const ModelData* model, const OEMDEV* s, const SheetPaperLists* lists, LONG code,
                        BOOL outputSide, LONG size[2], LONG imageRect[4], LONG secondSize[2]) {
    if (!model || !s || !lists || !size || !imageRect || !secondSize) return FALSE;
    const BYTE* items = outputSide ? lists->pOutItems : lists->pDocItems;
    const DWORD count = outputSide ? lists->nOutItems : lists->nDocItems;
    if (!items || count == 0) return FALSE;
    // These margins stay in force for custom, form and user-defined papers; a paper from the
    // model's table replaces them with its own.
    for (int i = 0; i < 4; ++i) imageRect[i] = model->UserPaper_Area[i];
    if (IsCustomOrFormCode(code)) {
        for (DWORD i = 0; i < count; ++i) {
            const BYTE* e = items + static_cast<size_t>(i) * SESSION_CUSTOM_PAPER_SIZE;
            WORD entryCode;
            std::memcpy(&entryCode, e + kItemCode, sizeof entryCode);
            // The item stores only 16 bits of the code, so the wanted code is narrowed the same
            // way. The sizes are written on a match only.
            if (entryCode != static_cast<WORD>(code)) continue;
            size[0] = Word(e, kItemSize);
            size[1] = Word(e, kItemSize + 4);
            secondSize[0] = Word(e, kItemSecond);
            secondSize[1] = Word(e, kItemSecond + 4);
            break;
        }
        return TRUE;
    }
    if (code != PAPER_CODE_USER) {
        const PaperSizeRecord* row = FindPaperEntry(model, code);
        if (!row) return FALSE;
        size[0] = row->nWidth;
        size[1] = row->nLength;
        for (int i = 0; i < 4; ++i) imageRect[i] = row->Margins[i];
        return TRUE;
    }
    const OemSize16 mm = outputSide ? s->sizOutUserDefPaperMM : s->sizInUserDefPaperMM;
    const OemSize32 in = outputSide ? s->sizOutUserDefPaperIN : s->sizInUserDefPaperIN;
    size[0] = mm.cx;
    size[1] = mm.cy;
    // Turns thousandths of an inch into thousandths of a millimetre and keeps the result only if
    // it agrees with the metric size. 8268 gives 210007, which rounds to 2100 and is kept beside a
    // metric 2100; beside 2110 the result is 211000.
    auto second = [](LONG inch, LONG tenths) {
        const LONG v = static_cast<LONG>((static_cast<long long>(inch) * 254 + 5) / 10);
        return (v + 50) / 100 != tenths ? tenths * 100 : v;
    };
    secondSize[0] = second(in.cx, mm.cx);
    secondSize[1] = second(in.cy, mm.cy);
    return TRUE;
}

void DrawPreviewFrame(HDC hdc, LPCRECT rect) {
    if (!hdc || !rect) return;
    HPEN shadow = CreatePen(PS_SOLID, 4, GetSysColor(COLOR_BTNSHADOW));
    HPEN light = CreatePen(PS_SOLID, 4, GetSysColor(COLOR_3DLIGHT));
    // If only one pen could be made, it is freed here, since nothing further down would do so.
    if (!shadow || !light) {
        if (shadow) DeleteObject(shadow);
        if (light) DeleteObject(light);
        return;
    }
    // The two pens draw one continuous path: shadow from top right over top left to bottom left,
    // then light from that point over bottom right back to top right. The old pen goes back in
    // before the deletes, because a pen must not be deleted while it is selected.
    HGDIOBJ old = SelectObject(hdc, shadow);
    MoveToEx(hdc, rect->right, rect->top, nullptr);
    LineTo(hdc, rect->left, rect->top);
    LineTo(hdc, rect->left, rect->bottom);
    SelectObject(hdc, light);
    LineTo(hdc, rect->right, rect->bottom);
    LineTo(hdc, rect->right, rect->top);
    SelectObject(hdc, old);
    DeleteObject(shadow);
    DeleteObject(light);
}
