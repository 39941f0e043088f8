// The form file dialog. The folder last used is kept per user and printer as "FormInitialDir"; a form
// meant for the printer's shared folder is accepted elsewhere only when the user says so.
#include "dialogs/overlay/form_file_dialog.h"

#include <cstring>

#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "form_store.h"
#include "framework/framework.h"
#include "framework/popup_kit.h"
#include "pages/document/page_frame.h"
#include "startup/startup.h"
#include "stores/form_files.h"
#include "texts/ui_texts.h"
#include "win/commdlg.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/strings.h"
#include "ids/overlay_forms_ids.h"
#include "texts/message_ids.h"

namespace {

constexpr WORD kTemplate = 108;
constexpr int kNameLabel = IDC_OVERLAY_FORMS_OVL_CREATE_FORM_NAME,
              kNameField = IDC_OVERLAY_FORMS_OVL_CREATE_FORM_NAME_EDIT;
const HelpPair kHelpEnabled[] = {{kNameLabel, 4180}, {kNameField, 4180}, {0, 0}};
const HelpPair kHelpDisabled[] = {{kNameLabel, 4170}, {kNameField, 4170}, {0, 0}};

// Stops at cap, so a text that fills its array without a terminator gives cap instead of being
// read past its end.
size_t Length(const WCHAR* s, size_t cap) {
    size_t n = 0;
    while (n < cap && s[n]) ++n;
    return n;
}

// Leading backslashes of the printer name are dropped so that no empty key name arises; inner ones
// stay and nest a further key. For the name \\srv\laser the path ends in srv\laser.
bool KeyPath(const FormFileRequest& r, WCHAR (&path)[1024]) {
    if (!r.pVendor || !r.pPrinterName || !r.pDriverName) return false;
    const WCHAR* printer = r.pPrinterName;
    while (*printer == u'\\') ++printer;
    return wnsprintfW(path, 1024, u"Software\\%s\\%s\\%s", r.pVendor, r.pDriverName, printer) > 0;
}

// The store of the form list (registry, or the INI file on Windows NT 4.0) that keeps the folder.
bool OpenInitialDirStore(const FormFileRequest& r, BOOL create, FormStore* store) {
    // The INI store needs the printer name alone, the registry path also the vendor and driver
    // names.
    if (FormStoreUsesIni()) return r.pPrinterName && FormStoreOpenIni(store, r.pPrinterName);
    WCHAR keyPath[1024];
    if (!KeyPath(r, keyPath)) return false;
    // Reading only opens the key, so looking up the folder leaves no empty key behind; saving
    // creates it when it is missing.
    const LONG rc =
        create ? RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &store->hKey, nullptr)
               : RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &store->hKey);
    // The handle is forced to null on failure, as the result is derived from it. Callers close the
    // store only after a true result.
    if (rc != ERROR_SUCCESS) store->hKey = nullptr;
    return store->hKey != nullptr;
}

// The drive and folder of a path, with its trailing backslash; empty without one.
void DriveAndFolder(const WCHAR* path, WCHAR (&out)[MAX_PATH]) {
    std::memset(out, 0, sizeof out);
    // At most MAX_PATH - 1 characters count, which keeps the zeroed last element as terminator.
    // For C:\Forms\a.ZFO the cut walks back to 9 and leaves C:\Forms\, while a bare a.ZFO walks
    // back to 0.
    size_t cut = Length(path, MAX_PATH - 1);
    while (cut > 0 && path[cut - 1] != u'\\' && path[cut - 1] != u'/') --cut;
    std::memcpy(out, path, cut * sizeof(WCHAR));
}

// The first source that applies wins: the folder of the request's own path, the shared folder of a
// shared form, the folder stored by StoreInitialDir, then the system drive's root.
void StartFolder(const FormFileRequest& r, WCHAR (&out)[MAX_PATH]) {
    std::memset(out, 0, sizeof out);
    WCHAR path[MAX_PATH] = {};
    // Copies the full size of the local array, so szPath must be at least MAX_PATH characters
    // long. The last one is then zeroed, whatever the caller left there.
    std::memcpy(path, r.szPath, sizeof path);
    path[MAX_PATH - 1] = 0;
    if (path[0]) {
        DriveAndFolder(path, out);
        return;
    }
    // Ends the search even when the shared folder is empty; GetFormFileName then passes no initial
    // folder at all.
    if (r.bShared == 1) {
        std::memcpy(out, r.szSharedFolder, sizeof out);
        out[MAX_PATH - 1] = 0;
        return;
    }
    FormStore store = {};
    // A store that cannot be opened leaves the result empty and the search goes on below.
    if (OpenInitialDirStore(r, FALSE, &store)) {
        FormStoreReadText(&store, u"FormInitialDir", out, MAX_PATH, (MAX_PATH - 1) * sizeof(WCHAR));
        FormStoreClose(&store);
    }
    if (out[0]) return;
    // The root of the Windows folder's drive.
    WCHAR system[MAX_PATH] = {};
    // Three characters are the drive, the colon and the backslash, so C:\Windows\System32 gives
    // C:\.
    if (GetSystemDirectoryW(system, MAX_PATH) >= 3) std::memcpy(out, system, 3 * sizeof(WCHAR));
}

// A store that cannot be opened is passed over silently: GetFormFileName has accepted the file by
// then and still reports success.
void StoreInitialDir(const FormFileRequest& r, const WCHAR* file) {
    WCHAR folder[MAX_PATH];
    DriveAndFolder(file, folder);
    FormStore store = {};
    if (!OpenInitialDirStore(r, TRUE, &store)) return;
    FormStoreWriteText(&store, u"FormInitialDir", folder);
    FormStoreClose(&store);
}

// A folder without its drive and with a trailing backslash.
void Comparable(const WCHAR* folder, WCHAR (&out)[MAX_PATH + 1]) {
    std::memset(out, 0, sizeof out);
    const WCHAR* start = folder[0] && folder[1] == u':' ? folder + 2 : folder;
    // One character less than the source arrays hold, while the result is one longer: an added
    // backslash lands at index MAX_PATH - 1 at most and the zero after it remains.
    const size_t n = Length(start, MAX_PATH - 1);
    std::memcpy(out, start, n * sizeof(WCHAR));
    if (n && out[n - 1] != u'\\') out[n] = u'\\';
}

// -1: a folder text is empty; 0: different; 1: the file lies in the shared folder.
int InSharedFolder(const FormFileRequest& r, const WCHAR* file) {
    WCHAR folder[MAX_PATH], shared[MAX_PATH] = {}, a[MAX_PATH + 1], b[MAX_PATH + 1];
    DriveAndFolder(file, folder);
    std::memcpy(shared, r.szSharedFolder, sizeof shared);
    shared[MAX_PATH - 1] = 0;
    Comparable(folder, a);
    Comparable(shared, b);
    // Tested before the comparison, because two empty texts would otherwise count as the same
    // folder. GetFormFileName gives up on this result.
    if (!a[0] || !b[0]) return -1;
    return lstrcmpiW(a, b) == 0 ? 1 : 0;
}

// Works only after WM_INITDIALOG has stored the OPENFILENAMEW in the hook window's user data;
// messages arriving earlier get null, which the handlers test for.
FormFileRequest* RequestOf(HWND hook) {
    const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(GetWindowLongPtrW(hook, GWLP_USERDATA));
    return ofn ? reinterpret_cast<FormFileRequest*>(ofn->lCustData) : nullptr;
}

// The label and the name field under the file type label and combo box, the field ending where the
// combo box ends.
void AlignNameRow(HWND hook) {
    // The hook window is a child of the file dialog, so the standard controls are looked up in its
    // parent and our own two in the hook itself.
    HWND dialog = GetParent(hook);
    HWND typeLabel = GetDlgItem(dialog, stc2), typeCombo = GetDlgItem(dialog, cmb1);
    HWND label = GetDlgItem(hook, kNameLabel), field = GetDlgItem(hook, kNameField);
    if (!typeLabel || !typeCombo || !label || !field) return;
    RECT l{}, c{}, own{}, ownField{};
    GetWindowRect(typeLabel, &l);
    GetWindowRect(typeCombo, &c);
    GetWindowRect(label, &own);
    GetWindowRect(field, &ownField);
    // The horizontal positions come from the standard controls, the vertical ones from our own.
    // Both are screen coordinates and must be mapped, as SetWindowPos places a child in its
    // parent's client area.
    POINT at[2] = {{l.left, own.top}, {c.left, ownField.top}};
    MapWindowPoints(nullptr, hook, at, 2);
    // The label ends 4 pixels before the combo box: with left edges at 10 and 100 it becomes 86
    // wide. If nothing is left that way, it takes the type label's width.
    SetWindowPos(label, nullptr, at[0].x, at[0].y, c.left - l.left - 4 > 0 ? c.left - l.left - 4 : l.right - l.left,
                 own.bottom - own.top, SWP_NOZORDER);
    SetWindowPos(field, nullptr, at[1].x, at[1].y, c.right - c.left, ownField.bottom - ownField.top, SWP_NOZORDER);
}

}  // namespace

// Runs inside the dialog that GetFormFileName opens and shares the request with it through
// lCustData. WM_NOTIFY is answered with FALSE throughout, so the file dialog goes on with its own
// handling, including the acceptance of a file.
UINT_PTR CALLBACK FormFileDlgHookProc(HWND hook, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_INITDIALOG: {
            // Must come first among the steps here, since RequestOf reads this value for the later
            // messages.
            SetWindowLongPtrW(hook, GWLP_USERDATA, lp);
            const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lp);
            const FormFileRequest* r = ofn ? reinterpret_cast<const FormFileRequest*>(ofn->lCustData) : nullptr;
            const DispStringEntry* table = FindDispTable("Dlg_CreateOvlForm");
            ApplyCmnItemDispStrings(hook, table);
            if (table) ReplaceDlgDispString(hook, table);
            AlignNameRow(hook);
            SendDlgItemMessageW(hook, kNameField, EM_LIMITTEXT, 31, 0);
            HWND dialog = GetParent(hook);
            // An import shows the name found in the selected file, so the field is not open for
            // typing. The disabled state also selects the help topics below.
            if (r && r->dwMode) {
                EnableWindow(GetDlgItem(hook, kNameLabel), FALSE);
                EnableWindow(GetDlgItem(hook, kNameField), FALSE);
            } else {
                CenterWindow(dialog);
            }
            // Without an owner nothing keeps the dialog above other windows, so it is made topmost
            // and centred in the work area. A 600 pixel dialog on a work area from 0 to 1920
            // starts at 660.
            if (r && !r->hwndOwner) {
                SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
                RECT work{}, frame{};
                if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) && GetWindowRect(dialog, &frame)) {
                    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
                    SetWindowPos(dialog, nullptr, work.left + (work.right - work.left - w) / 2,
                                 work.top + (work.bottom - work.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
                }
            }
            return TRUE;
        }
        case WM_SHOWWINDOW:
            if (const FormFileRequest* r = RequestOf(hook))
                popupkit::BringOwnerlessFileDialogForward(hook, wp, r->hwndOwner);
            return FALSE;
        case WM_NOTIFY: {
            const auto* n = reinterpret_cast<const OFNOTIFYW*>(lp);
            FormFileRequest* r = RequestOf(hook);
            if (!n || !r) return FALSE;
            // A selection whose header cannot be read, such as a folder, leaves the name shown
            // before.
            if (n->hdr.code == CDN_SELCHANGE && r->dwMode) {
                WCHAR path[MAX_PATH] = {};
                SendMessageW(GetParent(hook), CDM_GETFILEPATH, MAX_PATH, reinterpret_cast<LPARAM>(path));
                path[MAX_PATH - 1] = 0;
                FormFileHeader header;
                if (ReadFormFileHeader(path, &header)) {
                    WCHAR name[65];
                    FormDisplayName(header, name);
                    SetDlgItemTextW(hook, kNameField, name);
                }
            } else if (n->hdr.code == CDN_FILEOK && !r->dwMode) {
                // The name has to be fetched now, as the field is gone once the dialog call
                // returns. szFormName must hold 64 characters because the whole buffer is copied.
                WCHAR name[64] = {};
                GetDlgItemTextW(hook, kNameField, name, 64);
                std::memcpy(r->szFormName, name, sizeof name);
            }
            return FALSE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: {
            const bool enabled = IsWindowEnabled(GetDlgItem(hook, kNameField)) != FALSE;
            const HelpPair* map = enabled ? kHelpEnabled : kHelpDisabled;
            // WM_HELP brings the control in its HELPINFO, WM_CONTEXTMENU brings the window in wp.
            HWND target = message == WM_HELP ? static_cast<HWND>(reinterpret_cast<const HELPINFO*>(lp)->hItemHandle)
                                             : reinterpret_cast<HWND>(wp);
            ShowDriverHelp(target, message == WM_HELP ? HELP_WM_HELP : HELP_CONTEXTMENU,
                           reinterpret_cast<ULONG_PTR>(map));
            return TRUE;
        }
        default: return FALSE;
    }
}

// Returns 1 with the chosen file in szPath. A null request, a cancelled or failed dialog and a
// folder that cannot be compared all return 0 and leave szPath as it was.
LONG WINAPI GetFormFileName(FormFileRequest* r) {
    if (!r) return 0;
    WCHAR filter[MAX_PATH] = {};
    const WCHAR kFilter[] = u"Form file(*.ZFO)|*.ZFO||";
    std::memcpy(filter, kFilter, sizeof kFilter);
    // The filter needs zero-separated pairs with an empty text at the end. Each bar becomes a
    // zero, and the two last bars close the list.
    for (WCHAR& c : filter)
        if (c == u'|') c = 0;
    WCHAR folder[MAX_PATH];
    StartFolder(*r, folder);
    const bool import = r->dwMode != 0;
    const WCHAR* title = LoaderText(import ? "ImportOvlFormTitle" : "CreateOvlFormTitle");
    if (!title || !title[0]) title = import ? u"Import Overlay Form File" : u"Create New Overlay Form File";
    // Lives outside the loop, so a second round offers the path chosen in the first.
    WCHAR file[MAX_PATH] = {};
    std::memcpy(file, r->szPath, sizeof file);
    file[MAX_PATH - 1] = 0;
    for (;;) {
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = r->hwndOwner;
        ofn.hInstance = ProcDialogResourceModule();
        ofn.lpstrFilter = filter;
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = MAX_PATH;
        ofn.lpstrInitialDir = folder[0] ? folder : nullptr;
        ofn.lpstrTitle = title;
        ofn.lpstrDefExt = u"ZFO";
        ofn.lCustData = reinterpret_cast<LPARAM>(r);
        ofn.lpfnHook = FormFileDlgHookProc;
        ofn.lpTemplateName = MAKEINTRESOURCEW(kTemplate);
        // An import asks only for an existing path, while a new form asks before an existing file
        // is overwritten.
        ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY | OFN_EXTENSIONDIFFERENT |
                    (import ? OFN_PATHMUSTEXIST : OFN_OVERWRITEPROMPT);
        if (!(import ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn))) return 0;
        if (!import && r->bShared == 1) {
            const int inside = InSharedFolder(*r, file);
            if (inside < 0) return 0;
            if (!inside) {
                // Any answer but Yes reopens the dialog. Yes turns the form into a private one,
                // which the caller sees in bShared and which makes the folder be remembered below.
                if (MsgBoxById(r->hwndOwner, MSG_CONFIRMATION, MSG_KEEP_FORM_PRIVATE, 0, MB_ICONINFORMATION | MB_YESNO,
                               0, 0) != IDYES)
                    continue;
                r->bShared = 0;
            }
        }
        std::memcpy(r->szPath, file, sizeof file);
        // The shared folder is not remembered, since StartFolder finds it by itself for shared
        // forms.
        if (!r->bShared) StoreInitialDir(*r, file);
        return 1;
    }
}
