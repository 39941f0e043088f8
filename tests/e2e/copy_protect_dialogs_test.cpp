// The copy-protect dialogs of the Stamp/Composition page driven through zui as a person would: copy
// security (the default model) and copy protect (a model whose copy protection is "Enable"). What they
// set arrives in the saved DEVMODE and, printed, in the job's PJL; Cancel puts the settings back; a bad
// password is refused with its message.
#include "document_sheet.h"

#include <cstring>
#include <fstream>

#include "oemdev.h"
#include "settings_records.h"
#include "spool_render.h"
#include "win/spooler.h"

namespace zt_pages {
namespace {

class CopyProtectDialogs : public DocumentPages {
protected:
    // The sheet's steps on the Stamp/Composition page with copy protection switched on, then OK on the
    // sheet with its DEVMODE saved.
    std::string Run(const char* printer, std::vector<std::string> steps, const fs::path& devmode,
                    zt::ProgramRun* out = nullptr) {
        steps.insert(steps.begin(), {"docprops", printer, "--tab", "Watermarks and Forms", "--check", "1164=1"});
        return RunAndSave(steps, devmode, out);
    }
    static OEMDEV Settings(const std::string& saved) { return OemOfSaved(saved); }
    // A second printer whose model data says copy protection "Enable" (the copy-protect dialog 2124), of
    // the dialog variant given.
    void InstallEnableModel(const char16_t* name, const char* variant = "DriverTYPE1") {
        std::string error;
        const std::string folder = zt::DriverFolderWithFeatures(
            {{"CopyProtect            = TYPE2", "CopyProtect            = Enable"},
             {"CopyProtect_DlgType    = DriverTYPE1", std::string("CopyProtect_DlgType    = ") + variant}},
            &error);
        ASSERT_FALSE(folder.empty()) << error;
        const std::u16string wide(folder.begin(), folder.end());
        ASSERT_TRUE(PlatInstallPrinter(name, u"ZELTOR TL8810", wide.c_str(), u"LPT1:", nullptr));
    }
};

// Copy security: the kind "Copy Protect", the string, date and serial number chosen on the print-item
// page and the pattern on the detail page; the job carries the kind, and the record what was chosen.
TEST_F(CopyProtectDialogs, CopySecurityChoicesReachTheJob) {
    const fs::path devmode = scratch_ / "security.dm";
    zt::ProgramRun run;
    const OEMDEV o = Settings(Run("ZELTOR TL8810",
                                  {"--click",
                                   "1166",
                                   "--choose",
                                   "3175=Copy Protect",
                                   "--choose",
                                   "3181=Confidential",
                                   "--check",
                                   "3182=1",
                                   "--check",
                                   "3186=1",
                                   "--dump",
                                   "--tab",
                                   "Details",
                                   "--choose",
                                   "3207=Pattern 3",
                                   "--choose",
                                   "3210=Raised background",
                                   "--dump",
                                   "--press",
                                   "ok"},
                                  devmode, &run));
    EXPECT_NE(run.output.find("3184 Edit \""), std::string::npos) << run.output;
    EXPECT_EQ(+o.bCopyProtect, 1);
    EXPECT_EQ(+o.nCSE_CopyProtectOp, 3);
    EXPECT_EQ(+o.bStamp, 1);
    EXPECT_EQ(+o.nFixedStamp, 5);
    EXPECT_EQ(+o.bTimeDate, 1);
    EXPECT_EQ(+o.bSerialNo, 1);
    EXPECT_EQ(+o.nBackPattern, 3);
    EXPECT_EQ(+o.nPattern, 1);
    const zt::PjlJob job = PrintWith(devmode);
    for (const char* line : {"@PJL SET QZCOPYPROTECT=ON", "@PJL SET QZCPMODE=PROTECT"})
        EXPECT_TRUE(Has(job.lines, line)) << line;
    // The printer draws this family's pattern itself: the page the driver sends must still be sound.
    const zt::Rendered r = zt::RenderSpoolFile((scratch_ / "job.prn").string(), zt::ScratchDir("render"));
    if (!r.available) GTEST_SKIP() << r.output;
    EXPECT_TRUE(r.ok) << r.output;
}

// Password copy: a password shorter than the rule allows is refused with the rule's message and the
// dialog stays; a good one is stored encoded only and comes back in the box when the dialog reopens.
TEST_F(CopyProtectDialogs, PasswordCopyRefusesABadPasswordAndStoresAGoodOneEncoded) {
    const fs::path devmode = scratch_ / "password.dm";
    zt::ProgramRun run;
    const OEMDEV o =
        Settings(Run("ZELTOR TL8810",
                     {"--click", "1166", "--choose", "3175=Password Copy", "--type", "3174=12", "--press", "ok",
                      "--type", "3174=2468", "--press", "ok", "--click", "1166", "--dump", "--press", "cancel"},
                     devmode, &run));
    EXPECT_NE(run.output.find("message "), std::string::npos) << run.output;
    EXPECT_EQ(+o.nCSE_CopyProtectOp, 2);
    ASSERT_GT(o.nCopyProtectPasswordLen, 0);
    const std::string stored(reinterpret_cast<const char*>(o.byCopyProtectPassword), sizeof o.byCopyProtectPassword);
    EXPECT_EQ(stored.find("2468"), std::string::npos) << "the password is stored in the clear";
    // Opened again, the box holds the stored password decoded (drawn masked).
    EXPECT_NE(run.output.find("3174 Edit \"2468\""), std::string::npos) << run.output;
    const zt::PjlJob job = PrintWith(devmode);
    EXPECT_TRUE(Has(job.lines, "@PJL SET QZCPMODE=PASSWORD"));
}

// Cancel in the copy-security dialog puts back what both pages changed.
TEST_F(CopyProtectDialogs, CancelRestoresTheSettings) {
    const fs::path devmode = scratch_ / "cancel.dm";
    const OEMDEV before = Settings(Run("ZELTOR TL8810", {}, devmode));
    const OEMDEV o = Settings(Run("ZELTOR TL8810",
                                  {"--click", "1166", "--choose", "3175=Copy Protect", "--check", "3192=1", "--tab",
                                   "Details", "--choose", "3207=Pattern 4", "--press", "cancel"},
                                  devmode));
    EXPECT_EQ(+o.nCSE_CopyProtectOp, +before.nCSE_CopyProtectOp);
    EXPECT_EQ(+o.bJobNumber, +before.bJobNumber);
    EXPECT_EQ(+o.nBackPattern, +before.nBackPattern);
}

// The copy-security colour dialog (216) keeps the density within the model's range of the setting
// (1 to 5): its own values close it, a typed value outside is refused with the range and the dialog
// stays, Cancel puts the density back.
TEST_F(CopyProtectDialogs, TheColourDialogTakesTheModelsDensityRange) {
    const struct {
        const char* what;
        std::vector<std::string> steps;  // inside dialog 216
        const char* message;             // null: none shown
        int density;
    } cases[] = {
        {"untouched", {"--press", "ok"}, nullptr, 3},
        {"typed within", {"--type", "3216=5", "--press", "ok"}, nullptr, 5},
        {"typed above", {"--type", "3216=6", "--press", "ok", "--press", "cancel"}, "density from 1 to 5", 3},
        {"cancelled", {"--type", "3216=2", "--press", "cancel"}, nullptr, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> steps = {"--click", "1166", "--choose", "3175=Copy Protect", "--tab", "Details",
                                          "--click", "3201", "--dump"};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        steps.insert(steps.end(), {"--press", "ok"});
        zt::ProgramRun run;
        const OEMDEV o = Settings(Run("ZELTOR TL8810", steps, scratch_ / "density.dm", &run));
        for (const char* line : {"  3219 Static \"1 (lighter)\"", "  3220 Static \"+5 (darker)\"", "  3216 Edit \"3\""})
            EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
        if (c.message)
            EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        else
            EXPECT_EQ(run.output.find("message \""), std::string::npos) << run.output;
        EXPECT_EQ(+o.nCPE_CP_Density, c.density);
    }
}

// The last print item unchecked: leaving the page warns and checks it again.
TEST_F(CopyProtectDialogs, AnEmptyPrintItemSelectionIsRefused) {
    const fs::path devmode = scratch_ / "empty.dm";
    zt::ProgramRun run;
    const OEMDEV o =
        Settings(Run("ZELTOR TL8810",
                     {"--click", "1166", "--check", "3182=0", "--check", "3186=0", "--check", "3188=0", "--check",
                      "3192=0", "--check", "3180=0", "--press", "ok", "--dump", "--press", "ok"},
                     devmode, &run));
    EXPECT_NE(run.output.find("Select at least one item to print."), std::string::npos) << run.output;
    EXPECT_EQ(+o.bStamp, 1);
}

// Copy protect (model "Enable"): the string, serial number and the method page's pattern and effect;
// Cancel puts back what both pages changed.
TEST_F(CopyProtectDialogs, CopyProtectEditStoresItemsAndMethod) {
    InstallEnableModel(u"Protect Printer");
    const fs::path devmode = scratch_ / "protect.dm";
    zt::ProgramRun run;
    const OEMDEV o =
        Settings(Run("Protect Printer",
                     {"--click",  "1166",       "--choose",       "2129=Top Secret", "--check",          "2134=1",
                      "--choose", "2142=Large", "--dump",         "--tab",           "Method",           "--click",
                      "2147",     "--choose",   "2155=Pattern 2", "--choose",        "2151=Raised text", "--dump",
                      "--press",  "ok"},
                     devmode, &run));
    EXPECT_EQ(+o.bCopyProtect, 1);
    EXPECT_EQ(+o.nStampType, 0);
    EXPECT_EQ(+o.nFixedStamp, 7);
    EXPECT_EQ(+o.bSerialNo, 1);
    EXPECT_EQ(+o.nPatternSize, 3);
    EXPECT_EQ(+o.bCompositeMethod, 1);
    EXPECT_EQ(+o.nBackPattern, 2);
    EXPECT_EQ(+o.nPattern, 0);
    const OEMDEV before = Settings(Run("Protect Printer", {}, devmode));
    const OEMDEV c = Settings(Run(
        "Protect Printer",
        {"--click", "1166", "--choose", "2129=Illegal Copy", "--tab", "Method", "--click", "2148", "--press", "cancel"},
        devmode));
    EXPECT_EQ(+c.nFixedStamp, +before.nFixedStamp);
    EXPECT_EQ(+c.bCompositeMethod, +before.bCompositeMethod);
}

// The reduced variant: the method tab is the small page (no pattern list) under the method's title, the
// distribution and job numbers are hidden; opened again in the same process the dialog is the same.
TEST_F(CopyProtectDialogs, TheReducedVariantShowsTheSmallMethodPage) {
    InstallEnableModel(u"Reduced Printer", "DriverTYPE2");
    const fs::path devmode = scratch_ / "reduced.dm";
    zt::ProgramRun run;
    const OEMDEV o =
        Settings(Run("Reduced Printer",
                     {"--click", "1166", "--dump", "--tab", "Method", "--choose", "2151=Raised background", "--dump",
                      "--press", "ok", "--click", "1166", "--tab", "Method", "--dump", "--press", "cancel"},
                     devmode, &run));
    EXPECT_NE(run.output.find("2135 Button \"Distribution number\" disabled hidden"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("2139 Button \"Job number\" disabled hidden"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("2155 ComboBox"), std::string::npos) << "the small page has no pattern list";
    EXPECT_EQ(+o.nPattern, 1);
}

}  // namespace
}  // namespace zt_pages
