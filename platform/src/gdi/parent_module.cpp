/*
 * Loads a printer's rendering core and turns the function table it reports into an array indexed
 * by function number. The table is asked for twice, first for its length and then for its entries,
 * and the core is accepted only if every required entry point is there. Loaded() holds weak
 * references, so the DCs' shared pointers decide how long a core lives.
 */
#include "parent_module.h"

#include <map>
#include <mutex>
#include <vector>

namespace plat::gdi {
namespace {

typedef ULONG(WINAPI* PFN_QueryFunctionTblPtr)(DRVFN* table, ULONG count);
typedef ULONG(WINAPI* PFN_SetChildInfo)();

// A table longer than this is not a table.
constexpr ULONG kMaxEntries = 1024;

// What a printer DC cannot work without.
constexpr ULONG kRequired[] = {INDEX_DrvEnablePDEV,    INDEX_DrvCompletePDEV,   INDEX_DrvDisablePDEV,
                               INDEX_DrvEnableSurface, INDEX_DrvDisableSurface, INDEX_DrvStartDoc,
                               INDEX_DrvEndDoc,        INDEX_DrvStartPage,      INDEX_DrvSendPage};

std::mutex g_lock;
std::map<HMODULE, std::weak_ptr<RenderingCore>>& Loaded() {
    static auto* loaded = new std::map<HMODULE, std::weak_ptr<RenderingCore>>();
    return *loaded;
}

std::shared_ptr<RenderingCore> Refuse(HMODULE module, DWORD code) {
    FreeLibrary(module);
    SetLastError(code);
    return nullptr;
}

}  // namespace

RenderingCore::~RenderingCore() {
    // The disable call is code inside the library, so it must run before FreeLibrary.
    if (auto disable = Get<PFN_DrvDisableDriver>(INDEX_DrvDisableDriver)) disable();
    if (module) FreeLibrary(module);
}

std::shared_ptr<RenderingCore> LoadRenderingCore(const std::u16string& path) {
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module) return nullptr;
    // Held while the table is read, so two DCs never build two instances of one library.
    std::lock_guard<std::mutex> lock(g_lock);
    if (auto existing = Loaded()[module].lock()) {
        // Gives back only the reference that LoadLibraryW above has just added.
        FreeLibrary(module);  // the instance holds its own reference
        return existing;
    }
    auto query = reinterpret_cast<PFN_QueryFunctionTblPtr>(GetProcAddress(module, "QueryFunctionTblPtr"));
    if (!query) return Refuse(module, ERROR_PROC_NOT_FOUND);
    // Cleared so that an old error is not reported as the core's own reason for refusing.
    SetLastError(ERROR_SUCCESS);
    const ULONG count = query(nullptr, 0);
    if (count == 0 || count > kMaxEntries) {
        const DWORD code = GetLastError();
        return Refuse(module, code ? code : ERROR_BAD_DRIVER_LEVEL);
    }
    std::vector<DRVFN> table(count);
    const ULONG got = query(table.data(), count);
    if (got == 0 || got > count) {
        const DWORD code = GetLastError();
        return Refuse(module, code ? code : ERROR_BAD_DRIVER_LEVEL);
    }
    auto core = std::make_shared<RenderingCore>();
    for (ULONG i = 0; i < got; ++i) {
        const DRVFN& f = table[i];
        // The first entry for an index wins; null pointers and indexes of 128 or more are dropped.
        if (f.pfn && f.iFunc < kDrvIndexLimit && !core->fn[f.iFunc]) core->fn[f.iFunc] = f.pfn;
    }
    for (ULONG index : kRequired) {
        if (!core->fn[index]) {
            // Refuse frees the library before core is destroyed, so a pointer left here would be
            // called in unloaded code.
            core->fn = {};  // refused before use: no DrvDisableDriver either
            return Refuse(module, ERROR_PROC_NOT_FOUND);
        }
    }
    if (auto child = reinterpret_cast<PFN_SetChildInfo>(GetProcAddress(module, "SetChildInfo"))) child();
    // Set only on success: until then Refuse does the freeing, and the destructor must not free a
    // second time.
    core->module = module;
    Loaded()[module] = core;
    return core;
}

}  // namespace plat::gdi
