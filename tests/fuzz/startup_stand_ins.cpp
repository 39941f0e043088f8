// What the fuzz targets need of the library's start-up, which they leave out (it is DllMain): no hint
// blocks were loaded.
#include "startup/startup.h"

HGLOBAL ConstraintHintBlock(int, BOOL) { return nullptr; }
