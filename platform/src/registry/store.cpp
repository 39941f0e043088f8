// Hive files, the in-memory cache and the locks. The parsed tree of a hive is reused while its file is the
// one it was parsed from: the same file (device and inode), size and change times. Every write replaces
// the file by a rename, so another process's change is always seen as a new file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "../security/identity.h"
#include "hive.h"
#include "internal.h"
#include "win/errors.h"

namespace plat::reg {
namespace {

std::mutex g_lock;
std::mutex g_seamLock;

// A test seam, off unless ZELTOR_TEST_REGISTRY names a step: "fail-write N" makes the Nth registry
// write of the process fail, "kill-write N" and "kill-store N" end the process at once before its Nth
// write or its Nth step of storing a change (a hive file written beside its hive, the journal, a rename),
// "stop-store N" stops it there (SIGSTOP) until it is continued.
struct Seam {
    enum Kind { NONE, FAIL_WRITE, KILL_WRITE, KILL_STORE, STOP_STORE } kind = NONE;
    unsigned long at = 0;
    std::atomic<unsigned long> writes{0}, stores{0};
};
// Read at a process's first write (a forked child reads its own).
Seam& TheSeam() {
    static std::atomic<pid_t> readBy{0};
    static Seam seam;
    if (readBy.load() != getpid()) {
        std::lock_guard<std::mutex> once(g_seamLock);
        if (readBy.load() != getpid()) {
            seam.kind = Seam::NONE;
            seam.writes = 0;
            seam.stores = 0;
            const struct {
                const char* name;
                Seam::Kind kind;
            } kinds[] = {{"fail-write ", Seam::FAIL_WRITE},
                         {"kill-write ", Seam::KILL_WRITE},
                         {"kill-store ", Seam::KILL_STORE},
                         {"stop-store ", Seam::STOP_STORE}};
            const char* v = std::getenv("ZELTOR_TEST_REGISTRY");
            for (const auto& k : kinds)
                if (v && std::strncmp(v, k.name, std::strlen(k.name)) == 0) {
                    seam.kind = k.kind;
                    seam.at = std::strtoul(v + std::strlen(k.name), nullptr, 10);
                }
            readBy = getpid();
        }
    }
    return seam;
}
// False when the seam fails this write.
bool SeamWrite() {
    Seam& s = TheSeam();
    if (s.kind == Seam::NONE) return true;
    const unsigned long n = ++s.writes;
    if (s.kind == Seam::KILL_WRITE && n == s.at) raise(SIGKILL);
    return !(s.kind == Seam::FAIL_WRITE && n == s.at);
}
void SeamStore() {
    Seam& s = TheSeam();
    if ((s.kind == Seam::KILL_STORE || s.kind == Seam::STOP_STORE) && ++s.stores == s.at)
        raise(s.kind == Seam::KILL_STORE ? SIGKILL : SIGSTOP);
}

struct Cached {
    std::string raw;
    std::unique_ptr<Hive> hive;
    bool stamped = false;  // stamp is the file's the tree was parsed from (or written to)
    FileStamp stamp;
};
std::map<std::string, Cached>& Cache() {
    static auto* cache = new std::map<std::string, Cached>();
    return *cache;
}

// The root a read works in, looked up once for all of its steps (each lookup is a system call).
thread_local const std::string* t_readRoot = nullptr;
class ReadRoot {
public:
    ReadRoot() : root_(MachineRoot()) { t_readRoot = &root_; }
    ~ReadRoot() { t_readRoot = nullptr; }
    ReadRoot(const ReadRoot&) = delete;
    ReadRoot& operator=(const ReadRoot&) = delete;

private:
    const std::string root_;
};
std::string Root() { return t_readRoot ? *t_readRoot : MachineRoot(); }

std::string RegistryDir() { return Root() + "/registry"; }

// Holds the cross-process write lock of the current root for its lifetime.
class FileLock {
public:
    // wait false: only when nobody holds it now (ok() tells).
    explicit FileLock(bool wait = true) {
        std::string dir = RegistryDir();
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
        fd_ = open((dir + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) return;
        int rc;
        while ((rc = flock(fd_, wait ? LOCK_EX : LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
        if (rc != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~FileLock() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Removes the hive writes a killed process left in dir ("<hive>.new-<pid>-<n>"), once its process is gone.
void SweepWrites(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        const size_t at = name.find(".new-");
        if (at == std::string::npos) continue;
        const char* digits = name.c_str() + at + 5;
        char* end = nullptr;
        const long pid = std::strtol(digits, &end, 10);
        if (end == digits || *end != '-') continue;
        struct stat st;
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && ProcessGone(pid))
            unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}

// A change over several hives is stored by writing each new hive beside its file, then this journal
// naming them (written whole or not at all), then renaming them over their files. A process killed
// after the journal leaves it behind, and the next look at the root finishes the renames.
std::string JournalPath() { return RegistryDir() + "/change.journal"; }

bool JournalPresent() {
    struct stat st;
    return lstat(JournalPath().c_str(), &st) == 0;
}

// Finishes a change its writer left half done. Called with the file lock held.
void FinishLeftChange() {
    std::string text;
    if (!ReadWholeFile(JournalPath(), text)) return;
    const std::string dir = RegistryDir() + "/";
    size_t at = 0;
    while (at < text.size()) {
        const size_t a = text.find('\n', at);
        const size_t b = a == std::string::npos ? a : text.find('\n', a + 1);
        if (b == std::string::npos) break;
        const std::string tmp = text.substr(at, a - at), final = text.substr(a + 1, b - a - 1);
        at = b + 1;
        // Only hive files of this root, and their own new copies.
        if (final.compare(0, dir.size(), dir) != 0 || final.size() < 5 ||
            final.compare(final.size() - 5, 5, ".hive") != 0 ||
            tmp.compare(0, final.size() + 5, final + ".new-") != 0 || tmp.find("/..") != std::string::npos)
            continue;
        struct stat st;
        if (lstat(tmp.c_str(), &st) == 0 && S_ISREG(st.st_mode)) rename(tmp.c_str(), final.c_str());
    }
    unlink(JournalPath().c_str());
}

// Finishes a left change when nobody holds the lock (a live writer of one holds it to its end).
// Called with g_lock held; true when no left change stays.
bool FinishLeftChangeIfIdle(bool lockHeld) {
    if (!JournalPresent()) return true;
    if (lockHeld) {
        FinishLeftChange();
        return true;
    }
    FileLock lock(false);
    if (!lock.ok()) return false;
    FinishLeftChange();
    return true;
}

// Checks the machine root before any hive of it is touched, and at a process's first look at a root
// clears what killed writers left there. Called with g_lock held (and the file lock, when lockHeld).
bool RootReady(bool lockHeld = false) {
    const std::string root = Root();
    if (!MachineRootUsable(root)) return false;
    static auto* swept = new std::set<std::string>();
    // A left change's new hives must be renamed before leftovers are swept.
    if (!swept->count(root) && FinishLeftChangeIfIdle(lockHeld)) {
        swept->insert(root);
        SweepWrites(root + "/registry");
        SweepWrites(root + "/registry/users");
    }
    return true;
}

std::string HivePath(const HiveRef& ref) {
    if (ref.machine) return RegistryDir() + "/machine.hive";
    return RegistryDir() + "/users/" + ToUtf8(Fold(ref.user)) + ".hive";
}

bool IsLoadedUser(std::u16string_view name) {
    return SameName(name, sec::ProcessUser().sid) || SameName(name, sec::EffectiveUser().sid);
}

// Loads the hive into the cache (called with g_lock held). Returns ERROR_SUCCESS and the hive, or
// ERROR_FILE_NOT_FOUND for an absent user hive when mustExist, ERROR_BADDB for a malformed file.
LONG Load(const HiveRef& ref, bool mustExist, Hive*& out) {
    // The name becomes a file name: anything but a plain name is no hive at all.
    if (!ref.machine && !ValidUserHiveName(ref.user)) return ERROR_FILE_NOT_FOUND;
    std::string path = HivePath(ref);
    struct stat st;
    bool present = stat(path.c_str(), &st) == 0;
    if (!present && errno != ENOENT) return ERROR_CANTREAD;
    if (present && !S_ISREG(st.st_mode)) return ERROR_BADDB;
    Cached& c = Cache()[path];
    if (!present) {
        if (!ref.machine && mustExist && !IsLoadedUser(ref.user)) {
            Cache().erase(path);
            return ERROR_FILE_NOT_FOUND;
        }
        if (!c.hive || !c.raw.empty()) {
            c.hive = std::make_unique<Hive>();
            if (!ref.machine) c.hive->root.name = ref.user;
            c.raw.clear();
        }
        c.stamped = false;
        out = c.hive.get();
        return ERROR_SUCCESS;
    }
    const FileStamp stamp = StampOf(st);
    if (c.hive && c.stamped && c.stamp == stamp) {
        out = c.hive.get();
        return ERROR_SUCCESS;
    }
    // Stamped before the read: a file replaced meanwhile leaves an older stamp, read again next time.
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        Cache().erase(path);
        return ERROR_CANTREAD;
    }
    if (!c.hive || bytes.empty() || bytes != c.raw) {
        auto hive = std::make_unique<Hive>();
        if (!Parse(bytes, *hive)) {
            Cache().erase(path);
            return ERROR_BADDB;
        }
        c.hive = std::move(hive);
        c.raw = std::move(bytes);
    }
    c.stamp = stamp;
    c.stamped = true;
    out = c.hive.get();
    return ERROR_SUCCESS;
}

}  // namespace

namespace {

// One change over many writes of this thread (PlatBeginRegistryChange): the changed hives are copies
// held here, under the file lock, until the change is stored or dropped.
struct Change {
    std::unique_ptr<FileLock> lock;
    std::map<std::string, std::unique_ptr<Hive>> staged;  // hive file -> its changed copy
    int depth = 0;
    bool doomed = false;  // an inner part was dropped: the whole change is
};
thread_local Change* t_change = nullptr;

}  // namespace

LONG ReadHive(const HiveRef& ref, bool mustExist, const std::function<LONG(const Hive&)>& fn) {
    std::lock_guard<std::mutex> lock(g_lock);
    const ReadRoot root;
    if (!RootReady(t_change != nullptr)) return ERROR_ACCESS_DENIED;
    try {
        if (t_change) {
            auto it = t_change->staged.find(HivePath(ref));
            if (it != t_change->staged.end()) return fn(*it->second);
        } else if (JournalPresent()) {
            // A change is being renamed into place: its journal names the new hives, so the reader waits for
            // the writer's renames (or finishes those of a killed writer) and then sees all of it.
            FileLock wait;
            if (wait.ok()) FinishLeftChange();
        }
        Hive* hive = nullptr;
        LONG rc = Load(ref, mustExist, hive);
        return rc == ERROR_SUCCESS ? fn(*hive) : rc;
    } catch (const std::bad_alloc&) {
        Cache().erase(HivePath(ref));
        return ERROR_OUTOFMEMORY;
    }
}

namespace {

// A write inside a change: to the hive's copy, made from the file at the first write.
LONG WriteStaged(const HiveRef& ref, bool mustExist, const std::function<LONG(Hive&)>& fn) {
    const std::string path = HivePath(ref);
    auto it = t_change->staged.find(path);
    if (it == t_change->staged.end()) {
        Hive* hive = nullptr;
        LONG rc = Load(ref, mustExist, hive);
        if (rc != ERROR_SUCCESS) return rc;
        auto copy = std::make_unique<Hive>();
        if (!Parse(Serialize(*hive), *copy)) return ERROR_BADDB;
        it = t_change->staged.emplace(path, std::move(copy)).first;
    }
    const LONG rc = fn(*it->second);
    // A failed write function changes nothing before it fails (each checks first).
    return rc == kUnchanged ? ERROR_SUCCESS : rc;
}

// Called with g_lock and the file lock held.
LONG WriteLocked(const HiveRef& ref, bool mustExist, const std::function<LONG(Hive&)>& fn) {
    Hive* hive = nullptr;
    LONG rc = Load(ref, mustExist, hive);
    if (rc != ERROR_SUCCESS) return rc;
    std::string path = HivePath(ref);
    rc = fn(*hive);
    if (rc == kUnchanged) return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS) {
        // fn may have changed the tree before it failed: forget it, the file still holds the truth.
        Cache().erase(path);
        return rc;
    }
    std::string bytes = Serialize(*hive);
    if (!WriteFileAtomic(path, bytes.data(), bytes.size())) {
        Cache().erase(path);
        return ERROR_CANTWRITE;
    }
    Cached& c = Cache()[path];
    c.raw = std::move(bytes);
    // Written under the cross-process lock: the file now is the one just written.
    struct stat st;
    c.stamped = stat(path.c_str(), &st) == 0;
    if (c.stamped) c.stamp = StampOf(st);
    return ERROR_SUCCESS;
}

}  // namespace

LONG WriteHive(const HiveRef& ref, bool mustExist, const std::function<LONG(Hive&)>& fn) {
    if (!ref.machine && !ValidUserHiveName(ref.user)) return ERROR_ACCESS_DENIED;
    if (!SeamWrite()) return ERROR_CANTWRITE;
    if (t_change) {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!RootReady(true)) return ERROR_ACCESS_DENIED;
        try {
            return WriteStaged(ref, mustExist, fn);
        } catch (const std::bad_alloc&) {
            t_change->staged.erase(HivePath(ref));
            t_change->doomed = true;
            return ERROR_OUTOFMEMORY;
        }
    }
    // The file lock before the registry lock: a change of another thread holds the file lock and
    // still needs the registry lock for its own writes.
    FileLock fileLock;
    std::lock_guard<std::mutex> lock(g_lock);
    if (!RootReady(fileLock.ok())) return ERROR_ACCESS_DENIED;
    if (!fileLock.ok()) return ERROR_CANTWRITE;
    try {
        FinishLeftChangeIfIdle(true);
        return WriteLocked(ref, mustExist, fn);
    } catch (const std::bad_alloc&) {
        Cache().erase(HivePath(ref));
        return ERROR_OUTOFMEMORY;
    }
}

bool BeginChange() {
    if (t_change) {
        ++t_change->depth;
        return true;
    }
    auto change = std::make_unique<Change>();
    change->lock = std::make_unique<FileLock>();
    if (!change->lock->ok()) return false;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!RootReady(true)) return false;
        FinishLeftChangeIfIdle(true);
    }
    change->depth = 1;
    t_change = change.release();
    return true;
}

namespace {

// Stores every staged hive as one change (see JournalPath). Called with g_lock and the file lock held.
bool StoreChange(Change& change) {
    struct Written {
        std::string path, tmp, bytes;
    };
    std::vector<Written> written;
    auto dropTemps = [&written] {
        for (const Written& w : written) unlink(w.tmp.c_str());
    };
    std::string journal;
    for (auto& [path, hive] : change.staged) {
        Written w{path, {}, Serialize(*hive)};
        SeamStore();
        if (!WriteFileBeside(path, w.bytes.data(), w.bytes.size(), w.tmp)) {
            dropTemps();
            return false;
        }
        journal += w.tmp + "\n" + path + "\n";
        written.push_back(std::move(w));
    }
    if (written.empty()) return true;
    // One hive needs no journal: its rename is the change.
    if (written.size() > 1) SeamStore();
    if (written.size() > 1 && !WriteFileAtomic(JournalPath(), journal.data(), journal.size())) {
        dropTemps();
        return false;
    }
    for (Written& w : written) {
        SeamStore();
        if (rename(w.tmp.c_str(), w.path.c_str()) != 0) {
            // Left to the next look at the root, which finishes the renames.
            if (written.size() == 1) unlink(w.tmp.c_str());
            for (const Written& x : written) Cache().erase(x.path);
            return false;
        }
        Cached& c = Cache()[w.path];
        c.hive = std::move(change.staged[w.path]);
        c.raw = std::move(w.bytes);
        struct stat st;
        c.stamped = stat(w.path.c_str(), &st) == 0;
        if (c.stamped) c.stamp = StampOf(st);
    }
    if (written.size() > 1) unlink(JournalPath().c_str());
    return true;
}

}  // namespace

bool EndChange(bool keep) {
    Change* change = t_change;
    if (!change) return false;
    if (--change->depth > 0) {
        if (!keep) change->doomed = true;
        return true;
    }
    t_change = nullptr;
    std::unique_ptr<Change> owned(change);
    if (!keep || change->doomed) return !keep;
    std::lock_guard<std::mutex> lock(g_lock);
    try {
        return StoreChange(*change);
    } catch (const std::bad_alloc&) {
        for (const auto& staged : change->staged) Cache().erase(staged.first);
        return false;
    }
}

std::vector<std::u16string> ListUserHives() {
    std::vector<std::u16string> names;
    auto add = [&](std::u16string name) {
        for (const auto& n : names)
            if (SameName(n, name)) return;
        names.push_back(std::move(name));
    };
    {
        std::lock_guard<std::mutex> lock(g_lock);
        std::string dir = RegistryDir() + "/users";
        if (!RootReady()) return {};
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string file = e->d_name;
                if (file.size() <= 5 || file.compare(file.size() - 5, 5, ".hive") != 0) continue;
                std::u16string stem = FromUtf8(file.substr(0, file.size() - 5));
                if (!ValidUserHiveName(stem)) continue;
                Hive* hive = nullptr;
                // The root keeps the name as it was first given; a file we cannot read is listed by its stem.
                if (Load(UserHive(stem), true, hive) == ERROR_SUCCESS && !hive->root.name.empty())
                    add(hive->root.name);
                else
                    add(stem);
            }
            closedir(d);
        }
    }
    add(sec::ProcessUser().sid);
    add(sec::EffectiveUser().sid);
    std::sort(names.begin(), names.end(),
              [](const std::u16string& a, const std::u16string& b) { return Fold(a) < Fold(b); });
    return names;
}

void DropCaches() {
    std::lock_guard<std::mutex> lock(g_lock);
    Cache().clear();
}

}  // namespace plat::reg
