// The overlay information dialogs of the Watermarks and Forms page driven through zui as a person would:
// a form captured from one print is listed with its information, chosen for the next document and
// printed on it (read back by the independent interpreter); imports add only form files, deletions
// leave the user's stored list; models with a single form list (119) and with the device's overlays
// (195, with the management dialog 127) on a printer whose model data says so.
#include "document_sheet.h"

#include <cstring>
#include <fstream>
#include <regex>

#include "oemdev.h"
#include "settings_records.h"
#include "spool_files.h"
#include "spool_render.h"
#include "win/automation.h"
#include "win/files.h"
#include "win/gdi.h"
#include "win/printui.h"
#include "win/registry.h"
#include "win/spooler.h"

namespace zt_pages {
namespace {

// The user's key of a printer: the one zprint installs has the driver's full name, the others the
// name they were installed with.
std::u16string UserKey(const std::string& printer) {
    const std::string driver = printer == "ZELTOR TL8810" ? "ZELTOR TL8810 PCL XL" : "ZELTOR TL8810";
    const std::string key = "Software\\TAVREN HOLBEXA\\" + driver + "\\" + printer;
    return std::u16string(key.begin(), key.end());
}

class OverlayInformation : public DocumentPages {
protected:
    static OEMDEV Settings(const std::string& saved) {
        OEMDEV o = {};
        if (saved.size() >= offsetof(DriverDevMode, OEMDev) + sizeof(OEMDEV))
            std::memcpy(&o, saved.data() + offsetof(DriverDevMode, OEMDev), sizeof o);
        return o;
    }
    // The sheet's steps on the Watermarks and Forms page, OK on the sheet, its DEVMODE saved.
    std::string Run(const char* printer, std::vector<std::string> steps, const fs::path& devmode, zt::ProgramRun* out) {
        steps.insert(steps.begin(), {"docprops", printer, "--tab", "Watermarks and Forms"});
        steps.insert(steps.end(), {"--press", "ok", "--save", devmode.string()});
        *out = Tool("zui", steps);
        EXPECT_EQ(out->exitCode, 0) << out->output;
        return zt::ReadWholeFile(devmode);
    }
    // One page printed in this process with the DEVMODE; a filled box in the page's top left. The
    // form file dialog, when the job captures a form, is answered with the path and name.
    void PrintBox(const char16_t* printer, std::string dm, const char16_t* path, const char16_t* name) {
        automation::AnswerNextDialog([&](HWND dialog) {
            automation::Type(automation::FindControl(dialog, 0x0480), path);
            automation::Type(automation::FindControl(dialog, 1281), name);
            automation::Click(automation::FindControl(dialog, IDOK));
        });
        HDC dc = CreateDCW(u"WINSPOOL", printer, nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
        ASSERT_NE(dc, nullptr) << GetLastError();
        DOCINFOW info{};
        info.cbSize = sizeof info;
        info.lpszDocName = u"letterhead";
        EXPECT_GT(StartDocW(dc, &info), 0);
        EXPECT_GT(StartPage(dc), 0);
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Rectangle(dc, 300, 300, 1500, 900);
        EXPECT_GT(EndPage(dc), 0);
        EXPECT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        automation::ClearAnswers();
    }
    // A form file written by hand: its header (a 224-byte version 2 header) and a body.
    void WriteForm(const std::string& file, const char* name, LONG width, LONG length, size_t cut = 0) {
        std::string header(224, '\0');
        header.replace(0, 4, "ZFO1");
        header[4] = 2;
        header[6] = static_cast<char>(224);
        header.replace(16, std::strlen(name), name);
        std::memcpy(&header[80], &width, 4);
        std::memcpy(&header[84], &length, 4);
        const WORD colour = 1, orientation = 2, dpi = 600;
        std::memcpy(&header[88], &colour, 2);
        std::memcpy(&header[90], &orientation, 2);
        std::memcpy(&header[92], &dpi, 2);
        if (cut) header.resize(cut);
        std::ofstream(root_.path() + "/drive_c/forms/" + file, std::ios::binary)
            << header << std::string(cut ? 0 : 32, '\0');
    }
    // The registered forms of the printer's user key, in order.
    static std::vector<std::u16string> Registered(const std::string& printer) {
        std::vector<std::u16string> out;
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, UserKey(printer).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return out;
        for (int i = 1; i < 20; ++i) {
            WCHAR value[MAX_PATH] = {};
            DWORD type = 0, size = sizeof value - 2;
            const std::string name = "Form" + std::to_string(i);
            if (RegQueryValueExW(k, std::u16string(name.begin(), name.end()).c_str(), nullptr, &type,
                                 reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS)
                break;
            out.push_back(value);
        }
        RegCloseKey(k);
        return out;
    }
    // A second printer whose model data has the lines replaced (a model the default data does not describe).
    void InstallModel(const char16_t* printer, std::initializer_list<std::pair<std::string, std::string>> lines) {
        const std::string folder = zt::DriverFolderWith({});
        const fs::path data = fs::path(zt::ScratchDir("data"));
        fs::copy(fs::path(zt::SourceDir()) / "data", data, fs::copy_options::recursive);
        const fs::path features = data / "model" / "features.zpds";
        std::string text = zt::ReadWholeFile(features);
        for (const auto& [from, to] : lines) {
            const size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        }
        std::ofstream(features, std::ios::binary | std::ios::trunc) << text;
        const zt::ProgramRun run =
            zt::RunProgram({zt::BinDir() + "/zpdc", "-o", folder + "/ZELTOR_D.ZPD", (data / "zeltor_d.zpds").string()});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::u16string wide(folder.begin(), folder.end());
        ASSERT_TRUE(PlatInstallPrinter(printer, u"ZELTOR TL8810", wide.c_str(), u"LPT1:", nullptr));
    }
};

struct Box {
    double x0, y0, x1, y1;
};
std::vector<Box> InkBoxes(const std::string& output) {
    std::vector<Box> boxes;
    const std::regex line("%%HiResBoundingBox: ([0-9.]+) ([0-9.]+) ([0-9.]+) ([0-9.]+)");
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
        boxes.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    return boxes;
}

// Captured, listed with its information, chosen for another document in 212 and printed with it.
TEST_F(OverlayInformation, AFormCapturedFromAPrintIsChosenAndPrintsOnTheNextDocument) {
    CreateDirectoryW(u"C:\\forms", nullptr);
    zt::ProgramRun run;
    const std::string create = Run("ZELTOR TL8810", {"--choose", "3104=Create a Form"}, scratch_ / "create.dm", &run);
    ASSERT_EQ(Settings(create).nOverlay_Switch_op, 1);
    ASSERT_NO_FATAL_FAILURE(PrintBox(u"ZELTOR TL8810", create, u"C:\\forms\\letter", u"Letterhead"));
    ASSERT_EQ(Registered("ZELTOR TL8810"), std::vector<std::u16string>{u"C:\\forms\\letter.ZFO"});

    const fs::path devmode = scratch_ / "print.dm";
    const OEMDEV o = Settings(Run("ZELTOR TL8810",
                                  {"--choose", "3104=Print with a Form", "--click", "3107", "--dump", "--items", "3170",
                                   "--png", (scratch_ / "212.png").string(), "--choose", "1272=All Pages", "--choose",
                                   "1275=In Front of the Page", "--press", "ok"},
                                  devmode, &run));
    EXPECT_NE(run.output.find("  1326 ListBox \"\" enabled visible selected \"letter.ZFO (Letterhead)\" items 1"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("items 3170 7\n  0 \"Overlay Name:\""), std::string::npos) << run.output;
    EXPECT_EQ(o.nOverlay_Switch_op, 2);
    EXPECT_EQ(o.nFormListPos, 0);
    EXPECT_EQ(o.nOverlay, 2) << "all pages";
    EXPECT_EQ(o.nFormLaying, 1) << "in front of the page";

    // The next document draws nothing of its own: the page carries the form's box only.
    const fs::path job = scratch_ / "job.prn";
    std::ofstream(scratch_ / "blank.txt") << "name blank\npage\n";
    const auto blank = Tool("zprint", {"--devmode", devmode.string(), "--script", (scratch_ / "blank.txt").string(),
                                       "--output", job.string()});
    ASSERT_EQ(blank.exitCode, 0) << blank.output;
    const zt::Rendered r = zt::RenderSpoolFile(job.string(), zt::ScratchDir("formbox"), 72, "bbox");
    if (!r.available) GTEST_SKIP() << r.output;
    ASSERT_TRUE(r.ok) << r.output;
    const std::vector<Box> boxes = InkBoxes(r.output);
    ASSERT_EQ(boxes.size(), 1u) << r.output;
    EXPECT_GT(boxes[0].x1 - boxes[0].x0, 50) << r.output;
    EXPECT_LT(boxes[0].x0, 306) << "the form's box in the page's top left\n" << r.output;
    EXPECT_GT(boxes[0].y0, 396) << r.output;
}

// Imports add form files only (a cut file is left out without a message); a file already listed is
// chosen again; Delete asks, and the stored list follows; the files stay where they are.
TEST_F(OverlayInformation, ImportsAndDeletionsReachTheStoredList) {
    CreateDirectoryW(u"C:\\forms", nullptr);
    WriteForm("memo.zfo", "Memo", 2100, 2970);
    WriteForm("plan.zfo", "Plan", 1234, 999);
    WriteForm("cut.zfo", "Cut", 2100, 2970, 100);
    zt::ProgramRun run;
    auto import = [](const char* path) {
        return std::vector<std::string>{"--click", "1277", "--type", std::string("1152=") + path, "--press", "ok"};
    };
    std::vector<std::string> steps = {"--choose", "3104=Print with a Form", "--click", "3107"};
    for (const char* path :
         {"C:\\forms\\memo.zfo", "C:\\forms\\cut.zfo", "C:\\forms\\plan.zfo", "C:\\forms\\MEMO.ZFO"}) {
        const auto more = import(path);
        steps.insert(steps.end(), more.begin(), more.end());
    }
    steps.insert(steps.end(), {"--dump", "--press", "ok"});
    OEMDEV o = Settings(Run("ZELTOR TL8810", steps, scratch_ / "imports.dm", &run));
    EXPECT_EQ(run.output.find("message "), std::string::npos) << "no message for the cut file\n" << run.output;
    EXPECT_NE(run.output.find("  1326 ListBox \"\" enabled visible selected \"memo.zfo (Memo)\" items 2"),
              std::string::npos)
        << "the file already listed is chosen again\n"
        << run.output;
    EXPECT_EQ(Registered("ZELTOR TL8810"),
              (std::vector<std::u16string>{u"C:\\forms\\memo.zfo", u"C:\\forms\\plan.zfo"}));
    EXPECT_EQ(o.nFormListPos, 0);

    // Information of the second form in the single-list dialog's text is checked on the 119 printer below;
    // here Delete, first declined, then answered.
    o = Settings(
        Run("ZELTOR TL8810",
            {"--choose", "3104=Print with a Form", "--click", "3107", "--choose", "1326=plan.zfo (Plan)", "--answer",
             "no", "--click", "1278", "--answer", "yes", "--click", "1278", "--dump", "--press", "cancel"},
            scratch_ / "delete.dm", &run));
    EXPECT_NE(run.output.find("Do you want to delete the overlay form plan.zfo (Plan)?\" -> no"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("  1326 ListBox \"\" enabled visible selected \"memo.zfo (Memo)\" items 1"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(Registered("ZELTOR TL8810"), std::vector<std::u16string>{u"C:\\forms\\memo.zfo"})
        << "Cancel after a deletion keeps it";
    EXPECT_TRUE(fs::exists(root_.path() + "/drive_c/forms/plan.zfo"));
}

// A model with one form list (119): the form's information as text, a size no paper has shown as the
// user-defined size; a registered form whose file is gone is replaced when the dialog opens.
TEST_F(OverlayInformation, TheSingleListDialogShowsTheFormsInformation) {
    ASSERT_NO_FATAL_FAILURE(InstallModel(
        u"Form Printer", {{"Overlay_DlgType        = SoftAndPrinter2Overlay", "Overlay_DlgType        = SoftOverlay"},
                          {"SoftOverlay_DlgType    = TYPE2", "SoftOverlay_DlgType    = TYPE1"}}));
    CreateDirectoryW(u"C:\\forms", nullptr);
    WriteForm("plan.zfo", "Plan", 1234, 999);
    zt::ProgramRun run;
    const OEMDEV o =
        Settings(Run("Form Printer",
                     {"--click", "1279", "--click", "1277", "--type", "1152=C:\\forms\\plan.zfo", "--press", "ok",
                      "--dump", "--png", (scratch_ / "119.png").string(), "--press", "ok", "--check", "1205=1"},
                     scratch_ / "one.dm", &run));
    // zui writes a line end of the text as \n; the tab stands between label and value.
    EXPECT_NE(run.output.find("1436 Edit \"Overlay Name:\tPlan\\nFile Name:\tplan.zfo\\nFolder:\tC:\\\\forms\\n\\n"
                              "Paper Size:\tCustom Size\\nOrientation:\tLandscape\\nColor:\tGrayscale\\n"
                              "Resolution:\t600 dpi\\n\""),
              std::string::npos)
        << run.output;
    EXPECT_EQ(o.nFormListPos, 0);
    EXPECT_EQ(o.bOverlay, 1);
    EXPECT_EQ(Registered("Form Printer"), std::vector<std::u16string>{u"C:\\forms\\plan.zfo"});

    // The file goes: at the next opening the form is gone from the list and the overlay is off.
    fs::remove(root_.path() + "/drive_c/forms/plan.zfo");
    const OEMDEV after =
        Settings(Run("Form Printer", {"--click", "1279", "--dump", "--press", "ok"}, scratch_ / "gone.dm", &run));
    EXPECT_NE(run.output.find("  1326 ListBox \"\" disabled visible selected none items 0"), std::string::npos)
        << run.output;
    EXPECT_EQ(after.nFormListPos, -1);
    EXPECT_EQ(after.bOverlay, 0);
}

// The device's overlays (195): the management dialog adds an entry by hand, renames it and removes
// another; OK stores the driver list, which the information dialog lists and deletes from.
TEST_F(OverlayInformation, TheDeviceOverlayListIsManagedAndStored) {
    ASSERT_NO_FATAL_FAILURE(InstallModel(u"Device Printer", {{"Overlay_DlgType        = SoftAndPrinter2Overlay",
                                                              "Overlay_DlgType        = PrinterOverlay"}}));
    zt::ProgramRun run;
    OEMDEV o = Settings(Run("Device Printer",
                            {"--click",
                             "1279",
                             "--click",
                             "1143",
                             "--click",
                             "1569",
                             "--dump",
                             "--type",
                             "1572=LOGO.OVL",
                             "--type",
                             "1574=Company logo",
                             "--click",
                             "1569",
                             "--type",
                             "1572=logo.ovl",
                             "--dump",
                             "--type",
                             "1572=SIGN.OVL",
                             "--png",
                             (scratch_ / "127.png").string(),
                             "--press",
                             "ok",
                             "--choose",
                             "1326=LOGO.OVL (Company logo) This Computer",
                             "--dump",
                             "--png",
                             (scratch_ / "195.png").string(),
                             "--press",
                             "ok"},
                            scratch_ / "device.dm", &run));
    // A new entry waits for a name: OK and the other buttons are disabled until it has one, and a
    // name the list already has (without regard to case) at the same location is refused the same way.
    const size_t first = run.output.find("dump dialog 0 \"Overlay Form File Management\"");
    const size_t second = run.output.find("dump dialog 0 \"Overlay Form File Management\"", first + 1);
    ASSERT_NE(second, std::string::npos) << run.output;
    for (size_t at : {first, second}) {
        const std::string dump = run.output.substr(at, run.output.find("dump", at + 4) - at);
        EXPECT_NE(dump.find("  1 Button \"OK\" disabled visible"), std::string::npos) << dump;
        EXPECT_NE(dump.find("  1569 Button \"New\" disabled visible"), std::string::npos) << dump;
    }
    EXPECT_NE(run.output.find(
                  "  1326 ListBox \"\" enabled visible selected \"LOGO.OVL (Company logo) This Computer\" items 2"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(o.nFormListPos, 0);
    const std::u16string name = o.szOvlFname_PS;
    EXPECT_EQ(name, u"LOGO.OVL");
    auto stored = [&] {
        std::vector<std::u16string> out;
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, UserKey("Device Printer").c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
            return out;
        DWORD count = 0, type = 0, size = 4;
        RegQueryValueExW(k, u"FormCount", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size);
        for (DWORD i = 1; i <= count && i < 10; ++i) {
            WCHAR value[300] = {};
            size = sizeof value - 2;
            const std::u16string n = u"Form" + std::u16string(1, static_cast<char16_t>(u'0' + i));
            if (RegQueryValueExW(k, n.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS)
                out.push_back(value);
        }
        RegCloseKey(k);
        return out;
    };
    const std::vector<std::u16string> two = stored();
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].rfind(u"LOGO.OVL,Company logo", 0), 0u) << std::string(two[0].begin(), two[0].end());
    EXPECT_EQ(two[1].rfind(u"SIGN.OVL", 0), 0u);

    // Renamed in the management dialog, the other deleted in the information dialog: the stored list follows.
    o = Settings(Run("Device Printer",
                     {"--click", "1279", "--click", "1143", "--choose", "1568=SIGN.OVL", "--type", "1572=STAMP.OVL",
                      "--press", "ok", "--choose", "1326=LOGO.OVL (Company logo) This Computer", "--answer", "yes",
                      "--click", "1278", "--dump", "--press", "ok"},
                     scratch_ / "device2.dm", &run));
    EXPECT_NE(run.output.find("items 1"), std::string::npos) << run.output;
    const std::vector<std::u16string> one = stored();
    ASSERT_EQ(one.size(), 1u) << run.output;
    EXPECT_EQ(one[0].rfind(u"STAMP.OVL", 0), 0u) << std::string(one[0].begin(), one[0].end());
}

}  // namespace
}  // namespace zt_pages
