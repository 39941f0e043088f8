// ZELTOR_U as the user-interface core uses it: loaded by its file from the driver folder, its DEVMODE
// services bound by name, with the default model of the driver folder. A fresh driver DEVMODE built
// by the reset takes over an application's DEVMODE field by field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dproc_exports.h"
#include "installed_printer.h"
#include "settings_records.h"
#include "test_root.h"
#include "win/modules.h"
#include "win/spooler.h"

namespace {

#define V(x) static_cast<long long>(x)

class Module : public zt::MachineTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(printer_.Install(u"Office Printer"));
        lib_ = LoadLibraryW((printer_.folder() + u"/ZELTOR_U.DLL").c_str());
        ASSERT_NE(lib_, nullptr) << GetLastError();
    }
    void TearDown() override {
        if (lib_) FreeLibrary(lib_);
    }
    template <class F>
    F Bind(const char* name) {
        auto f = reinterpret_cast<F>(GetProcAddress(lib_, name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    zt::InstalledPrinter printer_;
    HMODULE lib_ = nullptr;
};

TEST_F(Module, FreshDevModeMergesAnApplicationsDevMode) {
    auto version = Bind<PFN_Prc_GetDriverVersion>("Prc_GetDriverVersion");
    auto resetDoc = Bind<PFN_Prc_ResetDocDMode>("Prc_ResetDocDMode");
    auto resetDev = Bind<PFN_Prc_ResetDevDMode>("Prc_ResetDevDMode");
    auto merge = Bind<PFN_Prc_MergeDMode>("Prc_MergeDMode");
    auto find = Bind<PFN_FindOEMDevPtr>("FindOEMDevPtr");
    auto caps = Bind<PFN_Prc_DeviceCapabilities>("Prc_DeviceCapabilities");
    auto images = Bind<PFN_GetImgResInst>("GetImgResInst");
    ASSERT_TRUE(version && resetDoc && resetDev && merge && find && caps && images);

    auto work = std::make_unique<DevModeWork>();
    std::memset(work.get(), 0, sizeof(DevModeWork));
    DEVMODEW& dm = work->DevMode.dmPublic;
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmDriverVersion = version();
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmDriverExtra = DRIVERDEVMODE_EXTRA;
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_DEFAULTSOURCE |
                  DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_MEDIATYPE;
    OEMDEV& oem = work->DevMode.OEMDev;
    oem.hPrinter = printer_;
    ASSERT_TRUE(resetDoc(&dm, &oem, FALSE, u"Office Printer"));
    ASSERT_TRUE(resetDev(&work->DevModeExt));
    EXPECT_EQ(dm.dmDriverVersion, 0x0100);
    EXPECT_EQ(find(&dm), &oem);
    EXPECT_EQ(dm.dmPaperSize, oem.nPaperSize);

    // The application asks for A3 landscape, three copies, no collation, and a media type and a
    // source the model does not have.
    DEVMODEW app = {};
    app.dmSize = sizeof(DEVMODEW);
    app.dmSpecVersion = DM_SPECVERSION;
    app.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLLATE | DM_MEDIATYPE | DM_DEFAULTSOURCE;
    app.dmOrientation = 2;
    app.dmPaperSize = 8;
    app.dmCopies = 3;
    app.dmCollate = 0;
    app.dmMediaType = 12345;
    app.dmDefaultSource = 9999;
    const long long mediaBefore = V(oem.nMediaType), sourceBefore = V(oem.nDefaultSource);
    merge(&dm, &oem, FALSE, &app, u"Office Printer", &work->DevModeExt.DevOption);
    EXPECT_EQ(V(oem.nOrientation), 2);
    EXPECT_EQ(V(oem.nPaperSize), 8);
    EXPECT_EQ(V(oem.sizPaper.cx), 2970);
    EXPECT_EQ(V(oem.sizPaper.cy), 4200);
    EXPECT_EQ(V(oem.nCopies), 3);
    EXPECT_EQ(V(oem.nMediaType), mediaBefore);
    EXPECT_EQ(V(oem.nDefaultSource), sourceBefore);
    EXPECT_EQ(dm.dmOrientation, 2);
    EXPECT_EQ(dm.dmPaperSize, 8);
    EXPECT_EQ(dm.dmPaperWidth, 2970);
    EXPECT_EQ(dm.dmCopies, 3);
    EXPECT_EQ(dm.dmCollate, 0);
    EXPECT_TRUE(dm.dmFields & DM_COLLATE);
    EXPECT_EQ(find(&dm), &oem);

    // The same library answers the paper list with the paper among it.
    const LONG n = caps(&dm, &oem, &work->DevModeExt, FALSE, 2 /* DC_PAPERS */, nullptr, printer_);
    ASSERT_GT(n, 0);
    std::vector<WORD> codes(n);
    ASSERT_EQ(caps(&dm, &oem, &work->DevModeExt, FALSE, 2, codes.data(), printer_), n);
    EXPECT_NE(std::find(codes.begin(), codes.end(), 8), codes.end());
    EXPECT_NE(images(), nullptr);
}

}  // namespace
