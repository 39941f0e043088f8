// The status request of a USB printer: a RAW job "@PJL INFO QZOPTSTATUS" whose COMMENT names a reply
// file, which the port's component fills with the section "PrinterStatus".
#include "usb_status.h"

#include <cstring>
#include <memory>

#include "bdc/device_records.h"
#include "mib/mib_records.h"
#include "win/codepage.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/spooler.h"
#include "win/strings.h"

namespace {

// Asks a printer for its status with a small PJL job, waits for the answer to appear in a
// temporary file and turns it into a block of key and value entries. DDProc_GetPrinterStatus_USB
// runs the whole chain and deletes the temporary file on each way out once it exists. The caller
// passes the block to the model, option and tray entries, then gives it back through
// DDProc_DeletePrinterStatus_USB.
constexpr int kReplyTries = 5;
// The pause comes before each try but the first, so five tries sleep 4 seconds at most.
constexpr DWORD kReplyPauseMs = 1000;

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// Folds only a to z, so the result does not depend on the locale; other bytes must be equal.
bool SameNoCase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        const char x = a[i] >= 'a' && a[i] <= 'z' ? a[i] - 32 : a[i];
        const char y = b[i] >= 'a' && b[i] <= 'z' ? b[i] - 32 : b[i];
        if (x != y) return false;
    }
    return true;
}

// The reply file: created now, exclusively and for the owner only, in the private temporary folder,
// so that nobody can put a file of their own in its place; removed when the request ends.
bool MakeReplyFile(WCHAR (&path)[MAX_PATH]) {
    WCHAR folder[MAX_PATH] = {};
    const DWORD n = GetTempPathW(MAX_PATH, folder);
    // A result of MAX_PATH or more is the length that would be needed, and the folder is then not
    // usable.
    if (n == 0 || n >= MAX_PATH) return false;
    // The number 0 makes the call create the file, empty, under an unused name; ReadReply relies
    // on this when it takes an empty file as not yet answered.
    return GetTempFileNameW(folder, u"dat", 0, path) != 0;
}

// The reply once the component has written it; false while the file is still empty.
bool ReadReply(LPCWSTR path, std::string& out, bool& tooLarge) {
    out.clear();
    tooLarge = false;
    // Share mode 0 makes the open fail while a writer still holds the file, so that a half-written
    // reply counts as not ready and is tried again.
    HANDLE h = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    char buffer[16384];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        // Tested before the append, so out never grows beyond kMaxStatusFile.
        if (out.size() + got > kMaxStatusFile) {
            tooLarge = true;
            break;
        }
        out.append(buffer, got);
    }
    CloseHandle(h);
    // A file that is too large also counts as an answer: it ends the caller's retries, and
    // tooLarge then makes the caller drop it.
    return !out.empty() || tooLarge;
}

}  // namespace

bool BuildStatusJob(const std::string& file, std::string& job) {
    job.clear();
    if (file.empty()) return false;
    // The unsigned type matters: as signed char, bytes from 0x80 up would be negative.
    for (unsigned char c : file)
        if (c < 0x20 || c > 0x7E || c == '"') return false;
    const std::string uel = "\x1B%-12345X";
    job = uel + "@PJL \r\n@PJL INFO QZOPTSTATUS\r\n@PJL COMMENT = \"" + file + "\"\r\n" + uel;
    return true;
}

bool ParseStatusIni(const char* data, size_t size, std::vector<std::pair<std::string, std::string>>& out) {
    out.clear();
    if (size > kMaxStatusFile) return false;
    // No data with size 0 is a valid empty file and gives no entries.
    if (!data) return size == 0;
    enum { kBefore, kInside, kAfter } state = kBefore;
    size_t at = 0;
    while (at < size && state != kAfter) {
        size_t end = at;
        while (end < size && data[end] != '\n') ++end;
        std::string line(data + at, end - at);
        // For a last line without a newline this passes size, which ends the loop.
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = Trim(line);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            // For "[PrinterStatus]" the bracket is at 14, so 13 characters are taken from position
            // 1. Without a closing bracket the rest of the line is the name.
            const std::string name = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            if (state == kInside)
                state = kAfter;
            else if (SameNoCase(name, "PrinterStatus"))
                state = kInside;
            continue;
        }
        if (state != kInside) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        if (key.empty()) continue;
        // One matching pair of quotes is taken off, and blanks inside it stay. The length test
        // keeps a lone quote from pairing with itself.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // 255 bytes and the terminator fill the 256 that MakeStatusBlock copies. Cutting before
        // the search makes keys that differ only further on count as the same.
        if (key.size() > 255) key.resize(255);
        if (value.size() > 255) value.resize(255);
        bool seen = false;
        for (const auto& e : out)
            if (SameNoCase(e.first, key.c_str())) seen = true;
        if (seen) continue;
        // Tested after the duplicate check, so a repeated key does not fail a full list; a new key
        // after 4096 does.
        if (out.size() == kMaxStatusEntries) return false;
        out.emplace_back(std::move(key), std::move(value));
    }
    return true;
}

UsbStatusBlock* MakeStatusBlock(const std::vector<std::pair<std::string, std::string>>& entries) {
    // Header and entries share one allocation, so a single GlobalFree releases both.
    const SIZE_T bytes = sizeof(UsbStatusBlock) + entries.size() * sizeof(UsbStatusEntry);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    // The memory stays locked while the caller has the block, which keeps the address and the
    // inner pEntries pointer valid.
    auto* block = h ? static_cast<UsbStatusBlock*>(GlobalLock(h)) : nullptr;
    if (!block) {
        if (h) GlobalFree(h);
        return nullptr;
    }
    block->pEntries = reinterpret_cast<UsbStatusEntry*>(reinterpret_cast<BYTE*>(block) + sizeof(UsbStatusBlock));
    block->nCount = entries.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        lstrcpynA(block->pEntries[i].szKey, entries[i].first.c_str(), 256);
        lstrcpynA(block->pEntries[i].szValue, entries[i].second.c_str(), 256);
    }
    return block;
}

DRVEXPORT UsbStatusBlock* WINAPI DDProc_GetPrinterStatus_USB(HANDLE printer) {
    WCHAR path[MAX_PATH] = {};
    if (!MakeReplyFile(path)) return nullptr;
    CHAR ansi[MAX_PATH * 2] = {};
    const int n = WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, sizeof ansi, nullptr, nullptr);
    std::string job;
    // The count includes the terminator, so 1 means an empty name and 0 a failed conversion.
    if (n <= 1 || !BuildStatusJob(ansi, job)) {
        DeleteFileW(path);
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    DOC_INFO_1W info{};
    // Arrays rather than literals, because the DOC_INFO_1W members point to writable text.
    WCHAR docName[] = u"Printer Configuration";
    WCHAR dataType[] = u"RAW";
    info.pDocName = docName;
    info.pDatatype = dataType;
    if (!StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info))) {
        DeleteFileW(path);
        return nullptr;
    }
    DWORD written = 0;
    const BOOL wrote =
        WritePrinter(printer, job.data(), static_cast<DWORD>(job.size()), &written) && written == job.size();
    // Called after a failed write too, so that the started document does not stay open.
    const BOOL ended = EndDocPrinter(printer);
    if (!wrote || !ended) {
        DeleteFileW(path);
        return nullptr;
    }
    std::string reply;
    bool tooLarge = false, got = false;
    for (int i = 0; i < kReplyTries && !got; ++i) {
        if (i) Sleep(kReplyPauseMs);
        got = ReadReply(path, reply, tooLarge);
    }
    DeleteFileW(path);
    std::vector<std::pair<std::string, std::string>> entries;
    if (!got || tooLarge || !ParseStatusIni(reply.data(), reply.size(), entries)) return nullptr;
    return MakeStatusBlock(entries);
}

// Finds the handle again from the locked address. The entries go with the block, so no pEntries
// pointer may be used afterwards.
DRVEXPORT void WINAPI DDProc_DeletePrinterStatus_USB(UsbStatusBlock* block) {
    if (!block) return;
    HGLOBAL h = GlobalHandle(block);
    if (!h) return;
    GlobalUnlock(h);
    GlobalFree(h);
}

DRVEXPORT BOOL WINAPI DDProc_IsSupportModel_USB(HANDLE printer, UsbStatusBlock* block) {
    return IsSupportedUsbModel(block);
}

DRVEXPORT BOOL WINAPI DDProc_OptionRequest_USB(HANDLE printer, UsbStatusBlock* block, LONG count,
                                               MibOptionItem* items) {
    return FillUsbOptions(block, count, items);
}

DRVEXPORT BOOL WINAPI DDProc_InputTrayStatus_USB(HANDLE printer, UsbStatusBlock* block, LONG count,
                                                 InputTrayStatus* trays) {
    return FillUsbInputTrays(block, count, trays);
}
