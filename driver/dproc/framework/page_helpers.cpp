// Small services of every page and popup: focus and visibility of controls, owner-drawn item
// backgrounds, the settings snapshot the preview draws while a popup is open, folder tests and the
// numbering texts.
#include <cstring>

#include "base/custom_paper_block.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/mytab_state.h"
#include "framework/work_area.h"
#include "sheet_session.h"
#include "win/files.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/strings.h"
#include "win/user.h"

// A popup's settings snapshot must not overwrite the buffers and flags the core keeps in the area.
static_assert(FRAMEWORK_WORK_AREA_OFFSET >= PAGE_CONTEXT_FIXED_HEAD_END);
static_assert(FRAMEWORK_WORK_AREA_OFFSET + sizeof(FrameworkWorkArea) <= PAGE_CONTEXT_COM_BLOCK);
// The custom paper block has its size stated in two headers; a change to one alone stops the build
// here.
static_assert(FRAMEWORK_CUSTOM_PAPER_BLOCK == CUSTOM_PAPER_BLOCK_SIZE);

// Null comes back without a session, for a kind whose low byte is above 2, or when the session has
// no work area. The preview functions below all go through here and treat null as having no
// snapshot.
FrameworkWorkArea* FrameworkArea(SheetPage* session) {
    const SheetSession* s = session ? SessionOf(session) : nullptr;
    if (!s || (s->dwKind & 0xFF) > 2) return nullptr;
    BYTE* area = GetSessionWorkArea(session);
    return area ? reinterpret_cast<FrameworkWorkArea*>(area + FRAMEWORK_WORK_AREA_OFFSET) : nullptr;
}

void FocusDlgItem(HWND hDlg, int id) {
    HWND control = GetDlgItem(hDlg, id);
    // WM_NEXTDLGCTL, with 1 to say that a handle is passed, lets the dialog manager move the
    // default button along with the focus, which a bare SetFocus would not do.
    if (control && GetFocus() != control) SendMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), 1);
}

BOOL IsVistaOrLater() {
    OSVERSIONINFOW v;
    std::memset(&v, 0, sizeof v);
    v.dwOSVersionInfoSize = sizeof v;
    // Windows XP reports 5.1 and fails the test, Vista reports 6.0 and passes. The size field must
    // be set before the call.
    return GetVersionExW(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion > 5;
}

BOOL ShowWindowEnabled(HWND window, BOOL show) {
    if (!window) return FALSE;
    ShowWindow(window, show ? SW_SHOW : SW_HIDE);
    // A hidden control is disabled too, so its keyboard mnemonic can't reach it. Showing enables
    // it again, even if it was disabled before, so a caller that wants it grey must disable it
    // afterwards.
    EnableWindow(window, show);
    return TRUE;
}

BOOL ShowDlgItem(HWND hDlg, int id, BOOL show) { return ShowWindowEnabled(GetDlgItem(hDlg, id), show); }

void EnableVisibleWindow(HWND window, BOOL enable) {
    if (!window) return;
    // IsWindowVisible also looks at the parents, so a control on a hidden page is disabled even
    // when enable is TRUE.
    EnableWindow(window, enable && IsWindowVisible(window));
}

void DrawItemFocus(const DRAWITEMSTRUCT* item) {
    if (item) DrawFocusRect(item->hDC, &item->rcItem);
}

void DrawItemBackground(const DRAWITEMSTRUCT* item) {
    if (!item) return;
    const bool selected = item->itemState & ODS_SELECTED, disabled = item->itemState & ODS_DISABLED;
    // List boxes ignore the disabled state: a disabled item keeps the window colour, or the
    // highlight when selected. In other controls these become the button face and the inactive
    // caption.
    const bool list = item->CtlType == ODT_LISTBOX;
    int colour = COLOR_WINDOW;
    if (selected && disabled && !list)
        colour = COLOR_INACTIVECAPTION;
    else if (selected)
        colour = COLOR_HIGHLIGHT;
    else if (disabled && !list)
        colour = COLOR_BTNFACE;
    FillRect(item->hDC, &item->rcItem, GetSysColorBrush(colour));
}

OEMDEV* GetPreviewSnapshot(SheetPage* session) {
    FrameworkWorkArea* w = FrameworkArea(session);
    return w ? &w->PreviewSnapshot : nullptr;
}

void SetPopupPreviewMode(SheetPage* session, BOOL on) {
    FrameworkWorkArea* w = FrameworkArea(session);
    if (!w) return;
    w->bPopupPreviewMode = on;
    // Turning the mode on copies the current settings, so the snapshot stays as it was at that
    // moment while the popup edits them. Turning it off only clears the flag.
    if (on)
        if (const OEMDEV* o = GetDocSettings(session)) std::memcpy(&w->PreviewSnapshot, o, sizeof(OEMDEV));
}

BOOL IsPopupPreviewMode(SheetPage* session) {
    const FrameworkWorkArea* w = FrameworkArea(session);
    return w && w->bPopupPreviewMode;
}

// Nothing is measured here: result must hold both texts, a backslash and the terminator. "C:\a"
// gets a backslash before the name, "C:\" already ends with one.
void JoinPath(WCHAR* result, const WCHAR* folder, const WCHAR* name) {
    if (!result || !folder || !name) return;
    lstrcpyW(result, folder);
    const int n = lstrlenW(result);
    if (n > 1 && result[n - 1] != u'\\') lstrcatW(result, u"\\");
    lstrcatW(result, name);
}

BOOL FolderExists(const WCHAR* folder) {
    // 255 characters plus the four of "\*.*" and the terminator make exactly MAX_PATH, 260.
    if (!folder || !folder[0] || lstrlenW(folder) > MAX_PATH - 5) return FALSE;
    WCHAR pattern[MAX_PATH + 8];
    JoinPath(pattern, folder, u"*.*");
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(pattern, &found);
    if (h != INVALID_HANDLE_VALUE) {
        FindClose(h);
        return TRUE;
    }
    // A folder that may not be listed still exists. The error must be read before any other call
    // can replace it.
    return GetLastError() == ERROR_ACCESS_DENIED;
}

BOOL IsFolderWritable(const WCHAR* folder) {
    // The test file and its backslash (13 characters) must still fit MAX_PATH with the terminator.
    if (!folder || !folder[0] || lstrlenW(folder) > MAX_PATH - 14) return FALSE;
    WCHAR path[MAX_PATH + 16];
    JoinPath(path, folder, u"~wr@tst~.tmp");
    // Creating a file tests the real rights. Closing the handle deletes it, and the sharing flags
    // let two such tests overlap. The hidden attribute is needed for CREATE_ALWAYS to succeed on a
    // hidden file left behind.
    HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    CloseHandle(h);
    return TRUE;
}

void FormatPageNumberText(const OEMDEV* o, WCHAR* buffer) {
    if (!buffer) return;
    buffer[0] = 0;
    if (!o) return;
    const LONG start = o->DateTimePageNo.nNM_StartNum;
    // The range is inclusive: start 5 with 3 copies ends at 7, giving "0005/0007" in style 2, "5"
    // in style 3, "5/0007" in style 4 and "0005" otherwise. An end of 0 or less leaves styles 2
    // and 4 empty.
    const LONG end = start + static_cast<LONG>(o->nCopies) - 1;
    switch (o->DateTimePageNo.nNM_Style) {
        case 2:
            if (end > 0) wsprintfW(buffer, u"%04d/%04d", static_cast<int>(start), static_cast<int>(end));
            break;
        case 3: wsprintfW(buffer, u"%d", static_cast<int>(start)); break;
        case 4:
            if (end > 0) wsprintfW(buffer, u"%d/%04d", static_cast<int>(start), static_cast<int>(end));
            break;
        default: wsprintfW(buffer, u"%04d", static_cast<int>(start)); break;
    }
}

void CenterWindow(HWND window) {
    RECT r = {}, desk = {};
    if (!GetWindowRect(window, &r) || !GetClientRect(GetDesktopWindow(), &desk)) return;
    const int w = r.right - r.left, h = r.bottom - r.top;
    // On a 1920 x 1080 desktop a 400 x 300 window goes to 760, 390. Size, stacking order and
    // activation stay as they are.
    SetWindowPos(window, nullptr, (desk.right - desk.left) / 2 - w / 2, (desk.bottom - desk.top) / 2 - h / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ValidateCtrlRect(SheetPage* session, HWND hDlg, int id) {
    HWND control = IsWindow(hDlg) ? GetDlgItem(hDlg, id) : nullptr;
    if (!control || !IsWindow(control)) return;
    // Inside My Tab the page's controls are painted by the root window.
    const MyTabState* myTab = FindMyTabState(session);
    HWND target = myTab && myTab->dwTag == MYTAB_TAG ? GetAncestor(hDlg, GA_ROOT) : hDlg;
    RECT r = {};
    GetWindowRect(control, &r);
    // GetWindowRect answers in screen coordinates, ValidateRect expects the target's client
    // coordinates; the rectangle is mapped as two points. Validating it takes the control's area
    // out of the target's pending repaint.
    MapWindowPoints(nullptr, target, reinterpret_cast<POINT*>(&r), 2);
    ValidateRect(target, &r);
}
