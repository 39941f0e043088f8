// The field tables of OEMDEV and DEVOPTION as data: name, offset, width, kind, element count,
// stride and compiled default of every field and reserved range, in record order. The layout
// checks, the compiled default images and the settings text are all driven from these tables.
#pragma once
#include "win/types.h"

enum SettingsFieldKind : BYTE {
    SFK_U8,
    SFK_I8,
    SFK_U16,
    SFK_I16,
    SFK_U32,
    SFK_I32,
    SFK_HANDLE,    // the 8-byte handle slot, never carried by the settings text
    SFK_CHAR,      // ANSI text, width bytes with its NUL
    SFK_WCHAR,     // UTF-16 text, width / 2 units with its NUL
    SFK_BYTES,     // raw bytes (encoded passwords, bit sets)
    SFK_RESERVED,  // bytes that nothing interprets, carried unchanged
};

enum SettingsDefaultKind : BYTE {
    SDK_VALUE,     // plain compiled value, never changed at start-up
    SDK_BUILTIN,   // compiled value, overwritten at start-up from the model data
    SDK_STARTUP,   // only a start-up rule gives the value; compiled as zero
    SDK_TEXT,      // compiled text (ASCII)
    SDK_BYTES,     // compiled raw bytes
    SDK_FONTROWS,  // the built-in font substitution rows
};

struct SettingsField {
    const char* pszName;     // key text; for arrays "%d" stands for the element index
    WORD offset;             // of element 0, from the start of the record
    WORD width;              // bytes of one element
    BYTE kind;               // SettingsFieldKind
    BYTE count;              // elements (1 for a single field)
    WORD stride;             // bytes from one element to the next (0 for a single field)
    BYTE defKind;            // SettingsDefaultKind
    LONGLONG defValue;       // SDK_VALUE, SDK_BUILTIN; byte count for SDK_BYTES
    const char* pszDefText;  // SDK_TEXT, SDK_BYTES; null otherwise
};

constexpr WORD SettingsKindUnit(SettingsFieldKind kind) {
    switch (kind) {
        case SFK_U16:
        case SFK_I16:
        case SFK_WCHAR: return 2;
        case SFK_U32:
        case SFK_I32: return 4;
        case SFK_HANDLE: return 8;
        default: return 1;
    }
}

// Forms of the default column (see oemdev_fields.def), defined only around the tables.
#define DEF_VALUE(v) SDK_VALUE, (v), nullptr
#define DEF_BUILTIN(v) SDK_BUILTIN, (v), nullptr
#define DEF_STARTUP() SDK_STARTUP, 0, nullptr
#define DEF_TEXT(s) SDK_TEXT, 0, s
#define DEF_BYTES(s) SDK_BYTES, sizeof(s) - 1, s
#define DEF_FONTROWS() SDK_FONTROWS, 0, nullptr

#define SETTINGS_ROW_FIELD(off, kind, n, member, def) \
    {#member, off, SettingsKindUnit(SFK_##kind) * (n), SFK_##kind, 1, 0, def},
#define SETTINGS_ROW_ARRAY(off, kind, n, array, sub, count, stride, def) \
    {#array "[%d]" #sub, off, SettingsKindUnit(SFK_##kind) * (n), SFK_##kind, count, stride, def},
#define SETTINGS_ROW_BLOCK(off, kind, n, block, sub, def) \
    {#block "[nIndex]" #sub, off, SettingsKindUnit(SFK_##kind) * (n), SFK_##kind, 1, 0, def},

#define OEMDEV_FIELD SETTINGS_ROW_FIELD
#define OEMDEV_ARRAY SETTINGS_ROW_ARRAY
#define OEMDEV_BLOCK SETTINGS_ROW_BLOCK
inline constexpr SettingsField kOemDevFields[] = {
#include "oemdev_fields.def"
};
#undef OEMDEV_FIELD
#undef OEMDEV_ARRAY
#undef OEMDEV_BLOCK

#define DEVOPTION_FIELD SETTINGS_ROW_FIELD
#define DEVOPTION_ARRAY SETTINGS_ROW_ARRAY
inline constexpr SettingsField kDevOptionFields[] = {
#include "devoption_fields.def"
};
#undef DEVOPTION_FIELD
#undef DEVOPTION_ARRAY

#undef SETTINGS_ROW_FIELD
#undef SETTINGS_ROW_ARRAY
#undef SETTINGS_ROW_BLOCK
#undef DEF_VALUE
#undef DEF_BUILTIN
#undef DEF_STARTUP
#undef DEF_TEXT
#undef DEF_BYTES
#undef DEF_FONTROWS

inline constexpr DWORD kOemDevFieldCount = sizeof(kOemDevFields) / sizeof(kOemDevFields[0]);
inline constexpr DWORD kDevOptionFieldCount = sizeof(kDevOptionFields) / sizeof(kDevOptionFields[0]);

// Writes the table's compiled defaults over a zero-filled image of cbRecord bytes (SDK_STARTUP and
// SDK_FONTROWS fields stay zero). 0 when a row lies outside the image, else 1.
BOOL FillSettingsDefaults(BYTE* pRecord, DWORD cbRecord, const SettingsField* pFields, DWORD cFields);
