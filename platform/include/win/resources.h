// Resources of a module: finding, loading and locking them, string tables, enumeration.
#pragma once
#include "win/errors.h"
#include "win/types.h"

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_FONTDIR MAKEINTRESOURCEW(7)
#define RT_FONT MAKEINTRESOURCEW(8)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEW(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_ANICURSOR MAKEINTRESOURCEW(21)
#define RT_ANIICON MAKEINTRESOURCEW(22)
#define RT_HTML MAKEINTRESOURCEW(23)
#define RT_MANIFEST MAKEINTRESOURCEW(24)

#ifndef ERROR_RESOURCE_ENUM_USER_STOP
#define ERROR_RESOURCE_ENUM_USER_STOP 15106L
#endif

typedef BOOL(CALLBACK* ENUMRESNAMEPROCW)(HMODULE hModule, LPCWSTR lpType, LPWSTR lpName, LONG_PTR lParam);
typedef BOOL(CALLBACK* ENUMRESTYPEPROCW)(HMODULE hModule, LPWSTR lpType, LONG_PTR lParam);
typedef BOOL(CALLBACK* ENUMRESLANGPROCW)(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage,
                                         LONG_PTR lParam);

// Names and types are ordinals (MAKEINTRESOURCEW), "#123" for the ordinal 123, or names matched without
// regard to case. FindResourceW takes the language in this order: neutral, the user's default language,
// its primary language, US English, then the first one the resource has. A NULL module is the executable.
WINPLAT_API HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
// wLanguage 0 chooses as FindResourceW does; any other language must match exactly.
WINPLAT_API HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage);
// The resource's bytes stay valid until the module is freed; hResInfo must come from the same module.
WINPLAT_API HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
WINPLAT_API LPVOID WINAPI LockResource(HGLOBAL hResData);
WINPLAT_API DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
// Nothing to free: resources live as long as their module. Returns FALSE, as the real one does.
WINPLAT_API BOOL WINAPI FreeResource(HGLOBAL hResData);
// Copies string uID (at most cchBufferMax-1 characters and a NUL) and returns its length; with
// cchBufferMax 0 stores a read-only pointer to the string (not NUL-terminated) in *lpBuffer instead.
// 0 when there is no such string.
WINPLAT_API int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
// Calls lpEnumFunc once per name of the type (named ones first, then ordinals ascending). FALSE with
// ERROR_RESOURCE_ENUM_USER_STOP when the callback stops it.
WINPLAT_API BOOL WINAPI EnumResourceNamesW(HMODULE hModule, LPCWSTR lpType, ENUMRESNAMEPROCW lpEnumFunc,
                                           LONG_PTR lParam);
// Calls lpEnumFunc once per resource type of the module (named ones first, then ordinals ascending).
WINPLAT_API BOOL WINAPI EnumResourceTypesW(HMODULE hModule, ENUMRESTYPEPROCW lpEnumFunc, LONG_PTR lParam);
// Calls lpEnumFunc once per language of the resource, ascending; FALSE with ERROR_RESOURCE_TYPE_NOT_FOUND
// or ERROR_RESOURCE_NAME_NOT_FOUND when the module has no such resource.
WINPLAT_API BOOL WINAPI EnumResourceLanguagesW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName,
                                               ENUMRESLANGPROCW lpEnumFunc, LONG_PTR lParam);

#pragma pack(push, 2)
// Entry of an RT_GROUP_ICON resource (after a 6-byte header: reserved 0, type 1, count).
struct GRPICONDIRENTRY {
    BYTE bWidth;
    BYTE bHeight;
    BYTE bColorCount;
    BYTE bReserved;
    WORD wPlanes;
    WORD wBitCount;
    DWORD dwBytesInRes;
    WORD nId;
};
// Entry of an RT_GROUP_CURSOR resource (after a 6-byte header with type 2); the height counts the mask too.
struct GRPCURSORDIRENTRY {
    WORD wWidth;
    WORD wHeight;
    WORD wPlanes;
    WORD wBitCount;
    DWORD dwBytesInRes;
    WORD nId;
};
#pragma pack(pop)
static_assert(sizeof(GRPICONDIRENTRY) == 14 && sizeof(GRPCURSORDIRENTRY) == 14);

// The fixed part of an RT_VERSION resource, after the "VS_VERSION_INFO" key.
struct VS_FIXEDFILEINFO {
    DWORD dwSignature;  // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

// Not Windows: how a library publishes its resources. The resource compiler (tools/rc) emits the table
// into the library's sources; the library exports it under PLAT_RESOURCE_TABLE_SYMBOL (listed in its
// exports.map), and the functions above find it in the module with dlsym.
struct PlatResourceEntry {
    const WCHAR* typeName;  // null when the type is the ordinal typeId
    const WCHAR* name;      // upper-case; null when the name is the ordinal nameId
    const BYTE* data;
    DWORD size;
    WORD typeId;
    WORD nameId;
    WORD language;
    WORD reserved;
};
struct PlatResourceTable {
    DWORD magic;  // PLAT_RESOURCE_TABLE_MAGIC
    DWORD version;
    DWORD count;
    const PlatResourceEntry* entries;  // sorted by type, name, language
};
#define PLAT_RESOURCE_TABLE_MAGIC 0x5345525Au  // "ZRES"
#define PLAT_RESOURCE_TABLE_VERSION 1u
#define PLAT_RESOURCE_TABLE_SYMBOL "ZeltorResourceTable"
