// The stamp popups of the Stamp/Composition page driven through zui as a person would, and the job
// printed with the DEVMODE the sheet saved: the date stamp, page numbers and numbering arrive in it.
#include "document_sheet.h"

#include <cstring>

#include "oemdev.h"
#include "settings_records.h"

namespace zt_pages {
namespace {

class StampDialogs : public DocumentPages {
protected:
    // The sheet's steps on the Stamp/Composition page, OK on the sheet, its DEVMODE saved.
    std::string Run(std::vector<std::string> steps, const fs::path& devmode, zt::ProgramRun* out = nullptr) {
        steps.insert(steps.begin(), {"docprops", "ZELTOR TL8810", "--tab", "Watermarks and Forms"});
        return RunAndSave(steps, devmode, out);
    }
    static OEMDEV Settings(const std::string& saved) { return OemOfSaved(saved); }
};

// The date stamp with the time after it, and page numbers in the "- n -" format from the format
// popup: the job carries both with the places and formats chosen.
TEST_F(StampDialogs, DateStampAndPageNumbersSetInThePopupsReachTheJob) {
    const fs::path devmode = scratch_ / "stamps.dm";
    zt::ProgramRun run;
    const OEMDEV o = Settings(Run({"--check",
                                   "2113=1",
                                   "--click",
                                   "2115",
                                   "--click",
                                   "2060",
                                   "--choose",
                                   "2085=[17/12/26]",
                                   "--check",
                                   "2086=1",
                                   "--choose",
                                   "2087=[13:30]",
                                   "--dump",
                                   "--press",
                                   "ok",
                                   "--choose",
                                   "2066=Bottom right",
                                   "--check",
                                   "2239=1",
                                   "--type",
                                   "2240=3",
                                   "--click",
                                   "2550",
                                   "--choose",
                                   "2553=- 1 -",
                                   "--type",
                                   "2241=12",
                                   "--dump",
                                   "--press",
                                   "ok",
                                   "--dump",
                                   "--press",
                                   "ok"},
                                  devmode, &run));
    // The format popup's sample, and the stamp popup's samples after both sub-popups closed.
    EXPECT_NE(run.output.find("2089 Edit \"17/12/26 13:30\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("2560 Edit \"-12-\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("2059 Edit \"17/12/26 13:30\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("2549 Edit \"-12-\""), std::string::npos) << run.output;
    EXPECT_EQ(+o.DateTimePageNo.bDateTime, 1);
    EXPECT_EQ(+o.DPE_DateTime.wDateFormat, 4);
    EXPECT_EQ(+o.DPE_DateTime.bTimeFormat, 1);
    EXPECT_EQ(+o.DPE_DateTime.wTimeFormat, 2);
    EXPECT_EQ(+o.DateTimePageNo.nDT_Position, 9);
    EXPECT_EQ(+o.DateTimePageNo.bPageNo, 1);
    EXPECT_EQ(+o.DateTimePageNo.nPN_StartPage, 3);
    EXPECT_EQ(+o.DateTimePageNo.nPN_StartNum, 12);
    EXPECT_EQ(+o.DateTimePageNo.bPN_PageNumFormat, 3);
    EXPECT_EQ(+o.CP_DateTime.bTimeFormat, 0) << "the copy-protect date was not the target";
    const zt::PjlJob job = PrintWith(devmode);
    for (const char* line : {"@PJL SET QZDATETIME=ON", "@PJL SET QZDPEDATETIMEPOSITION=DPEDATETIMEBOTTOMRIGHT",
                             "@PJL SET QZDPEPNPAGENUMFORMAT=DPEPNPAGENUMN"})
        EXPECT_TRUE(Has(job.lines, line)) << line;
}

// Cancel in a sub-popup undoes only that popup; Cancel in the stamp popup undoes all of it.
TEST_F(StampDialogs, CancelUndoesOnlyItsOwnPopup) {
    const fs::path devmode = scratch_ / "cancel.dm";
    OEMDEV o = Settings(Run({"--check", "2114=1", "--click", "2115", "--check", "2237=1", "--click", "2060", "--choose",
                             "2085=[12/17/26]", "--press", "cancel", "--press", "ok"},
                            devmode));
    EXPECT_EQ(+o.DateTimePageNo.bDateTime, 1);
    EXPECT_EQ(+o.DPE_DateTime.wDateFormat, 0);
    o = Settings(
        Run({"--check", "2114=1", "--click", "2115", "--check", "2237=1", "--check", "2239=0", "--press", "cancel"},
            devmode));
    EXPECT_EQ(+o.DateTimePageNo.bDateTime, 0);
    EXPECT_EQ(+o.DateTimePageNo.bPageNo, 1);
}

// A first page outside its limits is refused at OK with the limits named; the popup stays open.
TEST_F(StampDialogs, AnOutOfRangeFirstPageKeepsThePopupOpen) {
    const fs::path devmode = scratch_ / "range.dm";
    zt::ProgramRun run;
    const OEMDEV o = Settings(Run({"--check", "2114=1", "--click", "2115", "--type", "2240=0", "--press", "ok",
                                   "--type", "2240=7", "--press", "ok"},
                                  devmode, &run));
    EXPECT_NE(run.output.find("message "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("9999"), std::string::npos) << run.output;
    EXPECT_EQ(+o.DateTimePageNo.nPN_StartPage, 7);
}

// The distribution numbering, opened from the stamp popup: style and first number arrive; a first
// number of 0 is refused with the limits.
TEST_F(StampDialogs, NumberingPopupStoresStyleAndFirstNumber) {
    const fs::path devmode = scratch_ / "numbering.dm";
    zt::ProgramRun run;
    const OEMDEV o =
        Settings(Run({"--check",        "2629=1",     "--click", "2115",    "--click", "2606",    "--choose",
                      "2614=0001/0010", "--type",     "1714=0",  "--press", "ok",      "--type",  "1714=5",
                      "--choose",       "2620=36 pt", "--press", "ok",      "--dump",  "--press", "ok"},
                     devmode, &run));
    EXPECT_NE(run.output.find("message "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("2605 Edit \"0005/0005\""), std::string::npos) << run.output;
    EXPECT_EQ(+o.DateTimePageNo.nNM_Style, 2);
    EXPECT_EQ(+o.DateTimePageNo.nNM_StartNum, 5);
    EXPECT_EQ(+o.DateTimePageNo.nNM_FontSize, 2);
}

// The header/footer numbering: its rows follow the switch, and what is set reaches the settings.
TEST_F(StampDialogs, HeaderFooterNumberingFollowsItsSwitch) {
    const fs::path devmode = scratch_ / "headerfooter.dm";
    zt::ProgramRun run;
    const OEMDEV o = Settings(Run({"--check", "1202=1", "--click", "1162", "--dump", "--check", "1579=1", "--type",
                                   "1714=12", "--choose", "1708=First page only", "--dump", "--press", "ok"},
                                  devmode, &run));
    EXPECT_NE(run.output.find("1708 ComboBox \"All pages\" disabled"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("1708 ComboBox \"First page only\" enabled"), std::string::npos) << run.output;
    EXPECT_EQ(+o.bNumbering, 1);
    EXPECT_EQ(+o.nNumberingStartNum, 12);
    EXPECT_EQ(+o.nNumberingMode, 1);
}

}  // namespace
}  // namespace zt_pages
