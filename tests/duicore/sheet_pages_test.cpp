// The sheets' pages with a procedure library that has page procedures (the stand-in of standins/pages:
// the real library's DEVMODE services with a My Tab page and the two printer pages) and the stand-in
// templates of those three pages: what the page thunks hand a page, a change made on a page reaching
// the caller's DEVMODE or the printer's stored settings, and the device-communication starts of both
// sheets with the values they acquire.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "private_devmode.h"
#include "settings_records.h"
#include "test_root.h"
#include "udc_sheet.h"
#include "win/automation.h"
#include "win/commctrl.h"
#include "win/modules.h"
#include "win/ports.h"
#include "win/spooler.h"
#include "win/user.h"

// The stand-in's record of what reached it (standins/pages/page_procs.cpp).
struct PagesStandInLog {
  LONG initDialogs;
  LONG validSession;
  LONG sheetMode;
  DWORD acquired, acquiredCount, firstValue, lastValue;
  LONG killActive, apply;
  LONG documentStarts, deviceStarts;
  LONG startAnswer;
  DWORD valuesToAcquire;
  DWORD deviceChangeWord;
  LONG printerStarts;
  LONG blocksMade, blocksFreed;
};

namespace {

namespace fs = std::filesystem;
constexpr char16_t kPrinter[] = u"Paged Printer";

typedef LONG(WINAPI* SheetProc)(PROPSHEETUI_INFO*, LPARAM);
typedef BOOL(WINAPI* ResetProc)(DevModeWork*, HANDLE, LPCWSTR);
typedef BOOL(WINAPI* ConvertProc)(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);
typedef PagesStandInLog*(WINAPI* LogProc)();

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

class SheetPages : public zt::MachineTest {
 protected:
  void SetUp() override {
    folder_ = zt::DriverFolderWith({(fs::path(PAGES_STANDIN_DIR) / "ZELTOR_U.DLL").string(),
                                    (fs::path(PAGE_TEMPLATES_STANDIN_DIR) / "ZELTOR_S.DLL").string()});
    const std::u16string folder(folder_.begin(), folder_.end());
    ASSERT_TRUE(PlatAddPort(u"IP_10.20.30.40", u"Standard TCP/IP Port", PORT_TYPE_WRITE | PORT_TYPE_NET_ATTACHED,
                            u"10.20.30.40", nullptr));
    ASSERT_TRUE(PlatInstallPrinter(kPrinter, u"ZELTOR TL8810", folder.c_str(), u"IP_10.20.30.40", nullptr));
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, &all));
    core_ = LoadLibraryW((folder + u"/ZELTOR_C.DLL").c_str());
    pages_ = LoadLibraryW((folder + u"/ZELTOR_U.DLL").c_str());
    ASSERT_NE(core_, nullptr);
    ASSERT_NE(pages_, nullptr);
    document_ = reinterpret_cast<SheetProc>(GetProcAddress(core_, "DrvDocumentPropertySheets"));
    device_ = reinterpret_cast<SheetProc>(GetProcAddress(core_, "DrvDevicePropertySheets"));
    auto log = reinterpret_cast<LogProc>(GetProcAddress(pages_, "PagesStandIn"));
    ASSERT_TRUE(document_ && device_ && log);
    log_ = log();
    *log_ = PagesStandInLog{0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 70, 1, 0, 0, 0};
    automation::ClearAnswers();
  }
  void TearDown() override {
    automation::ClearAnswers();
    if (core_) FreeLibrary(core_);
    if (pages_) FreeLibrary(pages_);
    if (printer_) ClosePrinter(printer_);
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
  static BYTE FirstByte(const DEVOPTION& option) { return reinterpret_cast<const BYTE*>(&option)[0]; }
  BYTE StoredTail(size_t at) {
    auto ext = std::make_unique<DEVMODEEXT>();
    EXPECT_TRUE(ReadPrivateDevModeChunks(printer_, ext.get()));
    return ext->byTail[at];
  }
  DEVOPTION StoredDevOption() {
    auto ext = std::make_unique<DEVMODEEXT>();
    EXPECT_TRUE(ReadPrivateDevModeChunks(printer_, ext.get()));
    return ext->DevOption;
  }

  std::string folder_;
  HANDLE printer_ = nullptr;
  HMODULE core_ = nullptr, pages_ = nullptr;
  SheetProc document_ = nullptr, device_ = nullptr;
  PagesStandInLog* log_ = nullptr;
};

// Through the spooler and the common property sheet UI, as an application asks: My Tab is shown by its
// thunk, its change survives leaving the page and OK, and the device's values are kept (at most 64).
TEST_F(SheetPages, ADocumentPageChangeReachesTheCallersDevMode) {
  struct Case {
    const char* name;
    LONG startAnswer;
    DWORD offered;
    DWORD kept;
  } cases[] = {{"acquired, more than kept", 0, 70, 64}, {"acquired", 0, 5, 5}, {"device start failed", 1, 70, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreSettings(true);
    *log_ = PagesStandInLog{0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, c.startAnswer, c.offered, 1, 0, 0, 0};
    automation::AnswerNextDialog([&](HWND sheet) { EXPECT_TRUE(automation::PressSheetButton(sheet, PSBTN_OK)); });
    std::vector<BYTE> out(DRIVERDEVMODE_SIZE, 0);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter),
                                  reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_OUT_BUFFER | DM_PROMPT),
              IDOK);
    EXPECT_EQ(log_->initDialogs, 1);
    EXPECT_EQ(log_->validSession, 1) << "the page gets the session as its lParam";
    EXPECT_EQ(log_->sheetMode, SHEET_MODE_DOCUMENT);
    EXPECT_EQ(log_->documentStarts, 1);
    EXPECT_EQ(log_->acquired, c.startAnswer == 0 ? 1u : 0u);
    EXPECT_EQ(log_->acquiredCount, c.kept);
    if (c.kept) {
      EXPECT_EQ(log_->firstValue, 1000u);
      EXPECT_EQ(log_->lastValue, 1000u + c.kept - 1);
    }
    EXPECT_GE(log_->killActive, 1);
    EXPECT_EQ(log_->apply, 1);
    EXPECT_EQ(log_->blocksMade, 1) << "the sheet's communication block";
    EXPECT_EQ(log_->blocksFreed, 1);
    const auto* dm = reinterpret_cast<const DriverDevMode*>(out.data());
    EXPECT_TRUE(IsDriverDevModeLayout(&dm->dmPublic));
    EXPECT_EQ(dm->OEMDev.nCopies, 3) << "the page's change";
    EXPECT_EQ(dm->dmPublic.dmCopies, 3) << "the standard fields follow the private settings";
    EXPECT_TRUE(OEMDevChecksumMatches(&dm->OEMDev));
    EXPECT_EQ(StoredTail(0), 0) << "a document sheet stores nothing for the printer";
  }

  // A user-default sheet whose page asks for it stores the printer-wide settings on OK.
  StoreSettings(false);
  automation::AnswerNextDialog([&](HWND sheet) { EXPECT_TRUE(automation::PressSheetButton(sheet, PSBTN_OK)); });
  std::vector<BYTE> defaults(DRIVERDEVMODE_SIZE, 0);
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter),
                                reinterpret_cast<DEVMODEW*>(defaults.data()), nullptr,
                                DM_OUT_BUFFER | DM_PROMPT | DM_USER_DEFAULT),
            IDOK);
  EXPECT_EQ(log_->sheetMode, SHEET_MODE_USER_DEFAULT);
  EXPECT_EQ(StoredTail(0), 0x5C);

  // Without automatic acquisition the device is not asked.
  StoreSettings(false);
  *log_ = PagesStandInLog{0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 70, 1, 0, 0, 0};
  automation::AnswerNextDialog([&](HWND sheet) { EXPECT_TRUE(automation::PressSheetButton(sheet, PSBTN_OK)); });
  std::vector<BYTE> out(DRIVERDEVMODE_SIZE, 0);
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter),
                                reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_OUT_BUFFER | DM_PROMPT),
            IDOK);
  EXPECT_EQ(log_->documentStarts, 0);
  EXPECT_EQ(log_->acquired, 0u);
}

// The device sheet, with the test playing the common property sheet UI: its start keeps what the
// device changed, the thunk of a page hands on the session and reports OK, OK stores the page's change
// for the printer, and the end stores the printer's address.
TEST_F(SheetPages, TheDeviceSheetStoresWhatItsPagesAndTheDeviceChanged) {
  struct Case {
    const char* name;
    LONG startAnswer;
    DWORD changeWord;
    bool deviceKept;
  } cases[] = {{"device changed settings", 0, 1, true},
               {"device answered, nothing changed", 0, 0, false},
               {"device start failed", 1, 1, false}};
  WNDCLASSW cls{};
  cls.lpfnWndProc = DefWindowProcW;
  cls.lpszClassName = u"PageHost";
  cls.cbWndExtra = DLGWINDOWEXTRA;
  RegisterClassW(&cls);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreSettings(true);
    *log_ = PagesStandInLog{0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, c.startAnswer, 3, c.changeWord, 0, 0, 0};
    ComPropSheet com;
    DEVICEPROPERTYHEADER header{sizeof header, 0, printer_, const_cast<LPWSTR>(kPrinter)};
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.hComPropSheet = &com;
    info.pfnComPropSheet = ComPropSheet::Call;
    info.lParamInit = reinterpret_cast<LPARAM>(&header);
    info.Reason = PROPSHEETUI_REASON_INIT;
    ASSERT_EQ(device_(&info, 0), 1);
    EXPECT_EQ(com.added.size(), 2u);
    EXPECT_EQ(log_->deviceStarts, 1);
    EXPECT_EQ(FirstByte(StoredDevOption()) == 0xA5, c.deviceKept) << "stored at the start when the device changed it";

    // The Configure page as the sheet shows it: made, left and applied.
    auto* s = reinterpret_cast<UdcSheetSession*>(info.UserData);
    ASSERT_TRUE(UdcIsValidSheetSession(s));
    HWND page = CreateWindowExW(0, u"PageHost", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    psp.lParam = reinterpret_cast<LPARAM>(s);
    EXPECT_EQ(s->Pages[0].pfnDlgProc(page, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&psp)), TRUE);
    EXPECT_EQ(log_->validSession, 1);
    EXPECT_EQ(log_->sheetMode, SHEET_MODE_DEVICE);
    EXPECT_EQ(GetWindowLongPtrW(page, DWLP_USER), 0x5A5A) << "the page's own slot is left to it";
    for (UINT code : {static_cast<UINT>(PSN_KILLACTIVE), static_cast<UINT>(PSN_APPLY)}) {
      NMHDR note{page, 0, code};
      s->Pages[0].pfnDlgProc(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
    }
    EXPECT_EQ(log_->killActive, 1);
    EXPECT_EQ(log_->apply, 1);
    EXPECT_EQ(com.results, 1) << "apply reports OK for the sheet";
    EXPECT_EQ(com.resultPage, 0x1001) << "with the first page's handle";
    DestroyWindow(page);

    SETRESULT_INFO result{sizeof result, 0, nullptr, CPSUI_OK};
    info.Reason = PROPSHEETUI_REASON_SET_RESULT;
    EXPECT_EQ(device_(&info, reinterpret_cast<LPARAM>(&result)), 1);
    EXPECT_EQ(info.Result, static_cast<ULONG_PTR>(CPSUI_OK));
    EXPECT_EQ(StoredTail(1), 0x5D) << "OK stores the page's change";

    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(device_(&info, 0), 1);
    WCHAR address[32] = {};
    DWORD type = 0, got = 0;
    ASSERT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"IPAddress"), &type, reinterpret_cast<BYTE*>(address),
                              sizeof address, &got),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(std::u16string(address), u"10.20.30.40");
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"IPAddress"));
  }
}

// The printer's initialisation reads the device's settings into the printer-wide block when the
// printer asks for automatic acquisition, and stores what the device reported; the communication
// block it made is freed either way.
TEST_F(SheetPages, PrinterInitialisationStoresWhatTheDeviceReported) {
  typedef BOOL(WINAPI * EventProc)(LPWSTR, INT, DWORD, LPARAM);
  auto event = reinterpret_cast<EventProc>(GetProcAddress(core_, "DrvPrinterEvent"));
  ASSERT_NE(event, nullptr);
  struct Case {
    const char* name;
    LONG startAnswer;
    SHORT key;
  } cases[] = {{"the device answered", 0, 1}, {"the device did not answer", 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    *log_ = PagesStandInLog{0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, c.startAnswer, 0, 0, 0, 0, 0};
    EXPECT_TRUE(event(const_cast<LPWSTR>(kPrinter), 3, 0, 0));  // PRINTER_EVENT_INITIALIZE
    EXPECT_EQ(log_->printerStarts, 1) << "the model's defaults ask for automatic acquisition";
    EXPECT_EQ(log_->blocksMade, log_->blocksFreed);
    EXPECT_EQ(StoredDevOption().nEncryptionKey, c.key);
  }
}

}  // namespace
