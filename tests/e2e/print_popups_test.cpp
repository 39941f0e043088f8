// The print-time popups of the procedure library as a person at the screen meets them: the secure
// print popup of a job (ID and password typed, the job's PJL carrying them; Cancel stopping the job),
// the document-name popup and the blank-page question, and the User Setting popup of the box
// output methods through its export; and the printer sheet's switches of those popups. The popups
// are driven through the headless screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "print_popup_blocks.h"
#include "device_options.h"
#include "devoption.h"
#include "oemdev.h"
#include "password_codec.h"
#include "pjl_lines.h"
#include "private_devmode.h"
#include "settings_records.h"
#include "spool_files.h"
#include "spool_render.h"
#include "test_root.h"
#include "win/automation.h"
#include "win/gdi.h"
#include "win/modules.h"
#include "win/printui.h"
#include "win/prsht.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/user.h"
#include "zpd_reader.h"

namespace {

namespace fs = std::filesystem;
constexpr char16_t kPrinter[] = u"Popup Printer";

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::u16string Text(HWND dlg, int id) { return automation::TextOf(GetDlgItem(dlg, id)); }
void Type(HWND dlg, int id, const char16_t* text) { EXPECT_TRUE(automation::Type(GetDlgItem(dlg, id), text)) << id; }
void Click(HWND dlg, int id) { EXPECT_TRUE(automation::Click(GetDlgItem(dlg, id))) << id; }

class PrintPopups : public zt::MachineTest {
protected:
    void SetUp() override {
        folder_ = zt::DriverFolderWith({});
        const std::u16string folder(folder_.begin(), folder_.end());
        ASSERT_TRUE(PlatInstallPrinter(kPrinter, u"ZELTOR TL8810", folder.c_str(), u"LPT1:", nullptr));
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr));
        lib_ = LoadLibraryW((folder + u"/ZELTOR_U.DLL").c_str());
        ASSERT_NE(lib_, nullptr);
        reinterpret_cast<void(WINAPI*)(HANDLE)>(GetProcAddress(lib_, "SetUIAesKeyInfo"))(printer_);
        ZpdFile* file = ZpdOpen((folder + u"/ZELTOR_D.ZPD").c_str());
        ASSERT_NE(file, nullptr);
        LoadEncryptionConfig(file);
        ZpdClose(file);
    }
    void TearDown() override {
        automation::ClearAnswers();
        automation::WatchMessageBoxes(nullptr);
        if (lib_) FreeLibrary(lib_);
        if (printer_) ClosePrinter(printer_);
    }

    template <class Proc>
    Proc Export(const char* name) {
        auto p = reinterpret_cast<Proc>(GetProcAddress(lib_, name));
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
    OEMDEV Settings() {
        DriverDevMode dm;
        std::memset(&dm, 0, sizeof dm);
        auto reset = reinterpret_cast<BOOL(WINAPI*)(DEVMODEW*, OEMDEV*, BOOL, LPCWSTR)>(
            GetProcAddress(lib_, "Prc_ResetDocDMode"));
        EXPECT_TRUE(reset(&dm.dmPublic, &dm.OEMDev, FALSE, kPrinter));
        return dm.OEMDev;
    }
    DEVOPTION DevOption() {
        DEVOPTION d;
        std::memset(&d, 0, sizeof d);
        reinterpret_cast<void(WINAPI*)(DEVOPTION*)>(GetProcAddress(lib_, "Prc_ResetDevOption"))(&d);
        return d;
    }
    void StorePassword(OEMDEV& o, const char* text) {
        std::memset(o.bySecPassword, 0, sizeof o.bySecPassword);
        std::memcpy(o.bySecPassword, text, std::strlen(text));
        o.nSecPasswordLen = static_cast<SHORT>(EncryptUIPassword(printer_, o.bySecPassword, sizeof o.bySecPassword));
    }
    std::string Password(const OEMDEV& o) {
        BYTE b[80] = {};
        std::memcpy(b, o.bySecPassword, sizeof o.bySecPassword);
        if (o.nSecPasswordLen <= 0) return "";
        const DWORD n = DecryptUIPassword(printer_, b, static_cast<DWORD>(o.nSecPasswordLen), sizeof o.bySecPassword);
        return std::string(reinterpret_cast<const char*>(b), n);
    }
    static bool HoldsClear(const OEMDEV& o, const char* text) {
        const BYTE* p = reinterpret_cast<const BYTE*>(&o);
        return std::search(p, p + sizeof o, text, text + std::strlen(text)) != p + sizeof o;
    }

    // The printer's own settings: the driver's defaults with these installed options, and a DEVMODE.
    std::vector<BYTE> PrinterWith(const DEVOPTION& d) {
        const std::u16string core = std::u16string(folder_.begin(), folder_.end()) + u"/ZELTOR_C.DLL";
        HMODULE ui = LoadLibraryW(core.c_str());
        EXPECT_NE(ui, nullptr);
        std::vector<BYTE> dm(DRIVERDEVMODE_SIZE, 0);
        LONG size = DRIVERDEVMODE_SIZE;
        auto convert = reinterpret_cast<BOOL(WINAPI*)(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD)>(
            GetProcAddress(ui, "DrvConvertDevMode"));
        EXPECT_TRUE(convert(const_cast<LPWSTR>(kPrinter), nullptr, reinterpret_cast<PDEVMODEW>(dm.data()), &size,
                            CDM_DRIVER_DEFAULT));
        FreeLibrary(ui);
        DEVMODEEXT ext;
        std::memset(&ext, 0, sizeof ext);
        EXPECT_TRUE(reinterpret_cast<BOOL(WINAPI*)(DEVMODEEXT*)>(GetProcAddress(lib_, "Prc_ResetDevDMode"))(&ext));
        ext.DevOption = d;
        PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE admin = nullptr;
        EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &admin, &all));
        PRINTER_INFO_8W level8 = {reinterpret_cast<PDEVMODEW>(dm.data())};
        EXPECT_TRUE(SetPrinterW(admin, 8, reinterpret_cast<LPBYTE>(&level8), 0));
        EXPECT_TRUE(WritePrivateDevModeChunks(admin, &ext));
        ClosePrinter(admin);
        return dm;
    }
    // One page printed with the DEVMODE: the job's number, 0 when StartDoc refused the job; ended_
    // says whether EndDoc finished it.
    int PrintPage(std::vector<BYTE>& dm) {
        auto* oem = reinterpret_cast<OEMDEV*>(dm.data() + 224);
        oem->dwCheckSum = OEMDevChecksum(oem);
        HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
        EXPECT_NE(dc, nullptr);
        if (!dc) return 0;
        DOCINFOW info{};
        info.cbSize = sizeof info;
        info.lpszDocName = u"popups";
        const int job = StartDocW(dc, &info);
        if (job > 0) {
            EXPECT_GT(StartPage(dc), 0);
            EXPECT_GT(EndPage(dc), 0);
            ended_ = EndDoc(dc) > 0;
        }
        DeleteDC(dc);
        return job > 0 ? job : 0;
    }

    std::string folder_;
    HANDLE printer_ = nullptr;
    HMODULE lib_ = nullptr;
    bool ended_ = false;
};

// The print-time secure print popup: it opens with the stored password gone (typed again at every
// print), in a password box; what OK stores is the typed ID and the password encoded; Cancel keeps
// neither; Default puts the ID back. In ID-and-password mode an empty password is refused with a
// message and the popup stays open for the user to type it.
TEST_F(PrintPopups, SecurePrintPopupTakesTheIdAndTheEncodedPassword) {
    auto popup = Export<UserSettingPopupProc>("Popup_UserSettingSecurityDlg");
    ASSERT_NE(popup, nullptr);
    struct Case {
        const char* name;
        SHORT mode;              // DEVOPTION's secure print mode: 1 ID and password
        std::vector<int> steps;  // 1 type the ID, 2 type the password, 3 Default, 4 OK, 5 Cancel
        LONG result;
        const char16_t* id;
        const char* password;
        int messages;  // message boxes shown
    } cases[] = {
        {"typed", 0, {1, 2, 4}, 1, u"1234", "5678", 0},
        {"cancelled", 0, {1, 2, 5}, 2, u"11", "", 0},
        {"default", 0, {1, 2, 3, 4}, 1, u"11", "", 0},
        {"password required", 1, {1, 4, 2, 4}, 1, u"1234", "5678", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OEMDEV o = Settings();
        o.nOutputMethod = 3;
        std::memcpy(o.szSecurePrintId, u"11", sizeof u"11");
        StorePassword(o, "9999");
        DEVOPTION d = DevOption();
        d.nSecurePrintModeChoice = c.mode;
        HANDLE handle = printer_;
        UserSettingPopupBlock block{&o, &d, &handle};
        int boxes = 0;
        automation::WatchMessageBoxes([&](const std::u16string&, const std::u16string&, UINT, int, bool) { ++boxes; });
        bool opened = false;
        automation::AnswerNextDialog([&](HWND dlg) {
            opened = true;
            EXPECT_EQ(automation::TextOf(dlg), u"ZELTOR TL8810 User Settings");
            EXPECT_EQ(Text(dlg, 1424), u"11");
            EXPECT_EQ(Text(dlg, 2027), u"");
            EXPECT_TRUE(GetWindowLongPtrW(GetDlgItem(dlg, 2027), GWL_STYLE) & ES_PASSWORD);
            for (int step : c.steps) {
                if (step == 1) Type(dlg, 1424, u"1234");
                if (step == 2) Type(dlg, 2027, u"5678");
                if (step == 3) Click(dlg, 1032);
                if (step == 4) Click(dlg, IDOK);
                if (step == 5) Click(dlg, IDCANCEL);
                automation::Pump();
            }
        });
        EXPECT_EQ(popup(&block), c.result);
        EXPECT_TRUE(opened);
        EXPECT_EQ(boxes, c.messages);
        EXPECT_EQ(std::u16string(o.szSecurePrintId), c.id);
        EXPECT_EQ(Password(o), c.password);
        EXPECT_FALSE(HoldsClear(o, "5678"));
        EXPECT_FALSE(HoldsClear(o, "9999"));
        automation::WatchMessageBoxes(nullptr);
    }
}

// A job whose printer shows the secure print popup at every print: the popup opens at StartDoc, the
// ID and password typed there reach the job's PJL (the password enciphered, never in clear), and a
// Cancel stops the job before anything is spooled.
TEST_F(PrintPopups, TheSecurePrintPopupOfAJobDrivesItsHeader) {
    DEVOPTION d = DevOption();
    d.nPopupUserSettingDlg = 1;
    std::vector<BYTE> dm = PrinterWith(d);
    reinterpret_cast<OEMDEV*>(dm.data() + 224)->nOutputMethod = 3;
    // Secure print as the sheet's OK stores it for the user.
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810\\Popup Printer\\OutputMethod", 0,
                        nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const BYTE method = 3;
    RegSetValueExW(key, u"OutputMethodValue", 0, REG_BINARY, &method, 1);
    RegCloseKey(key);

    automation::AnswerNextDialog([&](HWND dlg) {
        Type(dlg, 1424, u"4321");
        Type(dlg, 2027, u"8765");
        Click(dlg, IDOK);
    });
    const int job = PrintPage(dm);
    ASSERT_GT(job, 0);
    EXPECT_TRUE(ended_);
    const std::string spool = Read(zt::SpoolFilePath(kPrinter, static_cast<DWORD>(job)));
    const zt::PjlJob pjl = zt::SplitPjl(spool);
    bool id = false, secure = false;
    std::string password;
    for (const std::string& l : pjl.lines) {
        id |= l == "@PJL SET QZSECUREID=\"4321\"";
        secure |= l == "@PJL SET QZOUTPUT=SECURE";
        if (l.rfind("@PJL SET QZSECUREPASSWORD=\"", 0) == 0) password = l.substr(27, l.size() - 28);
    }
    EXPECT_TRUE(id);
    EXPECT_TRUE(secure);
    EXPECT_EQ(password.size(), 32u) << password;
    // The password is in no line in the clear (the job id and the sealed password are random hex, where
    // the four digits may stand by chance).
    for (const std::string& l : pjl.lines) {
        if (l.rfind("@PJL SET QZJOBID=", 0) != 0 && l.rfind("@PJL SET QZSECUREPASSWORD=", 0) != 0) {
            EXPECT_EQ(l.find("8765"), std::string::npos) << l;
        }
    }
    const zt::Rendered r =
        zt::RenderSpoolFile(zt::SpoolFilePath(kPrinter, static_cast<DWORD>(job)), zt::ScratchDir("render"));
    if (r.available) {
        EXPECT_TRUE(r.ok) << r.output;
    }

    // Cancel: the job is discarded, nothing is spooled.
    automation::AnswerNextDialog([&](HWND dlg) {
        Type(dlg, 1424, u"4321");
        Click(dlg, IDCANCEL);
    });
    const int cancelled = PrintPage(dm);
    EXPECT_FALSE(ended_);
    EXPECT_FALSE(fs::exists(zt::SpoolFilePath(kPrinter, static_cast<DWORD>(cancelled))));
}

// The document-name popup: the typed name replaces the document's, an empty one keeps it, Cancel
// changes nothing.
TEST_F(PrintPopups, DocumentNamePopupKeepsTheNameUnlessOneIsTyped) {
    auto popup = Export<FileNamePopupProc>("Popup_FileNameSettingDlg");
    ASSERT_NE(popup, nullptr);
    struct Case {
        const char16_t* typed;
        int button;
        LONG result;
        const char16_t* name;
    } cases[] = {{u"Quarterly figures", IDOK, 1, u"Quarterly figures"},
                 {u"", IDOK, 1, u"report.txt"},
                 {u"Other", IDCANCEL, 2, u"report.txt"}};
    for (const Case& c : cases) {
        OEMDEV o = Settings();
        std::memcpy(o.szDocumentName, u"report.txt", sizeof u"report.txt");
        HANDLE handle = printer_;
        FileNamePopupBlock block{&o, &handle};
        automation::AnswerNextDialog([&](HWND dlg) {
            EXPECT_EQ(Text(dlg, 3364), u"report.txt");
            EXPECT_EQ(Text(dlg, 3363), u"Document name:");
            Type(dlg, 3364, c.typed);
            Click(dlg, c.button);
        });
        EXPECT_EQ(popup(&block), c.result);
        EXPECT_EQ(std::u16string(o.szDocumentName), c.name);
    }
}

// The blank-page question names the job's threshold and the document; only Yes or No ends it.
TEST_F(PrintPopups, BlankPageQuestionAnswersYesOrNo) {
    auto popup = Export<BlankPagePopupProc>("Popup_ChkBlankRatioDlg");
    ASSERT_NE(popup, nullptr);
    struct Case {
        BYTE threshold;
        int button;
        LONG result;
        const char16_t* message;
    } cases[] = {{50, 7, 7, u"This document has pages that are mostly blank (50% Blank):"},
                 {75, 6, 6, u"This document has pages that are mostly blank (75% Blank):"},
                 {95, 6, 6, u""}};
    for (const Case& c : cases) {
        OEMDEV o = Settings();
        o.nChkBlankRatio = c.threshold;
        HANDLE handle = printer_;
        BlankPagePopupBlock block = {&o, &handle, u"Quarterly report.docx"};
        automation::AnswerNextDialog([&](HWND dlg) {
            EXPECT_EQ(automation::TextOf(dlg), u"Popup Printer [Blank Page Check]");
            EXPECT_EQ(Text(dlg, 3230), c.message);
            EXPECT_EQ(Text(dlg, 3231), u"Quarterly report.docx");
            EXPECT_EQ(Text(dlg, 3232), u"Do you want to print it anyway?");
            // Escape does not end it.
            SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            EXPECT_TRUE(automation::IsOpen(dlg));
            Click(dlg, c.button);
        });
        EXPECT_EQ(popup(&block), c.result);
    }
}

// The User Setting popup through its export for a box output method: the secure print fields are
// disabled and kept, the box fields are stored; Cancel gives every field back.
TEST_F(PrintPopups, UserSettingPopupStoresTheBoxOfABoxOutput) {
    auto popup = Export<UserSettingPopupProc>("Popup_UserSettingDlgT2");
    ASSERT_NE(popup, nullptr);
    for (int button : {IDOK, IDCANCEL}) {
        OEMDEV o = Settings();
        o.nOutputMethod = 7;
        std::memcpy(o.szSecurePrintId, u"11", sizeof u"11");
        DEVOPTION d = DevOption();
        HANDLE handle = printer_;
        UserSettingPopupBlock block{&o, &d, &handle};
        automation::AnswerNextDialog([&](HWND dlg) {
            EXPECT_FALSE(automation::StateOf(GetDlgItem(dlg, 1424)).enabled);
            EXPECT_FALSE(automation::StateOf(GetDlgItem(dlg, 2027)).enabled);
            EXPECT_TRUE(automation::StateOf(GetDlgItem(dlg, 1419)).enabled);
            Type(dlg, 1421, u"Minutes");
            Type(dlg, 1419, u"12");
            Click(dlg, button);
        });
        EXPECT_EQ(popup(&block), button);
        EXPECT_EQ(std::u16string(o.szBoxFileName), button == IDOK ? u"Minutes" : u"");
        EXPECT_EQ(std::u16string(o.szBoxNum), button == IDOK ? u"12" : u"");
        EXPECT_EQ(std::u16string(o.szSecurePrintId), u"11");
    }
}

// The printer sheet's Settings page opens the switches of the print-time popups: what OK of a dialog
// sets reaches the printer's stored settings with the sheet's OK, Cancel of the dialog gives the kept
// values back, and a switch the administrator fixed cannot be changed.
TEST_F(PrintPopups, PrinterSheetSetsTheSwitchesOfThePrintTimePopups) {
    struct Case {
        const char* name;
        int button;               // the Settings page button that opens the dialog
        std::vector<int> clicks;  // in the dialog, before its last button
        int last;                 // IDOK or IDCANCEL
        const char* fixed;        // a feature the administrator fixed, or nullptr
        int disabled;             // a control that is then disabled, or 0
        SHORT DEVOPTION::*field[2];
        SHORT stored[2];
    } cases[] = {
        {"secure print: popup and ID with password",
         3489,
         {2585, 3493},
         IDOK,
         nullptr,
         0,
         {&DEVOPTION::nPopupUserSettingDlg, &DEVOPTION::nSecurePrintModeChoice},
         {1, 1}},
        {"secure print cancelled",
         3489,
         {2585, 3493},
         IDCANCEL,
         nullptr,
         0,
         {&DEVOPTION::nPopupUserSettingDlg, &DEVOPTION::nSecurePrintModeChoice},
         {0, 0}},
        {"authentication: verify and lock the password",
         3466,
         {2189, 3472},
         IDOK,
         nullptr,
         0,
         {&DEVOPTION::nVerifyAuthentic, &DEVOPTION::nChkFixPassword},
         {1, 1}},
        {"authentication cancelled",
         3466,
         {2190, 3471},
         IDCANCEL,
         nullptr,
         0,
         {&DEVOPTION::nPopupAuthenticDlg, &DEVOPTION::nChkFixUserName},
         {0, 0}},
        {"password lock fixed",
         3466,
         {2190},
         IDOK,
         "ChkFixPassword",
         3472,
         {&DEVOPTION::nPopupAuthenticDlg, &DEVOPTION::nChkFixPassword},
         {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DEVOPTION start = DevOption();
        for (SHORT DEVOPTION::*f : c.field) start.*f = 0;
        PrinterWith(start);
        FixSetting fix;
        std::memset(&fix, 0, sizeof fix);
        if (c.fixed) {
            fix.dwCount = 1;
            std::strcpy(fix.szFeature[0], c.fixed);
        }
        PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE admin = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &admin, &all));
        ASSERT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(u"DD-FixSetting"), REG_BINARY,
                                  reinterpret_cast<LPBYTE>(&fix), sizeof fix),
                  static_cast<DWORD>(ERROR_SUCCESS));
        bool opened = false;
        automation::AnswerNextDialog([&](HWND sheet) {
            EXPECT_TRUE(automation::ChooseTabText(sheet, u"Settings"));
            HWND page = automation::SheetPage(sheet);
            automation::AnswerNextDialog([&](HWND dlg) {
                opened = true;
                if (c.disabled) {
                    const automation::ControlState state = automation::StateOf(GetDlgItem(dlg, c.disabled));
                    EXPECT_TRUE(state.visible);
                    EXPECT_FALSE(state.enabled);
                }
                for (int id : c.clicks) Click(dlg, id);
                Click(dlg, c.last);
            });
            EXPECT_TRUE(automation::Click(automation::FindControl(page, c.button)));
            EXPECT_TRUE(automation::PressSheetButton(sheet, PSBTN_OK));
        });
        EXPECT_TRUE(PrinterProperties(nullptr, admin));
        automation::ClearAnswers();
        EXPECT_TRUE(opened);
        DEVMODEEXT ext;
        std::memset(&ext, 0, sizeof ext);
        EXPECT_TRUE(ReadPrivateDevModeChunks(admin, &ext));
        ClosePrinter(admin);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(ext.DevOption.*c.field[i], c.stored[i]) << i;
    }
}

}  // namespace
