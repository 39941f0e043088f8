// The sheet's lists of the Stamp/Composition page: one set a sheet, rebuilt when another sheet asks,
// and the small list-box and store-name helpers the watermark, overlay, header/footer and device
// overlay lists share. The list boxes carry pointers into these lists as item data; the lists live
// as long as the sheet (one sheet of a kind is open at a time in a process).
#include "pages/document/stamp_lists.h"

#include <cstring>
#include <memory>
#include <string>

#include "constraints/constraint_engine.h"
#include "device/bidi_exports.h"
#include "device/devcom_area.h"
#include "device/header_footer.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/preview/preview_pane.h"
#include "model_data.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "pages/document/stamp_page.h"
#include "proc_state.h"
#include "sheet_session.h"
#include "startup/startup.h"
#include "win/codepage.h"
#include "texts/ui_texts.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/gdi.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "win/memory.h"
#include "stores/watermark_store.h"
#include "stores/form_files.h"
#include "ids/stamp_ids.h"
#include "pages/document/stamp_lists_sheet.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"

namespace stamplists {

std::unique_ptr<SheetLists> g_lists;
// The page whose overlay information dialog is open (its list shows the sheet's forms).
HWND g_overlayPage = nullptr;

SheetLists& ListsOf(SheetPage* param) {
    const SheetSession* session = SessionOf(param);
    if (!g_lists || g_lists->session != session) {
        g_lists.reset(new SheetLists);
        g_lists->session = session;
    }
    return *g_lists;
}

OEMDEV* Settings(SheetPage* param) { return GetDocSettings(param); }
const ModelData* Model() { return ProcModel(); }

// "Software\<vendor>\<driver>\<printer>" of the sheet's printer under the user's key.
bool UserKeyPath(SheetPage* param, WCHAR (&path)[520]) {
    HANDLE printer = GetSessionPrinter(param);
    if (!printer) return false;
    BYTE buffer[0x2000];
    DWORD need = 0;
    if (!GetPrinterW(printer, 2, buffer, sizeof buffer, &need)) return false;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer);
    const WCHAR* name = info->pPrinterName ? info->pPrinterName : u"";
    while (*name == u'\\') ++name;
    WCHAR vendor[260];
    GetCompanyName(vendor, 260);
    wsprintfW(path, u"Software\\%s\\%s\\%s", vendor, info->pDriverName ? info->pDriverName : u"", name);
    return true;
}

// The names the stores are kept under: the printer's own name and its driver's.
bool StoreNames(SheetPage* param, WCHAR (&printer)[MAX_PATH], WCHAR (&driver)[MAX_PATH]) {
    HANDLE h = GetSessionPrinter(param);
    return h && GetPrinterName(h, printer, MAX_PATH) && GetDriverName(h, driver);
}

HWND List(HWND page, int id) { return page ? GetDlgItem(page, id) : nullptr; }

LRESULT Count(HWND list) { return list ? SendMessageW(list, LB_GETCOUNT, 0, 0) : 0; }

bool SameText(const WCHAR* a, const WCHAR* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return false;
        if (!a[i]) return true;
    }
    return true;
}

void AddItem(HWND list, const WCHAR* text, const void* data) {
    const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (at >= 0) SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(data));
}

WCHAR g_devText[48];
const WCHAR* DevText(const char* key) {
    const WCHAR* t = DispTableText(FindDispTable("Dlg_DevOverlayInfo"), key);
    CopyWide(g_devText, t ? t : u"", 48);
    return g_devText;
}

}  // namespace stamplists
