// The postcard unit of a sheet's device, asked through the device-dependent library as the library
// binds it: the network query over the device-communication stand-in, the USB status list through
// the spooler and the port's component stand-in, and the paper check that follows an enabled unit.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "device/devconfig.h"
#include "dproc_fixture.h"
#include "framework/framework.h"
#include "framework/postcard_unit.h"
#include "framework/work_area.h"
#include "model_data.h"
#include "proc_state.h"
#include "sheet_session.h"
#include "startup/startup.h"
#include "win/modules.h"
#include "win/ports.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/sync.h"

namespace {

namespace fs = std::filesystem;

const char kFamily88[] = "oid|1.3.6.1.4.1.40977.1.1.1.2.1.88.3.1\n";

class PostcardUnitTest : public dt::ServicesTest {
protected:
    void SetUp() override {
        dt::ServicesTest::SetUp();
        // The device-dependent library with the device-communication stand-in beside it.
        const std::string folder = zt::ScratchDir("driver");
        fs::copy_file(zt::BinDir() + "/ZELTOR_D.DLL", folder + "/ZELTOR_D.DLL");
        fs::copy_file(std::string(BDC_STANDIN_DIR) + "/complete/ZELTOR_B.DLL", folder + "/ZELTOR_B.DLL");
        ddproc_ = LoadLibraryW(Wide(folder + "/ZELTOR_D.DLL").c_str());
        ASSERT_NE(ddproc_, nullptr);
        BindDDProcLibrary(ddproc_);
        ASSERT_NE(DDProcEntryPoint(DD_FBPostCardStatus), nullptr);
        session_ = dt::AttachSession(page_, &work_.DevMode, printer_);
        Postcard(1100, 1600, 1000, 1480);
    }
    void TearDown() override {
        if (FrameworkWorkArea* w = Area(); w && w->pUsbStatus) {
            reinterpret_cast<DDProc_DeletePrinterStatus_USB_fn*>(DDProcEntryPoint(DD_DeletePrinterStatus_USB))(
                static_cast<UsbStatusBlock*>(w->pUsbStatus));
        }
        usb_.Close();
        UnbindDDProcLibrary();
        if (ddproc_) FreeLibrary(ddproc_);
        dt::ServicesTest::TearDown();
    }
    FrameworkWorkArea* Area() { return FrameworkArea(page_); }
    // Members of the packed work area are read by value.
    const void* UsbList() {
        const void* list = Area()->pUsbStatus;
        return list;
    }
    DEVOPTION& Dev() { return work_.DevModeExt.DevOption; }
    // User-defined input and output sizes (0.1 mm), and the setting asked for.
    void Postcard(SHORT inW, SHORT inL, SHORT outW, SHORT outL) {
        oem().nPaperSize = 256;
        oem().sizInUserDefPaperMM.cx = inW;
        oem().sizInUserDefPaperMM.cy = inL;
        oem().nOutPaperSize = 256;
        oem().sizOutUserDefPaperMM.cx = outW;
        oem().sizOutUserDefPaperMM.cy = outL;
    }
    void Device(const std::string& address, const std::string& lines) {
        fs::create_directories(root_.path() + "/bdc");
        std::ofstream(root_.path() + "/bdc/" + address + ".txt") << lines;
    }
    void Typed(const char16_t* address) {
        Dev().bCustomAcquisition = 1;
        std::memset(Dev().szIPAddress, 0, sizeof Dev().szIPAddress);
        std::memcpy(Dev().szIPAddress, address, std::char_traits<char16_t>::length(address) * 2);
    }
    // Asks again as a fresh sheet does.
    WORD Update() {
        FrameworkWorkArea* w = Area();
        w->FullBleedPostcardOk = w->PostcardUnitEnabled = 0;
        w->FullBleedPostcardReason = 0;
        oem().bFullBleed_PostCard = 1;
        UpdatePostcardUnit(nullptr, page_);
        EXPECT_EQ(oem().bFullBleed_PostCard != 0, w->FullBleedPostcardReason == 0);
        EXPECT_EQ(w->FullBleedPostcardOk != 0, w->FullBleedPostcardReason == 0);
        return w->FullBleedPostcardReason;
    }
    // A printer on a port of the USB port monitor whose device answers the status job with `status`.
    void UsbPrinter(const char16_t* status, bool bidi) {
        ASSERT_TRUE(PlatAddPort(u"USB001", u"USB Monitor", PORT_TYPE_WRITE | PORT_TYPE_READ, nullptr, nullptr));
        const std::u16string lib = Wide(USBPORT_STANDIN);
        ASSERT_TRUE(PlatSetPortComponent(u"USB001", lib.c_str(), status));
        ASSERT_NO_FATAL_FAILURE(usb_.Install(u"USB TL8810", u"ZELTOR TL8810", PRINTER_ALL_ACCESS, u"USB001"));
        if (bidi) SetAttributes(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
        session_->hPrinter = usb_;
        Dev().bCustomAcquisition = 0;
    }
    void SetAttributes(DWORD attributes) {
        PRINTER_INFO_2W info = {};
        info.Attributes = attributes;
        ASSERT_TRUE(SetPrinterW(usb_, 2, reinterpret_cast<LPBYTE>(&info), 0));
    }
    HMODULE ddproc_ = nullptr;
    zt::InstalledPrinter usb_;
    std::unique_ptr<SheetSession> session_;
    dt::PageRecord page_;
};

TEST_F(PostcardUnitTest, NetworkDeviceAnswers) {
    struct Case {
        const char* what;
        std::string device;  // "" : no device answers at that address
        SHORT inWidth;
        WORD reason;
        LONG enabled;
    } cases[] = {
        {"unit enabled, papers within bounds", std::string(kFamily88) + "fullbleed|2\n", 1100, 0, 1},
        {"unit enabled, the paper check follows", std::string(kFamily88) + "fullbleed|2\n", 999, 346, 1},
        {"unit not enabled", std::string(kFamily88) + "fullbleed|1\n", 1100, 345, 0},
        {"a device of no known family", "oid|1.3.6.1.4.1.40977.1.1.1.2.1.12.3.1\nfullbleed|2\n", 1100, 345, 0},
        {"no device answers", "", 1100, 344, 0},
    };
    Typed(u"10.0.0.5");
    for (const Case& c : cases) {
        fs::remove(root_.path() + "/bdc/10.0.0.5.txt");
        if (!c.device.empty()) Device("10.0.0.5", c.device);
        Postcard(c.inWidth, 1600, 1000, 1480);
        EXPECT_EQ(Update(), c.reason) << c.what;
        EXPECT_EQ(+Area()->PostcardUnitEnabled, c.enabled) << c.what;
        EXPECT_STREQ(Area()->szDeviceAddress, "10.0.0.5") << c.what;
        EXPECT_EQ(+Area()->nConnectionKind, 0) << c.what;
    }
    // No address at all (none typed, the printer on a local port): the device is not asked.
    Typed(u"");
    Device("10.0.0.5", std::string(kFamily88) + "fullbleed|2\n");
    EXPECT_EQ(Update(), 344);
    EXPECT_EQ(+Area()->PostcardUnitEnabled, 0);
    // Nor does an earlier answer outlive it: the paper check then only switches the setting off.
    Area()->PostcardUnitEnabled = 1;
    UpdatePostcardUnit(nullptr, page_);
    EXPECT_EQ(+Area()->PostcardUnitEnabled, 0);
    CheckFullBleedPostcard(page_);
    EXPECT_EQ(+Area()->FullBleedPostcardReason, 344);
    EXPECT_EQ(oem().bFullBleed_PostCard, 0);
}

TEST_F(PostcardUnitTest, UsbStatusList) {
    UsbPrinter(u"MODEL=8810\nPOSTCARDUNIT=ENABLE", false);
    // A USB queue without bidirectional support cannot answer: not reachable.
    EXPECT_EQ(Update(), 344);
    EXPECT_EQ(UsbList(), nullptr);
    SetAttributes(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
    EXPECT_EQ(Update(), 0);
    EXPECT_EQ(+Area()->PostcardUnitEnabled, 1);
    EXPECT_EQ(+Area()->nConnectionKind, 1);
    EXPECT_STREQ(Area()->szDeviceAddress, "");
    EXPECT_NE(UsbList(), nullptr) << "the list stays with the work area";
    // The second ask replaces the first list.
    ASSERT_TRUE(PlatSetPortComponent(u"USB001", Wide(USBPORT_STANDIN).c_str(), u"MODEL=8810\nPOSTCARDUNIT=DISABLE"));
    EXPECT_EQ(Update(), 345);
    EXPECT_EQ(+Area()->PostcardUnitEnabled, 0);
}

TEST_F(PostcardUnitTest, AddressResults) {
    LONG usb = 7;
    CHAR address[64];
    std::memset(address, 'x', sizeof address);
    const WCHAR* name = u"Test Printer";
    EXPECT_EQ(GetPrinterIPAddress(TRUE, nullptr, name, &Dev(), &usb, address), 1);
    EXPECT_EQ(usb, 0);
    EXPECT_EQ(address[0], 0);
    EXPECT_EQ(GetPrinterIPAddress(TRUE, ddproc_, nullptr, &Dev(), &usb, address), 1);
    EXPECT_EQ(GetPrinterIPAddress(TRUE, ddproc_, u"No Such Printer", &Dev(), &usb, address), 3);
    Typed(u"printer7.example");
    EXPECT_EQ(GetPrinterIPAddress(TRUE, ddproc_, name, &Dev(), &usb, address), 0);
    EXPECT_STREQ(address, "printer7.example");
    EXPECT_EQ(usb, 0);
    Typed(u"");
    EXPECT_EQ(GetPrinterIPAddress(TRUE, ddproc_, name, &Dev(), &usb, address), 4);
    // A library without the address export.
    HMODULE other = LoadLibraryW(Wide(zt::BinDir() + "/ZELTOR_S.DLL").c_str());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(GetPrinterIPAddress(TRUE, other, name, &Dev(), &usb, address), 2);
    FreeLibrary(other);
    // The USB probe only when asked for it and from NT 6 on.
    UsbPrinter(u"MODEL=8810", true);
    EXPECT_EQ(GetPrinterIPAddress(TRUE, ddproc_, u"USB TL8810", &Dev(), &usb, address), 0);
    EXPECT_EQ(usb, 1);
    EXPECT_EQ(GetPrinterIPAddress(FALSE, ddproc_, u"USB TL8810", &Dev(), &usb, address), 4);
    PlatSetVersion(5, 1, 2600);
    EXPECT_EQ(GetPrinterIPAddress(TRUE, ddproc_, u"USB TL8810", &Dev(), &usb, address), 4);
    PlatSetVersion(6, 1, 7601);
    SetAttributes(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_WORK_OFFLINE);
    EXPECT_EQ(GetPrinterIPAddress(TRUE, ddproc_, u"USB TL8810", &Dev(), &usb, address), 6);
    EXPECT_EQ(usb, 0);
    // Bidirectional support off is told before the offline state.
    SetAttributes(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_WORK_OFFLINE);
    EXPECT_EQ(GetPrinterIPAddress(TRUE, ddproc_, u"USB TL8810", &Dev(), &usb, address), 5);
}

}  // namespace

namespace {

// A model that resends asks the device under the wait record first: a reply lost then is asked for
// again once the resend time has passed, and the full query that follows fills the options.
TEST_F(PostcardUnitTest, TheAcquisitionResendsAfterALostReply) {
    auto* model = const_cast<ModelData*>(ProcModel());
    ASSERT_NE(model, nullptr);
    const LONG resend = model->SNMP_MIBResend, seconds = model->SNMP_MIBResendTime;
    model->SNMP_MIBResend = 1;
    model->SNMP_MIBResendTime = 1;
    Typed(u"10.0.0.6");
    fs::remove(root_.path() + "/bdc/10.0.0.6.txt");
    // The device answers only after its first reply was lost.
    std::thread late([this] {
        Sleep(400);
        Device("10.0.0.6", std::string(kFamily88) + "option|1|1|1\n");
    });
    DeviceOptionQuery q{};
    const BOOL answered = AcquireDeviceInfo(nullptr, page_, &q);
    late.join();
    model->SNMP_MIBResend = resend;
    model->SNMP_MIBResendTime = seconds;
    EXPECT_TRUE(answered);
    EXPECT_EQ(static_cast<int>(DeviceConfig(page_)->bDeviceAnswered), 1);  // a packed field: read by value
    bool named = false;
    for (DWORD i = 0; i < q.nOptionCount; ++i) named = named || q.pOptions[i].szValueName[0] != 0;
    EXPECT_TRUE(named) << "the full query after the wait fills the options";
    FreeDevOptionNames(&q);
}

}  // namespace

namespace {

// A USB printer port is the port of a USB printing device, whatever monitor's name the port has.
TEST_F(PostcardUnitTest, UsbPortsAreThoseOfTheUsbPrintingDevices) {
    ASSERT_TRUE(PlatAddPort(u"USB001", u"USB Monitor", PORT_TYPE_WRITE | PORT_TYPE_READ, nullptr, nullptr));
    ASSERT_TRUE(PlatAddPort(u"USB002", u"Another Monitor", PORT_TYPE_WRITE | PORT_TYPE_READ, nullptr, nullptr));
    ASSERT_TRUE(PlatAddPort(u"DOT4_001", u"Another Monitor", PORT_TYPE_WRITE | PORT_TYPE_READ, nullptr, nullptr));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              u"SYSTEM\\CurrentControlSet\\Enum\\USBPRINT\\OTHERMAKER\\7&2\\Device Parameters", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char16_t port[] = u"dot4_001";
    RegSetValueExW(key, u"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(port), sizeof port);
    RegCloseKey(key);
    EXPECT_TRUE(IsUsbPrinterPort(u"USB001"));
    EXPECT_TRUE(IsUsbPrinterPort(u"DOT4_001")) << "named by a USB printing device, the case aside";
    EXPECT_FALSE(IsUsbPrinterPort(u"USB002")) << "a port's name alone makes no USB printer";
    EXPECT_FALSE(IsUsbPrinterPort(u"USB003"));
    PlatSetVersion(4, 0, 1381);
    EXPECT_FALSE(IsUsbPrinterPort(u"USB001"));
    PlatSetVersion(6, 1, 7601);
}

}  // namespace
