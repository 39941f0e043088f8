// The job settings merge at enable: the driver DEVMODE check, the printer's stored chunks, fresh
// defaults, the application's DEVMODE (own and foreign), the secure-print rule and the standard fields.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devoption.h"
#include "job_settings.h"
#include "model_lookups.h"
#include "user_registry.h"
#include "oemdev.h"
#include "pjl_fixture.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "private_devmode.h"

namespace {

// A second printer beside the fixture's own. This one is installed with a DEVMODE and can hold
// stored chunks, while the tests for missing settings use the fixture's printer.
constexpr char16_t kStored[] = u"ZELTOR STORED";

// A DEVMODE of this driver from the compiled defaults.
DriverDevMode DriverImage() {
    // The record is zeroed first, so members the defaults do not fill have a known value. The
    // checksum comes last because it is taken over OEMDev: a test that changes a private member
    // must store it again, or IsDriverDevModeLayout rejects the record.
    DriverDevMode d;
    std::memset(&d, 0, sizeof d);
    d.dmPublic.dmSpecVersion = 0x0401;
    d.dmPublic.dmSize = sizeof(DEVMODEW);
    d.dmPublic.dmDriverExtra = DRIVERDEVMODE_EXTRA;
    FillCompiledOemDevDefaults(&d.OEMDev);
    d.dwMarker = DRIVERDEVMODE_MARKER;
    OEMDevStoreChecksum(&d.OEMDev);
    return d;
}

class JobSettings : public pt::PjlTest {
protected:
    void SetUp() override {
        PjlTest::SetUp();
        DriverDevMode d = DriverImage();
        d.OEMDev.bTrim = 1;  // marks the stored private settings
        OEMDevStoreChecksum(&d.OEMDev);
        std::u16string folder16;
        for (char c : zt::ScratchDir("driver2")) folder16 += static_cast<char16_t>(c);
        // Only the public part is passed, but dmDriverExtra announces the private part behind it,
        // which is how bTrim = 1 reaches the printer's stored DEVMODE.
        ASSERT_TRUE(PlatInstallPrinter(kStored, u"ZELTOR TL8810 PCL XL", folder16.c_str(), u"LPT1:", &d.dmPublic));
        // Administrator access is needed because the tests write printer data through this handle.
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kStored), &stored, &defaults));
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when the handle may still be null.
        if (stored) ClosePrinter(stored);
        PjlTest::TearDown();
    }
    // Stores a printer-wide block whose bytes carry a pattern, with the given switches.
    void StoreBlock(SHORT fixSecure, SHORT popup, DevModeWork* written = nullptr) {
        auto work = std::make_unique<DevModeWork>();
        std::memset(work.get(), 0, sizeof *work);
        BYTE* ext = reinterpret_cast<BYTE*>(&work->DevModeExt);
        // Byte i holds (i * 7 + 1) modulo 256: 1, 8, 15 and so on, with i = 37 wrapping to 4.
        // Values repeat only after 256 bytes, so a lost or shifted byte shows up in a memcmp.
        for (DWORD i = 0; i < DEVMODEEXT_SIZE; ++i) ext[i] = static_cast<BYTE>(i * 7 + 1);
        // The switches are set after the pattern, which would otherwise leave arbitrary nonzero
        // values in them.
        work->DevModeExt.DevOption.nFixSecurePrint = fixSecure;
        work->DevModeExt.DevOption.nPopupUserSettingDlg = popup;
        ASSERT_TRUE(Rdr_WritePrivateDevMode(work.get(), stored, kStored));
        // Copied after the write, so a caller compares with the record as the writer left it.
        if (written) *written = *work;
    }
    HANDLE stored = nullptr;
};

TEST(DriverDevModeCheck, OnlyAnUnchangedOwnRecordPasses) {
    struct Case {
        const char* what;
        void (*change)(DriverDevMode&);
        BOOL passes;
    } cases[] = {
        {"own", [](DriverDevMode&) {}, TRUE},
        {"dmSpecVersion", [](DriverDevMode& d) { d.dmPublic.dmSpecVersion = 0x0400; }, FALSE},
        {"driver extra", [](DriverDevMode& d) { d.dmPublic.dmDriverExtra = 100; }, FALSE},
        {"marker", [](DriverDevMode& d) { d.dwMarker = 0; }, FALSE},
        {"model",
         [](DriverDevMode& d) {
             // The checksum is stored again after the change, so the model code alone is what
             // makes the check fail. The "one byte" case does the opposite and leaves the old
             // checksum in place.
             std::strcpy(d.OEMDev.szModelCode, "TL8811");
             OEMDevStoreChecksum(&d.OEMDev);
         },
         FALSE},
        {"pdl",
         [](DriverDevMode& d) {
             std::strcpy(d.OEMDev.szPdlName, "pclxl");
             OEMDevStoreChecksum(&d.OEMDev);
         },
         FALSE},
        {"one byte", [](DriverDevMode& d) { d.OEMDev.bTrim ^= 1; }, FALSE},
        {"driver version", [](DriverDevMode& d) { d.dmPublic.dmDriverVersion = 0x7777; }, TRUE},
    };
    for (const Case& c : cases) {
        // Each case changes a fresh image, so no change carries over into the next row.
        DriverDevMode d = DriverImage();
        c.change(d);
        EXPECT_EQ(IsDriverDevModeLayout(&d.dmPublic), c.passes) << c.what;
    }
    EXPECT_FALSE(IsDriverDevModeLayout(nullptr));
}

TEST_F(JobSettings, StoredChunksRoundTripAndAShortTotalGivesDefaults) {
    auto written = std::make_unique<DevModeWork>();
    StoreBlock(0, 0, written.get());
    auto work = std::make_unique<DevModeWork>();
    ASSERT_TRUE(Rdr_ReadPrivateDevMode(work.get(), stored, kStored));
    EXPECT_EQ(std::memcmp(&work->DevModeExt, &written->DevModeExt, DEVMODEEXT_SIZE), 0);
    EXPECT_EQ(work->DevMode.OEMDev.bTrim, 1);  // the printer's own DEVMODE

    // Chunk 08 one byte short: the total is 8,099 and fresh defaults replace both parts.
    WCHAR last[] = u"Private DevMode08";
    const BYTE* ext = reinterpret_cast<const BYTE*>(&written->DevModeExt);
    // The eighth chunk starts at 7 * 1024 = 7,168 and is 932 bytes long when whole, which makes
    // 8,100 in total. Writing 931 bytes leaves the first seven chunks intact and the sum one
    // short.
    ASSERT_EQ(SetPrinterDataW(stored, last, REG_BINARY, const_cast<BYTE*>(ext + 7 * 1024), 931),
              static_cast<DWORD>(ERROR_SUCCESS));
    // A short block is not an error for the caller: the read still returns TRUE and hands over
    // usable defaults.
    ASSERT_TRUE(Rdr_ReadPrivateDevMode(work.get(), stored, kStored));
    EXPECT_NE(std::memcmp(&work->DevModeExt, &written->DevModeExt, DEVMODEEXT_SIZE), 0);
    // The printer's DEVMODE still holds bTrim = 1, yet the compiled value is expected: a short
    // block discards both stored parts together.
    EXPECT_EQ(work->DevMode.OEMDev.bTrim, DriverImage().OEMDev.bTrim);
    EXPECT_TRUE(IsDriverDevModeLayout(&work->DevMode.dmPublic));
    DEVOPTION compiled;
    FillCompiledDevOptionDefaults(&compiled);
    EXPECT_EQ(std::memcmp(&work->DevModeExt.DevOption, &compiled, sizeof compiled), 0);
}

TEST_F(JobSettings, APrinterWithoutOwnSettingsGetsDefaults) {
    auto work = std::make_unique<DevModeWork>();
    // Neither an application DEVMODE nor stored chunks exist here, so the merge has nothing but
    // defaults to build a complete record from.
    ASSERT_TRUE(Rdr_MergeDevMode(work.get(), nullptr, printer, pt::kPrinterName, 0x3000));
    EXPECT_TRUE(IsDriverDevModeLayout(&work->DevMode.dmPublic));
    EXPECT_STREQ(work->DevMode.OEMDev.szModelCode, "TL8810");
    EXPECT_FALSE(Rdr_ReadPrivateDevMode(nullptr, printer, pt::kPrinterName));
}

TEST_F(JobSettings, ApplicationDevModeOwnOrForeign) {
    StoreBlock(0, 0);
    struct Case {
        const char* what;
        bool own;
        BYTE trim;  // the private setting the job ends with
    } cases[] = {{"own", true, 0}, {"foreign", false, 1}};
    for (const Case& c : cases) {
        DriverDevMode app = DriverImage();
        app.OEMDev.bTrim = 0;
        OEMDevStoreChecksum(&app.OEMDev);
        // With no driver extra the record fails the layout check, although its checksum still
        // matches. The private bTrim = 0 is then ignored and the stored 1 stays, while the public
        // fields are still merged.
        if (!c.own) app.dmPublic.dmDriverExtra = 0;
        // dmFields names the members that count, so just orientation and source are taken from the
        // public part.
        app.dmPublic.dmFields = DM_ORIENTATION | DM_DEFAULTSOURCE;
        app.dmPublic.dmOrientation = 2;
        app.dmPublic.dmDefaultSource = 258;
        auto work = std::make_unique<DevModeWork>();
        ASSERT_TRUE(Rdr_MergeDevMode(work.get(), &app.dmPublic, stored, kStored, 0x3000));
        const OEMDEV& s = work->DevMode.OEMDev;
        EXPECT_EQ(s.bTrim, c.trim) << c.what;
        EXPECT_EQ(s.nOrientation, 2) << c.what;  // standard fields apply either way
        EXPECT_EQ(s.nDefaultSource, 258) << c.what;
        EXPECT_EQ(work->DevMode.dmPublic.dmDefaultSource, 258) << c.what;
        // The merge writes standard fields into the private part, so it must store the checksum
        // again or the result would fail the driver's own check.
        EXPECT_TRUE(OEMDevChecksumMatches(&s)) << c.what;
    }
}

TEST_F(JobSettings, SecurePrintRule) {
    struct Case {
        // The application asks for output method 3 in each row. Either switch alone keeps it, and
        // so does the ID 1234 with both switches at 0. The first row has none of these and falls
        // back to 0.
        SHORT fixSecure, popup;
        const char16_t* id;
        BYTE outputMethod;
    } cases[] = {
        {0, 0, u"", 0},
        {0, 1, u"", 3},
        {1, 0, u"", 3},
        {0, 0, u"1234", 3},
    };
    for (const Case& c : cases) {
        // Rewritten for each row, because the printer keeps the previous row's switches.
        StoreBlock(c.fixSecure, c.popup);
        DriverDevMode app = DriverImage();
        app.OEMDev.nOutputMethod = 3;
        PutWide(&app.OEMDev.szSecurePrintId, sizeof app.OEMDev.szSecurePrintId, c.id);
        // Without this the record would count as foreign, and its method 3 and ID would never
        // reach the rule.
        OEMDevStoreChecksum(&app.OEMDev);
        auto work = std::make_unique<DevModeWork>();
        ASSERT_TRUE(Rdr_MergeDevMode(work.get(), &app.dmPublic, stored, kStored, 0x3000));
        EXPECT_EQ(work->DevMode.OEMDev.nOutputMethod, c.outputMethod) << c.fixSecure << c.popup;
    }
}

TEST_F(JobSettings, CopyOfTheDevModePartIntoASmallerTarget) {
    StoreBlock(0, 0);
    DriverDevMode app = DriverImage();
    app.dmPublic.dmDriverExtra = 0;  // foreign
    // A target that says it is smaller than the work record gets only the head.
    auto target = std::make_unique<DevModeWork>();
    // The 0xEE fill makes bytes that the merge leaves alone recognisable afterwards.
    std::memset(target.get(), 0xEE, sizeof *target);
    target->DevMode.dmPublic.dmSize = sizeof(DEVMODEW);
    // The target claims room for the public part plus 16 private bytes, and the copy must respect
    // that claim rather than the real size of the buffer.
    target->DevMode.dmPublic.dmDriverExtra = 16;
    ASSERT_TRUE(Rdr_MergeDevMode(target.get(), &app.dmPublic, stored, kStored, 0x2002));
    // The copied head carries the driver's full extra size, not the 16 the target announced.
    EXPECT_EQ(target->DevMode.dmPublic.dmDriverExtra, DRIVERDEVMODE_EXTRA);
    EXPECT_EQ(target->DevMode.OEMDev.bTrim, 0xEE);
    EXPECT_EQ(target->DevModeExt.byTail[0], 0xEE);  // nothing past the DEVMODE part
}

}  // namespace

namespace {

// The spreadsheet program's jobs keep their duplex when the user switched the rule on for the printer.
TEST_F(JobSettings, SpreadsheetRuleIgnoresTheApplicationsDuplex) {
    struct Case {
        const char16_t* app;
        DWORD rule;
        BYTE duplex;
    } cases[] = {{u"excel.exe", 1, 1}, {u"excel.exe", 0, 2}, {u"WINWORD.EXE", 1, 2}};
    for (const Case& c : cases) {
        HKEY key = nullptr;
        std::u16string path =
            u"Software\\" + std::u16string(Rdr_VendorName()) + u"\\ZELTOR TL8810 PCL XL\\" + pt::kPrinterName;
        // The rule is read per user, driver and printer, so the value goes into the key of exactly
        // this printer, which is created on the first pass and overwritten on later ones.
        ASSERT_EQ(Rdr_OpenUserRegistryKey(0, TRUE, path.c_str(), &key), ERROR_SUCCESS);
        DWORD rule = c.rule;
        ASSERT_EQ(RegSetValueExW(key, u"ExcelJobCtrl", 0, REG_DWORD, reinterpret_cast<BYTE*>(&rule), 4), ERROR_SUCCESS);
        RegCloseKey(key);
        auto whole = std::make_unique<DevModeWork>();
        whole->DevMode = DriverImage();
        OEMDEV& s = whole->DevMode.OEMDev;
        // The private part says 1 and the application says 2, so the result tells which one won: 1
        // with excel.exe and the rule at 1, otherwise 2.
        s.nDuplex = 1;
        PutWide(&s.szHostModule, sizeof s.szHostModule, c.app);
        DEVMODEW app = whole->DevMode.dmPublic;
        app.dmFields = DM_DUPLEX;
        app.dmDuplex = 2;
        ASSERT_TRUE(Rdr_NormalizeDevMode(&whole->DevMode, &app, printer, pt::kPrinterName));
        EXPECT_EQ(s.nDuplex, c.duplex) << c.rule;
    }
}

}  // namespace
