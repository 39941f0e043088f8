// Layout checks of the settings records against their field tables, the compiled default images,
// the fixed halftone header and the OEMDEV checksum.
#include "settings_records.h"
#include "settings_fields.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace {

// The member type that each kind of table row stands for.
template <SettingsFieldKind K, unsigned N>
struct KindType;
// The scalar kinds ignore N here; MemberMatches demands that it be 1.
template <unsigned N>
struct KindType<SFK_U8, N> {
    using type = BYTE;
};
template <unsigned N>
struct KindType<SFK_I8, N> {
    using type = int8_t;
};
template <unsigned N>
struct KindType<SFK_U16, N> {
    using type = WORD;
};
template <unsigned N>
struct KindType<SFK_I16, N> {
    using type = SHORT;
};
template <unsigned N>
struct KindType<SFK_U32, N> {
    using type = DWORD;
};
template <unsigned N>
struct KindType<SFK_I32, N> {
    using type = LONG;
};
// HANDLE is 4 bytes in a 32-bit build, so this kind is matched by type and its table width of 8 is
// not compared.
template <unsigned N>
struct KindType<SFK_HANDLE, N> {
    using type = HANDLE;
};
// For the array kinds N is part of the type, so a row with the wrong length fails the type
// comparison.
template <unsigned N>
struct KindType<SFK_CHAR, N> {
    using type = CHAR[N];
};
template <unsigned N>
struct KindType<SFK_WCHAR, N> {
    using type = WCHAR[N];
};
template <unsigned N>
struct KindType<SFK_BYTES, N> {
    using type = BYTE[N];
};
template <unsigned N>
struct KindType<SFK_RESERVED, N> {
    using type = BYTE[N];
};

// An element expression such as array[0] yields a reference type, so the reference is stripped
// before the types are compared.
template <class Member, SettingsFieldKind K, unsigned N>
constexpr bool MemberMatches() {
    using M = std::remove_cv_t<std::remove_reference_t<Member>>;
    // Relies on the order of SettingsFieldKind: the single-value kinds come first and SFK_HANDLE
    // is the last of them. A new scalar kind must be placed before it.
    constexpr bool scalar = K <= SFK_HANDLE;
    return std::is_same_v<M, typename KindType<K, N>::type> && (!scalar || N == 1);
}

}  // namespace

// Every row of a table: the member of that name has the kind, the width and the offset of the
// row; an array has the count and the stride of the row. The width of the handle slot is the
// pointer's in the struct and 8 in the table (a 32-bit build pads the slot).
#define CHECK_FIELD(Record, off, kind, n, member)                                             \
    static_assert(offsetof(Record, member) == (off), #Record "." #member ": offset");         \
    static_assert(MemberMatches<decltype(std::declval<Record&>().member), SFK_##kind, (n)>(), \
                  #Record "." #member ": kind or width");
// Element 0 is checked like a single field, the count comes from the size of the whole array, and
// the stride from the offset of element 1. With a count of 1 the stride is not tested.
#define CHECK_ARRAY(Record, off, kind, n, array, sub, count, stride)                                           \
    CHECK_FIELD(Record, off, kind, n, array[0] sub)                                                            \
    static_assert(sizeof(std::declval<Record&>().array) == (count) * sizeof(std::declval<Record&>().array[0]), \
                  #Record "." #array ": count");                                                               \
    static_assert((count) == 1 || offsetof(Record, array[1] sub) == (off) + (stride), #Record "." #array ": stride");

// The def argument is dropped unexpanded, which matters because settings_fields.h has already
// undefined the DEF_ macros.
#define OEMDEV_FIELD(off, kind, n, member, def) CHECK_FIELD(OEMDEV, off, kind, n, member)
#define OEMDEV_ARRAY(off, kind, n, array, sub, count, stride, def) \
    CHECK_ARRAY(OEMDEV, off, kind, n, array, sub, count, stride)
// A block row describes one element, so it passes count 1 and stride 0: the array in the record
// must then have exactly one element.
#define OEMDEV_BLOCK(off, kind, n, block, sub, def) CHECK_ARRAY(OEMDEV, off, kind, n, block, sub, 1, 0)
#include "oemdev_fields.def"
#undef OEMDEV_FIELD
#undef OEMDEV_ARRAY
#undef OEMDEV_BLOCK

#define DEVOPTION_FIELD(off, kind, n, member, def) CHECK_FIELD(DEVOPTION, off, kind, n, member)
#define DEVOPTION_ARRAY(off, kind, n, array, sub, count, stride, def) \
    CHECK_ARRAY(DEVOPTION, off, kind, n, array, sub, count, stride)
#include "devoption_fields.def"
#undef DEVOPTION_FIELD
#undef DEVOPTION_ARRAY

#undef CHECK_FIELD
#undef CHECK_ARRAY

namespace {

// Compiled defaults must fit their fields: integers their width and sign, texts their field with
// room for the NUL (the four signature characters fill theirs exactly), raw bytes their width.
constexpr bool DefaultFits(const SettingsField& f) {
    const LONGLONG v = f.defValue;
    switch (f.defKind) {
        case SDK_VALUE:
        case SDK_BUILTIN:
            switch (f.kind) {
                case SFK_U8: return v >= 0 && v <= 0xFF;
                case SFK_I8: return v >= -0x80 && v <= 0x7F;
                case SFK_U16: return v >= 0 && v <= 0xFFFF;
                case SFK_I16: return v >= -0x8000 && v <= 0x7FFF;
                case SFK_U32: return v >= 0 && v <= 0xFFFFFFFFLL;
                case SFK_I32: return v >= -0x80000000LL && v <= 0x7FFFFFFF;
                case SFK_HANDLE: return v == 0;
                // Text, raw and reserved fields take an integer if it has no bits above their
                // width: with width 2, 0x1FFFF >> 16 leaves 1 and is refused. Widths of 8 or more
                // return first, since shifting a 64-bit value by 64 or more is undefined.
                default: return f.width >= 8 || (v >> (8 * f.width)) == 0;
            }
        case SDK_TEXT: {
            if (f.kind != SFK_CHAR && f.kind != SFK_WCHAR) return false;
            DWORD len = 0;
            // Only ASCII is accepted, because WriteDefault widens each byte to one UTF-16 unit
            // without any code-page conversion.
            for (const char* p = f.pszDefText; *p; ++p, ++len)
                if (static_cast<unsigned char>(*p) > 0x7F) return false;
            // ANSI text may fill its field completely, whereas UTF-16 text must leave one unit
            // free: a width of 64 bytes is 32 units and takes at most 31 characters.
            return f.kind == SFK_CHAR ? len <= f.width : len < f.width / 2u;
        }
        // Fewer bytes than the width are allowed; WriteDefault leaves the remainder as it was,
        // which is zero in a fresh image.
        case SDK_BYTES: return f.defValue <= f.width;
        default: return true;
    }
}

template <DWORD N>
constexpr bool AllDefaultsFit(const SettingsField (&fields)[N]) {
    for (const auto& f : fields)
        if (!DefaultFits(f)) return false;
    return true;
}

// Both tables are tested while compiling, so a default that does not fit stops the build instead
// of being cut at run time.
static_assert(AllDefaultsFit(kOemDevFields), "a compiled OEMDEV default does not fit its field");
static_assert(AllDefaultsFit(kDevOptionFields), "a compiled DEVOPTION default does not fit its field");

void WriteLittleEndian(BYTE* p, DWORD width, ULONGLONG value) {
    // Bytes are shifted out one by one, so the result depends on neither the host's byte order nor
    // the alignment of p. A value of -2 in a 2-byte field becomes FE FF. In fields wider than 8
    // bytes only the first 8 are written.
    for (DWORD i = 0; i < width && i < 8; ++i) p[i] = static_cast<BYTE>(value >> (8 * i));
}

void WriteDefault(BYTE* p, const SettingsField& f) {
    switch (f.defKind) {
        case SDK_VALUE:
        case SDK_BUILTIN: WriteLittleEndian(p, f.width, static_cast<ULONGLONG>(f.defValue)); break;
        case SDK_TEXT:
            if (f.kind == SFK_CHAR) {
                const size_t len = std::strlen(f.pszDefText);
                // No terminator is copied; it comes from the zero-filled image, and a text as long
                // as its field has none.
                std::memcpy(p, f.pszDefText, len < f.width ? len : f.width);
            } else {
                // The bound keeps the last unit untouched as the terminator: a width of 8 allows i
                // = 0, 1 and 2, so three characters are written.
                for (DWORD i = 0; f.pszDefText[i] && 2 * i + 2 < f.width; ++i)
                    WriteLittleEndian(p + 2 * i, 2, static_cast<unsigned char>(f.pszDefText[i]));
            }
            break;
        case SDK_BYTES: std::memcpy(p, f.pszDefText, static_cast<size_t>(f.defValue)); break;
        // Start-up and font-row fields write nothing here; FillBuiltInFontSubstitution supplies
        // the font rows afterwards.
        default: break;
    }
}

// The nine built-in rows of the font substitution table. The last four TrueType names are the
// code-page-932 forms of "ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝" and "ＭＳ Ｐ明朝".
struct BuiltInFontRow {
    const char* pszTrueType;
    const char* pszDevice;
    BYTE nDeviceFont;
};
constexpr BuiltInFontRow kBuiltInFontRows[OEMDEV_BUILTIN_SUBFONT_COUNT] = {
    {"Arial", "Arial", 5},
    {"Courier New", "Courier", 11},
    {"Times New Roman", "Times New Roman", 23},
    {"Symbol", "Symbol", 20},
    {"Wingdings", "Wingdings", 26},
    {"\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e", "HGGothic-Bold", 29},
    {"\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e", "HGPGothic-Bold", 30},
    {"\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9", "HGMincho-Light", 31},
    {"\x82\x6c\x82\x72\x20\x82\x6f\x96\xbe\x92\xa9", "HGPMincho-Light", 32},
};

// Copies at most 31 characters and zero-fills the rest of the 32-byte name.
void CopyFontName(CHAR (&dst)[32], const char* src) {
    std::memset(dst, 0, sizeof(dst));
    // Index 31 is never assigned, so the zero from the fill always terminates the name.
    for (size_t i = 0; i + 1 < sizeof(dst) && src[i]; ++i) dst[i] = src[i];
}

LONG FontNameSum(const CHAR (&name)[32]) {
    LONG sum = 0;
    // The cast makes code-page-932 bytes such as 0x82 add 130 even where CHAR is signed. The zero
    // padding adds nothing, so "Arial" gives 65 + 114 + 105 + 97 + 108 = 489.
    for (CHAR c : name) sum += static_cast<unsigned char>(c);
    return sum;
}

}  // namespace

BOOL FillSettingsDefaults(BYTE* pRecord, DWORD cbRecord, const SettingsField* pFields, DWORD cFields) {
    if (!pRecord || !pFields) return FALSE;
    // Check every row before writing any, so that a bad table leaves the image as it was.
    for (DWORD i = 0; i < cFields; ++i) {
        const SettingsField& f = pFields[i];
        // A count of 0 is treated as one element, here and in the writing loop below.
        const DWORD count = f.count ? f.count : 1;
        // Tests the end of the last element: offset 100, count 4, stride 32 and width 32 need 100
        // + 96 + 32 = 228 bytes. The fields are at most 16 bits wide and the count 8, so the DWORD
        // sum cannot wrap.
        if (f.offset + (count - 1) * static_cast<DWORD>(f.stride) + f.width > cbRecord) return FALSE;
    }
    for (DWORD i = 0; i < cFields; ++i) {
        const SettingsField& f = pFields[i];
        for (DWORD e = 0; e < (f.count ? f.count : 1u); ++e) WriteDefault(pRecord + f.offset + e * f.stride, f);
    }
    return TRUE;
}

// Adds OEMDEV_CHECKSUM_WORDS four-byte groups, each read as little-endian, and lets the sum wrap
// modulo 2^32. A null record gives 0. The stored checksum must lie outside the summed words, or
// storing it would change the sum it records.
DWORD OEMDevChecksum(const OEMDEV* pOemDev) {
    if (!pOemDev) return 0;
    const BYTE* p = reinterpret_cast<const BYTE*>(pOemDev);
    DWORD sum = 0;
    for (DWORD i = 0; i < OEMDEV_CHECKSUM_WORDS; ++i, p += 4)
        sum += static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
               static_cast<DWORD>(p[3]) << 24;
    return sum;
}

BOOL OEMDevChecksumMatches(const OEMDEV* pOemDev) { return pOemDev && pOemDev->dwCheckSum == OEMDevChecksum(pOemDev); }

// Call this after the last change to the record. A later edit that alters the sum makes
// OEMDevChecksumMatches fail and IsDriverDevModeLayout reject the DEVMODE holding the record.
void OEMDevStoreChecksum(OEMDEV* pOemDev) {
    if (pOemDev) pOemDev->dwCheckSum = OEMDevChecksum(pOemDev);
}

void FillBuiltInFontSubstitution(OEMDEV* pOemDev) {
    if (!pOemDev) return;
    // All four parallel arrays are cleared first, so no row of an earlier table survives beyond
    // the built-in ones. The checksum is not renewed here; the caller has to do that.
    std::memset(pOemDev->SubTTFontName, 0, sizeof(pOemDev->SubTTFontName));
    std::memset(pOemDev->bySubPrnFontIndex, 0, sizeof(pOemDev->bySubPrnFontIndex));
    std::memset(pOemDev->SubPrnFontName, 0, sizeof(pOemDev->SubPrnFontName));
    std::memset(pOemDev->SubTTFontNameNumber, 0, sizeof(pOemDev->SubTTFontNameNumber));
    for (DWORD i = 0; i < OEMDEV_BUILTIN_SUBFONT_COUNT; ++i) {
        CopyFontName(pOemDev->SubTTFontName[i], kBuiltInFontRows[i].pszTrueType);
        CopyFontName(pOemDev->SubPrnFontName[i], kBuiltInFontRows[i].pszDevice);
        pOemDev->bySubPrnFontIndex[i] = kBuiltInFontRows[i].nDeviceFont;
        // The sum is taken over the stored copy, so it matches the name as the record holds it,
        // after any cut to 31 characters.
        pOemDev->SubTTFontNameNumber[i] = FontNameSum(pOemDev->SubTTFontName[i]);
    }
    pOemDev->SubFontEntryNum = OEMDEV_BUILTIN_SUBFONT_COUNT;
}

void FillCompiledOemDevDefaults(OEMDEV* pOemDev) {
    if (!pOemDev) return;
    std::memset(pOemDev, 0, sizeof(OEMDEV));
    // The result can be ignored: the offset and type checks above already tie each row to a real
    // member of the record.
    FillSettingsDefaults(reinterpret_cast<BYTE*>(pOemDev), sizeof(OEMDEV), kOemDevFields, kOemDevFieldCount);
    FillBuiltInFontSubstitution(pOemDev);
    // The checksum comes last because it must cover both the table defaults and the font rows.
    OEMDevStoreChecksum(pOemDev);
}

// Unlike the OEMDEV image, this one gets neither font rows nor a checksum; zeros and the table
// defaults are its whole content.
void FillCompiledDevOptionDefaults(DEVOPTION* pDevOption) {
    if (!pDevOption) return;
    std::memset(pDevOption, 0, sizeof(DEVOPTION));
    FillSettingsDefaults(reinterpret_cast<BYTE*>(pDevOption), sizeof(DEVOPTION), kDevOptionFields,
                         kDevOptionFieldCount);
}

// Sets only the fields named below and does not clear the structure, so anything else in it keeps
// the caller's value.
void FillCompiledHalftoneHeader(DEVHTINFO* pHTInfo) {
    if (!pHTInfo) return;
    COLORINFO& c = pHTInfo->ColorInfo;
    pHTInfo->HTFlags = HT_FLAG_HAS_BLACK_DYE;
    pHTInfo->HTPatternSize = 7;
    pHTInfo->DevPelsDPI = 0;
    // COLORINFO holds its numbers as integers with four implied decimals: the white point 3324,
    // 3474 stands for 0.3324, 0.3474, and a gamma of 10000 for 1.0.
    c.Red = {6810, 3050, 0};
    c.Green = {2260, 6550, 0};
    c.Blue = {1810, 500, 0};
    c.Cyan = {2000, 2450, 65534};
    c.Magenta = {5210, 2100, 0};
    c.Yellow = {4750, 5100, 0};
    c.AlignmentWhite = {3324, 3474, 10000};
    c.RedGamma = c.GreenGamma = c.BlueGamma = 10000;
    c.MagentaInCyanDye = 1422;
    c.YellowInCyanDye = 952;
    c.CyanInMagentaDye = 787;
    c.YellowInMagentaDye = 495;
    c.CyanInYellowDye = 324;
    c.MagentaInYellowDye = 248;
}
