// Jobs on printer handles: StartDocPrinterW opens a spool file in the machine root, WritePrinter
// appends to it, EndDocPrinter closes it and AbortPrinter removes it. Job state is kept per handle
// object, so a closed handle's job is dropped with it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

#include "internal.h"
#include "printer_store.h"

using namespace plat::spool;

namespace {

struct Job {
  DWORD id = 0;
  int fd = -1;
  std::string path;
  DWORD pages = 0;
  bool pageOpen = false;
  ~Job() {
    if (fd >= 0) close(fd);
  }
};

std::mutex g_lock;
// Keyed by the handle object: an expired key is a closed handle whose job is dropped.
std::map<std::weak_ptr<PrinterHandle>, std::shared_ptr<Job>, std::owner_less<std::weak_ptr<PrinterHandle>>>& Jobs() {
  static auto* jobs =
      new std::map<std::weak_ptr<PrinterHandle>, std::shared_ptr<Job>, std::owner_less<std::weak_ptr<PrinterHandle>>>();
  return *jobs;
}
DWORD g_writeBudget = 0xFFFFFFFFu;  // bytes WritePrinter may still take (test hook)

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

void Prune() {
  for (auto it = Jobs().begin(); it != Jobs().end();)
    it = it->first.expired() ? Jobs().erase(it) : std::next(it);
}

// A printer name as one folder name: nothing in it can leave the spool folder.
std::string FolderOf(std::u16string_view printerName) {
  std::string out;
  for (char16_t c : KeyNameOf(printerName)) {
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                       c == u' ' || c == u'-' || c == u'_' || c == u',' || c == u'.';
    out += plain ? static_cast<char>(c) : '_';
  }
  if (out.empty() || out == "." || out == "..") out = "_";
  return out;
}

std::string SpoolFolder(std::u16string_view printerName) {
  return plat::MachineRoot() + "/spool/" + FolderOf(printerName);
}

std::string SpoolFile(std::u16string_view printerName, DWORD id) {
  return SpoolFolder(printerName) + "/" + std::to_string(id) + ".spl";
}

std::shared_ptr<Job> JobOf(const std::shared_ptr<PrinterHandle>& h) {
  auto it = Jobs().find(h);
  return it == Jobs().end() ? nullptr : it->second;
}

}  // namespace

WINPLAT_API DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  auto h = PrinterOf(hPrinter);
  if (!h) return 0;
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!pDocInfo) return Fail(ERROR_INVALID_PARAMETER);
  DOC_INFO_1W info;
  std::memcpy(&info, pDocInfo, sizeof info);
  if (info.pOutputFile && *info.pOutputFile) return Fail(ERROR_NOT_SUPPORTED);
  PrinterRecord rec;
  LONG rc = ReadPrinter(h->keyName, rec);
  if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
  std::unique_lock<std::mutex> lock(g_lock);
  Prune();
  if (JobOf(h)) return Fail(ERROR_INVALID_PRINTER_STATE);
  const std::string folder = SpoolFolder(rec.name);
  plat::MakeDirs(plat::MachineRoot() + "/spool");
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return Fail(ERROR_ACCESS_DENIED);
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  auto job = std::make_shared<Job>();
  // The next free number of the printer's folder; the file is made anew, never reused.
  for (DWORD id = 1; id < 0x7FFFFFFF && job->fd < 0; ++id) {
    const std::string path = SpoolFile(rec.name, id);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      job->fd = fd;
      job->id = id;
      job->path = path;
    } else if (errno != EEXIST) {
      return Fail(ERROR_ACCESS_DENIED);
    }
  }
  if (job->fd < 0) return Fail(ERROR_ACCESS_DENIED);
  Jobs()[h] = job;
  lock.unlock();
  // The job's owner and document, as GetJobW reports them.
  PlatNoteJob(hPrinter, job->id, info.pDocName);
  SetLastError(ERROR_SUCCESS);
  return job->id;
}

WINPLAT_API BOOL WINAPI StartPagePrinter(HANDLE hPrinter) {
  auto h = PrinterOf(hPrinter);
  if (!h) return FALSE;
  std::lock_guard<std::mutex> lock(g_lock);
  auto job = JobOf(h);
  if (!job) return Fail(ERROR_INVALID_PRINTER_STATE);
  job->pageOpen = true;
  return TRUE;
}

WINPLAT_API BOOL WINAPI EndPagePrinter(HANDLE hPrinter) {
  auto h = PrinterOf(hPrinter);
  if (!h) return FALSE;
  std::lock_guard<std::mutex> lock(g_lock);
  auto job = JobOf(h);
  if (!job || !job->pageOpen) return Fail(ERROR_INVALID_PRINTER_STATE);
  job->pageOpen = false;
  ++job->pages;
  return TRUE;
}

WINPLAT_API BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  if (pcWritten) *pcWritten = 0;
  auto h = PrinterOf(hPrinter);
  if (!h) return FALSE;
  if (!pcWritten || (!pBuf && cbBuf)) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(g_lock);
  auto job = JobOf(h);
  if (!job) return Fail(ERROR_INVALID_PRINTER_STATE);
  if (cbBuf && g_writeBudget == 0) return Fail(ERROR_WRITE_FAULT);
  const DWORD take = cbBuf < g_writeBudget ? cbBuf : g_writeBudget;
  const char* p = static_cast<const char*>(pBuf);
  DWORD done = 0;
  while (done < take) {
    const ssize_t n = write(job->fd, p + done, take - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *pcWritten = done;
      return Fail(ERROR_WRITE_FAULT);
    }
    done += static_cast<DWORD>(n);
  }
  if (g_writeBudget != 0xFFFFFFFFu) g_writeBudget -= done;
  *pcWritten = done;
  return TRUE;
}

WINPLAT_API BOOL WINAPI EndDocPrinter(HANDLE hPrinter) {
  auto h = PrinterOf(hPrinter);
  if (!h) return FALSE;
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = Jobs().find(h);
  if (it == Jobs().end()) return Fail(ERROR_INVALID_PRINTER_STATE);
  const bool ok = fsync(it->second->fd) == 0 || errno == EINVAL;
  Jobs().erase(it);
  return ok ? TRUE : Fail(ERROR_WRITE_FAULT);
}

WINPLAT_API BOOL WINAPI AbortPrinter(HANDLE hPrinter) {
  auto h = PrinterOf(hPrinter);
  if (!h) return FALSE;
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = Jobs().find(h);
  if (it == Jobs().end()) return Fail(ERROR_INVALID_PRINTER_STATE);
  unlink(it->second->path.c_str());
  Jobs().erase(it);
  return TRUE;
}

WINPLAT_API void WINAPI PlatFailWritePrinterAfter(DWORD bytes) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_writeBudget = bytes;
}

WINPLAT_API DWORD WINAPI PlatGetSpoolFileName(LPCWSTR printerName, DWORD jobId, LPWSTR buffer, DWORD size) {
  if (!printerName || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string path = plat::FromUtf8(SpoolFile(printerName, jobId));
  if (path.size() + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(path.begin(), path.end(), buffer);
  buffer[path.size()] = 0;
  return static_cast<DWORD>(path.size());
}
