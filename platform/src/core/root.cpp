#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <set>
#include <utility>

#include "internal.h"

namespace plat {
namespace {

// A refused root sends every path under a file, where nothing can be found or made.
constexpr char kRefusedRoot[] = "/dev/null/zeltor-root-refused";

// The user's own data folder: $XDG_DATA_HOME/zeltor, else ~/.local/share/zeltor; "" without a home.
std::string DefaultRoot() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return std::string(data) + "/zeltor";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') home = h;
    if (home.empty())
        if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') home = pw->pw_dir;
    return home.empty() ? std::string() : home + "/.local/share/zeltor";
}

// Creates the folder and its missing parents, owner-only.
void MakePrivateDirs(const std::string& dir) {
    struct stat st;
    if (dir.empty() || stat(dir.c_str(), &st) == 0) return;
    const size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0) MakePrivateDirs(dir.substr(0, slash));
    mkdir(dir.c_str(), 0700);
}

// Why the path may not be trusted, or "": it must be this user's (or root's, when rootMayOwn) and
// nobody else may write it. Another user's folder, or one anybody can write, could hand us their
// registry, and with it the driver folder whose libraries we load.
std::string Distrust(const std::string& path, bool followLink, bool mayBeAbsent, bool wantFolder, bool rootMayOwn) {
    struct stat st;
    if ((followLink ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0)
        return errno == ENOENT && mayBeAbsent ? std::string() : "cannot be opened";
    if (S_ISLNK(st.st_mode)) return "is a link";
    if (wantFolder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
        return wantFolder ? "is not a folder" : "is not a file";
    if (st.st_uid != geteuid() && !(rootMayOwn && st.st_uid == 0))
        return "is owned by uid " + std::to_string(st.st_uid) + ", not by this user (uid " + std::to_string(geteuid()) +
               ")";
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string("is writable by group or others (mode ") + mode + ")";
    }
    return {};
}

}  // namespace

void TellOnce(const std::string& message) {
    static std::mutex lock;
    static auto* told = new std::set<std::string>();
    std::lock_guard<std::mutex> hold(lock);
    if (told->insert(message).second) std::fprintf(stderr, "zeltor: %s\n", message.c_str());
}

std::string WhyNotTrusted(const std::string& path, bool folder, bool rootMayOwn) {
    return Distrust(path, true, false, folder, rootMayOwn);
}

std::string MachineRoot() {
    const char* env = std::getenv("ZELTOR_ROOT");
    const bool given = env && *env;
    const std::string root = given ? std::string(env) : DefaultRoot();
    if (root.empty()) {
        TellOnce("no machine root: ZELTOR_ROOT is not set and this user has no home folder");
        return kRefusedRoot;
    }
    // A root found trusted stays so for this process: it and its registry and spool folders are then
    // this user's and nobody else may write them, so no other user can change what lies under them (a
    // new process checks again). A refused root is looked at again each time, as it may be mended.
    static std::mutex lock;
    static auto* trusted = new std::set<std::pair<std::string, uid_t>>();
    const std::pair<std::string, uid_t> key(root, geteuid());
    {
        std::lock_guard<std::mutex> hold(lock);
        if (trusted->count(key)) return root;
    }
    MakePrivateDirs(root);
    std::string why = Distrust(root, true, false, true, false);
    std::string what = root;
    for (const char* sub : {"/registry", "/spool"}) {
        if (!why.empty()) break;
        what = root + sub;
        why = Distrust(what, false, true, true, false);
    }
    if (why.empty()) {
        std::lock_guard<std::mutex> hold(lock);
        trusted->insert(key);
        return root;
    }
    TellOnce("refusing the machine root " + root + ": " + (what == root ? std::string("it") : what) + " " + why +
             (given ? " (set by ZELTOR_ROOT)" : ""));
    return kRefusedRoot;
}

bool MachineRootUsable(const std::string& root) { return root != kRefusedRoot; }

bool ProcessGone(long pid) { return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

std::string HostPath(std::u16string_view winPath) {
    // A network path (\\server\share\...) lies under <root>/unc/server/share/...
    if (winPath.size() > 2 && winPath[0] == u'\\' && winPath[1] == u'\\' && winPath[2] != u'?' && winPath[2] != u'.') {
        std::string rest = ToUtf8(winPath.substr(2));
        for (char& c : rest)
            if (c == '\\') c = '/';
        return MachineRoot() + "/unc/" + rest;
    }
    std::string p = ToUtf8(winPath);
    for (char& c : p)
        if (c == '\\') c = '/';
    if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
        char drive = static_cast<char>(p[0] | 0x20);
        std::string rest = p.substr(2);
        if (rest.empty() || rest[0] != '/') rest.insert(rest.begin(), '/');
        return MachineRoot() + "/drive_" + drive + rest;
    }
    return p;
}

std::string HostPath(const WCHAR* winPath) { return winPath ? HostPath(std::u16string_view(winPath)) : std::string(); }

bool MakeDirs(const std::string& dir) {
    if (dir.empty()) return false;
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0) MakeDirs(dir.substr(0, slash));
    if (mkdir(dir.c_str(), 0755) == 0) return true;
    return errno == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteFileBeside(const std::string& path, const void* data, size_t size, std::string& tmp) {
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) MakeDirs(path.substr(0, slash));
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    tmp = path + ".new-" + std::to_string(getpid()) + "-" + std::to_string(rng() & 0xffffff);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            unlink(tmp.c_str());
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
    std::string tmp;
    if (!WriteFileBeside(path, data, size, tmp)) return false;
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Read by the file's size in one piece; what a file grown meanwhile has beyond it is read after.
    struct stat st;
    const size_t size =
        fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    out.assign(size, '\0');
    size_t have = 0;
    while (have < size) {
        const ssize_t n = read(fd, out.data() + have, size - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    out.resize(have);
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

}  // namespace plat
