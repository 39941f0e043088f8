// Device enumeration: the USB printing device a USB port brings, the enumerator's name of every
// device listed, its device key, and the errors of what the lists do not hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_root.h"
#include "win/errors.h"
#include "win/ports.h"
#include "win/registry.h"
#include "win/setupapi.h"
#include "win/spooler.h"

namespace {

// Lists the devices of a test machine through the SetupDi calls and compares them with the ports
// and registry keys the test made. Listed does the walking: it checks the size query, the read and
// the end-of-list error on the way, then returns one line per device. The second test covers
// refused requests and bad arguments.
class Devices : public zt::MachineTest {};

// Each device as "enumerator=PortName" (the port name empty where its device key has none).
std::vector<std::u16string> Listed() {
    std::vector<std::u16string> out;
    HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
    EXPECT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVINFO_DATA data{};
    data.cbSize = sizeof data;
    // The loop ends when the call fails; the check after it tells a normal end of the list from
    // another error.
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &data); ++i) {
        // Too small on purpose: even "PCI" takes 8 bytes with its terminator. The failed call
        // reports the size for the real read.
        BYTE small[4] = {};
        DWORD needed = 0, type = 0;
        EXPECT_FALSE(
            SetupDiGetDeviceRegistryPropertyW(set, &data, SPDRP_ENUMERATOR_NAME, &type, small, sizeof small, &needed));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        std::vector<BYTE> name(needed);
        EXPECT_TRUE(
            SetupDiGetDeviceRegistryPropertyW(set, &data, SPDRP_ENUMERATOR_NAME, &type, name.data(), needed, &needed));
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        std::u16string line = reinterpret_cast<const char16_t*>(name.data());
        line += u"=";
        HKEY key = SetupDiOpenDevRegKey(set, &data, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        // Failure is INVALID_HANDLE_VALUE here, not null as with most key handles.
        if (key != reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE)) {
            WCHAR port[64] = {};
            // Holds back one WCHAR of the zeroed array, so a value stored without a terminator
            // still ends.
            DWORD bytes = sizeof port - sizeof(WCHAR);
            if (RegQueryValueExW(key, u"PortName", nullptr, &type, reinterpret_cast<BYTE*>(port), &bytes) ==
                ERROR_SUCCESS)
                line += port;
            RegCloseKey(key);
        }
        out.push_back(line);
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
    return out;
}

TEST_F(Devices, AUsbPortBringsItsPrintingDevice) {
    EXPECT_TRUE(Listed().empty());
    ASSERT_TRUE(PlatAddPort(u"USB001", u"USB Monitor", PORT_TYPE_WRITE | PORT_TYPE_READ, nullptr, nullptr));
    ASSERT_TRUE(PlatAddPort(u"IP_10.0.0.1", u"Standard TCP/IP Port", PORT_TYPE_WRITE, u"10.0.0.1", nullptr));
    // A device of another enumerator, without a device key.
    HKEY other = nullptr;
    // A device is a key three levels below Enum: enumerator, device, instance. Only the first
    // shows in the list.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Enum\\PCI\\VEN_1\\3&1", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &other, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(other);
    const auto devices = Listed();
    // The TCP/IP port brings no device, so two lines come from the two ports and the key.
    EXPECT_EQ(devices, (std::vector<std::u16string>{u"PCI=", u"USBPRINT=USB001"}));
}

TEST_F(Devices, WhatTheListsDoNotHoldIsRefused) {
    const GUID printers{0x4d36e979, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
    EXPECT_EQ(SetupDiGetClassDevsW(&printers, nullptr, nullptr, DIGCF_PRESENT), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
    SP_DEVINFO_DATA data{};
    EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, &data));  // cbSize not set
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    data.cbSize = sizeof data;
    // The set is empty and cbSize is now right, so the refusal comes from the unknown device.
    data.DevInst = 5;
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &data, SPDRP_ENUMERATOR_NAME, nullptr, nullptr, 0, nullptr));
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
    EXPECT_FALSE(SetupDiDestroyDeviceInfoList(INVALID_HANDLE_VALUE));
}

}  // namespace
