/*
 * Bridges Windows file naming, which ignores case, and a host file system that may not, and turns
 * host errno values into Windows error codes. SameNameIgnoringCase compares through FoldCase, and
 * ResolveCase runs it over the entries of one folder, so only the last component of a path gets
 * corrected. MapPath prepares the drive folder before handing the translation to HostPath. Nothing
 * is cached here: lookups consult the disk on each call, so their answers hold only for that
 * moment.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "internal.h"
#include "kernel_internal.h"
#include "win/errors.h"

namespace plat {

char16_t FoldCase(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
    if (c < 0x80) return c;
    // In these ranges the small letter lies 0x20 above the capital, for example 0x416 to 0x436.
    // 0xD7 is left out because it is the multiplication sign, and adding 0x20 would turn it into
    // the division sign.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9) || (c >= 0x410 && c <= 0x42F) ||
        (c >= 0xFF21 && c <= 0xFF3A))
        return static_cast<char16_t>(c + 0x20);
    // These Cyrillic capitals sit 0x50 below their small letters: 0x401 becomes 0x451.
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
    return c;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Plain ASCII names (nearly every one a folder holds) compare without decoding: only A to Z fold.
    auto ascii = [](std::string_view s) {
        for (char c : s)
            if (static_cast<unsigned char>(c) >= 0x80) return false;
        return true;
    };
    if (ascii(a) && ascii(b)) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (FoldCase(static_cast<char16_t>(a[i])) != FoldCase(static_cast<char16_t>(b[i]))) return false;
        return true;
    }
    std::u16string wa = FromUtf8(a), wb = FromUtf8(b);
    // Folding maps one unit to one unit, so names of different length cannot match.
    if (wa.size() != wb.size()) return false;
    for (size_t i = 0; i < wa.size(); ++i)
        if (FoldCase(wa[i]) != FoldCase(wb[i])) return false;
    return true;
}

std::string MapPath(const WCHAR* winPath) {
    // The tests run left to right, so the second unit is read only when the first is not the
    // terminator. OR with 0x20 lowers the letter: "C:" and "c:" both lead to drive_c.
    if (winPath && winPath[0] && winPath[1] == u':' && ((winPath[0] | 0x20) >= u'a' && (winPath[0] | 0x20) <= u'z'))
        MakeDirs(MachineRoot() + "/drive_" + static_cast<char>(winPath[0] | 0x20));
    return HostPath(winPath);
}

std::string ParentDir(const std::string& path) {
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;  // "a/b/" names b
    // The search starts at the last character that is not a trailing slash. For "a/b/" end is 3,
    // the slash found is at 1, and the result is "a".
    size_t slash = path.find_last_of('/', end - 1);
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string ResolveCase(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a link whose target is missing still counts as existing and
    // keeps its name.
    if (path.empty() || lstat(path.c_str(), &st) == 0) return path;
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    size_t slash = path.find_last_of('/', end - 1);
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string name =
        path.substr(slash == std::string::npos ? 0 : slash + 1, end - (slash == std::string::npos ? 0 : slash + 1));
    if (name.empty() || name == "." || name == "..") return path;
    DIR* d = opendir(dir.c_str());
    if (!d) return path;
    std::string found;
    while (dirent* e = readdir(d)) {
        std::string_view entry(e->d_name);
        // Several case variants may exist on a case-keeping host: take the smallest, so the choice is stable.
        if (SameNameIgnoringCase(entry, name) && (found.empty() || entry < found)) found = entry;
    }
    closedir(d);
    if (found.empty()) return path;
    std::string prefix = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // Trailing slashes cut off for the comparison are put back: "x/ABC/" with an entry "abc" gives
    // "x/abc/".
    return prefix + found + path.substr(end);
}

DWORD ErrorFromErrno(int err, const std::string& path) {
    switch (err) {
        case ENOENT: {
            struct stat st;
            std::string dir = ParentDir(path);
            return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        }
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EEXIST: return ERROR_FILE_EXISTS;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ETXTBSY: return ERROR_ACCESS_DENIED;
        case ENOSPC:
        case EDQUOT: return ERROR_DISK_FULL;
        case ENAMETOOLONG: return 206;  // ERROR_FILENAME_EXCED_RANGE
        case ELOOP: return ERROR_INVALID_NAME;
        case EMFILE:
        case ENFILE: return 4;  // ERROR_TOO_MANY_OPEN_FILES
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EXDEV: return 17;       // ERROR_NOT_SAME_DEVICE
        case ENOTEMPTY: return 145;  // ERROR_DIR_NOT_EMPTY
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case EBADF: return ERROR_INVALID_HANDLE;
        default: return 31;  // ERROR_GEN_FAILURE
    }
}

}  // namespace plat
