// The network address of the printer device, found from the printer's port: the port monitor's
// transceive answer (or the WSD device entry it names), the port keys of known monitors, a URL or
// share port name, and last the address kept in printer data. Addresses are ANSI text. Compiled into
// the UI core and the device-dependent library, which both find the device from the port.
#pragma once
#include "win/types.h"

// Each answers 1 when an address was found. A found address that does not fit still answers 1: *length
// is then the size needed (bytes, terminator included), the last error ERROR_INSUFFICIENT_BUFFER and
// out is untouched; else *length is the bytes written, terminator included.
BOOL UduGetPortAddress(LPSTR out, LPCWSTR portName, LPCWSTR serverName, DWORD size, DWORD* length);
BOOL UduGetAddressForPrinter(HANDLE printer, BOOL fallback, LPSTR out, DWORD size, DWORD* length);
BOOL UduGetAddressForPrinterName(LPCWSTR printerName, LPSTR out, DWORD size, DWORD* length);

// The parsers, on their own (hosts of at most chars - 1 characters).
// A port name "http://host[:port][/ipp...]" (or https): the host with its port number.
BOOL UduHostFromUrlPort(LPCWSTR portName, LPWSTR host, DWORD chars);
// A port name "\\server\...": the server.
BOOL UduHostFromSharePort(LPCWSTR portName, LPWSTR host, DWORD chars);
// A location URL's host, without port and without the brackets of an IPv6 literal (the system's URL
// cracker where there is one, else the same rule built in).
BOOL UduHostFromLocation(LPCWSTR url, LPWSTR host, DWORD chars);
BOOL UduHostFromLocationBuiltIn(LPCWSTR url, LPWSTR host, DWORD chars);
