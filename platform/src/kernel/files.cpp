// File handles over host file descriptors.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "handles.h"
#include "internal.h"
#include "kernel_internal.h"
#include "win/files.h"
#include "win/memory.h"

namespace plat {
namespace {

// Implements Windows file handles, file pointers and read-only file mappings on top of Linux
// descriptors. CreateFileW turns access and disposition into open flags, registers the open in a
// table of share modes shared by the process, and hands out a FileObject; the other calls look
// that object up and work on its descriptor. Letting go of the last reference undoes the
// registration and closes the descriptor. A mapping is a copy of the file's bytes in memory, not a
// kernel mapping: the recent-files cache, mapping handles and views share ownership of it, with
// the cache and the view table behind one lock.
constexpr DWORD kReadRights = GENERIC_READ | GENERIC_ALL | FILE_READ_DATA;
// An open that asks for none of the rights in these two masks gets neither canRead nor canWrite,
// but can still ask for size, type or path.
constexpr DWORD kWriteRights = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA;

// Sharing is enforced between the handles of this process: an open that the share modes of the handles
// already open (or its own share mode) do not allow fails with ERROR_SHARING_VIOLATION, as on Windows.
struct OpenUse {
    // What this open does with the file; del is set for DELETE access as well as for
    // delete-on-close.
    bool read, write, del;
    // What this open lets the others do, as FILE_SHARE_ bits.
    DWORD share;
};
using FileId = std::pair<dev_t, ino_t>;
// Guards the table in Uses(); its two users, TryAddUse and RemoveUse, take it themselves.
std::mutex g_shareLock;
std::multimap<FileId, OpenUse>& Uses() {
    // Never deleted, so the table is still there if a file object is destroyed late, while the
    // process is exiting. The key is device and inode, so different paths to one file meet in the
    // same entries.
    static auto* uses = new std::multimap<FileId, OpenUse>();
    return *uses;
}

bool TryAddUse(const FileId& id, const OpenUse& use) {
    std::lock_guard<std::mutex> lock(g_shareLock);
    // An open that only queries conflicts with nothing, in either direction. It is still recorded,
    // so that RemoveUse finds an entry for every registered object.
    bool queryOnly = !use.read && !use.write && !use.del;
    if (!queryOnly) {
        auto range = Uses().equal_range(id);
        for (auto it = range.first; it != range.second; ++it) {
            const OpenUse& other = it->second;
            if (!other.read && !other.write && !other.del) continue;
            // The test runs both ways: the new open needs the consent of each earlier one, and its
            // own share mode must allow what they already do. If a reader shares only reading, a
            // new writer is refused whatever it shares; a new reader with share mode 0 is refused
            // because the first one is already reading.
            if ((use.read && !(other.share & FILE_SHARE_READ)) || (use.write && !(other.share & FILE_SHARE_WRITE)) ||
                (use.del && !(other.share & FILE_SHARE_DELETE)) || (other.read && !(use.share & FILE_SHARE_READ)) ||
                (other.write && !(use.share & FILE_SHARE_WRITE)) || (other.del && !(use.share & FILE_SHARE_DELETE)))
                return false;
        }
    }
    // Added under the same lock as the check, so two conflicting opens cannot both pass.
    Uses().emplace(id, use);
    return true;
}

void RemoveUse(const FileId& id, const OpenUse& use) {
    std::lock_guard<std::mutex> lock(g_shareLock);
    auto range = Uses().equal_range(id);
    for (auto it = range.first; it != range.second; ++it) {
        const OpenUse& u = it->second;
        // Entries with equal values are interchangeable, so removing any one of them is right, but
        // only one may go per closed handle.
        if (u.read == use.read && u.write == use.write && u.del == use.del && u.share == use.share) {
            Uses().erase(it);
            return;
        }
    }
}

struct FileObject : KernelObject {
    int fd = -1;
    // The resolved host path, used for delete-on-close, for error translation and by
    // GetFinalPathNameByHandleW. It is not updated if the file is renamed.
    std::string path;
    bool canRead = false, canWrite = false, deleteOnClose = false;
    FileId id{};
    OpenUse use{};
    // True once TryAddUse has accepted the open. Without it, the destructor of a refused open
    // could remove the equal entry of another handle.
    bool registered = false;

    HandleKind kind() const override { return HandleKind::File; }
    // The descriptor lives until the last user lets go, so a call running in another thread while the
    // handle is closed never reads a reused descriptor.
    ~FileObject() override {
        // The descriptor is closed last: while it is open the inode number cannot be given to a
        // new file, so the entry removed just before surely belongs to this one.
        if (deleteOnClose && !path.empty()) unlink(path.c_str());
        if (registered) RemoveUse(id, use);
        if (fd >= 0) close(fd);
    }
};

// Sets the last error itself, so callers only return their own failure value. The returned pointer
// keeps the object alive for the whole call, even if the handle is closed meanwhile.
std::shared_ptr<FileObject> GetFile(HANDLE h) {
    auto file = GetHandleAs<FileObject>(h, HandleKind::File);
    if (!file) SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

bool IsPseudoHandle(HANDLE h) {
    auto v = reinterpret_cast<LONG_PTR>(h);
    return v == -1 || v == -2;  // the current process and the current thread
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Moves the descriptor's offset; false (with the last error set) when the result would be negative.
bool Seek(FileObject& file, LONGLONG distance, DWORD method, LONGLONG& result) {
    int whence = method == FILE_BEGIN     ? SEEK_SET
                 : method == FILE_CURRENT ? SEEK_CUR
                 : method == FILE_END     ? SEEK_END
                                          : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The start is worked out first so the result can be checked before the descriptor moves; a
    // refused request leaves the position alone.
    off_t base = 0;
    if (whence == SEEK_CUR) {
        base = lseek(file.fd, 0, SEEK_CUR);
    } else if (whence == SEEK_END) {
        struct stat st;
        base = fstat(file.fd, &st) == 0 ? st.st_size : -1;
    }
    if (base < 0) {
        SetLastError(ErrorFromErrno(errno, file.path));
        return false;
    }
    // The second test is written as a subtraction so that it cannot overflow itself. From position
    // 10, a distance of -11 is a negative seek, and a distance of INT64_MAX is refused as a bad
    // parameter. A position past the end of the file is allowed.
    if ((distance < 0 && base + distance < 0) || (distance > 0 && base > INT64_MAX - distance)) {
        SetLastError(distance < 0 ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER);
        return false;
    }
    off_t target = base + distance;
    if (lseek(file.fd, target, SEEK_SET) < 0) {
        SetLastError(ErrorFromErrno(errno, file.path));
        return false;
    }
    result = target;
    return true;
}

// FILE_FLAG_OPEN_REPARSE_POINT: opens a host path without following a link anywhere on the way below the
// machine root (below "/" for a path outside it, the working folder for a relative one); ".." is refused
// and only a plain file is opened, so a path from outside input cannot be turned elsewhere. -1 with errno.
int OpenNoFollow(const std::string& path, int flags, mode_t mode) {
    const std::string root = MachineRoot();
    // The slash after the root is required, so with a root of "/x/r" the path "/x/rest/f" does not
    // count as below it.
    const bool underRoot = !root.empty() && path.size() > root.size() && path[root.size()] == '/' &&
                           path.compare(0, root.size(), root) == 0;
    const bool absolute = !path.empty() && path[0] == '/';
    const std::string base = underRoot ? root : std::string(1, absolute ? '/' : '.');
    size_t at = underRoot ? root.size() + 1 : absolute ? 1 : 0;
    std::vector<std::string> parts;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(at, end - at);
        // Refused even where it would stay inside, as in "a/../b", so the walk below only ever
        // goes down.
        if (part == "..") {
            errno = EACCES;
            return -1;
        }
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        at = end + 1;
    }
    // Nothing is left to open when the path names only the base folder, such as "/" or ".".
    if (parts.empty()) {
        errno = EISDIR;
        return -1;
    }
    // Reports a link as EACCES however the failed open described it; a link where a folder was
    // asked for can give ENOTDIR instead of ELOOP, so the entry itself is looked at. Other errors
    // are passed on unchanged through errno.
    auto linkOrFail = [](int dir, const std::string& name, int err) {
        struct stat st;
        const bool link = fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        errno = link || err == ELOOP ? EACCES : err;
        return -1;
    };
    // Links in the base path itself are followed; only what comes after it is checked part by
    // part.
    int dir = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -1;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        // Each folder is opened relative to the descriptor of the one before. Once a folder is
        // open, renaming it or putting a link in its place no longer affects the rest of the walk.
        const int next = openat(dir, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            linkOrFail(dir, parts[i], errno);
            // Closing may change errno, so the value the caller is to see is saved and put back.
            const int err = errno;
            close(dir);
            errno = err;
            return -1;
        }
        close(dir);
        dir = next;
    }
    // Not blocking, so that a pipe or device put in the file's place is refused rather than waited on.
    int fd = openat(dir, parts.back().c_str(), flags | O_NOFOLLOW | O_NONBLOCK, mode);
    if (fd < 0) linkOrFail(dir, parts.back(), errno);
    const int err = errno;
    close(dir);
    if (fd < 0) {
        errno = err;
        return -1;
    }
    struct stat st;
    // The kind is checked on the open descriptor and so concerns the very file that will be used,
    // whatever happens to its name.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    // O_NONBLOCK was needed only for the open itself and is taken off again before the descriptor
    // is handed out.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// ---- read-only file views ----

// A file's bytes as read once, for as long as a view or the cache of recent files holds them.
using Image = std::shared_ptr<const std::vector<BYTE>>;

// What tells a file's contents apart: a file rewritten in place changes its size or times; one replaced
// by another has another inode.
struct Stamp {
    dev_t dev;
    ino_t ino;
    off_t size;
    // Both are in nanoseconds since 1970. ctime also catches a rewrite after which the
    // modification time was set back, since programs cannot set it in the ordinary way.
    long long mtime, ctime;
    bool operator==(const Stamp&) const = default;
};

// Holds the bytes, not the file, so the file handle may be closed while the mapping stays in use.
struct MappingObject : KernelObject {
    Image image;
    HandleKind kind() const override { return HandleKind::Mapping; }
};

constexpr size_t kKeptImages = 8;
// Offsets of views must be multiples of this, 64 KiB as on Windows.
constexpr size_t kViewGranularity = 64 * 1024;
// Guards both KeptImages() and Views(). It is not held while a file is read.
std::mutex g_viewLock;
// The last files read, newest first; each stays while the process maps it again and again.
std::vector<std::pair<Stamp, Image>>& KeptImages() {
    static auto* kept = new std::vector<std::pair<Stamp, Image>>();
    return *kept;
}
// Start of each view -> the image it keeps, once for every view made there.
std::multimap<const void*, Image>& Views() {
    static auto* views = new std::multimap<const void*, Image>();
    return *views;
}

// Reads exactly as many bytes as the stamp says; anything appended since is left out. pread does
// not move the descriptor's position, so the caller's file pointer stays where it was.
Image ReadImage(int fd, const Stamp& stamp) {
    auto bytes = std::make_shared<std::vector<BYTE>>(static_cast<size_t>(stamp.size));
    size_t done = 0;
    while (done < bytes->size()) {
        const ssize_t n = pread(fd, bytes->data() + done, bytes->size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return nullptr;  // failed, or the file was cut while it was read
        done += static_cast<size_t>(n);
    }
    return bytes;
}

}  // namespace
}  // namespace plat

using namespace plat;

WINPLAT_API HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect,
                                             DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName) {
    // Only unnamed, read-only mappings are offered.
    if (flProtect != PAGE_READONLY || lpName) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto file = GetFile(hFile);
    if (!file) return nullptr;
    if (!file->canRead) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    struct stat st {};
    if (fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // An empty file cannot be mapped, as on Windows. This also means an image has at least one
    // byte.
    if (st.st_size == 0) {
        SetLastError(ERROR_FILE_INVALID);
        return nullptr;
    }
    // Joins the two halves: high 1 and low 0 ask for 4294967296 bytes. A maximum of 0 passes the
    // check below and stands for the file's size.
    const unsigned long long maximum = (static_cast<unsigned long long>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
    // Larger than the file would grow it, which a read-only mapping cannot; larger than memory holds fails.
    if (maximum > static_cast<unsigned long long>(st.st_size) ||
        static_cast<unsigned long long>(st.st_size) > PTRDIFF_MAX / 2) {
        SetLastError(maximum > static_cast<unsigned long long>(st.st_size) ? ERROR_ACCESS_DENIED
                                                                           : ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const Stamp stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
                      st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
    // A match is taken out of the list here and put back at the front further down, which keeps
    // the list in order of last use.
    Image image;
    {
        std::lock_guard<std::mutex> lock(g_viewLock);
        auto& kept = KeptImages();
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (it->first == stamp) {
                image = it->second;
                kept.erase(it);
                break;
            }
    }
    // Reading happens without the lock, so a slow disk does not hold up other mappings. Two
    // threads may then read the same file at once; each gets a valid image, and the later one
    // replaces the earlier in the list.
    if (!image) image = ReadImage(file->fd, stamp);
    if (!image) {
        SetLastError(ERROR_READ_FAULT);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(g_viewLock);
        auto& kept = KeptImages();
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (it->first.dev == stamp.dev && it->first.ino == stamp.ino) {
                kept.erase(it);  // an older state of the same file
                break;
            }
        kept.insert(kept.begin(), {stamp, image});
        // Dropping the oldest entry gives up only the list's own reference; mappings and views
        // that still use the image keep it alive.
        if (kept.size() > kKeptImages) kept.pop_back();
    }
    auto mapping = std::make_shared<MappingObject>();
    mapping->image = std::move(image);
    return AddHandle(mapping);
}

WINPLAT_API LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                        DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
    auto mapping = GetHandleAs<MappingObject>(hFileMappingObject, HandleKind::Mapping);
    if (!mapping) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (dwDesiredAccess != FILE_MAP_READ) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const unsigned long long offset = (static_cast<unsigned long long>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
    const size_t size = mapping->image->size();
    // The offset is tested before the subtraction, which would otherwise wrap round. In a file of
    // 100000 bytes, offset 65536 leaves 34464 that may be asked for. A length of 0 passes as well
    // and gives the rest of the file.
    if (offset % kViewGranularity != 0 || offset >= size || dwNumberOfBytesToMap > size - offset) {
        SetLastError(offset % kViewGranularity != 0 ? ERROR_MAPPED_ALIGNMENT : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const void* start = mapping->image->data() + offset;
    std::lock_guard<std::mutex> lock(g_viewLock);
    // Each view holds its own reference to the image, so it stays valid after the mapping handle
    // is closed. Mapping the same place twice adds two entries, and each needs its own unmap.
    Views().emplace(start, mapping->image);
    // The bytes are shared with the cache and with other views of the file, so callers must not
    // write through this pointer.
    return const_cast<void*>(start);
}

WINPLAT_API BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress) {
    Image released;  // let go outside the lock
    std::lock_guard<std::mutex> lock(g_viewLock);
    // Only the exact address returned by MapViewOfFile is found, not one inside the view. If
    // several views start there, one entry is removed, and it does not matter which.
    auto it = Views().find(lpBaseAddress);
    if (it == Views().end()) return Fail(ERROR_INVALID_ADDRESS);
    // Locals are destroyed in reverse order, so the lock is released before this reference goes.
    // If it was the last, freeing a large image does not keep other threads waiting.
    released = std::move(it->second);
    Views().erase(it);
    return TRUE;
}

WINPLAT_API HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                      LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                      HANDLE) {
    if (!lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (!*lpFileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    bool wantRead = (dwDesiredAccess & kReadRights) != 0;
    bool wantWrite = (dwDesiredAccess & kWriteRights) != 0;
    bool deleteOnClose = (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    // Valid dispositions lie between CREATE_NEW and TRUNCATE_EXISTING. Truncating an existing file
    // also needs write access, so without it the request is refused before anything is opened.
    if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING ||
        (dwCreationDisposition == TRUNCATE_EXISTING && !wantWrite)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }

    std::string asked = MapPath(lpFileName);
    std::string path = ResolveCase(asked);
    struct stat st;
    // stat follows links, so a dangling link counts as not existing. CREATE_NEW adds an lstat to
    // refuse that case too, because the name is taken.
    bool existed = stat(path.c_str(), &st) == 0;
    if (dwCreationDisposition == CREATE_NEW && (existed || lstat(path.c_str(), &st) == 0)) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }

    int flags = O_CLOEXEC | (wantRead && wantWrite ? O_RDWR : wantWrite ? O_WRONLY : O_RDONLY);
    // Append-only rights write at the end whatever the file pointer says, as on Windows.
    if ((dwDesiredAccess & kWriteRights) == FILE_APPEND_DATA) flags |= O_APPEND;
    switch (dwCreationDisposition) {
        case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;  // O_EXCL never follows a link
        case CREATE_ALWAYS:
        case OPEN_ALWAYS: flags |= O_CREAT; break;
        default: break;
    }
    // A temporary file is its creator's alone.
    const mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_TEMPORARY) ? 0600 : 0644;
    const bool noFollow = (dwFlagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT) != 0;
    int fd = noFollow ? OpenNoFollow(path, flags, mode) : open(path.c_str(), flags, mode);
    // A query needs no read permission on Windows. If the host denies a plain open, O_PATH gives a
    // descriptor that serves for fstat but not for reading the data.
    if (fd < 0 && errno == EACCES && !wantRead && !wantWrite && !noFollow) fd = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        DWORD error = ErrorFromErrno(errno, path);
        if (error == ERROR_FILE_EXISTS && dwCreationDisposition != CREATE_NEW) error = ERROR_ACCESS_DENIED;
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    bool created = !existed && (flags & O_CREAT);
    // st is filled again from the descriptor, so the file id, the kind and later checks describe
    // what was really opened, not what had the name earlier. A folder may be opened only with
    // FILE_FLAG_BACKUP_SEMANTICS.
    if (fstat(fd, &st) != 0 || (S_ISDIR(st.st_mode) && !(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS))) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }

    auto file = std::make_shared<FileObject>();
    // From here on the object owns the descriptor; the returns below must not close it themselves.
    file->fd = fd;
    file->path = path;
    file->canRead = wantRead;
    file->canWrite = wantWrite;
    file->id = {st.st_dev, st.st_ino};
    file->use = {wantRead, wantWrite, deleteOnClose || (dwDesiredAccess & DELETE) != 0, dwShareMode};
    if (!TryAddUse(file->id, file->use)) {
        if (created) unlink(path.c_str());
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;  // the object closes the descriptor
    }
    file->registered = true;
    // Truncation waits until sharing allowed the open, so a refused open never destroys the content.
    if (existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING) &&
        S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
        SetLastError(ErrorFromErrno(errno, path));
        return INVALID_HANDLE_VALUE;
    }
    // Set only after the last failing return. Earlier, a refused open would delete the file when
    // the object is destroyed.
    file->deleteOnClose = deleteOnClose;
    // A temporary file its creator does not let others delete stays locked while open, so that another
    // process's DeleteFileW refuses it while it lives and takes it once its creator is gone.
    if (created && (dwFlagsAndAttributes & FILE_ATTRIBUTE_TEMPORARY) && !(dwShareMode & FILE_SHARE_DELETE))
        flock(fd, LOCK_EX | LOCK_NB);
    HANDLE h = AddHandle(file);
    // Success also sets the last error: for these two dispositions it is how a caller learns
    // whether the file was there before or is new.
    SetLastError(existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS)
                     ? ERROR_ALREADY_EXISTS
                     : ERROR_SUCCESS);
    return h;
}

WINPLAT_API DWORD WINAPI GetFinalPathNameByHandleW(HANDLE hFile, LPWSTR lpszFilePath, DWORD cchFilePath, DWORD) {
    auto file = GetFile(hFile);
    if (!file) return 0;
    if (file->path.empty()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const std::u16string path = FromUtf8(file->path);
    const size_t n = path.size();
    // Follows the Windows count: the needed size with the NUL if the buffer is too small, else the
    // length without it. A path of 10 characters needs a buffer of 11.
    if (!lpszFilePath || cchFilePath <= n) return static_cast<DWORD>(n + 1);
    for (size_t i = 0; i < n; ++i) lpszFilePath[i] = path[i];
    lpszFilePath[n] = 0;
    return static_cast<DWORD>(n);
}

WINPLAT_API BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                                 LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
    auto file = GetFile(hFile);
    if (!file) return FALSE;
    if (!file->canRead) return Fail(ERROR_ACCESS_DENIED);
    if (!lpBuffer && nNumberOfBytesToRead) return Fail(ERROR_INVALID_PARAMETER);
    // -1 means reading at the file pointer; an OVERLAPPED supplies its own offset, and the read
    // still finishes before the call returns.
    off_t offset = -1;
    if (lpOverlapped)
        offset = static_cast<off_t>((static_cast<ULONGLONG>(lpOverlapped->OffsetHigh) << 32) | lpOverlapped->Offset);
    auto* p = static_cast<char*>(lpBuffer);
    DWORD done = 0;
    // A disk file reads the whole request unless the end comes first.
    while (done < nNumberOfBytesToRead) {
        ssize_t n = offset >= 0 ? pread(file->fd, p + done, nNumberOfBytesToRead - done, offset + done)
                                : read(file->fd, p + done, nNumberOfBytesToRead - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
            return Fail(errno == EISDIR ? ERROR_INVALID_FUNCTION : ERROR_READ_FAULT);
        }
        // The end of the file is not an error. With 60 bytes left and 100 asked for, the call
        // succeeds and reports 60; the next one succeeds and reports 0.
        if (n == 0) break;
        done += static_cast<DWORD>(n);
    }
    if (offset >= 0) {
        // pread leaves the position alone, but a synchronous Windows handle moves on after such a
        // read, so the pointer is set behind the last byte read.
        lseek(file->fd, offset + done, SEEK_SET);
        lpOverlapped->InternalHigh = done;
    }
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
    return TRUE;
}

WINPLAT_API BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                  LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
    auto file = GetFile(hFile);
    if (!file) return FALSE;
    if (!file->canWrite) return Fail(ERROR_ACCESS_DENIED);
    if (!lpBuffer && nNumberOfBytesToWrite) return Fail(ERROR_INVALID_PARAMETER);
    off_t offset = -1;
    if (lpOverlapped)
        offset = static_cast<off_t>((static_cast<ULONGLONG>(lpOverlapped->OffsetHigh) << 32) | lpOverlapped->Offset);
    const auto* p = static_cast<const char*>(lpBuffer);
    DWORD done = 0;
    // Short writes are continued until the whole request is written. On failure the count still
    // tells how much reached the file before the error.
    while (done < nNumberOfBytesToWrite) {
        ssize_t n = offset >= 0 ? pwrite(file->fd, p + done, nNumberOfBytesToWrite - done, offset + done)
                                : write(file->fd, p + done, nNumberOfBytesToWrite - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing sets no errno, so it is handled as a full disk instead of
            // being tried forever.
            int err = n < 0 ? errno : ENOSPC;
            if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
            return Fail(err == ENOSPC || err == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
        }
        done += static_cast<DWORD>(n);
    }
    if (offset >= 0) {
        lseek(file->fd, offset + done, SEEK_SET);
        lpOverlapped->InternalHigh = done;
    }
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
    return TRUE;
}

WINPLAT_API DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                        DWORD dwMoveMethod) {
    auto file = GetFile(hFile);
    if (!file) return INVALID_SET_FILE_POINTER;
    // With a high word the low one is plain bits, without it a signed number. A low word of
    // 0xFFFFFFF0 thus means 4294967280 with a high word of 0, but -16 on its own. To go back 16
    // with both words, the high one must be -1.
    LONGLONG distance =
        lpDistanceToMoveHigh
            ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
                                    static_cast<DWORD>(lDistanceToMove))
            : static_cast<LONGLONG>(lDistanceToMove);
    LONGLONG result = 0;
    // Kept so the move can be undone: whether the result fits is known only after Seek has already
    // moved the pointer.
    off_t before = lseek(file->fd, 0, SEEK_CUR);
    if (!Seek(*file, distance, dwMoveMethod, result)) return INVALID_SET_FILE_POINTER;
    // The limit is 0xFFFFFFFE because 0xFFFFFFFF is the value that reports failure, and without a
    // high word it may not be a position.
    if (!lpDistanceToMoveHigh && result > 0xFFFFFFFELL) {
        // Without the high word the position must fit in 32 bits; the pointer stays where it was.
        lseek(file->fd, before, SEEK_SET);
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<ULONGLONG>(result) >> 32);
    SetLastError(ERROR_SUCCESS);  // a low word of 0xFFFFFFFF is told from failure by the last error
    return static_cast<DWORD>(result);
}

WINPLAT_API BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                                         DWORD dwMoveMethod) {
    auto file = GetFile(hFile);
    if (!file) return FALSE;
    LONGLONG result = 0;
    // The full 64-bit result goes out through a pointer, so no position can be mistaken for a
    // failure, and the last error is not reset.
    if (!Seek(*file, liDistanceToMove.QuadPart, dwMoveMethod, result)) return FALSE;
    if (lpNewFilePointer) lpNewFilePointer->QuadPart = result;
    return TRUE;
}

WINPLAT_API DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    auto file = GetFile(hFile);
    if (!file) return INVALID_FILE_SIZE;
    struct stat st;
    if (fstat(file->fd, &st) != 0) {
        SetLastError(ErrorFromErrno(errno, file->path));
        return INVALID_FILE_SIZE;
    }
    auto size = static_cast<ULONGLONG>(st.st_size);
    if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
    // A size of 4294967295 has the same low word as INVALID_FILE_SIZE, so the cleared last error
    // is what marks it as a valid answer.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

WINPLAT_API BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
    auto file = GetFile(hFile);
    if (!file) return FALSE;
    if (!lpFileSize) return Fail(ERROR_INVALID_PARAMETER);
    struct stat st;
    if (fstat(file->fd, &st) != 0) return Fail(ErrorFromErrno(errno, file->path));
    lpFileSize->QuadPart = st.st_size;
    return TRUE;
}

WINPLAT_API BOOL WINAPI SetEndOfFile(HANDLE hFile) {
    auto file = GetFile(hFile);
    if (!file) return FALSE;
    if (!file->canWrite) return Fail(ERROR_ACCESS_DENIED);
    // The file pointer sets the new size in both directions. With the pointer at 100, a file of
    // 250 bytes loses its last 150, and one of 40 grows by 60 zero bytes.
    off_t at = lseek(file->fd, 0, SEEK_CUR);
    if (at < 0 || ftruncate(file->fd, at) != 0) return Fail(ErrorFromErrno(errno, file->path));
    return TRUE;
}

WINPLAT_API BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    auto file = GetFile(hFile);
    if (!file) return FALSE;
    if (!file->canWrite) return Fail(ERROR_ACCESS_DENIED);
    // EINVAL means the descriptor is of a kind that cannot be synchronised, such as a pipe, so
    // there is nothing to flush and the call succeeds.
    if (fsync(file->fd) != 0 && errno != EINVAL) return Fail(ERROR_WRITE_FAULT);
    return TRUE;
}

WINPLAT_API BOOL WINAPI CloseHandle(HANDLE hObject) {
    // These values are not entries in the handle table, so closing them does nothing and succeeds.
    // -1 is also INVALID_HANDLE_VALUE, which is therefore accepted too.
    if (IsPseudoHandle(hObject)) return TRUE;
    // The handle is taken out before the object is closed, so a failure in Close() still leaves
    // the handle invalid.
    auto object = RemoveHandle(hObject);
    if (!object) return Fail(ERROR_INVALID_HANDLE);
    DWORD saved = GetLastError();
    // Cleared so that an error set by Close() can be told from one left by an earlier call. If
    // Close() fails without naming a reason, the general code below is used.
    SetLastError(ERROR_SUCCESS);
    if (!object->Close()) {
        if (GetLastError() == ERROR_SUCCESS) SetLastError(31);  // ERROR_GEN_FAILURE
        return FALSE;
    }
    SetLastError(saved);  // success leaves the last error alone
    return TRUE;
}

WINPLAT_API DWORD WINAPI GetFileType(HANDLE hFile) {
    auto file = GetFile(hFile);
    if (!file) return FILE_TYPE_UNKNOWN;
    struct stat st {};
    if (fstat(file->fd, &st) != 0) return FILE_TYPE_UNKNOWN;
    // FILE_TYPE_UNKNOWN can be a real answer, for a folder for example, and the cleared last error
    // tells it from an invalid handle.
    SetLastError(ERROR_SUCCESS);
    if (S_ISREG(st.st_mode)) return FILE_TYPE_DISK;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
    if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
    return FILE_TYPE_UNKNOWN;
}
