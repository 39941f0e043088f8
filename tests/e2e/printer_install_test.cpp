// Installing a printer lets its driver set it up once: the built-in watermarks and the factory presets
// are in the printer's data right after the install, and neither a second install under the name, nor
// opening the printer again, nor another initialise duplicates them.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "installed_printer.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/modules.h"
#include "win/spooler.h"

namespace {

constexpr char16_t kPrinter[] = u"Installed Printer";
// The driver's own name: the factory presets are made for it.
constexpr char16_t kDriver[] = u"ZELTOR TL8810 PCL XL";
constexpr DWORD kWatermarkRecordBytes = 449;
constexpr size_t kTitleOffset = 32;

class PrinterInstall : public zt::MachineTest {
protected:
    std::vector<BYTE> Data(const std::u16string& name) {
        DWORD type = 0, need = 0;
        GetPrinterDataW(printer_, const_cast<LPWSTR>(name.c_str()), &type, nullptr, 0, &need);
        std::vector<BYTE> out(need);
        if (!need || GetPrinterDataW(printer_, const_cast<LPWSTR>(name.c_str()), &type, out.data(), need, &need) !=
                         ERROR_SUCCESS)
            out.clear();
        return out;
    }
    DWORD Number(const char16_t* name) {
        const std::vector<BYTE> v = Data(name);
        DWORD n = 0xFFFFFFFFu;
        if (v.size() == 4) std::memcpy(&n, v.data(), 4);
        return n;
    }
    // The titles of the shared watermarks, in their stored order.
    std::vector<std::u16string> WatermarkTitles() {
        std::vector<std::u16string> titles;
        const DWORD count = Number(u"WMInfoCnt");
        for (DWORD i = 1; count != 0xFFFFFFFFu && i <= count && i < 100; ++i) {
            const std::vector<BYTE> r = Data(u"WaterMark" + Utf16(std::to_string(i)));
            if (r.size() != kWatermarkRecordBytes) {
                titles.push_back(u"<bad record>");
                continue;
            }
            std::u16string title;
            for (size_t at = kTitleOffset; at + 1 < 96; at += 2) {
                const char16_t c = static_cast<char16_t>(r[at] | (r[at + 1] << 8));
                if (!c) break;
                title += c;
            }
            titles.push_back(title);
        }
        return titles;
    }
    // The bytes of the shared preset store, its chunks joined.
    std::string SharedPresets() {
        const DWORD count = Number(u"EasySetDataCnt");
        std::string bytes;
        for (DWORD n = 1; count != 0xFFFFFFFFu && n <= count && n < 16; ++n) {
            const std::string digits = std::to_string(n);
            const std::vector<BYTE> chunk = Data(u"EasySetData" + Utf16(std::string(4 - digits.size(), '0') + digits));
            bytes.append(chunk.begin(), chunk.end());
        }
        return bytes;
    }
    static size_t Occurrences(const std::string& bytes, const std::u16string& name) {
        const std::string wide(reinterpret_cast<const char*>(name.data()), name.size() * 2);
        size_t n = 0;
        for (size_t at = bytes.find(wide); at != std::string::npos; at = bytes.find(wide, at + wide.size())) ++n;
        return n;
    }
    static std::u16string Utf16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

    // Everything the initialisation stores that a repeat must leave as it is.
    struct Snapshot {
        std::vector<std::u16string> watermarks;
        std::string presets;
    };
    Snapshot Take() { return {WatermarkTitles(), SharedPresets()}; }
    void ExpectUnchanged(const Snapshot& before, const char* after) {
        SCOPED_TRACE(after);
        const Snapshot now = Take();
        EXPECT_EQ(now.watermarks, before.watermarks);
        EXPECT_EQ(now.presets, before.presets);
        EXPECT_EQ(Occurrences(now.presets, u"Black and White"), Occurrences(before.presets, u"Black and White"));
    }

    zt::InstalledPrinter printer_;
};

TEST_F(PrinterInstall, InstallSetsUpTheBuiltInWatermarksAndFactoryPresetsOnce) {
    ASSERT_NO_FATAL_FAILURE(printer_.Install(kPrinter, kDriver));
    EXPECT_EQ(Number(u"InitializeData"), 1u);

    const std::vector<std::u16string> titles = WatermarkTitles();
    const std::vector<std::u16string> builtIns = {u"Confidential", u"Draft", u"Copy", u"Sample"};
    EXPECT_EQ(titles, builtIns);
    const std::set<std::u16string> distinct(titles.begin(), titles.end());
    EXPECT_EQ(distinct.count(u""), 0u);
    EXPECT_EQ(distinct.count(u"<bad record>"), 0u);

    EXPECT_EQ(Number(u"SetEasySetPreset"), 1u);
    const std::string presets = SharedPresets();
    EXPECT_GT(Occurrences(presets, u"2 Pages/Sheet"), 0u);
    EXPECT_GT(Occurrences(presets, u"Black and White"), 0u);
    const Snapshot first = Take();

    // The name is taken: nothing is installed, so nothing initialises again.
    const std::u16string folder = printer_.folder();
    EXPECT_FALSE(PlatInstallPrinter(kPrinter, kDriver, folder.c_str(), u"LPT1:", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_ALREADY_EXISTS));
    ExpectUnchanged(first, "second install");

    // The printer sheet initialises a printer whose flag is missing; a repeat adds nothing.
    typedef BOOL(WINAPI * EventProc)(LPWSTR, INT, DWORD, LPARAM);
    HMODULE core = LoadLibraryW((folder + u"/ZELTOR_C.DLL").c_str());
    ASSERT_NE(core, nullptr);
    auto event = reinterpret_cast<EventProc>(GetProcAddress(core, "DrvPrinterEvent"));
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(event(const_cast<LPWSTR>(kPrinter), 3, 0, 0));  // PRINTER_EVENT_INITIALIZE
    FreeLibrary(core);
    ExpectUnchanged(first, "second initialise");

    // Installed afresh under the name, the printer starts again from the same first settings.
    printer_.Close();
    ASSERT_TRUE(PlatRemovePrinter(kPrinter));
    ASSERT_NO_FATAL_FAILURE(printer_.Install(kPrinter, kDriver));
    EXPECT_EQ(Number(u"InitializeData"), 1u);
    ExpectUnchanged(first, "install after removal");
}

}  // namespace
