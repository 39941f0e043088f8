// The session accessors: from a page parameter (the property-sheet page record whose lParam is the
// sheet session) to the parts of the session, with the values a page without a session gets; the
// session's defaults; the locale paper; the display-text tables applied to dialogs; and the printer
// and system helpers every page shares.
#include "settings_records.h"
#include <cstring>

#include "device_options.h"
#include "dproc_exports.h"
#include "base/devmode_merge.h"
#include "base/disp_strings.h"
#include "base/locale_paper.h"
#include "base/paper_sizes.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "base/sheet_layout_rules.h"
#include "base/text_compare.h"
#include "model_data.h"
#include "proc_state.h"
#include "sheet_session.h"
#include "texts/ui_texts.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "win/user.h"
#include "zpd_reader.h"
#include "ids/basics_ids.h"

namespace {

// A sheet of the user-interface core (first byte 0) or a context a host built for the pages (1 or 2)
// is read; a popup's own context (another kind) has none of the sheet's parts.
// Const as the page parameter is.
template <class Page>
auto CoreSession(Page* pageParam) -> decltype(SessionOf(pageParam)) {
    // The kind is read as the session's very first byte, so whatever is stored there must stay at
    // the front of the structure.
    auto* s = SessionOf(pageParam);
    return s && reinterpret_cast<const BYTE*>(s)[0] <= 2 ? s : nullptr;
}

// The controls of the dialog templates that never take the keyboard focus.
constexpr LONG kNoTabStopIds[] = {IDC_BASICS_ZOOM_ICON,
                                  IDC_BASICS_IN_TRAY_ICON,
                                  IDC_BASICS_MEDIA_TYPE_ICON,
                                  IDC_BASICS_OUTPUT_METHOD_ICON,
                                  IDC_BASICS_AUTHENTICATION_SETTING_ICON,
                                  2260,
                                  IDC_BASICS_COLLATE_ICON,
                                  -1};

void SetEntryText(HWND target, const DispStringEntry& e) {
    // An entry's text may fill its field without a terminator; the extra zeroed character ends it.
    WCHAR text[DISP_STRING_CHARS + 1] = {};
    std::memcpy(text, e.szText, sizeof e.szText);
    SetWindowTextW(target, text);
}

// Printer information of a level in a heap block; null when it cannot be had.
BYTE* PrinterInfo(HANDLE h, DWORD level) {
    // The first call has no buffer and just reports the size needed. The second can still fail,
    // for instance if the data grew in between, and then the block is freed here. On success the
    // caller owns it and releases it with FreeInfo.
    DWORD needed = 0;
    if (!h) return nullptr;
    GetPrinterW(h, level, nullptr, 0, &needed);
    if (needed == 0) return nullptr;
    auto* buffer = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, needed));
    if (buffer && GetPrinterW(h, level, buffer, needed, &needed)) return buffer;
    if (buffer) HeapFree(GetProcessHeap(), 0, buffer);
    return nullptr;
}
void FreeInfo(BYTE* p) {
    if (p) HeapFree(GetProcessHeap(), 0, p);
}

// "Software\<vendor>\<driver>\<printer>" of the per-user settings; 0 when a part is missing.
BOOL ExcelJobCtrlKey(HANDLE h, WCHAR (&path)[1024]) {
    WCHAR printer[MAX_PATH] = {}, driver[MAX_PATH] = {};
    if (!GetPrinterName(h, printer, MAX_PATH) || !GetDriverName(h, driver)) return FALSE;
    // A connected printer's name starts with backslashes, which would leave empty levels in the
    // key path. Inner ones stay, so \\server\printer ends up as the two levels server\printer.
    const WCHAR* name = printer;
    while (*name == u'\\') ++name;
    return wnsprintfW(path, 1024, u"Software\\%s\\%s\\%s", ProcVendorKeyName(), driver, name) > 0;
}

// A format for two unsigned numbers: at most two conversions, each of a number ("%u", "%d", "%x",
// "%lu" with flags and width), and "%%". Anything else (a text conversion) is not used as a format.
bool IsNumberFormat(const WCHAR* f) {
    int conversions = 0;
    for (; *f; ++f) {
        if (*f != u'%') continue;
        ++f;
        // "%%" prints a percent sign and uses up no argument, so it is not counted.
        if (*f == u'%') continue;
        while (*f == u'-' || *f == u'+' || *f == u'0' || *f == u' ' || *f == u'#') ++f;
        while (*f >= u'0' && *f <= u'9') ++f;
        // One "l" is accepted. In "%llu" the second one fails the letter test below.
        if (*f == u'l') ++f;
        // A lone "%" at the end of the text also stops here, on the terminator, before the loop
        // could step past it.
        if (*f != u'u' && *f != u'd' && *f != u'i' && *f != u'x' && *f != u'X') return false;
        // The caller passes two numbers; a third conversion would read an argument that is not
        // there.
        if (++conversions > 2) return false;
    }
    return true;
}

}  // namespace

// ---- accessors ----

const SheetSession* SessionOf(const SheetPage* pageParam) { return pageParam ? pageParam->pSession : nullptr; }
SheetSession* SessionOf(SheetPage* pageParam) { return pageParam ? pageParam->pSession : nullptr; }

OEMDEV* GetDocSettings(SheetPage* pageParam) {
    const SheetSession* s = CoreSession(pageParam);
    // The result points into the session's own DEVMODE, so writes through it change the live
    // settings.
    return s && s->pDevMode ? &s->pDevMode->OEMDev : nullptr;
}

// A page without a session gets INVALID_HANDLE_VALUE, not null, so a null test alone does not
// catch that case.
HANDLE GetSessionPrinter(const SheetPage* pageParam) {
    const SheetSession* s = CoreSession(pageParam);
    return s ? s->hPrinter : INVALID_HANDLE_VALUE;
}

DWORD GetSessionFlags(const SheetPage*) { return 0; }

// Without a session the answer is 1, so such a page is treated as allowed to make changes.
LONG HasChangePermission(const SheetPage* pageParam) {
    const SheetSession* s = CoreSession(pageParam);
    return s ? s->nPermission : 1;
}

// Passes on the permission value as it is; no flag of its own is tested.
LONG IsSessionFlag1Clear(const SheetPage* pageParam) { return HasChangePermission(pageParam); }

DriverDevMode* GetSessionPageData(SheetPage* pageParam) {
    const SheetSession* s = CoreSession(pageParam);
    return s ? s->pDevMode : nullptr;
}

DWORD IsSessionTracking(const SheetPage* pageParam) {
    const SheetSession* s = CoreSession(pageParam);
    return s ? s->dwChangeReport : 0;
}

// Raw bytes inside the session, read and written at fixed offsets by GetSheetExcelJobCtrl and
// SetSheetExcelJobCtrl. The pointer lasts as long as the session.
BYTE* GetSessionWorkArea(SheetPage* pageParam) {
    SheetSession* s = CoreSession(pageParam);
    return s ? s->PageContext : nullptr;
}

OEMDEV* GetSavedDocSettings(SheetPage* pageParam) {
    SheetSession* s = CoreSession(pageParam);
    return s ? &s->SavedOemDev : nullptr;
}

DEVOPTION* GetDevOption(SheetPage* pageParam) {
    const SheetSession* s = CoreSession(pageParam);
    if (!s || !s->pDevMode) return nullptr;
    // The session's DEVMODE is taken as the start of a larger DevModeWork block, so it must have
    // been allocated with the extension behind it.
    return &reinterpret_cast<DevModeWork*>(s->pDevMode)->DevModeExt.DevOption;
}

BOOL IsDocumentSheet(const SheetPage* pageParam) {
    const SheetSession* s = CoreSession(pageParam);
    // A page without a session counts as belonging to a document sheet.
    return !s || s->nSheetMode == SHEET_MODE_DOCUMENT || s->nSheetMode == SHEET_MODE_ADVANCED_DOCUMENT;
}

// ---- the session's defaults ----

OEMDEV* GetDefaultSettings(const ModelData* model, SheetPage* pageParam) {
    WCHAR path[MAX_PATH] = {};
    ZpdFile* file = nullptr;
    // The file name has 12 characters, and the strict comparison leaves room for the terminator.
    // It is appended without a separator, so the folder has to end with one.
    if (ProcModuleFolder(path) && lstrlenW(path) + 12 < MAX_PATH) {
        lstrcatW(path, u"ZELTOR_D.ZPD");
        file = ZpdOpen(path);
    }
    SheetSession* s = CoreSession(pageParam);
    if (!s) {
        if (file) ZpdClose(file);
        return nullptr;
    }
    OEMDEV* record = &s->DefaultOemDev;
    // Defaults stored for the printer win and are used as read. Otherwise the order matters: the
    // built-in record is copied whole, then the locale paper is put over it, then the mono
    // defaults. Each call refills the same session record, so an earlier result changes with it.
    if (!ReadDefaultOEMDev(s->hPrinter, record)) {
        std::memcpy(record, ProcBuiltInOemDev(), sizeof(OEMDEV));
        if (file) SetLocaleDefaultPaper(model, record, file);
        if (IsMonoDriver(s->hPrinter, nullptr)) SetMonoDefaults(record);
    }
    if (file) ZpdClose(file);
    return record;
}

DEVOPTION* ReadDefaultDevOption(SheetPage* pageParam) {
    SheetSession* s = CoreSession(pageParam);
    if (!s) return nullptr;
    // Read into a local first: a failed read, or a record of another length, must not leave the
    // session's copy half filled. In both cases the built-in options are used.
    DEVOPTION staging;
    DWORD type = 0, needed = 0;
    WCHAR name[] = u"DefaultDevOption";
    if (s->hPrinter &&
        GetPrinterDataW(s->hPrinter, name, &type, reinterpret_cast<LPBYTE>(&staging), sizeof staging, &needed) ==
            ERROR_SUCCESS &&
        needed == sizeof staging)
        std::memcpy(&s->DefaultDevOption, &staging, sizeof staging);
    else
        std::memcpy(&s->DefaultDevOption, ProcBuiltInDevOption(), sizeof(DEVOPTION));
    return &s->DefaultDevOption;
}

// ---- the locale paper ----

LONG GetUserCountryCode() {
    // LOCALE_ICOUNTRY delivers the country code as decimal text, so "49" becomes 49. A failure
    // gives 0.
    WCHAR text[16] = {};
    if (GetLocaleInfoW(GetUserDefaultLCID(), LOCALE_ICOUNTRY, text, 16) <= 0) return 0;
    return _wtoi(text);
}

LONG GetDataFileDefaultPaperCode(ZpdFile* file) {
    if (!file) return -1;
    const DWORD entry = ZpdFindRecord(file, "PaperSize");
    ZpdListHeader header;
    LONG code = 0;
    // Offsets of 0 mean that the record or its default item is absent. The paper code lies 16
    // bytes into the default item, and a code of 0 or less is reported as -1 like any other
    // failure.
    if (!entry || !ZpdReadListHeader(file, entry + ZPD_LIST_HEADER_DELTA, &header) || !header.defaultItem ||
        !ZpdRead4(file, header.defaultItem + 16, &code))
        return -1;
    return code > 0 ? code : -1;
}

// Picks the first paper whose country list holds the user's country, and otherwise the data file's
// default. For example, a user with country 49 gets the first row listing 49. The answer is a
// name, which SetLocaleDefaultPaper looks up again.
BOOL GetLocaleDefaultPaperName(const ModelData* model, ZpdFile* file, CHAR (&name)[32]) {
    std::memset(name, 0, sizeof name);
    if (!model || !model->pPaperSize) return FALSE;
    const LONG country = GetUserCountryCode();
    LONG code = -1;
    // The inner break leaves just the country loop; the test on code is what ends the search over
    // the rows. A country of 0 matches nothing, because 0 ends each list.
    for (const PaperSizeRecord* row = model->pPaperSize; row->szName[0] && code < 0; ++row)
        for (DWORD c = 0; c < 47 && row->Countries[c] != 0; ++c)
            if (static_cast<LONG>(row->Countries[c]) == country) {
                code = row->nValue;
                break;
            }
    if (code < 0) code = GetDataFileDefaultPaperCode(file);
    if (code < 0) return FALSE;
    // The data file may name a code this model's table lacks; then there is no locale paper.
    const PaperSizeRecord* row = FindPaperEntry(model, code);
    if (!row) return FALSE;
    std::memcpy(name, row->szName, sizeof name);
    name[31] = 0;
    return name[0] != 0;
}

// Sets paper, margins, user sizes and units together, so they agree. If no locale paper is found,
// the paper already in the record is kept and the rest is still derived from it, so the record
// must hold a valid size beforehand. Returns the resulting code.
LONG SetLocaleDefaultPaper(const ModelData* model, OEMDEV* o, ZpdFile* file, TabPaper* tabDefault) {
    if (!o) return 0;
    CHAR name[32];
    if (GetLocaleDefaultPaperName(model, file, name)) {
        for (const PaperSizeRecord* row = model->pPaperSize; row->szName[0]; ++row) {
            if (std::strncmp(row->szName, name, 32) != 0) continue;
            o->nPaperSize = static_cast<SHORT>(row->nValue);
            o->sizPaper.cx = static_cast<SHORT>(row->nWidth);
            o->sizPaper.cy = static_cast<SHORT>(row->nLength);
            o->rcMargin.left = static_cast<SHORT>(row->Margins[0]);
            o->rcMargin.top = static_cast<SHORT>(row->Margins[1]);
            o->rcMargin.right = static_cast<SHORT>(row->Margins[2]);
            o->rcMargin.bottom = static_cast<SHORT>(row->Margins[3]);
            break;
        }
    }
    // Must follow the paper choice above: the user sizes start out equal to the chosen paper.
    o->sizInUserDefPaperMM = o->sizPaper;
    o->sizOutUserDefPaperMM = o->sizPaper;
    // The inch fields hold thousandths when the model has a FigureType, and hundredths otherwise.
    const LONG k = model && model->FigureType ? 1000 : 100;
    const LONG w = o->sizPaper.cx, l = o->sizPaper.cy;
    // 254 units of 0.1 mm make ten inches... in hundredths that is 1000, so the division by 254
    // turns 0.1 mm times k into the inch unit. Adding 127, half of 254, rounds to the nearest:
    // 2100 gives 8268 with k = 1000 and 827 with k = 100.
    o->sizInUserDefPaperIN.cx = (w * k + 127) / 254;
    o->sizInUserDefPaperIN.cy = (l * k + 127) / 254;
    o->sizOutUserDefPaperIN = o->sizInUserDefPaperIN;
    const BYTE us = IsUSMeasureLocale() ? 1 : 0;
    o->byUnitInUserDefPaper = us;
    o->byUnitOutUserDefPaper = us;
    o->byBindingUnit = us;
    o->byImageShiftUnit = us;
    // Just the code is handed over; SetTabPaperDefault must run afterwards to fill in the matching
    // size and tab values.
    if (tabDefault) tabDefault->nPaperSize = o->nPaperSize;
    return o->nPaperSize;
}

// The complete fallback: code 9 with its 2100 x 2970 sheet. The values follow the field order of
// TabPaper, so both have to change together.
const TabPaper kBuiltInTabPaper = {9, {2100, 2970}, 1860, 5, 34, 34, 10, 0};

// Expects the wanted code in nPaperSize and rewrites the whole record from the row for that code,
// so size, tab offset and spacing belong to the same paper.
void SetTabPaperDefault(const ModelData* model, TabPaper* tab) {
    if (!tab) return;
    const TabPaperSizeRecord* found = nullptr;
    if (model && model->pTabPaperPaperSize)
        for (const TabPaperSizeRecord* row = model->pTabPaperPaperSize; row->szName[0]; ++row)
            if (row->nValue == tab->nPaperSize) {
                found = row;
                break;
            }
    // A code the list lacks would leave the default naming a paper its sheet size is not.
    if (!found) {
        *tab = kBuiltInTabPaper;
        return;
    }
    tab->nPaperSize = found->nValue;
    tab->sizPaper.cx = found->nWidth;
    tab->sizPaper.cy = found->nLength;
    tab->ofsHorzTab = found->nTabOffset;
    tab->nNumberOfTab = 5;
    tab->nTextPosition = 0;
    // Code 1 gets tighter spacing: 15 above and below with a gap of 5, against 34 and 10 for the
    // other papers.
    const bool letter = found->nValue == 1;
    tab->nSpaceAbove = letter ? 15 : 34;
    tab->nSpaceBelow = letter ? 15 : 34;
    tab->nGap = letter ? 5 : 10;
}

TabPaper BuildTabPaperDefault(const ModelData* model, const OEMDEV* builtIn, ZpdFile* file) {
    TabPaper tab = kBuiltInTabPaper;
    if (builtIn) {
        // SetLocaleDefaultPaper writes into the record it is given, so it works on a copy and the
        // built-in settings stay unchanged. Just the code it leaves in tab is used.
        OEMDEV scratch;
        std::memcpy(&scratch, builtIn, sizeof scratch);
        SetLocaleDefaultPaper(model, &scratch, file, &tab);
    }
    SetTabPaperDefault(model, &tab);
    return tab;
}

// Without the data file the settings stay as they are, even where the country alone would have
// picked a paper.
void ApplyLocaleDefaultPaper(const ModelData* model, OEMDEV* o) {
    WCHAR path[MAX_PATH] = {};
    if (!o || !ProcModuleFolder(path) || lstrlenW(path) + 12 >= MAX_PATH) return;
    lstrcatW(path, u"ZELTOR_D.ZPD");
    if (ZpdFile* file = ZpdOpen(path)) {
        SetLocaleDefaultPaper(model, o, file);
        ZpdClose(file);
    }
}

// ---- display texts ----

DRVEXPORT BOOL WINAPI ReplaceDlgDispString(HWND hDlg, const DispStringEntry* pTable) {
    if (!hDlg || !pTable) return TRUE;
    // The table ends at the entry whose first id is 0.
    for (DWORD i = 0; pTable[i].nIds[0] != 0; ++i) {
        const DispStringEntry& e = pTable[i];
        // An empty text means no replacement, so the dialog keeps its own wording.
        if (!e.szText[0]) continue;
        for (int k = 0; k < DISP_STRING_IDS && e.nIds[k] != 0; ++k) {
            // -1 marks an unused slot, which is skipped; 0 ends the id list.
            if (e.nIds[k] == -1) continue;
            // The first entry is the dialog's own title, whatever id it carries. Later entries
            // name controls, and one that this dialog lacks is passed over.
            if (i == 0)
                SetEntryText(hDlg, e);
            else if (HWND item = GetDlgItem(hDlg, e.nIds[k]))
                SetEntryText(item, e);
        }
    }
    return TRUE;
}

BOOL ApplyCmnItemDispStrings(HWND hDlg, const DispStringEntry* pTable) {
    if (!hDlg) return TRUE;
    // Done before the table is looked at, so the icons lose their tab stop even on a page without
    // replacement texts.
    for (const LONG* id = kNoTabStopIds; *id != -1; ++id)
        if (HWND item = GetDlgItem(hDlg, *id))
            SetWindowLongPtrW(item, GWL_STYLE, GetWindowLongPtrW(item, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_TABSTOP));
    if (!pTable) return TRUE;
    // Unlike in ReplaceDlgDispString, entry 0 is looked up as a control here, so the dialog's
    // title is left alone.
    for (DWORD i = 0; pTable[i].nIds[0] != 0; ++i) {
        if (i >= 1 && i <= 5) continue;  // the preview pane labels its other views itself
        const DispStringEntry& e = pTable[i];
        if (!e.szText[0]) continue;
        for (int k = 0; k < DISP_STRING_IDS && e.nIds[k] != 0; ++k)
            if (e.nIds[k] != -1)
                if (HWND item = GetDlgItem(hDlg, e.nIds[k])) SetEntryText(item, e);
    }
    return TRUE;
}

DRVEXPORT BOOL WINAPI ReplaceDlgDispStringCmnItem(HWND hDlg, const DispStringEntry* pTable) {
    ApplyCmnItemDispStrings(hDlg, pTable);
    return TRUE;
}

// The control's present text serves as the format: "%u - %u" with 1 and 99 becomes "1 - 99". The
// result replaces the format, so a second call finds no conversions and the old numbers stay,
// unless the format text is put back first.
void FormatDlgItemRange(HWND hDlg, int id, DWORD first, DWORD second) {
    HWND item = GetDlgItem(hDlg, id);
    if (!item) return;
    WCHAR format[64] = {};
    GetWindowTextW(item, format, 64);
    // The format comes from a window's text, and a text conversion would take a number for a
    // pointer. Such a text is left on the control unformatted.
    if (!IsNumberFormat(format)) return;
    WCHAR text[1024] = {};
    wnsprintfW(text, 1024, format, first, second);
    SetWindowTextW(item, text);
}

BOOL ShowWarningBox(HWND hOwner, DWORD captionEntry, DWORD textEntry) {
    // A pool set by a test stands in for the start-up's pool.
    const WCHAR* pool = ProcMessagePool(POOL_MESSAGE);
    // Checked before an entry number is turned into an offset into the pool.
    if (captionEntry >= MESSAGE_POOL_ENTRIES || textEntry >= MESSAGE_POOL_ENTRIES) return FALSE;
    // The pool keeps the file's texts; a backslash and "n" in them reads as a space and a line feed.
    auto read = [&](DWORD entry, WCHAR(&out)[MESSAGE_POOL_CHARS + 1]) -> DWORD {
        if (!pool) return GetPoolText(POOL_MESSAGE, entry, out, MESSAGE_POOL_CHARS + 1);
        // Entries have a fixed width and may fill it without a terminator, so the length is
        // counted up to that width.
        const WCHAR* text = pool + static_cast<size_t>(entry) * MESSAGE_POOL_CHARS;
        DWORD n = 0;
        while (n < MESSAGE_POOL_CHARS && text[n]) ++n;
        for (DWORD i = 0; i < n; ++i) out[i] = text[i];
        out[n] = 0;
        // Two characters are replaced by two, so the length stays the same: A, backslash, n, B
        // becomes A, space, line feed, B.
        for (DWORD i = 0; i + 1 < n; ++i)
            if (out[i] == u'\\' && out[i + 1] == u'n') {
                out[i] = u' ';
                out[i + 1] = u'\n';
            }
        return n;
    };
    WCHAR caption[MESSAGE_POOL_CHARS + 1], text[MESSAGE_POOL_CHARS + 1];
    // A box needs both its caption and its text. FALSE tells the caller that nothing was shown.
    if (read(captionEntry, caption) == 0 || read(textEntry, text) == 0) return FALSE;
    MessageBoxW(hOwner, text, caption, MB_OK | MB_ICONWARNING);
    return TRUE;
}

// ---- printer and system helpers ----

BOOL GetPrinterName(HANDLE h, WCHAR* buffer, DWORD cch) {
    if (!buffer || cch == 0) return FALSE;
    BYTE* info = PrinterInfo(h, 1);
    if (!info) return FALSE;
    // pName points into the information block, so the name is copied out before the block is
    // freed.
    CopyWide(buffer, reinterpret_cast<const PRINTER_INFO_1W*>(info)->pName, cch);
    FreeInfo(info);
    return TRUE;
}

BOOL GetDriverName(HANDLE h, WCHAR (&buffer)[MAX_PATH]) {
    // Cleared first, so the buffer holds an empty string on failure.
    std::memset(buffer, 0, sizeof buffer);
    DWORD needed = 0;
    if (!h) return FALSE;
    GetPrinterDriverW(h, nullptr, 1, nullptr, 0, &needed);
    // An answer smaller than the structure itself cannot hold a driver name.
    if (needed < sizeof(DRIVER_INFO_1W)) return FALSE;
    auto* info = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, needed));
    BOOL ok = info && GetPrinterDriverW(h, nullptr, 1, info, needed, &needed);
    if (ok) CopyWide(buffer, reinterpret_cast<const DRIVER_INFO_1W*>(info)->pName, MAX_PATH);
    if (info) HeapFree(GetProcessHeap(), 0, info);
    return ok;
}

// Decides by absence: a local printer has a key of its own under the machine's Printers key, a
// connection does not.
BOOL IsPrinterConnection(HANDLE h) {
    BYTE* info = PrinterInfo(h, 2);
    if (!info) return FALSE;
    WCHAR name[MAX_PATH] = {};
    CopyWide(name, reinterpret_cast<const PRINTER_INFO_2W*>(info)->pPrinterName, MAX_PATH);
    FreeInfo(info);
    // A backslash would split the key path into levels, so commas take its place: \\srv\lp is
    // looked up as ",,srv,lp".
    for (WCHAR& c : name)
        if (c == u'\\') c = u',';
    WCHAR path[1024];
    if (wnsprintfW(path, 1024, u"System\\CurrentControlSet\\Control\\Print\\Printers\\%s", name) <= 0) return FALSE;
    HKEY key = nullptr;
    const LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key);
    if (rc == ERROR_SUCCESS) RegCloseKey(key);
    // Just a missing key means a connection. Any other error, such as denied access, gives FALSE.
    return rc == ERROR_FILE_NOT_FOUND;
}

// FALSE also stands for a printer whose information cannot be read.
BOOL IsRawOnlyPrinter(HANDLE h) {
    BYTE* info = PrinterInfo(h, 2);
    if (!info) return FALSE;
    const BOOL raw = (reinterpret_cast<const PRINTER_INFO_2W*>(info)->Attributes & PRINTER_ATTRIBUTE_RAW_ONLY) != 0;
    FreeInfo(info);
    return raw;
}

LONG ReadExcelJobCtrl(const ModelData* model, HANDLE h) {
    const LONG fallback = model ? model->ExcelJobCtrlDefault : 0;
    WCHAR path[1024];
    if (!ExcelJobCtrlKey(h, path)) return fallback;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return fallback;
    // The stored value counts if it is a REG_DWORD of full length; a value of another type or size
    // gives the model's default, as a missing one does.
    DWORD value = 0, type = 0, size = sizeof value;
    const LONG rc = RegQueryValueExW(key, u"ExcelJobCtrl", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? static_cast<LONG>(value) : fallback;
}

LONG GetSheetExcelJobCtrl(const BYTE* workArea) {
    LONG value = 0;
    // Copied byte by byte, as the offset into the work area need not suit a LONG. Without a work
    // area the value reads as 0.
    if (workArea) std::memcpy(&value, workArea + PAGE_CONTEXT_EXCEL_JOB_CTRL, sizeof value);
    return value;
}

void SetSheetExcelJobCtrl(BYTE* workArea, LONG value) {
    if (workArea) std::memcpy(workArea + PAGE_CONTEXT_EXCEL_JOB_CTRL, &value, sizeof value);
}

// Writes to the key ReadExcelJobCtrl reads, since both build the path with ExcelJobCtrlKey. The
// key is opened but not created, so FALSE is returned when it does not exist yet.
BOOL WriteExcelJobCtrl(HANDLE h, DWORD value) {
    WCHAR path[1024];
    if (!ExcelJobCtrlKey(h, path)) return FALSE;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return FALSE;
    const LONG rc =
        RegSetValueExW(key, u"ExcelJobCtrl", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

LONG GetOSVersionKind() {
    OSVERSIONINFOW v = {};
    // GetVersionExW fails unless the structure's size is filled in beforehand.
    v.dwOSVersionInfoSize = sizeof v;
    if (!GetVersionExW(&v)) return -1;
    if (v.dwMajorVersion == 4) return v.dwPlatformId == VER_PLATFORM_WIN32_NT ? 0 : -1;
    // Maps 5.0, 5.1 and 5.2 to 1, 2 and 3. Later versions share the value 4, NT 4 gives 0, and
    // anything else gives -1.
    if (v.dwMajorVersion == 5) return v.dwMinorVersion <= 2 ? static_cast<LONG>(v.dwMinorVersion) + 1 : 4;
    return v.dwMajorVersion > 5 ? 4 : -1;
}
