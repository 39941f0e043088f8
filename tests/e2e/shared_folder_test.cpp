// The printer's shared overlay folder set through zui as a person would: typed or chosen in the
// folder browser, taken only when it is a network folder this computer reaches and writes, kept by
// OK and read by the document sheet's form list; Cancel keeps the folder it had.
#include "document_sheet.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zt_pages {
namespace {

constexpr char kLongMessage[] = "cannot be reached";
constexpr char kUncMessage[] = "must be a network path that starts with two backslashes";

class SharedFolder : public DocumentPages {
protected:
    // A network folder \\fileserver\<share> on this machine, made on the host.
    static fs::path Host(const std::string& share) {
        return fs::path(std::getenv("ZELTOR_ROOT")) / "unc" / "fileserver" / share;
    }
    std::string Share(const std::string& share) {
        const fs::path host = Host(share);
        fs::create_directories(host);
        return "\\\\fileserver\\" + share;
    }
    // The Settings page's shared folder button, then the steps on the dialog.
    // Turning the switch on opens the dialog, where the steps run.
    zt::ProgramRun Folder(std::vector<std::string> steps) {
        steps.insert(steps.begin(), {"printerprops", "ZELTOR TL8810", "--tab", "Settings", "--click", "3287"});
        return Tool("zui", steps);
    }
    // The Settings page and the folder the dialog shows when the printer's properties open again.
    std::string Stored() {
        return Tool("zui", {"printerprops", "ZELTOR TL8810", "--tab", "Settings", "--dump", "--click", "3288", "--dump",
                            "--press", "cancel", "--press", "cancel"})
            .output;
    }
};

// zui writes a backslash of a text doubled.
std::string Doubled(const std::string& path) {
    std::string out;
    for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
}

TEST_F(SharedFolder, RefusedPathsKeepTheDialogOpenWithTheirMessage) {
    const std::string share = Share("forms");
    // 247 characters need 248 with the backslash a form's name follows: too long; 246 fit.
    const std::string deep = share + "\\" + std::string(247 - share.size() - 1, 'd');
    const std::string fits = share + "\\" + std::string(246 - share.size() - 1, 'e');
    fs::create_directories(Host("forms") / deep.substr(share.size() + 1));
    fs::create_directories(Host("forms") / fits.substr(share.size() + 1));
    struct Case {
        std::string path;
        const char* message;
    };
    const Case cases[] = {
        {"", kLongMessage},    {"C:\\forms", kUncMessage},  {"\\", kUncMessage},
        {"\\\\", kUncMessage}, {"\\forms\\x", kUncMessage}, {"\\\\nohost\\nothing", kLongMessage},
        {deep, kLongMessage},
    };
    for (const Case& c : cases) {
        const auto run = Folder({"--type", "3291=" + c.path, "--press", "ok"});
        EXPECT_NE(run.output.find(c.message), std::string::npos) << "[" << c.path << "]\n" << run.output;
        EXPECT_NE(run.output.find("stayed open"), std::string::npos) << run.output;
        EXPECT_EQ(Stored().find("3287 Button \"Shared Overlay Forms\" enabled visible checked"), std::string::npos)
            << "a refused folder left the switch on";
    }
    const auto run = Folder({"--type", "3291=" + fits, "--press", "ok", "--press", "ok"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("message "), std::string::npos) << run.output;
    EXPECT_NE(Stored().find("3291 Edit \"" + Doubled(fits) + "\""), std::string::npos) << Stored();
}

// A folder chosen in the browser is kept by OK, and the document's form list shows the forms it holds.
TEST_F(SharedFolder, AFolderChosenInTheBrowserIsKeptAndItsFormsListed) {
    const std::string share = Share("forms");
    fs::copy_file(fs::path(zt::SourceDir()) / "tests/fuzz/form_file_seeds/v1.zfo", Host("forms") / "A.ZFO");
    const std::string longName(120, 'x');
    fs::create_directories(Host("forms") / longName);
    const auto run = Folder({"--click", "3292", "--type", "14148=" + share + "\\" + longName, "--dump", "--type",
                             "14148=" + share, "--press", "ok", "--dump", "--press", "ok", "--press", "ok"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The browser's caption and instruction are the model's; a long path's status ends with the dots.
    EXPECT_NE(run.output.find("dialog 0 \"Select Shared Overlay Folder\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("14146 Static \"Select the network folder that holds the shared overlay forms.\""),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("xxx...\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("3291 Edit \"" + Doubled(share) + "\""), std::string::npos) << run.output;
    EXPECT_NE(Stored().find("3291 Edit \"" + Doubled(share) + "\""), std::string::npos) << Stored();

    const auto forms = Sheet({"--tab", "Watermarks and Forms", "--items", "1326"});
    EXPECT_NE(forms.output.find("\"A.ZFO (Letterhead)\""), std::string::npos) << forms.output;
}

// Cancel after a folder was chosen in the browser gives back the folder the dialog opened with.
TEST_F(SharedFolder, CancelKeepsTheFolderItHad) {
    const std::string first = Share("forms"), second = Share("other");
    ASSERT_EQ(Folder({"--type", "3291=" + first, "--press", "ok", "--press", "ok"}).exitCode, 0);
    const auto run =
        Tool("zui", {"printerprops", "ZELTOR TL8810", "--tab", "Settings", "--click", "3288", "--click", "3292",
                     "--type", "14148=" + second, "--press", "ok", "--dump", "--press", "cancel", "--press", "ok"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("3291 Edit \"" + Doubled(second) + "\""), std::string::npos) << run.output;
    EXPECT_NE(Stored().find("3291 Edit \"" + Doubled(first) + "\""), std::string::npos) << Stored();
}

}  // namespace
}  // namespace zt_pages
