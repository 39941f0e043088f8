// Page services that reach outside the dialog: the help call, the device address and the SNMP
// community of the printer, the shared overlay folder state, the machine's printable width, the
// numbering and slider texts, the hit tests of context help and the tiling walk of the watermark
// sample.
#include <cstdlib>
#include <cstring>

#include "device_options.h"
#include "base/device_option_values.h"
#include "base/disp_strings.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"
#include "constraints/constraint_work_area.h"
#include "framework/framework.h"
#include "framework/page_param.h"
#include "framework/text_rules.h"
#include "framework/work_area.h"
#include "model_data.h"
#include "password_codec.h"
#include "port_address.h"
#include "proc_state.h"
#include "sheet_session.h"
#include "startup/standins.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/commctrl.h"
#include "win/files.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/device_configure_ids.h"
#include "ids/mytab_ids.h"
#include "ids/paper_dialogs_ids.h"

namespace {

// The help file beside the library; 0 when its path cannot be made or the file is not there.
bool HelpFile(const WCHAR* name, WCHAR (&path)[MAX_PATH]) {
    WCHAR folder[MAX_PATH] = {};
    // The name is appended directly, so the folder text must already end with its separator. The
    // sum must stay below MAX_PATH to leave room for the terminator.
    if (!ProcModuleFolder(folder) || lstrlenW(folder) + lstrlenW(name) >= MAX_PATH) return false;
    lstrcpyW(path, folder);
    lstrcatW(path, name);
    return true;
}

bool FileReadable(const WCHAR* path) {
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

// Only the letters a to z are folded, and there is no test for a terminator, so n must not exceed
// the length of either text.
bool SameAnsiNoCase(const CHAR* a, const CHAR* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        CHAR x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<CHAR>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<CHAR>(y - 32);
        if (x != y) return false;
    }
    return true;
}

void Wipe(void* p, size_t n) {
    // Writing through a volatile pointer keeps the compiler from dropping the stores to a buffer
    // that is not read again.
    volatile BYTE* b = static_cast<volatile BYTE*>(p);
    while (n--) *b++ = 0;
}

}  // namespace

// ---- help ----

BOOL ShowDriverHelp(HWND window, UINT command, ULONG_PTR data) {
    // A popup without a list of its own has every text checked instead, in the diagnostic mode.
    if (command == HELP_CONTEXT && window &&
        ClipTestOnHelp(GetAncestor(window, GA_ROOT), GetSessionPrinter(OpenPopupPage())))
        return TRUE;
    OSVERSIONINFOW v;
    std::memset(&v, 0, sizeof v);
    v.dwOSVersionInfoSize = sizeof v;
    // A failed version query counts as an old system. An old system without a readable .HLP file
    // goes on to the .CHM call below, which serves HELP_CONTEXT only.
    const bool old = !GetVersionExW(&v) || v.dwPlatformId != VER_PLATFORM_WIN32_NT || v.dwMajorVersion < 6;
    WCHAR path[MAX_PATH] = {};
    if (old && HelpFile(u"ZELTOR__.HLP", path) && FileReadable(path)) {
        // A click on the caption is the dialog's own, not a control's.
        const DWORD pos = GetMessagePos();
        if (window && DefDlgProcW(window, WM_NCHITTEST, 0, static_cast<LPARAM>(pos)) == HTCAPTION) return FALSE;
        return WinHelpW(window, path, command, data);
    }
    if (command != HELP_CONTEXT || !HelpFile(u"ZELTOR__.CHM", path)) return FALSE;
    return HtmlHelpW(window, path, HH_HELP_CONTEXT, data) != nullptr;
}

// ---- device address and community ----

void UpdateDeviceAddress(HWND, SheetPage* session) {
    FrameworkWorkArea* w = FrameworkArea(session);
    const DEVOPTION* d = GetDevOption(session);
    if (!w || !d) return;
    // Mode 0 looks the address up from the printer's name and mode 2 takes the one entered by the
    // user. Any other mode leaves the stored address as it is.
    if (d->bCustomAcquisition == 0) {
        CHAR address[64] = {};
        WCHAR name[MAX_PATH] = {};
        DWORD length = 0;
        const HANDLE printer = GetSessionPrinter(session);
        const bool found = printer && printer != INVALID_HANDLE_VALUE && GetPrinterName(printer, name, MAX_PATH) &&
                           UduGetAddressForPrinterName(name, address, sizeof address, &length) &&
                           length <= sizeof address;
        // The old address is cleared before the result is looked at, so a failed lookup leaves an
        // empty address and not that of an earlier printer.
        std::memset(w->szDeviceAddress, 0, sizeof w->szDeviceAddress);
        if (found) std::memcpy(w->szDeviceAddress, address, sizeof address - 1);
    } else if (d->bCustomAcquisition == 2) {
        WCHAR entered[65] = {};
        std::memcpy(entered, d->szIPAddress, sizeof d->szIPAddress);
        CHAR address[64] = {};
        // A text that cannot be converted, for example one too long for the 64 bytes, becomes an
        // empty address.
        if (WideCharToMultiByte(CP_ACP, 0, entered, -1, address, sizeof address, nullptr, nullptr) <= 0) address[0] = 0;
        address[63] = 0;
        std::memcpy(w->szDeviceAddress, address, sizeof address);
    }
}

// The bytes are handed out as stored, still encoded; GetSnmpCommunity decodes them. The length is
// output only, so the buffer must hold SNMP_COMMUNITY_STORED_BYTES whatever the caller sets there.
BOOL ReadSNMPCommunityName(HANDLE printer, BYTE* buffer, DWORD* pLength) {
    if (pLength) *pLength = 0;
    if (!buffer || !pLength) return FALSE;
    DWORD type = 0, got = 0;
    BYTE stored[SNMP_COMMUNITY_STORED_BYTES] = {};
    const DWORD rc =
        GetPrinterDataW(printer, const_cast<LPWSTR>(u"SNMPReadCommunityName"), &type, stored, sizeof stored, &got);
    // A value with no bytes counts as a failure like a missing one, and the length then stays 0.
    // The local copy is wiped on both ways out.
    if (rc != ERROR_SUCCESS || got == 0 || got > sizeof stored) {
        Wipe(stored, sizeof stored);
        return FALSE;
    }
    std::memcpy(buffer, stored, got);
    Wipe(stored, sizeof stored);
    *pLength = got;
    return TRUE;
}

void GetSnmpCommunity(HANDLE printer, CHAR* buffer, DWORD capacity) {
    // The buffer must arrive zeroed: the copy below adds no terminator, and the first character
    // later decides whether the default community is used.
    if (!buffer || capacity == 0) return;
    BYTE decoded[SNMP_COMMUNITY_STORED_BYTES + 1] = {};
    DWORD length = 0;
    if (ReadSNMPCommunityName(printer, decoded, &length)) {
        // The decoding works in place. A result of 0, or one as long as the stored size, is
        // treated like a value that could not be read.
        const DWORD n = DecryptUIPassword(printer, decoded, length, SNMP_COMMUNITY_STORED_BYTES - 1);
        if (n > 0 && n < SNMP_COMMUNITY_STORED_BYTES) {
            // The copy is held to the community's own limit and to the buffer less one character,
            // whichever is smaller, which keeps the last zero of the buffer.
            const DWORD copy = n < SNMP_COMMUNITY_CHARS ? n : SNMP_COMMUNITY_CHARS;
            const DWORD room = capacity - 1;
            std::memcpy(buffer, decoded, copy < room ? copy : room);
        }
    }
    Wipe(decoded, sizeof decoded);
    if (buffer[0]) return;
    // Nothing stored (or nothing readable): the driver's default read community, from the model data.
    if (const CHAR* fallback = LoaderAnsiText("SnmpReadCommunity"))
        lstrcpynA(buffer, fallback, static_cast<int>(capacity));
}

BOOL IsAuthOptionSelected(HWND hDlg) {
    HWND list = GetDlgItem(hDlg, IDC_DEVICE_CONFIGURE_DEVICE_OPTION_LIST);
    const DeviceOptionRow* table = ProcDeviceOptionTable();
    if (!list || !table) return FALSE;
    const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (at < 0) return FALSE;
    // Each list line carries its option number as item data, so the row is found by number and not
    // by its position in the list.
    const LRESULT id = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    for (const DeviceOptionRow* r = table; r->szName[0]; ++r) {
        if (r->nNumber != static_cast<LONG>(id)) continue;
        return SameTextNoCase(r->szName, "DevUserAuthentication") || SameTextNoCase(r->szName, "DevAccountTrack");
    }
    return FALSE;
}

// ---- per-page lists, media rows and the remembered custom paper ----

BOOL HasPerPageEntries(SheetPage* session) {
    const OEMDEV* o = session ? GetDocSettings(session) : nullptr;
    return ChosenPerPageListHasEntries(o, o ? WorkAreaFields(GetSessionWorkArea(session)) : nullptr);
}

MediaWorkArea* GetSessionMediaArea(SheetPage* session) {
    FrameworkWorkArea* w = FrameworkArea(session);
    return w ? &w->Media : nullptr;
}

void NoteRememberedListLine(SheetPage* session, LONG line) {
    if (FrameworkWorkArea* w = FrameworkArea(session)) w->nRememberedListLine = line >= 0 ? line + 1 : 0;
}

LONG_PTR GetRememberedListData(HWND hDlg) {
    HWND list = hDlg ? GetDlgItem(hDlg, IDC_PAPER_DIALOGS_CUSTOM_PAPER_LIST_LIST) : nullptr;
    const FrameworkWorkArea* w = list ? FrameworkArea(PageOf(hDlg)) : nullptr;
    if (!w || w->nRememberedListLine <= 0) return 0;
    // This takes back the one added by NoteRememberedListLine. A line that is no longer in the
    // list gives LB_ERR, which is returned as 0 like a line never noted.
    const LRESULT data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(w->nRememberedListLine - 1), 0);
    return data == LB_ERR ? 0 : static_cast<LONG_PTR>(data);
}

// ---- the shared overlay folder and the machine ----

void CheckSharedFolder(DEVOPTION* d) {
    if (!d) return;
    // The state is reset first, so every early return below, and a folder that does not exist,
    // ends as 0.
    d->dwOverlaySharedKind = 0;
    const ModelData* model = ProcModel();
    if (!model || !model->Overlay_Shared || !d->nOverlayShared) return;
    WCHAR folder[261] = {};
    std::memcpy(folder, d->szOverlaySharedPath, sizeof d->szOverlaySharedPath);
    if (!folder[0]) return;
    // The folder tests may wait on the network, so the wait cursor covers them. Writing is tried
    // first, as a writable folder needs no second test.
    WaitCursor wait;
    wait.Begin();
    if (IsFolderWritable(folder))
        d->dwOverlaySharedKind = SHARED_FOLDER_WRITABLE;
    else if (FolderExists(folder))
        d->dwOverlaySharedKind = SHARED_FOLDER_READ_ONLY;
    wait.End();
}

void ReadMachineWidth(const DEVOPTION* d) {
    // The width is written into the shared model, hence the cast. When no machine or no entry
    // matches, the model keeps the width it had.
    auto* model = const_cast<ModelData*>(ProcModel());
    if (!d || !model || !model->pMachineInfo) return;
    const OptionItem* machine = SelectedDeviceOptionValue(ProcDeviceOptionTable(), d, "OpMachine", true);
    if (!machine || !machine->szName[0]) return;
    const size_t nameLength = strnlen(machine->szName, sizeof machine->szName);
    for (LONG g = 0; g < model->MachineInfoCount; ++g) {
        const MachineInfoGroup& group = model->pMachineInfo[g];
        const size_t groupLength = strnlen(group.szName, sizeof group.szName);
        // Names are compared over the shorter length, so "AB" matches both "AB" and "ABC". As the
        // first match decides, the order of the groups matters.
        const size_t n = nameLength < groupLength ? nameLength : groupLength;
        // An empty group name would match every machine over zero characters, so it is skipped.
        if (n == 0 || !SameAnsiNoCase(group.szName, machine->szName, n)) continue;
        for (DWORD e = 0; group.pEntries && e < group.dwCount && group.pEntries[e].szName[0]; ++e) {
            const MachineInfoEntry& entry = group.pEntries[e];
            // The 14 characters are exactly "PrintableWidth", so an entry whose name goes on after
            // that is accepted as well.
            if (std::strncmp(entry.szName, "PrintableWidth", 14) != 0) continue;
            CHAR value[129] = {};
            std::memcpy(value, entry.szValue, sizeof entry.szValue);
            // A value that does not start with a number gives 0.
            model->PrintableWidth = std::atol(value);
            return;
        }
        return;  // the first matching machine decides
    }
}

// ---- texts ----

void FormatNumberingText(const OEMDEV* o, WCHAR* buffer) {
    // The buffer must hold 260 characters, the limit of the final copy. With start 3 and chapter
    // 2, format 2 gives "3", format 3 gives "-3-", format 4 gives "2-3" and an unknown format
    // gives "P3".
    if (!buffer) return;
    buffer[0] = 0;
    if (!o) return;
    WCHAR text[260] = {};
    const int start = o->DateTimePageNo.nPN_StartNum, chapter = o->DateTimePageNo.nPN_ChapterNum;
    switch (o->DateTimePageNo.bPN_PageNumFormat) {
        case 1: {
            const WCHAR* total = LoaderText("PageNumPreview");
            WCHAR tail[64] = {};
            // wsprintfW knows nothing of the size of its target, so the total's text is cut to 63
            // characters before it is formatted.
            if (total) lstrcpynW(tail, total, 64);
            wsprintfW(text, u"%d/%s", start, tail);
            break;
        }
        case 2: wsprintfW(text, u"%d", start); break;
        case 3: wsprintfW(text, u"-%d-", start); break;
        case 4: wsprintfW(text, u"%d-%d", chapter, start); break;
        default: wsprintfW(text, u"P%d", start); break;
    }
    lstrcpynW(buffer, text, 260);
}

void SetNumberingDlgText(HWND hDlg, SheetPage* session, int id) {
    WCHAR text[260] = {};
    FormatNumberingText(GetDocSettings(session), text);
    if (HWND control = GetDlgItem(hDlg, id)) SetWindowTextW(control, text);
}

void SetDlgTextFromTable(HWND hDlg, SheetPage*, LPCSTR key, int keyLength, const DispStringEntry* table, LONG number,
                         int id, BOOL plain) {
    if (!key || !table || keyLength <= 0) return;
    for (const DispStringEntry* e = table; e->nIds[0] != 0; ++e) {
        // Only the first keyLength characters are compared and the first such entry wins. The walk
        // ends at an entry whose first id is 0.
        if (std::strncmp(e->szKey, key, static_cast<size_t>(keyLength)) != 0) continue;
        WCHAR format[DISP_STRING_CHARS + 1] = {};
        std::memcpy(format, e->szText, sizeof e->szText);
        // An entry without a text still shows the number: 5 becomes "5" when plain is set and "+5"
        // otherwise.
        if (!format[0]) lstrcpyW(format, plain ? u"%d" : u"+%d");
        // The label is a data-file text: only conversions that take this number are filled.
        WCHAR text[64] = {};
        const FormatArg arg = {false, number, nullptr};
        FormatChecked(text, 64, format, &arg, 1);
        if (HWND control = GetDlgItem(hDlg, id)) SetWindowTextW(control, text);
        return;
    }
}

void AlignLabelToTrackbarZero(HWND hDlg, SheetPage*, int trackbarId, int labelId) {
    HWND bar = GetDlgItem(hDlg, trackbarId), label = GetDlgItem(hDlg, labelId);
    if (!bar || !label) return;
    // The thumb can only be measured where it stands, so the bar is really moved to 0 and stays
    // there. A caller that shows another value must set it after this call.
    SendMessageW(bar, TBM_SETPOS, TRUE, 0);
    RECT thumb = {}, r = {};
    SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    MapWindowPoints(bar, hDlg, reinterpret_cast<POINT*>(&thumb), 2);
    GetWindowRect(label, &r);
    MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&r), 2);
    const int width = r.right - r.left;
    // The label's middle is put under the thumb's middle. For a thumb from 100 to 110 and a label
    // 40 wide, 5 + 100 - 20 gives 85, so the label runs from 85 to 125 around 105.
    const int x = (thumb.right - thumb.left + 1) / 2 + thumb.left - (width + 1) / 2;
    MoveWindow(label, x, r.top, width, r.bottom - r.top, FALSE);
}

// ---- hit tests ----

BOOL IsPointOnListedControl(HWND hDlg, HWND window, POINT screen, const int* ids) {
    if (!ids || !window) return FALSE;
    // A click on a control is decided by its id alone. A disabled control gets no mouse input and
    // the dialog is reported instead, so in that case the rectangles of the listed controls are
    // tested against the screen point.
    if (window != hDlg) {
        const int id = GetDlgCtrlID(window);
        if (id == 0) return FALSE;
        // The list ends at the first id that is 0 or negative.
        for (const int* p = ids; *p > 0; ++p)
            if (*p == id) return TRUE;
        return FALSE;
    }
    for (const int* p = ids; *p > 0; ++p) {
        HWND control = GetDlgItem(hDlg, *p);
        RECT r = {};
        if (control && GetWindowRect(control, &r) && PtInRect(&r, screen)) return TRUE;
    }
    return FALSE;
}

HWND GetContextHelpControl(HWND hDlg, HWND window, POINT screen, SheetPage* page) {
    static const int kContextHelpIds[] = {IDC_MYTAB_VIEW_PRINTER, IDC_MYTAB_PRINTER_INFO_BT,
                                          IDC_MYTAB_DEFAULT_MEDIA_TYPE, IDC_MYTAB_ENTRY_NAME_SELECT, 0};
    // Only a hit on the dialog itself needs the search; a control that was hit directly is its own
    // answer.
    if (window != hDlg) return window;
    for (int i = 0; i < 5 && kContextHelpIds[i]; ++i) {
        HWND control = GetDlgItem(hDlg, kContextHelpIds[i]);
        RECT r = {};
        // Controls that are not available on the page are passed over, so the point can still
        // match a later one. With no match the dialog is returned.
        if (!control || !IsMyTabItemAvailable(kContextHelpIds[i], page)) continue;
        if (GetWindowRect(control, &r) && PtInRect(&r, screen)) return control;
    }
    return window;
}

// ---- the watermark sample's tiling walk ----

BOOL CanMeasureText(HDC dc, const WCHAR* text) {
    if (!text) return FALSE;
    for (const WCHAR* p = text; *p; ++p) {
        ABC abc;
        // Windows gives ABC widths only for TrueType fonts, so the call fails for a bitmap font.
        // The widths are dropped because only success counts, and an empty text passes.
        if (!GetCharABCWidthsW(dc, *p, *p, &abc)) return FALSE;
    }
    return TRUE;
}

BOOL MeasureSampleText(HDC dc, LONG, LONG, const WCHAR* text) { return CanMeasureText(dc, text); }

namespace {

// Cosine and sine of whole degrees in millionths.
void CosSinMillionths(LONG degrees, long long* c, long long* s) {
    static const long long kQuarter[91] = {
        0,      17452,  34899,  52336,  69756,  87156,  104528, 121869, 139173, 156434, 173648, 190809, 207912,
        224951, 241922, 258819, 275637, 292372, 309017, 325568, 342020, 358368, 374607, 390731, 406737, 422618,
        438371, 453990, 469472, 484810, 500000, 515038, 529919, 544639, 559193, 573576, 587785, 601815, 615661,
        629320, 642788, 656059, 669131, 681998, 694658, 707107, 719340, 731354, 743145, 754710, 766044, 777146,
        788011, 798636, 809017, 819152, 829038, 838671, 848048, 857167, 866025, 874620, 882948, 891007, 898794,
        906308, 913545, 920505, 927184, 933580, 939693, 945519, 951057, 956305, 961262, 965926, 970296, 974370,
        978148, 981627, 984808, 987688, 990268, 992546, 994522, 996195, 997564, 998630, 999391, 999848, 1000000};
    // One quarter of the circle is enough, the rest being mirrored or negated: 210 degrees reads
    // entry 30 and gives -500000. The cosine is the sine 90 degrees on, so 60 degrees reads 150,
    // again entry 30, and gives 500000.
    auto sine = [&](LONG d) -> long long {
        d %= 360;
        if (d < 0) d += 360;
        if (d <= 90) return kQuarter[d];
        if (d <= 180) return kQuarter[180 - d];
        if (d <= 270) return -kQuarter[d - 180];
        return -kQuarter[360 - d];
    };
    *s = sine(degrees);
    *c = sine(degrees + 90);
}

// This takes about a sixth and rounds a value of 0 or more to the nearest whole number: 20 gives
// 3.84, cut to 3.
LONG RoundSpacing(LONG v) { return static_cast<LONG>(0.167 * v + 0.5); }

}  // namespace

// Nothing is drawn here. The walk visits each tile position that reaches the area and asks whether
// the text can be measured there, so TRUE means that the whole sample can be laid out.
BOOL LayoutSampleText(HDC dc, LONG a, LONG b, LONG h0, LONG w0, const WCHAR* text, LONG angle, LONG kind, LONG g,
                      LONG offsetX, LONG offsetY, LONG areaWidth, LONG areaHeight) {
    long long wHalf, hHalf;
    // Kinds 2 and 3 take three quarters of a size enlarged by half of g, the others plain half: a
    // w0 of 100 with g 20 gives 82 in the first case and 50 in the second.
    if (kind == 2 || kind == 3) {
        wHalf = static_cast<long long>((w0 + g / 2) * 0.75);
        hHalf = static_cast<long long>((h0 + g / 2) * 0.75);
    } else {
        wHalf = w0 / 2;
        hHalf = h0 / 2;
    }
    // The horizontal half is never less than the vertical one, so the box to be rotated is at
    // least as wide as it is high.
    const long long m = wHalf > hHalf ? wHalf : hHalf, t = hHalf;
    long long c, s;
    CosSinMillionths(angle, &c, &s);
    // The factors are cut from millionths to ten-thousandths, which is why the corners are divided
    // by 10000. At 30 degrees they are 8660 and 5000, and the corner (-50, 20) lands on (-33, 42).
    const long long cs = c / 100, sn = s / 100;
    const long long corners[4][2] = {{-m, t}, {m, t}, {m, -t}, {-m, -t}};
    long long x[4], y[4];
    for (int i = 0; i < 4; ++i) {
        x[i] = (sn * corners[i][1] + cs * corners[i][0]) / 10000;
        y[i] = (cs * corners[i][1] - sn * corners[i][0]) / 10000;
    }
    auto dist = [](long long p, long long q) { return p > q ? p - q : q - p; };
    // Corners 0 and 2, and 1 and 3, are opposite each other, so the longer of the two distances is
    // the width of the upright box around the rotated one. The height is found likewise.
    const long long dx = dist(x[0], x[2]) > dist(x[1], x[3]) ? dist(x[0], x[2]) : dist(x[1], x[3]);
    const long long dy = dist(y[0], y[2]) > dist(y[1], y[3]) ? dist(y[0], y[2]) : dist(y[1], y[3]);
    // The pitch is that box plus the rounded spacing on both sides, so the boxes of neighbouring
    // tiles do not overlap when the spacings are not negative.
    const long long k = dx + 2 * RoundSpacing(a), h = dy + 2 * RoundSpacing(b);
    if (k <= 0 || h <= 0) return FALSE;  // no pitch: nothing can be tiled
    // The remainder is moved to 0 or below so that the first row covers the upper edge. With a
    // height of 100, a pitch of 30 and no offset, 80 % 30 is 20 and becomes -10; the rows are then
    // -10, 20, 50, 80 and 110, one of them in the middle.
    long long row = (areaHeight / 2 + h - offsetY * h / 100) % h;
    if (row > 0) row -= h;
    long long column0 = (k + offsetX * k / 100 + areaWidth / 2) % k;
    if (column0 > 0) column0 -= k;
    // A position is the middle of its tile, so the walk goes on past the edge as long as half a
    // tile still reaches in: 110 - 15 is below 100, 140 - 15 is not.
    for (; row - h / 2 < areaHeight; row += h)
        for (long long col = column0; col - k / 2 < areaWidth; col += k)
            if (!MeasureSampleText(dc, static_cast<LONG>(col), static_cast<LONG>(row), text)) return FALSE;
    return TRUE;
}
