// A printer's configuration library for the routing tests: a document sheet of one page that turns the
// input DEVMODE to landscape, a device sheet of one page, and device capabilities that answer ten times
// what is asked.
#include <cstddef>
#include <cstring>

#include "ui_standin.h"
#include "win/compstui.h"

// Exports the printer driver entry points for document sheets, device sheets and capabilities, and
// notes their calls in one shared g_record. A sheet call with the INIT reason adds the page, and
// later reasons ask for a title or deliver a result. Without a sheet, the document entry point
// works on the DEVMODE pair directly; both document paths write their output through Fill.
// StandinRecordOf hands out the address of the live record, not a copy.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

StandinRecord g_record;

// A page template: a dialog with one check box.
struct PageTemplate {
    DLGTEMPLATE head;
    WORD menu, cls, title[5], pointSize, face[13];
    DLGITEMTEMPLATE item;  // lands on a 4-byte boundary, as items must
    WORD itemClass[2], itemText[3], extra;
};
// The dialog header takes 18 bytes and the 21 WORDs after it 42, so the item starts at 60, a
// multiple of 4. A title or face of another length moves the item, and this check then stops the
// build.
static_assert(offsetof(PageTemplate, item) == 60);

PageTemplate MakeTemplate() {
    PageTemplate t{};
    t.head.style = DS_SETFONT | WS_POPUP | WS_CAPTION;
    t.head.cdit = 1;
    t.head.cx = 150;
    t.head.cy = 80;
    const char16_t title[] = u"Main";
    std::memcpy(t.title, title, sizeof title);
    t.pointSize = 8;
    const char16_t face[] = u"MS Shell Dlg";
    std::memcpy(t.face, face, sizeof face);
    t.item.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    t.item.x = 7;
    t.item.y = 7;
    t.item.cx = 80;
    t.item.cy = 10;
    t.item.id = 1001;
    t.itemClass[0] = 0xFFFF;
    t.itemClass[1] = 0x80;
    t.itemText[0] = u'O';
    t.itemText[1] = u'n';
    return t;
}
alignas(4) PageTemplate g_template = MakeTemplate();

INT_PTR CALLBACK PageProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

LONG AddPage(PROPSHEETUI_INFO* info) {
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof page;
    page.dwFlags = PSP_DLGINDIRECT;
    // PSP_DLGINDIRECT makes pResource a template in memory instead of a resource name, so it
    // points at the static g_template, which outlives this call while page does not.
    page.pResource = &g_template.head;
    page.pfnDlgProc = PageProc;
    return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page), 0)
               ? 1
               : -1;
}

void Fill(DEVMODEW* out, const DEVMODEW* in) {
    std::memset(out, 0, sizeof *out);
    out->dmSize = sizeof(DEVMODEW);
    out->dmFields = DM_ORIENTATION;
    out->dmOrientation = DMORIENT_PORTRAIT;
    // A missing or shorter DEVMODE keeps the portrait default and leaves sawInput as it was. A
    // full one passes its orientation through, so landscape in gives landscape out.
    if (in && in->dmSize >= sizeof(DEVMODEW)) {
        g_record.sawInput = in->dmOrientation == DMORIENT_LANDSCAPE;
        out->dmOrientation = in->dmOrientation;
    }
}

}  // namespace

EXPORT StandinRecord* WINAPI StandinRecordOf() { return &g_record; }

EXPORT LONG WINAPI DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
    if (!info) {
        auto* h = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam);
        ++g_record.sheetCalls;
        g_record.fMode = h->fMode;
        g_record.cbOut = h->cbOut;
        if (h->pszPrinterName) {
            for (size_t i = 0; i < 63 && h->pszPrinterName[i]; ++i) g_record.printerName[i] = h->pszPrinterName[i];
        }
        // Mode 0 or a missing output buffer makes this a size query: the answer is the byte count
        // a DEVMODE needs, and nothing is written.
        if (h->fMode == 0 || !h->pdmOut) return sizeof(DEVMODEW);
        Fill(h->pdmOut, h->pdmIn);
        return 1;
    }
    if (info->Reason < 8) ++g_record.reasons[info->Reason];
    auto* h = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
    switch (info->Reason) {
        case PROPSHEETUI_REASON_INIT:
            g_record.fMode = h->fMode;
            g_record.cbOut = h->cbOut;
            return AddPage(info);
        case PROPSHEETUI_REASON_GET_INFO_HEADER: {
            auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
            header->Flags = PSUIHDRF_NOAPPLYNOW;
            header->pTitle = const_cast<LPWSTR>(u"Document");
            return 1;
        }
        case PROPSHEETUI_REASON_SET_RESULT: {
            auto* r = reinterpret_cast<SETRESULT_INFO*>(lParam);
            // Any result but OK leaves the caller's output DEVMODE untouched, while the result
            // itself is passed on either way.
            if (r->Result == CPSUI_OK && h->pdmOut) Fill(h->pdmOut, h->pdmIn);
            info->Result = static_cast<ULONG_PTR>(r->Result);
            return 1;
        }
        default: return 1;
    }
}

EXPORT LONG WINAPI DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
    if (!info) return -1;
    if (info->Reason < 8) ++g_record.deviceReasons[info->Reason];
    auto* h = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
    switch (info->Reason) {
        case PROPSHEETUI_REASON_INIT: g_record.deviceFlags = h->Flags; return AddPage(info);
        case PROPSHEETUI_REASON_GET_INFO_HEADER:
            reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam)->pTitle = const_cast<LPWSTR>(u"Device");
            return 1;
        default: return 1;
    }
}

EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE, PWSTR, WORD capability, PVOID, PDEVMODEW) {
    g_record.capability = capability;
    // The answer tells which capability was asked for: 7 gives 70.
    return static_cast<DWORD>(capability) * 10;
}
