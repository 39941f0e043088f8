// The document properties of the installed printer as a person uses them through zui: the tabs, the
// Basics page's controls after opening, changes that reach the printed job, a value the page refuses
// when it is left, Restore Defaults, Cancel, and pictures of the pages compared with stored ones.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "oemdev.h"
#include "pjl_lines.h"
#include "raster.h"
#include "run_program.h"
#include "settings_records.h"
#include "stored_picture.h"
#include "test_root.h"
#include "win/gdi.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  for (const auto& l : lines)
    if (l == line) return true;
  return false;
}

class DocumentPages : public zt::MachineTest {
 protected:
  void SetUp() override {
    scratch_ = zt::ScratchDir("pages");
    // zprint installs the printer from the build's driver folder.
    const auto install = Tool("zprint", {"--output", (scratch_ / "first.prn").string()});
    ASSERT_EQ(install.exitCode, 0) << install.output;
  }
  zt::ProgramRun Tool(const char* name, std::vector<std::string> args) {
    args.insert(args.begin(), (fs::path(zt::BinDir()) / name).string());
    return zt::RunProgram(args);
  }
  zt::ProgramRun Sheet(std::vector<std::string> steps) {
    steps.insert(steps.begin(), {"docprops", "ZELTOR TL8810"});
    return Tool("zui", steps);
  }
  // The job zprint prints with the DEVMODE that the sheet's OK saved.
  zt::PjlJob PrintWith(const fs::path& devmode) {
    const fs::path job = scratch_ / "job.prn";
    const auto run = Tool("zprint", {"--devmode", devmode.string(), "--output", job.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return zt::SplitPjl(zt::ReadWholeFile(job));
  }
  fs::path scratch_;
};

// The listing line of a control: id, class and text.
std::string Control(int id, const char* cls, const char* text) {
  return "  " + std::to_string(id) + " " + cls + " \"" + text + "\"\n";
}

TEST_F(DocumentPages, TheSheetShowsItsTabsAndTheBasicsControlsWithTheirSettings) {
  const auto run = Sheet({"--tab", "Basics"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const size_t my = run.output.find("tab 0 \"My Tab\""), basics = run.output.find("tab 1 \"Basics\""),
               other = run.output.find("tab 2 \"Other\"");
  ASSERT_NE(basics, std::string::npos) << run.output;
  EXPECT_LT(my, basics);
  EXPECT_LT(basics, other);
  EXPECT_NE(other, std::string::npos) << run.output;
  const struct {
    int id;
    const char* cls;
    const char* text;
  } shown[] = {
      {1000, "ComboBox", "Letter"},        {1040, "ComboBox", "Same as Paper Size"},
      {1227, "Button", "Auto"},            {1228, "Button", "Manual"},
      {1033, "Edit", "100"},               {1067, "Static", "%"},
      {1020, "Button", "Portrait"},        {1023, "Button", "Landscape"},
      {1006, "ComboBox", "Auto Select"},   {3353, "ComboBox", "Long Edge Feed"},
      {1011, "Edit", "1"},                 {1126, "Static", "(1 - 9999)"},
      {1014, "Button", "Collate"},         {1018, "Button", "Offset Each Job"},
      {1138, "ComboBox", "Print"},         {1285, "Button", "Settings..."},
      {2170, "Button", "Authentication..."}, {2500, "Button", "Print to the Edge of the Paper"},
      {1193, "Button", "Paper Option 1"},  {1194, "Button", "Paper Option 2"},
      {3051, "Button", "Offset..."},       {1032, "Button", "Restore Defaults"},
      {1211, "Button", ""},                {1203, "Button", ""},
      {1145, "Button", ""},                {1012, "msctls_updown32", ""},
  };
  for (const auto& c : shown) EXPECT_NE(run.output.find(Control(c.id, c.cls, c.text)), std::string::npos) << c.id;
}

TEST_F(DocumentPages, ChangesOnBasicsReachThePrintedJob) {
  const fs::path devmode = scratch_ / "changed.dm";
  const auto run = Sheet({"--tab", "Basics", "--choose", "1000=A4", "--click", "1023", "--type", "1011=3", "--check",
                          "1014=0", "--choose", "1138=Sample Set", "--press", "ok", "--save", devmode.string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ASSERT_NE(run.output.find("result ok"), std::string::npos) << run.output;
  const std::string saved = zt::ReadWholeFile(devmode);
  ASSERT_GE(saved.size(), sizeof(DriverDevMode));
  const auto* dm = reinterpret_cast<const DriverDevMode*>(saved.data());
  EXPECT_EQ(dm->dmPublic.dmCopies, 3);
  EXPECT_EQ(dm->dmPublic.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(static_cast<BYTE>(saved[offsetof(DriverDevMode, OEMDev) + offsetof(OEMDEV, nOutputMethod)]), 10);
  const zt::PjlJob job = PrintWith(devmode);
  for (const char* line : {"@PJL SET PAPER=A4", "@PJL SET ORIENTATION=LANDSCAPE", "@PJL SET COPIES=3"})
    EXPECT_TRUE(Has(job.lines, line)) << line;
}

TEST_F(DocumentPages, OutOfRangeValuesKeepTheSheetOnBasics) {
  const struct {
    const char* what;
    std::vector<std::string> steps;
  } cases[] = {
      {"copies 0", {"--tab", "Basics", "--type", "1011=0", "--tab", "Other"}},
      {"zoom 10 of 25 to 400", {"--tab", "Basics", "--click", "1228", "--type", "1033=10", "--tab", "Other"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = Sheet(c.steps);
    // The page refuses to be left: zui cannot switch the tab, says so and fails; nothing is applied.
    EXPECT_NE(run.output.find("no tab Other to move to"), std::string::npos) << run.output;
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("result applied"), std::string::npos) << run.output;
  }
  const auto fine = Sheet({"--tab", "Basics", "--type", "1011=9999", "--tab", "Other"});
  EXPECT_EQ(fine.exitCode, 0) << fine.output;
  EXPECT_NE(fine.output.find("* tab 2 \"Other\""), std::string::npos) << fine.output;
}

TEST_F(DocumentPages, DefaultsRestoreAndCancelKeepsNothing) {
  const fs::path devmode = scratch_ / "defaults.dm";
  const auto restored = Sheet({"--tab", "Basics", "--choose", "1000=A4", "--click", "1023", "--click", "1032",
                               "--press", "ok", "--save", devmode.string()});
  ASSERT_EQ(restored.exitCode, 0) << restored.output;
  EXPECT_NE(restored.output.find(Control(1000, "ComboBox", "Letter")), std::string::npos) << restored.output;
  const std::string bytes = zt::ReadWholeFile(devmode);
  ASSERT_GE(bytes.size(), sizeof(DriverDevMode));
  const auto* dm = reinterpret_cast<const DriverDevMode*>(bytes.data());
  EXPECT_EQ(dm->OEMDev.nOrientation, 1);
  EXPECT_EQ(dm->dmPublic.dmPaperSize, DMPAPER_LETTER);

  const auto cancelled = Sheet({"--tab", "Basics", "--choose", "1000=A4", "--press", "cancel"});
  EXPECT_NE(cancelled.output.find("result cancelled"), std::string::npos) << cancelled.output;
  const auto again = Sheet({"--tab", "Basics"});
  EXPECT_NE(again.output.find(Control(1000, "ComboBox", "Letter")), std::string::npos) << again.output;
}

TEST_F(DocumentPages, PagesLookAsStored) {
  for (const char* face : {"LiberationSans-Regular", "LiberationSans-Bold"}) {
    const std::string font = std::string("/usr/share/fonts/truetype/liberation2/") + face + ".ttf";
    ASSERT_TRUE(PlatInstallFont(std::u16string(font.begin(), font.end()).c_str())) << font;
  }
  for (const char* page : {"Basics", "Other", "My Tab"}) {
    const fs::path png = scratch_ / (std::string(page) + ".png");
    const auto run = Sheet({"--tab", page, "--page-png", png.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::string name(page);
    for (char& ch : name)
      if (ch == ' ') ch = '_';
    const std::string stored = std::string(PAGES_PICTURES_DIR) + "/" + name + ".png";
    if (zt::UpdatingPictures()) {
      fs::copy_file(png, stored, fs::copy_options::overwrite_existing);
      continue;
    }
    plat::raster::Surface shown;
    std::string error;
    ASSERT_TRUE(plat::raster::ReadPng(png.string(), shown, &error)) << page << ": " << error;
    EXPECT_TRUE(zt::LooksAsStored(shown, stored)) << page;
  }
}

// ---- My Tab ------------------------------------------------------------------------------------

// A control of the My Tab child as the dump lists it.
std::string Cloned(int id, const char* cls, const char* text, const char* state) {
  return "    " + std::to_string(id) + " " + cls + " \"" + text + "\" " + state;
}

// The user's stored arrangement of the printer, written as the driver keeps it.
void StoreUserLayout(const std::vector<LONG>& words) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810 PCL XL\\ZELTOR TL8810", 0,
                            nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, u"MyTabData", 0, REG_BINARY, reinterpret_cast<const BYTE*>(words.data()),
                           static_cast<DWORD>(words.size() * 4)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(DocumentPages, MyTabIsTheFirstPageWithTheDefaultArrangement) {
  const auto run = Sheet({"--tab", "0", "--dump"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("* tab 0 \"My Tab\""), std::string::npos) << run.output;
  for (const std::string& line :
       {Cloned(1001, "Static", "Paper Size:", "enabled visible"), Cloned(1000, "ComboBox", "Letter", "enabled visible"),
        Cloned(1020, "Button", "Portrait", "enabled visible checked"), Cloned(1011, "Edit", "1", "enabled visible"),
        Cloned(1006, "ComboBox", "Auto Select", "enabled visible"), Cloned(1138, "ComboBox", "Print", "enabled visible"),
        Cloned(813, "Button", "More Information", "enabled visible"),
        std::string("  836 ScrollBar \"\" enabled hidden")})
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  // Controls of groups that are not arranged are not made.
  EXPECT_EQ(run.output.find("    1178 Static"), std::string::npos) << run.output;
}

TEST_F(DocumentPages, ChangesOnMyTabReachTheJobAndTheirOwnPage) {
  const fs::path devmode = scratch_ / "mytab.dm";
  const auto run = Sheet({"--tab", "0", "--choose", "1000=A4", "--click", "1023", "--type", "1011=3", "--tab",
                          "Basics", "--dump", "--press", "ok", "--save", devmode.string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const size_t basics = run.output.find("dump page 200");
  ASSERT_NE(basics, std::string::npos) << run.output;
  EXPECT_NE(run.output.find("  1023 Button \"Landscape\" enabled visible checked", basics), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("  1000 ComboBox \"A4\"", basics), std::string::npos) << run.output;
  const zt::PjlJob job = PrintWith(devmode);
  for (const char* line : {"@PJL SET PAPER=A4", "@PJL SET ORIENTATION=LANDSCAPE", "@PJL SET QTY=3"})
    EXPECT_TRUE(Has(job.lines, line)) << line;
}

TEST_F(DocumentPages, TheMyTabEditorArrangesTheColumnsAndTheArrangementIsKept) {
  // Add Zoom to the left column, remove Output Method from the right one.
  const auto edit = Sheet({"--tab", "0", "--click", "811", "--choose", "822=Zoom", "--click", "827", "--choose",
                           "826=Output", "--click", "829", "--press", "ok", "--dump", "--press", "ok"});
  ASSERT_EQ(edit.exitCode, 0) << edit.output;
  EXPECT_NE(edit.output.find(Cloned(1178, "Static", "Zoom:", "enabled visible")), std::string::npos) << edit.output;
  EXPECT_EQ(edit.output.find("    1136 Static"), std::string::npos) << edit.output;
  // Reopened, the editor shows the same columns; its Default shows the data file's but Cancel keeps them.
  const auto again = Sheet({"--tab", "0", "--click", "811", "--items", "824", "--items", "826", "--click", "1032",
                            "--items", "826", "--press", "cancel", "--click", "811", "--items", "826", "--press",
                            "cancel"});
  ASSERT_EQ(again.exitCode, 0) << again.output;
  const std::string kept = "items 826 2\n  0 \"Paper Source:\"\n  1 \"Spreadsheet Job Control\"\n";
  const std::string defaults = "items 826 3\n  0 \"Paper Source:\"\n  1 \"Output Method:\"\n";
  EXPECT_NE(again.output.find("items 824 5\n"), std::string::npos) << again.output;
  EXPECT_NE(again.output.find("  4 \"Zoom:\"\n"), std::string::npos) << again.output;
  const size_t first = again.output.find(kept), restored = again.output.find(defaults);
  ASSERT_NE(first, std::string::npos) << again.output;
  ASSERT_NE(restored, std::string::npos) << again.output;
  EXPECT_LT(first, restored);
  EXPECT_NE(again.output.find(kept, restored), std::string::npos) << again.output;
}

TEST_F(DocumentPages, ATallMyTabScrolls) {
  std::vector<std::string> steps = {"--tab", "0", "--click", "811", "--choose", "822=Output Paper"};
  for (int i = 0; i < 8; ++i) steps.insert(steps.end(), {"--click", "827"});
  steps.insert(steps.end(), {"--press", "ok", "--dump"});
  const auto run = Sheet(steps);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("  836 ScrollBar \"\" enabled visible"), std::string::npos) << run.output;
}

TEST_F(DocumentPages, StoredMyTabArrangementsAreTakenOnlyWhole) {
  // Without its closing 0 the value was cut: the data file's arrangement shows instead.
  StoreUserLayout({1178, -1, 1008});
  const auto cut = Sheet({"--tab", "0", "--dump"});
  ASSERT_EQ(cut.exitCode, 0) << cut.output;
  EXPECT_EQ(cut.output.find("    1178 Static"), std::string::npos) << cut.output;
  EXPECT_NE(cut.output.find(Cloned(1001, "Static", "Paper Size:", "enabled visible")), std::string::npos) << cut.output;
  // A value longer than the layout holds is cut to it; one far beyond any layout is not read.
  std::vector<LONG> longer(600, 1178);
  longer[1] = -1;
  longer[2] = 1008;
  longer.push_back(0);
  StoreUserLayout(longer);
  const auto big = Sheet({"--tab", "0", "--dump"});
  ASSERT_EQ(big.exitCode, 0) << big.output;
  EXPECT_NE(big.output.find(Cloned(1178, "Static", "Zoom:", "enabled visible")), std::string::npos) << big.output;
  EXPECT_NE(big.output.find(Cloned(1008, "Static", "Paper Source:", "enabled visible")), std::string::npos) << big.output;
  std::vector<LONG> huge(20000, 1178);
  huge.push_back(0);
  StoreUserLayout(huge);
  const auto refused = Sheet({"--tab", "0", "--dump"});
  ASSERT_EQ(refused.exitCode, 0) << refused.output;
  EXPECT_EQ(refused.output.find("    1178 Static"), std::string::npos) << refused.output;
  EXPECT_NE(refused.output.find(Cloned(1001, "Static", "Paper Size:", "enabled visible")), std::string::npos)
      << refused.output;
}

}  // namespace
