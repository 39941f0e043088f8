// The composer's view of the model data. Paper answers follow the model lookups' rules over the loaded
// paper table and the job's settings.
#include "pjl_model.h"

#include <cstring>

#include "model_data.h"
#include "model_lookups.h"
#include "pjl_encryption.h"
#include "pjl_values.h"
#include "rdr_helpers.h"
#include "rdr_pdev.h"

namespace {

// Answers the composer's questions about paper, binding and PJL encryption from the loaded model
// data and the job's settings, keeping no state of its own. The booklet, binding and custom-size
// answers first reduce the job's paper settings to one output code, then branch on whether it is a
// user paper code. The custom size also depends on the booklet answer and the user paper limits.
// Without a model, these answers fall back to no match, no method or zero limits.
constexpr LONG kCustomEntryCode = 256;

LONG OutputCode(const OEMDEV* s) {
  return Rdr_ResolveOutputCode(s->nPaperSize, s->nOutPaperSize, s->InTrayPPFValue.nPPFIndex,
                               s->InTrayPPFValue.nPPFPaper);
}

const PaperSizeRecord* PaperRecord(LONG code) {
  const ModelData* m = Rdr_Model();
  if (m == nullptr || m->pPaperSize == nullptr) return nullptr;
  // An empty name ends the table, and the 4096 cap bounds the walk if that terminator is absent.
  // The first record with the code wins.
  for (DWORD i = 0; i < 4096 && m->pPaperSize[i].szName[0] != 0; ++i)
    if (m->pPaperSize[i].nValue == code) return &m->pPaperSize[i];
  return nullptr;
}

// Needs a non-null s, which the callers check first.
bool BookletByDriver(const OEMDEV* s) {
  const ModelData* m = Rdr_Model();
  return (s->nDuplex == 3 || s->nDuplex == 4) && m != nullptr && m->BookletPrint != 0;
}

bool AdhesiveBinding(const OEMDEV* s) {
  const ModelData* m = Rdr_Model();
  return s->bMusenToji && m != nullptr && m->AdhesiveBind != 0;
}

}  // namespace

const ModelData* Pjl_Model() { return Rdr_Model(); }

int Pjl_ModelPjlMethod() {
  const ModelData* m = Rdr_Model();
  if (m == nullptr) return PJL_METHOD_NONE;
  switch (m->MachineEncryption) {
    case PJL_METHOD_AES: return PJL_METHOD_AES;
    case PJL_METHOD_DES: return PJL_METHOD_DES;
    default: return PJL_METHOD_NONE;
  }
}

// The model lookups supply the device-option table; until they do, no option has a selected value.
__attribute__((weak)) const void* Pjl_DeviceOptionTable() { return nullptr; }

// Weak fallback: a strong definition replaces it at link time. It clears the buffer, so a failed
// lookup still leaves an empty string.
__attribute__((weak)) BOOL Pjl_DevOptionValueName(const DEVOPTION*, LPCSTR, CHAR (&value)[32]) {
  std::memset(value, 0, sizeof value);
  return FALSE;
}

BOOL Pjl_IsDevOptionValue(const DEVOPTION* devOption, LPCSTR option, LPCSTR value) {
  CHAR selected[32];
  if (value == nullptr || !Pjl_DevOptionValueName(devOption, option, selected)) return FALSE;
  return std::strncmp(selected, value, sizeof selected) == 0;
}

BOOL Pjl_IsBookletOutput(const OEMDEV* s) {
  if (s == nullptr) return FALSE;
  bool finished = BookletByDriver(s) || (s->bLayout && s->nLayoutMode != 7) || AdhesiveBinding(s);
  if (!finished) return FALSE;
  LONG code = OutputCode(s);
  // User paper codes count without a table record; other codes need a record with a non-zero
  // dwLink.
  if (Rdr_IsUserPaperCode(code)) return TRUE;
  const PaperSizeRecord* paper = PaperRecord(code);
  return paper != nullptr && paper->dwLink != 0;
}

LONG Pjl_ResolvedBinding(const OEMDEV* s) {
  if (s == nullptr) return 0;
  LONG binding = s->nBinding;
  // Only 14 is resolved, to 15 or 17; other values pass through unchanged.
  if (binding != 14) return binding;
  LONG code = OutputCode(s);
  // User codes share the single row 256 in the paper table.
  if (Rdr_IsUserPaperCode(code)) code = kCustomEntryCode;
  BYTE orientation = s->nOrientation;
  // Layout turns the page, so the orientation is swapped before the edge is chosen. Orientation 1
  // with layout becomes 2, and a paper with bFeedFlag set then gives 15.
  if (s->bLayout) orientation = orientation == 1 ? 2 : 1;
  bool portrait = orientation == 1;
  if (BookletByDriver(s) || AdhesiveBinding(s)) return portrait ? 15 : 17;
  const RdrPaperEntry* paper = Rdr_FindPaperEntry(code);
  if (paper == nullptr) return 15;
  if (paper->bFeedFlag) return portrait ? 17 : 15;
  return portrait ? 15 : 17;
}

BOOL Pjl_OutputPaperName(const OEMDEV* s, CHAR (&name)[32]) {
  std::memset(name, 0, sizeof name);
  if (s == nullptr) return FALSE;
  LONG code;
  return Rdr_PageOutputPaper(s, s->nPaperSize, s->nOutPaperSize, name, &code) && name[0] != 0;
}

BOOL Pjl_OutputPaperSize(const OEMDEV* s, LONG* width, LONG* length) {
  return s != nullptr && Rdr_GetOutputPaperSize(s, width, length, nullptr);
}

void Pjl_UserPaperLimits(LONG* minWidth, LONG* minLength, LONG* maxWidth, LONG* maxLength) {
  const ModelData* m = Rdr_Model();
  LONG minW = 0, minL = 0, maxW = 0, maxL = 0;
  if (m != nullptr) {
    minW = m->UserPaper_Width_Min, maxW = m->UserPaper_Width_Max;
    minL = m->UserPaper_Length_Min, maxL = m->UserPaper_Length_Max;
    // The long-paper range can only widen the limits. Without the width check, unset zero minimums
    // would pull the lower limits down to 0.
    if (m->UseLongLengthPaper && m->UserLongLengthPaper_Width_Max > 0) {
      if (m->UserLongLengthPaper_Width_Min < minW) minW = m->UserLongLengthPaper_Width_Min;
      if (m->UserLongLengthPaper_Width_Max > maxW) maxW = m->UserLongLengthPaper_Width_Max;
      if (m->UserLongLengthPaper_Length_Min < minL) minL = m->UserLongLengthPaper_Length_Min;
      if (m->UserLongLengthPaper_Length_Max > maxL) maxL = m->UserLongLengthPaper_Length_Max;
    }
    // The custom entry's own limits bound the ranges, where the model gives them.
    if (m->UserPaper_MinWidth > minW) minW = m->UserPaper_MinWidth;
    if (m->UserPaper_MinLength > minL) minL = m->UserPaper_MinLength;
    // Zero means no maximum here and must be skipped, or it would collapse the range. A zero
    // minimum needs no such test, as it can't raise a limit.
    if (m->UserPaper_MaxWidth > 0 && m->UserPaper_MaxWidth < maxW) maxW = m->UserPaper_MaxWidth;
    if (m->UserPaper_MaxLength > 0 && m->UserPaper_MaxLength < maxL) maxL = m->UserPaper_MaxLength;
  }
  if (minWidth) *minWidth = minW;
  if (minLength) *minLength = minL;
  if (maxWidth) *maxWidth = maxW;
  if (maxLength) *maxLength = maxL;
}

// The outputs are written only on success, and each pointer may be null. The number stays 0 for
// codes outside 512 to 541.
BOOL Pjl_CustomPaperSize(RDR_PDEV* pdev, LONG* number, BOOL* inch, LONG* width, LONG* length) {
  if (pdev == nullptr) return FALSE;
  const OEMDEV* s = &pdev->dmWork.DevMode.OEMDev;
  LONG code = OutputCode(s);
  if (!Rdr_IsUserPaperCode(code)) return FALSE;
  LONG w = 0, l = 0;
  if (!Rdr_GetOutputPaperSize(s, &w, &l, nullptr)) return FALSE;
  LONG n = 0;
  BOOL isInch = FALSE;
  bool booklet = Pjl_IsBookletOutput(s) != 0;
  if (code >= 512 && code <= 541) {
    n = code - 511;
    const CustomPaperBlock* table = Pjl_CustomPaperTable(pdev);
    const ModelData* m = Rdr_Model();
    DWORD local = table->nLocal > CUSTOM_PAPER_ENTRIES ? CUSTOM_PAPER_ENTRIES : table->nLocal;
    DWORD index = static_cast<DWORD>(code - 512);
    // Codes from 521 address the device entries, stored directly behind the local ones. With 3
    // local entries, code 522 gives number 11 but index 4.
    if (m != nullptr && m->SetCustomPaper_Device && code > 520) index = local + static_cast<DWORD>(code - 521);
    // The bound matters: code 541 can give index 29, one past the table. Such codes, like booklets
    // and metric entries, keep the looked-up size.
    if (!booklet && index < CUSTOM_PAPER_ENTRIES && table->Entries[index].wUnit != 0) {
      const CustomPaperEntry& e = table->Entries[index];
      LONG minW, minL, maxW, maxL;
      Pjl_UserPaperLimits(&minW, &minL, &maxW, &maxL);
      // Converts 0.001 mm to 0.001 inch, with limits in 0.1 mm. The minimum rounds up and the
      // maximum down, so rounding can't leave the range: 210000 gives 8268, and a minimum of 900
      // gives 3544.
      auto limit = [](LONG size, LONG lo, LONG hi) {
        if (size <= 100 * lo) return (1000 * lo + 253) / 254;
        if (size < 100 * hi) return (10 * size + 127) / 254;
        return 1000 * hi / 254;
      };
      w = limit(e.nWidth, minW, maxW);
      l = limit(e.nLength, minL, maxL);
      isInch = TRUE;
    }
  } else if (code == kCustomEntryCode && !booklet) {
    bool own = s->nOutPaperSize >= 356 && s->nOutPaperSize <= 358;
    LONG mmW = own ? s->sizInUserDefPaperMM.cx : s->sizOutUserDefPaperMM.cx;
    LONG mmL = own ? s->sizInUserDefPaperMM.cy : s->sizOutUserDefPaperMM.cy;
    BYTE unit = own ? s->byUnitInUserDefPaper : s->byUnitOutUserDefPaper;
    // The stored inch size is used only if its millimetre twin equals the looked-up size;
    // otherwise the two would describe different sheets.
    if (mmW == w && mmL == l && unit != 0) {
      w = own ? s->sizInUserDefPaperIN.cx : s->sizOutUserDefPaperIN.cx;
      l = own ? s->sizInUserDefPaperIN.cy : s->sizOutUserDefPaperIN.cy;
      isInch = TRUE;
    }
  }
  if (number) *number = n;
  if (inch) *inch = isInch;
  if (width) *width = w;
  if (length) *length = l;
  return TRUE;
}
