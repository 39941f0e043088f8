// The key table of the [OEMDEV] section (oemdev_keys.def) as data: for each row its key, the field's
// offset, type, text capacity, element count and stride, and the condition under which it is carried.
#pragma once
#include "serializer_support.h"
#include "win/types.h"

// The types of the table are the field kinds of the serializers.
constexpr BYTE T_U8 = FIELD_U8, T_I8 = FIELD_I8, T_U16 = FIELD_U16, T_I16 = FIELD_I16, T_I32 = FIELD_I32,
               T_WTEXT = FIELD_WTEXT, T_ATEXT = FIELD_ATEXT;
enum OemDevKeyCondition : BYTE {
    C_NONE,
    C_PRESET,  // presets only
    C_FILE,    // full settings files only
    C_PAPERSIZE,
    C_COPIES,
    C_PAPERTYPE,  // read only with that group flag
    C_MEDIATYPE,  // the media-type rule may take its place on reading
    C_ISHIFT_NOT2,
    C_ISHIFT2,      // by the model's image-shift kind
    C_CADJ2,        // colour-adjust dialog of kind 2 only
    C_SELECTCOLOR,  // not read when "SelectColor" is a fixed feature
};

struct OemDevKey {
    WORD row;
    const char* key;  // "%d" stands for the index of an array pattern
    WORD offset;      // of element 0
    BYTE type;
    WORD capacity;  // characters (bytes) of a text, with its NUL; 1 for numbers
    BYTE count;
    WORD stride;
    BYTE condition;
};

// The rows in their written order.
const OemDevKey* OemDevKeys(DWORD* count);
// The keys whose fields hold secrets (the device login keys): written empty, read as given.
BOOL IsOemDevSecretKey(const OemDevKey& k);
// Bytes of one element of the row's field.
constexpr WORD OemDevKeyWidth(const OemDevKey& k) {
    switch (k.type) {
        case T_U8:
        case T_I8: return 1;
        case T_U16:
        case T_I16: return 2;
        case T_I32: return 4;
        case T_WTEXT: return static_cast<WORD>(2 * k.capacity);
        default: return k.capacity;
    }
}
