// The sheet callbacks the common property sheet UI calls (document and device sheets) by reason, and
// the page thunks that call the procedure library's page procedures by name on every message.
#include <algorithm>
#include <cstring>

#include "bidi_entry_points.h"
#include "udc_devmode.h"
#include "udc_module.h"
#include "udc_sheet.h"
#include "udc_user_store.h"
#include "udc_address.h"
#include "win/codepage.h"
#include "win/commctrl.h"
#include "win/memory.h"
#include "win/registry.h"
#include "win/resources.h"
#include "win/spooler.h"

// The common property sheet UI drives one sheet through the two exported callbacks. The init
// reason builds a session, loads the page templates, collects device data and adds the pages;
// later reasons find the session again through info->UserData, until the destroy reason frees it.
// Page messages pass through thunks to procedures looked up by name, with the session as the
// page's lParam. During an apply the thunks keep one registry change open across the pages and
// report OK to the common UI, which leads back to the set-result reason, where the work DEVMODE is
// handed out or stored.
#define DRVEXPORT extern "C" __attribute__((visibility("default")))

BOOL UduIsPrinterInitialized(LPCWSTR printerName);
BOOL UduSetPrinterInitialized(LPCWSTR printerName, BOOL flag);
extern "C" BOOL WINAPI _UduPrinterEventInitialize(LPCWSTR printerName);

namespace {

constexpr WORD kStockPrinterIcon = 64062;
constexpr WORD kStockPrinterTitle = 64717;
constexpr WORD kMyTabIcon = 920;
// The stored record is 74 bytes of encoded text followed by a WORD with the text length at offset
// 74, 76 bytes together.
constexpr size_t kUserPassBytes = 76;
// One less than the 74 text bytes, so the wide buffer of 74 characters keeps a final zero.
constexpr DWORD kUserPassChars = 73;
const char16_t kPageProperty[] = u"UdcPageRecord";

// Clears a secret so that the compiler cannot drop the write.
void Wipe(void* p, size_t n) {
    volatile BYTE* b = static_cast<volatile BYTE*>(p);
    while (n--) *b++ = 0;
}

QrvxComBlock* ComBlock(UdcSheetSession* s) {
    QrvxComBlock* block = nullptr;
    // Copied by bytes because PageContext is a byte array inside a packed record, so the pointer
    // in it need not be aligned.
    std::memcpy(&block, s->PageContext + PAGE_CONTEXT_COM_BLOCK, sizeof block);
    return block;
}

// Tells the top-level windows that the printer's settings changed. The call waits for at most five
// seconds per window and gives up on a hung one, so another program cannot block the sheet for
// good.
void Broadcast(LPCWSTR printerName) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_DEVMODECHANGE, 0, reinterpret_cast<LPARAM>(printerName), SMTO_ABORTIFHUNG,
                        5000, &result);
}

// The printer-data password of the sheet, kept encoded as read and decoded beside it.
void ReadUserPass(UdcSheetSession* s) {
    // The encoded form is read straight into the page context. The session must therefore have
    // passed its start reset already, since that reset clears the whole page context.
    BYTE* raw = s->PageContext + PAGE_CONTEXT_USER_PASS;
    DWORD type = 0, got = 0;
    if (GetPrinterDataW(s->hPrinter, const_cast<LPWSTR>(u"QuorvixDrvUserPass"), &type, raw, kUserPassBytes, &got) !=
        ERROR_SUCCESS) {
        // A failed read may have left part of the data, so the slot is cleared; the decoded text
        // beside it is still zero from the reset.
        std::memset(raw, 0, kUserPassBytes);
        return;
    }
    WORD length = 0;
    std::memcpy(&length, raw + 74, sizeof length);
    BYTE text[kUserPassBytes] = {};
    // Decoding works in place, so it gets a copy and the slot in the page context stays encoded.
    std::memcpy(text, raw, kUserPassBytes);
    // The length comes from the stored data and is held to the 74 text bytes: a stored 200 is
    // decoded as 74.
    DWORD decoded = UduDecryptString(s->hPrinter, text, std::min<DWORD>(length, 74), sizeof text);
    decoded = std::min(decoded, kUserPassChars);
    WCHAR wide[kUserPassChars + 1] = {};
    // MultiByteToWideChar reports an error for a zero byte count, so an empty text skips the call
    // and gives n = 0.
    const int n = decoded ? MultiByteToWideChar(1252, 0, reinterpret_cast<const char*>(text), static_cast<int>(decoded),
                                                wide, static_cast<int>(kUserPassChars))
                          : 0;
    // Just the n converted characters are copied, without a terminator; the zeros left by the
    // reset end the string.
    std::memcpy(s->PageContext + PAGE_CONTEXT_USER_PASS_TEXT, wide,
                sizeof(WCHAR) * static_cast<size_t>(std::max(n, 0)));
    Wipe(text, sizeof text);
    Wipe(wide, sizeof wide);
}

// Puts the result of a device query in two places: the acquired fields of the session, and the
// device options of the work record, from which the DEVMODE update and the stores work.
void KeepAcquisition(UdcSheetSession* s, const DEVOPTION& scratch) {
    static_assert(sizeof s->byPaperRows == sizeof scratch.TrayInfo &&
                  sizeof s->dwAcquiredValues == sizeof scratch.nOptionValue);
    const LONG count = scratch.nOptionCount;
    s->dwAcquired = 1;
    // The cast turns a negative count into a very large one, so the single upper bound covers both
    // ends. A count of 3 copies 12 bytes of values; the rest stay zero from ClearAcquisition.
    s->dwAcquiredCount = std::min<DWORD>(static_cast<DWORD>(count), DEVOPTION_OPTION_MAX);
    std::memcpy(s->dwAcquiredValues, scratch.nOptionValue, sizeof(DWORD) * s->dwAcquiredCount);
    std::memcpy(s->byPaperRows, scratch.TrayInfo, sizeof s->byPaperRows);
    s->Work.DevModeExt.DevOption = scratch;
}

bool AutoAcquisition(const UdcSheetSession* s) { return s->Work.DevModeExt.DevOption.nAutoAcquisition != 0; }

void ClearAcquisition(UdcSheetSession* s) {
    s->dwAcquired = 0;
    s->dwAcquiredCount = 0;
    std::memset(s->dwAcquiredValues, 0, sizeof s->dwAcquiredValues);
    std::memset(s->byPaperRows, 0, sizeof s->byPaperRows);
}

// Asks the bidi library for the device's options when a document sheet opens. The answer stays in
// the session and nothing is written to the printer here. Without auto acquisition the earlier
// state is left alone; with it, a missing procedure or a failed call leaves dwAcquired at 0.
void DocumentAcquisition(UdcSheetSession* s) {
    if (!AutoAcquisition(s)) return;
    ClearAcquisition(s);
    auto init = reinterpret_cast<BidiDocumentSheetInitProc>(UduBoundProc(kBidi_DocumentPropertySheets_Init));
    if (!init) return;
    // The call works on a copy, so a failure halfway cannot leave the work record with
    // half-changed options.
    auto* scratch = static_cast<DEVOPTION*>(HeapAlloc(s->hHeap, 0, sizeof(DEVOPTION)));
    if (!scratch) return;
    *scratch = s->Work.DevModeExt.DevOption;
    // The module lock is held for just the library call; the result is taken over after it is
    // released.
    EnterCriticalSection(UdcModuleLock());
    const LONG r = init(s->hPrinter, s->szPrinterName, ComBlock(s), scratch, s->PageContext, &s->Work.DevMode.OEMDev);
    LeaveCriticalSection(UdcModuleLock());
    if (r == 0) KeepAcquisition(s, *scratch);
    HeapFree(s->hHeap, 0, scratch);
}

// The device-sheet form of the query. Unlike the document form it stores what it learned at once,
// before the user presses OK, so cancelling the sheet later does not take that store back.
void DeviceAcquisition(UdcSheetSession* s) {
    if (!AutoAcquisition(s)) return;
    ClearAcquisition(s);
    auto init = reinterpret_cast<BidiDeviceSheetInitProc>(UduBoundProc(kBidi_DevicePropertySheets_Init));
    if (!init) return;
    auto* scratch = static_cast<DEVOPTION*>(HeapAlloc(s->hHeap, 0, sizeof(DEVOPTION)));
    if (!scratch) return;
    *scratch = s->Work.DevModeExt.DevOption;
    DWORD a = 0, b = 0, c = 0;
    const LONG r =
        init(s->hPrinter, s->szPrinterName, ComBlock(s), scratch, s->PageContext, &s->Work.DevMode.OEMDev, &a, &b, &c);
    // Success alone is not enough: at least one of the three answers must be nonzero. Otherwise
    // the work record is unchanged, and neither a store nor a broadcast is made.
    if (r == 0 && (a || b || c)) {
        KeepAcquisition(s, *scratch);
        // The standard fields are derived from the private settings, so they are refreshed before
        // the record is written; the broadcast comes last so that listeners read the new data.
        UdcUpdateCmnDModeArea(&s->Work, s->hPrinter, s->szPrinterName);
        UdcWritePrivateDevMode(&s->Work, s->hPrinter, s->szPrinterName);
        Broadcast(s->szPrinterName);
    }
    HeapFree(s->hHeap, 0, scratch);
}

// The printer's default DEVMODE, set from the work record when the printer has none yet.
void EnsurePrinterDefault(UdcSheetSession* s) {
    // Level 8 carries just the printer-wide default DEVMODE. Level 2, used for system codes below
    // 103, carries the whole printer configuration.
    const DWORD level = UduGetOSVersionCode() < 103 ? 2 : 8;
    DWORD need = 0;
    GetPrinterW(s->hPrinter, level, nullptr, 0, &need);
    // The first call is made only for the size. Zero means it failed, and anything over 1 MiB is
    // refused before allocating.
    if (!need || need > 0x100000) return;
    BYTE* buffer = static_cast<BYTE*>(HeapAlloc(s->hHeap, HEAP_ZERO_MEMORY, need));
    if (!buffer) return;
    if (GetPrinterW(s->hPrinter, level, buffer, need, &need)) {
        if (level == 8) {
            auto* info = reinterpret_cast<PRINTER_INFO_8W*>(buffer);
            if (!info->pDevMode) {
                PRINTER_INFO_8W set{&s->Work.DevMode.dmPublic};
                SetPrinterW(s->hPrinter, 8, reinterpret_cast<LPBYTE>(&set), 0);
            }
        } else {
            auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer);
            if (!info->pDevMode) {
                // With level 2 the structure just read is sent back with this one pointer changed,
                // so the printer's other settings keep their values.
                info->pDevMode = &s->Work.DevMode.dmPublic;
                SetPrinterW(s->hPrinter, 2, buffer, 0);
            }
        }
    }
    HeapFree(s->hHeap, 0, buffer);
}

// Loads the template library once and notes its handle in every page. That single reference
// belongs to the sheet: Fail or Destroy releases it. When the library cannot be loaded, the pages
// keep no module and AddPages leaves them out.
HMODULE LoadTemplates(UdcSheetSession* s) {
    WCHAR path[MAX_PATH] = {};
    HMODULE templates = UduCompanionPath(u"ZELTOR_S.DLL", path) ? LoadLibraryW(path) : nullptr;
    if (templates)
        for (DWORD i = 0; i < s->dwPageCount; ++i) {
            s->Pages[i].dwFlags |= UDC_PAGE_MODULE;
            s->Pages[i].hTemplateModule = templates;
        }
    return templates;
}

// Recovers the library handle from page 0, which is enough because LoadTemplates gives all pages
// the same one. The session must still be alive when this is called.
HMODULE TemplatesOf(const UdcSheetSession* s) {
    return s->dwPageCount && (s->Pages[0].dwFlags & UDC_PAGE_MODULE) ? s->Pages[0].hTemplateModule : nullptr;
}

// Adds every listed page to the common property sheet UI; false when one cannot be made or added.
bool AddPages(UdcSheetSession* s, HMODULE templates, bool icons) {
    for (DWORD i = 0; i < s->dwPageCount; ++i) {
        const SheetPageDesc& d = s->Pages[i];
        PROPSHEETPAGEW p{};
        p.dwSize = sizeof p;
        if (d.dwFlags & UDC_PAGE_HAS_HELP) p.dwFlags |= PSP_HASHELP;
        p.hInstance = (d.dwFlags & UDC_PAGE_MODULE) ? d.hTemplateModule : templates;
        // A page the template library has no template for (or with no template library at all) could never
        // be shown: it is left out and the sheet opens with the others.
        if (!p.hInstance || !FindResourceW(p.hInstance, MAKEINTRESOURCEW(d.dwTemplateId), RT_DIALOG)) continue;
        p.pszTemplate = MAKEINTRESOURCEW(d.dwTemplateId);
        if (icons && d.hIcon) {
            // PROPSHEETPAGE keeps the icon handle and the icon resource id in one union, so hIcon
            // carries either and the flag tells which of them it is.
            p.dwFlags |= (d.dwFlags & UDC_PAGE_ICON_ID) ? PSP_USEICONID : PSP_USEHICON;
            p.hIcon = d.hIcon;
        }
        if (d.szTitle[0]) {
            p.dwFlags |= PSP_USETITLE;
            p.pszTitle = d.szTitle;
        }
        p.pfnDlgProc = d.pfnDlgProc;
        // The page gets the session here. Its dialog procedure receives a pointer to the page
        // structure in WM_INITDIALOG, and UdcCallPageProc reads the session back from that
        // structure's lParam.
        p.lParam = reinterpret_cast<LPARAM>(s);
        if (icons && d.dwTemplateId == 800 && templates) {
            if (HICON icon = LoadIconW(templates, MAKEINTRESOURCEW(kMyTabIcon))) {
                // The My Tab page takes its icon from the template library. The id flag has to go,
                // because the shared icon field now holds a handle.
                p.dwFlags = (p.dwFlags & ~static_cast<DWORD>(PSP_USEICONID)) | PSP_USEHICON;
                p.hIcon = icon;
            }
        }
        HPROPSHEETPAGE page = CreatePropertySheetPageW(&p);
        HANDLE added = page ? reinterpret_cast<HANDLE>(s->pfnComPropSheet(s->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                                                          reinterpret_cast<LPARAM>(page), 0))
                            : nullptr;
        // A page that was made but not accepted still belongs to this code and is destroyed here.
        // Pages accepted earlier are left to the common UI.
        if (!added) {
            if (page) DestroyPropertySheetPage(page);
            return false;
        }
        // The record index follows the page list, not the order of success. If page 0 is left out,
        // the first handle is in record 1 and record 0 stays null.
        s->PageRecords[i].hPage = added;
    }
    return true;
}

// Undoes a failed init. The callers set info->UserData only after AddPages succeeds, so no later
// reason can reach the session freed here.
LONG Fail(UdcSheetSession* s, HMODULE templates) {
    if (templates) FreeLibrary(templates);
    UdcFreeSheetSession(s);
    return -1;
}

LONG InfoHeader(PROPSHEETUI_INFO* info, LPARAM lParam, bool device) {
    auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
    if (!header) return -1;
    header->Flags = PSUIHDRF_PROPTITLE | PSUIHDRF_NOAPPLYNOW;
    header->hInst = UdcModule();
    header->IconID = kStockPrinterIcon;
    // The device title is a string resource number carried in the pointer itself, so it must not
    // be read as text.
    header->pTitle =
        device ? reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(kStockPrinterTitle)) : const_cast<LPWSTR>(u"");
    (void)info;
    return 1;
}

// UserData is zero before a successful init and again after Destroy. Validation turns that into
// null, and the callers then answer -1. The callers check info for null first.
UdcSheetSession* SessionOf(PROPSHEETUI_INFO* info) {
    auto* s = reinterpret_cast<UdcSheetSession*>(info->UserData);
    return UdcIsValidSheetSession(s) ? s : nullptr;
}

// The sheet's OK and Apply are one registry change: it begins when the first page hears PSN_APPLY and is
// stored when the last page the apply reaches has heard it (the sheet's result, which the first page
// sends, inside), so each store of the pages is written once, with one flush, and a process killed
// meanwhile leaves everything as it was.
// A store of the pages that failed drops the change inside it, so ending it stores nothing.
thread_local const UdcSheetSession* t_applying = nullptr;

// The first page to hear the apply opens the change; for the pages after it t_applying is already
// set and nothing happens. If the change cannot be opened, t_applying stays null and the pages
// store without grouping.
void BeginApplyChange(const UdcSheetSession* s) {
    if (!t_applying && PlatBeginRegistryChange()) t_applying = s;
}

void EndApplyChange(const UdcSheetSession* s) {
    // Only the session that opened the change may end it. A second call finds t_applying null and
    // does nothing, so the several places that end an apply need not know of each other.
    if (!t_applying || t_applying != s) return;
    t_applying = nullptr;
    PlatEndRegistryChange(TRUE);
}

// The last page of the sheet that has a window: the last that an apply reaches.
HWND LastAppliedPage(HWND page) {
    HWND sheet = GetParent(page);
    HWND tab = sheet ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)) : nullptr;
    const LRESULT count = tab ? SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0) : 0;
    for (LRESULT i = count - 1; i >= 0; --i)
        if (HWND h = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_INDEXTOHWND, static_cast<WPARAM>(i), 0))) return h;
    return page;
}

LONG Destroy(PROPSHEETUI_INFO* info, bool device) {
    UdcSheetSession* s = SessionOf(info);
    if (!s) return -1;
    // An apply that did not reach its last page is still open here. It is ended before the session
    // goes, or t_applying would point to freed memory.
    EndApplyChange(s);
    if (device) UduStorePrinterAddress(s->szPrinterName);
    // The library handle lives in the session, so it is read before the session is freed.
    HMODULE templates = TemplatesOf(s);
    UdcFreeSheetSession(s);
    if (templates) FreeLibrary(templates);
    info->UserData = 0;
    return 1;
}

}  // namespace

DRVEXPORT LONG WINAPI DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
    if (!info) {
        auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam);
        if (!header) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        // A call without info asks for no sheet. The header then comes directly in lParam, not
        // through info->lParamInit.
        return DocumentPropertiesWithoutSheet(header);
    }
    switch (info->Reason) {
        case PROPSHEETUI_REASON_INIT: {
            auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
            if (!header || !info->pfnComPropSheet) return -1;
            UdcSheetSession* s = UdcCreateSheetSession(header, nullptr);
            // This covers a null result as well as a damaged record.
            if (!UdcIsValidSheetSession(s)) return -1;
            UduLoadProcLibrary();
            HMODULE templates = LoadTemplates(s);
            ReadUserPass(s);
            DocumentAcquisition(s);
            UduWriteEntryPaperNameUpdateFlag(s->hPrinter, UdcVendorName(), 1);
            // AddPages calls the common UI through these two fields, so they are set before it.
            s->pfnComPropSheet = info->pfnComPropSheet;
            s->hComPropSheet = info->hComPropSheet;
            if (!AddPages(s, templates, true)) return Fail(s, templates);
            info->Result = 0;
            info->UserData = reinterpret_cast<ULONG_PTR>(s);
            return 1;
        }
        case PROPSHEETUI_REASON_GET_INFO_HEADER: return SessionOf(info) ? InfoHeader(info, lParam, false) : -1;
        case PROPSHEETUI_REASON_SET_RESULT: {
            UdcSheetSession* s = SessionOf(info);
            auto* result = reinterpret_cast<SETRESULT_INFO*>(lParam);
            auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
            if (!s || !result || !header) return -1;
            // The caller's buffer is written only after OK, and only when the mode asks for an
            // update or a copy. A cancelled sheet leaves it untouched.
            if (header->pdmOut && result->Result == CPSUI_OK && (header->fMode & (DM_UPDATE | DM_COPY))) {
                UdcUpdateCmnDModeArea(&s->Work, s->hPrinter, s->szPrinterName);
                // The whole DEVMODE with its private part when the buffer holds it; else its standard part only.
                const bool whole = header->cbOut == 0 || header->cbOut >= sizeof(DriverDevMode);
                std::memcpy(header->pdmOut, &s->Work.DevMode, whole ? sizeof(DriverDevMode) : sizeof(DEVMODEW));
                // The copied header still announces private bytes that do not follow it, so the
                // count is set to zero after the copy.
                if (!whole) header->pdmOut->dmDriverExtra = 0;
                // The printer-wide store needs all three: a user-default sheet, bit 0 of the sheet
                // flags, which UdcBuildPageList clears at the start, and the permission noted when
                // the session was made.
                if (s->nSheetMode == SHEET_MODE_USER_DEFAULT && (s->dwSheetFlags & 1) && s->nPermission == 1) {
                    UdcWritePrivateDevMode(&s->Work, s->hPrinter, s->szPrinterName);
                    Broadcast(s->szPrinterName);
                }
                // The checksum belongs to the private part of the caller's copy, so it is stored
                // only when that part was copied.
                if (whole) OEMDevStoreChecksum(&reinterpret_cast<DriverDevMode*>(header->pdmOut)->OEMDev);
            }
            info->Result = static_cast<ULONG_PTR>(result->Result);
            return 1;
        }
        case PROPSHEETUI_REASON_DESTROY: return Destroy(info, false);
        default: return -1;
    }
}

DRVEXPORT LONG WINAPI DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
    if (!info) {
        // The device sheet has no form without a sheet, so a missing info is an error here.
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    switch (info->Reason) {
        case PROPSHEETUI_REASON_INIT: {
            auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
            if (!header || !info->pfnComPropSheet) return -1;
            UdcSheetSession* s = UdcCreateSheetSession(nullptr, header);
            if (!UdcIsValidSheetSession(s)) return -1;
            EnsurePrinterDefault(s);
            // The printer's one-time initialization: the flag is set after the first run, and
            // later device sheets for the same printer name skip it.
            if (!UduIsPrinterInitialized(s->szPrinterName)) {
                _UduPrinterEventInitialize(s->szPrinterName);
                UduSetPrinterInitialized(s->szPrinterName, TRUE);
            }
            UduLoadProcLibrary();
            HMODULE templates = LoadTemplates(s);
            ReadUserPass(s);
            DeviceAcquisition(s);
            s->pfnComPropSheet = info->pfnComPropSheet;
            s->hComPropSheet = info->hComPropSheet;
            if (!AddPages(s, templates, false)) return Fail(s, templates);
            info->Result = 0;
            info->UserData = reinterpret_cast<ULONG_PTR>(s);
            return 1;
        }
        case PROPSHEETUI_REASON_GET_INFO_HEADER: return SessionOf(info) ? InfoHeader(info, lParam, true) : -1;
        case PROPSHEETUI_REASON_SET_RESULT: {
            UdcSheetSession* s = SessionOf(info);
            auto* result = reinterpret_cast<SETRESULT_INFO*>(lParam);
            if (!s || !result) return -1;
            if (result->Result == CPSUI_OK) {
                UdcUpdateCmnDModeArea(&s->Work, s->hPrinter, s->szPrinterName);
                UdcWritePrivateDevMode(&s->Work, s->hPrinter, s->szPrinterName);
                Broadcast(s->szPrinterName);
                // DSPRINT_UPDATE asks the spooler to refresh the printer's published directory
                // entry after the new settings are stored.
                PRINTER_INFO_7W publish{nullptr, DSPRINT_UPDATE};
                SetPrinterW(s->hPrinter, 7, reinterpret_cast<LPBYTE>(&publish), 0);
            }
            info->Result = static_cast<ULONG_PTR>(result->Result);
            return 1;
        }
        case PROPSHEETUI_REASON_DESTROY: return Destroy(info, true);
        default: return -1;
    }
}

// ---- Page thunks ------------------------------------------------------------------------------------

INT_PTR UdcCallPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LPCSTR procName) {
    auto proc = reinterpret_cast<DLGPROC>(UduProc(procName));
    if (!proc) {
        // Without the procedure every message is answered as handled, except those that make the window,
        // which a dialog procedure never answers (answering them would refuse the window).
        return msg == WM_NCCREATE || msg == WM_CREATE || msg == WM_NCCALCSIZE ? FALSE : TRUE;
    }
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        // Kept apart too: the page may use its user slot for its own data.
        SetPropW(hwnd, kPageProperty, reinterpret_cast<HANDLE>(lParam));
        return proc(hwnd, msg, wParam, lParam);
    }
    // WM_NCDESTROY is the last message a window gets, and a window property must be removed before
    // the window is gone.
    if (msg == WM_NCDESTROY) RemovePropW(hwnd, kPageProperty);
    if (msg != WM_NOTIFY || !lParam) return proc(hwnd, msg, wParam, lParam);
    auto* page = static_cast<PROPSHEETPAGEW*>(GetPropW(hwnd, kPageProperty));
    // Before WM_INITDIALOG there is no property, so the session is null; it fails validation and
    // the notification is just passed on.
    auto* s = page ? reinterpret_cast<UdcSheetSession*>(page->lParam) : nullptr;
    const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
    const bool applying = code == PSN_APPLY && UdcIsValidSheetSession(s);
    // The change has to be open before the page procedure runs, or that page's stores would fall
    // outside it.
    if (applying) BeginApplyChange(s);
    const INT_PTR answer = proc(hwnd, msg, wParam, lParam);
    if (!UdcIsValidSheetSession(s)) return answer;
    // A page that refuses ends the apply: what the pages before it stored is kept, as each was applied.
    if (applying && (GetWindowLongPtrW(hwnd, DWLP_MSGRESULT) == PSNRET_INVALID ||
                     GetWindowLongPtrW(hwnd, DWLP_MSGRESULT) == PSNRET_INVALID_NOCHANGEPAGE))
        EndApplyChange(s);
    if (code == PSN_KILLACTIVE) {
        // Leaving a page brings the standard DEVMODE fields in line with the private settings the
        // page may have changed.
        UdcUpdateCmnDModeArea(&s->Work, s->hPrinter, s->szPrinterName);
    } else if (code == PSN_APPLY && s->pfnComPropSheet) {
        // The first page the sheet has (a page left out has no handle).
        for (DWORD i = 0; i < s->dwPageCount && i < UDC_SHEET_MAX_PAGES; ++i) {
            if (!s->PageRecords[i].hPage) continue;
            // This makes the common UI call the sheet callback with the set-result reason. Each
            // page that hears PSN_APPLY reports under the same handle, that of the first page
            // present.
            s->pfnComPropSheet(s->hComPropSheet, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(s->PageRecords[i].hPage),
                               CPSUI_OK);
            break;
        }
    }
    // Checked after the result is sent, so the stores made by the set-result reason still fall
    // inside the registry change.
    if (applying && hwnd == LastAppliedPage(hwnd)) EndApplyChange(s);
    return answer;
}

// A dialog procedure gets no argument that could name its target, so each page needs a function of
// its own that supplies the name.
#define UDC_PAGE_THUNK(thunk, proc) \
    INT_PTR CALLBACK thunk(HWND h, UINT m, WPARAM w, LPARAM l) { return UdcCallPageProc(h, m, w, l, proc); }
UDC_PAGE_THUNK(UdcDocMyTabProc, "Prc_DocMyTabProc")
UDC_PAGE_THUNK(UdcDocPaper1Proc, "Prc_DocPaper1Proc")
UDC_PAGE_THUNK(UdcDocPaper2Proc, "Prc_DocPaper2Proc")
UDC_PAGE_THUNK(UdcDocFinishingProc_T2, "Prc_DocFinishingProc_T2")
UDC_PAGE_THUNK(UdcDocCoverPageProc_T3, "Prc_DocCoverPageProc_T3")
UDC_PAGE_THUNK(UdcDocWOProc, "Prc_DocWOProc")
UDC_PAGE_THUNK(UdcDocQualityMonoProc, "Prc_DocQualityMonoProc")
UDC_PAGE_THUNK(UdcDocOtherProc, "Prc_DocOtherProc")
UDC_PAGE_THUNK(UdcPrnDeviceOptionProc, "Prc_PrnDeviceOptionProc")
UDC_PAGE_THUNK(UdcPrnSettingsProc, "Prc_PrnSettingsProc")
#undef UDC_PAGE_THUNK
