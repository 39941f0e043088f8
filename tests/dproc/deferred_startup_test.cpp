// What the start-up leaves for its first user: the message pools with the tab tool tips, read from the
// model-data file beside the library at the first read, and the per-page work banks, allocated at the
// first use. Every reader finds them as the attach used to leave them; without a pending start-up
// nothing is loaded; several threads reading at once load them once.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dproc_internal.h"
#include "framework/framework.h"
#include "model_data.h"
#include "proc_state.h"
#include "test_root.h"
#include "texts/deferred_texts.h"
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
