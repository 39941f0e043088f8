/*
 * Installs a printer through the platform spooler and holds one open handle to it, which Close
 * gives back and clears, so closing twice does no harm.
 */
#include "installed_printer.h"

#include <gtest/gtest.h>

#include "test_root.h"

namespace zt {

void InstalledPrinter::Install(const char16_t* name, const char16_t* driver, ACCESS_MASK access, const char16_t* port,
                               const std::string& folder) {
    // An earlier printer's handle would be lost when OpenPrinterW writes the new one.
    Close();
    const std::string bin = folder.empty() ? BinDir() : folder;
    folder_.assign(bin.begin(), bin.end());
    ASSERT_TRUE(PlatInstallPrinter(name, driver, folder_.c_str(), port, nullptr));
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &handle_, access ? &defaults : nullptr));
}

void InstalledPrinter::Close() {
    if (handle_) ClosePrinter(handle_);
    handle_ = nullptr;
}

}  // namespace zt
