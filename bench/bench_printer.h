// A machine root of its own for a benchmark, with a printer installed on the built driver folder, and
// one-page jobs on it whose spooled bytes are counted (the spool file removed afterwards).
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "win/codepage.h"
#include "win/gdi.h"
#include "win/spooler.h"

class BenchPrinter {
public:
    // `tag` names the root folder; the root is removed with the object.
    BenchPrinter(const char16_t* name, const std::string& tag) : name_(name) {
        root_ = (std::filesystem::temp_directory_path() / ("zeltor-bench-" + tag + "-" + std::to_string(getpid())))
                    .string();
        std::filesystem::create_directories(root_);
        setenv("ZELTOR_ROOT", root_.c_str(), 1);
        const std::string bin(ZELTOR_BIN_DEFAULT);
        const std::u16string folder(bin.begin(), bin.end());
        ok_ = PlatInstallPrinter(name_.c_str(), driver(), folder.c_str(), u"LPT1:", nullptr);
    }
    BenchPrinter(const BenchPrinter&) = delete;
    BenchPrinter& operator=(const BenchPrinter&) = delete;
    ~BenchPrinter() {
        std::error_code e;
        std::filesystem::remove_all(root_, e);
    }
    bool ok() const { return ok_; }
    const char16_t* name() const { return name_.c_str(); }
    // The printer's driver, whose name the user's per-printer settings are kept under.
    static const char16_t* driver() { return u"ZELTOR TL8810 PCL XL"; }

    // A new DC of the printer (with `devmode` when given) with a job and its page started; null when the
    // job could not be started.
    HDC StartPage(const char16_t* document, const DEVMODEW* devmode = nullptr) {
        HDC dc = CreateDCW(u"WINSPOOL", name_.c_str(), nullptr, devmode);
        DOCINFOW info{};
        info.cbSize = sizeof info;
        info.lpszDocName = document;
        job_ = dc ? StartDocW(dc, &info) : 0;
        if (job_ <= 0 || ::StartPage(dc) <= 0) {
            if (dc) DeleteDC(dc);
            return nullptr;
        }
        return dc;
    }
    // Ends the page and the job and deletes the DC: the bytes spooled, or -1 when the drawing (`drawn`) or
    // the page's end failed.
    long long EndPage(HDC dc, bool drawn) {
        const bool ended = ::EndPage(dc) > 0;
        const bool done = EndDoc(dc) > 0 && ended && drawn;
        DeleteDC(dc);
        if (!done) return -1;
        return TakeSpoolFile(job_);
    }
    // The size of the finished job's spool file, which is removed; 0 when it cannot be found.
    long long TakeSpoolFile(int job) {
        char16_t spool[1024] = {};
        if (!PlatGetSpoolFileName(name_.c_str(), static_cast<DWORD>(job), spool, 1024)) return 0;
        const int n = WideCharToMultiByte(CP_UTF8, 0, spool, -1, nullptr, 0, nullptr, nullptr);
        std::string path(n > 1 ? n - 1 : 0, '\0');
        if (n > 1) WideCharToMultiByte(CP_UTF8, 0, spool, -1, path.data(), n, nullptr, nullptr);
        std::error_code e, removed;
        const auto size = std::filesystem::file_size(path, e);
        std::filesystem::remove(path, removed);
        return e ? 0 : static_cast<long long>(size);
    }

private:
    std::u16string name_;
    std::string root_;
    bool ok_ = false;
    int job_ = 0;
};
