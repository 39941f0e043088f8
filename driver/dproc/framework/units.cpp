// Numbers, units and text: the settings hold lengths and factors as scaled integers, the edit boxes
// show them as decimal texts. Also the small services of the model and the printer that several
// pages and the other libraries share.
#include <cstring>
#include <initializer_list>

#include "base/devmode_merge.h"
#include "base/locale_paper.h"
#include "base/watermark_order.h"
#include "framework/framework.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/commctrl.h"
#include "win/memory.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/overlay_info_ids.h"
#include "ids/profile_management_ids.h"

namespace {

// The magnitude of a 32-bit value without overflow (the smallest value included).
ULONGLONG Magnitude(LONG v) { return v < 0 ? 0ULL - static_cast<ULONGLONG>(static_cast<LONGLONG>(v)) : v; }

// "%d.%0Nd" of the magnitude, with a leading "-" for a negative value; `drop` divides the fraction
// (1 keeps every decimal shown).
int FormatScaled(LONG value, ULONGLONG scale, ULONGLONG drop, const WCHAR* format, WCHAR* buffer, int capacity) {
    if (!buffer || capacity <= 0) return 0;
    const ULONGLONG m = Magnitude(value);
    WCHAR work[32] = {};
    // The minus sign is part of the format text because the whole part may be 0: -5 with scale 10
    // has to give "-0.5", and "%d" of a zero quotient would lose the sign.
    WCHAR fmt[16] = u"-";
    lstrcpynW(fmt + 1, format, 15);
    // With scale 100 and drop 1, -1234 gives 12 and 34, so "-12.34". With drop 10, 1299 gives 12
    // and 99 / 10 = 9, so "12.9": dropped decimals are cut off, not rounded.
    wsprintfW(work, value < 0 ? fmt : format, static_cast<int>(m / scale), static_cast<int>((m % scale) / drop));
    lstrcpynW(buffer, work, capacity);
    return lstrlenW(buffer);
}

// The fixed-point reader: blanks, a sign, the integer part, then exactly `decimals` positions after a
// point (a non-digit counts 0, later digits are dropped). 32-bit arithmetic that wraps as the
// registers would, never undefined.
LONG ParseScaled(const WCHAR* text, int decimals) {
    if (!text) return 0;
    const WCHAR* p = text;
    while (*p == u' ') ++p;
    // The sign is an unsigned factor; multiplying by all ones negates modulo 2^32, which keeps the
    // arithmetic defined.
    DWORD sign = 1;
    if (*p == u'-') {
        sign = static_cast<DWORD>(-1);
        ++p;
    } else if (*p == u'+') {
        ++p;
    }
    DWORD whole = 0, fraction = 0, scale = 1;
    for (; *p >= u'0' && *p <= u'9'; ++p) whole = whole * 10 + static_cast<DWORD>(*p - u'0');
    for (int i = 0; i < decimals; ++i) scale *= 10;
    if (*p == u'.') {
        ++p;
        // Runs the full number of positions even when the text ends early, so missing decimals
        // count as zeros: "1.5" read with 2 decimals gives 5, then 50, and the result is 150.
        // "1.239" stops after 23 and gives 123.
        for (int i = 0; i < decimals; ++i) {
            fraction *= 10;
            if (*p >= u'0' && *p <= u'9') fraction += static_cast<DWORD>(*p - u'0');
            // The pointer stays on the terminator once it gets there; the remaining rounds then
            // just scale the fraction.
            if (*p) ++p;
        }
    }
    // The sign multiplies the whole sum, so "-0.25" with 2 decimals becomes -25 although its
    // integer part is 0.
    return static_cast<LONG>(sign * (whole * scale + fraction));
}

struct LanguageTag {
    WORD id;
    const char* tag;
};
// GetLanguageTag takes the row whose id equals the model's Country exactly; a full id such as 1046
// is not reduced to its primary language 22. Keep the array size equal to the number of rows: a
// spare zero row would match a Country of 0 with a null tag.
constexpr LanguageTag kLanguageTags[49] = {
    {9, "EN"},  {1033, "EN-US"}, {2057, "EN-GB"}, {12, "FR"},      {7, "DE"},  {16, "IT"}, {10, "ES"},
    {17, "JA"}, {2052, "ZH-CN"}, {1028, "ZH-TW"}, {18, "KO"},      {5, "CS"},  {13, "HE"}, {14, "HU"},
    {21, "PL"}, {22, "PT"},      {1046, "PT-BR"}, {2070, "PT-PT"}, {25, "RU"}, {27, "SK"}, {1, "AR"},
    {6, "DA"},  {29, "SV"},      {11, "FI"},      {20, "NO"},      {19, "NL"}, {24, "RO"}, {31, "TR"},
    {8, "EL"},  {39, "LT"},      {37, "ET"},      {38, "LV"},      {36, "SL"}, {34, "UK"}, {26, "HR"},
    {62, "MS"}, {33, "ID"},      {30, "TH"},      {42, "VI"},      {32, "UR"}, {57, "HI"}, {80, "MN"},
    {54, "AF"}, {3, "CA"},       {41, "FA"},      {35, "BE"},      {2, "BG"},  {58, "MT"}, {15, "IS"}};

// Result buffer of GetLanguageTag, rewritten by each call; callers hold a pointer to it, not a
// copy.
WCHAR g_languageTag[64];
// Result buffer of GetPrinterDriverName, with the same lifetime: the next call overwrites the name
// returned before.
WCHAR g_driverName[260];

constexpr WCHAR kMakerName[] = u"TAVREN HOLBEXA";

}  // namespace

int FormatFixed1(LONG v, WCHAR* b, int c) { return FormatScaled(v, 10, 1, u"%d.%01d", b, c); }
int FormatFixed2(LONG v, WCHAR* b, int c) { return FormatScaled(v, 100, 1, u"%d.%02d", b, c); }
int FormatFixed3(LONG v, WCHAR* b, int c) { return FormatScaled(v, 1000, 1, u"%d.%03d", b, c); }
int FormatFixed4(LONG v, WCHAR* b, int c) { return FormatScaled(v, 10000, 1, u"%d.%04d", b, c); }
int FormatHundredthsAsFixed1(LONG v, WCHAR* b, int c) { return FormatScaled(v, 100, 10, u"%d.%01d", b, c); }
int FormatTenThousandthsAsFixed3(LONG v, WCHAR* b, int c) { return FormatScaled(v, 10000, 10, u"%d.%03d", b, c); }

LONG ParseHundredths(const WCHAR* text) { return ParseScaled(text, 2); }
LONG ParseThousandths(const WCHAR* text) { return ParseScaled(text, 3); }
LONG ParseTenThousandths(const WCHAR* text) { return ParseScaled(text, 4); }

// One thousandth of an inch is 0.254 tenths of a millimetre, hence 2540 / 10000. The half divisor
// is added away from zero: 1000 gives 2545000 / 10000 = 254, and -1000 gives -254. A null pOut is
// accepted.
BOOL InchMilToTenthMm(LONG value, LONG* pOut) {
    // 64-bit products: a large value must not overflow on its way to a representable result.
    const LONGLONG scaled = static_cast<LONGLONG>(value) * 2540;
    const LONGLONG rounded = value >= 0 ? (scaled + 5000) / 10000 : (scaled - 5000) / 10000;
    if (pOut) *pOut = static_cast<LONG>(rounded);
    return TRUE;
}

LONG GetMaxDigitCountL(LONG a, LONG b) { return GetMaxDigitCount(a, b); }

// Cuts the text at the first character that is not allowed, in the caller's buffer as well as in
// the control: "12a3" becomes "12". Signs and points are accepted at any position here, so their
// placing has to be judged elsewhere.
void TrimNumericEditText(HWND hDlg, int id, WCHAR* text, BOOL signAllowed, BOOL pointAllowed) {
    if (!text) return;
    int n = 0;
    for (; text[n]; ++n) {
        const WCHAR c = text[n];
        if (c >= u'0' && c <= u'9') continue;
        if (signAllowed && c == u'-') continue;
        if (pointAllowed && c == u'.') continue;
        break;
    }
    text[n] = 0;
    SetDlgItemTextW(hDlg, id, text);
    // Setting the text puts the caret at the start; it goes back behind the last character kept so
    // that typing continues there.
    SendDlgItemMessageW(hDlg, id, EM_SETSEL, static_cast<WPARAM>(n), static_cast<LPARAM>(n));
}

// Accepts 8.3 names, with lengths counted in bytes of the ANSI code page. The point and the
// extension are required: "README.TXT" passes with 6 and 3, while "README" fails for want of a
// point.
BOOL IsDosFileName(const WCHAR* name) {
    if (!name || !name[0]) return FALSE;
    CHAR ansi[260] = {};
    // A name that does not fit in 259 bytes makes the conversion fail and is refused like a
    // malformed one.
    if (WideCharToMultiByte(CP_ACP, 0, name, -1, ansi, 259, nullptr, nullptr) <= 0) return FALSE;
    ansi[259] = 0;
    int before = 0, after = 0, points = 0;
    for (const BYTE* p = reinterpret_cast<const BYTE*>(ansi); *p; ++p) {
        // A double-byte character counts two bytes; its trail byte is never a separator.
        int bytes = 1;
        // The trail byte is skipped together with its lead byte because it may have the value of a
        // backslash or another character refused below.
        if (IsDBCSLeadByte(*p) && p[1]) {
            bytes = 2;
            ++p;
        } else if (std::strchr("\"*+,/:;<=>?[\\]|", *p)) {
            return FALSE;
        } else if (*p == '.') {
            if (++points > 1) return FALSE;
            continue;
        }
        (points ? after : before) += bytes;
    }
    return points == 1 && before >= 1 && before <= 8 && after >= 1 && after <= 3;
}

// The terminator comes from the zero-filled block, as only the characters themselves are copied.
// The caller owns the copy and releases it with LocalFree.
WCHAR* DupString(const WCHAR* text) {
    if (!text) return nullptr;
    const size_t n = static_cast<size_t>(lstrlenW(text));
    auto* copy = static_cast<WCHAR*>(LocalAlloc(LPTR, (n + 2) * sizeof(WCHAR)));
    if (copy) std::memcpy(copy, text, n * sizeof(WCHAR));
    return copy;
}

// Takes over `first`, which must be a LocalAlloc block: it is freed even when the new allocation
// fails and null is returned. If either argument is null nothing is freed, and the caller still
// owns `first`.
WCHAR* ConcatString(WCHAR* first, const WCHAR* second) {
    if (!first || !second) return nullptr;
    const size_t a = static_cast<size_t>(lstrlenW(first)), b = static_cast<size_t>(lstrlenW(second));
    auto* joined = static_cast<WCHAR*>(LocalAlloc(LPTR, (a + b + 2) * sizeof(WCHAR)));
    if (joined) {
        std::memcpy(joined, first, a * sizeof(WCHAR));
        std::memcpy(joined + a, second, b * sizeof(WCHAR));
    }
    LocalFree(first);
    return joined;
}

// The buffers must hold 260 and 96 characters, since both are cleared to that size. Without a
// comma both stay empty; with several, everything after the first one goes to `second`.
void SplitAtComma(const WCHAR* text, WCHAR* first, WCHAR* second) {
    if (first) std::memset(first, 0, 260 * sizeof(WCHAR));
    if (second) std::memset(second, 0, 96 * sizeof(WCHAR));
    if (!text) return;
    const WCHAR* comma = text;
    while (*comma && *comma != u',') ++comma;
    if (!*comma) return;
    // The count passed includes the terminator: for "ab,c" the comma is at 2, so 3 is passed and
    // "ab" is copied. Long first parts are cut at 259 characters.
    if (first) lstrcpynW(first, text, static_cast<int>(comma - text < 259 ? comma - text + 1 : 260));
    if (second) lstrcpynW(second, comma + 1, 96);
}

void MakeWatermarkOrderEntry(WatermarkOrderEntry* pEntry, const WatermarkRecord* pRecord, LONG shared) {
    if (!pEntry || !pRecord) return;
    // The copies below use the sizes of the entry's fields, so the record's fields must be at
    // least as long.
    pEntry->bPublic = shared;
    std::memcpy(pEntry->szKey, pRecord->szKey, sizeof pEntry->szKey);
    std::memcpy(pEntry->szName, pRecord->szWmkTitle, sizeof pEntry->szName);
    // The record's texts may come unterminated from a store: the entry's end within their fields.
    pEntry->szKey[sizeof pEntry->szKey - 1] = 0;
    pEntry->szName[31] = 0;
}

const WCHAR* GetLanguageTag() {
    const ModelData* model = ProcModel();
    const LONG country = model ? model->Country : 0;
    CHAR tag[64] = {};
    for (const LanguageTag& row : kLanguageTags)
        if (row.id == country) {
            lstrcpynA(tag, row.tag, 64);
            break;
        }
    // A country without a row is shown as four hexadecimal digits: 1055 gives "041f", which the
    // loop below turns into "041F".
    if (!tag[0]) wsprintfA(tag, "%04x", static_cast<int>(country));
    for (CHAR* p = tag; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<CHAR>(*p - 'a' + 'A');
    std::memset(g_languageTag, 0, sizeof g_languageTag);
    MultiByteToWideChar(CP_ACP, 0, tag, -1, g_languageTag, 63);
    return g_languageTag;
}

const WCHAR* GetPrinterDriverName(HANDLE hPrinter) {
    std::memset(g_driverName, 0, sizeof g_driverName);
    DWORD needed = 0;
    // The sizing call is expected to fail with ERROR_INSUFFICIENT_BUFFER; any other outcome leaves
    // no usable size, and the empty name is returned.
    if (GetPrinterDriverW(hPrinter, nullptr, 1, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
        needed < sizeof(DRIVER_INFO_1W))
        return g_driverName;
    auto* info = static_cast<BYTE*>(LocalAlloc(LPTR, needed));
    if (!info) return g_driverName;
    if (GetPrinterDriverW(hPrinter, nullptr, 1, info, needed, &needed)) {
        const auto* d = reinterpret_cast<const DRIVER_INFO_1W*>(info);
        // pName points into the block itself, so the name must be copied out before LocalFree.
        if (d->pName) lstrcpynW(g_driverName, d->pName, 260);
    }
    LocalFree(info);
    return g_driverName;
}

// The right is tested by asking for it: opening the printer with administer access fails for a
// user who lacks it. An unknown printer therefore answers FALSE as well.
BOOL IsPrinterAdmin(LPCWSTR printerName) {
    if (!printerName) return FALSE;
    WCHAR name[MAX_PATH] = {};
    lstrcpynW(name, printerName, MAX_PATH);
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE h = nullptr;
    if (!OpenPrinterW(name, &h, &defaults)) return FALSE;
    ClosePrinter(h);
    return TRUE;
}

// The capacity counts characters and must be the true size, because the whole buffer is cleared.
// At most 256 characters and the terminator are written.
DRVEXPORT void WINAPI GetCompanyName(WCHAR* buffer, DWORD capacity) {
    if (!buffer || capacity == 0) return;
    std::memset(buffer, 0, capacity * sizeof(WCHAR));
    const WCHAR* vendor = LoaderText("VendorName");
    if (!vendor || !vendor[0]) vendor = kMakerName;
    lstrcpynW(buffer, vendor, static_cast<int>(capacity < 257 ? capacity : 257));
}

// Returns the size the key needs with its terminator, whatever was copied, so a null buffer asks
// for the size. A key of 6 characters with capacity 4 is cut to 3 and still returns 7; a result
// above the capacity tells of the cut.
DRVEXPORT DWORD WINAPI Prc_GetDefaultInPaperKey(CHAR* buffer, DWORD capacity, ZpdFile* file) {
    CHAR key[32] = {};
    GetLocaleDefaultPaperName(ProcModel(), file, key);
    const DWORD length = static_cast<DWORD>(std::strlen(key));
    if (buffer && capacity) {
        const DWORD n = length < capacity - 1 ? length : capacity - 1;
        std::memcpy(buffer, key, n);
        buffer[n] = 0;
    }
    return length + 1;
}

// ---- uniqueness of a form or profile entry being named ----

namespace {

// The array reference makes the compiler insist on a MAX_PATH buffer, the size announced to the
// list. Columns count from 0, and the text stays empty if the list returns nothing.
void ListViewText(HWND list, int item, int column, WCHAR (&text)[MAX_PATH]) {
    text[0] = 0;
    LVITEMW lv = {};
    lv.iSubItem = column;
    lv.pszText = text;
    lv.cchTextMax = MAX_PATH;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
    text[MAX_PATH - 1] = 0;
}

// The name typed for the selected entry of the driver list, with that entry's third column, must
// not be the first and third column of another entry of it or of any entry of the available list.
BOOL IsListEntryUnique(HWND hDlg, int driverId, int availableId, int editId) {
    HWND driver = GetDlgItem(hDlg, driverId), available = GetDlgItem(hDlg, availableId);
    if (!driver) return TRUE;
    const int selected =
        static_cast<int>(SendMessageW(driver, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    // With no entry selected there is nothing to compare, and the name counts as unique; a missing
    // driver list is treated the same way.
    if (selected < 0) return TRUE;
    WCHAR name[MAX_PATH] = {}, third[MAX_PATH], first[MAX_PATH], other[MAX_PATH];
    GetDlgItemTextW(hDlg, editId, name, MAX_PATH);
    ListViewText(driver, selected, 2, third);
    for (HWND list : {driver, available}) {
        if (!list) continue;
        const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // The selected entry is left out in its own list only; the same index in the available
            // list is a different entry and is compared.
            if (list == driver && i == selected) continue;
            ListViewText(list, i, 0, first);
            ListViewText(list, i, 2, other);
            // Both columns must agree, without regard to case: "FORM1" clashes with "form1" if the
            // third columns are equal, while the same name with another third column is accepted.
            if (lstrcmpiW(first, name) == 0 && lstrcmpiW(other, third) == 0) return FALSE;
        }
    }
    return TRUE;
}

}  // namespace

BOOL IsFormListEntryUnique(HWND hDlg) {
    return IsListEntryUnique(hDlg, IDC_OVERLAY_INFO_OVL_FORM_DRV_VIEW, IDC_OVERLAY_INFO_OVL_FORM_AVAILABLE_VIEW,
                             IDC_OVERLAY_INFO_OVL_FORM_FILE_NAME_EDIT);
}
BOOL IsProfileListEntryUnique(HWND hDlg) {
    return IsListEntryUnique(hDlg, IDC_PROFILE_MANAGEMENT_PROF_DRV_VIEW, IDC_PROFILE_MANAGEMENT_PROF_AVAILABLE_VIEW,
                             IDC_PROFILE_MANAGEMENT_PROF_FILE_NAME_EDIT);
}
