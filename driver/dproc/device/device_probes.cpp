// How the printer is reached before anything is asked of it: a USB port or an address, the queue
// state of a USB printer, and the one request that reads the installed options and the tray media
// from the device into a copy of DEVOPTION, which replaces the caller's only when it all worked.
#include <cstring>
#include <vector>

#include "builtin_settings.h"
#include "device/devconfig.h"
#include "device_options.h"
#include "base/device_custom_paper_table.h"
#include "model_data.h"
#include "texts/ui_texts.h"
#include "port_address.h"
#include "proc_state.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/modules.h"
#include "win/ports.h"
#include "win/setupapi.h"
#include "win/spooler.h"
#include "win/strings.h"

namespace {

// GetPrinterIPAddress and GetPortDeviceAddress take no buffer size, so their callers must supply
// at least this many bytes for the address.
constexpr size_t kAddressBytes = 64;
constexpr LONG kAutoTrayCode = 7;

// The exports are found by name at run time, so the compiler cannot check them against these
// types. Argument order and calling convention have to match the library exactly.
typedef BOOL(WINAPI* PFN_DDGetPrinterIPAddress)(LPCWSTR printerName, const DEVOPTION* devOption, LPSTR out, DWORD size,
                                                DWORD* needed);
typedef BOOL(WINAPI* PFN_IsEnableBdcLib)();
typedef BOOL(WINAPI* PFN_IsAccessOK)(LPCSTR address, LPCSTR community);

bool IsNt(DWORD major) {
    OSVERSIONINFOW v;
    std::memset(&v, 0, sizeof v);
    // GetVersionExW fails unless the structure's size is filled in first.
    v.dwOSVersionInfoSize = sizeof v;
    return GetVersionExW(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion >= major;
}

// Asks for the size first and then for the data. The caller frees the block with LocalFree, and
// only after it is done with the strings, because the structure's pointers lead into the same
// block.
BYTE* PrinterInfo(HANDLE printer, DWORD level) {
    DWORD needed = 0;
    GetPrinterW(printer, level, nullptr, 0, &needed);
    // A size of 0 means that the first call gave no usable answer, and more than 1 MB (0x100000
    // bytes) is refused.
    if (!needed || needed > 0x100000) return nullptr;
    BYTE* info = static_cast<BYTE*>(LocalAlloc(LPTR, needed));
    if (info && GetPrinterW(printer, level, info, needed, &needed)) return info;
    if (info) LocalFree(info);
    return nullptr;
}

// The target must have 32 bytes. They are zeroed first and at most 31 are copied, so a name of 40
// characters is cut to 31 and still terminated.
void CopyName31(CHAR* out, const CHAR* name) {
    std::memset(out, 0, 32);
    for (int i = 0; i < 31 && name[i]; ++i) out[i] = name[i];
}

// Model trays other than the automatic one, at most twelve.
LONG CountTrays(const ModelData* model) {
    LONG n = 0;
    // The automatic tray does not use up a place: if it comes first with twelve others behind it,
    // all twelve are counted.
    for (const InTrayItem* t = model->pInTray; t && t->szName[0] && n < DEVOPTION_TRAY_COUNT; ++t)
        if (t->nValue != kAutoTrayCode) ++n;
    return n;
}

}  // namespace

// Walks the present devices, keeps those whose enumerator is USBPRINT and looks in each one's
// registry key for a "PortName" equal to the given port. The first match ends the search.
BOOL IsUsbPrinterPort(LPCWSTR portName) {
    if (!portName || !portName[0] || !IsNt(5)) return FALSE;
    // A USB printer port is the "PortName" of a present device of the USB printing enumerator.
    HDEVINFO devices = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
    // This call reports failure as INVALID_HANDLE_VALUE, so a test for null would miss it.
    if (devices == INVALID_HANDLE_VALUE) return FALSE;
    BOOL usb = FALSE;
    SP_DEVINFO_DATA data = {};
    // SetupDiEnumDeviceInfo rejects the structure unless its size is set.
    data.cbSize = sizeof data;
    std::vector<BYTE> name(64);
    for (DWORD i = 0; !usb && SetupDiEnumDeviceInfo(devices, i, &data); ++i) {
        DWORD type = 0, needed = 0;
        BOOL read = SetupDiGetDeviceRegistryPropertyW(devices, &data, SPDRP_ENUMERATOR_NAME, &type, name.data(),
                                                      static_cast<DWORD>(name.size()), &needed);
        // The buffer grows to the size asked for, up to 64 KB, and the read is repeated once. It
        // keeps that size for the devices that follow.
        if (!read && GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > name.size() && needed <= 64 * 1024) {
            name.assign(needed, 0);
            read = SetupDiGetDeviceRegistryPropertyW(devices, &data, SPDRP_ENUMERATOR_NAME, &type, name.data(),
                                                     static_cast<DWORD>(name.size()), &needed);
        }
        if (!read || lstrcmpiW(reinterpret_cast<const WCHAR*>(name.data()), u"USBPRINT") != 0) continue;
        HKEY key = SetupDiOpenDevRegKey(devices, &data, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        // Here too failure is INVALID_HANDLE_VALUE. A device whose key cannot be opened is passed
        // over and the search goes on.
        if (key == reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE)) continue;
        for (DWORD v = 0; !usb; ++v) {
            WCHAR value[64] = {}, text[MAX_PATH + 1] = {};
            // The size offered is 260 units, 520 bytes, while the array has 261. Registry strings
            // may be stored without a terminator, and the spare zero unit supplies one.
            DWORD valueChars = 64, textBytes = MAX_PATH * sizeof(WCHAR), valueType = 0;
            if (RegEnumValueW(key, v, value, &valueChars, nullptr, &valueType, reinterpret_cast<BYTE*>(text),
                              &textBytes) != ERROR_SUCCESS)
                break;
            // The value's name has to match in case, while the port name is compared without
            // regard to case.
            usb = valueType == REG_SZ && lstrcmpW(value, u"PortName") == 0 && lstrcmpiW(text, portName) == 0;
        }
        RegCloseKey(key);
    }
    SetupDiDestroyDeviceInfoList(devices);
    return usb;
}

BOOL IsUsbPrinter(HANDLE hPrinter) {
    // Level 5 is the printer information that carries the port name.
    BYTE* info = PrinterInfo(hPrinter, 5);
    const BOOL usb = info && IsUsbPrinterPort(reinterpret_cast<PRINTER_INFO_5W*>(info)->pPortName);
    if (info) LocalFree(info);
    return usb;
}

// Each output pointer may be null. The pending-jobs question costs a further spooler call and is
// asked only when wanted.
BOOL GetPrinterQueueState(HANDLE hPrinter, DWORD* pStatus, DWORD* pAttributes, DWORD* pJobsPending) {
    BYTE* info = PrinterInfo(hPrinter, 2);
    if (!info) return FALSE;
    const auto* p = reinterpret_cast<PRINTER_INFO_2W*>(info);
    if (pStatus) *pStatus = p->Status;
    if (pAttributes) *pAttributes = p->Attributes;
    // Status and attributes have been copied out as numbers, so nothing refers to the block any
    // more.
    LocalFree(info);
    // The answer is 1 or 0 and not a number of jobs. An error other than the missing room counts
    // as no job.
    if (pJobsPending) {
        // Asking for the first job with no room: a job there answers that it needs some.
        DWORD needed = 0, returned = 0;
        *pJobsPending =
            !EnumJobsW(hPrinter, 0, 1, 1, nullptr, 0, &needed, &returned) && GetLastError() == ERROR_INSUFFICIENT_BUFFER
                ? 1
                : 0;
    }
    return TRUE;
}

// The library's address lookup comes first. Only when it finds nothing, the caller asked for the
// USB check and the system is version 6 or later is the printer tried as a USB one, and then its
// queue state decides the result.
LONG GetPrinterIPAddress(BOOL usbCheck, HMODULE ddproc, LPCWSTR printerName, const DEVOPTION* pDevOption, LONG* pUsb,
                         CHAR* address) {
    // The outputs are cleared before the arguments are checked, so after a failure the caller
    // finds 0 and an empty address instead of old values.
    if (pUsb) *pUsb = 0;
    if (address) std::memset(address, 0, kAddressBytes);
    if (!ddproc || !printerName || !pDevOption || !pUsb || !address) return ADDRESS_MISSING_ARGUMENT;
    auto find = reinterpret_cast<PFN_DDGetPrinterIPAddress>(GetProcAddress(ddproc, "DDProc_GetPrinterIPAddress"));
    if (!find) return ADDRESS_NO_EXPORT;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) return ADDRESS_CANNOT_OPEN;
    CHAR found[kAddressBytes] = {};
    DWORD needed = 0;
    LONG result = ADDRESS_NOT_FOUND;
    if (find(printerName, pDevOption, found, sizeof found, &needed)) {
        // The export might fill all 64 bytes, so the last one is forced to zero before the address
        // is handed out.
        found[kAddressBytes - 1] = 0;
        std::memcpy(address, found, kAddressBytes);
        result = ADDRESS_OK;
    } else if (usbCheck && IsNt(6) && IsUsbPrinter(printer)) {
        DWORD status = 0, attributes = 0, jobs = 0;
        result = ADDRESS_OK;
        // If the queue state cannot be read, the result stays ADDRESS_OK and the printer counts as
        // reachable over USB.
        if (GetPrinterQueueState(printer, &status, &attributes, &jobs)) {
            // The first reason that applies is the one reported: a paused printer with a waiting
            // job gives ADDRESS_USB_PAUSED.
            if (!(attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI))
                result = ADDRESS_USB_NO_BIDI;
            else if ((attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) || (status & PRINTER_STATUS_OFFLINE))
                result = ADDRESS_USB_OFFLINE;
            else if (status & PRINTER_STATUS_PAUSED)
                result = ADDRESS_USB_PAUSED;
            else if (jobs)
                result = ADDRESS_USB_JOBS_WAITING;
        }
        // Over USB the address stays empty even though the result is ADDRESS_OK, so callers have
        // to look at pUsb before using the address.
        if (result == ADDRESS_OK) *pUsb = 1;
    }
    ClosePrinter(printer);
    return result;
}

// Each record starts with its length in bytes 0 to 3, then the name in 4 to 35 and the code in 36
// to 39. A record with an empty name ends the list, and names are compared without regard to case.
BOOL FindNamedValue(const BYTE* list, LPCSTR name, LONG* pCode) {
    if (!list || !name || !pCode) return FALSE;
    // The walk stops after 4096 records, so a list without an end record does not keep it going
    // forever.
    for (int guard = 0; guard < 4096; ++guard) {
        DWORD length = 0;
        std::memcpy(&length, list, 4);
        CHAR entry[33] = {};
        std::memcpy(entry, list + 4, 32);
        if (!entry[0]) return FALSE;
        if (lstrcmpiA(entry, name) == 0) {
            std::memcpy(pCode, list + 36, 4);
            return TRUE;
        }
        if (length < 40) return FALSE;  // a length that would not move on ends the walk
        // The length is the distance to the next record, so one of 48 bytes is passed over whole
        // although only its first 40 are read.
        list += length;
    }
    return FALSE;
}

// A handle passed in changes owner: it is closed here whether or not an address was found. The
// printer name is used only when there is no handle.
BOOL WINAPI GetPortDeviceAddress(LPCWSTR printerName, LPSTR address, DWORD* pNeeded, HANDLE* phPrinter) {
    HANDLE printer = phPrinter ? *phPrinter : nullptr;
    // The caller's variable is cleared at once, so the caller does not close the handle again.
    if (phPrinter) *phPrinter = nullptr;
    if (pNeeded) *pNeeded = 0;
    BOOL found = FALSE;
    if (printer) {
        DWORD length = 0;
        found = UduGetAddressForPrinter(printer, TRUE, address, kAddressBytes, &length);
        if (pNeeded) *pNeeded = length;
        ClosePrinter(printer);
    } else if (printerName) {
        DWORD length = 0;
        found = UduGetAddressForPrinterName(printerName, address, kAddressBytes, &length);
        if (pNeeded) *pNeeded = length;
    }
    return found;
}

// Once the device has answered, the block stays with the caller, even if a later step returns an
// error. The caller has to release it through DDProc_DeletePrinterStatus_USB, as
// DeviceOptionRequest does.
LONG QueryUsbDeviceStatus(HMODULE ddproc, HANDLE printer, UsbStatusBlock** block, LONG optionCount,
                          MibOptionItem* options, LONG trayCount, InputTrayStatus* trays) {
    if (block) *block = nullptr;
    if (!ddproc || !block) return OPTION_REQUEST_MISSING_ARGUMENT;
    auto status =
        reinterpret_cast<DDProc_GetPrinterStatus_USB_fn*>(GetProcAddress(ddproc, "DDProc_GetPrinterStatus_USB"));
    auto supported =
        reinterpret_cast<DDProc_IsSupportModel_USB_fn*>(GetProcAddress(ddproc, "DDProc_IsSupportModel_USB"));
    auto readOptions =
        reinterpret_cast<DDProc_OptionRequest_USB_fn*>(GetProcAddress(ddproc, "DDProc_OptionRequest_USB"));
    auto readTrays =
        reinterpret_cast<DDProc_InputTrayStatus_USB_fn*>(GetProcAddress(ddproc, "DDProc_InputTrayStatus_USB"));
    // All four exports must exist before the status job is sent, even if the caller wants neither
    // options nor trays.
    if (!status || !supported || !readOptions || !readTrays) return OPTION_REQUEST_NO_EXPORT;
    // The status job waits up to about five seconds for the port's answer.
    *block = status(printer);
    if (!*block) return OPTION_REQUEST_NO_ANSWER;
    if (!supported(printer, *block)) return OPTION_REQUEST_UNSUPPORTED;
    // A count of 0 or a null array leaves this part out without an error.
    if (optionCount > 0 && options && !readOptions(printer, *block, optionCount, options))
        return OPTION_REQUEST_USB_OPTIONS;
    if (trayCount > 0 && trays && !readTrays(printer, *block, trayCount, trays)) return OPTION_REQUEST_USB_TRAYS;
    return OPTION_REQUEST_OK;
}

// The work is done on a heap copy of DEVOPTION. The option and tray arrays are filled with names,
// the device fills in values, and the values are turned back into table positions in the copy.
LONG DeviceOptionRequest(DWORD requestMask, DWORD familyOverride, LONG usb, LPCSTR address, HMODULE ddproc,
                         LPCWSTR printerName, BOOL readOptions, BOOL readTrays, LONG, LONG, LONG, DEVOPTION* pDevOption,
                         LONG* pOptionsChanged, LONG* pTraysChanged, LONG, LPCSTR community,
                         DeviceQueryWaitInfo* wait) {
    const ModelData* model = ProcModel();
    const DeviceOptionRow* options = ProcDeviceOptionTable();
    if (!ddproc || !printerName || !model || !pDevOption || (readOptions && !options) || (readTrays && !model->pInTray))
        return OPTION_REQUEST_MISSING_ARGUMENT;
    // The positions in this list are the indexes used on f below: 1 deletes the USB block, 3 asks
    // for the library, 6 is the network query and 7 the access check. A new name belongs at the
    // end, together with a larger count.
    const char* names[] = {"DDProc_GetPrinterStatus_USB", "DDProc_DeletePrinterStatus_USB",
                           "DDProc_IsSupportModel_USB",   "DDProc_IsEnableBdcLib",
                           "DDProc_OptionRequest_USB",    "DDProc_InputTrayStatus_USB",
                           "DDProc_GetPrinterInfo_MIB2",  "MIB_IsAccessOK",
                           "DDProc_EntryPaperNameStatus", "DDProc_InfinitePaperStatus",
                           "DDProc_FBPostCardStatus"};
    FARPROC f[11] = {};
    // A library that lacks any one of the eleven is refused before the printer is opened, so there
    // is nothing to release yet.
    for (int i = 0; i < 11; ++i)
        if (!(f[i] = GetProcAddress(ddproc, names[i]))) return OPTION_REQUEST_NO_EXPORT;
    HANDLE printer = nullptr;
    // Full access is requested, so a user with the right to print only gets
    // OPTION_REQUEST_CANNOT_OPEN.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, &all)) return OPTION_REQUEST_CANNOT_OPEN;

    auto* copy = static_cast<DEVOPTION*>(GlobalAlloc(GPTR, sizeof(DEVOPTION)));
    LONG optionCount = 0, trayCount = 0;
    MibOptionItem* optionItems = nullptr;
    InputTrayStatus* trayItems = nullptr;
    UsbStatusBlock* usbBlock = nullptr;
    LONG result = OPTION_REQUEST_OK;
    LONG optionsChanged = 0, traysChanged = 0;
    // The body runs once. Each break leads to the common end, where whatever has been acquired by
    // then is released.
    do {
        if (!copy) {
            result = OPTION_REQUEST_NO_MEMORY;
            break;
        }
        std::memcpy(copy, pDevOption, sizeof(DEVOPTION));
        // The access check needs an address and is therefore left out for USB. Models with
        // SNMP_MIBResend go straight to the query.
        if (!model->SNMP_MIBResend && !usb && !reinterpret_cast<PFN_IsAccessOK>(f[7])(address, community)) {
            result = OPTION_REQUEST_NO_ANSWER;
            break;
        }
        if (readOptions) {
            for (const DeviceOptionRow* r = options; r->szName[0] && optionCount < DEVOPTION_OPTION_MAX; ++r)
                ++optionCount;
            optionItems = optionCount
                              ? static_cast<MibOptionItem*>(GlobalAlloc(GPTR, optionCount * sizeof(MibOptionItem)))
                              : nullptr;
            if (optionCount && !optionItems) {
                result = OPTION_REQUEST_NO_MEMORY;
                break;
            }
            // Item i stands for row i of the option table and for nOptionValue[i]; the loop that
            // takes over the answers relies on this.
            for (LONG i = 0; i < optionCount; ++i) CopyName31(optionItems[i].szOptionName, options[i].szName);
        }
        if (readTrays) {
            trayCount = CountTrays(model);
            trayItems = trayCount
                            ? static_cast<InputTrayStatus*>(GlobalAlloc(GPTR, trayCount * sizeof(InputTrayStatus)))
                            : nullptr;
            if (trayCount && !trayItems) {
                result = OPTION_REQUEST_NO_MEMORY;
                break;
            }
            LONG n = 0;
            for (const InTrayItem* t = model->pInTray; t->szName[0] && n < trayCount; ++t) {
                // The automatic tray is skipped without advancing n, so the slots stay dense: for
                // the order A, automatic, B the slots are A at 0 and B at 1. The tray items and
                // TrayInfo share this numbering.
                if (t->nValue == kAutoTrayCode) continue;
                CopyName31(trayItems[n].szTrayName, t->szName);
                CopyName31(copy->TrayInfo[n].szKey, t->szName);
                copy->TrayInfo[n].nValue = t->nValue;
                ++n;
            }
        }
        if (usb) {
            result = QueryUsbDeviceStatus(ddproc, printer, &usbBlock, optionCount, optionItems, trayCount, trayItems);
        } else if (!reinterpret_cast<PFN_IsEnableBdcLib>(f[3])()) {
            result = OPTION_REQUEST_NO_LIBRARY;
        } else {
            LONG supported = 0;
            const BOOL ok = reinterpret_cast<DDProc_GetPrinterInfo_MIB2_fn*>(f[6])(
                requestMask, familyOverride, address, &supported, optionCount, optionItems, trayCount, trayItems,
                community, wait);
            if (!ok)
                result = OPTION_REQUEST_NO_ANSWER;
            else if (wait && wait->bCheckOnly) {
                // The query only waited for the device to answer; the record stays as it was.
                std::memcpy(copy, pDevOption, sizeof(DEVOPTION));
                // The result is still OPTION_REQUEST_OK here, so the untouched copy is written
                // back and both change flags are reported as 0.
                break;
            } else if (!supported)
                result = OPTION_REQUEST_UNSUPPORTED;
        }
        if (result != OPTION_REQUEST_OK) break;
        for (LONG i = 0; i < optionCount; ++i) {
            const OptionItem* values = options[i].pValues;
            for (LONG j = 0; values && values[j].szName[0]; ++j) {
                // An option the device said nothing about, or answered with a name outside its
                // value list, keeps its present setting.
                if (!optionItems[i].szValueName[0] || lstrcmpiA(values[j].szName, optionItems[i].szValueName) != 0)
                    continue;
                // The position in the value list is stored. If the device names the second value
                // while 0 is selected, the slot becomes 1 and the options count as changed; if 1
                // was already there, nothing is flagged.
                if (copy->nOptionValue[i] != j) {
                    copy->nOptionValue[i] = j;
                    optionsChanged = 1;
                }
                break;
            }
        }
        for (LONG i = 0; i < trayCount && i < DEVOPTION_TRAY_COUNT; ++i)
            if (StoreRequestedTrayMedia(model, GetMediaTypeLists(), &copy->TrayInfo[i], &trayItems[i]))
                traysChanged = 1;
        // The papers registered on the device come along, linked to the trays that hold them.
        if (model->AutoAcquireCustomPaper && model->SetCustomPaper_Device &&
            FetchDeviceCustomPapers(address, community)) {
            // Linking comes before saving, since the tray items live only until the end of this
            // call. A failed fetch of the papers skips both steps and does not alter the result.
            LinkTrayCustomPapers(trayItems, static_cast<DWORD>(trayCount));
            SaveCustomPaperData(printer);
        }
    } while (false);

    // The caller's record and both change flags are written only here, so after an error they hold
    // what they held before the call.
    if (result == OPTION_REQUEST_OK && copy) {
        std::memcpy(pDevOption, copy, sizeof(DEVOPTION));
        if (pOptionsChanged) *pOptionsChanged = optionsChanged;
        if (pTraysChanged) *pTraysChanged = traysChanged;
    }
    // The block was made by the library and goes back to it, while the arrays and the copy came
    // from GlobalAlloc and are freed with GlobalFree.
    if (usbBlock) reinterpret_cast<DDProc_DeletePrinterStatus_USB_fn*>(f[1])(usbBlock);
    if (optionItems) GlobalFree(optionItems);
    if (trayItems) GlobalFree(trayItems);
    if (copy) GlobalFree(copy);
    ClosePrinter(printer);
    return result;
}
