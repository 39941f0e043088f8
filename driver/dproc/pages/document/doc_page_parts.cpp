// Steps the Layout and Finish pages take alike.
#include "pages/document/doc_page_parts.h"

#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/popups.h"
#include "framework/preview/function_view.h"
#include "framework/preview/preview_pane.h"
#include "framework/preview/sheet_geometry.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "proc_state.h"
#include "ids/page_frame_ids.h"
#include "ids/layout_popups_ids.h"
#include "ids/mytab_ids.h"

// Routes a draw request for a shared frame item to its painter, and carries the default paper
// popup's result into the document settings. A false return leaves the item to the caller's own
// drawing code, or tells it that the popup did not end with 1.
bool DrawFrameItem(int hook, HWND page, SheetPage* param, HWND toolTip, const DRAWITEMSTRUCT* item) {
    switch (item->CtlID) {
        case IDC_LAYOUT_POPUPS_PREVIEW:
            DrawPreviewPane(hook, page, item->hDC, &item->rcItem, param,
                            IsPopupPreviewMode(param) ? PREVIEW_POPUP_FLAG : 0);
            return true;
        case IDC_PAGE_FRAME_FUNCTION_VIEW: DrawFunctionView(item->hDC, &item->rcItem, page, toolTip); return true;
        case IDC_LAYOUT_POPUPS_HINT_LAMP: DrawBitmapItem(item); return true;
        default: return false;
    }
}

bool TakeDefaultPaperType(HWND page, SheetPage* param) {
    if (Popup_DefaultPaperDlg(page, param) != 1) return false;
    const ModelData* m = ProcModel();
    OEMDEV* o = GetDocSettings(param);
    if (o && (!m || !m->MediaTypeDetail) && o->nDefaultSource != 7) {
        // The tray entry is found through the source number, so its index is checked against the
        // table before use. An index of -1 leaves the paper type as it was, yet the sheet is still
        // marked changed.
        const LONG at = GetTrayEntryIndex(o->nDefaultSource, o);
        if (at >= 0 && at < OEMDEV_PTINFO_COUNT) o->nMediaType = o->PTInfoEach[at].nPaperType2;
    }
    MarkChanged(page, param, true);
    return true;
}
