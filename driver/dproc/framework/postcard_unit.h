// The postcard unit's device query of a sheet (once, at the first page's start-up) and the paper
// check over the sheet's own records.
#pragma once
#include "win/types.h"

struct DEVOPTION;
struct FrameworkWorkArea;
struct OEMDEV;

// Asks the device (USB status list, else the network query with the printer's read community) and
// then checks the papers; an unreachable device refuses with reason 344.
void UpdatePostcardUnit(HWND hDlg, const void* session);
// The paper check with the session's settings and custom paper lists.
void CheckFullBleedPostcard(const void* session);
// The two device queries; the USB status list stays in the work area (pUsbStatus).
void ReadPostcardUnitUsb(FrameworkWorkArea* w, HANDLE printer, OEMDEV* o);
void ReadPostcardUnitNetwork(FrameworkWorkArea* w, LPCSTR address, OEMDEV* o, LPCSTR community);

// The device address of a printer: 0 when the device can be reached (an address found, *pUsb 0; or a
// ready USB printer, *pUsb 1 and no address). 1 an argument missing, 2 the device-dependent library
// lacks its address export, 3 the printer cannot be opened, 4 no address; a USB printer with
// bidirectional support off 5, offline 6, paused 7, jobs waiting 8. `address` holds 64 bytes.
LONG GetPrinterIPAddress(BOOL usbCheck, HMODULE ddproc, LPCWSTR printerName, const DEVOPTION* pDevOption, LONG* pUsb,
                         CHAR* address);
// The probe through the device-dependent library's address export and the USB queue; the answer of
// GetPrinterIPAddress until the device configuration pages bring their own.
LONG ProbePrinterIPAddress(BOOL usbCheck, HMODULE ddproc, LPCWSTR printerName, const DEVOPTION* pDevOption,
                           LONG* pUsb, CHAR* address);
