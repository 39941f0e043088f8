// Jobs on printer handles. StartDocPrinterW chooses where the job's bytes go: the file the caller
// names (pOutputFile), else the file the printer's port names ("C:\out\job.prn"; the port "FILE:"
// names none and needs pOutputFile), else a new spool file <root>/spool/<printer>/<id>.spl.
// WritePrinter appends, EndDocPrinter delivers the job and AbortPrinter removes what it wrote.
// Every job is written whole: into a temporary file that EndDocPrinter renames to its name, so a
// file of that name is always a finished job and an existing file is replaced only by one. A spool
// job is written as <id>.spooling, locked by its writer until it has its <id>.spl name (given under the
// folder's lock, never over another file), so a job whose process was killed is told from one being
// written (and removed by the next job of the printer); a
// named file's temporary beside it (".~<pid>-<n>.spooling") is removed by a later job in that folder
// once its process is gone. A job with a failed write is never delivered. Job state is kept per
// handle object, so a closed handle's job is dropped with it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include "../kernel/kernel_internal.h"
#include "internal.h"
#include "printer_store.h"
#include "win/modules.h"
#include "win/ports.h"

using namespace plat::spool;

namespace {

struct Job {
    DWORD id = 0;
    std::string root, folder;  // machine root and spool folder name its number belongs to
    int dirFd = -1;            // the folder of the file being written
    int fd = -1;
    std::string writing;     // name of that file in dirFd
    std::string target;      // name it takes at the end
    bool spool = false;      // a spool file (else a named file)
    bool failed = false;     // a write failed: the job is not delivered
    bool cancelled = false;  // SetJobW cancelled it
    DWORD pages = 0;
    bool pageOpen = false;
    std::u16string printer, port;  // for the port's component at the end
    ~Job() {
        // A job dropped without EndDocPrinter leaves no temporary behind. The name goes while the file is
        // still locked: once unlocked, the number may be another job's.
        if (!writing.empty() && dirFd >= 0) unlinkat(dirFd, writing.c_str(), 0);
        if (fd >= 0) close(fd);
        if (dirFd >= 0) close(dirFd);
    }
};

std::mutex g_lock;
// Keyed by the handle object: an expired key is a closed handle whose job is dropped.
std::map<std::weak_ptr<PrinterHandle>, std::shared_ptr<Job>, std::owner_less<std::weak_ptr<PrinterHandle>>>& Jobs() {
    static auto* jobs = new std::map<std::weak_ptr<PrinterHandle>, std::shared_ptr<Job>,
                                     std::owner_less<std::weak_ptr<PrinterHandle>>>();
    return *jobs;
}
DWORD g_writeBudget = 0xFFFFFFFFu;  // bytes WritePrinter may still take (test hook)

BOOL Fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

void Prune() {
    for (auto it = Jobs().begin(); it != Jobs().end();) it = it->first.expired() ? Jobs().erase(it) : std::next(it);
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

std::string SpoolName(DWORD id) { return std::to_string(id) + ".spl"; }
std::string SpoolingName(DWORD id) { return std::to_string(id) + ".spooling"; }
constexpr char kSpoolingSuffix[] = ".spooling";

bool EndsWith(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// The file of a job being written, opened without following a link; -1 when absent.
int OpenWritten(int dirFd, const std::string& name) {
    return openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// True when nobody holds the lock of the open spooling file: its writer is gone.
bool Abandoned(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
    flock(fd, LOCK_UN);
    return true;
}

// Calls `each` with the name of every entry of the folder open as dirFd (that descriptor stays open).
template <class F>
void ForEachEntry(int dirFd, F each) {
    const int dup = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = dup >= 0 ? fdopendir(dup) : nullptr;
    if (!d) {
        if (dup >= 0) close(dup);
        return;
    }
    while (dirent* e = readdir(d)) each(std::string(e->d_name));
    closedir(d);
}

// Removes the spooling files of killed jobs from the printer's spool folder (its lock held).
void SweepSpoolFolder(int spoolDir) {
    ForEachEntry(spoolDir, [spoolDir](const std::string& name) {
        if (!EndsWith(name, kSpoolingSuffix)) return;
        const int fd = OpenWritten(spoolDir, name);
        if (fd < 0) return;
        if (Abandoned(fd)) unlinkat(spoolDir, name.c_str(), 0);
        close(fd);
    });
}

// Removes temporaries ".~<pid>-<n>.spooling" that killed processes left in an output file's folder.
void SweepOutputFolder(int dirFd) {
    ForEachEntry(dirFd, [dirFd](const std::string& name) {
        if (name.rfind(".~", 0) != 0 || !EndsWith(name, kSpoolingSuffix)) return;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + 2, &end, 10);
        if (end == name.c_str() + 2 || *end != '-') return;
        struct stat st;
        if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            plat::ProcessGone(pid))
            unlinkat(dirFd, name.c_str(), 0);
    });
}

// Holds the lock of a printer's spool folder: numbering and sweeping are one process at a time.
class FolderLock {
public:
    explicit FolderLock(int dirFd) {
        fd_ = openat(dirFd, ".lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
    }
    ~FolderLock() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

std::string SpoolFile(std::u16string_view printerName, DWORD id) {
    return SpoolFolder(printerName) + "/" + SpoolName(id);
}

std::shared_ptr<Job> JobOf(const std::shared_ptr<PrinterHandle>& h) {
    auto it = Jobs().find(h);
    return it == Jobs().end() ? nullptr : it->second;
}

int CreateExclusive(int dirFd, const std::string& name) {
    return openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// The printer's spool folder, made when missing (readable only by its owner); -1 when it is not
// a plain folder.
int OpenSpoolFolder(const std::u16string& printerName) {
    const std::string root = plat::MachineRoot();
    if (!plat::MachineRootUsable(root)) return -1;
    if (mkdir((root + "/spool").c_str(), 0700) != 0 && errno != EEXIST) return -1;
    const std::string folder = SpoolFolder(printerName);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The port "FILE:" asks the application for the file; a port that is a drive path is the file.
bool IsFileQueryPort(const std::u16string& port) {
    if (port.size() != 5) return false;
    for (size_t i = 0; i < 4; ++i)
        if ((port[i] | 0x20) != u"file"[i]) return false;
    return port[4] == u':';
}

bool IsDrivePath(std::u16string_view p) {
    return p.size() >= 3 && ((p[0] | 0x20) >= u'a' && (p[0] | 0x20) <= u'z') && p[1] == u':' &&
           (p[2] == u'\\' || p[2] == u'/');
}

// Opens the folder of an output file given as a Windows drive path under the machine root, and
// names the file in it. Every folder on the way is opened without following links and ".." is
// refused, so the file cannot lie outside the root; a file already there must be a plain file (a
// link or a folder is never replaced). An error code, or ERROR_SUCCESS.
DWORD OpenOutputFolder(std::u16string_view winPath, int& dirFd, std::string& name) {
    dirFd = -1;
    if (!IsDrivePath(winPath) || winPath.back() == u'\\' || winPath.back() == u'/') return ERROR_INVALID_NAME;
    for (char16_t c : winPath.substr(3))
        if (c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*')
            return ERROR_INVALID_NAME;
    const std::string drive = std::string("drive_") + static_cast<char>(winPath[0] | 0x20);
    const std::string root = plat::MachineRoot();
    const std::string host = plat::HostPath(winPath);
    const std::string prefix = root + "/" + drive + "/";
    if (host.compare(0, prefix.size(), prefix) != 0) return ERROR_INVALID_NAME;
    std::vector<std::string> parts;
    for (size_t at = prefix.size(); at <= host.size();) {
        size_t end = host.find('/', at);
        if (end == std::string::npos) end = host.size();
        const std::string part = host.substr(at, end - at);
        if (part == "..") return ERROR_ACCESS_DENIED;
        if (!part.empty() && part != ".") parts.push_back(part);
        at = end + 1;
    }
    if (parts.empty()) return ERROR_INVALID_NAME;
    plat::MakeDirs(root + "/" + drive);  // a drive's top folder always exists
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ERROR_PATH_NOT_FOUND;
    parts.insert(parts.begin(), drive);
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const int next = openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int err = errno;
            struct stat st;
            const bool link = fstatat(fd, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            close(fd);
            if (link || err == ELOOP) return ERROR_ACCESS_DENIED;
            return err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
        }
        close(fd);
        fd = next;
    }
    name = parts.back();
    struct stat st;
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? !S_ISREG(st.st_mode) : errno != ENOENT) {
        close(fd);
        return ERROR_ACCESS_DENIED;
    }
    dirFd = fd;
    return ERROR_SUCCESS;
}

// Makes the job's temporary file beside its output file.
DWORD CreateTemporary(Job& job) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    for (int attempt = 0; attempt < 16; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, ".~%ld-%012llx.spooling", static_cast<long>(getpid()),
                      static_cast<unsigned long long>(rng() & 0xFFFFFFFFFFFFull));
        job.fd = CreateExclusive(job.dirFd, name);
        if (job.fd >= 0) {
            job.writing = name;
            return ERROR_SUCCESS;
        }
        if (errno != EEXIST) return plat::ErrorFromErrno(errno, job.target);
    }
    return ERROR_ACCESS_DENIED;
}

bool Held(const Job& job, DWORD id) {
    for (const auto& entry : Jobs()) {
        const Job& other = *entry.second;
        if (other.id == id && other.root == job.root && other.folder == job.folder) return true;
    }
    return false;
}

// The next free number of the printer: no spool file or spooling file has it and no open job holds
// it. A spool job makes its file anew, never reusing one, and locks it while it writes.
DWORD Number(Job& job, int spoolDir) {
    FolderLock lock(spoolDir);
    if (!lock.ok()) return ERROR_ACCESS_DENIED;
    SweepSpoolFolder(spoolDir);
    for (DWORD id = 1; id < 0x7FFFFFFF; ++id) {
        if (Held(job, id)) continue;
        struct stat st;
        if (fstatat(spoolDir, SpoolName(id).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
        if (errno != ENOENT) return ERROR_ACCESS_DENIED;
        const std::string name = SpoolingName(id);
        if (job.spool) {
            const int fd = CreateExclusive(spoolDir, name);
            if (fd < 0) {
                if (errno == EEXIST) continue;
                return ERROR_ACCESS_DENIED;
            }
            // Waits: another process's look at the queue (QueuedJobs, JobFile) may hold a shared lock on the
            // new file for the instant of its probe. Sweeps, which keep a lock, take the folder's lock first.
            int locked;
            while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {}
            if (locked != 0) {
                close(fd);
                unlinkat(spoolDir, name.c_str(), 0);
                return ERROR_ACCESS_DENIED;
            }
            job.dirFd = dup(spoolDir);
            if (job.dirFd < 0) {
                close(fd);
                unlinkat(spoolDir, name.c_str(), 0);
                return ERROR_ACCESS_DENIED;
            }
            job.fd = fd;
            job.writing = name;
            job.target = SpoolName(id);
        } else if (fstatat(spoolDir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            continue;
        }
        job.id = id;
        return ERROR_SUCCESS;
    }
    return ERROR_ACCESS_DENIED;
}

// Removes what the job wrote: the name first, while the spooling file is still locked, so that no
// other job's file of the same name can be the one removed.
void Discard(Job& job) {
    if (!job.writing.empty()) unlinkat(job.dirFd, job.writing.c_str(), 0);
    job.writing.clear();
    if (job.fd >= 0) close(job.fd);
    job.fd = -1;
}

// Gives the file `from` the name `to` in the folder, never replacing a file that has it.
bool RenameNoReplace(int dirFd, const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
    if (renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // A file system without the flag: a second link, which fails where the name is taken.
    if (linkat(dirFd, from, dirFd, to, 0) != 0) return false;
    unlinkat(dirFd, from, 0);
    return true;
}

// Puts the finished job in place: on disk, and for a named file renamed over the old one. A spool file
// takes its number's name under the folder's lock and while its writer still holds it locked, so no
// other job's sweep can take it for a killed job's leftover, and it never replaces another job's file.
bool Deliver(Job& job) {
    if (job.failed) {
        Discard(job);
        return false;
    }
    const bool synced = fsync(job.fd) == 0 || errno == EINVAL;
    if (!synced) {
        Discard(job);
        return false;
    }
    bool named;
    if (job.spool) {
        FolderLock lock(job.dirFd);
        named = lock.ok() && RenameNoReplace(job.dirFd, job.writing.c_str(), job.target.c_str());
    } else {
        named = renameat(job.dirFd, job.writing.c_str(), job.dirFd, job.target.c_str()) == 0;
    }
    if (!named) {
        Discard(job);
        return false;
    }
    job.writing.clear();
    const bool closed = close(job.fd) == 0;
    job.fd = -1;
    fsync(job.dirFd);
    if (!closed) {
        // Written but not known whole: the job is not delivered.
        unlinkat(job.dirFd, job.target.c_str(), 0);
        return false;
    }
    return true;
}

}  // namespace

WINPLAT_API DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
    auto h = PrinterOf(hPrinter);
    if (!h) return 0;
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (!pDocInfo) return Fail(ERROR_INVALID_PARAMETER);
    DOC_INFO_1W info;
    std::memcpy(&info, pDocInfo, sizeof info);
    PrinterRecord rec;
    LONG rc = ReadPrinter(h->keyName, rec);
    if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
    std::u16string output;
    if (info.pOutputFile && *info.pOutputFile) {
        output.assign(info.pOutputFile, plat::WideLength(info.pOutputFile));
    } else if (IsFileQueryPort(rec.port)) {
        return Fail(ERROR_INVALID_PARAMETER);  // the port prints to a file, but no file was named
    } else if (IsDrivePath(rec.port)) {
        output = rec.port;
    }
    std::unique_lock<std::mutex> lock(g_lock);
    Prune();
    if (JobOf(h)) return Fail(ERROR_INVALID_PRINTER_STATE);
    auto job = std::make_shared<Job>();
    job->root = plat::MachineRoot();
    job->folder = FolderOf(rec.name);
    job->spool = output.empty();
    job->printer = rec.name;
    job->port = rec.port;
    if (!output.empty()) {
        DWORD err = OpenOutputFolder(output, job->dirFd, job->target);
        if (err == ERROR_SUCCESS) {
            SweepOutputFolder(job->dirFd);
            err = CreateTemporary(*job);
        }
        if (err != ERROR_SUCCESS) return Fail(err);
    }
    const int spoolDir = OpenSpoolFolder(rec.name);
    if (spoolDir < 0) return Fail(ERROR_ACCESS_DENIED);
    const DWORD err = Number(*job, spoolDir);
    close(spoolDir);
    if (err != ERROR_SUCCESS) return Fail(err);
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
    if (cbBuf && g_writeBudget == 0) {
        job->failed = true;
        return Fail(ERROR_WRITE_FAULT);
    }
    const DWORD take = cbBuf < g_writeBudget ? cbBuf : g_writeBudget;
    const char* p = static_cast<const char*>(pBuf);
    DWORD done = 0;
    while (done < take) {
        const ssize_t n = write(job->fd, p + done, take - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *pcWritten = done;
            job->failed = true;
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
    std::unique_lock<std::mutex> lock(g_lock);
    auto it = Jobs().find(h);
    if (it == Jobs().end()) return Fail(ERROR_INVALID_PRINTER_STATE);
    const bool cancelled = it->second->cancelled;
    const bool ok = Deliver(*it->second);
    const std::shared_ptr<Job> job = it->second;
    Jobs().erase(it);
    lock.unlock();
    if (!ok) return Fail(cancelled ? ERROR_PRINT_CANCELLED : ERROR_WRITE_FAULT);
    // The port's component reads the delivered job, as the device behind the port would.
    std::u16string library, configuration;
    if (job->spool && PortComponent(job->port, library, configuration)) {
        const std::u16string file = plat::FromUtf8(SpoolFile(job->printer, job->id));
        if (HMODULE lib = LoadLibraryW(library.c_str())) {
            if (auto end = reinterpret_cast<PFN_PortComponentEndJob>(GetProcAddress(lib, "PortComponentEndJob")))
                end(job->port.c_str(), file.c_str(), configuration.c_str());
            FreeLibrary(lib);
        }
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

WINPLAT_API BOOL WINAPI AbortPrinter(HANDLE hPrinter) {
    auto h = PrinterOf(hPrinter);
    if (!h) return FALSE;
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = Jobs().find(h);
    if (it == Jobs().end()) return Fail(ERROR_INVALID_PRINTER_STATE);
    Discard(*it->second);
    Jobs().erase(it);
    return TRUE;
}

WINPLAT_API BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
    auto h = PrinterOf(hPrinter);
    if (!h) return FALSE;
    if (Level != 0 || pJob) return Fail(ERROR_INVALID_LEVEL);
    if (Command != JOB_CONTROL_CANCEL && Command != JOB_CONTROL_DELETE) return Fail(ERROR_INVALID_PARAMETER);
    PrinterRecord rec;
    const LONG rc = ReadPrinter(h->keyName, rec);
    if (rc != ERROR_SUCCESS) return Fail(static_cast<DWORD>(rc));
    const std::string folder = FolderOf(rec.name);
    std::lock_guard<std::mutex> lock(g_lock);
    Prune();
    for (auto& entry : Jobs()) {
        Job& job = *entry.second;
        if (job.id != JobId || job.folder != folder) continue;
        // The writer goes on writing into nothing: a cancelled job is never delivered.
        job.failed = true;
        job.cancelled = true;
        return TRUE;
    }
    return Fail(ERROR_INVALID_PARAMETER);
}

WINPLAT_API void WINAPI PlatFailWritePrinterAfter(DWORD bytes) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_writeBudget = bytes;
}

bool plat::spool::JobFile(std::u16string_view printerName, DWORD id, struct stat& st, bool& spooling) {
    spooling = false;
    if (id == 0) return false;
    const std::string folder = SpoolFolder(printerName);
    if (lstat((folder + "/" + SpoolName(id)).c_str(), &st) == 0 && S_ISREG(st.st_mode)) return true;
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return false;
    const int fd = OpenWritten(dir, SpoolingName(id));
    close(dir);
    if (fd < 0) return false;
    // A writer holds the lock: the job is being written. Without one it is a killed job's remains.
    spooling = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_SH | LOCK_NB) != 0;
    close(fd);
    return spooling;
}

std::vector<DWORD> plat::spool::QueuedJobs(std::u16string_view printerName) {
    std::vector<DWORD> ids;
    {
        // This process's jobs, a job printed to a file among them (it has no spooling file).
        std::lock_guard<std::mutex> lock(g_lock);
        const std::string root = plat::MachineRoot(), folder = FolderOf(printerName);
        for (const auto& entry : Jobs())
            if (!entry.first.expired() && entry.second->root == root && entry.second->folder == folder)
                ids.push_back(entry.second->id);
    }
    // Every process's spool jobs: a spooling file whose writer holds its lock.
    const int dir = open(SpoolFolder(printerName).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir >= 0) {
        ForEachEntry(dir, [&](const std::string& name) {
            if (!EndsWith(name, kSpoolingSuffix) || name[0] < '1' || name[0] > '9') return;
            char* end = nullptr;
            const unsigned long id = std::strtoul(name.c_str(), &end, 10);
            if (std::string(end) != kSpoolingSuffix || id >= 0x7FFFFFFF) return;
            const int fd = OpenWritten(dir, name);
            if (fd < 0) return;
            struct stat st;
            if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_SH | LOCK_NB) != 0)
                ids.push_back(static_cast<DWORD>(id));
            close(fd);
        });
        close(dir);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

WINPLAT_API DWORD WINAPI PlatGetSpoolFileName(LPCWSTR printerName, DWORD jobId, LPWSTR buffer, DWORD size) {
    if (!printerName || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A job this process is writing is still under its spooling name.
    std::string file = SpoolFile(printerName, jobId);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        const std::string root = plat::MachineRoot(), folder = FolderOf(printerName);
        for (const auto& entry : Jobs()) {
            const Job& job = *entry.second;
            if (!entry.first.expired() && job.spool && job.id == jobId && job.root == root && job.folder == folder &&
                !job.writing.empty())
                file = SpoolFolder(printerName) + "/" + job.writing;
        }
    }
    const std::u16string path = plat::FromUtf8(file);
    if (path.size() + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(path.begin(), path.end(), buffer);
    buffer[path.size()] = 0;
    return static_cast<DWORD>(path.size());
}
