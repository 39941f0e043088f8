// The library's built-in settings: built into a snapshot of their own, published once, read by all.
#include "builtin_settings.h"

#include <atomic>
#include <mutex>
#include <new>

#include "default_settings.h"
#include "device_options.h"
#include "media_lists.h"
#include "model_data.h"

namespace {

// One complete set of settings. An installed snapshot owns its two table pointers, which
// FreeSnapshot releases; in the compiled snapshot both are null.
struct Snapshot {
    BuiltInDefaults defaults;
    DEVOPTION devOption;
    DeviceOptionRow* pDeviceOptions;
    MediaTypeLists* pMediaLists;
    WeightUnitEntry weightUnits[WEIGHT_UNIT_COUNT];
};

void FillCompiled(Snapshot* s) {
    FillCompiledDefaults(&s->defaults);
    FillCompiledDevOptionDefaults(&s->devOption);
    s->pDeviceOptions = nullptr;
    s->pMediaLists = nullptr;
    FillCompiledWeightUnitTable(s->weightUnits);
}

// The compiled images, made on first use.
const Snapshot& Compiled() {
    // The local static is initialised once even if several threads arrive together. It is never
    // freed, so pointers into it outlive any install or release.
    static const Snapshot* compiled = [] {
        static Snapshot s;
        FillCompiled(&s);
        return &s;
    }();
    return *compiled;
}

std::mutex g_installLock;
std::atomic<Snapshot*> g_installed{nullptr};

const Snapshot& Current() {
    // The acquire load pairs with the release store in InstallBuiltInSettings: a reader that sees
    // the pointer also sees the finished contents.
    const Snapshot* s = g_installed.load(std::memory_order_acquire);
    return s != nullptr ? *s : Compiled();
}

void FreeSnapshot(Snapshot* s) {
    if (s == nullptr) return;
    FreeDeviceOptionTable(s->pDeviceOptions);
    FreeMediaTypeLists(s->pMediaLists);
    delete s;
}

}  // namespace

BOOL InstallBuiltInSettings(ZpdFile* file, ModelData* model, BOOL full, LPCSTR pszLocalePaper, HMODULE hModule,
                            LPCWSTR pszFontLibrary) {
    if (file == nullptr || model == nullptr) return FALSE;
    std::lock_guard<std::mutex> lock(g_installLock);
    // Tested under the lock, so of two simultaneous callers the second waits and then gets FALSE.
    if (g_installed.load(std::memory_order_acquire) != nullptr) return FALSE;
    auto* s = new (std::nothrow) Snapshot;
    if (s == nullptr) return FALSE;
    // The new snapshot starts with indeterminate members; the compiled values give the builders
    // below a defined base.
    FillCompiled(s);
    BuildDefaultSettings(&s->defaults, file, model, full, pszLocalePaper, hModule, pszFontLibrary);
    BuildDefaultDevOption(&s->devOption, file, model, pszLocalePaper);
    // Takes the DEVOPTION built on the line above, so these two steps can't be swapped.
    s->pDeviceOptions = BuildDeviceOptionTable(file, model, &s->devOption);
    LoadWeightUnitTexts(file, "MediaType_WeightUnit", s->weightUnits);
    LoadWeightTextsByUnit(file, "MediaWeight_by_Unit", model->pMediaWeight);
    s->pMediaLists = BuildMediaTypeLists(file, model);
    // Published last, so readers get either the compiled image or a finished snapshot.
    g_installed.store(s, std::memory_order_release);
    return TRUE;
}

void ReleaseBuiltInSettings() {
    std::lock_guard<std::mutex> lock(g_installLock);
    // Unpublishes before freeing; a release without an install frees nothing, and a later install
    // can build again.
    FreeSnapshot(g_installed.exchange(nullptr, std::memory_order_acq_rel));
}

// Each getter loads the current snapshot anew, so pointers fetched before and after an install
// belong to different snapshots.
const BuiltInDefaults* GetBuiltInDefaults() { return &Current().defaults; }
const OEMDEV* GetBuiltInOemDev() { return &Current().defaults.OemDev; }
const DEVOPTION* GetBuiltInDevOption() { return &Current().devOption; }
const DeviceOptionRow* GetDeviceOptionTable() { return Current().pDeviceOptions; }
const MediaTypeLists* GetMediaTypeLists() { return Current().pMediaLists; }
const WeightUnitEntry* GetWeightUnitTable() { return Current().weightUnits; }
