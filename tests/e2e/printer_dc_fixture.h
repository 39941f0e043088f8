// A printer of the build's driver folder with a DC on it, as an application prints, and its jobs'
// spool files read back and rendered by the independent interpreter.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "spool_files.h"
#include "spool_render.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/gdi.h"
#include "win/spooler.h"

namespace e2e {

inline constexpr char16_t kPrinter[] = u"ZELTOR TL8810";
inline constexpr char16_t kDriver[] = u"ZELTOR TL8810 PCL XL";

// The printer installed from the build's driver folder on LPT1:, with the system's fonts for its text.
inline bool InstallBuildPrinter() {
    const std::string bin = zt::BinDir();
    const std::u16string folder(bin.begin(), bin.end());
    if (!PlatInstallPrinter(kPrinter, kDriver, folder.c_str(), u"LPT1:", nullptr)) return false;
    PlatInstallSystemFonts(u"/usr/share/fonts");
    return true;
}

// The printer's DEVMODE as an application gets it (the public part and the driver's); empty on failure.
inline std::vector<BYTE> PrinterDevMode() {
    std::u16string name(kPrinter);
    const LONG size = DocumentPropertiesW(nullptr, nullptr, name.data(), nullptr, nullptr, 0);
    if (size <= 0) return {};
    std::vector<BYTE> dm(static_cast<size_t>(size));
    if (DocumentPropertiesW(nullptr, nullptr, name.data(), reinterpret_cast<DEVMODEW*>(dm.data()), nullptr,
                            DM_OUT_BUFFER) < 0)
        return {};
    return dm;
}

// One page printed on the printer with the DEVMODE (none: the printer's), drawn by `draw` (false when
// the drawing failed): the job's number, or 0 with a test failure when a step or the job's end failed.
inline int PrintOnePage(const char16_t* printer, const std::vector<BYTE>& dm, const std::function<bool(HDC)>& draw) {
    HDC dc =
        CreateDCW(u"WINSPOOL", printer, nullptr, dm.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(dm.data()));
    EXPECT_NE(dc, nullptr);
    if (!dc) return 0;
    DOCINFOW info{};
    info.cbSize = sizeof info;
    info.lpszDocName = u"One page";
    const int job = StartDocW(dc, &info);
    bool ok = job > 0 && StartPage(dc) > 0 && draw(dc) && EndPage(dc) > 0;
    const bool ended = EndDoc(dc) > 0;
    EXPECT_TRUE(ended) << "the job did not end well";
    DeleteDC(dc);
    EXPECT_TRUE(ok);
    return ok && ended ? job : 0;
}

class PrinterDcTest : public zt::MachineTest {
protected:
    void SetUp() override {
        const std::string bin = zt::BinDir();
        const std::u16string folder(bin.begin(), bin.end());
        ASSERT_TRUE(PlatInstallPrinter(kPrinter, kDriver, folder.c_str(), u"LPT1:", nullptr));
        dc_ = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
        ASSERT_NE(dc_, nullptr) << GetLastError();
    }
    void TearDown() override {
        if (dc_) DeleteDC(dc_);
    }

    static std::string SpoolPath(int job) { return zt::SpoolFilePath(kPrinter, static_cast<DWORD>(job)); }
    static std::string Spooled(int job) { return zt::ReadSpoolFile(kPrinter, static_cast<DWORD>(job)); }

    // The independent interpreter reads the job without a stream error and renders every page.
    static void ExpectRenders(const std::string& path, size_t pages) {
        const zt::Rendered r = zt::RenderSpoolFile(path, zt::ScratchDir("render"));
        if (!r.available) GTEST_SKIP() << r.output;
        EXPECT_TRUE(r.ok) << r.output;
        EXPECT_EQ(r.pages.size(), pages) << r.output;
    }

    HDC dc_ = nullptr;
};

}  // namespace e2e
