// The paper and layout popups of the document pages as a person uses them through zui: the User
// Defined Paper dialog of the Basics page (a size typed in millimetres and the same size in inches
// store and print the same sheet size; values outside the limits keep it open; Cancel gives the old paper back).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document_sheet.h"
#include "oemdev.h"
#include "pjl_lines.h"
#include "settings_records.h"
#include "test_root.h"

namespace {

using namespace zt_pages;

const OEMDEV& SavedSettings(const std::string& bytes) {
  return reinterpret_cast<const DriverDevMode*>(bytes.data())->OEMDev;
}

TEST_F(DocumentPages, AUserPaperTypedInMillimetresOrInchesPrintsTheSameSheet) {
  const struct {
    const char* what;
    int radio;
    const char *width, *length;
    BYTE unit;
    const char* pjl;
  } cases[] = {
      {"millimetres", 1240, "250.0", "300.0", 0, "@PJL SET QZCUSTOMPAPER=0,M,2500,3000"},
      {"inches", 1241, "9.843", "11.811", 1, "@PJL SET QZCUSTOMPAPER=0,I,9843,11811"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path devmode = scratch_ / "user.dm";
    const auto run = Sheet({"--tab", "Basics", "--choose", "1000=Custom Size", "--click", std::to_string(c.radio),
                            "--type", std::string("1336=") + c.width, "--type", std::string("1337=") + c.length,
                            "--press", "ok", "--press", "ok", "--save", devmode.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("message "), std::string::npos) << run.output;
    const std::string saved = zt::ReadWholeFile(devmode);
    ASSERT_GE(saved.size(), sizeof(DriverDevMode));
    const OEMDEV& o = SavedSettings(saved);
    EXPECT_EQ(o.byUnitInUserDefPaper, c.unit);
    const OemSize16 mm = o.sizInUserDefPaperMM;
    const OemSize32 in = o.sizInUserDefPaperIN;
    EXPECT_EQ(mm.cx, 2500);
    EXPECT_EQ(mm.cy, 3000);
    EXPECT_EQ(in.cx, 9843);
    EXPECT_EQ(in.cy, 11811);

    const fs::path job = scratch_ / "user.prn";
    const auto print = Tool("zprint", {"--devmode", devmode.string(), "--output", job.string()});
    ASSERT_EQ(print.exitCode, 0) << print.output;
    const zt::PjlJob pjl = zt::SplitPjl(zt::ReadWholeFile(job));
    EXPECT_TRUE(Has(pjl.lines, c.pjl));
    EXPECT_TRUE(Has(pjl.lines, "@PJL SET QZPAPERSIZE=2500x3000"));
  }
}

TEST_F(DocumentPages, TheUserPaperDialogRefusesSizesOutsideItsLimitsAndCancelKeepsTheOldPaper) {
  // Too narrow: OK shows the width range and keeps the dialog open; Cancel then restores the paper.
  const auto refused = Sheet({"--tab", "Basics", "--choose", "1000=Custom Size", "--click", "1240", "--type",
                              "1336=50", "--press", "ok", "--dump", "--press", "cancel", "--items", "1000"});
  EXPECT_NE(refused.output.find("Enter a width from 88.9 mm to 320.0 mm."), std::string::npos) << refused.output;
  EXPECT_NE(refused.output.find("dump dialog 0 \"User Defined Paper Size\""), std::string::npos) << refused.output;
  EXPECT_NE(refused.output.find("* 0 \"Letter\""), std::string::npos) << refused.output;

  // A unit switch shows the limits in the new unit, and Cancel leaves the stored size as it was.
  const fs::path devmode = scratch_ / "cancel.dm";
  const auto cancelled = Sheet({"--tab", "Basics", "--choose", "1000=Custom Size", "--click", "1240", "--dump",
                                "--type", "1336=300.0", "--press", "cancel", "--press", "ok", "--save",
                                devmode.string()});
  ASSERT_EQ(cancelled.exitCode, 0) << cancelled.output;
  EXPECT_NE(cancelled.output.find("1273 Static \"mm [88.9...320.0]\""), std::string::npos) << cancelled.output;
  const std::string saved = zt::ReadWholeFile(devmode);
  ASSERT_GE(saved.size(), sizeof(DriverDevMode));
  const OEMDEV& o = SavedSettings(saved);
  const OemSize16 mm = o.sizInUserDefPaperMM;
  EXPECT_NE(mm.cx, 3000);
  EXPECT_EQ(o.byUnitInUserDefPaper, 1);
  EXPECT_NE(o.nPaperSize, 256);
}

}  // namespace
