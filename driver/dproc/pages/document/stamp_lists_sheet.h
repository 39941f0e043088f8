// What the Stamp/Composition page's list files share: the lists one sheet keeps and the helpers
// that reach them.
#pragma once
#include <memory>
#include <vector>

#include "pages/document/stamp_lists.h"
#include "stores/watermark_store.h"
#include "stores/form_files.h"
#include "win/types.h"
#include "win/user.h"

struct SheetPage;
struct SheetSession;

namespace stamplists {

// What one sheet keeps: the lists are rebuilt when another sheet asks.
struct SheetLists {
    const SheetSession* session = nullptr;
    SheetWatermarkLists watermarks;
    OverlayFormList forms;
    bool formsLoaded = false;
    std::vector<HeaderFooterItem> headerFooter;
    DevOverlayEntry devOverlays[DEV_OVERLAY_ENTRIES];
};
extern std::unique_ptr<SheetLists> g_lists;
// The page whose overlay information dialog is open (its list shows the sheet's forms).
extern HWND g_overlayPage;

SheetLists& ListsOf(SheetPage* param);
OEMDEV* Settings(SheetPage* param);
const ModelData* Model();
// "Software\<vendor>\<driver>\<printer>" of the sheet's printer under the user's key.
bool UserKeyPath(SheetPage* param, WCHAR (&path)[520]);
// The names the stores are kept under: the printer's own name and its driver's.
bool StoreNames(SheetPage* param, WCHAR (&printer)[MAX_PATH], WCHAR (&driver)[MAX_PATH]);
HWND List(HWND page, int id);
LRESULT Count(HWND list);

template <class T>
const T* ItemOf(HWND list, LRESULT i) {
    const LRESULT data = list && i >= 0 ? SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) : LB_ERR;
    return data == LB_ERR || data == 0 ? nullptr : reinterpret_cast<const T*>(data);
}

bool SameText(const WCHAR* a, const WCHAR* b, size_t n);
void AddItem(HWND list, const WCHAR* text, const void* data);
const WCHAR* DevText(const char* key);

}  // namespace stamplists
