// The buffered output to the spooler. Small writes gather in the output block and reach WritePrinter a
// block at a time; writes larger than the block go straight through. Once a write to the spooler has
// failed, nothing more is written for the job and every later write and flush reports the failure.
#include <cstring>
#include <string>

#include "rdr_output.h"
#include "win/kernel.h"
#include "win/spooler.h"

namespace {

bool Failed(const RDR_PDEV* pdev) { return (pdev->fJobState & RDR_JOB_OUTPUT_STOPPED) != 0; }

// Hands the bytes to the spooler until all are written or a call fails. A call that reports success
// without taking a byte counts as failed, so the loop always ends.
void WriteAll(RDR_PDEV* pdev, const BYTE* p, DWORD n) {
    while (n > 0 && !Failed(pdev)) {
        DWORD written = 0;
        if (!WritePrinter(pdev->hPrinter, const_cast<BYTE*>(p), n, &written) || written == 0) {
            pdev->fJobState |= RDR_JOB_OUTPUT_STOPPED;
            break;
        }
        if (written > n) written = n;
        p += written;
        n -= written;
        pdev->fJobState |= RDR_JOB_OUTPUT_DONE;
    }
}

}  // namespace

BOOL Rdr_FailJob(RDR_PDEV* pdev, const char* reason) {
    if (pdev) pdev->fJobState |= RDR_JOB_OUTPUT_STOPPED;
    const std::string text =
        std::string("ZELTOR_X: ") + (reason ? reason : "a value the stream cannot carry") + "; the job is stopped\n";
    OutputDebugStringA(text.c_str());
    return FALSE;
}

BOOL Rdr_SpoolFlush(RDR_PDEV* pdev) {
    if (!pdev) return FALSE;
    const DWORD fill = pdev->cbOutFill;
    pdev->cbOutFill = 0;
    if (Failed(pdev)) return FALSE;
    if (fill == 0 || !pdev->pOutBlock) return TRUE;
    if (pdev->bDiscardOutput) {
        pdev->fJobState |= RDR_JOB_OUTPUT_DONE;
        return TRUE;
    }
    WriteAll(pdev, pdev->pOutBlock + RDR_OUT_HEAD, fill);
    return !Failed(pdev);
}

BOOL Rdr_SpoolWrite(RDR_PDEV* pdev, const void* bytes, DWORD length) {
    if (!pdev) return FALSE;
    if (length == 0) return TRUE;
    if (!bytes) return FALSE;
    if (Failed(pdev)) return FALSE;
    const DWORD capacity = pdev->pOutBlock ? pdev->cbOutLimit : 0;
    if (length > capacity) {
        if (pdev->cbOutFill && !Rdr_SpoolFlush(pdev)) return FALSE;
        if (pdev->bDiscardOutput) {
            pdev->fJobState |= RDR_JOB_OUTPUT_DONE;
            return TRUE;
        }
        WriteAll(pdev, static_cast<const BYTE*>(bytes), length);
        return !Failed(pdev);
    }
    if (length + pdev->cbOutFill >= capacity && !Rdr_SpoolFlush(pdev)) return FALSE;
    std::memcpy(pdev->pOutBlock + RDR_OUT_HEAD + pdev->cbOutFill, bytes, length);
    pdev->cbOutFill += length;
    return TRUE;
}
