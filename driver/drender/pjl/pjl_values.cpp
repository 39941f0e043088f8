/*
 * Produces the values that job placeholders expand to: passwords, paper sizes, media names,
 * finishing words, login fields and custom papers. The data come from the settings inside
 * RDR_PDEV, from the model lists, and from the login field, custom paper or per-page item that an
 * index in the device state selects, so that index must be set before a value is asked for. A
 * producer returns FALSE when it has no value, and those that take an API flag refuse that source.
 * Fixed words and numbers pass through Pjl_DecodeValueText, which may leave the buffer untouched
 * for an empty text, so it must arrive zero-filled.
 */
#include "pjl_values.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "model_data.h"
#include "model_values.h"
#include "pjl_encryption.h"
#include "pjl_identity.h"
#include "pjl_model.h"
#include "pjl_pending.h"
#include "pjl_text.h"
#include "rdr_pdev.h"
#include "win/codepage.h"
#include "win/spooler.h"
#include "zpd_reader.h"
#include "per_page_records.h"
#include "setting_codes.h"
#include "zeltor_assert.h"
#include "model_lookups.h"

// The accessors further down lay these types over plain byte arrays in RDR_PDEV, so a type that
// outgrows its array or needs stricter alignment must stop the build instead of reaching into the
// neighbouring members.
static_assert(sizeof(PjlComposerState) <= sizeof(RDR_PDEV::abComposerState));
static_assert(offsetof(RDR_PDEV, abComposerState) % alignof(PjlComposerState) == 0);
static_assert(sizeof(CustomPaperBlock) == sizeof(RDR_PDEV::abCustomPaper));
static_assert(offsetof(RDR_PDEV, abCustomPaper) % alignof(CustomPaperBlock) == 0);
static_assert(sizeof(MiddleServerInput) == sizeof(RDR_PDEV::MiddleServerLogin));

namespace {

constexpr LONG kSourceTray = 0x7FFF;   // stands for the job's source tray
constexpr DWORD kMaxListItems = 4096;  // bound of every walk over a model list

// Fixed PerPageList and ISPerPage places read here.
constexpr DWORD kPerPageItemSize = sizeof(ISPerPage);
// The lists arrive as untyped pointers; offsets taken from the structs follow any change of their
// layout.
constexpr DWORD kPerPageCountAt = offsetof(PerPageList, dwCount);
constexpr DWORD kPerPageItemsAt = offsetof(PerPageList, pEntries);
constexpr DWORD kItemEntryNameAt = offsetof(ISPerPage, szPPSEntryName);
constexpr DWORD kItemEntryNameChars = 64;

// Points into the live settings, not at a copy: CpPatternWords writes through it. Callers test
// pdev first, as nothing is tested here.
OEMDEV* Settings(RDR_PDEV* pdev) { return &pdev->dmWork.DevMode.OEMDev; }

// Sizes come from settings and device replies: products and roundings are taken in 64 bits and the
// result kept within the 32-bit range.
LONG Narrowed(long long v) {
    // The lower bound is -0x7FFFFFFF, not the smallest LONG, so a result can always be negated.
    // 30000000 times 100 would be 3000000000 and is held at 2147483647.
    return static_cast<LONG>(v > 0x7FFFFFFF ? 0x7FFFFFFF : (v < -0x7FFFFFFF ? -0x7FFFFFFF : v));
}
LONG Times(LONG v, long long factor) { return Narrowed(v * factor); }

bool Text(LPCSTR text, BYTE* out, DWORD capacity) { return Pjl_DecodeValueText(text, FALSE, out, capacity); }

template <typename... Args>
bool Format(BYTE* out, DWORD capacity, const char* format, Args... args) {
    // Holds 127 characters, and snprintf cuts a longer text silently, so this suits short formats
    // only. Pjl_PbTray, which joins three media names, brings its own buffer.
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    return Pjl_DecodeValueText(text, FALSE, out, capacity);
}

// The device text (parameter) of the first item with the code in a model list.
template <typename Item>
const Item* FindItem(const Item* list, LONG code) {
    if (list == nullptr) return nullptr;
    // An empty name ends the list, and the bound stops the walk when that end mark is absent.
    // Among duplicate codes the first item wins.
    for (DWORD i = 0; i < kMaxListItems && list[i].szName[0] != 0; ++i)
        if (list[i].nValue == code) return &list[i];
    return nullptr;
}

// A parameter text of an item, copied out of the packed record and terminated.
template <typename Item>
void ParamOf(const Item* item, CHAR (&param)[129]) {
    std::memset(param, 0, sizeof param);
    // A null item leaves param empty, which is how the source media producers pass on an unlisted
    // code as an empty value.
    if (item) std::memcpy(param, item->szParam, sizeof item->szParam);
}

// Media names of a code in a list, "NOSET" when unlisted.
template <typename Item>
BOOL MediaName(const Item* list, LONG code, BYTE* out, DWORD capacity) {
    const Item* item = FindItem(list, code);
    if (item == nullptr) return Text("NOSET", out, capacity);
    CHAR param[129];
    ParamOf(item, param);
    return Text(param, out, capacity);
}

const OemPaperTypeInfo* TrayRow(LONG tray, const OEMDEV* s) {
    // Rows are matched by the tray code stored in them, whereas Pjl_PbTray takes a row by its
    // position.
    for (int i = 0; i < OEMDEV_PTINFO_COUNT; ++i)
        if (s->PTInfoEach[i].nValue == tray) return &s->PTInfoEach[i];
    return nullptr;
}

// The Rdr_Tray functions treat this source apart: its media stand in PTInfoAuto, not in a
// PTInfoEach row.
LONG FirstTray() { return PaperSourceTable[0].nSource; }

BOOL MediaPerTray() {
    const ModelData* m = Rdr_Model();
    return m != nullptr && m->MediaTypeDetail != 0;
}

// Decodes a stored secret of the settings and writes it; a backslash pair of the secret is kept.
BOOL SecretValue(RDR_PDEV* pdev, BOOL api, BOOL utf8, BYTE* out, DWORD capacity, const void* field, DWORD size,
                 SHORT storedLength) {
    if (api || pdev == nullptr) return FALSE;
    BYTE scratch[96] = {};
    ZELTOR_ASSERT(size < sizeof scratch);  // the settings' secret fields are smaller than the scratch
    // The field must be strictly smaller, so that a zero always remains behind it and scratch can
    // be read as a terminated string.
    if (size >= sizeof scratch) return FALSE;
    std::memcpy(scratch, field, size);
    DWORD n = Pjl_DecodeStoredText(pdev->hPrinter, scratch, static_cast<WORD>(storedLength), size);
    if (n > size) n = size;
    // Stripping must come before Pjl_DecodeValueText. It removes any real CR or LF, so a CR LF
    // pair found afterwards can only be a converted pair of backslashes, which
    // Pjl_RestoreBackslashPairs turns back.
    n = Pjl_StripUnsafeBytes(scratch, Pjl_TextLength(scratch, n));
    std::memset(scratch + n, 0, sizeof scratch - n);
    Pjl_DecodeValueText(reinterpret_cast<LPCSTR>(scratch), utf8, out, capacity);
    std::memset(scratch, 0, sizeof scratch);
    Pjl_RestoreBackslashPairs(out, capacity);
    return TRUE;
}

// The current field of the login input, or null.
const BYTE* LoginField(RDR_PDEV* pdev) {
    if (pdev == nullptr) return nullptr;
    DWORD index = Pjl_ComposerState(pdev)->nInputControl;
    // The index counts from 0; one past the last field gives null, and the input producers then
    // return FALSE.
    if (index >= LOGIN_FIELDS) return nullptr;
    return Pjl_LoginInput(pdev)->Fields[index];
}

// Decodes a login value of the field into text (size + 1 bytes, terminated).
DWORD LoginValue(RDR_PDEV* pdev, const BYTE* field, DWORD at, DWORD size, DWORD lengthAt, BYTE* text) {
    std::memset(text, 0, size + 1);
    std::memcpy(text, field + at, size);
    WORD stored;
    // The length lies in a byte array, so it is copied out rather than read through a WORD pointer
    // that might be misaligned.
    std::memcpy(&stored, field + lengthAt, sizeof stored);
    DWORD n = Pjl_DecodeLoginText(pdev->hPrinter, text, stored, size);
    // Held to size so that the terminator lands inside the size + 1 bytes of text. The returned
    // length ends at the first zero and may be shorter than n.
    if (n > size) n = size;
    text[n] = 0;
    return Pjl_TextLength(text, n);
}

// Offsets within a login field: where a number's stored bytes begin and where their length stands.
struct DatePlace {
    DWORD at, lengthAt;
};
// Indexed by the part number, so the rows must keep the order of the constants from PJL_YEAR to
// PJL_TZ_MINUTE.
constexpr DatePlace kDateParts[] = {{37, 54}, {56, 74}, {76, 94}, {96, 114}, {116, 134}, {136, 154}, {156, 174}};

// Hands back the text as well as the number, because the number alone loses the sign of "-0",
// which the time zone minutes need.
LONG ReadPart(RDR_PDEV* pdev, const BYTE* field, int part, BYTE (&text)[LOGIN_NUMBER_SIZE + 1]) {
    LoginValue(pdev, field, kDateParts[part].at, LOGIN_NUMBER_SIZE, kDateParts[part].lengthAt, text);
    return ParseDecimal(reinterpret_cast<LPCSTR>(text));
}

// The number counts from 1 through one table, local papers first and the device's behind them.
// With 3 local and 2 device papers, 4 is the first device paper and 6 gives null. 0 also gives
// null, and callers read it from number as the job's own paper.
const CustomPaperEntry* CurrentEntry(RDR_PDEV* pdev, DWORD* number) {
    DWORD n = Pjl_ComposerState(pdev)->nCustomPaper;
    *number = n;
    // Only the entries the table holds are custom papers.
    const CustomPaperBlock* table = Pjl_CustomPaperTable(pdev);
    DWORD count = DWORD{table->nLocal} + table->nDevice;
    if (count > CUSTOM_PAPER_ENTRIES) count = CUSTOM_PAPER_ENTRIES;
    if (n < 1 || n > count) return nullptr;
    return &Pjl_CustomPaperTable(pdev)->Entries[n - 1];
}

// The width or length of a custom paper entry by the rules of the custom paper commands.
BOOL EntryDimension(RDR_PDEV* pdev, const CustomPaperEntry& e, BOOL height, LONG* value) {
    const OEMDEV* s = Settings(pdev);
    // A booklet page is half the sheet, turned: the sheet's width becomes the height and half its
    // length the width. Entry sizes are in hundredths of a millimetre, so 21000 by 29700 gives
    // height 210 and width 148. The entry's unit is ignored here.
    if (Pjl_IsBookletOutput(s)) {
        *value = height ? Rdr_LimitToMaxPaperWidth(e.nWidth, FALSE) / 100 : e.nLength / 200;
        return TRUE;
    }
    if (e.wUnit != 0) {
        // The entry holds hundredths of a millimetre, the limits whole millimetres, and the result
        // is in hundredths of an inch. A size held at the minimum rounds up and one held at the
        // maximum rounds down, so neither passes its limit; between them the nearest value is
        // taken. 21000 gives 210127 / 254 = 827, a minimum of 100 gives 394 and a maximum of 297
        // gives 1169.
        LONG minW, minL, maxW, maxL;
        Rdr_GetUserPaperLimits(&minW, &minL, &maxW, &maxL);
        LONG size = height ? e.nLength : e.nWidth;
        LONG m = height ? minL : minW, M = height ? maxL : maxW;
        if (size <= 100LL * m)
            *value = Narrowed((1000LL * m + 253) / 254);
        else if (size < 100LL * M)
            *value = Narrowed((10LL * size + 127) / 254);
        else
            *value = Narrowed(1000LL * M / 254);
        return TRUE;
    }
    *value = height ? (e.nLength + 50) / 100 : (Rdr_LimitToMaxPaperWidth(e.nWidth, FALSE) + 50) / 100;
    return TRUE;
}

BOOL CustomDimension(RDR_PDEV* pdev, BOOL api, BYTE* out, DWORD capacity, BOOL height) {
    if (api || pdev == nullptr) return FALSE;
    DWORD n;
    const CustomPaperEntry* e = CurrentEntry(pdev, &n);
    LONG value;
    // A table entry decides first. A number without an entry has no value, and only number 0 falls
    // through to the job's own paper.
    if (e != nullptr) {
        if (!EntryDimension(pdev, *e, height, &value)) return FALSE;
    } else if (n != 0) {
        return FALSE;
    } else {
        const OEMDEV* s = Settings(pdev);
        LONG number, width, length;
        BOOL inch;
        // The user-defined sizes of the settings apply only when this reports no custom paper. The
        // limit function works on hundredths of the unit, hence the factor 100 before it and the
        // division after it.
        if (Pjl_CustomPaperSize(pdev, &number, &inch, &width, &length)) {
            if (!height)
                value = Rdr_LimitToMaxPaperWidth(Times(width, 100), inch) / 100;
            else if (Pjl_IsBookletOutput(s))
                value = Rdr_LimitToMaxPaperWidth(Times(length, 100), FALSE) / 100;
            else
                value = length;
        } else {
            // The settings keep the size once per unit, and this flag picks the pair.
            // Pjl_CustomPaperUnit reads the same flag, so size and unit letter agree.
            BOOL inchUser = s->byUnitInUserDefPaper != 0;
            LONG w = inchUser ? s->sizInUserDefPaperIN.cx : s->sizInUserDefPaperMM.cx;
            LONG l = inchUser ? s->sizInUserDefPaperIN.cy : s->sizInUserDefPaperMM.cy;
            value = height ? l : Rdr_LimitToMaxPaperWidth(Times(w, 100), inchUser) / 100;
        }
    }
    return Format(out, capacity, "%d", static_cast<int>(value));
}

BOOL OutputDimension(RDR_PDEV* pdev, BOOL api, BYTE* out, DWORD capacity, BOOL height, BOOL inch) {
    if (api || pdev == nullptr) return FALSE;
    LONG width, length;
    if (!Pjl_OutputPaperSize(Settings(pdev), &width, &length)) return FALSE;
    LONG minW, minL, maxW, maxL;
    Rdr_GetUserPaperLimits(&minW, &minL, &maxW, &maxL);
    LONG v = height ? length : width, lo = height ? minL : minW, hi = height ? maxL : maxW;
    if (inch) {
        // Size and limits take the same rounding before they are compared, so a size equal to a
        // limit stays equal to it. 210 becomes 210127 / 254 = 827 hundredths of an inch.
        auto toInch = [](LONG x) { return Narrowed((x * 1000LL + 127) / 254); };
        v = toInch(v), lo = toInch(lo), hi = toInch(hi);
    }
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return Format(out, capacity, "%lu", static_cast<unsigned long>(static_cast<ULONG>(v)));
}

}  // namespace

// A view of the bytes inside pdev, not a copy: writes change the device state and the pointer dies
// with pdev, which must not be null.
PjlComposerState* Pjl_ComposerState(RDR_PDEV* pdev) {
    return reinterpret_cast<PjlComposerState*>(pdev->abComposerState);
}

CustomPaperBlock* Pjl_CustomPaperTable(RDR_PDEV* pdev) {
    return reinterpret_cast<CustomPaperBlock*>(pdev->abCustomPaper);
}

const MiddleServerInput* Pjl_LoginInput(RDR_PDEV* pdev) {
    return reinterpret_cast<const MiddleServerInput*>(pdev->MiddleServerLogin);
}

// Writes text as UTF-8 or as the bytes stand, cut to capacity, then turns each pair of backslashes
// into CR LF. A shorter text gets a zero behind it. Null arguments or no room also return TRUE, so
// the result does not tell whether something was written.
BOOL Pjl_DecodeValueText(LPCSTR text, BOOL utf8, BYTE* out, DWORD capacity) {
    if (out == nullptr || capacity == 0 || text == nullptr) return TRUE;
    DWORD n;
    if (utf8) {
        WCHAR wide[512];
        int units = Rdr_AnsiToWide(text, -1, wide, sizeof wide);
        // A UTF-16 unit needs at most three bytes in UTF-8, so 512 units always fit.
        char converted[512 * 3];
        int bytes =
            units > 0 ? WideCharToMultiByte(CP_UTF8, 0, wide, units, converted, sizeof converted, nullptr, nullptr) : 0;
        n = bytes > 0 ? static_cast<DWORD>(bytes) : 0;
        if (n > capacity) n = capacity;
        std::memcpy(out, converted, n);
    } else {
        n = static_cast<DWORD>(std::strlen(text));
        if (n > capacity) n = capacity;
        std::memcpy(out, text, n);
    }
    if (n > 0 && n < capacity) out[n] = 0;
    // The pair is replaced in place and then stepped over, so the length stays the same and three
    // backslashes give CR LF and one backslash. A pair split by the cut at capacity stays a single
    // backslash.
    for (DWORD i = 0; i + 1 < n; ++i) {
        if (out[i] == '\\' && out[i + 1] == '\\') {
            out[i] = '\r';
            out[i + 1] = '\n';
            ++i;
        }
    }
    return TRUE;
}

// For values in which two backslashes are plain data. The text must have been stripped before the
// conversion, since a genuine CR LF would become two backslashes as well.
void Pjl_RestoreBackslashPairs(BYTE* out, DWORD capacity) {
    if (out == nullptr) return;
    DWORD written = Pjl_TextLength(out, capacity);
    for (DWORD i = 0; i + 1 < written; ++i) {
        if (out[i] == '\r' && out[i + 1] == '\n') {
            out[i] = out[i + 1] = '\\';
            ++i;
        }
    }
}

BOOL Pjl_NumberValue(LONG value, BOOL utf8, BYTE* out, DWORD capacity) {
    // The longest number, -2147483648, takes 11 characters and a terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    return Pjl_DecodeValueText(text, utf8, out, capacity);
}

// ---- decoded secrets ----

BOOL Pjl_SecPassword(RDR_PDEV* pdev, BOOL api, BOOL utf8, int, BYTE* out, DWORD capacity) {
    // Tested here although SecretValue tests it too, because the settings are reached through pdev
    // before that call. The other password producers do the same.
    if (pdev == nullptr) return FALSE;
    const OEMDEV* s = Settings(pdev);
    return SecretValue(pdev, api, utf8, out, capacity, s->bySecPassword, sizeof s->bySecPassword, s->nSecPasswordLen);
}

BOOL Pjl_RecipientPassword(RDR_PDEV* pdev, BOOL api, BOOL utf8, int, BYTE* out, DWORD capacity) {
    if (pdev == nullptr) return FALSE;
    const OEMDEV* s = Settings(pdev);
    return SecretValue(pdev, api, utf8, out, capacity, s->byRecipientPassword, sizeof s->byRecipientPassword,
                       s->nRecipientPasswordLen);
}

BOOL Pjl_DepartmentPassword(RDR_PDEV* pdev, BOOL api, BOOL utf8, int, BYTE* out, DWORD capacity) {
    if (pdev == nullptr) return FALSE;
    const OEMDEV* s = Settings(pdev);
    return SecretValue(pdev, api, utf8, out, capacity, s->byDepartmentPassword, sizeof s->byDepartmentPassword,
                       s->nDepartmentPasswordLen);
}

BOOL Pjl_CsePassword(RDR_PDEV* pdev, BOOL api, BOOL utf8, int, BYTE* out, DWORD capacity) {
    if (pdev == nullptr) return FALSE;
    const OEMDEV* s = Settings(pdev);
    return SecretValue(pdev, api, utf8, out, capacity, s->byCopyProtectPassword, sizeof s->byCopyProtectPassword,
                       s->nCopyProtectPasswordLen);
}

BOOL Pjl_ExpenseCodePassword(RDR_PDEV* pdev, BOOL api, BOOL utf8, int, BYTE* out, DWORD capacity) {
    if (pdev == nullptr) return FALSE;
    const OEMDEV* s = Settings(pdev);
    return SecretValue(pdev, api, utf8, out, capacity, s->byExpenseCodePassword, sizeof s->byExpenseCodePassword,
                       s->nExpenseCodePasswordLen);
}

// ---- numbers and names ----

BOOL Pjl_OutPaperSize(RDR_PDEV* pdev, BOOL api, BOOL utf8, int, BYTE* out, DWORD capacity) {
    if (api || pdev == nullptr) return FALSE;
    LONG number, width, length;
    BOOL inch;
    // A custom paper goes by its number, such as CUSTOMPAPER3; a size name is looked up only when
    // no custom paper applies.
    if (Pjl_CustomPaperSize(pdev, &number, &inch, &width, &length))
        return Format(out, capacity, "CUSTOMPAPER%d", static_cast<int>(number));
    CHAR name[32];
    if (!Pjl_OutputPaperName(Settings(pdev), name)) return FALSE;
    return Pjl_DecodeValueText(name, utf8, out, capacity);
}

BOOL Pjl_CustomPaperSizeMetric(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity, BOOL height) {
    return OutputDimension(pdev, api, out, capacity, height, FALSE);
}

BOOL Pjl_CustomPaperSizeInch(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity, BOOL height) {
    return OutputDimension(pdev, api, out, capacity, height, TRUE);
}

BOOL Pjl_SourceMediaWeight(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity) {
    if (api || pdev == nullptr || !MediaPerTray()) return FALSE;
    // MediaPerTray has already shown that the model data exist. An unlisted code gives an empty
    // value and TRUE here, unlike Pjl_MediaWeightName, which writes NOSET.
    const ModelData* m = Rdr_Model();
    const MediaWeightRecord* item = FindItem(m->pMediaWeight, Rdr_TrayMediaWeight(kSourceTray, Settings(pdev)));
    CHAR param[129];
    ParamOf(item, param);
    return Text(param, out, capacity);
}

BOOL Pjl_SourceMediaColor(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity) {
    if (api || pdev == nullptr || !MediaPerTray()) return FALSE;
    const ModelData* m = Rdr_Model();
    const OptionParamItem* item = FindItem(m->pMediaColor, Rdr_TrayMediaColor(kSourceTray, Settings(pdev)));
    CHAR param[129];
    ParamOf(item, param);
    return Text(param, out, capacity);
}

BOOL Pjl_MediaTypeName(LONG code, BYTE* out, DWORD capacity) {
    const ModelData* m = Rdr_Model();
    // Without model data the list is null, FindItem finds nothing and the value is NOSET.
    return MediaName(m ? m->pMediaType : nullptr, code, out, capacity);
}

BOOL Pjl_MediaWeightName(LONG code, BYTE* out, DWORD capacity) {
    const ModelData* m = Rdr_Model();
    return MediaName(m ? m->pMediaWeight : nullptr, code, out, capacity);
}

BOOL Pjl_MediaColorName(LONG code, BYTE* out, DWORD capacity) {
    const ModelData* m = Rdr_Model();
    return MediaName(m ? m->pMediaColor : nullptr, code, out, capacity);
}

BOOL Pjl_HfeHeadStartNum(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity) {
    if (api || pdev == nullptr) return FALSE;
    return Format(out, capacity, "%ld", static_cast<long>(static_cast<LONG>(Settings(pdev)->dwHFE_StartNumber)));
}

BOOL Pjl_DevOvlBackSelValue(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity, BOOL density) {
    if (api || pdev == nullptr) return FALSE;
    const OemDevOverlayInfo& o = Settings(pdev)->DevOvlInfo;
    // With the same-surface flag set, the back takes both overlay number and density from the
    // surface record.
    const OemDevOverlay& side = o.bDevOvlSameSurface ? o.DevOvlSurface : o.DevOvlBack;
    return Format(out, capacity, "%d", static_cast<int>(density ? side.nDevOvlDensity : side.nDevOvlNo));
}

BOOL Pjl_PpsUserMediaName(RDR_PDEV* pdev, BOOL api, BOOL utf8, int, BYTE* out, DWORD capacity) {
    if (api) return FALSE;
    const BYTE* item = Pjl_CurrentPerPageItem(pdev);
    if (item == nullptr) return FALSE;
    // The extra unit terminates a name that fills all 64 characters. Stripping is done on the wide
    // text, where C1 controls can still be told from the bytes of multi-byte characters.
    WCHAR name[kItemEntryNameChars + 1];
    Pjl_CopyWideField(name, kItemEntryNameChars + 1, item + kItemEntryNameAt, kItemEntryNameChars);
    Pjl_StripUnsafeWide(name, kItemEntryNameChars + 1);
    return Pjl_WideToCharset(name, utf8, reinterpret_cast<LPSTR>(out), capacity);
}

BOOL Pjl_CopiesOffset(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity) {
    if (api || pdev == nullptr) return FALSE;
    const OEMDEV* s = Settings(pdev);
    // This combination fixes the answer at 1, whatever copy count is stored.
    if (s->bOffset_SortOn == 2 && s->bOffset_SortOnSheetsCopies == 1) return Text("1", out, capacity);
    return Format(out, capacity, "%ld", static_cast<long>(s->Offset_SortOnCopies));
}

BOOL Pjl_SheetsOffset(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity) {
    if (api || pdev == nullptr) return FALSE;
    const OEMDEV* s = Settings(pdev);
    // Collated, bOffset_SortOn 1 reads the copies field and other values read the sheets field.
    // Uncollated, the relay flag takes the job's copy count, so 5 copies give 5 whatever
    // Offset_SortOffSheets holds.
    WORD v;
    if (s->bCollate)
        v = s->bOffset_SortOn == 1 ? s->Offset_SortOnCopies : s->Offset_SortOnSheets;
    else
        v = s->bOffset_SortOffCopiesRelay ? s->nCopies : s->Offset_SortOffSheets;
    return Format(out, capacity, "%ld", static_cast<long>(v));
}

BOOL Pjl_Chapter(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity) {
    if (api || pdev == nullptr) return FALSE;
    if (capacity == 0) return TRUE;
    // Built aside, so that a list cut at the capacity never leaves a half-written page number.
    char* scratch = new (std::nothrow) char[capacity + 1]();
    if (scratch == nullptr) return TRUE;
    const OEMDEV* s = Settings(pdev);
    // One unit more than the field, so a page text that fills it is still terminated.
    WCHAR chapter[sizeof s->szChapterPage / sizeof(WCHAR) + 1];
    Pjl_CopyWideField(chapter, sizeof chapter / sizeof(WCHAR), &s->szChapterPage,
                      sizeof s->szChapterPage / sizeof(WCHAR));
    const void* entries = nullptr;
    DWORD count = 0;
    // The result needs no test, because both outputs are reset on failure and the builder then
    // gets no entries. This reads pPerPageList, while Pjl_CurrentPerPageItem reads
    // pPerPageListInUse.
    Pjl_PerPageEntries(pdev->pPerPageList, &entries, &count);
    Pjl_BuildChapterText(entries, count, chapter, scratch, capacity);
    DWORD n = Pjl_TextLength(scratch, capacity);
    std::memcpy(out, scratch, n);
    if (n < capacity) out[n] = 0;
    delete[] scratch;
    return TRUE;
}

BOOL Pjl_Staple(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity) {
    if (api || pdev == nullptr) return FALSE;
    const OEMDEV* s = Settings(pdev);
    // Ordinary stapling takes precedence: CENTER can appear only while bStaple is off.
    if (!s->bStaple) return Text(s->bCenterStapleFold ? "CENTER" : "OFF", out, capacity);
    const ModelData* m = Rdr_Model();
    LPCSTR word = Pjl_StaplePositionWord(s->nStapleMode, m != nullptr && m->StapleWidth != 0, s->nStapleWidth);
    return Text(word ? word : "OFF", out, capacity);
}

// Tests ranges, so it relies on the codes from left to top being consecutive for each hole count.
LPCSTR Pjl_PunchHolesWord(LONG mode) {
    // Ten-hole positions follow the four-hole ones (left, right, top); the default model offers none.
    constexpr LONG kTenHolesLeft = HolePunchMode_FourHolesTop + 1, kTenHolesTop = kTenHolesLeft + 2;
    if (mode >= HolePunchMode_TwoHolesLeft && mode <= HolePunchMode_TwoHolesTop) return "2";
    if (mode >= HolePunchMode_ThreeHolesLeft && mode <= HolePunchMode_ThreeHolesTop) return "3";
    if (mode >= HolePunchMode_FourHolesLeft && mode <= HolePunchMode_FourHolesTop) return "4";
    if (mode >= kTenHolesLeft && mode <= kTenHolesTop) return "10";
    return "OFF";
}

LPCSTR Pjl_StaplePositionWord(LONG mode, BOOL pitch, LONG width) {
    // Tested before the mode because width indexes kPitch below. It also turns the one-staple
    // modes to OFF when pitch is set and the width lies outside 0 to 2.
    if (pitch && (width < 0 || width > 2)) return "OFF";
    switch (mode) {
        case StapleMode_OneStapleLeftTop: return "LEFT1POINT";
        case StapleMode_OneStapleRightTop: return "RIGHT1POINT";
        case StapleMode_TwoStaplesLeft:
        case StapleMode_TwoStaplesRight:
        case StapleMode_TwoStaplesTop: {
            // The pitch number runs against the width: 0 gives PITCH3 and 2 gives PITCH1.
            static const char* const kPitch[] = {"ANY2POINTPITCH3", "ANY2POINTPITCH2", "ANY2POINTPITCH1"};
            return pitch ? kPitch[width] : "ANY2POINT";
        }
        default: return nullptr;
    }
}

namespace {

// Builds eight words from the chosen items and fills unused places with OFF; at most six are
// taken. The second form adds NUMBERING and JOBID and reads the time flag from CP_DateTime. An
// arbitrary stamp, date with time and serial number give
// ARBITRARY,DATE,TIME,SERIALNUMBER,OFF,OFF,OFF,OFF.
BOOL CpPatternWords(RDR_PDEV* pdev, BOOL api, BYTE* out, DWORD capacity, bool second) {
    if (api || pdev == nullptr) return FALSE;
    OEMDEV* s = Settings(pdev);
    const ModelData* m = Rdr_Model();
    // Changes the live settings, so later readers of nStampType see the derived type. It must run
    // before the stamp word is chosen below.
    if (m != nullptr && m->CopyProtect == 2) s->nStampType = s->nFixedStamp > 100 ? 1 : 0;
    const char* words[8] = {"OFF", "OFF", "OFF", "OFF", "OFF", "OFF", "OFF", "OFF"};
    int k = 0;
    if (s->bStamp) {
        // The stamp keeps the first place even when its word is OFF. Only without bStamp does the
        // next item move up to it.
        words[0] = s->nStampType == 1 ? "ARBITRARY" : s->bCopyProtect ? "FIXED" : "OFF";
        k = 1;
    }
    if (s->bTimeDate) {
        words[k++] = "DATE";
        bool time = second ? s->CP_DateTime.bTimeFormat != 0 : s->nTimeFormat != 0;
        if (time) words[k++] = "TIME";
    }
    if (s->bSerialNo) {
        words[k] = "SERIALNUMBER";
        if (second) ++k;
    }
    if (second) {
        if (s->bDistributionNumber) words[k++] = "NUMBERING";
        if (s->bJobNumber) words[k++] = "JOBID";
    }
    return Format(out, capacity, "%s,%s,%s,%s,%s,%s,%s,%s", words[0], words[1], words[2], words[3], words[4], words[5],
                  words[6], words[7]);
}

}  // namespace

BOOL Pjl_CpPattern(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity) {
    return CpPatternWords(pdev, api, out, capacity, false);
}

BOOL Pjl_CpPattern2(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity) {
    return CpPatternWords(pdev, api, out, capacity, true);
}

BOOL Pjl_CpPatIdx(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity) {
    if (api || pdev == nullptr) return FALSE;
    const OEMDEV* s = Settings(pdev);
    const ModelData* m = Rdr_Model();
    // With CopyProtect 2, numbers over 100 are arbitrary stamps counted from 101: 103 gives index
    // 3, which CpPatternWords pairs with ARBITRARY. Otherwise a fixed stamp other than the three
    // named below gives 1.
    int index;
    if (!s->bCopyProtect || !s->bStamp)
        index = 0;
    else if (m != nullptr && m->CopyProtect == 2)
        index = s->nFixedStamp > 100 ? s->nFixedStamp - 100 : s->nFixedStamp;
    else if (s->nStampType == 1)
        index = s->nRecordStamp;
    else
        index = s->nFixedStamp == FixedStamp_InvalidCopy   ? 4
                : s->nFixedStamp == FixedStamp_Invalid     ? 2
                : s->nFixedStamp == FixedStamp_IllegalCopy ? 3
                                                           : 1;
    return Format(out, capacity, "%d,0,0,0,0,0,0,0", index);
}

BOOL Pjl_PbTray(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity) {
    if (api || pdev == nullptr) return FALSE;
    const OEMDEV* s = Settings(pdev);
    // Holds both the kind and the number of the tray: 23 gives PITRAY3 and 2 gives TRAY2. The test
    // for more than 30 must come first, as such a value would also pass the test for more than 20.
    BYTE t = s->nCoverTray;
    if (t > 30) return Text("PBTRAY,NOSET,NOSET,NOSET", out, capacity);
    if (t > 20) return Format(out, capacity, "PITRAY%d,NOSET,NOSET,NOSET", t - 20);
    char tray[16];
    std::snprintf(tray, sizeof tray, "TRAY%d", t);
    const ModelData* m = Rdr_Model();
    CHAR type[129] = {}, weight[129] = {}, color[129] = {};
    // A tray number without a row of its own counts as unlisted media.
    const OemPaperTypeInfo* row = (t >= 1 && t <= OEMDEV_PTINFO_COUNT) ? &s->PTInfoEach[t - 1] : nullptr;
    // When the tray has no row or the code is unlisted, the tray's own name fills the place: tray
    // 2 with an unlisted weight sends TRAY2 as its weight, not NOSET. The lambda is generic
    // because the lists do not share one item type.
    auto name = [&](auto* list, LONG code, CHAR(&param)[129]) {
        auto* item = row && m ? FindItem(list, code) : nullptr;
        if (item)
            ParamOf(item, param);
        else
            std::snprintf(param, sizeof param, "%s", tray);
    };
    name(m ? m->pMediaType : nullptr, row ? row->nPaperType2 : 0, type);
    name(m ? m->pMediaWeight : nullptr, row ? row->nPaperWeight : 0, weight);
    name(m ? m->pMediaColor : nullptr, row ? row->nPaperColor : 0, color);
    // Room for the tray name and three names of up to 128 characters with their commas, which
    // Format would cut.
    char text[16 + 3 * 130];
    std::snprintf(text, sizeof text, "%s,%s,%s,%s", tray, type, weight, color);
    return Text(text, out, capacity);
}

// ---- middle-server input controls ----

BOOL Pjl_InpControlType(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity) {
    if (api) return FALSE;
    const BYTE* field = LoginField(pdev);
    if (field == nullptr) return FALSE;
    // Several kinds share the word STRING, and an unknown kind gives no value.
    switch (field[LOGIN_FIELD_KIND]) {
        case 1:
        case 5:
        case 9:
        case 10: return Text("STRING", out, capacity);
        case 2: return Text("NUMERIC", out, capacity);
        case 3: return Text("TOGGLE", out, capacity);
        case 6: return Text("STATICSELECT", out, capacity);
        case 4: {
            // A date field has a second kind byte, whose value from 1 to 4 becomes the digit
            // behind DATEANDTIME.
            BYTE kind = field[LOGIN_DATE_KIND];
            if (kind < 1 || kind > 4) return FALSE;
            return Format(out, capacity, "DATEANDTIME%d", kind);
        }
        default: return FALSE;
    }
}

BOOL Pjl_InpStringValue(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity) {
    if (api) return FALSE;
    const BYTE* field = LoginField(pdev);
    if (field == nullptr) return FALSE;
    BYTE text[LOGIN_TEXT_SIZE + 1];
    DWORD n = LoginValue(pdev, field, LOGIN_TEXT_VALUE, LOGIN_TEXT_SIZE, LOGIN_TEXT_LENGTH, text);
    // As in SecretValue, control characters go before the conversion, so that restoring the pairs
    // afterwards touches only typed backslashes.
    Pjl_StripUnsafeBytes(text, n);
    Pjl_DecodeValueText(reinterpret_cast<LPCSTR>(text), FALSE, out, capacity);
    std::memset(text, 0, sizeof text);
    Pjl_RestoreBackslashPairs(out, capacity);
    return TRUE;
}

BOOL Pjl_InpNumericValue(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity) {
    if (api) return FALSE;
    const BYTE* field = LoginField(pdev);
    if (field == nullptr) return FALSE;
    BYTE text[LOGIN_NUMBER_SIZE + 1];
    // 54 is the offset of the stored length, as in the first row of kDateParts. Printing the
    // parsed number anew lets only digits and a sign through, so no stripping is needed.
    LoginValue(pdev, field, LOGIN_TEXT_VALUE, LOGIN_NUMBER_SIZE, 54, text);
    return Format(out, capacity, "%ld", static_cast<long>(ParseDecimal(reinterpret_cast<LPCSTR>(text))));
}

BOOL Pjl_InpToggleValue(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity) {
    if (api) return FALSE;
    const BYTE* field = LoginField(pdev);
    if (field == nullptr) return FALSE;
    BYTE text[LOGIN_NUMBER_SIZE + 1];
    LoginValue(pdev, field, LOGIN_TEXT_VALUE, LOGIN_NUMBER_SIZE, 54, text);
    return Text(ParseDecimal(reinterpret_cast<LPCSTR>(text)) != 0 ? "true" : "false", out, capacity);
}

BOOL Pjl_InpDateTimePart(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity, int part) {
    // The range test guards kDateParts, which ReadPart indexes with part unchecked.
    if (api || part < PJL_YEAR || part > PJL_TZ_MINUTE) return FALSE;
    const BYTE* field = LoginField(pdev);
    if (field == nullptr) return FALSE;
    BYTE text[LOGIN_NUMBER_SIZE + 1];
    LONG value = ReadPart(pdev, field, part, text);
    if (part == PJL_TZ_HOUR) {
        // %02d would print minus five as -5, so the minus is written apart and the digits behind
        // it are parsed on their own: "-5" gives -05. An hour of "-0" goes out as 00.
        if (text[0] == '-' && value != 0)
            return Format(out, capacity, "-%02d", static_cast<int>(ParseDecimal(reinterpret_cast<LPCSTR>(text) + 1)));
        return Format(out, capacity, "%02d", static_cast<int>(value));
    }
    if (part == PJL_TZ_MINUTE) {
        BYTE hour[LOGIN_NUMBER_SIZE + 1];
        // The minutes take their sign from the hour's text: hour "-3" with minute 30 gives -30,
        // and so does hour "-0".
        ReadPart(pdev, field, PJL_TZ_HOUR, hour);
        if (hour[0] == '-' && value != 0) return Format(out, capacity, "-%02d", static_cast<int>(value));
        return Format(out, capacity, "%02d", static_cast<int>(value));
    }
    // An absent date part leaves the buffer as it came, which keeps it apart from a real zero,
    // printed as 00 or 0000.
    if (text[0] == 0) return TRUE;
    return Format(out, capacity, part == PJL_YEAR ? "%04d" : "%02d", static_cast<int>(value));
}

BOOL Pjl_InpSelectionId(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity) {
    if (api) return FALSE;
    const BYTE* field = LoginField(pdev);
    if (field == nullptr) return FALSE;
    BYTE text[LOGIN_SELECTION_SIZE + 1];
    // A selection keeps its stored length at offset 70.
    DWORD n = LoginValue(pdev, field, LOGIN_TEXT_VALUE, LOGIN_SELECTION_SIZE, 70, text);
    Pjl_StripUnsafeBytes(text, n);
    Pjl_DecodeValueText(reinterpret_cast<LPCSTR>(text), FALSE, out, capacity);
    Pjl_RestoreBackslashPairs(out, capacity);
    std::memset(text, 0, sizeof text);
    return TRUE;
}

// ---- custom papers ----

BOOL Pjl_CustomPaperNo(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity) {
    if (api || pdev == nullptr) return FALSE;
    DWORD n;
    const CustomPaperEntry* e = CurrentEntry(pdev, &n);
    LONG value = static_cast<LONG>(n);
    // Codes above 520 carry the paper's number themselves: 521 gives 10 and 530 gives 19.
    // Otherwise the place in the table is the number.
    if (e != nullptr && e->wPaperCode > 520) value = e->wPaperCode - 511;
    return Format(out, capacity, "%d", static_cast<int>(value));
}

BOOL Pjl_CustomPaperUnit(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity) {
    if (api || pdev == nullptr) return FALSE;
    DWORD n;
    const CustomPaperEntry* e = CurrentEntry(pdev, &n);
    const OEMDEV* s = Settings(pdev);
    bool inch = false;
    if (e != nullptr) {
        // Must match EntryDimension, which gives booklet sizes in millimetres even for an inch
        // entry; otherwise the unit letter would contradict the size.
        inch = !Pjl_IsBookletOutput(s) && e->wUnit != 0;
    } else if (n == 0) {
        LONG number, width, length;
        BOOL customInch;
        inch = Pjl_CustomPaperSize(pdev, &number, &customInch, &width, &length) ? customInch != 0
                                                                                : s->byUnitInUserDefPaper != 0;
    }
    return Text(inch ? "I" : "M", out, capacity);
}

BOOL Pjl_CustomPaperWidth(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity) {
    return CustomDimension(pdev, api, out, capacity, FALSE);
}

BOOL Pjl_CustomPaperHeight(RDR_PDEV* pdev, BOOL api, BOOL, int, BYTE* out, DWORD capacity) {
    return CustomDimension(pdev, api, out, capacity, TRUE);
}

void Rdr_LoadCustomPaperData(RDR_PDEV* pdev) {
    if (pdev == nullptr) return;
    CustomPaperBlock* table = Pjl_CustomPaperTable(pdev);
    // A count the table cannot hold is not trusted: nothing behind it is read.
    if (table->nLocal > CUSTOM_PAPER_ENTRIES) table->nLocal = CUSTOM_PAPER_ENTRIES;
    // Cleared before the printer is asked, so that a failed or malformed reply leaves only the
    // local papers.
    table->nDevice = 0;
    BYTE data[DEVICE_CUSTOM_PAPER_MAX] = {};
    DWORD type = 0, size = 0;
    // GetPrinterDataW takes the name through a non-const pointer, hence a local array.
    WCHAR value[] = u"M-CustomPaperData";
    if (GetPrinterDataW(pdev->hPrinter, value, &type, data, sizeof data, &size) != ERROR_SUCCESS ||
        size < DEVICE_CUSTOM_PAPER_HEAD || size > sizeof data)
        return;
    DWORD count;
    std::memcpy(&count, data + 4, sizeof count);
    // Counts the whole entries that the reply really holds. The claimed count is cut to this and
    // to the room behind the local papers: a claim of 40 with 10 entries sent and room for 8 loads
    // 8.
    DWORD present = (size - DEVICE_CUSTOM_PAPER_HEAD) / DEVICE_CUSTOM_PAPER_ENTRY;
    DWORD room = CUSTOM_PAPER_ENTRIES - table->nLocal;
    if (count > present) count = present;
    if (count > room) count = room;
    for (DWORD i = 0; i < count; ++i) {
        const BYTE* src = data + DEVICE_CUSTOM_PAPER_HEAD + i * DEVICE_CUSTOM_PAPER_ENTRY;
        CustomPaperEntry& e = table->Entries[table->nLocal + i];
        std::memset(&e, 0, sizeof e);
        CHAR name[53] = {};
        std::memcpy(name, src + 4, 52);  // the name lies before the sizes at 56
        WCHAR wide[19];
        Rdr_AnsiToWide(name, -1, wide, sizeof wide);
        std::memcpy(e.szName, wide, sizeof wide);
        LONG width, length;
        std::memcpy(&width, src + 56, sizeof width);
        std::memcpy(&length, src + 60, sizeof length);
        // The device's sizes (mm) are outside input: no negative size, and the product kept in range.
        e.nWidth = e.nImageRight = Times(width < 0 ? 0 : width, 100);
        e.nLength = e.nImageBottom = Times(length < 0 ? 0 : length, 100);
        std::memcpy(&e.wPaperCode, src + 104, sizeof e.wPaperCode);
        // The sizes were just stored in hundredths of a millimetre, so the entry is marked metric
        // for EntryDimension and Pjl_CustomPaperUnit.
        e.wUnit = 0;
    }
    // Set once the entries are filled in, because CurrentEntry goes by this count.
    table->nDevice = static_cast<WORD>(count);
}

// Holds a width to the model's maximum; there is no lower limit, and without model data value
// comes back unchanged. The maximum is in millimetres and value in hundredths of the unit in use,
// so 297 allows 29700, or with inch (29700000 + 127) / 254 = 116929.
LONG Rdr_LimitToMaxPaperWidth(LONG value, BOOL inch) {
    const ModelData* m = Rdr_Model();
    if (m == nullptr) return value;
    LONG maximum = m->UserPaper_Width_Max;
    LONG longLength = m->UserLongLengthPaper_Length_Max;
    // Type 2 can only lower the maximum to the long paper length, never raise it.
    if (m->CustomPaperType == 2 && longLength > 0 && longLength <= maximum) maximum = longLength;
    const LONG limit = inch ? Narrowed((100000LL * maximum + 127) / 254) : Times(maximum, 100);
    return value > limit ? limit : value;
}

// ---- tray media ----

LONG Rdr_TrayMediaType(LONG tray, const OEMDEV* s) {
    if (s == nullptr) return 0;
    // Resolved before the next test, since the default source may itself be the first tray.
    if (tray == kSourceTray) tray = s->nDefaultSource;
    // Without media per tray the type comes from nMediaType. The weight, colour and pre-punch
    // functions make no such distinction and read PTInfoAuto in either case.
    if (tray == FirstTray()) return MediaPerTray() ? s->PTInfoAuto.nPaperType2 : s->nMediaType;
    const OemPaperTypeInfo* row = TrayRow(tray, s);
    return row ? row->nPaperType2 : 0;
}

LONG Rdr_TrayMediaWeight(LONG tray, const OEMDEV* s) {
    if (s == nullptr) return 0;
    if (tray == kSourceTray) tray = s->nDefaultSource;
    if (tray == FirstTray()) return s->PTInfoAuto.nPaperWeight;
    const OemPaperTypeInfo* row = TrayRow(tray, s);
    return row ? row->nPaperWeight : 0;
}

LONG Rdr_TrayMediaColor(LONG tray, const OEMDEV* s) {
    if (s == nullptr) return 0;
    if (tray == kSourceTray) tray = s->nDefaultSource;
    if (tray == FirstTray()) return s->PTInfoAuto.nPaperColor;
    const OemPaperTypeInfo* row = TrayRow(tray, s);
    return row ? row->nPaperColor : 0;
}

LONG Rdr_TrayPrePunched(LONG tray, const OEMDEV* s) {
    if (s == nullptr) return 0;
    if (tray == kSourceTray) tray = s->nDefaultSource;
    if (tray == FirstTray()) return s->PTInfoAuto.nPaperPrePunched;
    const OemPaperTypeInfo* row = TrayRow(tray, s);
    return row ? row->nPaperPrePunched : 0;
}

BOOL Rdr_GetSourceMediaIndex(const OEMDEV* s, LONG* index) {
    const ModelData* m = Rdr_Model();
    if (s == nullptr || m == nullptr || m->pMediaType == nullptr) return FALSE;
    LONG code = Rdr_TrayMediaType(kSourceTray, s);
    // The same walk and first match as FindItem, but the place in the list is wanted. index may be
    // null, and it is left alone when the code is not listed.
    for (DWORD i = 0; i < kMaxListItems && m->pMediaType[i].szName[0] != 0; ++i) {
        if (m->pMediaType[i].nValue == code) {
            if (index) *index = static_cast<LONG>(i);
            return TRUE;
        }
    }
    return FALSE;
}

const BYTE* Pjl_CurrentPerPageItem(RDR_PDEV* pdev) {
    if (pdev == nullptr || pdev->pPerPageListInUse == nullptr) return nullptr;
    const BYTE* head = static_cast<const BYTE*>(pdev->pPerPageListInUse);
    DWORD count;
    const BYTE* items;
    std::memcpy(&count, head + kPerPageCountAt, sizeof count);
    std::memcpy(&items, head + kPerPageItemsAt, sizeof items);
    // nPerPageItem counts from 0, so a value equal to the count is already past the end.
    if (items == nullptr || pdev->nPerPageItem >= count) return nullptr;
    // Points into the list itself and is valid only as long as the list is.
    return items + static_cast<size_t>(pdev->nPerPageItem) * kPerPageItemSize;
}

BOOL Pjl_PerPageEntries(const void* list, const void** entries, DWORD* count) {
    // Reset first, so that a caller ignoring the result sees an empty list. Either output pointer
    // may be null.
    if (entries) *entries = nullptr;
    if (count) *count = 0;
    if (list == nullptr) return FALSE;
    const BYTE* head = static_cast<const BYTE*>(list);
    DWORD n;
    const void* items;
    std::memcpy(&n, head + kPerPageCountAt, sizeof n);
    std::memcpy(&items, head + kPerPageItemsAt, sizeof items);
    // Fails even when n is not 0, so a count never goes out without entries.
    if (items == nullptr) return FALSE;
    if (entries) *entries = items;
    if (count) *count = n;
    return TRUE;
}
