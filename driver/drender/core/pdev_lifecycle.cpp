// The device record's lifecycle: enable (settings, job parameters, geometry, default fonts, palette,
// font-resource library), complete, reset (the new record inherits the open job), disable; what GDI is
// told in GDIINFO and DEVINFO; the device-managed drawing surface, its bands and the output block.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "model_data.h"
#include "model_lookups.h"
#include "rdr_fonts.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/memory.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "win/winddi.h"

namespace {

constexpr BYTE kThreshold[64] = {248, 242, 200, 32,  12,  8,   72,  160, 224, 232, 192, 40,  16,  24,  64,  168,
                                 176, 184, 144, 96,  48,  56,  104, 136, 92,  84,  116, 132, 220, 212, 156, 124,
                                 12,  8,   76,  164, 248, 242, 204, 36,  20,  28,  68,  172, 228, 236, 196, 44,
                                 52,  60,  108, 140, 180, 188, 148, 100, 216, 208, 152, 120, 88,  80,  112, 128};

constexpr DWORD kGdiInfoSize = 320;
constexpr DWORD kDevInfoSize = 312;
static_assert(RDR_BUILD(sizeof(GDIINFO), kGdiInfoSize) == kGdiInfoSize);
static_assert(RDR_BUILD(sizeof(DEVINFO), kDevInfoSize) == kDevInfoSize);

// Band-rule words at adwBandRules.
enum { kMinBands, kMaxBands, kRowAlign, kHeightAlign, kBandOrder, kBandingSwitch };

void CopyName(WCHAR (&dst)[MAX_PATH], LPCWSTR src) {
    // A null source leaves an empty name. A longer one is cut to MAX_PATH - 1 characters, and the
    // cleared array supplies the terminator.
    std::memset(dst, 0, sizeof dst);
    if (!src) return;
    for (int i = 0; i < MAX_PATH - 1 && src[i]; ++i) dst[i] = src[i];
}

// GDI takes these colour values scaled by 10,000: the white point 3324, 3474, 10000 means x
// 0.3324, y 0.3474 and full luminance, and a gamma of 10000 means 1.0. Rdr_FillGdiInfo later
// passes the colour record and the pattern size on to GDI.
void BuiltInHalftone(DEVHTINFO* ht) {
    std::memset(ht, 0, sizeof *ht);
    ht->HTFlags = HT_FLAG_HAS_BLACK_DYE;
    ht->HTPatternSize = HT_PATSIZE_8x8_M;
    COLORINFO& c = ht->ColorInfo;
    c.Red = {6810, 3050, 0};
    c.Green = {2260, 6550, 0};
    c.Blue = {1810, 500, 0};
    c.Cyan = {2000, 2450, 0};
    c.Magenta = {5210, 2100, 0};
    c.Yellow = {4750, 5100, 0};
    c.AlignmentWhite = {3324, 3474, 10000};
    c.RedGamma = c.GreenGamma = c.BlueGamma = 10000;
    c.MagentaInCyanDye = 1422;
    c.YellowInCyanDye = 952;
    c.CyanInMagentaDye = 787;
    c.YellowInMagentaDye = 495;
    c.CyanInYellowDye = 324;
    c.MagentaInYellowDye = 248;
}

void BuiltInColorAdjustment(BYTE (&bytes)[24]) {
    COLORADJUSTMENT ca{};
    ca.caSize = sizeof ca;
    // A gamma of 10000 stands for 1.0, which changes nothing. The remaining fields stay at zero,
    // so contrast, brightness, colourfulness and tint are neutral too.
    ca.caRedGamma = ca.caGreenGamma = ca.caBlueGamma = 10000;
    ca.caReferenceWhite = 10000;
    static_assert(sizeof ca == 24);
    std::memcpy(bytes, &ca, sizeof ca);
}

// Builds the font in a LOGFONTW and copies it out as bytes, the form in which Rdr_FillDevInfo
// later reads it. A face name is cut to LF_FACESIZE - 1 characters, so the zeroed structure keeps
// it terminated.
void SetFont(BYTE (&out)[92], LONG height, BYTE charset, BYTE pitch, const char16_t* face) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = 400;
    lf.lfCharSet = charset;
    lf.lfOutPrecision = 2;
    lf.lfClipPrecision = 1;
    lf.lfPitchAndFamily = pitch;
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
    static_assert(sizeof lf == 92);
    std::memcpy(out, &lf, sizeof lf);
}

// The font-resource library beside the driver, mapped as data.
HANDLE LoadFontModule(HANDLE hPrinter) {
    DWORD need = 0;
    // The first call has no buffer and only reports the size needed. It is expected to fail, so
    // the size is tested and not the result.
    GetPrinterDriverW(hPrinter, nullptr, 2, nullptr, 0, &need);
    if (need < sizeof(DRIVER_INFO_2W)) return nullptr;
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[need]);
    if (!buffer || !GetPrinterDriverW(hPrinter, nullptr, 2, buffer.get(), need, &need)) return nullptr;
    const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.get());
    WCHAR path[MAX_PATH + 16] = {};
    int cut = 0;
    if (info->pDriverPath) {
        const int n = lstrlenW(info->pDriverPath);
        // Finds the position after the last backslash, so the folder part keeps its separator.
        // Without a backslash cut stays 0 and the bare file name is used.
        for (int i = 0; i < n; ++i)
            if (info->pDriverPath[i] == u'\\') cut = i + 1;
        // With cut at most 259, the folder and the 13 characters of the file name, terminator
        // included, come to 272 and fit the 276 of the array.
        if (cut >= MAX_PATH) return nullptr;
        std::memcpy(path, info->pDriverPath, cut * sizeof(WCHAR));
    }
    std::memcpy(path + cut, u"ZELTOR_F.DLL", 13 * sizeof(WCHAR));
    return EngLoadModule(path);
}

// Everything Rdr_InitPdev acquired, and the record.
void FreeRecord(RDR_PDEV* pdev) {
    // Used when enabling fails part way. The record was allocated zeroed, so handles that were
    // never acquired are null and are skipped. A record that has been in use holds more than this
    // and is taken down by DrvDisablePDEV.
    Rdr_FreeFontTable(pdev);
    if (pdev->hpalDefault) EngDeletePalette(static_cast<HPALETTE>(pdev->hpalDefault));
    if (pdev->hFontModule) EngFreeModule(pdev->hFontModule);
    GlobalFree(pdev);
}

// Converts tenths of a millimetre to thousandths of an inch, rounded to the nearest, and then to
// pixels, rounded down. For 2,100 (210 mm) at 600 dpi: 2,100,127 / 254 = 8,268, and 600 * 8,268 /
// 1,000 = 4,960.
ULONG Pixels(ULONG dpi, LONG tenthsMm) { return dpi * ((tenthsMm * 1000 + 127) / 254) / 1000; }

}  // namespace

// ---- per-user values refreshed at reset ----

BOOL Rdr_UserRegistryPath(HANDLE hPrinter, LPCWSTR vendor, WCHAR (&path)[520]) {
    // Builds Software, the vendor, the driver name and the printer name as one path joined by
    // backslashes. On every failure, including a text that would not fit the 520 characters with
    // its terminator, the path is left empty and FALSE is returned, so callers never see a cut
    // path. Each part is limited to 259 characters.
    std::memset(path, 0, sizeof path);
    DWORD need = 0;
    // As with the driver query, this call is made only for the size, which is then checked against
    // the fixed part of the structure.
    GetPrinterW(hPrinter, 2, nullptr, 0, &need);
    if (!vendor || need < sizeof(PRINTER_INFO_2W)) return FALSE;
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[need]);
    if (!buffer || !GetPrinterW(hPrinter, 2, buffer.get(), need, &need)) return FALSE;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.get());
    if (!info->pDriverName || !info->pPrinterName) return FALSE;
    std::u16string text = u"Software\\";
    auto append = [&](LPCWSTR part) {
        const int n = lstrlenW(part);
        text.append(part, part + (n < 259 ? n : 259));
    };
    append(vendor);
    text += u'\\';
    append(info->pDriverName);
    text += u'\\';
    append(info->pPrinterName);
    if (text.size() >= 520) return FALSE;
    std::memcpy(path, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return TRUE;
}

namespace {

// Opens (mode 0) or creates (mode 1) the subkey of the per-user key; null when it cannot.
HKEY UserSubkey(LPCWSTR base, LPCWSTR subkey, int mode) {
    // The caller owns the returned key and has to close it.
    std::u16string path = base;
    path += u'\\';
    path += subkey;
    HKEY key = nullptr;
    return Rdr_OpenUserRegistryKey(0, mode == 1, path.c_str(), &key) == ERROR_SUCCESS ? key : nullptr;
}

void RefreshOutputMethod(LPCWSTR base, OEMDEV* dm) {
    HKEY key = UserSubkey(base, u"OutputMethod", 0);
    DWORD value = 0, type = 0, size = sizeof value;
    // The stored value counts only if it is a DWORD of exactly four bytes. A missing key, a
    // missing value or another type all lead to the default below.
    const bool read = key &&
                      RegQueryValueExW(key, u"OutputMethodValue", nullptr, &type, reinterpret_cast<LPBYTE>(&value),
                                       &size) == ERROR_SUCCESS &&
                      type == REG_DWORD && size == sizeof value;
    if (key) RegCloseKey(key);
    if (read) {
        // Only the low byte is kept, so a stored 0x103 becomes 3.
        dm->nOutputMethod = static_cast<BYTE>(value & 0xFF);
        return;
    }
    // Without a usable value the method falls back to 0, and the 0 is written back, so that the
    // next refresh finds a proper value.
    dm->nOutputMethod = 0;
    if (HKEY created = UserSubkey(base, u"OutputMethod", 1)) {
        const DWORD zero = 0;
        RegSetValueExW(created, u"OutputMethodValue", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero);
        RegCloseKey(created);
    }
}

// If the subkey is missing, it is created with an empty text and the field is cleared. If the
// subkey exists but its value cannot be read as text, the field keeps what it had. The field
// length comes from the array type, so one routine serves fields of different sizes.
template <size_t N>
void RefreshText(LPCWSTR base, LPCWSTR subkey, LPCWSTR name, WCHAR (&field)[N]) {
    HKEY key = UserSubkey(base, subkey, 0);
    if (!key) {
        key = UserSubkey(base, subkey, 1);
        if (!key) return;
        std::memset(field, 0, sizeof field);
        const WCHAR empty = 0;
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(&empty), sizeof empty);
    }
    // Read whole, then cut: a stored text longer than the field still refreshes it.
    WCHAR text[MAX_PATH + 1] = {};
    // The size offered is one character less than the zeroed buffer, so the text is terminated
    // even if the stored value is not.
    DWORD type = 0, size = MAX_PATH * sizeof(WCHAR);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
        std::memset(field, 0, sizeof field);
        for (size_t i = 0; i + 1 < N && text[i]; ++i) field[i] = text[i];
    }
    RegCloseKey(key);
}

}  // namespace

void Rdr_RefreshUserValues(RDR_PDEV* pdev) {
    WCHAR path[520];
    // Without a path the new record simply keeps the values its own device mode brought.
    if (!Rdr_UserRegistryPath(pdev->hPrinter, Rdr_VendorName(), path)) return;
    OEMDEV* dm = Rdr_OemDev(pdev);
    RefreshOutputMethod(path, dm);
    RefreshText(path, u"BoxFileName", u"BoxFileNameValue", dm->szBoxFileName);
    RefreshText(path, u"BoxNumber", u"BoxNumberValue", dm->szBoxNum);
}

// ---- enable ----

BOOL Rdr_SetupPdevPaper(RDR_PDEV* pdev, DevModeWork* work) {
    // Clears everything from dwOrientation up to szPrinterName, so the order of the members in
    // RDR_PDEV decides what is reset. Rdr_InitPdev clears the stretch that begins at
    // szPrinterName, which is why the values set here survive it. It also reads several of them,
    // so this function has to run first.
    BYTE* begin = reinterpret_cast<BYTE*>(&pdev->dwOrientation);
    std::memset(begin, 0, reinterpret_cast<BYTE*>(&pdev->szPrinterName) - begin);
    const OEMDEV& dm = work->DevMode.OEMDev;
    pdev->dwOrientation = dm.nOrientation;
    pdev->dwResoH = dm.nResoH;
    pdev->dwResoV = dm.nResoV;
    pdev->dwResoHV = dm.nResoHV;
    pdev->dwCopies = dm.nCopies;
    // The halftone input: a kind of 0 (the built-in record is used), the printer's own description
    // and colour adjustment kept beside it.
    std::memcpy(pdev->abHalftoneIn + 4 + 1024, &work->DevModeExt.HTInfo, sizeof(DEVHTINFO));
    // The colour adjustment is the last 24 bytes of DEVMODEEXT and is placed directly behind the
    // halftone record: 4 bytes of kind, 1,024 bytes of table, DEVHTINFO, then these.
    std::memcpy(pdev->abHalftoneIn + 4 + 1024 + sizeof(DEVHTINFO),
                reinterpret_cast<const BYTE*>(&work->DevModeExt) + sizeof(DEVMODEEXT) - 24, 24);
    pdev->cbOutCapacity = 512;
    // These constants steer later steps: the colour order of 2 selects an RGB palette in
    // Rdr_InitPdev, and 0x49 in flCapsA contains bit 0x8, which makes that function load the font
    // library.
    pdev->dwSurfaceKind = 2;
    pdev->dwColorOrder = 2;
    pdev->flCapsA = 0x49;
    pdev->flCapsB = 0x2002;
    pdev->flCapsC = 0x73FF3;
    return TRUE;
}

BOOL Rdr_InitPdev(RDR_PDEV* pdev, DevModeWork* work, HANDLE hPrinter, HANDLE hdev, LPCWSTR printerName,
                  LPCWSTR logAddress) {
    (void)hdev;
    // Clears a fixed length from szPrinterName on. The names, geometry, band rules, fonts and
    // handles have to be filled after this line.
    BYTE* begin = reinterpret_cast<BYTE*>(pdev->szPrinterName);
    std::memset(begin, 0, 14288);
    CopyName(pdev->szPrinterName, printerName);
    CopyName(pdev->szLogAddress, logAddress);

    BYTE scratch[16];
    // One geometry is worked out and copied to the other two places. Rdr_BandLayout reads copy 1
    // and Rdr_FillGdiInfo reads copy 2.
    Rdr_PageGeometry(Rdr_Geometry(pdev, 0), scratch, work, static_cast<BYTE>(pdev->dwOrientation));
    *Rdr_Geometry(pdev, 1) = *Rdr_Geometry(pdev, 0);
    *Rdr_Geometry(pdev, 2) = *Rdr_Geometry(pdev, 0);

    DWORD* rules = pdev->adwBandRules;
    // With minimum and maximum both 1, Rdr_CreateBandSurface tries a single layout covering the
    // whole page. As the switch is 0 too, the surface is not marked as banding.
    rules[kMinBands] = 1;
    rules[kMaxBands] = 1;
    rules[kRowAlign] = 4;
    rules[kHeightAlign] = 1;
    // Portrait (17) stacks the bands from top to bottom. Landscape cuts the page into columns,
    // numbered from the left for 18 and from the right for 34, depending on which way the page is
    // turned.
    rules[kBandOrder] = pdev->dwOrientation == 1 ? 17 : (work->DevMode.OEMDev.bLandscape270 == 1 ? 18 : 34);
    rules[kBandingSwitch] = 0;

    // Twelve points in device pixels, rounded up: at 600 dpi, (7,200 + 71) / 72 = 100. The
    // negative sign makes GDI take it as character height rather than cell height.
    const LONG height = -static_cast<LONG>((static_cast<DWORD>(work->DevMode.OEMDev.nResoH) * 12 + 71) / 72);
    static const char16_t kGothic[] = {0xFF2D, 0xFF33, 0x0020, 0x30B4, 0x30B7, 0x30C3, 0x30AF, 0};
    SetFont(pdev->lfDefault, height, 128, 0x11, kGothic);
    SetFont(pdev->lfAnsiVar, height, 0, 0x22, u"Helvetica");
    SetFont(pdev->lfAnsiFixed, height, 0, 0x31, u"Courier");

    pdev->hPrinter = hPrinter;
    // The handles are null before the first step that can fail, so FreeRecord releases only what
    // was really acquired.
    pdev->hdev = pdev->hpalDefault = pdev->hsurf = pdev->hFontModule = nullptr;
    if (pdev->flCapsA & 0x8) {
        pdev->hFontModule = LoadFontModule(hPrinter);
        // A missing font library makes the whole enable fail, not just the fonts.
        if (!pdev->hFontModule) return FALSE;
    }
    pdev->pSelf = pdev;
    pdev->hpalDefault = EngCreatePalette(pdev->dwColorOrder == 2 ? PAL_RGB : PAL_BGR, 0, nullptr, 0, 0, 0);
    if (!pdev->hpalDefault) {
        EngFreeModule(pdev->hFontModule);
        // FreeRecord runs after this failure and frees the module if the handle is still set, so
        // it is cleared here to avoid a second free.
        pdev->hFontModule = nullptr;
        return FALSE;
    }

    pdev->dwSurfOrientation = pdev->dwOrientation;
    pdev->dwLogPixelsX = pdev->dwResoH;
    pdev->dwLogPixelsY = pdev->dwResoV;
    pdev->dwAspectXY = pdev->dwResoHV;

    pdev->dwColorTableKind = 3;
    std::memcpy(pdev->abColorTable, kThreshold, sizeof kThreshold);
    pdev->dwHalftoneKind = 3;
    std::memcpy(pdev->abHalftoneTable, kThreshold, sizeof kThreshold);
    BuiltInHalftone(&pdev->HTInfo);
    BuiltInColorAdjustment(pdev->abColorAdjustment);
    return TRUE;
}

// Describes the page to GDI and also stores the reported size in the record as dwPageCx and
// dwPageCy. It needs the geometry, resolutions and halftone record of Rdr_InitPdev. With a null
// buffer it returns before the page size is stored.
void Rdr_FillGdiInfo(void* buffer, DWORD size, RDR_PDEV* pdev) {
    if (!buffer) return;
    std::memset(buffer, 0, size);
    GDIINFO g{};
    const bool landscape = pdev->dwSurfOrientation != 1;
    // In landscape the device's two resolutions change places: at 600 by 1200 dpi, GDI is told
    // 1200 across and 600 down.
    const ULONG x = landscape ? pdev->dwLogPixelsY : pdev->dwLogPixelsX;
    const ULONG y = landscape ? pdev->dwLogPixelsX : pdev->dwLogPixelsY;
    const PageGeometry& geo = *Rdr_Geometry(pdev, 2);

    // A model narrower than the paper's printable width reports its own width.
    LONG width = Rdr_Model() ? Rdr_Model()->PrintableWidth : 0;
    // Starts from the model's own width; the call gets its address and can replace it according to
    // the device options.
    Rdr_LoadPrintableWidth(Rdr_DevOption(pdev), Rdr_DeviceOptions(), &width);
    const LONG rule = Rdr_Model() ? Rdr_Model()->CustomPaperType : 0;
    // Limits one side of the page to the model's width, and only under paper rules 2 and 3, with a
    // known width that is smaller than the paper's. Lengths are in tenths of a millimetre, so they
    // are divided by 10 for GDI's millimetres. The pixel count is then worked out again from the
    // limited width so that both figures agree.
    auto narrow = [&](LONG length, ULONG pixels, ULONG dpi, ULONG* sizeOut, ULONG* resOut) {
        if ((rule == 2 || rule == 3) && width > 0 && width < length) {
            *sizeOut = width / 10;
            *resOut = Pixels(dpi, width);
        } else {
            *sizeOut = length / 10;
            *resOut = pixels;
        }
    };
    if (!landscape) {
        narrow(geo.nPrintableWidth, geo.nPrintableWidthPx, x, &g.ulHorzSize, &g.ulHorzRes);
        g.ulVertSize = geo.nPrintableHeight / 10;
        g.ulVertRes = geo.nPrintableHeightPx;
    } else {
        // In landscape the side limited by the model's width runs down the page, so the limit goes
        // to the height and uses the vertical resolution.
        narrow(geo.nPrintableHeight, geo.nPrintableHeightPx, y, &g.ulVertSize, &g.ulVertRes);
        g.ulHorzSize = geo.nPrintableWidth / 10;
        g.ulHorzRes = geo.nPrintableWidthPx;
    }
    pdev->dwPageCx = g.ulHorzRes;
    pdev->dwPageCy = g.ulVertRes;

    g.ulVersion = 0x400;
    g.ulTechnology = DT_RASPRINTER;
    if (Rdr_OemDev(pdev)->nBitsPixel == 1) {
        g.cBitsPixel = 1;
        g.ulNumColors = 256;
        g.ulHTOutputFormat = HT_FORMAT_1BPP;
    } else {
        g.cBitsPixel = 24;
        g.ulNumColors = 0xFFFFFF;
        g.ulHTOutputFormat = HT_FORMAT_24BPP;
    }
    g.cPlanes = 1;
    g.ulLogPixelsX = g.ulAspectX = x;
    g.ulLogPixelsY = g.ulAspectY = y;
    g.flTextCaps = 0x419;
    g.ulAspectXY = pdev->dwAspectXY;
    g.xStyleStep = 1;
    g.yStyleStep = 1;
    // The length of a line-style unit follows the resolution: 600 dpi gives 12 and 1,200 dpi gives
    // 24, so dashes keep about the same size on paper.
    g.denStyleStep = static_cast<LONG>(x / 50);
    g.ptlPhysOffset = POINTL{geo.nLeftPx, geo.nTopPx};
    g.szlPhysSize = SIZEL{geo.nPaperWidthPx, geo.nPaperHeightPx};
    g.ciDevice = pdev->HTInfo.ColorInfo;
    g.ulDevicePelsDPI = 0;
    g.ulHTPatternSize = pdev->HTInfo.HTPatternSize;
    g.flHTFlags = HT_FLAG_HAS_BLACK_DYE;
    // The copy is limited by the caller's buffer, by the fixed size of 320 and by the structure
    // itself. A caller with a shorter buffer gets the leading fields only, and anything beyond the
    // copy stays zero.
    std::memcpy(buffer, &g, std::min<DWORD>(size, std::min<DWORD>(kGdiInfoSize, sizeof g)));
}

// Reports the three default fonts, the palette and the capabilities stored by Rdr_InitPdev, so it
// runs only once the record is complete. The palette stays the property of the record.
void Rdr_FillDevInfo(void* buffer, DWORD size, RDR_PDEV* pdev) {
    if (!buffer) return;
    std::memset(buffer, 0, size);
    DEVINFO d{};
    std::memcpy(&d.lfDefaultFont, pdev->lfDefault, sizeof d.lfDefaultFont);
    std::memcpy(&d.lfAnsiVarFont, pdev->lfAnsiVar, sizeof d.lfAnsiVarFont);
    std::memcpy(&d.lfAnsiFixFont, pdev->lfAnsiFixed, sizeof d.lfAnsiFixFont);
    d.iDitherFormat = BMF_24BPP;
    d.hpalDefault = static_cast<HPALETTE>(pdev->hpalDefault);
    d.flGraphicsCaps = GCAPS_BEZIERS | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_HALFTONE | GCAPS_OPAQUERECT;
    if (Rdr_DevOption(pdev)->nEMFSpool == 0) {
        // With nEMFSpool at 0 GDI is asked not to spool the job as a metafile. The tests below can
        // take this request back.
        d.flGraphicsCaps |= GCAPS_DONTJOURNAL;
        OSVERSIONINFOW version{};
        version.dwOSVersionInfoSize = sizeof version;
        // Platform 2 is the NT family, and major version 6 begins with Windows Vista. On older
        // systems the features below count only if the printer key is present.
        const bool modern = GetVersionExW(&version) && version.dwPlatformId == 2 && version.dwMajorVersion >= 6;
        // What the driver draws on the pages itself cannot be journalled.
        if (modern || !Rdr_IsPrinterKeyMissing(pdev->hPrinter)) {
            const OEMDEV* dm = Rdr_OemDev(pdev);
            const ModelData* model = Rdr_Model();
            const bool copyProtect =
                dm->bCopyProtect && model && model->CopyProtect == 0x100 && model->CopyProtect_DlgType == 1;
            if (dm->bWmk || Rdr_JobUsesPerPageMedia(pdev) || copyProtect) d.flGraphicsCaps &= ~GCAPS_DONTJOURNAL;
        }
    }
    std::memcpy(buffer, &d, std::min<DWORD>(size, std::min<DWORD>(kDevInfoSize, sizeof d)));
}

// Takes a reference on the model data that lives as long as the record: each failure below gives
// it back, and on success DrvDisablePDEV does. The returned handle is the address of the record,
// which the other entry points check and cast back.
DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* pdm, LPWSTR logAddress, ULONG cPatterns, HSURF* patterns, ULONG cjCaps,
                              ULONG* caps, ULONG cjDevInfo, DEVINFO* devInfo, HDEV hdev, LPWSTR, HANDLE hPrinter) {
    if (!Rdr_LoadModelData()) return nullptr;
    WCHAR printerName[260] = {};
    if (!Rdr_ReadPrinterDevMode(hPrinter, nullptr, printerName, sizeof printerName, 14)) {
        Rdr_ReleaseModelData();
        return nullptr;
    }
    // The zeroed memory matters, because the failure path and the later teardown decide by null
    // pointers and handles what there is to free.
    auto* pdev = static_cast<RDR_PDEV*>(GlobalAlloc(GPTR, sizeof(RDR_PDEV)));
    if (!pdev) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        Rdr_ReleaseModelData();
        return nullptr;
    }
    BOOL ok = Rdr_MergeDevMode(&pdev->dmWork, pdm, hPrinter, printerName, 0x3000);
    // The identity fields and pdmWork are set even if the merge failed, because the failure branch
    // still passes pdmWork to Rdr_JobStateEvent.
    pdev->wSignature = RDR_PDEV_SIGNATURE;
    pdev->dwSize = RDR_PDEV_SIZE;
    pdev->wSignature2 = RDR_PDEV_SIGNATURE;
    pdev->pdmWork = &pdev->dmWork;
    // The steps run in this order and stop at the first failure. The paper setup supplies the
    // orientation, resolutions and flags that Rdr_InitPdev uses, and the enable event sees a
    // finished record.
    ok = ok && Rdr_SetupPdevPaper(pdev, pdev->pdmWork) &&
         Rdr_InitPdev(pdev, pdev->pdmWork, hPrinter, hdev, printerName, logAddress) &&
         (Rdr_LoadDevFontTable(pdev), true) &&  // without a table no device font is offered; enabling goes on
         Rdr_JobStateEvent(pdev, pdev->pdmWork, RDR_EVENT_ENABLE_PDEV);
    if (!ok) {
        Rdr_JobStateEvent(pdev, pdev->pdmWork, RDR_EVENT_DISABLE_PDEV);
        FreeRecord(pdev);
        Rdr_ReleaseModelData();
        return nullptr;
    }
    // GDI's buffers are filled only after success, so a failed enable leaves them untouched.
    Rdr_FillGdiInfo(caps, cjCaps, pdev);
    Rdr_FillDevInfo(devInfo, cjDevInfo, pdev);
    // Null handles tell GDI that the driver supplies no hatch pattern surfaces of its own.
    if (patterns) std::memset(patterns, 0, cPatterns * sizeof(HSURF));
    return reinterpret_cast<DHPDEV>(pdev);
}

namespace {

// The counterpart of Checked for entry points that get the record's handle directly instead of a
// surface. The last error is set only when the check fails.
RDR_PDEV* CheckedPdev(DHPDEV dhpdev) {
    RDR_PDEV* pdev = reinterpret_cast<RDR_PDEV*>(dhpdev);
    if (Rdr_CheckPdev(pdev)) return pdev;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

}  // namespace

VOID APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    // GDI's own handle is not final until this call. It is kept for EngAssociateSurface, so this
    // has to happen before the surface is enabled.
    if (RDR_PDEV* pdev = CheckedPdev(dhpdev)) pdev->hdev = hdev;
}

// GDI calls this when the settings change within a document: the new record takes over the running
// job, and the old one is disabled later. Everything the job still needs must therefore be moved
// or copied here.
BOOL APIENTRY DrvResetPDEV(DHPDEV oldDhpdev, DHPDEV newDhpdev) {
    RDR_PDEV* oldPdev = CheckedPdev(oldDhpdev);
    RDR_PDEV* newPdev = CheckedPdev(newDhpdev);
    if (!oldPdev || !newPdev) return FALSE;
    // A page still open belongs to the old settings, so it is ended on the old record before any
    // state moves. The new record then inherits a page marked as sent, not an open one.
    if (oldPdev->fJobState & RDR_JOB_PAGE_OPEN) {
        Rdr_EndPage(oldPdev);
        oldPdev->fJobState = (oldPdev->fJobState & ~RDR_JOB_PAGE_OPEN) | RDR_JOB_PAGE_SENT;
    }
    Rdr_TransferJobState(oldPdev, newPdev);
    // Tests whether the old record has a job and the new one none yet, so it must stand before
    // dwJobId is copied below. In that case the secure print id and password are carried over,
    // because the job would otherwise go on without them.
    if (oldPdev->dwJobId && !newPdev->dwJobId) {
        OEMDEV* o = Rdr_OemDev(oldPdev);
        OEMDEV* n = Rdr_OemDev(newPdev);
        std::memcpy(n->szSecurePrintId, o->szSecurePrintId, sizeof n->szSecurePrintId);
        std::memcpy(n->bySecPassword, o->bySecPassword, sizeof n->bySecPassword);
        n->nSecPasswordLen = o->nSecPasswordLen;
    }
    // Output buffered in the old record goes out first, so that it reaches the spooler ahead of
    // anything the new record writes. The state bits are copied afterwards and include whatever
    // the flush left in them.
    Rdr_SpoolFlush(oldPdev);
    newPdev->fJobState = oldPdev->fJobState;
    newPdev->nJobPages = oldPdev->nJobPages;
    newPdev->nEnabledPages = oldPdev->nEnabledPages;
    std::memcpy(newPdev->szLogAddress, oldPdev->szLogAddress, sizeof newPdev->szLogAddress);
    // An empty name or a zero id in the old record does not wipe out what the new one already has.
    if (oldPdev->szDocName[0]) std::memcpy(newPdev->szDocName, oldPdev->szDocName, sizeof newPdev->szDocName);
    if (oldPdev->dwStartDocJobId) newPdev->dwStartDocJobId = oldPdev->dwStartDocJobId;
    newPdev->dwJobId = oldPdev->dwJobId;
    std::memcpy(newPdev->MiddleServerLogin, oldPdev->MiddleServerLogin, sizeof newPdev->MiddleServerLogin);
    newPdev->bStreamOpen = oldPdev->bStreamOpen;
    newPdev->pPerPageList = oldPdev->pPerPageList;
    // Both records are disabled separately. Without this, disabling the old one would free the
    // list the new one is using.
    oldPdev->pPerPageList = nullptr;  // the new record owns it now
    Rdr_RefreshUserValues(newPdev);
    return TRUE;
}

// Takes the record down completely. Pointers and handles are cleared as they are released. The
// surface and the output block are not released here; DrvDisableSurface does that.
VOID APIENTRY DrvDisablePDEV(DHPDEV dhpdev) {
    RDR_PDEV* pdev = CheckedPdev(dhpdev);
    if (!pdev) return;
    // Runs first, while the fonts, stores and page segments it may look at are still there.
    Rdr_JobStateEvent(pdev, pdev->pdmWork, RDR_EVENT_DISABLE_PDEV);
    Rdr_FreeFontTable(pdev);
    if (pdev->hpalDefault) EngDeletePalette(static_cast<HPALETTE>(pdev->hpalDefault));
    pdev->hpalDefault = nullptr;
    if (pdev->hFontModule) EngFreeModule(pdev->hFontModule);
    pdev->hFontModule = nullptr;
    // A document that never ended leaves its held job behind: its stores (and temporary file) go now.
    if (pdev->pPageStore) Rdr_StoreFree(pdev->pPageStore);
    if (pdev->pJobStore) Rdr_StoreFree(pdev->pJobStore);
    if (pdev->pSavedPageStore) Rdr_StoreFree(pdev->pSavedPageStore);
    pdev->pPageStore = pdev->pJobStore = pdev->pSavedPageStore = nullptr;
    if (pdev->pPerPageList) GlobalFree(pdev->pPerPageList);
    pdev->pPerPageList = nullptr;
    Rdr_SegmentFree(pdev->pPageSegments);
    Rdr_SegmentFree(pdev->pJobSegments);
    pdev->pPageSegments = pdev->pJobSegments = nullptr;
    if (pdev->hFormFile && pdev->hFormFile != INVALID_HANDLE_VALUE) CloseHandle(pdev->hFormFile);
    pdev->hFormFile = INVALID_HANDLE_VALUE;
    Rdr_ClearDrawnAreas(pdev);
    // The record is unusable from here on, even through a stale pointer.
    pdev->wSignature = pdev->wSignature2 = 0;
    // pSelf holds the address of the record itself, set in Rdr_InitPdev, so this frees the record
    // and nothing may read it afterwards. The model data reference taken in DrvEnablePDEV goes
    // last.
    GlobalFree(pdev->pSelf);
    Rdr_ReleaseModelData();
}

// ---- the surface ----

void Rdr_BandLayout(RDR_PDEV* pdev, DWORD bands, SIZEL* surface, DWORD* rowSize) {
    // Splits the page into bands and writes the sizes, the band table and nBands into the record.
    // Each call replaces the earlier layout, so Rdr_CreateBandSurface can try one band count after
    // another.
    const PageGeometry& geo = *Rdr_Geometry(pdev, 1);
    const LONG w = std::max<LONG>(geo.nPrintableWidthPx, 1);
    const LONG h = std::max<LONG>(geo.nPrintableHeightPx, 1);
    const DWORD n = std::clamp<DWORD>(bands, 1, 128);
    // A row of 24-bit pixels is padded to a multiple of 4 bytes. The padding can add a pixel to
    // the surface: 4,959 pixels need 14,877 bytes, which become 14,880, and a third of that is
    // 4,960.
    const DWORD row = (3 * w + 3) & ~3u;
    const DWORD order = pdev->adwBandRules[kBandOrder];
    const DWORD align = std::max<DWORD>(pdev->adwBandRules[kHeightAlign], 1);
    LONG bandSize, extent, surfH;
    if (order == 17) {
        // Rounds up twice, to cover the height and to meet the alignment. For a height of 7,000,
        // three bands and an alignment of 16, 2,334 becomes 2,336.
        bandSize = static_cast<LONG>(((h + n - 1) / n + align - 1) / align * align);
        extent = h;
        surfH = bandSize;
    } else {
        // Columns are measured in bytes, rounded up to 4, and then cut back to whole pixels. For a
        // width of 7,016 and four bands: 5,262 bytes become 5,264, which gives 1,754 pixels.
        bandSize = static_cast<LONG>((((3 * w + n - 1) / n + 3) & ~3u) / 3);
        if (bandSize < 1) bandSize = 1;
        extent = w;
        surfH = h;
    }
    pdev->rclSurface = RECT{0, 0, static_cast<LONG>(row / 3), surfH};
    pdev->rclPage = RECT{0, 0, static_cast<LONG>(row / 3), h};
    pdev->adwPageSize[0] = w;
    pdev->adwPageSize[1] = h;
    pdev->adwPageSize[2] = row;
    pdev->adwSurfaceSize[0] = row / 3;
    pdev->adwSurfaceSize[1] = surfH;
    pdev->adwSurfaceSize[2] = row;
    // Counted again from the band size, because the rounding can change the number asked for: a
    // width of 10 in four columns gives a size of 2 and so five bands.
    DWORD count = static_cast<DWORD>((extent + bandSize - 1) / bandSize);
    count = std::clamp<DWORD>(count, 1, 128);
    std::memset(pdev->abBandTable, 0, sizeof pdev->abBandTable);
    for (DWORD i = 0; i < count; ++i) {
        // In order 34 the table is filled from the back, so with four bands the leftmost column
        // lands in slot 3 and band 0 is the rightmost.
        const DWORD slot = order == 34 ? count - 1 - i : i;
        LONG* rec = reinterpret_cast<LONG*>(pdev->abBandTable + slot * 48);
        const LONG start = static_cast<LONG>(i) * bandSize;
        // The last band takes what is left. A height of 7,000 in bands of 2,336 leaves 2,328 for
        // the third.
        const LONG size = std::min(bandSize, extent - start);
        // Words 0 and 1 are the origin that SetBandOrigin reads, 2 and 3 the band's size, 4 and 5
        // the page size, and 6 the bytes of a row.
        rec[0] = order == 17 ? 0 : start;
        rec[1] = order == 17 ? start : 0;
        rec[2] = order == 17 ? w : size;
        rec[3] = order == 17 ? size : h;
        rec[4] = w;
        rec[5] = h;
        rec[6] = static_cast<LONG>(row);
        rec[7] = 1;
    }
    pdev->nBands = count;
    if (surface) *surface = SIZEL{static_cast<LONG>(row / 3), surfH};
    if (rowSize) *rowSize = row;
}

BOOL Rdr_AllocOutputBlock(RDR_PDEV* pdev) {
    // An existing block is kept together with its fill, so enabling the surface again does not
    // lose buffered output.
    if (pdev->pOutBlock) return TRUE;
    // The block is rounded up to a multiple of 65,536 bytes with its head included, but the limit
    // set below stays at the plain capacity, not at the rounded size.
    const DWORD size = (pdev->cbOutCapacity + RDR_OUT_HEAD + 0xFFFF) & ~0xFFFFu;
    pdev->pOutBlock = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
    if (!pdev->pOutBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    pdev->cbOutLimit = pdev->cbOutCapacity;
    pdev->cbOutFill = 0;
    return TRUE;
}

// Works on a partly built state and can be called twice, since each handle is tested and then
// cleared. Besides DrvDisableSurface, the failure paths of the surface setup use it.
void Rdr_FreeSurface(RDR_PDEV* pdev) {
    if (pdev->hsurf) EngDeleteSurface(static_cast<HSURF>(pdev->hsurf));
    pdev->hsurf = nullptr;
    if (pdev->pOutBlock) GlobalFree(pdev->pOutBlock);
    pdev->pOutBlock = nullptr;
    pdev->cbOutLimit = 0;
    pdev->cbOutFill = 0;
}

// Creates the surface and the output block, each only if it does not exist yet. On failure both
// are gone.
BOOL Rdr_CreateBandSurface(RDR_PDEV* pdev) {
    if (!pdev->hsurf) {
        const DWORD minBands = std::max<DWORD>(pdev->adwBandRules[kMinBands], 1);
        const DWORD maxBands = std::clamp<DWORD>(pdev->adwBandRules[kMaxBands], minBands, 128);
        HSURF hsurf = nullptr;
        // Starts with the fewest bands and tries more only while the creation fails. The layout is
        // made right before each attempt, so after the loop the record describes the surface that
        // was created.
        for (DWORD bands = minBands; bands <= maxBands && !hsurf; ++bands) {
            SIZEL size{};
            Rdr_BandLayout(pdev, bands, &size, nullptr);
            hsurf = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, BMF_24BPP);
        }
        if (!hsurf) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            Rdr_FreeSurface(pdev);
            return FALSE;
        }
        if (!EngAssociateSurface(hsurf, static_cast<HDEV>(pdev->hdev), 0x225FB)) {
            // The new handle is not in the record yet, so Rdr_FreeSurface would not see it and it
            // has to be deleted here. The same holds for the marking failure below.
            EngDeleteSurface(hsurf);
            SetLastError(ERROR_INVALID_PARAMETER);
            Rdr_FreeSurface(pdev);
            return FALSE;
        }
        // This flag decides how pages run: at 0 DrvStartPage opens a page and DrvSendPage sends
        // it, at 1 DrvNextBand does both.
        pdev->bBanding = 0;
        if (pdev->nBands > 1 || pdev->adwBandRules[kBandingSwitch]) {
            if (!EngMarkBandingSurface(hsurf)) {
                EngDeleteSurface(hsurf);
                SetLastError(ERROR_INVALID_PARAMETER);
                Rdr_FreeSurface(pdev);
                return FALSE;
            }
            pdev->bBanding = 1;
        }
        pdev->hsurf = hsurf;
    }
    if (!Rdr_AllocOutputBlock(pdev)) {
        Rdr_FreeSurface(pdev);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}

// GDI calls this after DrvCompletePDEV. The event runs once the surface exists, and if it fails
// the surface is released again, so no half-enabled record remains.
HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev) {
    RDR_PDEV* pdev = CheckedPdev(dhpdev);
    if (!pdev) return nullptr;
    if (!Rdr_CreateBandSurface(pdev)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (!Rdr_JobStateEvent(pdev, pdev->pdmWork, RDR_EVENT_ENABLE_SURFACE)) {
        Rdr_FreeSurface(pdev);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return static_cast<HSURF>(pdev->hsurf);
}

VOID APIENTRY DrvDisableSurface(DHPDEV dhpdev) {
    RDR_PDEV* pdev = CheckedPdev(dhpdev);
    if (!pdev) return;
    Rdr_FreeSurface(pdev);
    // The event comes after the release, so its handler finds neither a surface nor an output
    // block in the record.
    Rdr_JobStateEvent(pdev, pdev->pdmWork, RDR_EVENT_DISABLE_SURFACE);
}

// ---- small helpers ----

BOOL Rdr_FullBleedApplies(const OEMDEV* dm) {
    const ModelData* model = Rdr_Model();
    if (model && model->FullBleed && dm->nFullBleed) return TRUE;
    return (dm->nOutputMethod == 15 || dm->nOutputMethod == 16) && dm->bHDDSave;
}

LONG Rdr_FindPaperByCode(LONG code) {
    const ModelData* model = Rdr_Model();
    if (!model || !model->pPaperSize) return -1;
    // The table ends at the first row whose value is 0, so a code of 0 is never found and gives
    // -1. If a code appears twice, the first row wins.
    for (LONG i = 0; model->pPaperSize[i].nValue != 0; ++i)
        if (model->pPaperSize[i].nValue == code) return i;
    return -1;
}
