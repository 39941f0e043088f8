// The acquisition the device pages run: the query record named after the model's options and trays,
// the device's answer read into it, and the steps with which the page takes the answer over into the
// session's DEVOPTION. A failure is told to the person and changes nothing.
#include <cstring>

#include "device/wait_dialog.h"
#include "builtin_settings.h"
#include "device/devconfig.h"
#include "device/qrvx_client.h"
#include "dproc_exports.h"
#include "device_options.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/work_area.h"
#include "model_data.h"
#include "texts/ui_texts.h"
#include "proc_state.h"
#include "sheet_session.h"
#include "startup/startup.h"
#include "resident_profiles.h"
#include "win/codepage.h"
#include "win/memory.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "win/user.h"
#include "texts/message_ids.h"

namespace {

// The query of device name, options, trays, media path and finisher.
constexpr DWORD kAcquireRequestMask = DEVICE_QUERY_SETTINGS;
// AllocDevOptionNames leaves input trays with this value out of the query.
constexpr LONG kAutoTrayCode = 7;
// Just below the device web-service block, past the framework's fields.
constexpr size_t kDeviceConfigOffset = PAGE_CONTEXT_COM_BLOCK - 4096;
// The areas lie in the work area in this order: framework fields, resident profiles, device
// configuration, web-service block. If one grows into the next, the build stops here instead of
// the fields overwriting each other at run time.
static_assert(FRAMEWORK_WORK_AREA_OFFSET + sizeof(FrameworkWorkArea) <= PAGE_CONTEXT_RESIDENT_PROFILES &&
              PAGE_CONTEXT_RESIDENT_PROFILES + sizeof(ResidentProfileLists) <= kDeviceConfigOffset &&
              kDeviceConfigOffset + sizeof(DeviceConfigArea) <= PAGE_CONTEXT_COM_BLOCK);

typedef BOOL(WINAPI* PFN_IsAccessOK)(LPCSTR address, LPCSTR community);
typedef BOOL(WINAPI* PFN_IsEnableBdcLib)();

// The target must hold 32 bytes: they are zeroed first and at most 31 characters are copied, so
// the result is terminated and has no stale bytes behind it.
void CopyName31(CHAR* out, const CHAR* name) {
    std::memset(out, 0, 32);
    for (int i = 0; i < 31 && name[i]; ++i) out[i] = name[i];
}

}  // namespace

// The volatile writes survive optimisation even when the buffer is about to go out of scope.
void WipeSecret(void* p, size_t n) {
    volatile BYTE* b = static_cast<volatile BYTE*>(p);
    while (n--) *b++ = 0;
}

// The result points into the session's work area and is not to be freed. It is null without a
// session or its framework area, so callers test it.
DeviceConfigArea* DeviceConfig(SheetPage* session) {
    BYTE* area = session && FrameworkArea(session) ? GetSessionWorkArea(session) : nullptr;
    return area ? reinterpret_cast<DeviceConfigArea*>(area + kDeviceConfigOffset) : nullptr;
}

WCHAR* DevicePasswordText(SheetPage* session) {
    BYTE* area = session && FrameworkArea(session) ? GetSessionWorkArea(session) : nullptr;
    return area ? reinterpret_cast<WCHAR*>(area + PAGE_CONTEXT_USER_PASS_TEXT) : nullptr;
}

CHAR* SessionDeviceAddress(SheetPage* session) {
    FrameworkWorkArea* w = FrameworkArea(session);
    return w ? w->szDeviceAddress : nullptr;
}

// The community typed on the page wins; when it is empty or cannot be converted, the printer's
// stored one is taken. The caller wipes out after use.
void SessionCommunity(SheetPage* session, CHAR* out, DWORD capacity) {
    if (!out || !capacity) return;
    std::memset(out, 0, capacity);
    const DeviceConfigArea* c = DeviceConfig(session);
    if (c && c->szCommunity[0]) {
        WCHAR text[DEVCONFIG_COMMUNITY_CHARS] = {};
        std::memcpy(text, c->szCommunity, sizeof text);
        // The conversion below runs with length -1 and reads up to a terminator, so one is forced
        // in case the field is filled to its end.
        text[DEVCONFIG_COMMUNITY_CHARS - 1] = 0;
        // A text that does not fit makes the conversion return 0 and may leave part of it in out;
        // emptying out leads on to the stored community rather than to a truncated one.
        if (WideCharToMultiByte(CP_ACP, 0, text, -1, out, static_cast<int>(capacity), nullptr, nullptr) <= 0)
            out[0] = 0;
        out[capacity - 1] = 0;
        WipeSecret(text, sizeof text);
        if (out[0]) return;
    }
    GetSnmpCommunity(GetSessionPrinter(session), out, capacity);
}

// Prepares the arrays the device's answer is read into, and writes the tray names and values into
// d before the device is asked. On FALSE the query may be partly filled; FreeDevOptionNames or the
// next call releases it.
BOOL AllocDevOptionNames(DeviceOptionQuery* q, DEVOPTION* d) {
    const ModelData* model = ProcModel();
    const DeviceOptionRow* table = ProcDeviceOptionTable();
    if (!q || !d || !model) return FALSE;
    // The old arrays are freed first, so q must be zeroed before its first use; stray pointers
    // would be passed to GlobalFree.
    FreeDevOptionNames(q);
    DWORD options = 0;
    for (const DeviceOptionRow* r = table; r && r->szName[0] && options < DEVOPTION_OPTION_MAX; ++r) ++options;
    if (options) {
        q->pOptions = static_cast<MibOptionItem*>(GlobalAlloc(GPTR, options * sizeof(MibOptionItem)));
        if (!q->pOptions) return FALSE;
        q->nOptionCount = options;
        // Entry i belongs to row i of the option table, and ApplyAcquiredOptions relies on this
        // shared index.
        for (DWORD i = 0; i < options; ++i) CopyName31(q->pOptions[i].szOptionName, table[i].szName);
    }
    DWORD trays = 0;
    const InTrayItem* rows[DEVOPTION_TRAY_COUNT] = {};
    for (const InTrayItem* t = model->pInTray; t && t->szName[0] && trays < DEVOPTION_TRAY_COUNT; ++t) {
        // Skipping leaves no hole: rows A, auto, B give A index 0 and B index 1. The same index
        // serves d->TrayInfo and q->pTrays, which ApplyAcquiredTrayMedia pairs up again.
        if (t->nValue == kAutoTrayCode) continue;
        CopyName31(d->TrayInfo[trays].szKey, t->szName);
        d->TrayInfo[trays].nValue = t->nValue;
        rows[trays++] = t;
    }
    if (trays) {
        q->pTrays = static_cast<InputTrayStatus*>(GlobalAlloc(GPTR, trays * sizeof(InputTrayStatus)));
        if (!q->pTrays) return FALSE;
        q->nTrayCount = trays;
        for (DWORD i = 0; i < trays; ++i) CopyName31(q->pTrays[i].szTrayName, rows[i]->szName);
    }
    // AcquireFromWebService copies QRVX_ENC_SETTING_SIZE bytes into this buffer, so it must not
    // become smaller than that.
    if (!q->pEncryption && !(q->pEncryption = static_cast<BYTE*>(GlobalAlloc(GPTR, 64)))) return FALSE;
    return TRUE;
}

void FreeDevOptionNames(DeviceOptionQuery* q) {
    if (!q) return;
    if (q->pOptions) GlobalFree(q->pOptions);
    if (q->pTrays) GlobalFree(q->pTrays);
    if (q->pEncryption) GlobalFree(q->pEncryption);
    // Nulling the pointers and counts makes a second call harmless and lets AllocDevOptionNames
    // start from an empty query.
    q->pOptions = nullptr;
    q->pTrays = nullptr;
    q->pEncryption = nullptr;
    q->nOptionCount = q->nTrayCount = 0;
}

// Codes without a case of their own, such as no answer, no memory or a printer that cannot be
// opened, share message 154.
LONG AcquireFailureMessage(LONG result) {
    switch (result) {
        case ADDRESS_USB_NO_BIDI: return 290;
        case ADDRESS_USB_OFFLINE: return 291;
        case ADDRESS_USB_PAUSED: return 292;
        case ADDRESS_USB_JOBS_WAITING: return 293;
        case OPTION_REQUEST_NO_LIBRARY: return 152;
        case OPTION_REQUEST_UNSUPPORTED: return 153;
        default: return 154;
    }
}

// The block is handed back through the library's own entry, and clearing the pointer keeps it from
// being released twice.
void ReleaseUsbStatus(SheetPage* session) {
    FrameworkWorkArea* w = FrameworkArea(session);
    if (!w || !w->pUsbStatus) return;
    auto release = reinterpret_cast<DDProc_DeletePrinterStatus_USB_fn*>(DDProcEntryPoint(DD_DeletePrinterStatus_USB));
    if (release) release(static_cast<UsbStatusBlock*>(w->pUsbStatus));
    w->pUsbStatus = nullptr;
}

// Does the address step of the acquisition without querying the device. Both flags are cleared
// first, so an early return leaves the address marked unresolved.
void ResolveDeviceAddressOnly(HWND, SheetPage* session) {
    DeviceConfigArea* c = DeviceConfig(session);
    CHAR* address = SessionDeviceAddress(session);
    if (!c || !address) return;
    c->bAddressResolved = 0;
    c->bDeviceAnswered = 0;
    WCHAR name[MAX_PATH] = {};
    LONG usb = 0;
    if (!GetPrinterName(GetSessionPrinter(session), name, MAX_PATH) ||
        GetPrinterIPAddress(TRUE, DDProcModule(), name, GetDevOption(session), &usb, address) != ADDRESS_OK)
        return;
    c->bUsb = usb;
    auto usable = reinterpret_cast<PFN_IsEnableBdcLib>(DDProcEntryPoint(DD_IsEnableBdcLib));
    // A network address counts as resolved only when the communication library is usable; USB does
    // not need it.
    if (!usb && !(usable && usable())) return;
    c->bAddressResolved = 1;
}

namespace {

// The device's own answer to the query: over USB by the status job (its query stays open in the page
// context), over the network by the device-communication library. An OPTION_REQUEST_ code.
LONG QueryDevice(SheetPage* session, DeviceOptionQuery* q, const ModelData* model, bool usb, LPCSTR address,
                 WaitDialog* wait) {
    if (usb) {
        FrameworkWorkArea* w = FrameworkArea(session);
        if (!w) return OPTION_REQUEST_MISSING_ARGUMENT;
        // The block of the previous query goes first, because its pointer is overwritten below.
        ReleaseUsbStatus(session);
        // The work area is packed: the query is kept through a value, not a pointer to its field.
        UsbStatusBlock* block = nullptr;
        const LONG result =
            QueryUsbDeviceStatus(DDProcModule(), GetSessionPrinter(session), &block, static_cast<LONG>(q->nOptionCount),
                                 q->pOptions, static_cast<LONG>(q->nTrayCount), q->pTrays);
        // Stored whatever the result, so that a block returned along with a failure is still
        // released by the next ReleaseUsbStatus.
        w->pUsbStatus = block;
        return result;
    }
    auto access = reinterpret_cast<PFN_IsAccessOK>(DDProcEntryPoint(DD_MIB_IsAccessOK));
    auto query = reinterpret_cast<DDProc_GetPrinterInfo_MIB2_fn*>(DDProcEntryPoint(DD_GetPrinterInfo_MIB2));
    if (!query) return OPTION_REQUEST_NO_LIBRARY;
    CHAR community[SNMP_COMMUNITY_CHARS + 1] = {};
    SessionCommunity(session, community, sizeof community);
    LONG result = ADDRESS_OK;
    // The device must first answer the community at all: a silent device or a refused community
    // ends here, within the SNMP session's time-out.
    if (!model->SNMP_MIBResend && (!access || !access(address, community))) {
        result = OPTION_REQUEST_NO_ANSWER;
    } else {
        LONG supported = 0;
        // Both queries below fill the same arrays and the same supported flag, so the full query
        // works over whatever the first one left there.
        auto ask = [&](DeviceQueryWaitInfo* record) {
            return query(kAcquireRequestMask, 0, address, &supported, static_cast<LONG>(q->nOptionCount), q->pOptions,
                         static_cast<LONG>(q->nTrayCount), q->pTrays, community, record);
        };
        // A model that resends first waits for the device under the dialog, asking again after a lost
        // reply; the full query follows.
        if (model->SNMP_MIBResendTime != 0) {
            DeviceQueryWaitInfo record;
            FillDeviceQueryWait(&record, wait);
            if (!ask(&record)) result = OPTION_REQUEST_NO_ANSWER;
        }
        // The full query is skipped when the waiting one failed. The supported flag is looked at
        // only after an answer, which keeps a silent device apart from one that answers but is not
        // supported.
        if (result == ADDRESS_OK) {
            QRVX_AccessWarmUp();
            if (!ask(nullptr))
                result = OPTION_REQUEST_NO_ANSWER;
            else if (!supported)
                result = OPTION_REQUEST_UNSUPPORTED;
        }
    }
    // The network branches all meet here instead of returning early, so the community is wiped on
    // success and failure alike.
    WipeSecret(community, sizeof community);
    return result;
}

// The acquisition of both ways in; ex: the refresh button's, which asks when another machine answers.
BOOL AcquireCore(HWND owner, SheetPage* session, DeviceOptionQuery* q, bool ex, LONG* cancelled, LONG* reset,
                 LONG* authChanged) {
    DeviceConfigArea* c = DeviceConfig(session);
    DEVOPTION* d = GetDevOption(session);
    CHAR* address = SessionDeviceAddress(session);
    const ModelData* model = ProcModel();
    if (!c || !d || !address || !q || !model) return FALSE;
    WaitDialog wait;
    InitWaitDialog(&wait, GetSessionPrinter(session));
    // Cleared before anything can fail, so the page does not take the state of an earlier
    // acquisition for this one's.
    c->bAddressResolved = 0;
    c->bDeviceAnswered = 0;
    q->bKeyObtained = 0;
    WCHAR name[MAX_PATH] = {};
    LONG usb = 0;
    LONG result = GetPrinterName(GetSessionPrinter(session), name, MAX_PATH)
                      ? GetPrinterIPAddress(TRUE, DDProcModule(), name, d, &usb, address)
                      : ADDRESS_CANNOT_OPEN;
    auto usable = reinterpret_cast<PFN_IsEnableBdcLib>(DDProcEntryPoint(DD_IsEnableBdcLib));
    auto query = reinterpret_cast<DDProc_GetPrinterInfo_MIB2_fn*>(DDProcEntryPoint(DD_GetPrinterInfo_MIB2));
    // Checked before the wait dialog opens; a USB printer is exempt because its query takes
    // another route.
    if (result == ADDRESS_OK && !usb && (!usable || !usable() || !query)) result = OPTION_REQUEST_NO_LIBRARY;
    if (result == ADDRESS_OK) {
        c->bUsb = usb;
        // Set before the query runs: a device that then stays silent leaves bAddressResolved 1 and
        // bDeviceAnswered 0.
        c->bAddressResolved = 1;
        if (!AllocDevOptionNames(q, d)) {
            result = OPTION_REQUEST_NO_MEMORY;
        } else {
            StartWaitDialog(&wait, owner);
            result = QueryDevice(session, q, model, usb != 0, address, &wait);
            StopWaitDialog(&wait);
        }
    }
    // Recorded for success and failure alike, since the automatic way returns only FALSE and shows
    // no message.
    c->nLastAcquireResult = result;
    if (result != ADDRESS_OK) {
        // Only the refresh button tells why; an automatic acquisition fails quietly (the page keeps what it has).
        if (ex) MsgBoxById(owner, MSG_WARNING, AcquireFailureMessage(result), 0, MB_OK | MB_ICONWARNING, 0, 0);
        return FALSE;
    }
    c->bDeviceAnswered = 1;
    // The question comes up only for the refresh button, with automatic acquisition off and
    // another machine answering.
    if (ex && !d->nAutoAcquisition && !IsAcquiredMachineSelected(d, q)) {
        if (MsgBoxById(owner, MSG_CONFIRMATION, MSG_USE_MODEL_READ_FROM_PRINTER, 0, MB_YESNO | MB_ICONQUESTION, 0, 0) !=
            IDYES) {
            // A refusal still returns TRUE, with the answer left in q, so the caller must look at
            // cancelled before applying anything. The web service is not asked in this case.
            if (cancelled) *cancelled = 1;
            return TRUE;
        }
        // The answering machine's options start from the model's defaults.
        DEVOPTION defaults;
        // The defaults are built in a separate record, and only trays, encryption key and options
        // are copied over; the other fields of d keep their values.
        std::memset(&defaults, 0, sizeof defaults);
        Prc_ResetDevOption(&defaults);
        std::memcpy(d->TrayInfo, defaults.TrayInfo, sizeof d->TrayInfo);
        d->nEncryptionKey = defaults.nEncryptionKey;
        std::memcpy(d->byEncryptionKey, defaults.byEncryptionKey, sizeof d->byEncryptionKey);
        d->nEncryptionKeyLen = defaults.nEncryptionKeyLen;
        d->nOptionCount = defaults.nOptionCount;
        std::memcpy(d->nOptionValue, defaults.nOptionValue, sizeof d->nOptionValue);
        if (reset) *reset = 1;
    }
    // A USB printer has no web service.
    if (!usb) AcquireFromWebService(owner, session, q, address, authChanged);
    return TRUE;
}

}  // namespace

BOOL AcquireDeviceInfo(HWND owner, SheetPage* session, DeviceOptionQuery* q) {
    return AcquireCore(owner, session, q, false, nullptr, nullptr, nullptr);
}

BOOL AcquireDeviceInfoEx(HWND owner, SheetPage* session, DeviceOptionQuery* q, LONG* cancelled, LONG* reset,
                         LONG* authChanged) {
    // Cleared here because the core sets cancelled and reset only to 1 and may return before
    // reaching them.
    if (cancelled) *cancelled = 0;
    if (reset) *reset = 0;
    if (authChanged) *authChanged = 0;
    return AcquireCore(owner, session, q, true, cancelled, reset, authChanged);
}

BOOL ApplyAcquiredOptions(HWND page, SheetPage* session, const DeviceOptionQuery* q) {
    DEVOPTION* d = GetDevOption(session);
    const DeviceOptionRow* table = ProcDeviceOptionTable();
    if (!d || !q || !table) return FALSE;
    BOOL changed = FALSE;
    // Walks the query and the model's table by the same index, the order AllocDevOptionNames set
    // up, and stops at the end of the shorter one.
    for (DWORD i = 0; i < q->nOptionCount && table[i].szName[0]; ++i) {
        const CHAR* reported = q->pOptions[i].szValueName;
        // An option the device did not report keeps its stored value.
        if (!reported[0]) continue;
        const LONG j = DeviceOptionValueIndex(&table[i], reported);
        // A value name the table does not know gives a negative index and is passed over. With 0
        // stored and a reported name at index 2, the option becomes 2 and counts as changed; a
        // repeated 2 does not.
        if (j >= 0 && d->nOptionValue[i] != j) {
            d->nOptionValue[i] = j;
            changed = TRUE;
        }
    }
    // PSM_CHANGED tells the property sheet that the page has unsaved changes, which enables its
    // Apply button.
    if (changed && page) SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    return changed;
}

// Custom papers are fetched and linked to the trays before the media are taken over, since
// TakeAcquiredTrayMedia reads the same tray records.
BOOL ApplyAcquiredTrayMedia(HWND page, SheetPage* session, const DeviceOptionQuery* q, BOOL fetchCustomPapers) {
    DEVOPTION* d = GetDevOption(session);
    const ModelData* model = ProcModel();
    if (!d || !q || !model || !q->nTrayCount) return FALSE;
    if (fetchCustomPapers && model->SetCustomPaper_Device) {
        // The community the acquisition itself answered to (the page's own before the stored one).
        CHAR community[SNMP_COMMUNITY_CHARS + 1] = {};
        SessionCommunity(session, community, sizeof community);
        const CHAR* address = SessionDeviceAddress(session);
        FetchDeviceCustomPapers(address, community);
        WipeSecret(community, sizeof community);
        // A failed fetch still links the trays to what the table holds.
        LinkTrayCustomPapers(q->pTrays, q->nTrayCount);
        const DeviceConfigArea* c = DeviceConfig(session);
        // While bDevicePapersPending is set, the papers are not stored here.
        if (!c || !c->bDevicePapersPending) StoreDeviceCustomPapers(session);
    }
    BOOL changed = FALSE;
    const DEVOPTION* builtIn = ProcBuiltInDevOption();
    const MediaTypeLists* lists = GetMediaTypeLists();
    // The second bound protects TrayInfo, which has DEVOPTION_TRAY_COUNT entries whatever count
    // the query carries.
    for (DWORD i = 0; i < q->nTrayCount && i < DEVOPTION_TRAY_COUNT; ++i)
        if (TakeAcquiredTrayMedia(model, lists, builtIn ? &builtIn->TrayInfo[i] : nullptr, &d->TrayInfo[i],
                                  &q->pTrays[i]))
            changed = TRUE;
    if (changed && page) SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    return changed;
}
