// What every section serializer shares: the failure record and the transfer of one key between the
// document and a field given by its address (fields of packed records may stand at odd addresses).
#pragma once
#include "win/types.h"

struct IniDocument;

// Remembers the latest failed key and carries on; Result sets its code as the last error.
struct SerializerFailures {
    bool failed = false;
    DWORD error = 0;
    void Check(BOOL ok);
    BOOL Result() const;
};

enum FieldKind : BYTE {
    FIELD_U8,
    FIELD_I8,
    FIELD_U16,
    FIELD_I16,
    FIELD_I32,    // numbers, widened by their signedness
    FIELD_WTEXT,  // UTF-16 text of capacity units with its NUL
    FIELD_ATEXT,  // ANSI text of capacity bytes with its NUL
};

// direction 0 reads the key into the field when the key is present, else writes the field.
void TransferKey(SerializerFailures& f, DWORD direction, IniDocument* doc, const WCHAR* section, const WCHAR* key,
                 void* field, BYTE kind, DWORD capacity = 1);
// A number key through a 32-bit value (counts and other values that are not record fields); reading
// leaves *value unchanged when the key is absent.
void TransferLong(SerializerFailures& f, DWORD direction, IniDocument* doc, const WCHAR* section, const WCHAR* key,
                  LONG* value);
// A number read that did not fit its field and was cut to the field's bits.
struct CutValue {
    WCHAR section[64];
    WCHAR key[160];
    LONG given, stored;
};
// While a list is given, the reads of this thread note every value they cut into it (at most
// kCutValuesMax, the rest counted in *dropped); null stops the noting.
constexpr DWORD kCutValuesMax = 64;
struct CutValueList {
    CutValue values[kCutValuesMax];
    DWORD count = 0, dropped = 0;
};
void NoteCutValues(CutValueList* list);

// A key text "prefix<n>suffix" in UTF-16 (ASCII parts).
void NumberedKey(WCHAR* out, DWORD cch, const char* prefix, DWORD n, const char* suffix);
