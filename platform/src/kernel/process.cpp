// CreateProcessW notes the request; nothing is run (the programs it would start are Windows programs).
#include <algorithm>
#include <mutex>
#include <string>

#include "internal.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {

struct Request {
    // Tells "no request yet" apart from a recorded request whose command line is empty.
    bool made = false;
    std::u16string program, commandLine;
};
// Guards both g_last and g_nextId.
std::mutex g_lock;
Request g_last;
DWORD g_nextId = 1000;

// Cuts the text to fit and terminates it: "hello" with cch 5 becomes "hell". A null buffer or a
// count below one is skipped.
void CopyText(const std::u16string& text, LPWSTR out, int cch) {
    if (!out || cch <= 0) return;
    const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(cch - 1));
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out);
    out[n] = 0;
}

// The program word of a command line: quoted, or up to the first blank.
std::u16string FirstWord(const std::u16string& line) {
    if (!line.empty() && line[0] == u'"') {
        const size_t end = line.find(u'"', 1);
        // For "a b" in quotes the closing quote is at 4, so three characters are taken from index
        // 1. Without a closing quote the rest of the line is used.
        return line.substr(1, end == std::u16string::npos ? std::u16string::npos : end - 1);
    }
    return line.substr(0, line.find(u' '));
}

}  // namespace

WINPLAT_API BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, void*, void*, BOOL, DWORD,
                                       void*, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION lpProcessInformation) {
    const std::u16string line = lpCommandLine ? std::u16string(lpCommandLine, plat::WideLength(lpCommandLine)) : u"";
    const std::u16string program =
        lpApplicationName ? std::u16string(lpApplicationName, plat::WideLength(lpApplicationName)) : FirstWord(line);
    const DWORD attributes = program.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(program.c_str());
    // The program must name an existing file, not a folder. A failed call returns before the
    // record is touched, so the previous request stays.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(g_lock);
    g_last.made = true;
    g_last.program = program;
    g_last.commandLine = line;
    if (lpProcessInformation) {
        lpProcessInformation->hProcess = nullptr;
        lpProcessInformation->hThread = nullptr;
        // Each reported request uses up two numbers: 1000 and 1001 first, then 1002 and 1003.
        lpProcessInformation->dwProcessId = g_nextId++;
        lpProcessInformation->dwThreadId = g_nextId++;
    }
    return TRUE;
}

// Reading does not clear the record, so it can be repeated until PlatResetCreateProcess is called.
WINPLAT_API BOOL WINAPI PlatLastCreateProcess(LPWSTR program, int cchProgram, LPWSTR commandLine, int cchCommandLine) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_last.made) return FALSE;
    CopyText(g_last.program, program, cchProgram);
    CopyText(g_last.commandLine, commandLine, cchCommandLine);
    return TRUE;
}

WINPLAT_API void WINAPI PlatResetCreateProcess(void) {
    std::lock_guard<std::mutex> guard(g_lock);
    // The id counter is left alone, so ids are not handed out again after a reset.
    g_last = Request();
}
