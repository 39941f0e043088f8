#include "device_records.h"

#include <cstring>

void ResetInputTrayStatus(InputTrayStatus* tray) {
  std::memset(reinterpret_cast<BYTE*>(tray) + 32, 0, sizeof *tray - 32);
  std::strcpy(tray->szPaperSize, "MediaTypeList_Size_Unknown");
  std::strcpy(tray->szDirection, "MediaTypeList_Orient_Unknown");
  std::strcpy(tray->szMediaType, "MediaTypeList_Type_Unknown");
  std::strcpy(tray->szWeight, "MediaTypeList_Weight_Unknown");
  std::strcpy(tray->szColor, "MediaTypeList_Color_Unknown");
  std::strcpy(tray->szHole, "MediaTypeList_Hole_Unknown");
}
