// The process state the services read. The start-up (or a test) sets it; otherwise the first service
// that needs the model data loads it from the library's folder, once per process.
#include "proc_state.h"

#include <cstring>
#include <mutex>
#include <new>

#include "builtin_settings.h"
#include "default_settings.h"
#include "base/locale_paper.h"
#include "base/nup_option_list.h"
#include "model_data.h"
#include "module_folder.h"
#include "startup/startup.h"
#include "win/codepage.h"
#include "win/memory.h"
#include "win/modules.h"
#include "win/strings.h"
#include "texts/deferred_texts.h"
#include "texts/ui_texts.h"
#include "zpd_reader.h"

namespace {

constexpr WCHAR kMakerName[] = u"TAVREN HOLBEXA";
constexpr DWORD kVendorChars = 256;

struct State {
    std::mutex lock;
    bool loaded = false;  // the one-time load ran (or records were set)
    const ModelData* model = nullptr;
    ModelData* ownModel = nullptr;  // loaded here: freed by ProcResetState
    bool installed = false;         // the built-in settings were installed here
    const DeviceOptionRow* deviceOptionTable = nullptr;
    const OEMDEV* builtInOemDev = nullptr;
    const DEVOPTION* builtInDevOption = nullptr;
    WCHAR vendor[kVendorChars] = {};
    const WCHAR* pools[POOL_COUNT] = {};
    bool hookBound = false;
    HMODULE ddproc = nullptr;
    PFN_DDProc_DeviceCapabilities hook = nullptr;
    bool imageTried = false;
    HMODULE image = nullptr;
    WCHAR folder[MAX_PATH] = {};  // set for tests; empty: the module's own
    NupOptionList nup = {};
    bool tabBuilt = false;
    TabPaper tab = {};
};

// Built in static storage and never destroyed: services may still run while the process exits.
State& S() {
    alignas(State) static unsigned char storage[sizeof(State)];
    static State* state = new (storage) State();
    return *state;
}

// Frees what the library loaded and installed for itself, and forgets the model; the lock is held.
// Display texts still pending for the model are read while it is there (the detach forgets them
// first), unless the library is going.
void ReleaseOwnRecords(State& s, bool unloading = false) {
    if (s.installed) ReleaseBuiltInSettings();
    if (s.ownModel) {
        if (unloading)
            ForgetDeferredDisplayTexts();
        else
            LoadDeferredDisplayTexts();
        FreeFeatureOptionLists(s.ownModel);
    }
    s.installed = false;
    s.ownModel = nullptr;
    s.model = nullptr;
    s.deviceOptionTable = nullptr;
}

// What the library loaded for itself is freed when it is unloaded (companion libraries are left to
// the loader, which may already be shutting down at process exit).
struct OwnRecordsRelease {
    ~OwnRecordsRelease() {
        State& s = S();
        std::lock_guard<std::mutex> guard(s.lock);
        ReleaseOwnRecords(s, true);
    }
} g_ownRecordsRelease;

BOOL FolderLocked(State& s, WCHAR (&folder)[MAX_PATH]) {
    if (s.folder[0]) {
        lstrcpynW(folder, s.folder, MAX_PATH);
        return TRUE;
    }
    HMODULE self = GetModuleHandleW(u"ZELTOR_U.DLL");
    return self && ModuleFolder(self, folder);
}

// A companion file of the library's folder; 0 when the path does not fit.
BOOL CompanionPath(State& s, LPCWSTR file, WCHAR (&path)[MAX_PATH]) {
    WCHAR folder[MAX_PATH];
    if (!FolderLocked(s, folder) || lstrlenW(folder) + lstrlenW(file) >= MAX_PATH) return FALSE;
    lstrcpynW(path, folder, MAX_PATH);
    lstrcatW(path, file);
    return TRUE;
}

// Nothing is loaded on demand: the start-up (or a test) hands the state over.
void EnsureLoadedLocked(State& s) {
    if (s.loaded) return;
    s.loaded = true;
    lstrcpynW(s.vendor, kMakerName, kVendorChars);
    CopyBuiltInNupList(s.nup);
}

}  // namespace

const ModelData* ProcModel() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    EnsureLoadedLocked(s);
    return s.model;
}

const DeviceOptionRow* ProcDeviceOptionTable() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    EnsureLoadedLocked(s);
    return s.deviceOptionTable;
}

const OEMDEV* ProcBuiltInOemDev() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    EnsureLoadedLocked(s);
    return s.builtInOemDev ? s.builtInOemDev : GetBuiltInOemDev();
}

const DEVOPTION* ProcBuiltInDevOption() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    EnsureLoadedLocked(s);
    return s.builtInDevOption ? s.builtInDevOption : GetBuiltInDevOption();
}

LPCWSTR ProcVendorKeyName() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    EnsureLoadedLocked(s);
    return s.vendor;
}

const NupOptionItem* ProcNupList() {
    // The start-up's list, with its texts from the model-data file, once the tables exist.
    if (BYTE* list = FindBuiltInList("Nup")) return reinterpret_cast<const NupOptionItem*>(list);
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    EnsureLoadedLocked(s);
    return s.nup;
}

const OptionItem* ProcPaperProfileNotSet() {
    return reinterpret_cast<const OptionItem*>(FindBuiltInList("PaperProFileNoSet"));
}

const TabPaper* ProcTabPaperDefault() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    EnsureLoadedLocked(s);
    if (!s.tabBuilt) {
        s.tabBuilt = true;
        WCHAR path[MAX_PATH];
        ZpdFile* file = CompanionPath(s, u"ZELTOR_D.ZPD", path) ? ZpdOpen(path) : nullptr;
        s.tab = BuildTabPaperDefault(s.model, s.builtInOemDev ? s.builtInOemDev : GetBuiltInOemDev(), file);
        if (file) ZpdClose(file);
    }
    return &s.tab;
}

const WCHAR* ProcMessagePool(int kind) {
    if (kind < 0 || kind >= POOL_COUNT) return nullptr;
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.pools[kind]) return s.pools[kind];
    // The pools the model loader filled: their blocks never move while the library is loaded.
    HGLOBAL block = PoolHandle(kind);
    const auto* pool = block ? static_cast<const WCHAR*>(GlobalLock(block)) : nullptr;
    if (block) GlobalUnlock(block);
    return pool;
}

BOOL ProcModuleFolder(WCHAR (&folder)[MAX_PATH]) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    return FolderLocked(s, folder);
}

HMODULE ProcImageResourceModule() {
    LoadImageResourceOnFirstUse();
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.image;
}

PFN_DDProc_DeviceCapabilities ProcDeviceCapsHook() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.hook;
}

void ProcAdoptModel(ModelData* model, BOOL installedDefaults, const TabPaper* tab, LPCWSTR vendor) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.loaded = true;
    s.ownModel = model;
    s.model = model;
    s.installed = installedDefaults != FALSE;
    s.deviceOptionTable = model ? GetDeviceOptionTable() : nullptr;
    s.builtInOemDev = nullptr;
    s.builtInDevOption = nullptr;
    lstrcpynW(s.vendor, vendor && vendor[0] ? vendor : kMakerName, kVendorChars);
    CopyBuiltInNupList(s.nup);
    if (tab) {
        s.tab = *tab;
        s.tabBuilt = true;
    }
}

void ProcReleaseModel() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    ReleaseOwnRecords(s);
    s.loaded = false;
    s.tabBuilt = false;
}

void ProcSetCompanions(HMODULE image, PFN_DDProc_DeviceCapabilities hook) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.image = image;
    s.imageTried = true;
    s.hook = hook;
    s.hookBound = true;
}

void ProcSetImageResourceModule(HMODULE image) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.image = image;
}

void ProcSetRecords(const ProcStateRecords& records) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.loaded = true;
    s.model = records.model;
    s.deviceOptionTable = records.deviceOptionTable;
    s.builtInOemDev = records.builtInOemDev;
    s.builtInDevOption = records.builtInDevOption;
    lstrcpynW(s.vendor, records.vendorKeyName && records.vendorKeyName[0] ? records.vendorKeyName : kMakerName,
              kVendorChars);
    CopyBuiltInNupList(s.nup);
    s.tabBuilt = false;
}

void ProcSetMessagePool(int kind, const WCHAR* pool) {
    if (kind < 0 || kind >= POOL_COUNT) return;
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.pools[kind] = pool;
}

void ProcSetDeviceCapsHook(PFN_DDProc_DeviceCapabilities hook) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.hookBound = true;
    s.hook = hook;
}

void ProcSetModuleFolder(LPCWSTR folder) {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    lstrcpynW(s.folder, folder ? folder : u"", MAX_PATH);
}

void ProcResetState() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    ReleaseOwnRecords(s);
    s.loaded = false;
    s.builtInOemDev = nullptr;
    s.builtInDevOption = nullptr;
    std::memset(s.vendor, 0, sizeof s.vendor);
    for (auto& p : s.pools) p = nullptr;
    s.hookBound = false;
    s.ddproc = nullptr;
    s.hook = nullptr;
    s.imageTried = false;
    s.image = nullptr;
    s.folder[0] = 0;
    CopyBuiltInNupList(s.nup);
    s.tabBuilt = false;
}
