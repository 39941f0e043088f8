// Feeds applications' DEVMODEs to the merge and to the locator of the private settings: raw bytes, or
// a valid driver DEVMODE with a stretch of bytes replaced and its sizes changed. Each DEVMODE is
// copied into a block of exactly the bytes its own sizes say it holds, so a read past them is a
// finding. The driver's own DEVMODE must stay whole: its private record keeps its head.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dproc_exports.h"
#include "held_devmode.h"
#include "proc_state.h"
#include "settings_records.h"
#include "win/kernel.h"

namespace {

DevModeWork* g_valid;   // a driver DEVMODE built by the reset, the start of the mutated inputs
DevModeWork* g_driver;  // the merge's target, reset before each input

WORD Word(const uint8_t* p) { return static_cast<WORD>(p[0] | p[1] << 8); }

void BuildFresh(DevModeWork* work) {
    std::memset(work, 0, sizeof *work);
    DEVMODEW& dm = work->DevMode.dmPublic;
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmDriverVersion = Prc_GetDriverVersion();
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmDriverExtra = DRIVERDEVMODE_EXTRA;
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DUPLEX | DM_MEDIATYPE;
    Prc_ResetDocDMode(&dm, &work->DevMode.OEMDev, FALSE, u"Fuzz Printer");
    Prc_ResetDevDMode(&work->DevModeExt);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The machine state of the run lives in a folder of its own; the model comes from the driver folder.
    static std::string root = "/tmp/devmode_merge_fuzz_root";
    setenv("ZELTOR_ROOT", root.c_str(), 1);
    const char* bin = std::getenv("ZELTOR_BIN");
    std::string folder = bin ? std::string(bin) + "/" : std::string();
    std::u16string wide(folder.begin(), folder.end());
    ProcSetModuleFolder(wide.c_str());
    ProcSetDeviceCapsHook(nullptr);
    g_valid = new DevModeWork;
    g_driver = new DevModeWork;
    BuildFresh(g_valid);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6 || size > 64 * 1024) return 0;
    const uint8_t mode = data[0];
    const WORD at = Word(data + 1), newSize = Word(data + 3);
    const uint8_t flags = data[5];
    data += 6;
    size -= 6;

    // The incoming DEVMODE's bytes: raw, or the valid one with the input laid over it at `at`.
    std::vector<BYTE> bytes;
    if (mode & 1) {
        bytes.assign(reinterpret_cast<const BYTE*>(g_valid),
                     reinterpret_cast<const BYTE*>(g_valid) + sizeof(DevModeWork));
        const size_t start = at % bytes.size();
        for (size_t i = 0; i < size && start + i < bytes.size(); ++i) bytes[start + i] = data[i];
        if (mode & 2) std::memcpy(&bytes[offsetof(DEVMODEW, dmSize)], &newSize, 2);
        if (mode & 4)
            std::memcpy(&bytes[offsetof(DEVMODEW, dmDriverExtra)], data + (size >= 2 ? size - 2 : 0),
                        size >= 2 ? 2 : 0);
    } else {
        bytes.assign(data, data + size);
    }
    const HeldDevMode incoming = HoldBySizes(bytes);
    DEVMODEW* in = incoming.get();

    OEMDEV* found = FindOEMDevPtr(in);
    if (found) {
        const BYTE* p = reinterpret_cast<const BYTE*>(found);
        if (p < incoming.block.get() + incoming.dmSize || p + OEMDEV_SIZE > incoming.block.get() + incoming.held)
            __builtin_trap();
        OEMDevChecksum(found);
    }

    std::memcpy(g_driver, g_valid, sizeof(DevModeWork));
    DEVOPTION* options = (flags & 1) ? &g_driver->DevModeExt.DevOption : nullptr;
    Prc_MergeDMode(&g_driver->DevMode.dmPublic, &g_driver->DevMode.OEMDev, flags & 2, in, u"Fuzz Printer", options);
    if (FindOEMDevPtr(&g_driver->DevMode.dmPublic) != &g_driver->DevMode.OEMDev) __builtin_trap();
    Prc_UpdateCmnDModeArea(&g_driver->DevMode.dmPublic, &g_driver->DevMode.OEMDev, &g_driver->DevModeExt, flags & 2,
                           nullptr);
    return 0;
}
