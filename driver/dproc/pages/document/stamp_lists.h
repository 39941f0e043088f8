// The lists of the Stamp/Composition page: the watermark list 1280 with the chosen watermark's copy
// in OEMDEV, the overlay form list 1326 with its information text 3106, and the table of the
// device's own overlays.
#pragma once
#include <vector>

#include "model_data.h"
#include "oemdev.h"
#include "dproc_internal.h"
#include "win/types.h"
#include "win/user.h"

// The sheet's registered watermarks and the user's order of them.
struct SheetWatermarkLists {
    std::vector<WatermarkRecord> shared, own;
    std::vector<WatermarkOrderEntry> order;
    bool loaded = false;
    bool changed = false;  // edited since loading: stored when the sheet's settings are
};
// Loaded once per sheet: the printer's shared watermarks (the built-in ones when it has none
// registered), the user's own and the user's order list.
SheetWatermarkLists* SheetWatermarks(const void* param);

// The record behind an entry of the order list; whether the choice changed when kept in step with the
// lists (a position past the end becomes 0; a record that differs in title or text replaces the copy);
// shared entries naming a built-in watermark get its definition back.
// Writes the sheet's lists when they were edited: the shared list (refused without the right to
// administer the printer, and not from the defaults of a connection), the user's own, the order.
void StoreSheetWatermarks(const void* param);
BOOL FindWatermarkIn(const SheetWatermarkLists& lists, LONG index, WatermarkRecord* out);
BOOL ReconcileWatermarkIn(const SheetWatermarkLists& lists, OEMDEV* o);
void ResetBuiltInWatermarksIn(SheetWatermarkLists& lists, const WatermarkRecord* builtIns);

void FillWatermarkList(HWND page, const void* param);
BOOL FindWatermarkRecord(HWND page, const void* param, LONG index, WatermarkRecord* out);
BOOL StoreWatermarkChoice(HWND page, const void* param);
void ReconcileWatermarkChoice(HWND page, const void* param);
// Restore defaults: shared entries that name a built-in watermark get the built-in definition back.
void ResetBuiltInWatermarks(HWND page, const void* param);
void DrawWatermarkItem(HWND page, const DRAWITEMSTRUCT* item);
// A list entry with the 16-pixel icon of a shared (upper cell) or private (lower cell) entry, then its text.
void DrawSharedIconItem(const DRAWITEMSTRUCT* item, const WCHAR* text, bool icon, bool shared);
// The watermark size fitting (nothing in a sheet of the user-interface core): for every resolution
// row the largest size up to the watermark's at which its text can be set, into `fitted` when given;
// a smaller size at the chosen resolution is noted for the constraint engine's watermark message.
void FitWatermarkSizes(const void* param, std::vector<WORD>* fitted);
void FitWatermarkSize(const void* param);

// ---- Overlay forms ----
struct OverlayForm {
    WCHAR szPath[MAX_PATH];
    CHAR szNameA[65];
    WCHAR szNameW[65];
    BOOL bShared;
};
struct DeviceForm {
    CHAR szName[41];
    CHAR szComment[64];
    BOOL bListed;
    LONG nLocation;
};
// The sheet's overlay form list: the forms registered under the user's key, the forms of the printer's
// shared form folder and the forms stored on the device.
struct OverlayFormList {
    std::vector<OverlayForm> own, shared;
    std::vector<DeviceForm> device;
};
OverlayFormList* SheetOverlayForms(const void* param);
// The form at a list position: with sharing, the shared forms first and then the user's (past both:
// the first shared form); without, the user's (past them: the last).
const OverlayForm* OverlayFormAt(bool shared, const OverlayFormList& forms, LONG pos);

void FillOverlayList(HWND page, const void* param);
void SelectOverlayListEntry(HWND page, const void* param);
BOOL StoreOverlaySelection(HWND page, const void* param);
void SetOverlayInfoText(HWND page, const void* param);
void DrawOverlayFormItem(HWND page, const DRAWITEMSTRUCT* item);
void OpenOverlayInformation(HWND page, const void* param);
void CheckChosenOverlayForms(HWND page, const void* param);
// What the overlay information dialog shares with the page: the sheet's lists read again from the
// stores after an import or a deletion (the entries' addresses change), an entry's list text, the
// labels of the information and the owner drawing of a form item (the shared/registered icon).
void ReloadSheetOverlayForms(HWND page, const void* param);
void OverlayFormText(const OverlayForm& form, WCHAR* out, size_t cap);
void DeviceFormText(const DeviceForm& form, WCHAR* out, size_t cap);
const WCHAR* OverlayInfoLabel(const char* key, const WCHAR* fallback);
void DrawFormListItem(const DRAWITEMSTRUCT* item, bool icon, bool shared);

// ---- Header/footer settings ----
// One of the twenty header/footer settings, laid out as the rows of the model's list: an option row
// and a flag set when the device named the setting.
#pragma pack(push, 1)
struct HeaderFooterItem {
    OptionItem row;
    BYTE bDevice;
};
#pragma pack(pop)
static_assert(sizeof(HeaderFooterItem) == 145);
// The item's text copied out of the packed record (items stand at odd addresses).
void HeaderFooterText(const HeaderFooterItem& item, WCHAR (&text)[48]);
// The sheet's items, from the model's texts until the device names its settings.
std::vector<HeaderFooterItem>& SheetHeaderFooterItems(const void* param);
// The device's permanent settings name the items that are on; at most once per sheet (a failed
// fetch is tried again at the next switch-on).
void FetchDeviceHeaderFooter(HWND page, const void* param);
// The items from a device header/footer list (HF_DEVICE_LIST_SIZE bytes).
void ApplyDeviceHeaderFooter(std::vector<HeaderFooterItem>& items, const BYTE* list, size_t size);
// An item of a combo whose item data is a header/footer item: "*" before a name the device gave.
void DrawHeaderFooterItem(HWND window, const DRAWITEMSTRUCT* item);

// ---- The device's overlays ----
#pragma pack(push, 1)
struct DevOverlayEntry {
    LONG bPresent;
    WCHAR szName[48];
    WCHAR szPaper[48];
    WCHAR szOrientation[48];
    WCHAR szColor[48];
    WCHAR szInfo[48];
    WCHAR szResolution[48];
};
#pragma pack(pop)
static_assert(sizeof(DevOverlayEntry) == 580);
#define DEV_OVERLAY_ENTRIES 100
#define DEV_OVERLAY_LIST_BYTES 18404
DevOverlayEntry* SheetDevOverlayTable(const void* param);
void ResetDevOverlayTable(HWND page, const void* param);
void FormatDevOverlayInfo(HWND page, const void* param);
// Resets, fetches (variant 0 or 1) and fills the table; 0 without a buffer or when the fetch fails.
BOOL RefreshDevOverlayInfo(HWND page, const void* param, LONG variant);
// The table filled from a device overlay list buffer (QRVX_Sizeof_OverlayList bytes).
void FillDevOverlayTable(DevOverlayEntry* table, const BYTE* list, DWORD size);
// The display key of a device report value of a field (0 paper, 1 orientation, 2 colour, 3 resolution).
const char* DevOverlayValueKey(int field, const char* value);
