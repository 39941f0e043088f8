// The property-sheet session of ZELTOR_C: the session made from each kind of header (its layout, modes,
// permission and page list), refused when damaged, and the document and printer sheets shown through
// the spooler and the common property sheet UI with OK and Cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model_data.h"
#include "private_devmode.h"
#include "settings_records.h"
#include "installed_printer.h"
#include "test_root.h"
#include "udc_module.h"
#include "udc_sheet.h"
#include "win/automation.h"
#include "win/commctrl.h"
#include "win/compstui.h"
#include "win/kernel.h"
#include "win/modules.h"
#include "win/registry.h"
#include "win/resources.h"
#include "win/spooler.h"

namespace {

constexpr char16_t kPrinter[] = u"Sheet Printer";

class SheetSessions : public zt::MachineTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(printer_.Install(kPrinter));
        automation::ClearAnswers();
    }
    void TearDown() override { automation::ClearAnswers(); }
    DOCUMENTPROPERTYHEADER Document(DWORD fMode) {
        DOCUMENTPROPERTYHEADER h{};
        h.cbSize = sizeof h;
        h.hPrinter = printer_;
        h.fMode = fMode;
        return h;
    }
    zt::InstalledPrinter printer_;
};

TEST_F(SheetSessions, ASessionPerKindOfSheet) {
    struct Case {
        const char* name;
        DWORD fMode;
        LONG mode;
        LONG permission;
    } cases[] = {
        {"document", DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT, SHEET_MODE_DOCUMENT, 1},
        {"advanced", DM_ADVANCED, SHEET_MODE_ADVANCED_DOCUMENT, 1},
        {"user default", DM_USER_DEFAULT, SHEET_MODE_USER_DEFAULT, 1},
        {"advanced wins", DM_ADVANCED | DM_USER_DEFAULT, SHEET_MODE_ADVANCED_DOCUMENT, 1},
        {"no permission", DM_NOPERMISSION, SHEET_MODE_DOCUMENT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DOCUMENTPROPERTYHEADER h = Document(c.fMode);
        UdcSheetSession* s = UdcCreateSheetSession(&h, nullptr);
        ASSERT_TRUE(UdcIsValidSheetSession(s));
        EXPECT_EQ(s->dwKind, 0u);
        EXPECT_EQ(s->nSheetMode, c.mode);
        EXPECT_EQ(s->nPermission, c.permission);
        EXPECT_EQ(s->fMode, c.fMode);
        EXPECT_EQ(std::u16string(s->szPrinterName), kPrinter) << "the printer's own name when the header has none";
        EXPECT_EQ(std::u16string(s->szHelpFile), u"ZELTOR__.HLP");
        EXPECT_EQ(s->pWork, &s->Work);
        EXPECT_EQ(std::memcmp(&s->Work, &s->Saved, sizeof s->Work), 0) << "the saved copy is taken at the start";
        EXPECT_EQ(s->dwWords[2], c.mode == SHEET_MODE_USER_DEFAULT ? 1u : 0u);
        // Documents list their seven tabs after My Tab when it is shown; each has help and a thunk.
        ASSERT_GE(s->dwPageCount, 7u);
        EXPECT_EQ(s->Pages[s->dwPageCount - 7].dwTemplateId, 200u);
        EXPECT_EQ(s->Pages[s->dwPageCount - 1].dwTemplateId, 206u);
        for (DWORD i = 0; i < s->dwPageCount; ++i) {
            EXPECT_TRUE(s->Pages[i].dwFlags & UDC_PAGE_HAS_HELP);
            EXPECT_NE(s->Pages[i].pfnDlgProc, nullptr);
        }
        UdcFreeSheetSession(s);
    }

    DEVICEPROPERTYHEADER d{sizeof(DEVICEPROPERTYHEADER), DPS_NOPERMISSION, printer_, const_cast<LPWSTR>(kPrinter)};
    UdcSheetSession* s = UdcCreateSheetSession(nullptr, &d);
    ASSERT_TRUE(UdcIsValidSheetSession(s));
    EXPECT_EQ(s->dwKind, static_cast<DWORD>(UDC_SHEET_KIND_DEVICE));
    EXPECT_EQ(s->nSheetMode, SHEET_MODE_DEVICE);
    EXPECT_EQ(s->nPermission, 0);
    ASSERT_EQ(s->dwPageCount, 2u);
    EXPECT_EQ(s->Pages[0].dwTemplateId, 207u);
    EXPECT_EQ(s->Pages[1].dwTemplateId, 208u);
    EXPECT_EQ(s->dwWords[2], 1u);
    UdcFreeSheetSession(s);
    EXPECT_EQ(UdcCreateSheetSession(nullptr, nullptr), nullptr);
    // A sheet makes the user's key of the printer when it has none yet (its ExcelJobCtrl is missing).
    HKEY key = nullptr;
    EXPECT_EQ(
        RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810\\Sheet Printer", 0, KEY_READ, &key),
        ERROR_SUCCESS);
    if (key) RegCloseKey(key);
}

// The My Tab mode of an access context: the model's open mode, replaced where it is 1 by the printer's
// mode when the model lets the printer manage it, and for users and connections by the printer's mode
// when the printer applies it to all users.
TEST_F(SheetSessions, MyTabModeByAccessContext) {
    const std::string bin = zt::BinDir();
    ASSERT_TRUE(UduLoadDataFileFrom((std::u16string(bin.begin(), bin.end()) + u"/ZELTOR_D.ZPD").c_str()));
    ModelData* model = UdcEditableModel();
    struct Case {
        const char* name;
        BYTE admin, user, client;
        LONG management;
        BYTE printerMode, allUsers;
        int context;
        LONG mode;
    } cases[] = {
        {"the model's mode", 1, 0, 0, 0, 2, 0, 0, 1},
        {"managed: a mode 1 becomes the printer's", 1, 0, 0, 1, 2, 0, 0, 2},
        {"managed: other modes stay", 0, 1, 2, 1, 0, 0, 2, 2},
        {"managed: the user's mode 1 becomes 0", 0, 1, 2, 1, 0, 0, 1, 0},
        {"all users take the printer's", 1, 0, 0, 0, 2, 1, 1, 2},
        {"all users: connections too", 1, 0, 1, 0, 0, 1, 2, 0},
        {"all users: not the administrator", 1, 0, 0, 0, 2, 1, 0, 1},
    };
    auto option = std::make_unique<DEVOPTION>();
    for (const Case& c : cases) {
        model->MyTab_Open = c.admin;
        model->MyTab_Open_User = c.user;
        model->MyTab_Open_Client = c.client;
        model->MyTab_Management = c.management;
        option->byMyTabMode[0] = c.printerMode;
        option->byMyTabMode[1] = c.allUsers;
        EXPECT_EQ(UdcGetMyTabMode(option.get(), c.context), c.mode) << c.name;
    }

    // A sheet whose context has mode 2 shows My Tab alone; mode 0 the document tabs alone.
    model->MyTab_Management = 0;
    for (BYTE mode : {2, 0}) {
        model->MyTab_Open = model->MyTab_Open_User = model->MyTab_Open_Client = mode;
        DOCUMENTPROPERTYHEADER h = Document(0);
        UdcSheetSession* s = UdcCreateSheetSession(&h, nullptr);
        ASSERT_TRUE(UdcIsValidSheetSession(s));
        std::vector<DWORD> ids;
        for (DWORD i = 0; i < s->dwPageCount; ++i) ids.push_back(s->Pages[i].dwTemplateId);
        DWORD only = 0;
        std::memcpy(&only, s->PageContext + PAGE_CONTEXT_MYTAB_ONLY, sizeof only);
        if (mode == 2) {
            EXPECT_EQ(ids, std::vector<DWORD>{800});
            EXPECT_EQ(only, 1u);
        } else {
            EXPECT_EQ(ids, (std::vector<DWORD>{200, 201, 202, 203, 204, 205, 206}));
            EXPECT_EQ(only, 0u);
        }
        UdcFreeSheetSession(s);
    }
    UduFreeModuleState();
}

// Windows 2000's shell means the user's defaults by a mode-0 call with one DEVMODE for input and output.
TEST_F(SheetSessions, TheShellOfWindows2000AsksForTheUserDefaults) {
    BYTE a[16] = {}, b[16] = {};
    auto* one = reinterpret_cast<DEVMODEW*>(a);
    auto* other = reinterpret_cast<DEVMODEW*>(b);
    struct Case {
        const char* name;
        LONG os;
        const char16_t* program;
        const char16_t* windows;
        DWORD fMode;
        DEVMODEW* out;
        DWORD cbOut;
        bool userDefault;
    } cases[] = {
        {"the shell", 103, u"C:\\Windows\\explorer.exe", u"C:\\Windows", DM_IN_BUFFER | DM_PROMPT, one, 0, true},
        {"any case", 103, u"c:\\WINDOWS\\Explorer.EXE", u"C:\\Windows\\", 0, one, 0, true},
        {"Windows XP", 104, u"C:\\Windows\\explorer.exe", u"C:\\Windows", 0, one, 0, false},
        {"another program", 103, u"C:\\Windows\\notepad.exe", u"C:\\Windows", 0, one, 0, false},
        {"explorer elsewhere", 103, u"C:\\Tools\\explorer.exe", u"C:\\Windows", 0, one, 0, false},
        {"two DEVMODEs", 103, u"C:\\Windows\\explorer.exe", u"C:\\Windows", 0, other, 0, false},
        {"an output size", 103, u"C:\\Windows\\explorer.exe", u"C:\\Windows", 0, one, 16, false},
        {"advanced", 103, u"C:\\Windows\\explorer.exe", u"C:\\Windows", DM_ADVANCED, one, 0, false},
    };
    for (const Case& c : cases) {
        DOCUMENTPROPERTYHEADER h = Document(c.fMode);
        h.pdmIn = one;
        h.pdmOut = c.out;
        h.cbOut = c.cbOut;
        EXPECT_EQ(UdcIsShellUserDefaultCall(&h, c.os, c.program, c.windows), c.userDefault) << c.name;
    }
    EXPECT_FALSE(UdcIsShellUserDefaultCall(nullptr, 103, u"C:\\Windows\\explorer.exe", u"C:\\Windows"));
    // This test program is not the shell: a mode-0 call stays a document sheet on Windows 2000.
    PlatSetVersion(5, 0, 2195);
    DOCUMENTPROPERTYHEADER h = Document(0);
    UdcSheetSession* s = UdcCreateSheetSession(&h, nullptr);
    PlatSetVersion(6, 1, 7601);
    ASSERT_TRUE(UdcIsValidSheetSession(s));
    EXPECT_EQ(s->nSheetMode, SHEET_MODE_DOCUMENT);
    UdcFreeSheetSession(s);
}

TEST_F(SheetSessions, TitleKeysByTemplate) {
    struct Case {
        DWORD id;
        const char* key;
        const char* entry;
    } cases[] = {{200, "Property_1", "Prop_Basic"},     {2531, "Property_6", "Prop_Quality"},
                 {208, "Property_11", "Prop_Settings"}, {800, "Property_MT1", "Prop_MyTab1"},
                 {206, "Property_Other", "Prop_Other"}, {999, nullptr, nullptr}};
    for (const Case& c : cases) {
        const char *key = nullptr, *entry = nullptr;
        EXPECT_EQ(UdcGetPageTitleKey(c.id, &key, &entry), c.key != nullptr) << c.id;
        if (c.key) {
            EXPECT_STREQ(key, c.key);
            EXPECT_STREQ(entry, c.entry);
        }
    }
}

TEST_F(SheetSessions, ADamagedSessionIsRefusedByEveryReason) {
    DOCUMENTPROPERTYHEADER h = Document(DM_IN_BUFFER | DM_OUT_BUFFER);
    UdcSheetSession* s = UdcCreateSheetSession(&h, nullptr);
    ASSERT_TRUE(UdcIsValidSheetSession(s));
    UdcSheetSession* overwritten = s->pSelf2;
    s->pSelf2 = nullptr;
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.lParamInit = reinterpret_cast<LPARAM>(&h);
    info.UserData = reinterpret_cast<ULONG_PTR>(s);
    PROPSHEETUI_INFO_HEADER header{};
    SETRESULT_INFO result{sizeof result, 0, nullptr, CPSUI_OK};
    for (WORD reason :
         {PROPSHEETUI_REASON_GET_INFO_HEADER, PROPSHEETUI_REASON_SET_RESULT, PROPSHEETUI_REASON_DESTROY}) {
        info.Reason = reason;
        const LPARAM lp = reason == PROPSHEETUI_REASON_GET_INFO_HEADER ? reinterpret_cast<LPARAM>(&header)
                                                                       : reinterpret_cast<LPARAM>(&result);
        EXPECT_EQ(DrvDocumentPropertySheets(&info, lp), -1) << "reason " << reason;
    }
    s->pSelf2 = overwritten;
    UdcFreeSheetSession(s);
    // Without a sheet record the document export answers as document properties; the device one refuses.
    EXPECT_EQ(DrvDocumentPropertySheets(nullptr, 0), -1);
    EXPECT_EQ(DrvDevicePropertySheets(nullptr, reinterpret_cast<LPARAM>(&h)), -1);
}

// Through the spooler, as an application asks: the document sheet of the real driver folder, with a
// tab for each page the template library has a template for (the others are left out) and the first
// of them shown.
TEST_F(SheetSessions, TheDocumentSheetShowsThroughTheSpooler) {
    const std::string bin = zt::BinDir();
    HMODULE library = LoadLibraryW(std::u16string(bin.begin(), bin.end()).append(u"/ZELTOR_S.DLL").c_str());
    ASSERT_NE(library, nullptr);
    size_t templates = 0;
    for (int id : {800, 200, 201, 202, 203, 204, 205, 206})
        if (FindResourceW(library, MAKEINTRESOURCEW(id), RT_DIALOG)) ++templates;
    FreeLibrary(library);
    ASSERT_GT(templates, 0u);
    std::vector<std::u16string> tabs;
    std::u16string title;
    HWND shown = nullptr;
    automation::AnswerNextDialog([&](HWND sheet) {
        title = automation::TextOf(sheet);
        shown = automation::SheetPage(sheet);
        tabs = automation::ItemsOf(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)));
        EXPECT_TRUE(automation::PressSheetButton(sheet, PSBTN_OK));
    });
    std::vector<BYTE> out(DRIVERDEVMODE_SIZE, 0xCC);
    const LONG r = DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter),
                                       reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_OUT_BUFFER | DM_PROMPT);
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(title, u"Properties");
    EXPECT_EQ(tabs.size(), templates);
    EXPECT_NE(shown, nullptr);
    EXPECT_TRUE(IsDriverDevModeLayout(reinterpret_cast<const DEVMODEW*>(out.data())));
    EXPECT_TRUE(OEMDevChecksumMatches(&reinterpret_cast<const DriverDevMode*>(out.data())->OEMDev));

    // Nobody there: cancelled, and the output is not written.
    std::vector<BYTE> untouched(DRIVERDEVMODE_SIZE, 0xCC);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(untouched.data()), nullptr,
                                  DM_OUT_BUFFER | DM_PROMPT),
              IDCANCEL);
    EXPECT_EQ(untouched, std::vector<BYTE>(DRIVERDEVMODE_SIZE, 0xCC));
}

TEST_F(SheetSessions, ThePrinterSheetShowsThroughTheSpooler) {
    // Its two pages need their templates in the dialog library; without them there is nothing to show,
    // which is a failure, not an empty sheet.
    const std::string bin = zt::BinDir();
    HMODULE templates = LoadLibraryW(std::u16string(bin.begin(), bin.end()).append(u"/ZELTOR_S.DLL").c_str());
    ASSERT_NE(templates, nullptr);
    const bool havePages = FindResourceW(templates, MAKEINTRESOURCEW(207), RT_DIALOG) != nullptr;
    FreeLibrary(templates);
    // This program holds the user-interface library's code itself, so the library finds its companions
    // (the templates, the page procedures) in the driver folder only when told to.
    const std::u16string folder = std::u16string(bin.begin(), bin.end()) + u"/";
    UduSetModuleFolder(folder.c_str());
    std::u16string title;
    automation::AnswerNextDialog([&](HWND sheet) { title = automation::TextOf(sheet); });
    EXPECT_EQ(PrinterProperties(nullptr, printer_), havePages ? TRUE : FALSE);
    UduSetModuleFolder(nullptr);
    EXPECT_EQ(title, havePages ? u"Printer Properties" : u"");
}

}  // namespace
