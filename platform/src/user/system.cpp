// Message boxes, system metrics and colours, system parameters and the help calls. Boxes and help open
// nothing: a box is answered by automation or closed as a person leaving it would; help calls are noted.
#include <cstring>

#include "controls.h"
#include "win/resources.h"

using namespace user;

namespace {

// Answers message box, metric, colour, parameter and help calls from fixed tables and recorded
// notes. The message box calls meet in ShowBox, which records the box in g_lastBox, then uses the
// answer from TakeMessageBoxAnswer or, without one, the result of closing the box. Help calls go
// through NoteHelp into g_lastHelp. The Plat functions read these notes back or reset them, and
// each note holds only the latest call. The notes and the colour and brush tables are shared and
// used under Lock(), but ShowBox calls the answer outside its own guard.
struct MessageBoxNote {
    bool shown = false;
    std::u16string text, caption;
    UINT type = 0;
};
MessageBoxNote g_lastBox;

// The member which is 0 for WinHelpW and 1 for HtmlHelpW. pairs is flat: control id, topic id,
// control id and so on, without the closing 0. data keeps the raw value, which may be a pointer
// valid only during the call.
struct HelpNote {
    bool made = false;
    int which = 0;
    std::u16string file;
    UINT command = 0;
    ULONG_PTR data = 0;
    std::vector<DWORD> pairs;
};
HelpNote g_lastHelp;

// The mask strips icon and default-button flags, so only the button set counts. An unknown set has
// no buttons, which sends ShowBox to Closing.
bool HasButton(UINT type, int id) {
    switch (type & MB_TYPEMASK) {
        case MB_OK: return id == IDOK;
        case MB_OKCANCEL: return id == IDOK || id == IDCANCEL;
        case MB_ABORTRETRYIGNORE: return id == IDABORT || id == IDRETRY || id == IDIGNORE;
        case MB_YESNOCANCEL: return id == IDYES || id == IDNO || id == IDCANCEL;
        case MB_YESNO: return id == IDYES || id == IDNO;
        case MB_RETRYCANCEL: return id == IDRETRY || id == IDCANCEL;
        case MB_CANCELTRYCONTINUE: return id == IDCANCEL || id == IDTRYAGAIN || id == IDCONTINUE;
        default: return false;
    }
}

// What closing the box without choosing gives.
int Closing(UINT type) {
    // Sets without a Cancel button get their declining answer, IDNO or IDABORT, and a lone OK
    // gives IDOK. Unknown sets fall to IDCANCEL.
    switch (type & MB_TYPEMASK) {
        case MB_OK: return IDOK;
        case MB_YESNO: return IDNO;
        case MB_ABORTRETRYIGNORE: return IDABORT;
        default: return IDCANCEL;
    }
}

int ShowBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) {
    // A dead owner fails before anything is recorded, so the previous note stays in place.
    if (owner && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    {
        // The note is complete and the guard released before the answer runs, so the answer can
        // already read this box through PlatLastMessageBox.
        std::lock_guard<std::recursive_mutex> guard(Lock());
        g_lastBox.shown = true;
        g_lastBox.text = text;
        g_lastBox.caption = caption.empty() ? u"Error" : caption;
        g_lastBox.type = type;
    }
    const std::u16string shownCaption = caption.empty() ? u"Error" : caption;
    MessageBoxAnswer answer;
    if (TakeMessageBoxAnswer(answer)) {
        // Remembers whether the owner was enabled, so that one already disabled by someone else is
        // not enabled afterwards.
        const bool disable = owner && IsWindowEnabled(owner);
        if (disable) EnableWindow(owner, FALSE);
        const int id = answer(text, caption, type);
        // Checked again because the answer may have destroyed the owner.
        if (disable && IsWindow(owner)) EnableWindow(owner, TRUE);
        // An answer the box has no button for counts as closing it.
        const int result = HasButton(type, id) ? id : Closing(type);
        NoteMessageBox(shownCaption, text, type, result, true);
        return result;
    }
    NoteMessageBox(shownCaption, text, type, Closing(type), false);
    return Closing(type);
}

std::u16string ResourceText(HINSTANCE inst, LPCWSTR s) {
    if (!s) return u"";
    if (!IS_INTRESOURCE(s)) return Text(s);
    const WCHAR* p = nullptr;
    // A buffer size of 0 makes LoadStringW store a pointer to the resource text itself. That text
    // need not end in a null, so the string is built from the returned length.
    const int n = LoadStringW(inst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(s)), reinterpret_cast<LPWSTR>(&p), 0);
    return n > 0 && p ? std::u16string(p, static_cast<size_t>(n)) : std::u16string();
}

// Indexed by the COLOR_ constants 0 to COLOR_MENUBAR, which is 30. g_brushes must keep the same
// size, because both tables share that bounds check.
COLORREF g_colors[31] = {RGB(200, 200, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128),
                         RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
                         RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
                         RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255), RGB(212, 208, 200),
                         RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
                         RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),
                         RGB(255, 255, 225), RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240),
                         RGB(192, 192, 192), RGB(10, 36, 106),   RGB(212, 208, 200)};
// Null means not made yet; GetSysColorBrush fills an entry on first use.
HBRUSH g_brushes[31] = {};

}  // namespace

WINPLAT_API int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    return ShowBox(hWnd, Text(lpText), lpCaption ? Text(lpCaption) : u"Error", uType);
}

WINPLAT_API int WINAPI MessageBoxExW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType, WORD) {
    return MessageBoxW(hWnd, lpText, lpCaption, uType);
}

WINPLAT_API int WINAPI MessageBoxIndirectW(const MSGBOXPARAMSW* p) {
    if (!p || p->cbSize != sizeof(MSGBOXPARAMSW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A caption that is missing, or a resource string that cannot be loaded, both end up as
    // "Error": the first here, the second as an empty caption in ShowBox.
    const std::u16string caption = p->lpszCaption ? ResourceText(p->hInstance, p->lpszCaption) : u"Error";
    return ShowBox(p->hwndOwner, ResourceText(p->hInstance, p->lpszText), caption, p->dwStyle);
}

// Returns FALSE until a box has been recorded since the start or the last reset.
WINPLAT_API BOOL WINAPI PlatLastMessageBox(LPWSTR text, int cchText, LPWSTR caption, int cchCaption, UINT* type) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (!g_lastBox.shown) return FALSE;
    CopyText(g_lastBox.text, text, cchText);
    CopyText(g_lastBox.caption, caption, cchCaption);
    if (type) *type = g_lastBox.type;
    return TRUE;
}

WINPLAT_API void WINAPI PlatResetMessageBoxes(void) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    g_lastBox = MessageBoxNote();
}

// ---------------------------------------------------------------------------------------------------

WINPLAT_API int WINAPI GetSystemMetrics(int nIndex) {
    switch (nIndex) {
        case SM_CXSCREEN:
        case SM_CXVIRTUALSCREEN:
        case SM_CXFULLSCREEN:
        case SM_CXMAXIMIZED: return 1024;
        case SM_CYSCREEN:
        case SM_CYVIRTUALSCREEN:
        case SM_CYMAXIMIZED: return 768;
        // 768 - 19 - 30 = 719: the caption height and the same 30 rows that SPI_GETWORKAREA leaves
        // out.
        case SM_CYFULLSCREEN: return 768 - 19 - 30;
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
        case SM_CYVSCROLL:
        case SM_CXHSCROLL:
        case SM_CYVTHUMB:
        case SM_CXHTHUMB: return 17;
        case SM_CYCAPTION: return 19;
        case SM_CYSMCAPTION: return 16;
        case SM_CXBORDER:
        case SM_CYBORDER:
        case SM_CXFOCUSBORDER:
        case SM_CYFOCUSBORDER: return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME: return 3;
        case SM_CXFRAME:
        case SM_CYFRAME: return 4;
        case SM_CXEDGE:
        case SM_CYEDGE: return 2;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR: return 32;
        case SM_CXSMICON:
        case SM_CYSMICON: return 16;
        case SM_CYMENU: return 19;
        case SM_CXMIN: return 112;
        case SM_CYMIN: return 27;
        case SM_CXSIZE:
        case SM_CYSIZE: return 18;
        case SM_CXMINTRACK: return 112;
        case SM_CYMINTRACK: return 27;
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK: return 4;
        case SM_CXICONSPACING:
        case SM_CYICONSPACING: return 75;
        case SM_CXMENUCHECK:
        case SM_CYMENUCHECK: return 13;
        case SM_CMOUSEBUTTONS: return 3;
        case SM_MOUSEWHEELPRESENT:
        case SM_CMONITORS: return 1;
        // An unknown index cannot be told from a metric that is really 0.
        default: return 0;
    }
}

WINPLAT_API DWORD WINAPI GetSysColor(int nIndex) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (nIndex < 0 || nIndex > COLOR_MENUBAR) return 0;
    return g_colors[nIndex];
}

// Repeated calls return the same cached brush, which the table goes on using, so callers must not
// delete it.
WINPLAT_API HBRUSH WINAPI GetSysColorBrush(int nIndex) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (nIndex < 0 || nIndex > COLOR_MENUBAR) return nullptr;
    if (!g_brushes[nIndex]) g_brushes[nIndex] = CreateSolidBrush(g_colors[nIndex]);
    return g_brushes[nIndex];
}

WINPLAT_API BOOL WINAPI SetSysColors(int cElements, const INT* elements, const COLORREF* values) {
    // A count of 0 is accepted with null arrays and changes nothing.
    if (cElements < 0 || (cElements && (!elements || !values))) return FALSE;
    std::lock_guard<std::recursive_mutex> guard(Lock());
    for (int i = 0; i < cElements; ++i) {
        // A bad index is skipped without stopping the others, and the call still returns TRUE.
        if (elements[i] < 0 || elements[i] > COLOR_MENUBAR) continue;
        g_colors[elements[i]] = values[i];
        // Replaced together with the colour, or GetSysColorBrush would go on handing out a cached
        // brush of the old colour.
        g_brushes[elements[i]] = CreateSolidBrush(values[i]);  // the old brush stays valid for who holds it
    }
    return TRUE;
}

WINPLAT_API BOOL WINAPI SystemParametersInfoW(UINT uiAction, UINT, PVOID pvParam, UINT) {
    switch (uiAction) {
        case SPI_GETWORKAREA:
            if (!pvParam) return FALSE;
            *static_cast<RECT*>(pvParam) =
                RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - 30};
            return TRUE;
        case SPI_GETKEYBOARDCUES:
        case SPI_GETFLATMENU:
            if (!pvParam) return FALSE;
            *static_cast<BOOL*>(pvParam) = FALSE;
            return TRUE;
        // pvParam is left untouched for these actions.
        default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
}

// ---------------------------------------------------------------------------------------------------

namespace {
void NoteHelp(int which, LPCWSTR file, UINT command, ULONG_PTR data) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    // Starts from an empty note so that pairs from an earlier call cannot remain.
    g_lastHelp = HelpNote();
    g_lastHelp.made = true;
    g_lastHelp.which = which;
    g_lastHelp.file = Text(file);
    g_lastHelp.command = command;
    g_lastHelp.data = data;
    // The two help calls number their commands separately, so which picks the set to compare with.
    // Only for these commands is data read as a pointer; for others it may be a plain number.
    const bool pairs = which == 0 ? (command == HELP_WM_HELP || command == HELP_CONTEXTMENU)
                                  : (command == HH_TP_HELP_WM_HELP || command == HH_TP_HELP_CONTEXTMENU);
    if (pairs && data) {
        // Control and topic pairs end with a 0 control id; read at most a sane number of them.
        const auto* p = reinterpret_cast<const DWORD*>(data);
        // An array of 101, 5001, 102, 5002, 0 adds four values and stops at the 0. Copying them
        // now matters because the caller's array may be gone when the note is read.
        for (int i = 0; i < 512 && p[0]; ++i, p += 2) {
            g_lastHelp.pairs.push_back(p[0]);
            g_lastHelp.pairs.push_back(p[1]);
        }
    }
}
}  // namespace

WINPLAT_API BOOL WINAPI WinHelpW(HWND, LPCWSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
    NoteHelp(0, lpszHelp, uCommand, dwData);
    return TRUE;
}

WINPLAT_API HWND WINAPI HtmlHelpW(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData) {
    NoteHelp(1, pszFile, uCommand, dwData);
    switch (uCommand) {
        case HH_DISPLAY_TOPIC:
        case HH_DISPLAY_TOC:
        case HH_DISPLAY_INDEX:
        case HH_DISPLAY_SEARCH:
        // Callers take a non-null window as success, so the caller's own window or the desktop
        // stands for the help window.
        case HH_HELP_CONTEXT: return hwndCaller ? hwndCaller : GetDesktopWindow();
        default: return nullptr;
    }
}

WINPLAT_API BOOL WINAPI PlatLastHelpCall(int* which, LPWSTR file, int cchFile, UINT* command, ULONG_PTR* data,
                                         DWORD* pairs, int cPairs) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (!g_lastHelp.made) return FALSE;
    if (which) *which = g_lastHelp.which;
    CopyText(g_lastHelp.file, file, cchFile);
    if (command) *command = g_lastHelp.command;
    if (data) *data = g_lastHelp.data;
    // One place is kept for the closing 0: cPairs of 5 gives at most four values, or two whole
    // pairs, and cPairs of 1 gives only the 0.
    if (pairs && cPairs > 0) {
        int n = 0;
        for (; n < cPairs - 1 && static_cast<size_t>(n) < g_lastHelp.pairs.size(); ++n)
            pairs[n] = g_lastHelp.pairs[static_cast<size_t>(n)];
        pairs[n] = 0;
    }
    return TRUE;
}

WINPLAT_API void WINAPI PlatResetHelpCalls(void) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    g_lastHelp = HelpNote();
}
