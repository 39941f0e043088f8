// The one entry point of the outside print-notification library (ZELTOR_N) that the user-interface
// core calls at the start of a job, bound by name: its type, declared once for the library and the caller.
#pragma once
#include "win/types.h"

// The job's identifier and the printer's name; the library's own answer.
extern "C" LONG BdcSetNotifyPrint(LPCSTR jobId, LPCSTR printerName);
using BdcSetNotifyPrint_fn = decltype(BdcSetNotifyPrint);
