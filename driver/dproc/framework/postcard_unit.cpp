// The postcard unit's answer of a sheet's device: found by the printer's address (or its USB port),
// asked through the device-dependent library's exports, and kept in the work area for the paper
// checks that follow.
#include "framework/postcard_unit.h"

#include "framework/page_neighbours.h"

#include <cstring>

#include "constraints/constraint_work_area.h"
#include "device_list_records.h"
#include "device_query_records.h"
#include "devoption.h"
#include "usb_status_block.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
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

// The status list's entries are read as the postcard unit's rows: the same bytes.
static_assert(sizeof(PostcardStatusRow) == sizeof(UsbStatusEntry) &&
              offsetof(PostcardStatusRow, szValue) == offsetof(UsbStatusEntry, szValue));

// The query of the installed options and trays (device name, options, trays, media path, finisher).
constexpr DWORD kPostcardQueryMask = DEVICE_QUERY_SETTINGS;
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

}  // namespace

void ReadPostcardUnitUsb(FrameworkWorkArea* w, HANDLE printer, OEMDEV* o) {
    if (!w) return;
    auto fetch = reinterpret_cast<DDProc_GetPrinterStatus_USB_fn*>(DDProcEntryPoint(DD_GetPrinterStatus_USB));
    auto release = reinterpret_cast<DDProc_DeletePrinterStatus_USB_fn*>(DDProcEntryPoint(DD_DeletePrinterStatus_USB));
    // An earlier fetch's list goes first, as its other owners do before theirs.
    if (w->pUsbStatus && release) {
        release(static_cast<UsbStatusBlock*>(w->pUsbStatus));
        w->pUsbStatus = nullptr;
    }
    UsbStatusBlock* list = fetch ? fetch(printer) : nullptr;
    if (list) w->pUsbStatus = list;
    const ULONGLONG count = list && list->pEntries ? list->nCount : 0;
    ReadPostcardUnitStatus(w, o, list ? reinterpret_cast<const PostcardStatusRow*>(list->pEntries) : nullptr,
                           count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(count));
}

void ReadPostcardUnitNetwork(FrameworkWorkArea* w, LPCSTR address, OEMDEV* o, LPCSTR community) {
    if (!w) return;
    auto query = reinterpret_cast<DDProc_GetPrinterInfo_MIB2_fn*>(DDProcEntryPoint(DD_GetPrinterInfo_MIB2));
    auto postcard = reinterpret_cast<decltype(DDProc_FBPostCardStatus)*>(DDProcEntryPoint(DD_FBPostCardStatus));
    LONG found = 0;
    if (!address || !query || !postcard ||
        !query(kPostcardQueryMask, 0, address, &found, 0, nullptr, 0, nullptr, community, nullptr))
        return Refuse(w, o, 344);
    if (!found || !postcard(address, community)) return Refuse(w, o, 345);
    Enable(w);
}

void CheckFullBleedPostcard(SheetPage* session) {
    FrameworkWorkArea* w = FrameworkArea(session);
    OEMDEV* o = GetDocSettings(session);
    const ConstraintWorkArea* c = WorkAreaFields(GetSessionWorkArea(session));
    if (!w || !o || !c) return;
    auto count = [](LONG n) { return n < 0 ? 0 : n > 8 ? 8 : n; };
    CheckFullBleedPostcard(w, o, {c->InCustom, count(c->nInCustomCount)}, {c->OutCustom, count(c->nOutCustomCount)});
}

void UpdatePostcardUnit(HWND, SheetPage* session) {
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
