// The driver job identifier and date of a job, and the print notification of the outside library.
//
// The identifier's machine part is "ACDE48" and six hexadecimal digits from the system's random source;
// no network adapter address is looked up: it is not needed to tell jobs apart, and it would send a
// private hardware address in every job header.
#include "udc_events.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <random>

#include "print_notify_entry.h"
#include "udc_job_dc.h"
#include "win/codepage.h"
#include "win/kernel.h"
#include "win/spooler.h"
#include "win/sync.h"

namespace {

// Runs under the module lock when there is one (there is none before the library attached).
class ModuleLockHold {
public:
    ModuleLockHold() : lock_(UdcModuleLock()) {
        if (lock_) EnterCriticalSection(lock_);
    }
    ~ModuleLockHold() {
        if (lock_) LeaveCriticalSection(lock_);
    }
    ModuleLockHold(const ModuleLockHold&) = delete;
    ModuleLockHold& operator=(const ModuleLockHold&) = delete;

private:
    CRITICAL_SECTION* lock_;
};

}  // namespace

void UduMakeRandomAdapterId(CHAR (&out)[13]) {
    std::random_device source;
    const unsigned value = static_cast<unsigned>(source()) & 0xFFFFFFu;
    std::snprintf(out, sizeof out, "ACDE48%06X", value);
}

void UduFormatTimePart(const SYSTEMTIME& t, CHAR (&out)[15]) {
    std::snprintf(out, sizeof out, "%02X%02X%02X%02X%02X%04X", t.wMonth & 0xFFu, t.wDay & 0xFFu, t.wHour & 0xFFu,
                  t.wMinute & 0xFFu, t.wSecond & 0xFFu, t.wMilliseconds & 0xFFFFu);
}

BOOL UduMakeJobId(CHAR (&out)[27]) {
    std::memset(out, 0, sizeof out);
    CHAR machine[13];
    CHAR time[15];
    UduMakeRandomAdapterId(machine);
    SYSTEMTIME now{};
    GetSystemTime(&now);
    UduFormatTimePart(now, time);
    std::memcpy(out, machine, 12);
    std::memcpy(out + 12, time, 14);
    return TRUE;
}

BOOL UduSendJobId(HDC hdc, UduJobValues* job) {
    CHAR id[27];
    {
        ModuleLockHold hold;
        if (!UduMakeJobId(id)) return TRUE;
    }
    UduSetCurrentJobId(id);
    if (job) {
        std::memcpy(job->jobId, id, sizeof id);
        job->hasJobId = TRUE;
    }
    UduEscape(hdc, 0x30007, id, sizeof id);
    return TRUE;
}

BOOL UduSendJobDate(HDC hdc) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    CHAR date[9] = {};
    std::snprintf(date, sizeof date, "%04d%02d%02d", now.wYear % 10000, now.wMonth % 100, now.wDay % 100);
    UduEscape(hdc, 0x30011, date, sizeof date);
    return TRUE;
}

LONG UduNotifyPrint(HANDLE printer, const UduJobValues* job) {
    DWORD need = 0;
    GetPrinterW(printer, 1, nullptr, 0, &need);
    if (!need) return 0;
    std::unique_ptr<BYTE[]> info(new (std::nothrow) BYTE[need]);
    if (!info || !GetPrinterW(printer, 1, info.get(), need, &need)) return 0;
    const auto* p1 = reinterpret_cast<const PRINTER_INFO_1W*>(info.get());
    CHAR name[MAX_PATH] = {};
    if (!p1->pName || !WideCharToMultiByte(CP_ACP, 0, p1->pName, -1, name, MAX_PATH - 1, nullptr, nullptr)) return 0;
    name[MAX_PATH - 1] = 0;
    // The job's own identifier: another job started meanwhile in this process does not change it.
    CHAR id[27];
    if (job && job->hasJobId)
        std::memcpy(id, job->jobId, sizeof id);
    else
        UduCurrentJobId(id);
    HMODULE library = UduJob().LoadStepLibrary(u"ZELTOR_N.DLL");
    if (!library) return 0;
    LONG result = 0;
    if (auto notify = reinterpret_cast<BdcSetNotifyPrint_fn*>(UduJob().StepProc(library, "BdcSetNotifyPrint")))
        result = notify(id, name);
    UduJob().FreeStepLibrary(library);
    return result;
}
