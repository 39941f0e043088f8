// The clipped-text diagnostic (texts measured against the room their controls give them, listed as
// debug output), the fit test of the combo-list tips, the download-manager launcher and the wait cursor.
#include <cstring>

#include "framework/framework.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/files.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/basics_ids.h"
#include "ids/cover_ids.h"
#include "ids/device_configure_ids.h"
#include "ids/finish_ids.h"
#include "ids/layout_ids.h"
#include "ids/protect_overlay_popups_ids.h"
#include "ids/websvc_popups_ids.h"

namespace {

// Includes the terminating zero.
constexpr DWORD kItemChars = 256;

// The width of the text in the control's own font.
LONG TextWidth(HWND control, const WCHAR* text) {
    HDC dc = GetDC(control);
    if (!dc) return 0;
    // A null font means the control draws in the system font, which a fresh device context already
    // holds, so nothing is selected then. The old font goes back before the context is released.
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    if (old) SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size.cx;
}

// The full window width, borders included; the margins passed to the report allow for them.
LONG WidthOf(HWND h) {
    RECT r = {};
    GetWindowRect(h, &r);
    return r.right - r.left;
}

// The text without its mnemonic ampersands ("&&" stands for one "&").
void StripMnemonics(WCHAR* text) {
    // Works in place, as the output never gets ahead of the input: "&Save && Exit" becomes "Save &
    // Exit".
    WCHAR* out = text;
    for (const WCHAR* p = text; *p; ++p) {
        if (*p == u'&') {
            if (p[1] != u'&') continue;
            ++p;
        }
        *out++ = *p;
    }
    *out = 0;
}

// Combos and list boxes differ only in their messages, so the caller passes the three for
// counting, length and text. Hidden or absent controls are skipped.
void CheckItems(HWND hDlg, int id, const WCHAR* name, LONG extra, LONG mode, LONG type, UINT countMsg, UINT lengthMsg,
                UINT textMsg) {
    HWND h = GetDlgItem(hDlg, id);
    if (!h || !IsWindowVisible(h)) return;
    const LRESULT count = SendMessageW(h, countMsg, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(h, lengthMsg, static_cast<WPARAM>(i), 0);
        if (length < 0 || length >= static_cast<LRESULT>(kItemChars)) continue;  // at most 255 characters
        WCHAR text[kItemChars] = {};
        SendMessageW(h, textMsg, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        ClipTest_Report(type, name, WidthOf(h), TextWidth(h, text), 23, extra, text, mode);
    }
}

// The branch in which 64-bit Windows keeps the entries of 32-bit programs.
constexpr WCHAR kAppPaths[] = u"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// The data file names a program: only a plain file name, never a path or anything a command line
// could read more into.
bool IsPlainFileName(const WCHAR* name) {
    // An empty name, "." and ".." are refused here.
    if (!name[0] || (name[0] == u'.' && (!name[1] || (name[1] == u'.' && !name[2])))) return false;
    // Control characters, separators, quotes and wildcards are refused. A character from 128 up is
    // looked up as 'a', which is not in the set, so names in other scripts pass and are not cut
    // down to a char by chance in the set.
    for (const WCHAR* p = name; *p; ++p)
        if (*p < 32 || std::strchr("\\/:\"*?<>|", *p < 128 ? static_cast<char>(*p) : 'a')) return false;
    return true;
}

}  // namespace

// Gives 0 unless the left Shift, Ctrl and Alt keys are all down (bit 0x80 of each key state) and
// the printer holds a ClipTest value; that value is the mode. A value longer than four bytes makes
// the call fail and also gives 0.
LONG IsClipTestMode(HWND, HANDLE hPrinter) {
    BYTE keys[256] = {};
    if (!GetKeyboardState(keys)) return 0;
    if (!(keys[VK_LSHIFT] & 0x80) || !(keys[VK_LCONTROL] & 0x80) || !(keys[VK_LMENU] & 0x80)) return 0;
    DWORD type = 0, value = 0, needed = 0;
    if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"ClipTest"), &type, reinterpret_cast<LPBYTE>(&value),
                        sizeof value, &needed) != ERROR_SUCCESS)
        return 0;
    return static_cast<LONG>(value);
}

void ClipTest_Trace(const WCHAR* dialogName, BOOL start) {
    WCHAR line[1024];
    wnsprintfW(line, 1024,
               start ? u"********** %s Start  ********************\n" : u"********** %s Finish ********************\n",
               dialogName ? dialogName : u"");
    OutputDebugStringW(line);
}

// Mode 0 reports nothing, 2 and 4 list only clipped texts, and 3 and 4 add the measurements.
// Another mode, such as 1, lists every text without them.
void ClipTest_Report(LONG type, const WCHAR* name, LONG controlWidth, LONG textWidth, LONG margin, LONG extraMargin,
                     const WCHAR* text, LONG mode) {
    if (mode == 0) return;
    const LONG room = controlWidth - margin - extraMargin;
    // The room is reduced by 5 percent or 4 pixels, whichever is more. A control 120 wide with
    // margin 10 has room 110: 95 percent is 104, less than 106, so 104 counts. With room 40 it is
    // 38 against 36, and 36 counts. The product is formed in 64 bits so it cannot overflow.
    LONG usable = static_cast<LONG>(static_cast<LONGLONG>(room) * 95 / 100);
    if (usable > room - 4) usable = room - 4;
    const bool clipped = textWidth > usable;
    if ((mode == 2 || mode == 4) && !clipped) return;
    const WCHAR* status = clipped ? u"Check!!" : u"Ok     ";
    WCHAR line[1024];
    // Types 6 and 7 are items of a combo or list box; their line also names the control, since the
    // item text alone would not tell where it belongs.
    const bool item = type == 6 || type == 7;
    int n = item ? wnsprintfW(line, 1024, u"%s   %s -- \"%s\"", status, name ? name : u"", text ? text : u"")
                 : wnsprintfW(line, 1024, u"%s \"%s\"", status, text ? text : u"");
    // A negative result means the text did not fit the line; such a line is not written.
    if (n < 0) return;
    if (mode == 3 || mode == 4)
        n += wnsprintfW(line + n, 1024 - n,
                        u"        #[DisplayWidth: %d, CharWidth: %d, Ctrl: %d, Mrgn: %d, MrgnAdd: %d]#", usable,
                        textWidth, controlWidth, margin, extraMargin);
    // Up to 1022 characters leave room for the line feed and the zero.
    if (n < 1023) lstrcatW(line, u"\n");
    OutputDebugStringW(line);
}

void ClipTest_CheckItem(HWND hDlg, int id, LONG type, LONG mode) {
    HWND h = GetDlgItem(hDlg, id);
    if (!h || !IsWindowVisible(h)) return;
    WCHAR text[kItemChars] = {};
    GetWindowTextW(h, text, kItemChars);
    StripMnemonics(text);
    // What the control itself takes from the width: 10 for a push button, 18 for check boxes,
    // radio buttons and group boxes, nothing for a label.
    const LONG margin = type == 1 ? 10 : (type >= 3 && type <= 5) ? 18 : 0;
    ClipTest_Report(type, u"", WidthOf(h), TextWidth(h, text), margin, 0, text, mode);
}

void ClipTest_CheckComboItems(HWND hDlg, int id, const WCHAR* name, LONG extraMargin, LONG mode) {
    CheckItems(hDlg, id, name, extraMargin, mode, 6, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
}

void ClipTest_CheckListItems(HWND hDlg, int id, const WCHAR* name, LONG extraMargin, LONG mode) {
    CheckItems(hDlg, id, name, extraMargin, mode, 7, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT);
}

namespace {

// The kind of a control for the check, 0 for one without a text to measure.
LONG ClipKind(HWND h) {
    // The results are the type numbers of ClipTest_Report: 1 push button, 2 one-line label, 3
    // check box, 4 radio button, 5 group box, 6 combo box, 7 list box.
    WCHAR cls[32] = {};
    GetClassNameW(h, cls, 32);
    const LONG style = GetWindowLongW(h, GWL_STYLE);
    if (!lstrcmpiW(cls, u"Button")) {
        switch (style & 0xF) {
            case BS_PUSHBUTTON:
            case BS_DEFPUSHBUTTON: return 1;
            case BS_CHECKBOX:
            case BS_AUTOCHECKBOX:
            case BS_3STATE:
            case BS_AUTO3STATE: return 3;
            case BS_RADIOBUTTON:
            case BS_AUTORADIOBUTTON: return 4;
            case BS_GROUPBOX: return 5;
            default: return 0;
        }
    }
    if (!lstrcmpiW(cls, u"Static")) {
        const LONG type = style & SS_TYPEMASK;
        // Icons, frames, owner-drawn and other statics have no plain text to measure.
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP) return 0;
        // A label of two lines or more wraps its text: only one-line labels are measured.
        HDC dc = GetDC(h);
        TEXTMETRICW tm = {};
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(h, WM_GETFONT, 0, 0));
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        GetTextMetricsW(dc, &tm);
        if (old) SelectObject(dc, old);
        ReleaseDC(h, dc);
        RECT r = {};
        GetClientRect(h, &r);
        // With a text height of 13, a client height of 26 or more counts as several lines. A label
        // that never wraps is measured at whatever height it has.
        return (type != SS_LEFTNOWORDWRAP && r.bottom >= 2 * tm.tmHeight) ? 0 : 2;
    }
    if (!lstrcmpiW(cls, u"ComboBox")) return 6;
    if (!lstrcmpiW(cls, u"ListBox")) return 7;
    return 0;
}

}  // namespace

namespace {

void CheckControls(HWND hDlg, LONG mode) {
    for (HWND h = GetWindow(hDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (!IsWindowVisible(h)) continue;
        // A dialog inside the page (My Tab's child window) holds controls of its own.
        WCHAR cls[16] = {};
        GetClassNameW(h, cls, 16);
        if (!lstrcmpW(cls, u"#32770")) {
            // The child dialog becomes the parent for its own controls, because GetDlgItem finds
            // direct children only.
            CheckControls(h, mode);
            continue;
        }
        const int id = GetDlgCtrlID(h);
        const LONG kind = ClipKind(h);
        if (kind == 6 || kind == 7) {
            // An owner-drawn list draws its picture before the text.
            const LONG style = GetWindowLongW(h, GWL_STYLE);
            const bool drawn = kind == 6 ? (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0
                                         : (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
            WCHAR name[32] = {};
            // Items are reported under the control's id, written as a number.
            wnsprintfW(name, 32, u"%d", id);
            if (kind == 6)
                ClipTest_CheckComboItems(hDlg, id, name, drawn ? 20 : 0, mode);
            else
                ClipTest_CheckListItems(hDlg, id, name, drawn ? 20 : 0, mode);
        } else if (kind && GetWindowTextLengthW(h) > 0) {
            ClipTest_CheckItem(hDlg, id, kind, mode);
        }
    }
}

}  // namespace

DRVEXPORT void WINAPI ClipTest_CheckDialog(HWND hDlg, const WCHAR* dialogName, LONG mode) {
    ClipTest_Trace(dialogName, TRUE);
    CheckControls(hDlg, mode);
    ClipTest_Trace(dialogName, FALSE);
}

BOOL ClipTestOnHelp(HWND hDlg, HANDLE hPrinter) {
    // The keys and the printer value are looked at only when both handles are usable. TRUE means
    // that the check ran.
    const LONG mode = hPrinter && hPrinter != INVALID_HANDLE_VALUE && hDlg ? IsClipTestMode(hDlg, hPrinter) : 0;
    if (!mode) return FALSE;
    WCHAR name[128] = {};
    GetWindowTextW(hDlg, name, 128);
    ClipTest_CheckDialog(hDlg, name, mode);
    return TRUE;
}

// Answers TRUE, meaning no tip is needed, for a null text, a hidden combo and each combo not
// listed below. A combo that is to show tips for cut-off items must therefore be added to the
// switch.
BOOL ComboItemTextFits(HWND hCombo, HWND hList, const WCHAR* text) {
    if (!text || !hCombo) return TRUE;
    const int id = GetDlgCtrlID(hCombo);
    if (!id || !IsWindowVisible(hCombo)) return TRUE;
    LONG extra;
    switch (id) {
        case IDC_FINISH_FOLDING_LIST:
        case IDC_BASICS_OUTPUT_METHOD_LIST:
        case IDC_LAYOUT_DOUBLE_SIDES_LIST:
        case IDC_COVER_FRONT_COVER_LIST:
        // Room for a picture before the text: 32 pixels and the average character width of the
        // system font.
        case IDC_COVER_BACK_COVER_LIST: extra = LOWORD(GetDialogBaseUnits()) + 32; break;
        case IDC_DEVICE_CONFIGURE_OPTION_SETTING_LIST:
        case IDC_FINISH_OUTPUT_ORDER_LIST:
        case IDC_FINISH_OUTPUT_TRAY_LIST: extra = 20; break;
        case IDC_PROTECT_OVERLAY_POPUPS_CPDE_FONT_LIST:
        case IDC_WEBSVC_POPUPS_SERVER_SETTING_LIST: extra = 0; break;
        default: return TRUE;
    }
    HWND list = hList ? hList : hCombo;
    const LONG width = WidthOf(list);
    // Without a scroll bar its width is given back to the text. For a list 200 wide, extra 20 and
    // a bar of 17, the room is 157 with the bar and 174 without.
    LONG room = (GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL) ? width - 23 - extra
                                                               : width - (23 - GetSystemMetrics(SM_CXVSCROLL)) - extra;
    // Takes off 4 pixels when 5 percent of the room is less than that: 79 gives 3 and shrinks to
    // 75, 80 gives 4 and stays.
    if (room * 5 / 100 < 4) room -= 4;
    return TextWidth(hCombo, text) <= room;
}

// Builds the program's full path from the data file's name, or a default one, and the folder
// registered for it. The path is emptied first and filled only at the end, so every early return
// leaves it empty, which is what callers test.
void GetDLManagerPath(WCHAR (&path)[520]) {
    std::memset(path, 0, sizeof path);
    WCHAR name[MAX_PATH] = {};
    const CHAR* ansi = LoaderAnsiText("DLFileName");
    if (ansi && ansi[0]) MultiByteToWideChar(CP_ACP, 0, ansi, -1, name, MAX_PATH - 1);
    if (!name[0]) lstrcpyW(name, u"VXPROFDL.EXE");
    if (!IsPlainFileName(name)) return;
    WCHAR keyName[MAX_PATH * 2] = {};
    lstrcpyW(keyName, kAppPaths);
    lstrcatW(keyName, name);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    WCHAR folder[521] = {};
    // 1040 bytes are 520 characters; the buffer has one more, so the zero set at index 520 always
    // ends the text, even if the registry value was stored without one.
    DWORD type = 0, size = 1040;
    const LONG rc = RegQueryValueExW(key, u"Path", nullptr, &type, reinterpret_cast<LPBYTE>(folder), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || !folder[0]) return;
    folder[520] = 0;
    const int n = lstrlenW(folder), m = lstrlenW(name);
    const bool slash = folder[n - 1] == u'\\';
    // Folder, added backslash and name may take 519 characters at most, leaving one for the zero:
    // 500 + 1 + 18 passes, 500 + 1 + 19 does not.
    if (n + (slash ? 0 : 1) + m >= 520) return;
    lstrcpyW(path, folder);
    if (!slash) lstrcatW(path, u"\\");
    lstrcatW(path, name);
}

DRVEXPORT LONG WINAPI IsInstalledDLManager() {
    WCHAR path[520];
    GetDLManagerPath(path);
    if (!path[0]) return 0;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(path, &found);
    if (h == INVALID_HANDLE_VALUE) return 0;
    FindClose(h);
    // Only a regular file is a program to start.
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
}

BOOL RunDLManager() {
    if (!IsInstalledDLManager()) return FALSE;
    WCHAR path[520];
    // Built again because the check before gives only a yes or no; nothing of the path is kept
    // between calls.
    GetDLManagerPath(path);
    STARTUPINFOW startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    std::memset(&process, 0, sizeof process);
    // The program is named on its own; no command line is built or parsed.
    const BOOL started =
        CreateProcessW(path, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    // Closing the handles does not end the program. It runs on by itself and is not waited for.
    if (started) {
        if (process.hThread) CloseHandle(process.hThread);
        if (process.hProcess) CloseHandle(process.hProcess);
    }
    return started;
}

WaitCursor::WaitCursor() : nNesting_(0), hSaved_(nullptr), hWait_(LoadCursorW(nullptr, IDC_WAIT)) {}

// Restores the cursor if a Begin is still open, for instance when a function returns early between
// Begin and End.
WaitCursor::~WaitCursor() {
    if (nNesting_ > 0) SetCursor(hSaved_);
}

void WaitCursor::Begin() {
    HCURSOR previous = SetCursor(hWait_);
    // Only the outermost Begin keeps the cursor it replaced. A nested one would get the wait
    // cursor back from SetCursor and lose the real one.
    if (nNesting_ == 0) hSaved_ = previous;
    ++nNesting_;
}

void WaitCursor::End() {
    if (nNesting_ <= 0) return;  // an End without its Begin changes nothing
    // After two Begins the first End changes only the count; the second restores the cursor.
    if (--nNesting_ == 0) SetCursor(hSaved_);
}
