/*
 * Recognises the driver's own DEVMODE and carries printer-wide settings to and from the spooler.
 * The chunk reader and writer share one naming and one sizing helper, so both agree on where a
 * value's bytes belong, and both bracket their loops with a registry change. The DEVMODE reader
 * only bounds and copies what the spooler returns; IsDriverDevModeLayout is the separate test of
 * whether such a copy is the driver's.
 */
#include "private_devmode.h"

#include <cstring>
#include <memory>
#include <new>

#include "win/registry.h"
#include "win/spooler.h"

namespace {
constexpr char kModelCode[] = "TL8810";
constexpr char kPdlName[] = "PCLXL";
}  // namespace

BOOL IsDriverDevModeLayout(const DEVMODEW* dm) {
    if (dm == nullptr) return FALSE;
    // The sizes are settled before the cast, because the marker and OEMDEV lie beyond the public
    // DEVMODEW. The caller's memory must really hold the bytes that the header claims.
    if (dm->dmSpecVersion != 0x0401 || dm->dmSize != sizeof(DEVMODEW) || dm->dmDriverExtra != DRIVERDEVMODE_EXTRA)
        return FALSE;
    const DriverDevMode* d = reinterpret_cast<const DriverDevMode*>(dm);
    if (d->dwMarker != DRIVERDEVMODE_MARKER) return FALSE;
    const OEMDEV& s = d->OEMDev;
    if (s.dwRecordSize != sizeof(OEMDEV)) return FALSE;
    if (std::strncmp(s.szModelCode, kModelCode, sizeof s.szModelCode) != 0) return FALSE;
    if (std::strncmp(s.szPdlName, kPdlName, sizeof s.szPdlName) != 0) return FALSE;
    return s.dwCheckSum == OEMDevChecksum(&s);
}

void PrivateDevModeChunkName(DWORD n, WCHAR (&name)[20]) {
    static constexpr char16_t kBase[] = u"Private DevMode";
    std::memcpy(name, kBase, sizeof kBase);
    // The 16 units copied include the terminator at index 15, which the tens digit overwrites, so
    // a new one goes in at 17. Chunk 8 gives "Private DevMode08".
    name[15] = static_cast<WCHAR>(u'0' + n / 10 % 10);
    name[16] = static_cast<WCHAR>(u'0' + n % 10);
    name[17] = 0;
}

DWORD PrivateDevModeChunkSize(DWORD n) {
    return n < PRIVATE_DEVMODE_CHUNKS ? PRIVATE_DEVMODE_CHUNK : DEVMODEEXT_SIZE - 7 * PRIVATE_DEVMODE_CHUNK;
}

BOOL ReadPrivateDevModeChunks(HANDLE hPrinter, DEVMODEEXT* ext, DWORD* error) {
    DWORD failed = ERROR_INVALID_PARAMETER;
    if (ext) {
        BYTE* bytes = reinterpret_cast<BYTE*>(ext);
        // The eight reads under the registry's change lock: a writer's change between two of them would
        // leave a block of two generations.
        const BOOL locked = PlatBeginRegistryChange();
        failed = ERROR_SUCCESS;
        for (DWORD n = 1; n <= PRIVATE_DEVMODE_CHUNKS && failed == ERROR_SUCCESS; ++n) {
            WCHAR name[20];
            PrivateDevModeChunkName(n, name);
            DWORD type = 0, got = 0;
            // Each value at its own place: a cut value never shifts the bytes of the later ones.
            failed = GetPrinterDataW(hPrinter, name, &type, bytes + (n - 1) * PRIVATE_DEVMODE_CHUNK,
                                     PrivateDevModeChunkSize(n), &got);
            // A short value also counts as failure and ends the loop; chunks read before it stay
            // in ext.
            if (failed == ERROR_SUCCESS && got != PrivateDevModeChunkSize(n)) failed = ERROR_INVALID_DATA;
        }
        // Reading goes on even without the lock, so the change is ended only if it was begun.
        if (locked) PlatEndRegistryChange(TRUE);
    }
    if (error) *error = failed;
    return failed == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL WritePrivateDevModeChunks(HANDLE hPrinter, const DEVMODEEXT* ext) {
    if (!ext) return FALSE;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(ext);
    if (!PlatBeginRegistryChange()) return FALSE;
    bool ok = true;
    for (DWORD n = 1; n <= PRIVATE_DEVMODE_CHUNKS && ok; ++n) {
        WCHAR name[20];
        PrivateDevModeChunkName(n, name);
        ok = SetPrinterDataW(hPrinter, name, REG_BINARY, const_cast<BYTE*>(bytes + (n - 1) * PRIVATE_DEVMODE_CHUNK),
                             PrivateDevModeChunkSize(n)) == ERROR_SUCCESS;
    }
    // The end call stands first in the condition so that it runs after a failed write too, passing
    // FALSE for ok.
    return PlatEndRegistryChange(ok ? TRUE : FALSE) && ok ? TRUE : FALSE;
}

BOOL ReadPrinterDriverDevMode(HANDLE hPrinter, DriverDevMode* out) {
    std::memset(out, 0, sizeof *out);
    DWORD need = 0;
    GetPrinterW(hPrinter, 2, nullptr, 0, &need);
    if (need < sizeof(PRINTER_INFO_2W)) return FALSE;
    std::unique_ptr<BYTE[]> info(new (std::nothrow) BYTE[need]);
    if (!info || !GetPrinterW(hPrinter, 2, info.get(), need, &need)) return FALSE;
    const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_2W*>(info.get())->pDevMode;
    if (dm == nullptr) return FALSE;
    const BYTE* end = info.get() + need;
    const BYTE* start = reinterpret_cast<const BYTE*>(dm);
    // The DEVMODE must start inside the returned buffer with its public part complete before
    // dmSize and dmDriverExtra are read.
    if (start < info.get() || start + sizeof(DEVMODEW) > end) return FALSE;
    DWORD size = static_cast<DWORD>(dm->dmSize) + dm->dmDriverExtra;
    if (size > sizeof *out) size = sizeof *out;
    // The claimed size is cut to out and then to the bytes left in the buffer; whatever is not
    // copied stays zero.
    if (size > static_cast<DWORD>(end - start)) size = static_cast<DWORD>(end - start);
    std::memcpy(out, dm, size);
    return TRUE;
}
