// What the start-up leaves for its first user: the message pools with the tab tool tips, read from the
// model-data file beside the library at the first read, the display texts of the pages and dialogs,
// read from the file the model data came from, the per-page work banks, allocated at the first use,
// and the version texts of the driver and command data files. Every reader finds them as the attach
// used to leave them; without a pending start-up nothing is loaded; several threads reading at once
// load them once.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/disp_strings.h"
#include "base/feature_work_banks.h"
#include "framework/framework.h"
#include "startup/standins.h"
#include "model_data.h"
#include "proc_state.h"
#include "test_root.h"
#include "texts/deferred_texts.h"
#include "texts/list_headings.h"
#include "texts/ui_texts.h"
#include "win/memory.h"
#include "win/modules.h"

namespace {

namespace fs = std::filesystem;

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string PoolText(int kind, DWORD number) {
    WCHAR text[MESSAGE_POOL_CHARS + 1] = {};
    GetPoolText(kind, number, text, MESSAGE_POOL_CHARS + 1);
    return text;
}

std::u16string TabTitle(int row) {
    const WCHAR* title = TabTooltipTitle(row);
    return title ? title : u"";
}

class FirstUse : public zt::MachineTest {
protected:
    void TearDown() override {
        ForgetDeferredUiTexts();
        FreeMessagePools();
        LoadTabTooltipTexts(nullptr);
        for (HMODULE m : modules_) FreeLibrary(m);
    }
    // A module in folder, which the texts are read beside.
    HMODULE ModuleIn(const std::string& folder) {
        const fs::path file = fs::path(folder) / "ZELTOR_S.DLL";
        if (!fs::exists(file)) fs::copy_file(fs::path(zt::BinDir()) / "ZELTOR_S.DLL", file);
        HMODULE m = LoadLibraryExW(Wide(file.string()).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (m) modules_.push_back(m);
        return m;
    }
    // The driver folder's own model-data file beside a module of a scratch folder.
    HMODULE ModuleBesideModel() {
        const std::string dir = zt::ScratchDir("first-use");
        fs::copy_file(fs::path(zt::BinDir()) / "ZELTOR_D.ZPD", fs::path(dir) / "ZELTOR_D.ZPD");
        return ModuleIn(dir);
    }
    std::vector<HMODULE> modules_;
};

TEST_F(FirstUse, EachReaderFindsTheTextsAtItsFirstRead) {
    const struct {
        const char* reader;
        std::u16string (*read)();
        std::u16string want;
    } readers[] = {
        {"a message", [] { return PoolText(POOL_MESSAGE, 1); }, u"Setting Error"},
        {"a hint", [] { return PoolText(POOL_HINT, 13); },
         u"Custom sizes entered here are stored with this document only."},
        {"a tool tip through its pool handle",
         [] {
             HGLOBAL pool = PoolHandle(POOL_TOOLCHIP);
             const auto* texts = pool ? static_cast<const WCHAR*>(GlobalLock(pool)) : nullptr;
             const std::u16string text = texts ? texts + 4 * MESSAGE_POOL_CHARS : u"";
             if (texts) GlobalUnlock(pool);
             return text;
         },
         u"No more presets can be imported: 20 private presets are stored."},
        {"a tab's tool-tip title", [] { return TabTitle(1); }, u"Basics"},
    };
    HMODULE module = ModuleBesideModel();
    ASSERT_NE(module, nullptr);
    for (const auto& r : readers) {
        SCOPED_TRACE(r.reader);
        DeferUiTexts(module);
        EXPECT_TRUE(UiTextsDeferred());
        EXPECT_EQ(r.read(), r.want);
        EXPECT_FALSE(UiTextsDeferred());
        // Everything came in with the first read, whichever it was.
        EXPECT_EQ(PoolText(POOL_MESSAGE, 1), u"Setting Error");
        EXPECT_EQ(TabTitle(1), u"Basics");
        ForgetDeferredUiTexts();
        FreeMessagePools();
        LoadTabTooltipTexts(nullptr);
    }
}

TEST_F(FirstUse, NothingIsReadWithoutAPendingStartUp) {
    HMODULE module = ModuleBesideModel();
    ASSERT_NE(module, nullptr);
    // Never deferred: nothing is allocated or read.
    EXPECT_EQ(PoolText(POOL_MESSAGE, 1), u"");
    EXPECT_EQ(PoolHandle(POOL_MESSAGE), nullptr);
    // Forgotten at the detach before any reader came: still nothing.
    DeferUiTexts(module);
    ForgetDeferredUiTexts();
    EXPECT_EQ(PoolHandle(POOL_MESSAGE), nullptr);
    EXPECT_EQ(TabTitle(1), u"");
    // A null module defers nothing.
    DeferUiTexts(nullptr);
    EXPECT_FALSE(UiTextsDeferred());
    EXPECT_EQ(PoolHandle(POOL_MESSAGE), nullptr);
}

TEST_F(FirstUse, AFolderWithoutModelDataGivesEmptyPools) {
    HMODULE module = ModuleIn(zt::ScratchDir("first-use-no-model"));
    ASSERT_NE(module, nullptr);
    DeferUiTexts(module);
    EXPECT_EQ(PoolText(POOL_MESSAGE, 1), u"");
    EXPECT_NE(PoolHandle(POOL_MESSAGE), nullptr);  // the pools exist, as the attach left them
    EXPECT_NE(LongTextHandle(POOL_HINT), nullptr);
    EXPECT_EQ(TabTitle(1), u"");
    EXPECT_FALSE(UiTextsDeferred());
}

TEST_F(FirstUse, ThreadsReadingAtOnceLoadOnce) {
    HMODULE module = ModuleBesideModel();
    ASSERT_NE(module, nullptr);
    DeferUiTexts(module);
    constexpr int kThreads = 8;
    std::vector<std::u16string> got(kThreads);
    std::vector<HGLOBAL> pools(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            got[i] = PoolText(i % 2 ? POOL_HINT : POOL_MESSAGE, i % 2 ? 13 : 1);
            pools[i] = PoolHandle(POOL_MESSAGE);
        });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(got[i], i % 2 ? u"Custom sizes entered here are stored with this document only." : u"Setting Error");
        // One set of pools: a second load would have replaced (and leaked) the first.
        EXPECT_EQ(pools[i], pools[0]);
    }
}

// What the loader leaves, in bytes: the built-in lists (which a print reads), and the display texts
// (read only once the lists are taken, since any reader of them triggers the deferred load).
std::string ListBytes() {
    std::string all;
    for (DWORD i = 0; i < BuiltInListCount(); ++i) {
        LPCSTR name = nullptr;
        DWORD occurrence = 0, size = 0, capacity = 0;
        BuiltInListAt(i, &name, &occurrence, nullptr);
        const BYTE* list = FindBuiltInList(name, occurrence, &size, &capacity);
        all += std::string(name) + "#" + std::to_string(occurrence) + "=";
        if (list) all.append(reinterpret_cast<const char*>(list), static_cast<size_t>(size) * (capacity + 1));
    }
    LONG low = 0, high = 0;
    for (const char* range : {"BindShift_Front", "ImgShiftPOD_FrontI", "NME2_StartNumber"})
        if (GetSettingRange(range, &low, &high)) all += std::to_string(low) + ":" + std::to_string(high);
    return all;
}

const char* const kDisplaySingles[] = {"EasySetDefaults",       "EasySetUntitled",    "PPList_PrintTypeStart",
                                       "PPView_TabPositionNUM", "CreateOvlFormTitle", "OvlInfo_FormName",
                                       "PrinterFontNotUse",     "DriverVersionLabel", "Copyright1"};

std::string DisplayBytes() {
    std::string all;
    auto bytes = [&](const void* p, size_t n) { all.append(static_cast<const char*>(p), n); };
    for (DWORD i = 0; i < DispTableCount(); ++i) {
        const DispStringEntry* t = DispTableAt(i, nullptr, nullptr);
        for (const DispStringEntry* e = t; e->nIds[0]; ++e) bytes(e, sizeof *e);
        all += "|";
    }
    for (const PerPageColumnRow& c : PerPageColumns()) bytes(c.szTitle, sizeof c.szTitle);
    for (const PerPageSettingRow& r : PerPageSettings()) bytes(r.szName, sizeof r.szName);
    for (const auto& [table, key] : {std::pair{"Dlg_ManageProfile", "Prof_FileNameList"},
                                     std::pair{"Dlg_PaperSourceTraySetting", "MediaTypeList_Tray"}}) {
        const WCHAR* heading = ListHeading(table, key);
        bytes(heading, std::char_traits<char16_t>::length(heading) * 2);
    }
    for (const char* name : kDisplaySingles) {
        const WCHAR* text = LoaderText(name);
        bytes(text, std::char_traits<char16_t>::length(text) * 2);
        all += "|";
    }
    return all;
}

class DisplayTexts : public FirstUse {
protected:
    void SetUp() override {
        FirstUse::SetUp();
        ProcResetState();
        // A load that defers nothing: everything at once.
        LoadModelDataFromPath(Path().c_str(), nullptr);
        ASSERT_NE(ProcModel(), nullptr);
        eagerLists_ = ListBytes();
        eagerTexts_ = DisplayBytes();
        UnloadModelDataFile();
        module_ = ModuleBesideModel();
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        UnloadModelDataFile();
        ProcResetState();
        FirstUse::TearDown();
    }
    static std::u16string Path() { return Wide(zt::BinDir() + "/ZELTOR_D.ZPD"); }
    // The load of an attach that leaves the UI texts to their readers.
    void LoadDeferred() {
        ForgetDeferredUiTexts();
        FreeMessagePools();
        DeferUiTexts(module_);
        LoadModelDataFromPath(Path().c_str(), nullptr);
    }
    HMODULE module_ = nullptr;
    std::string eagerLists_, eagerTexts_;
};

TEST_F(DisplayTexts, EachReaderFindsWhatTheWholeLoadGave) {
    // One reader of each family; each is the first after its load.
    const struct {
        const char* reader;
        std::u16string (*read)();
    } readers[] = {
        {"a table by name", [] { return std::u16string(FindDispTable("Property_1")[0].szText); }},
        {"a table by position",
         [] {
             LPCSTR name = nullptr;
             const DispStringEntry* t = DispTableAt(0, &name, nullptr);
             return std::u16string(t[0].szText);
         }},
        {"the number of tables", [] { return DispTableCount() ? Wide(std::to_string(DispTableCount())) : u""; }},
        {"a list heading", [] { return std::u16string(ListHeading("Dlg_ManageProfile", "Prof_FileNameList")); }},
        {"a per-page column by kind", [] { return std::u16string(FindPerPageColumn(1)->szTitle); }},
        {"a per-page setting by kind", [] { return std::u16string(FindPerPageSetting(1)->szName); }},
        {"the per-page columns", [] { return std::u16string(PerPageColumns()[1].szTitle); }},
        {"the per-page settings", [] { return std::u16string(PerPageSettings()[0].szName); }},
        {"a text handed on from a table", [] { return std::u16string(LoaderText("EasySetDefaults")); }},
        {"a notice of the version page", [] { return std::u16string(LoaderText("Copyright1")); }},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.reader);
        LoadDeferred();
        ASSERT_TRUE(DisplayTextsDeferred());
        // What a print reads is all there before any display text is.
        EXPECT_EQ(ListBytes(), eagerLists_);
        EXPECT_EQ(std::u16string(LoaderText("VendorName")), u"TAVREN HOLBEXA");
        EXPECT_TRUE(DisplayTextsDeferred());
        const std::u16string got = r.read();
        EXPECT_FALSE(DisplayTextsDeferred());
        EXPECT_FALSE(got.empty());
        EXPECT_EQ(DisplayBytes(), eagerTexts_);
        EXPECT_EQ(ListBytes(), eagerLists_);
        UnloadModelDataFile();
    }
}

TEST_F(DisplayTexts, WrittenTextsWinAndNothingStaysPendingPastItsLoad) {
    // A text set while the load is pending is not overwritten by it.
    LoadDeferred();
    SetLoaderText("EasySetUntitled", u"Mine");
    EXPECT_FALSE(DisplayTextsDeferred());
    EXPECT_EQ(std::u16string(LoaderText("EasySetUntitled")), u"Mine");
    UnloadModelDataFile();
    // Unloaded or reset before any reader came: nothing is pending any more, and the tables built
    // afresh have no texts.
    for (void (*drop)() : {+[] { UnloadModelDataFile(); }, +[] { ResetLoaderTables(); }}) {
        LoadDeferred();
        ASSERT_TRUE(DisplayTextsDeferred());
        drop();
        EXPECT_FALSE(DisplayTextsDeferred());
        ResetLoaderTables();
        ASSERT_NE(FindDispTable("Property_1"), nullptr);
        EXPECT_EQ(FindDispTable("Property_1")[0].szText[0], 0);
        UnloadModelDataFile();
    }
    // The process state released while they wait: they are read for its model first, as the whole
    // load would have left them.
    LoadDeferred();
    ProcResetState();
    EXPECT_FALSE(DisplayTextsDeferred());
    EXPECT_EQ(DisplayBytes(), eagerTexts_);
    UnloadModelDataFile();
    // A load that finds no model data: the tables are there at the first read, without texts.
    ForgetDeferredUiTexts();
    DeferUiTexts(module_);
    LoadModelDataFromPath(Wide(zt::ScratchDir("no-model-data") + "/ZELTOR_D.ZPD").c_str(), nullptr);
    ASSERT_EQ(ProcModel(), nullptr);
    ASSERT_NE(FindDispTable("Property_1"), nullptr);
    EXPECT_EQ(FindDispTable("Property_1")[0].szText[0], 0);
    EXPECT_GT(DispTableCount(), 100u);
    UnloadModelDataFile();
    // Without a pending start-up of the UI texts the load fills the tables at once.
    ForgetDeferredUiTexts();
    LoadModelDataFromPath(Path().c_str(), nullptr);
    EXPECT_FALSE(DisplayTextsDeferred());
    EXPECT_EQ(DisplayBytes(), eagerTexts_);
}

TEST_F(FirstUse, DataFileVersionsAreReadAtTheirFirstReader) {
    const std::string dir = zt::ScratchDir("first-use-versions");
    for (const char* name : {"ZELTOR__.ZPD", "ZELTOR_M.ZPD"})
        fs::copy_file(fs::path(zt::BinDir()) / name, fs::path(dir) / name);
    HMODULE module = ModuleIn(dir);
    ASSERT_NE(module, nullptr);
    auto version = [](const char* which) { return std::u16string(DataVersionText(which)); };
    // What the attach used to read at once.
    ClearDataVersions();
    ReadDriverDataVersion(module);
    ReadCommandDataVersion(module);
    const std::u16string driver = version("Driver"), command = version("Command");
    ASSERT_FALSE(command.empty());
    for (const char* first : {"Command", "Driver", "Basic"}) {
        SCOPED_TRACE(first);
        ClearDataVersions();
        DeferDataFileVersions(module);
        version(first);
        EXPECT_EQ(version("Driver"), driver);
        EXPECT_EQ(version("Command"), command);
    }
    // Forgotten at the detach before any reader came: nothing is read.
    ClearDataVersions();
    DeferDataFileVersions(module);
    ForgetDeferredDataFileVersions();
    EXPECT_EQ(version("Command"), u"");
    EXPECT_EQ(version("Driver"), u"1.2.6");
}

TEST(FirstUseWorkBanks, AllocatedForTheModelAtTheirFirstUse) {
    auto model = std::make_unique<ModelData>();
    model->PPS_LVEditLines = 3;
    ProcSetRecords({model.get(), nullptr, nullptr, nullptr, nullptr});
    // Not deferred: the banks are left as they are.
    EXPECT_EQ(FeatureWorkBanks()[0].hPerPage, nullptr);
    DeferFeatureWorkBuffers(4);
    FeatureWorkEntry* banks = FeatureWorkBanks();
    for (int b = 0; b < WORK_BANK_COUNT; ++b) {
        const FeatureWorkEntry* bank = banks + b * WORK_BANK_SLOTS;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NE(bank[i].hPerPage, nullptr);
            EXPECT_NE(bank[i].pRelationValues, nullptr);
        }
        EXPECT_EQ(bank[3].hPerPage, nullptr);
    }
    const HGLOBAL first = banks[0].hPerPage;
    EXPECT_EQ(FeatureWorkBanks()[0].hPerPage, first);  // once
    ForgetDeferredWorkBuffers();
    EXPECT_EQ(banks[0].hPerPage, nullptr);
    // Forgotten before any use: nothing is allocated.
    DeferFeatureWorkBuffers(4);
    ForgetDeferredWorkBuffers();
    EXPECT_EQ(FeatureWorkBanks()[0].hPerPage, nullptr);
    ProcResetState();
}

}  // namespace
