// Loading libraries by file name, their exports and their process entry (DllMain).
#pragma once
#include "win/errors.h"
#include "win/types.h"

#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193L
#endif

// Windows returns INT_PTR here; void() is the one function type a cast may turn into any other without a
// -Wcast-function-type warning, and callers always cast to the export's real type.
typedef void(WINAPI* FARPROC)();

#define DLL_PROCESS_DETACH 0u
#define DLL_PROCESS_ATTACH 1u
#define DLL_THREAD_ATTACH 2u
#define DLL_THREAD_DETACH 3u

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020u
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040u

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001u
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002u
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004u

// The process entry a library may export: BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID).
typedef BOOL(WINAPI* PDLL_MAIN)(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);

// A path (Windows or host style) or a bare file name, looked up in the executable's folder and then in
// $ZELTOR_BIN; names match without regard to case and ".DLL" is added when there is no extension. The
// first load calls DllMain with DLL_PROCESS_ATTACH (FALSE fails the load with ERROR_DLL_INIT_FAILED), the
// last FreeLibrary with DLL_PROCESS_DETACH. One loader lock is held while DllMain runs, so DllMain may
// itself load and free libraries.
WINPLAT_API HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
// LOAD_LIBRARY_AS_DATAFILE (and the image-resource forms) maps the file for its resources only;
// DONT_RESOLVE_DLL_REFERENCES maps it without calling DllMain. hFile must be NULL.
WINPLAT_API HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
WINPLAT_API BOOL WINAPI FreeLibrary(HMODULE hLibModule);
// Exports of the module itself (not of the libraries it depends on); ordinals are not supported.
WINPLAT_API FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// NULL names the executable. Copies at most nSize-1 characters and a NUL; a cut name returns nSize
// with ERROR_INSUFFICIENT_BUFFER.
WINPLAT_API DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
// NULL gives the executable; a name matches a loaded library's file name without regard to case.
WINPLAT_API HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);
WINPLAT_API BOOL WINAPI GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule);
WINPLAT_API BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule);

// For the resource functions: the host library handle behind a module (NULL when unknown), and whether
// the module was mapped as data only.
WINPLAT_API void* WINAPI PlatModuleDlHandle(HMODULE hModule);
WINPLAT_API BOOL WINAPI PlatModuleIsData(HMODULE hModule);
