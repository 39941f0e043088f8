// Printer device contexts: creating one on an installed printer (its rendering core through the parent
// module stand-in, its configuration library's document events), resetting its DEVMODE, deleting it, and
// the queries and escapes that go to its device record.
#include <algorithm>
#include <cstring>
#include <vector>

#include "../registry/hive.h"
#include "../spooler/printer_store.h"
#include "display_objects.h"
#include "driver_cache.h"
#include "printer_dc.h"
#include "screen_dc.h"
#include "win/spooler.h"

namespace plat::gdi {
namespace {

// A DEVMODE as the driver receives it: the caller's bytes, zero-padded so that reading any standard field
// stays inside the block even when dmSize is that of an older, shorter record.
std::string DriverDevMode(const std::string& bytes) {
    std::string out = bytes;
    // An empty string stays empty, so DevModeIn gives the driver a null pointer instead of a
    // zeroed record. A longer one is never cut, which keeps the driver's private bytes after the
    // public fields.
    if (!out.empty() && out.size() < sizeof(DEVMODEW)) out.resize(sizeof(DEVMODEW), '\0');
    return out;
}

// The pointer aims into the string's own storage: it holds only while that string lives and keeps
// its size, and the driver can write through it.
DEVMODEW* DevModeIn(std::string& bytes) { return bytes.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(bytes.data()); }

// A spooler record of the level, read the way callers do: the size first, then the data.
template <class Getter>
std::vector<BYTE> ReadRecord(Getter get) {
    DWORD need = 0;
    // The sizing call has to fail with ERROR_INSUFFICIENT_BUFFER. Any other outcome, or a failure
    // of the second call, gives an empty vector, which CreateDCW takes as failure with the last
    // error as it stands.
    if (get(nullptr, 0, &need) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || need == 0) return {};
    std::vector<BYTE> buf(need);
    if (!get(buf.data(), need, &need)) return {};
    return buf;
}

std::u16string Text(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// DrvEnablePDEV and DrvCompletePDEV for a new record. False with the error set; nothing of it remains.
bool EnablePdev(DcObject& dc, const std::string& devMode, DeviceRecord& rec) {
    auto dev = std::make_shared<DeviceObject>();
    dev->devMode = devMode;
    // The device is registered before the driver runs because DrvEnablePDEV receives its handle.
    // The object also owns the pattern, GDIINFO and DEVINFO buffers that the call fills.
    const HDEV hdev = HandleOf<HDEV>(AddObject(dev));
    auto enable = dc.core->Get<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
    // Cleared first so that a driver which fails without setting an error shows up as 0 and is
    // reported as ERROR_GEN_FAILURE, not as some stale code.
    SetLastError(ERROR_SUCCESS);
    DHPDEV dhpdev = enable(DevModeIn(dev->devMode), dc.portName.data(), HS_DDI_MAX, dev->patterns, sizeof(GDIINFO),
                           reinterpret_cast<ULONG*>(&dev->gdiInfo), sizeof(DEVINFO), &dev->devInfo, hdev,
                           dc.printerName.data(), dc.hPrinter);
    if (!dhpdev) {
        const DWORD code = GetLastError();
        RemoveObject(hdev, ObjKind::Device);
        SetLastError(code ? code : ERROR_GEN_FAILURE);
        return false;
    }
    dev->dhpdev = dhpdev;
    dc.core->Get<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(dhpdev, hdev);
    // The record is written only after success, so a failed call leaves the caller's record as it
    // was.
    rec.device = std::move(dev);
    rec.hdev = hdev;
    return true;
}

// Needs a record with a device whose surface is already disabled. Emptying the record at the end
// is what stops Release, which tests rec.device, from disabling the same PDEV twice.
void DisablePdev(DcObject& dc, DeviceRecord& rec) {
    dc.core->Get<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(rec.device->dhpdev);
    RemoveObject(rec.hdev, ObjKind::Device);
    rec = DeviceRecord();
}

// DrvEnableSurface. The surface must be an engine surface associated with the record's device; it stays
// locked while the record is in use. False with the error set; the surface is disabled again.
bool EnableSurface(DcObject& dc, DeviceRecord& rec) {
    SetLastError(ERROR_SUCCESS);
    const HSURF hsurf = dc.core->Get<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(rec.device->dhpdev);
    if (!hsurf) {
        const DWORD code = GetLastError();
        SetLastError(code ? code : ERROR_GEN_FAILURE);
        return false;
    }
    auto surface = GetAs<SurfaceObject>(hsurf);
    // The driver has already enabled its surface here, so a handle that is no surface, or one tied
    // to another device, must be handed back through DrvDisableSurface before failing.
    if (!surface || surface->so.hdev != rec.hdev) {
        dc.core->Get<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(rec.device->dhpdev);
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // A non-null pso marks the record as having a live surface; DisableSurface relies on it and
    // does nothing without it.
    rec.pso = EngLockSurface(hsurf);
    rec.surface = std::move(surface);
    rec.hsurf = hsurf;
    return true;
}

void DisableSurface(DcObject& dc, DeviceRecord& rec) {
    if (!rec.pso) return;
    // The lock and our reference go before DrvDisableSurface, because that is where a driver
    // deletes the surface.
    EngUnlockSurface(rec.pso);
    rec.pso = nullptr;
    rec.surface.reset();
    rec.hsurf = nullptr;
    dc.core->Get<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(rec.device->dhpdev);
}

// Releases everything the DC holds, keeping the caller's last error.
void Release(DcObject& dc) {
    const DWORD code = GetLastError();
    ReleasePrinterFonts(dc);
    if (dc.rec.device) {
        DisableSurface(dc, dc.rec);
        DisablePdev(dc, dc.rec);
    }
    // The core can go only now: disabling the surface and the PDEV above calls functions obtained
    // from it.
    dc.core.reset();
    if (dc.uiModule) FreeLibrary(dc.uiModule);
    dc.uiModule = nullptr;
    // The event function lives in the library just freed, so its pointer must not outlast it.
    dc.docEvent = nullptr;
    if (dc.hPrinter) ClosePrinter(dc.hPrinter);
    dc.hPrinter = nullptr;
    SetLastError(code);
}

HDC Refuse(DcObject& dc) {
    Release(dc);
    return nullptr;
}

HDC Refuse(DcObject& dc, DWORD code) {
    // Set before releasing, since Release restores whatever error it finds on entry.
    SetLastError(code);
    return Refuse(dc);
}

// The configuration library's DrvDocumentEvent; its absence, or a library that does not load, is allowed.
void LoadUiCore(DcObject& dc, const std::u16string& path) {
    if (path.empty()) return;
    const DWORD code = GetLastError();
    dc.uiModule = LoadLibraryW(path.c_str());
    if (dc.uiModule) {
        dc.docEvent = reinterpret_cast<PFN_DrvDocumentEvent>(GetProcAddress(dc.uiModule, "DrvDocumentEvent"));
        // A library without the entry point is unloaded at once, so after this function uiModule
        // is set only together with docEvent.
        if (!dc.docEvent) {
            FreeLibrary(dc.uiModule);
            dc.uiModule = nullptr;
        }
    }
    SetLastError(code);
}

}  // namespace

DeviceGeometry DcObject::Geometry() const {
    DeviceGeometry g;
    if (!rec.device) return g;
    const GDIINFO& info = rec.device->gdiInfo;
    // Each value is held to at least 1, also when the driver reports 0 or a number that turns
    // negative as a LONG. Without a device the default geometry is returned.
    g.width = std::max<LONG>(1, static_cast<LONG>(info.ulHorzRes));
    g.height = std::max<LONG>(1, static_cast<LONG>(info.ulVertRes));
    g.dpiX = std::max<LONG>(1, static_cast<LONG>(info.ulLogPixelsX));
    g.dpiY = std::max<LONG>(1, static_cast<LONG>(info.ulLogPixelsY));
    return g;
}

std::shared_ptr<DcObject> PrinterDcOf(HDC hdc) {
    auto dc = GetAs<DcObject>(hdc);
    if (!dc) SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}

int DocEvent(const DcObject& dc, HDC hdc, int event, ULONG cbIn, PVOID pvIn) {
    // With no configuration library every event counts as accepted, so callers need only test for
    // DOCUMENTEVENT_FAILURE.
    if (!dc.docEvent) return DOCUMENTEVENT_SUCCESS;
    return dc.docEvent(dc.hPrinter, hdc, event, cbIn, pvIn, 0, nullptr);
}

}  // namespace plat::gdi

using namespace plat::gdi;

WINPLAT_API HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm) {
    (void)pszPort;
    if (pwszDriver && plat::reg::SameName(pwszDriver, u"DISPLAY")) return CreateDisplayDc();
    // A null or empty driver name is taken like WINSPOOL; any other name is refused, as is a
    // missing device name.
    if ((pwszDriver && *pwszDriver && !plat::reg::SameName(pwszDriver, u"WINSPOOL")) || !pwszDevice || !*pwszDevice) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string devMode;
    if (pdm && !plat::spool::CopyDevMode(pdm, devMode)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }

    auto dc = std::make_shared<DcObject>();
    if (!OpenPrinterW(const_cast<LPWSTR>(pwszDevice), &dc->hPrinter, nullptr)) {
        dc->hPrinter = nullptr;
        return nullptr;
    }
    const HANDLE h = dc->hPrinter;
    const auto printer = ReadRecord([h](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(h, 2, b, n, need); });
    const auto driver =
        ReadRecord([h](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterDriverW(h, nullptr, 3, b, n, need); });
    if (printer.empty() || driver.empty()) return Refuse(*dc);
    // These records hold pointers into the two buffers, so the buffers must stay alive as long as
    // info and files are used. The names are copied into the DC, which outlives them.
    const auto& info = *reinterpret_cast<const PRINTER_INFO_2W*>(printer.data());
    const auto& files = *reinterpret_cast<const DRIVER_INFO_3W*>(driver.data());
    dc->printerName = Text(info.pPrinterName);
    dc->portName = Text(info.pPortName);
    // The printer's default DEVMODE stands in when the caller gave none. If it cannot be copied,
    // creation goes on without one, whereas a bad DEVMODE from the caller is refused above.
    if (!pdm && info.pDevMode && !plat::spool::CopyDevMode(info.pDevMode, devMode)) devMode.clear();
    devMode = DriverDevMode(devMode);

    // Only a folder nobody else can write may give us code to run.
    if (!plat::spool::DriverFolderTrusted(h)) return Refuse(*dc, ERROR_ACCESS_DENIED);
    ForgetChangedDriver(files);
    LoadUiCore(*dc, Text(files.pConfigFile));
    std::u16string driverName = pwszDriver && *pwszDriver ? std::u16string(pwszDriver) : std::u16string(u"WINSPOOL");
    // The library gets its own copy, so whatever it writes there does not reach the DEVMODE that
    // EnablePdev passes to the driver.
    std::string preDevMode = devMode;
    DOCEVENT_CREATEDCPRE pre{driverName.data(), dc->printerName.data(), DevModeIn(preDevMode), FALSE};
    if (DocEvent(*dc, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre) == DOCUMENTEVENT_FAILURE)
        return Refuse(*dc, ERROR_CANCELLED);

    dc->core = LoadRenderingCore(Text(files.pDriverPath));
    if (!dc->core) return Refuse(*dc);
    if (!EnablePdev(*dc, devMode, dc->rec)) return Refuse(*dc);
    if (!EnableSurface(*dc, dc->rec)) {
        // Saved because DisablePdev calls into the driver and may change it. DisablePdev also
        // empties the record, so the Release inside Refuse skips the device.
        const DWORD code = GetLastError();
        DisablePdev(*dc, dc->rec);
        return Refuse(*dc, code);
    }
    KeepDriverLoaded(files, dc->uiModule, dc->core);
    // The handle is created last, so no caller can reach a half-built DC and the failure paths
    // above have no handle to remove.
    dc->self = HandleOf<HDC>(AddObject(dc));
    PDEVMODEW noneReturned = nullptr;  // the library returned no DEVMODE of its own at CREATEDCPRE
    DocEvent(*dc, dc->self, DOCUMENTEVENT_CREATEDCPOST, sizeof noneReturned, &noneReturned);
    SetLastError(ERROR_SUCCESS);
    return dc->self;
}

WINPLAT_API BOOL WINAPI DeleteDC(HDC hdc) {
    if (DeleteDisplayDc(hdc)) return TRUE;
    if (DeleteScreenDc(hdc)) return TRUE;
    auto dc = PrinterDcOf(hdc);
    if (!dc) return FALSE;
    BusyGuard guard(*dc);
    if (!guard.ok()) return FALSE;
    // The order matters: the document is aborted and the event sent while the handle and device
    // still work, then the handle goes, then the resources. The local shared pointer keeps the
    // object alive until the guard is gone.
    if (dc->docOpen) AbortOpenDocument(*dc);
    DocEvent(*dc, hdc, DOCUMENTEVENT_DELETEDC, 0, nullptr);
    RemoveObject(hdc, ObjKind::Dc);
    Release(*dc);
    return TRUE;
}

WINPLAT_API HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* pdm) {
    auto dc = PrinterDcOf(hdc);
    if (!dc) return nullptr;
    BusyGuard guard(*dc);
    if (!guard.ok()) return nullptr;
    std::string devMode;
    if (!pdm || !plat::spool::CopyDevMode(pdm, devMode)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    devMode = DriverDevMode(devMode);
    std::string preDevMode = devMode;
    // This event takes the address of a DEVMODE pointer, so the size passed is that of the
    // pointer, not of the DEVMODE.
    PDEVMODEW preIn = DevModeIn(preDevMode);
    if (DocEvent(*dc, hdc, DOCUMENTEVENT_RESETDCPRE, sizeof preIn, &preIn) == DOCUMENTEVENT_FAILURE) {
        SetLastError(ERROR_CANCELLED);
        return nullptr;
    }

    // The new device is built beside the old one. Every failure before the swap undoes only the
    // new record, and the DC keeps working with the old.
    DeviceRecord fresh;
    if (!EnablePdev(*dc, devMode, fresh)) return nullptr;
    // DrvResetPDEV is optional. When present, it lets the driver carry state from the old PDEV to
    // the new, so both must be enabled at this point.
    if (auto reset = dc->core->Get<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)) {
        SetLastError(ERROR_SUCCESS);
        if (!reset(dc->rec.device->dhpdev, fresh.device->dhpdev)) {
            const DWORD code = GetLastError();
            DisablePdev(*dc, fresh);
            SetLastError(code ? code : ERROR_GEN_FAILURE);
            return nullptr;
        }
    }
    if (!EnableSurface(*dc, fresh)) {
        const DWORD code = GetLastError();
        DisablePdev(*dc, fresh);
        SetLastError(code);
        return nullptr;
    }
    // The new record has everything: only now is the old one given up, with the fonts realized on it
    // (a device font's glyph set is the old record's).
    ReleasePrinterFonts(*dc);
    // The copy keeps the old device and its lock pointer for the teardown below, while the DC
    // already refers to the new record.
    DeviceRecord old = dc->rec;
    dc->rec = fresh;
    DisableSurface(*dc, old);
    DisablePdev(*dc, old);
    PDEVMODEW noneReturned = nullptr;
    DocEvent(*dc, hdc, DOCUMENTEVENT_RESETDCPOST, sizeof noneReturned, &noneReturned);
    SetLastError(ERROR_SUCCESS);
    return hdc;
}

WINPLAT_API int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData) {
    auto dc = PrinterDcOf(hdc);
    if (!dc) return -1;
    // A null buffer is allowed only with length 0. Negative lengths are refused because they would
    // become huge ULONG values in the call below.
    if (cjInput < 0 || cjOutput < 0 || (cjInput && !lpInData) || (cjOutput && !lpOutData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    auto escape = dc->core->Get<PFN_DrvEscape>(INDEX_DrvEscape);
    // 0 is the answer for an escape that is not supported, unlike -1 for a bad handle or argument.
    if (!escape) return 0;
    return static_cast<int>(escape(dc->rec.pso, static_cast<ULONG>(iEscape), static_cast<ULONG>(cjInput),
                                   const_cast<LPSTR>(lpInData), static_cast<ULONG>(cjOutput), lpOutData));
}

WINPLAT_API int WINAPI GetDeviceCaps(HDC hdc, int index) {
    if (int value; ScreenDeviceCaps(hdc, index, value)) return value;
    auto dc = PrinterDcOf(hdc);
    if (!dc) return 0;
    const GDIINFO& g = dc->rec.device->gdiInfo;
    // A negative size is in micrometres.
    auto millimetres = [](ULONG size) {
        // The field is unsigned, so the sign shows only after the cast. For example, -215900
        // micrometres gives 215, the fraction being dropped, while 216 is returned unchanged as
        // millimetres.
        const LONG s = static_cast<LONG>(size);
        return s < 0 ? -s / 1000 : s;
    };
    switch (index) {
        case DRIVERVERSION: return static_cast<int>(g.ulVersion);
        case TECHNOLOGY: return static_cast<int>(g.ulTechnology);
        case HORZSIZE: return millimetres(g.ulHorzSize);
        case VERTSIZE: return millimetres(g.ulVertSize);
        case HORZRES: return static_cast<int>(g.ulHorzRes);
        case VERTRES: return static_cast<int>(g.ulVertRes);
        case BITSPIXEL: return static_cast<int>(g.cBitsPixel);
        case PLANES: return static_cast<int>(g.cPlanes);
        case ASPECTX: return static_cast<int>(g.ulAspectX);
        case ASPECTY: return static_cast<int>(g.ulAspectY);
        case ASPECTXY: return static_cast<int>(g.ulAspectXY);
        case LOGPIXELSX: return static_cast<int>(g.ulLogPixelsX);
        case LOGPIXELSY: return static_cast<int>(g.ulLogPixelsY);
        case PHYSICALWIDTH: return g.szlPhysSize.cx;
        case PHYSICALHEIGHT: return g.szlPhysSize.cy;
        case PHYSICALOFFSETX: return g.ptlPhysOffset.x;
        case PHYSICALOFFSETY: return g.ptlPhysOffset.y;
        // An unknown index gives 0 and leaves the last error alone; a bad handle also gives 0 but
        // sets ERROR_INVALID_HANDLE.
        default: return 0;
    }
}
