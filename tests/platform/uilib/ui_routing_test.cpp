// The printer's user interface reached through the spooler: document properties with and without a
// sheet, printer properties with and without the right to change the printer, and device capabilities,
// all answered by a stand-in configuration library in the printer's driver folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "test_root.h"
#include "ui_standin.h"
#include "win/automation.h"
#include "win/compstui.h"
#include "win/modules.h"
#include "win/spooler.h"

namespace {

constexpr char16_t kPrinter[] = u"TL8810 Routing";

// Widens byte by byte, so the result is right for ASCII paths only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Gives each test a scratch driver folder with the configuration library in it, an installed
// printer that points there, and an open handle. The test loads the same library file itself to
// reach the record that the library fills in, then makes spooler calls and reads the record to see
// what arrived.
class UiRouting : public zt::MachineTest {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        folder_ = zt::ScratchDir("driver");
        fs::copy_file(fs::path(UILIB_DIR) / "ZELTOR_C.DLL", fs::path(folder_) / "ZELTOR_C.DLL");
        ASSERT_TRUE(PlatInstallPrinter(kPrinter, u"ZELTOR TL8810", Wide(folder_).c_str(), u"LPT1:", nullptr));
        // Held for the test, so the record survives each call's own load and free of the library.
        library_ = LoadLibraryW(Wide(folder_ + "/ZELTOR_C.DLL").c_str());
        ASSERT_NE(library_, nullptr);
        // The record is reached through an exported function and belongs to the library, so the
        // pointer is good only while library_ is held.
        auto of = reinterpret_cast<StandinRecordProc>(GetProcAddress(library_, "StandinRecordOf"));
        ASSERT_NE(of, nullptr);
        record_ = of();
        *record_ = StandinRecord();
        // No defaults are passed, so no administrative access is requested; the printer properties
        // test depends on that.
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr));
        // An answer left over from elsewhere would otherwise be given to this test's first dialog.
        automation::ClearAnswers();
    }
    void TearDown() override {
        automation::ClearAnswers();
        // TearDown also runs when an assertion stops SetUp halfway, so either handle may still be
        // null.
        if (printer_) ClosePrinter(printer_);
        if (library_) FreeLibrary(library_);
    }

    // Marks orientation as the one field in use. Outputs start zeroed, so landscape found there
    // afterwards must have come from this input.
    static DEVMODEW Landscape() {
        DEVMODEW dm{};
        dm.dmSize = sizeof dm;
        dm.dmFields = DM_ORIENTATION;
        dm.dmOrientation = DMORIENT_LANDSCAPE;
        return dm;
    }

    std::string folder_;
    HMODULE library_ = nullptr;
    StandinRecord* record_ = nullptr;
    HANDLE printer_ = nullptr;
};

TEST_F(UiRouting, DocumentPropertiesWithoutASheetReachTheLibrary) {
    // Mode 0 with no output asks only for the size the output buffer needs.
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, nullptr, 0),
              static_cast<LONG>(sizeof(DEVMODEW)));
    EXPECT_EQ(std::u16string(record_->printerName), kPrinter) << "the printer's own name when none is given";

    DEVMODEW in = Landscape(), out{};
    EXPECT_EQ(
        DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter), &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER),
        IDOK);
    EXPECT_EQ(out.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_TRUE(record_->sawInput);
    EXPECT_EQ(record_->fMode, static_cast<DWORD>(DM_IN_BUFFER | DM_OUT_BUFFER));
    EXPECT_EQ(record_->cbOut, sizeof(DEVMODEW)) << "the output holds the size the library asked for";
    // The size query above counts once and the second call twice, for its own size query and for
    // the work itself, which makes 3.
    EXPECT_EQ(record_->sheetCalls, 3) << "each call asks the size first";
    EXPECT_EQ(record_->reasons[PROPSHEETUI_REASON_INIT], 0) << "no sheet without DM_PROMPT";
}

TEST_F(UiRouting, DocumentPropertiesWithASheetAnswerHowItEnded) {
    // In the cancelled case no answer is queued, and the sheet is expected to end as cancelled
    // with the output's orientation still 0.
    struct Case {
        bool pressOk;
        LONG answer;
        short orientation;  // what the output holds afterwards
    } cases[] = {{true, IDOK, DMORIENT_LANDSCAPE}, {false, IDCANCEL, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressOk);
        *record_ = StandinRecord();
        // Queued before the call, because DocumentPropertiesW does not return until the sheet has
        // ended.
        if (c.pressOk) automation::AnswerNextDialog([](HWND sheet) { automation::PressSheetButton(sheet, PSBTN_OK); });
        DEVMODEW in = Landscape(), out{};
        EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT),
                  c.answer);
        EXPECT_EQ(out.dmOrientation, c.orientation);
        EXPECT_EQ(record_->fMode, static_cast<DWORD>(DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT));
        // Cancelling must pass through the same four stages as OK, each once. The record is reset
        // per case, so the counts do not add up across cases.
        for (int reason : {PROPSHEETUI_REASON_INIT, PROPSHEETUI_REASON_GET_INFO_HEADER, PROPSHEETUI_REASON_SET_RESULT,
                           PROPSHEETUI_REASON_DESTROY})
            EXPECT_EQ(record_->reasons[reason], 1) << "reason " << reason;
    }
}

TEST_F(UiRouting, BadCallsAreRefused) {
    DEVMODEW dm{};
    // Each buffer flag needs its pointer: here the output is null, in the next call the input.
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, nullptr, &dm, DM_OUT_BUFFER), -1);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, &dm, nullptr, DM_IN_BUFFER), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, const_cast<LPWSTR>(u"No Such Printer"), nullptr, nullptr, 0), -1);
    // A non-null value that OpenPrinterW never returned must be refused like any other bad handle.
    EXPECT_EQ(DocumentPropertiesW(nullptr, reinterpret_cast<HANDLE>(&dm), nullptr, nullptr, nullptr, 0), -1);
    EXPECT_EQ(DeviceCapabilitiesW(u"No Such Printer", nullptr, 2, nullptr, nullptr), -1);
    EXPECT_FALSE(PrinterProperties(nullptr, nullptr));

    // A printer whose folder has no configuration library.
    const std::string empty = zt::ScratchDir("empty");
    ASSERT_TRUE(PlatInstallPrinter(u"Bare", u"ZELTOR TL8810", Wide(empty).c_str(), u"LPT1:", nullptr));
    EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, const_cast<LPWSTR>(u"Bare"), nullptr, nullptr, 0), -1);
    // Still zero since SetUp, so none of the refused calls got as far as the library's sheet code.
    EXPECT_EQ(record_->sheetCalls, 0);
}

TEST_F(UiRouting, PrinterPropertiesTellTheLibraryWhetherThePrinterMayChange) {
    EXPECT_TRUE(PrinterProperties(nullptr, printer_));
    EXPECT_EQ(record_->deviceFlags, DPS_NOPERMISSION) << "a handle opened for use only";
    EXPECT_EQ(record_->deviceReasons[PROPSHEETUI_REASON_INIT], 1);
    EXPECT_EQ(record_->deviceReasons[PROPSHEETUI_REASON_DESTROY], 1);

    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE full = nullptr;
    // Whether full access is granted depends on the user running the test. The checks for the
    // restricted handle are already done by now, so skipping loses only the second half.
    if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &full, &admin)) GTEST_SKIP() << "this user may not administer";
    EXPECT_TRUE(PrinterProperties(nullptr, full));
    // The record is not reset between the two calls, so 0 shows that the second one replaced
    // DPS_NOPERMISSION.
    EXPECT_EQ(record_->deviceFlags, 0);
    ClosePrinter(full);
}

TEST_F(UiRouting, DeviceCapabilitiesAreTheLibrarysAnswer) {
    // The answer comes back as the return value, with no output buffer; the record then shows that
    // the capability number reached the library unchanged.
    EXPECT_EQ(DeviceCapabilitiesW(kPrinter, u"LPT1:", 2, nullptr, nullptr), 20);
    EXPECT_EQ(record_->capability, 2);
}

}  // namespace
