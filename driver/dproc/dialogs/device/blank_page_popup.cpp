// The blank-page question at the end of a held job (3229): the job has pages whose blank share
// reaches the threshold; Yes prints it, No stops it. Only the two buttons end the dialog.
#include "dialogs/device/blank_page_popup.h"

#include <type_traits>
#include <cstring>

#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/printer_facts.h"
#include "framework/framework.h"
#include "framework/text_rules.h"
#include "model_data.h"
#include "oemdev.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/websvc_popups_ids.h"

namespace {

// The display text of the threshold option with the value (empty when none has it).
void ThresholdText(LONG value, WCHAR* out, DWORD capacity) {
    // Clearing the buffer first means that each early return leaves an empty string, which Open
    // takes as "no threshold text".
    out[0] = 0;
    DWORD entrySize = 0, count = 0;
    const BYTE* list = FindBuiltInList("ChkBlankRatio_op", 1, &entrySize, &count);
    // The list is walked in steps of entrySize but read as OptionItem, so a shorter entry would be
    // read past its end. Larger entries are fine.
    if (!list || entrySize < sizeof(OptionItem)) return;
    for (DWORD i = 0; i < count && i < 2; ++i) {
        const auto* item = reinterpret_cast<const OptionItem*>(list + i * entrySize);
        if (!item->szName[0]) break;
        const bool known =
            lstrcmpiA(item->szName, "ChkBlankRatio_75") == 0 || lstrcmpiA(item->szName, "ChkBlankRatio_50") == 0;
        // Both the name and the value must match: with nValue 75 on the entry ChkBlankRatio_75, a
        // value of 75 yields that entry's szText, while a value of 60 matches nothing.
        if (known && item->nValue == value) {
            lstrcpynW(out, item->szText, static_cast<int>(capacity));
            return;
        }
    }
}

void Open(HWND dlg, const BlankPagePopupBlock* b) {
    const DispStringEntry* table = FindDispTable("Pop_ChkBlankRatio");
    ReplaceDlgDispString(dlg, table);
    if (HMENU menu = GetSystemMenu(dlg, FALSE)) EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    // Without an option block and a printer handle the dialog still opens, but keeps the texts it
    // has from the resource and the table.
    if (b && b->oem && b->printer) {
        WCHAR printer[MAX_PATH] = {}, title[DISP_STRING_CHARS + 1] = {}, caption[MAX_PATH + DISP_STRING_CHARS + 4] = {};
        GetPrinterName(*b->printer, printer, MAX_PATH);
        FindDispStringByKey(table, "ChkBlankRatio", title, DISP_STRING_CHARS + 1);
        // The size covers the longest parts: the printer name, the title, the three characters of
        // " []" and the terminator.
        wnsprintfW(caption, MAX_PATH + DISP_STRING_CHARS + 4, u"%s [%s]", printer, title);
        SetWindowTextW(dlg, caption);
        WCHAR format[512] = {}, threshold[64] = {}, message[640] = {};
        GetMessageStr(600, format, 512);
        ThresholdText(b->oem->nChkBlankRatio, threshold, 64);
        // With no threshold text the format is not filled in, and the empty message clears the
        // control instead of showing a raw placeholder.
        if (threshold[0]) {
            const FormatArg arg = {true, 0, threshold};
            FormatChecked(message, 640, format, &arg, 1);
        }
        SetDlgItemTextW(dlg, IDC_WEBSVC_POPUPS_PRINTER_INFO_TEXT, message);
        WCHAR question[512] = {};
        GetMessageStr(601, question, 512);
        SetDlgItemTextW(dlg, IDC_WEBSVC_POPUPS_PRINTER_INFO_NOTE, question);
        SetDlgItemTextW(dlg, IDC_WEBSVC_POPUPS_PRINTER_INFO_BT_EDIT, b->documentName ? b->documentName : u"");
    }
    CenterWindow(dlg);
    // Item 6 is IDYES.
    FocusDlgItem(dlg, 6);
}

}  // namespace

INT_PTR CALLBACK ChkBlankRatioDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(dlg, DWLP_USER, lp);
            Open(dlg, reinterpret_cast<const BlankPagePopupBlock*>(lp));
            return FALSE;  // the focus is on Yes
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item || item->CtlID != IDC_WEBSVC_POPUPS_PRINTER_INFO_BT) return FALSE;
            if (HICON icon = LoadIconW(nullptr, IDI_INFORMATION))
                DrawIconEx(item->hDC, item->rcItem.left, item->rcItem.top, icon, 32, 32, 0, nullptr, DI_NORMAL);
            return TRUE;
        }
        // When another application becomes active (wp is 0) the question gives up its topmost
        // place, so it does not cover that application's windows. Position, size and activation
        // stay as they are.
        case WM_ACTIVATEAPP:
            if (!wp) SetWindowPos(dlg, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            return FALSE;
        case WM_COMMAND:
            // Escape and the close box send IDCANCEL: only Yes or No answer.
            if ((LOWORD(wp) == IDYES || LOWORD(wp) == IDNO) && GetWindowLongPtrW(dlg, DWLP_USER)) {
                // The button's ID is the dialog result, which the export hands on. The DWLP_USER
                // test above requires a non-null block.
                EndDialog(dlg, LOWORD(wp));
                return TRUE;
            }
            return LOWORD(wp) == IDCANCEL;
        default: return FALSE;
    }
}

DRVEXPORT LONG WINAPI Popup_ChkBlankRatioDlg(BlankPagePopupBlock* block) {
    // Stands in for a null block, so DWLP_USER is never zero and Yes and No can still end the
    // dialog. Its null members make Open skip the printer and document texts.
    static BlankPagePopupBlock none = {nullptr, nullptr, nullptr};
    const BlankPagePopupBlock* b = block ? block : &none;
    const LONG result = MyDialogBox(ProcDialogResourceModule(), GetActiveWindow(), IDD_BLANK_PAGE_CHECK,
                                    ChkBlankRatioDlgProc, reinterpret_cast<LPARAM>(b));
    // Only an explicit No stops the job. Any other result counts as Yes, so a dialog that could
    // not be created (-1) returns 6 and the job prints.
    return result == IDNO ? IDNO : IDYES;
}

// Breaks the build if the export's signature drifts from the type declared for its callers.
static_assert(std::is_same_v<decltype(&Popup_ChkBlankRatioDlg), BlankPagePopupProc>);
