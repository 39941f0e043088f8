// The kernel surface: memory, files, synchronisation, and the small services (time, version, GUIDs,
// environment, debug output, locale).
#pragma once
#include "win/errors.h"
#include "win/files.h"
#include "win/memory.h"
#include "win/sync.h"
#include "win/types.h"

typedef FILETIME* PFILETIME;
typedef FILETIME* LPFILETIME;
typedef SYSTEMTIME* PSYSTEMTIME;

WINPLAT_API DWORD WINAPI GetTickCount(void);  // milliseconds since an arbitrary start; wraps at 2^32
WINPLAT_API void WINAPI Sleep(DWORD dwMilliseconds);
// The multimedia timer: milliseconds as GetTickCount counts them; wraps at 2^32.
WINPLAT_API DWORD WINAPI timeGetTime(void);
WINPLAT_API void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);  // UTC
WINPLAT_API void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
WINPLAT_API void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
WINPLAT_API BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
WINPLAT_API BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);

#define VER_PLATFORM_WIN32s 0u
#define VER_PLATFORM_WIN32_WINDOWS 1u
#define VER_PLATFORM_WIN32_NT 2u
#define VER_NT_WORKSTATION 1u

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
typedef OSVERSIONINFOW* POSVERSIONINFOW;
typedef OSVERSIONINFOW* LPOSVERSIONINFOW;
struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
typedef OSVERSIONINFOEXW* POSVERSIONINFOEXW;
typedef OSVERSIONINFOEXW* LPOSVERSIONINFOEXW;
static_assert(sizeof(OSVERSIONINFOW) == 276 && sizeof(OSVERSIONINFOEXW) == 284);

// Fills either record, chosen by dwOSVersionInfoSize. Reports 6.1 build 7601 (platform 2) unless a
// test has set another version.
WINPLAT_API BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW lpVersionInformation);
// The system folder, C:\Windows\System32 (a drive path inside the machine root): its length in
// characters, or the size needed (with the terminator) when the buffer is too small.
WINPLAT_API UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);
// Initialization files: the value of a key of a section (cut to nSize - 1 characters; the default,
// without trailing blanks, when the file, section or key is missing), or with a null key the
// section's keys, with a null section the file's sections, each list as NUL-ended names and a final
// NUL. A file name without a folder is taken from C:\Windows.
WINPLAT_API DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                                  LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
// The leading number of the value (decimal, or hexadecimal after "0x"; 0 for none), nDefault when
// the key is missing.
WINPLAT_API UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);
// Sets the key of the section to the text (a null text deletes the key, a null key the section);
// the file is made when missing.
WINPLAT_API BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                                   LPCWSTR lpFileName);
// The Windows folder, "C:\\Windows" (the characters copied, or the size needed with the terminator).
WINPLAT_API UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);
// For tests and host tools: the version GetVersionExW reports from now on (platform stays NT).
WINPLAT_API void WINAPI PlatSetVersion(DWORD major, DWORD minor, DWORD build);

// A version-4 random GUID from the system's random source.
WINPLAT_API HRESULT WINAPI CoCreateGuid(GUID* pguid);

// Returns the length without the NUL when it fits, else the size needed with the NUL; 0 and
// ERROR_ENVVAR_NOT_FOUND when unset.
WINPLAT_API DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize);

// Written to stderr only when ZELTOR_DEBUG is set.
WINPLAT_API void WINAPI OutputDebugStringW(LPCWSTR lpOutputString);
WINPLAT_API void WINAPI OutputDebugStringA(LPCSTR lpOutputString);
// Not Windows; for tests and host tools: a debugger's view of the debug output (each text as given, the
// A form widened byte by byte); null detaches it.
typedef void (*PLAT_DEBUG_SINK)(LPCWSTR text);
WINPLAT_API void WINAPI PlatSetDebugOutputSink(PLAT_DEBUG_SINK sink);

typedef DWORD LCTYPE;
#define MAKELANGID(p, s) (static_cast<WORD>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p)))
#define MAKELCID(lgid, srtid)                                                  \
    (static_cast<DWORD>((static_cast<DWORD>(static_cast<WORD>(srtid)) << 16) | \
                        static_cast<DWORD>(static_cast<WORD>(lgid))))
#define LANGIDFROMLCID(lcid) (static_cast<WORD>(lcid))
#define PRIMARYLANGID(lgid) (static_cast<WORD>(static_cast<WORD>(lgid) & 0x3ff))
#define SUBLANGID(lgid) (static_cast<WORD>(static_cast<WORD>(lgid) >> 10))
#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define LOCALE_NOUSEROVERRIDE 0x80000000u
#define LOCALE_ICOUNTRY 0x00000005u
#define LOCALE_IMEASURE 0x0000000Du
#ifndef ERROR_INVALID_FLAGS
#define ERROR_INVALID_FLAGS 1004L
#endif

WINPLAT_API LCID WINAPI GetUserDefaultLCID(void);  // 0x0409 unless a test has set another
WINPLAT_API LANGID WINAPI GetUserDefaultLangID(void);
// LOCALE_IMEASURE ("0" metric, "1" US) and LOCALE_ICOUNTRY (the country's calling code). Returns the
// characters written with the NUL; cchData 0 asks for the size.
WINPLAT_API int WINAPI GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData);
// For tests: the user's locale from now on; FALSE for a locale the layer does not know.
WINPLAT_API BOOL WINAPI PlatSetLocale(LCID locale);

// Processes, headless: CreateProcessW starts nothing (there are no Windows programs to run); it checks
// that the program file exists as a regular file and notes the request, so that a test or a host can
// see it. The handles it gives back are null (CloseHandle of them is harmless).
struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput, hStdOutput, hStdError;
};
typedef STARTUPINFOW* LPSTARTUPINFOW;
struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;
static_assert(sizeof(STARTUPINFOW) == (sizeof(void*) == 8 ? 104 : 68));
// The program is lpApplicationName when given, else the first word of the command line (quoted or up to
// a blank). FALSE with ERROR_FILE_NOT_FOUND when it is not an existing regular file.
WINPLAT_API BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, void* lpProcessAttributes,
                                       void* lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                                       void* lpEnvironment, LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                                       LPPROCESS_INFORMATION lpProcessInformation);
// Not Windows; for tests. The last started program and its command line (cut to the buffers, ended by a
// NUL); FALSE when none was started since the last PlatResetCreateProcess.
WINPLAT_API BOOL WINAPI PlatLastCreateProcess(LPWSTR program, int cchProgram, LPWSTR commandLine, int cchCommandLine);
WINPLAT_API void WINAPI PlatResetCreateProcess(void);
