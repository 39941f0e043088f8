// Settings that come from outside a sheet with values the model does not offer (a settings file, an
// application's DEVMODE): the sheet opens on the model's own values, changes tab and closes with OK,
// and what it gives back holds no foreign value.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document_sheet.h"
#include "oemdev.h"
#include "settings_records.h"

namespace {

using namespace zt_pages;

class OutsideValues : public DocumentPages {
protected:
    // The listing line of the Basics paper source after the sheet opened.
    static bool ShowsAutoSource(const std::string& out) {
        return out.find("  1006 ComboBox \"Auto Select\" enabled visible selected \"Auto Select\"") !=
               std::string::npos;
    }
    // The sheet opened (optionally on an application's DEVMODE), Basics shown, Layout visited, OK.
    OEMDEV OpenChangeTabAndClose(const std::string& devmode, zt::ProgramRun* run) {
        std::vector<std::string> steps = {"docprops", "ZELTOR TL8810"};
        if (!devmode.empty()) steps.insert(steps.end(), {"--devmode", devmode});
        steps.insert(steps.end(), {"--tab", "Basics", "--dump", "--tab", "Layout", "--dump", "--tab", "Finishing",
                                   "--dump", "--tab", "Cover Page", "--dump"});
        return OemOfSaved(RunAndSave(steps, scratch_ / "closed.dm", run));
    }
};

// A field of the settings record by place and width, as the settings file names it.
struct Field {
    size_t at, width;
    void Set(OEMDEV& o, int value) const { std::memcpy(reinterpret_cast<BYTE*>(&o) + at, &value, width); }
};
#define FIELD(name) \
    Field { offsetof(OEMDEV, name), sizeof(OEMDEV::name) }

struct Foreign {
    const char* what;
    const char* key;  // as the settings file writes it
    Field field;
    int value;
    const char* on;  // the switch that makes the value count, ticked with it ("" none)
    Field onField;
};
const Field kNone{0, 0};
const Foreign kForeign[] = {
    {"a paper source the model lacks", "nDefaultSource", FIELD(nDefaultSource), 8, "", kNone},
    {"a paper source far outside the list", "nDefaultSource", FIELD(nDefaultSource), 7103, "", kNone},
    {"an N-up the model lacks", "nNup", FIELD(nNup), 0xFF, "bNup", FIELD(bNup)},
    {"a staple mode the model lacks", "nStapleMode", FIELD(nStapleMode), 77, "bStaple", FIELD(bStaple)},
    {"a punch the model lacks", "nPunchNum", FIELD(nPunchNum), 55, "bPunch", FIELD(bPunch)},
    {"a two-sided kind the model lacks", "nDuplex", FIELD(nDuplex), 77, "", kNone},
    {"a pages-per-sheet combination the model lacks", "nLayoutMode", FIELD(nLayoutMode), 77, "bLayout", FIELD(bLayout)},
    {"a folding the model lacks", "nFoldingMode", FIELD(nFoldingMode), 77, "bFolding", FIELD(bFolding)},
    {"an output tray the model lacks", "nOutBin", FIELD(nOutBin), 77, "", kNone},
    {"an output order the model lacks", "nOutputMode", FIELD(nOutputMode), 77, "", kNone},
    {"a staple width the model lacks", "nStapleWidth", FIELD(nStapleWidth), 77, "", kNone},
    {"a front cover the model lacks", "nFrontCoverMode", FIELD(nFrontCoverMode), 77, "", kNone},
    {"a back cover tray the model lacks", "nBackCoverTray", FIELD(nBackCoverTray), 77, "", kNone},
    {"a transparency interleave the model lacks", "nOHPMode", FIELD(nOHPMode), 77, "", kNone},
};

void SetForeign(OEMDEV& o, const Foreign& f) {
    f.field.Set(o, f.value);
    f.onField.Set(o, 1);
}

// What every case checks of the sheet that opened and of what it gave back.
void ExpectModelValues(const std::string& out, const OEMDEV& o) {
    EXPECT_EQ(out.find("message "), std::string::npos) << out;
    EXPECT_EQ(o.nDefaultSource, 7);
    EXPECT_TRUE(o.nNup <= 5 || (o.nNup >= 7 && o.nNup <= 9)) << int(o.nNup);
    // Every list shown holds the value the settings hold.
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.find(" ComboBox ") != std::string::npos && line.find(" visible ") != std::string::npos) {
            EXPECT_EQ(line.find("selected none"), std::string::npos) << line;
        }
    for (int value :
         {int(o.nStapleMode), int(o.nDuplex), int(o.nLayoutMode), int(o.nFoldingMode), int(o.nOutBin),
          int(o.nOutputMode), int(o.nStapleWidth), int(o.nFrontCoverMode), int(o.nBackCoverTray), int(o.nOHPMode)})
        EXPECT_NE(value, 77);
    EXPECT_NE(o.nPunchNum, 55);
}

TEST_F(OutsideValues, AnImportedFileWithValuesTheModelLacksOpensAWorkingSheet) {
    const fs::path file = scratch_ / "exported.zsf";
    ASSERT_EQ(Tool("zsettings", {"export", "ZELTOR TL8810", file.string()}).exitCode, 0);
    const std::string exported = zt::ReadWholeFile(file);
    for (const Foreign& f : kForeign) {
        SCOPED_TRACE(f.what);
        std::string text = exported;
        const std::string key = std::string("\n") + f.key + "=";
        const size_t at = text.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        const size_t end = text.find_first_of("\r\n", at + key.size());
        text.replace(at + key.size(), end - at - key.size(), std::to_string(f.value));
        if (*f.on) {
            const std::string on = std::string("\n") + f.on + "=";
            const size_t flag = text.find(on);
            ASSERT_NE(flag, std::string::npos) << on;
            text.replace(flag + on.size(), 1, "1");
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        const auto in = Tool("zsettings", {"import", "ZELTOR TL8810", file.string()});
        ASSERT_EQ(in.exitCode, 0) << in.output;

        zt::ProgramRun run;
        const OEMDEV o = OpenChangeTabAndClose("", &run);
        EXPECT_TRUE(ShowsAutoSource(run.output)) << run.output;
        EXPECT_NE(run.output.find("  1025 ComboBox"), std::string::npos) << run.output;
        ExpectModelValues(run.output, o);
    }
}

TEST_F(OutsideValues, AnApplicationsDevModeWithValuesTheModelLacksOpensAWorkingSheet) {
    const std::string good = RunAndSave({"docprops", "ZELTOR TL8810"}, scratch_ / "good.dm");
    ASSERT_GE(good.size(), sizeof(DriverDevMode));
    for (const Foreign& f : kForeign) {
        SCOPED_TRACE(f.what);
        std::string bytes = good;
        auto* dm = reinterpret_cast<DriverDevMode*>(bytes.data());
        SetForeign(dm->OEMDev, f);
        OEMDevStoreChecksum(&dm->OEMDev);
        const fs::path app = scratch_ / "application.dm";
        std::ofstream(app, std::ios::binary | std::ios::trunc) << bytes;

        zt::ProgramRun run;
        const OEMDEV o = OpenChangeTabAndClose(app.string(), &run);
        EXPECT_TRUE(ShowsAutoSource(run.output)) << run.output;
        ExpectModelValues(run.output, o);
        // The job printed with it names a tray the printer has.
        const zt::PjlJob job = PrintWith(scratch_ / "closed.dm");
        EXPECT_TRUE(Has(job.lines, "@PJL SET MEDIASOURCE=AUTO"))
            << zt::ReadWholeFile(scratch_ / "job.prn").substr(0, 600);
    }
}

}  // namespace
