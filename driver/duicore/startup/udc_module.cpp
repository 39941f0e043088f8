// The UI core's start-up: the user-interface procedure library and its bound entries, the reduced
// model data of "ZELTOR_D.ZPD", the vendor name, the model half of the glyph-mode application list and
// the module lock; and the utilities the other files share.
#include "udc_module.h"

#include "device_options.h"
#include "media_lists.h"
#include "udc_auth_messages.h"
#include "password_codec.h"

#include <cstring>
#include <memory>
#include <new>

#include "win/codepage.h"
#include "win/commctrl.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/modules.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "win/version.h"
#include "zpd_named_values.h"
#include "zpd_reader.h"

// Sets up the library's per-process state at attach, serves it through small accessors, and tears
// it down at detach. Attach records the module handle first, since the paths of the procedure
// library and the data file derive from it, then binds the procedures, loads the model data and
// creates the lock. Loading a data file replaces the earlier model, and the option table and media
// lists are built from the new one. The remaining functions are helpers for printer queries,
// version lookups and number parsing that don't touch this state.
#define DRVEXPORT extern "C" __attribute__((visibility("default")))

namespace {

HMODULE g_module = nullptr;
HMODULE g_proc = nullptr;
ModelData* g_model = nullptr;
DeviceOptionRow* g_options = nullptr;
MediaTypeLists* g_mediaLists = nullptr;
// Holds the default name until a data file supplies another; UduFreeModuleState puts the default
// back.
WCHAR g_vendor[256] = u"TAVREN HOLBEXA";
UdcAppList g_modelApps = {};
FARPROC g_bound[kUduBoundCount] = {};
WCHAR g_folder[MAX_PATH] = {};  // set by tests and fuzz runs that hold this library's code themselves
CRITICAL_SECTION g_lock;
// Tells whether g_lock is initialised, so that it is neither handed out nor deleted outside that
// span.
bool g_lockMade = false;

// The order must match the UduBound enumerators, because UduBindBidiProcs stores each address by
// index and UduBoundProc looks it up by enumerator. A new name needs its enumerator at the same
// place.
constexpr const char* kBoundNames[kUduBoundCount] = {
    "QRVXCom_Create",
    "QRVXCom_Delete",
    "Bidi_PrnterEvent_Initialize",
    "Bidi_DocumentPropertySheets_Init",
    "Bidi_DevicePropertySheets_Init",
    "Bidi_PrintStart_GetAuthCapability",
    "Bidi_PrintStart_VerifyAndEncryptKey",
    "Bidi_PrintStart_GetEncryptionKey",
    "Bidi_PrintStart_IsCommunicate",
    "CheckEnvelopeFusingUnitDepend",
};

// The size is in bytes: 10 bytes give 5 characters, so at most 4 are copied before the terminator.
// Longer text is cut, null text leaves the buffer zeroed, and a size below 2 stores no text.
void CopyText(WCHAR* out, DWORD size, const WCHAR* text) {
    std::memset(out, 0, size);
    const DWORD chars = size / 2;
    if (!text || chars == 0) return;
    DWORD i = 0;
    for (; i + 1 < chars && text[i]; ++i) out[i] = text[i];
    out[i] = 0;
}

bool StoreDword(void* buffer, DWORD size, DWORD value) {
    if (size < 4) return false;
    std::memcpy(buffer, &value, 4);
    return true;
}

// GetPrinterW of that level into a buffer of the size it asks for.
std::unique_ptr<BYTE[]> PrinterLevel(HANDLE hPrinter, DWORD level) {
    DWORD need = 0;
    // This call is expected to fail; it only reports the size needed, and 0 means the printer
    // could not be queried at all.
    GetPrinterW(hPrinter, level, nullptr, 0, &need);
    if (need == 0) return nullptr;
    std::unique_ptr<BYTE[]> info(new (std::nothrow) BYTE[need]);
    if (!info || !GetPrinterW(hPrinter, level, info.get(), need, &need)) return nullptr;
    // The strings and the DEVMODE that the structure points to lie in this same buffer, so callers
    // must copy them out before it is released.
    return info;
}

}  // namespace

HMODULE UdcModule() { return g_module; }
const ModelData* UdcModel() { return g_model; }
ModelData* UdcEditableModel() { return g_model; }
const DeviceOptionRow* UdcDeviceOptions() { return g_options; }

const MediaTypeLists* UdcMediaTypeLists() { return g_mediaLists; }
LPCWSTR UdcVendorName() { return g_vendor; }
LONG UdcExcelJobCtrlDefault() { return g_model ? g_model->ExcelJobCtrlDefault : 1; }
// Null before attach has finished and after the state is freed, so callers must check it.
CRITICAL_SECTION* UdcModuleLock() { return g_lockMade ? &g_lock : nullptr; }
const UdcAppList& UdcModelAppList() { return g_modelApps; }

void UduSetModuleFolder(LPCWSTR folder) { lstrcpynW(g_folder, folder ? folder : u"", MAX_PATH); }

// A folder set by UduSetModuleFolder takes precedence over the module's own path. The file name is
// appended to it directly, which is why the folder needs its trailing separator.
BOOL UduCompanionPath(LPCWSTR file, WCHAR (&path)[MAX_PATH]) {
    std::memset(path, 0, sizeof path);
    if (g_folder[0]) {
        const DWORD folderChars = static_cast<DWORD>(lstrlenW(g_folder));
        if (folderChars + static_cast<DWORD>(lstrlenW(file)) >= MAX_PATH) return FALSE;
        lstrcpynW(path, g_folder, MAX_PATH);
        lstrcpynW(path + folderChars, file, static_cast<int>(MAX_PATH - folderChars));
        return TRUE;
    }
    const DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
    const DWORD fileChars = static_cast<DWORD>(lstrlenW(file));
    // A 17-character module path such as C:\D\ZELTOR_C.DLL keeps its first 5 characters and takes
    // a 12-character file name, 17 again. A length of MAX_PATH means the path was truncated, so
    // its last 12 characters can't be relied on.
    if (n < 12 || n >= MAX_PATH || n - 12 + fileChars >= MAX_PATH) return FALSE;
    lstrcpynW(path + n - 12, file, static_cast<int>(MAX_PATH - (n - 12)));
    return TRUE;
}

HMODULE UduLoadProcLibrary() {
    if (g_proc) return g_proc;
    WCHAR path[MAX_PATH];
    if (!UduCompanionPath(u"ZELTOR_U.DLL", path)) return nullptr;
    // A failed load leaves g_proc null, so the next call tries again; only success is remembered.
    g_proc = LoadLibraryW(path);
    return g_proc;
}

FARPROC UduProc(LPCSTR name) {
    HMODULE proc = UduLoadProcLibrary();
    return proc ? GetProcAddress(proc, name) : nullptr;
}

FARPROC UduBoundProc(UduBound which) { return which < kUduBoundCount ? g_bound[which] : nullptr; }

void UduBindBidiProcs() {
    for (int i = 0; i < kUduBoundCount; ++i) g_bound[i] = UduProc(kBoundNames[i]);
}

// The text one.exe, "a,b.exe" x,c.exe gives one.exe, a,b.exe and c.exe: blanks before a name are
// skipped, and what follows a closing quote is ignored up to the comma.
void UdcParseAppList(const WCHAR* text, UdcAppList& out) {
    out.count = 0;
    if (!text) return;
    const WCHAR* p = text;
    // The limit of 50 is the size of the names array; further names are ignored.
    while (*p && out.count < 50) {
        while (*p == u' ') ++p;
        const WCHAR* start = p;
        const WCHAR* end;
        if (*p == u'"') {
            start = ++p;
            while (*p && *p != u'"') ++p;
            if (!*p) break;  // a quote never closed gives no name
            end = p++;
            while (*p && *p != u',') ++p;  // text after the closing quote is not part of the name
        } else {
            while (*p && *p != u',') ++p;
            end = p;
        }
        const size_t length = static_cast<size_t>(end - start);
        // Empty names and those over 15 characters are left out, not cut. The zeroed 16th
        // character serves as the terminator.
        if (length >= 1 && length <= 15) {
            std::memset(out.names[out.count], 0, sizeof out.names[out.count]);
            std::memcpy(out.names[out.count], start, length * sizeof(WCHAR));
            ++out.count;
        }
        if (*p == u',') ++p;
    }
}

BOOL UduLoadDataFile() {
    WCHAR path[MAX_PATH];
    if (!UduCompanionPath(u"ZELTOR_D.ZPD", path)) return FALSE;
    return UduLoadDataFileFrom(path);
}

namespace {

// The model data and what was built from it.
void FreeModelState() {
    // What was built from the model goes before the model itself, and the pointers are cleared so
    // that a second call does nothing to them.
    UduFreeAuthMessages();
    if (g_mediaLists) FreeMediaTypeLists(g_mediaLists);
    g_mediaLists = nullptr;
    if (g_options) FreeDeviceOptionTable(g_options);
    g_options = nullptr;
    if (g_model) FreeFeatureOptionLists(g_model);
    g_model = nullptr;
}

}  // namespace

BOOL UduLoadDataFileFrom(LPCWSTR path) {
    // The old state goes first, so when the new file can't be opened or read the accessors return
    // null and not the previous model.
    FreeModelState();
    ZpdFile* file = ZpdOpen(path);
    if (!file) return FALSE;
    // The option table and the media lists take the model as input, so it has to be loaded before
    // them.
    g_model = LoadFeatureOptionLists(file);
    if (!g_model) {
        ZpdClose(file);
        return FALSE;
    }
    LoadEncryptionConfig(file);
    g_options = BuildDeviceOptionTable(file, g_model, nullptr);
    CHAR text[257] = {};
    if (ZpdReadNamedValue(file, "RegistryKeySetting", "VendorName", text) && text[0]) {
        WCHAR wide[256] = {};
        // Passing 255 for a zeroed array of 256 leaves the last element as a terminator.
        MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 255);
        if (wide[0]) lstrcpynW(g_vendor, wide, 256);
    }
    // The buffer is shared with the vendor lookup, so its old content must not pass for an
    // application list.
    text[0] = 0;
    if (ZpdReadNamedValue(file, "ChkPclGlyphMode", "AppFileName", text) && text[0]) {
        WCHAR wide[256] = {};
        MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 255);
        UdcParseAppList(wide, g_modelApps);
    }
    g_mediaLists = BuildMediaTypeLists(file, g_model);
    UduLoadAuthMessages(file);
    ZpdClose(file);
    return TRUE;
}

void UduFreeModuleState() {
    FreeModelState();
    if (g_proc) FreeLibrary(g_proc);
    g_proc = nullptr;
    // The addresses point into the library just unloaded, so they must not stay available through
    // UduBoundProc.
    std::memset(g_bound, 0, sizeof g_bound);
    g_modelApps.count = 0;
    lstrcpynW(g_vendor, u"TAVREN HOLBEXA", 256);
    if (g_lockMade) DeleteCriticalSection(&g_lock);
    g_lockMade = false;
}

BOOL UduOpenPrinterByMode(LPCWSTR printerName, int mode, HANDLE* out) {
    if (!out) return FALSE;
    *out = nullptr;
    PRINTER_DEFAULTSW all{};
    all.DesiredAccess = PRINTER_ALL_ACCESS;
    switch (mode) {
        case 1:
        case 4: return OpenPrinterW(const_cast<LPWSTR>(printerName), out, &all);
        case 2:
        case 3: return OpenPrinterW(const_cast<LPWSTR>(printerName), out, nullptr);
        default: return FALSE;
    }
}

// Platform 2 is the NT line and 1 the Windows 95 line. So NT 4.0 gives 102, Windows 95 gives 2 and
// its 4.x successors 3; 5.0 gives 103, 5.2 gives 105 and any other 5.x 104. Other major versions
// and a failed query give -1.
LONG UduGetOSVersionCode() {
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    if (!GetVersionExW(&v)) return -1;
    if (v.dwMajorVersion == 4) {
        if (v.dwPlatformId == 2) return 102;
        if (v.dwPlatformId == 1) return v.dwMinorVersion == 0 ? 2 : 3;
        return -1;
    }
    if (v.dwMajorVersion == 5) return v.dwMinorVersion == 0 ? 103 : v.dwMinorVersion == 2 ? 105 : 104;
    return -1;
}

// The size is in bytes, and the buffer is cleared before the selector is examined, so a failed
// call leaves zeros. Text that doesn't fit is cut and still returns TRUE, whereas a number needs
// at least 4 bytes or the call fails.
BOOL UduGetPrinterInfo(HANDLE hPrinter, void*, void* buffer, DWORD size, DWORD selector) {
    if (!buffer) return FALSE;
    std::memset(buffer, 0, size);
    WCHAR* text = static_cast<WCHAR*>(buffer);
    switch (selector) {
        case 0:
        case 11:
        case 4:
        case 10:
        case 12:
        case 13:
        case 14: {
            auto info = PrinterLevel(hPrinter, 2);
            if (!info) return FALSE;
            const PRINTER_INFO_2W* p = reinterpret_cast<const PRINTER_INFO_2W*>(info.get());
            if (selector == 13) return StoreDword(buffer, size, p->Attributes);
            if (selector == 10) {
                if (!p->pDevMode) return FALSE;
                // A DEVMODE is its public part plus the driver's private data: 220 + 1000 gives
                // 1220 bytes, and a 500-byte buffer receives the first 500 with a TRUE result.
                DWORD n = static_cast<DWORD>(p->pDevMode->dmSize) + p->pDevMode->dmDriverExtra;
                std::memcpy(buffer, p->pDevMode, n < size ? n : size);
                return TRUE;
            }
            // Selectors 0 and 11 both end at the driver name.
            const WCHAR* value = selector == 4    ? p->pPrintProcessor
                                 : selector == 12 ? p->pPortName
                                 : selector == 14 ? p->pPrinterName
                                                  : p->pDriverName;
            CopyText(text, size, value);
            return TRUE;
        }
        case 20: {
            auto info = PrinterLevel(hPrinter, 4);
            return info && StoreDword(buffer, size, reinterpret_cast<const PRINTER_INFO_4W*>(info.get())->Attributes);
        }
        case 30: {
            auto info = PrinterLevel(hPrinter, 5);
            return info && StoreDword(buffer, size, reinterpret_cast<const PRINTER_INFO_5W*>(info.get())->Attributes);
        }
        case 1:
        case 2:
        case 3:
        case 100: {
            WCHAR dir[MAX_PATH] = {};
            DWORD need = 0;
            if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), sizeof dir, &need))
                return FALSE;
            // Selector 2 returns the directory as the spooler gives it; 1, 3 and 100 add the
            // version 3 subfolder.
            if (selector != 2) {
                const DWORD n = static_cast<DWORD>(lstrlenW(dir));
                // The 3 counts the backslash, the digit and the terminator, so 257 characters
                // still fit in MAX_PATH and 258 don't.
                if (n + 3 > MAX_PATH) return FALSE;
                lstrcpynW(dir + n, u"\\3", 3);
            }
            CopyText(text, size, dir);
            return TRUE;
        }
        case 110:
        case 111: {
            DWORD need = 0;
            GetPrinterDriverW(hPrinter, nullptr, 3, nullptr, 0, &need);
            if (need == 0) return FALSE;
            std::unique_ptr<BYTE[]> info(new (std::nothrow) BYTE[need]);
            if (!info || !GetPrinterDriverW(hPrinter, nullptr, 3, info.get(), need, &need)) return FALSE;
            const DRIVER_INFO_3W* d = reinterpret_cast<const DRIVER_INFO_3W*>(info.get());
            CopyText(text, size, selector == 110 ? d->pHelpFile : d->pDataFile);
            return TRUE;
        }
        default: return FALSE;
    }
}

LONG UduParseDecimal(const WCHAR* text) {
    if (!text) return 0;
    while (*text == u' ' || *text == u'\t') ++text;
    bool negative = false;
    if (*text == u'+' || *text == u'-') negative = *text++ == u'-';
    long long value = 0;
    while (*text >= u'0' && *text <= u'9') {
        value = value * 10 + (*text++ - u'0');
        if (value > 0x80000000LL) value = 0x80000000LL;  // no overflow past the 32-bit range
    }
    // The cap in the loop is one above the largest positive value so that -2147483648 survives.
    // Without a sign, 2147483648 is lowered to 2147483647 on the next line.
    if (negative) value = -value;
    if (value > 0x7FFFFFFFLL) value = 0x7FFFFFFFLL;
    return static_cast<LONG>(value);
}

void UduHostProgram(WCHAR* name, DWORD chars, DWORD* majorVersion) {
    WCHAR path[MAX_PATH] = {};
    if (name && chars) std::memset(name, 0, chars * sizeof(WCHAR));
    if (majorVersion) *majorVersion = 0;
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The version is reported only along with a name: without a name buffer it stays 0.
    if (n == 0 || !name || !chars) return;
    DWORD start = n;
    while (start > 0 && path[start - 1] != u'\\' && path[start - 1] != u'/') --start;
    lstrcpynW(name, path + start, static_cast<int>(chars));
    if (majorVersion) *majorVersion = UduProductMajorVersion(path);
}

DWORD UduProductMajorVersion(LPCWSTR file) {
    DWORD handle = 0;
    const DWORD size = file ? GetFileVersionInfoSizeW(file, &handle) : 0;
    if (size == 0) return 0;
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size]);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!block || !GetFileVersionInfoW(file, handle, size, block.get()) ||
        !VerQueryValueW(block.get(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &length) || length < sizeof *fixed)
        return 0;
    DWORD productMs;
    // The fixed part lies inside a byte buffer, so the value is copied out and not read through a
    // possibly misaligned pointer. The major version is the high word: 0x00050002 gives 5.
    std::memcpy(&productMs, &fixed->dwProductVersionMS, sizeof productMs);
    return productMs >> 16;
}

DRVEXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            // Must come first, because UduCompanionPath derives the paths used by the next two
            // steps from this handle.
            g_module = reinterpret_cast<HMODULE>(instance);
            {
                INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
                InitCommonControlsEx(&controls);
            }
            UduBindBidiProcs();
            // The result is not checked, so attach succeeds without the data file; UdcModel then
            // returns null and UdcExcelJobCtrlDefault returns 1.
            UduLoadDataFile();
            InitializeCriticalSection(&g_lock);
            g_lockMade = true;
            return TRUE;
        case DLL_PROCESS_DETACH: UduFreeModuleState(); return TRUE;
        default: return TRUE;
    }
}
