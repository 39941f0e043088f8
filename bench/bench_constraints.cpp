// The constraint pass of ZELTOR_U over the default model and its constraint data: a refresh of a
// page and the change of one control, each a whole pass (binding, rows, marks, name cache).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "constraint_data.h"
#include "constraints/constraint_engine.h"
#include "default_settings.h"
#include "device_options.h"
#include "model_data.h"
#include "proc_state.h"
#include "settings_records.h"
#include "sheet_session.h"
#include "win/user.h"
#include "zpd_reader.h"

namespace {

// Times DoConstraints, the constraint pass, on one shared Engine that is built the first time a
// benchmark asks for it. The Engine loads the model and constraint files, fills the default
// settings, hands these to the process-wide state and creates a hidden-size page with a few
// buttons for the pass to work on. Its steps depend on one another, so their order matters, and
// the destructor undoes them. The benchmarks differ only in the arguments of the call, and none
// restores the session between passes, so each pass starts from what the one before left.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Stands in for the message box so that a pass never waits for a user. The mask drops the icon and
// default-button bits: MB_YESNO with a warning icon still gives IDYES, and every other button set
// gives IDOK.
int WINAPI Yes(HWND, LPCWSTR, LPCWSTR, UINT type) { return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK; }

// The default model, its constraint data and a Finish page over the default settings.
struct Engine {
    ModelData* model = nullptr;
    DeviceOptionRow* options = nullptr;
    OEMDEV oem;
    DEVOPTION devOption;
    ConstraintDataHeader header = {};
    SheetSession* session = nullptr;
    DevModeWork* work = nullptr;
    alignas(8) BYTE record[96] = {};
    HWND page = nullptr;

    Engine() {
        const char* bin = std::getenv("ZELTOR_BIN");
        const std::string folder = std::string(bin ? bin : ZELTOR_BIN_DEFAULT) + "/";
        ZpdFile* file = ZpdOpen(Wide(folder + "ZELTOR_D.ZPD").c_str());
        // Leaves page null, which is what the benchmarks test before they run.
        if (!file) return;
        model = LoadFeatureOptionLists(file);
        FillCompiledOemDevDefaults(&oem);
        FillCompiledDevOptionDefaults(&devOption);
        options = BuildDeviceOptionTable(file, model, &devOption);
        ZpdClose(file);
        ProcSetRecords({model, options, &oem, &devOption, nullptr});
        ConstraintFeatureTable() = BuildConstraintFeatureTable();
        SelectBindingEdgeFeature(&oem);
        LoadConstraintDataFromPath(Wide(folder + "ZELTOR_C.ZPD").c_str(), &header);
        // The record count comes from the header just loaded, so the load has to come first.
        BuildConstraintRelationTable(static_cast<LONG>(header.dwRecordCount));
        SetConstraintMessageBox(Yes);
        session = static_cast<SheetSession*>(std::calloc(1, sizeof(SheetSession)));
        work = static_cast<DevModeWork*>(std::calloc(1, sizeof(DevModeWork)));
        std::memcpy(&work->DevMode.OEMDev, &oem, sizeof oem);
        std::memcpy(&work->DevModeExt.DevOption, &devOption, sizeof devOption);
        session->pDevMode = &work->DevMode;
        // The record stands for a property sheet page: only the session's address is copied into
        // it, at the lParam offset, so the session must live as long as the page.
        std::memcpy(record + PROPSHEETPAGE_LPARAM_OFFSET, &session, sizeof session);
        page = CreateWindowExW(0, WC_DIALOG, u"", WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(page, GWLP_ID, 110);
        SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(record));
        for (LONG id : {1026, 1029, 1037, 1047, 1050, 1053})
            CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, page,
                            reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr, nullptr);
    }
    ~Engine() {
        if (page) DestroyWindow(page);
        FreeConstraintRelationTable();
        FreeConstraintData(&header);
        FreeConstraintFeatureTable(ConstraintFeatureTable());
        // The process state was given pointers to the model and the option table, so it is reset
        // before either is freed.
        ProcResetState();
        FreeDeviceOptionTable(options);
        if (model) FreeFeatureOptionLists(model);
        std::free(session);
        std::free(work);
    }
};

Engine& TheEngine() {
    static Engine engine;
    return engine;
}

void BM_RefreshPass(benchmark::State& state) {
    Engine& e = TheEngine();
    if (!e.page) return state.SkipWithError("no model data");
    for (auto _ : state) benchmark::DoNotOptimize(DoConstraints(FALSE, e.page, nullptr, 0, -1, nullptr));
}
BENCHMARK(BM_RefreshPass);

void BM_ChangePass(benchmark::State& state) {
    Engine& e = TheEngine();
    if (!e.page) return state.SkipWithError("no model data");
    for (auto _ : state) benchmark::DoNotOptimize(DoConstraints(FALSE, e.page, nullptr, 1047, -1, nullptr));
}
BENCHMARK(BM_ChangePass);

void BM_BindOnly(benchmark::State& state) {
    Engine& e = TheEngine();
    if (!e.page) return state.SkipWithError("no model data");
    // Same call as BM_ChangePass but for the first argument, so the gap between the two is that
    // flag's effect.
    for (auto _ : state) benchmark::DoNotOptimize(DoConstraints(TRUE, e.page, nullptr, 1047, -1, nullptr));
}
BENCHMARK(BM_BindOnly);

}  // namespace

BENCHMARK_MAIN();
