// A stand-in for the print-notification library: BdcSetNotifyPrint appends one line "<job id> <printer>"
// to the file that ZELTOR_NOTIFY_LOG names, and answers 1.
#include <cstdio>
#include <cstdlib>

#include "print_notify_entry.h"

#define NOTIFY_EXPORT extern "C" __attribute__((visibility("default")))

NOTIFY_EXPORT LONG BdcSetNotifyPrint(LPCSTR jobId, LPCSTR printerName) {
    const char* path = std::getenv("ZELTOR_NOTIFY_LOG");
    if (!path || !*path) return 1;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s %s\n", jobId ? jobId : "(null)", printerName ? printerName : "(null)");
        std::fclose(f);
    }
    return 1;
}
