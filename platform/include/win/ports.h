// Ports of the spooler and the transceive interface of their monitors.
#pragma once
#include "win/spooler.h"

#define ERROR_UNKNOWN_PORT 1796L

// Port records of levels 1 and 2.
#define PORT_TYPE_WRITE 0x0001
#define PORT_TYPE_READ 0x0002
#define PORT_TYPE_REDIRECTED 0x0004
#define PORT_TYPE_NET_ATTACHED 0x0008
struct PORT_INFO_1W {
    LPWSTR pName;
};
struct PORT_INFO_2W {
    LPWSTR pPortName;
    LPWSTR pMonitorName;
    LPWSTR pDescription;
    DWORD fPortType;
    DWORD Reserved;
};
WINPLAT_API BOOL WINAPI EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                                   LPDWORD pcReturned);
// On a handle opened as "[\\server\],XcvPort <port>": the monitor's answer for pszDataName in
// *pdwStatus (ERROR_SUCCESS, ERROR_INSUFFICIENT_BUFFER with the size in *pcbOutputNeeded, or
// ERROR_NOT_SUPPORTED for data the port does not have).
WINPLAT_API BOOL WINAPI XcvDataW(HANDLE hXcv, PCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData,
                                 PBYTE pOutputData, DWORD cbOutputData, PDWORD pcbOutputNeeded, PDWORD pdwStatus);
// Not Windows; for the host tools and tests. Registers a port of a monitor with its type and the values
// its monitor answers through XcvDataW ("IPAddress", "DeviceID"; NULL for none). A port of the "USB
// Monitor" comes with the USB printing device that the plug-and-play manager lists for it
// (enumerator "USBPRINT", its device key naming the port as "PortName"; win/setupapi.h).
WINPLAT_API BOOL WINAPI PlatAddPort(const WCHAR* name, const WCHAR* monitor, DWORD type, const WCHAR* ipAddress,
                                    const WCHAR* deviceId);

// Not Windows; for the host tools and tests. The port's component: a library (host path) that plays the
// device side of the port. After a job on a printer of that port is delivered to its spool file, the
// spooler loads the library and calls its export
//   BOOL PortComponentEndJob(LPCWSTR portName, LPCWSTR jobFile, LPCWSTR configuration)
// with the spool file's host path and the configuration text given here; then frees it. NULL library
// removes the component. The port must exist (ERROR_UNKNOWN_PORT).
typedef BOOL (*PFN_PortComponentEndJob)(LPCWSTR portName, LPCWSTR jobFile, LPCWSTR configuration);
WINPLAT_API BOOL WINAPI PlatSetPortComponent(const WCHAR* port, const WCHAR* library, const WCHAR* configuration);
