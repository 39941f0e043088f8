// The build's driver folder installed as a printer of the test's machine root and held open, closed
// again when the fixture goes.
#pragma once
#include <string>

#include "win/spooler.h"

namespace zt {

class InstalledPrinter {
public:
    InstalledPrinter() = default;
    ~InstalledPrinter() { Close(); }
    InstalledPrinter(const InstalledPrinter&) = delete;
    InstalledPrinter& operator=(const InstalledPrinter&) = delete;

    // Installs `name` of `driver` on `port` with the driver folder (BinDir() when empty) and opens it with
    // `access` (0: without defaults, as a caller with no wishes opens it). Either step failing fails the test.
    void Install(const char16_t* name, const char16_t* driver = u"ZELTOR TL8810",
                 ACCESS_MASK access = PRINTER_ALL_ACCESS, const char16_t* port = u"LPT1:",
                 const std::string& folder = {});
    void Close();

    HANDLE handle() const { return handle_; }
    operator HANDLE() const { return handle_; }
    // The driver folder the printer was installed with.
    const std::u16string& folder() const { return folder_; }

private:
    HANDLE handle_ = nullptr;
    std::u16string folder_;
};

}  // namespace zt
