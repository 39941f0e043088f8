// What the fuzz targets need of the library's start-up, which they leave out (it is DllMain): no hint
// blocks were loaded, and no dialog or device-dependent library was bound.
#include "startup/startup.h"

HGLOBAL ConstraintHintBlock(int, BOOL) { return nullptr; }
HMODULE ProcDialogResourceModule() { return nullptr; }
HMODULE DDProcModule() { return nullptr; }
