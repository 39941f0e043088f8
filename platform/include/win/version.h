// A file's version resource: its size, a copy of it, and the fixed file information inside the copy.
#pragma once
#include "win/errors.h"
#include "win/resources.h"
#include "win/types.h"

#define VS_FFI_SIGNATURE 0xFEEF04BDu

// The size of the file's version resource (RT_VERSION 1), 0 when it has none (the error tells why:
// ERROR_FILE_NOT_FOUND, ERROR_RESOURCE_DATA_NOT_FOUND for a file without resources,
// ERROR_RESOURCE_TYPE_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND without that resource). The file is a
// library path or name as LoadLibraryExW takes it, or the executable's own path. *lpdwHandle gets 0.
WINPLAT_API DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
// Copies the version resource into lpData. A buffer smaller than the resource fails with
// ERROR_INSUFFICIENT_BUFFER rather than keeping a cut block whose lengths claim more than it holds.
WINPLAT_API BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// Only the root "\" is answered: the VS_FIXEDFILEINFO of a block that GetFileVersionInfoW copied, and
// its length. A block without fixed file information (or another path) answers FALSE.
WINPLAT_API BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);
