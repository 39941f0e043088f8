// The device web service through the real procedure library and the client's stand-in: a driver
// folder whose model names a machine with a web-service version, a printer whose stored address is
// the stand-in device's, and the exports the user-interface core calls at sheet start and print
// start. What the device was asked is read back from the stand-in's log.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devoption.h"
#include "print_popup_blocks.h"
#include "oemdev.h"
#include "password_codec.h"
#include "pjl_lines.h"
#include "private_devmode.h"
#include "spool_files.h"
#include "spool_render.h"
#include "stored_picture.h"
#include "qrvx_com_block.h"
#include "settings_records.h"
#include "snmpd_peer.h"
#include "sheet_session.h"
#include "test_root.h"
#include "win/automation.h"
#include "win/gdi.h"
#include "win/printui.h"
#include "win/prsht.h"
#include "win/registry.h"
#include "win/modules.h"
#include "win/spooler.h"
#include "zpd_reader.h"
#include "zpdc.h"

namespace {

namespace fs = std::filesystem;
constexpr char16_t kPrinter[] = u"Web Service Printer";
constexpr char kAddress[] = "10.1.2.3";
// Positions in the default model's device-option table and value lists.
constexpr int kUserAuthOption = 14, kAccountTrackOption = 15;
constexpr LONG kAuthDis = 0, kAuthEngin = 1, kAuthInterSV = 3, kTrackDis = 0, kTrackEna = 1;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

template <class F>
F Proc(HMODULE lib, const char* name) {
    auto p = reinterpret_cast<F>(GetProcAddress(lib, name));
    EXPECT_NE(p, nullptr) << name;
    return p;
}

class WebService : public zt::MachineTest {
protected:
    void SetUp() override {
        // The default model's machine speaks version 5.0 of the web service.
        folder_ = zt::DriverFolderWith({(fs::path(QRVX_STANDIN_DIR) / "complete" / "ZELTOR_O.DLL").string()});
        const std::u16string folder(folder_.begin(), folder_.end());
        ASSERT_TRUE(PlatInstallPrinter(kPrinter, u"ZELTOR TL8810", folder.c_str(), u"LPT1:", nullptr));
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr));
        lib_ = LoadLibraryW((folder + u"/ZELTOR_U.DLL").c_str());
        ASSERT_NE(lib_, nullptr);
        Proc<void(WINAPI*)(HANDLE)>(lib_, "SetUIAesKeyInfo")(printer_);
        // The test encodes the stored passwords as the library does, with the same tables.
        ZpdFile* file = ZpdOpen((folder + u"/ZELTOR_D.ZPD").c_str());
        ASSERT_NE(file, nullptr);
        LoadEncryptionConfig(file);
        ZpdClose(file);
        create_ = Proc<QrvxComBlock*(WINAPI*)()>(lib_, "QRVXCom_Create");
        delete_ = Proc<BOOL(WINAPI*)(QrvxComBlock*)>(lib_, "QRVXCom_Delete");
    }
    void TearDown() override {
        if (lib_) FreeLibrary(lib_);
        if (printer_) ClosePrinter(printer_);
    }

    void Device(const std::vector<std::string>& lines, const char* address = kAddress) {
        fs::create_directories(root_.path() + "/qrvx");
        std::ofstream out(root_.path() + "/qrvx/" + address + ".txt", std::ios::trunc);
        for (const std::string& l : lines) out << l << "\n";
        fs::remove(root_.path() + "/qrvx/" + address + ".log");
    }
    std::vector<std::string> Log(const char* address = kAddress) {
        std::vector<std::string> lines;
        std::ifstream in(root_.path() + "/qrvx/" + address + ".log");
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    size_t Calls(const std::string& entry) {
        const auto log = Log();
        return static_cast<size_t>(std::count_if(
            log.begin(), log.end(), [&](const std::string& l) { return l == entry || l.rfind(entry + "|", 0) == 0; }));
    }

    // The model's default installed options, reaching the device by its stored address.
    DEVOPTION DevOption() {
        DEVOPTION d;
        std::memset(&d, 0, sizeof d);
        Proc<void(WINAPI*)(DEVOPTION*)>(lib_, "Prc_ResetDevOption")(&d);
        d.bCustomAcquisition = 2;  // the address typed in for the printer
        std::memcpy(d.szIPAddress, u"10.1.2.3", sizeof u"10.1.2.3");
        return d;
    }
    // The default settings with a recorded user and an encoded password.
    OEMDEV Settings(const char16_t* user, const char* password) {
        DriverDevMode dm;
        std::memset(&dm, 0, sizeof dm);
        Proc<BOOL(WINAPI*)(DEVMODEW*, OEMDEV*, BOOL, LPCWSTR)>(lib_, "Prc_ResetDocDMode")(&dm.dmPublic, &dm.OEMDev,
                                                                                          FALSE, kPrinter);
        OEMDEV o = dm.OEMDev;
        o.bRecipientUser = 1;
        std::memset(o.szRecipientUserName, 0, sizeof o.szRecipientUserName);
        std::memcpy(o.szRecipientUserName, user, std::char_traits<char16_t>::length(user) * 2);
        std::memset(o.byRecipientPassword, 0, sizeof o.byRecipientPassword);
        std::memcpy(o.byRecipientPassword, password, std::strlen(password));
        o.nRecipientPasswordLen =
            static_cast<SHORT>(EncryptUIPassword(printer_, o.byRecipientPassword, sizeof o.byRecipientPassword));
        EXPECT_GT(o.nRecipientPasswordLen, 0);
        return o;
    }
    std::string DeviceKey(const DEVOPTION& d) {
        BYTE key[UI_ENC_KEY_CAPACITY] = {};
        std::memcpy(key, d.byEncryptionKey, sizeof d.byEncryptionKey);
        const DWORD n = DecryptUIPassword(printer_, key, static_cast<DWORD>(d.nEncryptionKeyLen), sizeof key);
        return std::string(reinterpret_cast<const char*>(key), n);
    }

    // The printer's own settings (the defaults with these installed options) and a DEVMODE of the
    // driver's defaults with the recorded user "alice" and her password, stored for the printer as
    // the authentication popup stores it.
    std::vector<BYTE> PrinterSettings(const DEVOPTION& options) {
        DEVMODEEXT ext;
        std::memset(&ext, 0, sizeof ext);
        EXPECT_TRUE(Proc<BOOL(WINAPI*)(DEVMODEEXT*)>(lib_, "Prc_ResetDevDMode")(&ext));
        ext.DevOption = options;
        const std::u16string core = std::u16string(folder_.begin(), folder_.end()) + u"/ZELTOR_C.DLL";
        HMODULE ui = LoadLibraryW(core.c_str());
        EXPECT_NE(ui, nullptr);
        std::vector<BYTE> dm(DRIVERDEVMODE_SIZE, 0);
        LONG size = DRIVERDEVMODE_SIZE;
        auto convert = Proc<BOOL(WINAPI*)(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD)>(ui, "DrvConvertDevMode");
        EXPECT_TRUE(convert(const_cast<LPWSTR>(kPrinter), nullptr, reinterpret_cast<PDEVMODEW>(dm.data()), &size,
                            CDM_DRIVER_DEFAULT));
        FreeLibrary(ui);
        // The printer's own settings: the defaults, with the device reached at its stored address.
        PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE admin = nullptr;
        EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &admin, &all));
        PRINTER_INFO_8W level8 = {reinterpret_cast<PDEVMODEW>(dm.data())};
        EXPECT_TRUE(SetPrinterW(admin, 8, reinterpret_cast<LPBYTE>(&level8), 0));
        EXPECT_TRUE(WritePrivateDevModeChunks(admin, &ext));
        ClosePrinter(admin);
        auto* oem = reinterpret_cast<OEMDEV*>(dm.data() + 224);
        const OEMDEV user = Settings(u"alice", "s3cret");
        oem->bRecipientUser = user.bRecipientUser;
        std::memcpy(oem->szRecipientUserName, user.szRecipientUserName, sizeof user.szRecipientUserName);
        std::memcpy(oem->byRecipientPassword, user.byRecipientPassword, sizeof user.byRecipientPassword);
        oem->nRecipientPasswordLen = user.nRecipientPasswordLen;
        oem->dwCheckSum = OEMDevChecksum(oem);
        // The user as the authentication popup stored it for the printer.
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                                  u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810\\Web Service Printer\\Authentication", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const DWORD recorded = 1, server = 1;
        RegSetValueExW(key, u"UserType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&recorded), 4);
        RegSetValueExW(key, u"UserName", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"alice"), 12);
        RegSetValueExW(key, u"UserPass", 0, REG_BINARY, user.byRecipientPassword,
                       static_cast<DWORD>(user.nRecipientPasswordLen));
        RegSetValueExW(key, u"UserServerSetting", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&server), 4);
        RegCloseKey(key);
        return dm;
    }

    std::string folder_;
    HANDLE printer_ = nullptr;
    HMODULE lib_ = nullptr;
    QrvxComBlock*(WINAPI* create_)() = nullptr;
    BOOL(WINAPI* delete_)(QrvxComBlock*) = nullptr;
};

typedef BOOL(WINAPI* IsCommunicateProc)(HANDLE, DEVOPTION*, QrvxComBlock*, LPCSTR, DWORD*);
typedef BOOL(WINAPI* CapabilityProc)(HANDLE, LPCWSTR, QrvxComBlock*, DEVOPTION*, CHAR*, DWORD);
typedef DWORD(WINAPI* VerifyProc)(HANDLE, LPCSTR, QrvxComBlock*, OEMDEV*, DEVOPTION*, WCHAR*, DWORD, BOOL);
typedef BOOL(WINAPI* KeyProc)(HANDLE, LPCSTR, QrvxComBlock*, OEMDEV*, DEVOPTION*);
typedef LONG(WINAPI* DocSheetProc)(HANDLE, LPCWSTR, QrvxComBlock*, DEVOPTION*, void*, OEMDEV*);

// The authentication type the device reports, asked twice over one block: the second time comes from
// the block's caches, and a refused configuration is never cached.
TEST_F(WebService, SessionsReuseTheBlockAndReadTheAuthType) {
    auto communicate = Proc<IsCommunicateProc>(lib_, "Bidi_PrintStart_IsCommunicate");
    struct Case {
        const char* auth;
        const char* config;
        BOOL answered;
        DWORD type;
    } cases[] = {
        {"Device", "config|50001|0|0|0", TRUE, 3},
        {"MiddleServer", "config|50001|0|0|0", TRUE, 4},
        {"none", "config|50001|0|0|0", TRUE, 0},  // the texts compare exactly
        {"Device", "config|50001|0|1|0", FALSE, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.auth) + " " + c.config);
        Device({std::string("auth|") + c.auth + "|None|0|0", c.config});
        QrvxComBlock* block = create_();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->dwSize, sizeof(QrvxComBlock));
        DEVOPTION d = DevOption();
        for (int round = 0; round < 2; ++round) {
            DWORD type = 99;
            EXPECT_EQ(communicate(printer_, &d, block, kAddress, &type), c.answered);
            EXPECT_EQ(type, c.type);
        }
        EXPECT_EQ(Calls("QRVXConfigurationCheck"), c.answered ? 1u : 2u);
        EXPECT_EQ(Calls("QRVXGetAuthCapability"), c.answered ? 1u : 0u);
        EXPECT_EQ(block->bConfigurationCached != 0, c.answered != 0);
        EXPECT_TRUE(delete_(block));
    }
    EXPECT_FALSE(delete_(nullptr));
}

// The print-start exchange: the capability maps into the device settings, the login is checked with
// the stored credentials, and on success the device's key is stored encoded in DEVOPTION.
TEST_F(WebService, PrintStartVerifiesTheUserAndStoresTheDeviceKey) {
    auto capability = Proc<CapabilityProc>(lib_, "Bidi_PrintStart_GetAuthCapability");
    auto verify = Proc<VerifyProc>(lib_, "Bidi_PrintStart_VerifyAndEncryptKey");
    struct Case {
        const char* password;
        DWORD code;
        const char16_t* error;
        bool keyStored;
    } cases[] = {
        {"s3cret", 0, u"", true},
        {"guess", 4, u"AuthIllegalPassword", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        Device({"auth|Device|AccountPassword|0|0", "user|alice|s3cret", "key|UserDefined|K3Y0FTHEDEVICE000001"});
        QrvxComBlock* block = create_();
        DEVOPTION d = DevOption();
        d.nOptionValue[kUserAuthOption] = kAuthDis;
        d.nOptionValue[kAccountTrackOption] = kTrackDis;
        CHAR address[64] = {1};
        ASSERT_TRUE(capability(printer_, kPrinter, block, &d, address, sizeof address));
        EXPECT_STREQ(address, kAddress);
        EXPECT_EQ(d.nOptionValue[kUserAuthOption], kAuthEngin);
        EXPECT_EQ(d.nOptionValue[kAccountTrackOption], kTrackEna);

        OEMDEV o = Settings(u"alice", c.password);
        WCHAR error[260] = {u'x'};
        EXPECT_EQ(verify(printer_, kAddress, block, &o, &d, error, 260, FALSE), c.code);
        EXPECT_EQ(std::u16string(error), std::u16string(c.error));
        EXPECT_EQ(d.nEncryptionKey == 1, c.keyStored);
        if (c.keyStored) {
            EXPECT_EQ(DeviceKey(d), "K3Y0FTHEDEVICE000001");
        }
        const auto log = Log();
        EXPECT_NE(std::find(log.begin(), log.end(),
                            std::string("QRVXLogin|record|0|alice||0|") + (c.code == 0 ? "accepted" : "refused")),
                  log.end());
        // Each exchange ends its sessions.
        EXPECT_EQ(Calls("QRVXAccessInit"), Calls("QRVXAccessEnd"));
        delete_(block);
    }
}

// A device that authenticates through its middle server: the check at print start logs in with the
// values last entered in the login form (read from the user's stored input, decoded), each under
// its field's key in the form the device wants; the values never reach the device's log, and values
// the device does not take bring its message.
TEST_F(WebService, AMiddleServerLoginSendsTheStoredFormsValues) {
    auto capability = Proc<CapabilityProc>(lib_, "Bidi_PrintStart_GetAuthCapability");
    auto verify = Proc<VerifyProc>(lib_, "Bidi_PrintStart_VerifyAndEncryptKey");
    struct Case {
        const char* user;
        DWORD code;
        const char* outcome;
    } cases[] = {{"Taro Yamada", 0, "accepted"}, {"Jiro", 4, "refused"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        Device({"auth|MiddleServer|None|0|0", "param|user|Taro Yamada", "param|pin|4321", "param|agree|true",
                "param|day|2013,,05,,,,"});
        // The form's input as the login dialog stores it: every value encoded.
        std::vector<BYTE> input(4472, 0);
        std::memcpy(input.data() + 4, "Campus login", 12);
        const SHORT count = 4;
        std::memcpy(input.data() + 36, &count, 2);
        std::memcpy(input.data() + 4440, "stamp-7", 7);
        struct Value {
            const char* key;
            BYTE kind;
            std::vector<std::pair<size_t, const char*>> texts;  // where and what
        } values[] = {{"user", 1, {{36, c.user}}},
                      {"pin", 1, {{36, "4321"}}},
                      {"agree", 3, {{36, "1"}}},
                      {"day", 4, {{37, "2013"}, {56, ""}, {76, "5"}}}};
        for (size_t i = 0; i < 4; ++i) {
            BYTE* e = input.data() + 40 + 440 * i;
            std::memcpy(e, values[i].key, std::strlen(values[i].key));
            e[32] = values[i].kind;
            e[36] = 2;  // a date's format: date only
            for (const auto& [at, text] : values[i].texts) {
                // A text's length follows its room; a date's year is one byte in, its room one shorter.
                const size_t capacity = values[i].kind == 1 ? 401 : 17, lengthAt = values[i].kind == 1 ? 438
                                                                                   : at == 37          ? 54
                                                                                                       : at + 18;
                std::memcpy(e + at, text, std::strlen(text));
                const SHORT n = static_cast<SHORT>(EncryptWithAES(printer_, e + at, static_cast<DWORD>(capacity)));
                std::memcpy(e + lengthAt, &n, 2);
            }
        }
        HKEY key = nullptr;
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER,
                            u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810\\Web Service Printer\\Middle Server Setting", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        const DWORD keep = 0;  // the stored setting is not refreshed from the device
        RegSetValueExW(key, u"UpdateFlag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&keep), 4);
        RegSetValueExW(key, u"InterimUITmp", 0, REG_BINARY, input.data(), static_cast<DWORD>(input.size()));
        RegCloseKey(key);

        QrvxComBlock* block = create_();
        DEVOPTION d = DevOption();
        CHAR address[64] = {};
        ASSERT_TRUE(capability(printer_, kPrinter, block, &d, address, sizeof address));
        EXPECT_EQ(d.nOptionValue[kUserAuthOption], kAuthInterSV);
        OEMDEV o = Settings(u"alice", "s3cret");
        WCHAR error[260] = {};
        EXPECT_EQ(verify(printer_, kAddress, block, &o, &d, error, 260, TRUE), c.code);
        EXPECT_EQ(std::u16string(error), c.code ? u"AuthIllegalPassword" : u"");
        const auto log = Log();
        EXPECT_NE(std::find(log.begin(), log.end(),
                            std::string("QRVXLogin|list|Campus login|stamp-7|user|pin|agree|day|") + c.outcome),
                  log.end());
        for (const std::string& line : log) {
            EXPECT_EQ(line.find("4321"), std::string::npos) << line;
            EXPECT_EQ(line.find("alice"), std::string::npos) << "the credential record is not sent: " << line;
        }
        delete_(block);
    }
}

// A device that does not answer or answers an error: the exports report failure, hand back the
// device's error text, and the settings stay as they were.
TEST_F(WebService, FailuresLeaveTheSettingsUnchanged) {
    auto capability = Proc<CapabilityProc>(lib_, "Bidi_PrintStart_GetAuthCapability");
    auto verify = Proc<VerifyProc>(lib_, "Bidi_PrintStart_VerifyAndEncryptKey");
    auto key = Proc<KeyProc>(lib_, "Bidi_PrintStart_GetEncryptionKey");
    struct Case {
        const char* what;
        std::vector<std::string> device;
        DWORD code;
        const char16_t* error;
    } cases[] = {
        {"no answer", {}, 1, u""},
        {"session refused", {"auth|Device|None|0|0", "fail|QRVXAccessInit|1"}, 1, u""},
        {"server busy", {"auth|Device|None|0|0", "fail|QRVXGetAuthCapability|4|AuthServerBusy"}, 4, u"AuthServerBusy"},
        {"key refused",
         {"auth|Device|None|0|0", "user|alice|s3cret", "fail|QRVXGetPrinterEncryptionSetting|7"},
         0,
         u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.device.empty())
            fs::remove(root_.path() + "/qrvx/10.1.2.3.txt");
        else
            Device(c.device);
        QrvxComBlock* block = create_();
        DEVOPTION d = DevOption();
        d.nOptionValue[kUserAuthOption] = kAuthEngin;
        const DEVOPTION before = d;
        OEMDEV o = Settings(u"alice", "s3cret");
        CHAR address[64] = {};
        const bool keyFails = std::string(c.what) == "key refused";
        EXPECT_EQ(capability(printer_, kPrinter, block, &d, address, sizeof address) != FALSE, keyFails);
        WCHAR error[260] = {};
        EXPECT_EQ(verify(printer_, kAddress, block, &o, &d, error, 260, FALSE), c.code);
        EXPECT_EQ(std::u16string(error), std::u16string(c.error));
        EXPECT_FALSE(key(printer_, kAddress, block, &o, &d));
        EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0);
        delete_(block);
    }
}

// While the device is slow to answer, the wait dialog shows over the sheet with the printer's name;
// Cancel greys its button; the dialog goes when the device has answered. The header and footer
// setting the device sends lands in the sheet's buffer.
TEST_F(WebService, WaitDialogShowsDuringASlowAnswer) {
    // The sheet start asks the device for its options first: an SNMP agent on loopback and the
    // device-communication library beside the driver, with its device at the same address, answer.
    ddt::SnmpdPeer agent(zdevice::AgentConfig("vqmrtx"));
    if (!agent.running()) GTEST_SKIP() << agent.why() << ": not checked against a real agent";
    fs::copy_file(fs::path(BDC_STANDIN_DIR) / "complete" / "ZELTOR_B.DLL", fs::path(folder_) / "ZELTOR_B.DLL",
                  fs::copy_options::overwrite_existing);
    constexpr char kLoopback[] = "127.0.0.1";
    fs::create_directories(root_.path() + "/bdc");
    std::ofstream(root_.path() + "/bdc/127.0.0.1.txt") << "oid|1.3.6.1.4.1.40977.1.1.1.2.1.88.3.1\n";
    Device({"auth|Device|None|1|0", "delay|QRVXGetAuthCapability|1500", "hf|On|Left Top|Date1|Time1|Draft|On|x|Off"},
           kLoopback);
    auto start = Proc<DocSheetProc>(lib_, "Bidi_DocumentPropertySheets_Init");
    std::vector<BYTE> context(PAGE_CONTEXT_SIZE, 0);
    std::vector<BYTE> headerFooter(20004, 0);
    const DWORD size = 20004;
    BYTE* list = headerFooter.data();
    std::memcpy(context.data() + PAGE_CONTEXT_HEADER_FOOTER_SIZE, &size, sizeof size);
    std::memcpy(context.data() + PAGE_CONTEXT_HEADER_FOOTER, &list, sizeof list);
    QrvxComBlock* block = create_();
    DEVOPTION d = DevOption();
    std::memset(d.szIPAddress, 0, sizeof d.szIPAddress);
    std::memcpy(d.szIPAddress, u"127.0.0.1", sizeof u"127.0.0.1");
    OEMDEV o = Settings(u"alice", "s3cret");
    o.bHeadFooter = 1;
    std::atomic<bool> done{false};
    LONG result = -1;
    std::thread sheet([&] {
        result = start(printer_, kPrinter, block, &d, context.data(), &o);
        done = true;
    });
    HWND wait = nullptr;
    for (int i = 0; i < 400 && !wait && !done; ++i) {
        wait = automation::FindTopLevel(kPrinter);
        if (!wait) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(wait, nullptr);
    HWND cancel = automation::FindControl(wait, 2);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(automation::StateOf(cancel).enabled);
    EXPECT_TRUE(automation::Click(cancel));
    EXPECT_FALSE(automation::StateOf(cancel).enabled);
    sheet.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(automation::FindTopLevel(kPrinter), nullptr);
    DWORD valid = 0;
    std::memcpy(&valid, context.data() + PAGE_CONTEXT_HEADER_FOOTER_VALID, sizeof valid);
    EXPECT_EQ(valid, 1u);
    SHORT count = 0;
    std::memcpy(&count, headerFooter.data(), sizeof count);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(headerFooter.data() + 4 + 34), "Left Top");
    delete_(block);
}

// A print whose printer uses the device's user authentication: the print-start exchange asks the
// device for its capability, checks the stored user and takes the device's key, and the job's PJL
// carries the user with the password encoded under that key.
TEST_F(WebService, APrintCarriesTheDevicesAuthenticationAndKey) {
    Device({"auth|Device|None|0|0", "user|alice|s3cret", "key|UserDefined|K3Y0FTHEDEVICE000001"});
    DEVOPTION options = DevOption();
    options.nOptionValue[kUserAuthOption] = kAuthDis;
    options.nVerifyAuthentic = 1;
    options.nPopupAuthenticDlg = 0;
    std::vector<BYTE> dm = PrinterSettings(options);

    HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
    ASSERT_NE(dc, nullptr);
    DOCINFOW info{};
    info.cbSize = sizeof info;
    info.lpszDocName = u"authenticated";
    const int job = StartDocW(dc, &info);
    ASSERT_GT(job, 0);
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    const auto log = Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "QRVXLogin|record|0|alice||0|accepted"), log.end());
    EXPECT_EQ(Calls("QRVXGetPrinterEncryptionSetting"), 1u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "QRVXLogin"), 1);  // a session logs in once
    const zt::PjlJob pjl = zt::SplitPjl(ReadText(zt::SpoolFilePath(kPrinter, static_cast<DWORD>(job))));
    std::string password;
    bool userLine = false, authLine = false;
    for (const std::string& l : pjl.lines) {
        userLine |= l == "@PJL SET QZAUTHUSER=\"alice\"";
        authLine |= l == "@PJL SET QZAUTHENTICATION=USER";
        if (l.rfind("@PJL SET QZAUTHPASSWORD=\"", 0) == 0) password = l.substr(25, l.size() - 26);
    }
    EXPECT_TRUE(authLine);
    EXPECT_TRUE(userLine);
    ASSERT_FALSE(password.empty());
    // Hex of the AES form under the device's own key.
    ASSERT_EQ(password.size() % 32, 0u);
    BYTE bytes[64] = {};
    for (size_t i = 0; i < password.size() / 2; ++i)
        bytes[i] = static_cast<BYTE>(std::stoi(password.substr(2 * i, 2), nullptr, 16));
    const DWORD n =
        AesDecryptText(bytes, static_cast<DWORD>(password.size() / 2), sizeof bytes, "K3Y0FTHEDEVICE000001", 0, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), n), "s3cret");
    const zt::Rendered r =
        zt::RenderSpoolFile(zt::SpoolFilePath(kPrinter, static_cast<DWORD>(job)), zt::ScratchDir("render"));
    if (!r.available) GTEST_SKIP() << r.output;
    EXPECT_TRUE(r.ok) << r.output;
}

// A printer that asks for the login at every print and verifies it: the authentication popup opens at
// StartDoc with the password box empty; a wrong password brings the device's message with the
// question whether to try again; Yes opens the popup again, and the password that the device accepts
// lets the job print with the user in its header. No at the question discards the job.
TEST_F(WebService, APrintAsksForTheLoginAndLetsTheUserRetry) {
    Device({"auth|Device|None|0|0", "user|alice|s3cret", "key|UserDefined|K3Y0FTHEDEVICE000001"});
    DEVOPTION options = DevOption();
    options.nOptionValue[kUserAuthOption] = kAuthEngin;
    options.nVerifyAuthentic = 1;
    options.nPopupAuthenticDlg = 1;
    std::vector<BYTE> dm = PrinterSettings(options);
    auto login = [](const char16_t* password) {
        return [password](HWND dlg) {
            EXPECT_EQ(automation::TextOf(dlg), u"ZELTOR TL8810 User Authentication");
            EXPECT_EQ(automation::TextOf(GetDlgItem(dlg, 2028)), u"");
            EXPECT_TRUE(GetWindowLongPtrW(GetDlgItem(dlg, 2028), GWL_STYLE) & ES_PASSWORD);
            EXPECT_TRUE(automation::Check(GetDlgItem(dlg, 1872), BST_CHECKED));
            EXPECT_TRUE(automation::Type(GetDlgItem(dlg, 1874), u"alice"));
            EXPECT_TRUE(automation::Type(GetDlgItem(dlg, 2028), password));
            EXPECT_TRUE(automation::Click(GetDlgItem(dlg, IDOK)));
        };
    };
    std::vector<std::u16string> questions;
    auto print = [&](int answer) {
        automation::AnswerNextDialog(login(u"wrong"));
        automation::AnswerNextMessageBox([&, answer](const std::u16string& text, const std::u16string&, UINT type) {
            questions.push_back(text);
            EXPECT_EQ(type & 0xF, static_cast<UINT>(MB_YESNO));
            return answer;
        });
        if (answer == IDYES) automation::AnswerNextDialog(login(u"s3cret"));
        HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
        EXPECT_NE(dc, nullptr);
        DOCINFOW info{};
        info.cbSize = sizeof info;
        info.lpszDocName = u"retried";
        const int job = StartDocW(dc, &info);
        bool ended = false;
        if (job > 0) {
            EXPECT_GT(StartPage(dc), 0);
            EXPECT_GT(EndPage(dc), 0);
            ended = EndDoc(dc) > 0;
        }
        DeleteDC(dc);
        EXPECT_EQ(automation::PendingAnswers(), 0);
        automation::ClearAnswers();
        return ended ? job : 0;
    };
    const int job = print(IDYES);
    ASSERT_GT(job, 0);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find(u"Do you want to enter the login information again?"), std::u16string::npos);
    const auto log = Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "QRVXLogin|record|0|alice||0|refused"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "QRVXLogin|record|0|alice||0|accepted"), log.end());
    const zt::PjlJob pjl = zt::SplitPjl(ReadText(zt::SpoolFilePath(kPrinter, static_cast<DWORD>(job))));
    EXPECT_NE(std::find(pjl.lines.begin(), pjl.lines.end(), "@PJL SET QZAUTHUSER=\"alice\""), pjl.lines.end());

    EXPECT_EQ(print(IDNO), 0);
    EXPECT_EQ(questions.size(), 2u);
}

// ---- the middle-server login form ---------------------------------------------------------------

// A form of ten fields of every kind, as the device describes it (key, kind, attributes, defaults).
const std::vector<std::string> kTenFields = {
    "msfield|1|user|User name|1|3|guest|1|2|1",
    "msfield|1|pin|PIN|1|3|0000|2|3|4",
    "msfield|2|room|Room|1|1|12|1|1|999",
    "msfield|3|agree|Agree to the terms|1|1|1|Yes|No",
    "msfield|4|day|Day|1|1|2013|5,20,9,30,-0,30|4|0",
    "msfield|5|site|Site|1|1|Main campus",
    "msfield|6|dept|Department|1|3|sales|sales=Sales,dev=Development,hr=Human resources",
    "msfield|9|given|Given name|1|1|Taro|1|1",
    "msfield|10|family|Family name|1|1|Yamada|1|1",
    "msfield|4|when|Time|1|1|0|,,8,15,,|3|0"};
// Control ids the form gives its fields, in their order.
constexpr int kUserEdit = 1500, kPinEdit = 1501, kRoomEdit = 2000, kNo = 2501, kDayYear = 3000, kDayZone = 3005,
              kWhenHour = 3009, kDeptList = 3500, kWhenGroup = 1028;

typedef AuthPopupProc PopupProc;

class MiddleServerForm : public WebService {
protected:
    // The device with the form; the capability read stores its description and default input.
    void Prepare(std::vector<std::string> fields, std::vector<std::string> params = {}) {
        std::vector<std::string> lines = {"auth|MiddleServer|None|0|7", "ms|Campus login|stamp-9"};
        lines.insert(lines.end(), fields.begin(), fields.end());
        lines.insert(lines.end(), params.begin(), params.end());
        Device(lines);
        block_ = create_();
        d_ = DevOption();
        CHAR address[64] = {};
        ASSERT_TRUE(Proc<CapabilityProc>(lib_, "Bidi_PrintStart_GetAuthCapability")(printer_, kPrinter, block_, &d_,
                                                                                    address, sizeof address));
        ASSERT_EQ(d_.nOptionValue[kUserAuthOption], kAuthInterSV);
        o_ = Settings(u"alice", "s3cret");
    }
    void TearDown() override {
        if (block_) delete_(block_);
        automation::ClearAnswers();
        WebService::TearDown();
    }
    LONG Open(std::function<void(HWND)> act) {
        automation::AnswerNextDialog(std::move(act));
        HANDLE handle = printer_;
        AuthPopupBlock block{&o_, &d_, &handle, block_, 0};
        const LONG result = Proc<PopupProc>(lib_, "Popup_MiddleServerAuthenticDlg")(&block);
        EXPECT_EQ(automation::PendingAnswers(), 0);
        automation::ClearAnswers();
        return result;
    }
    RECT Where(HWND dlg, int id) {
        RECT r = {};
        GetWindowRect(GetDlgItem(dlg, id), &r);
        POINT p = {r.left, r.top};
        ScreenToClient(dlg, &p);
        return RECT{p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)};
    }
    bool Visible(HWND dlg, int id) { return GetDlgItem(dlg, id) && IsWindowVisible(GetDlgItem(dlg, id)); }
    DWORD Verify() {
        WCHAR error[260] = {};
        return Proc<VerifyProc>(lib_, "Bidi_PrintStart_VerifyAndEncryptKey")(printer_, kAddress, block_, &o_, &d_,
                                                                             error, 260, TRUE);
    }
    QrvxComBlock* block_ = nullptr;
    DEVOPTION d_;
    OEMDEV o_;
};

// Ten fields: labels, defaults and masked boxes as described; the last date wraps whole into a
// second column; what is typed is what the print-time login sends, and no value is stored in the clear.
TEST_F(MiddleServerForm, TenFieldsLayOutInColumnsAndTheLoginSendsWhatWasTyped) {
    Prepare(kTenFields, {"param|user|alice", "param|pin|4321", "param|room|42", "param|dept|dev"});
    const LONG result = Open([&](HWND dlg) {
        EXPECT_EQ(automation::TextOf(dlg), u"User Authentication");
        EXPECT_EQ(automation::TextOf(GetDlgItem(dlg, 999)), u"Public user");
        EXPECT_EQ(IsDlgButtonChecked(dlg, 999), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_EQ(automation::TextOf(GetDlgItem(dlg, 1000)), u"User name *");
        EXPECT_EQ(automation::TextOf(GetDlgItem(dlg, kUserEdit)), u"guest");
        EXPECT_TRUE(GetWindowLongPtrW(GetDlgItem(dlg, kPinEdit), GWL_STYLE) & ES_PASSWORD);
        EXPECT_EQ(automation::TextOf(GetDlgItem(dlg, kPinEdit)), u"") << "a masked value is typed again at print time";
        EXPECT_EQ(automation::TextOf(GetDlgItem(dlg, kRoomEdit)), u"12");
        EXPECT_EQ(IsDlgButtonChecked(dlg, 2500), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(automation::TextOf(GetDlgItem(dlg, kDayYear)), u"2013");
        EXPECT_EQ(automation::TextOf(GetDlgItem(dlg, kDayZone)), u"-00:30");
        EXPECT_EQ(automation::TextOf(GetDlgItem(dlg, 1015)), u"Main campus");
        EXPECT_EQ(automation::TextOf(GetDlgItem(dlg, kDeptList)), u"Sales");
        EXPECT_EQ(automation::ItemsOf(GetDlgItem(dlg, kDeptList)),
                  (std::vector<std::u16string>{u"Sales", u"Development", u"Human resources"}));
        // The time-only field shows hour and minute and nothing of the date or zone.
        EXPECT_TRUE(Visible(dlg, kWhenHour));
        EXPECT_EQ(automation::TextOf(GetDlgItem(dlg, kWhenHour)), u"8");
        EXPECT_FALSE(Visible(dlg, kWhenHour - 3));
        EXPECT_FALSE(Visible(dlg, kWhenHour + 2));
        // Rows of 480 pixels from x 18; the last field starts a second column, whole.
        EXPECT_EQ(Where(dlg, 1000).left, 18);
        EXPECT_EQ(Where(dlg, 1000).top, 57);
        EXPECT_EQ(Where(dlg, kWhenGroup).top, 57);
        EXPECT_GE(Where(dlg, kWhenGroup).left, 18 + 480 + 20);
        EXPECT_GE(Where(dlg, kWhenHour).left, Where(dlg, kWhenGroup).left);
        EXPECT_LE(Where(dlg, IDOK).right, Where(dlg, 2172).right + 25);
        RECT frame = {}, client = {};
        GetClientRect(dlg, &client);
        frame = Where(dlg, 2172);
        EXPECT_LT(frame.right, client.right);
        EXPECT_LT(Where(dlg, IDCANCEL).bottom, client.bottom);
        // The form as a person sees it, against the picture looked at and kept.
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        ASSERT_TRUE(automation::Capture(dlg, pixels, w, h));
        const std::string stored = std::string(WEB_SERVICE_PICTURES_DIR) + "/middle_server_ten_fields.png";
        if (zt::UpdatingPictures()) {
            std::string why;
            EXPECT_TRUE(automation::SavePng(dlg, stored, &why)) << why;
        } else {
            EXPECT_TRUE(zt::LooksAsStored(pixels, w, h, stored));
        }
        EXPECT_TRUE(automation::Type(GetDlgItem(dlg, kUserEdit), u"alice"));
        EXPECT_TRUE(automation::Type(GetDlgItem(dlg, kPinEdit), u"4321"));
        EXPECT_TRUE(automation::Type(GetDlgItem(dlg, kRoomEdit), u"42"));
        EXPECT_TRUE(automation::ChooseItemText(GetDlgItem(dlg, kDeptList), u"Development"));
        EXPECT_TRUE(automation::Click(GetDlgItem(dlg, kNo)));
        EXPECT_EQ(IsDlgButtonChecked(dlg, 2500), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_TRUE(automation::Click(GetDlgItem(dlg, IDOK)));
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(o_.bRecipientUser, 1);
    EXPECT_EQ(Verify(), 0u);
    const auto log = Log();
    EXPECT_NE(
        std::find(log.begin(), log.end(),
                  "QRVXLogin|list|Campus login|stamp-9|user|pin|room|agree|day|site|dept|given|family|when|accepted"),
        log.end());
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER,
                            u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810\\Web Service Printer\\Middle Server Setting", 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    std::vector<BYTE> stored(4472);
    DWORD size = 4472, type = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"InterimUITmp", nullptr, &type, stored.data(), &size), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string bytes(stored.begin(), stored.end());
    for (const char* plain : {"4321", "alice", "Development"}) EXPECT_EQ(bytes.find(plain), std::string::npos) << plain;
}

// A required field left empty is named in the warning and the form stays; a text of the wrong
// characters too; Cancel then gives back the settings and stores nothing.
TEST_F(MiddleServerForm, AnEmptyRequiredFieldIsNamedAndCancelKeepsTheSettings) {
    Prepare(kTenFields);
    std::vector<std::u16string> warnings;
    automation::WatchMessageBoxes(
        [&](const std::u16string&, const std::u16string& text, UINT, int, bool) { warnings.push_back(text); });
    const OEMDEV before = o_;
    const LONG result = Open([&](HWND dlg) {
        SetDlgItemTextW(dlg, kUserEdit, u"");
        EXPECT_TRUE(automation::Click(GetDlgItem(dlg, IDOK)));
        EXPECT_TRUE(automation::IsOpen(dlg));
        EXPECT_TRUE(automation::Type(GetDlgItem(dlg, kUserEdit), u"alice"));
        EXPECT_TRUE(automation::Type(GetDlgItem(dlg, kPinEdit), u"43-1"));
        EXPECT_TRUE(automation::Click(GetDlgItem(dlg, IDOK)));
        EXPECT_TRUE(automation::IsOpen(dlg));
        EXPECT_TRUE(automation::Check(GetDlgItem(dlg, 999), BST_CHECKED));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, kUserEdit)));
        EXPECT_TRUE(automation::Click(GetDlgItem(dlg, IDCANCEL)));
    });
    automation::WatchMessageBoxes(nullptr);
    EXPECT_EQ(result, 2);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], u"This entry is not valid.\n[User name]");
    EXPECT_EQ(warnings[1], u"This entry is not valid.\n[PIN]");
    EXPECT_EQ(std::memcmp(&before, &o_, sizeof o_), 0);
}

// The time zone -00:30 is stored as "-0" and "30" and chosen again; the public user skips the checks
// and is what OEMDEV records.
TEST_F(MiddleServerForm, TheHalfHourWestOfUtcComesBackAndThePublicUserIsRecorded) {
    Prepare({"msfield|4|day|Day|1|3|2013|5,20,9,30,5,30|4|0", "msfield|1|user|User name|1|3||1|2|1"});
    EXPECT_EQ(Open([&](HWND dlg) {
                  EXPECT_EQ(automation::TextOf(GetDlgItem(dlg, kDayZone)), u"+05:30");
                  EXPECT_TRUE(automation::Type(GetDlgItem(dlg, kDayYear), u"2024"));
                  EXPECT_TRUE(automation::Type(GetDlgItem(dlg, kDayYear + 1), u"6"));
                  EXPECT_TRUE(automation::Type(GetDlgItem(dlg, kDayYear + 2), u"1"));
                  EXPECT_TRUE(automation::ChooseItemText(GetDlgItem(dlg, kDayZone), u"-00:30"));
                  EXPECT_TRUE(automation::Check(GetDlgItem(dlg, 999), BST_CHECKED));
                  EXPECT_TRUE(automation::Click(GetDlgItem(dlg, IDOK)));
              }),
              1);
    EXPECT_EQ(o_.bRecipientUser, 0);
    EXPECT_EQ(Open([&](HWND dlg) {
                  EXPECT_EQ(IsDlgButtonChecked(dlg, 999), static_cast<UINT>(BST_CHECKED));
                  EXPECT_EQ(automation::TextOf(GetDlgItem(dlg, kDayZone)), u"-00:30");
                  EXPECT_EQ(automation::TextOf(GetDlgItem(dlg, kDayYear)), u"2024");
                  EXPECT_TRUE(automation::Click(GetDlgItem(dlg, IDCANCEL)));
              }),
              2);
}

// Without stored control information the user is told, the form opens with the public user chosen
// and locked; a form of eleven fields opens no dialog at all.
TEST_F(MiddleServerForm, NoDescriptionOrElevenFields) {
    Prepare({"msfield|1|user|User name|1|3||1|2|1"});
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER,
                            u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810\\Web Service Printer\\Middle Server Setting", 0,
                            KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    RegDeleteValueW(key, u"ControlInfo");
    RegCloseKey(key);
    std::u16string notice;
    automation::AnswerNextMessageBox([&](const std::u16string& text, const std::u16string&, UINT) {
        notice = text;
        return IDOK;
    });
    EXPECT_EQ(Open([&](HWND dlg) {
                  EXPECT_EQ(IsDlgButtonChecked(dlg, 999), static_cast<UINT>(BST_CHECKED));
                  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 999)));
                  EXPECT_EQ(GetDlgItem(dlg, kUserEdit), nullptr);
                  EXPECT_TRUE(automation::Click(GetDlgItem(dlg, IDOK)));
              }),
              1);
    EXPECT_NE(notice.find(u"could not be read"), std::u16string::npos);
    EXPECT_EQ(o_.bRecipientUser, 0);

    delete_(block_);
    block_ = nullptr;
    std::vector<std::string> eleven = kTenFields;
    eleven.push_back("msfield|1|extra|Extra|1|1||1|2|1");
    Prepare(eleven);
    automation::AnswerNextDialog([](HWND dlg) {
        ADD_FAILURE() << "no form for eleven fields";
        EndDialog(dlg, 2);
    });
    HANDLE handle = printer_;
    AuthPopupBlock block{&o_, &d_, &handle, block_, 0};
    EXPECT_EQ(Proc<PopupProc>(lib_, "Popup_MiddleServerAuthenticDlg")(&block), 2);
    automation::ClearAnswers();
}

// From the document sheet's Basics page: the form shows what the sheet holds, masked values too, and
// the sheet's OK keeps the entries for the print-time login.
TEST_F(MiddleServerForm, TheBasicsPageOpensTheFormWithTheStoredValues) {
    Prepare(kTenFields, {"param|user|bob", "param|pin|0000", "param|dept|hr"});
    DEVOPTION options = DevOption();
    options.nOptionValue[kUserAuthOption] = kAuthInterSV;
    std::vector<BYTE> dm = PrinterSettings(options);
    bool opened = false;
    automation::AnswerNextDialog([&](HWND sheet) {
        EXPECT_TRUE(automation::ChooseTabText(sheet, u"Basics"));
        HWND page = automation::SheetPage(sheet);
        automation::AnswerNextDialog([&](HWND dlg) {
            opened = true;
            EXPECT_EQ(automation::TextOf(GetDlgItem(dlg, kPinEdit)), u"0000") << "the sheet shows the stored value";
            EXPECT_TRUE(GetWindowLongPtrW(GetDlgItem(dlg, kPinEdit), GWL_STYLE) & ES_PASSWORD);
            EXPECT_TRUE(automation::Type(GetDlgItem(dlg, kUserEdit), u"bob"));
            EXPECT_TRUE(automation::ChooseItemText(GetDlgItem(dlg, kDeptList), u"Human resources"));
            EXPECT_TRUE(automation::Click(GetDlgItem(dlg, IDOK)));
        });
        HWND button = automation::FindControl(page, 2170);
        EXPECT_TRUE(automation::Click(button));
        EXPECT_TRUE(automation::PressSheetButton(sheet, PSBTN_OK));
    });
    std::vector<BYTE> out(dm.size(), 0);
    EXPECT_EQ(
        DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter), reinterpret_cast<PDEVMODEW>(out.data()),
                            reinterpret_cast<PDEVMODEW>(dm.data()), DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT),
        IDOK);
    automation::ClearAnswers();
    EXPECT_TRUE(opened);
    o_.bRecipientUser = 1;
    EXPECT_EQ(Verify(), 0u);
}

}  // namespace
