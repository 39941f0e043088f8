// Device enumeration: the devices the machine's plug-and-play manager lists under
// HKEY_LOCAL_MACHINE "SYSTEM\CurrentControlSet\Enum\<enumerator>\<device>\<instance>", each with its
// enumerator's name and its device key ("Device Parameters" below the instance).
#pragma once
#include "win/registry.h"
#include "win/types.h"

typedef void* HDEVINFO;

#define DIGCF_DEFAULT 0x00000001
#define DIGCF_PRESENT 0x00000002
#define DIGCF_ALLCLASSES 0x00000004
#define DIGCF_PROFILE 0x00000008
#define DIGCF_DEVICEINTERFACE 0x00000010

#define SPDRP_ENUMERATOR_NAME 0x00000016

#define DICS_FLAG_GLOBAL 0x00000001
#define DIREG_DEV 0x00000001
#define DIREG_DRV 0x00000002

typedef struct _SP_DEVINFO_DATA {
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
} SP_DEVINFO_DATA, *PSP_DEVINFO_DATA;

// All classes only (DIGCF_ALLCLASSES); a class GUID or an enumerator filter is not supported:
// INVALID_HANDLE_VALUE with ERROR_NOT_SUPPORTED.
WINPLAT_API HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID* ClassGuid, LPCWSTR Enumerator, HWND hwndParent,
                                                 DWORD Flags);
// FALSE with ERROR_NO_MORE_ITEMS past the last device.
WINPLAT_API BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex,
                                              PSP_DEVINFO_DATA DeviceInfoData);
// SPDRP_ENUMERATOR_NAME only (REG_SZ); ERROR_INSUFFICIENT_BUFFER with the size needed when it does not fit.
WINPLAT_API BOOL WINAPI SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                                          DWORD Property, LPDWORD PropertyRegDataType,
                                                          LPBYTE PropertyBuffer, DWORD PropertyBufferSize,
                                                          LPDWORD RequiredSize);
// The device key (DIREG_DEV) opened with the access asked; INVALID_HANDLE_VALUE when it is not there.
WINPLAT_API HKEY WINAPI SetupDiOpenDevRegKey(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope,
                                             DWORD HwProfile, DWORD KeyType, REGSAM samDesired);
WINPLAT_API BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);
