// Loads random and mutated constraint data files through the library's own loader, builds the
// relation table over the default model's feature table and runs constraint passes on a page:
// a refresh and the change of one control, with the confirmations answered from the input, over
// per-page lists, an edited entry and entry papers whose bytes come from the input too. The counts
// and offsets of the file must be checked before use: nothing may read past the file or past the
// arrays the loader built.
#include "per_page_records.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "constraint_data.h"
#include "constraints/constraint_work_area.h"
#include "base/feature_work_banks.h"
#include "default_settings.h"
#include "device_options.h"
#include "model_data.h"
#include "proc_state.h"
#include "settings_records.h"
#include "sheet_session.h"
#include "win/kernel.h"
#include "win/user.h"
#include "zpd_reader.h"

namespace {

std::u16string g_path;
ModelData* g_model;
DeviceOptionRow* g_options;
OEMDEV g_oem;
DEVOPTION g_devOption;
SheetSession* g_session;
DevModeWork* g_work;
alignas(8) BYTE g_page[96];
HWND g_window;
uint8_t g_answerBits;
// Per-page lists, the edited entry and entry papers, refilled from each input.
constexpr size_t kEntries = 3;
BYTE g_entries[2][kEntries * PER_PAGE_ENTRY_SIZE];
PerPageList g_lists[2];
BYTE g_edited[PER_PAGE_ENTRY_SIZE];
BYTE g_papers[2 * ENTRY_PAPER_RECORD_SIZE];

void Fill(BYTE* to, size_t n, const uint8_t* data, size_t size, size_t start) {
    for (size_t i = 0; i < n; ++i) to[i] = size ? data[(start + i * 7) % size] : 0;
}

int WINAPI Answer(HWND, LPCWSTR, LPCWSTR, UINT type) {
    g_answerBits = static_cast<uint8_t>(g_answerBits >> 1 | g_answerBits << 7);
    if ((type & MB_TYPEMASK) != MB_YESNO) return IDOK;
    return g_answerBits & 1 ? IDYES : IDNO;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::string root = "/tmp/constraint_data_fuzz_root";
    setenv("ZELTOR_ROOT", root.c_str(), 1);
    const char* bin = std::getenv("ZELTOR_BIN");
    const std::string folder = bin ? std::string(bin) + "/" : std::string();
    ZpdFile* file = ZpdOpen(Wide(folder + "ZELTOR_D.ZPD").c_str());
    if (!file) std::abort();
    g_model = LoadFeatureOptionLists(file);
    FillCompiledOemDevDefaults(&g_oem);
    FillCompiledDevOptionDefaults(&g_devOption);
    g_options = BuildDeviceOptionTable(file, g_model, &g_devOption);
    ZpdClose(file);
    ProcSetRecords({g_model, g_options, &g_oem, &g_devOption, nullptr});
    ConstraintFeatureTable() = BuildConstraintFeatureTable();
    SelectBindingEdgeFeature(&g_oem);
    SetConstraintMessageBox(Answer);
    g_path = Wide(std::string("/tmp/constraint_data_fuzz_") + std::to_string(getpid()) + ".ZPD");
    g_session = static_cast<SheetSession*>(std::calloc(1, sizeof(SheetSession)));
    g_work = static_cast<DevModeWork*>(std::calloc(1, sizeof(DevModeWork)));
    g_session->pDevMode = &g_work->DevMode;
    std::memcpy(g_page + PROPSHEETPAGE_LPARAM_OFFSET, &g_session, sizeof g_session);
    g_window = CreateWindowExW(0, WC_DIALOG, u"", WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(g_window, DWLP_USER, reinterpret_cast<LONG_PTR>(g_page));
    AllocFeatureWorkBuffers(g_model, 4096);
    for (LONG id : {1000, 1003, 1006, 1011, 1026, 1047, 1050, 1053, 1081, 1159, 1222, 1296, 1779, 1108, 2596})
        CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, g_window,
                        reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256 * 1024) return 0;
    {
        std::ofstream out(std::string(g_path.begin(), g_path.end()), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ConstraintDataHeader header = {};
    LoadConstraintDataFromPath(g_path.c_str(), &header);
    BuildConstraintRelationTable(static_cast<LONG>(header.dwRecordCount));
    // Fresh settings on the Basics, Layout or Finish page, as the last bytes choose.
    std::memcpy(&g_work->DevMode.OEMDev, &g_oem, sizeof g_oem);
    std::memcpy(&g_work->DevModeExt.DevOption, &g_devOption, sizeof g_devOption);
    const uint8_t pick = size ? data[size - 1] : 0;
    g_answerBits = size > 1 ? data[size - 2] : 0;
    static constexpr LONG kPages[] = {100, 101, 110, 156};
    SetWindowLongPtrW(g_window, GWLP_ID, kPages[pick & 3]);
    g_session->nSheetMode = pick & 4 ? SHEET_MODE_DEVICE : SHEET_MODE_DOCUMENT;
    // Two per-page lists (the sheet's and the dialog's copy) of entries made of input bytes.
    ConstraintWorkArea* w = WorkAreaFields(g_session->PageContext);
    std::memset(w, 0, sizeof *w);
    for (int l = 0; l < 2; ++l) {
        Fill(g_entries[l], sizeof g_entries[l], data, size, 11 + l);
        std::memset(&g_lists[l], 0, sizeof g_lists[l]);
        g_lists[l].dwCount = kEntries;
        g_lists[l].pEntries = g_entries[l];
        Fill(g_lists[l].TabPaper1, sizeof g_lists[l].TabPaper1, data, size, 3);
    }
    Fill(g_edited, sizeof g_edited, data, size, 5);
    Fill(g_papers, sizeof g_papers, data, size, 17);
    w->PerPage.pLists[0] = &g_lists[0];
    w->PerPage.pLists[pick % PER_PAGE_LISTS] = &g_lists[0];
    w->PerPage.pDialogLists[0] = &g_lists[1];
    w->PerPage.nCurrentList = 0;
    w->PerPage.pEditedEntry = g_edited;
    w->PerPage.nEditedIndex = static_cast<LONG>(pick % (kEntries + 2));
    w->PerPage.pEntryPapers = g_papers;
    w->PerPage.nEntryPapers = 2;
    w->bPerPageCheck = pick & 16 ? 1 : 0;
    w->bPerPageEntries = 1;
    w->bPerPageEntryForced = (pick & 2) != 0;
    w->bPerPageChangePending = (pick & 1) != 0;
    g_work->DevMode.OEMDev.CoverMFP.bUsePerPageSet = pick & 64 ? 1 : 0;
    DoConstraints(FALSE, g_window, nullptr, 0, -1, nullptr);
    static constexpr WORD kControls[] = {1047, 1003, 1296, 1000, 1050, 1779, 1006, 1081, 1159, 1222};
    DoConstraints(FALSE, g_window, nullptr, kControls[(pick >> 4) % 10], (pick & 8) ? 0 : -1, nullptr);
    FreeConstraintRelationTable();
    FreeConstraintData(&header);
    ConstraintMarkedItems().Clear();
    return 0;
}
