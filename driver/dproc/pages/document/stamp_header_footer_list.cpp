// The header/footer settings of the Stamp/Composition page: the twenty items from the model's texts,
// the ones the device names, and their owner-drawn combo items.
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
#include "base/session_accessors.h"
#include "base/text_compare.h"

using namespace stamplists;

// Keeps a sheet's header/footer items, puts the device's texts over the model's and draws them in
// a combo box. The items are built from the built-in list on first use and later changed in place,
// so their addresses stay the same. Fetching asks the device unless the work area's flag says the
// setting is there, then goes on to showing, which converts the setting and applies the selection
// table to the items. Drawing reads the resulting text and device mark through the item data.
// Without a sheet, callers get a shared empty list.
std::vector<HeaderFooterItem>& SheetHeaderFooterItems(SheetPage* param) {
    static std::vector<HeaderFooterItem> none;
    if (!param) return none;
    std::vector<HeaderFooterItem>& items = ListsOf(param).headerFooter;
    if (items.empty()) {
        DWORD size = 0;
        const BYTE* list = FindBuiltInList("HFE_SelectDevSetting", 1, &size);
        for (const BYTE* at = list;
             at && size >= sizeof(OptionItem) && reinterpret_cast<const OptionItem*>(at)->szName[0]; at += size) {
            HeaderFooterItem item{};
            std::memcpy(&item.row, at, sizeof item.row);
            items.push_back(item);
        }
    }
    return items;
}

// Item i, model row i and selection row i belong together, so the items must keep the order of the
// built-in list. With a null selection the call only restores the model's texts.
void ApplyHeaderFooterSelection(std::vector<HeaderFooterItem>& items, const HeaderFooterSelectionRow* selection) {
    // Every item first gets its model text back.
    DWORD rowSize = 0;
    const BYTE* rows = FindBuiltInList("HFE_SelectDevSetting", 1, &rowSize);
    for (size_t i = 0; i < items.size(); ++i) {
        // Cleared along with the text, so an item the device no longer names loses its star.
        items[i].bDevice = 0;
        if (rows && rowSize >= sizeof(OptionItem)) {
            const auto* model = reinterpret_cast<const OptionItem*>(rows + i * rowSize);
            if (model->szName[0]) std::memcpy(items[i].row.szText, model->szText, sizeof items[i].row.szText);
        }
        // The selection table covers only the first HF_DEVICE_ROWS items; later ones keep the
        // model's text.
        if (!selection || i >= HF_DEVICE_ROWS) continue;
        // Both records are packed: the name is copied aside and in by bytes.
        HeaderFooterSelectionRow row;
        std::memcpy(&row, selection + i, sizeof row);
        if (!row.bFromDevice) continue;
        WCHAR text[HF_SELECTION_NAME_CHARS] = {};
        static_assert(sizeof items[0].row.szText >= sizeof text);
        std::memcpy(text, row.szName, sizeof text);
        // The device's name may fill the whole array, so the last character is forced to zero.
        text[HF_SELECTION_NAME_CHARS - 1] = 0;
        std::memcpy(items[i].row.szText, text, sizeof text);
        items[i].bDevice = 1;
    }
}

// Works from what was already fetched and leaves the items alone while the valid flag is zero.
void ShowDeviceHeaderFooter(HWND page, SheetPage* param) {
    BYTE* context = GetSessionWorkArea(param);
    if (!context || !PageContextHeaderFooter(context)) return;
    DWORD fetched = 0;
    std::memcpy(&fetched, context + PAGE_CONTEXT_HEADER_FOOTER_VALID, sizeof fetched);
    if (!fetched) return;
    // The conversion has to run before the selection table is read for the items.
    ConvertHeaderFooterSetting(param);
    ApplyHeaderFooterSelection(SheetHeaderFooterItems(param), HeaderFooterSelectionTable());
}

// If the fetch fails, the items stay as they are and the flag stays zero, so the next call asks
// the device again.
void FetchDeviceHeaderFooter(HWND page, SheetPage* param) {
    BYTE* context = GetSessionWorkArea(param);
    BYTE* buffer = PageContextHeaderFooter(context);
    if (!buffer) return;
    DWORD fetched = 0;
    std::memcpy(&fetched, context + PAGE_CONTEXT_HEADER_FOOTER_VALID, sizeof fetched);
    // The sheet's start may have fetched the list already; it is asked for once per sheet.
    if (!fetched) {
        QrvxComBlock* block = PageContextComBlock(context);
        if (!FetchPermanentSetting(page, GetSessionPrinter(param), block, GetDevOption(param), Settings(param), context,
                                   buffer))
            return;
        // Must be set before the call below, which returns at once while the flag is zero.
        SetPageContextHeaderFooterValid(context, TRUE);
    }
    ShowDeviceHeaderFooter(page, param);
}

// Cuts the text to 47 characters so that it fits the drawing buffers.
void HeaderFooterText(const HeaderFooterItem& item, WCHAR (&text)[48]) {
    static_assert(sizeof item.row.szText >= sizeof text);
    std::memcpy(text, item.row.szText, sizeof text);
    text[47] = 0;
}

void DrawHeaderFooterItem(HWND, const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    const auto* h = reinterpret_cast<const HeaderFooterItem*>(item->itemData);
    // An itemID of -1 means an empty combo box, and CB_ERR as data means no item; neither may be
    // followed as a pointer.
    const bool entry = item->itemID != static_cast<UINT>(-1) && h && item->itemData != static_cast<ULONG_PTR>(CB_ERR);
    if (entry && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DrawItemBackground(item);
        // text has room for the star, 47 characters and the terminator, 49 in all.
        WCHAR name[48] = {}, text[50] = {};
        HeaderFooterText(*h, name);
        if (h->bDevice)
            wsprintfW(text, u"*%s", name);
        else
            CopyWide(text, name, 48);
        // The row's marker is used only if nValueHigh is nonzero; otherwise 0 is passed in its
        // place.
        DrawIconTextItem(item, h->row.nValueHigh ? h->row.wMarker : static_cast<WORD>(0), text);
    }
    // Comes after the background and text so that they don't paint over the focus mark. An empty
    // box gets the mark too, and an item in focus state only while its control really has the
    // focus.
    if (!entry || item->itemAction == ODA_FOCUS || ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem))
        DrawItemFocus(item);
}
