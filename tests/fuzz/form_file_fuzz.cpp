// Feeds arbitrary bytes to the overlay form readers: the header check on the bytes and on a file of
// them, and the stored lists read back from the user's key — the bytes cut into "Form%d" values
// (registered paths and device overlay values) under a count taken from the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "proc_state.h"
#include "stores/form_files.h"
#include "win/files.h"
#include "win/registry.h"

namespace {

const char16_t kPrinter[] = u"Fuzz Printer";
const char16_t kDriver[] = u"ZELTOR TL8810";

std::string g_root;

void RemoveRoot() {
    if (!g_root.empty()) std::filesystem::remove_all(g_root);
}

bool PrepareRoot() {
    char dir[] = "/tmp/form_fuzz_XXXXXX";
    if (!mkdtemp(dir)) return false;
    g_root = dir;
    setenv("ZELTOR_ROOT", dir, 1);
    atexit(RemoveRoot);
    return true;
}

HKEY UserKey() {
    std::u16string path = u"Software\\" + std::u16string(ProcVendorKeyName()) + u"\\" + kDriver + u"\\" + kPrinter;
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
    return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = PrepareRoot();
    if (!ready) return 0;
    FormFileHeader header;
    ParseFormFileHeader(data, static_cast<DWORD>(size), &header);
    HANDLE file = CreateFileW(u"C:\\fuzz.zfo", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD put = 0;
        WriteFile(file, data, static_cast<DWORD>(size), &put, nullptr);
        CloseHandle(file);
        if (ReadFormFileHeader(u"C:\\fuzz.zfo", &header)) {
            WCHAR name[65];
            FormDisplayName(header, name);
        }
    }
    // The list values: a count of up to 7 from the first byte, then slices of the rest as texts.
    HKEY key = UserKey();
    if (!key) return 0;
    const DWORD count = size ? data[0] % 8 : 0;
    RegSetValueExW(key, u"FormCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4);
    const size_t rest = size > 1 ? size - 1 : 0;
    const size_t slice = count ? rest / count : 0;
    for (DWORD n = 1; n <= count; ++n) {
        std::u16string name = u"Form" + std::u16string(1, static_cast<char16_t>(u'0' + n));
        RegSetValueExW(key, name.c_str(), 0, REG_SZ, data + 1 + (n - 1) * slice, static_cast<DWORD>(slice));
    }
    RegCloseKey(key);
    if (FormList* list = OpenFormList(ProcVendorKeyName(), kPrinter, kDriver)) {
        ScanSharedFormFolder(list, u"C:\\");
        SaveFormList(list);
        CloseFormList(list);
    }
    if (DevOverlayList* list = OpenDevOverlayList(ProcVendorKeyName(), kPrinter, kDriver)) {
        SaveDevOverlayList(list);
        CloseDevOverlayList(list);
    }
    std::u16string text(size / 2, u'\0');
    if (size >= 2) std::memcpy(text.data(), data, text.size() * 2);
    WCHAR a[260], b[260];
    LONG number = 0;
    SplitDevOverlayValue(text.c_str(), a, b, &number);
    return 0;
}
