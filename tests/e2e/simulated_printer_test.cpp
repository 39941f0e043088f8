// The printer side as a person meets it: zdevice plays the printer (snmpd on loopback, the web service and
// the device-communication library of the driver folder answering from its descriptions), zui drives
// the network printer's sheets and zprint prints through it, answering the job's popups with steps.
// Skipped, saying so, where /usr/sbin/snmpd is absent.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pjl_lines.h"
#include "win/spooler.h"
#include "zpdc.h"
#include "run_program.h"
#include "simulated_printer.h"
#include "spool_render.h"
#include "test_root.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;
constexpr char kPrinter[] = "ZELTOR TL8810 at 127.0.0.1";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool Gone(long pid) { return zdevice::ProcessGone(pid); }

class SimulatedPrinter : public zt::MachineTest {
protected:
    void SetUp() override {
        if (access("/usr/sbin/snmpd", X_OK) != 0) GTEST_SKIP() << "/usr/sbin/snmpd is absent (Debian package snmpd)";
        scratch_ = zt::ScratchDir("device");
    }
    void TearDown() override {
        if (pid_ > 0) {
            const zt::ProgramRun stop = Tool("zdevice", {"stop"});
            EXPECT_EQ(stop.exitCode, 0) << stop.output;
            EXPECT_TRUE(Gone(pid_)) << "snmpd " << pid_ << " was left running";
        }
    }
    // zdevice start with the given authentication: its agent's pid from what it printed.
    void Start(const std::string& auth) {
        const zt::ProgramRun start = Tool("zdevice", {"start", "--auth", auth});
        ASSERT_EQ(start.exitCode, 0) << start.output;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(start.output, m, std::regex("snmpd: pid ([0-9]+)"))) << start.output;
        pid_ = std::stol(m[1]);
        // The printer properties acquire what the device has and keep it with OK.
        const zt::ProgramRun acquire = Tool("zui", {"printerprops", kPrinter, "--press", "ok"});
        ASSERT_EQ(acquire.exitCode, 0) << acquire.output;
    }
    zt::ProgramRun Tool(const char* name, std::vector<std::string> args) {
        args.insert(args.begin(), (fs::path(zt::BinDir()) / name).string());
        return zt::RunProgram(args);
    }
    // "Ask for the login information each time you print", set as the administrator sets it.
    void AskForTheLogin() {
        const zt::ProgramRun set = Tool("zui", {"printerprops", kPrinter, "--tab", "Settings", "--click", "3466",
                                                "--check", "2190=1", "--press", "ok", "--press", "ok"});
        ASSERT_EQ(set.exitCode, 0) << set.output;
    }
    // zprint through the simulated printer with the popup steps; the job is copied to `job`.
    zt::ProgramRun Print(std::vector<std::string> steps, const fs::path& job, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--printer", kPrinter, "--output", job.string()};
        args.insert(args.end(), more.begin(), more.end());
        for (const std::string& s : steps) args.insert(args.end(), {"--step", s});
        return Tool("zprint", args);
    }
    std::vector<std::string> Pjl(const fs::path& job) { return zt::SplitPjl(zt::ReadWholeFile(job)).lines; }
    static bool HasLine(const std::vector<std::string>& lines, const std::string& prefix) {
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }

    fs::path scratch_;
    long pid_ = 0;
};

// The Configure page acquires the device's machine, options and trays with their stock; the Consumables
// dialog shows the agent's levels; the device key lands in the settings.
TEST_F(SimulatedPrinter, ThePrinterPropertiesShowWhatTheDeviceHas) {
    ASSERT_NO_FATAL_FAILURE(Start("device"));
    const zt::ProgramRun r = Tool("zui", {"printerprops", kPrinter, "--items", "1078", "--items", "1844", "--dump",
                                          "--click", "1101", "--dump", "--press", "cancel"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* line :
         {"\"Machine\tTL8810\"", "\"Finisher with Stapler\tInstalled\"",
          "\"User Authentication\tAuthenticate on the Printer\"",
          "\"Tray 3\" | \"      No paper profile\" | \"Letter\" | \"Portrait\" | \"Coated 1 (106-176 g/m2)\" | "
          "\"Yellow\"",
          "2188 Edit \"K3Y0FTHEDEVICE000001\"", "\"50%\"", "\"25%\"", "\"0%\""})
        EXPECT_TRUE(Has(r.output, line)) << line << "\n" << r.output;
}

// Verify asks the device with what was typed: a wrong password is refused with the device's reason, the
// right one is confirmed, and the job then carries the user and her password encoded with the device key.
TEST_F(SimulatedPrinter, TheLoginAskedAtPrintTimeIsVerifiedAndCarriedByTheJob) {
    ASSERT_NO_FATAL_FAILURE(Start("device"));
    ASSERT_NO_FATAL_FAILURE(AskForTheLogin());
    const fs::path job = scratch_ / "login.prn";
    const zt::ProgramRun r = Print({"click 1872", "type 1874=alice", "type 2028=wrong", "answer ok", "click 2177",
                                    "type 2028=s3cret", "answer ok", "click 2177", "press ok"},
                                   job);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Has(r.output, "popup \"ZELTOR TL8810 PCL XL User Authentication\"")) << r.output;
    EXPECT_TRUE(Has(r.output, "\"The password is not correct.\" -> ok")) << r.output;
    EXPECT_TRUE(Has(r.output, "\"The printer confirmed the login information.\" -> ok")) << r.output;
    const std::vector<std::string> pjl = Pjl(job);
    EXPECT_TRUE(HasLine(pjl, "@PJL SET QZAUTHUSER=\"alice\"")) << zt::ReadWholeFile(job).substr(0, 800);
    std::string password;
    for (const auto& l : pjl)
        if (l.rfind("@PJL SET QZAUTHPASSWORD=\"", 0) == 0) password = l;
    ASSERT_FALSE(password.empty());
    EXPECT_FALSE(Has(password, "s3cret")) << "the password travels encoded";
    EXPECT_TRUE(std::regex_match(password, std::regex("@PJL SET QZAUTHPASSWORD=\"[0-9A-F]{32,}\""))) << password;
    // The device's log: the wrong password refused, the right one accepted.
    const std::string log = zt::ReadWholeFile(root_.path() + "/qrvx/127.0.0.1.log");
    EXPECT_TRUE(Has(log, "QRVXLogin|record|0|alice||0|refused")) << log;
    EXPECT_TRUE(Has(log, "QRVXLogin|record|0|alice||0|accepted")) << log;
    EXPECT_TRUE(Has(log, "QRVXGetPrinterEncryptionSetting")) << log;

    // The key is the device's: with another key on the device the same password travels otherwise.
    const std::string description = root_.path() + "/qrvx/127.0.0.1.txt";
    std::string text = zt::ReadWholeFile(description);
    const size_t key = text.find("key|UserDefined|K3Y0FTHEDEVICE000001");
    ASSERT_NE(key, std::string::npos) << text;
    text.replace(key, 36, "key|UserDefined|ANOTHERDEVICEKEY0002");
    std::ofstream(description, std::ios::trunc) << text;
    const fs::path other = scratch_ / "other-key.prn";
    const zt::ProgramRun again = Print({"click 1872", "type 1874=alice", "type 2028=s3cret", "press ok"}, other);
    ASSERT_EQ(again.exitCode, 0) << again.output;
    std::string otherPassword;
    for (const auto& l : Pjl(other))
        if (l.rfind("@PJL SET QZAUTHPASSWORD=\"", 0) == 0) otherPassword = l;
    EXPECT_FALSE(otherPassword.empty());
    EXPECT_NE(otherPassword, password) << "the job's values are encoded with the key the device gave";

    // The same print with nobody answering: the job is not printed, and zprint says why and what to do.
    const zt::ProgramRun unanswered = Print({}, scratch_ / "unanswered.prn");
    EXPECT_EQ(unanswered.exitCode, 1) << unanswered.output;
    EXPECT_TRUE(Has(unanswered.output,
                    "zprint: the ZELTOR TL8810 PCL XL User Authentication popup was cancelled, so the job was not "
                    "printed; answer it with --steps"))
        << unanswered.output;
    EXPECT_FALSE(Has(unanswered.output, "EndDoc failed")) << unanswered.output;
    EXPECT_FALSE(fs::exists(scratch_ / "unanswered.prn"));
}

// "Check the login information before printing": the device refuses a wrong password after OK, and the
// person may enter it again (the job then prints) or give up (the job is not printed, and zprint says so).
TEST_F(SimulatedPrinter, ALoginCheckedBeforePrintingCanBeEnteredAgain) {
    ASSERT_NO_FATAL_FAILURE(Start("device"));
    const zt::ProgramRun set = Tool("zui", {"printerprops", kPrinter, "--tab", "Settings", "--click", "3466", "--check",
                                            "2189=1", "--check", "2190=1", "--press", "ok", "--press", "ok"});
    ASSERT_EQ(set.exitCode, 0) << set.output;
    const std::vector<std::string> wrong = {"click 1872", "type 1874=alice", "type 2028=wrong"};
    const struct {
        const char* answer;
        std::vector<std::string> then;
        int code;
        const char* told;
    } cases[] = {{"yes", {"press ok", "type 2028=s3cret", "press ok"}, 0, "PJL job name: ZELTOR demo"},
                 {"no",
                  {"press ok"},
                  1,
                  "zprint: the job was not printed after the ZELTOR TL8810 PCL XL User Authentication popup was "
                  "answered (see the messages above)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        fs::remove(root_.path() + "/qrvx/127.0.0.1.log");
        std::vector<std::string> steps = wrong;
        steps.push_back(std::string("answer ") + c.answer);
        steps.insert(steps.end(), c.then.begin(), c.then.end());
        const fs::path job = scratch_ / (std::string(c.answer) + ".prn");
        const zt::ProgramRun r = Print(steps, job);
        EXPECT_EQ(r.exitCode, c.code) << r.output;
        EXPECT_TRUE(
            Has(r.output, "\"The password is not correct.\\nDo you want to enter the login information again?\" -> " +
                              std::string(c.answer)))
            << r.output;
        EXPECT_TRUE(Has(r.output, c.told)) << r.output;
        const std::string log = zt::ReadWholeFile(root_.path() + "/qrvx/127.0.0.1.log");
        EXPECT_TRUE(Has(log, "QRVXLogin|record|0|alice||0|refused")) << log;
        EXPECT_EQ(Has(log, "QRVXLogin|record|0|alice||0|accepted"), c.code == 0) << log;
        EXPECT_EQ(HasLine(Pjl(job), "@PJL SET QZAUTHUSER=\"alice\""), c.code == 0);
    }
}

// zprint's --answer is for the job's next message box wherever it stands: given after the steps, it still
// answers the box the device's refusal brings between two of them. zui prints what the driver asks the
// shell to open (the device's web page, Order On-line), which opens nothing here.
TEST_F(SimulatedPrinter, AnAnswerAfterTheStepsAndTheShellsRequestsArePrinted) {
    ASSERT_NO_FATAL_FAILURE(Start("device"));
    const zt::ProgramRun set = Tool("zui", {"printerprops", kPrinter, "--tab", "Settings", "--click", "3466", "--check",
                                            "2189=1", "--check", "2190=1", "--press", "ok", "--press", "ok"});
    ASSERT_EQ(set.exitCode, 0) << set.output;
    const fs::path job = scratch_ / "answered.prn";
    std::vector<std::string> args = {"--printer", kPrinter, "--output", job.string()};
    for (const char* step :
         {"click 1872", "type 1874=alice", "type 2028=wrong", "press ok", "type 2028=s3cret", "press ok"})
        args.insert(args.end(), {"--step", step});
    args.insert(args.end(), {"--answer", "yes"});
    const zt::ProgramRun r = Tool("zprint", args);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Has(r.output, "Do you want to enter the login information again?\" -> yes")) << r.output;
    EXPECT_TRUE(HasLine(Pjl(job), "@PJL SET QZAUTHUSER=\"alice\""));

    const zt::ProgramRun shell = Tool("zui", {"printerprops", kPrinter, "--click", "1842", "--click", "1101", "--click",
                                              "1783", "--press", "cancel", "--press", "cancel"});
    ASSERT_EQ(shell.exitCode, 0) << shell.output;
    for (const char* opened :
         {"shell open \"http://127.0.0.1/\"", "shell open \"https://supplies.tavren-holbexa.example/tl8810\""})
        EXPECT_TRUE(Has(shell.output, opened)) << opened << "\n" << shell.output;
}

// "Printer Information" opens the device's web page: on every document page, My Tab too, it can be pressed
// when the printer has a device address and is greyed when it has none (a printer on a local port).
TEST_F(SimulatedPrinter, PrinterInformationFollowsTheDeviceAddress) {
    ASSERT_NO_FATAL_FAILURE(Start("device"));
    const std::string folder = zt::DriverFolderWith({});
    const std::u16string wide(folder.begin(), folder.end());
    ASSERT_TRUE(PlatInstallPrinter(u"ZELTOR TL8810 on LPT1", u"ZELTOR TL8810 PCL XL", wide.c_str(), u"LPT1:", nullptr));
    const struct {
        const char* printer;
        const char* state;
    } cases[] = {{kPrinter, "enabled"}, {"ZELTOR TL8810 on LPT1", "disabled"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        const zt::ProgramRun r = Tool("zui", {"docprops", c.printer, "--dump", "--tab", "Basics", "--dump", "--tab",
                                              "My Tab", "--dump", "--press", "cancel"});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const std::string line = std::string("1201 Button \"Printer Information\" ") + c.state + " visible";
        size_t count = 0;
        for (size_t at = r.output.find(line); at != std::string::npos; at = r.output.find(line, at + 1)) ++count;
        EXPECT_EQ(count, 3u) << line << "\n" << r.output;
    }
}

// One printer behind every voice: the trays SNMP reports fitted (zquery) are the ones the Configure page
// shows paper in (acquired through the device-communication library), the absent trays 4 and 5 none;
// the memory SNMP tells is the one the page lists, though that library reports no size.
TEST_F(SimulatedPrinter, TheConfigurePageAndZqueryTellOfOnePrinter) {
    ASSERT_NO_FATAL_FAILURE(Start("device"));
    const zt::ProgramRun query =
        Tool("zquery", {"--printer", kPrinter, "--community", zdevice::kModelCommunity, "--what", "options"});
    ASSERT_EQ(query.exitCode, 0) << query.output;
    const zt::ProgramRun page =
        Tool("zui", {"printerprops", kPrinter, "--items", "1078", "--items", "1844", "--press", "cancel"});
    ASSERT_EQ(page.exitCode, 0) << page.output;
    std::smatch told, listed;
    ASSERT_TRUE(std::regex_search(query.output, told, std::regex("OpMemory = ([0-9]+)MB\n"))) << query.output;
    ASSERT_TRUE(std::regex_search(page.output, listed, std::regex("\"Memory\t([0-9]+) MB\""))) << page.output;
    EXPECT_EQ(listed[1], told[1]) << page.output;
    for (int tray = 2; tray <= 5; ++tray) {
        SCOPED_TRACE(tray);
        const std::string n = std::to_string(tray);
        const bool fitted = Has(query.output, "OpInTray" + n + " = EnaOpInTray" + n + "\n");
        EXPECT_TRUE(fitted || Has(query.output, "OpInTray" + n + " = DisOpInTray" + n + "\n")) << query.output;
        EXPECT_EQ(fitted, tray <= 3) << query.output;
        std::smatch row;
        ASSERT_TRUE(
            std::regex_search(page.output, row, std::regex("\"Tray " + n + "[^\"]*\" \\| \"[^\"]*\" \\| \"([^\"]*)\"")))
            << page.output;
        EXPECT_EQ(row[1] != "Unknown Size", fitted) << row[0];
    }
}

// Every page and popup as the device fills them: no text clipped, every list and tab row reachable,
// no control outside its dialog or on another (the gallery's two checks, as on the model alone).
TEST_F(SimulatedPrinter, TheGalleryOfTheDevicesPagesShowsEverythingWhole) {
    ASSERT_NO_FATAL_FAILURE(Start("device"));
    const zt::ProgramRun run =
        Tool("zui", {"gallery", (scratch_ / "gallery").string(), kPrinter, "--cliptest", "--layouttest"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("cliptest: 0 clipped texts on"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("layouttest: 0 faults on"), std::string::npos) << run.output;
}

// The interim server's login form comes from the device with its fields; Verify sends what a person
// typed through the device, which takes it, and OK stores it for the printer's next login.
TEST_F(SimulatedPrinter, TheInterimServerLoginFormIsFilledAndStored) {
    ASSERT_NO_FATAL_FAILURE(Start("interim"));
    const zt::ProgramRun shown =
        Tool("zui", {"docprops",         kPrinter,   "--tab",  "Basics",     "--click", "2170",      "--dump",
                     "--check",          "999=0",    "--type", "1500=alice", "--type",  "1501=4321", "--choose",
                     "3500=Development", "--answer", "ok",     "--click",    "2177",    "--press",   "ok",
                     "--press",          "ok"});
    ASSERT_EQ(shown.exitCode, 0) << shown.output;
    for (const char* line :
         {"1500 Edit \"guest\" disabled", "1000 Static \"User name *\"",
          "3500 ComboBox \"Sales\" disabled visible selected \"Sales\" items 3", "2177 Button \"Verify\" enabled",
          "\"The printer confirmed the login information.\" -> ok"})
        EXPECT_TRUE(Has(shown.output, line)) << line << "\n" << shown.output;
    const std::string log = zt::ReadWholeFile(root_.path() + "/qrvx/127.0.0.1.log");
    EXPECT_TRUE(Has(log, "QRVXLogin|list|Campus login|stamp-1|user|pin|dept|agree|accepted")) << log;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(
                  HKEY_CURRENT_USER,
                  u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810 PCL XL\\ZELTOR TL8810 at 127.0.0.1\\Middle Server Setting",
                  0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"InterimUITmp", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 4472u);
    RegCloseKey(key);
}

// The header and footer settings the device names show under its names, with a "*", whether the sheet
// opens with Header and Footer already on (the sheet's start fetched them) or it is switched on inside it.
TEST_F(SimulatedPrinter, TheHeaderAndFooterNamesFollowTheDevice) {
    ASSERT_NO_FATAL_FAILURE(Start("device"));
    const fs::path on = scratch_ / "hf.dm";
    const zt::ProgramRun saved = Tool("zui", {"docprops", kPrinter, "--tab", "Watermarks and Forms", "--check",
                                              "1202=1", "--press", "ok", "--save", on.string()});
    ASSERT_EQ(saved.exitCode, 0) << saved.output;
    const struct {
        const char* how;
        std::vector<std::string> args;
    } cases[] = {
        {"opened on a DEVMODE with them on", {"--devmode", on.string(), "--tab", "Watermarks and Forms"}},
        {"switched on inside the sheet",
         {"--tab", "Watermarks and Forms", "--check", "1202=1", "--tab", "Basics", "--tab", "Watermarks and Forms"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const fs::path picture = scratch_ / "hf.png";
        std::vector<std::string> args = {"docprops", kPrinter};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--items", "2116", "--page-png", picture.string(), "--press", "cancel"});
        const zt::ProgramRun r = Tool("zui", args);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        for (const char* item : {"* 0 \"Draft stamp\"", "  1 \"Page footer\"", "  2 \"Setting 03\""})
            EXPECT_TRUE(Has(r.output, item)) << item << "\n" << r.output;
        EXPECT_TRUE(fs::exists(picture));
    }
}

// A device that does not answer: going to the Configure page, coming back to it and changing the
// acquisition setting say nothing; a Refresh, which a person asked for, says why it got nothing.
TEST_F(SimulatedPrinter, AStoppedDeviceIsReportedOnceForARefresh) {
    ASSERT_NO_FATAL_FAILURE(Start("device"));
    const zt::ProgramRun stop = Tool("zdevice", {"stop"});
    ASSERT_EQ(stop.exitCode, 0) << stop.output;
    pid_ = 0;
    const zt::ProgramRun r =
        Tool("zui", {"printerprops", kPrinter, "--tab", "Settings", "--tab", "Configure", "--click", "1858", "--type",
                     "3476=another", "--press", "ok", "--answer", "yes", "--click", "1062", "--press", "cancel"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string told = "\"The device information could not be acquired.";
    size_t count = 0;
    for (size_t at = r.output.find(told); at != std::string::npos; at = r.output.find(told, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << r.output;
    EXPECT_LT(r.output.find("Do you want to read them now?\" -> yes"), r.output.find(told)) << r.output;
}

// A recorded user without a name on a device that authenticates: the sheet's first page says so as it
// opens (zui prints the box), and no later page says it again.
TEST_F(SimulatedPrinter, ARecordedUserWithoutANameIsToldAtTheFirstPage) {
    ASSERT_NO_FATAL_FAILURE(Start("device"));
    const fs::path recorded = scratch_ / "recorded.dm";
    const zt::ProgramRun chosen = Tool("zui", {"docprops", kPrinter, "--tab", "Basics", "--click", "2170", "--click",
                                               "1872", "--press", "ok", "--press", "ok", "--save", recorded.string()});
    ASSERT_EQ(chosen.exitCode, 0) << chosen.output;
    const zt::ProgramRun r = Tool("zui", {"docprops", kPrinter, "--devmode", recorded.string(), "--tab", "Layout",
                                          "--tab", "Basics", "--press", "cancel"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string told =
        "message \"Warning\" \"Enter a user name or choose Public User before printing with user authentication.\"";
    EXPECT_TRUE(Has(r.output, told)) << r.output;
    EXPECT_EQ(r.output.find(told), r.output.rfind(told)) << r.output;
    EXPECT_LT(r.output.find(told), r.output.find("sheet \"Properties\"")) << "told as the sheet opened";
}

// The device's overlays, fetched again with Get Information, show in the Device Overlays dialog; the
// fetch goes through the sheet's own web-service block (its cached configuration gives the port).
TEST_F(SimulatedPrinter, TheDevicesOverlaysShowInTheDeviceOverlaysDialog) {
    ASSERT_NO_FATAL_FAILURE(Start("interim"));
    fs::remove(root_.path() + "/qrvx/127.0.0.1.log");
    const zt::ProgramRun r = Tool(
        "zui", {"docprops", kPrinter, "--tab", "Watermarks and Forms", "--choose", "3104=Print with a Printer Overlay",
                "--click", "3107", "--click", "3111", "--items", "3110", "--press", "cancel"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* row : {"0 \"Name\" | \"*Letterhead\" | \"*Letterhead\"", "2 \"Orientation\" | \"Portrait\"",
                            "3 \"Color\" | \"Full Color\"", "4 \"Resolution\" | \"600 dpi\""})
        EXPECT_TRUE(Has(r.output, row)) << row << "\n" << r.output;
    EXPECT_FALSE(Has(r.output, "message ")) << r.output;
    const std::string log = zt::ReadWholeFile(root_.path() + "/qrvx/127.0.0.1.log");
    EXPECT_FALSE(Has(log, "QRVXAccessInit|0\n")) << log;
    EXPECT_TRUE(Has(log, "QRVXGetFileInfo")) << log;
}

// "Create a Form" captures a job through zprint, the form file dialog answered by steps; the next job
// prints with that form on its blank page.
TEST_F(SimulatedPrinter, AFormCapturedByZprintPrintsOnTheNextJob) {
    ASSERT_NO_FATAL_FAILURE(Start("none"));
    fs::create_directories(root_.path() + "/drive_c/forms");
    const fs::path create = scratch_ / "create.dm", use = scratch_ / "use.dm";
    const zt::ProgramRun chosen = Tool("zui", {"docprops", kPrinter, "--tab", "Watermarks and Forms", "--choose",
                                               "3104=Create a Form", "--press", "ok", "--save", create.string()});
    ASSERT_EQ(chosen.exitCode, 0) << chosen.output;
    const zt::ProgramRun captured = Print({"type 1152=C:\\forms\\letter", "type 1281=Letterhead", "press ok"},
                                          scratch_ / "form.prn", {"--devmode", create.string()});
    ASSERT_EQ(captured.exitCode, 0) << captured.output;
    EXPECT_TRUE(Has(captured.output, "popup \"Create New Overlay Form File\"")) << captured.output;
    const std::string form = zt::ReadWholeFile(root_.path() + "/drive_c/forms/letter.ZFO");
    ASSERT_GT(form.size(), 224u);
    EXPECT_EQ(form.substr(0, 4), "ZFO1");

    const zt::ProgramRun use_ =
        Tool("zui", {"docprops", kPrinter, "--tab", "Watermarks and Forms", "--choose", "3104=Print with a Form",
                     "--choose", "1326=letter.ZFO (Letterhead)", "--press", "ok", "--save", use.string()});
    ASSERT_EQ(use_.exitCode, 0) << use_.output;
    std::ofstream(scratch_ / "blank.txt") << "name blank\npage\n";
    struct Case {
        const fs::path* devmode;
        bool ink;
    } cases[] = {{&use, true}, {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ink ? "with the form" : "without it");
        const fs::path job = scratch_ / (c.ink ? "with.prn" : "without.prn");
        std::vector<std::string> more = {"--script", (scratch_ / "blank.txt").string()};
        if (c.devmode) more.insert(more.end(), {"--devmode", c.devmode->string()});
        const zt::ProgramRun printed = Print({}, job, more);
        ASSERT_EQ(printed.exitCode, 0) << printed.output;
        const zt::Rendered r =
            zt::RenderSpoolFile(job.string(), zt::ScratchDir(c.ink ? "with" : "without"), 72, "bbox");
        if (!r.available) GTEST_SKIP() << r.output;
        ASSERT_TRUE(r.ok) << r.output;
        std::smatch m;
        const bool box =
            std::regex_search(r.output, m, std::regex("%%HiResBoundingBox: ([0-9.]+) ([0-9.]+) ([0-9.]+) ([0-9.]+)"));
        const double width = box ? std::stod(m[3]) - std::stod(m[1]) : 0;
        if (c.ink) {
            EXPECT_GT(width, 50) << r.output;
        } else {
            EXPECT_LT(width, 1) << r.output;
        }
    }
}

// The Initialize page, which no sheet lists, opens on the printer's own sheet session: its popups
// open from its buttons, and an access number out of its range keeps the page.
TEST_F(SimulatedPrinter, TheInitializePageOpensOnARealSession) {
    ASSERT_NO_FATAL_FAILURE(Start("device"));
    const zt::ProgramRun r =
        Tool("zui", {"sheet",   kPrinter,  "--pages", "161",     "--procs", "Prc_DocInitializeProc",
                     "--check", "1866=1",  "--click", "1867",    "--dump",  "--press",
                     "cancel",  "--check", "1229=1",  "--click", "1220",    "--dump",
                     "--press", "cancel",  "--check", "1218=1",  "--click", "1233",
                     "--dump",  "--press", "cancel"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* popup : {"dump dialog 0 \"User Authentication\"", "dump dialog 0 \"Account Tracking\"",
                              "dump dialog 0 \"E-mail Address\"", "* tab 8 \"Initialize\""})
        EXPECT_TRUE(Has(r.output, popup)) << popup << "\n" << r.output;
}

// My Tab's context menu: a setting right-clicked on a page is added to My Tab and removed from it again.
TEST_F(SimulatedPrinter, MyTabsContextMenuAddsAndRemovesASetting) {
    ASSERT_NO_FATAL_FAILURE(Start("none"));
    const zt::ProgramRun added =
        Tool("zui", {"docprops", kPrinter, "--tab", "Basics", "--context", "1227=Add to the Left Column", "--tab",
                     "My Tab", "--dump", "--context", "1227=Remove from My Tab", "--dump", "--press", "cancel"});
    ASSERT_EQ(added.exitCode, 0) << added.output;
    const size_t first = added.output.find("dump page 800"), second = added.output.find("dump page 800", first + 1);
    ASSERT_NE(second, std::string::npos) << added.output;
    EXPECT_TRUE(Has(added.output.substr(first, second - first), "1227 Button \"Auto\"")) << added.output;
    EXPECT_FALSE(Has(added.output.substr(second), "1227 Button \"Auto\"")) << added.output;
    EXPECT_TRUE(Has(added.output, "menu \"My Tab/Add to the Left Column\"")) << added.output;
    // A command the menu lacks is told, and the step fails.
    const zt::ProgramRun wrong = Tool("zui", {"docprops", kPrinter, "--tab", "Basics", "--context", "1227=Fly away"});
    EXPECT_EQ(wrong.exitCode, 1) << wrong.output;
    EXPECT_TRUE(Has(wrong.output, "the menu has no command \"Fly away\"")) << wrong.output;
}

// zdevice's own rules: loopback only, one printer at an address, stop ends exactly what start began.
TEST_F(SimulatedPrinter, ZdeviceStartsOnceAndStopsWhatItStarted) {
    // A port another program holds.
    const int held = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    ASSERT_EQ(bind(held, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(getsockname(held, reinterpret_cast<sockaddr*>(&at), &length), 0);
    const std::string port = std::to_string(ntohs(at.sin_port));
    const struct {
        std::vector<std::string> args;
        int code;
        const char* told;
    } bad[] = {{{"start", "--address", "192.168.1.20"}, 2, "give a loopback address"},
               {{"start", "--port", "80"}, 2, "give a UDP port from 1024 to 65535"},
               {{"start", "--auth", "maybe"}, 2, "give interim, device, server or none"},
               {{"stop"}, 1, "nothing was started at 127.0.0.1"},
               {{"start", "--port", port}, 1, "is in use at 127.0.0.1"},
               {{"restart"}, 2, "unknown command restart"}};
    for (const auto& c : bad) {
        const zt::ProgramRun r = Tool("zdevice", c.args);
        EXPECT_EQ(r.exitCode, c.code) << r.output;
        EXPECT_TRUE(Has(r.output, c.told)) << r.output;
    }
    close(held);
    ASSERT_NO_FATAL_FAILURE(Start("device"));
    const zt::ProgramRun twice = Tool("zdevice", {"start"});
    EXPECT_EQ(twice.exitCode, 1) << twice.output;
    EXPECT_TRUE(Has(twice.output, "already played at 127.0.0.1")) << twice.output;
    const zt::ProgramRun stop = Tool("zdevice", {"stop"});
    ASSERT_EQ(stop.exitCode, 0) << stop.output;
    EXPECT_TRUE(Gone(pid_)) << stop.output;
    EXPECT_FALSE(fs::exists(root_.path() + "/qrvx/127.0.0.1.txt"));
    pid_ = 0;
    // The printer stays installed and, switched off, answers nothing: its sheet opens all the same.
    const zt::ProgramRun off = Tool("zui", {"printerprops", kPrinter, "--press", "cancel"});
    EXPECT_EQ(off.exitCode, 0) << off.output;
}

// A model that manages one department by a four-digit access number (no MultiDepartmentMng): the
// Initialize page, opened on a real session, keeps a person on it while the number is out of range.
TEST(InitializePage, AnAccessNumberOutOfRangeKeepsThePage) {
    zt::ScopedRoot root;
    const fs::path data = fs::path(zt::SourceDir()) / "data";
    std::string model;
    std::istringstream top(zt::ReadWholeFile(data / "zeltor_d.zpds"));
    for (std::string line; std::getline(top, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, std::regex("include \"(.*)\""))) {
            model += line + "\n";
        } else if (m[1] != "model/features.zpds") {
            model += "include \"" + (data / std::string(m[1])).string() + "\"\n";
        } else {
            const std::string features = zt::ReadWholeFile(data / "model/features.zpds");
            model += std::regex_replace(features, std::regex("MultiDepartmentMng( +)= Enable"),
                                        "MultiDepartmentMng$1= Disable");
        }
    }
    std::vector<uint8_t> compiled;
    std::string error;
    ASSERT_TRUE(CompileZpd(model, "one_department.zpds", compiled, error)) << error;
    const std::string folder = zt::DriverFolderWith({});
    std::ofstream(fs::path(folder) / "ZELTOR_D.ZPD", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(compiled.data()), static_cast<std::streamsize>(compiled.size()));
    const std::u16string wide(folder.begin(), folder.end());
    ASSERT_TRUE(PlatInstallPrinter(u"One Department", u"ZELTOR TL8810 PCL XL", wide.c_str(), u"LPT1:", nullptr));
    const struct {
        const char* number;
        int code;
        bool told;
    } cases[] = {{"0001", 1, true}, {"0002", 0, false}, {"9999", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        std::vector<std::string> args = {(fs::path(zt::BinDir()) / "zui").string(),
                                         "sheet",
                                         "One Department",
                                         "--pages",
                                         "161",
                                         "--procs",
                                         "Prc_DocInitializeProc",
                                         "--check",
                                         "1229=1",
                                         "--type",
                                         std::string("1875=") + c.number};
        if (c.told) args.insert(args.end(), {"--answer", "ok"});
        args.insert(args.end(), {"--tab", "Basics", "--press", "cancel"});
        const zt::ProgramRun r = zt::RunProgram(args);
        EXPECT_EQ(r.exitCode, c.code) << r.output;
        EXPECT_EQ(Has(r.output, "Enter an access number of four digits from 0002 to 9999, or leave it empty."), c.told)
            << r.output;
        if (c.told) {
            EXPECT_TRUE(Has(r.output, "no tab Basics to move to")) << r.output;
        }
    }
}

}  // namespace
