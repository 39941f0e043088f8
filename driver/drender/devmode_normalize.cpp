// The application's standard DEVMODE fields onto the private settings of the work record, and the
// standard fields written back from them.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "job_settings.h"
#include "model_data.h"
#include "model_lookups.h"
#include "user_registry.h"
#include "win/modules.h"
#include "win/spooler.h"

namespace {

// Works on the private settings inside a caller-supplied work record. Rdr_NormalizeDevMode copies
// in the fields the application flagged, checking them against the model's lists or limits where
// it has them, then fits the resolution to the paper and hands over to Rdr_UpdatePublicFields,
// which writes the result back to the public DEVMODE. Paper must be settled before the resolution
// is tested against it, and both before the write-back. Paper codes the model does not know but
// that carry bit 0x1000 are looked up through a library loaded for that one call.
constexpr LONG kDotLimit = 32767;
constexpr WORD kDcPapers = 2;
constexpr WORD kDcPaperSize = 3;
// Also bounds the arrays allocated for the form codes and sizes.
constexpr DWORD kFormsMax = 4096;  // a printer listing more forms than this is not believed

typedef LONG(WINAPI* DeviceCapabilitiesProc)(DEVMODEW*, OEMDEV*, DEVMODEEXT*, BOOL, WORD, void*, HANDLE);

// Turns tenths of a millimetre into dots, 254 tenths to the inch, and rounds to nearest by adding
// half the divisor. A width of 2100 at 600 dpi gives (1260000 + 127) / 254 = 4961.
LONG Dots(LONG size, LONG dpi) { return (size * dpi + 127) / 254; }

template <typename Item>
bool ListHas(const Item* list, LONG value) {
  // The list ends at the first entry with an empty name. The 4096 bound stops the walk if no such
  // entry comes, and a null list simply holds nothing.
  for (DWORD i = 0; list != nullptr && i < 4096 && list[i].szName[0] != 0; ++i)
    if (list[i].nValue == value) return true;
  return false;
}

// The resolution number and its dot counts and depth are set together, because the paper check and
// the public fields read the dot counts and not the number.
void SetResolution(OEMDEV& s, const ResolutionRecord& r) {
  s.byResolution = static_cast<BYTE>(r.nValue);
  s.nResoH = r.nResoH;
  s.nResoV = r.nResoV;
  s.nResoHV = r.nResoHV;
  s.nBitsPixel = r.nBitsPixel;
}

void TakePaper(OEMDEV& s, LONG code, LONG width, LONG length, const LONG* area) {
  s.nPaperSize = static_cast<SHORT>(code);
  s.sizPaper.cx = static_cast<SHORT>(width);
  s.sizPaper.cy = static_cast<SHORT>(length);
  // Without an image area the margins of the previous paper stay in force.
  if (area) {
    s.rcMargin.left = static_cast<SHORT>(area[0]);
    s.rcMargin.top = static_cast<SHORT>(area[1]);
    s.rcMargin.right = static_cast<SHORT>(area[2]);
    s.rcMargin.bottom = static_cast<SHORT>(area[3]);
  }
}

// Turns the binding edge with the page: N-up kinds 1 and 3 turn the sheet.
BOOL FlipBinding(OEMDEV& s, LONG orientation) {
  // Kind 0 stands for N-up switched off, so a stale nNup value has no effect then.
  BYTE kind = s.bNup ? s.nNup : 0;
  // Binding 14 has no edge to turn, and an N-up kind outside 1 to 5 leaves the binding as it is.
  if (s.nBinding == 14 || (s.bNup && (kind < 1 || kind > 5))) return FALSE;
  BYTE before = s.nBinding;
  bool turned = s.bNup && (kind == 1 || kind == 3);
  bool portrait = orientation != 2;
  // A turned sheet reverses the test. Without N-up, orientation 2 changes 15 or 16 to 17; with
  // kind 1, portrait does that and orientation 2 changes 17 back. The way back always gives 15, so
  // a 16 that went to 17 returns as 15.
  if (turned ? portrait : !portrait) {
    if (s.nBinding == 15 || s.nBinding == 16) s.nBinding = 17;
  } else if (s.nBinding == 17) {
    s.nBinding = 15;
  }
  return s.nBinding != before;
}

// "ExcelJobCtrl" of the printing user for this printer; the model's default without the value.
LONG SpreadsheetSwitch(HANDLE hPrinter, LPCWSTR printerName) {
  const ModelData* m = Rdr_Model();
  // This default survives every failure below: no name, no vendor, no driver name, no key or no
  // usable value.
  LONG value = m != nullptr ? m->ExcelJobCtrlDefault : 0;
  WCHAR driver[MAX_PATH];
  LPCWSTR vendor = Rdr_VendorName();
  if (printerName == nullptr || vendor == nullptr || !Rdr_ReadPrinterInfoItem(hPrinter, driver, sizeof driver, 11))
    return value;
  while (*printerName == u'\\') ++printerName;
  // Leading backslashes are stripped first, as they would put empty levels into the path. A shared
  // printer \\srv\lp1 therefore ends the path with srv\lp1, which is two key levels.
  std::u16string path = u"Software\\" + std::u16string(vendor) + u"\\" + driver + u"\\" + printerName;
  HKEY key = nullptr;
  if (Rdr_OpenUserRegistryKey(0, FALSE, path.c_str(), &key) != ERROR_SUCCESS) return value;
  DWORD data = 0, type = 0, size = sizeof data;
  // Only data of exactly four bytes replaces the default.
  if (RegQueryValueExW(key, u"ExcelJobCtrl", nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) == ERROR_SUCCESS &&
      size == sizeof data)
    value = static_cast<LONG>(data);
  RegCloseKey(key);
  return value;
}

bool IsSpreadsheetApp(const OEMDEV& s) {
  static const char kApp[] = "EXCEL.EXE";
  for (int i = 0; i < 15; ++i) {
    WCHAR c;
    // Each character is copied out as two bytes, so the comparison does not depend on the declared
    // type or alignment of szHostModule.
    std::memcpy(&c, reinterpret_cast<const BYTE*>(&s.szHostModule) + 2 * i, 2);
    // From index 9 on a terminator is expected, so "excel.exe" matches while a longer name
    // starting with the same nine characters does not.
    char want = i < 9 ? kApp[i] : 0;
    if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - 32);
    if (c != static_cast<unsigned char>(want)) return false;
    if (c == 0) return true;
  }
  return true;
}

}  // namespace

// The size of a spooler form the printer lists, through the procedure library's capabilities. work is
// the DriverDevMode at the head of a DevModeWork.
BOOL Rdr_CallDeviceCapabilities(LONG form, DriverDevMode* work, LONG* width, LONG* length, LPCWSTR printerName) {
  if (work == nullptr || width == nullptr || length == nullptr || printerName == nullptr) return FALSE;
  WCHAR path[MAX_PATH];
  if (!Rdr_ModuleFolder(path)) return FALSE;
  static const WCHAR kFile[] = u"ZELTOR_U.DLL";
  size_t len = 0;
  while (len < MAX_PATH && path[len] != 0) ++len;
  // sizeof kFile counts the terminator, 13 characters in all, so with MAX_PATH at 260 a folder of
  // up to 247 characters fits. The name is appended directly, which relies on the folder ending in
  // its separator.
  if (len + sizeof kFile / sizeof kFile[0] > MAX_PATH) return FALSE;
  std::memcpy(path + len, kFile, sizeof kFile);
  HMODULE module = LoadLibraryW(path);
  if (module == nullptr) return FALSE;
  BOOL found = FALSE;
  auto caps = reinterpret_cast<DeviceCapabilitiesProc>(GetProcAddress(module, "Prc_DeviceCapabilities"));
  HANDLE printer = nullptr;
  if (caps != nullptr && OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr) && printer != nullptr) {
    DEVMODEEXT* ext = &reinterpret_cast<DevModeWork*>(work)->DevModeExt;
    // With no output buffer the capability calls return the number of entries, which sizes the
    // arrays below.
    LONG codes = caps(&work->dmPublic, &work->OEMDev, ext, 0, kDcPapers, nullptr, printer);
    LONG sizes = caps(&work->dmPublic, &work->OEMDev, ext, 0, kDcPaperSize, nullptr, printer);
    if (codes > 0 && sizes > 0 && static_cast<DWORD>(codes) <= kFormsMax && static_cast<DWORD>(sizes) <= kFormsMax) {
      std::unique_ptr<WORD[]> list(new (std::nothrow) WORD[codes]);
      std::unique_ptr<POINTL[]> dims(new (std::nothrow) POINTL[sizes]);
      // The second round must report the same counts as the first. If the form list changed in
      // between, or memory ran out, the form counts as not found.
      if (list && dims &&
          caps(&work->dmPublic, &work->OEMDev, ext, 0, kDcPapers, list.get(), printer) == codes &&
          caps(&work->dmPublic, &work->OEMDev, ext, 0, kDcPaperSize, dims.get(), printer) == sizes) {
        // The two lists run in parallel: entry i of the sizes belongs to code i. The outputs are
        // written only on a match, so a caller's values survive a miss.
        for (LONG i = 0; i < codes && i < sizes; ++i)
          if (list[i] == static_cast<WORD>(form)) {
            *width = dims[i].x;
            *length = dims[i].y;
            found = TRUE;
            break;
          }
      }
    }
  }
  // Every path after the library was loaded comes through here, so neither the handle nor the
  // module is left behind.
  if (printer != nullptr) ClosePrinter(printer);
  FreeLibrary(module);
  return found;
}

BOOL Rdr_NormalizeDevMode(DriverDevMode* work, const DEVMODEW* app, HANDLE hPrinter, LPCWSTR printerName) {
  if (work == nullptr) return FALSE;
  OEMDEV& s = work->OEMDev;
  const ModelData* m = Rdr_Model();
  // Only the fields the application's record really holds are read.
  const LONG excel = SpreadsheetSwitch(hPrinter, printerName);
  // The record must reach through dmMediaType, the last field read here. A shorter or null record
  // skips the whole block, but the resolution check and the write-back still run.
  if (app != nullptr && app->dmSize >= offsetof(DEVMODEW, dmMediaType) + sizeof app->dmMediaType) {
    const DWORD f = app->dmFields;
    if ((f & DM_ORIENTATION) && (app->dmOrientation == 1 || app->dmOrientation == 2))
      s.nOrientation = static_cast<BYTE>(app->dmOrientation);
    // A paper already selected keeps its stored size and margins. Code 256 is taken again each
    // time, because its size comes from the application's own width and length and may differ
    // under the same code.
    if ((f & DM_PAPERSIZE) && (app->dmPaperSize != s.nPaperSize || app->dmPaperSize == 256)) {
      LONG code = app->dmPaperSize;
      if (const RdrPaperEntry* paper = Rdr_FindPaperEntry(code)) {
        LONG w = paper->nWidth, l = paper->nLength;
        if (code == 256) w = app->dmPaperWidth, l = app->dmPaperLength;
        TakePaper(s, code, w, l, paper->anImageArea);
      } else if (code & 0x1000) {
        LONG w = 0, l = 0;
        if (Rdr_CallDeviceCapabilities(code, work, &w, &l, printerName)) {
          // A spooler form has a size but no image area, so it borrows that of paper 256. If the
          // lookup fails the previous paper stays.
          const RdrPaperEntry* custom = Rdr_FindPaperEntry(256);
          TakePaper(s, code, w, l, custom ? custom->anImageArea : nullptr);
        }
      }
    }
    if (m != nullptr && (f & DM_MEDIATYPE) && ListHas(m->pMediaType, static_cast<LONG>(app->dmMediaType)))
      s.nMediaType = static_cast<SHORT>(app->dmMediaType);
    if (f & DM_COPIES) {
      LONG max = m != nullptr && m->Copies_Max > 0 ? m->Copies_Max : 9999;
      LONG copies = app->dmCopies;
      // With collation already on, an out-of-range count is clamped; otherwise it falls back to 1.
      // With a maximum of 999, a request for 1500 gives 999 collated and 1 uncollated. The
      // application's own collate field is taken only further down.
      if (s.bCollate) copies = copies > max ? max : (copies < 1 ? 1 : copies);
      else if (copies < 1 || copies > max) copies = 1;
      s.nCopies = static_cast<WORD>(copies);
    }
    if (m != nullptr && (f & DM_DEFAULTSOURCE) && ListHas(m->pInTray, static_cast<LONG>(app->dmDefaultSource)))
      s.nDefaultSource = static_cast<SHORT>(app->dmDefaultSource);
    bool spreadsheet = excel != 0 && IsSpreadsheetApp(s);
    bool finished = ((s.nDuplex == 3 || s.nDuplex == 4) && m != nullptr && !m->BookletPrint) ||
                    (s.bMusenToji && m != nullptr && m->AdhesiveBind);
    if (spreadsheet) {
      if (finished) FlipBinding(s, s.nOrientation);  // the application's duplex is not used
    } else if (f & DM_DUPLEX) {
      // Both two-sided values become 2 here; which edge is meant is worked out again when the
      // public fields are written.
      BYTE asked = (app->dmDuplex == 2 || app->dmDuplex == 3) ? 2 : 1;
      if (finished) {
        if (asked == 1) s.nDuplex = 1;
        else FlipBinding(s, app->dmOrientation);
      } else if (s.nDuplex != 3 && s.nDuplex != 4) {
        s.nDuplex = asked;
      }
    }
    if (m != nullptr && (f & (DM_PRINTQUALITY | DM_YRESOLUTION)))
      for (const ResolutionRecord* r = m->pResolution; r != nullptr && r->szName[0] != 0; ++r)
        if (r->nResoH == app->dmPrintQuality && r->nResoV == app->dmYResolution) SetResolution(s, *r);
    // The application can switch collation on but not off.
    if ((f & DM_COLLATE) && app->dmCollate == 1) s.bCollate = 1;
  }
  // A page that does not fit the stream's 16-bit dot counts at this resolution takes the first listed
  // resolution at which it fits.
  if (m != nullptr && (Dots(s.sizPaper.cx, s.nResoH) > kDotLimit || Dots(s.sizPaper.cy, s.nResoV) > kDotLimit))
    for (const ResolutionRecord* r = m->pResolution; r != nullptr && r->szName[0] != 0; ++r)
      if (Dots(s.sizPaper.cx, r->nResoH) <= kDotLimit && Dots(s.sizPaper.cy, r->nResoV) <= kDotLimit) {
        // The first entry that fits wins, and if none does the resolution stays. A side of 9000
        // tenths of a millimetre takes 42520 dots at 1200 dpi, which is too many, but 21260 at 600
        // dpi.
        SetResolution(s, *r);
        break;
      }
  return Rdr_UpdatePublicFields(work, hPrinter, printerName);
}

// Copies one way only, from the private settings to the public record, and leaves dmFields
// untouched.
BOOL Rdr_UpdatePublicFields(DriverDevMode* work, HANDLE, LPCWSTR printerName) {
  if (work == nullptr) return FALSE;
  DEVMODEW& d = work->dmPublic;
  const OEMDEV& s = work->OEMDev;
  if (printerName != nullptr) {
    std::memset(d.dmDeviceName, 0, sizeof d.dmDeviceName);
    // At most 31 characters are copied into the zeroed field, which leaves room for the
    // terminator. Copying ends at a comma, so "Office,Extra" becomes "Office".
    for (int i = 0; i < 31 && printerName[i] != 0 && printerName[i] != u','; ++i) d.dmDeviceName[i] = printerName[i];
  }
  d.dmOrientation = s.nOrientation;
  d.dmPaperSize = s.nPaperSize;
  d.dmPaperLength = s.sizPaper.cy;
  d.dmPaperWidth = s.sizPaper.cx;
  d.dmScale = 100;
  d.dmCopies = static_cast<short>(s.nCopies);
  d.dmDefaultSource = s.nDefaultSource;
  d.dmPrintQuality = s.nResoH;
  d.dmYResolution = s.nResoV;
  // Duplex is written only where the record already declares the field. Values 3 and 4, and
  // bMusenToji with any value but 1, are reported as 2; plain duplex 2 becomes 2 or 3 depending on
  // how the feed lies to the orientation.
  if (d.dmFields & DM_DUPLEX) {
    if (s.nDuplex == 1) d.dmDuplex = 1;
    else if (s.nDuplex == 3 || s.nDuplex == 4 || s.bMusenToji) d.dmDuplex = 2;
    else if (s.nDuplex == 2) d.dmDuplex = Rdr_FeedMatchesOrientation(Rdr_Model(), s.nOrientation, &s) ? 2 : 3;
  }
  d.dmTTOption = 1;
  d.dmICMMethod = 1;
  d.dmICMIntent = 2;
  d.dmMediaType = static_cast<DWORD>(s.nMediaType);
  return TRUE;
}
