/*
 * Puts an input-tray record into its "not answered" state before a query.
 */
#include "device_records.h"

#include <cstddef>
#include <cstring>

void ResetInputTrayStatus(InputTrayStatus* tray) {
    // Everything after the tray's name, which the caller gave.
    constexpr size_t kAnswerAt = offsetof(InputTrayStatus, szPaperSize);
    std::memset(reinterpret_cast<BYTE*>(tray) + kAnswerAt, 0, sizeof *tray - kAnswerAt);
    // These defaults lie inside the cleared range, so they must follow the memset. strcpy has no
    // bound: each field must hold its text and NUL.
    std::strcpy(tray->szPaperSize, "MediaTypeList_Size_Unknown");
    std::strcpy(tray->szDirection, "MediaTypeList_Orient_Unknown");
    std::strcpy(tray->szMediaType, "MediaTypeList_Type_Unknown");
    std::strcpy(tray->szWeight, "MediaTypeList_Weight_Unknown");
    std::strcpy(tray->szColor, "MediaTypeList_Color_Unknown");
    std::strcpy(tray->szHole, "MediaTypeList_Hole_Unknown");
}
