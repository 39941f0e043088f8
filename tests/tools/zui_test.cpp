// zui run as a person runs it: a template of the dialog library listed and pictured, sheets driven step
// by step (popups, message boxes, the state of every control), scripts replayed, the gallery of a
// printer's sheets, the preview pane as the driver draws it, and the errors of bad usage and of what
// cannot be done, for zui and the other host programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "raster.h"
#include "run_program.h"
#include "stored_picture.h"
#include "test_root.h"
#include "win/gdi.h"
#include "win/spooler.h"

namespace {

namespace fs = std::filesystem;

constexpr char kPrinter[] = "ZELTOR TL8810";

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

bool IsPng(const fs::path& path) { return ReadAll(path).substr(1, 3) == "PNG"; }

class Zui : public zt::MachineTest {
protected:
    zt::ProgramRun Run(std::vector<std::string> args, const std::string& program = "zui") {
        args.insert(args.begin(), (fs::path(zt::BinDir()) / program).string());
        return zt::RunProgram(args);
    }
    // The printer of a copy of the build's driver folder, for a test that takes a library away.
    fs::path InstallCopiedPrinter() {
        const fs::path folder = zt::ScratchDir("driver");
        for (const auto& entry : fs::directory_iterator(zt::BinDir())) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".DLL" || ext == ".ZPD") fs::copy_file(entry.path(), folder / entry.path().filename());
        }
        Install(folder);
        return folder;
    }
    void InstallBuildPrinter() { Install(zt::BinDir()); }
    void Install(const fs::path& folder) {
        const std::string wide = folder.string();
        ASSERT_TRUE(PlatInstallPrinter(u"ZELTOR TL8810", u"ZELTOR TL8810 PCL XL",
                                       std::u16string(wide.begin(), wide.end()).c_str(), u"LPT1:", nullptr));
    }
    // The templates of the library, each checked to have its row in the gallery's index; their number.
    int IndexedTemplates(const std::string& index, const fs::path& library) {
        const auto list = Run({"list", "--module", library.string()});
        EXPECT_EQ(list.exitCode, 0) << list.output;
        std::istringstream ids(list.output);
        int templates = 0;
        for (std::string id; std::getline(ids, id); ++templates)
            EXPECT_NE(index.find("</td><td>" + id + "</td><td>"), std::string::npos)
                << "template " << id << " is not in the index";
        return templates;
    }
    static void ExpectLines(const zt::ProgramRun& run, const std::vector<std::string>& lines, const std::string& name) {
        for (const std::string& line : lines)
            EXPECT_NE(run.output.find(line), std::string::npos) << name << ": no \"" << line << "\" in\n" << run.output;
    }
};

TEST_F(Zui, ShowsATemplateOfTheDialogLibrary) {
    const fs::path png = fs::path(zt::ScratchDir("zui")) / "mytab.png";
    const auto run = Run({"show", "--module", "ZELTOR_S.DLL", "--dialog", "800", "--png", png.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // 446 x 283 dialog units of an 8-point font; the preview frame 7,7 to 160,276.
    EXPECT_NE(run.output.find("dialog 800 \"My Tab\" 669x460"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("1199 Button \"\" 11,11,240,449"), std::string::npos) << run.output;
    EXPECT_TRUE(IsPng(png));
    const auto list = Run({"list", "--module", "ZELTOR_S.DLL"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_NE(list.output.find("800"), std::string::npos);
}

// A root nobody installed fonts into still draws the texts: the platform finds the host's fonts.
TEST_F(Zui, PicturesFromAFreshRootCarryText) {
    const fs::path png = fs::path(zt::ScratchDir("zui")) / "login.png";
    const auto run = Run({"show", "--module", "ZELTOR_S.DLL", "--dialog", "3467", "--png", png.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    plat::raster::Surface shown;
    std::string error;
    ASSERT_TRUE(plat::raster::ReadPng(png.string(), shown, &error)) << error;
    // The box "Check the login information before printing" at 21,31 of the client area (below a
    // caption of 22 pixels, inside a frame of 3), its text after the tick box.
    int dark = 0;
    for (int y = 55; y < 68; ++y)
        for (int x = 45; x < 240; ++x) {
            const uint32_t p = shown.Get(x, y);
            dark += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 96;
        }
    EXPECT_GT(dark, 40) << "the label's letters are drawn";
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
        {{"sheet", "--module", "ZELTOR_S.DLL", "--pages", "800", "--click", "4711"},
         1,
         "--click 4711: there is no control 4711 on page 800"},
        {{"sheet", "--module", "ZELTOR_S.DLL", "--pages", "800", "--press", "ok", "--tab", "0"},
         1,
         "--tab 0: the sheet is closed"},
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

// The Basics page of the build's driver driven through the printer's document properties: its
// controls' states, a question of the rules answered (or left to close), the User Settings popup that
// Secure Print opens, typed into and closed with OK or Cancel, and items chosen by text or by a unique
// beginning.
TEST_F(Zui, DrivesAPageItsPopupAndItsMessageBoxes) {
    InstallBuildPrinter();
    const std::string question =
        "message \"Confirm Change\" \"Changing this setting also changes related settings. \\nDo you want to "
        "continue?\\nFull bleed prints the page at its own size: the zoom changes to Fit to Paper.\" -> ";
    const struct {
        const char* name;
        std::vector<std::string> steps;
        int code;
        std::vector<std::string> says;
    } cases[] = {
        {"every control's state",
         {"--tab", "Basics", "--dump"},
         0,
         {"dump page 200 \"Basics\"", "  1000 ComboBox \"Letter\" enabled visible selected \"Letter\" items 18",
          "  1014 Button \"Collate\" enabled visible checked",
          "  3299 Button \"Borderless Postcards\" disabled visible unchecked",
          "  3014 ComboBox \"\" enabled hidden selected none items 1",
          "  1020 Button \"Portrait\" enabled visible checked", "  1023 Button \"Landscape\" enabled visible unchecked",
          "  1285 Button \"Settings...\" enabled visible\n"}},
        {"a message box answered",
         {"--tab", "Basics", "--answer", "yes", "--click", "2500", "--dump"},
         0,
         {question + "yes", "  2500 Button \"Edge-to-Edge Printing\" enabled visible checked",
          "  1227 Button \"Auto\" disabled visible checked"}},
        {"a message box nobody answers is closed",
         {"--tab", "Basics", "--click", "2500", "--dump"},
         0,
         {question + "no", "  2500 Button \"Edge-to-Edge Printing\" enabled visible unchecked",
          "  1228 Button \"Manual\" enabled visible checked"}},
        {"a popup's OK, then the page and the popup again",
         {"--tab", "Basics", "--choose", "1138=Secure Print", "--dump", "--type", "1424=1234", "--type", "2027=5678",
          "--press", "ok", "--dump", "--click", "1285", "--dump"},
         0,
         {"dump dialog 0 \"User Settings\"", "  1424 Edit \"\" enabled visible",
          "  1138 ComboBox \"Secure Print\" enabled visible selected \"Secure Print\" items 5",
          "  1424 Edit \"1234\" enabled visible"}},
        {"a popup's Cancel keeps the page",
         {"--tab", "Basics", "--choose", "1138=Secure Print", "--type", "1424=9", "--press", "cancel", "--dump"},
         0,
         {"  1138 ComboBox \"Print\" enabled visible selected \"Print\" items 5"}},
        {"a popup the steps leave open is cancelled",
         {"--tab", "Basics", "--choose", "1138=Secure Print", "--type", "1424=7"},
         0,
         {"result cancelled"}},
        {"an item by a unique beginning, and the items",
         {"--tab", "Basics", "--choose", "1000=exe", "--items", "1000"},
         0,
         {"items 1000 18", "  0 \"Letter\"", "* 2 \"Executive\"", "  17 \"Custom Size\""}},
        {"an item by its exact text, OK",
         {"--tab", "Basics", "--choose", "1000=A5", "--press", "ok"},
         0,
         {"result ok"}},
        {"a beginning of several items",
         {"--tab", "Basics", "--choose", "1000=Le"},
         1,
         {"--choose 1000=Le: \"Le\" begins 2 items of control 1000: \"Letter\", \"Legal\""}},
        {"no such item",
         {"--tab", "Basics", "--choose", "1000=B6"},
         1,
         {"control 1000 has no item \"B6\" (its items: \"Letter\", \"Legal\", \"Executive\","}},
        {"a disabled control",
         {"--tab", "Basics", "--check", "3299=1"},
         1,
         {"--check 3299=1: control 3299 is disabled"}},
        {"a hidden control", {"--tab", "Basics", "--click", "3014"}, 1, {"control 3014 is hidden"}},
        {"an answer no box takes",
         {"--tab", "Basics", "--answer", "yes"},
         1,
         {"--answer yes: no message box was shown to answer"}},
        {"a sheet without Apply", {"--press", "apply"}, 1, {"--press apply: the sheet has no apply button"}},
        {"a popup has no Apply",
         {"--tab", "Basics", "--click", "1285", "--press", "apply"},
         1,
         {"dialog 0 \"User Settings\" has no Apply button"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"docprops", kPrinter};
        args.insert(args.end(), c.steps.begin(), c.steps.end());
        const auto run = Run(args);
        EXPECT_EQ(run.exitCode, c.code) << c.name << "\n" << run.output;
        ExpectLines(run, c.says, c.name);
    }
}

// A session written down and replayed gives what the same steps on the command line give.
TEST_F(Zui, ReplaysAScript) {
    InstallBuildPrinter();
    const fs::path script = fs::path(zt::ScratchDir("zui")) / "session.txt";
    std::ofstream(script) << "# secure print with its user\n"
                             "tab Basics\n"
                             "\n"
                             "choose 1138=Secure Print\n"
                             "type 1424=15\n"
                             "press ok\n"
                             "answer no\n"
                             "click 2500\n"
                             "dump\n"
                             "press ok\n";
    const auto replayed = Run({"docprops", kPrinter, "--script", script.string()});
    ASSERT_EQ(replayed.exitCode, 0) << replayed.output;
    const auto typed =
        Run({"docprops", kPrinter, "--tab", "Basics", "--choose", "1138=Secure Print", "--type", "1424=15", "--press",
             "ok", "--answer", "no", "--click", "2500", "--dump", "--press", "ok"});
    ASSERT_EQ(typed.exitCode, 0) << typed.output;
    EXPECT_EQ(replayed.output, typed.output);
    ExpectLines(replayed,
                {"1138 ComboBox \"Secure Print\"", "-> no",
                 "2500 Button \"Edge-to-Edge Printing\" enabled visible unchecked", "result ok"},
                "replayed");

    std::ofstream(script) << "tab Basics\nfrobnicate 3\n";
    const auto bad = Run({"docprops", kPrinter, "--script", script.string()});
    EXPECT_EQ(bad.exitCode, 2) << bad.output;
    EXPECT_NE(bad.output.find("session.txt:2 (frobnicate 3): no such step \"frobnicate\""), std::string::npos)
        << bad.output;
}

// The gallery of the build's driver finds every page of both sheets and the popups behind their
// buttons, pictures them and lists them with their titles, templates and openers; the pages' questions
// are listed too; the dialog library's other templates follow, each opened on its own, and a template a
// page or popup showed is not pictured again.
TEST_F(Zui, GalleryPicturesEveryPageAndPopupWithAnIndex) {
    InstallBuildPrinter();
    const fs::path dir = fs::path(zt::ScratchDir("gallery")) / "all";
    const auto run = Run({"gallery", dir.string(), kPrinter});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ExpectLines(
        run,
        {"document page \"My Tab\" 800 -> 01-document-page-800.png",
         "document page \"Basics\" 200 -> 02-document-page-200.png",
         "document page \"Other\" 206 -> 08-document-page-206.png", "printer page \"Configure\" 207 -> ",
         "printer page \"Settings\" 208 -> ",
         "popup \"User Settings\" 3356 (document page \"Basics\" button 1285 \"Settings...\") -> ",
         "popup \"Secure Print Setting\" 3490 (printer page \"Settings\" button 3489 \"Secure Print Setting...\") -> ",
         "message \"Confirm Change\" \"Changing this setting also changes related settings. \\nDo you want to "
         "continue?\\nFull bleed prints the page at its own size: the zoom changes to Fit to Paper.\" (document "
         "page \"Basics\" with 2500 \"Edge-to-Edge Printing\" ticked)",
         "pictures"},
        "gallery");
    const std::string index = ReadAll(dir / "index.html");
    for (const char* row :
         {"<td>Basics</td><td>document page</td><td>200</td><td>tab 1</td>",
          "<td>User Settings</td><td>popup</td><td>3356</td><td>document page &quot;Basics&quot; button 1285",
          "<td>Configure</td><td>printer page</td><td>207</td>",
          "Fit to Paper.</td><td>Confirm Change</td><td>message</td>"})
        EXPECT_NE(index.find(row), std::string::npos) << row << "\n" << index;
    // A popup that MyDialogBox runs from a copy of its template is named by that template; a file dialog
    // by the driver's part inside it.
    for (const char* row : {"<td>Header and Footer</td><td>popup</td><td>143</td>",
                            "<td>Version Information</td><td>popup</td><td>186</td>",
                            "<td>Import Easy Set</td><td>popup</td><td>169</td>"})
        EXPECT_NE(index.find(row), std::string::npos) << row;
    int pictures = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".png") continue;
        ++pictures;
        EXPECT_TRUE(IsPng(entry.path())) << entry.path();
        EXPECT_NE(index.find("src=\"" + entry.path().filename().string() + "\""), std::string::npos) << entry.path();
    }
    EXPECT_NE(run.output.find(": " + std::to_string(pictures) + " pictures"), std::string::npos) << run.output;
    // Every template of the dialog library has its row; those no page or popup opened are pictured on
    // their own, the pages' are not pictured again.
    EXPECT_GT(IndexedTemplates(index, fs::path(zt::BinDir()) / "ZELTOR_S.DLL"), 100);
    EXPECT_NE(index.find("<td>template</td><td>211</td><td>the dialog library</td>"), std::string::npos) << index;
    EXPECT_NE(run.output.find("-template-211.png"), std::string::npos) << run.output;
    for (const char* page : {"200", "206", "207", "208", "800"})
        EXPECT_EQ(index.find(std::string("<td>template</td><td>") + page + "</td>"), std::string::npos) << page;
}

TEST_F(Zui, SavesThePreviewOfGivenSettings) {
    InstallBuildPrinter();
    const fs::path png = fs::path(zt::ScratchDir("zui")) / "preview.png";
    const fs::path file = fs::path(zt::ScratchDir("zui")) / "booklet.txt";
    std::ofstream(file) << "# a booklet of portrait pages\nnDuplex=3\nbStaple=1  # stapled\n";
    for (const std::string& settings : {std::string("nOrientation=2,bNup=1,nNup=1,nCopies=3"), file.string()}) {
        fs::remove(png);
        const auto run = Run({"preview", "--png", png.string(), "--settings", settings});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("preview paper of page 800 211x228 and its function view 211x46"), std::string::npos)
            << run.output;
        EXPECT_TRUE(IsPng(png)) << settings;
    }
    const struct {
        std::vector<std::string> args;
        int code;
        const char* says;
    } bad[] = {
        {{"preview"}, 2, "usage"},
        {{"preview", "--png", png.string(), "--settings", "nNup=300"}, 2, "not a value of nNup"},
        {{"preview", "--png", png.string(), "--settings", "nColour=1"}, 2, "no setting \"nColour\""},
        {{"preview", "--png", png.string(), "--settings", "WmkInfo.szWmkStr=x"}, 2, "is not a number"},
        {{"preview", "--png", png.string(), "--settings", "no-such-file"}, 2, "cannot read"},
        {{"preview", "--png", png.string(), "--view", "side"}, 2, "bad argument"},
        {{"preview", "--png", png.string(), "--page", "207"}, 1, "the printer's document sheet has no page 207"},
        {{"preview", "--png", png.string(), "--page", "Frobnicate"}, 1, "has no page Frobnicate"},
        {{"preview", "--png", png.string(), "--printer", "No Such Printer"}, 1, "no printer No Such Printer"},
    };
    for (const auto& c : bad) {
        const auto run = Run(c.args);
        EXPECT_EQ(run.exitCode, c.code) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
}

// The pane as the driver's page draws it for the settings of typical jobs, against pictures stored after
// a person looked at them: the sheet, its content, page numbers and finishing marks, the labels and the
// function view below.
TEST_F(Zui, PreviewsOfTypicalJobsLookAsStored) {
    InstallBuildPrinter();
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
        const auto run = Run({"preview", "--png", png.string(), "--page", "Basics", "--settings", c.settings});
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

// The build's own driver: its document sheet shown and read (its gallery: see above).
TEST_F(Zui, DrivesTheBuildsDriver) {
    InstallBuildPrinter();
    const auto dump = Run({"docprops", kPrinter, "--dump", "--press", "ok"});
    ASSERT_EQ(dump.exitCode, 0) << dump.output;
    ExpectLines(dump, {"dump page 800 \"My Tab\"", "result ok"}, "docprops");
    // Printer properties that cannot open say their own reason, not one a clean-up left behind.
    const auto props = Run({"printerprops", kPrinter});
    if (props.exitCode != 0) {
        EXPECT_EQ(props.output.find("port is unknown"), std::string::npos) << props.output;
    }
}

// The preview pane of both device pages shows the printer, and the document page's once its view
// switch is pressed: the units' light panels and dark frames fill the pane at the page's left.
TEST_F(Zui, ThePreviewPanesShowThePrinter) {
    InstallBuildPrinter();
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        bool printer;
    };
    for (const Case& c :
         std::vector<Case>{{"configure", {"printerprops", kPrinter}, true},
                           {"settings", {"printerprops", kPrinter, "--tab", "1"}, true},
                           {"basics", {"docprops", kPrinter, "--tab", "Basics"}, false},
                           {"basics-printer", {"docprops", kPrinter, "--tab", "Basics", "--click", "1130"}, true}}) {
        const fs::path png = fs::path(zt::ScratchDir(c.name)) / "page.png";
        std::vector<std::string> args = c.steps;
        args.insert(args.end(), {"--page-png", png.string()});
        const auto run = Run(args);
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.output;
        plat::raster::Surface shown;
        std::string error;
        ASSERT_TRUE(plat::raster::ReadPng(png.string(), shown, &error)) << c.name << ": " << error;
        int panel = 0, frame = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width() * 36 / 100; ++x) {
                const uint32_t p = shown.Get(x, y) & 0xFFFFFFu;
                panel += p == 0xDDE1E6u;
                frame += p == 0x3E444Cu;
            }
        EXPECT_EQ(panel > 3000 && frame > 300, c.printer)
            << c.name << ": " << panel << " panel and " << frame << " frame pixels";
    }
}

// A printer view wider than the sheet is pictured whole: the pane's white reaches its right frame.
TEST_F(Zui, AWidePrinterPreviewIsPicturedWhole) {
    InstallBuildPrinter();
    const fs::path png = fs::path(zt::ScratchDir("wide")) / "wide.png";
    const auto run = Run({"preview", "--png", png.string(), "--view", "printer", "--size", "1000x260"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    plat::raster::Surface shown;
    std::string error;
    ASSERT_TRUE(plat::raster::ReadPng(png.string(), shown, &error)) << error;
    ASSERT_GE(shown.width(), 1000);
    for (int x : {100, 640, 700, 900, 990}) EXPECT_EQ(shown.Get(x, 240) & 0xFFFFFFu, 0xFFFFFFu) << "x " << x;
}

// Every usage error names what was wrong and exits 2; what cannot be done says why and exits 1.
TEST_F(Zui, UsageErrorsAndFailuresNameTheirCause) {
    const fs::path folder = InstallCopiedPrinter();
    const std::string saved = (fs::path(zt::ScratchDir("zui")) / "chosen.dm").string();
    const struct {
        const char* program;
        std::vector<std::string> args;
        int code;
        const char* says;
    } cases[] = {
        {"zui", {}, 2, "give a command"},
        {"zui", {"show", "--module", "ZELTOR_S.DLL"}, 2, "show needs --dialog"},
        {"zui", {"show", "--dialog"}, 2, "--dialog needs a value"},
        {"zui", {"frobnicate"}, 2, "unknown argument frobnicate"},
        {"zui",
         {"show", "--module", "ZELTOR_S.DLL", "--dialog", "65668"},
         2,
         "--dialog 65668: a template's number is 1 to 65535"},
        {"zui",
         {"show", "--module", "NOSUCH.DLL", "--dialog", "1"},
         1,
         "cannot load NOSUCH.DLL (error 126: The specified module could not be found.)"},
        {"zui", {"show", "--module", "ZELTOR_S.DLL", "--dialog", "4711"}, 1, "cannot open dialog 4711"},
        {"zui",
         {"docprops", kPrinter, "--press", "maybe"},
         2,
         "--press maybe: give ok, cancel, apply or a button's id"},
        {"zui",
         {"docprops", kPrinter, "--answer", "sure"},
         2,
         "--answer sure: give yes, no, ok, cancel, retry, abort or ignore"},
        {"zui", {"docprops", kPrinter, "--items", "x"}, 2, "--items x: give a control's id"},
        {"zui", {"docprops", kPrinter, "--save", saved}, 2, "needs --press ok: only OK gives the settings back"},
        {"zui",
         {"docprops", kPrinter, "--save", saved, "--press", "ok", "--press", "cancel"},
         1,
         "the sheet is closed"},
        {"zui", {"printerprops", kPrinter, "--save", saved}, 2, "--save is for docprops only"},
        {"zui", {"docprops", kPrinter, "--script", "no-such-script"}, 2, "cannot read no-such-script"},
        {"zui", {"gallery"}, 2, "gallery needs a folder"},
        {"zui",
         {"sheet", "--module", "ZELTOR_S.DLL", "--pages", "800", "--press", "apply"},
         1,
         "--press apply: the sheet's apply button is disabled (nothing was changed)"},
        {"zquery", {"--address", "127.0.0.1", "--what", "bogus"}, 2, "--what \"bogus\" is no query"},
        {"zquery", {"--address", "127.0.0.1", "--what", "trays,"}, 2, "--what (empty) is no query"},
        {"zquery", {"--address", "127.0.0.1", "--what", ""}, 2, "is no query"},
        {"zpdinfo", {"--help"}, 0, "usage: zpdinfo"},
        {"zpdinfo", {"--bogus"}, 2, "unknown argument --bogus"},
        {"zpdinfo", {"--model"}, 2, "--model needs a data file"},
        {"zpdinfo", {}, 2, "no data file given"},
        {"zprint", {"--bogus"}, 2, "unknown argument --bogus"},
        {"zprint", {"--script"}, 2, "--script needs a value"},
        {"zui", {"docprops", kPrinter, "--context", "x=Help"}, 2, "--context x=Help: give ID or ID=COMMAND"},
        {"zui", {"docprops", kPrinter, "--context", "1000="}, 2, "give the menu command's text after ID="},
        {"zui",
         {"sheet", kPrinter, "--pages", "161", "--procs", "NoSuchProc"},
         1,
         "the printer's ZELTOR_U.DLL has no page procedure NoSuchProc"},
        {"zui",
         {"sheet", kPrinter, "--pages", "200", "--procs", "Prc_DocPaper1Proc", "--host-context", "3"},
         2,
         "--host-context is 1 or 2"},
        {"zui",
         {"sheet", "--module", "ZELTOR_S.DLL", "--pages", "200", "--host-context", "1"},
         2,
         "--host-context needs a printer"},
        {"zprint", {"--step", "fly 3"}, 2, "--step \"fly 3\": no such step \"fly\""},
        {"zprint", {"--step", "dump now"}, 2, "dump takes no value"},
        {"zprint", {"--answer", "maybe"}, 2, "--answer maybe: give yes, no, ok, cancel, retry, abort or ignore"},
        {"zprint", {"--steps", "no-such-steps"}, 2, "cannot read no-such-steps"},
        {"zprint", {"--step"}, 2, "--step needs a value"},
        {"zprint", {"--printer", "No Such Printer"}, 1, "--printer No Such Printer: no such printer"},
        {"zdevice", {"--address", "127.0.0.1"}, 2, "unknown command --address"},
        {"zdevice", {"stop", "--port", "5000"}, 2, "--port is for start only"},
    };
    for (const auto& c : cases) {
        const auto run = Run(c.args, c.program);
        EXPECT_EQ(run.exitCode, c.code) << c.program << " " << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.program << " " << run.output;
    }
    EXPECT_FALSE(fs::exists(saved)) << "nothing is saved without OK";
    EXPECT_EQ(Run({"--help"}).exitCode, 0);

    // A driver folder that lost a library: the sheet opens with less on it, and the library is named.
    fs::remove(folder / "ZELTOR_U.DLL");
    const auto missing = Run({"docprops", kPrinter});
    EXPECT_NE(missing.output.find("ZELTOR_U.DLL is missing"), std::string::npos) << missing.output;
}

// The Basics and Quality pages of the build's driver on a context a host built from its option
// items: the orientation and resolution chosen land in the host's items, the apply reaches the host,
// and the Quality page has no pattern list.
TEST_F(Zui, PagesOnAHostsContextReportToItsItems) {
    ASSERT_NO_FATAL_FAILURE(InstallBuildPrinter());
    const auto run = Run({"sheet", kPrinter, "--pages", "200,205", "--procs",
                          "Prc_DocPaper1Proc,Prc_DocQualityMonoProc", "--host-context", "2", "--click", "1023", "--tab",
                          "1", "--choose", "1013=600 dpi", "--dump", "--press", "apply"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ExpectLines(run,
                {"host item 1 64754\n", "host item 5 600\n", "host heard apply\n",
                 "1304 Static \"Pattern:\" disabled hidden\n"},
                "host context");
}

}  // namespace
