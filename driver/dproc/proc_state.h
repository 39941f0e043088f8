// What the library's services read from the process: the model data, the device-option table, the
// built-in default records, the vendor key name, the message pools and the companion libraries. The
// library's start-up fills these (without a model-data file the services find no model data).
// Everything here is read-only for the services.
#pragma once
#include "win/types.h"
#include "oemdev.h"
#include "devoption.h"

struct ModelData;
struct DeviceOptionRow;

// The device-dependent library's capability hook (model data, device-option table, OEMDEV (not read),
// DEVOPTION, capability, output buffer or null, answer out): 1 when it answered.
typedef BOOL(WINAPI* PFN_DDProc_DeviceCapabilities)(const ModelData* model, const DeviceOptionRow* deviceOptionTable,
                                                    const OEMDEV* pOemDev, const DEVOPTION* pDevOption, WORD capability,
                                                    void* pOutput, LONG* pAnswer);

// Message pools: 999 texts of 290 UTF-16 characters each.
#define MESSAGE_POOL_ENTRIES 999
#define MESSAGE_POOL_CHARS 290
enum ProcMessagePoolKind {
    POOL_MESSAGE,
    POOL_CHG_MESSAGE,
    POOL_CST_MESSAGE,
    POOL_TOOLCHIP,
    POOL_VIEWTIPS,
    POOL_HINT,
    POOL_COUNT
};

struct NupOptionItem;
struct TabPaper;

const ModelData* ProcModel();
const DeviceOptionRow* ProcDeviceOptionTable();
// The built-in defaults (the compiled images until the model data has completed them).
const OEMDEV* ProcBuiltInOemDev();
const DEVOPTION* ProcBuiltInDevOption();
LPCWSTR ProcVendorKeyName();
// The built-in N-up list, its texts from the model-data file when the library loaded it itself.
const NupOptionItem* ProcNupList();
// The built-in "not set" paper-profile item, its text from the model-data file; null without the tables.
struct OptionItem;
const OptionItem* ProcPaperProfileNotSet();
// The built-in tab-paper default, made once from the model data and the locale.
const TabPaper* ProcTabPaperDefault();
const WCHAR* ProcMessagePool(int kind);
// The library's own folder with its trailing separator; 0 when it cannot be had.
BOOL ProcModuleFolder(WCHAR (&folder)[MAX_PATH]);
// The image resource library ZELTOR_R (null when it did not load) and the device-dependent
// library's capability hook (null when ZELTOR_D or its export is missing).
HMODULE ProcImageResourceModule();
PFN_DDProc_DeviceCapabilities ProcDeviceCapsHook();

// Setters for the start-up and for tests. The records stay the caller's and must outlive their use.
struct ProcStateRecords {
    const ModelData* model;
    const DeviceOptionRow* deviceOptionTable;
    const OEMDEV* builtInOemDev;        // null: the library's built-in record
    const DEVOPTION* builtInDevOption;  // null: the library's built-in record
    LPCWSTR vendorKeyName;              // null: the maker's name
};
void ProcSetRecords(const ProcStateRecords& records);
void ProcSetMessagePool(int kind, const WCHAR* pool);
void ProcSetDeviceCapsHook(PFN_DDProc_DeviceCapabilities hook);
void ProcSetModuleFolder(LPCWSTR folder);
// The start-up's hand-over: the model data it loaded (owned from then on, freed by ProcReleaseModel,
// with the built-in settings when installedDefaults), the tab-paper default and the vendor key name.
void ProcAdoptModel(ModelData* model, BOOL installedDefaults, const TabPaper* tab, LPCWSTR vendor);
void ProcReleaseModel();
// The companions bound by the start-up (the image library and the device-dependent capability hook).
void ProcSetCompanions(HMODULE image, PFN_DDProc_DeviceCapabilities hook);
// The image library, loaded by its first reader after the start-up.
void ProcSetImageResourceModule(HMODULE image);
// Forgets everything set or loaded (what the library loaded itself is freed).
void ProcResetState();
