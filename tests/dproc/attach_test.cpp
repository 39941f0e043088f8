// The real ZELTOR_U.DLL attached and detached in a folder of its own, with and without its
// companions: what it loads beside itself is loaded while it is attached (the device-dependent
// library and the web-service client once something first asks for them) and released at its detach
// (except the dialog library, which stays), and attaching never fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <cstring>
#include <memory>

#include "bidi_entry_points.h"
#include "dproc_exports.h"
#include "settings_records.h"
#include "test_root.h"
#include "win/modules.h"
#include "win/user.h"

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
    // What a print's start asks first: the web service warmed up, and the device's address, which
    // needs the device-dependent library (no printer of that name: no address, no device talk).
    static void AskForTheDevice(HMODULE u) {
        auto warmUp = reinterpret_cast<void(WINAPI*)()>(GetProcAddress(u, "QRVX_AccessWarmUp"));
        auto capability =
            reinterpret_cast<BidiAuthCapabilityProc>(GetProcAddress(u, "Bidi_PrintStart_GetAuthCapability"));
        ASSERT_TRUE(warmUp && capability);
        warmUp();
        DEVOPTION d;
        std::memset(&d, 0, sizeof d);
        d.nAutoAcquisition = 1;
        CHAR address[64] = {};
        EXPECT_FALSE(capability(nullptr, u"No such printer", nullptr, &d, address, sizeof address));
    }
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
            // None is loaded before something needs it; the device's questions need no resources.
            for (const char16_t* name : {u"ZELTOR_D.DLL", u"ZELTOR_O.DLL", u"ZELTOR_R.DLL", u"ZELTOR_S.DLL"})
                EXPECT_FALSE(Loaded(name));
            AskForTheDevice(u);
            EXPECT_EQ(Loaded(u"ZELTOR_D.DLL"), c.ddproc);
            EXPECT_EQ(Loaded(u"ZELTOR_O.DLL"), c.client && c.completeClient);
            EXPECT_FALSE(Loaded(u"ZELTOR_R.DLL"));
            EXPECT_FALSE(Loaded(u"ZELTOR_S.DLL"));
            auto images = reinterpret_cast<PFN_GetImgResInst>(GetProcAddress(u, "GetImgResInst"));
            ASSERT_NE(images, nullptr);
            EXPECT_EQ(images() != nullptr, c.images);
            EXPECT_EQ(Loaded(u"ZELTOR_R.DLL"), c.images);
            EXPECT_EQ(images(), GetModuleHandleW(u"ZELTOR_R.DLL"));  // loaded once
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
            EXPECT_FALSE(Loaded(u"ZELTOR_S.DLL"));  // never asked for
        }
    }
}

// As the user-interface core titles its pages: one text a control, read straight from the file.
TEST_F(Attach, SingleTextsOnADialogsControls) {
    const std::string dir = Folder({false, false, false, false, false, true});
    const std::u16string lib(dir.begin(), dir.end());
    HMODULE u = LoadLibraryW((lib + u"/ZELTOR_U.DLL").c_str());
    ASSERT_NE(u, nullptr);
    auto single = reinterpret_cast<PFN_SetDispStringSingle>(GetProcAddress(u, "SetDispStringSingle"));
    ASSERT_NE(single, nullptr);
    HWND dlg = CreateWindowExW(0, WC_DIALOG, u"Template", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    const struct {
        int id;
        const char* key;
        const char* item;
        const char16_t* want;
    } controls[] = {
        {200, "Property_1", "Prop_Basic", u"Basics"},
        {201, "Property_2", "prop_layout", u"Layout"},
        {202, "Property_12", "Prop_Finisher", u"Finishing"},
        {203, "Property_3", "Prop_NoSuchTitle", u"own title"},  // the page keeps its own title
    };
    for (const auto& c : controls) {
        HWND item = CreateWindowExW(0, u"Static", u"own title", WS_CHILD, 0, 0, 10, 10, dlg,
                                    reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(c.id)), nullptr, nullptr);
        WCHAR text[300] = {};
        if (single(u, c.key, c.item, text)) SetWindowTextW(item, text);
        WCHAR shown[300] = {};
        GetWindowTextW(GetDlgItem(dlg, c.id), shown, 300);
        EXPECT_EQ(std::u16string(shown), c.want) << c.item;
    }
    DestroyWindow(dlg);
    FreeLibrary(u);
}

TEST_F(Attach, ExportsWithoutModelData) {
    const std::string dir = Folder({false, false, false, false, false, false});
    const std::u16string lib(dir.begin(), dir.end());
    HMODULE u = LoadLibraryW((lib + u"/ZELTOR_U.DLL").c_str());
    ASSERT_NE(u, nullptr);
    auto bind = [&](const char* name) { return GetProcAddress(u, name); };
    auto version = reinterpret_cast<PFN_Prc_GetDriverVersion>(bind("Prc_GetDriverVersion"));
    auto resetDoc = reinterpret_cast<PFN_Prc_ResetDocDMode>(bind("Prc_ResetDocDMode"));
    auto resetDev = reinterpret_cast<PFN_Prc_ResetDevDMode>(bind("Prc_ResetDevDMode"));
    auto update = reinterpret_cast<PFN_Prc_UpdateCmnDModeArea>(bind("Prc_UpdateCmnDModeArea"));
    auto merge = reinterpret_cast<PFN_Prc_MergeDMode>(bind("Prc_MergeDMode"));
    auto find = reinterpret_cast<PFN_FindOEMDevPtr>(bind("FindOEMDevPtr"));
    auto caps = reinterpret_cast<PFN_Prc_DeviceCapabilities>(bind("Prc_DeviceCapabilities"));
    auto resetOption = reinterpret_cast<PFN_Prc_ResetDevOption>(bind("Prc_ResetDevOption"));
    ASSERT_TRUE(version && resetDoc && resetDev && update && merge && find && caps && resetOption);

    auto work = std::make_unique<DevModeWork>();
    std::memset(work.get(), 0, sizeof(DevModeWork));
    DEVMODEW& dm = work->DevMode.dmPublic;
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmDriverVersion = version();
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmDriverExtra = DRIVERDEVMODE_EXTRA;
    OEMDEV& oem = work->DevMode.OEMDev;
    const BOOL doc = resetDoc(&dm, &oem, FALSE, u"Office Printer");
    const BOOL dev = resetDev(&work->DevModeExt);
    resetOption(&work->DevModeExt.DevOption);
    update(&dm, &oem, &work->DevModeExt, FALSE, u"Office Printer");
    DEVMODEW app = {};
    app.dmSize = sizeof(DEVMODEW);
    app.dmFields = DM_COPIES;
    app.dmCopies = 2;
    merge(&dm, &oem, FALSE, &app, u"Office Printer", &work->DevModeExt.DevOption);
    const LONG papers = caps(&dm, &oem, &work->DevModeExt, FALSE, 2 /* DC_PAPERS */, nullptr, nullptr);
    const LONG bins = caps(&dm, &oem, &work->DevModeExt, FALSE, 6 /* DC_BINS */, nullptr, nullptr);
    // Without model data the settings come from the compiled defaults and the capabilities name
    // nothing the model would offer.
    EXPECT_TRUE(doc);
    EXPECT_TRUE(dev);
    EXPECT_EQ(version(), 0x0100);
    EXPECT_EQ(find(&dm), &oem);
    EXPECT_EQ(dm.dmCopies, 2);
    EXPECT_EQ(papers, 0);
    EXPECT_EQ(bins, -1);
    FreeLibrary(u);
}

}  // namespace
