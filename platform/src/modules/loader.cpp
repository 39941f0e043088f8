// The module loader: Windows library semantics over dlopen. A module's HMODULE is the address its file is
// mapped at (as on Windows); a data-only mapping gets that address with bit 1 set, so the two never mix.
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "../kernel/kernel_internal.h"
#include "internal.h"
#include "win/modules.h"

namespace plat {
namespace {

// Keeps one record per library file loaded through this API, with code and data mappings apart, in
// a single list guarded by LoaderLock. Load turns a name into a host path, then either raises the
// count of an existing record or opens the file, registers it and runs its DllMain. FreeLibrary
// counts down and, at zero, sends the detach and unloads. Lookups try the list first and may then
// fall back to the executable or to objects the dynamic linker brought in, which have no record
// and so no count here. The helpers that walk the list expect the caller to hold the lock.
struct Module {
    std::string path;  // absolute host path as loaded
    std::string real;  // resolved path: one module per file
    void* dl = nullptr;
    uintptr_t base = 0;
    HMODULE handle = nullptr;
    int refs = 0;
    bool data = false;
    bool attached = false;
    bool pinned = false;
    PDLL_MAIN entry = nullptr;
};

// Recursive because DllMain runs with the lock held and may call back into the loader on the same
// thread. It is allocated once and not destroyed, so code that runs during process exit can still
// take it.
std::recursive_mutex& LoaderLock() {
    static auto* lock = new std::recursive_mutex();
    return *lock;
}
// The list holds pointers, not records, so a Module* stays valid when a nested load makes the
// vector grow.
std::vector<std::unique_ptr<Module>>& Modules() {
    static auto* modules = new std::vector<std::unique_ptr<Module>>();
    return *modules;
}

// A data handle carries bit 1, so this exact comparison also tells the code and data records of
// one file apart.
Module* FindByHandle(HMODULE h) {
    for (auto& m : Modules())
        if (m->handle == h) return m.get();
    return nullptr;
}

// The data flag is part of the key: a file first mapped as data and later loaded as code ends up
// with two records.
Module* FindByReal(const std::string& real, bool data) {
    for (auto& m : Modules())
        if (m->real == real && m->data == data) return m.get();
    return nullptr;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the object holding addr is mapped, or 0.
uintptr_t ObjectBase(const void* addr, std::string* file = nullptr) {
    // dladdr finds the object around any address inside it, so comparing the result with the
    // address itself tests whether that address is exactly a base.
    Dl_info info;
    if (!addr || !dladdr(addr, &info) || !info.dli_fbase) return 0;
    if (file) *file = info.dli_fname ? info.dli_fname : "";
    return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

// Goes through the address of the dynamic section, which lies inside the mapped object. The link
// map's l_addr would not do: it is a load offset, and is 0 for an executable linked at a fixed
// address.
uintptr_t ImageBase(void* dl) {
    link_map* map = nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || !map) return 0;
    return ObjectBase(map->l_ld);
}

const std::string& ExePath() {
    static const std::string path = [] {
        char buf[4096];
        // readlink writes no terminator, so the string is built from the returned length. On
        // failure the path is empty, which callers test before comparing names with it.
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }();
    return path;
}

// The handle of the main program. A dlsym through it also searches the libraries loaded with the
// program, which is why GetProcAddress checks where a symbol was found.
void* ExeDl() {
    static void* dl = dlopen(nullptr, RTLD_LAZY);
    return dl;
}

uintptr_t ExeBase() {
    static const uintptr_t base = ImageBase(ExeDl());
    return base;
}

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Normalises the text only, without resolving symbolic links; Load uses realpath for that. If the
// working directory cannot be read, the path comes back unchanged.
std::string Absolute(const std::string& path) {
    std::error_code ec;
    auto abs = std::filesystem::absolute(path, ec);
    return ec ? path : abs.lexically_normal().string();
}

// The Windows default: a name without an extension means NAME.DLL; a trailing dot means no extension.
std::string WithExtension(std::string host) {
    size_t slash = host.find_last_of('/');
    size_t dot = host.find_last_of('.');
    // "foo." becomes "foo" and "foo" becomes "foo.DLL". A dot that belongs to a directory does not
    // count: in "a.b/foo" the dot at 1 lies before the slash at 3, so the result is "a.b/foo.DLL".
    if (!host.empty() && host.back() == '.')
        host.pop_back();
    else if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        host += ".DLL";
    return host;
}

// The file a library name names, or "" when there is none.
std::string LocateLibrary(const std::string& host) {
    // A name with a directory is tried at that one place; the search directories serve bare names
    // only.
    if (host.find('/') != std::string::npos) {
        std::string path = ResolveCase(host);
        return IsFile(path) ? Absolute(path) : std::string();
    }
    std::vector<std::string> dirs;
    // The order matters: a library beside the executable wins over one of the same name in
    // ZELTOR_BIN.
    if (!ExePath().empty()) dirs.push_back(ParentDir(ExePath()));
    if (const char* bin = std::getenv("ZELTOR_BIN"); bin && *bin) dirs.push_back(bin);
    for (const auto& dir : dirs) {
        std::string path = ResolveCase(dir + "/" + host);
        if (IsFile(path)) return Absolute(path);
    }
    return {};
}

// Data mappings are skipped, since a file mapped only as data does not count as a loaded module of
// that name.
Module* FindLoadedByName(const std::string& name) {
    for (auto& m : Modules())
        if (!m->data && SameNameIgnoringCase(BaseName(m->path), name)) return m.get();
    return nullptr;
}

// Loaded objects the loader did not load itself (linked directly, or the executable).
HMODULE FindLinkedByName(const std::string& name) {
    // The executable is compared by its own path because the linker's object list reports it with
    // an empty name, which the callback below passes over.
    if (!ExePath().empty() && SameNameIgnoringCase(BaseName(ExePath()), name))
        return reinterpret_cast<HMODULE>(ExeBase());
    struct Search {
        const std::string* name;
        uintptr_t found;
    } search{&name, 0};
    // The walk stops at the first callback that returns non-zero. The program headers lie inside
    // the mapped object, so their address leads to its base; if no base is found the callback
    // returns 0 and the search goes on.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* arg) {
            auto* s = static_cast<Search*>(arg);
            if (!info->dlpi_name || !*info->dlpi_name || !SameNameIgnoringCase(BaseName(info->dlpi_name), *s->name))
                return 0;
            s->found = ObjectBase(info->dlpi_phdr);
            return s->found ? 1 : 0;
        },
        &search);
    return reinterpret_cast<HMODULE>(search.found);
}

// A null handle means the executable. A handle without a record is accepted only if it is exactly
// the base of a loaded object; anything else gives an empty string, which the caller reports as
// not found.
std::string FileOf(HMODULE h) {
    if (!h) return ExePath();
    if (Module* m = FindByHandle(h)) return m->path;
    if (reinterpret_cast<uintptr_t>(h) == ExeBase()) return ExePath();
    std::string file;
    if (ObjectBase(h, &file) == reinterpret_cast<uintptr_t>(h)) return Absolute(file);
    return {};
}

void Unload(Module* m) {
    auto& list = Modules();
    // Erasing the record destroys *m, so the handle is copied out first. The record goes before
    // dlclose, so finalizers that the close runs no longer find the module in the list. The caller
    // must hold the lock and must not use m afterwards.
    void* dl = m->dl;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == m; }), list.end());
    dlclose(dl);
}

// Returns a handle with one reference for the caller to release, or null with the last error set.
// The lock is held from the first lookup to the end of DllMain, so another thread cannot register
// the same file in between or receive the handle before the attach has finished.
HMODULE Load(LPCWSTR name, DWORD flags) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool data =
        (flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) != 0;
    // Both cases skip DllMain, but only a data mapping gets the marked handle; with
    // DONT_RESOLVE_DLL_REFERENCES the module is an ordinary code module.
    bool noEntry = data || (flags & DONT_RESOLVE_DLL_REFERENCES);
    std::string host = WithExtension(HostPath(name));

    std::lock_guard<std::recursive_mutex> lock(LoaderLock());
    // A bare name that is already loaded is that module, wherever it came from (as on Windows).
    Module* m = host.find('/') == std::string::npos ? FindLoadedByName(host) : nullptr;
    std::string path, real;
    if (!m) {
        path = LocateLibrary(host);
        if (path.empty()) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        // Links and different spellings of a path resolve to one file, so they share one record.
        // Without a resolved path the located one serves as the key. realpath allocates the result
        // here, hence the free, which also accepts null.
        char* resolved = realpath(path.c_str(), nullptr);
        real = resolved ? resolved : path;
        std::free(resolved);
        // A data mapping of a library already loaded as code shares that module.
        m = FindByReal(real, false);
        if (!m && data) m = FindByReal(real, true);
    }
    // A further load only adds a reference; DllMain is not run again. A data request that met a
    // code module gets the plain code handle.
    if (m) {
        ++m->refs;
        return m->handle;
    }

    // Code binds all symbols now, so an unresolved one fails the load instead of a later call. A
    // data mapping does not need its functions resolved. RTLD_LOCAL keeps the library's symbols
    // from satisfying references in libraries loaded later.
    void* dl = dlopen(path.c_str(), (data ? RTLD_LAZY : RTLD_NOW) | RTLD_LOCAL);
    if (!dl) {
        // The linker's message names the file it could not open. If that is the requested path
        // itself, which was already found to exist, the error is a bad format rather than a
        // missing module.
        const char* why = dlerror();
        // A library whose own dependencies are missing is "not found" on Windows too.
        SetLastError(why && std::strstr(why, "cannot open shared object") && !std::strstr(why, path.c_str())
                         ? ERROR_MOD_NOT_FOUND
                         : ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    auto module = std::make_unique<Module>();
    module->path = path;
    module->real = real;
    module->dl = dl;
    module->base = ImageBase(dl);
    module->data = data;
    // The base is page aligned, so bit 1 is free: a base of 0x7f0000400000 gives the data handle
    // 0x7f0000400002.
    module->handle = reinterpret_cast<HMODULE>(module->base | (data ? 2 : 0));
    module->refs = 1;
    if (!noEntry) {
        void* entry = dlsym(dl, "DllMain");
        // Only the library's own entry counts, not one of a library it depends on.
        if (entry && ObjectBase(entry) == module->base) module->entry = reinterpret_cast<PDLL_MAIN>(entry);
    }
    m = module.get();
    // Registered before DllMain runs, so that calls made inside it with the module's own handle
    // find the record.
    Modules().push_back(std::move(module));
    if (m->entry) {
        m->attached = true;
        if (!m->entry(reinterpret_cast<HINSTANCE>(m->handle), DLL_PROCESS_ATTACH, nullptr)) {
            // As on Windows: a refused attach is followed by the detach, then the library is unloaded.
            m->attached = false;
            m->entry(reinterpret_cast<HINSTANCE>(m->handle), DLL_PROCESS_DETACH, nullptr);
            Unload(m);
            SetLastError(ERROR_DLL_INIT_FAILED);
            return nullptr;
        }
    }
    return m->handle;
}

}  // namespace
}  // namespace plat

using namespace plat;

WINPLAT_API HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) { return Load(lpLibFileName, 0); }

WINPLAT_API HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
    // The Windows API reserves this parameter and requires it to be null.
    if (hFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Load(lpLibFileName, dwFlags);
}

WINPLAT_API BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
    std::lock_guard<std::recursive_mutex> lock(LoaderLock());
    Module* m = FindByHandle(hLibModule);
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    // A pinned module returns before the decrement, so its count no longer changes here. Otherwise
    // only the release that brings the count to zero goes on.
    if (m->pinned || --m->refs > 0) return TRUE;
    if (m->attached) {
        // Cleared before the call, so one attach is answered by at most one detach, even if the
        // module is loaded again during it.
        m->attached = false;
        m->entry(reinterpret_cast<HINSTANCE>(m->handle), DLL_PROCESS_DETACH, nullptr);
    }
    if (m->refs > 0) return TRUE;  // loaded again from inside its own detach
    Unload(m);
    return TRUE;
}

WINPLAT_API FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    // IS_INTRESOURCE also holds for null, so the two are told apart below: a null name is an
    // invalid parameter, while an ordinal is reported as not found because symbols are looked up
    // by name only.
    if (!lpProcName || IS_INTRESOURCE(lpProcName)) {
        SetLastError(lpProcName ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(LoaderLock());
    void* dl = nullptr;
    uintptr_t base = 0;
    bool opened = false;
    if (Module* m = FindByHandle(hModule)) {
        if (m->data) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        dl = m->dl;
        base = m->base;
    } else if (!hModule || reinterpret_cast<uintptr_t>(hModule) == ExeBase()) {
        dl = ExeDl();
        base = ExeBase();
    } else {
        // An object the loader has no record of is accepted only by its exact base. RTLD_NOLOAD
        // returns a handle only if the file is already loaded, but still takes a reference, which
        // the dlclose after the lookup gives back.
        std::string file;
        if (ObjectBase(hModule, &file) == reinterpret_cast<uintptr_t>(hModule))
            dl = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (!dl) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        opened = true;
        base = reinterpret_cast<uintptr_t>(hModule);
    }
    void* sym = dlsym(dl, lpProcName);
    if (opened) dlclose(dl);
    // dlsym also searches the library's dependencies. Windows looks only in the module asked for,
    // so a symbol that lies in another object counts as not found.
    if (!sym || ObjectBase(sym) != base) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(sym);
}

WINPLAT_API DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    std::string path;
    {
        // The lock covers only the lookup; the path is copied out, so the conversion below does
        // not depend on the module staying loaded.
        std::lock_guard<std::recursive_mutex> lock(LoaderLock());
        path = FileOf(hModule);
    }
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!lpFilename && nSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string text = FromUtf8(path);
    // Must come before the copying below, where nSize - 1 would wrap around for zero.
    if (nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Sizes count UTF-16 units, and the terminator needs one. A 10-unit path with nSize 11 is
    // copied whole and returns 10; with nSize 10 it is cut to 9 units plus the terminator and
    // returns 10 with ERROR_INSUFFICIENT_BUFFER.
    if (text.size() < nSize) {
        std::copy(text.begin(), text.end(), lpFilename);
        lpFilename[text.size()] = 0;
        return static_cast<DWORD>(text.size());
    }
    std::copy(text.begin(), text.begin() + (nSize - 1), lpFilename);
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
}

// Finds a module already in the process without loading it or changing its count, so the handle is
// good only while someone else holds a reference.
WINPLAT_API HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
    if (!lpModuleName) return reinterpret_cast<HMODULE>(ExeBase());
    std::string host = WithExtension(HostPath(lpModuleName));
    std::lock_guard<std::recursive_mutex> lock(LoaderLock());
    if (host.find('/') != std::string::npos) {
        std::string path = ResolveCase(host);
        char* resolved = realpath(path.c_str(), nullptr);
        std::string real = resolved ? resolved : path;
        std::free(resolved);
        // Only code modules are asked for; a file mapped just as data is not found by this call.
        if (Module* m = FindByReal(real, false)) return m->handle;
        if (!ExePath().empty() && real == ExePath()) return reinterpret_cast<HMODULE>(ExeBase());
    } else {
        if (Module* m = FindLoadedByName(host)) return m->handle;
        // The executable's own name has no ".DLL" added.
        if (HMODULE h = FindLinkedByName(HostPath(lpModuleName))) return h;
        if (HMODULE h = FindLinkedByName(host)) return h;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

WINPLAT_API BOOL WINAPI GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule) {
    if (!phModule) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *phModule = nullptr;
    // Held over both the lookup and the count, so the module cannot be unloaded between them.
    // GetModuleHandleW takes the same lock again, which the recursive mutex allows.
    std::lock_guard<std::recursive_mutex> lock(LoaderLock());
    HMODULE h = nullptr;
    if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
        // With this flag the name parameter is not a string but an address inside the module.
        h = reinterpret_cast<HMODULE>(ObjectBase(lpModuleName));
        if (!h) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return FALSE;
        }
    } else {
        h = GetModuleHandleW(lpModuleName);
        if (!h) return FALSE;
    }
    // The executable and directly linked objects have no record, so for them the handle is
    // returned without counting. Pinning takes precedence over the unchanged-count flag, and a
    // pinned module gains no reference.
    if (Module* m = FindByHandle(h)) {
        if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN)
            m->pinned = true;
        else if (!(dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT))
            ++m->refs;
    }
    *phModule = h;
    return TRUE;
}

// The loader sends only process attach and detach, so there are no thread calls to turn off.
WINPLAT_API BOOL WINAPI DisableThreadLibraryCalls(HMODULE) { return TRUE; }

// The returned handle is borrowed: it belongs to the module record and must not be closed by the
// caller. Objects without a record, other than the executable, give null, and no error is set.
WINPLAT_API void* WINAPI PlatModuleDlHandle(HMODULE hModule) {
    std::lock_guard<std::recursive_mutex> lock(LoaderLock());
    if (Module* m = FindByHandle(hModule)) return m->dl;
    if (!hModule || reinterpret_cast<uintptr_t>(hModule) == ExeBase()) return ExeDl();
    return nullptr;
}

// An unknown handle, including null, answers FALSE.
WINPLAT_API BOOL WINAPI PlatModuleIsData(HMODULE hModule) {
    std::lock_guard<std::recursive_mutex> lock(LoaderLock());
    Module* m = FindByHandle(hModule);
    return m && m->data;
}
