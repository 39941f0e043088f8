// The real ZELTOR_U.DLL attached and detached in a folder of its own, with and without its
// companions: what it loads beside itself is loaded while it is attached and released at its detach
// (except the dialog library, which stays), and attaching never fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dproc_exports.h"
#include "test_root.h"
#include "win/modules.h"

namespace {

namespace fs = std::filesystem;

struct Companions {
    bool ddproc, dialogs, images, client, completeClient, model;
};

class Attach : public zt::MachineTest {
protected:
    std::string Folder(const Companions& c) {
        const std::string dir = zt::ScratchDir("attach" + std::to_string(folders_++));
        const fs::path bin = zt::BinDir();
        auto copy = [&](const fs::path& from, const char* name) {
            fs::copy_file(from / name, fs::path(dir) / name, fs::copy_options::overwrite_existing);
        };
        copy(bin, "ZELTOR_U.DLL");
        copy(bin, "ZELTOR_C.ZPD");
        copy(bin, "ZELTOR__.ZPD");
        copy(bin, "ZELTOR_M.ZPD");
        if (c.model) copy(bin, "ZELTOR_D.ZPD");
        if (c.images) copy(bin, "ZELTOR_R.DLL");
        if (c.dialogs) copy(bin, "ZELTOR_S.DLL");
        if (c.ddproc) copy(FAKE_DDPROC_DIR, "ZELTOR_D.DLL");
        if (c.client) copy(fs::path(QRVX_STANDIN_DIR) / (c.completeClient ? "complete" : "incomplete"), "ZELTOR_O.DLL");
        return dir;
    }
    static bool Loaded(const char16_t* name) { return GetModuleHandleW(name) != nullptr; }
    int folders_ = 0;
};

TEST_F(Attach, CompanionsAreHeldWhileAttached) {
    const Companions cases[] = {
        {true, true, true, true, true, true},
        {false, false, false, false, false, true},
        {true, false, true, true, false, true},   // an incomplete client is not kept
        {false, true, false, true, true, false},  // no model data: still attaches
    };
    for (const Companions& c : cases) {
        for (int round = 0; round < 2; ++round) {  // twice in one process
            const std::string dir = Folder(c);
            const std::u16string lib(dir.begin(), dir.end());
            HMODULE u = LoadLibraryW((lib + u"/ZELTOR_U.DLL").c_str());
            ASSERT_NE(u, nullptr);
            EXPECT_EQ(Loaded(u"ZELTOR_D.DLL"), c.ddproc);
            EXPECT_EQ(Loaded(u"ZELTOR_R.DLL"), c.images);
            EXPECT_EQ(Loaded(u"ZELTOR_S.DLL"), c.dialogs);
            EXPECT_EQ(Loaded(u"ZELTOR_O.DLL"), c.client && c.completeClient);
            auto images = reinterpret_cast<PFN_GetImgResInst>(GetProcAddress(u, "GetImgResInst"));
            ASSERT_NE(images, nullptr);
            EXPECT_EQ(images() != nullptr, c.images);
            auto single = reinterpret_cast<PFN_SetDispStringSingle>(GetProcAddress(u, "SetDispStringSingle"));
            ASSERT_NE(single, nullptr);
            WCHAR text[300] = u"kept";
            EXPECT_EQ(single(u, "Property_1", "PROP_BASIC", text), c.model ? TRUE : FALSE);
            EXPECT_EQ(std::u16string(text), c.model ? u"Basics" : u"kept");
            EXPECT_FALSE(single(u, "Property_1", "NoSuchItem", text));
            EXPECT_FALSE(single(u, "NoSuchKey", "Prop_Basic", text));
            ASSERT_TRUE(FreeLibrary(u));
            EXPECT_FALSE(Loaded(u"ZELTOR_U.DLL"));
            EXPECT_FALSE(Loaded(u"ZELTOR_D.DLL"));
            EXPECT_FALSE(Loaded(u"ZELTOR_R.DLL"));
            EXPECT_FALSE(Loaded(u"ZELTOR_O.DLL"));
            // The dialog library stays until the process unloads it.
            if (c.dialogs) {
                EXPECT_TRUE(Loaded(u"ZELTOR_S.DLL"));
                FreeLibrary(GetModuleHandleW(u"ZELTOR_S.DLL"));
            }
        }
    }
}

TEST_F(Attach, ExportsWithoutModelDataFailCleanly) {
    const std::string dir = Folder({false, false, false, false, false, false});
    const std::u16string lib(dir.begin(), dir.end());
    HMODULE u = LoadLibraryW((lib + u"/ZELTOR_U.DLL").c_str());
    ASSERT_NE(u, nullptr);
    auto caps = reinterpret_cast<PFN_Prc_DeviceCapabilities>(GetProcAddress(u, "Prc_DeviceCapabilities"));
    ASSERT_NE(caps, nullptr);
    EXPECT_LE(caps(nullptr, nullptr, nullptr, FALSE, 2 /* DC_PAPERS */, nullptr, nullptr), 0);
    FreeLibrary(u);
}

}  // namespace
