// The USB status list of the device-dependent library (ZELTOR_D) and its entries, which the
// user-interface procedure library binds by name: the record and their types, declared once for both.
#pragma once
#include "win/types.h"

struct MibOptionItem;
struct InputTrayStatus;

struct UsbStatusEntry {
    CHAR szKey[256];
    CHAR szValue[256];
};
struct UsbStatusBlock {
    UsbStatusEntry* pEntries;
#if !(defined(__LP64__) || defined(_WIN64))
    BYTE reserved[4];
#endif
    ULONGLONG nCount;
};
static_assert(sizeof(UsbStatusEntry) == 512 && sizeof(UsbStatusBlock) == 16);

extern "C" {
UsbStatusBlock* WINAPI DDProc_GetPrinterStatus_USB(HANDLE printer);
void WINAPI DDProc_DeletePrinterStatus_USB(UsbStatusBlock* block);
BOOL WINAPI DDProc_IsSupportModel_USB(HANDLE printer, UsbStatusBlock* block);
BOOL WINAPI DDProc_OptionRequest_USB(HANDLE printer, UsbStatusBlock* block, LONG count, MibOptionItem* items);
BOOL WINAPI DDProc_InputTrayStatus_USB(HANDLE printer, UsbStatusBlock* block, LONG count, InputTrayStatus* trays);
}
using DDProc_GetPrinterStatus_USB_fn = decltype(DDProc_GetPrinterStatus_USB);
using DDProc_DeletePrinterStatus_USB_fn = decltype(DDProc_DeletePrinterStatus_USB);
using DDProc_IsSupportModel_USB_fn = decltype(DDProc_IsSupportModel_USB);
using DDProc_OptionRequest_USB_fn = decltype(DDProc_OptionRequest_USB);
using DDProc_InputTrayStatus_USB_fn = decltype(DDProc_InputTrayStatus_USB);
