// Version resources of files: found through the module's resource table, copied whole, and the fixed
// file information read from the copy within the lengths the copy itself states.
#include <cstring>
#include <vector>

#include "win/kernel.h"
#include "win/modules.h"
#include "win/strings.h"
#include "win/version.h"

namespace {

constexpr WORD kVersionId = 1;
constexpr size_t kHeader = 6;  // wLength, wValueLength, wType

// Copies the bytes out instead of casting, as the block may sit at any alignment.
WORD WordAt(const BYTE* p) {
    WORD w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Compares the text with the executable's full path, ignoring case; a relative path to the same
// file does not match. A length of MAX_PATH means the path was cut off, so it counts as no match.
bool IsExecutable(LPCWSTR file) {
    WCHAR exe[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    return n > 0 && n < MAX_PATH && lstrcmpiW(exe, file) == 0;
}

// The resource's bytes, or 0 with the error set.
DWORD ReadVersion(LPCWSTR file, std::vector<BYTE>& out) {
    if (!file || !*file) return ERROR_INVALID_PARAMETER;
    // Stays null for the executable itself, which is already loaded. The resource functions are
    // then called with null, and nothing is freed at the end.
    HMODULE module = nullptr;
    const bool executable = IsExecutable(file);
    if (!executable) {
        module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (!module) return GetLastError() == ERROR_MOD_NOT_FOUND ? ERROR_FILE_NOT_FOUND : GetLastError();
    }
    DWORD error = ERROR_SUCCESS;
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(kVersionId), RT_VERSION);
    const BYTE* bytes = info ? static_cast<const BYTE*>(LockResource(LoadResource(module, info))) : nullptr;
    const DWORD size = info ? SizeofResource(module, info) : 0;
    if (!info) {
        // Taken before FreeLibrary, which could change the last error.
        error = GetLastError();
    } else if (!bytes || size < kHeader || WordAt(bytes) < kHeader || WordAt(bytes) > size) {
        error = ERROR_RESOURCE_DATA_NOT_FOUND;  // not a version block
    } else {
        // Copied because the bytes belong to the module, which may be unloaded just below.
        out.assign(bytes, bytes + size);
    }
    if (module) FreeLibrary(module);
    return error;
}

}  // namespace

WINPLAT_API DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
    // The handle carries no information; GetFileVersionInfoW ignores the matching argument.
    if (lpdwHandle) *lpdwHandle = 0;
    std::vector<BYTE> block;
    const DWORD error = ReadVersion(lptstrFilename, block);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return 0;
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(block.size());
}

// Reads the file afresh, independently of an earlier size query.
WINPLAT_API BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
    if (!lpData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<BYTE> block;
    const DWORD error = ReadVersion(lptstrFilename, block);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    // The block is copied whole or not at all; a short buffer is left untouched.
    if (dwLen < block.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(lpData, block.data(), block.size());
    return TRUE;
}

WINPLAT_API BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
    if (!pBlock || !lpSubBlock || !lplpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lplpBuffer = nullptr;
    if (puLen) *puLen = 0;
    // Only the root block is answered, asked for as an empty string or a single backslash.
    if (!(lpSubBlock[0] == 0 || (lpSubBlock[0] == u'\\' && lpSubBlock[1] == 0))) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    const auto* block = static_cast<const BYTE*>(pBlock);
    // The call receives no buffer size, so the length stated in the block is the bound for
    // everything below.
    const size_t length = WordAt(block), valueLength = WordAt(block + 2);
    // The key ends with a zero character inside the block; the value follows on a 4-byte boundary.
    size_t at = kHeader;
    while (at + 2 <= length && WordAt(block + at) != 0) at += 2;
    // Skips the closing zero and rounds up to 4. For the key VS_VERSION_INFO, 15 characters, at is
    // 6 + 30 = 36, then 38, then 40. A key with no zero pushes at past length, and the next test
    // refuses it.
    at = (at + 2 + 3) & ~size_t{3};
    if (length < kHeader || valueLength < sizeof(VS_FIXEDFILEINFO) || at + valueLength > length) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return FALSE;
    }
    DWORD signature;
    // The result points into the caller's block, so it lasts only as long as that block does.
    std::memcpy(&signature, block + at, sizeof signature);
    if (signature != VS_FFI_SIGNATURE) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return FALSE;
    }
    *lplpBuffer = const_cast<BYTE*>(block + at);
    if (puLen) *puLen = static_cast<UINT>(valueLength);
    return TRUE;
}
