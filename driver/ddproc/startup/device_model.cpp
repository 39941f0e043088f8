// The library's device model: left at the attach for its first reader (most processes that load the
// library, a print among them, never read it), built then from the file the attach named, released at
// the detach.
#include "device_model.h"

#include <memory>
#include <new>

#include "dd_module.h"
#include "device_lists_ui.h"
#include "default_settings.h"
#include "media_lists.h"
#include "model_data.h"
#include "startup/first_use.h"
#include "win/strings.h"
#include "zpd_reader.h"

namespace {

ModelData* g_model = nullptr;
MediaTypeLists* g_media = nullptr;
BuiltInDefaults* g_defaults = nullptr;

FirstUseStep g_load;
HMODULE g_loadModule = nullptr;
WCHAR g_loadPath[MAX_PATH] = {};

void FreeRecords() {
    FreeMediaTypeLists(g_media);
    g_media = nullptr;
    if (g_model) FreeFeatureOptionLists(g_model);
    g_model = nullptr;
    delete g_defaults;
    g_defaults = nullptr;
}

}  // namespace

void DeferDeviceModelFile(HMODULE module, LPCWSTR path) {
    FreeDeviceModel();
    if (!path || lstrlenW(path) >= MAX_PATH) return;
    g_loadModule = module;
    lstrcpynW(g_loadPath, path, MAX_PATH);
    g_load.Arm();
}

void EnsureDeviceModel() {
    g_load.Run([] { LoadDeviceModelFile(g_loadModule, g_loadPath); });
}

const ModelData* DdModel() {
    EnsureDeviceModel();
    return g_model;
}
const MediaTypeLists* DdMediaLists() {
    EnsureDeviceModel();
    return g_media;
}

const BuiltInDefaults* DdBuiltInDefaults() {
    EnsureDeviceModel();
    if (!g_defaults) {
        g_defaults = new (std::nothrow) BuiltInDefaults{};
        if (g_defaults) FillCompiledDefaults(g_defaults);
    }
    return g_defaults;
}

// Also the step of a deferred load, which runs it while the step is armed: what it frees here is only
// the records.
void LoadDeviceModelFile(HMODULE module, LPCWSTR path) {
    FreeRecords();
    ResetDeviceLists();
    ZpdFile* file = path ? ZpdOpen(path) : nullptr;
    if (!file) return;
    g_model = LoadFeatureOptionLists(file);
    if (!g_model) {
        ZpdClose(file);
        return;
    }
    g_defaults = new (std::nothrow) BuiltInDefaults{};
    if (g_defaults) {
        FillCompiledDefaults(g_defaults);
        BuildDefaultSettings(g_defaults, file, g_model, TRUE, nullptr, module, FONT_LIBRARY_FILE_NAME);
    }
    g_media = BuildMediaTypeLists(file, g_model);
    LoadDeviceLists(file, g_model);
    ZpdClose(file);
}

void FreeDeviceModel() {
    g_load.Disarm();
    FreeRecords();
}
