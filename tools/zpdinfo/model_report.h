// The reports of zpdinfo --model and --constraints: what the driver's loaders build from a file.
#pragma once
#include "win/types.h"

struct ZpdFile;

// Prints the model data built from file; 0 on success, 1 when no model data could be built.
int PrintModelReport(ZpdFile* file, const char* name);
// Loads the constraint data file at path and prints its header and records; 0, or 1 when the
// file did not load.
int PrintConstraintReport(LPCWSTR path, const char* name);
