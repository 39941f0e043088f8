// Records the device queries fill for ZELTOR_U: the input-tray state and the wait record of a query.
#pragma once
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

// Fills the name fields with their "unknown" defaults and clears the rest after the tray name.
void ResetInputTrayStatus(InputTrayStatus* tray);
