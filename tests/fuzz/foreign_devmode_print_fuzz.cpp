// Prints DEVMODEs the driver did not make through the rendering core: the printer's fresh defaults
// with the input laid over their private part at a place the input names, the checksum renewed so
// that the DEVMODE passes as the driver's own. Each job runs from enable to the end of the document;
// every page operator's arguments are then read back with the test decoder and must be ones the
// stream format allows (an enumerated or named media size, a positive page scale). A job may fail,
// but then it must say so at its end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "job_settings.h"
#include "model_lookups.h"
#include "oemdev.h"
#include "pclxl_decoder.h"
#include "pclxl_tags.h"
#include "pclxl_writer.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "spool_files.h"
#include "win/kernel.h"
#include "win/modules.h"
#include "win/spooler.h"
#include "win/winddi.h"

DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR, HANDLE);
VOID APIENTRY DrvDisablePDEV(DHPDEV);
BOOL APIENTRY DrvStartDoc(SURFOBJ*, LPWSTR, DWORD);
BOOL APIENTRY DrvStartPage(SURFOBJ*);
BOOL APIENTRY DrvSendPage(SURFOBJ*);
BOOL APIENTRY DrvEndDoc(SURFOBJ*, FLONG);

namespace {

constexpr char16_t kPrinter[] = u"Fuzz Printer";
HANDLE g_printer = nullptr;
DevModeWork* g_defaults = nullptr;  // the printer's fresh defaults, a driver DEVMODE

// A size of the format, a named size of the encoder, or a size code the job header describes (a user
// size number; 50 for custom sizes and forms).
bool MediaSizeAllowed(int64_t v) {
    if ((v >= 0 && v <= 21) || v == 96) return true;
    for (const XlMediaName* m = g_XlMediaSizeName; m->szName[0]; ++m)
        if (m->byValue == v) return true;
    return (v >= 51 && v <= 80) || (v >= 140 && v <= 149) || (v >= 200 && v <= 209) || v == 50;
}

// A run that cannot set up its printer would pass over every input: it stops at once instead.
[[noreturn]] void SetupFailed(const char* what) {
    std::fprintf(stderr, "foreign_devmode_print_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A folder of the run's own, made fresh and owner-only (runs side by side never share one): the machine
    // root, where the printer is installed anew and its jobs start at one, and the driver folder.
    namespace fs = std::filesystem;
    char scratch[] = "/tmp/foreign_devmode_print_fuzz.XXXXXX";
    if (!mkdtemp(scratch)) SetupFailed("cannot make a folder of its own");
    static const std::string made = scratch;
    std::atexit([] {
        std::error_code gone;
        std::filesystem::remove_all(made, gone);
    });
    static std::string root = made + "/root";
    std::error_code ec;
    setenv("ZELTOR_ROOT", root.c_str(), 1);
    const char* bin = std::getenv("ZELTOR_BIN");
    if (!bin) SetupFailed("ZELTOR_BIN names no driver folder");
    // A driver folder of the run's own: the driver folder's files, and a module named as the rendering
    // core (this build does not make the library: its code is in this program) so that the code finds
    // its folder, its command file and the libraries it loads.
    const fs::path own = fs::path(scratch) / "driver";
    fs::create_directories(own, ec);
    for (const fs::directory_entry& e : fs::directory_iterator(bin, ec))
        if (e.path().filename().string().rfind("ZELTOR_", 0) == 0)
            fs::create_symlink(e.path(), own / e.path().filename(), ec);
    fs::remove(own / "ZELTOR_X.DLL", ec);
    fs::copy_file(fs::path(bin) / "ZELTOR_J.DLL", own / "ZELTOR_X.DLL", ec);
    const std::string folder = own.string() + "/";
    const std::u16string wide(folder.begin(), folder.end());
    if (!Rdr_LoadModelDataFrom(wide.c_str())) SetupFailed("no model data in the driver folder");
    const std::string lib = folder + "ZELTOR_X.DLL";
    if (!LoadLibraryW(std::u16string(lib.begin(), lib.end()).c_str())) SetupFailed("cannot load the folder's module");
    if (!PlatInstallPrinter(kPrinter, u"ZELTOR TL8810 PCL XL", wide.c_str(), u"LPT1:", nullptr) ||
        !OpenPrinterW(const_cast<LPWSTR>(kPrinter), &g_printer, nullptr))
        SetupFailed("cannot install the printer");
    g_defaults = new DevModeWork;
    Rdr_ReadPrivateDevMode(g_defaults, g_printer, kPrinter);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 512) return 0;
    // Where the bytes go inside the private part, then the bytes.
    const size_t at = (static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8) % sizeof(OEMDEV);
    data += 2;
    size -= 2;
    auto app = std::make_unique<DevModeWork>(*g_defaults);
    BYTE* settings = reinterpret_cast<BYTE*>(&app->DevMode.OEMDev);
    // The head of the private part names the record; it stays, as an application keeps it to pass.
    constexpr size_t kHead = 72;
    for (size_t i = 0; i < size && at + i < sizeof(OEMDEV) - 4; ++i)
        if (at + i >= kHead) settings[at + i] = data[i];
    OEMDevStoreChecksum(&app->DevMode.OEMDev);

    GDIINFO gdi{};
    DEVINFO dev{};
    auto* pdev = reinterpret_cast<RDR_PDEV*>(DrvEnablePDEV(
        &app->DevMode.dmPublic, const_cast<LPWSTR>(u"LPT1:"), 0, nullptr, sizeof gdi, reinterpret_cast<ULONG*>(&gdi),
        sizeof dev, &dev, nullptr, const_cast<LPWSTR>(kPrinter), g_printer));
    if (!pdev) return 0;
    DWORD job = 0;
    if (Rdr_AllocOutputBlock(pdev)) {
        DOC_INFO_1W doc{const_cast<LPWSTR>(u"fuzz"), nullptr, nullptr};
        job = StartDocPrinterW(g_printer, 1, reinterpret_cast<LPBYTE>(&doc));
    }
    if (job) {
        SURFOBJ surface{};
        surface.dhpdev = reinterpret_cast<DHPDEV>(pdev);
        reinterpret_cast<LONG*>(pdev->abBandTable)[7] = 1;  // the page as one valid band
        bool ok =
            DrvStartDoc(&surface, const_cast<LPWSTR>(u"fuzz"), job) && DrvStartPage(&surface) && DrvSendPage(&surface);
        ok = DrvEndDoc(&surface, 0) && ok;
        EndDocPrinter(g_printer);
        const std::string path = zt::SpoolFilePath(kPrinter, job);
        const std::string bytes = zt::ReadSpoolFile(kPrinter, job);
        if (!path.empty()) std::remove(path.c_str());
        if (ok) {
            const size_t start = bytes.find(") HP-PCL XL");
            if (start == std::string::npos) __builtin_trap();
            const zt::XlStream s = zt::DecodeXl(bytes.substr(start));
            for (const zt::XlOperator& op : s.ops) {
                if (op.code == 0x43 && op.Has(XL_ATTR_MEDIA_SIZE) && !MediaSizeAllowed(op.Int(XL_ATTR_MEDIA_SIZE)))
                    __builtin_trap();
                if (op.code == 0x77) {
                    const zt::XlAttr* scale = op.Find(XL_ATTR_PAGE_SCALE);
                    if (!scale || scale->value.reals.size() != 2) __builtin_trap();
                    for (float f : scale->value.reals)
                        if (!(f > 0.0f)) __builtin_trap();
                }
            }
        }
    }
    Rdr_FreeSurface(pdev);
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
    return 0;
}
