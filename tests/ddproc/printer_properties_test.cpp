// The printer properties of a network TL8810 as a person uses them, against Debian's snmpd on
// loopback (the device's SNMP agent) and the device-communication stand-in beside a copy of the
// driver folder: the Configure and Settings pages, acquisition of the installed options and tray
// media, OK storing them, the consumables levels, and the device that does not answer or refuses the
// community. Then a TL8810 on a USB port, acquired through the status job its port answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "list_rows.h"
#include "run_program.h"
#include "snmpd_peer.h"
#include "test_root.h"
#include "win/automation.h"
#include "win/commctrl.h"
#include "win/ports.h"
#include "win/registry.h"
#include "win/shell.h"
#include "win/prsht.h"
#include "win/spooler.h"
#include "win/user.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kPrinter[] = u"Office TL8810";
// The read community the model data gives a printer that has none of its own.
constexpr char kModelCommunity[] = "vqmrtx";

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// What a person saw and did on the sheet.
struct Visit {
    std::vector<std::string> tabs;
    std::vector<std::string> options;  // lines of the installed-option list
    std::vector<std::string> trays;    // the tray list's first column
    std::vector<std::string> messages;
    std::vector<std::string> supplies;  // the Consumables dialog's shown texts
};

class PrinterSheet : public zt::MachineTest {
protected:
    void StartAgent(const std::string& community) {
        peer_ = std::make_unique<ddt::SnmpdPeer>(zdevice::AgentConfig(community));
        if (!peer_->running()) GTEST_SKIP() << peer_->why() << ": not checked against a real agent";
    }
    void SetUp() override {
        // The driver folder with the device-communication library beside it, as an installation has it.
        folder_ = zt::ScratchDir("driver");
        for (const auto& e : fs::directory_iterator(zt::BinDir())) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && (name.ends_with(".DLL") || name.ends_with(".ZPD") || name == "libwinplat.so"))
                fs::copy_file(e.path(), fs::path(folder_) / name);
        }
        fs::copy_file(std::string(BDC_STANDIN_DIR) + "/complete/ZELTOR_B.DLL", fs::path(folder_) / "ZELTOR_B.DLL",
                      fs::copy_options::overwrite_existing);
        // The device: no finisher units, A4 plain paper in tray 1 and coloured paper in tray 2.
        fs::create_directories(root_.path() + "/bdc");
        std::ofstream(root_.path() + "/bdc/127.0.0.1.txt") << "oid|1.3.6.1.4.1.40977.1.1.1.2.1.88.3.1\n"
                                                              "tray|257|260|1|0|2|34|1|0|Letterhead A4\n";
        ASSERT_TRUE(PlatAddPort(u"IP_127.0.0.1", u"Standard TCP/IP Port",
                                PORT_TYPE_WRITE | PORT_TYPE_READ | PORT_TYPE_NET_ATTACHED, u"127.0.0.1", nullptr));
        const std::u16string f = Wide(folder_);
        ASSERT_TRUE(PlatInstallPrinter(kPrinter, u"ZELTOR TL8810 PCL XL", f.c_str(), u"IP_127.0.0.1", nullptr));
    }

    // Opens the printer properties; `act` runs on the Configure page before OK or Cancel.
    Visit Open(bool ok, const std::function<void(HWND sheet, HWND page, Visit&)>& act = {}) {
        Visit v;
        HANDLE h = nullptr;
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        EXPECT_TRUE(OpenPrinterW(printer_.data(), &h, &all));
        // Every message box the driver shows is noted and answered as its default button.
        for (int i = 0; i < 4; ++i)
            automation::AnswerNextMessageBox([&v](const std::u16string& text, const std::u16string&, UINT type) {
                v.messages.push_back(Narrow(text));
                return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
            });
        automation::AnswerNextDialog([&](HWND sheet) {
            for (const auto& t :
                 automation::ItemsOf(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0))))
                v.tabs.push_back(Narrow(t));
            HWND page = automation::SheetPage(sheet);
            for (const auto& line : automation::ItemsOf(automation::FindControl(page, 1078)))
                v.options.push_back(Narrow(line));
            for (const auto& line : automation::ItemsOf(automation::FindControl(page, 1844)))
                v.trays.push_back(Narrow(line));
            if (const char* look = std::getenv("PRN_LOOK"))
                automation::SavePng(sheet, std::string(look) + "/configure.png");
            if (act) act(sheet, page, v);
            automation::PressSheetButton(sheet, ok ? PSBTN_OK : PSBTN_CANCEL);
        });
        EXPECT_TRUE(PrinterProperties(nullptr, h));
        automation::ClearAnswers();
        ClosePrinter(h);
        return v;
    }

    static bool Has(const std::vector<std::string>& lines, const std::string& text) {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    static std::string Join(const std::vector<std::string>& lines) {
        std::string out;
        for (const auto& l : lines) out += l + "\n";
        return out;
    }

    // Refresh (Acquire Device Information), the question answered yes: the one acquisition that says why
    // it got nothing (the page's own acquisitions fail quietly).
    static void Refresh(HWND, HWND page, Visit&) { automation::Click(automation::FindControl(page, 1062)); }

    // The rows of the tray list with all their columns.
    static void ReadTrayRows(HWND page, Visit& v) {
        HWND list = automation::FindControl(page, 1844);
        v.trays.clear();
        const LRESULT rows = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
        for (LRESULT r = 0; r < rows; ++r) v.trays.push_back(zt::ListViewRow(list, static_cast<int>(r)));
    }

    std::string folder_;
    std::u16string printer_ = kPrinter;  // the printer Open shows
    std::unique_ptr<ddt::SnmpdPeer> peer_;
};

TEST_F(PrinterSheet, AcquiresTheInstalledOptionsAndStoresThemWithOk) {
    StartAgent(kModelCommunity);
    // A new printer assumes its finisher; the device has none, and says so when the page opens.
    const Visit first = Open(true);
    EXPECT_EQ(first.tabs, (std::vector<std::string>{"Configure", "Settings"}));
    EXPECT_TRUE(first.messages.empty()) << Join(first.messages);
    EXPECT_TRUE(Has(first.options, "Finisher with Stapler\tNot Installed")) << Join(first.options);
    EXPECT_TRUE(Has(first.options, "Booklet Maker\t")) << Join(first.options);
    EXPECT_TRUE(Has(first.trays, "Tray 1")) << Join(first.trays);

    // zui shows the same sheet to a person.
    const auto run = zt::RunProgram({zt::BinDir() + "/zui", "printerprops", Narrow(kPrinter)});
    EXPECT_NE(run.output.find("* tab 0 \"Configure\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("  tab 1 \"Settings\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("1062 Button \"Acquire Device Information\""), std::string::npos) << run.output;

    // Stored: with the device silent the page shows what OK kept, and Refresh says why nothing was acquired.
    peer_.reset();
    const Visit second = Open(false, Refresh);
    ASSERT_EQ(second.messages.size(), 2u) << Join(second.messages);
    EXPECT_NE(second.messages[1].find("did not answer"), std::string::npos) << second.messages[1];
    EXPECT_TRUE(Has(second.options, "Finisher with Stapler\tNot Installed")) << Join(second.options);

    // A stapler and a booklet maker fitted later: the next acquisition switches them on.
    std::ofstream(root_.path() + "/bdc/127.0.0.1.txt") << "oid|1.3.6.1.4.1.40977.1.1.1.2.1.88.3.1\n"
                                                          "option|11|5|ST-11\noption|9|5|SD-50\n"
                                                          "tray|257|260|1|0|2|34|1|0|Letterhead A4\n";
    StartAgent(kModelCommunity);
    const Visit third = Open(true);
    EXPECT_TRUE(third.messages.empty()) << Join(third.messages);
    EXPECT_TRUE(Has(third.options, "Finisher with Stapler\tInstalled")) << Join(third.options);
    EXPECT_TRUE(Has(third.options, "Booklet Maker\tInstalled")) << Join(third.options);
    EXPECT_TRUE(Has(third.options, "Post-process Inserter\tNot Installed")) << Join(third.options);
}

TEST_F(PrinterSheet, ASilentDeviceOrAWrongCommunityChangesNothing) {
    for (const char* agent : {"", "another-community"}) {
        SCOPED_TRACE(agent);
        if (*agent) StartAgent(agent);
        if (IsSkipped()) return;
        // Opening the page acquires quietly; Refresh says why nothing came.
        const Visit quiet = Open(true);
        EXPECT_TRUE(quiet.messages.empty()) << Join(quiet.messages);
        const Visit v = Open(true, Refresh);
        ASSERT_EQ(v.messages.size(), 2u) << Join(v.messages);
        EXPECT_NE(v.messages[1].find("The device information could not be acquired"), std::string::npos);
        EXPECT_NE(v.messages[1].find("The settings were not changed"), std::string::npos);
        // The model's defaults stand: the finisher is still assumed.
        for (const Visit* seen : {&quiet, &v})
            EXPECT_TRUE(Has(seen->options, "Finisher with Stapler\tInstalled")) << Join(seen->options);
        EXPECT_EQ(v.messages[1].find(kModelCommunity), std::string::npos) << "the community is never shown";
        peer_.reset();
    }
}

TEST_F(PrinterSheet, TheCommunityOfAcquisitionSettingIsStoredEncodedAndUsed) {
    StartAgent(kModelCommunity);
    const Visit v = Open(false, [](HWND, HWND page, Visit& seen) {
        automation::AnswerNextDialog([&seen](HWND dialog) {
            seen.supplies.push_back(Narrow(automation::TextOf(dialog)));
            seen.supplies.push_back(Narrow(automation::TextOf(GetDlgItem(dialog, 3475))));
            if (const char* look = std::getenv("PRN_LOOK"))
                automation::SavePng(dialog, std::string(look) + "/acquisition.png");
            automation::Type(GetDlgItem(dialog, 3476), u"another-community");
            automation::Click(GetDlgItem(dialog, IDOK));
        });
        automation::Click(automation::FindControl(page, 1858));
        seen.supplies.push_back(std::to_string(seen.messages.size()) + " messages after OK");
        Refresh(nullptr, page, seen);
    });
    EXPECT_TRUE(Has(v.supplies, "Acquisition Setting")) << Join(v.supplies);
    EXPECT_TRUE(Has(v.supplies, "Read community:")) << Join(v.supplies);
    // The changed community acquires again at once, quietly; Refresh asks with it, and the agent refuses it.
    EXPECT_TRUE(Has(v.supplies, "0 messages after OK")) << Join(v.supplies);
    ASSERT_EQ(v.messages.size(), 2u) << Join(v.messages);
    EXPECT_NE(v.messages[1].find("refused the SNMP read community"), std::string::npos) << v.messages[1];

    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, nullptr));
    BYTE stored[128] = {};
    DWORD type = 0, size = 0;
    ASSERT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"SNMPReadCommunityName"), &type, stored, sizeof stored, &size),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(h);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_GT(size, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stored), size).find("another"), std::string::npos)
        << "stored encoded";
    // The next sheet asks with the stored community: still refused.
    const Visit again = Open(false, Refresh);
    ASSERT_EQ(again.messages.size(), 2u) << Join(again.messages);
    EXPECT_NE(again.messages[1].find("refused the SNMP read community"), std::string::npos) << again.messages[1];
}

TEST_F(PrinterSheet, TheConsumablesDialogShowsTheAgentsLevels) {
    StartAgent(kModelCommunity);
    const Visit v = Open(false, [](HWND, HWND page, Visit& seen) {
        automation::AnswerNextDialog([&seen](HWND dialog) {
            for (int id : {1784, 1788, 1791, 1792, 1795, 1824, 1825})
                seen.supplies.push_back(std::to_string(id) + "=" + Narrow(automation::TextOf(GetDlgItem(dialog, id))));
            seen.supplies.push_back("bar=" + std::to_string(SendMessageW(GetDlgItem(dialog, 1790), PBM_GETPOS, 0, 0)));
            seen.supplies.push_back(IsWindowVisible(GetDlgItem(dialog, 1804)) ? "drums shown" : "drums hidden");
            if (const char* look = std::getenv("PRN_LOOK"))
                automation::SavePng(dialog, std::string(look) + "/consumables.png");
        });
        automation::Click(automation::FindControl(page, 1101));
    });
    // Cyan 50 %, magenta 25 % (under the heading "Toner"), the waste box nearly full, no drum units.
    for (const char* shown : {"1784=Toner", "1788=    Cyan", "1791=50%", "1792=    Magenta", "1795=25%",
                              "1824=Waste Toner Box", "1825=Nearly full: replace soon", "bar=50", "drums hidden"})
        EXPECT_TRUE(Has(v.supplies, shown)) << shown << "\n" << Join(v.supplies);
}

// Choosing "Authenticate on an Interim Server" and applying leaves nothing of the other mode's logins
// behind in the user's store: the control information, its renewal, both interim inputs go; the
// flags start over and the user type is cleared. Applying again in the same mode keeps what is there.
TEST_F(PrinterSheet, ChangingToTheInterimServerClearsTheUsersInterimState) {
    StartAgent(kModelCommunity);
    const std::u16string base = u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810 PCL XL\\" + std::u16string(kPrinter);
    auto key = [&](const char16_t* group) {
        HKEY k = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (base + u"\\" + group).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        return k;
    };
    auto put = [&](const char16_t* group, const char16_t* name, DWORD value) {
        HKEY k = key(group);
        RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(k);
    };
    auto read = [&](const char16_t* group, const char16_t* name) -> std::string {
        HKEY k = key(group);
        BYTE data[64] = {};
        DWORD type = 0, size = sizeof data;
        const LONG rc = RegQueryValueExW(k, name, nullptr, &type, data, &size);
        RegCloseKey(k);
        if (rc != ERROR_SUCCESS) return "absent";
        DWORD v = 0;
        std::memcpy(&v, data, 4);
        return std::to_string(v);
    };
    auto leftOver = [&] {
        for (const char16_t* name : {u"ControlInfo", u"RenewalFlag", u"InterimUI", u"InterimUITmp"})
            put(u"Middle Server Setting", name, 7);
        put(u"Middle Server Setting", u"UpdateFlag", 2);
        put(u"Middle Server Setting", u"ResetFlag", 1);
        put(u"Authentication", u"UserType", 3);
    };
    auto chooseAuthentication = [](const char16_t* value) {
        return [value](HWND, HWND page, Visit&) {
            HWND list = automation::FindControl(page, 1078);
            const auto lines = automation::ItemsOf(list);
            for (size_t i = 0; i < lines.size(); ++i)
                if (lines[i].starts_with(u"User Authentication\t")) {
                    ASSERT_TRUE(automation::ChooseItem(list, static_cast<int>(i)));
                }
            HWND values = automation::FindControl(page, 1081);
            // The device gives no authentication kind: the value is the person's to choose.
            EnableWindow(values, TRUE);
            ASSERT_TRUE(automation::ChooseItemText(values, value));
        };
    };
    leftOver();
    Open(true, chooseAuthentication(u"Authenticate on an Interim Server"));
    for (const char16_t* gone : {u"ControlInfo", u"RenewalFlag", u"InterimUI", u"InterimUITmp"})
        EXPECT_EQ(read(u"Middle Server Setting", gone), "absent") << Narrow(gone);
    EXPECT_EQ(read(u"Middle Server Setting", u"UpdateFlag"), "1");
    EXPECT_EQ(read(u"Middle Server Setting", u"ResetFlag"), "0");
    EXPECT_EQ(read(u"Authentication", u"UserType"), "0");
    EXPECT_EQ(read(u"Authentication", u"AuthType"), "4");

    // The same mode again: the user's state stays.
    leftOver();
    Open(true, chooseAuthentication(u"Authenticate on an Interim Server"));
    EXPECT_EQ(read(u"Middle Server Setting", u"ControlInfo"), "7");
    EXPECT_EQ(read(u"Authentication", u"UserType"), "3");
    // And out of it again.
    Open(true, chooseAuthentication(u"Off"));
    EXPECT_EQ(read(u"Middle Server Setting", u"InterimUI"), "absent");
    EXPECT_EQ(read(u"Authentication", u"UserType"), "0");
}

// The device custom papers the printer keeps are there when the pages open, before any acquisition:
// the tray the device loaded with one names it (the device is silent now).
TEST_F(PrinterSheet, TheDevicePagesOpenWithTheStoredDevicePapers) {
    std::string table(2252, '\0');
    auto put32 = [&table](size_t at, uint32_t v) { std::memcpy(&table[at], &v, 4); };
    put32(4, 1);
    put32(8, 1);
    put32(12, 1);
    std::memcpy(&table[12 + 4], "Banner 450", 10);
    put32(12 + 56, 2100);
    put32(12 + 60, 4500);
    put32(12 + 64, 1);  // tray 1
    const uint16_t code = 521;
    std::memcpy(&table[12 + 104], &code, 2);
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, &all));
    WCHAR name[] = u"M-CustomPaperData";
    ASSERT_EQ(SetPrinterDataW(h, name, REG_BINARY, reinterpret_cast<BYTE*>(table.data()), 2252),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(h);
    const Visit v = Open(false, [](HWND, HWND page, Visit& seen) { ReadTrayRows(page, seen); });
    ASSERT_FALSE(v.trays.empty());
    EXPECT_NE(v.trays[0].find("Banner 450"), std::string::npos) << Join(v.trays);
}

// The shipped model offers on-line ordering: Order On-line opens its order page.
TEST_F(PrinterSheet, TheShippedModelOffersOrderingOnline) {
    StartAgent(kModelCommunity);
    bool usable = false;
    Open(false, [&usable](HWND, HWND page, Visit&) {
        automation::AnswerNextDialog([&usable](HWND dialog) {
            HWND order = GetDlgItem(dialog, 1783);
            usable = IsWindowEnabled(order) && automation::Click(order);
        });
        automation::Click(automation::FindControl(page, 1101));
    });
    ASSERT_TRUE(usable) << "the shipped model offers on-line ordering";
    WCHAR op[16] = {}, file[128] = {};
    INT show = 0;
    ASSERT_TRUE(PlatLastShellExecute(op, 16, file, 128, nullptr, 0, &show));
    EXPECT_EQ(Narrow(file), "https://supplies.tavren-holbexa.example/tl8810");
    EXPECT_EQ(Narrow(op), "open");
}

}  // namespace

namespace {

// Trays acquired over the network take the stock the device reports for them: its size (the device
// names sizes as output sizes), feed, type, colour and holes. A tray the device says nothing of is
// unknown.
TEST_F(PrinterSheet, AcquiredTraysTakeTheReportedStock) {
    std::ofstream(root_.path() + "/bdc/127.0.0.1.txt") << "oid|1.3.6.1.4.1.40977.1.1.1.2.1.88.3.1\n"
                                                          "tray|1|259|1|0|3|34|1|1|White A3\n"
                                                          "tray|2|260|88|0|2|34|3|0|Yellow A4\n"
                                                          "tray|3|1551|1|0|2|34|5|0|Blue Letter\n";
    StartAgent(kModelCommunity);
    const Visit v = Open(true, [](HWND, HWND page, Visit& v) { ReadTrayRows(page, v); });
    EXPECT_TRUE(v.messages.empty()) << Join(v.messages);
    // The Configure page: tray, paper profile (none reported), size, orientation, type, colour, hole.
    for (const char* row : {"Tray 1|      No paper profile|A3|Landscape|Plain|White|Pre-punched",
                            "Tray 2|      No paper profile|A4|Portrait|Coated 1 (106-176 g/m2)|Yellow|Not Pre-punched",
                            "Tray 3|      No paper profile|Letter|Portrait|Plain|Blue|",
                            "Tray 4|      No paper profile|Unknown Size|Unknown|Unknown Type|Unknown Color|"})
        EXPECT_TRUE(Has(v.trays, row)) << row << "\n" << Join(v.trays);
    // OK kept them: the document's Trays... dialog lists the same stock.
    const auto run =
        zt::RunProgram({zt::BinDir() + "/zui", "docprops", Narrow(kPrinter), "--tab", "Basics", "--click", "1287",
                        "--click", "1845", "--items", "1844", "--press", "cancel", "--press", "cancel"});
    for (const char* row :
         {"\"Tray 1\" | \"      No paper profile\" | \"A3\" | \"Landscape\" | \"Plain\" | \"White\"",
          "\"Tray 2\" | \"      No paper profile\" | \"A4\" | \"Portrait\" | \"Coated 1 (106-176 g/m2)\" | \"Yellow\"",
          "\"Tray 3\" | \"      No paper profile\" | \"Letter\" | \"Portrait\" | \"Plain\" | \"Blue\""})
        EXPECT_NE(run.output.find(row), std::string::npos) << row << "\n" << run.output;
}

// The papers registered on the device come with the acquisition when the page opens: kept with the
// printer (its device table and its custom-paper block), and offered to the printer's documents.
TEST_F(PrinterSheet, TheDevicesCustomPapersComeWithTheAcquisition) {
    std::ofstream(root_.path() + "/bdc/127.0.0.1.txt") << "oid|1.3.6.1.4.1.40977.1.1.1.2.1.88.3.1\n"
                                                          "custom|1|Banner 450|4500|2100\n"
                                                          "custom|2|Square 300|3000|3000\n"
                                                          "tray|257|260|1|0|2|34|1|0|Letterhead A4|Banner 450\n";
    StartAgent(kModelCommunity);
    const Visit v = Open(true);
    EXPECT_TRUE(v.messages.empty()) << Join(v.messages);

    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, nullptr));
    auto value = [h](const char16_t* name) {
        std::string bytes(4096, '\0');
        DWORD type = 0, size = 0;
        if (GetPrinterDataW(h, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(bytes.data()),
                            static_cast<DWORD>(bytes.size()), &size) != ERROR_SUCCESS)
            return std::string();
        bytes.resize(size);
        return bytes;
    };
    const std::string table = value(u"M-CustomPaperData");
    const std::string block = value(u"CustomPaperData");
    ClosePrinter(h);
    EXPECT_NE(table.find("Banner 450"), std::string::npos);
    EXPECT_NE(table.find("Square 300"), std::string::npos);
    ASSERT_EQ(block.size(), 2904u);
    EXPECT_EQ(block[2], 2) << "two device papers after the printer's own";
    const std::u16string wide = u"Banner 450";
    EXPECT_NE(block.find(std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2)), std::string::npos);

    const auto papers =
        zt::RunProgram({zt::BinDir() + "/zui", "docprops", Narrow(kPrinter), "--tab", "1", "--items", "1000"});
    EXPECT_NE(papers.output.find("\"Banner 450\""), std::string::npos) << papers.output;
    EXPECT_NE(papers.output.find("\"Square 300\""), std::string::npos) << papers.output;
}

// The document sheet asks the device too when it opens: the device's papers are kept with the
// printer before anyone opened its properties.
TEST_F(PrinterSheet, TheDocumentSheetsQueryKeepsTheDevicesPapers) {
    std::ofstream(root_.path() + "/bdc/127.0.0.1.txt") << "oid|1.3.6.1.4.1.40977.1.1.1.2.1.88.3.1\n"
                                                          "custom|1|Banner 450|4500|2100\n"
                                                          "tray|257|260|1|0|2|34|1|0|Letterhead A4|Banner 450\n";
    StartAgent(kModelCommunity);
    const auto run = zt::RunProgram({zt::BinDir() + "/zui", "docprops", Narrow(kPrinter), "--press", "cancel"});
    EXPECT_EQ(run.output.find("message"), std::string::npos) << run.output;
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, nullptr));
    std::string table(4096, '\0');
    DWORD type = 0, size = 0;
    WCHAR name[] = u"M-CustomPaperData";
    EXPECT_EQ(
        GetPrinterDataW(h, name, &type, reinterpret_cast<BYTE*>(table.data()), static_cast<DWORD>(table.size()), &size),
        static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(h);
    EXPECT_NE(table.find("Banner 450"), std::string::npos);
}

}  // namespace

namespace {

// Custom Paper Setting's Refresh asks the device for its papers again: they are listed after the
// printer's own; with the device silent the person is told and the list stays.
TEST_F(PrinterSheet, CustomPaperRefreshListsTheDevicesPapers) {
    std::ofstream(root_.path() + "/bdc/127.0.0.1.txt") << "oid|1.3.6.1.4.1.40977.1.1.1.2.1.88.3.1\n"
                                                          "custom|1|Banner 450|4500|2100\n"
                                                          "tray|257|260|1|0|2|34|1|0|Letterhead A4|Banner 450\n";
    StartAgent(kModelCommunity);
    if (IsSkipped()) return;
    const std::vector<std::string> refresh{zt::BinDir() + "/zui",
                                           "printerprops",
                                           Narrow(kPrinter),
                                           "--tab",
                                           "1",
                                           "--click",
                                           "1232",
                                           "--click",
                                           "3147",
                                           "--items",
                                           "1547",
                                           "--press",
                                           "cancel"};
    const auto run = zt::RunProgram(refresh);
    EXPECT_EQ(run.output.find("message "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Banner 450\t(210.0 x 450.0mm)"), std::string::npos) << run.output;

    peer_.reset();
    fs::remove(root_.path() + "/bdc/127.0.0.1.txt");
    const auto silent = zt::RunProgram(refresh);
    EXPECT_NE(silent.output.find("message \"Warning\" \"The device information could not be acquired."),
              std::string::npos)
        << silent.output;
    EXPECT_NE(silent.output.find("Banner 450\t(210.0 x 450.0mm)"), std::string::npos) << silent.output;
}

}  // namespace

namespace {

constexpr char kUsbPrinter[] = "USB TL8810";

// A TL8810 on a USB port: the port's component answers the status job with the lines it is given.
// No SNMP agent is asked.
class UsbPrinterSheet : public PrinterSheet {
protected:
    void SetUp() override {
        PrinterSheet::SetUp();
        ASSERT_TRUE(PlatAddPort(u"USB001", u"USB Monitor", PORT_TYPE_WRITE | PORT_TYPE_READ, nullptr, nullptr));
        printer_ = Wide(kUsbPrinter);
        ASSERT_TRUE(
            PlatInstallPrinter(printer_.c_str(), u"ZELTOR TL8810 PCL XL", Wide(folder_).c_str(), u"USB001", nullptr));
        Queue(kBidi);
    }
    void Device(const char16_t* reply) {
        ASSERT_TRUE(PlatSetPortComponent(u"USB001", Wide(std::string(USBPORT_STANDIN)).c_str(), reply));
    }
    // The queue's attributes, and paused or not.
    void Queue(DWORD attributes, bool paused = false) {
        HANDLE h = nullptr;
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(printer_.data(), &h, &all));
        PRINTER_INFO_2W info{};
        info.Attributes = attributes;
        EXPECT_TRUE(SetPrinterW(h, 2, reinterpret_cast<BYTE*>(&info), 0));
        EXPECT_TRUE(SetPrinterW(h, 0, nullptr, paused ? PRINTER_CONTROL_PAUSE : PRINTER_CONTROL_RESUME));
        ClosePrinter(h);
    }
    size_t StatusJobs() {
        size_t n = 0;
        for (const auto& e : fs::recursive_directory_iterator(root_.path()))
            if (e.is_regular_file() && e.path().extension() == ".spl") ++n;
        return n;
    }
    static constexpr DWORD kBidi = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
};

// The page opens, sends the status job and takes over the options and tray media the device
// reported; OK keeps them. A device of another model changes nothing.
TEST_F(UsbPrinterSheet, AcquiresTheOptionsAndTraysThroughTheStatusJob) {
    // The document sheet's printer view, drawn from the stored options (the device of another model
    // adds nothing of its own).
    const std::string look = zt::ScratchDir("look");
    auto printerView = [&](const std::string& name) {
        Device(u"MODEL=9000");
        const std::string png = look + "/" + name + ".png";
        zt::RunProgram({zt::BinDir() + "/zui", "docprops", kUsbPrinter, "--click", "1130", "--page-png", png, "--press",
                        "cancel"});
        if (const char* keep = std::getenv("PRN_LOOK"))
            fs::copy_file(png, fs::path(keep) / ("usb-" + name + ".png"), fs::copy_options::overwrite_existing);
        return zt::ReadWholeFile(png);
    };
    const std::string assumed = printerView("assumed");
    Device(
        u"MODEL=8810\nLARGESTACKERKIT=LS-30x2\nPUNCHKIT=PK-10(4H)\nSADDLEKIT=SD-50\n"
        u"TRAY1PAPERSIZE=A3\nTRAY1PAPERDIRECTION=SEF\nTRAY1PAPERTYPE=ENVELOPE\n"
        u"TRAY2PAPERSIZE=A4\nTRAY2PAPERDIRECTION=LEF\nTRAY2PAPERTYPE=THICK3\n"
        u"TRAY3PAPERSIZE=A4\nTRAY3PAPERDIRECTION=LEF\nTRAY3PAPERTYPE=TRANSPARENCY\n"
        u"TRAY4PAPERSIZE=LETTER\nTRAY4PAPERDIRECTION=LEF\nTRAY4PAPERTYPE=PAPER\n"
        u"TRAY5PAPERSIZE=JISB4\nTRAY5PAPERDIRECTION=SEF\nTRAY5PAPERTYPE=PAPER");
    const Visit first = Open(true, [](HWND, HWND page, Visit& v) { ReadTrayRows(page, v); });
    EXPECT_TRUE(first.messages.empty()) << Join(first.messages);
    EXPECT_GE(StatusJobs(), 1u);
    for (const char* line : {"Finisher with Stapler\tNot Installed", "High Capacity Stacker\tTwo Stackers",
                             "Punch Unit\t4 Holes", "Booklet Maker\tInstalled", "Post-process Inserter\tNot Installed"})
        EXPECT_TRUE(Has(first.options, line)) << line << "\n" << Join(first.options);
    // Each reported size and type is one of the model's papers and media types.
    for (const char* row : {"Tray 1|      No paper profile|A3|Landscape|Envelope",
                            "Tray 2|      No paper profile|A4|Portrait|Heavyweight 3 (257-350 g/m2)",
                            "Tray 3|      No paper profile|A4|Portrait|Transparency",
                            "Tray 4|      No paper profile|Letter|Portrait|Plain",
                            "Tray 5 (Bypass)|      No paper profile|B4 (JIS)|Landscape|Plain"})
        EXPECT_TRUE(Has(first.trays, row)) << row << "\n" << Join(first.trays);
    const std::string acquired = printerView("acquired");
    EXPECT_FALSE(assumed.empty());
    EXPECT_NE(acquired, assumed) << "the document sheet draws the stacker and no stapler";

    Device(u"MODEL=9000\nSTAPLEKIT=ENABLE");
    const Visit other = Open(false, Refresh);
    ASSERT_EQ(other.messages.size(), 2u) << Join(other.messages);
    EXPECT_NE(other.messages[1].find("it is not a model this driver supports"), std::string::npos) << other.messages[1];
    EXPECT_TRUE(Has(other.options, "Finisher with Stapler\tNot Installed")) << Join(other.options);
    EXPECT_TRUE(Has(other.options, "High Capacity Stacker\tTwo Stackers")) << Join(other.options);

    // zui: the Refresh button asks the device again, and the stapler fitted since is found.
    Device(u"MODEL=8810\nSTAPLEKIT=ENABLE");
    const auto run = zt::RunProgram({zt::BinDir() + "/zui", "printerprops", kUsbPrinter, "--answer", "yes", "--click",
                                     "1062", "--items", "1078", "--press", "cancel"});
    EXPECT_NE(run.output.find("-> yes"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("\"Warning\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Finisher with Stapler\tInstalled"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("High Capacity Stacker\tNot Installed"), std::string::npos) << run.output;
}

// The queue is looked at before anything is sent: a queue the status job cannot pass is named and
// no job goes out.
TEST_F(UsbPrinterSheet, AQueueThatCannotTakeTheStatusJobIsNamed) {
    // A device without a stapler: an acquisition would take the model's assumed one away.
    Device(u"MODEL=8810");
    const struct {
        DWORD attributes;
        bool paused;
        bool jobWaiting;  // a document still being spooled to the printer
        const char* says;
    } cases[] = {
        // Bidirectional support is asked first, then offline, then paused, then waiting jobs.
        {PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_WORK_OFFLINE, true, true,
         "Bidirectional support is off for this USB printer"},
        {kBidi | PRINTER_ATTRIBUTE_WORK_OFFLINE, true, true, "The printer is offline"},
        {kBidi, true, true, "The printer is paused"},
        {kBidi, false, true, "The printer still has jobs waiting"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        Queue(c.attributes, c.paused);
        HANDLE job = nullptr;
        if (c.jobWaiting) {
            ASSERT_TRUE(OpenPrinterW(printer_.data(), &job, nullptr));
            DOC_INFO_1W doc{const_cast<LPWSTR>(u"Quarterly report"), nullptr, nullptr};
            ASSERT_NE(StartDocPrinterW(job, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
        }
        const Visit v = Open(true, Refresh);
        if (job) {
            EXPECT_TRUE(AbortPrinter(job));
            ClosePrinter(job);
        }
        ASSERT_EQ(v.messages.size(), 2u) << Join(v.messages);
        EXPECT_NE(v.messages[1].find(c.says), std::string::npos) << v.messages[1];
        EXPECT_TRUE(Has(v.options, "Finisher with Stapler\tInstalled")) << Join(v.options);
    }
    EXPECT_EQ(StatusJobs(), 0u) << "no status job was sent";
}

}  // namespace
