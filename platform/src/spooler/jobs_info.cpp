// What the spooler tells about a job (GetJobW) and a printer's queue (EnumJobsW): the job's owner, document and
// submission time as noted when it started, with the printer's own names and the spool file's size. A job is known
// while it has a note or a spool file; a job being written is reported as spooling, a killed job's remains not at all.
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "../security/identity.h"
#include "internal.h"
#include "printer_store.h"
#include "win/kernel.h"

using namespace plat::spool;

namespace {

// What was noted of a job, and which spool file it belongs to: a job number that comes free (its spool
// file removed) and is given again never inherits the earlier job's owner.
struct JobNote {
    std::u16string user;
    std::u16string machine;  // the client that sent the job; empty: this computer
    std::u16string document;
    SYSTEMTIME submitted{};
    bool spooled = false;
    dev_t device = 0;
    ino_t inode = 0;
};

// Keyed by machine root, printer key and job number.
using NoteKey = std::pair<std::string, std::pair<std::u16string, DWORD>>;
std::mutex g_lock;
std::map<NoteKey, JobNote>& Notes() {
    static auto* notes = new std::map<NoteKey, JobNote>();
    return *notes;
}

BOOL Fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

// The job's spool file, finished or being written; false when there is none.
bool SpoolFile(const std::u16string& printerName, DWORD id, struct stat& st, bool& spooling) {
    return JobFile(printerName, id, st, spooling);
}

bool SameFile(const JobNote& note, bool spooled, const struct stat& st) {
    if (note.spooled != spooled) return false;
    return !spooled || (note.device == st.st_dev && note.inode == st.st_ino);
}

// Null for an empty text, as the spooler reports a missing one.
LPWSTR TextOrNull(Packer& p, const std::u16string& s) { return s.empty() ? nullptr : p.Text(s); }

// What is told of one job; false when the printer has no such job.
struct JobView {
    DWORD id = 0;
    JobNote note;
    DWORD size = 0;
    bool spooling = false;
};

bool ViewJob(const std::u16string& keyName, const PrinterRecord& rec, DWORD id, JobView& out) {
    struct stat st;
    const bool spooled = SpoolFile(rec.name, id, st, out.spooling);
    out.id = id;
    out.size = !spooled ? 0 : st.st_size > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<DWORD>(st.st_size);
    bool noted = false;
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = Notes().find({plat::MachineRoot(), {keyName, id}});
    if (it != Notes().end()) {
        if (SameFile(it->second, spooled, st)) {
            out.note = it->second;
            noted = true;
        } else {
            Notes().erase(it);  // the note of an earlier job of that number
        }
    }
    return noted || spooled;
}

std::u16string MachineOf(const JobNote& note) {
    return u"\\\\" + (note.machine.empty() ? plat::sec::ComputerName() : note.machine);
}
std::u16string DatatypeOf(const PrinterRecord& rec) {
    return rec.datatype.empty() ? std::u16string(u"RAW") : rec.datatype;
}

// The fields both levels have, in the order their texts are packed.
template <class Info>
void FillNames(Packer& p, Info& j, const PrinterRecord& rec, const JobView& v) {
    j.JobId = v.id;
    j.pPrinterName = p.Text(rec.name);
    j.pMachineName = p.Text(MachineOf(v.note));
    j.pUserName = TextOrNull(p, v.note.user);
    j.pDocument = TextOrNull(p, v.note.document);
}
template <class Info>
void FillState(Info& j, const JobView& v, DWORD position) {
    j.Status = v.spooling ? JOB_STATUS_SPOOLING : 0;
    j.Priority = 1;
    j.Position = position;
    j.Submitted = v.note.submitted;
}

void Fill(Packer& p, JOB_INFO_1W& j, const PrinterRecord& rec, const JobView& v, DWORD position) {
    FillNames(p, j, rec, v);
    j.pDatatype = p.Text(DatatypeOf(rec));
    FillState(j, v, position);
}

void Fill(Packer& p, JOB_INFO_2W& j, const PrinterRecord& rec, const JobView& v, DWORD position) {
    FillNames(p, j, rec, v);
    j.pNotifyName = TextOrNull(p, v.note.user);
    j.pDatatype = p.Text(DatatypeOf(rec));
    j.pPrintProcessor = TextOrNull(p, rec.processor);
    j.pParameters = TextOrNull(p, rec.parameters);
    j.pDriverName = TextOrNull(p, rec.driver);
    FillState(j, v, position);
    j.Size = v.size;
}

// Lays out the records of the jobs, with their texts after all of them.
template <class Record>
BOOL PackJobs(LPBYTE out, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned, const PrinterRecord& rec,
              const std::vector<JobView>& views, DWORD firstPosition) {
    const size_t records = views.size() * sizeof(Record);
    auto lay = [&](Packer& p, std::vector<Record>& recs) {
        for (size_t i = 0; i < views.size(); ++i)
            Fill(p, recs[i], rec, views[i], firstPosition + static_cast<DWORD>(i));
    };
    std::vector<Record> recs(views.size());
    Packer measure(nullptr, 0, records);
    lay(measure, recs);
    *pcbNeeded = measure.Needed();
    if (cbBuf < measure.Needed() || (!out && measure.Needed())) return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (records) {
        std::vector<Record> placed(views.size());
        Packer write(out, cbBuf, records);
        lay(write, placed);
        std::memcpy(out, placed.data(), records);
    }
    *pcReturned = static_cast<DWORD>(views.size());
    return TRUE;
}

}  // namespace

WINPLAT_API BOOL WINAPI PlatNoteJob(HANDLE hPrinter, DWORD JobId, LPCWSTR pDocument) {
    return PlatNoteJobFrom(hPrinter, JobId, pDocument, nullptr);
}

WINPLAT_API BOOL WINAPI PlatNoteJobFrom(HANDLE hPrinter, DWORD JobId, LPCWSTR pDocument, LPCWSTR pMachineName) {
    auto h = PrinterOf(hPrinter);
    if (!h) return FALSE;
    if (JobId == 0) return Fail(ERROR_INVALID_PARAMETER);
    PrinterRecord rec;
    LONG rc = ReadPrinter(h->keyName, rec);
    if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
    JobNote note;
    note.user = plat::sec::EffectiveUser().name;
    if (pDocument) note.document.assign(pDocument, plat::WideLength(pDocument));
    if (pMachineName) {
        while (*pMachineName == u'\\') ++pMachineName;
        note.machine.assign(pMachineName, plat::WideLength(pMachineName));
    }
    GetSystemTime(&note.submitted);
    struct stat st;
    bool spooling = false;
    note.spooled = SpoolFile(rec.name, JobId, st, spooling);
    if (note.spooled) note.device = st.st_dev, note.inode = st.st_ino;
    std::lock_guard<std::mutex> hold(g_lock);
    Notes()[{plat::MachineRoot(), {h->keyName, JobId}}] = std::move(note);
    return TRUE;
}

WINPLAT_API BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                                LPDWORD pcbNeeded) {
    auto h = PrinterOf(hPrinter);
    if (!h) return FALSE;
    if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    *pcbNeeded = 0;
    if (Level != 1 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
    PrinterRecord rec;
    LONG rc = ReadPrinter(h->keyName, rec);
    if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
    JobView view;
    if (!ViewJob(h->keyName, rec, JobId, view)) return Fail(ERROR_INVALID_PARAMETER);
    if (Level == 1)
        return PackRecord<JOB_INFO_1W>(pJob, cbBuf, pcbNeeded,
                                       [&](Packer& p, JOB_INFO_1W& j) { Fill(p, j, rec, view, 1); });
    return PackRecord<JOB_INFO_2W>(pJob, cbBuf, pcbNeeded,
                                   [&](Packer& p, JOB_INFO_2W& j) { Fill(p, j, rec, view, 1); });
}

WINPLAT_API BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                                  LPDWORD pcbNeeded, LPDWORD pcReturned) {
    auto h = PrinterOf(hPrinter);
    if (!h) return FALSE;
    if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
    *pcbNeeded = 0;
    *pcReturned = 0;
    if (Level != 1 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
    PrinterRecord rec;
    LONG rc = ReadPrinter(h->keyName, rec);
    if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
    std::vector<JobView> views;
    try {
        const std::vector<DWORD> queue = QueuedJobs(rec.name);
        for (size_t at = FirstJob; at < queue.size() && views.size() < NoJobs; ++at) {
            JobView v;
            if (ViewJob(h->keyName, rec, queue[at], v)) views.push_back(std::move(v));
        }
    } catch (const std::bad_alloc&) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    const DWORD first = FirstJob + 1;
    if (Level == 1) return PackJobs<JOB_INFO_1W>(pJob, cbBuf, pcbNeeded, pcReturned, rec, views, first);
    return PackJobs<JOB_INFO_2W>(pJob, cbBuf, pcbNeeded, pcReturned, rec, views, first);
}
