// The report of zpdinfo --texts: the display texts, built-in lists and message texts that the
// user-interface procedure library loads from a model-data file.
#pragma once
#include "win/types.h"

// Runs the library's loader on the file at path and prints every display-text table, built-in list
// and message pool entry; 0 on success, 1 when no model data could be built.
int PrintTextsReport(LPCWSTR path, const char* name);
