// The preset file dialog and the preset files it names. An imported file is outside input: it is
// taken only when it is whole, of this driver, language and system, and the person confirms a file
// of another driver version.
#include "dialogs/presets/preset_files.h"
#include "stores/settings_lists.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "framework/framework.h"
#include "framework/popup_kit.h"
#include "framework/text_rules.h"
#include "settings/text/ini_document.h"
#include "settings/text/settings_sections.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "stores/factory_presets.h"
#include "dialogs/presets/preset_controls.h"
#include "stores/preset_store.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commdlg.h"
#include "win/kernel.h"
#include "win/strings.h"
#include "ids/preset_file_dialog_ids.h"
#include "ids/preset_popups_ids.h"

namespace {

// Runs the common open or save dialog with a name and comment part added, and reads and writes the
// preset files it names. ImportExportEasySet hangs the request on lCustData; the hook stores the
// OPENFILENAMEW pointer in the window's user data at WM_INITDIALOG, and RequestOf follows it back.
// During an import a selection change shows the file's header, and CDN_FILEOK runs RefuseImport,
// whose answer decides whether the dialog may close. The checked path and the typed texts stay in
// the request, from which the caller loads the record with LoadWholePresetFile. Both that function
// and the header check go through ReadWholeDocument, while the preview reads the header alone.
constexpr int kName = IDC_PRESET_FILE_DIALOG_SAVE_EASY_NAME_EDIT,
              kComment = IDC_PRESET_FILE_DIALOG_SAVE_EASY_COMMENT_EDIT;
// The limits fit the request's buffers with the closing zero: 30 characters go into szName[32],
// and 255 plus the zero exactly fill szComment[256].
constexpr LONG kNameChars = 30, kCommentChars = 255;
constexpr WCHAR kDefaultExtension[] = u"ZSF";
constexpr WCHAR kSystem[] = u"Windows NT x64";
constexpr WCHAR kDriverVersion[] = u"1.2.6";
const HelpPair kImportHelp[] = {{IDC_PRESET_FILE_DIALOG_SAVE_EASY_NAME, 9680},
                                {IDC_PRESET_FILE_DIALOG_SAVE_EASY_NAME_EDIT, 9680},
                                {IDC_PRESET_FILE_DIALOG_SAVE_EASY_COMMENT, 9680},
                                {IDC_PRESET_FILE_DIALOG_SAVE_EASY_COMMENT_EDIT, 9680},
                                {0, 0}};
const HelpPair kExportHelp[] = {{IDC_PRESET_FILE_DIALOG_SAVE_EASY_NAME, 9690},
                                {IDC_PRESET_FILE_DIALOG_SAVE_EASY_NAME_EDIT, 9690},
                                {IDC_PRESET_FILE_DIALOG_SAVE_EASY_COMMENT, 9690},
                                {IDC_PRESET_FILE_DIALOG_SAVE_EASY_COMMENT_EDIT, 9690},
                                {0, 0}};

// The name serves twice: it finds the string table, and within that table it is the key of the
// dialog's title.
const char* TableName(bool import) { return import ? "Dlg_ImportEasySet" : "Dlg_ExportEasySet"; }

// A header field as a terminated text.
template <size_t N>
void Field(WCHAR (&out)[N], const void* field, size_t chars) {
    // A header field may be full and have no closing zero, so at most N - 1 units are copied into
    // a cleared buffer. With 37 units and WCHAR[38] the whole field is kept; with 32 units and
    // WCHAR[32] the last one is dropped. The field must hold at least the units copied.
    std::memset(out, 0, sizeof out);
    std::memcpy(out, field, (chars < N - 1 ? chars : N - 1) * sizeof(WCHAR));
}

// A terminated text cut to at most max units, as the N units of a header field.
template <size_t N>
void Put(void* field, const WCHAR* text, int max) {
    // The whole field is overwritten, so nothing of a longer old text stays behind the new one.
    // Put<32> with max 31 leaves at least one zero at the end.
    WCHAR units[N] = {};
    for (int i = 0; i < max && i < static_cast<int>(N) && text[i]; ++i) units[i] = text[i];
    std::memcpy(field, units, sizeof units);
}

// Null until WM_INITDIALOG has stored the pointer, so callers must test the answer.
EasySetFileRequest* RequestOf(HWND hook) {
    const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(GetWindowLongPtrW(hook, GWLP_USERDATA));
    return ofn ? reinterpret_cast<EasySetFileRequest*>(ofn->lCustData) : nullptr;
}

bool IsFile(const WCHAR* path) {
    const DWORD a = GetFileAttributesW(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The file a chosen path names: the path itself, or with the default extension when that fits.
bool ResolveFile(const WCHAR* chosen, WCHAR (&out)[MAX_PATH]) {
    // The buffer is cleared first, so it is defined even when the answer is false. The path as
    // given wins over the one with the extension.
    std::memset(out, 0, sizeof out);
    if (!chosen || !chosen[0]) return false;
    lstrcpynW(out, chosen, MAX_PATH);
    if (IsFile(out)) return true;
    // A path that would be cut is refused instead of naming some other file: 255 units + 1 + 3
    // make 259 and fit with the closing zero, 256 units make 260 and do not.
    if (lstrlenW(chosen) + 1 + lstrlenW(kDefaultExtension) > MAX_PATH - 1) return false;
    // The extension is appended, not exchanged: "a.txt" is tried as "a.txt.ZSF".
    wnsprintfW(out, MAX_PATH, u"%s.%s", chosen, kDefaultExtension);
    return IsFile(out);
}

// The message's text with the texts put in, in a box with the standard dialog's caption.
int Tell(HWND dialog, LONG number, UINT style, const WCHAR* first = nullptr, const WCHAR* second = nullptr) {
    WCHAR caption[256] = {}, format[MESSAGE_POOL_CHARS] = {}, text[290] = {};
    GetWindowTextW(dialog, caption, 256);
    GetMessageStr(number, format, MESSAGE_POOL_CHARS);
    // A text not given goes in as an empty one, so both arguments are valid strings whatever the
    // message's format uses.
    const FormatArg args[2] = {{true, 0, first ? first : u""}, {true, 0, second ? second : u""}};
    FormatChecked(text, 290, format, args, 2);
    return MessageBoxW(dialog, text, caption, style);
}

// The keys a preset's [OEMDEV] section is written with on this model.
std::set<std::u16string> PresetKeys() {
    // The keys come from writing a fresh OEMDEV into an empty document and reading back its lines,
    // so the list follows the serializer without a table to maintain. An empty set means that this
    // failed.
    std::set<std::u16string> keys;
    auto settings = std::make_unique<OEMDEV>();
    IniDocument* doc = CreateIniDocument();
    if (!doc) return keys;
    if (SerializeOEMDevSection(1, doc, FALSE, settings.get(), nullptr, nullptr))
        for (DWORD s = 0; s < IniSectionCount(doc); ++s) {
            if (lstrcmpiW(IniSectionName(doc, s), u"OEMDEV") != 0) continue;
            for (DWORD l = 0; l < IniLineCount(doc, s); ++l)
                if (const WCHAR* key = IniLineKey(doc, s, l)) keys.insert(key);
        }
    FreeIniDocument(doc);
    return keys;
}

// A cut file lacks the keys of its end; a file of another kind lacks them all.
bool HoldsEveryPresetKey(const IniDocument* doc) {
    // Compares key names, not values. Section names match in either case but keys must match
    // exactly; further keys do no harm, and several [OEMDEV] sections count together.
    const std::set<std::u16string> wanted = PresetKeys();
    // Without this test a failed PresetKeys would let every file through, because the loop below
    // would have nothing to miss.
    if (wanted.empty()) return false;
    std::set<std::u16string> held;
    for (DWORD s = 0; s < IniSectionCount(doc); ++s) {
        if (lstrcmpiW(IniSectionName(doc, s), u"OEMDEV") != 0) continue;
        for (DWORD l = 0; l < IniLineCount(doc, s); ++l)
            if (const WCHAR* key = IniLineKey(doc, s, l)) held.insert(key);
    }
    for (const auto& key : wanted)
        if (!held.count(key)) return false;
    return true;
}

// Asked before the file is parsed, so that an oversized one is not loaded. The limit itself is
// allowed: 1,048,576 bytes pass, one more does not. A file that cannot be opened or measured
// counts as too large.
bool SmallEnough(LPCWSTR path) {
    HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    const bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= static_cast<LONGLONG>(PRESET_FILE_MAX_BYTES);
    CloseHandle(file);
    return ok;
}

// The caller owns the document returned and releases it with FreeIniDocument; a document that
// fails the checks is released here.
IniDocument* ReadWholeDocument(LPCWSTR path) {
    if (!path || !SmallEnough(path)) return nullptr;
    IniDocument* doc = ReadIniFile(path);
    if (doc && (!HoldsEveryPresetKey(doc) || !ListSectionsComplete(doc))) {
        FreeIniDocument(doc);
        return nullptr;
    }
    return doc;
}

bool HasPrivateItemNamed(HWND edit, const WCHAR* name) {
    HWND list = edit ? GetDlgItem(edit, IDC_PRESET_POPUPS_EDIT_EASY_LIST_LIST) : nullptr;
    const LRESULT count = list ? SendMessageW(list, LB_GETCOUNT, 0, 0) : 0;
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        // An item without data, or an index the list no longer knows, is passed over before the
        // pointer is read.
        if (!data || data == LB_ERR) continue;
        // The list's items begin with the entry's private flag and header.
        PresetItemHead head;
        std::memcpy(&head, reinterpret_cast<const void*>(data), sizeof head);
        WCHAR itemName[32];
        Field(itemName, head.header.name, 32);
        // Only private items count, because ImportPreset adds the new entry as a private one; a
        // shared preset may bear the same name. The comparison is exact in case.
        if (head.dwPrivate && lstrcmpW(itemName, name) == 0) return true;
    }
    return false;
}

// CDN_FILEOK of an import: true when the file is refused (a box told why).
bool RefuseImport(HWND hook, EasySetFileRequest* r, const WCHAR* returned) {
    HWND dialog = GetParent(hook);
    // The typed texts go into the request before the checks: the name is tested below, and
    // ImportPreset gives both to the record later.
    GetDlgItemTextW(hook, kName, r->szName, 32);
    GetDlgItemTextW(hook, kComment, r->szComment, 256);
    WCHAR path[MAX_PATH];
    SettingsFileHeader h = {};
    if (!ResolveFile(returned, path) || !ReadWholePresetFileHeader(path, &h)) {
        Tell(dialog, 89, MB_ICONWARNING | MB_OK);
        return true;
    }
    if (!r->szName[0]) {
        Tell(dialog, 30, MB_ICONWARNING | MB_OK);
        return true;
    }
    if (HasPrivateItemNamed(r->hwndEditEasySet, r->szName)) {
        Tell(dialog, 31, MB_ICONWARNING | MB_OK);
        return true;
    }
    // Each buffer is one unit longer than its field, so Field keeps the field whole and still ends
    // it.
    WCHAR language[9], ours[9] = {}, model[38], system[33], version[17], driver[260] = {};
    Field(language, h.language, 8);
    // Cut to the 8 units a header can hold, so a longer tag of this driver is compared at the same
    // length.
    lstrcpynW(ours, GetLanguageTag(), 9);
    if (h.versionnum != SETTINGS_FORMAT_VERSION || lstrcmpiW(language, ours) != 0) {
        Tell(dialog, 89, MB_ICONWARNING | MB_OK);
        return true;
    }
    Field(model, h.model, 37);
    if (const WCHAR* name = GetPrinterDriverName(r->hPrinter)) lstrcpynW(driver, name, 260);
    if (!FactoryPresetModelMatches(model, driver)) {
        Tell(dialog, 256, MB_ICONWARNING | MB_OK, model, driver);
        return true;
    }
    Field(system, h.system, 32);
    if (lstrcmpW(system, kSystem) != 0) {
        Tell(dialog, 87, MB_ICONWARNING | MB_OK, system, kSystem);
        return true;
    }
    Field(version, h.version, 16);
    // The one mismatch the person may override. The box defaults to No, so pressing Enter refuses;
    // a file marked 1.2.6 is not asked about.
    if (lstrcmpW(version, kDriverVersion) != 0 &&
        Tell(dialog, 88, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2, version, kDriverVersion) != IDYES)
        return true;
    // Done after the last check, so a refused file does not replace the path. What is stored is
    // the resolved path, with the extension if ResolveFile added it.
    std::memcpy(r->szPath, path, sizeof path);
    return false;
}

void ShowFileHeader(HWND hook) {
    WCHAR chosen[MAX_PATH] = {}, path[MAX_PATH];
    SendMessageW(GetParent(hook), CDM_GETFILEPATH, MAX_PATH, reinterpret_cast<LPARAM>(chosen));
    chosen[MAX_PATH - 1] = 0;
    SettingsFileHeader h = {};
    WCHAR name[33] = {}, comment[257] = {};
    // A lighter read than the one at CDN_FILEOK: it does not ask for the complete set of keys, so
    // a file whose name shows here can still be refused. When nothing can be read, both fields are
    // emptied, so the last file's texts do not linger.
    if (ResolveFile(chosen, path) && ReadPresetFileHeader(path, &h)) {
        Field(name, h.name, 32);
        Field(comment, h.comment, 256);
    }
    SetDlgItemTextW(hook, kName, name);
    SetDlgItemTextW(hook, kComment, comment);
}

// The labels under the file type label and the edits ending where the file type combo ends.
void AlignRows(HWND hook) {
    HWND dialog = GetParent(hook);
    HWND typeLabel = GetDlgItem(dialog, stc2), typeCombo = GetDlgItem(dialog, cmb1);
    // Without both standard controls there is nothing to align to, and the rows stay where the
    // template put them.
    if (!typeLabel || !typeCombo) return;
    RECT l{}, c{};
    GetWindowRect(typeLabel, &l);
    GetWindowRect(typeCombo, &c);
    for (int id : {IDC_PRESET_FILE_DIALOG_SAVE_EASY_NAME, IDC_PRESET_FILE_DIALOG_SAVE_EASY_COMMENT, kName, kComment}) {
        HWND control = GetDlgItem(hook, id);
        if (!control) continue;
        RECT own{};
        GetWindowRect(control, &own);
        const bool label =
            id == IDC_PRESET_FILE_DIALOG_SAVE_EASY_NAME || id == IDC_PRESET_FILE_DIALOG_SAVE_EASY_COMMENT;
        const int width = own.right - own.left;
        // Edits keep their width and are aligned by their right edge: a combo ending at 500 and an
        // edit 300 wide give x = 200. The top is the control's own, so rows move sideways only.
        POINT at = {label ? l.left : c.right - width, own.top};
        // The rectangles are in screen coordinates, but SetWindowPos places a child in its
        // parent's client coordinates.
        MapWindowPoints(nullptr, hook, &at, 1);
        SetWindowPos(control, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
}

}  // namespace

// The file is read once: what was checked is what is taken.
BOOL ReadWholePresetFileHeader(LPCWSTR path, SettingsFileHeader* header) {
    IniDocument* doc = ReadWholeDocument(path);
    if (!doc) return FALSE;
    SettingsFileHeader h = {};
    std::memcpy(h.magic, SETTINGS_MAGIC, 4);
    const BOOL ok = ReadWriteEasySetHeader(0, doc, nullptr, &h, nullptr);
    FreeIniDocument(doc);
    // Written on success only, so a failed read leaves the caller's header as it was. A null
    // header asks just for the verdict.
    if (ok && header) std::memcpy(header, &h, sizeof h);
    return ok;
}

// Reads and checks the file anew, independently of what RefuseImport found. The record belongs to
// the caller, who releases it with FreePresetRecord.
PresetRecord* LoadWholePresetFile(LPCWSTR path, const WCHAR* name, const WCHAR* comment) {
    IniDocument* doc = ReadWholeDocument(path);
    if (!doc) return nullptr;
    SettingsFileHeader h = {};
    std::memcpy(h.magic, SETTINGS_MAGIC, 4);
    PresetRecord* r = nullptr;
    if (ReadWriteEasySetHeader(0, doc, nullptr, &h, nullptr)) {
        // The file's group flags, default mark and icon are not taken over: the imported preset
        // starts without groups, as an ordinary entry without an icon.
        std::memset(h.groupFlags, 0, sizeof h.groupFlags);
        h.wDefaultMark = h.wIconShown = h.wIconNumber = 0;
        if (name) Put<32>(h.name, name, 31);
        if (comment) Put<256>(h.comment, comment, 255);
        r = ClonePresetRecord(doc, &h);
    }
    FreeIniDocument(doc);
    return r;
}

BOOL WritePresetFile(const PresetRecord* record, LPCWSTR path) {
    if (!record || !path || record->header.cbText < sizeof(WCHAR)) return FALSE;
    // cbText counts bytes and the parser takes units: 200 bytes are 100 characters. The test above
    // turns away a text shorter than one character.
    IniDocument* doc = IniDocumentFromText(record->pText, record->header.cbText / sizeof(WCHAR));
    if (!doc) return FALSE;
    const BOOL ok = WriteIniFile(doc, path);
    FreeIniDocument(doc);
    return ok;
}

UINT_PTR CALLBACK EasySetFileDlgHook(HWND hook, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_INITDIALOG: {
            SetWindowLongPtrW(hook, GWLP_USERDATA, lp);
            const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lp);
            const auto* r = ofn ? reinterpret_cast<const EasySetFileRequest*>(ofn->lCustData) : nullptr;
            const bool import = r && r->dwMode == 1;
            ApplyCmnItemDispStrings(hook, FindDispTable("Property_0"));
            if (const DispStringEntry* table = FindDispTable(TableName(import))) ReplaceDlgDispString(hook, table);
            AlignRows(hook);
            // An export shows the preset's own texts and lets nobody change them. The read-only
            // style set here also tells WM_HELP which help table applies.
            if (r && !import) {
                SendDlgItemMessageW(hook, kName, EM_SETREADONLY, TRUE, 0);
                SendDlgItemMessageW(hook, kComment, EM_SETREADONLY, TRUE, 0);
                SetDlgItemTextW(hook, kName, r->szName);
                SetDlgItemTextW(hook, kComment, r->szComment);
            }
            LimitTextBox(hook, nullptr, kName, kNameChars);
            SendDlgItemMessageW(hook, kComment, EM_LIMITTEXT, kCommentChars, 0);
            return TRUE;
        }
        case WM_SHOWWINDOW:
            if (const EasySetFileRequest* r = RequestOf(hook))
                popupkit::BringOwnerlessFileDialogForward(hook, wp, r->hwndOwner);
            return FALSE;
        case WM_NOTIFY: {
            const auto* n = reinterpret_cast<const OFNOTIFYW*>(lp);
            EasySetFileRequest* r = RequestOf(hook);
            if (!n || !r || r->dwMode != 1) return FALSE;
            if (n->hdr.code == CDN_SELCHANGE) {
                ShowFileHeader(hook);
            } else if (n->hdr.code == CDN_FILEOK) {
                const bool refused = RefuseImport(hook, r, n->pszFile);
                // The dialog reads the verdict from DWLP_MSGRESULT: a non-zero value keeps it open
                // so that another file can be chosen.
                SetWindowLongPtrW(hook, DWLP_MSGRESULT, refused ? 1 : 0);
                return refused ? 1 : 0;
            }
            return FALSE;
        }
        case WM_COMMAND:
            if (HIWORD(wp) == EN_CHANGE && LOWORD(wp) == kName) CheckTextBoxChars(hook, nullptr, kName, kNameChars);
            if (HIWORD(wp) == EN_CHANGE && LOWORD(wp) == kComment)
                CheckTextBoxChars(hook, nullptr, kComment, kCommentChars);
            return FALSE;
        case WM_HELP:
        case WM_CONTEXTMENU: {
            const bool readOnly = (GetWindowLongW(GetDlgItem(hook, kName), GWL_STYLE) & ES_READONLY) != 0;
            return AnswerHelpMessage(message, wp, lp, readOnly ? kExportHelp : kImportHelp);
        }
        default: return FALSE;
    }
}

BOOL ImportExportEasySet(EasySetFileRequest* r) {
    if (!r) return FALSE;
    const bool import = r->dwMode == 1;
    WCHAR filter[MAX_PATH + 1] = {}, title[DISP_STRING_CHARS + 1] = {};
    const DispStringEntry* table = FindDispTable(TableName(import));
    FindDispStringByKey(table, import ? "ImportEasyFile_Filter" : "ExportEasyFile_Filter", filter, MAX_PATH);
    // The resource separates filter parts with bars, the dialog expects zeros: "A|*.x|" becomes
    // two zero-ended texts. The buffer is cleared and one unit longer than the capacity passed, so
    // a further zero ends the list.
    for (WCHAR& c : filter)
        if (c == u'|') c = 0;
    FindDispStringByKey(table, TableName(import), title, DISP_STRING_CHARS + 1);
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    // Systems before version 5 accept only the shorter structure; a version that cannot be read is
    // treated as such a system.
    const bool old = !GetVersionExW(&v) || v.dwMajorVersion < 5;
    OPENFILENAMEW ofn{};
    ofn.lStructSize = old ? static_cast<DWORD>(OPENFILENAME_SIZE_VERSION_400W) : sizeof ofn;
    ofn.hwndOwner = r->hwndOwner;
    ofn.hInstance = ProcDialogResourceModule();
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    r->szPath[MAX_PATH - 1] = 0;
    // The buffer is also the dialog's starting text, so a caller that asks again with the same
    // request offers the last path once more.
    ofn.lpstrFile = r->szPath;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = title[0] ? title : nullptr;
    ofn.lpstrDefExt = kDefaultExtension;
    ofn.lCustData = reinterpret_cast<LPARAM>(r);
    ofn.lpfnHook = EasySetFileDlgHook;
    ofn.lpTemplateName = MAKEINTRESOURCEW(IDD_PRESET_FILE_PART);
    // An import demands an existing folder but not an existing file, because ResolveFile may still
    // find the name with the extension added.
    ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY | OFN_EXTENSIONDIFFERENT |
                (import ? OFN_PATHMUSTEXIST : OFN_OVERWRITEPROMPT);
    return import ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
}
