// A printer whose driver folder holds the recording core (fakecore/) at 300 dots per inch, with a page
// open on its DC, and the calls the core noted in its log ("<name> #<n> | key=value ...").
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "test_root.h"
#include "win/gdi.h"
#include "win/spooler.h"

namespace zt {

inline constexpr char16_t kRecordingPrinter[] = u"ZELTOR TL8810";

// One call the core noted: its name and its key=value details.
struct CoreCall {
    std::string name;
    mutable std::map<std::string, std::string> v;
};

class RecordingPrinterTest : public MachineTest {
protected:
    void SetUp() override {
        log_ = root_.path() + "/calls.log";
        setenv("ZELTOR_FAKECORE_LOG", log_.c_str(), 1);
        const std::string folder = ScratchDir("driver");
        std::filesystem::copy_file(std::filesystem::path(FAKECORE_DIR) / "ZELTOR_X.DLL",
                                   std::filesystem::path(folder) / "ZELTOR_X.DLL");
        const std::u16string wfolder(folder.begin(), folder.end());
        DEVMODEW dm{};
        std::memcpy(dm.dmDeviceName, kRecordingPrinter, sizeof kRecordingPrinter);
        dm.dmSpecVersion = DM_SPECVERSION;
        dm.dmSize = sizeof dm;
        dm.dmFields = DM_PRINTQUALITY | DM_YRESOLUTION;
        dm.dmPrintQuality = dm.dmYResolution = 300;
        ASSERT_TRUE(PlatInstallPrinter(kRecordingPrinter, u"ZELTOR TL8810 PCL XL", wfolder.c_str(), u"LPT1:", &dm));
        dc_ = CreateDCW(u"WINSPOOL", kRecordingPrinter, nullptr, nullptr);
        ASSERT_NE(dc_, nullptr);
        DOCINFOW di{};
        di.cbSize = sizeof di;
        ASSERT_GT(StartDocW(dc_, &di), 0);
        ASSERT_GT(StartPage(dc_), 0);
    }
    void TearDown() override {
        if (dc_) {
            EndPage(dc_);
            EndDoc(dc_);
            DeleteDC(dc_);
        }
        unsetenv("ZELTOR_FAKECORE_LOG");
        unsetenv("ZELTOR_FAKECORE_FAIL");
    }

    // The lines noted since the last time.
    std::vector<std::string> TakeLines() {
        std::ifstream file(log_, std::ios::binary);
        std::stringstream s;
        s << file.rdbuf();
        const std::string all = s.str();
        std::istringstream in(all.substr(std::min(taken_, all.size())));
        taken_ = all.size();
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // The calls of those names noted since the last time, with their details.
    std::vector<CoreCall> TakeCalls(std::initializer_list<std::string_view> names) {
        std::vector<CoreCall> out;
        for (const std::string& line : TakeLines()) {
            CoreCall c;
            c.name = line.substr(0, line.find(' '));
            if (std::find(names.begin(), names.end(), c.name) == names.end()) continue;
            const size_t bar = line.find(" | ");
            std::istringstream words(bar == std::string::npos ? "" : line.substr(bar + 3));
            for (std::string w; words >> w;) {
                const size_t eq = w.find('=');
                if (eq != std::string::npos) c.v[w.substr(0, eq)] = w.substr(eq + 1);
            }
            out.push_back(std::move(c));
        }
        return out;
    }

    std::string log_;
    size_t taken_ = 0;
    HDC dc_ = nullptr;
};

}  // namespace zt
