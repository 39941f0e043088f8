// A library without a process entry; it uses the platform so that it has a dependency with exports.
#include "win/kernel.h"

DRVEXPORT DWORD TestlibC_Value() { return GetTickCount() * 0 + 7; }
