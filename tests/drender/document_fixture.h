// A printer installed for the rendering core of the build and documents driven through its entry
// points as GDI drives them, with the spooled bytes read back. Each test suite compiles its own model.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model_lookups.h"
#include "pclxl_decoder.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "spool_files.h"
#include "spool_render.h"
#include "installed_printer.h"
#include "test_root.h"
#include "win/modules.h"
#include "win/spooler.h"
#include "win/winddi.h"

DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR, HANDLE);
VOID APIENTRY DrvDisablePDEV(DHPDEV);
extern "C" ULONG WINAPI QueryFunctionTblPtr(DRVFN* table, ULONG count);

namespace zt {

inline std::string NarrowText(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) out += static_cast<char>(*text);
    return out;
}

// The entry point of the function table with that index.
template <typename F>
F DrvEntry(ULONG index) {
    DRVFN table[32] = {};
    QueryFunctionTblPtr(table, 32);
    for (const DRVFN& f : table)
        if (f.iFunc == index) return reinterpret_cast<F>(f.pfn);
    return nullptr;
}

class DocumentTest : public MachineTest {
protected:
    explicit DocumentTest(const char16_t* printer) : printerName_(printer) {}

    void TearDown() override {
        for (RDR_PDEV* pdev : enabled_) {
            Rdr_FreeSurface(pdev);
            DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
        }
        if (job_) EndDocPrinter(printer_);
        printer_.Close();
        while (Rdr_ModelRefCount() > 0) Rdr_ReleaseModelData();
        if (core_) FreeLibrary(core_);
    }

    // The model data of the driver folder, the built library loaded beside this copy of its code (so that
    // the code finds its folder, the command file and the JPEG encoder, as the library does) and the printer.
    void InstallBuiltCore() {
        const std::string bin = BinDir() + "/";
        ASSERT_TRUE(Rdr_LoadModelDataFrom(std::u16string(bin.begin(), bin.end()).c_str()));
        const std::string lib = bin + "ZELTOR_X.DLL";
        core_ = LoadLibraryW(std::u16string(lib.begin(), lib.end()).c_str());
        ASSERT_NE(core_, nullptr);
        Install();
    }

    void Install() { printer_.Install(printerName_, u"ZELTOR TL8810 PCL XL", 0); }

    // An enabled record of the installed printer, disabled at the end of the test.
    RDR_PDEV* Enable(DEVINFO* devInfo = nullptr, DEVMODEW* devMode = nullptr) {
        GDIINFO gdi{};
        DEVINFO dev{};
        DHPDEV h =
            DrvEnablePDEV(devMode, const_cast<LPWSTR>(u"LPT1:"), 0, nullptr, sizeof gdi, reinterpret_cast<ULONG*>(&gdi),
                          sizeof dev, devInfo ? devInfo : &dev, nullptr, const_cast<LPWSTR>(printerName_), printer_);
        RDR_PDEV* pdev = reinterpret_cast<RDR_PDEV*>(h);
        if (pdev) enabled_.push_back(pdev);
        return pdev;
    }

    // An enabled record with its output block and a spooler job of its own behind it.
    // devMode is the application's DEVMODE of the job, when it gives one.
    RDR_PDEV* EnableForJob(DEVMODEW* devMode = nullptr) {
        if (job_) EndDocPrinter(printer_);
        job_ = 0;
        RDR_PDEV* pdev = Enable(nullptr, devMode);
        if (!pdev || !Rdr_AllocOutputBlock(pdev)) return nullptr;
        DOC_INFO_1W doc{const_cast<LPWSTR>(u"unit"), nullptr, nullptr};
        job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
        surface_.dhpdev = reinterpret_cast<DHPDEV>(pdev);
        return job_ ? pdev : nullptr;
    }

    bool StartDoc() {
        return DrvEntry<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(&surface_, const_cast<LPWSTR>(u"doc"), job_);
    }
    bool StartPage() { return DrvEntry<PFN_DrvStartPage>(INDEX_DrvStartPage)(&surface_); }
    bool SendPage() { return DrvEntry<PFN_DrvSendPage>(INDEX_DrvSendPage)(&surface_); }
    bool EndDoc(FLONG flags = 0) { return DrvEntry<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(&surface_, flags); }

    std::string Spooled() const { return ReadSpoolFile(printerName_, job_); }
    // The spooled bytes as `name`.prn in a scratch folder, rendered there by the independent interpreter
    // (see spool_render.h). Where ZELTOR_KEEP_RENDERS names a folder, a copy of the file stays there.
    Rendered RenderSpooled(const std::string& name, int dpi, const std::string& device) const {
        const std::string dir = ScratchDir("render-" + name), prn = dir + "/" + name + ".prn";
        std::ofstream(prn, std::ios::binary) << Spooled();
        if (const char* keep = std::getenv("ZELTOR_KEEP_RENDERS")) {
            std::error_code ec;
            std::filesystem::copy_file(prn, std::string(keep) + "/" + name + ".prn",
                                       std::filesystem::copy_options::overwrite_existing, ec);
            EXPECT_FALSE(ec) << "keeping " << prn << " in " << keep << ": " << ec.message();
        }
        return RenderSpoolFile(prn, dir, dpi, device);
    }
    XlStream SpooledOps() const {
        const XlStream s = DecodeXl(Spooled());
        EXPECT_TRUE(s.ok()) << s.error;
        return s;
    }

    const char16_t* printerName_;
    InstalledPrinter printer_;
    DWORD job_ = 0;
    SURFOBJ surface_{};
    std::vector<RDR_PDEV*> enabled_;
    HMODULE core_ = nullptr;
};

}  // namespace zt
