// The library's own built-in settings: the default document settings, the default installed
// options and the tables built with them. They are built once, at start-up, from the model-data
// file and then only read, by every thread; nothing a later caller does rewrites them. A caller that
// needs a changed default copies the record and changes its copy.
#pragma once
#include "win/types.h"

struct ZpdFile;
struct ModelData;
struct OEMDEV;
struct DEVOPTION;
struct BuiltInDefaults;
struct DeviceOptionRow;
struct MediaTypeLists;
struct WeightUnitEntry;

// Builds them from the open model-data file and the model data loaded from it, in the order of the
// start-up: the default settings, the default DEVOPTION, the device-option table, the weight-unit
// texts, the per-unit weight texts (into the model's weight rows, which are still being set up) and
// the media-type lists. The model data must stay loaded while they are installed (the option list
// of a cover mode may be the model's own). 1 when this call built them; 0 when they were built
// before (they stay as they are), when file or model is missing, or when memory runs out.
BOOL InstallBuiltInSettings(ZpdFile* file, ModelData* model, BOOL full, LPCSTR pszLocalePaper, HMODULE hModule,
                            LPCWSTR pszFontLibrary);
// Releases them at detach; the getters give the compiled images again afterwards. No other thread
// may be using them.
void ReleaseBuiltInSettings();

// The built-in records; until InstallBuiltInSettings has run, the compiled images.
const BuiltInDefaults* GetBuiltInDefaults();
const OEMDEV* GetBuiltInOemDev();
const DEVOPTION* GetBuiltInDevOption();
// The tables; null (no table) until installed or when the model has none.
const DeviceOptionRow* GetDeviceOptionTable();
const MediaTypeLists* GetMediaTypeLists();
// The eleven weight units with their texts (without texts until installed).
const WeightUnitEntry* GetWeightUnitTable();
