// What the spooler tells about a job (GetJobW): the job's owner, document and submission time as noted
// when it started, with the printer's own names and the spool file's size. A job is known while it has
// a note or a spool file; a job being written is reported as spooling, a killed job's remains not at all.
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <utility>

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

WINPLAT_API BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  auto h = PrinterOf(hPrinter);
  if (!h) return FALSE;
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  *pcbNeeded = 0;
  if (Level != 1 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
  PrinterRecord rec;
  LONG rc = ReadPrinter(h->keyName, rec);
  if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
  struct stat st;
  bool spooling = false;
  const bool spooled = SpoolFile(rec.name, JobId, st, spooling);
  const DWORD size = !spooled ? 0 : st.st_size > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<DWORD>(st.st_size);
  JobNote note;
  bool noted = false;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = Notes().find({plat::MachineRoot(), {h->keyName, JobId}});
    if (it != Notes().end()) {
      if (SameFile(it->second, spooled, st)) {
        note = it->second;
        noted = true;
      } else {
        Notes().erase(it);  // the note of an earlier job of that number
      }
    }
  }
  if (!noted && !spooled) return Fail(ERROR_INVALID_PARAMETER);
  const std::u16string machine = u"\\\\" + (note.machine.empty() ? plat::sec::ComputerName() : note.machine);
  const std::u16string datatype = rec.datatype.empty() ? std::u16string(u"RAW") : rec.datatype;
  const DWORD status = spooling ? JOB_STATUS_SPOOLING : 0;
  if (Level == 1) {
    return PackRecord<JOB_INFO_1W>(pJob, cbBuf, pcbNeeded, [&](Packer& p, JOB_INFO_1W& j) {
      j.JobId = JobId;
      j.pPrinterName = p.Text(rec.name);
      j.pMachineName = p.Text(machine);
      j.pUserName = TextOrNull(p, note.user);
      j.pDocument = TextOrNull(p, note.document);
      j.pDatatype = p.Text(datatype);
      j.Status = status;
      j.Priority = 1;
      j.Position = 1;
      j.Submitted = note.submitted;
    });
  }
  return PackRecord<JOB_INFO_2W>(pJob, cbBuf, pcbNeeded, [&](Packer& p, JOB_INFO_2W& j) {
    j.JobId = JobId;
    j.pPrinterName = p.Text(rec.name);
    j.pMachineName = p.Text(machine);
    j.pUserName = TextOrNull(p, note.user);
    j.pDocument = TextOrNull(p, note.document);
    j.pNotifyName = TextOrNull(p, note.user);
    j.pDatatype = p.Text(datatype);
    j.pPrintProcessor = TextOrNull(p, rec.processor);
    j.pParameters = TextOrNull(p, rec.parameters);
    j.pDriverName = TextOrNull(p, rec.driver);
    j.Status = status;
    j.Priority = 1;
    j.Position = 1;
    j.Size = size;
    j.Submitted = note.submitted;
  });
}
