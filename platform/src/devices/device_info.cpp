// The device lists of SetupDiGetClassDevsW: a snapshot of the instance keys under the machine's Enum
// key when the list is made, each with the enumerator it was found under.
#include <new>
#include <string>
#include <vector>

#include "win/errors.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/setupapi.h"

namespace {

constexpr char16_t kEnumPath[] = u"SYSTEM\\CurrentControlSet\\Enum";
constexpr DWORD kTag = 0x56454450;  // "PDEV"

struct Device {
    std::u16string enumerator;
    std::u16string path;  // of the instance key, below HKEY_LOCAL_MACHINE
};
struct DeviceList {
    // Lets ListOf tell a list made here from another pointer passed as an HDEVINFO.
    DWORD tag = kTag;
    std::vector<Device> devices;
};

// Names of the direct subkeys, in the registry's order. A key that cannot be opened gives an empty
// result, so the nested loops that build a list simply pass over it.
std::vector<std::u16string> Subkeys(const std::u16string& path) {
    std::vector<std::u16string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        // Reset on each round, because the call overwrites it with the length of the name, without
        // the terminator. Key names have at most 255 characters, so 256 leaves room for the
        // terminator.
        DWORD chars = 256;
        // The end of the list and a real error both stop the loop here; the names found so far are
        // kept.
        if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, chars);
    }
    RegCloseKey(key);
    return names;
}

// Null and INVALID_HANDLE_VALUE are ruled out before the tag is read, since reading it
// dereferences the pointer.
DeviceList* ListOf(HDEVINFO set) {
    auto* list = static_cast<DeviceList*>(set);
    return set && set != INVALID_HANDLE_VALUE && list->tag == kTag ? list : nullptr;
}

// DevInst is the index that SetupDiEnumDeviceInfo stored, so the data must be used with the list
// it came from. The pointer returned stays valid until that list is destroyed.
const Device* DeviceOf(HDEVINFO set, PSP_DEVINFO_DATA data) {
    const DeviceList* list = ListOf(set);
    if (!list || !data || data->cbSize != sizeof(SP_DEVINFO_DATA) || data->DevInst >= list->devices.size())
        return nullptr;
    return &list->devices[data->DevInst];
}

}  // namespace

WINPLAT_API HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID* ClassGuid, LPCWSTR Enumerator, HWND, DWORD Flags) {
    // Only the unfiltered list of all classes is served. A class, an enumerator or the interface
    // flag is refused rather than ignored, so that a caller never takes the full list for a
    // filtered one.
    if (ClassGuid || Enumerator || !(Flags & DIGCF_ALLCLASSES) || (Flags & DIGCF_DEVICEINTERFACE)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    auto* list = new (std::nothrow) DeviceList;
    if (!list) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    // Every instance listed is present: the machine keeps no devices that are gone.
    for (const std::u16string& enumerator : Subkeys(kEnumPath))
        for (const std::u16string& device : Subkeys(std::u16string(kEnumPath) + u"\\" + enumerator))
            for (const std::u16string& instance :
                 Subkeys(std::u16string(kEnumPath) + u"\\" + enumerator + u"\\" + device))
                list->devices.push_back(
                    {enumerator, std::u16string(kEnumPath) + u"\\" + enumerator + u"\\" + device + u"\\" + instance});
    // The pointer itself is the HDEVINFO, owned by the caller until SetupDiDestroyDeviceInfoList.
    // A machine without instance keys gets a valid empty list, not a failure.
    return list;
}

WINPLAT_API BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex,
                                              PSP_DEVINFO_DATA DeviceInfoData) {
    const DeviceList* list = ListOf(DeviceInfoSet);
    if (!list || !DeviceInfoData || DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Callers count MemberIndex up from 0 and take this error as the normal end of the list.
    if (MemberIndex >= list->devices.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    DeviceInfoData->ClassGuid = GUID{};
    // This index is what ties the caller's structure to its device in later calls.
    DeviceInfoData->DevInst = MemberIndex;
    DeviceInfoData->Reserved = 0;
    return TRUE;
}

WINPLAT_API BOOL WINAPI SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                                          DWORD Property, LPDWORD PropertyRegDataType,
                                                          LPBYTE PropertyBuffer, DWORD PropertyBufferSize,
                                                          LPDWORD RequiredSize) {
    const Device* d = DeviceOf(DeviceInfoSet, DeviceInfoData);
    // A null buffer is accepted only with size 0, which is how a caller asks for the size needed.
    if (!d || (PropertyBufferSize && !PropertyBuffer)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (Property != SPDRP_ENUMERATOR_NAME) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    // In bytes with the terminator: a three-letter name takes (3 + 1) * 2 = 8.
    const DWORD bytes = static_cast<DWORD>((d->enumerator.size() + 1) * sizeof(WCHAR));
    // Size and type are set before the buffer is checked, so a call that fails for lack of room
    // still tells how much to allocate.
    if (RequiredSize) *RequiredSize = bytes;
    if (PropertyRegDataType) *PropertyRegDataType = REG_SZ;
    if (PropertyBufferSize < bytes) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const BYTE* text = reinterpret_cast<const BYTE*>(d->enumerator.c_str());
    for (DWORD i = 0; i < bytes; ++i) PropertyBuffer[i] = text[i];
    return TRUE;
}

WINPLAT_API HKEY WINAPI SetupDiOpenDevRegKey(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD, DWORD,
                                             DWORD KeyType, REGSAM samDesired) {
    const Device* d = DeviceOf(DeviceInfoSet, DeviceInfoData);
    if (!d || KeyType != DIREG_DEV) {
        // A valid device with another key type is unsupported; a bad list or device is a bad
        // parameter.
        SetLastError(d ? ERROR_NOT_SUPPORTED : ERROR_INVALID_PARAMETER);
        return reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
    }
    HKEY key = nullptr;
    const LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, (d->path + u"\\Device Parameters").c_str(), 0, samDesired, &key);
    if (rc != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(rc));
        // Failure is INVALID_HANDLE_VALUE here, not null, so callers must compare with that. On
        // success the caller closes the key.
        return reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
    }
    return key;
}

WINPLAT_API BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
    DeviceList* list = ListOf(DeviceInfoSet);
    if (!list) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    list->tag = 0;
    delete list;
    return TRUE;
}
