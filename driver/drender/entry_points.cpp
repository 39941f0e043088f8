// The library's exports. The graphics entry-point table is not offered yet: QueryFunctionTblPtr
// reports that it has none, so no parent module can drive a device record of this build.
#include "win/errors.h"
#include "win/types.h"

DRVEXPORT ULONG WINAPI QueryFunctionTblPtr(void* table, ULONG count) {
  (void)table;
  (void)count;
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return 0;
}

DRVEXPORT ULONG WINAPI SetChildInfo() { return 0; }
