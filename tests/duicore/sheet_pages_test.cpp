// The sheets' pages with the build's own libraries (the UI core, ZELTOR_U and its templates) on a
// network printer zdevice plays: a change made on a page reaching the caller's DEVMODE or the printer's
// stored settings, the device-communication starts of both sheets with what they acquire shown on the
// pages, and the printer's initialisation storing what the device reported. Skipped, saying so, where
// /usr/sbin/snmpd is absent.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "list_rows.h"
#include "private_devmode.h"
#include "run_program.h"
#include "settings_records.h"
#include "test_root.h"
#include "udc_sheet.h"
#include "win/automation.h"
#include "win/commctrl.h"
#include "win/modules.h"
#include "win/spooler.h"
#include "win/user.h"

namespace {

namespace fs = std::filesystem;
constexpr char16_t kPrinter[] = u"ZELTOR TL8810 at 127.0.0.1";
constexpr char kPrinterName[] = "ZELTOR TL8810 at 127.0.0.1";
// The device key the simulated printer hands out when it authenticates its users itself.
constexpr char kDeviceKey[] = "K3Y0FTHEDEVICE000001";

typedef LONG(WINAPI* SheetProc)(PROPSHEETUI_INFO*, LPARAM);
typedef BOOL(WINAPI* ResetProc)(DevModeWork*, HANDLE, LPCWSTR);
typedef BOOL(WINAPI* ConvertProc)(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);

// What the common property sheet UI is asked by the device sheet, when the test plays it.
struct ComPropSheet {
    ~ComPropSheet() {
        for (LPARAM page : added) DestroyPropertySheetPage(reinterpret_cast<HPROPSHEETPAGE>(page));
    }
    std::vector<LPARAM> added;
    LONG_PTR results = 0;
    LPARAM resultPage = 0;
    static LONG_PTR CALLBACK Call(HANDLE self, UINT function, LPARAM a, LPARAM b) {
        auto* c = static_cast<ComPropSheet*>(self);
        if (function == CPSFUNC_ADD_HPROPSHEETPAGE) {
            c->added.push_back(a);
            return static_cast<LONG_PTR>(0x1000 + c->added.size());
        }
        if (function == CPSFUNC_SET_RESULT && b == CPSUI_OK) {
            ++c->results;
            c->resultPage = a;
        }
        return 1;
    }
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class SheetPages : public zt::MachineTest {
protected:
    void SetUp() override {
        if (access("/usr/sbin/snmpd", X_OK) != 0) GTEST_SKIP() << "/usr/sbin/snmpd is absent (Debian package snmpd)";
        ASSERT_NO_FATAL_FAILURE(StartDevice());
        PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, &all));
        const std::string bin = zt::BinDir();
        core_ = LoadLibraryW(std::u16string(bin.begin(), bin.end()).append(u"/ZELTOR_C.DLL").c_str());
        ASSERT_NE(core_, nullptr);
        device_ = reinterpret_cast<SheetProc>(GetProcAddress(core_, "DrvDevicePropertySheets"));
        ASSERT_NE(device_, nullptr);
        automation::ClearAnswers();
    }
    void TearDown() override {
        automation::ClearAnswers();
        if (core_) FreeLibrary(core_);
        if (printer_) ClosePrinter(printer_);
        StopDevice();
    }

    zt::ProgramRun Tool(const char* name, std::vector<std::string> args) {
        args.insert(args.begin(), (fs::path(zt::BinDir()) / name).string());
        return zt::RunProgram(args);
    }
    // The simulated printer: its agent, its descriptions and the printer installed on it.
    void StartDevice() {
        const zt::ProgramRun start = Tool("zdevice", {"start", "--auth", "device"});
        ASSERT_EQ(start.exitCode, 0) << start.output;
        running_ = true;
    }
    // Switched off: the device no longer answers, the printer stays installed.
    void StopDevice() {
        if (!running_) return;
        const zt::ProgramRun stop = Tool("zdevice", {"stop"});
        EXPECT_EQ(stop.exitCode, 0) << stop.output;
        running_ = false;
    }

    // The printer's stored settings, made from the defaults, with automatic acquisition on or off.
    void StoreSettings(bool acquisition) {
        auto reset = reinterpret_cast<ResetProc>(GetProcAddress(core_, "_UdcResetSelfDMode"));
        ASSERT_NE(reset, nullptr);
        auto work = std::make_unique<DevModeWork>();
        ASSERT_TRUE(reset(work.get(), printer_, kPrinter));
        work->DevModeExt.DevOption.nAutoAcquisition = acquisition ? 1 : 0;
        auto convert = reinterpret_cast<ConvertProc>(GetProcAddress(core_, "DrvConvertDevMode"));
        ASSERT_NE(convert, nullptr);
        auto dm = std::make_unique<DriverDevMode>();
        LONG size = sizeof *dm;
        ASSERT_TRUE(convert(const_cast<LPWSTR>(kPrinter), nullptr, &dm->dmPublic, &size, CDM_DRIVER_DEFAULT));
        PRINTER_INFO_8W info{&dm->dmPublic};
        ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<LPBYTE>(&info), 0));
        ASSERT_TRUE(WritePrivateDevModeChunks(printer_, &work->DevModeExt));
    }
    // The device sheet's start, the test playing the common property sheet UI that asks for it.
    void InitDeviceSheet(ComPropSheet& com, DEVICEPROPERTYHEADER& header, PROPSHEETUI_INFO& info) {
        header = DEVICEPROPERTYHEADER{sizeof header, 0, printer_, const_cast<LPWSTR>(kPrinter)};
        info = PROPSHEETUI_INFO{};
        info.cbSize = sizeof info;
        info.hComPropSheet = &com;
        info.pfnComPropSheet = ComPropSheet::Call;
        info.lParamInit = reinterpret_cast<LPARAM>(&header);
        info.Reason = PROPSHEETUI_REASON_INIT;
        ASSERT_EQ(device_(&info, 0), 1);
    }
    DEVOPTION StoredDevOption() {
        auto ext = std::make_unique<DEVMODEEXT>();
        EXPECT_TRUE(ReadPrivateDevModeChunks(printer_, ext.get()));
        return ext->DevOption;
    }
    static bool SameOptions(const DEVOPTION& a, const DEVOPTION& b) {
        return std::memcmp(a.nOptionValue, b.nOptionValue, sizeof a.nOptionValue) == 0;
    }
    // The first line of the tray list (1844) the Basics page's Trays... popup shows.
    std::string FirstTrayRow(const zt::ProgramRun& run) {
        const size_t at = run.output.find("items 1844 ");
        if (at == std::string::npos) return std::string();
        const size_t row = run.output.find('\n', at) + 1;
        return run.output.substr(row, run.output.find('\n', row) - row);
    }
    std::string OptionLines() {
        const zt::ProgramRun shown =
            Tool("zui", {"printerprops", kPrinterName, "--items", "1078", "--press", "cancel"});
        EXPECT_EQ(shown.exitCode, 0) << shown.output;
        return shown.output;
    }

    HANDLE printer_ = nullptr;
    HMODULE core_ = nullptr;
    SheetProc device_ = nullptr;
    bool running_ = false;
};

// Through the spooler and the common property sheet UI, as an application asks (zui docprops): the
// copies typed on the Basics page survive leaving the page and OK; the document sheet's start asks the
// device when the printer wants automatic acquisition, and the Trays popup then lists the device's
// papers (A4 in tray 1) instead of the stored ones (Letter); a document sheet stores nothing for the
// printer.
TEST_F(SheetPages, ADocumentPageChangeReachesTheCallersDevMode) {
    struct Case {
        const char* name;
        bool acquisition;
        bool deviceOn;
        const char* tray1;  // the paper size of tray 1's row
    } cases[] = {{"acquired", true, true, "\"A4\""},
                 {"no automatic acquisition", false, true, "\"Letter\""},
                 {"the device did not answer", true, false, "\"Letter\""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.deviceOn) StopDevice();
        ASSERT_NO_FATAL_FAILURE(StoreSettings(c.acquisition));
        const DEVOPTION before = StoredDevOption();
        const std::string saved = zt::ScratchDir("saved") + "/chosen.dm";
        const zt::ProgramRun run =
            Tool("zui", {"docprops", kPrinterName, "--tab", "Basics", "--type", "1011=3", "--click", "1287", "--items",
                         "1844", "--press", "cancel", "--tab", "Layout", "--press", "ok", "--save", saved});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string row = FirstTrayRow(run);
        EXPECT_TRUE(Has(row, "\"Tray 1\"") && Has(row, c.tray1)) << row << "\n" << run.output;
        EXPECT_TRUE(Has(run.output, "copies 3")) << run.output;
        const std::string bytes = zt::ReadWholeFile(saved);
        ASSERT_EQ(bytes.size(), sizeof(DriverDevMode));
        const auto* dm = reinterpret_cast<const DriverDevMode*>(bytes.data());
        EXPECT_TRUE(IsDriverDevModeLayout(&dm->dmPublic));
        EXPECT_EQ(dm->OEMDev.nCopies, 3) << "the page's change";
        EXPECT_EQ(dm->dmPublic.dmCopies, 3) << "the standard fields follow the private settings";
        EXPECT_TRUE(OEMDevChecksumMatches(&dm->OEMDev));
        const DEVOPTION after = StoredDevOption();
        EXPECT_TRUE(SameOptions(after, before)) << "a document sheet stores nothing for the printer";
        EXPECT_EQ(std::memcmp(after.TrayInfo, before.TrayInfo, sizeof after.TrayInfo), 0);
    }
}

// A user-default sheet hands the page's change back with OK; its own start asks the device as the
// document sheet's does, and the printer's stored settings stay as they were.
TEST_F(SheetPages, AUserDefaultSheetHandsItsChangeBack) {
    ASSERT_NO_FATAL_FAILURE(StoreSettings(true));
    const DEVOPTION before = StoredDevOption();
    std::string tray1;
    automation::AnswerNextDialog([&](HWND sheet) {
        EXPECT_TRUE(automation::ChooseTabText(sheet, u"Basics"));
        HWND page = automation::SheetPage(sheet);
        EXPECT_TRUE(automation::Type(automation::FindControl(page, 1011), u"3"));
        automation::AnswerNextDialog([&](HWND popup) {
            tray1 = zt::ListViewRow(automation::FindControl(popup, 1844), 0);
            EXPECT_TRUE(automation::Click(automation::FindControl(popup, IDCANCEL)));
        });
        EXPECT_TRUE(automation::Click(automation::FindControl(page, 1287)));
        EXPECT_TRUE(automation::PressSheetButton(sheet, PSBTN_OK));
    });
    std::vector<BYTE> out(DRIVERDEVMODE_SIZE, 0);
    EXPECT_EQ(
        DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter), reinterpret_cast<DEVMODEW*>(out.data()),
                            nullptr, DM_OUT_BUFFER | DM_PROMPT | DM_USER_DEFAULT),
        IDOK);
    EXPECT_TRUE(Has(tray1, "Tray 1|") && Has(tray1, "|A4|")) << "the device's paper in tray 1: " << tray1;
    const auto* dm = reinterpret_cast<const DriverDevMode*>(out.data());
    EXPECT_EQ(dm->OEMDev.nCopies, 3);
    EXPECT_TRUE(OEMDevChecksumMatches(&dm->OEMDev));
    EXPECT_TRUE(SameOptions(StoredDevOption(), before));
}

// The device sheet, with the test playing the common property sheet UI: its start keeps what the
// device reported (the simulated printer has no punch unit, the model assumes one), its Configure page
// is made from the real template by the thunk with the session and shows that; a change made on the
// page is reported OK by the thunk's apply and stored for the printer by the sheet's OK, and the end
// stores the printer's address.
TEST_F(SheetPages, TheDeviceSheetStoresWhatItsPagesAndTheDeviceChanged) {
    struct Case {
        const char* name;
        bool deviceOn;
        const char* punch;  // the punch unit as the page lists it
    } cases[] = {{"the device reported its options", true, "Punch Unit\tNot Installed"},
                 {"the device did not answer", false, "Punch Unit\t2 Holes"}};
    // The sheet's frame the page sits in.
    WNDCLASSW cls{};
    cls.lpfnWndProc = DefWindowProcW;
    cls.lpszClassName = u"PageHost";
    RegisterClassW(&cls);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.deviceOn) StopDevice();
        ASSERT_NO_FATAL_FAILURE(StoreSettings(true));
        const DEVOPTION before = StoredDevOption();
        ComPropSheet com;
        DEVICEPROPERTYHEADER header{};
        PROPSHEETUI_INFO info{};
        ASSERT_NO_FATAL_FAILURE(InitDeviceSheet(com, header, info));
        EXPECT_EQ(com.added.size(), 2u) << "Configure and Settings";
        EXPECT_EQ(!SameOptions(StoredDevOption(), before), c.deviceOn)
            << "stored at the start when the device changed it";

        // The Configure page as the sheet shows it: made, changed, left and applied.
        auto* s = reinterpret_cast<UdcSheetSession*>(info.UserData);
        ASSERT_TRUE(UdcIsValidSheetSession(s));
        ASSERT_EQ(s->Pages[0].dwTemplateId, 207u);
        PROPSHEETPAGEW psp{};
        psp.dwSize = sizeof psp;
        psp.lParam = reinterpret_cast<LPARAM>(s);
        HWND host = CreateWindowExW(0, u"PageHost", u"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(host, nullptr);
        HWND page = CreateDialogParamW(s->Pages[0].hTemplateModule, MAKEINTRESOURCEW(207), host, s->Pages[0].pfnDlgProc,
                                       reinterpret_cast<LPARAM>(&psp));
        ASSERT_NE(page, nullptr) << "the Configure page from its template";
        HWND options = automation::FindControl(page, 1078);
        std::string lines;
        int disk = -1, at = 0;
        for (const auto& line : automation::ItemsOf(options)) {
            lines += std::string(line.begin(), line.end()) + "\n";
            if (line.rfind(u"Hard Disk\t", 0) == 0) disk = at;
            ++at;
        }
        EXPECT_TRUE(Has(lines, c.punch)) << "the page shows the session's settings:\n" << lines;
        EXPECT_TRUE(automation::ChooseItem(options, disk)) << lines;
        EXPECT_TRUE(automation::ChooseItemText(automation::FindControl(page, 1081), u"Not Installed"));
        for (UINT code : {static_cast<UINT>(PSN_KILLACTIVE), static_cast<UINT>(PSN_APPLY)}) {
            NMHDR note{page, 0, code};
            SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
        }
        EXPECT_EQ(com.results, 1) << "apply reports OK for the sheet";
        EXPECT_EQ(com.resultPage, 0x1001) << "with the first page's handle";
        DestroyWindow(host);

        SETRESULT_INFO result{sizeof result, 0, nullptr, CPSUI_OK};
        info.Reason = PROPSHEETUI_REASON_SET_RESULT;
        EXPECT_EQ(device_(&info, reinterpret_cast<LPARAM>(&result)), 1);
        EXPECT_EQ(info.Result, static_cast<ULONG_PTR>(CPSUI_OK));

        info.Reason = PROPSHEETUI_REASON_DESTROY;
        EXPECT_EQ(device_(&info, 0), 1);
        EXPECT_TRUE(Has(OptionLines(), "Hard Disk\tNot Installed")) << "OK stores the page's change";
        WCHAR address[32] = {};
        DWORD type = 0, got = 0;
        ASSERT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"IPAddress"), &type, reinterpret_cast<BYTE*>(address),
                                  sizeof address, &got),
                  static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(std::u16string(address), u"127.0.0.1");
        DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"IPAddress"));
    }
}

// The printer's initialisation reads the device's settings into the printer-wide block when the
// printer asks for automatic acquisition (the model's defaults do), and stores what the device
// reported: its key, which the Configure page then shows with the device switched off.
TEST_F(SheetPages, PrinterInitialisationStoresWhatTheDeviceReported) {
    typedef BOOL(WINAPI * EventProc)(LPWSTR, INT, DWORD, LPARAM);
    auto event = reinterpret_cast<EventProc>(GetProcAddress(core_, "DrvPrinterEvent"));
    ASSERT_NE(event, nullptr);
    struct Case {
        const char* name;
        bool deviceOn;
        const char* shown;  // the key edit of the Configure page
    } cases[] = {{"the device answered", true, "  2188 Edit \"K3Y0FTHEDEVICE000001\" enabled visible"},
                 {"the device did not answer", false, "  2188 Edit \"\" disabled visible"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.deviceOn) StopDevice();
        ASSERT_NO_FATAL_FAILURE(StoreSettings(true));
        EXPECT_TRUE(event(const_cast<LPWSTR>(kPrinter), 3, 0, 0));  // PRINTER_EVENT_INITIALIZE
        const DEVOPTION stored = StoredDevOption();
        EXPECT_EQ(stored.nEncryptionKey, c.deviceOn ? 1 : 0);
        const std::string bytes(reinterpret_cast<const char*>(stored.byEncryptionKey), sizeof stored.byEncryptionKey);
        EXPECT_FALSE(Has(bytes, kDeviceKey)) << "the key is stored encoded";
        StopDevice();
        const zt::ProgramRun shown = Tool("zui", {"printerprops", kPrinterName, "--dump", "--press", "cancel"});
        EXPECT_TRUE(Has(shown.output, c.shown)) << shown.output;
    }
}

// The Configure page's own window procedures: a tray-list row partly exposed is painted across the
// list's whole width, the value combo's items explain themselves while the page is shown (at its
// activation and when a page asks it to re-arm them), and leaving the page gives the combo its own
// procedure back.
namespace paint_spy {
WNDPROC listViewProc = nullptr;
RECT seen{};
int paints = 0;
LRESULT CALLBACK Spy(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        GetUpdateRect(w, &seen, FALSE);
        ++paints;
    }
    return CallWindowProcW(listViewProc, w, msg, wp, lp);
}
}  // namespace paint_spy

TEST_F(SheetPages, TheConfigurePagesTrayListAndValueTips) {
    ComPropSheet com;
    DEVICEPROPERTYHEADER header{};
    PROPSHEETUI_INFO info{};
    ASSERT_NO_FATAL_FAILURE(InitDeviceSheet(com, header, info));
    auto* s = reinterpret_cast<UdcSheetSession*>(info.UserData);
    ASSERT_TRUE(UdcIsValidSheetSession(s));
    WNDCLASSW cls{};
    cls.lpfnWndProc = DefWindowProcW;
    cls.lpszClassName = u"ConfigureHost";
    RegisterClassW(&cls);
    HWND host = CreateWindowExW(0, u"ConfigureHost", u"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    // List views made from now on paint through the spy, beneath whatever the page puts over them.
    HWND probe = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD, 0, 0, 10, 10, host, nullptr, nullptr, nullptr);
    ASSERT_NE(probe, nullptr);
    paint_spy::listViewProc = reinterpret_cast<WNDPROC>(GetClassLongPtrW(probe, GCLP_WNDPROC));
    SetClassLongPtrW(probe, GCLP_WNDPROC, reinterpret_cast<LONG_PTR>(paint_spy::Spy));
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    psp.lParam = reinterpret_cast<LPARAM>(s);
    HWND page = CreateDialogParamW(s->Pages[0].hTemplateModule, MAKEINTRESOURCEW(207), host, s->Pages[0].pfnDlgProc,
                                   reinterpret_cast<LPARAM>(&psp));
    SetClassLongPtrW(probe, GCLP_WNDPROC, reinterpret_cast<LONG_PTR>(paint_spy::listViewProc));
    ASSERT_NE(page, nullptr);
    ShowWindow(host, SW_SHOW);
    ShowWindow(page, SW_SHOW);

    HWND trays = automation::FindControl(page, 1844);
    ASSERT_NE(trays, nullptr);
    UpdateWindow(trays);
    RECT client{};
    GetClientRect(trays, &client);
    RECT corner{2, 30, 12, 36};
    InvalidateRect(trays, &corner, FALSE);
    paint_spy::paints = 0;
    UpdateWindow(trays);
    EXPECT_GE(paint_spy::paints, 1);
    EXPECT_EQ(paint_spy::seen.left, client.left) << "a row partly exposed is painted whole";
    EXPECT_EQ(paint_spy::seen.right, client.right);
    EXPECT_LE(paint_spy::seen.top, corner.top);
    EXPECT_GE(paint_spy::seen.bottom, corner.bottom);

    HWND values = automation::FindControl(page, 1081);
    ASSERT_NE(values, nullptr);
    const LONG_PTR own = static_cast<LONG_PTR>(GetClassLongPtrW(values, GCLP_WNDPROC));
    auto notify = [&](UINT code) {
        NMHDR note{page, 0, code};
        SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
    };
    const struct {
        const char* step;
        std::function<void()> run;
        bool tips;
    } steps[] = {{"shown", [&] { notify(static_cast<UINT>(PSN_SETACTIVE)); }, true},
                 {"left", [&] { notify(static_cast<UINT>(PSN_KILLACTIVE)); }, false},
                 {"asked to re-arm", [&] { SendMessageW(page, WM_USER + 101, 0, 0); }, true},
                 {"left again", [&] { notify(static_cast<UINT>(PSN_KILLACTIVE)); }, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        step.run();
        EXPECT_EQ(GetWindowLongPtrW(values, GWLP_WNDPROC) != own, step.tips);
    }
    DestroyWindow(host);
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(device_(&info, 0), 1);
}

}  // namespace
