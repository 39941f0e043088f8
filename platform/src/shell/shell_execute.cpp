// ShellExecuteW notes the request; there is no desktop to open anything on.
#include <algorithm>
#include <mutex>
#include <string>

#include "internal.h"
#include "win/errors.h"
#include "win/shell.h"

namespace {

// Keeps the latest ShellExecuteW request in g_last, where PlatLastShellExecute can copy it out,
// and passes each request to the watcher set by PlatWatchShellExecute, if there is one. g_lock
// guards the request as well as the watcher and its context.
struct Request {
    bool made = false;
    std::u16string operation, file, directory;
    INT show = 0;
};
std::mutex g_lock;
Request g_last;
PLAT_SHELL_WATCHER g_watcher = nullptr;
void* g_watcherContext = nullptr;

std::u16string Text(LPCWSTR s) { return s ? std::u16string(s, plat::WideLength(s)) : std::u16string(); }

// Cuts text that does not fit and always ends what it writes: "open" with a cch of 4 becomes
// "ope". A null buffer or a size of zero or less is skipped, so callers can ask for some fields
// only.
void CopyText(const std::u16string& text, LPWSTR out, int cch) {
    if (!out || cch <= 0) return;
    const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(cch - 1));
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out);
    out[n] = 0;
}

}  // namespace

WINPLAT_API HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                                           LPCWSTR lpDirectory, INT nShowCmd) {
    if (plat::WideLength(lpFile) == 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        // By the ShellExecute convention, results of 32 or less are errors.
        return reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(ERROR_FILE_NOT_FOUND));
    }
    Request made;
    made.made = true;
    made.operation = lpOperation ? Text(lpOperation) : u"open";
    made.file = Text(lpFile);
    made.directory = Text(lpDirectory);
    made.show = nShowCmd;
    PLAT_SHELL_WATCHER watcher;
    void* context;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_last = made;
        // Copied together under one lock, so a watcher never runs with another's context.
        watcher = g_watcher;
        context = g_watcherContext;
    }
    // Outside the lock: the watcher may ask for the last request itself.
    if (watcher) watcher(made.operation.c_str(), made.file.c_str(), made.directory.c_str(), made.show, context);
    // Any value above 32 reports success.
    return reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(42));
}

WINPLAT_API BOOL WINAPI PlatLastShellExecute(LPWSTR operation, int cchOperation, LPWSTR file, int cchFile,
                                             LPWSTR directory, int cchDirectory, INT* showCmd) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_last.made) return FALSE;
    CopyText(g_last.operation, operation, cchOperation);
    CopyText(g_last.file, file, cchFile);
    CopyText(g_last.directory, directory, cchDirectory);
    if (showCmd) *showCmd = g_last.show;
    return TRUE;
}

// A ShellExecuteW call that has already copied the old pair may still run it after this returns,
// so the old context must stay valid that long.
WINPLAT_API void WINAPI PlatWatchShellExecute(PLAT_SHELL_WATCHER watcher, void* context) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_watcher = watcher;
    g_watcherContext = context;
}
