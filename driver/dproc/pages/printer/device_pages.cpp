// What the two device pages (Configure, Settings) do alike: their owner-drawn items, a check box bound
// to a device option under the constraints, and the papers they forget when they close.
#include "constraints/constraint_engine.h"
#include "device/devconfig.h"
#include "dproc_exports.h"
#include "base/device_custom_paper_table.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/mytab_state.h"
#include "framework/page_param.h"
#include "framework/preview/preview_pane.h"
#include "model_data.h"
#include "proc_state.h"
#include "texts/ui_texts.h"
#include "win/user.h"
#include "ids/device_settings_ids.h"

namespace {
constexpr UINT kLampId = IDC_DEVICE_SETTINGS_HINT_LAMP, kPictureId = IDC_DEVICE_SETTINGS_DEVICE_PICTURE;
}  // namespace

BOOL DrawDevicePageItem(HWND hDlg, LONG page, SheetPage* session, const DRAWITEMSTRUCT* item, const int* stopIcons,
                        size_t stopIconCount) {
    if (!item) return FALSE;
    if (item->CtlID == kLampId) {
        DrawBitmapItem(item);
        return TRUE;
    }
    if (item->CtlID == kPictureId) {
        DrawPreviewPane(page, hDlg, item->hDC, &item->rcItem, session, 0);
        return TRUE;
    }
    for (size_t i = 0; i < stopIconCount; ++i)
        if (static_cast<int>(item->CtlID) == stopIcons[i]) {
            ReqDrawStopInfoIcon(hDlg, stopIcons[i], item, StopIconSlots());
            return TRUE;
        }
    return FALSE;
}

SHORT CheckUnderConstraints(HWND hDlg, int id, DEVOPTION* d, SHORT DEVOPTION::*value) {
    const SHORT old = d->*value;
    d->*value = IsDlgButtonChecked(hDlg, id) == BST_CHECKED ? 1 : 0;
    const LONG r = DoConstraintsCore(FALSE, hDlg, nullptr, id, -1, nullptr, 0);
    if (r == 100 || r == 101) {
        d->*value = old;
        CheckDlgButton(hDlg, id, old ? BST_CHECKED : BST_UNCHECKED);
    }
    return old;
}

HWND PrepareDevicePage(HWND hDlg, LONG page, SheetPage* session, LPCSTR textTable) {
    SubclassPreviewScroll(page, hDlg, session);
    UpdatePreviewScrollBars(page, hDlg, session, 1);
    ReplaceDlgDispString(hDlg, FindDispTable(textTable));
    HWND tip = CreateToolTipWnd(hDlg);
    StoreStopIconRect(hDlg, StopIconSlots());
    ShowHintText(hDlg, session, static_cast<WORD>(page), FALSE);
    return tip;
}

BOOL InitDeviceDialog(HWND hDlg, UINT msg, LPARAM lp, void (*init)(HWND, SheetPage*)) {
    // Noted while open, so that the popups it opens know their printer (the diagnostic asks it).
    if (msg == WM_DESTROY) ForgetSheetPage(PageOf(hDlg));
    if (msg != WM_INITDIALOG) return FALSE;
    SetWindowLongPtrW(hDlg, DWLP_USER, lp);
    NoteSheetPage(PageOf(lp));
    init(hDlg, PageOf(lp));
    return TRUE;
}

void ForgetDevicePapers(SheetPage* session) {
    DeviceConfigArea* c = DeviceConfig(session);
    const ModelData* m = ProcModel();
    if (c && m && m->SetCustomPaper_Device) c->bPapersLoaded = 0;
}

void LoadDevicePapersOnce(SheetPage* session) {
    DeviceConfigArea* c = DeviceConfig(session);
    const ModelData* m = ProcModel();
    if (!c || !m || !m->SetCustomPaper_Device || c->bPapersLoaded) return;
    // The table the tray list names and Apply stores again: what the printer keeps, not an empty one.
    CustomPaperData table;
    if (ReadCustomPaperData(GetSessionPrinter(session), reinterpret_cast<BYTE*>(&table)) == 0)
        SetCustomPaperTable(&table);
    c->bPapersLoaded = 1;
}
