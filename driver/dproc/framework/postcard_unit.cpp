// The postcard unit's answer of a sheet's device: found by the printer's address (or its USB port),
// asked through the device-dependent library's exports, and kept in the work area for the paper
// checks that follow.
#include "framework/postcard_unit.h"

#include <cstring>

#include "constraints/constraint_internal.h"
#include "devoption.h"
#include "dproc_internal.h"
#include "framework/framework.h"
#include "framework/work_area.h"
#include "oemdev.h"
#include "startup/startup.h"
#include "win/kernel.h"
#include "win/modules.h"
#include "win/ports.h"
#include "win/spooler.h"
#include "win/strings.h"

namespace {

typedef BOOL(WINAPI* PFN_GetPrinterIPAddress)(LPCWSTR printerName, const DEVOPTION* devOption, LPSTR out, DWORD size,
                                              DWORD* needed);
typedef BOOL(WINAPI* PFN_GetPrinterInfoMib2)(DWORD flags, DWORD familyOverride, LPCSTR address, LONG* supported,
                                            LONG optionCount, void* options, LONG trayCount, void* trays,
                                            LPCSTR community, void* wait);
typedef BOOL(WINAPI* PFN_FBPostCardStatus)(LPCSTR address, LPCSTR community);

// The device-dependent library's status list: rows of name and value, and their count.
struct UsbStatusList {
    PostcardStatusRow* pRows;
#if !(defined(__LP64__) || defined(_WIN64))
    BYTE reserved[4];
#endif
    ULONGLONG nCount;
};
static_assert(sizeof(UsbStatusList) == 16);
typedef UsbStatusList*(WINAPI* PFN_GetPrinterStatusUsb)(HANDLE printer);
typedef void(WINAPI* PFN_DeletePrinterStatusUsb)(UsbStatusList* list);

// The query of the installed options and trays (device name, options, trays, media path, finisher).
constexpr DWORD kPostcardQueryMask = 887;
constexpr size_t kAddressBytes = 64;

void Wipe(void* p, size_t n) {
    volatile BYTE* b = static_cast<volatile BYTE*>(p);
    while (n--) *b++ = 0;
}

void Refuse(FrameworkWorkArea* w, OEMDEV* o, WORD reason) {
    w->FullBleedPostcardOk = 0;
    w->PostcardUnitEnabled = 0;
    w->FullBleedPostcardReason = reason;
    if (o) o->bFullBleed_PostCard = 0;
}

void Enable(FrameworkWorkArea* w) {
    w->FullBleedPostcardOk = 1;
    w->PostcardUnitEnabled = 1;
    w->FullBleedPostcardReason = 0;
}

// A printer on a port of the USB port monitor.
bool IsUsbPrinter(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterW(printer, 5, nullptr, 0, &needed);
    if (!needed) return false;
    BYTE* info = static_cast<BYTE*>(LocalAlloc(LPTR, needed));
    bool usb = false;
    if (info && GetPrinterW(printer, 5, info, needed, &needed)) {
        const WCHAR* port = reinterpret_cast<PRINTER_INFO_5W*>(info)->pPortName;
        DWORD bytes = 0, count = 0;
        EnumPortsW(nullptr, 2, nullptr, 0, &bytes, &count);
        BYTE* ports = bytes ? static_cast<BYTE*>(LocalAlloc(LPTR, bytes)) : nullptr;
        if (port && ports && EnumPortsW(nullptr, 2, ports, bytes, &bytes, &count)) {
            const auto* p = reinterpret_cast<PORT_INFO_2W*>(ports);
            for (DWORD i = 0; i < count && !usb; ++i)
                usb = p[i].pPortName && p[i].pMonitorName && lstrcmpiW(p[i].pPortName, port) == 0 &&
                      lstrcmpiW(p[i].pMonitorName, u"USB Monitor") == 0;
        }
        if (ports) LocalFree(ports);
    }
    if (info) LocalFree(info);
    return usb;
}

// A USB printer's queue: 0 when it can take the status job, else the reason it cannot.
LONG UsbQueueState(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    BYTE* info = needed ? static_cast<BYTE*>(LocalAlloc(LPTR, needed)) : nullptr;
    LONG result = 0;  // a queue that cannot be read is taken as ready
    if (info && GetPrinterW(printer, 2, info, needed, &needed)) {
        const auto* p = reinterpret_cast<PRINTER_INFO_2W*>(info);
        if (!(p->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI)) result = 5;
        else if ((p->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) || (p->Status & PRINTER_STATUS_OFFLINE)) result = 6;
        else if (p->Status & PRINTER_STATUS_PAUSED) result = 7;
        else if (p->cJobs > 0) result = 8;
    }
    if (info) LocalFree(info);
    return result;
}

bool IsNt6OrLater() {
    OSVERSIONINFOW v;
    std::memset(&v, 0, sizeof v);
    v.dwOSVersionInfoSize = sizeof v;
    return GetVersionExW(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion >= 6;
}

}  // namespace

LONG ProbePrinterIPAddress(BOOL usbCheck, HMODULE ddproc, LPCWSTR printerName, const DEVOPTION* pDevOption,
                           LONG* pUsb, CHAR* address) {
    if (pUsb) *pUsb = 0;
    if (address) std::memset(address, 0, kAddressBytes);
    if (!ddproc || !printerName || !pDevOption || !pUsb || !address) return 1;
    auto find = reinterpret_cast<PFN_GetPrinterIPAddress>(GetProcAddress(ddproc, "DDProc_GetPrinterIPAddress"));
    if (!find) return 2;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) return 3;
    CHAR found[kAddressBytes] = {};
    DWORD needed = 0;
    LONG result = 4;
    if (find(printerName, pDevOption, found, sizeof found, &needed)) {
        found[kAddressBytes - 1] = 0;
        std::memcpy(address, found, kAddressBytes);
        result = 0;
    } else if (usbCheck && IsNt6OrLater() && IsUsbPrinter(printer)) {
        result = UsbQueueState(printer);
        if (result == 0) *pUsb = 1;
    }
    ClosePrinter(printer);
    return result;
}

void ReadPostcardUnitUsb(FrameworkWorkArea* w, HANDLE printer, OEMDEV* o) {
    if (!w) return;
    auto fetch = reinterpret_cast<PFN_GetPrinterStatusUsb>(DDProcEntryPoint(DD_GetPrinterStatus_USB));
    auto release = reinterpret_cast<PFN_DeletePrinterStatusUsb>(DDProcEntryPoint(DD_DeletePrinterStatus_USB));
    // An earlier fetch's list goes first, as its other owners do before theirs.
    if (w->pUsbStatus && release) {
        release(static_cast<UsbStatusList*>(w->pUsbStatus));
        w->pUsbStatus = nullptr;
    }
    UsbStatusList* list = fetch ? fetch(printer) : nullptr;
    if (list) w->pUsbStatus = list;
    const ULONGLONG count = list && list->pRows ? list->nCount : 0;
    ReadPostcardUnitStatus(w, o, list ? list->pRows : nullptr, count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(count));
}

void ReadPostcardUnitNetwork(FrameworkWorkArea* w, LPCSTR address, OEMDEV* o, LPCSTR community) {
    if (!w) return;
    auto query = reinterpret_cast<PFN_GetPrinterInfoMib2>(DDProcEntryPoint(DD_GetPrinterInfo_MIB2));
    auto postcard = reinterpret_cast<PFN_FBPostCardStatus>(DDProcEntryPoint(DD_FBPostCardStatus));
    LONG found = 0;
    if (!address || !query || !postcard ||
        !query(kPostcardQueryMask, 0, address, &found, 0, nullptr, 0, nullptr, community, nullptr))
        return Refuse(w, o, 344);
    if (!found || !postcard(address, community)) return Refuse(w, o, 345);
    Enable(w);
}

void CheckFullBleedPostcard(const void* session) {
    FrameworkWorkArea* w = FrameworkArea(session);
    OEMDEV* o = GetDocSettings(session);
    const ConstraintWorkArea* c = WorkAreaFields(GetSessionWorkArea(session));
    if (!w || !o || !c) return;
    auto count = [](LONG n) { return n < 0 ? 0 : n > 8 ? 8 : n; };
    CheckFullBleedPostcard(w, o, {c->InCustom, count(c->nInCustomCount)}, {c->OutCustom, count(c->nOutCustomCount)});
}

void UpdatePostcardUnit(HWND, const void* session) {
    FrameworkWorkArea* w = FrameworkArea(session);
    OEMDEV* o = GetDocSettings(session);
    if (!w || !o) return;
    const DEVOPTION* d = GetDevOption(session);
    const HANDLE printer = GetSessionPrinter(session);
    WCHAR name[MAX_PATH] = {};
    LONG usb = 0;
    CHAR address[kAddressBytes] = {};
    if (!printer || !GetPrinterName(printer, name, MAX_PATH) ||
        GetPrinterIPAddress(TRUE, DDProcModule(), name, d, &usb, address) != 0) {
        // An unreachable device has no unit that later paper checks could count on.
        Refuse(w, o, 344);
        return;
    }
    std::memcpy(w->szDeviceAddress, address, sizeof address);
    w->nConnectionKind = usb;
    if (usb) {
        ReadPostcardUnitUsb(w, printer, o);
    } else {
        CHAR community[SNMP_COMMUNITY_CHARS + 1] = {};
        GetSnmpCommunity(printer, community, sizeof community);
        ReadPostcardUnitNetwork(w, address, o, community);
        Wipe(community, sizeof community);
    }
    if (w->FullBleedPostcardOk == 1) CheckFullBleedPostcard(session);
}
