// Hive files, the in-memory cache and the locks. The parsed tree of a hive is reused while its file is the
// one it was parsed from: the same file (device and inode), size and change times. Every write replaces
// the file by a rename, so another process's change is always seen as a new file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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

std::string RegistryDir() { return MachineRoot() + "/registry"; }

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

// Checks the machine root before any hive of it is touched, and at a process's first look at a root
// clears what killed writers left there. Called with g_lock held.
bool RootReady() {
  const std::string root = MachineRoot();
  if (!MachineRootUsable(root)) return false;
  static auto* swept = new std::set<std::string>();
  if (swept->insert(root).second) {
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

// Holds the cross-process write lock of the current root for its lifetime.
class FileLock {
 public:
  FileLock() {
    std::string dir = RegistryDir();
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
    fd_ = open((dir + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0)
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~FileLock() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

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

LONG ReadHive(const HiveRef& ref, bool mustExist, const std::function<LONG(const Hive&)>& fn) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!RootReady()) return ERROR_ACCESS_DENIED;
  try {
    Hive* hive = nullptr;
    LONG rc = Load(ref, mustExist, hive);
    return rc == ERROR_SUCCESS ? fn(*hive) : rc;
  } catch (const std::bad_alloc&) {
    Cache().erase(HivePath(ref));
    return ERROR_OUTOFMEMORY;
  }
}

namespace {

LONG WriteLocked(const HiveRef& ref, bool mustExist, const std::function<LONG(Hive&)>& fn) {
  FileLock fileLock;
  if (!fileLock.ok()) return ERROR_CANTWRITE;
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
  std::lock_guard<std::mutex> lock(g_lock);
  if (!RootReady()) return ERROR_ACCESS_DENIED;
  try {
    return WriteLocked(ref, mustExist, fn);
  } catch (const std::bad_alloc&) {
    Cache().erase(HivePath(ref));
    return ERROR_OUTOFMEMORY;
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
