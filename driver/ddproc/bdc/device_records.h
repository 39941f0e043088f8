// Records the device queries fill for ZELTOR_U: the input-tray state and the wait record of a query.
#pragma once
#include <cstring>

#include "win/types.h"

struct InputTrayStatus {
  CHAR szTrayName[32];    // in
  CHAR szPaperSize[32];   // 32
  CHAR szDirection[32];   // 64
  CHAR szMediaType[32];   // 96
  CHAR szWeight[32];      // 128
  CHAR szColor[32];       // 160
  CHAR szHole[32];        // 192
  LONG nValue;            // 224
  WCHAR szName[128];      // 228
  CHAR szCustomPaper[128];  // 484
  CHAR szWeightUnit[32];  // 612
  LONG nPaperProfile;     // 644
  WCHAR szPaperProfile[128];  // 648
};
static_assert(sizeof(InputTrayStatus) == 904 && offsetof(InputTrayStatus, nValue) == 224 &&
              offsetof(InputTrayStatus, szName) == 228 && offsetof(InputTrayStatus, szCustomPaper) == 484 &&
              offsetof(InputTrayStatus, nPaperProfile) == 644 && offsetof(InputTrayStatus, szPaperProfile) == 648);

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
