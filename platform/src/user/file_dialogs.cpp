// The common open and save dialogs. The dialog is built from a template made here; a caller's child
// template (explorer style) is created below the dialog's own controls with the caller's hook as its
// procedure, and the hook hears CDN_SELCHANGE and CDN_FILEOK as WM_NOTIFY.
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "win/commdlg.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/resources.h"
#include "win/strings.h"
#include "win/user.h"
#include "template_writer.h"

namespace {

// Error word of the latest dialog call, kept per thread. Run sets it to zero at the start, so a
// dialog the user cancels leaves 0, while a failure leaves a code for CommDlgExtendedError.
thread_local DWORD g_error = 0;

using winplat_dialogs::TemplateWriter;
constexpr WORD kButton = winplat_dialogs::kButtonClass, kEdit = winplat_dialogs::kEditClass,
               kStatic = winplat_dialogs::kStaticClass, kListBox = winplat_dialogs::kListBoxClass,
               kComboBox = winplat_dialogs::kComboBoxClass;

// State of one running dialog. It lives on Run's stack, and the dialog window holds a plain
// pointer to it in GWLP_USERDATA, so it must outlast the modal loop. The OPENFILENAMEW belongs to
// the caller and is written to directly.
struct FileDialog {
    OPENFILENAMEW* ofn = nullptr;
    bool save = false;
    HWND dialog = nullptr;
    HWND child = nullptr;
    std::u16string folder;  // with a trailing backslash
    // Parallel lists: entry i of one belongs to entry i of the other, and the combo box index is
    // used for both.
    std::vector<std::u16string> names, patterns;
    std::u16string path;  // what CDM_GETFILEPATH answers
};

std::u16string FolderOf(const std::u16string& path) {
    const size_t cut = path.find_last_of(u"\\/");
    // The separator stays in the result, so a file name or pattern can be appended directly. A
    // bare name gives an empty string.
    return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut + 1);
}

bool IsFolder(const std::u16string& p) {
    const DWORD a = GetFileAttributesW(p.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::u16string& p) {
    const DWORD a = GetFileAttributesW(p.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string WithSlash(std::u16string f) {
    if (!f.empty() && f.back() != u'\\' && f.back() != u'/') f += u'\\';
    return f;
}

bool IsAbsolute(const std::u16string& p) {
    return (p.size() >= 2 && p[1] == u':') || (!p.empty() && (p[0] == u'\\' || p[0] == u'/'));
}

// Splits the caller's filter, a run of name and pattern strings ended by an empty string. For
// "Text\0*.txt\0\0" the name takes 4 characters, so f moves on by 5 to the pattern, then by 6 to
// the final null. A name with no pattern after it is dropped.
void ParseFilter(FileDialog& d) {
    for (const WCHAR* f = d.ofn->lpstrFilter; f && *f;) {
        std::u16string name(f);
        f += name.size() + 1;
        if (!*f) break;
        std::u16string pattern(f);
        f += pattern.size() + 1;
        d.names.push_back(name);
        d.patterns.push_back(pattern);
    }
    // There is at least one pair after this, which lets FillFiles index the patterns without a
    // check.
    if (d.names.empty()) {
        d.names.push_back(u"All files");
        d.patterns.push_back(u"*.*");
    }
}

int FilterChoice(const FileDialog& d) {
    const LRESULT at = SendDlgItemMessageW(d.dialog, cmb1, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives a negative value when nothing is selected; the first filter stands in for
    // that.
    return at >= 0 && static_cast<size_t>(at) < d.patterns.size() ? static_cast<int>(at) : 0;
}

// Rebuilds the list from d.folder and the filter selected in the combo box, so both must be set
// before the call. The name field is left alone.
void FillFiles(FileDialog& d) {
    HWND list = GetDlgItem(d.dialog, lst1);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    SetDlgItemTextW(d.dialog, stc4, d.folder.c_str());
    // The added semicolon ends the last pattern like the others: "*.c;*.h" becomes "*.c;*.h;" and
    // the loop cuts out "*.c" and "*.h". Empty pieces from doubled semicolons are skipped.
    std::u16string patterns = d.patterns[static_cast<size_t>(FilterChoice(d))] + u";";
    for (size_t start = 0, end; (end = patterns.find(u';', start)) != std::u16string::npos; start = end + 1) {
        const std::u16string one = patterns.substr(start, end - start);
        if (one.empty()) continue;
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW((d.folder + one).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) continue;
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            // One file can match several patterns, as a.txt does with "*.txt;a*", so a name is
            // added only if the list does not hold it yet.
            if (SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(found.cFileName)) == LB_ERR)
                SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(found.cFileName));
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
}

std::u16string EditText(HWND dialog) {
    WCHAR text[MAX_PATH * 2] = {};
    GetDlgItemTextW(dialog, edt1, text, MAX_PATH * 2);
    return text;
}

// The full path the name field stands for, the default extension added to a name without one.
std::u16string ResolvedPath(const FileDialog& d) {
    std::u16string name = EditText(d.dialog);
    if (name.empty()) return name;
    std::u16string full = IsAbsolute(name) ? name : d.folder + name;
    const size_t slash = full.find_last_of(u"\\/");
    // The dot is looked for in the last part only. With the default extension "txt",
    // "C:\v1.2\notes" still becomes "C:\v1.2\notes.txt" although its folder has a dot.
    const std::u16string leaf = slash == std::u16string::npos ? full : full.substr(slash + 1);
    if (d.ofn->lpstrDefExt && d.ofn->lpstrDefExt[0] && leaf.find(u'.') == std::u16string::npos)
        full += u"." + std::u16string(d.ofn->lpstrDefExt);
    return full;
}

// Sends a CDN_ notification to the hook's child dialog and returns its answer. Without a child the
// answer is 0, which Accept takes as consent.
LRESULT Notify(FileDialog& d, UINT code, LPWSTR file = nullptr) {
    if (!d.child) return 0;
    OFNOTIFYW n{};
    n.hdr.hwndFrom = d.dialog;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lpOFN = d.ofn;
    n.pszFile = file;
    // A dialog procedure replies through DWLP_MSGRESULT, not through its return value. The slot is
    // cleared first so that an answer left from an earlier message is not read as the reply to
    // this one.
    SetWindowLongPtrW(d.child, DWLP_MSGRESULT, 0);
    SendMessageW(d.child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
    return GetWindowLongPtrW(d.child, DWLP_MSGRESULT);
}

void Refuse(const FileDialog& d, const std::u16string& text) {
    MessageBoxW(d.dialog, text.c_str(), d.save ? u"Save As" : u"Open", MB_OK | MB_ICONWARNING);
}

// Runs for the OK button and for a double click. It resolves the name, checks it against the
// caller's flags, fills the caller's structure, asks the hook, and only then ends the dialog. The
// early returns that do not call EndDialog leave it open for another try.
void Accept(FileDialog& d) {
    const std::u16string full = ResolvedPath(d);
    if (full.empty()) return;
    OPENFILENAMEW& o = *d.ofn;
    const std::u16string folder = FolderOf(full);
    // An existing folder is opened in the list instead of being returned as the result.
    if (IsFolder(full)) {
        d.folder = WithSlash(full);
        SetDlgItemTextW(d.dialog, edt1, u"");
        FillFiles(d);
        return;
    }
    // Opening always needs an existing folder; saving needs one only when the caller set one of
    // the two flags.
    if ((o.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST) || !d.save) && !folder.empty() && !IsFolder(folder)) {
        Refuse(d, full + u"\nThe path does not exist.");
        return;
    }
    if ((o.Flags & OFN_FILEMUSTEXIST) && !IsFile(full)) {
        Refuse(d, full + u"\nFile not found.");
        return;
    }
    if (d.save && (o.Flags & OFN_OVERWRITEPROMPT) && IsFile(full) &&
        MessageBoxW(d.dialog, (full + u" already exists.\nDo you want to replace it?").c_str(), u"Confirm Save As",
                    MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    // The extra 1 is the terminating null: "C:\a.txt" has 8 characters and needs nMaxFile to be at
    // least 9. A missing or short buffer ends the dialog as a cancel with an error code.
    if (!o.lpstrFile || full.size() + 1 > o.nMaxFile) {
        g_error = FNERR_BUFFERTOOSMALL;
        EndDialog(d.dialog, IDCANCEL);
        return;
    }
    // Copies all nMaxFile characters, not just the text up to the null, so the whole buffer can be
    // put back if the hook refuses. The caller's buffer must really be that long.
    std::u16string previous(o.lpstrFile, o.lpstrFile + o.nMaxFile);
    // The result is written before CDN_FILEOK because the hook is given this same buffer and
    // structure to inspect.
    std::memcpy(o.lpstrFile, full.c_str(), (full.size() + 1) * sizeof(WCHAR));
    const size_t slash = full.find_last_of(u"\\/");
    o.nFileOffset = static_cast<WORD>(slash == std::u16string::npos ? 0 : slash + 1);
    const size_t dot = full.find_last_of(u'.');
    // For "C:\docs\a.txt" the file offset is 8, the dot is at 9 and the extension offset is 10. A
    // dot before the file offset belongs to a folder, and then the offset points at the
    // terminating null.
    o.nFileExtension = static_cast<WORD>(dot == std::u16string::npos || dot < o.nFileOffset ? full.size() : dot + 1);
    o.nFilterIndex = static_cast<DWORD>(FilterChoice(d)) + 1;
    // The hook may keep the dialog open.
    if (Notify(d, CDN_FILEOK, o.lpstrFile)) {
        std::memcpy(o.lpstrFile, previous.data(), previous.size() * sizeof(WCHAR));
        return;
    }
    // Written only once the hook has agreed; lstrcpynW cuts a long title to fit and still
    // terminates it.
    if (o.lpstrFileTitle && o.nMaxFileTitle)
        lstrcpynW(o.lpstrFileTitle, full.c_str() + o.nFileOffset, static_cast<int>(o.nMaxFileTitle));
    EndDialog(d.dialog, IDOK);
}

// The caller's hook has a type of its own (LPOFNHOOKPROC); the child dialog runs this procedure, which
// calls the hook through that type. The hook being created is taken by the child's first message.
thread_local LPOFNHOOKPROC t_creatingHook = nullptr;
// Guards g_hooks. It is not recursive, so it must not be held while a hook runs: a hook that sends
// its own window a message would come back here and lock it again.
std::mutex g_hooksLock;
std::map<HWND, LPOFNHOOKPROC> g_hooks;

// Looks up the hook for this child and forwards the message. A child not yet in the map is entered
// with t_creatingHook, which Init sets only around the creation call, so messages sent during
// creation already reach the hook.
INT_PTR CALLBACK HookChildProc(HWND child, UINT message, WPARAM wp, LPARAM lp) {
    LPOFNHOOKPROC hook = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_hooksLock);
        auto it = g_hooks.find(child);
        if (it == g_hooks.end() && t_creatingHook) it = g_hooks.emplace(child, t_creatingHook).first;
        if (it == g_hooks.end()) return FALSE;
        hook = it->second;
        // WM_NCDESTROY is a window's last message, so the entry goes now and a reused handle
        // cannot find an old hook. The hook was copied out first because erasing invalidates the
        // iterator.
        if (message == WM_NCDESTROY) g_hooks.erase(it);
    }
    return static_cast<INT_PTR>(hook(child, message, wp, lp));
}

// With OFN_ENABLETEMPLATEHANDLE, hInstance holds the template itself and not a module; that flag
// wins if both are set. Null means either that no template was asked for or that it was not found,
// and Init tells the two apart by the flags.
const DLGTEMPLATE* ChildTemplate(const OPENFILENAMEW& o) {
    if (o.Flags & OFN_ENABLETEMPLATEHANDLE) return reinterpret_cast<const DLGTEMPLATE*>(o.hInstance);
    if (!(o.Flags & OFN_ENABLETEMPLATE)) return nullptr;
    HRSRC found = FindResourceW(o.hInstance, o.lpTemplateName, RT_DIALOG);
    HGLOBAL loaded = found ? LoadResource(o.hInstance, found) : nullptr;
    return loaded ? static_cast<const DLGTEMPLATE*>(LockResource(loaded)) : nullptr;
}

// Fills the controls, then creates the hook's child. The combo box selection and d.folder come
// before FillFiles, which reads both.
void Init(FileDialog& d) {
    OPENFILENAMEW& o = *d.ofn;
    SetWindowTextW(d.dialog, o.lpstrTitle && o.lpstrTitle[0] ? o.lpstrTitle : d.save ? u"Save As" : u"Open");
    for (const auto& n : d.names)
        SendDlgItemMessageW(d.dialog, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
    // nFilterIndex counts from 1: a value of 2 selects combo entry 1. Zero or a number past the
    // end selects the first entry.
    const DWORD index = o.nFilterIndex >= 1 && o.nFilterIndex <= d.names.size() ? o.nFilterIndex - 1 : 0;
    SendDlgItemMessageW(d.dialog, cmb1, CB_SETCURSEL, index, 0);
    std::u16string start = o.lpstrFile ? std::u16string(o.lpstrFile) : std::u16string();
    std::u16string folder = FolderOf(start);
    // The folder in the caller's file name comes first, then the initial directory, then the root
    // of C:. Each of the first two is used only if it exists.
    if (folder.empty() || !IsFolder(folder)) folder = o.lpstrInitialDir ? WithSlash(o.lpstrInitialDir) : u"";
    if (folder.empty() || !IsFolder(folder)) folder = u"C:\\";
    d.folder = folder;
    const size_t slash = start.find_last_of(u"\\/");
    SetDlgItemTextW(d.dialog, edt1, slash == std::u16string::npos ? start.c_str() : start.c_str() + slash + 1);
    FillFiles(d);
    if ((o.Flags & OFN_ENABLEHOOK) && o.lpfnHook) {
        const DLGTEMPLATE* t = ChildTemplate(o);
        if (!t && (o.Flags & (OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE))) {
            g_error = CDERR_FINDRESFAILURE;
            EndDialog(d.dialog, IDCANCEL);
            return;
        }
        if (t) {
            t_creatingHook = o.lpfnHook;
            d.child = CreateDialogIndirectParamW(o.hInstance, t, d.dialog, HookChildProc, reinterpret_cast<LPARAM>(&o));
            t_creatingHook = nullptr;
        }
        if (d.child) {
            // The child goes below the dialog's own controls; the dialog grows to hold it.
            RECT client{}, child{}, frame{};
            // A client rectangle starts at 0,0, so right and bottom are its width and height.
            GetClientRect(d.dialog, &client);
            GetWindowRect(d.child, &child);
            GetWindowRect(d.dialog, &frame);
            const int cw = child.right - child.left, ch = child.bottom - child.top;
            SetWindowPos(d.child, nullptr, 0, client.bottom, cw, ch, SWP_NOZORDER);
            // With a client area 400 wide and a child of 460 by 80, the dialog becomes 60 wider
            // and 80 higher. A narrower child leaves the width as it is.
            const int grow = cw > client.right ? cw - client.right : 0;
            SetWindowPos(d.dialog, nullptr, 0, 0, frame.right - frame.left + grow, frame.bottom - frame.top + ch,
                         SWP_NOZORDER | SWP_NOMOVE);
            ShowWindow(d.child, SW_SHOW);
        }
    }
    // Sent last, so the hook finds the controls filled and its child already placed.
    Notify(d, CDN_INITDONE);
}

INT_PTR CALLBACK FileDialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
    // Null until WM_INITDIALOG has stored it, and earlier messages do arrive; hence the null
    // checks below.
    auto* d = reinterpret_cast<FileDialog*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
    switch (message) {
        case WM_INITDIALOG:
            d = reinterpret_cast<FileDialog*>(lp);
            d->dialog = dialog;
            // Stored before Init runs, because the hook may send CDM_ messages back to this dialog
            // during Init, and they need the pointer.
            SetWindowLongPtrW(dialog, GWLP_USERDATA, lp);
            Init(*d);
            return TRUE;
        case WM_COMMAND:
            if (!d) return FALSE;
            switch (LOWORD(wp)) {
                case IDOK: Accept(*d); return TRUE;
                case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
                case lst1:
                    if (HIWORD(wp) == LBN_SELCHANGE || HIWORD(wp) == LBN_DBLCLK) {
                        HWND list = GetDlgItem(dialog, lst1);
                        const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
                        WCHAR name[MAX_PATH] = {};
                        if (at >= 0 && SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0) < MAX_PATH)
                            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(name));
                        // The name field is set before CDN_SELCHANGE, since a hook that asks for
                        // CDM_GETFILEPATH in reply gets an answer made from that field.
                        SetDlgItemTextW(dialog, edt1, name);
                        Notify(*d, CDN_SELCHANGE);
                        if (HIWORD(wp) == LBN_DBLCLK) Accept(*d);
                    }
                    return TRUE;
                case cmb1:
                    if (HIWORD(wp) == CBN_SELCHANGE) FillFiles(*d);
                    return TRUE;
                default: return FALSE;
            }
        case CDM_GETFILEPATH:
        case CDM_GETSPEC:
        case CDM_GETFOLDERPATH: {
            if (!d) return FALSE;
            d->path = message == CDM_GETFILEPATH ? ResolvedPath(*d)
                      : message == CDM_GETSPEC   ? EditText(dialog)
                                                 : d->folder;
            auto* out = reinterpret_cast<WCHAR*>(lp);
            const size_t need = d->path.size() + 1;
            // The copy is cut to wp characters, null included. The reply is the full size needed,
            // so "C:\a.txt" answers 9 even if the buffer was shorter or missing.
            if (out && wp > 0) lstrcpynW(out, d->path.c_str(), static_cast<int>(wp));
            SetWindowLongPtrW(dialog, DWLP_MSGRESULT, static_cast<LONG_PTR>(need));
            return TRUE;
        }
        default: return FALSE;
    }
}

// Both public calls end up here. It checks the structure, builds the template in memory and runs
// the modal dialog; FileDialogProc, Init and Accept do the rest through the FileDialog passed as
// the init parameter.
BOOL Run(LPOPENFILENAMEW ofn, bool save) {
    g_error = 0;
    // The older, shorter structure is accepted too; the code here uses none of the fields added
    // after it.
    if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W)) {
        g_error = CDERR_STRUCTSIZE;
        return FALSE;
    }
    FileDialog d;
    d.ofn = ofn;
    d.save = save;
    ParseFilter(d);
    TemplateWriter t;
    // A dialog template states its number of controls up front: the 8 equals the eight Item calls
    // below and must change with them. Positions and sizes are in dialog units.
    t.Header(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 8, 280, 152, u"");
    t.Item(kStatic, stc4, 0, 7, 7, 266, 8, u"");
    t.Item(kListBox, lst1, LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 19, 266, 90, u"");
    // Each label comes directly before its control because Windows moves the focus from a label's
    // access key to the next control that can take it.
    t.Item(kStatic, stc3, 0, 7, 116, 50, 8, u"File &name:");
    t.Item(kEdit, edt1, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 114, 160, 12, u"");
    t.Item(kStatic, stc2, 0, 7, 133, 50, 8, save ? u"Save as &type:" : u"Files of &type:");
    // The combo box has no sort style, so its indexes keep matching the order of the patterns.
    t.Item(kComboBox, cmb1, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 131, 160, 100, u"");
    t.Item(kButton, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 226, 113, 47, 14, save ? u"&Save" : u"&Open");
    t.Item(kButton, IDCANCEL, WS_TABSTOP, 226, 130, 47, 14, u"Cancel");
    const INT_PTR result =
        DialogBoxIndirectParamW(nullptr, t.Get(), ofn->hwndOwner, FileDialogProc, reinterpret_cast<LPARAM>(&d));
    // Results other than IDOK, a failed creation among them, become FALSE.
    return result == IDOK ? TRUE : FALSE;
}

}  // namespace

WINPLAT_API BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn) { return Run(ofn, false); }
WINPLAT_API BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn) { return Run(ofn, true); }
WINPLAT_API DWORD WINAPI CommDlgExtendedError() { return g_error; }

// The colour chooser reports through the same error word.
void SetCommonDialogError(DWORD error) { g_error = error; }
