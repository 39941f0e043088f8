// What the fuzz targets need of the library's start-up, which they leave out (it is DllMain): no hint
// blocks were loaded, and no dialog or device-dependent library was bound.
#include "startup/startup.h"

HGLOBAL ConstraintHintBlock(int, BOOL) { return nullptr; }
HMODULE ProcDialogResourceModule() { return nullptr; }
HMODULE DDProcModule() { return nullptr; }

// The pages and the device probes are left out too: no control is on My Tab, and no printer has a
// device address.
#include "devconfig/devconfig.h"
#include "startup/standins.h"
BOOL IsMyTabItemAvailable(int, const void*) { return FALSE; }
BOOL GetMyTabClonePlacement(HWND, int, RECT*) { return FALSE; }
LONG GetPrinterIPAddress(BOOL, HMODULE, LPCWSTR, const DEVOPTION*, LONG* pUsb, CHAR* address) {
  if (pUsb) *pUsb = 0;
  if (address) address[0] = 0;
  return 1;
}
