#include "driver_cache.h"

#include <sys/stat.h>

#include <algorithm>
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

// The kept driver of that rendering core, or the end; the lock held.
std::vector<KeptDriver>::iterator FindKept(const std::u16string& corePath) {
    auto& kept = Kept();
    return std::find_if(kept.begin(), kept.end(), [&](const KeptDriver& d) { return d.corePath == corePath; });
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
    std::vector<KeptDriver> gone;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        auto it = FindKept(Text(files.pDriverPath));
        if (it == Kept().end() || it->stamps == StampsOf(files)) return;
        gone.push_back(std::move(*it));
        Kept().erase(it);
    }
    LetGo(gone);  // outside the lock: the libraries' detach may create DCs of their own
}

void KeepDriverLoaded(const DRIVER_INFO_3W& files, HMODULE configLibrary, const std::shared_ptr<RenderingCore>& core) {
    if (!core) return;
    KeptDriver d;
    d.corePath = Text(files.pDriverPath);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (FindKept(d.corePath) != Kept().end()) return;
    }
    d.stamps = StampsOf(files);
    d.core = core;
    // A reference of our own, taken by the library's path so that the loader counts it.
    if (configLibrary) d.config = LoadLibraryW(files.pConfigFile);
    std::vector<KeptDriver> extra;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (FindKept(d.corePath) == Kept().end())
            Kept().push_back(std::move(d));
        else
            extra.push_back(std::move(d));  // another thread kept it meanwhile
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
