// Engine memory for drivers, and the printer data a driver reads through the engine.
#include <cstdlib>
#include <cstring>

#include "win/engine.h"
#include "win/spooler.h"
#include "win/winddi.h"

WINPLAT_API PVOID APIENTRY EngAllocMem(ULONG Flags, ULONG MemSize, ULONG Tag) {
    // A block of 0 bytes is still a distinct block the caller frees.
    const size_t size = MemSize ? MemSize : 1;
    void* p = (Flags & FL_ZERO_MEMORY) ? std::calloc(1, size) : std::malloc(size);
    if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return p;
}

WINPLAT_API VOID APIENTRY EngFreeMem(PVOID Mem) { std::free(Mem); }

WINPLAT_API DWORD APIENTRY EngGetPrinterData(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData,
                                             DWORD cjSize, LPDWORD pcjNeeded) {
    return GetPrinterDataW(hPrinter, pValueName, pType, pData, cjSize, pcjNeeded);
}
