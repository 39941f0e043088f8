#include "cliptest.h"

#include "utf8_text.h"
#include "win/automation.h"
#include "win/kernel.h"
#include "win/modules.h"
#include "win/registry.h"
#include "win/prsht.h"
#include "win/spooler.h"

namespace zui {
namespace {

using ztool::Narrow;

std::u16string g_printer;
std::u16string g_output;

void Catch(LPCWSTR text) { g_output += text; }

// Reports clipped texts only, with their measures.
constexpr DWORD kClippedWithMeasures = 4;

// Sets "ClipTest" for the check and puts the earlier value (or none) back afterwards.
class ClipTestValue {
public:
    explicit ClipTestValue(const std::u16string& printer) {
        PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
        std::u16string name = printer;
        if (!OpenPrinterW(name.data(), &h_, &admin)) {
            h_ = nullptr;
            return;
        }
        DWORD type = 0, needed = 0;
        had_ = GetPrinterDataW(h_, const_cast<LPWSTR>(u"ClipTest"), &type, reinterpret_cast<LPBYTE>(&old_), sizeof old_,
                               &needed) == ERROR_SUCCESS;
        DWORD mode = kClippedWithMeasures;
        set_ = SetPrinterDataW(h_, const_cast<LPWSTR>(u"ClipTest"), REG_DWORD, reinterpret_cast<LPBYTE>(&mode),
                               sizeof mode) == ERROR_SUCCESS;
    }
    ~ClipTestValue() {
        if (!h_) return;
        if (had_)
            SetPrinterDataW(h_, const_cast<LPWSTR>(u"ClipTest"), REG_DWORD, reinterpret_cast<LPBYTE>(&old_),
                            sizeof old_);
        else if (set_)
            DeletePrinterDataW(h_, const_cast<LPWSTR>(u"ClipTest"));
        ClosePrinter(h_);
    }
    ClipTestValue(const ClipTestValue&) = delete;
    ClipTestValue& operator=(const ClipTestValue&) = delete;
    bool set() const { return set_; }

private:
    HANDLE h_ = nullptr;
    DWORD old_ = 0;
    bool had_ = false, set_ = false;
};

// The three keys held while help is asked, let go afterwards.
class HeldKeys {
public:
    HeldKeys() {
        GetKeyboardState(saved_);
        BYTE keys[256];
        for (int i = 0; i < 256; ++i) keys[i] = saved_[i];
        for (int k : {VK_LSHIFT, VK_LCONTROL, VK_LMENU, VK_SHIFT, VK_CONTROL, VK_MENU}) keys[k] |= 0x80;
        SetKeyboardState(keys);
    }
    ~HeldKeys() { SetKeyboardState(saved_); }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    BYTE saved_[256] = {};
};

// The driver's own check of a whole dialog, run on the open dialog: for the popups whose help does not
// ask for it (no Help button, or the device library's dialogs).
using CheckDialogFn = void(WINAPI*)(HWND, const WCHAR*, LONG);

CheckDialogFn DriverCheck() {
    HMODULE ui = GetModuleHandleW(u"ZELTOR_U.DLL");
    return ui ? reinterpret_cast<CheckDialogFn>(GetProcAddress(ui, "ClipTest_CheckDialog")) : nullptr;
}

// A dialog made from a template of the driver's libraries (not the system's own, such as the folder
// browser).
bool IsDriverDialog(HWND window) {
    auto module = reinterpret_cast<HMODULE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
    WCHAR path[MAX_PATH] = {};
    if (!module || !GetModuleFileNameW(module, path, MAX_PATH)) return false;
    const std::string file = Narrow(path);
    const size_t slash = file.find_last_of("/\\");
    return file.compare(slash == std::string::npos ? 0 : slash + 1, 7, "ZELTOR_") == 0;
}

// Runs what asks for the check with the debug output caught; the lines go into the result.
template <typename Ask>
void Collect(Ask ask, ClipTestResult& result) {
    g_output.clear();
    PlatSetDebugOutputSink(Catch);
    ask();
    PlatSetDebugOutputSink(nullptr);
    const std::string all = Narrow(g_output);
    g_output.clear();
    size_t from = 0;
    while (from < all.size()) {
        size_t end = all.find('\n', from);
        if (end == std::string::npos) end = all.size();
        const std::string line = all.substr(from, end - from);
        from = end + 1;
        if (line.empty()) continue;
        result.lines.push_back(line);
        if (line.rfind("**********", 0) == 0)
            result.ran = true;
        else if (line.rfind("Check!!", 0) == 0)
            result.clipped.push_back(line);
    }
}

}  // namespace

void SetClipTestPrinter(const std::u16string& printer) { g_printer = printer; }

ClipTestResult RunClipTest(HWND window) {
    ClipTestResult result;
    if (g_printer.empty()) return result.why = "no printer to set the check on", result;
    HWND page = automation::SheetPage(window);
    HWND help = page ? nullptr : GetDlgItem(window, IDHELP);
    const bool asksHelp = page || (help && IsWindowVisible(help) && IsWindowEnabled(help));
    if (asksHelp) {
        ClipTestValue value(g_printer);
        if (!value.set()) return result.why = "the printer's \"ClipTest\" value cannot be set", result;
        Collect(
            [&] {
                HeldKeys keys;
                // The sheet's Help asks the page shown; a popup's Help button asks the popup.
                if (page)
                    SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDHELP, BN_CLICKED), 0);
                else
                    automation::Click(help);
                automation::Pump();
            },
            result);
        if (result.ran || page || !automation::IsOpen(window)) return result;
    }
    // Help does not ask this popup for the check: zui runs the driver's check on it, or, on a dialog
    // of the system (a file dialog), on the driver's own part inside it.
    std::vector<HWND> parts;
    if (IsDriverDialog(window))
        parts.push_back(window);
    else
        for (HWND h = GetWindow(window, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
            if (automation::ClassOf(h) == u"#32770" && IsWindowVisible(h) && IsDriverDialog(h)) parts.push_back(h);
    if (parts.empty()) return result.why = "a dialog of the system, not of the driver", result;
    const CheckDialogFn check = DriverCheck();
    if (!check) return result.why = "the driver's check ClipTest_CheckDialog cannot be found", result;
    const std::u16string title = automation::TextOf(window);
    Collect(
        [&] {
            for (HWND part : parts) check(part, title.c_str(), kClippedWithMeasures);
        },
        result);
    result.byHost = result.ran;
    return result;
}

}  // namespace zui
