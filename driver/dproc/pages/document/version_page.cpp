// The version information of the driver, as a page and as the popup of the Other page: the driver
// name, the driver version, a table of the core, sub-module and data-file versions, three notice
// lines and the device-dependent library's logo. Neither edits a setting.
#include "pages/document/version_page.h"

#include <cstring>

#include "dd_proc_exports.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"
#include "framework/framework.h"
#include "framework/page_param.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/gdi.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "ids/sheet_ids.h"

namespace {

// Two dialog procedures, one for the page and one for the popup, share the helpers below. Each
// offers a message to the DD_DlgProc entry point and handles it only if that hook does not claim
// it. WM_INITDIALOG finds the text table by name, replaces the dialog's texts from it and then
// fills in the name, version line, version table and notices. WM_PAINT draws the logo and centres
// the text controls. The only thing kept between messages is the lParam stored in DWLP_USER.
constexpr WCHAR kCoreVersion[] = u"2.05.87-0.09";
constexpr WCHAR kSubVersion[] = u"1.0.0";

// Pairs of control id and help topic. The zero pair ends the list, so new controls go in front of
// it.
const HelpPair kPageHelp[] = {{IDC_SHEET_DRIVER_ICON, DWORD(-1)},   {IDC_SHEET_DRIVER_NAME, DWORD(-1)},
                              {IDC_SHEET_HIDDEN_LINE, DWORD(-1)},   {IDC_SHEET_DRIVER_VERSION_TEXT, DWORD(-1)},
                              {IDC_SHEET_VERSION_TABLE, DWORD(-1)}, {IDC_SHEET_COPYRIGHT1, DWORD(-1)},
                              {IDC_SHEET_COPYRIGHT2, DWORD(-1)},    {IDC_SHEET_COPYRIGHT3, DWORD(-1)},
                              {IDC_SHEET_DRIVER_INFO, DWORD(-1)},   {0, 0}};
const HelpPair kPopupHelp[] = {{IDC_SHEET_DRIVER_ICON, DWORD(-1)},
                               {IDC_SHEET_DRIVER_NAME, DWORD(-1)},
                               {IDC_SHEET_HIDDEN_LINE, DWORD(-1)},
                               {IDC_SHEET_DRIVER_VERSION_TEXT, DWORD(-1)},
                               {IDC_SHEET_VERSION_TABLE, DWORD(-1)},
                               {IDC_SHEET_COPYRIGHT1, DWORD(-1)},
                               {IDC_SHEET_COPYRIGHT2, DWORD(-1)},
                               {IDC_SHEET_COPYRIGHT3, DWORD(-1)},
                               {IDC_SHEET_DRIVER_INFO, DWORD(-1)},
                               {IDC_SHEET_VERSION_INFO_CLOSE, 9110},
                               {0, 0}};

// True only if the hook exists and reports the message as handled. *result is written even when it
// does not, so callers must test the return value first.
bool Hooked(LONG hookId, HWND window, UINT message, WPARAM wp, LPARAM lp, INT_PTR* result) {
    auto hook = reinterpret_cast<DDProc_DlgProc_fn*>(DDProcEntryPoint(DD_DlgProc));
    if (!hook) return false;
    LONG handled = 0;
    *result = hook(hookId, window, message, wp, lp, &handled);
    return handled != 0;
}

// A data version that is null or empty counts as absent and gives way to the fallback.
const WCHAR* Part(LPCSTR which, const WCHAR* fallback) {
    const WCHAR* text = DataVersionText(which);
    return text && text[0] ? text : fallback;
}

// Appends to text that must already be terminated, and cuts what does not fit. The capacity
// includes the terminator: with 260 and 258 characters present, one more is written at index 258
// and the zero goes to index 259.
void Append(WCHAR* out, size_t capacity, const WCHAR* text) {
    size_t n = static_cast<size_t>(lstrlenW(out));
    for (; text && *text && n + 1 < capacity; ++text) out[n++] = *text;
    out[n] = 0;
}

// Returns the text of the first entry whose key matches. The table ends at the entry whose first
// id is 0; a null table or an unknown key gives null.
const WCHAR* EntryText(const DispStringEntry* table, const char* key) {
    for (const DispStringEntry* e = table; e && e->nIds[0] != 0; ++e) {
        CHAR k[32] = {};
        // Only 31 bytes go into the zeroed 32-byte buffer, so the key is terminated even if szKey
        // fills its field completely.
        std::memcpy(k, e->szKey, 31);
        if (SameTextNoCase(k, key)) return e->szText;
    }
    return nullptr;
}

void FillTexts(HWND dlg, SheetPage* param, const DispStringEntry* table) {
    WCHAR name[MAX_PATH] = {};
    if (GetDriverName(GetSessionPrinter(param), name)) SetDlgItemTextW(dlg, IDC_SHEET_DRIVER_NAME, name);
    WCHAR line[260] = {};
    const WCHAR* label = LoaderText("DriverVersionLabel");
    Append(line, 260, label && label[0] ? label : u"Version");
    if (lstrlenW(line) + 1 <= 259) Append(line, 260, u" ");
    Append(line, 260, Part("Driver", u"1.2.6"));
    SetDlgItemTextW(dlg, IDC_SHEET_DRIVER_VERSION_TEXT, line);
    WCHAR text[290] = {};
    const int longest = BuildVersionTable(table, text, 290);
    // Edit control tab stops are in dialog units, four to an average character. A longest label of
    // 12 characters gives 4 * 12 + 4 = 52, one character beyond it.
    const int stop = 4 * longest + 4;
    SendDlgItemMessageW(dlg, IDC_SHEET_VERSION_TABLE, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
    SetDlgItemTextW(dlg, IDC_SHEET_VERSION_TABLE, text);
    const int notices[] = {IDC_SHEET_COPYRIGHT1, IDC_SHEET_COPYRIGHT2, IDC_SHEET_COPYRIGHT3};
    const char* keys[] = {"Copyright1", "Copyright2", "Copyright3"};
    // A notice the loader does not have leaves its control's current text in place.
    for (int i = 0; i < 3; ++i)
        if (const WCHAR* notice = LoaderText(keys[i])) SetDlgItemTextW(dlg, notices[i], notice);
}

// The table's texts go in first, so whatever FillTexts sets afterwards is what stays in the
// controls.
void Init(HWND dlg, LPARAM lp, const char* tableName) {
    SetWindowLongPtrW(dlg, DWLP_USER, lp);
    const DispStringEntry* table = FindDispTable(tableName);
    ReplaceDlgDispString(dlg, table);
    FillTexts(dlg, PageOf(lp), table);
}

// Rectangle of a control in the dialog's client coordinates; all zeros if the control does not
// exist.
RECT ChildRect(HWND dlg, int id) {
    RECT r{};
    if (HWND c = GetDlgItem(dlg, id)) {
        GetWindowRect(c, &r);
        // The RECT is passed as two points, so both corners are converted.
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    }
    return r;
}

void Paint(HWND dlg) {
    // The icon control is hidden because the logo is drawn straight onto the dialog, centred
    // between its top edge and the name. With a client width of 400 and the name at 60, the centre
    // is (200, 30).
    if (HWND icon = GetDlgItem(dlg, IDC_SHEET_DRIVER_ICON)) ShowWindow(icon, SW_HIDE);
    RECT client;
    GetClientRect(dlg, &client);
    const LONG nameTop = ChildRect(dlg, IDC_SHEET_DRIVER_NAME).top;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dlg, &ps);
    if (auto logo = reinterpret_cast<DrawLogoVersionTab_fn*>(DDProcEntryPoint(DD_DrawLogoVersionTab)))
        logo(dc, dlg, (client.left + client.right) / 2, nameTop / 2);
    EndPaint(dlg, &ps);
    // Only the horizontal position changes: a control 300 wide in a client area of 400 moves to x
    // = 50. Repeating this at each paint therefore gives the same place, and FALSE keeps the move
    // from causing a repaint itself.
    for (int id : {IDC_SHEET_DRIVER_NAME, IDC_SHEET_DRIVER_VERSION_TEXT, IDC_SHEET_VERSION_TABLE, IDC_SHEET_COPYRIGHT1,
                   IDC_SHEET_COPYRIGHT2, IDC_SHEET_COPYRIGHT3}) {
        HWND c = GetDlgItem(dlg, id);
        if (!c) continue;
        const RECT r = ChildRect(dlg, id);
        const LONG width = r.right - r.left;
        MoveWindow(c, (client.right - client.left - width) / 2, r.top, width, r.bottom - r.top, FALSE);
    }
}

// The two messages carry the control differently: WM_HELP in the HELPINFO behind lp,
// WM_CONTEXTMENU as the window handle in wp.
INT_PTR Help(UINT message, WPARAM wp, LPARAM lp, const HelpPair* pairs) {
    if (message == WM_HELP) {
        if (const auto* info = reinterpret_cast<const HELPINFO*>(lp))
            ShowDriverHelp(static_cast<HWND>(info->hItemHandle), HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(pairs));
    } else {
        ShowDriverHelp(reinterpret_cast<HWND>(wp), HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(pairs));
    }
    return 0;
}

}  // namespace

int BuildVersionTable(const DispStringEntry* table, WCHAR* out, int capacity) {
    if (!out || capacity <= 0) return 0;
    out[0] = 0;
    WCHAR data[200] = {};
    // The five data versions are joined by dots; if every one falls back, the value is
    // "6.6.6.6.5".
    wsprintfW(data, u"%s.%s.%s.%s.%s", Part("Basic", u"6"), Part("UISetup", u"6"), Part("Localize", u"6"),
              Part("Command", u"6"), Part("Constraint", u"5"));
    const struct {
        const char* key;
        const WCHAR* value;
    } rows[] = {{"Version_Core", kCoreVersion}, {"Version_Sub", kSubVersion}, {"Version_ZPD", data}};
    int longest = 0;
    bool first = true;
    for (const auto& row : rows) {
        const WCHAR* label = EntryText(table, row.key);
        if (!label) continue;
        if (lstrlenW(label) > longest) longest = static_cast<int>(lstrlenW(label));
        // The separator goes before every written row but the first, so a row skipped for want of
        // a label leaves no blank line.
        if (!first) Append(out, static_cast<size_t>(capacity), u"\r\n");
        first = false;
        Append(out, static_cast<size_t>(capacity), label);
        Append(out, static_cast<size_t>(capacity), u"\t: ");
        Append(out, static_cast<size_t>(capacity), row.value);
    }
    return longest;
}

// The order matters: tab tooltips are set even if the hook then claims WM_INITDIALOG, while the
// start-up checks and Init run only if it does not.
DRVEXPORT INT_PTR WINAPI Prc_DocVersionProc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_INITDIALOG) SetPropertyTabTooltips(page);
    INT_PTR hooked = 0;
    if (Hooked(106, page, message, wp, lp, &hooked)) return hooked;
    if (message == WM_INITDIALOG) FirstPageInitChecks(page, PageOf(lp));
    switch (message) {
        case WM_INITDIALOG: Init(page, lp, "Property_Version"); return 0;
        case WM_PAINT: Paint(page); return 1;
        case WM_NOTIFY: {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
            if (hdr && hdr->code == PSN_HELP)
                ShowDriverHelp(page, HELP_CONTEXT, 9000);
            else if (hdr && hdr->code == PSN_SETACTIVE)
                FocusSheetTabs(page);
            return 0;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return Help(message, wp, lp, kPageHelp);
        default: return 0;
    }
}

// Uses the same Init and Paint as the page, with its own hook id, text table and help pairs. It
// ends itself through EndDialog, with IDCANCEL only for the cancel command.
INT_PTR CALLBACK VersionDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (Hooked(186, dlg, message, wp, lp, &hooked)) return hooked;
    switch (message) {
        case WM_INITDIALOG: Init(dlg, lp, "Dlg_VersionInfo"); return 0;
        case WM_PAINT: Paint(dlg); return 1;
        case WM_HELP:
        case WM_CONTEXTMENU: return Help(message, wp, lp, kPopupHelp);
        case WM_COMMAND:
            switch (LOWORD(wp)) {
                case IDOK:
                case IDC_SHEET_VERSION_INFO_CLOSE: EndDialog(dlg, IDOK); return 1;
                case IDCANCEL: EndDialog(dlg, IDCANCEL); return 1;
                default: return 0;
            }
        default: return 0;
    }
}
