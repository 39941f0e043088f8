// zui run as a person runs it: a template of the dialog library listed and pictured, and the errors of
// bad usage, a missing library and a missing template.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "raster.h"
#include "run_program.h"
#include "stored_picture.h"
#include "test_root.h"
#include "win/gdi.h"

namespace {

namespace fs = std::filesystem;

class Zui : public zt::MachineTest {
 protected:
  zt::ProgramRun Run(std::vector<std::string> args) {
    args.insert(args.begin(), (fs::path(zt::BinDir()) / "zui").string());
    return zt::RunProgram(args);
  }
};

TEST_F(Zui, ShowsATemplateOfTheDialogLibrary) {
  const fs::path png = fs::path(zt::ScratchDir("zui")) / "mytab.png";
  const auto run = Run({"show", "--module", "ZELTOR_S.DLL", "--dialog", "800", "--png", png.string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // 252 x 218 dialog units of an 8-point font; the group box 7,7 to 245,211.
  EXPECT_NE(run.output.find("dialog 800 \"My Tab\" 378x354"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("-1 Button \"\" 11,11,368,343"), std::string::npos) << run.output;
  std::ifstream in(png, std::ios::binary);
  char signature[8] = {};
  in.read(signature, 8);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  const auto list = Run({"list", "--module", "ZELTOR_S.DLL"});
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_NE(list.output.find("800"), std::string::npos);
}

TEST_F(Zui, OpensASheetOfTheLibrarysPagesAndDrivesIt) {
  const fs::path png = fs::path(zt::ScratchDir("zui")) / "sheet.png";
  const auto run = Run({"sheet", "--module", "ZELTOR_S.DLL", "--pages", "800", "--tab", "My Tab", "--png",
                        png.string(), "--press", "ok"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("* tab 0 \"My Tab\""), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("page 800"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("result applied"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists(png));

  const struct {
    std::vector<std::string> args;
    int code;
    const char* says;
  } cases[] = {
      {{"sheet", "--module", "ZELTOR_S.DLL"}, 2, "usage"},
      {{"sheet", "--module", "ZELTOR_S.DLL", "--pages", "800", "--press", "later"}, 2, "usage"},
      {{"sheet", "--module", "ZELTOR_S.DLL", "--pages", "800", "--check", "5"}, 2, "usage"},
      {{"sheet", "--module", "ZELTOR_S.DLL", "--pages", "4711"}, 1, "cannot open the pages"},
      {{"sheet", "--module", "ZELTOR_S.DLL", "--pages", "800", "--procs", "NoSuchProc"}, 1, "no page procedure"},
      {{"sheet", "--module", "ZELTOR_S.DLL", "--pages", "800", "--click", "4711"}, 1, "cannot click 4711"},
      {{"docprops"}, 2, "usage"},
      {{"docprops", "No Such Printer"}, 1, "no printer"},
      {{"printerprops", "No Such Printer"}, 1, "no printer"},
  };
  for (const auto& c : cases) {
    const auto r = Run(c.args);
    EXPECT_EQ(r.exitCode, c.code) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
}

TEST_F(Zui, SavesThePreviewOfGivenSettings) {
  const fs::path png = fs::path(zt::ScratchDir("zui")) / "preview.png";
  const fs::path file = fs::path(zt::ScratchDir("zui")) / "booklet.txt";
  std::ofstream(file) << "# a booklet of portrait pages\nnDuplex=3\nbStaple=1  # stapled\n";
  for (const std::string& settings : {std::string("nOrientation=2,bNup=1,nNup=1,nCopies=3"), file.string()}) {
    fs::remove(png);
    const auto run = Run({"preview", "--png", png.string(), "--settings", settings});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("preview paper of page 100 180x196"), std::string::npos) << run.output;
    std::ifstream in(png, std::ios::binary);
    char signature[8] = {};
    in.read(signature, 8);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG") << settings;
  }
  const struct {
    std::vector<std::string> args;
    const char* says;
  } bad[] = {
      {{"preview"}, "usage"},
      {{"preview", "--png", png.string(), "--settings", "nNup=300"}, "not a value of nNup"},
      {{"preview", "--png", png.string(), "--settings", "nColour=1"}, "no setting \"nColour\""},
      {{"preview", "--png", png.string(), "--settings", "WmkInfo.szWmkStr=x"}, "is not a number"},
      {{"preview", "--png", png.string(), "--settings", "no-such-file"}, "cannot read"},
      {{"preview", "--png", png.string(), "--view", "side"}, "bad argument"},
  };
  for (const auto& c : bad) {
    const auto run = Run(c.args);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
}

// The pane as zui saves it for the settings of typical jobs, against pictures stored after a person
// looked at them: the sheet, its content, page numbers and finishing marks, the labels and the
// function view below.
TEST_F(Zui, PreviewsOfTypicalJobsLookAsStored) {
  const struct {
    const char* name;
    const char* settings;
  } cases[] = {
      {"plain", "nOrientation=1"},
      {"two_up_duplex", "bNup=1,nNup=1,bNupBorder_ui=1,bPageBorder=1,nDuplex=2,nCopies=2"},
      {"booklet_staples", "nDuplex=3,bStaple=1,bBookletBorder=1,nBookletOrder=1"},
      {"punch", "bPunch=1,nPunchNum=1"},
      {"poster", "bNup=1,nNup=8,nPosterMarginLine=1,nOrientation=2"},
  };
  // The machine's fonts the labels are drawn with.
  for (const char* face : {"LiberationSans-Regular", "LiberationSans-Bold"}) {
    const std::string font = std::string("/usr/share/fonts/truetype/liberation2/") + face + ".ttf";
    ASSERT_TRUE(PlatInstallFont(std::u16string(font.begin(), font.end()).c_str())) << font;
  }
  for (const auto& c : cases) {
    const fs::path png = fs::path(zt::ScratchDir("zui")) / (std::string(c.name) + ".png");
    const auto run = Run({"preview", "--png", png.string(), "--settings", c.settings});
    ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.output;
    const std::string stored = std::string(ZUI_PICTURES_DIR) + "/preview_" + c.name + ".png";
    if (zt::UpdatingPictures()) {
      fs::copy_file(png, stored, fs::copy_options::overwrite_existing);
      continue;
    }
    plat::raster::Surface shown;
    std::string error;
    ASSERT_TRUE(plat::raster::ReadPng(png.string(), shown, &error)) << c.name << ": " << error;
    EXPECT_TRUE(zt::LooksAsStored(shown, stored)) << c.name;
  }
}

TEST_F(Zui, ReportsWhatItCannotDo) {
  const struct {
    std::vector<std::string> args;
    int code;
    const char* says;
  } cases[] = {
      {{}, 2, "usage"},
      {{"show", "--module", "ZELTOR_S.DLL"}, 2, "usage"},
      {{"show", "--dialog"}, 2, "usage"},
      {{"frobnicate"}, 2, "unknown argument"},
      {{"show", "--module", "NOSUCH.DLL", "--dialog", "1"}, 1, "cannot load"},
      {{"show", "--module", "ZELTOR_S.DLL", "--dialog", "4711"}, 1, "cannot open dialog 4711"},
  };
  for (const auto& c : cases) {
    const auto run = Run(c.args);
    EXPECT_EQ(run.exitCode, c.code) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
  EXPECT_EQ(Run({"--help"}).exitCode, 0);
}

}  // namespace
