// Hands the UI core's DEVMODE entry points damaged DEVMODEs, as applications and the spooler do: raw
// bytes, or the driver's default DEVMODE with a stretch of bytes replaced and its sizes changed. Each
// DEVMODE lies in a block of exactly the bytes its own sizes say it holds, and each output in a block of
// exactly the size the caller gives, so a read or write past them is a finding. Every answer must be
// a valid driver DEVMODE, a standard part that claims nothing behind it, or a clear failure.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "held_devmode.h"
#include "ok_sheet.h"
#include "private_devmode.h"
#include "settings_records.h"
#include "udc_devmode.h"
#include "udc_module.h"
#include "udc_sheet.h"
#include "win/commctrl.h"
#include "win/errors.h"
#include "win/printui.h"
#include "win/spooler.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID);
extern "C" BOOL WINAPI DrvConvertDevMode(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);
extern "C" LONG WINAPI DrvDocumentProperties(HWND, HANDLE, PWSTR, PDEVMODEW, PDEVMODEW, DWORD);
extern "C" DWORD WINAPI DrvDeviceCapabilities(HANDLE, PWSTR, WORD, PVOID, PDEVMODEW);
extern "C" BOOL WINAPI DevQueryPrint(HANDLE, PDEVMODEW, DWORD*);
extern "C" BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO);

namespace {

char16_t g_name[] = u"Fuzz Printer";
HANDLE g_printer = nullptr;
std::vector<BYTE> g_valid;  // the driver's default DEVMODE

void Finding(const char* what) {
    std::fprintf(stderr, "finding: %s\n", what);
    __builtin_trap();
}

WORD Word(const uint8_t* p) { return static_cast<WORD>(p[0] | p[1] << 8); }

// A valid driver DEVMODE, or the standard part alone with nothing claimed behind it.
bool AcceptableAnswer(const DEVMODEW* dm) {
    return IsDriverDevModeLayout(dm) || (dm->dmSize == sizeof(DEVMODEW) && dm->dmDriverExtra == 0);
}

// A document sheet over the DEVMODE that ends with OK at once.
void RunSheet(DOCUMENTPROPERTYHEADER* header) {
    const zt::OkSheetRun run = zt::RunOkSheet(DrvDocumentPropertySheets, header, [header](const zt::OkSheetRun& r) {
        if (!r.accepted) Finding("sheet result refused");
        if (!IsDriverDevModeLayout(header->pdmOut)) Finding("sheet answer is not a driver DEVMODE");
    });
    if (run.started && !run.ended) Finding("sheet end refused");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The machine state of the run lives in a folder of its own; the libraries and the model come from
    // the driver folder, which stands for this program's own.
    char root[] = "/tmp/devmode_entry_fuzz-XXXXXX";
    if (!mkdtemp(root)) return 1;
    setenv("ZELTOR_ROOT", root, 1);
    const char* bin = std::getenv("ZELTOR_BIN");
    const std::string folder = std::string(bin ? bin : ".") + "/";
    const std::u16string wide(folder.begin(), folder.end());
    UduSetModuleFolder(wide.c_str());
    DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
    if (!PlatInstallPrinter(g_name, u"ZELTOR TL8810", wide.c_str(), u"LPT1:", nullptr)) return 1;
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(g_name, &g_printer, &all)) return 1;
    g_valid.assign(DRIVERDEVMODE_SIZE, 0);
    LONG size = DRIVERDEVMODE_SIZE;
    if (!DrvConvertDevMode(g_name, nullptr, reinterpret_cast<PDEVMODEW>(g_valid.data()), &size, CDM_DRIVER_DEFAULT))
        return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The layout of the merge target's seeds: mode, offset (2), size (2), flags, bytes. The flags choose
    // the conversion's output size (bits 0-1) and leave calls out (bits 2-6).
    if (size < 6 || size > 64 * 1024) return 0;
    const uint8_t mode = data[0];
    const WORD at = Word(data + 1), newSize = Word(data + 3);
    const uint8_t outKind = data[5] & 3, calls = static_cast<uint8_t>(~data[5] >> 2);
    data += 6;
    size -= 6;

    std::vector<BYTE> bytes;
    if (mode & 1) {
        bytes = g_valid;
        const size_t start = at % bytes.size();
        for (size_t i = 0; i < size && start + i < bytes.size(); ++i) bytes[start + i] = data[i];
        if (mode & 2) std::memcpy(&bytes[offsetof(DEVMODEW, dmSize)], &newSize, 2);
        if ((mode & 4) && size >= 2) std::memcpy(&bytes[offsetof(DEVMODEW, dmDriverExtra)], data + size - 2, 2);
        if (mode & 8) bytes.resize(sizeof(DEVMODEW) + newSize % (bytes.size() - sizeof(DEVMODEW)));
    } else {
        bytes.assign(data, data + size);
    }
    const HeldDevMode caller = HoldBySizes(bytes);
    DEVMODEW* in = caller.get();

    // The output of the conversion: the whole DEVMODE's size, or less than it.
    static const LONG kOutSizes[] = {DRIVERDEVMODE_SIZE, DRIVERDEVMODE_SIZE - 1, sizeof(DEVMODEW), 64};
    const LONG outSize = kOutSizes[outKind];
    std::unique_ptr<BYTE[]> out(new BYTE[static_cast<size_t>(outSize)]());
    LONG needed = outSize;
    SetLastError(0);
    if (DrvConvertDevMode(g_name, in, reinterpret_cast<PDEVMODEW>(out.get()), &needed, CDM_CONVERT)) {
        if (outSize < DRIVERDEVMODE_SIZE) Finding("conversion into a short buffer answered TRUE");
        if (!IsDriverDevModeLayout(reinterpret_cast<PDEVMODEW>(out.get())))
            Finding("conversion gave no driver DEVMODE");
    } else if (GetLastError() == 0) {
        Finding("failed conversion without a reason");
    }

    // The document properties with the output the size query asked for (11,568 bytes).
    std::unique_ptr<BYTE[]> whole(new BYTE[DRIVERDEVMODE_SIZE]());
    auto* answer = reinterpret_cast<PDEVMODEW>(whole.get());
    if (calls & 1) {
        const LONG r = DrvDocumentProperties(nullptr, g_printer, g_name, answer, in, DM_IN_BUFFER | DM_OUT_BUFFER);
        if (r == 1 && !AcceptableAnswer(answer)) Finding("document properties gave a broken DEVMODE");
        if (r != 1 && r >= 0) Finding("document properties answered neither OK nor failure");
    }
    if (calls & 2) {
        std::memset(whole.get(), 0, DRIVERDEVMODE_SIZE);
        DOCUMENTPROPERTYHEADER header{};
        header.cbSize = sizeof header;
        header.hPrinter = g_printer;
        header.pszPrinterName = g_name;
        header.pdmIn = in;
        header.pdmOut = answer;
        header.cbOut = DRIVERDEVMODE_SIZE;
        header.fMode = DM_IN_BUFFER | DM_OUT_BUFFER;
        if (DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)) == 1 &&
            !IsDriverDevModeLayout(answer))
            Finding("document properties without a sheet gave no driver DEVMODE");
        if (calls & 4) {
            std::memset(whole.get(), 0, DRIVERDEVMODE_SIZE);
            header.fMode |= DM_PROMPT;
            RunSheet(&header);
        }
    }
    if (calls & 8) DrvDeviceCapabilities(g_printer, g_name, static_cast<WORD>(at % 40), nullptr, in);
    DWORD resource = 1;
    if (!DevQueryPrint(g_printer, in, &resource)) Finding("print query refused");
    DEVQUERYPRINT_INFO query{sizeof query, 1, g_printer, in, nullptr, 0, 0};
    if (!DevQueryPrintEx(&query)) Finding("print query refused");

    // The reset overwrites whatever a work record held.
    if (calls & 16) {
        auto work = std::make_unique<DevModeWork>();
        std::memcpy(work.get(), bytes.data(), std::min(bytes.size(), sizeof(DevModeWork)));
        if (!_UdcResetSelfDMode(work.get(), g_printer, g_name)) Finding("reset failed");
        work->DevMode.dwMarker = DRIVERDEVMODE_MARKER;
        OEMDevStoreChecksum(&work->DevMode.OEMDev);
        if (!IsDriverDevModeLayout(&work->DevMode.dmPublic)) Finding("reset gave no driver DEVMODE");
    }
    return 0;
}
