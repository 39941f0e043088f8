#include "driver_cache.h"

#include <sys/stat.h>

#include <mutex>
#include <vector>

#include "../core/internal.h"

namespace plat::gdi {
namespace {

struct KeptDriver {
  std::u16string corePath;  // names the driver
  std::vector<FileStamp> stamps;
  HMODULE config = nullptr;
  std::shared_ptr<RenderingCore> core;
};

std::mutex g_lock;
std::vector<KeptDriver>& Kept() {
  static auto* kept = new std::vector<KeptDriver>();
  return *kept;
}

std::u16string Text(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// Every file the driver is made of: its libraries, its data file and the files it depends on. A file
// that is missing has the empty stamp, so its arrival counts as a change too.
std::vector<FileStamp> StampsOf(const DRIVER_INFO_3W& files) {
  std::vector<FileStamp> stamps;
  auto add = [&](LPCWSTR path) {
    struct stat st;
    stamps.push_back(path && stat(HostPath(path).c_str(), &st) == 0 ? StampOf(st) : FileStamp());
  };
  add(files.pDriverPath);
  add(files.pConfigFile);
  add(files.pDataFile);
  for (LPCWSTR f = files.pDependentFiles; f && *f; f += std::char_traits<char16_t>::length(f) + 1) add(f);
  return stamps;
}

// In the order a DC lets its driver go: the rendering core (DrvDisableDriver), then the configuration library.
void LetGo(std::vector<KeptDriver>& gone) {
  for (KeptDriver& d : gone) {
    d.core.reset();
    if (d.config) FreeLibrary(d.config);
  }
}

}  // namespace

void ForgetChangedDriver(const DRIVER_INFO_3W& files) {
  const std::u16string core = Text(files.pDriverPath);
  std::vector<KeptDriver> gone;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    auto& kept = Kept();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
      if (it->corePath != core) continue;
      if (it->stamps == StampsOf(files)) return;
      gone.push_back(std::move(*it));
      kept.erase(it);
      break;
    }
  }
  LetGo(gone);  // outside the lock: the libraries' detach may create DCs of their own
}

void KeepDriverLoaded(const DRIVER_INFO_3W& files, HMODULE configLibrary, const std::shared_ptr<RenderingCore>& core) {
  if (!core) return;
  const std::u16string corePath = Text(files.pDriverPath);
  {
    std::lock_guard<std::mutex> lock(g_lock);
    for (const KeptDriver& d : Kept())
      if (d.corePath == corePath) return;
  }
  KeptDriver d;
  d.corePath = corePath;
  d.stamps = StampsOf(files);
  d.core = core;
  // A reference of our own, taken by the library's path so that the loader counts it.
  if (configLibrary) d.config = LoadLibraryW(files.pConfigFile);
  std::vector<KeptDriver> extra;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    bool there = false;
    for (const KeptDriver& k : Kept()) there = there || k.corePath == corePath;
    if (there)
      extra.push_back(std::move(d));  // another thread kept it meanwhile
    else
      Kept().push_back(std::move(d));
  }
  LetGo(extra);
}

void ReleaseCachedDrivers() {
  std::vector<KeptDriver> gone;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    gone.swap(Kept());
  }
  LetGo(gone);
}

}  // namespace plat::gdi

WINPLAT_API void WINAPI PlatReleaseCachedDrivers(void) { plat::gdi::ReleaseCachedDrivers(); }
