// Overlay form files on the rendering core's side: the path of a registered form from the user's key,
// the check of a form file's header, the load of its body into a page store, and the capture of a held
// job as the body of a new form file. Form paths come from the user's registry, so they are taken only
// as plain paths of a file on a drive and opened without following links.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "form_store.h"
#include "model_lookups.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "user_registry.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/spooler.h"

namespace {

constexpr DWORD kPiece = 65536;
constexpr DWORD kHeaderV1 = 96, kHeaderV2 = 224;
static_assert(RDR_FORM_HEADER_MAX == kHeaderV2);
// What a form file's position may be past its header when the capture starts.
constexpr DWORD kCapturePrefixMax = kPiece;

size_t WideLen(const WCHAR* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n]) ++n;
    return n;
}

// A drive path "X:\folder\file" without "..", wildcard, stream or control characters and not naming a
// folder: what a registered form may be.
bool IsPlainFilePath(const WCHAR* path) {
    const size_t n = WideLen(path, MAX_PATH);
    if (n < 4 || n >= MAX_PATH) return false;
    const WCHAR drive = static_cast<WCHAR>(path[0] | 0x20);
    if (drive < u'a' || drive > u'z' || path[1] != u':' || (path[2] != u'\\' && path[2] != u'/')) return false;
    if (path[n - 1] == u'\\' || path[n - 1] == u'/') return false;
    size_t partStart = 3;
    for (size_t i = 3; i <= n; ++i) {
        const WCHAR c = i < n ? path[i] : u'\\';
        if (c == u'\\' || c == u'/') {
            if (i - partStart == 2 && path[partStart] == u'.' && path[partStart + 1] == u'.') return false;
            partStart = i + 1;
            continue;
        }
        if (c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*')
            return false;
    }
    return true;
}

HANDLE OpenFormForReading(LPCWSTR path) {
    if (!path || !IsPlainFilePath(path)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                       nullptr);
}

BOOL WriteWhole(HANDLE file, const BYTE* bytes, DWORD length) {
    DWORD done = 0;
    while (done < length) {
        DWORD written = 0;
        if (!WriteFile(file, bytes + done, length - done, &written, nullptr) || written == 0) return FALSE;
        done += written;
    }
    return TRUE;
}

WORD Word(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

// A new file beside path for its replacement; its name in temp.
HANDLE CreateReplacement(const std::u16string& path, DWORD salt, std::u16string& temp) {
    for (DWORD attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".~%08lx%02lx.tmp", static_cast<unsigned long>(salt),
                      static_cast<unsigned long>(attempt));
        temp = path;
        for (const char* c = suffix; *c; ++c) temp += static_cast<char16_t>(*c);
        HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h != INVALID_HANDLE_VALUE) return h;
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    temp.clear();
    return INVALID_HANDLE_VALUE;
}

}  // namespace

BOOL Rdr_ReadFully(HANDLE file, void* buffer, DWORD n, DWORD* count) {
    if (count) *count = 0;
    if (!buffer && n) return FALSE;
    BYTE* p = static_cast<BYTE*>(buffer);
    DWORD done = 0;
    while (done < n) {
        DWORD got = 0;
        if (!ReadFile(file, p + done, n - done, &got, nullptr)) return FALSE;
        if (got == 0) break;
        done += got;
    }
    if (count) *count = done;
    return TRUE;
}

BOOL Rdr_GetDriverNameOfPrinter(LPCWSTR printerName, WCHAR (&driver)[MAX_PATH]) {
    std::memset(driver, 0, sizeof driver);
    if (!printerName || !printerName[0]) return FALSE;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr) || !printer) return FALSE;
    const BOOL ok = Rdr_GetDriverName(printer, driver, MAX_PATH);
    ClosePrinter(printer);
    return ok;
}

namespace {

// The user's key of the printer as the machine that sent the job names it (none: this machine).
BOOL UserKeyPathFor(LPCWSTR printerName, LPCWSTR machine, WCHAR (&path)[520]) {
    std::memset(path, 0, sizeof path);
    if (!printerName) return FALSE;
    WCHAR driver[MAX_PATH];
    if (!Rdr_GetDriverNameOfPrinter(printerName, driver)) return FALSE;
    while (*printerName == u'\\') ++printerName;
    const size_t n = WideLen(printerName, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return FALSE;
    WCHAR name[MAX_PATH];
    std::memcpy(name, printerName, (n + 1) * sizeof(WCHAR));
    // A connection name goes back to its "\\server\printer" form and is qualified the way the user's
    // machine names it.
    bool connection = false;
    for (size_t i = 0; i < n; ++i) connection = connection || name[i] == u'\\';
    if (connection && n + 2 < MAX_PATH) {
        WCHAR full[MAX_PATH] = u"\\\\";
        std::memcpy(full + 2, name, (n + 1) * sizeof(WCHAR));
        WCHAR qualified[MAX_PATH];
        if (Rdr_QualifyPrinterName(full, nullptr, qualified, MAX_PATH) == ERROR_SUCCESS)
            std::memcpy(name, qualified, sizeof name);
    }
    // A job from another machine: its user names the printer with this computer as its server.
    if (machine && machine[0]) {
        WCHAR qualified[MAX_PATH];
        if (Rdr_QualifyPrinterNameForJob(name, machine, qualified, MAX_PATH) == ERROR_SUCCESS)
            std::memcpy(name, qualified, sizeof name);
    }
    return Rdr_FormatWide(path, 520, u"Software\\%s\\%s\\%s", Rdr_VendorName(), driver, name) >= 0;
}

}  // namespace

BOOL Rdr_UserKeyPath(LPCWSTR printerName, WCHAR (&path)[520]) { return UserKeyPathFor(printerName, nullptr, path); }

BOOL Rdr_ReadFormPath(HANDLE hPrinter, DWORD jobId, LPCWSTR printerName, DWORD n, WCHAR (&path)[MAX_PATH]) {
    std::memset(path, 0, sizeof path);
    if (n == 0 || !printerName) return FALSE;
    // On Windows NT 4.0 the list is the printer's section of the INI file, not the user's key.
    FormStore store = {};
    if (FormStoreUsesIni()) {
        if (!FormStoreOpenIni(&store, printerName)) return FALSE;
    } else {
        WCHAR machine[MAX_PATH];
        Rdr_JobMachineName(hPrinter, jobId, machine);
        WCHAR keyPath[520];
        if (!UserKeyPathFor(printerName, machine, keyPath)) return FALSE;
        if (Rdr_OpenUserRegistryKey(0, FALSE, keyPath, &store.hKey) != ERROR_SUCCESS || !store.hKey) return FALSE;
    }
    WCHAR valueName[32];
    Rdr_FormatWide(valueName, 32, u"Form%d", static_cast<int>(n));
    WCHAR value[MAX_PATH + 1] = {};
    const BOOL read = FormStoreReadText(&store, valueName, value, MAX_PATH + 1, MAX_PATH * sizeof(WCHAR));
    FormStoreClose(&store);
    // A plain path is shorter than MAX_PATH: it fits the caller's buffer with its zero.
    if (!read || !IsPlainFilePath(value)) return FALSE;
    std::memcpy(path, value, (WideLen(value, MAX_PATH) + 1) * sizeof(WCHAR));
    return TRUE;
}

BOOL Rdr_ReadFormHeader(LPCWSTR path, BYTE* header) {
    if (!header) return FALSE;
    std::memset(header, 0, RDR_FORM_HEADER_MAX);
    HANDLE file = OpenFormForReading(path);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    BYTE head[RDR_FORM_HEADER_MAX] = {};
    DWORD got = 0;
    BOOL ok = Rdr_ReadFully(file, head, 8, &got) && got == 8 && std::memcmp(head, "ZFO1", 4) == 0;
    const WORD version = Word(head + 4), size = Word(head + 6);
    ok = ok && ((version == 1 && size == kHeaderV1) || (version == 2 && size == kHeaderV2));
    ok = ok && Rdr_ReadFully(file, head + 8, size - 8u, &got) && got == size - 8u;
    CloseHandle(file);
    if (!ok) return FALSE;
    std::memcpy(header, head, size);
    return TRUE;
}

BOOL Rdr_LoadFormBody(LPCWSTR path, DWORD headerSize, PageStore* store) {
    if (!store) return FALSE;
    HANDLE file = OpenFormForReading(path);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    std::unique_ptr<BYTE[]> piece(new (std::nothrow) BYTE[kPiece]);
    BOOL ok = piece && SetFilePointer(file, static_cast<LONG>(headerSize), nullptr, FILE_BEGIN) == headerSize;
    for (DWORD offset = 0; ok;) {
        DWORD got = 0;
        ok = Rdr_ReadFully(file, piece.get(), kPiece, &got);
        if (!ok || got == 0) break;
        ok = Rdr_StoreWrite(store, offset, piece.get(), got);
        offset += got;
        if (got < kPiece) break;
    }
    CloseHandle(file);
    return ok;
}

BOOL Rdr_LoadOverlayFile(RDR_PDEV* pdev, PageStore* store, LONG index) {
    if (!pdev || !store || index < 0 || index == 0x7FFFFFFF) return FALSE;
    WCHAR path[MAX_PATH];
    const DWORD jobId = pdev->dwJobId ? pdev->dwJobId : pdev->dwJobIdSecond;
    if (!Rdr_ReadFormPath(pdev->hPrinter, jobId, pdev->szPrinterName, static_cast<DWORD>(index) + 1, path))
        return FALSE;
    BYTE header[RDR_FORM_HEADER_MAX];
    if (!Rdr_ReadFormHeader(path, header)) return FALSE;
    Rdr_StoreClose(store, TRUE);
    return Rdr_LoadFormBody(path, Word(header + 6), store);
}

BOOL Rdr_CopyStoreToFile(const PageSegment* segment, HANDLE file) {
    BOOL ok = segment && segment->pStore && file && file != INVALID_HANDLE_VALUE;
    // Never past what the store holds.
    ok = ok && static_cast<uint64_t>(segment->dwOffset) + segment->dwLength <= segment->pStore->cbEnd;
    std::unique_ptr<BYTE[]> piece(ok ? new (std::nothrow) BYTE[kPiece] : nullptr);
    ok = ok && piece;
    for (DWORD done = 0; ok && done < segment->dwLength;) {
        const DWORD want = segment->dwLength - done < kPiece ? segment->dwLength - done : kPiece;
        DWORD got = 0;
        ok = Rdr_StoreRead(segment->pStore, segment->dwOffset + done, piece.get(), want, &got) && got == want &&
             WriteWhole(file, piece.get(), got);
        done += got;
    }
    if (file && file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return ok;
}

BOOL Rdr_WriteOverlayFile(RDR_PDEV* pdev, const PageSegment* segment) {
    if (!pdev || pdev->bDiscardOutput) return FALSE;
    HANDLE form = pdev->hFormFile;
    if (!form || form == INVALID_HANDLE_VALUE) return FALSE;
    // The capture consumes the handle whatever happens.
    pdev->hFormFile = INVALID_HANDLE_VALUE;

    // What the user-interface core wrote before the body (the header), and the file's name.
    LARGE_INTEGER zero{}, at{};
    BOOL ok = segment != nullptr && SetFilePointerEx(form, zero, &at, FILE_CURRENT) && at.QuadPart >= 0 &&
              at.QuadPart <= kCapturePrefixMax;
    const DWORD prefixLength = ok ? static_cast<DWORD>(at.QuadPart) : 0;
    std::unique_ptr<BYTE[]> prefix(ok ? new (std::nothrow) BYTE[prefixLength ? prefixLength : 1] : nullptr);
    DWORD got = 0;
    ok = ok && prefix && SetFilePointerEx(form, zero, nullptr, FILE_BEGIN) &&
         Rdr_ReadFully(form, prefix.get(), prefixLength, &got) && got == prefixLength;
    std::u16string path;
    if (ok) {
        const DWORD need = GetFinalPathNameByHandleW(form, nullptr, 0, 0);
        path.resize(need);
        ok = need > 1 && GetFinalPathNameByHandleW(form, path.data(), need, 0) == need - 1;
        path.resize(ok ? need - 1 : 0);
    }
    CloseHandle(form);
    if (!ok) return FALSE;

    // The form is replaced whole: header and body go to a new file that takes the form's name only once
    // it is complete, so a failed capture never leaves a half-written form.
    std::u16string temp;
    HANDLE file = CreateReplacement(path, pdev->dwJobId ^ GetTickCount(), temp);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    if (!WriteWhole(file, prefix.get(), prefixLength)) {
        CloseHandle(file);
        DeleteFileW(temp.c_str());
        return FALSE;
    }
    ok = Rdr_CopyStoreToFile(segment, file) && MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!ok) DeleteFileW(temp.c_str());
    return ok;
}
