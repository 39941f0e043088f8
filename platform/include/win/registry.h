// The registry: predefined roots, keys, typed values. Every call returns a LONG error code and leaves the
// last error alone, as on Windows. The machine's hives live as files under <root>/registry/ and every change
// is on disk when the call returns.
#pragma once
#include "win/errors.h"
#include "win/types.h"

typedef DWORD ACCESS_MASK;
typedef ACCESS_MASK REGSAM;
struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// Predefined keys: sign-extended 32-bit values, as the real headers define them.
#define WINPLAT_PREDEFINED_HKEY(v) \
    (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<LONG>(v)))))
#define HKEY_CLASSES_ROOT WINPLAT_PREDEFINED_HKEY(0x80000000u)
#define HKEY_CURRENT_USER WINPLAT_PREDEFINED_HKEY(0x80000001u)
#define HKEY_LOCAL_MACHINE WINPLAT_PREDEFINED_HKEY(0x80000002u)
#define HKEY_USERS WINPLAT_PREDEFINED_HKEY(0x80000003u)

// Value types.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11
#define REG_QWORD_LITTLE_ENDIAN 11

// Key access rights.
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x00020019
#define KEY_WRITE 0x00020006
#define KEY_EXECUTE 0x00020019
#define KEY_ALL_ACCESS 0x000F003F

// Options and dispositions of RegCreateKeyExW.
#define REG_OPTION_RESERVED 0x00000000
#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_OPTION_VOLATILE 0x00000001
#define REG_OPTION_CREATE_LINK 0x00000002
#define REG_OPTION_BACKUP_RESTORE 0x00000004
#define REG_OPTION_OPEN_LINK 0x00000008
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

#ifndef ERROR_BAD_PATHNAME
#define ERROR_BAD_PATHNAME 161L
#endif

WINPLAT_API LONG WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
WINPLAT_API LONG WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                                        REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                        PHKEY phkResult, LPDWORD lpdwDisposition);
WINPLAT_API LONG WINAPI RegCloseKey(HKEY hKey);
WINPLAT_API LONG WINAPI RegFlushKey(HKEY hKey);

WINPLAT_API LONG WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                         LPBYTE lpData, LPDWORD lpcbData);
// The 8-bit forms take an ANSI value name; string values (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) are
// converted through the ANSI code page, sizes are those of the converted bytes.
WINPLAT_API LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                         LPBYTE lpData, LPDWORD lpcbData);
WINPLAT_API LONG WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                                       DWORD cbData);
WINPLAT_API LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                                       DWORD cbData);
WINPLAT_API LONG WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
// Deletes a key without subkeys (a key with subkeys gives ERROR_ACCESS_DENIED).
WINPLAT_API LONG WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);

// Subkeys enumerate in case-blind name order, values in the order they were first set.
WINPLAT_API LONG WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                                      LPWSTR lpClass, LPDWORD lpcchClass, FILETIME* lpftLastWriteTime);
WINPLAT_API LONG WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                                      LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
WINPLAT_API LONG WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                         LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                         LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                         LPDWORD lpcbSecurityDescriptor, FILETIME* lpftLastWriteTime);

// Forgets every hive held in memory, so the next call reads the files again as a new process would.
WINPLAT_API void WINAPI PlatDropMachineCaches(void);

// One change over many registry calls of the calling thread, printer data and the spooler's stored
// DEVMODEs included: until it ends, other threads and processes see none of its writes (and their
// writes wait), and when it ends with keep, every hive it changed is stored together, so that a process
// killed at any point leaves all of it or none. The calling thread reads its own writes. Changes nest:
// only the outermost end stores, and an inner end without keep drops the whole change. Begin is FALSE
// when the registry cannot be locked; end with keep is FALSE when nothing could be stored (nothing was).
WINPLAT_API BOOL WINAPI PlatBeginRegistryChange(void);
WINPLAT_API BOOL WINAPI PlatEndRegistryChange(BOOL keep);
