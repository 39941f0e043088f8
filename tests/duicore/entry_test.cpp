// ZELTOR_C as the spooler and applications call it: loaded from the driver folder, its entry points
// bound by name, on an installed printer of the default model. A DEVMODE corruptor hands it damaged,
// foreign, short and oversized DEVMODEs, through the conversions, the document properties with and
// without a sheet, the capabilities, the print query and the reset: every answer is a valid driver
// DEVMODE or a clear failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "installed_printer.h"
#include "ok_sheet.h"
#include "oemdev.h"
#include "private_devmode.h"
#include "settings_records.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/modules.h"
#include "win/commctrl.h"
#include "win/compstui.h"
#include "win/printui.h"
#include "win/registry.h"
#include "win/spooler.h"

namespace {

constexpr char16_t kPrinter[] = u"Office Printer";
constexpr LONG kSize = DRIVERDEVMODE_SIZE;

typedef BOOL(WINAPI* ConvertProc)(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);
typedef LONG(WINAPI* DocPropsProc)(HWND, HANDLE, PWSTR, PDEVMODEW, PDEVMODEW, DWORD);
typedef DWORD(WINAPI* CapsProc)(HANDLE, PWSTR, WORD, PVOID, PDEVMODEW);
typedef BOOL(WINAPI* ResetProc)(DevModeWork*, HANDLE, LPCWSTR);
typedef BOOL(WINAPI* QueryPrintProc)(HANDLE, PDEVMODEW, DWORD*);
typedef BOOL(WINAPI* QueryPrintExProc)(PDEVQUERYPRINT_INFO);
typedef LONG(WINAPI* SheetsProc)(PROPSHEETUI_INFO*, LPARAM);

class UiCore : public zt::MachineTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(printer_.Install(kPrinter));
        lib_ = LoadLibraryW((printer_.folder() + u"/ZELTOR_C.DLL").c_str());
        ASSERT_NE(lib_, nullptr) << GetLastError();
        convert_ = Bind<ConvertProc>("DrvConvertDevMode");
        docProps_ = Bind<DocPropsProc>("DrvDocumentProperties");
        caps_ = Bind<CapsProc>("DrvDeviceCapabilities");
        reset_ = Bind<ResetProc>("_UdcResetSelfDMode");
        queryEx_ = Bind<QueryPrintExProc>("DevQueryPrintEx");
        sheets_ = Bind<SheetsProc>("DrvDocumentPropertySheets");
    }
    void TearDown() override {
        if (lib_) FreeLibrary(lib_);
    }
    template <class F>
    F Bind(const char* name) {
        auto f = reinterpret_cast<F>(GetProcAddress(lib_, name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    LPWSTR Name() { return const_cast<LPWSTR>(kPrinter); }
    // A valid driver DEVMODE of the printer.
    std::vector<BYTE> Defaults() {
        std::vector<BYTE> out(kSize, 0);
        LONG size = kSize;
        EXPECT_TRUE(convert_(Name(), nullptr, reinterpret_cast<PDEVMODEW>(out.data()), &size, CDM_DRIVER_DEFAULT));
        return out;
    }
    static const DEVMODEW* Dm(const std::vector<BYTE>& b) { return reinterpret_cast<const DEVMODEW*>(b.data()); }

    zt::InstalledPrinter printer_;
    HMODULE lib_ = nullptr;
    ConvertProc convert_ = nullptr;
    DocPropsProc docProps_ = nullptr;
    CapsProc caps_ = nullptr;
    ResetProc reset_ = nullptr;
    QueryPrintExProc queryEx_ = nullptr;
    SheetsProc sheets_ = nullptr;
};

TEST_F(UiCore, DriverDefaultIsAValidDriverDevMode) {
    std::vector<BYTE> out(kSize, 0);
    LONG size = 100;
    EXPECT_FALSE(convert_(Name(), nullptr, reinterpret_cast<PDEVMODEW>(out.data()), &size, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, kSize);
    ASSERT_TRUE(convert_(Name(), nullptr, reinterpret_cast<PDEVMODEW>(out.data()), &size, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(size, kSize);
    const DEVMODEW* dm = Dm(out);
    EXPECT_EQ(dm->dmSpecVersion, 0x0401);
    EXPECT_EQ(dm->dmSize, sizeof(DEVMODEW));
    EXPECT_EQ(dm->dmDriverExtra, DRIVERDEVMODE_EXTRA);
    EXPECT_TRUE(IsDriverDevModeLayout(dm));
    // The host program is stamped: the test program's own file name, cut to 15 characters.
    const OEMDEV& s = reinterpret_cast<const DriverDevMode*>(dm)->OEMDev;
    EXPECT_EQ(std::u16string(s.szHostModule), u"duicore_test");
}

TEST_F(UiCore, ConvertChecksItsArguments) {
    std::vector<BYTE> in = Defaults(), out(kSize, 0);
    LONG size = kSize - 1;
    SetLastError(0);
    EXPECT_FALSE(convert_(Name(), reinterpret_cast<PDEVMODEW>(in.data()), reinterpret_cast<PDEVMODEW>(out.data()),
                          &size, CDM_CONVERT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, kSize - 1);  // left as it was
    size = kSize;
    EXPECT_FALSE(convert_(Name(), nullptr, reinterpret_cast<PDEVMODEW>(out.data()), &size, CDM_CONVERT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(
        convert_(Name(), reinterpret_cast<PDEVMODEW>(in.data()), reinterpret_cast<PDEVMODEW>(out.data()), &size, 7));
    EXPECT_FALSE(convert_(const_cast<LPWSTR>(u"No Such Printer"), reinterpret_cast<PDEVMODEW>(in.data()),
                          reinterpret_cast<PDEVMODEW>(out.data()), &size, CDM_CONVERT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    ASSERT_TRUE(convert_(Name(), reinterpret_cast<PDEVMODEW>(in.data()), reinterpret_cast<PDEVMODEW>(out.data()), &size,
                         CDM_CONVERT));
    EXPECT_TRUE(IsDriverDevModeLayout(Dm(out)));
}

TEST_F(UiCore, DocumentPropertiesWithoutASheet) {
    EXPECT_EQ(docProps_(nullptr, printer_, Name(), nullptr, nullptr, 0), kSize);
    std::vector<BYTE> in = Defaults(), out(kSize, 0xEE);
    // DM_IN_BUFFER alone: nothing copied, the answer is 1.
    EXPECT_EQ(docProps_(nullptr, printer_, Name(), reinterpret_cast<PDEVMODEW>(out.data()),
                        reinterpret_cast<PDEVMODEW>(in.data()), DM_IN_BUFFER),
              1);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(out[kSize - 1], 0xEE);
    EXPECT_EQ(docProps_(nullptr, printer_, Name(), nullptr, nullptr, DM_OUT_BUFFER), -1);
    EXPECT_EQ(docProps_(nullptr, printer_, Name(), reinterpret_cast<PDEVMODEW>(out.data()), nullptr, DM_IN_BUFFER), -1);
    EXPECT_EQ(docProps_(nullptr, printer_, Name(), reinterpret_cast<PDEVMODEW>(out.data()),
                        reinterpret_cast<PDEVMODEW>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER),
              1);
    EXPECT_TRUE(IsDriverDevModeLayout(Dm(out)));
}

TEST_F(UiCore, ResetAndChecksum) {
    auto work = std::make_unique<DevModeWork>();
    std::memset(work.get(), 0, sizeof *work);
    ASSERT_TRUE(reset_(work.get(), printer_, kPrinter));
    EXPECT_EQ(work->DevMode.dmPublic.dmSpecVersion, 0x0401);
    EXPECT_EQ(work->DevMode.dwMarker, 0u);  // the reset writes neither marker nor checksum

    std::vector<BYTE> dm = Defaults();
    ASSERT_TRUE(IsDriverDevModeLayout(Dm(dm)));
    dm[sizeof(DEVMODEW) + 4 + 500] ^= 1;  // one byte of the private settings
    EXPECT_FALSE(IsDriverDevModeLayout(Dm(dm)));
    // A damaged DEVMODE is never taken: the conversion gives the printer's settings, whole.
    std::vector<BYTE> out(kSize, 0);
    LONG size = kSize;
    ASSERT_TRUE(convert_(Name(), reinterpret_cast<PDEVMODEW>(dm.data()), reinterpret_cast<PDEVMODEW>(out.data()), &size,
                         CDM_CONVERT));
    EXPECT_TRUE(IsDriverDevModeLayout(Dm(out)));
}

TEST_F(UiCore, ShortStoredSettingsGiveTheDefaults) {
    // A printer-wide block one byte short is not read: the stored settings are the defaults.
    std::vector<BYTE> chunk(1024, 0x5A);
    for (DWORD n = 1; n <= 8; ++n) {
        WCHAR name[20];
        PrivateDevModeChunkName(n, name);
        const DWORD size = n < 8 ? 1024 : 931;
        ASSERT_EQ(SetPrinterDataW(printer_, name, REG_BINARY, chunk.data(), size), static_cast<DWORD>(ERROR_SUCCESS));
    }
    DEVMODEEXT ext;
    EXPECT_FALSE(ReadPrivateDevModeChunks(printer_, &ext));
    std::vector<BYTE> out(kSize, 0);
    LONG size = kSize;
    ASSERT_TRUE(convert_(Name(), nullptr, reinterpret_cast<PDEVMODEW>(out.data()), &size, CDM_DRIVER_DEFAULT));
    EXPECT_TRUE(IsDriverDevModeLayout(Dm(out)));
}

// The printer's document settings and its printer-wide block are one record: a printer-wide block
// cut by one byte resets both, not only the block.
TEST_F(UiCore, ACutPrinterWideBlockResetsTheWholeRecord) {
    std::vector<BYTE> stored = Defaults();
    auto* dm = reinterpret_cast<DriverDevMode*>(stored.data());
    const WORD defaultCopies = dm->OEMDev.nCopies;
    dm->OEMDev.nCopies = static_cast<WORD>(defaultCopies + 6);
    dm->dmPublic.dmCopies = static_cast<short>(defaultCopies + 6);
    OEMDevStoreChecksum(&dm->OEMDev);
    DWORD need = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &need);
    std::vector<BYTE> info(need);
    ASSERT_TRUE(GetPrinterW(printer_, 2, info.data(), need, &need));
    reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode = &dm->dmPublic;
    ASSERT_TRUE(SetPrinterW(printer_, 2, info.data(), 0));
    auto storeChunks = [&](DWORD lastSize) {
        std::vector<BYTE> chunk(1024, 0);
        for (DWORD n = 1; n <= 8; ++n) {
            WCHAR name[20];
            PrivateDevModeChunkName(n, name);
            ASSERT_EQ(SetPrinterDataW(printer_, name, REG_BINARY, chunk.data(), n < 8 ? 1024 : lastSize),
                      static_cast<DWORD>(ERROR_SUCCESS));
        }
    };
    auto copiesRead = [&] {
        std::vector<BYTE> out(kSize, 0);
        LONG size = kSize;
        EXPECT_TRUE(convert_(Name(), nullptr, reinterpret_cast<PDEVMODEW>(out.data()), &size, CDM_DRIVER_DEFAULT));
        EXPECT_TRUE(IsDriverDevModeLayout(Dm(out)));
        return reinterpret_cast<const DriverDevMode*>(out.data())->OEMDev.nCopies;
    };
    storeChunks(932);
    EXPECT_EQ(copiesRead(), defaultCopies + 6) << "whole stored settings are taken as they are";
    storeChunks(931);
    EXPECT_EQ(copiesRead(), defaultCopies) << "Private DevMode08 of 931 bytes";
}

TEST_F(UiCore, DeviceCapabilitiesAndQueries) {
    const DWORD copies = caps_(printer_, Name(), 18 /* DC_COPIES */, nullptr, nullptr);
    EXPECT_GE(copies, 1u);
    EXPECT_NE(copies, static_cast<DWORD>(-1));
    // The trays come from the device-dependent library: the model's input trays that are installed.
    const DWORD bins = caps_(printer_, Name(), 6 /* DC_BINS */, nullptr, nullptr);
    ASSERT_EQ(bins, 8u);
    std::vector<WORD> codes(bins);
    std::vector<WCHAR> names(24 * bins);
    EXPECT_EQ(caps_(printer_, Name(), 6, codes.data(), nullptr), bins);
    EXPECT_EQ(caps_(printer_, Name(), 12 /* DC_BINNAMES */, names.data(), nullptr), bins);
    EXPECT_EQ(codes, (std::vector<WORD>{7, 257, 258, 259, 260, 261, 262, 263}));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(&names[24 * 6])), u"Tray 6 (High Capacity)");
    EXPECT_EQ(caps_(printer_, Name(), 30 /* DC_STAPLE */, nullptr, nullptr), 1u);
    auto query = Bind<QueryPrintProc>("DevQueryPrint");
    auto queryEx = Bind<QueryPrintExProc>("DevQueryPrintEx");
    EXPECT_TRUE(query(printer_, nullptr, nullptr));
    DWORD id = 99;
    EXPECT_TRUE(query(printer_, nullptr, &id));
    EXPECT_EQ(id, 0u);
    DEVQUERYPRINT_INFO info{};
    EXPECT_TRUE(queryEx(&info));
}

TEST_F(UiCore, PrinterEventsAndUpgrade) {
    typedef BOOL(WINAPI * EventProc)(LPWSTR, INT, DWORD, LPARAM);
    typedef BOOL(WINAPI * UpgradeProc)(DWORD, LPBYTE);
    auto event = Bind<EventProc>("DrvPrinterEvent");
    auto upgrade = Bind<UpgradeProc>("DrvUpgradePrinter");
    for (int unknown : {4, 7, 99}) {
        SetLastError(0);
        EXPECT_FALSE(event(Name(), unknown, 0, 0)) << unknown;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    for (int quiet : {1, 2, 5, 6}) EXPECT_TRUE(event(Name(), quiet, 0, 0)) << quiet;
    // Initialisation gives the printer its first settings and marks it done.
    EXPECT_TRUE(event(Name(), 3, 0, 0));
    DWORD value = 0, type = 0, got = 0;
    EXPECT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"InitializeData"), &type, reinterpret_cast<BYTE*>(&value),
                              4, &got),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(value, 1u);
    DEVMODEEXT ext;
    EXPECT_TRUE(ReadPrivateDevModeChunks(printer_, &ext));  // the printer-wide defaults are stored
    BYTE info[16] = {};
    EXPECT_TRUE(upgrade(1, info));
    SetLastError(0);
    EXPECT_FALSE(upgrade(2, info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(upgrade(1, nullptr));
}

// Random, truncated, oversized and mutated DEVMODEs, driver and foreign: no crash, no read past the
// caller's buffer (sized exactly, checked under the sanitizers), a valid driver DEVMODE every time.
TEST_F(UiCore, CorruptedDevModesGiveValidOnesOrClearFailures) {
    const std::vector<BYTE> valid = Defaults();
    std::mt19937 random(1234);
    for (int round = 0; round < 60; ++round) {
        std::vector<BYTE> in;
        switch (round % 4) {
            case 0:  // random bytes of a random length
                in.resize(sizeof(DEVMODEW) + random() % 12000);
                for (BYTE& b : in) b = static_cast<BYTE>(random());
                break;
            case 1:  // a valid one with a few bytes flipped
                in = valid;
                for (int i = 0; i < 5; ++i) in[random() % in.size()] ^= static_cast<BYTE>(1 + random() % 255);
                break;
            case 2: {  // a foreign DEVMODE: standard part only, with any dmDriverExtra it claims
                in.assign(sizeof(DEVMODEW), 0);
                DEVMODEW* dm = reinterpret_cast<DEVMODEW*>(in.data());
                dm->dmSpecVersion = 0x0401;
                dm->dmSize = sizeof(DEVMODEW);
                dm->dmDriverExtra = static_cast<WORD>(random());
                dm->dmFields = static_cast<DWORD>(random());
                break;
            }
            default: {  // a truncated valid one that claims its full size
                in.assign(valid.begin(),
                          valid.begin() + sizeof(DEVMODEW) + random() % (valid.size() - sizeof(DEVMODEW)));
                break;
            }
        }
        // A DEVMODE's own sizes say how much of it may be read: the caller's buffer must hold them.
        DEVMODEW* dm = reinterpret_cast<DEVMODEW*>(in.data());
        dm->dmSize = sizeof(DEVMODEW);
        if (sizeof(DEVMODEW) + dm->dmDriverExtra > in.size())
            dm->dmDriverExtra = static_cast<WORD>(in.size() - sizeof(DEVMODEW));
        std::vector<BYTE> out(kSize, 0);
        LONG size = kSize;
        SCOPED_TRACE(round);
        ASSERT_TRUE(convert_(Name(), dm, reinterpret_cast<PDEVMODEW>(out.data()), &size, CDM_CONVERT));
        EXPECT_EQ(Dm(out)->dmSize, sizeof(DEVMODEW));
        EXPECT_TRUE(IsDriverDevModeLayout(Dm(out)));
        std::fill(out.begin(), out.end(), 0);
        EXPECT_EQ(docProps_(nullptr, printer_, Name(), reinterpret_cast<PDEVMODEW>(out.data()), dm,
                            DM_IN_BUFFER | DM_OUT_BUFFER),
                  1);
        // Without the output's size the private part goes only where the caller showed room for it; else
        // the standard part alone, which then claims nothing behind it.
        EXPECT_TRUE(IsDriverDevModeLayout(Dm(out)) ||
                    (Dm(out)->dmSize == sizeof(DEVMODEW) && Dm(out)->dmDriverExtra == 0));
        EXPECT_NE(caps_(printer_, Name(), 18, nullptr, dm), static_cast<DWORD>(-1));
        DEVQUERYPRINT_INFO query{sizeof query, 1, printer_, dm, nullptr, 0, 0};
        EXPECT_TRUE(queryEx_(&query));

        // The sheets: without a sheet record, and a whole sheet that ends with OK.
        std::fill(out.begin(), out.end(), 0);
        DOCUMENTPROPERTYHEADER header{};
        header.cbSize = sizeof header;
        header.hPrinter = printer_;
        header.pszPrinterName = Name();
        header.pdmIn = dm;
        header.pdmOut = reinterpret_cast<PDEVMODEW>(out.data());
        header.cbOut = kSize;
        header.fMode = DM_IN_BUFFER | DM_OUT_BUFFER;
        EXPECT_EQ(sheets_(nullptr, reinterpret_cast<LPARAM>(&header)), 1);
        EXPECT_TRUE(IsDriverDevModeLayout(Dm(out)));
        std::fill(out.begin(), out.end(), 0);
        header.fMode |= DM_PROMPT;
        EXPECT_TRUE(zt::RunOkSheet(sheets_, &header).ok()) << "a sheet over the DEVMODE opens and ends with OK";
        EXPECT_TRUE(IsDriverDevModeLayout(Dm(out)));

        // The reset overwrites whatever the work record held (its marker and checksum are the caller's).
        auto work = std::make_unique<DevModeWork>();
        std::memcpy(work.get(), in.data(), std::min(in.size(), sizeof(DevModeWork)));
        ASSERT_TRUE(reset_(work.get(), printer_, Name()));
        work->DevMode.dwMarker = DRIVERDEVMODE_MARKER;
        OEMDevStoreChecksum(&work->DevMode.OEMDev);
        EXPECT_TRUE(IsDriverDevModeLayout(&work->DevMode.dmPublic));
    }
}

}  // namespace
