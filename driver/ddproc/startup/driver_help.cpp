// Help for the library's dialogs: WinHelp with ZELTOR__.HLP before Windows NT 6 when the file is
// there, else HTML Help with ZELTOR__.CHM for a context topic; both files lie beside the library.
#include <cstring>

#include "dd_module.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/user.h"

BOOL ShowDriverHelp(HWND window, UINT command, ULONG_PTR data) {
    const DWORD context = static_cast<DWORD>(data);  // only the low 32 bits are passed on
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    const bool old = !GetVersionExW(&v) || v.dwPlatformId != VER_PLATFORM_WIN32_NT || v.dwMajorVersion < 6;
    WCHAR path[MAX_PATH];
    if (old && DdCompanionPath(u"ZELTOR__.HLP", path)) {
        HANDLE h =
            CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            // Help asked for over the title bar shows nothing.
            const DWORD at = GetMessagePos();
            if (window && DefDlgProcW(window, WM_NCHITTEST, 0, static_cast<LPARAM>(static_cast<LONG>(at))) == HTCAPTION)
                return FALSE;
            // WinHelp takes a pointer for the control/topic commands: data goes on whole.
            return WinHelpW(window, path, command, data);
        }
    }
    if ((command != HELP_CONTEXT && command != HH_HELP_CONTEXT) || !DdCompanionPath(u"ZELTOR__.CHM", path))
        return FALSE;
    return HtmlHelpW(window, path, HH_HELP_CONTEXT, context) != nullptr;
}
