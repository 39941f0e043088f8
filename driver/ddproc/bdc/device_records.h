// Records the device queries fill for ZELTOR_U: the input-tray state and the wait record of a query.
#pragma once
#include <cstring>

#include "device_query_records.h"
#include "win/types.h"

// A wide text field of the device's records (fieldChars units, unaligned) into a buffer of outChars units,
// ended within it: the text stops at its NUL or at the smaller size less one.
inline void CopyWide(WCHAR* out, size_t outChars, const BYTE* field, size_t fieldChars) {
    std::memset(out, 0, outChars * sizeof(WCHAR));
    if (outChars == 0 || fieldChars == 0) return;  // no room even for the NUL
    const size_t n = (outChars < fieldChars ? outChars : fieldChars) - 1;
    for (size_t i = 0; i < n; ++i) {
        WCHAR c;
        std::memcpy(&c, field + 2 * i, 2);
        if (!c) break;
        out[i] = c;
    }
}

// Fills the name fields with their "unknown" defaults and clears the rest after the tray name.
void ResetInputTrayStatus(InputTrayStatus* tray);
