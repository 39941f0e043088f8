// The application's standard DEVMODE fields onto the private settings of the work record, and the
// standard fields written back from them.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "devmode_normalize.h"
#include "job_settings.h"
#include "model_data.h"
#include "model_lookups.h"
#include "user_registry.h"
#include "win/modules.h"
#include "win/spooler.h"
#include "setting_kinds.h"

namespace {

constexpr LONG kDotLimit = 32767;
constexpr WORD kDcPapers = 2;
constexpr WORD kDcPaperSize = 3;
constexpr DWORD kFormsMax = 4096;  // a printer listing more forms than this is not believed
constexpr LONG kCustomEntry = 256;

typedef LONG(WINAPI* DeviceCapabilitiesProc)(DEVMODEW*, OEMDEV*, DEVMODEEXT*, BOOL, WORD, void*, HANDLE);

// The standard fields this normalisation reads and where each ends: an application's DEVMODE is
// outside input, and a field its dmSize does not hold is not named, whatever its dmFields says.
struct FieldEnd {
    DWORD flag;
    size_t end;
};
constexpr FieldEnd kFieldEnds[] = {
    {DM_ORIENTATION, offsetof(DEVMODEW, dmOrientation) + sizeof(short)},
    {DM_PAPERSIZE, offsetof(DEVMODEW, dmPaperSize) + sizeof(short)},
    {DM_COPIES, offsetof(DEVMODEW, dmCopies) + sizeof(short)},
    {DM_DEFAULTSOURCE, offsetof(DEVMODEW, dmDefaultSource) + sizeof(short)},
    {DM_PRINTQUALITY, offsetof(DEVMODEW, dmPrintQuality) + sizeof(short)},
    {DM_DUPLEX, offsetof(DEVMODEW, dmDuplex) + sizeof(short)},
    {DM_YRESOLUTION, offsetof(DEVMODEW, dmYResolution) + sizeof(short)},
    {DM_COLLATE, offsetof(DEVMODEW, dmCollate) + sizeof(short)},
    {DM_MEDIATYPE, offsetof(DEVMODEW, dmMediaType) + sizeof(DWORD)},
};

// The application's record as far as it holds one, zero beyond; its dmFields keeps only the bits
// of the fields read here that the record holds. FALSE when it does not even hold dmFields.
bool ReadAppDevMode(const DEVMODEW* app, DEVMODEW& out) {
    std::memset(&out, 0, sizeof out);
    if (app == nullptr || app->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) return false;
    const size_t size = app->dmSize < sizeof out ? app->dmSize : sizeof out;
    std::memcpy(&out, app, size);
    DWORD fields = 0;
    for (const FieldEnd& f : kFieldEnds)
        if ((out.dmFields & f.flag) && f.end <= size) fields |= f.flag;
    out.dmFields = fields;
    return true;
}

LONG Dots(LONG size, LONG dpi) { return (size * dpi + 127) / 254; }

template <typename Item>
bool ListHas(const Item* list, LONG value) {
    for (DWORD i = 0; list != nullptr && i < 4096 && list[i].szName[0] != 0; ++i)
        if (list[i].nValue == value) return true;
    return false;
}

const PaperSizeRecord* PaperRecord(const ModelData* m, LONG code) {
    for (DWORD i = 0; m != nullptr && m->pPaperSize != nullptr && i < 4096 && m->pPaperSize[i].szName[0] != 0; ++i)
        if (m->pPaperSize[i].nValue == code) return &m->pPaperSize[i];
    return nullptr;
}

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
    if (area) {
        s.rcMargin.left = static_cast<SHORT>(area[0]);
        s.rcMargin.top = static_cast<SHORT>(area[1]);
        s.rcMargin.right = static_cast<SHORT>(area[2]);
        s.rcMargin.bottom = static_cast<SHORT>(area[3]);
    }
}

// "ExcelJobCtrl" of the printing user for this printer; the model's default without the value.
LONG SpreadsheetSwitch(HANDLE hPrinter, LPCWSTR printerName) {
    const ModelData* m = Rdr_Model();
    LONG value = m != nullptr ? m->ExcelJobCtrlDefault : 0;
    WCHAR driver[MAX_PATH];
    LPCWSTR vendor = Rdr_VendorName();
    if (printerName == nullptr || vendor == nullptr || !Rdr_ReadPrinterInfoItem(hPrinter, driver, sizeof driver, 11))
        return value;
    while (*printerName == u'\\') ++printerName;
    std::u16string path = u"Software\\" + std::u16string(vendor) + u"\\" + driver + u"\\" + printerName;
    HKEY key = nullptr;
    if (Rdr_OpenUserRegistryKey(0, FALSE, path.c_str(), &key) != ERROR_SUCCESS) return value;
    DWORD data = 0, type = 0, size = sizeof data;
    if (RegQueryValueExW(key, u"ExcelJobCtrl", nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) ==
            ERROR_SUCCESS &&
        size == sizeof data)
        value = static_cast<LONG>(data);
    RegCloseKey(key);
    return value;
}

bool IsSpreadsheetApp(const OEMDEV& s) {
    static const char kApp[] = "EXCEL.EXE";
    for (int i = 0; i < 15; ++i) {
        WCHAR c;
        std::memcpy(&c, reinterpret_cast<const BYTE*>(&s.szHostModule) + 2 * i, 2);
        char want = i < 9 ? kApp[i] : 0;
        if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - 32);
        if (c != static_cast<unsigned char>(want)) return false;
        if (c == 0) return true;
    }
    return true;
}

// A paper the model offers: a table paper of its list, a user or custom size outside the third range.
bool PaperPasses(const ModelData* m, const OEMDEV& s) {
    const LONG code = s.nPaperSize;
    if (Rdr_IsUserPaperCode(code))
        return !(m->UseLargeCustomPaper && Rdr_ClassifyUserPaperSize(s.sizPaper.cx, s.sizPaper.cy) == 3);
    return ListHas(m->pPaperSize, code);
}

}  // namespace

BOOL Rdr_GetPaperSizeAndArea(const OEMDEV* s, LONG* width, LONG* length, LONG area[4]) {
    if (s == nullptr || width == nullptr || length == nullptr || area == nullptr) return FALSE;
    const ModelData* m = Rdr_Model();
    const bool user = Rdr_IsUserPaperCode(s->nPaperSize);
    const PaperSizeRecord* entry = PaperRecord(m, user ? kCustomEntry : s->nPaperSize);
    if (user) {
        *width = s->sizPaper.cx;
        *length = s->sizPaper.cy;
        if (entry != nullptr) {
            std::memcpy(area, entry->Margins, sizeof entry->Margins);
        } else {
            area[0] = s->rcMargin.left;
            area[1] = s->rcMargin.top;
            area[2] = s->rcMargin.right;
            area[3] = s->rcMargin.bottom;
        }
        return TRUE;
    }
    if (entry == nullptr) return FALSE;
    *width = entry->nWidth;
    *length = entry->nLength;
    std::memcpy(area, entry->Margins, sizeof entry->Margins);
    return TRUE;
}

BOOL Rdr_FitZoomPercent(OEMDEV* s) {
    if (s == nullptr) return FALSE;
    LONG pw = 0, pl = 0, parea[4] = {};
    if (!Rdr_GetPaperSizeAndArea(s, &pw, &pl, parea)) return FALSE;
    // The output paper's size is the booklet's when there is one; its image area stays 0 then and
    // under full-bleed printing.
    LONG ow = 0, ol = 0, oarea[4] = {};
    if (!Rdr_GetOutputPaperSize(s, &ow, &ol, oarea)) return FALSE;
    const long long W = static_cast<long long>(pw) - parea[0] - parea[2];
    const long long L = static_cast<long long>(pl) - parea[1] - parea[3];
    const long long w = static_cast<long long>(ow) - oarea[0] - oarea[2];
    const long long l = static_cast<long long>(ol) - oarea[1] - oarea[3];
    if (W <= 0 || L <= 0 || w <= 0 || l <= 0) return FALSE;
    const long long across = (100 * w + W / 2) / W, down = (100 * l + L / 2) / L;
    const long long zoom = across < down ? across : down;
    if (zoom < 1 || zoom > 32767 || zoom == s->nScale) return FALSE;
    s->nScale = static_cast<SHORT>(zoom);
    return TRUE;
}

// The size of a spooler form the printer lists, through the procedure library's capabilities. work is
// the DriverDevMode at the head of a DevModeWork.
BOOL Rdr_CallDeviceCapabilities(LONG form, DriverDevMode* work, LONG* width, LONG* length, LPCWSTR printerName) {
    if (work == nullptr || width == nullptr || length == nullptr || printerName == nullptr) return FALSE;
    WCHAR path[MAX_PATH];
    if (!Rdr_ModuleFolder(path)) return FALSE;
    static const WCHAR kFile[] = u"ZELTOR_U.DLL";
    size_t len = 0;
    while (len < MAX_PATH && path[len] != 0) ++len;
    if (len + sizeof kFile / sizeof kFile[0] > MAX_PATH) return FALSE;
    std::memcpy(path + len, kFile, sizeof kFile);
    HMODULE module = LoadLibraryW(path);
    if (module == nullptr) return FALSE;
    BOOL found = FALSE;
    auto caps = reinterpret_cast<DeviceCapabilitiesProc>(GetProcAddress(module, "Prc_DeviceCapabilities"));
    HANDLE printer = nullptr;
    if (caps != nullptr && OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr) && printer != nullptr) {
        DEVMODEEXT* ext = &reinterpret_cast<DevModeWork*>(work)->DevModeExt;
        LONG codes = caps(&work->dmPublic, &work->OEMDev, ext, 0, kDcPapers, nullptr, printer);
        LONG sizes = caps(&work->dmPublic, &work->OEMDev, ext, 0, kDcPaperSize, nullptr, printer);
        if (codes > 0 && sizes > 0 && static_cast<DWORD>(codes) <= kFormsMax &&
            static_cast<DWORD>(sizes) <= kFormsMax) {
            std::unique_ptr<WORD[]> list(new (std::nothrow) WORD[codes]);
            std::unique_ptr<POINTL[]> dims(new (std::nothrow) POINTL[sizes]);
            if (list && dims && caps(&work->dmPublic, &work->OEMDev, ext, 0, kDcPapers, list.get(), printer) == codes &&
                caps(&work->dmPublic, &work->OEMDev, ext, 0, kDcPaperSize, dims.get(), printer) == sizes) {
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
    if (printer != nullptr) ClosePrinter(printer);
    FreeLibrary(module);
    return found;
}

BOOL Rdr_NormalizeDevMode(DriverDevMode* work, const DEVMODEW* app, HANDLE hPrinter, LPCWSTR printerName) {
    if (work == nullptr) return FALSE;
    OEMDEV& s = work->OEMDev;
    const ModelData* m = Rdr_Model();
    const LONG excel = SpreadsheetSwitch(hPrinter, printerName);
    DEVMODEW d;
    if (ReadAppDevMode(app, d)) {
        const DWORD f = d.dmFields;
        if ((f & DM_ORIENTATION) && (d.dmOrientation == 1 || d.dmOrientation == 2))
            s.nOrientation = static_cast<BYTE>(d.dmOrientation);
        if ((f & DM_PAPERSIZE) && (d.dmPaperSize != s.nPaperSize || d.dmPaperSize == kCustomEntry)) {
            const LONG code = d.dmPaperSize;
            if (const PaperSizeRecord* paper = PaperRecord(m, code)) {
                // The custom size is the application's own; the printable width is looked up where it is used.
                const bool custom = code == kCustomEntry;
                TakePaper(s, code, custom ? d.dmPaperWidth : paper->nWidth, custom ? d.dmPaperLength : paper->nLength,
                          paper->Margins);
            } else if (code & 0x1000) {
                LONG w = 0, l = 0;
                if (Rdr_CallDeviceCapabilities(code, work, &w, &l, printerName)) {
                    const PaperSizeRecord* custom = PaperRecord(m, kCustomEntry);
                    TakePaper(s, code, w, l, custom ? custom->Margins : nullptr);
                }
            }
        }
        if (m != nullptr && (f & DM_MEDIATYPE) && ListHas(m->pMediaType, static_cast<LONG>(d.dmMediaType)))
            s.nMediaType = static_cast<SHORT>(d.dmMediaType);
        if (f & DM_COPIES) {
            const LONG max = m != nullptr ? m->Copies_Max : 0;
            LONG copies = d.dmCopies;
            if (s.bCollate)
                copies = copies > max ? max : copies;
            else if (copies > max)
                copies = 1;
            if (copies < 1) copies = 1;
            s.nCopies = static_cast<WORD>(copies);
        }
        if (m != nullptr && (f & DM_DEFAULTSOURCE) && ListHas(m->pInTray, static_cast<LONG>(d.dmDefaultSource)))
            s.nDefaultSource = static_cast<SHORT>(d.dmDefaultSource);
        const bool spreadsheet = excel != 0 && IsSpreadsheetApp(s);
        const bool finished = Rdr_BindsByOrientation(m, &s);
        if (spreadsheet) {
            if (finished) Rdr_AdjustBindingForDocument(&s);  // the application's duplex is not used
        } else if (f & DM_DUPLEX) {
            const bool twoSided = d.dmDuplex == 2 || d.dmDuplex == 3;
            if (finished) {
                if (!twoSided)
                    s.nDuplex = PrintKind_Simplex;
                else
                    Rdr_AdjustBindingForApp(&s, d.dmOrientation);
            } else if (!Rdr_IsBookletKind(s.nDuplex)) {
                s.nDuplex = twoSided ? PrintKind_Duplex : PrintKind_Simplex;
                if (m != nullptr && m->BindingEdge)
                    Rdr_SetBindingForDuplexKind(&s, d.dmDuplex);
                else if (twoSided)
                    Rdr_ResolveBindingForDuplex(m, &s, d.dmOrientation, d.dmDuplex);
            }
        }
        // The resolution code moves with the dots per inch: the job header names the resolution by it.
        if (m != nullptr && (f & (DM_PRINTQUALITY | DM_YRESOLUTION)))
            for (const ResolutionRecord* r = m->pResolution; r != nullptr && r->szName[0] != 0; ++r)
                if (r->nResoH == d.dmPrintQuality && r->nResoV == d.dmYResolution) {
                    s.byResolution = static_cast<BYTE>(r->nValue);
                    s.nResoH = r->nResoH;
                    s.nResoV = r->nResoV;
                    s.nResoHV = r->nResoHV;
                }
        if ((f & DM_COLLATE) && d.dmCollate == 1) s.bCollate = 1;
    }
    // A paper the model does not offer, printed on the original's size: the output paper becomes the
    // model's default paper.
    LONG defaultCode = 0, defaultWidth = 0, defaultLength = 0;
    if (m != nullptr && !PaperPasses(m, s) && (s.nOutPaperSize == 357 || s.nOutPaperSize == 358) &&
        Rdr_ModelDefaultPaper(&defaultCode, &defaultWidth, &defaultLength)) {
        s.nOutPaperSize = static_cast<SHORT>(defaultCode);
        s.sizOutPaper.cx = static_cast<SHORT>(defaultWidth);
        s.sizOutPaper.cy = static_cast<SHORT>(defaultLength);
        if (s.bScaleAuto) Rdr_FitZoomPercent(&s);
    }
    // Every private field within what the model offers (the paper checks above have moved the output
    // of a paper the model does not offer) before the resolution check reads the page size.
    Rdr_KeepSettingsInModel(&s, hPrinter, printerName);
    // A page that does not fit the stream's 16-bit dot counts at this resolution takes the first listed
    // resolution at which it fits.
    if (m != nullptr && (Dots(s.sizPaper.cx, s.nResoH) > kDotLimit || Dots(s.sizPaper.cy, s.nResoV) > kDotLimit))
        for (const ResolutionRecord* r = m->pResolution; r != nullptr && r->szName[0] != 0; ++r)
            if (Dots(s.sizPaper.cx, r->nResoH) <= kDotLimit && Dots(s.sizPaper.cy, r->nResoV) <= kDotLimit) {
                SetResolution(s, *r);
                break;
            }
    return Rdr_UpdatePublicFields(work, hPrinter, printerName);
}

BOOL Rdr_UpdatePublicFields(DriverDevMode* work, HANDLE, LPCWSTR printerName) {
    if (work == nullptr) return FALSE;
    DEVMODEW& d = work->dmPublic;
    const OEMDEV& s = work->OEMDev;
    const ModelData* m = Rdr_Model();
    if (printerName != nullptr) {
        std::memset(d.dmDeviceName, 0, sizeof d.dmDeviceName);
        for (int i = 0; i < 31 && printerName[i] != 0 && printerName[i] != u','; ++i)
            d.dmDeviceName[i] = printerName[i];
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
    // The model record holds 1 for "DMCOLOR_COLOR", 2 for another setting, 0 without one.
    d.dmColor = m != nullptr && m->dmColor == 2 ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
    if (d.dmFields & DM_DUPLEX) Rdr_SetDmDuplex(m, &d, &s);
    d.dmTTOption = 1;
    d.dmICMMethod = 1;
    d.dmICMIntent = 2;
    d.dmMediaType = static_cast<DWORD>(static_cast<LONG>(s.nMediaType));
    if (const PaperSizeRecord* paper = PaperRecord(m, s.nPaperSize)) {
        std::memset(d.dmFormName, 0, sizeof d.dmFormName);
        for (int i = 0; i < CCHFORMNAME - 1 && paper->szText[i] != 0; ++i) d.dmFormName[i] = paper->szText[i];
    }
    return TRUE;
}
