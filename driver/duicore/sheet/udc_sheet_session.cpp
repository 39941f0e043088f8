// The sheet session: made on a private heap from the caller's header, with the work record built from
// the printer's settings, the page list (My Tab by the access context) and the titles from the model
// data, the page work area reset at the start and at the end, and freed with its heap.
#include <cstring>
#include <string>

#include "bidi_entry_points.h"
#include "udc_devmode.h"
#include "udc_module.h"
#include "udc_sheet.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/modules.h"
#include "win/strings.h"
#include "win/registry.h"
#include "win/spooler.h"

namespace {

// Builds, validates and tears down the record behind one open sheet. Creation takes a zeroed
// record from a private heap, settles printer name and sheet mode, builds the work DEVMODE and its
// saved copy, then the page list, and last resets the page work area. The order matters: the page
// list needs the printer, the mode and the device options, and it leaves the My Tab flags in the
// page context for the reset to carry over. Freeing runs the same reset with the end stage, which
// releases what lies outside the heap, and then destroys the heap.
typedef BOOL(WINAPI* SetDispStringSingleProc)(HINSTANCE, LPCSTR, LPCSTR, LPWSTR);
typedef DWORD(WINAPI* SizeofProc)();
typedef void(WINAPI* UpdateCmnDModeAreaProc)(DEVMODEW*, OEMDEV*, DEVMODEEXT*, BOOL, LPCWSTR);

// The page context is a byte array with values at fixed offsets, so values are copied in and out
// by bytes; a cast pointer could be misaligned.
template <class T>
T ReadAt(const BYTE* base, size_t offset) {
    T v{};
    std::memcpy(&v, base + offset, sizeof v);
    return v;
}
template <class T>
void WriteAt(BYTE* base, size_t offset, T v) {
    std::memcpy(base + offset, &v, sizeof v);
}

// Copies at most 259 characters and always terminates; a null input gives an empty name.
void CopyName(WCHAR (&out)[260], LPCWSTR in) {
    size_t n = 0;
    for (; in && in[n] && n < 259; ++n) out[n] = in[n];
    out[n] = 0;
}

// Asks the spooler for the name behind a handle. It answers false when the data does not fit the
// 4096-byte buffer or the name is empty.
bool PrinterName(HANDLE hPrinter, WCHAR (&out)[260]) {
    DWORD need = 0;
    GetPrinterW(hPrinter, 1, nullptr, 0, &need);
    if (!need || need > 0x10000) return false;
    BYTE buffer[0x1000];
    if (need > sizeof buffer || !GetPrinterW(hPrinter, 1, buffer, sizeof buffer, &need)) return false;
    CopyName(out, reinterpret_cast<const PRINTER_INFO_1W*>(buffer)->pName);
    return out[0] != 0;
}

// Ties a dialog template id to the thunk that serves it. The order in the tables below is the
// order of the tabs.
struct PageDef {
    DWORD id;
    DLGPROC thunk;
};
const PageDef kDocumentPages[] = {{200, UdcDocPaper1Proc},       {201, UdcDocPaper2Proc}, {202, UdcDocFinishingProc_T2},
                                  {203, UdcDocCoverPageProc_T3}, {204, UdcDocWOProc},     {205, UdcDocQualityMonoProc},
                                  {206, UdcDocOtherProc}};
const PageDef kDevicePages[] = {{207, UdcPrnDeviceOptionProc}, {208, UdcPrnSettingsProc}};

// The Windows folder: the system folder's parent.
bool WindowsFolder(WCHAR (&out)[MAX_PATH]) {
    const UINT n = GetSystemDirectoryW(out, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
    for (UINT i = n; i-- > 0;)
        if (out[i] == u'\\' || out[i] == u'/') {
            out[i] = 0;
            return i > 0;
        }
    return false;
}

}  // namespace

bool UdcIsShellUserDefaultCall(const DOCUMENTPROPERTYHEADER* doc, LONG osCode, LPCWSTR mainModule,
                               LPCWSTR windowsFolder) {
    // All of these signs must be present together, since a mode-0 call from another program means
    // an ordinary document sheet. Null for both pdmIn and pdmOut also counts as equal.
    if (!doc || osCode != 103 || (doc->fMode & (DM_ADVANCED | DM_USER_DEFAULT)) || doc->pdmIn != doc->pdmOut ||
        doc->cbOut != 0 || !mainModule || !windowsFolder)
        return false;
    std::u16string shell(windowsFolder);
    if (shell.empty()) return false;
    // A folder that is a drive root already ends in a backslash; another one is added only where
    // it is missing.
    if (shell.back() != u'\\') shell += u'\\';
    shell += u"explorer.exe";
    return lstrcmpiW(mainModule, shell.c_str()) == 0;
}

bool UdcIsValidSheetSession(const UdcSheetSession* s) {
    // One self address lies near the start of the record and the other at its very end, so an
    // overrun from either side shows. A record copied to another address fails as well.
    return s && s->pSelf == s && s->pSelf2 == s && s->dwSize == SHEET_SESSION_SIZE;
}

// Several template ids may share one title: 102, 156 and 207 all give Property_10 with
// Prop_Configure. When nothing matches, the two outputs are left as they were.
bool UdcGetPageTitleKey(DWORD id, const char** key, const char** entry) {
    static const struct {
        DWORD ids[4];
        const char* key;
        const char* entry;
    } table[] = {
        {{100, 200}, "Property_1", "Prop_Basic"},
        {{101, 201}, "Property_2", "Prop_Layout"},
        {{102, 156, 207}, "Property_10", "Prop_Configure"},
        {{104, 190, 204}, "Property_4", "Prop_WatermarksForms"},
        {{105, 196, 205, 2531}, "Property_6", "Prop_Quality"},
        {{107, 157, 208}, "Property_11", "Prop_Settings"},
        {{109, 110, 202}, "Property_12", "Prop_Finisher"},
        {{112, 113, 203, 2288}, "Property_3", "Prop_CoverPage"},
        {{161}, "Property_13", "Prop_Initialize"},
        {{187, 206}, "Property_Other", "Prop_Other"},
        {{800}, "Property_MT1", "Prop_MyTab1"},
    };
    for (const auto& row : table)
        for (DWORD candidate : row.ids)
            if (candidate && candidate == id) {
                *key = row.key;
                *entry = row.entry;
                return true;
            }
    return false;
}

// A printer counts as a connection when the local machine's registry has no key for its name. A
// failed query or allocation answers FALSE, so the printer is then treated as local.
BOOL UdcIsPrinterConnection(HANDLE hPrinter) {
    DWORD need = 0;
    GetPrinterW(hPrinter, 2, nullptr, 0, &need);
    if (!need) return FALSE;
    BYTE* buffer = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, need));
    if (!buffer) return FALSE;
    BOOL connection = FALSE;
    if (GetPrinterW(hPrinter, 2, buffer, need, &need)) {
        const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer);
        WCHAR path[MAX_PATH + 64] = u"System\\CurrentControlSet\\Control\\Print\\Printers\\";
        size_t at = 0;
        while (path[at]) ++at;
        // A backslash would separate keys in a registry path, so it is replaced by a comma:
        // \\server\printer is looked up as ,,server,printer. The bound leaves room for the final
        // zero.
        for (size_t i = 0; info->pPrinterName && info->pPrinterName[i] && at + 1 < sizeof path / sizeof path[0]; ++i)
            path[at++] = info->pPrinterName[i] == u'\\' ? u',' : info->pPrinterName[i];
        path[at] = 0;
        HKEY key = nullptr;
        const LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key);
        if (rc == ERROR_SUCCESS) RegCloseKey(key);
        // Only a missing key proves a connection. Another error, such as denied access, means the
        // key may exist and counts as local.
        connection = rc == ERROR_FILE_NOT_FOUND;
    }
    GlobalFree(buffer);
    return connection;
}

// Starts from the model's three modes and lets the printer's setting override them. With modes 1,
// 0, 1, management on and printer mode 2, the result is 2, 0, 2; if byMyTabMode[1] is set too, it
// becomes 2, 2, 2. Without model data the modes start at 0.
LONG UdcGetMyTabMode(const DEVOPTION* devOption, int context) {
    const ModelData* model = UdcModel();
    LONG modes[3] = {0, 0, 0};
    if (model) {
        modes[0] = model->MyTab_Open;
        modes[1] = model->MyTab_Open_User;
        modes[2] = model->MyTab_Open_Client;
    }
    if (devOption) {
        const LONG printerMode = devOption->byMyTabMode[0];
        if (model && model->MyTab_Management)
            for (LONG& m : modes)
                if (m == 1) m = printerMode;
        // This override reaches the user and connection contexts and leaves the administrator's
        // mode alone.
        if (devOption->byMyTabMode[1]) modes[1] = modes[2] = printerMode;
    }
    return context >= 0 && context < 3 ? modes[context] : 0;
}

// Fills in the tab titles from the companion library. Where the library, its procedure or an entry
// is missing, szTitle stays empty; AddPages then sets no title and the tab shows the caption of
// its dialog template.
void UdcLoadPageTitles(SheetPageDesc* pages, DWORD count) {
    WCHAR path[MAX_PATH] = {};
    if (!UduCompanionPath(u"ZELTOR_U.DLL", path)) return;
    HMODULE library = LoadLibraryW(path);
    if (!library) return;
    if (auto single = reinterpret_cast<SetDispStringSingleProc>(GetProcAddress(library, "SetDispStringSingle"))) {
        for (DWORD i = 0; i < count; ++i) {
            const char *key = nullptr, *entry = nullptr;
            if (!UdcGetPageTitleKey(pages[i].dwTemplateId, &key, &entry)) continue;
            WCHAR text[1024] = {};
            if (!single(UdcModule(), key, entry, text)) continue;
            size_t n = 0;
            // Longer titles are cut to 47 characters so that the terminator fits.
            for (; text[n] && n < UDC_SHEET_TITLE_CHARS - 1; ++n) pages[i].szTitle[n] = text[n];
            pages[i].szTitle[n] = 0;
        }
    }
    FreeLibrary(library);
}

// Lists the pages for the sheet's mode. The session must already have its printer handle and work
// record, because the My Tab mode depends on both.
void UdcBuildPageList(UdcSheetSession* s, LPCWSTR printerName, LONG mode) {
    s->dwPageCount = 0;
    auto add = [&](DWORD id, DLGPROC thunk) {
        // Pages beyond the fixed array are dropped silently.
        if (s->dwPageCount >= UDC_SHEET_MAX_PAGES) return;
        SheetPageDesc& d = s->Pages[s->dwPageCount++];
        // Clears the slot first, so the flags and title set later start from zero.
        d = SheetPageDesc();
        d.dwTemplateId = id;
        d.pfnDlgProc = thunk;
    };
    if (mode >= SHEET_MODE_DOCUMENT && mode <= SHEET_MODE_USER_DEFAULT) {
        // User is the starting assumption. A connection is tested first and wins over
        // administrator rights; for a local printer, being able to open it with administer access
        // makes the context 0.
        int context = 1;
        if (UdcIsPrinterConnection(s->hPrinter)) {
            context = 2;
        } else {
            PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
            HANDLE check = nullptr;
            if (OpenPrinterW(const_cast<LPWSTR>(printerName), &check, &admin)) {
                // Only the success of the open matters, so the handle is closed at once.
                ClosePrinter(check);
                context = 0;
            }
        }
        const LONG myTab = UdcGetMyTabMode(&s->Work.DevModeExt.DevOption, context);
        const bool shown = myTab != 0, documentTabs = myTab != 2;
        // Written before the work area is reset; the reset reads both flags and puts them back.
        WriteAt<DWORD>(s->PageContext, PAGE_CONTEXT_MYTAB_SHOWN, shown ? 1 : 0);
        WriteAt<DWORD>(s->PageContext, PAGE_CONTEXT_MYTAB_ONLY, documentTabs ? 0 : 1);
        if (shown) add(800, UdcDocMyTabProc);
        // Mode 0 lists the seven document tabs, mode 1 puts My Tab before them for eight pages,
        // and mode 2 lists My Tab alone.
        if (documentTabs)
            for (const PageDef& p : kDocumentPages) add(p.id, p.thunk);
    } else if (mode == SHEET_MODE_DEVICE) {
        for (const PageDef& p : kDevicePages) add(p.id, p.thunk);
    }
    UdcLoadPageTitles(s->Pages, s->dwPageCount);
    for (DWORD i = 0; i < s->dwPageCount; ++i) s->Pages[i].dwFlags |= UDC_PAGE_HAS_HELP;
    CopyName(s->szHelpFile, u"ZELTOR__.HLP");
    s->dwSheetFlags = 0;
}

// Serves both ends of a session. The end stage first frees what the page context points to, then
// the common part clears the work area, and only the start stage allocates anew. Running it with
// the start stage twice would lose the two lists, as the clearing wipes their pointers.
void UdcResetSheetWorkArea(UdcSheetSession* s, LPCWSTR, LONG mode, char stage) {
    BYTE* pc = s->PageContext;
    if (stage == UDC_STAGE_END) {
        // The lists are global memory, not part of the session's heap, so destroying the heap
        // would not free them.
        if (void* list = ReadAt<void*>(pc, PAGE_CONTEXT_HEADER_FOOTER)) GlobalFree(list);
        if (void* list = ReadAt<void*>(pc, PAGE_CONTEXT_OVERLAY)) GlobalFree(list);
        WriteAt<DWORD>(pc, PAGE_CONTEXT_HEADER_FOOTER_SIZE, 0);
        WriteAt<void*>(pc, PAGE_CONTEXT_HEADER_FOOTER, nullptr);
        WriteAt<DWORD>(pc, PAGE_CONTEXT_OVERLAY_SIZE, 0);
        WriteAt<void*>(pc, PAGE_CONTEXT_OVERLAY, nullptr);
        auto remove = reinterpret_cast<QrvxComDeleteProc>(UduBoundProc(kQRVXCom_Delete));
        if (void* block = ReadAt<void*>(pc, PAGE_CONTEXT_COM_BLOCK); block && remove) {
            remove(static_cast<QrvxComBlock*>(block));
            WriteAt<void*>(pc, PAGE_CONTEXT_COM_BLOCK, nullptr);
        }
    }
    // The My Tab facts survive the reset of the page work area.
    const DWORD shown = ReadAt<DWORD>(pc, PAGE_CONTEXT_MYTAB_SHOWN), only = ReadAt<DWORD>(pc, PAGE_CONTEXT_MYTAB_ONLY);
    s->wZero = 0;
    std::memset(&s->Scratch1, 0, sizeof s->Scratch1);
    std::memset(&s->Scratch2, 0, sizeof s->Scratch2);
    for (DWORD& w : s->dwWords) w = 0;
    s->dwWords[2] = (mode == SHEET_MODE_USER_DEFAULT || mode == SHEET_MODE_DEVICE) ? 1 : 0;
    std::memset(s->byHead, 0, sizeof s->byHead);
    // A block kept from the start stays until the end frees it.
    void* block = stage == UDC_STAGE_END ? nullptr : ReadAt<void*>(pc, PAGE_CONTEXT_COM_BLOCK);
    // Everything pages keep here is lost, so whatever fills the page context, such as the password
    // or the acquisition results, has to run after the start reset.
    std::memset(pc, 0, PAGE_CONTEXT_SIZE);
    WriteAt<DWORD>(pc, PAGE_CONTEXT_MYTAB_SHOWN, shown);
    WriteAt<DWORD>(pc, PAGE_CONTEXT_MYTAB_ONLY, only);
    WriteAt<void*>(pc, PAGE_CONTEXT_COM_BLOCK, block);
    if (stage != UDC_STAGE_START) return;
    // The procedure library states how large a list is. When the procedure is missing, the size is
    // 0 or over 1 MiB, or memory runs out, both fields become zero, so a nonzero size always comes
    // with a block.
    auto allocate = [&](const char* sizeName, size_t sizeAt, size_t pointerAt) {
        auto sizeOf = reinterpret_cast<SizeofProc>(UduProc(sizeName));
        const DWORD size = sizeOf ? sizeOf() : 0;
        void* list = size && size <= 0x100000 ? GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size) : nullptr;
        WriteAt<DWORD>(pc, sizeAt, list ? size : 0);
        WriteAt<void*>(pc, pointerAt, list);
    };
    allocate("QRVX_Sizeof_HeaderFooter", PAGE_CONTEXT_HEADER_FOOTER_SIZE, PAGE_CONTEXT_HEADER_FOOTER);
    allocate("QRVX_Sizeof_OverlayList", PAGE_CONTEXT_OVERLAY_SIZE, PAGE_CONTEXT_OVERLAY);
    if (!block) {
        if (auto create = reinterpret_cast<QrvxComCreateProc>(UduBoundProc(kQRVXCom_Create)))
            WriteAt<void*>(pc, PAGE_CONTEXT_COM_BLOCK, create());
    }
}

// Without a work record or the library's procedure nothing happens, and the standard fields keep
// their values.
void UdcUpdateCmnDModeArea(DevModeWork* work, HANDLE, LPCWSTR printerName) {
    if (!work) return;
    if (auto update = reinterpret_cast<UpdateCmnDModeAreaProc>(UduProc("Prc_UpdateCmnDModeArea")))
        update(&work->DevMode.dmPublic, &work->DevMode.OEMDev, &work->DevModeExt, FALSE, printerName);
}

UdcSheetSession* UdcCreateSheetSession(const DOCUMENTPROPERTYHEADER* doc, const DEVICEPROPERTYHEADER* dev) {
    if (!doc && !dev) return nullptr;
    // A maximum of 0 makes the heap growable, so the acquisition code can take its temporary
    // blocks from it as well.
    HANDLE heap = HeapCreate(0, SHEET_SESSION_SIZE, 0);
    if (!heap) return nullptr;
    auto* s = static_cast<UdcSheetSession*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(UdcSheetSession)));
    if (!s) {
        HeapDestroy(heap);
        return nullptr;
    }
    s->pSelf = s->pSelf2 = s;
    s->dwSize = SHEET_SESSION_SIZE;
    s->hHeap = heap;
    LPCWSTR given = doc ? doc->pszPrinterName : dev->pszPrinterName;
    s->hPrinter = doc ? doc->hPrinter : dev->hPrinter;
    // The caller's name comes first; the spooler is asked only when that name is null or empty. If
    // that fails too, the name stays empty from the zeroed record.
    if (given && *given)
        CopyName(s->szPrinterName, given);
    else
        PrinterName(s->hPrinter, s->szPrinterName);
    if (doc) {
        // When both flags are set, the advanced document mode wins over the user-default mode.
        s->nSheetMode = (doc->fMode & DM_ADVANCED)       ? SHEET_MODE_ADVANCED_DOCUMENT
                        : (doc->fMode & DM_USER_DEFAULT) ? SHEET_MODE_USER_DEFAULT
                                                         : SHEET_MODE_DOCUMENT;
        // The shell of Windows 2000 asks for a mode-0 sheet when it means the user's defaults.
        if (s->nSheetMode == SHEET_MODE_DOCUMENT) {
            WCHAR module[MAX_PATH] = {}, windows[MAX_PATH] = {};
            const DWORD n = GetModuleFileNameW(nullptr, module, MAX_PATH);
            if (n > 0 && n < MAX_PATH && WindowsFolder(windows) &&
                UdcIsShellUserDefaultCall(doc, UduGetOSVersionCode(), module, windows))
                s->nSheetMode = SHEET_MODE_USER_DEFAULT;
        }
        s->nPermission = (doc->fMode & DM_NOPERMISSION) ? 0 : 1;
        s->fMode = doc->fMode;
    } else {
        s->nSheetMode = SHEET_MODE_DEVICE;
        s->nPermission = (dev->Flags & DPS_NOPERMISSION) ? 0 : 1;
        s->fMode = 0;
    }
    s->dwKind = s->nSheetMode == SHEET_MODE_DEVICE ? UDC_SHEET_KIND_DEVICE : 0;
    const DEVMODEW* in = doc ? doc->pdmIn : nullptr;
    UdcBuildDevMode(&s->Work, in, s->hPrinter, s->szPrinterName, nullptr, in ? 0x1008 : 0x1000, doc ? 11 : 12);
    // The saved copy is taken before the page list or a page can change anything, so it holds the
    // settings the sheet opened with.
    s->Saved = s->Work;
    // Both pointers lead into this same record, so the session must stay at its address.
    s->pWork = &s->Work;
    s->pSaved = &s->Saved;
    UdcBuildPageList(s, s->szPrinterName, s->nSheetMode);
    if (s->dwPageCount > UDC_SHEET_MAX_PAGES) s->dwPageCount = UDC_SHEET_MAX_PAGES;
    UdcResetSheetWorkArea(s, s->szPrinterName, s->nSheetMode, UDC_STAGE_START);
    // Has to come after the reset, which clears the page context.
    WriteAt<LONG>(s->PageContext, PAGE_CONTEXT_EXCEL_JOB_CTRL, UdcExcelJobCtrl(s->hPrinter, s->szPrinterName, TRUE));
    // The help file lies in the driver folder's "3" folder.
    WCHAR folder[MAX_PATH] = {};
    if (UduCompanionPath(u"", folder)) {
        std::u16string path(folder);
        const char16_t separator = path.empty() ? u'\\' : path.back();
        path += u'3';
        path += separator;
        path += s->szHelpFile;
        CopyName(s->szHelpPath, path.c_str());
    }
    return s;
}

// A null or invalid session is ignored. The end reset comes first because it needs the pointers
// stored in the record.
void UdcFreeSheetSession(UdcSheetSession* s) {
    if (!UdcIsValidSheetSession(s)) return;
    UdcResetSheetWorkArea(s, s->szPrinterName, s->nSheetMode, UDC_STAGE_END);
    // The heap handle lies in the memory about to be released, so it is copied out beforehand.
    HANDLE heap = s->hHeap;
    // Clearing both self addresses makes the record fail validation before its memory goes.
    s->pSelf = s->pSelf2 = nullptr;
    HeapDestroy(heap);
}
