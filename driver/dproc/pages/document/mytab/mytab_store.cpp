// What My Tab remembers: the arrangement of its two columns per user (registry) or shared by all
// users of the printer (printer data), the default arrangement of the model-data file, the guide's
// opt-out, and the printer's My Tab management settings with their dialog.
#include <cstring>

#include "devoption.h"
#include "base/disp_strings.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"
#include "framework/framework.h"
#include "framework/page_param.h"
#include "settings/text/ini_document.h"
#include "model_data.h"
#include "model_internal.h"
#include "pages/document/mytab/mytab.h"
#include "pages/document/page_frame.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "zpd_reader.h"
#include "ids/mytab_ids.h"

namespace {

// This name is used for the user's registry value and for the printer data alike.
constexpr LPCWSTR kDataValue = u"MyTabData";
constexpr LPCWSTR kInfoValue = u"MyTabInfo";
constexpr DWORD kMaxStoredBytes = 64 * 1024;  // far above any layout: a bigger value is not read

// The memory is zeroed, which ReadMyTabDefaultLayout relies on for an empty arrangement. The block
// is released with LocalFree.
BYTE* Allocate(DWORD bytes) { return static_cast<BYTE*>(LocalAlloc(LPTR, bytes ? bytes : 1)); }

// Printer and driver names of the printer (level 2).
bool PrinterNames(HANDLE printer, WCHAR (&name)[MAX_PATH], WCHAR (&driver)[MAX_PATH]) {
    DWORD needed = 0;
    if (!printer || printer == INVALID_HANDLE_VALUE) return false;
    // The first call has no buffer and just asks for the size; the second one fills the structure.
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    if (!needed) return false;
    BYTE* buffer = Allocate(needed);
    bool ok = buffer && GetPrinterW(printer, 2, buffer, needed, &needed);
    if (ok) {
        const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer);
        ok = info->pPrinterName && info->pDriverName;
        if (ok) {
            // The names lie inside the buffer, so they are copied out before it is freed.
            CopyWide(name, info->pPrinterName, MAX_PATH);
            CopyWide(driver, info->pDriverName, MAX_PATH);
        }
    }
    if (buffer) LocalFree(buffer);
    return ok;
}

const DEVOPTION* Options(SheetPage* session) { return session ? GetDevOption(session) : nullptr; }
// The elements of byMyTabMode are, as the setting dialog stores them: 0 show, 1 share, 2 editing
// allowed, 3 guide. Showing asks for exactly 1, sharing for any value but 0, and missing options
// count as neither.
bool Shows(const DEVOPTION* d) { return d && d->byMyTabMode[0] == 1; }
bool Shares(const DEVOPTION* d) { return d && d->byMyTabMode[1] != 0; }

// The data file beside the template library (else beside this library).
ZpdFile* OpenModelFile() {
    WCHAR path[MAX_PATH + 1] = {};
    DWORD n = 0;
    if (HMODULE templates = ProcDialogResourceModule()) n = GetModuleFileNameW(templates, path, MAX_PATH);
    int cut = -1;
    for (DWORD i = 0; i < n && i < MAX_PATH; ++i)
        if (path[i] == u'\\' || path[i] == u'/') cut = static_cast<int>(i);
    // A length of MAX_PATH means that the path was cut short, so it is treated like a missing one
    // and this library's folder is used.
    if (n == 0 || n >= MAX_PATH || cut < 0) {
        WCHAR folder[MAX_PATH] = {};
        if (!ProcModuleFolder(folder)) return nullptr;
        CopyWide(path, folder, MAX_PATH);
    } else {
        // Ends the string behind the last separator, so the file name can be appended directly.
        path[cut + 1] = 0;
    }
    // The appended file name has 12 characters; a folder that leaves no room for it gives no file.
    if (lstrlenW(path) + 12 >= MAX_PATH) return nullptr;
    lstrcatW(path, u"ZELTOR_D.ZPD");
    return ZpdOpen(path);
}

// The columns are filled up to nLeft and nRight, and the words behind that are not set. items
// counts the pairs seen, including those that belong to neither column.
struct DefaultLayout {
    LONG left[64];
    LONG right[64];
    LONG nLeft = 0, nRight = 0;
    DWORD items = 0;
};

// Puts an id in at its position and moves the later ones up: 20 at position 1 in 10, 11, 12 gives
// 10, 20, 11, 12. A position outside the present column appends the id. A column that already
// holds 64 ids takes no more.
void Place(LONG (&column)[64], LONG& count, LONG position, LONG id) {
    if (count >= 64) return;
    if (position >= 0 && position < count) {
        std::memmove(column + position + 1, column + position, static_cast<size_t>(count - position) * sizeof(LONG));
        column[position] = id;
    } else {
        column[count] = id;
    }
    ++count;
}

// Called for each pair of the record. The digits behind the prefix are the position and the value
// is the control id, so MyTab_Left03 places its value at position 3 of the left column. The
// offsets 11 and 10 are the lengths of the two prefixes.
void TakeDefaultItem(void* context, const char* name, const char* value) {
    auto* d = static_cast<DefaultLayout*>(context);
    ++d->items;
    if (StartsWithNoCase(name, "MyTab_Right"))
        Place(d->right, d->nRight, ParseDecimal(name + 11), ParseDecimal(value));
    else if (StartsWithNoCase(name, "MyTab_Left"))
        Place(d->left, d->nLeft, ParseDecimal(name + 10), ParseDecimal(value));
}

// The default arrangement as words (left, -1, right, 0); false without the file.
bool ReadDefaults(DefaultLayout& d, bool& hasRecord) {
    ZpdFile* file = OpenModelFile();
    if (!file) return false;
    // Tells a missing record apart from one without arrangement keys; ReadMyTabDefaultLayout
    // treats the two differently.
    hasRecord = model_detail::ForEachSettingPair(file, "FeatureSetting", TakeDefaultItem, &d);
    ZpdClose(file);
    return true;
}

// Cuts a long arrangement but still closes it, since the loops hold back room for the -1 and the
// 0. With a capacity of 5, left 7, 8 and right 9, 10 become 7, 8, -1, 9, 0. Returns the number of
// words written, with the closing 0 included.
LONG WriteWords(LONG* to, LONG capacity, const DefaultLayout& d) {
    LONG n = 0;
    auto put = [&](LONG w) {
        if (n < capacity) to[n++] = w;
    };
    for (LONG i = 0; i < d.nLeft && n < capacity - 2; ++i) put(d.left[i]);
    put(-1);
    for (LONG i = 0; i < d.nRight && n < capacity - 1; ++i) put(d.right[i]);
    put(0);
    return n;
}

// A stored layout into the state: false (the next store is tried) when the value was refused.
bool TakeStored(MyTabState* state, BYTE* block, DWORD size) {
    if (!block) return false;
    const LONG copied = CopyStoredLayout(state->pLayout, MyTabLayoutCapacity(state), block, size);
    // The block is freed whether it was accepted or not, so the caller must not use it afterwards.
    LocalFree(block);
    // A count of 0 is accepted: a stored but empty arrangement stays empty and does not fall
    // through to the next store.
    return copied >= 0;
}

}  // namespace

// Checks the whole value for a closing 0 before it writes anything, so a refused value leaves the
// target as it was and returns -1. Then it copies up to that 0 and repairs on the way: 7, -1, 8,
// -1, -5, 9, 0 becomes 7, -1, 8, 9, 0 and returns 4, the words before the 0. Whether the ids are
// offered by the item table is not checked here.
LONG CopyStoredLayout(LONG* to, LONG capacity, const BYTE* from, DWORD size) {
    if (!to || capacity < 1 || !from) return -1;
    const DWORD words = size / 4;
    // A value without its closing 0 was cut: refused whole.
    bool closed = false;
    for (DWORD i = 0; i < words && !closed; ++i) {
        LONG w;
        std::memcpy(&w, from + 4 * i, 4);
        closed = w == 0;
    }
    if (!closed) return -1;
    LONG n = 0;
    bool split = false;
    // Stops one word short of the capacity so that the closing 0 fits; ids beyond that are
    // dropped.
    for (DWORD i = 0; i < words && n < capacity - 1; ++i) {
        LONG w;
        std::memcpy(&w, from + 4 * i, 4);
        if (w == 0) break;
        if (w == -1) {
            // The first -1 splits the columns, and a further one would make a third column that no
            // reader expects.
            if (split) continue;
            split = true;
        } else if (w < 0) {
            continue;
        }
        to[n++] = w;
    }
    to[n] = 0;
    return n;
}

// Leading backslashes are stripped from the printer name, as they would leave empty parts in the
// key path. The backslash inside a network name stays and adds one more key level.
BOOL BuildMyTabRegPath(HANDLE printer, WCHAR (&path)[1024]) {
    WCHAR name[MAX_PATH] = {}, driver[MAX_PATH] = {};
    if (!PrinterNames(printer, name, driver)) return FALSE;
    const WCHAR* shown = name;
    while (*shown == u'\\') ++shown;
    // wnsprintfW returns a negative number when the text does not fit, so a cut path is reported
    // as a failure.
    return wnsprintfW(path, 1024, u"Software\\%s\\%s\\%s", ProcVendorKeyName(), driver, shown) > 0;
}

// which selects the value: 1 is the information value, anything else the arrangement. The caller
// owns the block and frees it with LocalFree. On failure the result is null and *size is 0.
BYTE* ReadMyTabRegValue(HANDLE printer, DWORD* size, int which) {
    WCHAR path[1024];
    if (size) *size = 0;
    if (!BuildMyTabRegPath(printer, path)) return nullptr;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
    LPCWSTR value = which == 1 ? kInfoValue : kDataValue;
    DWORD type = 0, bytes = 0;
    BYTE* block = nullptr;
    if (RegQueryValueExW(key, value, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS && bytes &&
        bytes <= kMaxStoredBytes && (block = Allocate(bytes)) != nullptr) {
        DWORD got = bytes;
        // The value may have grown between the two queries; the second one then fails and the
        // block is given up.
        if (RegQueryValueExW(key, value, nullptr, &type, block, &got) != ERROR_SUCCESS || got > bytes) {
            LocalFree(block);
            block = nullptr;
        } else if (size) {
            *size = got;
        }
    }
    RegCloseKey(key);
    return block;
}

// The key is created when missing. It lies under the current user, so the write affects no other
// user's arrangement.
BOOL WriteMyTabRegValue(HANDLE printer, const void* data, DWORD size, int which) {
    WCHAR path[1024];
    if (!data || !BuildMyTabRegPath(printer, path)) return FALSE;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return FALSE;
    const LONG rc =
        RegSetValueExW(key, which == 1 ? kInfoValue : kDataValue, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? TRUE : FALSE;
}

// Leaves info alone when nothing is stored, and a value shorter than 4 bytes replaces just the
// first ones. Callers therefore fill it with their default first.
void ReadMyTabInfo(SheetPage* session, BYTE (&info)[4]) {
    DWORD size = 0;
    BYTE* block = ReadMyTabRegValue(GetSessionPrinter(session), &size, 1);
    if (!block) return;
    std::memcpy(info, block, size < 4 ? size : 4);
    LocalFree(block);
}

// The shared counterpart of ReadMyTabRegValue for the arrangement, with the same size limit and
// the same ownership of the block.
BYTE* ReadMyTabData(HANDLE printer, DWORD* size) {
    if (size) *size = 0;
    DWORD type = 0, needed = 0;
    GetPrinterDataW(printer, const_cast<LPWSTR>(kDataValue), &type, nullptr, 0, &needed);
    if (!needed || needed > kMaxStoredBytes) return nullptr;
    BYTE* block = Allocate(needed);
    if (!block) return nullptr;
    DWORD got = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(kDataValue), &type, block, needed, &got) != ERROR_SUCCESS ||
        got > needed) {
        LocalFree(block);
        return nullptr;
    }
    if (size) *size = got;
    return block;
}

BOOL WriteMyTabData(SheetPage* session, HANDLE printer, const void* data, DWORD size) {
    if (!data || !size || !printer) return FALSE;
    BYTE* bytes = static_cast<BYTE*>(const_cast<void*>(data));
    if (SetPrinterDataW(printer, const_cast<LPWSTR>(kDataValue), REG_BINARY, bytes, size) == ERROR_SUCCESS) return TRUE;
    WCHAR name[MAX_PATH] = {}, driver[MAX_PATH] = {};
    // The given handle may lack the right to write, so the printer is opened a second time by name
    // for administration. That needs a session; ImportMyTabSettings passes none and so has the
    // first attempt alone.
    if (!session || !PrinterNames(GetSessionPrinter(session), name, driver)) return FALSE;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE admin = nullptr;
    if (!OpenPrinterW(name, &admin, &defaults)) return FALSE;
    const DWORD rc = SetPrinterDataW(admin, const_cast<LPWSTR>(kDataValue), REG_BINARY, bytes, size);
    ClosePrinter(admin);
    return rc == ERROR_SUCCESS ? TRUE : FALSE;
}

void LoadMyTabDefaultLayout(SheetPage*, MyTabState* state) {
    if (!state || !state->pLayout) return;
    DefaultLayout d;
    bool hasRecord = false;
    // Without a file or without any default id the layout keeps what it held.
    if (!ReadDefaults(d, hasRecord) || d.nLeft + d.nRight == 0) return;
    WriteWords(state->pLayout, MyTabLayoutCapacity(state), d);
}

LONG* ReadMyTabDefaultLayout(DWORD* size) {
    if (size) *size = 0;
    DefaultLayout d;
    bool hasRecord = false;
    if (!ReadDefaults(d, hasRecord)) return nullptr;
    // items counts at least as many pairs as there are ids, so items + 2 leaves room for the -1
    // and the 0. Five pairs give 7 words, or 28 bytes, and spare words at the end stay 0.
    const DWORD words = hasRecord ? d.items + 2 : 2;
    auto* block = reinterpret_cast<LONG*>(Allocate(words * 4));
    if (!block) return nullptr;
    // A file without the record gives two empty columns. A record without arrangement keys gives a
    // zeroed block instead, which reads as an empty layout.
    if (!hasRecord) {
        block[0] = -1;
        block[1] = 0;
    } else if (d.nLeft + d.nRight) {
        WriteWords(block, static_cast<LONG>(words), d);
    }
    if (size) *size = words * 4;
    return block;
}

// Tries the stores in order: the printer's shared arrangement if My Tab is both shown and shared,
// then the user's own, then the model's default. A missing or refused value leads on to the next
// one.
void LoadMyTabLayout(SheetPage* session) {
    MyTabState* state = FindMyTabState(session);
    if (!state || !state->pLayout) return;
    const DEVOPTION* d = Options(session);
    DWORD size = 0;
    if (Shows(d) && Shares(d)) {
        BYTE* shared = LoadSessionMyTab(session, FALSE, &size);
        if (TakeStored(state, shared, size)) return;
    }
    BYTE* own = ReadMyTabRegValue(GetSessionPrinter(session), &size, 0);
    if (TakeStored(state, own, size)) return;
    LoadMyTabDefaultLayout(session, state);
}

void SaveMyTabLayout(SheetPage* session) {
    MyTabState* state = FindMyTabState(session);
    if (!state || !state->pLayout) return;
    const LONG capacity = MyTabLayoutCapacity(state);
    LONG count = 0;
    while (count < capacity - 1 && state->pLayout[count]) ++count;
    state->pLayout[count] = 0;
    WriteMyTabRegValue(GetSessionPrinter(session), state->pLayout, static_cast<DWORD>(count + 1) * 4, 0);
    // Must follow the registry write: for a shared My Tab this reads the arrangement back from the
    // registry and puts it into the printer data.
    SaveMyTabSettings(session, FALSE);
}

// Lays the printer's management settings over the model's own values. The elements of each array
// follow the plain, User and Client fields. Without a model everything is 0, and without
// management or options the model's values stand.
MyTabModes ApplyMyTabManagement(const ModelData* m, const DEVOPTION* d) {
    MyTabModes modes = {};
    if (!m) return modes;
    modes = {{m->MyTab_Open, m->MyTab_Open_User, m->MyTab_Open_Client},
             {m->MyTab_Edit, m->MyTab_Edit_User, m->MyTab_Edit_Client}};
    if (!m->MyTab_Management || !d) return modes;
    const BYTE given[3] = {m->MyTab_OpenGiven, m->MyTab_Open_UserGiven, m->MyTab_Open_ClientGiven};
    const BYTE open = d->byMyTabMode[0], edit = d->byMyTabMode[2];
    for (int i = 0; i < 3; ++i)
        if (given[i] == 1) modes.open[i] = open;
    if (Shares(d)) {
        // When shared, the last two elements follow the open setting even where the model gave no
        // value, and they lose editing. With editing on, edit becomes 1, 0, 0.
        modes.open[1] = modes.open[2] = open;
        modes.edit[1] = modes.edit[2] = 0;
        modes.edit[0] = edit;
    } else {
        for (BYTE& e : modes.edit)
            if (e) e = edit;
    }
    return modes;
}

// Finds out by trying: the printer is opened with administration access and closed again at once.
BOOL MyTabOpensForAdministration(HANDLE printer) {
    WCHAR name[MAX_PATH] = {}, driver[MAX_PATH] = {};
    if (!PrinterNames(printer, name, driver)) return FALSE;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE admin = nullptr;
    if (!OpenPrinterW(name, &admin, &defaults)) return FALSE;
    ClosePrinter(admin);
    return TRUE;
}

LONG MyTabAccessContext(HANDLE printer) {
    // Tested first, so a connection is reported as 2 even when the user could administer the
    // printer.
    if (IsPrinterConnection(printer)) return 2;
    return MyTabOpensForAdministration(printer) ? 0 : 1;
}

// Has two uses. With apply it updates the guide setting from the user's opt-out and returns null;
// without it, it returns the shared arrangement, which the caller frees. A shared My Tab leaves
// the guide setting as the options hold it.
BYTE* LoadSessionMyTab(SheetPage* session, BOOL apply, DWORD* size) {
    if (size) *size = 0;
    DEVOPTION* d = session ? GetDevOption(session) : nullptr;
    if (!Shows(d)) return nullptr;
    if (apply) {
        if (!Shares(d)) {
            BYTE info[4] = {};
            ReadMyTabInfo(session, info);
            DWORD optOut = 0;
            std::memcpy(&optOut, info, 4);
            // With no stored value the opt-out reads as 0, so the guide is on.
            d->byMyTabMode[3] = optOut == 0 ? 1 : 0;
        }
        return nullptr;
    }
    return Shares(d) ? ReadMyTabData(GetSessionPrinter(session), size) : nullptr;
}

// For a My Tab that is not shared this stores the guide's opt-out, and only with apply. For a
// shared one it copies the current user's arrangement into the printer data, whatever apply says.
void SaveMyTabSettings(SheetPage* session, BOOL apply) {
    const DEVOPTION* d = Options(session);
    if (!Shows(d)) return;
    const HANDLE printer = GetSessionPrinter(session);
    if (!Shares(d)) {
        if (apply) {
            const DWORD optOut = d->byMyTabMode[3] ? 0 : 1;
            WriteMyTabRegValue(printer, &optOut, 4, 1);
        }
        return;
    }
    DWORD size = 0;
    BYTE* block = ReadMyTabRegValue(printer, &size, 0);
    // A user without an arrangement of their own passes on the model's default instead.
    if (!block) block = reinterpret_cast<BYTE*>(ReadMyTabDefaultLayout(&size));
    if (!block) return;
    WriteMyTabData(session, printer, block, size);
    LocalFree(block);
}

// ---- the My Tab Setting dialog (861) ------------------------------------------------------------

namespace {

constexpr int kShow = IDC_MYTAB_MT_MNG_OPEN, kShare = IDC_MYTAB_MT_MNG_SHARE, kForbid = IDC_MYTAB_MT_MNG_EDIT,
              kGuide = IDC_MYTAB_MT_MNG_GUIDE;
const HelpPair kSettingHelp[] = {{kShow, 8202}, {kShare, 8203}, {kForbid, 8204}, {kGuide, 8205}, {0, 0}};

bool Checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

// Controls without the visible style are left exactly as they are.
void EnableIfShown(HWND dlg, int id, bool on) {
    HWND c = GetDlgItem(dlg, id);
    if (c && (GetWindowLongPtrW(c, GWL_STYLE) & WS_VISIBLE)) EnableWindow(c, on);
}

void ApplyEnabling(HWND dlg) {
    const bool shown = Checked(dlg, kShow);
    EnableIfShown(dlg, kShare, shown);
    EnableIfShown(dlg, kForbid, shown);
    // The guide can be chosen when My Tab is shown, not shared and open to editing. Disabling a
    // box does not clear its check mark, and OK stores the marks of disabled boxes too.
    EnableIfShown(dlg, kGuide, shown && !Checked(dlg, kShare) && !Checked(dlg, kForbid));
}

}  // namespace

INT_PTR CALLBACK MyTabSettingDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    SheetPage* session = PageOf(dlg);
    switch (message) {
        case WM_INITDIALOG: {
            SetWindowLongPtrW(dlg, DWLP_USER, lp);
            // The lookup at the top ran before the page was stored in the window, so it is
            // repeated from the message parameter.
            session = PageOf(lp);
            ApplyCmnItemDispStrings(dlg, FindDispTable("Property_0"));
            ReplaceDlgDispString(dlg, FindDispTable("Dlg_MyTab_Management"));
            if (const DEVOPTION* d = Options(session)) {
                CheckDlgButton(dlg, kShow, d->byMyTabMode[0] ? BST_CHECKED : BST_UNCHECKED);
                CheckDlgButton(dlg, kShare, d->byMyTabMode[1] ? BST_CHECKED : BST_UNCHECKED);
                // This box forbids editing while the option allows it, so the value is turned
                // round here and again on OK.
                CheckDlgButton(dlg, kForbid, d->byMyTabMode[2] == 0 ? BST_CHECKED : BST_UNCHECKED);
                CheckDlgButton(dlg, kGuide, d->byMyTabMode[3] ? BST_CHECKED : BST_UNCHECKED);
            }
            ApplyEnabling(dlg);
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wp)) {
                case kShow:
                case kShare:
                case kForbid:
                    if (HIWORD(wp) == BN_CLICKED) ApplyEnabling(dlg);
                    return TRUE;
                case IDOK:
                    // OK changes the session's options and nothing else; writing them to the
                    // registry or the printer is left to other steps.
                    if (DEVOPTION* d = session ? GetDevOption(session) : nullptr) {
                        d->byMyTabMode[0] = Checked(dlg, kShow) ? 1 : 0;
                        d->byMyTabMode[1] = Checked(dlg, kShare) ? 1 : 0;
                        d->byMyTabMode[2] = Checked(dlg, kForbid) ? 0 : 1;
                        d->byMyTabMode[3] = Checked(dlg, kGuide) ? 1 : 0;
                    }
                    EndDialog(dlg, 1);
                    return TRUE;
                case IDCANCEL: EndDialog(dlg, 2); return TRUE;
                case 9: ShowDriverHelp(dlg, HELP_CONTEXT, 8201); return TRUE;
                default: return FALSE;
            }
        case WM_HELP:
            if (const auto* info = reinterpret_cast<const HELPINFO*>(lp))
                ShowDriverHelp(static_cast<HWND>(info->hItemHandle), HELP_WM_HELP,
                               reinterpret_cast<ULONG_PTR>(kSettingHelp));
            return TRUE;
        case WM_CONTEXTMENU:
            ShowDriverHelp(reinterpret_cast<HWND>(wp), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(kSettingHelp));
            return TRUE;
        default: return FALSE;
    }
}

// ---- the settings file's My Tab sections ---------------------------------------------------------

namespace {

constexpr LPCWSTR kManagement = u"MyTab_Management";
constexpr LPCWSTR kArrangement = u"MyTab_Arrangement";
// The order matches the elements of byMyTabMode, because export and import use one index for both.
constexpr LPCWSTR kModeKeys[4] = {u"MT_MngOpen", u"MT_MngShare", u"MT_MngEdit", u"MT_MngGuide"};
constexpr LONG kMaxColumnKeys = 99;  // the keys number with two digits

// For a model without management, export and import report success without touching anything.
bool ManagedModel() {
    const ModelData* m = ProcModel();
    return m && m->MyTab_Management;
}

void ColumnKey(WCHAR (&key)[32], bool right, LONG n) {
    // Numbers have at least two digits, so 7 in the left column gives MyTab_Left07.
    wnsprintfW(key, 32, right ? u"MyTab_Right%.2d" : u"MyTab_Left%.2d", static_cast<int>(n));
}

// The keys of one column counted from 1 up to the first missing or 0 one.
LONG CountColumn(const IniDocument* doc, bool right, LONG* ids) {
    LONG n = 0;
    for (; n < kMaxColumnKeys; ++n) {
        WCHAR key[32];
        ColumnKey(key, right, n + 1);
        LONG id = 0;
        // A gap ends the column: with keys 01, 02 and 04 the count is 2 and the fourth is not
        // read.
        if (!GetIniInt(doc, kArrangement, key, &id) || id == 0) break;
        // With a null ids the keys are just counted, which lets the import size its block before
        // filling it.
        if (ids) ids[n] = id;
    }
    return n;
}

}  // namespace

BOOL ExportMyTabSettings(HANDLE printer, LPCWSTR name, IniDocument* doc, const DEVOPTION* options) {
    if (!printer || !name || !doc || !options) return FALSE;
    if (!ManagedModel()) return TRUE;
    SetIniInt(doc, kManagement, u"Type", 2);
    for (int i = 0; i < 4; ++i) SetIniInt(doc, kManagement, kModeKeys[i], options->byMyTabMode[i]);
    DWORD size = 0;
    // Reads the store that is in force for these options, so the file carries the shared
    // arrangement or the user's own.
    BYTE* block = Shares(options) ? ReadMyTabData(printer, &size) : ReadMyTabRegValue(printer, &size, 0);
    // The 0 tells the import that there is no arrangement and that the stored one is to stay.
    SetIniInt(doc, kArrangement, u"Is_MyTab_Arrangement", block ? 1 : 0);
    if (block) {
        const DWORD words = size / 4;
        LONG counts[2] = {0, 0};
        bool right = false;
        for (DWORD i = 0; i < words; ++i) {
            LONG id = 0;
            std::memcpy(&id, block + i * 4, 4);
            if (id == 0) break;
            if (id == -1) {
                right = true;
                continue;
            }
            // right serves as the index of the current column's counter, so the numbering starts
            // again at 1 behind the -1. Other negative words and ids beyond the 99th of a column
            // are left out.
            if (id < 0 || counts[right] >= kMaxColumnKeys) continue;
            WCHAR key[32];
            ColumnKey(key, right, ++counts[right]);
            SetIniInt(doc, kArrangement, key, id);
        }
        LocalFree(block);
    }
    return TRUE;
}

// Takes the modes first and the arrangement second, because the new share setting decides where
// the arrangement goes. The options may already be changed when a later write fails and the result
// is FALSE.
BOOL ImportMyTabSettings(HANDLE printer, LPCWSTR name, const IniDocument* doc, DEVOPTION* options) {
    if (!printer || !name || !doc || !options) return FALSE;
    if (!ManagedModel()) return TRUE;
    for (int i = 0; i < 4; ++i) {
        LONG value = 0;
        // A mode whose key is missing or cannot be read keeps its present value.
        if (IniKeyExists(doc, kManagement, kModeKeys[i]) && GetIniInt(doc, kManagement, kModeKeys[i], &value))
            options->byMyTabMode[i] = static_cast<BYTE>(value);
    }
    const DWORD optOut = options->byMyTabMode[3] ? 0 : 1;
    if (!WriteMyTabRegValue(printer, &optOut, 4, 1)) return FALSE;
    LONG has = 0;
    if (!GetIniInt(doc, kArrangement, u"Is_MyTab_Arrangement", &has) || has == 0) return TRUE;
    const LONG left = CountColumn(doc, false, nullptr), right = CountColumn(doc, true, nullptr);
    // The extra 2 words are the -1 and the closing 0: two left ids and one right id give 5 words.
    // With 99 keys a column the most is 200 words, or 800 bytes, well below kMaxStoredBytes.
    const DWORD words = static_cast<DWORD>(left + right + 2);
    auto* layout = reinterpret_cast<LONG*>(Allocate(words * 4));
    if (!layout) return FALSE;
    CountColumn(doc, false, layout);
    layout[left] = -1;
    // The right column starts one word behind the -1.
    CountColumn(doc, true, layout + left + 1);
    layout[words - 1] = 0;
    const BOOL stored = Shares(options) ? WriteMyTabData(nullptr, printer, layout, words * 4)
                                        : WriteMyTabRegValue(printer, layout, words * 4, 0);
    LocalFree(layout);
    return stored;
}
