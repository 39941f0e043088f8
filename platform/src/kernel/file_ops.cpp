// Whole-file and folder operations, temporary files, folder listing and full paths.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "handles.h"
#include "internal.h"
#include "kernel_internal.h"
#include "win/files.h"

namespace plat {
namespace {

// Serves the Windows calls that work on whole files and folders with Linux system calls on mapped
// host paths. The exported functions check their arguments, turn the wide path into a host path,
// mostly through MapPath and ResolveCase, do the work and translate errno into a last error.
// Copying and moving share CopyHostFile and RenameNoReplace, which keep a target whole and, when
// asked, keep an existing one from being replaced. A search reads its folder once in
// FindFirstFileW; the sorted snapshot then lives in a FindObject behind the handle until FindClose
// removes it. GetTempPathW and GetFullPathNameW return their text through CopyOut.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Follows links, so a link to a folder counts as a folder; a path that cannot be examined counts
// as none.
bool IsDir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Copies what fits and returns the Windows-style count: the length without the NUL when it fits, else the
// size needed including the NUL.
DWORD CopyOut(const std::u16string& text, LPWSTR buffer, DWORD size) {
    // The NUL needs a place too, so a size equal to the length is still too small. For the four
    // characters of "C:\a", size 4 writes nothing and returns 5, while size 5 writes the text and
    // returns 4. Callers can therefore tell success by comparing the result with the text length.
    if (!buffer || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return static_cast<DWORD>(text.size());
}

// Renames without replacing an existing target; false with errno EEXIST when one is there.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    // The kernel checks and renames in one step, so a target made by someone else at the last
    // moment is not overwritten. Only EINVAL and ENOSYS lead to the fallback; other errors go to
    // the caller in errno.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the flag: a hard link fails atomically on an existing name.
    if (link(from.c_str(), to.c_str()) != 0) return false;
    // Until this runs the file has both names, so an interruption between the two steps leaves an
    // extra name but loses no data.
    unlink(from.c_str());
    return true;
}

// Copies through a new file beside the target and a rename, so the target is never half-written.
DWORD CopyHostFile(const std::string& from, const std::string& to, bool failIfExists) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return ErrorFromErrno(errno, from);
    struct stat st;
    // Opening a folder read-only succeeds on Linux, so folders have to be turned away here. The
    // values in st are used again at the end for the copy's mode and times.
    if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(in);
        return ERROR_ACCESS_DENIED;
    }
    // An early answer that saves copying the data for nothing. It uses lstat, so a dangling link
    // also counts as existing. The deciding check is still the rename at the end, since a target
    // can appear while the copy runs.
    if (failIfExists) {
        struct stat existing;
        if (lstat(to.c_str(), &existing) == 0) {
            close(in);
            return ERROR_FILE_EXISTS;
        }
    }
    std::string tmp;
    int out = -1;
    // Only a name that is already taken leads to another try; a different error ends the loop at
    // once. In both cases errno still belongs to the last open when the code below translates it.
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        unsigned r = 0;
        // If no random number is to be had, the attempt number and process id give a different
        // name on each try: with process id 500 the tries use 500, 8419, 16338 and so on.
        if (getrandom(&r, sizeof r, 0) != sizeof r) r = static_cast<unsigned>(attempt * 7919 + getpid());
        tmp = to + ".copy-" + std::to_string(r);
        // O_EXCL makes sure the file is a new one, and mode 0600 keeps the unfinished copy private
        // until the source's mode is applied.
        out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0 && errno != EEXIST) break;
    }
    if (out < 0) {
        DWORD error = ErrorFromErrno(errno, to);
        close(in);
        return error;
    }
    DWORD error = ERROR_SUCCESS;
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t n = read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = ERROR_READ_FAULT;
            break;
        }
        if (n == 0) break;
        // A write may take less than it was given, so the rest of the block is offered again from
        // off. For a block of 65536 bytes of which 40000 were taken, the next write starts at
        // 40000 with 25536 bytes.
        for (ssize_t off = 0; off < n;) {
            ssize_t w = write(out, buf.data() + off, static_cast<size_t>(n - off));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                // A write that takes nothing without reporting an error is treated as a full disk,
                // as are ENOSPC and an exhausted quota.
                error = w < 0 && errno != ENOSPC && errno != EDQUOT ? ERROR_WRITE_FAULT : ERROR_DISK_FULL;
                break;
            }
            off += w;
        }
        if (error) break;
    }
    close(in);
    // Mode and times are set on the descriptor before the rename, so the target shows up under its
    // final name with both in place. The times must come after the last write, which would change
    // them again. The mask 0777 leaves out the set-user-id, set-group-id and sticky bits.
    if (!error) {
        fchmod(out, st.st_mode & 0777);
        timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out, times);  // a copy keeps the last-write time, as on Windows
    }
    // Some file systems report a failed write only on close, so the result is checked before the
    // rename lets the copy take the target's place. An earlier error is kept, as it is the one
    // that explains the failure.
    if (close(out) != 0 && !error) error = ERROR_WRITE_FAULT;
    if (!error) {
        bool ok = failIfExists ? RenameNoReplace(tmp, to) : rename(tmp.c_str(), to.c_str()) == 0;
        if (!ok) error = failIfExists && errno == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(errno, to);
    }
    // On failure only the temporary file goes; the rename did not happen, so a former target is
    // still as it was.
    if (error) unlink(tmp.c_str());
    return error;
}

// The attributes a Windows caller expects for a host entry.
DWORD AttributesOf(const struct stat& st) {
    DWORD attrs = 0;
    if (S_ISDIR(st.st_mode)) attrs |= FILE_ATTRIBUTE_DIRECTORY;
    // Read-only is judged by the owner's write bit alone, whoever the caller is. Mode 0444 gives
    // READONLY and 0644 gives NORMAL, which is used only when no other attribute is set.
    if (!(st.st_mode & S_IWUSR)) attrs |= FILE_ATTRIBUTE_READONLY;
    return attrs ? attrs : FILE_ATTRIBUTE_NORMAL;
}

FILETIME ToFileTime(const timespec& ts) {
    // 100-ns ticks since 1601-01-01.
    ULONGLONG ticks =
        (static_cast<ULONGLONG>(ts.tv_sec) + 11644473600ULL) * 10000000ULL + static_cast<ULONGLONG>(ts.tv_nsec) / 100;
    // FILETIME holds the count as two 32-bit halves, low half first. Times shortly before 1970
    // also work: a tv_sec of -1 wraps when made unsigned, and the addition wraps back to
    // 11644473599 seconds.
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Matches without recursion by remembering only the latest '*' and how much of the name it has
// taken. On a mismatch that star takes one more character and matching resumes behind it. For
// "a*b" and "axbb" the star first takes nothing, then "x", then "xb", after which the last b
// matches and both strings are used up. Both ranges are given by end pointers, so no NUL is
// needed.
bool WildMatch(const char16_t* p, const char16_t* pe, const char16_t* n, const char16_t* ne) {
    const char16_t *star = nullptr, *starName = nullptr;
    while (n < ne) {
        if (p < pe && (*p == u'?' || FoldCase(*p) == FoldCase(*n))) {
            ++p;
            ++n;
        } else if (p < pe && *p == u'*') {
            star = p++;
            starName = n;
        } else if (star) {
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pe && *p == u'*') ++p;
    // The name is used up here, so the pattern matches only if nothing but stars was left of it.
    return p == pe;
}

// Windows pattern rules that matter here: "*.*" matches every name, a trailing '.' after a wildcard
// matches names without an extension.
bool PatternMatches(std::u16string pattern, const std::u16string& name) {
    if (pattern == u"*.*") pattern = u"*";
    bool wild = pattern.find_first_of(u"*?") != std::u16string::npos;
    // "READM*." becomes "READM*" and is tried only on names without a dot, so it finds README but
    // not README.txt. Without a wildcard the final dot stays an ordinary character. The entries
    // "." and ".." pass the dot test because their dots are not extensions.
    if (wild && pattern.size() > 1 && pattern.back() == u'.') {
        if (name.find(u'.') != std::u16string::npos && name != u"." && name != u"..") return false;
        pattern.pop_back();
    }
    return WildMatch(pattern.data(), pattern.data() + pattern.size(), name.data(), name.data() + name.size());
}

// A search in progress: entries is the complete result, fixed when the search began, and next is
// the index FindNextFileW hands out next. Later changes in the folder do not show up in it.
struct FindObject : KernelObject {
    std::vector<WIN32_FIND_DATAW> entries;
    size_t next = 0;
    HandleKind kind() const override { return HandleKind::Find; }
};

}  // namespace
}  // namespace plat

using namespace plat;

WINPLAT_API BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
    if (!lpFileName) return Fail(ERROR_INVALID_PARAMETER);
    if (!*lpFileName) return Fail(ERROR_PATH_NOT_FOUND);
    std::string path = ResolveCase(MapPath(lpFileName));
    struct stat st;
    // lstat looks at the entry itself, so a link is deleted as a link and its target is left
    // alone, even when that target is a folder.
    if (lstat(path.c_str(), &st) != 0) return Fail(ErrorFromErrno(errno, path));
    if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    // A temporary file still open without FILE_SHARE_DELETE (its lock held, see CreateFileW) stays.
    if (S_ISREG(st.st_mode)) {
        // The lock is tried on a separate descriptor and given up again by closing it. flock locks
        // belong to the open file, not the process, so this also notices a file held open by this
        // same process. A file that cannot be opened for reading is not counted as busy, and
        // unlink decides. O_NONBLOCK keeps the call from waiting if a pipe has taken the file's
        // place.
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        const bool busy = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (fd >= 0) close(fd);
        if (busy) return Fail(ERROR_SHARING_VIOLATION);
    }
    if (unlink(path.c_str()) != 0) return Fail(ErrorFromErrno(errno, path));
    return TRUE;
}

WINPLAT_API BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
    if (!lpExistingFileName || !lpNewFileName) return Fail(ERROR_INVALID_PARAMETER);
    std::string from = ResolveCase(MapPath(lpExistingFileName));
    std::string to = ResolveCase(MapPath(lpNewFileName));
    struct stat a, b;
    if (stat(from.c_str(), &a) != 0) return Fail(ErrorFromErrno(errno, from));
    // Device and inode are compared rather than the path text, so two spellings, a hard link or a
    // symbolic link to the source are recognised as the same file.
    if (stat(to.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
        return Fail(bFailIfExists ? ERROR_FILE_EXISTS : ERROR_SHARING_VIOLATION);  // onto itself
    DWORD error = CopyHostFile(from, to, bFailIfExists != 0);
    if (error) return Fail(error);
    return TRUE;
}

WINPLAT_API BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
    // Delete-at-reboot (a NULL target) has no meaning here.
    if (!lpExistingFileName || !lpNewFileName) return Fail(ERROR_INVALID_PARAMETER);
    std::string from = ResolveCase(MapPath(lpExistingFileName));
    // The caller's spelling is kept beside the resolved one. If the new name resolves to the
    // source itself, as when a.txt becomes A.TXT, renaming to the resolved name would change
    // nothing, so the asked spelling is used.
    std::string asked = MapPath(lpNewFileName);
    std::string to = ResolveCase(asked);
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) return Fail(ErrorFromErrno(errno, from));
    if (to == from) to = asked;  // a change of case only
    bool replace = (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0;
    if (replace ? rename(from.c_str(), to.c_str()) == 0 : RenameNoReplace(from, to)) return TRUE;
    int err = errno;
    if (err == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
    if (err == ENOTEMPTY) return Fail(ERROR_ACCESS_DENIED);
    // rename cannot cross file systems. With MOVEFILE_COPY_ALLOWED a file is copied instead, and
    // the source is removed only after the copy is complete under its new name. A folder is not
    // copied and ends in the error below.
    if (err == EXDEV && (dwFlags & MOVEFILE_COPY_ALLOWED) && !S_ISDIR(st.st_mode)) {
        DWORD error = CopyHostFile(from, to, !replace);
        if (error) return Fail(error == ERROR_FILE_EXISTS ? ERROR_ALREADY_EXISTS : error);
        unlink(from.c_str());
        return TRUE;
    }
    return Fail(ErrorFromErrno(err, to));
}

WINPLAT_API DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
    if (!lpFileName || !*lpFileName) {
        SetLastError(lpFileName ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string path = ResolveCase(MapPath(lpFileName));
    struct stat st;
    // stat follows links, so a link whose target is gone makes the call fail rather than report
    // the link.
    if (stat(path.c_str(), &st) != 0) {
        SetLastError(ErrorFromErrno(errno, path));
        return INVALID_FILE_ATTRIBUTES;
    }
    // A symbolic link is reported as the reparse point it is, with its target's other attributes.
    struct stat link;
    const DWORD reparse = lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) ? FILE_ATTRIBUTE_REPARSE_POINT : 0;
    return AttributesOf(st) | reparse;
}

WINPLAT_API BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    if (!lpPathName) return Fail(ERROR_INVALID_PARAMETER);
    if (!*lpPathName) return Fail(ERROR_PATH_NOT_FOUND);
    std::string asked = MapPath(lpPathName);
    struct stat st;
    // Looks for the resolved name first, since on a case-sensitive host mkdir would happily make
    // "Data" beside "data". The folder is then made under the spelling the caller gave. EEXIST is
    // still handled below for a folder that appears in between.
    if (lstat(ResolveCase(asked).c_str(), &st) == 0) return Fail(ERROR_ALREADY_EXISTS);
    if (mkdir(asked.c_str(), 0755) != 0) {
        int err = errno;
        return Fail(err == EEXIST   ? ERROR_ALREADY_EXISTS
                    : err == ENOENT ? ERROR_PATH_NOT_FOUND
                                    : ErrorFromErrno(err, asked));
    }
    return TRUE;
}

WINPLAT_API BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName) {
    if (!lpPathName) return Fail(ERROR_INVALID_PARAMETER);
    if (!*lpPathName) return Fail(ERROR_PATH_NOT_FOUND);
    std::string path = ResolveCase(MapPath(lpPathName));
    if (rmdir(path.c_str()) != 0) {
        int err = errno;
        // POSIX lets rmdir report a folder that is not empty with either of these two codes.
        if (err == ENOTEMPTY || err == EEXIST) return Fail(145);  // ERROR_DIR_NOT_EMPTY
        if (err == ENOTDIR) return Fail(267);                     // ERROR_DIRECTORY
        return Fail(ErrorFromErrno(err, path));
    }
    return TRUE;
}

WINPLAT_API DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
    std::string root = MachineRoot();
    std::string dir = root + "/temp";
    MakeDirs(root);
    // Only the owner may look into the folder that holds the temporary files.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        SetLastError(ErrorFromErrno(errno, dir));
        return 0;
    }
    // Never hand out a folder someone else made or pointed elsewhere: it must be ours and private.
    struct stat st;
    // mkdir accepts an existing entry through EEXIST, so its kind and owner are checked here.
    // lstat does not follow a link, so a link in the folder's place fails the S_ISDIR test.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    // A folder of ours left open to group or others is closed to them; with mode 0755 the test
    // gives 055 and chmod follows.
    if ((st.st_mode & 077) && chmod(dir.c_str(), 0700) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    return CopyOut(FromUtf8(dir + "/"), lpBuffer, nBufferLength);
}

WINPLAT_API UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique,
                                         LPWSTR lpTempFileName) {
    if (!lpPathName || !lpTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Adds a separator in the style the folder already uses: "C:\t" gets a backslash and "/tmp" a
    // slash. An empty folder stays empty.
    std::u16string folder(lpPathName);
    if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/')
        folder += folder.find(u'\\') != std::u16string::npos ? u'\\' : u'/';
    std::u16string prefix = lpPrefixString ? std::u16string(lpPrefixString).substr(0, 3) : std::u16string();
    auto nameFor = [&](UINT unique) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", unique);
        return folder + prefix + FromUtf8(hex) + u".TMP";
    };
    auto emit = [&](const std::u16string& name) {
        std::copy(name.begin(), name.end(), lpTempFileName);
        lpTempFileName[name.size()] = 0;
    };
    // 0xFFFF gives four hex digits, the longest number used, so if this name fits then every other
    // does. The caller's buffer must hold MAX_PATH characters, as no size is passed.
    if (nameFor(0xFFFF).size() >= MAX_PATH) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    // A number chosen by the caller only yields a name: no file is made and nothing checks whether
    // one exists. The number is cut to 16 bits, so 0x1ABCD is used and returned as 0xABCD.
    if (uUnique) {
        uUnique &= 0xFFFF;
        emit(nameFor(uUnique));
        return uUnique;
    }
    if (!IsDir(ResolveCase(MapPath(folder.c_str())))) {
        SetLastError(267);  // ERROR_DIRECTORY
        return 0;
    }
    unsigned short start = 0;
    if (getrandom(&start, sizeof start, 0) != sizeof start) start = static_cast<unsigned short>(getpid());
    for (UINT i = 0; i < 0xFFFF; ++i) {
        // The loop visits each number once from a random start and wraps round. A start of 0xFFFE
        // gives 0xFFFF first, then 1, then 2.
        UINT unique = (start + i) % 0xFFFF + 1;  // 1..0xFFFF: 0 means failure
        std::u16string name = nameFor(unique);
        std::string host = HostPath(name);
        // Made exclusively and never through a link, readable by the owner only.
        int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            emit(name);
            // The empty file is left in place on purpose: it reserves the name until the caller
            // opens it.
            return unique;
        }
        if (errno != EEXIST) {
            SetLastError(ErrorFromErrno(errno, host));
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

WINPLAT_API HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
    if (!lpFileName || !lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string host = MapPath(lpFileName);
    size_t slash = host.find_last_of('/');
    // Only the folder part is resolved for case, since the last part is a pattern that is compared
    // without case anyway. A path with no slash searches the working folder, and one whose only
    // slash comes first searches "/".
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : ResolveCase(host.substr(0, slash));
    std::u16string pattern = FromUtf8(slash == std::string::npos ? host : host.substr(slash + 1));
    if (!IsDir(dir)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    DIR* d = opendir(dir.c_str());
    if (!d) {
        SetLastError(ErrorFromErrno(errno, dir));
        return INVALID_HANDLE_VALUE;
    }
    std::vector<std::pair<std::u16string, WIN32_FIND_DATAW>> found;
    while (dirent* e = readdir(d)) {
        std::u16string name = FromUtf8(e->d_name);
        if (name.size() >= MAX_PATH || !PatternMatches(pattern, name)) continue;
        struct stat st;
        std::string full = dir + "/" + e->d_name;
        // A link is described by its target; if the target is gone, the link's own data is used.
        // An entry that vanished since it was read is skipped.
        if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) continue;
        WIN32_FIND_DATAW data{};
        data.dwFileAttributes = AttributesOf(st);
        data.ftCreationTime = ToFileTime(st.st_mtim);
        data.ftLastAccessTime = ToFileTime(st.st_atim);
        data.ftLastWriteTime = ToFileTime(st.st_mtim);
        if (!S_ISDIR(st.st_mode)) {
            auto size = static_cast<ULONGLONG>(st.st_size);
            data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
            data.nFileSizeLow = static_cast<DWORD>(size);
        }
        // The name is shorter than MAX_PATH and data was zeroed, so cFileName ends with a NUL
        // without one being written.
        std::copy(name.begin(), name.end(), data.cFileName);
        std::u16string key;
        for (char16_t c : name) key += FoldCase(c);
        found.emplace_back(std::move(key), data);
    }
    closedir(d);
    if (found.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Names come back in a stable, case-blind order.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto find = std::make_shared<FindObject>();
    for (auto& entry : found) find->entries.push_back(entry.second);
    *lpFindFileData = find->entries[0];
    // Entry 0 has just been handed out, so FindNextFileW goes on with entry 1. The list cannot be
    // empty here, as that case returned above.
    find->next = 1;
    return AddHandle(find);
}

WINPLAT_API BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
    auto find = GetHandleAs<FindObject>(hFindFile, HandleKind::Find);
    if (!find) return Fail(ERROR_INVALID_HANDLE);
    if (!lpFindFileData) return Fail(ERROR_INVALID_PARAMETER);
    if (find->next >= find->entries.size()) return Fail(ERROR_NO_MORE_FILES);
    *lpFindFileData = find->entries[find->next++];
    return TRUE;
}

WINPLAT_API BOOL WINAPI FindClose(HANDLE hFindFile) {
    // The kind is checked first, so a handle to something other than a search is refused and stays
    // open.
    if (!GetHandle(hFindFile, HandleKind::Find)) return Fail(ERROR_INVALID_HANDLE);
    RemoveHandle(hFindFile);
    return TRUE;
}

WINPLAT_API DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer,
                                          LPWSTR* lpFilePart) {
    if (lpFilePart) *lpFilePart = nullptr;
    if (!lpFileName || !*lpFileName) {
        SetLastError(lpFileName ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string in(lpFileName);
    auto isSep = [](char16_t c) { return c == u'\\' || c == u'/'; };
    std::u16string head;  // "C:\" or "/"
    char16_t sep = u'\\';
    std::u16string rest;
    // Setting bit 0x20 folds an ASCII letter to lower case, so 'C' and 'c' both pass the range
    // test.
    if (in.size() >= 2 && in[1] == u':' && ((in[0] | 0x20) >= u'a' && (in[0] | 0x20) <= u'z')) {
        if (in.size() == 2 || !isSep(in[2])) {
            SetLastError(ERROR_INVALID_NAME);  // drive-relative paths have no current folder here
            return 0;
        }
        head = in.substr(0, 2) + u"\\";
        rest = in.substr(3);
    } else if (isSep(in[0])) {
        head = u"/";
        sep = u'/';
        rest = in.substr(1);
    } else {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return 0;
        }
        head = u"/";
        sep = u'/';
        // The leading slash of the working folder is skipped because head supplies it. If that
        // folder is "/", the text before the added slash is empty, and the loop below drops the
        // empty part.
        rest = FromUtf8(cwd + 1) + u"/" + in;
    }
    std::vector<std::u16string> parts;
    size_t i = 0;
    // Resolves the path as text alone, without asking the file system. For "C:\a\..\b\" the parts
    // go a, removed again, b, and an empty one that is dropped, which gives "C:\b\". A ".." at the
    // top has nothing to remove, so the path cannot climb above its head.
    while (i <= rest.size()) {
        size_t j = i;
        while (j < rest.size() && !isSep(rest[j])) ++j;
        std::u16string part = rest.substr(i, j - i);
        if (part == u"..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::u16string out = head;
    for (size_t k = 0; k < parts.size(); ++k) out += (k ? std::u16string(1, sep) : u"") + parts[k];
    // A separator at the end of the input is kept, but not added after a bare head, which already
    // ends in one.
    if (!rest.empty() && isSep(rest.back()) && !parts.empty()) out += sep;
    DWORD n = CopyOut(out, lpBuffer, nBufferLength);
    // CopyOut returns the plain length only when the text was written, so no pointer is set into a
    // buffer that was not filled. For "C:\a\b.txt" the pointer is 10 - 5, the b at index 5. A path
    // ending in a separator has no file part.
    if (n == out.size() && lpFilePart && !parts.empty() && !isSep(out.back()))
        *lpFilePart = lpBuffer + (out.size() - parts.back().size());
    return n;
}
