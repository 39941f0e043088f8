// DllMain of the user-interface procedure library: everything the pages, dialogs and exports use is
// loaded here once per process attach and released at the detach, in fixed orders. The message texts,
// the per-page work banks, the constraint engine's tables, the resource libraries, the device
// web-service client, the device-dependent library and the version texts of the other data files,
// which a print never needs, wait for their first user. Attaching never fails: a missing companion or
// data file leaves only its feature out.
#include <cstring>

#include "constraint_data.h"
#include "dproc_exports.h"
#include "base/feature_work_banks.h"
#include "base/text_compare.h"
#include "model_data.h"
#include "module_folder.h"
#include "proc_state.h"
#include "constraints/constraint_engine.h"
#include "framework/hints.h"
#include "startup/first_use.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "texts/deferred_texts.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/memory.h"
#include "win/modules.h"
#include "win/strings.h"

const char* const DDProcEntryNames[DDPROC_ENTRY_COUNT] = {
    "DrawPrinterView",
    "MIB_IsAccessOK",
    "MIB_IsModelOK",
    "MIB_OptionRequest",
    "MIB_MrkSupRequest",
    "MIB_OverlayRequest",
    "MIB_FreeOverlayInfo",
    "MIB_ProfileRequest",
    "MIB_FreeProfileInfo",
    "GET_MrkSupItemList",
    "DrawLogoImage",
    "DrawLogoVersionTab",
    "DDProc_DeviceCapabilities",
    "DDProc_DlgProc",
    "DDProc_FeatureNameItemTable",
    "DDProc_FeatureNameValuePtr",
    "DDProc_GetPrinterIPAddress",
    "DDProc_InfinitePaperStatus",
    "DDProc_EntryPaperNameStatus",
    "DDProc_CheckStopEntryPaper",
    "DDProc_CheckPPSSettingChangeCBTray",
    "DDProc_PaperProFileStatus",
    "DDProc_IsEnableBdcLib",
    "DDProc_GetPrinterInfo_MIB2",
    "DDProc_GetPrinterStatus_USB",
    "DDProc_DeletePrinterStatus_USB",
    "DDProc_IsSupportModel_USB",
    "DDProc_OptionRequest_USB",
    "DDProc_InputTrayStatus_USB",
    "DDProc_Chk_ChangeMessage_Staple",
    "DDProc_Chk_ChangeMessage_Punch",
    "DDProc_Chk_AvailablePunch",
    "DDProc_Chk_AvailableStaple",
    "DDProc_CheckStopPBCoverTray",
    "DDProc_lGetMaxCheckValue",
    "DDProc_FBPostCardStatus",
    "DDProc_ColorConfigStatus",
};

const char* const QrvxEntryNames[QRVX_ENTRY_COUNT] = {
    "QRVXConfigurationCheck",
    "QRVXAccessWarmUp",
    "QRVXAccessInit",
    "QRVXAccessEnd",
    "QRVXGetErrorDetail",
    "QRVXGetAuthCapability",
    "QRVXLogin",
    "QRVXLogout",
    "QRVXGetDeviceInfo",
    "QRVXGetDeviceInfoDetail",
    "QRVXGetPrinterEncryptionSetting",
    "QRVXGetDevicePermanentSetting",
    "QRVXGetFileInfo",
    "QRVXGetMiddleServerSetting",
    "QRVXGetAbbrConfiguration",
    "QRVXGetAbbr",
    "QRVXGetPrinterEncryptionSettingForDriver",
    "QRVXGetDevicePermanentSettingForDriver",
    "QRVXGetFileInfoForDriver",
};

DWORD ConstraintPassState[15] = {};

namespace {

HMODULE g_self = nullptr, g_imageLib = nullptr, g_dialogLib = nullptr;
CRITICAL_SECTION g_qrvxLock;
bool g_qrvxLockMade = false;
HMODULE g_qrvx = nullptr;
FARPROC g_qrvxEntries[QRVX_ENTRY_COUNT] = {};
HMODULE g_ddproc = nullptr;
FARPROC g_ddEntries[DDPROC_ENTRY_COUNT] = {};
HGLOBAL g_hintBlocks[CONSTRAINT_HINT_BLOCK_ROWS][2] = {};
ConstraintDataHeader g_constraintHeader = {};
// The resource libraries, the web-service client and the device-dependent library, loaded when
// something first asks for them.
FirstUseStep g_imageStep, g_dialogStep, g_qrvxStep, g_ddprocStep;

void BindOnFirstUse() {
    g_ddprocStep.Run([] { BindDDProcLibrary(g_self); });
}

// The device-capabilities hook of the settings services: the device-dependent library's own, bound on
// the first call. FALSE (no answer of its own) while that library is missing or lacks it.
BOOL WINAPI DeviceCapsOnFirstUse(const ModelData* model, const DeviceOptionRow* deviceOptionTable,
                                 const OEMDEV* settings, const DEVOPTION* options, WORD capability, void* output,
                                 LONG* answer) {
    auto bound = reinterpret_cast<PFN_DDProc_DeviceCapabilities>(DDProcEntryPoint(DD_DeviceCapabilities));
    return bound ? bound(model, deviceOptionTable, settings, options, capability, output, answer) : FALSE;
}

// This module's path with its last 12 characters (the length of "ZELTOR_U.DLL") replaced by name.
BOOL CompanionBySuffix(LPCWSTR name, WCHAR (&path)[MAX_PATH + 1]) {
    std::memset(path, 0, sizeof path);
    const DWORD n = GetModuleFileNameW(g_self, path, MAX_PATH);
    if (n < 12 || n >= MAX_PATH) return FALSE;
    std::memcpy(path + n - 12, name, 12 * sizeof(WCHAR));
    path[n] = 0;
    return TRUE;
}

HMODULE LoadCompanion(LPCWSTR name) {
    WCHAR path[MAX_PATH + 1];
    return ModuleCompanionPath(g_self, name, path) ? LoadLibraryW(path) : nullptr;
}

void ProcessAttach(HINSTANCE module) {
    g_self = module;                         // 1
    g_imageStep.Arm();                       // 2: at first use
    g_dialogStep.Arm();                      // 3: at first use
    InitializeCriticalSection(&g_qrvxLock);  // 4
    g_qrvxLockMade = true;
    g_qrvxStep.Arm();      // 5: at first use
    DeferUiTexts(module);  // 6: the pools and their texts at first use
    InstallFrameworkConstraintUi();
    for (auto& row : g_hintBlocks) {  // 7
        row[0] = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 400);
        row[1] = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 36);
    }
    std::memset(ConstraintPassState, 0, sizeof ConstraintPassState);  // 8
    ClearDataVersions();
    LoadModelDataFile(module);                                       // 9
    std::memset(&g_constraintHeader, 0, sizeof g_constraintHeader);  // 10
    LoadConstraintDataFile(module, &g_constraintHeader);
    g_ddprocStep.Arm();  // 11: at first use
    ProcSetCompanions(nullptr, DeviceCapsOnFirstUse);
    const ModelData* model = ProcModel();
    // Without model data there are no per-page slots and no constraint relations.
    if (model) {
        DeferFeatureWorkBuffers(g_constraintHeader.dwRecordCount);                   // 12: at their first use
        DeferConstraintTables(static_cast<LONG>(g_constraintHeader.dwRecordCount));  // 13-15: at first use
    }
    DeferDataFileVersions(module);  // 16: at first use
    CHAR key[65] = {};              // 17
    std::memcpy(key, g_constraintHeader.szVersionKey, 64);
    if (SameTextNoCase(key, "Ver_Cst")) SetConstraintDataVersion(g_constraintHeader.szVersionText);
}

void ProcessDetach() {
    ForgetDeferredUiTexts();  // 1
    FreeMessagePools();
    for (auto& row : g_hintBlocks)  // 2
        for (HGLOBAL& h : row) {
            if (h) GlobalFree(h);
            h = nullptr;
        }
    DestroyStopIconToolTips();    // 3
    ForgetDeferredWorkBuffers();  // 4
    g_qrvxStep.Disarm();
    g_ddprocStep.Disarm();
    if (g_qrvxLockMade) {  // 5
        EnterCriticalSection(&g_qrvxLock);
        if (g_qrvx) FreeLibrary(g_qrvx);
        g_qrvx = nullptr;
        std::memset(g_qrvxEntries, 0, sizeof g_qrvxEntries);
        LeaveCriticalSection(&g_qrvxLock);
        DeleteCriticalSection(&g_qrvxLock);
        g_qrvxLockMade = false;
    }
    g_imageStep.Disarm();  // 6 (ZELTOR_S stays until the process unloads it)
    g_dialogStep.Disarm();
    if (g_imageLib) FreeLibrary(g_imageLib);
    g_imageLib = nullptr;
    ProcSetCompanions(nullptr, nullptr);
    ForgetDeferredConstraintTables();
    FreeConstraintData(&g_constraintHeader);  // 7
    FreeConstraintRelationTable();
    UnloadModelDataFile();
    FreeConstraintFeatureTable(ConstraintFeatureTable());  // 8
    ConstraintFeatureTable() = nullptr;
    ForgetDeferredDataFileVersions();
    FreeImportExportErrorTexts();  // 9
    UnbindDDProcLibrary();         // 10
}

}  // namespace

HMODULE LoadQRVXLibrary() {
    if (!g_qrvxLockMade) return nullptr;
    EnterCriticalSection(&g_qrvxLock);
    WCHAR path[MAX_PATH + 1];
    HMODULE lib = CompanionBySuffix(u"ZELTOR_O.DLL", path) ? LoadLibraryW(path) : nullptr;
    if (lib) {
        FARPROC entries[QRVX_ENTRY_COUNT] = {};
        bool all = true;
        for (int i = 0; i < QRVX_ENTRY_COUNT && all; ++i)
            all = (entries[i] = GetProcAddress(lib, QrvxEntryNames[i])) != nullptr;
        if (all) {
            g_qrvx = lib;
            std::memcpy(g_qrvxEntries, entries, sizeof entries);
        } else {
            FreeLibrary(lib);
        }
    }
    LeaveCriticalSection(&g_qrvxLock);
    return g_qrvx;
}

namespace {
void LoadQrvxOnFirstUse() {
    g_qrvxStep.Run([] { LoadQRVXLibrary(); });
}
}  // namespace

HMODULE QrvxLibrary() {
    LoadQrvxOnFirstUse();
    return g_qrvx;
}
FARPROC QrvxEntryPoint(int entry) {
    LoadQrvxOnFirstUse();
    return entry >= 0 && entry < QRVX_ENTRY_COUNT ? g_qrvxEntries[entry] : nullptr;
}
CRITICAL_SECTION* QrvxLockSection() { return g_qrvxLockMade ? &g_qrvxLock : nullptr; }
HMODULE ProcOwnModule() { return g_self; }
void LoadImageResourceOnFirstUse() {
    g_imageStep.Run([] {
        g_imageLib = LoadCompanion(u"ZELTOR_R.DLL");
        ProcSetImageResourceModule(g_imageLib);
    });
}
HMODULE ProcDialogResourceModule() {
    g_dialogStep.Run([] { g_dialogLib = LoadCompanion(u"ZELTOR_S.DLL"); });
    return g_dialogLib;
}
void ProcSetDialogResourceModule(HMODULE module) { g_dialogLib = module; }

HGLOBAL ConstraintHintBlock(int row, BOOL second) {
    return row >= 0 && row < CONSTRAINT_HINT_BLOCK_ROWS ? g_hintBlocks[row][second ? 1 : 0] : nullptr;
}

void BindDDProcLibrary(HMODULE module) {
    if (g_ddproc) return;
    WCHAR path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    if (n < 12 || n >= MAX_PATH) return;
    std::memcpy(path + n - 12, u"ZELTOR_D.DLL", 12 * sizeof(WCHAR));
    HMODULE lib = LoadLibraryW(path);
    if (!lib) return;
    for (int i = 0; i < DDPROC_ENTRY_COUNT; ++i) g_ddEntries[i] = GetProcAddress(lib, DDProcEntryNames[i]);
    g_ddproc = lib;
}

void UnbindDDProcLibrary() {
    if (!g_ddproc) return;
    FreeLibrary(g_ddproc);
    g_ddproc = nullptr;
    std::memset(g_ddEntries, 0, sizeof g_ddEntries);
}

FARPROC DDProcEntryPoint(int entry) {
    BindOnFirstUse();
    return entry >= 0 && entry < DDPROC_ENTRY_COUNT ? g_ddEntries[entry] : nullptr;
}
HMODULE DDProcModule() {
    BindOnFirstUse();
    return g_ddproc;
}

DRVEXPORT BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        ProcessAttach(hModule);
    else if (reason == DLL_PROCESS_DETACH)
        ProcessDetach();
    return TRUE;
}
