// The shell folder browser, headless. The dialog is built from a template made here, like the file
// dialogs; the item list it answers is one SHITEMID holding the folder's path (UTF-16, ended by a NUL).
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "win/files.h"
#include "win/resources.h"
#include "win/shell.h"
#include "win/strings.h"
#include "win/user.h"
#include "../user/template_writer.h"

namespace {

using winplat_dialogs::TemplateWriter;
// Runs a modal folder dialog and returns the choice as an item list. SHBrowseForFolderW keeps a
// Browser on its stack and hands it to BrowserProc, which stores it in the window's user data for
// later messages. Show moves to a folder, Notify reports selections to the caller's callback, and
// Accept checks the path edit and fills chosen, which is read once the dialog has ended with IDOK.
// SHGetPathFromIDListW decodes the layout that MakeItem writes, so the two must change together.
constexpr WORD kButton = winplat_dialogs::kButtonClass, kEdit = winplat_dialogs::kEditClass,
               kStatic = winplat_dialogs::kStaticClass, kListBox = winplat_dialogs::kListBoxClass;

struct Browser {
    BROWSEINFOW* info = nullptr;
    HWND dialog = nullptr;
    std::u16string chosen;
};

bool IsFolder(const std::u16string& p) {
    const DWORD a = GetFileAttributesW(p.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so without its own
    // test a missing path would count as a folder.
    return !p.empty() && a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Stops at three characters so that a drive root keeps its separator: "C:\out\" becomes "C:\out",
// but "C:\" stays as it is.
std::u16string Trimmed(std::u16string p) {
    while (p.size() > 3 && (p.back() == u'\\' || p.back() == u'/')) p.pop_back();
    return p;
}

std::u16string PathText(HWND dialog) {
    WCHAR text[MAX_PATH + 1] = {};
    GetDlgItemTextW(dialog, PLAT_BFF_PATH, text, MAX_PATH + 1);
    return Trimmed(text);
}

// An item list of the path (null when it does not fit MAX_PATH).
LPITEMIDLIST MakeItem(const std::u16string& path) {
    if (path.empty() || path.size() >= MAX_PATH) return nullptr;
    // The size counts its own field, the text and the NUL: "C:\out" gives 2 + 7 * 2 = 16. The
    // longest path, 259 units, gives 522, which fits a USHORT. calloc leaves the two extra bytes
    // zero, and they end the list.
    const size_t bytes = sizeof(USHORT) + (path.size() + 1) * sizeof(WCHAR);
    auto* raw = static_cast<BYTE*>(std::calloc(1, bytes + sizeof(USHORT)));
    if (!raw) return nullptr;
    const USHORT cb = static_cast<USHORT>(bytes);
    std::memcpy(raw, &cb, sizeof cb);
    std::memcpy(raw + sizeof cb, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return reinterpret_cast<LPITEMIDLIST>(raw);  // a zero cb after it ends the list
}

void Notify(Browser& b, UINT message, const std::u16string& path) {
    if (!b.info->lpfn) return;
    if (message == BFFM_INITIALIZED) {
        b.info->lpfn(b.dialog, message, 0, b.info->lParam);
        return;
    }
    // The item lives only for the callback, which must copy what it wants to keep. It is null for
    // an empty or too long path, and freeing null does nothing.
    LPITEMIDLIST item = MakeItem(path);
    b.info->lpfn(b.dialog, message, reinterpret_cast<LPARAM>(item), b.info->lParam);
    CoTaskMemFree(item);
}

// Shows the folder: its path in the edit, its sub-folders in the list.
void Show(Browser& b, const std::u16string& folder) {
    SetDlgItemTextW(b.dialog, PLAT_BFF_PATH, folder.c_str());
    HWND list = GetDlgItem(b.dialog, PLAT_BFF_LIST);
    // Cleared before the folder is tested, so a path that does not exist shows an empty list;
    // BFFM_SELCHANGED is still sent for it.
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    if (IsFolder(folder)) {
        std::u16string pattern = folder;
        // IsFolder has ruled out an empty path, so back() is valid. "C:\" becomes "C:\*" and
        // "C:\out" becomes "C:\out\*".
        if (pattern.back() != u'\\') pattern += u'\\';
        pattern += u"*";
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW(pattern.c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::u16string name = found.cFileName;
                // In a do-while loop, continue goes to the condition, so the next entry is still
                // fetched.
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name == u"." || name == u"..") continue;
                SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(found.cFileName));
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
    }
    Notify(b, BFFM_SELCHANGED, folder);
}

std::u16string Selected(HWND dialog) {
    HWND list = GetDlgItem(dialog, PLAT_BFF_LIST);
    const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
    WCHAR name[MAX_PATH] = {};
    // A negative index means nothing is selected. The length excludes the NUL, so 259 is the
    // longest name that fits the buffer.
    if (at < 0 || SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0) >= MAX_PATH) return {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(name));
    return name;
}

void Accept(Browser& b) {
    const std::u16string path = PathText(b.dialog);
    // The length limit is the one in MakeItem; a longer path would be accepted here and then yield
    // a null item list. On refusal the dialog stays open for another try.
    if (!IsFolder(path) || path.size() >= MAX_PATH) {
        MessageBoxW(b.dialog, (path + u"\nThe folder does not exist.").c_str(), u"Browse For Folder",
                    MB_OK | MB_ICONWARNING);
        return;
    }
    b.chosen = path;
    EndDialog(b.dialog, IDOK);
}

INT_PTR CALLBACK BrowserProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
    auto* b = reinterpret_cast<Browser*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
    switch (message) {
        case WM_INITDIALOG: {
            b = reinterpret_cast<Browser*>(lp);
            b->dialog = dialog;
            // Stored before the first Notify, because the callback may send messages straight back
            // to the dialog and their handlers find the Browser here. Until then the pointer read
            // above is null, which is why other cases test b.
            SetWindowLongPtrW(dialog, GWLP_USERDATA, lp);
            SetDlgItemTextW(dialog, PLAT_BFF_TITLE, b->info->lpszTitle ? b->info->lpszTitle : u"");
            ShowWindow(GetDlgItem(dialog, PLAT_BFF_STATUS), (b->info->ulFlags & BIF_STATUSTEXT) ? SW_SHOW : SW_HIDE);
            Notify(*b, BFFM_INITIALIZED, {});
            Show(*b, u"C:\\");
            return TRUE;
        }
        case BFFM_SETSTATUSTEXTW: SetDlgItemTextW(dialog, PLAT_BFF_STATUS, reinterpret_cast<LPCWSTR>(lp)); return TRUE;
        case BFFM_SETSELECTIONW:
            // A nonzero wp marks lp as a path string; with a zero wp the message is ignored.
            if (b && wp && lp) Show(*b, Trimmed(reinterpret_cast<LPCWSTR>(lp)));
            return TRUE;
        case WM_COMMAND:
            if (!b) return FALSE;
            switch (LOWORD(wp)) {
                case IDOK: Accept(*b); return TRUE;
                case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
                case PLAT_BFF_PATH:
                    // A typed folder is the selection once it exists.
                    if (HIWORD(wp) == EN_CHANGE && IsFolder(PathText(dialog)))
                        Notify(*b, BFFM_SELCHANGED, PathText(dialog));
                    return TRUE;
                case PLAT_BFF_LIST: {
                    const std::u16string name = Selected(dialog);
                    if (name.empty()) return TRUE;
                    // The full path is the edit's text plus the name: "C:\out" and "a" give
                    // "C:\out\a". A single click only reports that path and leaves the edit alone;
                    // if it wrote the path there, the double click that follows would append the
                    // name twice.
                    std::u16string base = PathText(dialog);
                    if (!base.empty() && base.back() != u'\\') base += u'\\';
                    if (HIWORD(wp) == LBN_DBLCLK)
                        Show(*b, base + name);
                    else if (HIWORD(wp) == LBN_SELCHANGE)
                        Notify(*b, BFFM_SELCHANGED, base + name);
                    return TRUE;
                }
                default: return FALSE;
            }
        default: return FALSE;
    }
}

}  // namespace

WINPLAT_API LPITEMIDLIST WINAPI SHBrowseForFolderW(LPBROWSEINFOW lpbi) {
    if (!lpbi) return nullptr;
    Browser b;
    b.info = lpbi;
    TemplateWriter t;
    t.Header(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 7, 240, 196, u"Browse For Folder");
    t.Item(kStatic, PLAT_BFF_TITLE, 0, 7, 7, 226, 20, u"");
    t.Item(kStatic, PLAT_BFF_STATUS, SS_LEFTNOWORDWRAP, 7, 29, 226, 8, u"");
    t.Item(kListBox, PLAT_BFF_LIST, LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 41, 226, 100, u"");
    t.Item(kStatic, 0xFFFF, 0, 7, 150, 30, 8, u"Folder:");
    t.Item(kEdit, PLAT_BFF_PATH, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 40, 148, 193, 12, u"");
    t.Item(kButton, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 129, 172, 50, 14, u"OK");
    t.Item(kButton, IDCANCEL, WS_TABSTOP, 183, 172, 50, 14, u"Cancel");
    // The call returns only after the dialog has closed, so passing the address of a local is
    // sound. Cancelling and failing to create the dialog both end in null.
    if (DialogBoxIndirectParamW(nullptr, t.Get(), lpbi->hwndOwner, BrowserProc, reinterpret_cast<LPARAM>(&b)) != IDOK)
        return nullptr;
    if (lpbi->pszDisplayName) {
        const size_t cut = b.chosen.find_last_of(u"\\/");
        lstrcpynW(lpbi->pszDisplayName, cut == std::u16string::npos ? b.chosen.c_str() : b.chosen.c_str() + cut + 1,
                  MAX_PATH);
    }
    return MakeItem(b.chosen);
}

WINPLAT_API BOOL WINAPI SHGetPathFromIDListW(LPCITEMIDLIST pidl, LPWSTR pszPath) {
    if (!pszPath) return FALSE;
    // Emptied before the other checks, so a failure leaves an empty string.
    pszPath[0] = 0;
    if (!pidl) return FALSE;
    USHORT cb = 0;
    std::memcpy(&cb, pidl, sizeof cb);
    // Counts the NUL: a cb of 16 gives (16 - 2) / 2 = 7 units for "C:\out". Fewer than 2 units
    // hold no path, and more than MAX_PATH would overrun the buffer callers are expected to
    // supply.
    const size_t units = cb > sizeof cb ? (cb - sizeof cb) / sizeof(WCHAR) : 0;
    if (units < 2 || units > MAX_PATH) return FALSE;
    const auto* text = reinterpret_cast<const BYTE*>(pidl) + sizeof cb;
    std::memcpy(pszPath, text, units * sizeof(WCHAR));
    // Ends the string even when the item's text had no NUL of its own.
    pszPath[units - 1] = 0;
    return TRUE;
}

// Pairs with the calloc in MakeItem, so this is how callers release the list from
// SHBrowseForFolderW.
WINPLAT_API void WINAPI CoTaskMemFree(LPVOID pv) { std::free(pv); }
