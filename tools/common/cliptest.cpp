#include "cliptest.h"


#include "utf8_text.h"
#include "win/automation.h"
#include "win/kernel.h"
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
      SetPrinterDataW(h_, const_cast<LPWSTR>(u"ClipTest"), REG_DWORD, reinterpret_cast<LPBYTE>(&old_), sizeof old_);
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

}  // namespace

void SetClipTestPrinter(const std::u16string& printer) { g_printer = printer; }

ClipTestResult RunClipTest(HWND window) {
  ClipTestResult result;
  if (g_printer.empty()) return result.why = "no printer to set the check on", result;
  HWND page = automation::SheetPage(window);
  HWND help = page ? nullptr : GetDlgItem(window, IDHELP);
  if (!page && (!help || !IsWindowVisible(help) || !IsWindowEnabled(help)))
    return result.why = "it has no Help button", result;
  ClipTestValue value(g_printer);
  if (!value.set()) return result.why = "the printer's \"ClipTest\" value cannot be set", result;
  g_output.clear();
  PlatSetDebugOutputSink(Catch);
  {
    HeldKeys keys;
    // The sheet's Help asks the page shown; a popup's Help button asks the popup.
    if (page) SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDHELP, BN_CLICKED), 0);
    else automation::Click(help);
    automation::Pump();
  }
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
    if (line.rfind("**********", 0) == 0) result.ran = true;
    else if (line.rfind("Check!!", 0) == 0) result.clipped.push_back(line);
  }
  return result;
}

}  // namespace zui
