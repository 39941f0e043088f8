// The loading of the library's device model at attach and its release at detach.
#include "device_model.h"

#include <memory>
#include <new>

#include "dd_module.h"
#include "device_lists_ui.h"
#include "default_settings.h"
#include "media_lists.h"
#include "model_data.h"
#include "zpd_reader.h"

namespace {

ModelData* g_model = nullptr;
MediaTypeLists* g_media = nullptr;
BuiltInDefaults* g_defaults = nullptr;

}  // namespace

const ModelData* DdModel() { return g_model; }
const MediaTypeLists* DdMediaLists() { return g_media; }

const BuiltInDefaults* DdBuiltInDefaults() {
  if (!g_defaults) {
    g_defaults = new (std::nothrow) BuiltInDefaults{};
    if (g_defaults) FillCompiledDefaults(g_defaults);
  }
  return g_defaults;
}

void LoadDeviceModelFile(HMODULE module, LPCWSTR path) {
  FreeDeviceModel();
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
  FreeMediaTypeLists(g_media);
  g_media = nullptr;
  if (g_model) FreeFeatureOptionLists(g_model);
  g_model = nullptr;
  delete g_defaults;
  g_defaults = nullptr;
}
